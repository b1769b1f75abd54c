#include "core/db/seed.h"
#include "core/db/sql.h"
#include "core/ledger/accountcode.h"
#include "core/ledger/closing.h"
#include "core/ledger/opening.h"
#include "core/ledger/posting.h"
#include "gui/ledger/closingwindow.h"
#include "gui/ledger/openingwindow.h"
#include "gui/print/reportpreview.h"
#include "gui/reports/statementwindows.h"
#include "gui/shell/gridframe.h"
#include "gui/shell/gridview.h"
#include "gui/shell/messages.h"
#include "gui/shell/moduletoolbar.h"
#include "gui/shell/shell.h"
#include "print/report.h"
#include "support/fakeshell.h"
#include "support/testdatabase.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QtTest>

using namespace korvessa;
using namespace korvessa::test;
using namespace Qt::StringLiterals;

namespace {

const QString kSeed = QString::fromUtf8(kSeedCompany);

// Types `text` into a cell as a user does: F2, the text, Enter.
void typeCell(QTableWidget* grid, int row, int column, const QString& text)
{
    grid->setFocus();
    grid->setCurrentCell(row, column);
    QTest::keyClick(grid, Qt::Key_F2);
    QLineEdit* editor = nullptr;
    for (QLineEdit* e : grid->viewport()->findChildren<QLineEdit*>()) {
        if (e->isVisible())
            editor = e;
    }
    QVERIFY(editor);
    editor->selectAll();
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QString save(const QSqlDatabase& db, const QString& date, const QString& debitAccount, const QString& creditAccount,
    double amount, const QString& department = {})
{
    vouchers::Voucher v = vouchers::newVoucher(kSeed, u"admin"_s, { u"NT"_s, 1, u"%.0f"_s }, date);
    for (int i = 0; i < 2; ++i) {
        vouchers::Line l = vouchers::newLine(v, i);
        l.account = i == 0 ? debitAccount : creditAccount;
        l.name = l.account;
        (i == 0 ? l.debit : l.credit) = amount;
        l.department = department;
        v.lines.append(l);
    }
    auto no = vouchers::save(db, v);
    return no ? *no : QString();
}

QStringList gridRows(const QAbstractItemModel* model)
{
    QStringList rows;
    for (int r = 0; r < model->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < model->columnCount(); ++c)
            cells.append(model->index(r, c).data().toString());
        rows.append(cells.join(u'|'));
    }
    return rows;
}

} // namespace

class TestClosingWindows : public QObject {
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
        m_shell.state.rights = { true, true, true, true };
        m_shell.state.open_voucher_no.clear();
    }
    void cleanupTestCase()
    {
        Messages::install(nullptr);
        Shell::install(nullptr);
        setReportPreviewHandler({});
    }

    void openingIsTypedSavedAndOpened();
    void openingNeedsTheSaveRight();
    void accountPicked_data();
    void accountPicked();
    void closingIsBuiltThenSaved();
    void statementsAgree();
};

void TestClosingWindows::openingIsTypedSavedAndOpened()
{
    OpeningWindow w;
    w.show();
    QApplication::setActiveWindow(&w);
    QCOMPARE(w.numberField()->text(), u"0000000000"_s);
    QTableWidget* grid = w.lineGrid();
    QCOMPARE(grid->rowCount(), 0);
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Down); // a new line
    typeCell(grid, 0, 0, u"1101"_s);
    typeCell(grid, 0, 2, u"1500"_s);
    typeCell(grid, 0, 3, u"9"_s); // the debit is there: ignored
    QTest::keyClick(grid, Qt::Key_Down);
    typeCell(grid, 1, 0, u"3101"_s);
    typeCell(grid, 1, 3, u"1500"_s);
    QCOMPARE(grid->item(0, 1)->text(), u"庫存現金"_s);
    QCOMPARE(grid->item(0, 3)->text(), QString());
    QCOMPARE(w.debitTotal()->text(), u"1500"_s);
    QVERIFY(!w.openButton()->isEnabled()); // not before 存檔

    QTest::keyClick(grid, Qt::Key_S, Qt::AltModifier);
    QVERIFY(!w.isChanged());
    QVERIFY(w.openButton()->isEnabled());
    QTest::mouseClick(w.openButton(), Qt::LeftButton);
    QVERIFY(opening::isLocked(w.voucher()));
    QVERIFY(!w.openButton()->isEnabled());
    QVERIFY(w.unlockButton()->isEnabled());
    QVERIFY(!w.toolbar()->sbdelete()->isEnabled());
    QVERIFY(!(grid->item(0, 2)->flags() & Qt::ItemIsEditable));
    QCOMPARE(sql::scalar(m_shell.db, u"select count(*) from finpos where finp_temp = '開帳'"_s)->toInt(), 2);

    // 列印 hands the voucher to template fincno-1.
    QString printed;
    setReportPreviewHandler([&](const print::Report& r, QWidget*) { printed = r.templateName; });
    QTest::keyClick(grid, Qt::Key_P, Qt::AltModifier);
    QCOMPARE(printed, u"fincno-1"_s);

    QTest::mouseClick(w.unlockButton(), Qt::LeftButton);
    QVERIFY(!opening::isLocked(w.voucher()));
    QVERIFY(w.loadButton()->isEnabled());
    QVERIFY(m_messages.shown.isEmpty());
}

