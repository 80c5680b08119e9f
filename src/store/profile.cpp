#include "profile.h"

#include "fileops.h"
#include "codec.h"
#include "textrules.h"

#include <QFile>
#include <QFileInfo>

#include <cstring>
#include <functional>
#include <optional>
#include <vector>

namespace {

enum class Encoding { Gb18030, Utf8, Utf16Le, Utf16Be };

struct ByteOrderMark {
    QByteArrayView bytes;
    Encoding encoding;
};

const ByteOrderMark kByteOrderMarks[] = {
    {QByteArrayView("\xEF\xBB\xBF", 3), Encoding::Utf8},
    {QByteArrayView("\x84\x31\x95\x33", 4), Encoding::Gb18030},
    {QByteArrayView("\xFF\xFE", 2), Encoding::Utf16Le},
    {QByteArrayView("\xFE\xFF", 2), Encoding::Utf16Be},
};

struct Range {
    qsizetype begin = 0;
    qsizetype end = 0;
    bool isEmpty() const { return begin >= end; }
};

// A line's text runs from begin to contentEnd; its line end (LF, CR LF, or nothing on the last
// line) runs on to end.
struct Line {
    qsizetype begin;
    qsizetype contentEnd;
    qsizetype end;
};

struct Entry {
    Range key;
    qsizetype afterEquals; // where the value's bytes start, blanks included
    Range value;
};

// Where a section and a key were found in a file.
struct Location {
    qsizetype sectionLine = -1; // the first matching section's header
    qsizetype lastLine = -1;    // its last line that is not blank
    std::optional<Entry> entry; // the first matching key in it
    qsizetype entryLine = -1;   // and its line
};

// A profile file held as its bytes. The structure ("[", "]", "=", blanks, line ends) is found
// character by character in the file's own encoding, and only the names and values asked for are
// decoded, so bytes that are no valid text never shift the structure and are never rewritten.
class ProfileFile
{
public:
    explicit ProfileFile(QByteArray bytes) : m_bytes(std::move(bytes))
    {
        for (const ByteOrderMark &bom : kByteOrderMarks) {
            if (m_bytes.startsWith(bom.bytes)) {
                m_encoding = bom.encoding;
                m_bodyStart = bom.bytes.size();
                break;
            }
        }
        m_unit = isUtf16() ? 2 : 1;
        splitLines();
    }

    const QByteArray &bytes() const { return m_bytes; }
    const std::vector<Line> &lines() const { return m_lines; }

    bool isUtf16() const { return m_encoding == Encoding::Utf16Le || m_encoding == Encoding::Utf16Be; }
    // A UTF-16 file cut in the middle of a unit: anything added would be misaligned.
    bool hasPartialUnit() const { return (m_bytes.size() - m_bodyStart) % m_unit != 0; }

    QByteArray encode(QStringView s) const
    {
        switch (m_encoding) {
        case Encoding::Utf8:
            return s.toUtf8();
        case Encoding::Utf16Le:
        case Encoding::Utf16Be: {
            QByteArray out;
            out.reserve(s.size() * 2);
            for (const QChar c : s) {
                const char hi = char(c.unicode() >> 8), lo = char(c.unicode() & 0xFF);
                if (m_encoding == Encoding::Utf16Le)
                    out.append(lo).append(hi);
                else
                    out.append(hi).append(lo);
            }
            return out;
        }
        case Encoding::Gb18030:
            break;
        }
        return m_gb18030.encode(s);
    }

    QString decode(Range r) const
    {
        const QByteArrayView raw(m_bytes.constData() + r.begin, r.end - r.begin);
        switch (m_encoding) {
        case Encoding::Utf8:
            return QString::fromUtf8(raw);
        case Encoding::Utf16Le:
        case Encoding::Utf16Be: {
            QString s;
            s.reserve(raw.size() / 2);
            for (qsizetype pos = r.begin; pos + 1 < r.end; pos += 2)
                s.append(QChar(unitAt(pos)));
            return s;
        }
        case Encoding::Gb18030:
            break;
        }
        return m_gb18030.decode(raw);
    }

