/*
 * Moves a batch of notes (rows of che) of one kind from a starting state to an operation's state
 * at one bank, and records the batch as a che_dep header with one che_det line per note. pick()
 * checks typed note numbers against the header and the bank's currency and remembers each note's
 * state, state date and amount. save() re-reads those notes inside one transaction, after locking
 * the kind's notes and then the bank, and refuses if anything changed since the pick. It then
 * takes the next processing number, writes the lines, the header and the state update, adds
 * cash_op movements when the operation has a sign, records an audit entry and commits. The select
 * builders feed the list, the finder, a processing's lines and the note list, and both readNotes
 * and the update name the notes in blocks of kBlock bound parameters.
 */
#include "core/notes/noteprocessing.h"

#include "core/cashier/bankoperations.h"
#include "core/cashier/banks.h"
#include "core/common/dates.h"
#include "core/common/managementnumbers.h"
#include "core/common/money.h"
#include "core/db/audit.h"
#include "core/db/batchinsert.h"
#include "core/db/database.h"
#include "core/db/dataset.h"
#include "core/notes/noteregister.h"
#include "core/notes/notestates.h"

#include <QHash>
#include <QSet>

namespace korvessa::notes {

using namespace Qt::StringLiterals;

namespace {

// The series handed to numbers::takeNext when save() numbers a processing: the che_dep table and
// its dep_no column.
const numbers::Series kSeries { u"che_dep"_s, u"dep_no"_s };
// Notes named in one statement: well within what both kinds of database
// bind, and few statements for a large batch.
constexpr int kBlock = 500;

// Every refusal here carries kCaption as its caption; `field`, when given, names the widget the
// refusal focuses.
Refusal refusal(const QString& text, const QString& field = {})
{
    return Refusal::rule(QString::fromUtf8(kCaption), text, field);
}

// A null text becomes a non-null empty QString, so the header and the collection-bank columns get
// an empty string rather than a null value.
QVariant stored(const QString& text)
{
    return text.isNull() ? QString(u""_s) : text;
}

// Any kind other than kReceivable is handled as payable, for example in the "應付-" movement type
// and the face-bank check.
bool receivable(const Processing& p)
{
    return p.kind == QString::fromUtf8(kReceivable);
}

// " and ch_no in (:n0, :n1, …)" for one block of numbers.
QString inList(const QStringList& numbers, int from, int count, SqlParams& params)
{
    // Placeholder names restart at :n0 in every block, and each caller builds a fresh params list
    // per block, so the names never clash; three numbers give " and ch_no in (:n0, :n1, :n2)".
    QString text = u" and ch_no in ("_s;
    for (int i = 0; i < count; ++i) {
        const QString name = u":n"_s + QString::number(i);
        text += (i ? u", "_s : QString()) + name;
        params.append({ name, numbers.at(from + i) });
    }
    return text + u')';
}

// One note's row as it stands now, checked by notOffered() and compared by save() against what was
// picked.
struct Current {
    QString number;
    QString managementNo;
    QString state;
    QString stateDate;
    QString currency;
    QString collectionBank;
    QString faceBank;
    double amount = 0;
};

// Reads in blocks: 1200 numbers take three statements of 500, 500 and 200. Only rows of the
// processing's company and kind are read, and numbers with no row are simply absent from the hash.
Result<QHash<QString, Current>> readNotes(const QSqlDatabase& db, const Processing& p, const QStringList& numbers)
{
    QHash<QString, Current> found;
    for (int from = 0; from < numbers.size(); from += kBlock) {
        SqlParams params = { { u":comp"_s, p.comp }, { u":kind"_s, p.kind } };
        const QString text
            = u"select ch_no, ch_no2, ch_stat, ch_dat3, ch_amou, ch_cur, ch_CBID, ch_NBID from che"
              u" where comp = :comp and ch_type = :kind"_s
            + inList(numbers, from, std::min<int>(kBlock, numbers.size() - from), params);
        auto rows = sql::rows(db, text, params);
        if (!rows)
            return rows.refusal();
        for (const QSqlRecord& r : std::as_const(*rows)) {
            Current c { sql::text(r, u"ch_no"_s), sql::text(r, u"ch_no2"_s), sql::text(r, u"ch_stat"_s),
                sql::text(r, u"ch_dat3"_s), sql::text(r, u"ch_cur"_s), sql::text(r, u"ch_CBID"_s),
                sql::text(r, u"ch_NBID"_s), sql::field(r, u"ch_amou"_s).toDouble() };
            found.insert(c.number, c);
        }
    }
    return found;
}

// Why the picker would not offer a note for the processing; empty when it would.
QString notOffered(const Processing& p, const QString& currency, const Current& c)
{
    // The checks run in this order and the first one that fails gives the message. They mirror the
    // conditions of pickerSelect(), and the state date is compared with the processing date as
    // text.
    if (c.state != p.from)
        return u"票據%1目前狀態為「%2」，不是原始狀態「%3」！"_s.arg(c.number, c.state, p.from);
    if (c.stateDate > p.date)
        return u"票據%1的狀態處理日%2晚於處理日期%3！"_s.arg(c.number, c.stateDate, p.date);
    if (c.currency != currency)
        return u"票據%1的幣別%2與銀行幣別%3不同！"_s.arg(c.number, c.currency, currency);
    // A payable note must be drawn on the processing's bank.
    if (!receivable(p) && c.faceBank != p.bank)
        return u"票據%1的票面銀行不是%2！"_s.arg(c.number, p.bank);
    // A receivable note past the unprocessed state is bound to its collection bank only when it
    // has one, matching the null-or-empty condition of pickerSelect().
    if (receivable(p) && p.from != QString::fromUtf8(kUnprocessed) && !c.collectionBank.isEmpty()
        && c.collectionBank != p.bank)
        return u"票據%1的託收銀行不是%2！"_s.arg(c.number, p.bank);
    return {};
}

// Keeps the notes' order and any duplicates; save() refuses duplicates itself.
QStringList numbersOf(const QList<PickedNote>& notes)
{
    QStringList list;
    for (const PickedNote& n : notes)
        list.append(n.number);
    return list;
}

} // namespace

// Bank, operation and starting state are left empty, so checkHeader() refuses until they are set.
Processing newProcessing(const QString& comp, const QString& user, const QString& date)
{
    Processing p;
    p.comp = comp;
    p.date = date;
    p.kind = QString::fromUtf8(kReceivable);
    p.enteredOn = todayText();
    p.user = user;
    return p;
}

// The emptiness check goes first: date and bank are trimmed, the other fields are not. Then the
// date must parse, and checkTransition() decides whether the operation may start from that state
// for that kind.
Status checkHeader(const Processing& p)
{
    if (p.date.trimmed().isEmpty() || p.bank.trimmed().isEmpty() || p.kind.isEmpty() || p.operation.isEmpty()
        || p.from.isEmpty())
        return refusal(u"處理日期、銀行編號、票據類別、作業類別、原始狀態皆不得為空！"_s);
    if (!dateFromText(p.date).isValid())
        return refusal(u"日期格式錯誤！請重新輸入日期！"_s, u"dep_dat"_s);
    return checkTransition(p.kind, p.operation, p.from);
}

// The same rules as notOffered(), written as SQL. The optional search matches ch_no or ch_no2
// through containsCondition(), and a receivable in the unprocessed state gets no bank condition.
std::pair<QString, SqlParams> pickerSelect(const Processing& p, const QString& currency, const QString& search)
{
    QString text = u"select * from che where comp = :comp and ch_type = :kind and ch_dat3 <= :dat"
                   u" and ch_stat = :from and ch_cur = :cur"_s;
    SqlParams params = { { u":comp"_s, p.comp }, { u":kind"_s, p.kind }, { u":dat"_s, p.date },
        { u":from"_s, p.from }, { u":cur"_s, currency } };
    if (!search.isEmpty()) {
        const auto [condition, values] = DataSet::containsCondition({ u"ch_no"_s, u"ch_no2"_s }, search);
        text += u" and "_s + condition;
        params += values;
    }
    if (!receivable(p)) {
        text += u" and ch_NBID = :bank"_s;
        params.append({ u":bank"_s, p.bank });
    } else if (p.from != QString::fromUtf8(kUnprocessed)) {
        // Only a note that has a collection bank is bound to it: notes in
        // stock or held as a guarantee were never deposited anywhere.
        text += u" and (ch_CBID = :bank or ch_CBID is null or ch_CBID = '')"_s;
        params.append({ u":bank"_s, p.bank });
    }
    return { text + u" order by ch_no"_s, params };
}

// A repeated number is skipped silently here, while save() refuses it. The first unknown or
// not-offered number refuses the whole pick. State and state date are kept so that save() can
// notice changes made in between.
Result<QList<PickedNote>> pick(const QSqlDatabase& db, const Processing& p, const QStringList& numbers)
{
    if (Status s = checkHeader(p); !s)
        return s.refusal();
    auto leg = bankops::bankLeg(db, p.comp, p.bank, u"dep_bank"_s);
    if (!leg)
        return leg.refusal();
    auto current = readNotes(db, p, numbers);
    if (!current)
        return current.refusal();
    QList<PickedNote> picked;
    QSet<QString> seen;
    for (const QString& number : numbers) {
        if (seen.contains(number))
            continue;
        seen.insert(number);
        const auto it = current->constFind(number);
        if (it == current->constEnd())
            return refusal(u"無此票據%1！"_s.arg(number));
        if (const QString why = notOffered(p, leg->currency, *it); !why.isEmpty())
            return refusal(why);
        picked.append({ it->number, it->managementNo, it->amount, it->state, it->stateDate });
    }
    return picked;
}

// The cash_op columns in the order save() fills each movement row.
const QStringList& movementColumns()
{
    return bankops::movementColumns();
}

Result<QString> save(const QSqlDatabase& db, Processing& p)
{
    if (Status s = checkHeader(p); !s)
        return s.refusal();
    if (p.notes.isEmpty())
        return refusal(u"請選擇處裡票據！"_s);
    const QStringList numbers = numbersOf(p.notes);
    // Two entries for one note would name one row twice, and the moved-row count below would then
    // fall short.
    if (QSet<QString>(numbers.begin(), numbers.end()).size() != numbers.size())
        return refusal(u"同一張票據不能處理兩次！"_s);

    Transaction tx(db);
    if (!tx.started())
        return tx.started().refusal();
    // One order for every writer: the notes of the kind, then the bank.
    if (Status s = lockNotes(db, p.comp, p.kind); !s)
        return s.refusal();
    if (Status s = numbers::serialise(db, banks::lockKey(p.comp, p.bank)); !s)
        return s.refusal();
    // The bank is read after the locks, so the name, account, currency and pattern stored below
    // are the ones current under them.
    auto leg = bankops::bankLeg(db, p.comp, p.bank, u"dep_bank"_s);
    if (!leg)
        return leg.refusal();
    p.bankName = leg->name;
    p.account = leg->account;
    p.currency = leg->currency;

    // The notes as they are now, against what was picked.
    auto current = readNotes(db, p, numbers);
    if (!current)
        return current.refusal();
    // Each note's amount is rounded with the bank's pattern before it is summed, and the sum is
    // rounded again. Notes of 1000 and 250.5 give a total of 1250.5.
    p.total = 0;
    for (PickedNote& picked : p.notes) {
        const auto it = current->constFind(picked.number);
        if (it == current->constEnd())
            return refusal(u"票據%1已被其他使用者刪除，請重新選取！"_s.arg(picked.number));
        // Amounts are compared as decimal text, so float noise in a stored double is not taken for
        // a change.
        if (it->state != picked.state || it->stateDate != picked.stateDate
            || money::decimalText(it->amount) != money::decimalText(picked.amount))
            return refusal(u"票據%1已被其他使用者異動（狀態、日期或金額不同），請重新選取！"_s.arg(picked.number));
        if (const QString why = notOffered(p, p.currency, *it); !why.isEmpty())
            return refusal(why);
        // The management number is refreshed from the row, since only state, date and amount were
        // compared.
        picked.managementNo = it->managementNo;
        picked.amount = money::round(it->amount, leg->pattern);
        p.total += picked.amount;
    }
    p.total = money::round(p.total, leg->pattern);

    // The number is taken only after every check has passed, prefixed "D" and based on the
    // processing date; a refusal focuses dep_dat.
    auto number = numbers::takeNext(db, kSeries, p.comp, u"D"_s, p.date, u"dep_dat"_s);
    if (!number)
        return number.refusal();
    p.number = *number;

    // One che_det row per note, in the notes' order, each marked with kProcessing in det_pro.
    BatchInsert lines(db, u"che_det"_s,
        { u"comp"_s, u"det_chno"_s, u"det_depno"_s, u"det_chamou"_s, u"det_stat2"_s, u"det_type"_s, u"det_dat"_s,
            u"det_pro"_s });
    const QString processing = QString::fromUtf8(kProcessing);
    for (const PickedNote& n : std::as_const(p.notes)) {
        lines.text(p.comp).text(n.number).text(p.number).real(n.amount).text(p.operation).text(p.kind).text(p.date).text(
            processing);
        if (Status s = lines.endRow(); !s)
            return s.refusal();
    }
    if (Status s = lines.finish(); !s)
        return s.refusal();
    if (Status s = sql::insert(db, u"che_dep"_s,
            { { u"comp"_s, p.comp }, { u"dep_no"_s, p.number }, { u"dep_dat"_s, p.date }, { u"dep_type"_s, p.kind },
                { u"dep_bank"_s, p.bank }, { u"dep_BName"_s, stored(p.bankName) }, { u"dep_acc"_s, stored(p.account) },
                { u"dep_cur"_s, stored(p.currency) }, { u"dep_stat1"_s, p.from }, { u"dep_stat2"_s, p.operation },
                { u"dep_datN"_s, stored(p.enteredOn) }, { u"dep_user"_s, stored(p.user) }, { u"dep_tol"_s, p.total } });
        !s)
        return s.refusal();

    // The notes move only from the state they were read in: a second saver
    // that waited for the first finds fewer rows to move and gives up.
    QString set = u"update che set ch_stat = :to, ch_dat3 = :dat"_s;
    // A cashed operation also stamps ch_dat5 with the processing date.
    if (p.operation == QString::fromUtf8(kCashed))
        set += u", ch_dat5 = :dat"_s;
    // Only a receivable going to collection records the collection bank, its name, account and
    // date on the note.
    const bool collecting = receivable(p) && p.operation == QString::fromUtf8(kCollection);
    if (collecting)
        set += u", ch_CBID = :bank, ch_CBName = :bname, ch_CBAcc = :bacc, ch_CBDat = :dat"_s;
    // Repeating the starting state and the state-date bound makes a note that another saver has
    // already moved match no row.
    set += u" where comp = :comp and ch_type = :kind and ch_stat = :from and ch_dat3 <= :dat"_s;
    int moved = 0;
    for (int from = 0; from < numbers.size(); from += kBlock) {
        SqlParams params = { { u":to"_s, p.operation }, { u":dat"_s, p.date }, { u":comp"_s, p.comp },
            { u":kind"_s, p.kind }, { u":from"_s, p.from } };
        if (collecting)
            params += { { u":bank"_s, p.bank }, { u":bname"_s, stored(p.bankName) },
                { u":bacc"_s, stored(p.account) } };
        const QString text = set + inList(numbers, from, std::min<int>(kBlock, numbers.size() - from), params);
        auto n = sql::execute(db, text, params);
        if (!n)
            return n.refusal();
        moved += *n;
    }
    // A short count refuses the whole save: the lines and header written above are never
    // committed.
    if (moved != numbers.size())
        return refusal(u"票據已被其他使用者異動，請重新選取！"_s);

    // A sign of 0 means the operation moves no money and writes no cash_op rows; otherwise each
    // note gets a row whose signed amount is sign times its amount.
    if (const int sign = movementSign(p.kind, p.operation); sign != 0) {
        BatchInsert movements(db, u"cash_op"_s, movementColumns());
        const QString type = (receivable(p) ? u"應收-"_s : u"應付-"_s) + p.operation;
        const QString memo = receivable(p) ? u"應收票據處裡 票據號碼:"_s : u"應付票據處裡 票據號碼:"_s;
        for (const PickedNote& n : std::as_const(p.notes)) {
            movements.text(p.comp).text(type).text(p.number).text(p.date).text(p.user).text(p.enteredOn);
            movements.text(p.bank).text(p.account).text(p.bankName).text(p.currency).real(leg->rate).text(leg->pattern);
            // The memo is cut to its first 50 characters.
            movements.real(n.amount).real(sign * n.amount).text(QString(memo + n.number + u' ' + p.operation).left(50));
            if (Status s = movements.endRow(); !s)
                return s.refusal();
        }
        if (Status s = movements.finish(); !s)
            return s.refusal();
    }
    // One entry for the processing: its header and the notes it moved.
    QList<QByteArray> movedNotes;
    movedNotes.reserve(p.notes.size());
    for (const PickedNote& n : std::as_const(p.notes))
        movedNotes.append(audit::JsonObject().text(u"ch_no", n.number).real(u"amount", n.amount).bytes());
    const QByteArray after = audit::JsonObject()
                                 .text(u"dep_no", p.number)
                                 .text(u"dep_dat", p.date)
                                 .text(u"dep_type", p.kind)
                                 .text(u"dep_bank", p.bank)
                                 .text(u"dep_cur", p.currency)
                                 .text(u"dep_stat1", p.from)
                                 .text(u"dep_stat2", p.operation)
                                 .real(u"dep_tol", p.total)
                                 .text(u"dep_user", p.user)
                                 .raw(u"notes", audit::jsonArray(movedNotes))
                                 .bytes();
    // The before image is empty because the processing is new.
    if (Status s = audit::record(db, p.comp, u"che_dep"_s, p.number, {}, after); !s)
        return s.refusal();
    if (Status s = tx.commit(); !s)
        return s.refusal();
    return p.number;
}

// Every processing of the company, by date and then by number.
std::pair<QString, SqlParams> listSelect(const QString& comp)
{
    return { u"select * from che_dep where comp = :comp order by dep_dat, dep_no"_s, { { u":comp"_s, comp } } };
}

// An empty kind or search adds no condition; the search matches the number, operation, currency,
// bank code or bank name.
std::pair<QString, SqlParams> finderSelect(const QString& comp, const QString& kind, const QString& search)
{
    QString text = u"select * from che_dep where comp = :comp"_s;
    SqlParams params = { { u":comp"_s, comp } };
    if (!kind.isEmpty()) {
        text += u" and dep_type = :kind"_s;
        params.append({ u":kind"_s, kind });
    }
    if (!search.isEmpty()) {
        const auto [condition, values] = DataSet::containsCondition(
            { u"dep_no"_s, u"dep_stat2"_s, u"dep_cur"_s, u"dep_bank"_s, u"dep_BName"_s }, search);
        text += u" and "_s + condition;
        params += values;
    }
    return { text + u" order by dep_no"_s, params };
}

// A processing's notes, by note number.
std::pair<QString, SqlParams> linesSelect(const QString& comp, const QString& number)
{
    return { u"select * from che_det where comp = :comp and det_depno = :no order by det_chno"_s,
        { { u":comp"_s, comp }, { u":no"_s, number } } };
}

// Each filter left empty adds no condition; the due dates bound ch_dat2 inclusively.
std::pair<QString, SqlParams> notesSelect(
    const QString& comp, const QString& kind, const QString& state, const QString& dueFrom, const QString& dueTo)
{
    QString text = u"select * from che where comp = :comp"_s;
    SqlParams params = { { u":comp"_s, comp } };
    auto add = [&](const QString& condition, const QString& name, const QString& value) {
        if (value.isEmpty())
            return;
        text += condition;
        params.append({ name, value });
    };
    add(u" and ch_type = :kind"_s, u":kind"_s, kind);
    add(u" and ch_stat = :state"_s, u":state"_s, state);
    add(u" and ch_dat2 >= :from"_s, u":from"_s, dueFrom);
    add(u" and ch_dat2 <= :to"_s, u":to"_s, dueTo);
    return { text + u" order by ch_type, ch_dat2, ch_no2"_s, params };
}

} // namespace korvessa::notes
