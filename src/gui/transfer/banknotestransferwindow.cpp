#include "gui/transfer/banknotestransferwindow.h"

#include "core/common/dates.h"
#include "core/ledger/vouchers.h"
#include "core/transfer/banknotes.h"
#include "gui/shell/calendarpopup.h"
#include "gui/shell/gridframe.h"
#include "gui/shell/gridview.h"
#include "gui/shell/messages.h"
#include "gui/shell/moduletoolbar.h"
#include "gui/shell/shell.h"

#include <QComboBox>
#include <QDate>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace korvessa {

using namespace Qt::StringLiterals;

namespace {

const QString kCaption = u"資料錯誤"_s;

banknotes::Values valuesOf(const DataSet& rows, int row)
{
    return [&rows, row](const QString& column) { return rows.value(row, column); };
}

} // namespace

BankNotesTransferWindow::BankNotesTransferWindow(QWidget* parent)
    : ModuleWindow(parent)
    , m_bank(std::make_unique<PageUi>())
    , m_notes(std::make_unique<PageUi>())
{
    setObjectName(u"finc_ctranf"_s);
    setWindowTitle(u"銀行票據傳票轉入"_s);

    auto* title = new QLabel(u"銀行票據傳票轉入作業"_s, this);
    title->setObjectName(u"Label1"_s);
    styleTitleLabel(title);
    contentLayout()->addWidget(title);

    auto* top = new QHBoxLayout;
    contentLayout()->addLayout(top);
    const QDate today = QDate::currentDate();
    const DateRange range = addDateRange(
        this, top, u"日期從"_s, { u"MaskEdit1"_s, u"Button5"_s, u"MaskEdit2"_s, u"Button6"_s }, today, today);
    m_from = range.from;
    m_to = range.to;
    m_calendar = range.calendar;
    top->addStretch(1);

    m_pages = new QTabWidget(this);
    m_pages->setObjectName(u"PageControl1"_s);
    contentLayout()->addWidget(m_pages, 1);
    m_bank->page = Page::Bank;
    m_notes->page = Page::Notes;
    buildPage(*m_bank, u"銀行作業"_s);
    buildPage(*m_notes, u"票據作業"_s);

    // The editing buttons and the search are off: the pages do the work.
    ModuleToolbar* tb = toolbar();
    tb->edit1()->setEnabled(false);
    for (QToolButton* b : { tb->speedButton10(), tb->sbinsert(), tb->sbdelete(), tb->sbpost(), tb->sbcancel(),
             tb->sbprint(), tb->sbprior(), tb->sbnext() })
        b->setEnabled(false);
}

BankNotesTransferWindow::~BankNotesTransferWindow() = default;

