#pragma once

#include "core/db/dataset.h"
#include "gui/shell/modulewindow.h"

#include <memory>

class QComboBox;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace korvessa {

class CalendarPopup;
class GridFrame;

// "銀行票據傳票轉入" (finc_ctranf, C208): the bank operations ("銀行作業") and
// the note processings ("票據作業") of a date range become vouchers. On a
// page: the kind ("單據別") and the accounts the vouchers use, "載入" (the
// rows of the range), "拋轉" (the rows without a voucher become vouchers
// through the voucher generator, with a progress dialog that can cancel and
// the summary at the end), "刪除" (from the list only), "調閱傳票" and
// "清除傳票編號" (with the voucher, after asking).
class BankNotesTransferWindow : public ModuleWindow {
    Q_OBJECT
public:
    explicit BankNotesTransferWindow(QWidget* parent = nullptr);
    ~BankNotesTransferWindow() override;

    enum class Page { Bank, Notes };
    struct PageUi {
        Page page = Page::Bank;
        QComboBox* kind = nullptr; // 單據別
        QLineEdit* account = nullptr; // 現金科目, or 應收票據
        QLineEdit* payable = nullptr; // 應付票據 (note page)
        QPushButton* load = nullptr;
        QPushButton* transfer = nullptr;
        QPushButton* remove = nullptr;
        QPushButton* open = nullptr;
        QPushButton* clear = nullptr;
        GridFrame* grid = nullptr;
        DataSet rows;
        bool loaded = false;
    };

    QLineEdit* fromField() const { return m_from; }
    QLineEdit* toField() const { return m_to; }
    QTabWidget* pages() const { return m_pages; }
    PageUi& page(Page page) { return page == Page::Bank ? *m_bank : *m_notes; }

    void load(Page page);
    void transferPage(Page page);
    void removeRow(Page page);
    void openVoucher(Page page);
    void clearNumber(Page page);

private:
    void buildPage(PageUi& ui, const QString& caption);
    void updateButtons(PageUi& ui);

    QLineEdit* m_from = nullptr;
    QLineEdit* m_to = nullptr;
    QTabWidget* m_pages = nullptr;
    std::unique_ptr<PageUi> m_bank;
    std::unique_ptr<PageUi> m_notes;
    CalendarPopup* m_calendar = nullptr;
};

} // namespace korvessa
