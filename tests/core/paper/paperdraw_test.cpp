#include "paper/paperdraw.h"
#include "bankstore.h"
#include "support/corefixtures.h"
#include "layout.h"
#include "profile.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

namespace {

using paperdraw::CountCheck;

const QString kWrong = QStringLiteral("错误次数");

std::vector<int> entries(const OneBasedArray<int> &a)
{
    return std::vector<int>(a.begin(), a.end());
}

class PaperDrawTest : public ::testing::Test
{
protected:
    // Opens a fresh bank of these questions as the store's current bank.
    void open(const QList<QuestionRow> &rows)
    {
        path = dir.filePath(QStringLiteral("bank%1.edb").arg(++banks));
        ASSERT_TRUE(makeBank(path, rows));
        ASSERT_TRUE(store.openBank(path));
    }
    QList<QuestionRow> withCounts(const QList<int> &counts)
    {
        QList<QuestionRow> rows = sampleQuestions(int(counts.size()));
        for (int i = 0; i < counts.size(); ++i)
            rows[i].wrongCount = counts[i];
        return rows;
    }
    std::vector<int> storedCounts()
    {
        std::vector<int> counts;
        for (const FieldValue &v : store.readColumn(kWrong))
            counts.push_back(v.toInt());
        return counts;
    }

