#include "cli/commands.h"

#include "core/common/csv.h"
#include "core/ledger/posting.h"
#include "core/reports/balancesheet.h"
#include "core/reports/incomestatement.h"
#include "core/reports/trialbalance.h"
#include "core/reports/workrows.h"
#include "print/report.h"
#include "print/reportdata.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <cerrno>
#include <optional>

namespace korvessa::cli {

using namespace Qt::StringLiterals;

namespace {

// The templates beside the program, or in the working folder.
QString templateDir(const Io& io)
{
    const QString here = QDir(io.workDir).filePath(u"templates"_s);
    if (QFileInfo(here).isDir())
        return here;
    return QDir(QCoreApplication::applicationDirPath()).filePath(u"templates"_s);
}

QString absolute(const Io& io, const QString& name)
{
    return QFileInfo(name).isAbsolute() ? name : QDir(io.workDir).filePath(name);
}

// An output column: its header, the work-row column it comes from and
// whether JSON writes it as a number.
struct OutColumn {
    QString header;
    QString source;
    bool number = false;
};

const QList<OutColumn> kTrialBalance = { { u"account"_s, u"P03"_s }, { u"name"_s, u"P04"_s },
    { u"period_debit"_s, u"P05"_s, true }, { u"debit_count"_s, u"P06"_s, true }, { u"period_credit"_s, u"P07"_s, true },
    { u"credit_count"_s, u"P08"_s, true }, { u"cumulative_debit"_s, u"P09"_s, true },
    { u"cumulative_credit"_s, u"P10"_s, true } };
const QList<OutColumn> kIncomeStatement = { { u"account"_s, u"P02"_s }, { u"name"_s, u"P04"_s },
    { u"category"_s, u"P07"_s }, { u"sub_category"_s, u"P08"_s }, { u"period"_s, u"P05"_s, true },
    { u"year_to_date"_s, u"P06"_s, true } };
const QList<OutColumn> kBalanceSheet = { { u"account"_s, u"P02"_s }, { u"name"_s, u"P04"_s },
    { u"category"_s, u"P07"_s }, { u"sub_category"_s, u"P08"_s }, { u"amount"_s, u"P05"_s, true },
    { u"signed"_s, u"P06"_s, true } };

QByteArray csvText(const QList<OutColumn>& columns, const QList<QVariantMap>& rows)
{
    QStringList headers;
    for (const OutColumn& c : columns)
        headers.append(c.header);
    QString text = csv::line(headers) + u'\n';
    for (const QVariantMap& r : rows) {
        QStringList fields;
        for (const OutColumn& c : columns)
            fields.append(r.value(c.source).toString());
        text += csv::line(fields) + u'\n';
    }
    return text.toUtf8();
}

QByteArray jsonText(const QList<OutColumn>& columns, const QList<QVariantMap>& rows)
{
    QJsonArray list;
    for (const QVariantMap& r : rows) {
        QJsonObject o;
        for (const OutColumn& c : columns) {
            if (c.number)
                o.insert(c.header, reports::numberOf(r.value(c.source)));
            else
                o.insert(c.header, r.value(c.source).toString());
        }
        list.append(o);
    }
    return QJsonDocument(list).toJson(QJsonDocument::Indented);
}

// What a report computed: its rows for CSV and JSON and its print data.
struct Computed {
    QList<OutColumn> columns;
    QList<QVariantMap> rows;
    reports::ReportData data;
};

} // namespace

bool reportNeedsGui(const QStringList& args)
{
    if (args.value(0) != u"report"_s)
        return false;
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args.at(i) == u"--format=pdf"_s || ((args.at(i) == u"--format"_s) && args.value(i + 1) == u"pdf"_s))
            return true;
    }
    return false;
}

