/*
 * Checks vouchers::importCsv end to end against a fresh test database per test. The import helper
 * joins a header and CSV rows in memory and feeds them through a read-only QBuffer as user admin
 * of the seed company. The tests then read back the saved vouchers, the per-row refusal messages
 * and the table counts. A refused row must leave every table empty, so each refusal case also
 * counts fincm and fincd afterwards. Later tests run loads of thousands of vouchers to see how the
 * import treats the SQLite journal, the lines' indexes, a trigger that fails at the very end, and
 * a second connection on PostgreSQL.
 */
#include "core/db/database.h"
#include "core/db/seed.h"
#include "core/db/sql.h"
#include "core/ledger/voucherimport.h"
#include "core/ledger/vouchers.h"
#include "support/testdatabase.h"

#include <QBuffer>
#include <QtTest>

using namespace korvessa;
using namespace korvessa::test;
using namespace Qt::StringLiterals;

namespace {

// The seeded company's code, passed as comp to every import and lookup in this file.
const QString kSeed = QString::fromUtf8(kSeedCompany);
// The twelve columns each data row must match in number; this line is row 1 in the messages, so
// the first data row is row 2.
const QByteArray kHeader = "voucher,date,type,currency,summary,account,line_summary,debit,credit,department,counterparty,source_no\n";

// The buffer reads straight from data, so both must outlive the read; they do because importCsv
// runs and returns inside this function. An empty header and empty rows give an empty device
// (badHeader).
Result<vouchers::ImportResult> import(const QSqlDatabase& db, const QByteArray& rows, const QByteArray& header = kHeader)
{
    QByteArray data = header + rows;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    return vouchers::importCsv(db, kSeed, u"admin"_s, buffer);
}

// Counts a whole table, every company included; the name is spliced into the SQL text, so it takes
// only the fixed table names the tests pass.
int count(const QSqlDatabase& db, const QString& table)
{
    return sql::scalar(db, u"select count(*) from "_s + table)->toInt();
}

QString journalMode(const QSqlDatabase& db)
{
    return sql::scalar(db, u"PRAGMA journal_mode"_s)->toString().toLower();
}

} // namespace

class TestVoucherImport : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void validFile();
    void refusedRows_data();
    void refusedRows();
    void badHeader();
    void loadKeepsThePlansOfPosting();
    void lastRowRefusedByTheDatabaseLeavesNothing();
    void largeLoadJournal_data();
    void largeLoadJournal();
    void largeLoadBesideAnotherWriter();
};

