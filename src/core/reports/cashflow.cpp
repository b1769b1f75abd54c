#include "core/reports/cashflow.h"

#include "core/db/sql.h"
#include "core/reports/sqltext.h"

#include <QHash>
#include <QLocale>

#include <cmath>

namespace korvessa::reports::cashflow {

using namespace Qt::StringLiterals;

namespace {

// The months of the statement: posted rows only, never a closing period.
QString monthConditions(const QString& from, const QString& to, SqlParams& params)
{
    QString where = u"comp = :comp and finp_temp = :mark and substr(finp_dat, 6, 2) <> '13'"_s;
    params.append({ u":mark"_s, u"過帳"_s });
    if (!isBlankDate(from)) {
        where += u" and finp_dat >= :from"_s;
        params.append({ u":from"_s, from });
    }
    if (!isBlankDate(to)) {
        where += u" and finp_dat <= :to"_s;
        params.append({ u":to"_s, to });
    }
    return where;
}

struct Sums {
    double debit = 0;
    double credit = 0;
};

} // namespace

QString kind() { return QString::fromUtf8(kKind); }

WorkKey key(const QString& comp, const QString& user) { return { comp, user, kind() }; }

QStringList sections() { return { u"營業活動"_s, u"理財活動"_s, u"投資活動"_s }; }

QStringList signs() { return { u"加項"_s, u"減項"_s }; }

int factor(const QString& sign) { return sign == u"加項"_s ? 1 : -1; }

// P10 keeps the order the rows were written in (the profit first).
QString rowsSelect() { return reports::rowsSelect(WorkTable::Report1, u"P10"_s); }

namespace {

QString sequence(qsizetype n) { return u"%1"_s.arg(n, 6, 10, QChar(u'0')); }

} // namespace

Result<Totals> compute(
    const QSqlDatabase& db, const QString& comp, const QString& user, const QString& from, const QString& to)
{
    auto settings = sql::rows(db,
        u"select cflow_type, cflow_acct, cflow_acctname, cflow_add from cflow where comp = :comp"
        u" order by cflow_type desc, cflow_acct"_s,
        { { u":comp"_s, comp } });
    if (!settings)
        return settings.refusal();

    // Every account's sums over the months in one grouped read; the
    // settings and the profit are taken from them.
    SqlParams params = { { u":comp"_s, comp } };
    const QString where = monthConditions(from, to, params);
    auto sums = sql::rows(db,
        u"select finp_acc, finp_accN, finp_acct, finp_side, coalesce(sum(finp_dec), 0) as dec,"
        u" coalesce(sum(finp_cre), 0) as cre from finpos where "_s
            + where + u" group by finp_acc, finp_accN, finp_acct, finp_side"_s,
        params);
    if (!sums)
        return sums.refusal();
    auto chart = sql::rows(db, u"select acct_4, acct_side, acct_CN from acct where comp = :comp"_s, { { u":comp"_s, comp } });
    if (!chart)
        return chart.refusal();
    QHash<QString, QString> sideOf;
    QString profitName = u"本期損益"_s;
    for (const QSqlRecord& r : *chart) {
        const QString code = sql::text(r, u"acct_4"_s);
        sideOf.insert(code, sql::text(r, u"acct_side"_s));
        if (code == u"3229"_s)
            profitName = sql::text(r, u"acct_CN"_s);
    }

    QHash<QString, Sums> byAccount;
    QHash<QString, Sums> byGeneral;
    // Profit: per name, general account and side, the credit total less the
    // debit total, each rounded to a whole amount (half to even).
    QHash<QString, Sums> profitGroups;
    for (const QSqlRecord& r : *sums) {
        const QString account = sql::text(r, u"finp_acc"_s);
        const double dec = sql::field(r, u"dec"_s).toDouble();
        const double cre = sql::field(r, u"cre"_s).toDouble();
        Sums& a = byAccount[account];
        a.debit += dec;
        a.credit += cre;
        if (account.size() > 4) {
            Sums& g = byGeneral[account.left(4)];
            g.debit += dec;
            g.credit += cre;
        }
        if (account.left(4) >= u"4000"_s) {
            Sums& p = profitGroups[sql::text(r, u"finp_accN"_s) + u'\x1f' + account.left(4) + u'\x1f'
                + sql::text(r, u"finp_side"_s)];
            p.debit += dec;
            p.credit += cre;
        }
    }
    double profit = 0;
    for (const Sums& p : std::as_const(profitGroups))
        profit += std::nearbyint(p.credit) - std::nearbyint(p.debit);

    Totals totals;
    totals.profit = profit;
    totals.total = profit;
    QList<WorkRow> rows;
    rows.append({ { u"營業活動"_s, u"3229"_s, profitName, numberText(profit), {}, {}, {}, {}, {}, sequence(0) }, profit });
    for (const QSqlRecord& r : *settings) {
        const QString account = sql::text(r, u"cflow_acct"_s).trimmed();
        const QString sign = sql::text(r, u"cflow_add"_s);
        // A general account takes its own rows and those of its detail accounts.
        std::optional<Sums> found;
        if (auto it = byAccount.constFind(account); it != byAccount.cend())
            found = *it;
        if (account.size() == 4) {
            if (auto it = byGeneral.constFind(account); it != byGeneral.cend()) {
                Sums s = found.value_or(Sums {});
                s.debit += it->debit;
                s.credit += it->credit;
                found = s;
            }
        }
        QString text = u"0"_s;
        double value = 0;
        if (found) {
            // A detail account missing from the chart takes its general account's side.
            const QString side = sideOf.contains(account) ? sideOf.value(account) : sideOf.value(account.left(4));
            const double s = side == u"貸"_s ? -1 : 1;
            const double movement = (found->debit - found->credit) * factor(sign) * s;
            text = QString::number(movement, 'f', 0);
            if (text == u"-0"_s)
                text = u"0"_s;
            value = text.toDouble();
        }
        totals.total += value;
        rows.append({ { sql::text(r, u"cflow_type"_s), account, sql::text(r, u"cflow_acctname"_s), text, sign, {}, {}, {},
                          {}, sequence(rows.size()) },
            value });
    }
    if (Status s = replaceRows(db, key(comp, user), WorkTable::Report1, rows); !s)
        return s.refusal();
    totals.rows = int(rows.size());
    return totals;
}

Result<ReportData> printData(
    const QSqlDatabase& db, const QString& comp, const QString& user, const QString& fromText, const QString& toText)
{
    // The rows in the order written: the profit first, then the settings.
    auto rows = readRows(db, key(comp, user), WorkTable::Report1, u"P10"_s);
    if (!rows)
        return rows.refusal();
    auto company = companyRecord(db, comp);
    if (!company)
        return company.refusal();
    QList<QVariantMap> sectionRows;
    double total = 0;
    for (QVariantMap& r : *rows) {
        const double amount = r.value(u"F01"_s).toDouble();
        total += amount;
        r.insert(u"amount"_s, amount);
        const QString sign = r.value(u"P05"_s).toString();
        r.insert(u"label"_s, sign.isEmpty() ? QString() : sign == u"加項"_s ? u"增加"_s : u"減少"_s);
        const QString section = r.value(u"P01"_s).toString();
        // A section prints once, with all its lines, where it first appears
        // (the profit row puts "營業活動" first).
        auto at = std::find_if(sectionRows.begin(), sectionRows.end(),
            [&](const QVariantMap& s) { return s.value(u"section"_s).toString() == section; });
        if (at == sectionRows.end())
            at = sectionRows.insert(sectionRows.end(), QVariantMap { { u"section"_s, section }, { u"total"_s, 0.0 } });
        QVariantMap& s = *at;
        s.insert(u"total"_s, s.value(u"total"_s).toDouble() + amount);
    }
    // The sections as detail rows of their own source, linked by name.
    QList<QVariantMap> sectionList;
    for (const QVariantMap& s : sectionRows)
        sectionList.append({ { u"P01"_s, s.value(u"section"_s) }, { u"section_total"_s, s.value(u"total"_s) } });
    QList<ValueColumn> companyColumns;
    for (auto it = company->cbegin(); it != company->cend(); ++it)
        companyColumns.append({ it.key() });

    const QList<ValueColumn> rowColumns = { { u"P01"_s }, { u"P02"_s, ValueKind::AccountCode }, { u"P03"_s },
        { u"P04"_s }, { u"P05"_s }, { u"label"_s }, { u"amount"_s, ValueKind::Amount }, { u"comp"_s } };
    ReportData data;
    data.templateName = u"flist12"_s;
    data.title = u"現金流量表"_s;
    data.sources = {
        { u"sections"_s, { { u"P01"_s }, { u"section_total"_s, ValueKind::Amount } }, sectionList },
        { u"frxDBDataset1"_s, rowColumns, *rows, u"sections"_s, { u"P01"_s } },
        { u"frxDBDataset2"_s, companyColumns,
            company->isEmpty() ? QList<QVariantMap>() : QList<QVariantMap> { *company } },
    };
    data.variables = { { u"cda"_s, fromText }, { u"cdb"_s, toText }, { u"total"_s, total },
        { u"total_text"_s, QLocale(QLocale::English).toString(total, 'f', 0) } };
    data.dateVariables = { u"cda"_s, u"cdb"_s };
    data.company = *company;
    return data;
}

Result<std::optional<QString>> accountName(const QSqlDatabase& db, const QString& comp, const QString& account)
{
    auto record = sql::first(db, u"select acct_CN from acct where comp = :comp and acct_4 = :acct"_s,
        { { u":comp"_s, comp }, { u":acct"_s, account.trimmed() } });
    if (!record)
        return record.refusal();
    if (!*record)
        return std::optional<QString>();
    return std::optional<QString>(sql::text(**record, u"acct_CN"_s));
}

QString settingsSelect() { return u"select * from cflow where comp = :comp"_s; }

QVariantMap newSetting(const QString& comp)
{
    return { { u"comp"_s, comp }, { u"cflow_type"_s, u"營業活動"_s }, { u"cflow_add"_s, u"加項"_s },
        { u"cflow_add1"_s, 1 } };
}

Status applySettingRules(DataSet& set, int row, const QString& column, const QSqlDatabase& db, const QString& comp)
{
    if (column.compare(u"cflow_acct"_s, Qt::CaseInsensitive) == 0) {
        auto name = accountName(db, comp, set.value(row, u"cflow_acct"_s).toString());
        if (!name)
            return name.refusal();
        if (*name && set.value(row, u"cflow_acctname"_s).toString() != **name)
            set.setValue(row, set.columnIndex(u"cflow_acctname"_s), **name);
    } else if (column.compare(u"cflow_add"_s, Qt::CaseInsensitive) == 0) {
        const int f = factor(set.value(row, u"cflow_add"_s).toString());
        if (set.value(row, u"cflow_add1"_s).toInt() != f || set.value(row, u"cflow_add1"_s).isNull())
            set.setValue(row, set.columnIndex(u"cflow_add1"_s), f);
    }
    return Status::success();
}

} // namespace korvessa::reports::cashflow
