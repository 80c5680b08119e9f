#pragma once
// How a file path is shown and stored. The toolkit hands out paths with "/" on every platform;
// a Windows user reads and keeps them with "\" (window captions, messages, the bank path that
// names a section of jilu.ini), as the program's earlier Windows versions wrote them.
#include <QString>
#include <QStringList>

namespace text {

enum class PathStyle {
    Slashes,     // "/" only; "\" is an ordinary character of a name
    Backslashes, // Windows: "\" shown and stored, "/" read as its equal
};

#ifdef Q_OS_WIN
inline constexpr PathStyle kNativePathStyle = PathStyle::Backslashes;
#else
inline constexpr PathStyle kNativePathStyle = PathStyle::Slashes;
#endif

// The path as a user of that style reads it: every "/" made "\" for Backslashes, unchanged for
// Slashes.
QString nativePath(const QString &path, PathStyle style = kNativePathStyle);

// The spellings under which a stored copy of the path may be found, the one written now first:
// for Backslashes the path with "\", then with "/" (as versions that kept the toolkit's spelling
// wrote it); for Slashes the path alone.
QStringList storedPathSpellings(const QString &path, PathStyle style = kNativePathStyle);

} // namespace text
