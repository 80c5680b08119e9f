#pragma once
// The values the windows hand to each other. One instance lives in AppContext for the whole run.
#include "onebasedarray.h"

#include <QString>

// The text an unanswered question holds instead of answer letters.
inline constexpr char16_t kUnanswered[] = u"未作答";

// The paper being answered: the questions drawn for one exam or practice run.
struct PaperState {
    int practiceMode = 0;   // 1: practice with marking on demand (mock or wrong-question)
    int sequentialMode = 0; // 1: sequential practice over the whole bank
    int questionCount = 0;  // N, questions in the paper
    OneBasedArray<int> questionRecords;    // bank record numbers; sized to the bank's record count
    OneBasedArray<QString> correctAnswers; // "答案" of each paper question; N entries
    OneBasedArray<QString> userAnswers;    // answer letters or "未作答"; N entries
    int currentIndex = 0;   // 1-based position of the question on show
    // The paper holds the wrong questions (practice like a mock one, recorded as its own kind).
    bool wrongQuestionRun = false;
    // The paper holds the starred questions, or today's review (practice, each its own kind).
    bool starredRun = false;
    bool reviewRun = false;
    // An exam's time limit in minutes, as the set-up window accepted it (1..600); 0: no limit,
    // the clock counts up. Every draw clears it; only "参加考试" sets it.
    int timeLimitMinutes = 0;
};

// The exam clock shown in ExamWindow.
struct ExamClock {
    int elapsedSeconds = 0; // 0..59
    int elapsedMinutes = 0; // 0..59
    int elapsedHours = 0;   // unbounded
};

struct AppState {
    QString currentUser;     // empty: the test user
    QString currentBankPath; // full path of the chosen bank file
    PaperState paper;
    ExamClock clock;
    int wrongQuestionCount = 0;
    QString importBankName;
    QString importTargetPath;
};

// The caption of the windows that show who is logged in (empty name: the test user).
inline QString userCaption(const QString &user)
{
    return user.isEmpty() ? QStringLiteral("当前用户：   测试用户") : QStringLiteral("当前用户： ") + user;
}
