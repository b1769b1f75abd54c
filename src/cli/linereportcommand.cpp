#include "cli/commands.h"

#include "core/common/csv.h"
#include "core/reports/journal.h"
#include "core/reports/ledgers.h"
#include "core/reports/rowstream.h"
#include "core/reports/workrows.h"
#include "print/report.h"
#include "print/reportdata.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <functional>

namespace korvessa::cli {

using namespace Qt::StringLiterals;

namespace {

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

// One record of the text formats: the values in the header's order.
using Record = QVariantList;

// The ledgers: a first record per account for its balance brought forward
// (voucher empty, summary "上期結轉"), then one a line.
const QStringList kLedgerHeader
    = { u"account"_s, u"name"_s, u"date"_s, u"voucher"_s, u"summary"_s, u"debit"_s, u"credit"_s, u"balance"_s };
const QStringList kJournalHeader
    = { u"date"_s, u"voucher"_s, u"account"_s, u"name"_s, u"summary"_s, u"debit"_s, u"credit"_s };
const QStringList kCashHeader
    = { u"date"_s, u"voucher"_s, u"account"_s, u"name"_s, u"summary"_s, u"debit"_s, u"credit"_s, u"balance"_s };

// Writes records as they come, to a file (replaced only when complete) or
// the standard output.
class Writer {
public:
    Writer(Io& io, const QString& format, const QStringList& header, const QString& fileName)
        : m_io(io)
        , m_json(format == u"json"_s)
        , m_header(header)
    {
        if (!fileName.isEmpty()) {
            m_file = std::make_unique<QSaveFile>(fileName);
            m_ok = m_file->open(QIODevice::WriteOnly);
        }
        write(m_json ? u"[\n"_s : csv::line(header) + u'\n');
    }

    bool ok() const { return m_ok; }
    QString error() const { return m_file ? m_file->errorString() : QString(); }

    void add(const Record& record)
    {
        if (!m_json) {
            QStringList fields;
            for (const QVariant& v : record)
                fields.append(print::plainText(v));
            write(csv::line(fields) + u'\n');
            return;
        }
        QJsonObject o;
        for (qsizetype i = 0; i < m_header.size(); ++i) {
            const QVariant& v = record.at(i);
            if (v.typeId() == QMetaType::Double)
                o.insert(m_header.at(i), v.toDouble());
            else
                o.insert(m_header.at(i), v.toString());
        }
        write((m_first ? u"  "_s : u",\n  "_s) + QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)));
        m_first = false;
    }

    bool finish()
    {
        if (m_json)
            write(m_first ? u"]\n"_s : u"\n]\n"_s);
        if (!m_file) {
            m_io.out.flush();
            return true;
        }
        m_ok = m_ok && m_file->commit();
        return m_ok;
    }

private:
    void write(const QString& text)
    {
        if (!m_file) {
            m_io.out << text;
            return;
        }
        const QByteArray bytes = text.toUtf8();
        if (m_ok && m_file->write(bytes) != bytes.size())
            m_ok = false;
    }

    Io& m_io;
    bool m_json = false;
    QStringList m_header;
    std::unique_ptr<QSaveFile> m_file;
    bool m_ok = true;
    bool m_first = true;
};

// Reads the stream block by block, handing each row to `each`.
Status forEachRow(reports::RowStream& stream, const std::function<void(const QVariantMap&)>& each)
{
    if (Status s = stream.seek({}); !s)
        return s;
    for (;;) {
        auto block = stream.next(2000);
        if (!block)
            return block.refusal();
        if (block->isEmpty())
            return Status::success();
        for (const QVariantMap& row : *block)
            each(row);
    }
}

} // namespace

