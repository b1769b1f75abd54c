/*
 * Exercises the transfer of documents from other installed systems into the books. Before each
 * test, init builds fresh books and three source databases (shop, freight and repair) under a
 * temporary folder, and opens one shared SourceConnection. Each test loads a Listing for a page,
 * kind, company and date range, then passes it to othersystems::transfer. The checks read both
 * sides: voucher headers and lines in fincm and fincd, the finc_link rows, and the finc_no mark
 * written back on each source row. cleanup destroys all three fixtures after every test, so no
 * test sees another's vouchers or marks.
 */
#include "core/db/database.h"
#include "core/db/seed.h"
#include "core/db/sql.h"
#include "core/ledger/vouchers.h"
#include "core/transfer/otherdocuments.h"
#include "support/sourcefixtures.h"
#include "support/testdatabase.h"

#include <QDir>
#include <QFile>
#include <QtTest>

using namespace korvessa;
using namespace korvessa::othersystems;
using namespace korvessa::test;
using namespace Qt::StringLiterals;

namespace {

// Company of the books; every voucher query and every transfer call in this file uses it.
const QString kSeed = QString::fromUtf8(kSeedCompany);
// Blank date mask. As a from or to bound it leaves that side open: the freight rows below expect a
// lower bound of 2010/05/01 alone to still reach 2010/05/31.
const QString kNone = u"    /  /  "_s;

// Returns the first column as an int, or -1 when the query yields nothing, so a failed query shows
// up as a mismatch rather than as a zero that could pass.
int count(const QSqlDatabase& db, const QString& text, const SqlParams& params = {})
{
    auto n = sql::scalar(db, text, params);
    return n ? n->toInt() : -1;
}

// Reads each row's finc_no mark in rowid order, with NULL turned into an empty string by coalesce.
// The list therefore lines up with the fixture rows and can be compared position by position, e.g.
// { F240305001, {}, {}, {}, {}, {} }.
QStringList sourceNumbers(const QSqlDatabase& source, const QString& table)
{
    QStringList numbers;
    auto rows = sql::rows(source, u"select coalesce(finc_no, '') as n from "_s + table + u" order by rowid"_s);
    for (const QSqlRecord& r : *rows)
        numbers.append(sql::text(r, u"n"_s));
    return numbers;
}

// The lines of a voucher as "account side amount", in line order.
QStringList linesOf(const QSqlDatabase& db, const QString& number)
{
    QStringList lines;
    auto rows = sql::rows(db,
        u"select find_acc, find_dec, find_cre from fincd where comp = :c and find_no = :n order by find_sn"_s,
        { { u":c"_s, kSeed }, { u":n"_s, number } });
    for (const QSqlRecord& r : *rows) {
        const double debit = sql::field(r, u"find_dec"_s).toDouble();
        const double credit = sql::field(r, u"find_cre"_s).toDouble();
        // A nonzero debit is shown on the D side, otherwise the credit on the C side: debit 1070
        // gives "1151 D 1070", and debit 0 with credit 600 gives "1171 C 600". QString::number
        // drops the ".0".
        lines.append(sql::text(r, u"find_acc"_s)
            + (debit != 0 ? u" D "_s + QString::number(debit) : u" C "_s + QString::number(credit)));
    }
    return lines;
}

} // namespace

class TestOtherSystems : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void onlyInstalledSystemsAreListed();
    void aFailedConnectionKeepsThePreviousOne();
    void loadReadsTheChosenCompanyAndComparesDates_data();
    void loadReadsTheChosenCompanyAndComparesDates();
    void documentsBecomeVouchersAndAreMarked();
    void stockCountLossGoesToTheOtherSide();
    void documentsSharingAKeyAreEachTransferredOnce_data();
    void documentsSharingAKeyAreEachTransferredOnce();
    void aRunStoppedBetweenTheCommitsMakesNoSecondVoucher();
    void missingSettingsStopBeforeAnythingIsWritten_data();
    void missingSettingsStopBeforeAnythingIsWritten();
    void clearingTheNumberDeletesTheVoucherOrIsRefused();
    void twoUsersTransferringAtOnceMakeOneVoucherPerDocument();

