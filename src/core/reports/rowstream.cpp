#include "core/reports/rowstream.h"

#include "core/db/database.h"

namespace korvessa::reports {

using namespace Qt::StringLiterals;

RowStream::~RowStream() = default;

ListRowStream::ListRowStream(QList<QVariantMap> rows)
    : m_rows(std::move(rows))
{
}

Status ListRowStream::seek(const QVariant& position)
{
    m_next = std::clamp<qsizetype>(position.isNull() ? 0 : position.toLongLong(), 0, m_rows.size());
    return Status::success();
}

QVariant ListRowStream::position() const { return qint64(m_next); }

Result<QList<QVariantMap>> ListRowStream::next(int count)
{
    const qsizetype n = std::min<qsizetype>(std::max(count, 0), m_rows.size() - m_next);
    QList<QVariantMap> rows = m_rows.mid(m_next, n);
    m_next += n;
    return rows;
}

std::unique_ptr<RowStream> ListRowStream::clone() const { return std::make_unique<ListRowStream>(m_rows); }

SqlRowStream::SqlRowStream(QSqlDatabase db, QString select, SqlParams params, Shape shape)
    : m_db(std::move(db))
    , m_select(std::move(select))
    , m_params(std::move(params))
    , m_shape(std::move(shape))
{
}

SqlRowStream::~SqlRowStream() = default;

Status SqlRowStream::open(qint64 offset)
{
    m_query.reset();
    m_ahead.reset();
    m_atEnd = false;
    QString text = m_select;
    SqlParams params = m_params;
    if (offset > 0) {
        // SQLite takes an offset only after a limit; -1 is none.
        text += dialectOf(m_db) == Dialect::Sqlite ? u" limit -1 offset :stream_offset"_s : u" offset :stream_offset"_s;
        params.append({ u":stream_offset"_s, offset });
    }
    auto query = sql::exec(m_db, text, params);
    if (!query)
        return query.refusal();
    m_query.emplace(std::move(*query));
    if (m_query->next())
        m_ahead = m_query->record();
    else
        m_atEnd = true;
    return Status::success();
}

Status SqlRowStream::seek(const QVariant& position)
{
    const QVariantMap p = position.toMap();
    m_row = p.value(u"row"_s).toLongLong();
    m_state = p.value(u"state"_s).toMap();
    return open(m_row);
}

QVariant SqlRowStream::position() const { return QVariantMap { { u"row"_s, m_row }, { u"state"_s, m_state } }; }

Result<QList<QVariantMap>> SqlRowStream::next(int count)
{
    if (!m_query && !m_atEnd) {
        if (Status s = open(m_row); !s)
            return s.refusal();
    }
    QList<QVariantMap> rows;
    rows.reserve(std::max(count, 0));
    // Two records take turns holding the row and the one after it: the next
    // row's values go into the fields of the row before, instead of into a
    // new record a row.
    QSqlRecord record;
    while (rows.size() < count && m_ahead) {
        std::swap(record, *m_ahead);
        if (m_query->next()) {
            QSqlRecord& ahead = *m_ahead;
            if (ahead.count() != record.count()) {
                ahead = m_query->record();
            } else {
                for (int i = 0; i < ahead.count(); ++i)
                    ahead.setValue(i, m_query->value(i));
            }
        } else {
            m_ahead.reset();
            m_atEnd = true;
            m_query.reset();
        }
        rows.append(m_shape(record, m_ahead ? &*m_ahead : nullptr, m_state));
        ++m_row;
    }
    return rows;
}

std::unique_ptr<RowStream> SqlRowStream::clone() const
{
    return std::make_unique<SqlRowStream>(m_db, m_select, m_params, m_shape);
}

namespace detail {

// A group's running figures, kept in a stream's state under one key: a row
// looks them up once and moves them in place.
struct GroupFigures {
    QString group;
    double brought = 0;
    double balance = 0;
    double increase = 0;
    double decrease = 0;
};

} // namespace detail

RunningFigures runFigures(
    QVariantMap& state, const QString& group, double brought, std::optional<std::pair<double, double>> movement)
{
    static const QString kFigures = u"figures"_s;
    auto it = state.find(kFigures);
    using detail::GroupFigures;
    GroupFigures* figures = it == state.end() ? nullptr : static_cast<GroupFigures*>(it->data());
    RunningFigures f;
    f.first = !figures || figures->group != group;
    if (f.first) {
        state = { { kFigures, QVariant::fromValue(GroupFigures { group, brought, brought, 0.0, 0.0 }) } };
        figures = static_cast<GroupFigures*>(state.find(kFigures)->data());
    }
    if (movement) {
        figures->balance += movement->first - movement->second;
        figures->increase += movement->first;
        figures->decrease += movement->second;
    }
    f.brought = figures->brought;
    f.balance = figures->balance;
    f.increase = figures->increase;
    f.decrease = figures->decrease;
    return f;
}

Result<QList<QVariantMap>> readAll(RowStream& stream)
{
    if (Status s = stream.seek({}); !s)
        return s.refusal();
    QList<QVariantMap> all;
    for (;;) {
        auto block = stream.next(2000);
        if (!block)
            return block.refusal();
        if (block->isEmpty())
            return all;
        all += *block;
    }
}

} // namespace korvessa::reports
