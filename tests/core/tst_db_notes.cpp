#include "core/cashier/banks.h"
#include "core/db/seed.h"
#include "core/db/sql.h"
#include "core/notes/noteprocessing.h"
#include "core/notes/noteregister.h"
#include "core/notes/notestates.h"
#include "support/testdatabase.h"

#include <QtTest>

using namespace korvessa;
using namespace korvessa::test;
using namespace Qt::StringLiterals;

namespace {

const QString kSeed = QString::fromUtf8(kSeedCompany);
const QString kR = QString::fromUtf8(notes::kReceivable);
const QString kA = QString::fromUtf8(notes::kPayable);

int count(const QSqlDatabase& db, const QString& text)
{
    return sql::scalar(db, text)->toInt();
}

QString text(const QSqlDatabase& db, const QString& select)
{
    return sql::scalar(db, select)->toString();
}

// Banks 01 and 02 in NT, 03 in USD at 30 with two decimals; a customer C1
// and a drawee bank 004.
void addFixture(TestDatabase& t)
{
    t.exec(u"insert into cuery (comp, cuery_no, cuery_num, cuery_dec, cuery_for) values ('%1', 'USD', 30, 2, '%.2f')"_s
               .arg(kSeed));
    for (const auto& [no, cur] :
        QList<std::pair<QString, QString>> { { u"01"_s, u"NT"_s }, { u"02"_s, u"NT"_s }, { u"03"_s, u"USD"_s } }) {
        t.exec(
            u"insert into bank (comp, bank_no, bank_name, bank_acc, bank_cur) values ('%1', '%2', '銀行%2', 'A-%2', '%3')"_s
                .arg(kSeed, no, cur));
    }
    t.exec(u"insert into custom (cus_no, cus_name) values ('C1', '客戶一')"_s);
    t.exec(u"insert into not_bank (comp, not_no, not_name) values ('%1', '004', '臺灣銀行')"_s.arg(kSeed));
}

// A note of `kind` registered on `date`: receivables drawn on 004 in NT
// (or `currency`), payables on the company's bank `bank`.
notes::Note note(const QString& kind, const QString& number, double amount, const QString& date = u"2024/05/06"_s,
    const QString& bank = u"01"_s, const QString& currency = u"NT"_s)
{
    notes::Note n = notes::newNote(kSeed, kind, u"admin"_s, date, currency);
    n.number = number;
    n.amount = amount;
    n.counterparty = u"C1"_s;
    n.bank = kind == kR ? u"004"_s : bank;
    return n;
}

QString registered(const QSqlDatabase& db, notes::Note n)
{
    auto no = notes::save(db, n);
    if (!no)
        qWarning() << no.refusal().text;
    return no ? *no : QString();
}

notes::Processing processing(const QSqlDatabase& db, const QString& kind, const QString& operation,
    const QString& from, const QString& bank, const QStringList& numbers, const QString& date = u"2024/05/10"_s)
{
    notes::Processing p = notes::newProcessing(kSeed, u"admin"_s, date);
    p.kind = kind;
    p.operation = operation;
    p.from = from;
    p.bank = bank;
    auto picked = notes::pick(db, p, numbers);
    if (!picked)
        qWarning() << picked.refusal().text;
    else
        p.notes = *picked;
    return p;
}

QString processed(const QSqlDatabase& db, const QString& kind, const QString& operation, const QString& from,
    const QString& bank, const QStringList& numbers, const QString& date = u"2024/05/10"_s)
{
    notes::Processing p = processing(db, kind, operation, from, bank, numbers, date);
    auto no = notes::save(db, p);
    if (!no)
        qWarning() << no.refusal().text;
    return no ? *no : QString();
}

// Makes the database refuse inserts into `table` that match `condition`.
void injectFailure(TestDatabase& t, const QString& table, const QString& condition)
{
    if (TestDatabase::kind() == TestDatabase::Kind::Postgres) {
        t.exec(u"create or replace function refuse() returns trigger language plpgsql as $$ begin raise exception "
               u"'injected'; end $$"_s);
        t.exec(u"create trigger refuse_%1 before insert on %1 for each row when (%2) execute function refuse()"_s.arg(
            table, condition));
    } else {
        t.exec(u"create trigger refuse_%1 before insert on %1 when %2 begin select raise(abort, 'injected'); end"_s.arg(
            table, condition));
    }
}

} // namespace

