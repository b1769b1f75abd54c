/*
 * Checks how ledger vouchers are made from bank operations and from note processing lines. Each
 * case uses a fresh test database. It saves source rows through bankops::save, notes::save or
 * direct inserts, then lists them with banknotes::bankRows or noteRows over all of 2024. It hands
 * those rows to transferBank or transferNotes, reads the voucher back with vouchers::load, and
 * checks its header, its lines and the number written back to the source row. init must run before
 * each case: it replaces the database and adds the currency, banks, customer and drawee bank that
 * the cases rely on. Other cases cover reruns, clearing, refusals, exchange rates and two
 * concurrent workers.
 */
#include "core/cashier/bankoperations.h"
#include "core/common/dates.h"
#include "core/db/seed.h"
#include "core/db/sql.h"
#include "core/ledger/vouchers.h"
#include "core/notes/noteprocessing.h"
#include "core/notes/noteregister.h"
#include "core/notes/notestates.h"
#include "core/transfer/banknotes.h"
#include "support/testdatabase.h"

#include <QtTest>

using namespace korvessa;
using namespace korvessa::test;
using namespace Qt::StringLiterals;

namespace {

const QString kSeed = QString::fromUtf8(kSeedCompany);
const QString kDeposit = QString::fromUtf8(bankops::kDeposit);
const QString kWithdrawal = QString::fromUtf8(bankops::kWithdrawal);
const QString kTransfer = QString::fromUtf8(bankops::kTransfer);
// The listing range passed to bankRows and noteRows; every date used by the cases falls inside it.
const QString kFrom = u"2024/01/01"_s;
const QString kTo = u"2024/12/31"_s;

// Banks 01 (NT, ledger account 1102), 02 (NT, 1104), 03 (USD at 30, 1105)
// and 04 (NT, without a ledger account); a customer and a drawee bank for
// notes.
void addFixture(TestDatabase& t)
{
    // USD is stored with rate 30 and two decimals, which gives the 30.00 rate and the 100.00
    // amount expected for bank 03 in the USD transfer case.
    t.exec(u"insert into cuery (comp, cuery_no, cuery_num, cuery_dec, cuery_for) values ('%1', 'USD', 30, 2, '%.2f')"_s
               .arg(kSeed));
    // Bank 04 gets an empty finc_acc, which the refusal cases use for a bank without a ledger
    // account.
    for (const auto& [no, cur, account] : QList<std::tuple<QString, QString, QString>> { { u"01"_s, u"NT"_s, u"1102"_s },
             { u"02"_s, u"NT"_s, u"1104"_s }, { u"03"_s, u"USD"_s, u"1105"_s }, { u"04"_s, u"NT"_s, QString() } }) {
        t.exec(u"insert into bank (comp, bank_no, bank_name, bank_acc, bank_cur, finc_acc)"
               u" values ('%1', '%2', '銀行%2', 'A-%2', '%3', '%4')"_s.arg(kSeed, no, cur, account));
    }
    t.exec(u"insert into custom (cus_no, cus_name) values ('C1', '客戶一')"_s);
    t.exec(u"insert into not_bank (comp, not_no, not_name) values ('%1', '004', '臺灣銀行')"_s.arg(kSeed));
}

// Saves one operation dated date on bank, with toBank as the incoming leg for a transfer. Returns
// the new number, or an empty string after logging the refusal text. The bank must be one of the
// fixture's, since the leg lookup is used without a check.
QString operate(const QSqlDatabase& db, const QString& type, const QString& date, const QString& bank, double amount,
    const QString& toBank = {}, double toAmount = 0)
{
    bankops::Operation op = bankops::newOperation(kSeed, u"admin"_s, date);
    op.type = type;
    op.out = bankops::bankLeg(db, kSeed, bank).value();
    op.out.amount = amount;
    // Only transfers set an incoming leg; for deposits and withdrawals op.in stays as newOperation
    // made it.
    if (!toBank.isEmpty()) {
        op.in = bankops::bankLeg(db, kSeed, toBank).value();
        op.in.amount = toAmount;
    }
    auto no = bankops::save(db, op);
    if (!no)
        qWarning() << no.refusal().text;
    return no ? *no : QString();
}

// A processing line written as note processing writes it, without a bank
// movement (the rate is then the currency's).
void addProcessingLine(TestDatabase& t, const QString& kind, const QString& operation, const QString& number,
    const QString& note, double amount, const QString& bank = u"01"_s, const QString& currency = u"NT"_s)
{
    // The che_dep header and the che_det detail share the number, and the amount is both the total
    // and the detail amount. The fixed date 2024/05/10 is why noteVouchers expects F240510001.
    t.exec(u"insert into che_dep (comp, dep_no, dep_dat, dep_type, dep_bank, dep_cur, dep_stat2, dep_tol)"
           u" values ('%1', '%2', '2024/05/10', '%3', '%4', '%5', '%6', %7)"_s.arg(
               kSeed, number, kind, bank, currency, operation, QString::number(amount)));
    t.exec(u"insert into che_det (comp, det_chno, det_depno, det_chamou, det_stat2, det_type, det_dat, det_pro)"
           u" values ('%1', '%2', '%3', %4, '%5', '%6', '2024/05/10', '處理')"_s.arg(
               kSeed, note, number, QString::number(amount), operation, kind));
}

// Logs a refusal and returns an empty list, so the caller's size comparison fails instead of the
// test dereferencing a refused result.
QList<banknotes::BankRow> bankRows(const QSqlDatabase& db, const QString& type)
{
    auto rows = banknotes::bankRows(db, kSeed, type, kFrom, kTo);
    if (!rows)
        qWarning() << rows.refusal().text;
    return rows ? *rows : QList<banknotes::BankRow>();
}

QList<banknotes::NoteRow> noteRows(const QSqlDatabase& db, const QString& choice)
{
    auto rows = banknotes::noteRows(db, kSeed, choice, kFrom, kTo);
    if (!rows)
        qWarning() << rows.refusal().text;
    return rows ? *rows : QList<banknotes::NoteRow>();
}

// Returns a default Voucher when loading is refused or finds nothing, so the field comparisons
// fail instead of dereferencing an empty result.
vouchers::Voucher voucher(const QSqlDatabase& db, const QString& number)
{
    auto v = vouchers::load(db, kSeed, number);
    return v && *v ? **v : vouchers::Voucher();
}

// The query text must use :comp, which is bound to the seed company; the scalar result is
// dereferenced without a check.
int count(const QSqlDatabase& db, const QString& text)
{
    return sql::scalar(db, text, { { u":comp"_s, kSeed } })->toInt();
}

} // namespace

