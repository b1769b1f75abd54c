#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QIODevice>
#include <QString>
#include <QStringList>

#include <vector>

namespace korvessa::csv {

// A record as read: its fields as bytes (UTF-8 as the file holds them, not
// checked), valid until the next record is read.
struct Record {
    std::vector<QByteArrayView> fields;
    // A quote inside a field that does not begin with one, or text after
    // the closing quote of a quoted field ("ab"c): the quote is kept as text.
    bool strayQuote = false;
};

// Reads comma-separated records from a UTF-8 device one at a time, so that
// a file of any size is read in constant memory: fields in double quotes may
// hold commas, line breaks and doubled quotes (""); a byte-order mark and
// carriage returns outside quotes are dropped. The fields are unquoted in
// the reader's own buffer, without a copy per field.
class Reader {
public:
    explicit Reader(QIODevice& device);

    // The next record; false at the end of the data.
    bool next(Record& record);
    // The number of the record last read (the first is 1).
    qint64 record() const { return m_record; }
    // Bytes read so far, for progress.
    qint64 position() const { return m_device.pos() - m_buffer.size() + m_at; }
    // Set when a quoted field is still open at the end of the data.
    bool unterminatedQuote() const { return m_unterminated; }

private:
    bool fill();

    QIODevice& m_device;
    QByteArray m_buffer;
    std::vector<std::pair<qsizetype, qsizetype>> m_spans;
    qsizetype m_at = 0;
    qint64 m_record = 0;
    bool m_first = true;
    bool m_unterminated = false;
};

// The reader of the importers: a file whose first record is a header row
// naming its columns (trimmed, in any case, in any order), read one record
// at a time with blank lines skipped. Each record is checked for what
// breaks it as text rather than a rule, each fault a message of its own: a
// column count other than the header's, a stray quote, bytes that are not
// UTF-8 and a control character other than tab. The fields of a record
// without faults are UTF-8 text, their lengths counted in characters as the
// database counts them.
class CheckedReader {
public:
    explicit CheckedReader(QIODevice& device);

    // Reads the header row; false when the file has none.
    bool readHeader();
    const QStringList& header() const { return m_header; }
    // The file column named `name`, -1 when the header has none.
    qsizetype column(const QString& name) const { return m_header.indexOf(name); }

    // The next record that is not a blank line; false at the end of the data.
    bool next();
    // The record's number in the file, the header row being 1.
    qint64 row() const { return m_reader.record(); }
    // What breaks the record ("本列有3個欄位，標題列有4個！" and the like);
    // empty when nothing does.
    const QStringList& faults() const { return m_faults; }
    // A field of the record without its surrounding white space (empty for
    // a column the record does not have), as bytes or as text.
    QByteArrayView field(qsizetype column) const;
    QString text(qsizetype column) const { return QString::fromUtf8(field(column)); }
    // The characters of field(column).
    qsizetype characters(qsizetype column) const;

    // After the last record: the message for a quoted field still open at
    // the end of the data, empty when there is none.
    QString unterminatedQuote() const;
    // Bytes read so far, for progress.
    qint64 position() const { return m_reader.position(); }

private:
    void check();

    Reader m_reader;
    Record m_record;
    QStringList m_header;
    QStringList m_faults;
    std::vector<qsizetype> m_characters;
};

// "row N: message", as the importers report a refused row.
QString rowMessage(qint64 row, const QString& text);

// A field as written into a record: quoted when it holds a comma, a quote
// or a line break.
QString quote(const QString& field);
QString line(const QStringList& fields);

} // namespace korvessa::csv
