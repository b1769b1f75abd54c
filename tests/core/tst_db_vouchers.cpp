/*
 * Tests the voucher rules of core/ledger/vouchers: numbering by date, the checks prepare makes
 * before saving, rounding of foreign and local amounts, saving with provisional or typed numbers,
 * correcting, removing, moving between vouchers, and the SQL built for browsing and for common
 * entries. The helpers build a voucher of the seed company whose numbered lines carry its
 * currency, and save it as new, returning its number or an empty string. Tests that call only
 * prepare or checkDate touch no database; the others each get their own.
 */
#include "core/db/seed.h"
#include "core/db/sql.h"
#include "core/ledger/vouchers.h"
#include "support/testdatabase.h"

#include <QtTest>

using namespace korvessa;
using namespace korvessa::test;
using namespace Qt::StringLiterals;

namespace {

// The seeded company's code, used as comp by every helper.
const QString kSeed = QString::fromUtf8(kSeedCompany);

// US dollars at 30.5 with a printf pattern for cents, used where local amounts differ from foreign
// ones.
vouchers::Currency usd() { return { u"USD"_s, 30.5, u"%.2f"_s }; }
// The local currency at rate 1 in whole units, so 0.4 rounds to nothing under %.0f.
vouchers::Currency nt() { return { u"NT"_s, 1.0, u"%.0f"_s }; }

vouchers::Line line(const QString& account, double debit, double credit)
{
    vouchers::Line l;
    l.account = account;
    l.debit = debit;
    l.credit = credit;
    return l;
}

vouchers::Voucher voucher(const QString& date, QList<vouchers::Line> lines, const vouchers::Currency& c = nt())
{
    vouchers::Voucher v = vouchers::newVoucher(kSeed, u"admin"_s, c, date);
    int sn = 0;
    for (vouchers::Line& l : lines) {
        l.sn = ++sn;
        l.currency = c.code;
        l.rate = c.rate;
        l.pattern = c.pattern;
    }
    v.lines = lines;
    return v;
}

// On refusal it logs the text and returns an empty string, so a failing QCOMPARE shows why the
// save was refused.
QString saveNew(const QSqlDatabase& db, vouchers::Voucher v)
{
    auto number = vouchers::save(db, v);
    if (!number)
        qWarning() << number.refusal().text;
    return number ? *number : QString();
}

// Runs a count query with named parameters and returns it as an int.
int count(const QSqlDatabase& db, const QString& text, const SqlParams& params = {})
{
    return sql::scalar(db, text, params)->toInt();
}

} // namespace

class TestVouchers : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void numbering();
    void saveRules_data();
    void saveRules();
    void foreignCurrencyVoucher();
    void linesRoundingToZero();
    void localRoundingDifference_data();
    void localRoundingDifference();
    void datesWithinTheNumberingYears_data();
    void datesWithinTheNumberingYears();
    void provisionalAndTypedNumbers();
    void correctingKeepsNumberAndReplacesLines();
    void removeTakesLinesAndHeader();
    void movingSkipsTheOpeningVoucher();
    void browserFilters();
    void commonEntries();
};

