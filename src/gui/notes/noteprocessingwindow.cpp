/*
 * Runs the batch processing of notes: a list of saved processings (m_deps) sits on top, a header
 * panel in the middle, and the note lines of the current processing (m_lines) below. A new
 * processing is built in order. The header combos cascade from kind to operation to starting
 * state. The bank fills its name, account and currency. Then addNotes asks the note source for
 * notes, keeps them in m_picked keyed by note number and mirrors each one as a row in m_lines, and
 * once any lines exist the header locks. save() rebuilds the header from the row, attaches the
 * picked notes still listed, hands the result to notes::save, then reopens the list on the
 * returned number. Saved processings are shown with stored values only, and their lines are loaded
 * from che_det.
 */
#include "gui/notes/noteprocessingwindow.h"

#include "core/cashier/bankoperations.h"
#include "core/common/money.h"
#include "core/notes/noteregister.h"
#include "core/notes/notestates.h"
#include "gui/cashier/cashierfields.h"
#include "gui/notes/notepicker.h"
#include "gui/shell/calendarpopup.h"
#include "gui/shell/editingcontroller.h"
#include "gui/shell/fieldbinder.h"
#include "gui/shell/gridframe.h"
#include "gui/shell/messages.h"
#include "gui/shell/moduletoolbar.h"
#include "gui/shell/pickers/bankpicker.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace korvessa {

using namespace cashierfields;

namespace {

// A null cell stays blank rather than going through money::decimalText, so a missing amount is not
// shown as a formatted number.
QString amountText(const QVariant& value)
{
    return value.isNull() ? QString() : money::decimalText(value);
}

// Shows `value` in a combo box of a saved processing, or a new list.
void fill(QComboBox* combo, const QStringList& items, const QString& value = {})
{
    // Blocking signals keeps the clear-and-refill from emitting the combo's change signals to any
    // listener.
    const QSignalBlocker block(combo);
    combo->clear();
    combo->addItems(items);
    // A stored value that is not in the list is appended so it can still be shown; for example
    // fill(m_operation, {}, "X") leaves a single item "X" selected, which is how saved rows
    // display their values.
    if (!value.isEmpty() && !items.contains(value))
        combo->addItem(value);
    // An empty value leaves nothing selected (index -1).
    combo->setCurrentIndex(value.isEmpty() ? -1 : combo->findText(value));
}

} // namespace

