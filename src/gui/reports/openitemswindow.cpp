#include "gui/reports/openitemswindow.h"

#include "core/ledger/accountcode.h"
#include "gui/shell/gridframe.h"
#include "gui/shell/pickers/accountpicker.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace korvessa {

using namespace Qt::StringLiterals;

namespace {

QString codeText(const QVariant& value) { return accountcode::display(value.toString()); }

} // namespace

OpenItemsWindow::OpenItemsWindow(QWidget* parent)
    : ReportWindow({ .title = u"立沖帳明細表"_s,
                       .period = Period::Dates,
                       .pickSetsBoth = true,
                       .summaryTable = u"finpos"_s,
                       .figures = bookchanges::Figures::Vouchers },
          parent)
{
    setObjectName(u"flist11F"_s);
    for (QLabel* label : findChildren<QLabel*>())
        if (label->text() == u"日期期間"_s)
            label->setText(u"日期"_s);
    maskEdit1()->clear();
    maskEdit2()->clear();

    auto codeField = [this](const QString& name) {
        auto* f = new QLineEdit(this);
        f->setObjectName(name);
        f->setInputMask(QString::fromLatin1(accountcode::kInputMask));
        f->setFixedWidth(fontMetrics().horizontalAdvance(u"0000-000"_s) + 20);
        return f;
    };
    auto button = [this](const QString& name) {
        auto* b = new QPushButton(u"選取"_s, this);
        b->setObjectName(name);
        b->setAutoDefault(false);
        return b;
    };
    QHBoxLayout* row = optionsLayout();
    row->addWidget(new QLabel(u"會計科目"_s, this));
    m_accountFrom = codeField(u"MaskEdit3"_s);
    row->addWidget(m_accountFrom);
    QPushButton* pickFrom = button(u"Button4"_s);
    row->addWidget(pickFrom);
    row->addWidget(new QLabel(u"到"_s, this));
    m_accountTo = codeField(u"MaskEdit4"_s);
    row->addWidget(m_accountTo);
    QPushButton* pickTo = button(u"Button5"_s);
    row->addWidget(pickTo);
    row->addSpacing(12);
    row->addWidget(new QLabel(u"類別"_s, this));
    m_order = new QComboBox(this);
    m_order->setObjectName(u"ComboBox1"_s);
    m_order->addItems({ u"對象別"_s, u"會計科目別"_s });
    row->addWidget(m_order);
    row->addStretch(1);

    m_accountSource = [this](QWidget* owner) {
        AccountPicker picker(books(), curComp(), owner);
        picker.exec();
        return picker.pickResult() == u"ok"_s ? picker.pickedAccount() : QString();
    };
    connect(pickFrom, &QPushButton::clicked, this, [this] { pickAccount(m_accountFrom); });
    connect(pickTo, &QPushButton::clicked, this, [this] { pickAccount(m_accountTo); });

    rows().setFetchSize(500);
    setGridColumns({
        { u"P09"_s, u"對象"_s, 100 },
        { u"P01"_s, u"科目"_s, 80, codeText },
        { u"P02"_s, u"科目名稱"_s, 160 },
        amountColumn(u"P03"_s, u"借方"_s, 110),
        amountColumn(u"P04"_s, u"貸方"_s, 110),
        amountColumn(u"P08"_s, u"上期結轉"_s, 110),
    });
    grid()->fitColumns(2);
}

OpenItemsWindow::~OpenItemsWindow() = default;

reports::openitems::Filter OpenItemsWindow::filter() const
{
    reports::openitems::Filter f;
    f.from = fromText();
    f.to = toText();
    f.accountFrom = accountcode::fromDisplay(m_accountFrom->text());
    f.accountTo = accountcode::fromDisplay(m_accountTo->text());
    f.order = reports::openitems::orderOf(m_order->currentText()).value_or(reports::openitems::Order::Counterparty);
    return f;
}

void OpenItemsWindow::pickAccount(QLineEdit* field)
{
    const QString code = m_accountSource ? m_accountSource(this) : QString();
    if (code.size() > 3)
        field->setText(code);
}

Status OpenItemsWindow::computeRows()
{
    const reports::openitems::Filter f = filter();
    const reports::WorkKey owner = reports::openitems::key(curComp(), curUser());
    return reports::withOwnRows(books(), owner, [&]() -> Status {
        auto counts = reports::openitems::compute(books(), curComp(), curUser(), f);
        if (!counts)
            return counts.refusal();
        m_pairs = counts->pairs;
        m_computedOrder = f.order;
        return rows().open(books(), {}, reports::openitems::summarySelect(f.order), reports::ownerParams(owner));
    });
}

Result<reports::ReportData> OpenItemsWindow::printData()
{
    reports::openitems::Filter shown = filter();
    shown.accountFrom = m_accountFrom->displayText().replace(u'_', u' ');
    shown.accountTo = m_accountTo->displayText().replace(u'_', u' ');
    shown.order = m_computedOrder;
    return reports::openitems::printData(books(), curComp(), curUser(), shown);
}

} // namespace korvessa