void reportOptions(QCommandLineParser& parser)
{
    addSignInOptions(parser);
    parser.addOption({ u"from"_s, u"The first month yyyy/MM, or date yyyy/MM/dd (ledgers, journal, cash book)."_s, u"period"_s });
    parser.addOption({ u"to"_s, u"The last month (the balance sheet: the as-of month) yyyy/MM, or date yyyy/MM/dd."_s,
        u"period"_s });
    parser.addOption({ u"format"_s, u"csv (default), json, pdf or xlsx."_s, u"format"_s, u"csv"_s });
    parser.addOption({ { u"o"_s, u"output"_s },
        u"Write to FILE instead of the standard output (required for pdf and xlsx)."_s, u"FILE"_s });
    parser.addOption({ u"detail"_s, u"trial-balance, pdf: print the account lines under each general account (是否列印明細)."_s });
    parser.addOption({ u"department"_s,
        u"income-statement, balance-sheet: only the rows posted under department D; ledger: only its lines."_s, u"D"_s });
    parser.addOption({ u"form"_s, u"balance-sheet, pdf: report (報告式, default) or account (帳戶式)."_s, u"form"_s,
        u"report"_s });
    parser.addOption({ u"account-from"_s, u"ledger, general-ledger: the first account."_s, u"A"_s });
    parser.addOption({ u"account-to"_s, u"ledger, general-ledger: the last account (4 digits take their 7-digit accounts)."_s, u"A"_s });
    parser.addOption({ u"voucher-from"_s, u"journal: the first voucher number."_s, u"N"_s });
    parser.addOption({ u"voucher-to"_s, u"journal: the last voucher number."_s, u"N"_s });
    parser.addOption({ u"kind"_s, u"analysis: revenue (收入分析), cost (成本分析) or expense (費用分析)."_s, u"kind"_s });
    parser.addOption({ u"by"_s, u"open-items: counterparty (對象別, default) or account (會計科目別)."_s, u"by"_s });
    parser.addOption({ u"date"_s, u"funds-forecast: the base date yyyy/MM/dd."_s, u"date"_s });
    parser.addOption({ u"bank-from"_s, u"notes, unpaid-notes, bank-statement, funds-forecast: the first bank."_s, u"B"_s });
    parser.addOption({ u"bank-to"_s, u"notes, unpaid-notes, bank-statement, funds-forecast: the last bank."_s, u"B"_s });
    parser.addOption({ u"type"_s, u"notes, unpaid-notes: receivable (應收票據, default) or payable (應付票據)."_s, u"type"_s });
    parser.addOption({ u"state"_s, u"notes: only notes in this state (未處理, 託收, 兌現 …)."_s, u"state"_s });
    parser.addOption({ u"received-from"_s, u"unpaid-notes: the first date received (收票日期)."_s, u"date"_s });
    parser.addOption({ u"received-to"_s, u"unpaid-notes: the last date received."_s, u"date"_s });
    parser.addPositionalArgument(u"report"_s,
        u"The report: trial-balance, income-statement, balance-sheet, ledger, general-ledger, journal, cash-book, analysis, chart, open-items, cash-flow, notes, unpaid-notes, petty-cash, bank-statement or funds-forecast."_s);
}