void BankNotesTransferWindow::buildPage(PageUi& ui, const QString& caption)
{
    auto* tab = new QWidget(m_pages);
    auto* layout = new QVBoxLayout(tab);
    auto* bar = new QHBoxLayout;
    layout->addLayout(bar);
    const bool bank = ui.page == Page::Bank;
    bar->addWidget(new QLabel(u"單據別"_s, tab));
    ui.kind = new QComboBox(tab);
    ui.kind->setObjectName(u"kind"_s);
    ui.kind->addItems(bank ? banknotes::bankTypes() : banknotes::noteChoices());
    bar->addWidget(ui.kind);
    auto accountField = [&](const QString& label, const QString& name, const char* code) {
        bar->addWidget(new QLabel(label, tab));
        auto* edit = new QLineEdit(QString::fromUtf8(code), tab);
        edit->setObjectName(name);
        edit->setMaxLength(7);
        edit->setFixedWidth(fontMetrics().horizontalAdvance(u"0000000"_s) + 16);
        bar->addWidget(edit);
        return edit;
    };
    if (bank) {
        ui.account = accountField(u"現金科目"_s, u"cash_acc"_s, banknotes::kCashAccount);
    } else {
        ui.account = accountField(u"應收票據"_s, u"receivable_acc"_s, banknotes::kReceivableAccount);
        ui.payable = accountField(u"應付票據"_s, u"payable_acc"_s, banknotes::kPayableAccount);
    }
    auto button = [&](const QString& text) {
        auto* b = new QPushButton(text, tab);
        b->setAutoDefault(false);
        bar->addWidget(b);
        return b;
    };
    ui.load = button(u"載入"_s);
    ui.transfer = button(u"拋轉"_s);
    ui.remove = button(u"刪除"_s);
    ui.open = button(u"調閱傳票"_s);
    ui.clear = button(u"清除傳票編號"_s);
    bar->addStretch(1);

    ui.grid = new GridFrame(tab);
    layout->addWidget(ui.grid, 1);
    if (bank) {
        GridColumn amount = amountColumn(u"cop_amou"_s, u"金額"_s, 110);
        amount.patternColumn = u"cop_for"_s;
        ui.grid->showDataSet(&ui.rows,
            {
                { u"cop_type"_s, u"類別"_s, 80 },
                { u"cop_dat"_s, u"日期"_s, 90 },
                { u"cop_No"_s, u"單號"_s, 100 },
                { u"cop_BID"_s, u"銀行編號"_s, 70 },
                { u"cop_BAcc"_s, u"銀行帳號"_s, 120 },
                { u"cop_BName"_s, u"銀行名稱"_s, 140 },
                { u"cop_cur"_s, u"幣別"_s, 50 },
                { u"cop_num"_s, u"匯率"_s, 60 },
                amount,
                { u"finc_no"_s, u"傳票號碼"_s, 100 },
            });
    } else {
        ui.grid->showDataSet(&ui.rows,
            {
                { u"det_type"_s, u"票據類別"_s, 80 },
                { u"det_stat2"_s, u"作業類別"_s, 80 },
                { u"det_dat"_s, u"處理時間"_s, 90 },
                { u"det_chno"_s, u"票據號碼"_s, 120 },
                amountColumn(u"det_chamou"_s, u"處理金額"_s, 110, [] { return u"%.2f"_s; }),
                { u"finc_no"_s, u"傳票號碼"_s, 100 },
            });
    }
    m_pages->addTab(tab, caption);

    const Page p = ui.page;
    connect(ui.load, &QPushButton::clicked, this, [this, p] { load(p); });
    connect(ui.transfer, &QPushButton::clicked, this, [this, p] { transferPage(p); });
    connect(ui.remove, &QPushButton::clicked, this, [this, p] { removeRow(p); });
    connect(ui.open, &QPushButton::clicked, this, [this, p] { openVoucher(p); });
    connect(ui.clear, &QPushButton::clicked, this, [this, p] { clearNumber(p); });
    PageUi* raw = &ui;
    connect(&ui.rows, &DataSet::currentRowChanged, this, [this, raw] { updateButtons(*raw); });
    updateButtons(ui);
}

void BankNotesTransferWindow::updateButtons(PageUi& ui)
{
    ui.transfer->setEnabled(ui.loaded);
    ui.remove->setEnabled(ui.loaded);
    ui.clear->setEnabled(ui.loaded);
    ui.open->setEnabled(!ui.rows.isEmpty() && !ui.rows.text(u"finc_no"_s).trimmed().isEmpty());
}

void BankNotesTransferWindow::load(Page p)
{
    PageUi& ui = page(p);
    const auto select = p == Page::Bank
        ? banknotes::bankSelect(curComp(), ui.kind->currentText(), m_from->text(), m_to->text())
        : banknotes::noteSelect(curComp(), ui.kind->currentText(), m_from->text(), m_to->text());
    if (!select) {
        Messages::instance().refuse(this, select.refusal());
        return;
    }
    const int keep = ui.rows.currentRow();
    if (Status s = ui.rows.open(books(), {}, select->first, select->second); !s) {
        Messages::instance().refuse(this, s.refusal());
        return;
    }
    if (Status s = ui.rows.fetchAll(); !s) {
        Messages::instance().refuse(this, s.refusal());
        return;
    }
    if (keep > 0)
        ui.rows.setCurrentRow(std::min(keep, ui.rows.count() - 1));
    ui.loaded = true;
    updateButtons(ui);
}