void TestVoucherImport::validFile()
{
    // The books start with no voucher on 2024/05/17, so the one saved by hand below takes sequence
    // 001.
    KORVESSA_TEST_DATABASE(t);
    const QSqlDatabase db = t->books();
    t->exec(u"insert into custom (cus_no, cus_name) values ('C001', '客戶一')"_s);
    t->exec(u"insert into cuery (comp, cuery_no, cuery_num, cuery_dec, cuery_for) values ('%1', 'USD', 30.5, 2, '%.2f')"_s
                .arg(kSeed));
    // An existing voucher of the date: the import goes on after it.
    vouchers::Voucher before = vouchers::newVoucher(kSeed, u"admin"_s, { u"NT"_s, 1, u"%.0f"_s }, u"2024/05/17"_s);
    // Two copies of one line, then the second turned to the credit side: 1 against 1 on account
    // 1101, a voucher save accepts.
    vouchers::Line l;
    l.account = u"1101"_s;
    l.debit = 1;
    before.lines = { l, l };
    before.lines[1].debit = 0;
    before.lines[1].credit = 1;
    QCOMPARE(vouchers::save(db, before).value(), u"F240517001"_s);

    // The BOM, CRLF line ends, a quoted summary with a comma, quotes and a
    // tab, grouping by consecutive keys (A again later is a new voucher),
    // amounts with thousands separators, and a text of 50 characters that
    // takes 100 UTF-16 units.
    QByteArray wide;
    // Fifty copies of a four-byte UTF-8 character: 200 bytes, 50 characters, 100 UTF-16 units. It
    // must pass because the limit of 50 counts characters; compare "too long in characters" in
    // refusedRows.
    for (int i = 0; i < 50; ++i)
        wide += "\xF0\xA0\x80\x80"; // 𠀀, outside the basic plane
    // The continuation rows leave date, type and currency empty and take them from their voucher's
    // first row; the summary "ignored" is not used, since a.summary below is the first row's. The
    // blank last line is skipped without a refusal.
    const QByteArray rows = "A,2024/05/17,轉帳傳票,NT,\"房租, \"\"五月\"\"\t第二行\",1101,,\"1,000\",0,管理部,C001,S-1\r\n"
                            "A,2024/05/17,,,ignored,1102," + wide + ",0,1000,,,\r\n"
                            "B,2024/05/18,現金支出,USD,美元,1101,,100.604,,,,\r\n"
                            "B,,,,,1102,,,100.6,,,\r\n"
                            "A,2024/05/17,轉帳傳票,NT,again,1101,,5,,,,\r\n"
                            "A,,,,,1102,,,5,,,\r\n"
                            "\r\n";
    // The three bytes before the header are the UTF-8 byte order mark; the header must still be
    // recognised behind them.
    auto result = import(db, rows, "\xEF\xBB\xBF" + kHeader);
    QVERIFY2(result, qPrintable(result ? QString() : result.refusal().text));
    QVERIFY2(result->refusals.isEmpty(), qPrintable(result->refusals.join(u'\n')));
    // Three vouchers, A, B and A again, because grouping follows consecutive keys; six lines, two
    // each.
    QCOMPARE(result->vouchers, 3);
    QCOMPARE(result->lines, qint64(6));

    // F240517001 is held by the voucher saved above, so the first A takes 002 and the later A
    // takes 003. load returns a Result of an optional, hence the two value() calls.
    const auto a = vouchers::load(db, kSeed, u"F240517002"_s).value().value();
    QCOMPARE(a.summary, u"房租, \"五月\"\t第二行"_s);
    QCOMPARE(a.type, u"轉帳傳票"_s);
    QCOMPARE(a.user, u"admin"_s);
    QCOMPARE(a.lines.size(), 2);
    // The name has no column in the CSV, so it comes from account 1101 in the books.
    QCOMPARE(a.lines.at(0).name, u"庫存現金"_s);
    QCOMPARE(a.lines.at(0).department, u"管理部"_s);
    QCOMPARE(a.lines.at(0).counterparty, u"C001"_s);
    QCOMPARE(a.lines.at(0).sourceNo, u"S-1"_s);
    QCOMPARE(a.lines.at(1).summary, QString::fromUtf8(wide));
    // The quoted "1,000" is read with its thousands separator as 1000.
    QCOMPARE(a.lines.at(0).debit, 1000.0);
    QCOMPARE(a.debitTotal, 1000.0);
    QVERIFY(vouchers::load(db, kSeed, u"F240517003"_s).value()); // the second "A"

    const auto b = vouchers::load(db, kSeed, u"F240518001"_s).value().value();
    QCOMPARE(b.currency, u"USD"_s);
    // The rate has no column either; it comes from the cuery row for USD inserted above.
    QCOMPARE(b.rate, 30.5);
    // 100.604 is rounded by the currency's pattern %.2f to 100.6, which the continuation line's
    // credit 100.6 then balances.
    QCOMPARE(b.lines.at(0).debit, 100.6);
    // Locally 100.6 × 30.5 = 3068.3, rounded to 3068; the credit side gives the same, so there is
    // no difference to move.
    QCOMPARE(b.lines.at(0).localDebit, qint64(3068));
    // The continuation row left currency empty and inherited USD from the voucher's first row.
    QCOMPARE(b.lines.at(1).currency, u"USD"_s);
}

