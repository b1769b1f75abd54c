#pragma once

#include "core/db/dataset.h"
#include "gui/shell/modulewindow.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace korvessa {

class GridFrame;

// "關帳作業" (periodF, A03): closes the company's books through a month, or
// reopens the months from one on with a reason, and lists every close and
// reopening with who made it, when and why. Both need the rights to save;
// vouchers dated in a closed month are refused by every writer.
class PeriodWindow : public ModuleWindow {
    Q_OBJECT
public:
    explicit PeriodWindow(QWidget* parent = nullptr);
    ~PeriodWindow() override;

    QLineEdit* monthField() const { return m_month; }
    QLineEdit* reasonField() const { return m_reason; }
    QPushButton* closeButton() const { return m_close; }
    QPushButton* reopenButton() const { return m_reopen; }
    // "目前關帳至 2024/06" or "尚未關帳".
    QLabel* stateLabel() const { return m_state; }
    DataSet& history() { return m_history; }

    void closePeriod();
    void reopenPeriod();

private:
    void refresh();
    QString month() const;

    DataSet m_history;
    QLineEdit* m_month = nullptr;
    QLineEdit* m_reason = nullptr;
    QPushButton* m_close = nullptr;
    QPushButton* m_reopen = nullptr;
    QLabel* m_state = nullptr;
    GridFrame* m_grid = nullptr;
};

} // namespace korvessa
