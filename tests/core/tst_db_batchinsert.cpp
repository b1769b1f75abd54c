#include "core/common/text.h"
#include "core/db/batchinsert.h"
#include "core/db/database.h"
#include "core/db/sql.h"
#include "support/testdatabase.h"

#include <QtTest>

#include <optional>

using namespace korvessa;
using namespace korvessa::test;
using namespace Qt::StringLiterals;

class TestBatchInsert : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void valuesArriveAsGiven_data();
    void valuesArriveAsGiven();
    void failureAtTheLastRowLeavesNothing_data();
    void failureAtTheLastRowLeavesNothing();
};

// Each case runs with the rows written as they come, and handed to a
// second thread in batches.
static void addWritingModes()
{
    QTest::addColumn<bool>("background");
    QTest::newRow("as they come") << false;
    QTest::newRow("in the background") << true;
}

void TestBatchInsert::valuesArriveAsGiven_data()
{
    addWritingModes();
}

void TestBatchInsert::valuesArriveAsGiven()
{
    QFETCH(bool, background);
    KORVESSA_TEST_DATABASE(t);
    const QSqlDatabase db = t->books();
    // What the COPY text format escapes, and what it must not touch; given
    // three times over, so that batches written in blocks of rows and the
    // rows after the last whole block both carry every kind of value.
    const QStringList kinds = { u"引號 \"雙\" 與 '單'"_s, u"tab\there"_s, u"back\\slash \\N \\t"_s,
        u"line\nbreak\r\n"_s, u"中文𠀀字"_s, QString(), u"\\"_s };
    const QStringList texts = kinds + kinds + kinds;
    const QList<double> amounts = { 0.1, 2.675, -1234567.89, 1e-7, 0 };
    {
        Transaction tx(db);
        std::optional<BackgroundWrites> writes;
        if (background)
            writes.emplace(db);
        BatchInsert insert(db, u"fincd"_s, { u"comp"_s, u"find_sn"_s, u"find_pre"_s, u"find_dec"_s, u"find_obj1"_s });
        for (int i = 0; i < texts.size(); ++i) {
            const double amount = amounts.at(i % amounts.size());
            if (i % 3 == 0) {
                QVERIFY(insert.add({ u"X"_s, i, texts.at(i), amount, QVariant() }));
            } else if (i % 3 == 1) {
                QVERIFY(insert.text(u"X").integer(i).text(texts.at(i)).real(amount).null().endRow());
            } else {
                // Numbers given as their text, and a whole number as a double.
                QByteArray spelled(" ");
                text::appendNumber(spelled, amount);
                QVERIFY(insert.text(u"X").real(i).text(texts.at(i)).utf8(spelled).null().endRow());
            }
        }
        QVERIFY(insert.finish());
        QCOMPARE(insert.written(), qint64(texts.size()));
        QVERIFY(tx.commit());
    }
    const auto rows = sql::rows(db, u"select find_sn, find_pre, find_dec, find_obj1 from fincd order by find_sn"_s).value();
    QCOMPARE(rows.size(), texts.size());
    // An empty text stays a text, a null stays null.
    QCOMPARE(sql::scalar(db, u"select count(*) from fincd where find_pre is null"_s)->toInt(), 0);
    QCOMPARE(sql::scalar(db, u"select count(*) from fincd where find_obj1 is null"_s)->toInt(), texts.size());
    for (int i = 0; i < texts.size(); ++i) {
        QCOMPARE(sql::field(rows.at(i), u"find_sn"_s).toInt(), i);
        QCOMPARE(sql::text(rows.at(i), u"find_pre"_s).toUtf8(), texts.at(i).toUtf8());
        QCOMPARE(sql::field(rows.at(i), u"find_dec"_s).toDouble(), amounts.at(i % amounts.size()));
        QVERIFY(sql::field(rows.at(i), u"find_obj1"_s).isNull());
    }
}

void TestBatchInsert::failureAtTheLastRowLeavesNothing_data()
{
    addWritingModes();
}

void TestBatchInsert::failureAtTheLastRowLeavesNothing()
{
    QFETCH(bool, background);
    KORVESSA_TEST_DATABASE(t);
    const QSqlDatabase db = t->books();
    // Enough rows for several batches on both kinds before the bad one, and
    // the rows of a second table between them.
    const QString summary = u"科目摘要 with some length to fill the batches quickly"_s.left(50);
    Status outcome;
    {
        Transaction tx(db);
        std::optional<BackgroundWrites> writes;
        if (background)
            writes.emplace(db);
        BatchInsert insert(db, u"fincd"_s, { u"comp"_s, u"find_no"_s, u"find_sn"_s, u"find_pre"_s });
        BatchInsert headers(db, u"fincm"_s, { u"comp"_s, u"finm_no"_s });
        for (int i = 0; i < 100000 && outcome; ++i) {
            outcome = insert.add({ u"X"_s, u"F240517001"_s, i, summary });
            if (outcome && i % 10 == 0)
                outcome = headers.text(u"X").text(QString::number(i)).endRow();
        }
        if (outcome)
            outcome = headers.finish();
        if (outcome)
            outcome = insert.add({ u"X"_s, u"F240517001"_s, 0, QString(51, u'長') }); // past the column's 50
        if (outcome)
            outcome = insert.finish();
        if (outcome)
            outcome = tx.commit();
    }
    QVERIFY(!outcome);
    QCOMPARE(outcome.refusal().kind, Refusal::Kind::Database);
    QCOMPARE(sql::scalar(db, u"select count(*) from fincd"_s)->toInt(), 0);
    QCOMPARE(sql::scalar(db, u"select count(*) from fincm"_s)->toInt(), 0);
    // The connection is usable again.
    QVERIFY(sql::execute(db, u"insert into fincd (comp, find_sn) values ('Y', 1)"_s));
}

QTEST_GUILESS_MAIN(TestBatchInsert)
#include "tst_db_batchinsert.moc"
