/*
 * Holds the rows of a select in memory and writes the user's changes back to one table. `open` and
 * `read` run the select through `readBlock`, a block of `m_fetchSize` rows at a time (all rows
 * when it is zero), and `fetchBlock` adds later blocks just before the unsaved new rows kept at
 * the end. Moving, editing, inserting and removing only change the held rows and the
 * Browse/Edit/Insert state. Each row keeps its values as read in `original`, and removed rows go
 * to `m_removed`. `saveAll` writes every set inside one `Transaction`, commits, marks the rows
 * saved, then reads each select again and returns to the row it was on by its key values, emitting
 * the reset signals that models follow.
 */
#include "core/db/dataset.h"

#include "core/db/audit.h"

#include "core/db/database.h"

#include <QRegularExpression>
#include <QSqlRecord>

#include <algorithm>

namespace korvessa {

using namespace Qt::StringLiterals;

namespace {

// Values compare as the user sees them: a null only equals a null, and values
// of different types (an integer read back for a number typed as text) by
// their text.
bool same(const QVariant& a, const QVariant& b)
{
    // A null equals only another null, so a null never matches 0 or an empty text.
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull();
    if (a.metaType() == b.metaType())
        return a == b;
    // For example, a qlonglong 5 and a QString "5" both give "5" and are equal.
    return a.toString() == b.toString();
}

// Splits a trailing "order by" clause (outside quotes and parentheses) off a
// select.
std::pair<QString, QString> splitOrderBy(const QString& text)
{
    // The match is anchored at the offset, so only an "order by" that starts exactly at position i
    // counts, and the word boundaries keep names such as "border" from matching.
    static const QRegularExpression orderBy(u"\\border\\s+by\\b"_s, QRegularExpression::CaseInsensitiveOption);
    // Depth counts open parentheses, so an "order by" inside a subquery or a window clause is left
    // alone.
    int depth = 0;
    QChar quote;
    qsizetype found = -1;
    qsizetype clause = -1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // Inside quotes every character is skipped until the same quote comes back. A doubled
        // quote closes and reopens the quote, so the tracking stays right.
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (c == u'(') {
            ++depth;
        } else if (c == u')') {
            --depth;
        } else if (depth == 0 && (c == u'o' || c == u'O')) {
            const auto m = orderBy.match(text, i, QRegularExpression::NormalMatch,
                QRegularExpression::AnchorAtOffsetMatchOption);
            if (m.hasMatch()) {
                // A later match at depth 0 overwrites an earlier one, so the last clause wins. The
                // scan then resumes after "by".
                found = i;
                clause = m.capturedEnd();
                i = clause - 1;
            }
        }
    }
    if (found < 0)
        return { text, {} };
    // For "select * from t order by a desc", this gives "select * from t " and "a desc".
    return { text.left(found), text.mid(clause).trimmed() };
}

// "a.cus_no desc, 2" → "cus_no desc, 2": outside the select its table
// aliases are gone.
QString unqualified(const QString& clause)
{
    // Only a plain leading "word." is dropped: "t.a desc" becomes "a desc", while "lower(t.a)"
    // stays as it is because "(" comes before any dot.
    static const QRegularExpression qualified(u"^\\w+\\.(\\w.*)$"_s, QRegularExpression::DotMatchesEverythingOption);
    QStringList terms;
    for (const QString& term : clause.split(u',')) {
        const QString t = term.trimmed();
        const auto m = qualified.match(t);
        terms.append(m.hasMatch() ? m.captured(1) : t);
    }
    return terms.join(u", "_s);
}

} // namespace

DataSet::DataSet(QObject* parent)
    : QObject(parent)
{
}

DataSet::~DataSet() = default;

