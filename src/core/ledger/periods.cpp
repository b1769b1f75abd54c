/*
 * Keeps each company's closed-through month as an append-only log in period_log, where the newest
 * row (highest pl_seq) gives the current state. close and reopen check the month text, open a
 * transaction, take the company's "periods" key exclusively, read the current month, test the
 * requested month against it, and append an audited row. Voucher writers reach the same key shared
 * through checkOpen or lockOpenPeriods, so a close waits for them. Months are compared as
 * zero-padded "yyyy/MM" strings, which sort like dates.
 */
#include "core/ledger/periods.h"

#include "core/db/audit.h"
#include "core/db/database.h"
#include "core/db/locks.h"
#include "core/db/sql.h"
#include "core/ledger/vouchers.h"

#include <QDate>
#include <QDateTime>

namespace korvessa::periods {

using namespace Qt::StringLiterals;

namespace {

const QString kCaption = u"資料錯誤"_s;

// The month a date belongs to for closing: the closing period's lines
// (yyyy/13/01) are December's.
QString periodMonth(const QString& date)
{
    // "2024/13/01" gives "2024/13", which becomes "2024/12", so a closing line is closed once
    // December is.
    const QString month = date.trimmed().left(7);
    if (month.mid(4) == u"/13"_s)
        return month.left(4) + u"/12"_s;
    return month;
}

QString previousMonth(const QString& month)
{
    // For example, "2024/01" becomes 2024/01/01, then one month back "2023/12"; reopen passes only
    // months that checkMonth accepted.
    const QDate first = QDate::fromString(month + u"/01"_s, u"yyyy/MM/dd"_s).addMonths(-1);
    return first.toString(u"yyyy/MM"_s);
}

Result<std::optional<QSqlRecord>> latest(const QSqlDatabase& db, const QString& comp)
{
    return sql::first(db, u"select * from period_log where comp = :comp order by pl_seq desc limit 1"_s,
        { { u":comp"_s, comp } });
}

Status append(const QSqlDatabase& db, const QString& comp, const QString& action, const QString& month,
    const QString& closed, const QString& user, const QString& reason)
{
    auto last = latest(db, comp);
    if (!last)
        return last.refusal();
    // The next sequence is the latest pl_seq plus one, or 1 for a company with no log; close and
    // reopen hold the exclusive periods lock, so two appends cannot pick the same number.
    const int seq = *last ? sql::field(**last, u"pl_seq"_s).toInt() + 1 : 1;
    const QList<std::pair<QString, QVariant>> row = { { u"comp"_s, comp }, { u"pl_seq"_s, QVariant(seq) },
        { u"pl_action"_s, action }, { u"pl_through"_s, month }, { u"pl_closed"_s, closed }, { u"pl_user"_s, user },
        { u"pl_at"_s, QDateTime::currentDateTime().toString(u"yyyy/MM/dd HH:mm:ss"_s) }, { u"pl_reason"_s, reason } };
    if (Status s = sql::insert(db, u"period_log"_s, row); !s)
        return s;
    return audit::record(db, comp, u"period_log"_s, QString::number(seq), {}, audit::json(row));
}

} // namespace

Result<QString> closedThrough(const QSqlDatabase& db, const QString& comp)
{
    auto last = latest(db, comp);
    if (!last)
        return last.refusal();
    // This is empty when no row exists; a reopen's row stores the month before, so the latest row
    // alone gives the state.
    return *last ? sql::text(**last, u"pl_closed"_s) : QString();
}

bool isClosed(const QString& through, const QString& date)
{
    // Closed through "2024/06", the date "2024/03/15" gives "2024/03" <= "2024/06", so it is
    // closed; an empty date or an empty through is never closed.
    return !through.isEmpty() && !date.trimmed().isEmpty() && periodMonth(date) <= through;
}

Refusal closedRefusal(const QString& date, const QString& through)
{
    return Refusal::rule(kCaption,
        u"%1 已關帳（關帳至 %2），不可新增、修改或刪除該期間的傳票！"_s.arg(periodMonth(date), through),
        QString::fromLatin1(vouchers::kDateField));
}

Result<QString> lockOpenPeriods(const QSqlDatabase& db, const QString& comp)
{
    // Outside a transaction no lock is taken, so the month read may change before the caller
    // writes.
    if (Transaction::isOpen(db)) {
        if (Status s = lockKeyShared(db, u"periods", { comp }); !s)
            return s.refusal();
    }
    return closedThrough(db, comp);
}

Status checkOpen(const QSqlDatabase& db, const QString& comp, const QStringList& dates)
{
    auto through = lockOpenPeriods(db, comp);
    if (!through)
        return through.refusal();
    for (const QString& date : dates) {
        if (isClosed(*through, date))
            return closedRefusal(date, *through);
    }
    return {};
}

Status checkMonth(const QString& month)
{
    const QString m = month.trimmed();
    // Requiring exactly seven characters and a valid first day refuses "2024/3" and "2024/13".
    if (m.size() == 7 && QDate::fromString(m + u"/01"_s, u"yyyy/MM/dd"_s).isValid())
        return {};
    return Refusal::rule(kCaption, u"請輸入關帳月份！"_s, u"through"_s);
}

Status close(const QSqlDatabase& db, const QString& comp, const QString& monthText, const QString& user)
{
    if (Status s = checkMonth(monthText); !s)
        return s;
    const QString month = monthText.trimmed();
    Transaction tx(db);
    if (!tx.started())
        return tx.started();
    if (Status s = lockKey(db, u"periods", { comp }); !s)
        return s;
    auto through = closedThrough(db, comp);
    if (!through)
        return through.refusal();
    // A close must move forward: when closed through 2024/06, closing 2024/06 or earlier is
    // refused; a first close accepts any valid month.
    if (!through->isEmpty() && month <= *through)
        return Refusal::rule(kCaption, u"已關帳至 %1，請輸入之後的月份！"_s.arg(*through), u"through"_s);
    if (Status s = append(db, comp, QString::fromUtf8(kCloseAction), month, month, user, {}); !s)
        return s;
    return tx.commit();
}

Status reopen(const QSqlDatabase& db, const QString& comp, const QString& monthText, const QString& user,
    const QString& reason)
{
    if (Status s = checkMonth(monthText); !s)
        return s;
    if (reason.trimmed().isEmpty())
        return Refusal::rule(kCaption, u"請輸入重新開帳的原因！"_s, u"reason"_s);
    const QString month = monthText.trimmed();
    Transaction tx(db);
    if (!tx.started())
        return tx.started();
    if (Status s = lockKey(db, u"periods", { comp }); !s)
        return s;
    auto through = closedThrough(db, comp);
    if (!through)
        return through.refusal();
    // Reopening 2024/04 while closed through 2024/06 records "2024/03" as closed, which reopens
    // April to June; a month after the closed one is refused.
    if (through->isEmpty() || month > *through) {
        return Refusal::rule(kCaption,
            through->isEmpty() ? u"尚未關帳，不需重新開帳！"_s : u"只關帳至 %1，%2 未關帳！"_s.arg(*through, month),
            u"through"_s);
    }
    const QString before = previousMonth(month);
    if (Status s = append(db, comp, QString::fromUtf8(kReopenAction), month, before, user, reason.trimmed()); !s)
        return s;
    return tx.commit();
}

Result<QList<Change>> history(const QSqlDatabase& db, const QString& comp)
{
    auto rows = sql::rows(db, u"select * from period_log where comp = :comp order by pl_seq"_s, { { u":comp"_s, comp } });
    if (!rows)
        return rows.refusal();
    QList<Change> list;
    for (const QSqlRecord& r : std::as_const(*rows)) {
        list.append({ sql::field(r, u"pl_seq"_s).toInt(), sql::text(r, u"pl_action"_s), sql::text(r, u"pl_through"_s),
            sql::text(r, u"pl_closed"_s), sql::text(r, u"pl_user"_s), sql::text(r, u"pl_at"_s),
            sql::text(r, u"pl_reason"_s) });
    }
    return list;
}

} // namespace korvessa::periods
