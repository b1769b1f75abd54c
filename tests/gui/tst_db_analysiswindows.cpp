#include "core/db/seed.h"
#include "core/db/sql.h"
#include "gui/reports/analysiswindows.h"
#include "gui/reports/cashflowwindow.h"
#include "gui/reports/openitemswindow.h"
#include "gui/shell/gridframe.h"
#include "gui/shell/gridview.h"
#include "gui/shell/messages.h"
#include "gui/shell/moduletoolbar.h"
#include "gui/shell/shell.h"
#include "print/report.h"
#include "support/fakeshell.h"
#include "support/testdatabase.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

using namespace korvessa;
using namespace korvessa::test;
using namespace Qt::StringLiterals;

namespace {

const QString kSeed = QString::fromUtf8(kSeedCompany);

void post(const QSqlDatabase& db, const QString& month, const QString& account, double debit, double credit,
    const QString& department = {})
{
    QVERIFY(sql::insert(db, u"finpos"_s,
        { { u"comp"_s, kSeed }, { u"finp_dat"_s, month }, { u"finp_temp"_s, u"過帳"_s }, { u"finp_acc"_s, account },
            { u"finp_accN"_s, QString(u"科目"_s + account) }, { u"finp_dep"_s, department }, { u"finp_dec"_s, debit },
            { u"finp_cre"_s, credit }, { u"finp_dcou"_s, 1 }, { u"finp_ccou"_s, 1 }, { u"finp_acct"_s, account.left(4) },
            { u"finp_acct1"_s, account.left(1) } }));
}

QStringList column(ReportWindow& w, int c)
{
    const QAbstractItemModel* model = w.grid()->dbGrid1()->model();
    QStringList cells;
    for (int r = 0; r < model->rowCount(); ++r)
        cells.append(model->index(r, c).data().toString());
    return cells;
}

} // namespace

