/*
 * Exercises the month posting in posting::post against test books. Vouchers are written through
 * save or by raw inserts into fincd, one kind of posting is run for a month, and the rows it
 * leaves in finpos, finpos1 or finposp are read back as text and compared. The helper posted
 * filters by the seed company, the month and the row mark, so opening rows and other companies'
 * rows stay out of every comparison. The cases cover the month rule, totals and counts per account
 * and department, reposting, a randomized cross-check, overlapping postings and, on SQLite, the
 * query plans of the mend statements.
 */
#include "core/db/database.h"
#include "core/db/schema.h"
#include "core/db/seed.h"
#include "core/db/sql.h"
#include "core/ledger/posting.h"
#include "core/ledger/vouchers.h"
#include "support/testdatabase.h"

#include <QRandomGenerator>
#include <QtTest>

#include <map>
#include <tuple>

using namespace korvessa;
using namespace korvessa::test;
using namespace Qt::StringLiterals;

namespace {

// Seed company code, decoded from UTF-8; save and posted default to it.
const QString kSeed = QString::fromUtf8(kSeedCompany);

// One voucher line for save; a line may carry amounts on both sides, and a missing department
// becomes an empty string when saved.
struct L {
    QString account;
    double debit;
    double credit;
    QVariant department = QString();
};

// Builds a voucher for date with the lines numbered from 0, each named 名 plus its account, in NT
// at rate 1 unless told otherwise. Returns the new voucher number, or the refusal text when saving
// fails, so a caller can tell the two apart by the first character.
QString save(const QSqlDatabase& db, const QString& date, const QList<L>& lines,
    const vouchers::Currency& c = { u"NT"_s, 1, u"%.0f"_s }, const QString& comp = kSeed)
{
    vouchers::Voucher v = vouchers::newVoucher(comp, u"admin"_s, c, date);
    int sn = 0;
    for (const L& l : lines) {
        vouchers::Line line = vouchers::newLine(v, sn++);
        line.account = l.account;
        line.name = u"名"_s + l.account;
        line.debit = l.debit;
        line.credit = l.credit;
        line.department = l.department.toString();
        v.lines.append(line);
    }
    auto no = vouchers::save(db, v);
    return no ? *no : no.refusal().text;
}

// The posted rows of a table and month as "acc|dep|dec|cre|dcou|ccou|acct2|side|accCN" lines.
QStringList posted(const QSqlDatabase& db, const QString& table, const QString& month, const QString& mark = u"過帳"_s)
{
    // Sorted by account, general account and department, so two postings of the same data give
    // equal lists.
    const auto rows = sql::rows(db,
        u"select * from "_s + table + u" where comp = :c and finp_dat = :m and finp_temp = :t order by finp_acc, finp_acct, finp_dep"_s,
        { { u":c"_s, kSeed }, { u":m"_s, month }, { u":t"_s, mark } })
                          .value();
    QStringList list;
    for (const QSqlRecord& r : rows) {
        QStringList f;
        // Field positions in each line: 0 acc, 1 acct, 2 acct1, 3 dep, 4 dec, 5 cre, 6 dcou, 7
        // ccou, 8 acct2, 9 side, 10 accCN; the tests pick fields by these positions.
        for (const char* c : { "finp_acc", "finp_acct", "finp_acct1", "finp_dep", "finp_dec", "finp_cre", "finp_dcou", "finp_ccou",
                 "finp_acct2", "finp_side", "finp_accCN" })
            f.append(sql::field(r, QString::fromLatin1(c)).toString());
        list.append(f.join(u'|'));
    }
    return list;
}

} // namespace

class TestPosting : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void monthRule_data();
    void monthRule();
    void accountsPosting();
    void generalAndDepartmentPostings();
    void setBasedEqualsPlainComputation();
    void lineMonthIsItsDate_data();
    void lineMonthIsItsDate();
    void concurrentPostingsWriteOnePostingsRows();
    void mendsReadTheirOwnIndexes();
};

