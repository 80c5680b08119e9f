// The pull scanner that reads the XML parts of .xlsx packages.
#include "xmlscanner.h"

#include "codec.h"

#include <QStringDecoder>

#include <gtest/gtest.h>

#include <string>

namespace {

using Token = wb::XmlScanner::Token;

// The tokens of a document: "<name>", "</name>", "'text'", then "end" or "malformed". With a
// piece size, the document is handed over that many bytes at a time, as a part is read from an
// archive, the unscanned rest moved to the front of the buffer each time.
std::string tokens(QByteArray xml, qsizetype piece = 0)
{
    // Without a piece size the whole document is the buffer from the start, and given equals its
    // size, so the scanner learns at once that no more input follows.
    QByteArray buffer = piece ? QByteArray() : xml;
    qsizetype given = piece ? 0 : xml.size();
    // Drops the bytes before the scanner's unscanned pointer and appends up to piece more bytes of
    // the document; with "<a>x</a>" and piece 3, the first call leaves "<a>" and given at 3.
    auto more = [&](char *unscanned) {
        buffer.remove(0, unscanned - buffer.data());
        const qsizetype n = std::min(piece, xml.size() - given);
        buffer += xml.mid(given, n);
        given += n;
    };
    if (piece)
        more(buffer.data());
    // The last argument tells the scanner whether the buffer holds the end of the document, which
    // lets it tell a truncated token apart from one still arriving.
    wb::XmlScanner scan(buffer.data(), buffer.data() + buffer.size(), given == xml.size());
    std::string out;
    for (;;) {
        switch (scan.next()) {
        case Token::NeedMore:
            // Removing and appending can move the buffer's storage, so the scanner is fed fresh
            // begin and end pointers rather than keeping its old ones.
            more(scan.unscanned());
            scan.feed(buffer.data(), buffer.data() + buffer.size(), given == xml.size());
            break;
        case Token::StartTag:
            out += "<" + std::string(scan.name()) + ">";
            break;
        case Token::EndTag:
            out += "</" + std::string(scan.name()) + ">";
            break;
        case Token::Text:
            out += "'" + std::string(scan.text()) + "'";
            break;
        case Token::End:
            return out + "end";
        case Token::Malformed:
            return out + "malformed";
        }
    }
}

} // namespace

TEST(WorkbookXml, Tokens)
{
    // The expected strings show the XML declaration, comments, processing instructions and CDATA
    // markers giving no tokens of their own, prefixes stripped from names, an empty-element tag
    // giving a start and an end, CR LF and a lone CR both read as LF, references it does not
    // accept kept as written, and a DOCTYPE refused.
    struct Case {
        const char *xml;
        const char *tokens;
    } cases[] = {
        {"<?xml version=\"1.0\"?>\n<a>x</a>", "'\n'<a>'x'</a>end"},
        {"<a>t&lt;&gt;&amp;&quot;&apos;&#x4E2D;&#25991;</a>", "<a>'t<>&\"'中文'</a>end"},
        {"<a>&nbsp;&#xD800;&#0;&#x110000;&;&#x;</a>", "<a>'&nbsp;&#xD800;&#0;&#x110000;&;&#x;'</a>end"}, // left as they are
        {"<a>1\r\n2\r3</a>", "<a>'1\n2\n3'</a>end"},
        {"<x:a><!-- <b> --><x:b/>y<![CDATA[<raw &amp;>]]></x:a>", "<a><b></b>'y''<raw &amp;>'</a>end"},
        {"<a><?pi data?>z</a >", "<a>'z'</a>end"},
        {"<a/>", "<a></a>end"},
        {"<a><b c = 'd' /></a>", "<a><b></b></a>end"},
        // Refused or broken.
        {"<!DOCTYPE a [<!ENTITY e \"xxxxxxxxxx\"><!ENTITY f \"&e;&e;&e;&e;\">]><a>&f;</a>", "malformed"},
        {"<a>", "<a>malformed"},
        {"<a><!-- x</a>", "<a>malformed"},
        {"<a><![CDATA[x</a>", "<a>malformed"},
        {"</a>", "malformed"},
        {"<a></a></b>", "<a></a>malformed"},
        {"<a x=1/>", "malformed"},
        {"<a x=\"1/>", "malformed"},
        {"<a x/>", "malformed"},
        {"<a/ >", "malformed"},
        {"<", "malformed"},
        {"<a", "malformed"},
        {"< a/>", "malformed"},
        {"<?xml", "malformed"},
        {"", "end"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.xml);
        EXPECT_EQ(tokens(QByteArray(c.xml)), c.tokens);
        // Handed over in pieces, however small, the document reads the same.
        for (const qsizetype piece : {1, 2, 3, 7}) {
            SCOPED_TRACE(piece);
            EXPECT_EQ(tokens(QByteArray(c.xml), piece), c.tokens);
        }
    }
}