void TestVoucherImport::refusedRows_data()
{
    QTest::addColumn<QByteArray>("rows");
    QTest::addColumn<QStringList>("reported");

    // One balanced voucher G on rows 2 and 3, put before each bad case, so the first bad row is
    // always row 4 and the test can check that G is not written either.
    const QByteArray good = "G,2024/05/17,轉帳傳票,NT,,1101,,10,,,,\nG,,,,,1102,,,10,,,\n";
    auto withGood = [&](const QByteArray& bad) { return good + bad; };
    QTest::newRow("unknown account") << withGood("X,2024/05/17,轉帳傳票,NT,,9999,,10,,,,\nX,,,,,1102,,,10,,,\n")
                                     << QStringList { u"row 4: 無此會計科目，請重新輸入！"_s };
    QTest::newRow("account length") << withGood("X,2024/05/17,轉帳傳票,NT,,11,,10,,,,\n")
                                    << QStringList { u"row 4: 會計科目長度需為四碼或七碼！請重新輸入！"_s };
    QTest::newRow("date") << withGood("X,2024/02/30,轉帳傳票,NT,,1101,,10,,,,\nX,,,,,1102,,,10,,,\n")
                          << QStringList { u"row 4: 輸入格式錯誤"_s };
    // Two faults on one row give two messages with the same row number: the empty type and the
    // unknown currency ZZ.
    QTest::newRow("type and currency")
        << withGood("X,2024/05/17,,ZZ,,1101,,10,,,,\nX,,,,,1102,,,10,,,\n")
        << QStringList { u"row 4: 請輸入傳票類別！"_s, u"row 4: 無此幣別，請重新輸入！"_s };
    // Row 4's text abc is a format error; row 5 with 0 on both sides and row 6 with a negative
    // debit are both refused as amounts not above 0.
    QTest::newRow("amounts") << withGood("X,2024/05/17,轉帳傳票,NT,,1101,,abc,,,,\nX,,,,,1102,,0,0,,,\nX,,,,,1102,,-3,,,,\n")
                             << QStringList { u"row 4: 金額格式錯誤！請重新輸入！"_s, u"row 5: 金額需大於0！"_s,
                                    u"row 6: 金額需大於0！"_s };
    // Debit 10 against credit 9: the fault is the voucher's, so only its first row, 4, is named,
    // not row 5.
    QTest::newRow("unbalanced, reported at its first row")
        << withGood("X,2024/05/17,轉帳傳票,NT,,1101,,10,,,,\nX,,,,,1102,,,9,,,\n")
        << QStringList { u"row 4: 分錄明細借／貸不平衡！請重新確認！"_s };
    QTest::newRow("department and counterparty")
        << withGood("X,2024/05/17,轉帳傳票,NT,,1101,,10,,無此部門,,\nX,,,,,1102,,,10,,NOBODY,\n")
        << QStringList { u"row 4: 無此部門，請重新輸入！"_s, u"row 5: 無此客戶編號，請重新輸入！"_s };
    // 51 ASCII letters, one over the summary limit of 50.
    QTest::newRow("too long")
        << withGood("X,2024/05/17,轉帳傳票,NT," + QByteArray(51, 'x') + ",1101,,10,,,,\nX,,,,,1102,,,10,,,\n")
        << QStringList { u"row 4: 傳票摘要不可超過50個字！"_s };
    // 51 CJK characters are 153 bytes of UTF-8; the limit counts characters, so this is refused by
    // one character while validFile's 50 four-byte characters pass.
    QTest::newRow("too long in characters")
        << withGood("X,2024/05/17,轉帳傳票,NT,,1101," + QString(51, QChar(u'中')).toUtf8() + ",10,,,,\nX,,,,,1102,,,10,,,\n")
        << QStringList { u"row 4: 科目摘要不可超過50個字！"_s };
    // Row 4 has a \x01 byte, row 5 a quoted line break, row 6 a NUL in source_no. The third row is
    // built with an explicit length of 20 because its literal holds a NUL; the literal is split
    // after the NUL so the 1 does not join the escape.
    QTest::newRow("control characters, a line break too")
        << withGood("X,2024/05/17,轉帳傳票,NT,a\x01b,1101,,10,,,,\nX,,,,,1102,\"x\ny\",,10,,,\n"
               + QByteArray("X,,,,,1102,,,,,,S\0" "1\n", 20))
        << QStringList { u"row 4: 「summary」欄含有控制字元！"_s, u"row 5: 「line_summary」欄含有控制字元！"_s,
               u"row 6: 「source_no」欄含有控制字元！"_s };
    // The summary holds bytes that are not valid UTF-8; the message names the column, and the row
    // is refused like any other.
    QTest::newRow("Big5 bytes") << withGood("X,2024/05/17,轉帳傳票,NT,\xA4\xA4\xA4\xE5,1101,,10,,,,\nX,,,,,1102,,,10,,,\n")
                                << QStringList { u"row 4: 「summary」欄不是有效的UTF-8文字！"_s };
    // "1,5" has a separator not followed by a group of three digits, so it is refused rather than
    // read as 15.
    QTest::newRow("separators not in groups of three")
        << withGood("X,2024/05/17,轉帳傳票,NT,,1101,,\"1,5\",,,,\nX,,,,,1102,,,15,,,\n")
        << QStringList { u"row 4: 金額格式錯誤！請重新輸入！"_s };
    // 0.4 rounds to 0 under NT's pattern %.0f, so both lines go and the voucher has no lines at
    // all.
    QTest::newRow("amounts rounding to nothing")
        << withGood("X,2024/05/17,轉帳傳票,NT,,1101,,0.4,,,,\nX,,,,,1102,,,0.4,,,\n")
        << QStringList { u"row 4: 請輸入分錄明細！"_s };
    // Row 4 has one field too few and row 5 one too many against the header's 12.
    QTest::newRow("columns missing and extra")
        << withGood("X,2024/05/17,轉帳傳票,NT,,1101,,10,,,\nX,,,,,1102,,,10,,,,\n")
        << QStringList { u"row 4: 本列有11個欄位，標題列有12個！"_s, u"row 5: 本列有13個欄位，標題列有12個！"_s };
    // Rows 5, 6 and 7 each change one of date, type and currency from row 4, and each is refused
    // on its own row.
    QTest::newRow("continuation row of another date, type or currency")
        << withGood("X,2024/05/17,轉帳傳票,NT,,1101,,10,,,,\nX,2024/05/18,,,,1102,,,5,,,\nX,,現金收入,,,1102,,,5,,,\n"
                    "X,,,USD,,1102,,,5,,,\n")
        << QStringList { u"row 5: 同一傳票的日期、類別與幣別需與第一列相同！"_s,
               u"row 6: 同一傳票的日期、類別與幣別需與第一列相同！"_s, u"row 7: 同一傳票的日期、類別與幣別需與第一列相同！"_s };
    // A quote inside an unquoted field (row 4) and text after a closing quote (row 5) are both
    // refused.
    QTest::newRow("stray quotes") << withGood("X,2024/05/17,轉帳傳票,NT,ab\"c,1101,,10,,,,\nX,,,,,1102,\"y\"z,,10,,,\n")
                                  << QStringList { u"row 4: 欄位中的引號位置錯誤！"_s, u"row 5: 欄位中的引號位置錯誤！"_s };
    // 2050 is past 2049/12/31; see datesWithinTheNumberingYears for why numbers stop there.
    QTest::newRow("date outside the numbering years")
        << withGood("X,2050/01/01,轉帳傳票,NT,,1101,,10,,,,\nX,,,,,1102,,,10,,,\n")
        << QStringList { u"row 4: 傳票日期需在1950/01/01至2049/12/31之間！"_s };
}

