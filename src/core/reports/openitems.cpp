#include "core/reports/openitems.h"

#include "core/db/database.h"
#include "core/db/sql.h"
#include "core/reports/rowstream.h"
#include "core/reports/sqltext.h"

namespace korvessa::reports::openitems {

using namespace Qt::StringLiterals;

namespace {

// The chart's side of each account, joined once into the set-based selects.
const QString kSides = u"(select acct_4, max(acct_side) as side from acct where comp = :sc group by acct_4) a"_s;

// Whole local amounts in the normal direction. Local amounts are stored
// whole already; the rounding only guards against stray fractions.
const QString kIncrease = u"round(case when a.side = '貸' then coalesce(d.find_tcre, 0) else coalesce(d.find_tdec, 0) end)"_s;
const QString kDecrease = u"round(case when a.side = '貸' then coalesce(d.find_tdec, 0) else coalesce(d.find_tcre, 0) end)"_s;

QString conditions(const Filter& f, SqlParams& params)
{
    QString where = u"d.comp = :comp and d.find_obj <> ''"_s;
    if (!isBlankDate(f.to)) {
        where += u" and d.find_dat <= :to"_s;
        params.append({ u":to"_s, f.to });
    }
    if (!f.accountFrom.trimmed().isEmpty()) {
        where += u" and d.find_acc >= :a1"_s;
        params.append({ u":a1"_s, f.accountFrom.trimmed() });
    }
    if (!f.accountTo.trimmed().isEmpty()) {
        QString upper = f.accountTo.trimmed();
        if (upper.size() == 4)
            upper += u"999"_s;
        where += u" and d.find_acc <= :a2"_s;
        params.append({ u":a2"_s, upper });
    }
    return where;
}

QString pairOrder(Order order, const QString& obj, const QString& acc)
{
    return order == Order::Counterparty ? obj + u", "_s + acc : acc + u", "_s + obj;
}

} // namespace

QString kind() { return QString::fromUtf8(kKind); }

WorkKey key(const QString& comp, const QString& user) { return { comp, user, kind() }; }

QString orderName(Order order) { return order == Order::Counterparty ? u"對象別"_s : u"會計科目別"_s; }

std::optional<Order> orderOf(const QString& name)
{
    if (name == orderName(Order::Counterparty))
        return Order::Counterparty;
    if (name == orderName(Order::Account))
        return Order::Account;
    return std::nullopt;
}

Result<Counts> compute(const QSqlDatabase& db, const QString& comp, const QString& user, const Filter& filter)
{
    const WorkKey owner = key(comp, user);
    const bool fromBlank = isBlankDate(filter.from);
    const QString from = fromBlank ? QString(u""_s) : filter.from;
    SqlParams shared = { { u":comp"_s, comp }, { u":sc"_s, comp } };
    const QString where = conditions(filter, shared);
    const SqlParams ownerValues = { { u":oc"_s, owner.comp }, { u":ou"_s, owner.user }, { u":ot"_s, owner.type } };

    // report1: every pair with lines up to the to-date, its range sums and
    // what its earlier lines leave open; pairs with neither lines in the
    // range nor an open amount are left out.
    const QString pairs
        = u"insert into report1 (comp, account, type, P01, P02, P03, P04, P05, P06, P07, P08, P09)"
          u" select :oc, :ou, :ot, g.acc, g.nm, "_s
        + numberSql(u"g.rd"_s) + u", "_s + numberSql(u"g.rc"_s) + u", '', "_s + numberSql(u"g.bi"_s) + u", "_s
        + numberSql(u"g.bd"_s) + u", "_s + numberSql(u"g.bi - g.bd"_s)
        + u", g.obj from (select d.find_obj as obj, d.find_acc as acc, max(coalesce(d.find_name, '')) as nm,"
          u" sum(case when d.find_dat >= :f1 then 1 else 0 end) as n,"
          u" sum(case when d.find_dat >= :f2 then round(coalesce(d.find_tdec, 0)) else 0 end) as rd,"
          u" sum(case when d.find_dat >= :f3 then round(coalesce(d.find_tcre, 0)) else 0 end) as rc,"
          u" sum(case when d.find_dat < :f4 then "_s
        + kIncrease + u" else 0 end) as bi, sum(case when d.find_dat < :f5 then "_s + kDecrease
        + u" else 0 end) as bd from fincd d join "_s + kSides + u" on a.acct_4 = d.find_acc where "_s + where
        + u" group by d.find_obj, d.find_acc) g where g.n > 0 or g.bi <> g.bd"_s;
    SqlParams pairParams = ownerValues + shared;
    for (const QString& f : { u":f1"_s, u":f2"_s, u":f3"_s, u":f4"_s, u":f5"_s })
        pairParams.append({ f, from });

    QString lineWhere = where;
    SqlParams lineParams = ownerValues + shared;
    if (!fromBlank) {
        lineWhere += u" and d.find_dat >= :from"_s;
        lineParams.append({ u":from"_s, filter.from });
    }
    const QString lines
        = u"insert into report2 (comp, account, type, P01, P02, P03, P04, P05, P06, P07, P08, P09, F01)"
          u" select :oc, :ou, :ot, d.find_acc, coalesce(d.find_name, ''), d.find_dat, coalesce(d.find_pre, ''),"
          u" d.find_no, "_s
        + numberSql(kIncrease) + u", "_s + numberSql(kDecrease) + u", "_s + numberSql(kIncrease + u" - "_s + kDecrease)
        + u", d.find_obj, d.find_sn from fincd d join "_s + kSides + u" on a.acct_4 = d.find_acc where "_s + lineWhere;

    auto written = refillRows(db, owner, pairs, pairParams, lines, lineParams);
    if (!written)
        return written.refusal();
    return Counts { written->first, written->second };
}

QString summarySelect(Order order)
{
    return rowsSelect(WorkTable::Report1, pairOrder(order, u"P09"_s, u"P01"_s));
}

std::shared_ptr<RowStream> printRows(const QSqlDatabase& db, const QString& comp, const QString& user, Order order)
{
    const WorkKey owner = key(comp, user);
    // The pairs and their lines as one sorted list: each pair's own row
    // (k 0) first, then its lines, without looking lines up per pair.
    const QString select
        = u"select P09 as obj, P01 as acc, P02 as nm, P08 as bf, P06 as bi, P07 as bd, 0 as k, '' as l_dat,"
          u" '' as l_pre, '' as l_no, '' as l_inc, '' as l_dec, 0 as l_sn from report1"
          u" where comp = :wr_comp and account = :wr_account and type = :wr_type"
          u" union all select P09, P01, P02, '', '', '', 1, P03, P04, P05, P06, P07, F01 from report2"
          u" where comp = :wr_comp2 and account = :wr_account2 and type = :wr_type2 order by "_s
        + pairOrder(order, u"obj"_s, u"acc"_s) + u", k, l_dat, l_no, l_sn"_s;
    SqlParams params = ownerParams(owner);
    params += { { u":wr_comp2"_s, owner.comp }, { u":wr_account2"_s, owner.user }, { u":wr_type2"_s, owner.type } };
    auto shape = [](const QSqlRecord& r, const QSqlRecord* next, QVariantMap& state) {
        const QString obj = sql::text(r, u"obj"_s);
        const QString acc = sql::text(r, u"acc"_s);
        const QString pair = obj + u'\x1f' + acc;
        // The pair's own row comes first, with what it brings forward.
        const bool line = sql::field(r, u"k"_s).toInt() == 1;
        std::optional<std::pair<double, double>> movement;
        if (line)
            movement = { numberOf(sql::field(r, u"l_inc"_s)), numberOf(sql::field(r, u"l_dec"_s)) };
        const RunningFigures f = runFigures(state, pair, numberOf(sql::field(r, u"bf"_s)), movement);
        if (f.first) {
            state.insert(u"bi"_s, numberOf(sql::field(r, u"bi"_s)));
            state.insert(u"bd"_s, numberOf(sql::field(r, u"bd"_s)));
        }
        QVariantMap row { { u"first"_s, f.first }, { u"line"_s, line }, { u"counterparty"_s, obj }, { u"account"_s, acc },
            { u"name"_s, sql::text(r, u"nm"_s) }, { u"brought"_s, f.brought },
            { u"brought_increase"_s, state.value(u"bi"_s) }, { u"brought_decrease"_s, state.value(u"bd"_s) } };
        if (line) {
            row.insert(u"date"_s, sql::text(r, u"l_dat"_s));
            row.insert(u"voucher"_s, sql::text(r, u"l_no"_s));
            row.insert(u"summary"_s, sql::text(r, u"l_pre"_s));
            row.insert(u"increase"_s, movement->first);
            row.insert(u"decrease"_s, movement->second);
        }
        row.insert(u"balance"_s, f.balance);
        row.insert(u"total_increase"_s, f.increase);
        row.insert(u"total_decrease"_s, f.decrease);
        row.insert(u"last"_s,
            !next || sql::text(*next, u"obj"_s) + u'\x1f' + sql::text(*next, u"acc"_s) != pair);
        return row;
    };
    return std::make_shared<SqlRowStream>(db, select, params, shape);
}

Result<ReportData> printData(const QSqlDatabase& db, const QString& comp, const QString& user, const Filter& shown)
{
    auto company = companyRecord(db, comp);
    if (!company)
        return company.refusal();
    QList<ValueColumn> companyColumns;
    for (auto it = company->cbegin(); it != company->cend(); ++it)
        companyColumns.append({ it.key() });
    const QList<ValueColumn> columns = {
        { u"counterparty"_s },
        { u"account"_s, ValueKind::AccountCode },
        { u"name"_s },
        { u"brought"_s, ValueKind::Amount },
        { u"date"_s, ValueKind::Date },
        { u"voucher"_s },
        { u"summary"_s },
        { u"increase"_s, ValueKind::Amount },
        { u"decrease"_s, ValueKind::Amount },
        { u"balance"_s, ValueKind::Amount },
        { u"total_increase"_s, ValueKind::Amount },
        { u"total_decrease"_s, ValueKind::Amount },
    };
    ReportData data;
    data.templateName = shown.order == Order::Counterparty ? u"flist11"_s : u"flist11_2"_s;
    data.title = u"立沖帳明細表"_s;
    DataRows rows { u"frxDBDataset2"_s, columns, {} };
    rows.stream = printRows(db, comp, user, shown.order);
    data.sources = { rows,
        { u"frxDBDataset4"_s, companyColumns,
            company->isEmpty() ? QList<QVariantMap>() : QList<QVariantMap> { *company } } };
    data.variables = { { u"cda"_s, shown.from }, { u"cdb"_s, shown.to }, { u"acct1"_s, shown.accountFrom },
        { u"acct2"_s, shown.accountTo }, { u"port_typ"_s, orderName(shown.order) } };
    data.dateVariables = { u"cda"_s, u"cdb"_s };
    data.company = *company;
    return data;
}

} // namespace korvessa::reports::openitems
