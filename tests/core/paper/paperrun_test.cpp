#include "paper/paperrun.h"

#include "bankstore.h"
#include "banksettings.h"
#include "learningstore.h"
#include "reviewlogstore.h"
#include "notesstore.h"
#include "scorehistory.h"
#include "support/corefixtures.h"

#include <gtest/gtest.h>

#include <QTimeZone>

#include <cctype>
#include <functional>
#include <limits>
#include <ostream>

namespace {

using Verdict = PaperRun::Verdict;
using WriteResult = PaperRun::WriteResult;
using HandInReason = PaperRun::HandInReason;

const QString kNone = QString::fromUtf16(kUnanswered);

// The practice kinds: they differ only in what they draw and how the history names them.
constexpr RunKind kPracticeKinds[] = {RunKind::MockPractice, RunKind::WrongQuestionPractice, RunKind::StarredPractice,
                                      RunKind::ReviewPractice};

std::string kindName(RunKind kind) { return scorehistory::kindName(kind).toStdString(); }

class PaperRunTest : public ::testing::Test
{
protected:
    // A bank of these rows and a paper over the given records, in paper order, as the set-up
    // window leaves it; the run is then opened.
    void start(const QList<QuestionRow> &rows, const QList<int> &records, RunKind kind, int startAt = 1,
               int timeLimitMinutes = 0)
    {
        folder.store.closeBank(bankPath); // the bank of the run before, replaced
        ASSERT_TRUE(makeBank(bankPath, rows));
        PaperState p;
        p.kind = kind;
        setPaperQuestions(p, rows, records);
        p.currentIndex = startAt;
        p.timeLimitMinutes = timeLimitMinutes;
        open(std::move(p));
    }
    // The whole bank in record order.
    void start(const QList<QuestionRow> &rows, RunKind kind, int startAt = 1)
    {
        start(rows, recordsInOrder(int(rows.size())), kind, startAt);
    }
    void open(PaperState paper) { run.open(std::move(paper), {folder.runDir(), QString(), bankPath}); }

    void tick(const QString &letters)
    {
        for (QChar letter : letters)
            run.toggleOption(letter.unicode() - u'A');
    }
    static QString letters(const PaperRun::OptionFlags &flags)
    {
        QString out;
        for (int box = 0; box < answerrules::kOptionCount; ++box)
            if (flags[std::size_t(box)])
                out += QChar(answerrules::kOptionLetters[box]);
        return out;
    }
    // What the bank holds, read by a store of its own.
    int wrongCountInBank(int record)
    {
        BankStore reader;
        EXPECT_TRUE(reader.openBank(bankPath));
        reader.goToRecord(record);
        return reader.readField(QString::fromUtf16(bankfield::wrongCount)).toInt();
    }
    std::vector<scorehistory::Entry> history()
    {
        BankStore reader;
        EXPECT_TRUE(reader.openBank(bankPath));
        const auto read = scorehistory::entries(reader);
        EXPECT_TRUE(read.has_value());
        return read.value_or(std::vector<scorehistory::Entry>());
    }
    void expectNoFeedback()
    {
        EXPECT_FALSE(run.answerLineShown());
        EXPECT_EQ(run.verdict(), Verdict::None);
        EXPECT_EQ(letters(run.hintedOptions()), QString());
        EXPECT_EQ(run.countLine(), QString());
        EXPECT_FALSE(run.canAddToWrongBook());
        EXPECT_FALSE(run.canRemoveFromWrongBook());
    }

