/*
 * Builds three report windows over notes: a detail list, an unpaid list and a payees' receipt
 * list. Each adds its own filter widgets to the inherited option row and takes grid columns from
 * one shared builder. On a query, computeRows reads the widgets into a filter, asks
 * reports::notelists for a select, and showNotes opens and collects the rows. The filter is kept
 * as m_shown only after that succeeds, so printData pairs the collected notes with the filter that
 * produced them. Changing the kind rebuilds labels and columns before querying again.
 */
#include "gui/notes/notelistwindows.h"

#include "gui/customers/customerpicker.h"
#include "gui/shell/gridframe.h"
#include "gui/shell/messages.h"
#include "gui/shell/moduletoolbar.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

namespace korvessa {

using namespace Qt::StringLiterals;

namespace {

// Only a label whose whole text equals `from` is changed, and every such descendant label is
// changed, not just the first. A label already renamed no longer matches, so calling this twice
// with the same pair does nothing the second time.
void renameLabel(QWidget* window, const QString& from, const QString& to)
{
    for (QLabel* label : window->findChildren<QLabel*>())
        if (label->text() == from)
            label->setText(to);
}

// Adds a caption, a window-owned combo filled with the note kinds with the first one chosen, and
// 12 pixels of space to `row`. The caller keeps the returned combo to read the chosen kind.
QComboBox* kindBox(ReportWindow* window, QHBoxLayout* row)
{
    row->addWidget(new QLabel(u"票據類別"_s, window));
    auto* kind = new QComboBox(window);
    kind->setObjectName(u"ComboBox1"_s);
    kind->addItems(reports::notelists::kinds());
    kind->setCurrentIndex(0);
    row->addWidget(kind);
    row->addSpacing(12);
    return kind;
}

// Builds the columns in display order, and each flag inserts its block at a fixed place. For
// example, receivable with both flags gives 3 + 1 + 5 + 2 + 3 = 14 columns, while the detail list
// passes false for both and gets 11. `receivable` only changes the titles of the date and
// counterparty columns.
QList<GridColumn> noteColumns(bool receivable, bool withReceived, bool withCollection)
{
    QList<GridColumn> columns = { { u"ch_type"_s, u"票據類別"_s, 70 }, { u"ch_no"_s, u"管理編號"_s, 90 },
        { u"ch_no2"_s, u"票據號碼"_s, 90 } };
    if (withReceived)
        columns.append({ u"ch_dat1"_s, receivable ? u"收票日期"_s : u"付票日期"_s, 80 });
    columns += { { u"ch_ip"_s, u"客戶編號"_s, 70 }, { u"ch_att"_s, receivable ? u"開票人"_s : u"收票人"_s, 120 },
        { u"ch_cur"_s, u"幣別"_s, 40 }, rowAmountColumn(u"ch_amou"_s, u"金額"_s, 100, u"cuery_for"_s),
        { u"ch_dat2"_s, u"到期日"_s, 80 } };
    if (withCollection)
        columns += { { u"ch_CBID"_s, u"託收銀行"_s, 70 }, { u"ch_CBName"_s, u"託收銀行名稱"_s, 110 } };
    columns += { { u"ch_NBID"_s, u"票面銀行"_s, 70 }, { u"ch_NBName"_s, u"銀行名稱"_s, 110 },
        { u"ch_stat"_s, u"目前狀態"_s, 70 } };
    return columns;
}

} // namespace

NoteListWindow::~NoteListWindow() = default;

Status NoteListWindow::showNotes(const std::pair<QString, SqlParams>& select)
{
    // Cleared before the open, so after any failure below notes() is empty and canPrint is false.
    // Without this it would still hold the previous query's rows.
    m_notes = {};
    if (Status s = rows().open(books(), {}, select.first, select.second); !s)
        return s;
    auto notes = reports::notelists::collect(rows());
    if (!notes)
        return notes.refusal();
    m_notes = *notes;
    return Status::success();
}

// kindChanged runs once before the signal is connected. That call fills the state list, bank
// caption and columns for the first kind without starting a query.
NoteDetailListWindow::NoteDetailListWindow(QWidget* parent)
    : NoteListWindow({ u"票據資料明細表"_s, Period::Dates, true }, parent)
    , m_banks(this, u"託收銀行"_s)
{
    setObjectName(u"elist1F"_s);
    // The inherited period is relabelled as the face date, and both date edits start empty.
    renameLabel(this, u"日期期間"_s, u"票面日期"_s);
    maskEdit1()->clear();
    maskEdit2()->clear();
    // The kind and the state go before the bank range.
    QHBoxLayout* row = optionsLayout();
    auto* kinds = new QHBoxLayout;
    m_kind = kindBox(this, kinds);
    kinds->addWidget(new QLabel(u"目前狀態"_s, this));
    m_state = new QComboBox(this);
    m_state->setObjectName(u"ComboBox2"_s);
    m_state->setMinimumWidth(100);
    kinds->addWidget(m_state);
    kinds->addSpacing(12);
    row->insertLayout(0, kinds);
    kindChanged();
    // The widgets for the new kind are rebuilt before query(), so computeRows reads the new state
    // list, which starts at its empty entry.
    connect(m_kind, &QComboBox::currentIndexChanged, this, [this] {
        kindChanged();
        query();
    });
}

NoteDetailListWindow::~NoteDetailListWindow() = default;

// Clearing the state combo and adding an empty first entry leaves that empty entry selected, so a
// new kind never keeps a state from the old one. The bank caption and the column titles follow
// whether the kind is receivable.
void NoteDetailListWindow::kindChanged()
{
    const QString kind = m_kind->currentText();
    const bool receivable = reports::notelists::isReceivable(kind);
    m_banks.label()->setText(receivable ? u"託收銀行"_s : u"票面銀行"_s);
    m_state->clear();
    m_state->addItem(QString());
    m_state->addItems(reports::notelists::states(kind));
    setGridColumns(noteColumns(receivable, false, false));
}

// Read from the widgets at call time. The brace order must match DetailFilter's member order.
reports::notelists::DetailFilter NoteDetailListWindow::filter() const
{
    return { m_kind->currentText(), fromText(), toText(), m_state->currentText(), m_banks.from(), m_banks.to() };
}

// An unusable kind is refused before any select is built. m_shown changes only after showNotes
// succeeds; on failure showNotes has already emptied the notes, so printing stays disabled.
Status NoteDetailListWindow::computeRows()
{
    const reports::notelists::DetailFilter f = filter();
    if (Status s = reports::notelists::checkKind(f.kind); !s)
        return s;
    const auto select = reports::notelists::detailSelect(curComp(), f);
    if (Status s = showNotes(select); !s)
        return s;
    m_shown = f;
    return Status::success();
}

// Uses the filter of the last successful query rather than the widgets' current values, so edits
// made after a query do not change what is printed.
Result<reports::ReportData> NoteDetailListWindow::printData()
{
    return reports::notelists::detailPrintData(books(), curComp(), notes(), m_shown);
}

// Same layout as the detail list, but with two masked due-date edits in place of the state combo.
// Each edit is sized to the width of the mask text plus 16 pixels.
UnpaidNoteListWindow::UnpaidNoteListWindow(QWidget* parent)
    : NoteListWindow({ u"未兌現明細表"_s, Period::Dates, true }, parent)
    , m_banks(this, u"託收銀行"_s)
{
    setObjectName(u"elist2F"_s);
    // The caption starts as the received-date title, and kindChanged below swaps it when the first
    // kind is a payable.
    renameLabel(this, u"日期期間"_s, u"收票日期"_s);
    maskEdit1()->clear();
    maskEdit2()->clear();
    auto dateField = [this](const QString& name) {
        auto* f = new QLineEdit(this);
        f->setObjectName(name);
        f->setInputMask(u"0000/00/00;_"_s);
        f->setFixedWidth(fontMetrics().horizontalAdvance(u"0000/00/00"_s) + 16);
        return f;
    };
    auto* extra = new QHBoxLayout;
    m_kind = kindBox(this, extra);
    extra->addWidget(new QLabel(u"到期日"_s, this));
    m_dueFrom = dateField(u"MaskEdit3"_s);
    extra->addWidget(m_dueFrom);
    extra->addWidget(new QLabel(u"到"_s, this));
    m_dueTo = dateField(u"MaskEdit4"_s);
    extra->addWidget(m_dueTo);
    extra->addSpacing(12);
    optionsLayout()->insertLayout(0, extra);
    kindChanged();
    connect(m_kind, &QComboBox::currentIndexChanged, this, [this] {
        kindChanged();
        query();
    });
}

UnpaidNoteListWindow::~UnpaidNoteListWindow() = default;

void UnpaidNoteListWindow::kindChanged()
{
    const bool receivable = reports::notelists::isReceivable(m_kind->currentText());
    m_banks.label()->setText(receivable ? u"託收銀行"_s : u"票面銀行"_s);
    // Swaps the date caption in either direction. Because renameLabel needs the exact old text,
    // asking for the title already shown finds no label and changes nothing.
    renameLabel(this, receivable ? u"付票日期"_s : u"收票日期"_s, receivable ? u"收票日期"_s : u"付票日期"_s);
    // Receivables get the date column and the collection-bank block; payables get only the date
    // column.
    setGridColumns(noteColumns(receivable, true, receivable));
}

reports::notelists::UnpaidFilter UnpaidNoteListWindow::filter() const
{
    // displayText shows unfilled mask positions as '_'. They become spaces, so a partly typed date
    // keeps its slashes and each blank reaches the filter as a space.
    auto shown = [](const QLineEdit* f) { return f->displayText().replace(u'_', u' '); };
    return { m_kind->currentText(), fromText(), toText(), shown(m_dueFrom), shown(m_dueTo), m_banks.from(),
        m_banks.to() };
}

Status UnpaidNoteListWindow::computeRows()
{
    const reports::notelists::UnpaidFilter f = filter();
    if (Status s = reports::notelists::checkKind(f.kind); !s)
        return s;
    const auto select = reports::notelists::unpaidSelect(curComp(), f);
    if (Status s = showNotes(select); !s)
        return s;
    m_shown = f;
    return Status::success();
}

Result<reports::ReportData> UnpaidNoteListWindow::printData()
{
    return reports::notelists::unpaidPrintData(books(), curComp(), notes(), m_shown);
}

// Adds the payee range with a browse button beside each edit, and a memo under the grid loaded
// from the company's stored text. There is no kind choice here, so the columns are fixed to
// payable titles with no optional blocks.
NoteReceiptWindow::NoteReceiptWindow(QWidget* parent)
    : NoteListWindow({ u"應付票據簽收聯"_s, Period::Dates, true }, parent)
{
    setObjectName(u"elist5F"_s);
    renameLabel(this, u"日期期間"_s, u"付票日期"_s);
    maskEdit1()->clear();
    maskEdit2()->clear();
    QHBoxLayout* row = optionsLayout();
    auto field = [this](const QString& name) {
        auto* f = new QLineEdit(this);
        f->setObjectName(name);
        f->setMaxLength(50);
        f->setFixedWidth(fontMetrics().horizontalAdvance(u"0000000000"_s) + 16);
        return f;
    };
    // The source is read at click time, so a source set later through setCustomerSource replaces
    // the default assigned below. An empty result, as from a cancelled pick, leaves the edit
    // unchanged.
    auto browse = [this](const QString& name, QLineEdit* target) {
        auto* b = new QPushButton(u"瀏覽"_s, this);
        b->setObjectName(name);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, [this, target] {
            const QString no = m_customerSource ? m_customerSource(this) : QString();
            if (!no.isEmpty())
                target->setText(no);
        });
        return b;
    };
    row->addWidget(new QLabel(u"廠商"_s, this));
    m_partyFrom = field(u"Edit3"_s);
    row->addWidget(m_partyFrom);
    row->addWidget(browse(u"Button4"_s, m_partyFrom));
    row->addWidget(new QLabel(u"到"_s, this));
    m_partyTo = field(u"Edit4"_s);
    row->addWidget(m_partyTo);
    row->addWidget(browse(u"Button5"_s, m_partyTo));
    row->addStretch(1);
    // The default source runs the customer picker modally. It returns cus_no only when the pick
    // result is "ok", and otherwise an empty string.
    m_customerSource = [this](QWidget* owner) {
        CustomerPicker picker(books(), owner);
        picker.exec();
        return picker.pickResult() == u"ok"_s ? picker.text(u"cus_no"_s) : QString();
    };

