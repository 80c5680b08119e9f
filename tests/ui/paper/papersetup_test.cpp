/*
 * Tests the paper set-up window by driving it through the program's WindowManager. The fixture
 * registers the real PaperSetupWindow and bare widgets for the exam, review and bank-select roles,
 * and it replaces the random seed with a counter. Each test makes a bank, points the shared
 * AppState at it, opens the window and presses buttons by object name. It then reads back the
 * run's PaperState, the messages recorded by program.dialogs, the wrong-answer counts stored in
 * the bank and the values saved in the profile. A last group of checks drives ScheduleTuner
 * directly to show how fits of several banks are queued.
 */
#include "windowcatalog.h"
#include "examwindow.h"
#include "papersetupwindow.h"
#include "notesstore.h"
#include "paper/learningrecord.h"
#include "paper/parameterfit.h"
#include "learningstore.h"
#include "reviewlogstore.h"
#include "scheduletuner.h"
#include "layout.h"
#include "profile.h"
#include "support/testsupport.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

namespace {

// Built once from the UTF-16 constant so that every element of userAnswers can be compared as a
// QString.
const QString kUnansweredText = QString::fromUtf16(kUnanswered);

// Any role registered with this factory opens as a plain QWidget, so a test sees only whether that
// window exists, whether it is enabled and what its modality is.
QWidget *fakeWindow(AppContext &)
{
    return new QWidget;
}

// Each test gets its own TestProgram, so banks, profiles and recorded dialogs never carry over
// from one test to the next.
class PaperSetupTest : public ::testing::Test
{
protected:
    // Only the set-up window is real; the exam, review and bank-select roles it opens get bare
    // widgets unless a test registers the program's own windows.
    void SetUp() override
    {
        WindowManager &windows = program.context->windows;
        windows.registerWindow(WindowRole::PaperSetup,
                               [](AppContext &c) -> QWidget * { return new PaperSetupWindow(c); });
        windows.registerWindow(WindowRole::Exam, fakeWindow);
        windows.registerWindow(WindowRole::Review, fakeWindow);
        windows.registerWindow(WindowRole::BankSelect, fakeWindow);
        // Each draw asks for a seed and gets the next counter value (1, then 2, and so on), so two
        // shuffles in one test differ while every run of the suite repeats the same draws.
        program.context->randomSeed = [this] { return ++seed; };
    }
    // Closes all four roles that SetUp registered, whatever the test left open, so no window
    // outlives the program it refers to.
    void TearDown() override
    {
        for (WindowRole role : {WindowRole::Exam, WindowRole::Review, WindowRole::PaperSetup, WindowRole::BankSelect})
            program.context->windows.close(role);
        // Lets the events queued by the closes be handled before the fixture's members are
        // destroyed.
        processEvents();
    }

    // Makes the bank, picks it and opens the set-up window on it.
    PaperSetupWindow *open(const QList<QuestionRow> &rows, const QString &user = QString())
    {
        // An empty user gives the default user's bank path; a named user gives that user's own
        // path, and the start-question profile is chosen the same way.
        bank = program.bankPath(QStringLiteral("题库"), user);
        // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions
        // that return void.
        EXPECT_TRUE(makeBank(bank, rows));
        // The state must be set before the window is shown, because the window fills its fields
        // from the current user and bank when it opens.
        state().currentUser = user;
        state().currentBankPath = bank;
        // qobject_cast yields null if the role opens some other widget type, which is why every
        // caller asserts on the result.
        window = qobject_cast<PaperSetupWindow *>(program.context->windows.showModeless(WindowRole::PaperSetup));
        return window;
    }
    // Sets the wrong-answer count of each sample record from the list in order. For example, {0,
    // 0, 2, 0, 1} makes records 3 and 5 the bank's wrong questions.
    QList<QuestionRow> withCounts(const QList<int> &counts)
    {
        QList<QuestionRow> rows = sampleQuestions(int(counts.size()));
        for (int i = 0; i < counts.size(); ++i)
            rows[i].wrongCount = counts[i];
        return rows;
    }

    AppState &state() { return program.context->state; }
    // The paper of the run the window opened last.
    const PaperState &paper() { return program.context->run.paper(); }
    // Returns null when no line edit has that object name; callers use it directly, so a renamed
    // field crashes the test instead of failing it.
    QLineEdit *edit(const char *name) { return window->findChild<QLineEdit *>(QString::fromUtf8(name)); }
    QString labelText(const char *name) { return window->findChild<QLabel *>(QString::fromUtf8(name))->text(); }
    // An ASSERT failure here returns only from this helper; the test is marked failed and goes on
    // without the click.
    void click(const char *name)
    {
        auto *button = window->findChild<QPushButton *>(QString::fromUtf8(name));
        ASSERT_NE(button, nullptr) << name;
        QTest::mouseClick(button, Qt::LeftButton);
    }
    // 编辑框1 is the question-count box that every drawn run reads.
    void setCount(const QString &text) { edit("编辑框1")->setText(text); }
    QWidget *exam() { return program.context->windows.find(WindowRole::Exam); }
    // Closing goes through the WindowManager, which is what lets the set-up window react to the
    // exam ending; the events are processed so that this reaction has happened before the next
    // check.
    void closeExam()
    {
        program.context->windows.close(WindowRole::Exam);
        processEvents();
    }
    // Copies the whole questionRecords container, trailing zero entries included, so tests can
    // compare it against exact vectors.
    std::vector<int> records()
    {
        return std::vector<int>(paper().questionRecords.begin(), paper().questionRecords.end());
    }
    // Opens its own BankStore on the file, so the counts come from disk and not from any store the
    // window holds. An empty path means the fixture's bank.
    std::vector<int> storedCounts(const QString &path = QString())
    {
        BankStore reader;
        EXPECT_TRUE(reader.openBank(path.isEmpty() ? bank : path));
        std::vector<int> counts;
        // Reads the 错误次数 column in record order; each value is turned into an int.
        for (const FieldValue &v : reader.readColumn(QStringLiteral("错误次数")))
            counts.push_back(v.toInt());
        return counts;
    }