// The rows accept a year, a slash and a two-digit month from 01 to 13, 13 being the closing
// period, and refuse blanks, the empty input mask, months 00 and 14, a one-digit month and a
// non-numeric year.
void TestPosting::monthRule_data()
{
    QTest::addColumn<QString>("month");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("month") << u"2024/05"_s << true;
    QTest::newRow("closing period") << u"2024/13"_s << true;
    QTest::newRow("blank") << u""_s << false;
    QTest::newRow("blank mask") << u"    /  "_s << false;
    QTest::newRow("month 14") << u"2024/14"_s << false;
    QTest::newRow("month 00") << u"2024/00"_s << false;
    QTest::newRow("short") << u"2024/5"_s << false;
    QTest::newRow("no year") << u"abcd/13"_s << false;
}

void TestPosting::monthRule()
{
    QFETCH(QString, month);
    QFETCH(bool, accepted);
    const Status s = posting::checkMonth(month);
    QCOMPARE(s.ok(), accepted);
    // Each refused row must give the same text and caption, whichever rule it breaks.
    if (!accepted) {
        QCOMPARE(s.refusal().text, u"請輸入過帳月份！"_s);
        QCOMPARE(s.refusal().caption, u"資料錯誤"_s);
    }
}

void TestPosting::accountsPosting()
{
    KORVESSA_TEST_DATABASE(t);
    const QSqlDatabase db = t->books();
    // 1101 in 管理部, 財務部 and without department; one line on both sides;
    // a dollar voucher on the last day of May; June and another company apart.
    save(db, u"2024/05/01"_s, { { u"1101"_s, 100, 0, u"管理部"_s }, { u"1102"_s, 0, 100 } });
    save(db, u"2024/05/02"_s, { { u"1101"_s, 30, 20, u"財務部"_s }, { u"1102"_s, 0, 10 } });
    // At rate 30.5 the 10 dollars post as 305.
    save(db, u"2024/05/31"_s, { { u"1101"_s, 10, 0 }, { u"2101"_s, 0, 10 } }, { u"USD"_s, 30.5, u"%.2f"_s });
    save(db, u"2024/06/01"_s, { { u"1101"_s, 7, 0 }, { u"1102"_s, 0, 7 } });
    // A May voucher of another company; its 9 must not enter the seed company's totals.
    save(db, u"2024/05/03"_s, { { u"1101"_s, 9, 0 }, { u"1102"_s, 0, 9 } }, { u"NT"_s, 1, u"%.0f"_s }, u"別家"_s);
    // A line saved by an older writer without department, and an account gone from the chart.
    t->exec(u"insert into fincd (comp, find_no, find_sn, find_acc, find_acct, find_name, find_dat, find_tdec, find_tcre, find_dep)"
            " values ('%1', 'X', 1, '9998', '9998', '舊科目', '2024/05/20', 5, 0, null),"
            " ('%1', 'X', 2, '1102', '1102', '名1102', '2024/05/20', 0, 5, null)"_s.arg(kSeed));
    // An opening row, which posting must leave in place.
    t->exec(u"insert into finpos (comp, finp_dat, finp_acc, finp_dec, finp_temp) values ('%1', '2024/05', '1101', 999, '開帳')"_s.arg(kSeed));
    // A stale posted row for 1101 with debit 1: the result shows 305, not 306, so posting replaces
    // the month's posted rows instead of adding to them.
    t->exec(u"insert into finpos (comp, finp_dat, finp_acc, finp_dec, finp_temp) values ('%1', '2024/05', '1101', 1, '過帳')"_s.arg(kSeed));

    // Six rows: 1101 without department, in 管理部 and in 財務部, then 1102, 2101 and 9998.
    QCOMPARE(posting::post(db, kSeed, u"2024/05"_s, posting::Kind::Accounts).value(), 6);
    const QStringList got = posted(db, u"finpos"_s, u"2024/05"_s);
    // 1101 has three lines with a debit and one with a credit in May, and
    // every department row carries those counts; 10 dollars at 30.5 are 305.
    QStringList amounts;
    for (const QString& row : got)
        amounts.append(row.section(u'|', 0, 7));
    QCOMPARE(amounts,
        QStringList({ u"1101|1101|1||305|0|3|1"_s, u"1101|1101|1|管理部|100|0|3|1"_s, u"1101|1101|1|財務部|30|20|3|1"_s,
            u"1102|1102|1||0|115|0|3"_s, u"2101|2101|2||0|305|0|1"_s, u"9998|9998|9||5|0|1|0"_s }));
    QCOMPARE(got.last().section(u'|', 8), u"||"_s); // gone from the chart

    // The sub-category columns come from the chart.
    const auto category = sql::first(db, u"select acc_sys, acc_CN from acc_type a join acct b on a.comp = b.comp and a.acc_1 = b.acct_1"
                                         " and a.acc_2 = b.acct_2 where b.comp = :c and b.acct_4 = '1101'"_s,
        { { u":c"_s, kSeed } })
                              .value()
                              .value();
    // Row 1 is 1101 in 管理部; its fields from 8 on are acct2, side and accCN.
    QCOMPARE(got.at(1).section(u'|', 8), sql::text(category, u"acc_sys"_s) + u"|借|"_s + sql::text(category, u"acc_CN"_s));

    // Opening rows stay; posting again gives the same rows; June is apart.
    QCOMPARE(sql::scalar(db, u"select count(*) from finpos where finp_temp = '開帳'"_s)->toInt(), 1);
    // Posting leaves no line of the company with a null find_dep, the two raw X lines included.
    QCOMPARE(sql::scalar(db, u"select count(*) from fincd where find_dep is null and comp = :c"_s, { { u":c"_s, kSeed } })->toInt(), 0);
    QCOMPARE(posting::post(db, kSeed, u"2024/05"_s, posting::Kind::Accounts).value(), 6);
    QCOMPARE(posted(db, u"finpos"_s, u"2024/05"_s), got);
    QVERIFY(posted(db, u"finpos"_s, u"2024/06"_s).isEmpty());
    // A month without lines loses its posted rows.
    t->exec(u"delete from fincd"_s);
    QCOMPARE(posting::post(db, kSeed, u"2024/05"_s, posting::Kind::Accounts).value(), 0);
    QVERIFY(posted(db, u"finpos"_s, u"2024/05"_s).isEmpty());
    QCOMPARE(sql::scalar(db, u"select count(*) from finpos where finp_temp = '開帳'"_s)->toInt(), 1);
}

