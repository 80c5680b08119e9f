#include "formcontrols.h"
#include "reportlist.h"
#include "reviewwindow.h"
#include "paper/learningrecord.h"
#include "notesstore.h"
#include "support/testsupport.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class ReviewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        program.context->windows.registerWindow(WindowRole::Review,
                                                [](AppContext &c) -> QWidget * { return new ReviewWindow(c); });
    }
    void TearDown() override
    {
        program.context->windows.close(WindowRole::Review);
        processEvents();
    }

    ReviewWindow *open(const QList<QuestionRow> &rows)
    {
        bank = program.bankPath(QStringLiteral("题库"));
        EXPECT_TRUE(makeBank(bank, rows));
        program.context->state.currentBankPath = bank;
        window = qobject_cast<ReviewWindow *>(program.context->windows.showModal(WindowRole::Review));
        list = window ? window->findChild<ReportList *>(QStringLiteral("成绩表格")) : nullptr;
        return window;
    }
    QString labelText(const char *name)
    {
        const QString objectName = QString::fromUtf8(name);
        if (auto *view = window->findChild<TextView *>(objectName))
            return view->text();
        return window->findChild<QLabel *>(objectName)->text();
    }
    void clickRow(int row)
    {
        list->flush();
        const QRect place = list->visualRect(list->model()->index(row, 1));
        ASSERT_TRUE(place.isValid());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, place.center());
    }
    void clickAdd() { QTest::mouseClick(window->findChild<QPushButton *>(QStringLiteral("按钮1")), Qt::LeftButton); }
    int storedCount(int record)
    {
        BankStore reader;
        EXPECT_TRUE(reader.openBank(bank));
        reader.goToRecord(record);
        return reader.readField(QStringLiteral("错误次数")).toInt();
    }

    TestProgram program;
    QString bank;
    ReviewWindow *window = nullptr;
    ReportList *list = nullptr;
};

TEST_F(ReviewTest, WindowListsEveryQuestionWithItsAnswer)
{
    ASSERT_NE(open(sampleQuestions(3)), nullptr);
    EXPECT_EQ(window->pos(), QPoint(50, 50));
    EXPECT_EQ(window->size(), QSize(1103, 603));
    EXPECT_TRUE(window->windowTitle().isEmpty());
    auto *position = window->findChild<QLabel *>(QStringLiteral("标签1"));
    EXPECT_EQ(position->geometry(), QRect(184, 8, 608, 32));
    EXPECT_EQ(position->font().pixelSize(), 20);
    auto *add = window->findChild<QPushButton *>(QStringLiteral("按钮1"));
    EXPECT_EQ(add->geometry(), QRect(816, 8, 96, 32));
    EXPECT_EQ(add->text(), QStringLiteral("添加错题库"));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->geometry(), QRect(8, 48, 1024, 360));
    EXPECT_EQ(window->findChild<TextView *>(QStringLiteral("标签2"))->geometry(), QRect(16, 424, 1016, 128));

    ASSERT_EQ(list->columnCount(), 4);
    const QStringList titles{QStringLiteral("序号"), QStringLiteral("题目"), QStringLiteral("正确答案"),
                             QStringLiteral("收藏")};
    const int widths[] = {40, 850, 80, 48};
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(list->columnTitle(c), titles[c]);
        EXPECT_EQ(list->columnWidth(c), widths[c]);
    }
    ASSERT_EQ(list->rowCount(), 3);
    const char16_t *answers[] = {u"A", u"B", u"C"};
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(list->cellText(r, 0), QString::number(r + 1));
        EXPECT_EQ(list->cellText(r, 1), QStringLiteral("题目%1").arg(r + 1));
        EXPECT_EQ(list->cellText(r, 2), QString::fromUtf16(answers[r]));
    }
    EXPECT_EQ(labelText("标签1"), QStringLiteral("共有3题，当前第1题"));
    EXPECT_TRUE(labelText("标签2").isEmpty());
    EXPECT_EQ(list->selectedRow(), -1);
}

TEST_F(ReviewTest, ADamagedTextShowsTheRestAndSaysWhyOnceItIsReached)
{
    QList<QuestionRow> rows = sampleQuestions(3);
    rows[1].stem = QStringLiteral("坏");
    bank = program.bankPath(QStringLiteral("题库"));
    ASSERT_TRUE(makeBank(bank, rows));
    ASSERT_TRUE(alterBank(bank, "UPDATE records SET c2=x'00' WHERE rec=2"));
    program.context->state.currentBankPath = bank;
    window = qobject_cast<ReviewWindow *>(program.context->windows.showModal(WindowRole::Review));
    ASSERT_NE(window, nullptr);
    list = window->findChild<ReportList *>(QStringLiteral("成绩表格"));
    ASSERT_EQ(list->rowCount(), 3);
    EXPECT_EQ(list->cellText(0, 1), QStringLiteral("题目1"));
    EXPECT_EQ(list->cellText(1, 1), QString());
    EXPECT_EQ(list->cellText(2, 2), QStringLiteral("C"));
    processEvents();
    EXPECT_EQ(labelText("标签1"), QStringLiteral("题库文件已损坏：记录中有无效的数据"));
}

