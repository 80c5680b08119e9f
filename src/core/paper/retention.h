#pragma once
// The chance of recall today's study aims at ("目标记忆率"), as the set-up window takes it: a
// percentage typed into its field in the 今日复习 group, checked as the field is left and
// remembered per bank in the user's jilu.ini beside the day's new questions. Every run's marking
// schedules with it (PaperState::desiredRetention): a higher aim brings questions back sooner.
#include "fileops.h"

#include <QString>

#include <optional>

namespace retention {

inline constexpr int kDefault = 90;
inline constexpr int kMin = 70;
inline constexpr int kMax = 97;

// The percentage a typed text asks for: kMin to kMax; nullopt for anything else (empty, out of
// range, not a whole number; a "%" after the number is allowed).
std::optional<int> parse(const QString &typed);

// "目标记忆率应在70%到97%之间！".
QString outOfRangeMessage();

// The percentage the field shows for a bank: the one last set on it, kDefault when none is saved
// or the saved value is one the field would refuse.
int saved(const QString &runDir, const QString &user, const QString &bankPath);
// Remembers the percentage set on the bank; not written when jilu.ini could not be written (the
// result says why).
fileops::WriteResult save(const QString &runDir, const QString &user, const QString &bankPath, int percent);
// What the user is told then: the study uses it now, but it is not offered next time.
QString notSavedMessage(fileops::StorageCause cause);

} // namespace retention
