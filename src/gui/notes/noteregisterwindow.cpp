/*
 * Registers notes of one kind, taken from the module title and defaulting to receivable; that kind
 * switches the object name, labels, pickers and several fields. The notes list (m_notes, keyed by
 * company, kind and management number) sits above two tabs: the bound record fields, and the
 * note's processing history (m_history) for a chosen date range. Every row change re-checks
 * through notes::checkEditable whether the note has been processed. Processed notes are disabled
 * and not deletable, and guard() repeats the check before any picker, calendar or delete. Saving
 * builds a notes::Note from the row, lets notes::save write it, then re-queries and relocates by
 * the returned management number.
 */
#include "gui/notes/noteregisterwindow.h"

#include "core/cashier/banks.h"
#include "core/common/money.h"
#include "core/notes/noteregister.h"
#include "core/notes/notestates.h"
#include "gui/cashier/cashierfields.h"
#include "gui/customers/customerpicker.h"
#include "gui/shell/calendarpopup.h"
#include "gui/shell/editingcontroller.h"
#include "gui/shell/fieldbinder.h"
#include "gui/shell/gridframe.h"
#include "gui/shell/messages.h"
#include "gui/shell/moduletoolbar.h"
#include "gui/shell/pickers/bankpicker.h"
#include "gui/shell/pickers/notebankpicker.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace korvessa {

using namespace cashierfields;

namespace {

QString amountText(const QVariant& value)
{
    // A null cell stays blank instead of being formatted as money.
    return value.isNull() ? QString() : money::decimalText(value);
}

} // namespace

