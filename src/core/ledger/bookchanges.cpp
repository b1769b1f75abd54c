#include "core/ledger/bookchanges.h"

#include "core/db/audit.h"
#include "core/db/database.h"
#include "core/db/sql.h"

#include <QDateTime>
#include <QHash>
#include <QSet>

#include <map>
#include <set>

namespace korvessa::bookchanges {

using namespace Qt::StringLiterals;

namespace {

// Months a unit on a connection has changed, per company.
QHash<QString, std::map<QString, std::set<QString>>>& queued()
{
    thread_local QHash<QString, std::map<QString, std::set<QString>>> marks;
    return marks;
}

QString now() { return QDateTime::currentDateTime().toString(u"yyyy/MM/dd HH:mm:ss"_s); }

Status flush(const QSqlDatabase& db)
{
    auto it = queued().find(db.connectionName());
    if (it == queued().end())
        return {};
    const auto marks = std::move(*it);
    queued().erase(it);
    const QString at = now();
    for (const auto& [comp, months] : marks) {
        for (const QString& month : months) {
            if (Status s = sql::execute(db,
                    u"insert into month_change (comp, mc_mon, mc_count, mc_at) values (:comp, :mon, 1, :at)"
                    u" on conflict (comp, mc_mon) do update set mc_count = month_change.mc_count + 1,"
                    u" mc_at = excluded.mc_at"_s,
                    { { u":comp"_s, comp }, { u":mon"_s, month }, { u":at"_s, at } });
                !s)
                return s;
        }
    }
    return {};
}

void discard(const QSqlDatabase& db) { queued().remove(db.connectionName()); }

const bool g_registered = [] {
    addUnitHook({ kMonthsChangedHook, flush, discard });
    return true;
}();

QString postedMark(const QString& table) { return table == u"finposp"_s ? u"部門過帳"_s : u"過帳"_s; }

// The months from `from` to `to`, the closing period after each December.
QStringList monthsBetween(const QString& from, const QString& to)
{
    QStringList months;
    int year = from.left(4).toInt();
    int month = from.mid(5, 2).toInt();
    const int lastYear = to.left(4).toInt();
    const int lastMonth = to.mid(5, 2).toInt();
    if (year <= 0 || month <= 0 || lastYear <= 0)
        return months;
    while (year < lastYear || (year == lastYear && month <= lastMonth)) {
        months.append(u"%1/%2"_s.arg(year, 4, 10, QChar(u'0')).arg(month, 2, 10, QChar(u'0')));
        if (++month > 13) {
            month = 1;
            ++year;
        }
        if (months.size() > 100 * 13)
            break;
    }
    return months;
}

} // namespace

QString monthOf(const QString& date) { return date.trimmed().left(7); }

Status markChanged(const QSqlDatabase& db, const QString& comp, const QStringList& months)
{
    if (!Transaction::isOpen(db)) {
        Transaction tx(db);
        if (!tx.started())
            return tx.started();
        if (Status s = markChanged(db, comp, months); !s)
            return s;
        return tx.commit();
    }
    auto& perCompany = queued()[db.connectionName()][comp];
    for (const QString& month : months) {
        if (!month.trimmed().isEmpty())
            perCompany.insert(month.trimmed());
    }
    return {};
}

Status recordPosting(const QSqlDatabase& db, const QString& comp, const QString& month, const QString& table)
{
    if (Status s = runUnitHooks(db, kAuditTrailHook); !s)
        return s;
    auto count = sql::scalar(db, u"select mc_count from month_change where comp = :comp and mc_mon = :mon"_s,
        { { u":comp"_s, comp }, { u":mon"_s, month } });
    if (!count)
        return count.refusal();
    return sql::execute(db,
        u"insert into post_run (comp, pr_mon, pr_kind, pr_count, pr_at, pr_user)"
        u" values (:comp, :mon, :kind, :count, :at, :user)"
        u" on conflict (comp, pr_mon, pr_kind) do update set pr_count = excluded.pr_count,"
        u" pr_at = excluded.pr_at, pr_user = excluded.pr_user"_s,
        { { u":comp"_s, comp }, { u":mon"_s, month }, { u":kind"_s, table }, { u":count"_s, count->toInt() },
            { u":at"_s, now() }, { u":user"_s, audit::actor(db).user } });
}

Result<QStringList> staleMonths(
    const QSqlDatabase& db, const QString& comp, const QString& fromMonth, const QString& toMonth, const QString& table)
{
    if (table != u"finpos"_s && table != u"finpos1"_s && table != u"finposp"_s)
        return Refusal::database(u"程式錯誤：沒有過帳資料表 %1。"_s.arg(table));
    // A blank month ("    /  " of an empty field) is open: the first or the
    // last month with lines.
    auto monthOrOpen = [](const QString& text) {
        const QString month = text.trimmed().left(7);
        return month.size() == 7 && month.at(0).isDigit() ? month : QString();
    };
    QString from = monthOrOpen(fromMonth);
    QString to = monthOrOpen(toMonth);
    if (from.isEmpty() || to.isEmpty()) {
        // Months of lines, and months whose lines are all gone since.
        auto span = sql::rows(db,
            u"select min(mon) as lo, max(mon) as hi from ("
            u" select min(find_mon) as mon from fincd where comp = :comp"
            u" union all select max(find_mon) from fincd where comp = :comp2"
            u" union all select min(mc_mon) from month_change where comp = :comp3"
            u" union all select max(mc_mon) from month_change where comp = :comp4) s"_s,
            { { u":comp"_s, comp }, { u":comp2"_s, comp }, { u":comp3"_s, comp }, { u":comp4"_s, comp } });
        if (!span)
            return span.refusal();
        if (span->isEmpty() || sql::field(span->first(), u"lo"_s).isNull())
            return QStringList();
        if (from.isEmpty())
            from = sql::text(span->first(), u"lo"_s);
        if (to.isEmpty())
            to = sql::text(span->first(), u"hi"_s);
        if (from > to)
            from = to;
    }
    // Months changed since their last posting (or never posted since).
    auto changed = sql::rows(db,
        u"select m.mc_mon, m.mc_count, p.pr_count from month_change m left join post_run p"
        u" on p.comp = m.comp and p.pr_mon = m.mc_mon and p.pr_kind = :kind"
        u" where m.comp = :comp and m.mc_mon >= :from and m.mc_mon <= :to"_s,
        { { u":kind"_s, table }, { u":comp"_s, comp }, { u":from"_s, from }, { u":to"_s, to } });
    if (!changed)
        return changed.refusal();
    QSet<QString> known;
    QSet<QString> stale;
    for (const QSqlRecord& r : std::as_const(*changed)) {
        const QString month = sql::text(r, u"mc_mon"_s);
        known.insert(month);
        const QVariant posted = sql::field(r, u"pr_count"_s);
        if (posted.isNull() || posted.toInt() < sql::field(r, u"mc_count"_s).toInt())
            stale.insert(month);
    }
    // Months whose vouchers were written before changes were marked: stale
    // when they have lines and were never posted.
    const QString mark = postedMark(table);
    for (const QString& month : monthsBetween(from, to)) {
        if (known.contains(month))
            continue;
        auto lines = sql::exists(db, u"select 1 from fincd where comp = :comp and find_mon = :mon"_s,
            { { u":comp"_s, comp }, { u":mon"_s, month } });
        if (!lines)
            return lines.refusal();
        if (!*lines)
            continue;
        auto posted = sql::exists(db,
            u"select 1 from post_run where comp = :comp and pr_mon = :mon and pr_kind = :kind"
            u" union all select 1 from "_s
                + table + u" where comp = :comp2 and finp_dat = :mon2 and finp_temp = :mark"_s,
            { { u":comp"_s, comp }, { u":mon"_s, month }, { u":kind"_s, table }, { u":comp2"_s, comp },
                { u":mon2"_s, month }, { u":mark"_s, mark } });
        if (!posted)
            return posted.refusal();
        if (!*posted)
            stale.insert(month);
    }
    QStringList months = stale.values();
    months.sort();
    return months;
}

QString notice(const QStringList& months, Figures figures)
{
    if (months.isEmpty())
        return {};
    if (figures == Figures::Vouchers)
        return u"下列月份的傳票在最近一次過帳後有異動或尚未過帳：%1。本表依傳票列出，已包含這些異動；"
               u"試算表與財務報表須重新過帳才會一致。"_s.arg(months.join(u"、"_s));
    return u"下列月份的傳票在最近一次過帳後有異動或尚未過帳，報表數字未包含這些異動：%1。請重新過帳。"_s.arg(
        months.join(u"、"_s));
}

} // namespace korvessa::bookchanges