void TestVoucherImport::refusedRows()
{
    QFETCH(QByteArray, rows);
    QFETCH(QStringList, reported);
    KORVESSA_TEST_DATABASE(t);
    const QSqlDatabase db = t->books();
    auto result = import(db, rows);
    // Rows refused by the checks come back in the result, not as a refusal of the whole import, so
    // the Result itself is true.
    QVERIFY(result);
    QCOMPARE(result->refusals, reported);
    QCOMPARE(result->refusedRows, qint64(reported.size()));
    // All or nothing: the good voucher before the bad one is not written.
    QCOMPARE(count(db, u"fincm"_s), 0);
    QCOMPARE(count(db, u"fincd"_s), 0);
}

void TestVoucherImport::badHeader()
{
    KORVESSA_TEST_DATABASE(t);
    // A header without the currency column and those after it is refused as a whole; the refusal
    // text names the missing column.
    auto result = import(t->books(), "A,2024/05/17\n", "voucher,date,type\n");
    QVERIFY(!result);
    QVERIFY(result.refusal().text.contains(u"currency"_s));
    // Input with no header at all is refused too.
    QVERIFY(!import(t->books(), {}, {}));
}

void TestVoucherImport::loadKeepsThePlansOfPosting()
{
    KORVESSA_TEST_DATABASE(t);
    const QSqlDatabase db = t->books();
    if (dialectOf(db) != Dialect::Sqlite)
        QSKIP("PostgreSQL plans from statistics, not from the order of the indexes");
    // Into empty books: the load drops the lines' indexes and makes them
    // again after it.
    auto result = import(db, "A,2024/05/17,轉帳傳票,NT,,1101,,5,,,,\nA,,,,,1102,,,5,,,\n");
    // This voucher is the whole of the load, so the indexes are made again right after it.
    QVERIFY(result && result->refusals.isEmpty());
    // Posting's mend of the lines whose month is not their date's must
    // read its own partial index (normally empty), not every line of the
    // company.
    const auto plan = sql::rows(db,
        u"explain query plan update fincd set find_mon = coalesce(substr(find_dat, 1, 7), '') where comp = :comp"
        u" and (find_mon is null or find_mon <> coalesce(substr(find_dat, 1, 7), ''))"_s,
        { { u":comp"_s, kSeed } });
    // The detail column names the indexes SQLite picks; the joined steps must mention
    // ix_fincd_month_mend.
    QVERIFY(plan);
    QStringList steps;
    for (const QSqlRecord& r : *plan)
        steps.append(sql::text(r, u"detail"_s));
    QVERIFY2(steps.join(u' ').contains(u"ix_fincd_month_mend"_s), qPrintable(steps.join(u' ')));
}

