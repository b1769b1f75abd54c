#include "core/db/database.h"
#include "core/db/seed.h"
#include "core/db/sql.h"
#include "core/ledger/posting.h"
#include "core/ledger/vouchers.h"
#include "core/reports/journal.h"
#include "core/reports/ledgers.h"
#include "core/reports/rowstream.h"
#include "core/reports/trialbalance.h"
#include "core/reports/workrows.h"
#include "support/testdatabase.h"

#include <QRandomGenerator>
#include <QtTest>

#include <map>
#include <thread>

using namespace korvessa;
using namespace korvessa::reports;
using namespace korvessa::test;
using namespace Qt::StringLiterals;

namespace {

const QString kSeed = QString::fromUtf8(kSeedCompany);

struct L {
    QString account;
    double debit;
    double credit;
    QString department = {};
};

QString save(const QSqlDatabase& db, const QString& date, const QList<L>& lines)
{
    vouchers::Voucher v = vouchers::newVoucher(kSeed, u"admin"_s, { u"NT"_s, 1, u"%.0f"_s }, date);
    int sn = 0;
    for (const L& l : lines) {
        vouchers::Line line = vouchers::newLine(v, sn++);
        line.account = l.account;
        line.name = u"名"_s + l.account;
        line.summary = u"摘要"_s + l.account;
        line.debit = l.debit;
        line.credit = l.credit;
        line.department = l.department;
        v.lines.append(line);
    }
    auto no = vouchers::save(db, v);
    return no ? *no : no.refusal().text;
}

QList<QVariantMap> ledgerRows(const QSqlDatabase& db, ledger::Kind k)
{
    auto stream = ledger::printRows(db, k, kSeed, u"admin"_s);
    auto rows = readAll(*stream);
    return rows ? *rows : QList<QVariantMap> {};
}

// account → closing balance (the balance of its last printed row).
std::map<QString, double> closings(const QList<QVariantMap>& rows)
{
    std::map<QString, double> out;
    for (const QVariantMap& r : rows)
        if (r.value(u"last"_s).toBool())
            out[r.value(u"account"_s).toString()] = r.value(u"balance"_s).toDouble();
    return out;
}

QStringList report1Accounts(const QSqlDatabase& db, ledger::Kind k)
{
    QStringList out;
    const auto rows = readRows(db, ledger::key(k, kSeed, u"admin"_s), WorkTable::Report1, u"P01"_s);
    for (const QVariantMap& r : *rows)
        out.append(r.value(u"P01"_s).toString() + u'|' + r.value(u"P03"_s).toString() + u'|'
            + r.value(u"P04"_s).toString());
    return out;
}

} // namespace

class TestLedgers : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void figuresAgreeWithTrialBalance();
    void accountsByCode_data();
    void accountsByCode();
    void linesInDateVoucherLineOrder();
    void filtersAreBoundValues();
    void accountOutsideTheChartNamedByItsLines();
    void cashBookRunsOnFromItsBalance();
    void twoUsersRefillingAtOnceLeaveOneSet();
};

