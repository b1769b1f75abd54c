/*
 * Qt Test cases for the cashier code: bank operations, their numbers, the petty-cash rows that
 * mirror them, petty-cash entries, the bank register, balances and CSV import. Each test gets a
 * database from KORVESSA_TEST_DATABASE and adds the four banks with addBanks. It then drives the
 * bankops, pettycash and banks functions and checks their results against counts and sums read
 * straight from the cash_op, cash and bank tables. Data-driven cases pair a _data slot that builds
 * rows with a slot that fetches them.
 */
#include "core/cashier/bankoperations.h"
#include "core/cashier/banks.h"
#include "core/cashier/pettycash.h"
#include "core/common/managementnumbers.h"
#include "core/db/batchinsert.h"
#include "core/db/database.h"
#include "core/db/schema.h"
#include "core/db/dataset.h"
#include "core/db/seed.h"
#include "core/db/sql.h"
#include "support/testdatabase.h"

#include <QBuffer>
#include <QThread>
#include <QtTest>

using namespace korvessa;
using namespace korvessa::test;
using namespace Qt::StringLiterals;

namespace {

const QString kSeed = QString::fromUtf8(kSeedCompany);

// Reads the first value of a scalar query as an int; the optional from sql::scalar is dereferenced
// without a check, so the query must succeed.
int count(const QSqlDatabase& db, const QString& text, const SqlParams& params = {})
{
    return sql::scalar(db, text, params)->toInt();
}

// Banks 01 and 02 in NT, 03 in USD at 30 and 04 in CNY at 1, both with two decimals.
void addBanks(TestDatabase& t)
{
    t.exec(u"insert into cuery (comp, cuery_no, cuery_num, cuery_dec, cuery_for) values ('%1', 'USD', 30, 2, '%.2f')"_s
               .arg(kSeed));
    t.exec(
        u"insert into cuery (comp, cuery_no, cuery_num, cuery_dec, cuery_for) values ('%1', 'CNY', 1, 2, '%.2f')"_s.arg(
            kSeed));
    for (const auto& [no, cur] : QList<std::pair<QString, QString>> {
             { u"01"_s, u"NT"_s }, { u"02"_s, u"NT"_s }, { u"03"_s, u"USD"_s }, { u"04"_s, u"CNY"_s } }) {
        t.exec(
            u"insert into bank (comp, bank_no, bank_name, bank_acc, bank_cur) values ('%1', '%2', '銀行%2', 'A-%2', '%3')"_s
                .arg(kSeed, no, cur));
    }
}

// Builds an unsaved operation whose outgoing leg is the given bank with the given amount. An
// incoming leg is added only when toBank is non-empty, as a transfer needs. bankLeg(...).value()
// assumes the bank exists.
bankops::Operation operation(const QSqlDatabase& db, const QString& type, const QString& date, const QString& bank,
    double amount, const QString& toBank = {}, double toAmount = 0)
{
    bankops::Operation op = bankops::newOperation(kSeed, u"admin"_s, date);
    op.type = type;
    op.out = bankops::bankLeg(db, kSeed, bank).value();
    op.out.amount = amount;
    if (!toBank.isEmpty()) {
        op.in = bankops::bankLeg(db, kSeed, toBank).value();
        op.in.amount = toAmount;
    }
    return op;
}

// Saves a new operation and returns its number. On a refusal it logs the text and returns an empty
// string, so a QCOMPARE against the expected number fails and shows why.
QString save(const QSqlDatabase& db, bankops::Operation op)
{
    auto no = bankops::save(db, op);
    if (!no)
        qWarning() << no.refusal().text;
    return no ? *no : QString();
}

const QString kDeposit = QString::fromUtf8(bankops::kDeposit);
const QString kWithdrawal = QString::fromUtf8(bankops::kWithdrawal);
const QString kTransfer = QString::fromUtf8(bankops::kTransfer);

} // namespace

class TestCashier : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void numberPrefix_data();
    void numberPrefix();
    void numberingPerTypeAndDay();
    void twoSaversTakeTwoNumbers();
    void transfers_data();
    void transfers();
    void mirrorFollowsTheOperation();
    void deletingRemovesLegsAndMirror();
    void operationsWithAVoucherStay();
    void injectedFailureLeavesNothing();
    void pettyCashAmounts_data();
    void pettyCashAmounts();
    void pettyCashBook();
    void bankRegister();
    void bankDeleteGuards();
    void balances();
    void monthlySumsFollowEveryWrite();
    void importAllOrNothing();
};

void TestCashier::numberPrefix_data()
{
    QTest::addColumn<QString>("letter");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("highest");
    QTest::addColumn<QString>("next");
    // The rows show a number built from the letter, the year less 1911 (2024 gives 113, 2010 gives
    // 99, 2011 gives 100), month, day and a two-digit count.
    QTest::newRow("first of a day") << u"S"_s << u"2024/05/06"_s << QString() << u"S113050601"_s;
    QTest::newRow("after the first") << u"S"_s << u"2024/05/06"_s << u"S113050601"_s << u"S113050602"_s;
    QTest::newRow("two-digit year to 2010") << u"P"_s << u"2010/12/31"_s << u"P99123109"_s << u"P99123110"_s;
    QTest::newRow("three digits from 2011") << u"T"_s << u"2011/01/01"_s << QString() << u"T100010101"_s;
    QTest::newRow("the 99th") << u"W"_s << u"2024/05/06"_s << u"W113050698"_s << u"W113050699"_s;
    // The count stops at 99, so after 99 there is no next number; an empty result stands for that
    // refusal.
    QTest::newRow("no 100th") << u"W"_s << u"2024/05/06"_s << u"W113050699"_s << QString();
    QTest::newRow("not a date") << u"S"_s << u"2024/13/01"_s << QString() << QString();
}

