#include "core/app/helpmenu.h"
#include "core/db/database.h"
#include "gui/shell/aboutdialog.h"
#include "gui/shell/backupwindow.h"
#include "gui/shell/mainwindow.h"
#include "gui/shell/messages.h"
#include "gui/shell/moduleregistry.h"
#include "gui/shell/modulewindow.h"
#include "gui/shell/newswindow.h"
#include "support/testdatabase.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTextBrowser>
#include <QtTest>

using namespace korvessa;
using namespace korvessa::test;
using namespace Qt::StringLiterals;

// Records the addresses the program hands to the desktop instead of
// starting a browser.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public Q_SLOTS:
    void open(const QUrl& url) { opened.append(url); }
};

namespace {

// A web server on 127.0.0.1 that answers every request with `page`, or
// never answers when `page` is empty (a network that swallows the request).
class LocalServer : public QTcpServer {
public:
    explicit LocalServer(QByteArray page)
        : m_page(std::move(page))
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    s->readAll();
                    if (m_page.isEmpty())
                        return;
                    s->write("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nConnection: close\r\n"
                             "Content-Length: "
                        + QByteArray::number(m_page.size()) + "\r\n\r\n" + m_page);
                    s->disconnectFromHost();
                });
            }
        });
        listen(QHostAddress::LocalHost);
    }
    QString url() const { return u"http://127.0.0.1:%1/vaduvoza/dm/hot.htm"_s.arg(serverPort()); }

private:
    QByteArray m_page;
};

bool g_changing = false;

QWidget* makeEditingModule()
{
    auto* w = new ModuleWindow;
    w->setExitQuestion([] { return g_changing; });
    return w;
}

void writeFile(const QString& path, const QByteArray& bytes, QFile::Permissions permissions = {})
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    if (permissions)
        f.setPermissions(permissions);
}

} // namespace

