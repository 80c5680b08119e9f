#include "banksettings.h"

#include "layout.h"
#include "profile.h"

#include <QDir>
#include <QHash>

#include <algorithm>

namespace banksettings {

namespace {

const QString kStartQuestionKey = QStringLiteral("上次题目");
const QString kTimeLimitKey = QStringLiteral("考试时间");
const QString kDailyNewKey = QStringLiteral("每日新题");
const QString kChapterKey = QStringLiteral("章节");
const QString kRetentionKey = QStringLiteral("目标记忆率");

QString withSlashes(QString path) { return path.replace(u'\\', u'/'); }

// Beside each saved value, its place in the order of saves to the file ("上次题目次序"): where
// several sections match a bank (the folder moved or copied, and used in each place), the value
// saved last wins. Readers that do not know the key pass it by.
QString orderKey(const QString &key) { return key + QStringLiteral("次序"); }

QString readKey(const QString &runDir, const QString &user, const QString &bankPath, const QString &key,
                const QString &none, text::PathStyle style = text::kNativePathStyle)
{
    const QString file = layout::jiluIniPath(runDir, user);
    const QStringList spellings = text::storedPathSpellings(bankPath, style);
    const QString inFolder = withSlashes(QDir(runDir).relativeFilePath(bankPath));
    const bool movable =
        !inFolder.isEmpty() && !inFolder.startsWith(QStringLiteral("../")) && !QDir::isAbsolutePath(inFolder);
    const QString tail = u'/' + inFolder;

    QHash<QString, qint64> order;
    for (const ProfileSectionValue &stamp : readProfileValues(file, orderKey(key)))
        order.insert(stamp.section.toLower(), stamp.value.toLongLong());
    // The section saved last; without stamps (a file from an older release) the bank's own path
    // in the order of its spellings, then the first section of the bank's path inside the folder.
    const ProfileSectionValue *best = nullptr;
    qint64 bestOrder = -1;
    qsizetype bestRank = 0;
    const std::vector<ProfileSectionValue> entries = readProfileValues(file, key);
    for (const ProfileSectionValue &entry : entries) {
        qsizetype rank = 0;
        while (rank < spellings.size() && profileName(spellings[rank]).compare(entry.section, Qt::CaseInsensitive) != 0)
            ++rank;
        if (rank == spellings.size() && !(movable && withSlashes(entry.section).endsWith(tail, fileops::kFileNameCase)))
            continue;
        const qint64 saved = order.value(entry.section.toLower(), 0);
        if (!best || saved > bestOrder || (saved == bestOrder && rank < bestRank)) {
            best = &entry;
            bestOrder = saved;
            bestRank = rank;
        }
    }
    return best ? best->value : none;
}

fileops::WriteResult saveKey(const QString &runDir, const QString &user, const QString &bankPath, const QString &key,
                             const QString &value)
{
    const QString file = layout::jiluIniPath(runDir, user);
    const QString section = text::nativePath(bankPath);
    // The value first: a save cut short between the two leaves the section's older order, so an
    // older value never passes for the newest.
    const fileops::WriteResult written = writeProfileValue(file, section, key, value);
    if (!written)
        return written;
    qint64 last = 0;
    for (const ProfileSectionValue &stamp : readProfileValues(file, orderKey(key)))
        last = std::max(last, stamp.value.toLongLong());
    return writeProfileValue(file, section, orderKey(key), QString::number(last + 1));
}

} // namespace

QString readStartQuestion(const QString &runDir, const QString &user, const QString &bankPath, text::PathStyle style)
{
    return readKey(runDir, user, bankPath, kStartQuestionKey, QStringLiteral("1"), style);
}

QString readTimeLimit(const QString &runDir, const QString &user, const QString &bankPath)
{
    return readKey(runDir, user, bankPath, kTimeLimitKey, QString());
}

fileops::WriteResult saveTimeLimit(const QString &runDir, const QString &user, const QString &bankPath, int minutes)
{
    return saveKey(runDir, user, bankPath, kTimeLimitKey, QString::number(minutes));
}

QString readDailyNew(const QString &runDir, const QString &user, const QString &bankPath)
{
    return readKey(runDir, user, bankPath, kDailyNewKey, QString());
}

fileops::WriteResult saveDailyNew(const QString &runDir, const QString &user, const QString &bankPath, int count)
{
    return saveKey(runDir, user, bankPath, kDailyNewKey, QString::number(count));
}

QString readRetention(const QString &runDir, const QString &user, const QString &bankPath)
{
    return readKey(runDir, user, bankPath, kRetentionKey, QString());
}

fileops::WriteResult saveRetention(const QString &runDir, const QString &user, const QString &bankPath, int percent)
{
    return saveKey(runDir, user, bankPath, kRetentionKey, QString::number(percent));
}

QString readChapter(const QString &runDir, const QString &user, const QString &bankPath)
{
    return readKey(runDir, user, bankPath, kChapterKey, QString());
}

fileops::WriteResult saveChapter(const QString &runDir, const QString &user, const QString &bankPath,
                                 const QString &chapter)
{
    return saveKey(runDir, user, bankPath, kChapterKey, chapter);
}

fileops::WriteResult saveStartQuestion(const QString &runDir, const QString &user, const QString &bankPath,
                                       int position)
{
    return saveKey(runDir, user, bankPath, kStartQuestionKey, QString::number(position));
}

} // namespace banksettings