void TestCashier::numberPrefix()
{
    QFETCH(QString, letter);
    QFETCH(QString, date);
    QFETCH(QString, highest);
    QFETCH(QString, next);
    // An impossible date gives an empty prefix, and the slot then expects an empty result without
    // calling numbers::after.
    const QString prefix = numbers::prefix(letter, date);
    QCOMPARE(prefix.isEmpty() ? QString() : numbers::after(prefix, highest), next);
}

void TestCashier::numberingPerTypeAndDay()
{
    KORVESSA_TEST_DATABASE(t);
    addBanks(*t);
    const QSqlDatabase db = t->books();
    // Counts run separately per type letter and per day: two deposits take 01 and 02, the first
    // withdrawal and the first transfer of the day restart at 01, and the next day restarts as
    // well.
    QCOMPARE(save(db, operation(db, kDeposit, u"2024/05/06"_s, u"01"_s, 10)), u"S113050601"_s);
    QCOMPARE(save(db, operation(db, kDeposit, u"2024/05/06"_s, u"02"_s, 10)), u"S113050602"_s);
    QCOMPARE(save(db, operation(db, kWithdrawal, u"2024/05/06"_s, u"01"_s, 10)), u"W113050601"_s);
    QCOMPARE(save(db, operation(db, kDeposit, u"2024/05/07"_s, u"01"_s, 10)), u"S113050701"_s);
    QCOMPARE(save(db, operation(db, kTransfer, u"2024/05/06"_s, u"01"_s, 5, u"02"_s, 5)), u"T113050601"_s);
    // Longer numbers that begin with the prefix, and other companies, are not counted.
    t->exec(
        u"insert into cash_op (comp, cop_type, cop_No, cop_BID, cop_Lamou) values ('其他', '存款作業', 'S113050650', '01', 1)"_s);
    // This petty-cash number begins with the day's P prefix but is longer, and the later
    // petty-cash save still gets P113050601, so such rows are ignored.
    t->exec(u"insert into cash (comp, cash_no, cash_type) values ('%1', 'P11305069999', '零用金收入')"_s.arg(kSeed));
    // The other company's S113050650 and the longer number are skipped, so the third deposit of
    // the day takes 03.
    QCOMPARE(save(db, operation(db, kDeposit, u"2024/05/06"_s, u"01"_s, 10)), u"S113050603"_s);

    // The 100th number of a day is refused, with nothing written.
    t->exec(
        u"insert into cash_op (comp, cop_type, cop_No, cop_BID, cop_Lamou) values ('%1', '存款作業', 'S113050699', '01', 1)"_s
            .arg(kSeed));
    // With S113050699 present, numbers::after has no next number, so save refuses.
    bankops::Operation op = operation(db, kDeposit, u"2024/05/06"_s, u"01"_s, 10);
    auto refused = bankops::save(db, op);
    QVERIFY(!refused);
    QCOMPARE(refused.refusal().text, u"本日此類單據已達99筆，無法再編號！請改用其他日期！"_s);
    // Only the mirrors of the three saved deposits exist; the raw S113050699 row has none and the
    // refused save added none.
    QCOMPARE(count(db, u"select count(*) from cash where cash_date = '2024/05/06' and cash_type = '存款作業'"_s), 3);

    pettycash::Entry e { kSeed, QString::fromUtf8(pettycash::kReceipt), u"2024/05/06"_s, {}, u"admin"_s, {}, 5, {} };
    QCOMPARE(pettycash::save(db, e).value(), u"P113050601"_s);
}

// Two threads, each on its own connection, save kEach deposits and kEach petty-cash payments on
// one day at the same time; no save may fail and no number may repeat.
void TestCashier::twoSaversTakeTwoNumbers()
{
    KORVESSA_TEST_DATABASE(t);
    addBanks(*t);
    constexpr int kEach = 8;
    QStringList failures;
    // Guards failures, which both threads append to.
    QMutex lock;
    auto saver = [&](const QString& name) {
        return QThread::create([&, name] {
            {
                const QSqlDatabase db = t->connectAgain(name);
                for (int i = 0; i < kEach; ++i) {
                    bankops::Operation op = bankops::newOperation(kSeed, name, u"2024/05/06"_s);
                    op.out = bankops::bankLeg(db, kSeed, u"01"_s).value();
                    op.out.amount = 1;
                    auto no = bankops::save(db, op);
                    pettycash::Entry e { kSeed, QString::fromUtf8(pettycash::kPayment), u"2024/05/06"_s, {}, name, {},
                        1, {} };
                    auto cash = pettycash::save(db, e);
                    QMutexLocker hold(&lock);
                    if (!no)
                        failures.append(no.refusal().text);
                    if (!cash)
                        failures.append(cash.refusal().text);
                }
            }
            closeDatabase(name);
        });
    };
    std::unique_ptr<QThread> a(saver(u"userA"_s));
    std::unique_ptr<QThread> b(saver(u"userB"_s));
    a->start();
    b->start();
    // Waits at most a minute per thread, so a deadlock fails the test instead of hanging it.
    QVERIFY(a->wait(60000));
    QVERIFY(b->wait(60000));
    QCOMPARE(failures, QStringList());
    const QSqlDatabase db = t->books();
    // The two LIKE patterns cover S...01 to S...19; with 16 distinct numbers and a maximum of
    // S113050616, the numbers run 01 to 16 with no gap.
    QCOMPARE(
        count(db,
            u"select count(distinct cop_No) from cash_op where cop_No like 'S11305060%' or cop_No like 'S11305061%'"_s),
        2 * kEach);
    QCOMPARE(sql::scalar(db, u"select max(cop_No) from cash_op"_s)->toString(), u"S113050616"_s);
    QCOMPARE(count(db, u"select count(distinct cash_no) from cash where cash_no like 'P%'"_s), 2 * kEach);
    // Each deposit leaves one mirror row in cash under its S number.
    QCOMPARE(count(db, u"select count(*) from cash where cash_no like 'S%'"_s), 2 * kEach);
    // The month's sum kept by the two writers' triggers holds every movement.
    QCOMPARE(banks::balance(db, kSeed, u"01"_s, u"2024/05/31"_s).value(),
        sql::scalar(db, u"select sum(cop_Lamou) from cash_op where cop_BID = '01'"_s)->toDouble());
}