class TestNotes : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void managementNumbers();
    void registrationRowFollowsTheNote();
    void noteNumbersPerKind();
    void processedNotesAreGuarded();
    void injectedFailureInRegister();
    void cashingAndReversingReceivables();
    void payableSigns();
    void collectionAndDiscount();
    void pickerConditions();
    void refusedProcessings_data();
    void refusedProcessings();
    void staleNotesRefuseTheSave_data();
    void staleNotesRefuseTheSave();
    void injectedFailureAtTheSecondNote();
    void twoUsersProcessTheSameNote();
    void listsHaveATotalOrder();
};

void TestNotes::managementNumbers()
{
    KORVESSA_TEST_DATABASE(t);
    addFixture(*t);
    const QSqlDatabase db = t->books();
    QCOMPARE(registered(db, note(kR, u"N1"_s, 100)), u"R113050601"_s);
    QCOMPARE(registered(db, note(kA, u"P1"_s, 100)), u"A113050601"_s);
    QCOMPARE(registered(db, note(kR, u"N2"_s, 100)), u"R113050602"_s);
    QCOMPARE(registered(db, note(kR, u"N3"_s, 100, u"2010/12/31"_s)), u"R99123101"_s);
    // A number that only begins with the day's prefix does not count.
    t->exec(u"insert into che (comp, ch_type, ch_no, ch_no2) values ('%1', '應收票據', 'X', 'R1130506999')"_s.arg(kSeed));
    QCOMPARE(registered(db, note(kR, u"N4"_s, 100)), u"R113050603"_s);
}

void TestNotes::registrationRowFollowsTheNote()
{
    KORVESSA_TEST_DATABASE(t);
    addFixture(*t);
    const QSqlDatabase db = t->books();
    notes::Note n = note(kA, u"P1"_s, 1234.4, u"2024/05/06"_s, u"03"_s, u"NT"_s);
    n.due = u"2024/12/30"_s;
    n.expected = notes::expectedPostingDate(n.due);
    const QString no2 = registered(db, n);
    // A payable takes the account number and currency of its bank; the amount
    // is rounded to that currency.
    notes::Note saved = notes::load(db, kSeed, kA, no2).value().value();
    QCOMPARE(saved.currency, u"USD"_s);
    QCOMPARE(saved.bankAccount, u"A-03"_s);
    QCOMPARE(saved.expected, u"2025/01/02"_s);
    QCOMPARE(saved.amount, 1234.4);
    QCOMPARE(count(db,
                 u"select count(*) from che_det where det_chno = 'P1' and det_depno = 'A113050601' and det_pro = '票據登錄'"
                 u" and det_sn = 1 and det_stat2 = '未處理' and det_type = '應付票據' and det_dat = '2024/05/06'"
                 u" and det_chamou = 1234.4"_s),
        1);
    // Editing rewrites the registration row; the number and date stay.
    saved.amount = 2000;
    saved.number = u"OTHER"_s;
    saved.received = u"2024/06/01"_s;
    QVERIFY(notes::save(db, saved));
    QCOMPARE(saved.number, u"P1"_s);
    QCOMPARE(count(db, u"select count(*) from che_det"_s), 1);
    QCOMPARE(text(db, u"select det_chamou from che_det"_s).toDouble(), 2000.0);
    QCOMPARE(text(db, u"select ch_dat1 from che"_s), u"2024/05/06"_s);
    // The save checks in their order.
    notes::Note empty = notes::newNote(kSeed, kR, u"admin"_s, u"2024/05/06"_s);
    QCOMPARE(notes::save(db, empty).refusal().text, u"請輸入票據號碼！"_s);
    empty.number = u"Z"_s;
    QCOMPARE(notes::save(db, empty).refusal().text, u"請輸入對象！"_s);
    empty.counterparty = u"C1"_s;
    QCOMPARE(notes::save(db, empty).refusal().text, u"請輸入票面銀行！"_s);
    empty.bank = u"004"_s;
    empty.due.clear();
    QCOMPARE(notes::save(db, empty).refusal().text, u"請輸入到期日！"_s);
    empty.due = u"2024/05/06"_s;
    QCOMPARE(notes::save(db, empty).refusal().text, u"票據金額必需大於0！"_s);
    // Deleting takes the registration row along.
    QVERIFY(notes::remove(db, kSeed, kA, no2));
    QCOMPARE(count(db, u"select count(*) from che"_s) + count(db, u"select count(*) from che_det"_s), 0);
    // The audit trail has the note added, changed and deleted, in that order.
    const auto entries = sql::rows(db,
        u"select aud_key, aud_before, aud_after from audit_trail where aud_table = 'che' order by aud_seq"_s).value();
    QCOMPARE(entries.size(), 3);
    QCOMPARE(sql::text(entries.at(0), u"aud_key"_s), u"應付票據|A113050601"_s);
    QVERIFY(sql::text(entries.at(0), u"aud_before"_s).isEmpty());
    QVERIFY(sql::text(entries.at(1), u"aud_before"_s).contains(u"1234.4"_s));
    QVERIFY(sql::text(entries.at(1), u"aud_after"_s).contains(u"2000"_s));
    QVERIFY(sql::text(entries.at(2), u"aud_after"_s).isEmpty());
}

