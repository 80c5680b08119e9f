#include "answerrules.h"

#include "textrules.h"

#include <algorithm>
#include <limits>

namespace answerrules {

namespace {

QStringView letterAt(int box) { return QStringView(kOptionLetters).sliced(box, 1); }

bool contains(QStringView haystack, int box, text::Case cs) { return text::find(haystack, letterAt(box), cs) > 0; }

} // namespace

QString answerLetters(const OptionFlags &ticked)
{
    QString letters;
    for (int box = 0; box < kOptionCount; ++box)
        if (ticked[box])
            letters += letterAt(box);
    return letters.isEmpty() ? QString::fromUtf16(kUnanswered) : letters;
}

OptionFlags ticksFor(QStringView answer)
{
    OptionFlags ticks{};
    for (int box = 0; box < kOptionCount; ++box)
        ticks[box] = contains(answer, box, text::Case::IgnoreAscii);
    return ticks;
}

bool isCorrect(QStringView captured, QStringView storedAnswer) { return captured == text::removeSpaces(storedAnswer); }

OptionFlags hintedOptions(QStringView storedAnswer)
{
    OptionFlags hinted{};
    for (int box = 0; box < kOptionCount; ++box)
        hinted[box] = contains(storedAnswer, box, text::Case::Sensitive);
    return hinted;
}

QString answerLine(QStringView storedAnswer) { return u"正确答案：" + text::removeSpaces(storedAnswer); }

QString wrongCountLine(qint64 count) { return u"该题共错：" + text::numberText(count) + u"次"; }

qint32 raisedWrongCount(double current)
{
    constexpr double top = std::numeric_limits<qint32>::max();
    constexpr double bottom = std::numeric_limits<qint32>::min();
    // A count already at the top stays there instead of wrapping round to a negative one.
    return qint32(std::clamp(current + 1.0, bottom, top));
}

void advanceClock(ExamClock &clock)
{
    if (++clock.elapsedSeconds >= 60) {
        clock.elapsedSeconds = 0;
        ++clock.elapsedMinutes;
    }
    if (clock.elapsedMinutes >= 60) {
        clock.elapsedMinutes = 0;
        ++clock.elapsedHours;
    }
}

QString clockText(const ExamClock &clock)
{
    return u"用时：" + text::numberText(clock.elapsedHours) + u"小时 " + text::numberText(clock.elapsedMinutes)
        + u"分钟 " + text::numberText(clock.elapsedSeconds) + u"秒";
}

int elapsedSeconds(const ExamClock &clock)
{
    return (clock.elapsedHours * 60 + clock.elapsedMinutes) * 60 + clock.elapsedSeconds;
}

QString timeLeftText(int secondsLeft)
{
    const int left = std::max(secondsLeft, 0);
    return QStringLiteral("剩余 %1:%2").arg(left / 60, 2, 10, QChar(u'0')).arg(left % 60, 2, 10, QChar(u'0'));
}

int unansweredCount(const PaperState &paper)
{
    const QString unanswered = QString::fromUtf16(kUnanswered);
    int count = 0;
    for (int k = 1; k <= paper.questionCount; ++k)
        if (paper.userAnswers.value(k, unanswered) == unanswered)
            ++count;
    return count;
}

QString handInQuestion(int unanswered)
{
    return u"还有" + text::numberText(unanswered) + u"道题没有做，是否交卷！";
}

int stoppingPoint(const PaperState &paper) { return std::min(paper.currentIndex, paper.questionCount); }

} // namespace answerrules
