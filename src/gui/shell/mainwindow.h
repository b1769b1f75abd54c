#pragma once

#include "core/app/helpmenu.h"
#include "gui/shell/shell.h"

#include <QMainWindow>
#include <QPointer>

class QDate;
class QLabel;
class QMdiArea;
class QMenu;

namespace korvessa {

class WindowBar;

// The main window "企業Korvessa": a fixed multi-document frame with the menu
// of every module, the window bar along its bottom, and the protocol by
// which every module is opened (limit, duplicate, rights, window bar).
class MainWindow : public QMainWindow, public Shell {
    Q_OBJECT

public:
    static constexpr int kMaxChildren = 8;

    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // Start-up after the window exists: the sign-in and the login state.
    // False when the user left the login with "離開".
    bool signIn();

    // Creates the accounting navigator, the home page.
    void openHomePage();

    Session& session() override { return m_session; }
    QSqlDatabase books() const override;
    QMdiArea* mdiArea() const override { return m_area; }
    QMdiSubWindow* openModule(const QString& windowName, QObject* owner = nullptr) override;
    QMdiSubWindow* openVoucher(const QString& voucherNo, QObject* owner = nullptr) override;
    void goHome(QWidget* from) override;
    void rebuildWindowBar() override;
    void quit() override;

    WindowBar* windowBar() const { return m_bar; }

    // Start-up before the login: the news window, modally, when `today` is
    // the first of a month. Whether it was shown.
    bool showNewsIfDue(const QDate& today);

    // The entries that reach outside the books: "&線上更新", "&資料備份" and the
    // help menu.
    void openUpdatePage();
    // Asks first when a module holds unsaved changes (they are lost), then
    // starts korvessa-backup from the program folder and ends the program;
    // a missing backup program is reported and the program goes on.
    void startBackup();
    void showAbout();
    void openManual(helpmenu::Manual manual);
    // Where korvessa-backup is looked for: the program's own folder unless
    // a test says otherwise.
    void setProgramFolder(const QString& folder) { m_programFolder = folder; }

    // Shows a window as a child window and ties its release to the window bar.
    QMdiSubWindow* addChild(QWidget* widget, const QString& windowName, const QString& title, QObject* owner);

    // Closing asks "確定要離開嗎?"; the login's "離開" and a forced end do not.
    void quitWithoutAsking();

    // The status bar: the company and the signed-in user of the login state.
    void showSignedIn();
    QLabel* companyLabel() const { return m_companyLabel; }
    QLabel* userLabel() const { return m_userLabel; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildMenus();
    // The limit and duplicate check; returns false to stop the opener, with
    // `existing` set when an open window was brought forward.
    bool checkChild(QMdiSubWindow** existing);
    // The switch check of the voucher look-ups.
    bool checkChild1();
    bool checkRights();
    QMdiSubWindow* createModule(QObject* owner);
    // Closes every child window, modules first (the active one first), the
    // navigators last, while the books are still open.
    void closeChildren();

    Session m_session;
    QMdiArea* m_area;
    WindowBar* m_bar;
    QLabel* m_companyLabel = nullptr;
    QLabel* m_userLabel = nullptr;
    bool m_leaving = false;
    QString m_programFolder;
};

} // namespace korvessa