void TestNotes::noteNumbersPerKind()
{
    KORVESSA_TEST_DATABASE(t);
    addFixture(*t);
    const QSqlDatabase db = t->books();
    QVERIFY(!registered(db, note(kR, u"777"_s, 10)).isEmpty());
    QVERIFY(!registered(db, note(kA, u"777"_s, 10)).isEmpty());
    notes::Note again = note(kR, u"777"_s, 10);
    auto refused = notes::save(db, again);
    QVERIFY(!refused);
    QCOMPARE(refused.refusal().text, u"票據號碼重複！請重新輸入！"_s);
    QCOMPARE(count(db, u"select count(*) from che"_s), 2);
    // The index holds even for a writer that skips the check.
    QVERIFY(!sql::execute(db,
        u"insert into che (comp, ch_type, ch_no, ch_no2) values ('%1', '應收票據', '777', 'R113050699')"_s.arg(kSeed)));
}

void TestNotes::processedNotesAreGuarded()
{
    KORVESSA_TEST_DATABASE(t);
    addFixture(*t);
    const QSqlDatabase db = t->books();
    const QString no2 = registered(db, note(kR, u"N1"_s, 100));
    // The registration row alone does not guard the note, whatever its count.
    t->exec(u"insert into che_det (comp, det_chno, det_depno, det_type, det_pro) values ('%1', 'N1', 'X', '應收票據', "
            u"'票據登錄')"_s.arg(kSeed));
    QVERIFY(notes::checkEditable(db, kSeed, kR, u"N1"_s));
    QVERIFY(!processed(db, kR, u"託收"_s, u"未處理"_s, u"01"_s, { u"N1"_s }).isEmpty());
    const Status guard = notes::checkEditable(db, kSeed, kR, u"N1"_s);
    QCOMPARE(guard.refusal().text, u"票據已有異動歷史，不得更動！"_s);
    notes::Note n = notes::load(db, kSeed, kR, no2).value().value();
    n.amount = 5;
    QCOMPARE(notes::save(db, n).refusal().text, guard.refusal().text);
    QCOMPARE(notes::remove(db, kSeed, kR, no2).refusal().text, guard.refusal().text);
    QCOMPARE(text(db, u"select ch_amou from che"_s).toDouble(), 100.0);
}

void TestNotes::injectedFailureInRegister()
{
    KORVESSA_TEST_DATABASE(t);
    addFixture(*t);
    const QSqlDatabase db = t->books();
    injectFailure(*t, u"che_det"_s, u"new.det_chno = 'BAD'"_s);
    notes::Note n = note(kR, u"BAD"_s, 10);
    QCOMPARE(notes::save(db, n).refusal().kind, Refusal::Kind::Database);
    QCOMPARE(count(db, u"select count(*) from che"_s), 0);
}

