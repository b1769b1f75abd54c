#pragma once

#include "core/common/result.h"

#include <QByteArray>
#include <QList>
#include <QSqlDatabase>

// libpq's connection, as libpq-fe.h declares it.
typedef struct pg_conn PGconn;

namespace korvessa::pg {

// A few statements sent to PostgreSQL together and answered together: one
// round trip for all of them instead of Qt's three for each (prepare,
// execute, deallocate). They run on the driver's own connection, in order,
// and so inside the unit of work open on it; a statement that fails
// aborts the ones after it.
//
//     auto done = pg::pipeline(db, {
//         { "select pg_advisory_xact_lock($1::integer, $2::integer)", { scope, key } },
//         { "select aud_seq from audit_trail where comp = $1", { comp } } });
//     if (!done) … done.refusal() carries the server's text
//     … done->at(1).rows
//
// The values are given as text (UTF-8), a null array for SQL null, and
// the statement casts them where the type matters.

// The libpq connection under a QPSQL connection, or nullptr for any other
// driver (and for a connection that is not open).
PGconn* connection(const QSqlDatabase& db);

struct Statement {
    QByteArray text; // the values as $1, $2, …
    QList<QByteArray> values;
};

struct Outcome {
    qint64 affected = 0; // rows inserted, changed or deleted, or returned by a select
    QList<QList<QByteArray>> rows; // each value as text; a null array for SQL null
};

// Runs the statements in one round trip; their outcomes in the same order,
// or the first failure. Whatever happens, the connection is left idle for
// the driver's next statement. What Qt's driver had not yet read of its
// last statement is dropped first, as the driver drops it before running
// another one.
Result<QList<Outcome>> pipeline(PGconn* connection, const QList<Statement>& statements);
// The same on the driver's connection of `db`; refused for another driver.
Result<QList<Outcome>> pipeline(const QSqlDatabase& db, const QList<Statement>& statements);

} // namespace korvessa::pg
