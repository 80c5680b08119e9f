#include "lastquestion.h"

#include "layout.h"
#include "profile.h"

#include <QDir>

namespace lastquestion {

namespace {

const QString kKey = QStringLiteral("上次题目");
const QString kTimeLimitKey = QStringLiteral("考试时间");

QString withSlashes(QString path) { return path.replace(u'\\', u'/'); }

QString readKey(const QString &runDir, const QString &user, const QString &bankPath, const QString &key,
                const QString &none, text::PathStyle style = text::kNativePathStyle)
{
    const QString file = layout::jiluIniPath(runDir, user);
    // A missing section reads as the default, which is no saved position: the marker tells them
    // apart without reading the file twice.
    const QString missing = QStringLiteral("\n");
    for (const QString &section : text::storedPathSpellings(bankPath, style)) {
        const QString exact = readProfileValue(file, section, key, missing);
        if (exact != missing)
            return exact;
    }
    const QString inFolder = withSlashes(QDir(runDir).relativeFilePath(bankPath));
    if (inFolder.isEmpty() || inFolder.startsWith(QStringLiteral("../")) || QDir::isAbsolutePath(inFolder))
        return none;
    const QString tail = u'/' + inFolder;
    return readProfileValueOfSection(
        file,
        [&](const QString &section) {
            const QString name = withSlashes(section);
            return name.endsWith(tail, fileops::kFileNameCase);
        },
        key, none);
}

} // namespace

QString read(const QString &runDir, const QString &user, const QString &bankPath, text::PathStyle style)
{
    return readKey(runDir, user, bankPath, kKey, QStringLiteral("1"), style);
}

QString readTimeLimit(const QString &runDir, const QString &user, const QString &bankPath)
{
    return readKey(runDir, user, bankPath, kTimeLimitKey, QString());
}

fileops::WriteResult saveTimeLimit(const QString &runDir, const QString &user, const QString &bankPath, int minutes)
{
    return writeProfileValue(layout::jiluIniPath(runDir, user), text::nativePath(bankPath), kTimeLimitKey, QString::number(minutes));
}

fileops::WriteResult save(const QString &runDir, const QString &user, const QString &bankPath, int position)
{
    return writeProfileValue(layout::jiluIniPath(runDir, user), text::nativePath(bankPath), kKey, QString::number(position));
}

} // namespace lastquestion
