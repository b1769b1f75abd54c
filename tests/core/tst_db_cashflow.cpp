/*
 * Checks the cash-flow statement that cashflow::compute builds from posted finpos rows and from
 * the cflow settings, which name accounts with a section and a sign. Each case loads a small
 * balanced year through BatchInsert inside one transaction and adds settings whose factor comes
 * from cashflow::factor. It then runs compute and reads back the totals, the Report1 work rows, or
 * printData. identity compares the statement with the cash account's own movement; settingRules
 * drives the settings rules through a DataSet.
 */
#include "core/db/batchinsert.h"
#include "core/db/database.h"
#include "core/db/dataset.h"
#include "core/db/seed.h"
#include "core/db/sql.h"
#include "core/reports/cashflow.h"
#include "core/reports/workrows.h"
#include "support/testdatabase.h"

#include <QtTest>

using namespace korvessa;
using namespace korvessa::reports;
using namespace korvessa::test;
using namespace Qt::StringLiterals;

namespace {

const QString kSeed = QString::fromUtf8(kSeedCompany);

// One finpos row; the mark defaults to 過帳, and only the repeated opening uses 開帳.
struct Pos {
    QString month;
    QString account;
    double debit;
    double credit;
    QString mark = u"過帳"_s;
};

// All rows go in one transaction. Each row's first four and first characters of the account fill
// the grouping columns, and every row takes the 借 side.
void insertRows(const QSqlDatabase& db, const QList<Pos>& rows)
{
    Transaction tx(db);
    BatchInsert insert(db, u"finpos"_s,
        { u"comp"_s, u"finp_dat"_s, u"finp_temp"_s, u"finp_acc"_s, u"finp_accN"_s, u"finp_dep"_s, u"finp_dec"_s,
            u"finp_cre"_s, u"finp_dcou"_s, u"finp_ccou"_s, u"finp_acct"_s, u"finp_acct1"_s, u"finp_side"_s });
    for (const Pos& p : rows) {
        QVERIFY(insert.add(QVariantList { kSeed, p.month, p.mark, p.account, QString(u"科目"_s + p.account), QString(),
            p.debit, p.credit, 1, 1, p.account.left(4), p.account.left(1), QString(u"借"_s) }));
    }
    QVERIFY(insert.finish());
    QVERIFY(tx.commit());
}

// Stores the sign text in cflow_add and the factor cashflow::factor gives for it in cflow_add1, so
// the two agree as the settings rules keep them.
void addSetting(TestDatabase& books, const QString& type, const QString& account, const QString& sign)
{
    books.exec(u"insert into cflow (comp, cflow_type, cflow_acct, cflow_acctname, cflow_add, cflow_add1) values ('"_s
        + kSeed + u"', '"_s + type + u"', '"_s + account + u"', '名"_s + account + u"', '"_s + sign + u"', "_s
        + QString::number(cashflow::factor(sign)) + u")"_s);
}

// A small year, every month balanced: the opening (posted, and repeated
// as 開帳 rows), a closed earlier year, sales for cash and on account,
// an expense on account under a detail account, collection and payment.
const QList<Pos>& books2024()
{
    // The month-13 rows of 2023 are the closing; cashChange and the profits expected in identity
    // leave them out.
    static const QList<Pos> rows = {
        { u"2023/06"_s, u"1101"_s, 700, 0 },
        { u"2023/06"_s, u"4101"_s, 0, 700 },
        { u"2023/13"_s, u"4101"_s, 700, 0 },
        { u"2023/13"_s, u"3229"_s, 0, 700 },
        { u"2023/13"_s, u"3229"_s, 700, 0 },
        { u"2023/13"_s, u"3351"_s, 0, 700 },
        { u"2024/01"_s, u"1101"_s, 5000, 0 },
        { u"2024/01"_s, u"3101"_s, 0, 5000 },
        { u"2024/01"_s, u"1101"_s, 5000, 0, u"開帳"_s },
        { u"2024/01"_s, u"3101"_s, 0, 5000, u"開帳"_s },
        { u"2024/01"_s, u"1101"_s, 1000, 0 },
        { u"2024/01"_s, u"4101"_s, 0, 1000 },
        { u"2024/02"_s, u"1191"_s, 500, 0 },
        { u"2024/02"_s, u"4101"_s, 0, 500 },
        { u"2024/02"_s, u"6101"_s, 300, 0 },
        { u"2024/02"_s, u"2151001"_s, 0, 300 },
        { u"2024/03"_s, u"1101"_s, 200, 0 },
        { u"2024/03"_s, u"1191"_s, 0, 200 },
        { u"2024/03"_s, u"2151"_s, 100, 0 },
        { u"2024/03"_s, u"1101"_s, 0, 100 },
    };
    return rows;
}

// Sums debit minus credit of 1101 over 過帳 rows in the range, leaving out month 13 and the 開帳
// repeats. For example, the first quarter gives 5000 + 1000 + 200 − 100 = 6100. An empty from lets
// every month in, and −1e9 on a failed query makes the comparison fail.
double cashChange(const QSqlDatabase& db, const QString& from, const QString& to)
{
    auto v = sql::scalar(db,
        u"select coalesce(sum(finp_dec - finp_cre), 0) from finpos where comp = :comp and finp_acc = '1101'"
        u" and finp_temp = '過帳' and substr(finp_dat, 6, 2) <> '13' and finp_dat >= :f and finp_dat <= :t"_s,
        { { u":comp"_s, kSeed }, { u":f"_s, from }, { u":t"_s, to } });
    return v ? v->toDouble() : -1e9;
}

// Joins P01, P02, P04, P05 and F01 of each work row, in P10 order, with '|'. A read refusal comes
// back as a one-element list holding its text.
QStringList statement(const QSqlDatabase& db)
{
    auto rows = readRows(db, cashflow::key(kSeed, u"admin"_s), WorkTable::Report1, u"P10"_s);
    if (!rows)
        return { rows.refusal().text };
    QStringList list;
    for (const QVariantMap& r : *rows)
        list.append(QStringList { r.value(u"P01"_s).toString(), r.value(u"P02"_s).toString(),
            r.value(u"P04"_s).toString(), r.value(u"P05"_s).toString(), QString::number(r.value(u"F01"_s).toDouble()) }
                        .join(u'|'));
    return list;
}

} // namespace

