#include "core/db/batchinsert.h"

#include "core/common/text.h"
#include "core/db/database.h"

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringEncoder>

#include <charconv>
#include <vector>

#if KORVESSA_SQLITE_HANDLE
#include <sqlite3.h>
#endif
#include <libpq-fe.h>

namespace korvessa {

using namespace Qt::StringLiterals;

class BatchInsert::Backend {
public:
    virtual ~Backend() = default;
    virtual void text(QStringView value) = 0;
    virtual void utf8(QByteArrayView value) = 0;
    virtual void integer(qint64 value) = 0;
    virtual void real(double value) = 0;
    virtual void null() = 0;
    virtual Status endRow() = 0;
    virtual Status finish() = 0;
};

namespace {

QString insertText(const QString& table, const QStringList& columns)
{
    QString marks;
    for (qsizetype c = 0; c < columns.size(); ++c)
        marks += c == 0 ? u"?"_s : u", ?"_s;
    return u"insert into "_s + table + u" ("_s + columns.join(u", "_s) + u") values ("_s + marks + u')';
}

#if KORVESSA_SQLITE_HANDLE
// One insert prepared on the driver's sqlite3 handle; the row's values are
// held in one buffer and bound by position without copies.
class SqliteBackend final : public BatchInsert::Backend {
public:
    SqliteBackend(sqlite3* handle, const QString& statement, int columns)
        : m_handle(handle)
    {
        m_cells.reserve(columns);
        const QByteArray text = statement.toUtf8();
        if (sqlite3_prepare_v3(m_handle, text.constData(), int(text.size()), SQLITE_PREPARE_PERSISTENT, &m_statement,
                nullptr)
            != SQLITE_OK) {
            m_failure = QString::fromUtf8(sqlite3_errmsg(m_handle));
            m_statement = nullptr;
        }
    }
    ~SqliteBackend() override { sqlite3_finalize(m_statement); }

    void text(QStringView value) override
    {
        const qsizetype at = m_bytes.size();
        text::appendUtf8(m_bytes, value);
        m_cells.push_back({ Cell::Text, 0, 0, at, m_bytes.size() - at });
    }
    void utf8(QByteArrayView value) override
    {
        const qsizetype at = m_bytes.size();
        m_bytes.append(value);
        m_cells.push_back({ Cell::Text, 0, 0, at, value.size() });
    }
    void integer(qint64 value) override { m_cells.push_back({ Cell::Integer, value, 0, 0, 0 }); }
    void real(double value) override { m_cells.push_back({ Cell::Real, 0, value, 0, 0 }); }
    void null() override { m_cells.push_back({ Cell::Null, 0, 0, 0, 0 }); }

    Status endRow() override
    {
        if (!m_statement)
            return Refusal::database(m_failure);
        for (int i = 0; i < int(m_cells.size()); ++i) {
            const Cell& c = m_cells[i];
            switch (c.kind) {
            case Cell::Text:
                sqlite3_bind_text(m_statement, i + 1, m_bytes.constData() + c.offset, int(c.length), SQLITE_STATIC);
                break;
            case Cell::Integer:
                sqlite3_bind_int64(m_statement, i + 1, c.integer);
                break;
            case Cell::Real:
                sqlite3_bind_double(m_statement, i + 1, c.real);
                break;
            case Cell::Null:
                sqlite3_bind_null(m_statement, i + 1);
                break;
            }
        }
        const int done = sqlite3_step(m_statement);
        sqlite3_reset(m_statement);
        m_cells.clear();
        m_bytes.resize(0);
        if (done != SQLITE_DONE)
            return Refusal::database(QString::fromUtf8(sqlite3_errmsg(m_handle)));
        return {};
    }

    Status finish() override { return {}; }

private:
    struct Cell {
        enum Kind { Null, Text, Integer, Real } kind;
        qint64 integer;
        double real;
        qsizetype offset;
        qsizetype length;
    };
    sqlite3* m_handle;
    sqlite3_stmt* m_statement = nullptr;
    QString m_failure;
    std::vector<Cell> m_cells;
    QByteArray m_bytes;
};
#endif

// Rows gathered as COPY text and sent with one COPY … FROM STDIN a few
// megabytes at a time, on the driver's connection and so in its
// transaction.
class PostgresBackend final : public BatchInsert::Backend {
public:
    PostgresBackend(PGconn* connection, const QString& table, const QStringList& columns)
        : m_connection(connection)
        , m_statement((u"copy "_s + table + u" ("_s + columns.join(u", "_s) + u") from stdin"_s).toUtf8())
    {
        m_copy.reserve(kBatchBytes + (1 << 16));
    }

