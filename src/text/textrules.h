#pragma once
// Text rules shared by every part of the program. Texts are QString inside the program; where a
// rule counts bytes it counts them the way the bank files and profile files store text (GB18030,
// a superset of GBK: one byte for ASCII, two for a GBK character, four beyond GBK).
#include <QString>
#include <QStringView>

#include <optional>

namespace text {

// Number of bytes the text takes in GB18030.
int gbkByteLength(QStringView s);

// The longest prefix of s that takes at most maxBytes bytes in GB18030. The cut never falls
// inside a character: a character that does not fit whole is dropped with everything after it.
QString cutToBytes(const QString &s, int maxBytes);

enum class Case { Sensitive, IgnoreAscii };

// 1-based position of the first occurrence of needle in haystack (counted in characters), or -1.
int find(QStringView haystack, QStringView needle, Case cs = Case::Sensitive);
// 1-based position of the last occurrence, or -1.
int findLast(QStringView haystack, QStringView needle, Case cs = Case::Sensitive);

// True when a and b are equal with ASCII letters compared without regard to case; every other
// character must be equal.
bool equalsIgnoringAsciiCase(QStringView a, QStringView b);

// s without any ASCII space (U+0020) or full-width space (U+3000); tabs and line breaks stay.
QString removeSpaces(QStringView s);
// True when removeSpaces(s) would be empty.
bool isBlank(QStringView s);

// Full-width ASCII variants (U+FF01..U+FF5E) and the full-width space become their half-width
// forms; everything else stays.
QString toHalfWidth(QStringView s);

// Leading whole number of the text: full-width characters count as half-width, leading blanks
// are skipped, an optional sign, then decimal digits. No digits give 0; values beyond the 32-bit
// range are clamped.
int toInteger(QStringView s);

// A whole number typed into a field as its own text: ASCII digits only once the text is trimmed
// (no sign, point or full-width digit), at most `max`; nullopt for anything else, an empty text
// included.
std::optional<int> typedWholeNumber(QStringView typed, int max);

// Leading real number of the text (sign, digits, point, exponent), full-width characters as
// half-width; no number gives 0.
double toReal(QStringView s);

// Numbers as the program shows them: plain decimal, no exponent, no trailing zeros and no
// trailing point (12.0 gives "12", 2.5 gives "2.5").
QString numberText(qint64 v);
QString realText(double v);   // at most 13 significant digits
QString singleText(float v);  // at most 6 significant digits
// The general rule behind the two above: at most `digits` significant digits.
QString decimalText(double v, int digits);

// A wrong-answer count above zero: greater than 0.0000001.
bool isAboveZero(double v);

} // namespace text
