#pragma once

#include "core/reports/analysis.h"
#include "gui/reports/reportwindow.h"

#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace korvessa {

// "收入分析表" (flist8F, F09), "成本分析表" (flist9F, F10) and "費用分析表"
// (flist10F, F11): one module, the kind deciding the accounts read and the
// report kind. Blank months at creation (every month); "部門" `ComboBox1`
// takes a typed department or one of the list; typing runs nothing, "搜尋"
// (or choosing a list entry) runs the search. "列印" prints template flist8
// with the chart of the amounts when "列印圖表" is checked.
class AnalysisWindow : public ReportWindow {
    Q_OBJECT
public:
    explicit AnalysisWindow(reports::analysis::Kind kind, QWidget* parent = nullptr);
    ~AnalysisWindow() override;

    reports::analysis::Kind kind() const { return m_kind; }
    QComboBox* comboBox1() const { return m_department; }
    QComboBox* comboBox3() const { return m_chartType; }
    QCheckBox* checkBox1() const { return m_printChart; }
    const reports::analysis::Totals& totals() const { return m_totals; }

protected:
    Status computeRows() override;
    Result<reports::ReportData> printData() override;
    bool canPrint() const override { return m_totals.rows > 0; }

private:
    reports::analysis::Kind m_kind;
    QComboBox* m_department = nullptr;
    QComboBox* m_chartType = nullptr;
    QCheckBox* m_printChart = nullptr;
    QLineEdit* m_kindField = nullptr;
    reports::analysis::Totals m_totals;
    QString m_computedDepartment;
};

// "科目設定列表" (flist7F, F08): the chart of accounts or a range of it.
// "會計科目" `MaskEdit1` "到" `MaskEdit2` (mask 9999-999), each with "瀏覽"
// (`Button2`, `Button3`, the account picker); "搜尋" is `Button1`.
class ChartListingWindow : public ReportWindow {
    Q_OBJECT
public:
    explicit ChartListingWindow(QWidget* parent = nullptr);
    ~ChartListingWindow() override;

    // The account picker "瀏覽" opens; tests give their own.
    void setAccountSource(std::function<QString(QWidget*)> source) { m_accountSource = std::move(source); }
    int listed() const { return int(m_listed.size()); }

protected:
    Status computeRows() override;
    Result<reports::ReportData> printData() override;
    bool canPrint() const override { return !m_listed.isEmpty(); }

private:
    void pickAccount(QLineEdit* field);

    std::function<QString(QWidget*)> m_accountSource;
    QList<QVariantMap> m_listed;
};

} // namespace korvessa
