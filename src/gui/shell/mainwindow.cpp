#include "gui/shell/mainwindow.h"

#include "core/app/login.h"
#include "core/app/rights.h"
#include "core/db/audit.h"
#include "core/db/database.h"
#include "core/ledger/vouchers.h"
#include "gui/shell/aboutdialog.h"
#include "gui/shell/application.h"
#include "gui/shell/logindialog.h"
#include "gui/shell/messages.h"
#include "gui/shell/moduleregistry.h"
#include "gui/shell/modulewindow.h"
#include "gui/shell/navigatorwindow.h"
#include "gui/shell/newswindow.h"
#include "gui/shell/windowbar.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QProcess>
#include <QScreen>
#include <QSet>
#include <QStatusBar>
#include <QVBoxLayout>

namespace korvessa {

using namespace Qt::StringLiterals;

namespace {

constexpr int kClientWidth = 792;
constexpr int kClientHeight = 598;

QString withoutTrailingSeparator(QString path)
{
    while (path.size() > 1 && (path.endsWith(u'/') || path.endsWith(u'\\')))
        path.chop(1);
    return path;
}

} // namespace

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent)
{
    setObjectName(u"MainForm"_s);
    setWindowTitle(u"企業Korvessa"_s);
    setAttribute(Qt::WA_DeleteOnClose, false);
    m_session.app_dir = withoutTrailingSeparator(QDir::currentPath());
    m_programFolder = QCoreApplication::applicationDirPath();

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_area = new QMdiArea(central);
    m_area->setObjectName(u"mdiArea"_s);
    m_area->setBackground(QColor(128, 128, 128));
    m_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_bar = new WindowBar(m_area, central);
    m_bar->setDatabase(books());
    layout->addWidget(m_area, 1);
    layout->addWidget(m_bar);
    setCentralWidget(central);

    buildMenus();
    setWindowIcon(programIcon());
    // Changes are recorded in the audit trail under the program of the
    // window being worked in.
    connect(m_area, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* sub) {
        const ModuleEntry* entry = sub ? findModule(sub->objectName()) : nullptr;
        audit::setProgram(books(), entry ? entry->program->programCode : QString());
    });

    QStatusBar* status = statusBar();
    status->setObjectName(u"StatusBar1"_s);
    status->setSizeGripEnabled(false);
    m_companyLabel = new QLabel(status);
    m_companyLabel->setObjectName(u"companyLabel"_s);
    m_userLabel = new QLabel(status);
    m_userLabel->setObjectName(u"userLabel"_s);
    status->addWidget(m_companyLabel);
    status->addWidget(m_userLabel);
    showSignedIn();

    // A fixed frame: the client area between the menu bar and the status
    // bar is 792 x 598.
    setFixedSize(kClientWidth, kClientHeight + menuBar()->sizeHint().height() + status->sizeHint().height());
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    if (QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());

    Shell::install(this);
}

MainWindow::~MainWindow()
{
    // The area activates other windows while the base class closes its
    // children; nothing of this object may be reached from then on.
    disconnect(m_area, nullptr, this, nullptr);
    if (Shell::instance() == this)
        Shell::install(nullptr);
}

QSqlDatabase MainWindow::books() const { return QSqlDatabase::database(QString::fromLatin1(kMainConnection), false); }