std::pair<QString, SqlParams> DataSet::containsCondition(const QStringList& columns, const QString& text)
{
    QString escaped = text;
    // '!' is doubled first so that the '!' added for '%' and '_' is not doubled again: "50%_a!"
    // becomes "50!%!_a!!".
    escaped.replace(u'!', u"!!"_s).replace(u'%', u"!%"_s).replace(u'_', u"!_"_s);
    const QString pattern = u'%' + escaped + u'%';
    QStringList parts;
    SqlParams params;
    for (qsizetype i = 0; i < columns.size(); ++i) {
        const QString name = u":kv_s"_s + QString::number(i);
        // Casting to text and lowering both sides makes the search case-insensitive and lets it
        // reach number columns. Each column gets its own parameter (:kv_s0, :kv_s1, …), all
        // holding the same pattern.
        parts.append(u"lower(cast("_s + columns.at(i) + u" as text)) like lower("_s + name + u") escape '!'"_s);
        params.append({ name, pattern });
    }
    // The parentheses keep the ORs together when the condition is joined to others.
    return { u'(' + parts.join(u" or "_s) + u')', params };
}

Status DataSet::open(const QSqlDatabase& db, const QString& table, const QString& selectText, const SqlParams& params)
{
    m_db = db;
    m_table = table;
    m_select = selectText;
    m_params = params;
    // Opening drops any search left over from an earlier select.
    m_searchColumns.clear();
    m_searchText.clear();
    if (Status s = read({}, 0); !s) {
        close();
        return s;
    }
    // Keys can only be checked once the select's columns are known, and every later lookup by key
    // needs them among the columns.
    for (const QString& key : m_keys) {
        if (columnIndex(key) < 0) {
            close();
            return Refusal::database(u"Key column %1 is not among the columns of the select."_s.arg(key));
        }
    }
    return {};
}

void DataSet::close()
{
    // The reset pair tells attached models to drop everything; the state becomes Inactive and
    // nothing is left to fetch.
    Q_EMIT aboutToReset();
    m_columns.clear();
    m_tableColumns.clear();
    m_rows.clear();
    m_removed.clear();
    m_editSnapshot.clear();
    m_current = -1;
    m_pastLast = true;
    m_state = State::Inactive;
    m_readText.clear();
    m_readParams.clear();
    m_fetched = 0;
    m_allFetched = true;
    Q_EMIT wasReset();
    Q_EMIT currentRowChanged(m_current);
    Q_EMIT stateChanged(m_state);
    Q_EMIT changed();
}

Status DataSet::cancel()
{
    if (!isActive())
        return {};
    // A new row is not in the database: looking for it would read every row.
    return read(isNewRow(m_current) ? QVariantList() : identity(m_current), m_current);
}

Status DataSet::search(const QStringList& columns, const QString& text)
{
    if (!isActive())
        return {};
    const QStringList oldColumns = m_searchColumns;
    const QString oldText = m_searchText;
    m_searchColumns = columns;
    m_searchText = text;
    // A failed search restores the previous terms, so the held rows still match the remembered
    // search.
    Status s = read({}, 0);
    if (!s) {
        m_searchColumns = oldColumns;
        m_searchText = oldText;
    }
    return s;
}

Result<DataSet::Block> DataSet::readBlock(const QString& text, const SqlParams& params, int offset, int limit) const
{
    QString statement = text;
    SqlParams values = params;
    if (limit > 0) {
        // One row more than wanted tells whether any are left.
        statement += u"\nlimit :kv_limit offset :kv_offset"_s;
        // For a limit of 50, this asks for 51 rows; a 51st row only sets `more` and is thrown
        // away.
        values.append({ u":kv_limit"_s, limit + 1 });
        values.append({ u":kv_offset"_s, offset });
    }
    auto q = sql::exec(m_db, statement, values);
    if (!q)
        return q.refusal();

    Block block;
    const QSqlRecord shape = q->record();
    for (int i = 0; i < shape.count(); ++i)
        block.columns.append(shape.fieldName(i));
    const qsizetype width = block.columns.size();
    while (q->next()) {
        if (limit > 0 && block.rows.size() == limit) {
            block.more = true;
            break;
        }
        Row row;
        row.values.reserve(width);
        for (int i = 0; i < width; ++i)
            row.values.append(q->value(i));
        // The values as read are kept to tell later which columns changed and to find the row in
        // the table.
        row.original = row.values;
        block.rows.append(std::move(row));
    }
    // Only now: a forward-only query on PostgreSQL loses its rows when another
    // statement runs while it is being read.
    q->finish();
    return block;
}