// A random posted book: the ledgers' brought-forward and lines end where the
// trial balance of the same months ends, for every account.
void TestLedgers::figuresAgreeWithTrialBalance()
{
    KORVESSA_TEST_DATABASE(t);
    const QSqlDatabase db = t->books();
    QRandomGenerator random(20261212);
    const QStringList accounts = { u"1101"_s, u"1101001"_s, u"1102"_s, u"1103001"_s, u"1103002"_s, u"2101"_s, u"4101"_s };
    for (int v = 0; v < 200; ++v) {
        const QString date = u"2024/%1/%2"_s.arg(1 + random.bounded(6), 2, 10, QChar(u'0'))
                                 .arg(1 + random.bounded(28), 2, 10, QChar(u'0'));
        QList<L> lines;
        double total = 0;
        const int n = 1 + random.bounded(3);
        for (int i = 0; i < n; ++i) {
            const double amount = 1 + random.bounded(5000);
            total += amount;
            lines.append({ accounts.at(random.bounded(accounts.size())), amount, 0 });
        }
        lines.append({ accounts.at(random.bounded(accounts.size())), 0, total });
        QVERIFY(save(db, date, lines).startsWith(u'F'));
    }
    for (int m = 1; m <= 6; ++m)
        QVERIFY(posting::post(db, kSeed, u"2024/%1"_s.arg(m, 2, 10, QChar(u'0')), posting::Kind::Accounts));

    const ledger::Filter filter { u"2024/03/01"_s, u"2024/05/31"_s, {}, {}, {} };
    QVERIFY(ledger::compute(db, ledger::Kind::Subsidiary, kSeed, u"admin"_s, filter));
    QVERIFY(ledger::compute(db, ledger::Kind::General, kSeed, u"admin"_s, filter));
    QVERIFY(trialbalance::compute(db, kSeed, u"admin"_s, u"2024/03"_s, u"2024/05"_s));

    const auto subsidiary = ledgerRows(db, ledger::Kind::Subsidiary);
    const auto byAccount = closings(subsidiary);
    // brought + Σ debit − Σ credit is the running balance's end.
    std::map<QString, double> sums;
    for (const QVariantMap& r : subsidiary) {
        const QString a = r.value(u"account"_s).toString();
        if (r.value(u"first"_s).toBool())
            sums[a] = r.value(u"brought"_s).toDouble();
        if (r.value(u"line"_s).toBool())
            sums[a] += r.value(u"debit"_s).toDouble() - r.value(u"credit"_s).toDouble();
    }
    QCOMPARE(sums, byAccount);

    const auto trial = readRows(db, trialbalance::key(kSeed, u"admin"_s), WorkTable::Report1, u"P03"_s);
    QVERIFY(trial);
    std::map<QString, double> trialClosing;
    for (const QVariantMap& r : *trial)
        trialClosing[r.value(u"P03"_s).toString()] = numberOf(r.value(u"P09"_s)) - numberOf(r.value(u"P10"_s));
    QCOMPARE(byAccount, trialClosing);

    double all = 0;
    std::map<QString, double> perGeneral;
    for (const auto& [account, closing] : byAccount) {
        all += closing;
        perGeneral[account.left(4)] += closing;
    }
    QCOMPARE(all, 0.0);
    QCOMPARE(closings(ledgerRows(db, ledger::Kind::General)), perGeneral);

    // The cash book ends where the cash general account's ledger ends.
    const LineFilter lines { filter.from, filter.to, {}, {} };
    const QString cash = cashbook::cashAccount(db, kSeed);
    const auto brought = cashbook::broughtForward(db, kSeed, cash, lines);
    QVERIFY(brought);
    const auto cashRows = readAll(*cashbook::printRows(db, kSeed, cash, lines, *brought));
    QVERIFY(cashRows && !cashRows->isEmpty());
    QCOMPARE(cashRows->last().value(u"balance"_s).toDouble(), perGeneral.at(u"1101"_s));
    QVERIFY(cashRows->last().value(u"last"_s).toBool());
}

void TestLedgers::accountsByCode_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QStringList>("accounts"); // P01|P03|P04
    QTest::addColumn<QString>("fromDate");
    QTest::addColumn<QString>("toDate");
    const QString feb1 = u"2024/02/01"_s;
    const QString feb28 = u"2024/02/28"_s;

    // 1101001's lines carry two names; it is one account, brought forward once.
    QTest::newRow("4-digit bounds take their 7-digit accounts")
        << u"1101"_s << u"1101"_s << QStringList { u"1101|0|0"_s, u"1101001|300|0"_s } << feb1 << feb28;
    QTest::newRow("7-digit upper bound") << u""_s << u"1101001"_s
                                         << QStringList { u"1101|0|0"_s, u"1101001|300|0"_s } << feb1 << feb28;
    QTest::newRow("from a 7-digit account") << u"1101001"_s << u"1102"_s
                                            << QStringList { u"1101001|300|0"_s, u"1102|0|300"_s } << feb1 << feb28;
    QTest::newRow("all") << u""_s << u""_s
                         << QStringList { u"1101|0|0"_s, u"1101001|300|0"_s, u"1102|0|300"_s, u"1103|0|0"_s } << feb1
                         << feb28;
    QTest::newRow("blank from-date brings nothing")
        << u""_s << u""_s << QStringList { u"1101|0|0"_s, u"1101001|0|0"_s, u"1102|0|0"_s, u"1103|0|0"_s }
        << u"    /  /  "_s << feb28;
    // 1101 and 1103 have lines after the to-date only.
    QTest::newRow("accounts without lines up to the to-date")
        << u""_s << u""_s << QStringList { u"1101001|100|0"_s, u"1102|0|100"_s } << u"2024/01/06"_s
        << u"2024/01/31"_s;
}

