#include "answersheetwindow.h"

#include "formcontrols.h"
#include "reportlist.h"
#include "windowcatalog.h"
#include "examwindow.h"
#include "paper/paperrun.h"
#include "support/testsupport.h"

#include <QCheckBox>
#include <QLabel>
#include <QMap>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kNone = QString::fromUtf16(kUnanswered);
constexpr int kBankSize = 6;

class AnswerSheetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const QString path = program.bankPath(u"题库"_s);
        ASSERT_TRUE(makeBank(path, sampleQuestions(kBankSize)));
        ctx().state.currentBankPath = path;
        ctx().windows.registerWindow(WindowRole::AnswerSheet,
                                     [](AppContext &c) -> QWidget * { return new AnswerSheetWindow(c, c.run); });
    }
    void TearDown() override
    {
        ctx().windows.close(WindowRole::Exam);
        ctx().windows.close(WindowRole::AnswerSheet);
        processEvents();
    }

    AppContext &ctx() { return *program.context; }
    bool sheetOpen() { return ctx().windows.isOpen(WindowRole::AnswerSheet); }

    // The program's run opened on a fresh paper over these records, every question unanswered
    // as a draw leaves it, but for the answers given by position.
    void setPaper(const QList<int> &records, const QMap<int, QString> &answers = {})
    {
        PaperState paper;
        paper.questionCount = int(records.size());
        paper.questionRecords.reset(kBankSize);
        paper.correctAnswers.reset(paper.questionCount, u"A"_s);
        paper.userAnswers.reset(paper.questionCount, kNone);
        for (int i = 1; i <= paper.questionCount; ++i)
            paper.questionRecords[i] = records[i - 1];
        for (auto a = answers.begin(); a != answers.end(); ++a)
            paper.userAnswers[a.key()] = a.value();
        ctx().run.open(std::move(paper), {program.runDir(), QString(), ctx().state.currentBankPath});
    }
    // Ticks (or unticks) these boxes of position k, as the exam window would.
    void tickAt(int k, const QString &letters)
    {
        ctx().run.showQuestion(k);
        for (const QChar letter : letters)
            ctx().run.toggleOption(letter.unicode() - u'A');
    }

    AnswerSheetWindow *open()
    {
        auto *w = qobject_cast<AnswerSheetWindow *>(ctx().windows.showModeless(WindowRole::AnswerSheet));
        list = w ? w->findChild<ReportList *>(u"超级列表框_导入预览"_s) : nullptr;
        if (list)
            list->flush();
        return w;
    }

    QList<QStringList> rows() const
    {
        QList<QStringList> all;
        for (int r = 0; r < list->rowCount(); ++r)
            all.append({list->cellText(r, 0), list->cellText(r, 1), list->cellText(r, 2)});
        return all;
    }

    // A real double click: the first click (which selects the row under it), then the second.
    void doubleClickAt(const QPoint &at)
    {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    }

    TestProgram program;
    ReportList *list = nullptr;
};

TEST_F(AnswerSheetTest, ListsThePaperOfEveryKind)
{
    struct Case {
        const char *kind;
        QList<int> records;
    } cases[] = {
        {"exam", {5, 2, 6}},
        {"sequential", {1, 2, 3, 4, 5, 6}},
        {"wrong questions", {2, 5}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.kind);
        setPaper(c.records);
        AnswerSheetWindow *w = open();
        ASSERT_TRUE(w && list);
        EXPECT_TRUE(sheetOpen());
        QList<QStringList> expected;
        for (int i = 1; i <= c.records.size(); ++i)
            expected.append({QString::number(i), QStringLiteral("题目%1").arg(c.records[i - 1]), kNone});
        EXPECT_EQ(rows(), expected);
        w->close();
        processEvents();
        EXPECT_FALSE(sheetOpen());
    }
}

TEST_F(AnswerSheetTest, Layout)
{
    AnswerSheetWindow *w = open();
    ASSERT_TRUE(w && list);
    EXPECT_EQ(w->pos(), QPoint(50, 50));
    EXPECT_EQ(w->size(), QSize(986, 485));
    EXPECT_EQ(w->windowTitle(), u""_s);
    EXPECT_EQ(list->geometry(), QRect(8, 12, 960, 428));
    const QStringList titles = {u"序号"_s, u"题目"_s, u"答题情况"_s};
    const QList<int> widths = {50, 820, 80};
    ASSERT_EQ(list->columnCount(), 3);
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(list->columnTitle(c), titles[c]);
        EXPECT_EQ(list->columnWidth(c), widths[c]);
    }
}

