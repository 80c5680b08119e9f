// The learning record between runs and the bank: answers move schedules, damage is refused, and
// the starred and today's-review papers are drawn from it.
#include "paper/learningrecord.h"

#include "appstate.h"
#include "learningstore.h"
#include "paper/grading.h"
#include "paper/reviewplan.h"
#include "scorehistory.h"
#include "support/corefixtures.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

const QDateTime kMonday(QDate(2026, 3, 2), QTime(9, 0), QTimeZone::utc());

std::vector<int> paperRecords(const PaperState &paper)
{
    std::vector<int> records;
    for (int p = 1; p <= paper.questionCount; ++p)
        records.push_back(paper.questionRecords[p]);
    return records;
}

class LearningRecord : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(makeBank(path, sampleQuestions(6)));
        ASSERT_TRUE(folder.store.openBank(path));
    }
    RunFolder folder;
    QString path = folder.bankPath(QStringLiteral("题库"));
    BankStore &store = folder.store;
};

TEST_F(LearningRecord, AnswersMoveTheScheduleAndAnExamGradesOnlyItsAnsweredQuestions)
{
    ASSERT_TRUE(learningrecord::recordAnswer(store, 2, true, kMonday));
    ASSERT_TRUE(learningrecord::recordAnswer(store, 2, false, kMonday.addDays(3)));
    // An exam paper of records 5, 1, 3: 5 right, 1 wrong, 3 unanswered.
    PaperState paper;
    paper.questionCount = 3;
    paper.questionRecords = OneBasedArray<int>(6, 0);
    paper.correctAnswers = OneBasedArray<QString>(3);
    paper.userAnswers = OneBasedArray<QString>(3, QString::fromUtf16(kUnanswered));
    const int records[] = {5, 1, 3};
    for (int p = 1; p <= 3; ++p) {
        paper.questionRecords[p] = records[p - 1];
        paper.correctAnswers[p] = QStringLiteral("B");
    }
    paper.userAnswers[1] = QStringLiteral("B");
    paper.userAnswers[2] = QStringLiteral("C");
    ASSERT_TRUE(learningrecord::recordHandIn(store, paper, kMonday.addDays(3)));

    const learningrecord::States read = learningrecord::readStates(store);
    ASSERT_TRUE(read.ok()) << read.error.toStdString();
    ASSERT_EQ(read.states.size(), 3u);
    EXPECT_EQ(read.states[0].record, 1);
    EXPECT_EQ(read.states[1].record, 2);
    EXPECT_EQ(read.states[2].record, 5);
    const learning::State &twice = read.states[1].state;
    EXPECT_EQ(twice.reviews, 2);
    EXPECT_EQ(twice.lapses, 1);
    // Wrong: due the next review day; right on a first answer: later than that.
    const qint64 nextDay = kMonday.addDays(4).toSecsSinceEpoch();
    EXPECT_LE(twice.due, nextDay);
    EXPECT_LE(read.states[0].state.due, nextDay);
    EXPECT_GT(read.states[2].state.due, nextDay);

    // The history entry of a hand-in counts the mastered questions (none yet).
    ASSERT_TRUE(grading::recordHandIn(store, paper, {}, kMonday.addDays(3)));
    EXPECT_EQ(scorehistory::entries(store)->front().mastered, 0);

    // A record the bank does not hold is refused with the program's message.
    const learningrecord::Saved refused = learningrecord::recordAnswer(store, 9, true, kMonday);
    EXPECT_FALSE(refused);
    EXPECT_TRUE(refused.message.startsWith(QStringLiteral("保存学习记录出错！"))) << refused.message.toStdString();
}

TEST_F(LearningRecord, StoredValuesOutOfRangeAreRefusedAsDamageAndANewAnswerStartsAfresh)
{
    const char *cases[] = {
        "UPDATE tessary_learning SET stability=-3 WHERE rec=4",
        "UPDATE tessary_learning SET difficulty=11 WHERE rec=4",
        "UPDATE tessary_learning SET reviews=0 WHERE rec=4",
        "UPDATE tessary_learning SET due=last_review-86400 WHERE rec=4",
        "UPDATE tessary_learning SET stability='x' WHERE rec=4",
    };
    for (const char *sql : cases) {
        ASSERT_TRUE(learningrecord::recordAnswer(store, 4, true, kMonday));
        ASSERT_TRUE(learningrecord::recordAnswer(store, 4, true, kMonday.addDays(5)));
        store.closeBank(path);
        ASSERT_TRUE(alterBank(path, sql)) << sql;
        ASSERT_TRUE(store.openBank(path));
        const learningrecord::States read = learningrecord::readStates(store);
        EXPECT_FALSE(read.ok()) << sql;
        EXPECT_TRUE(read.states.empty()) << sql;
        EXPECT_EQ(read.error, QStringLiteral("题库文件已损坏：学习记录中有无效的数据")) << sql;
        PaperState paper;
        const learningrecord::Drawn drawn = learningrecord::drawReviewPaper(store, paper, kMonday.addDays(60), 10, 0);
        EXPECT_EQ(drawn.count, 0) << sql;
        EXPECT_EQ(drawn.error, read.error) << sql;

        ASSERT_TRUE(learningrecord::recordAnswer(store, 4, true, kMonday.addDays(9))) << sql;
        const learningrecord::States mended = learningrecord::readStates(store);
        ASSERT_TRUE(mended.ok()) << sql;
        EXPECT_EQ(mended.states.at(0).state.reviews, 1) << sql;
    }
}

