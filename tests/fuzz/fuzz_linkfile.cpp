// Fuzzes the reading of link.txt: any bytes give settings, a reason or a
// fall-back, never a crash or an undefined operation.
#include "core/app/linkfile.h"

#include <cstddef>
#include <cstdint>

using namespace korvessa;
using namespace Qt::StringLiterals;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const LinkSettings settings = readLinkBytes(bytes, u"link.txt"_s);
    const QString problem = linkProblem(settings);
    const QString shown = maskedConnectionText(settings);
    // The password never shows in what the command line prints.
    if (settings.params.withPassword && settings.params.password != u"****"_s && shown.contains(u"Password="_s + settings.params.password + u';'))
        __builtin_trap();
    (void)problem;
    return 0;
}