void TestVouchers::numbering()
{
    KORVESSA_TEST_DATABASE(t);
    const QSqlDatabase db = t->books();
    // A number is F, the date as yyMMdd and a three-digit sequence per day: 2024/05/17 on empty
    // books gives F240517001.
    QCOMPARE(vouchers::nextNumber(db, kSeed, u"2024/05/17"_s).value(), u"F240517001"_s);
    QCOMPARE(saveNew(db, voucher(u"2024/05/17"_s, { line(u"1101"_s, 10, 0), line(u"1102"_s, 0, 10) })), u"F240517001"_s);
    vouchers::Voucher cash = voucher(u"2024/05/17"_s, { line(u"1101"_s, 5, 0), line(u"1102"_s, 0, 5) });
    cash.type = u"現金收入"_s;
    QCOMPARE(saveNew(db, cash), u"F240517002"_s);
    // Types share the sequence; other dates and other companies have their own.
    QCOMPARE(vouchers::nextNumber(db, kSeed, u"2024/05/17"_s).value(), u"F240517003"_s);
    QCOMPARE(vouchers::nextNumber(db, kSeed, u"2024/05/18"_s).value(), u"F240518001"_s);
    QCOMPARE(vouchers::nextNumber(db, u"其他公司"_s, u"2024/05/17"_s).value(), u"F240517001"_s);
    // Month 13 is not a date, so nextNumber refuses with the date format message.
    QCOMPARE(vouchers::nextNumber(db, kSeed, u"2024/13/01"_s).refusal().text, u"輸入格式錯誤"_s);
    // A month's days at once, as the import reads them: the same sequences,
    // nothing of other months or companies, and the number kept by a
    // provisional (shorter) number left out.
    t->exec(u"insert into fincm (comp, finm_no, finm_dat) values ('%1', 'F240531007', '2024/05/31'),"
            u" ('%1', 'F240601004', '2024/06/01'), ('其他公司', 'F240520009', '2024/05/20'), ('%1', 'F2405', '')"_s
                .arg(kSeed));
    // For May, the 17th has 001 and 002 saved, so 3 comes next; the 31st has 007, so 8. June's
    // F240601004, the other company's F240520009 and the short F2405 are all left out.
    const QHash<QString, int> may = vouchers::nextSequences(db, kSeed, u"2024/05"_s).value();
    QCOMPARE(may, (QHash<QString, int> { { u"F240517"_s, 3 }, { u"F240531"_s, 8 } }));

    // With 999 taken on the 17th, the day's three-digit sequence has no next value, and nextNumber
    // refuses with the data error caption.
    t->exec(u"insert into fincm (comp, finm_no, finm_dat) values ('%1', 'F240517999', '2024/05/17')"_s.arg(kSeed));
    QCOMPARE(vouchers::nextNumber(db, kSeed, u"2024/05/17"_s).refusal().caption, u"資料錯誤"_s);
}

void TestVouchers::saveRules_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("currency");
    QTest::addColumn<QList<double>>("amounts"); // debit, credit pairs on 1101, 1102, …
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("field");

    // 100 debit on 1101 against 100 credit on 1102.
    const QList<double> balanced = { 100, 0, 0, 100 };
    // With type and currency both empty only the type is reported: the checks stop at the first
    // fault, in this order.
    QTest::newRow("type first") << QString() << QString() << balanced << u"請輸入傳票類別！"_s << u"finm_type"_s;
    QTest::newRow("then currency") << u"轉帳傳票"_s << QString() << balanced << u"請輸入傳票幣別！"_s << u"finm_cur"_s;
    QTest::newRow("only zero lines") << u"轉帳傳票"_s << u"NT"_s << QList<double> { 0, 0, 0, 0 } << u"請輸入分錄明細！"_s
                                     << QString();
    QTest::newRow("unbalanced") << u"轉帳傳票"_s << u"NT"_s << QList<double> { 100, 0, 0, 99 }
                                << u"分錄明細借／貸不平衡！請重新確認！"_s << QString();
    // 100.4 rounds to 100 in NT, so it balances the 100 credit.
    QTest::newRow("balanced after rounding") << u"轉帳傳票"_s << u"NT"_s << QList<double> { 100.4, 0, 0, 100 }
                                             << QString() << QString();
    // 1101 has 50 debit and 20 credit on one line; with 30 credit on 1102 the sides are 50 and 50.
    QTest::newRow("a line on both sides") << u"轉帳傳票"_s << u"NT"_s << QList<double> { 50, 20, 0, 30 } << QString()
                                          << QString();
    QTest::newRow("negative debit") << u"轉帳傳票"_s << u"NT"_s << QList<double> { 100, 0, -5, 95 }
                                    << u"金額需大於0！"_s << QString();
    QTest::newRow("negative credit beside a debit") << u"轉帳傳票"_s << u"NT"_s << QList<double> { 100, -1, 0, 101 }
                                                    << u"金額需大於0！"_s << QString();
    QTest::newRow("only lines rounding to zero") << u"轉帳傳票"_s << u"NT"_s << QList<double> { 0.4, 0, 0, 0.4 }
                                                 << u"請輸入分錄明細！"_s << QString();
    // 3e9 at rate 1 is refused as a local amount out of range.
    QTest::newRow("local amount too large") << u"轉帳傳票"_s << u"NT"_s << QList<double> { 3e9, 0, 0, 3e9 }
                                            << u"本幣金額超出範圍！請重新確認金額與匯率！"_s << QString();
}

