#pragma once
// The values the windows hand to each other that outlive a run. One instance lives in AppContext
// for the whole program; the run of a paper keeps its own (PaperRun).
#include <QString>

struct AppState {
    QString currentUser;     // empty: the test user
    QString currentBankPath; // full path of the chosen bank file
    QString importBankName;
    QString importTargetPath;
};

// The caption of the windows that show who is logged in (empty name: the test user).
inline QString userCaption(const QString &user)
{
    return user.isEmpty() ? QStringLiteral("当前用户：   测试用户") : QStringLiteral("当前用户： ") + user;
}
