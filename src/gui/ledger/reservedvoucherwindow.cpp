#include "gui/ledger/reservedvoucherwindow.h"

#include "core/common/dates.h"
#include "core/common/money.h"
#include "core/ledger/accountcode.h"
#include "core/ledger/accounts.h"
#include "gui/shell/calendarpopup.h"
#include "gui/shell/messages.h"
#include "gui/shell/moduletoolbar.h"
#include "gui/shell/pickaction.h"
#include "gui/shell/pickers/accountpicker.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>

namespace korvessa {

using namespace Qt::StringLiterals;

namespace {

QString amountText(double value)
{
    return value == 0 ? QString() : money::grouped(value, u"%.0f"_s);
}

QLineEdit* readOnlyField(QWidget* parent, const QString& name, int width)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setReadOnly(true);
    e->setFixedWidth(width);
    return e;
}

// The account cell's editor: a line edit with the ellipsis button of the
// account picker, also opened by F4. Picking closes the editor without
// writing what was typed; the picked account goes into the line instead.
class AccountCellDelegate : public QStyledItemDelegate {
public:
    AccountCellDelegate(QObject* parent, std::function<void(int row)> pick)
        : QStyledItemDelegate(parent)
        , m_pick(std::move(pick))
    {
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        auto* edit = new QLineEdit(parent);
        QAction* action = addPickAction(edit, u"會計科目查詢 (F4)"_s);
        const QPersistentModelIndex at(index);
        auto* self = const_cast<AccountCellDelegate*>(this);
        QObject::connect(action, &QAction::triggered, edit, [self, edit, at] {
            Q_EMIT self->closeEditor(edit, QAbstractItemDelegate::NoHint);
            QTimer::singleShot(0, self, [self, at] {
                if (at.isValid())
                    self->m_pick(at.row());
            });
        });
        return edit;
    }

protected:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress
            && triggerPickAction(qobject_cast<QLineEdit*>(object), static_cast<QKeyEvent*>(event)))
            return true;
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    std::function<void(int row)> m_pick;
};

} // namespace

ReservedVoucherWindow::ReservedVoucherWindow(const QList<Column>& columns, const QString& dateLabel, QWidget* parent)
    : ModuleWindow(parent)
    , m_columns(columns)
{
    auto* head = new QHBoxLayout;
    contentLayout()->addLayout(head);
    head->addWidget(new QLabel(u"傳票編號"_s, this));
    m_number = readOnlyField(this, u"DBEdit1"_s, 110);
    head->addWidget(m_number);
    head->addWidget(new QLabel(dateLabel, this));
    m_date = new QLineEdit(this);
    m_date->setObjectName(u"DBEdit2"_s);
    m_date->setInputMask(u"0000/00/00;_"_s);
    m_date->setFixedWidth(fontMetrics().horizontalAdvance(u"0000/00/00"_s) + 16);
    head->addWidget(m_date);
    m_calendarButton = new QPushButton(u"日曆"_s, this);
    m_calendarButton->setObjectName(u"Button1"_s);
    m_calendarButton->setAutoDefault(false);
    m_calendarButton->setFocusPolicy(Qt::NoFocus);
    head->addWidget(m_calendarButton);
    head->addWidget(new QLabel(u"登錄人"_s, this));
    m_user = readOnlyField(this, u"DBEdit3"_s, 80);
    head->addWidget(m_user);
    head->addStretch(1);

    m_buttons = new QHBoxLayout;
    contentLayout()->addLayout(m_buttons);

    m_grid = new QTableWidget(0, int(columns.size()), this);
    m_grid->setObjectName(u"DBGrid1"_s);
    QStringList titles;
    for (Column c : columns) {
        switch (c) {
        case Sn:
            titles.append(u"序號"_s);
            break;
        case Account:
            titles.append(u"會計科目"_s);
            break;
        case Name:
            titles.append(u"科目名稱"_s);
            break;
        case Debit:
            titles.append(u"借方"_s);
            break;
        case Credit:
            titles.append(u"貸方"_s);
            break;
        case Department:
            titles.append(u"部門"_s);
            break;
        }
    }
    m_grid->setHorizontalHeaderLabels(titles);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    m_grid->setEditTriggers(
        QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed | QAbstractItemView::DoubleClicked);
    m_grid->installEventFilter(this);
    if (const qsizetype account = columns.indexOf(Account); account >= 0) {
        m_grid->setItemDelegateForColumn(
            int(account), new AccountCellDelegate(m_grid, [this](int row) { pickAccount(row); }));
    }
    m_accountSource = [this](QWidget* owner) {
        AccountPicker picker(books(), curComp(), owner);
        picker.exec();
        return picker.pickResult() == u"ok"_s ? picker.pickedAccount() : QString();
    };
    contentLayout()->addWidget(m_grid, 1);

    auto* totals = new QHBoxLayout;
    contentLayout()->addLayout(totals);
    totals->addStretch(1);
    totals->addWidget(new QLabel(u"借方總額"_s, this));
    m_debitTotal = readOnlyField(this, u"DBEdit4"_s, 120);
    totals->addWidget(m_debitTotal);
    m_debitCount = readOnlyField(this, u"DBEdit5"_s, 50);
    totals->addWidget(m_debitCount);
    totals->addWidget(new QLabel(u"貸方總額"_s, this));
    m_creditTotal = readOnlyField(this, u"DBEdit6"_s, 120);
    totals->addWidget(m_creditTotal);
    m_creditCount = readOnlyField(this, u"DBEdit7"_s, 50);
    totals->addWidget(m_creditCount);

    m_calendar = new CalendarPopup(this);
    connect(m_calendarButton, &QPushButton::clicked, this,
        [this] { m_calendar->showBelow(m_calendarButton, dateFromText(m_date->text())); });
    connect(m_calendar, &QCalendarWidget::activated, this, [this](const QDate& date) {
        m_calendar->hide();
        m_date->setText(pickedDate(date));
        m_voucher.date = m_date->text();
        setChanged(true);
    });
    connect(m_date, &QLineEdit::editingFinished, this, [this] {
        if (m_filling || m_date->text() == m_voucher.date)
            return;
        if (Status s = vouchers::checkDate(m_date->text()); !s) {
            report(s);
            m_date->setText(todayText());
        }
        m_voucher.date = m_date->text();
        setChanged(true);
    });
    connect(m_grid, &QTableWidget::cellChanged, this, &ReservedVoucherWindow::cellChanged);

    ModuleToolbar* tb = toolbar();
    tb->edit1()->setEnabled(false);
    for (QToolButton* b : { tb->speedButton10(), tb->sbinsert(), tb->sbprior(), tb->sbnext() })
        b->setEnabled(false);
    connect(tb->sbpost(), &QToolButton::clicked, this, &ReservedVoucherWindow::saveVoucher);
    connect(tb->sbcancel(), &QToolButton::clicked, this, &ReservedVoucherWindow::cancelChanges);
    connect(tb->sbdelete(), &QToolButton::clicked, this, &ReservedVoucherWindow::deleteVoucher);
    setExitQuestion([this] { return m_changed; });
}

