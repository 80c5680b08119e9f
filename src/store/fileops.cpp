#include "fileops.h"

#include "bankstore.h"
#include "codec.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <filesystem>
#include <system_error>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif
#ifdef Q_OS_WIN
#include <io.h>
#endif

namespace {

qint64 plainWrite(QIODevice &file, QByteArrayView bytes) { return file.write(bytes.data(), bytes.size()); }

fileopstest::WriteFunction writeFunction = plainWrite;

// Whether the file system lets this process write at path (permissions, a read-only mount).
bool writable(const QString &path)
{
#ifdef Q_OS_UNIX
    return ::access(text::cFileName(path).constData(), W_OK) == 0;
#else
    return QFileInfo(path).isWritable();
#endif
}

// Forces a written file's contents to disk. The file is opened again by name, so this serves
// files written by any library.
bool syncFile(const QString &path)
{
#ifdef Q_OS_UNIX
    const int fd = ::open(text::cFileName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
#elif defined(Q_OS_WIN)
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    return ::_commit(file.handle()) == 0;
#else
    return true;
#endif
}

} // namespace

void fileopstest::setWriteFunction(WriteFunction write) { writeFunction = write ? write : plainWrite; }

namespace fileops {

QString storageCauseText(StorageCause cause)
{
    switch (cause) {
    case StorageCause::None: return QString();
    case StorageCause::DiskFull: return QStringLiteral("磁盘空间不足");
    case StorageCause::FolderNotWritable: return QStringLiteral("文件夹没有写入权限");
    case StorageCause::FileNotWritable: return QStringLiteral("文件没有写入权限");
    case StorageCause::InUse: return QStringLiteral("文件正被其他程序使用");
    }
    return QString();
}

QString withCause(const QString &text, StorageCause cause)
{
    return cause == StorageCause::None ? text : text + u'：' + storageCauseText(cause);
}

QString withCauseBelow(const QString &text, StorageCause cause)
{
    return cause == StorageCause::None ? text : text + QStringLiteral("\r\n") + storageCauseText(cause);
}

StorageCause diagnoseWrite(const QString &path, qint64 needed)
{
    const QFileInfo info(path);
    const QString folder = info.absolutePath();
    if (QFileInfo(folder).isDir() && !writable(folder))
        return StorageCause::FolderNotWritable;
    // A write that failed on a volume with (next to) no room left failed for the room: SQLite and
    // the file system need a few pages beyond the bytes themselves.
    const QStorageInfo volume(folder);
    if (volume.isValid() && volume.bytesAvailable() >= 0 && volume.bytesAvailable() < needed + 16 * 1024)
        return StorageCause::DiskFull;
    if (info.isFile() && !writable(path))
        return StorageCause::FileNotWritable;
    return StorageCause::None;
}

WriteResult replaceFile(const QString &path, const std::function<bool(const QString &freshPath)> &fill)
{
    const QString full = QFileInfo(path).absoluteFilePath();
    const QString fresh = full + QStringLiteral(".tessary-new");
    QFile::remove(fresh);
    // The cause is judged while the fresh file still takes its room.
    const auto failed = [&](qint64 needed) {
        const WriteResult result{false, diagnoseWrite(fresh, needed)};
        QFile::remove(fresh);
        return result;
    };
    if (QFileInfo(full).isDir())
        return {false, StorageCause::None};
    if (!fill(fresh))
        return failed(1);
    const qint64 size = QFileInfo(fresh).size();
    if (QFileInfo::exists(full))
        QFile::setPermissions(fresh, QFileInfo(full).permissions()); // the file keeps who may read it
    if (!syncFile(fresh))
        return failed(size);
    // Replaces a file of that name in one step (std::rename may not replace on every platform).
    std::error_code error;
    std::filesystem::rename(std::filesystem::path(fresh.toStdU16String()), std::filesystem::path(full.toStdU16String()),
                            error);
    if (error)
        return failed(size);
    // The new file is in place whatever the folder sync says.
    syncFolder(QFileInfo(full).absolutePath());
    return {true, StorageCause::None};
}

WriteResult replaceFile(const QString &path, QByteArrayView bytes)
{
    return replaceFile(path, [bytes](const QString &fresh) {
        QFile out(fresh);
        // Unbuffered, so that a full disk shows in the write's own result.
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
            return false;
        const bool wrote = writeFunction(out, bytes) == bytes.size() && out.flush();
        out.close();
        return wrote && out.error() == QFileDevice::NoError;
    });
}

void startWritingOut([[maybe_unused]] const QString &path)
{
#ifdef Q_OS_LINUX
    const int fd = ::open(text::cFileName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    ::close(fd);
#endif
}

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

QByteArray fileIdentity(const QString &path)
{
#ifdef Q_OS_UNIX
    struct stat st;
    if (::stat(text::cFileName(path).constData(), &st) != 0)
        return {};
    return QByteArray::number(qulonglong(st.st_dev)) + ':' + QByteArray::number(qulonglong(st.st_ino));
#else
    Q_UNUSED(path);
    return {};
#endif
}

QByteArray fileWriteStamp(const QString &path)
{
#ifdef Q_OS_UNIX
    // To the nanosecond: two writes within one millisecond must still differ.
    struct stat st;
    if (::stat(text::cFileName(path).constData(), &st) != 0)
        return {};
    return QByteArray::number(qlonglong(st.st_size)) + ':' + QByteArray::number(qlonglong(st.st_mtim.tv_sec)) + '.'
           + QByteArray::number(qlonglong(st.st_mtim.tv_nsec));
#else
    const QFileInfo info(path);
    if (!info.exists())
        return {};
    return QByteArray::number(info.size()) + ':' + QByteArray::number(info.lastModified().toMSecsSinceEpoch());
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
