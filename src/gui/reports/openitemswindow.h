#pragma once

#include "core/reports/openitems.h"
#include "gui/reports/reportwindow.h"

#include <functional>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace korvessa {

// "立沖帳明細表" (flist11F, F12): open items per account and counterparty.
// Dates blank at creation, a pick for the from-date sets both; "會計科目"
// `MaskEdit3` "到" `MaskEdit4` with "選取" (the account picker); "類別"
// `ComboBox1` "對象別" or "會計科目別". The grid lists the pairs with their
// local debit and credit of the range; "列印" prints flist11 or flist11_2.
class OpenItemsWindow : public ReportWindow {
    Q_OBJECT
public:
    explicit OpenItemsWindow(QWidget* parent = nullptr);
    ~OpenItemsWindow() override;

    QLineEdit* maskEdit3() const { return m_accountFrom; }
    QLineEdit* maskEdit4() const { return m_accountTo; }
    QComboBox* comboBox1() const { return m_order; }
    void setAccountSource(std::function<QString(QWidget*)> source) { m_accountSource = std::move(source); }
    reports::openitems::Filter filter() const;

protected:
    Status computeRows() override;
    Result<reports::ReportData> printData() override;
    bool canPrint() const override { return m_pairs > 0; }

private:
    void pickAccount(QLineEdit* field);

    QLineEdit* m_accountFrom = nullptr;
    QLineEdit* m_accountTo = nullptr;
    QComboBox* m_order = nullptr;
    std::function<QString(QWidget*)> m_accountSource;
    reports::openitems::Order m_computedOrder = reports::openitems::Order::Counterparty;
    int m_pairs = 0;
};

} // namespace korvessa
