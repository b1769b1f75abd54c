/*
 * Checks month closing and the tracking of months whose books changed since posting. Each test
 * gets its own database from KORVESSA_TEST_DATABASE and writes two-line vouchers through the
 * helpers below. It then closes, reopens, posts, edits or removes them, and checks which writers
 * are refused and which months bookchanges::staleMonths reports. A closed month must refuse every
 * voucher writer and leave the voucher, line and audit trail counts as they were.
 */
#include "core/db/audit.h"
#include "core/db/seed.h"
#include "core/db/sql.h"
#include "core/ledger/bookchanges.h"
#include "core/ledger/closing.h"
#include "core/ledger/periods.h"
#include "core/ledger/posting.h"
#include "core/ledger/voucherimport.h"
#include "core/ledger/vouchers.h"
#include "core/transfer/vouchergenerator.h"
#include "support/testdatabase.h"

#include <QBuffer>
#include <QtTest>

using namespace korvessa;
using namespace korvessa::test;
using namespace Qt::StringLiterals;

namespace {

const QString kSeed = QString::fromUtf8(kSeedCompany);

// Builds a balanced voucher: 1101 debited and 4101 credited by the same amount. Each line is
// created with the current line count as its index, so the lines get 0 and 1.
vouchers::Voucher voucher(const QString& date, double amount = 1000)
{
    vouchers::Voucher v = vouchers::newVoucher(kSeed, u"admin"_s, { u"NT"_s, 1, u"%.0f"_s }, date);
    for (const auto& [account, debit, credit] :
        QList<std::tuple<QString, double, double>> { { u"1101"_s, amount, 0 }, { u"4101"_s, 0, amount } }) {
        vouchers::Line l = vouchers::newLine(v, int(v.lines.size()));
        l.account = account;
        l.debit = debit;
        l.credit = credit;
        v.lines.append(l);
    }
    return v;
}

// Returns the new number or the refusal text as one string, so callers compare, e.g., F240410001
// or test for a closed-period message.
QString save(const QSqlDatabase& db, const QString& date, double amount = 1000)
{
    vouchers::Voucher v = voucher(date, amount);
    auto no = vouchers::save(db, v);
    return no ? *no : no.refusal().text;
}

int count(const QSqlDatabase& db, const QString& table)
{
    return sql::scalar(db, u"select count(*) from "_s + table)->toInt();
}

// Turns a refusal into a one-item list starting with "refused: ", so a refused query fails the
// comparison with its reason visible.
QStringList stale(const QSqlDatabase& db, const QString& from = u"2024/01"_s, const QString& to = u"2024/12"_s)
{
    auto months = bookchanges::staleMonths(db, kSeed, from, to);
    return months ? *months : QStringList { u"refused: "_s + months.refusal().text };
}

} // namespace

class TestPeriods : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void closedMonthRefusesEveryWriter_data();
    void closedMonthRefusesEveryWriter();
    void closeAndReopenRules();
    void staleMonthsFollowPostingAndChanges();
    void staleMonthsOfBooksBeforeTheMarks();
};

void TestPeriods::closedMonthRefusesEveryWriter_data()
{
    QTest::addColumn<QString>("writer");
    QTest::newRow("save a new voucher") << u"save"_s;
    QTest::newRow("change a voucher") << u"change"_s;
    QTest::newRow("move an open voucher into it") << u"move"_s;
    QTest::newRow("delete a voucher") << u"delete"_s;
    QTest::newRow("import a row") << u"import"_s;
    QTest::newRow("generate a voucher") << u"generate"_s;
    QTest::newRow("close the year") << u"closing"_s;
}

