#include "core/reports/sqltext.h"

#include "core/db/database.h"
#include "core/db/sql.h"

namespace korvessa::reports {

using namespace Qt::StringLiterals;

bool isBlankDate(const QString& text)
{
    for (const QChar c : text)
        if (c != u' ' && c != u'/' && c != u'_')
            return false;
    return true;
}

QString numberSql(const QString& e)
{
    return u"(case when %1 = cast(%1 as bigint) then cast(cast(%1 as bigint) as varchar(50))"
           u" else cast(%1 as varchar(50)) end)"_s.arg(e);
}

} // namespace korvessa::reports
