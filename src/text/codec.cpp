#include "codec.h"

#include <QVarLengthArray>

#include <cstring>

#ifdef Q_OS_WIN
#include <qt_windows.h>

#include <climits>
#endif

namespace text {

#ifdef Q_OS_WIN
namespace {

// The Windows code page of an encoding name, 0 when there is none.
unsigned codePageOf(QByteArray name)
{
    name = name.toLower();
    unsigned cp = 0;
    if (name == "gb18030") {
        // Every Windows has GB18030; a system lacking it (Wine) gets GBK, its two-byte core,
        // which holds every character a user or bank name ordinarily uses.
        cp = IsValidCodePage(54936) ? 54936 : 936;
    } else if (name == "gbk" || name == "gb2312" || name == "cp936") {
        cp = 936;
    } else if (name == "big5") {
        cp = 950;
    } else if (name == "shift_jis" || name == "sjis") {
        cp = 932;
    } else if (name == "euc-kr") {
        cp = 949;
    } else if (name == "macintosh") {
        cp = 10000;
    } else if (name == "koi8-r") {
        cp = 20866;
    } else if (name == "us-ascii") {
        cp = 20127;
    } else if (name.startsWith("windows-")) {
        cp = name.mid(8).toUInt();
    } else if (name.startsWith("iso-8859-")) {
        const unsigned part = name.mid(9).toUInt();
        if (part >= 2 && part <= 9)
            cp = 28590 + part;
        else if (part == 15)
            cp = 28605;
    }
    return cp != 0 && IsValidCodePage(cp) ? cp : 0;
}

} // namespace
#endif

Codec::Codec(const char *name, QStringConverter::Flags flags)
    : m_decoder(name, flags), m_encoder(name, flags)
{
#ifdef Q_OS_WIN
    if (!m_decoder.isValid())
        m_codePage = codePageOf(name);
#endif
}

bool Codec::isValid() const { return m_decoder.isValid() || m_codePage != 0; }

QString Codec::decode(QByteArrayView bytes)
{
#ifdef Q_OS_WIN
    if (m_codePage != 0) {
        if (bytes.isEmpty() || bytes.size() > INT_MAX)
            return QString();
        const int n = MultiByteToWideChar(m_codePage, 0, bytes.data(), int(bytes.size()), nullptr, 0);
        QString s(n, Qt::Uninitialized);
        MultiByteToWideChar(m_codePage, 0, bytes.data(), int(bytes.size()), reinterpret_cast<wchar_t *>(s.data()), n);
        return s;
    }
#endif
    return m_decoder.decode(bytes);
}

QByteArray Codec::encode(QStringView s)
{
#ifdef Q_OS_WIN
    if (m_codePage != 0) {
        if (s.isEmpty() || s.size() > INT_MAX)
            return QByteArray();
        const auto *w = reinterpret_cast<const wchar_t *>(s.utf16());
        const int n = WideCharToMultiByte(m_codePage, 0, w, int(s.size()), nullptr, 0, nullptr, nullptr);
        QByteArray bytes(n, Qt::Uninitialized);
        WideCharToMultiByte(m_codePage, 0, w, int(s.size()), bytes.data(), n, nullptr, nullptr);
        return bytes;
    }
#endif
    return m_encoder.encode(s);
}

namespace {

// Characters of one to three bytes, which is nearly every text a bank holds, decoded by a loop
// of their own: Qt's decoder, built for every case, takes several times as long over Chinese
// text. This one only takes what it is sure of: a leading byte order mark, four-byte characters
// and anything not well-formed (overlong forms, surrogates, cut-off sequences) make it give up,
// and the caller leaves the whole text to Qt's decoder. Its units are exactly `units` long, as
// counted by unitsOfCommonUtf8.
bool decodeCommonUtf8(QByteArrayView utf8, QChar *out)
{
    const auto *p = reinterpret_cast<const uchar *>(utf8.data());
    const uchar *const end = p + utf8.size();
    if (utf8.size() >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF)
        return false;
    while (p < end) {
        const uchar c = *p;
        if (c < 0x80) {
            *out++ = QChar(c);
            ++p;
        } else if (c >= 0xE0 && c <= 0xEF) {
            if (end - p < 3)
                return false;
            const uchar c1 = p[1], c2 = p[2];
            const bool second = c == 0xE0 ? (c1 >= 0xA0 && c1 <= 0xBF)
                                : c == 0xED ? (c1 >= 0x80 && c1 <= 0x9F) // not a surrogate
                                            : (c1 & 0xC0) == 0x80;
            if (!second || (c2 & 0xC0) != 0x80)
                return false;
            *out++ = QChar(char16_t(((c & 0x0F) << 12) | ((c1 & 0x3F) << 6) | (c2 & 0x3F)));
            p += 3;
        } else if (c >= 0xC2 && c <= 0xDF) {
            if (end - p < 2 || (p[1] & 0xC0) != 0x80)
                return false;
            *out++ = QChar(char16_t(((c & 0x1F) << 6) | (p[1] & 0x3F)));
            p += 2;
        } else {
            return false;
        }
    }
    return true;
}

// The UTF-16 units of a text of one- to three-byte characters: its bytes that start one.
qsizetype unitsOfCommonUtf8(QByteArrayView utf8)
{
    qsizetype units = 0;
    for (const char b : utf8)
        units += (uchar(b) & 0xC0) != 0x80;
    return units;
}

} // namespace

char *utf8Into(QStringView s, char *out)
{
    char *w = out;
    for (const QChar c : s) {
        const char16_t u = c.unicode();
        if (u < 0x80) {
            *w++ = char(u);
        } else if (u < 0x800) {
            *w++ = char(0xC0 | (u >> 6));
            *w++ = char(0x80 | (u & 0x3F));
        } else if ((u & 0xF800) == 0xD800) {
            // Pairs make four bytes, a lone half '?': toUtf8's own way, which stored texts keep.
            const QByteArray utf8 = s.toUtf8();
            std::memcpy(out, utf8.constData(), std::size_t(utf8.size()));
            return out + utf8.size();
        } else {
            *w++ = char(0xE0 | (u >> 12));
            *w++ = char(0x80 | ((u >> 6) & 0x3F));
            *w++ = char(0x80 | (u & 0x3F));
        }
    }
    return w;
}

QString keptUtf8Text(QByteArrayView utf8)
{
    if (utf8.isEmpty())
        return QString();
    QString text(unitsOfCommonUtf8(utf8), Qt::Uninitialized);
    if (decodeCommonUtf8(utf8, text.data()))
        return text;
    // Decoded where room is cheap (on the stack, for all but long texts), then made at its size.
    QVarLengthArray<QChar, 1024> buffer(utf8.size());
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QChar *end = decoder.appendToBuffer(buffer.data(), utf8);
    return QString(buffer.constData(), end - buffer.constData());
}

void utf8TextInto(QByteArrayView utf8, QString &into)
{
    into.resize(unitsOfCommonUtf8(utf8));
    if (decodeCommonUtf8(utf8, into.data()))
        return;
    // A byte never makes more than one UTF-16 unit (a four-byte character makes two).
    into.resize(utf8.size());
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QChar *begin = into.data();
    into.resize(decoder.appendToBuffer(begin, utf8) - begin);
}

} // namespace text
