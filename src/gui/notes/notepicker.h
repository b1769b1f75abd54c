#pragma once

#include "core/notes/noteprocessing.h"
#include "gui/shell/pickers/rowpicker.h"

class QComboBox;
class QPushButton;

namespace korvessa {

// "票據選取" (rec_cheF): the notes a processing may take, several at once.
// Every click toggles a row's selection, "全部選取" selects every row,
// "選取後離開" leaves once at least one row is selected, "離開" leaves; the
// caller takes every row still selected when the window closes.
class NotePicker : public RowPicker {
    Q_OBJECT
public:
    NotePicker(QSqlDatabase db, notes::Processing header, QString currency, QWidget* parent = nullptr);
    ~NotePicker() override;

    void search() override;
    void selectAll();
    // "選取後離開".
    void takeSelected();
    // The selected notes in list order.
    QList<notes::PickedNote> selectedNotes() const;

    QPushButton* selectAllButton() const { return m_all; }
    QPushButton* takeButton() const { return m_take; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    notes::Processing m_header;
    QString m_currency;
    QPushButton* m_all = nullptr;
    QPushButton* m_take = nullptr;
};

// "票據處裡查詢" (dep_recF): finds a saved processing by kind and a search
// text; a double click on a row chooses it.
class ProcessingFinder : public RowPicker {
    Q_OBJECT
public:
    ProcessingFinder(QSqlDatabase db, QString comp, QWidget* parent = nullptr);
    ~ProcessingFinder() override;

    void search() override;
    QComboBox* kindList() const { return m_kind; }

private:
    QComboBox* m_kind = nullptr;
};

} // namespace korvessa
