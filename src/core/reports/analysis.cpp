#include "core/reports/analysis.h"

#include "core/db/sql.h"
#include "core/reports/sqltext.h"

#include <QHash>
#include <QLocale>

#include <cmath>

namespace korvessa::reports::analysis {

using namespace Qt::StringLiterals;

namespace {

struct Side {
    QString side;
    QString contra;
};

// The chart's side and contra flag of every account of the company: one
// read, whatever the number of rows.
Result<QHash<QString, Side>> chartSides(const QSqlDatabase& db, const QString& comp)
{
    auto rows = sql::rows(db, u"select acct_4, acct_side, acct_rep from acct where comp = :comp"_s, { { u":comp"_s, comp } });
    if (!rows)
        return rows.refusal();
    QHash<QString, Side> sides;
    for (const QSqlRecord& r : *rows)
        sides.insert(sql::text(r, u"acct_4"_s), { sql::text(r, u"acct_side"_s), sql::text(r, u"acct_rep"_s) });
    return sides;
}

QList<ValueColumn> companyColumnsOf(const QVariantMap& company)
{
    QList<ValueColumn> columns;
    for (auto it = company.cbegin(); it != company.cend(); ++it)
        columns.append({ it.key() });
    return columns;
}

} // namespace

QString kindName(Kind kind)
{
    switch (kind) {
    case Kind::Revenue:
        return u"收入分析"_s;
    case Kind::Cost:
        return u"成本分析"_s;
    case Kind::Expense:
        return u"費用分析"_s;
    }
    return {};
}

std::optional<Kind> kindOf(const QString& name)
{
    for (const Kind k : { Kind::Revenue, Kind::Cost, Kind::Expense })
        if (kindName(k) == name)
            return k;
    return std::nullopt;
}

QStringList categories(Kind kind)
{
    switch (kind) {
    case Kind::Revenue:
        return { u"4"_s, u"7"_s };
    case Kind::Cost:
        return { u"5"_s, u"6"_s, u"8"_s };
    case Kind::Expense:
        return { u"6"_s, u"8"_s };
    }
    return {};
}

WorkKey key(Kind kind, const QString& comp, const QString& user) { return { comp, user, kindName(kind) }; }

QString rowsSelect() { return reports::rowsSelect(WorkTable::Report1, u"P01, P02"_s); }

double share(double amount, double total)
{
    if (total == 0)
        return 0;
    return std::round(amount / total * 10000.0) / 100.0;
}

Result<Totals> compute(const QSqlDatabase& db, Kind kind, const QString& comp, const QString& user,
    const QString& from, const QString& to, const QString& department)
{
    const QStringList cats = categories(kind);
    QStringList marks;
    SqlParams params = { { u":comp"_s, comp }, { u":mark"_s, u"過帳"_s } };
    for (int i = 0; i < cats.size(); ++i) {
        marks.append(u":c%1"_s.arg(i));
        params.append({ u":c%1"_s.arg(i), cats.at(i) });
    }
    QString text = u"select finp_acc, finp_accN, coalesce(sum(finp_dec), 0) as tol_dec, coalesce(sum(finp_cre), 0) as tol_cre"
                   u" from finpos where comp = :comp and finp_temp = :mark and substr(finp_dat, 6, 2) <> '13'"
                   u" and substr(finp_acc, 1, 1) in ("_s
        + marks.join(u", "_s) + u')';
    if (!isBlankDate(from)) {
        text += u" and finp_dat >= :from"_s;
        params.append({ u":from"_s, from });
    }
    if (!isBlankDate(to)) {
        text += u" and finp_dat <= :to"_s;
        params.append({ u":to"_s, to });
    }
    if (!department.isEmpty()) {
        text += u" and finp_dep = :dep"_s;
        params.append({ u":dep"_s, department });
    }
    text += u" group by finp_acc, finp_accN order by finp_acc, finp_accN"_s;
    auto sums = sql::rows(db, text, params);
    if (!sums)
        return sums.refusal();
    auto sides = chartSides(db, comp);
    if (!sides)
        return sides.refusal();

    Totals totals;
    QList<WorkRow> rows;
    rows.reserve(sums->size());
    for (const QSqlRecord& r : *sums) {
        const QString account = sql::text(r, u"finp_acc"_s);
        const double debit = sql::field(r, u"tol_dec"_s).toDouble();
        const double credit = sql::field(r, u"tol_cre"_s).toDouble();
        const Side side = sides->value(account);
        const bool contra = side.contra == u"是"_s;
        const bool plain = side.contra == u"否"_s;
        QString amount;
        if (kind == Kind::Revenue) {
            if ((plain && side.side == u"貸"_s) || (contra && side.side == u"借"_s))
                amount = numberText(credit - debit);
        } else if ((plain && side.side == u"借"_s) || (contra && side.side == u"貸"_s)) {
            amount = numberText(debit - credit);
        }
        totals.total += numberOf(amount);
        rows.append({ { account, sql::text(r, u"finp_accN"_s), amount } });
    }
    if (Status s = replaceRows(db, key(kind, comp, user), WorkTable::Report1, rows); !s)
        return s.refusal();
    totals.rows = int(rows.size());
    return totals;
}

Result<QList<QVariantMap>> shareRows(const QSqlDatabase& db, Kind kind, const QString& comp, const QString& user)
{
    auto rows = readRows(db, key(kind, comp, user), WorkTable::Report1, u"P01, P02"_s);
    if (!rows)
        return rows.refusal();
    double total = 0;
    for (const QVariantMap& r : *rows)
        total += numberOf(r.value(u"P03"_s));
    QList<QVariantMap> list;
    list.reserve(rows->size());
    for (const QVariantMap& r : *rows) {
        const double amount = numberOf(r.value(u"P03"_s));
        list.append({ { u"account"_s, r.value(u"P01"_s) }, { u"name"_s, r.value(u"P02"_s) }, { u"amount"_s, amount },
            { u"share"_s, share(amount, total) }, { u"has_amount"_s, !r.value(u"P03"_s).toString().isEmpty() } });
    }
    return list;
}

Result<ReportData> printData(const QSqlDatabase& db, Kind kind, const QString& comp, const QString& user,
    const QString& fromText, const QString& toText, const QString& department, ChartType chart, bool printChart)
{
    auto rows = shareRows(db, kind, comp, user);
    if (!rows)
        return rows.refusal();
    auto company = companyRecord(db, comp);
    if (!company)
        return company.refusal();
    double total = 0;
    ChartData shares;
    shares.name = u"shares"_s;
    shares.type = chart == ChartType::Bar ? ChartData::Type::Bar : ChartData::Type::Line;
    shares.width = 300;
    shares.height = 260;
    ChartSeries amounts { u"金額"_s, {} };
    for (QVariantMap& r : *rows) {
        total += r.value(u"amount"_s).toDouble();
        r.insert(u"share_text"_s, QString::number(r.value(u"share"_s).toDouble(), 'f', 2));
        if (r.value(u"has_amount"_s).toBool()) {
            shares.labels.append(r.value(u"account"_s).toString());
            amounts.values.append(r.value(u"amount"_s).toDouble());
        }
    }
    shares.series = { amounts };

    ReportData data;
    data.templateName = u"flist8"_s;
    data.title = kindName(kind) + u'表';
    data.sources = {
        { u"frxDBDataset1"_s,
            { { u"account"_s, ValueKind::AccountCode }, { u"name"_s }, { u"amount"_s, ValueKind::Amount },
                { u"share"_s }, { u"share_text"_s }, { u"has_amount"_s } },
            *rows },
        { u"frxDBDataset3"_s, companyColumnsOf(*company),
            company->isEmpty() ? QList<QVariantMap>() : QList<QVariantMap> { *company } },
    };
    data.variables = { { u"title"_s, kindName(kind) }, { u"cda"_s, fromText }, { u"cdb"_s, toText },
        { u"tol_acc"_s, total == 0 ? 1.0 : total }, { u"total"_s, total },
        { u"chtyp"_s, chart == ChartType::Bar ? u"s0"_s : u"s1"_s }, { u"pgrapic"_s, printChart },
        { u"dep"_s, department }, { u"total_text"_s, QLocale(QLocale::English).toString(total, 'f', 0) },
        { u"total_share"_s, total == 0 ? u"0.00"_s : u"100.00"_s } };
    data.dateVariables = { u"cda"_s, u"cdb"_s };
    data.company = *company;
    if (printChart && !shares.labels.isEmpty())
        data.charts = { shares };
    return data;
}

Result<QList<QVariantMap>> chartRows(const QSqlDatabase& db, const QString& comp, const QString& from, const QString& to)
{
    QString text = u"select acct_1, acct_2, acct_3, acct_4, acct_CN, acct_exty, acct_side, acct_rep, acct_stop, acct_adate"
                   u" from acct where comp = :comp"_s;
    SqlParams params = { { u":comp"_s, comp } };
    if (!from.trimmed().isEmpty()) {
        text += u" and acct_4 >= :a1"_s;
        params.append({ u":a1"_s, from.trimmed() });
    }
    if (!to.trimmed().isEmpty()) {
        text += u" and acct_4 <= :a2"_s;
        params.append({ u":a2"_s, to.trimmed() });
    }
    text += u" order by acct_1, acct_2, acct_3, acct_4"_s;
    auto records = sql::rows(db, text, params);
    if (!records)
        return records.refusal();
    static const QStringList columns = { u"acct_1"_s, u"acct_2"_s, u"acct_3"_s, u"acct_4"_s, u"acct_CN"_s,
        u"acct_exty"_s, u"acct_side"_s, u"acct_rep"_s, u"acct_stop"_s, u"acct_adate"_s };
    QList<QVariantMap> rows;
    rows.reserve(records->size());
    for (const QSqlRecord& r : *records) {
        QVariantMap row;
        for (const QString& c : columns)
            row.insert(c, sql::text(r, c));
        rows.append(row);
    }
    return rows;
}

Result<ReportData> chartPrintData(const QSqlDatabase& db, const QString& comp, const QList<QVariantMap>& rows)
{
    auto company = companyRecord(db, comp);
    if (!company)
        return company.refusal();
    ReportData data;
    data.templateName = u"flist7"_s;
    data.title = u"科目設定列表"_s;
    data.sources = {
        { u"frxDBDataset1"_s,
            { { u"acct_4"_s, ValueKind::AccountCode }, { u"acct_CN"_s }, { u"acct_exty"_s }, { u"acct_side"_s },
                { u"acct_rep"_s }, { u"acct_stop"_s }, { u"acct_adate"_s, ValueKind::Date }, { u"acct_1"_s },
                { u"acct_2"_s }, { u"acct_3"_s } },
            rows },
        { u"frxDBDataset2"_s, companyColumnsOf(*company),
            company->isEmpty() ? QList<QVariantMap>() : QList<QVariantMap> { *company } },
    };
    data.company = *company;
    return data;
}

} // namespace korvessa::reports::analysis