// The prefixed r:id is found by its local name "id", and each value is decoded only when asked
// for: entities and character references resolve, while the literal tab becomes a space.
TEST(WorkbookXml, AttributesAreDecodedByLocalName)
{
    QByteArray xml("<r:a r:id=\"rId&amp;1\" Target='x&#10;y\tz&lt;' plain=\"p\"/>");
    wb::XmlScanner scan(xml.data(), xml.data() + xml.size());
    ASSERT_EQ(scan.next(), Token::StartTag);
    EXPECT_EQ(scan.attribute("id").value_or("?"), "rId&1");
    EXPECT_EQ(scan.attribute("Target").value_or("?"), "x\ny z<"); // a literal tab is normalised, &#10; is not
    EXPECT_EQ(scan.attribute("Target").value_or("?"), "x\ny z<"); // asking again decodes nothing twice
    EXPECT_EQ(scan.attribute("plain").value_or("?"), "p");
    EXPECT_FALSE(scan.attribute("missing").has_value());
    ASSERT_EQ(scan.next(), Token::EndTag);
    // Attributes belong to the current start tag only, so once the end token of the self-closing
    // element arrives none are left.
    EXPECT_FALSE(scan.attribute("plain").has_value());
    EXPECT_EQ(scan.next(), Token::End);
}

TEST(WorkbookXml, DeepNestingCostsNothingSpecial)
{
    const int depth = 200000;
    QByteArray xml = QByteArray("<a>").repeated(depth) + "x" + QByteArray("</a>").repeated(depth);
    wb::XmlScanner scan(xml.data(), xml.data() + xml.size());
    int deepest = 0;
    Token t;
    // The loop stops at the first token that is not a tag or text, so reaching End proves 200000
    // levels scan through without a Malformed.
    while ((t = scan.next()) == Token::StartTag || t == Token::EndTag || t == Token::Text)
        deepest = std::max(deepest, scan.depth());
    EXPECT_EQ(t, Token::End);
    EXPECT_EQ(deepest, depth);
}

TEST(WorkbookXml, EncodingsBecomeUtf8)
{
    const QString text = QStringLiteral("<a>题目 甲乙</a>");
    QByteArray utf16le = QByteArray("\xFF\xFE", 2)
                         + QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    QByteArray utf16noBom(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    QByteArray bom = "\xEF\xBB\xBF" + text.toUtf8();
    ::text::Codec toGbk("GBK");
    QByteArray gbk = QByteArray("<?xml version=\"1.0\" encoding=\"GBK\"?>") + toGbk.encode(text);
    QByteArray unknown = "<?xml version=\"1.0\" encoding=\"no-such-encoding\"?><a/>";
    // toUtf8 rewrites each buffer in place, whether the encoding comes from a byte order mark,
    // from no mark at all or from the declaration, and returns false for a declared encoding it
    // cannot find.
    for (QByteArray *xml : {&utf16le, &utf16noBom, &bom, &gbk}) {
        ASSERT_TRUE(wb::XmlScanner::toUtf8(*xml));
        EXPECT_TRUE(xml->endsWith(text.toUtf8())) << xml->toStdString();
    }
    EXPECT_FALSE(wb::XmlScanner::toUtf8(unknown));
}