// Every slot runs on the database that init rebuilds, so no case sees rows left by another.
class TestBankNotes : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void bankVouchers_data();
    void bankVouchers();
    void numbersFollowTheDaysVouchers();
    void secondRunAndClearing();
    void operationChangedMeanwhileGetsNoStaleVoucher();
    void refusedRowsAreListedAndTheOthersMade_data();
    void refusedRowsAreListedAndTheOthersMade();
    void noteVouchers_data();
    void noteVouchers();
    void cashedNoteUsesTheMovementsRate();
    void twoUsersTransferringOneRangeMakeOneVoucherEach();

private:
    // Owned test database, replaced by init before every case.
    std::unique_ptr<TestDatabase> m_t;
};

void TestBankNotes::init()
{
    // Resetting first destroys the previous case's database before create makes the next one.
    m_t.reset();
    m_t = TestDatabase::create();
    QVERIFY(m_t);
    addFixture(*m_t);
}

void TestBankNotes::bankVouchers_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("bank");
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("toBank");
    QTest::addColumn<double>("toAmount");
    QTest::addColumn<QString>("voucherType");
    // account, debit, credit and summary of line 1, then of line 2
    QTest::addColumn<QStringList>("first");
    QTest::addColumn<QStringList>("second");
    QTest::addColumn<QString>("secondName");

    // A deposit debits the bank's ledger account and credits 1101 (庫存現金) in a 現金支出 voucher. The
    // withdrawal row below turns the sides round in a 現金收入 voucher.
    QTest::newRow("deposit") << kDeposit << u"01"_s << 1000.0 << QString() << 0.0 << u"現金支出"_s
                             << QStringList { u"1102"_s, u"1000"_s, u"0"_s, u"存款　金額：NT 1000　匯率：1.00"_s }
                             << QStringList { u"1101"_s, u"0"_s, u"1000"_s, u"存款　金額：NT 1000　匯率：1.00"_s }
                             << u"庫存現金"_s;
    QTest::newRow("withdrawal") << kWithdrawal << u"02"_s << 500.0 << QString() << 0.0 << u"現金收入"_s
                                << QStringList { u"1104"_s, u"0"_s, u"500"_s, u"提款　金額：NT 500　匯率：1.00"_s }
                                << QStringList { u"1101"_s, u"500"_s, u"0"_s, u"提款　金額：NT 500　匯率：1.00"_s }
                                << u"庫存現金"_s;
    // The USD transfer books the local value 100 × 30 = 3000 on both lines, while the outgoing
    // line's summary keeps the foreign amount and the rate.
    QTest::newRow("USD transfer") << kTransfer << u"03"_s << 100.0 << u"01"_s << 3000.0 << u"轉帳傳票"_s
                                  << QStringList { u"1105"_s, u"0"_s, u"3000"_s, u"轉出　金額：USD 100.00　匯率：30.00"_s }
                                  << QStringList { u"1102"_s, u"3000"_s, u"0"_s, u"轉入　金額：NT 3000　匯率：1.00"_s }
                                  << u"銀行存款"_s;
}