void TestVoucherImport::lastRowRefusedByTheDatabaseLeavesNothing()
{
    KORVESSA_TEST_DATABASE(t);
    const QSqlDatabase db = t->books();
    // A rule of the database that the import's checks do not know refuses
    // the last line, after the lines before it were sent (on PostgreSQL in
    // COPY batches of a few megabytes).
    if (dialectOf(db) == Dialect::Sqlite) {
        t->exec(u"create trigger refuse_line before insert on fincd when new.find_orgn = 'REFUSED'"
                u" begin select raise(abort, 'line refused'); end"_s);
    } else {
        t->exec(u"create function refuse_line() returns trigger language plpgsql as $$ begin"
                u" if new.find_orgn = 'REFUSED' then raise exception 'line refused'; end if; return new; end $$"_s);
        t->exec(u"create trigger refuse_line before insert on fincd for each row execute function refuse_line()"_s);
    }
    QByteArray rows;
    // 15,000 vouchers of two lines give 30,000 lines, so the failing line comes long after the
    // earlier ones were sent.
    const int vouchers = 15000;
    for (int i = 0; i < vouchers; ++i) {
        const QByteArray key = QByteArray::number(i);
        // Days cycle from 01 to 28 so each date is valid: i = 27 gives 28 and i = 28 starts again
        // at 01.
        const QByteArray date = "2024/05/" + QByteArray::number(1 + i % 28).rightJustified(2, '0');
        // Each first line carries a quoted summary with doubled quotes and a tab, so the large
        // load also writes escaped fields.
        rows += key + ',' + date + ",轉帳傳票,NT,\"匯入 \"\"引號\"\" 與\t定位\",1102,第一行,700,0,,,S-" + key + '\n';
        // Only the last line of the last voucher carries REFUSED, which the trigger above turns
        // into an error.
        const QByteArray source = i == vouchers - 1 ? QByteArray("REFUSED") : QByteArray("S-" + key);
        rows += key + ",,,,,1101,第二行,0,700,,," + source + '\n';
    }
    auto result = import(db, rows);
    QVERIFY(!result);
    // The failure comes from the database, not from the import's checks, and its kind says so; the
    // trigger's message is passed on in the text.
    QCOMPARE(result.refusal().kind, Refusal::Kind::Database);
    QVERIFY2(result.refusal().text.contains(u"line refused"_s), qPrintable(result.refusal().text));
    // No line, header, audit entry or month change stays behind: the whole load is undone.
    for (const QString& table : { u"fincm"_s, u"fincd"_s, u"audit_trail"_s, u"month_change"_s })
        QCOMPARE(count(db, table), 0);
    // The indexes dropped for the load are back, and the connection takes
    // the next import.
    if (dialectOf(db) == Dialect::Sqlite)
        QCOMPARE(sql::scalar(db, u"select count(*) from sqlite_master where name = 'ix_fincd_acc_dat'"_s)->toInt(), 1);
    else
        QCOMPARE(sql::scalar(db, u"select count(*) from pg_indexes where indexname = 'ix_fincd_acc_dat'"_s)->toInt(), 1);
    // A small import on the same connection, checked to go through after the failed one.
    auto next = import(db, "A,2024/05/17,轉帳傳票,NT,,1101,,5,,,,\nA,,,,,1102,,,5,,,\n");
    QVERIFY(next && next->refusals.isEmpty());
    QCOMPARE(count(db, u"fincd"_s), 2);
}