TEST_F(ReviewTest, SelectingARowShowsTheQuestionAndItsId)
{
    QList<QuestionRow> rows = sampleQuestions(3);
    rows[1].options = QStringLiteral("A.一\r\nB.二");
    ASSERT_TRUE(makeBank(program.bankPath(QStringLiteral("题库")), rows));
    {
        // The position shown is the record's ID, not its row.
        BankStore writer;
        ASSERT_TRUE(writer.openBank(program.bankPath(QStringLiteral("题库"))));
        writer.goToRecord(2);
        EXPECT_TRUE(writer.writeField(QStringLiteral("ID"), qint32(12)));
        EXPECT_TRUE(notesstore::replaceAll(writer, {{3, QStringLiteral("因为丙。"), QString()}}));
    }
    program.context->state.currentBankPath = program.bankPath(QStringLiteral("题库"));
    window = qobject_cast<ReviewWindow *>(program.context->windows.showModal(WindowRole::Review));
    list = window->findChild<ReportList *>(QStringLiteral("成绩表格"));

    clickRow(1);
    EXPECT_EQ(labelText("标签2"), QStringLiteral("题目2\r\n\r\n正确答案：B\r\n\r\nA.一\r\nB.二"));
    EXPECT_EQ(labelText("标签1"), QStringLiteral("共有3题，当前第12题"));

    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(labelText("标签2"), QStringLiteral("题目3\r\n\r\n正确答案：C\r\n\r\nA.甲 B.乙 C.丙 D.丁\r\n\r\n解析：因为丙。"));
    EXPECT_EQ(labelText("标签1"), QStringLiteral("共有3题，当前第3题"));
}

TEST_F(ReviewTest, AddingRaisesTheSelectedRecordsCountEachTime)
{
    ASSERT_NE(open(sampleQuestions(3)), nullptr);
    clickAdd();
    EXPECT_TRUE(program.dialogs.messages.isEmpty());
    EXPECT_EQ(storedCount(1), 0);

    clickRow(1);
    for (int i = 0; i < 3; ++i)
        clickAdd();
    EXPECT_EQ(program.dialogs.texts(), QStringList(3, QStringLiteral("错题库已经添加！")));
    EXPECT_EQ(program.dialogs.messages.last().kind, msg::Buttons::Ok);
    EXPECT_EQ(storedCount(2), 3);
    EXPECT_EQ(storedCount(1), 0);
    EXPECT_EQ(storedCount(3), 0);
}

TEST_F(ReviewTest, AddThatCannotWriteIsNotConfirmed)
{
    ASSERT_NE(open(sampleQuestions(2)), nullptr);
    clickRow(0);
    BankStore other;
    ASSERT_TRUE(other.openBank(bank));
    {
        BankStore::Batch holding(other); // another program holds the bank's write lock
        clickAdd();
    }
    EXPECT_EQ(program.dialogs.texts(),
              QStringList{QStringLiteral("错题库添加失败，请再试一次！\r\n文件正被其他程序使用")});
    EXPECT_EQ(storedCount(1), 0);
}

TEST_F(ReviewTest, AddOnACountThatCannotBeReadWritesNothing)
{
    ASSERT_NE(open(sampleQuestions(2)), nullptr);
    // Damaged by another program after the list was read: not taken for 0 and written over.
    ASSERT_TRUE(alterBank(bank, "UPDATE numbers SET c5=5000000000 WHERE rec=2"));
    const QByteArray before = fileBytes(bank);
    clickRow(1);
    clickAdd();
    EXPECT_EQ(program.dialogs.texts(),
              QStringList{QStringLiteral("错题库添加失败，请再试一次！\r\n题库文件已损坏：记录中有无效的数据")});
    EXPECT_EQ(fileBytes(bank), before);
}