Status DataSet::read(const QVariantList& relocate, int fallbackRow)
{
    QString text = m_select;
    SqlParams params = m_params;
    // Both a column list and a text are needed; an empty text shows the plain select.
    if (!m_searchColumns.isEmpty() && !m_searchText.isEmpty()) {
        const auto [head, order] = splitOrderBy(m_select);
        const auto [condition, searchParams] = containsCondition(m_searchColumns, m_searchText);
        // The select becomes a derived table, so its own where clause stays intact. Its order by
        // moves outside and refers to the output names, which is why `unqualified` drops the
        // aliases.
        text = u"select * from (\n"_s + head + u"\n) kv_search\nwhere "_s + condition;
        if (!order.isEmpty())
            text += u"\norder by "_s + unqualified(order);
        params += searchParams;
    }
    auto block = readBlock(text, params, 0, m_fetchSize);
    if (!block)
        return block.refusal();

    const QStringList& columns = block->columns;
    // Parallel to `columns`: the table's own spelling of each column, or an empty string for a
    // column that is not in `m_table` (computed or joined), which is never written.
    QStringList tableColumns(columns.size());
    if (!m_table.isEmpty()) {
        const QSqlRecord stored = m_db.record(m_table);
        for (qsizetype i = 0; i < columns.size(); ++i) {
            const int at = stored.indexOf(columns.at(i));
            if (at < 0)
                continue;
            const QString name = stored.fieldName(at);
            // A column selected twice is written once.
            if (!tableColumns.contains(name, Qt::CaseInsensitive))
                tableColumns[i] = name;
        }
    }

    const State oldState = m_state;
    Q_EMIT aboutToReset();
    m_columns = columns;
    m_tableColumns = tableColumns;
    m_rows = std::move(block->rows);
    m_readText = text;
    m_readParams = params;
    // `m_fetched` counts rows taken from the query and is the offset of the next block,
    // independent of rows later inserted or removed.
    m_fetched = count();
    m_allFetched = !block->more;
    m_removed.clear();
    m_editSnapshot.clear();
    m_state = State::Browse;
    m_current = -1;
    // Further blocks go in before the models hear of the new rows.
    Status fetched;
    // The wanted row may lie in a later block, so blocks are fetched until it turns up, nothing is
    // left or a fetch is refused. Each pass searches only the new rows.
    int row = relocate.isEmpty() ? -1 : findIdentity(relocate);
    while (row < 0 && !relocate.isEmpty() && fetched && canFetchMore()) {
        const int from = count();
        fetched = fetchBlock(false);
        row = findIdentity(relocate, from);
    }
    // A fallback position past the held rows is fetched up to. With blocks of 50 and a fallback of
    // 120, blocks come in until more than 120 rows are held or none are left.
    while (row < 0 && fetched && fallbackRow >= count() && canFetchMore())
        fetched = fetchBlock(false);
    if (row < 0 && !m_rows.isEmpty())
        row = std::clamp(fallbackRow, 0, count() - 1);
    m_current = m_rows.isEmpty() ? -1 : row;
    m_pastLast = m_rows.isEmpty();
    Q_EMIT wasReset();
    Q_EMIT currentRowChanged(m_current);
    if (oldState != m_state)
        Q_EMIT stateChanged(m_state);
    Q_EMIT changed();
    // The new rows are already in place even when a later block was refused; only that refusal is
    // returned.
    return fetched;
}

// New unsaved rows at the end stay last, and fetched rows go in before them. With 50 rows read and
// 2 appended, this gives 50. A new row inserted in the middle does not count.
int DataSet::fetchPosition() const
{
    int at = count();
    while (at > 0 && m_rows.at(at - 1).change == RowChange::Inserted)
        --at;
    return at;
}