private:
    // Opens the folder's system only when it differs from the one already open, then loads. It
    // returns an empty Listing on a refused load, so the caller's comparisons fail instead.
    Listing loaded(const QString& folder, Page page, const QString& kind, const QString& comp,
        const QString& from = u"    /  /  "_s, const QString& to = u"    /  /  "_s);

    // Books database, rebuilt for each test.
    std::unique_ptr<TestDatabase> m_t;
    // Temporary root that holds the program folder with the three source fixtures.
    std::unique_ptr<QTemporaryDir> m_root;
    // Source connection reused by loaded(); it remembers which system it last opened.
    std::unique_ptr<SourceConnection> m_source;
};

void TestOtherSystems::init()
{
    m_t = TestDatabase::create();
    QVERIFY(m_t);
    m_root = std::make_unique<QTemporaryDir>();
    QVERIFY(sources::makeShop(m_root->path()).ok());
    QVERIFY(sources::makeFreight(m_root->path()).ok());
    QVERIFY(sources::makeRepair(m_root->path()).ok());
    m_source = std::make_unique<SourceConnection>(u"CUSConnection2"_s);
}

void TestOtherSystems::cleanup()
{
    // The connection goes first, so the source files are no longer open when their temporary
    // folder is removed; the books go last.
    m_source.reset();
    m_root.reset();
    m_t.reset();
}

Listing TestOtherSystems::loaded(
    const QString& folder, Page page, const QString& kind, const QString& comp, const QString& from, const QString& to)
{
    const SourceSystem* system = systemByFolder(folder);
    // Consecutive loads of the same system reuse the open connection. A failed open is only warned
    // about, and load then runs on whatever the connection still holds.
    if (m_source->system() != system) {
        const Status s = m_source->open(*system, databasePath(sources::programDir(m_root->path()), *system));
        if (!s)
            qWarning() << s.refusal().text;
    }
    auto l = load(m_source->database(), system, page, kind, comp, from, to);
    if (!l) {
        qWarning() << l.refusal().text;
        return {};
    }
    return *l;
}

void TestOtherSystems::onlyInstalledSystemsAreListed()
{
    // A folder without its database folder takes no part.
    QVERIFY(QDir().mkpath(m_root->path() + u"/florist"_s));
    // The florist folder has no database folder, so only the three fixture systems are expected,
    // in the order installed() yields them.
    QStringList entries;
    for (const SourceSystem* s : installed(sources::programDir(m_root->path())))
        entries.append(s->entry);
    QCOMPARE(entries, (QStringList { u"門市Korvessa"_s, u"維修Korvessa"_s, u"貨運Korvessa"_s }));
}

void TestOtherSystems::aFailedConnectionKeepsThePreviousOne()
{
    const QString program = sources::programDir(m_root->path());
    const SourceSystem& shop = *systemByFolder(u"shop"_s);
    const SourceSystem& florist = *systemByFolder(u"florist"_s);
    QVERIFY(m_source->open(shop, databasePath(program, shop)).ok());
    // The database folder now exists but holds no file; the open must be refused without creating
    // the file.
    QVERIFY(QDir().mkpath(m_root->path() + u"/florist/database"_s));
    const QString missing = databasePath(program, florist);
    const Status s = m_source->open(florist, missing);
    QVERIFY(!s);
    QCOMPARE(s.refusal().text, u"無法連結轉入資料庫，請重新確認路徑！"_s);
    QVERIFY(!QFile::exists(missing)); // never created
    // A file that is no database is refused too.
    {
        QFile junk(missing);
        QVERIFY(junk.open(QIODevice::WriteOnly));
        // Enough bytes to be read as a file header, yet not a database, so the refusal must come
        // from the content and not from a missing file.
        junk.write("not a database, just some text of enough length to be read as a header");
    }
    // After two failed opens, the connection must still report shop and list shop's two companies:
    // a failed open keeps the working connection.
    QVERIFY(!m_source->open(florist, missing));
    QCOMPARE(m_source->system(), &shop);
    QCOMPARE(*m_source->companies(), (QStringList { u"門市一號"_s, u"門市二號"_s }));
}

