// korvessa-bench: creates a fresh database, generates a year of synthetic
// vouchers for one company, imports them through the voucher rules, posts
// the twelve months and times each step and the reads the reports and the
// windows make. Prints one figure a line: name, seconds, rows. With
// --journal it also writes the books for ledger and times `ledger bal` on
// them in the same run.

#include "banknotesbench.h"
#include "cashierbench.h"
#include "otherbench.h"
#include "listreportsbench.h"
#include "notesbench.h"

#include "core/app/backup.h"
#include "core/app/linkfile.h"
#include "core/common/csv.h"
#include "core/db/database.h"
#include "core/db/audit.h"
#include "core/db/batchinsert.h"
#include "core/db/dataset.h"
#include "core/db/schema.h"
#include "core/db/seed.h"
#include "core/db/sql.h"
#include "core/ledger/adjustingtransfer.h"
#include "core/ledger/journalexport.h"
#include "core/ledger/closing.h"
#include "core/ledger/posting.h"
#include "core/ledger/vouchercheck.h"
#include "core/ledger/voucherimport.h"
#include "core/ledger/vouchers.h"
#include "core/reports/balancesheet.h"
#include "core/reports/incomestatement.h"
#include "core/reports/journal.h"
#include "core/reports/ledgers.h"
#include "core/reports/rowstream.h"
#include "core/reports/trialbalance.h"
#include "print/report.h"
#include "print/reportdata.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QPageLayout>
#include <QElapsedTimer>
#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTextStream>

#include <sys/resource.h>

using namespace korvessa;
using namespace Qt::StringLiterals;

