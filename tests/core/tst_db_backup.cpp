#include "core/app/backup.h"
#include "core/db/database.h"
#include "core/db/sql.h"
#include "support/testdatabase.h"

#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>
#include <QtTest>

#include <sys/stat.h>

using namespace korvessa;
using namespace korvessa::test;
using namespace Qt::StringLiterals;

namespace {

// The connection of the test's books, as link.txt would give it.
ConnectionParams paramsOf(const QSqlDatabase& db)
{
    ConnectionParams p;
    if (dialectOf(db) == Dialect::Sqlite) {
        p.kind = ConnectionParams::Kind::Desktop;
        p.database = db.databaseName();
        return p;
    }
    p.kind = ConnectionParams::Kind::Server;
    p.host = db.hostName();
    p.port = db.port();
    p.database = db.databaseName();
    p.user = db.userName();
    p.password = db.password();
    p.withPassword = !p.password.isEmpty();
    return p;
}

// One voucher of `lines` lines in one unit of work; false when the database refused.
bool addVoucher(QSqlDatabase& db, const QString& no, int lines)
{
    Transaction t(db);
    QSqlQuery q(db);
    q.prepare(u"insert into fincm (comp, finm_no, finm_dat, finm_dcou) values ('示範公司', :no, '2026/12/12', :n)"_s);
    q.bindValue(u":no"_s, no);
    q.bindValue(u":n"_s, lines);
    if (!q.exec())
        return false;
    for (int i = 1; i <= lines; ++i) {
        q.prepare(u"insert into fincd (comp, find_no, find_sn, find_acc, find_dec) values ('示範公司', :no, :sn, '1111', 1)"_s);
        q.bindValue(u":no"_s, no);
        q.bindValue(u":sn"_s, i);
        if (!q.exec())
            return false;
    }
    return t.commit().ok();
}

// Every row of the voucher tables, as text, in a fixed order.
QStringList voucherRows(const QSqlDatabase& db)
{
    QStringList rows;
    for (const QString& table : { u"fincm"_s, u"fincd"_s }) {
        QSqlQuery q(db);
        if (!q.exec(u"select * from "_s + table))
            return { q.lastError().text() };
        while (q.next()) {
            QStringList values;
            const QSqlRecord r = q.record();
            for (int i = 0; i < r.count(); ++i)
                values << r.fieldName(i).toLower() + u'=' + r.value(i).toString();
            values.sort();
            rows << table + u':' + values.join(u'|');
        }
    }
    rows.sort();
    return rows;
}

ino_t inode(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

int count(const QSqlDatabase& db, const QString& table)
{
    QSqlQuery q(db);
    return q.exec(u"select count(*) from "_s + table) && q.next() ? q.value(0).toInt() : -1;
}

} // namespace

class TestBackup : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void namesCarryTheDateAndTime()
    {
        const QDateTime when(QDate(2026, 12, 1), QTime(9, 5, 7));
        ConnectionParams desktop = ConnectionParams::desktopDefault();
        QCOMPARE(backup::fileName(desktop, when), u"basedb-20261201-090507.db"_s);
        ConnectionParams server;
        server.kind = ConnectionParams::Kind::Server;
        server.database = u"books"_s;
        QCOMPARE(backup::fileName(server, when), u"books-20261201-090507.dump"_s);
    }

