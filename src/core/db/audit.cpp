#include "core/db/audit.h"

#include "core/common/text.h"
#include "core/db/batchinsert.h"
#include "core/db/database.h"
#include "core/db/locks.h"
#include "core/db/pgpipeline.h"
#include "core/db/sql.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QSqlField>
#include <QStringEncoder>

#include <openssl/evp.h>

#include <atomic>
#include <charconv>
#include <cstdio>
#include <vector>

namespace korvessa::audit {

using namespace Qt::StringLiterals;

namespace {

std::atomic<bool> g_recording { true };

const QStringList kColumns = { u"comp"_s, u"aud_seq"_s, u"aud_time"_s, u"aud_user"_s, u"aud_prog"_s,
    u"aud_table"_s, u"aud_key"_s, u"aud_before"_s, u"aud_after"_s, u"aud_prev"_s, u"aud_hash"_s };

struct ChainEnd {
    qint64 seq = 0;
    QByteArray hash; // hex digits
};

struct Pending {
    QString comp;
    Actor actor;
    QString time;
    QString table;
    QString key;
    QByteArray before;
    QByteArray after;
};

// What a unit on one connection has queued, and the chain ends it holds
// the lock of. A connection is used by the thread that opened it only.
struct UnitState {
    std::vector<Pending> pending;
    QHash<QString, ChainEnd> ends;
};

QHash<QString, UnitState>& unitStates()
{
    thread_local QHash<QString, UnitState> states;
    return states;
}

QHash<QString, Actor>& actors()
{
    thread_local QHash<QString, Actor> list;
    return list;
}

// "yyyy/MM/dd HH:mm:ss.zzz" of the local clock, written without parsing a
// format each time.
QString now()
{
    const QDateTime at = QDateTime::currentDateTime();
    const QDate d = at.date();
    const QTime t = at.time();
    char text[32];
    const int n = std::snprintf(text, sizeof text, "%04d/%02d/%02d %02d:%02d:%02d.%03d", d.year(), d.month(), d.day(),
        t.hour(), t.minute(), t.second(), t.msec());
    return QString::fromLatin1(text, n);
}

// SHA-256 of an entry's fields, each given as its length in bytes, a colon
// and its bytes, then the previous entry's hash. One context a thread,
// reused entry after entry.
class EntryHasher {
public:
    EntryHasher()
        : m_digest(EVP_MD_fetch(nullptr, "SHA256", nullptr))
        , m_context(EVP_MD_CTX_new())
    {
    }
    ~EntryHasher()
    {
        EVP_MD_CTX_free(m_context);
        EVP_MD_free(m_digest);
    }
    EntryHasher(const EntryHasher&) = delete;
    EntryHasher& operator=(const EntryHasher&) = delete;

    // The hash as 64 lowercase hex digits.
    QByteArray hash(QByteArrayView comp, qint64 seq, QByteArrayView time, QByteArrayView user,
        QByteArrayView program, QByteArrayView table, QByteArrayView key, QByteArrayView before,
        QByteArrayView after, QByteArrayView previous)
    {
        EVP_DigestInit_ex(m_context, m_digest, nullptr);
        field(comp);
        char number[24];
        const auto written = std::to_chars(number, number + sizeof number, seq);
        field(QByteArrayView(number, written.ptr - number));
        field(time);
        field(user);
        field(program);
        field(table);
        field(key);
        field(before);
        field(after);
        field(previous);
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        EVP_DigestFinal_ex(m_context, digest, &length);
        return QByteArray::fromRawData(reinterpret_cast<const char*>(digest), length).toHex();
    }

private:
    void field(QByteArrayView bytes)
    {
        char prefix[24];
        auto written = std::to_chars(prefix, prefix + sizeof prefix, bytes.size());
        *written.ptr++ = ':';
        EVP_DigestUpdate(m_context, prefix, size_t(written.ptr - prefix));
        if (!bytes.isEmpty())
            EVP_DigestUpdate(m_context, bytes.data(), size_t(bytes.size()));
    }