NoteProcessingWindow::NoteProcessingWindow(QWidget* parent)
    : ModuleWindow(parent)
{
    setObjectName(u"che_depF"_s);
    setWindowTitle(u"票據處理作業"_s);
    // These default sources open modal dialogs and can be swapped through the setters. The bank
    // and finder sources return an empty string unless the dialog ended with the "ok" result.
    m_noteSource = [this](QWidget* owner, const notes::Processing& p, const QString& currency) {
        NotePicker picker(books(), p, currency, owner);
        picker.exec();
        return picker.selectedNotes();
    };
    m_bankSource = [this](QWidget* owner) {
        BankPicker picker(books(), curComp(), owner);
        picker.exec();
        return picker.pickResult() == u"ok"_s ? picker.value(u"bank_no"_s) : QString();
    };
    m_finderSource = [this](QWidget* owner) {
        ProcessingFinder finder(books(), curComp(), owner);
        finder.exec();
        return finder.pickResult() == u"ok"_s ? finder.value(u"dep_no"_s) : QString();
    };

    auto* titleLabel = new QLabel(u"票據處理作業"_s, this);
    titleLabel->setObjectName(u"Label1"_s);
    styleTitleLabel(titleLabel);
    contentLayout()->addWidget(titleLabel);
    auto* hint = new QLabel(u"Hint:票據處理存檔後不能刪除或修改"_s, this);
    hint->setObjectName(u"Label2"_s);
    contentLayout()->addWidget(hint);

    // A processing row is identified by company plus processing number.
    m_deps.setKeyColumns({ u"comp"_s, u"dep_no"_s });
    m_list = new GridFrame(this);
    m_list->showDataSet(&m_deps,
        {
            { u"dep_no"_s, u"處理單號"_s, 100 },
            { u"dep_dat"_s, u"處理日期"_s, 80 },
            { u"dep_type"_s, u"票據類別"_s, 70 },
            { u"dep_stat1"_s, u"原始狀態"_s, 70 },
            { u"dep_stat2"_s, u"作業類別"_s, 70 },
            { u"dep_bank"_s, u"銀行編號"_s, 60 },
            { u"dep_BName"_s, u"銀行名稱"_s, 110 },
            { u"dep_cur"_s, u"幣別"_s, 40 },
            { u"dep_tol"_s, u"票據處理總額"_s, 100, amountText },
        });
    contentLayout()->addWidget(m_list, 1);

    m_header = new QWidget(this);
    m_header->setObjectName(u"Panel1"_s);
    stylePanel(m_header);
    m_binder = new FieldBinder(&m_deps, this);
    m_calendar = new CalendarPopup(this);
    // A date pick only changes dep_dat while a new row is being inserted; on a saved row it is
    // ignored.
    connect(m_calendar, &QCalendarWidget::activated, this, [this](const QDate& date) {
        if (m_deps.state() == DataSet::State::Insert)
            m_deps.setValue(u"dep_dat"_s, dateText(date));
    });
    buildHeader(m_header);
    contentLayout()->addWidget(m_header);

    m_lineGrid = new GridFrame(this);
    m_lineGrid->setObjectName(u"DBGrid2Frame"_s);
    m_lineGrid->showDataSet(&m_lines,
        {
            { u"det_type"_s, u"票據類別"_s, 80 },
            { u"det_chno"_s, u"票據號碼"_s, 110 },
            { u"det_depno"_s, u"處理單號"_s, 100 },
            { u"det_chamou"_s, u"處理金額"_s, 110, amountText },
        });
    auto* lineBar = new QHBoxLayout;
    m_addButton = button(this, u"新增票據"_s, u"Button3"_s);
    m_removeButton = button(this, u"刪除票據"_s, u"Button4"_s);
    connect(m_addButton, &QPushButton::clicked, this, &NoteProcessingWindow::addNotes);
    connect(m_removeButton, &QPushButton::clicked, this, &NoteProcessingWindow::removeNote);
    lineBar->addWidget(m_addButton);
    lineBar->addWidget(m_removeButton);
    lineBar->addStretch(1);
    lineBar->addWidget(new QLabel(u"票據處理總額"_s, this));
    auto* total = readOnlyField(this, u"dep_tol"_s);
    m_binder->bind(total, u"dep_tol"_s);
    lineBar->addWidget(total);
    contentLayout()->addLayout(lineBar);
    contentLayout()->addWidget(m_lineGrid, 1);

    // The controller drives the toolbar over m_deps, with m_lines as its detail set and m_list as
    // the navigation grid.
    m_editing = new EditingController(this, &m_deps);
    m_editing->setDetail(&m_lines);
    m_editing->setGrid(m_list);
    m_editing->setAskBeforeExit(true);
    m_editing->setHandler(EditingController::Action::Insert, [this] {
        // Insert is refused while a row is already being changed. The new row gets today in both
        // dep_dat and dep_datN, the current user, a zero total and the receivable kind, and
        // showCurrent then fills the combos for that kind.
        if (m_deps.isChanging())
            return;
        m_deps.append({ { u"comp"_s, curComp() }, { u"dep_dat"_s, todayText() }, { u"dep_datN"_s, todayText() },
            { u"dep_user"_s, curUser() }, { u"dep_tol"_s, 0 }, { u"dep_type"_s, QString::fromUtf8(notes::kReceivable) } });
        showCurrent();
        m_kind->setFocus(Qt::OtherFocusReason);
    });
    m_editing->setHandler(EditingController::Action::Post, [this] { save(); });
    // Delete and search do nothing here; lookup goes through find() instead.
    m_editing->setHandler(EditingController::Action::Delete, [] {});
    m_editing->setHandler(EditingController::Action::Search, [] {});
    // Remove and print are never offered, and post is allowed only for a new row, so a saved
    // processing cannot be posted again.
    m_editing->setToolbarAdjust([this](ToolbarButtons& b) {
        b.remove = false;
        b.print = false;
        b.post = b.post && m_deps.state() == DataSet::State::Insert;
    });
    toolbar()->speedButton10()->setEnabled(false);
    toolbar()->edit1()->setEnabled(false);
    // Any move, reset or change of the processings re-syncs the header combos and lines, and a
    // change in either set re-evaluates which controls are enabled.
    connect(&m_deps, &DataSet::currentRowChanged, this, &NoteProcessingWindow::showCurrent);
    connect(&m_deps, &DataSet::wasReset, this, &NoteProcessingWindow::showCurrent);
    connect(&m_deps, &DataSet::changed, this, &NoteProcessingWindow::updateEnabled);
    connect(&m_lines, &DataSet::changed, this, &NoteProcessingWindow::updateEnabled);

    // Opens every processing of the current company and lands on the last row.
    const auto [text, params] = notes::listSelect(curComp());
    report(m_deps.open(books(), u"che_dep"_s, text, params));
    m_deps.last();
    showCurrent();
    m_editing->updateState();
}

