#include "core/notes/noteregister.h"
#include "core/notes/notestates.h"

#include <QtTest>

using namespace korvessa;
using namespace Qt::StringLiterals;

class TestNoteStates : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void transitions_data();
    void transitions();
    void movementSigns_data();
    void movementSigns();
    void expectedPostingDate_data();
    void expectedPostingDate();
};

namespace {

const QStringList kAllStates = { u"未處理"_s, u"託收"_s, u"貼借"_s, u"退票"_s, u"作廢"_s, u"兌現"_s, u"兌現調整"_s,
    u"保證票"_s, u"保證票取回"_s, u"票被領取"_s, u"貼借兌現"_s, u"庫存票"_s, u"轉客票"_s, u"換票"_s };

} // namespace

// Each row: a kind's operation and the starting states it allows; every
// other state is refused. An operation the kind does not have allows none.
void TestNoteStates::transitions_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QStringList>("allowed");
    const QString r = u"應收票據"_s;
    const QString a = u"應付票據"_s;
    QTest::newRow("R 未處理") << r << u"未處理"_s
                           << QStringList { u"託收"_s, u"貼借"_s, u"退票"_s, u"轉客票"_s, u"換票"_s, u"兌現調整"_s,
                                  u"保證票"_s, u"庫存票"_s };
    QTest::newRow("R 託收") << r << u"託收"_s << QStringList { u"未處理"_s, u"庫存票"_s };
    QTest::newRow("R 貼借") << r << u"貼借"_s << QStringList { u"託收"_s, u"兌現調整"_s };
    QTest::newRow("R 退票") << r << u"退票"_s
                          << QStringList { u"未處理"_s, u"託收"_s, u"兌現調整"_s, u"保證票"_s, u"庫存票"_s };
    QTest::newRow("R 作廢") << r << u"作廢"_s << QStringList { u"未處理"_s, u"託收"_s, u"退票"_s };
    QTest::newRow("R 兌現") << r << u"兌現"_s << QStringList { u"託收"_s, u"兌現調整"_s };
    QTest::newRow("R 兌現調整") << r << u"兌現調整"_s << QStringList { u"貼借"_s, u"兌現"_s };
    QTest::newRow("R 貼借兌現") << r << u"貼借兌現"_s << QStringList { u"貼借"_s };
    QTest::newRow("R 庫存票") << r << u"庫存票"_s << QStringList { u"未處理"_s };
    QTest::newRow("R 保證票取回 is payable only") << r << u"保證票取回"_s << QStringList {};
    QTest::newRow("A 未處理") << a << u"未處理"_s
                           << QStringList { u"作廢"_s, u"換票"_s, u"兌現調整"_s, u"保證票"_s, u"保證票取回"_s,
                                  u"票被領取"_s };
    QTest::newRow("A 作廢") << a << u"作廢"_s << QStringList { u"未處理"_s, u"兌現調整"_s, u"保證票"_s, u"票被領取"_s };
    QTest::newRow("A 兌現") << a << u"兌現"_s << QStringList { u"兌現調整"_s, u"票被領取"_s };
    QTest::newRow("A 兌現調整") << a << u"兌現調整"_s << QStringList { u"兌現"_s };
    QTest::newRow("A 保證票取回") << a << u"保證票取回"_s << QStringList { u"保證票"_s };
    QTest::newRow("A 票被領取") << a << u"票被領取"_s << QStringList { u"未處理"_s };
    QTest::newRow("A 託收 is receivable only") << a << u"託收"_s << QStringList {};
    QTest::newRow("A 貼借兌現 is receivable only") << a << u"貼借兌現"_s << QStringList {};
    QTest::newRow("unknown kind") << u"票據"_s << u"兌現"_s << QStringList {};
}

void TestNoteStates::transitions()
{
    QFETCH(QString, kind);
    QFETCH(QString, operation);
    QFETCH(QStringList, allowed);
    QCOMPARE(notes::startingStates(kind, operation), allowed);
    for (const QString& from : kAllStates) {
        const bool expected = allowed.contains(from);
        QVERIFY2(notes::isAllowed(kind, operation, from) == expected, qPrintable(from));
        const Status s = notes::checkTransition(kind, operation, from);
        QVERIFY2(bool(s) == expected, qPrintable(from));
        if (!s)
            QCOMPARE(s.refusal().caption, u"資料錯誤"_s);
    }
}

void TestNoteStates::movementSigns_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("operation");
    QTest::addColumn<int>("sign");
    QTest::newRow("receivable cashed") << u"應收票據"_s << u"兌現"_s << 1;
    QTest::newRow("receivable cashing reversed") << u"應收票據"_s << u"兌現調整"_s << -1;
    QTest::newRow("discounted receivable cashed") << u"應收票據"_s << u"貼借兌現"_s << 1;
    QTest::newRow("receivable discounted") << u"應收票據"_s << u"貼借"_s << 0;
    QTest::newRow("receivable collected") << u"應收票據"_s << u"託收"_s << 0;
    QTest::newRow("payable cashed") << u"應付票據"_s << u"兌現"_s << -1;
    QTest::newRow("payable cashing reversed") << u"應付票據"_s << u"兌現調整"_s << 1;
    QTest::newRow("payable voided") << u"應付票據"_s << u"作廢"_s << 0;
}

void TestNoteStates::movementSigns()
{
    QFETCH(QString, kind);
    QFETCH(QString, operation);
    QFETCH(int, sign);
    QCOMPARE(notes::movementSign(kind, operation), sign);
}

void TestNoteStates::expectedPostingDate_data()
{
    QTest::addColumn<QString>("due");
    QTest::addColumn<QString>("expected");
    QTest::newRow("within a month") << u"2024/05/06"_s << u"2024/05/09"_s;
    QTest::newRow("across a month end") << u"2024/03/30"_s << u"2024/04/02"_s;
    QTest::newRow("across a year end") << u"2024/12/30"_s << u"2025/01/02"_s;
    QTest::newRow("leap February") << u"2024/02/27"_s << u"2024/03/01"_s;
    QTest::newRow("common February") << u"2023/02/27"_s << u"2023/03/02"_s;
    QTest::newRow("not a date") << u"2024/02/30"_s << QString();
}

void TestNoteStates::expectedPostingDate()
{
    QFETCH(QString, due);
    QFETCH(QString, expected);
    QCOMPARE(notes::expectedPostingDate(due), expected);
}

QTEST_GUILESS_MAIN(TestNoteStates)
#include "tst_notestates.moc"