void TestOtherSystems::loadReadsTheChosenCompanyAndComparesDates_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("comp");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QStringList>("dates");
    QTest::addColumn<QStringList>("totals");

    // The page travels as an int column and is cast back to Page in the test body.
    const int stock = int(Page::Stock);
    // The first company has three sales, listed in date order; the next row expects the other
    // company's single sale (9999), so load filters by company.
    QTest::newRow("the chosen company's sales") << u"shop"_s << stock << u"銷貨"_s << u"門市一號"_s << kNone << kNone
                                                << QStringList { u"2024/03/05"_s, u"2024/03/06"_s, u"2024/03/06"_s }
                                                << QStringList { u"1070"_s, u"300"_s, u"500"_s };
    QTest::newRow("the other company") << u"shop"_s << stock << u"銷貨"_s << u"門市二號"_s << kNone << kNone
                                       << QStringList { u"2024/03/05"_s } << QStringList { u"9999"_s };
    QTest::newRow("a typed stock count") << u"shop"_s << stock << u"庫存盤點"_s << u"門市一號"_s << kNone << kNone
                                         << QStringList { u"2024/03/31"_s } << QStringList { u"-200"_s };
    // From and to set to the same day keep only that day: the 03/05 sale drops out and both 03/06
    // sales stay, so both bounds are inclusive.
    QTest::newRow("bounds") << u"shop"_s << stock << u"銷貨"_s << u"門市一號"_s << u"2024/03/06"_s << u"2024/03/06"_s
                            << QStringList { u"2024/03/06"_s, u"2024/03/06"_s } << QStringList { u"300"_s, u"500"_s };
    // Receivables keep ROC and Gregorian dates side by side.
    QTest::newRow("ROC and Gregorian receivables")
        << u"shop"_s << int(Page::Accounts) << u"應收"_s << u"門市一號"_s << u"2024/03/10"_s << u"2024/03/10"_s
        << QStringList { u"2024/03/10"_s } << QStringList { u"800"_s };
    QTest::newRow("freight from 2010/05/01")
        << u"freight"_s << int(Page::Freight) << u"貨運費用"_s << u"貨運一號"_s << u"2010/05/01"_s << kNone
        << QStringList { u"2010/05/01"_s, u"2010/05/31"_s } << QStringList { u"210"_s, u"315"_s };
    // Mirror of the row above: with only an upper bound of 2010/05/01, the listing keeps 04/30 and
    // 05/01 and drops 05/31.
    QTest::newRow("freight to 2010/05/01")
        << u"freight"_s << int(Page::Freight) << u"貨運費用"_s << u"貨運一號"_s << kNone << u"2010/05/01"_s
        << QStringList { u"2010/04/30"_s, u"2010/05/01"_s } << QStringList { u"105"_s, u"210"_s };
}

void TestOtherSystems::loadReadsTheChosenCompanyAndComparesDates()
{
    QFETCH(QString, folder);
    QFETCH(int, page);
    QFETCH(QString, kind);
    QFETCH(QString, comp);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QStringList, dates);
    QFETCH(QStringList, totals);
    const Listing l = loaded(folder, Page(page), kind, comp, from, to);
    QStringList gotDates;
    QStringList gotTotals;
    // The total's field name depends on the page: stock_total for Stock, acct_money for Accounts,
    // and send_total for any other page (Freight here).
    const QString total = l.page == Page::Stock ? u"stock_total"_s
        : l.page == Page::Accounts              ? u"acct_money"_s
                                                : u"send_total"_s;
    for (const SourceDocument& d : l.documents) {
        gotDates.append(d.date);
        gotTotals.append(QString::number(d.values.value(total).toDouble()));
    }
    QCOMPARE(gotDates, dates);
    QCOMPARE(gotTotals, totals);
}

