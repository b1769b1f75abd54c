#include "core/app/backup.h"

#include "core/db/database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <sqlite3.h>

namespace korvessa::backup {

using namespace Qt::StringLiterals;

namespace {

const QString kCaption = u"資料備份"_s;

Refusal refuse(const QString& text) { return Refusal::rule(kCaption, text); }

QString booksPath(const ConnectionParams& params, const QString& workDir)
{
    return QDir::cleanPath(QDir(workDir.isEmpty() ? QDir::currentPath() : workDir).filePath(params.database));
}

// --- SQLite -----------------------------------------------------------------

// An sqlite3 handle closed when it goes out of scope.
class SqliteFile {
public:
    SqliteFile(const QString& path, int flags)
    {
        m_rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &m_db, flags, nullptr);
        if (m_db)
            sqlite3_busy_timeout(m_db, 30000);
    }
    ~SqliteFile() { sqlite3_close_v2(m_db); }
    SqliteFile(const SqliteFile&) = delete;
    SqliteFile& operator=(const SqliteFile&) = delete;

    bool ok() const { return m_rc == SQLITE_OK; }
    sqlite3* handle() const { return m_db; }
    QString error() const { return m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : u"out of memory"_s; }

    // The first column of every row of `sql`; nullopt (with `error()`) on failure.
    std::optional<QStringList> column(const char* sql) const
    {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(m_db, sql, -1, &st, nullptr) != SQLITE_OK)
            return std::nullopt;
        QStringList values;
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW)
            values.append(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))));
        sqlite3_finalize(st);
        if (rc != SQLITE_DONE)
            return std::nullopt;
        return values;
    }

private:
    sqlite3* m_db = nullptr;
    int m_rc = SQLITE_ERROR;
};

// Copies every page of `from` into `to` in one step, so the copy is the
// source as it stood at one moment; waits while another program holds a
// lock the copy needs.
Status copyPages(const SqliteFile& from, const SqliteFile& to)
{
    sqlite3_backup* b = sqlite3_backup_init(to.handle(), "main", from.handle(), "main");
    if (!b)
        return Refusal::database(to.error());
    int rc;
    int waited = 0;
    while ((rc = sqlite3_backup_step(b, -1)) == SQLITE_BUSY || rc == SQLITE_LOCKED) {
        if (++waited > 300)
            break;
        QThread::msleep(100);
    }
    const int finished = sqlite3_backup_finish(b);
    if (rc != SQLITE_DONE)
        return Refusal::database(QString::fromUtf8(sqlite3_errstr(rc)));
    if (finished != SQLITE_OK)
        return Refusal::database(to.error());
    return {};
}

Status checkSqliteFile(const QString& file)
{
    if (!QFileInfo(file).isFile())
        return refuse(u"找不到備份檔 %1"_s.arg(file));
    SqliteFile db(file, SQLITE_OPEN_READONLY);
    if (!db.ok())
        return refuse(u"無法開啟備份檔 %1：%2"_s.arg(file, db.error()));
    const auto check = db.column("PRAGMA quick_check");
    if (!check)
        return refuse(u"%1 不是帳冊的備份檔：%2"_s.arg(file, db.error()));
    if (check->value(0) != u"ok"_s)
        return refuse(u"備份檔 %1 已損壞：%2"_s.arg(file, check->join(u"; "_s)));
    const auto tables = db.column("select name from sqlite_master where type = 'table' and name in ('fincm', 'fincd')");
    if (!tables || tables->size() != 2)
        return refuse(u"%1 不是帳冊的備份檔：沒有傳票資料表"_s.arg(file));
    return {};
}

Status backupSqlite(const QString& books, const QString& part)
{
    if (!QFileInfo(books).isFile())
        return refuse(u"找不到帳冊 %1"_s.arg(books));
    // Opened for writing, never created: a write-ahead journal needs its
    // shared-memory file even to read.
    SqliteFile source(books, SQLITE_OPEN_READWRITE);
    if (!source.ok())
        return refuse(u"無法開啟帳冊 %1：%2"_s.arg(books, source.error()));
    if (Status s = createPrivateFile(part); !s)
        return s;
    {
        SqliteFile copy(part, SQLITE_OPEN_READWRITE);
        if (!copy.ok())
            return Refusal::database(copy.error());
        if (Status s = copyPages(source, copy); !s)
            return s;
        // One file to carry away, without a journal beside it.
        if (!copy.column("PRAGMA journal_mode=DELETE"))
            return Refusal::database(copy.error());
    }
    return checkSqliteFile(part);
}

