#pragma once
// The rules ExamWindow applies to the question on show: answer letters from the ticked option
// boxes and back, which option boxes a question needs, practice marking (the comparison and the
// red hints), the exam clock and the unanswered count of hand-in. Plain functions, so a test
// reaches every rule without a window.
#include "paper/paperstate.h"
#include "optionletters.h"

#include <QString>
#include <QStringView>

#include <array>

namespace answerrules {

// Seven option boxes, lettered A to G in this order.
using text::kOptionCount;
using text::kOptionLetters;
using text::OptionFlags;

// The answer of the ticked boxes: their letters in the order A to G without separators, or
// "未作答" when none is ticked (an empty answer is never stored).
QString answerLetters(const OptionFlags &ticked);

// The boxes to tick for a stored answer: each box whose letter occurs in it, in either case.
// "未作答" ticks none.
OptionFlags ticksFor(QStringView answer);

// The boxes a question needs, from its option lines (the rule the import's check applies too).
using text::visibleOptions;

// Practice marking: the captured letters against the stored answer with every ASCII and
// full-width space removed; otherwise exact (case and order count).
bool isCorrect(QStringView captured, QStringView storedAnswer);

// The boxes that turn red after a wrong answer: each box whose upper-case letter occurs in the
// stored answer (exact search).
OptionFlags hintedOptions(QStringView storedAnswer);

// "正确答案：" + the stored answer without spaces.
QString answerLine(QStringView storedAnswer);
// "该题共错：" + count + "次".
QString wrongCountLine(qint64 count);

// A question's wrong-answer count raised by one, held at the top of the field's range: the one
// rule of "添到错题库" and of both "添加错题库" buttons.
qint32 raisedWrongCount(double current);

// One second of the exam clock: seconds roll into minutes and minutes into hours at 60.
void advanceClock(ExamClock &clock);
// "用时：" + h + "小时 " + m + "分钟 " + s + "秒".
QString clockText(const ExamClock &clock);
// The seconds the clock has counted.
int elapsedSeconds(const ExamClock &clock);
// An exam with a time limit shows the time left instead: "剩余 " + minutes + ":" + seconds, each
// of at least two digits ("剩余 90:00", "剩余 04:59"; nothing below zero).
QString timeLeftText(int secondsLeft);
// The last minutes of a time limit, in which the time left shows in red.
inline constexpr int kShortTimeSeconds = 5 * 60;

// Positions 1..questionCount whose answer is "未作答"; a position the answer array lacks has no
// answer either.
int unansweredCount(const PaperState &paper);
// The hand-in question: "还有" + count + "道题没有做，是否交卷！".
QString handInQuestion(int unanswered);
inline constexpr char16_t kHandInTitle[] = u"友情提示！";

// Where sequential practice stopped, as saved on closing: the position on show, at most N.
int stoppingPoint(const PaperState &paper);

} // namespace answerrules
