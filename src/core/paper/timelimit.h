#pragma once
// The exam's time limit as the set-up window takes it: minutes typed into "考试时间（分钟）",
// checked before an exam starts and remembered per bank in the user's jilu.ini. The exam window
// reads the accepted limit from PaperState::timeLimitMinutes.
#include "fileops.h"

#include <QString>

#include <optional>

namespace timelimit {

inline constexpr int kMaxMinutes = 600;

// The limit a typed text asks for: 0 (no limit) for an empty text or 0, the number for 1 to
// kMaxMinutes; nullopt for anything else (negative, too long, not a whole number).
std::optional<int> parse(const QString &typed);

// "考试时间应在1到600分钟之间！".
QString outOfRangeMessage();

// The text the field shows for a bank: the limit last used on it, empty when none (or 0).
QString savedText(const QString &runDir, const QString &user, const QString &bankPath);
// Remembers the limit used on the bank; not written when jilu.ini could not be written (the
// result says why).
fileops::WriteResult save(const QString &runDir, const QString &user, const QString &bankPath, int minutes);
// What the user is told then: the exam goes on, but the limit is not offered next time.
QString notSavedMessage(fileops::StorageCause cause);

} // namespace timelimit
