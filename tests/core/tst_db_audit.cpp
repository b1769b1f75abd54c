/*
 * Tests the audit trail that saving, importing and period closing write: each change adds one
 * entry with its actor, local time and the row before and after as JSON, chained by hash, and
 * audit::verify walks that chain and reports where it breaks. Helpers build a balanced two-line
 * voucher, save it and return its number or refusal text, and read all of the company's entries. A
 * unit hook registered after the trail hook lets one test refuse a commit once entries are
 * written. Later tests cover concurrent, alternating and rolled-back writers, and PostgreSQL
 * statement pipelining.
 */
#include "core/db/audit.h"
#include "core/db/database.h"
#include "core/db/pgpipeline.h"
#include "core/db/seed.h"
#include "core/db/sql.h"
#include "core/ledger/periods.h"
#include "core/ledger/voucherimport.h"
#include "core/ledger/vouchers.h"
#include "support/testdatabase.h"

#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <atomic>

using namespace korvessa;
using namespace korvessa::test;
using namespace Qt::StringLiterals;

namespace {

// Every helper and test uses this as the company key.
const QString kSeed = QString::fromUtf8(kSeedCompany);

vouchers::Voucher voucher(const QString& date, double amount, const QString& summary = u"存入"_s)
{
    vouchers::Voucher v = vouchers::newVoucher(kSeed, u"admin"_s, { u"NT"_s, 1, u"%.0f"_s }, date);
    v.summary = summary;
    for (const auto& [account, debit, credit] :
        QList<std::tuple<QString, double, double>> { { u"1102"_s, amount, 0 }, { u"1101"_s, 0, amount } }) {
        // Each line gets its index as it is appended: 0, then 1.
        vouchers::Line l = vouchers::newLine(v, int(v.lines.size()));
        l.account = account;
        l.debit = debit;
        l.credit = credit;
        v.lines.append(l);
    }
    return v;
}

// Returns the assigned number, or "refused: " plus the refusal text, so tests either compare
// numbers or check the prefix. Given an existing number as original, the save changes that voucher
// and keeps its number.
QString saved(const QSqlDatabase& db, vouchers::Voucher& v, const QString& original = {})
{
    auto no = vouchers::save(db, v, original);
    return no ? *no : u"refused: "_s + no.refusal().text;
}

// Empty or invalid JSON gives an empty object, so an empty before or after compares equal to
// QJsonObject().
QJsonObject object(const QByteArray& json) { return QJsonDocument::fromJson(json).object(); }

QList<audit::Entry> entries(const QSqlDatabase& db)
{
    // With no filter this lists every entry of the company; a failed list reads as empty, the same
    // as no entries.
    auto list = audit::list(db, kSeed, {});
    return list ? *list : QList<audit::Entry>();
}

// Refuses the next commit after the trail was written, as a failure at the
// very end of a unit would.
std::atomic<bool> g_refuseNextCommit { false };
// Runs at static initialisation, so the hook is in place before any test starts a unit.
const bool g_refusingHook = [] {
    addUnitHook({ kAuditTrailHook + 1,
        [](const QSqlDatabase&) -> Status {
            // exchange clears the flag as it reads it, so exactly one commit is refused and a test
            // can check that the flag was used.
            if (g_refuseNextCommit.exchange(false))
                return Refusal::database(u"refused after the trail"_s);
            return {};
        },
        [](const QSqlDatabase&) {} });
    return true;
}();

} // namespace

class TestAudit : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void voucherChangesWriteOneEntryEach();
    void refusedOrRolledBackWritesNothing();
    void importWritesAnEntryPerVoucher();
    void lineDatedApartKeepsItsDate();
    void earlierEntriesStillVerifyAndRead();
    void tamperingIsFoundAtTheEntry_data();
    void tamperingIsFoundAtTheEntry();
    void listFilters();
    void concurrentWritersExtendOneChain();
    void connectionsTakingTurnsExtendOneChain_data();
    void connectionsTakingTurnsExtendOneChain();
    void rolledBackAfterTheTrailLeavesTheChainWhole_data();
    void rolledBackAfterTheTrailLeavesTheChainWhole();
    void pipelinedStatements();
};

