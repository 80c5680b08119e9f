/*
 * Checks user names and passwords and keeps the login profile. A name must work as a folder name
 * and leave room for the longest path made inside it. A password must be storable as one profile
 * value. userFileState sorts the profile into usable, unreadable or damaged. addUser refuses to
 * add to a profile that is not usable, and checkLogin refuses any name with a non-empty
 * profileName when the profile is not usable. addRefusalText turns each AddResult into the message
 * the user sees.
 */
#include "userrules.h"

#include "codec.h"
#include "fileops.h"
#include "layout.h"
#include "profile.h"
#include "textrules.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace users {

namespace {

bool isForbiddenInName(QChar c)
{
    const char16_t u = c.unicode();
    // Control characters, DEL, the characters Windows forbids in file names, and the square
    // brackets are all refused.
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
    // A trailing space or dot is refused because Windows drops them from file names, so the folder
    // would not match the name.
    return last != u' ' && last != u'.' && !isReservedDeviceName(name);
}

bool isReservedDeviceName(QStringView name)
{
    // Windows judges the part before the first dot, without the spaces that end it.
    if (const qsizetype dot = name.indexOf(u'.'); dot >= 0)
        name = name.first(dot);
    // For "com1 .txt" the part before the dot is "com1 ", trimmed here to "com1", which the COM
    // check below matches.
    while (!name.isEmpty() && name.back() == u' ')
        name.chop(1);
    for (const QStringView device : {u"CON", u"PRN", u"AUX", u"NUL", u"CONIN$", u"CONOUT$"})
        if (text::equalsIgnoringAsciiCase(name, device))
            return true;
    if (name.size() != 4)
        return false;
    const QStringView port = name.first(3);
    if (!text::equalsIgnoringAsciiCase(port, u"COM") && !text::equalsIgnoringAsciiCase(port, u"LPT"))
        return false;
    const char16_t digit = name[3].unicode();
    // The superscript digits ¹ ² ³ count as well, so "COM¹" is reserved, while "COM10" already
    // fails the size check above.
    return (digit >= u'0' && digit <= u'9') || digit == u'¹' || digit == u'²' || digit == u'³';
}

bool fitsAsFolderName(QStringView name)
{
#ifdef Q_OS_WIN
    // On Windows the limit is counted in UTF-16 units; elsewhere it counts the bytes cFileName
    // gives, so a name that fits in characters may still be too long in bytes.
    return name.size() <= 255;
#else
    return text::cFileName(name.toString()).size() <= 255;
#endif
}

bool folderPathFits(const QString &runDir, const QString &name)
{
    // The longest path the program makes in a user's folder: a bank's rollback journal.
    const QString longest = layout::join(layout::bankFolder(runDir, name),
                                         QString(kBankNameRoom, u'x') + QStringLiteral(".edb-journal"));
#ifdef Q_OS_WIN
    // The journal name is padded to kBankNameRoom characters. Windows measures the absolute path
    // in UTF-16 units below 260, and other systems measure it in bytes below 4096.
    return QFileInfo(longest).absoluteFilePath().size() < 260;
#else
    return text::cFileName(QFileInfo(longest).absoluteFilePath()).size() < 4096;
#endif
}

bool isStorablePassword(QStringView password)
{
    // An empty password passes here; addUser refuses it earlier with its own message.
    if (password.contains(u'\r') || password.contains(u'\n'))
        return false;
    if (password.isEmpty())
        return true;
    auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    // Only a leading or trailing space or tab is refused; blanks inside the password are kept.
    return !blank(password.front()) && !blank(password.back());
}

QString storedPassword(const QString &loginIni, const QString &name)
{
    return readProfileValue(loginIni, name, QString::fromUtf16(kPasswordKey),
                            QString::fromUtf16(kDefaultPassword));
}

namespace {

// True when the bytes hold anything but a byte order mark, blanks and NULs (an empty file saved
// as UTF-16 holds only those).
bool holdsMoreThanBlanks(QByteArrayView bytes)
{
    // At most one leading mark is skipped: the first one that matches.
    for (const char *mark : {"\xEF\xBB\xBF", "\x84\x31\x95\x33", "\xFF\xFE", "\xFE\xFF"}) {
        if (bytes.startsWith(mark)) {
            bytes = bytes.sliced(qstrlen(mark));
            break;
        }
    }
    // A UTF-16 file of blanks has NUL bytes between its characters, so NULs count as blank here.
    for (const char c : bytes)
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != '\0')
            return true;
    return false;
}

// True when a user has a bank folder below the bank root (the test user's banks are files there).
bool userFoldersExist(const QString &runDir)
{
    return !QDir(layout::bankRoot(runDir)).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty();
}

} // namespace

