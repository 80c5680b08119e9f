#pragma once
// The plain file operations the windows use on the program's folders.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

class BankStore;
class QIODevice;

namespace fileops {

// How the platform's file system compares names: A.edb and a.edb are two files on Linux, one on
// Windows and macOS.
#if defined(Q_OS_WIN) || defined(Q_OS_DARWIN)
inline constexpr Qt::CaseSensitivity kFileNameCase = Qt::CaseInsensitive;
#else
inline constexpr Qt::CaseSensitivity kFileNameCase = Qt::CaseSensitive;
#endif

// What the system says stopped a write, told after the store's own text, or alone where the store has none ("磁盘空间不足").
enum class StorageCause { None, DiskFull, FolderNotWritable, FileNotWritable, InUse };

// "" for None, else the cause in the user's words.
QString storageCauseText(StorageCause cause);
// text, followed by "：" and the cause when there is one.
QString withCause(const QString &text, StorageCause cause);
// text, followed by the cause on a line of its own when there is one.
QString withCauseBelow(const QString &text, StorageCause cause);
// Why a write at path (a file, or a folder's new file) failed, judged from the file system after
// the failure: no room left for `needed` more bytes, a folder or file that refuses writing. None
// when nothing explains it.
StorageCause diagnoseWrite(const QString &path, qint64 needed = 1);

// The outcome of a write: whether the new contents are what the file holds, and if not, why.
struct [[nodiscard]] WriteResult {
    bool written = false;
    StorageCause cause = StorageCause::None;
    explicit operator bool() const { return written; }
};

// Puts new contents in place of the file at path in one step: fill writes them into a fresh file
// beside it (fill gets that file's path and says whether it wrote it), which is then synced, put
// in place by a rename and its folder synced. Any failure before the rename removes the fresh file
// and leaves the old one exactly as it was. After the rename the new contents are the file's, so
// the result says written even when the folder sync then fails (the rename may then not survive a
// power cut, but what the program reads is the new file).
WriteResult replaceFile(const QString &path, const std::function<bool(const QString &freshPath)> &fill);
// The same with the bytes themselves; every write is checked.
WriteResult replaceFile(const QString &path, QByteArrayView bytes);

// Starts writing what has been written into the file so far to the disk, without waiting for it:
// a large write's final sync then has little left to wait for, the disk having worked while the
// program did. A hint, where the system takes one (Linux); it makes nothing durable.
void startWritingOut(const QString &path);

// Makes a rename or a new file in folder durable: its entry is synced to disk. True on Windows,
// whose file system keeps a replacement in its own journal.
bool syncFolder(const QString &folder);

// Which file a path names now, as the file system tells files apart (device and file number);
// another file renamed over the path, or a file made anew there, has another identity. Empty
// where the system tells none (Windows, where an open bank cannot be replaced from outside) or
// when nothing is there.
QByteArray fileIdentity(const QString &path);
// The file's size and last modification time as one value: a file written over in place (copied
// onto) has another. Empty when nothing is there.
QByteArray fileWriteStamp(const QString &path);

bool fileExists(const QString &path);          // a plain file
bool directoryExists(const QString &path);
bool pathExists(const QString &path);          // a file or a directory
bool createDirectory(const QString &path);     // one level; false when it exists or fails
[[nodiscard]] bool deleteFile(const QString &path); // a plain file only
// Deletes a bank file; refuses (false) while the store has that bank open.
[[nodiscard]] bool deleteBankFile(const BankStore &store, const QString &path);
// Names (not paths) of the plain files in folder matching a wildcard such as "*.edb", in the
// order the file system lists them. A missing folder gives an empty list.
QStringList listFiles(const QString &folder, const QString &pattern);

} // namespace fileops

namespace fileopstest {
// replaceFile puts bytes into the fresh file through this function, which returns the number of
// bytes written or -1. Tests replace it to fail as a full disk does; nullptr restores the plain
// write.
using WriteFunction = qint64 (*)(QIODevice &file, QByteArrayView bytes);
void setWriteFunction(WriteFunction write);
} // namespace fileopstest