NoteProcessingWindow::~NoteProcessingWindow() = default;

// Lays out the header as label/field pairs on the panel's grid; fields made by shown() are bound
// line edits created with the read-only flag set.
void NoteProcessingWindow::buildHeader(QWidget* panel)
{
    const RecordPage fields(panel, m_binder);
    QGridLayout* grid = fields.grid();
    auto shown = [&](const QString& column) { return fields.lineEdit(column, true); };
    auto place = [&](int row, int col, const QString& label, QWidget* field, QWidget* extra = nullptr) {
        fields.place(row, col, label, field, extra);
    };
    m_dateButton = button(panel, u"日曆"_s, u"Button1"_s);
    connect(m_dateButton, &QPushButton::clicked, this,
        [this] { m_calendar->showBelow(m_dateButton, dateFromText(m_deps.text(u"dep_dat"_s))); });
    place(0, 0, u"處理日期"_s, shown(u"dep_dat"_s), m_dateButton);
    m_findButton = button(panel, u"瀏覽"_s, u"Button5"_s);
    connect(m_findButton, &QPushButton::clicked, this, &NoteProcessingWindow::find);
    place(0, 1, u"處理單號"_s, shown(u"dep_no"_s), m_findButton);
    m_kind = new QComboBox(panel);
    m_kind->setObjectName(u"dep_type"_s);
    // QComboBox::activated fires only on a user choice, so the programmatic refills in showCurrent
    // do not reset the dependent fields.
    connect(m_kind, &QComboBox::activated, this, &NoteProcessingWindow::kindChosen);
    place(0, 2, u"票據類別"_s, m_kind);

    m_bank = new QLineEdit(panel);
    m_bank->setObjectName(u"dep_bank"_s);
    m_binder->bind(m_bank, u"dep_bank"_s);
    // When the bank field loses focus during insert, a typed number whose name is still blank is
    // looked up. textEdited clears the name first, so any hand edit forces a fresh lookup.
    connect(m_bank, &QLineEdit::editingFinished, this, [this] {
        if (m_deps.state() == DataSet::State::Insert && !m_bank->text().trimmed().isEmpty()
            && m_deps.text(u"dep_BName"_s).isEmpty())
            chooseBank(m_bank->text().trimmed());
    });
    connect(m_bank, &QLineEdit::textEdited, this, [this] { m_deps.setValue(u"dep_BName"_s, QString()); });
    m_bankButton = button(panel, u"瀏覽"_s, u"Button2"_s);
    connect(m_bankButton, &QPushButton::clicked, this, [this] {
        const QString number = m_bankSource ? m_bankSource(this) : QString();
        if (!number.isEmpty())
            chooseBank(number);
    });
    place(1, 0, u"銀行編號"_s, m_bank, m_bankButton);
    place(1, 1, u"銀行名稱"_s, shown(u"dep_BName"_s));
    place(1, 2, u"銀行帳號"_s, shown(u"dep_acc"_s));
    place(2, 0, u"幣別"_s, shown(u"dep_cur"_s));
    m_operation = new QComboBox(panel);
    m_operation->setObjectName(u"dep_stat2"_s);
    connect(m_operation, &QComboBox::activated, this, &NoteProcessingWindow::operationChosen);
    place(2, 1, u"作業類別"_s, m_operation);
    m_from = new QComboBox(panel);
    m_from->setObjectName(u"dep_stat1"_s);
    // Nothing depends on the starting state, so the choice is written straight into the row.
    connect(m_from, &QComboBox::activated, this,
        [this] { m_deps.setValue(u"dep_stat1"_s, m_from->currentText()); });
    place(2, 2, u"原始狀態"_s, m_from);
    place(3, 0, u"登錄人"_s, shown(u"dep_user"_s));
    for (int c : { 1, 3, 5 })
        grid->setColumnStretch(c, 1);
}

