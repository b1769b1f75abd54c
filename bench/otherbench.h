#pragma once

#include "cashierbench.h"

namespace korvessa::bench {

// The transfer from other systems: a point-of-sale database beside the
// program folder `programDir` (made in `root`) with `documents` sales of
// the source company spread over the year `year`, then loading them and
// turning them into vouchers of `comp` as "傳票轉入" does (link, voucher and
// the mark in the source). Returns false and prints the reason when a step
// is refused.
bool runOtherSystems(
    const QSqlDatabase& db, const QString& comp, const QString& root, int documents, int year, const Figure& figure);

} // namespace korvessa::bench
