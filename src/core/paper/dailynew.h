#pragma once
// The number of new questions a day's study brings in, as the set-up window takes it: typed into
// "每日新题", checked before "今日复习" starts and remembered per bank in the user's jilu.ini
// beside the exam's time limit.
#include "fileops.h"

#include <QString>

#include <optional>

namespace dailynew {

inline constexpr int kDefault = 20;
inline constexpr int kMax = 500;

// The number a typed text asks for: 0 to kMax; nullopt for anything else (empty, negative, too
// large, not a whole number).
std::optional<int> parse(const QString &typed);

// "每日新题应在0到500题之间！".
QString outOfRangeMessage();

// The text the field shows for a bank: the number last used on it, kDefault when none is saved
// or the saved value is one the field would refuse.
QString savedText(const QString &runDir, const QString &user, const QString &bankPath);
// Remembers the number used on the bank; not written when jilu.ini could not be written (the
// result says why).
fileops::WriteResult save(const QString &runDir, const QString &user, const QString &bankPath, int count);
// What the user is told then: the study goes on, but the number is not offered next time.
QString notSavedMessage(fileops::StorageCause cause);

} // namespace dailynew
