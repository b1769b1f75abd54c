/*
 * Shows the company's audit trail in a grid and checks its chain on request. The constructor
 * builds a filter bar of two date fields and a table field, binds the grid to m_entries, disables
 * the toolbar, and runs a first query while the fields are still blank. query reopens m_entries
 * with the statement and parameters that audit::listSelect builds from the current company and the
 * three fields. verifyChain runs audit::verify over the whole company and writes its verdict into
 * the label above the grid.
 */
#include "gui/admin/auditwindow.h"

#include "core/db/audit.h"
#include "gui/shell/calendarpopup.h"
#include "gui/shell/gridframe.h"
#include "gui/shell/messages.h"
#include "gui/shell/moduletoolbar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace korvessa {

using namespace Qt::StringLiterals;

AuditWindow::AuditWindow(QWidget* parent)
    : ModuleWindow(parent)
{
    setObjectName(u"auditF"_s);
    setWindowTitle(u"稽核軌跡"_s);

    auto* bar = new QHBoxLayout;
    contentLayout()->addLayout(bar);
    auto field = [this, bar](const QString& name, int width) {
        auto* f = new QLineEdit(this);
        f->setObjectName(name);
        f->setFixedWidth(width);
        bar->addWidget(f);
        return f;
    };
    // The two date fields and the table field all use this width: a full date in the window's font
    // plus 16 pixels of margin.
    const int dateWidth = fontMetrics().horizontalAdvance(u"0000/00/00"_s) + 16;
    bar->addWidget(new QLabel(u"日期期間"_s, this));
    m_from = field(u"MaskEdit1"_s, dateWidth);
    bar->addWidget(new QLabel(u"到"_s, this));
    m_to = field(u"MaskEdit2"_s, dateWidth);
    bar->addWidget(new QLabel(u"資料表"_s, this));
    m_table = field(u"tableFilter"_s, dateWidth);
    m_query = new QPushButton(u"查詢"_s, this);
    m_query->setObjectName(u"Button3"_s);
    m_query->setAutoDefault(false);
    bar->addWidget(m_query);
    m_verify = new QPushButton(u"驗證"_s, this);
    m_verify->setObjectName(u"verifyButton"_s);
    m_verify->setAutoDefault(false);
    bar->addWidget(m_verify);
    bar->addStretch(1);

    m_result = new QLabel(this);
    m_result->setObjectName(u"verifyLabel"_s);
    contentLayout()->addWidget(m_result);

    m_grid = new GridFrame(this);
    m_grid->setObjectName(u"GridFrame1"_s);
    contentLayout()->addWidget(m_grid, 1);
    m_grid->showDataSet(&m_entries,
        {
            countColumn(u"aud_seq"_s, u"序號"_s, 60),
            { u"aud_time"_s, u"時間"_s, 150 },
            { u"aud_user"_s, u"使用者"_s, 70 },
            { u"aud_prog"_s, u"程式"_s, 50 },
            { u"aud_table"_s, u"資料表"_s, 80 },
            { u"aud_key"_s, u"鍵值"_s, 100 },
            { u"aud_before"_s, u"異動前"_s, 200 },
            { u"aud_after"_s, u"異動後"_s, 200 },
        });

    // Rows change only through query, so every toolbar button for entering or stepping through
    // records is disabled.
    ModuleToolbar* tb = toolbar();
    tb->edit1()->setEnabled(false);
    for (QToolButton* b : { tb->speedButton10(), tb->sbinsert(), tb->sbdelete(), tb->sbpost(), tb->sbcancel(),
             tb->sbprint(), tb->sbprior(), tb->sbnext() })
        b->setEnabled(false);

    connect(m_query, &QPushButton::clicked, this, &AuditWindow::query);
    connect(m_verify, &QPushButton::clicked, this, &AuditWindow::verifyChain);
    // The window opens with whatever listSelect returns for empty filters.
    query();
}

AuditWindow::~AuditWindow() = default;

void AuditWindow::query()
{
    const auto [text, params] = audit::listSelect(curComp(), { m_from->text(), m_to->text(), m_table->text() });
    if (Status s = m_entries.open(books(), u"audit_trail"_s, text, params); !s)
        Messages::instance().refuse(this, s.refusal());
}

void AuditWindow::verifyChain()
{
    // The wait cursor lives only inside this lambda, so it covers the check and ends before a
    // refusal or the verdict is shown.
    auto checked = [&] {
        WaitCursor wait;
        return audit::verify(books(), curComp());
    }();
    if (!checked) {
        Messages::instance().refuse(this, checked.refusal());
        return;
    }
    // An intact chain reports its number of entries; a broken one gives the position of the entry
    // at fault and the fault's text.
    m_result->setText(checked->intact()
            ? u"稽核軌跡完整，共 %1 筆。"_s.arg(checked->entries)
            : u"稽核軌跡第 %1 筆有誤：%2"_s.arg(*checked->broken).arg(checked->fault));
}

} // namespace korvessa