void TestClosingWindows::openingNeedsTheSaveRight()
{
    m_shell.state.rights = { true, false, true, true };
    OpeningWindow w;
    QVERIFY(!w.openButton()->isEnabled());
    QTest::mouseClick(w.loadButton(), Qt::LeftButton);
    QVERIFY(w.lineGrid()->rowCount() > 0);
    QVERIFY(!w.toolbar()->sbpost()->isEnabled());
}

void TestClosingWindows::accountPicked_data()
{
    QTest::addColumn<bool>("closingWindow");
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("picked");
    QTest::addColumn<QString>("account"); // the line's account afterwards
    QTest::addColumn<QString>("refusal");
    for (bool closingWindow : { false, true }) {
        const char* name = closingWindow ? "closing" : "opening";
        QTest::newRow(qPrintable(QString::fromLatin1(name) + u": F4 on the cell"_s))
            << closingWindow << u"cell"_s << u"1101"_s << u"1101"_s << QString();
        QTest::newRow(qPrintable(QString::fromLatin1(name) + u": F4 while typing"_s))
            << closingWindow << u"editor"_s << u"3101"_s << u"3101"_s << QString();
        QTest::newRow(qPrintable(QString::fromLatin1(name) + u": the ellipsis button"_s))
            << closingWindow << u"button"_s << u"2193-001"_s << u"2193001"_s << QString();
        QTest::newRow(qPrintable(QString::fromLatin1(name) + u": nothing picked"_s))
            << closingWindow << u"cell"_s << QString() << QString() << QString();
        QTest::newRow(qPrintable(QString::fromLatin1(name) + u": a general account with details"_s))
            << closingWindow << u"editor"_s << u"2193"_s << QString() << u"請輸入明細科目！"_s;
    }
}

// The account cell opens the account picker by F4 (on the cell or while
// typing into it) or by its ellipsis button; what is typed is dropped and
// the picked account taken, with its name, under the rules of a typed one.
void TestClosingWindows::accountPicked()
{
    QFETCH(bool, closingWindow);
    QFETCH(QString, how);
    QFETCH(QString, picked);
    QFETCH(QString, account);
    QFETCH(QString, refusal);
    std::unique_ptr<ReservedVoucherWindow> w;
    if (closingWindow)
        w = std::make_unique<ClosingWindow>();
    else
        w = std::make_unique<OpeningWindow>();
    w->show();
    QApplication::setActiveWindow(w.get());
    int opened = 0;
    w->setAccountSource([&](QWidget*) {
        ++opened;
        return picked;
    });
    QTableWidget* grid = w->lineGrid();
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Down); // a new line
    QCOMPARE(grid->rowCount(), 1);
    const int column = closingWindow ? 1 : 0;
    grid->setCurrentCell(0, column);
    if (how == u"cell"_s) {
        QTest::keyClick(grid, Qt::Key_F4);
    } else {
        QTest::keyClick(grid, Qt::Key_F2);
        QLineEdit* editor = nullptr;
        for (QLineEdit* e : grid->viewport()->findChildren<QLineEdit*>()) {
            if (e->isVisible())
                editor = e;
        }
        QVERIFY(editor);
        QTest::keyClicks(editor, u"9999"_s); // dropped: the pick wins
        auto* action = editor->findChild<QAction*>(u"pickAction"_s);
        QVERIFY(action);
        QCOMPARE(action->toolTip(), u"會計科目查詢 (F4)"_s);
        if (how == u"editor"_s)
            QTest::keyClick(editor, Qt::Key_F4);
        else
            action->trigger();
        QTRY_COMPARE(opened, 1);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QCOMPARE(opened, 1);
    QCOMPARE(w->voucher().lines.value(0).account, account);
    QCOMPARE(grid->item(0, column)->text(), account.isEmpty() ? QString() : accountcode::display(account));
    QCOMPARE(grid->item(0, column + 1)->text().isEmpty(), account.isEmpty());
    QCOMPARE(m_messages.lastText(), refusal);
}

