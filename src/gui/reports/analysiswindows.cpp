#include "gui/reports/analysiswindows.h"

#include "core/db/sql.h"
#include "core/ledger/accountcode.h"
#include "gui/shell/gridframe.h"
#include "gui/shell/pickers/accountpicker.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace korvessa {

using namespace Qt::StringLiterals;

namespace {

QString codeText(const QVariant& value) { return accountcode::display(value.toString()); }

QString windowNameOf(reports::analysis::Kind kind)
{
    switch (kind) {
    case reports::analysis::Kind::Revenue:
        return u"flist8F"_s;
    case reports::analysis::Kind::Cost:
        return u"flist9F"_s;
    case reports::analysis::Kind::Expense:
        return u"flist10F"_s;
    }
    return {};
}

} // namespace

AnalysisWindow::AnalysisWindow(reports::analysis::Kind kind, QWidget* parent)
    : ReportWindow({ .title = reports::analysis::kindName(kind) + u'表',
                       .period = Period::Months,
                       .pickSetsBoth = true,
                       .queryCaption = u"搜尋"_s,
                       .summaryTable = u"finpos"_s,
                       .reach = Reach::Within },
          parent)
    , m_kind(kind)
{
    setObjectName(windowNameOf(kind));
    // One module for the three entries: the caption is the revenue one.
    setWindowTitle(u"收入分析表"_s);
    for (QLabel* label : findChildren<QLabel*>())
        if (label->text() == u"日期期間"_s)
            label->setText(u"期間"_s);
    maskEdit1()->clear();
    maskEdit2()->clear();

    QHBoxLayout* row = optionsLayout();
    row->addWidget(new QLabel(u"圖表類型"_s, this));
    m_chartType = new QComboBox(this);
    m_chartType->setObjectName(u"ComboBox3"_s);
    m_chartType->addItems({ u"柱狀圖"_s, u"折線圖"_s });
    row->addWidget(m_chartType);
    row->addSpacing(12);
    row->addWidget(new QLabel(u"部門"_s, this));
    m_department = new QComboBox(this);
    m_department->setObjectName(u"ComboBox1"_s);
    m_department->setEditable(true);
    m_department->setInsertPolicy(QComboBox::NoInsert);
    m_department->setMinimumWidth(120);
    m_department->addItem(QString());
    if (auto names = sql::rows(books(),
            u"select finp_dep from finpos where comp = :comp and finp_dep <> '' group by finp_dep order by finp_dep"_s,
            { { u":comp"_s, curComp() } }))
        for (const QSqlRecord& r : *names)
            m_department->addItem(sql::text(r, u"finp_dep"_s));
    m_department->setCurrentIndex(0);
    row->addWidget(m_department);
    row->addSpacing(12);
    m_printChart = new QCheckBox(u"列印圖表"_s, this);
    m_printChart->setObjectName(u"CheckBox1"_s);
    row->addWidget(m_printChart);
    m_kindField = new QLineEdit(reports::analysis::kindName(kind), this);
    m_kindField->setObjectName(u"Edit1"_s);
    m_kindField->hide();
    row->addStretch(1);

    // A department chosen from the list searches at once; typed text waits
    // for "搜尋".
    connect(m_department, &QComboBox::activated, this, [this] { query(); });

    setGridColumns({
        { u"P01"_s, u"會計科目"_s, 90, codeText },
        { u"P02"_s, u"科目名稱"_s, 220 },
        amountColumn(u"P03"_s, u"金額"_s, 120),
    });
    grid()->fitColumns(1);
}

AnalysisWindow::~AnalysisWindow() = default;

Status AnalysisWindow::computeRows()
{
    const QString dep = m_department->currentText().trimmed();
    const reports::WorkKey owner = reports::analysis::key(m_kind, curComp(), curUser());
    return reports::withOwnRows(books(), owner, [&]() -> Status {
        auto totals = reports::analysis::compute(books(), m_kind, curComp(), curUser(), fromText(), toText(), dep);
        if (!totals)
            return totals.refusal();
        m_totals = *totals;
        m_computedDepartment = dep;
        return rows().open(books(), {}, reports::analysis::rowsSelect(), reports::ownerParams(owner));
    });
}

