#pragma once

#include <QString>

namespace korvessa::print {

// The template text `text` of `templateDir` with each `{{> part}}` replaced
// by the text of `templateDir/part.html` (a part may name a sub-folder,
// `{{> parts/report-head}}`, and include parts in turn). Templates that
// share a head, a table or rows keep them in one part; the report layer
// sees one text, so a streamed section may come from a part. A missing part
// leaves nothing in its place.
QString withParts(const QString& templateDir, const QString& text);

} // namespace korvessa::print
