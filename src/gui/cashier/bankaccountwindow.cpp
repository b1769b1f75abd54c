#include "gui/cashier/bankaccountwindow.h"

#include "core/cashier/banks.h"
#include "gui/cashier/cashierfields.h"
#include "gui/customers/addresswizarddialog.h"
#include "gui/shell/calendarpopup.h"
#include "gui/shell/editingcontroller.h"
#include "gui/shell/fieldbinder.h"
#include "gui/shell/gridframe.h"
#include "gui/shell/messages.h"
#include "gui/shell/pickers/accountpicker.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace korvessa {

using namespace cashierfields;

BankAccountWindow::BankAccountWindow(QWidget* parent)
    : ModuleWindow(parent)
{
    setObjectName(u"cur_bankF"_s);
    setWindowTitle(u"往來銀行資料"_s);
    m_accountSource = [this](QWidget* owner) {
        AccountPicker picker(books(), curComp(), owner);
        picker.exec();
        return picker.pickResult() == u"ok"_s ? picker.pickedAccount() : QString();
    };
    m_addressSource = [](QWidget* owner) {
        AddressWizardDialog wizard(owner);
        wizard.exec();
        return wizard.result();
    };

    m_banks.setKeyColumns({ u"comp"_s, u"bank_no"_s });
    const auto [text, params] = banks::listSelect(curComp());
    report(m_banks.open(books(), u"bank"_s, text, params));
    m_history.setFetchSize(kHistoryFetch);

    m_list = new GridFrame(this);
    m_list->showDataSet(&m_banks,
        {
            { u"bank_no"_s, u"銀行編號"_s, 70 },
            { u"bank_name"_s, u"銀行名稱"_s, 140 },
            { u"bank_acc"_s, u"帳號"_s, 120 },
            { u"bank_type"_s, u"存款類別"_s, 90 },
            { u"bank_cur"_s, u"幣別"_s, 50 },
            { u"bank_att"_s, u"聯絡人"_s, 80 },
            { u"bank_tel"_s, u"電話"_s, 100 },
            { u"bank_fax"_s, u"傳真"_s, 100 },
        });
    contentLayout()->addWidget(m_list, 1);

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(u"PageControl1"_s);
    auto* record = new QWidget;
    auto* historyPage = new QWidget;
    m_tabs->addTab(record, u"銀行基本資料"_s);
    m_tabs->addTab(historyPage, u"異動歷史"_s);
    contentLayout()->addWidget(m_tabs, 1);
    m_binder = new FieldBinder(&m_banks, this);
    m_calendar = new CalendarPopup(this);
    connect(m_calendar, &QCalendarWidget::activated, this, [this](const QDate& date) {
        if (!m_calendarColumn.isEmpty())
            m_banks.setValue(m_calendarColumn, dateText(date));
    });
    buildRecordPage(record);
    buildHistoryPage(historyPage);

    m_editing = new EditingController(this, &m_banks);
    m_editing->setGrid(m_list);
    m_editing->setKeyField(m_number);
    m_editing->setDefaults([this] {
        const auto kinds = banks::depositKinds(books());
        return banks::newBank(curComp(), kinds && !kinds->isEmpty() ? kinds->first() : QString());
    });
    m_editing->setSearchColumns({ u"bank_no"_s, u"bank_name"_s });
    m_editing->setAskBeforeExit(true);
    m_editing->setHandler(EditingController::Action::Insert, [this] {
        m_tabs->setCurrentIndex(0);
        m_editing->insertRecord();
    });
    m_editing->setHandler(EditingController::Action::Post, [this] { save(); });
    m_editing->setHandler(EditingController::Action::Delete, [this] { remove(); });
    connect(&m_banks, &DataSet::changed, this,
        [this] { m_currency->setEnabled(m_banks.state() == DataSet::State::Insert); });
    connect(&m_banks, &DataSet::currentRowChanged, this, &BankAccountWindow::showHistory);
    connect(&m_banks, &DataSet::wasReset, this, &BankAccountWindow::showHistory);
    m_editing->updateState();
    m_currency->setEnabled(false);
    showHistory();
}

BankAccountWindow::~BankAccountWindow() = default;