// A bank moved away after the list was read: adding and showing a question both say why, and the
// old question is not left on show to be starred.
TEST_F(ReviewTest, ABankMovedAwaySaysWhy)
{
    ASSERT_NE(open(sampleQuestions(2)), nullptr);
    clickRow(1);
    ASSERT_TRUE(QFile::rename(bank, bank + QStringLiteral(".moved")));
    clickAdd();
    EXPECT_EQ(program.dialogs.texts(), QStringList{QStringLiteral("错题库添加失败，请再试一次！\r\n指定文件未找到")});

    clickRow(0);
    EXPECT_EQ(labelText("标签1"), QStringLiteral("指定文件未找到"));
    EXPECT_TRUE(labelText("标签2").isEmpty());
    EXPECT_FALSE(window->findChild<QCheckBox *>(QStringLiteral("选择框_收藏"))->isEnabled());
}

// Another bank copied over the shown one: the list becomes that bank's at the next click.
TEST_F(ReviewTest, ABankCopiedOverIsListedAfresh)
{
    ASSERT_NE(open(sampleQuestions(2)), nullptr);
    const QString other = bank + QStringLiteral(".other");
    ASSERT_TRUE(makeBank(other, sampleQuestions(5)));
    const QByteArray bytes = fileBytes(other);
    QFile f(bank);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite | QIODevice::Truncate) && f.write(bytes) == bytes.size());
    f.close();
    clickRow(1);
    EXPECT_EQ(list->rowCount(), 5);
    EXPECT_EQ(labelText("标签1"), QStringLiteral("共有5题，当前第1题"));
}

TEST_F(ReviewTest, TheStarBoxStarsTheShownQuestionAndTheArrowsMove)
{
    ASSERT_NE(open(sampleQuestions(4)), nullptr);
    auto *star = window->findChild<QCheckBox *>(QStringLiteral("选择框_收藏"));
    ASSERT_NE(star, nullptr);
    EXPECT_EQ(star->geometry(), QRect(928, 12, 72, 24));
    EXPECT_EQ(star->text(), QStringLiteral("收藏"));
    EXPECT_FALSE(star->isEnabled()); // no question shown yet

    // The arrows move from question to question, and stop at either end.
    QTest::keyClick(window, Qt::Key_Right);
    EXPECT_EQ(list->selectedRow(), 0);
    QTest::keyClick(list, Qt::Key_Right);
    QTest::keyClick(list, Qt::Key_Right);
    EXPECT_EQ(list->selectedRow(), 2);
    EXPECT_EQ(labelText("标签1"), QStringLiteral("共有4题，当前第3题"));
    QTest::keyClick(list, Qt::Key_Left);
    EXPECT_EQ(list->selectedRow(), 1);
    QTest::keyClick(window, Qt::Key_Up);
    QTest::keyClick(window, Qt::Key_Up);
    EXPECT_EQ(list->selectedRow(), 0);

    clickRow(1);
    ASSERT_TRUE(star->isEnabled());
    EXPECT_FALSE(star->isChecked());
    QTest::mouseClick(star, Qt::LeftButton);
    clickRow(3);
    QTest::mouseClick(star, Qt::LeftButton);
    QTest::mouseClick(star, Qt::LeftButton); // and off again
    BankStore reader;
    ASSERT_TRUE(reader.openBank(bank));
    EXPECT_EQ(learningrecord::starredRecords(reader).value(), std::vector<int>{2});
    QTest::keyClick(list, Qt::Key_Left);
    QTest::keyClick(list, Qt::Key_Left);
    EXPECT_TRUE(star->isChecked()); // the second question, starred
    EXPECT_TRUE(program.dialogs.messages.isEmpty());

    // A star the bank cannot take is not shown as taken.
    {
        BankStore::Batch holding(reader);
        QTest::mouseClick(star, Qt::LeftButton);
    }
    EXPECT_TRUE(star->isChecked());
    ASSERT_EQ(program.dialogs.messages.size(), 1);
    EXPECT_TRUE(program.dialogs.lastText().startsWith(QStringLiteral("取消收藏失败！")));
    EXPECT_EQ(learningrecord::starredRecords(reader).value(), std::vector<int>{2});

    // The list's star column follows the bank, and so does a list read afresh.
    const auto starColumn = [this] {
        QStringList cells;
        for (int r = 0; r < list->rowCount(); ++r)
            cells.append(list->cellText(r, 3));
        return cells;
    };
    const QStringList expected{QString(), QStringLiteral("★"), QString(), QString()};
    EXPECT_EQ(starColumn(), expected);
    window->close();
    processEvents();
    window = qobject_cast<ReviewWindow *>(program.context->windows.showModal(WindowRole::Review));
    ASSERT_NE(window, nullptr);
    list = window->findChild<ReportList *>(QStringLiteral("成绩表格"));
    EXPECT_EQ(starColumn(), expected);
}

} // namespace
