#pragma once
// Grading a handed-in paper: which positions were answered and which are right, the score line,
// the detail of one question, and which questions the wrong-question bank takes. Plain functions
// over the paper, so a test reaches every rule without a window.
#include "paper/paperstate.h"
#include "scorehistory.h"

#include <QString>
#include <QStringList>

#include <vector>

class BankStore;

namespace grading {

// An answer is given unless it is the unanswered text.
bool isAnswered(const QString &userAnswer);
// Right only when the answer equals the stored answer exactly: spaces, letter case and letter
// order all count here (unlike practice marking, which ignores spaces).
bool isRight(const QString &userAnswer, const QString &correctAnswer);

struct PositionGrade {
    bool answered = false;
    bool right = false;
};

struct PaperGrade {
    std::vector<PositionGrade> positions; // index 0 is paper position 1
    int questionCount = 0;
    int answered = 0;
    int right = 0;
};

// Grades positions 1..questionCount. An entry missing from an answer array counts as
// unanswered (user) or empty (correct), so a short array never leads to a read outside it.
PaperGrade gradePaper(const PaperState &paper);

// The text of the last column: "错" for every question that is not right, unanswered included.
QString markText(const PositionGrade &grade);

// The rate of right answers among the answered ones, in percent, with at most six significant
// digits. With nothing answered there is no rate to take; it reads 0.
QString rateText(int answered, int right);
// "共有N题，你一共作答了a题，答对r题，正确率：x％".
QString scoreLine(const PaperGrade &grade);

// The detail of one question: its stem, a blank line, the stored answer and the user's answer,
// another blank line, the option lines.
QString detailText(const QString &stem, const QString &storedAnswer, const QString &userAnswer, const QString &options);

// The paper positions whose wrong-answer count one press of "添加错题库" raises: answered and
// not right, in paper order.
std::vector<int> positionsToRaise(const PaperState &paper);

// The record number the paper's position refers to, as the paper holds it (0 when the position
// lies outside the record array). It is not checked against the bank: callers skip a number
// outside it.
int recordAt(const PaperState &paper, int position);

// The "题目" of paper positions 1..questionCount from the current bank of the store. Reads the
// whole column at once when the paper covers much of the bank and record by record otherwise.
QStringList paperStems(BankStore &store, const PaperState &paper);

// Raises the wrong-answer count of the store's current record by one, held at the top of its
// range: the one step behind "添到错题库" and both "添加错题库" buttons. False when the count cannot
// be read (it is not taken for 0 and written over) or the write is refused.
[[nodiscard]] bool raiseCurrentWrongCount(BankStore &store);

// Raises the wrong-answer count of every record at the given positions by one, in one durable
// commit. False, with the bank unchanged, when the commit cannot be made.
[[nodiscard]] bool raiseWrongCounts(BankStore &store, const PaperState &paper, const std::vector<int> &positions);

// The score history entry of a handed-in paper: its kind of run, its grade, the rate as the
// result window shows it, and the time of the exam clock.
scorehistory::Entry historyEntry(const PaperState &paper, const ExamClock &clock, const QDateTime &when);
// Records the hand-in, made at when, in the history of the store's current bank. False when it
// could not be written; the hand-in goes on regardless, and the store's lastErrorText says why.
[[nodiscard]] bool recordHandIn(BankStore &store, const PaperState &paper, const ExamClock &clock,
                                const QDateTime &when);

} // namespace grading
