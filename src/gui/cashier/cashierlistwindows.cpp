#include "gui/cashier/cashierlistwindows.h"

#include "core/common/dates.h"
#include "gui/shell/gridframe.h"
#include "gui/shell/pickers/bankpicker.h"
#include "print/report.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPixmap>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>

namespace korvessa {

using namespace Qt::StringLiterals;

namespace {

void renameLabel(QWidget* window, const QString& from, const QString& to)
{
    for (QLabel* label : window->findChildren<QLabel*>())
        if (label->text() == from)
            label->setText(to);
}

QString amountText(double value, int decimals = 0)
{
    return QLocale(QLocale::English).toString(value, 'f', decimals);
}

QTableWidgetItem* cell(const QString& text, bool number = false)
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    if (number)
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

QTableWidget* table(QWidget* parent, const QString& name, const QStringList& headers)
{
    auto* t = new QTableWidget(parent);
    t->setObjectName(name);
    t->setColumnCount(int(headers.size()));
    t->setHorizontalHeaderLabels(headers);
    t->verticalHeader()->hide();
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->horizontalHeader()->setStretchLastSection(true);
    return t;
}

} // namespace

BankRange::BankRange(ReportWindow* window, const QString& caption)
{
    auto field = [window](const QString& name) {
        auto* f = new QLineEdit(window);
        f->setObjectName(name);
        f->setMaxLength(50);
        f->setFixedWidth(window->fontMetrics().horizontalAdvance(u"0000000000"_s) + 16);
        return f;
    };
    auto button = [window](const QString& name) {
        auto* b = new QPushButton(u"瀏覽"_s, window);
        b->setObjectName(name);
        b->setAutoDefault(false);
        return b;
    };
    QHBoxLayout* row = window->optionsLayout();
    m_label = new QLabel(caption, window);
    row->addWidget(m_label);
    m_from = field(u"Edit1"_s);
    row->addWidget(m_from);
    m_browseFrom = button(u"Button4"_s);
    row->addWidget(m_browseFrom);
    row->addWidget(new QLabel(u"到"_s, window));
    m_to = field(u"Edit2"_s);
    row->addWidget(m_to);
    m_browseTo = button(u"Button5"_s);
    row->addWidget(m_browseTo);
    row->addStretch(1);
    m_source = [window](QWidget* owner) {
        BankPicker picker(window->books(), window->curComp(), owner);
        picker.exec();
        return picker.pickResult() == u"ok"_s ? picker.value(u"bank_no"_s) : QString();
    };
    QObject::connect(m_browseFrom, &QPushButton::clicked, window, [this, window] {
        const QString bank = m_source ? m_source(window) : QString();
        if (!bank.isEmpty())
            m_from->setText(bank);
    });
    QObject::connect(m_browseTo, &QPushButton::clicked, window, [this, window] {
        const QString bank = m_source ? m_source(window) : QString();
        if (!bank.isEmpty())
            m_to->setText(bank);
    });
}

QString BankRange::from() const { return m_from->text().trimmed(); }

QString BankRange::to() const { return m_to->text().trimmed(); }

PettyCashListWindow::PettyCashListWindow(QWidget* parent)
    : ReportWindow({ u"零用金明細表"_s, Period::Dates, true }, parent)
{
    setObjectName(u"elist3F"_s);
    renameLabel(this, u"日期期間"_s, u"查詢期間"_s);
    rows().setFetchSize(500);
    setGridColumns({
        { u"cash_date"_s, u"日期"_s, 80 },
        { u"cash_no"_s, u"單號"_s, 100 },
        { u"cash_type"_s, u"類別"_s, 80 },
        { u"cash_item"_s, u"項目"_s, 100 },
        { u"cash_memo"_s, u"摘要"_s, 200 },
        amountColumn(u"cash_Lamou"_s, u"金額"_s, 100),
    });
    grid()->fitColumns(4);
}

PettyCashListWindow::~PettyCashListWindow() = default;

Status PettyCashListWindow::computeRows()
{
    auto book = reports::cashier::pettyCash(books(), curComp(), fromText(), toText());
    if (!book)
        return book.refusal();
    m_book = *book;
    m_from = fromText();
    m_to = toText();
    const auto [text, params] = reports::cashier::pettyCashSelect(curComp(), m_from, m_to);
    return rows().open(books(), {}, text + u", cash_type"_s, params);
}

Result<reports::ReportData> PettyCashListWindow::printData()
{
    return reports::cashier::pettyCashPrintData(books(), curComp(), m_book, m_from, m_to);
}

BankStatementWindow::BankStatementWindow(QWidget* parent)
    : ReportWindow({ u"銀行往來明細表"_s, Period::Dates, true }, parent)
    , m_banks(this, u"銀行"_s)
{
    setObjectName(u"elist4F"_s);
    renameLabel(this, u"日期期間"_s, u"查詢期間"_s);
    rows().setFetchSize(500);
    setGridColumns({
        { u"cop_BID"_s, u"銀行編號"_s, 80 },
        { u"cop_BName"_s, u"銀行名稱"_s, 120 },
        { u"cop_dat"_s, u"日期"_s, 80 },
        { u"cop_No"_s, u"單號"_s, 100 },
        { u"cop_type"_s, u"類別"_s, 80 },
        { u"cop_memo"_s, u"摘要"_s, 180 },
        amountColumn(u"cop_Lamou"_s, u"金額"_s, 100),
    });
    grid()->fitColumns(5);
}

BankStatementWindow::~BankStatementWindow() = default;

Status BankStatementWindow::computeRows()
{
    m_filter = { fromText(), toText(), m_banks.from(), m_banks.to() };
    auto statement = reports::cashier::bankStatement(books(), curComp(), m_filter);
    if (!statement)
        return statement.refusal();
    m_statement = *statement;
    const auto [text, params] = reports::cashier::bankMovementsSelect(curComp(), m_filter);
    return rows().open(books(), {}, text, params);
}

Result<reports::ReportData> BankStatementWindow::printData()
{
    return reports::cashier::bankStatementPrintData(books(), curComp(), m_statement, m_filter);
}

FundsForecastWindow::FundsForecastWindow(QWidget* parent)
    : ReportWindow({ u"銀行資金預估表"_s, Period::Dates, false }, parent)
    , m_banks(this, u"銀行編號"_s)
{
    setObjectName(u"elist6F"_s);
    // One date: the base date in MaskEdit2, the from-field hidden.
    maskEdit1()->hide();
    button1()->hide();
    for (QLabel* label : findChildren<QLabel*>()) {
        if (label->text() == u"到"_s && label->parentWidget() == this && !label->isHidden()) {
            label->hide();
            break;
        }
    }
    renameLabel(this, u"日期期間"_s, u"預估基準日"_s);
    m_today = QDate::currentDate();

    m_pages = new QTabWidget(this);
    m_pages->setObjectName(u"PageControl1"_s);
    contentLayout()->removeWidget(grid());
    grid()->hide();
    auto* bankTable = table(m_pages, u"DBGrid1"_s,
        { u"銀行編號"_s, u"銀行名稱"_s, u"幣別"_s, u"基準日餘額"_s, u"應收票據"_s, u"應付票據"_s, u"預估餘額"_s, u"安全餘額"_s });
    m_pages->addTab(bankTable, u"銀行"_s);
    auto* noteTable = table(m_pages, u"DBGrid2"_s,
        { u"銀行編號"_s, u"票據類別"_s, u"票據號碼"_s, u"到期日"_s, u"幣別"_s, u"金額"_s, u"對象"_s });
    m_pages->addTab(noteTable, u"票據"_s);
    m_chart = new QLabel(m_pages);
    m_chart->setObjectName(u"Chart1"_s);
    m_chart->setAlignment(Qt::AlignCenter);
    m_pages->addTab(m_chart, u"資金趨勢"_s);
    contentLayout()->addWidget(m_pages, 1);
}

FundsForecastWindow::~FundsForecastWindow() = default;

Status FundsForecastWindow::computeRows()
{
    const QString date = toText();
    const QDate base = QDate::fromString(date.trimmed(), QString::fromLatin1(kDateFormat));
    auto forecast = reports::cashier::fundsForecast(
        books(), curComp(), date, m_banks.from(), m_banks.to(), reports::cashier::forecastStart(base, m_today));
    if (!forecast)
        return forecast.refusal();
    m_forecast = *forecast;
    m_bankFrom = m_banks.from();
    m_bankTo = m_banks.to();

    auto* bankTable = m_pages->findChild<QTableWidget*>(u"DBGrid1"_s);
    bankTable->setRowCount(int(m_forecast.banks.size()));
    for (int r = 0; r < m_forecast.banks.size(); ++r) {
        const QVariantMap& b = m_forecast.banks.at(r);
        const QStringList texts = { b.value(u"bank"_s).toString(), b.value(u"name"_s).toString(),
            b.value(u"currency"_s).toString(), amountText(b.value(u"balance"_s).toDouble(), 2),
            amountText(b.value(u"notes_in"_s).toDouble(), 2), amountText(b.value(u"notes_out"_s).toDouble(), 2),
            amountText(b.value(u"projected"_s).toDouble(), 2), amountText(b.value(u"bank_sum1"_s).toDouble(), 2) };
        for (int c = 0; c < texts.size(); ++c) {
            QTableWidgetItem* item = cell(texts.at(c), c >= 3);
            if (c == 6 && b.value(u"short"_s).toBool())
                item->setForeground(QColor(204, 0, 0));
            bankTable->setItem(r, c, item);
        }
    }
    auto* noteTable = m_pages->findChild<QTableWidget*>(u"DBGrid2"_s);
    noteTable->setRowCount(int(m_forecast.notes.size()));
    for (int r = 0; r < m_forecast.notes.size(); ++r) {
        const reports::cashier::DueNote& n = m_forecast.notes.at(r);
        const QStringList texts = { n.bank, n.type, n.number2, n.due, n.currency, amountText(n.amount, 2),
            n.counterparty };
        for (int c = 0; c < texts.size(); ++c)
            noteTable->setItem(r, c, cell(texts.at(c), c == 5));
    }
    showChart();
    return Status::success();
}

void FundsForecastWindow::showChart()
{
    if (m_forecast.days.isEmpty()) {
        m_chart->setPixmap({});
        m_chart->setText(u"請輸入預估基準日"_s);
        return;
    }
    reports::ChartData chart = reports::cashier::forecastChart(m_forecast);
    chart.width = 760;
    chart.height = 320;
    const qreal ratio = devicePixelRatioF();
    QImage image = print::paintChart(chart, ratio);
    image.setDevicePixelRatio(ratio);
    m_chart->setPixmap(QPixmap::fromImage(image));
}

Result<reports::ReportData> FundsForecastWindow::printData()
{
    return reports::cashier::forecastPrintData(books(), curComp(), m_forecast, toText(), m_bankFrom, m_bankTo);
}

} // namespace korvessa
