#include "login/userrules.h"
#include "layout.h"
#include "profile.h"
#include "support/corefixtures.h"

#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(UserRules, SafeUserNames)
{
    struct Case {
        const char16_t *name;
        bool safe;
    };
    const Case cases[] = {
        {u"bob", true},
        {u"张三", true},
        {u"a b", true},
        {u"  bob", true}, // leading spaces: login reads the section without them
        {u"a.b", true},
        {u"..a", true},
        {u"O'Neil-2", true},
        {u"", false},
        {u".", false},
        {u"..", false},
        {u"...", false},
        {u".. ", false},
        {u"a.", false},
        {u"bob ", false},
        {u"   ", false},
        {u"../../x", false},
        {u"a/b", false},
        {u"a\\b", false},
        {u"c:", false},
        {u"a*", false},
        {u"a?", false},
        {u"a\"b", false},
        {u"<a>", false},
        {u"a|b", false},
        {u"[a", false},
        {u"a]", false},
        {u"a\r\nb", false},
        {u"a\tb", false},
        {u"a\x1f", false},
        {u"a\x7f", false},
        // Windows device names, with any extension and in any case
        {u"CON", false},
        {u"con", false},
        {u"Aux.txt", false},
        {u"nul.tar.gz", false},
        {u"prn .log", false},
        {u"COM1", false},
        {u"lpt9.x", false},
        {u"COM0", false},
        {u"com\u00B9", false},
        {u"LPT\u00B3", false},
        {u"CONOUT$", false},
        {u"console", true},
        {u"COM10", true},
        {u"LPT", true},
        {u"COMA", true},
        {u"a.con", true},
        {u"xnul", true},
        {u"\uFF23\uFF2F\uFF2E", true}, // full-width letters are other characters
    };
    for (const Case &c : cases) {
        const QString name = QString::fromUtf16(c.name);
        EXPECT_EQ(users::isSafeUserName(name), c.safe) << name.toStdString();
    }
}

TEST(UserRules, StorablePasswords)
{
    struct Case {
        const char16_t *password;
        bool storable;
    };
    const Case cases[] = {
        {u"Secret", true}, {u"a b", true}, {u"密码[1]=2", true}, {u"", true},
        {u" x", false},    {u"x ", false}, {u"\tx", false},     {u"a\nb", false}, {u"a\rb", false},
    };
    for (const Case &c : cases) {
        const QString password = QString::fromUtf16(c.password);
        EXPECT_EQ(users::isStorablePassword(password), c.storable) << password.toStdString();
    }
}

TEST(UserRules, FolderNameLengths)
{
#ifdef Q_OS_WIN
    const bool windows = true;
#else
    const bool windows = false;
#endif
    struct Case {
        QString name;
        bool fits;
    };
    const Case cases[] = {
        {QString(255, u'a'), true},
        {QString(256, u'a'), false},
        {QString(85, u'长'), true},               // 255 bytes of UTF-8
        {QString(86, u'长'), windows},            // 258 bytes, 86 UTF-16 units
        {QString(100, u'长'), windows},
        {QStringLiteral("😀").repeated(63), true}, // 252 bytes
        {QStringLiteral("😀").repeated(64), windows}, // 256 bytes, 128 UTF-16 units
    };
    for (const Case &c : cases)
        EXPECT_EQ(users::fitsAsFolderName(c.name), c.fits) << c.name.size();

    QTemporaryDir dir;
    EXPECT_TRUE(users::folderPathFits(dir.path(), QString(200, u'a')));
    // A run directory so deep that no user folder below it could hold a bank.
    const QString deep = dir.path() + QStringLiteral("/d").repeated(2100);
    EXPECT_FALSE(users::folderPathFits(deep, QStringLiteral("bob")));
    EXPECT_EQ(users::addUser(deep, QStringLiteral("bob"), QStringLiteral("pw")), users::AddResult::NameTooLong);
}

