/*
 * Turns bank operations (cash_op rows of deposit, withdrawal and transfer) and note processings
 * (che_det rows) into two-line transfer vouchers. bankSelect and noteSelect build the listing
 * queries, and bankRows and noteRows map their results into BankRow and NoteRow. bankDocuments and
 * noteDocuments take the listed rows that have no voucher number and re-read what those rows
 * depend on across their whole date span at once. Each open row becomes one transfer::Document: a
 * table, plus a condition and parameters that locate the row to mark, plus either a refusal text
 * or the voucher. transferBank and transferNotes pass these to transfer::generate, and clearBank
 * and clearNote remove a mark through the same row condition.
 */
#include "core/transfer/banknotes.h"

#include "core/cashier/bankoperations.h"
#include "core/common/money.h"
#include "core/ledger/vouchers.h"
#include "core/notes/notestates.h"

#include <QHash>
#include <QSqlRecord>

#include <algorithm>

namespace korvessa::banknotes {

using namespace Qt::StringLiterals;

namespace {

const QString kCaption = u"資料錯誤"_s;
const QString kWide = u"　"_s; // the full-width blank of the summaries

QString deposit() { return QString::fromUtf8(bankops::kDeposit); }
QString withdrawal() { return QString::fromUtf8(bankops::kWithdrawal); }
QString bankTransfer() { return QString::fromUtf8(bankops::kTransfer); }

// A date counts as given only if something other than slashes, underscores and whitespace remains,
// so a blank date such as "  /  /  " adds no bound.
bool given(const QString& date)
{
    QString t = date;
    t.remove(u'/').remove(u'_');
    return !t.trimmed().isEmpty();
}

// Each bound is added only when given, with its own placeholder, so one limit, both or neither can
// apply to the column.
void addRange(QString& text, SqlParams& params, const QString& column, const QString& from, const QString& to)
{
    if (given(from)) {
        text += u" and "_s + column + u" >= :from"_s;
        params.append({ u":from"_s, from });
    }
    if (given(to)) {
        text += u" and "_s + column + u" <= :to"_s;
        params.append({ u":to"_s, to });
    }
}

// A deposit or withdrawal is the one row of its number; a transfer is
// marked on its outgoing row. The type is compared through coalesce so that
// the row is looked up by its number (ix_cash_op_no), not found by walking
// every row of its type.
const QString kBankCondition = u"comp = :comp and cop_No = :cop_No and coalesce(cop_type, '') = :cop_type"_s;
// A transfer is marked only on its outgoing row; its rows share a number, and the incoming one has
// cop_Lamou above zero.
const QString kTransferCondition = kBankCondition + u" and cop_Lamou <= 0"_s;
// A note line is found by its processing number and note number within the company.
const QString kNoteCondition = u"comp = :comp and det_depno = :det_depno and det_chno = :det_chno"_s;

// clearBank uses the condition chosen here as well, so marking and clearing reach the same row.
QString bankCondition(const BankRow& row)
{
    return row.type == bankTransfer() ? kTransferCondition : kBankCondition;
}
SqlParams bankParams(const QString& comp, const BankRow& row)
{
    // :cop_type is bound to the row's type as it stands; the coalesce in the condition lets a row
    // whose type is null match an empty type.
    return { { u":comp"_s, comp }, { u":cop_No"_s, row.number }, { u":cop_type"_s, row.type } };
}
SqlParams noteParams(const QString& comp, const NoteRow& row)
{
    return { { u":comp"_s, comp }, { u":det_depno"_s, row.processing }, { u":det_chno"_s, row.note } };
}

// The dates from the first to the last of the rows, for the reads that
// cover all of them at once.
template <typename Row> std::pair<QString, QString> spanOf(const QList<Row>& rows)
{
    // Dates compare as strings, so the span is right only for a date format that sorts as text; an
    // empty list yields two empty strings.
    QString first;
    QString last;
    for (const Row& r : rows) {
        if (first.isEmpty() || r.date < first)
            first = r.date;
        if (last.isEmpty() || r.date > last)
            last = r.date;
    }
    return { first, last };
}

// The rows of the bank-operation kinds as they are now: the main row of a
// number (a deposit, a withdrawal, a transfer's outgoing row) and the
// incoming row of a transfer.
struct Movements {
    // Keyed by number only. A later row with the same number, of the same or a later type in the
    // read, replaces the earlier one, and bankDocuments then refuses the listed row if the type or
    // date differs.
    QHash<QString, BankRow> main; // by cop_No
    QHash<QString, BankRow> incoming;
};

// The rows of `types` dated from `from` to `to`, each type read through
// its index (ix_cash_op_type).
Result<Movements> readMovements(
    const QSqlDatabase& db, const QString& comp, const QStringList& types, const QString& from, const QString& to)
{
    Movements m;
    // One query per distinct type, each bounded by the span.
    for (const QString& type : types) {
        auto rows = sql::exec(db,
            u"select cop_type, cop_dat, cop_No, cop_BID, cop_BAcc, cop_BName, cop_cur, cop_num, cop_for, cop_amou,"
            u" cop_Lamou, finc_no from cash_op where comp = :comp and cop_type = :type and cop_dat >= :from"
            u" and cop_dat <= :to"_s,
            { { u":comp"_s, comp }, { u":type"_s, type }, { u":from"_s, from }, { u":to"_s, to } });
        if (!rows)
            return rows.refusal();
        QSqlQuery& q = *rows;
        while (q.next()) {
            // A null cop_num is read as a rate of 1, as bankRow does, and finc_no is trimmed into
            // the voucher number.
            BankRow r { q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                q.value(4).toString(), q.value(5).toString(), q.value(6).toString(),
                q.value(7).isNull() ? 1.0 : q.value(7).toDouble(), q.value(8).toString(), q.value(9).toDouble(),
                q.value(11).toString().trimmed() };
            // A transfer row with a positive cop_Lamou is the incoming side; every other row, a
            // transfer's outgoing one included, goes into main.
            const bool in = r.type == bankTransfer() && q.value(10).toDouble() > 0;
            (in ? m.incoming : m.main).insert(r.number, r);
        }
    }
    return m;
}

// A voucher of the transfer dated and entered on the document's date.
vouchers::Voucher transferVoucher(
    const QString& comp, const QString& userName, const vouchers::Currency& currency, const QString& date)
{
    vouchers::Voucher v;
    v.comp = comp;
    v.user = userName;
    v.date = date;
    // The entry date is set to the document date as well.
    v.enteredOn = date;
    v.type = QString::fromUtf8(vouchers::kTransferType);
    vouchers::setCurrency(v, currency);
    return v;
}

// The ledger account of every bank of the company (finc_acc), by bank_no.
Result<QHash<QString, QString>> bankAccounts(const QSqlDatabase& db, const QString& comp)
{
    auto rows = sql::rows(db, u"select bank_no, finc_acc from bank where comp = :comp"_s, { { u":comp"_s, comp } });
    if (!rows)
        return rows.refusal();
    QHash<QString, QString> accounts;
    for (const QSqlRecord& r : *rows)
        accounts.insert(sql::text(r, u"bank_no"_s), sql::text(r, u"finc_acc"_s).trimmed());
    return accounts;
}

QString missingBank(const QString& bank) { return u"銀行「%1」不在銀行資料中！"_s.arg(bank); }
QString bankWithoutAccount(const QString& bank) { return u"銀行「%1」沒有設定會計科目！"_s.arg(bank); }

// "存款　金額：USD 100.00　匯率：30.00"
QString amountText(const QString& verb, const QString& currency, const QString& amount, double rate)
{
    return verb + kWide + u"金額："_s + currency + u' ' + amount + kWide + u"匯率："_s + money::format(rate, u"%.2f"_s);
}
QString formatted(double amount, const QString& pattern)
{
    // A blank pattern falls back to "%.2f".
    return money::format(amount, pattern.trimmed().isEmpty() ? u"%.2f"_s : pattern);
}

// Bank vouchers are built in this currency at rate 1 with the "%.0f" pattern; foreign amounts
// appear only in the line summaries.
const vouchers::Currency kLocal { u"NT"_s, 1, u"%.0f"_s };

} // namespace

const QStringList& bankTypes()
{
    static const QStringList list = { deposit(), withdrawal(), bankTransfer() };
    return list;
}

const QStringList& noteChoices()
{
    static const QStringList list = { u"應收兌現"_s, u"應付兌現"_s, u"應收調整"_s, u"應付調整"_s };
    return list;
}

BankRow bankRow(const Values& value)
{
    // As in readMovements, a null rate defaults to 1.
    const QVariant rate = value(u"cop_num"_s);
    return { value(u"cop_type"_s).toString(), value(u"cop_dat"_s).toString(), value(u"cop_No"_s).toString(),
        value(u"cop_BID"_s).toString(), value(u"cop_BAcc"_s).toString(), value(u"cop_BName"_s).toString(),
        value(u"cop_cur"_s).toString(), rate.isNull() ? 1.0 : rate.toDouble(), value(u"cop_for"_s).toString(),
        value(u"cop_amou"_s).toDouble(), value(u"finc_no"_s).toString().trimmed() };
}

NoteRow noteRow(const Values& value)
{
    return { value(u"det_type"_s).toString(), value(u"det_stat2"_s).toString(), value(u"det_dat"_s).toString(),
        value(u"det_depno"_s).toString(), value(u"det_chno"_s).toString(), value(u"det_chamou"_s).toDouble(),
        value(u"finc_no"_s).toString().trimmed() };
}

Result<std::pair<QString, SqlParams>> bankSelect(
    const QString& comp, const QString& type, const QString& from, const QString& to)
{
    // A type outside bankTypes is refused as a rule before any query text is built.
    if (!bankTypes().contains(type))
        return Refusal::rule(kCaption, u"單據別「%1」不是銀行作業！"_s.arg(type));
    QString text = u"select * from cash_op where comp = :comp and cop_type = :type"_s;
    SqlParams params { { u":comp"_s, comp }, { u":type"_s, type } };
    addRange(text, params, u"cop_dat"_s, from, to);
    // Only a transfer's outgoing row is listed, the same row kTransferCondition marks.
    if (type == bankTransfer())
        text += u" and cop_Lamou <= 0"_s;
    text += u" order by cop_dat, cop_No"_s;
    return std::pair { text, params };
}

Result<std::pair<QString, SqlParams>> noteSelect(
    const QString& comp, const QString& choice, const QString& from, const QString& to)
{
    if (!noteChoices().contains(choice))
        return Refusal::rule(kCaption, u"單據別「%1」不是票據作業！"_s.arg(choice));
    QString text = u"select * from che_det where comp = :comp and det_type = :kind and det_stat2 like :operation"_s;
    // A choice splits into kind and operation: "應收兌現" gives det_type "應收票據" and det_stat2 like
    // "%兌現", which matches any status ending in those two characters.
    SqlParams params { { u":comp"_s, comp }, { u":kind"_s, QString(choice.left(2) + u"票據"_s) },
        { u":operation"_s, QString(u'%' + choice.right(2)) } };
    addRange(text, params, u"det_dat"_s, from, to);
    text += u" order by det_dat, det_depno, det_chno"_s;
    return std::pair { text, params };
}

Result<QList<BankRow>> bankRows(
    const QSqlDatabase& db, const QString& comp, const QString& type, const QString& from, const QString& to)
{
    auto select = bankSelect(comp, type, from, to);
    if (!select)
        return select.refusal();
    // Fields are read by column name through sql::field, so select * works whatever the column
    // order.
    auto rows = sql::rows(db, select->first, select->second);
    if (!rows)
        return rows.refusal();
    QList<BankRow> list;
    list.reserve(rows->size());
    for (const QSqlRecord& r : std::as_const(*rows))
        list.append(bankRow([&r](const QString& column) { return sql::field(r, column); }));
    return list;
}

Result<QList<NoteRow>> noteRows(
    const QSqlDatabase& db, const QString& comp, const QString& choice, const QString& from, const QString& to)
{
    auto select = noteSelect(comp, choice, from, to);
    if (!select)
        return select.refusal();
    auto rows = sql::rows(db, select->first, select->second);
    if (!rows)
        return rows.refusal();
    QList<NoteRow> list;
    list.reserve(rows->size());
    for (const QSqlRecord& r : std::as_const(*rows))
        list.append(noteRow([&r](const QString& column) { return sql::field(r, column); }));
    return list;
}

Result<QList<transfer::Document>> bankDocuments(const QSqlDatabase& db, const QString& comp, const QString& userName,
    const QList<BankRow>& rows, const Accounts& accounts)
{
    // Only rows with no voucher number get a document; rows already transferred are added to
    // skipped by run instead.
    QList<BankRow> open;
    for (const BankRow& r : rows) {
        if (r.voucherNo.isEmpty())
            open.append(r);
    }
    QList<transfer::Document> documents;
    if (open.isEmpty())
        return documents;
    // Bank accounts are read once, and only when some row is open; a failed read refuses the whole
    // batch.
    auto banks = bankAccounts(db, comp);
    if (!banks)
        return banks.refusal();
    // The rows as they are now: the list may have been loaded before
    // someone changed an operation.
    const auto [first, last] = spanOf(open);
    // Distinct types in first-seen order, each read once by readMovements.
    QStringList types;
    for (const BankRow& r : std::as_const(open)) {
        if (!types.contains(r.type))
            types.append(r.type);
    }
    auto now = readMovements(db, comp, types, first, last);
    if (!now)
        return now.refusal();

    documents.reserve(open.size());
    for (const BankRow& listed : std::as_const(open)) {
        transfer::Document doc;
        // Every document, refused or not, gets its label and row condition.
        doc.label = listed.date + u' ' + listed.type + u' ' + listed.number;
        doc.table = u"cash_op"_s;
        doc.condition = bankCondition(listed);
        doc.params = bankParams(comp, listed);
        const auto current = now->main.constFind(listed.number);
        // The listed row must still exist under its number with the same type and date; otherwise
        // it is refused rather than built from old values.
        if (current == now->main.constEnd() || current->type != listed.type || current->date != listed.date) {
            doc.refusal = u"單據已被其他使用者刪除或修改，請重新載入！"_s;
            documents.append(doc);
            continue;
        }
        const BankRow& row = *current;
        // The voucher is built from these values: an operation changed
        // before the mark is made (its rows written again) is not marked
        // with it. The bank goes through coalesce as the type does, so that
        // the bank's index (ix_cash_op_bid) is not walked instead.
        doc.condition += u" and coalesce(cop_BID, '') = :cop_BID and coalesce(cop_amou, 0) = :cop_amou"
                         u" and coalesce(cop_num, 1) = :cop_num"_s;
        // These values come from the re-read row, so the mark only lands if the row still holds
        // them when it is written.
        doc.params += { { u":cop_BID"_s, row.bank }, { u":cop_amou"_s, row.amount }, { u":cop_num"_s, row.rate } };
        const bool isTransfer = row.type == bankTransfer();
        // in stays null for deposits and withdrawals; a transfer with no incoming row is refused.
        const BankRow* in = nullptr;
        if (isTransfer) {
            const auto it = now->incoming.constFind(row.number);
            if (it == now->incoming.constEnd()) {
                doc.refusal = u"找不到轉入銀行的資料！"_s;
                documents.append(doc);
                continue;
            }
            in = &*it;
        }
        // The accounts of the banks, refused when a bank has none.
        QString outAccount;
        QString inAccount;
        // The second pair has a null bank unless this is a transfer, and is then skipped. The
        // first refusal stops the loop, so only one bank is named.
        for (auto [bank, account] : { std::pair { &row.bank, &outAccount }, std::pair { in ? &in->bank : nullptr,
                                          &inAccount } }) {
            if (!bank)
                continue;
            const auto found = banks->constFind(*bank);
            if (found == banks->constEnd())
                doc.refusal = missingBank(*bank);
            else if (found->isEmpty())
                doc.refusal = bankWithoutAccount(*bank);
            else
                *account = *found;
            if (doc.refusal)
                break;
        }
        if (doc.refusal) {
            documents.append(doc);
            continue;
        }
        // Each side converts with its own rate; outside transfers inLocal is simply local.
        auto local = money::localAmount(row.amount, row.rate);
        auto inLocal = in ? money::localAmount(in->amount, in->rate) : local;
        if (!local || !inLocal) {
            // If both conversions failed, the outgoing side's refusal text is the one used.
            doc.refusal = (!local ? local : inLocal).refusal().text;
            documents.append(doc);
            continue;
        }

        vouchers::Voucher& v = doc.voucher;
        v = transferVoucher(comp, userName, kLocal, row.date);
        // A deposit and a withdrawal get the cash voucher types shown; a transfer keeps the
        // transfer type.
        v.type = row.type == deposit() ? u"現金支出"_s : row.type == withdrawal() ? u"現金收入"_s
                                                                                  : QString::fromUtf8(vouchers::kTransferType);
        // The voucher summary is cut to 50 characters, as is each line's summary below.
        v.summary = QString(row.date + row.bankName + u' ' + row.type + kWide + u"傳票轉入"_s).left(50);
        const QString verb = row.type == deposit() ? u"存款"_s : row.type == withdrawal() ? u"提款"_s : u"轉出"_s;

        vouchers::Line first = vouchers::newLine(v, 0);
        first.account = outAccount;
        first.summary = amountText(verb, row.currency, formatted(row.amount, row.pattern), row.rate).left(50);
        first.sourceNo = row.number;
        vouchers::Line second = vouchers::newLine(v, 1);
        second.sourceNo = row.number;
        if (isTransfer) {
            second.account = inAccount;
            second.summary = amountText(u"轉入"_s, in->currency, formatted(in->amount, in->pattern), in->rate).left(50);
        } else {
            second.account = accounts.cash.trimmed();
            // The cash side shows the local amount in NT at rate 1.
            second.summary = amountText(verb, u"NT"_s, QString::number(*local), 1).left(50);
        }
        // A deposit debits the bank; a withdrawal and a transfer's outgoing
        // side credit it.
        if (row.type == deposit()) {
            first.debit = double(*local);
            second.credit = double(*local);
        } else {
            first.credit = double(*local);
            // For a transfer the debit uses the incoming row's own local amount; for a withdrawal
            // inLocal equals local.
            second.debit = double(*inLocal);
        }
        v.lines = { first, second };
        documents.append(doc);
    }
    return documents;
}

Result<QList<transfer::Document>> noteDocuments(const QSqlDatabase& db, const QString& comp, const QString& userName,
    const QList<NoteRow>& rows, const Accounts& accounts)
{
    QList<NoteRow> open;
    for (const NoteRow& r : rows) {
        if (r.voucherNo.isEmpty())
            open.append(r);
    }
    QList<transfer::Document> documents;
    if (open.isEmpty())
        return documents;
    // The processings' banks come from a join inside the processing read, not from a separate bank
    // read.
    const auto [first, last] = spanOf(open);

    // The processings with their bank's ledger account, the rate of the
    // movements they wrote, and the currencies.
    struct Processing {
        QString bank;
        QString currency;
        QString account;
        // Tells a processing whose bank row is missing apart from one whose bank has a blank
        // account.
        bool bankFound = false;
        // Stays empty when no movement of the processing carries a rate.
        std::optional<double> rate;
    };
    QHash<QString, Processing> processings;
    {
        // Only processings dated within the notes' span are read, so a note whose processing is
        // dated outside it is refused as not found.
        auto read = sql::exec(db,
            u"select dep_no, dep_bank, dep_cur, bank.bank_no, bank.finc_acc from che_dep"
            u" left join bank on bank.comp = che_dep.comp and bank.bank_no = che_dep.dep_bank"
            u" where che_dep.comp = :comp and dep_dat >= :from and dep_dat <= :to"_s,
            { { u":comp"_s, comp }, { u":from"_s, first }, { u":to"_s, last } });
        if (!read)
            return read.refusal();
        while (read->next()) {
            processings.insert(read->value(0).toString(),
                { read->value(1).toString(), read->value(2).toString(), read->value(4).toString().trimmed(),
                    !read->value(3).isNull(), std::nullopt });
        }
    }
    {
        // Note processing writes its movements under its own number, typed
        // "應收-" or "應付-" and its operation; they all carry the bank
        // currency's rate of the day of the processing.
        QStringList types;
        for (const NoteRow& r : std::as_const(open)) {
            // Example: kind "應收票據" with operation "兌現" gives the type "應收-兌現".
            const QString type = r.kind.left(2) + u'-' + r.operation;
            if (!types.contains(type))
                types.append(type);
        }
        for (const QString& type : std::as_const(types)) {
            // max(cop_num) per number picks the processing's rate while skipping nulls; numbers
            // that match no processing read above are ignored.
            auto read = sql::exec(db,
                u"select cop_No, max(cop_num) from cash_op where comp = :comp and cop_type = :type"
                u" and cop_dat >= :from and cop_dat <= :to group by cop_No"_s,
                { { u":comp"_s, comp }, { u":type"_s, type }, { u":from"_s, first }, { u":to"_s, last } });
            if (!read)
                return read.refusal();
            while (read->next()) {
                auto it = processings.find(read->value(0).toString());
                if (it != processings.end() && !read->value(1).isNull())
                    it->rate = read->value(1).toDouble();
            }
        }
    }
    // The company's currencies, indexed by code for the processing's currency.
    auto currencies = vouchers::currencies(db, comp);
    if (!currencies)
        return currencies.refusal();
    QHash<QString, vouchers::Currency> currencyByCode;
    for (const vouchers::Currency& c : std::as_const(*currencies))
        currencyByCode.insert(c.code, c);

    const QString receivable = QString::fromUtf8(notes::kReceivable);
    documents.reserve(open.size());
    for (const NoteRow& row : std::as_const(open)) {
        transfer::Document doc;
        // Only the last two characters of the status decide the operation.
        const QString operation = row.operation.right(2);
        doc.label = row.date + u' ' + row.kind + row.operation + u' ' + row.processing + u" 票號："_s + row.note;
        doc.table = u"che_det"_s;
        doc.condition = kNoteCondition;
        doc.params = noteParams(comp, row);
        const auto p = processings.constFind(row.processing);
        // The currency is looked up only when the processing exists; the ordered checks below
        // report only the first problem found.
        const auto currency = p == processings.constEnd() ? currencyByCode.constEnd()
                                                          : currencyByCode.constFind(p->currency);
        if (p == processings.constEnd())
            doc.refusal = u"找不到票據處理單 %1！"_s.arg(row.processing);
        else if (!p->bankFound)
            doc.refusal = missingBank(p->bank);
        else if (p->account.isEmpty())
            doc.refusal = bankWithoutAccount(p->bank);
        else if (currency == currencyByCode.constEnd())
            doc.refusal = u"幣別「%1」不在幣別資料中！"_s.arg(p->currency);
        else if (operation != u"兌現"_s && operation != u"調整"_s)
            doc.refusal = u"作業類別「%1」不轉入傳票！"_s.arg(row.operation);
        if (doc.refusal) {
            documents.append(doc);
            continue;
        }
        // The movement's rate replaces the currency's own only when one was found; either is then
        // rounded, e.g. 30.456 to 30.46.
        vouchers::Currency cur = *currency;
        // The rate of the day the bank moved, as the lines show it: two decimals.
        cur.rate = money::round(p->rate.value_or(cur.rate), u"%.2f"_s);

        vouchers::Voucher& v = doc.voucher;
        v = transferVoucher(comp, userName, cur, row.date);
        const QString what = row.kind + operation;
        v.summary = QString(what + u"產生傳票"_s + kWide + u"票號："_s + row.note + kWide + u"轉入"_s).left(50);

        const bool isReceivable = row.kind == receivable;
        // Receivable notes use accounts.receivable, and every other kind uses accounts.payable.
        const QString notesAccount = (isReceivable ? accounts.receivable : accounts.payable).trimmed();
        // 應收兌現 and 應付調整 debit the bank; 應付兌現 and 應收調整 credit it.
        const bool bankDebited = isReceivable == (operation == u"兌現"_s);
        vouchers::Line debit = vouchers::newLine(v, 0);
        vouchers::Line credit = vouchers::newLine(v, 1);
        debit.account = bankDebited ? p->account : notesAccount;
        credit.account = bankDebited ? notesAccount : p->account;
        // The note amount is rounded to the currency's pattern and put on both lines, so the two
        // lines carry the same amount.
        const double amount = money::round(row.amount, cur.pattern);
        debit.debit = amount;
        credit.credit = amount;
        for (vouchers::Line* l : { &debit, &credit }) {
            l->summary = QString(what + kWide + u"票號："_s + row.note).left(50);
            // Both lines carry the processing number as their source, not the note number.
            l->sourceNo = row.processing;
        }
        v.lines = { debit, credit };
        documents.append(doc);
    }
    return documents;
}

namespace {

template <typename Row>
Result<transfer::Summary> run(const QSqlDatabase& db, const QList<Row>& rows,
    const Result<QList<transfer::Document>>& documents, const transfer::Options& options)
{
    // A refusal while building the documents ends the run before anything is generated.
    if (!documents)
        return documents.refusal();
    auto summary = transfer::generate(db, *documents, options);
    if (summary) {
        // Rows that already had a voucher number were left out of the documents; they are added to
        // skipped so the summary counts every row given.
        summary->skipped += int(std::count_if(
            rows.begin(), rows.end(), [](const Row& r) { return !r.voucherNo.isEmpty(); }));
    }
    return summary;
}

} // namespace

Result<transfer::Summary> transferBank(const QSqlDatabase& db, const QString& comp, const QString& userName,
    const QList<BankRow>& rows, const Accounts& accounts, const transfer::Options& options)
{
    // The documents are built before run starts, as its argument.
    return run(db, rows, bankDocuments(db, comp, userName, rows, accounts), options);
}

Result<transfer::Summary> transferNotes(const QSqlDatabase& db, const QString& comp, const QString& userName,
    const QList<NoteRow>& rows, const Accounts& accounts, const transfer::Options& options)
{
    return run(db, rows, noteDocuments(db, comp, userName, rows, accounts), options);
}

Status clearBank(const QSqlDatabase& db, const QString& comp, const BankRow& row, bool deleteVoucher)
{
    // A row with no voucher number has nothing to clear, so success is returned without touching
    // the database.
    if (row.voucherNo.isEmpty())
        return {};
    // Uses bankCondition without the bank, amount and rate clauses added when marking, so a mark
    // is cleared even after those values change.
    return transfer::clearMark(
        db, comp, row.voucherNo, u"cash_op"_s, bankCondition(row), bankParams(comp, row), deleteVoucher);
}

Status clearNote(const QSqlDatabase& db, const QString& comp, const NoteRow& row, bool deleteVoucher)
{
    if (row.voucherNo.isEmpty())
        return {};
    // The row is found by the same processing and note condition used when marking.
    return transfer::clearMark(db, comp, row.voucherNo, u"che_det"_s, kNoteCondition, noteParams(comp, row), deleteVoucher);
}

} // namespace korvessa::banknotes
