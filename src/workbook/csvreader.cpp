#include "csvreader.h"

#include "codec.h"

#include <QString>

#include <string>

namespace wb {

namespace {

bool isUtf8(QByteArrayView bytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n;) {
        const unsigned char c = p[i];
        if (c == 0)
            return false;
        if (c < 0x80) {
            ++i;
            continue;
        }
        int more = 0;
        unsigned min = 0;
        unsigned cp = 0;
        if (c >= 0xC2 && c <= 0xDF) {
            more = 1, min = 0x80, cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            more = 2, min = 0x800, cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            more = 3, min = 0x10000, cp = c & 0x07;
        } else {
            return false;
        }
        for (int k = 1; k <= more; ++k) {
            if (i + k >= n || (p[i + k] & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += more + 1;
    }
    return true;
}

// GB18030's byte structure: ASCII, or a lead byte 0x81..0xFE followed by a trail byte
// 0x40..0x7E / 0x80..0xFE, or by a digit, a byte 0x81..0xFE and a digit.
bool isGb18030(QByteArrayView bytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n;) {
        const unsigned char c = p[i];
        if (c == 0)
            return false;
        if (c < 0x80) {
            ++i;
            continue;
        }
        if (c == 0x80 || c == 0xFF || i + 1 >= n)
            return false;
        const unsigned char t = p[i + 1];
        if ((t >= 0x40 && t <= 0x7E) || (t >= 0x80 && t <= 0xFE)) {
            i += 2;
            continue;
        }
        if (t >= 0x30 && t <= 0x39 && i + 3 < n && p[i + 2] >= 0x81 && p[i + 2] <= 0xFE && p[i + 3] >= 0x30
            && p[i + 3] <= 0x39) {
            i += 4;
            continue;
        }
        return false;
    }
    return true;
}

// Splits the (UTF-8 or GB18030) bytes into records and fields. Neither encoding uses the
// separator, the quote or a line break byte inside a character, so the split works on the bytes.
class CsvSplitter
{
public:
    CsvSplitter(QByteArrayView bytes, SheetCells &cells, bool gb18030)
        : m_bytes(bytes), m_cells(cells), m_gb18030(gb18030)
    {
    }

    WorkbookError read()
    {
        qsizetype i = 0;
        const qsizetype n = m_bytes.size();
        m_separator = chooseSeparator(i);
        int row = 1;
        while (i < n) {
            if (row > kMaxSheetRow)
                return WorkbookError::TooLarge;
            int column = 1;
            for (;;) {
                bool endOfRecord = false;
                i = readField(i, endOfRecord);
                put(row, column);
                if (m_cells.overflowed())
                    return WorkbookError::TooLarge;
                ++column;
                if (endOfRecord || i >= n)
                    break;
            }
            ++row;
        }
        return WorkbookError::None;
    }

private:
    // A first line "sep=X" names the separator and is no record; otherwise the one of comma, tab
    // and semicolon the first line has most of outside quotes (a comma when none).
    char chooseSeparator(qsizetype &start) const
    {
        const QByteArrayView b = m_bytes;
        if (b.size() >= 5 && b.first(4) == "sep=" && (b.size() == 5 || b[5] == '\r' || b[5] == '\n')) {
            start = 5;
            if (start < b.size() && b[start] == '\r')
                ++start;
            if (start < b.size() && b[start] == '\n')
                ++start;
            return b[4];
        }
        qsizetype commas = 0, tabs = 0, semicolons = 0;
        bool quoted = false;
        for (qsizetype i = 0; i < b.size(); ++i) {
            const char c = b[i];
            if (c == '"')
                quoted = !quoted;
            else if (!quoted && (c == '\n' || c == '\r'))
                break;
            else if (!quoted)
                commas += c == ',', tabs += c == '\t', semicolons += c == ';';
        }
        if (tabs > commas && tabs >= semicolons)
            return '\t';
        if (semicolons > commas)
            return ';';
        return ',';
    }

    // Reads one field from i into m_field; returns where the next field (or record) starts.
    qsizetype readField(qsizetype i, bool &endOfRecord)
    {
        const qsizetype n = m_bytes.size();
        const char *b = m_bytes.data();
        m_field.clear();
        if (i < n && b[i] == '"') {
            // Quoted: up to the closing quote, "" for a quote; what follows it up to the
            // separator is kept as it stands, as spreadsheets do.
            ++i;
            for (;;) {
                qsizetype q = i;
                while (q < n && b[q] != '"')
                    ++q;
                m_field.append(b + i, std::size_t(q - i));
                if (q + 1 < n && b[q + 1] == '"') {
                    m_field.push_back('"');
                    i = q + 2;
                    continue;
                }
                i = q < n ? q + 1 : n;
                break;
            }
        }
        const qsizetype start = i;
        while (i < n && b[i] != m_separator && b[i] != '\n' && b[i] != '\r')
            ++i;
        m_field.append(b + start, std::size_t(i - start));
        if (i >= n) {
            endOfRecord = true;
            return n;
        }
        if (b[i] == m_separator)
            return i + 1;
        endOfRecord = true;
        if (b[i] == '\r' && i + 1 < n && b[i + 1] == '\n')
            return i + 2;
        return i + 1;
    }

    void put(int row, int column)
    {
        if (m_field.empty() || column > kMaxReadColumn)
            return;
        if (!m_gb18030) {
            m_cells.set(row, column, m_cells.addOwn(m_field));
            return;
        }
        const QByteArray utf8 = m_codec.decode(QByteArrayView(m_field.data(), qsizetype(m_field.size()))).toUtf8();
        m_cells.set(row, column, m_cells.addOwn(std::string_view(utf8.constData(), std::size_t(utf8.size()))));
    }

    QByteArrayView m_bytes;
    SheetCells &m_cells;
    const bool m_gb18030;
    text::Codec m_codec{"GB18030", QStringConverter::Flag::Stateless};
    char m_separator = ',';
    std::string m_field;
};

} // namespace

TextEncoding detectTextEncoding(QByteArrayView bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return isUtf8(bytes.sliced(3)) ? TextEncoding::Utf8 : TextEncoding::Unknown;
    if (bytes.startsWith("\xFF\xFE"))
        return TextEncoding::Utf16LE;
    if (bytes.startsWith("\xFE\xFF"))
        return TextEncoding::Utf16BE;
    if (isUtf8(bytes))
        return TextEncoding::Utf8;
    if (isGb18030(bytes))
        return TextEncoding::Gb18030;
    return TextEncoding::Unknown;
}

WorkbookError readCsv(QByteArrayView bytes, SheetCells &cells)
{
    const TextEncoding encoding = detectTextEncoding(bytes);
    if (encoding == TextEncoding::Unknown)
        return WorkbookError::UnknownEncoding;
    cells.addSheet(QString());
    WorkbookError result = WorkbookError::None;
    if (encoding == TextEncoding::Utf16LE || encoding == TextEncoding::Utf16BE) {
        // Rare (a spreadsheet's "Unicode text"): turned into UTF-8 whole, then split as that.
        QStringDecoder decoder(encoding == TextEncoding::Utf16LE ? QStringConverter::Utf16LE
                                                                 : QStringConverter::Utf16BE);
        const QByteArray utf8 = QString(decoder.decode(bytes.sliced(2))).toUtf8();
        result = CsvSplitter(utf8, cells, false).read();
    } else {
        result = CsvSplitter(encoding == TextEncoding::Utf8 && bytes.startsWith("\xEF\xBB\xBF") ? bytes.sliced(3) : bytes,
                             cells, encoding == TextEncoding::Gb18030)
                     .read();
    }
    cells.finish();
    return result;
}

} // namespace wb
