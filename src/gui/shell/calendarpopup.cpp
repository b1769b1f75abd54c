#include "gui/shell/calendarpopup.h"

#include "core/common/dates.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace korvessa {

using namespace Qt::StringLiterals;

CalendarPopup::CalendarPopup(QWidget* parent)
    : QCalendarWidget(parent)
{
    setObjectName(u"MonthCalendar1"_s);
    setWindowFlags(Qt::Popup);
    setSelectedDate(QDate::currentDate());
    hide();
    connect(this, &QCalendarWidget::activated, this, &QWidget::hide);
}

void CalendarPopup::showBelow(QWidget* anchor, const QDate& shown)
{
    setSelectedDate(shown.isValid() ? shown : QDate::currentDate());
    adjustSize();
    if (anchor)
        move(anchor->mapToGlobal(QPoint(0, anchor->height())));
    show();
    setFocus(Qt::PopupFocusReason);
}

void CalendarPopup::attachRange(QLineEdit* from, QPushButton* fromButton, QLineEdit* to, QPushButton* toButton)
{
    m_from = from;
    m_to = to;
    connect(this, &QCalendarWidget::activated, this,
        [this](const QDate& date) { m_pickingFrom ? pickFrom(date) : pickTo(date); });
    auto open = [this](QPushButton* button, bool pickingFrom) {
        m_pickingFrom = pickingFrom;
        QLineEdit* field = pickingFrom ? m_from : m_to;
        showBelow(button, field ? dateFromText(field->text()) : QDate());
    };
    connect(fromButton, &QPushButton::clicked, this, [open, fromButton] { open(fromButton, true); });
    connect(toButton, &QPushButton::clicked, this, [open, toButton] { open(toButton, false); });
}

void CalendarPopup::pickFrom(const QDate& date)
{
    if (m_from)
        m_from->setText(dateText(date));
    pickTo(date);
}

void CalendarPopup::pickTo(const QDate& date)
{
    if (m_to)
        m_to->setText(dateText(date));
}

DateRange addDateRange(QWidget* window, QBoxLayout* row, const QString& caption, const QStringList& names,
    const QDate& from, const QDate& to)
{
    auto field = [&](const QString& name, const QDate& date) {
        auto* edit = new QLineEdit(window);
        edit->setObjectName(name);
        edit->setInputMask(u"9999/99/99;_"_s);
        edit->setFixedWidth(window->fontMetrics().horizontalAdvance(u"0000/00/00"_s) + 16);
        if (date.isValid())
            edit->setText(dateText(date));
        row->addWidget(edit);
        return edit;
    };
    auto button = [&](const QString& name) {
        auto* b = new QPushButton(u"日曆"_s, window);
        b->setObjectName(name);
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::NoFocus);
        row->addWidget(b);
        return b;
    };
    DateRange range;
    row->addWidget(new QLabel(caption, window));
    range.from = field(names.value(0), from);
    QPushButton* fromButton = button(names.value(1));
    row->addWidget(new QLabel(u"到"_s, window));
    range.to = field(names.value(2), to);
    QPushButton* toButton = button(names.value(3));
    range.calendar = new CalendarPopup(window);
    range.calendar->attachRange(range.from, fromButton, range.to, toButton);
    return range;
}

} // namespace korvessa
