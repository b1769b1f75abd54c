#pragma once

#include "core/common/result.h"
#include "core/db/sql.h"

#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

namespace korvessa::reports {

// The rows of a long report read in order, a block at a time, so that a
// year's journal is never held whole. A position taken with position() can
// be returned to with seek(), running figures included, so that a page laid
// out earlier can be laid out again from its first row.
class RowStream {
public:
    virtual ~RowStream();

    // Reads from `position` on (a value position() gave); a null position is
    // the first row.
    virtual Status seek(const QVariant& position) = 0;
    // Where the next row will be read.
    virtual QVariant position() const = 0;
    // Up to `count` next rows; fewer only at the end.
    virtual Result<QList<QVariantMap>> next(int count) = 0;
    // A second reader of the same rows, at the first row.
    virtual std::unique_ptr<RowStream> clone() const = 0;
};

// The rows held in memory as a stream (short reports, tests).
class ListRowStream : public RowStream {
public:
    explicit ListRowStream(QList<QVariantMap> rows);
    Status seek(const QVariant& position) override;
    QVariant position() const override;
    Result<QList<QVariantMap>> next(int count) override;
    std::unique_ptr<RowStream> clone() const override;

private:
    QList<QVariantMap> m_rows;
    qsizetype m_next = 0;
};

// A stream over one select, read forward without holding its result. Each
// record becomes one row through `shape`, which also sees the record after
// it (null at the end) and keeps its running figures in `state`: the state
// is part of a position, so a seek restores the figures with the row.
// The select must have a total order; seeking skips rows with an offset.
class SqlRowStream : public RowStream {
public:
    using Shape = std::function<QVariantMap(const QSqlRecord& record, const QSqlRecord* next, QVariantMap& state)>;

    SqlRowStream(QSqlDatabase db, QString select, SqlParams params, Shape shape);
    ~SqlRowStream() override;

    Status seek(const QVariant& position) override;
    QVariant position() const override;
    Result<QList<QVariantMap>> next(int count) override;
    std::unique_ptr<RowStream> clone() const override;

private:
    Status open(qint64 offset);

    QSqlDatabase m_db;
    QString m_select;
    SqlParams m_params;
    Shape m_shape;
    std::optional<QSqlQuery> m_query;
    std::optional<QSqlRecord> m_ahead;
    bool m_atEnd = false;
    qint64 m_row = 0;
    QVariantMap m_state;
};

// The running figures of a stream read in groups (an account's lines, the
// lines of a counterparty's account): each group opens with its balance
// brought forward, and each line moves the balance and adds to the group's
// totals. The figures are kept in the stream's state, so a seek restores
// them with the row.
struct RunningFigures {
    bool first = false; // the group's first row
    double brought = 0; // the group's balance brought forward
    double balance = 0; // after this row
    double increase = 0; // the group's totals up to this row
    double decrease = 0;
};
// Takes one row of `group` into `state`: a group other than the last one
// starts from `brought` (the state then holds only the figures; a caller may
// add values of its own for the group); `movement` (increase, decrease) is
// the row's line, none for a row without one.
RunningFigures runFigures(
    QVariantMap& state, const QString& group, double brought, std::optional<std::pair<double, double>> movement);

// Every row of a stream from the first, for the command line's text formats
// and the tests.
Result<QList<QVariantMap>> readAll(RowStream& stream);

} // namespace korvessa::reports