// Closed through 2024/12: no writer gets a voucher into 2024, and the
// books and the trail stay as they were.
void TestPeriods::closedMonthRefusesEveryWriter()
{
    QFETCH(QString, writer);
    KORVESSA_TEST_DATABASE(t);
    QSqlDatabase db = t->books();
    // One voucher falls in the year about to be closed and one in 2025, which stays open.
    const QString closedOne = save(db, u"2024/03/05"_s);
    const QString openOne = save(db, u"2025/01/05"_s);
    QCOMPARE(openOne, u"F250105001"_s);
    QVERIFY(periods::close(db, kSeed, u"2024/12"_s, u"admin"_s));
    // Source table with one unmarked document D1 for the generate row.
    t->exec(u"create table src (comp varchar(50), doc_no varchar(50), finc_no varchar(50))"_s);
    t->exec(u"insert into src (comp, doc_no, finc_no) values ('%1', 'D1', '')"_s.arg(kSeed));
    // Counts taken after the setup, so each writer's attempt must leave them unchanged.
    const int vouchersBefore = count(db, u"fincm"_s);
    const int linesBefore = count(db, u"fincd"_s);
    const int trailBefore = count(db, u"audit_trail"_s);

    QString refusal;
    if (writer == u"save"_s) {
        refusal = save(db, u"2024/12/31"_s);
    } else if (writer == u"change"_s || writer == u"move"_s) {
        // change edits the 2024 voucher in place. move redates the open 2025 voucher to
        // 2024/06/30, so the check also applies to the date a voucher is moved to.
        const QString number = writer == u"change"_s ? closedOne : openOne;
        auto stored = vouchers::load(db, kSeed, number);
        vouchers::Voucher v = **stored;
        v.summary = u"改"_s;
        if (writer == u"move"_s)
            v.date = u"2024/06/30"_s;
        auto no = vouchers::save(db, v, number);
        QVERIFY(!no);
        refusal = no.refusal().text;
    } else if (writer == u"delete"_s) {
        Status s = vouchers::remove(db, kSeed, closedOne);
        QVERIFY(!s);
        refusal = s.refusal().text;
    } else if (writer == u"import"_s) {
        // The second voucher, dated 2024/11/30, falls in the closed year; exactly one refusal is
        // expected, and it names row 4.
        QByteArray data = "voucher,date,type,currency,summary,account,line_summary,debit,credit,department,counterparty,source_no\n"
                          "1,2025/02/01,轉帳傳票,NT,,1102,,5,0,,,\n1,2025/02/01,轉帳傳票,NT,,1101,,0,5,,,\n"
                          "2,2024/11/30,轉帳傳票,NT,,1102,,5,0,,,\n2,2024/11/30,轉帳傳票,NT,,1101,,0,5,,,\n";
        QBuffer buffer(&data);
        buffer.open(QIODevice::ReadOnly);
        auto result = vouchers::importCsv(db, kSeed, u"admin"_s, buffer);
        QVERIFY(result);
        QCOMPARE(result->refusals.size(), 1);
        QVERIFY(result->refusals.at(0).startsWith(u"row 4: "_s));
        refusal = result->refusals.at(0);
    } else if (writer == u"generate"_s) {
        transfer::Document d;
        d.label = u"D1"_s;
        d.voucher = voucher(u"2024/08/01"_s);
        d.table = u"src"_s;
        d.condition = u"comp = :comp and doc_no = :doc"_s;
        d.params = { { u":comp"_s, kSeed }, { u":doc"_s, u"D1"_s } };
        // The generator must refuse D1 (made 0, one refusal) and leave its source mark empty.
        auto summary = transfer::generate(db, { d });
        QVERIFY(summary);
        QCOMPARE(summary->made, 0);
        QCOMPARE(summary->refused.size(), 1);
        refusal = summary->refused.at(0).reason;
        QCOMPARE(sql::scalar(db, u"select finc_no from src"_s)->toString(), QString());
    } else if (writer == u"closing"_s) {
        auto closed = closing::close(db, kSeed, u"admin"_s, 2024);
        QVERIFY(!closed);
        refusal = closed.refusal().text;
    }
    // Every writer's refusal must contain the same message, naming 2024/12 as the closed-through
    // month.
    QVERIFY2(refusal.contains(u"已關帳（關帳至 2024/12），不可新增、修改或刪除該期間的傳票！"_s), qPrintable(refusal));
    QCOMPARE(count(db, u"fincm"_s), vouchersBefore);
    QCOMPARE(count(db, u"fincd"_s), linesBefore);
    QCOMPARE(count(db, u"audit_trail"_s), trailBefore);
}

void TestPeriods::closeAndReopenRules()
{
    KORVESSA_TEST_DATABASE(t);
    QSqlDatabase db = t->books();
    // Fresh books have nothing closed, so the reopen below is refused.
    QCOMPARE(*periods::closedThrough(db, kSeed), QString());
    QVERIFY(!periods::reopen(db, kSeed, u"2024/01"_s, u"admin"_s, u"更正"_s)); // nothing closed
    QVERIFY(periods::close(db, kSeed, u"2024/06"_s, u"admin"_s));
    // Closing a month before the one already closed is refused with the current closed-through
    // month in the text.
    Status earlier = periods::close(db, kSeed, u"2024/05"_s, u"admin"_s);
    QVERIFY(!earlier);
    QCOMPARE(earlier.refusal().text, u"已關帳至 2024/06，請輸入之後的月份！"_s);
    // A month written without two digits is refused.
    QVERIFY(!periods::close(db, kSeed, u"2024/5"_s, u"admin"_s));

    // A reason of only spaces counts as none.
    Status noReason = periods::reopen(db, kSeed, u"2024/04"_s, u"admin"_s, u"  "_s);
    QVERIFY(!noReason);
    QCOMPARE(noReason.refusal().text, u"請輸入重新開帳的原因！"_s);
    QVERIFY(!periods::reopen(db, kSeed, u"2024/07"_s, u"admin"_s, u"更正"_s)); // not closed
    QCOMPARE(save(db, u"2024/04/10"_s).left(2), u"20"_s);

    // Reopening from 2024/04 sets closed-through to the month before, 2024/03: April takes
    // vouchers again, and March stays closed.
    QVERIFY(periods::reopen(db, kSeed, u"2024/04"_s, u"主管"_s, u"補登發票"_s));
    QCOMPARE(*periods::closedThrough(db, kSeed), u"2024/03"_s);
    QCOMPARE(save(db, u"2024/04/10"_s), u"F240410001"_s);
    QVERIFY(save(db, u"2024/03/31"_s).contains(u"已關帳"_s));

    // The history holds the close and the reopening in order; the second entry records the month,
    // the new closed-through month, the user, the reason and a time.
    auto history = periods::history(db, kSeed);
    QVERIFY(history);
    QCOMPARE(history->size(), 2);
    QCOMPARE(history->at(1).action, u"重新開帳"_s);
    QCOMPARE(history->at(1).month, u"2024/04"_s);
    QCOMPARE(history->at(1).closedThrough, u"2024/03"_s);
    QCOMPARE(history->at(1).user, u"主管"_s);
    QCOMPARE(history->at(1).reason, u"補登發票"_s);
    QVERIFY(!history->at(1).at.isEmpty());
    // Each close and reopening is in the trail, once.
    QCOMPARE(audit::list(db, kSeed, { {}, {}, u"period_log"_s })->size(), 2);
}

