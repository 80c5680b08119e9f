#include "windowcatalog.h"

#include "app/appcontext.h"
#include "import/importwindow.h"
#include "login/bankselectwindow.h"
#include "login/loginwindow.h"
#include "paper/answersheetwindow.h"
#include "paper/examwindow.h"
#include "paper/historywindow.h"
#include "paper/papersetupwindow.h"
#include "paper/resultwindow.h"
#include "paper/reviewwindow.h"

namespace {
template <typename W>
WindowManager::Factory make()
{
    return [](AppContext &context) -> QWidget * { return new W(context); };
}
} // namespace

void registerProgramWindows(WindowManager &windows)
{
    windows.registerWindow(WindowRole::Login, make<LoginWindow>());
    windows.registerWindow(WindowRole::BankSelect, make<BankSelectWindow>());
    windows.registerWindow(WindowRole::Import, make<ImportWindow>());
    windows.registerWindow(WindowRole::PaperSetup, make<PaperSetupWindow>());
    windows.registerWindow(WindowRole::Exam, make<ExamWindow>());
    windows.registerWindow(WindowRole::AnswerSheet, make<AnswerSheetWindow>());
    windows.registerWindow(WindowRole::Result, make<ResultWindow>());
    windows.registerWindow(WindowRole::Review, make<ReviewWindow>());
    windows.registerWindow(WindowRole::History, make<HistoryWindow>());
}
