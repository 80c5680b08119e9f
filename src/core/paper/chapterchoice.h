#pragma once
// The chapter the set-up window restricts 模拟练习, 参加考试 and 今日复习 to, as its combo offers
// it: "全部章节" first, then the bank's chapters in the order they first occur, each with its
// question count. The choice is remembered per bank in the user's jilu.ini ("章节").
#include "fileops.h"
#include "notesstore.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace chapterchoice {

// "全部章节".
QString wholeBankText();
// "第一章 总则（120题）".
QString itemText(const notesstore::ChapterCount &chapter);
// The combo's items: wholeBankText(), then one per chapter.
QStringList items(const std::vector<notesstore::ChapterCount> &chapters);

// The combo index of a chapter name: 0 (the whole bank) for an empty name or one the bank no
// longer has.
int indexOf(const std::vector<notesstore::ChapterCount> &chapters, const QString &name);
// The chapter name of a combo index; empty for the whole bank.
QString nameAt(const std::vector<notesstore::ChapterCount> &chapters, int index);

// The chapter last chosen on the bank, and remembering a choice.
QString saved(const QString &runDir, const QString &user, const QString &bankPath);
fileops::WriteResult save(const QString &runDir, const QString &user, const QString &bankPath, const QString &name);
// "章节没能保存，下次需要重新选择。" and the cause.
QString notSavedMessage(fileops::StorageCause cause);

} // namespace chapterchoice