void MainWindow::buildMenus()
{
    // The entries that open no module, by their handler's name.
    const QHash<QString, std::function<void()>> handlers = {
        { u"N12Click"_s, [this] { openUpdatePage(); } },
        { u"N20Click"_s, [this] { startBackup(); } },
        { u"HelpAbout1Execute"_s, [this] { showAbout(); } },
        { u"N5Click"_s, [this] { openManual(helpmenu::Manual::Notes); } },
        { u"N40Click"_s, [this] { openManual(helpmenu::Manual::Accounting); } },
    };
    auto hook = [&handlers, this](QAction* a, const ProgramEntry& p) {
        const auto handler = handlers.constFind(p.handler);
        if (handler == handlers.constEnd())
            return false;
        a->setEnabled(true);
        a->setToolTip({});
        connect(a, &QAction::triggered, this, *handler);
        return true;
    };
    QMenuBar* bar = menuBar();
    bar->setObjectName(u"MainMenu1"_s);
    QHash<QString, QMenu*> menus;
    for (const ModuleEntry& entry : moduleEntries()) {
        const ProgramEntry& p = *entry.program;
        if (p.topLevel) {
            QAction* a = bar->addAction(p.caption);
            a->setObjectName(p.handler);
            a->setEnabled(false);
            a->setToolTip(notBuiltHint(p.plainCaption()));
            hook(a, p);
            continue;
        }
        QMenu*& menu = menus[p.menu];
        if (!menu) {
            menu = bar->addMenu(p.menu);
            menu->setObjectName(p.menu);
            menu->setToolTipsVisible(true);
        }
        if (p.isSeparator()) {
            menu->addSeparator();
            continue;
        }
        QAction* a = menu->addAction(p.caption);
        a->setObjectName(p.handler);
        a->setEnabled(entry.built());
        if (!entry.built())
            a->setToolTip(notBuiltHint(p.plainCaption()));
        if (!p.opensModule())
            hook(a, p);
        if (p.opensModule()) {
            const QString name = p.windowName;
            connect(a, &QAction::triggered, this, [this, name] { openModule(name); });
        }
    }
    QSet<QString> separated;
    for (const ModuleEntry& entry : ownModuleEntries()) {
        const ProgramEntry& p = *entry.program;
        QMenu* menu = menus.value(p.menu);
        if (!menu)
            continue;
        if (!separated.contains(p.menu)) {
            separated.insert(p.menu);
            menu->addSeparator();
        }
        QAction* a = menu->addAction(p.caption);
        a->setObjectName(p.handler);
        a->setEnabled(entry.built());
        const QString name = p.windowName;
        connect(a, &QAction::triggered, this, [this, name] { openModule(name); });
    }
}

bool MainWindow::signIn()
{
    {
        LoginDialog login(books(), this);
        if (login.exec() != QDialog::Accepted) {
            m_leaving = true;
        }
    }
    const RememberedLogin last = rememberedLogin();
    m_session.cur_comp = last.comp;
    m_session.cur_user = last.user;
    auto name = userDisplayName(books(), m_session.cur_user);
    m_session.cur_username = name ? *name : QString();
    audit::setActor(books(), m_session.cur_user, {});
    if (!name && !m_leaving)
        Messages::instance().refuse(this, name.refusal());
    showSignedIn();
    return !m_leaving;
}

void MainWindow::showSignedIn()
{
    m_companyLabel->setText(u"公司別：%1"_s.arg(m_session.cur_comp));
    const QString user = m_session.cur_username.isEmpty()
        ? m_session.cur_user
        : u"%1 %2"_s.arg(m_session.cur_user, m_session.cur_username);
    m_userLabel->setText(u"使用者：%1"_s.arg(user));
}

void MainWindow::openHomePage()
{
    auto* nav = new NavigatorWindow(NavigatorKind::Accounting);
    QMdiSubWindow* sub = addChild(nav, nav->objectName(), u"精靈"_s, nullptr);
    sub->showMaximized();
    rebuildWindowBar();
}

QMdiSubWindow* MainWindow::addChild(QWidget* widget, const QString& windowName, const QString& title, QObject* owner)
{
    QMdiSubWindow* sub = m_area->addSubWindow(widget);
    sub->setObjectName(windowName);
    sub->setWindowIcon(programIcon());
    sub->setWindowTitle(title.isEmpty() ? widget->windowTitle() : title);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    connect(sub, &QObject::destroyed, this, [this](QObject* gone) {
        if (!m_leaving)
            m_bar->rebuild(gone);
    });
    if (owner) {
        QPointer<QMdiSubWindow> guarded(sub);
        // Freed with its owner, whatever it would do when closed.
        connect(owner, &QObject::destroyed, sub, [guarded] {
            if (guarded)
                guarded->deleteLater();
        });
    }
    sub->show();
    focusModuleWindow(sub);
    return sub;
}

