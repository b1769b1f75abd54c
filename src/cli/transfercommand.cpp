#include "cli/commands.h"
#include "core/common/dates.h"
#include "core/db/database.h"
#include "core/ledger/adjustingtransfer.h"
#include "core/transfer/banknotes.h"
#include "core/transfer/otherdocuments.h"

#include <QElapsedTimer>

#include <memory>

namespace korvessa::cli {

using namespace Qt::StringLiterals;

void transferOptions(QCommandLineParser& parser)
{
    addSignInOptions(parser);
    parser.addOption({ u"from"_s, u"The first date, yyyy/MM/dd (default: no limit)."_s, u"date"_s });
    parser.addOption({ u"to"_s, u"The last date, yyyy/MM/dd (default: no limit)."_s, u"date"_s });
    parser.addOption({ u"kind"_s, u"other: only the documents of this kind (銷貨, 應收 …)."_s, u"K"_s });
    parser.addOption({ u"books-company"_s, u"other: the company of the books the vouchers go to."_s, u"name"_s });
    parser.addOption({ u"bank-only"_s, u"bank-notes: only the bank operations."_s });
    parser.addOption({ u"notes-only"_s, u"bank-notes: only the note processings."_s });
    parser.addPositionalArgument(u"kind"_s,
        u"adjusting: the due instalments of the adjusting templates; bank-notes: the bank operations and note "
        "processings; other SYSTEM: the documents of another system."_s);
}

namespace {

std::function<bool(int, int)> progressTo(Io& io)
{
    auto shown = std::make_shared<int>(-1);
    return [&io, shown](int done, int total) {
        const int percent = total > 0 ? done * 100 / total : 100;
        if (percent / 10 != *shown / 10 && total >= 1000) {
            *shown = percent;
            io.err << u"  "_s << percent << u"%"_s << Qt::endl;
        }
        return true;
    };
}

// transfer other SYSTEM: every kind of every page, or the one --kind names.
int transferOther(QCommandLineParser& parser, Io& io, const QString& folder, const QString& from, const QString& to)
{
    using namespace othersystems;
    const SourceSystem* system = systemByFolder(folder);
    if (!system) {
        io.err << folder << u": no such system"_s << Qt::endl;
        return 2;
    }
    const QString sourceComp = parser.value(u"company"_s);
    if (sourceComp.isEmpty()) {
        io.err << u"transfer other needs --company SOURCE_COMPANY"_s << Qt::endl;
        return 2;
    }
    QList<std::pair<Page, QString>> work;
    const QString kind = parser.value(u"kind"_s).trimmed();
    for (Page page : system->pages) {
        if (kind.isEmpty()) {
            for (const QString& k : kinds(page, system->role))
                work.append({ page, k });
        } else if (settingsGroup(page, kind)) {
            work.append({ page, kind });
            break;
        }
    }
    if (work.isEmpty()) {
        io.err << u"單據別「"_s << kind << u"」不是"_s << system->entry << u"可以拋轉的單據！"_s << Qt::endl;
        return 2;
    }
    auto signedIn = openSignedIn(parser, u"C204"_s, io,
        parser.isSet(u"books-company"_s) ? std::optional(parser.value(u"books-company"_s)) : std::optional<QString>());
    if (!signedIn)
        return 1;
    if (!signedIn->session.rights.can_add || !signedIn->session.rights.can_save) {
        io.err << u"沒有新增與存檔的權限!"_s << Qt::endl;
        return 1;
    }
    const Session& session = signedIn->session;
    SourceConnection source(QString::fromLatin1(kSpareConnection));
    if (Status s = source.open(*system, databasePath(io.workDir, *system)); !s) {
        printRefusal(io, s.refusal());
        return 1;
    }
    QElapsedTimer clock;
    clock.start();
    bool refused = false;
    for (const auto& [page, k] : work) {
        auto listing = load(source.database(), system, page, k, sourceComp, from, to);
        if (!listing) {
            printRefusal(io, listing.refusal());
            return 1;
        }
        transfer::Options options;
        options.progress = progressTo(io);
        auto summary = othersystems::transfer(
            signedIn->db, source.database(), session.cur_comp, session.cur_username, *listing, options);
        if (!summary) {
            printRefusal(io, summary.refusal());
            return 1;
        }
        io.out << pageCaption(page, system->role) << u" "_s << k << u": "_s << summary->text() << Qt::endl;
        refused = refused || !summary->refused.isEmpty();
    }
    io.err << u"transferred in "_s << QString::number(clock.elapsed() / 1000.0, 'f', 2) << u" s"_s << Qt::endl;
    return refused ? 1 : 0;
}

// transfer bank-notes: every type of the bank page, then every choice of
// the note page, with the default accounts (cash 1101, notes receivable
// 1141, notes payable 2141).
int transferBankNotes(QCommandLineParser& parser, Io& io, const QString& from, const QString& to)
{
    const bool bankOnly = parser.isSet(u"bank-only"_s);
    const bool notesOnly = parser.isSet(u"notes-only"_s);
    if (bankOnly && notesOnly) {
        io.err << u"--bank-only and --notes-only exclude each other"_s << Qt::endl;
        return 2;
    }
    auto signedIn = openSignedIn(parser, u"C208"_s, io);
    if (!signedIn)
        return 1;
    if (!signedIn->session.rights.can_add || !signedIn->session.rights.can_save) {
        io.err << u"沒有新增與存檔的權限!"_s << Qt::endl;
        return 1;
    }
    const Session& session = signedIn->session;
    const banknotes::Accounts accounts;
    QElapsedTimer clock;
    clock.start();
    bool refused = false;
    auto report = [&](const QString& page, const QString& kind, const Result<transfer::Summary>& summary) {
        if (!summary) {
            printRefusal(io, summary.refusal());
            return false;
        }
        io.out << page << u" "_s << kind << u": "_s << summary->text() << Qt::endl;
        refused = refused || !summary->complete();
        return true;
    };
    transfer::Options options;
    options.progress = progressTo(io);
    if (!notesOnly) {
        for (const QString& type : banknotes::bankTypes()) {
            auto rows = banknotes::bankRows(signedIn->db, session.cur_comp, type, from, to);
            if (!rows) {
                printRefusal(io, rows.refusal());
                return 1;
            }
            if (!report(u"銀行作業"_s, type,
                    banknotes::transferBank(
                        signedIn->db, session.cur_comp, session.cur_username, *rows, accounts, options)))
                return 1;
        }
    }
    if (!bankOnly) {
        for (const QString& choice : banknotes::noteChoices()) {
            auto rows = banknotes::noteRows(signedIn->db, session.cur_comp, choice, from, to);
            if (!rows) {
                printRefusal(io, rows.refusal());
                return 1;
            }
            if (!report(u"票據作業"_s, choice,
                    banknotes::transferNotes(
                        signedIn->db, session.cur_comp, session.cur_username, *rows, accounts, options)))
                return 1;
        }
    }
    io.err << u"transferred in "_s << QString::number(clock.elapsed() / 1000.0, 'f', 2) << u" s"_s << Qt::endl;
    return refused ? 1 : 0;
}

} // namespace

int transferCommand(QCommandLineParser& parser, Io& io)
{
    const QStringList args = parser.positionalArguments();
    const bool other = args.size() == 2 && args.first() == u"other"_s;
    const bool bankNotes = args == QStringList { u"bank-notes"_s };
    if (args != QStringList { u"adjusting"_s } && !other && !bankNotes) {
        io.err << u"usage: korvessa-cli transfer adjusting [--from yyyy/MM/dd] [--to yyyy/MM/dd]\n"
                  "       korvessa-cli transfer bank-notes --from yyyy/MM/dd --to yyyy/MM/dd "
                  "[--bank-only|--notes-only]\n"
                  "       korvessa-cli transfer other SYSTEM --company SOURCE_COMPANY [--from yyyy/MM/dd] "
                  "[--to yyyy/MM/dd] [--kind K] [--books-company NAME]"_s
               << Qt::endl;
        return 2;
    }
    const QString from = parser.value(u"from"_s);
    const QString to = parser.value(u"to"_s);
    for (const QString& date : { from, to }) {
        if (!date.isEmpty() && !dateFromText(date).isValid()) {
            io.err << date << u": not a date yyyy/MM/dd"_s << Qt::endl;
            return 2;
        }
    }
    if (other)
        return transferOther(parser, io, args.at(1), from, to);
    if (bankNotes) {
        if (from.isEmpty() || to.isEmpty()) {
            io.err << u"transfer bank-notes needs --from yyyy/MM/dd and --to yyyy/MM/dd"_s << Qt::endl;
            return 2;
        }
        return transferBankNotes(parser, io, from, to);
    }
    auto signedIn = openSignedIn(parser, u"C207"_s, io);
    if (!signedIn)
        return 1;
    if (!signedIn->session.rights.can_add || !signedIn->session.rights.can_save) {
        io.err << u"沒有新增與存檔的權限!"_s << Qt::endl;
        return 1;
    }
    const Session& session = signedIn->session;
    QElapsedTimer clock;
    clock.start();
    auto list = adjusting::list(signedIn->db, session.cur_comp, from, to);
    if (!list) {
        printRefusal(io, list.refusal());
        return 1;
    }
    transfer::Options options;
    options.progress = progressTo(io);
    auto summary = adjusting::transfer(signedIn->db, session.cur_comp, session.cur_username, *list, options);
    if (!summary) {
        printRefusal(io, summary.refusal());
        return 1;
    }
    io.out << summary->text() << Qt::endl;
    io.err << u"transferred in "_s << QString::number(clock.elapsed() / 1000.0, 'f', 2) << u" s"_s << Qt::endl;
    return summary->refused.isEmpty() ? 0 : 1;
}

} // namespace korvessa::cli
