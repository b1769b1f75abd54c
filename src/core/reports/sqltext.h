#pragma once

#include "core/common/result.h"
#include "core/reports/workrows.h"

#include <QSqlDatabase>
#include <QString>

namespace korvessa::reports {

// A date or month field left blank: nothing but blanks, slashes and the
// mask's underscores ("    /  /  ").
bool isBlankDate(const QString& text);

// The SQL expression that writes the number `expression` as the work tables
// store numbers (numberText): whole numbers without a fraction ("12500",
// not "12500.0"), on both kinds of database.
QString numberSql(const QString& expression);

} // namespace korvessa::reports