void TestBankNotes::bankVouchers()
{
    QFETCH(QString, type);
    QFETCH(QString, bank);
    QFETCH(double, amount);
    QFETCH(QString, toBank);
    QFETCH(double, toAmount);
    QFETCH(QString, voucherType);
    QFETCH(QStringList, first);
    QFETCH(QStringList, second);
    QFETCH(QString, secondName);
    const QSqlDatabase db = m_t->books();
    // Dated 2024/05/06, so the day's first voucher number F240506001 is expected.
    const QString number = operate(db, type, u"2024/05/06"_s, bank, amount, toBank, toAmount);
    QVERIFY(!number.isEmpty());
    const QList<banknotes::BankRow> rows = bankRows(db, type);
    QCOMPARE(rows.size(), 1); // a transfer by its outgoing row

    // With default accounts the cash line comes out as 1101, as the expected rows show.
    auto summary = banknotes::transferBank(db, kSeed, u"管理者"_s, rows, {});
    QVERIFY(summary.ok());
    QVERIFY2(summary->complete(), qPrintable(summary->text()));
    QCOMPARE(summary->numbers, QStringList { u"F240506001"_s });

    const vouchers::Voucher v = voucher(db, u"F240506001"_s);
    QCOMPARE(v.type, voucherType);
    QCOMPARE(v.date, u"2024/05/06"_s);
    QCOMPARE(v.enteredOn, u"2024/05/06"_s);
    QCOMPARE(v.user, u"管理者"_s);
    QCOMPARE(v.currency, u"NT"_s);
    QCOMPARE(v.summary, u"2024/05/06銀行%1 %2　傳票轉入"_s.arg(bank, type));
    QCOMPARE(v.debitCount, 1);
    QCOMPARE(v.creditCount, 1);
    // One side of each line is zero, so debit plus credit of the first line is the voucher amount,
    // e.g. 0 + 3000 for the USD transfer.
    const double total = first.at(1).toDouble() + first.at(2).toDouble();
    QCOMPARE(v.debitTotal, total);
    QCOMPARE(v.creditTotal, total);
    QCOMPARE(v.lines.size(), 2);
    for (int i = 0; i < 2; ++i) {
        const vouchers::Line& l = v.lines.at(i);
        const QStringList& expected = i == 0 ? first : second;
        QCOMPARE(l.account, expected.at(0));
        QCOMPARE(l.debit, expected.at(1).toDouble());
        QCOMPARE(l.credit, expected.at(2).toDouble());
        // Local amounts are whole numbers, compared against the same expected text read as
        // toLongLong.
        QCOMPARE(l.localDebit, expected.at(1).toLongLong());
        QCOMPARE(l.localCredit, expected.at(2).toLongLong());
        QCOMPARE(l.summary, expected.at(3));
        QCOMPARE(l.sourceNo, number);
    }
    QCOMPARE(v.lines.at(1).name, secondName);
    // The source row holds the number; a transfer's incoming row does not.
    QCOMPARE(bankRows(db, type).first().voucherNo, u"F240506001"_s);
    // Counting cash_op rows by voucher number checks that the write-back touched one row only.
    QCOMPARE(count(db, u"select count(*) from cash_op where comp = :comp and finc_no = 'F240506001'"_s), 1);
}