TEST_F(LearningRecord, AStarredPracticeHoldsTheStarsInRecordOrderAndIsMarkedAtOnce)
{
    PaperState paper;
    paper.questionCount = 7; // an earlier paper, left alone while nothing is starred
    EXPECT_EQ(learningrecord::drawStarredPaper(store, paper).count, 0);
    EXPECT_EQ(paper.questionCount, 7);
    EXPECT_EQ(learningrecord::noStarsMessage(), QStringLiteral("还没有收藏的题目！"));

    for (const int record : {5, 2, 6})
        ASSERT_TRUE(learningrecord::setStarred(store, record, true));
    ASSERT_TRUE(learningrecord::setStarred(store, 6, false));
    EXPECT_EQ(learningrecord::isStarred(store, 5), true);
    EXPECT_EQ(learningrecord::isStarred(store, 6), false);
    const learningrecord::Drawn drawn = learningrecord::drawStarredPaper(store, paper);
    EXPECT_EQ(drawn.count, 2);
    EXPECT_EQ(paperRecords(paper), (std::vector<int>{2, 5}));
    EXPECT_EQ(paper.kind, RunKind::StarredPractice);
    EXPECT_EQ(paper.correctAnswers[1], QStringLiteral("B"));
    EXPECT_EQ(scorehistory::kindName(scorehistory::RunKind::StarredPractice), QStringLiteral("收藏练习"));
    EXPECT_EQ(learningrecord::starCountLine(2), QStringLiteral("收藏：2题"));
}

TEST_F(LearningRecord, TodaysReviewHoldsTheDueQuestionsMostOverdueFirstUpToTheCount)
{
    PaperState paper;
    EXPECT_EQ(learningrecord::drawReviewPaper(store, paper, kMonday, 10, 0).count, 0);
    EXPECT_EQ(learningrecord::nothingDueMessage(), QStringLiteral("今天没有需要复习的题目！"));
    // Wrong answers are due the next day: 3 answered first is the most overdue.
    ASSERT_TRUE(learningrecord::recordAnswer(store, 3, false, kMonday));
    ASSERT_TRUE(learningrecord::recordAnswer(store, 6, false, kMonday.addDays(1)));
    ASSERT_TRUE(learningrecord::recordAnswer(store, 1, false, kMonday.addDays(2)));
    EXPECT_EQ(learningrecord::drawReviewPaper(store, paper, kMonday.addDays(2), 10, 0).count, 2);
    EXPECT_EQ(paperRecords(paper), (std::vector<int>{3, 6}));
    EXPECT_EQ(paper.kind, RunKind::ReviewPractice);
    EXPECT_EQ(learningrecord::drawReviewPaper(store, paper, kMonday.addDays(9), 2, 0).count, 2);
    EXPECT_EQ(paperRecords(paper), (std::vector<int>{3, 6}));
}

// Three days of study on a fresh bank, 2 new questions a day: each day brings the due questions
// and the day's new ones, and after the day's study nothing is left for that day.
TEST_F(LearningRecord, ADaysStudyBringsNewQuestionsEveryDayAndLeavesNothingDue)
{
    // 2, first right on day 0, comes back on day 2 with 1, answered wrong every day.
    const std::vector<std::vector<int>> expected = {{1, 2}, {1, 3, 4}, {1, 2, 5, 6}};
    for (int day = 0; day < 3; ++day) {
        const QDateTime now = kMonday.addDays(day);
        PaperState paper;
        const learningrecord::Drawn drawn = learningrecord::drawReviewPaper(store, paper, now, 100, 2);
        ASSERT_TRUE(drawn.error.isEmpty());
        EXPECT_EQ(paperRecords(paper), expected[std::size_t(day)]) << "day " << day;
        // 1 is always answered wrong, so it is due the next day; the rest right.
        for (const int record : paperRecords(paper))
            ASSERT_TRUE(learningrecord::recordAnswer(store, record, record != 1, now.addSecs(60)));
        const learningrecord::States read = learningrecord::readStates(store);
        ASSERT_TRUE(read.ok());
        const learning::ReviewCounts after = learning::reviewCounts(read.states, 6, now.addSecs(120), 2);
        EXPECT_EQ(after.due, 0) << "day " << day;
        EXPECT_EQ(after.newToday, 0) << "day " << day;
        EXPECT_EQ(learningrecord::drawReviewPaper(store, paper, now.addSecs(120), 100, 2).count, 0);
    }
}

} // namespace
