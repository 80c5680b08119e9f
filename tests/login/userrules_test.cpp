#include "login/userrules.h"
#include "store/layout.h"
#include "store/profile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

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

TEST(UserRules, AddUserRefusesInOrderAndWritesNothing)
{
    QTemporaryDir dir;
    const QString ini = layout::loginIniPath(dir.path());
    ASSERT_EQ(users::addUser(ini, QStringLiteral("alice"), QStringLiteral("Secret")), users::AddResult::Added);
    const QByteArray before = fileBytes(ini);

    using R = users::AddResult;
    struct Case {
        const char16_t *name;
        const char16_t *password;
        R result;
    };
    const Case cases[] = {
        {u"", u"", R::NoName},
        {u"a/b", u"", R::NoPassword},
        {u"../../x", u"pw", R::UnsafeName},
        {u"[x]", u" pw", R::UnsafeName},
        {u"carol", u"pw ", R::UnstorablePassword},
        {u"alice", u"other", R::Exists},
    };
    for (const Case &c : cases) {
        const QString name = QString::fromUtf16(c.name);
        EXPECT_EQ(users::addUser(ini, name, QString::fromUtf16(c.password)), c.result) << name.toStdString();
        EXPECT_FALSE(users::addRefusalText(c.result, name).isEmpty());
    }
    EXPECT_EQ(fileBytes(ini), before);
    EXPECT_EQ(users::addRefusalText(R::Exists, QStringLiteral("alice")),
              QStringLiteral("用户名：alice\r\n已经存在请换个用户"));
    EXPECT_EQ(users::addRefusalText(R::UnsafeName, QStringLiteral("a/b")),
              QStringLiteral("用户名不能包含 \\ / : * ? \" < > | [ ] 等字符，也不能以空格或“.”结尾！"));
}

TEST(UserRules, AddUserReportsAFailedWrite)
{
    QTemporaryDir dir;
    const QString ini = layout::loginIniPath(dir.path());
    ASSERT_TRUE(QDir().mkdir(ini)); // a folder where the file should be: it cannot be written
    EXPECT_EQ(users::addUser(ini, QStringLiteral("bob"), QStringLiteral("pw")), users::AddResult::WriteFailed);
    EXPECT_FALSE(users::addRefusalText(users::AddResult::WriteFailed, QStringLiteral("bob")).isEmpty());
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
    EXPECT_TRUE(users::checkLogin(ini, QString(), QString()));
    EXPECT_TRUE(users::checkLogin(ini, QStringLiteral("a b"), QString::fromUtf16(kDefaultPassword)));
}
