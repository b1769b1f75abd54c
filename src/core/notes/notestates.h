#pragma once

#include "core/common/result.h"

#include <QString>
#include <QStringList>

namespace korvessa::notes {

// The states of a note and the operations that move it, as data: every
// window, the command line and the saving rule read them from here, so that
// nothing can offer or write a move the tables do not allow.
//
// An operation is named by the state it moves a note to ("兌現" cashes a
// note); each operation of a kind allows a fixed set of starting states.

inline constexpr auto kReceivable = "應收票據";
inline constexpr auto kPayable = "應付票據";

// States with a meaning of their own in the rules.
inline constexpr auto kUnprocessed = "未處理";
inline constexpr auto kCollection = "託收";
inline constexpr auto kDiscount = "貼借";
inline constexpr auto kCashed = "兌現";
inline constexpr auto kCashingReversed = "兌現調整";
inline constexpr auto kDiscountCashed = "貼借兌現";

// "應收票據" and "應付票據", in the order of the drop-downs.
const QStringList& kinds();
bool isKind(const QString& kind);
// The management-number letter of a kind: "R" or "A".
QString letter(const QString& kind);

// The operations of a kind, in the order of "作業類別".
QStringList operations(const QString& kind);
// The starting states an operation of a kind allows; empty for an operation
// the kind does not have.
QStringList startingStates(const QString& kind, const QString& operation);
bool isAllowed(const QString& kind, const QString& operation, const QString& from);
// Refused ("資料錯誤") unless the kind has the operation and the operation
// allows the starting state.
Status checkTransition(const QString& kind, const QString& operation, const QString& from);

// The states a note may be registered in ("目前狀態" of the registers).
QStringList initialStates(const QString& kind);
// Whether the register still lets the state be chosen: empty or an initial
// state of either kind.
bool isInitialState(const QString& state);

// Whether an operation moves the bank's balance, and by which sign (+1 money
// in, −1 money out, 0 none). Cashing a receivable, or a discounted one,
// brings the money in; cashing a payable takes it out; reversing a cashing
// moves it back.
int movementSign(const QString& kind, const QString& operation);

} // namespace korvessa::notes