Status DataSet::fetchBlock(bool signal)
{
    if (!canFetchMore())
        return {};
    // Blocks grow with what is already held. With a fetch size of 50, the blocks are 50, 50, 100,
    // 200, …, so the number of reads grows only with the logarithm of the row count.
    const int limit = m_fetchSize > 0 ? std::max(m_fetchSize, m_fetched) : 0;
    auto block = readBlock(m_readText, m_readParams, m_fetched, limit);
    if (!block) {
        // Marking everything fetched stops callers that loop on `canFetchMore` from retrying a
        // failing read.
        m_allFetched = true;
        if (signal)
            Q_EMIT changed();
        return block.refusal();
    }
    m_allFetched = !block->more;
    const int n = int(block->rows.size());
    m_fetched += n;
    if (n == 0) {
        if (signal)
            Q_EMIT changed();
        return {};
    }
    const int at = fetchPosition();
    if (signal)
        Q_EMIT rowsAboutToBeFetched(at, at + n - 1);
    // The trailing new rows are lifted off, the block is appended, and they are put back after it.
    QList<Row> tail = m_rows.mid(at);
    m_rows.resize(at);
    m_rows.append(std::move(block->rows));
    m_rows.append(std::move(tail));
    const int oldCurrent = m_current;
    // The current row and the row to return to after an insert shift by the block's size when they
    // were among the moved rows.
    if (m_current >= at)
        m_current += n;
    if (m_rowBeforeInsert >= at)
        m_rowBeforeInsert += n;
    // A current row of -1 with rows now held means every earlier row was removed, so the first
    // fetched row becomes current.
    if (m_current < 0) { // every row held had been removed
        m_current = 0;
        m_pastLast = false;
    }
    if (signal) {
        Q_EMIT rowsFetched(at, at + n - 1);
        if (m_current != oldCurrent)
            Q_EMIT currentRowChanged(m_current);
        Q_EMIT changed();
    }
    return {};
}

Status DataSet::fetchMore()
{
    return fetchBlock(true);
}

Status DataSet::fetchAll()
{
    while (canFetchMore()) {
        if (Status s = fetchBlock(true); !s)
            return s;
    }
    return {};
}

EditingState DataSet::editingState() const
{
    EditingState s;
    s.editing = m_state == State::Edit;
    s.inserting = m_state == State::Insert;
    s.atFirst = isFirst();
    s.pastLast = isPastLast();
    s.empty = isEmpty();
    return s;
}

