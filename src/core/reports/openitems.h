#pragma once

#include "core/common/result.h"
#include "core/reports/reportdata.h"
#include "core/reports/workrows.h"

#include <QSqlDatabase>
#include <QString>

#include <memory>
#include <optional>

namespace korvessa::reports {

class RowStream;

// The open-item detail ("立沖表", F12): per account and counterparty
// (find_obj) of the voucher lines, the open amount brought forward before a
// date range, each line of the range and the running open amount, all in
// local currency (find_tdec/find_tcre, whole amounts) and in the account's
// normal direction: for side "借" the debit is the increase, for "貸" the
// credit. Lines without a counterparty, and accounts missing from the
// chart, take no part.
namespace openitems {

    inline constexpr auto kKind = "立沖表";
    QString kind();
    WorkKey key(const QString& comp, const QString& user);

    enum class Order { Counterparty, Account }; // "對象別", "會計科目別"
    QString orderName(Order order);
    std::optional<Order> orderOf(const QString& name);

    struct Filter {
        QString from; // dates "yyyy/MM/dd"; blank: open
        QString to;
        QString accountFrom; // blank: open; a 4-digit upper bound takes its 7-digit accounts
        QString accountTo;
        Order order = Order::Counterparty;
    };

    struct Counts {
        int pairs = 0; // report1 rows
        int lines = 0; // report2 rows
    };

    // Computes the rows of (comp, user, "立沖表") in two set-based statements,
    // one transaction:
    //
    // report1, one row per account and counterparty with lines in the range,
    // or with an open amount brought forward (a counterparty whose lines all
    // lie before the range is listed too): P01 account, P02 name, P03/P04
    // the local debit and credit of the range, P06/P07 increase and decrease
    // brought forward ("0" with a blank from-date), P08 their difference,
    // P09 counterparty.
    //
    // report2, one row per line of the range: P01 account, P02 name, P03
    // date, P04 summary, P05 voucher, P06 increase, P07 decrease, P08
    // P06 − P07, P09 counterparty, F01 the line number.
    Result<Counts> compute(const QSqlDatabase& db, const QString& comp, const QString& user, const Filter& filter);

    // The grid's select of the report1 rows in the order's sequence.
    QString summarySelect(Order order);

    // The report's rows in print order: per account and counterparty a first
    // row (first, brought, balance = brought) and one per line (line, date,
    // voucher, summary, increase, decrease, balance: the running open
    // amount), the last row of a pair flagged last with its totals.
    std::shared_ptr<RowStream> printRows(const QSqlDatabase& db, const QString& comp, const QString& user, Order order);

    // The print data of template "flist11" (by counterparty) or "flist11_2"
    // (by account): "frxDBDataset2" the streamed rows, "frxDBDataset4" the
    // company, variables "cda", "cdb", "acct1", "acct2", "port_typ".
    Result<ReportData> printData(const QSqlDatabase& db, const QString& comp, const QString& user, const Filter& shown);

} // namespace openitems
} // namespace korvessa::reports
