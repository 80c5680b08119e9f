// One user's whole road through the program's real windows, offscreen: add a user, log in,
// import the sample workbook, take an exam and hand it in, drill what went wrong, stop and
// resume sequential practice, reset the wrong-question book, browse the bank, and close the last
// window, which ends the event loop.
#include "windowcatalog.h"
#include "layout.h"
#include "profile.h"
#include "support/testsupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>

#include <gtest/gtest.h>

namespace {

template <typename W = QWidget>
W *control(QWidget *window, const char16_t *name)
{
    W *w = window ? window->findChild<W *>(QString::fromUtf16(name)) : nullptr;
    EXPECT_NE(w, nullptr) << QString::fromUtf16(name).toStdString();
    return w;
}

void press(QWidget *window, const char16_t *name)
{
    if (auto *b = control<QAbstractButton>(window, name))
        b->click();
    processEvents();
}

QString labelText(QWidget *window, const char16_t *name)
{
    auto *l = control<QLabel>(window, name);
    return l ? l->text() : QString();
}

class WholeChain : public ::testing::Test
{
protected:
    void SetUp() override { registerProgramWindows(context().windows); }
    AppContext &context() { return *program.context; }
    QWidget *window(WindowRole role) { return context().windows.find(role); }
    TestProgram program;
};

TEST_F(WholeChain, FromLoginThroughEveryKindOfRunToTheLastWindow)
{
    const QString workbook = sourceDir() + QStringLiteral("/examples/示例题库.xlsx");
    ASSERT_TRUE(QFile::exists(workbook)) << workbook.toStdString();
    ScriptedDialogs &dialogs = program.dialogs;
    AppState &state = context().state;
    const PaperState &paper = context().run.paper();
    const QString user = QStringLiteral("小明");

    // Add a user and log in.
    context().windows.showModeless(WindowRole::Login);
    QWidget *login = window(WindowRole::Login);
    ASSERT_NE(login, nullptr);
    control<QComboBox>(login, u"组合框1")->setEditText(user);
    control<QLineEdit>(login, u"编辑框2")->setText(QStringLiteral("mm123"));
    press(login, u"按钮2");
    EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.lastText().toStdString();
    EXPECT_EQ(profileSectionNames(layout::loginIniPath(program.runDir())), QStringList{user});
    press(login, u"按钮1");
    EXPECT_EQ(window(WindowRole::Login), nullptr);
    EXPECT_EQ(state.currentUser, user);

    // An empty bank list; on to the import window.
    QWidget *bankSelect = window(WindowRole::BankSelect);
    ASSERT_NE(bankSelect, nullptr);
    EXPECT_EQ(control<QComboBox>(bankSelect, u"组合框1")->count(), 0);
    press(bankSelect, u"按钮1");
    EXPECT_EQ(window(WindowRole::BankSelect), nullptr);

    // Import the sample workbook.
    QWidget *import = window(WindowRole::Import);
    ASSERT_NE(import, nullptr);
    dialogs.chooseFileNext(workbook);
    press(import, u"按钮1");
    EXPECT_TRUE(dialogs.lastText().startsWith(QStringLiteral("Excel 打开成功！含"))) << dialogs.lastText().toStdString();
    press(import, u"按钮2");
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("OK"));
    const QString bank = layout::bankPath(program.runDir(), user, QStringLiteral("示例题库"));
    EXPECT_TRUE(QFile::exists(bank));
    press(import, u"按钮3");
    EXPECT_EQ(window(WindowRole::Import), nullptr);

    // Pick the bank and go on to the paper set-up.
    bankSelect = window(WindowRole::BankSelect);
    ASSERT_NE(bankSelect, nullptr);
    auto *banks = control<QComboBox>(bankSelect, u"组合框1");
    ASSERT_EQ(banks->count(), 1);
    banks->setFocus();
    QTest::keyClick(banks, Qt::Key_Down);
    EXPECT_EQ(state.currentBankPath, bank);
    press(bankSelect, u"按钮2");
    QWidget *setup = window(WindowRole::PaperSetup);
    ASSERT_NE(setup, nullptr);
    const int total = control<QLineEdit>(setup, u"编辑框1")->text().toInt();
    EXPECT_GE(total, 20);

