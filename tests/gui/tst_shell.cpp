/*
 * Drives the shell's main window through Qt Test against a test database and checks its menus,
 * rights checks, the window limit, the window bar, voucher look-ups and the navigator pages. One
 * TestDatabase, seeded with a clerk account and three acctright rows, lives for the whole run. A
 * fresh MainWindow and ScriptedMessages are built before each test and torn down after it. The
 * window names in kModules are routed to makeTestModule, which builds an empty widget and records
 * the session's rights and module title at creation, so tests can check what openModule handed
 * over without running real modules.
 */
#include "core/db/sql.h"
#include "core/db/seed.h"
#include "gui/shell/application.h"
#include "gui/shell/mainwindow.h"
#include "gui/shell/messages.h"
#include "gui/shell/moduleregistry.h"
#include "gui/shell/navigatorwindow.h"
#include "gui/shell/windowbar.h"
#include "support/testdatabase.h"

#include <QAbstractButton>
#include <QAction>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPushButton>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QSettings>
#include <QToolButton>
#include <QtTest>

using namespace korvessa;
using namespace korvessa::test;
using namespace Qt::StringLiterals;

namespace {

// What the last test module saw of the login state while it was created.
Rights g_rightsAtCreation;
// Cleared by menuMatchesTheTable before each open, so an entry whose title column is empty
// compares against an empty string rather than a leftover value.
QString g_titleAtCreation;

// Reads the session through Shell::instance() rather than the test's window, so it sees whatever
// the window under test set just before asking for the module; it returns a bare widget with no
// parent.
QWidget* makeTestModule()
{
    g_rightsAtCreation = Shell::instance()->session().rights;
    g_titleAtCreation = Shell::instance()->session().module_title;
    return new QWidget;
}

// Window names given the test module, all with program codes of their own.
const QStringList kModules = { u"sysset"_s, u"Taccount"_s, u"custype"_s, u"cusinput1"_s, u"note1F"_s, u"note2F"_s,
    u"che_depF"_s, u"cur_bankF"_s, u"cash1F"_s, u"cur_baseF"_s, u"shfinf"_s, u"fincF"_s,
    u"finc_setF"_s, u"finc_closeF"_s };

// The window bar marks the active window's button through the ButtonText colour of its palette, so
// the tests read blue or black from here.
QColor textColour(QToolButton* b) { return b->palette().color(QPalette::ButtonText); }

} // namespace

