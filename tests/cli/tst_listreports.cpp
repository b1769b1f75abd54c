/*
 * Runs the command-line entry point in-process and checks what it writes for a set of reports.
 * initTestCase builds one shared database in temporary directories: it initializes the books, adds
 * a customer through SQL, imports and posts a May sale and a June collection, then inserts
 * cash-flow, bank, cash-operation and note rows directly. The data-driven slots run `report`
 * subcommands against that state and compare exact CSV text, JSON values, exit codes and
 * standard-error notices. staleNotice imports an unposted July voucher, so it must run after the
 * other cases; Qt Test runs the slots in declaration order and it is declared last.
 */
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

// Exit code plus everything one CLI call wrote to standard output and standard error.
struct Run {
    int code;
    QString out;
    QString err;
};

// Both streams write into local strings, and the Io's callback returns an empty string for any
// argument.
Run runCli(const QString& workDir, const QStringList& args)
{
    QString out;
    QString err;
    QTextStream o(&out);
    QTextStream e(&err);
    cli::Io io { o, e, [](const QString&) { return QString(); }, workDir };
    const int code = cli::run(args, io);
    // QTextStream buffers its writes, so without these flushes the returned strings could lack the
    // end of the output.
    o.flush();
    e.flush();
    return { code, out, err };
}

// Appended after the subcommand arguments of every signed-in call; the password comes from
// KORVESSA_PASSWORD, set in initTestCase.
const QStringList kSignIn = { u"--company"_s, u"示範公司"_s, u"--user"_s, u"admin"_s };

} // namespace

// The analysis, chart, open-item and cash flow reports of the command line:
// their CSV headers and rows, JSON numbers, and the options they refuse.
class TestListReports : public QObject {
    Q_OBJECT

