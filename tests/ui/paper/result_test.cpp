#include "resultwindow.h"

#include "formcontrols.h"
#include "reportlist.h"
#include "bankstore.h"
#include "notesstore.h"
#include "support/testsupport.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kNone = QString::fromUtf16(kUnanswered);

class ResultWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        path = program.bankPath(u"题库"_s);
        ASSERT_TRUE(makeBank(path, {
                                       {u"甲题"_s, u"A.一\nB.二"_s, u"AB"_s},
                                       {u"乙题"_s, u"A.三\nB.四"_s, u"A"_s},
                                       {u"丙题"_s, u"C.五\nD.六"_s, u"D"_s},
                                       {u"丁题"_s, u"A.七\nB.八"_s, u"A B"_s}, // stored with a space
                                   }));
        ctx().state.currentBankPath = path;
        ctx().windows.registerWindow(WindowRole::Result,
                                     [](AppContext &c) -> QWidget * { return new ResultWindow(c); });
    }
    void TearDown() override
    {
        ctx().windows.close(WindowRole::Result);
        processEvents();
    }

    AppContext &ctx() { return *program.context; }

    // A paper over these records with the bank's answers as the correct ones, as a draw makes it.
    void setPaper(const QList<int> &records, const QStringList &answers)
    {
        static const QStringList stored = {u"AB"_s, u"A"_s, u"D"_s, u"A B"_s};
        PaperState paper;
        paper.questionCount = int(records.size());
        paper.questionRecords.reset(4);
        paper.correctAnswers.reset(paper.questionCount);
        paper.userAnswers.reset(paper.questionCount);
        for (int i = 1; i <= paper.questionCount; ++i) {
            paper.questionRecords[i] = records[i - 1];
            paper.correctAnswers[i] = stored[records[i - 1] - 1];
            paper.userAnswers[i] = answers[i - 1];
        }
        ctx().run.open(std::move(paper), {program.runDir(), QString(), ctx().state.currentBankPath});
    }

    ResultWindow *open()
    {
        auto *w = qobject_cast<ResultWindow *>(ctx().windows.showModal(WindowRole::Result));
        if (w) {
            list = w->findChild<ReportList *>(u"成绩表格"_s);
            score = w->findChild<QLabel *>(u"标签1"_s);
            detail = w->findChild<TextView *>(u"标签2"_s);
            addButton = w->findChild<QPushButton *>(u"按钮1"_s);
        }
        return w;
    }

    QStringList row(int r) const
    {
        QStringList cells;
        for (int c = 0; c < list->columnCount(); ++c)
            cells.append(list->cellText(r, c));
        return cells;
    }

    int wrongCount(const QString &bank, int record) const
    {
        BankStore fresh; // what is on disk
        EXPECT_TRUE(fresh.openBank(bank));
        fresh.goToRecord(record);
        return fresh.readField(QString::fromUtf16(bankfield::wrongCount)).toInt();
    }
    QList<int> wrongCounts() const
    {
        QList<int> counts;
        for (int r = 1; r <= 4; ++r)
            counts.append(wrongCount(path, r));
        return counts;
    }

    void clickRow(int r)
    {
        list->flush();
        const QRect rect = list->visualRect(list->reportModel()->index(r, 1));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    }

    TestProgram program;
    QString path;
    ReportList *list = nullptr;
    QLabel *score = nullptr;
    TextView *detail = nullptr;
    QPushButton *addButton = nullptr;
};

TEST_F(ResultWindowTest, GradesEveryPositionOnOpening)
{
    setPaper({1, 2, 3}, {u"AB"_s, kNone, u"C"_s});
    ResultWindow *w = open();
    ASSERT_TRUE(w && list && score && detail && addButton);

    EXPECT_EQ(w->pos(), QPoint(50, 50));
    EXPECT_EQ(w->size(), QSize(1054, 563));
    EXPECT_EQ(w->windowTitle(), u""_s);
    EXPECT_EQ(score->font().pixelSize(), 20);
    EXPECT_EQ(addButton->text(), u"添加错题库"_s);
    EXPECT_EQ(detail->text(), u""_s);
    const QStringList titles = {u"序号"_s, u"题目"_s, u"你的答案"_s, u"正确答案"_s, u"对错"_s};
    const QList<int> widths = {40, 815, 60, 60, 50};
    ASSERT_EQ(list->columnCount(), 5);
    for (int c = 0; c < 5; ++c) {
        EXPECT_EQ(list->columnTitle(c), titles[c]);
        EXPECT_EQ(list->columnWidth(c), widths[c]);
    }

    ASSERT_EQ(list->rowCount(), 3);
    EXPECT_EQ(row(0), (QStringList{u"1"_s, u"甲题"_s, u"AB"_s, u"AB"_s, u""_s}));
    EXPECT_EQ(row(1), (QStringList{u"2"_s, u"乙题"_s, kNone, u"A"_s, u"错"_s}));
    EXPECT_EQ(row(2), (QStringList{u"3"_s, u"丙题"_s, u"C"_s, u"D"_s, u"错"_s}));
    EXPECT_EQ(score->text(), u"共有3题，你一共作答了2题，答对1题，正确率：50％"_s);
}