// Save, change and delete: one entry each, naming the actor, with the
// voucher before and after.
void TestAudit::voucherChangesWriteOneEntryEach()
{
    KORVESSA_TEST_DATABASE(t);
    QSqlDatabase db = t->books();
    // Name and program are recorded on every later entry written through this connection.
    audit::setActor(db, u"admin"_s, u"C201"_s);

    vouchers::Voucher v = voucher(u"2024/05/06"_s, 1000);
    const QString number = saved(db, v);
    // The first voucher dated 2024/05/06 gets the number F240506001.
    QCOMPARE(number, u"F240506001"_s);
    v.summary = u"改過"_s;
    // Setting both sides to 1500 keeps the changed voucher balanced.
    v.lines[0].debit = v.lines[1].credit = 1500;
    QCOMPARE(saved(db, v, number), number);
    QVERIFY(vouchers::remove(db, kSeed, number));

    const QList<audit::Entry> list = entries(db);
    QCOMPARE(list.size(), 3);
    for (const audit::Entry& e : list) {
        QCOMPARE(e.table, u"fincm"_s);
        QCOMPARE(e.key, number);
        QCOMPARE(e.user, u"admin"_s);
        QCOMPARE(e.program, u"C201"_s);
        // The local time of the change, to the millisecond.
        const QDateTime at = QDateTime::fromString(e.time, u"yyyy/MM/dd HH:mm:ss.zzz"_s);
        // The 600-second margin tolerates a slow run but rejects a time from another day or zone.
        QVERIFY2(at.isValid() && qAbs(at.secsTo(QDateTime::currentDateTime())) < 600, qPrintable(e.time));
    }
    // A creation has no before, and the deletion below has no after.
    QVERIFY(list[0].before.isEmpty());
    const QJsonObject added = object(list[0].after);
    QCOMPARE(added.value(u"finm_pre").toString(), u"存入"_s);
    QCOMPARE(vouchers::auditLines(added).size(), 2);
    QCOMPARE(vouchers::auditLines(added).at(0).toObject().value(u"find_tdec").toDouble(), 1000.0);

    // Each entry's before equals the previous entry's after, so the entries follow the voucher's
    // states in order.
    QCOMPARE(object(list[1].before), added);
    const QJsonObject changed = object(list[1].after);
    QCOMPARE(changed.value(u"finm_pre").toString(), u"改過"_s);
    QCOMPARE(changed.value(u"finm_deb").toDouble(), 1500.0);

    QCOMPARE(object(list[2].before), changed);
    QVERIFY(list[2].after.isEmpty());

    auto checked = audit::verify(db, kSeed);
    QVERIFY(checked);
    QVERIFY(checked->intact());
    QCOMPARE(checked->entries, 3);
}

void TestAudit::refusedOrRolledBackWritesNothing()
{
    KORVESSA_TEST_DATABASE(t);
    QSqlDatabase db = t->books();
    vouchers::Voucher unbalanced = voucher(u"2024/05/06"_s, 1000);
    unbalanced.lines[1].credit = 900;
    // 1000 against 900 does not balance, so the save is refused before any entry is written.
    QVERIFY(saved(db, unbalanced).startsWith(u"refused"_s));
    {
        // The save runs inside this outer unit, so rolling it back discards both the voucher and
        // its entry.
        Transaction tx(db);
        vouchers::Voucher v = voucher(u"2024/05/06"_s, 1000);
        QCOMPARE(saved(db, v), u"F240506001"_s);
        tx.rollback();
    }
    QVERIFY(entries(db).isEmpty());
    // The next unit starts a clean chain.
    vouchers::Voucher v = voucher(u"2024/05/06"_s, 1000);
    QCOMPARE(saved(db, v), u"F240506001"_s);
    QCOMPARE(entries(db).size(), 1);
    // Neither the refused save nor the rolled-back one used up sequence number 1.
    QCOMPARE(entries(db).at(0).seq, 1);
}

