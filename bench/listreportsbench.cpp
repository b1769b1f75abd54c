#include "listreportsbench.h"

#include "core/db/batchinsert.h"
#include "core/db/database.h"
#include "core/db/sql.h"
#include "core/reports/analysis.h"
#include "core/reports/cashflow.h"
#include "core/reports/cashierlists.h"
#include "core/reports/notelists.h"
#include "core/reports/openitems.h"
#include "core/reports/rowstream.h"

#include <QDate>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTextStream>

namespace korvessa::bench {

using namespace Qt::StringLiterals;

namespace {

bool refused(const QString& step, const Status& s)
{
    if (s)
        return false;
    QTextStream(stderr) << step << u": "_s << s.refusal().text << Qt::endl;
    return true;
}

template <typename T>
bool refused(const QString& step, const Result<T>& r)
{
    if (r)
        return false;
    QTextStream(stderr) << step << u": "_s << r.refusal().text << Qt::endl;
    return true;
}

double seconds(const QElapsedTimer& clock) { return clock.nsecsElapsed() / 1e9; }

} // namespace

bool runListReports(const QSqlDatabase& db, const QString& comp, int year, qint64 notes, int banks, const Figure& figure)
{
    using namespace reports;
    const QString from = u"%1/01"_s.arg(year);
    const QString to = u"%1/12"_s.arg(year);
    QElapsedTimer clock;

    for (const auto kind : { analysis::Kind::Revenue, analysis::Kind::Cost, analysis::Kind::Expense }) {
        clock.start();
        auto totals = withOwnRows(db, analysis::key(kind, comp, u"admin"_s), [&]() -> Status {
            auto t = analysis::compute(db, kind, comp, u"admin"_s, from, to);
            return t ? Status::success() : Status(t.refusal());
        });
        if (refused(u"analysis"_s, totals))
            return false;
        auto rows = analysis::shareRows(db, kind, comp, u"admin"_s);
        if (refused(u"analysis"_s, rows))
            return false;
        figure(analysis::kindName(kind) + u" of the year"_s, seconds(clock), rows->size());
    }
    clock.start();
    auto chart = analysis::chartRows(db, comp, {}, {});
    if (refused(u"chart"_s, chart))
        return false;
    figure(u"科目設定列表 (the whole chart)"_s, seconds(clock), chart->size());

    // A setting for every balance-sheet account but cash: assets
    // subtracted, liabilities and equity added.
    {
        auto accounts = sql::rows(db,
            u"select acct_4, acct_CN, acct_side from acct where comp = :comp and acct_1 in ('1', '2', '3')"
            u" and acct_4 <> '1101' and length(acct_4) = 4"_s,
            { { u":comp"_s, comp } });
        if (refused(u"cash flow settings"_s, accounts))
            return false;
        Transaction tx(db);
        for (const QSqlRecord& r : *accounts) {
            const QString code = sql::text(r, u"acct_4"_s);
            const QString sign = code.startsWith(u'1') ? u"減項"_s : u"加項"_s;
            if (refused(u"cash flow settings"_s,
                    sql::insert(db, u"cflow"_s,
                        { { u"comp"_s, comp }, { u"cflow_type"_s, code.startsWith(u'3') ? u"理財活動"_s : u"營業活動"_s },
                            { u"cflow_acct"_s, code }, { u"cflow_acctname"_s, sql::text(r, u"acct_CN"_s) },
                            { u"cflow_add"_s, sign }, { u"cflow_add1"_s, cashflow::factor(sign) } })))
                return false;
        }
        if (refused(u"cash flow settings"_s, tx.commit()))
            return false;
    }
    clock.start();
    auto flow = cashflow::compute(db, comp, u"admin"_s, from, to);
    if (refused(u"cash flow"_s, flow))
        return false;
    figure(u"現金流量表 of the year"_s, seconds(clock), flow->rows);

    clock.start();
    const openitems::Filter month { u"%1/06/01"_s.arg(year), u"%1/06/30"_s.arg(year), {}, {}, openitems::Order::Counterparty };
    qint64 lines = 0;
    Status opened = withOwnRows(db, openitems::key(comp, u"admin"_s), [&]() -> Status {
        auto counts = openitems::compute(db, comp, u"admin"_s, month);
        if (!counts)
            return counts.refusal();
        auto rows = readAll(*openitems::printRows(db, comp, u"admin"_s, month.order));
        if (!rows)
            return rows.refusal();
        lines = rows->size();
        return Status::success();
    });
    if (refused(u"open items"_s, opened))
        return false;
    figure(u"立沖帳明細表 of a month (computed and read)"_s, seconds(clock), lines);

    if (banks <= 0)
        return true;

    // Notes over the movements' years: receivables deposited for collection
    // or cashed, payables unprocessed, collected by their payees or cashed.
    if (notes > 0) {
        clock.start();
        Transaction tx(db);
        BatchInsert insert(db, u"che"_s,
            { u"comp"_s, u"ch_type"_s, u"ch_no"_s, u"ch_no2"_s, u"ch_stat"_s, u"ch_dat1"_s, u"ch_dat2"_s, u"ch_CBID"_s,
                u"ch_NBID"_s, u"ch_amou"_s, u"ch_cur"_s, u"ch_ip"_s, u"ch_att"_s });
        QRandomGenerator random(20);
        const QDate first(year, 1, 1);
        const int days = 14 * 365;
        // Notes due more than two months before the forecast's base date
        // are settled; later ones are in every state.
        static const char* const receivableStates[] = { "託收", "兌現", "兌現", "未處理" };
        static const char* const payableStates[] = { "未處理", "票被領取", "兌現", "兌現" };
        const QDate settled = QDate(year, 1, 1).addDays(13 * 365 - 60);
        for (qint64 i = 0; i < notes; ++i) {
            const bool receivable = i % 2 == 0;
            const QDate received = first.addDays(qint64(days) * i / notes);
            const QString bank = u"%1"_s.arg(int(random.bounded(banks)) + 1, 2, 10, QChar(u'0'));
            const QDate due = received.addDays(30 + random.bounded(60));
            const QString state = due < settled
                ? u"兌現"_s
                : QString::fromUtf8(receivable ? receivableStates[random.bounded(4)] : payableStates[random.bounded(4)]);
            if (refused(u"notes"_s,
                    insert.add(QVariantList { comp, receivable ? u"應收票據"_s : u"應付票據"_s,
                        u"%1%2"_s.arg(receivable ? u'R' : u'A').arg(i, 9, 10, QChar(u'0')), u"NO%1"_s.arg(i), state,
                        received.toString(u"yyyy/MM/dd"_s), due.toString(u"yyyy/MM/dd"_s),
                        receivable ? bank : QString(), receivable ? QString() : bank, double(1000 + random.bounded(90000)),
                        u"NT"_s, u"C%1"_s.arg(random.bounded(200), 4, 10, QChar(u'0')), u"對象"_s })))
                return false;
        }
        if (refused(u"notes"_s, insert.finish()) || refused(u"notes"_s, tx.commit()))
            return false;
        figure(u"writing the notes"_s, seconds(clock), notes);
    }

    const int statementYear = year + 5;
    clock.start();
    auto statement = cashier::bankStatement(
        db, comp, { u"%1/01/01"_s.arg(statementYear), u"%1/12/31"_s.arg(statementYear), u"01"_s, u"01"_s });
    if (refused(u"bank statement"_s, statement))
        return false;
    figure(u"銀行往來明細表: a year of one bank"_s, seconds(clock), statement->rows.size());

    // The treasurer's view near the end of the books.
    const QDate base = QDate(year, 1, 1).addDays(13 * 365);
    clock.start();
    auto forecast = cashier::fundsForecast(db, comp, base.toString(u"yyyy/MM/dd"_s), {}, {},
        cashier::forecastStart(base, base.addDays(1)));
    if (refused(u"funds forecast"_s, forecast))
        return false;
    figure(u"銀行資金預估表: every bank, 31 days"_s, seconds(clock), forecast->notes.size());

    clock.start();
    auto unpaid = notelists::read(db, comp,
        notelists::unpaidSelect(comp, { u"應收票據"_s, {}, {}, base.addMonths(-1).toString(u"yyyy/MM/dd"_s),
                                          base.toString(u"yyyy/MM/dd"_s), {}, {} }));
    if (refused(u"unpaid notes"_s, unpaid))
        return false;
    figure(u"未兌現明細表: receivables due in a month"_s, seconds(clock), unpaid->rows.size());
    return true;
}

} // namespace korvessa::bench
