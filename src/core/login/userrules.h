#pragma once
// The rules behind logging in and adding users. A user name becomes a folder name below the
// program's bank folder and a section name in login.ini, so it must be safe as both.
#include "fileops.h"

#include <QString>
#include <QStringView>

namespace users {

// The login.ini key that holds a user's password.
inline constexpr char16_t kPasswordKey[] = u"密码";

// True when the name can serve as a folder name below the bank folder and as a login.ini section
// name: not empty; none of \ / : * ? " < > | (forbidden in file names on Windows), none of [ ]
// (they would break the section line), no control character (codes below 32 and 127); not
// ending in a space or a dot, which Windows drops from folder names (so "." and "..", or ".. ",
// would reach the parent folder, and "a." would be the folder of "a"); and not a device name of
// Windows (isReservedDeviceName). Spaces inside or in front of the name and any other
// character, Chinese ones among them, are fine. The rules hold on every platform: a bank folder
// must survive being copied to Windows.
bool isSafeUserName(QStringView name);

// True for the names Windows keeps for devices, which no file or folder can have: CON, PRN, AUX,
// NUL, CONIN$, CONOUT$, COM0..COM9 and LPT0..LPT9 (also with the superscript digits ¹ ² ³), in
// any letter case, alone or before an extension ("con.txt", "Nul .tar.gz").
bool isReservedDeviceName(QStringView name);

// True when the name fits as one folder name on this platform: at most 255 UTF-16 units on
// Windows, at most 255 bytes of UTF-8 elsewhere.
bool fitsAsFolderName(QStringView name);

// True when the user's bank folder below runDir leaves room, within the platform's longest path
// (260 UTF-16 units with the closing NUL on Windows, 4096 bytes elsewhere), for a bank with a
// name of kBankNameRoom characters and its journal file beside it.
bool folderPathFits(const QString &runDir, const QString &name);
inline constexpr int kBankNameRoom = 20;

// True when login.ini can keep the password exactly as typed: its values lose surrounding spaces
// and tabs when read, and a line break would end the entry.
bool isStorablePassword(QStringView password);

// The password login.ini holds for the user: kDefaultPassword for a name it has no password for,
// and empty text for an empty name or one made only of leading blanks (the test user's case).
QString storedPassword(const QString &loginIni, const QString &name);

// True when the name and password log in: the stored password equals the typed one exactly
// (letter case counts). An empty name with an empty password is the test user; a non-empty name
// that is not safe (isSafeUserName) or too long for a folder (fitsAsFolderName) never logs in.
bool checkLogin(const QString &loginIni, const QString &name, const QString &password);

enum class AddResult {
    Added,
    NoName,             // the name is empty
    NoPassword,         // the password is empty
    ReservedName,       // a device name of Windows (isReservedDeviceName)
    UnsafeName,         // isSafeUserName refuses it for another reason
    NameTooLong,        // fitsAsFolderName or folderPathFits refuses it
    UnstorablePassword, // isStorablePassword refuses it
    PasswordTooLong,    // longer than a read of login.ini returns (kProfileValueMaxBytes)
    Exists,             // a section of exactly that name exists already
    Unreadable,         // login.ini exists but cannot be read: it would be taken for empty
    Damaged,            // login.ini reads as no users where it must hold some (userFileState)
    WriteFailed,        // login.ini could not be written
};

// "无法读取用户信息文件login.ini！": login.ini exists but cannot be read (no permission, held by
// another program); a named user neither logs in nor is added then, since every password would
// read as the default.
inline constexpr char16_t kUnreadableLoginIni[] = u"无法读取用户信息文件login.ini！";
// "用户信息文件login.ini已损坏，读不出任何用户！": login.ini can be read but names no user where it
// must hold some. Read as "no users", every user would log in with the default password.
inline constexpr char16_t kDamagedLoginIni[] = u"用户信息文件login.ini已损坏，读不出任何用户！";

// Whether login.ini can tell the users apart: Unreadable when it exists but cannot be read (no
// permission, held by another program, a folder in its place); Damaged when it names no section
// but holds more than blanks (random bytes, a file of another kind), or is empty while users'
// bank folders exist beside the test user's banks; Usable otherwise, a missing file among them.
enum class UserFile { Usable, Unreadable, Damaged };
UserFile userFileState(const QString &loginIni);
// The message that says why no named user can log in or be added; empty for Usable.
QString userFileRefusal(UserFile state);

// False when a named user must be refused because login.ini is not Usable; the test user (the
// empty name) needs no login.ini.
bool canCheckUser(const QString &loginIni, const QString &name);

// Adds a user to the login.ini of the run directory, checking in this order: name given,
// password given, name not a device name, name safe, name short enough for a folder, password storable and not too long,
// login.ini usable (readable and not damaged), name not yet present (compared exactly, so a name that differs only in letter case is added,
// and the file then replaces the password of the existing section). Only Added changes the file.
// When the write fails and cause is given, it receives what the system said stopped it.
AddResult addUser(const QString &runDir, const QString &name, const QString &password,
                  fileops::StorageCause *cause = nullptr);

// The message that tells the user why addUser refused, a failed write with its cause on a line of
// its own where the system told one; empty for Added.
QString addRefusalText(AddResult result, const QString &name,
                       fileops::StorageCause cause = fileops::StorageCause::None);

} // namespace users