void TestPosting::generalAndDepartmentPostings()
{
    KORVESSA_TEST_DATABASE(t);
    const QSqlDatabase db = t->books();
    // Adds detail account 1102001 under general account 1102, which the general posting must roll
    // up.
    t->exec(u"insert into acct (comp, acct_1, acct_2, acct_3, acct_4, acct_CN, acct_side) values ('%1', '1', '11', '1102', '1102001', '甲銀行', '借')"_s.arg(kSeed));
    save(db, u"2024/05/01"_s, { { u"1102001"_s, 100, 0, u"管理部"_s }, { u"1101"_s, 0, 100, u"管理部"_s } });
    save(db, u"2024/05/09"_s, { { u"1102001"_s, 50, 0 }, { u"1101"_s, 0, 50, u"財務部"_s } });

    // Two finpos1 rows, one per general account: 1101 with credits 100 + 50 = 150 over 2 lines,
    // and 1102 with 1102001's debits 100 + 50 = 150 over 2 lines, departments disregarded.
    QCOMPARE(posting::post(db, kSeed, u"2024/05"_s, posting::Kind::General).value(), 2);
    const auto general = sql::rows(db, u"select finp_acct, finp_dec, finp_cre, finp_dcou, finp_ccou, finp_temp from finpos1 order by finp_acct"_s).value();
    QCOMPARE(general.size(), 2);
    QCOMPARE(sql::text(general.at(0), u"finp_acct"_s), u"1101"_s);
    QCOMPARE(sql::field(general.at(0), u"finp_cre"_s).toDouble(), 150.0);
    QCOMPARE(sql::field(general.at(0), u"finp_ccou"_s).toInt(), 2);
    QCOMPARE(sql::text(general.at(1), u"finp_acct"_s), u"1102"_s);
    QCOMPARE(sql::field(general.at(1), u"finp_dec"_s).toDouble(), 150.0);
    QCOMPARE(sql::field(general.at(1), u"finp_dcou"_s).toInt(), 2);
    QCOMPARE(sql::text(general.at(1), u"finp_temp"_s), u"過帳"_s);

    // Three finposp rows under the mark 部門過帳: 1101 in 管理部 and in 財務部, and 1102001 in 管理部 with acct
    // holding 1102; the 50 debit without department gives no row.
    QCOMPARE(posting::post(db, kSeed, u"2024/05"_s, posting::Kind::Departments).value(), 3);
    const QStringList departments = posted(db, u"finposp"_s, u"2024/05"_s, u"部門過帳"_s);
    QCOMPARE(departments.size(), 3);
    QVERIFY2(departments.at(0).startsWith(u"1101|1101|1|管理部|0|100|0|2|"_s), qPrintable(departments.at(0)));
    QVERIFY2(departments.at(1).startsWith(u"1101|1101|1|財務部|0|50|0|2|"_s), qPrintable(departments.at(1)));
    // The counts are those of the whole account, the line without department included.
    QVERIFY2(departments.at(2).startsWith(u"1102001|1102|1|管理部|100|0|2|0|"_s), qPrintable(departments.at(2)));
    // Each posting keeps to its own table.
    QCOMPARE(sql::scalar(db, u"select count(*) from finpos"_s)->toInt(), 0);
}