    EVP_MD* m_digest;
    EVP_MD_CTX* m_context;
};

// The texts of an entry are hashed as UTF-8, as the database stores them.
QByteArray hashText(QByteArrayView comp, qint64 seq, QByteArrayView time, QByteArrayView user,
    QByteArrayView program, QByteArrayView table, QByteArrayView key, QByteArrayView before, QByteArrayView after,
    QByteArrayView previous)
{
    thread_local EntryHasher hasher;
    return hasher.hash(comp, seq, time, user, program, table, key, before, after, previous);
}

QByteArray utf8(QStringView text)
{
    QByteArray out;
    text::appendUtf8(out, text);
    return out;
}

QByteArray hashText(QStringView comp, qint64 seq, QStringView time, QStringView user, QStringView program,
    QStringView table, QStringView key, QByteArrayView before, QByteArrayView after, QByteArrayView previous)
{
    return hashText(utf8(comp), seq, utf8(time), utf8(user), utf8(program), utf8(table), utf8(key), before, after,
        previous);
}

// Per connection, the end each company's chain had when a unit of the
// connection last left it. Only a guess: other connections append after
// it, and a unit rolled back after its entries were written takes them
// away again (its rollback forgets the connection's ends). On PostgreSQL
// a unit writes its few entries from the guess with an insert that the
// database carries out only while the chain still ends there.
QHash<QString, QHash<QString, ChainEnd>>& guessedEnds()
{
    thread_local QHash<QString, QHash<QString, ChainEnd>> ends;
    return ends;
}

// Up to this many entries of a company go to PostgreSQL in one insert;
// more go by COPY.
constexpr size_t kInsertedEntries = 32;

// The bytes of a stored text: empty rather than null, as the COPY
// stores an empty value.
QByteArray storedText(QByteArrayView bytes)
{
    return bytes.isEmpty() ? QByteArray("", 0) : bytes.toByteArray();
}

// "seq:hash" of a chain end, "0:" for an empty chain.
QByteArray endKey(const ChainEnd& end)
{
    return QByteArray::number(end.seq) + ':' + end.hash;
}

// The company's "audit" key lock (lockKey's, taken by the same hashes).
pg::Statement lockStatement(const QString& comp)
{
    const auto [scope, key] = lockKeyHashes(u"audit", { comp });
    return { "select pg_advisory_xact_lock($1::integer, $2::integer)",
        { QByteArray::number(scope), QByteArray::number(key) } };
}

pg::Statement lastEntryStatement(const QString& comp)
{
    return { "select aud_seq, aud_hash from audit_trail where comp = $1::text order by aud_seq desc limit 1",
        { utf8(comp) } };
}

ChainEnd endOf(const pg::Outcome& last)
{
    ChainEnd end;
    if (!last.rows.isEmpty()) {
        end.seq = last.rows.first().value(0).toLongLong();
        end.hash = last.rows.first().value(1);
    }
    return end;
}

// An insert of the company's entries continuing the chain from `from`,
// which adds them only while the chain still ends at `from` (and adds
// none otherwise); `to` is the end they make.
pg::Statement insertStatement(
    const QString& comp, const std::vector<const Pending*>& entries, const ChainEnd& from, ChainEnd& to)
{
    const QByteArray company = utf8(comp);
    pg::Statement insert;
    insert.text = "insert into audit_trail (" + kColumns.join(u", "_s).toLatin1() + ") select v.* from (values ";
    insert.values.reserve(qsizetype(entries.size()) * 10 + 2);
    insert.values.append(company);
    ChainEnd at = from;
    for (const Pending* p : entries) {
        const qint64 seq = at.seq + 1;
        const QByteArray time = utf8(p->time);
        const QByteArray user = utf8(p->actor.user);
        const QByteArray program = utf8(p->actor.program);
        const QByteArray table = utf8(p->table);
        const QByteArray key = utf8(p->key);
        QByteArray hash = hashText(company, seq, time, user, program, table, key, p->before, p->after, at.hash);
        const qsizetype n = insert.values.size() + 1; // this row's first $ number
        if (p != entries.front())
            insert.text += ", ";
        insert.text += "($1::text, $" + QByteArray::number(n) + "::integer";
        for (qsizetype i = 1; i < 10; ++i)
            insert.text += ", $" + QByteArray::number(n + i) + "::text";
        insert.text += ')';
        insert.values.append(QByteArray::number(seq));
        for (const QByteArray& value : { time, user, program, table, key })
            insert.values.append(storedText(value));
        insert.values.append(storedText(p->before));
        insert.values.append(storedText(p->after));
        insert.values.append(storedText(at.hash));
        insert.values.append(hash);
        at = { seq, std::move(hash) };
    }
    insert.text += ") as v (" + kColumns.join(u", "_s).toLatin1()
        + ") where coalesce((select aud_seq::text || ':' || aud_hash from audit_trail where comp = $1::text"
          " order by aud_seq desc limit 1), '0:') = $"
        + QByteArray::number(insert.values.size() + 1) + "::text";
    insert.values.append(endKey(from));
    to = at;
    return insert;
}

// The company's chain end, read once a unit after its lock is taken.
Result<ChainEnd> chainEnd(const QSqlDatabase& db, const QString& comp)
{
    UnitState& state = unitStates()[db.connectionName()];
    if (auto it = state.ends.constFind(comp); it != state.ends.constEnd())
        return *it;
    ChainEnd end;
    if (PGconn* connection = pg::connection(db)) {
        // The lock and the read in one round trip: the select takes its
        // snapshot once the lock is granted, so it sees every entry
        // committed before.
        if (!Transaction::isOpen(db))
            return Refusal::database(u"程式錯誤：鎖定 audit 時沒有進行中的交易。"_s);
        auto done = pg::pipeline(connection, { lockStatement(comp), lastEntryStatement(comp) });
        if (!done)
            return done.refusal();
        end = endOf(done->at(1));
    } else {
        if (Status s = lockKey(db, u"audit", { comp }); !s)
            return s.refusal();
        auto last = sql::first(db,
            u"select aud_seq, aud_hash from audit_trail where comp = :comp order by aud_seq desc limit 1"_s,
            { { u":comp"_s, comp } });
        if (!last)
            return last.refusal();
        if (*last) {
            end.seq = sql::field(**last, u"aud_seq"_s).toLongLong();
            end.hash = sql::text(**last, u"aud_hash"_s).toLatin1();
        }
    }
    state.ends.insert(comp, end);
    return end;
}

// The unit holds the company's lock and has left its chain at `end`.
void rememberEnd(const QSqlDatabase& db, const QString& comp, const ChainEnd& end)
{
    unitStates()[db.connectionName()].ends.insert(comp, end);
    guessedEnds()[db.connectionName()].insert(comp, end);
}

// Adds a company's entries to a batch, continuing the chain from `at`,
// which is left at the last of them.
Status addRows(BatchInsert& rows, const QString& comp, const std::vector<const Pending*>& entries, ChainEnd& at)
{
    for (const Pending* p : entries) {
        const qint64 seq = at.seq + 1;
        const QByteArray hash = hashText(
            comp, seq, p->time, p->actor.user, p->actor.program, p->table, p->key, p->before, p->after, at.hash);
        rows.text(comp).integer(seq).text(p->time).text(p->actor.user).text(p->actor.program);
        rows.text(p->table).text(p->key).utf8(p->before).utf8(p->after).utf8(at.hash).utf8(hash);
        if (Status s = rows.endRow(); !s)
            return s;
        at = { seq, hash };
    }
    return {};
}

// A few entries of a company written on PostgreSQL: one round trip with
// the lock and the insert from the guessed end, which the database
// carries out only while the chain still ends there. When it does not
// (another connection appended, or the guess came from a unit rolled
// back), the end is read under the lock now held and the entries are
// inserted again from it. The new end.
Result<ChainEnd> insertEntries(
    const QSqlDatabase& db, PGconn* connection, const QString& comp, const std::vector<const Pending*>& entries)
{
    std::optional<ChainEnd> from;
    bool locked = false;
    const QHash<QString, ChainEnd>& held = unitStates()[db.connectionName()].ends;
    const QHash<QString, ChainEnd>& guesses = guessedEnds()[db.connectionName()];
    if (auto it = held.constFind(comp); it != held.constEnd()) {
        from = *it;
        locked = true;
    } else if (auto guess = guesses.constFind(comp); guess != guesses.constEnd()) {
        from = *guess;
    } else {
        auto end = chainEnd(db, comp);
        if (!end)
            return end.refusal();
        from = *end;
        locked = true;
    }
    ChainEnd to;
    QList<pg::Statement> statements;
    if (!locked)
        statements.append(lockStatement(comp));
    statements.append(insertStatement(comp, entries, *from, to));
    auto done = pg::pipeline(connection, statements);
    if (!done)
        return done.refusal();
    const qint64 inserted = done->last().affected;
    if (inserted == qint64(entries.size()))
        return to;
    if (inserted != 0 || locked)
        return Refusal::database(u"程式錯誤：稽核軌跡的結尾在鎖定中改變了。"_s);
    auto last = pg::pipeline(connection, { lastEntryStatement(comp) });
    if (!last)
        return last.refusal();
    auto again = pg::pipeline(connection, { insertStatement(comp, entries, endOf(last->first()), to) });
    if (!again)
        return again.refusal();
    if (again->first().affected != qint64(entries.size()))
        return Refusal::database(u"程式錯誤：稽核軌跡的結尾在鎖定中改變了。"_s);
    return to;
}

Status flush(const QSqlDatabase& db)
{
    auto it = unitStates().find(db.connectionName());
    if (it == unitStates().end())
        return {};
    std::vector<Pending> pending = std::move(it->pending);
    it->pending.clear();
    if (pending.empty()) {
        unitStates().erase(it);
        return {};
    }
    // Companies in a fixed order, so that two units writing to the same
    // two chains cannot wait for each other.
    QStringList companies;
    for (const Pending& p : pending) {
        if (!companies.contains(p.comp))
            companies.append(p.comp);
    }
    companies.sort();
    PGconn* connection = pg::connection(db);
    std::optional<BatchInsert> rows;
    for (const QString& comp : std::as_const(companies)) {
        std::vector<const Pending*> entries;
        for (const Pending& p : pending) {
            if (p.comp == comp)
                entries.push_back(&p);
        }
        if (connection && entries.size() <= kInsertedEntries) {
            auto end = insertEntries(db, connection, comp, entries);
            if (!end)
                return end.refusal();
            rememberEnd(db, comp, *end);
            continue;
        }
        auto end = chainEnd(db, comp);
        if (!end)
            return end.refusal();
        ChainEnd at = *end;
        if (!rows)
            rows.emplace(db, u"audit_trail"_s, kColumns);
        if (Status s = addRows(*rows, comp, entries, at); !s)
            return s;
        rememberEnd(db, comp, at);
    }
    if (rows) {
        if (Status s = rows->finish(); !s)
            return s;
    }
    unitStates().remove(db.connectionName());
    return {};
}

void discard(const QSqlDatabase& db)
{
    unitStates().remove(db.connectionName());
    guessedEnds().remove(db.connectionName());
}

const bool g_registered = [] {
    addUnitHook({ kAuditTrailHook, flush, discard });
    return true;
}();

bool needsEscape(unsigned char c) { return c == '"' || c == '\\' || c < 0x20; }

// Escapes what JSON does not take as is in a string, from `from` on.
void escapeFrom(QByteArray& out, qsizetype from)
{
    const qsizetype n = out.size();
    const char* const begin = out.constData();
    const char* at = begin + from;
    const char* const end = begin + n;
    while (at != end && !needsEscape(static_cast<unsigned char>(*at)))
        ++at;
    if (at == end)
        return;
    const qsizetype i = at - begin;
    const QByteArray tail = out.mid(i);
    out.truncate(i);
    for (const char c : tail) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char buffer[8];
                std::snprintf(buffer, sizeof buffer, "\\u%04x", static_cast<unsigned char>(c));
                out += buffer;
            } else {
                out += c;
            }
        }
    }
}

