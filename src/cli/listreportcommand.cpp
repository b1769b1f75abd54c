/*
 * Runs the `report` command for the list reports and writes the result as CSV, JSON, PDF or XLSX.
 * The report named by the first positional argument is looked up in a table of names, usages and
 * options. listReportCommand then checks its arguments in this order: report name, required
 * options, options that belong to other reports, option choices, format, output file, and the GUI
 * needed for PDF. All of these checks run before it signs in, so bad arguments exit 2 without
 * touching the database. Each *Output function fills one Output with header, records and print
 * data. Reports that compute into work rows do so inside reports::withOwnRows with a WorkKey built
 * from company and user, and read those rows back inside the same callback.
 */
#include "cli/commands.h"

#include "core/common/csv.h"
#include "core/reports/analysis.h"
#include "core/reports/cashflow.h"
#include "core/reports/cashierlists.h"
#include "core/reports/notelists.h"
#include "core/reports/openitems.h"
#include "core/reports/rowstream.h"
#include "core/reports/workrows.h"
#include "print/report.h"
#include "print/reportdata.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <optional>

namespace korvessa::cli {

using namespace Qt::StringLiterals;

namespace {

// Prefers a templates directory under the working directory; otherwise it returns the templates
// path beside the executable without checking that it exists.
QString templateDir(const Io& io)
{
    const QString here = QDir(io.workDir).filePath(u"templates"_s);
    if (QFileInfo(here).isDir())
        return here;
    return QDir(QCoreApplication::applicationDirPath()).filePath(u"templates"_s);
}

// Relative -o paths resolve against io.workDir, not the process's current directory; for example
// "out.csv" with workDir /data gives /data/out.csv.
QString absolute(const Io& io, const QString& name)
{
    return QFileInfo(name).isAbsolute() ? name : QDir(io.workDir).filePath(name);
}

// What a report gives the text formats and the printout: its header, one
// record a row (numbers as doubles, written to JSON as numbers) and the
// print data.
struct Output {
    QStringList header;
    // Each record is in header order; jsonText pairs values with names by index, so the two must
    // stay aligned when columns are added.
    QList<QVariantList> records;
    reports::ReportData data;
};

// One row of the report table: the name matched against the first positional argument, the usage
// printed on errors, the options the report accepts, and those of them that must be set.
struct ListReport {
    QString name;
    QString usage;
    QStringList options; // besides --format and -o
    // Checked before anything else about options; a missing one prints the report's usage and
    // exits 2.
    QStringList required;
};

// Built once on first call; names are unique, so isListReport and the find_if in listReportCommand
// agree on which entry matches.
const QList<ListReport>& listReports()
{
    static const QList<ListReport> list = {
        { u"analysis"_s, u"report analysis --kind revenue|cost|expense [--from yyyy/MM] [--to yyyy/MM] [--department D]"_s,
            { u"kind"_s, u"from"_s, u"to"_s, u"department"_s }, { u"kind"_s } },
        { u"chart"_s, u"report chart [--account-from A] [--account-to A]"_s, { u"account-from"_s, u"account-to"_s }, {} },
        { u"open-items"_s,
            u"report open-items --from yyyy/MM/dd --to yyyy/MM/dd [--by counterparty|account] [--account-from A] "
            "[--account-to A]"_s,
            { u"from"_s, u"to"_s, u"by"_s, u"account-from"_s, u"account-to"_s }, { u"from"_s, u"to"_s } },
        { u"cash-flow"_s, u"report cash-flow --from yyyy/MM --to yyyy/MM"_s, { u"from"_s, u"to"_s }, { u"from"_s, u"to"_s } },
        { u"petty-cash"_s, u"report petty-cash [--from yyyy/MM/dd] [--to yyyy/MM/dd]"_s, { u"from"_s, u"to"_s }, {} },
        { u"bank-statement"_s,
            u"report bank-statement [--from yyyy/MM/dd] [--to yyyy/MM/dd] [--bank-from B] [--bank-to B]"_s,
            { u"from"_s, u"to"_s, u"bank-from"_s, u"bank-to"_s }, {} },
        { u"notes"_s,
            u"report notes [--type receivable|payable] [--from yyyy/MM/dd] [--to yyyy/MM/dd] [--state S] "
            "[--bank-from B] [--bank-to B]"_s,
            { u"type"_s, u"from"_s, u"to"_s, u"state"_s, u"bank-from"_s, u"bank-to"_s }, {} },
        { u"unpaid-notes"_s,
            u"report unpaid-notes [--type receivable|payable] [--received-from yyyy/MM/dd] [--received-to yyyy/MM/dd] "
            "[--from yyyy/MM/dd] [--to yyyy/MM/dd] [--bank-from B] [--bank-to B]"_s,
            { u"type"_s, u"received-from"_s, u"received-to"_s, u"from"_s, u"to"_s, u"bank-from"_s, u"bank-to"_s }, {} },
        { u"funds-forecast"_s, u"report funds-forecast --date yyyy/MM/dd [--bank-from B] [--bank-to B]"_s,
            { u"date"_s, u"bank-from"_s, u"bank-to"_s }, { u"date"_s } },
    };
    return list;
}

// Every option a list report may take; those of another report are refused.
const QStringList& knownOptions()
{
    // detail, form, voucher-from and voucher-to appear in no list report's options, so setting any
    // of them is refused for every report here; an option missing from this list is not checked by
    // that loop at all.
    static const QStringList options = { u"kind"_s, u"from"_s, u"to"_s, u"department"_s, u"account-from"_s,
        u"account-to"_s, u"by"_s, u"date"_s, u"bank-from"_s, u"bank-to"_s, u"type"_s, u"state"_s,
        u"received-from"_s, u"received-to"_s, u"detail"_s, u"form"_s, u"voucher-from"_s, u"voucher-to"_s };
    return options;
}

// The header line comes first, then one CSV line per record with each value turned into text by
// print::plainText; every line ends in a newline, and the whole text is encoded as UTF-8.
QByteArray csvText(const Output& out)
{
    QString text = csv::line(out.header) + u'\n';
    for (const QVariantList& record : out.records) {
        QStringList fields;
        for (const QVariant& v : record)
            fields.append(print::plainText(v));
        text += csv::line(fields) + u'\n';
    }
    return text.toUtf8();
}

QByteArray jsonText(const Output& out)
{
    QJsonArray list;
    for (const QVariantList& record : out.records) {
        QJsonObject o;
        // Pairs values with header names by index: a record shorter than the header yields an
        // object without the missing keys, and a longer one loses its extra values.
        for (qsizetype i = 0; i < out.header.size() && i < record.size(); ++i) {
            const QVariant& v = record.at(i);
            // Only double, int and long long values become JSON numbers; anything else goes
            // through toString, so a null QVariant becomes an empty string.
            if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong)
                o.insert(out.header.at(i), v.toDouble());
            else
                o.insert(out.header.at(i), v.toString());
        }
        list.append(o);
    }
    // The top level is an array with one object per record, in record order.
    return QJsonDocument(list).toJson(QJsonDocument::Indented);
}

// Unlike parser.value, which gives an empty string for an unset option, this returns the caller's
// blank text when the option is absent, and the trimmed value when it is set.
QString blankIfUnset(const QCommandLineParser& parser, const QString& option, const QString& blank)
{
    return parser.isSet(option) ? parser.value(option).trimmed() : blank;
}

Result<Output> analysisOutput(QCommandLineParser& parser, const QSqlDatabase& db, const Session& session)
{
    // Any value other than revenue or cost maps to Expense; listReportCommand has already refused
    // other values, and --kind is required for analysis.
    const auto kind = parser.value(u"kind"_s) == u"revenue"_s ? reports::analysis::Kind::Revenue
        : parser.value(u"kind"_s) == u"cost"_s               ? reports::analysis::Kind::Cost
                                                              : reports::analysis::Kind::Expense;
    // Unset months are passed as this fixed blank text rather than as an empty string.
    const QString from = blankIfUnset(parser, u"from"_s, u"    /  "_s);
    const QString to = blankIfUnset(parser, u"to"_s, u"    /  "_s);
    const QString dep = parser.value(u"department"_s);
    const reports::WorkKey owner = reports::analysis::key(kind, session.cur_comp, session.cur_user);
    Output out;
    out.header = { u"account"_s, u"name"_s, u"amount"_s, u"share"_s };
    // compute fills the owner's work rows, which shareRows and printData then read, so the three
    // calls keep this order inside the callback; the first refusal ends the callback and comes
    // back through done.
    Status done = reports::withOwnRows(db, owner, [&]() -> Status {
        auto totals = reports::analysis::compute(db, kind, session.cur_comp, session.cur_user, from, to, dep);
        if (!totals)
            return totals.refusal();
        auto rows = reports::analysis::shareRows(db, kind, session.cur_comp, session.cur_user);
        if (!rows)
            return rows.refusal();
        for (const QVariantMap& r : *rows)
            out.records.append({ r.value(u"account"_s), r.value(u"name"_s), r.value(u"amount"_s).toDouble(),
                r.value(u"share"_s).toDouble() });
        auto data = reports::analysis::printData(db, kind, session.cur_comp, session.cur_user, from, to, dep,
            reports::analysis::ChartType::Bar, true);
        if (!data)
            return data.refusal();
        out.data = *data;
        return Status::success();
    });
    if (!done)
        return done.refusal();
    return out;
}

Result<Output> chartOutput(QCommandLineParser& parser, const QSqlDatabase& db, const Session& session)
{
    // Dashes are stripped from the account bounds, so "1101-01" is passed as "110101"; an unset
    // bound stays empty.
    auto rows = reports::analysis::chartRows(db, session.cur_comp, parser.value(u"account-from"_s).remove(u'-'),
        parser.value(u"account-to"_s).remove(u'-'));
    if (!rows)
        return rows.refusal();
    Output out;
    out.header = { u"account"_s, u"name"_s, u"expense_kind"_s, u"side"_s, u"contra"_s, u"stopped"_s, u"stop_date"_s };
    for (const QVariantMap& r : *rows)
        out.records.append({ r.value(u"acct_4"_s), r.value(u"acct_CN"_s), r.value(u"acct_exty"_s),
            r.value(u"acct_side"_s), r.value(u"acct_rep"_s), r.value(u"acct_stop"_s), r.value(u"acct_adate"_s) });
    // The print data is built from the rows already read, so the printout and the text formats
    // show the same accounts.
    auto data = reports::analysis::chartPrintData(db, session.cur_comp, *rows);
    if (!data)
        return data.refusal();
    out.data = *data;
    return out;
}

Result<Output> openItemsOutput(QCommandLineParser& parser, const QSqlDatabase& db, const Session& session)
{
    reports::openitems::Filter filter;
    filter.from = parser.value(u"from"_s).trimmed();
    filter.to = parser.value(u"to"_s).trimmed();
    filter.accountFrom = parser.value(u"account-from"_s).remove(u'-');
    filter.accountTo = parser.value(u"account-to"_s).remove(u'-');
    // Any --by other than account, including an unset one, orders by counterparty.
    filter.order = parser.value(u"by"_s) == u"account"_s ? reports::openitems::Order::Account
                                                         : reports::openitems::Order::Counterparty;
    const reports::WorkKey owner = reports::openitems::key(session.cur_comp, session.cur_user);
    Output out;
    out.header = { u"counterparty"_s, u"account"_s, u"name"_s, u"date"_s, u"voucher"_s, u"summary"_s, u"increase"_s,
        u"decrease"_s, u"balance"_s };
    Status done = reports::withOwnRows(db, owner, [&]() -> Status {
        // compute must run first, because printData and printRows read the work rows it leaves for
        // this owner.
        auto counts = reports::openitems::compute(db, session.cur_comp, session.cur_user, filter);
        if (!counts)
            return counts.refusal();
        auto data = reports::openitems::printData(db, session.cur_comp, session.cur_user, filter);
        if (!data)
            return data.refusal();
        out.data = *data;
        auto stream = reports::openitems::printRows(db, session.cur_comp, session.cur_user, filter.order);
        // Drains the row stream into a list before records are built.
        auto rows = reports::readAll(*stream);
        if (!rows)
            return rows.refusal();
        for (const QVariantMap& r : *rows) {
            // A row flagged first adds a brought-forward record labelled 上期結轉, with no date or
            // voucher, holding its brought figures; a row flagged line adds its own detail record.
            // A row with both flags yields two records, and a row with neither yields none.
            if (r.value(u"first"_s).toBool())
                out.records.append({ r.value(u"counterparty"_s), r.value(u"account"_s), r.value(u"name"_s), QString(),
                    QString(), u"上期結轉"_s, r.value(u"brought_increase"_s).toDouble(),
                    r.value(u"brought_decrease"_s).toDouble(), r.value(u"brought"_s).toDouble() });
            if (r.value(u"line"_s).toBool())
                out.records.append({ r.value(u"counterparty"_s), r.value(u"account"_s), r.value(u"name"_s),
                    r.value(u"date"_s), r.value(u"voucher"_s), r.value(u"summary"_s), r.value(u"increase"_s).toDouble(),
                    r.value(u"decrease"_s).toDouble(), r.value(u"balance"_s).toDouble() });
        }
        return Status::success();
    });
    if (!done)
        return done.refusal();
    return out;
}

Result<Output> cashFlowOutput(QCommandLineParser& parser, const QSqlDatabase& db, const Session& session)
{
    const QString from = parser.value(u"from"_s).trimmed();
    const QString to = parser.value(u"to"_s).trimmed();
    const reports::WorkKey owner = reports::cashflow::key(session.cur_comp, session.cur_user);
    Output out;
    out.header = { u"type"_s, u"account"_s, u"name"_s, u"amount"_s };
    Status done = reports::withOwnRows(db, owner, [&]() -> Status {
        auto totals = reports::cashflow::compute(db, session.cur_comp, session.cur_user, from, to);
        if (!totals)
            return totals.refusal();
        auto data = reports::cashflow::printData(db, session.cur_comp, session.cur_user, from, to);
        if (!data)
            return data.refusal();
        out.data = *data;
        // Reads the rows compute left in the Report1 work table for this owner.
        auto rows = reports::readRows(db, owner, reports::WorkTable::Report1, u"P10"_s);
        if (!rows)
            return rows.refusal();
        // Only the first row read is relabelled; every later row keeps its P01 text as its type.
        bool first = true;
        for (const QVariantMap& r : *rows) {
            // The profit row first, under its own type.
            out.records.append({ first ? u"本期損益"_s : r.value(u"P01"_s).toString(), r.value(u"P02"_s),
                r.value(u"P03"_s), r.value(u"F01"_s).toDouble() });
            first = false;
        }
        return Status::success();
    });
    if (!done)
        return done.refusal();
    return out;
}

Result<Output> pettyCashOutput(QCommandLineParser& parser, const QSqlDatabase& db, const Session& session)
{
    const QString from = parser.value(u"from"_s).trimmed();
    const QString to = parser.value(u"to"_s).trimmed();
    // The book carries the opening balance and the period's rows, each row with its running
    // balance.
    auto book = reports::cashier::pettyCash(db, session.cur_comp, from, to);
    if (!book)
        return book.refusal();
    Output out;
    out.header = { u"date"_s, u"number"_s, u"type"_s, u"item"_s, u"memo"_s, u"amount"_s, u"balance"_s };
    // The opening record is dated with the --from text (empty when unset), and its amount and
    // balance both equal the opening balance.
    out.records.append({ from, QString(), QString(), QString(), u"上期結轉"_s, double(book->opening), double(book->opening) });
    for (const QVariantMap& r : book->rows)
        out.records.append({ r.value(u"cash_date"_s), r.value(u"cash_no"_s), r.value(u"cash_type"_s),
            r.value(u"cash_item"_s), r.value(u"cash_memo"_s), r.value(u"amount"_s).toDouble(),
            r.value(u"balance"_s).toDouble() });
    auto data = reports::cashier::pettyCashPrintData(db, session.cur_comp, *book, from, to);
    if (!data)
        return data.refusal();
    out.data = *data;
    return out;
}

Result<Output> bankStatementOutput(QCommandLineParser& parser, const QSqlDatabase& db, const Session& session)
{
    // Aggregate order: from, to, bank-from, bank-to, each trimmed.
    const reports::cashier::BankFilter filter { parser.value(u"from"_s).trimmed(), parser.value(u"to"_s).trimmed(),
        parser.value(u"bank-from"_s).trimmed(), parser.value(u"bank-to"_s).trimmed() };
    auto statement = reports::cashier::bankStatement(db, session.cur_comp, filter);
    if (!statement)
        return statement.refusal();
    Output out;
    out.header = { u"bank"_s, u"date"_s, u"number"_s, u"type"_s, u"memo"_s, u"amount"_s, u"balance"_s };
    // Groups the rows by cop_BID through pointers into statement->rows; the pointers stay valid
    // because statement is not changed while byBank is in use.
    QHash<QString, QList<const QVariantMap*>> byBank;
    for (const QVariantMap& r : statement->rows)
        byBank[r.value(u"cop_BID"_s).toString()].append(&r);
    // Records follow the order of statement->banks: each bank gets an opening record, then its own
    // rows in their original order. Rows whose bank is not listed in banks are not written.
    for (const QVariantMap& b : statement->banks) {
        const QString bank = b.value(u"bank"_s).toString();
        out.records.append({ bank, filter.from, QString(), QString(), u"上期結轉"_s, b.value(u"opening"_s).toDouble(),
            b.value(u"opening"_s).toDouble() });
        for (const QVariantMap* r : byBank.value(bank))
            out.records.append({ bank, r->value(u"cop_dat"_s), r->value(u"cop_No"_s), r->value(u"cop_type"_s),
                r->value(u"cop_memo"_s), r->value(u"amount"_s).toDouble(), r->value(u"balance"_s).toDouble() });
    }
    auto data = reports::cashier::bankStatementPrintData(db, session.cur_comp, *statement, filter);
    if (!data)
        return data.refusal();
    out.data = *data;
    return out;
}

Result<Output> forecastOutput(QCommandLineParser& parser, const QSqlDatabase& db, const Session& session)
{
    const QString date = parser.value(u"date"_s).trimmed();
    // The date is parsed as yyyy/MM/dd; text that does not parse gives an invalid QDate, which is
    // still passed to forecastStart along with today's date.
    const QDate base = QDate::fromString(date, u"yyyy/MM/dd"_s);
    auto forecast = reports::cashier::fundsForecast(db, session.cur_comp, date, parser.value(u"bank-from"_s),
        parser.value(u"bank-to"_s), reports::cashier::forecastStart(base, QDate::currentDate()));
    if (!forecast)
        return forecast.refusal();
    Output out;
    out.header = { u"bank"_s, u"name"_s, u"currency"_s, u"balance"_s, u"notes_in"_s, u"notes_out"_s, u"projected"_s };
    // One record per bank: balance, incoming and outgoing notes, and the projected figure.
    for (const QVariantMap& b : forecast->banks)
        out.records.append({ b.value(u"bank"_s), b.value(u"name"_s), b.value(u"currency"_s),
            b.value(u"balance"_s).toDouble(), b.value(u"notes_in"_s).toDouble(), b.value(u"notes_out"_s).toDouble(),
            b.value(u"projected"_s).toDouble() });
    auto data = reports::cashier::forecastPrintData(
        db, session.cur_comp, *forecast, date, parser.value(u"bank-from"_s), parser.value(u"bank-to"_s));
    if (!data)
        return data.refusal();
    out.data = *data;
    return out;
}

// The note lists' columns, with the date received for the unpaid notes.
Output noteOutput(const reports::notelists::Notes& notes, bool withReceived)
{
    // Both note lists share these columns; only the unpaid list adds the received date.
    Output out;
    out.header = { u"type"_s, u"number"_s, u"note_number"_s };
    // The received column sits right after note_number, both in the header and in each record
    // (below), so the two stay aligned by index.
    if (withReceived)
        out.header.append(u"received"_s);
    out.header += { u"counterparty"_s, u"name"_s, u"currency"_s, u"amount"_s, u"due"_s, u"collection_bank"_s,
        u"drawing_bank"_s, u"state"_s };
    for (const QVariantMap& n : notes.rows) {
        QVariantList record = { n.value(u"ch_type"_s), n.value(u"ch_no"_s), n.value(u"ch_no2"_s) };
        if (withReceived)
            record.append(n.value(u"ch_dat1"_s));
        record += { n.value(u"ch_ip"_s), n.value(u"ch_att"_s), n.value(u"ch_cur"_s), n.value(u"ch_amou"_s).toDouble(),
            n.value(u"ch_dat2"_s), n.value(u"ch_CBID"_s), n.value(u"ch_NBID"_s), n.value(u"ch_stat"_s) };
        out.records.append(record);
    }
    return out;
}

QString noteKind(const QCommandLineParser& parser)
{
    // Anything other than payable, including an unset --type, selects 應收票據.
    return parser.value(u"type"_s) == u"payable"_s ? u"應付票據"_s : u"應收票據"_s;
}

Result<Output> notesOutput(QCommandLineParser& parser, const QSqlDatabase& db, const Session& session)
{
    // Only the state is trimmed here; the dates and bank bounds are passed as given.
    const reports::notelists::DetailFilter filter { noteKind(parser), parser.value(u"from"_s), parser.value(u"to"_s),
        parser.value(u"state"_s).trimmed(), parser.value(u"bank-from"_s), parser.value(u"bank-to"_s) };
    // The same select both reads the notes and feeds detailPrintData, so the text formats and the
    // printout agree.
    auto notes = reports::notelists::read(db, session.cur_comp, reports::notelists::detailSelect(session.cur_comp, filter));
    if (!notes)
        return notes.refusal();
    Output out = noteOutput(*notes, false);
    auto data = reports::notelists::detailPrintData(db, session.cur_comp, *notes, filter);
    if (!data)
        return data.refusal();
    out.data = *data;
    return out;
}

Result<Output> unpaidNotesOutput(QCommandLineParser& parser, const QSqlDatabase& db, const Session& session)
{
    // Aggregate order: kind, received range, due range, then bank range.
    const reports::notelists::UnpaidFilter filter { noteKind(parser), parser.value(u"received-from"_s),
        parser.value(u"received-to"_s), parser.value(u"from"_s), parser.value(u"to"_s), parser.value(u"bank-from"_s),
        parser.value(u"bank-to"_s) };
    auto notes = reports::notelists::read(db, session.cur_comp, reports::notelists::unpaidSelect(session.cur_comp, filter));
    if (!notes)
        return notes.refusal();
    Output out = noteOutput(*notes, true);
    auto data = reports::notelists::unpaidPrintData(db, session.cur_comp, *notes, filter);
    if (!data)
        return data.refusal();
    out.data = *data;
    return out;
}

} // namespace