void TestOtherSystems::documentsBecomeVouchersAndAreMarked()
{
    const QSqlDatabase db = m_t->books();
    // Both bounds on 2024/03/05 leave the single sale S001.
    Listing l = loaded(u"shop"_s, Page::Stock, u"銷貨"_s, u"門市一號"_s, u"2024/03/05"_s, u"2024/03/05"_s);
    QCOMPARE(l.documents.size(), 1);
    auto summary = othersystems::transfer(db, m_source->database(), kSeed, u"管理員"_s, l);
    QVERIFY2(summary.ok(), qPrintable(summary ? QString() : summary.refusal().text));
    QVERIFY2(summary->complete(), qPrintable(summary->text()));
    // Expected numbers are F, the voucher date as yymmdd, and a three-digit serial: 2024/03/05
    // gives F240305001.
    QCOMPARE(summary->numbers, QStringList { u"F240305001"_s });
    // Debit 1070 balances the credits 1000 + 50 + 20, and the 600 debit is offset by the 600
    // credit.
    QCOMPARE(linesOf(db, u"F240305001"_s),
        (QStringList {
            u"1151 D 1070"_s, u"4101 C 1000"_s, u"2182 C 50"_s, u"4801 C 20"_s, u"5101 D 600"_s, u"1171 C 600"_s }));
    auto header
        = sql::first(db, u"select * from fincm where comp = :c and finm_no = 'F240305001'"_s, { { u":c"_s, kSeed } });
    QCOMPARE(sql::text(**header, u"finm_pre"_s), u"2024/03/05銷貨 S001 轉入"_s);
    QCOMPARE(sql::text(**header, u"finm_type"_s), u"轉帳傳票"_s);
    // 1670 = 1070 + 600 on each side of the header.
    QCOMPARE(sql::field(**header, u"finm_deb"_s).toDouble(), 1670.0);
    QCOMPARE(sql::field(**header, u"finm_cre"_s).toDouble(), 1670.0);
    // All six lines must carry the counterparty, its type and the source number S001; a count of 6
    // means no line lacks them.
    QCOMPARE(
        count(db, u"select count(*) from fincd where find_obj = 'C01' and find_orgn = 'S001' and find_obj1 = '客戶'"_s),
        6);
    // Only its own row is marked: not the other company's S001.
    QCOMPARE(sourceNumbers(m_source->database(), u"stock_m"_s), (QStringList { u"F240305001"_s, {}, {}, {}, {}, {} }));
    // One link row ties the voucher to the shop system.
    QCOMPARE(count(db, u"select count(*) from finc_link where finc_no = 'F240305001' and link_system = 'shop'"_s), 1);

    // Loading again shows it transferred, and transferring again makes nothing.
    l = loaded(u"shop"_s, Page::Stock, u"銷貨"_s, u"門市一號"_s, u"2024/03/05"_s, u"2024/03/05"_s);
    // The reload reflects the mark through voucherNo, so the second transfer counts the document
    // as skipped and makes nothing.
    QCOMPARE(l.documents.first().voucherNo, u"F240305001"_s);
    summary = othersystems::transfer(db, m_source->database(), kSeed, u"管理員"_s, l);
    QCOMPARE(summary->made, 0);
    QCOMPARE(summary->skipped, 1);

    // Freight: a ROC date gives a Gregorian voucher date.
    l = loaded(u"freight"_s, Page::Freight, u"貨運費用"_s, u"貨運一號"_s, u"2010/05/01"_s, u"2010/05/01"_s);
    summary = othersystems::transfer(db, m_source->database(), kSeed, u"管理員"_s, l);
    QCOMPARE(summary->numbers, QStringList { u"F100501001"_s });
    // Debit 210 = credits 10 + 200.
    QCOMPARE(linesOf(db, u"F100501001"_s), (QStringList { u"1151 D 210"_s, u"2182 C 10"_s, u"4208 C 200"_s }));
}