void escapeInto(QByteArray& out, QByteArrayView utf8)
{
    out += '"';
    const qsizetype at = out.size();
    out += utf8;
    escapeFrom(out, at);
    out += '"';
}

void escapeInto(QByteArray& out, QStringView text)
{
    out += '"';
    const qsizetype at = out.size();
    text::appendUtf8(out, text);
    escapeFrom(out, at);
    out += '"';
}

} // namespace

void setActor(const QSqlDatabase& db, const QString& user, const QString& program)
{
    actors().insert(db.connectionName(), { user, program });
}

void setProgram(const QSqlDatabase& db, const QString& program)
{
    actors()[db.connectionName()].program = program;
}

Actor actor(const QSqlDatabase& db)
{
    return actors().value(db.connectionName());
}

ProgramScope::ProgramScope(const QSqlDatabase& db, const QString& program)
    : m_connection(db.connectionName())
    , m_previous(actors().value(m_connection).program)
{
    actors()[m_connection].program = program;
}

ProgramScope::~ProgramScope() { actors()[m_connection].program = m_previous; }

void JsonWriter::separate()
{
    if (m_afterKey) {
        m_afterKey = false;
        return;
    }
    if (m_depth > 0) {
        if (m_filled[m_depth - 1])
            m_out += ',';
        m_filled[m_depth - 1] = true;
    }
}

