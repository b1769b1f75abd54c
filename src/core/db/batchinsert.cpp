/*
 * Inserts rows into one table of a connection in the fastest way its driver offers. BatchInsert
 * picks one of three Backends: COPY on a PostgreSQL connection, statements prepared on the raw
 * sqlite3 handle, or a Qt prepared query for any other driver. Each row is given value by value in
 * column order and closed with endRow(); finish() ends the load. While a BackgroundWrites object
 * lives for a connection, every BatchInsert made on that connection hands whole batches to its one
 * Worker thread, which runs them in the order they were handed over while the caller builds the
 * next rows. A batch that fails keeps failing every later submit and wait, and the first failure
 * of a BatchInsert sticks to it.
 */
#include "core/db/batchinsert.h"

#include "core/common/text.h"
#include "core/db/database.h"
#include "core/db/pgpipeline.h"

#include <QHash>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringEncoder>
#include <QtEndian>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#if KORVESSA_SQLITE_HANDLE
#include <sqlite3.h>
#endif
#include <libpq-fe.h>

namespace korvessa {

using namespace Qt::StringLiterals;

// The interface each driver's writer keeps. The values of a row arrive in column order, endRow()
// closes the row, and finish() writes what is still gathered and waits for any batches handed
// over.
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

// The thread of a BackgroundWrites and its queue of batches. The batches
// of all the connection's inserts run in the order they were handed over.
// A few wait at most, so that memory stays the same whatever the rows.
class BackgroundWrites::Worker {
public:
    using Job = std::function<Status()>;

    // m_thread is declared last, so the thread starts only after the mutex, the condition
    // variables and the queue exist.
    Worker()
        : m_thread([this] { loop(); })
    {
    }
    ~Worker() { stop(); }

    // Queues a batch, waiting while the queue is full. Once the thread has
    // stopped the batch runs here and now.
    Status submit(Job job)
    {
        std::unique_lock lock(m_mutex);
        if (m_stopped) {
            lock.unlock();
            return job();
        }
        // With kQueued at 3, a fourth batch blocks the caller until the thread takes one, so at
        // most three gathered buffers wait in memory besides the one being written. A failure also
        // wakes the caller, so it gets the refusal and does not wait forever.
        m_room.wait(lock, [&] { return m_jobs.size() < kQueued || m_failure; });
        if (m_failure)
            return *m_failure;
        m_jobs.push_back(std::move(job));
        m_work.notify_one();
        return {};
    }

    // Returns once the queue is empty and no batch is running, or once the thread has stopped. It
    // gives the first failure of any batch run so far.
    Status wait()
    {
        std::unique_lock lock(m_mutex);
        m_room.wait(lock, [&] { return (m_jobs.empty() && !m_running) || m_stopped; });
        if (m_failure)
            return *m_failure;
        return {};
    }

    // Drops what waits, lets the batch being written end, and ends the
    // thread; later batches run on their caller's thread.
    void stop()
    {
        {
            // Waiting batches are dropped under the lock, and the thread sees m_stopping only
            // between batches, so a batch already taken runs to its end before join() returns.
            std::lock_guard lock(m_mutex);
            if (m_stopped)
                return;
            m_jobs.clear();
            m_stopping = true;
        }
        m_work.notify_all();
        m_thread.join();
        // m_stopped is set only after the join, so from then on submit() runs batches on the
        // caller's thread and wait() no longer blocks.
        std::lock_guard lock(m_mutex);
        m_stopped = true;
        m_room.notify_all();
    }

private:
    static constexpr size_t kQueued = 3;

