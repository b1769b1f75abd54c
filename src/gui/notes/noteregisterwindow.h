#pragma once

#include "core/db/dataset.h"
#include "gui/shell/modulewindow.h"

#include <functional>

class QComboBox;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace korvessa {

class CalendarPopup;
class EditingController;
class FieldBinder;
class GridFrame;

// "應收票據管理" (note1F) and "應付票據管理" (note2F): one window for both
// registers, the kind taken from the module title. The notes are read in
// blocks as the grid scrolls; the page "異動歷史" shows the current note's
// history in a period. The rules and the writing are the core's
// (notes::save writes a note with its registration row in one transaction);
// a note that has been processed is shown but cannot be changed.
class NoteRegisterWindow : public ModuleWindow {
    Q_OBJECT
public:
    static constexpr int kFetchSize = 200;

    explicit NoteRegisterWindow(QWidget* parent = nullptr);
    ~NoteRegisterWindow() override;

    const QString& kind() const { return m_kind; }
    DataSet& notesSet() { return m_notes; }
    DataSet& history() { return m_history; }
    EditingController* editing() const { return m_editing; }
    QTabWidget* pages() const { return m_tabs; }

    // The pickers, replaceable for tests: the number chosen, empty for none.
    void setCounterpartySource(std::function<QString(QWidget*)> source) { m_partySource = std::move(source); }
    void setBankSource(std::function<QString(QWidget*)> source) { m_bankSource = std::move(source); }
    // A counterparty or face bank typed or picked.
    void chooseCounterparty(const QString& number);
    void chooseBank(const QString& number);
    // "查詢" of the history page.
    void showHistory();

private:
    void buildRecordPage(QWidget* page);
    void buildHistoryPage(QWidget* page);
    void numberTyped();
    void rowChanged();
    void valueChanged(int column);
    bool guard();
    void query(const QString& search, bool force = false);
    void save();
    void remove();
    void report(const Status& status);

    QString m_kind;
    bool m_receivable = true;
    bool m_processed = false;
    DataSet m_notes;
    DataSet m_history;
    EditingController* m_editing = nullptr;
    FieldBinder* m_binder = nullptr;
    QTabWidget* m_tabs = nullptr;
    QWidget* m_record = nullptr;
    GridFrame* m_list = nullptr;
    QLineEdit* m_number = nullptr;
    QPushButton* m_dateButton = nullptr;
    QComboBox* m_currency = nullptr;
    QComboBox* m_state = nullptr;
    QLineEdit* m_from = nullptr;
    QLineEdit* m_to = nullptr;
    CalendarPopup* m_calendar = nullptr;
    CalendarPopup* m_rangeCalendar = nullptr;
    QString m_calendarColumn;
    std::function<QString(QWidget*)> m_partySource;
    std::function<QString(QWidget*)> m_bankSource;
};

} // namespace korvessa