TEST_F(ResultWindowTest, DetailFollowsClickAndKeyboard)
{
    setPaper({3, 1, 4}, {u"C"_s, u"AB"_s, u"AB"_s});
    {
        BankStore writer;
        ASSERT_TRUE(writer.openBank(path));
        ASSERT_TRUE(notesstore::replaceAll(writer, {{1, u"甲乙都对。"_s, u"第一章"_s}}));
    }
    ASSERT_TRUE(open());
    EXPECT_EQ(row(2).last(), u"错"_s); // "AB" against the stored "A B"

    clickRow(0);
    EXPECT_EQ(detail->text(), u"丙题\r\n\r\n正确答案：D    你的答案：C\r\n\r\nC.五\nD.六"_s);
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(list->selectedRow(), 1);
    EXPECT_EQ(detail->text(), u"甲题\r\n\r\n正确答案：AB    你的答案：AB\r\n\r\nA.一\nB.二\r\n\r\n解析：甲乙都对。"_s);
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(detail->text(), u"丁题\r\n\r\n正确答案：A B    你的答案：AB\r\n\r\nA.七\nB.八"_s);
}

TEST_F(ResultWindowTest, AddWrongRaisesAnsweredWrongOncePerPress)
{
    setPaper({1, 2, 3, 4}, {u"AB"_s, kNone, u"C"_s, u"AB"_s});
    ASSERT_TRUE(open());
    EXPECT_EQ(score->text(), u"共有4题，你一共作答了3题，答对1题，正确率：33.3333％"_s);

    // The raises are on disk by the time the confirmation shows.
    QList<QList<int>> seen;
    program.dialogs.onMessage = [&](const ScriptedDialogs::Message &) { seen.append(wrongCounts()); };
    QTest::mouseClick(addButton, Qt::LeftButton);
    QTest::mouseClick(addButton, Qt::LeftButton);

    EXPECT_EQ(seen, (QList<QList<int>>{{0, 0, 1, 1}, {0, 0, 2, 2}}));
    ASSERT_EQ(program.dialogs.messages.size(), 2);
    for (const auto &m : program.dialogs.messages) {
        EXPECT_EQ(m.text, u"错题库已经添加！"_s);
        EXPECT_EQ(m.kind, msg::Buttons::Ok);
    }
    // The list and the score line stay as graded.
    EXPECT_EQ(row(2).last(), u"错"_s);
    EXPECT_EQ(score->text(), u"共有4题，你一共作答了3题，答对1题，正确率：33.3333％"_s);
}

TEST_F(ResultWindowTest, NothingWrongWritesNothingButConfirms)
{
    setPaper({1, 2}, {u"AB"_s, kNone});
    ASSERT_TRUE(open());
    addButton->click();
    EXPECT_EQ(wrongCounts(), (QList<int>{0, 0, 0, 0}));
    EXPECT_EQ(program.dialogs.texts(), QStringList{u"错题库已经添加！"_s});
}

TEST_F(ResultWindowTest, MissingBankIsReportedAndNoOtherBankTouched)
{
    const QString other = program.bankPath(u"其他"_s);
    ASSERT_TRUE(makeBank(other, sampleQuestions(4)));
    setPaper({1, 3}, {u"B"_s, u"C"_s});
    ASSERT_TRUE(ctx().store.openBank(other)); // the store's current bank is another one
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(open());

    EXPECT_EQ(row(0), (QStringList{u"1"_s, u""_s, u"B"_s, u"AB"_s, u"错"_s}));
    addButton->click();
    EXPECT_EQ(program.dialogs.texts(), QStringList{u"错题库添加失败，请再试一次！\r\n指定文件未找到"_s});
    for (int r = 1; r <= 4; ++r)
        EXPECT_EQ(wrongCount(other, r), 0) << r;
}

} // namespace
