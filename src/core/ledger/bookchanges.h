#pragma once

#include "core/common/result.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace korvessa::bookchanges {

// Whether the posted summaries still match the vouchers. Every writer of
// voucher lines (voucher entry, the import, the generators, opening and
// closing) marks the months whose lines it changed, in its own unit of
// work; posting records, per month and kind, which of those changes it saw.
// A month changed after its last posting, or never posted while it has
// vouchers, is stale: the reports of a range that includes it say so.

// The month of a voucher or line date: "2024/05/17" → "2024/05"; the
// closing period's "2024/13/01" → "2024/13".
QString monthOf(const QString& date);

// Marks months changed by the unit open on `db` (or at once, in a unit of
// its own, when none is open). The marks are written when the unit commits,
// in month order, one increment a month however many vouchers it touched.
Status markChanged(const QSqlDatabase& db, const QString& comp, const QStringList& months);

// Inside posting's unit, before it reads the month's lines: records the
// changes of the month the posting of `table` (finpos, finpos1, finposp)
// covers. Marks the unit queued earlier are written first, so that a unit
// that writes vouchers and posts them leaves nothing stale.
Status recordPosting(const QSqlDatabase& db, const QString& comp, const QString& month, const QString& table);

// The stale months from `fromMonth` to `toMonth` (yyyy/MM, the closing
// period yyyy/13 between them included; an empty `fromMonth` is the first
// month with lines) for the summaries of `table`.
Result<QStringList> staleMonths(const QSqlDatabase& db, const QString& comp, const QString& fromMonth,
    const QString& toMonth, const QString& table = QStringLiteral("finpos"));

// What a report's figures are read from: the posted summaries, which lack
// the changes of a stale month, or the vouchers themselves, which hold them
// while the summaries lag behind.
enum class Figures { Posted, Vouchers };

// The notice a report shows above its figures for those months; empty when
// there are none.
QString notice(const QStringList& months, Figures figures = Figures::Posted);

} // namespace korvessa::bookchanges