    // Runs batches one at a time in queue order. After a failure the remaining batches are taken
    // and dropped unrun, so the queue still drains and wait() returns the first refusal.
    void loop()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_work.wait(lock, [&] { return m_stopping || !m_jobs.empty(); });
            if (m_stopping)
                return;
            Job job = std::move(m_jobs.front());
            m_jobs.pop_front();
            m_running = true;
            const bool skip = m_failure.has_value();
            lock.unlock();
            Status done = skip ? Status() : job();
            // Destroying the job frees the buffers it captured, which can be megabytes, so this is
            // done before the lock is taken again and does not hold up submitters.
            job = nullptr; // its buffers go here, not under the lock
            lock.lock();
            m_running = false;
            // Only the first failure is kept; later ones are not recorded.
            if (!done && !m_failure)
                m_failure = done.refusal();
            m_room.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_work; // a batch waits, or the end
    std::condition_variable m_room; // a batch was taken or stored
    std::deque<Job> m_jobs;
    bool m_running = false;
    bool m_stopping = false;
    bool m_stopped = false;
    std::optional<Refusal> m_failure;
    std::thread m_thread; // last: starts once the rest is ready
};

namespace {

// Guards the map from connection name to the Worker of the BackgroundWrites living on that
// connection.
std::mutex g_workersMutex;
QHash<QString, std::shared_ptr<BackgroundWrites::Worker>>& workers()
{
    static QHash<QString, std::shared_ptr<BackgroundWrites::Worker>> map;
    return map;
}

// Gives null when no BackgroundWrites is registered for the connection, and then inserts write on
// the caller's thread.
std::shared_ptr<BackgroundWrites::Worker> workerOf(const QSqlDatabase& db)
{
    std::lock_guard lock(g_workersMutex);
    return workers().value(db.connectionName());
}

} // namespace

// Registers the new worker under the connection's name, so every BatchInsert created on that
// connection from now on shares it. A second BackgroundWrites on the same connection replaces the
// entry.
BackgroundWrites::BackgroundWrites(const QSqlDatabase& db)
    : m_connection(db.connectionName())
    , m_worker(std::make_shared<Worker>())
{
    std::lock_guard lock(g_workersMutex);
    workers().insert(m_connection, m_worker);
}

// The entry is removed before stopping, so no new insert picks up this worker. Backends that
// already hold the shared_ptr keep the Worker alive, and after stop() their batches run on their
// own thread.
BackgroundWrites::~BackgroundWrites()
{
    {
        std::lock_guard lock(g_workersMutex);
        workers().remove(m_connection);
    }
    m_worker->stop();
}

Status BackgroundWrites::wait()
{
    return m_worker->wait();
}

namespace {

// An insert of `rows` rows.
QString insertText(const QString& table, const QStringList& columns, int rows = 1)
{
    // Builds one parenthesised group of placeholders. For columns a, b and rows 2 this gives
    // "insert into t (a, b) values (?, ?), (?, ?)".
    QString marks;
    for (qsizetype c = 0; c < columns.size(); ++c)
        marks += c == 0 ? u"?"_s : u", ?"_s;
    QString values;
    for (int r = 0; r < rows; ++r)
        values += (r == 0 ? u"("_s : u", ("_s) + marks + u')';
    return u"insert into "_s + table + u" ("_s + columns.join(u", "_s) + u") values "_s + values;
}

#if KORVESSA_SQLITE_HANDLE
// One insert prepared on the driver's sqlite3 handle; the row's values are
// held in one buffer and bound by position without copies. With a
// background thread the rows are gathered into batches that it binds and
// runs.
class SqliteBackend final : public BatchInsert::Backend {
public:
    SqliteBackend(sqlite3* handle, const QString& table, const QStringList& columns,
        std::shared_ptr<BackgroundWrites::Worker> worker)
        : m_handle(handle)
        , m_columns(int(columns.size()))
        , m_worker(std::move(worker))
    {
        // With a worker, room is kept for a whole batch of kBatchRows rows; otherwise, for one
        // row.
        m_cells.reserve(m_worker ? size_t(kBatchRows) * size_t(m_columns) : size_t(m_columns));
        m_statement = prepare(insertText(table, columns));
        // Batches run blocks of rows a statement: one step opens the table
        // and its indexes once for the block instead of once a row.
        const int variables = sqlite3_limit(m_handle, SQLITE_LIMIT_VARIABLE_NUMBER, -1);
        // The block statement needs kBlockRows × columns placeholders, so it is prepared only when
        // the handle's variable limit allows that. With 10 columns it needs 160. Without a worker
        // there are no batches, so no block statement is made.
        if (m_statement && m_worker && m_columns > 0 && variables >= kBlockRows * m_columns) {
            m_block = prepare(insertText(table, columns, kBlockRows));
            // prepare() stored the error of the failed block statement. Clearing it keeps endRow()
            // working, because endRow() reports m_failure only when the single-row statement is
            // missing; run() then binds every row singly.
            if (!m_block)
                m_failure.clear(); // rows one by one then
        }
    }
    // Batches still queued hold the raw statement pointers, so the worker must drain before the
    // statements are finalized.
    ~SqliteBackend() override
    {
        if (m_worker)
            [[maybe_unused]] const Status done = m_worker->wait();
        sqlite3_finalize(m_block);
        sqlite3_finalize(m_statement);
    }