NoteRegisterWindow::NoteRegisterWindow(QWidget* parent)
    : ModuleWindow(parent)
{
    // A module title that is not a known kind falls back to receivable, and m_receivable then
    // selects the receivable or payable variant throughout.
    m_kind = notes::isKind(moduleTitle()) ? moduleTitle() : QString::fromUtf8(notes::kReceivable);
    m_receivable = m_kind == QString::fromUtf8(notes::kReceivable);
    setObjectName(m_receivable ? u"note1F"_s : u"note2F"_s);
    setWindowTitle(m_kind + u"管理"_s);
    m_partySource = [this](QWidget* owner) {
        CustomerPicker picker(books(), owner);
        picker.exec();
        // Returns the customer number only when the picker ended with "ok", otherwise an empty
        // string.
        return picker.pickResult() == u"ok"_s ? picker.text(u"cus_no"_s) : QString();
    };
    m_bankSource = [this](QWidget* owner) {
        // Receivable notes pick from the note-bank picker (its not_no); payable notes pick from
        // the company's bank picker (its bank_no).
        if (m_receivable) {
            NoteBankPicker picker(books(), curComp(), owner);
            picker.exec();
            return picker.pickResult() == u"ok"_s ? picker.value(u"not_no"_s) : QString();
        }
        BankPicker picker(books(), curComp(), owner);
        picker.exec();
        return picker.pickResult() == u"ok"_s ? picker.value(u"bank_no"_s) : QString();
    };

    auto* titleLabel = new QLabel(m_kind + u"管理"_s, this);
    titleLabel->setObjectName(u"Label1"_s);
    styleTitleLabel(titleLabel);
    contentLayout()->addWidget(titleLabel);

    // A note row is identified by company, kind and management number (ch_no2), not by the note
    // number shown first.
    m_notes.setKeyColumns({ u"comp"_s, u"ch_type"_s, u"ch_no2"_s });
    m_notes.setFetchSize(kFetchSize);
    m_history.setFetchSize(kFetchSize);
    const QString party = m_receivable ? u"開票人"_s : u"收票人"_s;
    m_list = new GridFrame(this);
    m_list->showDataSet(&m_notes,
        {
            { u"ch_no"_s, u"票據號碼"_s, 90 },
            { u"ch_no2"_s, u"管理編號"_s, 100 },
            { u"ch_qu"_s, u"票據性質"_s, 70 },
            { u"ch_dat1"_s, m_receivable ? u"收票日期"_s : u"付票日期"_s, 80 },
            { u"ch_ip"_s, party, 70 },
            { u"ch_att"_s, m_receivable ? u"開票簡稱"_s : u"收票簡稱"_s, 100 },
            { u"ch_cur"_s, u"幣別"_s, 50 },
            { u"ch_amou"_s, u"票面金額"_s, 100, amountText },
            { u"ch_dat2"_s, u"到期日"_s, 80 },
            { u"ch_NBID"_s, u"票面銀行"_s, 70 },
            { u"ch_NBName"_s, u"銀行名稱"_s, 110 },
            { u"ch_NBAcc"_s, u"帳號"_s, 100 },
            { u"ch_CBID"_s, u"託收銀行"_s, 70 },
            { u"ch_CBName"_s, u"託收銀行名稱"_s, 110 },
            { u"ch_CBDat"_s, u"託收日"_s, 80 },
            { u"ch_stat"_s, u"目前狀態"_s, 70 },
            { u"ch_dat3"_s, u"狀態處理日"_s, 80 },
            { u"ch_dat4"_s, u"預計入帳日"_s, 80 },
            { u"ch_dat5"_s, u"兌現日"_s, 80 },
            { u"ch_user"_s, u"登錄人"_s, 60 },
        });
    contentLayout()->addWidget(m_list, 1);

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(u"PageControl1"_s);
    m_record = new QWidget;
    auto* historyPage = new QWidget;
    m_tabs->addTab(m_record, m_kind);
    m_tabs->addTab(historyPage, u"異動歷史"_s);
    contentLayout()->addWidget(m_tabs, 1);
    m_binder = new FieldBinder(&m_notes, this);
    m_calendar = new CalendarPopup(this);
    // The single popup writes whichever column the last calendar button set. Picking ch_dat1 also
    // sets the state date ch_dat3 to the same day.
    connect(m_calendar, &QCalendarWidget::activated, this, [this](const QDate& date) {
        // m_calendarColumn is empty until some date button has been clicked.
        if (m_calendarColumn.isEmpty())
            return;
        m_notes.setValue(m_calendarColumn, dateText(date));
        if (m_calendarColumn == u"ch_dat1"_s)
            m_notes.setValue(u"ch_dat3"_s, dateText(date));
    });
    buildRecordPage(m_record);
    buildHistoryPage(historyPage);

    // Unlike the processing window, no detail set is attached, and the note number field is the
    // key field.
    m_editing = new EditingController(this, &m_notes);
    m_editing->setGrid(m_list);
    m_editing->setKeyField(m_number);
    m_editing->setAskBeforeExit(true);
    m_editing->setHandler(EditingController::Action::Insert, [this] {
        if (m_notes.isChanging())
            return;
        // The new row is seeded by notes::newNote with the company's first currency code, or an
        // empty code when the lookup fails or finds none.
        m_tabs->setCurrentIndex(0);
        const auto currencies = banks::currencyCodes(books(), curComp());
        const notes::Note n = notes::newNote(curComp(), m_kind, curUser(), todayText(),
            currencies && !currencies->isEmpty() ? currencies->first() : QString());
        m_notes.append({ { u"comp"_s, n.comp }, { u"ch_type"_s, n.kind }, { u"ch_dat1"_s, n.received },
            { u"ch_dat2"_s, n.due }, { u"ch_dat3"_s, n.stateDate }, { u"ch_dat4"_s, n.expected },
            { u"ch_cur"_s, n.currency }, { u"ch_qu"_s, n.nature }, { u"ch_stat"_s, n.state },
            { u"ch_user"_s, n.user } });
        m_number->setFocus(Qt::OtherFocusReason);
    });
    m_editing->setHandler(EditingController::Action::Post, [this] { save(); });
    m_editing->setHandler(EditingController::Action::Delete, [this] { remove(); });
    // Search re-runs the list query with the toolbar's search text.
    m_editing->setHandler(EditingController::Action::Search, [this] { query(toolbar()->edit1()->text()); });
    // Print is never offered, and delete is hidden while the current note is processed.
    m_editing->setToolbarAdjust([this](ToolbarButtons& b) {
        b.print = false;
        if (m_processed)
            b.remove = false;
    });
    connect(&m_notes, &DataSet::currentRowChanged, this, &NoteRegisterWindow::rowChanged);
    connect(&m_notes, &DataSet::wasReset, this, &NoteRegisterWindow::rowChanged);
    // Moves, resets and data changes all rerun rowChanged; single-value changes go to valueChanged
    // for derived dates.
    connect(&m_notes, &DataSet::changed, this, &NoteRegisterWindow::rowChanged);
    connect(&m_notes, &DataSet::valueChanged, this, [this](int, int column) { valueChanged(column); });
    // Starts with every note of this kind and no search text.
    query({});
    m_editing->updateState();
}

