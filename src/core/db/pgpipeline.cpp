#include "core/db/pgpipeline.h"

#include <QSqlDriver>
#include <QVariant>

#include <libpq-fe.h>

#include <cstring>
#include <vector>

namespace korvessa::pg {

using namespace Qt::StringLiterals;

namespace {

QString connectionError(PGconn* connection)
{
    const QString text = QString::fromUtf8(PQerrorMessage(connection)).trimmed();
    return text.isEmpty() ? u"資料庫拒絕了這個動作。"_s : text;
}

QString resultError(const PGresult* result, PGconn* connection)
{
    const QString text = QString::fromUtf8(PQresultErrorMessage(result)).trimmed();
    return text.isEmpty() ? connectionError(connection) : text;
}

// Reads to its end what the driver left unread of its last statement (a
// forward-only query not read to the end). False when the connection is in
// the middle of a copy, which only its writer can end.
bool dropUnread(PGconn* connection)
{
    while (PGresult* result = PQgetResult(connection)) {
        const ExecStatusType status = PQresultStatus(result);
        PQclear(result);
        if (status == PGRES_COPY_IN || status == PGRES_COPY_OUT || status == PGRES_COPY_BOTH)
            return false;
    }
    return true;
}

// Out of pipeline mode, reading and dropping what is still to come when the
// results were not all read (a send that failed half-way, a connection
// lost). Bounded: a lost connection answers nothing more.
void leavePipeline(PGconn* connection, qsizetype statements)
{
    for (qsizetype round = 0; round < 4 * (statements + 2); ++round) {
        if (PQpipelineStatus(connection) == PQ_PIPELINE_OFF || PQexitPipelineMode(connection) == 1)
            return;
        if (PGresult* result = PQgetResult(connection))
            PQclear(result);
        else if (PQstatus(connection) == CONNECTION_BAD)
            return;
    }
}

Outcome outcomeOf(const PGresult* result)
{
    Outcome outcome;
    outcome.affected = QByteArray(PQcmdTuples(const_cast<PGresult*>(result))).toLongLong();
    if (PQresultStatus(result) != PGRES_TUPLES_OK)
        return outcome;
    const int rows = PQntuples(result);
    const int columns = PQnfields(result);
    outcome.rows.reserve(rows);
    for (int r = 0; r < rows; ++r) {
        QList<QByteArray> values;
        values.reserve(columns);
        for (int c = 0; c < columns; ++c) {
            if (PQgetisnull(result, r, c))
                values.append(QByteArray());
            else
                values.append(QByteArray(PQgetvalue(result, r, c), PQgetlength(result, r, c)));
        }
        outcome.rows.append(std::move(values));
    }
    return outcome;
}

} // namespace

PGconn* connection(const QSqlDatabase& db)
{
    if (!db.isOpen() || !db.driver())
        return nullptr;
    const QVariant handle = db.driver()->handle();
    const char* type = handle.typeName();
    // libpq's PGconn is a typedef of struct pg_conn, the name Qt records.
    if (!type || (qstrcmp(type, "PGconn*") != 0 && qstrcmp(type, "pg_conn*") != 0))
        return nullptr;
    return *static_cast<PGconn* const*>(handle.constData());
}

Result<QList<Outcome>> pipeline(const QSqlDatabase& db, const QList<Statement>& statements)
{
    PGconn* handle = connection(db);
    if (!handle)
        return Refusal::database(u"沒有 PostgreSQL 資料庫連線。"_s);
    return pipeline(handle, statements);
}

Result<QList<Outcome>> pipeline(PGconn* connection, const QList<Statement>& statements)
{
    if (!connection)
        return Refusal::database(u"沒有 PostgreSQL 資料庫連線。"_s);
    if (PQstatus(connection) != CONNECTION_OK)
        return Refusal::database(connectionError(connection));
    // A value goes as a NUL-terminated text: one with a NUL inside would
    // be cut there (and PostgreSQL's texts cannot hold it anyway).
    for (const Statement& s : statements) {
        for (const QByteArray& v : s.values) {
            if (!v.isNull() && std::memchr(v.constData(), 0, size_t(v.size())))
                return Refusal::database(u"文字中有 NUL 字元，資料庫無法存放。"_s);
        }
    }
    if (PQpipelineStatus(connection) != PQ_PIPELINE_OFF)
        return Refusal::database(u"程式錯誤：連線已在批次傳送中。"_s);
    if (!dropUnread(connection))
        return Refusal::database(u"程式錯誤：連線正在複製資料。"_s);
    if (PQenterPipelineMode(connection) != 1)
        return Refusal::database(connectionError(connection));

    QString failure;
    qsizetype sent = 0;
    std::vector<const char*> values;
    for (const Statement& s : statements) {
        values.clear();
        for (const QByteArray& v : s.values)
            values.push_back(v.isNull() ? nullptr : v.constData());
        if (PQsendQueryParams(
                connection, s.text.constData(), int(values.size()), nullptr, values.data(), nullptr, nullptr, 0)
            != 1) {
            failure = connectionError(connection);
            break;
        }
        ++sent;
    }
    // The sync ends the pipeline and sends it.
    const bool synced = PQpipelineSync(connection) == 1;
    if (!synced && failure.isEmpty())
        failure = connectionError(connection);

    QList<Outcome> outcomes;
    if (synced) {
        outcomes.reserve(sent);
        // Each statement's results end with a null; after a failure the
        // statements behind it come back aborted.
        for (qsizetype i = 0; i < sent; ++i) {
            Outcome outcome;
            while (PGresult* result = PQgetResult(connection)) {
                switch (PQresultStatus(result)) {
                case PGRES_TUPLES_OK:
                case PGRES_COMMAND_OK:
                    outcome = outcomeOf(result);
                    break;
                case PGRES_PIPELINE_ABORTED:
                    if (failure.isEmpty())
                        failure = u"資料庫略過了這個指令。"_s;
                    break;
                default:
                    if (failure.isEmpty())
                        failure = resultError(result, connection);
                    break;
                }
                PQclear(result);
            }
            outcomes.append(std::move(outcome));
        }
        PGresult* sync = PQgetResult(connection);
        if (PQresultStatus(sync) != PGRES_PIPELINE_SYNC && failure.isEmpty())
            failure = sync ? resultError(sync, connection) : connectionError(connection);
        PQclear(sync);
    }
    leavePipeline(connection, statements.size());
    if (PQpipelineStatus(connection) != PQ_PIPELINE_OFF && failure.isEmpty())
        failure = connectionError(connection);
    if (!failure.isEmpty())
        return Refusal::database(failure);
    return outcomes;
}

} // namespace korvessa::pg