    void text(QStringView value) override
    {
        separate();
        const qsizetype at = m_copy.size();
        text::appendUtf8(m_copy, value);
        escapeFrom(at);
    }
    void utf8(QByteArrayView value) override
    {
        separate();
        const qsizetype at = m_copy.size();
        m_copy.append(value);
        escapeFrom(at);
    }
    void integer(qint64 value) override
    {
        separate();
        text::appendNumber(m_copy, value);
    }
    void real(double value) override
    {
        separate();
        text::appendNumber(m_copy, value);
    }
    void null() override
    {
        separate();
        m_copy.append("\\N", 2);
    }

    Status endRow() override
    {
        m_copy.append('\n');
        m_first = true;
        if (m_copy.size() >= kBatchBytes)
            return send();
        return {};
    }

    Status finish() override { return send(); }

private:
    static constexpr qsizetype kBatchBytes = 4 << 20;

    void separate()
    {
        if (!m_first)
            m_copy.append('\t');
        m_first = false;
    }

    // The text format's escapes for what would end a value or a row.
    void escapeFrom(qsizetype at)
    {
        qsizetype i = at;
        const qsizetype n = m_copy.size();
        while (i < n) {
            const char c = m_copy.at(i);
            if (c == '\\' || c == '\t' || c == '\n' || c == '\r')
                break;
            ++i;
        }
        if (i == n)
            return;
        QByteArray tail = m_copy.mid(i);
        m_copy.truncate(i);
        for (char c : std::as_const(tail)) {
            switch (c) {
            case '\\':
                m_copy.append("\\\\", 2);
                break;
            case '\t':
                m_copy.append("\\t", 2);
                break;
            case '\n':
                m_copy.append("\\n", 2);
                break;
            case '\r':
                m_copy.append("\\r", 2);
                break;
            default:
                m_copy.append(c);
            }
        }
    }

    QString connectionError() const { return QString::fromUtf8(PQerrorMessage(m_connection)).trimmed(); }

    Status send()
    {
        if (m_copy.isEmpty())
            return {};
        PGresult* started = PQexec(m_connection, m_statement.constData());
        const bool copying = PQresultStatus(started) == PGRES_COPY_IN;
        QString error = copying ? QString() : QString::fromUtf8(PQresultErrorMessage(started)).trimmed();
        PQclear(started);
        if (!copying)
            return Refusal::database(error.isEmpty() ? connectionError() : error);
        bool sent = PQputCopyData(m_connection, m_copy.constData(), int(m_copy.size())) == 1;
        if (!sent)
            error = connectionError();
        // Ended with an error message when sending failed, so that the
        // server gives up the copy.
        if (PQputCopyEnd(m_connection, sent ? nullptr : "sending the rows failed") != 1 && error.isEmpty())
            error = connectionError();
        while (PGresult* result = PQgetResult(m_connection)) {
            if (PQresultStatus(result) != PGRES_COMMAND_OK && error.isEmpty())
                error = QString::fromUtf8(PQresultErrorMessage(result)).trimmed();
            PQclear(result);
        }
        m_copy.resize(0);
        if (!error.isEmpty())
            return Refusal::database(error);
        return {};
    }

    PGconn* m_connection;
    QByteArray m_statement;
    QByteArray m_copy;
    bool m_first = true;
};

// Any other driver: one insert prepared through Qt.
class QueryBackend final : public BatchInsert::Backend {
public:
    QueryBackend(const QSqlDatabase& db, const QString& statement, int columns)
        : m_query(db)
    {
        m_values.reserve(columns);
        if (!m_query.prepare(statement))
            m_failure = m_query.lastError().text();
    }

