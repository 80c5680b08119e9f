#include "profile.h"
#include "banksettings.h"
#include "layout.h"
#include "codec.h"
#include "support/corefixtures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>


namespace {

QByteArray encoded(const char *encoding, const QString &text)
{
    return ::text::Codec(encoding).encode(text);
}

QByteArray gbk(const QString &text) { return encoded("GB18030", text); }

QString fromGbk(QByteArrayView bytes)
{
    return ::text::Codec("GB18030").decode(bytes);
}

class ProfileTest : public ::testing::Test
{
protected:
    ~ProfileTest() override { fileopstest::setWriteFunction(nullptr); }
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
        ::text::Codec gbk("GB18030");
        f.write(gbk.encode(content));
    }
    void writeBytes(const QByteArray &content)
    {
        QFile f(ini());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(content), content.size());
    }
    QStringList files() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System); }
    QTemporaryDir dir;
};

TEST_F(ProfileTest, WritesGbkWithCrLfAndReadsBack)
{
    EXPECT_TRUE(profileSectionNames(ini()).isEmpty());
    EXPECT_EQ(readProfileValue(ini(), QStringLiteral("张三"), QStringLiteral("密码"), QStringLiteral("0")), QStringLiteral("0"));
    EXPECT_TRUE(writeProfileValue(ini(), QStringLiteral("张三"), QStringLiteral("密码"), QStringLiteral("123")));
    EXPECT_TRUE(writeProfileValue(ini(), QStringLiteral("li"), QStringLiteral("密码"), QStringLiteral("abc")));
    EXPECT_TRUE(writeProfileValue(ini(), QStringLiteral("张三"), QStringLiteral("其他"), QStringLiteral("x")));
    EXPECT_TRUE(writeProfileValue(ini(), QStringLiteral("LI"), QStringLiteral("密码"), QStringLiteral("new")));
    ::text::Codec gbk("GB18030");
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
    EXPECT_TRUE(writeProfileValue(ini(), QStringLiteral("u"), QStringLiteral("密码"), QStringLiteral("1")));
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
    ::text::Codec gbk("GB18030");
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
    // Lines the write does not touch keep their bytes; the added one ends as the file's lines do.
    EXPECT_EQ(bytes(), QByteArray("[s]\n; note\nk=v\nk2=x\n\n[t]\nk=w\n"));
}

TEST_F(ProfileTest, OnlyAsciiLettersIgnoreCase)
{
    // Ä and ä lie beyond GBK; Wine's code pages stop at GBK.
    if (::text::Codec("GB18030").encode(u"\u00E4").size() != 4)
        GTEST_SKIP() << "this system converts GBK only, not all of GB18030";
    const QStringList names{QStringLiteral("Ä"), QStringLiteral("ä"), QStringLiteral("Ａ"), QStringLiteral("ａ")};
    for (int i = 0; i < names.size(); ++i)
        EXPECT_TRUE(writeProfileValue(ini(), names[i], QStringLiteral("密码"), QString::number(i)));
    EXPECT_EQ(profileSectionNames(ini()), names);
    for (int i = 0; i < names.size(); ++i)
        EXPECT_EQ(readProfileValue(ini(), names[i], QStringLiteral("密码"), QString()), QString::number(i));
}

TEST_F(ProfileTest, LongValuesAreCut)
{
    writeRaw(QStringLiteral("[s]\r\nk=") + QString(10300, u'x') + QStringLiteral("\r\n"));
    EXPECT_EQ(readProfileValue(ini(), QStringLiteral("s"), QStringLiteral("k"), QString()).size(), 10239);
}

TEST_F(ProfileTest, ByteOrderMarkNamesTheEncodingAndIsKept)
{
    struct Case {
        const char *encoding;
        QByteArray bom;
    } cases[] = {
        {"UTF-8", QByteArray("\xEF\xBB\xBF")},
        {"GB18030", QByteArray("\x84\x31\x95\x33")},
        {"UTF-16LE", QByteArray("\xFF\xFE")}, // what Windows Notepad saves as "Unicode"
        {"UTF-16BE", QByteArray("\xFE\xFF")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.encoding);
        writeBytes(c.bom + encoded(c.encoding, QStringLiteral("[张三]\r\n密码=1\r\n[li]\r\n密码=2\r\n")));
        EXPECT_EQ(profileSectionNames(ini()), (QStringList{QStringLiteral("张三"), QStringLiteral("li")}));
        EXPECT_EQ(readProfileValue(ini(), QStringLiteral("张三"), QStringLiteral("密码"), QString()), QStringLiteral("1"));
        EXPECT_TRUE(writeProfileValue(ini(), QStringLiteral("王五"), QStringLiteral("密码"), QStringLiteral("9")));
        EXPECT_TRUE(writeProfileValue(ini(), QStringLiteral("LI"), QStringLiteral("密码"), QStringLiteral("3")));
        EXPECT_EQ(bytes(), c.bom + encoded(c.encoding, QStringLiteral("[张三]\r\n密码=1\r\n[li]\r\n密码=3\r\n[王五]\r\n密码=9\r\n")));
    }
}