ReservedVoucherWindow::~ReservedVoucherWindow() = default;

QString ReservedVoucherWindow::pickedDate(const QDate& date) const
{
    return dateText(date);
}

void ReservedVoucherWindow::report(const Status& status)
{
    if (!status)
        Messages::instance().refuse(this, status.refusal());
}

void ReservedVoucherWindow::showVoucher(const vouchers::Voucher& voucher)
{
    m_voucher = voucher;
    fillGrid();
    setChanged(false);
}

void ReservedVoucherWindow::setHeldVoucher(const vouchers::Voucher& voucher)
{
    m_voucher = voucher;
    fillGrid();
    setChanged(true);
}

void ReservedVoucherWindow::fillGrid()
{
    m_filling = true;
    m_number->setText(m_voucher.number);
    m_date->setText(m_voucher.date);
    m_user->setText(m_voucher.user);
    m_grid->setRowCount(int(m_voucher.lines.size()));
    for (int r = 0; r < m_voucher.lines.size(); ++r)
        fillRow(r);
    m_filling = false;
    fillTotals();
}

void ReservedVoucherWindow::fillRow(int r)
{
    const bool filling = m_filling;
    m_filling = true;
    {
        const vouchers::Line& l = m_voucher.lines.at(r);
        for (int c = 0; c < m_columns.size(); ++c) {
            QString text;
            Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
            switch (m_columns.at(c)) {
            case Sn:
                text = QString::number(l.sn);
                break;
            case Account:
                text = accountcode::display(l.account);
                flags |= Qt::ItemIsEditable;
                break;
            case Name:
                text = l.name;
                break;
            case Debit:
                text = amountText(l.debit);
                flags |= Qt::ItemIsEditable;
                break;
            case Credit:
                text = amountText(l.credit);
                flags |= Qt::ItemIsEditable;
                break;
            case Department:
                text = l.department;
                flags |= Qt::ItemIsEditable;
                break;
            }
            if (!changeable())
                flags &= ~Qt::ItemIsEditable;
            QTableWidgetItem* item = m_grid->item(r, c);
            if (!item) {
                item = new QTableWidgetItem;
                if (m_columns.at(c) == Debit || m_columns.at(c) == Credit)
                    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
                m_grid->setItem(r, c, item);
            }
            item->setFlags(flags);
            item->setText(text);
        }
    }
    m_filling = filling;
}

