#pragma once
// The score history a bank keeps of the runs on it: one entry per hand-in, in a table of its own
// beside the records. The table comes with the bank format that holds it (bankschema.h): a bank
// of an older format is brought to it by the first entry, in the same transaction.
#include "runkind.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

class BankStore;

namespace scorehistory {

using ::RunKind;

// "考试", "模拟练习", "顺序练习", "错题练习", "收藏练习", "今日复习".
QString kindName(RunKind kind);

struct Entry {
    QDateTime when; // local date and time, to the second
    RunKind kind = RunKind::Exam;
    int questionCount = 0;
    int answered = 0;
    int right = 0;
    double rate = 0; // percent, as the result window shows it
    int seconds = 0; // time used by the exam clock
    // Questions of the bank mastered when the entry was recorded (learningstore.h); none for an
    // entry written without the learning record (by an older release, or before it existed).
    std::optional<int> mastered;
    // The chapter the run was restricted to; empty for the whole bank (and for every entry an
    // older release wrote).
    QString chapter;
};

// Appends an entry to the history of the store's current bank in one durable commit. A bank of an
// older format is first brought to the one with the history (to the one with the learning record
// when the entry carries a mastered count, to the one with chapters when it names one), in a step
// of its own that stays even when the entry then fails. False, no entry written and the store's lastErrorText telling why, when it cannot
// be written.
[[nodiscard]] bool append(BankStore &store, const Entry &entry);

// Every entry of the current bank's history, newest first (the order they were recorded in,
// reversed); empty when there is no history yet. nullopt when there is no bank or the history
// cannot be read whole (damage): a part is never shown as the whole.
std::optional<std::vector<Entry>> entries(BankStore &store);

// What the history window shows for an entry's chapter: its name, "全部" for the whole bank.
QString chapterText(const Entry &entry);

// "题库文件已损坏：成绩记录无法读取".
QString damagedText();

} // namespace scorehistory