TEST(UserRules, AddUserRefusesInOrderAndWritesNothing)
{
    QTemporaryDir dir;
    const QString ini = layout::loginIniPath(dir.path());
    ASSERT_EQ(users::addUser(dir.path(), QStringLiteral("alice"), QStringLiteral("Secret")), users::AddResult::Added);
    const QByteArray before = fileBytes(ini);

    using R = users::AddResult;
    struct Case {
        QString name;
        QString password;
        R result;
    };
    const QString longest(kProfileValueMaxBytes, u'x');
    const Case cases[] = {
        {QString(), QString(), R::NoName},
        {QStringLiteral("a/b"), QString(), R::NoPassword},
        {QStringLiteral("../../x"), QStringLiteral("pw"), R::UnsafeName},
        {QStringLiteral("[x]"), QStringLiteral(" pw"), R::UnsafeName},
        {QStringLiteral("con.txt"), QStringLiteral("pw"), R::ReservedName},
        {QStringLiteral("CON"), QStringLiteral("pw"), R::ReservedName},
        {QStringLiteral("Lpt1"), QStringLiteral("pw"), R::ReservedName},
        {QStringLiteral("nul .tar.gz"), QStringLiteral("pw"), R::ReservedName},
        {QStringLiteral("com9."), QStringLiteral("pw"), R::ReservedName},
        {QStringLiteral("aux*"), QStringLiteral("pw"), R::UnsafeName},
        {QString(256, u'a'), QStringLiteral("pw"), R::NameTooLong},
        {QStringLiteral("carol"), QStringLiteral("pw "), R::UnstorablePassword},
        {QStringLiteral("carol"), longest + u'x', R::PasswordTooLong},
        {QStringLiteral("carol"), QString(kProfileValueMaxBytes / 2, u'密') + u'密', R::PasswordTooLong},
        {QStringLiteral("alice"), QStringLiteral("other"), R::Exists},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(users::addUser(dir.path(), c.name, c.password), c.result) << c.name.toStdString();
        EXPECT_FALSE(users::addRefusalText(c.result, c.name).isEmpty());
    }
    EXPECT_EQ(fileBytes(ini), before);
    EXPECT_EQ(users::addRefusalText(R::Exists, QStringLiteral("alice")),
              QStringLiteral("用户名：alice\r\n已经存在请换个用户"));
    EXPECT_EQ(users::addRefusalText(R::UnsafeName, QStringLiteral("a/b")),
              QStringLiteral("用户名不能包含 \\ / : * ? \" < > | [ ] 等字符，也不能以空格或“.”结尾！"));
    EXPECT_EQ(users::addRefusalText(R::ReservedName, QStringLiteral("con.txt")),
              QStringLiteral("CON、PRN、AUX、NUL、COM1、LPT1等是Windows的保留名称，不能用作用户名！"));
    EXPECT_EQ(users::addRefusalText(R::PasswordTooLong, QStringLiteral("carol")),
              QStringLiteral("密码过长，请不要超过10239个字节（一个英文字母算一个，一个汉字算两个）！"));

    // The longest password a read returns whole is taken and logs in.
    for (const QString &password : {longest, QString(QString(kProfileValueMaxBytes / 2, u'密') + u'x')}) {
        ASSERT_EQ(users::addUser(dir.path(), QStringLiteral("dave") + QString::number(password.size()), password), R::Added);
        EXPECT_TRUE(users::checkLogin(ini, QStringLiteral("dave") + QString::number(password.size()), password));
    }
}

TEST(UserRules, AddUserReportsAFailedWrite)
{
    QTemporaryDir dir;
    const QString gone = dir.filePath(QStringLiteral("没有的文件夹")); // nowhere to write login.ini
    EXPECT_EQ(users::addUser(gone, QStringLiteral("bob"), QStringLiteral("pw")), users::AddResult::WriteFailed);
    EXPECT_EQ(users::addRefusalText(users::AddResult::WriteFailed, QStringLiteral("bob")), QStringLiteral("保存用户信息出错！"));
}

TEST(UserRules, AnUnreadableLoginIniLetsNoNamedUserInAndAddsNone)
{
    // Read as empty, every listed user would log in with the default password.
    QTemporaryDir dir;
    const QString ini = layout::loginIniPath(dir.path());
    ASSERT_TRUE(QDir().mkdir(ini)); // there, but no file that can be read
    const QString unreadable = QStringLiteral("无法读取用户信息文件login.ini！");
    EXPECT_FALSE(users::canCheckUser(ini, QStringLiteral("bob")));
    EXPECT_FALSE(users::checkLogin(ini, QStringLiteral("bob"), QString::fromUtf16(kDefaultPassword)));
    EXPECT_EQ(users::addUser(dir.path(), QStringLiteral("bob"), QStringLiteral("pw")), users::AddResult::Unreadable);
    EXPECT_EQ(users::addRefusalText(users::AddResult::Unreadable, QStringLiteral("bob")), unreadable);
    // The test user needs no login.ini.
    EXPECT_TRUE(users::canCheckUser(ini, QString()));
    EXPECT_TRUE(users::checkLogin(ini, QString(), QString()));
}

