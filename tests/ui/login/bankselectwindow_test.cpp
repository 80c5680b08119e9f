#include "balloontip.h"
#include "bankselectwindow.h"
#include "layout.h"
#include "support/testsupport.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

QStringList sorted(QStringList names)
{
    names.sort();
    return names;
}

class BankSelectWindowTest : public ::testing::Test
{
protected:
    BankSelectWindowTest()
    {
        auto &windows = program.context->windows;
        windows.registerWindow(WindowRole::BankSelect, [](AppContext &c) -> QWidget * { return new BankSelectWindow(c); });
        // The windows it hands over to are not under test here: any window will do.
        windows.registerWindow(WindowRole::Import, [](AppContext &) -> QWidget * { return new QWidget; });
        windows.registerWindow(WindowRole::PaperSetup, [](AppContext &) -> QWidget * { return new QWidget; });
    }
    ~BankSelectWindowTest() override
    {
        for (WindowRole role : {WindowRole::BankSelect, WindowRole::Import, WindowRole::PaperSetup, WindowRole::Exam})
            program.context->windows.close(role);
        processEvents();
    }

    // A bank of n questions for the user (empty: the test user); its full path.
    QString bank(const QString &name, int n, const QString &user = QString())
    {
        const QString path = program.bankPath(name, user);
        EXPECT_TRUE(makeBank(path, sampleQuestions(n)));
        return path;
    }

    void open(const QString &user)
    {
        program.context->state.currentUser = user;
        window = program.context->windows.showModeless(WindowRole::BankSelect);
        ASSERT_NE(window, nullptr);
        banks = window->findChild<QComboBox *>(QStringLiteral("组合框1"));
        importButton = window->findChild<QPushButton *>(QStringLiteral("按钮1"));
        examButton = window->findChild<QPushButton *>(QStringLiteral("按钮2"));
        ASSERT_TRUE(banks && importButton && examButton);
    }
    QStringList listed() const
    {
        QStringList names;
        for (int i = 0; i < banks->count(); ++i)
            names.append(banks->itemText(i));
        return names;
    }
    // Picks the list's item k (0-based) from the keyboard, as a user would.
    void pick(int k)
    {
        banks->setCurrentIndex(-1);
        for (int i = 0; i <= k; ++i)
            QTest::keyClick(banks, Qt::Key_Down);
        ASSERT_EQ(banks->currentIndex(), k);
    }
    int pickByName(const QString &name)
    {
        const int k = banks->findText(name);
        EXPECT_GE(k, 0);
        pick(k);
        return k;
    }

    TestProgram program;
    QWidget *window = nullptr;
    QComboBox *banks = nullptr;
    QPushButton *importButton = nullptr;
    QPushButton *examButton = nullptr;
};

TEST_F(BankSelectWindowTest, ListsTheBanksOfTheLoggedInUser)
{
    bank(QStringLiteral("数学"), 2, QStringLiteral("alice"));
    bank(QStringLiteral("语文"), 2, QStringLiteral("alice"));
    bank(QStringLiteral("数学"), 2); // the test user's bank of the same name
    const QString folder = layout::bankFolder(program.runDir(), QStringLiteral("alice"));
    QDir().mkdir(folder + QStringLiteral("/folder.edb")); // not a plain file
    QFile other(folder + QStringLiteral("/notes.txt"));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.close();

    open(QStringLiteral("alice"));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("当前用户： alice"));
    EXPECT_EQ(window->size(), QSize(567, 244));
    EXPECT_EQ(banks->geometry(), QRect(120, 48, 344, 20));
    EXPECT_FALSE(banks->isEditable());
    EXPECT_EQ(window->findChild<QLabel *>(QStringLiteral("标签1"))->text(), QStringLiteral("选择题库"));
    EXPECT_EQ(importButton->text(), QStringLiteral("导入题库"));
    EXPECT_EQ(examButton->text(), QStringLiteral("参加考试"));
    EXPECT_FALSE(examButton->isEnabled());
    EXPECT_EQ(sorted(listed()), (QStringList{QStringLiteral("数学.edb"), QStringLiteral("语文.edb")}));
    EXPECT_EQ(banks->currentIndex(), -1);
    const auto tips = window->findChildren<BalloonTip *>(QStringLiteral("气球提示框1"));
    ASSERT_EQ(tips.size(), 1);
    EXPECT_EQ(tips.first()->text(), QStringLiteral("请选择要进行考试的题库或者按 Delete键删除该题库！"));
    EXPECT_EQ(tips.first()->target(), banks);

    pickByName(QStringLiteral("语文.edb"));
    EXPECT_EQ(program.context->state.currentBankPath, folder + QStringLiteral("/语文.edb"));
    EXPECT_TRUE(examButton->isEnabled());
}

