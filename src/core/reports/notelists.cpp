#include "core/reports/notelists.h"

#include "core/db/database.h"
#include "core/reports/sqltext.h"
#include "core/reports/workrows.h"

#include <QMap>

namespace korvessa::reports::notelists {

using namespace Qt::StringLiterals;

namespace {

void bound(QString& text, SqlParams& params, const QString& condition, const QString& name, const QString& value)
{
    if (isBlankDate(value) || value.trimmed().isEmpty())
        return;
    text += u" and "_s + condition + u" :"_s + name;
    params.append({ u":"_s + name, value.trimmed() });
}

const QStringList kColumns = { u"ch_type"_s, u"ch_no"_s, u"ch_no2"_s, u"ch_ip"_s, u"ch_att"_s, u"ch_cur"_s,
    u"ch_amou"_s, u"ch_dat1"_s, u"ch_dat2"_s, u"ch_dat4"_s, u"ch_CBID"_s, u"ch_CBName"_s, u"ch_NBID"_s,
    u"ch_NBName"_s, u"ch_NBAcc"_s, u"ch_stat"_s, u"ch_qu"_s };

const QString kSelect = u"select che.*, cuery.cuery_for, cuery.cuery_dec from che left join cuery"
                        u" on cuery.comp = che.comp and cuery.cuery_no = che.ch_cur where che.comp = :comp"_s;

QList<ValueColumn> noteColumns()
{
    QList<ValueColumn> columns;
    for (const QString& c : kColumns)
        columns.append({ c, c == u"ch_amou"_s ? ValueKind::Amount : c.startsWith(u"ch_dat"_s) ? ValueKind::Date
                                                                                           : ValueKind::Text,
            c == u"ch_amou"_s ? 2 : 0 });
    columns.append({ u"cuery_for"_s });
    return columns;
}

struct Common {
    QList<DataRows> sources;
    QVariantMap company;
};

Result<Common> common(const QSqlDatabase& db, const QString& comp, const Notes& notes)
{
    auto company = companyRecord(db, comp);
    if (!company)
        return company.refusal();
    QList<ValueColumn> companyColumns;
    for (auto it = company->cbegin(); it != company->cend(); ++it)
        companyColumns.append({ it.key() });
    QList<QVariantMap> currencies;
    QStringList seen;
    for (const QVariantMap& n : notes.rows) {
        const QString c = n.value(u"ch_cur"_s).toString();
        if (seen.contains(c))
            continue;
        seen.append(c);
        currencies.append({ { u"comp"_s, comp }, { u"cuery_no"_s, c }, { u"ch_cur"_s, c },
            { u"cuery_for"_s, n.value(u"cuery_for"_s) } });
    }
    Common c;
    c.company = *company;
    c.sources = {
        { u"frxDBDataset1"_s, noteColumns(), notes.rows },
        { u"frxDBDataset2"_s, { { u"cuery_no"_s }, { u"ch_cur"_s }, { u"cuery_for"_s } }, currencies },
        { u"totals"_s, { { u"currency"_s }, { u"amount"_s, ValueKind::Amount, 2 }, { u"count"_s, ValueKind::Count } },
            notes.totals },
        { u"frxDBDataset3"_s, companyColumns, company->isEmpty() ? QList<QVariantMap>() : QList<QVariantMap> { *company } },
    };
    return c;
}

} // namespace

QStringList kinds() { return { u"應收票據"_s, u"應付票據"_s }; }

bool isReceivable(const QString& kind) { return kind == u"應收票據"_s; }

QStringList states(const QString& kind)
{
    if (isReceivable(kind))
        return { u"未處理"_s, u"託收"_s, u"貼借"_s, u"退票"_s, u"作廢"_s, u"兌現"_s, u"兌現調整"_s, u"貼借兌現"_s, u"庫存票"_s };
    return { u"未處理"_s, u"作廢"_s, u"兌現"_s, u"兌現調整"_s, u"保證票取回"_s, u"票被領取"_s };
}

Status checkKind(const QString& kind)
{
    if (!kinds().contains(kind))
        return Refusal::confirm(u"請選擇票據類別！"_s);
    return Status::success();
}

std::pair<QString, SqlParams> detailSelect(const QString& comp, const DetailFilter& f)
{
    QString text = kSelect + u" and che.ch_type = :kind"_s;
    SqlParams params = { { u":comp"_s, comp }, { u":kind"_s, f.kind } };
    bound(text, params, u"che.ch_dat2 >="_s, u"due_from"_s, f.dueFrom);
    bound(text, params, u"che.ch_dat2 <="_s, u"due_to"_s, f.dueTo);
    bound(text, params, u"che.ch_stat ="_s, u"state"_s, f.state);
    const QString bank = isReceivable(f.kind) ? u"che.ch_CBID"_s : u"che.ch_NBID"_s;
    bound(text, params, bank + u" >="_s, u"bank_from"_s, f.bankFrom);
    bound(text, params, bank + u" <="_s, u"bank_to"_s, f.bankTo);
    return { text + u" order by "_s + bank + u", che.ch_stat, che.ch_no2, che.ch_no"_s, params };
}

std::pair<QString, SqlParams> unpaidSelect(const QString& comp, const UnpaidFilter& f)
{
    QString text = kSelect + u" and che.ch_type = :kind and che.ch_stat in ('託收', '票被領取')"_s;
    SqlParams params = { { u":comp"_s, comp }, { u":kind"_s, f.kind } };
    bound(text, params, u"che.ch_dat1 >="_s, u"received_from"_s, f.receivedFrom);
    bound(text, params, u"che.ch_dat1 <="_s, u"received_to"_s, f.receivedTo);
    bound(text, params, u"che.ch_dat2 >="_s, u"due_from"_s, f.dueFrom);
    bound(text, params, u"che.ch_dat2 <="_s, u"due_to"_s, f.dueTo);
    const QString bank = isReceivable(f.kind) ? u"che.ch_CBID"_s : u"che.ch_NBID"_s;
    bound(text, params, bank + u" >="_s, u"bank_from"_s, f.bankFrom);
    bound(text, params, bank + u" <="_s, u"bank_to"_s, f.bankTo);
    return { text + u" order by che.ch_cur, che.ch_stat, "_s + bank + u", che.ch_no2, che.ch_no"_s, params };
}

std::pair<QString, SqlParams> receiptSelect(const QString& comp, const ReceiptFilter& f)
{
    QString text = kSelect + u" and che.ch_type = '應付票據' and che.ch_stat = '票被領取'"_s;
    SqlParams params = { { u":comp"_s, comp } };
    bound(text, params, u"che.ch_dat2 >="_s, u"due_from"_s, f.dueFrom);
    bound(text, params, u"che.ch_dat2 <="_s, u"due_to"_s, f.dueTo);
    bound(text, params, u"che.ch_ip >="_s, u"party_from"_s, f.partyFrom);
    bound(text, params, u"che.ch_ip <="_s, u"party_to"_s, f.partyTo);
    return { text + u" order by che.ch_ip, che.ch_NBID, che.ch_dat2, che.ch_no2, che.ch_no"_s, params };
}

Result<Notes> read(const QSqlDatabase& db, const QString&, const std::pair<QString, SqlParams>& select)
{
    DataSet rows;
    if (Status s = rows.open(db, {}, select.first, select.second); !s)
        return s.refusal();
    return collect(rows);
}

Result<Notes> collect(DataSet& rows)
{
    if (Status s = rows.fetchAll(); !s)
        return s.refusal();
    QList<int> columns;
    for (const QString& c : kColumns)
        columns.append(rows.columnIndex(c));
    const int pattern = rows.columnIndex(u"cuery_for"_s);
    Notes notes;
    QMap<QString, std::pair<double, qint64>> byCurrency;
    notes.rows.reserve(rows.count());
    for (int r = 0; r < rows.count(); ++r) {
        QVariantMap row;
        for (qsizetype i = 0; i < kColumns.size(); ++i) {
            const QVariant value = rows.value(r, columns.at(i));
            row.insert(kColumns.at(i), kColumns.at(i) == u"ch_amou"_s ? QVariant(value.toDouble()) : QVariant(value.toString()));
        }
        row.insert(u"cuery_for"_s, rows.value(r, pattern).toString());
        auto& total = byCurrency[row.value(u"ch_cur"_s).toString()];
        total.first += row.value(u"ch_amou"_s).toDouble();
        total.second += 1;
        notes.rows.append(row);
    }
    for (auto it = byCurrency.cbegin(); it != byCurrency.cend(); ++it)
        notes.totals.append({ { u"currency"_s, it.key() }, { u"amount"_s, it->first }, { u"count"_s, it->second } });
    return notes;
}

Result<ReportData> detailPrintData(const QSqlDatabase& db, const QString& comp, const Notes& notes,
    const DetailFilter& shown)
{
    auto c = common(db, comp, notes);
    if (!c)
        return c.refusal();
    ReportData data;
    data.templateName = u"elist1"_s;
    data.title = u"票據資料明細表"_s;
    data.landscape = true;
    data.sources = c->sources;
    data.variables = { { u"T1"_s, QString(shown.kind + u"明細表"_s) }, { u"cda"_s, shown.dueFrom }, { u"cdb"_s, shown.dueTo },
        { u"cdc"_s, shown.bankFrom }, { u"cdd"_s, shown.bankTo }, { u"cde"_s, shown.state },
        { u"receivable"_s, isReceivable(shown.kind) }, { u"empty"_s, notes.rows.isEmpty() } };
    data.dateVariables = { u"cda"_s, u"cdb"_s };
    data.company = c->company;
    return data;
}

Result<ReportData> unpaidPrintData(const QSqlDatabase& db, const QString& comp, const Notes& notes,
    const UnpaidFilter& shown)
{
    auto c = common(db, comp, notes);
    if (!c)
        return c.refusal();
    ReportData data;
    data.templateName = isReceivable(shown.kind) ? u"elist2-1"_s : u"elist2-2"_s;
    data.title = u"未兌現明細表"_s;
    data.landscape = true;
    data.sources = c->sources;
    data.variables = { { u"T1"_s, QString(shown.kind + u"未兌現明細表"_s) }, { u"cda"_s, shown.receivedFrom },
        { u"cdb"_s, shown.receivedTo }, { u"cdc"_s, shown.dueFrom }, { u"cdd"_s, shown.dueTo },
        { u"cde"_s, shown.bankFrom }, { u"cdf"_s, shown.bankTo }, { u"receivable"_s, isReceivable(shown.kind) },
        { u"empty"_s, notes.rows.isEmpty() } };
    data.dateVariables = { u"cda"_s, u"cdb"_s, u"cdc"_s, u"cdd"_s };
    data.company = c->company;
    return data;
}

Result<ReportData> receiptPrintData(const QSqlDatabase& db, const QString& comp, const Notes& notes,
    const ReceiptFilter& shown, const QString& memo)
{
    auto c = common(db, comp, notes);
    if (!c)
        return c.refusal();
    ReportData data;
    data.templateName = u"elist5"_s;
    data.title = u"應付票據簽收聯"_s;
    data.sources = c->sources;
    data.variables = { { u"T1"_s, u"應付票據簽收表"_s }, { u"cda"_s, shown.dueFrom }, { u"cdb"_s, shown.dueTo },
        { u"cdc"_s, shown.partyFrom }, { u"cdd"_s, shown.partyTo }, { u"cb_meno"_s, memo },
        { u"empty"_s, notes.rows.isEmpty() } };
    data.dateVariables = { u"cda"_s, u"cdb"_s };
    data.company = c->company;
    return data;
}

Result<QString> receiptMemo(const QSqlDatabase& db, const QString& comp)
{
    auto memo = sql::scalar(db, u"select check_meno from company where comp_name = :comp"_s, { { u":comp"_s, comp } });
    if (!memo)
        return memo.refusal();
    return memo->toString();
}

Status saveReceiptMemo(const QSqlDatabase& db, const QString& comp, const QString& memo)
{
    auto written = sql::execute(
        db, u"update company set check_meno = :memo where comp_name = :comp"_s, { { u":memo"_s, memo }, { u":comp"_s, comp } });
    if (!written)
        return written.refusal();
    return Status::success();
}

} // namespace korvessa::reports::notelists
