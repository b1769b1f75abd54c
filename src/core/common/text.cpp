#include "core/common/text.h"

#include <QStringEncoder>

#include <charconv>

namespace korvessa::text {

namespace {

bool isControl(char32_t c) { return c < 0x20 && c != u'\t'; }

} // namespace

qsizetype length(QStringView text)
{
    qsizetype n = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // The second half of a surrogate pair adds nothing.
        if (!text.at(i).isLowSurrogate() || i == 0 || !text.at(i - 1).isHighSurrogate())
            ++n;
    }
    return n;
}

bool hasControl(QStringView text)
{
    for (QChar c : text) {
        if (isControl(c.unicode()))
            return true;
    }
    return false;
}

Checked checkUtf8(QByteArrayView bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype n = bytes.size();
    Checked result;
    qsizetype i = 0;
    while (i < n) {
        const unsigned char b = p[i];
        if (b < 0x80) {
            if (isControl(b))
                return { Fault::Control, result.characters };
            ++i;
            ++result.characters;
            continue;
        }
        int more = 0;
        char32_t c = 0;
        char32_t least = 0;
        if (b >= 0xC2 && b <= 0xDF) {
            more = 1;
            c = b & 0x1F;
            least = 0x80;
        } else if (b >= 0xE0 && b <= 0xEF) {
            more = 2;
            c = b & 0x0F;
            least = 0x800;
        } else if (b >= 0xF0 && b <= 0xF4) {
            more = 3;
            c = b & 0x07;
            least = 0x10000;
        } else {
            return { Fault::InvalidUtf8, result.characters };
        }
        if (i + more >= n)
            return { Fault::InvalidUtf8, result.characters };
        for (int k = 1; k <= more; ++k) {
            const unsigned char t = p[i + k];
            if ((t & 0xC0) != 0x80)
                return { Fault::InvalidUtf8, result.characters };
            c = (c << 6) | (t & 0x3F);
        }
        if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            return { Fault::InvalidUtf8, result.characters };
        i += more + 1;
        ++result.characters;
    }
    return result;
}
// Characters of the basic plane are written here (most texts are keys,
// numbers and dates, or Chinese without surrogates); from the first
// surrogate on Qt's encoder writes the rest, as it did every text before.
void appendUtf8(QByteArray& out, QStringView text)
{
    const qsizetype at = out.size();
    out.resize(at + text.size() * 3);
    auto* to = reinterpret_cast<unsigned char*>(out.data() + at);
    const char16_t* from = text.utf16();
    const char16_t* const end = from + text.size();
    for (; from != end; ++from) {
        const char16_t c = *from;
        if (c < 0x80) {
            *to++ = static_cast<unsigned char>(c);
        } else if (c < 0x800) {
            *to++ = static_cast<unsigned char>(0xc0 | (c >> 6));
            *to++ = static_cast<unsigned char>(0x80 | (c & 0x3f));
        } else if (QChar::isSurrogate(c)) {
            break;
        } else {
            *to++ = static_cast<unsigned char>(0xe0 | (c >> 12));
            *to++ = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3f));
            *to++ = static_cast<unsigned char>(0x80 | (c & 0x3f));
        }
    }
    char* written = reinterpret_cast<char*>(to);
    if (from != end) {
        QStringEncoder encoder(QStringEncoder::Utf8);
        written = encoder.appendToBuffer(written, QStringView(from, end));
    }
    out.resize(written - out.constData());
}

void appendNumber(QByteArray& out, qint64 value)
{
    char buffer[24];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, written.ptr - buffer);
}

void appendNumber(QByteArray& out, double value)
{
    char buffer[32];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, written.ptr - buffer);
}

} // namespace korvessa::text
