#pragma once

#include "core/db/dataset.h"
#include "gui/shell/modulewindow.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace korvessa {

class GridFrame;

// "稽核軌跡" (auditF, A04): the company's audit trail in chain order,
// filtered by the dates of the changes ("yyyy/MM/dd", either left blank) and
// a table, with the row before and after of each change; "驗證" checks the
// whole chain and names the first entry at fault.
class AuditWindow : public ModuleWindow {
    Q_OBJECT
public:
    explicit AuditWindow(QWidget* parent = nullptr);
    ~AuditWindow() override;

    QLineEdit* fromField() const { return m_from; }
    QLineEdit* toField() const { return m_to; }
    QLineEdit* tableField() const { return m_table; }
    QPushButton* queryButton() const { return m_query; }
    QPushButton* verifyButton() const { return m_verify; }
    QLabel* verifyLabel() const { return m_result; }
    DataSet& entries() { return m_entries; }

    void query();
    void verifyChain();

private:
    DataSet m_entries;
    QLineEdit* m_from = nullptr;
    QLineEdit* m_to = nullptr;
    QLineEdit* m_table = nullptr;
    QPushButton* m_query = nullptr;
    QPushButton* m_verify = nullptr;
    QLabel* m_result = nullptr;
    GridFrame* m_grid = nullptr;
};

} // namespace korvessa
