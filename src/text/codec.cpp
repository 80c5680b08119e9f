#include "codec.h"

#include <QVarLengthArray>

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

QString keptUtf8Text(QByteArrayView utf8)
{
    // Decoded where room is cheap (on the stack, for all but long texts), then made at its size.
    QVarLengthArray<QChar, 1024> buffer(utf8.size());
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QChar *end = decoder.appendToBuffer(buffer.data(), utf8);
    return QString(buffer.constData(), end - buffer.constData());
}

void utf8TextInto(QByteArrayView utf8, QString &into)
{
    // A byte never makes more than one UTF-16 unit (a four-byte character makes two).
    into.resize(utf8.size());
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QChar *begin = into.data();
    into.resize(decoder.appendToBuffer(begin, utf8) - begin);
}

} // namespace text
