#pragma once

#include "core/db/dataset.h"
#include "core/reports/cashflow.h"
#include "gui/reports/reportwindow.h"

#include <QDialog>

#include <functional>

class QPushButton;

namespace korvessa {

class GridFrame;

// "現金流量設定" (cashf): the company's cash flow settings in a grid, edits
// held until "存檔". "新增" appends a row ("營業活動", "加項"); a code typed
// or picked (the ellipsis of "會計科目") fills the name from the chart;
// "刪除" asks "確定要刪除嗎?" and then deletes the row and writes the held
// changes; "離開" closes and drops what was not written.
class CashFlowSettingsDialog : public QDialog {
    Q_OBJECT
public:
    CashFlowSettingsDialog(const QSqlDatabase& db, const QString& comp, QWidget* parent = nullptr);
    ~CashFlowSettingsDialog() override;

    DataSet& settings() { return m_set; }
    GridFrame* grid() const { return m_grid; }
    QPushButton* sbinsert() const { return m_insert; }
    QPushButton* sbpost() const { return m_post; }
    QPushButton* sbdelete() const { return m_delete; }
    QPushButton* exitButton() const { return m_exit; }
    void setAccountSource(std::function<QString(QWidget*)> source) { m_accountSource = std::move(source); }

    void addSetting();
    void saveSettings();
    void deleteSetting();
    // The ellipsis of "會計科目": the picked code of 4 or more characters.
    void pickAccount();

private:
    QSqlDatabase m_db;
    QString m_comp;
    DataSet m_set;
    GridFrame* m_grid = nullptr;
    QPushButton* m_insert = nullptr;
    QPushButton* m_post = nullptr;
    QPushButton* m_delete = nullptr;
    QPushButton* m_exit = nullptr;
    std::function<QString(QWidget*)> m_accountSource;
    bool m_applying = false;
};

// "現金流量表" (flist12F, F13): month fields, "設定" (`Button6`) opening the
// settings dialog, the statement's rows in the grid; "列印" prints flist12.
class CashFlowWindow : public ReportWindow {
    Q_OBJECT
public:
    explicit CashFlowWindow(QWidget* parent = nullptr);
    ~CashFlowWindow() override;

    QPushButton* button6() const { return m_settings; }
    const reports::cashflow::Totals& totals() const { return m_totals; }
    // Opens "現金流量設定" modally; tests replace how it is shown.
    void setSettingsRunner(std::function<void(CashFlowSettingsDialog&)> run) { m_run = std::move(run); }

protected:
    Status computeRows() override;
    Result<reports::ReportData> printData() override;

private:
    QPushButton* m_settings = nullptr;
    reports::cashflow::Totals m_totals;
    std::function<void(CashFlowSettingsDialog&)> m_run;
};

} // namespace korvessa