void TestNotes::cashingAndReversingReceivables()
{
    KORVESSA_TEST_DATABASE(t);
    addFixture(*t);
    const QSqlDatabase db = t->books();
    registered(db, note(kR, u"N1"_s, 1000));
    registered(db, note(kR, u"N2"_s, 500));
    QCOMPARE(processed(db, kR, u"託收"_s, u"未處理"_s, u"01"_s, { u"N1"_s, u"N2"_s }, u"2024/05/07"_s), u"D113050701"_s);
    QCOMPARE(count(db, u"select count(*) from cash_op"_s), 0);
    const QString cashed = processed(db, kR, u"兌現"_s, u"託收"_s, u"01"_s, { u"N1"_s, u"N2"_s });
    QCOMPARE(cashed, u"D113051001"_s);
    QCOMPARE(count(db,
                 u"select count(*) from che where ch_stat = '兌現' and ch_dat3 = '2024/05/10' and ch_dat5 = '2024/05/10'"_s),
        2);
    QCOMPARE(count(db,
                 u"select count(*) from che_dep where dep_no = 'D113051001' and dep_tol = 1500 and dep_stat1 = '託收'"
                 u" and dep_stat2 = '兌現' and dep_bank = '01' and dep_BName = '銀行01' and dep_acc = 'A-01'"
                 u" and dep_cur = 'NT'"_s),
        1);
    QCOMPARE(count(db,
                 u"select count(*) from che_det where det_depno = 'D113051001' and det_pro = '票據處理'"
                 u" and det_stat2 = '兌現' and det_type = '應收票據' and det_dat = '2024/05/10'"_s),
        2);
    auto rows = sql::rows(db, u"select * from cash_op order by cop_Lamou desc"_s).value();
    QCOMPARE(rows.size(), 2);
    for (const auto& [row, amount, number] :
        QList<std::tuple<int, double, QString>> { { 0, 1000, u"N1"_s }, { 1, 500, u"N2"_s } }) {
        const QSqlRecord& r = rows.at(row);
        QCOMPARE(sql::text(r, u"cop_No"_s), cashed);
        QCOMPARE(sql::text(r, u"cop_type"_s), u"應收-兌現"_s);
        QCOMPARE(sql::field(r, u"cop_Lamou"_s).toDouble(), amount);
        QCOMPARE(sql::field(r, u"cop_amou"_s).toDouble(), amount);
        QCOMPARE(sql::text(r, u"cop_for"_s), u"%.0f"_s);
        QCOMPARE(sql::text(r, u"cop_memo"_s), u"應收票據處裡 票據號碼:%1 兌現"_s.arg(number));
        QCOMPARE(sql::text(r, u"cop_BID"_s), u"01"_s);
        QCOMPARE(sql::text(r, u"cop_dat"_s), u"2024/05/10"_s);
    }
    QCOMPARE(banks::balance(db, kSeed, u"01"_s).value(), 1500.0);
    QVERIFY(sql::text(sql::first(db, u"select aud_after from audit_trail where aud_table = 'che_dep' and aud_key = '%1'"_s
                                         .arg(cashed))
                          .value()
                          .value(),
        u"aud_after"_s)
                .contains(u"\"N2\""_s));
    // Reversing the 1000 moves it back out.
    const QString reversed = processed(db, kR, u"兌現調整"_s, u"兌現"_s, u"01"_s, { u"N1"_s }, u"2024/05/11"_s);
    QCOMPARE(text(db, u"select cop_Lamou from cash_op where cop_No = '%1'"_s.arg(reversed)).toDouble(), -1000.0);
    QCOMPARE(text(db, u"select cop_type from cash_op where cop_No = '%1'"_s.arg(reversed)), u"應收-兌現調整"_s);
    QCOMPARE(banks::balance(db, kSeed, u"01"_s).value(), 500.0);
}

void TestNotes::payableSigns()
{
    KORVESSA_TEST_DATABASE(t);
    addFixture(*t);
    const QSqlDatabase db = t->books();
    registered(db, note(kA, u"P1"_s, 100.25, u"2024/05/06"_s, u"03"_s));
    processed(db, kA, u"票被領取"_s, u"未處理"_s, u"03"_s, { u"P1"_s });
    // Drawn on 03: not offered under another bank of the same currency or not.
    notes::Processing elsewhere = notes::newProcessing(kSeed, u"admin"_s, u"2024/05/10"_s);
    elsewhere.kind = kA;
    elsewhere.operation = u"兌現"_s;
    elsewhere.from = u"票被領取"_s;
    elsewhere.bank = u"01"_s;
    QVERIFY(!notes::pick(db, elsewhere, { u"P1"_s }));
    const QString cashed = processed(db, kA, u"兌現"_s, u"票被領取"_s, u"03"_s, { u"P1"_s });
    QCOMPARE(text(db, u"select cop_Lamou from cash_op where cop_No = '%1'"_s.arg(cashed)).toDouble(), -100.25);
    QCOMPARE(text(db, u"select cop_for from cash_op where cop_No = '%1'"_s.arg(cashed)), u"%.2f"_s);
    QCOMPARE(text(db, u"select cop_num from cash_op where cop_No = '%1'"_s.arg(cashed)).toDouble(), 30.0);
    QCOMPARE(text(db, u"select cop_type from cash_op where cop_No = '%1'"_s.arg(cashed)), u"應付-兌現"_s);
    const QString back = processed(db, kA, u"兌現調整"_s, u"兌現"_s, u"03"_s, { u"P1"_s });
    QCOMPARE(text(db, u"select cop_Lamou from cash_op where cop_No = '%1'"_s.arg(back)).toDouble(), 100.25);
    QCOMPARE(banks::balance(db, kSeed, u"03"_s).value(), 0.0);
}