// A load into books without lines, large enough for the import to report
// its progress while it writes (every 16,384 rows).
void TestVoucherImport::largeLoadJournal_data()
{
    QTest::addColumn<QString>("other"); // when a second connection opens: never, before, during
    QTest::addColumn<bool>("refusedAtTheEnd");
    QTest::addColumn<QString>("modeDuringTheLoad");

    // Alone on the file, the load switches the journal from WAL to delete while it writes.
    QTest::newRow("books to itself") << u"never"_s << false << u"delete"_s;
    QTest::newRow("refused at its last row") << u"never"_s << true << u"delete"_s;
    // The switch needs the file to itself: the load goes through the log.
    QTest::newRow("books open elsewhere") << u"before"_s << false << u"wal"_s;
    // A connection opened in the middle reads the books as they were and
    // follows them back into WAL mode.
    QTest::newRow("books opened meanwhile") << u"during"_s << false << u"delete"_s;
    QTest::newRow("books opened meanwhile, refused") << u"during"_s << true << u"delete"_s;
}

void TestVoucherImport::largeLoadJournal()
{
    QFETCH(QString, other);
    QFETCH(bool, refusedAtTheEnd);
    QFETCH(QString, modeDuringTheLoad);
    KORVESSA_TEST_DATABASE(t);
    const QSqlDatabase db = t->books();
    if (dialectOf(db) != Dialect::Sqlite)
        QSKIP("the journal of a SQLite file");
    // The same trigger as in the test above, so a refused case fails only at its very last line.
    t->exec(u"create trigger refuse_line before insert on fincd when new.find_orgn = 'REFUSED'"
            u" begin select raise(abort, 'line refused'); end"_s);
    // 8,300 vouchers of two rows give 16,600 rows, past the 16,384 at which progress is reported.
    const int vouchers = 8300;
    QByteArray data = kHeader;
    for (int i = 0; i < vouchers; ++i) {
        const QByteArray key = QByteArray::number(i);
        const QByteArray date = "2024/06/" + QByteArray::number(1 + i % 28).rightJustified(2, '0');
        data += key + ',' + date + ",轉帳傳票,NT,摘要,1102,,700,0,,,S-" + key + '\n';
        const bool last = i == vouchers - 1;
        data += key + ",,,,,1101,,0,700,,," + (last && refusedAtTheEnd ? QByteArray("REFUSED") : QByteArray("S-" + key)) + '\n';
    }
    const QString otherName = u"second user"_s;
    QSqlDatabase second;
    // For "before", the second connection is open for the whole load, which keeps the file in WAL
    // mode.
    if (other == u"before"_s)
        second = t->connectAgain(otherName);

    QString modeSeen;
    int linesSeenMeanwhile = -1;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    // The callback samples the journal mode once: the first report past half of total that is not
    // the last, with modeSeen kept empty until then. For "during" it opens the second connection
    // at that moment; that connection must see no lines, since nothing is committed yet.
    auto result = vouchers::importCsv(db, kSeed, u"admin"_s, buffer, [&](qint64 done, qint64 total) {
        if (done <= total / 2 || done == total || !modeSeen.isEmpty())
            return; // not yet writing, or done
        modeSeen = journalMode(db);
        if (other == u"during"_s) {
            second = t->connectAgain(otherName);
            linesSeenMeanwhile = count(second, u"fincd"_s);
        }
    });
    QCOMPARE(modeSeen, modeDuringTheLoad);
    if (other == u"during"_s)
        QCOMPARE(linesSeenMeanwhile, 0);
    // The Result fails only in the refused cases.
    QCOMPARE(bool(result), !refusedAtTheEnd);
    // Either all 16,600 lines are there, or none.
    const int lines = refusedAtTheEnd ? 0 : 2 * vouchers;
    QCOMPARE(count(db, u"fincd"_s), lines);
    if (refusedAtTheEnd)
        QCOMPARE(count(db, u"fincm"_s) + count(db, u"audit_trail"_s) + count(db, u"month_change"_s), 0);
    // Back in WAL mode, the constraints checked again, and the second
    // connection sees what was committed.
    QCOMPARE(journalMode(db), u"wal"_s);
    QCOMPARE(sql::scalar(db, u"PRAGMA ignore_check_constraints"_s)->toInt(), 0);
    // No rollback journal file is left beside the database once the mode is back to WAL.
    QCOMPARE(QFileInfo::exists(t->workDir() + u"/database/basedb.db-journal"_s), false);
    if (second.isValid()) {
        QCOMPARE(count(second, u"fincd"_s), lines);
        QCOMPARE(journalMode(second), u"wal"_s);
        // The handle is dropped before closeDatabase, so no copy of the connection is still held
        // when it is closed.
        second = {};
        closeDatabase(otherName);
    }
    // The books take the next voucher through the rules.
    auto next = import(db, "A,2024/06/17,轉帳傳票,NT,,1101,,5,,,,\nA,,,,,1102,,,5,,,\n");
    QVERIFY(next && next->refusals.isEmpty());
    // Two more lines on top of whatever the load left.
    QCOMPARE(count(db, u"fincd"_s), lines + 2);
}

