#include "core/transfer/vouchergenerator.h"

#include "core/common/dates.h"
#include "core/db/batchinsert.h"
#include "core/db/database.h"
#include "core/db/audit.h"
#include "core/ledger/accountcode.h"
#include "core/ledger/bookchanges.h"
#include "core/ledger/periods.h"

#include <QHash>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <map>
#include <memory>

namespace korvessa::transfer {

using namespace Qt::StringLiterals;

namespace {

const QString kCaption = u"資料錯誤"_s;

// The chart of one company as the checks need it: names by code, and the
// general accounts that have detail accounts below them.
struct Chart {
    QHash<QString, QString> names;
    QSet<QString> withDetails;
};

Result<Chart> readChart(const QSqlDatabase& db, const QString& comp)
{
    auto rows = sql::rows(db, u"select acct_4, acct_CN from acct where comp = :comp"_s, { { u":comp"_s, comp } });
    if (!rows)
        return rows.refusal();
    Chart chart;
    for (const QSqlRecord& r : *rows) {
        const QString code = sql::text(r, u"acct_4"_s).trimmed();
        chart.names.insert(code, sql::text(r, u"acct_CN"_s));
        if (code.size() > 4)
            chart.withDetails.insert(code.left(4));
    }
    return chart;
}

// Why a line's account cannot take a posting, or nothing; an empty name is
// filled from the chart.
std::optional<QString> checkAccount(vouchers::Line& line, const Chart& chart)
{
    const QString code = line.account.trimmed();
    if (!accountcode::hasValidLength(code))
        return u"會計科目 %1：會計科目長度需為四碼或七碼！"_s.arg(code);
    const auto it = chart.names.constFind(code);
    if (it == chart.names.constEnd())
        return u"會計科目 %1：無此會計科目！"_s.arg(code);
    if (code.size() == 4 && chart.withDetails.contains(code))
        return u"會計科目 %1：請輸入明細科目！"_s.arg(code);
    if (line.name.trimmed().isEmpty())
        line.name = *it;
    return std::nullopt;
}

// Local amounts are rounded line by line, so a voucher that balances in its
// own currency may be a unit or two apart in local currency. Such a
// difference (at most one unit per line) goes to the largest line of the
// side that falls short; anything more is refused.
std::optional<QString> balanceLocally(vouchers::Voucher& v)
{
    qint64 debit = 0;
    qint64 credit = 0;
    for (const vouchers::Line& l : std::as_const(v.lines)) {
        debit += l.localDebit;
        credit += l.localCredit;
    }
    const qint64 difference = debit - credit;
    if (difference == 0)
        return std::nullopt;
    if (std::abs(difference) > v.lines.size())
        return u"分錄明細借／貸不平衡！請重新確認！"_s;
    vouchers::Line* largest = nullptr;
    for (vouchers::Line& l : v.lines) {
        const qint64 value = difference > 0 ? l.localCredit : l.localDebit;
        if (value > 0 && (!largest || value > (difference > 0 ? largest->localCredit : largest->localDebit)))
            largest = &l;
    }
    if (!largest)
        return u"分錄明細借／貸不平衡！請重新確認！"_s;
    if (difference > 0)
        largest->localCredit += difference;
    else
        largest->localDebit -= difference;
    return std::nullopt;
}

// The reason a document cannot become a voucher, or nothing; `v` comes back
// prepared (rounded, local amounts, totals and counts).
std::optional<QString> check(vouchers::Voucher& v, const Chart& chart)
{
    if (!dateFromText(v.date).isValid())
        return u"日期錯誤：%1"_s.arg(v.date);
    if (Status s = vouchers::prepare(v); !s)
        return s.refusal().text;
    for (vouchers::Line& l : v.lines) {
        if (auto reason = checkAccount(l, chart))
            return reason;
    }
    return balanceLocally(v);
}

struct Checked {
    int index = 0; // in the documents
    vouchers::Voucher voucher;
};

// What one transaction made, applied to the summary once it is committed.
struct BatchOutcome {
    QStringList numbers;
    QStringList labels;
    int skipped = 0;
    QList<RefusedDocument> refused;
    // Linked documents to mark in their own database after the commit: the
    // document's index and its voucher; `remarked` of them had their voucher
    // from an earlier run.
    QList<std::pair<int, QString>> sourceMarks;
    int remarked = 0;
};

const QString kLinkCondition
    = u"comp = :comp and link_system = :link_system and link_table = :link_table and link_key = :link_key"_s;

// The first date of the voucher in a closed period, if any.
std::optional<QString> closedDate(const vouchers::Voucher& v, const QString& through)
{
    for (const QString& date : vouchers::datesOf(v)) {
        if (periods::isClosed(through, date))
            return date;
    }
    return std::nullopt;
}

void bindLink(QSqlQuery& q, const QString& comp, const Link& link)
{
    q.bindValue(u":comp"_s, comp);
    q.bindValue(u":link_system"_s, link.system);
    q.bindValue(u":link_table"_s, link.table);
    q.bindValue(u":link_key"_s, link.key);
}

QString keyOf(const vouchers::Voucher& v)
{
    return v.comp + u'\x1f' + v.date;
}

Result<BatchOutcome> writeBatch(
    const QSqlDatabase& db, const QList<Document>& documents, const QList<Checked>& batch, const Options& options)
{
    BatchOutcome outcome;
    Transaction tx(db);
    if (!tx.started())
        return tx.started().refusal();

    // Each date's numbering lock in one order, so that two runs never wait
    // for each other crosswise; then its next number, counted on in memory.
    std::map<QString, std::pair<QString, QString>> dates;
    for (const Checked& c : batch)
        dates.emplace(keyOf(c.voucher), std::pair { c.voucher.comp, c.voucher.date });
    QHash<QString, int> sequence;
    for (const auto& [key, value] : dates) {
        if (Status s = lockNumbering(db, value.first, value.second); !s)
            return s.refusal();
        auto next = vouchers::nextNumber(db, value.first, value.second);
        sequence.insert(key, next ? next->mid(7, 3).toInt() : 1000);
    }

    // The closed periods under the companies' period locks, so that no
    // month is closed while the batch writes into it.
    QHash<QString, QString> closedThrough;
    for (const Checked& c : batch) {
        if (closedThrough.contains(c.voucher.comp))
            continue;
        auto through = periods::lockOpenPeriods(db, c.voucher.comp);
        if (!through)
            return through.refusal();
        closedThrough.insert(c.voucher.comp, *through);
    }
    std::map<QString, QStringList> months; // per company

    // One prepared mark statement per source table and condition.
    std::map<QString, std::unique_ptr<QSqlQuery>> marks;
    std::unique_ptr<QSqlQuery> findLink;
    std::unique_ptr<BatchInsert> links;
    std::unique_ptr<BatchInsert> lines;
    std::unique_ptr<BatchInsert> headers;
    for (const Checked& c : batch) {
        const Document& doc = documents.at(c.index);
        const QString key = keyOf(c.voucher);
        if (auto closed = closedDate(c.voucher, closedThrough.value(c.voucher.comp))) {
            outcome.refused.append({ doc.label, periods::closedRefusal(*closed, closedThrough.value(c.voucher.comp)).text });
            continue;
        }
        auto number = vouchers::numberOf(c.voucher.date, sequence.value(key));
        if (!number) {
            outcome.refused.append({ doc.label, number.refusal().text });
            continue;
        }
        if (doc.link) {
            // The link is the compare-and-set of a document in another
            // database: a document linked already gets its voucher again.
            if (!findLink) {
                findLink = std::make_unique<QSqlQuery>(db);
                if (!findLink->prepare(u"select finc_no from finc_link where "_s + kLinkCondition))
                    return Refusal::database(findLink->lastError().text());
            }
            bindLink(*findLink, c.voucher.comp, *doc.link);
            if (!findLink->exec())
                return Refusal::database(findLink->lastError().text());
            if (findLink->next()) {
                outcome.sourceMarks.append({ c.index, findLink->value(0).toString() });
                ++outcome.remarked;
                findLink->finish();
                continue;
            }
            findLink->finish();
            if (!links) {
                links = std::make_unique<BatchInsert>(db, u"finc_link"_s,
                    QStringList { u"comp"_s, u"link_system"_s, u"link_table"_s, u"link_key"_s, u"finc_no"_s });
            }
            if (Status s = links->add({ c.voucher.comp, doc.link->system, doc.link->table, doc.link->key, *number });
                !s)
                return s.refusal();
            outcome.sourceMarks.append({ c.index, *number });
        } else {
            const QString text = u"update "_s + doc.table + u" set finc_no = :finc_no where "_s + doc.condition
                + u" and coalesce(finc_no, '') = ''"_s;
            auto& mark = marks[text];
            if (!mark) {
                mark = std::make_unique<QSqlQuery>(db);
                if (!mark->prepare(text))
                    return Refusal::database(mark->lastError().text());
            }
            mark->bindValue(u":finc_no"_s, *number);
            for (const auto& [name, value] : doc.params)
                mark->bindValue(name, value);
            if (!mark->exec())
                return Refusal::database(mark->lastError().text());
            const int marked = mark->numRowsAffected();
            if (marked == 0) {
                ++outcome.skipped;
                continue;
            }
            if (marked > 1)
                return Refusal::rule(kCaption, u"原始資料不只一筆，無法對應傳票！"_s);
        }
        sequence.insert(key, sequence.value(key) + 1);

        vouchers::Voucher v = c.voucher;
        v.number = *number;
        for (const vouchers::Line& l : std::as_const(v.lines)) {
            const auto columns = vouchers::lineColumns(v, l);
            if (!lines) {
                QStringList names;
                for (const auto& column : columns)
                    names.append(column.first);
                lines = std::make_unique<BatchInsert>(db, u"fincd"_s, names);
            }
            QVariantList values;
            for (const auto& column : columns)
                values.append(column.second);
            if (Status s = lines->add(values); !s)
                return s.refusal();
        }
        const auto columns = vouchers::headerColumns(v);
        if (!headers) {
            QStringList names;
            for (const auto& column : columns)
                names.append(column.first);
            headers = std::make_unique<BatchInsert>(db, u"fincm"_s, names);
        }
        QVariantList values;
        for (const auto& column : columns)
            values.append(column.second);
        if (Status s = headers->add(values); !s)
            return s.refusal();
        QStringList& changed = months[v.comp];
        for (const vouchers::Line& l : std::as_const(v.lines)) {
            const QString month = bookchanges::monthOf(l.date.isEmpty() ? v.date : l.date);
            if (!changed.contains(month))
                changed.append(month);
        }
        if (Status s = audit::record(db, v.comp, u"fincm"_s, v.number, {}, vouchers::auditJson(v)); !s)
            return s.refusal();
        outcome.numbers.append(v.number);
        outcome.labels.append(doc.label);
    }
    if (links) {
        if (Status s = links->finish(); !s)
            return s.refusal();
    }
    if (lines) {
        if (Status s = lines->finish(); !s)
            return s.refusal();
    }
    if (headers) {
        if (Status s = headers->finish(); !s)
            return s.refusal();
    }
    marks.clear();
    for (const auto& [comp, list] : months) {
        if (Status s = bookchanges::markChanged(db, comp, list); !s)
            return s.refusal();
    }
    if (options.beforeCommit) {
        if (Status s = options.beforeCommit(outcome.labels); !s)
            return s.refusal();
    }
    if (Status s = tx.commit(); !s)
        return s.refusal();
    return outcome;
}

// Marks the linked documents of a committed batch in their own database, in
// one transaction there. A mark that cannot be written leaves its document
// listed: the voucher is made, and the next run marks it from the link.
Status markSources(
    const QList<Document>& documents, const BatchOutcome& outcome, const Options& options, Summary& summary)
{
    if (outcome.sourceMarks.isEmpty())
        return {};
    if (options.beforeSourceMarks) {
        if (Status s = options.beforeSourceMarks(); !s)
            return s;
    }
    auto unmarked = [&](const QString& reason) {
        for (const auto& [index, number] : outcome.sourceMarks) {
            summary.refused.append({ documents.at(index).label,
                u"傳票 %1 已產生，但無法在來源資料寫入傳票編號（再次拋轉會補上）：%2"_s.arg(number, reason) });
        }
    };
    Transaction tx(options.source);
    if (!tx.started()) {
        unmarked(tx.started().refusal().text);
        return {};
    }
    std::map<QString, std::unique_ptr<QSqlQuery>> marks;
    for (const auto& [index, number] : outcome.sourceMarks) {
        const Document& doc = documents.at(index);
        const QString text = u"update "_s + doc.table + u" set finc_no = :finc_no where "_s + doc.condition
            + u" and coalesce(finc_no, '') = ''"_s;
        auto& mark = marks[text];
        if (!mark) {
            mark = std::make_unique<QSqlQuery>(options.source);
            if (!mark->prepare(text)) {
                unmarked(mark->lastError().text());
                return {};
            }
        }
        mark->bindValue(u":finc_no"_s, number);
        for (const auto& [name, value] : doc.params)
            mark->bindValue(name, value);
        if (!mark->exec()) {
            unmarked(mark->lastError().text());
            return {};
        }
    }
    marks.clear();
    if (Status s = tx.commit(); !s)
        unmarked(s.refusal().text);
    return {};
}

void apply(Summary& summary, const BatchOutcome& outcome)
{
    summary.made += int(outcome.numbers.size());
    summary.numbers += outcome.numbers;
    summary.skipped += outcome.skipped;
    summary.remarked += outcome.remarked;
    summary.refused += outcome.refused;
}

// Writes a batch; when the database refuses it, writes its documents one by
// one, so that only the one at fault is refused. A refusal only from
// Options::beforeSourceMarks.
Status write(const QList<Document>& documents, const QSqlDatabase& db, const QList<Checked>& batch,
    const Options& options, Summary& summary)
{
    if (batch.isEmpty())
        return {};
    auto outcome = writeBatch(db, documents, batch, options);
    // A document alone is tried once more: another writer may have taken its
    // number between the look-up and the insert.
    if (!outcome && batch.size() == 1)
        outcome = writeBatch(db, documents, batch, options);
    if (outcome) {
        apply(summary, *outcome);
        return markSources(documents, *outcome, options, summary);
    }
    if (batch.size() == 1) {
        summary.refused.append({ documents.at(batch.first().index).label, outcome.refusal().text });
        return {};
    }
    for (const Checked& c : batch) {
        if (Status s = write(documents, db, { c }, options, summary); !s)
            return s;
    }
    return {};
}

} // namespace

QString Summary::text() const
{
    QString text;
    if (complete()) {
        text = u"拋轉完畢!\n產生傳票 %1 張"_s.arg(made);
        if (skipped > 0)
            text += u"，略過已拋轉 %1 筆"_s.arg(skipped);
        if (remarked > 0)
            text += u"，補上傳票編號 %1 筆"_s.arg(remarked);
        return text;
    }
    text = u"拋轉未全部完成：產生傳票 %1 張，略過已拋轉 %2 筆，無法拋轉 %3 筆"_s.arg(made).arg(skipped).arg(
        refused.size());
    if (remarked > 0)
        text += u"，補上傳票編號 %1 筆"_s.arg(remarked);
    if (cancelled)
        text += u"\n已中斷，尚有 %1 筆未處理"_s.arg(notReached);
    for (const RefusedDocument& r : refused)
        text += u'\n' + r.label + u"："_s + QString(r.reason).remove(u'\r').remove(u'\n');
    return text;
}

Result<Summary> generate(const QSqlDatabase& db, const QList<Document>& documents, const Options& options)
{
    Summary summary;
    QHash<QString, Chart> charts;
    QHash<QString, QString> closed; // the month each company is closed through
    QList<Checked> batch;
    const int total = int(documents.size());
    const int batchSize = std::max(1, options.batchSize);
    for (int i = 0; i < total; ++i) {
        if (options.progress && !options.progress(i, total)) {
            summary.cancelled = true;
            summary.notReached = total - i;
            break;
        }
        const Document& doc = documents.at(i);
        if (doc.refusal) {
            summary.refused.append({ doc.label, *doc.refusal });
            continue;
        }
        auto chart = charts.constFind(doc.voucher.comp);
        if (chart == charts.constEnd()) {
            auto read = readChart(db, doc.voucher.comp);
            if (!read)
                return read.refusal();
            chart = charts.insert(doc.voucher.comp, *read);
        }
        auto through = closed.constFind(doc.voucher.comp);
        if (through == closed.constEnd()) {
            auto read = periods::closedThrough(db, doc.voucher.comp);
            if (!read)
                return read.refusal();
            through = closed.insert(doc.voucher.comp, *read);
        }
        if (auto date = closedDate(doc.voucher, *through)) {
            summary.refused.append({ doc.label, periods::closedRefusal(*date, *through).text });
            continue;
        }
        Checked checked { i, doc.voucher };
        if (auto reason = check(checked.voucher, *chart)) {
            summary.refused.append({ doc.label, *reason });
            continue;
        }
        batch.append(checked);
        if (batch.size() >= batchSize) {
            if (Status s = write(documents, db, batch, options, summary); !s)
                return s.refusal();
            batch.clear();
        }
    }
    if (Status s = write(documents, db, batch, options, summary); !s)
        return s.refusal();
    if (options.progress && !summary.cancelled)
        options.progress(total, total);
    return summary;
}

Status clearMark(const QSqlDatabase& db, const QString& comp, const QString& number, const QString& table,
    const QString& condition, const SqlParams& params, bool deleteVoucher)
{
    Transaction tx(db);
    if (!tx.started())
        return tx.started();
    auto exists = vouchers::numberTaken(db, comp, number);
    if (!exists)
        return exists.refusal();
    if (*exists) {
        if (!deleteVoucher)
            return Refusal::rule(kCaption, u"傳票 %1 仍在，不可以只清除傳票編號！"_s.arg(number));
        if (Status s = vouchers::remove(db, comp, number); !s)
            return s;
    }
    SqlParams all = params;
    all.append({ u":finc_no_was"_s, number });
    auto cleared = sql::execute(
        db, u"update "_s + table + u" set finc_no = '' where "_s + condition + u" and finc_no = :finc_no_was"_s, all);
    if (!cleared)
        return cleared.refusal();
    if (*cleared != 1)
        return Refusal::rule(kCaption, u"資料已被其他使用者修改，請重新查詢！"_s);
    return tx.commit();
}

Status lockNumbering(const QSqlDatabase& db, const QString& comp, const QString& date)
{
    // The same key lock as voucher entry and the import take for the
    // numbers of a month, so that all of them wait for one another.
    return vouchers::lockNumbers(db, comp, { vouchers::numberPrefix(date) });
}

Result<std::optional<QString>> linkedVoucher(const QSqlDatabase& db, const QString& comp, const Link& link)
{
    auto found = sql::scalar(db, u"select finc_no from finc_link where "_s + kLinkCondition,
        { { u":comp"_s, comp }, { u":link_system"_s, link.system }, { u":link_table"_s, link.table },
            { u":link_key"_s, link.key } });
    if (!found)
        return found.refusal();
    if (found->isNull())
        return std::optional<QString>();
    return std::optional<QString>(found->toString());
}

Status removeLink(const QSqlDatabase& db, const QString& comp, const Link& link)
{
    auto removed = sql::execute(db, u"delete from finc_link where "_s + kLinkCondition,
        { { u":comp"_s, comp }, { u":link_system"_s, link.system }, { u":link_table"_s, link.table },
            { u":link_key"_s, link.key } });
    if (!removed)
        return removed.refusal();
    return {};
}

} // namespace korvessa::transfer
