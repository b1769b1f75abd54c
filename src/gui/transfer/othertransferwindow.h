#pragma once

#include "core/transfer/otherdocuments.h"
#include "gui/shell/modulewindow.h"

#include <memory>

class QComboBox;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace korvessa {

class CalendarPopup;
class GridView;
class ListingModel;

// "傳票轉入" (finc_tranf, C204): the documents of another system installed
// beside the program folder ("來源資料") and of one of its companies ("來源
// 公司"), one page per family of documents. On a page: the kind ("單據別"),
// "載入" (the documents of the date range), "拋轉" (the untransferred ones
// become vouchers through the voucher generator, with a progress dialog that
// can cancel and the summary at the end), "刪除" (from the list only),
// "清除傳票編號" (with the voucher, after asking) and "調閱傳票".
class OtherTransferWindow : public ModuleWindow {
    Q_OBJECT
public:
    // `programDir`: the folder beside which the systems are looked for; the
    // session's working folder when empty.
    explicit OtherTransferWindow(QWidget* parent = nullptr, const QString& programDir = {});
    ~OtherTransferWindow() override;

    struct PageUi {
        othersystems::Page page;
        QWidget* tab = nullptr;
        QComboBox* kind = nullptr;
        GridView* grid = nullptr;
        ListingModel* model = nullptr;
        QPushButton* load = nullptr;
        QPushButton* transfer = nullptr;
        QPushButton* remove = nullptr;
        QPushButton* clear = nullptr;
        QPushButton* open = nullptr;
        othersystems::Listing listing;
        bool loaded = false;
    };

    QLineEdit* fromField() const { return m_from; }
    QLineEdit* toField() const { return m_to; }
    QComboBox* systemList() const { return m_systems; }
    QComboBox* companyList() const { return m_companies; }
    QTabWidget* pages() const { return m_pages; }
    PageUi& page(othersystems::Page page);
    const othersystems::SourceConnection& source() const { return *m_source; }

    void chooseSystem();
    void load(othersystems::Page page);
    void transferPage(othersystems::Page page);
    void removeRow(othersystems::Page page);
    void clearNumber(othersystems::Page page);
    void openVoucher(othersystems::Page page);

private:
    void buildPage(othersystems::Page page);
    void showPages();
    void updateButtons(PageUi& ui);
    int currentRow(const PageUi& ui) const;

    QString m_programDir;
    std::unique_ptr<othersystems::SourceConnection> m_source;
    QList<const othersystems::SourceSystem*> m_installed;
    QLineEdit* m_from = nullptr;
    QLineEdit* m_to = nullptr;
    QComboBox* m_systems = nullptr;
    QComboBox* m_companies = nullptr;
    QTabWidget* m_pages = nullptr;
    QList<std::shared_ptr<PageUi>> m_pageUis;
    CalendarPopup* m_calendar = nullptr;
};

} // namespace korvessa