JsonWriter& JsonWriter::open(char bracket)
{
    separate();
    m_out += bracket;
    if (m_depth < int(std::size(m_filled)))
        m_filled[m_depth] = false;
    ++m_depth;
    return *this;
}

JsonWriter& JsonWriter::close(char bracket)
{
    --m_depth;
    m_out += bracket;
    return *this;
}

JsonWriter& JsonWriter::beginObject()
{
    return open('{');
}

JsonWriter& JsonWriter::endObject()
{
    return close('}');
}

JsonWriter& JsonWriter::beginArray()
{
    return open('[');
}

JsonWriter& JsonWriter::endArray()
{
    return close(']');
}

JsonWriter& JsonWriter::key(QStringView name)
{
    separate();
    escapeInto(m_out, name);
    m_out += ':';
    m_afterKey = true;
    return *this;
}

JsonWriter& JsonWriter::text(QStringView value)
{
    separate();
    escapeInto(m_out, value);
    return *this;
}

JsonWriter& JsonWriter::utf8(QByteArrayView value)
{
    separate();
    escapeInto(m_out, value);
    return *this;
}

JsonWriter& JsonWriter::integer(qint64 value)
{
    separate();
    text::appendNumber(m_out, value);
    return *this;
}

JsonWriter& JsonWriter::real(double value)
{
    separate();
    text::appendNumber(m_out, value);
    return *this;
}

