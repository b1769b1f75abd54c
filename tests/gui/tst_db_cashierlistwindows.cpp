#include "core/db/seed.h"
#include "core/db/sql.h"
#include "gui/cashier/cashierlistwindows.h"
#include "gui/shell/gridframe.h"
#include "gui/shell/gridview.h"
#include "gui/shell/messages.h"
#include "gui/shell/moduletoolbar.h"
#include "gui/shell/shell.h"
#include "print/report.h"
#include "support/fakeshell.h"
#include "support/testdatabase.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QtTest>

using namespace korvessa;
using namespace korvessa::test;
using namespace Qt::StringLiterals;

namespace {

const QString kSeed = QString::fromUtf8(kSeedCompany);

} // namespace

class TestCashierListWindows : public QObject {
    Q_OBJECT

    FakeShell m_shell;
    ScriptedMessages m_messages;
    std::unique_ptr<TestDatabase> m_db;

private Q_SLOTS:
    void initTestCase()
    {
        m_shell.state.cur_comp = kSeed;
        m_shell.state.cur_user = u"admin"_s;
        Shell::install(&m_shell);
        Messages::install(&m_messages);
    }
    void init()
    {
        if (!freshBooks(m_shell, m_db))
            return;
        m_messages.clear();
        for (const QString& no : { u"01"_s, u"02"_s })
            QVERIFY(sql::insert(m_db->books(), u"bank"_s,
                { { u"comp"_s, kSeed }, { u"bank_no"_s, no }, { u"bank_name"_s, QString(u"銀行"_s + no) },
                    { u"bank_cur"_s, u"NT"_s }, { u"bank_sum1"_s, 1000 } }));
        QVERIFY(sql::insert(m_db->books(), u"cash_op"_s,
            { { u"comp"_s, kSeed }, { u"cop_No"_s, u"S113050201"_s }, { u"cop_BID"_s, u"01"_s },
                { u"cop_dat"_s, u"2024/05/02"_s }, { u"cop_type"_s, u"存款作業"_s }, { u"cop_amou"_s, 2000 },
                { u"cop_Lamou"_s, 2000 } }));
        QVERIFY(sql::insert(m_db->books(), u"che"_s,
            { { u"comp"_s, kSeed }, { u"ch_type"_s, u"應付票據"_s }, { u"ch_no"_s, u"A113050101"_s },
                { u"ch_no2"_s, u"PP01"_s }, { u"ch_stat"_s, u"未處理"_s }, { u"ch_dat1"_s, u"2024/05/01"_s },
                { u"ch_dat2"_s, u"2024/05/09"_s }, { u"ch_NBID"_s, u"01"_s }, { u"ch_amou"_s, 1500 },
                { u"ch_cur"_s, u"NT"_s } }));
    }
    void cleanupTestCase()
    {
        m_shell.db = {};
        m_db.reset();
        Messages::install(nullptr);
        Shell::install(nullptr);
    }

    // The treasurer's view: balances, the notes due, the projected balance
    // below the safety balance in red, and the day-by-day chart.
    void forecastWindow()
    {
        if (!m_db)
            QSKIP("no database");
        FundsForecastWindow w;
        QCOMPARE(w.objectName(), u"elist6F"_s);
        QVERIFY(w.maskEdit1()->isHidden());
        w.setToday(QDate(2024, 5, 1));
        w.maskEdit2()->setText(u"2024/05/10"_s);
        w.banks().setBankSource([](QWidget*) { return u"01"_s; });
        w.banks().browseFrom()->click();
        QCOMPARE(w.banks().from(), u"01"_s);
        w.button3()->click();
        QVERIFY(m_messages.shown.isEmpty());
        auto* banks = w.pages()->findChild<QTableWidget*>(u"DBGrid1"_s);
        QCOMPARE(banks->rowCount(), 2);
        QCOMPARE(banks->item(0, 6)->text(), u"500.00"_s);
        QCOMPARE(banks->item(0, 6)->foreground().color(), QColor(204, 0, 0));
        QCOMPARE(w.pages()->findChild<QTableWidget*>(u"DBGrid2"_s)->rowCount(), 1);
        QCOMPARE(w.forecast().days.size(), 10);
        QVERIFY(!w.chartLabel()->pixmap().isNull());
        QVERIFY(w.toolbar()->sbprint()->isEnabled());
        auto report = w.report();
        QVERIFY(report);
        QCOMPARE(report->charts.size(), 1);
        QCOMPARE(report->charts.first().series.size(), 2);
    }

    void bankStatementWindow()
    {
        if (!m_db)
            QSKIP("no database");
        BankStatementWindow w;
        QCOMPARE(w.objectName(), u"elist4F"_s);
        w.maskEdit1()->setText(u"2024/06/01"_s);
        w.maskEdit2()->setText(u"2024/06/30"_s);
        w.button3()->click();
        // No movements in June: nothing to print, though each bank has its
        // balance brought forward.
        QVERIFY(!w.toolbar()->sbprint()->isEnabled());
        QCOMPARE(w.statement().banks.first().value(u"opening"_s).toDouble(), 2000.0);
        w.maskEdit1()->setText(u"2024/05/01"_s);
        w.button3()->click();
        QCOMPARE(w.grid()->dbGrid1()->model()->rowCount(), 1);
        QVERIFY(w.toolbar()->sbprint()->isEnabled());
    }
};

QTEST_MAIN(TestCashierListWindows)
#include "tst_db_cashierlistwindows.moc"