void TestOtherSystems::stockCountLossGoesToTheOtherSide()
{
    const QSqlDatabase db = m_t->books();
    // Blank bounds load the whole stock-count listing, whose one document has a total of -200.
    const Listing l = loaded(u"shop"_s, Page::Stock, u"庫存盤點"_s, u"門市一號"_s);
    auto summary = othersystems::transfer(db, m_source->database(), kSeed, u"管理員"_s, l);
    QVERIFY2(summary->complete(), qPrintable(summary->text()));
    // The loss credits the stock and debits the loss account, both positive.
    QCOMPARE(linesOf(db, u"F240331001"_s), (QStringList { u"1171 C 200"_s, u"8204 D 200"_s }));
    auto header
        = sql::first(db, u"select * from fincm where comp = :c and finm_no = 'F240331001'"_s, { { u":c"_s, kSeed } });
    QCOMPARE(sql::field(**header, u"finm_deb"_s).toDouble(), 200.0);
    QCOMPARE(sql::field(**header, u"finm_cre"_s).toDouble(), 200.0);
}

void TestOtherSystems::documentsSharingAKeyAreEachTransferredOnce_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("comp");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QStringList>("marks");

    // The first three stock_m rows are the chosen company's sales, two of which share S002. Each
    // gets its own voucher, and the other three rows stay unmarked.
    QTest::newRow("two sales S002") << u"shop"_s << int(Page::Stock) << u"銷貨"_s << u"門市一號"_s << u"stock_m"_s
                                    << QStringList { u"F240305001"_s, u"F240306001"_s, u"F240306002"_s, {}, {}, {} };
    // Two receipt rows share W001 and are expected to get two vouchers on the same day, serials
    // 001 and 002.
    QTest::newRow("two receipt rows W001") << u"repair"_s << int(Page::Service) << u"維修收款"_s << u"維修一號"_s
                                           << u"service_ar"_s << QStringList { u"F240402001"_s, u"F240402002"_s };
}

void TestOtherSystems::documentsSharingAKeyAreEachTransferredOnce()
{
    QFETCH(QString, folder);
    QFETCH(int, page);
    QFETCH(QString, kind);
    QFETCH(QString, comp);
    QFETCH(QString, table);
    QFETCH(QStringList, marks);
    const QSqlDatabase db = m_t->books();
    // The second run must neither refuse nor add vouchers; the counts after the loop prove both.
    for (int run = 0; run < 2; ++run) {
        const Listing l = loaded(folder, Page(page), kind, comp);
        auto summary = othersystems::transfer(db, m_source->database(), kSeed, u"管理員"_s, l);
        QVERIFY2(summary->refused.isEmpty(), qPrintable(summary->text()));
    }
    QCOMPARE(sourceNumbers(m_source->database(), table), marks);
    // Expected vouchers are the nonempty marks: 3 for the shop row and 2 for the repair row.
    QCOMPARE(count(db, u"select count(*) from fincm"_s), int(marks.size() - marks.count(QString())));
}

void TestOtherSystems::aRunStoppedBetweenTheCommitsMakesNoSecondVoucher()
{
    const QSqlDatabase db = m_t->books();
    Listing l = loaded(u"shop"_s, Page::Stock, u"銷貨"_s, u"門市一號"_s);
    transfer::Options crash;
    // With a batch size of 2, the hook refuses before the source marks are written, so the first
    // batch's vouchers reach the books while the source never records them.
    crash.batchSize = 2;
    crash.beforeSourceMarks = [] { return Status(Refusal::database(u"crash"_s)); };
    auto stopped = othersystems::transfer(db, m_source->database(), kSeed, u"管理員"_s, l, crash);
    QVERIFY(!stopped);
    // The first batch's vouchers are in the books, their documents unmarked.
    QCOMPARE(count(db, u"select count(*) from fincm"_s), 2);
    // None of the six rows is marked, although two vouchers exist.
    QCOMPARE(sourceNumbers(m_source->database(), u"stock_m"_s), (QStringList { {}, {}, {}, {}, {}, {} }));

    l = loaded(u"shop"_s, Page::Stock, u"銷貨"_s, u"門市一號"_s);
    auto summary = othersystems::transfer(db, m_source->database(), kSeed, u"管理員"_s, l);
    QVERIFY2(summary->complete(), qPrintable(summary->text()));
    // The rerun finds the two committed vouchers and writes their marks (remarked 2) instead of
    // making new ones. Only the third sale gets a new voucher (made 1), for 3 in all.
    QCOMPARE(summary->remarked, 2);
    QCOMPARE(summary->made, 1);
    QCOMPARE(count(db, u"select count(*) from fincm"_s), 3);
    QCOMPARE(sourceNumbers(m_source->database(), u"stock_m"_s),
        (QStringList { u"F240305001"_s, u"F240306001"_s, u"F240306002"_s, {}, {}, {} }));
}