void TestNotes::collectionAndDiscount()
{
    KORVESSA_TEST_DATABASE(t);
    addFixture(*t);
    const QSqlDatabase db = t->books();
    registered(db, note(kR, u"N1"_s, 800));
    processed(db, kR, u"託收"_s, u"未處理"_s, u"02"_s, { u"N1"_s }, u"2024/05/07"_s);
    QCOMPARE(count(db,
                 u"select count(*) from che where ch_CBID = '02' and ch_CBName = '銀行02' and ch_CBAcc = 'A-02'"
                 u" and ch_CBDat = '2024/05/07' and ch_stat = '託收' and (ch_dat5 is null or ch_dat5 = '')"_s),
        1);
    QCOMPARE(count(db, u"select count(*) from cash_op"_s), 0);
    // Discounting moves no money; cashing the discounted note brings it in,
    // as the voucher of that cashing debits the bank.
    processed(db, kR, u"貼借"_s, u"託收"_s, u"02"_s, { u"N1"_s }, u"2024/05/08"_s);
    QCOMPARE(count(db, u"select count(*) from cash_op"_s), 0);
    processed(db, kR, u"貼借兌現"_s, u"貼借"_s, u"02"_s, { u"N1"_s }, u"2024/05/09"_s);
    QCOMPARE(text(db, u"select cop_type from cash_op"_s), u"應收-貼借兌現"_s);
    QCOMPARE(banks::balance(db, kSeed, u"02"_s).value(), 800.0);
    // The collection bank stays as it was set.
    QCOMPARE(text(db, u"select ch_CBID from che"_s), u"02"_s);
}

void TestNotes::pickerConditions()
{
    KORVESSA_TEST_DATABASE(t);
    addFixture(*t);
    const QSqlDatabase db = t->books();
    notes::Note stock = note(kR, u"S1"_s, 10);
    stock.state = u"庫存票"_s;
    registered(db, stock);
    notes::Note guarantee = note(kR, u"G1"_s, 10);
    guarantee.state = u"保證票"_s;
    registered(db, guarantee);
    registered(db, note(kR, u"L1"_s, 10, u"2024/05/20"_s)); // registered after the processing date
    registered(db, note(kR, u"U1"_s, 10, u"2024/05/06"_s, u"01"_s, u"USD"_s));
    registered(db, note(kR, u"C2"_s, 10));
    processed(db, kR, u"託收"_s, u"未處理"_s, u"02"_s, { u"C2"_s }, u"2024/05/07"_s);

    auto offered = [&](const QString& operation, const QString& from, const QString& bank) {
        notes::Processing p = notes::newProcessing(kSeed, u"admin"_s, u"2024/05/10"_s);
        p.operation = operation;
        p.from = from;
        p.bank = bank;
        const QString currency = bank == u"03"_s ? u"USD"_s : u"NT"_s;
        const auto [select, params] = notes::pickerSelect(p, currency);
        QStringList numbers;
        const auto rows = sql::rows(db, select, params).value();
        for (const QSqlRecord& r : rows)
            numbers.append(sql::text(r, u"ch_no"_s));
        return numbers;
    };
    // Notes in stock or held as a guarantee have no collection bank and are offered at any bank.
    QCOMPARE(offered(u"託收"_s, u"庫存票"_s, u"01"_s), QStringList { u"S1"_s });
    QCOMPARE(offered(u"退票"_s, u"保證票"_s, u"01"_s), QStringList { u"G1"_s });
    QCOMPARE(offered(u"退票"_s, u"庫存票"_s, u"02"_s), QStringList { u"S1"_s });
    // Collected at 02: offered there only.
    QCOMPARE(offered(u"兌現"_s, u"託收"_s, u"02"_s), QStringList { u"C2"_s });
    QCOMPARE(offered(u"兌現"_s, u"託收"_s, u"01"_s), QStringList {});
    // Later than the processing date, or in another currency: not offered.
    QCOMPARE(offered(u"託收"_s, u"未處理"_s, u"01"_s), QStringList {});
    QCOMPARE(offered(u"託收"_s, u"未處理"_s, u"03"_s), QStringList { u"U1"_s });
    QVERIFY(!processed(db, kR, u"託收"_s, u"庫存票"_s, u"01"_s, { u"S1"_s }).isEmpty());
}