TEST_F(ProfileTest, BytesThatAreNoTextAndOddLinesKeepTheirBytes)
{
    const QByteArray foreign("orphan=1\r\n"                         // a key outside any section
                             "; \x80 note\r\n"
                             "[a]\r\n"
                             "\xC3\xDC\xC2\xEB=\x80\x80\r\n"             // 密码=, then bytes GB18030 does not know
                             "odd line without equals\n"
                             "\r\n"
                             "[b\xFF]\r\n"
                             "k=v");                                   // no line end
    writeBytes(foreign);
    EXPECT_EQ(profileSectionNames(ini()).value(0), QStringLiteral("a"));

    EXPECT_TRUE(writeProfileValue(ini(), QStringLiteral("王五"), QStringLiteral("密码"), QStringLiteral("9")));
    QByteArray expected = foreign + "\r\n" + gbk(QStringLiteral("[王五]\r\n密码=9\r\n"));
    EXPECT_EQ(bytes(), expected);

    EXPECT_TRUE(writeProfileValue(ini(), QStringLiteral("A"), QStringLiteral("k2"), QStringLiteral("x")));
    expected.insert(expected.indexOf("odd line without equals\n") + 24, "k2=x\r\n");
    EXPECT_EQ(bytes(), expected);

    EXPECT_TRUE(writeProfileValue(ini(), QStringLiteral("a"), QStringLiteral("密码"), QStringLiteral("new")));
    expected.replace("\xC3\xDC\xC2\xEB=\x80\x80\r\n", "\xC3\xDC\xC2\xEB=new\r\n");
    EXPECT_EQ(bytes(), expected);
}

TEST_F(ProfileTest, SecondBytesOfChineseCharactersAreNoBracketsOrLetters)
{
    // 0x81 0x41, 0x81 0x61 and 0x81 0x5D are three Chinese characters whose second bytes are
    // "A", "a" and "]". The third section line has no "]" of its own, so it is no section.
    writeBytes("[\x81\x41]\r\nk=1\r\n[x\x81\x5D]\r\nk=2\r\n[y\x81\x5D\r\nk=3\r\n");
    const QString upper = fromGbk("\x81\x41"), lower = fromGbk("\x81\x61"), bracket = fromGbk("\x81\x5D");
    EXPECT_EQ(profileSectionNames(ini()), (QStringList{upper, u'x' + bracket}));
    EXPECT_EQ(readProfileValue(ini(), upper, QStringLiteral("k"), QStringLiteral("d")), QStringLiteral("1"));
    EXPECT_EQ(readProfileValue(ini(), lower, QStringLiteral("k"), QStringLiteral("d")), QStringLiteral("d"));
    EXPECT_EQ(readProfileValue(ini(), u'x' + bracket, QStringLiteral("k"), QStringLiteral("d")), QStringLiteral("2"));

    EXPECT_TRUE(writeProfileValue(ini(), lower, QStringLiteral("k"), QStringLiteral("4")));
    EXPECT_EQ(profileSectionNames(ini()).size(), 3);
}

qint64 failHalfway(QIODevice &file, QByteArrayView bytes)
{
    file.write(bytes.data(), bytes.size() / 2);
    return -1;
}

qint64 writeAllButOne(QIODevice &file, QByteArrayView bytes) { return file.write(bytes.data(), bytes.size() - 1); }

TEST_F(ProfileTest, AWriteThatFailsLeavesTheOldFile)
{
    for (const auto write : {failHalfway, writeAllButOne}) {
        writeRaw(QStringLiteral("[张三]\r\n密码=1\r\n"));
        const QByteArray before = bytes();
        fileopstest::setWriteFunction(write);
        EXPECT_FALSE(writeProfileValue(ini(), QStringLiteral("王五"), QStringLiteral("密码"), QStringLiteral("9")));
        EXPECT_FALSE(writeProfileValue(ini(), QStringLiteral("张三"), QStringLiteral("密码"), QStringLiteral("2")));
        EXPECT_EQ(bytes(), before);
        EXPECT_EQ(files(), QStringList{QStringLiteral("login.ini")});
        fileopstest::setWriteFunction(nullptr);
    }
}

#ifdef Q_OS_LINUX
TEST_F(ProfileTest, AFullDiskLeavesTheOldFile)
{
    const QString disk = dir.filePath(QStringLiteral("disk"));
    ASSERT_TRUE(QDir().mkdir(disk));
    SmallDisk small(disk, 64);
    if (!small.mounted())
        GTEST_SKIP() << "mounting a small tmpfs is not permitted here";
    const QString file = disk + QStringLiteral("/login.ini");
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(writeProfileValue(file, QStringLiteral("用户") + QString::number(i), QStringLiteral("密码"), QString(20, u'x')));
    QFile in(file);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray before = in.readAll();
    in.close();

    small.fill(disk + QStringLiteral("/filler"));
    EXPECT_FALSE(writeProfileValue(file, QStringLiteral("王五"), QStringLiteral("密码"), QStringLiteral("9")));
    EXPECT_FALSE(writeProfileValue(file, QStringLiteral("用户3"), QStringLiteral("密码"), QStringLiteral("2")));
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    EXPECT_EQ(in.readAll(), before);
    in.close();
    EXPECT_EQ(QDir(disk).entryList(QDir::Files | QDir::Hidden), (QStringList{QStringLiteral("filler"), QStringLiteral("login.ini")}));

    // With room again the same write goes through.
    ASSERT_TRUE(QFile::remove(disk + QStringLiteral("/filler")));
    EXPECT_TRUE(writeProfileValue(file, QStringLiteral("王五"), QStringLiteral("密码"), QStringLiteral("9")));
    EXPECT_EQ(readProfileValue(file, QStringLiteral("王五"), QStringLiteral("密码"), QString()), QStringLiteral("9"));
}
#endif