    QTemporaryDir dir;
    int banks = 0;
    QString path;
    BankStore store;
    PaperState paper;
};

TEST(PaperDrawRules, QuestionCountAgainstRecordCount)
{
    struct Case {
        int requested, records;
        CountCheck expected;
    } cases[] = {
        {1, 1, CountCheck::Accepted},
        {120, 120, CountCheck::Accepted},
        {121, 120, CountCheck::AboveRecordCount},
        {500, 120, CountCheck::AboveRecordCount},
        {0, 120, CountCheck::NotPositive},
        {-3, 120, CountCheck::NotPositive},
        {1, 0, CountCheck::AboveRecordCount},
        {0, 0, CountCheck::NotPositive},
    };
    for (const Case &c : cases)
        EXPECT_EQ(paperdraw::checkQuestionCount(c.requested, c.records), c.expected)
            << c.requested << " of " << c.records;
}

TEST(PaperDrawRules, StartQuestionIsTruncatedAndKeptInsideTheBank)
{
    struct Case {
        const char16_t *typed;
        int records, expected;
    } cases[] = {
        {u"3.9", 10, 3}, {u"7", 10, 7}, {u"1", 10, 1},   {u"10", 10, 10},   {u"11", 10, 10},   {u"0", 10, 1},
        {u"-4", 10, 1},  {u"", 10, 1},  {u"abc", 10, 1}, {u"１２", 20, 12}, {u"1e30", 10, 10}, {u"5", 1, 1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(paperdraw::startQuestion(QString::fromUtf16(c.typed), c.records), c.expected)
            << QString::fromUtf16(c.typed).toStdString();
}

TEST(PaperDrawRules, ShuffleSwapsEachPositionWithAPartnerFromTheWholeRange)
{
    // The partner of every position is drawn from 1..n, the position itself included; a
    // shuffle that draws from j..n gives a different order for the same generator.
    const int n = 10;
    paperdraw::Generator generator(7), reference(7);
    OneBasedArray<int> records(n);
    std::vector<int> expected(n);
    for (int i = 1; i <= n; ++i)
        records[i] = expected[std::size_t(i - 1)] = i;
    paperdraw::shuffleRecords(records, generator);

    std::uniform_int_distribution<int> partner(1, n);
    for (int j = 1; j <= n; ++j)
        std::swap(expected[std::size_t(j - 1)], expected[std::size_t(partner(reference) - 1)]);
    EXPECT_EQ(entries(records), expected);
}

TEST_F(PaperDrawTest, RandomPaperSizesAndAnswers)
{
    open(sampleQuestions(20));
    paperdraw::Generator generator(1);
    paper.timeLimitMinutes = 30; // the paper before's
    ASSERT_TRUE(paperdraw::drawRandomPaper(store, paper, RunKind::Exam, 5, generator));
    EXPECT_EQ(paper.kind, RunKind::Exam);
    EXPECT_EQ(paper.timeLimitMinutes, 0);
    EXPECT_EQ(paper.questionCount, 5);
    ASSERT_EQ(paper.questionRecords.size(), 20);
    EXPECT_EQ(paper.correctAnswers.size(), 5);
    EXPECT_EQ(paper.userAnswers.size(), 5);
    std::vector<int> sorted = entries(paper.questionRecords);
    std::sort(sorted.begin(), sorted.end());
    std::vector<int> all(20);
    std::iota(all.begin(), all.end(), 1);
    EXPECT_EQ(sorted, all);
    const char16_t *letters[] = {u"A", u"B", u"C", u"D"};
    for (int k = 1; k <= 5; ++k) {
        EXPECT_EQ(paper.correctAnswers[k], QString::fromUtf16(letters[(paper.questionRecords[k] - 1) % 4]));
        EXPECT_EQ(paper.userAnswers[k], QString::fromUtf16(kUnanswered));
    }

    // A paper of the whole bank reads every answer at once; the answers still follow the order.
    ASSERT_TRUE(paperdraw::drawRandomPaper(store, paper, RunKind::MockPractice, 20, generator));
    EXPECT_EQ(paper.kind, RunKind::MockPractice);
    ASSERT_EQ(paper.correctAnswers.size(), 20);
    for (int k = 1; k <= 20; ++k)
        EXPECT_EQ(paper.correctAnswers[k], QString::fromUtf16(letters[(paper.questionRecords[k] - 1) % 4]));
}

TEST_F(PaperDrawTest, AnswersAreTakenExactlyAsStored)
{
    QList<QuestionRow> rows = sampleQuestions(2);
    rows[1].answer = QStringLiteral(" A C");
    open(rows);
    ASSERT_TRUE(paperdraw::drawSequentialPaper(store, paper));
    EXPECT_EQ(paper.kind, RunKind::SequentialPractice);
    EXPECT_EQ(paper.correctAnswers[2], QStringLiteral(" A C"));
}

TEST_F(PaperDrawTest, AnAnswerThatCannotBeReadDrawsNoPaper)
{
    // A blank answer would mark every reply wrong: the draw fails and the paper stays as it was.
    open(withCounts({0, 1, 0}));
    ASSERT_TRUE(alterBank(path, "UPDATE records SET c4=x'00' WHERE rec=2")); // damaged since it opened
    paper.questionCount = 7;
    EXPECT_FALSE(paperdraw::drawSequentialPaper(store, paper));
    EXPECT_EQ(store.lastErrorText(), QStringLiteral("题库文件已损坏：记录中有无效的数据"));
    EXPECT_FALSE(paperdraw::drawWrongPaper(store, paper).has_value());
    EXPECT_EQ(paper.questionCount, 7);
}

TEST_F(PaperDrawTest, WrongPaperListsWrongRecordsInOrder)
{
    open(withCounts({0, 0, 2, 0, 1}));
    EXPECT_EQ(paperdraw::countWrongQuestions(store), 2);
    EXPECT_EQ(paperdraw::drawWrongPaper(store, paper), 2);
    EXPECT_EQ(paper.kind, RunKind::WrongQuestionPractice);
    EXPECT_EQ(paper.questionCount, 2);
    EXPECT_EQ(entries(paper.questionRecords), (std::vector<int>{3, 5, 0, 0, 0}));
    ASSERT_EQ(paper.correctAnswers.size(), 2);
    EXPECT_EQ(paper.correctAnswers[1], QStringLiteral("C"));
    EXPECT_EQ(paper.correctAnswers[2], QStringLiteral("A"));
    EXPECT_EQ(paper.userAnswers.size(), 2);

    // Negative counts are not above zero.
    open(withCounts({-1, 0}));
    paper = PaperState();
    EXPECT_EQ(paperdraw::drawWrongPaper(store, paper), 0);
    EXPECT_EQ(paper.questionRecords.size(), 0);
}

// Today's review hands its own order: the paper keeps it, leaves out records the bank lacks,
// and is of the kind asked for, not of the paper before.
TEST_F(PaperDrawTest, ListedPaperKeepsTheGivenOrder)
{
    open(sampleQuestions(5));
    paper.kind = RunKind::WrongQuestionPractice;
    EXPECT_EQ(paperdraw::drawListedPaper(store, paper, RunKind::ReviewPractice, {4, 9, 1, 0, 3, -2}), 3);
    EXPECT_EQ(paper.questionCount, 3);
    EXPECT_EQ(paper.kind, RunKind::ReviewPractice);
    EXPECT_EQ(entries(paper.questionRecords), (std::vector<int>{4, 1, 3, 0, 0}));
    ASSERT_EQ(paper.correctAnswers.size(), 3);
    EXPECT_EQ(paper.correctAnswers[1], QStringLiteral("D"));
    EXPECT_EQ(paper.correctAnswers[3], QStringLiteral("C"));

    // Nothing to list: the paper on show stays as it was.
    EXPECT_EQ(paperdraw::drawListedPaper(store, paper, RunKind::ReviewPractice, {7, 8}), 0);
    EXPECT_EQ(paper.questionCount, 3);
}

TEST_F(PaperDrawTest, ResetWritesEveryCountInOneCommit)
{
    open(withCounts({0, 3, -2, 0, 1}));
    ASSERT_TRUE(paperdraw::resetWrongCounts(store));
    EXPECT_EQ(storedCounts(), (std::vector<int>{0, 0, 0, 0, 0}));
    store.closeBank(path);
    ASSERT_TRUE(store.openBank(path));
    EXPECT_EQ(storedCounts(), (std::vector<int>{0, 0, 0, 0, 0}));
}

TEST_F(PaperDrawTest, ResetThatCannotWriteLeavesEveryCount)
{
    open(withCounts({1, 2}));
    // Another connection holds the bank's write lock, so the reset cannot begin.
    BankStore other;
    ASSERT_TRUE(other.openBank(path));
    BankStore::Batch holding(other);
    ASSERT_TRUE(holding.isActive());
    EXPECT_FALSE(paperdraw::resetWrongCounts(store));
    EXPECT_EQ(storedCounts(), (std::vector<int>{1, 2}));
}

// A jilu.ini kept on Windows names its sections with "\", as earlier versions did, or with "/":
// the position is found under either, the "\" spelling first; elsewhere "\" is part of a name.
TEST(PaperDrawRules, SavedStartQuestionUnderEitherSeparator)
{
    using text::PathStyle;
    const QString run = QStringLiteral("C:/桌面 文件/Tessary");
    const QString bank = layout::bankPath(run, QStringLiteral("小明"), QStringLiteral("题库"));
    QString backslashed = bank;
    backslashed.replace(u'/', u'\\');
    struct Case {
        const char *what;
        QStringList sections; // written in this order, with values 7, 9, ...
        PathStyle style;
        const char *expected;
    };
    const Case cases[] = {
        {"backslashes", {backslashed}, PathStyle::Backslashes, "7"},
        {"slashes", {bank}, PathStyle::Backslashes, "7"},
        {"both, slashes first", {bank, backslashed}, PathStyle::Backslashes, "9"},
        {"both, backslashes first", {backslashed, bank}, PathStyle::Backslashes, "7"},
        {"none", {}, PathStyle::Backslashes, "1"},
        {"backslashes elsewhere", {backslashed}, PathStyle::Slashes, "1"},
        {"slashes elsewhere", {bank}, PathStyle::Slashes, "7"},
    };
    for (const Case &c : cases) {
        QTemporaryDir runDir;
        const QString ini = layout::jiluIniPath(runDir.path(), QString());
        int value = 7;
        for (const QString &section : c.sections) {
            ASSERT_TRUE(writeProfileValue(ini, section, QStringLiteral("上次题目"), QString::number(value)));
            value += 2;
        }
        EXPECT_EQ(paperdraw::savedStartQuestion(runDir.path(), QString(), bank, c.style), QLatin1String(c.expected))
            << c.what;
    }
}

} // namespace