UserFile userFileState(const QString &loginIni)
{
    if (!profileReadable(loginIni))
        return UserFile::Unreadable;
    const QFileInfo info(loginIni);
    // A missing file, or one in which the profile reader finds sections, is usable; only a
    // readable file with no sections is looked at further.
    if (!info.exists() || !profileSectionNames(loginIni).isEmpty())
        return UserFile::Usable;
    QFile file(loginIni);
    if (!file.open(QIODevice::ReadOnly))
        return UserFile::Unreadable;
    // A profile is small; more than this unread is no profile either.
    const QByteArray bytes = file.read(qint64(1) << 20);
    // A sectionless file that holds real content, or one whose bank root already has user folders,
    // is reported as damaged instead of being treated as an empty user list.
    if (holdsMoreThanBlanks(bytes) || userFoldersExist(info.path()))
        return UserFile::Damaged;
    return UserFile::Usable;
}

QString userFileRefusal(UserFile state)
{
    switch (state) {
    case UserFile::Usable:
        return QString();
    case UserFile::Unreadable:
        return QString::fromUtf16(kUnreadableLoginIni);
    case UserFile::Damaged:
        return QString::fromUtf16(kDamagedLoginIni);
    }
    return QString();
}

bool canCheckUser(const QString &loginIni, const QString &name)
{
    // A name with an empty profileName skips the file check and is always checkable.
    return profileName(name).isEmpty() || userFileState(loginIni) == UserFile::Usable;
}

bool checkLogin(const QString &loginIni, const QString &name, const QString &password)
{
    if (!canCheckUser(loginIni, name))
        return false;
    // An empty name skips the name checks and is compared straight against the stored password,
    // which falls back to kDefaultPassword.
    if (!name.isEmpty() && (!isSafeUserName(name) || !fitsAsFolderName(name)))
        return false;
    return storedPassword(loginIni, name) == password;
}

AddResult addUser(const QString &runDir, const QString &name, const QString &password, fileops::StorageCause *cause)
{
    const QString loginIni = layout::loginIniPath(runDir);
    if (name.isEmpty())
        return AddResult::NoName;
    if (password.isEmpty())
        return AddResult::NoPassword;
    // A device name is refused on every platform: the bank folder must survive a copy to Windows.
    if (isReservedDeviceName(name))
        return AddResult::ReservedName;
    if (!isSafeUserName(name))
        return AddResult::UnsafeName;
    if (!fitsAsFolderName(name) || !folderPathFits(runDir, name))
        return AddResult::NameTooLong;
    if (!isStorablePassword(password))
        return AddResult::UnstorablePassword;
    // The length is counted in GBK bytes (one for an ASCII letter, two for a Chinese character),
    // which matches what the refusal text tells the user.
    if (text::gbkByteLength(password) > kProfileValueMaxBytes)
        return AddResult::PasswordTooLong;
    // The profile is examined only after the cheaper checks on the name and password have passed.
    switch (userFileState(loginIni)) {
    case UserFile::Usable:
        break;
    case UserFile::Unreadable:
        return AddResult::Unreadable;
    case UserFile::Damaged:
        return AddResult::Damaged;
    }
    // login.ini keeps the name without its leading blanks: "  alice" would overwrite alice.
    if (profileSectionNames(loginIni).contains(profileName(name), Qt::CaseSensitive))
        return AddResult::Exists;
    // The cause is written only on a failed write; on any other result the caller's value stays
    // untouched.
    if (const fileops::WriteResult written = writeProfileValue(loginIni, name, QString::fromUtf16(kPasswordKey), password);
        !written) {
        if (cause)
            *cause = written.cause;
        return AddResult::WriteFailed;
    }
    return AddResult::Added;
}

QString addRefusalText(AddResult result, const QString &name, fileops::StorageCause cause)
{
    switch (result) {
    case AddResult::Added:
        return QString();
    case AddResult::NoName:
        return QStringLiteral("请输入用户名！");
    case AddResult::NoPassword:
        return QStringLiteral("请输入密码！");
    case AddResult::ReservedName:
        return QStringLiteral("CON、PRN、AUX、NUL、COM1、LPT1等是Windows的保留名称，不能用作用户名！");
    case AddResult::UnsafeName:
        return QStringLiteral("用户名不能包含 \\ / : * ? \" < > | [ ] 等字符，也不能以空格或“.”结尾！");
    case AddResult::NameTooLong:
        return QStringLiteral("用户名过长，无法用作文件夹名，请换个短一些的用户名！");
    case AddResult::UnstorablePassword:
        return QStringLiteral("密码不能以空格开头或结尾，也不能包含换行！");
    case AddResult::PasswordTooLong:
        return QStringLiteral("密码过长，请不要超过%1个字节（一个英文字母算一个，一个汉字算两个）！")
            .arg(kProfileValueMaxBytes);
    case AddResult::Exists:
        return QStringLiteral("用户名：") + name + QStringLiteral("\r\n已经存在请换个用户");
    case AddResult::Unreadable:
        return QString::fromUtf16(kUnreadableLoginIni);
    case AddResult::Damaged:
        return QString::fromUtf16(kDamagedLoginIni);
    case AddResult::WriteFailed:
        // When the cause is known it is added on its own line below the general message.
        return cause == fileops::StorageCause::None
                   ? QStringLiteral("保存用户信息出错！")
                   : QStringLiteral("保存用户信息出错！\r\n") + fileops::storageCauseText(cause);
    }
    return QString();
}

} // namespace users
