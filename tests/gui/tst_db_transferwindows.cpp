/*
 * GUI tests for the template, transfer, transfer-settings and voucher-check windows, run against a
 * freshly built test database. A RecordingShell stands in for the application shell: it hands out
 * the session and database and records the modules and vouchers the windows ask to open.
 * ScriptedMessages records every message box and answers questions from a queued list. Each slot
 * first calls freshDatabase, which rebuilds the database, clears what earlier slots recorded and
 * seeds a USD currency row; when it returns false the slot ends without checking anything. The
 * shell and messages are installed once in initTestCase and removed in cleanupTestCase, after the
 * database is dropped.
 */
#include "core/cashier/bankoperations.h"
#include "core/common/dates.h"
#include "core/db/seed.h"
#include "core/db/sql.h"
#include "core/ledger/vouchers.h"
#include "gui/ledger/adjustingtransferwindow.h"
#include "gui/ledger/entrytemplatewindow.h"
#include "gui/ledger/vouchercheckwindow.h"
#include "gui/shell/datasetmodel.h"
#include "gui/shell/gridframe.h"
#include "gui/shell/gridview.h"
#include "gui/shell/messages.h"
#include "gui/shell/moduletoolbar.h"
#include "gui/shell/shell.h"
#include "gui/ledger/copysourcepanel.h"
#include "gui/transfer/banknotestransferwindow.h"
#include "gui/transfer/othertransferwindow.h"
#include "gui/transfer/transfersettingswindow.h"
#include "support/sourcefixtures.h"
#include "support/testdatabase.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

using namespace korvessa;
using namespace korvessa::test;
using namespace Qt::StringLiterals;

namespace {

// Seed company code as a QString; the inserts write it as comp, and count() binds it to :c.
const QString kSeed = QString::fromUtf8(kSeedCompany);

// A shell that remembers what the windows asked it to open.
class RecordingShell final : public Shell {
public:
    // The windows read the company, user and rights through this, so the values set in
    // initTestCase reach them.
    Session& session() override { return state; }
    QSqlDatabase books() const override { return db; }
    QMdiArea* mdiArea() const override { return nullptr; }
    // No MDI area exists, so nothing is opened and nullptr is returned; the name is only recorded
    // for the tests to compare against.
    QMdiSubWindow* openModule(const QString& name, QObject*) override
    {
        opened.append(name);
        return nullptr;
    }
    QMdiSubWindow* openVoucher(const QString& number, QObject*) override
    {
        // The prefix keeps vouchers apart from module names in the same list, e.g. voucher
        // F240131001 is recorded as "fincF:F240131001".
        opened.append(u"fincF:"_s + number);
        return nullptr;
    }
    void goHome(QWidget*) override { }
    void rebuildWindowBar() override { }

    Session state;
    QSqlDatabase db;
    // Cleared by freshDatabase, so each slot compares only its own requests.
    QStringList opened;
};

// Types into a field as a user does: everything in it replaced.
void type(QLineEdit* field, const QString& text)
{
    // Select-all plus Delete empties the field first, and home() puts the cursor at the start, so
    // the keys replace the old text instead of adding to it.
    field->setFocus();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Delete);
    field->home(false);
    for (const QChar ch : text) {
        // ASCII characters go in as ordinary key clicks; other characters, such as the Chinese
        // memo text, go in as a key event that carries only the text.
        if (ch.unicode() < 0x80)
            QTest::keyClick(field, ch.toLatin1());
        else // a character typed through an input method
            QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
}

// The text of a grid cell as shown.
QString cell(GridFrame* grid, int row, int column)
{
    // data() with the default role returns the display text, i.e. the value as the model formats
    // it, such as "2024/02/29" for an instalment date.
    return grid->dbGrid1()->model()->index(row, column).data().toString();
}

bool typeIntoCell(GridFrame* grid, int row, int column, const QString& text)
{
    QAbstractItemModel* model = grid->dbGrid1()->model();
    // setData returns false when the model refuses the value, which the tests use to check
    // validation where a value is typed, e.g. a percentage of 0.
    return model->setData(model->index(row, column), text, Qt::EditRole);
}

int count(const QSqlDatabase& db, const QString& text)
{
    // Binds :c to the seed company, so every query passed in must filter on comp = :c; the result
    // is dereferenced without a check.
    return sql::scalar(db, text, { { u":c"_s, kSeed } })->toInt();
}

} // namespace

