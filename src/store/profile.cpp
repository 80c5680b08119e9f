#include "profile.h"

#include "text/textrules.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

#include <optional>

namespace {

constexpr int kValueCapBytes = 10240 - 1;


QString trimSpaces(QStringView s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && (s[b] == u' ' || s[b] == u'\t'))
        ++b;
    while (e > b && (s[e - 1] == u' ' || s[e - 1] == u'\t'))
        --e;
    return s.sliced(b, e - b).toString();
}

// The file's lines; none when it cannot be read (readable then says whether it could).
QStringList readLines(const QString &path, bool *readable = nullptr)
{
    QFile file(path);
    const bool opened = file.open(QIODevice::ReadOnly);
    if (readable)
        *readable = opened;
    if (!opened)
        return {};
    QStringDecoder decoder("GB18030");
    const QString content = decoder.decode(file.readAll());
    QStringList lines = content.split(u'\n');
    for (QString &line : lines)
        if (line.endsWith(u'\r'))
            line.chop(1);
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// The section name of a line "[name]", the name being everything between the "[" and the last
// "]" (a bank path may hold "]"); nullopt for other lines.
std::optional<QString> sectionOf(const QString &line)
{
    const QString t = trimSpaces(line);
    if (!t.startsWith(u'['))
        return std::nullopt;
    const qsizetype close = t.lastIndexOf(u']');
    if (close < 1)
        return std::nullopt;
    return t.mid(1, close - 1);
}

struct Entry {
    QString key;
    QString value;
};

std::optional<Entry> entryOf(const QString &line)
{
    const qsizetype eq = line.indexOf(u'=');
    if (eq < 0)
        return std::nullopt;
    return Entry{trimSpaces(QStringView(line).left(eq)), trimSpaces(QStringView(line).mid(eq + 1))};
}

bool hasLineBreak(const QString &s) { return s.contains(u'\n') || s.contains(u'\r'); }

} // namespace

QString readProfileValue(const QString &path, const QString &section, const QString &key,
                         const QString &defaultValue)
{
    const QString file = profileName(path);
    const QString sec = profileName(section);
    const QString k = profileName(key);
    if (file.isEmpty() || sec.isEmpty() || k.isEmpty())
        return QString();
    bool inSection = false;
    bool sectionSeen = false;
    for (const QString &line : readLines(file)) {
        if (const auto name = sectionOf(line)) {
            if (sectionSeen)
                break; // only the first matching section counts
            inSection = text::equalsIgnoringAsciiCase(*name, sec);
            sectionSeen = inSection;
            continue;
        }
        if (!inSection)
            continue;
        if (const auto entry = entryOf(line); entry && text::equalsIgnoringAsciiCase(entry->key, k))
            return text::cutToBytes(entry->value, kValueCapBytes);
    }
    return defaultValue;
}

bool writeProfileValue(const QString &path, const QString &section, const QString &key,
                       const QString &value)
{
    const QString file = profileName(path);
    const QString sec = profileName(section);
    const QString k = profileName(key);
    if (file.isEmpty() || sec.isEmpty() || k.isEmpty())
        return false;
    if (hasLineBreak(sec) || hasLineBreak(k) || hasLineBreak(value))
        return false;
    if (!QFileInfo(QFileInfo(file).absolutePath()).isDir())
        return false;

    // A file that exists but cannot be read would be replaced by the one new entry, losing
    // every other user's entry: leave it alone instead.
    bool readable = false;
    QStringList lines = readLines(file, &readable);
    if (!readable && QFileInfo::exists(file))
        return false;
    qsizetype sectionLine = -1; // the first matching section's header
    qsizetype insertAt = -1;    // after the last entry line of that section
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (const auto name = sectionOf(lines[i])) {
            if (sectionLine >= 0)
                break;
            if (text::equalsIgnoringAsciiCase(*name, sec)) {
                sectionLine = i;
                insertAt = i + 1;
            }
            continue;
        }
        if (sectionLine < 0)
            continue;
        if (const auto entry = entryOf(lines[i])) {
            if (text::equalsIgnoringAsciiCase(entry->key, k)) {
                lines[i] = entry->key + u'=' + value;
                insertAt = -2; // replaced in place
                break;
            }
        }
        if (!trimSpaces(lines[i]).isEmpty())
            insertAt = i + 1;
    }
    if (sectionLine < 0) {
        lines.append(u'[' + sec + u']');
        lines.append(k + u'=' + value);
    } else if (insertAt >= 0) {
        lines.insert(insertAt, k + u'=' + value);
    }

    QStringEncoder encoder("GB18030");
    QByteArray bytes;
    for (const QString &line : lines) {
        bytes += encoder.encode(line);
        bytes += "\r\n";
    }
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    out.write(bytes);
    return out.commit();
}

QStringList profileSectionNames(const QString &path)
{
    QStringList names;
    const QString file = profileName(path);
    if (file.isEmpty())
        return names;
    for (const QString &line : readLines(file))
        if (const auto name = sectionOf(line))
            names.append(*name);
    return names;
}

QString profileName(const QString &name)
{
    qsizetype i = 0;
    while (i < name.size() && name[i].unicode() <= 32)
        ++i;
    return name.mid(i);
}
