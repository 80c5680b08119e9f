#include "paper/timelimit.h"

#include "banksettings.h"
#include "textrules.h"

namespace timelimit {

std::optional<int> parse(const QString &typed)
{
    // Empty is no limit, like 0.
    return typed.trimmed().isEmpty() ? std::optional<int>(0) : text::typedWholeNumber(typed, kMaxMinutes);
}

QString outOfRangeMessage()
{
    return QStringLiteral("考试时间应在1到600分钟之间！\r\n填0或不填表示不限时间。");
}

QString savedText(const QString &runDir, const QString &user, const QString &bankPath)
{
    const QString saved = banksettings::readTimeLimit(runDir, user, bankPath);
    const std::optional<int> minutes = parse(saved);
    // A hand-edited value the field would refuse is not offered again.
    return minutes && *minutes > 0 ? QString::number(*minutes) : QString();
}

fileops::WriteResult save(const QString &runDir, const QString &user, const QString &bankPath, int minutes)
{
    return banksettings::saveTimeLimit(runDir, user, bankPath, minutes);
}

QString notSavedMessage(fileops::StorageCause cause)
{
    return fileops::withCauseBelow(QStringLiteral("考试时间没能保存，下次需要重新输入。"), cause);
}

} // namespace timelimit