int reportCommand(QCommandLineParser& parser, Io& io)
{
    const QStringList args = parser.positionalArguments();
    const QString which = args.value(0);
    if (args.size() == 1
        && (which == u"ledger"_s || which == u"general-ledger"_s || which == u"journal"_s || which == u"cash-book"_s))
        return lineReportCommand(parser, io);
    if (args.size() == 1 && isListReport(which))
        return listReportCommand(parser, io);
    const QString usage = u"usage: korvessa-cli report trial-balance --from yyyy/MM --to yyyy/MM [--detail]\n"
                          "       korvessa-cli report income-statement --from yyyy/MM --to yyyy/MM [--department D]\n"
                          "       korvessa-cli report balance-sheet --to yyyy/MM [--department D] [--form report|account]\n"
                          "       each [--format csv|json|pdf|xlsx] [-o FILE]"_s;
    const bool needsFrom = which != u"balance-sheet"_s;
    if (args.size() != 1
        || (which != u"trial-balance"_s && which != u"income-statement"_s && which != u"balance-sheet"_s)
        || (needsFrom && !parser.isSet(u"from"_s)) || !parser.isSet(u"to"_s)) {
        io.err << usage << Qt::endl;
        return 2;
    }
    for (const QString& option : { u"account-from"_s, u"account-to"_s, u"voucher-from"_s, u"voucher-to"_s }) {
        if (parser.isSet(option)) {
            io.err << u"report "_s << which << u" has no option --"_s << option << Qt::endl;
            return 2;
        }
    }
    const QString format = parser.value(u"format"_s);
    if (format != u"csv"_s && format != u"json"_s && format != u"pdf"_s && format != u"xlsx"_s) {
        io.err << u"unknown format: "_s << format << Qt::endl;
        return 2;
    }
    const QString formName = parser.value(u"form"_s);
    if (formName != u"report"_s && formName != u"account"_s) {
        io.err << u"unknown form: "_s << formName << Qt::endl;
        return 2;
    }
    if (format == u"pdf"_s || format == u"xlsx"_s) {
        if (!parser.isSet(u"output"_s)) {
            io.err << format << u" needs -o FILE"_s << Qt::endl;
            return 2;
        }
    }
    if (format == u"pdf"_s && !qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        io.err << u"pdf output needs the program's graphical application"_s << Qt::endl;
        return 1;
    }
    // The months checked as post checks them; then compared as text, as
    // the windows' are.
    const QString from = parser.value(u"from"_s).trimmed();
    const QString to = parser.value(u"to"_s).trimmed();
    for (const QString& month : { from, to }) {
        if (month.isEmpty() && !needsFrom)
            continue;
        if (Status s = posting::checkMonth(month); !s) {
            io.err << month << u": "_s << s.refusal().text << Qt::endl;
            return 2;
        }
    }
    if (!from.isEmpty() && to < from) {
        io.err << u"the last month comes before the first"_s << Qt::endl;
        return 2;
    }
    const QString programCode = which == u"trial-balance"_s ? u"F01"_s
        : which == u"income-statement"_s                   ? (parser.isSet(u"department"_s) ? u"F05P"_s : u"F05"_s)
                                                           : (parser.isSet(u"department"_s) ? u"F06P"_s : u"F06"_s);
    auto signedIn = openSignedIn(parser, programCode, io);
    if (!signedIn)
        return 1;
    const QSqlDatabase& db = signedIn->db;
    const Session& session = signedIn->session;
    const QString department = parser.value(u"department"_s);
    const QString comp = session.cur_comp;
    const QString user = session.cur_user;
    // The trial balance and the balance sheet add up every month to the
    // last; the income statement the year to date.
    printStaleNotice(io, db, comp, which == u"income-statement"_s ? QString(to.left(4) + u"/01"_s) : QString(), to);

    auto computeRows = [&]() -> Result<Computed> {
        Computed c;
        if (which == u"trial-balance"_s) {
            auto counts = reports::trialbalance::compute(db, comp, user, from, to);
            if (!counts)
                return counts.refusal();
            auto data = reports::trialbalance::printData(db, comp, user, from, to, parser.isSet(u"detail"_s));
            if (!data)
                return data.refusal();
            auto rows = reports::readRows(db, reports::trialbalance::key(comp, user), reports::WorkTable::Report1, u"P03, P04"_s);
            if (!rows)
                return rows.refusal();
            return Computed { kTrialBalance, *rows, *data };
        }
        if (which == u"income-statement"_s) {
            auto totals = reports::incomestatement::compute(db, comp, user, from, to, department);
            if (!totals)
                return totals.refusal();
            auto data = reports::incomestatement::printData(db, comp, user, from, to, department, *totals);
            if (!data)
                return data.refusal();
            auto rows = reports::readRows(db, reports::incomestatement::key(comp, user), reports::WorkTable::Report1, u"P02, P04"_s);
            if (!rows)
                return rows.refusal();
            return Computed { kIncomeStatement, *rows, *data };
        }
        auto totals = reports::balancesheet::compute(db, comp, user, to, department);
        if (!totals)
            return totals.refusal();
        // The hidden from-month of the window is the current month.
        auto data = reports::balancesheet::printData(db, comp, user, from.isEmpty() ? to : from, to, department, *totals,
            formName == u"account"_s ? reports::balancesheet::Form::Account : reports::balancesheet::Form::Report);
        if (!data)
            return data.refusal();
        auto rows = reports::readRows(
            db, reports::balancesheet::key(comp, user), reports::WorkTable::Report1, reports::balancesheet::rowsOrder());
        if (!rows)
            return rows.refusal();
        return Computed { kBalanceSheet, *rows, *data };
    };
    // A report's refill and the reading of its rows are one unit: another
    // run by the same user at the same time cannot slip its rows in between.
    const reports::WorkKey owner = which == u"trial-balance"_s ? reports::trialbalance::key(comp, user)
        : which == u"income-statement"_s                      ? reports::incomestatement::key(comp, user)
                                                               : reports::balancesheet::key(comp, user);
    std::optional<Computed> result;
    Status done = reports::withOwnRows(db, owner, [&]() -> Status {
        auto rows = computeRows();
        if (!rows)
            return rows.refusal();
        result = std::move(*rows);
        return {};
    });
    Result<Computed> computed = done ? Result<Computed>(std::move(*result)) : Result<Computed>(done.refusal());
    if (!computed) {
        printRefusal(io, computed.refusal());
        return 1;
    }

    const QString name = parser.value(u"output"_s);
    if (format == u"pdf"_s) {
        auto document = print::Document::layout(print::toPrintReport(computed->data), templateDir(io));
        if (!document) {
            printRefusal(io, document.refusal());
            return 1;
        }
        // The system's reason when the file cannot be written at all.
        QFile target(absolute(io, name));
        if (!target.open(QIODevice::WriteOnly)) {
            io.err << u"cannot write "_s << name << u": "_s << target.errorString() << Qt::endl;
            return 1;
        }
        target.close();
        errno = 0;
        if (Status s = print::exportPdf(**document, absolute(io, name)); !s) {
            const int reason = errno;
            printRefusal(io, s.refusal());
            if (reason != 0)
                io.err << qt_error_string(reason) << Qt::endl;
            return 1;
        }
        io.err << name << u": "_s << (*document)->pageCount() << u" pages, "_s << computed->rows.size() << u" rows"_s
               << Qt::endl;
        return 0;
    }
    if (format == u"xlsx"_s) {
        if (Status s = print::exportXlsx(print::toPrintReport(computed->data), absolute(io, name)); !s) {
            printRefusal(io, s.refusal());
            return 1;
        }
        return 0;
    }

    const QByteArray bytes
        = format == u"json"_s ? jsonText(computed->columns, computed->rows) : csvText(computed->columns, computed->rows);
    if (!parser.isSet(u"output"_s)) {
        io.out << QString::fromUtf8(bytes);
        return outputWritten(io);
    }
    QSaveFile file(absolute(io, name));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        io.err << u"cannot write "_s << name << u": "_s << file.errorString() << Qt::endl;
        return 1;
    }
    return 0;
}

} // namespace korvessa::cli