void TestVouchers::saveRules()
{
    QFETCH(QString, type);
    QFETCH(QString, currency);
    QFETCH(QList<double>, amounts);
    QFETCH(QString, message);
    QFETCH(QString, field);

    QList<vouchers::Line> lines;
    // Pairs are read two at a time; the first pair goes to 1101 and each later pair to 1102.
    for (qsizetype i = 0; i + 1 < amounts.size(); i += 2)
        lines.append(line(i == 0 ? u"1101"_s : u"1102"_s, amounts.at(i), amounts.at(i + 1)));
    lines.append(line(QString(), 500, 0)); // no account: dropped
    vouchers::Voucher v = voucher(u"2024/05/17"_s, lines);
    v.type = type;
    v.currency = currency;
    // prepare checks the voucher in memory and drops, rounds and totals its lines there; the test
    // needs no database.
    const Status s = vouchers::prepare(v);
    QCOMPARE(s.ok(), message.isEmpty());
    if (!s) {
        // Each refusal here carries the data error caption; field names the input at fault and
        // stays empty when no single field is.
        QCOMPARE(s.refusal().caption, u"資料錯誤"_s);
        QCOMPARE(s.refusal().text, message);
        QCOMPARE(s.refusal().field, field);
    } else {
        QCOMPARE(v.lines.size(), amounts.size() / 2); // the line without an account is gone
        QCOMPARE(v.debitTotal, v.creditTotal);
        // The counts are of sides typed non-zero: in "a line on both sides" 50, 20 and 30 give
        // three, though there are only two lines.
        QCOMPARE(v.debitCount + v.creditCount, int(std::count_if(amounts.begin(), amounts.end(), [](double a) { return a != 0; })));
    }
}

void TestVouchers::foreignCurrencyVoucher()
{
    KORVESSA_TEST_DATABASE(t);
    const QSqlDatabase db = t->books();
    // 100.6 + 0.4 and 101: balanced in dollars; locally 3068 + 12 against 3081.
    vouchers::Voucher v = voucher(u"2024/05/31"_s,
        { line(u"1101"_s, 100.604, 0), line(u"1102"_s, 0.4, 0), line(u"2101"_s, 0, 101.004) }, usd());
    // 2024/05/31 on empty books gives F240531001.
    const QString no = saveNew(db, v);
    QCOMPARE(no, u"F240531001"_s);
    const auto saved = vouchers::load(db, kSeed, no).value();
    QVERIFY(saved);
    // 100.604 and 0.4 at cents make 101.0, matching the credit 101.004 rounded to 101.0.
    QCOMPARE(saved->debitTotal, 101.0);
    QCOMPARE(saved->creditTotal, 101.0);
    QCOMPARE(saved->debitCount, 2);
    QCOMPARE(saved->creditCount, 1);
    QCOMPARE(saved->rate, 30.5);
    QCOMPARE(saved->lines.size(), 3);
    QCOMPARE(saved->lines.at(0).debit, 100.6);
    // 3068 + 12 against 3081: the difference goes onto the largest local
    // amount of the smaller side, so the voucher balances locally.
    QCOMPARE(saved->lines.at(0).localDebit, qint64(3069)); // 3068.3
    QCOMPARE(saved->lines.at(1).localDebit, qint64(12)); // 12.2
    QCOMPARE(saved->lines.at(2).localCredit, qint64(3081)); // 3080.5
    const auto row = sql::first(db, u"select find_mon, find_dat, find_acct, find_name from fincd where find_sn = 3"_s)
                         .value()
                         .value();
    QCOMPARE(sql::text(row, u"find_mon"_s), u"2024/05"_s);
    QCOMPARE(sql::text(row, u"find_dat"_s), u"2024/05/31"_s);
    QCOMPARE(sql::text(row, u"find_acct"_s), u"2101"_s);
}

