#include "core/common/dates.h"
#include "core/db/sql.h"
#include "core/notes/noteprocessing.h"
#include "core/notes/noteregister.h"
#include "gui/notes/notepicker.h"
#include "gui/notes/noteprocessingwindow.h"
#include "gui/notes/noteregisterwindow.h"
#include "gui/shell/editingcontroller.h"
#include "gui/shell/gridframe.h"
#include "gui/shell/gridview.h"
#include "gui/shell/messages.h"
#include "gui/shell/moduletoolbar.h"
#include "gui/shell/shell.h"
#include "support/fakeshell.h"
#include "support/testdatabase.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>

using namespace korvessa;
using namespace korvessa::test;
using namespace Qt::StringLiterals;

namespace {

const QString kComp = u"示範公司"_s;

int count(const QSqlDatabase& db, const QString& text)
{
    return sql::scalar(db, text)->toInt();
}

template <typename T> T* child(QWidget* window, const QString& name)
{
    T* found = window->findChild<T*>(name);
    if (!found)
        qWarning() << "no child" << name;
    return found;
}

void type(QWidget* window, const QString& field, const QString& text)
{
    auto* edit = child<QLineEdit>(window, field);
    edit->setFocus();
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
}

// Chooses an entry of a drop-down by keyboard, as a user does.
void choose(QComboBox* combo, const QString& text)
{
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Home);
    for (int i = 0; i < combo->count() && combo->currentText() != text; ++i)
        QTest::keyClick(combo, Qt::Key_Down);
}

} // namespace

class TestNoteWindows : public QObject {
    Q_OBJECT

    FakeShell m_shell;
    ScriptedMessages m_messages;
    QTemporaryDir m_settings;
    std::unique_ptr<TestDatabase> m_db;

    bool freshDatabase()
    {
        if (!freshBooks(m_shell, m_db))
            return false;
        m_messages.clear();
        m_messages.answers.clear();
        m_db->exec(u"insert into bank (comp, bank_no, bank_name, bank_acc, bank_cur) values ('示範公司', '01', '銀行01', "
                   u"'A-01', 'NT')"_s);
        m_db->exec(u"insert into custom (cus_no, cus_name) values ('C1', '客戶一')"_s);
        m_db->exec(u"insert into not_bank (comp, not_no, not_name) values ('示範公司', '004', '臺灣銀行')"_s);
        return true;
    }

