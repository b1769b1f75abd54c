#include "core/common/capitals.h"
#include "core/common/money.h"

#include <QtTest>

using namespace korvessa;
using namespace Qt::StringLiterals;

class TestMoney : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void rounding_data();
    void rounding();
    void bytesReadAsText_data();
    void bytesReadAsText();
    void localAmounts_data();
    void localAmounts();
    void storedDoublesRoundAsTheirText();
    void capitals_data();
    void capitals();
    void groupedForLists_data();
    void groupedForLists();
};

void TestMoney::rounding_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("expected"); // empty: not a number

    QTest::newRow("whole, half up") << u"100.6"_s << u"%.0f"_s << u"101"_s;
    QTest::newRow("whole, exact half") << u"100.5"_s << u"%.0f"_s << u"101"_s;
    QTest::newRow("two places from the text") << u"2.675"_s << u"%.2f"_s << u"2.68"_s;
    QTest::newRow("negative half away from zero") << u"-2.675"_s << u"%.2f"_s << u"-2.68"_s;
    QTest::newRow("negative below half") << u"-0.4"_s << u"%.0f"_s << u"0"_s;
    QTest::newRow("carry through nines") << u"9.995"_s << u"%.2f"_s << u"10.00"_s;
    QTest::newRow("padding") << u"3"_s << u"%.2f"_s << u"3.00"_s;
    QTest::newRow("zero") << u"0"_s << u"%.2f"_s << u"0.00"_s;
    QTest::newRow("empty is zero") << u""_s << u"%.0f"_s << u"0"_s;
    QTest::newRow("thousands separators") << u"1,234.5"_s << u"%.0f"_s << u"1235"_s;
    QTest::newRow("separators in groups of three") << u"-12,345,678.25"_s << u"%.1f"_s << u"-12345678.3"_s;
    QTest::newRow("separator before two digits") << u"1,5"_s << u"%.0f"_s << QString();
    QTest::newRow("separator before four digits") << u"1,5000"_s << u"%.0f"_s << QString();
    QTest::newRow("first group of four") << u"1234,567"_s << u"%.0f"_s << QString();
    QTest::newRow("leading separator") << u",500"_s << u"%.0f"_s << QString();
    QTest::newRow("separator before the point") << u"1,.5"_s << u"%.0f"_s << QString();
    QTest::newRow("leading point") << u".5"_s << u"%.0f"_s << u"1"_s;
    QTest::newRow("exponent") << u"1.5e3"_s << u"%.0f"_s << u"1500"_s;
    QTest::newRow("not a pattern rounds whole") << u"7.5"_s << u"x"_s << u"8"_s;
    QTest::newRow("letters") << u"12a"_s << u"%.0f"_s << QString();
    QTest::newRow("lone point") << u"."_s << u"%.0f"_s << QString();
}

void TestMoney::rounding()
{
    QFETCH(QString, text);
    QFETCH(QString, pattern);
    QFETCH(QString, expected);
    const auto decimals = money::patternDecimals(pattern).value_or(0);
    const auto got = money::roundText(text, decimals);
    QCOMPARE(got.value_or(QString()), expected);
    if (!expected.isEmpty()) {
        QCOMPARE(money::round(text, pattern).value(), expected.toDouble());
        QCOMPARE(money::format(*money::round(text, pattern), pattern), expected);
    }
}

// The import reads amounts from the file's bytes: every text, long ones
// included, gives what the text reader gives.
void TestMoney::bytesReadAsText_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("plain") << u"1234.56"_s;
    QTest::newRow("negative") << u" -0.5 "_s;
    QTest::newRow("eighteen digits") << u"999999999999999999"_s;
    QTest::newRow("nineteen digits") << u"9999999999999999999"_s;
    QTest::newRow("long with a fraction") << u"-12345678901234567890.5"_s;
    QTest::newRow("many decimals") << u"0.0000000000000000001"_s;
    QTest::newRow("separators") << u"1,234,567.5"_s;
    QTest::newRow("letters") << u"12a"_s;
}