void TestVouchers::linesRoundingToZero()
{
    // 0.4 in NT is no amount: the line is dropped. A line that keeps an
    // amount is counted on each side typed other than 0, before rounding.
    vouchers::Voucher v = voucher(u"2024/05/17"_s,
        { line(u"1101"_s, 100, 0), line(u"1102"_s, 0.4, 0), line(u"2101"_s, 0.3, 100) });
    // The voucher balances, 100 against 100, once the 0.4 and the 0.3 have rounded away.
    QVERIFY(vouchers::prepare(v));
    QCOMPARE(v.lines.size(), 2);
    QCOMPARE(v.lines.at(1).sn, 3);
    // 0.3 on 2101 rounds to 0, but the line stays for its 100 credit, and its typed debit still
    // counts in debitCount.
    QCOMPARE(v.lines.at(1).debit, 0.0);
    QCOMPARE(v.debitCount, 2);
    QCOMPARE(v.creditCount, 1);
    QCOMPARE(v.debitTotal, 100.0);
}

void TestVouchers::localRoundingDifference_data()
{
    QTest::addColumn<QList<double>>("amounts"); // debit, credit pairs in USD at 30.5
    QTest::addColumn<QList<qint64>>("local"); // the local debit, credit pairs saved

    // 0.01 + 0.01 against 0.02 is 0 + 0 against 1: the debit side is smaller,
    // its first largest line takes the difference.
    QTest::newRow("two cents against one pair") << QList<double> { 0.01, 0, 0.01, 0, 0, 0.02 }
                                                << QList<qint64> { 1, 0, 0, 0, 0, 1 };
    // 0.05 is 2 (1.525); 0.01 + 0.04 is 0 + 1 (0.305, 1.22).
    QTest::newRow("credit side smaller, largest line") << QList<double> { 0.05, 0, 0, 0.01, 0, 0.04 }
                                                       << QList<qint64> { 2, 0, 0, 0, 0, 2 };
    // 10 × 30.5 = 305 on each side, so nothing moves.
    QTest::newRow("already balanced locally") << QList<double> { 10, 0, 0, 10 } << QList<qint64> { 305, 0, 0, 305 };
}

void TestVouchers::localRoundingDifference()
{
    QFETCH(QList<double>, amounts);
    QFETCH(QList<qint64>, local);
    QList<vouchers::Line> lines;
    // All lines go on 1101, as debit and credit pairs.
    for (qsizetype i = 0; i + 1 < amounts.size(); i += 2)
        lines.append(line(u"1101"_s, amounts.at(i), amounts.at(i + 1)));
    vouchers::Voucher v = voucher(u"2024/05/17"_s, lines, usd());
    QVERIFY(vouchers::prepare(v));
    QList<qint64> saved;
    qint64 debit = 0;
    qint64 credit = 0;
    for (const vouchers::Line& l : std::as_const(v.lines)) {
        saved << l.localDebit << l.localCredit;
        debit += l.localDebit;
        credit += l.localCredit;
    }
    QCOMPARE(saved, local);
    // Whatever the amounts, the local sides must sum the same after prepare.
    QCOMPARE(debit, credit);
}

void TestVouchers::datesWithinTheNumberingYears_data()
{
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("message");
    QTest::newRow("first day") << u"1950/01/01"_s << QString();
    QTest::newRow("last day") << u"2049/12/31"_s << QString();
    QTest::newRow("before") << u"1949/12/31"_s << u"傳票日期需在1950/01/01至2049/12/31之間！"_s;
    // 1950 and 2050 give the same yyMMdd, 500101, in a voucher number, so later dates would share
    // numbers with 1950's.
    QTest::newRow("after, same yyMMdd as 1950") << u"2050/01/01"_s << u"傳票日期需在1950/01/01至2049/12/31之間！"_s;
    // February has no 30th: a format error, not a range error.
    QTest::newRow("not a date") << u"2024/02/30"_s << u"輸入格式錯誤"_s;
}