    // Each cell keeps an offset and length into m_bytes rather than a pointer, because m_bytes may
    // reallocate as later texts are appended.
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

    // A failed prepare makes every row fail with the driver's message. Without a worker the row is
    // bound and run at once, and the buffers are emptied but keep their capacity.
    Status endRow() override
    {
        if (!m_statement)
            return Refusal::database(m_failure);
        if (!m_worker) {
            Status done = run(m_handle, m_statement, nullptr, m_cells, m_bytes, m_columns);
            m_cells.clear();
            m_bytes.resize(0);
            return done;
        }
        // A batch is handed over at 2048 rows or 1 MiB of text, whichever comes first. With 8
        // columns the row limit is reached at 16384 cells.
        if (m_cells.size() >= size_t(kBatchRows) * size_t(m_columns) || m_bytes.size() >= kBatchBytes)
            return handOver();
        return {};
    }

    Status finish() override
    {
        if (!m_worker)
            return {};
        if (Status s = handOver(); !s)
            return s;
        return m_worker->wait();
    }

private:
    static constexpr int kBatchRows = 2048;
    static constexpr qsizetype kBatchBytes = 1 << 20;
    static constexpr int kBlockRows = 16;

    // SQLITE_PREPARE_PERSISTENT tells SQLite the statement is reused many times. On failure the
    // handle's message is kept in m_failure and null is returned.
    sqlite3_stmt* prepare(const QString& statement)
    {
        sqlite3_stmt* prepared = nullptr;
        const QByteArray text = statement.toUtf8();
        if (sqlite3_prepare_v3(m_handle, text.constData(), int(text.size()), SQLITE_PREPARE_PERSISTENT, &prepared,
                nullptr)
            != SQLITE_OK) {
            m_failure = QString::fromUtf8(sqlite3_errmsg(m_handle));
            sqlite3_finalize(prepared);
            return nullptr;
        }
        return prepared;
    }

    // One bound value. Only the member matching kind is read: integer, real, or offset and length
    // into the batch's text buffer.
    struct Cell {
        enum Kind { Null, Text, Integer, Real } kind;
        qint64 integer;
        double real;
        qsizetype offset;
        qsizetype length;
    };

