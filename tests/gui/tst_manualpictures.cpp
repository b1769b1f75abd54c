// Takes the pictures of the two manuals (help/manuals/*.html) from the real
// windows, offscreen, so that they always show the program as it is. The
// pictures go to the program folder's help/pictures, or to the folder
// KORVESSA_MANUAL_PICTURES names: scripts/manual-pictures.sh refreshes the
// copies kept in the repository (help/manuals/pictures) that way.
//
// To add a picture: add a row to kPictures and an <img src="pictures/NAME.png">
// to a manual; the test fails while the two lists differ.

#include "core/db/database.h"
#include "core/ledger/voucherimport.h"
#include "gui/shell/backupwindow.h"
#include "gui/shell/logindialog.h"
#include "gui/shell/mainwindow.h"
#include "gui/shell/messages.h"
#include "support/testdatabase.h"

#include <QBuffer>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRegularExpression>
#include <QSettings>
#include <QtTest>

using namespace korvessa;
using namespace korvessa::test;
using namespace Qt::StringLiterals;

namespace {

struct Picture {
    QString file; // NAME of pictures/NAME.png
    QString window; // the module it shows; empty for the windows of their own below
};

// The pictures in the order of the manuals.
const QList<Picture> kPictures = {
    { u"login"_s, {} },
    { u"mainwindow"_s, {} },
    { u"accounts"_s, u"acctF"_s },
    { u"voucher"_s, u"fincF"_s },
    { u"posting"_s, u"fin_posF"_s },
    { u"vouchercheck"_s, u"shfinf"_s },
    { u"trialbalance"_s, u"flist1F"_s },
    { u"closing"_s, u"finc_closeF"_s },
    { u"backup"_s, {} },
    { u"currencies"_s, u"cur_baseF"_s },
    { u"customers"_s, u"cusinput1"_s },
    { u"banks"_s, u"cur_bankF"_s },
    { u"bankoperations"_s, u"cash1F"_s },
    { u"pettycash"_s, u"cash_MF"_s },
    { u"bankstatement"_s, u"elist4F"_s },
};

QString manualsFolder() { return qEnvironmentVariable("KORVESSA_SOURCE_DIR") + u"/help/manuals"_s; }

QString picturesFolder()
{
    const QString given = qEnvironmentVariable("KORVESSA_MANUAL_PICTURES");
    return given.isEmpty() ? qEnvironmentVariable("KORVESSA_APP_DIR") + u"/help/pictures"_s : given;
}

// A few vouchers, so that the voucher window and the reports show something.
const char kVouchers[] = "voucher,date,type,currency,summary,account,line_summary,debit,credit,department,counterparty,source_no\n"
                         "1,2026/12/01,轉帳傳票,NT,十二月房租,6102,辦公室租金,30000,,,,\n"
                         "1,,,,,1102,,,30000,,,\n"
                         "2,2026/12/03,現金收入,NT,銷貨收入,1101,現金銷貨,52500,,,,\n"
                         "2,,,,,4101,,,50000,,,\n"
                         "2,,,,,2182,銷項稅額,,2500,,,\n";

} // namespace

class TestManualPictures : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<ScriptedMessages> m_messages;
    QTemporaryDir m_settings;

    void save(QWidget* w, const QString& name)
    {
        QCoreApplication::processEvents();
        const QPixmap picture = w->grab();
        QVERIFY(!picture.isNull());
        const QString path = picturesFolder() + u'/' + name + u".png"_s;
        QVERIFY2(picture.save(path, "PNG"), qPrintable(path));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settings.path());
        m_messages = std::make_unique<ScriptedMessages>();
        m_db = TestDatabase::create(true, QString::fromLatin1(kMainConnection));
        QVERIFY(m_db);
        QByteArray csv(kVouchers);
        QBuffer file(&csv);
        QVERIFY(file.open(QIODevice::ReadOnly));
        auto imported = vouchers::importCsv(m_db->books(), u"示範公司"_s, u"admin"_s, file);
        QVERIFY2(imported, qPrintable(imported ? QString() : imported.refusal().text));
        QVERIFY2(imported->refusals.isEmpty(), qPrintable(imported->refusals.join(u'\n')));
        QVERIFY(QDir().mkpath(picturesFolder()));
    }

    void cleanupTestCase()
    {
        m_messages.reset();
        m_db.reset();
    }

    // Every picture a manual shows is taken here, and every picture taken
    // is shown.
    void manualsShowThePictures()
    {
        QStringList shown;
        static const QRegularExpression img(u"<img\\s[^>]*src=\"pictures/([^\"/]+)\\.png\""_s);
        for (const QString& manual : { u"票據Korvessa說明.html"_s, u"會計Korvessa說明.html"_s }) {
            QFile f(manualsFolder() + u'/' + manual);
            QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(f.fileName()));
            for (auto it = img.globalMatch(QString::fromUtf8(f.readAll())); it.hasNext();)
                shown << it.next().captured(1);
        }
        QStringList taken;
        for (const Picture& p : kPictures)
            taken << p.file;
        shown.sort();
        taken.sort();
        QCOMPARE(shown, taken);
    }

    void pictures()
    {
        {
            LoginDialog login(m_db->books());
            login.show();
            QVERIFY(QTest::qWaitForWindowExposed(&login));
            save(&login, u"login"_s);
        }
        MainWindow window;
        window.session().cur_comp = u"示範公司"_s;
        window.session().cur_user = u"admin"_s;
        window.session().cur_username = u"系統管理員"_s;
        window.showSignedIn();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.openHomePage();
        save(&window, u"mainwindow"_s);
        for (const Picture& p : kPictures) {
            if (p.window.isEmpty())
                continue;
            QMdiSubWindow* sub = window.openModule(p.window);
            QVERIFY2(sub, qPrintable(p.window));
            sub->showMaximized();
            save(&window, p.file);
            sub->setAttribute(Qt::WA_DeleteOnClose, false);
            sub->close();
            delete sub;
        }
        QVERIFY2(m_messages->shown.isEmpty(), qPrintable(m_messages->lastText()));

        QFile link(m_db->workDir() + u"/link.txt"_s);
        QVERIFY(link.open(QIODevice::WriteOnly));
        link.write("2,x,x,x,x,\r\n");
        link.close();
        BackupWindow backup(m_db->workDir());
        backup.show();
        QVERIFY(QTest::qWaitForWindowExposed(&backup));
        backup.backUp();
        save(&backup, u"backup"_s);
    }
};

QTEST_MAIN(TestManualPictures)
#include "tst_manualpictures.moc"