void TestLedgers::accountsByCode()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QStringList, accounts);
    QFETCH(QString, fromDate);
    QFETCH(QString, toDate);
    KORVESSA_TEST_DATABASE(t);
    const QSqlDatabase db = t->books();
    QVERIFY(save(db, u"2024/01/05"_s, { { u"1101001"_s, 100, 0 }, { u"1102"_s, 0, 100 } }).startsWith(u'F'));
    QVERIFY(save(db, u"2024/01/06"_s, { { u"1101001"_s, 200, 0 }, { u"1102"_s, 0, 200 } }).startsWith(u'F'));
    QVERIFY(save(db, u"2024/02/03"_s, { { u"1101001"_s, 50, 0 }, { u"1101"_s, 0, 50 } }).startsWith(u'F'));
    QVERIFY(save(db, u"2024/02/04"_s, { { u"1103"_s, 70, 0 }, { u"1101001"_s, 0, 70 } }).startsWith(u'F'));
    // The chart name changed between vouchers.
    t->exec(u"update fincd set find_name = '舊名' where find_acc = '1101001' and find_dat = '2024/01/05'"_s);
    t->exec(u"update fincd set find_name = '新名' where find_acc = '1101001' and find_dat = '2024/02/04'"_s);

    QVERIFY(ledger::compute(db, ledger::Kind::Subsidiary, kSeed, u"admin"_s, { fromDate, toDate, from, to, {} }));
    QCOMPARE(report1Accounts(db, ledger::Kind::Subsidiary), accounts);
    const auto rows = ledgerRows(db, ledger::Kind::Subsidiary);
    QStringList firsts;
    for (const QVariantMap& r : rows)
        if (r.value(u"first"_s).toBool())
            firsts.append(r.value(u"account"_s).toString());
    QCOMPARE(firsts.size(), accounts.size());
    if (accounts.contains(u"1101001|300|0"_s))
        QCOMPARE(closings(rows).at(u"1101001"_s), 280.0);
}

void TestLedgers::linesInDateVoucherLineOrder()
{
    KORVESSA_TEST_DATABASE(t);
    const QSqlDatabase db = t->books();
    // The later voucher of a day is saved first; equal debits within a voucher.
    const QString a = save(db, u"2024/03/02"_s, { { u"1102"_s, 10, 0 }, { u"1101001"_s, 10, 0 }, { u"4101"_s, 0, 20 } });
    const QString b = save(db, u"2024/03/01"_s, { { u"1101002"_s, 5, 0 }, { u"1101"_s, 5, 0 }, { u"4101"_s, 0, 10 } });
    QVERIFY(a.startsWith(u'F') && b.startsWith(u'F'));

    QVERIFY(ledger::compute(db, ledger::Kind::General, kSeed, u"admin"_s, { u"2024/03/01"_s, u"2024/03/31"_s, u"1101"_s, u"1101"_s, {} }));
    QStringList general;
    for (const QVariantMap& r : ledgerRows(db, ledger::Kind::General))
        general.append(r.value(u"voucher"_s).toString() + u' ' + r.value(u"line_account"_s).toString());
    QCOMPARE(general, (QStringList { b + u" 1101002"_s, b + u" 1101"_s, a + u" 1101001"_s }));

    const auto journal = readAll(*journal::printRows(db, kSeed, { u"2024/03/01"_s, u"2024/03/31"_s, {}, {} }));
    QVERIFY(journal);
    QStringList order;
    for (const QVariantMap& r : *journal)
        order.append(r.value(u"account"_s).toString() + (r.value(u"first"_s).toBool() ? u"*"_s : u""_s));
    QCOMPARE(order, (QStringList { u"1101002*"_s, u"1101"_s, u"4101"_s, u"1102*"_s, u"1101001"_s, u"4101"_s }));
    QCOMPARE(journal->last().value(u"total_debit"_s).toDouble(), 30.0);
    QCOMPARE(journal->last().value(u"total_credit"_s).toDouble(), 30.0);
}

