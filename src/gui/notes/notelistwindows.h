#pragma once

#include "core/reports/notelists.h"
#include "gui/cashier/cashierlistwindows.h"
#include "gui/reports/reportwindow.h"

#include <functional>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;

namespace korvessa {

// The frame of the note lists: the grid shows the notes of the module's
// select and the print takes the same rows, read once; "列印" needs notes.
class NoteListWindow : public ReportWindow {
    Q_OBJECT
public:
    using ReportWindow::ReportWindow;
    ~NoteListWindow() override;
    const reports::notelists::Notes& notes() const { return m_notes; }

protected:
    // Opens the notes of `select` in the grid and keeps them for the print.
    Status showNotes(const std::pair<QString, SqlParams>& select);
    bool canPrint() const override { return !m_notes.rows.isEmpty(); }

private:
    reports::notelists::Notes m_notes;
};

// "票據資料明細表" (elist1F, B501): notes of a kind by due date ("票面日期"),
// state ("目前狀態") and bank range (the collection bank "託收銀行" of
// receivables, the drawing bank "票面銀行" of payables). Changing the kind
// retitles the bank range and the counterparty column ("開票人" / "收票人"),
// empties the state and queries again. "列印" prints elist1.
class NoteDetailListWindow : public NoteListWindow {
    Q_OBJECT
public:
    explicit NoteDetailListWindow(QWidget* parent = nullptr);
    ~NoteDetailListWindow() override;
    QComboBox* comboBox1() const { return m_kind; }
    QComboBox* comboBox2() const { return m_state; }
    BankRange& banks() { return m_banks; }

protected:
    Status computeRows() override;
    Result<reports::ReportData> printData() override;

private:
    void kindChanged();
    reports::notelists::DetailFilter filter() const;

    QComboBox* m_kind = nullptr;
    QComboBox* m_state = nullptr;
    BankRange m_banks;
    reports::notelists::DetailFilter m_shown;
};

// "未兌現明細表" (elist2F, B502): receivables deposited for collection or
// payables collected by their payees, by date received ("收票日期" /
// "付票日期"), due date ("到期日" `MaskEdit3` "到" `MaskEdit4`) and bank.
// "列印" prints elist2-1 (receivables) or elist2-2 (payables).
class UnpaidNoteListWindow : public NoteListWindow {
    Q_OBJECT
public:
    explicit UnpaidNoteListWindow(QWidget* parent = nullptr);
    ~UnpaidNoteListWindow() override;
    QComboBox* comboBox1() const { return m_kind; }
    QLineEdit* maskEdit3() const { return m_dueFrom; }
    QLineEdit* maskEdit4() const { return m_dueTo; }
    BankRange& banks() { return m_banks; }

protected:
    Status computeRows() override;
    Result<reports::ReportData> printData() override;

private:
    void kindChanged();
    reports::notelists::UnpaidFilter filter() const;

    QComboBox* m_kind = nullptr;
    QLineEdit* m_dueFrom = nullptr;
    QLineEdit* m_dueTo = nullptr;
    BankRange m_banks;
    reports::notelists::UnpaidFilter m_shown;
};

// "應付票據簽收聯" (elist5F, B505): payables collected by their payees, by
// due date ("付票日期") and payee ("廠商" `Edit3` "到" `Edit4`, each with
// "瀏覽", the customer picker). "注意事項" shows the company's note to
// payees; editing it enables "存檔", which writes it back. "列印" prints
// elist5.
class NoteReceiptWindow : public NoteListWindow {
    Q_OBJECT
public:
    explicit NoteReceiptWindow(QWidget* parent = nullptr);
    ~NoteReceiptWindow() override;
    QLineEdit* edit3() const { return m_partyFrom; }
    QLineEdit* edit4() const { return m_partyTo; }
    QPlainTextEdit* memo() const { return m_memo; }
    void setCustomerSource(std::function<QString(QWidget*)> source) { m_customerSource = std::move(source); }
    // "存檔": writes the note to payees.
    void saveMemo();

protected:
    Status computeRows() override;
    Result<reports::ReportData> printData() override;

private:
    reports::notelists::ReceiptFilter filter() const;

    QLineEdit* m_partyFrom = nullptr;
    QLineEdit* m_partyTo = nullptr;
    QPlainTextEdit* m_memo = nullptr;
    std::function<QString(QWidget*)> m_customerSource;
    reports::notelists::ReceiptFilter m_shown;
};

} // namespace korvessa