bool MainWindow::checkChild(QMdiSubWindow** existing)
{
    *existing = nullptr;
    const QList<QMdiSubWindow*> windows = m_area->subWindowList();
    if (windows.size() >= kMaxChildren) {
        Messages::instance().refuse(this, Refusal::confirm(u"\n\r超過最大模組數!請先關閉其他模組"_s));
        return false;
    }
    for (QMdiSubWindow* w : windows) {
        if (w->objectName() == m_session.cur_form) {
            w->showMaximized();
            focusModuleWindow(w);
            rebuildWindowBar();
            *existing = w;
            return false;
        }
    }
    return true;
}

bool MainWindow::checkChild1()
{
    for (QMdiSubWindow* w : m_area->subWindowList()) {
        if (w->objectName() != m_session.cur_form)
            continue;
        if (!Messages::instance().ask(this, u"調閱確認"_s, u"單據已開啟確定要切換嗎?"_s, Messages::Icon::Warning))
            return false;
        // Free the old window now, so that the new one does not meet it.
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        w->close();
        delete w;
    }
    // The look-ups bypass the duplicate check but not the limit: the bar has
    // room for eight windows only.
    if (m_area->subWindowList().size() >= kMaxChildren) {
        Messages::instance().refuse(this, Refusal::confirm(u"\n\r超過最大模組數!請先關閉其他模組"_s));
        return false;
    }
    return true;
}

bool MainWindow::checkRights()
{
    auto rights = checkRight(books(), m_session.cur_user, m_session.cur_prog);
    if (!rights) {
        Messages::instance().refuse(this, rights.refusal());
        return false;
    }
    m_session.rights = *rights;
    return true;
}

QMdiSubWindow* MainWindow::createModule(QObject* owner)
{
    const ModuleEntry* entry = findModule(m_session.cur_form);
    if (!entry || !entry->built())
        return nullptr;
    QWidget* widget = entry->factory();
    widget->setObjectName(m_session.cur_form);
    QMdiSubWindow* sub = addChild(widget, m_session.cur_form, entry->program->windowTitle, owner);
    rebuildWindowBar();
    return sub;
}

QMdiSubWindow* MainWindow::openModule(const QString& windowName, QObject* owner)
{
    const ModuleEntry* entry = findModule(windowName);
    if (!entry)
        return nullptr;
    m_session.cur_form = windowName;
    if (!entry->program->moduleTitle.isEmpty())
        m_session.module_title = entry->program->moduleTitle;
    QMdiSubWindow* existing = nullptr;
    if (!checkChild(&existing))
        return existing;
    m_session.cur_prog = entry->program->programCode;
    if (!checkRights())
        return nullptr;
    return createModule(owner);
}

QMdiSubWindow* MainWindow::openVoucher(const QString& voucherNo, QObject* owner)
{
    // The opening and the closing vouchers are edited only by their own
    // modules, which show the voucher handed over.
    const QString ownerCode = vouchers::reservedOwner(voucherNo);
    if (const ProgramEntry* program = ownerCode.isEmpty() ? nullptr : findProgramByCode(ownerCode)) {
        m_session.open_voucher_no = voucherNo;
        QMdiSubWindow* sub = openModule(program->windowName, owner);
        m_session.open_voucher_no.clear();
        return sub;
    }
    m_session.open_voucher_no = voucherNo;
    m_session.cur_form = u"fincF"_s;
    m_session.cur_prog = u"C201"_s;
    QMdiSubWindow* sub = nullptr;
    if (checkChild1() && checkRights())
        sub = createModule(owner);
    // A refused look-up must not leave its voucher for the next opening.
    if (!sub)
        m_session.open_voucher_no.clear();
    return sub;
}

bool MainWindow::showNewsIfDue(const QDate& today)
{
    if (!helpmenu::newsDue(today))
        return false;
    NewsWindow news(helpmenu::newsPageUrl(), helpmenu::newsTimeoutMs(), this);
    news.exec();
    return true;
}

