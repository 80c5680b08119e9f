#include "paper/grading.h"

#include "bankstore.h"
#include "support/corefixtures.h"

#include <gtest/gtest.h>

#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kNone = QString::fromUtf16(kUnanswered);

// A paper over records 1..n of a bank with the given correct and user answers.
PaperState paperOf(const QStringList &correct, const QStringList &user, int bankRecords = 0)
{
    PaperState paper;
    paper.questionCount = int(correct.size());
    paper.questionRecords.reset(std::max(bankRecords, paper.questionCount));
    paper.correctAnswers.reset(paper.questionCount);
    paper.userAnswers.reset(paper.questionCount);
    for (int i = 1; i <= paper.questionCount; ++i) {
        paper.questionRecords[i] = i;
        paper.correctAnswers[i] = correct[i - 1];
        paper.userAnswers[i] = user[i - 1];
    }
    return paper;
}

TEST(Grading, ThreeQuestionExample)
{
    const PaperState paper = paperOf({u"AB"_s, u"A"_s, u"D"_s}, {u"AB"_s, kNone, u"C"_s});
    const grading::PaperGrade grade = grading::gradePaper(paper);
    ASSERT_EQ(grade.positions.size(), 3u);
    EXPECT_EQ(grading::markText(grade.positions[0]), u""_s);
    EXPECT_EQ(grading::markText(grade.positions[1]), u"错"_s);
    EXPECT_EQ(grading::markText(grade.positions[2]), u"错"_s);
    EXPECT_FALSE(grade.positions[1].answered);
    EXPECT_EQ(grading::scoreLine(grade), u"共有3题，你一共作答了2题，答对1题，正确率：50％"_s);
    // The unanswered question is marked wrong but not raised.
    EXPECT_EQ(grading::positionsToRaise(paper), (std::vector<int>{3}));
}

TEST(Grading, HistoryEntryNamesTheKindOfRunAndTakesTheRateAsShown)
{
    for (const RunKind kind : kEveryRunKind) {
        PaperState paper = paperOf({u"A"_s, u"B"_s, u"C"_s}, {u"A"_s, u"C"_s, kNone});
        paper.kind = kind;
        const QDateTime when(QDate(2026, 3, 1), QTime(9, 15, 0));
        const scorehistory::Entry e = grading::historyEntry(paper, {5, 2, 1}, when);
        EXPECT_EQ(e.kind, kind) << int(kind);
        EXPECT_EQ(e.when, when);
        EXPECT_EQ(e.questionCount, 3);
        EXPECT_EQ(e.answered, 2);
        EXPECT_EQ(e.right, 1);
        EXPECT_EQ(e.rate, 50.0);
        EXPECT_EQ(e.seconds, 3600 + 2 * 60 + 5);
    }
    // Two of three right: the rate as the result window rounds it, and nothing answered reads 0.
    EXPECT_EQ(grading::historyEntry(paperOf({u"A"_s, u"B"_s, u"C"_s}, {u"A"_s, u"B"_s, u"D"_s}), {}, {}).rate, 66.6667);
    EXPECT_EQ(grading::historyEntry(paperOf({u"A"_s}, {kNone}), {}, {}).rate, 0.0);
}

TEST(Grading, AnswersCompareByteForByte)
{
    struct Case {
        const char16_t *user, *stored;
        bool right;
    } cases[] = {
        {u"AB", u"AB", true},  {u"AB", u"BA", false},   {u"AB", u"A B", false}, {u"AB", u"AB ", false},
        {u"AB", u"ab", false}, {u"AB", u"A　B", false}, {u"A", u"", false},     {u"未作答", u"未作答", true},
    };
    for (const Case &c : cases) {
        const QString user = QString::fromUtf16(c.user), stored = QString::fromUtf16(c.stored);
        EXPECT_EQ(grading::isRight(user, stored), c.right) << user.toStdString() << " / " << stored.toStdString();
    }
    // A stored answer with a space or in another order is raised as wrong.
    const PaperState paper = paperOf({u"A B"_s, u"BA"_s, u"AB"_s}, {u"AB"_s, u"AB"_s, u"AB"_s});
    EXPECT_EQ(grading::positionsToRaise(paper), (std::vector<int>{1, 2}));
    EXPECT_EQ(grading::gradePaper(paper).right, 1);
}

TEST(Grading, RateOverAnsweredQuestions)
{
    struct Case {
        int answered, right;
        const char16_t *rate;
    } cases[] = {
        {3, 2, u"66.6667"}, {3, 3, u"100"},     {8, 1, u"12.5"}, {5, 0, u"0"},
        {3, 1, u"33.3333"}, {7, 1, u"14.2857"}, {0, 0, u"0"}, // nothing answered: no rate, shown as 0
    };
    for (const Case &c : cases)
        EXPECT_EQ(grading::rateText(c.answered, c.right), QString::fromUtf16(c.rate)) << c.answered << "/" << c.right;

    const PaperState none = paperOf({u"A"_s, u"B"_s}, {kNone, kNone});
    EXPECT_EQ(grading::scoreLine(grading::gradePaper(none)), u"共有2题，你一共作答了0题，答对0题，正确率：0％"_s);
    EXPECT_TRUE(grading::positionsToRaise(none).empty());
}

