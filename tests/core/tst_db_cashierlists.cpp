#include "core/cashier/banks.h"
#include "core/db/database.h"
#include "core/db/seed.h"
#include "core/db/sql.h"
#include "core/reports/cashierlists.h"
#include "support/testdatabase.h"

#include <QtTest>

using namespace korvessa;
using namespace korvessa::reports;
using namespace korvessa::test;
using namespace Qt::StringLiterals;

namespace {

const QString kSeed = QString::fromUtf8(kSeedCompany);

void bank(TestDatabase& books, const QString& no, const QString& name)
{
    books.exec(u"insert into bank (comp, bank_no, bank_name, bank_cur, bank_sum1) values ('"_s + kSeed + u"', '"_s + no
        + u"', '"_s + name + u"', 'NT', 4800)"_s);
}

void movement(TestDatabase& books, const QString& no, const QString& bank, const QString& date, double amount,
    const QString& comp = kSeed)
{
    books.exec(u"insert into cash_op (comp, cop_No, cop_BID, cop_dat, cop_type, cop_amou, cop_Lamou, cop_cur) values ('"_s
        + comp + u"', '"_s + no + u"', '"_s + bank + u"', '"_s + date + u"', '"_s
        + (amount >= 0 ? u"存款作業"_s : u"提款作業"_s) + u"', "_s + QString::number(std::abs(amount)) + u", "_s
        + QString::number(amount) + u", 'NT')"_s);
}

void note(TestDatabase& books, const QString& no, const QString& type, const QString& state, const QString& bank,
    const QString& due, double amount)
{
    const bool receivable = type == u"應收票據"_s;
    books.exec(u"insert into che (comp, ch_type, ch_no, ch_no2, ch_stat, ch_dat1, ch_dat2, ch_CBID, ch_NBID, ch_amou,"
               u" ch_cur, ch_att) values ('"_s
        + kSeed + u"', '"_s + type + u"', '"_s + no + u"', 'N"_s + no + u"', '"_s + state + u"', '2024/04/01', '"_s
        + due + u"', '"_s + (receivable ? bank : QString()) + u"', '"_s + (receivable ? QString(u"09"_s) : bank)
        + u"', "_s + QString::number(amount) + u", 'NT', '對象')"_s);
}

// Banks 01 (movements before and in May), 02 (only in May), 03 (none),
// and a movement of another company.
void fixture(TestDatabase& books)
{
    bank(books, u"01"_s, u"台灣銀行"_s);
    bank(books, u"02"_s, u"土地銀行"_s);
    bank(books, u"03"_s, u"合作金庫"_s);
    movement(books, u"S113041001"_s, u"01"_s, u"2024/04/10"_s, 3000);
    movement(books, u"S113042001"_s, u"01"_s, u"2024/04/20"_s, 2000);
    movement(books, u"W113050301"_s, u"01"_s, u"2024/05/03"_s, -1000);
    movement(books, u"S113051501"_s, u"01"_s, u"2024/05/15"_s, 500);
    movement(books, u"S113050501"_s, u"02"_s, u"2024/05/05"_s, 700);
    movement(books, u"S113050502"_s, u"01"_s, u"2024/05/05"_s, 99999, u"別家"_s);
}

QStringList bankLines(const cashier::BankStatement& s)
{
    QStringList lines;
    for (const QVariantMap& b : s.banks)
        lines.append(b.value(u"bank"_s).toString() + u' ' + QString::number(b.value(u"opening"_s).toDouble()) + u"→"_s
            + QString::number(b.value(u"closing"_s).toDouble()));
    return lines;
}

} // namespace