void TestPosting::setBasedEqualsPlainComputation()
{
    KORVESSA_TEST_DATABASE(t);
    const QSqlDatabase db = t->books();
    // A fixed seed gives the same 300 vouchers on every run.
    QRandomGenerator random(20241211);
    const QStringList accountCodes = { u"1101"_s, u"1102"_s, u"1103"_s, u"2101"_s, u"4101"_s };
    const QStringList departments = { QString(), u"管理部"_s, u"財務部"_s };
    // key (acc, dep) → dec, cre; acc → dcou, ccou
    std::map<std::pair<QString, QString>, std::pair<double, double>> sums;
    std::map<QString, std::pair<int, int>> counts;
    for (int v = 0; v < 300; ++v) {
        // bounded(3) gives 0 to 2 and bounded(28) 0 to 27, so months 03 to 05 and days 01 to 28;
        // draws 1 and 19 give 2024/04/20.
        const QString date = u"2024/%1/%2"_s.arg(3 + random.bounded(3), 2, 10, QChar(u'0')).arg(1 + random.bounded(28), 2, 10, QChar(u'0'));
        // Two to six lines: n - 1 debits of 1 to 1000 and one credit of their total, so each
        // voucher balances.
        const int n = 2 + random.bounded(5);
        QList<L> lines;
        double total = 0;
        for (int i = 0; i < n - 1; ++i) {
            const double amount = 1 + random.bounded(1000);
            total += amount;
            lines.append({ accountCodes.at(random.bounded(accountCodes.size())), amount, 0,
                departments.at(random.bounded(departments.size())) });
        }
        lines.append({ accountCodes.at(random.bounded(accountCodes.size())), 0, total,
            departments.at(random.bounded(departments.size())) });
        QVERIFY(save(db, date, lines).startsWith(u'F'));
        // Only April lines feed the expected values; posting April must leave March and May out.
        if (date.startsWith(u"2024/04/"_s)) {
            for (const L& l : lines) {
                auto& s = sums[{ l.account, l.department.toString() }];
                s.first += l.debit;
                s.second += l.credit;
                // Counts are kept per account across departments, as every department row of an
                // account repeats the same dcou and ccou.
                auto& c = counts[l.account];
                // A bool adds 0 or 1, so a line counts only on a side where its amount is
                // positive.
                c.first += l.debit > 0;
                c.second += l.credit > 0;
            }
        }
    }
    QVERIFY(posting::post(db, kSeed, u"2024/04"_s, posting::Kind::Accounts));
    QStringList expected;
    // std::map yields keys by account, then by department with the empty one first; posted must
    // return its rows in that same order for the lists to match.
    for (const auto& [key, s] : sums) {
        const auto& c = counts.at(key.first);
        expected.append(QStringList { key.first, key.second, QString::number(s.first), QString::number(s.second),
            QString::number(c.first), QString::number(c.second) }
                .join(u'|'));
    }
    QStringList got;
    for (const QString& row : posted(db, u"finpos"_s, u"2024/04"_s)) {
        const QStringList f = row.split(u'|');
        got.append(QStringList { f.at(0), f.at(3), f.at(4), f.at(5), f.at(6), f.at(7) }.join(u'|'));
    }
    QCOMPARE(got, expected);
}


