#include "windowcatalog.h"

#include "appcontext.h"
#include "importwindow.h"
#include "bankselectwindow.h"
#include "loginwindow.h"
#include "answersheetwindow.h"
#include "examwindow.h"
#include "historywindow.h"
#include "papersetupwindow.h"
#include "resultwindow.h"
#include "reviewwindow.h"

namespace {
template <typename W>
WindowManager::Factory make()
{
    return [](AppContext &context) -> QWidget * { return new W(context); };
}

// The hand-overs between windows, connected here so that no window needs to know another. Each
// looks its neighbour up when it happens: the neighbour may have been opened later or closed.
QWidget *makeExamWindow(AppContext &context)
{
    auto *exam = new ExamWindow(context);
    QObject::connect(exam, &ExamWindow::answerCaptured, exam, [&context] {
        if (auto *sheet = context.windows.find<AnswerSheetWindow>(WindowRole::AnswerSheet))
            sheet->fillAnswerSheet();
    });
    QObject::connect(exam, &ExamWindow::runEnded, exam, [&context] {
        if (auto *setup = context.windows.find<PaperSetupWindow>(WindowRole::PaperSetup)) {
            setup->refreshPaperSetup();
            bringToFront(setup);
        }
    });
    return exam;
}

// The sheet lists the run of the open ExamWindow; without one there is nothing to list.
QWidget *makeAnswerSheetWindow(AppContext &context)
{
    const auto *running = context.windows.find<ExamWindow>(WindowRole::Exam);
    if (!running)
        return nullptr;
    auto *sheet = new AnswerSheetWindow(context, running->run());
    QObject::connect(sheet, &AnswerSheetWindow::questionPicked, sheet, [&context](int k) {
        if (auto *exam = context.windows.find<ExamWindow>(WindowRole::Exam))
            exam->jumpToQuestion(k);
    });
    return sheet;
}

} // namespace

void registerProgramWindows(WindowManager &windows)
{
    windows.registerWindow(WindowRole::Login, make<LoginWindow>());
    windows.registerWindow(WindowRole::BankSelect, make<BankSelectWindow>());
    windows.registerWindow(WindowRole::Import, make<ImportWindow>());
    windows.registerWindow(WindowRole::PaperSetup, make<PaperSetupWindow>());
    windows.registerWindow(WindowRole::Exam, makeExamWindow);
    windows.registerWindow(WindowRole::AnswerSheet, makeAnswerSheetWindow);
    windows.registerWindow(WindowRole::Result, make<ResultWindow>());
    windows.registerWindow(WindowRole::Review, make<ReviewWindow>());
    windows.registerWindow(WindowRole::History, make<HistoryWindow>());
}
