#pragma once
// The paper of one run: the questions drawn for it, their answers, and the exam clock. A draw
// makes it; the run (PaperRun) owns it from its opening to its hand-in.
#include "onebasedarray.h"
#include "runkind.h"

#include <QString>

// The text an unanswered question holds instead of answer letters.
inline constexpr char16_t kUnanswered[] = u"未作答";

struct PaperState {
    RunKind kind = RunKind::Exam;
    int questionCount = 0;  // N, questions in the paper
    OneBasedArray<int> questionRecords;    // bank record numbers; sized to the bank's record count
    OneBasedArray<QString> correctAnswers; // "答案" of each paper question; N entries
    OneBasedArray<QString> userAnswers;    // answer letters or "未作答"; N entries
    int currentIndex = 0;   // 1-based position of the question on show
    // An exam's time limit in minutes, as the set-up window accepted it (1..600); 0: no limit,
    // the clock counts up. Every draw clears it; only "参加考试" sets it.
    int timeLimitMinutes = 0;
    // The chance of recall the schedules of this run's markings aim at ("目标记忆率"), as the set-up
    // window shows it when the run opens.
    double desiredRetention = 0.9;
    // The chapter the paper was drawn from; empty for the whole bank. The score history keeps it.
    QString chapter;
};

// The exam clock shown in ExamWindow.
struct ExamClock {
    int elapsedSeconds = 0; // 0..59
    int elapsedMinutes = 0; // 0..59
    int elapsedHours = 0;   // unbounded
};