    QTemporaryDir m_settings;
    // Working directory handed to every CLI call; it holds link.txt and the voucher CSV files
    // written here.
    QTemporaryDir m_dir;

private Q_SLOTS:
    void initTestCase()
    {
        // Points user-scope QSettings at a temporary directory, so the runs never touch the real
        // user settings.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settings.path());
        // Written into the working directory before `init` runs there.
        QFile link(m_dir.filePath(u"link.txt"_s));
        QVERIFY(link.open(QIODevice::WriteOnly));
        link.write("2,x,x,x,x,");
        link.close();
        // A successful `init` leaves the main connection open, which the direct inserts below look
        // up by name.
        QCOMPARE(runCli(m_dir.path(), { u"init"_s }).code, 0);
        // C001 must exist before the import, since the vouchers name it as counterparty.
        QVERIFY(sql::insert(QSqlDatabase::database(QString::fromLatin1(kMainConnection)), u"custom"_s,
            { { u"cus_no"_s, u"C001"_s }, { u"cus_name"_s, u"客戶一"_s } }));
        // A sale on account to C001 in May, its collection in June.
        QFile vouchers(m_dir.filePath(u"v.csv"_s));
        QVERIFY(vouchers.open(QIODevice::WriteOnly));
        // A row with a voucher number and date opens a voucher and blank-led rows continue it.
        // Voucher 1 debits 1191 and credits 4101 by 1000; voucher 2 debits 1101 and credits 1191
        // by 400, leaving 1000 - 400 = 600 on 1191 for C001.
        vouchers.write("voucher,date,type,currency,summary,account,line_summary,debit,credit,department,counterparty,"
                       "source_no\n"
                       "1,2024/05/10,轉帳傳票,NT,賒銷,1191,,1000,,,C001,\n1,,,,,4101,,,1000,,,\n"
                       "2,2024/06/20,轉帳傳票,NT,收款,1101,,400,,,,\n2,,,,,1191,收款,,400,,C001,\n");
        vouchers.close();
        // Cleared again in cleanupTestCase.
        qputenv("KORVESSA_PASSWORD", "admin");
        QCOMPARE(runCli(m_dir.path(), QStringList { u"import"_s, u"vouchers"_s, u"v.csv"_s } + kSignIn).code, 0);
        // Only May and June are posted, so reports over those months see both vouchers.
        QCOMPARE(runCli(m_dir.path(), QStringList { u"post"_s, u"2024/05"_s, u"2024/06"_s } + kSignIn).code, 0);
        // Maps account 1191 to the operating row with factor -1. Over the year 1191 rises by 600,
        // giving -600; in June alone it falls by 400, giving +400, as the JSON case expects.
        QVERIFY(sql::insert(QSqlDatabase::database(QString::fromLatin1(kMainConnection)), u"cflow"_s,
            { { u"comp"_s, u"示範公司"_s }, { u"cflow_type"_s, u"營業活動"_s }, { u"cflow_acct"_s, u"1191"_s },
                { u"cflow_acctname"_s, u"暫付款"_s }, { u"cflow_add"_s, u"減項"_s }, { u"cflow_add1"_s, -1 } }));
        // Bank 01 with a deposit before May and a withdrawal in it, bank 02
        // without movements, and a receivable deposited at 01 due in May.
        QSqlDatabase db = QSqlDatabase::database(QString::fromLatin1(kMainConnection));
        // Bank 02 gets no movements, so its statement shows only a zero carried-forward row.
        for (const auto& [no, name] : QList<std::pair<QString, QString>> { { u"01"_s, u"台灣銀行"_s }, { u"02"_s, u"土地銀行"_s } })
            QVERIFY(sql::insert(db, u"bank"_s,
                { { u"comp"_s, u"示範公司"_s }, { u"bank_no"_s, no }, { u"bank_name"_s, name }, { u"bank_cur"_s, u"NT"_s } }));
        // cop_Lamou keeps the sign and cop_amou the magnitude; the type follows the sign. Bank 01
        // ends May at 5000 - 1200 = 3800.
        for (const auto& [no, date, amount] : QList<std::tuple<QString, QString, double>> {
                 { u"S113042001"_s, u"2024/04/20"_s, 5000 }, { u"W113051001"_s, u"2024/05/10"_s, -1200 } })
            QVERIFY(sql::insert(db, u"cash_op"_s,
                { { u"comp"_s, u"示範公司"_s }, { u"cop_No"_s, no }, { u"cop_BID"_s, u"01"_s }, { u"cop_dat"_s, date },
                    { u"cop_type"_s, amount > 0 ? u"存款作業"_s : u"提款作業"_s }, { u"cop_amou"_s, std::abs(amount) },
                    { u"cop_Lamou"_s, amount }, { u"cop_memo"_s, QString() } }));
        // A 300 receivable note due 2024/05/20 at bank 01; the funds forecast adds it to 3800,
        // giving 4100.
        QVERIFY(sql::insert(db, u"che"_s,
            { { u"comp"_s, u"示範公司"_s }, { u"ch_type"_s, u"應收票據"_s }, { u"ch_no"_s, u"R113050101"_s },
                { u"ch_no2"_s, u"AB001"_s }, { u"ch_stat"_s, u"託收"_s }, { u"ch_dat1"_s, u"2024/05/01"_s },
                { u"ch_dat2"_s, u"2024/05/20"_s }, { u"ch_CBID"_s, u"01"_s }, { u"ch_amou"_s, 300 }, { u"ch_cur"_s, u"NT"_s } }));
    }
    void cleanupTestCase()
    {
        qunsetenv("KORVESSA_PASSWORD");
        // Closes the connection that `init` opened.
        closeDatabase(QString::fromLatin1(kMainConnection));
    }