void TestBankNotes::numbersFollowTheDaysVouchers()
{
    const QSqlDatabase db = m_t->books();
    // An existing F240506004 on the same day makes the next numbers 005 and 006, so numbering
    // continues after the day's existing voucher rather than starting at 001.
    m_t->exec(u"insert into fincm (comp, finm_no, finm_dat, finm_type, finm_cur) values ('%1', 'F240506004',"
              u" '2024/05/06', '轉帳傳票', 'NT')"_s.arg(kSeed));
    operate(db, kDeposit, u"2024/05/06"_s, u"01"_s, 10);
    operate(db, kDeposit, u"2024/05/06"_s, u"02"_s, 20);
    auto summary = banknotes::transferBank(db, kSeed, u"管理者"_s, bankRows(db, kDeposit), {});
    QVERIFY(summary.ok());
    QCOMPARE(summary->numbers, QStringList({ u"F240506005"_s, u"F240506006"_s }));
}

void TestBankNotes::secondRunAndClearing()
{
    const QSqlDatabase db = m_t->books();
    // The first transfer is made and written back before a second one, dated the next day, is
    // saved. The rerun then makes only the new one and skips the row that already holds a number.
    operate(db, kTransfer, u"2024/05/06"_s, u"01"_s, 100, u"02"_s, 100);
    QCOMPARE(banknotes::transferBank(db, kSeed, u"管理者"_s, bankRows(db, kTransfer), {})->made, 1);
    operate(db, kTransfer, u"2024/05/07"_s, u"02"_s, 50, u"01"_s, 50);

    const QList<banknotes::BankRow> rows = bankRows(db, kTransfer);
    auto again = banknotes::transferBank(db, kSeed, u"管理者"_s, rows, {});
    QCOMPARE(again->made, 1);
    QCOMPARE(again->skipped, 1);
    QCOMPARE(again->numbers, QStringList { u"F240507001"_s });
    // A list loaded before the runs still makes nothing twice.
    QList<banknotes::BankRow> stale = rows;
    // Blanking voucherNo in the copies still leads to both rows being skipped, so the check does
    // not rest on the numbers carried in the list.
    for (banknotes::BankRow& r : stale)
        r.voucherNo.clear();
    auto third = banknotes::transferBank(db, kSeed, u"管理者"_s, stale, {});
    QCOMPARE(third->made, 0);
    QCOMPARE(third->skipped, 2);

    // Clearing takes the voucher with it, or does nothing.
    const banknotes::BankRow done = bankRows(db, kTransfer).first();
    QCOMPARE(done.voucherNo, u"F240506001"_s);
    // The last argument decides whether the voucher goes too: with false the clear is refused and
    // the number stays; with true the number is cleared and the fincm header row is removed.
    QVERIFY(!banknotes::clearBank(db, kSeed, done, false).ok());
    QCOMPARE(bankRows(db, kTransfer).first().voucherNo, u"F240506001"_s);
    QVERIFY(banknotes::clearBank(db, kSeed, done, true).ok());
    QCOMPARE(bankRows(db, kTransfer).first().voucherNo, QString());
    QCOMPARE(count(db, u"select count(*) from fincm where comp = :comp and finm_no = 'F240506001'"_s), 0);

    // After clearing, the row is made again, which leaves two vouchers in all, each referenced by
    // its own cash_op row.
    auto fourth = banknotes::transferBank(db, kSeed, u"管理者"_s, bankRows(db, kTransfer), {});
    QCOMPARE(fourth->made, 1);
    QCOMPARE(count(db, u"select count(*) from fincm where comp = :comp"_s), 2);
    QCOMPARE(count(db, u"select count(distinct finc_no) from cash_op where comp = :comp and finc_no <> ''"_s), 2);
}

