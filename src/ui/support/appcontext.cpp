#include "appcontext.h"

#include <QDir>

#include <chrono>

std::uint64_t clockSeed()
{
    return std::uint64_t(std::chrono::high_resolution_clock::now().time_since_epoch().count());
}

bool AppContext::paperUses(const QString &bankPath) const
{
    return paperRunning() && BankStore::samePath(bankPath, run.bankPath());
}

AppContext::AppContext(const QString &runDir, Dialogs &dialogs)
    : run(store), tuner(store), dialogs(dialogs), windows(*this), randomSeed(clockSeed), now(&QDateTime::currentDateTime),
      m_runDir(QDir::cleanPath(runDir))
{
    // Learning updates and the history are stamped at the program's moment, as today's review
    // is judged.
    run.setNow([this] { return now ? now() : QDateTime::currentDateTime(); });
}