void MainWindow::openUpdatePage()
{
    const QUrl page = helpmenu::updatePageUrl();
    if (!QDesktopServices::openUrl(page))
        Messages::instance().inform(this, u"線上更新"_s,
            u"無法開啟網頁瀏覽器。\n請自行開啟 %1"_s.arg(page.toDisplayString()), Messages::Icon::Warning);
}

void MainWindow::startBackup()
{
    QStringList changing;
    for (QMdiSubWindow* w : m_area->subWindowList()) {
        if (auto* module = qobject_cast<ModuleWindow*>(w->widget()); module && module->isChanging())
            changing << w->windowTitle();
    }
    if (!changing.isEmpty()
        && !Messages::instance().ask(this, u"資料備份"_s,
            u"「%1」還有尚未存檔的資料。\n資料備份會結束程式，這些資料將不會存檔。確定要繼續嗎?"_s.arg(
                changing.join(u"」、「"_s)),
            Messages::Icon::Warning))
        return;
    const QString program = helpmenu::backupProgramPath(m_programFolder);
    if (!QFileInfo(program).isExecutable()) {
        Messages::instance().inform(this, u"資料備份"_s,
            u"找不到備份程式：%1"_s.arg(QDir::toNativeSeparators(program)), Messages::Icon::Error);
        return;
    }
    if (!QProcess::startDetached(program, {}, m_session.app_dir)) {
        Messages::instance().inform(this, u"資料備份"_s,
            u"無法啟動備份程式：%1"_s.arg(QDir::toNativeSeparators(program)), Messages::Icon::Error);
        return;
    }
    // The backup program works on the books alone: this program ends.
    quit();
}

void MainWindow::showAbout()
{
    AboutDialog about(books(), this);
    about.exec();
}

void MainWindow::openManual(helpmenu::Manual manual)
{
    const QString path = helpmenu::manualPath(m_session.app_dir, manual);
    const QString title = helpmenu::manualTitle(manual);
    if (!QFileInfo(path).isFile()) {
        Messages::instance().inform(this, title,
            u"找不到%1：%2"_s.arg(title, QDir::toNativeSeparators(path)), Messages::Icon::Warning);
        return;
    }
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        Messages::instance().inform(this, title,
            u"無法開啟網頁瀏覽器。\n請自行開啟 %1"_s.arg(QDir::toNativeSeparators(path)), Messages::Icon::Warning);
}

void MainWindow::goHome(QWidget* from)
{
    for (QMdiSubWindow* w : m_area->subWindowList()) {
        if (!m_session.flow_form.isEmpty() && w->objectName() == m_session.flow_form) {
            w->showMaximized();
            focusModuleWindow(w);
            return;
        }
    }
    auto* nav = new NavigatorWindow(NavigatorKind::Full);
    QMdiSubWindow* sub = addChild(nav, nav->objectName(), u"精靈"_s, from ? moduleWindowOf(from) : nullptr);
    sub->showMaximized();
}

void MainWindow::rebuildWindowBar()
{
    if (!m_area->subWindowList().isEmpty())
        m_bar->rebuild();
}

void MainWindow::quitWithoutAsking()
{
    m_leaving = true;
    close();
}

void MainWindow::quit()
{
    // Later, from the event loop: the caller may be a button of a window
    // the closing frees.
    QMetaObject::invokeMethod(this, &MainWindow::quitWithoutAsking, Qt::QueuedConnection);
}

void MainWindow::closeChildren()
{
    QList<QMdiSubWindow*> windows = windowsTopFirst(m_area, nullptr);
    // The navigators last: a module may belong to one.
    std::stable_partition(windows.begin(), windows.end(),
        [](QMdiSubWindow* w) { return !qobject_cast<NavigatorWindow*>(w->widget()); });
    for (const QPointer<QMdiSubWindow>& w : QList<QPointer<QMdiSubWindow>>(windows.begin(), windows.end())) {
        if (!w)
            continue; // went with its owner
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        w->close();
        delete w.data();
    }
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (!m_leaving && !Messages::instance().confirmExit(this)) {
        event->ignore();
        return;
    }
    m_leaving = true;
    closeChildren();
    event->accept();
}

} // namespace korvessa