// Members live across all slots; only freshDatabase resets the per-test state.
class TestTransferWindows : public QObject {
    Q_OBJECT

    RecordingShell m_shell;
    ScriptedMessages m_messages;
    std::unique_ptr<TestDatabase> m_db;

    // The shell's copy of the handle is cleared before the old database is destroyed, and set to
    // the new one only after create succeeds; a failed create returns false, and the slots then
    // end early.
    bool freshDatabase()
    {
        m_shell.db = {};
        m_db.reset();
        m_db = TestDatabase::create();
        if (!m_db)
            return false;
        m_shell.db = m_db->books();
        m_messages.clear();
        m_messages.answers.clear();
        m_shell.opened.clear();
        // Adds the USD currency row that the template window's currency combo selects; the
        // insert's success is the return value.
        return sql::insert(m_db->books(), u"cuery"_s,
            { { u"comp"_s, kSeed }, { u"cuery_no"_s, u"USD"_s }, { u"cuery_num"_s, 30.0 }, { u"cuery_dec"_s, 2 },
                { u"cuery_for"_s, u"%.2f"_s } })
            .ok();
    }

    // A new adjusting template typed in: 6101 debit, 1102 credit, 100% each.
    void typeTemplate(EntryTemplateWindow& w, const QString& number)
    {
        // The caller must pass a window that is already in Insert state, as a newly built window
        // is.
        QCOMPARE(w.header().state(), DataSet::State::Insert);
        type(w.numberEdit(), number);
        // Leaving the number field with Tab runs the number check; the duplicate test below relies
        // on this.
        QTest::keyClick(w.numberEdit(), Qt::Key_Tab);
        type(w.memoEdit(), u"預付租金"_s);
        type(w.fromEdit(), u"20240131"_s);
        type(w.periodsEdit(), u"2"_s);
        type(w.amountEdit(), u"1000.5"_s);
        w.currencyCombo()->setCurrentText(u"USD"_s);
        QStringList picks = { u"6101"_s, u"1102"_s };
        // Each addLine click takes the next pick: 6101, then 1102, then an empty string once both
        // are used.
        w.setAccountSource([&picks](QWidget*) { return picks.isEmpty() ? QString() : picks.takeFirst(); });
        w.addLineButton()->click();
        w.addLineButton()->click();
        QCOMPARE(w.lines().count(), 2);
        // Row 0 shows the chart name of account 6101, filled in when the line is added.
        QCOMPARE(cell(w.lineGrid(), 0, 1), u"薪資支出"_s);
        QCOMPARE(cell(w.lineGrid(), 1, 2), u"借"_s); // 1102 is a debit-side account
        // 1102 defaults to the debit side, so row 1 is switched to credit to oppose 6101's debit
        // at 100% each.
        QVERIFY(typeIntoCell(w.lineGrid(), 1, 2, u"貸"_s));
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Full rights, so toolbar buttons are enabled or disabled only by the window state being
        // tested.
        m_shell.state.cur_comp = kSeed;
        m_shell.state.cur_user = u"admin"_s;
        m_shell.state.cur_username = u"管理者"_s;
        m_shell.state.rights = Rights { .can_add = true, .can_save = true, .can_delete = true, .can_print = true };
        Shell::install(&m_shell);
        Messages::install(&m_messages);
    }
    void cleanupTestCase()
    {
        m_shell.db = {};
        m_db.reset();
        Messages::install(nullptr);
        Shell::install(nullptr);
    }

