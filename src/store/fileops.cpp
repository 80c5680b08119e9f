#include "fileops.h"

#include "bankstore.h"
#include "codec.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

namespace fileops {

bool syncFolder([[maybe_unused]] const QString &folder)
{
#ifdef Q_OS_UNIX
    const int fd = ::open(text::cFileName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
#else
    return true;
#endif
}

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
    // Unsorted: the names come in the order the file system keeps them. Hidden files count like
    // any other plain file (and links to one); folders, broken links and devices do not.
    QStringList names;
    const QDir::Filters filters = QDir::Files | QDir::Hidden
                                  | (kFileNameCase == Qt::CaseSensitive ? QDir::CaseSensitive : QDir::Filters());
    QDirIterator it(folder, {pattern}, filters);
    while (it.hasNext()) {
        it.next();
        names.append(it.fileName());
    }
    return names;
}

} // namespace fileops
