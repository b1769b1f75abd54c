#pragma once

#include "cashierbench.h"

namespace korvessa::bench {

// The notes step: `notes` notes receivable with their registration rows
// (99 a day at most, so they spread over the years from `year`), three in
// ten deposited for collection at one of ten bank accounts, one in ten
// cashed; then the reads and the save the note windows make: the register's
// first block, its search, the picker's list of one state at one bank, and
// a processing that cashes 1,000 notes. Returns false and prints the reason
// when a step is refused.
bool runNotes(const QSqlDatabase& db, const QString& comp, qint64 notes, int year, const Figure& figure);

} // namespace korvessa::bench
