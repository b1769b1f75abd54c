#pragma once

#include "core/common/result.h"
#include "core/db/sql.h"

#include <QIODevice>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <optional>

namespace korvessa::bankops {

// Bank operations (table cash_op): deposits, withdrawals and transfers
// between two of the company's bank accounts, entered by hand.
//
// Every row carries a signed movement cop_Lamou in its bank's currency, +
// for money into the bank and − for money out; a bank's balance is the sum
// of them (see banks::balance()). A transfer is two rows under one number:
// the outgoing row (cop_Lamou < 0, the one shown and edited, with the remark)
// and the incoming row of the other bank. A deposit or withdrawal is mirrored
// into the petty-cash book (table cash, row number = the operation's), since
// a deposit takes cash out of the till and a withdrawal brings it in.
//
// An operation, its incoming row and its mirror are written and deleted
// together in one transaction. An operation that already has a voucher
// (finc_no set by the voucher transfer) can be neither changed nor deleted,
// so that the ledger never silently disagrees with the bank.

inline constexpr auto kDeposit = "存款作業";
inline constexpr auto kWithdrawal = "提款作業";
inline constexpr auto kTransfer = "銀行轉出";
inline constexpr auto kCaption = "資料錯誤";

// Object names of the fields refusals put the focus on.
inline constexpr auto kTypeField = "cop_type";
inline constexpr auto kBankField = "cop_BID";
inline constexpr auto kAmountField = "cop_amou";
inline constexpr auto kInBankField = "in_BID";
inline constexpr auto kInAmountField = "in_amou";

// The three types in the order of the drop-down.
const QStringList& types();
// The letter of a type's management numbers: S, W, T; empty for others.
QString letter(const QString& type);

// One side of an operation: a bank with the copies taken when it was chosen.
struct Leg {
    QString bank; // cop_BID
    QString account; // cop_BAcc
    QString name; // cop_BName
    QString currency; // cop_cur
    double rate = 1; // cop_num
    QString pattern; // cop_for
    double amount = 0; // cop_amou, always positive
};

struct Operation {
    QString comp;
    QString type; // cop_type
    QString date; // cop_dat
    QString number; // cop_No, given at the first save
    QString user; // cop_user
    QString enteredOn; // cop_dat2
    QString memo; // cop_memo
    Leg out; // the bank of a deposit or withdrawal, the outgoing side of a transfer
    Leg in; // the incoming side of a transfer
    QString voucher; // finc_no, read only
};

// A new deposit dated `date` (entered today) by `user`.
Operation newOperation(const QString& comp, const QString& user, const QString& date);

// The company's bank `number` with its currency's rate and pattern; "無此銀行！
// 請重新輸入銀行！" when there is none. `field` is focused by the refusal.
Result<Leg> bankLeg(const QSqlDatabase& db, const QString& comp, const QString& number, const QString& field = {});

// An amount typed for `leg`, rounded to its currency: "請輸入金額！" for a text
// that is not a number.
Result<double> typedAmount(const QString& text, const Leg& leg, const QString& field = {});

// The save checks in their order: type, bank, amount; for a transfer the
// incoming bank and amount, two different banks, and equal local values
// (both amounts times their rates, compared as whole local amounts).
Status check(const Operation& op);

// Saves an operation in one transaction. A new one (`original` empty) gets
// its number; a saved one keeps its number, type and date, and its rows are
// written again: the incoming row of a transfer, the mirror of a deposit or
// withdrawal. The number comes back and is set in `op`.
Result<QString> save(const QSqlDatabase& db, Operation& op, const QString& original = {});

// Deletes the operation numbered `number` with its incoming row and its
// mirror, in one transaction.
Status remove(const QSqlDatabase& db, const QString& comp, const QString& number);

// The saved operation numbered `number`, with its incoming row.
Result<std::optional<Operation>> load(const QSqlDatabase& db, const QString& comp, const QString& number);

// The list of the window: deposits, withdrawals and outgoing transfer rows,
// of one bank when `bank` is given, in a period (blank bounds are open), by
// date and number. Rows of note processing are not listed.
std::pair<QString, SqlParams> listSelect(
    const QString& comp, const QString& bank, const QString& from, const QString& to);

// The rows written for an operation whose number is set: its cash_op rows
// (values in the order of movementColumns()) and the petty-cash mirror of
// a deposit or withdrawal (in the order of mirrorColumns()).
struct Rows {
    QList<QVariantList> movements;
    std::optional<QVariantList> mirror;
};
const QStringList& movementColumns();
const QStringList& mirrorColumns();
Result<Rows> rows(const Operation& op);

// ---- import --------------------------------------------------------------

// Operations from a UTF-8 CSV file with a header row naming the columns
//
//     type,date,bank,amount,to_bank,to_amount,memo
//
// (in any order). `type` is 存款作業, 提款作業 or 銀行轉出 (or its letter S, W,
// T); `to_bank` and `to_amount` are the incoming side of a transfer and empty
// otherwise. The file is read as the voucher import reads its file
// (csv::CheckedReader: a row with a column count other than the header's, a
// stray quote, bytes that are not UTF-8 or a control character is refused;
// the memo's length counted in characters). Every row passes the rules of
// the window; numbers are given in the order of the file. All or nothing:
// when any row is refused nothing is written and the refusals come back as
// "row N: message" (row 1 is the header row).
struct ImportResult {
    int operations = 0;
    QStringList refusals;
};
const QStringList& importColumns();
Result<ImportResult> importCsv(const QSqlDatabase& db, const QString& comp, const QString& user, QIODevice& file);

} // namespace korvessa::bankops
