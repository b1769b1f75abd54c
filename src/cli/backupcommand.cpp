#include "cli/commands.h"
#include "core/app/backup.h"

#include <QDir>
#include <QElapsedTimer>

namespace korvessa::cli {

using namespace Qt::StringLiterals;

namespace {

// The connection link.txt names; backups use it as it is written, without
// the desktop program's fallback.
std::optional<ConnectionParams> linkedBooks(Io& io)
{
    const LinkSettings link = readLinkFile(QDir(io.workDir).filePath(u"link.txt"_s));
    if (const QString problem = linkProblem(link); !problem.isEmpty()) {
        io.err << problem << Qt::endl;
        return std::nullopt;
    }
    return link.params;
}

QString seconds(const QElapsedTimer& clock) { return QString::number(clock.elapsed() / 1000.0, 'f', 2); }

} // namespace

void backupOptions(QCommandLineParser& parser)
{
    parser.addOption({ { u"o"_s, u"output"_s },
        u"The backup file (default: a new file named by the date and time in backup/)."_s, u"FILE"_s });
}

int backupCommand(QCommandLineParser& parser, Io& io)
{
    if (!parser.positionalArguments().isEmpty()) {
        io.err << u"usage: korvessa-cli backup [-o FILE]"_s << Qt::endl;
        return 2;
    }
    const auto params = linkedBooks(io);
    if (!params)
        return 1;
    QString target = parser.value(u"output"_s);
    if (!target.isEmpty())
        target = QDir(io.workDir).absoluteFilePath(target);
    QElapsedTimer clock;
    clock.start();
    auto made = backup::makeBackup(*params, io.workDir, target);
    if (!made) {
        printRefusal(io, made.refusal());
        return 1;
    }
    io.out << made->file << Qt::endl;
    io.err << u"backed up "_s << made->bytes << u" bytes in "_s << seconds(clock) << u" s"_s << Qt::endl;
    return 0;
}

void restoreOptions(QCommandLineParser& parser)
{
    parser.addPositionalArgument(u"file"_s, u"The backup to restore."_s);
    parser.addOption({ u"yes"_s, u"Restore without asking."_s });
}

int restoreCommand(QCommandLineParser& parser, Io& io)
{
    const QStringList args = parser.positionalArguments();
    if (args.size() != 1) {
        io.err << u"usage: korvessa-cli restore FILE [--yes]"_s << Qt::endl;
        return 2;
    }
    const auto params = linkedBooks(io);
    if (!params)
        return 1;
    const QString file = QDir(io.workDir).absoluteFilePath(args.first());
    // Checked before the question, so that nobody confirms a broken file.
    if (Status s = backup::checkBackup(*params, file); !s) {
        printRefusal(io, s.refusal());
        return 1;
    }
    if (!parser.isSet(u"yes"_s)) {
        if (!io.confirm) {
            io.err << u"restore replaces the books: give --yes when there is no terminal to ask on"_s << Qt::endl;
            return 1;
        }
        if (!io.confirm(u"以 %1 還原帳冊？目前的帳冊會先另存一份備份。"_s.arg(file))) {
            io.err << u"not restored"_s << Qt::endl;
            return 1;
        }
    }
    QElapsedTimer clock;
    clock.start();
    auto restored = backup::restoreBackup(*params, io.workDir, file);
    if (!restored) {
        printRefusal(io, restored.refusal());
        return 1;
    }
    if (!restored->keptFile.isEmpty())
        io.out << u"replaced books kept in "_s << restored->keptFile << Qt::endl;
    io.out << u"restored "_s << file << Qt::endl;
    io.err << u"restored in "_s << seconds(clock) << u" s"_s << Qt::endl;
    return 0;
}

} // namespace korvessa::cli
