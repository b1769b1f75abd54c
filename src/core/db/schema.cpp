#include "core/db/schema.h"

#include "core/db/database.h"
#include "core/db/locks.h"
#include "core/db/sql.h"

#include <QSqlRecord>
#include <QSet>

namespace korvessa {

using namespace Qt::StringLiterals;

namespace {

struct IndexDef {
    QString name;
    QString table;
    QString columns;
    bool unique = false;
    QString where; // a partial index's condition
};

// Keys and indexes of our own: unique document numbers, so that two users
// saving at once cannot take the same number, and the look-ups of the
// ledger and the reports.
const QList<IndexDef>& indexes()
{
    static const QList<IndexDef> list = {
        { u"ux_fincm_no"_s, u"fincm"_s, u"comp, finm_no"_s, true, {} },
        // An account's lines by date. The ledgers sum each account's lines
        // before a date from this index alone, in account order.
        { u"ix_fincd_acc_dat"_s, u"fincd"_s, u"comp, find_acc, find_dat, find_tdec, find_tcre"_s, false, {} },
        { u"ix_fincd_no"_s, u"fincd"_s, u"comp, find_no"_s, false, {} },
        { u"ix_fincd_dat"_s, u"fincd"_s, u"comp, find_dat"_s, false, {} },
        // Posting groups a month of lines from this index alone, in the order
        // of its grouping, without reading the table.
        { u"ix_fincd_month_sums"_s, u"fincd"_s, u"comp, find_mon, find_acc, find_name, find_dep, find_tdec, find_tcre"_s,
            false, {} },
        // Lines without department, or whose month does not match their date,
        // are found at once (posting mends both; normally there are none).
        { u"ix_fincd_nodep"_s, u"fincd"_s, u"comp, find_dep"_s, false, u"find_dep is null"_s },
        { u"ix_fincd_month_mend"_s, u"fincd"_s, u"comp"_s, false,
            u"find_mon is null or find_mon <> coalesce(substr(find_dat, 1, 7), '')"_s },
        // The open-item detail sums the lines with a counterparty by date
        // from this index alone (a quarter of the lines or so).
        { u"ix_fincd_counterparty"_s, u"fincd"_s, u"comp, find_dat, find_obj, find_acc, find_name, find_tdec, find_tcre"_s,
            false, u"find_obj <> ''"_s },
        { u"ix_fincm_dat_no"_s, u"fincm"_s, u"comp, finm_dat, finm_no"_s, false, {} },
        { u"ix_finpos_dat"_s, u"finpos"_s, u"comp, finp_dat, finp_temp"_s, false, {} },
        { u"ix_finpos_acc"_s, u"finpos"_s, u"comp, finp_acc"_s, false, {} },
        { u"ix_finpos1_dat"_s, u"finpos1"_s, u"comp, finp_dat"_s, false, {} },
        { u"ix_finposp_dat"_s, u"finposp"_s, u"comp, finp_dat"_s, false, {} },
        { u"ux_che_no2"_s, u"che"_s, u"comp, ch_type, ch_no2"_s, true, {} },
        // The funds forecast reads the notes due of a kind and state.
        { u"ix_che_state_due"_s, u"che"_s, u"comp, ch_type, ch_stat, ch_dat2"_s, false, {} },
        // A note's number is its own within the company and kind.
        { u"ux_che_no"_s, u"che"_s, u"comp, ch_type, ch_no"_s, true, {} },
        // The next management number of a day (the letter tells the kinds apart).
        { u"ix_che_mgmt"_s, u"che"_s, u"comp, ch_no2"_s, false, {} },
        // The note picker: the notes of a state, by number.
        { u"ix_che_stat"_s, u"che"_s, u"comp, ch_type, ch_stat, ch_no"_s, false, {} },
        { u"ix_che_dep_dat"_s, u"che_dep"_s, u"comp, dep_dat, dep_no"_s, false, {} },
        { u"ix_che_det_chno"_s, u"che_det"_s, u"comp, det_chno"_s, false, {} },
        { u"ix_che_det_depno"_s, u"che_det"_s, u"comp, det_depno"_s, false, {} },
        { u"ux_che_dep_no"_s, u"che_dep"_s, u"comp, dep_no"_s, true, {} },
        // A bank operation's number is its own; note processing writes one
        // row per note under the processing's number, so only the rows of
        // the bank-operation kinds are kept unique (a transfer's two rows
        // differ in their bank).
        { u"ux_cash_op_no"_s, u"cash_op"_s, u"comp, cop_type, cop_No, cop_BID"_s, true,
            u"cop_type in ('存款作業', '提款作業', '銀行轉出')"_s },
        // One row per bank-operation number (a transfer's outgoing row), and
        // one incoming row per transfer.
        { u"ux_cash_op_main"_s, u"cash_op"_s, u"comp, cop_No"_s, true,
            u"cop_type in ('存款作業', '提款作業') or (cop_type = '銀行轉出' and cop_Lamou <= 0)"_s },
        { u"ux_cash_op_in"_s, u"cash_op"_s, u"comp, cop_No"_s, true, u"cop_type = '銀行轉出' and cop_Lamou > 0"_s },
        { u"ix_cash_op_no"_s, u"cash_op"_s, u"comp, cop_No"_s, false, {} },
        // A bank's balance at a date is summed from this index alone.
        { u"ix_cash_op_bid"_s, u"cash_op"_s, u"comp, cop_BID, cop_dat, cop_Lamou"_s, false, {} },
        { u"ix_cash_op_type"_s, u"cash_op"_s, u"comp, cop_type, cop_dat"_s, false, {} },
        { u"ux_bank_no"_s, u"bank"_s, u"comp, bank_no"_s, true, {} },
        { u"ux_cash_no"_s, u"cash"_s, u"comp, cash_no"_s, true, {} },
        { u"ix_cash_date"_s, u"cash"_s, u"comp, cash_date"_s, false, {} },
        // One chart row per account code: a second one would double every
        // posted row of the account.
        { u"ux_acct_code"_s, u"acct"_s, u"comp, acct_4"_s, true, {} },
        { u"ix_acc_type_code"_s, u"acc_type"_s, u"comp, acc_2"_s, false, {} },
        { u"ix_acctright_user"_s, u"acctright"_s, u"user_no, u_prog"_s, false, {} },
        { u"ix_sampleright_form"_s, u"sampleright"_s, u"form_name"_s, false, {} },
        // An owner's rows; the ledgers read theirs in account order (P01)
        // from it without sorting.
        { u"ix_report1_owner_p01"_s, u"report1"_s, u"comp, account, type, P01"_s, false, {} },
        // The ledgers read their lines per account in date, voucher and line
        // order (P09 the account, P03 the date, P05 the voucher, F01 the line);
        // its first columns find any report's rows of an owner, so report2
        // keeps no owner index of its own to update on every refill.
        { u"ix_report2_ledger"_s, u"report2"_s, u"comp, account, type, P09, P03, P05, F01"_s, false, {} },
        // A template's number is its own within its type; the adjusting
        // transfer finds an instalment by its template and date.
        { u"ux_finsam_m_no"_s, u"finsam_m"_s, u"comp, sam_type, sam_no"_s, true, {} },
        { u"ix_finsam_d_no"_s, u"finsam_d"_s, u"comp, sam_type, sam_no"_s, false, {} },
        { u"ux_finsam_p_date"_s, u"finsam_p"_s, u"comp, sam_type, sam_no, sam_date"_s, true, {} },
        { u"ix_custom_no"_s, u"custom"_s, u"cus_no"_s, false, {} },
        { u"ix_cushis_no"_s, u"cushis"_s, u"cus_no"_s, false, {} },
        { u"ix_catlog_type"_s, u"catlog"_s, u"cat_type"_s, false, {} },
        // One chain entry per sequence number and company: two writers that
        // both read the same last entry cannot both append after it.
        { u"ux_audit_trail_seq"_s, u"audit_trail"_s, u"comp, aud_seq"_s, true, {} },
        { u"ix_audit_trail_time"_s, u"audit_trail"_s, u"comp, aud_time"_s, false, {} },
        { u"ux_period_log_seq"_s, u"period_log"_s, u"comp, pl_seq"_s, true, {} },
        { u"ux_month_change"_s, u"month_change"_s, u"comp, mc_mon"_s, true, {} },
        { u"ux_cash_op_month"_s, u"cash_op_month"_s, u"comp, cm_bid, cm_mon"_s, true, {} },
        { u"ux_post_run"_s, u"post_run"_s, u"comp, pr_mon, pr_kind"_s, true, {} },
        // One voucher per document of another system.
        { u"ux_finc_link_key"_s, u"finc_link"_s, u"comp, link_system, link_table, link_key"_s, true, {} },
        { u"ix_finc_link_no"_s, u"finc_link"_s, u"comp, finc_no"_s, false, {} },
    };
    return list;
}

// Indexes of earlier versions that others have replaced.
const QStringList& droppedIndexes()
{
    static const QStringList list = { u"ix_fincd_monfix"_s, u"ix_acct_code"_s, u"ix_report2_owner"_s, u"ix_fincd_acc"_s,
        u"ix_report1_owner"_s };
    return list;
}

// Before the chart gets its unique key, rows that repeat an earlier row's
// (comp, acct_4) go: they could only double the posted rows.
Status removeRepeatedAccounts(const QSqlDatabase& db)
{
    const QString rowId = dialectOf(db) == Dialect::Postgres ? u"ctid"_s : u"rowid"_s;
    return sql::execute(db,
        u"delete from acct where exists (select 1 from acct a where a.comp = acct.comp and a.acct_4 = acct.acct_4"
        u" and a.%1 < acct.%1)"_s.arg(rowId));
}

// cash_op_month keeps each bank's movements summed by the month of their
// date; a movement without a date counts under "~", after every month, so
// that only a balance of every movement includes it. Triggers keep it in the
// transaction of every write of cash_op, whoever writes: row triggers on
// SQLite, statement triggers over the moved rows on PostgreSQL (one upsert a
// bank and month, whatever the number of rows a COPY brings).
const QStringList& movementMonthSqlite()
{
    static const QStringList list = [] {
        const QString add = u"insert into cash_op_month (comp, cm_bid, cm_mon, cm_lamou)"
                            u" values (%1.comp, %1.cop_BID, coalesce(substr(%1.cop_dat, 1, 7), '~'), %2coalesce(%1.cop_Lamou, 0))"
                            u" on conflict (comp, cm_bid, cm_mon) do update set cm_lamou = cm_lamou + excluded.cm_lamou;"_s;
        const QString when = u" when %1.comp is not null and %1.cop_BID is not null begin "_s;
        const QString moved = u"after update of comp, cop_BID, cop_dat, cop_Lamou on cash_op"_s;
        return QStringList {
            u"create trigger if not exists tr_cash_op_month_insert after insert on cash_op"_s + when.arg(u"new"_s)
                + add.arg(u"new"_s, QString()) + u" end"_s,
            u"create trigger if not exists tr_cash_op_month_delete after delete on cash_op"_s + when.arg(u"old"_s)
                + add.arg(u"old"_s, u"-"_s) + u" end"_s,
            u"create trigger if not exists tr_cash_op_month_update_old "_s + moved + when.arg(u"old"_s)
                + add.arg(u"old"_s, u"-"_s) + u" end"_s,
            u"create trigger if not exists tr_cash_op_month_update_new "_s + moved + when.arg(u"new"_s)
                + add.arg(u"new"_s, QString()) + u" end"_s,
        };
    }();
    return list;
}

const QStringList& movementMonthPostgres()
{
    static const QStringList list = [] {
        const QString sums = u"select comp, cop_bid, coalesce(substr(cop_dat, 1, 7), '~') as mon, %2coalesce(cop_lamou, 0) as amount"
                             u" from %1 where comp is not null and cop_bid is not null"_s;
        const QString upsert = u"insert into cash_op_month (comp, cm_bid, cm_mon, cm_lamou)"
                               u" select comp, cop_bid, mon, sum(amount) from (%1) moved group by comp, cop_bid, mon"
                               u" having sum(amount) <> 0"
                               u" on conflict (comp, cm_bid, cm_mon) do update set cm_lamou = cash_op_month.cm_lamou + excluded.cm_lamou;"_s;
        const QString function = u"create or replace function cash_op_month_keep() returns trigger language plpgsql as $body$"
                                 u" begin"
                                 u" if tg_op = 'INSERT' then "_s + upsert.arg(sums.arg(u"moved_in"_s, QString()))
            + u" elsif tg_op = 'DELETE' then "_s + upsert.arg(sums.arg(u"moved_out"_s, u"-"_s))
            + u" else "_s
            + upsert.arg(sums.arg(u"moved_in"_s, QString()) + u" union all "_s + sums.arg(u"moved_out"_s, u"-"_s))
            + u" end if; return null; end $body$"_s;
        const QString each = u" for each statement execute function cash_op_month_keep()"_s;
        return QStringList {
            function,
            u"create or replace trigger tr_cash_op_month_insert after insert on cash_op"
            u" referencing new table as moved_in"_s + each,
            u"create or replace trigger tr_cash_op_month_delete after delete on cash_op"
            u" referencing old table as moved_out"_s + each,
            u"create or replace trigger tr_cash_op_month_update after update on cash_op"
            u" referencing old table as moved_out new table as moved_in"_s + each,
        };
    }();
    return list;
}

// Sums the movements already there into cash_op_month (once, when the table
// is made), with the writers of cash_op held off until the triggers exist.
Status fillMovementMonths(const QSqlDatabase& db)
{
    if (dialectOf(db) == Dialect::Postgres) {
        if (Status s = sql::execute(db, u"lock table cash_op in share row exclusive mode"_s); !s)
            return s;
    }
    return sql::execute(db,
        u"insert into cash_op_month (comp, cm_bid, cm_mon, cm_lamou)"
        u" select comp, cop_BID, coalesce(substr(cop_dat, 1, 7), '~'), sum(coalesce(cop_Lamou, 0)) from cash_op"
        u" where comp is not null and cop_BID is not null group by comp, cop_BID, coalesce(substr(cop_dat, 1, 7), '~')"_s);
}

QString createIndexText(const IndexDef& index)
{
    QString text = u"create "_s + (index.unique ? u"unique "_s : QString()) + u"index if not exists "_s + index.name
        + u" on "_s + index.table + u" ("_s + index.columns + u')';
    if (!index.where.isEmpty())
        text += u" where "_s + index.where;
    return text;
}

QSet<QString> lowerSet(const QStringList& names)
{
    QSet<QString> set;
    for (const QString& n : names)
        set.insert(n.toLower());
    return set;
}

Status createMissing(const QSqlDatabase& db, const QList<TableDef>& tables)
{
    const QSet<QString> existing = lowerSet(db.tables(QSql::Tables));
    for (const TableDef& table : tables) {
        if (!existing.contains(table.name.toLower())) {
            QStringList columns;
            for (const ColumnDef& c : table.columns)
                columns.append(c.name + u' ' + columnTypeSql(db, c));
            const QString text = u"create table "_s + table.name + u" (\n  "_s + columns.join(u",\n  "_s) + u"\n)"_s;
            if (Status s = sql::execute(db, text); !s)
                return s;
            continue;
        }
        const QSqlRecord record = db.record(table.name);
        for (const ColumnDef& c : table.columns) {
            if (record.indexOf(c.name) >= 0)
                continue;
            const QString text = u"alter table "_s + table.name + u" add column "_s + c.name + u' ' + columnTypeSql(db, c);
            if (Status s = sql::execute(db, text); !s)
                return s;
        }
    }
    return {};
}

} // namespace

const ColumnDef* TableDef::column(const QString& name) const
{
    for (const ColumnDef& c : columns) {
        if (c.name.compare(name, Qt::CaseInsensitive) == 0)
            return &c;
    }
    return nullptr;
}

const TableDef* findTable(const QString& name)
{
    for (const TableDef& t : schemaTables()) {
        if (t.name.compare(name, Qt::CaseInsensitive) == 0)
            return &t;
    }
    for (const TableDef& t : zipcodeTables()) {
        if (t.name.compare(name, Qt::CaseInsensitive) == 0)
            return &t;
    }
    return nullptr;
}

QString columnTypeSql(const QSqlDatabase& db, const ColumnDef& c)
{
    const bool pg = dialectOf(db) == Dialect::Postgres;
    switch (c.type) {
    // Texts compare and sort by code point on both kinds, whatever the
    // server's locale: dates and months are compared as text, and a locale's
    // collation would order "2024/05/17" by other rules.
    case ColumnType::Text:
        if (pg)
            return u"varchar(%1) collate \"C\""_s.arg(c.length);
        return u"text check (length(%1) <= %2)"_s.arg(c.name).arg(c.length);
    case ColumnType::Memo:
        return pg ? u"text collate \"C\""_s : u"text"_s;
    case ColumnType::Real:
        return pg ? u"double precision"_s : u"real"_s;
    case ColumnType::Integer:
        return u"integer"_s;
    case ColumnType::SmallInt:
        if (pg)
            return u"smallint"_s;
        return u"integer check (%1 between -32768 and 32767)"_s.arg(c.name);
    case ColumnType::Decimal:
        // Eighteen whole digits, with room for the fraction digits of
        // amounts in foreign currencies and of exchange rates.
        return pg ? u"numeric(24, 6)"_s : u"numeric"_s;
    }
    return u"text"_s;
}

Result<int> schemaVersion(const QSqlDatabase& db)
{
    if (!lowerSet(db.tables(QSql::Tables)).contains(u"schema_version"_s))
        return 0;
    auto v = sql::scalar(db, u"select max(version) from schema_version"_s);
    if (!v)
        return v.refusal();
    return v->isNull() ? 0 : v->toInt();
}

QString schemaDigest()
{
    // FNV-1a over every table, column and index definition.
    QByteArray text = QByteArray::number(kSchemaVersion);
    for (const TableDef& t : schemaTables()) {
        text += '\n' + t.name.toUtf8();
        for (const ColumnDef& c : t.columns)
            text += ' ' + c.name.toUtf8() + ':' + QByteArray::number(int(c.type)) + ':' + QByteArray::number(c.length);
    }
    for (const IndexDef& i : indexes())
        text += '\n' + (i.name + u' ' + i.table + u' ' + i.columns + u' ' + QString::number(i.unique) + u' ' + i.where).toUtf8();
    for (const QString& trigger : movementMonthSqlite() + movementMonthPostgres())
        text += '\n' + trigger.toUtf8();
    quint64 h = 14695981039346656037ull;
    for (const char c : std::as_const(text)) {
        h ^= static_cast<quint8>(c);
        h *= 1099511628211ull;
    }
    return QString::number(h, 16).rightJustified(16, u'0');
}

Result<bool> schemaIsCurrent(const QSqlDatabase& db)
{
    if (!lowerSet(db.tables(QSql::Tables)).contains(u"schema_version"_s))
        return false;
    if (db.record(u"schema_version"_s).indexOf(u"digest"_s) < 0)
        return false;
    return sql::exists(db, u"select version from schema_version where version = :v and digest = :d"_s,
        { { u":v"_s, kSchemaVersion }, { u":d"_s, schemaDigest() } });
}

Status ensureSchema(const QSqlDatabase& db)
{
    // Opening books that are up to date reads two catalogue entries and one
    // row; it creates nothing, so it never waits behind another user's work.
    auto current = schemaIsCurrent(db);
    if (!current)
        return current.refusal();
    if (*current)
        return {};

    Transaction tx(db);
    if (!tx.started())
        return tx.started();
    // One program at a time brings the books up to date; the others find
    // them current when they get the lock.
    if (Status s = lockKey(db, u"schema", {}); !s)
        return s;
    current = schemaIsCurrent(db);
    if (!current)
        return current.refusal();
    if (*current)
        return tx.commit();
    const bool monthsThere = lowerSet(db.tables(QSql::Tables)).contains(u"cash_op_month"_s);
    if (Status s = createMissing(db, schemaTables()); !s)
        return s;
    if (Status s = sql::execute(db, u"create table if not exists schema_version (version integer not null)"_s); !s)
        return s;
    if (db.record(u"schema_version"_s).indexOf(u"digest"_s) < 0) {
        if (Status s = sql::execute(db, u"alter table schema_version add column digest varchar(16)"_s); !s)
            return s;
    }
    for (const QString& name : droppedIndexes()) {
        if (Status s = sql::execute(db, u"drop index if exists "_s + name); !s)
            return s;
    }
    if (Status s = removeRepeatedAccounts(db); !s)
        return s;
    for (const IndexDef& index : indexes()) {
        if (Status s = sql::execute(db, createIndexText(index)); !s)
            return s;
    }
    if (!monthsThere) {
        if (Status s = fillMovementMonths(db); !s)
            return s;
    }
    for (const QString& trigger : dialectOf(db) == Dialect::Postgres ? movementMonthPostgres() : movementMonthSqlite()) {
        if (Status s = sql::execute(db, trigger); !s)
            return s;
    }
    if (Status s = sql::execute(db, u"delete from schema_version"_s); !s)
        return s;
    if (Status s = sql::execute(db, u"insert into schema_version (version, digest) values (:v, :d)"_s,
            { { u":v"_s, kSchemaVersion }, { u":d"_s, schemaDigest() } });
        !s)
        return s;
    return tx.commit();
}

Status ensureZipcodeSchema(const QSqlDatabase& db)
{
    Transaction tx(db);
    if (!tx.started())
        return tx.started();
    if (Status s = createMissing(db, zipcodeTables()); !s)
        return s;
    if (Status s = sql::execute(db, u"create index if not exists ix_zipcode_city on ZIPCODE (CITY, AREA)"_s); !s)
        return s;
    return tx.commit();
}

Status dropIndexes(const QSqlDatabase& db, const QStringList& names)
{
    for (const IndexDef& index : indexes()) {
        if (index.unique || !names.contains(index.name))
            continue;
        if (Status s = sql::execute(db, u"drop index if exists "_s + index.name); !s)
            return s;
    }
    return {};
}

Status createIndexes(const QSqlDatabase& db, const QStringList& names)
{
    // SQLite's sorter writes out sorted runs as large as the page cache:
    // with a small cache a second thread sorts each run while the table is
    // read, and the sort holds a few megabytes instead of a cache's worth.
    ScopedPragma threads(db, u"threads"_s, u"2"_s);
    ScopedPragma cache(db, u"cache_size"_s, u"-8192"_s);
    // PostgreSQL sorts an index's keys in memory up to this size; for the
    // unit that builds them only.
    if (dialectOf(db) == Dialect::Postgres && Transaction::isOpen(db)) {
        if (Status s = sql::execute(db, u"set local maintenance_work_mem = '256MB'"_s); !s)
            return s;
    }
    for (const IndexDef& index : indexes()) {
        if (!names.contains(index.name))
            continue;
        if (Status s = sql::execute(db, createIndexText(index)); !s)
            return s;
    }
    return {};
}

QStringList bulkLoadIndexes(const QString& table)
{
    QStringList names;
    for (const IndexDef& index : indexes()) {
        if (!index.unique && index.table == table)
            names.append(index.name);
    }
    return names;
}

} // namespace korvessa