    // A backup taken while another user keeps writing is the books at one
    // moment: it opens, passes the check, and holds whole vouchers only.
    void backupWhileAnotherConnectionWrites()
    {
        KORVESSA_TEST_DATABASE(t);
        QSqlDatabase db = t->books();
        QVERIFY(addVoucher(db, u"F261212001"_s, 3));
        const ConnectionParams params = paramsOf(db);
        QString made;
        QString failure;
        const QStringList failures = t->runConcurrently(2, [&](QSqlDatabase& other, int worker) -> QString {
            if (worker == 0) {
                for (int i = 2; i <= 60; ++i) {
                    if (!addVoucher(other, u"F261212%1"_s.arg(i, 3, 10, QChar(u'0')), 3))
                        return u"voucher %1 not written"_s.arg(i);
                }
                return {};
            }
            QThread::msleep(20);
            auto b = backup::makeBackup(params, t->workDir());
            if (!b)
                return b.refusal().text;
            made = b->file;
            return {};
        });
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(u'\n')));
        QVERIFY(made.startsWith(backup::defaultFolder(t->workDir())));
        QVERIFY(!QFile::exists(made + u".part"_s));
        QVERIFY(backup::checkBackup(params, made));

        // Restored into a book of its own, the copy holds whole vouchers.
        KORVESSA_TEST_DATABASE(copy, false, u"copy"_s);
        const auto restored = backup::restoreBackup(paramsOf(copy->books()), copy->workDir(), made);
        QVERIFY2(restored, qPrintable(restored ? QString() : restored.refusal().text));
        const int headers = count(copy->books(), u"fincm"_s);
        QVERIFY(headers >= 1 && headers <= 60);
        QCOMPARE(count(copy->books(), u"fincd"_s), 3 * headers);
    }

    // A restore brings back exactly the books of the backup, and keeps the
    // books it replaced as a backup that restores in turn: with the books
    // closed (the replaced file is kept as it is and the backup takes its
    // place), and with another connection open on them, which goes on with
    // the restored books.
    void restoreBringsBackTheBackedUpBooks_data()
    {
        QTest::addColumn<bool>("openElsewhere");
        QTest::newRow("books closed") << false;
        QTest::newRow("books open elsewhere") << true;
    }
    void restoreBringsBackTheBackedUpBooks()
    {
        QFETCH(bool, openElsewhere);
        KORVESSA_TEST_DATABASE(t);
        QSqlDatabase db = t->books();
        QVERIFY(addVoucher(db, u"F261212001"_s, 2));
        QVERIFY(addVoucher(db, u"F261212002"_s, 4));
        const ConnectionParams params = paramsOf(db);
        const QStringList backedUp = voucherRows(db);
        auto made = backup::makeBackup(params, t->workDir(), QDir(t->workDir()).filePath(u"out/books.bak"_s));
        QVERIFY2(made, qPrintable(made ? QString() : made.refusal().text));

        t->exec(u"delete from fincd where find_no = 'F261212002' and find_sn = 3"_s);
        t->exec(u"update fincm set finm_dcou = 9 where finm_no = 'F261212001'"_s);
        QVERIFY(addVoucher(db, u"F261212003"_s, 1));
        const QStringList changed = voucherRows(db);

        auto restoreFrom = [&](const QString& file) {
            if (!openElsewhere)
                db.close();
            auto restored = backup::restoreBackup(params, t->workDir(), file);
            if (!openElsewhere)
                db.open();
            return restored;
        };
        const bool desktop = params.kind == ConnectionParams::Kind::Desktop;
        const ino_t replaced = desktop ? inode(params.database) : 0;
        auto restored = restoreFrom(made->file);
        QVERIFY2(restored, qPrintable(restored ? QString() : restored.refusal().text));
        // Closed books are kept as the very file they were, not a copy.
        if (desktop)
            QCOMPARE(inode(restored->keptFile) == replaced, !openElsewhere);
        QCOMPARE(voucherRows(db), backedUp);
        QVERIFY(QFileInfo(restored->keptFile).fileName().contains(u"-replaced-"_s));
        QVERIFY(backup::checkBackup(params, restored->keptFile));
        QVERIFY(!QFile::exists(params.database + u".restoring"_s));

        // The restored books take writes and the kept books stay as they were.
        QVERIFY(addVoucher(db, u"F261212004"_s, 1));
        auto back = restoreFrom(restored->keptFile);
        QVERIFY2(back, qPrintable(back ? QString() : back.refusal().text));
        QCOMPARE(voucherRows(db), changed);
    }

    // A file that is no backup of these books is refused before anything
    // is touched, and a backup never overwrites a file.
    void refusals()
    {
        KORVESSA_TEST_DATABASE(t);
        QSqlDatabase db = t->books();
        QVERIFY(addVoucher(db, u"F261212001"_s, 2));
        const ConnectionParams params = paramsOf(db);
        const QStringList before = voucherRows(db);

        const QString junk = QDir(t->workDir()).filePath(u"junk.db"_s);
        QFile f(junk);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(8192, 'x'));
        f.close();
        auto restored = backup::restoreBackup(params, t->workDir(), junk);
        QVERIFY(!restored);
        QVERIFY2(restored.refusal().text.contains(u"junk.db"_s), qPrintable(restored.refusal().text));
        QVERIFY(!backup::restoreBackup(params, t->workDir(), junk + u".missing"_s));
        QCOMPARE(voucherRows(db), before);
        QVERIFY(!QDir(backup::defaultFolder(t->workDir())).exists());

        auto overwrite = backup::makeBackup(params, t->workDir(), junk);
        QVERIFY(!overwrite);
        QCOMPARE(QFileInfo(junk).size(), 8192);

        // Two backups in the same second get names of their own.
        const QDateTime when(QDate(2026, 12, 12), QTime(16, 30));
        auto first = backup::makeBackup(params, t->workDir(), {}, when);
        auto second = backup::makeBackup(params, t->workDir(), {}, when);
        QVERIFY(first && second);
        QCOMPARE(QFileInfo(first->file).fileName(), backup::fileName(params, when));
        QVERIFY(second->file != first->file);
    }
};

QTEST_GUILESS_MAIN(TestBackup)
#include "tst_db_backup.moc"
