/*
 * Checks the schema and seed data of test books against the definitions from schemaTables, on
 * whichever database kind the run uses. Tables and columns must exist, text and small-integer
 * limits must hold, texts must sort by code point, unique keys must refuse duplicates, and
 * ensureSchema must bring older books up to date while keeping their rows. Other cases seed twice
 * and compare full dumps, read the seeded content, check the permissions of a new SQLite file,
 * rebuild fincd's indexes over 150000 lines in one transaction, and require one sampleright row
 * per program window after prepareBooks.
 */
#include "core/app/programs.h"
#include "core/app/startup.h"
#include "core/db/schema.h"
#include "core/db/seed.h"
#include "core/db/sql.h"
#include "support/testdatabase.h"

#include "core/db/database.h"

#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlField>
#include <QSqlRecord>
#include <QtTest>

using namespace korvessa;
using namespace korvessa::test;
using namespace Qt::StringLiterals;

namespace {

// Every row of every table, as text, so that two databases can be compared.
QStringList dump(const QSqlDatabase& db)
{
    // Tables follow schemaTables order and rows are sorted within each table, so the dump does not
    // depend on the order rows come back in; a failed query turns the whole dump into that one
    // refusal text.
    QStringList lines;
    for (const TableDef& t : schemaTables()) {
        auto rows = sql::rows(db, u"select * from "_s + t.name);
        if (!rows)
            return { rows.refusal().text };
        QStringList tableLines;
        for (const QSqlRecord& r : *rows) {
            QStringList cells;
            for (const ColumnDef& c : t.columns)
                cells.append(sql::text(r, c.name));
            tableLines.append(t.name + u':' + cells.join(u'|'));
        }
        tableLines.sort();
        lines += tableLines;
    }
    return lines;
}

} // namespace

