#pragma once
// INI profile files (login.ini, jilu.ini): sections "[name]" with "key=value" lines, stored as
// GB18030 text with CR LF line ends. Section names and keys match without regard to ASCII case;
// the first matching section and key count.
//
// A file may also come from a text editor: a byte-order mark at its start names its encoding
// (EF BB BF UTF-8, 84 31 95 33 GB18030, FF FE UTF-16 little-endian, FE FF UTF-16 big-endian), is
// skipped on reading and kept on writing, and what is written goes in that encoding. A write
// changes only the bytes of the entry it sets: every other line keeps its exact bytes, even bytes
// that are no valid text, comments, blank lines and line ends of other kinds.
#include "fileops.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

// The built-in password of a user that login.ini has no password for.
inline constexpr char16_t kDefaultPassword[] = u"0";

// Values longer than this many GB18030 bytes are cut when read.
inline constexpr int kProfileValueMaxBytes = 10240 - 1;

// The value of key in section of the file, or defaultValue when the file, the section or the key
// is missing. A file that exists but cannot be read reads as missing too; whoever must not take a
// default for an unread file asks profileReadable first. Leading characters with codes 0..32 are removed from path, section and key first;
// when one of them is then empty the result is empty text. Values longer than
// kProfileValueMaxBytes are cut.
QString readProfileValue(const QString &path, const QString &section, const QString &key,
                         const QString &defaultValue);

// Sets key to value in section: replaces an existing entry's value in place, adds a missing key at
// the end of its section, a missing section at the end of the file, or creates the file. Nothing
// is written when the folder does not exist, when section, key or value holds a line break (it
// would corrupt the file), or when the file exists but cannot be read. The new file is written
// beside the old one, synced to disk and then put in its place, so a write that fails (a full
// disk) leaves the old file exactly as it was. Written when the file holds the new value; a file
// that exists but cannot be read fails as one in use.
fileops::WriteResult writeProfileValue(const QString &path, const QString &section, const QString &key,
                                       const QString &value);

// False when the file exists but cannot be read (no permission, held by another program); a
// missing file is readable, as empty.
[[nodiscard]] bool profileReadable(const QString &path);

// The value of key in the first section whose name `matches` accepts, or defaultValue.
QString readProfileValueOfSection(const QString &path, const std::function<bool(const QString &)> &matches,
                                  const QString &key, const QString &defaultValue);

// The name a section or key is stored and found under: the given one without its leading
// characters with codes 0..32.
QString profileName(const QString &name);

// The section names of the file in file order; empty when the file does not exist.
QStringList profileSectionNames(const QString &path);

// The value of key in every section that holds it, in file order: the section's name as the file
// spells it and the value as readProfileValue reads it. A name listed twice counts once, by its
// first section, as a read finds it.
struct ProfileSectionValue {
    QString section;
    QString value;
};
std::vector<ProfileSectionValue> readProfileValues(const QString &path, const QString &key);