void TestBankNotes::operationChangedMeanwhileGetsNoStaleVoucher()
{
    const QSqlDatabase db = m_t->books();
    const QString number = operate(db, kDeposit, u"2024/05/06"_s, u"01"_s, 1000);
    // bankDocuments prepares the vouchers without writing them; transfer::generate writes them
    // later, which leaves a gap in which the source operation can change.
    auto documents = banknotes::bankDocuments(db, kSeed, u"管理者"_s, bankRows(db, kDeposit), {});
    QVERIFY(documents.ok());
    QCOMPARE(documents->size(), 1);
    // Another user corrects the amount before the vouchers are written.
    bankops::Operation op = bankops::load(db, kSeed, number).value().value();
    op.out.amount = 1200;
    QVERIFY(bankops::save(db, op, number).ok());

    // The prepared document no longer matches the saved 1200 amount, so generate writes nothing. A
    // fresh transferBank run then makes the voucher with the corrected total.
    auto summary = transfer::generate(db, *documents);
    QVERIFY(summary.ok());
    QCOMPARE(summary->made, 0);
    QCOMPARE(count(db, u"select count(*) from fincm where comp = :comp"_s), 0);
    auto again = banknotes::transferBank(db, kSeed, u"管理者"_s, bankRows(db, kDeposit), {});
    QCOMPARE(again->made, 1);
    QCOMPARE(voucher(db, again->numbers.first()).debitTotal, 1200.0);
}

void TestBankNotes::refusedRowsAreListedAndTheOthersMade_data()
{
    QTest::addColumn<QString>("bank"); // of the deposit at fault; the other one is at 01
    QTest::addColumn<QString>("fault"); // run after both deposits are saved
    QTest::addColumn<QString>("cashAccount");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<int>("made");
    // Each case has one deposit at fault, numbered S113050601, and one good deposit at bank 01.
    // Faults tied to a single row still let the good one be made (made = 1).
    QTest::newRow("bank without a ledger account") << u"04"_s << QString() << u"1101"_s << u"銀行「04」沒有設定會計科目"_s << 1;
    QTest::newRow("bank account not in the chart")
        << u"02"_s << u"update bank set finc_acc = '1198' where bank_no = '02'"_s << u"1101"_s << u"會計科目 1198：無此會計科目"_s << 1;
    QTest::newRow("bank gone") << u"02"_s << u"delete from bank where bank_no = '02'"_s << u"1101"_s
                               << u"銀行「02」不在銀行資料中"_s << 1;
    // The typed account is the same for every row: all are refused.
    QTest::newRow("typed cash account unknown") << u"02"_s << QString() << u"1109"_s << u"會計科目 1109：無此會計科目"_s << 0;
    QTest::newRow("typed cash account has details") << u"02"_s << QString() << u"2193"_s << u"會計科目 2193：請輸入明細科目"_s << 0;
}

void TestBankNotes::refusedRowsAreListedAndTheOthersMade()
{
    QFETCH(QString, bank);
    QFETCH(QString, fault);
    QFETCH(QString, cashAccount);
    QFETCH(QString, reason);
    QFETCH(int, made);
    const QSqlDatabase db = m_t->books();
    // As the first save of the day, the faulty deposit is expected to be numbered S113050601, the
    // number the refusal text must name.
    QCOMPARE(operate(db, kDeposit, u"2024/05/06"_s, bank, 10), u"S113050601"_s);
    operate(db, kDeposit, u"2024/05/06"_s, u"01"_s, 20);
    // The fault is applied after both saves, so the operations exist and only the transfer meets
    // it.
    if (!fault.isEmpty())
        m_t->exec(fault);
    banknotes::Accounts accounts;
    accounts.cash = cashAccount;
    auto summary = banknotes::transferBank(db, kSeed, u"管理者"_s, bankRows(db, kDeposit), accounts);
    QVERIFY(summary.ok());
    QCOMPARE(summary->made, made);
    // Every row is either made or refused here, none skipped, so refused.size() = 2 − made.
    QCOMPARE(summary->refused.size(), 2 - made);
    QVERIFY(!summary->complete());
    const QString text = summary->text();
    // Each refusal line gives the date, the operation name and the number, then the reason.
    QVERIFY2(text.contains(u"2024/05/06 存款作業 S113050601："_s + reason), qPrintable(text));
    // Nothing of a refused row is written.
    QCOMPARE(count(db, u"select count(*) from fincm where comp = :comp"_s), made);
    QCOMPARE(count(db, u"select count(*) from cash_op where comp = :comp and finc_no <> ''"_s), made);
}

