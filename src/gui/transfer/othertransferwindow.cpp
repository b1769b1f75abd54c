#include "gui/transfer/othertransferwindow.h"

#include "core/db/database.h"
#include "core/ledger/vouchers.h"
#include "gui/shell/calendarpopup.h"
#include "gui/shell/griddelegate.h"
#include "gui/shell/gridview.h"
#include "gui/shell/messages.h"
#include "gui/shell/moduletoolbar.h"
#include "gui/shell/shell.h"

#include <QAbstractTableModel>
#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QSet>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace korvessa {

using namespace Qt::StringLiterals;
using namespace othersystems;

// The loaded documents of a page, read-only, in the page's columns.
class ListingModel : public QAbstractTableModel {
public:
    ListingModel(QObject* parent, Listing* listing)
        : QAbstractTableModel(parent)
        , m_listing(listing)
    {
    }

    void reset()
    {
        beginResetModel();
        endResetModel();
    }
    void removeDocument(int row)
    {
        beginRemoveRows({}, row, row);
        m_listing->documents.removeAt(row);
        endRemoveRows();
    }

    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_listing->documents.size());
    }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_listing->columns.size());
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= rowCount())
            return {};
        const QVariant value
            = m_listing->documents.at(index.row()).values.value(m_listing->columns.at(index.column()).name);
        const bool number = value.typeId() == QMetaType::Double || value.typeId() == QMetaType::LongLong
            || value.typeId() == QMetaType::Int;
        if (role == Qt::DisplayRole)
            return number
                ? QString::number(value.toDouble(), 'f', value.toDouble() == qRound64(value.toDouble()) ? 0 : 2)
                : value.toString();
        if (role == Qt::TextAlignmentRole && number)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section < columnCount())
            return m_listing->columns.at(section).caption;
        return QAbstractTableModel::headerData(section, orientation, role);
    }

private:
    Listing* m_listing;
};

namespace {

const QString kCaption = u"資料錯誤"_s;
constexpr Page kPages[] = { Page::Stock, Page::Accounts, Page::Service, Page::Community, Page::Prepayment,
    Page::Booking, Page::Monthly, Page::Freight };

} // namespace

OtherTransferWindow::OtherTransferWindow(QWidget* parent, const QString& programDir)
    : ModuleWindow(parent)
    , m_programDir(programDir)
    , m_source(std::make_unique<SourceConnection>(QString::fromLatin1(kSpareConnection)))
{
    setObjectName(u"finc_tranf"_s);
    setWindowTitle(u"傳票轉入"_s);
    if (m_programDir.isEmpty())
        m_programDir = Shell::instance() ? Shell::instance()->session().app_dir : QDir::currentPath();

    auto* title = new QLabel(u"傳票轉入作業"_s, this);
    title->setObjectName(u"Label1"_s);
    styleTitleLabel(title);
    contentLayout()->addWidget(title);

    auto* top = new QHBoxLayout;
    contentLayout()->addLayout(top);
    const DateRange range
        = addDateRange(this, top, u"日期從"_s, { u"edit14"_s, u"Button12"_s, u"edit15"_s, u"Button13"_s });
    m_from = range.from;
    m_to = range.to;
    m_calendar = range.calendar;
    top->addWidget(new QLabel(u"來源資料"_s, this));
    m_systems = new QComboBox(this);
    m_systems->setObjectName(u"ComboBox7"_s);
    top->addWidget(m_systems);
    top->addWidget(new QLabel(u"來源公司"_s, this));
    m_companies = new QComboBox(this);
    m_companies->setObjectName(u"ComboBox4"_s);
    m_companies->setMinimumWidth(fontMetrics().horizontalAdvance(u"來源公司名稱"_s) + 40);
    top->addWidget(m_companies);
    top->addStretch(1);

    m_pages = new QTabWidget(this);
    m_pages->setObjectName(u"PageControl1"_s);
    contentLayout()->addWidget(m_pages, 1);
    for (Page p : kPages)
        buildPage(p);

    // Every toolbar button but 前筆, 後筆 and sbexit is off; those two have
    // nothing to move here.
    ModuleToolbar* tb = toolbar();
    tb->edit1()->setEnabled(false);
    for (QToolButton* b :
        { tb->speedButton10(), tb->sbinsert(), tb->sbdelete(), tb->sbpost(), tb->sbcancel(), tb->sbprint() })
        b->setEnabled(false);

    m_installed = installed(m_programDir);
    {
        const QSignalBlocker block(m_systems);
        for (const SourceSystem* s : m_installed)
            m_systems->addItem(s->entry);
        m_systems->setCurrentIndex(-1);
    }
    connect(m_systems, &QComboBox::currentIndexChanged, this, &OtherTransferWindow::chooseSystem);
    showPages();
}