void TestNotes::refusedProcessings_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("message");
    QTest::newRow("operation not allowed from the state")
        << u"兌現"_s << u"未處理"_s << u"N1"_s << u"2024/05/10"_s << u"應收票據的「兌現」作業不能由「未處理」狀態處理！"_s;
    QTest::newRow("payable operation on a receivable")
        << u"票被領取"_s << u"未處理"_s << u"N1"_s << u"2024/05/10"_s << u"應收票據沒有「票被領取」作業！"_s;
    QTest::newRow("note in another state")
        << u"兌現"_s << u"託收"_s << u"N1"_s << u"2024/05/10"_s << u"票據N1目前狀態為「未處理」，不是原始狀態「託收」！"_s;
    QTest::newRow("state date after the processing date")
        << u"託收"_s << u"未處理"_s << u"N1"_s << u"2024/05/05"_s << u"票據N1的狀態處理日2024/05/06晚於處理日期2024/05/05！"_s;
    QTest::newRow("no notes") << u"託收"_s << u"未處理"_s << QString() << u"2024/05/10"_s << u"請選擇處裡票據！"_s;
}

void TestNotes::refusedProcessings()
{
    QFETCH(QString, operation);
    QFETCH(QString, from);
    QFETCH(QString, number);
    QFETCH(QString, date);
    QFETCH(QString, message);
    KORVESSA_TEST_DATABASE(t);
    addFixture(*t);
    const QSqlDatabase db = t->books();
    const QString no2 = registered(db, note(kR, u"N1"_s, 10));
    // As a caller that offers anything would hand it in: the note as it is.
    notes::Processing p = notes::newProcessing(kSeed, u"admin"_s, date);
    p.operation = operation;
    p.from = from;
    p.bank = u"01"_s;
    if (!number.isEmpty())
        p.notes = { { number, no2, 10, u"未處理"_s, u"2024/05/06"_s } };
    auto refused = notes::save(db, p);
    QVERIFY(!refused);
    QCOMPARE(refused.refusal().text, message);
    QCOMPARE(count(db, u"select count(*) from che_dep"_s) + count(db, u"select count(*) from che_det"_s), 1);
    QCOMPARE(text(db, u"select ch_stat from che"_s), u"未處理"_s);
}

void TestNotes::staleNotesRefuseTheSave_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("another state") << u"update che set ch_stat = '退票' where ch_no = 'N2'"_s;
    QTest::newRow("a later state date") << u"update che set ch_dat3 = '2024/05/08' where ch_no = 'N2'"_s;
    QTest::newRow("another amount") << u"update che set ch_amou = 501 where ch_no = 'N2'"_s;
    QTest::newRow("deleted") << u"delete from che where ch_no = 'N2'"_s;
}

void TestNotes::staleNotesRefuseTheSave()
{
    QFETCH(QString, change);
    KORVESSA_TEST_DATABASE(t);
    addFixture(*t);
    const QSqlDatabase db = t->books();
    registered(db, note(kR, u"N1"_s, 1000));
    registered(db, note(kR, u"N2"_s, 500));
    processed(db, kR, u"託收"_s, u"未處理"_s, u"01"_s, { u"N1"_s, u"N2"_s }, u"2024/05/07"_s);
    notes::Processing p = processing(db, kR, u"兌現"_s, u"託收"_s, u"01"_s, { u"N1"_s, u"N2"_s });
    QCOMPARE(p.notes.size(), 2);
    t->exec(change);
    auto refused = notes::save(db, p);
    QVERIFY(!refused);
    QVERIFY2(refused.refusal().text.contains(u"N2"_s), qPrintable(refused.refusal().text));
    QCOMPARE(count(db, u"select count(*) from che_dep"_s), 1);
    QCOMPARE(count(db, u"select count(*) from cash_op"_s), 0);
    QCOMPARE(count(db, u"select count(*) from che where ch_stat = '兌現'"_s), 0);
}