Status restoreSqlite(const QString& file, const QString& books)
{
    QDir().mkpath(QFileInfo(books).absolutePath());
    if (Status s = createPrivateFile(books); !s)
        return s;
    SqliteFile source(file, SQLITE_OPEN_READONLY);
    if (!source.ok())
        return refuse(u"無法開啟備份檔 %1：%2"_s.arg(file, source.error()));
    SqliteFile target(books, SQLITE_OPEN_READWRITE);
    if (!target.ok())
        return refuse(u"無法開啟帳冊 %1：%2"_s.arg(books, target.error()));
    return copyPages(source, target);
}

// --- PostgreSQL ---------------------------------------------------------------

QStringList connectionArguments(const ConnectionParams& params)
{
    QStringList args = { u"--no-password"_s, u"--host"_s, params.host, u"--username"_s, params.user,
        u"--dbname"_s, params.database };
    if (params.port > 0)
        args << u"--port"_s << QString::number(params.port);
    return args;
}

// Runs a PostgreSQL client program; the password goes through the
// environment, so that no other user of the machine sees it in the process list.
Status runClient(const QString& program, const QStringList& args, const ConnectionParams& params,
    QByteArray* output = nullptr)
{
    const QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty())
        return refuse(u"找不到 %1：請安裝 postgresql-client。"_s.arg(program));
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (params.withPassword)
        env.insert(u"PGPASSWORD"_s, params.password);
    else
        env.remove(u"PGPASSWORD"_s);
    env.insert(u"PGCONNECT_TIMEOUT"_s, u"10"_s);
    p.setProcessEnvironment(env);
    p.start(path, args);
    if (!p.waitForStarted())
        return refuse(u"無法執行 %1：%2"_s.arg(program, p.errorString()));
    p.closeWriteChannel();
    p.waitForFinished(-1);
    if (output)
        *output = p.readAllStandardOutput();
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        const QString reason = QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
        return refuse(u"%1 失敗：%2"_s.arg(program, reason.isEmpty() ? p.errorString() : reason));
    }
    return {};
}

Status checkServerFile(const ConnectionParams& params, const QString& file)
{
    if (!QFileInfo(file).isFile())
        return refuse(u"找不到備份檔 %1"_s.arg(file));
    QByteArray listing;
    if (Status s = runClient(u"pg_restore"_s, { u"--list"_s, file }, params, &listing); !s)
        return refuse(u"%1 不是帳冊的備份檔：%2"_s.arg(file, s.refusal().text));
    if (!listing.contains(" TABLE public fincm ") && !listing.contains(" TABLE DATA public fincm "))
        return refuse(u"%1 不是帳冊的備份檔：沒有傳票資料表"_s.arg(file));
    return {};
}

Status backupServer(const ConnectionParams& params, const QString& part)
{
    if (Status s = createPrivateFile(part); !s)
        return s;
    QStringList args = { u"--format=custom"_s, u"--no-owner"_s, u"--file"_s, part };
    args += connectionArguments(params);
    if (Status s = runClient(u"pg_dump"_s, args, params); !s)
        return s;
    return checkServerFile(params, part);
}

Status restoreServer(const ConnectionParams& params, const QString& file)
{
    QStringList args = { u"--clean"_s, u"--if-exists"_s, u"--no-owner"_s, u"--single-transaction"_s };
    args += connectionArguments(params);
    args << file;
    return runClient(u"pg_restore"_s, args, params);
}

QString extension(const ConnectionParams& params)
{
    return params.kind == ConnectionParams::Kind::Server ? u".dump"_s : u".db"_s;
}