// Another user's unit that wrote lines and is still open (on PostgreSQL
// voucher entry's save then waits for the trail's lock, which the import
// holds): the load neither waits for it nor drops the lines' indexes.
void TestVoucherImport::largeLoadBesideAnotherWriter()
{
    KORVESSA_TEST_DATABASE(t);
    const QSqlDatabase db = t->books();
    if (dialectOf(db) != Dialect::Postgres)
        QSKIP("on SQLite a second writer waits at the start of its unit");
    // A second connection opens a transaction and inserts a line for another company, left
    // uncommitted until after the import.
    QSqlDatabase other = t->connectAgain(u"other writer"_s);
    QVERIFY(other.transaction());
    QVERIFY(sql::execute(other, u"insert into fincd (comp, find_no, find_sn) values ('其他', 'X', 1)"_s));
    // The import must finish while that transaction is still open.
    auto result = import(db, "A,2024/05/17,轉帳傳票,NT,,1101,,5,,,,\nA,,,,,1102,,,5,,,\n");
    QVERIFY2(result && result->refusals.isEmpty(), qPrintable(result ? result->refusals.join(u'\n') : result.refusal().text));
    // Only the import's two lines are counted: the other line is uncommitted, so this connection
    // cannot see it.
    QCOMPARE(count(db, u"fincd"_s), 2);
    // The index is still there, since the load left the indexes in place beside the open writer.
    QCOMPARE(sql::scalar(db, u"select count(*) from pg_indexes where indexname = 'ix_fincd_acc_dat'"_s)->toInt(), 1);
    QVERIFY(other.rollback());
    other = {};
    closeDatabase(u"other writer"_s);
    // Alone again, the next large load takes the table.
    auto next = import(db, "B,2024/05/18,轉帳傳票,NT,,1101,,5,,,,\nB,,,,,1102,,,5,,,\n");
    QVERIFY(next && next->refusals.isEmpty());
    // Two lines from each import.
    QCOMPARE(count(db, u"fincd"_s), 4);
}

// Runs the tests on a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(TestVoucherImport)
#include "tst_db_voucherimport.moc"