void BankAccountWindow::buildRecordPage(QWidget* page)
{
    const RecordPage fields(page, m_binder);
    QGridLayout* grid = fields.grid();
    auto place = [&](int row, int col, const QString& label, QWidget* field, QWidget* extra = nullptr) {
        fields.place(row, col, label, field, extra);
    };
    auto lineEdit = [&](const QString& column, bool readOnly = false) { return fields.lineEdit(column, readOnly); };
    auto calendarButton = [&](const QString& column, const QString& name) {
        auto* b = button(page, u"日曆"_s, name);
        connect(b, &QPushButton::clicked, this, [this, b, column] {
            m_calendarColumn = column;
            m_calendar->showBelow(b, dateFromText(m_banks.text(column)));
        });
        return b;
    };

    m_number = lineEdit(u"bank_no"_s);
    connect(m_number, &QLineEdit::editingFinished, this, &BankAccountWindow::numberTyped);
    place(0, 0, u"銀行編號"_s, m_number);
    place(0, 1, u"建檔日期"_s, lineEdit(u"bank_dat"_s, true), calendarButton(u"bank_dat"_s, u"Button1"_s));

    auto* kind = new QComboBox(page);
    kind->setObjectName(u"bank_type"_s);
    if (auto kinds = banks::depositKinds(books()); kinds)
        kind->addItems(*kinds);
    m_binder->bind(kind, u"bank_type"_s);
    place(1, 0, u"存款類別"_s, kind);
    place(1, 1, u"銀行名稱"_s, lineEdit(u"bank_name"_s));
    place(2, 0, u"帳號"_s, lineEdit(u"bank_acc"_s));
    place(2, 1, u"聯絡人"_s, lineEdit(u"bank_att"_s));
    place(3, 0, u"電話"_s, lineEdit(u"bank_tel"_s));
    place(3, 1, u"傳真"_s, lineEdit(u"bank_fax"_s));
    auto* addressButton = button(page, u"..."_s, u"Button3"_s);
    addressButton->setToolTip(u"地址輸入精靈"_s);
    connect(addressButton, &QPushButton::clicked, this, &BankAccountWindow::chooseAddress);
    place(4, 0, u"地址"_s, lineEdit(u"bank_add"_s), addressButton);
    place(4, 1, u"開帳日期"_s, lineEdit(u"bank_Bdat"_s, true), calendarButton(u"bank_Bdat"_s, u"Button2"_s));

    m_currency = new QComboBox(page);
    m_currency->setObjectName(u"bank_cur"_s);
    m_currency->addItem(QString());
    if (auto codes = banks::currencyCodes(books(), curComp()); codes)
        m_currency->addItems(*codes);
    m_binder->bind(m_currency, u"bank_cur"_s);
    place(5, 0, u"幣別"_s, m_currency);
    place(5, 1, u"安全餘額"_s, lineEdit(u"bank_sum1"_s));
    auto* accountButton = button(page, u"瀏覽"_s, u"Button4"_s);
    connect(accountButton, &QPushButton::clicked, this, &BankAccountWindow::chooseAccount);
    place(6, 0, u"會計科目"_s, lineEdit(u"finc_acc"_s, true), accountButton);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    grid->setRowStretch(7, 1);
}

void BankAccountWindow::buildHistoryPage(QWidget* page)
{
    auto* layout = new QVBoxLayout(page);
    m_rangeCalendar = new CalendarPopup(this);
    const PeriodBar bar = periodBar(page, layout, m_rangeCalendar, { u"Button5"_s, u"Button6"_s, u"Button7"_s });
    m_from = bar.from;
    m_to = bar.to;
    connect(bar.query, &QPushButton::clicked, this, &BankAccountWindow::showHistory);

    m_historyGrid = new GridFrame(page);
    m_historyGrid->setObjectName(u"DBGrid2Frame"_s);
    m_historyGrid->showDataSet(&m_history,
        {
            { u"cop_type"_s, u"作業類別"_s, 90 },
            { u"cop_No"_s, u"單號"_s, 100 },
            { u"cop_dat"_s, u"日期"_s, 80 },
            { u"cop_cur"_s, u"幣別"_s, 50 },
            { u"cop_num"_s, u"匯率"_s, 60 },
            { u"cop_Lamou"_s, u"異動金額"_s, 100 },
            { u"cop_memo"_s, u"備註"_s, 160 },
        });
    layout->addWidget(m_historyGrid, 1);
}

void BankAccountWindow::report(const Status& status)
{
    if (!status)
        Messages::instance().refuse(this, status.refusal());
}

void BankAccountWindow::showHistory()
{
    const QString bank = m_banks.state() == DataSet::State::Insert ? QString() : m_banks.text(u"bank_no"_s);
    const auto [text, params] = banks::historySelect(curComp(), bank, dateBound(m_from), dateBound(m_to));
    report(m_history.open(books(), {}, text, params));
}

void BankAccountWindow::numberTyped()
{
    if (m_banks.state() != DataSet::State::Insert || m_number->text().isEmpty())
        return;
    if (Status s = banks::checkNumberFree(books(), curComp(), m_number->text()); !s) {
        report(s);
        m_banks.setValue(u"bank_no"_s, QString());
        m_number->setFocus(Qt::OtherFocusReason);
    }
}

void BankAccountWindow::save()
{
    const QString number = m_banks.text(u"bank_no"_s);
    if (Status s = banks::save(m_banks, curComp()); !s) {
        report(s);
        if (QWidget* field = findChild<QWidget*>(s.refusal().field))
            field->setFocus(Qt::OtherFocusReason);
        return;
    }
    m_banks.locate(u"bank_no"_s, number);
}

void BankAccountWindow::remove()
{
    if (m_banks.isEmpty() || !Messages::instance().confirmDelete(this))
        return;
    report(banks::remove(books(), curComp(), m_banks.text(u"bank_no"_s)));
    report(m_banks.requery());
}

void BankAccountWindow::chooseAccount()
{
    const QString code = m_accountSource ? m_accountSource(this) : QString();
    auto checked = banks::checkLedgerAccount(books(), curComp(), code);
    if (!checked) {
        report(checked);
        return;
    }
    if (*checked)
        m_banks.setValue(u"finc_acc"_s, **checked);
}

void BankAccountWindow::chooseAddress()
{
    const QString address = m_addressSource ? m_addressSource(this) : QString();
    if (!address.isEmpty())
        m_banks.setValue(u"bank_add"_s, address);
}

} // namespace korvessa