namespace {

QTextStream out(stdout);
QTextStream err(stderr);

// Processor seconds of the program so far: on a shared machine they tell
// the work apart from the waiting.
double cpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double g_cpuBefore = 0;

void restart(QElapsedTimer& clock)
{
    clock.restart();
    g_cpuBefore = cpuSeconds();
}

void figure(const QString& name, double seconds, qint64 rows)
{
    const double cpu = cpuSeconds();
    out << name.leftJustified(28) << u' ' << QString::number(seconds, 'f', 3).rightJustified(9) << u" s "_s
        << QString::number(rows).rightJustified(9) << u" rows"_s << u"  (cpu "_s << QString::number(cpu - g_cpuBefore, 'f', 3)
        << u" s)"_s << Qt::endl;
    g_cpuBefore = cpu;
}

[[noreturn]] void fail(const QString& step, const Refusal& r)
{
    err << step << u": "_s << r.text << Qt::endl;
    std::exit(1);
}

template <typename T>
T must(const QString& step, Result<T> result)
{
    if (!result)
        fail(step, result.refusal());
    return std::move(result).value();
}

void must(const QString& step, const Status& status)
{
    if (!status)
        fail(step, status.refusal());
}

const QString kComp = QString::fromUtf8(kSeedCompany);

// A hundred posting accounts spread evenly over the seeded chart (so that
// the profit-and-loss categories have accounts to close), the departments,
// two hundred counterparties.
struct Books {
    QStringList accounts;
    QStringList departments;
    QStringList counterparties;
};

Books prepareBooks(const QSqlDatabase& db)
{
    Books books;
    const auto accounts = must(u"chart"_s,
        sql::rows(db, u"select acct_4 from acct a where comp = :c and not exists (select 1 from acct b where b.comp = a.comp"
                      u" and b.acct_3 = a.acct_4 and b.acct_4 <> a.acct_4) order by acct_4"_s,
            { { u":c"_s, kComp } }));
    const qsizetype wanted = std::min<qsizetype>(100, accounts.size());
    for (qsizetype i = 0; i < wanted; ++i)
        books.accounts.append(sql::text(accounts.at(i * accounts.size() / wanted), u"acct_4"_s));
    books.departments = must(u"departments"_s, vouchers::departments(db));
    Transaction tx(db);
    for (int i = 1; i <= 200; ++i) {
        const QString no = u"B%1"_s.arg(i, 4, 10, QChar(u'0'));
        must(u"counterparties"_s, sql::insert(db, u"custom"_s, { { u"cus_no"_s, no }, { u"cus_name"_s, u"往來對象%1"_s.arg(i) } }));
        books.counterparties.append(no);
    }
    must(u"counterparties"_s, tx.commit());
    return books;
}

// As many years as keep each date under 900 vouchers (the numbering allows
// 999 a date): one year up to about a million lines.
int yearsFor(qint64 lines)
{
    const qint64 vouchers = std::max<qint64>(1, lines / 3);
    return int(std::max<qint64>(1, (vouchers + 366 * 900 - 1) / (366 * 900)));
}

// Vouchers of 2 to 4 lines, the last line balancing the others, spread
// evenly over the years in date order; the same file for the same seed and
// size.
qint64 generate(const QString& fileName, qint64 lines, const Books& books, int year)
{
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        fail(u"generate"_s, Refusal::database(file.errorString()));
    QTextStream csv(&file);
    csv << vouchers::importColumns().join(u',') << u'\n';
    QRandomGenerator random(20241211);
    const QDate first(year, 1, 1);
    const int days = int(first.daysTo(QDate(year + yearsFor(lines), 1, 1)));
    const qint64 vouchersWanted = std::max<qint64>(1, lines / 3);
    qint64 written = 0;
    qint64 number = 0;
    while (written < lines) {
        ++number;
        const int day = int(std::min<qint64>(days - 1, (number - 1) * days / vouchersWanted));
        const QString date = first.addDays(day).toString(u"yyyy/MM/dd"_s);
        const int n = int(std::min<qint64>(2 + random.bounded(3), lines - written));
        if (n < 2)
            break;
        const QString key = QString::number(number);
        const QString type = vouchers::types().at(random.bounded(3));
        qint64 total = 0;
        for (int i = 0; i < n; ++i) {
            const bool last = i == n - 1;
            const qint64 amount = last ? total : 1 + random.bounded(500000);
            total += last ? 0 : amount;
            const QString department = random.bounded(2) ? books.departments.value(random.bounded(books.departments.size())) : QString();
            const QString counterparty = random.bounded(4) == 0 ? books.counterparties.at(random.bounded(books.counterparties.size())) : QString();
            csv << csv::line({ key, date, type, u"NT"_s, u"傳票摘要 %1"_s.arg(number),
                       books.accounts.at(random.bounded(books.accounts.size())), u"科目摘要"_s,
                       last ? QString() : QString::number(amount), last ? QString::number(amount) : QString(), department,
                       counterparty, u"S%1"_s.arg(number) })
                << u'\n';
        }
        written += n;
    }
    csv.flush();
    return written;
}

long peakMegabytes()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

} // namespace

