#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace korvessa::text {

// Texts are measured as the database measures them: in characters (code
// points), so that 30 × "𠀀" (two UTF-16 units each) fits a column of 50.
qsizetype length(QStringView text);

// A control character other than tab (the C0 codes, NUL included): these
// end statements early on some drivers and have no place in a typed text.
bool hasControl(QStringView text);

// What is wrong with bytes meant as UTF-8 text, and how many characters
// they hold when nothing is.
enum class Fault { None, InvalidUtf8, Control };
struct Checked {
    Fault fault = Fault::None;
    qsizetype characters = 0;
};
// Refuses malformed sequences, overlong forms, surrogates and code points
// above U+10FFFF, and the control characters hasControl() refuses.
Checked checkUtf8(QByteArrayView bytes);

// Appends `text` as UTF-8 (as the database stores it) without a temporary:
// the trail's entries and the bulk writers' rows are built this way.
void appendUtf8(QByteArray& out, QStringView text);

// Appends the shortest text of a number that reads back as the same value.
void appendNumber(QByteArray& out, qint64 value);
void appendNumber(QByteArray& out, double value);

} // namespace korvessa::text
