#include "paper/retention.h"

#include "banksettings.h"
#include "textrules.h"

namespace retention {

std::optional<int> parse(const QString &typed)
{
    QString t = typed.trimmed();
    if (t.endsWith(u'%') || t.endsWith(u'％'))
        t.chop(1);
    const std::optional<int> percent = text::typedWholeNumber(t, kMax);
    return percent && *percent >= kMin ? percent : std::nullopt;
}

QString outOfRangeMessage()
{
    return QStringLiteral("目标记忆率应在70%到97%之间！");
}

int saved(const QString &runDir, const QString &user, const QString &bankPath)
{
    // A hand-edited value the field would refuse is not offered again.
    return parse(banksettings::readRetention(runDir, user, bankPath)).value_or(kDefault);
}

fileops::WriteResult save(const QString &runDir, const QString &user, const QString &bankPath, int percent)
{
    return banksettings::saveRetention(runDir, user, bankPath, percent);
}

QString notSavedMessage(fileops::StorageCause cause)
{
    return fileops::withCauseBelow(QStringLiteral("目标记忆率没能保存，下次需要重新输入。"), cause);
}

} // namespace retention