    void adjustingTemplateWithItsSchedule()
    {
        if (!freshDatabase())
            return;
        // The Adjusting kind is the one with the from date, periods and instalment schedule.
        EntryTemplateWindow w(EntryTemplateWindow::Kind::Adjusting);
        w.show();
        // Alt+S below reaches the save action through a window shortcut, and Qt delivers window
        // shortcuts only to an active window.
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QCOMPARE(w.objectName(), u"finc_samF1"_s);
        typeTemplate(w, u"R1"_s);
        // A percentage of 0 is refused where it is typed.
        QVERIFY(!typeIntoCell(w.lineGrid(), 0, 3, u"0"_s));
        QCOMPARE(m_messages.lastText(), u"需大於0！"_s);
        // With 60% against 100% the row is accepted, so the imbalance is caught only by the save
        // below.
        QVERIFY(typeIntoCell(w.lineGrid(), 0, 3, u"60"_s));
        // Debits 60% against credits 100%: refused at save, nothing written.
        QTest::keyClick(&w, Qt::Key_S, Qt::AltModifier);
        QVERIFY(m_messages.lastText().contains(u"借貸百分比不平衡"_s));
        QCOMPARE(count(m_db->books(), u"select count(*) from finsam_m where comp = :c"_s), 0);
        QVERIFY(typeIntoCell(w.lineGrid(), 0, 3, u"100"_s));

        w.scheduleButton()->click();
        // From 2024/01/31 with 2 periods the schedule has 3 month-end rows: 01/31, 02/29 (a leap
        // year) and 03/31.
        QCOMPARE(w.instalments().count(), 3);
        QCOMPARE(cell(w.instalmentGrid(), 1, 0), u"2024/02/29"_s);
        // A second click is refused because instalment rows already exist.
        w.scheduleButton()->click();
        QCOMPARE(m_messages.lastText(), u"已有紀錄不可重複產生!"_s);

        // Cleared first so that the emptiness check after the save sees only the save's messages.
        m_messages.clear();
        QTest::keyClick(&w, Qt::Key_S, Qt::AltModifier);
        QVERIFY2(m_messages.shown.isEmpty(), qPrintable(m_messages.lastText()));
        QCOMPARE(w.header().state(), DataSet::State::Browse);
        // Post stays disabled after the save until something changes again.
        QVERIFY(!w.toolbar()->sbpost()->isEnabled());
        // Both lines and all three instalments reach the database.
        QCOMPARE(count(m_db->books(), u"select count(*) from finsam_d where comp = :c and sam_no = 'R1'"_s), 2);
        QCOMPARE(count(m_db->books(), u"select count(*) from finsam_p where comp = :c and sam_no = 'R1'"_s), 3);
        QCOMPARE(w.lines().count(), 2);
        QCOMPARE(cell(w.instalmentGrid(), 2, 0), u"2024/03/31"_s);
        // The first instalment carries the typed amount of 1000.5.
        QCOMPARE(w.instalments().value(0, u"sam_num"_s).toDouble(), 1000.5);

        // A change to the schedule alone makes the template savable again.
        QVERIFY(typeIntoCell(w.instalmentGrid(), 2, 2, u"最後一期"_s));
        QVERIFY(w.toolbar()->sbpost()->isEnabled());
        w.toolbar()->sbcancel()->click();
        QCOMPARE(cell(w.instalmentGrid(), 2, 2), u"預付租金"_s);

        // With a schedule the template stays.
        w.toolbar()->sbdelete()->click();
        QCOMPARE(m_messages.lastText(), u"已有分攤明細不可以刪除！"_s);

        // A second template may not take the number.
        w.toolbar()->sbinsert()->click();
        type(w.numberEdit(), u"R1"_s);
        QTest::keyClick(w.numberEdit(), Qt::Key_Tab);
        QCOMPARE(m_messages.lastText(), u"分錄編號重複！"_s);
        QCOMPARE(w.header().text(u"sam_no"_s), QString());
    }

    void commonTemplatesBrowseAndDelete()
    {
        if (!freshDatabase())
            return;
        {
            // Built in its own scope so it is destroyed before the common window opens. Post is
            // clicked directly, so the window does not need to be shown or active.
            EntryTemplateWindow adjusting(EntryTemplateWindow::Kind::Adjusting);
            typeTemplate(adjusting, u"C1"_s);
            adjusting.toolbar()->sbpost()->click();
            QCOMPARE(count(m_db->books(), u"select count(*) from finsam_m where comp = :c"_s), 1);
        }
        EntryTemplateWindow w(EntryTemplateWindow::Kind::Common);
        QCOMPARE(w.objectName(), u"finc_samF"_s);
        // The Common kind has no from-date field, so the accessor returns null.
        QVERIFY(!w.fromEdit());
        for (const QString& number : { u"C1"_s, u"C2"_s }) {
            // A new window starts in Insert state; after the first save it is in Browse state, so
            // Insert is clicked for C2.
            if (w.header().state() != DataSet::State::Insert)
                w.toolbar()->sbinsert()->click();
            type(w.numberEdit(), number);
            QTest::keyClick(w.numberEdit(), Qt::Key_Tab);
            w.setAccountSource([](QWidget*) { return u"6101"_s; });
            w.addLineButton()->click();
            // A line whose account was never set goes at save.
            w.setAccountSource([](QWidget*) { return QString(); });
            w.addLineButton()->click();
            w.toolbar()->sbpost()->click();
            QVERIFY2(m_messages.shown.isEmpty(), qPrintable(m_messages.lastText()));
        }
        // Only the two common templates are counted; the adjusting C1 is not.
        QCOMPARE(w.header().count(), 2);
        w.setBrowserSource([](QWidget*) { return u"C1"_s; });
        w.browseButton()->click();
        QCOMPARE(w.header().text(u"sam_no"_s), u"C1"_s);
        QCOMPARE(w.lines().count(), 1);

        // Answers the delete confirmation with yes.
        m_messages.answers = { true };
        w.toolbar()->sbdelete()->click();
        QCOMPARE(w.header().count(), 1);
        // The adjusting template of the same number keeps its lines.
        QCOMPARE(count(m_db->books(), u"select count(*) from finsam_d where comp = :c and sam_no = 'C1'"_s), 2);
    }

