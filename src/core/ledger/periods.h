#pragma once

#include "core/common/result.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace korvessa::periods {

// Closed periods: a company is closed through a month, and no voucher
// dated in or before it can be saved, changed or deleted by any writer.
// Every writer of voucher lines calls `checkOpen` inside its unit of work
// (vouchers::save and remove, the import, the voucher generator, opening
// and closing), so no window or command can pass by it. Closing and
// reopening are kept as a history in `period_log`, with who, when and why.

// The window and its program code (rights to close and reopen).
inline constexpr auto kWindowName = "periodF";
inline constexpr auto kProgramCode = "A03";

// The month the company is closed through ("yyyy/MM"), empty when none.
Result<QString> closedThrough(const QSqlDatabase& db, const QString& comp);

// Whether a date (yyyy/MM/dd; the closing period's yyyy/13/01 belongs to
// December) lies in a company closed through `through`.
bool isClosed(const QString& through, const QString& date);
// "2024/03 已關帳（關帳至 2024/06），不可新增、修改或刪除該期間的傳票！"
Refusal closedRefusal(const QString& date, const QString& through);

// Refuses when one of `dates` lies in a closed period. Inside a unit it
// holds the company's period lock shared until the unit ends, so that a
// close waits for the writers under way and they cannot write into a month
// closed meanwhile.
Status checkOpen(const QSqlDatabase& db, const QString& comp, const QStringList& dates);
// The same, returning the month closed through for a writer of many dates
// that checks them itself with isClosed().
Result<QString> lockOpenPeriods(const QSqlDatabase& db, const QString& comp);

// Closes the company through `month` (yyyy/MM, after the month closed
// through now); `user` is recorded.
Status close(const QSqlDatabase& db, const QString& comp, const QString& month, const QString& user);
// Reopens the months from `month` on (at most the month closed through
// now): the company stays closed through the month before. A reason is
// required.
Status reopen(const QSqlDatabase& db, const QString& comp, const QString& month, const QString& user,
    const QString& reason);

inline constexpr auto kCloseAction = "關帳";
inline constexpr auto kReopenAction = "重新開帳";

struct Change {
    int seq = 0;
    QString action; // kCloseAction or kReopenAction
    QString month; // the month given
    QString closedThrough; // the month closed through after the change, empty for none
    QString user;
    QString at; // yyyy/MM/dd HH:mm:ss
    QString reason;
};
// The company's closes and reopenings, oldest first.
Result<QList<Change>> history(const QSqlDatabase& db, const QString& comp);

// "請輸入關帳月份！" unless the text is a month yyyy/MM.
Status checkMonth(const QString& month);

} // namespace korvessa::periods