    // Binds and runs the rows of `cells`, `columns` cells a row: whole
    // blocks through `block` (kBlockRows rows a step) when there is one,
    // the rest row by row.
    static Status run(sqlite3* handle, sqlite3_stmt* single, sqlite3_stmt* block, const std::vector<Cell>& cells,
        const QByteArray& bytes, int columns)
    {
        // A failed step sets outcome, and both loops test it, so the remaining rows of the batch
        // are not stepped.
        Status outcome;
        const size_t rowCells = size_t(columns);
        const size_t blockCells = rowCells * kBlockRows;
        size_t at = 0;
        // Binds count cells from position at onward to placeholders 1 to count. In a block, row
        // r's column c goes to placeholder r × columns + c + 1. The statement is then reset, so it
        // can be bound again.
        auto step = [&](sqlite3_stmt* statement, size_t count) {
            for (size_t i = 0; i < count; ++i) {
                const Cell& c = cells[at + i];
                const int index = int(i) + 1;
                switch (c.kind) {
                case Cell::Text:
                    // SQLITE_STATIC makes SQLite use the pointer without copying, so bytes must
                    // outlive the step; it belongs to this batch.
                    sqlite3_bind_text(statement, index, bytes.constData() + c.offset, int(c.length), SQLITE_STATIC);
                    break;
                case Cell::Integer:
                    sqlite3_bind_int64(statement, index, c.integer);
                    break;
                case Cell::Real:
                    sqlite3_bind_double(statement, index, c.real);
                    break;
                case Cell::Null:
                    sqlite3_bind_null(statement, index);
                    break;
                }
            }
            at += count;
            const int done = sqlite3_step(statement);
            if (done != SQLITE_DONE)
                outcome = Refusal::database(QString::fromUtf8(sqlite3_errmsg(handle)));
            sqlite3_reset(statement);
        };
        // Example: 40 rows with a block statement are two block steps of 16 rows each, then 8
        // single-row steps.
        while (block && outcome && cells.size() - at >= blockCells)
            step(block, blockCells);
        while (outcome && at < cells.size())
            step(single, rowCells);
        // The texts bound point into `bytes`, which goes with the batch.
        if (block)
            sqlite3_clear_bindings(block);
        sqlite3_clear_bindings(single);
        return outcome;
    }

    // Moves the gathered cells and texts into the batch, so the worker owns them. The connection
    // handle and statements are captured as raw pointers and stay owned by this backend, which is
    // why its destructor waits for the worker.
    Status handOver()
    {
        if (m_cells.empty())
            return {};
        auto batch = [handle = m_handle, single = m_statement, block = m_block, cells = std::move(m_cells),
                         bytes = std::move(m_bytes), columns = m_columns] {
            return run(handle, single, block, cells, bytes, columns);
        };
        // A moved-from vector has no guaranteed state, so it is reset explicitly before reserving
        // room for the next batch.
        m_cells = {};
        m_cells.reserve(size_t(kBatchRows) * size_t(m_columns));
        m_bytes = QByteArray();
        return m_worker->submit(std::move(batch));
    }

    sqlite3* m_handle;
    sqlite3_stmt* m_statement = nullptr; // one row
    sqlite3_stmt* m_block = nullptr; // kBlockRows rows, for batches
    int m_columns;
    std::shared_ptr<BackgroundWrites::Worker> m_worker;
    QString m_failure;
    std::vector<Cell> m_cells;
    QByteArray m_bytes; // the texts of the rows gathered
};
#endif

// Rows gathered for COPY … FROM STDIN and sent a few megabytes at a time,
// on the driver's connection and so in its transaction. A load on a second
// thread (BackgroundWrites) sends them in COPY's binary format when every
// column is a text, a whole number or a floating-point number, which the
// server reads without scanning every byte for separators and escapes;
// otherwise, and for the small inserts of everyday saves, as COPY text.
class PostgresBackend final : public BatchInsert::Backend {
public:
    PostgresBackend(PGconn* connection, const QString& table, const QStringList& columns,
        std::shared_ptr<BackgroundWrites::Worker> worker)
        : m_connection(connection)
        , m_worker(std::move(worker))
    {
        // The binary format is chosen only for loads with a worker. m_types must be set before
        // startBuffer(), which writes the binary header only when m_types is non-empty.
        if (m_worker)
            m_types = binaryTypes(table, columns);
        QByteArray statement = (u"copy "_s + table + u" ("_s + columns.join(u", "_s) + u") from stdin"_s).toUtf8();
        if (!m_types.empty())
            statement += " with (format binary)";
        m_statement = statement;
        startBuffer();
    }
    ~PostgresBackend() override
    {
        if (m_worker)
            [[maybe_unused]] const Status done = m_worker->wait();
    }

