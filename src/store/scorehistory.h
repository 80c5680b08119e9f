#pragma once
// The score history a bank keeps of the runs on it: one entry per hand-in, in a table of its own
// beside the records. The table is made with the first entry, in the same transaction, which also
// marks the bank as one of the history version.
#include <QDateTime>
#include <QString>

#include <vector>

class BankStore;

namespace scorehistory {

// The history table as the bank's schema holds it, and the format version of a bank that has
// one. A bank gains both with its first entry; one of a later version is refused by the store.
inline constexpr char kTableSql[] =
    "CREATE TABLE tessary_history(id INTEGER PRIMARY KEY, taken TEXT NOT NULL, kind INTEGER NOT NULL, "
    "questions INTEGER NOT NULL, answered INTEGER NOT NULL, correct INTEGER NOT NULL, rate REAL NOT NULL, "
    "seconds INTEGER NOT NULL)";
inline constexpr char kHistoryVersion[] = "3";

// The kind of run an entry records; the numbers are stored.
enum class RunKind { Exam = 0, MockPractice = 1, SequentialPractice = 2, WrongQuestionPractice = 3 };

// "考试", "模拟练习", "顺序练习", "错题练习".
QString kindName(RunKind kind);

struct Entry {
    QDateTime when; // local date and time, to the second
    RunKind kind = RunKind::Exam;
    int questionCount = 0;
    int answered = 0;
    int right = 0;
    double rate = 0; // percent, as the result window shows it
    int seconds = 0; // time used by the exam clock
};

// Appends an entry to the history of the store's current bank, making the table first when the
// bank has none; both in one durable commit. False, the bank unchanged, when it cannot be written.
bool append(BankStore &store, const Entry &entry);

// Every entry of the current bank's history, newest first (the order they were recorded in,
// reversed). Empty when there is no bank, no history yet, or it cannot be read.
std::vector<Entry> entries(BankStore &store);

} // namespace scorehistory