    // Each row gives the arguments placed between `report` and the sign-in options, plus the exact
    // standard output expected.
    void csv_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("out");
        // 4101 is the only revenue account with figures, so it carries the whole 1000 and a share
        // of 100.
        QTest::newRow("revenue analysis")
            << QStringList { u"analysis"_s, u"--kind"_s, u"revenue"_s, u"--from"_s, u"2024/01"_s, u"--to"_s, u"2024/12"_s }
            << u"account,name,amount,share\n4101,銷貨收入,1000,100\n"_s;
        // With no expense entries, only the header line is written.
        QTest::newRow("expense analysis without rows")
            << QStringList { u"analysis"_s, u"--kind"_s, u"expense"_s } << u"account,name,amount,share\n"_s;
        QTest::newRow("chart 1101") << QStringList { u"chart"_s, u"--account-from"_s, u"1101"_s, u"--account-to"_s,
            u"1101"_s } << u"account,name,expense_kind,side,contra,stopped,stop_date\n1101,庫存現金,非費用,借,否,否,\n"_s;
        // May's 1000 sale comes in as the carried-forward row; June's 400 collection leaves 600.
        QTest::newRow("open items of June")
            << QStringList { u"open-items"_s, u"--from"_s, u"2024/06/01"_s, u"--to"_s, u"2024/06/30"_s }
            << u"counterparty,account,name,date,voucher,summary,increase,decrease,balance\n"
               "C001,1191,暫付款,,,上期結轉,1000,0,1000\n"
               "C001,1191,暫付款,2024/06/20,F240620001,收款,0,400,600\n"_s;
        // The 1000 sale gives the first row's 1000 and 1191's rise of 600 gives -600 through the
        // factor -1.
        QTest::newRow("cash flow of the year")
            << QStringList { u"cash-flow"_s, u"--from"_s, u"2024/01"_s, u"--to"_s, u"2024/12"_s }
            << u"type,account,name,amount\n本期損益,3229,本期損益,1000\n營業活動,1191,暫付款,-600\n"_s;
        // Without movements before 5/1 in May, bank 01 opens at 5000, and after the 1200
        // withdrawal stands at 3800.
        QTest::newRow("bank statement of May")
            << QStringList { u"bank-statement"_s, u"--from"_s, u"2024/05/01"_s, u"--to"_s, u"2024/05/31"_s }
            << u"bank,date,number,type,memo,amount,balance\n01,2024/05/01,,,上期結轉,5000,5000\n"
               "01,2024/05/10,W113051001,提款作業,,-1200,3800\n02,2024/05/01,,,上期結轉,0,0\n"_s;
        QTest::newRow("notes") << QStringList { u"notes"_s, u"--to"_s, u"2024/05/31"_s }
                               << u"type,number,note_number,counterparty,name,currency,amount,due,collection_bank,"
                                  "drawing_bank,state\n應收票據,R113050101,AB001,,,NT,300,2024/05/20,01,,託收\n"_s;
        // No payable notes were inserted, so only the header is expected.
        QTest::newRow("unpaid payables") << QStringList { u"unpaid-notes"_s, u"--type"_s, u"payable"_s }
                                         << u"type,number,note_number,received,counterparty,name,currency,amount,due,"
                                            "collection_bank,drawing_bank,state\n"_s;
        QTest::newRow("funds forecast")
            << QStringList { u"funds-forecast"_s, u"--date"_s, u"2024/05/31"_s, u"--bank-to"_s, u"01"_s }
            << u"bank,name,currency,balance,notes_in,notes_out,projected\n01,台灣銀行,NT,3800,300,0,4100\n"_s;
    }

    // The statement's last balance is what `bank balance` gives.
    void statementAgreesWithBankBalance()
    {
        // No --from is given; the statement for bank 01 runs up to 2024/05/31.
        const Run statement = runCli(m_dir.path(),
            QStringList { u"report"_s, u"bank-statement"_s, u"--to"_s, u"2024/05/31"_s, u"--bank-from"_s, u"01"_s,
                u"--bank-to"_s, u"01"_s }
                + kSignIn);
        QCOMPARE(statement.code, 0);
        // The last field of the final row is the closing balance, 3800 in this data.
        const QString last = statement.out.trimmed().split(u'\n').last();
        const Run balance = runCli(m_dir.path(),
            QStringList { u"bank"_s, u"balance"_s, u"--bank"_s, u"01"_s, u"--date"_s, u"2024/05/31"_s, u"--format"_s,
                u"csv"_s }
                + kSignIn);
        QCOMPARE(balance.code, 0);
        // Compares only the last comma field of each output's final line.
        QCOMPARE(last.section(u',', -1), balance.out.trimmed().split(u'\n').last().section(u',', -1));
    }

    void csv()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, out);
        const Run r = runCli(m_dir.path(), QStringList { u"report"_s } + args + kSignIn);
        // On failure, standard error is printed with the message.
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
        // If the output is not a JSON array, array() yields an empty one and the size check fails.
        const QJsonArray rows = QJsonDocument::fromJson(r.out.toUtf8()).array();
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.at(0).toObject().value(u"type"_s).toString(), u"本期損益"_s);
        // Ensures the amount is written as a JSON number, not as a string.
        QVERIFY(rows.at(1).toObject().value(u"amount"_s).isDouble());
        QCOMPARE(rows.at(1).toObject().value(u"amount"_s).toDouble(), 400.0);
    }

    void refused_data()
    {
        QTest::addColumn<QStringList>("args");
        // Each row must end with exit code 2 and no standard output.
        QTest::newRow("analysis without kind") << QStringList { u"analysis"_s };
        QTest::newRow("unknown kind") << QStringList { u"analysis"_s, u"--kind"_s, u"profit"_s };
        // --by is accepted by open-items but not by cash-flow.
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
        // Code 2 and an empty standard output show the options were refused before any report was
        // written.
        QCOMPARE(r.code, 2);
        QVERIFY(r.out.isEmpty());
    }

    // A July voucher never posted: the reports of the vouchers' figures
    // whose period takes in July (or carries balances into it) name the
    // month on standard error; the others say nothing. Last, as it adds to
    // the books.
    void staleNotice_data()
    {
        // An empty notice means standard error must not contain the notice marker at all.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("notice");
        const QString posted = u"報表數字未包含這些異動"_s;
        const QString vouchers = u"本表依傳票列出"_s;
        QTest::newRow("analysis of July")
            << QStringList { u"analysis"_s, u"--kind"_s, u"revenue"_s, u"--from"_s, u"2024/07"_s, u"--to"_s, u"2024/07"_s }
            << posted;
        QTest::newRow("analysis of May and June")
            << QStringList { u"analysis"_s, u"--kind"_s, u"revenue"_s, u"--from"_s, u"2024/05"_s, u"--to"_s, u"2024/06"_s }
            << QString();
        QTest::newRow("cash flow of the year")
            << QStringList { u"cash-flow"_s, u"--from"_s, u"2024/01"_s, u"--to"_s, u"2024/12"_s } << posted;
        QTest::newRow("open items of July")
            << QStringList { u"open-items"_s, u"--from"_s, u"2024/07/01"_s, u"--to"_s, u"2024/07/31"_s } << vouchers;
        QTest::newRow("open items of June")
            << QStringList { u"open-items"_s, u"--from"_s, u"2024/06/01"_s, u"--to"_s, u"2024/06/30"_s } << QString();
        QTest::newRow("ledger of July")
            << QStringList { u"ledger"_s, u"--from"_s, u"2024/07/01"_s, u"--to"_s, u"2024/07/31"_s } << vouchers;
        QTest::newRow("cash book of the year")
            << QStringList { u"cash-book"_s, u"--from"_s, u"2024/01/01"_s, u"--to"_s, u"2024/12/31"_s } << vouchers;
        QTest::newRow("journal of June")
            << QStringList { u"journal"_s, u"--from"_s, u"2024/06/01"_s, u"--to"_s, u"2024/06/30"_s } << QString();
        QTest::newRow("bank statement of July")
            << QStringList { u"bank-statement"_s, u"--from"_s, u"2024/07/01"_s, u"--to"_s, u"2024/07/31"_s } << QString();
    }
    void staleNotice()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, notice);
        // Static, so the July import happens once for the first data row and persists for the
        // remaining rows.
        static bool added = false;
        if (!added) {
            QFile vouchers(m_dir.filePath(u"july.csv"_s));
            QVERIFY(vouchers.open(QIODevice::WriteOnly));
            vouchers.write("voucher,date,type,currency,summary,account,line_summary,debit,credit,department,counterparty,"
                           "source_no\n"
                           "1,2024/07/02,轉帳傳票,NT,現銷,1101,,50,,,,\n1,,,,,4101,,,50,,,\n");
            vouchers.close();
            const Run imported = runCli(m_dir.path(), QStringList { u"import"_s, u"vouchers"_s, u"july.csv"_s } + kSignIn);
            QVERIFY2(imported.code == 0, qPrintable(imported.err));
            added = true;
        }
        const Run r = runCli(m_dir.path(), QStringList { u"report"_s } + args + kSignIn);
        QVERIFY2(r.code == 0, qPrintable(r.err));
        if (notice.isEmpty()) {
            // Errors other than the notice are tolerated; only the marker is tested.
            QVERIFY2(!r.err.contains(u"注意："_s), qPrintable(r.err));
        } else {
            // The notice must name July and carry the row's expected phrase.
            QVERIFY2(r.err.contains(u"注意："_s) && r.err.contains(u"2024/07"_s) && r.err.contains(notice), qPrintable(r.err));
            // June was posted, so it must not be named.
            QVERIFY(!r.err.contains(u"2024/06"_s));
        }
    }
};

// Creates a non-GUI application object and runs every slot of the class.
QTEST_GUILESS_MAIN(TestListReports)
#include "tst_listreports.moc"
