#pragma once

#include "core/common/dates.h"
#include "gui/shell/calendarpopup.h"
#include "gui/shell/fieldbinder.h"

#include <QBoxLayout>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QString>

#include <array>

// Small pieces the cashier windows build their pages and filter bars from.
namespace korvessa::cashierfields {

// A date box of a period: mask "9999/99/99", blank for an open bound.
inline QLineEdit* dateField(QWidget* parent, const QString& name)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setInputMask(QStringLiteral("0000/00/00;_"));
    edit->setFixedWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("0000/00/00")) + 16);
    return edit;
}

// The date a period box holds, empty when it is blank or not a date.
inline QString dateBound(const QLineEdit* edit)
{
    const QString text = edit->text();
    return dateFromText(text).isValid() ? text : QString();
}

inline QPushButton* button(QWidget* parent, const QString& text, const QString& name)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

// A field the user reads but does not type into.
inline QLineEdit* readOnlyField(QWidget* parent, const QString& name)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setReadOnly(true);
    edit->setFocusPolicy(Qt::NoFocus);
    return edit;
}

// The record page of a master window: labelled fields in two columns of a
// grid, each field bound to its column of the window's data set.
class RecordPage {
public:
    RecordPage(QWidget* page, FieldBinder* binder)
        : m_page(page)
        , m_binder(binder)
        , m_grid(new QGridLayout(page))
    {
    }
    QGridLayout* grid() const { return m_grid; }

    // `label` and `field` (with `extra`, a button, beside it) in row `row`,
    // column `col` (0 or 1).
    void place(int row, int col, const QString& label, QWidget* field, QWidget* extra = nullptr) const
    {
        m_grid->addWidget(new QLabel(label, m_page), row, col * 2);
        auto* box = new QHBoxLayout;
        box->setContentsMargins(0, 0, 0, 0);
        box->addWidget(field, 1);
        if (extra)
            box->addWidget(extra);
        m_grid->addLayout(box, row, col * 2 + 1);
    }
    // A field named and bound after `column`.
    QLineEdit* lineEdit(const QString& column, bool readOnly = false) const
    {
        auto* edit = readOnly ? readOnlyField(m_page, column) : new QLineEdit(m_page);
        edit->setObjectName(column);
        m_binder->bind(edit, column);
        return edit;
    }

private:
    QWidget* m_page;
    FieldBinder* m_binder;
    QGridLayout* m_grid;
};

// The bar above a master's history: "期間" `MaskEdit1` "日曆" "到"
// `MaskEdit2` "日曆" and the query button, added to `layout`, the two
// calendar buttons attached to `calendar`. `names` are the object names of
// the from-calendar, to-calendar and query buttons.
struct PeriodBar {
    QLineEdit* from = nullptr;
    QLineEdit* to = nullptr;
    QPushButton* query = nullptr;
};
inline PeriodBar periodBar(
    QWidget* page, QBoxLayout* layout, CalendarPopup* calendar, const std::array<QString, 3>& names)
{
    const PeriodBar bar { dateField(page, QStringLiteral("MaskEdit1")), dateField(page, QStringLiteral("MaskEdit2")),
        button(page, QStringLiteral("查詢"), names[2]) };
    auto* fromButton = button(page, QStringLiteral("日曆"), names[0]);
    auto* toButton = button(page, QStringLiteral("日曆"), names[1]);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("期間"), page));
    row->addWidget(bar.from);
    row->addWidget(fromButton);
    row->addWidget(new QLabel(QStringLiteral("到"), page));
    row->addWidget(bar.to);
    row->addWidget(toButton);
    row->addWidget(bar.query);
    row->addStretch(1);
    layout->addLayout(row);
    calendar->attachRange(bar.from, fromButton, bar.to, toButton);
    return bar;
}

} // namespace korvessa::cashierfields
