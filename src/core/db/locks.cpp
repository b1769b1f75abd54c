#include "core/db/locks.h"

#include "core/db/database.h"
#include "core/db/sql.h"

namespace korvessa {

using namespace Qt::StringLiterals;

namespace {

// FNV-1a over the UTF-8 bytes: the same on every client, unlike qHash,
// which is seeded per process.
quint32 fnv1a(const QByteArray& bytes)
{
    quint32 h = 2166136261u;
    for (const char c : bytes) {
        h ^= static_cast<quint8>(c);
        h *= 16777619u;
    }
    return h;
}

} // namespace

std::pair<qint32, qint32> lockKeyHashes(QStringView scope, const QStringList& key)
{
    // Each part carries its length, so ("ab", "c") and ("a", "bc") differ.
    QByteArray joined;
    for (const QString& part : key) {
        const QByteArray bytes = part.toUtf8();
        joined += QByteArray::number(bytes.size()) + ':' + bytes;
    }
    return { static_cast<qint32>(fnv1a(scope.toUtf8())), static_cast<qint32>(fnv1a(joined)) };
}

namespace {

Status takeLock(const QSqlDatabase& db, QStringView scope, const QStringList& key, const QString& function)
{
    if (!Transaction::isOpen(db))
        return Refusal::database(u"程式錯誤：鎖定 %1 時沒有進行中的交易。"_s.arg(scope));
    if (dialectOf(db) == Dialect::Sqlite)
        return {};
    const auto [scopeHash, keyHash] = lockKeyHashes(scope, key);
    return sql::exec(db, u"select "_s + function + u"(:scope, :key)"_s,
        { { u":scope"_s, scopeHash }, { u":key"_s, keyHash } });
}

} // namespace

Status lockKey(const QSqlDatabase& db, QStringView scope, const QStringList& key)
{
    return takeLock(db, scope, key, u"pg_advisory_xact_lock"_s);
}

Status lockKeyShared(const QSqlDatabase& db, QStringView scope, const QStringList& key)
{
    return takeLock(db, scope, key, u"pg_advisory_xact_lock_shared"_s);
}

} // namespace korvessa
