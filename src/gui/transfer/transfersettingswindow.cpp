/*
 * Builds the transfer settings window, where a group list picks which rows of the settings table
 * the grid shows and edits. The account code can be typed or picked, and it fills the name column
 * from the chart. The copy panel replaces this company's settings with another company's. Every
 * edit goes into the DataSet m_rows. EditingController m_editing drives the toolbar: Post is
 * routed to save(), and its toolbar adjust locks group switching and copying while rows are being
 * edited or hold unsaved changes. The group list is filled by loadGroups, and each change of group
 * reopens m_rows through showGroup.
 */
#include "gui/transfer/transfersettingswindow.h"

#include "core/ledger/accountcode.h"
#include "core/transfer/transfersettings.h"
#include "gui/ledger/copysourcepanel.h"
#include "gui/shell/griddelegate.h"
#include "gui/shell/gridframe.h"
#include "gui/shell/gridview.h"
#include "gui/shell/messages.h"
#include "gui/shell/moduletoolbar.h"
#include "gui/shell/pickers/accountpicker.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

namespace korvessa {

using namespace Qt::StringLiterals;

namespace {

// The side of a row: a pick list of "C" and "D".
class SideDelegate : public GridDelegate {
public:
    using GridDelegate::GridDelegate;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        // Only the two sides are offered, so no other value can be entered through this editor.
        auto* combo = new QComboBox(parent);
        combo->addItems({ u"C"_s, u"D"_s });
        return combo;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        auto* combo = static_cast<QComboBox*>(editor);
        // A cell holding neither C nor D makes findText return -1, so the editor opens on the
        // first item, C.
        combo->setCurrentIndex(std::max(0, combo->findText(index.data(Qt::DisplayRole).toString())));
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        const QString text = static_cast<QComboBox*>(editor)->currentText();
        // Writing only on a real change means opening and leaving the cell without choosing
        // anything never calls setData.
        if (text != index.data(Qt::DisplayRole).toString())
            model->setData(index, text, Qt::EditRole);
    }
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        editor->setGeometry(option.rect);
    }
};

// F4 in the grid opens the account picker.
class F4Filter : public QObject {
public:
    F4Filter(QObject* parent, std::function<void()> action)
        : QObject(parent)
        , m_action(std::move(action))
    {
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F4) {
            m_action();
            // Returning true swallows the F4, so the grid does not also handle the key; every
            // other event goes on to the grid.
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_action;
};

} // namespace

