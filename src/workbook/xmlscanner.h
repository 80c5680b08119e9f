#pragma once
// A pull scanner for the XML parts of a workbook package. It walks the buffer once, builds no
// tree, and decodes texts and attribute values in place when they are asked for, so a part of
// any size costs no memory beyond its own buffer. It reads well-formed XML as the parts are
// written; what it does not need it does not check (end tag names, duplicate attributes), and a
// document type declaration is refused outright: the parts never carry one, and entity
// definitions are a classic way to make a reader explode.
#include <QByteArray>
#include <QByteArrayView>

#include <optional>
#include <string_view>
#include <vector>

namespace wb {

class XmlScanner
{
public:
    enum class Token {
        StartTag, // also for <a/>, which is followed by its EndTag
        EndTag,
        Text,     // character data or a CDATA section (comments and processing instructions are skipped)
        End,      // the end of the buffer after a complete document
        Malformed,
        NeedMore, // (only when the buffer is not the last one) the next token runs past its end
    };

    // Scans [begin, end); the buffer is changed in place as texts and values are decoded.
    // last: whether the document ends with this buffer; when it does not, a token cut off by the
    // buffer's end is not a fault but NeedMore, and the scanning goes on after feed().
    XmlScanner(char *begin, char *end, bool last = true);

    Token next();

    // After NeedMore: where the unscanned bytes begin. The caller moves them to the front of a
    // buffer, reads more behind them and feeds that buffer; earlier names, values and texts are
    // then gone.
    char *unscanned() const { return m_pos; }
    void feed(char *begin, char *end, bool last);

    // The local name (the part after any prefix) of the current StartTag or EndTag.
    std::string_view name() const { return m_name; }
    // The number of open elements, the current StartTag or EndTag's own element included.
    int depth() const { return m_tokenDepth; }

    // For a StartTag: the decoded value of the attribute with this local name.
    std::optional<std::string_view> attribute(std::string_view localName);
    // For a Text token: the text with entity references decoded and line ends normalised.
    std::string_view text();

    // Turns a part's bytes into UTF-8 when they are UTF-16 (by byte order mark or by their first
    // characters) or declare another encoding; a UTF-8 byte order mark is dropped. False when the
    // declared encoding is unknown.
    static bool toUtf8(QByteArray &xml);
    // Whether a part starting with these bytes is UTF-8 (so it can be scanned as it comes);
    // start: where its content begins (after a UTF-8 byte order mark).
    static bool isUtf8(QByteArrayView head, qsizetype &start);

private:
    struct Attribute {
        char *name; // its local name
        char *nameEnd;
        char *value;
        char *valueEnd;
        bool decoded;
    };

    Token startTag();
    Token fail() { m_pos = m_end; return m_token = Token::Malformed; }
    // The buffer ended inside a token: a fault in the last buffer, else a wait for more.
    Token cutOff() { return m_last ? fail() : (m_token = Token::NeedMore); }

    char *m_pos;
    char *m_end;
    bool m_last;
    Token m_token = Token::End;
    std::string_view m_name;
    int m_depth = 0;
    int m_tokenDepth = 0;
    bool m_pendingEnd = false;
    char *m_text = nullptr;
    char *m_textEnd = nullptr;
    bool m_cdata = false;
    bool m_textDecoded = false;
    std::vector<Attribute> m_attributes;
};

// The part of a qualified name after its prefix.
std::string_view localName(std::string_view qualified);

} // namespace wb
