#include "core/common/money.h"

#include <charconv>
#include <cstring>
#include <cmath>
#include <limits>

namespace korvessa::money {

using namespace Qt::StringLiterals;

namespace {

// Wide enough for the product of two 18-digit numbers.
__extension__ typedef __int128 Wide;

// A decimal number as its digits and the count of them after the point:
// -12.50 is { true, "1250", 2 }.
struct Decimal {
    bool negative = false;
    QString digits;
    int scale = 0;
};

std::optional<Decimal> parse(const QString& input)
{
    // By hand rather than by a regular expression: an import rounds
    // millions of amounts.
    const QString text = input.trimmed();
    Decimal d;
    qsizetype i = 0;
    const qsizetype n = text.size();
    if (i < n && (text.at(i) == u'+' || text.at(i) == u'-'))
        d.negative = text.at(i++) == u'-';
    d.digits.reserve(n);
    int whole = 0;
    int fraction = 0;
    // Thousands separators only between groups of three digits: "1,500"
    // and "12,345,678", never "1,5" or "15,00".
    int group = 0;
    bool grouped = false;
    for (; i < n; ++i) {
        const QChar c = text.at(i);
        if (c.unicode() >= '0' && c.unicode() <= '9') {
            d.digits.append(c);
            ++whole;
            ++group;
        } else if (c == u',') {
            if (group == 0 || group > 3 || (grouped && group != 3))
                return std::nullopt;
            grouped = true;
            group = 0;
        } else {
            break;
        }
    }
    if (grouped && group != 3)
        return std::nullopt;
    if (i < n && text.at(i) == u'.') {
        for (++i; i < n && text.at(i).unicode() >= '0' && text.at(i).unicode() <= '9'; ++i) {
            d.digits.append(text.at(i));
            ++fraction;
        }
    }
    if (whole == 0 && fraction == 0) {
        if (text.isEmpty())
            return Decimal { false, u"0"_s, 0 };
        return std::nullopt;
    }
    d.scale = fraction;
    if (i < n && (text.at(i) == u'e' || text.at(i) == u'E')) {
        ++i;
        bool negativeExponent = false;
        if (i < n && (text.at(i) == u'+' || text.at(i) == u'-'))
            negativeExponent = text.at(i++) == u'-';
        int exponent = 0;
        int exponentDigits = 0;
        for (; i < n && text.at(i).unicode() >= '0' && text.at(i).unicode() <= '9' && exponentDigits < 4; ++i, ++exponentDigits)
            exponent = exponent * 10 + (text.at(i).unicode() - '0');
        if (exponentDigits == 0)
            return std::nullopt;
        d.scale += negativeExponent ? exponent : -exponent;
    }
    if (i != n)
        return std::nullopt;
    if (d.scale < 0) {
        d.digits += QString(-d.scale, u'0');
        d.scale = 0;
    }
    // Leading zeros carry nothing; keep at least one digit before the point.
    qsizetype lead = 0;
    while (lead < d.digits.size() - d.scale - 1 && d.digits.at(lead) == u'0')
        ++lead;
    d.digits.remove(0, lead);
    if (d.digits.size() <= d.scale)
        d.digits.prepend(QString(d.scale - d.digits.size() + 1, u'0'));
    return d;
}

// Adds one to a string of digits.
QString increment(QString digits)
{
    for (qsizetype i = digits.size() - 1; i >= 0; --i) {
        if (digits.at(i) != u'9') {
            digits[i] = QChar(digits.at(i).unicode() + 1);
            return digits;
        }
        digits[i] = u'0';
    }
    return u'1' + digits;
}

QString rounded(Decimal d, int decimals)
{
    if (d.scale > decimals) {
        const qsizetype keep = d.digits.size() - (d.scale - decimals);
        const bool up = d.digits.at(keep) >= u'5';
        d.digits.truncate(keep);
        if (up)
            d.digits = increment(d.digits);
        d.scale = decimals;
    }
    if (d.scale < decimals) {
        d.digits += QString(decimals - d.scale, u'0');
        d.scale = decimals;
    }
    QString whole = d.digits.left(d.digits.size() - d.scale);
    if (whole.isEmpty())
        whole = u"0"_s;
    QString text = whole;
    if (decimals > 0)
        text += u'.' + d.digits.right(decimals);
    bool zero = true;
    for (QChar c : std::as_const(d.digits))
        zero = zero && c == u'0';
    if (d.negative && !zero)
        text.prepend(u'-');
    return text;
}

// A rounded text ("-12.50") as the nearest double; from_chars is exact and
// much quicker than QString::toDouble for the many amounts of an import.
double toNumber(const QString& text)
{
    char buffer[64];
    const qsizetype n = std::min<qsizetype>(text.size(), sizeof buffer);
    for (qsizetype i = 0; i < n; ++i)
        buffer[i] = char(text.at(i).unicode());
    double value = 0;
    const auto [end, error] = std::from_chars(buffer, buffer + n, value);
    if (error != std::errc() || end != buffer + n)
        return text.toDouble();
    return value;
}

// The common case without a string: a double whose decimal text (as
// decimalText() gives it) is plain digits, at most 18 of them, as those
// digits and the count after the point. False when the text would need an
// exponent or more digits; the callers then take the general way.
struct Plain {
    bool negative = false;
    qint64 digits = 0;
    int scale = 0;
};

bool plainOf(double value, Plain& plain)
{
    if (!std::isfinite(value))
        return false;
    plain.negative = std::signbit(value) && value != 0;
    const double magnitude = std::abs(value);
    if (magnitude == std::trunc(magnitude) && magnitude < 9007199254740992.0) {
        plain.digits = qint64(magnitude);
        plain.scale = 0;
        return true;
    }
    char buffer[64];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::general, 15);
    if (r.ec != std::errc())
        return false;
    qint64 digits = 0;
    int count = 0;
    int scale = 0;
    bool point = false;
    for (const char* c = buffer; c < r.ptr; ++c) {
        if (*c == '.') {
            point = true;
        } else if (*c >= '0' && *c <= '9') {
            if (++count > 18)
                return false;
            digits = digits * 10 + (*c - '0');
            scale += point ? 1 : 0;
        } else {
            return false; // an exponent
        }
    }
    plain.digits = digits;
    plain.scale = scale;
    return true;
}

constexpr qint64 kPowers[] = { 1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000,
    10000000000, 100000000000, 1000000000000, 10000000000000, 100000000000000, 1000000000000000,
    10000000000000000, 100000000000000000, 1000000000000000000 };

// digits / 10^scale as the nearest double, read from its decimal text.
double plainValue(bool negative, qint64 digits, int scale)
{
    char buffer[48];
    char* end = buffer;
    if (negative && digits != 0)
        *end++ = '-';
    char text[24];
    const auto r = std::to_chars(text, text + sizeof text, digits);
    int length = int(r.ptr - text);
    if (length <= scale) {
        *end++ = '0';
        *end++ = '.';
        for (int i = length; i < scale; ++i)
            *end++ = '0';
        std::memcpy(end, text, length);
        end += length;
    } else {
        std::memcpy(end, text, length - scale);
        end += length - scale;
        if (scale > 0) {
            *end++ = '.';
            std::memcpy(end, text + length - scale, scale);
            end += scale;
        }
    }
    double value = 0;
    std::from_chars(buffer, end, value);
    return value;
}

// Rounds plain digits to `decimals` places, halves away from zero; false
// when it would not fit.
bool roundPlain(Plain& p, int decimals)
{
    if (decimals < 0 || decimals > 18)
        return false;
    if (p.scale <= decimals)
        return true;
    const int cut = p.scale - decimals;
    if (cut > 18)
        return false;
    const qint64 unit = kPowers[cut];
    qint64 kept = p.digits / unit;
    if ((p.digits % unit) * 2 >= unit)
        ++kept;
    p.digits = kept;
    p.scale = decimals;
    return true;
}

} // namespace