TEST_F(BankSelectWindowTest, TheTestUserSeesTheSharedFolderOnly)
{
    bank(QStringLiteral("数学"), 2, QStringLiteral("alice"));
    bank(QStringLiteral("数学"), 2);
    open(QString());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("当前用户：   测试用户"));
    EXPECT_EQ(listed(), QStringList{QStringLiteral("数学.edb")});
    pick(0);
    EXPECT_EQ(program.context->state.currentBankPath, program.runDir() + QStringLiteral("/tiku/数学.edb"));
}

TEST_F(BankSelectWindowTest, AUserWithoutAFolderHasAnEmptyList)
{
    open(QStringLiteral("newbie"));
    EXPECT_EQ(banks->count(), 0);
    QTest::keyRelease(banks, Qt::Key_Delete);
    EXPECT_TRUE(program.dialogs.messages.isEmpty());
    EXPECT_FALSE(examButton->isEnabled());
}

TEST_F(BankSelectWindowTest, DeleteConfirmedRemovesOnlyThatUsersFile)
{
    const QString mine = bank(QStringLiteral("数学"), 2, QStringLiteral("alice"));
    bank(QStringLiteral("语文"), 2, QStringLiteral("alice"));
    const QString shared = bank(QStringLiteral("数学"), 2);
    open(QStringLiteral("alice"));
    pickByName(QStringLiteral("数学.edb"));

    QTest::keyRelease(banks, Qt::Key_Delete);
    ASSERT_EQ(program.dialogs.messages.size(), 2);
    EXPECT_EQ(program.dialogs.messages[0].text, QStringLiteral("是否删除题库： \r\n数学.edb"));
    EXPECT_EQ(program.dialogs.messages[0].kind, msg::Buttons::OkCancel);
    EXPECT_EQ(program.dialogs.messages[1].text, QStringLiteral("删除成功！"));
    EXPECT_EQ(program.dialogs.messages[1].kind, msg::Buttons::Ok);
    EXPECT_FALSE(QFileInfo::exists(mine));
    EXPECT_TRUE(QFileInfo::exists(shared));
    EXPECT_EQ(listed(), QStringList{QStringLiteral("语文.edb")});
    EXPECT_EQ(banks->currentIndex(), -1);
    EXPECT_FALSE(examButton->isEnabled());
}

TEST_F(BankSelectWindowTest, DeleteCancelledOrWithoutAPickDoesNothing)
{
    const QString path = bank(QStringLiteral("数学"), 2);
    open(QString());

    QTest::keyRelease(banks, Qt::Key_Delete); // nothing picked yet
    EXPECT_TRUE(program.dialogs.messages.isEmpty());

    pick(0);
    QTest::keyRelease(banks, Qt::Key_Backspace); // another key
    EXPECT_TRUE(program.dialogs.messages.isEmpty());
    QKeyEvent held(QEvent::KeyRelease, Qt::Key_Delete, Qt::NoModifier, QString(), true);
    QCoreApplication::sendEvent(banks, &held); // the repeats of a key still held down
    EXPECT_TRUE(program.dialogs.messages.isEmpty());

    program.dialogs.answerNext(msg::Answer::Cancel);
    QTest::keyRelease(banks, Qt::Key_Delete);
    EXPECT_EQ(program.dialogs.texts(), QStringList{QStringLiteral("是否删除题库： \r\n数学.edb")});
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_EQ(banks->currentIndex(), 0);
    EXPECT_TRUE(examButton->isEnabled());
}

