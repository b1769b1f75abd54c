#include "core/reports/ledgers.h"

#include "core/db/database.h"
#include "core/db/sql.h"
#include "core/reports/rowstream.h"
#include "core/reports/sqltext.h"

#include <map>

namespace korvessa::reports::ledger {

using namespace Qt::StringLiterals;

namespace {

QString groupColumn(Kind k) { return k == Kind::Subsidiary ? u"find_acc"_s : u"find_acct"_s; }

// The conditions every part of the ledger shares: company, accounts,
// department and the upper date bound. A 4-digit upper bound of the
// subsidiary ledger takes its 7-digit accounts, which sort after it.
QString sharedConditions(Kind k, const Filter& f, SqlParams& params)
{
    const QString group = groupColumn(k);
    QString where = u"comp = :comp"_s;
    if (!isBlankDate(f.to)) {
        where += u" and find_dat <= :to"_s;
        params.append({ u":to"_s, f.to });
    }
    if (!f.accountFrom.trimmed().isEmpty()) {
        where += u" and "_s + group + u" >= :a1"_s;
        params.append({ u":a1"_s, f.accountFrom.trimmed() });
    }
    if (!f.accountTo.trimmed().isEmpty()) {
        QString upper = f.accountTo.trimmed();
        if (k == Kind::Subsidiary && upper.size() == 4)
            upper += u"999"_s;
        where += u" and "_s + group + u" <= :a2"_s;
        params.append({ u":a2"_s, upper });
    }
    if (k == Kind::Subsidiary && !f.department.isEmpty()) {
        where += u" and find_dep = :dep"_s;
        params.append({ u":dep"_s, f.department });
    }
    return where;
}

const QString kTitle[] = { u"明細分類帳"_s, u"總分類帳"_s };

QString title(Kind k) { return kTitle[k == Kind::Subsidiary ? 0 : 1]; }

} // namespace

QString kind(Kind k) { return k == Kind::Subsidiary ? u"明細"_s : u"總明細"_s; }

WorkKey key(Kind k, const QString& comp, const QString& user) { return { comp, user, kind(k) }; }

Result<Counts> compute(const QSqlDatabase& db, Kind k, const QString& comp, const QString& user, const Filter& filter)
{
    const WorkKey owner = key(k, comp, user);
    const QString group = groupColumn(k);
    const bool fromBlank = isBlankDate(filter.from);

    SqlParams shared = { { u":comp"_s, comp } };
    const QString where = sharedConditions(k, filter, shared);
    SqlParams ownerValues = { { u":oc"_s, owner.comp }, { u":ou"_s, owner.user }, { u":ot"_s, owner.type } };

    // SQLite's planner, without statistics, cannot tell an account range
    // from a date range: the subsidiary ledger's lines name the account index
    // when the accounts are bounded on both sides.
    const QString linesTable = dialectOf(db) == Dialect::Sqlite && k == Kind::Subsidiary
            && !filter.accountFrom.trimmed().isEmpty() && !filter.accountTo.trimmed().isEmpty()
        ? u"fincd indexed by ix_fincd_acc_dat"_s
        : u"fincd"_s;

    // report1: the accounts with lines up to the to-date and what their
    // lines before the from-date add up to. Nothing lies before a blank
    // from-date.
    SqlParams accountParams = ownerValues;
    int bound = 0;
    const auto bind = [&accountParams, &bound](const QVariant& value) -> QString {
        const QString name = u":v%1"_s.arg(++bound);
        accountParams.append({ name, value });
        return name;
    };
    const QString bf = fromBlank ? QString(u""_s) : filter.from;
    QString accounts;
    if (k == Kind::Subsidiary) {
        // The accounts are found one after the other in the account index
        // (the next code after each), and each one's sums and first line
        // are ranges of it: the lines after the from-date are not read.
        const QString lower = filter.accountFrom.trimmed();
        QString upper = filter.accountTo.trimmed();
        if (upper.size() == 4)
            upper += u"999"_s;
        const auto ofAccount = [&](const QString& account, bool upTo) -> QString {
            QString text = u"comp = "_s + bind(comp) + u" and find_acc = "_s + account;
            if (upTo && !isBlankDate(filter.to))
                text += u" and find_dat <= "_s + bind(filter.to);
            if (!filter.department.isEmpty())
                text += u" and find_dep = "_s + bind(filter.department);
            return text;
        };
        const auto nextCode = [&](const QString& after) -> QString {
            QString text = u"(select min(find_acc) from fincd where comp = "_s + bind(comp);
            if (!after.isEmpty())
                text += u" and find_acc > "_s + after;
            else if (!lower.isEmpty())
                text += u" and find_acc >= "_s + bind(lower);
            if (!upper.isEmpty())
                text += u" and find_acc <= "_s + bind(upper);
            return text + u')';
        };
        // The name of an account the chart lacks is that of its lines.
        const QString name = u"coalesce((select max(a.acct_CN) from acct a where a.comp = "_s + bind(comp)
            + u" and a.acct_4 = g.k), (select max(find_name) from fincd where "_s + ofAccount(u"g.k"_s, true)
            + u"), '')"_s;
        // Each sum is one range of the index; the grouping (one row an
        // account) makes it an aggregate that is reckoned once however often
        // the number's text names it.
        const auto before = [&](const QString& column) -> QString {
            return u"max(coalesce((select sum(coalesce("_s + column + u", 0)) from fincd where "_s
                + ofAccount(u"c.k"_s, false) + u" and find_dat < "_s + bind(bf) + u"), 0))"_s;
        };
        accounts = u"with recursive c (k) as (select "_s + nextCode({}) + u" union all select "_s + nextCode(u"c.k"_s)
            + u" from c where c.k is not null)"
              u" insert into report1 (comp, account, type, P01, P02, P03, P04)"
              u" select :oc, :ou, :ot, g.k, "_s
            + name + u", "_s + numberSql(u"g.bd"_s) + u", "_s + numberSql(u"g.bc"_s) + u" from (select c.k as k, "_s
            + before(u"find_tdec"_s) + u" as bd, "_s + before(u"find_tcre"_s)
            + u" as bc from c where c.k is not null and exists (select 1 from fincd where "_s + ofAccount(u"c.k"_s, true)
            + u") group by c.k) g"_s;
    } else {
        accountParams += shared;
        accounts = u"insert into report1 (comp, account, type, P01, P02, P03, P04)"
                   u" select :oc, :ou, :ot, g.k, '', "_s
            + numberSql(u"g.bd"_s) + u", "_s + numberSql(u"g.bc"_s) + u" from (select "_s + group
            + u" as k,"
              u" sum(case when find_dat < :bf1 then coalesce(find_tdec, 0) else 0 end) as bd,"
              u" sum(case when find_dat < :bf2 then coalesce(find_tcre, 0) else 0 end) as bc"
              u" from fincd where "_s
            + where + u" group by "_s + group + u") g"_s;
        accountParams.append({ u":bf1"_s, bf });
        accountParams.append({ u":bf2"_s, bf });
    }

    QString lineWhere = where;
    SqlParams lineParams = ownerValues + shared;
    if (!fromBlank) {
        lineWhere += u" and find_dat >= :from"_s;
        lineParams.append({ u":from"_s, filter.from });
    }
    const QString lines = u"insert into report2 (comp, account, type, P01, P02, P03, P04, P05, P06, P07, P08, P09, F01)"
                          u" select :oc, :ou, :ot, find_acc, coalesce(find_name, ''), find_dat, coalesce(find_pre, ''),"
                          u" find_no, coalesce(find_temp, ''), "_s
        + numberSql(u"coalesce(find_tdec, 0)"_s) + u", "_s + numberSql(u"coalesce(find_tcre, 0)"_s) + u", "_s
        + group + u", find_sn from "_s + linesTable + u" where "_s + lineWhere;

    auto written = refillRows(db, owner, accounts, accountParams, lines, lineParams);
    if (!written)
        return written.refusal();
    return Counts { written->first, written->second };
}

QString linesSelect() { return rowsSelect(WorkTable::Report2, u"P09, P03, P05, F01"_s); }

std::shared_ptr<RowStream> printRows(const QSqlDatabase& db, Kind k, const QString& comp, const QString& user)
{
    const WorkKey owner = key(k, comp, user);
    // Every account of report1 with its lines, an account without lines in
    // the range as one row without them.
    const QString select
        = u"select r1.P01 as acc_key, coalesce(nullif(r1.P02, ''),"
          u" (select max(a.acct_CN) from acct a where a.comp = r1.comp and a.acct_4 = r1.P01), '') as acc_name,"
          u" r1.P03 as bd, r1.P04 as bc, r2.P01 as l_acc, r2.P02 as l_name, r2.P03 as l_dat, r2.P04 as l_pre,"
          u" r2.P05 as l_no, r2.P06 as l_temp, r2.P07 as l_dec, r2.P08 as l_cre"
          u" from report1 r1 left join report2 r2 on r2.comp = r1.comp and r2.account = r1.account"
          u" and r2.type = r1.type and r2.P09 = r1.P01"
          u" where r1.comp = :wr_comp and r1.account = :wr_account and r1.type = :wr_type"
          u" order by r1.P01, r2.P03, r2.P05, r2.F01"_s;
    // The select's columns by position: looking each up by name costs more
    // than the rest of the row.
    enum { AccKey, AccName, Bd, Bc, LAcc, LName, LDat, LPre, LNo, LTemp, LDec, LCre };
    auto shape = [](const QSqlRecord& r, const QSqlRecord* next, QVariantMap& state) {
        const auto text = [&r](int i) { return r.value(i).toString(); };
        const QString account = text(AccKey);
        const bool line = !r.value(LDat).isNull();
        std::optional<std::pair<double, double>> movement;
        if (line)
            movement = { numberOf(r.value(LDec)), numberOf(r.value(LCre)) };
        const RunningFigures f = runFigures(state, account, numberOf(r.value(Bd)) - numberOf(r.value(Bc)), movement);
        // Written in key order, each after the last: a row costs one
        // allocation a value and no searching.
        std::map<QString, QVariant> row;
        const auto put = [&row](const QString& key, QVariant value) { row.emplace_hint(row.end(), key, std::move(value)); };
        put(u"account"_s, account);
        put(u"balance"_s, f.balance);
        put(u"brought"_s, f.brought);
        if (line) {
            put(u"credit"_s, movement->second);
            put(u"date"_s, text(LDat));
            put(u"debit"_s, movement->first);
        }
        put(u"first"_s, f.first);
        put(u"last"_s, !next || next->value(AccKey).toString() != account);
        put(u"line"_s, line);
        if (line) {
            put(u"line_account"_s, text(LAcc));
            put(u"line_name"_s, text(LName));
        }
        put(u"name"_s, text(AccName));
        if (line) {
            put(u"note"_s, text(LTemp));
            put(u"summary"_s, text(LPre));
        }
        put(u"total_credit"_s, f.decrease);
        put(u"total_debit"_s, f.increase);
        if (line)
            put(u"voucher"_s, text(LNo));
        return QVariantMap(std::move(row));
    };
    return std::make_shared<SqlRowStream>(db, select, ownerParams(owner), shape);
}

Result<ReportData> printData(
    const QSqlDatabase& db, Kind k, const QString& comp, const QString& user, const Filter& shown)
{
    const WorkKey owner = key(k, comp, user);
    auto accounts = readRows(db, owner, WorkTable::Report1, u"P01"_s);
    if (!accounts)
        return accounts.refusal();
    auto company = companyRecord(db, comp);
    if (!company)
        return company.refusal();
    QList<ValueColumn> companyColumns;
    for (auto it = company->cbegin(); it != company->cend(); ++it)
        companyColumns.append({ it.key() });

    const QList<ValueColumn> lineColumns = {
        { u"account"_s, ValueKind::AccountCode },
        { u"name"_s },
        { u"brought"_s, ValueKind::Amount },
        { u"date"_s },
        { u"voucher"_s },
        { u"line_account"_s, ValueKind::AccountCode },
        { u"line_name"_s },
        { u"summary"_s },
        { u"note"_s },
        { u"debit"_s, ValueKind::Amount },
        { u"credit"_s, ValueKind::Amount },
        { u"balance"_s, ValueKind::Amount },
        { u"total_debit"_s, ValueKind::Amount },
        { u"total_credit"_s, ValueKind::Amount },
    };
    const QList<ValueColumn> accountColumns
        = { { u"P01"_s, ValueKind::AccountCode }, { u"P02"_s }, { u"P03"_s, ValueKind::Amount }, { u"P04"_s, ValueKind::Amount } };

    ReportData data;
    data.templateName = k == Kind::Subsidiary ? u"flist2"_s : u"flist2_1"_s;
    data.title = title(k);
    DataRows lines { u"frxDBDataset2"_s, lineColumns, {} };
    lines.stream = printRows(db, k, comp, user);
    const QList<QVariantMap> companyRows = company->isEmpty() ? QList<QVariantMap>() : QList<QVariantMap> { *company };
    data.sources = {
        { u"frxDBDataset1"_s, accountColumns, *accounts },
        lines,
        { k == Kind::Subsidiary ? u"frxDBDataset3"_s : u"frxDBDataset4"_s, companyColumns, companyRows },
    };
    data.variables = { { u"cda"_s, shown.from }, { u"cdb"_s, shown.to }, { u"acct1"_s, shown.accountFrom },
        { u"acct2"_s, shown.accountTo } };
    if (k == Kind::Subsidiary)
        data.variables.insert(u"part1"_s, shown.department);
    data.company = *company;
    return data;
}

} // namespace korvessa::reports::ledger