TransferSettingsWindow::TransferSettingsWindow(QWidget* parent)
    : ModuleWindow(parent)
{
    setObjectName(u"finc_modf"_s);
    setWindowTitle(u"轉入設定"_s);

    auto* title = new QLabel(u"傳票轉入設定"_s, this);
    title->setObjectName(u"Label1"_s);
    styleTitleLabel(title);
    contentLayout()->addWidget(title);

    auto* bar = new QHBoxLayout;
    contentLayout()->addLayout(bar);
    bar->addWidget(new QLabel(u"轉入類別"_s, this));
    m_groups = new QComboBox(this);
    m_groups->setObjectName(u"ComboBox1"_s);
    // The width is the advance of that sample group name plus 40 pixels.
    m_groups->setMinimumWidth(fontMetrics().horizontalAdvance(u"訂房/住宿費用訂房"_s) + 40);
    bar->addWidget(m_groups);
    auto button = [this, bar](const QString& caption, const QString& name) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(name);
        // With autoDefault off, a button does not become the default button when it takes focus.
        b->setAutoDefault(false);
        bar->addWidget(b);
        return b;
    };
    m_account = button(u"科目…"_s, u"Button3"_s);
    m_copy = button(u"拷貝設定"_s, u"Button1"_s);
    m_copyPanel = new CopySourcePanel(this);
    m_copyPanel->hide();
    bar->addWidget(m_copyPanel);
    // The leave button sits inside the copy panel, so it is shown and hidden together with the
    // panel.
    m_leave = new QPushButton(u"離開"_s, m_copyPanel);
    m_leave->setObjectName(u"Button4"_s);
    m_leave->setAutoDefault(false);
    m_copyPanel->layout()->addWidget(m_leave);
    bar->addStretch(1);

    m_grid = new GridFrame(this);
    contentLayout()->addWidget(m_grid, 1);
    // The key columns are set before any open; the first open happens in showGroup, reached
    // through loadGroups.
    m_rows.setKeyColumns(transfersettings::keyColumns());
    DataSetModel* model = m_grid->showDataSet(&m_rows,
        {
            { u"fmc02c"_s, u"科目編號"_s, 100 },
            { u"fmc05c"_s, u"科目名稱"_s, 180 },
            { u"fmc04c"_s, u"借貸"_s, 50 },
            { u"fmc06c"_s, u"資料來源"_s, 200 },
        });
    // The data source column is shown but cannot be edited.
    model->setReadOnlyColumns({ u"fmc06c"_s });
    m_grid->setEditable(true);
    // Column 2 is fmc04c (借貸) in the column list above, so the C/D pick list applies to the side
    // only.
    m_grid->dbGrid1()->setItemDelegateForColumn(2, new SideDelegate(m_grid->dbGrid1()));
    // The filter is parented to the window and watches the whole grid view, so F4 in any cell runs
    // pickAccount.
    m_grid->dbGrid1()->installEventFilter(new F4Filter(this, [this] { pickAccount(); }));

    // The default source opens the account picker modally and returns an empty string unless its
    // result is "ok"; pickAccount ignores that empty string as a short code.
    m_accountSource = [this](QWidget* owner) {
        AccountPicker picker(books(), curComp(), owner);
        picker.exec();
        return picker.pickResult() == u"ok"_s ? picker.pickedAccount() : QString();
    };

    toolbar()->edit1()->setEnabled(false);
    toolbar()->speedButton10()->setEnabled(false);
    m_editing.setGrid(nullptr);
    m_editing.setAskBeforeExit(true);
    m_editing.setHandler(EditingController::Action::Post, [this] { save(); });
    // Runs on each updateState. Post needs pending edits and save rights, and cancel needs pending
    // edits. The group list and copy controls are locked while edits are pending, because
    // showGroup would drop them.
    m_editing.setToolbarAdjust([this](ToolbarButtons& b) {
        b.insert = false;
        b.remove = false;
        b.print = false;
        const bool changing = m_rows.isChanging() || m_rows.hasChanges();
        b.post = changing && rights().can_save;
        b.cancel = changing;
        m_groups->setEnabled(!changing);
        m_copy->setEnabled(!changing);
        m_copyPanel->startButton()->setEnabled(!changing && rights().can_save);
    });

    connect(m_groups, &QComboBox::currentIndexChanged, this, &TransferSettingsWindow::showGroup);
    // Every cell change reaches accountTyped, including the name that accountTyped writes itself,
    // which m_naming guards against.
    connect(&m_rows, &DataSet::valueChanged, this, &TransferSettingsWindow::accountTyped);
    connect(m_account, &QPushButton::clicked, this, &TransferSettingsWindow::pickAccount);
    connect(m_copy, &QPushButton::clicked, this, [this] { m_copyPanel->setVisible(true); });
    connect(m_leave, &QPushButton::clicked, m_copyPanel, &QWidget::hide);
    connect(m_copyPanel, &CopySourcePanel::started, this, &TransferSettingsWindow::copyFrom);

    // The copy panel gets its company list only when the lookup succeeds; a failure leaves the
    // list empty and shows no message.
    if (auto others = transfersettings::otherCompanies(books(), curComp()))
        m_copyPanel->setCompanies(*others);
    loadGroups({});
    m_editing.updateState();
}

TransferSettingsWindow::~TransferSettingsWindow() = default;