// A line counts in a month only when its date begins with the month,
// whatever find_mon says.
void TestPosting::lineMonthIsItsDate_data()
{
    QTest::addColumn<QVariant>("date");
    QTest::addColumn<QVariant>("storedMonth");
    QTest::addColumn<QString>("postedIn"); // empty: in no month

    QTest::newRow("month missing") << QVariant(u"2024/05/20"_s) << QVariant() << u"2024/05"_s;
    QTest::newRow("month of another date") << QVariant(u"2024/05/20"_s) << QVariant(u"2024/06"_s) << u"2024/05"_s;
    // An empty or null date places the line in no month, though find_mon names May.
    QTest::newRow("empty date") << QVariant(u""_s) << QVariant(u"2024/05"_s) << QString();
    QTest::newRow("no date") << QVariant() << QVariant(u"2024/05"_s) << QString();
}

void TestPosting::lineMonthIsItsDate()
{
    QFETCH(QVariant, date);
    QFETCH(QVariant, storedMonth);
    QFETCH(QString, postedIn);
    KORVESSA_TEST_DATABASE(t);
    const QSqlDatabase db = t->books();
    // One line of account 1101 with a debit of 5 and an empty department, its find_dat and
    // find_mon taken from the data row.
    QVERIFY(sql::execute(db,
        u"insert into fincd (comp, find_no, find_sn, find_acc, find_acct, find_name, find_dat, find_mon, find_tdec,"
        " find_tcre, find_dep) values (:c, 'X', 1, '1101', '1101', '現金', :d, :m, 5, 0, '')"_s,
        { { u":c"_s, kSeed }, { u":d"_s, date }, { u":m"_s, storedMonth } })
                .ok());
    // Posts May and June with both kinds; only the postedIn month gets its one row in each kind's
    // table.
    for (const QString& month : { u"2024/05"_s, u"2024/06"_s }) {
        for (posting::Kind kind : { posting::Kind::Accounts, posting::Kind::General }) {
            QVERIFY(posting::post(db, kSeed, month, kind).ok());
            const int rows = sql::scalar(db, u"select count(*) from "_s + posting::table(kind) + u" where finp_dat = :m"_s,
                { { u":m"_s, month } })->toInt();
            QCOMPARE(rows, month == postedIn ? 1 : 0);
        }
    }
}