void TestBankNotes::noteVouchers_data()
{
    QTest::addColumn<QString>("choice");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("debit");
    QTest::addColumn<QString>("credit");
    // 應收兌現 loads both 兌現 and 貼借兌現 lines of receivable notes. Each adjustment choice books the
    // reverse of its cashing, e.g. 應收調整 debits 1141 where 應收兌現 credits it.
    QTest::newRow("應收兌現") << u"應收兌現"_s << u"應收票據"_s << u"兌現"_s << u"1102"_s << u"1141"_s;
    QTest::newRow("應收貼借兌現") << u"應收兌現"_s << u"應收票據"_s << u"貼借兌現"_s << u"1102"_s << u"1141"_s;
    QTest::newRow("應付兌現") << u"應付兌現"_s << u"應付票據"_s << u"兌現"_s << u"2141"_s << u"1102"_s;
    QTest::newRow("應收調整") << u"應收調整"_s << u"應收票據"_s << u"兌現調整"_s << u"1141"_s << u"1102"_s;
    QTest::newRow("應付調整") << u"應付調整"_s << u"應付票據"_s << u"兌現調整"_s << u"1102"_s << u"2141"_s;
}

void TestBankNotes::noteVouchers()
{
    QFETCH(QString, choice);
    QFETCH(QString, kind);
    QFETCH(QString, operation);
    QFETCH(QString, debit);
    QFETCH(QString, credit);
    const QSqlDatabase db = m_t->books();
    // D113051001, with amount 1234, is the only line that matches the choice; the next two differ
    // in operation or in kind.
    addProcessingLine(*m_t, kind, operation, u"D113051001"_s, u"N1"_s, 1234);
    // Other kinds and operations are not loaded with the choice.
    addProcessingLine(*m_t, kind, u"託收"_s, u"D113051002"_s, u"N2"_s, 1);
    addProcessingLine(*m_t, kind == u"應收票據"_s ? u"應付票據"_s : u"應收票據"_s, operation, u"D113051003"_s, u"N3"_s, 1);

    const QList<banknotes::NoteRow> rows = noteRows(db, choice);
    QCOMPARE(rows.size(), 1);
    auto summary = banknotes::transferNotes(db, kSeed, u"管理者"_s, rows, {});
    QVERIFY(summary.ok());
    QVERIFY2(summary->complete(), qPrintable(summary->text()));
    const vouchers::Voucher v = voucher(db, u"F240510001"_s);
    // Joins the kind with the last two characters of the operation, so 兌現 and 貼借兌現 both give 兌現,
    // and 兌現調整 gives 調整.
    const QString what = kind + operation.right(2);
    QCOMPARE(v.type, u"轉帳傳票"_s);
    QCOMPARE(v.summary, what + u"產生傳票　票號：N1　轉入"_s);
    QCOMPARE(v.lines.size(), 2);
    QCOMPARE(v.lines.at(0).account, debit);
    QCOMPARE(v.lines.at(0).debit, 1234.0);
    QCOMPARE(v.lines.at(1).account, credit);
    QCOMPARE(v.lines.at(1).credit, 1234.0);
    QCOMPARE(v.lines.at(1).summary, what + u"　票號：N1"_s);
    QCOMPARE(v.lines.at(0).sourceNo, u"D113051001"_s);
    // Names from the chart, for the notes accounts as for the bank's.
    for (const vouchers::Line& l : v.lines)
        QCOMPARE(l.name, l.account == u"1102"_s ? u"銀行存款"_s : kind);
    // The number is written back to the processing line that was listed.
    QCOMPARE(noteRows(db, choice).first().voucherNo, u"F240510001"_s);

    // 清除傳票編號 with the voucher, then a new voucher.
    QVERIFY(banknotes::clearNote(db, kSeed, noteRows(db, choice).first(), true).ok());
    QCOMPARE(count(db, u"select count(*) from fincm where comp = :comp"_s), 0);
    QCOMPARE(banknotes::transferNotes(db, kSeed, u"管理者"_s, noteRows(db, choice), {})->made, 1);
}