    std::optional<Range> sectionName(const Line &line) const
    {
        const Range t = trimmed({line.begin, line.contentEnd});
        if (t.isEmpty() || unitAt(t.begin) != u'[')
            return std::nullopt;
        // The name runs to the last "]" (a bank path may hold "]").
        qsizetype close = -1;
        for (qsizetype pos = t.begin + m_unit; pos < t.end; pos += charLength(pos, t.end))
            if (unitAt(pos) == u']')
                close = pos;
        if (close < 0)
            return std::nullopt;
        return Range{t.begin + m_unit, close};
    }

    std::optional<Entry> entry(const Line &line) const
    {
        for (qsizetype pos = line.begin; pos < line.contentEnd; pos += charLength(pos, line.contentEnd)) {
            if (unitAt(pos) == u'=') {
                const qsizetype after = pos + m_unit;
                return Entry{trimmed({line.begin, pos}), after, trimmed({after, line.contentEnd})};
            }
        }
        return std::nullopt;
    }

    bool isBlank(const Line &line) const { return trimmed({line.begin, line.contentEnd}).isEmpty(); }

    // True when the bytes in r spell name (given in the file's encoding), ASCII letters compared
    // without regard to case. Any other character must match byte for byte: in GB18030 the second
    // byte of a character may look like an ASCII letter.
    bool spells(Range r, const QByteArray &name) const
    {
        if (r.end - r.begin != name.size())
            return false;
        const char *a = m_bytes.constData() + r.begin;
        for (qsizetype i = 0; i < name.size();) {
            const qsizetype n = charLength(r.begin + i, r.end);
            if (n == m_unit && unitAt(r.begin + i) < 0x80) {
                if (foldAscii(unitAt(r.begin + i)) != foldAscii(unitOf(name.constData() + i)))
                    return false;
            } else if (std::memcmp(a + i, name.constData() + i, size_t(n)) != 0) {
                return false;
            }
            i += n;
        }
        return true;
    }

    Location locate(const QByteArray &section, const QByteArray &key) const
    {
        Location at;
        for (qsizetype i = 0; i < qsizetype(m_lines.size()); ++i) {
            const Line &line = m_lines[size_t(i)];
            if (const auto name = sectionName(line)) {
                if (at.sectionLine >= 0)
                    break; // only the first matching section counts
                if (spells(*name, section))
                    at.sectionLine = at.lastLine = i;
                continue;
            }
            if (at.sectionLine < 0)
                continue;
            if (const auto e = entry(line); e && spells(e->key, key)) {
                at.entry = e;
                at.entryLine = i;
                break;
            }
            if (!isBlank(line))
                at.lastLine = i;
        }
        return at;
    }

    // The line end for added lines: the one the file's lines use (that of its first line), CR LF
    // in a file without one.
    QByteArray lineEnd() const
    {
        for (const Line &line : m_lines)
            if (line.end > line.contentEnd && unitAt(line.end - m_unit) == u'\n')
                return m_bytes.mid(line.contentEnd, line.end - line.contentEnd);
        return encode(u"\r\n");
    }

    // What must follow the last byte before another line can be added: nothing when the file
    // ends with a line feed or is empty.
    QByteArray endOfLastLine() const
    {
        if (m_bytes.size() <= m_bodyStart)
            return {};
        const char16_t last = unitAt(m_bytes.size() - m_unit);
        if (last == u'\n')
            return {};
        return last == u'\r' ? encode(u"\n") : lineEnd();
    }

private:
    char16_t unitOf(const char *p) const
    {
        const auto b = [p](int i) { return char16_t(uchar(p[i])); };
        switch (m_encoding) {
        case Encoding::Utf16Le:
            return char16_t(b(0) | b(1) << 8);
        case Encoding::Utf16Be:
            return char16_t(b(0) << 8 | b(1));
        default:
            return b(0);
        }
    }
    char16_t unitAt(qsizetype pos) const { return unitOf(m_bytes.constData() + pos); }