void TestCashier::transfers_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("to");
    QTest::addColumn<double>("toAmount");
    QTest::addColumn<QString>("refusal");
    // 100 dollars at rate 30 is 3000 local, equal to the incoming 3000 at rate 1; 2999 differs, so
    // that save is refused.
    QTest::newRow("100 at 30 into 3000 at 1") << u"03"_s << 100.0 << u"01"_s << 3000.0 << QString();
    QTest::newRow("100 at 30 into 2999 at 1")
        << u"03"_s << 100.0 << u"01"_s << 2999.0 << u"轉出與轉入不相等！請重新確認！"_s;
    // 0.11 × 30 is the double 3.3000000000000003, 3.3 × 1 is 3.3: both are 3.
    QTest::newRow("whole local amounts, not doubles") << u"03"_s << 0.11 << u"04"_s << 3.3 << QString();
    QTest::newRow("same bank") << u"01"_s << 10.0 << u"01"_s << 10.0 << u"轉出銀行與轉入銀行相等！請重新確認！"_s;
    QTest::newRow("no incoming amount") << u"01"_s << 10.0 << u"02"_s << 0.0 << u"請輸入金額！"_s;
}

void TestCashier::transfers()
{
    QFETCH(QString, from);
    QFETCH(double, amount);
    QFETCH(QString, to);
    QFETCH(double, toAmount);
    QFETCH(QString, refusal);
    KORVESSA_TEST_DATABASE(t);
    addBanks(*t);
    const QSqlDatabase db = t->books();
    // Every refused case expects no cash_op row at all, so neither leg may be written before the
    // checks.
    bankops::Operation op = operation(db, kTransfer, u"2024/05/06"_s, from, amount, to, toAmount);
    auto no = bankops::save(db, op);
    if (!refusal.isEmpty()) {
        QVERIFY(!no);
        QCOMPARE(no.refusal().text, refusal);
        QCOMPARE(count(db, u"select count(*) from cash_op"_s), 0);
        return;
    }
    QVERIFY2(no, no ? "" : qPrintable(no.refusal().text));
    QCOMPARE(*no, u"T113050601"_s);
    // The outgoing bank's balance drops by the amount in its own currency, and the incoming one
    // rises by toAmount.
    QCOMPARE(banks::balance(db, kSeed, from).value(), -amount);
    QCOMPARE(banks::balance(db, kSeed, to).value(), toAmount);
    // A transfer is two cash_op rows under one number and makes no petty-cash mirror.
    QCOMPARE(count(db, u"select count(*) from cash_op where cop_No = :no"_s, { { u":no"_s, *no } }), 2);
    QCOMPARE(count(db, u"select count(*) from cash"_s), 0);
    // Listed once, by its outgoing row.
    const auto [text, params] = bankops::listSelect(kSeed, {}, {}, {});
    QCOMPARE(sql::rows(db, text, params)->size(), 1);
}

void TestCashier::mirrorFollowsTheOperation()
{
    KORVESSA_TEST_DATABASE(t);
    addBanks(*t);
    const QSqlDatabase db = t->books();
    // A deposit of 1000 into bank 01 takes 1000 out of the till, so its mirror shows cash_money
    // 1000 and cash_Lamou -1000.
    const QString deposit = save(db, operation(db, kDeposit, u"2024/05/06"_s, u"01"_s, 1000));
    auto mirror = [&](const QString& no) {
        return sql::first(db,
            u"select cash_money, cash_Lamou, cash_type, cash_item, cash_memo from cash where cash_no = :no"_s,
            { { u":no"_s, no } })
            .value()
            .value();
    };
    QCOMPARE(
        sql::scalar(db, u"select cop_Lamou from cash_op where cop_No = :no"_s, { { u":no"_s, deposit } })->toDouble(),
        1000.0);
    QCOMPARE(sql::field(mirror(deposit), u"cash_money"_s).toInt(), 1000);
    QCOMPARE(sql::field(mirror(deposit), u"cash_Lamou"_s).toInt(), -1000);
    QCOMPARE(sql::text(mirror(deposit), u"cash_item"_s), u"銀行01"_s);
    QCOMPARE(sql::text(mirror(deposit), u"cash_memo"_s), u"存款作業 單據號碼:S113050601"_s);

    // A USD withdrawal brings its local value into the till.
    const QString withdrawal = save(db, operation(db, kWithdrawal, u"2024/05/06"_s, u"03"_s, 10.55));
    QCOMPARE(sql::scalar(db, u"select cop_Lamou from cash_op where cop_No = :no"_s, { { u":no"_s, withdrawal } })
                 ->toDouble(),
        -10.55);
    QCOMPARE(sql::field(mirror(withdrawal), u"cash_Lamou"_s).toInt(), 317); // 316.5

    // Edited: the number, type and date stay, one mirror row follows.
    bankops::Operation edited = bankops::load(db, kSeed, deposit).value().value();
    edited.out = bankops::bankLeg(db, kSeed, u"02"_s).value();
    edited.out.amount = 400;
    edited.date = u"2024/06/01"_s;
    // Saving with the existing number edits in place: the bank and amount change, the mirror is
    // replaced rather than added, and bank 01 falls back to 0.
    QCOMPARE(bankops::save(db, edited, deposit).value(), deposit);
    QCOMPARE(count(db, u"select count(*) from cash where cash_no = :no"_s, { { u":no"_s, deposit } }), 1);
    QCOMPARE(sql::field(mirror(deposit), u"cash_Lamou"_s).toInt(), -400);
    QCOMPARE(banks::balance(db, kSeed, u"01"_s).value(), 0.0);
    QCOMPARE(banks::balance(db, kSeed, u"02"_s).value(), 400.0);
    // The stored date stays 2024/05/06 although the edit asked for 2024/06/01.
    QCOMPARE(
        sql::scalar(db, u"select cop_dat from cash_op where cop_No = :no"_s, { { u":no"_s, deposit } })->toString(),
        u"2024/05/06"_s);

    // An edited transfer keeps a single incoming row.
    const QString transfer = save(db, operation(db, kTransfer, u"2024/05/06"_s, u"01"_s, 50, u"02"_s, 50));
    bankops::Operation moved = bankops::load(db, kSeed, transfer).value().value();
    QCOMPARE(moved.in.bank, u"02"_s);
    moved.in = bankops::bankLeg(db, kSeed, u"03"_s).value();
    // The incoming 1.67 dollars still matches the outgoing 50, so the edit is accepted.
    moved.in.amount = 1.67; // 50.1 → 50
    QCOMPARE(bankops::save(db, moved, transfer).value(), transfer);
    QCOMPARE(
        count(db, u"select count(*) from cash_op where cop_No = :no and cop_Lamou > 0"_s, { { u":no"_s, transfer } }),
        1);
    // Bank 03 holds the -10.55 withdrawal plus the 1.67 received, so -8.88, compared with a
    // tolerance because both are doubles.
    QVERIFY(qAbs(banks::balance(db, kSeed, u"03"_s).value() + 8.88) < 1e-9);
}

