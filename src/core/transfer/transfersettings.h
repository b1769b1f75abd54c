#pragma once

#include "core/common/result.h"
#include "core/db/sql.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <optional>

namespace korvessa {
class DataSet;
}

namespace korvessa::transfersettings {

// "轉入設定" (finset): which account, on which side, takes each amount of an
// other system's document, in groups of rows per kind of document. The
// window re-points rows to other accounts and sides and copies the whole
// set from another company; it neither adds nor deletes rows, since the
// transfer reads every row of a group.

struct Group {
    QString code; // fmc01c
    QString name; // fmc03c
};
// The company's groups by code.
Result<QList<Group>> groups(const QSqlDatabase& db, const QString& comp);

// The rows of a group in item-code order (fmc07c), for the window's data set.
std::pair<QString, SqlParams> rowsSelect(const QString& comp, const QString& group);
inline const QStringList& keyColumns()
{
    static const QStringList keys { QStringLiteral("comp"), QStringLiteral("fmc01c"), QStringLiteral("fmc07c") };
    return keys;
}

// The name of an account of the chart (acct_CN), none when the code is not there.
Result<std::optional<QString>> accountName(const QSqlDatabase& db, const QString& comp, const QString& code);

// Writes the held changes of the rows. A row whose account was cleared is
// refused ("科目編號不可以空白！"), not deleted: a group without that row would
// give unbalanced vouchers; sides other than "D" and "C" are refused too.
Status save(DataSet& rows);

// "拷貝設定": replaces every row of `comp` with copies of the rows of
// `source`, in one transaction; a source without rows changes nothing
// (false comes back). Two copies at once leave one whole set.
Result<bool> copyFrom(const QSqlDatabase& db, const QString& source, const QString& comp);

// The other companies of the books, to copy from.
Result<QStringList> otherCompanies(const QSqlDatabase& db, const QString& comp);

} // namespace korvessa::transfersettings