// Names compare case-insensitively, and the first match wins; -1 means the column is not in the
// select.
int DataSet::columnIndex(const QString& column) const
{
    for (qsizetype i = 0; i < m_columns.size(); ++i) {
        if (m_columns.at(i).compare(column, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

void DataSet::moveTo(int row, bool pastLast)
{
    // Leaving a row posts its pending edit or insert, which only marks it for the next save;
    // nothing is written yet.
    if (isChanging())
        post();
    const bool moved = row != m_current;
    const bool flagChanged = pastLast != m_pastLast;
    m_current = row;
    m_pastLast = pastLast;
    if (moved)
        Q_EMIT currentRowChanged(m_current);
    if (moved || flagChanged)
        Q_EMIT changed();
}

void DataSet::first()
{
    if (!m_rows.isEmpty())
        moveTo(0, false);
}

void DataSet::last()
{
    // A refusal ends the fetching: the last row held is the last one then.
    static_cast<void>(fetchAll());
    if (!m_rows.isEmpty())
        moveTo(count() - 1, true);
}

bool DataSet::next()
{
    if (m_rows.isEmpty())
        return false;
    // At the last row held, more rows are fetched before the move. When none follow, the row stays
    // current with `pastLast` set and the call returns false.
    while (m_current >= count() - 1 && canFetchMore()) {
        if (!fetchMore())
            break;
    }
    if (m_current >= count() - 1) {
        moveTo(m_current, true);
        return false;
    }
    moveTo(m_current + 1, false);
    return true;
}

bool DataSet::prior()
{
    // There is no flag before the first row: at row 0 the call just returns false.
    if (m_rows.isEmpty() || m_current <= 0)
        return false;
    moveTo(m_current - 1, false);
    return true;
}

bool DataSet::setCurrentRow(int row)
{
    while (row >= count() && canFetchMore()) {
        if (!fetchMore())
            break;
    }
    if (row < 0 || row >= count())
        return false;
    // Choosing the row already current still clears `pastLast`.
    if (row != m_current || m_pastLast)
        moveTo(row, false);
    return true;
}

bool DataSet::locate(const QString& column, const QVariant& value)
{
    return locate(QVariantMap { { column, value } });
}

bool DataSet::locate(const QVariantMap& values)
{
    // Every named column must exist, and each value must match by `same`. An unknown column fails
    // at once.
    QList<std::pair<int, QVariant>> wanted;
    for (auto it = values.begin(); it != values.end(); ++it) {
        const int c = columnIndex(it.key());
        if (c < 0)
            return false;
        wanted.append({ c, it.value() });
    }
    // In the order of the rows: those read, the fetched ones, the new rows
    // at the end.
    for (int r = 0; r < fetchPosition(); ++r) {
        if (matches(r, wanted))
            return setCurrentRow(r);
    }
    while (canFetchMore()) {
        const int from = fetchPosition();
        if (!fetchMore())
            return false;
        for (int r = from; r < fetchPosition(); ++r) {
            if (matches(r, wanted))
                return setCurrentRow(r);
        }
    }
    for (int r = fetchPosition(); r < count(); ++r) {
        if (matches(r, wanted))
            return setCurrentRow(r);
    }
    return false;
}

bool DataSet::matches(int row, const QList<std::pair<int, QVariant>>& wanted) const
{
    for (const auto& [c, v] : wanted) {
        if (!same(m_rows.at(row).values.at(c), v))
            return false;
    }
    return true;
}

QVariant DataSet::value(int row, int column) const
{
    if (row < 0 || row >= count() || column < 0 || column >= m_columns.size())
        return {};
    return m_rows.at(row).values.at(column);
}

QVariant DataSet::originalValue(int row, const QString& column) const
{
    const int c = columnIndex(column);
    // An inserted row has no original values, so the size check returns an empty value for it.
    if (row < 0 || row >= count() || c < 0 || c >= m_rows.at(row).original.size())
        return {};
    return m_rows.at(row).original.at(c);
}

bool DataSet::setValue(const QString& column, const QVariant& value)
{
    const int c = columnIndex(column);
    if (c < 0 || !isActive())
        return false;
    // Setting a value on an empty set first appends a row to hold it.
    if (m_rows.isEmpty())
        append();
    return setValue(m_current, c, value);
}

bool DataSet::setValue(int row, int column, const QVariant& value)
{
    if (row < 0 || row >= count() || column < 0 || column >= m_columns.size())
        return false;
    // Writing into another row makes it current, which posts the pending change of the previous
    // row.
    if (row != m_current)
        setCurrentRow(row);
    // The first change in Browse starts Edit, which takes the snapshot that `cancelRow` restores.
    if (m_state == State::Browse)
        edit();
    m_rows[row].values[column] = value;
    Q_EMIT valueChanged(row, column);
    Q_EMIT changed();
    return true;
}

void DataSet::setState(State state)
{
    if (state == m_state)
        return;
    m_state = state;
    Q_EMIT stateChanged(m_state);
    Q_EMIT changed();
}

void DataSet::newRow(int at, const QVariantMap& defaults)
{
    if (!isActive())
        return;
    if (isChanging())
        post();
    Row row;
    // Columns without a default start null. The row has no original values, since nothing of it is
    // in the table.
    row.values = QVariantList(m_columns.size());
    row.change = RowChange::Inserted;
    for (auto it = defaults.begin(); it != defaults.end(); ++it) {
        const int c = columnIndex(it.key());
        if (c >= 0)
            row.values[c] = it.value();
    }
    // This row is remembered so that cancelling the insert returns to it.
    m_rowBeforeInsert = m_current;
    Q_EMIT rowAboutToBeInserted(at);
    m_rows.insert(at, std::move(row));
    m_current = at;
    m_pastLast = false;
    m_state = State::Insert;
    Q_EMIT rowInserted(at);
    Q_EMIT currentRowChanged(m_current);
    Q_EMIT stateChanged(m_state);
    Q_EMIT changed();
}

void DataSet::append(const QVariantMap& defaults)
{
    newRow(count(), defaults);
}

void DataSet::insert(const QVariantMap& defaults)
{
    // The row goes in before the current one, or at 0 when there is no current row.
    newRow(std::max(m_current, 0), defaults);
}

void DataSet::edit()
{
    if (m_state != State::Browse)
        return;
    // Editing an empty set appends a row instead.
    if (m_rows.isEmpty()) {
        append();
        return;
    }
    m_editSnapshot = m_rows.at(m_current).values;
    setState(State::Edit);
}

void DataSet::post()
{
    if (m_state == State::Edit) {
        Row& row = m_rows[m_current];
        // A row becomes Modified only when some value differs from what was read; an edit that
        // changes nothing leaves it None. An inserted row stays Inserted.
        if (row.change == RowChange::None) {
            for (qsizetype c = 0; c < row.values.size(); ++c) {
                if (!same(row.values.at(c), row.original.at(c))) {
                    row.change = RowChange::Modified;
                    break;
                }
            }
        }
        m_editSnapshot.clear();
    }
    // From Insert as well, the state goes back to Browse, and the row stays marked Inserted.
    if (isChanging())
        setState(State::Browse);
}

void DataSet::cancelRow()
{
    if (m_state == State::Insert) {
        const int r = m_current;
        Q_EMIT rowAboutToBeRemoved(r);
        m_rows.removeAt(r);
        // The row current before the insert comes back, clamped to the rows left.
        m_current = m_rows.isEmpty() ? -1 : std::clamp(m_rowBeforeInsert, 0, count() - 1);
        m_pastLast = m_rows.isEmpty();
        m_state = State::Browse;
        Q_EMIT rowRemoved(r);
        Q_EMIT currentRowChanged(m_current);
        Q_EMIT stateChanged(m_state);
        Q_EMIT changed();
    } else if (m_state == State::Edit) {
        Row& row = m_rows[m_current];
        const QVariantList now = row.values;
        row.values = m_editSnapshot;
        m_editSnapshot.clear();
        for (qsizetype c = 0; c < now.size(); ++c) {
            if (!same(now.at(c), row.values.at(c)))
                Q_EMIT valueChanged(m_current, int(c));
        }
        setState(State::Browse);
    }
}

void DataSet::remove()
{
    if (m_state == State::Insert) {
        cancelRow();
        return;
    }
    if (m_rows.isEmpty())
        return;
    const int r = m_current;
    // Only a row that came from the table needs a delete at the save, found by its original
    // values; a new row simply vanishes.
    if (m_rows.at(r).change != RowChange::Inserted)
        m_removed.append(m_rows.at(r).original);
    const State oldState = m_state;
    Q_EMIT rowAboutToBeRemoved(r);
    m_rows.removeAt(r);
    m_editSnapshot.clear();
    m_state = State::Browse;
    // The row that moves into the removed one's place becomes current, or the new last row when
    // the last one was removed.
    m_current = m_rows.isEmpty() ? -1 : std::min(r, count() - 1);
    m_pastLast = m_rows.isEmpty();
    Q_EMIT rowRemoved(r);
    Q_EMIT currentRowChanged(m_current);
    if (oldState != m_state)
        Q_EMIT stateChanged(m_state);
    Q_EMIT changed();
}

DataSet::RowChange DataSet::pendingChange(int row) const
{
    const RowChange change = m_rows.at(row).change;
    // A row being edited counts as Modified before it is posted, so a save writes it.
    if (row == m_current && m_state == State::Edit && change == RowChange::None)
        return RowChange::Modified;
    return change;
}

DataSet::RowChange DataSet::rowChange(int row) const
{
    if (row < 0 || row >= count())
        return RowChange::None;
    return pendingChange(row);
}

bool DataSet::hasChanges() const
{
    if (isChanging() || !m_removed.isEmpty())
        return true;
    for (const Row& row : m_rows) {
        if (row.change != RowChange::None)
            return true;
    }
    return false;
}

Status DataSet::checkRequired(const QList<RequiredField>& fields) const
{
    // The first field whose value is null or only blanks refuses the save and names that field.
    for (const RequiredField& f : fields) {
        const QVariant v = value(f.column);
        if (v.isNull() || v.toString().trimmed().isEmpty())
            return Refusal::rule(u"資料錯誤"_s, f.text, f.field);
    }
    return {};
}

QVariantList DataSet::identity(int row) const
{
    if (row < 0 || row >= count())
        return {};
    const Row& r = m_rows.at(row);
    // Without key columns, a row is known by all its values.
    if (m_keys.isEmpty())
        return r.values;
    QVariantList values;
    for (const QString& key : m_keys)
        values.append(r.values.value(columnIndex(key)));
    return values;
}

bool DataSet::isNewRow(int row) const
{
    return row >= 0 && row < count() && m_rows.at(row).change == RowChange::Inserted;
}

int DataSet::findIdentity(const QVariantList& wanted, int from) const
{
    for (int r = from; r < count(); ++r) {
        const QVariantList have = identity(r);
        if (have.size() != wanted.size())
            return -1;
        bool all = true;
        for (qsizetype i = 0; all && i < have.size(); ++i)
            all = same(have.at(i), wanted.at(i));
        if (all)
            return r;
    }
    return -1;
}

// This builds the where clause that finds a row by the values it had when read. A null takes "is
// null", since "= null" never holds. Parameters are numbered :w0, :w1, … by how many are already
// bound.
std::pair<QString, SqlParams> DataSet::matchCondition(const QVariantList& original, const QStringList& tableColumns) const
{
    QStringList terms;
    SqlParams params;
    auto term = [&](const QString& column, const QVariant& value) {
        if (value.isNull()) {
            terms.append(column + u" is null"_s);
        } else {
            const QString name = u":w"_s + QString::number(params.size());
            terms.append(column + u" = "_s + name);
            params.append({ name, value });
        }
    };
    if (!m_keys.isEmpty()) {
        for (const QString& key : m_keys) {
            const int c = columnIndex(key);
            // A key that is not a table column is used under its own name.
            term(tableColumns.at(c).isEmpty() ? key : tableColumns.at(c), original.at(c));
        }
        return { terms.join(u" and "_s), params };
    }
    // Without keys, every table column of the row is matched. The rowid/ctid subquery with `limit
    // 1` touches one row even when two rows are identical.
    for (qsizetype c = 0; c < tableColumns.size(); ++c) {
        if (!tableColumns.at(c).isEmpty())
            term(tableColumns.at(c), original.at(c));
    }
    // One row only, even where two rows hold the same values.
    const QString rowId = dialectOf(m_db) == Dialect::Postgres ? u"ctid"_s : u"rowid"_s;
    return { rowId + u" = (select "_s + rowId + u" from "_s + m_table + u" where "_s + terms.join(u" and "_s)
            + u" limit 1)"_s,
        params };
}

Status DataSet::writeChanges()
{
    // Deletes come first, then updates and inserts in row order. The caller's unit makes them all
    // or none.
    if (!hasChanges())
        return {};
    if (m_table.isEmpty())
        return Refusal::database(u"This data set is read-only."_s);

    for (const QVariantList& original : m_removed) {
        const auto [where, params] = matchCondition(original, m_tableColumns);
        // A row someone else removed already is gone either way.
        auto gone = sql::execute(m_db, u"delete from "_s + m_table + u" where "_s + where, params);
        if (!gone)
            return gone.refusal();
        if (*gone > 0) {
            if (Status s = recordChange(original, {}); !s)
                return s;
        }
    }
    for (int r = 0; r < count(); ++r) {
        const Row& row = m_rows.at(r);
        const RowChange change = pendingChange(r);
        if (change == RowChange::Modified) {
            QStringList sets;
            SqlParams params;
            for (qsizetype c = 0; c < m_tableColumns.size(); ++c) {
                // Only the table columns whose value changed are set.
                if (m_tableColumns.at(c).isEmpty() || same(row.values.at(c), row.original.at(c)))
                    continue;
                const QString name = u":s"_s + QString::number(params.size());
                sets.append(m_tableColumns.at(c) + u" = "_s + name);
                params.append({ name, row.values.at(c) });
            }
            if (sets.isEmpty())
                continue;
            const auto [where, whereParams] = matchCondition(row.original, m_tableColumns);
            auto done = sql::execute(
                m_db, u"update "_s + m_table + u" set "_s + sets.join(u", "_s) + u" where "_s + where, params + whereParams);
            if (!done)
                return done.refusal();
            // Zero rows updated means the row no longer holds its original values. The refusal
            // returns before the commit, so the unit's guard undoes every earlier write.
            if (*done == 0)
                return Refusal::database(u"資料已被其他使用者修改或刪除，請取消後重新讀取。"_s);
            if (Status s = recordChange(row.original, row.values); !s)
                return s;
        } else if (change == RowChange::Inserted) {
            QList<std::pair<QString, QVariant>> values;
            for (qsizetype c = 0; c < m_tableColumns.size(); ++c) {
                // Null values are left out so the table's defaults apply. A row with no values at
                // all is inserted with default values only.
                if (!m_tableColumns.at(c).isEmpty() && !row.values.at(c).isNull())
                    values.append({ m_tableColumns.at(c), row.values.at(c) });
            }
            const Status s = values.isEmpty()
                ? Status(sql::execute(m_db, u"insert into "_s + m_table + u" default values"_s))
                : sql::insert(m_db, m_table, values);
            if (!s)
                return s;
            if (Status s = recordChange({}, row.values); !s)
                return s;
        }
    }
    return {};
}

Status DataSet::recordChange(const QVariantList& before, const QVariantList& after) const
{
    // `before` is empty for an insert and `after` for a delete. The key comes from whichever is
    // present: keys cus_no and item give, for example, "C01/3".
    if (!m_audited)
        return {};
    auto json = [this](const QVariantList& values) {
        if (values.isEmpty())
            return QByteArray();
        QList<std::pair<QString, QVariant>> columns;
        for (qsizetype c = 0; c < m_tableColumns.size() && c < values.size(); ++c) {
            if (!m_tableColumns.at(c).isEmpty())
                columns.append({ m_tableColumns.at(c), values.at(c) });
        }
        return audit::json(columns);
    };
    const QVariantList& row = after.isEmpty() ? before : after;
    QStringList key;
    for (const QString& column : m_keys) {
        const int c = columnIndex(column);
        if (c >= 0 && c < row.size())
            key.append(row.at(c).toString());
    }
    return audit::record(m_db, m_auditComp, m_table, key.join(u'/'), json(before), json(after));
}

Status DataSet::save(const std::function<Status()>& alongside)
{
    return saveAll({ this }, alongside);
}

Status DataSet::saveAll(const QList<DataSet*>& sets, const std::function<Status()>& alongside)
{
    if (sets.isEmpty())
        return {};
    {
        // One unit on the first set's connection covers `alongside` and every set. Any refusal
        // returns before the commit, and leaving the scope rolls everything back.
        Transaction tx(sets.first()->m_db);
        if (!tx.started())
            return tx.started();
        if (alongside) {
            if (Status s = alongside(); !s)
                return s;
        }
        for (DataSet* set : sets) {
            if (Status s = set->writeChanges(); !s)
                return s;
        }
        if (Status s = tx.commit(); !s)
            return s;
    }
    // Written: whatever the reading back brings, nothing is held any more.
    QList<QVariantList> identities;
    for (DataSet* set : sets) {
        identities.append(set->identity(set->m_current));
        set->markSaved();
    }
    Status result;
    for (qsizetype i = 0; i < sets.size(); ++i) {
        DataSet* set = sets.at(i);
        // Every set is read back even after a refusal, and the first refusal is what gets
        // returned.
        if (Status s = set->read(identities.at(i), set->m_current); !s && result)
            result = s;
    }
    return result;
}

void DataSet::markSaved()
{
    // The written values become the originals, so the held rows count as unchanged until the read
    // brings in fresh ones.
    for (Row& row : m_rows) {
        row.original = row.values;
        row.change = RowChange::None;
    }
    m_removed.clear();
    m_editSnapshot.clear();
    setState(State::Browse);
}

} // namespace korvessa