void TestVouchers::datesWithinTheNumberingYears()
{
    QFETCH(QString, date);
    QFETCH(QString, message);
    const Status s = vouchers::checkDate(date);
    QCOMPARE(s ? QString() : s.refusal().text, message);
}

void TestVouchers::provisionalAndTypedNumbers()
{
    KORVESSA_TEST_DATABASE(t);
    const QSqlDatabase db = t->books();
    const QList<vouchers::Line> lines = { line(u"1101"_s, 1, 0), line(u"1102"_s, 0, 1) };

    // Shown as F240517001 while another user saved that number first.
    vouchers::Voucher mine = voucher(u"2024/05/17"_s, lines);
    // The number shown to the user is fetched before anyone has saved, so it is F240517001.
    mine.number = vouchers::nextNumber(db, kSeed, mine.date).value();
    QCOMPARE(saveNew(db, voucher(u"2024/05/17"_s, lines)), u"F240517001"_s);
    // Saved without the typed flag, the taken number is replaced by the next free one, which is
    // also written back into mine.number.
    auto saved = vouchers::save(db, mine);
    QVERIFY(saved);
    QCOMPARE(*saved, u"F240517002"_s);
    QCOMPARE(mine.number, u"F240517002"_s);
    // Both lines went in under the new number.
    QCOMPARE(count(db, u"select count(*) from fincd where find_no = 'F240517002'"_s), 2);

    // A number typed by hand that is taken is refused, and nothing is written.
    vouchers::Voucher typed = voucher(u"2024/05/17"_s, lines);
    typed.number = u"F240517001"_s;
    // The last argument true marks the number as typed by hand: a taken number is refused on field
    // finm_no instead of being replaced.
    saved = vouchers::save(db, typed, {}, true);
    QVERIFY(!saved);
    QCOMPARE(saved.refusal().text, u"傳票編號重複！請重新確認！"_s);
    QCOMPARE(saved.refusal().field, u"finm_no"_s);
    // The existing voucher still has only its own two lines.
    QCOMPARE(count(db, u"select count(*) from fincd where find_no = 'F240517001'"_s), 2);
    // A number outside the F pattern is kept as typed.
    typed.number = u"MANUAL-1"_s;
    QCOMPARE(vouchers::save(db, typed, {}, true).value(), u"MANUAL-1"_s);
}

void TestVouchers::correctingKeepsNumberAndReplacesLines()
{
    KORVESSA_TEST_DATABASE(t);
    const QSqlDatabase db = t->books();
    const QString no = saveNew(db,
        voucher(u"2024/05/17"_s, { line(u"1101"_s, 10, 0), line(u"1102"_s, 0, 4), line(u"1102"_s, 0, 6) }));
    vouchers::Voucher v = vouchers::load(db, kSeed, no).value().value();
    v.date = u"2024/06/02"_s;
    v.lines.removeAt(1); // line 2 goes: 1 and 3 stay, with the gap
    v.lines[1].credit = 10;
    v.lines.append(vouchers::newLine(v, 3));
    v.lines.last().account = u"1102"_s;
    v.lines.last().debit = 0; // empty: dropped
    // Passing the old number saves a correction: it keeps that number, though the date moved to
    // June.
    QCOMPARE(vouchers::save(db, v, no).value(), no);
    const auto again = vouchers::load(db, kSeed, no).value().value();
    QCOMPARE(again.date, u"2024/06/02"_s);
    QCOMPARE(again.lines.size(), 2);
    QCOMPARE(again.lines.at(0).sn, 1);
    QCOMPARE(again.lines.at(1).sn, 3);
    // Both lines' month now follows the new date.
    QCOMPARE(count(db, u"select count(*) from fincd where find_no = :no and find_mon = '2024/06'"_s, { { u":no"_s, no } }),
        2);
    // Still one header: the correction replaced the voucher rather than adding one.
    QCOMPARE(count(db, u"select count(*) from fincm"_s), 1);
}

