#pragma once

#include "core/common/result.h"
#include "core/db/sql.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <optional>

namespace korvessa::notes {

// The registers of notes receivable and payable (table che): one note per
// row, with its registration row in the note's history che_det.
//
// A note and its registration row are written together in one transaction.
// Its management number ("R"/"A" + ROC date + sequence) is given at the
// first save; its number ch_no is unique per company and kind, checked
// inside the saving transaction and kept so by an index. A note that has
// been processed (a history row "票據處理") can be neither changed nor
// deleted: the count is taken again inside the transaction that would
// change it.

inline constexpr auto kCaption = "資料錯誤";
inline constexpr auto kRegistration = "票據登錄";
inline constexpr auto kProcessing = "票據處理";

struct Note {
    QString comp;
    QString kind; // ch_type
    QString number; // ch_no
    QString managementNo; // ch_no2, given at the first save
    QString received; // ch_dat1
    QString counterparty; // ch_ip
    QString counterpartyName; // ch_att
    QString currency; // ch_cur
    double amount = 0; // ch_amou
    QString nature; // ch_qu
    QString due; // ch_dat2
    QString expected; // ch_dat4
    QString bank; // ch_NBID
    QString bankName; // ch_NBName
    QString bankAccount; // ch_NBAcc
    QString state; // ch_stat
    QString stateDate; // ch_dat3
    QString user; // ch_user
};

// The values of a new note of `kind` registered on `date`.
Note newNote(const QString& comp, const QString& kind, const QString& user, const QString& date,
    const QString& firstCurrency = {});

// The expected posting date of a note due on `due`: three calendar days
// later, across month and year ends; empty for a text that is not a date.
QString expectedPostingDate(const QString& due);

// The "票據性質" choices of a kind.
QStringList natures(const QString& kind);

// The save checks in their order: number, counterparty, face bank, due date,
// amount; each "資料錯誤" naming its field (the column).
Status check(const Note& note);

// "票據號碼重複！請重新輸入！" when another note of the company and kind has
// `number` (the note `exceptNo2` itself left out).
Status checkNumberFree(const QSqlDatabase& db, const QString& comp, const QString& kind, const QString& number,
    const QString& exceptNo2 = {});

// "票據已有異動歷史，不得更動！" once the note has been processed.
Status checkEditable(const QSqlDatabase& db, const QString& comp, const QString& kind, const QString& number);

// Saves a note and its registration row in one transaction. A new note
// (managementNo empty) gets its number, which comes back and is set in
// `note`; a saved one keeps its number, kind, date and registrar.
Result<QString> save(const QSqlDatabase& db, Note& note);

// Deletes an unprocessed note with its registration row, in one transaction.
Status remove(const QSqlDatabase& db, const QString& comp, const QString& kind, const QString& managementNo);

Result<std::optional<Note>> load(
    const QSqlDatabase& db, const QString& comp, const QString& kind, const QString& managementNo);

// The notes of a kind by management number; with a search text, those whose
// number, face bank, its name, counterparty or its name contains it, by
// date and management number.
std::pair<QString, SqlParams> listSelect(const QString& comp, const QString& kind, const QString& search = {});

// A note's history in a period (blank bounds are open), by date and
// document number.
std::pair<QString, SqlParams> historySelect(
    const QString& comp, const QString& kind, const QString& number, const QString& from, const QString& to);

// A counterparty typed or picked: its name, "無此對象！請重新輸入對象！" when
// there is none.
Result<QString> counterpartyName(const QSqlDatabase& db, const QString& number);

struct FaceBank {
    QString number;
    QString name;
    QString account; // payables: the bank account's number
    QString currency; // payables: the bank account's currency
};
// The face bank of a note: a drawee bank of the note-bank list for
// receivables, one of the company's accounts for payables; "無此銀行！請重新
// 輸入銀行！" when there is none.
Result<FaceBank> faceBank(const QSqlDatabase& db, const QString& comp, const QString& kind, const QString& number);

// The key lock every writer of a company's notes of one kind takes first.
Status lockNotes(const QSqlDatabase& db, const QString& comp, const QString& kind);

} // namespace korvessa::notes