    // In binary format a text given for a numeric column is parsed into that column's encoding. In
    // text format the value is UTF-8 with COPY's escapes applied to it alone.
    void text(QStringView value) override
    {
        if (binary()) {
            field([&](Binary kind) {
                if (kind == Binary::Text)
                    text::appendUtf8(m_copy, value);
                else
                    appendSpelled(kind, value.toUtf8());
            });
            return;
        }
        separate();
        const qsizetype at = m_copy.size();
        text::appendUtf8(m_copy, value);
        escapeFrom(at);
    }
    void utf8(QByteArrayView value) override
    {
        if (binary()) {
            field([&](Binary kind) {
                if (kind == Binary::Text)
                    m_copy.append(value);
                else
                    appendSpelled(kind, value);
            });
            return;
        }
        separate();
        const qsizetype at = m_copy.size();
        m_copy.append(value);
        escapeFrom(at);
    }
    void integer(qint64 value) override
    {
        if (binary()) {
            field([&](Binary kind) {
                if (kind == Binary::Text)
                    text::appendNumber(m_copy, value);
                else if (isFloat(kind))
                    appendFloat(kind, double(value));
                else
                    appendWhole(kind, value);
            });
            return;
        }
        separate();
        text::appendNumber(m_copy, value);
    }
    // For a whole-number column the value must have no fraction and a magnitude of at most 9e18,
    // which stays inside qint64. 12.0 is written as 12, while 12.5 or 1e19 is refused.
    void real(double value) override
    {
        if (binary()) {
            field([&](Binary kind) {
                if (kind == Binary::Text)
                    text::appendNumber(m_copy, value);
                else if (isFloat(kind))
                    appendFloat(kind, value);
                else if (value != std::trunc(value) || std::abs(value) > 9.0e18)
                    refuse(value); // a whole number column takes 12, never 12.5
                else
                    appendWhole(kind, qint64(value));
            });
            return;
        }
        separate();
        text::appendNumber(m_copy, value);
    }
    // In binary format a null is a field length of -1 with no bytes; in text format it is \N.
    void null() override
    {
        if (binary()) {
            if (m_first)
                startRow();
            ++m_column;
            appendBig(m_copy, qint32(-1));
            return;
        }
        separate();
        m_copy.append("\\N", 2);
    }

    // A refused value makes the row fail here, and every later row too, because m_failure is never
    // cleared. Text rows end with a newline, while binary rows carry their field count up front.
    // The buffer is sent once it reaches 4 MiB.
    Status endRow() override
    {
        if (!m_failure.isEmpty())
            return Refusal::database(m_failure);
        if (!binary())
            m_copy.append('\n');
        m_first = true;
        ++m_rows;
        if (m_copy.size() >= kBatchBytes)
            return send();
        return {};
    }

    Status finish() override
    {
        if (!m_failure.isEmpty())
            return Refusal::database(m_failure);
        if (Status s = send(); !s)
            return s;
        if (m_worker)
            return m_worker->wait();
        return {};
    }

private:
    static constexpr qsizetype kBatchBytes = 4 << 20;

    // The binary format's kinds of column this writer encodes.
    enum class Binary : char { Text, Int2, Int4, Int8, Float4, Float8 };

    bool binary() const { return !m_types.empty(); }

    // The columns' kinds as the server has them, or none when one of them
    // is of another type (numeric amounts, dates, …) or the table is not
    // found. Read before any batch of the load is handed over.
    std::vector<Binary> binaryTypes(const QString& table, const QStringList& columns)
    {
        // The catalog query runs on the same connection, so any COPY a worker is still running
        // must end first. A failed batch means text format is used.
        if (Status s = m_worker->wait(); !s)
            return {};
        const QByteArray name = table.toUtf8();
        const char* values[] = { name.constData() };
        // to_regclass gives null for a table it cannot find, so no rows come back and the load
        // falls back to text. Names are compared lower-cased on both sides.
        PGresult* result = PQexecParams(m_connection,
            "select lower(attname), atttypid::integer from pg_attribute "
            "where attrelid = to_regclass($1) and attnum > 0 and not attisdropped",
            1, nullptr, values, nullptr, nullptr, 0);
        QHash<QString, Binary> kinds;
        if (PQresultStatus(result) == PGRES_TUPLES_OK) {
            for (int row = 0; row < PQntuples(result); ++row) {
                const int oid = std::atoi(PQgetvalue(result, row, 1));
                std::optional<Binary> kind;
                switch (oid) {
                case 25: // text
                case 1042: // bpchar
                case 1043: // varchar
                    kind = Binary::Text;
                    break;
                case 21:
                    kind = Binary::Int2;
                    break;
                case 23:
                    kind = Binary::Int4;
                    break;
                case 20:
                    kind = Binary::Int8;
                    break;
                case 700:
                    kind = Binary::Float4;
                    break;
                case 701:
                    kind = Binary::Float8;
                    break;
                default:
                    break;
                }
                if (kind)
                    kinds.insert(QString::fromUtf8(PQgetvalue(result, row, 0)), *kind);
            }
        }
        PQclear(result);
        std::vector<Binary> types;
        types.reserve(size_t(columns.size()));
        // A single column of any other type, or one not found, makes the whole load use text
        // format.
        for (const QString& column : columns) {
            const auto it = kinds.constFind(column.toLower());
            if (it == kinds.constEnd())
                return {};
            types.push_back(*it);
        }
        return types;
    }