TEST(Grading, ShortArraysCountAsUnanswered)
{
    PaperState paper = paperOf({u"A"_s, u"B"_s}, {u"A"_s, u"C"_s});
    paper.questionCount = 4; // beyond every array: never read, graded as unanswered
    const grading::PaperGrade grade = grading::gradePaper(paper);
    EXPECT_EQ(grade.answered, 2);
    EXPECT_EQ(grade.right, 1);
    EXPECT_EQ(grading::markText(grade.positions[3]), u"错"_s);
    EXPECT_EQ(grading::positionsToRaise(paper), (std::vector<int>{2}));
    EXPECT_EQ(grading::recordAt(paper, 5), 0);
}

TEST(Grading, DetailText)
{
    EXPECT_EQ(grading::detailText(u"题干"_s, u"AC"_s, u"B"_s, u"A.甲\nB.乙"_s),
              u"题干\r\n\r\n正确答案：AC    你的答案：B\r\n\r\nA.甲\nB.乙"_s);
}

class GradingBank : public ::testing::Test
{
protected:
    void SetUp() override
    {
        path = program.bankPath(u"库"_s);
        ASSERT_TRUE(makeBank(path, sampleQuestions(20)));
        ASSERT_TRUE(store().openBank(path));
    }
    BankStore &store() { return program.store; }
    int wrongCount(int record)
    {
        BankStore fresh; // what is on disk, not what the program's store holds
        EXPECT_TRUE(fresh.openBank(path));
        fresh.goToRecord(record);
        return fresh.readField(QString::fromUtf16(bankfield::wrongCount)).toInt();
    }
    RunFolder program;
    QString path;
};

TEST_F(GradingBank, StemsReadRecordByRecordOrByColumnAlike)
{
    // Two questions of twenty are read one by one, twelve through the whole column.
    for (int n : {2, 12}) {
        PaperState paper = paperOf(QStringList(n, u"A"_s), QStringList(n, kNone), 20);
        for (int i = 1; i <= n; ++i)
            paper.questionRecords[i] = 21 - i;
        paper.questionRecords[n] = 25; // not in the bank: no stem rather than the last record's
        const QStringList stems = grading::paperStems(store(), paper);
        ASSERT_EQ(stems.size(), n);
        EXPECT_EQ(stems[0], u"题目20"_s);
        EXPECT_EQ(stems[n - 2], QStringLiteral("题目%1").arg(22 - n));
        EXPECT_EQ(stems[n - 1], u""_s);
    }
}

TEST_F(GradingBank, RaisesEachListedRecordOnceAndDurably)
{
    PaperState paper = paperOf({u"A"_s, u"B"_s, u"C"_s}, {u"B"_s, u"B"_s, u"D"_s}, 20);
    paper.questionRecords[1] = 7;
    paper.questionRecords[3] = 30; // outside the bank: skipped, never clamped onto record 20
    ASSERT_TRUE(grading::raiseWrongCounts(store(), paper, grading::positionsToRaise(paper)));
    EXPECT_EQ(wrongCount(7), 1);
    EXPECT_EQ(wrongCount(2), 0);
    EXPECT_EQ(wrongCount(20), 0);
}

TEST_F(GradingBank, CountAtTheTopOfItsRangeStaysThere)
{
    const int top = std::numeric_limits<qint32>::max();
    store().goToRecord(1);
    EXPECT_TRUE(store().writeField(QString::fromUtf16(bankfield::wrongCount), qint32(top)));
    const PaperState paper = paperOf({u"A"_s}, {u"B"_s}, 20);
    ASSERT_TRUE(grading::raiseWrongCounts(store(), paper, {1}));
    EXPECT_EQ(wrongCount(1), top);
}

TEST_F(GradingBank, CountDamagedSinceTheBankOpenedIsNeverRaisedFromZero)
{
    // Another program wrote a count no whole number of the field can hold: read as 0 and raised,
    // it would be written over with 1.
    ASSERT_TRUE(alterBank(path, "UPDATE numbers SET c5=5000000000 WHERE rec=2; UPDATE numbers SET c5=3 WHERE rec=1"));
    const QByteArray before = fileBytes(path);
    const PaperState paper = paperOf({u"A"_s, u"A"_s}, {u"B"_s, u"B"_s}, 20);
    EXPECT_FALSE(grading::raiseWrongCounts(store(), paper, {1, 2}));
    EXPECT_EQ(fileBytes(path), before); // record 1's raise rolled back with the rest
    ASSERT_TRUE(store().goToRecord(2));
    EXPECT_FALSE(grading::raiseCurrentWrongCount(store()));
    EXPECT_EQ(fileBytes(path), before);
}

TEST_F(GradingBank, NoBatchNoWrites)
{
    BankStore::Batch outer(store()); // a batch already running on the bank
    ASSERT_TRUE(outer.isActive());
    const PaperState paper = paperOf({u"A"_s}, {u"B"_s}, 20);
    EXPECT_FALSE(grading::raiseWrongCounts(store(), paper, {1}));
}

} // namespace
