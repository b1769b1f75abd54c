/*
 * Holds the note state machine for the two kinds: for each operation, the states a note may be in
 * when the operation is applied. The queries operations(), startingStates(), isAllowed() and
 * checkTransition() all go through tableOf(). tableOf() yields null for an unknown kind, so each
 * of those answers empty, false or a kind refusal. operations() lists each kind's operations in
 * table order. The remaining functions map a kind to its letter and initial states, and map an
 * operation to the sign of its bank movement.
 */
#include "core/notes/notestates.h"

#include <QHash>

namespace korvessa::notes {

using namespace Qt::StringLiterals;

namespace {

// One table row: an operation and the states a note may be in for that operation.
struct Transition {
    QString operation;
    QStringList from;
};

const QList<Transition>& receivableTable()
{
    // Built once, on first use. The static lives for the whole program, which is what lets
    // tableOf() hand out a pointer to it.
    static const QList<Transition> table = {
        { u"未處理"_s, { u"託收"_s, u"貼借"_s, u"退票"_s, u"轉客票"_s, u"換票"_s, u"兌現調整"_s, u"保證票"_s, u"庫存票"_s } },
        { u"託收"_s, { u"未處理"_s, u"庫存票"_s } },
        { u"貼借"_s, { u"託收"_s, u"兌現調整"_s } },
        { u"退票"_s, { u"未處理"_s, u"託收"_s, u"兌現調整"_s, u"保證票"_s, u"庫存票"_s } },
        { u"作廢"_s, { u"未處理"_s, u"託收"_s, u"退票"_s } },
        { u"兌現"_s, { u"託收"_s, u"兌現調整"_s } },
        { u"兌現調整"_s, { u"貼借"_s, u"兌現"_s } },
        { u"貼借兌現"_s, { u"貼借"_s } },
        { u"庫存票"_s, { u"未處理"_s } },
    };
    return table;
}

const QList<Transition>& payableTable()
{
    static const QList<Transition> table = {
        { u"未處理"_s, { u"作廢"_s, u"換票"_s, u"兌現調整"_s, u"保證票"_s, u"保證票取回"_s, u"票被領取"_s } },
        { u"作廢"_s, { u"未處理"_s, u"兌現調整"_s, u"保證票"_s, u"票被領取"_s } },
        { u"兌現"_s, { u"兌現調整"_s, u"票被領取"_s } },
        { u"兌現調整"_s, { u"兌現"_s } },
        { u"保證票取回"_s, { u"保證票"_s } },
        { u"票被領取"_s, { u"未處理"_s } },
    };
    return table;
}

// Null for any text other than the two kinds; every caller tests for it.
const QList<Transition>* tableOf(const QString& kind)
{
    if (kind == QString::fromUtf8(kReceivable))
        return &receivableTable();
    if (kind == QString::fromUtf8(kPayable))
        return &payableTable();
    return nullptr;
}

} // namespace

const QStringList& kinds()
{
    static const QStringList list = { QString::fromUtf8(kReceivable), QString::fromUtf8(kPayable) };
    return list;
}

bool isKind(const QString& kind)
{
    return tableOf(kind) != nullptr;
}

QString letter(const QString& kind)
{
    if (kind == QString::fromUtf8(kReceivable))
        return u"R"_s;
    if (kind == QString::fromUtf8(kPayable))
        return u"A"_s;
    return {};
}

QStringList operations(const QString& kind)
{
    QStringList list;
    if (const auto* table = tableOf(kind)) {
        for (const Transition& t : *table)
            list.append(t.operation);
    }
    return list;
}

QStringList startingStates(const QString& kind, const QString& operation)
{
    if (const auto* table = tableOf(kind)) {
        for (const Transition& t : *table) {
            if (t.operation == operation)
                return t.from;
        }
    }
    return {};
}

bool isAllowed(const QString& kind, const QString& operation, const QString& from)
{
    // An empty starting state is never allowed, whatever the table holds.
    return !from.isEmpty() && startingStates(kind, operation).contains(from);
}

// Checks kind, then operation, then starting state, and names the field of the first failure:
// dep_type, dep_stat2 or dep_stat1. For example, a payable with operation 託收 fails at the second
// check, because the payable table has no such row.
Status checkTransition(const QString& kind, const QString& operation, const QString& from)
{
    if (!isKind(kind))
        return Refusal::rule(u"資料錯誤"_s, u"票據類別錯誤！請選擇應收票據或應付票據！"_s, u"dep_type"_s);
    if (!operations(kind).contains(operation))
        return Refusal::rule(u"資料錯誤"_s, u"%1沒有「%2」作業！"_s.arg(kind, operation), u"dep_stat2"_s);
    if (!isAllowed(kind, operation, from))
        return Refusal::rule(
            u"資料錯誤"_s, u"%1的「%2」作業不能由「%3」狀態處理！"_s.arg(kind, operation, from), u"dep_stat1"_s);
    return {};
}

QStringList initialStates(const QString& kind)
{
    // Payables cannot be registered as 庫存票; any other kind, an unknown one included, gets all
    // three states.
    if (kind == QString::fromUtf8(kPayable))
        return { u"未處理"_s, u"保證票"_s };
    return { u"未處理"_s, u"保證票"_s, u"庫存票"_s };
}

bool isInitialState(const QString& state)
{
    // Unlike initialStates(), this ignores the kind and also accepts an empty state.
    return state.isEmpty() || state == u"未處理"_s || state == u"保證票"_s || state == u"庫存票"_s;
}

// Cashing gives +1 for a receivable and −1 for a payable, and reversing a cashing gives the
// opposite. Discount cashing gives +1 only for a receivable. Every other operation gives 0, which
// means no bank movement.
int movementSign(const QString& kind, const QString& operation)
{
    const bool receivable = kind == QString::fromUtf8(kReceivable);
    if (operation == QString::fromUtf8(kCashed))
        return receivable ? 1 : -1;
    if (operation == QString::fromUtf8(kCashingReversed))
        return receivable ? -1 : 1;
    // A discounted receivable, cashed: the voucher transfer debits the bank
    // for it as for any cashing, so the bank's movements carry it too.
    if (receivable && operation == QString::fromUtf8(kDiscountCashed))
        return 1;
    return 0;
}

} // namespace korvessa::notes
