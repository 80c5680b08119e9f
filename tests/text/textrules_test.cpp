#include "textrules.h"

#include "codec.h"
#include "nativepath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <limits>

// Readable failure messages.
void PrintTo(const QString &value, std::ostream *os) { *os << '"' << value.toStdString() << '"'; }

namespace {

QString s(const char16_t *text) { return QString::fromUtf16(text); }

// U+20000 (a CJK Extension B character) written as its surrogate pair.
const QString kBeyondBmp = QString::fromUcs4(U"\U00020000");

TEST(TextRules, Gb18030ByteLength)
{
    struct Case {
        QString text;
        int bytes;
    } cases[] = {
        {s(u""), 0},
        {s(u"ABCabc 123"), 10},
        {s(u"题目"), 4},
        {s(u"Ａ１，　"), 8},    // full-width letters, digits, comma and space are GBK characters
        {s(u"“引号”…—"), 12}, // punctuation from the fast path
        {s(u"é"), 2},            // outside the CJK ranges but inside GBK
        {kBeyondBmp, 4},
        {s(u"A") + kBeyondBmp + s(u"甲"), 7},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(text::gbkByteLength(c.text), c.bytes);
    }

    // Characters outside GBK need a full GB18030 converter; Wine's code pages stop at GBK.
    if (text::Codec("GB18030").encode(u"\u00FF").size() != 4)
        GTEST_SKIP() << "this system converts GBK only, not all of GB18030";
    EXPECT_EQ(text::gbkByteLength(s(u"\u20AC")), 2); // € is A2E3 in GB18030
    EXPECT_EQ(text::gbkByteLength(s(u"\u00FF")), 4); // ÿ is not in GBK: four bytes
    EXPECT_EQ(text::gbkByteLength(s(u"\uFFFD")), 4);
}

TEST(TextRules, CutToBytesKeepsWholeCharacters)
{
    const QString mixed = s(u"A甲乙") + kBeyondBmp + s(u"B");
    struct Case {
        QString text;
        int maxBytes;
        QString expected;
    } cases[] = {
        {s(u"ABCDEFG"), 6, s(u"ABCDEF")}, // six answer letters fit in six bytes
        {s(u"ABCDEF"), 6, s(u"ABCDEF")},
        {s(u"A甲乙丙"), 5, s(u"A甲乙")},
        {s(u"A甲乙丙"), 6, s(u"A甲乙")}, // 丙 would straddle the limit
        {s(u"A甲乙丙"), 7, s(u"A甲乙丙")},
        {mixed, 5, s(u"A甲乙")},
        {mixed, 8, s(u"A甲乙")},      // the four-byte character is not split either
        {mixed, 9, s(u"A甲乙") + kBeyondBmp},
        {mixed, 10, mixed},
        {s(u"甲"), 1, s(u"")},
        {s(u"abc"), 0, s(u"")},
        {s(u"abc"), -3, s(u"")},
        {s(u""), 6, s(u"")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString() + " / " + std::to_string(c.maxBytes));
        const QString cut = text::cutToBytes(c.text, c.maxBytes);
        EXPECT_EQ(cut, c.expected);
        EXPECT_LE(text::gbkByteLength(cut), std::max(c.maxBytes, 0));
    }
    // A long text is cut exactly at the byte limit when every character is ASCII.
    EXPECT_EQ(text::cutToBytes(QString(600, u'x'), 512).size(), 512);
    EXPECT_EQ(text::cutToBytes(QString(600, u'题'), 512).size(), 256);
}

TEST(TextRules, FindFirstAndLast)
{
    using text::Case;
    struct C {
        const char16_t *haystack, *needle;
        Case cs;
        int first, last;
    } cases[] = {
        {u"ABCABC", u"BC", Case::Sensitive, 2, 5},
        {u"ABCABC", u"bc", Case::Sensitive, -1, -1},
        {u"ABCABC", u"bc", Case::IgnoreAscii, 2, 5},
        {u"abc", u"ABC", Case::IgnoreAscii, 1, 1},
        {u"甲乙甲乙", u"乙", Case::Sensitive, 2, 4},
        {u"ＡＢａ", u"ａ", Case::IgnoreAscii, 3, 3}, // only ASCII letters fold
        {u"ÄÖ", u"ä", Case::IgnoreAscii, -1, -1},
        {u"[x]", u"]", Case::Sensitive, 3, 3},
        {u"ab", u"abc", Case::Sensitive, -1, -1},
        {u"", u"a", Case::Sensitive, -1, -1},
        {u"aaa", u"aa", Case::Sensitive, 1, 2},
    };
    for (const C &c : cases) {
        SCOPED_TRACE(s(c.haystack).toStdString() + " / " + s(c.needle).toStdString());
        EXPECT_EQ(text::find(s(c.haystack), s(c.needle), c.cs), c.first);
        EXPECT_EQ(text::findLast(s(c.haystack), s(c.needle), c.cs), c.last);
    }
    EXPECT_TRUE(text::equalsIgnoringAsciiCase(s(u"Tiku/Li"), s(u"tiku/LI")));
    EXPECT_FALSE(text::equalsIgnoringAsciiCase(s(u"li"), s(u"lim")));
    EXPECT_FALSE(text::equalsIgnoringAsciiCase(s(u"ａ"), s(u"Ａ")));
    // '@' and '`' sit next to the letters in ASCII and are not letters.
    EXPECT_FALSE(text::equalsIgnoringAsciiCase(s(u"@"), s(u"`")));
}

TEST(TextRules, RemoveSpacesTakesOnlyAsciiAndFullWidthSpaces)
{
    struct Case {
        const char16_t *in, *out;
        bool blank;
    } cases[] = {
        {u"", u"", true},
        {u" A B ", u"AB", false},
        {u"　甲　乙　", u"甲乙", false},
        {u" \u3000 ", u"", true},
        {u"a\tb\r\nc", u"a\tb\r\nc", false}, // tabs and line breaks stay
        {u"\u00A0x", u"\u00A0x", false},     // a no-break space is not a space here
        {u"\t", u"\t", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(s(c.in).toStdString());
        EXPECT_EQ(text::removeSpaces(s(c.in)), s(c.out));
        EXPECT_EQ(text::isBlank(s(c.in)), c.blank);
    }
}

TEST(TextRules, ToHalfWidth)
{
    EXPECT_EQ(text::toHalfWidth(s(u"ＡＢＣ１２３！～　甲")), s(u"ABC123!~ 甲"));
    EXPECT_EQ(text::toHalfWidth(s(u"plain")), s(u"plain"));
}

TEST(TextRules, ToInteger)
{
    constexpr int kMax = std::numeric_limits<int>::max();
    constexpr int kMin = std::numeric_limits<int>::min();
    struct Case {
        const char16_t *in;
        int value;
    } cases[] = {
        {u"42", 42},
        {u"  42", 42},
        {u"\t\r\n7", 7},
        {u"+5", 5},
        {u"-17abc", -17},
        {u"１２３", 123},    // full-width digits
        {u"－１２", -12},    // full-width sign
        {u"＋８", 8},
        {u"　３", 3},        // full-width space is a blank
        {u"12.9", 12},
        {u"", 0},
        {u"abc", 0},
        {u"-", 0},
        {u"- 3", 0},
        {u"题目5", 0},
        {u"٣", 0},           // digits of other scripts are not decimal digits here
        {u"2147483647", kMax},
        {u"2147483648", kMax},
        {u"99999999999999999999", kMax},
        {u"-2147483648", kMin},
        {u"-99999999999999999999", kMin},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(s(c.in).toStdString());
        EXPECT_EQ(text::toInteger(s(c.in)), c.value);
    }
}

TEST(TextRules, ToReal)
{
    struct Case {
        const char16_t *in;
        double value;
    } cases[] = {
        {u"3.9", 3.9},
        {u"  -2.5kg", -2.5},
        {u".5", 0.5},
        {u"7.", 7.0},
        {u"1e3", 1000.0},
        {u"1e", 1.0},
        {u"2E-2x", 0.02},
        {u"３．５", 3.5},
        {u"－１", -1.0},
        {u"0.0000001", 0.0000001},
        {u"abc", 0.0},
        {u"", 0.0},
        {u".", 0.0},
        {u"-", 0.0},
        {u"e5", 0.0},
        {u"inf", 0.0},
        {u"nan", 0.0},
        {u"1e999", 0.0}, // not a finite number
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(s(c.in).toStdString());
        EXPECT_DOUBLE_EQ(text::toReal(s(c.in)), c.value);
    }
}

TEST(TextRules, NumberTexts)
{
    EXPECT_EQ(text::numberText(0), s(u"0"));
    EXPECT_EQ(text::numberText(-42), s(u"-42"));
    EXPECT_EQ(text::numberText(std::numeric_limits<qint64>::min()), s(u"-9223372036854775808"));

    struct Real {
        double value;
        const char16_t *text;
    } reals[] = {
        {12.0, u"12"},
        {2.5, u"2.5"},
        {-2.5, u"-2.5"},
        {0.0, u"0"},
        {-0.0, u"0"},
        {100.0, u"100"},
        {0.1 + 0.2, u"0.3"},                 // binary noise beyond 13 digits goes
        {2.0 / 3.0 * 100.0, u"66.66666666667"},
        {1.0 / 3.0, u"0.3333333333333"},
        {9.99999999999999, u"10"},           // rounding carries into a new digit
        {1234567890123456.0, u"1234567890123000"},
        {1e20, u"100000000000000000000"},    // never an exponent
        {1.5e-10, u"0.00000000015"},
        {-1.25e-7, u"-0.000000125"},
        {std::numeric_limits<double>::infinity(), u"0"},
        {std::nan(""), u"0"},
    };
    for (const Real &r : reals) {
        SCOPED_TRACE(r.value);
        EXPECT_EQ(text::realText(r.value), s(r.text));
    }

    struct Single {
        float value;
        const char16_t *text;
    } singles[] = {
        {float(2) / float(3) * float(100), u"66.6667"},
        {12.0f, u"12"},
        {0.1f, u"0.1"},
        {1.0f / 3.0f, u"0.333333"},
        {-0.0f, u"0"},
        {123456789.0f, u"123457000"},
        {1e-7f, u"0.0000001"},
        {std::numeric_limits<float>::max(), u"340282000000000000000000000000000000000"},
    };
    for (const Single &v : singles) {
        SCOPED_TRACE(v.value);
        EXPECT_EQ(text::singleText(v.value), s(v.text));
    }
}

TEST(TextRules, AboveZero)
{
    struct Case {
        double value;
        bool above;
    } cases[] = {
        {0.0, false}, {0.0000001, false}, {0.00000011, true}, {1.0, true}, {-5.0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(text::isAboveZero(c.value), c.above);
    }
}

} // namespace

TEST(NativePath, ShownAndStoredSpellings)
{
    using text::PathStyle;
    struct Case {
        const char16_t *path;
        PathStyle style;
        const char16_t *shown;
        QStringList stored;
    };
    const Case cases[] = {
        {u"C:/程序 目录/tiku/小明/题库.edb", PathStyle::Backslashes, u"C:\\程序 目录\\tiku\\小明\\题库.edb",
         {s(u"C:\\程序 目录\\tiku\\小明\\题库.edb"), s(u"C:/程序 目录/tiku/小明/题库.edb")}},
        // Written either way, the path is found under both.
        {u"C:\\a\\b.edb", PathStyle::Backslashes, u"C:\\a\\b.edb", {s(u"C:\\a\\b.edb"), s(u"C:/a/b.edb")}},
        {u"//server/share/a.xlsx", PathStyle::Backslashes, u"\\\\server\\share\\a.xlsx",
         {s(u"\\\\server\\share\\a.xlsx"), s(u"//server/share/a.xlsx")}},
        {u"a.edb", PathStyle::Backslashes, u"a.edb", {s(u"a.edb")}},
        // Elsewhere "\" is a character of a name.
        {u"/home/u/Tessary/tiku/a.edb", PathStyle::Slashes, u"/home/u/Tessary/tiku/a.edb",
         {s(u"/home/u/Tessary/tiku/a.edb")}},
        {u"/tmp/a\\b.edb", PathStyle::Slashes, u"/tmp/a\\b.edb", {s(u"/tmp/a\\b.edb")}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(text::nativePath(s(c.path), c.style), s(c.shown));
        EXPECT_EQ(text::storedPathSpellings(s(c.path), c.style), c.stored);
    }
}
