#include "cli/commands.h"
#include "core/common/csv.h"
#include "core/db/audit.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace korvessa::cli {

using namespace Qt::StringLiterals;

void auditOptions(QCommandLineParser& parser)
{
    addSignInOptions(parser);
    parser.addOption({ u"from"_s, u"list: changes from this day, yyyy/MM/dd."_s, u"date"_s });
    parser.addOption({ u"to"_s, u"list: changes up to this day, yyyy/MM/dd."_s, u"date"_s });
    parser.addOption({ u"table"_s, u"list: changes of this table only."_s, u"table"_s });
    parser.addOption({ u"format"_s, u"list: csv (default) or json."_s, u"format"_s, u"csv"_s });
    parser.addPositionalArgument(u"action"_s, u"verify or list."_s);
}

namespace {

const QStringList kColumns
    = { u"seq"_s, u"time"_s, u"user"_s, u"program"_s, u"table"_s, u"key"_s, u"before"_s, u"after"_s, u"hash"_s };

QJsonValue jsonOf(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return QJsonValue::Null;
    return QJsonDocument::fromJson(bytes).object();
}

} // namespace

int auditCommand(QCommandLineParser& parser, Io& io)
{
    const QStringList args = parser.positionalArguments();
    const QString action = args.value(0);
    if (args.size() != 1 || (action != u"verify"_s && action != u"list"_s)) {
        io.err << u"usage: korvessa-cli audit verify | list [--from D] [--to D] [--table T] [--format csv|json]"_s
               << Qt::endl;
        return 2;
    }
    const QString format = parser.value(u"format"_s);
    if (format != u"csv"_s && format != u"json"_s) {
        io.err << u"--format must be csv or json"_s << Qt::endl;
        return 2;
    }
    for (const QString& option : { u"from"_s, u"to"_s }) {
        const QString value = parser.value(option);
        if (!value.isEmpty() && !QDate::fromString(value, u"yyyy/MM/dd"_s).isValid()) {
            io.err << u"--"_s << option << u": 日期格式錯誤 (yyyy/MM/dd)"_s << Qt::endl;
            return 2;
        }
    }
    auto signedIn = openSignedIn(parser, u"A04"_s, io);
    if (!signedIn)
        return 1;
    const QString comp = signedIn->session.cur_comp;
    if (action == u"verify"_s) {
        auto checked = audit::verify(signedIn->db, comp);
        if (!checked) {
            printRefusal(io, checked.refusal());
            return 1;
        }
        if (!checked->intact()) {
            io.out << u"audit trail broken at entry "_s << *checked->broken << u": "_s << checked->fault << Qt::endl;
            outputWritten(io);
            return 1;
        }
        io.out << u"audit trail intact: "_s << checked->entries << u" entries"_s << Qt::endl;
        return outputWritten(io);
    }
    auto list = audit::list(
        signedIn->db, comp, { parser.value(u"from"_s), parser.value(u"to"_s), parser.value(u"table"_s) });
    if (!list) {
        printRefusal(io, list.refusal());
        return 1;
    }
    if (format == u"json"_s) {
        QJsonArray array;
        for (const audit::Entry& e : std::as_const(*list)) {
            array.append(QJsonObject { { u"seq"_s, e.seq }, { u"time"_s, e.time }, { u"user"_s, e.user },
                { u"program"_s, e.program }, { u"table"_s, e.table }, { u"key"_s, e.key },
                { u"before"_s, jsonOf(e.before) }, { u"after"_s, jsonOf(e.after) }, { u"hash"_s, e.hash } });
        }
        io.out << QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Indented));
        return outputWritten(io);
    }
    io.out << kColumns.join(u',') << u'\n';
    for (const audit::Entry& e : std::as_const(*list)) {
        const QStringList fields = { QString::number(e.seq), e.time, e.user, e.program, e.table, e.key,
            QString::fromUtf8(e.before), QString::fromUtf8(e.after), e.hash };
        QStringList quoted;
        for (const QString& f : fields)
            quoted.append(csv::quote(f));
        io.out << quoted.join(u',') << u'\n';
    }
    return outputWritten(io);
}

} // namespace korvessa::cli