void TestVouchers::removeTakesLinesAndHeader()
{
    KORVESSA_TEST_DATABASE(t);
    const QSqlDatabase db = t->books();
    const QString a = saveNew(db, voucher(u"2024/05/17"_s, { line(u"1101"_s, 10, 0), line(u"1102"_s, 0, 10) }));
    const QString b = saveNew(db, voucher(u"2024/05/17"_s, { line(u"1101"_s, 7, 0), line(u"1102"_s, 0, 7) }));
    // Removing a deletes its header and lines, while b on the same day keeps its two lines.
    QVERIFY(vouchers::remove(db, kSeed, a));
    QCOMPARE(count(db, u"select count(*) from fincd where find_no = :no"_s, { { u":no"_s, a } }), 0);
    QCOMPARE(count(db, u"select count(*) from fincm where finm_no = :no"_s, { { u":no"_s, a } }), 0);
    QCOMPARE(count(db, u"select count(*) from fincd where find_no = :no"_s, { { u":no"_s, b } }), 2);
}

void TestVouchers::movingSkipsTheOpeningVoucher()
{
    KORVESSA_TEST_DATABASE(t);
    const QSqlDatabase db = t->books();
    // Empty books have no voucher.
    QVERIFY(!vouchers::any(db, kSeed).value());
    // An opening voucher numbered 0000000000 with finm_temp 'lock'; any does not count it, and
    // newest, oldest and neighbour below never return it.
    t->exec(u"insert into fincm (comp, finm_no, finm_dat, finm_temp) values ('%1', '0000000000', '2024/01/01', 'lock')"_s
                .arg(kSeed));
    QVERIFY(!vouchers::any(db, kSeed).value());
    for (const QString& date : { u"2024/05/17"_s, u"2024/05/17"_s, u"2024/06/01"_s })
        saveNew(db, voucher(date, { line(u"1101"_s, 1, 0), line(u"1102"_s, 0, 1) }));
    using vouchers::Direction;
    // Newest and oldest are F240601001 and F240517001, not the opening voucher.
    QCOMPARE(vouchers::newest(db, kSeed).value().value(), u"F240601001"_s);
    QCOMPARE(vouchers::oldest(db, kSeed).value().value(), u"F240517001"_s);
    // Neighbours step in number order across days; F240517002 is the one just before F240601001.
    QCOMPARE(vouchers::neighbour(db, kSeed, u"F240601001"_s, Direction::Older).value().value(), u"F240517002"_s);
    QCOMPARE(vouchers::neighbour(db, kSeed, u"F240517002"_s, Direction::Newer).value().value(), u"F240601001"_s);
    // At either end neighbour gives an empty value, not a refusal.
    QVERIFY(!vouchers::neighbour(db, kSeed, u"F240517001"_s, Direction::Older).value());
    QVERIFY(!vouchers::neighbour(db, kSeed, u"F240601001"_s, Direction::Newer).value());

    const auto [text, params] = vouchers::browseSelect(kSeed, {});
    // An empty filter lists the three saved vouchers and leaves the opening one out.
    QCOMPARE(sql::rows(db, text, params)->size(), 3);
}

void TestVouchers::browserFilters()
{
    KORVESSA_TEST_DATABASE(t);
    const QSqlDatabase db = t->books();
    struct Made {
        QString date, type, summary;
    };
    for (const Made& m : { Made { u"2024/05/17"_s, u"轉帳傳票"_s, u"房租 50%"_s }, Made { u"2024/05/18"_s, u"現金收入"_s, u"貨款"_s },
             Made { u"2024/06/01"_s, u"現金支出"_s, u"房租"_s } }) {
        vouchers::Voucher v = voucher(m.date, { line(u"1101"_s, 1, 0), line(u"1102"_s, 0, 1) });
        v.type = m.type;
        v.summary = m.summary;
        saveNew(db, v);
    }
    auto numbers = [&](const vouchers::BrowseFilter& f) {
        const auto [text, params] = vouchers::browseSelect(kSeed, f);
        QStringList list;
        const auto rows = sql::rows(db, text, params).value();
        for (const QSqlRecord& r : rows)
            list.append(sql::text(r, u"finm_no"_s));
        return list.join(u' ');
    };
    // The filter holds from date, to date, type and keyword; a date of blanks and slashes, as an
    // empty date field shows, sets no bound.
    QCOMPARE(numbers({ u"    /  /  "_s, u"    /  /  "_s, {}, {} }), u"F240517001 F240518001 F240601001"_s);
    // A from date includes its own day.
    QCOMPARE(numbers({ u"2024/05/18"_s, {}, {}, {} }), u"F240518001 F240601001"_s);
    // A to date includes its own day too.
    QCOMPARE(numbers({ {}, u"2024/05/18"_s, {}, {} }), u"F240517001 F240518001"_s);
    QCOMPARE(numbers({ {}, {}, u"現金支出"_s, {} }), u"F240601001"_s);
    // The keyword finds both vouchers whose summary contains it.
    QCOMPARE(numbers({ {}, {}, {}, u"房租"_s }), u"F240517001 F240601001"_s);
    QCOMPARE(numbers({ {}, {}, {}, u"50%"_s }), u"F240517001"_s);
    // 0518 is in no summary, and the date holds 05/18 rather than 0518, so the match comes from
    // the number F240518001.
    QCOMPARE(numbers({ {}, {}, {}, u"0518"_s }), u"F240518001"_s);
}