OtherTransferWindow::~OtherTransferWindow() = default;

OtherTransferWindow::PageUi& OtherTransferWindow::page(Page page)
{
    for (const auto& ui : m_pageUis) {
        if (ui->page == page)
            return *ui;
    }
    Q_UNREACHABLE();
}

void OtherTransferWindow::buildPage(Page p)
{
    auto ui = std::make_shared<PageUi>();
    ui->page = p;
    ui->tab = new QWidget(m_pages);
    auto* layout = new QVBoxLayout(ui->tab);
    auto* bar = new QHBoxLayout;
    layout->addLayout(bar);
    bar->addWidget(new QLabel(u"單據別"_s, ui->tab));
    ui->kind = new QComboBox(ui->tab);
    ui->kind->setEditable(true);
    ui->kind->setObjectName(u"kind"_s);
    ui->kind->setMinimumWidth(fontMetrics().horizontalAdvance(u"廠商應付帳款"_s) + 40);
    bar->addWidget(ui->kind);
    auto button = [&](const QString& caption) {
        auto* b = new QPushButton(caption, ui->tab);
        b->setAutoDefault(false);
        bar->addWidget(b);
        return b;
    };
    ui->load = button(u"載入"_s);
    ui->transfer = button(u"拋轉"_s);
    ui->remove = button(u"刪除"_s);
    ui->clear = button(u"清除傳票編號"_s);
    ui->open = button(u"調閱傳票"_s);
    bar->addStretch(1);
    ui->grid = new GridView(ui->tab);
    ui->grid->setObjectName(u"DBGrid1"_s);
    ui->model = new ListingModel(ui->grid, &ui->listing);
    ui->grid->setModel(ui->model);
    ui->grid->setItemDelegate(new GridDelegate(ui->grid));
    ui->grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ui->grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    layout->addWidget(ui->grid, 1);
    m_pages->addTab(ui->tab, pageCaption(p, Role::Shop));

    PageUi* raw = ui.get();
    connect(ui->load, &QPushButton::clicked, this, [this, p] { load(p); });
    connect(ui->transfer, &QPushButton::clicked, this, [this, p] { transferPage(p); });
    connect(ui->remove, &QPushButton::clicked, this, [this, p] { removeRow(p); });
    connect(ui->clear, &QPushButton::clicked, this, [this, p] { clearNumber(p); });
    connect(ui->open, &QPushButton::clicked, this, [this, p] { openVoucher(p); });
    connect(ui->kind, &QComboBox::currentTextChanged, this, [this, raw](const QString& kind) {
        if (!m_source->system())
            return;
        raw->listing.columns = columnsOf(*m_source->system(), raw->page, kind);
        raw->model->reset();
        updateButtons(*raw);
    });
    connect(ui->grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
        [this, raw] { updateButtons(*raw); });
    m_pageUis.append(ui);
}

void OtherTransferWindow::showPages()
{
    const SourceSystem* system = m_source->system();
    for (int i = 0; i < m_pageUis.size(); ++i) {
        PageUi& ui = *m_pageUis.at(i);
        const bool shown = system && system->pages.contains(ui.page);
        m_pages->setTabVisible(i, shown);
        ui.listing = {};
        ui.loaded = false;
        if (shown) {
            m_pages->setTabText(i, pageCaption(ui.page, system->role));
            const QSignalBlocker block(ui.kind);
            ui.kind->clear();
            ui.kind->addItems(kinds(ui.page, system->role));
            ui.kind->setCurrentIndex(0);
            ui.listing.columns = columnsOf(*system, ui.page, ui.kind->currentText());
        }
        ui.model->reset();
        updateButtons(ui);
    }
    m_pages->setVisible(system != nullptr);
}

void OtherTransferWindow::chooseSystem()
{
    const int index = m_systems->currentIndex();
    if (index < 0 || index >= m_installed.size())
        return;
    const SourceSystem& system = *m_installed.at(index);
    // A system that cannot be opened leaves the previous one in use.
    if (Status s = m_source->open(system, databasePath(m_programDir, system)); !s) {
        Messages::instance().refuse(this, s.refusal());
        const QSignalBlocker block(m_systems);
        m_systems->setCurrentIndex(m_source->system() ? m_installed.indexOf(m_source->system()) : -1);
        return;
    }
    auto companies = m_source->companies();
    m_companies->clear();
    if (!companies)
        Messages::instance().refuse(this, companies.refusal());
    else
        m_companies->addItems(*companies);
    m_companies->setCurrentIndex(m_companies->count() > 0 ? 0 : -1);
    showPages();
}