std::optional<int> patternDecimals(const QString& pattern)
{
    // "%.2f": by hand, since every amount of a voucher asks.
    const QStringView p = QStringView(pattern).trimmed();
    const qsizetype n = p.size();
    if ((n != 4 && n != 5) || p.at(0) != u'%' || p.at(1) != u'.' || p.at(n - 1) != u'f')
        return std::nullopt;
    int decimals = 0;
    for (qsizetype i = 2; i < n - 1; ++i) {
        if (p.at(i).unicode() < '0' || p.at(i).unicode() > '9')
            return std::nullopt;
        decimals = decimals * 10 + (p.at(i).unicode() - '0');
    }
    return decimals;
}

QString decimalText(double value)
{
    // Whole amounts are the common case, and exact below 2^53.
    if (value == std::trunc(value) && std::abs(value) < 9007199254740992.0)
        return QString::number(qint64(value));
    return QString::number(value, 'g', 15);
}

QString decimalText(const QVariant& value)
{
    if (value.isNull())
        return u"0"_s;
    if (value.typeId() == QMetaType::QString)
        return value.toString();
    return decimalText(value.toDouble());
}

std::optional<QString> normalized(const QString& text)
{
    const auto d = parse(text);
    if (!d)
        return std::nullopt;
    return rounded(*d, d->scale);
}