    // COPY's binary format writes every integer and float in network byte order, so values are
    // converted to big-endian.
    template <typename T>
    static void appendBig(QByteArray& out, T value)
    {
        char bytes[sizeof(T)];
        qToBigEndian(value, bytes);
        out.append(bytes, sizeof(T));
    }

    // A new buffer starts with the binary format's signature, flags and
    // header extension.
    void startBuffer()
    {
        // The extra 64 KiB lets the row that crosses the 4 MiB threshold fit without reallocating.
        m_copy.reserve(kBatchBytes + (1 << 16));
        if (binary()) {
            static constexpr char kSignature[] = "PGCOPY\n\377\r\n";
            // The header is 11 signature bytes, a 32-bit flags field of zero and a 32-bit header
            // extension length of zero.
            m_copy.append(kSignature, 11);
            appendBig(m_copy, qint32(0));
            appendBig(m_copy, qint32(0));
        }
    }

    // Each binary row begins with its field count as a 16-bit integer.
    void startRow()
    {
        appendBig(m_copy, qint16(m_types.size()));
        m_first = false;
        m_column = 0;
    }

    // One field of the row: its length, then the bytes `write` appends
    // for the column's kind.
    template <typename Write>
    void field(Write write)
    {
        // The length is written as a zero placeholder, and once the value is appended it is
        // patched with the real byte count. An Int4 value gives a length of 4 and a Float8 value a
        // length of 8.
        if (m_first)
            startRow();
        const Binary kind = currentKind();
        appendBig(m_copy, qint32(0));
        const qsizetype at = m_copy.size();
        write(kind);
        qToBigEndian(qint32(m_copy.size() - at), m_copy.data() + at - 4);
        ++m_column;
    }

    // A value beyond the known columns is written as text. BatchInsert::endRow refuses such a row
    // anyway.
    Binary currentKind() const
    {
        return size_t(m_column) < m_types.size() ? m_types[size_t(m_column)] : Binary::Text;
    }

    static bool isFloat(Binary kind) { return kind == Binary::Float4 || kind == Binary::Float8; }

    // Float4 narrows the double to float first, then writes the raw IEEE bits.
    void appendFloat(Binary kind, double value)
    {
        if (kind == Binary::Float4)
            appendBig(m_copy, std::bit_cast<quint32>(float(value)));
        else
            appendBig(m_copy, std::bit_cast<quint64>(value));
    }

    // Values outside the range of Int2 or Int4 are refused rather than truncated: 40000 for an
    // Int2 column is refused. Int8 takes any qint64.
    void appendWhole(Binary kind, qint64 value)
    {
        if (kind == Binary::Int2) {
            if (value < std::numeric_limits<qint16>::min() || value > std::numeric_limits<qint16>::max())
                return refuse(double(value));
            appendBig(m_copy, qint16(value));
        } else if (kind == Binary::Int4) {
            if (value < std::numeric_limits<qint32>::min() || value > std::numeric_limits<qint32>::max())
                return refuse(double(value));
            appendBig(m_copy, qint32(value));
        } else {
            appendBig(m_copy, value);
        }
    }

