#pragma once

#include "core/common/result.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>

namespace korvessa {

enum class ColumnType {
    Text, // text(n): at most n characters, refused beyond
    Memo, // text of any length
    Real, // 64-bit floating point
    Integer, // 32-bit signed
    SmallInt, // 16-bit signed
    Decimal, // exact decimal; the fraction digits written with amounts and rates are kept
};

struct ColumnDef {
    QString name;
    ColumnType type;
    int length; // characters of a Text column, digits of a Decimal one
};

struct TableDef {
    QString name;
    QList<ColumnDef> columns;

    const ColumnDef* column(const QString& name) const;
};

// The version the schema code below creates; stored in `schema_version`.
inline constexpr int kSchemaVersion = 1;

const QList<TableDef>& schemaTables();
const QList<TableDef>& zipcodeTables();
const TableDef* findTable(const QString& name);

// The column's type as the dialect spells it, with the length check that a
// dialect without sized text types needs.
QString columnTypeSql(const QSqlDatabase& db, const ColumnDef& column);

// Creates every missing table, column and index of the books database and
// records the schema version with the digest of the definitions below;
// tables and rows already there are kept. When the recorded version and
// digest are those of this program it changes nothing and runs no schema
// statement at all. Programs starting at once bring the books up to date
// one after the other.
Status ensureSchema(const QSqlDatabase& db);

// Whether the books carry this program's schema version and digest.
Result<bool> schemaIsCurrent(const QSqlDatabase& db);

// A digest of every table, column and index definition: a change of the
// definitions changes it, so that books made before are brought up to date.
QString schemaDigest();

// The same for the postal-code database.
Status ensureZipcodeSchema(const QSqlDatabase& db);

// A bulk load keeps indexes whose keys the new rows would reach in no
// order out of its way: dropped before the rows are written and built once
// after, in the same transaction, since building an index once is quicker
// than keeping it up row by row. Unique indexes are never dropped. On
// PostgreSQL the drop locks the table against every other user until the
// load commits: only for a load as large as the books.
Status dropIndexes(const QSqlDatabase& db, const QStringList& names);
// Makes the named indexes again (those missing), in the order of the
// schema.
Status createIndexes(const QSqlDatabase& db, const QStringList& names);
// The indexes of `table` that a bulk load may drop (every one but the
// unique keys), in the order the schema makes them. A load that drops and
// makes all of them again leaves them in the order of a new database: the
// SQLite planner, lacking statistics, settles ties between indexes that
// look alike by that order, so making only some of them again would move
// queries onto other indexes (posting's mend of months read the whole
// company through the account index instead of its own partial index).
QStringList bulkLoadIndexes(const QString& table);

// The version recorded in the database, 0 when none is.
Result<int> schemaVersion(const QSqlDatabase& db);

} // namespace korvessa
