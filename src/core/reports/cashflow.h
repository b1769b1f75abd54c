#pragma once

#include "core/common/result.h"
#include "core/db/dataset.h"
#include "core/reports/reportdata.h"
#include "core/reports/workrows.h"

#include <QSqlDatabase>
#include <QString>

#include <optional>

namespace korvessa::reports {

// The cash flow statement ("現金流量", F13) by the indirect method, from the
// company's settings in cflow: each names a ledger account, its section
// ("營業活動", "理財活動", "投資活動") and whether its movement is added
// ("加項") or subtracted ("減項").
//
// The profit and the movements cover the same months: the posted rows
// ("過帳") from the from-month to the to-month (a blank end is open). The
// opening rows ("開帳") repeat the opening voucher, which posting already
// counts, and the closing period "yyyy/13" only moves the year's result into
// equity, so neither is read: with settings for every balance-sheet account
// but cash (assets "減項", liabilities and equity "加項"), the profit plus
// the lines equals the change of the cash accounts over the months.
namespace cashflow {

    inline constexpr auto kKind = "現金流量";
    QString kind();
    WorkKey key(const QString& comp, const QString& user);

    // The sections of the pick list, and the signs.
    QStringList sections();
    QStringList signs(); // "加項", "減項"
    // cflow_add1 of a sign: 1 for "加項", otherwise -1.
    int factor(const QString& sign);

    struct Totals {
        double profit = 0;
        double total = 0; // the profit and every line
        int rows = 0;
    };

    // Computes the report1 rows of (comp, user, "現金流量"): first the
    // profit (P01 "營業活動", P02 "3229", P03 the chart's name of 3229 or
    // "本期損益", P04 the profit, F01 the same), then one row per setting in
    // the order "cflow_type desc, cflow_acct": P01 section, P02 account, P03
    // its name, P04 the movement as a whole number ("0" without posted rows),
    // P05 the sign, F01 the movement. The movement is (debit − credit) ×
    // the sign's factor, negated for an account of side "貸"; a 4-digit
    // setting takes its 7-digit accounts as well.
    Result<Totals> compute(
        const QSqlDatabase& db, const QString& comp, const QString& user, const QString& from, const QString& to);

    // The grid's select of the rows, in the order written.
    QString rowsSelect();

    // The print data of template "flist12": "frxDBDataset1" the rows (with
    // "label" 增加 or 減少 and "amount"), "sections" (each with its rows and
    // total), "frxDBDataset2" the company, variables "cda", "cdb", "total".
    Result<ReportData> printData(
        const QSqlDatabase& db, const QString& comp, const QString& user, const QString& fromText, const QString& toText);

    // The chart's name of an account typed into a setting; nullopt when the
    // chart has no such account.
    Result<std::optional<QString>> accountName(const QSqlDatabase& db, const QString& comp, const QString& account);

    // The settings dialog's rows: "select * from cflow" of the company, and
    // what a new row starts with ("營業活動", "加項", factor 1).
    QString settingsSelect();
    QVariantMap newSetting(const QString& comp);
    // Keeps a setting row consistent after `column` changed: a code found
    // in the chart fills cflow_acctname (a code not found leaves it), a sign
    // sets cflow_add1.
    Status applySettingRules(DataSet& set, int row, const QString& column, const QSqlDatabase& db, const QString& comp);

} // namespace cashflow
} // namespace korvessa::reports