void TestMoney::bytesReadAsText()
{
    QFETCH(QString, text);
    const QByteArray bytes = text.toUtf8();
    QCOMPARE(money::number(QByteArrayView(bytes)), money::number(text));
}

void TestMoney::localAmounts_data()
{
    QTest::addColumn<double>("amount");
    QTest::addColumn<double>("rate");
    QTest::addColumn<qint64>("expected");
    QTest::addColumn<bool>("refused");

    QTest::newRow("half rounded up") << 101.0 << 30.5 << qint64(3081) << false;
    QTest::newRow("fractions of both") << 2.68 << 30.25 << qint64(81) << false; // 81.07
    QTest::newRow("below half") << 10.01 << 1.0 << qint64(10) << false;
    QTest::newRow("negative half") << -0.5 << 1.0 << qint64(-1) << false;
    QTest::newRow("zero") << 0.0 << 31.2 << qint64(0) << false;
    QTest::newRow("largest") << 2147483647.0 << 1.0 << qint64(2147483647) << false;
    QTest::newRow("past the 32-bit range") << 2147483647.0 << 1.0001 << qint64(0) << true;
    QTest::newRow("far negative") << -3000000000.0 << 1.0 << qint64(0) << true;
}

void TestMoney::localAmounts()
{
    QFETCH(double, amount);
    QFETCH(double, rate);
    QFETCH(qint64, expected);
    QFETCH(bool, refused);
    const auto got = money::localAmount(amount, rate);
    QCOMPARE(!got.ok(), refused);
    if (refused)
        QCOMPARE(got.refusal().caption, u"資料錯誤"_s);
    else
        QCOMPARE(*got, expected);
}

void TestMoney::storedDoublesRoundAsTheirText()
{
    // printf("%.2f", 2.675) gives 2.67; the amount typed was 2.675.
    QCOMPARE(money::round(2.675, u"%.2f"_s), 2.68);
    QCOMPARE(money::format(1.005, u"%.2f"_s), u"1.01"_s);
    QCOMPARE(money::format(0.1 + 0.2, u"%.2f"_s), u"0.30"_s);
    QCOMPARE(money::decimalText(QVariant(u"12.50"_s)), u"12.50"_s);
}

