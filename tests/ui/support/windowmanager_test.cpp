#include "appcontext.h"
#include "windowmanager.h"
#include "support/testsupport.h"

#include <QPointer>
#include <QSignalSpy>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Registers plain widgets for two roles and counts how often each factory ran.
class WindowManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        windows().registerWindow(WindowRole::PaperSetup, [this](AppContext &) {
            ++made[0];
            auto *w = new QWidget;
            w->setObjectName(QStringLiteral("setup%1").arg(made[0]));
            return w;
        });
        windows().registerWindow(WindowRole::Review, [this](AppContext &) {
            ++made[1];
            return new QWidget;
        });
    }
    void TearDown() override
    {
        for (WindowRole role : {WindowRole::PaperSetup, WindowRole::Review})
            windows().close(role);
        processEvents();
    }
    WindowManager &windows() { return program.context->windows; }

    TestProgram program;
    int made[2] = {0, 0};
};

TEST_F(WindowManagerTest, OneWindowPerRole)
{
    QSignalSpy shown(&windows(), &WindowManager::windowShown);
    QWidget *first = windows().showModeless(WindowRole::PaperSetup);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());
    EXPECT_TRUE(first->testAttribute(Qt::WA_DeleteOnClose));
    EXPECT_EQ(windows().find(WindowRole::PaperSetup), first);
    EXPECT_FALSE(windows().isOpen(WindowRole::Review));

    // Showing it again, modeless or modal, only brings the open one to the front.
    first->showMinimized();
    EXPECT_EQ(windows().showModeless(WindowRole::PaperSetup), first);
    EXPECT_FALSE(first->isMinimized());
    EXPECT_EQ(windows().showModal(WindowRole::PaperSetup), first);
    EXPECT_EQ(made[0], 1);
    EXPECT_EQ(shown.count(), 1);
    EXPECT_EQ(first->windowModality(), Qt::NonModal);
}

TEST_F(WindowManagerTest, AClosedWindowNoLongerCountsAsOpen)
{
    QPointer<QWidget> first = windows().showModeless(WindowRole::PaperSetup);
    first->close();
    // Already gone from the manager's view, before the deferred deletion has run.
    EXPECT_FALSE(windows().isOpen(WindowRole::PaperSetup));
    EXPECT_EQ(windows().find(WindowRole::PaperSetup), nullptr);

    QWidget *second = windows().showModeless(WindowRole::PaperSetup);
    EXPECT_NE(second, first.data());
    EXPECT_EQ(made[0], 2);
    processEvents();
    EXPECT_TRUE(first.isNull()) << "a closed window destroys itself";
    EXPECT_EQ(windows().find(WindowRole::PaperSetup), second);

    windows().close(WindowRole::PaperSetup);
    processEvents();
    EXPECT_FALSE(windows().isOpen(WindowRole::PaperSetup));
    windows().close(WindowRole::PaperSetup); // closing a role with no window does nothing
}

TEST_F(WindowManagerTest, ModalContinuationRunsOnceAfterClose)
{
    windows().showModeless(WindowRole::PaperSetup);
    int runs = 0;
    bool reviewOpenInside = true;
    QWidget *review = windows().showModal(WindowRole::Review, [&] {
        ++runs;
        reviewOpenInside = windows().isOpen(WindowRole::Review);
        // What PaperSetupWindow does after the review: destroy itself.
        windows().close(WindowRole::PaperSetup);
    });
    ASSERT_NE(review, nullptr);
    EXPECT_EQ(review->windowModality(), Qt::ApplicationModal);
    processEvents();
    EXPECT_EQ(runs, 0) << "the call returns before the window has closed";

    review->close();
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(reviewOpenInside);
    EXPECT_FALSE(windows().isOpen(WindowRole::PaperSetup));
    processEvents(); // the deletion must not run it a second time
    EXPECT_EQ(runs, 1);
}

TEST_F(WindowManagerTest, ContinuationRunsWhenTheWindowIsDeletedWithoutClosing)
{
    int runs = 0;
    QWidget *review = windows().showModal(WindowRole::Review, [&] { ++runs; });
    delete review;
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(windows().isOpen(WindowRole::Review));
}

TEST_F(WindowManagerTest, RoleWithoutFactoryShowsNothing)
{
    EXPECT_FALSE(windows().hasFactory(WindowRole::Exam));
    EXPECT_EQ(windows().showModeless(WindowRole::Exam), nullptr);
    bool ran = false;
    EXPECT_EQ(windows().showModal(WindowRole::Exam, [&] { ran = true; }), nullptr);
    EXPECT_FALSE(ran);
}

TEST(AppState, StartsEmpty)
{
    TestProgram program;
    const AppState &state = program.context->state;
    EXPECT_TRUE(state.currentUser.isEmpty());
    EXPECT_TRUE(state.currentBankPath.isEmpty());
    // No run yet: an empty paper, the clock at zero.
    const PaperRun &run = program.context->run;
    EXPECT_EQ(run.paper().questionCount, 0);
    EXPECT_EQ(run.paper().currentIndex, 0);
    EXPECT_EQ(run.paper().questionRecords.size(), 0);
    EXPECT_EQ(run.paper().correctAnswers.size(), 0);
    EXPECT_EQ(run.paper().userAnswers.size(), 0);
    EXPECT_EQ(answerrules::elapsedSeconds(run.clock()), 0);
    EXPECT_TRUE(state.importBankName.isEmpty());
    EXPECT_TRUE(state.importTargetPath.isEmpty());

    // The store starts with no bank open, and the run folder is the one given.
    EXPECT_TRUE(program.context->store.currentBankPath().isEmpty());
    EXPECT_EQ(program.context->store.recordCount(), 0);
    EXPECT_EQ(program.context->store.lastErrorText(), QStringLiteral("未设置当前数据库"));
    EXPECT_EQ(program.runDir(), program.dir.path());
    for (WindowRole role : {WindowRole::Login, WindowRole::BankSelect, WindowRole::Exam})
        EXPECT_FALSE(program.context->windows.isOpen(role));
}

TEST(AppState, RunDirHasNoTrailingSeparator)
{
    ScriptedDialogs dialogs;
    AppContext context(QStringLiteral("/opt/tessary/"), dialogs);
    EXPECT_EQ(context.runDir(), QStringLiteral("/opt/tessary"));
}

} // namespace
