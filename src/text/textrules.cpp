#include "textrules.h"

#include "codec.h"


#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace text {

namespace {

bool isAsciiLetter(QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

QChar foldAscii(QChar c) { return (c >= u'A' && c <= u'Z') ? QChar(c.unicode() + 32) : c; }

bool sameChar(QChar a, QChar b, Case cs)
{
    if (a == b)
        return true;
    return cs == Case::IgnoreAscii && isAsciiLetter(a) && foldAscii(a) == foldAscii(b);
}

bool matchesAt(QStringView h, qsizetype at, QStringView n, Case cs)
{
    for (qsizetype k = 0; k < n.size(); ++k)
        if (!sameChar(h[at + k], n[k], cs))
            return false;
    return true;
}

// Bytes of one character that is not covered by the fast ranges below.
int encodedLength(QStringView ch)
{
    static thread_local Codec gb18030("GB18030", QStringConverter::Flag::Stateless);
    return int(gb18030.encode(ch).size());
}

// Bytes of the character starting at s[i]; advances i past it.
int charBytes(QStringView s, qsizetype &i)
{
    const char16_t c = s[i].unicode();
    if (c < 0x80) {
        ++i;
        return 1;
    }
    if (QChar::isHighSurrogate(c) && i + 1 < s.size() && QChar::isLowSurrogate(s[i + 1].unicode())) {
        i += 2;
        return 4; // everything beyond the BMP takes four bytes in GB18030
    }
    ++i;
    // The common CJK ranges are all inside GBK: two bytes each.
    if ((c >= 0x4E00 && c <= 0x9FA5) || (c >= 0xFF01 && c <= 0xFF5E) || c == 0x3000
        || (c >= 0x3001 && c <= 0x3003) || (c >= 0x3008 && c <= 0x3011) || c == 0x2014
        || c == 0x2018 || c == 0x2019 || c == 0x201C || c == 0x201D || c == 0x2026)
        return 2;
    if (QChar::isSurrogate(c))
        return 4; // a lone surrogate is written as a replacement; count it generously
    return encodedLength(s.sliced(i - 1, 1));
}

} // namespace

int gbkByteLength(QStringView s)
{
    int bytes = 0;
    for (qsizetype i = 0; i < s.size();)
        bytes += charBytes(s, i);
    return bytes;
}

QString cutToBytes(const QString &s, int maxBytes)
{
    if (maxBytes <= 0)
        return QString();
    if (s.size() * 4 <= maxBytes)
        return s; // even four bytes per unit would fit
    int bytes = 0;
    for (qsizetype i = 0; i < s.size();) {
        const qsizetype start = i;
        bytes += charBytes(s, i);
        if (bytes > maxBytes)
            return s.left(start);
    }
    return s;
}

int find(QStringView haystack, QStringView needle, Case cs)
{
    if (needle.isEmpty())
        return haystack.isEmpty() ? -1 : 1;
    for (qsizetype at = 0; at + needle.size() <= haystack.size(); ++at)
        if (matchesAt(haystack, at, needle, cs))
            return int(at + 1);
    return -1;
}

int findLast(QStringView haystack, QStringView needle, Case cs)
{
    if (needle.isEmpty())
        return haystack.isEmpty() ? -1 : int(haystack.size());
    for (qsizetype at = haystack.size() - needle.size(); at >= 0; --at)
        if (matchesAt(haystack, at, needle, cs))
            return int(at + 1);
    return -1;
}

bool equalsIgnoringAsciiCase(QStringView a, QStringView b)
{
    return a.size() == b.size() && matchesAt(a, 0, b, Case::IgnoreAscii);
}

QString removeSpaces(QStringView s)
{
    QString out;
    out.reserve(s.size());
    for (QChar c : s)
        if (c != u' ' && c != QChar(0x3000))
            out.append(c);
    return out;
}

bool isBlank(QStringView s)
{
    for (QChar c : s)
        if (c != u' ' && c != QChar(0x3000))
            return false;
    return true;
}

QString toHalfWidth(QStringView s)
{
    QString out(s.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t c = s[i].unicode();
        if (c >= 0xFF01 && c <= 0xFF5E)
            out[i] = QChar(char16_t(c - 0xFEE0));
        else if (c == 0x3000)
            out[i] = u' ';
        else
            out[i] = s[i];
    }
    return out;
}

namespace {
qsizetype skipBlanks(const QString &s)
{
    qsizetype i = 0;
    while (i < s.size() && (s[i] == u' ' || s[i] == u'\t' || s[i] == u'\r' || s[i] == u'\n'))
        ++i;
    return i;
}
} // namespace

int toInteger(QStringView s)
{
    const QString h = toHalfWidth(s);
    qsizetype i = skipBlanks(h);
    bool negative = false;
    if (i < h.size() && (h[i] == u'+' || h[i] == u'-')) {
        negative = h[i] == u'-';
        ++i;
    }
    qint64 value = 0;
    for (; i < h.size() && h[i] >= u'0' && h[i] <= u'9'; ++i) {
        value = value * 10 + (h[i].unicode() - u'0');
        if (value > qint64(std::numeric_limits<int>::max()) + 1)
            value = qint64(std::numeric_limits<int>::max()) + 1;
    }
    if (negative)
        value = -value;
    if (value > std::numeric_limits<int>::max())
        value = std::numeric_limits<int>::max();
    return int(value);
}

std::optional<int> typedWholeNumber(QStringView typed, int max)
{
    const QStringView t = typed.trimmed();
    if (t.isEmpty() || t.size() > 9)
        return std::nullopt;
    for (const QChar c : t)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    const int value = t.toInt();
    return value <= max ? std::optional<int>(value) : std::nullopt;
}

double toReal(QStringView s)
{
    const QString h = toHalfWidth(s);
    qsizetype i = skipBlanks(h);
    const qsizetype start = i;
    if (i < h.size() && (h[i] == u'+' || h[i] == u'-'))
        ++i;
    qsizetype digits = 0;
    while (i < h.size() && h[i].isDigit() && h[i].unicode() < 0x80) {
        ++i;
        ++digits;
    }
    if (i < h.size() && h[i] == u'.') {
        ++i;
        while (i < h.size() && h[i] >= u'0' && h[i] <= u'9') {
            ++i;
            ++digits;
        }
    }
    if (digits == 0)
        return 0.0;
    qsizetype end = i;
    if (i < h.size() && (h[i] == u'e' || h[i] == u'E')) {
        qsizetype j = i + 1;
        if (j < h.size() && (h[j] == u'+' || h[j] == u'-'))
            ++j;
        const qsizetype expStart = j;
        while (j < h.size() && h[j] >= u'0' && h[j] <= u'9')
            ++j;
        if (j > expStart)
            end = j;
    }
    const double v = h.sliced(start, end - start).toDouble();
    return std::isfinite(v) ? v : 0.0;
}

QString numberText(qint64 v) { return QString::number(v); }

QString decimalText(double v, int digits)
{
    if (!std::isfinite(v) || v == 0.0)
        return QStringLiteral("0");
    digits = std::clamp(digits, 1, 17);
    // Round to the wanted significant digits, then lay those digits out without an exponent.
    // Writing the rounded double again in fixed notation would show its binary expansion
    // (3.40282e38 as 340282000000000014192...), so the digits come from the rounding itself.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*e", digits - 1, v);
    const char *p = buf;
    const bool negative = *p == '-';
    if (negative)
        ++p;
    QByteArray mantissa;
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9')
            mantissa += *p;
    const int exponent = *p == 'e' ? std::atoi(p + 1) : 0;
    while (mantissa.size() > 1 && mantissa.endsWith('0'))
        mantissa.chop(1);
    if (mantissa == "0")
        return QStringLiteral("0");

    // The first mantissa digit stands for 10^exponent.
    QByteArray out;
    if (exponent < 0) {
        out = "0." + QByteArray(-exponent - 1, '0') + mantissa;
    } else if (mantissa.size() <= exponent + 1) {
        out = mantissa + QByteArray(exponent + 1 - mantissa.size(), '0');
    } else {
        out = mantissa.left(exponent + 1) + '.' + mantissa.mid(exponent + 1);
    }
    if (negative)
        out.prepend('-');
    return QString::fromLatin1(out);
}

QString realText(double v) { return decimalText(v, 13); }

QString singleText(float v) { return decimalText(double(v), 6); }

bool isAboveZero(double v) { return v > 0.0000001; }

} // namespace text
