/*
 * Implements two pickers on RowPicker. NotePicker lists the notes a processing header may take in
 * one currency and lets several rows be selected. ProcessingFinder lists saved processings,
 * filtered by kind and search text. Each search() builds its select from the notes module and
 * opens it on rowSet(), and errors are shown through Messages rather than returned. NotePicker
 * reads its result from the grid's selection model, so the selection must last until selectedNotes
 * is called.
 */
#include "gui/notes/notepicker.h"

#include "core/common/money.h"
#include "core/notes/notestates.h"
#include "gui/shell/gridframe.h"
#include "gui/shell/gridview.h"
#include "gui/shell/messages.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace korvessa {

using namespace Qt::StringLiterals;

namespace {

// A null amount shows as an empty cell rather than a formatted zero.
QString amountText(const QVariant& value)
{
    return value.isNull() ? QString() : money::decimalText(value);
}

} // namespace

// The header and currency are kept because every search rebuilds its select from them.
// Multi-selection by whole rows makes each plain click toggle a row. search() runs at the end so
// the list is filled when the dialog opens.
NotePicker::NotePicker(QSqlDatabase db, notes::Processing header, QString currency, QWidget* parent)
    : RowPicker(std::move(db), header.comp, parent)
    , m_header(std::move(header))
    , m_currency(std::move(currency))
{
    setObjectName(u"rec_cheF"_s);
    setWindowTitle(u"票據選取"_s);
    resize(900, 480);
    auto* hint = new QLabel(u"請輸入鍵字查詢,然後在名稱上按滑鼠一下便可選取"_s, this);
    hint->setObjectName(u"Label1"_s);
    body()->addWidget(hint);
    m_all = new QPushButton(u"全部選取"_s, this);
    m_all->setObjectName(u"Button3"_s);
    m_take = new QPushButton(u"選取後離開"_s, this);
    m_take->setObjectName(u"Button4"_s);
    searchRow()->addWidget(m_all);
    searchRow()->addWidget(m_take);
    connect(m_all, &QPushButton::clicked, this, &NotePicker::selectAll);
    connect(m_take, &QPushButton::clicked, this, &NotePicker::takeSelected);
    addGrid({ { u"ch_type"_s, u"票據類別"_s, 70 }, { u"ch_no"_s, u"票據號碼"_s, 90 }, { u"ch_no2"_s, u"管理編號"_s, 100 },
        { u"ch_qu"_s, u"票據性質"_s, 60 }, { u"ch_dat1"_s, u"收付日期"_s, 80 }, { u"ch_ip"_s, u"對象"_s, 60 },
        { u"ch_att"_s, u"簡稱"_s, 90 }, { u"ch_cur"_s, u"幣別"_s, 40 },
        { u"ch_amou"_s, u"票面金額"_s, 90, amountText }, { u"ch_dat2"_s, u"到期日"_s, 80 },
        { u"ch_stat"_s, u"目前狀態"_s, 60 }, { u"ch_dat3"_s, u"狀態處理日"_s, 80 }, { u"ch_user"_s, u"登錄人"_s, 50 } },
        1);
    GridView* view = grid()->dbGrid1();
    view->setSelectionMode(QAbstractItemView::MultiSelection);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    search();
}

NotePicker::~NotePicker() = default;

// A failed open skips fetchAll. The selection is cleared in every case, because row numbers from
// the previous result would point at other notes in the new one.
void NotePicker::search()
{
    const auto [text, params] = notes::pickerSelect(m_header, m_currency, searchEdit()->text());
    if (Status s = rowSet().open(books(), {}, text, params); !s)
        Messages::instance().refuse(this, s.refusal());
    else if (Status f = rowSet().fetchAll(); !f)
        Messages::instance().refuse(this, f.refusal());
    if (auto* selection = grid()->dbGrid1()->selectionModel())
        selection->clearSelection();
}

void NotePicker::selectAll()
{
    grid()->dbGrid1()->selectAll();
}

// With nothing selected the dialog stays as it is; otherwise pick() is reached with the selection
// still intact for the caller.
void NotePicker::takeSelected()
{
    if (!selectedNotes().isEmpty())
        pick();
}

// Row numbers are sorted because selectedRows does not promise grid order, so the list follows the
// grid top to bottom. Each entry takes the two numbers, the amount as a double, the state and the
// state date from rows() at that row.
QList<notes::PickedNote> NotePicker::selectedNotes() const
{
    QList<notes::PickedNote> list;
    auto* selection = grid()->dbGrid1()->selectionModel();
    if (!selection)
        return list;
    QList<int> rowNumbers;
    for (const QModelIndex& index : selection->selectedRows())
        rowNumbers.append(index.row());
    std::sort(rowNumbers.begin(), rowNumbers.end());
    for (int row : std::as_const(rowNumbers)) {
        auto text = [&](const QString& column) { return rows().value(row, column).toString(); };
        list.append({ text(u"ch_no"_s), text(u"ch_no2"_s), rows().value(row, u"ch_amou"_s).toDouble(),
            text(u"ch_stat"_s), text(u"ch_dat3"_s) });
    }
    return list;
}

// Returning false skips RowPicker's filter for double clicks on the grid viewport only, and every
// other event still goes to it.
bool NotePicker::eventFilter(QObject* watched, QEvent* event)
{
    // Clicks toggle the selection; a double click is two toggles, not a choice.
    if (grid() && event->type() == QEvent::MouseButtonDblClick && watched == grid()->dbGrid1()->viewport())
        return false;
    return RowPicker::eventFilter(watched, event);
}

// The kind combo goes first in the search row. Unlike NotePicker, this finder runs no search when
// it is built.
ProcessingFinder::ProcessingFinder(QSqlDatabase db, QString comp, QWidget* parent)
    : RowPicker(std::move(db), std::move(comp), parent)
{
    setObjectName(u"dep_recF"_s);
    setWindowTitle(u"票據處裡查詢"_s);
    resize(760, 400);
    auto* hint = new QLabel(u"請輸入鍵字查詢,然後在銀行名稱上按滑鼠兩下便可選取"_s, this);
    hint->setObjectName(u"Label1"_s);
    body()->addWidget(hint);
    m_kind = new QComboBox(this);
    m_kind->setObjectName(u"ComboBox1"_s);
    m_kind->addItems(notes::kinds());
    searchRow()->insertWidget(0, m_kind);
    addGrid({ { u"dep_no"_s, u"處理單號"_s, 100 }, { u"dep_dat"_s, u"處理日期"_s, 80 }, { u"dep_type"_s, u"票據類別"_s, 70 },
        { u"dep_stat1"_s, u"原始狀態"_s, 70 }, { u"dep_stat2"_s, u"作業類別"_s, 70 }, { u"dep_bank"_s, u"銀行編號"_s, 60 },
        { u"dep_BName"_s, u"銀行名稱"_s, 110 }, { u"dep_cur"_s, u"幣別"_s, 40 },
        { u"dep_tol"_s, u"票據處理總額"_s, 100, amountText } });
}

ProcessingFinder::~ProcessingFinder() = default;

// Only opens the select; unlike NotePicker it neither calls fetchAll nor clears the selection.
void ProcessingFinder::search()
{
    const auto [text, params] = notes::finderSelect(comp(), m_kind->currentText(), searchEdit()->text());
    if (Status s = rowSet().open(books(), {}, text, params); !s)
        Messages::instance().refuse(this, s.refusal());
}

} // namespace korvessa
