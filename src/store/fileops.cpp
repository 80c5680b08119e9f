#include "fileops.h"

#include "bankstore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <dirent.h>

namespace fileops {

bool fileExists(const QString &path)
{
    const QFileInfo fi(path);
    return fi.exists() && fi.isFile();
}

bool directoryExists(const QString &path)
{
    const QFileInfo fi(path);
    return fi.exists() && fi.isDir();
}

bool pathExists(const QString &path) { return !path.isEmpty() && QFileInfo::exists(path); }

bool createDirectory(const QString &path)
{
    if (path.isEmpty() || pathExists(path))
        return false;
    return QDir().mkdir(path);
}

bool deleteFile(const QString &path) { return fileExists(path) && QFile::remove(path); }

bool deleteBankFile(const BankStore &store, const QString &path)
{
    if (store.isBankOpen(path))
        return false;
    return deleteFile(path);
}

QStringList listFiles(const QString &folder, const QString &pattern)
{
    // readdir gives the names in the order the file system keeps them.
    QStringList names;
    const QRegularExpression match(QRegularExpression::wildcardToRegularExpression(
        pattern, QRegularExpression::UnanchoredWildcardConversion));
    const QRegularExpression anchored(QRegularExpression::anchoredPattern(match.pattern()));
    const QByteArray encoded = QFile::encodeName(folder);
    DIR *dir = ::opendir(encoded.constData());
    if (!dir)
        return names;
    while (const dirent *entry = ::readdir(dir)) {
        const QString name = QFile::decodeName(entry->d_name);
        if (name == u"." || name == u"..")
            continue;
        if (!anchored.match(name).hasMatch())
            continue;
        if (fileExists(folder + u'/' + name))
            names.append(name);
    }
    ::closedir(dir);
    return names;
}

} // namespace fileops