class TestHelpMenu : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<MainWindow> m_window;
    std::unique_ptr<ScriptedMessages> m_messages;
    QTemporaryDir m_settings;
    UrlRecorder m_urls;

    void trigger(const QString& handler)
    {
        QAction* a = m_window->menuBar()->findChild<QAction*>(handler);
        QVERIFY2(a && a->isEnabled(), qPrintable(handler));
        a->trigger();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settings.path());
        m_db = TestDatabase::create(true, QString::fromLatin1(kMainConnection));
        QVERIFY(m_db);
        for (const QString& scheme : { u"http"_s, u"https"_s, u"file"_s })
            QDesktopServices::setUrlHandler(scheme, &m_urls, "open");
    }

    void init()
    {
        QSettings(u"vaduvoza"_s, u"zedodo"_s).remove(u"web"_s);
        m_urls.opened.clear();
        m_messages = std::make_unique<ScriptedMessages>();
        m_window = std::make_unique<MainWindow>();
        m_window->session().cur_user = u"admin"_s;
        m_window->session().cur_comp = u"示範公司"_s;
        m_window->session().app_dir = m_db->workDir();
        m_window->show();
    }

    void cleanup()
    {
        m_window.reset();
        m_messages.reset();
        overrideModuleFactory(u"fincF"_s, nullptr);
    }

    void cleanupTestCase()
    {
        for (const QString& scheme : { u"http"_s, u"https"_s, u"file"_s })
            QDesktopServices::unsetUrlHandler(scheme);
        m_db.reset();
    }

    // The news window shows on the first of a month only, fetches its page
    // while it is up, and says so plainly when the page does not come.
    void newsAtStartUp_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QByteArray>("page"); // empty: the server never answers
        QTest::addColumn<QString>("shows"); // what the window shows; empty when it is not shown
        QTest::newRow("1st, page served") << QDate(2026, 12, 1) << QByteArray("<h1>十二月新功能</h1>")
                                          << u"十二月新功能"_s;
        QTest::newRow("1st, no answer") << QDate(2027, 1, 1) << QByteArray() << u"目前無法連上最新消息的網頁"_s;
        QTest::newRow("2nd") << QDate(2026, 12, 2) << QByteArray("<h1>x</h1>") << QString();
        QTest::newRow("31st") << QDate(2026, 12, 31) << QByteArray("<h1>x</h1>") << QString();
    }

    void newsAtStartUp()
    {
        QFETCH(QDate, today);
        QFETCH(QByteArray, page);
        QFETCH(QString, shows);
        LocalServer server(page);
        QVERIFY(server.isListening());
        QSettings settings(u"vaduvoza"_s, u"zedodo"_s);
        settings.setValue(u"web/news_url"_s, server.url());
        settings.setValue(u"web/news_timeout_ms"_s, 300);
        settings.sync();
        QString seen;
        QString title;
        QTimer::singleShot(0, [&] {
            auto* news = qobject_cast<NewsWindow*>(QApplication::activeModalWidget());
            if (!news)
                return;
            title = news->windowTitle();
            QTRY_VERIFY_WITH_TIMEOUT(news->isSettled(), 10000);
            seen = news->browser()->toPlainText();
            news->reject();
        });
        const bool shown = m_window->showNewsIfDue(today);
        QCOMPARE(shown, !shows.isEmpty());
        if (!shown)
            return;
        QCOMPARE(title, u"最新消息"_s);
        QVERIFY2(seen.contains(shows), qPrintable(seen));
    }

    // The update entry opens the maker's page, or the address in the settings.
    void updatePage()
    {
        trigger(u"N12Click"_s);
        QCOMPARE(m_urls.opened.size(), 1);
        QCOMPARE(m_urls.opened.at(0).path(), u"/vaduvoza/service/update.asp"_s);
        QCOMPARE(QUrlQuery(m_urls.opened.at(0)).queryItemValue(u"Keyword"_s), u"Korvessa系列"_s);
        QSettings(u"vaduvoza"_s, u"zedodo"_s).setValue(u"web/server"_s, u"https://mirror.example.tw/"_s);
        trigger(u"N12Click"_s);
        QCOMPARE(m_urls.opened.at(1).host(), u"mirror.example.tw"_s);
        QVERIFY(m_messages->shown.isEmpty());
    }

    // Each manual opens in the browser; a missing one is reported.
    void manuals_data()
    {
        QTest::addColumn<QString>("handler");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("title");
        QTest::newRow("票據手冊") << u"N5Click"_s << u"票據Korvessa說明.html"_s << u"票據手冊"_s;
        QTest::newRow("會計手冊") << u"N40Click"_s << u"會計Korvessa說明.html"_s << u"會計手冊"_s;
    }

    void manuals()
    {
        QFETCH(QString, handler);
        QFETCH(QString, file);
        QFETCH(QString, title);
        QTemporaryDir app;
        m_window->session().app_dir = app.path();
        trigger(handler);
        QVERIFY(m_urls.opened.isEmpty());
        QCOMPARE(m_messages->shown.size(), 1);
        QVERIFY2(m_messages->lastText().startsWith(u"找不到"_s + title), qPrintable(m_messages->lastText()));

        writeFile(app.filePath(u"help/"_s + file), "<html><body>手冊</body></html>");
        m_messages->clear();
        trigger(handler);
        QVERIFY(m_messages->shown.isEmpty());
        QCOMPARE(m_urls.opened, QList<QUrl> { QUrl::fromLocalFile(app.filePath(u"help/"_s + file)) });
    }

    // The about box names the program, its version and build day, the books
    // in use and the licences of what it ships; Enter closes it.
    void about()
    {
        QStringList texts;
        QTimer::singleShot(0, [&] {
            auto* about = qobject_cast<AboutDialog*>(QApplication::activeModalWidget());
            if (!about)
                return;
            for (const QString& name : { u"ProductName"_s, u"Version"_s, u"Books"_s, u"Licences"_s })
                texts << about->findChild<QLabel*>(name)->text();
            QTest::keyClick(about, Qt::Key_Return);
        });
        trigger(u"HelpAbout1Execute"_s);
        QCOMPARE(texts.size(), 4);
        QVERIFY(texts.at(0).contains(u"企業Korvessa"_s));
        QVERIFY(texts.at(1).contains(helpmenu::programVersion()));
        QVERIFY(QDate::fromString(helpmenu::buildDate(), u"yyyy/MM/dd"_s).isValid());
        QVERIFY(texts.at(1).contains(helpmenu::buildDate()));
        const QString books = m_db->books().databaseName();
        QVERIFY2(texts.at(2).contains(QDir::toNativeSeparators(QDir::cleanPath(books))), qPrintable(texts.at(2)));
        for (const QString& part : { u"Qt"_s, u"LGPL"_s, u"郵遞區號"_s, u"MIT"_s, u"Noto Sans CJK"_s, u"Open Font License"_s })
            QVERIFY2(texts.at(3).contains(part), qPrintable(part));
    }

    // "&資料備份": a missing backup program is reported and the program goes
    // on; held changes are asked about first; otherwise the backup program
    // starts in the working folder and this program ends.
    void backupEntry_data()
    {
        QTest::addColumn<bool>("program");
        QTest::addColumn<bool>("changing");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<bool>("started");
        QTest::newRow("missing program") << false << false << true << false;
        QTest::newRow("nothing held") << true << false << true << true;
        QTest::newRow("held changes, go on") << true << true << true << true;
        QTest::newRow("held changes, stay") << true << true << false << false;
    }

    void backupEntry()
    {
        QFETCH(bool, program);
        QFETCH(bool, changing);
        QFETCH(bool, answer);
        QFETCH(bool, started);
        QTemporaryDir folder;
        QTemporaryDir work;
        m_window->setProgramFolder(folder.path());
        m_window->session().app_dir = work.path();
        if (program) {
            writeFile(folder.filePath(u"korvessa-backup"_s), "#!/bin/sh\npwd > started.txt\n",
                QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        g_changing = changing;
        overrideModuleFactory(u"fincF"_s, makeEditingModule);
        QVERIFY(m_window->openModule(u"fincF"_s));
        m_messages->answers = { answer };

        trigger(u"N20Click"_s);
        QCoreApplication::processEvents();
        QCOMPARE(m_messages->shown.size(), (changing ? 1 : 0) + (program ? 0 : 1));
        if (changing)
            QVERIFY(m_messages->shown.first().text.contains(u"「會計傳票登錄」"_s));
        if (!program)
            QVERIFY2(m_messages->lastText().contains(u"找不到備份程式"_s), qPrintable(m_messages->lastText()));
        if (started) {
            QTRY_VERIFY(QFile::exists(work.filePath(u"started.txt"_s)));
            QTRY_VERIFY(!m_window->isVisible());
        } else {
            QTest::qWait(50);
            QVERIFY(m_window->isVisible());
            QVERIFY(!QFile::exists(work.filePath(u"started.txt"_s)));
        }
    }

    // korvessa-backup's window: 備份 by its Alt key lists the dated file it
    // made; a restore asks first, and a file that is no backup is refused.
    void backupWindow()
    {
        writeFile(m_db->workDir() + u"/link.txt"_s, "2,x,x,x,x,\r\n");
        BackupWindow window(m_db->workDir());
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QWidget* focus = QApplication::focusWidget();
        QVERIFY(focus && window.isAncestorOf(focus));
        QTest::keyClick(focus, Qt::Key_B, Qt::AltModifier);
        // A button's Alt key clicks it a moment later, as it shows itself pressed.
        QTRY_VERIFY(window.log()->toPlainText().contains(u"已備份到"_s) || window.log()->toPlainText().contains(u"失敗"_s));
        const QString log = window.log()->toPlainText();
        QVERIFY2(log.contains(u"已備份到"_s), qPrintable(log));
        const QStringList made = QDir(m_db->workDir() + u"/backup"_s).entryList({ u"basedb-*.db"_s });
        QCOMPARE(made.size(), 1);
        const QString file = m_db->workDir() + u"/backup/"_s + made.first();

        m_messages->answers = { false };
        window.restoreFrom(file);
        QCOMPARE(m_messages->shown.size(), 1);
        QCOMPARE(m_messages->shown.last().caption, u"還原確認"_s);
        QVERIFY(!window.log()->toPlainText().contains(u"已由"_s));

        m_messages->answers = { true };
        window.restoreFrom(file);
        QVERIFY2(window.log()->toPlainText().contains(u"已由"_s), qPrintable(window.log()->toPlainText()));
        QVERIFY(window.log()->toPlainText().contains(u"-replaced-"_s));

        m_messages->clear();
        window.restoreFrom(m_db->workDir() + u"/link.txt"_s);
        QCOMPARE(m_messages->shown.size(), 1);
        QVERIFY(!m_messages->shown.last().question);
    }
};

QTEST_MAIN(TestHelpMenu)
#include "tst_helpmenu.moc"
