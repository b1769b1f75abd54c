#pragma once

#include "core/common/result.h"
#include "core/ledger/vouchers.h"
#include "gui/shell/modulewindow.h"

#include <functional>

class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace korvessa {

class CalendarPopup;

// The frame of the modules that keep one reserved voucher (the opening
// balances, a year's closing): the header fields "傳票編號" (`DBEdit1`), the
// date (`DBEdit2`) with "日曆" (`Button1`) and "登錄人" (`DBEdit3`), the line
// grid `DBGrid1` and the totals "借方總額" / "貸方總額" with their counts.
//
// The voucher is held in memory: typing in the grid changes it, 存檔 hands it
// to the module's save, 取消 reads it again. An account is typed as in
// voucher entry (4 or 7 digits, in the chart, a posting account); a debit is
// taken only while the line's credit is 0 and a credit only while its debit
// is 0, rounded to whole amounts. Down on the last line appends a line.
// The account cell's ellipsis button, or F4 on it, opens the account picker
// and puts the picked account into the line.
class ReservedVoucherWindow : public ModuleWindow {
    Q_OBJECT
public:
    enum Column { Sn, Account, Name, Debit, Credit, Department };

    ReservedVoucherWindow(const QList<Column>& columns, const QString& dateLabel, QWidget* parent = nullptr);
    ~ReservedVoucherWindow() override;

    QLineEdit* numberField() const { return m_number; }
    QLineEdit* dateField() const { return m_date; }
    QLineEdit* userField() const { return m_user; }
    QPushButton* calendarButton() const { return m_calendarButton; }
    QTableWidget* lineGrid() const { return m_grid; }
    QLineEdit* debitTotal() const { return m_debitTotal; }
    QLineEdit* creditTotal() const { return m_creditTotal; }

    const vouchers::Voucher& voucher() const { return m_voucher; }
    bool isChanged() const { return m_changed; }

    // Where an account is picked (the account picker; tests give their own):
    // the account's code, empty when none was picked.
    using TextSource = std::function<QString(QWidget*)>;
    void setAccountSource(TextSource source) { m_accountSource = std::move(source); }

    // 存檔, 取消 and 刪除 as the toolbar runs them.
    void saveVoucher();
    void cancelChanges();
    void deleteVoucher();

protected:
    // The row of the module's own buttons, below the header.
    QHBoxLayout* buttonRow() const { return m_buttons; }

    // Shows `voucher` as held, unchanged.
    void showVoucher(const vouchers::Voucher& voucher);
    // Marks the held voucher changed (lines built by the module).
    void setHeldVoucher(const vouchers::Voucher& voucher);
    void report(const Status& status);

    virtual Status save(vouchers::Voucher& voucher) = 0;
    virtual Result<vouchers::Voucher> reload() = 0;
    virtual Result<vouchers::Voucher> removeVoucher() = 0;
    virtual vouchers::Line newLine(const vouchers::Voucher& voucher) const = 0;
    // Whether the voucher may be changed at all (not locked).
    virtual bool changeable() const { return true; }
    // The date a calendar pick writes.
    virtual QString pickedDate(const QDate& date) const;
    // The toolbar and the module's buttons after every change.
    virtual void updateState();

private:
    void fillGrid();
    void fillRow(int row);
    void fillTotals();
    void cellChanged(int row, int column);
    void appendLine();
    void pickAccount(int row);
    void setChanged(bool changed);
    bool eventFilter(QObject* watched, QEvent* event) override;

    QList<Column> m_columns;
    TextSource m_accountSource;
    vouchers::Voucher m_voucher;
    bool m_changed = false;
    bool m_filling = false;
    QLineEdit* m_number = nullptr;
    QLineEdit* m_date = nullptr;
    QLineEdit* m_user = nullptr;
    QPushButton* m_calendarButton = nullptr;
    CalendarPopup* m_calendar = nullptr;
    QHBoxLayout* m_buttons = nullptr;
    QTableWidget* m_grid = nullptr;
    QLineEdit* m_debitTotal = nullptr;
    QLineEdit* m_creditTotal = nullptr;
    QLineEdit* m_debitCount = nullptr;
    QLineEdit* m_creditCount = nullptr;
};

} // namespace korvessa
