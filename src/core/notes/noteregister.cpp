/*
 * Registers, checks, loads, deletes and lists notes receivable and payable in che, keeping each
 * note's registration row in che_det in step with it. save() first runs the checks that need no
 * database (kind, fields, dates). It then opens a transaction, takes the notes lock for the
 * company and kind, and re-reads a saved note. Inside the transaction it checks again whether the
 * note can be edited, its state, its number's uniqueness and its face bank, rounds the amount to
 * the currency, writes the row, replaces the registration row and records an audit entry before
 * committing. remove() follows the same order: transaction, lock, re-read. The select builders
 * only return SQL text and parameters for a caller to run.
 */
#include "core/notes/noteregister.h"

#include "core/common/dates.h"
#include "core/common/managementnumbers.h"
#include "core/common/money.h"
#include "core/db/audit.h"
#include "core/db/database.h"
#include "core/db/dataset.h"
#include "core/db/locks.h"
#include "core/db/sql.h"
#include "core/notes/notestates.h"

namespace korvessa::notes {

using namespace Qt::StringLiterals;

namespace {

// The che series over column ch_no2, passed to numbers::takeNext() with the company, the kind's
// letter and the received date when a new note needs its management number.
const numbers::Series kSeries { u"che"_s, u"ch_no2"_s };

// Every rule refusal of this file carries kCaption as its caption and, when given, the column
// whose value is at fault.
Refusal refusal(const QString& text, const QString& field = {})
{
    return Refusal::rule(QString::fromUtf8(kCaption), text, field);
}

// A null text is bound as an empty string rather than SQL NULL. In checkNumberFree this matters: a
// NULL bound to ch_no2 <> :except would compare as unknown for every row and hide every duplicate.
QVariant stored(const QString& text)
{
    return text.isNull() ? QString(u""_s) : text;
}

// Replaces the note's registration row: any registration row for the management number and kind is
// deleted, then one is inserted with sequence 1, so re-saving a note never leaves two. It is only
// called from save(), inside its transaction and after its lock.
Status writeRegistration(const QSqlDatabase& db, const Note& note)
{
    if (Status s = sql::execute(db,
            u"delete from che_det where comp = :comp and det_depno = :no and det_type = :kind and det_pro = :pro"_s,
            { { u":comp"_s, note.comp }, { u":no"_s, note.managementNo }, { u":kind"_s, note.kind },
                { u":pro"_s, QString::fromUtf8(kRegistration) } });
        !s)
        return s;
    return sql::insert(db, u"che_det"_s,
        { { u"comp"_s, note.comp }, { u"det_chno"_s, note.number }, { u"det_depno"_s, note.managementNo },
            { u"det_chamou"_s, note.amount }, { u"det_sn"_s, 1 }, { u"det_stat2"_s, stored(note.state) },
            { u"det_type"_s, note.kind }, { u"det_pro"_s, QString::fromUtf8(kRegistration) },
            { u"det_dat"_s, stored(note.received) } });
}

} // namespace

// save() and remove() take this lock right after their transaction starts, before reading anything
// they then check or change.
Status lockNotes(const QSqlDatabase& db, const QString& comp, const QString& kind)
{
    return lockKey(db, u"notes", { comp, kind });
}

// The due, state and received dates all start as the registration date, so the expected posting
// date is three days after it. The nature starts as the kind's first choice and the state as
// unprocessed. The management number stays empty, which save() reads as a new note.
Note newNote(
    const QString& comp, const QString& kind, const QString& user, const QString& date, const QString& firstCurrency)
{
    Note n;
    n.comp = comp;
    n.kind = kind;
    n.received = date;
    n.stateDate = date;
    n.due = date;
    n.expected = expectedPostingDate(date);
    n.currency = firstCurrency;
    n.nature = natures(kind).value(0);
    n.state = QString::fromUtf8(kUnprocessed);
    n.user = user;
    return n;
}

// QDate::addDays carries over month and year ends, so a note due on the last day of a 31-day month
// is expected to post on the 3rd of the next month. An empty or unparsable text gives a null
// QString.
QString expectedPostingDate(const QString& due)
{
    const QDate d = dateFromText(due);
    return d.isValid() ? dateText(d.addDays(3)) : QString();
}

// Payables get only the first two natures; any other kind, an unknown one included, gets all four.
QStringList natures(const QString& kind)
{
    if (kind == QString::fromUtf8(kPayable))
        return { u"自支票"_s, u"自本票"_s };
    return { u"自支票"_s, u"自本票"_s, u"客支票"_s, u"客本票"_s };
}

// Only the first failing check is reported, and trimmed() makes a text of spaces count as empty.
// Writing the amount test as !(amount > 0) refuses a NaN amount as well as zero and negatives.
Status check(const Note& note)
{
    if (note.number.trimmed().isEmpty())
        return refusal(u"請輸入票據號碼！"_s, u"ch_no"_s);
    if (note.counterparty.trimmed().isEmpty())
        return refusal(u"請輸入對象！"_s, u"ch_ip"_s);
    if (note.bank.trimmed().isEmpty())
        return refusal(u"請輸入票面銀行！"_s, u"ch_NBID"_s);
    if (note.due.trimmed().isEmpty())
        return refusal(u"請輸入到期日！"_s, u"ch_dat2"_s);
    if (!(note.amount > 0))
        return refusal(u"票據金額必需大於0！"_s, u"ch_amou"_s);
    return {};
}

// Looks for any che row of the same company, kind and number except the row exceptNo2. A note
// being re-saved therefore does not clash with itself. An empty exceptNo2, as for a new note,
// excludes only rows whose ch_no2 is empty. A failing query returns its own refusal, not a
// duplicate refusal.
Status checkNumberFree(
    const QSqlDatabase& db, const QString& comp, const QString& kind, const QString& number, const QString& exceptNo2)
{
    auto taken = sql::exists(db,
        u"select ch_no2 from che where comp = :comp and ch_type = :kind and ch_no = :no and ch_no2 <> :except"_s,
        { { u":comp"_s, comp }, { u":kind"_s, kind }, { u":no"_s, number }, { u":except"_s, stored(exceptNo2) } });
    if (!taken)
        return taken.refusal();
    if (*taken)
        return refusal(u"票據號碼重複！請重新輸入！"_s, u"ch_no"_s);
    return {};
}

// A note counts as processed once che_det holds a processing row for its number and kind;
// registration rows do not count. The match is on det_chno, the note number, not the management
// number.
Status checkEditable(const QSqlDatabase& db, const QString& comp, const QString& kind, const QString& number)
{
    auto processed = sql::exists(db,
        u"select det_chno from che_det where comp = :comp and det_chno = :no and det_type = :kind and det_pro = :pro"_s,
        { { u":comp"_s, comp }, { u":no"_s, number }, { u":kind"_s, kind },
            { u":pro"_s, QString::fromUtf8(kProcessing) } });
    if (!processed)
        return processed.refusal();
    if (*processed)
        return refusal(u"票據已有異動歷史，不得更動！"_s);
    return {};
}

Result<QString> save(const QSqlDatabase& db, Note& note)
{
    // These checks need no database and run before the transaction opens, so a plainly bad note
    // never takes the lock.
    if (!isKind(note.kind))
        return refusal(u"票據類別錯誤！請選擇應收票據或應付票據！"_s);
    if (Status s = check(note); !s)
        return s.refusal();
    for (const auto& [text, field] : { std::pair { note.received, u"ch_dat1"_s }, { note.due, u"ch_dat2"_s } }) {
        if (!dateFromText(text).isValid())
            return refusal(u"日期格式錯誤！請重新輸入日期！"_s, field);
    }
    // An empty expected date is derived from the due date before it is tested, so only an expected
    // date the caller supplied can fail here.
    if (note.expected.isEmpty())
        note.expected = expectedPostingDate(note.due);
    if (!dateFromText(note.expected).isValid())
        return refusal(u"日期格式錯誤！請重新輸入日期！"_s, u"ch_dat4"_s);
    // An empty management number means an insert; any other means an update of that row. before
    // holds the saved row as JSON for the audit record and stays empty for a new note.
    const bool isNew = note.managementNo.isEmpty();
    QByteArray before;

    Transaction tx(db);
    if (!tx.started())
        return tx.started().refusal();
    if (Status s = lockNotes(db, note.comp, note.kind); !s)
        return s.refusal();
    if (!isNew) {
        auto saved = sql::first(db, u"select * from che where comp = :comp and ch_type = :kind and ch_no2 = :no2"_s,
            { { u":comp"_s, note.comp }, { u":kind"_s, note.kind }, { u":no2"_s, note.managementNo } });
        if (!saved)
            return saved.refusal();
        // A saved note that no longer exists was deleted by someone else; the save is refused
        // rather than inserting it again.
        if (!*saved)
            return Refusal::database(u"資料已被其他使用者修改或刪除，請取消後重新讀取。"_s);
        // The number, the date and who registered it stay as first saved.
        note.number = sql::text(**saved, u"ch_no"_s);
        note.received = sql::text(**saved, u"ch_dat1"_s);
        note.user = sql::text(**saved, u"ch_user"_s);
        before = audit::json(**saved);
        // The editability check uses the stored number, not one the caller may have typed over it.
        if (Status s = checkEditable(db, note.comp, note.kind, note.number); !s)
            return s.refusal();
    }
    // A note is registered in an initial state; later states come from processing.
    if (!initialStates(note.kind).contains(note.state))
        return refusal(u"目前狀態只能是%1！"_s.arg(initialStates(note.kind).join(u'、')), u"ch_stat"_s);
    // Runs after the lock is taken, with the stored number for a saved note and the caller's
    // number for a new one.
    if (Status s = checkNumberFree(db, note.comp, note.kind, note.number, note.managementNo); !s)
        return s.refusal();
    // The face bank of a payable is one of the company's accounts: its
    // account number and currency are the note's.
    if (note.kind == QString::fromUtf8(kPayable)) {
        // For a payable, the bank account's name, number and currency overwrite whatever the
        // caller sent.
        auto bank = faceBank(db, note.comp, note.kind, note.bank);
        // The look-up's refusal is kept but pinned to ch_NBID, so a database error is also shown
        // against the face bank field.
        if (!bank)
            return Refusal { bank.refusal().caption, bank.refusal().text, u"ch_NBID"_s, bank.refusal().kind,
                bank.refusal().style };
        note.bankName = bank->name;
        note.bankAccount = bank->account;
        note.currency = bank->currency;
    }
    // Names left empty (a note written by a script) are taken from the look-ups.
    if (note.counterpartyName.isEmpty()) {
        // A counterparty that is not found leaves the name empty instead of refusing the save; the
        // same holds for a face bank below.
        if (auto name = counterpartyName(db, note.counterparty); name)
            note.counterpartyName = *name;
    }
    if (note.bankName.isEmpty()) {
        if (auto bank = faceBank(db, note.comp, note.kind, note.bank); bank)
            note.bankName = bank->name;
    }
    auto pattern = sql::scalar(db, u"select cuery_for from cuery where comp = :comp and cuery_no = :cur"_s,
        { { u":comp"_s, note.comp }, { u":cur"_s, note.currency } });
    if (!pattern)
        return pattern.refusal();
    // The amount is rounded to the currency's cuery_for pattern and tested again, so an amount
    // that rounds to zero is refused here even though check() passed it.
    note.amount = money::round(note.amount, pattern->toString());
    if (!(note.amount > 0))
        return refusal(u"票據金額必需大於0！"_s, u"ch_amou"_s);

    // These columns are written by both insert and update. The identity columns (kind, number,
    // management number, received date, registrar) are added only on insert, so an update never
    // changes them.
    const QList<std::pair<QString, QVariant>> values = {
        { u"ch_ip"_s, note.counterparty },
        { u"ch_att"_s, stored(note.counterpartyName) },
        { u"ch_cur"_s, stored(note.currency) },
        { u"ch_amou"_s, note.amount },
        { u"ch_qu"_s, stored(note.nature) },
        { u"ch_dat2"_s, note.due },
        { u"ch_dat4"_s, stored(note.expected) },
        { u"ch_NBID"_s, note.bank },
        { u"ch_NBName"_s, stored(note.bankName) },
        { u"ch_NBAcc"_s, stored(note.bankAccount) },
        { u"ch_stat"_s, note.state },
        { u"ch_dat3"_s, stored(note.stateDate) },
    };
    if (isNew) {
        // The management number is taken inside the transaction, from the kind's letter and the
        // received date.
        auto number = numbers::takeNext(db, kSeries, note.comp, letter(note.kind), note.received, u"ch_dat1"_s);
        if (!number)
            return number.refusal();
        note.managementNo = *number;
        QList<std::pair<QString, QVariant>> row = values;
        row += { { u"comp"_s, note.comp }, { u"ch_type"_s, note.kind }, { u"ch_no"_s, note.number },
            { u"ch_no2"_s, note.managementNo }, { u"ch_dat1"_s, note.received }, { u"ch_user"_s, stored(note.user) } };
        if (Status s = sql::insert(db, u"che"_s, row); !s)
            return s.refusal();
    } else {
        // Builds "update che set ch_ip = :v0, ch_att = :v1, …" with one numbered placeholder per
        // entry of values, in its order. For example, ch_stat binds :v10 and ch_dat3 binds :v11.
        QString text = u"update che set "_s;
        SqlParams params;
        for (int i = 0; i < values.size(); ++i) {
            text += (i ? u", "_s : QString()) + values.at(i).first + u" = :v"_s + QString::number(i);
            params.append({ u":v"_s + QString::number(i), values.at(i).second });
        }
        text += u" where comp = :comp and ch_type = :kind and ch_no2 = :no2"_s;
        params += { { u":comp"_s, note.comp }, { u":kind"_s, note.kind }, { u":no2"_s, note.managementNo } };
        if (Status s = sql::execute(db, text, params); !s)
            return s.refusal();
    }
    // The registration row is rewritten on every save, so its amount, state and date follow the
    // note's.
    if (Status s = writeRegistration(db, note); !s)
        return s.refusal();
    // The audit after-image lists the identity columns and then values. The record is keyed as
    // kind, '|', management number, the same key remove() uses.
    QList<std::pair<QString, QVariant>> after = { { u"ch_type"_s, note.kind }, { u"ch_no"_s, note.number },
        { u"ch_no2"_s, note.managementNo }, { u"ch_dat1"_s, note.received }, { u"ch_user"_s, stored(note.user) } };
    after += values;
    if (Status s = audit::record(db, note.comp, u"che"_s, note.kind + u'|' + note.managementNo, before,
            audit::json(after));
        !s)
        return s.refusal();
    if (Status s = tx.commit(); !s)
        return s.refusal();
    // The management number returned is also set in note, for a new note and a saved one alike.
    return note.managementNo;
}

Status remove(const QSqlDatabase& db, const QString& comp, const QString& kind, const QString& managementNo)
{
    Transaction tx(db);
    if (!tx.started())
        return tx.started();
    if (Status s = lockNotes(db, comp, kind); !s)
        return s;
    const SqlParams key = { { u":comp"_s, comp }, { u":kind"_s, kind }, { u":no2"_s, managementNo } };
    auto number = sql::first(db, u"select * from che where comp = :comp and ch_type = :kind and ch_no2 = :no2"_s, key);
    if (!number)
        return number;
    // A note already gone is not an error: the transaction is committed and success returned, so
    // deleting twice is harmless.
    if (!*number)
        return tx.commit(); // gone already
    // The processed check uses the number stored in the row, since the caller gives only the
    // management number.
    if (Status s = checkEditable(db, comp, kind, sql::text(**number, u"ch_no"_s)); !s)
        return s;
    // The registration row is deleted first, then the note. The audit records the whole old row as
    // its before-image, with an empty after-image.
    if (Status s = sql::execute(db,
            u"delete from che_det where comp = :comp and det_type = :kind and det_depno = :no2 and det_pro = :pro"_s,
            SqlParams(key) << std::pair { u":pro"_s, QVariant(QString::fromUtf8(kRegistration)) });
        !s)
        return s;
    if (Status s = sql::execute(db, u"delete from che where comp = :comp and ch_type = :kind and ch_no2 = :no2"_s, key);
        !s)
        return s;
    if (Status s = audit::record(db, comp, u"che"_s, kind + u'|' + managementNo, audit::json(**number), {}); !s)
        return s;
    return tx.commit();
}

// Returns an empty optional, not a refusal, when no row matches. comp, kind and managementNo are
// taken from the arguments; every other field comes from the row.
Result<std::optional<Note>> load(
    const QSqlDatabase& db, const QString& comp, const QString& kind, const QString& managementNo)
{
    auto row = sql::first(db, u"select * from che where comp = :comp and ch_type = :kind and ch_no2 = :no2"_s,
        { { u":comp"_s, comp }, { u":kind"_s, kind }, { u":no2"_s, managementNo } });
    if (!row)
        return row.refusal();
    if (!*row)
        return std::optional<Note>();
    const QSqlRecord& r = **row;
    Note n;
    n.comp = comp;
    n.kind = kind;
    n.number = sql::text(r, u"ch_no"_s);
    n.managementNo = managementNo;
    n.received = sql::text(r, u"ch_dat1"_s);
    n.counterparty = sql::text(r, u"ch_ip"_s);
    n.counterpartyName = sql::text(r, u"ch_att"_s);
    n.currency = sql::text(r, u"ch_cur"_s);
    n.amount = sql::field(r, u"ch_amou"_s).toDouble();
    n.nature = sql::text(r, u"ch_qu"_s);
    n.due = sql::text(r, u"ch_dat2"_s);
    n.expected = sql::text(r, u"ch_dat4"_s);
    n.bank = sql::text(r, u"ch_NBID"_s);
    n.bankName = sql::text(r, u"ch_NBName"_s);
    n.bankAccount = sql::text(r, u"ch_NBAcc"_s);
    n.state = sql::text(r, u"ch_stat"_s);
    n.stateDate = sql::text(r, u"ch_dat3"_s);
    n.user = sql::text(r, u"ch_user"_s);
    return std::optional<Note>(n);
}

std::pair<QString, SqlParams> listSelect(const QString& comp, const QString& kind, const QString& search)
{
    QString text = u"select * from che where comp = :comp and ch_type = :kind"_s;
    SqlParams params = { { u":comp"_s, comp }, { u":kind"_s, kind } };
    // Without a search, the notes are ordered by management number. With one, the contains
    // condition and its parameters are appended after the company and kind parameters.
    if (search.isEmpty())
        return { text + u" order by ch_no2"_s, params };
    const auto [condition, values]
        = DataSet::containsCondition({ u"ch_no"_s, u"ch_NBID"_s, u"ch_NBName"_s, u"ch_ip"_s, u"ch_att"_s }, search);
    return { text + u" and "_s + condition + u" order by ch_dat1, ch_no2"_s, params + values };
}

std::pair<QString, SqlParams> historySelect(
    const QString& comp, const QString& kind, const QString& number, const QString& from, const QString& to)
{
    QString text = u"select * from che_det where comp = :comp and det_chno = :no and det_type = :kind"_s;
    SqlParams params = { { u":comp"_s, comp }, { u":no"_s, number }, { u":kind"_s, kind } };
    // Each bound is added only when non-empty, with its own placeholder, and both bounds are
    // inclusive.
    if (!from.isEmpty()) {
        text += u" and det_dat >= :from"_s;
        params.append({ u":from"_s, from });
    }
    if (!to.isEmpty()) {
        text += u" and det_dat <= :to"_s;
        params.append({ u":to"_s, to });
    }
    return { text + u" order by det_dat, det_depno"_s, params };
}

Result<QString> counterpartyName(const QSqlDatabase& db, const QString& number)
{
    // The counterparty is looked up by number alone; the custom table is not filtered by company.
    auto row = sql::first(db, u"select cus_name from custom where cus_no = :no"_s, { { u":no"_s, number } });
    if (!row)
        return row.refusal();
    if (!*row)
        return refusal(u"無此對象！請重新輸入對象！"_s, u"ch_ip"_s);
    return sql::text(**row, u"cus_name"_s);
}

// For payables, the company's bank table gives an account number and currency as well. For any
// other kind, the shared not_bank list is used, and account and currency come back empty.
Result<FaceBank> faceBank(const QSqlDatabase& db, const QString& comp, const QString& kind, const QString& number)
{
    if (kind == QString::fromUtf8(kPayable)) {
        auto row = sql::first(db,
            u"select bank_no, bank_name, bank_acc, bank_cur from bank where comp = :comp and bank_no = :no"_s,
            { { u":comp"_s, comp }, { u":no"_s, number } });
        if (!row)
            return row.refusal();
        if (!*row)
            return refusal(u"無此銀行！請重新輸入銀行！"_s, u"ch_NBID"_s);
        return FaceBank { sql::text(**row, u"bank_no"_s), sql::text(**row, u"bank_name"_s),
            sql::text(**row, u"bank_acc"_s), sql::text(**row, u"bank_cur"_s) };
    }
    // The note-bank list is one list for every company.
    auto row = sql::first(db, u"select not_no, not_name from not_bank where not_no = :no"_s, { { u":no"_s, number } });
    if (!row)
        return row.refusal();
    if (!*row)
        return refusal(u"無此銀行！請重新輸入銀行！"_s, u"ch_NBID"_s);
    return FaceBank { sql::text(**row, u"not_no"_s), sql::text(**row, u"not_name"_s), {}, {} };
}

} // namespace korvessa::notes
