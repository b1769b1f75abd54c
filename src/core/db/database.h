#pragma once

#include "core/app/linkfile.h"
#include "core/common/result.h"

#include <QSqlDatabase>
#include <QString>

#include <functional>

namespace korvessa {

enum class Dialect { Sqlite, Postgres };

Dialect dialectOf(const QSqlDatabase& db);

// Connection names shared by the program: the books, the postal codes and the
// spare connection for other systems' databases.
inline constexpr auto kMainConnection = "CUSConnection1";
inline constexpr auto kZipcodeConnection = "ADOConnection1";
inline constexpr auto kSpareConnection = "CUSConnection2";

// Opens the books database that `params` describe under `connectionName`,
// replacing a connection of that name. A relative desktop path is taken
// from `workDir` (the working folder when empty). The desktop kind opens
// SQLite with a write-ahead journal and a busy timeout of 30 s, so that a
// second program on the same file waits for a writer instead of failing.
Result<QSqlDatabase> openDatabase(const ConnectionParams& params, const QString& connectionName,
    const QString& workDir = {});

// Opens a SQLite file (created when missing, its folder too, readable and
// writable by its owner only).
Result<QSqlDatabase> openSqliteFile(const QString& path, const QString& connectionName);

// Creates an empty file that only its owner may read and write (0600,
// whatever the umask), unless the file exists: for database files and their
// copies.
Status createPrivateFile(const QString& path);

void closeDatabase(const QString& connectionName);

// A unit of work: begun on construction, rolled back on destruction unless
// committed. Nested guards on one connection join the outermost one, so that
// a rule that saves can be called from a larger save.
//
// On SQLite a unit takes the database's write lock when it begins (BEGIN
// IMMEDIATE): two units that read and then write can never interleave, and a
// second writer waits at the start instead of failing half-way. On PostgreSQL
// units run under read committed; a rule that reads then writes serialises on
// its key with `lockKey` (core/db/locks.h).
class Transaction {
public:
    explicit Transaction(QSqlDatabase db);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // Whether a unit of work is open on the connection.
    static bool isOpen(const QSqlDatabase& db);

    // Refusal when the transaction could not be begun.
    const Status& started() const { return m_started; }
    Status commit();
    void rollback();

private:
    QSqlDatabase m_db;
    Status m_started;
    bool m_outermost = false;
    bool m_done = false;
};

// A load much larger than the books it goes into, on a SQLite file that
// no other connection has open, is written under a rollback journal instead
// of the write-ahead log: the pages it appends to the file are not
// journaled, so that the load is written once instead of into the log and
// again into the file at the checkpoint. Made before the load's transaction
// begins and ended after it commits or rolls back; the file is in WAL mode
// again after end() (or the destructor), whatever became of the load.
//
// The switch is refused while another connection has the file open, and
// the load then goes through the log as any other unit (switched() is
// false). A connection opened during the load reads the books as they were
// before it (waiting out the busy timeout once the load holds the file's
// write lock) and follows the file back into WAL mode when the load ends.
// Should the program stop in the middle, the next connection to open the
// file rolls the load back from its journal. Nothing happens on PostgreSQL
// or inside a unit already open.
class RollbackJournalLoad {
public:
    explicit RollbackJournalLoad(QSqlDatabase db);
    ~RollbackJournalLoad();
    RollbackJournalLoad(const RollbackJournalLoad&) = delete;
    RollbackJournalLoad& operator=(const RollbackJournalLoad&) = delete;

    bool switched() const { return m_switched; }
    // Back to WAL mode: refused only when another connection kept the file
    // busy past the busy timeout; the books are sound either way, and the
    // next connection to open them turns them back to WAL mode.
    Status end();

private:
    QSqlDatabase m_db;
    bool m_switched = false;
};

// A pragma of a SQLite connection set for a scope, given its value back
// at the scope's end (for a bulk load's own settings). Nothing on
// PostgreSQL.
class ScopedPragma {
public:
    ScopedPragma(QSqlDatabase db, const QString& name, const QString& value);
    ~ScopedPragma();
    ScopedPragma(const ScopedPragma&) = delete;
    ScopedPragma& operator=(const ScopedPragma&) = delete;

private:
    QSqlDatabase m_db;
    QString m_name;
    QString m_before; // empty when nothing was set
};

// Writes a unit keeps until its end. Rules queue what must be written last
// in a unit (the months whose vouchers changed, the audit trail's entries)
// and the outermost guard runs `beforeCommit` of every hook, by `order`,
// just before it commits, inside the unit; `discard` drops what was queued
// when the unit is rolled back or its commit fails. Hooks register once, at
// start-up (a static initialiser of their source file).
struct UnitHook {
    int order = 0;
    std::function<Status(const QSqlDatabase&)> beforeCommit;
    std::function<void(const QSqlDatabase&)> discard;
};
void addUnitHook(UnitHook hook);
// Runs at once the `beforeCommit` of the hooks ordered below `order`: a
// bulk writer that must come after them calls it first.
Status runUnitHooks(const QSqlDatabase& db, int belowOrder);

// The orders of the hooks of the core.
inline constexpr int kMonthsChangedHook = 10;
inline constexpr int kAuditTrailHook = 100;

} // namespace korvessa
