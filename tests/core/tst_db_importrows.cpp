// The opening and bank-operation imports read their files as the voucher
// import does: a row that is broken as text is refused with its own message
// whatever the rules would say of it, and nothing of the file is written.
#include "core/cashier/bankoperations.h"
#include "core/db/seed.h"
#include "core/db/sql.h"
#include "core/ledger/opening.h"
#include "support/testdatabase.h"

#include <QBuffer>
#include <QtTest>

using namespace korvessa;
using namespace korvessa::test;
using namespace Qt::StringLiterals;

namespace {

const QString kSeed = QString::fromUtf8(kSeedCompany);

struct Outcome {
    QStringList refusals;
    int written = 0; // opening lines, bank operations
};

Outcome importOpening(const QSqlDatabase& db, QByteArray bytes)
{
    QBuffer file(&bytes);
    file.open(QIODevice::ReadOnly);
    auto result = opening::importCsv(db, kSeed, u"admin"_s, file, u"2024/01/01"_s);
    if (!result)
        return { { result.refusal().text }, 0 };
    return { result->refusals, sql::scalar(db, u"select count(*) from fincd"_s)->toInt() };
}

Outcome importBank(const QSqlDatabase& db, QByteArray bytes)
{
    QBuffer file(&bytes);
    file.open(QIODevice::ReadOnly);
    auto result = bankops::importCsv(db, kSeed, u"admin"_s, file);
    if (!result)
        return { { result.refusal().text }, 0 };
    return { result->refusals, sql::scalar(db, u"select count(*) from cash_op"_s)->toInt() };
}

} // namespace

class TestImportRows : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void brokenRows_data();
    void brokenRows();
};

void TestImportRows::brokenRows_data()
{
    QTest::addColumn<bool>("bank");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("refusals");
    QTest::addColumn<int>("written");

    const QByteArray opening = "account,debit,credit\n1101,100,0\n";
    const QByteArray openingEnd = "3101,0,100\n";
    const QByteArray bank = "type,date,bank,amount,to_bank,to_amount,memo\n存款作業,2024/05/06,01,100,,,\n";

    QTest::newRow("opening: a good file, a blank line and a byte-order mark")
        << false << "\xEF\xBB\xBF" + opening + "\n" + openingEnd << QStringList() << 2;
    QTest::newRow("opening: column count")
        << false << opening + "1102,1,0,9\n1102,1\n" + openingEnd
        << QStringList { u"row 3: 本列有4個欄位，標題列有3個！"_s, u"row 4: 本列有2個欄位，標題列有3個！"_s } << 0;
    QTest::newRow("opening: stray quote") << false << opening + "11\"02,1,0\n" + openingEnd
                                          << QStringList { u"row 3: 欄位中的引號位置錯誤！"_s } << 0;
    QTest::newRow("opening: control character and line break")
        << false << opening + "1102,\"1\n\",0\n1102,0,1\x7f\x01\n" + openingEnd
        << QStringList { u"row 3: 「debit」欄含有控制字元！"_s, u"row 4: 「credit」欄含有控制字元！"_s } << 0;
    QTest::newRow("opening: Big5 bytes") << false << opening + "\xA4\xA4,1,0\n" + openingEnd
                                         << QStringList { u"row 3: 「account」欄不是有效的UTF-8文字！"_s } << 0;
    // The open quote runs to the end of the data, taking the rows after it.
    QTest::newRow("opening: quote left open")
        << false << opening + "1102,\"1,0\n" + openingEnd
        << QStringList { u"row 3: 本列有2個欄位，標題列有3個！"_s, u"row 3: 「debit」欄含有控制字元！"_s,
               u"row 3: 引號未結束！"_s }
        << 0;

    QTest::newRow("bank: a good file") << true << bank << QStringList() << 1;
    QTest::newRow("bank: column count and stray quote")
        << true << bank + "存款作業,2024/05/06,01,100,,\n存款作業,2024/05/06,01,1\"0,,,\n"
        << QStringList { u"row 3: 本列有6個欄位，標題列有7個！"_s, u"row 4: 欄位中的引號位置錯誤！"_s } << 0;
    QTest::newRow("bank: control character and invalid UTF-8")
        << true << bank + "存款作業,2024/05/06,01,100,,,a\x1b[0m\n存款作業,2024/05/06,01,100,,,\xC0\xAF\n"
        << QStringList { u"row 3: 「memo」欄含有控制字元！"_s, u"row 4: 「memo」欄不是有效的UTF-8文字！"_s } << 0;
    // Lengths in characters: 50 characters outside the basic plane fit.
    QTest::newRow("bank: memo of 50 characters")
        << true << bank + "存款作業,2024/05/06,01,1,,, " + QString(50, u'中').toUtf8() + " \n" << QStringList() << 2;
    QTest::newRow("bank: memo of 50 characters beyond the basic plane")
        << true << bank + "存款作業,2024/05/06,01,1,,," + QString::fromUtf8("\xF0\xA0\x80\x80").repeated(50).toUtf8() + "\n"
        << QStringList() << 2;
    QTest::newRow("bank: memo of 51 characters")
        << true << bank + "存款作業,2024/05/06,01,1,,," + QString(51, u'中').toUtf8() + "\n"
        << QStringList { u"row 3: 備註超過50個字！"_s } << 0;
}

void TestImportRows::brokenRows()
{
    QFETCH(bool, bank);
    QFETCH(QByteArray, file);
    QFETCH(QStringList, refusals);
    QFETCH(int, written);
    KORVESSA_TEST_DATABASE(t);
    const QSqlDatabase db = t->books();
    t->exec(u"insert into bank (comp, bank_no, bank_name, bank_acc, bank_cur) values ('%1', '01', '銀行01', 'A-01', 'NT')"_s
                .arg(kSeed));
    const Outcome outcome = bank ? importBank(db, file) : importOpening(db, file);
    QCOMPARE(outcome.refusals, refusals);
    QCOMPARE(outcome.written, written);
}

QTEST_GUILESS_MAIN(TestImportRows)
#include "tst_db_importrows.moc"