void TestNotes::injectedFailureAtTheSecondNote()
{
    KORVESSA_TEST_DATABASE(t);
    addFixture(*t);
    const QSqlDatabase db = t->books();
    registered(db, note(kR, u"N1"_s, 1000));
    registered(db, note(kR, u"N2"_s, 500));
    processed(db, kR, u"託收"_s, u"未處理"_s, u"01"_s, { u"N1"_s, u"N2"_s }, u"2024/05/07"_s);
    // The bank movement of the second note is refused.
    injectFailure(*t, u"cash_op"_s, u"new.cop_amou = 500"_s);
    notes::Processing p = processing(db, kR, u"兌現"_s, u"託收"_s, u"01"_s, { u"N1"_s, u"N2"_s });
    QCOMPARE(notes::save(db, p).refusal().kind, Refusal::Kind::Database);
    QCOMPARE(count(db, u"select count(*) from che_dep"_s), 1);
    QCOMPARE(count(db, u"select count(*) from che_det where det_stat2 = '兌現'"_s), 0);
    QCOMPARE(count(db, u"select count(*) from che where ch_stat = '託收'"_s), 2);
    QCOMPARE(count(db, u"select count(*) from cash_op"_s), 0);
}

void TestNotes::twoUsersProcessTheSameNote()
{
    KORVESSA_TEST_DATABASE(t);
    addFixture(*t);
    const QSqlDatabase db = t->books();
    registered(db, note(kR, u"N1"_s, 1000));
    processed(db, kR, u"託收"_s, u"未處理"_s, u"01"_s, { u"N1"_s }, u"2024/05/07"_s);
    const QStringList failures = t->runConcurrently(2, [](QSqlDatabase& db, int worker) {
        notes::Processing p = notes::newProcessing(kSeed, u"user%1"_s.arg(worker), u"2024/05/10"_s);
        p.operation = u"兌現"_s;
        p.from = u"託收"_s;
        p.bank = u"01"_s;
        auto picked = notes::pick(db, p, { u"N1"_s });
        if (!picked)
            return picked.refusal().text;
        p.notes = *picked;
        auto saved = notes::save(db, p);
        return saved ? QString() : saved.refusal().text;
    });
    QCOMPARE(failures.size(), 1);
    QCOMPARE(count(db, u"select count(*) from che_det where det_chno = 'N1' and det_stat2 = '兌現'"_s), 1);
    QCOMPARE(count(db, u"select count(*) from che_dep where dep_stat2 = '兌現'"_s), 1);
    QCOMPARE(count(db, u"select count(*) from cash_op"_s), 1);
    QCOMPARE(banks::balance(db, kSeed, u"01"_s).value(), 1000.0);
}

void TestNotes::listsHaveATotalOrder()
{
    KORVESSA_TEST_DATABASE(t);
    addFixture(*t);
    const QSqlDatabase db = t->books();
    for (const QString& number : { u"N1"_s, u"N2"_s, u"N3"_s })
        registered(db, note(kR, number, 10));
    processed(db, kR, u"託收"_s, u"未處理"_s, u"01"_s, { u"N3"_s }, u"2024/05/09"_s);
    processed(db, kR, u"託收"_s, u"未處理"_s, u"01"_s, { u"N2"_s }, u"2024/05/08"_s);
    processed(db, kR, u"託收"_s, u"未處理"_s, u"01"_s, { u"N1"_s }, u"2024/05/08"_s);
    const auto [select, params] = notes::listSelect(kSeed);
    QStringList order;
    const auto rows = sql::rows(db, select, params).value();
    for (const QSqlRecord& r : rows)
        order.append(sql::text(r, u"dep_no"_s));
    QCOMPARE(order, (QStringList { u"D113050801"_s, u"D113050802"_s, u"D113050901"_s }));
    const auto [finder, finderParams] = notes::finderSelect(kSeed, kR, u"0508"_s);
    QCOMPARE(sql::rows(db, finder, finderParams).value().size(), 2);
}

QTEST_GUILESS_MAIN(TestNotes)
#include "tst_db_notes.moc"