void TestCashier::deletingRemovesLegsAndMirror()
{
    KORVESSA_TEST_DATABASE(t);
    addBanks(*t);
    const QSqlDatabase db = t->books();
    const QString deposit = save(db, operation(db, kDeposit, u"2024/05/06"_s, u"01"_s, 100));
    const QString transfer = save(db, operation(db, kTransfer, u"2024/05/06"_s, u"01"_s, 50, u"02"_s, 50));
    const QString kept = save(db, operation(db, kWithdrawal, u"2024/05/06"_s, u"01"_s, 7));
    // Removing a transfer takes both of its legs, and removing a deposit takes its mirror, so only
    // the withdrawal and its mirror remain.
    QVERIFY(bankops::remove(db, kSeed, transfer));
    QVERIFY(bankops::remove(db, kSeed, deposit));
    QCOMPARE(count(db, u"select count(*) from cash_op"_s), 1);
    QCOMPARE(count(db, u"select count(*) from cash"_s), 1);
    QCOMPARE(sql::scalar(db, u"select cash_no from cash"_s)->toString(), kept);
    // A mirror row cannot be changed or deleted in the petty-cash book.
    QCOMPARE(pettycash::remove(db, kSeed, kept).refusal().text, u"此為系統自動產生單據，不可修改！"_s);
    // A receipt saved under the mirror's number is refused, and the mirror keeps its amount 7.
    pettycash::Entry e { kSeed, QString::fromUtf8(pettycash::kReceipt), u"2024/05/06"_s, {}, u"admin"_s, {}, 9, {} };
    QCOMPARE(pettycash::save(db, e, kept).refusal().text, u"此為系統自動產生單據，不可修改！"_s);
    QCOMPARE(count(db, u"select count(*) from cash where cash_money = 7"_s), 1);
}

void TestCashier::operationsWithAVoucherStay()
{
    KORVESSA_TEST_DATABASE(t);
    addBanks(*t);
    const QSqlDatabase db = t->books();
    const QString deposit = save(db, operation(db, kDeposit, u"2024/05/06"_s, u"01"_s, 100));
    const QString transfer = save(db, operation(db, kTransfer, u"2024/05/06"_s, u"01"_s, 50, u"02"_s, 50));
    // finc_no marks a row as turned into a voucher; for the transfer only the incoming row,
    // cop_Lamou > 0, is marked.
    t->exec(u"update cash_op set finc_no = 'F240506001' where cop_No = '%1'"_s.arg(deposit));
    t->exec(u"update cash_op set finc_no = 'F240506002' where cop_No = '%1' and cop_Lamou > 0"_s.arg(transfer));
    bankops::Operation op = bankops::load(db, kSeed, deposit).value().value();
    QCOMPARE(op.voucher, u"F240506001"_s);
    op.out.amount = 1;
    QCOMPARE(bankops::save(db, op, deposit).refusal().text, u"此筆作業已轉製傳票（F240506001），不可修改或刪除！"_s);
    QCOMPARE(
        bankops::remove(db, kSeed, deposit).refusal().text, u"此筆作業已轉製傳票（F240506001），不可修改或刪除！"_s);
    // The mark on the transfer's incoming leg is enough to refuse removing the whole transfer.
    QVERIFY(!bankops::remove(db, kSeed, transfer));
    // Nothing was removed: the deposit, both transfer legs and the deposit's mirror are still
    // there.
    QCOMPARE(count(db, u"select count(*) from cash_op"_s), 3);
    QCOMPARE(count(db, u"select count(*) from cash where cash_money = 100"_s), 1);
}