std::optional<double> number(const QString& text)
{
    const auto d = parse(text);
    if (!d)
        return std::nullopt;
    return toNumber(rounded(*d, d->scale));
}

std::optional<double> number(QByteArrayView text)
{
    qsizetype from = 0;
    qsizetype to = text.size();
    while (from < to && (text.at(from) == ' ' || text.at(from) == '\t'))
        ++from;
    while (to > from && (text.at(to - 1) == ' ' || text.at(to - 1) == '\t'))
        --to;
    bool negative = false;
    qsizetype i = from;
    if (i < to && (text.at(i) == '-' || text.at(i) == '+'))
        negative = text.at(i++) == '-';
    qint64 digits = 0;
    int count = 0;
    int scale = 0;
    bool point = false;
    bool plain = true;
    for (; i < to && plain; ++i) {
        const char c = text.at(i);
        if (c >= '0' && c <= '9') {
            // Eighteen digits always fit; a longer number takes the slow path
            // before its digits could overflow.
            plain = ++count <= 18;
            if (!plain)
                break;
            digits = digits * 10 + (c - '0');
            scale += point ? 1 : 0;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            plain = false;
        }
    }
    if (plain && count > 0)
        return plainValue(negative, digits, scale);
    if (from == to)
        return 0.0;
    return number(QString::fromUtf8(text.sliced(from, to - from)));
}

std::optional<QString> roundText(const QString& text, int decimals)
{
    const auto d = parse(text);
    if (!d)
        return std::nullopt;
    return rounded(*d, std::max(decimals, 0));
}

std::optional<double> round(const QString& text, const QString& pattern)
{
    const auto r = roundText(text, patternDecimals(pattern).value_or(0));
    if (!r)
        return std::nullopt;
    return toNumber(*r);
}

double round(double value, const QString& pattern)
{
    const int decimals = patternDecimals(pattern).value_or(0);
    Plain p;
    if (plainOf(value, p) && roundPlain(p, decimals))
        return plainValue(p.negative, p.digits, p.scale);
    return round(decimalText(value), pattern).value_or(0);
}

QString format(double value, const QString& pattern)
{
    return roundText(decimalText(value), patternDecimals(pattern).value_or(0)).value_or(QString());
}

QString grouped(double value, const QString& pattern)
{
    QString text = format(value, pattern);
    const qsizetype start = text.startsWith(u'-') ? 1 : 0;
    qsizetype point = text.indexOf(u'.');
    if (point < 0)
        point = text.size();
    for (qsizetype at = point - 3; at > start; at -= 3)
        text.insert(at, u',');
    return text;
}

Result<qint64> localAmount(double amount, double rate)
{
    Plain pa;
    Plain pr;
    if (plainOf(amount, pa) && plainOf(rate, pr)) {
        const Wide product = Wide(pa.digits) * Wide(pr.digits);
        const int scale = pa.scale + pr.scale;
        if (scale <= 36) {
            const Wide unit = Wide(kPowers[std::min(scale, 18)]) * Wide(kPowers[std::max(scale - 18, 0)]);
            Wide whole = product / unit;
            if ((product % unit) * 2 >= unit)
                ++whole;
            if (pa.negative != pr.negative)
                whole = -whole;
            if (whole <= std::numeric_limits<qint32>::max() && whole >= std::numeric_limits<qint32>::min())
                return qint64(whole);
        }
    }
    const auto a = parse(decimalText(amount));
    const auto r = parse(decimalText(rate));
    const Refusal outOfRange
        = Refusal::rule(u"資料錯誤"_s, u"本幣金額超出範圍！請重新確認金額與匯率！"_s);
    if (!a || !r || a->digits.size() > 18 || r->digits.size() > 18)
        return outOfRange;
    const Wide product = Wide(a->digits.toLongLong()) * Wide(r->digits.toLongLong());
    Wide unit = 1;
    for (int i = 0; i < a->scale + r->scale; ++i)
        unit *= 10;
    Wide whole = product / unit;
    if ((product % unit) * 2 >= unit)
        ++whole;
    if (a->negative != r->negative)
        whole = -whole;
    if (whole > std::numeric_limits<qint32>::max() || whole < std::numeric_limits<qint32>::min())
        return outOfRange;
    return qint64(whole);
}

} // namespace korvessa::money