JsonWriter& JsonWriter::null()
{
    separate();
    m_out += "null";
    return *this;
}

JsonWriter& JsonWriter::value(const QVariant& value)
{
    if (value.isNull())
        return null();
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Short:
        return integer(value.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return real(value.toDouble());
    case QMetaType::QByteArray:
        return utf8(*static_cast<const QByteArray*>(value.constData()));
    case QMetaType::QString:
        return text(*static_cast<const QString*>(value.constData()));
    default:
        return text(value.toString());
    }
}

JsonWriter& JsonWriter::raw(QByteArrayView json)
{
    separate();
    m_out += json;
    return *this;
}

void JsonObject::key(QStringView name)
{
    if (m_bytes.size() > 1)
        m_bytes += ',';
    escapeInto(m_bytes, name);
    m_bytes += ':';
}

JsonObject& JsonObject::text(QStringView name, QStringView value)
{
    key(name);
    escapeInto(m_bytes, value);
    return *this;
}

JsonObject& JsonObject::utf8(QStringView name, QByteArrayView value)
{
    key(name);
    escapeInto(m_bytes, value);
    return *this;
}

JsonObject& JsonObject::integer(QStringView name, qint64 value)
{
    key(name);
    text::appendNumber(m_bytes, value);
    return *this;
}

JsonObject& JsonObject::real(QStringView name, double value)
{
    key(name);
    text::appendNumber(m_bytes, value);
    return *this;
}