TEST_F(BankSelectWindowTest, ABankUsedEarlierIsClosedAndDeletedButNotOneARunningPaperUses)
{
    const QString path = bank(QStringLiteral("数学"), 2);
    open(QString());
    pick(0);
    QTest::mouseClick(examButton, Qt::LeftButton); // opens the bank in the store
    ASSERT_TRUE(program.context->store.isBankOpen(path));

    // An exam or practice on it: refused at once, nothing asked, the bank left as it is.
    program.context->windows.registerWindow(WindowRole::Exam, [](AppContext &) -> QWidget * { return new QWidget; });
    program.context->run.open(PaperState(), {program.runDir(), QString(), path});
    program.context->windows.showModeless(WindowRole::Exam);
    program.dialogs.clear();
    QTest::keyRelease(banks, Qt::Key_Delete);
    EXPECT_EQ(program.dialogs.texts(), QStringList{QStringLiteral("题库正在考试或练习中使用，请先关闭考试窗口！")});
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_TRUE(program.context->store.isBankOpen(path));
    EXPECT_EQ(banks->currentIndex(), 0);

    // Once the paper and the set-up window are closed, the store lets the bank go.
    program.context->windows.close(WindowRole::Exam);
    program.context->windows.close(WindowRole::PaperSetup);
    processEvents();
    program.dialogs.clear();
    QTest::keyRelease(banks, Qt::Key_Delete);
    EXPECT_EQ(program.dialogs.texts(),
              (QStringList{QStringLiteral("是否删除题库： \r\n数学.edb"), QStringLiteral("删除成功！")}));
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_FALSE(program.context->store.isBankOpen(path));
    EXPECT_TRUE(listed().isEmpty());
    EXPECT_FALSE(examButton->isEnabled());
}

TEST_F(BankSelectWindowTest, TakeExamOpensThePaperSetupAndStaysOpen)
{
    const QString path = bank(QStringLiteral("数学"), 3, QStringLiteral("alice"));
    open(QStringLiteral("alice"));
    pick(0);
    QTest::mouseClick(examButton, Qt::LeftButton);
    processEvents();
    EXPECT_TRUE(program.dialogs.messages.isEmpty());
    EXPECT_TRUE(program.context->windows.isOpen(WindowRole::PaperSetup));
    EXPECT_TRUE(program.context->windows.isOpen(WindowRole::BankSelect));
    EXPECT_EQ(program.context->store.currentBankPath(), BankStore::fullPath(path));
    EXPECT_EQ(program.context->store.recordCount(), 3);
}

TEST_F(BankSelectWindowTest, TakeExamRefusesWhatIsNoBankToPractiseOn)
{
    const QString good = bank(QStringLiteral("a_good"), 3);
    const QString gone = bank(QStringLiteral("b_gone"), 3);
    bank(QStringLiteral("c_empty"), 0);
    QFile junk(layout::bankPath(program.runDir(), QString(), QStringLiteral("d_junk")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a bank at all");
    junk.close();
    {
        // Record numbers that do not run 1..n, as a damaged disk or a hand edit leaves them.
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(bank(QStringLiteral("e_damaged"), 3).toUtf8().constData(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, "UPDATE records SET rec=-7 WHERE rec=1; UPDATE numbers SET rec=-7 WHERE rec=1",
                               nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    // Another bank is current already: a failed open must not fall back on it.
    ASSERT_TRUE(program.context->store.openBank(good));
    open(QString());
    ASSERT_TRUE(QFile::remove(gone));

    struct Case {
        const char16_t *bank;
        QString message;
    };
    const Case cases[] = {
        {u"b_gone.edb", QStringLiteral("请选择题库！！")},
        {u"c_empty.edb", QStringLiteral("该题库还没有题目，请导入题库！")},
        {u"d_junk.edb", QStringLiteral("指定文件不是数据库文件")},
        {u"e_damaged.edb", QStringLiteral("题库文件已损坏：记录编号不连续或有缺失")},
    };
    for (const Case &c : cases) {
        const QString name = QString::fromUtf16(c.bank);
        SCOPED_TRACE(name.toStdString());
        program.dialogs.clear();
        pickByName(name);
        QTest::mouseClick(examButton, Qt::LeftButton);
        processEvents();
        EXPECT_EQ(program.dialogs.texts(), QStringList{c.message});
        EXPECT_FALSE(program.context->windows.isOpen(WindowRole::PaperSetup));
    }
}

TEST_F(BankSelectWindowTest, ImportHandsOverAndCloses)
{
    open(QString());
    QTest::mouseClick(importButton, Qt::LeftButton);
    processEvents();
    EXPECT_TRUE(program.context->windows.isOpen(WindowRole::Import));
    EXPECT_FALSE(program.context->windows.isOpen(WindowRole::BankSelect));
}

} // namespace