    static char16_t foldAscii(char16_t c) { return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c; }

    // Bytes of the character at pos, at most up to limit. A GB18030 sequence that is not valid
    // counts its first byte alone, as a decoder resumes after it.
    qsizetype charLength(qsizetype pos, qsizetype limit) const
    {
        if (m_encoding != Encoding::Gb18030)
            return m_unit;
        const auto at = [this](qsizetype i) { return uchar(m_bytes[i]); };
        const auto inRange = [](uchar c, uchar lo, uchar hi) { return c >= lo && c <= hi; };
        if (!inRange(at(pos), 0x81, 0xFE) || pos + 1 >= limit)
            return 1;
        const uchar second = at(pos + 1);
        if (inRange(second, 0x40, 0x7E) || inRange(second, 0x80, 0xFE))
            return 2;
        if (inRange(second, 0x30, 0x39) && pos + 3 < limit && inRange(at(pos + 2), 0x81, 0xFE) &&
            inRange(at(pos + 3), 0x30, 0x39))
            return 4;
        return 1;
    }

    // r without spaces and tabs at either end. Neither byte occurs inside a GB18030 or UTF-8
    // character, so the end can be trimmed from the back.
    Range trimmed(Range r) const
    {
        const auto blank = [this](qsizetype pos) { return unitAt(pos) == u' ' || unitAt(pos) == u'\t'; };
        while (r.begin < r.end && blank(r.begin))
            r.begin += m_unit;
        while (r.end > r.begin && blank(r.end - m_unit))
            r.end -= m_unit;
        return r;
    }

    void splitLines()
    {
        const qsizetype size = m_bytes.size() - hasPartialUnit();
        qsizetype begin = m_bodyStart;
        const auto add = [&](qsizetype contentEnd, qsizetype end) {
            if (contentEnd > begin && unitAt(contentEnd - m_unit) == u'\r')
                contentEnd -= m_unit;
            m_lines.push_back({begin, contentEnd, end});
            begin = end;
        };
        for (qsizetype pos = m_bodyStart; pos < size; pos += m_unit)
            if (unitAt(pos) == u'\n')
                add(pos, pos + m_unit);
        if (begin < m_bytes.size())
            add(size, m_bytes.size());
    }

