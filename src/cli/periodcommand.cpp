#include "cli/commands.h"
#include "core/ledger/periods.h"

namespace korvessa::cli {

using namespace Qt::StringLiterals;

void periodOptions(QCommandLineParser& parser)
{
    addSignInOptions(parser);
    parser.addOption({ u"through"_s, u"The month, yyyy/MM."_s, u"month"_s });
    parser.addOption({ u"reason"_s, u"Why the months are reopened (required by reopen)."_s, u"text"_s });
    parser.addPositionalArgument(u"action"_s, u"close, reopen or show."_s);
}

int periodCommand(QCommandLineParser& parser, Io& io)
{
    const QStringList args = parser.positionalArguments();
    const QString action = args.value(0);
    if (args.size() != 1 || !QStringList { u"close"_s, u"reopen"_s, u"show"_s }.contains(action)) {
        io.err << u"usage: korvessa-cli period close --through yyyy/MM | reopen --through yyyy/MM --reason TEXT | show"_s
               << Qt::endl;
        return 2;
    }
    const QString month = parser.value(u"through"_s);
    if (action != u"show"_s) {
        if (Status s = periods::checkMonth(month); !s) {
            io.err << u"--through: "_s << s.refusal().text << Qt::endl;
            return 2;
        }
    }
    if (action == u"reopen"_s && parser.value(u"reason"_s).trimmed().isEmpty()) {
        io.err << u"--reason: 請輸入重新開帳的原因！"_s << Qt::endl;
        return 2;
    }
    auto signedIn = openSignedIn(parser, QString::fromLatin1(periods::kProgramCode), io);
    if (!signedIn)
        return 1;
    const QSqlDatabase& db = signedIn->db;
    const Session& session = signedIn->session;
    if (action != u"show"_s && !session.rights.can_save) {
        io.err << u"沒有存檔的權限!"_s << Qt::endl;
        return 1;
    }
    Status done;
    if (action == u"close"_s)
        done = periods::close(db, session.cur_comp, month, session.cur_user);
    else if (action == u"reopen"_s)
        done = periods::reopen(db, session.cur_comp, month, session.cur_user, parser.value(u"reason"_s));
    if (!done) {
        printRefusal(io, done.refusal());
        return 1;
    }
    auto through = periods::closedThrough(db, session.cur_comp);
    if (!through) {
        printRefusal(io, through.refusal());
        return 1;
    }
    io.out << u"closed through: "_s << (through->isEmpty() ? u"none"_s : *through) << Qt::endl;
    if (action == u"show"_s) {
        auto history = periods::history(db, session.cur_comp);
        if (!history) {
            printRefusal(io, history.refusal());
            return 1;
        }
        for (const periods::Change& c : std::as_const(*history)) {
            io.out << c.at << u'\t' << c.action << u'\t' << c.month << u'\t'
                   << (c.closedThrough.isEmpty() ? u"-"_s : c.closedThrough) << u'\t' << c.user;
            if (!c.reason.isEmpty())
                io.out << u'\t' << c.reason;
            io.out << u'\n';
        }
    }
    return outputWritten(io);
}

} // namespace korvessa::cli