TEST(UserRules, ALoginIniThatNamesNoUserWhereItMustIsDamaged)
{
    // Read as "no users", alice would log in to her banks with the default password.
    QByteArray garbage;
    for (int i = 0; i < 300; ++i)
        garbage.append(char((i * 37 + 11) % 256 == '[' ? 'x' : (i * 37 + 11) % 256));
    struct Case {
        const char *what;
        QByteArray bytes;
        bool userFolder;
        users::UserFile state;
    } cases[] = {
        {"random bytes", garbage, false, users::UserFile::Damaged},
        {"empty beside a user's folder", QByteArray(), true, users::UserFile::Damaged},
        {"a byte order mark beside a user's folder", "\xEF\xBB\xBF", true, users::UserFile::Damaged},
        {"empty, nobody added yet", QByteArray(), false, users::UserFile::Usable},
        {"blank lines saved as UTF-8", "\xEF\xBB\xBF\r\n\r\n", false, users::UserFile::Usable},
        {"a user", "[alice]\r\n\xC3\xDC\xC2\xEB=secret\r\n", true, users::UserFile::Usable},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString ini = layout::loginIniPath(dir.path());
        QFile written(ini);
        ASSERT_TRUE(written.open(QIODevice::WriteOnly));
        ASSERT_EQ(written.write(c.bytes), c.bytes.size());
        written.close();
        if (c.userFolder) {
            ASSERT_TRUE(QDir().mkpath(layout::bankFolder(dir.path(), QStringLiteral("alice"))));
        }
        EXPECT_EQ(users::userFileState(ini), c.state);
        const bool damaged = c.state == users::UserFile::Damaged;
        EXPECT_EQ(users::canCheckUser(ini, QStringLiteral("alice")), !damaged);
        EXPECT_EQ(users::checkLogin(ini, QStringLiteral("alice"), QString::fromUtf16(kDefaultPassword)),
                  !damaged && !c.bytes.startsWith('['));
        EXPECT_TRUE(users::checkLogin(ini, QString(), QString())); // the test user still works
        if (!damaged)
            continue;
        EXPECT_EQ(users::userFileRefusal(c.state), QStringLiteral("用户信息文件login.ini已损坏，读不出任何用户！"));
        EXPECT_EQ(users::addUser(dir.path(), QStringLiteral("bob"), QStringLiteral("pw")), users::AddResult::Damaged);
        EXPECT_EQ(users::addRefusalText(users::AddResult::Damaged, QStringLiteral("bob")), users::userFileRefusal(c.state));
        EXPECT_EQ(fileBytes(ini), c.bytes); // nothing written over it
    }
}

TEST(UserRules, UnsafeNamesNeverLogInEvenWhenListed)
{
    QTemporaryDir dir;
    const QString ini = layout::loginIniPath(dir.path());
    // A hand-edited file may list a name the program would never add.
    ASSERT_TRUE(writeProfileValue(ini, QStringLiteral("../x"), QStringLiteral("密码"), QStringLiteral("1")));
    EXPECT_FALSE(users::checkLogin(ini, QStringLiteral("../x"), QStringLiteral("1")));
    EXPECT_FALSE(users::checkLogin(ini, QStringLiteral("a/b"), QString::fromUtf16(kDefaultPassword)));
    EXPECT_FALSE(users::checkLogin(ini, QStringLiteral("   "), QString()));
    EXPECT_FALSE(users::checkLogin(ini, QStringLiteral("Con"), QString::fromUtf16(kDefaultPassword)));
    ASSERT_TRUE(writeProfileValue(ini, QStringLiteral("lpt1.txt"), QStringLiteral("密码"), QStringLiteral("1")));
    EXPECT_FALSE(users::checkLogin(ini, QStringLiteral("lpt1.txt"), QStringLiteral("1")));
    EXPECT_FALSE(users::checkLogin(ini, QString(256, u'a'), QString::fromUtf16(kDefaultPassword)));
    EXPECT_TRUE(users::checkLogin(ini, QString(), QString()));
    EXPECT_TRUE(users::checkLogin(ini, QStringLiteral("a b"), QString::fromUtf16(kDefaultPassword)));
}

TEST(UserRules, LoginIniSavedByOtherEditors)
{
    const QString users = QStringLiteral("[alice]\r\n密码=Secret\r\n[张三]\r\n密码=1\r\n");
    struct Case {
        const char *encoding;
        QByteArray start;
        QString text;
    };
    const Case cases[] = {
        {"UTF-8", QByteArray("\xEF\xBB\xBF"), users},
        {"GB18030", QByteArray("\x84\x31\x95\x33"), users},
        {"UTF-16LE", QByteArray("\xFF\xFE"), users}, // Notepad's "Unicode"
        {"UTF-16BE", QByteArray("\xFE\xFF"), users},
        // No mark, and a byte GB18030 has no character for (the euro sign of code page 936).
        {"GB18030", QByteArray("[alice]\r\n\xC3\xDC\xC2\xEB=Secret\r\n[\x80]\r\n"), QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.encoding);
        QTemporaryDir dir;
        const QString ini = layout::loginIniPath(dir.path());
        QStringEncoder encoder(c.encoding);
        const QByteArray original = c.start + QByteArray(encoder.encode(c.text));
        {
            QFile f(ini);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(original);
        }
        EXPECT_EQ(profileSectionNames(ini).value(0), QStringLiteral("alice"));
        EXPECT_TRUE(users::checkLogin(ini, QStringLiteral("alice"), QStringLiteral("Secret")));
        EXPECT_EQ(users::addUser(dir.path(), QStringLiteral("alice"), QStringLiteral("x")), users::AddResult::Exists);
        EXPECT_EQ(users::addUser(dir.path(), QStringLiteral("bob"), QStringLiteral("pw")), users::AddResult::Added);
        EXPECT_TRUE(users::checkLogin(ini, QStringLiteral("bob"), QStringLiteral("pw")));
        EXPECT_EQ(fileBytes(ini), original + QByteArray(encoder.encode(QStringLiteral("[bob]\r\n密码=pw\r\n"))));
    }
}