// Each private slot is a test; Qt Test calls init before and cleanup after each one, so every test
// starts with a new window and an empty message script.
class TestShell : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_db;
    // Rebuilt in init for each test; cleanup empties its MDI area before it is reset.
    std::unique_ptr<MainWindow> m_window;
    // Records each message the shell shows and supplies the scripted answers; made before the
    // window in init and dropped after it in cleanup.
    std::unique_ptr<ScriptedMessages> m_messages;
    // QSettings is pointed at this directory in initTestCase, so settings the shell writes land
    // here instead of in the user's real settings.
    QTemporaryDir m_settings;

    QMdiArea* area() const { return m_window->mdiArea(); }
    // Keeps empty captions, so a window whose caption row is missing shows up as an empty string
    // in the list.
    QStringList barCaptions() const
    {
        QStringList list;
        for (QToolButton* b : m_window->windowBar()->buttons())
            list.append(b->text());
        return list;
    }
    // Each sub-window is deleted at once rather than through close(). Closing goes through the
    // shell's own handling, which for the home navigator only minimizes it (see homePage).
    // Deleting directly leaves the area empty before the next step or the window's reset.
    void closeAll()
    {
        for (QMdiSubWindow* w : area()->subWindowList()) {
            w->setAttribute(Qt::WA_DeleteOnClose, false);
            delete w;
        }
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Must come before anything reads or writes settings, or those calls would use the real
        // user scope.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settings.path());
        m_db = TestDatabase::create(true);
        QVERIFY(m_db);
        // Only these window names get the test factory for the whole run; other windows go through
        // the registry unless a test overrides them itself.
        for (const QString& name : kModules)
            overrideModuleFactory(name, makeTestModule);
        const QSqlDatabase db = m_db->books();
        // The clerk is the restricted user that rights switches to; admin, set in init, has no
        // acctright rows.
        QVERIFY(sql::insert(db, u"account"_s, { { u"user_no"_s, u"clerk"_s }, { u"user_pas"_s, u"1"_s } }).ok());
        // Every row grants save with upper-case Y, delete with lower-case y and print with an
        // empty value, so rights can show that only upper-case Y sets a flag: can_save true,
        // can_delete and can_print false.
        auto right = [&db](const QString& prog, const QString& view, const QString& add) {
            return sql::insert(db, u"acctright"_s,
                { { u"user_no"_s, u"clerk"_s }, { u"u_prog"_s, prog }, { u"u_view"_s, view }, { u"u_add"_s, add },
                    { u"u_save"_s, u"Y"_s }, { u"u_delete"_s, u"y"_s }, { u"u_ptint"_s, QString() } });
        };
        // Program code A01 is sysset's: an empty u_view still opens the window, and add is
        // granted.
        QVERIFY(right(u"A01"_s, QString(), u"Y"_s).ok());
        // A02 is Taccount's code; u_view N refuses the window whatever else is granted.
        QVERIFY(right(u"A02"_s, u"N"_s, u"Y"_s).ok());
        // B02 is custype's: it opens, but the lower-case y in u_add leaves can_add false. B01
        // (cusinput1) gets no row at all.
        QVERIFY(right(u"B02"_s, u"Y"_s, u"y"_s).ok());
    }

    void init()
    {
        m_messages = std::make_unique<ScriptedMessages>();
        m_window = std::make_unique<MainWindow>();
        // Every test runs as admin unless it switches the user itself, as rights does.
        m_window->session().cur_user = u"admin"_s;
        m_window->session().cur_comp = u"示範公司"_s;
        m_window->show();
    }

    void cleanup()
    {
        // The sub-windows go first, while the window that owns the area still exists; the messages
        // object outlives the window.
        if (m_window)
            closeAll();
        m_window.reset();
        m_messages.reset();
    }

    void cleanupTestCase()
    {
        // Passing nullptr hands each window name back to whatever the registry provides.
        for (const QString& name : kModules)
            overrideModuleFactory(name, nullptr);
        m_db.reset();
    }

    void frame()
    {
        QCOMPARE(m_window->windowTitle(), u"企業Korvessa"_s);
        QCOMPARE(m_window->centralWidget()->size(), QSize(792, 598));
        // Equal minimum and maximum sizes mean the window cannot be resized.
        QVERIFY(m_window->minimumSize() == m_window->maximumSize());
        QVERIFY(m_window->findChild<WindowBar*>(u"pnlSpeedBar"_s));
    }

    // The menu against the table of the menu as it is specified, written out
    // here: captions in order, and for each module entry the window it
    // opens, its program code, the title it hands over and its window title.
    void menuMatchesTheTable()
    {
        // Separator rows carry only menu and "-". Rows with no window are actions that open no
        // module, and a row whose caption equals its menu is an action placed directly on the menu
        // bar.
        struct Row {
            QString menu, caption, handler, window, code, title, className, windowTitle;
        };
        const QList<Row> table = {
        { u"&系統設定"_s, u"&公司設定"_s, u"N14Click"_s, u"sysset"_s, u"A01"_s, {}, u"Tsysset"_s, u"公司設定"_s },
        { u"&系統設定"_s, u"&幣別設定"_s, u"N45Click"_s, u"cur_baseF"_s, u"B101"_s, {}, u"Tcur_baseF"_s, u"出納設定"_s },
        { u"&系統設定"_s, u"&使用者權限"_s, u"N15Click"_s, u"Taccount"_s, u"A02"_s, {}, u"TTaccount"_s, u"使用者權限設定"_s },
        { u"&基本資料"_s, u"&類別設定"_s, u"N6Click"_s, u"custype"_s, u"B02"_s, {}, u"Tcustype"_s, u"常用類別設定"_s },
        { u"&基本資料"_s, u"&客戶廠商"_s, u"N17Click"_s, u"cusinput1"_s, u"B01"_s, {}, u"Tcusinput1"_s, u"客戶資料管理"_s },
        { u"&票據管理"_s, u"&應收票據"_s, u"N11Click"_s, u"note1F"_s, u"B201"_s, u"應收票據"_s, u"Tnote1F"_s, u"應收票據管理"_s },
        { u"&票據管理"_s, u"&應付票據"_s, u"N18Click"_s, u"note2F"_s, u"B202"_s, u"應付票據"_s, u"Tnote2F"_s, u"應付票據管理"_s },
        { u"&票據管理"_s, u"&票據處裡"_s, u"N19Click"_s, u"che_depF"_s, u"B203"_s, {}, u"Tche_depF"_s, u"票據處理作業"_s },
        { u"&出納管理"_s, u"&出納設定"_s, u"N8Click"_s, u"cur_baseF"_s, u"B101"_s, {}, u"Tcur_baseF"_s, u"出納設定"_s },
        { u"&出納管理"_s, u"&往來銀行"_s, u"N9Click"_s, u"cur_bankF"_s, u"B102"_s, {}, u"Tcur_bankF"_s, u"往來銀行資料"_s },
        { u"&出納管理"_s, u"&銀行作業"_s, u"N22Click"_s, u"cash1F"_s, u"B301"_s, u"銀行作業"_s, u"Tcash1F"_s, u"銀行作業"_s },
        { u"&出納管理"_s, u"&現金管理"_s, u"N23Click"_s, u"cash_MF"_s, u"B401"_s, u"現金管理"_s, u"Tcash_MF"_s, u"現金管理"_s },
        { u"&會計傳票"_s, u"&科目類別"_s, u"N4Click"_s, u"acc_typeF"_s, u"C101"_s, {}, u"Tacc_typeF"_s, u"科目類別"_s },
        { u"&會計傳票"_s, u"&會計科目"_s, u"N10Click"_s, u"acctF"_s, u"C102"_s, {}, u"TacctF"_s, u"會計科目"_s },
        { u"&會計傳票"_s, u"會計&開帳"_s, u"N651Click"_s, u"finc_setF"_s, u"C103"_s, {}, u"Tfinc_setF"_s, u"會計開帳作業"_s },
        { u"&會計傳票"_s, u"&常用分錄設定"_s, u"N56Click"_s, u"finc_samF"_s, u"C205"_s, {}, u"Tfinc_samF"_s, u"常用分錄設定"_s },
        { u"&會計傳票"_s, u"-"_s, {}, {}, {}, {}, {}, {} },
        { u"&會計傳票"_s, u"&傳票轉入設定"_s, u"N44Click"_s, u"finc_modf"_s, u"C204"_s, {}, u"Tfinc_modf"_s, u"轉入設定"_s },
        { u"&會計傳票"_s, u"銀行&票據拋轉"_s, u"N62Click"_s, u"finc_ctranf"_s, u"C208"_s, {}, u"Tfinc_ctranf"_s, u"銀行票據傳票轉入"_s },
        { u"&會計傳票"_s, u"&其他傳票拋轉"_s, u"N41Click"_s, u"finc_tranf"_s, u"C204"_s, {}, u"Tfinc_tranf"_s, u"傳票轉入"_s },
        { u"&會計傳票"_s, u"-"_s, {}, {}, {}, {}, {}, {} },
        { u"&會計傳票"_s, u"調&整分錄設定"_s, u"N57Click"_s, u"finc_samF1"_s, u"C206"_s, {}, u"Tfinc_samF1"_s, u"調整分錄設定"_s },
        { u"&會計傳票"_s, u"調整&分錄拋轉"_s, u"N58Click"_s, u"finc_stranF"_s, u"C207"_s, {}, u"Tfinc_stranF"_s, u"調整分錄拋轉"_s },
        { u"&會計傳票"_s, u"-"_s, {}, {}, {}, {}, {}, {} },
        { u"&會計傳票"_s, u"&傳票登錄"_s, u"N21Click"_s, u"fincF"_s, u"C201"_s, {}, u"TfincF"_s, u"會計傳票登錄"_s },
        { u"&會計傳票"_s, u"&財務過帳"_s, u"N24Click"_s, u"fin_posF"_s, u"C202"_s, {}, u"Tfin_posF"_s, u"財務過帳"_s },
        { u"&會計傳票"_s, u"財務&結轉"_s, u"N32Click"_s, u"finc_closeF"_s, u"C203"_s, {}, u"Tfinc_closeF"_s, u"會計結轉作業"_s },
        { u"&會計傳票"_s, u"&傳票檢查"_s, u"N63Click"_s, u"shfinf"_s, u"C206"_s, {}, u"Tshfinf"_s, u"傳票檢查"_s },
        { u"&票據出納報表"_s, u"&票據資料明細"_s, u"N25Click"_s, u"elist1F"_s, u"B501"_s, {}, u"Telist1F"_s, u"票據資料明細表"_s },
        { u"&票據出納報表"_s, u"&未兌現明細表"_s, u"N26Click"_s, u"elist2F"_s, u"B502"_s, {}, u"Telist2F"_s, u"未兌現明細表"_s },
        { u"&票據出納報表"_s, u"&應付票據簽收聯"_s, u"N30Click"_s, u"elist5F"_s, u"B505"_s, {}, u"Telist5F"_s, u"應付票據簽收聯"_s },
        { u"&票據出納報表"_s, u"-"_s, {}, {}, {}, {}, {}, {} },
        { u"&票據出納報表"_s, u"&零用金明細表"_s, u"N28Click"_s, u"elist3F"_s, u"B503"_s, {}, u"Telist3F"_s, u"零用金明細表"_s },
        { u"&票據出納報表"_s, u"&銀行往來明細表"_s, u"N29Click"_s, u"elist4F"_s, u"B504"_s, {}, u"Telist4F"_s, u"銀行往來明細表"_s },
        { u"&票據出納報表"_s, u"&銀行資金預估表"_s, u"N31Click"_s, u"elist6F"_s, u"B506"_s, {}, u"Telist6F"_s, u"銀行資金預估表"_s },
        { u"&會計報表"_s, u"&科目設定列表"_s, u"N48Click"_s, u"flist7F"_s, u"F08"_s, {}, u"Tflist7F"_s, u"科目設定列表"_s },
        { u"&會計報表"_s, u"&試算表"_s, u"N34Click"_s, u"flist1F"_s, u"F01"_s, {}, u"Tflist1F"_s, u"試算表"_s },
        { u"&會計報表"_s, u"&總分類帳"_s, u"N43Click"_s, u"flist2F_1"_s, u"F07"_s, {}, u"Tflist2F_1"_s, u"總分類帳"_s },
        { u"&會計報表"_s, u"&明細分類帳"_s, u"N35Click"_s, u"flist2F"_s, u"F02"_s, {}, u"Tflist2F"_s, u"明細分類帳"_s },
        { u"&會計報表"_s, u"&日記帳"_s, u"N36Click"_s, u"flist3F"_s, u"F03"_s, {}, u"Tflist3F"_s, u"日記帳"_s },
        { u"&會計報表"_s, u"&現金簿"_s, u"N37Click"_s, u"flist4F"_s, u"F04"_s, {}, u"Tflist4F"_s, u"現金簿"_s },
        { u"&會計報表"_s, u"-"_s, {}, {}, {}, {}, {}, {} },
        { u"&會計報表"_s, u"&損益表"_s, u"N38Click"_s, u"flist5F"_s, u"F05"_s, {}, u"Tflist5F"_s, u"損益表"_s },
        { u"&會計報表"_s, u"&部門損益表"_s, u"N54Click"_s, u"flist5PF"_s, u"F05P"_s, {}, u"Tflist5PF"_s, u"損益表"_s },
        { u"&會計報表"_s, u"資產&負債表"_s, u"N39Click"_s, u"flist6F"_s, u"F06"_s, {}, u"Tflist6F"_s, u"資產負債表"_s },
        { u"&會計報表"_s, u"部&門資產負債表"_s, u"N55Click"_s, u"flist6PF"_s, u"F06P"_s, {}, u"Tflist6PF"_s, u"資產負債表"_s },
        { u"&會計報表"_s, u"-"_s, {}, {}, {}, {}, {}, {} },
        { u"&會計報表"_s, u"&收入分析表"_s, u"N49Click"_s, u"flist8F"_s, u"F09"_s, u"收入分析"_s, u"Tflist8F"_s, u"收入分析表"_s },
        { u"&會計報表"_s, u"&成本分析表"_s, u"N50Click"_s, u"flist9F"_s, u"F10"_s, u"成本分析"_s, u"Tflist9F"_s, u"收入分析表"_s },
        { u"&會計報表"_s, u"&費用分析表"_s, u"N51Click"_s, u"flist10F"_s, u"F11"_s, u"費用分析"_s, u"Tflist10F"_s, u"收入分析表"_s },
        { u"&會計報表"_s, u"&立沖脹明細表"_s, u"N52Click"_s, u"flist11F"_s, u"F12"_s, {}, u"Tflist11F"_s, u"立沖帳明細表"_s },
        { u"&會計報表"_s, u"&現金流量表"_s, u"N60Click"_s, u"flist12F"_s, u"F13"_s, {}, u"Tflist12F"_s, u"現金流量"_s },
        { u"&線上更新"_s, u"&線上更新"_s, u"N12Click"_s, {}, {}, {}, {}, {} },
        { u"&資料備份"_s, u"&資料備份"_s, u"N20Click"_s, {}, {}, {}, {}, {} },
        { u"&說明"_s, u"&關於..."_s, u"HelpAbout1Execute"_s, {}, {}, {}, {}, {} },
        { u"&說明"_s, u"&票據手冊"_s, u"N5Click"_s, {}, {}, {}, {}, {} },
        { u"&說明"_s, u"&會計手冊"_s, u"N40Click"_s, {}, {}, {}, {}, {} },
        };

        // Flattens the real menu bar into one list: each top-level caption, followed by its
        // entries, with separators written as "-".
        QStringList captions;
        for (QAction* a : m_window->menuBar()->actions()) {
            captions.append(a->text());
            if (a->menu()) {
                for (QAction* e : a->menu()->actions())
                    captions.append(e->isSeparator() ? u"-"_s : e->text());
            }
        }
        // Builds the same flat list from the table. Each menu name is added once, when it first
        // appears. A caption equal to its menu is skipped, so "&線上更新", which has no submenu,
        // appears only once.
        QStringList expected;
        QString menu;
        for (const Row& r : table) {
            if (r.menu != menu) {
                expected.append(r.menu);
                menu = r.menu;
            }
            if (r.caption != r.menu)
                expected.append(r.caption);
        }
        // Our own programs close their menus, after a separator.
        QString ownMenu;
        // Each of the program's own entries goes at the end of its menu. The scan starts just
        // after the menu's title and moves forward until the next title listed in programMenus().
        // A separator is added only when this entry's menu differs from the previous own entry's
        // menu, so two entries in a row for one menu share one separator.
        for (const ProgramEntry& own : ownPrograms()) {
            qsizetype at = expected.indexOf(own.menu) + 1;
            while (at < expected.size() && !programMenus().contains(expected.at(at)))
                ++at;
            if (own.menu != ownMenu)
                expected.insert(at++, u"-"_s);
            expected.insert(at, own.caption);
            ownMenu = own.menu;
        }
        QCOMPARE(captions, expected);

        // The program's own table says the same, entry by entry.
        const QList<ProgramEntry>& entries = programEntries();
        // The program's table must list exactly the rows written here, in the same order, since
        // rows are matched by index. The handler and caption name the failing row.
        QCOMPARE(entries.size(), table.size());
        for (qsizetype i = 0; i < table.size(); ++i) {
            const Row& r = table.at(i);
            const ProgramEntry& e = entries.at(i);
            const QString at = r.handler + u' ' + r.caption;
            QVERIFY2(e.menu == r.menu && e.caption == r.caption && e.handler == r.handler, qPrintable(at));
            QVERIFY2(e.windowName == r.window && e.programCode == r.code && e.moduleTitle == r.title, qPrintable(at));
            QVERIFY2(e.className == r.className && e.windowTitle == r.windowTitle, qPrintable(at));
        }

        // Each module entry opens its window with its code, title and window title.
        for (const Row& r : table) {
            if (r.window.isEmpty())
                continue;
            const bool built = isModuleBuilt(r.window);
            QAction* a = m_window->menuBar()->findChild<QAction*>(r.handler);
            QVERIFY2(a, qPrintable(r.handler));
            // Entries whose module is not built yet are greyed and say so.
            QCOMPARE(a->isEnabled(), built);
            // The "&" is removed from the caption for the tooltip, so "&總分類帳" is quoted as "總分類帳".
            if (!built)
                QCOMPARE(a->toolTip(), u"「%1」尚未提供"_s.arg(QString(r.caption).remove(u'&')));
            // Even a window that is not built is given the test factory, so every module row can
            // be opened and checked.
            overrideModuleFactory(r.window, makeTestModule);
            g_titleAtCreation.clear();
            // Both are cleared so that a row with an empty title cannot pass on a value left by
            // the previous row.
            m_window->session().module_title.clear();
            m_window->openModule(r.window);
            QMdiSubWindow* opened = area()->activeSubWindow();
            QVERIFY2(opened, qPrintable(r.window));
            QCOMPARE(opened->objectName(), r.window);
            QCOMPARE(opened->windowTitle(), r.windowTitle);
            // The program code of the entry must reach the session before the module is made.
            QCOMPARE(m_window->session().cur_prog, r.code);
            QCOMPARE(g_titleAtCreation, r.title);
            closeAll();
            // Dropping the override for this row would also drop it for any window in kModules,
            // such as cur_baseF, which appears twice in the table. The loop restores all of them
            // for later rows and tests.
            overrideModuleFactory(r.window, nullptr);
            for (const QString& name : kModules)
                overrideModuleFactory(name, makeTestModule);
        }
        QVERIFY(m_window->menuBar()->findChild<QAction*>(u"N34Click"_s)->isEnabled()); // the trial balance
    }

    void rights_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<bool>("canAdd");
        QTest::addColumn<bool>("canDelete");

        // Each row names a window whose program code matches one seeded acctright row, or none for
        // cusinput1. The flags are what makeTestModule should record.
        QTest::newRow("empty u_view opens") << u"sysset"_s << true << true << false;
        QTest::newRow("u_view N refused") << u"Taccount"_s << false << false << false;
        QTest::newRow("lower-case y sets no flag") << u"custype"_s << true << false << false;
        QTest::newRow("no row refused") << u"cusinput1"_s << false << false << false;
    }

    void rights()
    {
        QFETCH(QString, window);
        QFETCH(bool, opens);
        QFETCH(bool, canAdd);
        QFETCH(bool, canDelete);
        // Switching to the clerk puts the rows seeded in initTestCase into effect for this open.
        m_window->session().cur_user = u"clerk"_s;
        QMdiSubWindow* sub = m_window->openModule(window);
        QCOMPARE(sub != nullptr, opens);
        // A refused window must leave the MDI area empty, not merely return nullptr.
        QCOMPARE(area()->subWindowList().size(), opens ? 1 : 0);
        if (opens) {
            QCOMPARE(g_rightsAtCreation.can_add, canAdd);
            QCOMPARE(g_rightsAtCreation.can_delete, canDelete);
            QCOMPARE(g_rightsAtCreation.can_save, true);
            QCOMPARE(g_rightsAtCreation.can_print, false);
            QCOMPARE(sub->objectName(), window);
            QVERIFY(m_messages->shown.isEmpty());
        } else {
            // A refusal shows exactly one message, with the caption and text checked here.
            QCOMPARE(m_messages->shown.size(), 1);
            QCOMPARE(m_messages->lastText(), u"\n\r沒有權限!"_s);
            QCOMPARE(m_messages->shown.last().caption, u"Confirm"_s);
        }
    }

    void limitOfEightWindows()
    {
        // The home page counts toward the limit: with it and seven modules, eight windows are
        // open.
        m_window->openHomePage();
        for (int i = 0; i < 7; ++i)
            QVERIFY(m_window->openModule(kModules.at(i)));
        QCOMPARE(area()->subWindowList().size(), 8);
        // The eighth module would be the ninth window, so it is refused with a message and the
        // count stays at eight.
        QCOMPARE(m_window->openModule(kModules.at(7)), nullptr);
        QCOMPARE(m_messages->lastText(), u"\n\r超過最大模組數!請先關閉其他模組"_s);
        QCOMPARE(area()->subWindowList().size(), 8);
        // The bar never shows more buttons than it has slots.
        QVERIFY(barCaptions().size() <= WindowBar::kSlots);
        // A voucher look-up meets the limit too.
        m_messages->clear();
        // openVoucher is refused by the same limit and must not record the voucher number it was
        // asked for.
        QCOMPARE(m_window->openVoucher(u"F240101001"_s), nullptr);
        QCOMPARE(m_messages->lastText(), u"\n\r超過最大模組數!請先關閉其他模組"_s);
        QVERIFY(m_window->session().open_voucher_no.isEmpty());
        // Closing one allows one more.
        QMdiSubWindow* second = area()->subWindowList().at(2);
        second->close();
        // The closed window is destroyed by a deferred delete, so the pending events are run
        // before counting; the count drops to seven.
        QTest::qWait(0);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(area()->subWindowList().size(), 7);
        QVERIFY(m_window->openModule(kModules.at(7)));
    }

    void duplicateBringsForward()
    {
        // The window bar lists windows most recently active first, as the captions checked here
        // and in windowBar show.
        QMdiSubWindow* first = m_window->openModule(u"sysset"_s);
        QVERIFY(m_window->openModule(u"custype"_s));
        QCOMPARE(area()->activeSubWindow()->objectName(), u"custype"_s);
        // Reset so that a second creation of sysset would show up as a changed value.
        g_rightsAtCreation = {};
        // Opening an already open window returns the existing sub-window and activates it instead
        // of creating another.
        QCOMPARE(m_window->openModule(u"sysset"_s), first);
        QCOMPARE(area()->subWindowList().size(), 2);
        QCOMPARE(area()->activeSubWindow(), first);
        QCOMPARE(g_rightsAtCreation.can_add, false); // nothing was created
        QCOMPARE(barCaptions().first(), u"公司設定"_s);
        // Both menu entries of the cashier settings lead to one window.
        QVERIFY(m_window->openModule(u"cur_baseF"_s));
        // Both menu actions name cur_baseF, so neither trigger adds a window; the count stays at
        // three.
        m_window->menuBar()->findChild<QAction*>(u"N45Click"_s)->trigger();
        m_window->menuBar()->findChild<QAction*>(u"N8Click"_s)->trigger();
        QCOMPARE(area()->subWindowList().size(), 3);
    }

    void moduleTitleHandedOver()
    {
        // The title handed over is the module-title column of the menu table, for example "應付票據"
        // for note2F.
        QVERIFY(m_window->openModule(u"note2F"_s));
        QCOMPARE(g_titleAtCreation, u"應付票據"_s);
        QVERIFY(m_window->openModule(u"cash1F"_s));
        QCOMPARE(g_titleAtCreation, u"銀行作業"_s);
    }

    void windowBar()
    {
        // Books without the row of a window give its button no caption.
        m_db->exec(u"delete from sampleright where form_name = 'shfinf'"_s);
        QMdiSubWindow* a = m_window->openModule(u"sysset"_s);
        m_window->openModule(u"custype"_s);
        QMdiSubWindow* c = m_window->openModule(u"shfinf"_s);
        QCOMPARE(barCaptions(), (QStringList { QString(), u"常用類別設定"_s, u"公司設定"_s }));
        const QList<QToolButton*> buttons = m_window->windowBar()->buttons();
        QCOMPARE(buttons.at(0)->objectName(), u"btn0"_s);
        // Buttons are 100 wide and laid side by side, so the third one starts at x 200.
        QCOMPARE(buttons.at(0)->width(), 100);
        QCOMPARE(buttons.at(2)->x(), 200);
        // The active window's button is the blue one; the others are black.
        QCOMPARE(textColour(buttons.at(0)), QColor(Qt::blue));
        QCOMPARE(textColour(buttons.at(1)), QColor(Qt::black));

        // A click brings its window forward and turns its button blue; the
        // places stay until the next rebuild.
        buttons.at(2)->click();
        // Button 2 holds sysset, so clicking it activates sysset. The buttons keep their order,
        // and only the colours change until the bar is rebuilt.
        QCOMPARE(area()->activeSubWindow(), a);
        QCOMPARE(textColour(buttons.at(2)), QColor(Qt::blue));
        QCOMPARE(textColour(buttons.at(0)), QColor(Qt::black));
        // The button without a row brings nothing forward.
        buttons.at(0)->click();
        QCOMPARE(area()->activeSubWindow(), a);

        // Closing rebuilds from index 0 with the first one blue.
        c->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(barCaptions().size(), 2);
        QCOMPARE(textColour(m_window->windowBar()->buttons().at(0)), QColor(Qt::blue));
        QVERIFY(!barCaptions().contains(QString()));

        // Opening the books gives every window its row again: the voucher
        // check, which shares its program code, and the navigator too.
        QVERIFY(addMissingWindowRows(m_db->books()).ok());
        c = m_window->openModule(u"shfinf"_s);
        m_window->openHomePage();
        QCOMPARE(barCaptions(), (QStringList { u"精靈"_s, u"傳票檢查"_s, u"公司設定"_s, u"常用類別設定"_s }));
        // Button 1 is now shfinf's, so the click must activate the reopened window.
        m_window->windowBar()->buttons().at(1)->click();
        QCOMPARE(area()->activeSubWindow(), c);
    }

    // Qt's own texts speak Traditional Chinese; the confirmation dialog's
    // single button stays "OK".
    void standardTextsInChinese()
    {
        // The translations are installed on the application object, and the checks below read the
        // texts Qt gives its standard buttons.
        QVERIFY(installQtTranslations(qApp));
        QDialogButtonBox buttons(QDialogButtonBox::Cancel | QDialogButtonBox::Yes | QDialogButtonBox::No);
        QCOMPARE(buttons.button(QDialogButtonBox::Cancel)->text(), u"取消"_s);
        // The Yes button's text may carry an accelerator, so only its first character without "&"
        // is compared.
        QCOMPARE(buttons.button(QDialogButtonBox::Yes)->text().remove(u'&').left(1), u"是"_s);

        QStringList shown;
        // inform blocks in a modal dialog, so this timer checks every 20 ms for an active message
        // box. It records the box's button texts, then accepts it so inform can return.
        QTimer answer;
        answer.setInterval(20);
        connect(&answer, &QTimer::timeout, this, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                answer.stop();
                for (QAbstractButton* b : box->buttons())
                    shown.append(b->text());
                box->accept();
            }
        });
        answer.start();
        // The test uses DialogMessages here rather than the scripted messages, so a real dialog is
        // shown.
        DialogMessages dialogs;
        dialogs.inform(m_window.get(), u"Confirm"_s, u"\n\r沒有權限!"_s, Messages::Icon::Question);
        QCOMPARE(shown, QStringList { u"OK"_s });
    }

    void voucherLookUpAsksBeforeSwitching()
    {
        QMdiSubWindow* first = m_window->openVoucher(u"F240101001"_s);
        QVERIFY(first);
        QCOMPARE(m_window->session().open_voucher_no, u"F240101001"_s);
        QPointer<QMdiSubWindow> old(first);
        // The scripted answer declines the switch: no window is returned, the question text is
        // recorded, and the first voucher window survives.
        m_messages->answers = { false };
        QCOMPARE(m_window->openVoucher(u"F240101002"_s), nullptr);
        QCOMPARE(m_messages->lastText(), u"單據已開啟確定要切換嗎?"_s);
        QVERIFY(old);
        // Accepting replaces the old window: the QPointer goes null once it is deleted, one window
        // remains, and the session holds the new number.
        m_messages->answers = { true };
        QVERIFY(m_window->openVoucher(u"F240101003"_s));
        QVERIFY(!old);
        QCOMPARE(area()->subWindowList().size(), 1);
        QCOMPARE(m_window->session().open_voucher_no, u"F240101003"_s);
    }

    // The reserved vouchers are looked up in the modules that own them.
    void reservedVoucherLookUps_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("window");
        // Each number must open the named window.
        QTest::newRow("opening") << u"0000000000"_s << u"finc_setF"_s;
        QTest::newRow("closing") << u"F249999999"_s << u"finc_closeF"_s;
        QTest::newRow("ordinary") << u"F240101001"_s << u"fincF"_s;
    }

    void reservedVoucherLookUps()
    {
        QFETCH(QString, number);
        QFETCH(QString, window);
        QMdiSubWindow* sub = m_window->openVoucher(number);
        QVERIFY(sub);
        QCOMPARE(sub->objectName(), window);
    }

    void homePage()
    {
        m_window->openHomePage();
        // The navigator is the only window, so it is first in the list; its name is also recorded
        // as the session's flow form.
        QMdiSubWindow* home = area()->subWindowList().first();
        QCOMPARE(home->objectName(), u"flowimageA"_s);
        QCOMPARE(m_window->session().flow_form, u"flowimageA"_s);
        QVERIFY(home->isMaximized());
        QMdiSubWindow* module = m_window->openModule(u"sysset"_s);
        // "回主頁" brings the existing navigator forward and creates nothing.
        m_window->goHome(module->widget());
        QCOMPARE(area()->subWindowList().size(), 2);
        QCOMPARE(area()->activeSubWindow(), home);
        // Closing it minimizes it; "回主頁" restores it maximized.
        home->close();
        QVERIFY(home->isMinimized());
        QCOMPARE(area()->subWindowList().size(), 2);
        m_window->goHome(module->widget());
        QVERIFY(home->isMaximized());
    }

    void fullNavigatorBelongsToItsModule()
    {
        QMdiSubWindow* module = m_window->openModule(u"sysset"_s);
        // When no home page is open, goHome from a module opens the full navigator, "flowimage",
        // with 19 steps, instead of the home page.
        m_window->goHome(module->widget());
        QCOMPARE(area()->subWindowList().size(), 2);
        QPointer<QMdiSubWindow> full(area()->activeSubWindow());
        QCOMPARE(full->objectName(), u"flowimage"_s);
        QCOMPARE(m_window->session().flow_form, u"flowimage"_s);
        auto* nav = qobject_cast<NavigatorWindow*>(full->widget());
        QCOMPARE(nav->findChildren<StepImage*>().size(), 19);
        // A step whose module is not built is greyed and says so, and opens
        // nothing; one that is built is not. The registry decides.
        for (StepImage* step : nav->findChildren<StepImage*>()) {
            const bool built = isModuleBuilt(step->step().windowName);
            QCOMPARE(step->isEnabled(), built);
            QCOMPARE(step->toolTip(), built ? step->step().caption : u"「%1」尚未提供"_s.arg(step->step().caption));
            if (!built) {
                nav->openStep(step);
                QCOMPARE(area()->subWindowList().size(), 2);
            }
        }
        QVERIFY(nav->stepImage(u"Image3"_s)->isEnabled());

        // The beginner's page mentions only what the program has.
        QFile page(nav->beginnersPage());
        QVERIFY(page.open(QIODevice::ReadOnly));
        const QString html = QString::fromUtf8(page.readAll());
        QVERIFY(html.contains(u"會計傳票 → 傳票登錄"_s));
        QCOMPARE(html.contains(u"會計傳票 → 財務結轉"_s), isModuleBuilt(u"finc_closeF"_s));
        QCOMPARE(html.contains(u"出納管理 → 往來銀行"_s), isModuleBuilt(u"cur_bankF"_s));
        // The full navigator is deleted with the module that opened it; QTRY_VERIFY waits until
        // the pending delete has run.
        module->close();
        QTRY_VERIFY(!full);
    }

    void navigatorSteps()
    {
        m_window->openHomePage();
        auto* nav = qobject_cast<NavigatorWindow*>(area()->subWindowList().first()->widget());
        QVERIFY(nav);
        // The home navigator has 10 steps; Image2 is not among them.
        QCOMPARE(nav->findChildren<StepImage*>().size(), 10);
        StepImage* a = nav->stepImage(u"Image8"_s);
        StepImage* b = nav->stepImage(u"Image6"_s);
        QVERIFY(a && b);
        QVERIFY(!nav->stepImage(u"Image2"_s)); // hidden in the accounting chart
        // Highlighting one step changes its picture, and moving the highlight to another step
        // restores the first step's picture exactly.
        const QImage normalA = a->pixmap().toImage();
        nav->highlight(a);
        QCOMPARE(nav->highlighted(), a);
        const QImage highlightedA = a->pixmap().toImage();
        nav->highlight(b);
        QCOMPARE(nav->highlighted(), b);
        QCOMPARE(a->pixmap().toImage(), normalA);
        // If a message was shown, the pictures could not be loaded, so the plain and highlighted
        // images cannot be compared.
        if (!m_messages->shown.isEmpty())
            QSKIP("the navigator pictures are not laid beside the tests");
        QVERIFY(highlightedA != normalA);

        // A click opens the module; a click on an open module brings it forward.
        QMdiSubWindow* customers = nullptr;
        // Image8 opens cusinput1. After sysset is opened on top, a second click on Image8
        // activates the existing window, and three windows remain: the home page, customers and
        // sysset.
        QTest::mouseClick(a, Qt::LeftButton);
        customers = area()->activeSubWindow();
        QCOMPARE(customers->objectName(), u"cusinput1"_s);
        m_window->openModule(u"sysset"_s);
        QTest::mouseClick(a, Qt::LeftButton);
        QCOMPARE(area()->activeSubWindow(), customers);
        QCOMPARE(area()->subWindowList().size(), 3);
    }
};

// Creates the application object Qt Test needs and runs every private slot in order, with init and
// cleanup around each one.
QTEST_MAIN(TestShell)
#include "tst_shell.moc"