class TestCashierLists : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void bankStatement_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("bankFrom");
        QTest::addColumn<QString>("bankTo");
        QTest::addColumn<QStringList>("banks");
        QTest::addColumn<int>("movements");
        // A bank without earlier movements still has its opening row.
        QTest::newRow("May") << u"2024/05/01"_s << u""_s << u""_s
                             << QStringList { u"01 5000→4500"_s, u"02 0→700"_s, u"03 0→0"_s } << 3;
        QTest::newRow("without a start") << u"    /  /  "_s << u""_s << u""_s
                                         << QStringList { u"01 0→4500"_s, u"02 0→700"_s, u"03 0→0"_s } << 5;
        QTest::newRow("banks 02 to 03") << u"2024/05/01"_s << u"02"_s << u"03"_s
                                        << QStringList { u"02 0→700"_s, u"03 0→0"_s } << 1;
    }

    void bankStatement()
    {
        QFETCH(QString, from);
        QFETCH(QString, bankFrom);
        QFETCH(QString, bankTo);
        QFETCH(QStringList, banks);
        QFETCH(int, movements);
        KORVESSA_TEST_DATABASE(books);
        fixture(*books);
        auto s = cashier::bankStatement(books->books(), kSeed, { from, u"2024/05/31"_s, bankFrom, bankTo });
        QVERIFY(s);
        QCOMPARE(bankLines(*s), banks);
        QCOMPARE(s->rows.size(), movements);
        // The last balance of each bank is the bank's balance at the end
        // of the period, as `bank balance` sums it.
        for (const QVariantMap& b : s->banks) {
            auto balance = banks::balance(books->books(), kSeed, b.value(u"bank"_s).toString(), u"2024/05/31"_s);
            QVERIFY(balance);
            QCOMPARE(b.value(u"closing"_s).toDouble(), *balance);
        }
    }

    // The opening balance counts the bank mirror's rows; an empty sum is 0.
    void pettyCash()
    {
        KORVESSA_TEST_DATABASE(books);
        books->exec(u"insert into cash (comp, cash_no, cash_date, cash_type, cash_Lamou) values ('"_s + kSeed
            + u"', 'S113043001', '2024/04/30', '存款作業', 800), ('"_s + kSeed
            + u"', 'P113050201', '2024/05/02', '支出', -300)"_s);
        auto book = cashier::pettyCash(books->books(), kSeed, u"2024/05/01"_s, u"2024/05/31"_s);
        QVERIFY(book);
        QCOMPARE(book->opening, 800);
        QCOMPARE(book->rows.size(), 1);
        QCOMPARE(book->rows.first().value(u"balance"_s).toDouble(), 500.0);
        auto early = cashier::pettyCash(books->books(), kSeed, u"2024/01/01"_s, u"2024/03/31"_s);
        QVERIFY(early);
        QCOMPARE(early->opening, 0);
        QVERIFY(early->rows.isEmpty());
        auto data = cashier::pettyCashPrintData(books->books(), kSeed, *early, u"2024/01/01"_s, u"2024/03/31"_s);
        QVERIFY(data);
        QCOMPARE(data->variables.value(u"tol"_s).toDouble(), 0.0);
    }

    void forecast_data()
    {
        QTest::addColumn<QString>("bankTo");
        QTest::addColumn<QStringList>("banks");
        QTest::newRow("banks 01 to 03") << u"03"_s
                                        << QStringList { u"01 4500 +1000 -400 =5100"_s, u"02 700 +0 -0 =700"_s,
                                               u"03 0 +250 -0 =250"_s };
        // The notes due honour the bank range too.
        QTest::newRow("banks 01 to 02") << u"02"_s
                                        << QStringList { u"01 4500 +1000 -400 =5100"_s, u"02 700 +0 -0 =700"_s };
    }

    void forecast()
    {
        QFETCH(QString, bankTo);
        QFETCH(QStringList, banks);
        KORVESSA_TEST_DATABASE(books);
        fixture(*books);
        note(*books, u"R1"_s, u"應收票據"_s, u"託收"_s, u"01"_s, u"2024/05/20"_s, 1000);
        note(*books, u"A1"_s, u"應付票據"_s, u"未處理"_s, u"01"_s, u"2024/05/08"_s, 400);
        note(*books, u"A2"_s, u"應付票據"_s, u"兌現"_s, u"01"_s, u"2024/05/10"_s, 900);
        note(*books, u"R2"_s, u"應收票據"_s, u"託收"_s, u"03"_s, u"2024/05/19"_s, 250);
        note(*books, u"R3"_s, u"應收票據"_s, u"託收"_s, u"01"_s, u"2024/05/25"_s, 333);
        const QDate start(2024, 5, 1);
        auto f = cashier::fundsForecast(books->books(), kSeed, u"2024/05/20"_s, u"01"_s, bankTo, start);
        QVERIFY(f);
        QStringList lines;
        for (const QVariantMap& b : f->banks)
            lines.append(u"%1 %2 +%3 -%4 =%5"_s.arg(b.value(u"bank"_s).toString())
                             .arg(b.value(u"balance"_s).toDouble())
                             .arg(b.value(u"notes_in"_s).toDouble())
                             .arg(b.value(u"notes_out"_s).toDouble())
                             .arg(b.value(u"projected"_s).toDouble()));
        QCOMPARE(lines, banks);

        // Day by day: each bank's balance at the end of the day plus the
        // notes due by then.
        QCOMPARE(f->days.size(), 20);
        QCOMPARE(f->days.first(), u"2024/05/01"_s);
        for (const QVariantMap& b : f->banks) {
            const QString no = b.value(u"bank"_s).toString();
            const QList<double> daily = f->daily.value(no);
            QCOMPARE(daily.size(), f->days.size());
            for (qsizetype i = 0; i < f->days.size(); ++i) {
                const QString day = f->days.at(i);
                auto balance = banks::balance(books->books(), kSeed, no, day);
                QVERIFY(balance);
                double notes = 0;
                for (const cashier::DueNote& n : f->notes)
                    if (n.bank == no && n.due <= day)
                        notes += n.amount;
                QCOMPARE(daily.at(i), *balance + notes);
            }
        }
        QCOMPARE(f->daily.value(u"01"_s).last(), 5100.0);

        // Without a base date: no notes and zero balances.
        auto none = cashier::fundsForecast(books->books(), kSeed, u"    /  /  "_s, u"01"_s, bankTo);
        QVERIFY(none);
        QVERIFY(none->notes.isEmpty());
        QVERIFY(none->days.isEmpty());
        for (const QVariantMap& b : none->banks)
            QCOMPARE(b.value(u"projected"_s).toDouble(), 0.0);
    }

    // Two users listing at once each get exactly their own figures.
    void twoUsersAtOnce()
    {
        KORVESSA_TEST_DATABASE(books);
        fixture(*books);
        const QStringList failures = books->runConcurrently(2, [](QSqlDatabase& db, int worker) -> QString {
            for (int i = 0; i < 20; ++i) {
                const QString bank = worker == 0 ? u"01"_s : u"02"_s;
                auto s = cashier::bankStatement(db, kSeed, { u"2024/05/01"_s, u"2024/05/31"_s, bank, bank });
                if (!s)
                    return s.refusal().text;
                if (s->banks.size() != 1 || s->banks.first().value(u"bank"_s).toString() != bank)
                    return u"another user's bank"_s;
                if (s->banks.first().value(u"closing"_s).toDouble() != (worker == 0 ? 4500.0 : 700.0))
                    return u"wrong closing balance"_s;
            }
            return {};
        });
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(u'\n')));
    }
};

QTEST_GUILESS_MAIN(TestCashierLists)
#include "tst_db_cashierlists.moc"