void ReservedVoucherWindow::fillTotals()
{
    double debit = 0;
    double credit = 0;
    int debits = 0;
    int credits = 0;
    for (const vouchers::Line& l : std::as_const(m_voucher.lines)) {
        debit += l.debit;
        credit += l.credit;
        debits += l.debit != 0;
        credits += l.credit != 0;
    }
    m_debitTotal->setText(money::format(debit, u"%.0f"_s));
    m_creditTotal->setText(money::format(credit, u"%.0f"_s));
    m_debitCount->setText(QString::number(debits));
    m_creditCount->setText(QString::number(credits));
}

void ReservedVoucherWindow::cellChanged(int row, int column)
{
    if (m_filling || row < 0 || row >= m_voucher.lines.size())
        return;
    vouchers::Line& l = m_voucher.lines[row];
    const QString text = m_grid->item(row, column)->text().trimmed();
    switch (m_columns.at(column)) {
    case Account: {
        QString code = text;
        code.remove(u'-');
        if (code == l.account)
            break;
        auto account = accounts::postingAccount(books(), curComp(), code);
        if (!account) {
            report(account.refusal());
            break;
        }
        l.account = account->code;
        l.name = account->name;
        break;
    }
    case Debit:
    case Credit: {
        const bool debitSide = m_columns.at(column) == Debit;
        // A side is typed only while the other side is 0.
        if ((debitSide ? l.credit : l.debit) != 0 || text.isEmpty())
            break;
        auto amount = vouchers::typedAmount(text, u"%.0f"_s);
        if (!amount) {
            report(amount.refusal());
            break;
        }
        (debitSide ? l.debit : l.credit) = *amount;
        break;
    }
    case Department:
        l.department = text;
        break;
    case Sn:
    case Name:
        break;
    }
    // Show the line as held (the ignored and refused typing goes away).
    fillRow(row);
    setChanged(true);
}

void ReservedVoucherWindow::appendLine()
{
    if (!changeable())
        return;
    m_voucher.lines.append(newLine(m_voucher));
    fillGrid();
    m_grid->setCurrentCell(int(m_voucher.lines.size()) - 1, m_columns.indexOf(Account));
    setChanged(true);
}

void ReservedVoucherWindow::pickAccount(int row)
{
    if (!changeable() || row < 0 || row >= m_voucher.lines.size() || !m_accountSource)
        return;
    QString code = m_accountSource(this);
    code.remove(u'-');
    if (code.isEmpty() || row >= m_voucher.lines.size())
        return;
    auto account = accounts::postingAccount(books(), curComp(), code);
    if (!account) {
        report(account.refusal());
        return;
    }
    vouchers::Line& l = m_voucher.lines[row];
    l.account = account->code;
    l.name = account->name;
    fillRow(row);
    setChanged(true);
    m_grid->setCurrentCell(row, int(m_columns.indexOf(Account)));
}

bool ReservedVoucherWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_grid && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // F4 on an account cell that is not being typed into.
        if (key->key() == Qt::Key_F4 && key->modifiers() == Qt::NoModifier && m_grid->currentRow() >= 0
            && m_columns.value(m_grid->currentColumn(), Sn) == Account) {
            pickAccount(m_grid->currentRow());
            return true;
        }
        if (key->key() == Qt::Key_Down && key->modifiers() == Qt::NoModifier
            && (m_grid->rowCount() == 0 || m_grid->currentRow() == m_grid->rowCount() - 1)) {
            appendLine();
            return true;
        }
    }
    return ModuleWindow::eventFilter(watched, event);
}

void ReservedVoucherWindow::setChanged(bool changed)
{
    m_changed = changed;
    fillTotals();
    updateState();
}

void ReservedVoucherWindow::updateState()
{
    ModuleToolbar* tb = toolbar();
    const bool open = changeable();
    tb->sbpost()->setEnabled(m_changed && rights().can_save && open);
    tb->sbcancel()->setEnabled(m_changed);
    tb->sbdelete()->setEnabled(!m_changed && rights().can_delete && open);
    m_date->setReadOnly(!open);
}

void ReservedVoucherWindow::saveVoucher()
{
    if (!toolbar()->sbpost()->isEnabled())
        return;
    vouchers::Voucher v = m_voucher;
    if (Status s = save(v); !s) {
        report(s);
        return;
    }
    auto fresh = reload();
    if (!fresh) {
        report(fresh.refusal());
        return;
    }
    showVoucher(*fresh);
}

void ReservedVoucherWindow::cancelChanges()
{
    auto fresh = reload();
    if (!fresh) {
        report(fresh.refusal());
        return;
    }
    showVoucher(*fresh);
}

void ReservedVoucherWindow::deleteVoucher()
{
    if (!toolbar()->sbdelete()->isEnabled())
        return;
    if (!Messages::instance().ask(this, u"刪除確認"_s, u"確定要刪除嗎?"_s, Messages::Icon::Question))
        return;
    auto fresh = removeVoucher();
    if (!fresh) {
        report(fresh.refusal());
        return;
    }
    showVoucher(*fresh);
}

} // namespace korvessa