void TestBankNotes::cashedNoteUsesTheMovementsRate()
{
    const QSqlDatabase db = m_t->books();
    // A USD receivable note of 100.50 for customer C1 at drawee bank 004 is saved before it is
    // processed.
    notes::Note n = notes::newNote(kSeed, QString::fromUtf8(notes::kReceivable), u"admin"_s, u"2024/05/06"_s, u"USD"_s);
    n.number = u"N1"_s;
    n.amount = 100.50;
    n.counterparty = u"C1"_s;
    n.bank = u"004"_s;
    QVERIFY(notes::save(db, n).ok());
    // Two processings in order, 未處理 to 託收 and then 託收 to 兌現, each at bank 03 (USD, ledger 1105)
    // and each picking note N1 by number.
    for (const auto& [from, to] : { std::pair { u"未處理"_s, u"託收"_s }, std::pair { u"託收"_s, u"兌現"_s } }) {
        notes::Processing p = notes::newProcessing(kSeed, u"admin"_s, u"2024/05/10"_s);
        p.kind = QString::fromUtf8(notes::kReceivable);
        p.operation = to;
        p.from = from;
        p.bank = u"03"_s;
        p.notes = notes::pick(db, p, { u"N1"_s }).value();
        QVERIFY(notes::save(db, p).ok());
    }
    // The rate moves after the cashing; the voucher keeps the day's.
    m_t->exec(u"update cuery set cuery_num = 31 where cuery_no = 'USD'"_s);
    // A processing whose currency has gone from the currencies is refused.
    addProcessingLine(*m_t, u"應收票據"_s, u"兌現"_s, u"D113051099"_s, u"N9"_s, 5, u"03"_s, u"JPY"_s);

    auto summary = banknotes::transferNotes(db, kSeed, u"管理者"_s, noteRows(db, u"應收兌現"_s), {});
    QVERIFY(summary.ok());
    QCOMPARE(summary->made, 1);
    QCOMPARE(summary->refused.size(), 1);
    QVERIFY2(summary->text().contains(u"幣別「JPY」不在幣別資料中"_s), qPrintable(summary->text()));
    const vouchers::Voucher v = voucher(db, summary->numbers.first());
    QCOMPARE(v.currency, u"USD"_s);
    // The rate stays 30 although cuery now holds 31, so both local amounts are 100.50 × 30 = 3015.
    QCOMPARE(v.rate, 30.0);
    QCOMPARE(v.lines.at(0).account, u"1105"_s);
    QCOMPARE(v.lines.at(0).debit, 100.50);
    QCOMPARE(v.lines.at(0).localDebit, 3015);
    QCOMPARE(v.lines.at(1).account, u"1141"_s);
    QCOMPARE(v.lines.at(1).credit, 100.50);
    QCOMPARE(v.lines.at(1).localCredit, 3015);
    // debitTotal is in the voucher's currency, the foreign 100.50, not the local 3015.
    QCOMPARE(v.debitTotal, 100.50);
}

void TestBankNotes::twoUsersTransferringOneRangeMakeOneVoucherEach()
{
    const QSqlDatabase db = m_t->books();
    constexpr int kRows = 30;
    for (int i = 0; i < kRows; ++i)
        operate(db, kDeposit, dateText(QDate(2024, 5, 1).addDays(i % 3)), i % 2 ? u"01"_s : u"02"_s, 10 + i);
    const QList<banknotes::BankRow> rows = bankRows(db, kDeposit);
    QCOMPARE(rows.size(), kRows);

    // One slot per worker, indexed by the worker number the runner passes, so those numbers must
    // be 0 and 1; each worker writes only its own slot.
    std::vector<transfer::Summary> summaries(2);
    const QStringList failures = m_t->runConcurrently(2, [&](QSqlDatabase& own, int worker) {
        transfer::Options options;
        // Batches of 4 rows make each worker commit many times over the same 30 rows.
        options.batchSize = 4;
        auto summary = banknotes::transferBank(own, kSeed, u"user%1"_s.arg(worker), rows, {}, options);
        if (!summary)
            return summary.refusal().text;
        summaries[worker] = *summary;
        // A worker fails the test only through a refusal; skipped rows are expected.
        return summary->refused.isEmpty() ? QString() : summary->text();
    });
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join(u'\n')));
    // Every row is made by exactly one worker and skipped by the other: made sums to 30, skipped
    // sums to 30, and all 30 vouchers are joined from cash_op.
    QCOMPARE(summaries.at(0).made + summaries.at(1).made, kRows);
    QCOMPARE(summaries.at(0).skipped + summaries.at(1).skipped, kRows);
    QCOMPARE(count(db, u"select count(*) from fincm where comp = :comp"_s), kRows);
    QCOMPARE(count(db, u"select count(*) from cash_op c join fincm m on m.comp = c.comp and m.finm_no = c.finc_no"
                       u" where c.comp = :comp"_s),
        kRows);
}

QTEST_GUILESS_MAIN(TestBankNotes)
#include "tst_db_banknotes.moc"