    void adjustingTransferWindow()
    {
        if (!freshDatabase())
            return;
        const QSqlDatabase db = m_db->books();
        // Template RENT: 6202 on the debit side, 1102 on the credit side, 100 each.
        for (const auto& [sn, account, side] : { std::tuple { 1, u"6202"_s, u"借"_s }, std::tuple { 2, u"1102"_s, u"貸"_s } }) {
            QVERIFY(sql::insert(db, u"finsam_d"_s,
                { { u"comp"_s, kSeed }, { u"sam_type"_s, u"調整"_s }, { u"sam_no"_s, u"RENT"_s }, { u"sam_sn"_s, sn },
                    { u"sam_acc"_s, account }, { u"sam_cd"_s, side }, { u"sam_num"_s, 100 } })
                        .ok());
        }
        // Two instalments of RENT, at the January and February month ends.
        for (const QString& date : { u"2024/01/31"_s, u"2024/02/29"_s }) {
            QVERIFY(sql::insert(db, u"finsam_p"_s,
                { { u"comp"_s, kSeed }, { u"sam_type"_s, u"調整"_s }, { u"sam_no"_s, u"RENT"_s }, { u"sam_date"_s, date },
                    { u"sam_num"_s, 100 }, { u"sam_memo"_s, u"房租"_s }, { u"sam_cur"_s, u"NT"_s } })
                        .ok());
        }
        AdjustingTransferWindow w;
        QCOMPARE(w.objectName(), u"finc_stranF"_s);
        // Transfer stays disabled until a query has loaded instalments.
        QVERIFY(!w.transferButton()->isEnabled());
        QVERIFY(!w.toolbar()->sbinsert()->isEnabled());
        // The date range's calendar: a day picked for the start fills both
        // fields, one picked for the end only the end.
        {
            auto* calendar = w.findChild<QCalendarWidget*>(u"MonthCalendar1"_s);
            QVERIFY(calendar);
            // Return on the calendar's table view activates the selected day, which fills the
            // field and hides the calendar.
            auto pick = [&](const QString& button, const QDate& day) {
                w.findChild<QPushButton*>(button)->click();
                QVERIFY(calendar->isVisible());
                calendar->setSelectedDate(day);
                QTest::keyClick(calendar->findChild<QTableView*>(), Qt::Key_Return);
                QVERIFY(!calendar->isVisible());
            };
            pick(u"Button5"_s, QDate(2023, 3, 8));
            QCOMPARE(w.fromField()->text(), u"2023/03/08"_s);
            QCOMPARE(w.toField()->text(), u"2023/03/08"_s);
            pick(u"Button6"_s, QDate(2023, 4, 1));
            QCOMPARE(w.fromField()->text(), u"2023/03/08"_s);
            QCOMPARE(w.toField()->text(), u"2023/04/01"_s);
        }
        // The range 2024/01/01 to 2024/02/29 covers both instalments.
        type(w.fromField(), u"20240101"_s);
        type(w.toField(), u"20240229"_s);
        w.queryButton()->click();
        QCOMPARE(w.instalments().count(), 2);
        QVERIFY(w.transferButton()->isEnabled());

        // One voucher is made per instalment and numbered from its date plus a sequence, e.g.
        // 2024/01/31 gives F240131001.
        w.transferButton()->click();
        QCOMPARE(m_messages.shown.last().caption, u"資料完成"_s);
        QVERIFY(m_messages.lastText().startsWith(u"拋轉完畢!"_s));
        QCOMPARE(cell(w.grid(), 0, 4), u"F240131001"_s);
        QCOMPARE(cell(w.grid(), 1, 4), u"F240229001"_s);
        // The voucher stores the user's display name from the session, not the login name.
        QCOMPARE(sql::scalar(db, u"select finm_user from fincm where finm_no = 'F240131001'"_s)->toString(), u"管理者"_s);

        // Opens the voucher of the current row, which is row 0.
        w.openButton()->click();
        QCOMPARE(m_shell.opened, QStringList { u"fincF:F240131001"_s });

        // Clearing asks to delete the voucher with it; No changes nothing.
        m_messages.answers = { false };
        w.clearButton()->click();
        QVERIFY(m_messages.shown.last().question);
        QCOMPARE(cell(w.grid(), 0, 4), u"F240131001"_s);
        m_messages.answers = { true };
        // Yes clears row 0's number and deletes its voucher; February's voucher remains.
        w.clearButton()->click();
        QCOMPARE(cell(w.grid(), 0, 4), QString());
        QCOMPARE(count(db, u"select count(*) from fincm where comp = :c"_s), 1);

        // The next transfer makes it again, once.
        w.transferButton()->click();
        QCOMPARE(cell(w.grid(), 0, 4), u"F240131001"_s);
        QCOMPARE(count(db, u"select count(*) from fincm where comp = :c"_s), 2);
    }