    RunFolder folder;
    QString bankPath = folder.bankPath(QStringLiteral("题库"));
    PaperRun run{folder.store};
};

// Every kind of run with what it shows and does; the presses of each are in the press table below.
TEST(RunRules, EveryKindOfRun)
{
    using runrules::LearningUpdate;
    using runrules::Marking;
    const struct {
        RunKind kind;
        const char16_t *title;
        Marking marking;
        LearningUpdate learning;
        bool clock, savesPosition, resumes;
        const char16_t *historyName;
    } kinds[] = {
        {RunKind::Exam, u"正在考试。。。。", Marking::AtHandIn, LearningUpdate::AtHandIn, true, false, false, u"考试"},
        {RunKind::MockPractice, u"正在模拟练习。。。。", Marking::OnDemand, LearningUpdate::AtMarking, false, false, false, u"模拟练习"},
        {RunKind::SequentialPractice, u"正在顺序练习。。。。", Marking::Sequential, LearningUpdate::AtMarking, false, true, true, u"顺序练习"},
        {RunKind::WrongQuestionPractice, u"正在模拟练习。。。。", Marking::OnDemand, LearningUpdate::AtMarking, false, false, false, u"错题练习"},
        {RunKind::StarredPractice, u"正在收藏练习。。。。", Marking::OnDemand, LearningUpdate::AtMarking, false, false, false, u"收藏练习"},
        {RunKind::ReviewPractice, u"正在今日复习。。。。", Marking::OnDemand, LearningUpdate::AtMarking, false, false, false, u"今日复习"},
    };
    ASSERT_EQ(std::size(kinds), std::size(kEveryRunKind));
    for (const auto &k : kinds) {
        SCOPED_TRACE(kindName(k.kind));
        const runrules::Rules &r = runrules::of(k.kind);
        EXPECT_EQ(runrules::title(k.kind), QString::fromUtf16(k.title));
        EXPECT_EQ(r.marking, k.marking);
        EXPECT_EQ(r.learning, k.learning);
        EXPECT_EQ(r.clock, k.clock);
        EXPECT_EQ(r.savesPosition, k.savesPosition);
        EXPECT_EQ(r.resumes, k.resumes);
        EXPECT_EQ(scorehistory::kindName(k.kind), QString::fromUtf16(k.historyName));
    }
}

// Closing the run saves where it stopped for the kinds that resume, and nothing for the others.
TEST_F(PaperRunTest, ClosingSavesWhereASequentialPracticeStopped)
{
    for (const RunKind kind : kEveryRunKind) {
        SCOPED_TRACE(kindName(kind));
        ASSERT_TRUE(banksettings::saveStartQuestion(folder.runDir(), QString(), bankPath, 1));
        start(sampleQuestions(5), kind);
        run.showQuestion(4);
        EXPECT_TRUE(run.close());
        const QString expected = kind == RunKind::SequentialPractice ? QStringLiteral("4") : QStringLiteral("1");
        EXPECT_EQ(banksettings::readStartQuestion(folder.runDir(), QString(), bankPath), expected);
        run.showQuestion(2);
        EXPECT_TRUE(run.close()); // once only
        EXPECT_EQ(banksettings::readStartQuestion(folder.runDir(), QString(), bankPath), expected);
    }
}

TEST_F(PaperRunTest, OpensOnItsStartQuestion)
{
    const struct {
        RunKind kind;
        int start;
        int shown;
    } cases[] = {
        {RunKind::SequentialPractice, 7, 7},
        {RunKind::SequentialPractice, 0, 1},  // held within the paper
        {RunKind::SequentialPractice, 60, 10},
        {RunKind::Exam, 4, 1}, // a drawn paper starts on its first question, whatever was left
        {RunKind::MockPractice, 4, 1},
        {RunKind::WrongQuestionPractice, 4, 1},
        {RunKind::StarredPractice, 4, 1},
        {RunKind::ReviewPractice, 4, 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << kindName(c.kind) << " from " << c.start);
        for (int t = 0; t < 5; ++t)
            run.tickClock(); // the run before's clock
        start(sampleQuestions(10), c.kind, c.start);
        EXPECT_EQ(run.position(), c.shown);
        EXPECT_EQ(run.paper().currentIndex, c.shown);
        EXPECT_EQ(run.stem(), QStringLiteral("题目%1").arg(c.shown));
        EXPECT_EQ(run.optionLines(), QStringLiteral("A.甲 B.乙 C.丙 D.丁"));
        EXPECT_EQ(letters(run.visibleOptions()), QStringLiteral("ABCD"));
        EXPECT_EQ(run.answer(), kNone);
        EXPECT_EQ(letters(run.ticks()), QString());
        EXPECT_EQ(run.clock().elapsedSeconds + run.clock().elapsedMinutes + run.clock().elapsedHours, 0);
        expectNoFeedback();
    }
}

TEST_F(PaperRunTest, ShowsTheQuestionsOfThePaperFromTheirRecords)
{
    // The paper's first question is bank record 3.
    start(sampleQuestions(5), {3, 1, 5}, RunKind::MockPractice);
    EXPECT_EQ(run.stem(), QStringLiteral("题目3"));
    run.showQuestion(3);
    EXPECT_EQ(run.stem(), QStringLiteral("题目5"));
    EXPECT_EQ(run.questionCount(), 3);
}

TEST_F(PaperRunTest, TicksBecomeTheAnswerAndComeBack)
{
    QList<QuestionRow> rows = sampleQuestions(3);
    rows[2].options = QStringLiteral("A.1 B.2 C.3 D.4 E.5 F.6 G.7");
    start(rows, RunKind::Exam);

    tick(QStringLiteral("DAC"));
    EXPECT_EQ(run.answer(), QStringLiteral("ACD"));
    EXPECT_EQ(run.paper().userAnswers[1], QStringLiteral("ACD"));
    EXPECT_TRUE(run.isAnswered(1));
    tick(QStringLiteral("ACD"));
    EXPECT_EQ(run.answer(), kNone);
    EXPECT_FALSE(run.isAnswered(1));

    // A box the question does not need cannot be ticked.
    tick(QStringLiteral("EC"));
    EXPECT_EQ(run.answer(), QStringLiteral("C"));

    // "全 选" ticks and unticks the boxes the question needs.
    EXPECT_TRUE(run.selectAll(true).captured);
    EXPECT_TRUE(run.allSelected());
    EXPECT_EQ(run.answer(), QStringLiteral("ABCD"));
    run.selectAll(false);
    EXPECT_EQ(run.answer(), kNone);
    tick(QStringLiteral("B"));

    // Moving away and back restores the ticks and unticks "全 选".
    run.showQuestion(2);
    run.selectAll(true);
    run.showQuestion(1);
    EXPECT_FALSE(run.allSelected());
    EXPECT_EQ(letters(run.ticks()), QStringLiteral("B"));
    EXPECT_EQ(run.paper().userAnswers[2], QStringLiteral("ABCD"));

    // A stored answer naming a box the question hides keeps that tick through "全 选", and the
    // answer counts it. Stored letters come back in order and upper case.
    PaperState stored = run.paper();
    stored.userAnswers[2] = QStringLiteral("fa");
    open(stored);
    run.showQuestion(2);
    EXPECT_EQ(run.answer(), QStringLiteral("AF"));
    run.selectAll(true);
    run.selectAll(false);
    EXPECT_EQ(letters(run.ticks()), QStringLiteral("F"));
    EXPECT_EQ(run.answer(), QStringLiteral("F"));

    run.showQuestion(3);
    EXPECT_EQ(letters(run.visibleOptions()), QStringLiteral("ABCDEFG"));
    tick(QStringLiteral("G"));
    EXPECT_EQ(run.answer(), QStringLiteral("G"));
}

TEST_F(PaperRunTest, PositionBeyondThePaperIsNeverUsed)
{
    start(sampleQuestions(3), RunKind::Exam);
    tick(QStringLiteral("A"));
    const PaperRun::Change change = run.showQuestion(4); // a position the answer arrays do not have
    EXPECT_TRUE(change.shown);
    EXPECT_FALSE(change.captured);
    EXPECT_FALSE(run.toggleOption(1).captured);
    EXPECT_EQ(run.paper().userAnswers.size(), 3);
    EXPECT_EQ(run.paper().userAnswers[1], QStringLiteral("A"));
    EXPECT_EQ(run.answer(), kNone);
    run.next();
    EXPECT_EQ(run.position(), 4);
    EXPECT_FALSE(run.jumpTo(0).shown);
    EXPECT_FALSE(run.jumpTo(9).shown);
    EXPECT_EQ(run.position(), 4);
}

// The presses, in a paper of five (answers A B C D A), from question 3 (answer C) unless said
// otherwise, with the answer line hidden or, after a first "上一题", shown with its marking.
enum class Press { First, Previous, Next, Last, Jump };

struct PressCase {
    const char *name;
    RunKind kind; // MockPractice stands for every practice kind: they behave alike
    Press press;
    bool markedBefore;
    const char *ticked;
    int to; // position afterwards
    Verdict verdict;
    const char *red; // option boxes hinted in red
    bool lineShown;
    bool feedback; // the count line and "添到错题库"
    int from = 3;
};

void PrintTo(const PressCase &c, std::ostream *os) { *os << c.name; }

const PressCase kPressCases[] = {
    // Exam: every press moves, no feedback ever.
    {"exam first moves", RunKind::Exam, Press::First, false, "A", 1, Verdict::None, "", false, false},
    {"exam previous moves", RunKind::Exam, Press::Previous, false, "", 2, Verdict::None, "", false, false},
    {"exam previous on the first does nothing", RunKind::Exam, Press::Previous, false, "A", 1, Verdict::None, "", false, false, 1},
    {"exam next moves", RunKind::Exam, Press::Next, false, "A", 4, Verdict::None, "", false, false},
    {"exam next unanswered does nothing", RunKind::Exam, Press::Next, false, "", 3, Verdict::None, "", false, false},
    {"exam next on the last stays", RunKind::Exam, Press::Next, false, "A", 5, Verdict::None, "", false, false, 5},
    {"exam last only moves", RunKind::Exam, Press::Last, false, "A", 5, Verdict::None, "", false, false},
    {"exam jump moves", RunKind::Exam, Press::Jump, false, "A", 2, Verdict::None, "", false, false},
    // Sequential practice.
    {"seq next marks with hints", RunKind::SequentialPractice, Press::Next, false, "A", 3, Verdict::Wrong, "C", true, true},
    {"seq next marks a right answer", RunKind::SequentialPractice, Press::Next, false, "C", 3, Verdict::Right, "", true, true},
    {"seq next unanswered does nothing", RunKind::SequentialPractice, Press::Next, false, "", 3, Verdict::None, "", false, false},
    {"seq next moves", RunKind::SequentialPractice, Press::Next, true, "A", 4, Verdict::None, "", false, false},
    {"seq next to the last shows nothing", RunKind::SequentialPractice, Press::Next, true, "D", 5, Verdict::None, "", false, false, 4},
    {"seq previous judges unanswered", RunKind::SequentialPractice, Press::Previous, false, "", 3, Verdict::Wrong, "C", true, true},
    {"seq previous moves", RunKind::SequentialPractice, Press::Previous, true, "A", 2, Verdict::None, "", false, false},
    {"seq previous on the first does nothing", RunKind::SequentialPractice, Press::Previous, false, "", 1, Verdict::None, "", false, false, 1},
    {"seq first stays", RunKind::SequentialPractice, Press::First, false, "A", 3, Verdict::None, "", false, false},
    {"seq first keeps feedback", RunKind::SequentialPractice, Press::First, true, "", 3, Verdict::Wrong, "C", true, true},
    {"seq last moves and clears", RunKind::SequentialPractice, Press::Last, true, "A", 5, Verdict::None, "", false, false},
    {"seq jump moves and clears", RunKind::SequentialPractice, Press::Jump, true, "A", 2, Verdict::None, "", false, false},
    // Sequential practice with the practice flag: the two last-question rules of practice.
    // Practice (mock and wrong-question practice).
    {"practice next marks without hints", RunKind::MockPractice, Press::Next, false, "A", 3, Verdict::Wrong, "", true, true},
    {"practice next marks a right answer", RunKind::MockPractice, Press::Next, false, "C", 3, Verdict::Right, "", true, true},
    {"practice next unanswered does nothing", RunKind::MockPractice, Press::Next, false, "", 3, Verdict::None, "", false, false},
    {"practice next moves", RunKind::MockPractice, Press::Next, true, "A", 4, Verdict::None, "", false, false},
    // The last question is marked like any other, and its answer is not shown before.
    {"practice next to the last shows it unmarked", RunKind::MockPractice, Press::Next, true, "D", 5, Verdict::None, "", false, false, 4},
    {"practice next on the last marks it", RunKind::MockPractice, Press::Next, false, "B", 5, Verdict::Wrong, "", true, true, 5},
    {"practice next on the marked last keeps it", RunKind::MockPractice, Press::Next, true, "A", 5, Verdict::Right, "", true, true, 5},
    {"seq next on the marked last keeps it", RunKind::SequentialPractice, Press::Next, true, "A", 5, Verdict::Right, "", true, true, 5},
    {"practice previous marks with hints", RunKind::MockPractice, Press::Previous, false, "AB", 3, Verdict::Wrong, "C", true, true},
    {"practice previous unanswered reveals", RunKind::MockPractice, Press::Previous, false, "", 3, Verdict::None, "", true, true},
    {"practice previous moves", RunKind::MockPractice, Press::Previous, true, "A", 2, Verdict::None, "", false, false},
    {"practice first reveals", RunKind::MockPractice, Press::First, false, "A", 3, Verdict::None, "", true, true},
    {"practice first moves", RunKind::MockPractice, Press::First, true, "A", 1, Verdict::None, "", false, false},
    {"practice last moves unmarked", RunKind::MockPractice, Press::Last, false, "A", 5, Verdict::None, "", false, false},
    {"practice last moves and clears", RunKind::MockPractice, Press::Last, true, "A", 5, Verdict::None, "", false, false},
    {"practice jump moves and clears", RunKind::MockPractice, Press::Jump, true, "A", 2, Verdict::None, "", false, false},
};

class PressTest : public PaperRunTest, public ::testing::WithParamInterface<PressCase>
{
};

TEST_P(PressTest, StateAndPressGiveState)
{
    const PressCase &c = GetParam();
    std::vector<RunKind> kinds = {c.kind};
    if (c.kind == RunKind::MockPractice)
        kinds.assign(std::begin(kPracticeKinds), std::end(kPracticeKinds));
    for (RunKind kind : kinds) {
        SCOPED_TRACE(kindName(kind));
        start(sampleQuestions(5), kind);
        run.showQuestion(c.from);
        tick(QString::fromLatin1(c.ticked));
        if (c.markedBefore) {
            run.previous();
            ASSERT_TRUE(run.answerLineShown());
            ASSERT_EQ(run.position(), c.from);
        }
        const QString answerBefore = run.answer();
        PaperRun::Change change;
        switch (c.press) {
        case Press::First:
            change = run.first();
            break;
        case Press::Previous:
            change = run.previous();
            break;
        case Press::Next:
            change = run.next();
            break;
        case Press::Last:
            change = run.last();
            break;
        case Press::Jump:
            change = run.jumpTo(2);
            break;
        }

        EXPECT_EQ(run.position(), c.to);
        EXPECT_EQ(run.paper().currentIndex, c.to);
        EXPECT_EQ(run.verdict(), c.verdict);
        EXPECT_EQ(letters(run.hintedOptions()), QLatin1String(c.red));
        EXPECT_EQ(run.answerLineShown(), c.lineShown);
        if (c.lineShown) {
            EXPECT_EQ(run.answerLine(), u"正确答案：" + run.paper().correctAnswers[c.to]);
        }
        EXPECT_EQ(run.canAddToWrongBook(), c.feedback);
        EXPECT_FALSE(run.canRemoveFromWrongBook()); // no count above zero in this bank
        EXPECT_EQ(run.countLine(), c.feedback ? QStringLiteral("该题共错：0次") : QString());
        // A move shows the question it arrives at, which stores its answer again unchanged.
        if (c.to != c.from) {
            EXPECT_TRUE(change.shown);
        }
        EXPECT_EQ(change.captured, change.shown);
        EXPECT_EQ(run.stem(), QStringLiteral("题目%1").arg(c.to));
        EXPECT_EQ(run.paper().userAnswers[c.from], answerBefore);
    }
}

INSTANTIATE_TEST_SUITE_P(PaperRun, PressTest, ::testing::ValuesIn(kPressCases), [](const auto &info) {
    std::string name;
    for (char ch : std::string(info.param.name))
        name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
    return name;
});

TEST_F(PaperRunTest, TheExplanationShowsOnceTheQuestionIsMarkedAndNeverInAnExamBeforeHandIn)
{
    const struct {
        RunKind kind;
        bool shownOnMarking;
    } cases[] = {
        {RunKind::Exam, false},          {RunKind::MockPractice, true},    {RunKind::SequentialPractice, true},
        {RunKind::WrongQuestionPractice, true}, {RunKind::StarredPractice, true}, {RunKind::ReviewPractice, true},
    };
    const QString line = QStringLiteral("解析：因为丙。");
    for (const auto &c : cases) {
        SCOPED_TRACE(kindName(c.kind));
        start(sampleQuestions(3), c.kind);
        {
            BankStore writer;
            ASSERT_TRUE(writer.openBank(bankPath));
            ASSERT_TRUE(notesstore::replaceAll(writer, {{1, QStringLiteral("因为丙。"), QStringLiteral("第一章")},
                                                        {2, QString(), QStringLiteral("第二章")}}));
        }
        EXPECT_EQ(run.explanationLine(), QString());
        tick(QStringLiteral("A"));
        EXPECT_EQ(run.explanationLine(), QString()); // answered, not marked yet
        run.next();
        EXPECT_EQ(run.explanationLine(), c.shownOnMarking ? line : QString());
        if (c.shownOnMarking) {
            EXPECT_EQ(run.position(), 1);
            run.next(); // moving on clears it with the rest of the feedback
            EXPECT_EQ(run.explanationLine(), QString());
            EXPECT_EQ(run.position(), 2);
            tick(QStringLiteral("B"));
            run.next();
            ASSERT_TRUE(run.answerLineShown());
            EXPECT_EQ(run.explanationLine(), QString()); // a chapter alone shows nothing
        } else {
            run.previous();
            EXPECT_EQ(run.explanationLine(), QString());
            ASSERT_TRUE(run.handIn());
            EXPECT_EQ(run.explanationLine(), QString());
        }
    }
}

TEST_F(PaperRunTest, ADamagedExplanationSaysSoInItsPlace)
{
    start(sampleQuestions(2), RunKind::MockPractice);
    {
        BankStore writer;
        ASSERT_TRUE(writer.openBank(bankPath));
        ASSERT_TRUE(notesstore::replaceAll(writer, {{1, QStringLiteral("因为丙。"), QString()}}));
    }
    ASSERT_TRUE(alterBank(bankPath, "UPDATE tessary_notes SET explanation=x'00' WHERE rec=1"));
    tick(QStringLiteral("A"));
    run.next();
    EXPECT_EQ(run.explanationLine(), QStringLiteral("题库文件已损坏：记录中有无效的数据"));
    EXPECT_EQ(run.verdict(), Verdict::Right); // the rest of the marking stands
}

TEST_F(PaperRunTest, ExamNavigation)
{
    start(sampleQuestions(3), RunKind::Exam);
    run.previous(); // on the first question: nothing
    EXPECT_EQ(run.position(), 1);
    run.next(); // unanswered: nothing
    EXPECT_EQ(run.position(), 1);
    tick(QStringLiteral("A"));
    run.next();
    EXPECT_EQ(run.position(), 2);
    EXPECT_EQ(run.stem(), QStringLiteral("题目2"));
    run.last();
    EXPECT_EQ(run.position(), 3);
    tick(QStringLiteral("B"));
    run.next(); // the last question stays shown
    EXPECT_EQ(run.position(), 3);
    EXPECT_EQ(run.answer(), QStringLiteral("B"));
    run.previous();
    EXPECT_EQ(run.position(), 2);
    run.first();
    EXPECT_EQ(run.position(), 1);
    EXPECT_EQ(run.answer(), QStringLiteral("A"));
    // An exam never shows practice feedback.
    expectNoFeedback();
}

TEST_F(PaperRunTest, OneQuestionPaperKeepsItsQuestion)
{
    for (RunKind kind : {RunKind::Exam, RunKind::MockPractice, RunKind::SequentialPractice}) {
        SCOPED_TRACE(kindName(kind));
        start(sampleQuestions(1), kind);
        tick(QStringLiteral("A"));
        for (PaperRun::Change (PaperRun::*press)() :
             {&PaperRun::first, &PaperRun::previous, &PaperRun::next, &PaperRun::last, &PaperRun::next, &PaperRun::next}) {
            (run.*press)();
            EXPECT_EQ(run.position(), 1);
        }
    }
}

TEST_F(PaperRunTest, PracticeComparisonDropsSpacesOfTheStoredAnswer)
{
    const struct {
        const char16_t *stored;
        Verdict verdict;
    } cases[] = {
        {u"A C", Verdict::Right},
        {u"A\u3000C", Verdict::Right},
        {u"CA", Verdict::Wrong},
        {u"ac", Verdict::Wrong},
    };
    QList<QuestionRow> rows;
    for (const auto &c : cases)
        rows.append({QStringLiteral("题"), QStringLiteral("A B C D"), QString::fromUtf16(c.stored)});
    start(rows, RunKind::MockPractice);
    for (int k = 1; k <= int(rows.size()); ++k) {
        if (k > 1)
            run.jumpTo(k);
        tick(QStringLiteral("AC"));
        if (k == 1) // "上一题" does nothing on the first question
            run.next();
        else
            run.previous(); // marks with hints
        EXPECT_EQ(run.verdict(), cases[k - 1].verdict) << k;
    }
    // The hints search the stored answer for upper-case letters: none for "ac".
    EXPECT_EQ(letters(run.hintedOptions()), QString());
    EXPECT_EQ(run.answerLine(), QStringLiteral("正确答案：ac"));
}

TEST_F(PaperRunTest, HintsAreClearedByEveryMove)
{
    start(sampleQuestions(5), RunKind::MockPractice);
    run.showQuestion(4);
    tick(QStringLiteral("A"));
    run.previous();
    EXPECT_EQ(letters(run.hintedOptions()), QStringLiteral("D"));

    // A pick in the answer sheet is a move too.
    run.jumpTo(2);
    EXPECT_EQ(run.position(), 2);
    expectNoFeedback();

    tick(QStringLiteral("C"));
    run.previous();
    EXPECT_EQ(letters(run.hintedOptions()), QStringLiteral("B"));
    run.last();
    EXPECT_EQ(letters(run.hintedOptions()), QString());
    EXPECT_EQ(run.verdict(), Verdict::None);
}

// The last question is marked like any other: nothing shows on arriving, "下一题" marks it, and
// further presses keep that marking (there is nowhere to move on to). A one-question paper too.
TEST_F(PaperRunTest, TheLastQuestionIsMarkedLikeAnyOther)
{
    start(sampleQuestions(5), RunKind::MockPractice);
    run.showQuestion(4);
    tick(QStringLiteral("D"));
    run.next(); // marks question 4
    run.next(); // moves to question 5
    ASSERT_EQ(run.position(), 5);
    expectNoFeedback();
    tick(QStringLiteral("B"));
    for (int pressNo = 1; pressNo <= 2; ++pressNo) {
        run.next();
        EXPECT_EQ(run.position(), 5);
        EXPECT_TRUE(run.answerLineShown()) << pressNo;
        EXPECT_EQ(run.answerLine(), QStringLiteral("正确答案：A"));
        EXPECT_EQ(run.verdict(), Verdict::Wrong);
        EXPECT_TRUE(run.canAddToWrongBook());
    }

    start(sampleQuestions(1), RunKind::MockPractice);
    expectNoFeedback();
    tick(QStringLiteral("A"));
    run.next();
    run.next();
    EXPECT_EQ(run.verdict(), Verdict::Right);
    EXPECT_TRUE(run.answerLineShown());
}

TEST_F(PaperRunTest, WrongQuestionPressesWriteTheBank)
{
    QList<QuestionRow> rows = sampleQuestions(5);
    rows[1].wrongCount = 3;
    start(rows, {4, 2}, RunKind::MockPractice); // paper question 1 is record 4, question 2 record 2

    // Not before the buttons show.
    EXPECT_EQ(run.addToWrongBook(), WriteResult::NotWritten);
    EXPECT_EQ(wrongCountInBank(4), 0);

    tick(QStringLiteral("D"));
    run.next();
    ASSERT_TRUE(run.canAddToWrongBook());
    EXPECT_FALSE(run.canRemoveFromWrongBook());
    EXPECT_EQ(run.removeFromWrongBook(), WriteResult::NotWritten);
    EXPECT_EQ(run.addToWrongBook(), WriteResult::Written);
    EXPECT_EQ(run.addToWrongBook(), WriteResult::Written);
    EXPECT_EQ(wrongCountInBank(4), 2);
    EXPECT_EQ(run.wrongCount(), 2);
    EXPECT_EQ(run.countLine(), QStringLiteral("该题共错：2次"));
    EXPECT_TRUE(run.canAddToWrongBook());
    EXPECT_FALSE(run.canRemoveFromWrongBook()); // until the next marking of the question

    run.first(); // answer line shown: back to question 1, cleared
    run.next();  // marks again
    EXPECT_EQ(run.countLine(), QStringLiteral("该题共错：2次"));
    EXPECT_TRUE(run.canRemoveFromWrongBook());
    EXPECT_EQ(run.removeFromWrongBook(), WriteResult::Written);
    EXPECT_EQ(wrongCountInBank(4), 0);
    EXPECT_EQ(run.countLine(), QStringLiteral("该题共错：0次"));
    EXPECT_TRUE(run.canRemoveFromWrongBook());
    EXPECT_EQ(wrongCountInBank(2), 3); // the other questions are untouched

    // A question already counted offers "去除错题库" as soon as its answer is revealed.
    run.next();
    ASSERT_EQ(run.position(), 2);
    EXPECT_FALSE(run.canRemoveFromWrongBook());
    run.last();
    run.first(); // reveals
    EXPECT_EQ(run.countLine(), QStringLiteral("该题共错：3次"));
    EXPECT_TRUE(run.canRemoveFromWrongBook());
}

TEST_F(PaperRunTest, WrongQuestionPressesInEveryKindOfRun)
{
    // What a marking press followed by "添到错题库" and "去除错题库" leaves in the bank.
    const struct {
        RunKind kind;
        bool buttons;
    } cases[] = {
        {RunKind::Exam, false}, // the buttons never show in an exam
        {RunKind::MockPractice, true},
        {RunKind::WrongQuestionPractice, true},
        {RunKind::StarredPractice, true},
        {RunKind::ReviewPractice, true},
        {RunKind::SequentialPractice, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(kindName(c.kind));
        QList<QuestionRow> rows = sampleQuestions(3);
        rows[0].wrongCount = 1;
        start(rows, c.kind);
        tick(QStringLiteral("B"));
        run.next();
        const WriteResult expected = c.buttons ? WriteResult::Written : WriteResult::NotWritten;
        EXPECT_EQ(run.addToWrongBook(), expected);
        EXPECT_EQ(wrongCountInBank(1), c.buttons ? 2 : 1);
        EXPECT_EQ(run.removeFromWrongBook(), expected);
        EXPECT_EQ(wrongCountInBank(1), c.buttons ? 0 : 1);
    }
}

TEST_F(PaperRunTest, WrongCountAtTheTopDoesNotWrap)
{
    constexpr qint32 top = std::numeric_limits<qint32>::max();
    QList<QuestionRow> rows = sampleQuestions(1);
    rows[0].wrongCount = top;
    start(rows, RunKind::MockPractice);
    run.first(); // reveals
    EXPECT_EQ(run.addToWrongBook(), WriteResult::Written);
    EXPECT_EQ(wrongCountInBank(1), top);
    EXPECT_EQ(run.countLine(), QStringLiteral("该题共错：%1次").arg(top));
}

TEST_F(PaperRunTest, ARecordTheBankNoLongerHasIsNeitherShownNorWritten)
{
    // A paper over records 3 and 5, then the bank imported anew with only three questions.
    QList<QuestionRow> shorter = sampleQuestions(3);
    shorter[2].wrongCount = 1;
    ASSERT_TRUE(makeBank(bankPath, shorter));
    PaperState p;
    p.kind = RunKind::SequentialPractice;
    p.questionCount = 2;
    p.questionRecords.reset(5);
    p.questionRecords[1] = 3;
    p.questionRecords[2] = 5;
    p.correctAnswers.reset(2, QStringLiteral("A"));
    p.userAnswers.reset(2, kNone);
    p.currentIndex = 2;
    open(p);
    ASSERT_EQ(run.position(), 2);
    EXPECT_EQ(run.stem(), QString());
    EXPECT_EQ(letters(run.visibleOptions()), QStringLiteral("AB"));
    run.previous(); // marks: the count of a record that is not there reads 0
    EXPECT_EQ(run.countLine(), QStringLiteral("该题共错：0次"));
    ASSERT_TRUE(run.canAddToWrongBook());
    EXPECT_EQ(run.addToWrongBook(), WriteResult::NotWritten);
    EXPECT_EQ(wrongCountInBank(3), 1);
}

TEST_F(PaperRunTest, AWriteTheBankRefusesIsReported)
{
    QList<QuestionRow> rows = sampleQuestions(2);
    rows[0].wrongCount = 4;
    start(rows, RunKind::MockPractice);
    run.first(); // reveals
    // Another program holds the bank for writing.
    BankStore other;
    ASSERT_TRUE(other.openBank(bankPath));
    BankStore::Batch holding(other);
    ASSERT_TRUE(holding.isActive());
    EXPECT_EQ(run.addToWrongBook(), WriteResult::Failed);
    EXPECT_EQ(run.countLine(), QStringLiteral("该题共错：4次")); // what the bank still holds
}

TEST_F(PaperRunTest, ClockCountsUpAndMovesLeaveItsLine)
{
    start(sampleQuestions(2), RunKind::Exam);
    EXPECT_EQ(run.countLine(), QString());
    for (int t = 0; t < 61; ++t)
        run.tickClock();
    EXPECT_EQ(run.countLine(), QStringLiteral("用时：0小时 1分钟 1秒"));
    for (int t = 61; t < 3600; ++t)
        run.tickClock();
    EXPECT_EQ(run.countLine(), QStringLiteral("用时：1小时 0分钟 0秒"));
    EXPECT_EQ(run.clock().elapsedHours, 1);

    tick(QStringLiteral("A"));
    run.next();
    run.jumpTo(1);
    run.last();
    EXPECT_EQ(run.countLine(), QStringLiteral("用时：1小时 0分钟 0秒"));
}

TEST_F(PaperRunTest, HandInInEveryKindOfRun)
{
    for (const RunKind kind : kEveryRunKind) {
        SCOPED_TRACE(kindName(kind));
        start(sampleQuestions(4), kind);
        tick(QStringLiteral("A"));
        EXPECT_EQ(run.handInQuestion(HandInReason::Pressed), QStringLiteral("还有3道题没有做，是否交卷！"));
        // The end of a time limit asks nothing.
        EXPECT_EQ(run.handInQuestion(HandInReason::TimeUp), QString());
        for (int t = 0; t < 90; ++t)
            run.tickClock();
        EXPECT_FALSE(run.isHandedIn());
        EXPECT_TRUE(run.handIn());
        EXPECT_TRUE(run.isHandedIn());
        EXPECT_TRUE(run.handIn()); // once only
        const std::vector<scorehistory::Entry> recorded = history();
        ASSERT_EQ(recorded.size(), 1u);
        EXPECT_EQ(recorded[0].kind, kind);
        EXPECT_EQ(recorded[0].questionCount, 4);
        EXPECT_EQ(recorded[0].answered, 1);
        EXPECT_EQ(recorded[0].right, 1);
        EXPECT_EQ(recorded[0].seconds, 90);
    }

    // With everything answered there is nothing to ask.
    start(sampleQuestions(2), RunKind::Exam);
    tick(QStringLiteral("A"));
    run.next();
    tick(QStringLiteral("B"));
    EXPECT_EQ(run.handInQuestion(HandInReason::Pressed), QString());
}


// --- The keyboard, the star, the learning record and the time limit.

class PaperRunLearningTest : public PaperRunTest
{
protected:
    // The stored schedule of a record, read by a store of its own.
    std::optional<learningstore::Row> schedule(int record)
    {
        BankStore reader;
        EXPECT_TRUE(reader.openBank(bankPath));
        std::optional<learningstore::Row> row;
        EXPECT_TRUE(learningstore::readOne(reader, record, row));
        return row;
    }
    // The bank's review log, read by a store of its own.
    std::vector<reviewlogstore::Entry> reviewLog()
    {
        BankStore reader;
        EXPECT_TRUE(reader.openBank(bankPath));
        return reviewlogstore::readAll(reader).value_or(std::vector<reviewlogstore::Entry>{});
    }
    bool starredInBank(int record)
    {
        BankStore reader;
        EXPECT_TRUE(reader.openBank(bankPath));
        return learningstore::isStarred(reader, record).value_or(false);
    }

    const QDateTime kNow = QDateTime(QDate(2026, 3, 2), QTime(9, 30), QTimeZone::utc());
};

// What a press left: the run's state and the bank's wrong-answer count and star of question 2.
struct Effect {
    int position;
    QString answer;
    bool lineShown;
    Verdict verdict;
    bool starred;
    int wrongCountInBank;
    bool starredInBank;
    friend bool operator==(const Effect &, const Effect &) = default;
};
std::ostream &operator<<(std::ostream &os, const Effect &e)
{
    return os << "at " << e.position << " answer " << e.answer.toStdString() << " line " << e.lineShown << " verdict "
              << int(e.verdict) << " star " << e.starred << " count " << e.wrongCountInBank << " stored star "
              << e.starredInBank;
}

TEST_F(PaperRunLearningTest, EveryKeyDoesWhatItsButtonDoes)
{
    using P = PaperRun::Press;
    // Four questions over records 1..4 (answers A B C D); question 2 (count 2) is shown, answered
    // B, and in practice marked by "下一题"; in an exam it is left unanswered.
    const auto setUp = [&](RunKind kind) {
        QList<QuestionRow> rows = sampleQuestions(4);
        rows[1].wrongCount = 2;
        start(rows, kind);
        tick(QStringLiteral("A"));
        run.next();
        if (kind != RunKind::Exam) {
            run.next();
            tick(QStringLiteral("B"));
            run.next();
        }
    };
    const auto effect = [&] {
        return Effect{run.position(),     run.answer(),        run.answerLineShown(), run.verdict(),
                      run.isStarred(),    wrongCountInBank(2), starredInBank(2)};
    };
    const struct {
        const char *name;
        RunKind kind;
        int key;
        Qt::KeyboardModifiers modifiers;
        P press; // what the key stands for
        std::function<void()> button;
        int position; // where the press leaves the run
        const char *answer;
    } cases[] = {
        {"A ticks A", RunKind::MockPractice, Qt::Key_A, Qt::NoModifier, P::Option, [&] { run.toggleOption(0); }, 2, "AB"},
        {"shift+B unticks B", RunKind::MockPractice, Qt::Key_B, Qt::ShiftModifier, P::Option, [&] { run.toggleOption(1); }, 2, "未作答"},
        {"3 ticks C", RunKind::MockPractice, Qt::Key_3, Qt::NoModifier, P::Option, [&] { run.toggleOption(2); }, 2, "BC"},
        {"keypad 4 ticks D", RunKind::MockPractice, Qt::Key_4, Qt::KeypadModifier, P::Option, [&] { run.toggleOption(3); }, 2, "BD"},
        {"G: a box not shown", RunKind::MockPractice, Qt::Key_G, Qt::NoModifier, P::Option, [&] { run.toggleOption(6); }, 2, "B"},
        {"7: a box not shown", RunKind::MockPractice, Qt::Key_7, Qt::NoModifier, P::Option, [&] { run.toggleOption(6); }, 2, "B"},
        {"enter", RunKind::MockPractice, Qt::Key_Return, Qt::NoModifier, P::Next, [&] { run.next(); }, 3, "未作答"},
        {"keypad enter", RunKind::MockPractice, Qt::Key_Enter, Qt::KeypadModifier, P::Next, [&] { run.next(); }, 3, "未作答"},
        {"space", RunKind::MockPractice, Qt::Key_Space, Qt::NoModifier, P::Next, [&] { run.next(); }, 3, "未作答"},
        {"right", RunKind::MockPractice, Qt::Key_Right, Qt::NoModifier, P::Next, [&] { run.next(); }, 3, "未作答"},
        {"down", RunKind::MockPractice, Qt::Key_Down, Qt::NoModifier, P::Next, [&] { run.next(); }, 3, "未作答"},
        {"backspace", RunKind::MockPractice, Qt::Key_Backspace, Qt::NoModifier, P::Previous, [&] { run.previous(); }, 1, "A"},
        {"left", RunKind::MockPractice, Qt::Key_Left, Qt::NoModifier, P::Previous, [&] { run.previous(); }, 1, "A"},
        {"up", RunKind::MockPractice, Qt::Key_Up, Qt::NoModifier, P::Previous, [&] { run.previous(); }, 1, "A"},
        {"home", RunKind::MockPractice, Qt::Key_Home, Qt::NoModifier, P::First, [&] { run.first(); }, 1, "A"},
        {"end", RunKind::MockPractice, Qt::Key_End, Qt::NoModifier, P::Last, [&] { run.last(); }, 4, "未作答"},
        {"plus adds", RunKind::MockPractice, Qt::Key_Plus, Qt::ShiftModifier, P::AddToWrongBook, [&] { (void)run.addToWrongBook(); }, 2, "B"},
        {"minus removes", RunKind::MockPractice, Qt::Key_Minus, Qt::NoModifier, P::RemoveFromWrongBook, [&] { (void)run.removeFromWrongBook(); }, 2, "B"},
        {"S stars", RunKind::MockPractice, Qt::Key_S, Qt::NoModifier, P::ToggleStar, [&] { (void)run.toggleStar(); }, 2, "B"},
        {"sequential enter marks", RunKind::SequentialPractice, Qt::Key_Return, Qt::NoModifier, P::Next, [&] { run.next(); }, 3, "未作答"},
        {"sequential home stays", RunKind::SequentialPractice, Qt::Key_Home, Qt::NoModifier, P::First, [&] { run.first(); }, 2, "B"},
        // In an exam the wrong-question buttons never show, and an unanswered question holds.
        {"exam enter unanswered", RunKind::Exam, Qt::Key_Return, Qt::NoModifier, P::Next, [&] { run.next(); }, 2, "未作答"},
        {"exam backspace", RunKind::Exam, Qt::Key_Backspace, Qt::NoModifier, P::Previous, [&] { run.previous(); }, 1, "A"},
        {"exam end", RunKind::Exam, Qt::Key_End, Qt::NoModifier, P::Last, [&] { run.last(); }, 4, "未作答"},
        {"exam plus", RunKind::Exam, Qt::Key_Plus, Qt::NoModifier, P::AddToWrongBook, [&] { (void)run.addToWrongBook(); }, 2, "未作答"},
        {"exam minus", RunKind::Exam, Qt::Key_Minus, Qt::NoModifier, P::RemoveFromWrongBook, [&] { (void)run.removeFromWrongBook(); }, 2, "未作答"},
        {"exam S stars", RunKind::Exam, Qt::Key_S, Qt::NoModifier, P::ToggleStar, [&] { (void)run.toggleStar(); }, 2, "未作答"},
        {"exam 2 ticks B", RunKind::Exam, Qt::Key_2, Qt::NoModifier, P::Option, [&] { run.toggleOption(1); }, 2, "B"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PaperRun::keyPress(c.key, c.modifiers).press, c.press);
        setUp(c.kind);
        c.button();
        const Effect byButton = effect();
        EXPECT_EQ(byButton.position, c.position);
        EXPECT_EQ(byButton.answer, QString::fromUtf8(c.answer));
        setUp(c.kind);
        EXPECT_TRUE(run.pressKey(c.key, c.modifiers).handled);
        EXPECT_EQ(effect(), byButton);
    }
    // What the buttons wrote, once each.
    setUp(RunKind::MockPractice);
    EXPECT_EQ(run.pressKey(Qt::Key_Plus).write, WriteResult::Written);
    EXPECT_EQ(wrongCountInBank(2), 3);
    EXPECT_EQ(run.pressKey(Qt::Key_Minus).write, WriteResult::Written);
    EXPECT_EQ(wrongCountInBank(2), 0);
    EXPECT_EQ(run.pressKey(Qt::Key_S).write, WriteResult::Written);
    EXPECT_TRUE(starredInBank(2));
    EXPECT_EQ(run.pressKey(Qt::Key_S).write, WriteResult::Written);
    EXPECT_FALSE(starredInBank(2));

    // Keys that stand for nothing change nothing: other letters, and shortcuts held with Ctrl,
    // Alt or Meta.
    for (const auto &[key, modifiers] : std::initializer_list<std::pair<int, Qt::KeyboardModifiers>>{
             {Qt::Key_H, Qt::NoModifier},
             {Qt::Key_8, Qt::NoModifier},
             {Qt::Key_Escape, Qt::NoModifier},
             {Qt::Key_A, Qt::ControlModifier},
             {Qt::Key_S, Qt::ControlModifier},
             {Qt::Key_Return, Qt::AltModifier},
             {Qt::Key_Right, Qt::MetaModifier}}) {
        SCOPED_TRACE(key);
        setUp(RunKind::MockPractice);
        const Effect before = effect();
        EXPECT_FALSE(run.pressKey(key, modifiers).handled);
        EXPECT_EQ(effect(), before);
    }

    // The mouse: whole notches of the wheel, one press however far; the right button "下一题".
    EXPECT_EQ(PaperRun::wheelPress(120), P::Next);
    EXPECT_EQ(PaperRun::wheelPress(360), P::Next);
    EXPECT_EQ(PaperRun::wheelPress(-240), P::Previous);
    EXPECT_EQ(PaperRun::wheelPress(60), P::None); // part of a notch (a touchpad)
    EXPECT_EQ(PaperRun::kRightButtonPress, P::Next);
}

// "撤销" takes the last marking back exactly: the run and the bank are as they were before it,
// whatever followed it ("添到错题库", a move on), and the question can be marked afresh.
TEST_F(PaperRunLearningTest, UndoTakesTheLastMarkingBackExactly)
{
    using P = PaperRun::Press;
    struct State {
        int position;
        QString answer;
        bool lineShown;
        Verdict verdict;
        int wrongCount;
        std::optional<learningstore::Row> schedule;
        std::vector<reviewlogstore::Entry> log;
        bool operator==(const State &) const = default;
    };
    const auto state = [&] {
        return State{run.position(), run.answer(), run.answerLineShown(), run.verdict(), wrongCountInBank(2),
                     schedule(2), reviewLog()};
    };
    const struct {
        const char *name;
        P marking;             // the press that marks question 2
        bool gradedBefore;     // question 2 was marked in an earlier run (it has a schedule)
        bool addedAfter;       // "添到错题库" after the marking
        bool movedOn;          // "下一题" after the marking
    } cases[] = {
        {"next marks", P::Next, false, false, false},
        {"previous marks with hints", P::Previous, false, false, false},
        {"a schedule there before", P::Next, true, false, false},
        {"added to the wrong-question book after", P::Next, false, true, false},
        {"moved on after", P::Previous, true, true, true},
    };
    for (RunKind kind : {RunKind::MockPractice, RunKind::WrongQuestionPractice, RunKind::StarredPractice,
                         RunKind::ReviewPractice, RunKind::SequentialPractice}) {
        for (const auto &c : cases) {
            SCOPED_TRACE(testing::Message() << kindName(kind) << ": " << c.name);
            run.setNow([&] { return kNow; });
            QList<QuestionRow> rows = sampleQuestions(4);
            rows[1].wrongCount = 2;
            start(rows, kind);
            if (c.gradedBefore) {
                BankStore other;
                ASSERT_TRUE(other.openBank(bankPath));
                ASSERT_TRUE(learningrecord::recordAnswer(other, 2, true, kNow.addDays(-3)));
            }
            run.showQuestion(2);
            tick(QStringLiteral("A")); // wrong
            const State before = state();
            EXPECT_FALSE(run.canUndo());

            run.press({c.marking});
            ASSERT_EQ(run.verdict(), Verdict::Wrong);
            ASSERT_NE(schedule(2), before.schedule);
            // The marking is logged with the days since the question's marking before.
            const std::vector<reviewlogstore::Entry> logged = reviewLog();
            ASSERT_EQ(logged.size(), before.log.size() + 1);
            EXPECT_EQ(logged.back(), (reviewlogstore::Entry{2, kNow.toSecsSinceEpoch(), 1, c.gradedBefore ? 3 : -1}));
            if (c.addedAfter) {
                ASSERT_EQ(run.addToWrongBook(), WriteResult::Written);
            }
            if (c.movedOn) {
                run.next();
                ASSERT_EQ(run.position(), 3);
            }
            ASSERT_TRUE(run.canUndo());
            EXPECT_EQ(run.pressKey(Qt::Key_Z, Qt::ControlModifier).write, WriteResult::Written);
            EXPECT_EQ(state(), before);
            EXPECT_FALSE(run.canUndo()); // one marking only

            // Marked again, it is graded again, once.
            run.next();
            EXPECT_EQ(run.verdict(), Verdict::Wrong);
            EXPECT_EQ(schedule(2)->reviews, c.gradedBefore ? 2 : 1);
        }
    }

    // An exam marks nothing before hand-in: nothing to take back.
    start(sampleQuestions(3), RunKind::Exam);
    tick(QStringLiteral("B"));
    run.next();
    EXPECT_FALSE(run.canUndo());
    EXPECT_EQ(run.undo().write, WriteResult::NotWritten);
    EXPECT_EQ(PaperRun::keyPress(Qt::Key_Z, Qt::ControlModifier).press, P::Undo);
    EXPECT_EQ(PaperRun::keyPress(Qt::Key_Z).press, P::None);
}

TEST_F(PaperRunLearningTest, StarOfTheShownQuestion)
{
    start(sampleQuestions(3), {3, 1}, RunKind::Exam);
    EXPECT_TRUE(run.canStar());
    EXPECT_FALSE(run.isStarred());
    EXPECT_EQ(run.setStarred(true), WriteResult::Written);
    EXPECT_TRUE(run.isStarred());
    EXPECT_TRUE(starredInBank(3)); // the bank's record, not the paper's position
    EXPECT_FALSE(starredInBank(1));
    tick(QStringLiteral("A"));
    run.next();
    EXPECT_FALSE(run.isStarred());
    run.previous();
    EXPECT_TRUE(run.isStarred()); // read back from the bank
    EXPECT_EQ(run.takeLearningFailure(), QString());

    // Another program holds the bank for writing: the star stays as the bank has it, and the
    // user is told why.
    BankStore other;
    ASSERT_TRUE(other.openBank(bankPath));
    {
        BankStore::Batch holding(other);
        ASSERT_TRUE(holding.isActive());
        EXPECT_EQ(run.toggleStar(), WriteResult::Failed);
        EXPECT_TRUE(run.isStarred());
        EXPECT_TRUE(run.takeLearningFailure().startsWith(QStringLiteral("取消收藏失败！")));
        EXPECT_EQ(run.takeLearningFailure(), QString()); // told once
        EXPECT_EQ(run.position(), 1);
        EXPECT_EQ(run.answer(), QStringLiteral("A"));
    }
    EXPECT_EQ(run.toggleStar(), WriteResult::Written);
    EXPECT_FALSE(starredInBank(3));
}

TEST_F(PaperRunLearningTest, AStarOfARecordTheBankNoLongerHasIsNotWritten)
{
    ASSERT_TRUE(makeBank(bankPath, sampleQuestions(2)));
    PaperState p;
    p.questionCount = 1;
    p.questionRecords.reset(5);
    p.questionRecords[1] = 5;
    p.correctAnswers.reset(1, QStringLiteral("A"));
    p.userAnswers.reset(1, kNone);
    open(p);
    EXPECT_FALSE(run.canStar());
    EXPECT_EQ(run.toggleStar(), WriteResult::NotWritten);
    EXPECT_FALSE(run.isStarred());
}

// Every answer of a practice counts once: the last question is marked by "下一题" like any other,
// and an answer never marked (left by a jump, or shown when the paper goes in) counts at hand-in.
TEST_F(PaperRunLearningTest, EveryAnswerOfAPracticeCountsOnce)
{
    for (RunKind kind : {RunKind::MockPractice, RunKind::WrongQuestionPractice, RunKind::StarredPractice,
                         RunKind::ReviewPractice, RunKind::SequentialPractice}) {
        SCOPED_TRACE(kindName(kind));
        run.setNow([&] { return kNow; });
        // Records 1..4, answers A B C D.
        start(sampleQuestions(4), kind);
        run.last();
        EXPECT_FALSE(run.answerLineShown()); // not given away
        tick(QStringLiteral("D"));
        run.next();
        EXPECT_EQ(run.verdict(), Verdict::Right);
        ASSERT_TRUE(schedule(4).has_value());
        EXPECT_EQ(schedule(4)->reviews, 1);

        run.jumpTo(1);
        tick(QStringLiteral("B")); // wrong, and left unmarked by a jump
        run.jumpTo(2);
        tick(QStringLiteral("B")); // right, and shown unmarked at hand-in
        EXPECT_FALSE(schedule(1).has_value());
        EXPECT_TRUE(run.handIn());
        ASSERT_TRUE(schedule(1).has_value());
        EXPECT_EQ(schedule(1)->reviews, 1);
        EXPECT_LE(schedule(1)->due, kNow.addDays(1).toSecsSinceEpoch()); // wrong: back the next day
        ASSERT_TRUE(schedule(2).has_value());
        EXPECT_EQ(schedule(2)->reviews, 1);
        EXPECT_EQ(schedule(4)->reviews, 1); // marked once only
        EXPECT_FALSE(schedule(3).has_value()); // never answered
    }
}

TEST_F(PaperRunLearningTest, PracticeGradesEachMarkedAnswerOnce)
{
    for (RunKind kind : {RunKind::MockPractice, RunKind::WrongQuestionPractice, RunKind::StarredPractice,
                         RunKind::ReviewPractice, RunKind::SequentialPractice}) {
        SCOPED_TRACE(kindName(kind));
        run.setNow([&] { return kNow; });
        // Records 3, 1, 2 (answers C, A, B).
        start(sampleQuestions(3), {3, 1, 2}, kind);
        tick(QStringLiteral("C"));
        run.first(); // practice reveals, sequential re-shows: neither grades
        EXPECT_FALSE(schedule(3).has_value());
        run.jumpTo(1);
        run.next(); // marks: right
        std::optional<learningstore::Row> row = schedule(3);
        ASSERT_TRUE(row.has_value());
        EXPECT_EQ(row->reviews, 1);
        EXPECT_EQ(row->lapses, 0);
        EXPECT_GT(row->due, kNow.toSecsSinceEpoch() + 86400); // a right answer waits days
        // Back on it, the answer changed and marked again: the first grade stands.
        run.jumpTo(2);
        run.jumpTo(1);
        tick(QStringLiteral("A"));
        run.next();
        EXPECT_EQ(run.verdict(), Verdict::Wrong);
        EXPECT_EQ(schedule(3)->reviews, 1);

        // Question 2 (record 1): wrong, marked by "上一题"; it comes back the next day.
        run.jumpTo(2);
        tick(QStringLiteral("B"));
        run.previous();
        const std::optional<learningstore::Row> wrong = schedule(1);
        ASSERT_TRUE(wrong.has_value());
        EXPECT_EQ(wrong->reviews, 1);
        EXPECT_GT(wrong->due, kNow.toSecsSinceEpoch());
        EXPECT_LE(wrong->due, kNow.addDays(1).toSecsSinceEpoch());

        // Question 3 (record 2) unanswered: "上一题" marks or reveals, never grades.
        run.jumpTo(3);
        run.previous();
        EXPECT_FALSE(schedule(2).has_value());
        EXPECT_EQ(run.takeLearningFailure(), QString());

        // A practice's hand-in grades nothing more.
        EXPECT_TRUE(run.handIn());
        EXPECT_EQ(schedule(3)->reviews, 1);
        EXPECT_FALSE(schedule(2).has_value());
    }
}

TEST_F(PaperRunLearningTest, AnExamGradesItsAnsweredQuestionsAtHandIn)
{
    run.setNow([&] { return kNow; });
    start(sampleQuestions(4), {2, 4, 1}, RunKind::Exam);
    tick(QStringLiteral("B")); // record 2, right
    run.next();
    tick(QStringLiteral("A")); // record 4, wrong
    run.next();                // record 1 left unanswered
    EXPECT_FALSE(schedule(2).has_value()); // nothing before hand-in
    EXPECT_TRUE(run.handIn());
    ASSERT_TRUE(schedule(2).has_value());
    ASSERT_TRUE(schedule(4).has_value());
    EXPECT_GT(schedule(2)->due, schedule(4)->due);
    EXPECT_FALSE(schedule(1).has_value());
    EXPECT_FALSE(schedule(3).has_value());
    EXPECT_EQ(run.takeLearningFailure(), QString());
    const std::vector<scorehistory::Entry> recorded = history();
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorded[0].mastered, std::optional<int>(0)); // counted after this paper's grades
}

TEST_F(PaperRunLearningTest, ALearningRecordTheBankRefusesIsToldAndNothingElseIsLost)
{
    start(sampleQuestions(3), RunKind::MockPractice);
    tick(QStringLiteral("A"));
    BankStore other;
    ASSERT_TRUE(other.openBank(bankPath));
    {
        BankStore::Batch holding(other);
        ASSERT_TRUE(holding.isActive());
        run.next();
        EXPECT_EQ(run.verdict(), Verdict::Right); // the marking stands
        EXPECT_TRUE(run.answerLineShown());
        EXPECT_TRUE(run.takeLearningFailure().startsWith(QStringLiteral("保存学习记录出错！")));
        run.next();
        EXPECT_EQ(run.position(), 2);
    }
    EXPECT_FALSE(schedule(1).has_value());

    // An exam handed in while the bank is held: nothing of it is recorded, and the store says why.
    start(sampleQuestions(2), RunKind::Exam);
    tick(QStringLiteral("A"));
    BankStore another; // the bank was made anew
    ASSERT_TRUE(another.openBank(bankPath));
    {
        BankStore::Batch holding(another);
        ASSERT_TRUE(holding.isActive());
        EXPECT_FALSE(run.handIn());
        EXPECT_TRUE(run.isHandedIn());
        EXPECT_FALSE(folder.store.lastErrorText().isEmpty());
    }
    EXPECT_FALSE(schedule(1).has_value());
    EXPECT_TRUE(history().empty());
}

TEST_F(PaperRunLearningTest, AHandInIsRecordedWholeOrNotAtAll)
{
    // The history entry fails after the exam's schedules were written (as the hand-in above
    // writes them): neither stays.
    run.setNow([&] { return kNow; });
    start(sampleQuestions(3), {1, 2}, RunKind::Exam);
    tick(QStringLiteral("A"));
    run.next();
    tick(QStringLiteral("B"));
    ASSERT_TRUE(alterBank(bankPath, "ALTER TABLE tessary_history RENAME TO history_aside"));
    EXPECT_FALSE(run.handIn());
    EXPECT_EQ(run.takeLearningFailure(), QString());
    EXPECT_FALSE(folder.store.lastErrorText().isEmpty());
    // Read past the store, which no longer takes the altered bank for one of its own.
    EXPECT_EQ(bankValue(bankPath, "SELECT count(*) FROM tessary_learning").toInt(), 0);
    EXPECT_EQ(bankValue(bankPath, "SELECT count(*) FROM history_aside"), "0");
}

TEST_F(PaperRunLearningTest, TimeLimitCountsDownAndStopsAtZero)
{
    start(sampleQuestions(2), {1, 2}, RunKind::Exam, 1, 6);
    EXPECT_EQ(run.timeLimitSeconds(), 360);
    EXPECT_EQ(run.countLine(), QStringLiteral("剩余 06:00")); // before the first second
    EXPECT_FALSE(run.isTimeShort());
    const struct {
        int ticks; // in all, from the opening
        const char *line;
        bool shortTime;
        bool up;
    } steps[] = {
        {1, "剩余 05:59", false, false},
        {59, "剩余 05:01", false, false},
        {60, "剩余 05:00", true, false}, // the last five minutes
        {359, "剩余 00:01", true, false},
        {360, "剩余 00:00", true, true},
        {400, "剩余 00:00", true, true}, // the clock stops at the limit
    };
    int done = 0;
    for (const auto &s : steps) {
        SCOPED_TRACE(s.ticks);
        PaperRun::Tick last = PaperRun::Tick::Running;
        for (; done < s.ticks; ++done)
            last = run.tickClock();
        // Time up: the paper is due to go in, at every tick until it has.
        EXPECT_EQ(last, s.up ? PaperRun::Tick::TimeUp : PaperRun::Tick::Running);
        EXPECT_EQ(run.countLine(), QString::fromUtf8(s.line));
        EXPECT_EQ(run.isTimeShort(), s.shortTime);
        EXPECT_EQ(run.isTimeUp(), s.up);
    }
    EXPECT_EQ(answerrules::elapsedSeconds(run.clock()), 360);
    // Moving keeps the clock's line.
    tick(QStringLiteral("A"));
    run.next();
    EXPECT_EQ(run.countLine(), QStringLiteral("剩余 00:00"));
    EXPECT_EQ(run.handInQuestion(HandInReason::TimeUp), QString());
    EXPECT_TRUE(run.handIn());
    EXPECT_EQ(run.tickClock(), PaperRun::Tick::Running);
    const std::vector<scorehistory::Entry> recorded = history();
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorded[0].kind, scorehistory::RunKind::Exam);
    EXPECT_EQ(recorded[0].seconds, 360);

    // Long limits show every minute; practice keeps no limit.
    EXPECT_EQ(answerrules::timeLeftText(600 * 60), QStringLiteral("剩余 600:00"));
    EXPECT_EQ(answerrules::timeLeftText(-5), QStringLiteral("剩余 00:00"));
    start(sampleQuestions(2), {1, 2}, RunKind::MockPractice, 1, 6);
    EXPECT_EQ(run.timeLimitSeconds(), 0);
    EXPECT_FALSE(run.isTimeUp());
    EXPECT_EQ(run.countLine(), QString());
}

TEST_F(PaperRunLearningTest, WithoutALimitTheClockCountsUpAsEver)
{
    start(sampleQuestions(2), RunKind::Exam);
    EXPECT_EQ(run.timeLimitSeconds(), 0);
    EXPECT_EQ(run.countLine(), QString());
    for (int t = 0; t < 3600 * 11; ++t)
        run.tickClock();
    EXPECT_FALSE(run.isTimeUp());
    EXPECT_FALSE(run.isTimeShort());
    EXPECT_EQ(run.countLine(), QStringLiteral("用时：11小时 0分钟 0秒"));
}

} // namespace