    TestProgram program;
    // Only the random-seed lambda advances this counter.
    std::uint64_t seed = 0;
    QString bank;
    // Set by open(), or directly by a test that shows the window itself; every helper that finds a
    // child reads through it.
    PaperSetupWindow *window = nullptr;
};

TEST_F(PaperSetupTest, ControlsAtTheirPlaces)
{
    ASSERT_NE(open(sampleQuestions(3)), nullptr);
    EXPECT_EQ(window->pos(), QPoint(50, 50));
    // The fixed place and size set by the window, checked in pixels.
    EXPECT_EQ(window->size(), QSize(686, 440)); // grown downward for today's review
    // A null text means that only the control's geometry is checked, as for edit boxes whose
    // content depends on the bank.
    struct Control {
        const char *name;
        QRect place;
        const char *text;
    } controls[] = {
        {"分组框1", {8, 32, 288, 116}, "错题库"},      {"标签3", {16, 50, 272, 24}, nullptr},
        {"按钮4", {14, 96, 96, 32}, "错题清零"},       {"按钮3", {142, 96, 88, 32}, "错题练习"},
        {"分组框2", {336, 32, 320, 112}, "模拟◇考试"}, {"标签1", {360, 50, 72, 24}, "设置试题数目"},
        {"编辑框1", {444, 50, 104, 20}, nullptr},      {"按钮2", {368, 88, 96, 32}, "模拟练习"},
        {"按钮1", {512, 94, 88, 32}, "参加考试"},      {"标签2", {16, 192, 80, 24}, "练习起始题目"},
        {"编辑框2", {128, 192, 120, 24}, nullptr},     {"按钮5", {72, 240, 80, 32}, "顺序练习"},
        {"按钮6", {408, 240, 120, 32}, "浏览记忆"},
        // Added in space the form left free.
        {"按钮_导出错题", {544, 188, 112, 32}, "导出错题"},
        {"按钮_成绩记录", {544, 240, 112, 32}, "成绩记录"},
        {"标签_收藏", {16, 292, 120, 24}, "收藏：0题"},
        {"按钮_收藏练习", {142, 288, 88, 32}, "收藏练习"},
        {"标签_考试时间", {360, 292, 104, 24}, "考试时间（分钟）"},
        {"编辑框_考试时间", {468, 294, 80, 20}, nullptr},
        {"分组框_今日复习", {8, 332, 648, 96}, "今日复习"},
        {"标签_今日复习", {16, 352, 632, 24}, "今日到期：0题 · 今日新题：3题 · 已掌握：0题 · 学习中：0题 · 未练习：3题"},
        {"按钮_今日复习", {14, 384, 96, 32}, "今日复习"},
        {"标签_明日到期", {124, 388, 240, 24}, "明日到期：0题"},
        {"标签_每日新题", {384, 388, 60, 24}, "每日新题"},
        {"编辑框_每日新题", {448, 390, 64, 20}, "20"},
        {"标签_目标记忆率", {520, 388, 64, 24}, "目标记忆率"},
        {"编辑框_目标记忆率", {584, 390, 40, 20}, "90"},
        {"标签_百分号", {626, 388, 16, 24}, "%"},
    };
    // Every control must exist and sit exactly at its rectangle; a missing one stops the test so
    // that its null pointer is never used.
    for (const Control &c : controls) {
        const QString name = QString::fromUtf8(c.name);
        auto *w = window->findChild<QWidget *>(name);
        ASSERT_NE(w, nullptr) << c.name;
        EXPECT_EQ(w->geometry(), c.place) << c.name;
        if (!c.text)
            continue;
        QString text;
        // The text is read according to the widget type: a button's or label's text, a group box's
        // title, or a line edit's content.
        if (auto *b = qobject_cast<QPushButton *>(w))
            text = b->text();
        else if (auto *l = qobject_cast<QLabel *>(w))
            text = l->text();
        else if (auto *g = qobject_cast<QGroupBox *>(w))
            text = g->title();
        else if (auto *e = qobject_cast<QLineEdit *>(w))
            text = e->text();
        EXPECT_EQ(text, QString::fromUtf8(c.text)) << c.name;
    }

    // Only digits and the minus sign can be typed into the question-count box.
    QLineEdit *count = edit("编辑框1");
    count->clear();
    // Typing "1a2-x3" keeps only the digits and the minus sign, which leaves "12-3".
    QTest::keyClicks(count, QStringLiteral("1a2-x3"));
    EXPECT_EQ(count->text(), QStringLiteral("12-3"));
}

TEST_F(PaperSetupTest, RefreshShowsCountsUserAndStartQuestion)
{
    // The count box shows the record count, 5. The label counts the records whose count is above
    // zero (records 3 and 5), which gives 2 and not the sum 3.
    ASSERT_NE(open(withCounts({0, 0, 2, 0, 1})), nullptr);
    EXPECT_EQ(edit("编辑框1")->text(), QStringLiteral("5"));
    EXPECT_EQ(labelText("标签3"), QStringLiteral("目前共有错题：2道"));
    // With no user set, the caption names the default user, with the spacing shown.
    EXPECT_EQ(window->windowTitle(), QStringLiteral("当前用户：   测试用户"));
    // With no saved position, the start question defaults to 1.
    EXPECT_EQ(edit("编辑框2")->text(), QStringLiteral("1"));

    // Every refresh puts the record count back over a typed number.
    setCount(QStringLiteral("2"));
    // A refresh puts the record count back in the box over whatever was typed there.
    window->refreshPaperSetup();
    EXPECT_EQ(edit("编辑框1")->text(), QStringLiteral("5"));
}

TEST_F(PaperSetupTest, StartQuestionComesFromTheUsersOwnProfile)
{
    // One case for the default user and one for a named user; each case expects its own caption.
    struct Case {
        QString user, caption;
    } cases[] = {
        {QString(), QStringLiteral("当前用户：   测试用户")},
        {QStringLiteral("张三"), QStringLiteral("当前用户： 张三")},
    };
    for (const Case &c : cases) {
        // The section written in each profile is keyed by the bank path, which is the same key the
        // window looks up.
        const QString path = program.bankPath(QStringLiteral("题库"), c.user);
        const QString own = layout::jiluIniPath(program.runDir(), c.user);
        // The other profile holds a different position for the same section: it must not be read.
        const QString other =
            layout::jiluIniPath(program.runDir(), c.user.isEmpty() ? QStringLiteral("李四") : QString());
        QDir().mkpath(QFileInfo(other).absolutePath());
        // Position 7 goes to the user's own profile and position 4 to the other one, so a window
        // that showed 4 would have read the wrong file.
        ASSERT_TRUE(writeProfileValue(own, path, QStringLiteral("上次题目"), QStringLiteral("7")));
        ASSERT_TRUE(writeProfileValue(other, path, QStringLiteral("上次题目"), QStringLiteral("4")));

        ASSERT_NE(open(sampleQuestions(10), c.user), nullptr);
        EXPECT_EQ(window->windowTitle(), c.caption);
        EXPECT_EQ(edit("编辑框2")->text(), QStringLiteral("7"));
        // Closed so that the next case opens a new window, for a different user.
        window->close();
        processEvents();
    }
}

TEST_F(PaperSetupTest, ExamDrawsAShuffledPaperAndBlocksTheWindowWhileItRuns)
{
    // Opened first so the test can check that it is disabled while an exam runs.
    QWidget *bankSelect = program.context->windows.showModeless(WindowRole::BankSelect);
    ASSERT_NE(open(sampleQuestions(20)), nullptr);
    setCount(QStringLiteral("5"));
    click("按钮1");
    ASSERT_NE(exam(), nullptr);
    EXPECT_EQ(paper().kind, RunKind::Exam);
    EXPECT_EQ(paper().questionCount, 5);
    // questionRecords holds all 20 records of the bank in shuffled order, while only the first
    // questionCount (5) form the paper. correctAnswers and userAnswers hold 5 entries each.
    EXPECT_EQ(paper().questionRecords.size(), 20);
    EXPECT_EQ(paper().correctAnswers.size(), 5);
    ASSERT_EQ(paper().userAnswers.size(), 5);
    EXPECT_TRUE(std::all_of(paper().userAnswers.begin(), paper().userAnswers.end(),
                            [](const QString &a) { return a == kUnansweredText; }));

    // While the exam runs nothing here may replace its paper or close the window, and the bank
    // selection beneath may not pick another bank or start another run.
    const std::vector<int> running = records();
    // Both windows are disabled for as long as the exam window exists.
    EXPECT_FALSE(window->isEnabled());
    EXPECT_FALSE(bankSelect->isEnabled());
    // Clicks on disabled buttons never reach clicked(), so no second exam starts, the reset asks
    // nothing and the drawn order stays the same.
    click("按钮1");
    click("按钮4");
    EXPECT_TRUE(program.dialogs.messages.isEmpty());
    EXPECT_EQ(records(), running);
    // The close is refused while the exam runs, so the window stays visible.
    window->close();
    EXPECT_TRUE(window->isVisible());

    closeExam();
    // Both windows are enabled again once the exam window is closed through the manager.
    EXPECT_TRUE(window->isEnabled());
    EXPECT_TRUE(bankSelect->isEnabled());
}

TEST_F(PaperSetupTest, WholeBankInShuffledOrderDiffersFromRunToRun)
{
    ASSERT_NE(open(sampleQuestions(30)), nullptr);
    setCount(QStringLiteral("30"));
    click("按钮1");
    // Taken from the first draw; the second draw uses the next seed from the counter.
    const std::vector<int> first = records();
    closeExam();
    // Typed again because closing the exam refreshes the box.
    setCount(QStringLiteral("30"));
    click("按钮1");
    ASSERT_NE(exam(), nullptr);
    EXPECT_EQ(paper().questionCount, 30);
    EXPECT_EQ(paper().correctAnswers.size(), 30);
    // The unsorted copy is compared first to show the order changed; sorting it and comparing with
    // 1..30 then proves the draw is a permutation of the whole bank.
    std::vector<int> sorted = records();
    EXPECT_NE(sorted, first);
    std::sort(sorted.begin(), sorted.end());
    std::vector<int> all(30);
    std::iota(all.begin(), all.end(), 1);
    EXPECT_EQ(sorted, all);
}

TEST_F(PaperSetupTest, RefusedCountsDrawNothing)
{
    // Each case gives the typed text, the button pressed and the one Ok message expected. The
    // message echoes the text exactly as typed, leading zero included, as with "0500".
    struct Case {
        const char *typed, *button, *message;
    } cases[] = {
        {"500", "按钮1", "题库还没有500道题目，请重新设置题目数量！"},
        {"0500", "按钮1", "题库还没有0500道题目，请重新设置题目数量！"},
        {"121", "按钮2", "题库还没有121道题目，请重新设置题目数量！"},
        {"0", "按钮1", "请输入正确的试题数目！"},
        {"-3", "按钮1", "请输入正确的试题数目！"},
        {"", "按钮2", "请输入正确的试题数目！"},
        {"-", "按钮2", "请输入正确的试题数目！"},
    };
    ASSERT_NE(open(sampleQuestions(120)), nullptr);
    // The 120-record bank makes "121" just one too many, and the refresh after each refusal puts
    // 120 back in the box.
    for (const Case &c : cases) {
        program.dialogs.clear();
        setCount(QString::fromUtf8(c.typed));
        click(c.button);
        ASSERT_EQ(program.dialogs.messages.size(), 1) << c.typed;
        EXPECT_EQ(program.dialogs.lastText(), QString::fromUtf8(c.message));
        EXPECT_EQ(program.dialogs.messages.last().kind, msg::Buttons::Ok);
        EXPECT_EQ(edit("编辑框1")->text(), QStringLiteral("120")) << c.typed;
        EXPECT_EQ(exam(), nullptr) << c.typed;
        // An empty questionRecords shows that no run was opened by the refusal.
        EXPECT_EQ(paper().questionRecords.size(), 0) << c.typed;
    }
}

TEST_F(PaperSetupTest, MockPracticeThenExam)
{
    ASSERT_NE(open(sampleQuestions(10)), nullptr);
    setCount(QStringLiteral("4"));
    click("按钮2");
    ASSERT_NE(exam(), nullptr);
    EXPECT_EQ(paper().kind, RunKind::MockPractice);
    EXPECT_EQ(paper().questionCount, 4);
    closeExam();
    // Refreshed, and the count typed again, because closing the exam resets the box.
    window->refreshPaperSetup();
    setCount(QStringLiteral("4"));
    click("按钮1");
    ASSERT_NE(exam(), nullptr);
    EXPECT_EQ(paper().kind, RunKind::Exam);
}

TEST_F(PaperSetupTest, SequentialPracticeCoversTheWholeBankFromTheStartQuestion)
{
    ASSERT_NE(open(sampleQuestions(6)), nullptr);
    // The count box is ignored; sequential practice takes every question.
    setCount(QStringLiteral("2")); // ignored: sequential practice takes every question
    // The fractional part of the start question is dropped: "3.9" starts at question 3.
    edit("编辑框2")->setText(QStringLiteral("3.9"));
    click("按钮5");
    ASSERT_NE(exam(), nullptr);
    EXPECT_EQ(paper().kind, RunKind::SequentialPractice);
    EXPECT_EQ(paper().currentIndex, 3);
    EXPECT_EQ(paper().questionCount, 6);
    // Sequential practice keeps record order instead of shuffling.
    EXPECT_EQ(records(), (std::vector<int>{1, 2, 3, 4, 5, 6}));
    ASSERT_EQ(paper().correctAnswers.size(), 6);
    // The sixth question's answer is looked up by the key 6, so answers are numbered from 1 here.
    EXPECT_EQ(paper().correctAnswers[6], QStringLiteral("B"));
    EXPECT_EQ(paper().userAnswers.size(), 6);
    closeExam();

    // A saved position beyond a bank re-imported smaller still opens, at its last question.
    edit("编辑框2")->setText(QStringLiteral("40"));
    click("按钮5");
    EXPECT_EQ(paper().currentIndex, 6);
}

TEST_F(PaperSetupTest, SequentialPracticeOnAnEmptyBankIsRefused)
{
    // A bank with no rows: the run is refused before any run is opened.
    ASSERT_NE(open({}), nullptr);
    click("按钮5");
    EXPECT_EQ(program.dialogs.texts(), QStringList{QStringLiteral("该题库还没有题目，请导入题库！")});
    EXPECT_EQ(exam(), nullptr);
    EXPECT_EQ(paper().questionRecords.size(), 0); // no run opened
}

TEST_F(PaperSetupTest, ClosingTheRealExamWindowRefreshesAndFreesTheWindow)
{
    // The program's own windows: the exam window hands over to the set-up window as in the program.
    registerProgramWindows(program.context->windows);
    ASSERT_NE(open(sampleQuestions(8)), nullptr);
    edit("编辑框2")->setText(QStringLiteral("3"));
    click("按钮5");
    ASSERT_NE(program.context->windows.find<ExamWindow>(WindowRole::Exam), nullptr);
    EXPECT_FALSE(window->isEnabled());
    // Typed only to show that the refresh on the exam's close overwrites it with the record count,
    // 8.
    setCount(QStringLiteral("2"));

    closeExam();
    EXPECT_TRUE(window->isEnabled());
    EXPECT_EQ(edit("编辑框1")->text(), QStringLiteral("8"));
    // The stopping point the exam window saved is offered as the next start question.
    EXPECT_EQ(edit("编辑框2")->text(), QStringLiteral("3"));
}

TEST_F(PaperSetupTest, OneRecordBankGivesAOneQuestionPaperForEveryRun)
{
    // One record with a wrong count of 1, so the exam, mock, sequential and wrong-question runs
    // can each draw it.
    ASSERT_NE(open(withCounts({1})), nullptr);
    for (const char *button : {"按钮1", "按钮2", "按钮5", "按钮3"}) {
        // Refreshed before each press so the count box holds 1 again after the previous run's
        // close.
        window->refreshPaperSetup();
        click(button);
        ASSERT_NE(exam(), nullptr) << button;
        EXPECT_EQ(paper().questionCount, 1) << button;
        EXPECT_EQ(records(), std::vector<int>{1}) << button;
        EXPECT_EQ(paper().correctAnswers.size(), 1) << button;
        // The only answer, keyed 1, starts as unanswered.
        EXPECT_EQ(paper().userAnswers.value(1), kUnansweredText) << button;
        closeExam();
    }
    EXPECT_TRUE(program.dialogs.messages.isEmpty());
}

TEST_F(PaperSetupTest, WrongQuestionPracticeAndReset)
{
    ASSERT_NE(open(withCounts({0, 0, 2, 0, 1})), nullptr);
    click("按钮3");
    ASSERT_NE(exam(), nullptr);
    // The run kind is what the later exam-versus-practice checks read.
    EXPECT_EQ(paper().kind, RunKind::WrongQuestionPractice); // recorded as such, not as mock practice
    EXPECT_EQ(paper().questionCount, 2);
    // Only the wrong records, 3 and 5, are drawn; the remaining places of the five-long container
    // hold 0.
    EXPECT_EQ(records(), (std::vector<int>{3, 5, 0, 0, 0}));
    EXPECT_EQ(paper().correctAnswers.size(), 2);
    closeExam();
    // After a wrong-question practice, an exam press still records the kind as Exam.
    click("按钮1");
    EXPECT_EQ(paper().kind, RunKind::Exam);
    closeExam();

    // The reset asks first, naming the bank and what it clears; "否" keeps every count.
    const QString question = QStringLiteral("确定要清空题库“题库”中的2道错题吗？");
    // No answer is queued, so the question is not answered Yes and the counts stay as they were.
    click("按钮4");
    EXPECT_EQ(program.dialogs.texts(), QStringList{question});
    // Yes/No buttons, with the second one (否) as the default.
    EXPECT_EQ(program.dialogs.messages.last().kind, msg::Buttons::YesNo | msg::Default::Second);
    EXPECT_EQ(storedCounts(), (std::vector<int>{0, 0, 2, 0, 1}));
    EXPECT_EQ(labelText("标签3"), QStringLiteral("目前共有错题：2道"));

    program.dialogs.clear();
    // The queued Yes is used by the next question only.
    program.dialogs.answerNext(msg::Answer::Yes);
    click("按钮4");
    // The question is followed by 已经清空, and every stored count is now 0.
    EXPECT_EQ(program.dialogs.texts(), (QStringList{question, QStringLiteral("已经清空")}));
    EXPECT_EQ(storedCounts(), (std::vector<int>{0, 0, 0, 0, 0}));
    EXPECT_EQ(labelText("标签3"), QStringLiteral("目前共有错题：0道"));

    // With nothing to clear there is nothing to ask.
    program.dialogs.clear();
    // With every count already 0, only 已经清空 is shown and no question is asked.
    click("按钮4");
    EXPECT_EQ(program.dialogs.texts(), QStringList{QStringLiteral("已经清空")});

    program.dialogs.clear();
    // With no wrong questions left, the wrong-question practice is refused.
    click("按钮3");
    EXPECT_EQ(program.dialogs.texts(), QStringList{QStringLiteral("还没有错题库！")});
    EXPECT_EQ(exam(), nullptr);
}

TEST_F(PaperSetupTest, StarredPracticeAndTodaysReviewFromTheCountsShown)
{
    const QDateTime monday(QDate(2026, 3, 2), QTime(9, 0), QTimeZone::utc());
    // The clock is two days after the fixed start day; the lambda reads monday by reference.
    program.context->now = [&monday] { return monday.addDays(2); };
    ASSERT_NE(open(sampleQuestions(6)), nullptr);
    program.dialogs.clear();
    click("按钮_收藏练习");
    EXPECT_EQ(program.dialogs.texts(), QStringList{QStringLiteral("还没有收藏的题目！")});
    // On a fresh bank the day's study is its first new questions.
    EXPECT_EQ(labelText("标签_今日复习"), QStringLiteral("今日到期：0题 · 今日新题：6题 · 已掌握：0题 · 学习中：0题 · 未练习：6题"));
    setCount(QStringLiteral("4"));
    // The typed count of 4 caps the 20 default new questions, so records 1 to 4 are drawn in
    // record order.
    click("按钮_今日复习");
    ASSERT_NE(exam(), nullptr);
    EXPECT_EQ(records(), (std::vector<int>{1, 2, 3, 4, 0, 0}));
    EXPECT_EQ(paper().kind, RunKind::ReviewPractice);
    closeExam();
    // Without new questions, nothing is due on a fresh bank.
    edit("编辑框_每日新题")->setText(QStringLiteral("0"));
    program.dialogs.clear();
    click("按钮_今日复习");
    EXPECT_EQ(program.dialogs.texts(), QStringList{QStringLiteral("今天没有需要复习的题目！")});
    EXPECT_EQ(exam(), nullptr);

    // Stars on 5 and 2; 4 answered wrong on Monday, 1 on Tuesday (both due), 6 right today.
    BankStore &store = program.context->store;
    ASSERT_TRUE(store.openBank(bank));
    for (const int record : {5, 2})
        ASSERT_TRUE(learningrecord::setStarred(store, record, true));
    ASSERT_TRUE(learningrecord::recordAnswer(store, 4, false, monday));
    ASSERT_TRUE(learningrecord::recordAnswer(store, 1, false, monday.addDays(1)));
    ASSERT_TRUE(learningrecord::recordAnswer(store, 6, true, monday.addDays(2)));
    window->refreshPaperSetup();
    EXPECT_EQ(labelText("标签_收藏"), QStringLiteral("收藏：2题"));
    // Records 4 and 1 were answered wrong earlier and are due today. Record 6 was answered right
    // today, so it is learning but not due. Records 2, 3 and 5 were never answered, which gives
    // three learning and three unpracticed.
    EXPECT_EQ(labelText("标签_今日复习"), QStringLiteral("今日到期：2题 · 今日新题：0题 · 已掌握：0题 · 学习中：3题 · 未练习：3题"));
    // 6, right today for the first time, comes back after more than a day.
    EXPECT_EQ(labelText("标签_明日到期"), QStringLiteral("明日到期：0题"));

    program.dialogs.clear();
    click("按钮_收藏练习");
    ASSERT_NE(exam(), nullptr);
    EXPECT_TRUE(program.dialogs.messages.isEmpty());
    // Only the starred records 2 and 5 are drawn, in record order, followed by zeros.
    EXPECT_EQ(records(), (std::vector<int>{2, 5, 0, 0, 0, 0}));
    EXPECT_EQ(paper().kind, RunKind::StarredPractice);
    closeExam();

    setCount(QStringLiteral("1")); // at most the typed count, most overdue first
    click("按钮_今日复习");
    ASSERT_NE(exam(), nullptr);
    EXPECT_EQ(paper().questionCount, 1);
    // Record 4 was answered wrong a day before record 1, so it is the more overdue and is the only
    // one drawn.
    EXPECT_EQ(paper().questionRecords[1], 4);
    EXPECT_EQ(paper().kind, RunKind::ReviewPractice);
    closeExam();
    setCount(QStringLiteral("0"));
    program.dialogs.clear();
    click("按钮_今日复习");
    // A count of 0 is refused for the day's study just as for an exam.
    EXPECT_EQ(program.dialogs.texts(), QStringList{QStringLiteral("请输入正确的试题数目！")});
    EXPECT_EQ(exam(), nullptr);
}

TEST_F(PaperSetupTest, LearningCountsThatCannotBeReadSayWhyNeverZero)
{
    ASSERT_NE(open(sampleQuestions(3)), nullptr);
    BankStore &store = program.context->store;
    ASSERT_TRUE(store.openBank(bank));
    // Answered right once so that record 2 has a learning row to damage.
    ASSERT_TRUE(learningrecord::recordAnswer(store, 2, true, QDateTime(QDate(2026, 3, 2), QTime(9, 0))));
    store.closeBank(bank);
    // Writes an out-of-range difficulty straight into the file, outside the window's store, which
    // is why the bank is closed first.
    ASSERT_TRUE(alterBank(bank, "UPDATE tessary_learning SET difficulty=11 WHERE rec=2"));
    window->refreshPaperSetup();
    const QString damaged = QStringLiteral("题库文件已损坏：学习记录中有无效的数据");
    // The review line shows the damage text instead of counts that would read as zero.
    EXPECT_EQ(labelText("标签_今日复习"), damaged);
    // The star count is read apart from the learning data, so it still reads 0.
    EXPECT_EQ(labelText("标签_收藏"), QStringLiteral("收藏：0题")); // the stars are kept apart
    program.dialogs.clear();
    click("按钮_今日复习");
    // Pressing for today's review repeats the same reason and opens no run.
    EXPECT_EQ(program.dialogs.texts(), QStringList{damaged});
    EXPECT_EQ(exam(), nullptr);

    // A bank that cannot be opened shows no counts at all.
    store.closeBank(bank);
    // With the file gone, the star count says it cannot be read and the review line is left empty.
    ASSERT_TRUE(QFile::remove(bank));
    window->refreshPaperSetup();
    EXPECT_EQ(labelText("标签_收藏"), QStringLiteral("收藏：无法读取"));
    EXPECT_EQ(labelText("标签_今日复习"), QString());
}

TEST_F(PaperSetupTest, TimeLimitIsCheckedForAnExamAndRememberedPerBank)
{
    ASSERT_NE(open(sampleQuestions(10)), nullptr);
    // Empty, because nothing has been saved for this bank yet.
    EXPECT_EQ(edit("编辑框_考试时间")->text(), QString());
    // 601 is above the range, -5 is below it, and "0601" is 601 with a leading zero; all three are
    // refused for an exam.
    for (const char *typed : {"601", "-5", "0601"}) {
        program.dialogs.clear();
        setCount(QStringLiteral("5"));
        edit("编辑框_考试时间")->setText(QString::fromUtf8(typed));
        click("按钮1");
        EXPECT_EQ(program.dialogs.texts(), QStringList{QStringLiteral("考试时间应在1到600分钟之间！\r\n填0或不填表示不限时间。")}) << typed;
        EXPECT_EQ(exam(), nullptr) << typed;
    }
    // A practice ignores the field.
    program.dialogs.clear();
    setCount(QStringLiteral("5"));
    // The field still holds "0601", yet the mock practice starts with no limit because practices
    // never read it.
    click("按钮2");
    ASSERT_NE(exam(), nullptr);
    EXPECT_EQ(paper().timeLimitMinutes, 0);
    closeExam();

    edit("编辑框_考试时间")->setText(QStringLiteral("45"));
    setCount(QStringLiteral("5"));
    click("按钮1");
    ASSERT_NE(exam(), nullptr);
    EXPECT_EQ(paper().timeLimitMinutes, 45);
    closeExam();
    // Cleared so that the refresh can only show 45 if it was saved for the bank.
    edit("编辑框_考试时间")->clear();
    window->refreshPaperSetup();
    EXPECT_EQ(edit("编辑框_考试时间")->text(), QStringLiteral("45"));
    // The limit is stored in the default user's profile, under this bank's section.
    EXPECT_EQ(readProfileValue(layout::jiluIniPath(program.runDir(), QString()), bank, QStringLiteral("考试时间"),
                               QString()),
              QStringLiteral("45"));

    // 0 means no limit; after a refresh it is shown as an empty field.
    edit("编辑框_考试时间")->setText(QStringLiteral("0")); // no limit, as before
    setCount(QStringLiteral("5"));
    click("按钮1");
    ASSERT_NE(exam(), nullptr);
    EXPECT_EQ(paper().timeLimitMinutes, 0);
    closeExam();
    window->refreshPaperSetup();
    EXPECT_EQ(edit("编辑框_考试时间")->text(), QString());

    // A limit that cannot be remembered is said to be forgotten; the exam still starts with it.
    const QString ini = layout::jiluIniPath(program.runDir(), QString());
    // A directory where the profile file belongs makes the save fail while the exam itself can
    // still start.
    ASSERT_TRUE(QFile::remove(ini));
    ASSERT_TRUE(QDir().mkdir(ini));
    program.dialogs.clear();
    edit("编辑框_考试时间")->setText(QStringLiteral("30"));
    setCount(QStringLiteral("5"));
    click("按钮1");
    ASSERT_NE(exam(), nullptr);
    EXPECT_EQ(paper().timeLimitMinutes, 30);
    ASSERT_EQ(program.dialogs.texts().size(), 1);
    // Only the start of the message is checked, since the rest holds the reason for the failure.
    EXPECT_TRUE(program.dialogs.texts()[0].startsWith(QStringLiteral("考试时间没能保存，下次需要重新输入。")));
    closeExam();
}

TEST_F(PaperSetupTest, DailyNewQuestionsAreCheckedCountedAndRememberedPerBank)
{
    QDateTime now(QDate(2026, 3, 2), QTime(9, 0), QTimeZone::utc());
    // now is captured by reference, so moving it later moves the window's clock.
    program.context->now = [&now] { return now; };
    ASSERT_NE(open(sampleQuestions(10)), nullptr);
    // Unlike the time limit, an empty field is refused here; "0501x" is also refused.
    for (const char *typed : {"", "-1", "501", "0501x"}) {
        program.dialogs.clear();
        edit("编辑框_每日新题")->setText(QString::fromUtf8(typed));
        click("按钮_今日复习");
        EXPECT_EQ(program.dialogs.texts(), QStringList{QStringLiteral("每日新题应在0到500题之间！")}) << typed;
        EXPECT_EQ(exam(), nullptr) << typed;
    }
    // The line follows the number as it is typed in; the day's study brings that many.
    edit("编辑框_每日新题")->setText(QStringLiteral("3"));
    // setText does not emit editingFinished, so it is emitted here to make the window reread the
    // field.
    Q_EMIT edit("编辑框_每日新题")->editingFinished();
    EXPECT_TRUE(labelText("标签_今日复习").contains(QStringLiteral("今日新题：3题")));
    program.dialogs.clear();
    click("按钮_今日复习");
    ASSERT_NE(exam(), nullptr);
    EXPECT_TRUE(program.dialogs.texts().isEmpty());
    // The count box still holds 10, but the daily new-question count of 3 limits the paper to 3.
    EXPECT_EQ(paper().questionCount, 3);
    // Answered, they are today's new questions: none is left for today.
    BankStore &store = program.context->store;
    // Marks each drawn question as answered right today, writing through the program's store.
    for (int p = 1; p <= 3; ++p)
        ASSERT_TRUE(learningrecord::recordAnswer(store, paper().questionRecords[p], true, now));
    closeExam();
    window->refreshPaperSetup();
    EXPECT_EQ(edit("编辑框_每日新题")->text(), QStringLiteral("3"));
    EXPECT_EQ(readProfileValue(layout::jiluIniPath(program.runDir(), QString()), bank, QStringLiteral("每日新题"),
                               QString()),
              QStringLiteral("3"));
    // The three answered records are learning and the other seven are unpracticed; today's
    // new-question quota is used up.
    EXPECT_EQ(labelText("标签_今日复习"), QStringLiteral("今日到期：0题 · 今日新题：0题 · 已掌握：0题 · 学习中：3题 · 未练习：7题"));
    program.dialogs.clear();
    click("按钮_今日复习");
    EXPECT_EQ(program.dialogs.texts(), QStringList{QStringLiteral("今天没有需要复习的题目！")});
    // The next day brings the next three.
    now = now.addDays(1);
    window->refreshPaperSetup();
    click("按钮_今日复习");
    ASSERT_NE(exam(), nullptr);
    EXPECT_EQ(records(), (std::vector<int>{4, 5, 6, 0, 0, 0, 0, 0, 0, 0}));
    closeExam();
}

// 目标记忆率 is checked as its field is left, remembered per bank, and every run's markings aim at
// it; a run that grows the review log enough has the schedule fitted to it once its window closes.
TEST_F(PaperSetupTest, DesiredRetentionIsCheckedRememberedAndTheScheduleLearnsAfterARun)
{
    const QDateTime now(QDate(2026, 3, 2), QTime(9, 0), QTimeZone::utc());
    program.context->now = [&now] { return now; };
    ASSERT_NE(open(sampleQuestions(50)), nullptr);
    QLineEdit *retention = edit("编辑框_目标记忆率");
    // An empty field, 69, 98 and "0.9" are each refused, and the field goes back to 90.
    for (const char *typed : {"", "69", "98", "0.9"}) {
        program.dialogs.clear();
        retention->setText(QString::fromUtf8(typed));
        Q_EMIT retention->editingFinished();
        EXPECT_EQ(program.dialogs.texts(), QStringList{QStringLiteral("目标记忆率应在70%到97%之间！")}) << typed;
        EXPECT_EQ(retention->text(), QStringLiteral("90")) << typed;
    }
    program.dialogs.clear();
    // A trailing percent sign is accepted; the field shows 80 and the profile stores 80.
    retention->setText(QStringLiteral("80%"));
    Q_EMIT retention->editingFinished();
    EXPECT_TRUE(program.dialogs.texts().isEmpty());
    EXPECT_EQ(retention->text(), QStringLiteral("80"));
    EXPECT_EQ(readProfileValue(layout::jiluIniPath(program.runDir(), QString()), bank, QStringLiteral("目标记忆率"),
                               QString()),
              QStringLiteral("80"));
    window->refreshPaperSetup();
    EXPECT_EQ(retention->text(), QStringLiteral("80"));

    // A log long enough to learn from: the first run to close has the schedule fitted to it.
    {
        // A store of its own, kept in this block so it is closed before the run starts.
        BankStore writer;
        ASSERT_TRUE(writer.openBank(bank));
        std::vector<learningstore::Row> rows;
        std::vector<reviewlogstore::Entry> log;
        // kMinFitReviews + 40 entries cycle over records 1 to 50, 3000 seconds apart, starting 30
        // days before the clock. Every fifth entry has 1 in place of 3, and the last field is -1
        // for the first 50 entries and 1 after that.
        for (int i = 0; i < learning::kMinFitReviews + 40; ++i)
            log.push_back({1 + i % 50, now.addDays(-30).toSecsSinceEpoch() + i * 3000, i % 5 ? 3 : 1, i < 50 ? -1 : 1});
        ASSERT_TRUE(learningstore::writeMarked(writer, rows, log));
    }
    EXPECT_FALSE(program.context->tuner.isFitting());
    setCount(QStringLiteral("50"));
    click("按钮2");
    ASSERT_NE(exam(), nullptr);
    // The 80 in the field becomes 0.8 on the run's paper.
    EXPECT_DOUBLE_EQ(paper().desiredRetention, 0.8);
    // The spy is attached before the close so that a fit which finishes at once is not missed.
    QSignalSpy tuned(&program.context->tuner, &ScheduleTuner::tuned);
    closeExam();
    // The fit either is still running or has already signalled.
    ASSERT_TRUE(program.context->tuner.isFitting() || !tuned.isEmpty());
    // Waits up to a minute unless the signal was already caught.
    ASSERT_TRUE(tuned.wait(60000) || !tuned.isEmpty());
    // The signal's first argument is the path of the bank that was fitted.
    EXPECT_EQ(tuned.front().front().toString(), bank);
    std::optional<reviewlogstore::Fit> fit;
    ASSERT_TRUE(reviewlogstore::readFit(program.context->store, fit));
    ASSERT_TRUE(fit.has_value());
    // The stored fit counts every entry written above.
    EXPECT_EQ(fit->markings, learning::kMinFitReviews + 40);
    // The set-up window's bank is current again once the fit is stored.
    EXPECT_EQ(program.context->store.currentBankPath(), BankStore::fullPath(bank));
}

// A fit runs beside the windows: the bank a window has current is current again whenever the fit
// of another is stored, a bank asked for during a fit is fitted next, and a tuner closed during a
// fit ends it and stores nothing.
TEST(ScheduleTunerTest, FitsBanksInTurnAndLeavesTheWindowsBankCurrent)
{
    QTemporaryDir dir;
    // Banks a, b and c hold logs to fit, while shown stands for the bank a window has open.
    const QString shown = dir.filePath(QStringLiteral("shown.edb")), a = dir.filePath(QStringLiteral("a.edb")),
                  b = dir.filePath(QStringLiteral("b.edb")), c = dir.filePath(QStringLiteral("c.edb"));
    BankStore store;
    for (const QString &path : {a, b, c}) {
        ASSERT_TRUE(makeBank(path, sampleQuestions(50)));
        ASSERT_TRUE(store.openBank(path));
        std::vector<reviewlogstore::Entry> log;
        // Exactly kMinFitReviews entries, the smallest log these checks treat as enough for a fit.
        for (int i = 0; i < learning::kMinFitReviews; ++i)
            log.push_back({1 + i % 50, 1767139200 + i * 3000, i % 5 ? 3 : 1, i < 50 ? -1 : 1});
        ASSERT_TRUE(learningstore::writeMarked(store, {}, log));
    }
    // shown is opened last, so it is the current bank when the tuner starts.
    ASSERT_TRUE(makeBank(shown, sampleQuestions(3)));
    ASSERT_TRUE(store.openBank(shown));
    // Reopens the given bank to read its fit, which changes the current bank; it returns -1 when
    // no fit is stored.
    const auto fitOf = [&store](const QString &path) {
        std::optional<reviewlogstore::Fit> fit;
        EXPECT_TRUE(store.openBank(path) && reviewlogstore::readFit(store, fit));
        return fit ? fit->markings : -1;
    };
    {
        // The tuner lives only in this block, so it is destroyed after both fits.
        ScheduleTuner tuner(store);
        QSignalSpy tuned(&tuner, &ScheduleTuner::tuned);
        tuner.tuneIfDue(a);
        ASSERT_TRUE(tuner.isFitting());
        // Asked while a is still being fitted, b waits its turn.
        tuner.tuneIfDue(b);
        EXPECT_EQ(store.currentBankPath(), BankStore::fullPath(shown));
        // Waits up to two minutes for both signals, which must arrive in the order a, then b.
        ASSERT_TRUE(QTest::qWaitFor([&tuned] { return tuned.count() == 2; }, 120000));
        EXPECT_EQ(tuned.at(0).at(0).toString(), a);
        EXPECT_EQ(tuned.at(1).at(0).toString(), b);
        EXPECT_EQ(store.currentBankPath(), BankStore::fullPath(shown));
    }
    EXPECT_EQ(fitOf(a), learning::kMinFitReviews);
    EXPECT_EQ(fitOf(b), learning::kMinFitReviews);
    ASSERT_TRUE(store.openBank(shown));
    {
        ScheduleTuner tuner(store);
        // The tuner goes out of scope while fitting c, so no fit of c is stored.
        tuner.tuneIfDue(c);
        EXPECT_TRUE(tuner.isFitting());
    }
    EXPECT_EQ(fitOf(c), -1);
}

// A chosen chapter is the bank of 模拟练习, 参加考试 and 今日复习; the other runs keep the whole
// bank. The choice is remembered, and a bank without chapters shows no combo.
TEST_F(PaperSetupTest, AChapterRestrictsTheExamMockPracticeAndTodaysStudyOnly)
{
    // Only record 1 has a wrong count; it is also starred below, so it shows that the chapter does
    // not limit those runs.
    ASSERT_NE(open(withCounts({1, 0, 0, 0, 0, 0})), nullptr);
    auto *combo = window->findChild<QComboBox *>(QStringLiteral("组合框_章节"));
    ASSERT_NE(combo, nullptr);
    // A bank with no chapters hides both the combo and its label.
    EXPECT_TRUE(combo->isHidden());
    EXPECT_TRUE(window->findChild<QLabel *>(QStringLiteral("标签_章节"))->isHidden());

    BankStore &store = program.context->store;
    ASSERT_TRUE(store.openBank(bank));
    const QString one = QStringLiteral("第一章"), two = QStringLiteral("第二章 法规");
    // Records 1, 3 and 5 go to the first chapter and 2 and 4 to the second; record 6 has none.
    ASSERT_TRUE(notesstore::replaceAll(store, {{1, {}, one}, {2, {}, two}, {3, {}, one}, {4, {}, two}, {5, {}, one}}));
    ASSERT_TRUE(learningrecord::setStarred(store, 1, true));
    window->refreshPaperSetup();
    EXPECT_FALSE(combo->isHidden());
    EXPECT_EQ(combo->geometry(), QRect(388, 154, 260, 24));
    EXPECT_EQ(window->findChild<QLabel *>(QStringLiteral("标签_章节"))->geometry(), QRect(344, 154, 44, 24));
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    // Each chapter lists how many questions it holds, after an entry for all chapters.
    EXPECT_EQ(items, (QStringList{QStringLiteral("全部章节"), QStringLiteral("第一章（3题）"),
                                  QStringLiteral("第二章 法规（2题）")}));
    EXPECT_EQ(combo->currentIndex(), 0);

    combo->setCurrentIndex(2);
    // setCurrentIndex does not emit activated, so the test emits it as a user choice would.
    Q_EMIT combo->activated(2);
    // The count box follows the chapter's size, 2.
    EXPECT_EQ(edit("编辑框1")->text(), QStringLiteral("2"));
    EXPECT_EQ(labelText("标签_今日复习"), QStringLiteral("今日到期：0题 · 今日新题：2题 · 已掌握：0题 · 学习中：0题 · 未练习：2题"));
    EXPECT_EQ(readProfileValue(layout::jiluIniPath(program.runDir(), QString()), bank, QStringLiteral("章节"), QString()),
              two);

    struct Run {
        const char *button;
        RunKind kind;
        std::vector<int> records; // the paper's, in record order
        const char *chapter;
    };
    // Each run gives its button, the expected kind, the sorted records expected on the paper and
    // the chapter recorded on it.
    const Run runs[] = {
        {"按钮2", RunKind::MockPractice, {2, 4}, "第二章 法规"},
        {"按钮1", RunKind::Exam, {2, 4}, "第二章 法规"},
        {"按钮_今日复习", RunKind::ReviewPractice, {2, 4}, "第二章 法规"},
        {"按钮5", RunKind::SequentialPractice, {1, 2, 3, 4, 5, 6}, ""},
        {"按钮3", RunKind::WrongQuestionPractice, {1}, ""},
        {"按钮_收藏练习", RunKind::StarredPractice, {1}, ""},
    };
    for (const Run &run : runs) {
        SCOPED_TRACE(run.button);
        program.dialogs.clear();
        click(run.button);
        ASSERT_NE(exam(), nullptr);
        EXPECT_TRUE(program.dialogs.texts().isEmpty());
        EXPECT_EQ(paper().kind, run.kind);
        // Takes only the paper's questionCount records and sorts them, so the check does not
        // depend on draw order.
        std::vector<int> drawn(paper().questionRecords.begin(),
                               paper().questionRecords.begin() + paper().questionCount);
        std::sort(drawn.begin(), drawn.end());
        EXPECT_EQ(drawn, run.records);
        EXPECT_EQ(paper().chapter, QString::fromUtf8(run.chapter));
        closeExam();
    }

    // More questions than the chapter holds: the message for more than the bank holds.
    program.dialogs.clear();
    // 3 is more than the chapter's 2 questions, so the run is refused and the box goes back to 2.
    setCount(QStringLiteral("3"));
    click("按钮2");
    EXPECT_EQ(program.dialogs.texts(), QStringList{QStringLiteral("题库还没有3道题目，请重新设置题目数量！")});
    EXPECT_EQ(exam(), nullptr);
    EXPECT_EQ(edit("编辑框1")->text(), QStringLiteral("2"));

    // Remembered for the bank.
    window->refreshPaperSetup();
    EXPECT_EQ(combo->currentIndex(), 2);

    // A chapter whose questions cannot be read is never shown as the one the runs keep to.
    store.closeBank(bank);
    // Moves record 4's note to an invalid record number, so the chapter's questions can no longer
    // be read.
    ASSERT_TRUE(alterBank(bank, "UPDATE tessary_notes SET rec = -4 WHERE rec = 4"));
    window->refreshPaperSetup();
    // The saved chapter is dropped back to all chapters, and the count box shows the whole bank's
    // 6.
    EXPECT_EQ(combo->currentIndex(), 0);
    EXPECT_EQ(edit("编辑框1")->text(), QStringLiteral("6"));
    program.dialogs.clear();
    combo->setCurrentIndex(2);
    Q_EMIT combo->activated(2);
    // Choosing the chapter again gives one message, and the selection reverts to all chapters.
    EXPECT_EQ(program.dialogs.texts().size(), 1);
    EXPECT_EQ(combo->currentIndex(), 0);
    EXPECT_EQ(edit("编辑框1")->text(), QStringLiteral("6"));
}

TEST_F(PaperSetupTest, ResetThatCannotWriteIsNotReportedAsDone)
{
    ASSERT_NE(open(withCounts({1, 2})), nullptr);
    BankStore other;
    ASSERT_TRUE(other.openBank(bank));
    // While this batch lives, the other store holds the bank's write lock, so the reset cannot
    // write.
    BankStore::Batch holding(other); // another program holds the bank's write lock
    program.dialogs.answerNext(msg::Answer::Yes);
    click("按钮4");
    // The second message, after the question answered Yes, reports the failure with its cause.
    EXPECT_EQ(program.dialogs.texts().value(1),
              QStringLiteral("错题清零失败，错题库没有改变，请再试一次！\r\n文件正被其他程序使用"));
    // The failed reset leaves the label at its old count.
    EXPECT_EQ(labelText("标签3"), QStringLiteral("目前共有错题：2道"));
}

TEST_F(PaperSetupTest, ABankGoneSinceOpeningIsReportedByEveryButton)
{
    ASSERT_NE(open(withCounts({1, 2})), nullptr);
    // Closed and deleted after the window opened, so every press finds the file gone.
    program.context->store.closeBank(bank);
    ASSERT_TRUE(QFile::remove(bank));
    const QString missing = QStringLiteral("指定文件未找到");
    for (const char *button : {"按钮1", "按钮3", "按钮4"}) {
        program.dialogs.clear();
        click(button);
        EXPECT_EQ(program.dialogs.texts(), QStringList{missing}) << button;
        EXPECT_EQ(exam(), nullptr) << button;
    }
}

TEST_F(PaperSetupTest, ActsOnlyOnTheBankItShowsWhenAnotherIsPickedBeneath)
{
    ASSERT_NE(open(withCounts({0, 1, 0})), nullptr);
    const QString first = bank;
    EXPECT_EQ(labelText("标签_当前题库"), QStringLiteral("当前题库：题库"));
    EXPECT_EQ(labelText("标签3"), QStringLiteral("目前共有错题：1道"));
    const QString second = program.bankPath(QStringLiteral("第二"));
    ASSERT_TRUE(makeBank(second, withCounts({2, 0, 3, 0, 1})));
    // Start position 4 is saved for the second bank, which showsSecond then expects in the start
    // box.
    ASSERT_TRUE(writeProfileValue(layout::jiluIniPath(program.runDir(), QString()), second, QStringLiteral("上次题目"),
                                  QStringLiteral("4")));
    // Checks that every field describes the second bank: its name, the given wrong count, its 5
    // records and start question 4.
    auto showsSecond = [&](int wrong) {
        EXPECT_EQ(labelText("标签_当前题库"), QStringLiteral("当前题库：第二"));
        EXPECT_EQ(labelText("标签3"), QStringLiteral("目前共有错题：%1道").arg(wrong));
        EXPECT_EQ(edit("编辑框1")->text(), QStringLiteral("5"));
        EXPECT_EQ(edit("编辑框2")->text(), QStringLiteral("4"));
    };

    // The bank selection beneath picks the second bank. A press made while the window still
    // showed the first only shows the second: nothing is asked, cleared or drawn.
    state().currentBankPath = second;
    // The queued Yes is never used, because no question is asked.
    program.dialogs.answerNext(msg::Answer::Yes);
    click("按钮4");
    showsSecond(3);
    EXPECT_TRUE(program.dialogs.messages.isEmpty());
    EXPECT_EQ(storedCounts(first), (std::vector<int>{0, 1, 0}));
    EXPECT_EQ(storedCounts(second), (std::vector<int>{2, 0, 3, 0, 1}));

    // Now shown, the second bank is the one asked about and cleared; the first keeps its count.
    click("按钮4");
    // The second bank's counts {2, 0, 3, 0, 1} give 3 wrong questions, and only that bank is
    // cleared.
    EXPECT_EQ(program.dialogs.texts(),
              (QStringList{QStringLiteral("确定要清空题库“第二”中的3道错题吗？"), QStringLiteral("已经清空")}));
    EXPECT_EQ(storedCounts(second), (std::vector<int>{0, 0, 0, 0, 0}));
    EXPECT_EQ(storedCounts(first), (std::vector<int>{0, 1, 0}));
    EXPECT_EQ(labelText("标签3"), QStringLiteral("目前共有错题：0道"));

    // Back to the first bank beneath: an exam press shows it and draws nothing; the next draws
    // from it. Coming back to the window shows the picked bank before any press.
    state().currentBankPath = first;
    // This press only redisplays the first bank, so no exam opens.
    click("按钮1");
    EXPECT_EQ(exam(), nullptr);
    EXPECT_EQ(labelText("标签_当前题库"), QStringLiteral("当前题库：题库"));
    EXPECT_EQ(labelText("标签3"), QStringLiteral("目前共有错题：1道"));
    setCount(QStringLiteral("3"));
    click("按钮1");
    ASSERT_NE(exam(), nullptr);
    // The paper comes from the first bank, with 3 records.
    EXPECT_EQ(paper().questionRecords.size(), 3);
    closeExam();

    state().currentBankPath = second;
    // Activating the window makes it redisplay the picked bank before any press; the second bank
    // now has 0 wrong questions.
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(window, &activate);
    showsSecond(0);
}

TEST_F(PaperSetupTest, ClosingBringsBackABankSelectionThatTakesInput)
{
    ASSERT_NE(open(sampleQuestions(3)), nullptr);
    window->close();
    processEvents();
    QWidget *bankSelect = program.context->windows.find(WindowRole::BankSelect);
    ASSERT_NE(bankSelect, nullptr);
    // A program-modal window here would block every window opened from it.
    EXPECT_EQ(bankSelect->windowModality(), Qt::NonModal);
}

TEST_F(PaperSetupTest, ExportWritesTheWrongQuestionsWhereTheUserSaysAndReportsFailure)
{
    ASSERT_NE(open(sampleQuestions(3)), nullptr);
    ScriptedDialogs &dialogs = program.dialogs;
    // With no wrong questions, export is refused before any save dialog is asked for.
    click("按钮_导出错题");
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("还没有错题库！")});
    EXPECT_TRUE(dialogs.saveRequests.isEmpty());
    window->close();
    processEvents();

    // Counts {0, 3, 1} give 2 wrong questions, for a named user.
    ASSERT_NE(open(withCounts({0, 3, 1}), QStringLiteral("张三")), nullptr);
    dialogs.clear();
    click("按钮_导出错题"); // cancelled: nothing written, nothing said
    ASSERT_EQ(dialogs.saveRequests.size(), 1);
    // The suggested file name is built from the bank's name followed by _错题.xlsx.
    EXPECT_EQ(QFileInfo(dialogs.saveRequests[0].initialDir).fileName(), QStringLiteral("题库_错题.xlsx"));
    EXPECT_TRUE(dialogs.messages.isEmpty());

    const QString file = program.dir.filePath(QStringLiteral("错题.xlsx"));
    // The next save dialog answers with this path.
    dialogs.saveFileNext(file);
    click("按钮_导出错题");
    EXPECT_TRUE(QFileInfo(file).size() > 0);
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("已导出2道错题到：\r\n") + file);

    // A folder that does not exist makes the export fail, and no file is left at that path.
    const QString nowhere = program.dir.filePath(QStringLiteral("无此文件夹/错题.xlsx"));
    dialogs.saveFileNext(nowhere);
    click("按钮_导出错题");
    EXPECT_TRUE(dialogs.lastText().startsWith(QStringLiteral("导出错题失败"))) << dialogs.lastText().toStdString();
    EXPECT_FALSE(QFileInfo::exists(nowhere));
}