    contentLayout()->addWidget(new QLabel(u"注意事項"_s, this));
    m_memo = new QPlainTextEdit(this);
    m_memo->setObjectName(u"Memo1"_s);
    m_memo->setMaximumHeight(fontMetrics().height() * 4);
    // The memo is filled before textChanged is connected, so this load does not enable the save
    // button.
    if (auto memo = reports::notelists::receiptMemo(books(), curComp()))
        m_memo->setPlainText(*memo);
    contentLayout()->addWidget(m_memo);
    // The save button's enabled state serves as the unsaved-edit flag that saveMemo checks.
    connect(m_memo, &QPlainTextEdit::textChanged, this, [this] { toolbar()->sbpost()->setEnabled(true); });
    connect(toolbar()->sbpost(), &QToolButton::clicked, this, &NoteReceiptWindow::saveMemo);

    setGridColumns(noteColumns(false, false, false));
}

NoteReceiptWindow::~NoteReceiptWindow() = default;

// Does nothing while the button is disabled, that is, with no unsaved edit. On a failed write the
// refusal is shown and the button stays enabled for a retry; only a successful write disables it.
void NoteReceiptWindow::saveMemo()
{
    if (!toolbar()->sbpost()->isEnabled())
        return;
    if (Status s = reports::notelists::saveReceiptMemo(books(), curComp(), m_memo->toPlainText()); !s) {
        Messages::instance().refuse(this, s.refusal());
        return;
    }
    toolbar()->sbpost()->setEnabled(false);
}

reports::notelists::ReceiptFilter NoteReceiptWindow::filter() const
{
    // Payee bounds are trimmed, so spaces around a typed or picked number do not reach the select.
    return { fromText(), toText(), m_partyFrom->text().trimmed(), m_partyTo->text().trimmed() };
}

Status NoteReceiptWindow::computeRows()
{
    const reports::notelists::ReceiptFilter f = filter();
    const auto select = reports::notelists::receiptSelect(curComp(), f);
    if (Status s = showNotes(select); !s)
        return s;
    m_shown = f;
    return Status::success();
}

Result<reports::ReportData> NoteReceiptWindow::printData()
{
    // The memo is passed as currently shown, whether saved or not, with the rows and filter of the
    // last successful query.
    return reports::notelists::receiptPrintData(books(), curComp(), notes(), m_shown, m_memo->toPlainText());
}

} // namespace korvessa
