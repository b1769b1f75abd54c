#include "core/db/dataset.h"
#include "core/db/seed.h"
#include "core/db/sql.h"
#include "core/transfer/transfersettings.h"
#include "support/testdatabase.h"

#include <QtTest>

using namespace korvessa;
using namespace korvessa::test;
using namespace Qt::StringLiterals;

namespace {

const QString kSeed = QString::fromUtf8(kSeedCompany);
const QString kOther = u"第二公司"_s;

int rowsOf(const QSqlDatabase& db, const QString& comp, const QString& group = {})
{
    if (group.isEmpty())
        return sql::scalar(db, u"select count(*) from finset where comp = :c"_s, { { u":c"_s, comp } })->toInt();
    return sql::scalar(
        db, u"select count(*) from finset where comp = :c and fmc01c = :g"_s, { { u":c"_s, comp }, { u":g"_s, group } })
        ->toInt();
}

} // namespace

class TestTransferSettings : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void groupsAreListedByCode()
    {
        KORVESSA_TEST_DATABASE(t, true);
        auto groups = transfersettings::groups(t->books(), kSeed);
        QVERIFY(groups.ok());
        QCOMPARE(groups->first().code, u"B1"_s);
        QCOMPARE(groups->first().name, u"預付貨款"_s);
    }

    void copyReplacesEverySetting_data()
    {
        QTest::addColumn<bool>("sourceHasRows");
        QTest::newRow("from a company with settings") << true;
        QTest::newRow("from a company without settings") << false;
    }

    void copyReplacesEverySetting()
    {
        QFETCH(bool, sourceHasRows);
        KORVESSA_TEST_DATABASE(t, true);
        const QSqlDatabase db = t->books();
        const int seeded = rowsOf(db, kSeed);
        QVERIFY(sql::insert(db, u"company"_s, { { u"comp_name"_s, kOther } }).ok());
        if (sourceHasRows) {
            // The source has one group only, with another account.
            QVERIFY(sql::insert(db, u"finset"_s,
                { { u"comp"_s, kOther }, { u"fmc01c"_s, u"D1"_s }, { u"fmc02c"_s, u"1102"_s },
                    { u"fmc03c"_s, u"銷貨"_s }, { u"fmc04c"_s, u"D"_s }, { u"fmc05c"_s, u"銀行存款"_s },
                    { u"fmc06c"_s, u"總計"_s }, { u"fmc07c"_s, u"0001"_s } })
                        .ok());
        }
        auto copied = transfersettings::copyFrom(db, kOther, kSeed);
        QVERIFY(copied.ok());
        QCOMPARE(*copied, sourceHasRows);
        if (sourceHasRows) {
            QCOMPARE(rowsOf(db, kSeed), 1);
            QCOMPARE(
                sql::scalar(db, u"select fmc02c from finset where comp = :c"_s, { { u":c"_s, kSeed } })->toString(),
                u"1102"_s);
            QCOMPARE(rowsOf(db, kOther), 1);
        } else {
            QCOMPARE(rowsOf(db, kSeed), seeded);
        }
    }

    void clearedAccountsAndOddSidesAreRefused_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message");
        QTest::newRow("cleared account") << u"fmc02c"_s << QString() << u"科目編號不可以空白！"_s;
        QTest::newRow("odd side") << u"fmc04c"_s << u"X"_s << u"借貸需為 D 或 C！"_s;
    }

    void clearedAccountsAndOddSidesAreRefused()
    {
        QFETCH(QString, column);
        QFETCH(QString, value);
        QFETCH(QString, message);
        KORVESSA_TEST_DATABASE(t, true);
        const QSqlDatabase db = t->books();
        DataSet rows;
        rows.setKeyColumns(transfersettings::keyColumns());
        const auto [text, params] = transfersettings::rowsSelect(kSeed, u"D1"_s);
        QVERIFY(rows.open(db, u"finset"_s, text, params).ok());
        QCOMPARE(rows.count(), 6);
        rows.setCurrentRow(2);
        rows.edit();
        rows.setValue(column, value);
        const Status s = transfersettings::save(rows);
        QVERIFY(!s);
        QVERIFY2(s.refusal().text.startsWith(message), qPrintable(s.refusal().text));
        QCOMPARE(rowsOf(db, kSeed, u"D1"_s), 6);

        // A new account and side are written.
        rows.setValue(u"fmc02c"_s, u"1102"_s);
        rows.setValue(u"fmc04c"_s, u"C"_s);
        QVERIFY(transfersettings::save(rows).ok());
        QCOMPARE(sql::scalar(db,
                     u"select fmc02c || fmc04c from finset where comp = :c and fmc01c = 'D1' and fmc07c = '0003'"_s,
                     { { u":c"_s, kSeed } })
                     ->toString(),
            u"1102C"_s);
    }

    void twoCopiesAtOnceLeaveOneWholeSet()
    {
        KORVESSA_TEST_DATABASE(t, true);
        const QSqlDatabase db = t->books();
        QVERIFY(sql::insert(db, u"company"_s, { { u"comp_name"_s, kOther } }).ok());
        QVERIFY(transfersettings::copyFrom(db, kSeed, kOther).ok());
        const int seeded = rowsOf(db, kSeed);
        const QStringList problems = t->runConcurrently(2, [](QSqlDatabase& db, int) -> QString {
            auto copied = transfersettings::copyFrom(db, kSeed, kOther);
            return copied ? QString() : copied.refusal().text;
        });
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
        QCOMPARE(rowsOf(db, kOther), seeded);
    }
};

QTEST_GUILESS_MAIN(TestTransferSettings)
#include "tst_db_transfersettings.moc"