void TestCashier::injectedFailureLeavesNothing()
{
    KORVESSA_TEST_DATABASE(t);
    addBanks(*t);
    const QSqlDatabase db = t->books();
    // The database refuses the second write of each save: the incoming row
    // of a transfer and the mirror of a deposit.
    if (TestDatabase::kind() == TestDatabase::Kind::Postgres) {
        // The same two guards are made in the Postgres and SQLite trigger dialects, each aborting
        // the insert with an error.
        t->exec(
            u"create function refuse() returns trigger language plpgsql as $$ begin raise exception 'injected'; end $$"_s);
        t->exec(
            u"create trigger refuse_in before insert on cash_op for each row when (new.cop_Lamou > 0 and new.cop_type = '銀行轉出') execute function refuse()"_s);
        t->exec(
            u"create trigger refuse_mirror before insert on cash for each row when (new.cash_type = '存款作業') execute function refuse()"_s);
    } else {
        t->exec(
            u"create trigger refuse_in before insert on cash_op when new.cop_Lamou > 0 and new.cop_type = '銀行轉出' begin select raise(abort, 'injected'); end"_s);
        t->exec(
            u"create trigger refuse_mirror before insert on cash when new.cash_type = '存款作業' begin select raise(abort, 'injected'); end"_s);
    }
    // The transfer's first row would be accepted, so the refusal of its second row must undo the
    // first.
    bankops::Operation transfer = operation(db, kTransfer, u"2024/05/06"_s, u"01"_s, 5, u"02"_s, 5);
    QVERIFY(!bankops::save(db, transfer));
    bankops::Operation deposit = operation(db, kDeposit, u"2024/05/06"_s, u"01"_s, 5);
    // A refusal from the database, not from a check, is reported with Kind::Database.
    QCOMPARE(bankops::save(db, deposit).refusal().kind, Refusal::Kind::Database);
    // Neither the transfer nor the deposit left a cash_op row behind.
    QCOMPARE(count(db, u"select count(*) from cash_op"_s), 0);
    // An edit that fails keeps the rows it would have replaced.
    const QString kept = save(db, operation(db, kWithdrawal, u"2024/05/06"_s, u"01"_s, 5));
    // Postgres needs the table name to drop a trigger and SQLite takes none.
    t->exec(u"drop trigger refuse_mirror"_s
        + (TestDatabase::kind() == TestDatabase::Kind::Postgres ? u" on cash"_s : u""_s));
    if (TestDatabase::kind() == TestDatabase::Kind::Postgres)
        t->exec(
            u"create trigger refuse_mirror before insert on cash for each row when (new.cash_money = 9) execute function refuse()"_s);
    else
        t->exec(
            u"create trigger refuse_mirror before insert on cash when new.cash_money = 9 begin select raise(abort, 'injected'); end"_s);
    // A withdrawal edited to amount 9 has its new mirror refused; the original row and mirror with
    // amount 5 must survive the failed replace.
    bankops::Operation edit = bankops::load(db, kSeed, kept).value().value();
    edit.out.amount = 9;
    QVERIFY(!bankops::save(db, edit, kept));
    QCOMPARE(count(db, u"select count(*) from cash_op where cop_amou = 5"_s), 1);
    QCOMPARE(count(db, u"select count(*) from cash where cash_money = 5"_s), 1);
}

void TestCashier::pettyCashAmounts_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("money");
    QTest::addColumn<int>("movement");
    QTest::addColumn<QString>("refusal");
    const QString in = QString::fromUtf8(pettycash::kReceipt);
    const QString out = QString::fromUtf8(pettycash::kPayment);
    QTest::newRow("payment") << u"350"_s << out << 350 << -350 << QString();
    // Typed amounts are rounded to whole numbers: 99.6 gives 100.
    QTest::newRow("rounded") << u"99.6"_s << in << 100 << 100 << QString();
    // Thousands separators are accepted, and 1200.4 rounds to 1200; a payment turns it into a
    // negative movement.
    QTest::newRow("separators") << u"1,200.4"_s << out << 1200 << -1200 << QString();
    QTest::newRow("zero") << u"0"_s << in << 0 << 0 << u"金額不得為零！"_s;
    // 0.4 rounds to 0 and is refused as zero, as is text that does not parse.
    QTest::newRow("rounds to zero") << u"0.4"_s << in << 0 << 0 << u"金額不得為零！"_s;
    QTest::newRow("negative") << u"-350"_s << out << 0 << 0 << u"金額不得為負數！"_s;
    QTest::newRow("not a number") << u"abc"_s << in << 0 << 0 << u"金額不得為零！"_s;
}

void TestCashier::pettyCashAmounts()
{
    QFETCH(QString, typed);
    QFETCH(QString, type);
    QFETCH(int, money);
    QFETCH(int, movement);
    QFETCH(QString, refusal);
    // typedMoney only parses and checks; the sign comes from movement() and the type, not from the
    // typed text.
    auto value = pettycash::typedMoney(typed);
    if (!refusal.isEmpty()) {
        QCOMPARE(value.refusal().text, refusal);
        return;
    }
    QCOMPARE(*value, qint64(money));
    QCOMPARE(pettycash::movement(type, *value), qint64(movement));
}

