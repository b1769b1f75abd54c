#include "core/db/seed.h"
#include "core/ledger/posting.h"
#include "core/ledger/vouchers.h"
#include "gui/reports/analysiswindows.h"
#include "gui/reports/cashflowwindow.h"
#include "gui/reports/journalwindow.h"
#include "gui/reports/ledgerwindow.h"
#include "gui/reports/openitemswindow.h"
#include "gui/shell/messages.h"
#include "gui/shell/shell.h"
#include "support/fakeshell.h"
#include "support/testdatabase.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <functional>

using namespace korvessa;
using namespace korvessa::test;
using namespace Qt::StringLiterals;

namespace {

const QString kSeed = QString::fromUtf8(kSeedCompany);

using MakeWindow = std::function<ReportWindow*()>;

// The report windows of the vouchers' figures besides the trial balance and
// the statements, by name.
const QList<std::pair<const char*, MakeWindow>>& windows()
{
    static const QList<std::pair<const char*, MakeWindow>> all = {
        { "revenue analysis", [] { return new AnalysisWindow(reports::analysis::Kind::Revenue); } },
        { "expense analysis", [] { return new AnalysisWindow(reports::analysis::Kind::Expense); } },
        { "cash flow", [] { return new CashFlowWindow; } },
        { "subsidiary ledger", [] { return new LedgerWindow(reports::ledger::Kind::Subsidiary); } },
        { "general ledger", [] { return new LedgerWindow(reports::ledger::Kind::General); } },
        { "journal", [] { return new JournalWindow(JournalWindow::Kind::Journal); } },
        { "cash book", [] { return new JournalWindow(JournalWindow::Kind::CashBook); } },
        { "open items", [] { return new OpenItemsWindow; } },
    };
    return all;
}

// Types `text` into a masked period field as a user does.
void typeInto(QLineEdit* field, const QString& text)
{
    field->setFocus();
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClick(field, Qt::Key_Home);
    QTest::keyClicks(field, QString(text).remove(u'/'));
}

void press(QPushButton* button)
{
    button->setFocus();
    QTest::keyClick(button, Qt::Key_Space);
}

} // namespace

class TestStaleNotice : public QObject {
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
    void cleanupTestCase()
    {
        m_shell.db = {};
        m_db.reset();
        Messages::install(nullptr);
        Shell::install(nullptr);
    }

    // A posted month whose voucher is deleted afterwards: every report whose
    // period takes in that month names it above its grid, and the notice's
    // 過帳 posts it and clears the notice. A period that ends before the
    // month shows nothing.
    void aChangedMonthShowsTheNoticeUntilPosted_data()
    {
        QTest::addColumn<int>("window");
        for (int i = 0; i < windows().size(); ++i)
            QTest::newRow(windows().at(i).first) << i;
    }
    void aChangedMonthShowsTheNoticeUntilPosted()
    {
        QFETCH(int, window);
        if (!freshBooks(m_shell, m_db))
            QSKIP("no database");
        m_messages.clear();
        QSqlDatabase db = m_db->books();
        vouchers::Voucher v = vouchers::newVoucher(kSeed, u"admin"_s, { u"NT"_s, 1, u"%.0f"_s }, u"2024/03/05"_s);
        for (const auto& [account, debit, credit] :
            QList<std::tuple<QString, double, double>> { { u"1101"_s, 700, 0 }, { u"4101"_s, 0, 700 } }) {
            vouchers::Line l = vouchers::newLine(v, int(v.lines.size()));
            l.account = account;
            l.debit = debit;
            l.credit = credit;
            v.lines.append(l);
        }
        auto number = vouchers::save(db, v);
        QVERIFY(number);
        QVERIFY(posting::post(db, kSeed, u"2024/03"_s, posting::Kind::Accounts));

        std::unique_ptr<ReportWindow> w(windows().at(window).second());
        const bool dates = w->maskEdit1()->inputMask().startsWith(u"0000/00/00"_s);
        auto setPeriod = [&](const QString& from, const QString& to) {
            typeInto(w->maskEdit1(), dates ? from : from.left(7));
            typeInto(w->maskEdit2(), dates ? to : to.left(7));
        };
        setPeriod(u"2024/03/01"_s, u"2024/03/31"_s);
        press(w->button3());
        QVERIFY2(m_messages.shown.isEmpty(), qPrintable(m_messages.lastText()));
        QVERIFY(w->staleNotice()->isHidden());

        QVERIFY(vouchers::remove(db, kSeed, *number));
        press(w->button3());
        QVERIFY2(m_messages.shown.isEmpty(), qPrintable(m_messages.lastText()));
        QVERIFY(!w->staleNotice()->isHidden());
        QVERIFY2(w->staleText()->text().contains(u"2024/03"_s), qPrintable(w->staleText()->text()));

        setPeriod(u"2024/01/01"_s, u"2024/02/29"_s);
        press(w->button3());
        QVERIFY(w->staleNotice()->isHidden());

        setPeriod(u"2024/03/01"_s, u"2024/04/30"_s);
        press(w->button3());
        QVERIFY(!w->staleNotice()->isHidden());
        press(w->staleButton());
        QVERIFY2(m_messages.shown.isEmpty(), qPrintable(m_messages.lastText()));
        QVERIFY(w->staleNotice()->isHidden());
    }
};

QTEST_MAIN(TestStaleNotice)
#include "tst_db_stalenotice.moc"