// Users posting the same month at once (each kind, several times) leave
// exactly the rows of one posting.
void TestPosting::concurrentPostingsWriteOnePostingsRows()
{
    KORVESSA_TEST_DATABASE(t);
    const QSqlDatabase db = t->books();
    // Enough lines that a posting takes a while, and the postings overlap.
    const QStringList accounts = { u"1101"_s, u"1102"_s, u"1141"_s, u"2141"_s };
    // Sixty vouchers over May 01 to 28: the debit goes to accounts[n % 4] and the credit to the
    // next account, and odd n puts the debit in 管理部.
    for (int n = 1; n <= 60; ++n) {
        const QString date = u"2024/05/%1"_s.arg(n % 28 + 1, 2, 10, QChar(u'0'));
        save(db, date, { { accounts.at(n % 4), 100.0 * n, 0, n % 2 ? u"管理部"_s : u""_s },
                           { accounts.at((n + 1) % 4), 0, 100.0 * n } });
    }
    const QList<posting::Kind> kinds = { posting::Kind::Accounts, posting::Kind::General, posting::Kind::Departments };
    QMap<QString, QStringList> once;
    for (posting::Kind kind : kinds) {
        QVERIFY(posting::post(db, kSeed, u"2024/05"_s, kind).ok());
        once.insert(posting::table(kind), posted(db, posting::table(kind), u"2024/05"_s, posting::rowMark(kind)));
    }
    // Six finpos rows: each of the four accounts without department, since each takes credit
    // lines, plus 1102 and 2141 in 管理部, the debit accounts of odd n.
    QCOMPARE(once.value(u"finpos"_s).size(), 6);

    // Each round releases three postings of one kind at the same moment;
    // the rows they leave must be those of one posting.
    for (int round = 0; round < 6; ++round) {
        // Rounds cycle Accounts, General, Departments, so each kind races twice.
        const posting::Kind kind = kinds.at(round % kinds.size());
        // Each task posts through its own connection own and returns an empty string on success or
        // the refusal text otherwise; no failure text may come back.
        const QStringList failures = t->runConcurrently(3, [&](QSqlDatabase& own, int) -> QString {
            auto done = posting::post(own, kSeed, u"2024/05"_s, kind);
            return done ? QString() : done.refusal().text;
        });
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(u'\n')));
        // Read through the test's own connection, the rows must equal those of the single posting.
        QCOMPARE(posted(db, posting::table(kind), u"2024/05"_s, posting::rowMark(kind)), once.value(posting::table(kind)));
    }
}

void TestPosting::mendsReadTheirOwnIndexes()
{
    KORVESSA_TEST_DATABASE(t);
    const QSqlDatabase db = t->books();
    if (dialectOf(db) != Dialect::Sqlite)
        QSKIP("PostgreSQL plans from statistics");
    // The partial indexes made last, as in books brought up from an older
    // schema: the mends must still read them rather than a comp-led index.
    const QStringList partial = { u"ix_fincd_month_mend"_s, u"ix_fincd_nodep"_s };
    QVERIFY(dropIndexes(db, partial));
    QVERIFY(createIndexes(db, partial));
    // Pairs each mend statement with the partial index its plan must name.
    const std::pair<QString, QString> mends[] = { { posting::mendMonthsStatement(db), partial.at(0) },
        { posting::mendDepartmentsStatement(db), partial.at(1) } };
    for (const auto& [statement, index] : mends) {
        // Binds :comp to the seed company so that the statement can be planned.
        const auto plan = sql::rows(db, u"explain query plan "_s + statement, { { u":comp"_s, kSeed } });
        QVERIFY(plan);
        QStringList steps;
        for (const QSqlRecord& r : *plan)
            steps.append(sql::text(r, u"detail"_s));
        QVERIFY2(steps.join(u' ').contains(index), qPrintable(steps.join(u' ')));
    }
    // A posting over a May voucher must still succeed after the indexes are made again.
    save(db, u"2024/05/17"_s, { { u"1101"_s, 5, 0 }, { u"1102"_s, 0, 5 } });
    QVERIFY(posting::post(db, kSeed, u"2024/05"_s, posting::Kind::Accounts));
}

QTEST_GUILESS_MAIN(TestPosting)
#include "tst_db_posting.moc"