NoteRegisterWindow::~NoteRegisterWindow() = default;

void NoteRegisterWindow::buildRecordPage(QWidget* page)
{
    const RecordPage fields(page, m_binder);
    QGridLayout* grid = fields.grid();
    auto place = [&](int row, int col, const QString& label, QWidget* field, QWidget* extra = nullptr) {
        fields.place(row, col, label, field, extra);
    };
    auto lineEdit = [&](const QString& column, bool readOnly = false) { return fields.lineEdit(column, readOnly); };
    // Each date button first checks guard(), then records its column for the shared popup and
    // opens it on that column's current date.
    auto calendarButton = [&](const QString& column, const QString& name) {
        auto* b = button(page, u"日曆"_s, name);
        connect(b, &QPushButton::clicked, this, [this, b, column] {
            if (!guard())
                return;
            m_calendarColumn = column;
            m_calendar->showBelow(b, dateFromText(m_notes.text(column)));
        });
        return b;
    };
    // Builds a combo bound to a column and filled with a fixed list.
    auto combo = [&](const QString& column, const QStringList& items) {
        auto* c = new QComboBox(page);
        c->setObjectName(column);
        c->addItems(items);
        m_binder->bind(c, column);
        return c;
    };

    m_number = lineEdit(u"ch_no"_s);
    connect(m_number, &QLineEdit::editingFinished, this, &NoteRegisterWindow::numberTyped);
    place(0, 0, u"票據號碼"_s, m_number);
    place(0, 1, u"管理編號"_s, lineEdit(u"ch_no2"_s, true));
    m_dateButton = calendarButton(u"ch_dat1"_s, u"Button1"_s);
    place(1, 0, m_receivable ? u"收票日期"_s : u"付票日期"_s, lineEdit(u"ch_dat1"_s, true), m_dateButton);
    place(1, 1, u"票據性質"_s, combo(u"ch_qu"_s, notes::natures(m_kind)));

    auto* party = lineEdit(u"ch_ip"_s);
    // The counterparty is looked up on leaving the field only while editing and only when the
    // short name is blank. textEdited clears the name, so any typed change forces a new lookup.
    connect(party, &QLineEdit::editingFinished, this, [this, party] {
        if (m_notes.isChanging() && !party->text().trimmed().isEmpty() && m_notes.text(u"ch_att"_s).isEmpty())
            chooseCounterparty(party->text().trimmed());
    });
    connect(party, &QLineEdit::textEdited, this, [this] { m_notes.setValue(u"ch_att"_s, QString()); });
    auto* partyButton = button(page, u"瀏覽"_s, u"Button2"_s);
    connect(partyButton, &QPushButton::clicked, this, [this] {
        if (!guard())
            return;
        const QString number = m_partySource ? m_partySource(this) : QString();
        if (!number.isEmpty())
            chooseCounterparty(number);
    });
    place(2, 0, m_receivable ? u"開票人"_s : u"收票人"_s, party, partyButton);
    place(2, 1, m_receivable ? u"開票簡稱"_s : u"收票簡稱"_s, lineEdit(u"ch_att"_s, true));

    m_currency = new QComboBox(page);
    m_currency->setObjectName(u"ch_cur"_s);
    // A failed currency lookup leaves the combo empty.
    if (auto codes = banks::currencyCodes(books(), curComp()); codes)
        m_currency->addItems(*codes);
    m_binder->bind(m_currency, u"ch_cur"_s);
    place(3, 0, u"幣別"_s, m_currency);
    place(3, 1, u"票面金額"_s, lineEdit(u"ch_amou"_s));

    auto* bank = lineEdit(u"ch_NBID"_s);
    // Works like the counterparty field, against the face-bank name.
    connect(bank, &QLineEdit::editingFinished, this, [this, bank] {
        if (m_notes.isChanging() && !bank->text().trimmed().isEmpty() && m_notes.text(u"ch_NBName"_s).isEmpty())
            chooseBank(bank->text().trimmed());
    });
    connect(bank, &QLineEdit::textEdited, this, [this] { m_notes.setValue(u"ch_NBName"_s, QString()); });
    auto* bankButton = button(page, u"瀏覽"_s, u"Button3"_s);
    connect(bankButton, &QPushButton::clicked, this, [this] {
        if (!guard())
            return;
        const QString number = m_bankSource ? m_bankSource(this) : QString();
        if (!number.isEmpty())
            chooseBank(number);
    });
    place(4, 0, u"票面銀行"_s, bank, bankButton);
    place(4, 1, u"銀行名稱"_s, lineEdit(u"ch_NBName"_s, true));
    // The account is editable only for receivable notes; for payable notes chooseBank fills it
    // from the bank.
    place(5, 0, u"帳號"_s, lineEdit(u"ch_NBAcc"_s, !m_receivable));
    place(5, 1, u"到期日"_s, lineEdit(u"ch_dat2"_s, true), calendarButton(u"ch_dat2"_s, u"Button4"_s));
    place(6, 0, u"預計入帳日"_s, lineEdit(u"ch_dat4"_s, true), calendarButton(u"ch_dat4"_s, u"Button5"_s));
    // The state combo offers only the initial states of this kind.
    m_state = combo(u"ch_stat"_s, notes::initialStates(m_kind));
    place(6, 1, u"目前狀態"_s, m_state);
    place(7, 0, u"狀態處理日"_s, lineEdit(u"ch_dat3"_s, true));
    place(7, 1, u"兌現日"_s, lineEdit(u"ch_dat5"_s, true));
    // Collection-bank fields appear only for receivable notes.
    if (m_receivable) {
        place(8, 0, u"託收銀行"_s, lineEdit(u"ch_CBID"_s, true));
        place(8, 1, u"託收帳號"_s, lineEdit(u"ch_CBAcc"_s, true));
        place(9, 0, u"託收日"_s, lineEdit(u"ch_CBDat"_s, true));
    }
    place(9, 1, u"登錄人"_s, lineEdit(u"ch_user"_s, true));
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    grid->setRowStretch(10, 1);
}