void TestCashier::pettyCashBook()
{
    KORVESSA_TEST_DATABASE(t);
    addBanks(*t);
    const QSqlDatabase db = t->books();
    pettycash::Entry pay { kSeed, QString::fromUtf8(pettycash::kPayment), u"2024/05/06"_s, {}, u"admin"_s, u"文具"_s,
        350, {} };
    QCOMPARE(pettycash::save(db, pay).value(), u"P113050601"_s);
    pettycash::Entry receive { kSeed, QString::fromUtf8(pettycash::kReceipt), u"2024/05/01"_s, {}, u"admin"_s, {}, 1000,
        {} };
    QCOMPARE(pettycash::save(db, receive).value(), u"P113050101"_s);
    // A bank withdrawal of 200 puts money into the till, so its mirror is a +200 row in the
    // petty-cash book.
    save(db, operation(db, kWithdrawal, u"2024/05/06"_s, u"01"_s, 200));
    QCOMPARE(sql::scalar(db, u"select cash_Lamou from cash where cash_no = 'P113050601'"_s)->toInt(), -350);

    // Edited: the sign follows the type.
    pay.type = QString::fromUtf8(pettycash::kReceipt);
    // Editing the payment into a receipt flips the sign from -350 to 350 under the same number.
    QCOMPARE(pettycash::save(db, pay, pay.number).value(), u"P113050601"_s);
    QCOMPARE(sql::scalar(db, u"select cash_Lamou from cash where cash_no = 'P113050601'"_s)->toInt(), 350);
    // A copy with any type other than receipt or payment is refused.
    pettycash::Entry untyped = pay;
    untyped.type = u"存款作業"_s;
    QCOMPARE(pettycash::save(db, untyped).refusal().text, u"請輸入類別 零用金收入/零用金支出！"_s);

    // The running balance starts from what came before the period.
    const auto [text, params] = pettycash::listSelect(kSeed, u"2024/05/02"_s, {}, {});
    // From 2024/05/02 only the receipt of 350 and the withdrawal's mirror of 200 are listed; the
    // 1000 received on 05/01 is the opening balance, so 1000 + 350 = 1350, then 1350 + 200 = 1550.
    const auto rows = sql::rows(db, text, params).value();
    QCOMPARE(rows.size(), 2);
    QCOMPARE(sql::field(rows.at(0), u"balance"_s).toInt(), 1350);
    QCOMPARE(sql::field(rows.at(1), u"balance"_s).toInt(), 1550);

    // A petty-cash entry of its own can be removed, unlike a mirror, leaving two rows.
    QVERIFY(pettycash::remove(db, kSeed, u"P113050101"_s));
    QCOMPARE(count(db, u"select count(*) from cash"_s), 2);
}

void TestCashier::bankRegister()
{
    KORVESSA_TEST_DATABASE(t);
    addBanks(*t);
    const QSqlDatabase db = t->books();
    // Bank numbers are unique per company: 01 is taken for kSeed but free for another company.
    QCOMPARE(banks::checkNumberFree(db, kSeed, u"01"_s).refusal().text, u"銀行編號重複！請重新輸入！"_s);
    QVERIFY(banks::checkNumberFree(db, u"其他公司"_s, u"01"_s));

    // Two users add bank 09 at once: the check at save stops the second.
    QSqlDatabase other = t->connectAgain(u"other"_s);
    // Both data sets are opened and given bank 09 before either saves, so the check made when the
    // set is opened cannot catch the clash.
    DataSet mine;
    auto theirs = std::make_unique<DataSet>();
    for (auto& [set, conn] : QList<std::pair<DataSet*, QSqlDatabase>> { { &mine, db }, { theirs.get(), other } }) {
        set->setKeyColumns({ u"comp"_s, u"bank_no"_s });
        const auto [text, params] = banks::listSelect(kSeed);
        QVERIFY(set->open(conn, u"bank"_s, text, params));
        set->append(banks::newBank(kSeed, u"活期存款"_s));
        set->setValue(u"bank_no"_s, u"09"_s);
        set->setValue(u"bank_name"_s, u"新銀行"_s);
        set->setValue(u"bank_acc"_s, u"123"_s);
        set->setValue(u"bank_cur"_s, u"USD"_s);
        set->setValue(u"bank_sum1"_s, u"10.555"_s);
    }
    // The first save succeeds; the second, on the other connection, is refused by the check made
    // at save.
    QVERIFY(banks::save(mine, kSeed));
    const Status second = banks::save(*theirs, kSeed);
    QCOMPARE(second.refusal().text, u"銀行編號重複！請重新輸入！"_s);
    QCOMPARE(count(db, u"select count(*) from bank where bank_no = '09'"_s), 1);
    // The typed 10.555 is stored rounded to 10.56.
    QCOMPARE(sql::scalar(db, u"select bank_sum1 from bank where bank_no = '09'"_s)->toDouble(), 10.56);
    // The data set and the handle are released before the named connection is closed.
    theirs.reset();
    other = QSqlDatabase();
    closeDatabase(u"other"_s);

    // A new bank with a number but no name is refused.
    mine.append(banks::newBank(kSeed, u"活期存款"_s));
    mine.setValue(u"bank_no"_s, u"10"_s);
    QCOMPARE(banks::save(mine, kSeed).refusal().text, u"請輸入銀行名稱！"_s);

    // The ledger account must be a detail account.
    t->exec(u"insert into acct (comp, acct_4) values ('%1', '9901'), ('%1', '9901001'), ('%1', '9902')"_s.arg(kSeed));
    // 9901 has 9901001 under it, so it is not a detail account and is refused; 9902 has none and
    // is accepted.
    QCOMPARE(banks::checkLedgerAccount(db, kSeed, u"9901"_s).refusal().text, u"必須輸入明細科目！"_s);
    QCOMPARE(banks::checkLedgerAccount(db, kSeed, u"9901001"_s).value(), std::optional<QString>(u"9901001"_s));
    QCOMPARE(banks::checkLedgerAccount(db, kSeed, u"9902"_s).value(), std::optional<QString>(u"9902"_s));
    // An account that does not exist yields an empty optional rather than a refusal.
    QCOMPARE(banks::checkLedgerAccount(db, kSeed, u"99"_s).value(), std::optional<QString>());
}

