#include "gui/ledger/adjustingtransferwindow.h"

#include "core/common/dates.h"
#include "core/ledger/adjustingtransfer.h"
#include "gui/shell/calendarpopup.h"
#include "gui/shell/gridframe.h"
#include "gui/shell/messages.h"
#include "gui/shell/moduletoolbar.h"
#include "gui/shell/shell.h"

#include <QDate>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QToolButton>

namespace korvessa {

using namespace Qt::StringLiterals;

namespace {

adjusting::Instalment instalmentOf(const DataSet& rows, int row)
{
    return { rows.value(row, u"sam_no"_s).toString(), rows.value(row, u"sam_date"_s).toString(),
        rows.value(row, u"sam_cur"_s).toString(), rows.value(row, u"sam_memo"_s).toString(),
        rows.value(row, u"sam_num"_s).toDouble(), rows.value(row, u"finc_no"_s).toString().trimmed() };
}

} // namespace

AdjustingTransferWindow::AdjustingTransferWindow(QWidget* parent)
    : ModuleWindow(parent)
{
    setObjectName(u"finc_stranF"_s);
    setWindowTitle(u"調整分錄拋轉傳票"_s);

    auto* bar = new QHBoxLayout;
    contentLayout()->addLayout(bar);
    auto button = [this, bar](const QString& caption, const QString& name) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(name);
        b->setAutoDefault(false);
        bar->addWidget(b);
        return b;
    };
    const QDate today = QDate::currentDate();
    const DateRange range = addDateRange(this, bar, u"起始日期"_s,
        { u"MaskEdit1"_s, u"Button5"_s, u"MaskEdit2"_s, u"Button6"_s }, QDate(today.year(), today.month(), 1), today);
    m_from = range.from;
    m_to = range.to;
    m_calendar = range.calendar;
    m_query = button(u"查詢"_s, u"Button1"_s);
    m_transfer = button(u"拋轉傳票"_s, u"Button2"_s);
    m_open = button(u"調閱傳票"_s, u"Button3"_s);
    m_clear = button(u"清除傳票編號"_s, u"Button4"_s);
    bar->addStretch(1);
    m_transfer->setEnabled(false);
    m_open->setEnabled(false);

    m_grid = new GridFrame(this);
    m_grid->setObjectName(u"GridFrame1"_s);
    contentLayout()->addWidget(m_grid, 1);
    m_grid->showDataSet(&m_rows,
        {
            { u"sam_date"_s, u"日期"_s, 90 },
            { u"sam_cur"_s, u"幣別"_s, 60 },
            { u"sam_num"_s, u"金額"_s, 110 },
            { u"sam_memo"_s, u"說明"_s, 240 },
            { u"finc_no"_s, u"傳票編號"_s, 110 },
        });

    // Every toolbar button but sbexit is off.
    ModuleToolbar* tb = toolbar();
    tb->edit1()->setEnabled(false);
    for (QToolButton* b : { tb->speedButton10(), tb->sbinsert(), tb->sbdelete(), tb->sbpost(), tb->sbcancel(),
             tb->sbprint(), tb->sbprior(), tb->sbnext() })
        b->setEnabled(false);

    connect(m_query, &QPushButton::clicked, this, &AdjustingTransferWindow::query);
    connect(m_transfer, &QPushButton::clicked, this, &AdjustingTransferWindow::transferVouchers);
    connect(m_open, &QPushButton::clicked, this, &AdjustingTransferWindow::openVoucher);
    connect(m_clear, &QPushButton::clicked, this, &AdjustingTransferWindow::clearVoucher);
}

AdjustingTransferWindow::~AdjustingTransferWindow() = default;

void AdjustingTransferWindow::query()
{
    const auto [text, params] = adjusting::listSelect(curComp(), m_from->text(), m_to->text());
    const QVariant current = m_rows.isEmpty() ? QVariant() : m_rows.value(u"sam_date"_s);
    const QVariant number = m_rows.isEmpty() ? QVariant() : m_rows.value(u"sam_no"_s);
    if (Status s = m_rows.open(books(), {}, text, params); !s) {
        Messages::instance().refuse(this, s.refusal());
        return;
    }
    if (current.isValid())
        m_rows.locate({ { u"sam_date"_s, current }, { u"sam_no"_s, number } });
    m_transfer->setEnabled(true);
    m_open->setEnabled(true);
}

void AdjustingTransferWindow::transferVouchers()
{
    if (!rights().can_add || !rights().can_save) {
        Messages::instance().inform(this, u"資料錯誤"_s, u"沒有新增與存檔的權限!"_s, Messages::Icon::Error);
        return;
    }
    QList<adjusting::Instalment> list;
    for (int row = 0; row < m_rows.count(); ++row)
        list.append(instalmentOf(m_rows, row));

    QProgressDialog progress(u"拋轉傳票中…"_s, u"中斷"_s, 0, int(list.size()), this);
    progress.setWindowTitle(windowTitle());
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(500);
    transfer::Options options;
    options.progress = [&progress](int done, int total) {
        progress.setMaximum(total);
        progress.setValue(done);
        return !progress.wasCanceled();
    };
    Result<transfer::Summary> summary = [&] {
        WaitCursor wait;
        return adjusting::transfer(books(), curComp(), curUsername(), list, options);
    }();
    progress.reset();
    if (!summary) {
        Messages::instance().refuse(this, summary.refusal());
        return;
    }
    query();
    if (summary->complete())
        Messages::instance().inform(this, u"資料完成"_s, summary->text(), Messages::Icon::Information);
    else
        Messages::instance().inform(this, u"拋轉結果"_s, summary->text(), Messages::Icon::Warning);
}

void AdjustingTransferWindow::openVoucher()
{
    const QString number = m_rows.isEmpty() ? QString() : m_rows.text(u"finc_no"_s).trimmed();
    Shell::instance()->openVoucher(number, nullptr);
}

void AdjustingTransferWindow::clearVoucher()
{
    if (m_rows.isEmpty())
        return;
    const adjusting::Instalment instalment = instalmentOf(m_rows, m_rows.currentRow());
    if (instalment.voucherNo.isEmpty())
        return;
    if (!rights().can_delete) {
        Messages::instance().inform(this, u"資料錯誤"_s, u"沒有刪除的權限!"_s, Messages::Icon::Error);
        return;
    }
    // The voucher goes with its number, or nothing changes: a voucher left
    // behind would be made a second time by the next transfer.
    auto exists = vouchers::numberTaken(books(), curComp(), instalment.voucherNo);
    if (!exists) {
        Messages::instance().refuse(this, exists.refusal());
        return;
    }
    if (*exists
        && !Messages::instance().ask(this, u"刪除確認"_s,
            u"傳票 %1 將一併刪除，確定要清除傳票編號嗎?"_s.arg(instalment.voucherNo), Messages::Icon::Question))
        return;
    if (Status s = adjusting::clearVoucher(books(), curComp(), instalment, true); !s) {
        Messages::instance().refuse(this, s.refusal());
        return;
    }
    query();
}

} // namespace korvessa
