#include "gui/reports/trialbalancewindow.h"

#include "core/ledger/accountcode.h"
#include "core/reports/trialbalance.h"
#include "gui/reports/drilldown.h"
#include "gui/shell/gridframe.h"
#include "gui/shell/gridview.h"

#include <QCheckBox>
#include <QHBoxLayout>

namespace korvessa {

using namespace Qt::StringLiterals;

namespace {

QString codeText(const QVariant& value) { return accountcode::display(value.toString()); }

} // namespace

TrialBalanceWindow::TrialBalanceWindow(QWidget* parent)
    : ReportWindow({ u"試算表"_s, Period::Months, true, u"查詢"_s, u"finpos"_s }, parent)
{
    setObjectName(u"flist1F"_s);

    m_detail = new QCheckBox(u"是否列印明細"_s, this);
    m_detail->setObjectName(u"CheckBox1"_s);
    m_detail->setChecked(true);
    optionsLayout()->addWidget(m_detail);
    optionsLayout()->addStretch(1);

    setGridColumns({
        { u"P03"_s, u"會計科目"_s, 72, codeText },
        { u"P04"_s, u"科目名稱"_s, 120 },
        amountColumn(u"P05"_s, u"借方金額"_s, 96),
        countColumn(u"P06"_s, u"借方筆數"_s, 60),
        amountColumn(u"P07"_s, u"貸方金額"_s, 96),
        countColumn(u"P08"_s, u"貸方筆數"_s, 60),
        amountColumn(u"P09"_s, u"借方餘額"_s, 96),
        amountColumn(u"P10"_s, u"貸方餘額"_s, 96),
    });
    // The account name takes what the amounts leave, so that every column
    // shows in the window; the totals close the list.
    grid()->fitColumns(1);
    grid()->showTotals({ 2, 3, 4, 5, 6, 7 });


    // Drill-down: an account's ledger for the same months.
    connect(grid()->dbGrid1(), &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        if (hasQueried() && index.isValid() && rows().setCurrentRow(index.row()))
            openLedgerForMonths(fromText(), toText(), rows().value(u"P03"_s).toString());
    });
}

TrialBalanceWindow::~TrialBalanceWindow() = default;

Status TrialBalanceWindow::computeRows()
{
    // The grid reads the rows this run wrote, not those of a run of the
    // same user elsewhere at the same time.
    const reports::WorkKey owner = reports::trialbalance::key(curComp(), curUser());
    return reports::withOwnRows(books(), owner, [&]() -> Status {
        auto counts = reports::trialbalance::compute(books(), curComp(), curUser(), fromText(), toText());
        if (!counts)
            return counts.refusal();
        return rows().open(books(), {}, reports::trialbalance::accountRowsSelect(), reports::ownerParams(owner));
    });
}

Result<reports::ReportData> TrialBalanceWindow::printData()
{
    return reports::trialbalance::printData(
        books(), curComp(), curUser(), fromText(), toText(), m_detail->isChecked());
}

} // namespace korvessa
