#include "core/db/seed.h"
#include "core/db/sql.h"
#include "gui/notes/notelistwindows.h"
#include "gui/shell/gridframe.h"
#include "gui/shell/gridview.h"
#include "gui/shell/messages.h"
#include "gui/shell/moduletoolbar.h"
#include "gui/shell/shell.h"
#include "support/fakeshell.h"
#include "support/testdatabase.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

using namespace korvessa;
using namespace korvessa::test;
using namespace Qt::StringLiterals;

namespace {

const QString kSeed = QString::fromUtf8(kSeedCompany);

int rowsShown(ReportWindow& w) { return w.grid()->dbGrid1()->model()->rowCount(); }

QString header(ReportWindow& w, const QString& title)
{
    const QAbstractItemModel* m = w.grid()->dbGrid1()->model();
    for (int c = 0; c < m->columnCount(); ++c)
        if (m->headerData(c, Qt::Horizontal).toString() == title)
            return title;
    return {};
}

} // namespace

class TestNoteListWindows : public QObject {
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
        for (const auto& [type, no, state] : QList<std::tuple<QString, QString, QString>> {
                 { u"應收票據"_s, u"R1"_s, u"託收"_s }, { u"應付票據"_s, u"P1"_s, u"票被領取"_s },
                 { u"應付票據"_s, u"P2"_s, u"未處理"_s } })
            QVERIFY(sql::insert(m_db->books(), u"che"_s,
                { { u"comp"_s, kSeed }, { u"ch_type"_s, type }, { u"ch_no"_s, no }, { u"ch_no2"_s, no },
                    { u"ch_stat"_s, state }, { u"ch_dat2"_s, u"2024/05/10"_s }, { u"ch_amou"_s, 100 },
                    { u"ch_cur"_s, u"NT"_s }, { u"ch_ip"_s, u"V01"_s } }));
    }
    void cleanupTestCase()
    {
        m_shell.db = {};
        m_db.reset();
        Messages::install(nullptr);
        Shell::install(nullptr);
    }

    // Changing the kind retitles the bank range and the counterparty column,
    // empties the state and queries again.
    void detailKindChange()
    {
        if (!m_db)
            QSKIP("no database");
        NoteDetailListWindow w;
        QCOMPARE(w.objectName(), u"elist1F"_s);
        QCOMPARE(w.comboBox1()->currentText(), u"應收票據"_s);
        QCOMPARE(w.banks().label()->text(), u"託收銀行"_s);
        w.button3()->click();
        QCOMPARE(rowsShown(w), 1);
        QCOMPARE(header(w, u"開票人"_s), u"開票人"_s);
        w.comboBox2()->setCurrentIndex(w.comboBox2()->findText(u"託收"_s));
        w.comboBox1()->setCurrentIndex(1);
        QCOMPARE(w.banks().label()->text(), u"票面銀行"_s);
        QCOMPARE(w.comboBox2()->currentText(), QString());
        QCOMPARE(header(w, u"收票人"_s), u"收票人"_s);
        QCOMPARE(rowsShown(w), 2);
        QVERIFY(w.toolbar()->sbprint()->isEnabled());
    }

    // The receipt form lists payables collected by their payees; its note
    // to payees is written back by "存檔".
    void receiptForm()
    {
        if (!m_db)
            QSKIP("no database");
        NoteReceiptWindow w;
        QCOMPARE(w.objectName(), u"elist5F"_s);
        w.setCustomerSource([](QWidget*) { return u"V01"_s; });
        w.findChild<QPushButton*>(u"Button4"_s)->click();
        QCOMPARE(w.edit3()->text(), u"V01"_s);
        w.button3()->click();
        QCOMPARE(rowsShown(w), 1);
        QVERIFY(!w.toolbar()->sbpost()->isEnabled());
        w.memo()->setPlainText(u"請蓋公司章"_s);
        QVERIFY(w.toolbar()->sbpost()->isEnabled());
        w.toolbar()->sbpost()->click();
        QVERIFY(!w.toolbar()->sbpost()->isEnabled());
        auto memo = sql::scalar(m_db->books(), u"select check_meno from company where comp_name = :c"_s, { { u":c"_s, kSeed } });
        QVERIFY(memo);
        QCOMPARE(memo->toString(), u"請蓋公司章"_s);
        auto report = w.report();
        QVERIFY(report);
        QCOMPARE(report->variables.value(u"cb_meno"_s).toString(), u"請蓋公司章"_s);
    }
};

QTEST_MAIN(TestNoteListWindows)
#include "tst_db_notelistwindows.moc"
