#pragma once
// INI profile files (login.ini, jilu.ini): sections "[name]" with "key=value" lines, stored as
// GB18030 text with CR LF line ends. Section names and keys match without regard to ASCII case;
// the first matching section and key count.
#include <QString>
#include <QStringList>

// The built-in password of a user that login.ini has no password for.
inline constexpr char16_t kDefaultPassword[] = u"0";

// The value of key in section of the file, or defaultValue when the file, the section or the key
// is missing. Leading characters with codes 0..32 are removed from path, section and key first;
// when one of them is then empty the result is empty text. Values longer than 10239 bytes are cut.
QString readProfileValue(const QString &path, const QString &section, const QString &key,
                         const QString &defaultValue);

// Sets key to value in section: replaces an existing entry in place, adds a missing key at the
// end of its section, a missing section at the end of the file, or creates the file. Nothing is
// written when the folder does not exist, or when section, key or value holds a line break (it
// would corrupt the file). The file is replaced atomically. True when written.
bool writeProfileValue(const QString &path, const QString &section, const QString &key,
                       const QString &value);

// The name a section or key is stored and found under: the given one without its leading
// characters with codes 0..32.
QString profileName(const QString &name);

// The section names of the file in file order; empty when the file does not exist.
QStringList profileSectionNames(const QString &path);
