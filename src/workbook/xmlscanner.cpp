/*
 * A pull scanner over XML held in a writable buffer that may arrive in pieces: next() yields start
 * tags, end tags and text runs, skips the declaration, processing instructions and comments, and
 * returns NeedMore when a token may go on past the buffer, after which feed() hands over the next
 * piece. Tag and attribute names are cut to their local part, and attribute values and texts are
 * decoded in place only when attribute() or text() asks for them, so the views returned point into
 * the caller's buffer. Separate helpers check whether a document's head is already UTF-8 or
 * convert a whole document to UTF-8.
 */
#include "xmlscanner.h"

#include "bytes.h"
#include "codec.h"

#include <QStringDecoder>

#include <cstring>

namespace wb {

namespace {

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Decodes the entity reference starting at r ('&') within [r, end): its code point and length, or
// false when it is not one this scanner knows (then the '&' stays as it is).
bool entity(const char *r, const char *end, char32_t &cp, std::size_t &length)
{
    // Only the first 12 bytes are searched for ';'. That covers every named reference here and
    // "&#x10FFFF;" (10 bytes); anything longer stays as written.
    const std::size_t limit = std::size_t(end - r) < 12 ? std::size_t(end - r) : 12;
    const void *semi = std::memchr(r, ';', limit);
    if (!semi)
        return false;
    const std::string_view ref(r + 1, std::size_t(static_cast<const char *>(semi) - r - 1));
    // The length counts the '&' and the ';', so "&amp;" gives ref "amp" and length 5.
    length = ref.size() + 2;
    if (ref == "lt")
        cp = '<';
    else if (ref == "gt")
        cp = '>';
    else if (ref == "amp")
        cp = '&';
    else if (ref == "quot")
        cp = '"';
    else if (ref == "apos")
        cp = '\'';
    else if (ref.size() >= 2 && ref[0] == '#') {
        // Only a lower-case 'x' marks hex; in "&#X41;" the 'X' is no decimal digit, so the
        // reference stays literal.
        const bool hex = ref[1] == 'x';
        std::size_t i = hex ? 2 : 1;
        if (i >= ref.size())
            return false;
        char32_t v = 0;
        for (; i < ref.size(); ++i) {
            const char c = ref[i];
            int digit;
            if (c >= '0' && c <= '9')
                digit = c - '0';
            else if (hex && c >= 'a' && c <= 'f')
                digit = c - 'a' + 10;
            else if (hex && c >= 'A' && c <= 'F')
                digit = c - 'A' + 10;
            else
                return false;
            // "&#x41;" gives 4*16+1 = 65, 'A'. Checking the bound after each digit keeps v at most
            // 0x10FFFF before the next multiply, so it cannot overflow.
            v = v * (hex ? 16 : 10) + char32_t(digit);
            if (v > 0x10FFFF)
                return false;
        }
        // NUL and UTF-16 surrogate values have no UTF-8 character of their own, so such references
        // stay literal.
        if (v == 0 || (v >= 0xD800 && v <= 0xDFFF))
            return false;
        cp = v;
    } else {
        return false;
    }
    return true;
}

// Decodes [begin, end) in place and returns the new end: entity references (unless raw), and line
// ends (CR LF and lone CR become LF). In attribute values every literal tab, CR and LF becomes a
// space, as XML normalises them.
char *decode(char *begin, char *end, bool raw, bool attributeValue)
{
    const std::size_t n = std::size_t(end - begin);
    // Most texts and values need nothing: find that out cheaply (short ones in one pass).
    bool plain = true;
    // A short text takes one loop over its bytes; a longer one takes up to four memchr scans.
    if (n <= 32) {
        for (const char *p = begin; p < end && plain; ++p) {
            const char c = *p;
            plain = c != '\r' && (raw || c != '&') && (!attributeValue || (c != '\n' && c != '\t'));
        }
    } else {
        plain = !std::memchr(begin, '\r', n) && (raw || !std::memchr(begin, '&', n))
                && (!attributeValue || (!std::memchr(begin, '\n', n) && !std::memchr(begin, '\t', n)));
    }
    if (plain)
        return end;
    char *w = begin;
    const char *r = begin;
    while (r < end) {
        const char c = *r;
        // "a\r\nb" becomes "a\nb" in text and "a b" in an attribute value. The pair counts as one
        // line end, so it yields one character.
        if (c == '\r') {
            *w++ = attributeValue ? ' ' : '\n';
            ++r;
            if (r < end && *r == '\n')
                ++r;
        } else if (attributeValue && (c == '\n' || c == '\t')) {
            *w++ = ' ';
            ++r;
        } else if (c == '&' && !raw) {
            char32_t cp;
            std::size_t length;
            // A reference is never shorter than the UTF-8 of its character: decoding in place
            // never overtakes the reading.
            if (entity(r, end, cp, length)) {
                w = putUtf8(w, cp);
                r += length;
            } else {
                *w++ = *r++;
            }
        } else {
            *w++ = *r++;
        }
    }
    return w;
}

// The length check comes first, so memcmp never reads past end.
bool startsWith(const char *p, const char *end, std::string_view s)
{
    return std::size_t(end - p) >= s.size() && std::memcmp(p, s.data(), s.size()) == 0;
}

} // namespace

// "x:sheet" gives "sheet" and a name without a colon is kept whole; the namespace itself is not
// looked at.
std::string_view localName(std::string_view qualified)
{
    const std::size_t colon = qualified.rfind(':');
    return colon == std::string_view::npos ? qualified : qualified.substr(colon + 1);
}

XmlScanner::XmlScanner(char *begin, char *end, bool last) : m_pos(begin), m_end(end), m_last(last) {}

// The scan restarts at begin. On the NeedMore paths next() had not moved past the first byte of
// the unfinished token. Clearing a NeedMore token keeps it from standing as the current token.
void XmlScanner::feed(char *begin, char *end, bool last)
{
    m_pos = begin;
    m_end = end;
    m_last = last;
    if (m_token == Token::NeedMore)
        m_token = Token::End;
}

XmlScanner::Token XmlScanner::next()
{
    // Once malformed, every later call returns Malformed.
    if (m_token == Token::Malformed)
        return m_token;
    // The end tag of a self-closing element comes on the call after its start tag and keeps its
    // name. m_tokenDepth takes the depth before the decrement, so for a top-level <a/> both tokens
    // report depth 1 and the depth returns to 0.
    if (m_pendingEnd) {
        m_pendingEnd = false;
        m_tokenDepth = m_depth--;
        return m_token = Token::EndTag;
    }
    for (;;) {
        if (m_pos >= m_end) {
            if (!m_last)
                return m_token = Token::NeedMore;
            // A final buffer that ends with elements still open counts as malformed.
            if (m_depth != 0)
                return fail(); // cut off inside an element
            return m_token = Token::End;
        }
        if (*m_pos != '<') {
            // Text runs up to the next '<'. Only in the last buffer may it run to the end without
            // one.
            char *lt = static_cast<char *>(std::memchr(m_pos, '<', std::size_t(m_end - m_pos)));
            if (!lt && !m_last)
                return m_token = Token::NeedMore; // the text may go on in the next buffer
            m_text = m_pos;
            m_textEnd = lt ? lt : m_end;
            m_pos = m_textEnd;
            m_cdata = false;
            m_textDecoded = false;
            m_tokenDepth = m_depth;
            return m_token = Token::Text;
        }
        char *p = m_pos + 1;
        if (p >= m_end)
            return cutOff();
        // Only the depth is checked here: the closing name ends at the first space and is taken as
        // written.
        if (*p == '/') {
            if (m_depth == 0)
                return fail();
            char *gt = static_cast<char *>(std::memchr(p, '>', std::size_t(m_end - p)));
            if (!gt)
                return cutOff();
            char *nameEnd = p + 1;
            while (nameEnd < gt && !isSpace(*nameEnd))
                ++nameEnd;
            m_name = localName(std::string_view(p + 1, std::size_t(nameEnd - p - 1)));
            m_pos = gt + 1;
            m_tokenDepth = m_depth--;
            return m_token = Token::EndTag;
        }
        if (*p == '?') {
            // The declaration or a processing instruction: nothing for this reader.
            const char *close = nullptr;
            // Each '?' found is tested for a following '>'; a '?' in the final byte cannot start
            // "?>".
            for (const char *q = p + 1; q + 1 < m_end; ++q) {
                q = static_cast<const char *>(std::memchr(q, '?', std::size_t(m_end - q)));
                if (!q || q + 1 >= m_end)
                    break;
                if (q[1] == '>') {
                    close = q;
                    break;
                }
            }
            if (!close)
                return cutOff();
            m_pos = const_cast<char *>(close) + 2;
            continue;
        }
        if (*p == '!') {
            // Eight bytes are the length of "![CDATA[", the longer of the two openings to tell
            // apart.
            if (m_end - p < 8 && !m_last)
                return m_token = Token::NeedMore; // too short yet to tell a comment from CDATA
            if (startsWith(p, m_end, "!--")) {
                const char *q = p + 3;
                const char *close = nullptr;
                while (q < m_end) {
                    q = static_cast<const char *>(std::memchr(q, '-', std::size_t(m_end - q)));
                    if (!q)
                        break;
                    if (startsWith(q, m_end, "-->")) {
                        close = q;
                        break;
                    }
                    ++q;
                }
                if (!close)
                    return cutOff();
                m_pos = const_cast<char *>(close) + 3;
                continue;
            }
            if (startsWith(p, m_end, "![CDATA[")) {
                // CDATA content becomes a Text token with m_cdata set, so text() leaves its '&'
                // alone but still converts its line ends.
                char *q = p + 8;
                char *close = nullptr;
                while (q < m_end) {
                    q = static_cast<char *>(std::memchr(q, ']', std::size_t(m_end - q)));
                    if (!q)
                        break;
                    if (startsWith(q, m_end, "]]>")) {
                        close = q;
                        break;
                    }
                    ++q;
                }
                if (!close)
                    return cutOff();
                m_text = p + 8;
                m_textEnd = close;
                m_pos = close + 3;
                m_cdata = true;
                m_textDecoded = false;
                m_tokenDepth = m_depth;
                return m_token = Token::Text;
            }
            // A document type declaration is refused as malformed, so no declared entity ever has
            // to be handled.
            return fail(); // a document type declaration, or garbage
        }
        return startTag();
    }
}

XmlScanner::Token XmlScanner::startTag()
{
    char *p = m_pos + 1;
    char *nameBegin = p;
    while (p < m_end && !isSpace(*p) && *p != '/' && *p != '>')
        ++p;
    if (p >= m_end)
        return cutOff();
    // A '<' followed directly by a space, '/' or '>' has no name and is malformed.
    if (p == nameBegin)
        return fail();
    m_name = localName(std::string_view(nameBegin, std::size_t(p - nameBegin)));
    m_attributes.clear();
    bool selfClosing = false;
    for (;;) {
        while (p < m_end && isSpace(*p))
            ++p;
        if (p >= m_end)
            return cutOff();
        if (*p == '>') {
            ++p;
            break;
        }
        if (*p == '/') {
            if (p + 1 >= m_end)
                return cutOff();
            if (p[1] != '>')
                return fail();
            selfClosing = true;
            p += 2;
            break;
        }
        char *attrName = p;
        while (p < m_end && !isSpace(*p) && *p != '=' && *p != '>' && *p != '/')
            ++p;
        char *attrNameEnd = p;
        while (p < m_end && isSpace(*p))
            ++p;
        if (p >= m_end)
            return cutOff();
        // Every attribute needs a name and '=': "<a b>" and "<a =\"1\">" are both malformed.
        if (attrNameEnd == attrName || *p != '=')
            return fail();
        ++p;
        while (p < m_end && isSpace(*p))
            ++p;
        if (p >= m_end)
            return cutOff();
        if (*p != '"' && *p != '\'')
            return fail();
        const char quote = *p++;
        // The value ends at the next matching quote, so a '>' or the other quote inside it is
        // kept.
        char *close = static_cast<char *>(std::memchr(p, quote, std::size_t(m_end - p)));
        if (!close)
            return cutOff();
        const std::string_view local = localName(std::string_view(attrName, std::size_t(attrNameEnd - attrName)));
        // The local name points into the writable buffer, which is why it can be stored as char*.
        // The value is stored undecoded and decoded on first request.
        m_attributes.push_back({const_cast<char *>(local.data()), attrNameEnd, p, close, false});
        p = close + 1;
    }
    m_pos = p;
    m_tokenDepth = ++m_depth;
    // A self-closing tag still counts as open until next() returns its pending end tag.
    m_pendingEnd = selfClosing;
    return m_token = Token::StartTag;
}

// The lookup compares local names and takes the first match. It answers only while the current
// token is a start tag.
std::optional<std::string_view> XmlScanner::attribute(std::string_view wanted)
{
    if (m_token != Token::StartTag)
        return std::nullopt;
    for (Attribute &a : m_attributes) {
        if (std::string_view(a.name, std::size_t(a.nameEnd - a.name)) != wanted)
            continue;
        if (!a.decoded) {
            // Decoding shortens the value in place and is marked done, so a second request returns
            // the same view without decoding it twice.
            a.valueEnd = decode(a.value, a.valueEnd, false, true);
            a.decoded = true;
        }
        return std::string_view(a.value, std::size_t(a.valueEnd - a.value));
    }
    return std::nullopt;
}

std::string_view XmlScanner::text()
{
    if (m_token != Token::Text)
        return {};
    if (!m_textDecoded) {
        // CDATA is decoded raw: line ends only, no references.
        m_textEnd = decode(m_text, m_textEnd, m_cdata, false);
        m_textDecoded = true;
    }
    return std::string_view(m_text, std::size_t(m_textEnd - m_text));
}

namespace {

std::optional<QStringConverter::Encoding> utf16Encoding(QByteArrayView xml)
{
    // A BOM decides the byte order. Without one, "<\0?\0" marks little-endian and "\0<\0?"
    // big-endian.
    const auto *b = reinterpret_cast<const unsigned char *>(xml.data());
    const qsizetype n = xml.size();
    if (n >= 2 && ((b[0] == 0xFF && b[1] == 0xFE) || (n >= 4 && b[0] == '<' && b[1] == 0 && b[2] != 0 && b[3] == 0)))
        return QStringConverter::Utf16LE;
    if (n >= 2 && ((b[0] == 0xFE && b[1] == 0xFF) || (n >= 4 && b[0] == 0 && b[1] == '<' && b[2] == 0 && b[3] != 0)))
        return QStringConverter::Utf16BE;
    return std::nullopt;
}

// The encoding an XML declaration names, in lower case; empty for none, or for UTF-8 (and for
// UTF-16, which 8-bit bytes cannot be: such labels are wrong in practice).
QByteArray declaredEncoding(QByteArrayView xml)
{
    if (!xml.startsWith("<?xml"))
        return QByteArray();
    const qsizetype close = xml.indexOf("?>");
    if (close < 0)
        return QByteArray();
    const QByteArrayView declaration = xml.first(close);
    const qsizetype at = declaration.indexOf("encoding");
    if (at < 0)
        return QByteArray();
    qsizetype q = at + 8;
    // Spaces and '=' between "encoding" and the quote are skipped together.
    while (q < declaration.size() && (declaration[q] == ' ' || declaration[q] == '='))
        ++q;
    if (q >= declaration.size() || (declaration[q] != '"' && declaration[q] != '\''))
        return QByteArray();
    const qsizetype end = declaration.indexOf(declaration[q], q + 1);
    if (end < 0)
        return QByteArray();
    const QByteArray name = declaration.sliced(q + 1, end - q - 1).toByteArray().toLower();
    // Names for UTF-8 and UTF-16 give an empty result, the same as a document with no declaration.
    if (name == "utf-8" || name == "utf8" || name.startsWith("utf-16"))
        return QByteArray();
    return name;
}

} // namespace

// Only the head is looked at. After a UTF-8 BOM, start is 3 so the caller can skip it; otherwise
// the document is UTF-8 when it has no UTF-16 sign and names no other encoding.
bool XmlScanner::isUtf8(QByteArrayView head, qsizetype &start)
{
    start = 0;
    if (head.startsWith("\xEF\xBB\xBF")) {
        start = 3;
        return true;
    }
    return !utf16Encoding(head) && declaredEncoding(head).isEmpty();
}

// The whole document is converted. The result is false only when the declared encoding is one
// text::Codec does not offer, and then xml is unchanged.
bool XmlScanner::toUtf8(QByteArray &xml)
{
    if (xml.startsWith("\xEF\xBB\xBF")) {
        xml.remove(0, 3);
        return true;
    }
    if (const auto utf16 = utf16Encoding(xml)) {
        QStringDecoder decoder(*utf16);
        // UTF-16 is recognised by its bytes before any declaration is read, since the declaration
        // itself is in UTF-16.
        xml = QString(decoder(xml)).toUtf8();
        return true;
    }
    const QByteArray name = declaredEncoding(xml);
    if (name.isEmpty())
        return true;
    text::Codec decoder(name.constData());
    if (!decoder.isValid())
        return false;
    // Only the bytes are converted: the declaration inside them still names the encoding they came
    // from.
    xml = decoder.decode(xml).toUtf8();
    return true;
}

} // namespace wb
