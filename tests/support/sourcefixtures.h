#pragma once

#include "core/common/result.h"

#include <QString>

namespace korvessa::test {

// Small databases of the other systems of the family, laid out as an
// installation has them: the program folder `root`/app and each system's
// `root`/<folder>/database/basedb.db beside it. Each returns its file.
namespace sources {

// The program folder inside `root` (made when missing).
QString programDir(const QString& root);

// Point of sale ("shop"), companies 門市一號 and 門市二號. Stock of
// 門市一號: the sale S001 of 2024/03/05 (1,000 + tax 50 + fee 20 = 1,070,
// cost 600), two sales S002 of 2024/03/06 that share their type and
// number (customers C01 300 and C02 500, no tax), the stock count K001
// of 2024/03/31 (total -200), the purchase P001 of 2024/03/07 (total
// 2,100, tax 100); and a sale S001 of 門市二號 (total 9,999).
// Receivables of 門市一號: R001 dated 113/03/10 (ROC, 2024/03/10) and
// R002 dated 2024/03/11, 800 and 500 by transfer of money and by cash.
Result<QString> makeShop(const QString& root);

// Freight ("freight"), company 貨運一號, documents dated with ROC years:
// F001 099/04/30, F002 099/05/01, F003 099/05/31 (2010), totals 105, 210
// and 315 with tax 5, 10, 15, nothing received in cash.
Result<QString> makeFreight(const QString& root);

// Repair shop ("repair"), company 維修一號: the repair receipt W001
// paid in two detail rows of one number (sn 1: 400, sn 2: 600), both
// dated 2024/04/02.
Result<QString> makeRepair(const QString& root);

} // namespace sources

} // namespace korvessa::test
