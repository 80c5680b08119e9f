#include "paper/answerrules.h"

#include <gtest/gtest.h>

#include <limits>

using namespace answerrules;

namespace {

const QString kNone = QString::fromUtf16(kUnanswered);

// Flags written as the letters they stand for ("ACD"), so tables read like the window.
QString letters(const OptionFlags &flags)
{
    QString out;
    for (int box = 0; box < kOptionCount; ++box)
        if (flags[box])
            out += QChar(kOptionLetters[box]);
    return out;
}

OptionFlags flags(const QString &letters)
{
    OptionFlags out{};
    for (int box = 0; box < kOptionCount; ++box)
        out[box] = letters.contains(QChar(kOptionLetters[box]));
    return out;
}

TEST(AnswerRules, OptionBoxesFollowTheCascade)
{
    const struct {
        const char16_t *options;
        const char *shown;
    } cases[] = {
        {u"", "AB"},
        {u"A.甲 B.乙", "AB"},
        {u"A.甲 B.乙 c.丙", "ABC"},          // lower case counts
        {u"A.1 B.2 C.3 E.5", "ABC"},          // no D: E is not offered either
        {u"A.1 B.2 C.3 d.4", "ABCD"},
        {u"A.1 B.2 C.3 D.4 E.5", "ABCDE"},
        {u"A.1 B.2 C.3 D.4 E.5 F.6", "ABCDEF"},
        {u"A.1 B.2 C.3 D.4 E.5 G.7", "ABCDE"}, // no F: G is not offered
        {u"a b c d e f g", "ABCDEFG"},
        {u"选项在CPU与DEF中，另见G", "ABCDEFG"}, // found anywhere, not only as option labels
        {u"A.甲 B.乙 Ｃ.丙", "AB"},           // a full-width letter is not the ASCII one
    };
    for (const auto &c : cases)
        EXPECT_EQ(letters(visibleOptions(QString::fromUtf16(c.options))), QLatin1String(c.shown))
            << QString::fromUtf16(c.options).toStdString();
}

TEST(AnswerRules, AnswerLettersFromTicks)
{
    EXPECT_EQ(answerLetters(flags(QString())), kNone);
    EXPECT_EQ(answerLetters(flags(QStringLiteral("DAC"))), QStringLiteral("ACD")); // fixed order
    EXPECT_EQ(answerLetters(flags(QStringLiteral("G"))), QStringLiteral("G"));

    // Every combination of ticks survives the way into a stored answer and back.
    for (int bits = 1; bits < (1 << kOptionCount); ++bits) {
        OptionFlags ticked{};
        for (int box = 0; box < kOptionCount; ++box)
            ticked[box] = bits & (1 << box);
        EXPECT_EQ(ticksFor(answerLetters(ticked)), ticked) << bits;
    }
    EXPECT_EQ(letters(ticksFor(kNone)), QString());
    EXPECT_EQ(letters(ticksFor(u"acd")), QStringLiteral("ACD"));
}

TEST(AnswerRules, PracticeComparisonIgnoresSpacesOnly)
{
    const struct {
        const char16_t *captured;
        const char16_t *stored;
        bool correct;
    } cases[] = {
        {u"AC", u"AC", true},
        {u"AC", u"A C", true},
        {u"AC", u"A\u3000C", true}, // full-width space
        {u" AC", u" A C ", false},  // only the stored answer loses its spaces
        {u"AC", u" A\u3000C ", true},
        {u"AC", u"CA", false},      // order counts
        {u"AC", u"ac", false},      // case counts
        {u"AC", u"A\tC", false},    // a tab is not a space
        {u"AC", u"ACD", false},
        {u"未作答", u"A", false},
        {u"未作答", u"未作答", true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(isCorrect(QString::fromUtf16(c.captured), QString::fromUtf16(c.stored)), c.correct)
            << QString::fromUtf16(c.captured).toStdString() << " / " << QString::fromUtf16(c.stored).toStdString();
}

TEST(AnswerRules, HintsAndFeedbackTexts)
{
    EXPECT_EQ(letters(hintedOptions(u"AC")), QStringLiteral("AC"));
    EXPECT_EQ(letters(hintedOptions(u"B A")), QStringLiteral("AB"));
    EXPECT_EQ(letters(hintedOptions(u"ac")), QString()); // only upper-case letters hint
    EXPECT_EQ(answerLine(u" A\u3000C"), QStringLiteral("正确答案：AC"));
    EXPECT_EQ(wrongCountLine(0), QStringLiteral("该题共错：0次"));
    EXPECT_EQ(wrongCountLine(12), QStringLiteral("该题共错：12次"));
}

TEST(AnswerRules, RaisedWrongCountStopsAtTheTop)
{
    constexpr qint32 top = std::numeric_limits<qint32>::max();
    EXPECT_EQ(raisedWrongCount(0), 1);
    EXPECT_EQ(raisedWrongCount(4), 5);
    EXPECT_EQ(raisedWrongCount(-3), -2);
    EXPECT_EQ(raisedWrongCount(top), top);
}

TEST(AnswerRules, ClockRollsOver)
{
    const struct {
        int ticks;
        const char16_t *text;
    } cases[] = {
        {1, u"用时：0小时 0分钟 1秒"},
        {59, u"用时：0小时 0分钟 59秒"},
        {60, u"用时：0小时 1分钟 0秒"},
        {61, u"用时：0小时 1分钟 1秒"},
        {3599, u"用时：0小时 59分钟 59秒"},
        {3600, u"用时：1小时 0分钟 0秒"},
        {3661, u"用时：1小时 1分钟 1秒"},
        {100 * 3600, u"用时：100小时 0分钟 0秒"}, // hours have no limit
    };
    for (const auto &c : cases) {
        ExamClock clock;
        for (int t = 0; t < c.ticks; ++t)
            advanceClock(clock);
        EXPECT_EQ(clockText(clock), QString::fromUtf16(c.text)) << c.ticks;
    }
    EXPECT_EQ(clockText(ExamClock()), QStringLiteral("用时：0小时 0分钟 0秒"));
}

TEST(AnswerRules, UnansweredCountAndHandInQuestion)
{
    PaperState paper;
    paper.questionCount = 4;
    paper.userAnswers.reset(4, kNone);
    paper.userAnswers[2] = QStringLiteral("AB");
    EXPECT_EQ(unansweredCount(paper), 3);
    EXPECT_EQ(handInQuestion(3), QStringLiteral("还有3道题没有做，是否交卷！"));

    // A position the answer array lacks has no answer either, and is never read.
    paper.userAnswers.reset(2, QStringLiteral("A"));
    EXPECT_EQ(unansweredCount(paper), 2);
    paper.questionCount = 0;
    EXPECT_EQ(unansweredCount(paper), 0);
}

TEST(AnswerRules, StoppingPoint)
{
    PaperState paper;
    paper.questionCount = 50;
    paper.currentIndex = 12;
    EXPECT_EQ(stoppingPoint(paper), 12);
    paper.currentIndex = 51;
    EXPECT_EQ(stoppingPoint(paper), 50);
}

} // namespace
