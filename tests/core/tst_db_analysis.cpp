#include "core/db/batchinsert.h"
#include "core/db/database.h"
#include "core/db/seed.h"
#include "core/db/sql.h"
#include "core/reports/analysis.h"
#include "core/reports/cashflow.h"
#include "core/reports/incomestatement.h"
#include "core/reports/workrows.h"
#include "support/testdatabase.h"

#include <QtTest>

using namespace korvessa;
using namespace korvessa::reports;
using namespace korvessa::test;
using namespace Qt::StringLiterals;

namespace {

const QString kSeed = QString::fromUtf8(kSeedCompany);
const QString kBlank = u"    /  "_s;

struct Pos {
    QString month;
    QString account;
    double debit;
    double credit;
    QString mark = u"過帳"_s;
    QString department = {};
    QString comp = kSeed;
};

void insertRows(const QSqlDatabase& db, const QList<Pos>& rows)
{
    Transaction tx(db);
    BatchInsert insert(db, u"finpos"_s,
        { u"comp"_s, u"finp_dat"_s, u"finp_temp"_s, u"finp_acc"_s, u"finp_accN"_s, u"finp_dep"_s, u"finp_dec"_s,
            u"finp_cre"_s, u"finp_dcou"_s, u"finp_ccou"_s, u"finp_acct"_s, u"finp_acct1"_s, u"finp_side"_s });
    for (const Pos& p : rows) {
        const QString side = p.account.left(1) == u"4"_s ? u"貸"_s : u"借"_s;
        QVERIFY(insert.add(QVariantList { p.comp, p.month, p.mark, p.account, QString(u"科目"_s + p.account),
            p.department, p.debit, p.credit, 1, 1, p.account.left(4), p.account.left(1), side }));
    }
    QVERIFY(insert.finish());
    QVERIFY(tx.commit());
}

void addAccount(TestDatabase& books, const QString& code, const QString& side, const QString& contra)
{
    books.exec(u"insert into acct (comp, acct_1, acct_2, acct_3, acct_4, acct_CN, acct_side, acct_rep) values ('"_s
        + kSeed + u"', '"_s + code.left(1) + u"', '"_s + code.left(2) + u"', '"_s + code.left(4) + u"', '"_s + code
        + u"', '科目"_s + code + u"', '"_s + side + u"', '"_s + contra + u"')"_s);
}

// "account=amount" of the rows, in order.
QStringList listed(const QSqlDatabase& db, analysis::Kind kind)
{
    auto rows = readRows(db, analysis::key(kind, kSeed, u"admin"_s), WorkTable::Report1, u"P01, P02"_s);
    if (!rows)
        return { rows.refusal().text };
    QStringList list;
    for (const QVariantMap& r : *rows)
        list.append(r.value(u"P01"_s).toString() + u'=' + r.value(u"P03"_s).toString());
    return list;
}

} // namespace