void TestOtherSystems::missingSettingsStopBeforeAnythingIsWritten_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QString>("message");

    // Each row breaks one setting before the transfer; message is a fragment the refusal must
    // contain, such as the currency, the group or the account number.
    QTest::newRow("no NT currency") << u"銷貨"_s << u"delete from cuery where cuery_no = 'NT'"_s << u"NT"_s;
    QTest::newRow("empty group") << u"銷貨"_s << u"delete from finset where fmc01c = 'D1'"_s << u"D1"_s;
    QTest::newRow("an empty account") << u"銷貨"_s
                                      << u"update finset set fmc02c = '' where fmc01c = 'D1' and fmc07c = '0003'"_s
                                      << u"0003"_s;
    QTest::newRow("an account not in the chart")
        << u"銷貨"_s << u"update finset set fmc02c = '9999' where fmc01c = 'D1' and fmc07c = '0004'"_s << u"9999"_s;
    // Adding the detail account 4101001 under 4101 is expected to make 4101 refused as a posting
    // account.
    QTest::newRow("a general account with details")
        << u"銷貨"_s << u"insert into acct (comp, acct_4, acct_CN) values ('" + kSeed + u"', '4101001', '門市銷貨')"
        << u"4101"_s;
    // An unknown kind runs no statement and must be refused by load itself.
    QTest::newRow("unknown kind") << u"銷售"_s << QString() << u"銷售"_s;
}

void TestOtherSystems::missingSettingsStopBeforeAnythingIsWritten()
{
    QFETCH(QString, kind);
    QFETCH(QString, statement);
    QFETCH(QString, message);
    const QSqlDatabase db = m_t->books();
    if (!statement.isEmpty())
        m_t->exec(statement);
    Listing l = loaded(u"shop"_s, Page::Stock, u"銷貨"_s, u"門市一號"_s);
    // The listing still loads with 3 documents, so in the setting rows the refusal comes from the
    // transfer and not from the load.
    QCOMPARE(l.documents.size(), 3);
    // Placeholder refusal so summary holds a value before either branch assigns it.
    Result<transfer::Summary> summary = Refusal::rule({}, {});
    if (kind == u"銷貨"_s) {
        summary = othersystems::transfer(db, m_source->database(), kSeed, u"管理員"_s, l);
    } else {
        auto other = load(m_source->database(), l.system, Page::Stock, kind, u"門市一號"_s, kNone, kNone);
        QVERIFY(!other);
        summary = other.refusal();
        // A listing forced to the unknown kind must be refused by transfer too, not only by load.
        l.kind = kind;
        QVERIFY(!othersystems::transfer(db, m_source->database(), kSeed, u"管理員"_s, l));
    }
    QVERIFY(!summary);
    QVERIFY2(summary.refusal().text.contains(message), qPrintable(summary.refusal().text));
    // Nothing may be written on either side: no header, no link, no source mark.
    QCOMPARE(count(db, u"select count(*) from fincm"_s), 0);
    QCOMPARE(count(db, u"select count(*) from finc_link"_s), 0);
    QCOMPARE(sourceNumbers(m_source->database(), u"stock_m"_s), (QStringList { {}, {}, {}, {}, {}, {} }));
}