void TestClosingWindows::closingIsBuiltThenSaved()
{
    save(m_shell.db, u"2024/05/01"_s, u"1101"_s, u"4101"_s, 500, u"管理部"_s);
    save(m_shell.db, u"2024/06/01"_s, u"6101"_s, u"1101"_s, 300, u"管理部"_s);
    // A closing voucher handed over by a look-up shows its year.
    m_shell.state.open_voucher_no = closing::number(2024);
    ClosingWindow w;
    w.show();
    QCOMPARE(w.year(), 2024);
    QCOMPARE(w.numberField()->text(), u"F249999999"_s);
    QCOMPARE(w.dateField()->text(), u"2024/12/31"_s);
    QTest::mouseClick(w.closeButton(), Qt::LeftButton);
    QTableWidget* grid = w.lineGrid();
    QCOMPARE(grid->rowCount(), 5);
    QCOMPARE(grid->item(0, 1)->text(), u"4101"_s);
    QCOMPARE(grid->item(0, 3)->text(), u"500"_s);
    QVERIFY(w.isChanged());
    // 取消 after "結轉" leaves the stored voucher as it was: still empty.
    QTest::keyClick(grid, Qt::Key_C, Qt::AltModifier);
    QCOMPARE(grid->rowCount(), 0);

    QTest::mouseClick(w.closeButton(), Qt::LeftButton);
    QTest::keyClick(grid, Qt::Key_S, Qt::AltModifier);
    QVERIFY(m_messages.shown.isEmpty());
    QVERIFY(!w.isChanged());
    QCOMPARE(grid->rowCount(), 5);
    QCOMPARE(sql::scalar(m_shell.db, u"select count(*) from finpos where finp_dat = '2024/13'"_s)->toInt(), 4);
    QVERIFY(!w.toolbar()->sbprint()->isEnabled());

    // 刪除 asks first.
    m_messages.answers = { true };
    QTest::keyClick(grid, Qt::Key_D, Qt::AltModifier);
    QCOMPARE(grid->rowCount(), 0);
    QCOMPARE(sql::scalar(m_shell.db, u"select count(*) from finpos where finp_dat = '2024/13'"_s)->toInt(), 0);
}

void TestClosingWindows::statementsAgree()
{
    save(m_shell.db, u"2024/05/01"_s, u"1101"_s, u"4101"_s, 500, u"業務部"_s);
    save(m_shell.db, u"2024/06/01"_s, u"6101"_s, u"1101"_s, 300);
    for (const QString& m : { u"2024/05"_s, u"2024/06"_s })
        QVERIFY(posting::post(m_shell.db, kSeed, m, posting::Kind::Accounts));

    IncomeStatementWindow income;
    QVERIFY(income.comboBox1()->isHidden());
    income.maskEdit1()->setText(u"2024/01"_s);
    income.maskEdit2()->setText(u"2024/12"_s);
    QTest::mouseClick(income.button3(), Qt::LeftButton);
    QCOMPARE(gridRows(income.grid()->dbGrid1()->model()),
        (QStringList { u"4101|4101|500|500|4|41|貸"_s, u"6101|6101|300|300|6|61|借"_s }));

    IncomeStatementWindow byDepartment(true);
    QVERIFY(!byDepartment.comboBox1()->isHidden());
    QVERIFY(byDepartment.comboBox1()->findText(u"業務部"_s) > 0);
    byDepartment.comboBox1()->setCurrentText(u"業務部"_s);
    byDepartment.maskEdit1()->setText(u"2024/01"_s);
    byDepartment.maskEdit2()->setText(u"2024/12"_s);
    QTest::mouseClick(byDepartment.button3(), Qt::LeftButton);
    QCOMPARE(byDepartment.totals().s2, 500.0);

    BalanceSheetWindow sheet;
    QVERIFY(sheet.maskEdit1()->isHidden());
    sheet.maskEdit2()->setText(u"2024/12"_s);
    QVERIFY(!sheet.toolbar()->sbprint()->isEnabled());
    QTest::mouseClick(sheet.button3(), Qt::LeftButton);
    QVERIFY(m_messages.shown.isEmpty());
    QCOMPARE(sheet.totals().s1, 200.0);
    QCOMPARE(sheet.totals().s2, 200.0);
    QCOMPARE(sheet.totals().profit, 200.0);
    QStringList printed;
    setReportPreviewHandler([&](const print::Report& r, QWidget*) { printed.append(r.templateName); });
    sheet.reportFormAction()->trigger();
    sheet.accountFormAction()->trigger();
    QCOMPARE(printed, (QStringList { u"flist6"_s, u"flist6_2"_s }));
    QCOMPARE(sheet.printMenu()->actions().size(), 2);
    QCOMPARE(sheet.printMenu()->actions().at(0)->text(), u"&報告式"_s);

    // A later year without the closing of 2024 is refused.
    save(m_shell.db, u"2025/01/05"_s, u"1101"_s, u"4101"_s, 10);
    sheet.maskEdit2()->setText(u"2025/01"_s);
    QTest::mouseClick(sheet.button3(), Qt::LeftButton);
    QCOMPARE(m_messages.shown.size(), 1);
    QCOMPARE(m_messages.shown.first().text, u"無前期結轉資料, 請先行結轉！"_s);
}

QTEST_MAIN(TestClosingWindows)
#include "tst_db_closingwindows.moc"
