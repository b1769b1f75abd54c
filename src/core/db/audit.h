#pragma once

#include "core/common/result.h"
#include "core/db/sql.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <QStringView>
#include <QVariant>

#include <memory>
#include <optional>
#include <utility>

namespace korvessa::audit {

// The audit trail: every change of the books (vouchers, notes and their
// processings, bank and petty-cash operations, the chart, users and rights,
// period closes) is written to `audit_trail` in the unit of work of the
// change, with the company, the time, the user, the program code, the table,
// the row's key and the row before and after as JSON. Entries are never
// changed or deleted. Each carries a SHA-256 hash over its content and the
// hash of the company's previous entry, so that changing or deleting an
// entry breaks the chain from that entry on (`verify`).
//
// A rule records its change with `record()` inside its Transaction:
//
//     Transaction tx(db);
//     ... write the row ...
//     if (Status s = audit::record(db, comp, u"bank"_s, number, before, after); !s)
//         return s;
//     return tx.commit();
//
// The entries are queued and appended when the outermost guard commits,
// after every other write of the unit, under the company's "audit" key
// lock, so that concurrent writers extend one chain and hold the lock only
// for the last moment of their unit. A unit that rolls back leaves no entry.
// Bulk writers (imports, generated vouchers) stream their entries through
// an `Appender` instead, so that a large load is not held in memory.

// Who makes the changes on a connection: the signed-in user and the program
// code they work in. The program sets the user at sign-in and the program
// when a module or command starts working; entries take the actor current
// when they are recorded.
struct Actor {
    QString user;
    QString program;
};
void setActor(const QSqlDatabase& db, const QString& user, const QString& program);
void setProgram(const QSqlDatabase& db, const QString& program);
Actor actor(const QSqlDatabase& db);

// Sets the connection's program for its own lifetime, then puts back the
// one before.
class ProgramScope {
public:
    ProgramScope(const QSqlDatabase& db, const QString& program);
    ~ProgramScope();
    ProgramScope(const ProgramScope&) = delete;
    ProgramScope& operator=(const ProgramScope&) = delete;

private:
    QString m_connection;
    QString m_previous;
};

// Compact JSON written straight into UTF-8 bytes at the end of a buffer,
// without a temporary per value, for the rows before and after. Objects
// and arrays nest; a value inside an object follows its key():
//
//     QByteArray out;
//     JsonWriter w(out);
//     w.beginObject().key(u"finm_no").text(number).key(u"lines").beginArray();
//     …
//     w.endArray().endObject();
class JsonWriter {
public:
    explicit JsonWriter(QByteArray& out)
        : m_out(out)
    {
    }
    JsonWriter& beginObject();
    JsonWriter& endObject();
    JsonWriter& beginArray();
    JsonWriter& endArray();
    JsonWriter& key(QStringView name);
    JsonWriter& text(QStringView value);
    JsonWriter& utf8(QByteArrayView value);
    JsonWriter& integer(qint64 value);
    // The shortest text that reads back as the same double.
    JsonWriter& real(double value);
    JsonWriter& null();
    JsonWriter& value(const QVariant& value);
    // A value already written as JSON (an array, an object).
    JsonWriter& raw(QByteArrayView json);

private:
    void separate();
    JsonWriter& open(char bracket);
    JsonWriter& close(char bracket);
    QByteArray& m_out;
    // Per open object or array: whether a value was written in it.
    bool m_filled[16] = {};
    int m_depth = 0;
    bool m_afterKey = false;
};

// A compact JSON object (keys in the order given), for the rows before and
// after.
class JsonObject {
public:
    JsonObject& text(QStringView key, QStringView value);
    JsonObject& utf8(QStringView key, QByteArrayView value);
    JsonObject& integer(QStringView key, qint64 value);
    JsonObject& real(QStringView key, double value);
    JsonObject& value(QStringView key, const QVariant& value);
    // A nested value already written as JSON (an array, an object).
    JsonObject& raw(QStringView key, QByteArrayView json);
    QByteArray bytes() const { return m_bytes + '}'; }

private:
    void key(QStringView key);
    QByteArray m_bytes = "{";
};
// A JSON array of JSON values written before.
QByteArray jsonArray(const QList<QByteArray>& items);
// Column → value pairs, and a whole record, as a JSON object.
QByteArray json(const QList<std::pair<QString, QVariant>>& columns);
QByteArray json(const QSqlRecord& record);

// The stored rows of a select as JSON: one object for one row, an array for
// several, empty for none.
Result<QByteArray> rowsJson(const QSqlDatabase& db, const QString& select, const SqlParams& params);

// Queues an entry for the unit open on `db` (or writes it at once in a unit
// of its own when none is open). `before` is empty for a row added, `after`
// for a row deleted; the key names the row within its table and company.
Status record(const QSqlDatabase& db, const QString& comp, const QString& table, const QString& key,
    const QByteArray& before, const QByteArray& after);

// Streams the entries of a bulk write of one company into the chain, inside
// the caller's unit. `begin()` writes what the unit has queued before the
// trail (the months changed) and takes the company's lock, then each
// `append()` is written at once; `finish()` before the unit commits.
class Appender {
public:
    Appender(QSqlDatabase db, QString comp);
    ~Appender();
    Appender(const Appender&) = delete;
    Appender& operator=(const Appender&) = delete;

    Status begin();
    Status append(QStringView table, QStringView key, QByteArrayView before, QByteArrayView after);
    Status finish();

    class Writer;

private:
    QSqlDatabase m_db;
    QString m_comp;
    std::unique_ptr<Writer> m_writer;
};

// One entry as stored.
struct Entry {
    qint64 seq = 0; // 1, 2, … per company
    QString comp;
    QString time; // "yyyy/MM/dd HH:mm:ss.zzz", the writer's clock
    QString user;
    QString program;
    QString table;
    QString key;
    QByteArray before;
    QByteArray after;
    QString previousHash; // empty for the first entry
    QString hash;
};
// The hash an entry must carry: SHA-256 (hex) over its fields and the
// previous entry's hash.
QString hashOf(const Entry& entry);

struct Filter {
    QString from; // yyyy/MM/dd, empty for no limit
    QString to;
    QString table; // empty for every table
};
// The company's entries in chain order within the filter.
Result<QList<Entry>> list(const QSqlDatabase& db, const QString& comp, const Filter& filter);
// The same as a select (for a window's data set).
std::pair<QString, SqlParams> listSelect(const QString& comp, const Filter& filter);

struct Verification {
    qint64 entries = 0; // entries read
    std::optional<qint64> broken; // the sequence number of the first entry at fault
    QString fault; // what is wrong with it
    bool intact() const { return !broken.has_value(); }
};
// Reads the company's chain in order and checks every entry's hash and
// link; the first entry at fault (altered, or the one after a deleted one)
// is named.
Result<Verification> verify(const QSqlDatabase& db, const QString& comp);

// The benchmark measures the trail's cost by running a step without it;
// nothing else turns recording off.
void setRecording(bool on);
bool recording();

} // namespace korvessa::audit