void TestLedgers::filtersAreBoundValues()
{
    KORVESSA_TEST_DATABASE(t);
    const QSqlDatabase db = t->books();
    const QString quote = u"管'理部"_s;
    QVERIFY(save(db, u"2024/03/02"_s, { { u"1102"_s, 10, 0, quote }, { u"4101"_s, 0, 10, u"業務部"_s } }).startsWith(u'F'));

    QVERIFY(ledger::compute(db, ledger::Kind::Subsidiary, kSeed, u"admin"_s, { u"2024/03/01"_s, u"2024/03/31"_s, {}, {}, quote }));
    QCOMPARE(report1Accounts(db, ledger::Kind::Subsidiary), QStringList { u"1102|0|0"_s });
    QVERIFY(ledger::compute(db, ledger::Kind::Subsidiary, kSeed, u"admin"_s,
        { u"2024/03/01"_s, u"2024/03/31"_s, {}, {}, u"x' or '1'='1"_s }));
    QCOMPARE(report1Accounts(db, ledger::Kind::Subsidiary), QStringList {});

    const auto rows = readAll(*journal::printRows(db, kSeed, { {}, {}, u"F' or '1'='1"_s, u"F'"_s }));
    QVERIFY(rows);
    QCOMPARE(rows->size(), 0);
}

// An account the chart lacks takes the name of its lines within the filters
// (not of a line after the to-date or of another department). The refill
// leaves the work tables' length limits in force.
void TestLedgers::accountOutsideTheChartNamedByItsLines()
{
    KORVESSA_TEST_DATABASE(t);
    const QSqlDatabase db = t->books();
    QVERIFY(save(db, u"2024/03/02"_s, { { u"1102"_s, 10, 0, u"業務部"_s }, { u"4101"_s, 0, 10, u"業務部"_s } }).startsWith(u'F'));
    QVERIFY(save(db, u"2024/03/03"_s, { { u"1102"_s, 20, 0, u"管理部"_s }, { u"4101"_s, 0, 20, u"業務部"_s } }).startsWith(u'F'));
    QVERIFY(save(db, u"2024/04/05"_s, { { u"1102"_s, 30, 0, u"業務部"_s }, { u"4101"_s, 0, 30, u"業務部"_s } }).startsWith(u'F'));
    t->exec(u"update fincd set find_acc = '1199001', find_name = '丙' where find_acc = '1102' and find_dat = '2024/03/02'"_s);
    t->exec(u"update fincd set find_acc = '1199001', find_name = '乙' where find_acc = '1102' and find_dat = '2024/03/03'"_s);
    t->exec(u"update fincd set find_acc = '1199001', find_name = '書' where find_acc = '1102' and find_dat = '2024/04/05'"_s);

    const WorkKey key = ledger::key(ledger::Kind::Subsidiary, kSeed, u"admin"_s);
    struct Case {
        QString department;
        QString name;
        QString brought;
    };
    for (const Case& c : { Case { u"業務部"_s, u"丙"_s, u"10"_s }, Case { {}, u"乙"_s, u"30"_s } }) {
        QVERIFY(ledger::compute(db, ledger::Kind::Subsidiary, kSeed, u"admin"_s,
            { u"2024/03/10"_s, u"2024/03/31"_s, u"1199"_s, u"1199"_s, c.department }));
        const auto rows = readRows(db, key, WorkTable::Report1, u"P01"_s);
        QVERIFY(rows && rows->size() == 1);
        QCOMPARE(rows->first().value(u"P01"_s).toString(), u"1199001"_s);
        QCOMPARE(rows->first().value(u"P02"_s).toString(), c.name);
        QCOMPARE(rows->first().value(u"P03"_s).toString(), c.brought);
    }
    QVERIFY(!sql::execute(db, u"insert into report1 (comp, account, type, P01) values ('x', 'y', 'z', :long)"_s,
        { { u":long"_s, QString(51, u'9') } }));
}

