#include "gui/reports/statementwindows.h"

#include "core/db/sql.h"
#include "core/ledger/accountcode.h"
#include "gui/shell/moduletoolbar.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

namespace korvessa {

using namespace Qt::StringLiterals;

namespace {

QString codeText(const QVariant& value)
{
    return accountcode::display(value.toString());
}

} // namespace

DepartmentChoice::DepartmentChoice(ReportWindow* window, bool visible)
{
    m_label = new QLabel(u"部門"_s, window);
    m_combo = new QComboBox(window);
    m_combo->setObjectName(u"ComboBox1"_s);
    m_combo->setEditable(false);
    m_combo->setMinimumWidth(120);
    m_combo->addItem(QString());
    auto names = sql::rows(window->books(),
        u"select finp_dep from finpos where comp = :comp and finp_dep <> '' group by finp_dep order by finp_dep"_s,
        { { u":comp"_s, window->curComp() } });
    if (names) {
        for (const QSqlRecord& r : *names)
            m_combo->addItem(sql::text(r, u"finp_dep"_s));
    }
    window->optionsLayout()->addWidget(m_label);
    window->optionsLayout()->addWidget(m_combo);
    window->optionsLayout()->addStretch(1);
    m_shown = visible;
    m_label->setVisible(visible);
    m_combo->setVisible(visible);
}

QString DepartmentChoice::department() const
{
    return m_shown ? m_combo->currentText() : QString();
}

IncomeStatementWindow::IncomeStatementWindow(bool byDepartment, QWidget* parent)
    : ReportWindow({ u"損益表"_s, Period::Months, true, u"查詢"_s, u"finpos"_s }, parent)
    , m_department(this, byDepartment)
{
    setObjectName(byDepartment ? u"flist5PF"_s : u"flist5F"_s);
    setGridColumns({
        { u"P02"_s, u"會計科目"_s, 80, codeText },
        { u"P04"_s, u"科目名稱"_s, 180 },
        amountColumn(u"P05"_s, u"本期金額"_s, 110),
        amountColumn(u"P06"_s, u"年度累計"_s, 110),
        { u"P07"_s, u"大類"_s, 50 },
        { u"P08"_s, u"小類"_s, 50 },
        { u"P09"_s, u"本位方"_s, 60 },
    });
}

IncomeStatementWindow::~IncomeStatementWindow() = default;

Status IncomeStatementWindow::computeRows()
{
    const QString dep = m_department.department();
    auto totals = reports::incomestatement::compute(books(), curComp(), curUser(), fromText(), toText(), dep);
    if (!totals)
        return totals.refusal();
    m_totals = *totals;
    m_computedDepartment = dep;
    return rows().open(books(), {}, reports::incomestatement::rowsSelect(),
        reports::ownerParams(reports::incomestatement::key(curComp(), curUser())));
}

Result<reports::ReportData> IncomeStatementWindow::printData()
{
    return reports::incomestatement::printData(
        books(), curComp(), curUser(), fromText(), toText(), m_computedDepartment, m_totals);
}

BalanceSheetWindow::BalanceSheetWindow(bool byDepartment, QWidget* parent)
    : ReportWindow({ u"資產負債表"_s, Period::Months, false, u"查詢"_s, u"finpos"_s }, parent)
    , m_department(this, byDepartment)
{
    setObjectName(byDepartment ? u"flist6PF"_s : u"flist6F"_s);
    // One visible month, "統計日期"; the from-month stays hidden.
    maskEdit1()->hide();
    button1()->hide();
    for (QLabel* label : findChildren<QLabel*>()) {
        if (label->text() == u"到"_s)
            label->hide();
        else if (label->text() == u"日期期間"_s)
            label->setText(u"統計日期"_s);
    }
    setGridColumns({
        { u"P02"_s, u"會計科目"_s, 80, codeText },
        { u"P04"_s, u"科目名稱"_s, 180 },
        amountColumn(u"P05"_s, u"本期金額"_s, 110),
        { u"P07"_s, u"大類"_s, 50 },
        { u"P08"_s, u"小類"_s, 50 },
        { u"P09"_s, u"本位方"_s, 60 },
    });

    // "列印" drops down the two forms under the button.
    QToolButton* print = toolbar()->sbprint();
    QObject::disconnect(print, nullptr, this, nullptr);
    m_menu = new QMenu(this);
    m_reportForm = m_menu->addAction(u"&報告式"_s);
    m_accountForm = m_menu->addAction(u"&帳戶式"_s);
    connect(m_reportForm, &QAction::triggered, this, [this] {
        m_form = reports::balancesheet::Form::Report;
        printReport();
    });
    connect(m_accountForm, &QAction::triggered, this, [this] {
        m_form = reports::balancesheet::Form::Account;
        printReport();
    });
    connect(print, &QToolButton::clicked, this, [this, print] {
        if (print->isEnabled())
            m_menu->popup(print->mapToGlobal(QPoint(0, print->height())));
    });
}

BalanceSheetWindow::~BalanceSheetWindow() = default;

Status BalanceSheetWindow::computeRows()
{
    const QString dep = m_department.department();
    const QString asOf = toText();
    // A blank or partial month cannot be the end of a year's months.
    if (asOf.trimmed().size() != 7 || asOf.left(4).toInt() <= 0)
        return Refusal::rule(u"資料錯誤"_s, u"輸入格式錯誤"_s, u"MaskEdit2"_s);
    auto totals = reports::balancesheet::compute(books(), curComp(), curUser(), asOf, dep);
    if (!totals)
        return totals.refusal();
    m_totals = *totals;
    m_computedDepartment = dep;
    return rows().open(books(), {}, reports::balancesheet::rowsSelect(),
        reports::ownerParams(reports::balancesheet::key(curComp(), curUser())));
}

Result<reports::ReportData> BalanceSheetWindow::printData()
{
    return reports::balancesheet::printData(
        books(), curComp(), curUser(), fromText(), toText(), m_computedDepartment, m_totals, m_form);
}

} // namespace korvessa
