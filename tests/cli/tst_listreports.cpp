#include "cli/cli.h"
#include "core/db/database.h"
#include "core/db/sql.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QtTest>

using namespace korvessa;
using namespace Qt::StringLiterals;

namespace {

struct Run {
    int code;
    QString out;
    QString err;
};

Run runCli(const QString& workDir, const QStringList& args)
{
    QString out;
    QString err;
    QTextStream o(&out);
    QTextStream e(&err);
    cli::Io io { o, e, [](const QString&) { return QString(); }, workDir };
    const int code = cli::run(args, io);
    o.flush();
    e.flush();
    return { code, out, err };
}

const QStringList kSignIn = { u"--company"_s, u"示範公司"_s, u"--user"_s, u"admin"_s };

} // namespace

// The analysis, chart, open-item and cash flow reports of the command line:
// their CSV headers and rows, JSON numbers, and the options they refuse.
class TestListReports : public QObject {
    Q_OBJECT

    QTemporaryDir m_settings;
    QTemporaryDir m_dir;

private Q_SLOTS:
    void initTestCase()
    {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settings.path());
        QFile link(m_dir.filePath(u"link.txt"_s));
        QVERIFY(link.open(QIODevice::WriteOnly));
        link.write("2,x,x,x,x,");
        link.close();
        QCOMPARE(runCli(m_dir.path(), { u"init"_s }).code, 0);
        QVERIFY(sql::insert(QSqlDatabase::database(QString::fromLatin1(kMainConnection)), u"custom"_s,
            { { u"cus_no"_s, u"C001"_s }, { u"cus_name"_s, u"客戶一"_s } }));
        // A sale on account to C001 in May, its collection in June.
        QFile vouchers(m_dir.filePath(u"v.csv"_s));
        QVERIFY(vouchers.open(QIODevice::WriteOnly));
        vouchers.write("voucher,date,type,currency,summary,account,line_summary,debit,credit,department,counterparty,"
                       "source_no\n"
                       "1,2024/05/10,轉帳傳票,NT,賒銷,1191,,1000,,,C001,\n1,,,,,4101,,,1000,,,\n"
                       "2,2024/06/20,轉帳傳票,NT,收款,1101,,400,,,,\n2,,,,,1191,收款,,400,,C001,\n");
        vouchers.close();
        qputenv("KORVESSA_PASSWORD", "admin");
        QCOMPARE(runCli(m_dir.path(), QStringList { u"import"_s, u"vouchers"_s, u"v.csv"_s } + kSignIn).code, 0);
        QCOMPARE(runCli(m_dir.path(), QStringList { u"post"_s, u"2024/05"_s, u"2024/06"_s } + kSignIn).code, 0);
        QVERIFY(sql::insert(QSqlDatabase::database(QString::fromLatin1(kMainConnection)), u"cflow"_s,
            { { u"comp"_s, u"示範公司"_s }, { u"cflow_type"_s, u"營業活動"_s }, { u"cflow_acct"_s, u"1191"_s },
                { u"cflow_acctname"_s, u"暫付款"_s }, { u"cflow_add"_s, u"減項"_s }, { u"cflow_add1"_s, -1 } }));
    }
    void cleanupTestCase()
    {
        qunsetenv("KORVESSA_PASSWORD");
        closeDatabase(QString::fromLatin1(kMainConnection));
    }

    void csv_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("out");
        QTest::newRow("revenue analysis")
            << QStringList { u"analysis"_s, u"--kind"_s, u"revenue"_s, u"--from"_s, u"2024/01"_s, u"--to"_s, u"2024/12"_s }
            << u"account,name,amount,share\n4101,銷貨收入,1000,100\n"_s;
        QTest::newRow("expense analysis without rows")
            << QStringList { u"analysis"_s, u"--kind"_s, u"expense"_s } << u"account,name,amount,share\n"_s;
        QTest::newRow("chart 1101") << QStringList { u"chart"_s, u"--account-from"_s, u"1101"_s, u"--account-to"_s,
            u"1101"_s } << u"account,name,expense_kind,side,contra,stopped,stop_date\n1101,庫存現金,非費用,借,否,否,\n"_s;
        QTest::newRow("open items of June")
            << QStringList { u"open-items"_s, u"--from"_s, u"2024/06/01"_s, u"--to"_s, u"2024/06/30"_s }
            << u"counterparty,account,name,date,voucher,summary,increase,decrease,balance\n"
               "C001,1191,暫付款,,,上期結轉,1000,0,1000\n"
               "C001,1191,暫付款,2024/06/20,F240620001,收款,0,400,600\n"_s;
        QTest::newRow("cash flow of the year")
            << QStringList { u"cash-flow"_s, u"--from"_s, u"2024/01"_s, u"--to"_s, u"2024/12"_s }
            << u"type,account,name,amount\n本期損益,3229,本期損益,1000\n營業活動,1191,暫付款,-600\n"_s;
    }

    void csv()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, out);
        const Run r = runCli(m_dir.path(), QStringList { u"report"_s } + args + kSignIn);
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QCOMPARE(r.out, out);
    }

    void json()
    {
        const Run r = runCli(m_dir.path(),
            QStringList { u"report"_s, u"cash-flow"_s, u"--from"_s, u"2024/06"_s, u"--to"_s, u"2024/06"_s,
                u"--format"_s, u"json"_s }
                + kSignIn);
        QCOMPARE(r.code, 0);
        const QJsonArray rows = QJsonDocument::fromJson(r.out.toUtf8()).array();
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.at(0).toObject().value(u"type"_s).toString(), u"本期損益"_s);
        QVERIFY(rows.at(1).toObject().value(u"amount"_s).isDouble());
        QCOMPARE(rows.at(1).toObject().value(u"amount"_s).toDouble(), 400.0);
    }

    void refused_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("analysis without kind") << QStringList { u"analysis"_s };
        QTest::newRow("unknown kind") << QStringList { u"analysis"_s, u"--kind"_s, u"profit"_s };
        QTest::newRow("option of another report")
            << QStringList { u"cash-flow"_s, u"--from"_s, u"2024/01"_s, u"--to"_s, u"2024/02"_s, u"--by"_s, u"account"_s };
        QTest::newRow("open items without dates") << QStringList { u"open-items"_s };
        QTest::newRow("unknown grouping")
            << QStringList { u"open-items"_s, u"--from"_s, u"2024/01/01"_s, u"--to"_s, u"2024/02/01"_s, u"--by"_s, u"x"_s };
    }

    void refused()
    {
        QFETCH(QStringList, args);
        const Run r = runCli(m_dir.path(), QStringList { u"report"_s } + args + kSignIn);
        QCOMPARE(r.code, 2);
        QVERIFY(r.out.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestListReports)
#include "tst_listreports.moc"