    void transferSettingsWindow()
    {
        if (!freshDatabase())
            return;
        const QSqlDatabase db = m_db->books();
        // A second company, with no transfer settings, used as the copy source below.
        QVERIFY(sql::insert(db, u"company"_s, { { u"comp_name"_s, u"第二公司"_s } }).ok());
        TransferSettingsWindow w;
        QCOMPARE(w.objectName(), u"finc_modf"_s);
        QCOMPARE(w.groupSelector()->currentText(), u"預付貨款"_s); // B1, the first group
        QVERIFY(!w.toolbar()->sbinsert()->isEnabled());
        QVERIFY(!w.toolbar()->sbdelete()->isEnabled());
        // Selecting group D1 by its item data loads its 6 rows.
        w.groupSelector()->setCurrentIndex(w.groupSelector()->findData(u"D1"_s));
        QCOMPARE(w.rows().count(), 6);
        QCOMPARE(cell(w.grid(), 0, 3), u"總計"_s);

        // An account of the chart takes its name; one not in the chart keeps the name.
        QVERIFY(typeIntoCell(w.grid(), 2, 0, u"1102"_s));
        QCOMPARE(cell(w.grid(), 2, 1), u"銀行存款"_s);
        QVERIFY(typeIntoCell(w.grid(), 3, 0, u"9998"_s));
        QCOMPARE(cell(w.grid(), 3, 1), u"其他營業收入"_s);
        // The account button writes the picked account into the current row, row 4.
        w.setAccountSource([](QWidget*) { return u"1101"_s; });
        w.rows().setCurrentRow(4);
        w.accountButton()->click();
        QCOMPARE(cell(w.grid(), 4, 1), u"庫存現金"_s);
        QVERIFY(w.toolbar()->sbpost()->isEnabled());
        QTest::keyClick(&w, Qt::Key_S, Qt::AltModifier);
        QVERIFY2(m_messages.shown.isEmpty(), qPrintable(m_messages.lastText()));
        // All three changed accounts are saved under D1.
        QCOMPARE(count(db, u"select count(*) from finset where comp = :c and fmc01c = 'D1' and fmc02c in ('1102', '9998', '1101')"_s), 3);

        // A cleared account is refused, and the row stays.
        QVERIFY(typeIntoCell(w.grid(), 0, 0, QString()));
        QTest::keyClick(&w, Qt::Key_S, Qt::AltModifier);
        QVERIFY(m_messages.lastText().startsWith(u"科目編號不可以空白！"_s));
        w.toolbar()->sbcancel()->click();
        QCOMPARE(count(db, u"select count(*) from finset where comp = :c and fmc01c = 'D1'"_s), 6);

        // Copying asks first; from a company without settings nothing changes.
        w.copyButton()->click();
        QVERIFY(!w.copyPanel()->isHidden());
        // No to the confirmation ends the copy; yes runs it, and the copy finds no settings to
        // bring in.
        m_messages.answers = { false };
        w.copyPanel()->startButton()->click();
        QVERIFY(m_messages.shown.last().question);
        m_messages.answers = { true };
        w.copyPanel()->startButton()->click();
        QVERIFY(m_messages.lastText().contains(u"沒有轉入設定"_s));
        // The 9998 row saved earlier is still there once, so the failed copy changed nothing.
        QCOMPARE(count(db, u"select count(*) from finset where comp = :c and fmc02c = '9998'"_s), 1);
    }

