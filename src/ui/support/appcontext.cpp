#include "appcontext.h"

#include <QDir>

#include <chrono>

std::uint64_t clockSeed()
{
    return std::uint64_t(std::chrono::high_resolution_clock::now().time_since_epoch().count());
}

bool AppContext::paperUses(const QString &bankPath) const
{
    return paperRunning() && BankStore::samePath(bankPath, state.currentBankPath);
}

AppContext::AppContext(const QString &runDir, Dialogs &dialogs)
    : dialogs(dialogs), windows(*this), randomSeed(clockSeed), now(&QDateTime::currentDateTime),
      m_runDir(QDir::cleanPath(runDir))
{
}
