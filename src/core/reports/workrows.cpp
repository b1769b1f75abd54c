/*
 * Keeps each user's report work rows in report1 and report2, scoped by the (comp, account, type)
 * owner key. Writes run in a transaction that first takes the owner key's lock. replaceRows
 * deletes the key's rows and batch-inserts the given ones. refillRows deletes from both tables and
 * runs two caller-supplied set-based inserts, with SQLite's check constraints off only for that
 * span. Reads filter by the same owner condition and return column maps, and numberText and
 * numberOf convert between doubles and the plain decimal text the P columns hold.
 */
#include "core/reports/workrows.h"

#include "core/db/batchinsert.h"
#include "core/db/database.h"
#include "core/db/locks.h"

#include <charconv>
#include <cmath>

namespace korvessa::reports {

using namespace Qt::StringLiterals;

namespace {

// The company columns in selection order; companyRecord uses this one list both to build the
// select and to key the returned map, so the two cannot disagree.
const QStringList& companyColumns()
{
    static const QStringList columns = { u"comp_name"_s, u"comp_title"_s, u"comp_no"_s, u"comp_add"_s, u"comp_tel"_s,
        u"comp_fax"_s, u"comp_mail"_s, u"comp_web"_s };
    return columns;
}

// P01 up to the table's text column count, zero-padded to two digits by arg: 1 gives "P01", so
// Report1 yields P01..P10 and Report2 P01..P09.
QStringList valueColumns(WorkTable table)
{
    QStringList columns;
    for (int i = 1; i <= textColumns(table); ++i)
        columns.append(u"P%1"_s.arg(i, 2, 10, QChar(u'0')));
    return columns;
}

} // namespace

// Any value other than Report1 maps to report2.
QString tableName(WorkTable table) { return table == WorkTable::Report1 ? u"report1"_s : u"report2"_s; }

int textColumns(WorkTable table) { return table == WorkTable::Report1 ? 10 : 9; }

QString numberText(double value)
{
    // NaN, both infinities and both zeros all print as "0".
    if (!std::isfinite(value) || value == 0)
        return u"0"_s;
    // Whole values below 1e15 print through qint64, so 12500.0 gives "12500" with no point; the
    // bound keeps the cast inside qint64's range and the digits at 15 or fewer.
    if (value == std::trunc(value) && std::abs(value) < 1e15)
        return QString::number(qint64(value));
    QString text = QString::number(value, 'g', 15);
    if (!text.contains(u'e'))
        return text;
    // Very large or very small: written out, still 15 significant digits.
    const int exponent = int(std::floor(std::log10(std::abs(value))));
    // For 1.5e-7, 'g' gives "1.5e-07"; the exponent is -7, so 21 fixed decimals print
    // "0.000000150000000000000", and trimming the zeros leaves "0.00000015". For 1.5e20 the
    // decimals clamp to 0 and all digits are written out.
    text = QString::number(value, 'f', std::max(0, 14 - exponent));
    // Trimming only happens when a point exists, so the zeros of a whole number such as
    // "150000000000000000000" are kept.
    if (text.contains(u'.')) {
        while (text.endsWith(u'0'))
            text.chop(1);
        if (text.endsWith(u'.'))
            text.chop(1);
    }
    // A fixed form that reads "-0" is returned as "0".
    return text == u"-0"_s ? u"0"_s : text;
}

QString numberText(qint64 value) { return QString::number(value); }

double numberOf(const QVariant& text)
{
    // Only a variant holding a QString takes the fast path; numbers, nulls and other types go
    // straight to the conversion below.
    if (text.metaType().id() == QMetaType::QString) {
        // The stored form (digits, a point, a leading minus) is read
        // straight from its characters: a long report reads several a row.
        const QString& s = *static_cast<const QString*>(text.constData());
        char buffer[40];
        const qsizetype n = s.size();
        // The fast path needs 1 to 39 characters, each a digit or point, with a minus allowed only
        // first; anything else, such as " 12" or "1e5", falls through. Narrowing char16_t to char
        // is exact only for these ASCII characters.
        bool plain = n > 0 && n < qsizetype(sizeof buffer);
        for (qsizetype i = 0; plain && i < n; ++i) {
            const char16_t c = s.at(i).unicode();
            plain = (c >= u'0' && c <= u'9') || c == u'.' || (c == u'-' && i == 0);
            buffer[i] = char(c);
        }
        double value = 0;
        if (plain) {
            // from_chars must consume the whole buffer: "1.2.3" stops after "1.2" and goes to the
            // slower conversion, where it fails and reads as 0.
            const auto [end, error] = std::from_chars(buffer, buffer + n, value);
            if (error == std::errc() && end == buffer + n)
                return value;
        }
    }
    bool ok = false;
    const double value = text.toString().trimmed().toDouble(&ok);
    return ok ? value : 0.0;
}

QString ownerCondition() { return u"comp = :wr_comp and account = :wr_account and type = :wr_type"_s; }

namespace {

// Locks under the name "reports.rows" with comp, user and type, the same triple ownerParams binds,
// so every writer of one owner's rows contends for this one lock.
Status lockOwner(const QSqlDatabase& db, const WorkKey& key)
{
    return lockKey(db, u"reports.rows"_s, { key.comp, key.user, key.type });
}

} // namespace

Status withOwnRows(const QSqlDatabase& db, const WorkKey& key, const std::function<Status()>& work)
{
    // If the transaction cannot start, its failed status is returned. The lock is taken only after
    // the transaction has begun, and work runs only once the lock is held. Any failing step
    // returns its Status without reaching commit.
    Transaction tx(db);
    if (!tx.started())
        return tx.started();
    if (Status s = lockOwner(db, key); !s)
        return s;
    if (Status s = work(); !s)
        return s;
    return tx.commit();
}

namespace {

// SQLite evaluates every text column's length check on every row written,
// which costs a refill of a year's lines more than writing them. The refills
// copy columns that carry the same limits, so on SQLite their inserts run
// without the checks; PostgreSQL's column types hold the limits themselves.
class UncheckedInserts {
public:
    explicit UncheckedInserts(const QSqlDatabase& db)
        : m_db(db)
        , m_on(dialectOf(db) == Dialect::Sqlite)
    {
        if (m_on)
            m_on = bool(sql::execute(m_db, u"PRAGMA ignore_check_constraints = ON"_s));
    }
    ~UncheckedInserts()
    {
        // A failure to restore is discarded, as a destructor has no way to report it.
        if (m_on)
            (void)sql::execute(m_db, u"PRAGMA ignore_check_constraints = OFF"_s);
    }
    UncheckedInserts(const UncheckedInserts&) = delete;
    UncheckedInserts& operator=(const UncheckedInserts&) = delete;

private:
    // Held by reference: the database handle passed in must outlive the guard.
    const QSqlDatabase& m_db;
    bool m_on;
};

} // namespace

Result<std::pair<int, int>> refillRows(const QSqlDatabase& db, const WorkKey& key, const QString& report1Insert,
    const SqlParams& report1Params, const QString& report2Insert, const SqlParams& report2Params)
{
    // Filled only when both inserts succeed; otherwise the refusal is returned instead.
    std::pair<int, int> written;
    const Status done = withOwnRows(db, key, [&]() -> Status {
        // Scoped inside work, so the checks are off for the deletes and inserts and back on when
        // the lambda returns, before withOwnRows commits.
        const UncheckedInserts unchecked(db);
        // Both tables lose the key's rows before either insert runs, so neither table keeps rows
        // of an earlier run beside the new ones.
        for (const WorkTable table : { WorkTable::Report1, WorkTable::Report2 }) {
            if (Status s = sql::execute(db, u"delete from "_s + tableName(table) + u" where "_s + ownerCondition(),
                    ownerParams(key));
                !s)
                return s;
        }
        // The report1 insert runs before the report2 one, and the returned pair holds their row
        // counts in that order.
        auto first = sql::execute(db, report1Insert, report1Params);
        if (!first)
            return first.refusal();
        auto second = sql::execute(db, report2Insert, report2Params);
        if (!second)
            return second.refusal();
        written = { *first, *second };
        return Status::success();
    });
    if (!done)
        return done.refusal();
    return written;
}

SqlParams ownerParams(const WorkKey& key)
{
    return { { u":wr_comp"_s, key.comp }, { u":wr_account"_s, key.user }, { u":wr_type"_s, key.type } };
}

Status replaceRows(const QSqlDatabase& db, const WorkKey& key, WorkTable table, const QList<WorkRow>& rows)
{
    const QString name = tableName(table);
    const int width = textColumns(table);
    // F01 is written only for report1 and only when some row has a non-null f01; otherwise the
    // column is left out of the insert entirely.
    const bool withF01
        = table == WorkTable::Report1 && std::any_of(rows.begin(), rows.end(), [](const WorkRow& r) { return !r.f01.isNull(); });

    // Same order as withOwnRows (transaction, owner lock, then the delete), so the old rows go in
    // the same unit as the new ones arrive.
    Transaction tx(db);
    if (!tx.started())
        return tx.started();
    if (Status s = lockOwner(db, key); !s)
        return s;
    if (Status s = sql::execute(db, u"delete from "_s + name + u" where "_s + ownerCondition(), ownerParams(key)); !s)
        return s;
    QStringList columns = QStringList { u"comp"_s, u"account"_s, u"type"_s } + valueColumns(table);
    if (withF01)
        columns.append(u"F01"_s);
    // Small statements: binding cost grows faster than the rows a statement holds.
    BatchInsert insert(db, name, columns, 20);
    for (const WorkRow& row : rows) {
        QVariantList values { key.comp, key.user, key.type };
        for (int i = 0; i < width; ++i)
            values.append(i < row.p.size() ? QVariant(row.p.at(i).isNull() ? u""_s : row.p.at(i)) : QVariant());
        if (withF01)
            values.append(row.f01);
        if (Status s = insert.add(values); !s)
            return s;
    }
    if (Status s = insert.finish(); !s)
        return s;
    return tx.commit();
}

QString rowsSelect(WorkTable table, const QString& orderBy)
{
    QString text = u"select * from "_s + tableName(table) + u" where "_s + ownerCondition();
    // orderBy is pasted in as SQL text, so it must be column names such as "P03, P04"; an empty
    // one leaves the order to the database.
    if (!orderBy.isEmpty())
        text += u" order by "_s + orderBy;
    return text;
}

Result<QList<QVariantMap>> readRows(
    const QSqlDatabase& db, const WorkKey& key, WorkTable table, const QString& orderBy)
{
    auto records = sql::rows(db, rowsSelect(table, orderBy), ownerParams(key));
    if (!records)
        return records.refusal();
    QStringList columns = QStringList { u"comp"_s, u"account"_s, u"type"_s } + valueColumns(table);
    // Only report1 has F01, so report2's maps never contain it.
    if (table == WorkTable::Report1)
        columns.append(u"F01"_s);
    QList<QVariantMap> rows;
    rows.reserve(records->size());
    for (const QSqlRecord& record : *records) {
        QVariantMap row;
        for (const QString& c : columns) {
            const QVariant v = sql::field(record, c);
            // Every value except F01 is turned into a QString, with nulls kept null, so numbers
            // come back as text; F01 keeps its own type.
            row.insert(c, c == u"F01"_s || v.isNull() ? v : QVariant(v.toString()));
        }
        rows.append(row);
    }
    return rows;
}

Result<QVariantMap> companyRecord(const QSqlDatabase& db, const QString& comp)
{
    // One query for the first row whose comp_name matches; a failed query returns its refusal.
    auto record = sql::first(
        db, u"select "_s + companyColumns().join(u", "_s) + u" from company where comp_name = :comp"_s, { { u":comp"_s, comp } });
    if (!record)
        return record.refusal();
    QVariantMap row;
    // No matching row leaves the map empty rather than refused.
    if (*record) {
        for (const QString& c : companyColumns())
            row.insert(c, sql::text(**record, c));
    }
    return row;
}

} // namespace korvessa::reports
