#include "print/templatefile.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace korvessa::print {

using namespace Qt::StringLiterals;

namespace {

QString fileText(const QString& templateDir, const QString& name)
{
    QFile file(QDir(templateDir).filePath(name + u".html"_s));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// Parts within parts, up to a depth that no sound template needs, so a part
// that includes itself ends.
QString expand(const QString& templateDir, const QString& text, int depth)
{
    static const QRegularExpression include(u"\\{\\{>\\s*([A-Za-z0-9_./-]+)\\s*\\}\\}"_s);
    QString out;
    qsizetype at = 0;
    for (auto it = include.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(text).mid(at, m.capturedStart() - at);
        const QString name = m.captured(1);
        // Only parts inside the template folder.
        if (depth < 8 && !name.contains(u".."_s) && !name.startsWith(u'/'))
            out += expand(templateDir, fileText(templateDir, name), depth + 1);
        at = m.capturedEnd();
    }
    out += QStringView(text).mid(at);
    return out;
}

} // namespace

QString withParts(const QString& templateDir, const QString& text)
{
    return expand(templateDir, text, 0);
}

} // namespace korvessa::print
