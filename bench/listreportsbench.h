#pragma once

#include "cashierbench.h"

#include <QSqlDatabase>
#include <QString>

namespace korvessa::bench {

// The analyses, the chart listing, the cash flow statement and a month's
// open items over the posted year `year`; then, when the cashier step wrote
// `banks` banks, `notes` notes spread over the movements' years and the bank
// lists: a year's bank statement of one bank, the funds forecast of every
// bank and the notes not yet cashed. Returns false and prints the reason when
// a step is refused.
bool runListReports(const QSqlDatabase& db, const QString& comp, int year, qint64 notes, int banks, const Figure& figure);

} // namespace korvessa::bench
