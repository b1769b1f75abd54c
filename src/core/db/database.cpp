#include "core/db/database.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

#include <algorithm>
#include <vector>

namespace korvessa {

using namespace Qt::StringLiterals;

namespace {

// Open transaction guards per connection name; `abandoned` is set when an
// inner guard gave up, so that the outermost one cannot commit half a save.
struct GuardState {
    int depth = 0;
    bool abandoned = false;
};

// A connection is used only by the thread that opened it, so each thread
// keeps its own guards.
GuardState& guardState(const QSqlDatabase& db)
{
    thread_local QHash<QString, GuardState> states;
    return states[db.connectionName()];
}

bool begin(QSqlDatabase& db, QString* error)
{
    if (dialectOf(db) == Dialect::Sqlite) {
        QSqlQuery q(db);
        if (q.exec(u"BEGIN IMMEDIATE"_s))
            return true;
        // SQLITE_BUSY: another program kept writing past the busy timeout.
        *error = q.lastError().nativeErrorCode() == u"5"_s
            ? u"資料庫正由其他使用者寫入中，請稍後再試。"_s
            : q.lastError().text();
        return false;
    }
    if (db.transaction())
        return true;
    *error = db.lastError().text();
    return false;
}

Status runPragma(QSqlDatabase& db, const QString& text)
{
    QSqlQuery q(db);
    if (!q.exec(text))
        return Refusal::database(q.lastError().text());
    return {};
}

std::vector<UnitHook>& unitHooks()
{
    static std::vector<UnitHook> hooks;
    return hooks;
}

void discardUnit(const QSqlDatabase& db)
{
    for (const UnitHook& hook : unitHooks())
        hook.discard(db);
}

} // namespace

void addUnitHook(UnitHook hook)
{
    auto& hooks = unitHooks();
    hooks.push_back(std::move(hook));
    std::stable_sort(hooks.begin(), hooks.end(), [](const UnitHook& a, const UnitHook& b) { return a.order < b.order; });
}

Status runUnitHooks(const QSqlDatabase& db, int belowOrder)
{
    for (const UnitHook& hook : unitHooks()) {
        if (hook.order >= belowOrder)
            break;
        if (Status s = hook.beforeCommit(db); !s)
            return s;
    }
    return {};
}

Dialect dialectOf(const QSqlDatabase& db)
{
    return db.driverName() == u"QPSQL"_s ? Dialect::Postgres : Dialect::Sqlite;
}

Status createPrivateFile(const QString& path)
{
    if (QFileInfo::exists(path))
        return {};
    QFile file(path);
    // Created empty for its owner alone, whatever the umask; SQLite gives
    // its journal files the permissions of the database file.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)
        || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return Refusal::database(u"%1: %2"_s.arg(path, file.errorString()));
    return {};
}

Result<QSqlDatabase> openSqliteFile(const QString& path, const QString& connectionName)
{
    // SQLite keeps its own threshold (64 KB) for moving a statement's
    // journal out of memory: with a larger one, a statement whose journal
    // outgrew it (an import making its dropped indexes again over the freed
    // pages) failed with "database or disk is full".
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (Status s = createPrivateFile(path); !s)
        return s.refusal();
    if (QSqlDatabase::contains(connectionName))
        QSqlDatabase::removeDatabase(connectionName);
    QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, connectionName);
    db.setDatabaseName(path);
    db.setConnectOptions(u"QSQLITE_BUSY_TIMEOUT=30000"_s);
    if (!db.open())
        return Refusal::database(db.lastError().text());
    {
        // Refused as busy only while another connection loads the file
        // under a rollback journal (RollbackJournalLoad): this one reads
        // under that journal meanwhile and follows the file back into WAL
        // mode when the load ends.
        QSqlQuery q(db);
        if (!q.exec(u"PRAGMA journal_mode=WAL"_s) && q.lastError().nativeErrorCode() != u"5"_s)
            return Refusal::database(q.lastError().text());
    }
    if (Status s = runPragma(db, u"PRAGMA synchronous=NORMAL"_s); !s)
        return s.refusal();
    // Posting and the reports read a month of lines at a time: a page cache
    // of 64 MB keeps a large book's indexes in memory.
    if (Status s = runPragma(db, u"PRAGMA cache_size=-65536"_s); !s)
        return s.refusal();
    return db;
}