void TestCashier::bankDeleteGuards()
{
    KORVESSA_TEST_DATABASE(t);
    addBanks(*t);
    const QSqlDatabase db = t->books();
    // Bank 01 gets a movement, bank 02 is named on a note of this company, and bank 03 only on
    // another company's note.
    save(db, operation(db, kDeposit, u"2024/05/06"_s, u"01"_s, 100));
    t->exec(u"insert into che (comp, ch_no, ch_NBID) values ('%1', 'N1', '02')"_s.arg(kSeed));
    t->exec(u"insert into che (comp, ch_no, ch_CBID) values ('其他公司', 'N2', '03')"_s);
    QCOMPARE(banks::remove(db, kSeed, u"01"_s).refusal().text, u"銀行已有異動歷史，不得刪除！"_s);
    QCOMPARE(banks::remove(db, kSeed, u"02"_s).refusal().text, u"票據已帶銀行資料，不得刪除！"_s);
    // The note of another company does not block deleting 03, so three banks remain.
    QVERIFY(banks::remove(db, kSeed, u"03"_s));
    QCOMPARE(count(db, u"select count(*) from bank"_s), 3);
}

void TestCashier::balances()
{
    KORVESSA_TEST_DATABASE(t);
    addBanks(*t);
    const QSqlDatabase db = t->books();
    save(db, operation(db, kDeposit, u"2024/05/01"_s, u"01"_s, 1000));
    save(db, operation(db, kWithdrawal, u"2024/05/10"_s, u"01"_s, 300));
    // 10 dollars from bank 03 at rate 30 arrive as 300 in bank 01 on 05/20.
    save(db, operation(db, kTransfer, u"2024/05/20"_s, u"03"_s, 10, u"01"_s, 300));
    // A note processing's movement counts as well.
    t->exec(
        u"insert into cash_op (comp, cop_type, cop_No, cop_dat, cop_BID, cop_Lamou) values ('%1', '應收-兌現', 'D113052501', '2024/05/25', '01', 50)"_s
            .arg(kSeed));
    // The date bound includes its day: at 05/09 only the 1000 deposit counts, and at 05/10 the
    // withdrawal of 300 gives 700.
    QCOMPARE(banks::balance(db, kSeed, u"01"_s, u"2024/05/09"_s).value(), 1000.0);
    QCOMPARE(banks::balance(db, kSeed, u"01"_s, u"2024/05/10"_s).value(), 700.0);
    // Without a date every movement counts: 700 + 300 + 50 from the note row = 1050.
    QCOMPARE(banks::balance(db, kSeed, u"01"_s).value(), 1050.0);
    const auto all = banks::balances(db, kSeed, {}, u"2024/05/20"_s).value();
    QCOMPARE(all.size(), 4);
    // Up to 05/20 bank 01 holds 700 + 300 = 1000, and bank 03 shows -10 in dollars.
    QCOMPARE(all.at(0).balance, 1000.0);
    QCOMPARE(all.at(2).currency, u"USD"_s);
    QCOMPARE(all.at(2).balance, -10.0);
    // Naming a bank limits the list to that bank.
    QCOMPARE(banks::balances(db, kSeed, u"02"_s).value().size(), 1);
}