void TestVouchers::commonEntries()
{
    KORVESSA_TEST_DATABASE(t);
    const QSqlDatabase db = t->books();
    // Three headers, two of type 常用 and A01 of another type, which the selects below never return.
    t->exec(u"insert into finsam_m (comp, sam_no, sam_type, sam_memo) values ('%1', 'R01', '常用', '房租'),"
            " ('%1', 'R02', '常用', '水電'), ('%1', 'A01', '調整', '折舊')"_s.arg(kSeed));
    // R01's lines go in out of order, sn 2 first.
    t->exec(u"insert into finsam_d (comp, sam_no, sam_type, sam_sn, sam_acc, sam_cd, sam_num, sam_dep) values"
            " ('%1', 'R01', '常用', 2, '1102', '貸', 100, ''), ('%1', 'R01', '常用', 1, '6112', '借', 60, '管理部'),"
            " ('%1', 'R01', '常用', 3, '6113', '借', 40, '')"_s.arg(kSeed));
    auto entries = [&](const QString& keyword) {
        const auto [text, params] = vouchers::entrySelect(kSeed, u"常用"_s, keyword);
        QStringList list;
        const auto rows = sql::rows(db, text, params).value();
        for (const QSqlRecord& r : rows)
            list.append(sql::text(r, u"sam_no"_s));
        return list.join(u' ');
    };
    QCOMPARE(entries({}), u"R01 R02"_s);
    QCOMPARE(entries(u"水電"_s), u"R02"_s); // a LIKE pattern as typed
    QCOMPARE(entries(u"R%"_s), u"R01 R02"_s);
    // R alone matches no number or memo, since no wildcard is added around the keyword.
    QCOMPARE(entries(u"R"_s), QString());

    // Lines come back in sam_sn order: sn 1 first, though it was inserted second.
    const auto lines = vouchers::entryLines(db, kSeed, u"常用"_s, u"R01"_s).value();
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines.at(0).account, u"6112"_s);
    QCOMPARE(lines.at(0).department, u"管理部"_s);
    // sam_num is a percentage of the amount: sn 1, marked 借, takes 60% of 1001, 600.6, as debit;
    // sn 2, marked 貸, takes all 1001 as credit.
    QCOMPARE(vouchers::entryLineAmounts(lines.at(0), 1001), std::make_pair(600.6, 0.0));
    QCOMPARE(vouchers::entryLineAmounts(lines.at(1), 1001), std::make_pair(0.0, 1001.0));
    // Zero and text that is not a number are both refused; a thousands separator is accepted.
    QCOMPARE(vouchers::entryAmount(u"0"_s).refusal().text, u"請輸入金額！"_s);
    QCOMPARE(vouchers::entryAmount(u"abc"_s).refusal().text, u"請輸入金額！"_s);
    QCOMPARE(vouchers::entryAmount(u"1,000"_s).value(), 1000.0);
}

// Runs the tests on a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(TestVouchers)
#include "tst_db_vouchers.moc"