QString booksName(const ConnectionParams& params)
{
    if (params.kind == ConnectionParams::Kind::Server)
        return params.database;
    return QFileInfo(params.database).completeBaseName();
}

// A free name in `folder` for `base` + `ext`: "-2", "-3" … added when two
// backups fall in the same second.
QString freeName(const QString& folder, const QString& base, const QString& ext)
{
    QDir dir(folder);
    QString name = base + ext;
    for (int n = 2; dir.exists(name) || dir.exists(name + u".part"_s); ++n)
        name = base + u'-' + QString::number(n) + ext;
    return dir.filePath(name);
}

Result<Made> make(const ConnectionParams& params, const QString& workDir, const QString& target)
{
    if (params.kind == ConnectionParams::Kind::None)
        return refuse(u"link.txt 的資料庫類別不是 1 或 2"_s);
    if (QFileInfo::exists(target))
        return refuse(u"%1 已經存在，不會覆蓋它。"_s.arg(target));
    if (!QDir().mkpath(QFileInfo(target).absolutePath()))
        return refuse(u"無法建立資料夾 %1"_s.arg(QFileInfo(target).absolutePath()));
    // Made under a working name and renamed once checked: a file with the
    // backup's name is always a whole backup.
    const QString part = target + u".part"_s;
    QFile::remove(part);
    const Status s = params.kind == ConnectionParams::Kind::Server ? backupServer(params, part)
                                                                   : backupSqlite(booksPath(params, workDir), part);
    if (!s) {
        QFile::remove(part);
        return s.refusal();
    }
    if (!QFile::rename(part, target)) {
        QFile::remove(part);
        return refuse(u"無法建立 %1"_s.arg(target));
    }
    return Made { target, QFileInfo(target).size() };
}

} // namespace

QString defaultFolder(const QString& workDir)
{
    return QDir::cleanPath(QDir(workDir.isEmpty() ? QDir::currentPath() : workDir).filePath(u"backup"_s));
}

QString fileName(const ConnectionParams& params, const QDateTime& when)
{
    return booksName(params) + u'-' + when.toString(u"yyyyMMdd-HHmmss"_s) + extension(params);
}

Result<Made> makeBackup(const ConnectionParams& params, const QString& workDir, const QString& target,
    const QDateTime& when)
{
    const QString file = target.isEmpty()
        ? freeName(defaultFolder(workDir), booksName(params) + u'-' + when.toString(u"yyyyMMdd-HHmmss"_s),
              extension(params))
        : QFileInfo(target).absoluteFilePath();
    return make(params, workDir, file);
}

Status checkBackup(const ConnectionParams& params, const QString& file)
{
    if (params.kind == ConnectionParams::Kind::Server)
        return checkServerFile(params, file);
    return checkSqliteFile(file);
}

Result<Restored> restoreBackup(const ConnectionParams& params, const QString& workDir, const QString& file,
    const QDateTime& when)
{
    if (Status s = checkBackup(params, file); !s)
        return s.refusal();
    Restored restored;
    const bool hasBooks
        = params.kind == ConnectionParams::Kind::Server || QFileInfo(booksPath(params, workDir)).isFile();
    if (hasBooks) {
        const QString kept = freeName(defaultFolder(workDir),
            booksName(params) + u"-replaced-"_s + when.toString(u"yyyyMMdd-HHmmss"_s), extension(params));
        auto made = make(params, workDir, kept);
        if (!made)
            return made.refusal();
        restored.keptFile = made->file;
    }
    const Status s = params.kind == ConnectionParams::Kind::Server
        ? restoreServer(params, file)
        : restoreSqlite(file, booksPath(params, workDir));
    if (!s)
        return s.refusal();
    return restored;
}

QString missingServerTools()
{
    QStringList missing;
    for (const QString& program : { u"pg_dump"_s, u"pg_restore"_s }) {
        if (QStandardPaths::findExecutable(program).isEmpty())
            missing << program;
    }
    if (missing.isEmpty())
        return {};
    return u"找不到 %1：請安裝 postgresql-client。"_s.arg(missing.join(u", "_s));
}

} // namespace korvessa::backup