Result<QSqlDatabase> openDatabase(const ConnectionParams& params, const QString& connectionName, const QString& workDir)
{
    switch (params.kind) {
    case ConnectionParams::Kind::Desktop: {
        const QString base = workDir.isEmpty() ? QDir::currentPath() : workDir;
        const QString path = QDir::isAbsolutePath(params.database) ? params.database : QDir(base).filePath(params.database);
        return openSqliteFile(path, connectionName);
    }
    case ConnectionParams::Kind::Server: {
        if (QSqlDatabase::contains(connectionName))
            QSqlDatabase::removeDatabase(connectionName);
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QPSQL"_s, connectionName);
        db.setHostName(params.host);
        if (params.port > 0)
            db.setPort(params.port);
        db.setDatabaseName(params.database);
        db.setUserName(params.user);
        if (params.withPassword)
            db.setPassword(params.password);
        db.setConnectOptions(u"connect_timeout=10"_s);
        if (!db.open())
            return Refusal::database(db.lastError().text());
        QSqlQuery q(db);
        q.exec(u"SET client_min_messages TO warning"_s);
        return db;
    }
    case ConnectionParams::Kind::None:
        break;
    }
    return Refusal::database(u"連線字串是空的：link.txt 的資料庫類別必須是 1（伺服器）或 2（桌上型資料庫）。"_s);
}

void closeDatabase(const QString& connectionName)
{
    {
        QSqlDatabase db = QSqlDatabase::database(connectionName, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(connectionName);
}

Transaction::Transaction(QSqlDatabase db)
    : m_db(std::move(db))
{
    GuardState& state = guardState(m_db);
    if (state.depth == 0) {
        QString error;
        if (!begin(m_db, &error)) {
            m_started = Refusal::database(error);
            m_done = true;
            return;
        }
        m_outermost = true;
        state.abandoned = false;
    }
    ++state.depth;
}

bool Transaction::isOpen(const QSqlDatabase& db) { return guardState(db).depth > 0; }

Transaction::~Transaction()
{
    if (!m_done)
        rollback();
}

Status Transaction::commit()
{
    if (!m_started)
        return m_started;
    if (m_done)
        return {};
    GuardState& state = guardState(m_db);
    if (!m_outermost) {
        m_done = true;
        --state.depth;
        return {};
    }
    // The queued writes run while the unit is still open, so that they can
    // take their key locks and join it.
    Status queued;
    if (!state.abandoned) {
        for (const UnitHook& hook : unitHooks()) {
            queued = hook.beforeCommit(m_db);
            if (!queued)
                break;
        }
    }
    m_done = true;
    --state.depth;
    if (state.abandoned || !queued) {
        m_db.rollback();
        discardUnit(m_db);
        return queued ? Status(Refusal::database(u"交易中的一部分失敗，整筆資料未寫入。"_s)) : queued;
    }
    if (!m_db.commit()) {
        const QString text = m_db.lastError().text();
        m_db.rollback();
        discardUnit(m_db);
        return Refusal::database(text);
    }
    return {};
}

ScopedPragma::ScopedPragma(QSqlDatabase db, const QString& name, const QString& value)
    : m_db(std::move(db))
    , m_name(name)
{
    if (dialectOf(m_db) != Dialect::Sqlite)
        return;
    QSqlQuery q(m_db);
    if (!q.exec(u"PRAGMA "_s + m_name) || !q.next())
        return;
    const QString before = q.value(0).toString();
    q.finish();
    if (q.exec(u"PRAGMA %1=%2"_s.arg(m_name, value)))
        m_before = before;
}

ScopedPragma::~ScopedPragma()
{
    if (m_before.isEmpty())
        return;
    QSqlQuery q(m_db);
    q.exec(u"PRAGMA %1=%2"_s.arg(m_name, m_before));
}

RollbackJournalLoad::RollbackJournalLoad(QSqlDatabase db)
    : m_db(std::move(db))
{
    if (dialectOf(m_db) != Dialect::Sqlite || Transaction::isOpen(m_db))
        return;
    // Leaving WAL mode needs the file to itself: SQLite refuses it at once
    // (database is locked) while another connection has the file open.
    QSqlQuery q(m_db);
    m_switched = q.exec(u"PRAGMA journal_mode=DELETE"_s) && q.next()
        && q.value(0).toString().compare(u"delete"_s, Qt::CaseInsensitive) == 0;
}

RollbackJournalLoad::~RollbackJournalLoad()
{
    [[maybe_unused]] const Status back = end();
}

Status RollbackJournalLoad::end()
{
    if (!m_switched)
        return {};
    m_switched = false;
    // A reader of another connection holding the file a moment makes
    // SQLite refuse the switch at once instead of waiting: tried again for
    // as long as the busy timeout.
    QDeadlineTimer deadline(30000);
    for (;;) {
        QSqlQuery q(m_db);
        if (q.exec(u"PRAGMA journal_mode=WAL"_s))
            return {};
        if (q.lastError().nativeErrorCode() != u"5"_s || deadline.hasExpired())
            return Refusal::database(q.lastError().text());
        QThread::msleep(20);
    }
}

void Transaction::rollback()
{
    if (m_done)
        return;
    m_done = true;
    GuardState& state = guardState(m_db);
    --state.depth;
    // An inner guard cannot undo only its own part: it marks the whole unit
    // abandoned and the outermost guard rolls everything back.
    if (m_outermost) {
        m_db.rollback();
        discardUnit(m_db);
    } else {
        state.abandoned = true;
    }
}

} // namespace korvessa
