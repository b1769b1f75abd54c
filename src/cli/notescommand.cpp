/*
 * Handles the `notes` command, which has two actions chosen by the first positional argument. list
 * prints notes of one or both kinds as CSV or JSON. process moves the given note numbers from one
 * state into an operation's state, under a bank and a date. Both actions check their arguments
 * before signing in, exiting 2 on bad input and 1 on sign-in or right refusals. notesOptions
 * declares on the parser every option these functions read, so it must run before notesCommand.
 */
#include "cli/commands.h"
#include "core/app/rights.h"
#include "core/common/csv.h"
#include "core/common/dates.h"
#include "core/common/money.h"
#include "core/db/sql.h"
#include "core/notes/noteprocessing.h"
#include "core/notes/notestates.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace korvessa::cli {

using namespace Qt::StringLiterals;

namespace {

const QString kListUsage = u"usage: korvessa-cli notes list [--kind receivable|payable] [--state S] [--due-from D] "
                           u"[--due-to D] [--format csv|json]"_s;
const QString kProcessUsage = u"usage: korvessa-cli notes process --kind receivable|payable --operation OP "
                              u"--from-state S --bank NO --date yyyy/MM/dd NOTE_NO..."_s;

// "receivable" → 應收票據, "payable" → 應付票據; the kind's own name is taken too.
QString kindOf(const QString& option)
{
    // Accepts either the English word or the kind's stored name; anything else, including an empty
    // option, returns an empty string.
    if (option == u"receivable"_s || option == QString::fromUtf8(notes::kReceivable))
        return QString::fromUtf8(notes::kReceivable);
    if (option == u"payable"_s || option == QString::fromUtf8(notes::kPayable))
        return QString::fromUtf8(notes::kPayable);
    return {};
}

QString programOf(const QString& kind)
{
    // Every value other than the payable kind, including an empty one, maps to B201.
    return kind == QString::fromUtf8(notes::kPayable) ? u"B202"_s : u"B201"_s;
}

bool validDate(const QString& text)
{
    // Empty text is accepted and means no bound on that side.
    return text.isEmpty() || dateFromText(text).isValid();
}

const QStringList& listColumns()
{
    // The column order must match the values list built in listNotes, since JSON keys are paired
    // with values by index.
    static const QStringList list = { u"kind"_s, u"note_no"_s, u"management_no"_s, u"nature"_s, u"date"_s,
        u"counterparty"_s, u"counterparty_name"_s, u"currency"_s, u"amount"_s, u"due"_s, u"expected"_s,
        u"face_bank"_s, u"face_bank_name"_s, u"collection_bank"_s, u"state"_s, u"state_date"_s, u"cashed"_s };
    return list;
}

int listNotes(QCommandLineParser& parser, Io& io)
{
    const QString kindOption = parser.value(u"kind"_s);
    const QString kind = kindOf(kindOption);
    const QString format = parser.value(u"format"_s);
    const QString from = parser.value(u"due-from"_s);
    const QString to = parser.value(u"due-to"_s);
    // A --kind that is given but not recognised is an error, while an absent one lists both kinds;
    // --format must be csv or json, and only the word list may follow the command.
    if ((!kindOption.isEmpty() && kind.isEmpty()) || !QStringList { u"csv"_s, u"json"_s }.contains(format)
        || !validDate(from) || !validDate(to) || parser.positionalArguments().size() != 1) {
        io.err << kListUsage << Qt::endl;
        return 2;
    }
    // The rights of the register of the kind, or of both registers.
    auto signedIn = openSignedIn(parser, programOf(kind), io);
    if (!signedIn)
        return 1;
    if (kind.isEmpty()) {
        // With no kind both registers are listed, so the right for B202 is checked as well as the
        // B201 right openSignedIn checked.
        if (auto other = checkRight(signedIn->db, signedIn->session.cur_user, u"B202"_s); !other) {
            printRefusal(io, other.refusal());
            return 1;
        }
    }
    const auto [text, params]
        = notes::notesSelect(signedIn->session.cur_comp, kind, parser.value(u"state"_s), from, to);
    auto query = sql::exec(signedIn->db, text, params);
    if (!query) {
        printRefusal(io, query.refusal());
        return 1;
    }
    QJsonArray rows;
    // For CSV the header is written first and each row is streamed as it is read; JSON rows are
    // collected and written once at the end.
    if (format == u"csv"_s)
        io.out << csv::line(listColumns()) << u'\n';
    while (query->next()) {
        const QSqlRecord r = query->record();
        const QStringList values = { sql::text(r, u"ch_type"_s), sql::text(r, u"ch_no"_s), sql::text(r, u"ch_no2"_s),
            sql::text(r, u"ch_qu"_s), sql::text(r, u"ch_dat1"_s), sql::text(r, u"ch_ip"_s), sql::text(r, u"ch_att"_s),
            sql::text(r, u"ch_cur"_s), money::decimalText(sql::field(r, u"ch_amou"_s)), sql::text(r, u"ch_dat2"_s),
            sql::text(r, u"ch_dat4"_s), sql::text(r, u"ch_NBID"_s), sql::text(r, u"ch_NBName"_s),
            sql::text(r, u"ch_CBID"_s), sql::text(r, u"ch_stat"_s), sql::text(r, u"ch_dat3"_s),
            sql::text(r, u"ch_dat5"_s) };
        if (format == u"csv"_s) {
            io.out << csv::line(values) << u'\n';
            continue;
        }
        QJsonObject o;
        for (int i = 0; i < values.size(); ++i)
            o.insert(listColumns().at(i), values.at(i));
        // Replaces the amount text with a number for JSON; CSV keeps the decimal text from
        // money::decimalText.
        o.insert(u"amount"_s, sql::field(r, u"ch_amou"_s).toDouble());
        rows.append(o);
    }
    if (format == u"json"_s)
        io.out << QString::fromUtf8(QJsonDocument(rows).toJson(QJsonDocument::Indented));
    return outputWritten(io);
}

int processNotes(QCommandLineParser& parser, Io& io)
{
    const QString kind = kindOf(parser.value(u"kind"_s));
    // Every positional argument after "process" is a note number.
    const QStringList numbers = parser.positionalArguments().mid(1);
    notes::Processing p = notes::newProcessing({}, {}, parser.value(u"date"_s));
    p.kind = kind;
    p.operation = parser.value(u"operation"_s);
    p.from = parser.value(u"from-state"_s);
    p.bank = parser.value(u"bank"_s);
    if (kind.isEmpty() || p.operation.isEmpty() || p.from.isEmpty() || p.bank.isEmpty() || p.date.isEmpty()
        || numbers.isEmpty()) {
        io.err << kProcessUsage << Qt::endl;
        return 2;
    }
    // Checked after the presence check, so a missing date reports usage, while a present but
    // malformed one names the bad text.
    if (!dateFromText(p.date).isValid()) {
        io.err << u"--date: not a date yyyy/MM/dd: "_s << p.date << Qt::endl;
        return 2;
    }
    // The rights of note processing to add and save, and of the kind's register.
    auto signedIn = openSignedIn(parser, u"B203"_s, io);
    if (!signedIn)
        return 1;
    // Both rights are needed, since processing adds and saves records.
    if (!signedIn->session.rights.can_add || !signedIn->session.rights.can_save) {
        io.err << u"沒有新增與存檔的權限!"_s << Qt::endl;
        return 1;
    }
    if (auto view = checkRight(signedIn->db, signedIn->session.cur_user, programOf(kind)); !view) {
        printRefusal(io, view.refusal());
        return 1;
    }
    p.comp = signedIn->session.cur_comp;
    p.user = signedIn->session.cur_user;
    // Resolves the numbers into notes under p's kind, state, bank and date; a refusal exits 1
    // before anything is saved.
    auto picked = notes::pick(signedIn->db, p, numbers);
    if (!picked) {
        printRefusal(io, picked.refusal());
        return 1;
    }
    p.notes = *picked;
    auto saved = notes::save(signedIn->db, p);
    if (!saved) {
        printRefusal(io, saved.refusal());
        return 1;
    }
    // Prints one summary line: the value save returned, the kind, the state change from→operation,
    // the count of notes (張), and the currency with the total.
    io.out << u"%1 %2 %3→%4 %5張 %6 %7"_s.arg(*saved, p.kind, p.from, p.operation)
                  .arg(p.notes.size())
                  .arg(p.currency, money::decimalText(p.total))
           << u'\n';
    return outputWritten(io);
}

} // namespace

