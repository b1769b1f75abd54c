#pragma once

#include "core/common/result.h"
#include "core/ledger/vouchers.h"
#include "core/reports/reportdata.h"

#include <QIODevice>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// The opening balances ("會計開帳作業", C103): one voucher per company under
// the reserved number "0000000000", in whole local amounts. "開帳" copies its
// saved lines into finpos as rows marked "開帳" and locks the voucher;
// "取消" unlocks it, leaving those rows until the next "開帳".
//
// Posting counts the opening voucher in the "過帳" rows of its month like
// any voucher, so the readers of the books (trial balance, statements,
// carry-forward) read only "過帳" rows: the "開帳" rows are a record of what
// was opened, never added to them.
//
// Every write that reads the voucher's state first takes the header row
// (an update of itself), so that two users opening, saving or deleting at
// once are served one after the other.
namespace korvessa::opening {

QString number();
inline constexpr auto kLockMark = "lock";
inline constexpr auto kOpeningMark = "開帳";

// "開帳資料已鎖定，請先取消開帳！": a change of a locked voucher.
Refusal lockedRefusal();

bool isLocked(const vouchers::Voucher& voucher);

// The company's opening voucher with its lines; created at once (dated
// today, NT at rate 1, "%.0f", 轉帳傳票, entered by `user`) when missing.
Result<vouchers::Voucher> loadOrCreate(const QSqlDatabase& db, const QString& comp, const QString& user);

// A new line at the end, in the voucher's whole local amounts.
vouchers::Line newLine(const vouchers::Voucher& voucher);

// "載入會計科目": appends a zero line for every posting account of the major
// categories 1 to 3 (detail accounts, and general accounts without detail
// accounts below them), in code order, skipping accounts the voucher's lines
// already have. The number of lines added.
Result<int> loadAccounts(const QSqlDatabase& db, vouchers::Voucher& voucher);

// Saves the voucher (the rules of voucher entry in whole local amounts:
// zero lines dropped, "請輸入分錄明細！", "分錄明細借／貸不平衡！請重新確認！"),
// its lines replaced in one transaction. Refused while the stored voucher
// is locked.
Status save(const QSqlDatabase& db, vouchers::Voucher& voucher);

// "開帳": in one transaction, replaces the company's "開帳" rows of finpos by
// one row per saved line of the voucher (as stored, never what a window has
// not saved) in line order, under the month of the voucher's date, and locks
// the voucher. Refused when the stored voucher has no line, does not balance
// or is locked. The number of rows written. Callers check the save right.
Result<int> open(const QSqlDatabase& db, const QString& comp);

// "取消": unlocks the voucher; the "開帳" rows stay.
Status unlock(const QSqlDatabase& db, const QString& comp);

// Deletes the voucher (refused while locked) and starts a fresh one in the
// same transaction; the "開帳" rows stay. The new voucher.
Result<vouchers::Voucher> remove(const QSqlDatabase& db, const QString& comp, const QString& user);

// The print data of template "fincno-1": "fincm" the stored voucher's header
// (with "locked" when opened), "fincd" its lines, in whole amounts.
Result<reports::ReportData> printData(const QSqlDatabase& db, const QString& comp);

// Opening balances from a UTF-8 CSV file with a header row naming the columns
// account,debit,credit (in any order), read as the voucher import reads its
// file (csv::CheckedReader: a row with a column count other than the
// header's, a stray quote, bytes that are not UTF-8 or a control character
// is refused). Every row is checked (a posting account, amounts that are
// numbers not below 0; rows of zeros are skipped);
// when no row is refused the voucher's lines are replaced by the file's rows,
// dated `date` when it is not empty, saved, and "開帳" runs, all in one
// transaction. Refused rows come back as "row N: message" (row 1 is the
// header row) with nothing written; a voucher that does not balance, a locked
// voucher or a date that is not a date is a refusal.
struct ImportResult {
    int lines = 0;
    qint64 debit = 0;
    qint64 credit = 0;
    QStringList refusals;
};
Result<ImportResult> importCsv(
    const QSqlDatabase& db, const QString& comp, const QString& user, QIODevice& file, const QString& date = {});

} // namespace korvessa::opening