void TestMoney::capitals_data()
{
    QTest::addColumn<QString>("amount");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QString>("expected"); // empty: no capitals

    QTest::newRow("zero") << u"0"_s << 0 << u"零元整"_s;
    QTest::newRow("one digit") << u"7"_s << 0 << u"柒元整"_s;
    QTest::newRow("ten keeps its 壹") << u"10"_s << 0 << u"壹拾元整"_s;
    QTest::newRow("teens keep their 壹") << u"15"_s << 0 << u"壹拾伍元整"_s;
    QTest::newRow("every place") << u"1234"_s << 0 << u"壹仟貳佰參拾肆元整"_s;
    QTest::newRow("one zero for a run inside a group") << u"1001"_s << 0 << u"壹仟零壹元整"_s;
    QTest::newRow("zero between, trailing zeros silent") << u"1010"_s << 0 << u"壹仟零壹拾元整"_s;
    QTest::newRow("trailing zeros silent") << u"1100"_s << 0 << u"壹仟壹佰元整"_s;
    QTest::newRow("萬 group starting with 壹拾") << u"100015"_s << 0 << u"壹拾萬零壹拾伍元整"_s;
    QTest::newRow("group after 萬 with leading zeros") << u"1000100"_s << 0 << u"壹佰萬零壹佰元整"_s;
    QTest::newRow("zero across a trailing group end") << u"10000001"_s << 0 << u"壹仟萬零壹元整"_s;
    QTest::newRow("group ending in zeros before 仟") << u"1001500"_s << 0 << u"壹佰萬零壹仟伍佰元整"_s;
    QTest::newRow("萬 place zero before 仟") << u"107000"_s << 0 << u"壹拾萬零柒仟元整"_s;
    QTest::newRow("whole 萬") << u"110000"_s << 0 << u"壹拾壹萬元整"_s;
    QTest::newRow("zero inside the 萬 group") << u"1010000"_s << 0 << u"壹佰零壹萬元整"_s;
    QTest::newRow("empty 萬 group: one zero") << u"100000001"_s << 0 << u"壹億零壹元整"_s;
    QTest::newRow("億 then 萬") << u"100010000"_s << 0 << u"壹億零壹萬元整"_s;
    QTest::newRow("whole 億") << u"200000000"_s << 0 << u"貳億元整"_s;
    QTest::newRow("largest") << u"999999999999"_s << 0 << u"玖仟玖佰玖拾玖億玖仟玖佰玖拾玖萬玖仟玖佰玖拾玖元整"_s;
    QTest::newRow("one beyond the largest") << u"1000000000000"_s << 0 << QString();
    QTest::newRow("thousands separators") << u"12,345"_s << 0 << u"壹萬貳仟參佰肆拾伍元整"_s;
    QTest::newRow("角 and 分") << u"1234.56"_s << 2 << u"壹仟貳佰參拾肆元伍角陸分"_s;
    QTest::newRow("角 alone") << u"1.5"_s << 2 << u"壹元伍角"_s;
    QTest::newRow("skipped 角") << u"1.05"_s << 2 << u"壹元零伍分"_s;
    QTest::newRow("no whole units") << u"0.5"_s << 2 << u"伍角"_s;
    QTest::newRow("分 alone") << u"0.05"_s << 2 << u"伍分"_s;
    QTest::newRow("whole in a currency with decimals") << u"12.00"_s << 2 << u"壹拾貳元整"_s;
    QTest::newRow("rounded to the currency first") << u"12.5"_s << 0 << u"壹拾參元整"_s;
    QTest::newRow("one decimal rounds 分 away") << u"3.46"_s << 1 << u"參元伍角"_s;
    QTest::newRow("more decimals end at 分") << u"2.675"_s << 4 << u"貳元陸角捌分"_s;
    QTest::newRow("negative") << u"-1500"_s << 0 << u"負壹仟伍佰元整"_s;
    QTest::newRow("rounds to zero without a sign") << u"-0.004"_s << 2 << u"零元整"_s;
    QTest::newRow("not a number") << u"12a"_s << 0 << QString();
}

void TestMoney::capitals()
{
    QFETCH(QString, amount);
    QFETCH(int, decimals);
    QFETCH(QString, expected);
    QCOMPARE(money::capitals(amount, decimals).value_or(QString()), expected);
}

void TestMoney::groupedForLists_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("expected");

    QTest::newRow("below a thousand") << 999.0 << u"%.0f"_s << u"999"_s;
    QTest::newRow("exactly a thousand") << 1000.0 << u"%.0f"_s << u"1,000"_s;
    QTest::newRow("millions with decimals") << 1234567.5 << u"%.2f"_s << u"1,234,567.50"_s;
    QTest::newRow("rounding carries into a group") << 999999.995 << u"%.2f"_s << u"1,000,000.00"_s;
    QTest::newRow("negative keeps its sign first") << -123456.0 << u"%.0f"_s << u"-123,456"_s;
    QTest::newRow("negative below a thousand") << -999.0 << u"%.0f"_s << u"-999"_s;
    QTest::newRow("zero") << 0.0 << u"%.2f"_s << u"0.00"_s;
}

void TestMoney::groupedForLists()
{
    QFETCH(double, value);
    QFETCH(QString, pattern);
    QFETCH(QString, expected);
    QCOMPARE(money::grouped(value, pattern), expected);
    // What a list shows reads back as the amount it shows.
    QCOMPARE(money::number(expected), money::round(value, pattern));
}

QTEST_APPLESS_MAIN(TestMoney)
#include "tst_money.moc"