void NoteRegisterWindow::buildHistoryPage(QWidget* page)
{
    auto* layout = new QVBoxLayout(page);
    m_rangeCalendar = new CalendarPopup(this);
    // The period bar's query button reloads the history for the current note between the two
    // bounds.
    const PeriodBar bar = periodBar(page, layout, m_rangeCalendar, { u"Button6"_s, u"Button7"_s, u"Button8"_s });
    m_from = bar.from;
    m_to = bar.to;
    connect(bar.query, &QPushButton::clicked, this, &NoteRegisterWindow::showHistory);
    auto* historyGrid = new GridFrame(page);
    historyGrid->setObjectName(u"DBGrid2Frame"_s);
    historyGrid->showDataSet(&m_history,
        {
            { u"det_dat"_s, u"處理日期"_s, 80 },
            { u"det_depno"_s, u"處理單號"_s, 100 },
            { u"det_chno"_s, u"票據號碼"_s, 90 },
            { u"det_stat2"_s, u"作業類別"_s, 80 },
            { u"det_chamou"_s, u"金額"_s, 100, amountText },
            { u"det_type"_s, u"票據類別"_s, 80 },
            { u"det_pro"_s, u"登錄/票據處理"_s, 90 },
        });
    layout->addWidget(historyGrid, 1);
}