TEST(BankSettings, APositionTravelsWithTheProgramFolder)
{
    QTemporaryDir dir;
    const QString oldRun = dir.filePath(QStringLiteral("旧位置/Tessary"));
    const QString user = QStringLiteral("张三");
    const QString oldBank = layout::bankPath(oldRun, user, QStringLiteral("第一章"));
    ASSERT_TRUE(QDir().mkpath(layout::bankFolder(oldRun, user)));
    ASSERT_TRUE(banksettings::saveStartQuestion(oldRun, user, oldBank, 7));

    // The whole folder moved: the section still names the old place.
    const QString newRun = dir.filePath(QStringLiteral("U盘/Tessary"));
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("U盘"))));
    ASSERT_TRUE(QDir().rename(oldRun, newRun));
    const QString newBank = layout::bankPath(newRun, user, QStringLiteral("第一章"));
    EXPECT_EQ(banksettings::readStartQuestion(newRun, user, newBank), QStringLiteral("7"));
    EXPECT_EQ(banksettings::readStartQuestion(newRun, user, layout::bankPath(newRun, user, QStringLiteral("第二章"))),
              QStringLiteral("1"));

    // Saving writes the full path of the new place; its own section wins from then on.
    ASSERT_TRUE(banksettings::saveStartQuestion(newRun, user, newBank, 9));
    EXPECT_EQ(banksettings::readStartQuestion(newRun, user, newBank), QStringLiteral("9"));

    // A file written on Windows names the bank with backslashes and a drive letter.
    const QString testUserIni = layout::jiluIniPath(newRun, QString());
    ASSERT_TRUE(writeProfileValue(testUserIni, QStringLiteral("E:\\Tessary\\tiku\\题库.edb"), QStringLiteral("上次题目"),
                                  QStringLiteral("4")));
    EXPECT_EQ(
        banksettings::readStartQuestion(newRun, QString(), layout::bankPath(newRun, QString(), QStringLiteral("题库"))),
        QStringLiteral("4"));
    // Only the bank's own path inside the folder matches, not a name that merely ends alike.
    EXPECT_EQ(
        banksettings::readStartQuestion(newRun, QString(), layout::bankPath(newRun, QString(), QStringLiteral("库"))),
        QStringLiteral("1"));
}

TEST(BankSettings, ThePositionSavedLastWinsWhereSeveralPlacesMatch)
{
    // The folder used in one place to question 3, moved and used to 5, then moved again: the third
    // place, and the first one again, continue from 5, the position saved last.
    QTemporaryDir dir;
    const QString user = QStringLiteral("张三");
    const QStringList places{dir.filePath(QStringLiteral("C盘/Tessary")), dir.filePath(QStringLiteral("D盘/Tessary")),
                             dir.filePath(QStringLiteral("第三处/Tessary"))};
    const auto bank = [&user](const QString &run) { return layout::bankPath(run, user, QStringLiteral("第一章")); };
    ASSERT_TRUE(QDir().mkpath(layout::bankFolder(places[0], user)));
    ASSERT_TRUE(banksettings::saveStartQuestion(places[0], user, bank(places[0]), 3));
    ASSERT_TRUE(banksettings::saveTimeLimit(places[0], user, bank(places[0]), 45));
    for (int i = 1; i < places.size(); ++i) {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(places[i]).path()));
        ASSERT_TRUE(QDir().rename(places[i - 1], places[i]));
        if (i == 1) {
            ASSERT_TRUE(banksettings::saveStartQuestion(places[1], user, bank(places[1]), 5));
        }
    }
    EXPECT_EQ(banksettings::readStartQuestion(places[2], user, bank(places[2])), QStringLiteral("5"));
    // Each key by its own order: the time limit was saved only in the first place.
    EXPECT_EQ(banksettings::readTimeLimit(places[2], user, bank(places[2])), QStringLiteral("45"));

    ASSERT_TRUE(QDir().rename(places[2], places[0]));
    EXPECT_EQ(banksettings::readStartQuestion(places[0], user, bank(places[0])), QStringLiteral("5"));
    ASSERT_TRUE(banksettings::saveStartQuestion(places[0], user, bank(places[0]), 8));
    EXPECT_EQ(banksettings::readStartQuestion(places[0], user, bank(places[0])), QStringLiteral("8"));
}

} // namespace