    QByteArray m_bytes;
    Encoding m_encoding = Encoding::Gb18030;
    // Made once per file: names and values are decoded one by one.
    mutable text::Codec m_gb18030{"GB18030", QStringConverter::Flag::Stateless};
    qsizetype m_bodyStart = 0;
    qsizetype m_unit = 1;
    std::vector<Line> m_lines;
};

// The file's bytes, none for a missing file; nullopt when it exists but cannot be read.
std::optional<QByteArray> readFile(const QString &path)
{
    QFile file(path);
    if (!file.exists())
        return QByteArray();
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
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
    const auto bytes = readFile(file);
    if (!bytes)
        return defaultValue;
    const ProfileFile profile(*bytes);
    const Location at = profile.locate(profile.encode(sec), profile.encode(k));
    if (!at.entry)
        return defaultValue;
    return text::cutToBytes(profile.decode(at.entry->value), kProfileValueMaxBytes);
}

fileops::WriteResult writeProfileValue(const QString &path, const QString &section, const QString &key,
                                       const QString &value)
{
    const QString file = profileName(path);
    const QString sec = profileName(section);
    const QString k = profileName(key);
    if (file.isEmpty() || sec.isEmpty() || k.isEmpty())
        return {};
    if (hasLineBreak(sec) || hasLineBreak(k) || hasLineBreak(value))
        return {};
    if (!QFileInfo(QFileInfo(file).absolutePath()).isDir())
        return {};

    // A file that exists but cannot be read would be replaced by the one new entry, losing
    // every other user's entry: leave it alone instead.
    auto old = readFile(file);
    if (!old) {
        // A plain file that cannot be read though nothing forbids it is held by another program.
        const fileops::StorageCause cause = fileops::diagnoseWrite(file);
        return {false, cause != fileops::StorageCause::None || !QFileInfo(file).isFile() ? cause
                                                                                         : fileops::StorageCause::InUse};
    }
    const ProfileFile profile(std::move(*old));
    if (profile.hasPartialUnit())
        return {};

    QByteArray bytes = profile.bytes();
    const Location at = profile.locate(profile.encode(sec), profile.encode(k));
    const QByteArray lineEnd = profile.lineEnd();
    if (at.entry) {
        // The key, the "=" and the line end keep their bytes; only the value changes.
        const qsizetype from = at.entry->afterEquals;
        bytes.replace(from, profile.lines()[size_t(at.entryLine)].contentEnd - from, profile.encode(value));
    } else if (at.sectionLine < 0) {
        bytes += profile.endOfLastLine();
        bytes += profile.encode(QString(u'[' + sec + u']')) + lineEnd + profile.encode(QString(k + u'=' + value)) + lineEnd;
    } else {
        const Line &last = profile.lines()[size_t(at.lastLine)];
        QByteArray added = profile.encode(QString(k + u'=' + value)) + lineEnd;
        if (last.end == profile.bytes().size())
            added.prepend(profile.endOfLastLine());
        bytes.insert(last.end, added);
    }
    return fileops::replaceFile(file, bytes);
}

bool profileReadable(const QString &path)
{
    const QString file = profileName(path);
    return file.isEmpty() || readFile(file).has_value();
}

QString readProfileValueOfSection(const QString &path, const std::function<bool(const QString &)> &matches,
                                  const QString &key, const QString &defaultValue)
{
    const QString file = profileName(path);
    const QString k = profileName(key);
    if (file.isEmpty() || k.isEmpty())
        return defaultValue;
    const auto bytes = readFile(file);
    if (!bytes)
        return defaultValue;
    const ProfileFile profile(*bytes);
    for (const Line &line : profile.lines()) {
        const auto name = profile.sectionName(line);
        if (!name || !matches(profile.decode(*name)))
            continue;
        const Location at = profile.locate(profile.bytes().mid(name->begin, name->end - name->begin), profile.encode(k));
        return at.entry ? text::cutToBytes(profile.decode(at.entry->value), kProfileValueMaxBytes) : defaultValue;
    }
    return defaultValue;
}

QStringList profileSectionNames(const QString &path)
{
    QStringList names;
    const QString file = profileName(path);
    if (file.isEmpty())
        return names;
    const auto bytes = readFile(file);
    if (!bytes)
        return names;
    const ProfileFile profile(*bytes);
    for (const Line &line : profile.lines())
        if (const auto name = profile.sectionName(line))
            names.append(profile.decode(*name));
    return names;
}

std::vector<ProfileSectionValue> readProfileValues(const QString &path, const QString &key)
{
    std::vector<ProfileSectionValue> values;
    const QString file = profileName(path);
    const QString k = profileName(key);
    if (file.isEmpty() || k.isEmpty())
        return values;
    const auto bytes = readFile(file);
    if (!bytes)
        return values;
    const ProfileFile profile(*bytes);
    const QByteArray keyBytes = profile.encode(k);
    for (qsizetype i = 0; i < qsizetype(profile.lines().size()); ++i) {
        const auto name = profile.sectionName(profile.lines()[std::size_t(i)]);
        if (!name)
            continue;
        const Location at = profile.locate(profile.bytes().mid(name->begin, name->end - name->begin), keyBytes);
        if (at.sectionLine != i || !at.entry)
            continue; // a later section of a name already listed, or one without the key
        values.push_back({profile.decode(*name), text::cutToBytes(profile.decode(at.entry->value), kProfileValueMaxBytes)});
    }
    return values;
}

QString profileName(const QString &name)
{
    qsizetype i = 0;
    while (i < name.size() && name[i].unicode() <= 32)
        ++i;
    return name.mid(i);
}
