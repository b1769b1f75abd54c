#pragma once

#include "core/common/result.h"
#include "core/db/sql.h"
#include "core/transfer/vouchergenerator.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

namespace korvessa::banknotes {

// "銀行票據傳票轉入": bank operations (cash_op) and note processings
// (che_det) become two-line vouchers through the voucher generator, each
// source row marked with its voucher's number (finc_no).
//
// Bank page: a deposit, a withdrawal or the outgoing row of a transfer
// between two banks. The voucher is in local currency ("NT", rate 1, whole
// amounts): L = cop_amou × cop_num. A deposit (現金支出) debits the bank's
// ledger account and credits the cash account; a withdrawal (現金收入) the
// other way round; a transfer (轉帳傳票) credits the outgoing bank's account
// with L and debits the incoming bank's account with the incoming row's own
// local amount, so that a transfer whose two sides differ is refused as
// unbalanced instead of being written.
//
// Note page: a processing line of a note (兌現 and 貼借兌現 as 兌現,
// 兌現調整 as 調整), a 轉帳傳票 in the processing's currency at the rate of
// the bank movement the processing wrote (the currency's rate when it wrote
// none), the processing bank's ledger account against the notes account:
//
//     應收兌現  bank      / receivable        應付兌現  payable / bank
//     應收調整  receivable / bank             應付調整  bank    / payable
//
// Line names come from the chart for every account. A row whose bank has no
// ledger account, whose processing or currency is missing, or whose account
// is not a posting account of the chart is refused with its reason; the
// others are made.

inline constexpr auto kCashAccount = "1101";
inline constexpr auto kReceivableAccount = "1141";
inline constexpr auto kPayableAccount = "2141";

// "單據別" of the bank page: 存款作業 (the default), 提款作業, 銀行轉出.
const QStringList& bankTypes();
// "單據別" of the note page: 應收兌現 (the default), 應付兌現, 應收調整, 應付調整.
const QStringList& noteChoices();

// ---- the lists --------------------------------------------------------------

struct BankRow {
    QString type; // cop_type
    QString date; // cop_dat
    QString number; // cop_No
    QString bank; // cop_BID
    QString bankAccount; // cop_BAcc
    QString bankName; // cop_BName
    QString currency; // cop_cur
    double rate = 1; // cop_num
    QString pattern; // cop_for
    double amount = 0; // cop_amou
    QString voucherNo; // finc_no, empty while not transferred
};

struct NoteRow {
    QString kind; // det_type: 應收票據 or 應付票據
    QString operation; // det_stat2: 兌現, 貼借兌現, 兌現調整
    QString date; // det_dat
    QString processing; // det_depno
    QString note; // det_chno
    double amount = 0; // det_chamou
    QString voucherNo; // finc_no
};

// A row read by column name (a record or a data set's row).
using Values = std::function<QVariant(const QString& column)>;
BankRow bankRow(const Values& value);
NoteRow noteRow(const Values& value);

// "載入": the company's rows of `type` dated from `from` to `to` (a blank
// date "    /  /  " is no limit), by date and number; a transfer is listed by
// its outgoing row. Refused for a type that is not one of bankTypes().
Result<std::pair<QString, SqlParams>> bankSelect(
    const QString& comp, const QString& type, const QString& from, const QString& to);
// The processing lines of the choice: its kind (應收票據 / 應付票據) and the
// operations ending in its last two characters; by date, processing, note.
Result<std::pair<QString, SqlParams>> noteSelect(
    const QString& comp, const QString& choice, const QString& from, const QString& to);

Result<QList<BankRow>> bankRows(
    const QSqlDatabase& db, const QString& comp, const QString& type, const QString& from, const QString& to);
Result<QList<NoteRow>> noteRows(
    const QSqlDatabase& db, const QString& comp, const QString& choice, const QString& from, const QString& to);

// ---- the vouchers -----------------------------------------------------------

struct Accounts {
    QString cash = QString::fromUtf8(kCashAccount); // "現金科目"
    QString receivable = QString::fromUtf8(kReceivableAccount); // "應收票據"
    QString payable = QString::fromUtf8(kPayableAccount); // "應付票據"
};

// The unnumbered vouchers of the rows, in their order; rows that have a
// voucher number are left out. Reads the banks, the incoming rows of the
// transfers, the processings, their movements and the currencies once for
// all rows.
Result<QList<transfer::Document>> bankDocuments(const QSqlDatabase& db, const QString& comp, const QString& userName,
    const QList<BankRow>& rows, const Accounts& accounts);
Result<QList<transfer::Document>> noteDocuments(const QSqlDatabase& db, const QString& comp, const QString& userName,
    const QList<NoteRow>& rows, const Accounts& accounts);

// "拋轉": the rows without a voucher number become vouchers (those with one
// are counted as skipped).
Result<transfer::Summary> transferBank(const QSqlDatabase& db, const QString& comp, const QString& userName,
    const QList<BankRow>& rows, const Accounts& accounts, const transfer::Options& options = {});
Result<transfer::Summary> transferNotes(const QSqlDatabase& db, const QString& comp, const QString& userName,
    const QList<NoteRow>& rows, const Accounts& accounts, const transfer::Options& options = {});

// "清除傳票編號": see transfer::clearMark.
Status clearBank(const QSqlDatabase& db, const QString& comp, const BankRow& row, bool deleteVoucher);
Status clearNote(const QSqlDatabase& db, const QString& comp, const NoteRow& row, bool deleteVoucher);

} // namespace korvessa::banknotes