    void otherTransferWindow()
    {
        if (!freshDatabase())
            return;
        // The temporary source data is removed when root goes out of scope at the end of the test.
        QTemporaryDir root;
        QVERIFY(sources::makeShop(root.path()).ok());
        const QSqlDatabase db = m_db->books();
        OtherTransferWindow w(nullptr, sources::programDir(root.path()));
        QCOMPARE(w.objectName(), u"finc_tranf"_s);
        QCOMPARE(w.systemList()->count(), 1);
        // The pages stay hidden until a system is chosen.
        QVERIFY(w.pages()->isHidden());
        // A reference to the stock page's controls, used through the rest of the test.
        OtherTransferWindow::PageUi& stock = w.page(othersystems::Page::Stock);
        QVERIFY(!stock.transfer->isEnabled());

        w.systemList()->setCurrentIndex(0);
        QCOMPARE(w.companyList()->currentText(), u"門市一號"_s);
        // The chosen system shows tabs 0 and 1 and hides tab 2.
        QVERIFY(w.pages()->isTabVisible(0) && w.pages()->isTabVisible(1) && !w.pages()->isTabVisible(2));
        QCOMPARE(stock.kind->currentText(), u"銷貨"_s);
        w.companyList()->setCurrentIndex(1); // 門市二號: its one sale
        stock.load->click();
        QCOMPARE(stock.grid->model()->rowCount(), 1);
        w.companyList()->setCurrentIndex(0);
        // With company 0 and a from date of 2024/03/06, two documents load.
        type(w.fromField(), u"20240306"_s);
        stock.load->click();
        QCOMPARE(stock.grid->model()->rowCount(), 2);
        QVERIFY(stock.transfer->isEnabled());
        QVERIFY(!stock.open->isEnabled()); // no voucher yet

        // 刪除 takes the document off the list only; 拋轉 leaves it untransferred.
        stock.grid->setCurrentIndex(stock.grid->model()->index(1, 0));
        stock.remove->click();
        QCOMPARE(stock.grid->model()->rowCount(), 1);
        stock.transfer->click();
        QCOMPARE(m_messages.shown.last().caption, u"資料完成"_s);
        QVERIFY(m_messages.lastText().startsWith(u"拋轉完畢!"_s));
        QCOMPARE(stock.grid->model()->rowCount(), 1);
        // Column 9 holds the voucher number, dated from the document, e.g. F240306001.
        QCOMPARE(stock.grid->model()->index(0, 9).data().toString(), u"F240306001"_s);
        QCOMPARE(count(db, u"select count(*) from fincm where comp = :c"_s), 1);
        QVERIFY(stock.open->isEnabled());
        stock.open->click();
        QCOMPARE(m_shell.opened, QStringList { u"fincF:F240306001"_s });

        // A typed stock count hides the counterparty, tax, fee, total and voucher columns.
        stock.kind->setEditText(u"庫存盤點"_s);
        QCOMPARE(stock.grid->model()->columnCount(), 5);

        // Clearing deletes the voucher after asking.
        stock.kind->setEditText(u"銷貨"_s);
        stock.load->click();
        QCOMPARE(stock.grid->model()->rowCount(), 2);
        stock.grid->setCurrentIndex(stock.grid->model()->index(0, 0));
        m_messages.answers = { true };
        // Yes to the question clears row 0's number and deletes its voucher, leaving none.
        stock.clear->click();
        QCOMPARE(stock.grid->model()->index(0, 9).data().toString(), QString());
        QCOMPARE(count(db, u"select count(*) from fincm where comp = :c"_s), 0);

        // Without an NT currency nothing is written, and the message says why.
        m_db->exec(u"delete from cuery where cuery_no = 'NT'"_s);
        stock.transfer->click();
        QVERIFY(m_messages.lastText().contains(u"NT"_s));
        QCOMPARE(count(db, u"select count(*) from fincm where comp = :c"_s), 0);
    }