// Only a failed status produces a message; success is silent.
void NoteProcessingWindow::report(const Status& status)
{
    if (!status)
        Messages::instance().refuse(this, status.refusal());
}

void NoteProcessingWindow::kindChosen()
{
    // Changing the kind clears the operation and starting state, reloads the operations valid for
    // the new kind, and empties the starting-state list until an operation is chosen.
    if (m_deps.state() != DataSet::State::Insert)
        return;
    m_deps.setValue(u"dep_type"_s, m_kind->currentText());
    m_deps.setValue(u"dep_stat2"_s, QString());
    m_deps.setValue(u"dep_stat1"_s, QString());
    fill(m_operation, notes::operations(m_kind->currentText()));
    fill(m_from, {});
}

void NoteProcessingWindow::operationChosen()
{
    if (m_deps.state() != DataSet::State::Insert)
        return;
    m_deps.setValue(u"dep_stat2"_s, m_operation->currentText());
    m_deps.setValue(u"dep_stat1"_s, QString());
    // The starting states offered depend on both the row's kind and the chosen operation.
    fill(m_from, notes::startingStates(m_deps.text(u"dep_type"_s), m_operation->currentText()));
}

void NoteProcessingWindow::showCurrent()
{
    const bool inserting = m_deps.state() == DataSet::State::Insert;
    const QString kind = m_deps.text(u"dep_type"_s);
    // While inserting, the combos list the choices valid for the row's current values. For a saved
    // row they hold only the stored values.
    if (inserting) {
        fill(m_kind, notes::kinds(), kind);
        fill(m_operation, notes::operations(kind), m_deps.text(u"dep_stat2"_s));
        fill(m_from, notes::startingStates(kind, m_deps.text(u"dep_stat2"_s)), m_deps.text(u"dep_stat1"_s));
    } else {
        fill(m_kind, notes::kinds(), kind);
        fill(m_operation, {}, m_deps.text(u"dep_stat2"_s));
        fill(m_from, {}, m_deps.text(u"dep_stat1"_s));
        // Picked notes belong to the insert just left, so they are dropped before the saved lines
        // are loaded.
        m_picked.clear();
        const auto [text, params]
            = notes::linesSelect(curComp(), m_deps.isEmpty() ? u"\x01"_s : m_deps.text(u"dep_no"_s));
        report(m_lines.open(books(), u"che_det"_s, text, params));
    }
    updateEnabled();
}

void NoteProcessingWindow::updateEnabled()
{
    const bool inserting = m_deps.state() == DataSet::State::Insert;
    // Example: a new row with two lines locks the header while add and remove stay enabled; find
    // and the list stay disabled until the row is saved or abandoned.
    const bool hasLines = inserting && !m_lines.isEmpty();
    // Once notes are picked, the header they were picked under stays.
    const bool open = inserting && !hasLines;
    m_kind->setEnabled(open);
    m_operation->setEnabled(open);
    m_from->setEnabled(open);
    m_bank->setReadOnly(!open);
    m_bankButton->setEnabled(open);
    m_dateButton->setEnabled(open);
    m_addButton->setEnabled(inserting);
    m_removeButton->setEnabled(hasLines);
    m_findButton->setEnabled(!inserting);
    m_lineGrid->setEnabled(inserting);
    m_list->setEnabled(!inserting);
}

void NoteProcessingWindow::chooseBank(const QString& number)
{
    // This is a no-op outside insert or for a blank number. A failed lookup is reported, clears
    // the bank and returns focus to the field. A successful one copies bank, name, account and
    // currency from the bank leg, so the currency always follows the bank.
    if (m_deps.state() != DataSet::State::Insert || number.isEmpty())
        return;
    auto leg = bankops::bankLeg(books(), curComp(), number, u"dep_bank"_s);
    if (!leg) {
        report(leg);
        m_deps.setValue(u"dep_bank"_s, QString());
        m_bank->setFocus(Qt::OtherFocusReason);
        return;
    }
    m_deps.setValue(u"dep_bank"_s, leg->bank);
    m_deps.setValue(u"dep_BName"_s, leg->name);
    m_deps.setValue(u"dep_acc"_s, leg->account);
    m_deps.setValue(u"dep_cur"_s, leg->currency);
}

