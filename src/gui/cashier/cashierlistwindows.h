#pragma once

#include "core/reports/cashierlists.h"
#include "gui/reports/reportwindow.h"

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace korvessa {

// The bank range "銀行" … "到" … with a "瀏覽" (the bank picker) for each
// bound, in a report window's option row.
class BankRange {
public:
    BankRange(ReportWindow* window, const QString& caption);
    QString from() const;
    QString to() const;
    QLineEdit* fromField() const { return m_from; }
    QLineEdit* toField() const { return m_to; }
    QPushButton* browseFrom() const { return m_browseFrom; }
    QPushButton* browseTo() const { return m_browseTo; }
    QLabel* label() const { return m_label; }
    // The picker "瀏覽" opens; tests give their own.
    void setBankSource(std::function<QString(QWidget*)> source) { m_source = std::move(source); }

private:
    QLabel* m_label = nullptr;
    QLineEdit* m_from = nullptr;
    QLineEdit* m_to = nullptr;
    QPushButton* m_browseFrom = nullptr;
    QPushButton* m_browseTo = nullptr;
    std::function<QString(QWidget*)> m_source;
};

// "零用金明細表" (elist3F, B503): the petty-cash rows of "查詢期間" with the
// opening balance; "列印" prints elist3.
class PettyCashListWindow : public ReportWindow {
    Q_OBJECT
public:
    explicit PettyCashListWindow(QWidget* parent = nullptr);
    ~PettyCashListWindow() override;
    const reports::cashier::PettyCash& book() const { return m_book; }

protected:
    Status computeRows() override;
    Result<reports::ReportData> printData() override;

private:
    reports::cashier::PettyCash m_book;
    QString m_from;
    QString m_to;
};

// "銀行往來明細表" (elist4F, B504): the movements of "查詢期間" and the bank
// range, each bank with its balance brought forward; "列印" prints elist4
// when movements were found.
class BankStatementWindow : public ReportWindow {
    Q_OBJECT
public:
    explicit BankStatementWindow(QWidget* parent = nullptr);
    ~BankStatementWindow() override;
    BankRange& banks() { return m_banks; }
    const reports::cashier::BankStatement& statement() const { return m_statement; }

protected:
    Status computeRows() override;
    Result<reports::ReportData> printData() override;
    bool canPrint() const override { return !m_statement.rows.isEmpty(); }

private:
    BankRange m_banks;
    reports::cashier::BankStatement m_statement;
    reports::cashier::BankFilter m_filter;
};

// "銀行資金預估表" (elist6F, B506): "預估基準日" and "銀行編號" from … to;
// the pages "銀行" (the banks with balance, notes due and projected
// balance), "票據" (the notes due) and "資金趨勢" (each bank's projected
// balance day by day up to the base date, a line chart, the safety balance
// shown beside each bank). "列印" prints elist6 when banks were found.
class FundsForecastWindow : public ReportWindow {
    Q_OBJECT
public:
    explicit FundsForecastWindow(QWidget* parent = nullptr);
    ~FundsForecastWindow() override;
    BankRange& banks() { return m_banks; }
    const reports::cashier::Forecast& forecast() const { return m_forecast; }
    QTabWidget* pages() const { return m_pages; }
    QLabel* chartLabel() const { return m_chart; }
    GridFrame* notesGrid() const { return m_notesGrid; }
    // The day the chart starts from is counted from this one (today).
    void setToday(const QDate& today) { m_today = today; }

protected:
    Status computeRows() override;
    Result<reports::ReportData> printData() override;
    bool canPrint() const override { return !m_forecast.banks.isEmpty(); }

private:
    void showChart();

    BankRange m_banks;
    QTabWidget* m_pages = nullptr;
    GridFrame* m_notesGrid = nullptr;
    DataSet m_notes;
    QLabel* m_chart = nullptr;
    reports::cashier::Forecast m_forecast;
    QDate m_today;
    QString m_bankFrom;
    QString m_bankTo;
};

} // namespace korvessa