void TestAudit::importWritesAnEntryPerVoucher()
{
    KORVESSA_TEST_DATABASE(t);
    QSqlDatabase db = t->books();
    audit::setActor(db, u"admin"_s, u"C201"_s);
    vouchers::Voucher first = voucher(u"2024/05/01"_s, 10);
    QCOMPARE(saved(db, first), u"F240501001"_s);
    // Rows are grouped into vouchers by the first column; the doubled quote in voucher 2's summary
    // reads as one quote.
    QByteArray data = "voucher,date,type,currency,summary,account,line_summary,debit,credit,department,counterparty,source_no\n"
                      "1,2024/05/06,轉帳傳票,NT,匯入,1102,,500,0,,,\n"
                      "1,2024/05/06,轉帳傳票,NT,匯入,1101,,0,500,,,\n"
                      "2,2024/06/07,轉帳傳票,NT,\"引號\"\"\",1102,,70,0,,,\n"
                      "2,2024/06/07,轉帳傳票,NT,,1101,,0,70,,,\n";
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    auto result = vouchers::importCsv(db, kSeed, u"admin"_s, buffer);
    QVERIFY(result);
    QCOMPARE(result->vouchers, 2);

    const QList<audit::Entry> list = entries(db);
    // One entry for the earlier save, then one for each imported voucher.
    QCOMPARE(list.size(), 3);
    // The imported entries carry what voucher entry's entries carry.
    auto stored = vouchers::load(db, kSeed, u"F240607001"_s);
    QVERIFY(stored && *stored);
    QCOMPARE(list[2].key, u"F240607001"_s);
    // An imported voucher's entry matches auditJson of the stored voucher, the same form a saved
    // voucher's entry takes.
    QCOMPARE(object(list[2].after), object(vouchers::auditJson(**stored)));
    QCOMPARE(object(list[2].after).value(u"finm_pre").toString(), u"引號\""_s);
    auto checked = audit::verify(db, kSeed);
    QVERIFY(checked && checked->intact());
    QCOMPARE(checked->entries, 3);
    // The entry shows the voucher's lines, each with its own columns.
    const QJsonArray lines = vouchers::auditLines(object(list[2].after));
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines.at(0).toObject().value(u"find_acc").toString(), u"1102"_s);
    QCOMPARE(lines.at(0).toObject().value(u"find_tdec").toDouble(), 70.0);
    QCOMPARE(lines.at(1).toObject().value(u"find_acc").toString(), u"1101"_s);
    QCOMPARE(lines.at(1).toObject().value(u"find_tcre").toDouble(), 70.0);
}

void TestAudit::lineDatedApartKeepsItsDate()
{
    KORVESSA_TEST_DATABASE(t);
    QSqlDatabase db = t->books();
    vouchers::Voucher v = voucher(u"2024/05/06"_s, 300);
    // Only the credit line gets a date of its own; the debit line keeps the voucher's date.
    v.lines[1].date = u"2024/06/01"_s;
    QCOMPARE(saved(db, v), u"F240506001"_s);
    const QList<audit::Entry> list = entries(db);
    QCOMPARE(list.size(), 1);
    const QJsonArray lines = vouchers::auditLines(object(list[0].after));
    QCOMPARE(lines.size(), 2);
    // The first line is dated as its voucher; the second has its own date
    // and month.
    QCOMPARE(lines.at(0).toObject().value(u"find_dat").toString(), u"2024/05/06"_s);
    QCOMPARE(lines.at(1).toObject().value(u"find_dat").toString(), u"2024/06/01"_s);
    // The month follows the line's own date, 2024/06, not the voucher's.
    QCOMPARE(lines.at(1).toObject().value(u"find_mon").toString(), u"2024/06"_s);
    auto stored = vouchers::load(db, kSeed, u"F240506001"_s);
    QVERIFY(stored && *stored);
    QCOMPARE(object(list[0].after), object(vouchers::auditJson(**stored)));
}

// Books written before the lines became a table keep their entries with an
// array of line objects: the chain through them still verifies and their
// lines read as the new entries' do.
void TestAudit::earlierEntriesStillVerifyAndRead()
{
    KORVESSA_TEST_DATABASE(t);
    QSqlDatabase db = t->books();
    vouchers::Voucher v = voucher(u"2024/05/06"_s, 300);
    const QString number = saved(db, v);
    QCOMPARE(number, u"F240506001"_s);
    QJsonObject earlier = object(entries(db).at(0).after);
    // Rebuilds an entry in the older form, with the lines as an array under "lines".
    earlier.insert(u"lines"_s, vouchers::auditLines(earlier));
    const QByteArray earlierJson = QJsonDocument(earlier).toJson(QJsonDocument::Compact);
    // Written as its own entry under another key, between the voucher's creation and its change.
    QVERIFY(audit::record(db, kSeed, u"fincm"_s, u"F240101001"_s, {}, earlierJson));
    v.summary = u"之後"_s;
    QCOMPARE(saved(db, v, number), number);

    const QList<audit::Entry> list = entries(db);
    QCOMPARE(list.size(), 3);
    QCOMPARE(list[1].after, earlierJson);
    const QJsonArray lines = vouchers::auditLines(object(list[1].after));
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines.at(0).toObject().value(u"find_acc").toString(), u"1102"_s);
    // Changing only the summary leaves the lines alone, so the old form and the new one must read
    // the same lines.
    QCOMPARE(lines, vouchers::auditLines(object(list[2].after)));
    auto checked = audit::verify(db, kSeed);
    QVERIFY(checked);
    QVERIFY2(checked->intact(), qPrintable(checked->fault));
    QCOMPARE(checked->entries, 3);
}

