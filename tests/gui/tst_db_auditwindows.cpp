#include "core/db/audit.h"
#include "core/db/seed.h"
#include "core/db/sql.h"
#include "core/ledger/periods.h"
#include "gui/admin/auditwindow.h"
#include "gui/admin/periodwindow.h"
#include "gui/shell/messages.h"
#include "gui/shell/shell.h"
#include "support/fakeshell.h"
#include "support/testdatabase.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace korvessa;
using namespace korvessa::test;
using namespace Qt::StringLiterals;

namespace {

const QString kSeed = QString::fromUtf8(kSeedCompany);

void typeInto(QLineEdit* field, const QString& text)
{
    field->setFocus();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    field->home(false);
    QTest::keyClicks(field, text);
}

void press(QPushButton* button)
{
    button->setFocus();
    QTest::keyClick(button, Qt::Key_Space);
}

} // namespace

class TestAuditWindows : public QObject {
    Q_OBJECT

    FakeShell m_shell;
    ScriptedMessages m_messages;
    std::unique_ptr<TestDatabase> m_db;

private Q_SLOTS:
    void initTestCase()
    {
        m_shell.state.cur_comp = kSeed;
        m_shell.state.cur_user = u"admin"_s;
        m_shell.state.rights = { true, true, true, true };
        Shell::install(&m_shell);
        Messages::install(&m_messages);
    }
    void init()
    {
        if (!freshBooks(m_shell, m_db))
            return;
        m_messages.clear();
    }
    void cleanupTestCase()
    {
        m_shell.db = {};
        m_db.reset();
        Messages::install(nullptr);
        Shell::install(nullptr);
    }

    void closeAndReopenByKeyboard()
    {
        if (!m_db)
            QSKIP("no database");
        PeriodWindow w;
        QCOMPARE(w.objectName(), u"periodF"_s);
        QCOMPARE(w.stateLabel()->text(), u"尚未關帳"_s);
        typeInto(w.monthField(), u"202406"_s);
        press(w.closeButton());
        QVERIFY2(m_messages.shown.isEmpty(), qPrintable(m_messages.lastText()));
        QCOMPARE(w.stateLabel()->text(), u"目前關帳至 2024/06"_s);
        QCOMPARE(*periods::closedThrough(m_db->books(), kSeed), u"2024/06"_s);

        // Reopening needs a reason.
        typeInto(w.monthField(), u"202405"_s);
        press(w.reopenButton());
        QCOMPARE(m_messages.lastText(), u"請輸入重新開帳的原因！"_s);
        m_messages.clear();
        // Chinese text comes through the input method, not as key presses.
        w.reasonField()->setFocus();
        w.reasonField()->insert(u"補登"_s);
        press(w.reopenButton());
        QVERIFY2(m_messages.shown.isEmpty(), qPrintable(m_messages.lastText()));
        QCOMPARE(w.stateLabel()->text(), u"目前關帳至 2024/04"_s);
        QCOMPARE(w.history().count(), 2);
        QCOMPARE(w.history().text(u"pl_reason"_s), u"補登"_s); // the newest first
        QCOMPARE(w.history().text(u"pl_user"_s), u"admin"_s);
    }

    void auditListAndVerify()
    {
        if (!m_db)
            QSKIP("no database");
        QVERIFY(periods::close(m_db->books(), kSeed, u"2024/01"_s, u"admin"_s));
        QVERIFY(periods::close(m_db->books(), kSeed, u"2024/02"_s, u"admin"_s));
        AuditWindow w;
        QCOMPARE(w.entries().count(), 2);
        typeInto(w.tableField(), u"fincm"_s);
        press(w.queryButton());
        QCOMPARE(w.entries().count(), 0);
        typeInto(w.tableField(), u"period_log"_s);
        press(w.queryButton());
        QCOMPARE(w.entries().count(), 2);

        press(w.verifyButton());
        QCOMPARE(w.verifyLabel()->text(), u"稽核軌跡完整，共 2 筆。"_s);
        m_db->exec(u"update audit_trail set aud_user = 'x' where aud_seq = 2"_s);
        press(w.verifyButton());
        QVERIFY2(w.verifyLabel()->text().startsWith(u"稽核軌跡第 2 筆有誤"_s), qPrintable(w.verifyLabel()->text()));
    }
};

QTEST_MAIN(TestAuditWindows)
#include "tst_db_auditwindows.moc"