    // An exam of five: the first answer deliberately wrong, the second question answered, the
    // rest left open; hand in anyway.
    control<QLineEdit>(setup, u"编辑框1")->setText(QStringLiteral("5"));
    press(setup, u"按钮1");
    QWidget *exam = window(WindowRole::Exam);
    ASSERT_NE(exam, nullptr);
    EXPECT_EQ(exam->windowTitle(), QStringLiteral("正在考试。。。。"));
    ASSERT_EQ(paper.questionCount, 5);
    press(exam, u"选择框1");
    if (paper.correctAnswers[1] == u"A")
        press(exam, u"选择框2");
    EXPECT_NE(paper.userAnswers[1], paper.correctAnswers[1]);
    press(exam, u"按钮2");
    EXPECT_EQ(labelText(exam, u"标签8"), QStringLiteral("第2题"));
    press(exam, u"选择框1");
    int expectedWrong = 0;
    for (int k = 1; k <= 2; ++k)
        expectedWrong += paper.userAnswers[k] != paper.correctAnswers[k] ? 1 : 0;
    dialogs.answerNext(msg::Answer::Yes);
    press(exam, u"按钮7");
    EXPECT_EQ(dialogs.messages.last().title, QStringLiteral("友情提示！"));
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("还有3道题没有做，是否交卷！"));
    QWidget *result = window(WindowRole::Result);
    ASSERT_NE(result, nullptr);
    EXPECT_TRUE(labelText(result, u"标签1").startsWith(QStringLiteral("共有5题，你一共作答了2题")));
    press(result, u"按钮1");
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("错题库已经添加！"));
    result->close();
    processEvents();
    EXPECT_EQ(window(WindowRole::Exam), nullptr);
    EXPECT_EQ(labelText(setup, u"标签3"), QStringLiteral("目前共有错题：%1道").arg(expectedWrong));
    EXPECT_EQ(control<QLineEdit>(setup, u"编辑框1")->text(), QString::number(total));

    // Wrong-question practice on what was added.
    press(setup, u"按钮3");
    exam = window(WindowRole::Exam);
    ASSERT_NE(exam, nullptr);
    EXPECT_EQ(exam->windowTitle(), QStringLiteral("正在模拟练习。。。。"));
    EXPECT_EQ(paper.questionCount, expectedWrong);
    exam->close();
    processEvents();

    // Sequential practice stopped at question 3, then resumed there.
    control<QLineEdit>(setup, u"编辑框2")->setText(QStringLiteral("1"));
    press(setup, u"按钮5");
    exam = window(WindowRole::Exam);
    ASSERT_NE(exam, nullptr);
    EXPECT_EQ(exam->windowTitle(), QStringLiteral("正在顺序练习。。。。"));
    for (int k = 1; k <= 2; ++k) {
        press(exam, u"选择框1");
        press(exam, u"按钮2"); // marks
        press(exam, u"按钮2"); // moves on
    }
    EXPECT_EQ(labelText(exam, u"标签8"), QStringLiteral("第3题"));
    exam->close();
    processEvents();
    EXPECT_EQ(readProfileValue(layout::jiluIniPath(program.runDir(), user), bank, QStringLiteral("上次题目"), QString()),
              QStringLiteral("3"));
    EXPECT_EQ(control<QLineEdit>(setup, u"编辑框2")->text(), QStringLiteral("3"));
    press(setup, u"按钮5");
    exam = window(WindowRole::Exam);
    ASSERT_NE(exam, nullptr);
    EXPECT_EQ(labelText(exam, u"标签8"), QStringLiteral("第3题"));
    exam->close();
    processEvents();

    // Reset the wrong-question book, once asked.
    dialogs.answerNext(msg::Answer::Yes);
    press(setup, u"按钮4");
    ASSERT_GE(dialogs.messages.size(), 2);
    EXPECT_EQ(dialogs.messages[dialogs.messages.size() - 2].text,
              QStringLiteral("确定要清空题库“示例题库”中的%1道错题吗？").arg(expectedWrong));
    EXPECT_EQ(dialogs.lastText(), QStringLiteral("已经清空"));
    EXPECT_EQ(labelText(setup, u"标签3"), QStringLiteral("目前共有错题：0道"));

    // Browse the bank; closing the review closes the set-up window too.
    press(setup, u"按钮6");
    QWidget *review = window(WindowRole::Review);
    ASSERT_NE(review, nullptr);
    EXPECT_EQ(labelText(review, u"标签1"), QStringLiteral("共有%1题，当前第1题").arg(total));
    review->close();
    processEvents();
    EXPECT_EQ(window(WindowRole::PaperSetup), nullptr);
    ASSERT_EQ(window(WindowRole::BankSelect), bankSelect);

    // Closing the last window ends the program's event loop.
    QApplication::setQuitOnLastWindowClosed(true);
    QTimer::singleShot(0, bankSelect, &QWidget::close);
    QTimer::singleShot(10000, qApp, [] { QCoreApplication::exit(99); });
    EXPECT_EQ(QApplication::exec(), 0);
    QApplication::setQuitOnLastWindowClosed(false);
}

} // namespace
