/*
 * Drives the korvessa command line in this process: each test writes a link.txt into a temporary
 * folder, calls cli::run through runCli with string streams standing in for standard output and
 * error, and checks the exit code, the printed text and, through direct SQLite connections, what
 * reached the books. Most tests keep one order: link.txt, then init to create the books, then
 * KORVESSA_PASSWORD for sign-in with kSignIn, then the commands under test. cli::run leaves the
 * main connection (kMainConnection) open here, so tests read through it after a run and close it
 * at the end. In these tests exit code 0 means done, 1 a refusal or failure during the run, and 2
 * arguments the command rejects.
 */
#include "cli/cli.h"
#include "core/db/database.h"
#include "core/db/sql.h"
#include "support/sourcefixtures.h"
#include "core/notes/noteregister.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

using namespace korvessa;
using namespace Qt::StringLiterals;

namespace {

// Result of one in-process run: the exit code of cli::run and all text written to its output and
// error streams.
struct Run {
    int code;
    QString out;
    QString err;
};

// Runs one command in `workDir` with `args` as the command line, without the program name. The
// third member of cli::Io is a callback that here always returns an empty string. `confirm` stands
// for the terminal: left empty, the command sees no terminal to ask on, which backupAndRestore
// relies on to test refusal without one.
Run runCli(const QString& workDir, const QStringList& args, std::function<bool(const QString&)> confirm = {})
{
    QString out;
    QString err;
    QTextStream o(&out);
    QTextStream e(&err);
    cli::Io io { o, e, [](const QString&) { return QString(); }, workDir, std::move(confirm) };
    const int code = cli::run(args, io);
    // QTextStream buffers its writes; without these flushes the last text the command wrote may be
    // missing from `out` and `err`.
    o.flush();
    e.flush();
    return { code, out, err };
}

// Writes link.txt, the connection line each command reads from its folder, exactly as given: no
// newline is added, so rows that want one carry it themselves.
void writeLink(const QTemporaryDir& dir, const QByteArray& line)
{
    QFile f(dir.filePath(u"link.txt"_s));
    // QVERIFY in a helper returns from the helper only; the failure is still recorded, but the
    // calling test goes on.
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(line);
}

// A CSV file of vouchers for `import vouchers`: the header row, then `rows`.
void writeVouchers(const QTemporaryDir& dir, const QString& name, const QByteArray& rows)
{
    QFile f(dir.filePath(name));
    QVERIFY(f.open(QIODevice::WriteOnly));
    // Each voucher's first row carries date, type and currency; following rows with the same
    // voucher number leave those blank and give only account and amount, e.g.
    // `1,2024/04/30,...,1102,,300` then `1,,,,,1101,,,300`.
    f.write("voucher,date,type,currency,summary,account,line_summary,debit,credit,department,counterparty,source_no\n"
        + rows);
}

// Signing in as the seeded user; the password comes from KORVESSA_PASSWORD.
const QStringList kSignIn = { u"--company"_s, u"示範公司"_s, u"--user"_s, u"admin"_s };

} // namespace

// Each private slot is one test; a slot with a `_data` twin runs once per row that twin adds.
// `m_settings` is a temporary folder that initTestCase makes the home of user-scope native
// QSettings, so runs never touch the real settings; it lives as long as the test object.
class TestCli : public QObject {
    Q_OBJECT

    QTemporaryDir m_settings;

private Q_SLOTS:
    // Closing, the stale notice of the reports on standard error, and the
    // audit trail of what the commands did.
    void periodsTrailAndStaleNotice()
    {
        QTemporaryDir dir;
        writeLink(dir, "2,x,x,x,x,");
        // The books are created without signing in; KORVESSA_PASSWORD is set only for the commands
        // after this that pass kSignIn.
        QCOMPARE(runCli(dir.path(), { u"init"_s }).code, 0);
        qputenv("KORVESSA_PASSWORD", "admin");
        // One April voucher, 1102 debit 300 against 1101 credit 300, imported but not yet posted,
        // so the trial balance below finds April stale.
        writeVouchers(dir, u"v.csv"_s, "1,2024/04/30,轉帳傳票,NT,,1102,,300,,,,\n1,,,,,1101,,,300,,,\n");
        QCOMPARE(runCli(dir.path(), QStringList { u"import"_s, u"vouchers"_s, u"v.csv"_s } + kSignIn).code, 0);
        const QStringList report
            = { u"report"_s, u"trial-balance"_s, u"--from"_s, u"2024/04"_s, u"--to"_s, u"2024/04"_s };
        // Before posting the report still succeeds with code 0, but standard error names the month
        // and asks for a re-post; after `post 2024/04` that notice is gone.
        const Run unposted = runCli(dir.path(), report + kSignIn);
        QCOMPARE(unposted.code, 0);
        QVERIFY2(unposted.err.contains(u"2024/04"_s) && unposted.err.contains(u"請重新過帳"_s), qPrintable(unposted.err));
        QCOMPARE(runCli(dir.path(), QStringList { u"post"_s, u"2024/04"_s } + kSignIn).code, 0);
        QVERIFY(!runCli(dir.path(), report + kSignIn).err.contains(u"請重新過帳"_s));

        const QStringList period = { u"period"_s };
        // Closing prints the last closed month on standard output.
        const Run closed = runCli(dir.path(), period + QStringList { u"close"_s, u"--through"_s, u"2024/04"_s } + kSignIn);
        QCOMPARE(closed.code, 0);
        QCOMPARE(closed.out, u"closed through: 2024/04\n"_s);
        // A second voucher dated inside the closed month: the whole import is refused with code 1,
        // and the error names CSV row 2 (the header is row 1) and the month.
        writeVouchers(dir, u"w.csv"_s, "1,2024/04/15,轉帳傳票,NT,,1102,,5,,,,\n1,,,,,1101,,,5,,,\n");
        const Run refused = runCli(dir.path(), QStringList { u"import"_s, u"vouchers"_s, u"w.csv"_s } + kSignIn);
        QCOMPARE(refused.code, 1);
        QVERIFY2(refused.err.contains(u"row 2: 2024/04 已關帳"_s), qPrintable(refused.err + refused.out));
        // Reopening without --reason and closing through a month written without its leading zero
        // are both rejected as arguments, code 2.
        QCOMPARE(runCli(dir.path(), period + QStringList { u"reopen"_s, u"--through"_s, u"2024/04"_s } + kSignIn).code,
            2); // no reason
        QCOMPARE(runCli(dir.path(), period + QStringList { u"close"_s, u"--through"_s, u"2024/4"_s } + kSignIn).code, 2);
        // Reopening through 2024/04 moves the boundary back one month, to 2024/03.
        const Run reopened = runCli(dir.path(),
            period + QStringList { u"reopen"_s, u"--through"_s, u"2024/04"_s, u"--reason"_s, u"補登"_s } + kSignIn);
        QCOMPARE(reopened.code, 0);
        QCOMPARE(reopened.out, u"closed through: 2024/03\n"_s);
        // `period show` prints three non-empty lines; the last is the reopen, with the boundary
        // before and after, the user and the reason, tab-separated.
        const Run shown = runCli(dir.path(), period + QStringList { u"show"_s } + kSignIn);
        QCOMPARE(shown.code, 0);
        const QStringList lines = shown.out.split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 3);
        QVERIFY(lines.at(2).endsWith(u"\t重新開帳\t2024/04\t2024/03\tadmin\t補登"_s));

