#include "layout.h"

namespace layout {

QString join(const QString &folder, const QString &name) { return folder + u'/' + name; }

QString bankRoot(const QString &runDir) { return join(runDir, QStringLiteral("tiku")); }

QString bankFolder(const QString &runDir, const QString &user)
{
    return user.isEmpty() ? bankRoot(runDir) : join(bankRoot(runDir), user);
}

QString bankPath(const QString &runDir, const QString &user, const QString &bank)
{
    return join(bankFolder(runDir, user), bank + QString::fromUtf16(bankSuffix));
}

QString loginIniPath(const QString &runDir) { return join(runDir, QStringLiteral("login.ini")); }

QString jiluIniPath(const QString &runDir, const QString &user)
{
    return join(user.isEmpty() ? runDir : bankFolder(runDir, user), QStringLiteral("jilu.ini"));
}

} // namespace layout