int main(int argc, char** argv)
{
    // The report step lays pages out and needs fonts, not a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(u"Times import, posting and reading on synthetic books."_s);
    parser.addHelpOption();
    parser.addOption({ u"lines"_s, u"Voucher lines to generate (default 900000)."_s, u"n"_s, u"900000"_s });
    parser.addOption({ u"year"_s, u"The year of the books (default 2024)."_s, u"yyyy"_s, u"2024"_s });
    parser.addOption({ u"postgres"_s, u"Run on this PostgreSQL database instead of a new SQLite file: "
                                       "\"host=… port=… dbname=… user=… [password=…]\"; it must be empty."_s,
        u"conninfo"_s });
    parser.addOption({ u"journal"_s, u"Also write the books as a ledger/hledger journal to FILE."_s, u"FILE"_s });
    parser.addOption({ u"no-ledger"_s, u"With --journal, do not time `ledger -f FILE bal` on it."_s });
    parser.addOption({ u"instalments"_s, u"Adjusting instalments to transfer into vouchers (default 100000, 0 for none)."_s,
        u"n"_s, u"100000"_s });
    parser.addOption({ u"keep"_s, u"Keep the SQLite database in DIR instead of a temporary folder."_s, u"DIR"_s });
    parser.addOption({ u"movements"_s, u"Bank movements of the cashier step (default 1000000, 0 for none)."_s, u"n"_s,
        u"1000000"_s });
    parser.addOption({ u"notes"_s, u"Notes of the notes step and of the report step (default 100000, 0 for none)."_s, u"n"_s, u"100000"_s });
    parser.addOption({ u"banks"_s, u"Bank accounts of the cashier step (default 20)."_s, u"n"_s, u"20"_s });
    parser.addOption({ u"documents"_s, u"Sales of another system to transfer into vouchers, dated the year before the "
                                       "books (default 50000, 0 for none)."_s,
        u"n"_s, u"50000"_s });
    parser.addOption({ u"reports"_s, u"Also time the ledgers and the journal, and render the journal to PDF and XLSX "
                                     "in a temporary folder (templates from the program folder)."_s });
    parser.addOption({ u"no-backup"_s, u"Leave out the backup and restore of the books."_s });
    parser.addOption({ u"print-months"_s, u"--reports: the journal printed covers the first N months (default 12)."_s,
        u"N"_s, u"12"_s });
    parser.addOption({ u"bank-notes"_s, u"Bank operations and note cashings to transfer into vouchers, dated two years "
                                        "before the books (default 100000, 0 for none)."_s,
        u"n"_s, u"100000"_s });
    parser.addOption({ u"no-audit"_s, u"Run without writing the audit trail (to measure what the trail costs)."_s });
    parser.process(app);
    if (parser.isSet(u"no-audit"_s))
        audit::setRecording(false);

    const qint64 lines = parser.value(u"lines"_s).toLongLong();
    const int year = parser.value(u"year"_s).toInt();
    QTemporaryDir temp;
    const QString dir = parser.isSet(u"keep"_s) ? parser.value(u"keep"_s) : temp.path();

    QSqlDatabase db;
    ConnectionParams booksParams; // the books, as link.txt would name them (for the backup step)
    if (parser.isSet(u"postgres"_s)) {
        booksParams.kind = ConnectionParams::Kind::Server;
        for (const QString& part : parser.value(u"postgres"_s).split(u' ', Qt::SkipEmptyParts)) {
            const QString key = part.section(u'=', 0, 0);
            const QString value = part.section(u'=', 1);
            if (key == u"host"_s)
                booksParams.host = value;
            else if (key == u"port"_s)
                booksParams.port = value.toInt();
            else if (key == u"dbname"_s)
                booksParams.database = value;
            else if (key == u"user"_s)
                booksParams.user = value;
            else if (key == u"password"_s) {
                booksParams.password = value;
                booksParams.withPassword = true;
            }
        }
        db = must(u"open"_s, openDatabase(booksParams, u"bench"_s, dir));
        // Figures taken over books already there would not be the bench's.
        const QVariant tables = must(u"open"_s,
            sql::scalar(db, u"select count(*) from information_schema.tables where table_schema = current_schema()"_s));
        if (tables.toLongLong() > 0) {
            err << "The PostgreSQL database " << booksParams.database
                << " is not empty: give an empty one (create database …).\n";
            err.flush();
            return 2;
        }
    } else {
        QFile::remove(dir + u"/bench.db"_s);
        db = must(u"open"_s, openSqliteFile(dir + u"/bench.db"_s, u"bench"_s));
        booksParams.kind = ConnectionParams::Kind::Desktop;
        booksParams.database = dir + u"/bench.db"_s;
    }
    QElapsedTimer clock;
    clock.start();
    must(u"schema"_s, ensureSchema(db));
    must(u"seed"_s, seedDatabase(db));
    const Books books = prepareBooks(db);
    figure(u"setup"_s, clock.nsecsElapsed() / 1e9, books.accounts.size());

    const qint64 movements = parser.value(u"movements"_s).toLongLong();
    if (movements > 0
        && !bench::runCashier(db, kComp, movements, std::max(1, parser.value(u"banks"_s).toInt()), year, figure))
        return 1;
    const int documents = parser.value(u"documents"_s).toInt();
    if (documents > 0 && !bench::runOtherSystems(db, kComp, dir, documents, year - 1, figure))
        return 1;
    const qint64 noteCount = parser.value(u"notes"_s).toLongLong();
    if (noteCount > 0 && !bench::runNotes(db, kComp, noteCount, year, figure))
        return 1;
    // Dated apart from every other step's vouchers, so that it changes no
    // other figure; run last, or here when there are no books to import.
    const qint64 bankNotes = parser.value(u"bank-notes"_s).toLongLong();
    auto runBankNotes = [&] { return bankNotes <= 0 || bench::runBankNotes(db, kComp, bankNotes, year - 2, figure); };
    if (lines <= 0) {
        if (!runBankNotes())
            return 1;
        out << u"peak memory "_s << peakMegabytes() << u" MB"_s << Qt::endl;
        return 0;
    }

    const QString csvName = dir + u"/vouchers.csv"_s;
    restart(clock);
    const qint64 generated = generate(csvName, lines, books, year);
    figure(u"generate csv"_s, clock.nsecsElapsed() / 1e9, generated);

    QFile csv(csvName);
    csv.open(QIODevice::ReadOnly);
    // The checking pass alone, as the import runs it first.
    restart(clock);
    const auto checked = must(u"check"_s, vouchers::checkCsv(db, kComp, u"admin"_s, csv));
    figure(u"check the file (no writing)"_s, clock.nsecsElapsed() / 1e9, checked.lines);
    csv.seek(0);
    restart(clock);
    const auto imported = must(u"import"_s, vouchers::importCsv(db, kComp, u"admin"_s, csv));
    if (imported.refusedRows > 0) {
        for (const QString& line : imported.refusals)
            err << line << Qt::endl;
        return 1;
    }
    const double importSeconds = clock.nsecsElapsed() / 1e9;
    const double importCpu = cpuSeconds() - g_cpuBefore;
    figure(u"import"_s, importSeconds, imported.lines);
    // Before the later steps (the journal for ledger above all) raise it.
    out << u"peak memory after the import "_s << peakMegabytes() << u" MB"_s << Qt::endl;
    csv.close();
    QFile::remove(csvName);

    QElapsedTimer year_clock;
    year_clock.start();
    const double yearCpu = cpuSeconds();
    double slowest = 0;
    const int years = yearsFor(lines);
    for (int i = 0; i < 12 * years; ++i) {
        const QString month = u"%1/%2"_s.arg(year + i / 12).arg(i % 12 + 1, 2, 10, QChar(u'0'));
        const qint64 monthLines = must(u"count"_s,
            sql::scalar(db, u"select count(*) from fincd where comp = :c and find_mon = :m"_s, { { u":c"_s, kComp }, { u":m"_s, month } }))
                                      .toLongLong();
        restart(clock);
        const int rows = must(u"post"_s, posting::post(db, kComp, month, posting::Kind::Accounts));
        const double seconds = clock.nsecsElapsed() / 1e9;
        slowest = std::max(slowest, seconds);
        figure(u"post "_s + month + u" ("_s + QString::number(monthLines) + u" lines)"_s, seconds, rows);
    }
    g_cpuBefore = yearCpu;
    figure(years == 1 ? u"post the year"_s : u"post the %1 years"_s.arg(years), year_clock.nsecsElapsed() / 1e9,
        imported.lines);

    restart(clock);
    const auto balance = must(u"trial balance"_s,
        reports::trialbalance::compute(db, kComp, u"admin"_s, u"%1/01"_s.arg(year), u"%1/12"_s.arg(year + years - 1)));
    figure(u"trial balance of the books"_s, clock.nsecsElapsed() / 1e9, balance.accounts);

    // Each year closed in turn: its twelve months posted again, the closing
    // voucher built and saved with its closing period, in one transaction.
    for (int y = year; y < year + years; ++y) {
        restart(clock);
        const auto closed = must(u"close"_s, closing::close(db, kComp, u"admin"_s, y));
        figure(u"close %1 (post 12 months, build and save the closing)"_s.arg(y), clock.nsecsElapsed() / 1e9,
            closed.lines.size());
    }
    const int last = year + years - 1;
    restart(clock);
    const auto income = must(u"income statement"_s,
        reports::incomestatement::compute(db, kComp, u"admin"_s, u"%1/01"_s.arg(last), u"%1/12"_s.arg(last)));
    figure(u"income statement of %1"_s.arg(last), clock.nsecsElapsed() / 1e9, income.rows);
    restart(clock);
    const auto sheet = must(u"balance sheet"_s, reports::balancesheet::compute(db, kComp, u"admin"_s, u"%1/12"_s.arg(last)));
    figure(u"balance sheet at %1/12"_s.arg(last), clock.nsecsElapsed() / 1e9, sheet.rows);

    if (!bench::runListReports(db, kComp, last, parser.value(u"notes"_s).toLongLong(),
            movements > 0 ? std::max(1, parser.value(u"banks"_s).toInt()) : 0, figure))
        return 1;

    restart(clock);
    const auto ledger = must(u"ledger"_s,
        sql::rows(db, u"select * from fincd where comp = :c and find_acc = :a order by find_dat, find_no, find_sn"_s,
            { { u":c"_s, kComp }, { u":a"_s, books.accounts.first() } }));
    figure(u"one account's ledger"_s, clock.nsecsElapsed() / 1e9, ledger.size());

    restart(clock);
    DataSet list;
    list.setFetchSize(500);
    const auto [select, params] = vouchers::browseSelect(kComp, {});
    must(u"voucher list"_s, list.open(db, {}, select, params));
    figure(u"voucher list first screen"_s, clock.nsecsElapsed() / 1e9, list.count());

    restart(clock);
    const QString newest = must(u"voucher entry"_s, vouchers::newest(db, kComp)).value_or(QString());
    const auto shown = must(u"voucher entry"_s, vouchers::load(db, kComp, newest));
    const auto older = must(u"voucher entry"_s, vouchers::neighbour(db, kComp, newest, vouchers::Direction::Older));
    figure(u"voucher entry open and move"_s, clock.nsecsElapsed() / 1e9, shown ? shown->lines.size() : 0);
    Q_UNUSED(older);

    // Saving a new voucher through voucher entry's rules, in rounds with and
    // without the audit trail, so both see the same machine.
    if (shown) {
        const bool recording = audit::recording();
        double seconds[2] = { 0, 0 };
        double processor[2] = { 0, 0 };
        int saved[2] = { 0, 0 };
        // Many short rounds, so that the WAL's checkpoints and the machine's
        // moods fall on both sides alike; each side saves on days of its
        // own, a few rounds a day.
        for (int round = 0; round < 50; ++round) {
            for (int trail = 0; trail < 2; ++trail) {
                audit::setRecording(trail == 1);
                for (int i = 0; i < 20; ++i) {
                    vouchers::Voucher v = *shown;
                    v.number.clear();
                    v.date = u"%1/01/%2"_s.arg(year + 1).arg(10 + 2 * (round % 9) + trail);
                    for (vouchers::Line& l : v.lines)
                        l.date.clear();
                    restart(clock);
                    must(u"voucher save"_s, vouchers::save(db, v));
                    seconds[trail] += clock.nsecsElapsed() / 1e9;
                    processor[trail] += cpuSeconds() - g_cpuBefore;
                    ++saved[trail];
                }
            }
        }
        audit::setRecording(recording);
        figure(u"voucher entry save, mean of %1 without the audit trail"_s.arg(saved[0]), seconds[0] / saved[0],
            shown->lines.size());
        figure(u"voucher entry save, mean of %1 with the audit trail"_s.arg(saved[1]), seconds[1] / saved[1],
            shown->lines.size());
        // The same means in microseconds, where the trail's share shows.
        const auto micro = [&](const double* total, int trail) { return 1e6 * total[trail] / saved[trail]; };
        const auto share = [&](const double* total) {
            return QString::number(100.0 * (micro(total, 1) - micro(total, 0)) / micro(total, 0), 'f', 0);
        };
        out << u"voucher entry save, mean, without / with the audit trail: "_s << QString::number(micro(seconds, 0), 'f', 0)
            << u" / "_s << QString::number(micro(seconds, 1), 'f', 0) << u" us ("_s << share(seconds)
            << u" % for the trail; cpu "_s << QString::number(micro(processor, 0), 'f', 0) << u" / "_s
            << QString::number(micro(processor, 1), 'f', 0) << u" us, "_s << share(processor) << u" %)"_s << Qt::endl;
    }

    for (const auto& [kind, name] : { std::pair { vouchercheck::Kind::Balance, u"voucher check: balance"_s },
             std::pair { vouchercheck::Kind::Accounts, u"voucher check: accounts"_s } }) {
        clock.restart();
        const auto findings = must(name,
            vouchercheck::run(db, { kComp, u"admin"_s, QString::fromUtf8(vouchercheck::kReportKind) }, kind));
        figure(name, clock.nsecsElapsed() / 1e9, findings.size());
    }

    // The backup of the whole books (korvessa-cli backup), then its restore
    // (korvessa-cli restore: the books kept first, then written back) with
    // the books closed, as the program closes them to start korvessa-backup.
    if (!parser.isSet(u"no-backup"_s)) {
        restart(clock);
        const auto made = must(u"backup"_s, backup::makeBackup(booksParams, dir));
        figure(u"backup (%1 MB)"_s.arg(made.bytes / 1048576), clock.nsecsElapsed() / 1e9, imported.lines);
        db.close();
        restart(clock);
        const auto restored = must(u"restore"_s, backup::restoreBackup(booksParams, dir, made.file));
        figure(u"restore (the replaced books kept first)"_s, clock.nsecsElapsed() / 1e9, imported.lines);
        if (!db.open() || (!parser.isSet(u"postgres"_s) && !QSqlQuery(db).exec(u"PRAGMA journal_mode=WAL"_s))) {
            err << u"reopening the books failed"_s << Qt::endl;
            return 1;
        }
        QFile::remove(made.file);
        QFile::remove(restored.keptFile);
    }

    // Adjusting instalments of the year after the books, one template, all
    // turned into vouchers through the voucher generator.
    const int instalments = parser.value(u"instalments"_s).toInt();
    if (instalments > 0) {
        const int nextYear = year + years;
        {
            Transaction tx(db);
            must(u"template"_s, sql::insert(db, u"finsam_m"_s,
                { { u"comp"_s, kComp }, { u"sam_type"_s, u"調整"_s }, { u"sam_no"_s, u"BENCH"_s }, { u"sam_cur"_s, u"NT"_s } }));
            int sn = 0;
            for (const auto& [account, side] : { std::pair { books.accounts.at(0), u"借"_s }, std::pair { books.accounts.at(1), u"貸"_s } }) {
                must(u"template"_s, sql::insert(db, u"finsam_d"_s,
                    { { u"comp"_s, kComp }, { u"sam_type"_s, u"調整"_s }, { u"sam_no"_s, u"BENCH"_s }, { u"sam_sn"_s, ++sn },
                        { u"sam_acc"_s, account }, { u"sam_acct"_s, account.left(4) }, { u"sam_cd"_s, side },
                        { u"sam_num"_s, 100 } }));
            }
            BatchInsert rows(db, u"finsam_p"_s,
                { u"comp"_s, u"sam_type"_s, u"sam_no"_s, u"sam_date"_s, u"sam_num"_s, u"sam_memo"_s, u"sam_cur"_s, u"finc_no"_s });
            const QDate first(nextYear, 1, 1);
            const int days = int(first.daysTo(QDate(nextYear + 1, 1, 1)));
            // One template has one instalment a date: the template number
            // carries a sequence so that a date holds many.
            for (int i = 0; i < instalments; ++i) {
                const QString date = first.addDays(i % days).toString(u"yyyy/MM/dd"_s);
                must(u"instalments"_s, rows.add({ kComp, u"調整"_s, QString(u"BENCH"_s + QString::number(i / days)), date,
                                           double(1000 + i % 997), u"攤提"_s, u"NT"_s, QString() }));
            }
            must(u"instalments"_s, rows.finish());
            // The other numbers share BENCH's lines.
            must(u"template"_s, sql::execute(db, u"insert into finsam_d (comp, sam_type, sam_no, sam_sn, sam_acc, sam_acct,"
                                                 u" sam_cd, sam_num) select d.comp, d.sam_type, p.sam_no, d.sam_sn, d.sam_acc,"
                                                 u" d.sam_acct, d.sam_cd, d.sam_num from finsam_d d join (select distinct comp,"
                                                 u" sam_type, sam_no from finsam_p) p on p.comp = d.comp and p.sam_type ="
                                                 u" d.sam_type where d.sam_no = 'BENCH'"_s));
            must(u"instalments"_s, tx.commit());
        }
        clock.restart();
        const auto due = must(u"adjusting transfer"_s,
            adjusting::list(db, kComp, u"%1/01/01"_s.arg(nextYear), u"%1/12/31"_s.arg(nextYear)));
        const auto made = must(u"adjusting transfer"_s, adjusting::transfer(db, kComp, u"admin"_s, due));
        if (!made.refused.isEmpty())
            fail(u"adjusting transfer"_s, Refusal::rule(QString(), made.text().left(500)));
        figure(u"adjusting transfer (%1 instalments)"_s.arg(due.size()), clock.nsecsElapsed() / 1e9, made.made);
    }
    if (!runBankNotes())
        return 1;

    if (parser.isSet(u"journal"_s)) {
        restart(clock);
        QSaveFile file(parser.value(u"journal"_s));
        if (!file.open(QIODevice::WriteOnly))
            fail(u"journal"_s, Refusal::database(file.errorString()));
        QTextStream journalOut(&file);
        const auto written = must(u"journal"_s, journal::write(db, kComp, journalOut));
        file.commit();
        figure(u"write journal"_s, clock.nsecsElapsed() / 1e9, written.postings);

        // ledger reading and totalling the same books, in the same run, for
        // the comparison with the import.
        const QString ledgerProgram = QStandardPaths::findExecutable(u"ledger"_s);
        if (!ledgerProgram.isEmpty() && !parser.isSet(u"no-ledger"_s)) {
            QProcess ledgerRun;
            ledgerRun.setStandardOutputFile(QProcess::nullDevice());
            restart(clock);
            ledgerRun.start(ledgerProgram, { u"-f"_s, parser.value(u"journal"_s), u"bal"_s });
            ledgerRun.waitForFinished(-1);
            const double seconds = clock.nsecsElapsed() / 1e9;
            rusage children {};
            getrusage(RUSAGE_CHILDREN, &children);
            figure(u"ledger bal (same books)"_s, seconds, written.postings);
            const double ledgerCpu = double(children.ru_utime.tv_sec + children.ru_stime.tv_sec)
                + double(children.ru_utime.tv_usec + children.ru_stime.tv_usec) / 1e6;
            out << u"import / ledger bal "_s << QString::number(importSeconds / seconds, 'f', 2) << u" (cpu "_s
                << QString::number(importCpu / ledgerCpu, 'f', 2) << u"), ledger cpu "_s << QString::number(ledgerCpu, 'f', 3)
                << u" s, ledger peak memory "_s << children.ru_maxrss / 1024 << u" MB"_s << Qt::endl;
        }
    }
    if (parser.isSet(u"reports"_s)) {
        using namespace reports;
        const QString first = u"%1/01/01"_s.arg(year);
        const QString last = u"%1/12/31"_s.arg(year);
        auto readLines = [](RowStream& stream) {
            qint64 n = 0;
            must(u"read"_s, stream.seek({}));
            for (;;) {
                const auto block = must(u"read"_s, stream.next(5000));
                if (block.isEmpty())
                    return n;
                n += block.size();
            }
        };
        clock.restart();
        const QString account = books.accounts.first();
        must(u"ledger"_s,
            ledger::compute(db, ledger::Kind::Subsidiary, kComp, u"admin"_s, { first, last, account, account, {} }));
        qint64 n = readLines(*ledger::printRows(db, ledger::Kind::Subsidiary, kComp, u"admin"_s));
        figure(u"ledger: one account, the year"_s, clock.nsecsElapsed() / 1e9, n);

        clock.restart();
        must(u"ledger"_s, ledger::compute(db, ledger::Kind::Subsidiary, kComp, u"admin"_s,
                              { u"%1/06/01"_s.arg(year), u"%1/06/30"_s.arg(year), {}, {}, {} }));
        n = readLines(*ledger::printRows(db, ledger::Kind::Subsidiary, kComp, u"admin"_s));
        figure(u"ledger: all accounts, a month"_s, clock.nsecsElapsed() / 1e9, n);

        clock.restart();
        const auto all = must(
            u"ledger"_s, ledger::compute(db, ledger::Kind::Subsidiary, kComp, u"admin"_s, { first, last, {}, {}, {} }));
        figure(u"ledger: the year, work rows"_s, clock.nsecsElapsed() / 1e9, all.lines);
        clock.restart();
        n = readLines(*ledger::printRows(db, ledger::Kind::Subsidiary, kComp, u"admin"_s));
        figure(u"ledger: the year, read"_s, clock.nsecsElapsed() / 1e9, n);

        const int months = std::clamp(parser.value(u"print-months"_s).toInt(), 1, 12);
        const LineFilter filter { first, QDate(year, months, 1).addMonths(1).addDays(-1).toString(u"yyyy/MM/dd"_s), {}, {} };
        const QString templates = QCoreApplication::applicationDirPath() + u"/templates"_s;
        QTemporaryDir printed;
        clock.restart();
        const auto data = must(u"journal"_s, reports::journal::printData(db, kComp, filter));
        auto document = must(u"journal"_s, print::Document::begin(print::toPrintReport(data), templates,
                                               print::defaultPageLayout()));
        figure(u"journal: first page"_s, clock.nsecsElapsed() / 1e9, document->pageCount());
        must(u"journal"_s, document->complete());
        const QString pdf = printed.filePath(u"journal.pdf"_s);
        must(u"journal pdf"_s, print::exportPdf(*document, pdf));
        figure(u"journal: to PDF (%1 months)"_s.arg(months), clock.nsecsElapsed() / 1e9, document->pageCount());
        out << u"peak memory so far "_s << peakMegabytes() << u" MB"_s << Qt::endl;
        document.reset();
        clock.restart();
        const auto xlsxData = must(u"journal"_s, reports::journal::printData(db, kComp, filter));
        must(u"journal xlsx"_s, print::exportXlsx(print::toPrintReport(xlsxData), printed.filePath(u"journal.xlsx"_s)));
        figure(u"journal: to XLSX (%1 months)"_s.arg(months), clock.nsecsElapsed() / 1e9,
            QFileInfo(printed.filePath(u"journal.xlsx"_s)).size() / 1024);
    }
    out << u"peak memory "_s << peakMegabytes() << u" MB"_s << Qt::endl;
    return 0;
}
