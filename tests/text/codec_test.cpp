#include "codec.h"

#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <vector>

namespace {

// The encodings the program's files use, both ways: what is written must read back the same.
TEST(Codec, EncodesAndDecodesTheFilesEncodings)
{
    struct Case {
        const char *name;
        const char16_t *text;
        QByteArray bytes;
    } cases[] = {
        {"GB18030", u"[小明]\r\n", QByteArray("[\xD0\xA1\xC3\xF7]\r\n")},
        {"GB18030", u"示例题库", QByteArray("\xCA\xBE\xC0\xFD\xCC\xE2\xBF\xE2")},
        {"GBK", u"题目", QByteArray("\xCC\xE2\xC4\xBF")},
        {"windows-1252", u"café", QByteArray("caf\xE9")},
        {"Big5", u"題庫", QByteArray("\xC3\x44\xAE\x77")},
        {"UTF-8", u"题", QByteArray("\xE9\xA2\x98")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        text::Codec codec(c.name);
        ASSERT_TRUE(codec.isValid());
        EXPECT_EQ(codec.encode(QString::fromUtf16(c.text)), c.bytes);
        EXPECT_EQ(codec.decode(c.bytes), QString::fromUtf16(c.text));
    }
    EXPECT_EQ(text::Codec("GB18030").encode(QString()), QByteArray());
    EXPECT_EQ(text::Codec("GB18030").decode(QByteArray()), QString());
    EXPECT_FALSE(text::Codec("no-such-encoding").isValid());
}

} // namespace

TEST(Codec, KeptUtf8TextReadsAsFromUtf8AtItsOwnSize)
{
    std::vector<QByteArray> cases = {
        QByteArray(),
        QByteArray("A"),
        QStringLiteral("中国的首都是哪座城市？").toUtf8(),
        QStringLiteral("Größe é ÿ ǅ ߿ ࠀ ￿").toUtf8(),                    // the edges of two and three bytes
        QStringLiteral("长").repeated(2000).toUtf8(),                      // past the room on the stack
        QByteArray("\xEF\xBB\xBF") + QStringLiteral("带标记").toUtf8(),
        QStringLiteral("中\uFEFF间的标记").toUtf8(),
        QByteArray("ab\xFF\xC3(cd\xE4\xB8"),                              // bad and cut-off sequences
        QByteArray("\xC0\x80 \xC1\xBF \xE0\x80\x80 \xE0\x9F\xBF"),      // overlong forms
        QByteArray("\xED\xA0\x80\xED\xBF\xBF \xED\x9F\xBF"),             // surrogates, and the last before them
        QByteArray("\xE4\xB8\xAD\xE4"),                                 // cut off at the end
        QByteArray("\x80\xBF\xF5\x80\xF8"),
        QStringLiteral("𠀀 beyond the basic plane").toUtf8(),
    };
    // Bytes at random, mostly pieces of well-formed text, with a fixed seed.
    std::mt19937 random(7);
    const QByteArray pieces[] = {"a", "\xC3\xA9", "\xE4\xB8\xAD", "\xF0\x9F\x98\x80", "\x80", "\xE4", "\xED\xA0"};
    for (int i = 0; i < 2000; ++i) {
        QByteArray bytes;
        for (int n = int(random() % 12); n > 0; --n)
            bytes += random() % 4 ? pieces[random() % 3] : pieces[random() % std::size(pieces)];
        cases.push_back(bytes);
    }
    QString into = QStringLiteral("room left by an earlier text");
    for (const QByteArray &bytes : cases) {
        const QString kept = text::keptUtf8Text(bytes);
        EXPECT_EQ(kept, QString::fromUtf8(bytes)) << bytes.toHex().constData();
        EXPECT_EQ(kept.capacity(), kept.size()) << bytes.toHex().constData();
        text::utf8TextInto(bytes, into);
        EXPECT_EQ(into, kept) << bytes.toHex().constData();
    }
}

TEST(Codec, Utf8IntoWritesWhatToUtf8Gives)
{
    const QString cases[] = {
        QString(),
        QStringLiteral("A．中国的首都是哪座城市？\nB．Größe ߿ ࠀ ￿"),
        QStringLiteral("𠀀 beyond the basic plane"),
        QString(QChar(0xD800)) + u"lone high, and lone low" + QChar(0xDC00), // not UTF-16 at all
        QStringLiteral("长").repeated(3000),
    };
    for (const QString &text : cases) {
        QByteArray out(3 * text.size(), '\0');
        const char *end = text::utf8Into(text, out.data());
        EXPECT_EQ(QByteArray(out.constData(), end - out.constData()), text.toUtf8()) << text.toStdString();
    }
}