    // A number given as its text, as the server would read it.
    void appendSpelled(Binary kind, QByteArrayView given)
    {
        // Whitespace around the text is dropped, and then from_chars must use every remaining
        // byte. " 42 " gives 42, while "4x" and "" are refused.
        const QByteArray value = given.toByteArray().trimmed();
        const char* first = value.constData();
        const char* last = first + value.size();
        if (isFloat(kind)) {
            double number = 0;
            const auto [end, error] = std::from_chars(first, last, number);
            if (value.isEmpty() || error != std::errc() || end != last)
                return refuse(value);
            return appendFloat(kind, number);
        }
        qint64 number = 0;
        const auto [end, error] = std::from_chars(first, last, number);
        if (value.isEmpty() || error != std::errc() || end != last)
            return refuse(value);
        appendWhole(kind, number);
    }

    void refuse(double value)
    {
        QByteArray text;
        text::appendNumber(text, value);
        refuse(text);
    }

    // Only the first refused value is kept; endRow() and finish() report it.
    void refuse(const QByteArray& value)
    {
        if (m_failure.isEmpty())
            m_failure = u"「%1」不是這個欄位能存的數字。"_s.arg(QString::fromUtf8(value));
    }

    // Tab separates the fields of a text-format row; the first field of a row has none.
    void separate()
    {
        if (!m_first)
            m_copy.append('\t');
        m_first = false;
    }

    // The text format's escapes for what would end a value or a row.
    void escapeFrom(qsizetype at)
    {
        // The common case with nothing to escape returns without copying anything. Otherwise the
        // tail from the first special byte is rewritten, so "a<tab>b" becomes a, backslash, t, b.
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

    static QString connectionError(PGconn* connection)
    {
        return QString::fromUtf8(PQerrorMessage(connection)).trimmed();
    }

    // One COPY of the rows gathered; a background thread runs it while
    // the next rows are made.
    Status send()
    {
        // An empty buffer starts no COPY at all. The binary trailer is a 16-bit -1.
        if (m_rows == 0)
            return {};
        if (binary())
            appendBig(m_copy, qint16(-1));
        m_rows = 0;
        // Without a worker the COPY runs now, and resize(0) keeps the buffer's capacity for the
        // next rows.
        if (!m_worker) {
            Status done = copy(m_connection, m_statement, m_copy);
            m_copy.resize(0);
            startBuffer();
            return done;
        }
        // The statement and connection are captured as well as the rows, so the batch can run
        // after this backend has begun a new buffer.
        auto batch = [connection = m_connection, statement = m_statement, rows = std::move(m_copy)] {
            return copy(connection, statement, rows);
        };
        m_copy = QByteArray();
        startBuffer();
        return m_worker->submit(std::move(batch));
    }

    static Status copy(PGconn* connection, const QByteArray& statement, const QByteArray& rows)
    {
        // The COPY must enter COPY_IN state before any data goes out. Otherwise the result's
        // message, or failing that the connection's, is returned.
        PGresult* started = PQexec(connection, statement.constData());
        const bool copying = PQresultStatus(started) == PGRES_COPY_IN;
        QString error = copying ? QString() : QString::fromUtf8(PQresultErrorMessage(started)).trimmed();
        PQclear(started);
        if (!copying)
            return Refusal::database(error.isEmpty() ? connectionError(connection) : error);
        // The whole buffer goes out in one call, which takes an int length; buffers are flushed at
        // about 4 MiB.
        bool sent = PQputCopyData(connection, rows.constData(), int(rows.size())) == 1;
        if (!sent)
            error = connectionError(connection);
        // Ended with an error message when sending failed, so that the
        // server gives up the copy.
        if (PQputCopyEnd(connection, sent ? nullptr : "sending the rows failed") != 1 && error.isEmpty())
            error = connectionError(connection);
        // Every pending result is read until null, so the connection is ready for its next
        // command. The first error seen is the one returned.
        while (PGresult* result = PQgetResult(connection)) {
            if (PQresultStatus(result) != PGRES_COMMAND_OK && error.isEmpty())
                error = QString::fromUtf8(PQresultErrorMessage(result)).trimmed();
            PQclear(result);
        }
        if (!error.isEmpty())
            return Refusal::database(error);
        return {};
    }

    PGconn* m_connection;
    QByteArray m_statement;
    std::shared_ptr<BackgroundWrites::Worker> m_worker;
    QByteArray m_copy;
    bool m_first = true;
    qsizetype m_rows = 0; // rows in m_copy
    std::vector<Binary> m_types; // the binary format's kinds, or empty for text
    qsizetype m_column = 0; // of the row being built, binary format
    QString m_failure;
};

// Any other driver: one insert prepared through Qt.
class QueryBackend final : public BatchInsert::Backend {
public:
    QueryBackend(const QSqlDatabase& db, const QString& statement, int columns,
        std::shared_ptr<BackgroundWrites::Worker> worker)
        : m_query(db)
        , m_worker(std::move(worker))
    {
        // A failed prepare is kept and reported by every endRow().
        m_values.reserve(columns);
        if (!m_query.prepare(statement))
            m_failure = m_query.lastError().text();
    }

