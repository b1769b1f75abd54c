#pragma once

#include "cashierbench.h"

namespace korvessa::bench {

// The bank and note transfer step: two bank accounts with ledger accounts,
// `documents` / 2 bank operations (deposits, withdrawals and transfers
// between the two) and as many note cashings (receivable and payable, ten
// to a processing, each with its bank movement), spread over the year
// `year`, written in one transaction; then all of them turned into vouchers
// as "拋轉" of 銀行票據傳票轉入 does, page by page and kind by kind. Returns
// false and prints the reason when a step is refused.
bool runBankNotes(const QSqlDatabase& db, const QString& comp, qint64 documents, int year, const Figure& figure);

} // namespace korvessa::bench