// `keep` is a group code to select again. A code not found (findData gives -1) falls back to the
// first group. If reading the groups fails, the list and grid are left as they were.
void TransferSettingsWindow::loadGroups(const QString& keep)
{
    auto groups = transfersettings::groups(books(), curComp());
    if (!groups) {
        Messages::instance().refuse(this, groups.refusal());
        return;
    }
    {
        // The blocker stops clear and addItem from calling showGroup once per change; showGroup
        // then runs once, below.
        const QSignalBlocker block(m_groups);
        m_groups->clear();
        for (const transfersettings::Group& g : *groups)
            m_groups->addItem(g.name, g.code);
        m_groups->setCurrentIndex(std::max(0, m_groups->findData(keep)));
    }
    showGroup();
}

void TransferSettingsWindow::showGroup()
{
    // Held changes of the group left are dropped.
    const auto [text, params] = transfersettings::rowsSelect(curComp(), m_groups->currentData().toString());
    if (Status s = m_rows.open(books(), u"finset"_s, text, params); !s)
        Messages::instance().refuse(this, s.refusal());
    m_editing.updateState();
}

void TransferSettingsWindow::accountTyped(int row, int column)
{
    // Only edits to the account column start a lookup. Writing the name column triggers
    // valueChanged again, and m_naming stops that from recursing.
    if (m_naming || column != m_rows.columnIndex(u"fmc02c"_s))
        return;
    const QString code = accountcode::fromDisplay(m_rows.value(row, column).toString().trimmed());
    if (code.isEmpty())
        return;
    // The lookup reports failure, no account, or a name. Only a failure is reported to the user.
    auto name = transfersettings::accountName(books(), curComp(), code);
    if (!name) {
        Messages::instance().refuse(this, name.refusal());
        return;
    }
    // A code not in the chart keeps the name the row had.
    if (!*name)
        return;
    m_naming = true;
    m_rows.setValue(row, m_rows.columnIndex(u"fmc05c"_s), **name);
    m_naming = false;
}

void TransferSettingsWindow::pickAccount()
{
    if (m_rows.isEmpty() || !m_accountSource)
        return;
    // The row is remembered before the modal picker runs and is made current again afterwards, so
    // the code lands on the row that was current when the picker was opened.
    const int row = m_rows.currentRow();
    const QString code = m_accountSource(this);
    // Codes shorter than 4 characters, including the empty string of a cancelled picker, change
    // nothing.
    if (code.size() < 4)
        return;
    m_rows.setCurrentRow(row);
    if (!m_rows.isChanging())
        m_rows.edit();
    m_rows.setValue(u"fmc02c"_s, code);
}

void TransferSettingsWindow::save()
{
    // Without save rights nothing is written. On failure the edits stay pending and the toolbar is
    // left as it was.
    if (!rights().can_save)
        return;
    if (Status s = transfersettings::save(m_rows); !s) {
        Messages::instance().refuse(this, s.refusal());
        return;
    }
    m_editing.updateState();
}

void TransferSettingsWindow::copyFrom(const QString& company)
{
    // Copying is refused silently while edits are pending, matching the start button that the
    // toolbar adjust disables.
    if (company.isEmpty() || m_rows.isChanging() || m_rows.hasChanges())
        return;
    if (!Messages::instance().ask(this, u"拷貝設定"_s,
            u"確定要以「%1」的轉入設定取代本公司全部的轉入設定嗎?"_s.arg(company), Messages::Icon::Question))
        return;
    auto copied = transfersettings::copyFrom(books(), company, curComp());
    if (!copied) {
        Messages::instance().refuse(this, copied.refusal());
        return;
    }
    // A false result means the source company had no settings, so nothing was replaced.
    if (!*copied)
        Messages::instance().inform(this, u"拷貝設定"_s, u"「%1」沒有轉入設定，本公司的設定未變更。"_s.arg(company),
            Messages::Icon::Information);
    m_copyPanel->hide();
    // The groups are reloaded from the start, selecting the first group, because the copy may have
    // changed which groups exist.
    loadGroups({});
}

} // namespace korvessa