    void text(QStringView value) override { m_values.append(value.toString()); }
    void utf8(QByteArrayView value) override { m_values.append(QString::fromUtf8(value)); }
    void integer(qint64 value) override { m_values.append(value); }
    void real(double value) override { m_values.append(value); }
    void null() override { m_values.append(QVariant()); }

    Status endRow() override
    {
        if (!m_failure.isEmpty())
            return Refusal::database(m_failure);
        for (qsizetype i = 0; i < m_values.size(); ++i)
            m_query.bindValue(int(i), m_values.at(i));
        m_values.clear();
        if (!m_query.exec())
            return Refusal::database(m_query.lastError().text());
        return {};
    }
    Status finish() override { return {}; }

private:
    QSqlQuery m_query;
    QString m_failure;
    QVariantList m_values;
};

} // namespace

BatchInsert::BatchInsert(QSqlDatabase db, QString table, QStringList columns, int)
    : m_table(std::move(table))
    , m_columns(std::move(columns))
{
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    const char* type = handle.typeName();
    // libpq's PGconn is a typedef of struct pg_conn, the name Qt records.
    const bool postgres = type && (qstrcmp(type, "PGconn*") == 0 || qstrcmp(type, "pg_conn*") == 0);
    if (postgres && *static_cast<PGconn* const*>(handle.constData())) {
        m_backend = std::make_unique<PostgresBackend>(*static_cast<PGconn* const*>(handle.constData()), m_table, m_columns);
        return;
    }
#if KORVESSA_SQLITE_HANDLE
    if (type && qstrcmp(type, "sqlite3*") == 0 && *static_cast<sqlite3* const*>(handle.constData())) {
        m_backend = std::make_unique<SqliteBackend>(
            *static_cast<sqlite3* const*>(handle.constData()), insertText(m_table, m_columns), int(m_columns.size()));
        return;
    }
#endif
    m_backend = std::make_unique<QueryBackend>(db, insertText(m_table, m_columns), int(m_columns.size()));
}

BatchInsert::~BatchInsert() = default;

BatchInsert& BatchInsert::text(QStringView value)
{
    ++m_given;
    m_backend->text(value);
    return *this;
}

BatchInsert& BatchInsert::utf8(QByteArrayView value)
{
    ++m_given;
    m_backend->utf8(value);
    return *this;
}

BatchInsert& BatchInsert::integer(qint64 value)
{
    ++m_given;
    m_backend->integer(value);
    return *this;
}

BatchInsert& BatchInsert::real(double value)
{
    ++m_given;
    m_backend->real(value);
    return *this;
}

BatchInsert& BatchInsert::null()
{
    ++m_given;
    m_backend->null();
    return *this;
}

BatchInsert& BatchInsert::value(const QVariant& value)
{
    if (value.isNull())
        return null();
    switch (value.typeId()) {
    case QMetaType::QString:
        return text(*static_cast<const QString*>(value.constData()));
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Long:
    case QMetaType::Short:
    case QMetaType::Bool:
        return integer(value.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return real(value.toDouble());
    case QMetaType::QByteArray:
        return utf8(*static_cast<const QByteArray*>(value.constData()));
    default:
        return text(value.toString());
    }
}

Status BatchInsert::endRow()
{
    if (m_failure)
        return *m_failure;
    if (m_given != m_columns.size()) {
        m_failure = Refusal::database(u"A row for %1 has %2 values for %3 columns."_s.arg(m_table)
                .arg(m_given)
                .arg(m_columns.size()));
        return *m_failure;
    }
    m_given = 0;
    if (Status s = m_backend->endRow(); !s) {
        m_failure = s.refusal();
        return s;
    }
    ++m_written;
    return {};
}

Status BatchInsert::add(const QVariantList& values)
{
    if (values.size() != m_columns.size())
        return Refusal::database(u"A row for %1 has %2 values for %3 columns."_s.arg(m_table)
                .arg(values.size())
                .arg(m_columns.size()));
    for (const QVariant& v : values)
        value(v);
    return endRow();
}

Status BatchInsert::finish()
{
    if (m_failure)
        return *m_failure;
    if (Status s = m_backend->finish(); !s) {
        m_failure = s.refusal();
        return s;
    }
    return {};
}

} // namespace korvessa