void TestAudit::tamperingIsFoundAtTheEntry_data()
{
    QTest::addColumn<QString>("statement");
    QTest::addColumn<qint64>("broken");
    // Each row is a direct SQL edit, paired with the sequence number at which verify must report
    // the break.
    QTest::newRow("after changed") << u"update audit_trail set aud_after = '{}' where aud_seq = 2"_s << qint64(2);
    QTest::newRow("user changed") << u"update audit_trail set aud_user = 'x' where aud_seq = 3"_s << qint64(3);
    QTest::newRow("entry deleted") << u"delete from audit_trail where aud_seq = 2"_s << qint64(2);
    // Copying the previous hash into the first entry's own hash breaks the chain at entry 1.
    QTest::newRow("hash rewritten") << u"update audit_trail set aud_hash = aud_prev where aud_seq = 1"_s << qint64(1);
    QTest::newRow("first deleted") << u"delete from audit_trail where aud_seq = 1"_s << qint64(1);
}

void TestAudit::tamperingIsFoundAtTheEntry()
{
    QFETCH(QString, statement);
    QFETCH(qint64, broken);
    KORVESSA_TEST_DATABASE(t);
    QSqlDatabase db = t->books();
    // Four saves give entries 1 to 4, so every sequence number the rows touch exists.
    for (int i = 0; i < 4; ++i) {
        vouchers::Voucher v = voucher(u"2024/05/06"_s, 100 + i);
        QVERIFY(!saved(db, v).startsWith(u"refused"_s));
    }
    auto before = audit::verify(db, kSeed);
    QVERIFY(before && before->intact());
    t->exec(statement);
    auto after = audit::verify(db, kSeed);
    QVERIFY(after);
    QVERIFY(!after->intact());
    QCOMPARE(*after->broken, broken);
    QVERIFY(!after->fault.isEmpty());
}

void TestAudit::listFilters()
{
    KORVESSA_TEST_DATABASE(t);
    QSqlDatabase db = t->books();
    vouchers::Voucher v = voucher(u"2024/05/06"_s, 100);
    QVERIFY(!saved(db, v).startsWith(u"refused"_s));
    // Closing a period writes an entry to period_log, so today has two entries.
    QVERIFY(periods::close(db, kSeed, u"2024/01"_s, u"admin"_s));
    const QString today = QDate::currentDate().toString(u"yyyy/MM/dd"_s);
    const QString tomorrow = QDate::currentDate().addDays(1).toString(u"yyyy/MM/dd"_s);
    // The filter's fields are used here as from-date, to-date and table: today to today finds both
    // entries, and from tomorrow finds none.
    QCOMPARE(audit::list(db, kSeed, { today, today, {} })->size(), 2);
    QCOMPARE(audit::list(db, kSeed, { tomorrow, {}, {} })->size(), 0);
    const auto closes = audit::list(db, kSeed, { {}, {}, u"period_log"_s });
    QCOMPARE(closes->size(), 1);
    QCOMPARE(object(closes->at(0).after).value(u"pl_closed").toString(), u"2024/01"_s);
}

