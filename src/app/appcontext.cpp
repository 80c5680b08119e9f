#include "appcontext.h"

#include <QDir>

#include <chrono>

std::uint64_t clockSeed()
{
    return std::uint64_t(std::chrono::high_resolution_clock::now().time_since_epoch().count());
}

AppContext::AppContext(const QString &runDir, Dialogs &dialogs)
    : dialogs(dialogs), windows(*this), randomSeed(clockSeed), m_runDir(QDir::cleanPath(runDir))
{
}
