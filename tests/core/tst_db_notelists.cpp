#include "core/db/seed.h"
#include "core/db/sql.h"
#include "core/reports/notelists.h"
#include "support/testdatabase.h"

#include <QtTest>

using namespace korvessa;
using namespace korvessa::reports;
using namespace korvessa::test;
using namespace Qt::StringLiterals;

namespace {

const QString kSeed = QString::fromUtf8(kSeedCompany);

void note(const QSqlDatabase& db, const QString& no, const QString& type, const QString& state,
    const QString& collection, const QString& drawing, const QString& received, const QString& due, double amount,
    const QString& party = u"V01"_s, const QString& currency = u"NT"_s)
{
    QVERIFY(sql::insert(db, u"che"_s,
        { { u"comp"_s, kSeed }, { u"ch_type"_s, type }, { u"ch_no"_s, no }, { u"ch_no2"_s, QString(u"N-"_s + no) },
            { u"ch_stat"_s, state }, { u"ch_CBID"_s, collection }, { u"ch_NBID"_s, drawing }, { u"ch_dat1"_s, received },
            { u"ch_dat2"_s, due }, { u"ch_amou"_s, amount }, { u"ch_cur"_s, currency }, { u"ch_ip"_s, party } }));
}

// Receivables at collection banks 01 to 04 and payables drawn on 01 and
// 02 in several states; one in US dollars.
void fixture(const QSqlDatabase& db)
{
    const QString r = u"應收票據"_s;
    const QString p = u"應付票據"_s;
    note(db, u"R1"_s, r, u"託收"_s, u"02"_s, u"88"_s, u"2024/04/02"_s, u"2024/05/10"_s, 1000);
    note(db, u"R2"_s, r, u"兌現"_s, u"02"_s, u"88"_s, u"2024/04/03"_s, u"2024/05/11"_s, 2000);
    note(db, u"R3"_s, r, u"託收"_s, u"04"_s, u"88"_s, u"2024/04/04"_s, u"2024/05/12"_s, 3000);
    note(db, u"R4"_s, r, u"未處理"_s, u""_s, u"88"_s, u"2024/04/05"_s, u"2024/06/01"_s, 4000);
    note(db, u"R5"_s, r, u"託收"_s, u"01"_s, u"88"_s, u"2024/04/06"_s, u"2024/05/20"_s, 50, u"C9"_s, u"USD"_s);
    note(db, u"P1"_s, p, u"票被領取"_s, u""_s, u"01"_s, u"2024/04/07"_s, u"2024/05/15"_s, 700, u"V01"_s);
    note(db, u"P2"_s, p, u"未處理"_s, u""_s, u"01"_s, u"2024/04/08"_s, u"2024/05/16"_s, 800, u"V02"_s);
    note(db, u"P3"_s, p, u"票被領取"_s, u""_s, u"02"_s, u"2024/04/09"_s, u"2024/05/17"_s, 900, u"V03"_s);
}

QStringList numbers(const notelists::Notes& notes)
{
    QStringList list;
    for (const QVariantMap& n : notes.rows)
        list.append(n.value(u"ch_no"_s).toString());
    return list;
}

} // namespace