        // Three entries: one in fincm for the imported voucher and two in period_log for the close
        // and the reopen, as the listings below show; the refused import and the rejected commands
        // left none.
        const Run verified = runCli(dir.path(), QStringList { u"audit"_s, u"verify"_s } + kSignIn);
        QCOMPARE(verified.code, 0);
        QCOMPARE(verified.out, u"audit trail intact: 3 entries\n"_s);
        // The CSV listing of one table: a header, then the single fincm entry with sequence 1,
        // user admin, program C201, key F240430001 and an empty before value.
        const Run csv = runCli(dir.path(), QStringList { u"audit"_s, u"list"_s, u"--table"_s, u"fincm"_s } + kSignIn);
        QCOMPARE(csv.code, 0);
        const QStringList rows = csv.out.split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.at(0), u"seq,time,user,program,table,key,before,after,hash"_s);
        QVERIFY2(rows.at(1).startsWith(u"1,"_s) && rows.at(1).contains(u",admin,C201,fincm,F240430001,,"_s),
            qPrintable(rows.at(1)));
        // As JSON, period_log holds the close and the reopen; the second, at index 1, was written
        // under program A03, has a null before value, and its after object carries the reason
        // given.
        const Run json = runCli(dir.path(),
            QStringList { u"audit"_s, u"list"_s, u"--table"_s, u"period_log"_s, u"--format"_s, u"json"_s } + kSignIn);
        const QJsonArray entries = QJsonDocument::fromJson(json.out.toUtf8()).array();
        QCOMPARE(entries.size(), 2);
        QCOMPARE(entries.at(1).toObject().value(u"program"_s).toString(), u"A03"_s);
        QVERIFY(entries.at(1).toObject().value(u"before"_s).isNull());
        QCOMPARE(entries.at(1).toObject().value(u"after"_s).toObject().value(u"pl_reason"_s).toString(), u"補登"_s);
        // A day with month 13 is not a date and is rejected as an argument.
        QCOMPARE(runCli(dir.path(), QStringList { u"audit"_s, u"list"_s, u"--from"_s, u"2024/13/01"_s } + kSignIn).code, 2);

        // An entry altered behind the program's back.
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"tamper"_s);
        // A second connection under its own name opens the SQLite file directly and changes only
        // aud_after of entry 2.
        db.setDatabaseName(dir.filePath(u"database/basedb.db"_s));
        QVERIFY(db.open());
        QVERIFY(QSqlQuery(db).exec(u"update audit_trail set aud_after = '{}' where aud_seq = 2"_s));
        // The connection is closed and the handle dropped before removeDatabase, since Qt warns
        // when it removes a connection a handle still uses.
        db.close();
        db = {};
        QSqlDatabase::removeDatabase(u"tamper"_s);
        // Verification now fails with code 1 and names entry 2 as the first broken one.
        const Run broken = runCli(dir.path(), QStringList { u"audit"_s, u"verify"_s } + kSignIn);
        QCOMPARE(broken.code, 1);
        QVERIFY2(broken.out.startsWith(u"audit trail broken at entry 2: "_s), qPrintable(broken.out));
    }

    // QTest calls this once before any test, whatever its place in the class, so every run's
    // QSettings writes go to the temporary folder.
    void initTestCase() { QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settings.path()); }

    void connection_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("database");
        QTest::addColumn<int>("code");
        // A desktop line whose CRLF ending is tolerated, reported as an SQLite file, and a server
        // line whose `host:port` is split into host and port for PostgreSQL; `text` is a fragment
        // of the connection string expected in the output.
        QTest::newRow("desktop") << QByteArray("2,x,x,x,x,\r\n") << u"Data Source=.\\database\\basedb.mdb"_s
                                 << u"SQLite file"_s << 0;
        QTest::newRow("server") << QByteArray("1,db.local:5433,books,acc,pw,") << u"Initial Catalog=books"_s
                                << u"PostgreSQL host=db.local port=5433 dbname=books user=acc"_s << 0;
    }

    void connection()
    {
        QFETCH(QByteArray, line);
        QFETCH(QString, text);
        QFETCH(QString, database);
        QFETCH(int, code);
        QTemporaryDir dir;
        writeLink(dir, line);
        // connection runs without init or sign-in: it reads link.txt and prints what it connects
        // to.
        const Run r = runCli(dir.path(), { u"connection"_s });
        QCOMPARE(r.code, code);
        QVERIFY2(r.out.contains(text), qPrintable(r.out));
        QVERIFY2(r.out.contains(u"database: "_s + database), qPrintable(r.out));
    }

    // The password of a server line is never printed.
    void connectionMasksThePassword()
    {
        QTemporaryDir dir;
        // A server line whose fifth value is the password.
        writeLink(dir, "1,db.local,books,acc,s3cr3t-pw,");
        const Run r = runCli(dir.path(), { u"connection"_s });
        QCOMPARE(r.code, 0);
        // The printed connection string masks the password field, and neither stream holds any
        // part of the real value.
        QVERIFY2(r.out.contains(u"Password=****;"_s), qPrintable(r.out));
        QVERIFY(!r.out.contains(u"s3cr3t"_s) && !r.err.contains(u"s3cr3t"_s));
    }

    // A link.txt the command line cannot use stops every command with its
    // reason; it never falls back to the desktop database nor leaves a file.
    void unusableLinkFileStops_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("reason");
        // Each row pairs a link.txt, none at all for the first, with a fragment of the reason
        // expected on standard error; the row names say what each line gets wrong, from the count
        // of values or the kind to a blank or quoted server, a port that is not a number or a
        // blank user.
        QTest::newRow("no link.txt") << QByteArray() << u"無法開啟"_s;
        QTest::newRow("four values") << QByteArray("1,SRV,,sa,pw,") << u"只有 4 個值"_s;
        QTest::newRow("quote swallows the commas") << QByteArray("2,'x,x,x,x,") << u"只有 2 個值"_s;
        QTest::newRow("other kind") << QByteArray("3,a,b,c,d,") << u"類別「3」"_s;
        QTest::newRow("blank server") << QByteArray("1, ,books,acc,pw,") << u"伺服器"_s;
        QTest::newRow("quoted server") << QByteArray("1,\"db.local\",books,acc,pw,") << u"伺服器"_s;
        QTest::newRow("port not a number") << QByteArray("1,db.local:54x,books,acc,pw,") << u"連接埠"_s;
        QTest::newRow("blank user") << QByteArray("1,db.local,books, ,pw,") << u"使用者名稱"_s;
    }

    void unusableLinkFileStops()
    {
        QFETCH(QByteArray, line);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        if (!line.isEmpty())
            writeLink(dir, line);
        // Three commands of different needs, one reading only link.txt, one creating the books and
        // one signing in, must each stop with a non-zero code and the same reason.
        for (const QStringList& args : { QStringList { u"connection"_s }, QStringList { u"init"_s },
                 QStringList { u"post"_s, u"2024/05"_s } + kSignIn }) {
            const Run r = runCli(dir.path(), args);
            QVERIFY2(r.code != 0, qPrintable(args.first()));
            QVERIFY2(r.err.contains(reason), qPrintable(r.err));
        }
        // None of them may fall back to creating the desktop books file.
        QVERIFY(!QFile::exists(dir.filePath(u"database/basedb.db"_s)));
    }

    // A desktop line in a folder without books: only init creates them.
    void commandsNeedExistingBooks()
    {
        QTemporaryDir dir;
        writeLink(dir, "2,x,x,x,x,");
        // The password is set so that sign-in cannot be what refuses; the refusal comes from the
        // missing books and the error points at init.
        qputenv("KORVESSA_PASSWORD", "admin");
        const Run r = runCli(dir.path(), QStringList { u"post"_s, u"2024/05"_s } + kSignIn);
        qunsetenv("KORVESSA_PASSWORD");
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains(u"korvessa-cli init"_s), qPrintable(r.err));
        QVERIFY(!QFile::exists(dir.filePath(u"database/basedb.db"_s)));
    }

    void initInAnEmptyFolderTwice()
    {
        QTemporaryDir dir;
        writeLink(dir, "2,x,x,x,x,");
        const Run first = runCli(dir.path(), { u"init"_s });
        QCOMPARE(first.code, 0);
        // The first init creates both SQLite files and reports seeding; the second finds them and
        // reports them already set up, still with code 0.
        QVERIFY(first.out.contains(u"seeded"_s));
        QVERIFY(QFile::exists(dir.filePath(u"database/basedb.db"_s)));
        QVERIFY(QFile::exists(dir.filePath(u"database/zipcode.db"_s)));
        const Run second = runCli(dir.path(), { u"init"_s });
        QCOMPARE(second.code, 0);
        QVERIFY(second.out.contains(u"already set up"_s));
        {
            // The handle lives in its own block so it is destroyed before closeDatabase removes
            // the connection; the seeded ZIPCODE table holds exactly one row for ZIP 100.
            auto zip = openSqliteFile(dir.filePath(u"database/zipcode.db"_s), u"zipcheck"_s);
            QVERIFY(zip.ok());
            QCOMPARE(sql::scalar(*zip, u"select count(*) from ZIPCODE where ZIP = '100'"_s)->toInt(), 1);
            QCOMPARE(sql::scalar(*zip, u"select CITY from ZIPCODE where ZIP = '100'"_s)->toString(), u"臺北市"_s);
        }
        // Closes the check connection, then the main connection that init left open in this
        // process.
        closeDatabase(u"zipcheck"_s);
        closeDatabase(QString::fromLatin1(kMainConnection));
    }

    // backup writes a checked copy; restore asks on a terminal, refuses
    // without one unless --yes is given, and keeps the books it replaces.
    void backupAndRestore_data()
    {
        // `terminal` is "none" for no terminal, meaning no confirm callback, or the answer the
        // callback gives; `restored` is the outcome expected.
        QTest::addColumn<QString>("terminal"); // "none", or the answer given
        QTest::addColumn<bool>("yes");
        QTest::addColumn<bool>("restored");
        // Without a terminal only --yes restores; with one, the answer decides. --yes is never
        // combined with a terminal in these rows.
        QTest::newRow("no terminal") << u"none"_s << false << false;
        QTest::newRow("no terminal, --yes") << u"none"_s << true << true;
        QTest::newRow("answered no") << u"n"_s << false << false;
        QTest::newRow("answered yes") << u"y"_s << false << true;
    }

    void backupAndRestore()
    {
        QFETCH(QString, terminal);
        QFETCH(bool, yes);
        QFETCH(bool, restored);
        QTemporaryDir dir;
        writeLink(dir, "2,x,x,x,x,");
        QCOMPARE(runCli(dir.path(), { u"init"_s }).code, 0);
        // init left the main connection open; it is closed before backup copies the books file.
        closeDatabase(QString::fromLatin1(kMainConnection));
        const Run made = runCli(dir.path(), { u"backup"_s, u"-o"_s, u"saved.db"_s });
        QCOMPARE(made.code, 0);
        // backup prints the full path of the copy, resolved against the working folder.
        QCOMPARE(made.out.trimmed(), dir.filePath(u"saved.db"_s));
        // A second backup to the same name fails with code 1 instead of overwriting the first.
        QCOMPARE(runCli(dir.path(), { u"backup"_s, u"-o"_s, u"saved.db"_s }).code, 1);
        {
            // Emptying acct in the live books makes a restore visible: after one acct has rows
            // again, without one it stays empty.
            auto db = openSqliteFile(dir.filePath(u"database/basedb.db"_s), u"fixture"_s);
            QVERIFY(sql::execute(*db, u"delete from acct"_s).ok());
        }
        closeDatabase(u"fixture"_s);

        QStringList args = { u"restore"_s, u"saved.db"_s };
        if (yes)
            args << u"--yes"_s;
        QStringList asked;
        std::function<bool(const QString&)> confirm;
        if (terminal != u"none"_s) {
            confirm = [&](const QString& question) {
                asked << question;
                return terminal == u"y"_s;
            };
        }
        // The count of questions asked is checked next: one only when a terminal exists and --yes
        // was not given, so --yes skips the question.
        const Run r = runCli(dir.path(), args, confirm);
        QCOMPARE(r.code, restored ? 0 : 1);
        QCOMPARE(asked.size(), terminal != u"none"_s && !yes ? 1 : 0);
        {
            auto db = openSqliteFile(dir.filePath(u"database/basedb.db"_s), u"fixture"_s);
            QCOMPARE(sql::scalar(*db, u"select count(*) from acct"_s)->toInt() > 0, restored);
        }
        closeDatabase(u"fixture"_s);
        // A restore keeps the books it replaced as one backup/basedb-replaced-*.db file; a refused
        // restore leaves none.
        const QStringList kept = QDir(dir.filePath(u"backup"_s)).entryList({ u"basedb-replaced-*.db"_s });
        QCOMPARE(kept.size(), restored ? 1 : 0);
        // link.txt is not a books file, so restoring from it fails with code 1 even with --yes.
        QCOMPARE(runCli(dir.path(), { u"restore"_s, u"link.txt"_s, u"--yes"_s }).code, 1);
    }

    void helpAndUnknownCommands()
    {
        QTemporaryDir dir;
        // No link.txt exists in this folder: help and the unknown-command refusal need no books.
        const Run help = runCli(dir.path(), { u"--help"_s });
        QCOMPARE(help.code, 0);
        QVERIFY(help.out.contains(u"connection"_s) && help.out.contains(u"init"_s));
        // Help for one command begins with its usage line.
        const Run commandHelp = runCli(dir.path(), { u"init"_s, u"--help"_s });
        QCOMPARE(commandHelp.code, 0);
        QVERIFY(commandHelp.out.startsWith(u"Usage: korvessa-cli init"_s));
        // An unknown command is an argument error, code 2.
        QCOMPARE(runCli(dir.path(), { u"frobnicate"_s }).code, 2);
    }

    void signInAndRights_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("refusal");
        // Rows pair a user, a password and a program code with the exact refusal text, empty where
        // sign-in must succeed. The last row has the right password but a program code without a
        // right; its refusal begins with a newline and carriage return and is compared character
        // for character.
        QTest::newRow("admin") << u"admin"_s << u"admin"_s << u"C202"_s << QString();
        QTest::newRow("wrong password") << u"admin"_s << u"x"_s << u"C202"_s << u"使用者名稱或密碼錯誤!請重新輸入!"_s;
        QTest::newRow("no right") << u"admin"_s << u"admin"_s << u"Z99"_s << u"\n\r沒有權限!"_s;
    }

    void signInAndRights()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, program);
        QFETCH(QString, refusal);
        QTemporaryDir dir;
        writeLink(dir, "2,x,x,x,x,");
        QCOMPARE(runCli(dir.path(), { u"init"_s }).code, 0);
        qputenv("KORVESSA_PASSWORD", password.toUtf8());
        QString out;
        QTextStream o(&out);
        // Both streams write into one string; the third member is null and no confirm callback is
        // given.
        cli::Io io { o, o, nullptr, dir.path() };
        // signIn is called directly on the main connection that init left open, with company, user
        // and the program whose rights are looked up.
        auto session = cli::signIn(
            QSqlDatabase::database(QString::fromLatin1(kMainConnection)), { u"示範公司"_s, user }, program, io);
        // Unset at once so the following tests do not inherit the password under test.
        qunsetenv("KORVESSA_PASSWORD");
        QCOMPARE(session.ok(), refusal.isEmpty());
        if (session.ok()) {
            // On success the session holds the company and the right to save for that program; on
            // refusal only the refusal text is compared.
            QCOMPARE(session->cur_comp, u"示範公司"_s);
            QVERIFY(session->rights.can_save);
        } else {
            QCOMPARE(session.refusal().text, refusal);
        }
        closeDatabase(QString::fromLatin1(kMainConnection));
    }

    // Wrong passwords on the command line count with those of the window:
    // the fourth in a row waits a second.
    void wrongPasswordsSlowDown()
    {
        QTemporaryDir dir;
        writeLink(dir, "2,x,x,x,x,");
        QCOMPARE(runCli(dir.path(), { u"init"_s }).code, 0);
        // A wrong password for every attempt, so each run fails with code 1.
        qputenv("KORVESSA_PASSWORD", "wrong");
        qint64 last = 0;
        for (int attempt = 1; attempt <= 4; ++attempt) {
            QElapsedTimer clock;
            clock.start();
            const Run r = runCli(dir.path(), QStringList { u"post"_s, u"2024/05"_s } + kSignIn);
            // Only the last attempt's time is kept: the fourth failure in a row must take at least
            // 900 ms, a second less slack for timing.
            last = clock.elapsed();
            QCOMPARE(r.code, 1);
        }
        qunsetenv("KORVESSA_PASSWORD");
        QVERIFY2(last >= 900, qPrintable(QString::number(last)));
        // The failure counter is read through the main connection the runs left open; all four
        // attempts were counted for the user.
        QCOMPARE(sql::scalar(QSqlDatabase::database(QString::fromLatin1(kMainConnection)),
                     u"select failures from login_failure where user_no = 'admin'"_s)
                     ->toInt(),
            4);
        closeDatabase(QString::fromLatin1(kMainConnection));
    }

    void importVouchers()
    {
        QTemporaryDir dir;
        writeLink(dir, "2,x,x,x,x,");
        QCOMPARE(runCli(dir.path(), { u"init"_s }).code, 0);
        writeVouchers(dir, u"good.csv"_s, "1,2024/05/17,轉帳傳票,NT,,1101,,10,,,,\n1,,,,,1102,,,10,,,\n");
        // good.csv balances 1101 against 1102; bad.csv is the same but credits account 9999, which
        // the seeded books lack.
        writeVouchers(dir, u"bad.csv"_s, "1,2024/05/17,轉帳傳票,NT,,1101,,10,,,,\n1,,,,,9999,,,10,,,\n");
        qputenv("KORVESSA_PASSWORD", "admin");
        const Run bad = runCli(dir.path(), QStringList { u"import"_s, u"vouchers"_s, u"bad.csv"_s } + kSignIn);
        QCOMPARE(bad.code, 1);
        // The error points at row 3: the header is row 1, so the second data row carries the
        // unknown account.
        QVERIFY2(bad.err.contains(u"row 3: 無此會計科目，請重新輸入！"_s), qPrintable(bad.err));
        const Run good = runCli(dir.path(), QStringList { u"import"_s, u"vouchers"_s, u"good.csv"_s } + kSignIn);
        QCOMPARE(good.code, 0);
        // One voucher of two lines, since rows sharing a voucher number form one voucher.
        QVERIFY2(good.out.startsWith(u"imported 1 vouchers with 2 lines"_s), qPrintable(good.out));
        // Each run opens the books again.
        auto lines = [] {
            return sql::scalar(
                QSqlDatabase::database(QString::fromLatin1(kMainConnection)), u"select count(*) from fincd"_s)
                .value()
                .toInt();
        };
        // Two lines: the refused bad.csv import kept none of its rows, not even its valid first
        // one.
        QCOMPARE(lines(), 2);

        // Without the right to add vouchers nothing is read.
        QVERIFY(sql::execute(QSqlDatabase::database(QString::fromLatin1(kMainConnection)),
            u"update acctright set u_add = 'N' where user_no = 'admin' and u_prog = 'C201'"_s));
        const Run refused = runCli(dir.path(), QStringList { u"import"_s, u"vouchers"_s, u"good.csv"_s } + kSignIn);
        qunsetenv("KORVESSA_PASSWORD");
        QCOMPARE(refused.code, 1);
        // Still two lines: without the right the import wrote nothing.
        QCOMPARE(lines(), 2);
        // An unknown import kind is rejected as an argument; no kSignIn is passed, so this check
        // comes before sign-in.
        QCOMPARE(runCli(dir.path(), { u"import"_s, u"customers"_s, u"good.csv"_s }).code, 2);
        closeDatabase(QString::fromLatin1(kMainConnection));
    }

    // A day's bank work from a file, then every bank's position as CSV, JSON and text.
    void bankOperationsAndBalances()
    {
        QTemporaryDir dir;
        writeLink(dir, "2,x,x,x,x,");
        QCOMPARE(runCli(dir.path(), { u"init"_s }).code, 0);
        const QSqlDatabase db = QSqlDatabase::database(QString::fromLatin1(kMainConnection));
        // Two NT banks, 01 and 02, inserted straight into the books.
        for (const QString& no : { u"01"_s, u"02"_s }) {
            QVERIFY(sql::insert(db, u"bank"_s,
                { { u"comp"_s, u"示範公司"_s }, { u"bank_no"_s, no }, { u"bank_name"_s, QString(u"銀行"_s + no) },
                    { u"bank_acc"_s, u"1"_s }, { u"bank_cur"_s, u"NT"_s } }));
        }
        auto write = [&](const QString& name, const QByteArray& rows) {
            QFile f(dir.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("type,date,bank,amount,to_bank,to_amount,memo\n" + rows);
        };
        // bad.csv's second operation withdraws 0; good.csv deposits 1000 into 01 on 05/06 and
        // moves 300 from 01 to 02 on 05/07.
        write(u"bad.csv"_s, "存款作業,2024/05/06,01,1000,,,\n提款作業,2024/05/06,01,0,,,\n");
        write(u"good.csv"_s, "存款作業,2024/05/06,01,1000,,,\n銀行轉出,2024/05/07,01,300,02,300,調撥\n");
        qputenv("KORVESSA_PASSWORD", "admin");
        const QStringList import = { u"import"_s, u"bank-operations"_s };
        const Run bad = runCli(dir.path(), import + QStringList { u"bad.csv"_s } + kSignIn);
        QCOMPARE(bad.code, 1);
        // Row 3, the second data row, is refused for its zero amount, and the valid deposit before
        // it is not kept either: had it been, 01 would stand at 1700 below.
        QVERIFY2(bad.err.contains(u"row 3: 請輸入金額！"_s), qPrintable(bad.err));
        const Run good = runCli(dir.path(), import + QStringList { u"good.csv"_s } + kSignIn);
        QCOMPARE(good.code, 0);
        QCOMPARE(good.out, u"imported 2 bank operations\n"_s);

        const QStringList balance = { u"bank"_s, u"balance"_s };
        const Run csv = runCli(dir.path(), balance + QStringList { u"--format"_s, u"csv"_s } + kSignIn);
        QCOMPARE(csv.code, 0);
        // One line per bank: 01 holds 1000 − 300 = 700, 02 received the 300.
        QCOMPARE(csv.out, u"bank,name,currency,balance\n01,銀行01,NT,700\n02,銀行02,NT,300\n"_s);
        // On 2024/05/06, before the transfer of 05/07, bank 01 held the deposit alone, 1000.
        const Run before = runCli(dir.path(),
            balance + QStringList { u"--bank"_s, u"01"_s, u"--date"_s, u"2024/05/06"_s, u"--format"_s, u"json"_s } + kSignIn);
        QCOMPARE(before.code, 0);
        const QJsonArray rows = QJsonDocument::fromJson(before.out.toUtf8()).array();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.at(0).toObject().value(u"balance"_s).toDouble(), 1000.0);
        QCOMPARE(rows.at(0).toObject().value(u"currency"_s).toString(), u"NT"_s);
        // Without --format the output still names bank 02.
        QVERIFY(runCli(dir.path(), balance + kSignIn).out.contains(u"銀行02"_s));
        // An unknown bank fails the run with 1; an unknown format and an impossible date, 30
        // February, are argument errors with 2.
        QCOMPARE(runCli(dir.path(), balance + QStringList { u"--bank"_s, u"99"_s } + kSignIn).code, 1);
        QCOMPARE(runCli(dir.path(), balance + QStringList { u"--format"_s, u"xml"_s } + kSignIn).code, 2);
        QCOMPARE(runCli(dir.path(), balance + QStringList { u"--date"_s, u"2024/02/30"_s } + kSignIn).code, 2);
        qunsetenv("KORVESSA_PASSWORD");
        closeDatabase(QString::fromLatin1(kMainConnection));
    }

    void notesListAndProcess()
    {
        QTemporaryDir dir;
        writeLink(dir, "2,x,x,x,x,");
        QCOMPARE(runCli(dir.path(), { u"init"_s }).code, 0);
        const QSqlDatabase db = QSqlDatabase::database(QString::fromLatin1(kMainConnection));
        // Fixtures the notes refer to: collection bank 01, customer C1 and face bank 004.
        QVERIFY(sql::execute(db,
            u"insert into bank (comp, bank_no, bank_name, bank_acc, bank_cur) values ('示範公司', '01', '銀行01', 'A-01', 'NT')"_s));
        QVERIFY(sql::execute(db, u"insert into custom (cus_no, cus_name) values ('C1', '客戶一')"_s));
        QVERIFY(sql::execute(db, u"insert into not_bank (comp, not_no, not_name) values ('示範公司', '004', '臺灣銀行')"_s));
        // Two receivable notes, N1 for 1000 due 06/01 and N2 for 500.5 due 07/01, both from C1 on
        // bank 004, saved through the notes layer.
        for (const auto& [number, amount, due] : QList<std::tuple<QString, double, QString>> {
                 { u"N1"_s, 1000, u"2024/06/01"_s }, { u"N2"_s, 500.5, u"2024/07/01"_s } }) {
            notes::Note n = notes::newNote(u"示範公司"_s, u"應收票據"_s, u"admin"_s, u"2024/05/06"_s, u"NT"_s);
            n.number = number;
            n.amount = amount;
            n.due = due;
            n.expected.clear(); // taken from the due date
            n.counterparty = u"C1"_s;
            n.bank = u"004"_s;
            QVERIFY(notes::save(db, n));
        }
        qputenv("KORVESSA_PASSWORD", "admin");
        // Options shared by the process runs: receivable notes handled through bank 01.
        const QStringList process = { u"notes"_s, u"process"_s, u"--kind"_s, u"receivable"_s, u"--bank"_s, u"01"_s };
        const Run collected = runCli(dir.path(),
            process + QStringList { u"--operation"_s, u"託收"_s, u"--from-state"_s, u"未處理"_s, u"--date"_s,
                u"2024/05/07"_s, u"N1"_s, u"N2"_s } + kSignIn);
        // Both notes move from unprocessed into collection on 05/07 as one batch; the output
        // begins with the number given to that move.
        QCOMPARE(collected.code, 0);
        QVERIFY2(collected.out.startsWith(u"D113050701 "_s), qPrintable(collected.out + collected.err));
        const QStringList cash = process
            + QStringList { u"--operation"_s, u"兌現"_s, u"--from-state"_s, u"託收"_s, u"--date"_s, u"2024/05/10"_s };
        // N1 alone is cashed on 05/10.
        QCOMPARE(runCli(dir.path(), cash + QStringList { u"N1"_s } + kSignIn).code, 0);
        // N1 has moved on: the batch is refused whole, N2 stays collected.
        const Run again = runCli(dir.path(), cash + QStringList { u"N2"_s, u"N1"_s } + kSignIn);
        QCOMPARE(again.code, 1);
        QVERIFY2(again.err.contains(u"N1"_s), qPrintable(again.err));
        // Cashing straight from the unprocessed state is refused as a move that is not allowed.
        const Run notAllowed = runCli(dir.path(),
            process + QStringList { u"--operation"_s, u"兌現"_s, u"--from-state"_s, u"未處理"_s, u"--date"_s,
                u"2024/05/10"_s, u"N2"_s } + kSignIn);
        QCOMPARE(notAllowed.code, 1);
        QVERIFY2(notAllowed.err.contains(u"不能由"_s), qPrintable(notAllowed.err));
        // Each command opens the books again.
        const QSqlDatabase books = QSqlDatabase::database(QString::fromLatin1(kMainConnection));
        // Only N1 was cashed into bank 01; the refused batch added nothing, so the sum stays 1000.
        QCOMPARE(sql::scalar(books, u"select sum(cop_Lamou) from cash_op where cop_BID = '01'"_s).value().toDouble(), 1000.0);

        const QStringList list = { u"notes"_s, u"list"_s };
        const Run csv = runCli(dir.path(), list + QStringList { u"--kind"_s, u"receivable"_s } + kSignIn);
        QCOMPARE(csv.code, 0);
        const QStringList lines = csv.out.split(u'\n', Qt::SkipEmptyParts);
        // A header and one line per note.
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines.at(0),
            u"kind,note_no,management_no,nature,date,counterparty,counterparty_name,currency,amount,due,expected,"
            u"face_bank,face_bank_name,collection_bank,state,state_date,cashed"_s);
        // N1 after cashing: the expected date, cleared before saving, now reads three days after
        // the due date; state and state date come from the cash move, and the cashed date is set.
        QCOMPARE(lines.at(1),
            u"應收票據,N1,R113050601,自支票,2024/05/06,C1,客戶一,NT,1000,2024/06/01,2024/06/04,004,臺灣銀行,01,兌現,"
            u"2024/05/10,2024/05/10"_s);
        // Only N2 is still in collection with a due date on or after 06/15.
        const Run json = runCli(dir.path(),
            list + QStringList { u"--state"_s, u"託收"_s, u"--due-from"_s, u"2024/06/15"_s, u"--format"_s, u"json"_s }
                + kSignIn);
        QCOMPARE(json.code, 0);
        const QJsonArray rows = QJsonDocument::fromJson(json.out.toUtf8()).array();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.at(0).toObject().value(u"note_no"_s).toString(), u"N2"_s);
        QCOMPARE(rows.at(0).toObject().value(u"amount"_s).toDouble(), 501.0); // rounded to NT's whole amounts
        // The kind `both`, a due date in month 13 and process without its move options are all
        // argument errors.
        QCOMPARE(runCli(dir.path(), list + QStringList { u"--kind"_s, u"both"_s } + kSignIn).code, 2);
        QCOMPARE(runCli(dir.path(), list + QStringList { u"--due-to"_s, u"2024/13/01"_s } + kSignIn).code, 2);
        QCOMPARE(runCli(dir.path(), process + kSignIn).code, 2);
        qunsetenv("KORVESSA_PASSWORD");
        closeDatabase(QString::fromLatin1(kMainConnection));
    }

    void postAndExportJournal()
    {
        QTemporaryDir dir;
        writeLink(dir, "2,x,x,x,x,");
        QCOMPARE(runCli(dir.path(), { u"init"_s }).code, 0);
        writeVouchers(dir, u"v.csv"_s,
            "1,2024/05/31,轉帳傳票,NT,月底,1101,,10,,管理部,,\n1,,,,,1102,,,10,,,\n"
            "2,2024/06/01,轉帳傳票,NT,,1101,,4,,,,\n2,,,,,1102,,,4,,,\n");
        qputenv("KORVESSA_PASSWORD", "admin");
        QCOMPARE(runCli(dir.path(), QStringList { u"import"_s, u"vouchers"_s, u"v.csv"_s } + kSignIn).code, 0);
        const Run post
            = runCli(dir.path(), QStringList { u"post"_s, u"2024/04"_s, u"2024/06"_s, u"--departments"_s } + kSignIn);
        QCOMPARE(post.code, 0);
        // Per month: April has nothing; May posts two account rows and one department row, only
        // voucher 1's debit line having a department; June two account rows and none by
        // department.
        QCOMPARE(post.out,
            u"2024/04: finpos 0 finposp 0 rows\n2024/05: finpos 2 finposp 1 rows\n2024/06: finpos 2 finposp 0 rows\n"_s);
        // Month 13 is accepted by post, and without --departments only finpos is reported; month
        // 14 and a reversed range are argument errors.
        QCOMPARE(runCli(dir.path(), QStringList { u"post"_s, u"2024/13"_s } + kSignIn).out, u"2024/13: finpos 0 rows\n"_s);
        QCOMPARE(runCli(dir.path(), QStringList { u"post"_s, u"2024/14"_s } + kSignIn).code, 2);
        QCOMPARE(runCli(dir.path(), QStringList { u"post"_s, u"2024/06"_s, u"2024/05"_s } + kSignIn).code, 2);

        const Run exported
            = runCli(dir.path(), QStringList { u"export"_s, u"journal"_s, u"-o"_s, u"books.journal"_s } + kSignIn);
        qunsetenv("KORVESSA_PASSWORD");
        QCOMPARE(exported.code, 0);
        QFile journal(dir.filePath(u"books.journal"_s));
        QVERIFY(journal.open(QIODevice::ReadOnly));
        // The plain-text journal: per voucher the date, its number in brackets and its summary,
        // then indented postings with credits negative, then a blank line.
        QCOMPARE(QString::fromUtf8(journal.readAll()),
            u"2024/05/31 (F240531001) 月底\n    1101  10\n    1102  -10\n\n2024/06/01 (F240601001)\n    1101  4\n    1102  -4\n\n"_s);
        closeDatabase(QString::fromLatin1(kMainConnection));
    }

    // The trial balance of posted months as CSV and as JSON, in code order.
    void reportTrialBalance()
    {
        QTemporaryDir dir;
        writeLink(dir, "2,x,x,x,x,");
        QCOMPARE(runCli(dir.path(), { u"init"_s }).code, 0);
        writeVouchers(dir, u"v.csv"_s,
            "1,2024/04/30,轉帳傳票,NT,,1102,,300,,,,\n1,,,,,1101,,,300,,,\n"
            "2,2024/05/31,轉帳傳票,NT,,1101,,10,,管理部,,\n2,,,,,1102,,,10,,,\n");
        qputenv("KORVESSA_PASSWORD", "admin");
        QCOMPARE(runCli(dir.path(), QStringList { u"import"_s, u"vouchers"_s, u"v.csv"_s } + kSignIn).code, 0);
        QCOMPARE(runCli(dir.path(), QStringList { u"post"_s, u"2024/04"_s, u"2024/05"_s } + kSignIn).code, 0);
        const QStringList range
            = { u"report"_s, u"trial-balance"_s, u"--from"_s, u"2024/05"_s, u"--to"_s, u"2024/05"_s };

        const Run csv = runCli(dir.path(), range + kSignIn);
        QCOMPARE(csv.code, 0);
        // May alone: 1101 has a period debit of 10 from one line, and cumulative debit 10 against
        // credit 300 from April; 1102 mirrors it. Rows come in account code order.
        QCOMPARE(csv.out,
            u"account,name,period_debit,debit_count,period_credit,credit_count,cumulative_debit,cumulative_credit\n"
            "1101,庫存現金,10,1,0,0,10,300\n1102,銀行存款,0,0,10,1,300,10\n"_s);

        // -o writes the JSON into a file in the working folder instead of standard output.
        const Run json
            = runCli(dir.path(), range + QStringList { u"--format"_s, u"json"_s, u"-o"_s, u"tb.json"_s } + kSignIn);
        QCOMPARE(json.code, 0);
        QFile file(dir.filePath(u"tb.json"_s));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonArray rows = QJsonDocument::fromJson(file.readAll()).array();
        QCOMPARE(rows.size(), 2);
        const QJsonObject bank = rows.at(1).toObject();
        QCOMPARE(bank.value(u"account"_s).toString(), u"1102"_s);
        // Amounts are JSON numbers, not strings.
        QVERIFY(bank.value(u"cumulative_debit"_s).isDouble());
        QCOMPARE(bank.value(u"cumulative_debit"_s).toDouble(), 300.0);
        QCOMPARE(bank.value(u"credit_count"_s).toInt(), 1);

        // --to is required.
        QCOMPARE(
            runCli(dir.path(), QStringList { u"report"_s, u"trial-balance"_s, u"--from"_s, u"2024/05"_s } + kSignIn)
                .code,
            2);
        QCOMPARE(runCli(dir.path(), range + QStringList { u"--format"_s, u"xml"_s } + kSignIn).code, 2);
        // Months checked as post checks them.
        for (const auto& [from, to] : QList<std::pair<QString, QString>> {
                 { u"2024/13"_s, u"2024/12"_s }, { u"2024/5"_s, u"2024/05"_s }, { u"2024/06"_s, u"2024/05"_s } }) {
            const Run refused = runCli(dir.path(),
                QStringList { u"report"_s, u"trial-balance"_s, u"--from"_s, from, u"--to"_s, to } + kSignIn);
            QCOMPARE(refused.code, 2);
            QVERIFY(refused.out.isEmpty());
        }
        // Writes that fail end with the system's reason.
        const Run nowhere
            = runCli(dir.path(), range + QStringList { u"-o"_s, dir.filePath(u"missing/tb.csv"_s) } + kSignIn);
        // A file in a folder that does not exist: code 1 and the operating system's message on
        // standard error.
        QCOMPARE(nowhere.code, 1);
        QVERIFY2(nowhere.err.contains(u"No such file or directory"_s), qPrintable(nowhere.err));
        // /dev/full opens but fails every write for lack of space; where it cannot be opened the
        // check is skipped. The streams are built by hand so the output goes to the device rather
        // than a string.
        QFile full(u"/dev/full"_s);
        if (full.open(QIODevice::WriteOnly)) {
            QString err;
            QTextStream o(&full);
            QTextStream e(&err);
            cli::Io io { o, e, [](const QString&) { return QString(); }, dir.path() };
            QCOMPARE(cli::run(range + kSignIn, io), 1);
            e.flush();
            QVERIFY2(err.contains(u"No space left on device"_s), qPrintable(err));
        }
        qunsetenv("KORVESSA_PASSWORD");
        closeDatabase(QString::fromLatin1(kMainConnection));
    }

    // Opening balances, a year of one sale, its closing and the statements.
    void openCloseAndStatements()
    {
        QTemporaryDir dir;
        writeLink(dir, "2,x,x,x,x,");
        QCOMPARE(runCli(dir.path(), { u"init"_s }).code, 0);
        auto write = [&](const QString& name, const QByteArray& text) {
            QFile f(dir.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(text);
        };
        // bad.csv names account 9999 on its second data row; opening.csv puts 1000 in 1101 against
        // 3101.
        write(u"bad.csv"_s, "account,debit,credit\n1101,100,0\n9999,0,100\n");
        write(u"opening.csv"_s, "account,debit,credit\n1101,1000,0\n3101,0,1000\n");
        // A March sale, 1101 against 4101 with the credit in department 業務部, and an April expense,
        // 6101 against 1101; both are posted later from 2024/01 through 2025/01.
        writeVouchers(dir, u"v.csv"_s,
            "1,2024/03/01,轉帳傳票,NT,,1101,,300,,,,\n1,,,,,4101,,,300,業務部,,\n"
            "2,2024/04/01,轉帳傳票,NT,,6101,,100,,,,\n2,,,,,1101,,,100,,,\n");
        qputenv("KORVESSA_PASSWORD", "admin");
        const Run bad = runCli(dir.path(), QStringList { u"import"_s, u"opening"_s, u"bad.csv"_s } + kSignIn);
        QCOMPARE(bad.code, 1);
        QVERIFY2(bad.err.contains(u"row 3: 無此會計科目，請重新輸入！"_s), qPrintable(bad.err));
        // Opening balances dated 2024/01/01 become two lines.
        const Run opened = runCli(dir.path(),
            QStringList { u"import"_s, u"opening"_s, u"opening.csv"_s, u"--date"_s, u"2024/01/01"_s } + kSignIn);
        QCOMPARE(opened.code, 0);
        QVERIFY2(opened.out.contains(u"2 lines"_s), qPrintable(opened.out));
        QCOMPARE(runCli(dir.path(), QStringList { u"import"_s, u"vouchers"_s, u"v.csv"_s } + kSignIn).code, 0);
        QCOMPARE(runCli(dir.path(), QStringList { u"post"_s, u"2024/01"_s, u"2025/01"_s } + kSignIn).code, 0);

        // 2025 needs the closing of 2024 first.
        const QStringList sheet2025 = { u"report"_s, u"balance-sheet"_s, u"--to"_s, u"2025/01"_s };
        // Before 2024 is closed, a 2025 balance sheet is refused with code 1 asking for the
        // year-end carry-forward first.
        const Run refused = runCli(dir.path(), sheet2025 + kSignIn);
        QCOMPARE(refused.code, 1);
        QVERIFY2(refused.err.contains(u"無前期結轉資料, 請先行結轉！"_s), qPrintable(refused.err));
        // Closing 2024 makes one voucher, F249999999, of 8 lines.
        const Run closed = runCli(dir.path(), QStringList { u"close"_s, u"2024"_s } + kSignIn);
        QCOMPARE(closed.code, 0);
        QCOMPARE(closed.out, u"F249999999: 8 lines\n"_s);

        // April to December: the March sale falls outside the period (0) but inside the year to
        // date (300); the salary expense of 100 falls in both.
        const Run income = runCli(dir.path(),
            QStringList { u"report"_s, u"income-statement"_s, u"--from"_s, u"2024/04"_s, u"--to"_s, u"2024/12"_s } + kSignIn);
        QCOMPARE(income.code, 0);
        QCOMPARE(income.out,
            u"account,name,category,sub_category,period,year_to_date\n"
            "4101,銷貨收入,4,41,0,300\n6101,薪資支出,6,61,100,100\n"_s);
        // End of 2024: cash 1000 + 300 − 100 = 1200, capital 1000, and the year's profit 300 − 100
        // = 200 under 3229.
        const Run sheet = runCli(dir.path(), QStringList { u"report"_s, u"balance-sheet"_s, u"--to"_s, u"2024/12"_s } + kSignIn);
        QCOMPARE(sheet.code, 0);
        QCOMPARE(sheet.out,
            u"account,name,category,sub_category,amount,signed\n"
            "1101,庫存現金,1,11,1200,1200\n3101,股本,3,31,1000,1000\n3229,本期損益,3,32,200,200\n"_s);
        // In 2025 the profit has moved to 3211 and the year's profit is 0.
        const Run next = runCli(dir.path(), sheet2025 + QStringList { u"--format"_s, u"json"_s } + kSignIn);
        // After the close the 200 sits in 3211, and the last row, the current year's profit, is 0.
        QCOMPARE(next.code, 0);
        const QJsonArray rows = QJsonDocument::fromJson(next.out.toUtf8()).array();
        QCOMPARE(rows.size(), 4);
        QCOMPARE(rows.at(2).toObject().value(u"account"_s).toString(), u"3211"_s);
        QCOMPARE(rows.at(2).toObject().value(u"signed"_s).toDouble(), 200.0);
        QCOMPARE(rows.at(3).toObject().value(u"signed"_s).toDouble(), 0.0);
        // Restricted to department 業務部, only the sale's credit line counts: 4101 alone, 300 in the
        // period.
        const Run byDepartment = runCli(dir.path(),
            QStringList { u"report"_s, u"income-statement"_s, u"--from"_s, u"2024/01"_s, u"--to"_s, u"2024/12"_s,
                u"--department"_s, u"業務部"_s }
                + kSignIn);
        QCOMPARE(byDepartment.out, u"account,name,category,sub_category,period,year_to_date\n4101,銷貨收入,4,41,300,300\n"_s);
        const Run xlsx = runCli(dir.path(),
            sheet2025 + QStringList { u"--format"_s, u"xlsx"_s, u"-o"_s, u"sheet.xlsx"_s } + kSignIn);
        QCOMPARE(xlsx.code, 0);
        // The xlsx file written with -o is not empty.
        QVERIFY(QFileInfo(dir.filePath(u"sheet.xlsx"_s)).size() > 0);
        // --form is not an option this report takes.
        QCOMPARE(runCli(dir.path(), sheet2025 + QStringList { u"--form"_s, u"column"_s } + kSignIn).code, 2);
        qunsetenv("KORVESSA_PASSWORD");
        closeDatabase(QString::fromLatin1(kMainConnection));
    }

    // The ledger's CSV: a first row per account for the balance brought
    // forward, then its lines with the running balance; the journal's and
    // the cash book's; options of another report are refused.
    void reportLedgersAndJournal()
    {
        QTemporaryDir dir;
        writeLink(dir, "2,x,x,x,x,");
        QCOMPARE(runCli(dir.path(), { u"init"_s }).code, 0);
        writeVouchers(dir, u"v.csv"_s,
            "1,2024/04/30,轉帳傳票,NT,,1101,,300,,,,\n1,,,,,1102,,,300,,,\n"
            "2,2024/05/31,轉帳傳票,NT,,1102,,10,,,,\n2,,,,,1101,,,10,,,\n");
        qputenv("KORVESSA_PASSWORD", "admin");
        QCOMPARE(runCli(dir.path(), QStringList { u"import"_s, u"vouchers"_s, u"v.csv"_s } + kSignIn).code, 0);
        const QStringList may = { u"--from"_s, u"2024/05/01"_s, u"--to"_s, u"2024/05/31"_s };

        // Accounts up to 1101 for May: a brought-forward row dated the first day with April's 300,
        // then the May credit of 10, leaving 300 − 10 = 290.
        const Run ledger = runCli(dir.path(),
            QStringList { u"report"_s, u"ledger"_s, u"--account-to"_s, u"1101"_s } + may + kSignIn);
        QCOMPARE(ledger.code, 0);
        const QStringList rows = ledger.out.split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(rows.value(0), u"account,name,date,voucher,summary,debit,credit,balance"_s);
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows.at(1), u"1101,庫存現金,2024/05/01,,上期結轉,300,0,300"_s);
        QVERIFY2(rows.at(2).startsWith(u"1101,庫存現金,2024/05/31,F240531001,"_s) && rows.at(2).endsWith(u",0,10,290"_s),
            qPrintable(rows.at(2)));

        const Run journal = runCli(dir.path(), QStringList { u"report"_s, u"journal"_s } + may + kSignIn);
        QCOMPARE(journal.code, 0);
        QCOMPARE(journal.out.section(u'\n', 0, 0), u"date,voucher,account,name,summary,debit,credit"_s);
        // The May voucher's two lines both appear in the journal.
        QCOMPARE(journal.out.count(u"F240531001"_s), 2);

        // As JSON, two rows ending at the same 290.
        const Run cash = runCli(dir.path(), QStringList { u"report"_s, u"cash-book"_s, u"--format"_s, u"json"_s } + may + kSignIn);
        QCOMPARE(cash.code, 0);
        const QJsonArray cashRows = QJsonDocument::fromJson(cash.out.toUtf8()).array();
        QCOMPARE(cashRows.size(), 2);
        QCOMPARE(cashRows.at(1).toObject().value(u"balance"_s).toDouble(), 290.0);

        // Options of other reports or formats are refused as arguments: --department for journal
        // and general-ledger, xlsx for ledger.
        QCOMPARE(runCli(dir.path(), QStringList { u"report"_s, u"journal"_s, u"--department"_s, u"x"_s } + may + kSignIn).code, 2);
        QCOMPARE(runCli(dir.path(), QStringList { u"report"_s, u"general-ledger"_s, u"--department"_s, u"x"_s } + may + kSignIn).code, 2);
        QCOMPARE(runCli(dir.path(), QStringList { u"report"_s, u"ledger"_s, u"--format"_s, u"xlsx"_s } + may + kSignIn).code, 2);
        qunsetenv("KORVESSA_PASSWORD");
        closeDatabase(QString::fromLatin1(kMainConnection));
    }

    // Due instalments become vouchers once; a refused one is reported and
    // makes the exit code 1. The check lists a damaged voucher.
    void transferAdjustingAndCheckVouchers()
    {
        QTemporaryDir dir;
        writeLink(dir, "2,x,x,x,x,");
        QCOMPARE(runCli(dir.path(), { u"init"_s }).code, 0);
        {
            auto db = openSqliteFile(dir.filePath(u"database/basedb.db"_s), u"fixture"_s);
            QVERIFY(db.ok());
            const QString comp = u"示範公司"_s;
            // Two adjusting templates in finsam_d: RENT debits 6202 by 100 and credits 1102 by
            // 100; BAD's credit line has 90, so a voucher built from it does not balance.
            for (const auto& [number, creditPercent] : { std::pair { u"RENT"_s, 100 }, std::pair { u"BAD"_s, 90 } }) {
                QVERIFY(sql::insert(*db, u"finsam_d"_s,
                    { { u"comp"_s, comp }, { u"sam_type"_s, u"調整"_s }, { u"sam_no"_s, number }, { u"sam_sn"_s, 1 },
                        { u"sam_acc"_s, u"6202"_s }, { u"sam_cd"_s, u"借"_s }, { u"sam_num"_s, 100 } })
                            .ok());
                QVERIFY(sql::insert(*db, u"finsam_d"_s,
                    { { u"comp"_s, comp }, { u"sam_type"_s, u"調整"_s }, { u"sam_no"_s, number }, { u"sam_sn"_s, 2 },
                        { u"sam_acc"_s, u"1102"_s }, { u"sam_cd"_s, u"貸"_s }, { u"sam_num"_s, creditPercent } })
                            .ok());
            }
            // Scheduled instalments in finsam_p, each 100: RENT at the end of January, February
            // and March, BAD on February 1.
            for (const auto& [number, date] : { std::pair { u"RENT"_s, u"2024/01/31"_s },
                     std::pair { u"RENT"_s, u"2024/02/29"_s }, std::pair { u"BAD"_s, u"2024/02/01"_s },
                     std::pair { u"RENT"_s, u"2024/03/31"_s } }) {
                QVERIFY(sql::insert(*db, u"finsam_p"_s,
                    { { u"comp"_s, comp }, { u"sam_type"_s, u"調整"_s }, { u"sam_no"_s, number }, { u"sam_date"_s, date },
                        { u"sam_num"_s, 100 }, { u"sam_memo"_s, u"房租"_s }, { u"sam_cur"_s, u"NT"_s } })
                            .ok());
            }
        }
        closeDatabase(u"fixture"_s);
        qputenv("KORVESSA_PASSWORD", "admin");
        // January and February: two RENT vouchers are made, while the BAD instalment is reported
        // as unbalanced and turns the exit code to 1.
        const QStringList range = { u"transfer"_s, u"adjusting"_s, u"--from"_s, u"2024/01/01"_s, u"--to"_s, u"2024/02/29"_s };
        const Run first = runCli(dir.path(), range + kSignIn);
        QCOMPARE(first.code, 1);
        QVERIFY2(first.out.contains(u"產生傳票 2 張"_s), qPrintable(first.out));
        QVERIFY2(first.out.contains(u"2024/02/01 BAD：分錄明細借／貸不平衡"_s), qPrintable(first.out));
        // A rerun makes no voucher and skips the two RENT instalments already transferred.
        const Run second = runCli(dir.path(), range + kSignIn);
        QVERIFY2(second.out.contains(u"產生傳票 0 張，略過已拋轉 2 筆"_s), qPrintable(second.out));
        // From March on, without --to, the run succeeds.
        QCOMPARE(runCli(dir.path(), QStringList { u"transfer"_s, u"adjusting"_s, u"--from"_s, u"2024/03/01"_s } + kSignIn).code, 0);
        // bank is not a kind this transfer takes.
        QCOMPARE(runCli(dir.path(), QStringList { u"transfer"_s, u"bank"_s } + kSignIn).code, 2);

        // A clean check prints only the CSV header and exits 0.
        const Run clean = runCli(dir.path(), QStringList { u"check"_s, u"vouchers"_s } + kSignIn);
        QCOMPARE(clean.code, 0);
        QCOMPARE(clean.out, u"check,voucher,date,debit,credit,faulty_lines,fault\n"_s);
        {
            auto db = openSqliteFile(dir.filePath(u"database/basedb.db"_s), u"fixture"_s);
            // Sets the credit of F240131001's credit lines to 99.
            QVERIFY(sql::execute(*db, u"update fincd set find_tcre = 99 where find_no = 'F240131001' and find_tcre > 0"_s)
                        .ok());
        }
        closeDatabase(u"fixture"_s);
        // The check now lists exactly that voucher, with credit 99, and exits 1.
        const Run damaged = runCli(dir.path(), QStringList { u"check"_s, u"vouchers"_s, u"--format"_s, u"json"_s } + kSignIn);
        qunsetenv("KORVESSA_PASSWORD");
        QCOMPARE(damaged.code, 1);
        const QJsonArray rows = QJsonDocument::fromJson(damaged.out.toUtf8()).array();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.at(0).toObject().value(u"voucher"_s).toString(), u"F240131001"_s);
        QCOMPARE(rows.at(0).toObject().value(u"credit"_s).toInt(), 99);
        closeDatabase(QString::fromLatin1(kMainConnection));
    }

    void transferBankNotes()
    {
        QTemporaryDir dir;
        writeLink(dir, "2,x,x,x,x,");
        QCOMPARE(runCli(dir.path(), { u"init"_s }).code, 0);
        const QSqlDatabase db = QSqlDatabase::database(QString::fromLatin1(kMainConnection));
        // Bank 02 has no ledger account: its rows are refused.
        for (const auto& [no, account] : { std::pair { u"01"_s, u"1102"_s }, std::pair { u"02"_s, QString() } }) {
            // finc_acc is the ledger account linked to a bank; 02's is empty.
            QVERIFY(sql::insert(db, u"bank"_s,
                { { u"comp"_s, u"示範公司"_s }, { u"bank_no"_s, no }, { u"bank_name"_s, QString(u"銀行"_s + no) },
                    { u"bank_acc"_s, u"1"_s }, { u"bank_cur"_s, u"NT"_s }, { u"finc_acc"_s, account } }));
        }
        {
            QFile f(dir.filePath(u"ops.csv"_s));
            QVERIFY(f.open(QIODevice::WriteOnly));
            // The third row transfers from bank 01 to bank 01 itself.
            f.write("type,date,bank,amount,to_bank,to_amount,memo\n存款作業,2024/05/06,01,1000,,,\n"
                    "提款作業,2024/05/06,02,50,,,\n銀行轉出,2024/05/07,01,300,01,300,\n");
        }
        qputenv("KORVESSA_PASSWORD", "admin");
        // The transfer between one bank fails the import; the two others stand.
        QCOMPARE(runCli(dir.path(), QStringList { u"import"_s, u"bank-operations"_s, u"ops.csv"_s } + kSignIn).code, 1);
        {
            QFile f(dir.filePath(u"ops.csv"_s));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("type,date,bank,amount,to_bank,to_amount,memo\n存款作業,2024/05/06,01,1000,,,\n"
                    "提款作業,2024/05/06,02,50,,,\n");
        }
        // Without that row the deposit into 01 and the withdrawal from 02 import with code 0.
        QCOMPARE(runCli(dir.path(), QStringList { u"import"_s, u"bank-operations"_s, u"ops.csv"_s } + kSignIn).code, 0);

        const QStringList range
            = { u"transfer"_s, u"bank-notes"_s, u"--from"_s, u"2024/05/01"_s, u"--to"_s, u"2024/05/31"_s };
        // --bank-only: the deposit becomes one voucher; the withdrawal is refused because bank 02
        // has no account, so the code is 1, and no notes section is printed.
        const Run first = runCli(dir.path(), range + QStringList { u"--bank-only"_s } + kSignIn);
        QCOMPARE(first.code, 1);
        QVERIFY2(first.out.contains(u"銀行作業 存款作業: 拋轉完畢!\n產生傳票 1 張"_s), qPrintable(first.out));
        QVERIFY2(first.out.contains(u"銀行作業 提款作業: 拋轉未全部完成：產生傳票 0 張，略過已拋轉 0 筆，無法拋轉 1 筆\n"
                                    u"2024/05/06 提款作業 W113050601：銀行「02」沒有設定會計科目！"_s),
            qPrintable(first.out));
        QVERIFY(!first.out.contains(u"票據作業"_s));
        // --notes-only: the notes section reports completion, no bank section is printed, and the
        // code is 0.
        const Run notesOnly = runCli(dir.path(), range + QStringList { u"--notes-only"_s } + kSignIn);
        QCOMPARE(notesOnly.code, 0);
        QVERIFY2(notesOnly.out.contains(u"票據作業 應付調整: 拋轉完畢!"_s) && !notesOnly.out.contains(u"銀行作業"_s),
            qPrintable(notesOnly.out));
        {
            auto fixture = openSqliteFile(dir.filePath(u"database/basedb.db"_s), u"fixture"_s);
            QVERIFY(fixture.ok());
            // Giving bank 02 an account lets its withdrawal through.
            QVERIFY(sql::execute(*fixture, u"update bank set finc_acc = '1104' where bank_no = '02'"_s).ok());
        }
        closeDatabase(u"fixture"_s);
        // Both sections: the deposit is skipped as already transferred and the withdrawal makes
        // its voucher.
        const Run second = runCli(dir.path(), range + kSignIn);
        QCOMPARE(second.code, 0);
        QVERIFY2(second.out.contains(u"銀行作業 存款作業: 拋轉完畢!\n產生傳票 0 張，略過已拋轉 1 筆"_s), qPrintable(second.out));
        QVERIFY2(second.out.contains(u"銀行作業 提款作業: 拋轉完畢!\n產生傳票 1 張"_s), qPrintable(second.out));
        {
            auto fixture = openSqliteFile(dir.filePath(u"database/basedb.db"_s), u"fixture"_s);
            QVERIFY(fixture.ok());
            // Two vouchers in all, and both cash operations carry a voucher number matching the
            // pattern.
            QCOMPARE(sql::scalar(*fixture, u"select count(*) from fincm"_s)->toInt(), 2);
            QCOMPARE(sql::scalar(*fixture, u"select count(*) from cash_op where finc_no like 'F24050600_'"_s)->toInt(), 2);
        }
        closeDatabase(u"fixture"_s);

        // --to is required, and the two -only flags exclude each other.
        QCOMPARE(runCli(dir.path(), QStringList { u"transfer"_s, u"bank-notes"_s, u"--from"_s, u"2024/05/01"_s } + kSignIn).code, 2);
        QCOMPARE(runCli(dir.path(), range + QStringList { u"--bank-only"_s, u"--notes-only"_s } + kSignIn).code, 2);
        qunsetenv("KORVESSA_PASSWORD");
        closeDatabase(QString::fromLatin1(kMainConnection));
    }

    void transferOtherSystem()
    {
        // The program folder "app" with the point-of-sale system beside it.
        QTemporaryDir root;
        // `dir` is an alias of `root`; programDir makes the program folder inside it, and makeShop
        // puts the shop's data beside it.
        QTemporaryDir& dir = root;
        const QString app = test::sources::programDir(dir.path());
        {
            QFile f(app + u"/link.txt"_s);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("2,x,x,x,x,");
        }
        // init runs in the program folder, where link.txt was written.
        QCOMPARE(runCli(app, { u"init"_s }).code, 0);
        QVERIFY(test::sources::makeShop(dir.path()).ok());
        qputenv("KORVESSA_PASSWORD", "admin");
        // Signs in with --user and names the books' company with --books-company; --company names
        // the source system's company, so without it the command is rejected with 2.
        const QStringList other = { u"transfer"_s, u"other"_s, u"shop"_s, u"--user"_s, u"admin"_s,
            u"--books-company"_s, u"示範公司"_s };
        QCOMPARE(runCli(app, other).code, 2); // no source company
        // An unknown source system and an unknown kind are argument errors too.
        QCOMPARE(runCli(app, QStringList { u"transfer"_s, u"other"_s, u"nosuch"_s, u"--company"_s, u"x"_s }).code, 2);
        QCOMPARE(runCli(app, other + QStringList { u"--company"_s, u"門市一號"_s, u"--kind"_s, u"月費"_s }).code, 2);

        const QStringList sales = other + QStringList { u"--company"_s, u"門市一號"_s, u"--kind"_s, u"銷貨"_s };
        // Sales from 2024/03/06 on make two vouchers.
        Run r = runCli(app, sales + QStringList { u"--from"_s, u"2024/03/06"_s });
        QCOMPARE(r.code, 0);
        QVERIFY2(r.out.contains(u"庫存單據 銷貨: 拋轉完畢!\n產生傳票 2 張"_s), qPrintable(r.out + r.err));
        // Every kind of every page: the rest of the company's documents, once.
        r = runCli(app, other + QStringList { u"--company"_s, u"門市一號"_s });
        // Without --kind or --from every kind runs: the earlier sales give one more voucher while
        // the two already made are skipped; purchases give one and receivables two.
        QCOMPARE(r.code, 0);
        QVERIFY2(r.out.contains(u"庫存單據 銷貨: 拋轉完畢!\n產生傳票 1 張，略過已拋轉 2 筆"_s), qPrintable(r.out));
        QVERIFY2(r.out.contains(u"庫存單據 進貨: 拋轉完畢!\n產生傳票 1 張"_s), qPrintable(r.out));
        QVERIFY2(r.out.contains(u"帳款單據 應收: 拋轉完畢!\n產生傳票 2 張"_s), qPrintable(r.out));
        qunsetenv("KORVESSA_PASSWORD");
        const QSqlDatabase db = QSqlDatabase::database(QString::fromLatin1(kMainConnection));
        // 2 + 1 + 1 + 2 = 6 vouchers, matched by 6 rows in finc_link.
        QCOMPARE(sql::scalar(db, u"select count(*) from fincm"_s)->toInt(), 6);
        QCOMPARE(sql::scalar(db, u"select count(*) from finc_link"_s)->toInt(), 6);
        closeDatabase(QString::fromLatin1(kMainConnection));
    }
};

// Runs the tests under a QCoreApplication, without a GUI; the moc include after it is needed
// because TestCli, a Q_OBJECT class, is declared in this .cpp.
QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
