/*
 * Builds a source database for the shop source system, filled with generated sales documents, then
 * times loading them and transferring them into the company. The source file sits under root/app
 * and is removed first, so each run starts from an empty file. Loading goes through a named
 * SourceConnection, and the listing it returns feeds the transfer. Any refusal prints to stderr
 * and returns false, and so does any document the transfer refuses.
 */
#include "otherbench.h"

#include "core/db/database.h"
#include "core/db/sql.h"
#include "core/transfer/otherdocuments.h"

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QTextStream>

namespace korvessa::bench {

using namespace Qt::StringLiterals;
using namespace othersystems;

bool runOtherSystems(
    const QSqlDatabase& db, const QString& comp, const QString& root, int documents, int year, const Figure& figure)
{
    QTextStream err(stderr);
    // Always returns false, so each failing step can write return refused(...).
    auto refused = [&err](const QString& step, const Refusal& r) {
        err << step << u": "_s << r.text << Qt::endl;
        return false;
    };
    const QString program = root + u"/app"_s;
    QDir().mkpath(program);
    const SourceSystem& shop = *systemByFolder(u"shop"_s);
    const QString path = databasePath(program, shop);
    QFile::remove(path);

    QElapsedTimer clock;
    clock.start();
    const QString source = u"門市一號"_s;
    SourceRows sales { u"stock_m"_s, {} };
    sales.rows.reserve(documents);
    const QDate first(year, 1, 1);
    // 365 or 366 days, so documents wrap round the year: in a 365-day year, document 365 falls on
    // January 1 again.
    const int days = int(first.daysTo(QDate(year + 1, 1, 1)));
    for (int i = 0; i < documents; ++i) {
        // Sums cycle from 100 to 999. Tax is 5% rounded half away from zero, so a sum of 110 gives
        // 5.5, which becomes 6.
        const double sum = 100 + i % 900;
        const double tax = std::round(sum * 0.05);
        // Customers cycle through C0 to C199, and the sixth field is 60% of the sum, rounded.
        sales.rows.append({ { u"comp"_s, source }, { u"stock_type"_s, u"銷貨"_s },
            { u"stock_date"_s, first.addDays(i % days).toString(u"yyyy/MM/dd"_s) },
            { u"stock_no"_s, u"S%1"_s.arg(i, 6, 10, QChar(u'0')) }, { u"stock_ip"_s, u"C%1"_s.arg(i % 200) },
            { u"stock_name"_s, u"客戶"_s }, { u"stock_sum"_s, sum }, { u"stock_text"_s, tax }, { u"stock_option"_s, 0 },
            { u"stock_total"_s, sum + tax }, { u"stock_re1"_s, std::round(sum * 0.6) } });
    }
    if (Status s = createSourceDatabase(path, { source }, { sales }); !s)
        return refused(u"source database"_s, s.refusal());
    figure(u"other system: make source"_s, clock.nsecsElapsed() / 1e9, documents);

    clock.restart();
    SourceConnection connection(u"bench-source"_s);
    if (Status s = connection.open(shop, path); !s)
        return refused(u"source connection"_s, s.refusal());
    auto listing = load(connection.database(), &shop, Page::Stock, u"銷貨"_s, source, u"    /  /  "_s, u"    /  /  "_s);
    if (!listing)
        return refused(u"load"_s, listing.refusal());
    figure(u"other system: load"_s, clock.nsecsElapsed() / 1e9, listing->documents.size());
    clock.restart();
    auto summary = othersystems::transfer(db, connection.database(), comp, u"admin"_s, *listing);
    if (!summary)
        return refused(u"transfer"_s, summary.refusal());
    // A transfer can succeed yet refuse some documents; that still fails the run, with the summary
    // text cut to 500 characters.
    if (!summary->refused.isEmpty())
        return refused(u"transfer"_s, Refusal::rule({}, summary->text().left(500)));
    // The figure counts the documents the transfer made, not the number generated.
    figure(u"other system: transfer (%1 documents)"_s.arg(documents), clock.nsecsElapsed() / 1e9, summary->made);
    return true;
}

} // namespace korvessa::bench
