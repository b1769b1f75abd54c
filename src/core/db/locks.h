#pragma once

#include "core/common/result.h"

#include <QSqlDatabase>
#include <QStringList>
#include <QStringView>

namespace korvessa {

// Key locks: serialise the writers of one (scope, key) pair until their unit
// of work ends. A rule that reads and then writes by a key (the next number
// of a date, a month's posted rows, a user's report rows) takes the lock as
// the first thing inside its `Transaction`:
//
//     Transaction tx(db);
//     if (Status s = lockKey(db, u"vouchers.number", {comp, date}); !s)
//         return s.refusal();
//     ... read the highest number, insert the next ...
//     return tx.commit();
//
// A second writer of the same key waits in `lockKey` until the first commits
// or rolls back, and then reads what the first wrote. Writers of other keys
// do not wait for each other.
//
// PostgreSQL: a transaction-level advisory lock (pg_advisory_xact_lock) on
// the scope's and the key's 32-bit hashes; two keys that share a hash only
// wait for each other, which costs time, never correctness. SQLite has one
// writer at a time: a `Transaction` holds the database's write lock from its
// beginning, so the call only checks that a unit of work is open.
//
// The scope names the rule ("posting", "vouchers.number"); the key parts are
// joined unambiguously. A unit that takes several locks takes them in one
// fixed order, so two units cannot wait for each other.
Status lockKey(const QSqlDatabase& db, QStringView scope, const QStringList& key);

// The shared form of the same lock: any number of units hold it together,
// and `lockKey` on the key waits until they have all ended (and they wait
// for a unit holding `lockKey`). Writers that only read a setting take it
// shared, the rule that changes the setting exclusive.
Status lockKeyShared(const QSqlDatabase& db, QStringView scope, const QStringList& key);

// The 32-bit hashes the lock is taken on (stable across processes and
// machines, so that every client of one server agrees).
std::pair<qint32, qint32> lockKeyHashes(QStringView scope, const QStringList& key);

} // namespace korvessa
