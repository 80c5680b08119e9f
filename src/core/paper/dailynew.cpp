#include "paper/dailynew.h"

#include "banksettings.h"
#include "textrules.h"

namespace dailynew {

std::optional<int> parse(const QString &typed) { return text::typedWholeNumber(typed, kMax); }

QString outOfRangeMessage() { return QStringLiteral("每日新题应在0到500题之间！"); }

QString savedText(const QString &runDir, const QString &user, const QString &bankPath)
{
    // A hand-edited value the field would refuse is not offered again.
    const std::optional<int> saved = parse(banksettings::readDailyNew(runDir, user, bankPath));
    return QString::number(saved ? *saved : kDefault);
}

fileops::WriteResult save(const QString &runDir, const QString &user, const QString &bankPath, int count)
{
    return banksettings::saveDailyNew(runDir, user, bankPath, count);
}

QString notSavedMessage(fileops::StorageCause cause)
{
    return fileops::withCauseBelow(QStringLiteral("每日新题没能保存，下次需要重新输入。"), cause);
}

} // namespace dailynew