class TestAnalysisWindows : public QObject {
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
        m_messages.answers.clear();
        post(m_db->books(), u"2024/01"_s, u"4101"_s, 0, 1000, u"S1"_s);
        post(m_db->books(), u"2024/02"_s, u"4101"_s, 0, 600, u"M1"_s);
        post(m_db->books(), u"2024/02"_s, u"6101"_s, 250, 0, u"M1"_s);
    }
    void cleanupTestCase()
    {
        m_shell.db = {};
        m_db.reset();
        Messages::install(nullptr);
        Shell::install(nullptr);
    }

    // The department is typed without searching; "搜尋" searches, and a
    // department picked from the list searches at once.
    void analysisSearchesOnTheButton()
    {
        if (!m_db)
            QSKIP("no database");
        AnalysisWindow w(reports::analysis::Kind::Revenue);
        QCOMPARE(w.objectName(), u"flist8F"_s);
        QCOMPARE(w.windowTitle(), u"收入分析表"_s);
        QCOMPARE(w.button3()->text(), u"搜尋"_s);
        QCOMPARE(w.fromText(), u"    /  "_s);
        QCOMPARE(w.comboBox3()->currentText(), u"柱狀圖"_s);
        QVERIFY(!w.checkBox1()->isChecked());
        w.show();
        w.comboBox1()->setFocus();
        QTest::keyClicks(w.comboBox1(), u"S1"_s);
        QVERIFY(!w.hasQueried());
        QVERIFY(!w.toolbar()->sbprint()->isEnabled());

        w.button3()->click();
        QVERIFY(m_messages.shown.isEmpty());
        QCOMPARE(column(w, 0), QStringList { u"4101"_s });
        QCOMPARE(column(w, 2), QStringList { u"1,000"_s });
        QVERIFY(w.toolbar()->sbprint()->isEnabled());

        const int managing = w.comboBox1()->findText(u"M1"_s);
        QVERIFY(managing > 0);
        w.comboBox1()->setCurrentIndex(managing);
        Q_EMIT w.comboBox1()->activated(managing);
        QCOMPARE(column(w, 2), QStringList { u"600"_s });

        // No rows: "列印" goes off.
        w.comboBox1()->setEditText(u"X9"_s);
        w.button3()->click();
        QCOMPARE(w.grid()->dbGrid1()->model()->rowCount(), 0);
        QVERIFY(!w.toolbar()->sbprint()->isEnabled());
    }

    // The printout carries the chart when "列印圖表" is checked.
    void analysisPrintsTheChart()
    {
        if (!m_db)
            QSKIP("no database");
        AnalysisWindow w(reports::analysis::Kind::Cost);
        QCOMPARE(w.titleLabel()->text(), u"成本分析表"_s);
        w.checkBox1()->setChecked(true);
        w.comboBox3()->setCurrentIndex(1);
        w.button3()->click();
        auto report = w.report();
        QVERIFY(report);
        QCOMPARE(report->variables.value(u"chtyp"_s).toString(), u"s1"_s);
        QCOMPARE(report->charts.size(), 1);
        QCOMPARE(report->charts.first().type, reports::ChartData::Type::Line);
        auto document = print::Document::layout(*report, QString::fromLocal8Bit(qgetenv("KORVESSA_SOURCE_DIR")) + u"/templates"_s);
        QVERIFY(document);
        QVERIFY((*document)->pageCount() >= 1);
        QVERIFY((*document)->pageText(0).contains(u"6101"_s));
    }

    // Deleting a setting asks first; No keeps it, Yes deletes and writes.
    void cashFlowSettingsDeleteAsks()
    {
        if (!m_db)
            QSKIP("no database");
        CashFlowSettingsDialog d(m_db->books(), kSeed);
        QCOMPARE(d.objectName(), u"cashf"_s);
        QCOMPARE(d.windowTitle(), u"現金流量設定"_s);
        d.sbinsert()->click();
        d.settings().setValue(u"cflow_acct"_s, u"2151"_s);
        QCOMPARE(d.settings().text(u"cflow_acctname"_s), u"應付帳款"_s);
        d.sbpost()->click();
        auto count = [this] {
            auto n = sql::scalar(m_db->books(), u"select count(*) from cflow where comp = :c"_s, { { u":c"_s, kSeed } });
            return n ? n->toInt() : -1;
        };
        QCOMPARE(count(), 1);

        m_messages.answers = { false };
        d.sbdelete()->click();
        QCOMPARE(m_messages.lastText(), u"確定要刪除嗎?"_s);
        QCOMPARE(count(), 1);
        m_messages.answers = { true };
        d.sbdelete()->click();
        QCOMPARE(count(), 0);
    }

    void cashFlowStatement()
    {
        if (!m_db)
            QSKIP("no database");
        QVERIFY(sql::insert(m_db->books(), u"cflow"_s,
            { { u"comp"_s, kSeed }, { u"cflow_type"_s, u"營業活動"_s }, { u"cflow_acct"_s, u"6101"_s },
                { u"cflow_acctname"_s, u"薪資支出"_s }, { u"cflow_add"_s, u"減項"_s }, { u"cflow_add1"_s, -1 } }));
        CashFlowWindow w;
        QCOMPARE(w.objectName(), u"flist12F"_s);
        QCOMPARE(w.button6()->text(), u"設定"_s);
        bool shown = false;
        w.setSettingsRunner([&](CashFlowSettingsDialog& d) { shown = d.settings().count() == 1; });
        w.button6()->click();
        QVERIFY(shown);
        w.maskEdit1()->setText(u"2024/01"_s);
        w.maskEdit2()->setText(u"2024/02"_s);
        w.button3()->click();
        QVERIFY(m_messages.shown.isEmpty());
        QCOMPARE(column(w, 1), (QStringList { u"3229"_s, u"6101"_s }));
        QCOMPARE(column(w, 3), (QStringList { u"1,350"_s, u"-250"_s }));
        QVERIFY(w.toolbar()->sbprint()->isEnabled());
    }

    void openItemsWindow()
    {
        if (!m_db)
            QSKIP("no database");
        QVERIFY(sql::insert(m_db->books(), u"fincd"_s,
            { { u"comp"_s, kSeed }, { u"find_no"_s, u"F240105001"_s }, { u"find_sn"_s, 1 },
                { u"find_dat"_s, u"2024/01/05"_s }, { u"find_acc"_s, u"2151"_s }, { u"find_name"_s, u"應付帳款"_s },
                { u"find_obj"_s, u"V001"_s }, { u"find_tdec"_s, 0 }, { u"find_tcre"_s, 800 } }));
        OpenItemsWindow w;
        QCOMPARE(w.objectName(), u"flist11F"_s);
        QCOMPARE(w.comboBox1()->currentText(), u"對象別"_s);
        QCOMPARE(w.fromText(), u"    /  /  "_s);
        w.setAccountSource([](QWidget*) { return u"2151"_s; });
        w.findChild<QPushButton*>(u"Button4"_s)->click();
        QCOMPARE(w.filter().accountFrom, u"2151"_s);
        w.button3()->click();
        QVERIFY(m_messages.shown.isEmpty());
        QCOMPARE(column(w, 0), QStringList { u"V001"_s });
        QCOMPARE(column(w, 4), QStringList { u"800"_s });
        auto report = w.report();
        QVERIFY(report);
        QCOMPARE(report->templateName, u"flist11"_s);
    }
};

QTEST_MAIN(TestAnalysisWindows)
#include "tst_db_analysiswindows.moc"
