#pragma once
// The settings the user's jilu.ini keeps for each bank, under the bank's full path: where
// sequential practice last stopped ("上次题目"), the exam time limit last used ("考试时间") and the
// number of new questions a day's study brings in ("每日新题"), the retention its schedule aims at
// ("目标记忆率") and the chapter chosen ("章节").
// The program folder may be moved or copied whole (another drive letter, a USB stick on another
// machine): a value saved under the folder's old place is still found by the bank's path inside
// the program folder (tiku/user/bank.edb, with either slash).
#include "fileops.h"
#include "nativepath.h"

#include <QString>

namespace banksettings {

// The saved start position as text, "1" when none is saved.
QString readStartQuestion(const QString &runDir, const QString &user, const QString &bankPath,
                          text::PathStyle style = text::kNativePathStyle);

// Saves position under the bank's full path as the platform writes it (text::nativePath); the
// file's other entries keep their bytes.
fileops::WriteResult saveStartQuestion(const QString &runDir, const QString &user, const QString &bankPath,
                                       int position);

// The exam time limit last used on the bank ("考试时间", minutes, beside "上次题目"), found the
// same way; empty when none is saved. Readers that do not know the key pass it by.
QString readTimeLimit(const QString &runDir, const QString &user, const QString &bankPath);
fileops::WriteResult saveTimeLimit(const QString &runDir, const QString &user, const QString &bankPath, int minutes);

// The day's number of new questions ("每日新题"), found the same way; empty when none is saved.
QString readDailyNew(const QString &runDir, const QString &user, const QString &bankPath);
fileops::WriteResult saveDailyNew(const QString &runDir, const QString &user, const QString &bankPath, int count);

// The desired retention today's study aims at ("目标记忆率", a percentage), found the same way;
// empty when none is saved.
QString readRetention(const QString &runDir, const QString &user, const QString &bankPath);
fileops::WriteResult saveRetention(const QString &runDir, const QString &user, const QString &bankPath, int percent);

// The chapter the exam, mock practice and today's study were last restricted to ("章节"), found
// the same way; empty for the whole bank or when none is saved.
QString readChapter(const QString &runDir, const QString &user, const QString &bankPath);
fileops::WriteResult saveChapter(const QString &runDir, const QString &user, const QString &bankPath,
                                 const QString &chapter);

} // namespace banksettings
