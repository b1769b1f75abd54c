/*
 * Reads and writes the finset rows of one company. groups() lists the group codes with a name for
 * each; rowsSelect() and keyColumns() give the window's data set the query, parameters and key it
 * loads and saves a group with. save() checks only the changed rows before letting the data set
 * write them. copyFrom() replaces a company's whole set inside one transaction under a key lock.
 * accountName() and otherCompanies() look up the chart and company names the window shows.
 */
#include "core/transfer/transfersettings.h"

#include "core/db/database.h"
#include "core/db/dataset.h"
#include "core/db/locks.h"

#include <QSqlRecord>

namespace korvessa::transfersettings {

using namespace Qt::StringLiterals;

namespace {

const QString kCaption = u"資料錯誤"_s;
// Every column copied by copyFrom except comp, which is replaced with the target company.
const QStringList kColumns
    = { u"fmc01c"_s, u"fmc02c"_s, u"fmc03c"_s, u"fmc04c"_s, u"fmc05c"_s, u"fmc06c"_s, u"fmc07c"_s, u"fmc08f"_s };

} // namespace

Result<QList<Group>> groups(const QSqlDatabase& db, const QString& comp)
{
    // min(fmc03c) picks a single name per group when its rows disagree: the smallest one in text
    // order.
    auto rows = sql::rows(db,
        u"select fmc01c, min(fmc03c) as fmc03c from finset where comp = :comp group by fmc01c order by fmc01c"_s,
        { { u":comp"_s, comp } });
    if (!rows)
        return rows.refusal();
    QList<Group> list;
    for (const QSqlRecord& r : *rows)
        list.append({ sql::text(r, u"fmc01c"_s), sql::text(r, u"fmc03c"_s) });
    return list;
}

std::pair<QString, SqlParams> rowsSelect(const QString& comp, const QString& group)
{
    return { u"select * from finset where comp = :comp and fmc01c = :group order by fmc07c"_s,
        { { u":comp"_s, comp }, { u":group"_s, group } } };
}

Result<std::optional<QString>> accountName(const QSqlDatabase& db, const QString& comp, const QString& code)
{
    auto row = sql::first(db, u"select acct_CN from acct where comp = :comp and acct_4 = :code"_s,
        { { u":comp"_s, comp }, { u":code"_s, code } });
    if (!row)
        return row.refusal();
    if (!*row)
        return std::optional<QString>();
    return std::optional<QString>(sql::text(**row, u"acct_CN"_s));
}

Status save(DataSet& rows)
{
    // An edit in progress is posted first, so its values are among those checked and written.
    if (rows.isChanging())
        rows.post();
    for (int row = 0; row < rows.count(); ++row) {
        // Unchanged rows are skipped, so an old row that would fail these checks never blocks
        // saving the others.
        if (rows.rowChange(row) == DataSet::RowChange::None)
            continue;
        const QString item = rows.value(row, u"fmc06c"_s).toString().trimmed();
        if (rows.value(row, u"fmc02c"_s).toString().trimmed().isEmpty()) {
            // The offending row is made current, and the refusal carries the column name and the
            // row's fmc06c; nothing is written.
            rows.setCurrentRow(row);
            return Refusal::rule(kCaption, u"科目編號不可以空白！（%1）"_s.arg(item), u"fmc02c"_s);
        }
        const QString side = rows.value(row, u"fmc04c"_s).toString().trimmed();
        if (side != u"D"_s && side != u"C"_s) {
            rows.setCurrentRow(row);
            return Refusal::rule(kCaption, u"借貸需為 D 或 C！（%1）"_s.arg(item), u"fmc04c"_s);
        }
    }
    return rows.save();
}

Result<bool> copyFrom(const QSqlDatabase& db, const QString& source, const QString& comp)
{
    Transaction tx(db);
    if (!tx.started())
        return tx.started().refusal();
    // Taken before anything is read, so a second copy into the same company waits until this one
    // commits.
    if (Status s = lockKey(db, u"finset.copy", { comp }); !s)
        return s.refusal();
    auto any = sql::exists(db, u"select 1 from finset where comp = :source"_s, { { u":source"_s, source } });
    if (!any)
        return any.refusal();
    // Returns before the delete without committing, so a source with no rows leaves the target's
    // rows as they were.
    if (!*any)
        return false;
    if (auto removed = sql::execute(db, u"delete from finset where comp = :comp"_s, { { u":comp"_s, comp } }); !removed)
        return removed.refusal();
    const QString columns = kColumns.join(u", "_s);
    // One insert … select copies every source row, putting the target company in comp.
    if (auto copied = sql::execute(db,
            u"insert into finset (comp, "_s + columns + u") select :comp, "_s + columns
                + u" from finset where comp = :source"_s,
            { { u":comp"_s, comp }, { u":source"_s, source } });
        !copied)
        return copied.refusal();
    if (Status s = tx.commit(); !s)
        return s.refusal();
    return true;
}

Result<QStringList> otherCompanies(const QSqlDatabase& db, const QString& comp)
{
    // Lists every company of the books except the exact name given.
    auto rows = sql::rows(
        db, u"select comp_name from company where comp_name <> :comp order by comp_name"_s, { { u":comp"_s, comp } });
    if (!rows)
        return rows.refusal();
    QStringList names;
    for (const QSqlRecord& r : *rows)
        names.append(sql::text(r, u"comp_name"_s));
    return names;
}

} // namespace korvessa::transfersettings