TEST_F(PaperSetupTest, HistoryOpensModalOnTheBankShown)
{
    // Registered only here, because only this test opens the history window.
    program.context->windows.registerWindow(WindowRole::History, fakeWindow);
    ASSERT_NE(open(sampleQuestions(3)), nullptr);
    click("按钮_成绩记录");
    QWidget *history = program.context->windows.find(WindowRole::History);
    ASSERT_NE(history, nullptr);
    // The history window is application-modal, and closing it leaves the set-up window open.
    EXPECT_EQ(history->windowModality(), Qt::ApplicationModal);
    history->close();
    processEvents();
    EXPECT_TRUE(window->isVisible());
}

TEST_F(PaperSetupTest, BrowseThenCloseLeavesBankSelectInFront)
{
    QWidget *bankSelect = program.context->windows.showModeless(WindowRole::BankSelect);
    ASSERT_NE(open(sampleQuestions(3)), nullptr);
    click("按钮6");
    QWidget *review = program.context->windows.find(WindowRole::Review);
    ASSERT_NE(review, nullptr);
    // The review window is modal, and the set-up window stays visible under it.
    EXPECT_EQ(review->windowModality(), Qt::ApplicationModal);
    EXPECT_TRUE(window->isVisible());

    review->close();
    processEvents();
    // Closing the review also closes the set-up window.
    EXPECT_EQ(program.context->windows.find(WindowRole::PaperSetup), nullptr);
    // The open BankSelectWindow is brought forward, not made anew.
    EXPECT_EQ(program.context->windows.find(WindowRole::BankSelect), bankSelect);
    EXPECT_EQ(QApplication::activeWindow(), bankSelect);
}