int OtherTransferWindow::currentRow(const PageUi& ui) const
{
    const QModelIndex current = ui.grid->currentIndex();
    if (current.isValid())
        return current.row();
    return ui.listing.documents.isEmpty() ? -1 : 0;
}

void OtherTransferWindow::updateButtons(PageUi& ui)
{
    ui.transfer->setEnabled(ui.loaded);
    ui.remove->setEnabled(ui.loaded);
    ui.clear->setEnabled(ui.loaded);
    bool open = true;
    if (ui.loaded && (ui.page == Page::Stock || ui.page == Page::Accounts || ui.page == Page::Service)) {
        const int row = currentRow(ui);
        open = row >= 0 && !ui.listing.documents.at(row).voucherNo.isEmpty();
    }
    ui.open->setEnabled(open);
}

void OtherTransferWindow::load(Page p)
{
    PageUi& ui = page(p);
    const int keep = currentRow(ui);
    auto listing = othersystems::load(m_source->database(), m_source->system(), p, ui.kind->currentText(),
        m_companies->currentText(), m_from->text(), m_to->text());
    if (!listing) {
        Messages::instance().refuse(this, listing.refusal());
        return;
    }
    ui.listing = *listing;
    ui.loaded = true;
    ui.model->reset();
    if (!ui.listing.documents.isEmpty())
        ui.grid->setCurrentIndex(ui.model->index(std::clamp(keep, 0, int(ui.listing.documents.size()) - 1), 0));
    updateButtons(ui);
}

void OtherTransferWindow::transferPage(Page p)
{
    PageUi& ui = page(p);
    if (!ui.loaded)
        return;
    if (!rights().can_add || !rights().can_save) {
        Messages::instance().inform(this, kCaption, u"沒有新增與存檔的權限!"_s, Messages::Icon::Error);
        return;
    }
    QProgressDialog progress(u"拋轉傳票中…"_s, u"中斷"_s, 0, int(ui.listing.documents.size()), this);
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
        return othersystems::transfer(books(), m_source->database(), curComp(), curUsername(), ui.listing, options);
    }();
    progress.reset();
    if (!summary) {
        Messages::instance().refuse(this, summary.refusal());
        return;
    }
    // The list shows the numbers the source now holds; documents removed
    // from the list stay removed.
    QSet<qint64> listed;
    for (const SourceDocument& d : std::as_const(ui.listing.documents))
        listed.insert(d.rowid);
    const int keep = currentRow(ui);
    if (auto again = othersystems::load(m_source->database(), m_source->system(), p, ui.listing.kind,
            ui.listing.sourceComp, m_from->text(), m_to->text())) {
        QList<SourceDocument> kept;
        for (const SourceDocument& d : std::as_const(again->documents)) {
            if (listed.contains(d.rowid))
                kept.append(d);
        }
        ui.listing.documents = kept;
        ui.model->reset();
        if (!kept.isEmpty())
            ui.grid->setCurrentIndex(ui.model->index(std::clamp(keep, 0, int(kept.size()) - 1), 0));
    }
    updateButtons(ui);
    if (summary->complete())
        Messages::instance().inform(this, u"資料完成"_s, summary->text(), Messages::Icon::Information);
    else
        Messages::instance().inform(this, u"拋轉結果"_s, summary->text(), Messages::Icon::Warning);
}

void OtherTransferWindow::removeRow(Page p)
{
    PageUi& ui = page(p);
    const int row = currentRow(ui);
    if (!ui.loaded || row < 0)
        return;
    ui.model->removeDocument(row);
    if (!ui.listing.documents.isEmpty())
        ui.grid->setCurrentIndex(ui.model->index(std::min(row, int(ui.listing.documents.size()) - 1), 0));
    updateButtons(ui);
}

void OtherTransferWindow::clearNumber(Page p)
{
    PageUi& ui = page(p);
    const int row = currentRow(ui);
    if (!ui.loaded || row < 0)
        return;
    const QString number = ui.listing.documents.at(row).voucherNo;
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
    if (Status s = othersystems::clearVoucher(books(), m_source->database(), curComp(), ui.listing, row, true); !s) {
        Messages::instance().refuse(this, s.refusal());
        return;
    }
    load(p);
}

void OtherTransferWindow::openVoucher(Page p)
{
    PageUi& ui = page(p);
    const int row = currentRow(ui);
    const QString number = row >= 0 ? ui.listing.documents.at(row).voucherNo : QString();
    if (Shell::instance())
        Shell::instance()->openVoucher(number, nullptr);
}

} // namespace korvessa
