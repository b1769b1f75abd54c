#pragma once

class QAction;
class QKeyEvent;
class QLineEdit;
class QString;

namespace korvessa {

// The ellipsis button at the end of a cell editor that opens a picker
// (an account, a customer): a trailing action named "pickAction" with the
// picker's name and its key in the tooltip, e.g. "會計科目查詢 (F4)".
QAction* addPickAction(QLineEdit* edit, const QString& toolTip);

// F4 in an editor with a pick action triggers it; true when it did.
bool triggerPickAction(QLineEdit* edit, const QKeyEvent* key);

} // namespace korvessa
