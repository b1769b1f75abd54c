#pragma once

#include "core/db/dataset.h"
#include "gui/shell/editingcontroller.h"
#include "gui/shell/modulewindow.h"

#include <functional>

class QComboBox;
class QPushButton;

namespace korvessa {

class CopySourcePanel;
class GridFrame;

// "轉入設定" (finc_modf, C204): the transfer settings of one group at a time
// (ComboBox1), their account, name and side edited in the grid; the account
// typed, or chosen with "科目…" (F4 in the account cell), takes its name from
// the chart. "拷貝設定" replaces every group with those of another company
// after asking.
class TransferSettingsWindow : public ModuleWindow {
    Q_OBJECT
public:
    explicit TransferSettingsWindow(QWidget* parent = nullptr);
    ~TransferSettingsWindow() override;

    DataSet& rows() { return m_rows; }
    QComboBox* groupSelector() const { return m_groups; }
    GridFrame* grid() const { return m_grid; }
    QPushButton* accountButton() const { return m_account; }
    QPushButton* copyButton() const { return m_copy; }
    CopySourcePanel* copyPanel() const { return m_copyPanel; }
    // Where "科目…" takes its code from; tests replace the picker.
    void setAccountSource(std::function<QString(QWidget*)> source) { m_accountSource = std::move(source); }

    void pickAccount();
    void copyFrom(const QString& company);

private:
    void loadGroups(const QString& keep);
    void showGroup();
    void accountTyped(int row, int column);
    void save();

    DataSet m_rows;
    EditingController m_editing { this, &m_rows };
    QComboBox* m_groups = nullptr;
    GridFrame* m_grid = nullptr;
    QPushButton* m_account = nullptr;
    QPushButton* m_copy = nullptr;
    QPushButton* m_leave = nullptr;
    CopySourcePanel* m_copyPanel = nullptr;
    std::function<QString(QWidget*)> m_accountSource;
    bool m_naming = false;
};

} // namespace korvessa
