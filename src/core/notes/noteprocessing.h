#pragma once

#include "core/common/result.h"
#include "core/db/sql.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <optional>

namespace korvessa::notes {

// Note processing (table che_dep with its lines in che_det): one operation
// applied to a batch of notes of one kind, at one of the company's bank
// accounts and in its currency.
//
// Saving a processing is one transaction: its number ("D" + ROC date +
// sequence), the header, one history line per note, the notes' new state
// and dates, and, for the operations that move money (movementSign()), one
// bank movement per note in cash_op under the processing's number. The
// notes are read again inside it: a note that another user has processed,
// re-dated or changed since it was picked refuses the whole save, and the
// notes are moved with one compare-and-set update per block of notes, so
// that two users processing the same note cannot both move it. Every rule
// of the window holds here too (the transition tables, the state date, the
// currency and the bank), whatever the caller offers.

// A note as it was picked: what the save expects to find.
struct PickedNote {
    QString number; // ch_no
    QString managementNo; // ch_no2
    double amount = 0; // ch_amou
    QString state; // ch_stat
    QString stateDate; // ch_dat3
};

struct Processing {
    QString comp;
    QString number; // dep_no, given at save
    QString date; // dep_dat
    QString kind; // dep_type
    QString bank; // dep_bank
    QString bankName; // dep_BName, taken at save
    QString account; // dep_acc, taken at save
    QString currency; // dep_cur, taken at save
    QString from; // dep_stat1
    QString operation; // dep_stat2
    QString enteredOn; // dep_datN
    QString user; // dep_user
    double total = 0; // dep_tol, computed at save
    QList<PickedNote> notes;
};

// A new receivable processing dated `date`, entered today by `user`.
Processing newProcessing(const QString& comp, const QString& user, const QString& date);

// The header checks before notes are picked: date, bank, kind, operation
// and starting state given ("處理日期、銀行編號、票據類別、作業類別、原始狀態皆
// 不得為空！"), then the transition allowed.
Status checkHeader(const Processing& p);

// The notes the picker offers for a header (its bank's currency `currency`),
// by number: of the kind, in the starting state, last changed on or before
// the processing date, in the currency; payables drawn on the bank;
// receivables collected at the bank or not collected anywhere. A search
// text keeps those whose number or management number contains it.
std::pair<QString, SqlParams> pickerSelect(
    const Processing& p, const QString& currency, const QString& search = {});

// The notes numbered `numbers`, read as the picker would offer them; a
// number the picker would not offer is refused with the reason.
Result<QList<PickedNote>> pick(const QSqlDatabase& db, const Processing& p, const QStringList& numbers);

// Saves a new processing (see above); its number comes back and is set in
// `p` with the bank's copies and the total.
Result<QString> save(const QSqlDatabase& db, Processing& p);

// The company's processings by date and number (opening of the window).
std::pair<QString, SqlParams> listSelect(const QString& comp);
// The finder: of a kind (all when empty), with a search text over number,
// operation, currency, bank and bank name, by number.
std::pair<QString, SqlParams> finderSelect(const QString& comp, const QString& kind, const QString& search);
// The lines of a processing.
std::pair<QString, SqlParams> linesSelect(const QString& comp, const QString& number);

// The notes of a kind for a listing: in a state, due in a period (blank
// bounds are open), by due date and management number.
std::pair<QString, SqlParams> notesSelect(
    const QString& comp, const QString& kind, const QString& state, const QString& dueFrom, const QString& dueTo);

// The columns of a bank movement row, in the order movementRow() gives.
const QStringList& movementColumns();

} // namespace korvessa::notes
