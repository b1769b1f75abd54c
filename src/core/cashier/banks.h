#pragma once

#include "core/common/result.h"
#include "core/db/sql.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

namespace korvessa {

class DataSet;

// The company's own bank accounts (table bank): the register the bank window
// edits, its checks, its guarded deletion, and the balances, which are never
// stored but summed from the signed movements cop_Lamou of cash_op.
namespace banks {

inline constexpr auto kCaption = "資料錯誤";
// Object names of the fields refusals put the focus on.
inline constexpr auto kNumberField = "bank_no";
inline constexpr auto kNameField = "bank_name";
inline constexpr auto kAccountField = "bank_acc";
inline constexpr auto kCurrencyField = "bank_cur";
inline constexpr auto kLedgerAccountField = "finc_acc";

// The values of a new bank: the company, today as creation and opening date,
// the first deposit kind.
QVariantMap newBank(const QString& comp, const QString& firstKind);

// The deposit kinds (catlog rows of type B_type, shared by every company).
Result<QStringList> depositKinds(const QSqlDatabase& db);
// The company's currency codes.
Result<QStringList> currencyCodes(const QSqlDatabase& db, const QString& comp);

// The select of the register, and of its search ("搜尋" keeps the banks whose
// number or name contains the text); ordered by number.
std::pair<QString, SqlParams> listSelect(const QString& comp, const QString& search = {});

// A bank number typed while inserting: "銀行編號重複！請重新輸入！" when the
// company has it already.
Status checkNumberFree(const QSqlDatabase& db, const QString& comp, const QString& number);

// The save checks of the current row, in their order (number, name, account,
// currency), each "資料錯誤" naming its field.
Status checkRow(const DataSet& banks);

// Saves the held changes of the register in one transaction; a new bank's
// number is checked against the database again inside it, so that two users
// typing the same number cannot both save it.
Status save(DataSet& banks, const QString& comp);

// A ledger account chosen for the bank: nothing (nullopt) for a code shorter
// than 4 characters; "必須輸入明細科目！" when the company's chart has accounts
// under it; else the code.
Result<std::optional<QString>> checkLedgerAccount(const QSqlDatabase& db, const QString& comp, const QString& code);

// Deletes a bank in one transaction with its guards: refused while the bank
// has movements ("銀行已有異動歷史，不得刪除！") or a note of the company names
// it ("票據已帶銀行資料，不得刪除！").
Status remove(const QSqlDatabase& db, const QString& comp, const QString& number);

// The movements of a bank in a period (blank bounds are open), by date and
// number: the history page.
std::pair<QString, SqlParams> historySelect(
    const QString& comp, const QString& number, const QString& from, const QString& to);

// The SQL of a bank's balance at the end of `date` (every movement when
// blank), for a select list: `comp` and `bank` are the expressions (columns
// or placeholders) naming the company and the bank. It reads the monthly
// sums of the months before the date and the movements of its own month.
std::pair<QString, SqlParams> balanceAt(const QString& comp, const QString& bank, const QString& date);

// A bank's balance at the end of `date` (every movement when blank), in its
// currency.
Result<double> balance(const QSqlDatabase& db, const QString& comp, const QString& number, const QString& date = {});

struct Balance {
    QString bank; // bank_no
    QString name;
    QString currency;
    QString pattern; // the currency's cuery_for, "%.2f"
    double balance = 0;
};
// Every bank of the company (or the one numbered `only`) with its balance at
// `date`, ordered by number.
Result<QList<Balance>> balances(
    const QSqlDatabase& db, const QString& comp, const QString& only = {}, const QString& date = {});

// The lock key a writer of a bank's movements and the bank's deletion share.
QString lockKey(const QString& comp, const QString& number);

} // namespace banks
} // namespace korvessa