    void bankNotesTransferWindow()
    {
        if (!freshDatabase())
            return;
        const QSqlDatabase db = m_db->books();
        // Bank 01 books to 1102; bank 02 has no ledger account.
        m_db->exec(u"insert into bank (comp, bank_no, bank_name, bank_cur, finc_acc) values ('%1', '01', '銀行01', 'NT', '1102')"_s.arg(kSeed));
        m_db->exec(u"insert into bank (comp, bank_no, bank_name, bank_cur, finc_acc) values ('%1', '02', '銀行02', 'NT', '')"_s.arg(kSeed));
        // Three operations dated 2024/05/06: 1000 and 200 at bank 01, 30 at bank 02.
        for (const auto& [bank, amount] : { std::pair { u"01"_s, 1000.0 }, std::pair { u"01"_s, 200.0 }, std::pair { u"02"_s, 30.0 } }) {
            bankops::Operation op = bankops::newOperation(kSeed, u"admin"_s, u"2024/05/06"_s);
            op.out = bankops::bankLeg(db, kSeed, bank).value();
            op.out.amount = amount;
            QVERIFY(bankops::save(db, op).ok());
        }
        // A deposit at bank 01 with one cashed note N1 of 500 on 2024/05/07, used by the notes
        // page.
        m_db->exec(u"insert into che_dep (comp, dep_no, dep_dat, dep_type, dep_bank, dep_cur, dep_stat2)"
                   u" values ('%1', 'D113050701', '2024/05/07', '應收票據', '01', 'NT', '兌現')"_s.arg(kSeed));
        m_db->exec(u"insert into che_det (comp, det_chno, det_depno, det_chamou, det_stat2, det_type, det_dat)"
                   u" values ('%1', 'N1', 'D113050701', 500, '兌現', '應收票據', '2024/05/07')"_s.arg(kSeed));

        BankNotesTransferWindow w;
        QCOMPARE(w.objectName(), u"finc_ctranf"_s);
        QCOMPARE(w.windowTitle(), u"銀行票據傳票轉入"_s);
        // The from field starts at today's date.
        QCOMPARE(w.fromField()->text(), todayText());
        QVERIFY(!w.toolbar()->sbinsert()->isEnabled());
        BankNotesTransferWindow::PageUi& bank = w.page(BankNotesTransferWindow::Page::Bank);
        QCOMPARE(bank.kind->currentText(), u"存款作業"_s);
        QCOMPARE(bank.account->text(), u"1101"_s);
        // Transfer, remove and clear stay disabled until rows are loaded.
        QVERIFY(!bank.transfer->isEnabled() && !bank.remove->isEnabled() && !bank.clear->isEnabled());
        type(w.fromField(), u"20240501"_s);
        type(w.toField(), u"20240531"_s);
        bank.load->click();
        QCOMPARE(bank.rows.count(), 3);
        QVERIFY(bank.transfer->isEnabled());
        QVERIFY(!bank.open->isEnabled()); // no voucher yet

        // 刪除 takes a row off the list only; 拋轉 lists the refused one.
        bank.rows.setCurrentRow(1);
        bank.remove->click();
        QCOMPARE(bank.rows.count(), 2);
        bank.transfer->click();
        QCOMPARE(m_messages.shown.last().caption, u"拋轉結果"_s);
        QVERIFY2(m_messages.lastText().contains(u"銀行「02」沒有設定會計科目"_s), qPrintable(m_messages.lastText()));
        QCOMPARE(bank.rows.count(), 2);
        QCOMPARE(bank.rows.value(0, u"finc_no"_s).toString(), u"F240506001"_s);
        // Only one cash_op row got a voucher number.
        QCOMPARE(count(db, u"select count(*) from cash_op where comp = :c and finc_no <> ''"_s), 1);
        bank.rows.setCurrentRow(1);
        // Open is enabled only for a row that has a voucher.
        QVERIFY(!bank.open->isEnabled());
        bank.rows.setCurrentRow(0);
        QVERIFY(bank.open->isEnabled());
        bank.open->click();
        QCOMPARE(m_shell.opened, QStringList { u"fincF:F240506001"_s });

        // Clearing asks, and takes the voucher with the number.
        m_messages.answers = { false };
        bank.clear->click();
        QCOMPARE(count(db, u"select count(*) from fincm where comp = :c"_s), 1);
        m_messages.answers = { true };
        bank.clear->click();
        QCOMPARE(count(db, u"select count(*) from fincm where comp = :c"_s), 0);
        QCOMPARE(bank.rows.count(), 3); // reloaded
        QCOMPARE(bank.rows.value(0, u"finc_no"_s).toString(), QString());

        // The note page with a typed notes account, named from the chart.
        w.pages()->setCurrentIndex(1);
        BankNotesTransferWindow::PageUi& notes = w.page(BankNotesTransferWindow::Page::Notes);
        QCOMPARE(notes.kind->currentText(), u"應收兌現"_s);
        type(notes.account, u"1142"_s);
        notes.load->click();
        QCOMPARE(notes.rows.count(), 1);
        notes.transfer->click();
        QCOMPARE(m_messages.shown.last().caption, u"資料完成"_s);
        QVERIFY(m_messages.lastText().startsWith(u"拋轉完畢!"_s));
        QCOMPARE(notes.rows.value(0, u"finc_no"_s).toString(), u"F240507001"_s);
        auto v = vouchers::load(db, kSeed, u"F240507001"_s);
        QVERIFY(v.ok() && v->has_value());
        QCOMPARE((*v)->lines.at(1).account, u"1142"_s);
        QCOMPARE((*v)->lines.at(1).name, u"應收票據-關係人"_s);
    }