// Four users saving at once on their own connections: one unbroken chain
// with an entry per voucher.
void TestAudit::concurrentWritersExtendOneChain()
{
    KORVESSA_TEST_DATABASE(t);
    const int workers = 4;
    const int each = 6;
    const QStringList failures = t->runConcurrently(workers, [&](QSqlDatabase& db, int worker) -> QString {
        audit::setActor(db, u"user%1"_s.arg(worker), u"C201"_s);
        for (int i = 0; i < each; ++i) {
            // Each worker dates its vouchers on its own day: worker 0 on 2024/05/01 through worker
            // 3 on 2024/05/04.
            vouchers::Voucher v = voucher(u"2024/05/%1"_s.arg(worker + 1, 2, 10, QChar(u'0')), 100 + i);
            auto no = vouchers::save(db, v);
            if (!no)
                return no.refusal().text;
        }
        return {};
    });
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join(u'\n')));
    const QList<audit::Entry> list = entries(t->books());
    QCOMPARE(list.size(), workers * each);
    // Sequence numbers run 1 to 24 with no gap or repeat, even with writers contending.
    for (int i = 0; i < list.size(); ++i)
        QCOMPARE(list[i].seq, qint64(i + 1));
    auto checked = audit::verify(t->books(), kSeed);
    QVERIFY(checked);
    QVERIFY2(checked->intact(), qPrintable(checked->fault));
}

// Two users saving by turns into one company on their own connections:
// each finds the chain moved on by the other since its own last unit and
// continues it where it really ends, every entry once. Keys with a tab, a
// backslash and a line break are stored as they were hashed, and an empty
// before or after is stored as an empty text.
void TestAudit::connectionsTakingTurnsExtendOneChain_data()
{
    QTest::addColumn<int>("perUnit");
    QTest::newRow("one entry a unit") << 1;
    QTest::newRow("a few entries a unit") << 3;
    // 40 entries in one unit are more than a single insert takes, so a unit's entries span several
    // inserts.
    QTest::newRow("more entries than one insert takes") << 40;
}

void TestAudit::connectionsTakingTurnsExtendOneChain()
{
    QFETCH(int, perUnit);
    KORVESSA_TEST_DATABASE(t);
    const QString otherName = u"other user"_s;
    // Closes the second connection even when a QVERIFY returns early.
    const auto closeOther = qScopeGuard([&] { closeDatabase(otherName); });
    const QSqlDatabase users[2] = { t->books(), t->connectAgain(otherName) };
    QStringList keys;
    for (int unit = 0; unit < 6; ++unit) {
        // Even units use the test's own connection and odd units the other one, so each unit finds
        // the chain moved on by the other.
        const QSqlDatabase& db = users[unit % 2];
        Transaction tx(db);
        for (int e = 0; e < perUnit; ++e) {
            // The key holds a literal backslash and t, a tab and a line break; for example, unit 0
            // entry 1 gives "單 0", a backslash, a t, a tab, "1" and a newline.
            const QString key = u"單 %1\\t\t%2\n"_s.arg(unit).arg(e);
            const QByteArray row = "{\"n\":\"乙\\t" + QByteArray::number(e) + "\"}";
            // Odd entries have the row as before and an empty after, and even entries the reverse,
            // so both columns are stored empty.
            QVERIFY(audit::record(db, kSeed, u"fincm"_s, key, e % 2 ? row : QByteArray(), e % 2 ? QByteArray() : row));
            keys << key;
        }
        QVERIFY(tx.commit());
    }
    const QList<audit::Entry> list = entries(t->books());
    QCOMPARE(list.size(), keys.size());
    for (int i = 0; i < list.size(); ++i) {
        QCOMPARE(list[i].seq, qint64(i + 1));
        QCOMPARE(list[i].key, keys[i]);
    }
    auto checked = audit::verify(t->books(), kSeed);
    QVERIFY(checked);
    QVERIFY2(checked->intact(), qPrintable(checked->fault));
    QCOMPARE(checked->entries, keys.size());
    // No empty before or after is stored as NULL, and neither is the first entry's prev.
    const auto nulls = sql::scalar(t->books(),
        u"select count(*) from audit_trail where aud_before is null or aud_after is null or aud_prev is null"_s);
    QVERIFY(nulls);
    QCOMPARE(nulls->toInt(), 0);
}

void TestAudit::rolledBackAfterTheTrailLeavesTheChainWhole_data()
{
    QTest::addColumn<bool>("streamed");
    QTest::newRow("commit refused after the trail") << false;
    QTest::newRow("streamed entries rolled back") << true;
}