Result<reports::ReportData> AnalysisWindow::printData()
{
    return reports::analysis::printData(books(), m_kind, curComp(), curUser(), fromText(), toText(),
        m_computedDepartment,
        m_chartType->currentIndex() == 1 ? reports::analysis::ChartType::Line : reports::analysis::ChartType::Bar,
        m_printChart->isChecked());
}

ChartListingWindow::ChartListingWindow(QWidget* parent)
    : ReportWindow({ u"科目設定列表"_s, Period::Months, false, u"搜尋"_s }, parent)
{
    setObjectName(u"flist7F"_s);
    for (QLabel* label : findChildren<QLabel*>())
        if (label->text() == u"日期期間"_s)
            label->setText(u"會計科目"_s);
    for (QLineEdit* field : { maskEdit1(), maskEdit2() }) {
        field->setInputMask(QString::fromLatin1(accountcode::kInputMask));
        field->setFixedWidth(fontMetrics().horizontalAdvance(u"0000-000"_s) + 20);
        field->clear();
    }
    // The calendar buttons become "瀏覽"; the search button is Button1.
    QPushButton* browseFrom = button1();
    QPushButton* browseTo = button2();
    QPushButton* search = button3();
    search->setObjectName(u"Button1"_s);
    browseFrom->setObjectName(u"Button2"_s);
    browseTo->setObjectName(u"Button3"_s);
    for (QPushButton* b : { browseFrom, browseTo }) {
        b->setText(u"瀏覽"_s);
        QObject::disconnect(b, &QPushButton::clicked, this, nullptr);
    }
    m_accountSource = [this](QWidget* owner) {
        AccountPicker picker(books(), curComp(), owner);
        picker.exec();
        return picker.pickResult() == u"ok"_s ? picker.pickedAccount() : QString();
    };
    connect(browseFrom, &QPushButton::clicked, this, [this] { pickAccount(maskEdit1()); });
    connect(browseTo, &QPushButton::clicked, this, [this] { pickAccount(maskEdit2()); });

    setGridColumns({
        { u"acct_4"_s, u"科目代碼"_s, 80, codeText },
        { u"acct_CN"_s, u"科目名稱"_s, 200 },
        { u"acct_exty"_s, u"費用類別"_s, 70 },
        { u"acct_side"_s, u"本位方"_s, 50 },
        { u"acct_rep"_s, u"抵銷科目"_s, 60 },
        { u"acct_stop"_s, u"是否停用"_s, 60 },
        { u"acct_adate"_s, u"停用日期"_s, 80 },
    });
    grid()->fitColumns(1);
}

ChartListingWindow::~ChartListingWindow() = default;

void ChartListingWindow::pickAccount(QLineEdit* field)
{
    const QString code = m_accountSource ? m_accountSource(this) : QString();
    if (code.size() > 3)
        field->setText(code);
}

Status ChartListingWindow::computeRows()
{
    const QString from = accountcode::fromDisplay(maskEdit1()->text());
    const QString to = accountcode::fromDisplay(maskEdit2()->text());
    auto listed = reports::analysis::chartRows(books(), curComp(), from, to);
    if (!listed)
        return listed.refusal();
    m_listed = *listed;
    SqlParams params = { { u":comp"_s, curComp() } };
    QString text = u"select * from acct where comp = :comp"_s;
    if (!from.isEmpty()) {
        text += u" and acct_4 >= :a1"_s;
        params.append({ u":a1"_s, from });
    }
    if (!to.isEmpty()) {
        text += u" and acct_4 <= :a2"_s;
        params.append({ u":a2"_s, to });
    }
    return rows().open(books(), {}, text + u" order by acct_1, acct_2, acct_3, acct_4"_s, params);
}

Result<reports::ReportData> ChartListingWindow::printData()
{
    return reports::analysis::chartPrintData(books(), curComp(), m_listed);
}

} // namespace korvessa