class TestAnalysis : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Which major categories each kind reads: one posted account per
    // category 1 to 9, each on its normal side.
    void categories_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("accounts");
        QTest::newRow("收入分析: 4 and 7") << int(analysis::Kind::Revenue) << QStringList { u"4101"_s, u"7991"_s };
        QTest::newRow("成本分析: 5, 6 and 8")
            << int(analysis::Kind::Cost) << QStringList { u"5101"_s, u"6101"_s, u"8991"_s };
        QTest::newRow("費用分析: 6 and 8") << int(analysis::Kind::Expense) << QStringList { u"6101"_s, u"8991"_s };
    }

    void categories()
    {
        QFETCH(int, kind);
        QFETCH(QStringList, accounts);
        KORVESSA_TEST_DATABASE(books);
        addAccount(*books, u"7991"_s, u"貸"_s, u"否"_s);
        addAccount(*books, u"8991"_s, u"借"_s, u"否"_s);
        addAccount(*books, u"9991"_s, u"借"_s, u"否"_s);
        insertRows(books->books(),
            { { u"2024/03"_s, u"1101"_s, 10, 0 }, { u"2024/03"_s, u"2151"_s, 0, 10 }, { u"2024/03"_s, u"3101"_s, 0, 10 },
                { u"2024/03"_s, u"4101"_s, 0, 10 }, { u"2024/03"_s, u"5101"_s, 10, 0 }, { u"2024/03"_s, u"6101"_s, 10, 0 },
                { u"2024/03"_s, u"7991"_s, 0, 10 }, { u"2024/03"_s, u"8991"_s, 10, 0 }, { u"2024/03"_s, u"9991"_s, 10, 0 } });
        const auto k = analysis::Kind(kind);
        QVERIFY(analysis::compute(books->books(), k, kSeed, u"admin"_s, kBlank, kBlank));
        QStringList expected;
        for (const QString& a : accounts)
            expected.append(a + u"=10"_s);
        QCOMPARE(listed(books->books(), k), expected);
    }

    // The amounts of the revenue analysis: contra accounts negative, an
    // account with another side and flag without amount, the closing
    // period and the rows outside the range never counted.
    void revenueAmounts()
    {
        KORVESSA_TEST_DATABASE(books);
        addAccount(*books, u"7992"_s, u"借"_s, u"否"_s);
        insertRows(books->books(),
            { { u"2024/02"_s, u"4101"_s, 100, 1000 }, { u"2024/03"_s, u"4101"_s, 0, 500, u"過帳"_s, u"業務部"_s },
                { u"2024/13"_s, u"4101"_s, 1400, 0 }, { u"2023/12"_s, u"4101"_s, 0, 9999 },
                { u"2025/01"_s, u"4101"_s, 0, 7777 }, { u"2024/02"_s, u"4102"_s, 50, 0 },
                { u"2024/02"_s, u"4103"_s, 20, 20 }, { u"2024/02"_s, u"7992"_s, 0, 30 },
                { u"2024/02"_s, u"4101"_s, 0, 555, u"過帳"_s, {}, u"別家"_s } });
        auto totals = analysis::compute(books->books(), analysis::Kind::Revenue, kSeed, u"admin"_s, u"2024/01"_s, u"2024/12"_s);
        QVERIFY(totals);
        QCOMPARE(listed(books->books(), analysis::Kind::Revenue),
            (QStringList { u"4101=1400"_s, u"4102=-50"_s, u"4103=0"_s, u"7992="_s }));
        QCOMPARE(totals->total, 1350.0);

        // Blank months: every month, still without the closing period.
        QVERIFY(analysis::compute(books->books(), analysis::Kind::Revenue, kSeed, u"admin"_s, kBlank, kBlank));
        QCOMPARE(listed(books->books(), analysis::Kind::Revenue).first(), u"4101=19176"_s);

        // A department restricts the rows.
        QVERIFY(analysis::compute(
            books->books(), analysis::Kind::Revenue, kSeed, u"admin"_s, u"2024/01"_s, u"2024/12"_s, u"業務部"_s));
        QCOMPARE(listed(books->books(), analysis::Kind::Revenue), QStringList { u"4101=500"_s });
    }

    // Amounts that cancel out: every share is 0, the template still gets 1
    // to divide by.
    void zeroTotalShares()
    {
        KORVESSA_TEST_DATABASE(books);
        insertRows(books->books(), { { u"2024/02"_s, u"4101"_s, 0, 100 }, { u"2024/02"_s, u"4102"_s, 100, 0 } });
        auto totals = analysis::compute(books->books(), analysis::Kind::Revenue, kSeed, u"admin"_s, kBlank, kBlank);
        QVERIFY(totals);
        QCOMPARE(totals->total, 0.0);
        auto rows = analysis::shareRows(books->books(), analysis::Kind::Revenue, kSeed, u"admin"_s);
        QVERIFY(rows);
        QCOMPARE(rows->size(), 2);
        for (const QVariantMap& r : *rows)
            QCOMPARE(r.value(u"share"_s).toDouble(), 0.0);
        auto data = analysis::printData(books->books(), analysis::Kind::Revenue, kSeed, u"admin"_s, kBlank, kBlank, {},
            analysis::ChartType::Bar, true);
        QVERIFY(data);
        QCOMPARE(data->variables.value(u"tol_acc"_s).toDouble(), 1.0);
        QCOMPARE(data->sources.first().rows.first().value(u"share_text"_s).toString(), u"0.00"_s);
        QCOMPARE(data->charts.size(), 1);
        QCOMPARE(data->charts.first().series.first().values, (QList<double> { 100, -100 }));

        QCOMPARE(analysis::share(25, 200), 12.5);
        QCOMPARE(analysis::share(1, 3), 33.33);
    }

    // The revenue analysis adds up to the income statement's categories 4
    // and 7 for the same months.
    void revenueEqualsIncomeStatement()
    {
        KORVESSA_TEST_DATABASE(books);
        insertRows(books->books(),
            { { u"2024/01"_s, u"4101"_s, 30, 1200 }, { u"2024/02"_s, u"4102"_s, 80, 0 }, { u"2024/02"_s, u"4201"_s, 0, 310 },
                { u"2024/03"_s, u"7101"_s, 5, 45 }, { u"2024/04"_s, u"4101"_s, 0, 99 }, { u"2023/13"_s, u"4101"_s, 500, 0 },
                { u"2024/02"_s, u"6101"_s, 70, 0 } });
        auto totals = analysis::compute(books->books(), analysis::Kind::Revenue, kSeed, u"admin"_s, u"2024/01"_s, u"2024/03"_s);
        QVERIFY(totals);
        QVERIFY(incomestatement::compute(books->books(), kSeed, u"admin"_s, u"2024/01"_s, u"2024/03"_s));
        auto rows = readRows(books->books(), incomestatement::key(kSeed, u"admin"_s), WorkTable::Report1, u"P02"_s);
        QVERIFY(rows);
        const incomestatement::Results r = incomestatement::results(*rows);
        QCOMPARE(totals->total, r.categoryPeriod[4] + r.categoryPeriod[7]);
        QCOMPARE(totals->total, 1200.0 - 30 - 80 + 310 + 40);
    }

    // The chart listing: a range 1101 to 1101 lists the 4-digit account only.
    void chartListing_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QStringList>("first");
        QTest::newRow("1101 to 1101") << u"1101"_s << u"1101"_s << QStringList { u"1101"_s };
        QTest::newRow("2193 to 2193999") << u"2193"_s << u"2193999"_s
                                        << QStringList { u"2193"_s, u"2193001"_s, u"2193002"_s, u"2193003"_s, u"2193004"_s };
    }

    void chartListing()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QStringList, first);
        KORVESSA_TEST_DATABASE(books);
        auto rows = analysis::chartRows(books->books(), kSeed, from, to);
        QVERIFY(rows);
        QStringList codes;
        for (const QVariantMap& r : *rows)
            codes.append(r.value(u"acct_4"_s).toString());
        QCOMPARE(codes, first);
        auto all = analysis::chartRows(books->books(), kSeed, {}, {});
        QVERIFY(all);
        QVERIFY(all->size() > rows->size());
    }
};

QTEST_GUILESS_MAIN(TestAnalysis)
#include "tst_db_analysis.moc"