// A unit whose entries were written and then rolled back leaves the
// connection's last idea of the chain's end wrong: the next unit continues
// the chain where it really ends.
void TestAudit::rolledBackAfterTheTrailLeavesTheChainWhole()
{
    QFETCH(bool, streamed);
    KORVESSA_TEST_DATABASE(t);
    QSqlDatabase db = t->books();
    vouchers::Voucher first = voucher(u"2024/05/06"_s, 100);
    QCOMPARE(saved(db, first), u"F240506001"_s);
    {
        Transaction tx(db);
        if (streamed) {
            // begin, append and finish write the entry in streamed form; the rollback below then
            // discards it.
            audit::Appender trail(db, kSeed);
            QVERIFY(trail.begin());
            QVERIFY(trail.append(u"fincm", u"F240506098", {}, "{}"));
            QVERIFY(trail.finish());
            tx.rollback();
        } else {
            // The entry is written, then the refusing hook makes the commit fail after the trail.
            QVERIFY(audit::record(db, kSeed, u"fincm"_s, u"F240506099"_s, {}, "{}"));
            g_refuseNextCommit = true;
            QVERIFY(!tx.commit());
        }
    }
    // The hook consumed the flag, so no later commit is refused.
    QVERIFY(!g_refuseNextCommit);
    vouchers::Voucher second = voucher(u"2024/05/06"_s, 200);
    // The discarded unit left no voucher behind, so this save gets 002.
    QCOMPARE(saved(db, second), u"F240506002"_s);
    const QList<audit::Entry> list = entries(db);
    QCOMPARE(list.size(), 2);
    // The discarded entry's sequence number is used again, and the chain goes on from entry 1.
    QCOMPARE(list[1].seq, qint64(2));
    QCOMPARE(list[1].key, u"F240506002"_s);
    auto checked = audit::verify(db, kSeed);
    QVERIFY(checked);
    QVERIFY2(checked->intact(), qPrintable(checked->fault));
}

// Statements sent to PostgreSQL together come back together: the rows as
// text (a null apart from an empty text) and the rows changed. A statement
// the server refuses gives its message and those after it do not run; the
// connection goes on serving Qt's queries, even with one of them not read
// to its end before.
void TestAudit::pipelinedStatements()
{
    KORVESSA_TEST_DATABASE(t);
    QSqlDatabase db = t->books();
    // On other dialects there is no PostgreSQL connection, and a pipeline is refused.
    if (dialectOf(db) != Dialect::Postgres) {
        QVERIFY(!pg::connection(db));
        QVERIFY(!pg::pipeline(db, { { "select 1", {} } }));
        return;
    }
    QVERIFY(pg::connection(db));
    t->exec(u"create temporary table piped (t text)"_s);
    // A forward-only query left after reading one of 1000 rows, so the pipeline has to share a
    // connection that still has results unread.
    QSqlQuery unread(db);
    unread.setForwardOnly(true);
    QVERIFY(unread.exec(u"select generate_series(1, 1000)"_s));
    QVERIFY(unread.next());

    auto done = pg::pipeline(db,
        { { "insert into piped (t) values ($1::text), ($2::text), ($3::text)", { "稽核", "", QByteArray() } },
            { "select t from piped order by t nulls first", {} } });
    QVERIFY2(done, done ? "" : qPrintable(done.refusal().text));
    QCOMPARE(done->size(), 2);
    QCOMPARE(done->at(0).affected, 3);
    const QList<QList<QByteArray>> rows = done->at(1).rows;
    QCOMPARE(rows.size(), 3);
    QVERIFY(rows[0][0].isNull());
    QVERIFY(!rows[1][0].isNull());
    QVERIFY(rows[1][0].isEmpty());
    QCOMPARE(QString::fromUtf8(rows[2][0]), u"稽核"_s);

    auto refused = pg::pipeline(db,
        { { "insert into piped (t) values ($1::text)", { "before" } }, { "select 1 / $1::integer", { "0" } },
            { "insert into piped (t) values ($1::text)", { "after" } } });
    QVERIFY(!refused);
    QVERIFY2(refused.refusal().text.contains(u"division by zero"_s), qPrintable(refused.refusal().text));
    const auto after = sql::scalar(db, u"select count(*) from piped where t = :t"_s, { { u":t"_s, u"after"_s } });
    QVERIFY2(after, after ? "" : qPrintable(after.refusal().text));
    // Only "after" is checked here; the count of 3 below also shows the "before" row was not kept.
    QCOMPARE(after->toInt(), 0);
    auto again = pg::pipeline(db, { { "select count(*) from piped", {} } });
    QVERIFY(again);
    // Values come back as text, so the count reads as "3".
    QCOMPARE(again->at(0).rows, QList<QList<QByteArray>>({ { "3" } }));
}

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TestAudit)
#include "tst_db_audit.moc"