class TestSchema : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Logs the database kind, since the same tests run on SQLite or on a server.
    void initTestCase() { qInfo() << "database kind:" << TestDatabase::kindName(); }

    void everyTableAndColumn()
    {
        KORVESSA_TEST_DATABASE(t, false);
        const QSqlDatabase db = t->books();
        QStringList tables;
        // Names are lowered because a server may report table names in another case than the
        // definitions use.
        for (const QString& name : db.tables())
            tables.append(name.toLower());
        for (const TableDef& table : schemaTables()) {
            QVERIFY2(tables.contains(table.name.toLower()), qPrintable(table.name));
            const QSqlRecord record = db.record(table.name);
            // An equal column count, together with the per-column check below, rules out columns
            // beyond the definition's.
            QCOMPARE(record.count(), table.columns.size());
            for (const ColumnDef& c : table.columns)
                QVERIFY2(record.indexOf(c.name) >= 0, qPrintable(table.name + u'.' + c.name));
        }
        // The stored schema version must equal kSchemaVersion.
        auto version = schemaVersion(db);
        QVERIFY(version.ok());
        QCOMPARE(*version, kSchemaVersion);
    }

    // A text(n) column takes n characters, Chinese ones included, and refuses n + 1.
    void textLengthHolds_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        QTest::addColumn<int>("length");
        QTest::newRow("company name") << u"company"_s << u"comp_name"_s << 50;
        QTest::newRow("voucher remark") << u"fincm"_s << u"finm_memo1"_s << 255;
        QTest::newRow("debit mark") << u"finset"_s << u"fmc04c"_s << 1;
    }

    void textLengthHolds()
    {
        QFETCH(QString, table);
        QFETCH(QString, column);
        QFETCH(int, length);
        KORVESSA_TEST_DATABASE(t, false);
        // n copies of 帳, a non-ASCII character, so the limit is measured in characters, not bytes.
        const QString fits(length, u'帳');
        QVERIFY(sql::insert(t->books(), table, { { column, fits } }).ok());
        // n + 1 characters must be refused by the database itself, with kind Database.
        const Status tooLong = sql::insert(t->books(), table, { { column, QString(fits + u'x') } });
        QVERIFY(!tooLong.ok());
        QCOMPARE(tooLong.refusal().kind, Refusal::Kind::Database);
        // The refused insert leaves no row behind, so the single stored value must be the fitting
        // one.
        auto stored = sql::scalar(t->books(), u"select "_s + column + u" from "_s + table);
        QCOMPARE(stored->toString(), fits);
    }

    void smallIntegerRange()
    {
        KORVESSA_TEST_DATABASE(t, false);
        // 32767 is the largest 16-bit signed value; 32768, one past it, must be refused.
        QVERIFY(sql::insert(t->books(), u"cuery"_s, { { u"cuery_dec"_s, 32767 } }).ok());
        QVERIFY(!sql::insert(t->books(), u"cuery"_s, { { u"cuery_dec"_s, 32768 } }).ok());
    }

    // Texts sort and compare by code point on both kinds, also on a server
    // whose databases have a locale's collation (the test databases do).
    void textsCompareByCodePoint()
    {
        KORVESSA_TEST_DATABASE(t, false);
        // Keys on which code-point order differs from a locale's: digits before upper case before
        // lower case before the Chinese name, '3' before '9', and '-' (0x2D) before '_' (0x5F).
        for (const QString& no : { u"a_b"_s, u"A1"_s, u"a-c"_s, u"2024/05/9"_s, u"2024/05/31"_s, u"示範"_s, u"B2"_s })
            QVERIFY(sql::insert(t->books(), u"custom"_s, { { u"cus_no"_s, no } }).ok());
        const auto rows = sql::rows(t->books(), u"select cus_no from custom order by cus_no"_s).value();
        QStringList order;
        for (const QSqlRecord& r : rows)
            order.append(sql::text(r, u"cus_no"_s));
        QCOMPARE(order, QStringList({ u"2024/05/31"_s, u"2024/05/9"_s, u"A1"_s, u"B2"_s, u"a-c"_s, u"a_b"_s, u"示範"_s }));
        // Below 'a_' lie the two dates, A1, B2 and a-c, since '-' sorts before '_'; a_b starts
        // with 'a_' and is longer, so it lies above.
        QCOMPARE(sql::scalar(t->books(), u"select count(*) from custom where cus_no < 'a_'"_s)->toInt(), 5);
    }

    void uniqueVoucherNumberPerCompany()
    {
        KORVESSA_TEST_DATABASE(t, false);
        const QSqlDatabase db = t->books();
        auto voucher = [&db](const QString& comp) {
            return sql::insert(db, u"fincm"_s, { { u"comp"_s, comp }, { u"finm_no"_s, u"F240305001"_s } });
        };
        QVERIFY(voucher(u"甲"_s).ok());
        QVERIFY(voucher(u"乙"_s).ok());
        // The same number in 乙 was accepted, but a second one in 甲 is refused.
        QVERIFY(!voucher(u"甲"_s).ok());
    }

    // One chart row per (company, account code); books of older versions
    // keep the first of repeated rows when they are brought up to date.
    void chartKeyIsUnique()
    {
        KORVESSA_TEST_DATABASE(t, false);
        const QSqlDatabase db = t->books();
        auto account = [&db](const QString& comp, const QString& name) {
            return sql::insert(db, u"acct"_s, { { u"comp"_s, comp }, { u"acct_4"_s, u"1101"_s }, { u"acct_CN"_s, name } });
        };
        QVERIFY(account(u"甲"_s, u"現金"_s).ok());
        QVERIFY(account(u"乙"_s, u"現金"_s).ok());
        QVERIFY(!account(u"甲"_s, u"又一個現金"_s).ok());

        // Removing the unique index and the version row lets the duplicate in, and makes
        // ensureSchema treat the books as older ones.
        t->exec(u"drop index ux_acct_code"_s);
        t->exec(u"delete from schema_version"_s);
        QVERIFY(account(u"甲"_s, u"又一個現金"_s).ok());
        // ensureSchema keeps the first row, 現金, removes the later one and makes the index again,
        // so a further duplicate is refused.
        QVERIFY(ensureSchema(db).ok());
        QCOMPARE(sql::scalar(db, u"select count(*) from acct where comp = '甲'"_s)->toInt(), 1);
        QCOMPARE(sql::scalar(db, u"select acct_CN from acct where comp = '甲'"_s)->toString(), u"現金"_s);
        QVERIFY(!account(u"甲"_s, u"又一個現金"_s).ok());
    }

    // A new desktop database file, and its journal, are its owner's alone.
    void desktopFilesAreTheOwnersOnly()
    {
        if (TestDatabase::kind() != TestDatabase::Kind::Sqlite)
            QSKIP("the server keeps its own files");
        QTemporaryDir dir;
        const QString path = dir.filePath(u"database/basedb.db"_s);
        {
            auto db = openSqliteFile(path, u"private"_s);
            QVERIFY(db.ok());
            QVERIFY(ensureSchema(*db).ok());
            const auto owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
            const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther
                | QFileDevice::WriteOther;
            // Both the file and its -wal journal must exist after ensureSchema, and within the
            // masked bits each must allow read and write to the owner only.
            for (const QString& file : QStringList { path, path + u"-wal"_s }) {
                QVERIFY2(QFileInfo::exists(file), qPrintable(file));
                QCOMPARE(QFileInfo(file).permissions() & (owner | others), owner);
            }
        }
        closeDatabase(u"private"_s);
    }

    void ensureKeepsRowsAndAddsMissingColumns()
    {
        KORVESSA_TEST_DATABASE(t, false);
        const QSqlDatabase db = t->books();
        QVERIFY(sql::insert(db, u"store"_s, { { u"store_no"_s, u"總倉"_s } }).ok());
        // A database made by an older program lacks a table and a column.
        t->exec(u"drop table ptemp1"_s);
        t->exec(u"drop table catlog"_s);
        t->exec(u"create table catlog (cat_name varchar(50), cat_type varchar(50))"_s);
        t->exec(u"update schema_version set digest = 'older'"_s);
        QVERIFY(!schemaIsCurrent(db).value());
        // ensureSchema must make the missing table and add the missing column while the store row
        // survives.
        QVERIFY(ensureSchema(db).ok());
        QVERIFY(schemaIsCurrent(db).value());
        QVERIFY(db.record(u"ptemp1"_s).indexOf(u"P07"_s) >= 0);
        QVERIFY(db.record(u"catlog"_s).indexOf(u"sn"_s) >= 0);
        QCOMPARE(sql::scalar(db, u"select count(*) from store"_s)->toInt(), 1);
    }

    // A bulk load drops the lines' indexes and makes them again in its own
    // unit of work, over the pages the dropped ones freed: many megabytes of
    // them for a large file, which the statement making an index must be
    // able to journal.
    void indexesMadeAgainInOneUnitOfWork()
    {
        KORVESSA_TEST_DATABASE(t, false);
        const QSqlDatabase db = t->books();
        // A recursive query generates 150000 lines for one company, with accounts 1101 + i % 97,
        // that is 1101 to 1197, and sn i % 4.
        t->exec(u"insert into fincd (comp, find_acc, find_dat, find_mon, find_no, find_sn, find_name, find_dep,"
                u" find_tdec, find_tcre) with recursive n (i) as (select 1 union all select i + 1 from n where i < 150000)"
                u" select '示範公司', cast(1101 + i % 97 as varchar(10)), '2024/01/01', '2024/01',"
                u" 'F' || cast(i as varchar(10)), i % 4, '科目名稱' || cast(i as varchar(10)), '管理部', i, 0 from n"_s);
        const QStringList names = bulkLoadIndexes(u"fincd"_s);
        // Both the drop and the make of the names from bulkLoadIndexes run in the one transaction
        // tx, which must then commit.
        Transaction tx(db);
        QVERIFY(tx.started());
        QVERIFY(dropIndexes(db, names).ok());
        const Status made = createIndexes(db, names);
        QVERIFY2(made.ok(), qPrintable(made.refusal().text));
        QVERIFY(tx.commit().ok());
    }

    void seedingTwiceEqualsOnce()
    {
        KORVESSA_TEST_DATABASE(t, true);
        const QSqlDatabase db = t->books();
        // The first dump is taken from the freshly seeded books; running ensureSchema and
        // seedDatabase again must change no row.
        const QStringList once = dump(db);
        QVERIFY(ensureSchema(db).ok());
        QVERIFY(seedDatabase(db).ok());
        QCOMPARE(dump(db), once);
        // The books must then report that no more seeding is needed.
        auto needs = databaseNeedsSeed(db);
        QVERIFY(needs.ok() && !*needs);
    }

    void seedContent()
    {
        KORVESSA_TEST_DATABASE(t, true);
        const QSqlDatabase db = t->books();
        const SqlParams comp = { { u":c"_s, QString::fromUtf8(kSeedCompany) } };
        // The NT currency formats amounts without decimals.
        QCOMPARE(sql::scalar(db, u"select cuery_for from cuery where comp = :c and cuery_no = 'NT'"_s, comp)->toString(),
            u"%.0f"_s);
        // The accounts the programs name by code keep their codes and names.
        const QList<std::pair<QString, QString>> pinned
            = { { u"1101"_s, u"庫存現金"_s }, { u"1102"_s, u"銀行存款"_s }, { u"1141"_s, u"應收票據"_s },
                  { u"2141"_s, u"應付票據"_s }, { u"3211"_s, u"累計盈虧"_s }, { u"3229"_s, u"本期損益"_s } };
        for (const auto& [code, name] : pinned) {
            auto found = sql::scalar(db, u"select acct_CN from acct where comp = :c and acct_4 = :a"_s,
                SqlParams { comp.first(), { u":a"_s, code } });
            QVERIFY2(found.ok(), qPrintable(code));
            QCOMPARE(found->toString(), name);
        }
        // The transfer settings name accounts of the chart, by their chart names.
        auto strays = sql::scalar(db,
            u"select count(*) from finset f where f.comp = :c and not exists (select 1 from acct a"
            " where a.comp = f.comp and a.acct_4 = f.fmc02c and a.acct_CN = f.fmc05c)"_s,
            comp);
        QCOMPARE(strays->toInt(), 0);
        // Every general account sits under a sub-category; every detail account under a general one.
        auto orphans = sql::scalar(db,
            u"select count(*) from acct a where a.comp = :c and not exists (select 1 from acc_type t where t.comp = a.comp"
            " and t.acc_2 = substr(a.acct_4, 1, 2))"_s,
            comp);
        QCOMPARE(orphans->toInt(), 0);
        // Each seven-character code must have a general account whose code is its first four
        // characters.
        auto detailOrphans = sql::scalar(db,
            u"select count(*) from acct a where a.comp = :c and length(a.acct_4) = 7 and not exists (select 1 from acct g"
            " where g.comp = a.comp and g.acct_4 = substr(a.acct_4, 1, 4))"_s,
            comp);
        QCOMPARE(detailOrphans->toInt(), 0);
        // The administrator may open every program, and the program list names every window once per code.
        auto programs = sql::scalar(db, u"select count(distinct u_prog) from sampleright where u_prog <> '000'"_s);
        auto rights = sql::scalar(db, u"select count(*) from acctright where user_no = 'admin' and u_view = 'Y' and "
                                      "u_add = 'Y' and u_save = 'Y' and u_delete = 'Y' and u_ptint = 'Y'"_s);
        QCOMPARE(rights->toInt(), programs->toInt());
        QVERIFY(programs->toInt() >= 40);
        // The program as a whole and the two navigators.
        QCOMPARE(sql::scalar(db, u"select count(*) from sampleright where u_prog = '000'"_s)->toInt(), 3);
    }

    void oneProgramRowPerWindow()
    {
        KORVESSA_TEST_DATABASE(t);
        const QSqlDatabase db = t->books();
        // The two flow image windows are listed by hand; each entry that opens a module adds its
        // window once.
        QStringList windows { u"flowimageA"_s, u"flowimage"_s };
        for (const QList<ProgramEntry>* list : { &programEntries(), &subordinatePrograms() }) {
            for (const ProgramEntry& e : *list) {
                if (e.opensModule() && !windows.contains(e.windowName))
                    windows.append(e.windowName);
            }
        }
        auto rowsOf = [&db](const QString& window) {
            return sql::scalar(db, u"select count(*) from sampleright where form_name = :w"_s, { { u":w"_s, window } })
                ->toInt();
        };
        for (const QString& w : std::as_const(windows))
            QVERIFY2(rowsOf(w) == 1, qPrintable(w));
        // Both windows of a shared program code have their own caption.
        QCOMPARE(sql::scalar(db, u"select u_progname from sampleright where form_name = 'shfinf'"_s)->toString(),
            u"傳票檢查"_s);
        QCOMPARE(sql::scalar(db, u"select u_prog from sampleright where form_name = 'finc_tranf'"_s)->toString(),
            u"C204"_s);

        // Books made before a window had its row get it when they are
        // opened, once however often they are opened.
        QVERIFY(sql::execute(db, u"delete from sampleright where form_name in ('shfinf', 'flowimageA')"_s).ok());
        // The second call must add nothing, as each row is already back.
        QVERIFY(prepareBooks(db).ok());
        QVERIFY(prepareBooks(db).ok());
        QCOMPARE(rowsOf(u"shfinf"_s), 1);
        QCOMPARE(rowsOf(u"flowimageA"_s), 1);
    }
};

QTEST_GUILESS_MAIN(TestSchema)
#include "tst_db_schema.moc"
