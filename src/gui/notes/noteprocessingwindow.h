#pragma once

#include "core/db/dataset.h"
#include "core/notes/noteprocessing.h"
#include "gui/shell/modulewindow.h"

#include <QHash>

#include <functional>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace korvessa {

class CalendarPopup;
class EditingController;
class FieldBinder;
class GridFrame;

// "票據處理作業" (che_depF): one operation applied to a batch of notes. A new
// processing takes its header (date, kind, bank, operation, starting state),
// then its notes from the picker "票據選取"; "存檔" hands it to the core
// (notes::save), which writes it whole or not at all. Saved processings are
// shown read-only; "瀏覽" finds one through "票據處裡查詢".
class NoteProcessingWindow : public ModuleWindow {
    Q_OBJECT
public:
    explicit NoteProcessingWindow(QWidget* parent = nullptr);
    ~NoteProcessingWindow() override;

    DataSet& processings() { return m_deps; }
    DataSet& lines() { return m_lines; }
    EditingController* editing() const { return m_editing; }
    QComboBox* kindList() const { return m_kind; }
    QComboBox* operationList() const { return m_operation; }
    QComboBox* fromList() const { return m_from; }

    // The pickers, replaceable for tests. The note picker gets the header and
    // the bank's currency and returns the notes chosen; the bank picker and
    // the finder return a number, empty for none.
    using NoteSource = std::function<QList<notes::PickedNote>(QWidget*, const notes::Processing&, const QString&)>;
    void setNoteSource(NoteSource source) { m_noteSource = std::move(source); }
    void setBankSource(std::function<QString(QWidget*)> source) { m_bankSource = std::move(source); }
    void setFinderSource(std::function<QString(QWidget*)> source) { m_finderSource = std::move(source); }

    void chooseBank(const QString& number);
    // "新增票據", "刪除票據" and the finder's "瀏覽".
    void addNotes();
    void removeNote();
    void find();

private:
    void buildHeader(QWidget* panel);
    void kindChosen();
    void operationChosen();
    void showCurrent();
    void updateEnabled();
    void recomputeTotal();
    notes::Processing header() const;
    void save();
    void report(const Status& status);

    DataSet m_deps;
    DataSet m_lines;
    EditingController* m_editing = nullptr;
    FieldBinder* m_binder = nullptr;
    GridFrame* m_list = nullptr;
    GridFrame* m_lineGrid = nullptr;
    QWidget* m_header = nullptr;
    QComboBox* m_kind = nullptr;
    QComboBox* m_operation = nullptr;
    QComboBox* m_from = nullptr;
    QLineEdit* m_bank = nullptr;
    QPushButton* m_dateButton = nullptr;
    QPushButton* m_bankButton = nullptr;
    QPushButton* m_addButton = nullptr;
    QPushButton* m_removeButton = nullptr;
    QPushButton* m_findButton = nullptr;
    CalendarPopup* m_calendar = nullptr;
    QHash<QString, notes::PickedNote> m_picked;
    NoteSource m_noteSource;
    std::function<QString(QWidget*)> m_bankSource;
    std::function<QString(QWidget*)> m_finderSource;
};

} // namespace korvessa
