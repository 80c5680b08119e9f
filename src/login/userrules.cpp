#include "userrules.h"

#include "store/profile.h"

namespace users {

namespace {

bool isForbiddenInName(QChar c)
{
    const char16_t u = c.unicode();
    return u < 32 || u == 127 || QStringView(u"\\/:*?\"<>|[]").contains(c);
}

} // namespace

bool isSafeUserName(QStringView name)
{
    if (name.isEmpty())
        return false;
    for (const QChar c : name)
        if (isForbiddenInName(c))
            return false;
    const QChar last = name.back();
    return last != u' ' && last != u'.';
}

bool isStorablePassword(QStringView password)
{
    if (password.contains(u'\r') || password.contains(u'\n'))
        return false;
    if (password.isEmpty())
        return true;
    auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    return !blank(password.front()) && !blank(password.back());
}

QString storedPassword(const QString &loginIni, const QString &name)
{
    return readProfileValue(loginIni, name, QString::fromUtf16(kPasswordKey),
                            QString::fromUtf16(kDefaultPassword));
}

bool checkLogin(const QString &loginIni, const QString &name, const QString &password)
{
    if (!name.isEmpty() && !isSafeUserName(name))
        return false;
    return storedPassword(loginIni, name) == password;
}

AddResult addUser(const QString &loginIni, const QString &name, const QString &password)
{
    if (name.isEmpty())
        return AddResult::NoName;
    if (password.isEmpty())
        return AddResult::NoPassword;
    if (!isSafeUserName(name))
        return AddResult::UnsafeName;
    if (!isStorablePassword(password))
        return AddResult::UnstorablePassword;
    // login.ini keeps the name without its leading blanks: "  alice" would overwrite alice.
    if (profileSectionNames(loginIni).contains(profileName(name), Qt::CaseSensitive))
        return AddResult::Exists;
    if (!writeProfileValue(loginIni, name, QString::fromUtf16(kPasswordKey), password))
        return AddResult::WriteFailed;
    return AddResult::Added;
}

QString addRefusalText(AddResult result, const QString &name)
{
    switch (result) {
    case AddResult::Added:
        return QString();
    case AddResult::NoName:
        return QStringLiteral("请输入用户名！");
    case AddResult::NoPassword:
        return QStringLiteral("请输入密码！");
    case AddResult::UnsafeName:
        return QStringLiteral("用户名不能包含 \\ / : * ? \" < > | [ ] 等字符，也不能以空格或“.”结尾！");
    case AddResult::UnstorablePassword:
        return QStringLiteral("密码不能以空格开头或结尾，也不能包含换行！");
    case AddResult::Exists:
        return QStringLiteral("用户名：") + name + QStringLiteral("\r\n已经存在请换个用户");
    case AddResult::WriteFailed:
        return QStringLiteral("保存用户信息出错！");
    }
    return QString();
}

} // namespace users