// Balances read the monthly sums kept by triggers: whatever writes the
// movements (one statement, a batch, an update of amount, date or bank, a
// delete), a balance at any date equals the sum of the movements up to it,
// and books made before the sums get them filled when they are opened.
void TestCashier::monthlySumsFollowEveryWrite()
{
    KORVESSA_TEST_DATABASE(t);
    addBanks(*t);
    const QSqlDatabase db = t->books();
    // The date and amount go in without quotes so that null can be passed.
    const QString insert = u"insert into cash_op (comp, cop_No, cop_dat, cop_BID, cop_Lamou) values ('%1', '%2', %3, '%4', %5)"_s;
    t->exec(insert.arg(kSeed, u"A1"_s, u"'2024/01/31'"_s, u"01"_s, u"100"_s));
    t->exec(insert.arg(kSeed, u"A2"_s, u"'2024/02/01'"_s, u"01"_s, u"-30.25"_s));
    t->exec(insert.arg(kSeed, u"A3"_s, u"null"_s, u"01"_s, u"7"_s)); // counted only without a date
    // A movement with a null amount must not disturb any sum.
    t->exec(insert.arg(kSeed, u"A4"_s, u"'2024/02/15'"_s, u"02"_s, u"null"_s));
    {
        // Three hundred rows go in through one batch inside a transaction. Rows with i % 3 == 0 go
        // to bank 02 and the rest to bank 01. Dates are spread as month 1 + i % 12 and day 1 + i %
        // 28.
        Transaction tx(db);
        BatchInsert rows(db, u"cash_op"_s, { u"comp"_s, u"cop_No"_s, u"cop_dat"_s, u"cop_BID"_s, u"cop_Lamou"_s });
        for (int i = 0; i < 300; ++i) {
            QVERIFY(rows.add({ kSeed, u"B%1"_s.arg(i), u"2024/%1/%2"_s.arg(1 + i % 12, 2, 10, QChar(u'0')).arg(1 + i % 28, 2, 10, QChar(u'0')),
                                 i % 3 == 0 ? u"02"_s : u"01"_s, double(i) + 0.5 }));
        }
        QVERIFY(rows.finish());
        QVERIFY(tx.commit());
    }
    // Each write below changes a different thing, and the monthly sums must follow: B10 and B11
    // double in amount, B20 moves from 2024/09/21 to an earlier month, B22 changes bank, and a
    // memo-only update changes no amount.
    t->exec(u"update cash_op set cop_Lamou = cop_Lamou * 2 where cop_No in ('B10', 'B11')"_s);
    t->exec(u"update cash_op set cop_dat = '2023/12/31' where cop_No = 'B20'"_s);
    t->exec(u"update cash_op set cop_BID = '02' where cop_No = 'B22'"_s);
    t->exec(u"update cash_op set cop_memo = 'x' where cop_BID = '01'"_s); // no amount moves
    // Deletes must take amounts back out, including A2 written by a single statement.
    t->exec(u"delete from cash_op where cop_No in ('B30', 'B31', 'A2')"_s);

    // Compares every bank, including 03 with no rows, at each date against a direct sum of
    // cash_op. Dates cover ends and starts of months; an empty date means no bound and counts the
    // undated row as well.
    auto check = [&] {
        for (const QString& bank : { u"01"_s, u"02"_s, u"03"_s }) {
            for (const QString& date : { u"2023/12/31"_s, u"2024/01/01"_s, u"2024/01/31"_s, u"2024/02/01"_s,
                     u"2024/02/14"_s, u"2024/06/30"_s, u"2024/12/31"_s, QString() }) {
                // coalesce gives 0 for a bank with no movements, matching the balance of an empty
                // bank.
                QString direct = u"select coalesce(sum(cop_Lamou), 0) from cash_op where comp = :comp and cop_BID = :bank"_s;
                SqlParams params = { { u":comp"_s, kSeed }, { u":bank"_s, bank } };
                if (!date.isEmpty()) {
                    direct += u" and cop_dat <= :date"_s;
                    params.append({ u":date"_s, date });
                }
                const double expected = sql::scalar(db, direct, params)->toDouble();
                const double got = banks::balance(db, kSeed, bank, date).value();
                if (qAbs(got - expected) > 1e-6)
                    QFAIL(qPrintable(u"bank %1 at %2: %3 instead of %4"_s.arg(bank, date).arg(got).arg(expected)));
            }
        }
    };
    // The check runs after each kind of write above, before the sums table is rebuilt.
    check();
    // Bank 01 by the end of January: A1, and B20 moved back to December.
    QCOMPARE(banks::balance(db, kSeed, u"01"_s, u"2024/01/31"_s).value(), 120.5);

    // Books of an earlier version: the sums are made from the movements.
    t->exec(u"drop table cash_op_month"_s);
    // With the sums table gone and no schema version recorded, ensureSchema must rebuild the sums
    // from the movements.
    t->exec(u"delete from schema_version"_s);
    QVERIFY(ensureSchema(db));
    check();
    // A write after the rebuild shows the triggers are in place again.
    t->exec(insert.arg(kSeed, u"C1"_s, u"'2024/03/03'"_s, u"03"_s, u"12.34"_s));
    check();
}

// A CSV import with any bad row writes nothing; a fully valid one saves every row.
void TestCashier::importAllOrNothing()
{
    KORVESSA_TEST_DATABASE(t);
    addBanks(*t);
    const QSqlDatabase db = t->books();
    // Each import reads from an in-memory buffer; value() assumes the import itself runs and any
    // row problems come back in refusals.
    auto import = [&](const QByteArray& text) {
        QBuffer file;
        file.setData(text);
        file.open(QIODevice::ReadOnly);
        return bankops::importCsv(db, kSeed, u"admin"_s, file).value();
    };
    // Rows are counted with the header as row 1. Row 2 is valid, row 3 is a transfer of 100 at 30
    // into 2999, and row 4 names an unknown bank 99.
    const QByteArray bad = "type,date,bank,amount,to_bank,to_amount,memo\n"
                           "存款作業,2024/05/06,01,100,,,早上\n"
                           "銀行轉出,2024/05/06,03,100,01,2999,\n"
                           "提款作業,2024/05/06,99,5,,,\n";
    auto refused = import(bad);
    QCOMPARE(refused.refusals,
        QStringList({ u"row 3: 轉出與轉入不相等！請重新確認！"_s, u"row 4: 無此銀行！請重新輸入銀行！"_s }));
    // Though row 2 was valid, nothing at all was written.
    QCOMPARE(count(db, u"select count(*) from cash_op"_s), 0);

    // This deposit takes S113050601, so the imported deposits must continue at 02 and 03.
    save(db, operation(db, kDeposit, u"2024/05/06"_s, u"02"_s, 1));
    // Columns are matched by header name, so date may come first. A type may be written in full or
    // as a letter, and a quoted memo may hold a comma.
    const QByteArray good = "date,type,bank,amount,to_bank,to_amount,memo\n"
                            "2024/05/06,存款作業,01,100,,,\"早上, 現金\"\n"
                            "2024/05/06,T,03,100,01,3000,\n"
                            "2024/05/06,S,01,20.4,,,\n";
    auto done = import(good);
    QCOMPARE(done.refusals, QStringList());
    QCOMPARE(done.operations, 3);
    QCOMPARE(
        sql::scalar(db, u"select max(cop_No) from cash_op where cop_type = '存款作業'"_s)->toString(), u"S113050603"_s);
    QCOMPARE(count(db, u"select count(*) from cash_op where cop_No = 'T113050601'"_s), 2);
    QCOMPARE(
        sql::scalar(db, u"select cop_memo from cash_op where cop_No = 'S113050602'"_s)->toString(), u"早上, 現金"_s);
    // Bank 01 gets 100 + 3000 + the last deposit, and the expected 3120 means 20.4 is taken as 20.
    QCOMPARE(banks::balance(db, kSeed, u"01"_s).value(), 3120.0);
    // Three deposit mirrors exist: the one saved directly and the two imported; the transfer adds
    // none.
    QCOMPARE(count(db, u"select count(*) from cash"_s), 3);
}

QTEST_GUILESS_MAIN(TestCashier)
#include "tst_db_cashier.moc"