void NoteRegisterWindow::report(const Status& status)
{
    if (!status)
        Messages::instance().refuse(this, status.refusal());
}

void NoteRegisterWindow::query(const QString& search, bool force)
{
    // Skipped while a row is being changed unless force is set, so a search cannot discard unsaved
    // input. save() forces it because the row has already been written.
    if (m_notes.isChanging() && !force)
        return;
    const auto [text, params] = notes::listSelect(curComp(), m_kind, search);
    report(m_notes.open(books(), u"che"_s, text, params));
}

void NoteRegisterWindow::showHistory()
{
    // A new or empty row has no saved note number, so a fixed control-character value stands in
    // for ch_no.
    const bool saved = m_notes.state() != DataSet::State::Insert && !m_notes.isEmpty();
    const auto [text, params] = notes::historySelect(
        curComp(), m_kind, saved ? m_notes.text(u"ch_no"_s) : u"\x01"_s, dateBound(m_from), dateBound(m_to));
    report(m_history.open(books(), {}, text, params));
}

void NoteRegisterWindow::rowChanged()
{
    const bool inserting = m_notes.state() == DataSet::State::Insert;
    // The processed flag is only computed for a saved row in Browse state; during insert or edit
    // it stays false.
    const bool wasProcessed = m_processed;
    m_processed = false;
    if (!inserting && !m_notes.isEmpty() && m_notes.state() == DataSet::State::Browse)
        m_processed = !notes::checkEditable(books(), curComp(), m_kind, m_notes.text(u"ch_no"_s));
    // A processed note is shown, never changed.
    m_record->setEnabled(!m_processed || m_notes.isChanging());
    m_dateButton->setEnabled(inserting);
    // The currency is editable only for receivable notes. The state is editable only while the
    // row's current state is an initial one.
    m_currency->setEnabled(m_receivable);
    m_state->setEnabled(notes::isInitialState(m_notes.text(u"ch_stat"_s)));
    if (m_notes.state() == DataSet::State::Browse)
        showHistory();
    // The toolbar is refreshed only when the processed flag flips, which is what shows or hides
    // delete.
    if (wasProcessed != m_processed)
        m_editing->updateState();
}

bool NoteRegisterWindow::guard()
{
    // With a row being changed or no rows there is nothing saved to protect, so the answer is yes.
    // Otherwise a non-editable note is reported and refused.
    if (m_notes.isChanging() || m_notes.isEmpty())
        return true;
    if (Status s = notes::checkEditable(books(), curComp(), m_kind, m_notes.text(u"ch_no"_s)); !s) {
        report(s);
        return false;
    }
    return true;
}

void NoteRegisterWindow::valueChanged(int column)
{
    const QString name = m_notes.columns().value(column);
    // A due-date change recomputes the expected posting date. The write to ch_dat4 re-enters here
    // but does not match, so no loop forms.
    if (name.compare(u"ch_dat2"_s, Qt::CaseInsensitive) == 0)
        m_notes.setValue(u"ch_dat4"_s, notes::expectedPostingDate(m_notes.text(u"ch_dat2"_s)));
}

void NoteRegisterWindow::numberTyped()
{
    // Only for a new row with a number typed: a number already used for this kind is reported,
    // cleared and refocused.
    if (m_notes.state() != DataSet::State::Insert || m_number->text().isEmpty())
        return;
    if (Status s = notes::checkNumberFree(books(), curComp(), m_kind, m_number->text()); !s) {
        report(s);
        m_notes.setValue(u"ch_no"_s, QString());
        m_number->setFocus(Qt::OtherFocusReason);
    }
}