    void voucherCheckWindow()
    {
        if (!freshDatabase())
            return;
        const QSqlDatabase db = m_db->books();
        // Two vouchers with a single 10 debit line and no credit, so both are out of balance.
        for (const QString& number : { u"0000000000"_s, u"F240105001"_s }) {
            QVERIFY(sql::insert(db, u"fincm"_s, { { u"comp"_s, kSeed }, { u"finm_no"_s, number }, { u"finm_dat"_s, u"2024/01/05"_s } }).ok());
            QVERIFY(sql::insert(db, u"fincd"_s,
                { { u"comp"_s, kSeed }, { u"find_no"_s, number }, { u"find_sn"_s, 1 }, { u"find_dat"_s, u"2024/01/05"_s },
                    { u"find_acc"_s, u"1102"_s }, { u"find_acct"_s, u"1102"_s }, { u"find_name"_s, QString() },
                    { u"find_tdec"_s, 10.0 }, { u"find_tcre"_s, 0.0 } })
                        .ok());
        }
        VoucherCheckWindow w;
        QCOMPARE(w.objectName(), u"shfinf"_s);
        // The list stays empty until a check button is pressed.
        QCOMPARE(w.rows().count(), 0);
        w.openButton()->click(); // an empty list opens nothing
        QVERIFY(m_shell.opened.isEmpty());

        // The balance check lists both vouchers, shows column 2 (here 10) and hides column 4.
        w.balanceButton()->click();
        QCOMPARE(w.rows().count(), 2);
        QVERIFY(!w.grid()->dbGrid1()->isColumnHidden(2));
        QVERIFY(w.grid()->dbGrid1()->isColumnHidden(4));
        QCOMPARE(cell(w.grid(), 1, 1), u"F240105001"_s);
        QCOMPARE(cell(w.grid(), 1, 2), u"10"_s);

        // Each open uses the current row, so first() and last() choose the voucher.
        w.rows().first();
        w.openButton()->click();
        w.rows().last();
        w.openButton()->click();
        QCOMPARE(m_shell.opened, QStringList({ u"fincF:0000000000"_s, u"fincF:F240105001"_s }));

        // The accounts check switches the visible columns: column 2 is hidden, and column 4 shows
        // 1 for row 0.
        w.accountsButton()->click();
        QCOMPARE(w.rows().count(), 2);
        QVERIFY(w.grid()->dbGrid1()->isColumnHidden(2));
        QVERIFY(!w.grid()->dbGrid1()->isColumnHidden(4));
        QCOMPARE(cell(w.grid(), 0, 4), u"1"_s);
    }
};

// Creates the application the widgets need and runs the private slots in the order they are
// declared.
QTEST_MAIN(TestTransferWindows)
#include "tst_db_transferwindows.moc"