class TestCashFlow : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The profit plus the statement's lines equals the change of the cash
    // account over the same months, whatever the months: the opening is
    // counted once, closing periods never, a 4-digit setting takes its
    // detail accounts.
    void identity_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<double>("profit");
        // Profit is revenue less expense: for the first quarter 1000 + 500 − 300 = 1200. With
        // every month, the 2023/06 sale adds 700 to give 1900, while its month-13 closing does not
        // take it away.
        QTest::newRow("first quarter") << u"2024/01"_s << u"2024/03"_s << 1200.0;
        QTest::newRow("from February") << u"2024/02"_s << u"2024/03"_s << 200.0;
        QTest::newRow("every month") << u"    /  "_s << u"2024/03"_s << 1900.0;
        QTest::newRow("one month") << u"2024/03"_s << u"2024/03"_s << 0.0;
    }

    void identity()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(double, profit);
        KORVESSA_TEST_DATABASE(books);
        insertRows(books->books(), books2024());
        addSetting(*books, u"營業活動"_s, u"1191"_s, u"減項"_s);
        addSetting(*books, u"營業活動"_s, u"2151"_s, u"加項"_s);
        addSetting(*books, u"理財活動"_s, u"3101"_s, u"加項"_s);
        addSetting(*books, u"理財活動"_s, u"3351"_s, u"加項"_s);
        auto totals = cashflow::compute(books->books(), kSeed, u"admin"_s, from, to);
        QVERIFY(totals);
        QCOMPARE(totals->profit, profit);
        // A from that is shorter than 7 characters once trimmed counts as every month, so
        // cashChange gets an empty lower bound.
        QCOMPARE(totals->total, cashChange(books->books(), from.trimmed().size() < 7 ? u""_s : from, to));
        // Five rows: the profit row plus one row for each of the four settings.
        QCOMPARE(totals->rows, 5);
    }

    void rows()
    {
        KORVESSA_TEST_DATABASE(books);
        insertRows(books->books(), books2024());
        // No settings: the profit row alone, named from the chart.
        QVERIFY(cashflow::compute(books->books(), kSeed, u"admin"_s, u"2024/02"_s, u"2024/03"_s));
        // February to March profit is 500 − 300 = 200, shown under 3229.
        QCOMPARE(statement(books->books()), QStringList { u"營業活動|3229|200||200"_s });

        // Sections in descending order, then by account; a setting without
        // rows gives 0; the same account twice, each with its own sign.
        addSetting(*books, u"營業活動"_s, u"2151001"_s, u"加項"_s);
        addSetting(*books, u"投資活動"_s, u"1191"_s, u"加項"_s);
        addSetting(*books, u"理財活動"_s, u"1191"_s, u"減項"_s);
        addSetting(*books, u"營業活動"_s, u"1401"_s, u"減項"_s);
        QVERIFY(cashflow::compute(books->books(), kSeed, u"admin"_s, u"2024/02"_s, u"2024/03"_s));
        QCOMPARE(statement(books->books()),
            (QStringList { u"營業活動|3229|200||200"_s, u"理財活動|1191|-300|減項|-300"_s, u"營業活動|1401|0|減項|0"_s,
                u"營業活動|2151001|300|加項|300"_s, u"投資活動|1191|300|加項|300"_s }));
        auto data = cashflow::printData(books->books(), kSeed, u"admin"_s, u"2024/02"_s, u"2024/03"_s);
        QVERIFY(data);
        QCOMPARE(data->sources.first().rows.size(), 3); // three sections
        QCOMPARE(data->sources.at(1).rows.at(1).value(u"label"_s).toString(), u"減少"_s);
        // The total is the sum of the five rows: 200 − 300 + 0 + 300 + 300 = 500.
        QCOMPARE(data->variables.value(u"total"_s).toDouble(), 500.0);
    }

    // The settings dialog's rules: a code found in the chart fills the name
    // (one not found leaves it), a sign sets its factor.
    void settingRules()
    {
        KORVESSA_TEST_DATABASE(books);
        DataSet set;
        QVERIFY(set.open(books->books(), u"cflow"_s, cashflow::settingsSelect(), { { u":comp"_s, kSeed } }));
        set.append(cashflow::newSetting(kSeed));
        // A new setting starts with factor 1.
        QCOMPARE(set.value(u"cflow_add1"_s).toInt(), 1);
        auto apply = [&](const QString& column, const QVariant& value) {
            set.setValue(column, value);
            QVERIFY(cashflow::applySettingRules(set, set.currentRow(), column, books->books(), kSeed));
        };
        apply(u"cflow_acct"_s, u"2151"_s);
        QCOMPARE(set.text(u"cflow_acctname"_s), u"應付帳款"_s);
        apply(u"cflow_acct"_s, u"2159999"_s);
        QCOMPARE(set.text(u"cflow_acctname"_s), u"應付帳款"_s);
        apply(u"cflow_add"_s, u"減項"_s);
        QCOMPARE(set.value(u"cflow_add1"_s).toInt(), -1);
        apply(u"cflow_add"_s, u"加項"_s);
        QCOMPARE(set.value(u"cflow_add1"_s).toInt(), 1);
        set.post();
        QVERIFY(set.save());
        // The stored type 營業活動 comes from newSetting, since no rule here sets it.
        auto stored = sql::scalar(books->books(), u"select cflow_type from cflow where comp = :c"_s, { { u":c"_s, kSeed } });
        QVERIFY(stored);
        QCOMPARE(stored->toString(), u"營業活動"_s);
    }
};

QTEST_GUILESS_MAIN(TestCashFlow)
#include "tst_db_cashflow.moc"