int lineReportCommand(QCommandLineParser& parser, Io& io)
{
    const QString report = parser.positionalArguments().value(0);
    struct Kind {
        QString name;
        QString program;
        QString usage;
    };
    static const QList<Kind> kinds = {
        { u"ledger"_s, u"F02"_s,
            u"report ledger --from yyyy/MM/dd --to yyyy/MM/dd [--account-from A] [--account-to A] [--department D]"_s },
        { u"general-ledger"_s, u"F07"_s,
            u"report general-ledger --from yyyy/MM/dd --to yyyy/MM/dd [--account-from A] [--account-to A]"_s },
        { u"journal"_s, u"F03"_s, u"report journal --from yyyy/MM/dd --to yyyy/MM/dd [--voucher-from N] [--voucher-to N]"_s },
        { u"cash-book"_s, u"F04"_s, u"report cash-book --from yyyy/MM/dd --to yyyy/MM/dd"_s },
    };
    const auto kind = std::find_if(kinds.cbegin(), kinds.cend(), [&](const Kind& k) { return k.name == report; });
    const QString format = parser.value(u"format"_s);
    if (kind == kinds.cend() || parser.positionalArguments().size() != 1 || !parser.isSet(u"from"_s)
        || !parser.isSet(u"to"_s)) {
        io.err << u"usage: korvessa-cli "_s << (kind == kinds.cend() ? kinds.first().usage : kind->usage)
               << u" [--format csv|json|pdf|xlsx] [-o FILE]"_s << Qt::endl;
        return 2;
    }
    // Options that do not belong to this report are refused, not ignored.
    QStringList allowed;
    if (report == u"ledger"_s)
        allowed = { u"account-from"_s, u"account-to"_s, u"department"_s };
    else if (report == u"general-ledger"_s)
        allowed = { u"account-from"_s, u"account-to"_s };
    else if (report == u"journal"_s)
        allowed = { u"voucher-from"_s, u"voucher-to"_s };
    for (const QString& option :
        { u"account-from"_s, u"account-to"_s, u"department"_s, u"voucher-from"_s, u"voucher-to"_s, u"detail"_s,
            u"form"_s }) {
        if (parser.isSet(option) && !allowed.contains(option)) {
            io.err << u"report "_s << report << u" has no option --"_s << option << Qt::endl;
            return 2;
        }
    }
    if (format != u"csv"_s && format != u"json"_s && format != u"pdf"_s && format != u"xlsx"_s) {
        io.err << u"unknown format: "_s << format << Qt::endl;
        return 2;
    }
    const bool printed = format == u"pdf"_s || format == u"xlsx"_s;
    if (printed && !parser.isSet(u"output"_s)) {
        io.err << format << u" needs -o FILE"_s << Qt::endl;
        return 2;
    }
    if (format == u"pdf"_s && !qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        io.err << u"pdf output needs the program's graphical application"_s << Qt::endl;
        return 1;
    }

    auto signedIn = openSignedIn(parser, kind->program, io);
    if (!signedIn)
        return 1;
    const QSqlDatabase& db = signedIn->db;
    const Session& session = signedIn->session;
    const QString from = parser.value(u"from"_s);
    const QString to = parser.value(u"to"_s);
    // The journal lists its days alone; the ledgers and the cash book start
    // from the balance brought forward.
    printStaleNotice(io, db, session.cur_comp, report == u"journal"_s ? from : QString(), to,
        bookchanges::Figures::Vouchers);

    // The print data, computing the ledgers' work rows first as their
    // windows do.
    Result<reports::ReportData> data = Refusal::rule(QString(), QString());
    const bool isLedger = report == u"ledger"_s || report == u"general-ledger"_s;
    const auto ledgerKind = report == u"ledger"_s ? reports::ledger::Kind::Subsidiary : reports::ledger::Kind::General;
    const reports::LineFilter lineFilter { from, to, parser.value(u"voucher-from"_s), parser.value(u"voucher-to"_s) };
    if (isLedger) {
        const reports::ledger::Filter filter { from, to, parser.value(u"account-from"_s).remove(u'-'),
            parser.value(u"account-to"_s).remove(u'-'), parser.value(u"department"_s) };
        auto counts = reports::ledger::compute(db, ledgerKind, session.cur_comp, session.cur_user, filter);
        if (!counts) {
            printRefusal(io, counts.refusal());
            return 1;
        }
        data = reports::ledger::printData(db, ledgerKind, session.cur_comp, session.cur_user, filter);
    } else if (report == u"journal"_s) {
        data = reports::journal::printData(db, session.cur_comp, lineFilter);
    } else {
        data = reports::cashbook::printData(db, session.cur_comp, lineFilter);
    }
    if (!data) {
        printRefusal(io, data.refusal());
        return 1;
    }

    const QString output = parser.isSet(u"output"_s) ? absolute(io, parser.value(u"output"_s)) : QString();
    if (format == u"pdf"_s) {
        auto document = print::Document::layout(print::toPrintReport(*data), templateDir(io));
        if (!document) {
            printRefusal(io, document.refusal());
            return 1;
        }
        if (Status s = print::exportPdf(**document, output); !s) {
            printRefusal(io, s.refusal());
            return 1;
        }
        io.err << parser.value(u"output"_s) << u": "_s << (*document)->pageCount() << u" pages"_s << Qt::endl;
        return 0;
    }
    if (format == u"xlsx"_s) {
        if (Status s = print::exportXlsx(print::toPrintReport(*data), output); !s) {
            printRefusal(io, s.refusal());
            return 1;
        }
        return 0;
    }

    // The text formats, written as the rows are read.
    reports::RowStream* lines = nullptr;
    for (const reports::DataRows& source : data->sources)
        if (source.stream)
            lines = source.stream.get();
    const QStringList header = isLedger ? kLedgerHeader : report == u"journal"_s ? kJournalHeader : kCashHeader;
    Writer writer(io, format, header, output);
    Status read;
    if (isLedger) {
        read = forEachRow(*lines, [&](const QVariantMap& r) {
            if (r.value(u"first"_s).toBool())
                writer.add({ r.value(u"account"_s), r.value(u"name"_s), from, QString(), u"上期結轉"_s,
                    r.value(u"brought"_s).toDouble() >= 0 ? r.value(u"brought"_s).toDouble() : 0.0,
                    r.value(u"brought"_s).toDouble() < 0 ? -r.value(u"brought"_s).toDouble() : 0.0,
                    r.value(u"brought"_s) });
            if (r.value(u"line"_s).toBool())
                writer.add({ r.value(u"account"_s), r.value(u"name"_s), r.value(u"date"_s), r.value(u"voucher"_s),
                    r.value(u"summary"_s), r.value(u"debit"_s), r.value(u"credit"_s), r.value(u"balance"_s) });
        });
    } else if (report == u"journal"_s) {
        read = forEachRow(*lines, [&](const QVariantMap& r) {
            writer.add({ r.value(u"date"_s), r.value(u"voucher"_s), r.value(u"account"_s), r.value(u"name"_s),
                r.value(u"summary"_s), r.value(u"debit"_s), r.value(u"credit"_s) });
        });
    } else {
        const double brought = reports::numberOf(data->variables.value(u"tcash1"_s));
        writer.add({ from, QString(), reports::cashbook::cashAccount(db, session.cur_comp), QString(), u"上期結轉"_s,
            brought >= 0 ? brought : 0.0, brought < 0 ? -brought : 0.0, brought });
        read = forEachRow(*lines, [&](const QVariantMap& r) {
            writer.add({ r.value(u"date"_s), r.value(u"voucher"_s), r.value(u"account"_s), r.value(u"name"_s),
                r.value(u"summary"_s), r.value(u"debit"_s), r.value(u"credit"_s), r.value(u"balance"_s) });
        });
    }
    if (!read) {
        printRefusal(io, read.refusal());
        return 1;
    }
    if (!writer.finish()) {
        io.err << u"cannot write "_s << parser.value(u"output"_s) << u": "_s << writer.error() << Qt::endl;
        return 1;
    }
    return 0;
}

} // namespace korvessa::cli