    void registerNote(const QString& number, double amount, const QString& state = u"未處理"_s)
    {
        notes::Note n = notes::newNote(kComp, u"應收票據"_s, u"admin"_s, u"2024/05/06"_s, u"NT"_s);
        n.number = number;
        n.amount = amount;
        n.counterparty = u"C1"_s;
        n.bank = u"004"_s;
        n.state = state;
        QVERIFY(notes::save(m_db->books(), n));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settings.path());
        m_shell.state.cur_comp = kComp;
        m_shell.state.cur_user = u"admin"_s;
        m_shell.state.rights = Rights { .can_add = true, .can_save = true, .can_delete = true, .can_print = true };
        Shell::install(&m_shell);
        Messages::install(&m_messages);
    }
    void cleanupTestCase()
    {
        Messages::install(nullptr);
        Shell::install(nullptr);
    }

    void registerByKeyboard()
    {
        if (!freshDatabase())
            return;
        registerNote(u"N0"_s, 10);
        m_shell.state.module_title = u"應收票據"_s;
        NoteRegisterWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.objectName(), u"note1F"_s);
        QCOMPARE(window.notesSet().count(), 1);
        ModuleToolbar* bar = window.toolbar();
        bar->sbinsert()->click();
        // A number the kind has already is refused as it is typed.
        type(&window, u"ch_no"_s, u"N0"_s);
        QCOMPARE(m_messages.lastText(), u"票據號碼重複！請重新輸入！"_s);
        QCOMPARE(window.notesSet().text(u"ch_no"_s), QString());
        type(&window, u"ch_no"_s, u"N1"_s);
        type(&window, u"ch_ip"_s, u"C9"_s);
        QCOMPARE(m_messages.lastText(), u"無此對象！請重新輸入對象！"_s);
        type(&window, u"ch_ip"_s, u"C1"_s);
        QCOMPARE(child<QLineEdit>(&window, u"ch_att"_s)->text(), u"客戶一"_s);
        type(&window, u"ch_amou"_s, u"1500"_s);
        type(&window, u"ch_NBID"_s, u"004"_s);
        QCOMPARE(child<QLineEdit>(&window, u"ch_NBName"_s)->text(), u"臺灣銀行"_s);
        window.notesSet().setValue(u"ch_dat2"_s, u"2024/03/30"_s);
        QCOMPARE(child<QLineEdit>(&window, u"ch_dat4"_s)->text(), u"2024/04/02"_s);
        m_messages.clear();
        bar->sbpost()->click();
        QVERIFY2(m_messages.shown.isEmpty(), qPrintable(m_messages.lastText()));
        QCOMPARE(window.notesSet().state(), DataSet::State::Browse);
        QCOMPARE(window.notesSet().text(u"ch_no"_s), u"N1"_s);
        QCOMPARE(count(m_db->books(),
                     u"select count(*) from che where ch_no = 'N1' and ch_amou = 1500 and ch_dat4 = '2024/04/02'"_s),
            1);
        QCOMPARE(window.history().count(), 1);
        QCOMPARE(window.history().text(u"det_pro"_s), u"票據登錄"_s);
        QVERIFY(window.pages()->widget(0)->isEnabled());
        QVERIFY(bar->sbdelete()->isEnabled());

        // Once processed, the note is shown but can be neither changed nor deleted.
        notes::Processing p = notes::newProcessing(kComp, u"admin"_s, todayText());
        p.operation = u"託收"_s;
        p.from = u"未處理"_s;
        p.bank = u"01"_s;
        p.notes = notes::pick(m_db->books(), p, { u"N1"_s }).value();
        QVERIFY(notes::save(m_db->books(), p));
        QVERIFY(window.notesSet().requery());
        QVERIFY(window.notesSet().locate(u"ch_no"_s, u"N1"_s));
        QVERIFY(!window.pages()->widget(0)->isEnabled());
        QVERIFY(!bar->sbdelete()->isEnabled());
        QCOMPARE(window.history().count(), 2);
    }

    void processingByKeyboard()
    {
        if (!freshDatabase())
            return;
        registerNote(u"N1"_s, 1000);
        registerNote(u"N2"_s, 500);
        registerNote(u"N3"_s, 70, u"保證票"_s);
        const QSqlDatabase db = m_db->books();
        NoteProcessingWindow window;
        QList<notes::PickedNote> offered;
        window.setNoteSource([&](QWidget*, const notes::Processing& p, const QString& currency) {
            // What the picker lists, every row taken.
            const auto [text, params] = notes::pickerSelect(p, currency);
            QStringList numbers;
            const auto rows = sql::rows(db, text, params).value();
            for (const QSqlRecord& r : rows)
                numbers.append(sql::text(r, u"ch_no"_s));
            offered = notes::pick(db, p, numbers).value();
            return offered;
        });
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        ModuleToolbar* bar = window.toolbar();
        bar->sbinsert()->click();
        child<QPushButton>(&window, u"Button3"_s)->click();
        QCOMPARE(m_messages.lastText(), u"處理日期、銀行編號、票據類別、作業類別、原始狀態皆不得為空！"_s);
        choose(window.operationList(), u"託收"_s);
        QCOMPARE(window.fromList()->count(), 2); // 未處理, 庫存票
        choose(window.fromList(), u"未處理"_s);
        type(&window, u"dep_bank"_s, u"01"_s);
        QCOMPARE(child<QLineEdit>(&window, u"dep_BName"_s)->text(), u"銀行01"_s);
        child<QPushButton>(&window, u"Button3"_s)->click();
        QCOMPARE(window.lines().count(), 2);
        QCOMPARE(child<QLineEdit>(&window, u"dep_tol"_s)->text(), u"1500"_s);
        // The header the notes were picked under is locked; a note can go again.
        QVERIFY(!window.operationList()->isEnabled());
        window.lines().setCurrentRow(1);
        child<QPushButton>(&window, u"Button4"_s)->click();
        QCOMPARE(child<QLineEdit>(&window, u"dep_tol"_s)->text(), u"1000"_s);
        bar->sbpost()->click();
        QCOMPARE(window.processings().state(), DataSet::State::Browse);
        QVERIFY(window.processings().text(u"dep_no"_s).startsWith(u'D'));
        QCOMPARE(count(db, u"select count(*) from che where ch_stat = '託收' and ch_CBID = '01'"_s), 1);
        QCOMPARE(window.lines().count(), 1);
        // Saved: read-only.
        QVERIFY(!bar->sbpost()->isEnabled());
        QVERIFY(!window.operationList()->isEnabled());
        QVERIFY(!child<QPushButton>(&window, u"Button3"_s)->isEnabled());
    }

    void pickerTogglesRows()
    {
        if (!freshDatabase())
            return;
        registerNote(u"N1"_s, 1000);
        registerNote(u"N2"_s, 500);
        notes::Processing p = notes::newProcessing(kComp, u"admin"_s, u"2024/05/10"_s);
        p.operation = u"託收"_s;
        p.from = u"未處理"_s;
        p.bank = u"01"_s;
        NotePicker picker(m_db->books(), p, u"NT"_s);
        picker.show();
        QVERIFY(QTest::qWaitForWindowExposed(&picker));
        GridView* view = picker.grid()->dbGrid1();
        QCOMPARE(picker.rows().count(), 2);
        auto click = [&](int row) {
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(row, 1)).center());
        };
        click(1);
        QCOMPARE(picker.selectedNotes().size(), 1);
        QCOMPARE(picker.selectedNotes().first().number, u"N2"_s);
        click(1);
        QVERIFY(picker.selectedNotes().isEmpty());
        picker.takeButton()->click(); // nothing selected: stays open
        QVERIFY(picker.isVisible());
        picker.selectAllButton()->click();
        QCOMPARE(picker.selectedNotes().size(), 2);
        picker.takeButton()->click();
        QCOMPARE(picker.pickResult(), u"ok"_s);
    }
};

QTEST_MAIN(TestNoteWindows)
#include "tst_db_notewindows.moc"