    void text(QStringView value) override { m_values.append(value.toString()); }
    void utf8(QByteArrayView value) override { m_values.append(QString::fromUtf8(value)); }
    void integer(qint64 value) override { m_values.append(value); }
    void real(double value) override { m_values.append(value); }
    void null() override { m_values.append(QVariant()); }

    // The values of the row are bound by position and run at once, so nothing is ever handed to
    // the worker.
    Status endRow() override
    {
        if (!m_failure.isEmpty())
            return Refusal::database(m_failure);
        // Qt's query runs here, after what the other inserts handed over.
        if (m_worker) {
            // Waiting first keeps this row after the batches other inserts on the same connection
            // have already handed over.
            if (Status s = m_worker->wait(); !s)
                return s;
        }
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
    std::shared_ptr<BackgroundWrites::Worker> m_worker;
    QString m_failure;
    QVariantList m_values;
};

} // namespace

// The backend is chosen in order: PostgreSQL when pg::connection gives a PGconn, then SQLite when
// the driver's handle is a non-null sqlite3*, and otherwise a Qt prepared insert. A worker
// registered for the connection goes to whichever is chosen.
BatchInsert::BatchInsert(QSqlDatabase db, QString table, QStringList columns, int)
    : m_table(std::move(table))
    , m_columns(std::move(columns))
{
    std::shared_ptr<BackgroundWrites::Worker> worker = workerOf(db);
    if (PGconn* connection = pg::connection(db)) {
        m_backend = std::make_unique<PostgresBackend>(connection, m_table, m_columns, std::move(worker));
        return;
    }
#if KORVESSA_SQLITE_HANDLE
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    const char* type = handle.typeName();
    if (type && qstrcmp(type, "sqlite3*") == 0 && *static_cast<sqlite3* const*>(handle.constData())) {
        m_backend = std::make_unique<SqliteBackend>(
            *static_cast<sqlite3* const*>(handle.constData()), m_table, m_columns, std::move(worker));
        return;
    }
#endif
    m_backend = std::make_unique<QueryBackend>(
        db, insertText(m_table, m_columns), int(m_columns.size()), std::move(worker));
}

BatchInsert::~BatchInsert() = default;

// m_given counts the values of the row being built, so endRow() can check it against the column
// count.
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

// Values are dispatched on their stored type. Integer types and bool go as whole numbers, so a
// bool gives 0 or 1, and a byte array goes as UTF-8 text. Any other type is written as its
// toString() text.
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

// A failure is sticky: once a row is refused, every later endRow() and finish() returns the same
// refusal.
Status BatchInsert::endRow()
{
    if (m_failure)
        return *m_failure;
    // Example: with 3 columns and only 2 values given, the row is refused with "2 values for 3
    // columns", and the insert stays failed.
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

// The count is checked before any value reaches the backend, so a list of the wrong size leaves no
// partial row behind. This refusal is returned without making the insert failed.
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

// Writes what the backend still holds and waits for its batches, then records any failure, like
// endRow() does.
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