void TestPeriods::staleMonthsFollowPostingAndChanges()
{
    KORVESSA_TEST_DATABASE(t);
    QSqlDatabase db = t->books();
    QCOMPARE(stale(db), QStringList());
    const QString number = save(db, u"2024/03/05"_s);
    save(db, u"2024/05/05"_s);
    // Months with vouchers that were never posted are stale.
    QCOMPARE(stale(db), (QStringList { u"2024/03"_s, u"2024/05"_s })); // never posted
    QVERIFY(posting::post(db, kSeed, u"2024/03"_s, posting::Kind::Accounts));
    QCOMPARE(stale(db), QStringList { u"2024/05"_s });
    // Only months inside the requested range are reported.
    QCOMPARE(stale(db, u"2024/01"_s, u"2024/04"_s), QStringList());
    // Another kind of posting does not count for the accounts.
    QVERIFY(posting::post(db, kSeed, u"2024/05"_s, posting::Kind::General));
    QCOMPARE(stale(db), QStringList { u"2024/05"_s });
    QVERIFY(posting::post(db, kSeed, u"2024/05"_s, posting::Kind::Accounts));
    QCOMPARE(stale(db), QStringList());

    QVERIFY(vouchers::remove(db, kSeed, number));
    // Removing March's voucher makes March stale again, although it was posted.
    QCOMPARE(stale(db), QStringList { u"2024/03"_s });
    // The notice has text for a nonempty list and is empty for an empty one.
    QVERIFY(!bookchanges::notice({ u"2024/03"_s }).isEmpty());
    QVERIFY(bookchanges::notice({}).isEmpty());
    QVERIFY(posting::post(db, kSeed, u"2024/03"_s, posting::Kind::Accounts));
    QCOMPARE(stale(db), QStringList());

    // Moving a voucher changes the month it leaves and the one it enters.
    auto stored = vouchers::load(db, kSeed, u"F240505001"_s);
    vouchers::Voucher v = **stored;
    v.date = u"2024/07/01"_s;
    QVERIFY(vouchers::save(db, v, u"F240505001"_s));
    QCOMPARE(stale(db), (QStringList { u"2024/05"_s, u"2024/07"_s }));

    // The year's closing posts what it writes, its own period included.
    auto closed = closing::close(db, kSeed, u"admin"_s, 2024);
    QVERIFY2(closed, qPrintable(closed ? QString() : closed.refusal().text));
    // The range runs through 2025/01 so that the closing's own period is covered as well.
    QCOMPARE(stale(db, u"2024/01"_s, u"2025/01"_s), QStringList());
}

// Books written before the marks: a month with lines is stale only when it
// was never posted.
void TestPeriods::staleMonthsOfBooksBeforeTheMarks()
{
    KORVESSA_TEST_DATABASE(t);
    QSqlDatabase db = t->books();
    save(db, u"2024/03/05"_s);
    save(db, u"2024/04/05"_s);
    QVERIFY(posting::post(db, kSeed, u"2024/03"_s, posting::Kind::Accounts));
    // With both mark tables emptied, the test expects only April, the month never posted, to be
    // reported; March's earlier posting still counts.
    t->exec(u"delete from month_change"_s);
    t->exec(u"delete from post_run"_s);
    QCOMPARE(stale(db), QStringList { u"2024/04"_s });
}

QTEST_GUILESS_MAIN(TestPeriods)
#include "tst_db_periods.moc"
