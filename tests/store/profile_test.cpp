#include "store/profile.h"

#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class ProfileTest : public ::testing::Test
{
protected:
    QString ini() const { return dir.filePath(QStringLiteral("login.ini")); }
    QByteArray bytes() const
    {
        QFile f(ini());
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }
    void writeRaw(const QString &content)
    {
        QFile f(ini());
        f.open(QIODevice::WriteOnly);
        QStringEncoder gbk("GB18030");
        f.write(gbk.encode(content));
    }
    QTemporaryDir dir;
};

TEST_F(ProfileTest, WritesGbkWithCrLfAndReadsBack)
{
    EXPECT_TRUE(profileSectionNames(ini()).isEmpty());
    EXPECT_EQ(readProfileValue(ini(), QStringLiteral("张三"), QStringLiteral("密码"), QStringLiteral("0")), QStringLiteral("0"));
    writeProfileValue(ini(), QStringLiteral("张三"), QStringLiteral("密码"), QStringLiteral("123"));
    writeProfileValue(ini(), QStringLiteral("li"), QStringLiteral("密码"), QStringLiteral("abc"));
    writeProfileValue(ini(), QStringLiteral("张三"), QStringLiteral("其他"), QStringLiteral("x"));
    writeProfileValue(ini(), QStringLiteral("LI"), QStringLiteral("密码"), QStringLiteral("new"));
    QStringEncoder gbk("GB18030");
    const QByteArray expected = gbk.encode(QStringLiteral("[张三]\r\n密码=123\r\n其他=x\r\n[li]\r\n密码=new\r\n"));
    EXPECT_EQ(bytes(), expected);
    EXPECT_EQ(profileSectionNames(ini()), (QStringList{QStringLiteral("张三"), QStringLiteral("li")}));
    EXPECT_EQ(readProfileValue(ini(), QStringLiteral("  LI"), QStringLiteral("密码"), QStringLiteral("0")), QStringLiteral("new"));
}

TEST_F(ProfileTest, ReadRules)
{
    writeRaw(QStringLiteral("[a]\r\nk =  spaced value  \r\n[A]\r\nk=second\r\n[b]\r\nk=1\r\nk=2\r\n[e]\r\nk==x=y\r\n"));
    struct Case {
        const char16_t *section, *key, *expected;
    } cases[] = {
        {u"a", u"k", u"spaced value"}, // value trimmed; first matching section wins
        {u"b", u"K", u"1"},            // keys ignore case; first key wins
        {u" \tb", u"k", u"1"},         // leading blanks removed
        {u"c", u"k", u"dflt"},         // missing section: default
        {u"b", u"x", u"dflt"},         // missing key: default
        {u"", u"k", u""},              // empty section: empty text, not the default
        {u"  ", u"k", u""},
        {u"b", u"", u""},
        {u"e", u"k", u"=x=y"},         // the value starts after the first "="
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.section).toStdString() + "/" + QString::fromUtf16(c.key).toStdString());
        EXPECT_EQ(readProfileValue(ini(), QString::fromUtf16(c.section), QString::fromUtf16(c.key), QStringLiteral("dflt")),
                  QString::fromUtf16(c.expected));
    }
    EXPECT_EQ(readProfileValue(QStringLiteral(" "), QStringLiteral("a"), QStringLiteral("k"), QStringLiteral("d")), QString());
}

TEST_F(ProfileTest, SectionNamesWithBracketsRoundTrip)
{
    const QString section = QStringLiteral("/run/tiku/用户/[x]题库].edb");
    EXPECT_TRUE(writeProfileValue(ini(), section, QStringLiteral("上次题目"), QStringLiteral("12")));
    EXPECT_EQ(readProfileValue(ini(), section, QStringLiteral("上次题目"), QStringLiteral("1")), QStringLiteral("12"));
    EXPECT_EQ(profileSectionNames(ini()), QStringList{section});
}