void BankNotesTransferWindow::transferPage(Page p)
{
    PageUi& ui = page(p);
    if (!ui.loaded)
        return;
    if (!rights().can_add || !rights().can_save) {
        Messages::instance().inform(this, kCaption, u"沒有新增與存檔的權限!"_s, Messages::Icon::Error);
        return;
    }
    QProgressDialog progress(u"拋轉傳票中…"_s, u"中斷"_s, 0, ui.rows.count(), this);
    progress.setWindowTitle(windowTitle());
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(500);
    transfer::Options options;
    options.progress = [&progress](int done, int total) {
        progress.setMaximum(total);
        progress.setValue(done);
        return !progress.wasCanceled();
    };
    banknotes::Accounts accounts;
    Result<transfer::Summary> summary = [&]() -> Result<transfer::Summary> {
        WaitCursor wait;
        if (p == Page::Bank) {
            accounts.cash = ui.account->text().trimmed();
            QList<banknotes::BankRow> rows;
            for (int row = 0; row < ui.rows.count(); ++row)
                rows.append(banknotes::bankRow(valuesOf(ui.rows, row)));
            return banknotes::transferBank(books(), curComp(), curUsername(), rows, accounts, options);
        }
        accounts.receivable = ui.account->text().trimmed();
        accounts.payable = ui.payable->text().trimmed();
        QList<banknotes::NoteRow> rows;
        for (int row = 0; row < ui.rows.count(); ++row)
            rows.append(banknotes::noteRow(valuesOf(ui.rows, row)));
        return banknotes::transferNotes(books(), curComp(), curUsername(), rows, accounts, options);
    }();
    progress.reset();
    if (!summary) {
        Messages::instance().refuse(this, summary.refusal());
        return;
    }
    // The list shows the numbers now held; rows removed from it stay removed.
    QList<QVariantMap> listed;
    const QStringList keys = p == Page::Bank ? QStringList { u"cop_No"_s } : QStringList { u"det_depno"_s, u"det_chno"_s };
    for (int row = 0; row < ui.rows.count(); ++row) {
        QVariantMap key;
        for (const QString& k : keys)
            key.insert(k, ui.rows.value(row, k));
        listed.append(key);
    }
    const int keep = ui.rows.currentRow();
    load(p);
    for (int row = ui.rows.count() - 1; row >= 0; --row) {
        QVariantMap key;
        for (const QString& k : keys)
            key.insert(k, ui.rows.value(row, k));
        if (!listed.contains(key)) {
            ui.rows.setCurrentRow(row);
            ui.rows.remove();
        }
    }
    if (keep >= 0 && !ui.rows.isEmpty())
        ui.rows.setCurrentRow(std::min(keep, ui.rows.count() - 1));
    updateButtons(ui);
    if (summary->complete())
        Messages::instance().inform(this, u"資料完成"_s, summary->text(), Messages::Icon::Information);
    else
        Messages::instance().inform(this, u"拋轉結果"_s, summary->text(), Messages::Icon::Warning);
}

void BankNotesTransferWindow::removeRow(Page p)
{
    PageUi& ui = page(p);
    if (!ui.loaded || ui.rows.isEmpty())
        return;
    ui.rows.remove();
    updateButtons(ui);
}

void BankNotesTransferWindow::openVoucher(Page p)
{
    PageUi& ui = page(p);
    const QString number = ui.rows.isEmpty() ? QString() : ui.rows.text(u"finc_no"_s).trimmed();
    if (number.isEmpty())
        return;
    if (Shell::instance())
        Shell::instance()->openVoucher(number, nullptr);
}

void BankNotesTransferWindow::clearNumber(Page p)
{
    PageUi& ui = page(p);
    if (!ui.loaded || ui.rows.isEmpty())
        return;
    const int row = ui.rows.currentRow();
    const banknotes::BankRow bankRow = banknotes::bankRow(valuesOf(ui.rows, row));
    const banknotes::NoteRow noteRow = banknotes::noteRow(valuesOf(ui.rows, row));
    const QString number = p == Page::Bank ? bankRow.voucherNo : noteRow.voucherNo;
    if (number.isEmpty())
        return;
    if (!rights().can_delete) {
        Messages::instance().inform(this, kCaption, u"沒有刪除的權限!"_s, Messages::Icon::Error);
        return;
    }
    // The voucher goes with its number, or nothing changes: a voucher left
    // behind would be made a second time by the next transfer.
    auto exists = vouchers::numberTaken(books(), curComp(), number);
    if (!exists) {
        Messages::instance().refuse(this, exists.refusal());
        return;
    }
    if (*exists
        && !Messages::instance().ask(
            this, u"刪除確認"_s, u"傳票 %1 將一併刪除，確定要清除傳票編號嗎?"_s.arg(number), Messages::Icon::Question))
        return;
    const Status s = p == Page::Bank ? banknotes::clearBank(books(), curComp(), bankRow, true)
                                     : banknotes::clearNote(books(), curComp(), noteRow, true);
    if (!s) {
        Messages::instance().refuse(this, s.refusal());
        return;
    }
    load(p);
}

} // namespace korvessa