notes::Processing NoteProcessingWindow::header() const
{
    // The result carries the header only; notes are attached later in save().
    notes::Processing p = notes::newProcessing(curComp(), m_deps.text(u"dep_user"_s), m_deps.text(u"dep_dat"_s));
    p.kind = m_deps.text(u"dep_type"_s);
    p.bank = m_deps.text(u"dep_bank"_s).trimmed();
    p.operation = m_deps.text(u"dep_stat2"_s);
    p.from = m_deps.text(u"dep_stat1"_s);
    p.enteredOn = m_deps.text(u"dep_datN"_s);
    return p;
}

void NoteProcessingWindow::addNotes()
{
    if (m_deps.state() != DataSet::State::Insert)
        return;
    const notes::Processing p = header();
    // The header is validated before any picking. If the bank name is still blank, the bank is
    // looked up now.
    if (Status s = notes::checkHeader(p); !s)
        return report(s);
    if (m_deps.text(u"dep_BName"_s).isEmpty())
        chooseBank(p.bank);
    const QString currency = m_deps.text(u"dep_cur"_s);
    // With no currency nothing is picked, and no message is shown here; a failed bank lookup above
    // has already reported itself.
    if (currency.isEmpty())
        return;
    const QList<notes::PickedNote> chosen = m_noteSource ? m_noteSource(this, p, currency) : QList<notes::PickedNote>();
    for (const notes::PickedNote& n : chosen) {
        // Notes already picked are skipped, so choosing the same note twice yields one line. Each
        // new line is posted at once.
        if (m_picked.contains(n.number))
            continue;
        m_picked.insert(n.number, n);
        m_lines.append({ { u"comp"_s, curComp() }, { u"det_type"_s, p.kind }, { u"det_chno"_s, n.number },
            { u"det_chamou"_s, n.amount } });
        m_lines.post();
    }
    recomputeTotal();
    updateEnabled();
}

void NoteProcessingWindow::removeNote()
{
    if (m_deps.state() != DataSet::State::Insert || m_lines.isEmpty())
        return;
    // The m_picked entry is found through the current line's note number, so that note can be
    // picked again.
    m_picked.remove(m_lines.text(u"det_chno"_s));
    m_lines.remove();
    recomputeTotal();
    updateEnabled();
}

void NoteProcessingWindow::recomputeTotal()
{
    // Sums det_chamou over every line; for example, lines of 100 and 250.5 give a dep_tol of
    // 350.5, and no lines give 0.
    double total = 0;
    for (int row = 0; row < m_lines.count(); ++row)
        total += m_lines.value(row, u"det_chamou"_s).toDouble();
    m_deps.setValue(u"dep_tol"_s, total);
}

void NoteProcessingWindow::find()
{
    // Finding is refused while a row is being changed, and an empty result from the finder leaves
    // the position unchanged.
    if (m_deps.isChanging())
        return;
    const QString number = m_finderSource ? m_finderSource(this) : QString();
    if (!number.isEmpty())
        m_deps.locate(u"dep_no"_s, number);
}

void NoteProcessingWindow::save()
{
    // Only a new processing is posted; trying to save changes to a saved one shows a rule refusal.
    if (m_deps.state() != DataSet::State::Insert) {
        if (m_deps.isChanging())
            report(Refusal::rule(u"資料錯誤"_s, u"票據處裡不可修改！"_s));
        return;
    }
    notes::Processing p = header();
    // Notes are attached in line order, and only those still in m_picked, so a removed line's note
    // is not sent.
    for (int row = 0; row < m_lines.count(); ++row) {
        const QString number = m_lines.value(row, u"det_chno"_s).toString();
        if (m_picked.contains(number))
            p.notes.append(m_picked.value(number));
    }
    // On success notes::save yields the processing number, which is used to relocate after the
    // list is re-read.
    auto saved = notes::save(books(), p);
    if (!saved) {
        report(saved);
        return;
    }
    const auto [text, params] = notes::listSelect(curComp());
    report(m_deps.open(books(), u"che_dep"_s, text, params));
    m_deps.locate(u"dep_no"_s, *saved);
    showCurrent();
    m_editing->updateState();
}

} // namespace korvessa
