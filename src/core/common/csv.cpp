#include "core/common/csv.h"

#include "core/common/text.h"

namespace korvessa::csv {

using namespace Qt::StringLiterals;

Reader::Reader(QIODevice& device)
    : m_device(device)
{
}

bool Reader::fill()
{
    if (m_at > 0) {
        m_buffer.remove(0, m_at);
        m_at = 0;
    }
    const QByteArray more = m_device.read(1 << 20);
    if (more.isEmpty())
        return false;
    m_buffer.append(more);
    if (m_first) {
        m_first = false;
        if (m_buffer.startsWith("\xEF\xBB\xBF"))
            m_buffer.remove(0, 3);
    }
    return true;
}

bool Reader::next(Record& record)
{
    record.fields.clear();
    record.strayQuote = false;
    if (m_at >= m_buffer.size() && !fill())
        return false;
    m_spans.clear();
    // Offsets from the start of the record, which fill() may move; the
    // unquoted text is written over the record itself (w never passes r).
    qsizetype r = 0;
    qsizetype w = 0;
    qsizetype fieldStart = 0;
    enum State { Start, Unquoted, Quoted, QuoteInQuoted } state = Start;
    for (;;) {
        if (m_at + r >= m_buffer.size()) {
            if (!fill()) {
                m_unterminated = state == Quoted;
                break;
            }
            continue;
        }
        char* base = m_buffer.data() + m_at;
        const char c = base[r++];
        if (c == '\n' && state != Quoted)
            break;
        switch (state) {
        case Start:
        case Unquoted:
            if (c == ',') {
                m_spans.emplace_back(fieldStart, w - fieldStart);
                fieldStart = w;
                state = Start;
            } else if (c == '"' && state == Start) {
                state = Quoted;
            } else if (c != '\r') {
                if (c == '"')
                    record.strayQuote = true;
                base[w++] = c;
                state = Unquoted;
            }
            break;
        case Quoted:
            if (c == '"')
                state = QuoteInQuoted;
            else
                base[w++] = c;
            break;
        case QuoteInQuoted:
            if (c == '"') {
                base[w++] = '"';
                state = Quoted;
            } else if (c == ',') {
                m_spans.emplace_back(fieldStart, w - fieldStart);
                fieldStart = w;
                state = Start;
            } else if (c != '\r') {
                record.strayQuote = true;
                base[w++] = c;
                state = Unquoted;
            }
            break;
        }
    }
    m_spans.emplace_back(fieldStart, w - fieldStart);
    const char* base = m_buffer.constData() + m_at;
    m_at += r;
    record.fields.reserve(m_spans.size());
    for (const auto& [at, length] : m_spans)
        record.fields.emplace_back(base + at, length);
    ++m_record;
    return true;
}

CheckedReader::CheckedReader(QIODevice& device)
    : m_reader(device)
{
}

namespace {

QByteArrayView trimmed(QByteArrayView b)
{
    qsizetype from = 0;
    qsizetype to = b.size();
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; };
    while (from < to && space(b.at(from)))
        ++from;
    while (to > from && space(b.at(to - 1)))
        --to;
    return b.sliced(from, to - from);
}

} // namespace

bool CheckedReader::readHeader()
{
    m_header.clear();
    if (!m_reader.next(m_record))
        return false;
    for (QByteArrayView f : m_record.fields)
        m_header.append(QString::fromUtf8(f).trimmed().toLower());
    return true;
}

bool CheckedReader::next()
{
    do {
        if (!m_reader.next(m_record))
            return false;
    } while (m_record.fields.size() == 1 && trimmed(m_record.fields.front()).isEmpty());
    check();
    return true;
}

void CheckedReader::check()
{
    m_faults.clear();
    const Record& r = m_record;
    if (r.fields.size() != size_t(m_header.size()))
        m_faults.append(u"本列有%1個欄位，標題列有%2個！"_s.arg(r.fields.size()).arg(m_header.size()));
    if (r.strayQuote)
        m_faults.append(u"欄位中的引號位置錯誤！"_s);
    m_characters.assign(r.fields.size(), 0);
    for (size_t i = 0; i < r.fields.size(); ++i) {
        const text::Checked checked = text::checkUtf8(r.fields[i]);
        m_characters[i] = checked.characters;
        if (checked.fault == text::Fault::None)
            continue;
        const QString column = m_header.value(qsizetype(i), QString::number(i + 1));
        m_faults.append(checked.fault == text::Fault::Control ? u"「%1」欄含有控制字元！"_s.arg(column)
                                                              : u"「%1」欄不是有效的UTF-8文字！"_s.arg(column));
    }
}

QByteArrayView CheckedReader::field(qsizetype column) const
{
    if (column < 0 || size_t(column) >= m_record.fields.size())
        return {};
    return trimmed(m_record.fields[size_t(column)]);
}

qsizetype CheckedReader::characters(qsizetype column) const
{
    if (column < 0 || size_t(column) >= m_characters.size())
        return 0;
    // The white space trimmed off is one byte a character.
    return m_characters[size_t(column)] - (m_record.fields[size_t(column)].size() - field(column).size());
}

QString CheckedReader::unterminatedQuote() const
{
    return m_reader.unterminatedQuote() ? u"引號未結束！"_s : QString();
}

QString rowMessage(qint64 row, const QString& text) { return u"row %1: %2"_s.arg(row).arg(text); }

QString quote(const QString& field)
{
    if (!field.contains(u',') && !field.contains(u'"') && !field.contains(u'\n') && !field.contains(u'\r'))
        return field;
    QString text = field;
    text.replace(u"\""_s, u"\"\""_s);
    return u'"' + text + u'"';
}

QString line(const QStringList& fields)
{
    QStringList quoted;
    quoted.reserve(fields.size());
    for (const QString& f : fields)
        quoted.append(quote(f));
    return quoted.join(u',');
}

} // namespace korvessa::csv
