#pragma once

#include "cli/cli.h"
#include "core/ledger/bookchanges.h"

#include <QCommandLineParser>
#include <QSqlDatabase>

#include <optional>

// What the commands of korvessa-cli share; each command lives in a file of
// its own and is listed in the table of cli.cpp.
namespace korvessa::cli {

void printRefusal(Io& io, const Refusal& refusal);

// --company and --user, for the commands that work on the books.
void addSignInOptions(QCommandLineParser& parser);

// Opens the books that link.txt names and signs in with the options for
// `programCode`; prints the reason and returns nothing when it fails.
struct SignedIn {
    QSqlDatabase db;
    Session session;
};
// `company` signs in to that company instead of --company's.
std::optional<SignedIn> openSignedIn(QCommandLineParser& parser, const QString& programCode, Io& io,
    const std::optional<QString>& company = std::nullopt);

// Flushes the standard output; 0, or 1 with the system's reason on the
// standard error when it could not be written (a full disk, a closed pipe).
int outputWritten(Io& io);

void importOptions(QCommandLineParser& parser);
int importCommand(QCommandLineParser& parser, Io& io);
void bankOptions(QCommandLineParser& parser);
int bankCommand(QCommandLineParser& parser, Io& io);
void postOptions(QCommandLineParser& parser);
int postCommand(QCommandLineParser& parser, Io& io);
void exportOptions(QCommandLineParser& parser);
int exportCommand(QCommandLineParser& parser, Io& io);
void closeOptions(QCommandLineParser& parser);
int closeCommand(QCommandLineParser& parser, Io& io);
void reportOptions(QCommandLineParser& parser);
int reportCommand(QCommandLineParser& parser, Io& io);
// report ledger, general-ledger, journal and cash-book.
int lineReportCommand(QCommandLineParser& parser, Io& io);
// report analysis, chart, open-items, cash-flow and the cashier and note lists.
bool isListReport(const QString& name);
int listReportCommand(QCommandLineParser& parser, Io& io);
void transferOptions(QCommandLineParser& parser);
int transferCommand(QCommandLineParser& parser, Io& io);
void notesOptions(QCommandLineParser& parser);
int notesCommand(QCommandLineParser& parser, Io& io);
void checkOptions(QCommandLineParser& parser);
int checkCommand(QCommandLineParser& parser, Io& io);
void backupOptions(QCommandLineParser& parser);
int backupCommand(QCommandLineParser& parser, Io& io);
void restoreOptions(QCommandLineParser& parser);
int restoreCommand(QCommandLineParser& parser, Io& io);
void periodOptions(QCommandLineParser& parser);
int periodCommand(QCommandLineParser& parser, Io& io);
void auditOptions(QCommandLineParser& parser);
int auditCommand(QCommandLineParser& parser, Io& io);

// The notice of the months from `from` to `to` (either empty: every month
// before or after) whose vouchers changed after their last posting, on the
// standard error; nothing when there are none. `figures` says whether the
// report reads the posted summaries or the vouchers.
void printStaleNotice(Io& io, const QSqlDatabase& db, const QString& comp, const QString& from, const QString& to,
    bookchanges::Figures figures = bookchanges::Figures::Posted);
// Whether the arguments ask for a report as PDF, which needs a
// QGuiApplication (fonts and text layout) instead of a QCoreApplication.
bool reportNeedsGui(const QStringList& args);

} // namespace korvessa::cli