JsonObject& JsonObject::value(QStringView name, const QVariant& value)
{
    key(name);
    JsonWriter(m_bytes).value(value);
    return *this;
}

JsonObject& JsonObject::raw(QStringView name, QByteArrayView json)
{
    key(name);
    m_bytes += json;
    return *this;
}

QByteArray jsonArray(const QList<QByteArray>& items)
{
    QByteArray out = "[";
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (i > 0)
            out += ',';
        out += items.at(i);
    }
    return out + ']';
}

QByteArray json(const QList<std::pair<QString, QVariant>>& columns)
{
    JsonObject o;
    for (const auto& [column, value] : columns)
        o.value(column, value);
    return o.bytes();
}

QByteArray json(const QSqlRecord& record)
{
    JsonObject o;
    for (int i = 0; i < record.count(); ++i)
        o.value(record.fieldName(i), record.value(i));
    return o.bytes();
}

Result<QByteArray> rowsJson(const QSqlDatabase& db, const QString& select, const SqlParams& params)
{
    if (!g_recording)
        return QByteArray();
    auto rows = sql::rows(db, select, params);
    if (!rows)
        return rows.refusal();
    if (rows->isEmpty())
        return QByteArray();
    if (rows->size() == 1)
        return json(rows->first());
    QList<QByteArray> items;
    for (const QSqlRecord& r : std::as_const(*rows))
        items.append(json(r));
    return jsonArray(items);
}

Status record(const QSqlDatabase& db, const QString& comp, const QString& table, const QString& key,
    const QByteArray& before, const QByteArray& after)
{
    if (!g_recording)
        return {};
    if (!Transaction::isOpen(db)) {
        Transaction tx(db);
        if (!tx.started())
            return tx.started();
        if (Status s = record(db, comp, table, key, before, after); !s)
            return s;
        return tx.commit();
    }
    unitStates()[db.connectionName()].pending.push_back({ comp, actor(db), now(), table, key, before, after });
    return {};
}

class Appender::Writer {
public:
    Writer(const QSqlDatabase& db, const QString& comp, ChainEnd end)
        : rows(db, u"audit_trail"_s, kColumns)
        , comp(utf8(comp))
        , at(std::move(end))
    {
        const Actor who = actor(db);
        user = utf8(who.user);
        program = utf8(who.program);
    }
    BatchInsert rows;
    // The texts the entries share, as UTF-8 once.
    QByteArray comp;
    QByteArray user;
    QByteArray program;
    ChainEnd at;
    QByteArray time;
    qint64 timeTaken = 0;
    QByteArray table;
    QByteArray key;
};

Appender::Appender(QSqlDatabase db, QString comp)
    : m_db(std::move(db))
    , m_comp(std::move(comp))
{
}

Appender::~Appender() = default;

Status Appender::begin()
{
    if (!g_recording)
        return {};
    if (Status s = runUnitHooks(m_db, kAuditTrailHook); !s)
        return s;
    auto end = chainEnd(m_db, m_comp);
    if (!end)
        return end.refusal();
    m_writer = std::make_unique<Writer>(m_db, m_comp, *end);
    return {};
}

Status Appender::append(QStringView table, QStringView key, QByteArrayView before, QByteArrayView after)
{
    if (!m_writer)
        return {};
    Writer& w = *m_writer;
    // The clock is read once a millisecond at most.
    const qint64 msecs = QDateTime::currentMSecsSinceEpoch();
    if (msecs != w.timeTaken) {
        w.timeTaken = msecs;
        w.time = utf8(now());
    }
    const qint64 seq = w.at.seq + 1;
    w.table.resize(0);
    text::appendUtf8(w.table, table);
    w.key.resize(0);
    text::appendUtf8(w.key, key);
    QByteArray hash = hashText(w.comp, seq, w.time, w.user, w.program, w.table, w.key, before, after, w.at.hash);
    w.rows.utf8(w.comp).integer(seq).utf8(w.time).utf8(w.user).utf8(w.program);
    w.rows.utf8(w.table).utf8(w.key).utf8(before).utf8(after).utf8(w.at.hash).utf8(hash);
    if (Status s = w.rows.endRow(); !s)
        return s;
    w.at = { seq, std::move(hash) };
    return {};
}

