#pragma once

#include "core/common/result.h"
#include "core/reports/reportdata.h"
#include "core/reports/workrows.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <optional>

namespace korvessa::reports {

// The revenue, cost and expense analyses ("收入分析" F09, "成本分析" F10,
// "費用分析" F11): for a range of months the net amount of every account of
// the kind's major categories and its share of their total, and the chart
// listing ("科目設定列表" F08).
//
// The analyses read the posted rows ("過帳") of finpos; the closing period
// "yyyy/13" never enters a range, so an account of a closed year shows what
// was posted in the months, not zero. A blank from- or to-month leaves that
// end open.
namespace analysis {

    enum class Kind { Revenue, Cost, Expense };

    // "收入分析", "成本分析", "費用分析": the report kind and module title.
    QString kindName(Kind kind);
    std::optional<Kind> kindOf(const QString& name);
    // The major categories the kind reads: revenue 4 and 7, cost 5, 6 and 8,
    // expense 6 and 8.
    QStringList categories(Kind kind);

    WorkKey key(Kind kind, const QString& comp, const QString& user);

    struct Totals {
        double total = 0; // tol_acc: the sum of the amounts
        int rows = 0;
    };

    // Computes the report1 rows of (comp, user, kind), one per account and
    // name posted in the range, in account order: P01 account, P02 name, P03
    // the net amount, or empty when the account does not qualify. Revenue:
    // credit − debit for (not contra, side 貸) and (contra, side 借);
    // cost and expense: debit − credit for (not contra, side 借) and
    // (contra, side 貸); any other account (or one missing from the chart)
    // gets no amount. `department` restricts the rows to those posted under it.
    Result<Totals> compute(const QSqlDatabase& db, Kind kind, const QString& comp, const QString& user,
        const QString& from, const QString& to, const QString& department = {});

    // The grid's select of the rows (bind ownerParams(key)).
    QString rowsSelect();

    // An amount's share of the total in percent, two decimals; 0 when the
    // total is 0, never as if the total were 1.
    double share(double amount, double total);

    // The rows with their share as the command line and the template give
    // them: account, name, amount (0 for an account without amount), share.
    Result<QList<QVariantMap>> shareRows(const QSqlDatabase& db, Kind kind, const QString& comp, const QString& user);

    enum class ChartType { Bar, Line }; // "柱狀圖" (s0), "折線圖" (s1)

    // The print data of template "flist8": "frxDBDataset1" the rows with
    // amount and share, "frxDBDataset3" the company, the chart "shares" (the
    // amounts of the accounts with an amount, as bars or a line), variables
    // "title", "cda", "cdb", "tol_acc" (the total, 1 when it is 0, as the
    // template divides by it), "total" (the real total), "chtyp", "pgrapic",
    // "dep".
    Result<ReportData> printData(const QSqlDatabase& db, Kind kind, const QString& comp, const QString& user,
        const QString& fromText, const QString& toText, const QString& department, ChartType chart, bool printChart);

    // The chart listing: the company's accounts with codes from `from` to
    // `to` (either may be empty), ordered by category, sub-category and
    // code. A 4-digit upper bound takes only the 4-digit account, as the
    // codes compare as text.
    Result<QList<QVariantMap>> chartRows(const QSqlDatabase& db, const QString& comp, const QString& from, const QString& to);
    // The print data of template "flist7": "frxDBDataset1" the rows,
    // "frxDBDataset2" the company.
    Result<ReportData> chartPrintData(const QSqlDatabase& db, const QString& comp, const QList<QVariantMap>& rows);

} // namespace analysis
} // namespace korvessa::reports