TEST_F(ProfileTest, RefusedWritesLeaveTheFileAlone)
{
    writeProfileValue(ini(), QStringLiteral("u"), QStringLiteral("密码"), QStringLiteral("1"));
    const QByteArray before = bytes();
    EXPECT_FALSE(writeProfileValue(ini(), QStringLiteral("a\r\n[u]"), QStringLiteral("密码"), QStringLiteral("2")));
    EXPECT_FALSE(writeProfileValue(ini(), QStringLiteral("u"), QStringLiteral("密码"), QStringLiteral("2\n[v]")));
    EXPECT_FALSE(writeProfileValue(ini(), QStringLiteral("u"), QStringLiteral("k\ny"), QStringLiteral("2")));
    EXPECT_EQ(bytes(), before);
    EXPECT_FALSE(writeProfileValue(dir.filePath(QStringLiteral("missing/jilu.ini")), QStringLiteral("s"), QStringLiteral("k"), QStringLiteral("v")));
    EXPECT_FALSE(QDir(dir.filePath(QStringLiteral("missing"))).exists());
}

TEST_F(ProfileTest, GbkFileFromAnotherProgramReadsAndKeepsItsBytes)
{
    // [张三] 密码=123, [li] 密码=啊, in GBK, the last line without a line end.
    const QByteArray foreign("[\xD5\xC5\xC8\xFD]\r\n\xC3\xDC\xC2\xEB=123\r\n[li]\r\n\xC3\xDC\xC2\xEB=\xB0\xA1");
    {
        QFile f(ini());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(foreign);
    }
    EXPECT_EQ(profileSectionNames(ini()), (QStringList{QStringLiteral("张三"), QStringLiteral("li")}));
    EXPECT_EQ(readProfileValue(ini(), QStringLiteral("张三"), QStringLiteral("密码"), QStringLiteral("0")), QStringLiteral("123"));
    EXPECT_EQ(readProfileValue(ini(), QStringLiteral("Li"), QStringLiteral("密码"), QStringLiteral("0")), QStringLiteral("啊"));

    EXPECT_TRUE(writeProfileValue(ini(), QStringLiteral("王五"), QStringLiteral("密码"), QStringLiteral("9")));
    QStringEncoder gbk("GB18030");
    EXPECT_EQ(bytes(), foreign + "\r\n" + QByteArray(gbk.encode(QStringLiteral("[王五]\r\n密码=9\r\n"))));
}

TEST_F(ProfileTest, LfLinesBlankLinesAndCommentsAreKept)
{
    {
        QFile f(ini());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[s]\n; note\nk=v\n\n[t]\nk=w\n");
    }
    EXPECT_EQ(readProfileValue(ini(), QStringLiteral("s"), QStringLiteral("k"), QString()), QStringLiteral("v"));
    EXPECT_TRUE(writeProfileValue(ini(), QStringLiteral("s"), QStringLiteral("k2"), QStringLiteral("x")));
    EXPECT_EQ(bytes(), QByteArray("[s]\r\n; note\r\nk=v\r\nk2=x\r\n\r\n[t]\r\nk=w\r\n"));
}

TEST_F(ProfileTest, OnlyAsciiLettersIgnoreCase)
{
    const QStringList names{QStringLiteral("Ä"), QStringLiteral("ä"), QStringLiteral("Ａ"), QStringLiteral("ａ")};
    for (int i = 0; i < names.size(); ++i)
        writeProfileValue(ini(), names[i], QStringLiteral("密码"), QString::number(i));
    EXPECT_EQ(profileSectionNames(ini()), names);
    for (int i = 0; i < names.size(); ++i)
        EXPECT_EQ(readProfileValue(ini(), names[i], QStringLiteral("密码"), QString()), QString::number(i));
}

TEST_F(ProfileTest, LongValuesAreCut)
{
    writeRaw(QStringLiteral("[s]\r\nk=") + QString(10300, u'x') + QStringLiteral("\r\n"));
    EXPECT_EQ(readProfileValue(ini(), QStringLiteral("s"), QStringLiteral("k"), QString()).size(), 10239);
}

} // namespace
