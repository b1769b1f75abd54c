#include "gui/reports/journalwindow.h"

#include "core/ledger/accountcode.h"
#include "gui/ledger/voucherbrowser.h"
#include "gui/shell/gridframe.h"
#include "gui/shell/gridview.h"
#include "gui/shell/shell.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace korvessa {

using namespace Qt::StringLiterals;

namespace {

QString codeText(const QVariant& value) { return accountcode::display(value.toString()); }

} // namespace

JournalWindow::JournalWindow(Kind kind, QWidget* parent)
    : ReportWindow({ .title = kind == Kind::Journal ? u"日記帳"_s : u"現金簿"_s,
                       .period = Period::Dates,
                       .summaryTable = u"finpos"_s,
                       // The cash book starts from the balance brought forward.
                       .reach = kind == Kind::Journal ? Reach::Within : Reach::UpToLast,
                       .figures = bookchanges::Figures::Vouchers },
          parent)
    , m_kind(kind)
{
    setObjectName(kind == Kind::Journal ? u"flist3F"_s : u"flist4F"_s);

    auto field = [this](const QString& name) {
        auto* f = new QLineEdit(this);
        f->setObjectName(name);
        f->setMaxLength(50);
        f->setFixedWidth(fontMetrics().horizontalAdvance(u"F240101001"_s) + 24);
        return f;
    };
    auto button = [this](const QString& caption, const QString& name) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(name);
        b->setAutoDefault(false);
        return b;
    };
    QHBoxLayout* row = optionsLayout();
    row->addWidget(new QLabel(u"傳票範圍"_s, this));
    m_voucherFrom = field(u"MaskEdit3"_s);
    row->addWidget(m_voucherFrom);
    m_button4 = button(u"選取"_s, u"Button4"_s);
    row->addWidget(m_button4);
    row->addWidget(new QLabel(u"到"_s, this));
    m_voucherTo = field(u"MaskEdit4"_s);
    row->addWidget(m_voucherTo);
    m_button5 = button(u"選取"_s, u"Button5"_s);
    row->addWidget(m_button5);
    if (kind == Kind::Journal) {
        row->addSpacing(12);
        m_button6 = button(u"調閱傳票"_s, u"Button6"_s);
        row->addWidget(m_button6);
        connect(m_button6, &QPushButton::clicked, this, &JournalWindow::openVoucher);
    }
    row->addStretch(1);

    m_voucherSource = [this](QWidget* owner) {
        VoucherBrowser browser(books(), curComp(), owner);
        browser.exec();
        return browser.pickedNumber();
    };
    connect(m_button4, &QPushButton::clicked, this, [this] { pickVoucher(m_voucherFrom); });
    connect(m_button5, &QPushButton::clicked, this, [this] { pickVoucher(m_voucherTo); });
    connect(grid()->dbGrid1(), &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        if (index.isValid() && rows().setCurrentRow(index.row()))
            openVoucher();
    });

    rows().setFetchSize(500);
    setGridColumns({
        { u"find_dat"_s, u"傳票日期"_s, 80 },
        { u"find_no"_s, u"傳票號碼"_s, 100 },
        { u"find_acc"_s, u"會計科目"_s, 80, codeText },
        { u"find_name"_s, u"科目名稱"_s, 140 },
        { u"find_pre"_s, u"科目摘要"_s, 180 },
        { u"find_tdec"_s, u"借方金額"_s, 100 },
        { u"find_tcre"_s, u"貸方金額"_s, 100 },
        { u"find_temp"_s, u"備註"_s, 120 },
    });
}

JournalWindow::~JournalWindow() = default;

reports::LineFilter JournalWindow::filter() const
{
    return { fromText(), toText(), m_voucherFrom->text().trimmed(), m_voucherTo->text().trimmed() };
}

void JournalWindow::pickVoucher(QLineEdit* field)
{
    const QString number = m_voucherSource ? m_voucherSource(this) : QString();
    if (!number.isEmpty())
        field->setText(number);
}

void JournalWindow::openVoucher()
{
    const QString number = rows().count() > 0 ? rows().value(u"find_no"_s).toString() : QString();
    if (Shell* shell = Shell::instance()) {
        shell->openVoucher(number, nullptr);
        shell->rebuildWindowBar();
    }
}

Status JournalWindow::computeRows()
{
    const auto [select, params] = m_kind == Kind::Journal
        ? reports::journal::linesSelect(curComp(), filter())
        : reports::cashbook::linesSelect(curComp(), reports::cashbook::cashAccount(books(), curComp()), filter());
    return rows().open(books(), {}, select, params);
}

Result<reports::ReportData> JournalWindow::printData()
{
    return m_kind == Kind::Journal ? reports::journal::printData(books(), curComp(), filter())
                                   : reports::cashbook::printData(books(), curComp(), filter());
}

} // namespace korvessa
