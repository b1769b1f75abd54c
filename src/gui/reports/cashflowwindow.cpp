#include "gui/reports/cashflowwindow.h"

#include "core/ledger/accountcode.h"
#include "gui/admin/celleditordelegate.h"
#include "gui/shell/datasetmodel.h"
#include "gui/shell/gridframe.h"
#include "gui/shell/gridview.h"
#include "gui/shell/messages.h"
#include "gui/shell/pickers/accountpicker.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace korvessa {

using namespace Qt::StringLiterals;

namespace {

QString codeText(const QVariant& value) { return accountcode::display(value.toString()); }

} // namespace

CashFlowSettingsDialog::CashFlowSettingsDialog(const QSqlDatabase& db, const QString& comp, QWidget* parent)
    : QDialog(parent)
    , m_db(db)
    , m_comp(comp)
{
    setObjectName(u"cashf"_s);
    setWindowTitle(u"現金流量設定"_s);
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    layout->addLayout(bar);
    auto button = [this, bar](const QString& caption, const QString& name) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(name);
        b->setAutoDefault(false);
        bar->addWidget(b);
        return b;
    };
    m_insert = button(u"新增"_s, u"sbinsert"_s);
    m_post = button(u"存檔"_s, u"sbpost"_s);
    m_delete = button(u"刪除"_s, u"sbdelete"_s);
    bar->addStretch(1);
    m_exit = button(u"離開"_s, u"sbexit"_s);

    m_grid = new GridFrame(this);
    m_grid->setObjectName(u"GridFrame1"_s);
    m_grid->setEditable(true);
    layout->addWidget(m_grid, 1);
    resize(620, 360);

    if (Status s = m_set.open(db, u"cflow"_s, reports::cashflow::settingsSelect(), { { u":comp"_s, comp } }); !s)
        Messages::instance().refuse(this, s.refusal());
    m_grid->showDataSet(&m_set,
        { { u"cflow_type"_s, u"類別"_s, 90 }, { u"cflow_acct"_s, u"會計科目"_s, 90, codeText },
            { u"cflow_acctname"_s, u"科目名稱"_s, 200 }, { u"cflow_add"_s, u"加減項"_s, 70 } });
    GridView* view = m_grid->dbGrid1();
    auto* type = new CellEditorDelegate(view);
    type->setItems(reports::cashflow::sections());
    view->setItemDelegateForColumn(0, type);
    auto* account = new CellEditorDelegate(view);
    account->setInputMask(QString::fromLatin1(accountcode::kInputMask));
    view->setItemDelegateForColumn(1, account);
    auto* sign = new CellEditorDelegate(view);
    sign->setItems(reports::cashflow::signs());
    view->setItemDelegateForColumn(3, sign);

    m_accountSource = [this](QWidget* owner) {
        AccountPicker picker(m_db, m_comp, owner);
        picker.exec();
        return picker.pickResult() == u"ok"_s ? picker.pickedAccount() : QString();
    };
    connect(&m_set, &DataSet::valueChanged, this, [this](int row, int column) {
        if (m_applying || column < 0 || column >= m_set.columns().size())
            return;
        m_applying = true;
        const Status s = reports::cashflow::applySettingRules(m_set, row, m_set.columns().at(column), m_db, m_comp);
        m_applying = false;
        if (!s)
            Messages::instance().refuse(this, s.refusal());
    });
    // F4 in the grid opens the account picker for the row's "會計科目", as
    // the cell's ellipsis does.
    auto* picker = new QShortcut(QKeySequence(Qt::Key_F4), view);
    picker->setContext(Qt::WidgetWithChildrenShortcut);
    connect(picker, &QShortcut::activated, this, &CashFlowSettingsDialog::pickAccount);
    connect(m_insert, &QPushButton::clicked, this, &CashFlowSettingsDialog::addSetting);
    connect(m_post, &QPushButton::clicked, this, &CashFlowSettingsDialog::saveSettings);
    connect(m_delete, &QPushButton::clicked, this, &CashFlowSettingsDialog::deleteSetting);
    connect(m_exit, &QPushButton::clicked, this, &QDialog::reject);
}

CashFlowSettingsDialog::~CashFlowSettingsDialog() = default;

void CashFlowSettingsDialog::addSetting()
{
    m_set.append(reports::cashflow::newSetting(m_comp));
    const QModelIndex at = m_grid->dbGrid1()->model()->index(m_set.currentRow(), 1);
    m_grid->dbGrid1()->setCurrentIndex(at);
    m_grid->dbGrid1()->setFocus(Qt::OtherFocusReason);
}

void CashFlowSettingsDialog::saveSettings()
{
    m_set.post();
    if (Status s = m_set.save(); !s)
        Messages::instance().refuse(this, s.refusal());
}

void CashFlowSettingsDialog::deleteSetting()
{
    if (m_set.isEmpty())
        return;
    if (!Messages::instance().confirmDelete(this))
        return;
    m_set.remove();
    saveSettings();
}

void CashFlowSettingsDialog::pickAccount()
{
    if (m_set.isEmpty())
        return;
    const QString code = m_accountSource ? m_accountSource(this) : QString();
    if (code.size() >= 4)
        m_set.setValue(u"cflow_acct"_s, code);
}

CashFlowWindow::CashFlowWindow(QWidget* parent)
    : ReportWindow({ .title = u"現金流量表"_s, .summaryTable = u"finpos"_s, .reach = Reach::Within }, parent)
{
    setObjectName(u"flist12F"_s);
    setWindowTitle(u"現金流量"_s);
    m_settings = new QPushButton(u"設定"_s, this);
    m_settings->setObjectName(u"Button6"_s);
    m_settings->setAutoDefault(false);
    optionsLayout()->addWidget(m_settings);
    optionsLayout()->addStretch(1);
    m_run = [](CashFlowSettingsDialog& dialog) { dialog.exec(); };
    connect(m_settings, &QPushButton::clicked, this, [this] {
        CashFlowSettingsDialog dialog(books(), curComp(), this);
        m_run(dialog);
    });
    setGridColumns({
        { u"P01"_s, u"類別"_s, 90 },
        { u"P02"_s, u"會計科目"_s, 90, codeText },
        { u"P03"_s, u"科目名稱"_s, 200 },
        amountColumn(u"F01"_s, u"金額"_s, 120),
    });
    grid()->fitColumns(2);
}

CashFlowWindow::~CashFlowWindow() = default;

Status CashFlowWindow::computeRows()
{
    const reports::WorkKey owner = reports::cashflow::key(curComp(), curUser());
    return reports::withOwnRows(books(), owner, [&]() -> Status {
        auto totals = reports::cashflow::compute(books(), curComp(), curUser(), fromText(), toText());
        if (!totals)
            return totals.refusal();
        m_totals = *totals;
        return rows().open(books(), {}, reports::cashflow::rowsSelect(), reports::ownerParams(owner));
    });
}

Result<reports::ReportData> CashFlowWindow::printData()
{
    return reports::cashflow::printData(books(), curComp(), curUser(), fromText(), toText());
}

} // namespace korvessa