// The balance brought forward covers the same vouchers as the lines, so the
// running balance goes on from it; a blank from-date brings nothing.
void TestLedgers::cashBookRunsOnFromItsBalance()
{
    KORVESSA_TEST_DATABASE(t);
    const QSqlDatabase db = t->books();
    const QString v1 = save(db, u"2024/01/10"_s, { { u"1101"_s, 1000, 0 }, { u"4101"_s, 0, 1000 } });
    const QString v2 = save(db, u"2024/01/20"_s, { { u"1101001"_s, 500, 0 }, { u"4101"_s, 0, 500 } });
    const QString v3 = save(db, u"2024/02/05"_s, { { u"6101"_s, 300, 0 }, { u"1101"_s, 0, 300 } });
    QVERIFY(v3.startsWith(u'F'));
    const QString cash = cashbook::cashAccount(db, kSeed);
    QCOMPARE(cash, u"1101"_s);

    struct Case {
        LineFilter filter;
        double brought;
        double last;
    };
    const QList<Case> cases = {
        { { u"2024/02/01"_s, u"2024/02/28"_s, {}, {} }, 1500, 1200 },
        { { u"2024/02/01"_s, u"2024/02/28"_s, v2, {} }, 500, 200 },
        { { u"    /  /  "_s, u"2024/02/28"_s, {}, {} }, 0, 1200 },
    };
    for (const Case& c : cases) {
        const auto brought = cashbook::broughtForward(db, kSeed, cash, c.filter);
        QVERIFY(brought);
        QCOMPARE(*brought, c.brought);
        const auto rows = readAll(*cashbook::printRows(db, kSeed, cash, c.filter, *brought));
        QVERIFY(rows && !rows->isEmpty());
        QCOMPARE(rows->last().value(u"balance"_s).toDouble(), c.last);
    }
    Q_UNUSED(v1);
}

// The same user refilling the same ledger from two connections at once
// ends with exactly one set of rows.
void TestLedgers::twoUsersRefillingAtOnceLeaveOneSet()
{
    KORVESSA_TEST_DATABASE(t);
    const QSqlDatabase db = t->books();
    for (int d = 1; d <= 9; ++d)
        QVERIFY(save(db, u"2024/03/0%1"_s.arg(d), { { u"1102"_s, 10.0 * d, 0 }, { u"4101"_s, 0, 10.0 * d } }).startsWith(u'F'));
    const ledger::Filter filter { u"2024/03/01"_s, u"2024/03/31"_s, {}, {}, {} };
    const auto once = ledger::compute(db, ledger::Kind::Subsidiary, kSeed, u"admin"_s, filter);
    QVERIFY(once);

    std::atomic<bool> done = false;
    QString otherError;
    {
        Transaction first(db);
        QVERIFY(first.started());
        QVERIFY(ledger::compute(db, ledger::Kind::Subsidiary, kSeed, u"admin"_s, filter));
        std::thread other([&] {
            {
                const QSqlDatabase second = t->connectAgain(u"second"_s);
                if (!second.isOpen()) {
                    otherError = u"no second connection"_s;
                } else {
                    auto counts = ledger::compute(second, ledger::Kind::Subsidiary, kSeed, u"admin"_s, filter);
                    if (!counts)
                        otherError = counts.refusal().text;
                }
            }
            closeDatabase(u"second"_s);
            done = true;
        });
        QTest::qWait(400);
        const bool waited = !done;
        QVERIFY(first.commit());
        other.join();
        QVERIFY(waited);
    }
    QVERIFY2(otherError.isEmpty(), qPrintable(otherError));
    const WorkKey key = ledger::key(ledger::Kind::Subsidiary, kSeed, u"admin"_s);
    QCOMPARE(readRows(db, key, WorkTable::Report1, u"P01"_s)->size(), once->accounts);
    QCOMPARE(readRows(db, key, WorkTable::Report2, u"P09, P03"_s)->size(), once->lines);
}

QTEST_GUILESS_MAIN(TestLedgers)
#include "tst_db_ledgers.moc"
