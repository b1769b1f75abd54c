#include "gui/reports/ledgerwindow.h"

#include "core/db/sql.h"
#include "core/ledger/accountcode.h"
#include "core/reports/workrows.h"
#include "gui/shell/gridframe.h"
#include "gui/shell/gridview.h"
#include "gui/shell/pickers/accountpicker.h"
#include "gui/shell/shell.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace korvessa {

using namespace Qt::StringLiterals;

namespace {

QString codeText(const QVariant& value) { return accountcode::display(value.toString()); }

} // namespace

LedgerWindow::LedgerWindow(reports::ledger::Kind kind, QWidget* parent)
    : ReportWindow({ .title = kind == reports::ledger::Kind::Subsidiary ? u"明細分類帳"_s : u"總分類帳"_s,
                       .period = Period::Dates,
                       .summaryTable = u"finpos"_s,
                       .figures = bookchanges::Figures::Vouchers },
          parent)
    , m_kind(kind)
{
    const bool subsidiary = kind == reports::ledger::Kind::Subsidiary;
    setObjectName(subsidiary ? u"flist2F"_s : u"flist2F_1"_s);

    auto codeField = [this, subsidiary](const QString& name) {
        auto* f = new QLineEdit(this);
        f->setObjectName(name);
        f->setInputMask(subsidiary ? QString::fromLatin1(accountcode::kInputMask) : u"0000;_"_s);
        f->setFixedWidth(fontMetrics().horizontalAdvance(u"0000-000"_s) + 20);
        return f;
    };
    auto button = [this](const QString& caption, const QString& name) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(name);
        b->setAutoDefault(false);
        return b;
    };
    QHBoxLayout* row = optionsLayout();
    row->addWidget(new QLabel(u"會計科目"_s, this));
    m_accountFrom = codeField(u"MaskEdit3"_s);
    row->addWidget(m_accountFrom);
    m_button4 = button(u"選取"_s, u"Button4"_s);
    row->addWidget(m_button4);
    row->addWidget(new QLabel(u"到"_s, this));
    m_accountTo = codeField(u"MaskEdit4"_s);
    row->addWidget(m_accountTo);
    m_button5 = button(u"選取"_s, u"Button5"_s);
    row->addWidget(m_button5);
    if (subsidiary) {
        row->addSpacing(12);
        row->addWidget(new QLabel(u"部門"_s, this));
        m_department = new QComboBox(this);
        m_department->setObjectName(u"ComboBox1"_s);
        m_department->setEditable(true);
        m_department->addItem(QString());
        if (auto names = sql::rows(books(),
                u"select cat_name from catlog where cat_type = :k order by length(sn), sn, cat_name"_s,
                { { u":k"_s, u"part"_s } }))
            for (const QSqlRecord& r : *names)
                m_department->addItem(sql::text(r, u"cat_name"_s));
        m_department->setCurrentIndex(0);
        row->addWidget(m_department);
    }
    row->addSpacing(12);
    m_button6 = button(u"調閱傳票"_s, u"Button6"_s);
    m_button6->setEnabled(false);
    row->addWidget(m_button6);
    row->addStretch(1);

    m_accountSource = [this](QWidget* owner) {
        AccountPicker picker(books(), curComp(), owner);
        picker.exec();
        return picker.pickResult() == u"ok"_s ? picker.pickedAccount() : QString();
    };
    connect(m_button4, &QPushButton::clicked, this, [this] { pickAccount(m_accountFrom); });
    connect(m_button5, &QPushButton::clicked, this, [this] { pickAccount(m_accountTo); });
    connect(m_button6, &QPushButton::clicked, this, &LedgerWindow::openVoucher);
    connect(grid()->dbGrid1(), &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        if (hasQueried() && index.isValid() && rows().setCurrentRow(index.row()))
            openVoucher();
    });

    rows().setFetchSize(500);
    setGridColumns({
        { u"P03"_s, u"傳票日期"_s, 80 },
        { u"P05"_s, u"傳票號碼"_s, 100 },
        { u"P01"_s, u"會計科目"_s, 80, codeText },
        { u"P02"_s, u"科目名稱"_s, 140 },
        { u"P04"_s, u"科目摘要"_s, 180 },
        { u"P07"_s, u"借方金額"_s, 100 },
        { u"P08"_s, u"貸方金額"_s, 100 },
        { u"P06"_s, u"備註"_s, 120 },
    });
}

LedgerWindow::~LedgerWindow() = default;

reports::ledger::Filter LedgerWindow::filter() const
{
    reports::ledger::Filter f;
    f.from = fromText();
    f.to = toText();
    f.accountFrom = accountcode::fromDisplay(m_accountFrom->text());
    f.accountTo = accountcode::fromDisplay(m_accountTo->text());
    if (m_department)
        f.department = m_department->currentText().trimmed();
    return f;
}

void LedgerWindow::pickAccount(QLineEdit* field)
{
    const QString code = m_accountSource ? m_accountSource(this) : QString();
    if (code.size() <= 3)
        return;
    field->setText(m_kind == reports::ledger::Kind::General ? code.left(4) : code);
}

void LedgerWindow::showAccount(const QString& from, const QString& to, const QString& account)
{
    maskEdit1()->setText(from);
    maskEdit2()->setText(to);
    const QString code = m_kind == reports::ledger::Kind::General ? account.left(4) : account;
    m_accountFrom->setText(code);
    m_accountTo->setText(code);
    query();
}

void LedgerWindow::openVoucher()
{
    if (rows().count() == 0)
        return;
    const QString number = rows().value(u"P05"_s).toString();
    if (Shell* shell = Shell::instance()) {
        shell->openVoucher(number, nullptr);
        shell->rebuildWindowBar();
    }
}

Status LedgerWindow::computeRows()
{
    auto counts = reports::ledger::compute(books(), m_kind, curComp(), curUser(), filter());
    if (!counts)
        return counts.refusal();
    if (Status s = rows().open(books(), {}, reports::ledger::linesSelect(),
            reports::ownerParams(reports::ledger::key(m_kind, curComp(), curUser())));
        !s)
        return s;
    m_button6->setEnabled(true);
    return Status::success();
}

Result<reports::ReportData> LedgerWindow::printData()
{
    return reports::ledger::printData(books(), m_kind, curComp(), curUser(), filter());
}

} // namespace korvessa