Status Appender::finish()
{
    if (!m_writer)
        return {};
    if (Status s = m_writer->rows.finish(); !s)
        return s;
    rememberEnd(m_db, m_comp, m_writer->at);
    m_writer.reset();
    return {};
}

QString hashOf(const Entry& e)
{
    return QString::fromLatin1(
        hashText(e.comp, e.seq, e.time, e.user, e.program, e.table, e.key, e.before, e.after, e.previousHash.toLatin1()));
}

namespace {

Entry entryOf(const QSqlRecord& r)
{
    Entry e;
    e.seq = sql::field(r, u"aud_seq"_s).toLongLong();
    e.comp = sql::text(r, u"comp"_s);
    e.time = sql::text(r, u"aud_time"_s);
    e.user = sql::text(r, u"aud_user"_s);
    e.program = sql::text(r, u"aud_prog"_s);
    e.table = sql::text(r, u"aud_table"_s);
    e.key = sql::text(r, u"aud_key"_s);
    e.before = sql::text(r, u"aud_before"_s).toUtf8();
    e.after = sql::text(r, u"aud_after"_s).toUtf8();
    e.previousHash = sql::text(r, u"aud_prev"_s);
    e.hash = sql::text(r, u"aud_hash"_s);
    return e;
}

} // namespace

std::pair<QString, SqlParams> listSelect(const QString& comp, const Filter& filter)
{
    QString text = u"select * from audit_trail where comp = :comp"_s;
    SqlParams params = { { u":comp"_s, comp } };
    if (!filter.from.trimmed().isEmpty()) {
        text += u" and aud_time >= :from"_s;
        params.append({ u":from"_s, filter.from.trimmed() });
    }
    if (!filter.to.trimmed().isEmpty()) {
        // The whole last day: times before the next day's.
        const QDate to = QDate::fromString(filter.to.trimmed(), u"yyyy/MM/dd"_s);
        text += u" and aud_time < :to"_s;
        params.append({ u":to"_s, to.isValid() ? to.addDays(1).toString(u"yyyy/MM/dd"_s) : filter.to.trimmed() });
    }
    if (!filter.table.trimmed().isEmpty()) {
        text += u" and aud_table = :table"_s;
        params.append({ u":table"_s, filter.table.trimmed() });
    }
    return { text + u" order by aud_seq"_s, params };
}

Result<QList<Entry>> list(const QSqlDatabase& db, const QString& comp, const Filter& filter)
{
    const auto [text, params] = listSelect(comp, filter);
    auto rows = sql::rows(db, text, params);
    if (!rows)
        return rows.refusal();
    QList<Entry> entries;
    entries.reserve(rows->size());
    for (const QSqlRecord& r : std::as_const(*rows))
        entries.append(entryOf(r));
    return entries;
}

Result<Verification> verify(const QSqlDatabase& db, const QString& comp)
{
    auto query = sql::exec(db, u"select * from audit_trail where comp = :comp order by aud_seq"_s, { { u":comp"_s, comp } });
    if (!query)
        return query.refusal();
    Verification result;
    QString previous;
    qint64 expected = 1;
    while (query->next()) {
        const Entry e = entryOf(query->record());
        ++result.entries;
        if (e.seq != expected) {
            result.broken = expected;
            result.fault = e.seq > expected ? u"第 %1 筆到第 %2 筆已被刪除"_s.arg(expected).arg(e.seq - 1)
                                            : u"第 %1 筆重複"_s.arg(e.seq);
            return result;
        }
        if (e.previousHash != previous) {
            result.broken = e.seq;
            result.fault = u"與前一筆的連結不符"_s;
            return result;
        }
        if (hashOf(e) != e.hash) {
            result.broken = e.seq;
            result.fault = u"內容與雜湊值不符（已被修改）"_s;
            return result;
        }
        previous = e.hash;
        ++expected;
    }
    return result;
}

void setRecording(bool on) { g_recording = on; }

bool recording() { return g_recording; }

} // namespace korvessa::audit