void NoteRegisterWindow::chooseCounterparty(const QString& number)
{
    // On failure the code is cleared and focus moves to the widget named ch_ip, if one exists. On
    // success both the code and the short name are stored.
    auto name = notes::counterpartyName(books(), number);
    if (!name) {
        report(name);
        m_notes.setValue(u"ch_ip"_s, QString());
        if (QWidget* field = findChild<QWidget*>(u"ch_ip"_s))
            field->setFocus(Qt::OtherFocusReason);
        return;
    }
    m_notes.setValue(u"ch_ip"_s, number);
    m_notes.setValue(u"ch_att"_s, *name);
}

void NoteRegisterWindow::chooseBank(const QString& number)
{
    auto bank = notes::faceBank(books(), curComp(), m_kind, number);
    if (!bank) {
        report(bank);
        m_notes.setValue(u"ch_NBID"_s, QString());
        if (QWidget* field = findChild<QWidget*>(u"ch_NBID"_s))
            field->setFocus(Qt::OtherFocusReason);
        return;
    }
    m_notes.setValue(u"ch_NBID"_s, bank->number);
    m_notes.setValue(u"ch_NBName"_s, bank->name);
    // Payable notes also take their account and currency from the bank; receivable notes keep
    // their own.
    if (!m_receivable) {
        m_notes.setValue(u"ch_NBAcc"_s, bank->account);
        m_notes.setValue(u"ch_cur"_s, bank->currency);
    }
}

void NoteRegisterWindow::save()
{
    notes::Note n;
    n.comp = curComp();
    n.kind = m_kind;
    // An inserted row sends an empty management number; an edited row keeps its stored ch_no2 so
    // the same record is written.
    n.managementNo = m_notes.rowChange(m_notes.currentRow()) == DataSet::RowChange::Inserted
        ? QString()
        : m_notes.text(u"ch_no2"_s);
    n.number = m_notes.text(u"ch_no"_s).trimmed();
    n.received = m_notes.text(u"ch_dat1"_s);
    n.counterparty = m_notes.text(u"ch_ip"_s).trimmed();
    n.counterpartyName = m_notes.text(u"ch_att"_s);
    n.currency = m_notes.text(u"ch_cur"_s);
    // An amount that does not parse is sent as 0; for example an empty ch_amou gives 0.
    n.amount = money::number(m_notes.text(u"ch_amou"_s)).value_or(0);
    n.nature = m_notes.text(u"ch_qu"_s);
    n.due = m_notes.text(u"ch_dat2"_s);
    n.expected = m_notes.text(u"ch_dat4"_s);
    n.bank = m_notes.text(u"ch_NBID"_s).trimmed();
    n.bankName = m_notes.text(u"ch_NBName"_s);
    n.bankAccount = m_notes.text(u"ch_NBAcc"_s);
    n.state = m_notes.text(u"ch_stat"_s);
    n.stateDate = m_notes.text(u"ch_dat3"_s);
    n.user = m_notes.text(u"ch_user"_s);
    auto saved = notes::save(books(), n);
    if (!saved) {
        report(saved);
        // On refusal, focus moves to the widget whose object name matches the refusal's field, if
        // there is one.
        if (QWidget* field = findChild<QWidget*>(saved.refusal().field))
            field->setFocus(Qt::OtherFocusReason);
        return;
    }
    // Read again (the held row was written by the core), back on the note.
    query(toolbar()->edit1()->text(), true);
    // If the current search text hides the saved note, the list is read again unfiltered and
    // located once more.
    if (!m_notes.locate(u"ch_no2"_s, *saved)) {
        query({}, true);
        m_notes.locate(u"ch_no2"_s, *saved);
    }
    showHistory();
}

void NoteRegisterWindow::remove()
{
    // Deletion needs a row, an editable note and the user's confirmation. It goes by management
    // number, and the list is re-queried afterwards whatever the delete's status.
    if (m_notes.isEmpty() || !guard() || !Messages::instance().confirmDelete(this))
        return;
    report(notes::remove(books(), curComp(), m_kind, m_notes.text(u"ch_no2"_s)));
    report(m_notes.requery());
}

} // namespace korvessa