void notesOptions(QCommandLineParser& parser)
{
    addSignInOptions(parser);
    parser.addPositionalArgument(u"what"_s, u"list or process."_s);
    parser.addOption({ u"kind"_s, u"receivable or payable."_s, u"kind"_s });
    parser.addOption({ u"state"_s, u"list: only notes in this state (未處理, 託收 …)."_s, u"S"_s });
    parser.addOption({ u"due-from"_s, u"list: due on or after this day."_s, u"yyyy/MM/dd"_s });
    parser.addOption({ u"due-to"_s, u"list: due on or before this day."_s, u"yyyy/MM/dd"_s });
    parser.addOption({ u"format"_s, u"list: csv (default) or json."_s, u"format"_s, u"csv"_s });
    parser.addOption({ u"operation"_s, u"process: the operation, that is the new state (託收, 兌現 …)."_s, u"OP"_s });
    parser.addOption({ u"from-state"_s, u"process: the state the notes are in."_s, u"S"_s });
    parser.addOption({ u"bank"_s, u"process: the company's bank account (its bank number)."_s, u"NO"_s });
    parser.addOption({ u"date"_s, u"process: the processing date."_s, u"yyyy/MM/dd"_s });
}

// Anything other than list or process prints both usages and exits 2.
int notesCommand(QCommandLineParser& parser, Io& io)
{
    const QString what = parser.positionalArguments().value(0);
    if (what == u"list"_s)
        return listNotes(parser, io);
    if (what == u"process"_s)
        return processNotes(parser, io);
    io.err << kListUsage << u'\n' << kProcessUsage << Qt::endl;
    return 2;
}

} // namespace korvessa::cli
