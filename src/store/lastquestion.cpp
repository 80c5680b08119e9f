#include "lastquestion.h"

#include "layout.h"
#include "profile.h"

#include <QDir>

namespace lastquestion {

namespace {

const QString kKey = QStringLiteral("上次题目");

QString withSlashes(QString path) { return path.replace(u'\\', u'/'); }

} // namespace

QString read(const QString &runDir, const QString &user, const QString &bankPath)
{
    const QString file = layout::jiluIniPath(runDir, user);
    const QString none = QStringLiteral("1");
    // A missing section reads as the default, which is no saved position: the marker tells them
    // apart without reading the file twice.
    const QString missing = QStringLiteral("\n");
    const QString exact = readProfileValue(file, bankPath, kKey, missing);
    if (exact != missing)
        return exact;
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
        kKey, none);
}

fileops::WriteResult save(const QString &runDir, const QString &user, const QString &bankPath, int position)
{
    return writeProfileValue(layout::jiluIniPath(runDir, user), bankPath, kKey, QString::number(position));
}

} // namespace lastquestion
