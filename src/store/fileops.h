#pragma once
// The plain file operations the windows use on the program's folders.
#include <QByteArray>
#include <QString>
#include <QStringList>

class BankStore;

namespace fileops {

// How the platform's file system compares names: A.edb and a.edb are two files on Linux, one on
// Windows and macOS.
#if defined(Q_OS_WIN) || defined(Q_OS_DARWIN)
inline constexpr Qt::CaseSensitivity kFileNameCase = Qt::CaseInsensitive;
#else
inline constexpr Qt::CaseSensitivity kFileNameCase = Qt::CaseSensitive;
#endif

// Makes a rename or a new file in folder durable: its entry is synced to disk. True on Windows,
// whose file system keeps a replacement in its own journal.
bool syncFolder(const QString &folder);

bool fileExists(const QString &path);          // a plain file
bool directoryExists(const QString &path);
bool pathExists(const QString &path);          // a file or a directory
bool createDirectory(const QString &path);     // one level; false when it exists or fails
bool deleteFile(const QString &path);          // a plain file only
// Deletes a bank file; refuses (false) while the store has that bank open.
bool deleteBankFile(const BankStore &store, const QString &path);
// Names (not paths) of the plain files in folder matching a wildcard such as "*.edb", in the
// order the file system lists them. A missing folder gives an empty list.
QStringList listFiles(const QString &folder, const QString &pattern);

} // namespace fileops