class TestNoteLists : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void kindIsRequired()
    {
        const Status s = notelists::checkKind(QString());
        QVERIFY(!s);
        QCOMPARE(s.refusal().text, u"請選擇票據類別！"_s);
        QVERIFY(notelists::checkKind(u"應付票據"_s));
    }

    void detail_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("bankFrom");
        QTest::addColumn<QString>("bankTo");
        QTest::addColumn<QStringList>("listed");
        QTest::newRow("receivables by collection bank")
            << u"應收票據"_s << u""_s << u""_s << u""_s << QStringList { u"R4"_s, u"R5"_s, u"R2"_s, u"R1"_s, u"R3"_s };
        QTest::newRow("receivables 託收 at 01 to 03")
            << u"應收票據"_s << u"託收"_s << u"01"_s << u"03"_s << QStringList { u"R5"_s, u"R1"_s };
        QTest::newRow("payables drawn on 02") << u"應付票據"_s << u""_s << u"02"_s << u"02"_s << QStringList { u"P3"_s };
    }

    void detail()
    {
        QFETCH(QString, kind);
        QFETCH(QString, state);
        QFETCH(QString, bankFrom);
        QFETCH(QString, bankTo);
        QFETCH(QStringList, listed);
        KORVESSA_TEST_DATABASE(books);
        fixture(books->books());
        auto notes = notelists::read(books->books(), kSeed,
            notelists::detailSelect(kSeed, { kind, u"    /  /  "_s, u"2024/12/31"_s, state, bankFrom, bankTo }));
        QVERIFY(notes);
        QCOMPARE(numbers(*notes), listed);
    }

    // A receivable deposited at bank 02 is listed among banks 01 to 03 until
    // it is cashed; totals come per currency, none without notes.
    void unpaid()
    {
        KORVESSA_TEST_DATABASE(books);
        fixture(books->books());
        const notelists::UnpaidFilter f { u"應收票據"_s, {}, {}, {}, {}, u"01"_s, u"03"_s };
        auto notes = notelists::read(books->books(), kSeed, notelists::unpaidSelect(kSeed, f));
        QVERIFY(notes);
        QCOMPARE(numbers(*notes), (QStringList { u"R1"_s, u"R5"_s }));
        QCOMPARE(notes->totals.size(), 2);
        QCOMPARE(notes->totals.first().value(u"currency"_s).toString(), u"NT"_s);
        QCOMPARE(notes->totals.first().value(u"amount"_s).toDouble(), 1000.0);

        QVERIFY(sql::execute(books->books(), u"update che set ch_stat = '兌現' where ch_no = 'R1'"_s));
        notes = notelists::read(books->books(), kSeed, notelists::unpaidSelect(kSeed, f));
        QVERIFY(notes);
        QCOMPARE(numbers(*notes), QStringList { u"R5"_s });

        // Dates received and due narrow the list; payables collected by
        // their payees are the payables' unpaid notes.
        auto dated = notelists::read(books->books(), kSeed,
            notelists::unpaidSelect(kSeed, { u"應付票據"_s, u"2024/04/08"_s, u"2024/04/30"_s, {}, u"2024/05/17"_s, {}, {} }));
        QVERIFY(dated);
        QCOMPARE(numbers(*dated), QStringList { u"P3"_s });
        auto none = notelists::read(books->books(), kSeed,
            notelists::unpaidSelect(kSeed, { u"應付票據"_s, u"2025/01/01"_s, {}, {}, {}, {}, {} }));
        QVERIFY(none);
        QVERIFY(none->totals.isEmpty());
        auto data = notelists::unpaidPrintData(books->books(), kSeed, *none, { u"應付票據"_s, {}, {}, {}, {}, {}, {} });
        QVERIFY(data);
        QCOMPARE(data->templateName, u"elist2-2"_s);
        QVERIFY(data->variables.value(u"empty"_s).toBool());
    }

    void receipt()
    {
        KORVESSA_TEST_DATABASE(books);
        fixture(books->books());
        auto notes = notelists::read(books->books(), kSeed, notelists::receiptSelect(kSeed, { {}, {}, u"V01"_s, u"V02"_s }));
        QVERIFY(notes);
        QCOMPARE(numbers(*notes), QStringList { u"P1"_s });
        // Typed text is a value, never part of the statement.
        auto quoted = notelists::read(
            books->books(), kSeed, notelists::receiptSelect(kSeed, { {}, {}, u"V01' or ''='"_s, {} }));
        QVERIFY(quoted);
        QCOMPARE(numbers(*quoted), QStringList { u"P3"_s });

        QVERIFY(notelists::saveReceiptMemo(books->books(), kSeed, u"請攜帶身分證"_s));
        auto memo = notelists::receiptMemo(books->books(), kSeed);
        QVERIFY(memo);
        QCOMPARE(*memo, u"請攜帶身分證"_s);
    }
};

QTEST_GUILESS_MAIN(TestNoteLists)
#include "tst_db_notelists.moc"