TEST_F(PaperSetupTest, DamagedCountsShowAsDamageAndNoButtonTakesThemForNone)
{
    // Text where a wrong-answer count belongs: read as 0, it would pass for "no wrong questions".
    bank = program.bankPath(QStringLiteral("题库"));
    ASSERT_TRUE(makeBank(bank, withCounts({1, 0, 2})));
    // Column c5 of record 2 gets text; here c5 is the wrong-answer count.
    ASSERT_TRUE(alterBank(bank, "UPDATE numbers SET c5='abc' WHERE rec=2"));
    // The file's bytes are kept so the test can prove that no button wrote to it.
    const QByteArray before = fileBytes(bank);
    state().currentBankPath = bank;
    window = qobject_cast<PaperSetupWindow *>(program.context->windows.showModeless(WindowRole::PaperSetup));
    ASSERT_NE(window, nullptr);

    const QString damaged = QStringLiteral("题库文件已损坏：记录中有无效的数据");
    // The damage reason is appended to the bank's name in brackets.
    EXPECT_EQ(labelText("标签_当前题库"), QStringLiteral("当前题库：题库（") + damaged + QStringLiteral("）"));
    EXPECT_EQ(labelText("标签3"), QStringLiteral("目前共有错题：无法读取"));
    // Practice, reset, export, browse and the runs all say why, and none of them starts.
    program.dialogs.saveFileNext(program.dir.filePath(QStringLiteral("错题.xlsx")));
    for (const char *button : {"按钮3", "按钮4", "按钮_导出错题", "按钮6", "按钮1", "按钮2", "按钮5"}) {
        program.dialogs.clear();
        click(button);
        EXPECT_EQ(program.dialogs.texts(), QStringList{damaged}) << button;
        EXPECT_EQ(exam(), nullptr) << button;
        EXPECT_EQ(program.context->windows.find(WindowRole::Review), nullptr) << button;
    }
    EXPECT_FALSE(QFileInfo::exists(program.dir.filePath(QStringLiteral("错题.xlsx"))));
    // The bank file is byte for byte as it was before any press.
    EXPECT_EQ(fileBytes(bank), before);
}

} // namespace
