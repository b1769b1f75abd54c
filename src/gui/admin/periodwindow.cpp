/*
 * Lets a user with save rights close the company's books through a month, or reopen them from a
 * month, and shows the current closing and its log. The constructor builds the state label, the
 * month and reason fields, the two buttons and a grid bound to m_history, then calls refresh. The
 * two actions call refresh again after they succeed. closePeriod passes month() and the current
 * user to periods::close. reopenPeriod passes the same values, plus the reason, to
 * periods::reopen. Both show any refusal instead of refreshing.
 */
#include "gui/admin/periodwindow.h"

#include "core/common/dates.h"
#include "core/ledger/periods.h"
#include "gui/shell/gridframe.h"
#include "gui/shell/messages.h"
#include "gui/shell/moduletoolbar.h"

#include <QDate>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace korvessa {

using namespace Qt::StringLiterals;

PeriodWindow::PeriodWindow(QWidget* parent)
    : ModuleWindow(parent)
{
    setObjectName(QString::fromLatin1(periods::kWindowName));
    setWindowTitle(u"關帳作業"_s);

    m_state = new QLabel(this);
    m_state->setObjectName(u"stateLabel"_s);
    styleTitleLabel(m_state);
    contentLayout()->addWidget(m_state);

    auto* bar = new QHBoxLayout;
    contentLayout()->addLayout(bar);
    bar->addWidget(new QLabel(u"月份"_s, this));
    m_month = new QLineEdit(this);
    m_month->setObjectName(u"through"_s); // the field of the month refusals
    m_month->setInputMask(u"0000/00;_"_s);
    m_month->setFixedWidth(fontMetrics().horizontalAdvance(u"0000/00"_s) + 16);
    // The field starts with the month before the current date, written in kMonthFormat.
    m_month->setText(QDate::currentDate().addMonths(-1).toString(QString::fromLatin1(kMonthFormat)));
    bar->addWidget(m_month);
    bar->addWidget(new QLabel(u"原因"_s, this));
    m_reason = new QLineEdit(this);
    m_reason->setObjectName(u"reason"_s);
    m_reason->setMaxLength(200);
    bar->addWidget(m_reason, 1);
    auto button = [this, bar](const QString& caption, const QString& name) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(name);
        b->setAutoDefault(false);
        bar->addWidget(b);
        return b;
    };
    m_close = button(u"關帳"_s, u"closeButton"_s);
    m_reopen = button(u"重新開帳"_s, u"reopenButton"_s);

    auto* hint = new QLabel(u"關帳後，該月份及之前的傳票不可新增、修改或刪除；重新開帳須輸入原因，"
                            u"自輸入的月份起重新開放。"_s,
        this);
    hint->setWordWrap(true);
    contentLayout()->addWidget(hint);

    m_grid = new GridFrame(this);
    m_grid->setObjectName(u"GridFrame1"_s);
    contentLayout()->addWidget(m_grid, 1);
    m_grid->showDataSet(&m_history,
        {
            { u"pl_at"_s, u"時間"_s, 140 },
            { u"pl_action"_s, u"作業"_s, 70 },
            { u"pl_through"_s, u"月份"_s, 70 },
            { u"pl_closed"_s, u"關帳至"_s, 70 },
            { u"pl_user"_s, u"使用者"_s, 80 },
            { u"pl_reason"_s, u"原因"_s, 240 },
        });
    m_grid->fitColumns(5);

    ModuleToolbar* tb = toolbar();
    tb->edit1()->setEnabled(false);
    for (QToolButton* b : { tb->speedButton10(), tb->sbinsert(), tb->sbdelete(), tb->sbpost(), tb->sbcancel(),
             tb->sbprint(), tb->sbprior(), tb->sbnext() })
        b->setEnabled(false);
    // Without can_save, both actions stay disabled.
    m_close->setEnabled(rights().can_save);
    m_reopen->setEnabled(rights().can_save);

    connect(m_close, &QPushButton::clicked, this, &PeriodWindow::closePeriod);
    connect(m_reopen, &QPushButton::clicked, this, &PeriodWindow::reopenPeriod);
    refresh();
}

PeriodWindow::~PeriodWindow() = default;

// Spaces are stripped from the field's text before the month is passed to periods::close or
// periods::reopen.
QString PeriodWindow::month() const { return m_month->text().remove(u' '); }

void PeriodWindow::refresh()
{
    auto through = periods::closedThrough(books(), curComp());
    // If the closing state can't be read, the history is not reloaded either, so both keep what
    // they showed before.
    if (!through) {
        Messages::instance().refuse(this, through.refusal());
        return;
    }
    // An empty result means that no month has been closed yet.
    m_state->setText(through->isEmpty() ? u"尚未關帳"_s : u"目前關帳至 %1"_s.arg(*through));
    // Sorting pl_seq in descending order puts the newest log entry first.
    if (Status s = m_history.open(books(), u"period_log"_s,
            u"select * from period_log where comp = :comp order by pl_seq desc"_s, { { u":comp"_s, curComp() } });
        !s)
        Messages::instance().refuse(this, s.refusal());
}

void PeriodWindow::closePeriod()
{
    // This repeats the rights check behind the disabled button, because the method is public and
    // can be called directly.
    if (!rights().can_save)
        return;
    // On a refusal, refresh is skipped, so the window keeps its current state and history.
    if (Status s = periods::close(books(), curComp(), month(), curUser()); !s) {
        Messages::instance().refuse(this, s.refusal());
        return;
    }
    refresh();
}

void PeriodWindow::reopenPeriod()
{
    if (!rights().can_save)
        return;
    if (Status s = periods::reopen(books(), curComp(), month(), curUser(), m_reason->text()); !s) {
        Messages::instance().refuse(this, s.refusal());
        return;
    }
    // The reason is cleared only after a successful reopening, so the text of a refused one stays
    // and can be corrected and sent again.
    m_reason->clear();
    refresh();
}

} // namespace korvessa
