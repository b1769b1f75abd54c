#pragma once

#include "core/common/result.h"
#include "core/db/sql.h"
#include "core/reports/reportdata.h"

#include <QDate>
#include <QHash>
#include <QSqlDatabase>
#include <QString>

namespace korvessa::reports {

// The cashier's lists: the petty-cash book ("零用金明細表", B503), the bank
// statement ("銀行往來明細表", B504) and the bank funds forecast ("銀行資金預估
// 表", B506). Balances are summed from the signed movements (cash_Lamou,
// cop_Lamou), never read from a stored balance. The rows are built in
// memory from a few grouped selects, so two users running the same list at
// the same time never share scratch rows, and nothing is read per row.
// Dates are "yyyy/MM/dd"; a blank bound is open.
namespace cashier {

    // Petty cash: the opening balance before `from` (0 without it, or
    // without earlier rows) and the rows of the period by date and number,
    // each with its running balance.
    struct PettyCash {
        qint64 opening = 0;
        QList<QVariantMap> rows; // the cash columns and "balance"
    };
    std::pair<QString, SqlParams> pettyCashSelect(const QString& comp, const QString& from, const QString& to);
    Result<PettyCash> pettyCash(const QSqlDatabase& db, const QString& comp, const QString& from, const QString& to);
    // Template "elist3": "frxDBDataset1" the rows, variables "cda", "cdb",
    // "tol" (the opening balance), "closing".
    Result<ReportData> pettyCashPrintData(const QSqlDatabase& db, const QString& comp, const PettyCash& book,
        const QString& fromText, const QString& toText);

    struct BankFilter {
        QString from;
        QString to;
        QString bankFrom;
        QString bankTo;
    };

    // The bank statement: every bank of the range (those of the bank list
    // and any with movements) with its balance brought forward from before
    // `from` (0 when it has no earlier movement, or without `from`) and its
    // closing balance; the movements of the period by bank, date and number
    // with the running balance of their bank.
    struct BankStatement {
        QList<QVariantMap> banks; // bank, name, currency, opening, closing, P00, P01, P02
        QList<QVariantMap> rows; // the cash_op columns and "balance"
    };
    std::pair<QString, SqlParams> bankMovementsSelect(const QString& comp, const BankFilter& filter);
    Result<BankStatement> bankStatement(const QSqlDatabase& db, const QString& comp, const BankFilter& filter);
    // Template "elist4": "frxDBDataset2" the banks with their opening row,
    // "frxDBDataset1" the movements as its detail (linked on cop_BID),
    // variables "cda", "cdb", "cdc", "cdd".
    Result<ReportData> bankStatementPrintData(
        const QSqlDatabase& db, const QString& comp, const BankStatement& statement, const BankFilter& shown);

    // The funds forecast at a base date: per bank of the range its balance
    // at the end of that day, the notes falling due by then (a receivable
    // deposited for collection, ch_stat "託收", comes in through its
    // collection bank; a payable not yet cashed, "未處理" or "票被領取", goes
    // out of its drawing bank), and the projected balance. Without a base
    // date there are neither notes nor balances. The bank range applies to
    // the notes as well.
    //
    // `days` and `daily`: the projected balance of each bank at the end of
    // each day from `start` to the base date (movements up to the day plus
    // the notes due by the day), for the window's line chart.
    // A note due by the base date; `amount` is negative for a payable.
    // Kept as plain fields: a forecast near the end of large books lists
    // tens of thousands of them.
    struct DueNote {
        QString bank;
        QString type; // ch_type
        QString number; // ch_no
        QString number2; // ch_no2
        QString received; // ch_dat1
        QString due; // ch_dat2
        QString settled; // ch_dat4
        QString currency; // ch_cur
        QString counterparty; // ch_att
        QString counterpartyNo; // ch_ip
        double amount = 0;
        // The row as the print reads it: bank, bank_no, ch_type, ch_no,
        // ch_no2, ch_dat1, ch_dat2, ch_dat4, ch_cur, ch_att, ch_ip, amount.
        QVariantMap row() const;
    };
    struct Forecast {
        QString date;
        QList<QVariantMap> banks; // bank, name, currency, bank_Bam, bank_sum1, balance, notes_in, notes_out, projected
        QList<DueNote> notes; // by date received and number
        QStringList days;
        QHash<QString, QList<double>> daily; // bank → one balance a day
    };
    std::pair<QString, SqlParams> forecastBanksSelect(const QString& comp, const QString& bankFrom, const QString& bankTo);
    Result<Forecast> fundsForecast(const QSqlDatabase& db, const QString& comp, const QString& date,
        const QString& bankFrom, const QString& bankTo, const QDate& start = {});
    // The first day of the daily balances for a base date seen on `today`:
    // today when the base date lies ahead (at most a year before it),
    // otherwise the 30 days before the base date.
    QDate forecastStart(const QDate& base, const QDate& today);
    // The line chart of the daily balances, one line a bank.
    ChartData forecastChart(const Forecast& forecast);
    // Template "elist6": "frxDBDataset1" the banks, "frxDBDataset2" their
    // notes due and "frxDBDataset3" their balance row (both linked on
    // bank_no), the chart "daily", variables "T1", "cda", "cdb", "cdc".
    Result<ReportData> forecastPrintData(const QSqlDatabase& db, const QString& comp, const Forecast& forecast,
        const QString& dateText, const QString& bankFromText, const QString& bankToText);

} // namespace cashier
} // namespace korvessa::reports
