#include "core/app/backup.h"

#include "core/db/database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

namespace korvessa::backup {

using namespace Qt::StringLiterals;

namespace {

const QString kCaption = u"資料備份"_s;

Refusal refuse(const QString& text) { return Refusal::rule(kCaption, text); }

QString booksPath(const ConnectionParams& params, const QString& workDir)
{
    return QDir::cleanPath(QDir(workDir.isEmpty() ? QDir::currentPath() : workDir).filePath(params.database));
}

// Puts what was written to `path` on the disk: a file's contents, or a
// folder's names (after a rename or a link in it).
bool syncPath(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

// Copies the file `from` into the new file `to` (created for its owner
// alone), inside the kernel where it can, and puts it on the disk.
Status copyFile(const QString& from, const QString& to)
{
    const int in = ::open(QFile::encodeName(from).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return refuse(u"無法開啟 %1"_s.arg(from));
    const int out = ::open(QFile::encodeName(to).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0) {
        ::close(in);
        return refuse(u"無法建立 %1"_s.arg(to));
    }
    bool ok = true;
    bool inKernel = true;
    std::vector<char> buffer;
    for (;;) {
        ssize_t n = -1;
        if (inKernel) {
            n = ::copy_file_range(in, nullptr, out, nullptr, 64 << 20, 0);
            if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) {
                inKernel = false;
                continue;
            }
        } else {
            buffer.resize(4 << 20);
            n = ::read(in, buffer.data(), buffer.size());
            for (ssize_t done = 0; n > 0 && done < n;) {
                const ssize_t w = ::write(out, buffer.data() + done, size_t(n - done));
                if (w < 0 && errno != EINTR) {
                    n = -1;
                    break;
                }
                done += std::max<ssize_t>(w, 0);
            }
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
    }
    ok = ::fsync(out) == 0 && ok;
    ok = ::close(out) == 0 && ok;
    ::close(in);
    if (!ok) {
        QFile::remove(to);
        return refuse(u"無法寫入 %1"_s.arg(to));
    }
    return {};
}

// --- SQLite -----------------------------------------------------------------

// Pages read through a mapping of the file instead of copied out of the
// system's cache one call at a time (a file just written is still there).
constexpr const char* kMapWhole = "PRAGMA mmap_size=17179869184";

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

// Checks the SQLite file `file`; the messages name it `shownAs`.
Status checkSqliteFile(const QString& file, const QString& shownAs)
{
    if (!QFileInfo(file).isFile())
        return refuse(u"找不到備份檔 %1"_s.arg(shownAs));
    SqliteFile db(file, SQLITE_OPEN_READONLY);
    if (!db.ok())
        return refuse(u"無法開啟備份檔 %1：%2"_s.arg(shownAs, db.error()));
    db.column(kMapWhole);
    const auto check = db.column("PRAGMA quick_check");
    if (!check)
        return refuse(u"%1 不是帳冊的備份檔：%2"_s.arg(shownAs, db.error()));
    if (check->value(0) != u"ok"_s)
        return refuse(u"備份檔 %1 已損壞：%2"_s.arg(shownAs, check->join(u"; "_s)));
    const auto tables = db.column("select name from sqlite_master where type = 'table' and name in ('fincm', 'fincd')");
    if (!tables || tables->size() != 2)
        return refuse(u"%1 不是帳冊的備份檔：沒有傳票資料表"_s.arg(shownAs));
    return {};
}

Status checkSqliteFile(const QString& file) { return checkSqliteFile(file, file); }

Status backupSqlite(const QString& books, const QString& part)
{
    if (!QFileInfo(books).isFile())
        return refuse(u"找不到帳冊 %1"_s.arg(books));
    // Opened for writing, never created: a write-ahead journal needs its
    // shared-memory file even to read.
    SqliteFile source(books, SQLITE_OPEN_READWRITE);
    if (!source.ok())
        return refuse(u"無法開啟帳冊 %1：%2"_s.arg(books, source.error()));
    source.column(kMapWhole);
    if (Status s = createPrivateFile(part); !s)
        return s;
    {
        SqliteFile copy(part, SQLITE_OPEN_READWRITE);
        if (!copy.ok())
            return Refusal::database(copy.error());
        // The working file is thrown away unless it is finished and checked,
        // so it needs no journal and no waiting for the disk on the way.
        if (!copy.column("PRAGMA journal_mode=OFF") || !copy.column("PRAGMA synchronous=OFF"))
            return Refusal::database(copy.error());
        if (Status s = copyPages(source, copy); !s)
            return s;
        // One file to carry away, without a journal beside it, on the disk
        // before it gets its name.
        if (!copy.column("PRAGMA synchronous=FULL") || !copy.column("PRAGMA journal_mode=DELETE"))
            return Refusal::database(copy.error());
    }
    if (!syncPath(part))
        return refuse(u"無法寫入 %1"_s.arg(part));
    return checkSqliteFile(part);
}

// Writes the checked copy `staged` into the books page by page, in one
// transaction of the books: a program that has them open goes on with the
// restored books.
Status writeIntoBooks(const QString& staged, const QString& books)
{
    SqliteFile source(staged, SQLITE_OPEN_READONLY);
    if (!source.ok())
        return refuse(u"無法開啟 %1：%2"_s.arg(staged, source.error()));
    SqliteFile target(books, SQLITE_OPEN_READWRITE);
    if (!target.ok())
        return refuse(u"無法開啟帳冊 %1：%2"_s.arg(books, target.error()));
    return copyPages(source, target);
}

// The books locked against every other connection, or nothing when another
// program has them open. Leaving the write-ahead journal checkpoints it into
// the file and is refused while anyone else is connected; the exclusive
// transaction then keeps everyone out until the handle closes.
std::unique_ptr<SqliteFile> lockAlone(const QString& books)
{
    auto lock = std::make_unique<SqliteFile>(books, SQLITE_OPEN_READWRITE);
    if (!lock->ok())
        return nullptr;
    sqlite3_busy_timeout(lock->handle(), 1000);
    const auto mode = lock->column("PRAGMA journal_mode=DELETE");
    if (!mode || mode->value(0) != u"delete"_s || !lock->column("PRAGMA locking_mode=EXCLUSIVE")
        || !lock->column("BEGIN EXCLUSIVE"))
        return nullptr;
    return lock;
}

// Restores the desktop books from `file`; `kept` is where the replaced books
// go. The backup is copied beside the books under a working name and
// checked there, so the check reads what becomes the books. When no other
// program has the books open, they are locked, linked under the kept name
// (the replaced file itself, nothing copied) and the checked copy is renamed
// over them. When one has, the replaced books are copied to the kept name
// and the checked copy written into them in one transaction.
Result<QString> restoreSqlite(const QString& file, const QString& books, const QString& kept)
{
    if (!QFileInfo(file).isFile())
        return refuse(u"找不到備份檔 %1"_s.arg(file));
    const QString folder = QFileInfo(books).absolutePath();
    QDir().mkpath(folder);
    const QString staged = books + u".restoring"_s;
    QFile::remove(staged);
    struct RemoveStaged {
        QString path;
        ~RemoveStaged() { QFile::remove(path); }
    } cleanup { staged };
    if (Status s = copyFile(file, staged); !s)
        return s.refusal();
    if (Status s = checkSqliteFile(staged, file); !s)
        return s.refusal();

    if (!QFileInfo(books).isFile()) {
        if (::rename(QFile::encodeName(staged).constData(), QFile::encodeName(books).constData()) != 0)
            return refuse(u"無法建立帳冊 %1"_s.arg(books));
        syncPath(folder);
        return QString();
    }
    if (!QDir().mkpath(QFileInfo(kept).absolutePath()))
        return refuse(u"無法建立資料夾 %1"_s.arg(QFileInfo(kept).absolutePath()));

    if (const auto lock = lockAlone(books)) {
        const QByteArray booksName = QFile::encodeName(books);
        if (::link(booksName.constData(), QFile::encodeName(kept).constData()) != 0) {
            // Another file system: the locked books are copied instead.
            if (Status s = copyFile(books, kept); !s)
                return s.refusal();
        }
        QFile::setPermissions(staged, QFileInfo(books).permissions());
        if (::rename(QFile::encodeName(staged).constData(), booksName.constData()) != 0)
            return refuse(u"無法還原帳冊 %1"_s.arg(books));
        syncPath(folder);
        syncPath(QFileInfo(kept).absolutePath());
        return kept;
    }

    const QString part = kept + u".part"_s;
    QFile::remove(part);
    if (Status s = backupSqlite(books, part); !s || !QFile::rename(part, kept)) {
        QFile::remove(part);
        return s ? refuse(u"無法建立 %1"_s.arg(kept)) : s.refusal();
    }
    if (Status s = writeIntoBooks(staged, books); !s)
        return s.refusal();
    return kept;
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
    // The fastest compression: most of the books are repeated texts, which
    // it already shrinks well, and a backup should not keep the user waiting.
    QStringList args = { u"--format=custom"_s, u"--compress=1"_s, u"--no-owner"_s, u"--file"_s, part };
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
    if (params.kind == ConnectionParams::Kind::None)
        return refuse(u"link.txt 的資料庫類別不是 1 或 2"_s);
    const QString kept = freeName(defaultFolder(workDir),
        booksName(params) + u"-replaced-"_s + when.toString(u"yyyyMMdd-HHmmss"_s), extension(params));
    if (params.kind == ConnectionParams::Kind::Desktop) {
        // The backup is checked where it is copied to, before the books are touched.
        auto keptFile = restoreSqlite(file, booksPath(params, workDir), kept);
        if (!keptFile)
            return keptFile.refusal();
        return Restored { *keptFile };
    }
    if (Status s = checkBackup(params, file); !s)
        return s.refusal();
    auto made = make(params, workDir, kept);
    if (!made)
        return made.refusal();
    if (Status s = restoreServer(params, file); !s)
        return s.refusal();
    return Restored { made->file };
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