TEST_F(AnswerSheetTest, RefillFollowsAnswersAndDropsTheSelection)
{
    setPaper({5, 2, 6});
    AnswerSheetWindow *w = open();
    ASSERT_TRUE(w && list);
    list->selectRow(0);
    ASSERT_EQ(list->selectedRow(), 0);

    tickAt(2, u"BD"_s);
    w->fillAnswerSheet();
    EXPECT_EQ(rows(), (QList<QStringList>{
                          {u"1"_s, u"题目5"_s, kNone}, {u"2"_s, u"题目2"_s, u"BD"_s}, {u"3"_s, u"题目6"_s, kNone}}));
    EXPECT_EQ(list->selectedRow(), -1);

    // Showing the open sheet again only brings it to the front: no refill.
    tickAt(2, u"BD"_s); // unticked again
    EXPECT_EQ(ctx().windows.showModeless(WindowRole::AnswerSheet), w);
    EXPECT_EQ(list->cellText(1, 2), u"BD"_s);

    // Another paper under the same sheet is listed whole.
    setPaper({3, 4}, {{1, u"A"_s}});
    w->fillAnswerSheet();
    EXPECT_EQ(rows(), (QList<QStringList>{{u"1"_s, u"题目3"_s, u"A"_s}, {u"2"_s, u"题目4"_s, kNone}}));
}

TEST_F(AnswerSheetTest, DoubleClickWithoutSelectionDoesNothing)
{
    setPaper({1, 2});
    AnswerSheetWindow *w = open();
    ASSERT_TRUE(w && list);
    const QRect second = list->visualRect(list->reportModel()->index(1, 1));
    doubleClickAt(QPoint(second.center().x(), second.bottom() + 40)); // below the last row
    processEvents();
    EXPECT_TRUE(sheetOpen());
    w->jumpToSelected();
    EXPECT_TRUE(w->isVisible());
}

TEST_F(AnswerSheetTest, ClosedSheetAwaitingDeletionLeavesTheNewOneOpen)
{
    QPointer<AnswerSheetWindow> first = open();
    ASSERT_TRUE(first);
    first->close(); // deleted only when events are handled
    AnswerSheetWindow *second = open();
    ASSERT_TRUE(second && second != first.data());
    processEvents();
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(ctx().windows.find(WindowRole::AnswerSheet), second);
}

// The sheet beside the program's real ExamWindow: it follows the ticks and jumps back.
TEST_F(AnswerSheetTest, FollowsTheExamAndJumpsBack)
{
    registerProgramWindows(ctx().windows);
    setPaper({5, 2, 6, 1, 3}, {{4, u"AC"_s}});
    auto *exam = qobject_cast<ExamWindow *>(ctx().windows.showModeless(WindowRole::Exam));
    ASSERT_TRUE(exam);
    exam->jumpToQuestion(2);
    QTest::mouseClick(exam->findChild<QPushButton *>(u"按钮6"_s), Qt::LeftButton);
    auto *sheet = ctx().windows.find<AnswerSheetWindow>(WindowRole::AnswerSheet);
    ASSERT_TRUE(sheet);
    list = sheet->findChild<ReportList *>(u"超级列表框_导入预览"_s);
    list->flush();
    EXPECT_TRUE(sheetOpen());

    auto box = [&](const char16_t *name) { return exam->findChild<QCheckBox *>(QString::fromUtf16(name)); };
    QTest::mouseClick(box(u"选择框2"), Qt::LeftButton);
    EXPECT_EQ(list->cellText(1, 2), u"B"_s);
    QTest::mouseClick(box(u"选择框4"), Qt::LeftButton);
    EXPECT_EQ(list->cellText(1, 2), u"BD"_s);
    EXPECT_EQ(list->cellText(3, 2), u"AC"_s);

    doubleClickAt(list->visualRect(list->reportModel()->index(3, 1)).center());
    processEvents();
    EXPECT_FALSE(sheetOpen());
    EXPECT_EQ(ctx().run.paper().currentIndex, 4);
    EXPECT_EQ(exam->findChild<QLabel *>(u"标签8"_s)->text(), u"第4题"_s);
    EXPECT_EQ(exam->findChild<TextView *>(u"标签1"_s)->text(), u"题目1"_s);
    EXPECT_EQ(exam->findChild<QLabel *>(u"标签11"_s)->text(), u"AC"_s);
    EXPECT_TRUE(box(u"选择框1")->isChecked());
    EXPECT_FALSE(box(u"选择框2")->isChecked());
    EXPECT_TRUE(box(u"选择框3")->isChecked());
    EXPECT_EQ(ctx().run.paper().userAnswers[2], u"BD"_s);

    // Closing the exam closes a sheet opened again.
    QTest::mouseClick(exam->findChild<QPushButton *>(u"按钮6"_s), Qt::LeftButton);
    ASSERT_TRUE(ctx().windows.isOpen(WindowRole::AnswerSheet));
    exam->close();
    processEvents();
    EXPECT_FALSE(sheetOpen());
}

} // namespace