void TestOtherSystems::clearingTheNumberDeletesTheVoucherOrIsRefused()
{
    const QSqlDatabase db = m_t->books();
    Listing l = loaded(u"shop"_s, Page::Stock, u"進貨"_s, u"門市一號"_s);
    QVERIFY(othersystems::transfer(db, m_source->database(), kSeed, u"管理員"_s, l)->complete());
    l = loaded(u"shop"_s, Page::Stock, u"進貨"_s, u"門市一號"_s);
    QCOMPARE(l.documents.first().voucherNo, u"F240307001"_s);

    // The first document sits in the fifth stock_m row, hence at(4). With the flag false, clearing
    // is refused and the voucher and mark stay; with it true, the header, lines and link are
    // removed and the mark is blanked.
    QVERIFY(!clearVoucher(db, m_source->database(), kSeed, l, 0, false));
    QCOMPARE(count(db, u"select count(*) from fincm"_s), 1);
    QCOMPARE(sourceNumbers(m_source->database(), u"stock_m"_s).at(4), u"F240307001"_s);

    QVERIFY(clearVoucher(db, m_source->database(), kSeed, l, 0, true).ok());
    QCOMPARE(count(db, u"select count(*) from fincm"_s), 0);
    QCOMPARE(count(db, u"select count(*) from fincd"_s), 0);
    QCOMPARE(count(db, u"select count(*) from finc_link"_s), 0);
    QCOMPARE(sourceNumbers(m_source->database(), u"stock_m"_s).at(4), QString());

    // Transferred again, it gets one new voucher.
    l = loaded(u"shop"_s, Page::Stock, u"進貨"_s, u"門市一號"_s);
    // After the clear the document counts as new again: one voucher is made, and no leftover
    // remains beside it.
    QCOMPARE(othersystems::transfer(db, m_source->database(), kSeed, u"管理員"_s, l)->made, 1);
    QCOMPARE(count(db, u"select count(*) from fincm"_s), 1);
}

void TestOtherSystems::twoUsersTransferringAtOnceMakeOneVoucherPerDocument()
{
    const QString program = sources::programDir(m_root->path());
    const QString path = databasePath(program, *systemByFolder(u"shop"_s));
    // Two workers start at once, each with its own source connection named by worker index, and
    // transfer the same three sales one per batch. A worker returns an empty string on success,
    // otherwise the refusal or summary text.
    const QStringList problems = m_t->runConcurrently(2, [&](QSqlDatabase& db, int worker) -> QString {
        SourceConnection source(u"source-"_s + QString::number(worker));
        if (Status s = source.open(*systemByFolder(u"shop"_s), path); !s)
            return s.refusal().text;
        auto l = load(source.database(), source.system(), Page::Stock, u"銷貨"_s, u"門市一號"_s, kNone, kNone);
        if (!l)
            return l.refusal().text;
        transfer::Options options;
        options.batchSize = 1;
        auto summary
            = othersystems::transfer(db, source.database(), kSeed, u"使用者"_s + QString::number(worker), *l, options);
        if (!summary)
            return summary.refusal().text;
        return summary->refused.isEmpty() ? QString() : summary->text();
    });
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
    const QSqlDatabase db = m_t->books();
    // Despite the race, exactly one voucher and one link exist per document.
    QCOMPARE(count(db, u"select count(*) from fincm"_s), 3);
    QCOMPARE(count(db, u"select count(*) from finc_link"_s), 3);
    SourceConnection check(u"check"_s);
    QVERIFY(check.open(*systemByFolder(u"shop"_s), path).ok());
    // Which worker marks which row depends on timing, so the three marks are sorted before they
    // are compared.
    QStringList numbers = sourceNumbers(check.database(), u"stock_m"_s).mid(0, 3);
    numbers.sort();
    QCOMPARE(numbers, (QStringList { u"F240305001"_s, u"F240306001"_s, u"F240306002"_s }));
}

QTEST_GUILESS_MAIN(TestOtherSystems)
#include "tst_db_othersystems.moc"