bool isListReport(const QString& name)
{
    // Matches the name exactly against the report table.
    return std::any_of(listReports().cbegin(), listReports().cend(), [&](const ListReport& r) { return r.name == name; });
}

int listReportCommand(QCommandLineParser& parser, Io& io)
{
    // value(0) is empty when there are no positional arguments, which matches no report and falls
    // into the usage error below.
    const QString name = parser.positionalArguments().value(0);
    const auto report = std::find_if(
        listReports().cbegin(), listReports().cend(), [&](const ListReport& r) { return r.name == name; });
    // Exactly one positional argument is accepted; any extra argument prints the general usage and
    // exits 2.
    if (report == listReports().cend() || parser.positionalArguments().size() != 1) {
        io.err << u"usage: korvessa-cli report analysis|chart|open-items|cash-flow|petty-cash|bank-statement|funds-forecast|notes|unpaid-notes …"_s
               << Qt::endl;
        return 2;
    }
    const QString usage = u"usage: korvessa-cli "_s + report->usage + u" [--format csv|json|pdf|xlsx] [-o FILE]"_s;
    for (const QString& option : report->required) {
        if (!parser.isSet(option)) {
            io.err << usage << Qt::endl;
            return 2;
        }
    }
    for (const QString& option : knownOptions()) {
        if (parser.isSet(option) && !report->options.contains(option)) {
            io.err << u"report "_s << name << u" has no option --"_s << option << Qt::endl;
            return 2;
        }
    }
    // The choices an option takes.
    const QList<std::pair<QString, QStringList>> choices = { { u"kind"_s, { u"revenue"_s, u"cost"_s, u"expense"_s } },
        { u"by"_s, { u"counterparty"_s, u"account"_s } }, { u"type"_s, { u"receivable"_s, u"payable"_s } } };
    // Choices are checked only for options that are set; unset ones take the defaults of the
    // output functions.
    for (const auto& [option, values] : choices) {
        if (parser.isSet(option) && !values.contains(parser.value(option))) {
            io.err << u"--"_s << option << u" takes "_s << values.join(u'|') << Qt::endl;
            return 2;
        }
    }
    // Any value other than the four formats, including an empty one, exits 2.
    const QString format = parser.value(u"format"_s);
    if (format != u"csv"_s && format != u"json"_s && format != u"pdf"_s && format != u"xlsx"_s) {
        io.err << u"unknown format: "_s << format << Qt::endl;
        return 2;
    }
    // PDF and XLSX are binary, so they are only written to a file and never to stdout.
    if ((format == u"pdf"_s || format == u"xlsx"_s) && !parser.isSet(u"output"_s)) {
        io.err << format << u" needs -o FILE"_s << Qt::endl;
        return 2;
    }
    // Unlike the argument errors this exits 1, since the arguments are valid but main did not
    // create a QGuiApplication.
    if (format == u"pdf"_s && !qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        io.err << u"pdf output needs the program's graphical application"_s << Qt::endl;
        return 1;
    }

    // The program code passed to openSignedIn for the sign-in; for analysis it depends on --kind,
    // and the final else covers funds-forecast, the only table entry not matched above.
    QString program;
    if (name == u"analysis"_s)
        program = parser.value(u"kind"_s) == u"revenue"_s ? u"F09"_s
            : parser.value(u"kind"_s) == u"cost"_s       ? u"F10"_s
                                                          : u"F11"_s;
    else if (name == u"chart"_s)
        program = u"F08"_s;
    else if (name == u"open-items"_s)
        program = u"F12"_s;
    else if (name == u"cash-flow"_s)
        program = u"F13"_s;
    else if (name == u"petty-cash"_s)
        program = u"B503"_s;
    else if (name == u"bank-statement"_s)
        program = u"B504"_s;
    else if (name == u"notes"_s)
        program = u"B501"_s;
    else if (name == u"unpaid-notes"_s)
        program = u"B502"_s;
    else
        program = u"B506"_s;

    // Sign-in happens only after every argument check has passed; a failure exits 1.
    auto signedIn = openSignedIn(parser, program, io);
    if (!signedIn)
        return 1;
    const QSqlDatabase& db = signedIn->db;
    const Session& session = signedIn->session;
    // The reports of the vouchers' figures say when the posted summaries lag
    // behind them: the analyses and the cash flow over their months, the
    // open items from the first month on.
    if (name == u"analysis"_s || name == u"cash-flow"_s)
        printStaleNotice(io, db, session.cur_comp, parser.value(u"from"_s), parser.value(u"to"_s));
    else if (name == u"open-items"_s)
        printStaleNotice(io, db, session.cur_comp, QString(), parser.value(u"to"_s), bookchanges::Figures::Vouchers);
    // Same dispatch order as the program codes above; funds-forecast is the fallthrough.
    Result<Output> out = name == u"analysis"_s ? analysisOutput(parser, db, session)
        : name == u"chart"_s                   ? chartOutput(parser, db, session)
        : name == u"open-items"_s              ? openItemsOutput(parser, db, session)
        : name == u"cash-flow"_s               ? cashFlowOutput(parser, db, session)
        : name == u"petty-cash"_s              ? pettyCashOutput(parser, db, session)
        : name == u"bank-statement"_s          ? bankStatementOutput(parser, db, session)
        : name == u"notes"_s                   ? notesOutput(parser, db, session)
        : name == u"unpaid-notes"_s            ? unpaidNotesOutput(parser, db, session)
                                               : forecastOutput(parser, db, session);
    if (!out) {
        printRefusal(io, out.refusal());
        return 1;
    }

    // Empty when -o is unset, which for the text formats means writing to stdout.
    const QString file = parser.isSet(u"output"_s) ? absolute(io, parser.value(u"output"_s)) : QString();
    if (format == u"pdf"_s) {
        // The report's print data is laid out with templates from templateDir; layout and export
        // refusals each exit 1.
        auto document = print::Document::layout(print::toPrintReport(out->data), templateDir(io));
        if (!document) {
            printRefusal(io, document.refusal());
            return 1;
        }
        if (Status s = print::exportPdf(**document, file); !s) {
            printRefusal(io, s.refusal());
            return 1;
        }
        // The page count goes to stderr, naming the path as it was given on the command line.
        io.err << parser.value(u"output"_s) << u": "_s << (*document)->pageCount() << u" pages"_s << Qt::endl;
        return 0;
    }
    if (format == u"xlsx"_s) {
        if (Status s = print::exportXlsx(print::toPrintReport(out->data), file); !s) {
            printRefusal(io, s.refusal());
            return 1;
        }
        return 0;
    }
    // Reached only for csv or json, because the format check above left no other value.
    const QByteArray bytes = format == u"json"_s ? jsonText(*out) : csvText(*out);
    if (file.isEmpty()) {
        io.out << QString::fromUtf8(bytes);
        // The exit code comes from outputWritten.
        return outputWritten(io);
    }
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed or
    // short write leaves any existing file unchanged.
    QSaveFile target(file);
    if (!target.open(QIODevice::WriteOnly) || target.write(bytes) != bytes.size() || !target.commit()) {
        io.err << u"cannot write "_s << parser.value(u"output"_s) << u": "_s << target.errorString() << Qt::endl;
        return 1;
    }
    return 0;
}

} // namespace korvessa::cli
