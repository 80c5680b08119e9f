#pragma once
// Where the program keeps its files, all below the run directory (the executable's folder).
#include <QString>

namespace layout {

// run directory + "/tiku": the test user's banks.
QString bankRoot(const QString &runDir);
// The folder of a user's banks: bankRoot for the test user (empty name), bankRoot/user otherwise.
QString bankFolder(const QString &runDir, const QString &user);
// The bank file of a bank named `bank` for `user`.
QString bankPath(const QString &runDir, const QString &user, const QString &bank);
// run directory + "/login.ini".
QString loginIniPath(const QString &runDir);
// The last-question profile: run directory + "/jilu.ini" for the test user,
// bankFolder + "/jilu.ini" for a logged-in user.
QString jiluIniPath(const QString &runDir, const QString &user);
// Joins a folder and a name with the platform's separator.
QString join(const QString &folder, const QString &name);

inline constexpr char16_t bankSuffix[] = u".edb";
inline constexpr char16_t bankPattern[] = u"*.edb";

} // namespace layout
