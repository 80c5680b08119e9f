/*
 * Reads the cells of a binary workbook into SheetCells, from either a compound file's workbook
 * stream or a bare BIFF2 to BIFF4 file. RecordStream cuts the bytes into records, and Pieces joins
 * a record with the CONTINUE records after it so that strings spanning them read as one.
 * BiffReader first walks the globals (code page, date mode, formats, XF table, shared strings, the
 * BOUNDSHEET list) and then each worksheet substream; the same record() handles both, so the
 * format and string state built from the globals is in place before any cell needs it. readXls
 * picks the stream, and readBiffStream runs the reader and then finishes the cells.
 */
#include "biffreader.h"

#include "bytes.h"
#include "cellformat.h"
#include "compoundfile.h"

#include "codec.h"

#include <QStringDecoder>

#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

namespace wb {

namespace {

// Record types.
enum : std::uint16_t {
    kBof2 = 0x0009,
    kBof3 = 0x0209,
    kBof4 = 0x0409,
    kBof = 0x0809,
    kEof = 0x000A,
    kFilePass = 0x002F,
    kCodePage = 0x0042,
    kDateMode = 0x0022,
    kFormat = 0x041E,
    kFormat2 = 0x001E,
    kXf = 0x00E0,
    kXf4 = 0x0443,
    kXf3 = 0x0243,
    kXf2 = 0x0043,
    kBoundSheet = 0x0085,
    kSst = 0x00FC,
    kContinue = 0x003C,
    kLabelSst = 0x00FD,
    kLabel = 0x0204,
    kLabel2 = 0x0004,
    kRString = 0x00D6,
    kNumber = 0x0203,
    kNumber2 = 0x0003,
    kInteger2 = 0x0002,
    kRk = 0x027E,
    kMulRk = 0x00BD,
    kBoolErr = 0x0205,
    kBoolErr2 = 0x0005,
    kFormula = 0x0006,
    kFormula3 = 0x0206,
    kFormula4 = 0x0406,
    kString = 0x0207,
    kString2 = 0x0007,
    kIxfe = 0x0044,
    kSharedFormula = 0x04BC,
    kArray = 0x0221,
    kTable = 0x0236,
};

// A BOF of any of the four BIFF versions opens a stream or a substream.
bool isBof(std::uint16_t type) { return type == kBof || type == kBof4 || type == kBof3 || type == kBof2; }

// An RK value packs a number into 32 bits. When bit 1 is set, the upper 30 bits are a signed
// integer. Otherwise they are the top 30 bits of a double whose other bits are zero. Bit 0 divides
// the result by 100. Example: rk 0x0A has bit 1 set and bit 0 clear, so 10 >> 2 gives 2.0.
double rkValue(std::uint32_t rk)
{
    double v;
    if (rk & 2) {
        // Shifting the signed value keeps the sign of negative integers.
        v = double(std::int32_t(rk) >> 2);
    } else {
        // The two flag bits are masked off and the rest becomes the high half of the double.
        const std::uint64_t bits = std::uint64_t(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&v, &bits, sizeof v);
    }
    return (rk & 1) ? v / 100.0 : v;
}

// Codes not listed read as "#N/A", the same text as 0x2A.
const char *errorText(std::uint8_t code)
{
    switch (code) {
    case 0x00:
        return "#NULL!";
    case 0x07:
        return "#DIV/0!";
    case 0x0F:
        return "#VALUE!";
    case 0x17:
        return "#REF!";
    case 0x1D:
        return "#NAME?";
    case 0x24:
        return "#NUM!";
    case 0x2A:
        return "#N/A";
    case 0x2B:
        return "#GETTING_DATA";
    default:
        return "#N/A";
    }
}

// Surrogate pairs are joined into one code point; a lone surrogate becomes U+FFFD. Example: D83D
// DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, written as four bytes.
void appendUtf8(const std::u16string &s, QByteArray &out)
{
    // One UTF-16 unit takes at most three bytes of UTF-8, a pair of them four.
    const qsizetype start = out.size();
    // The buffer grows by the worst case first: a pair uses four of its six bytes, and U+FFFD uses
    // three, so writing never passes the end.
    out.resize(start + qsizetype(s.size()) * 3);
    char *const begin = out.data();
    char *w = begin + start;
    for (std::size_t i = 0; i < s.size(); ++i) {
        char32_t cp = s[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (char32_t(s[i + 1]) - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        w = putUtf8(w, cp);
    }
    // Shrinks the buffer back to the bytes actually written.
    out.resize(qsizetype(w - begin));
}

// The text encoding of a code page number from a CODEPAGE record.
QByteArray codePageName(int cp)
{
    // Code pages 1250 to 1258 map straight to their windows- names.
    if (cp >= 1250 && cp <= 1258)
        return "windows-" + QByteArray::number(cp);
    switch (cp) {
    case 874:
        return "windows-874";
    case 932:
        return "Shift_JIS";
    case 936:
        return "GBK";
    case 949:
        return "windows-949";
    case 950:
        return "Big5";
    case 10000:
    case 32768:
        return "macintosh";
    case 367:   // ASCII: its superset reads it as well
    case 1200:  // not used for byte strings
    case 32769: // Windows Latin 1 in BIFF2 to BIFF4
        return "windows-1252";
    default:
        // Other numbers below 1000 become IBM names. A name the codec cannot load still falls back
        // to windows-1252 in setCodePage.
        return cp > 0 && cp < 1000 ? "IBM" + QByteArray::number(cp) : QByteArray("windows-1252");
    }
}

// Points into the stream's bytes, so it is only valid while those bytes live.
struct Record {
    std::uint16_t type = 0;
    const std::uint8_t *data = nullptr;
    std::uint32_t size = 0;
    std::size_t offset = 0; // of its header in the stream
};

// Each record is a 4-byte header, made of a little-endian type and size of 16 bits each, followed
// by size bytes of data, so no record holds more than 65535 bytes.
class RecordStream
{
public:
    RecordStream(const std::uint8_t *data, std::size_t size) : m_data(data), m_size(size) {}

    // The next record; false at the end of the stream, or at a record cut off by it.
    bool next(Record &r)
    {
        if (m_pos + 4 > m_size)
            return false;
        r.type = le16(m_data + m_pos);
        r.size = le16(m_data + m_pos + 2);
        // A record cut off by the end leaves the position unchanged, so every later call fails
        // too.
        if (m_pos + 4 + r.size > m_size)
            return false;
        r.offset = m_pos;
        r.data = m_data + m_pos + 4;
        m_pos += 4 + r.size;
        return true;
    }
    // The type of the next record without taking it, or 0 at the end.
    std::uint16_t peekType() const { return m_pos + 4 <= m_size ? le16(m_data + m_pos) : 0; }
    std::size_t pos() const { return m_pos; }
    // There is no bounds check here; next() rejects any position too close to the end.
    void seek(std::size_t pos) { m_pos = pos; }
    std::size_t size() const { return m_size; }
    const std::uint8_t *data() const { return m_data; }

private:
    const std::uint8_t *m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
};

// A record's data followed by the data of its CONTINUE records, read as one.
class Pieces
{
public:
    // from skips that many bytes of the first record and is clamped to its size. The following
    // CONTINUE records are taken from the stream, so the main record loop never sees them on its
    // own.
    void reset(const Record &first, RecordStream &stream, std::size_t from = 0)
    {
        m_parts.clear();
        m_parts.push_back({first.data + std::min<std::size_t>(from, first.size),
                           first.size - std::min<std::size_t>(from, first.size)});
        Record r;
        while (stream.peekType() == kContinue && stream.next(r))
            m_parts.push_back({r.data, r.size});
        m_part = 0;
        m_offset = 0;
    }

    // Parts that are used up or empty are passed over before a byte is read.
    bool byte(std::uint8_t &v)
    {
        while (m_part < m_parts.size() && m_offset >= m_parts[m_part].size) {
            ++m_part;
            m_offset = 0;
        }
        if (m_part >= m_parts.size())
            return false;
        v = m_parts[m_part].data[m_offset++];
        return true;
    }
    bool word(std::uint16_t &v)
    {
        std::uint8_t a, b;
        if (!byte(a) || !byte(b))
            return false;
        v = std::uint16_t(a | (b << 8));
        return true;
    }
    bool dword(std::uint32_t &v)
    {
        std::uint16_t a, b;
        if (!word(a) || !word(b))
            return false;
        v = std::uint32_t(a) | (std::uint32_t(b) << 16);
        return true;
    }
    // Fails when the data runs out before n bytes; the bytes already skipped stay consumed.
    bool skip(std::uint64_t n)
    {
        while (n > 0) {
            if (m_part >= m_parts.size())
                return false;
            const std::size_t left = m_parts[m_part].size - m_offset;
            if (left == 0) {
                ++m_part;
                m_offset = 0;
                continue;
            }
            const std::size_t step = std::size_t(std::min<std::uint64_t>(n, left));
            m_offset += step;
            n -= step;
        }
        return true;
    }

    // count characters, one byte each (high bytes zero) or two; where they continue in the next
    // piece, that piece starts with a fresh option byte telling which.
    bool characters(std::uint32_t count, bool wide, std::u16string &out)
    {
        while (count > 0) {
            if (m_part >= m_parts.size())
                return false;
            // At a part boundary in the middle of a string, the next part's option byte resets the
            // width: bit 0 means two bytes per character.
            if (m_offset >= m_parts[m_part].size) {
                if (++m_part >= m_parts.size())
                    return false;
                m_offset = 0;
                std::uint8_t options;
                if (!byte(options))
                    return false;
                wide = options & 1;
                continue;
            }
            const Part &p = m_parts[m_part];
            const std::size_t left = p.size - m_offset;
            // Example: wide, 5 bytes left and 10 characters wanted gives take 2, using 4 bytes.
            // The 1 byte left then gives take 0 and the call fails.
            const std::size_t take = std::min<std::size_t>(count, wide ? left / 2 : left);
            if (take == 0)
                return false; // half a character
            const std::uint8_t *c = p.data + m_offset;
            for (std::size_t i = 0; i < take; ++i)
                out.push_back(wide ? char16_t(le16(c + 2 * i)) : char16_t(c[i]));
            m_offset += take * (wide ? 2 : 1);
            count -= std::uint32_t(take);
        }
        return true;
    }

    // A BIFF8 string: its length (16 or 8 bits), option byte, optional run and extension counts,
    // characters, then the runs and extension data, which are skipped.
    bool unicodeString(std::u16string &out, bool shortLength = false)
    {
        out.clear();
        std::uint16_t length = 0;
        if (shortLength) {
            std::uint8_t b;
            if (!byte(b))
                return false;
            length = b;
        } else if (!word(length)) {
            return false;
        }
        std::uint8_t options;
        if (!byte(options))
            return false;
        std::uint16_t runs = 0;
        std::uint32_t extension = 0;
        if ((options & 0x08) && !word(runs))
            return false;
        if ((options & 0x04) && !dword(extension))
            return false;
        if (!characters(length, options & 1, out))
            return false;
        return skip(std::uint64_t(runs) * 4) && skip(extension);
    }

    // Counts every part in full, including bytes already read.
    std::uint64_t totalSize() const
    {
        std::uint64_t n = 0;
        for (const Part &p : m_parts)
            n += p.size;
        return n;
    }

private:
    struct Part {
        const std::uint8_t *data;
        std::size_t size;
    };
    std::vector<Part> m_parts;
    std::size_t m_part = 0;
    std::size_t m_offset = 0;
};

// offset is where the BOUNDSHEET record says the sheet's BOF lies in the stream.
struct SheetEntry {
    std::uint32_t offset;
    std::uint8_t type; // 0 worksheet, 1 macro sheet, 2 chart, 6 module
    QString name;
};

// One reader serves one stream. The format, code page and shared string state it gathers from the
// globals carries over into every worksheet.
class BiffReader
{
public:
    // The stream's bytes are not copied, so they must outlive the reader. Text decodes as code
    // page 1252 until a CODEPAGE record says otherwise.
    BiffReader(QByteArrayView stream, bool bookStream, SheetCells &cells)
        : m_stream(reinterpret_cast<const std::uint8_t *>(stream.data()), std::size_t(stream.size())),
          m_bookStream(bookStream), m_cells(cells)
    {
        setCodePage(1252);
    }

    WorkbookError read();

private:
    WorkbookError readGlobals();
    WorkbookError readSheet(std::size_t start);
    // Reads the worksheet at entry `index` of m_sheets into the current sheet.
    WorkbookError readWorksheet(std::size_t index, std::size_t globalsEnd);
    QString sheetName(const Record &r);
    // Handles a record of the worksheet (or, in BIFF2 to BIFF4, of the only stream).
    WorkbookError record(const Record &r);
    void readSharedStrings(const Record &r);
    void readFormat(const Record &r);
    void setCodePage(int cp);

    // Cells.
    void putNumber(std::uint16_t row, std::uint16_t col, std::uint16_t xf, double value);
    void putText(std::uint16_t row, std::uint16_t col, std::string_view utf8);
    void putBytes(std::uint16_t row, std::uint16_t col, const std::uint8_t *p, std::size_t n);
    void putUnicode(std::uint16_t row, std::uint16_t col, const Record &r, std::size_t at);
    DateKind kindOf(std::uint16_t xf) const;
    std::uint16_t formatOf(std::uint16_t xf);
    static bool wanted(std::uint16_t col) { return col < kMaxReadColumn; }

    RecordStream m_stream;
    bool m_bookStream;
    SheetCells &m_cells;
    // read() sets this from the first BOF.
    int m_biff = 8;
    bool m_date1904 = false;
    text::Codec m_decoder{"windows-1252", QStringConverter::Flag::Stateless};
    // Indexed by XF number in the order the XF records come.
    std::vector<std::uint16_t> m_xfFormats;             // format index of each XF record
    std::unordered_map<int, DateKind> m_formats;         // defined formats
    std::unordered_map<int, std::string> m_formatCodes;  // their codes
    // Filled lazily by formatOf, so each format code is added to the cells only once. readFormat
    // drops an entry when its format is redefined.
    std::unordered_map<int, std::uint16_t> m_bookFormats; // format index -> the cells' table
    int m_nextFormat = 0;                                // BIFF2 to BIFF4 number formats in order
    std::vector<SheetEntry> m_sheets;
    std::uint16_t m_ixfe = 0;                            // BIFF2: the XF of the next cell when it says 63
    // A formula whose text result comes in the STRING record after it.
    bool m_pendingString = false;
    std::uint16_t m_pendingRow = 0;
    std::uint16_t m_pendingCol = 0;
    Pieces m_pieces;
    std::u16string m_chars;
};

// An encoding the codec cannot load falls back to windows-1252.
void BiffReader::setCodePage(int cp)
{
    m_decoder = text::Codec(codePageName(cp).constData(), QStringConverter::Flag::Stateless);
    if (!m_decoder.isValid())
        m_decoder = text::Codec("windows-1252", QStringConverter::Flag::Stateless);
}

// An XF beyond the table has no date kind. A format defined by a FORMAT record takes its kind from
// its code; otherwise the built-in table decides in BIFF5 and BIFF8.
DateKind BiffReader::kindOf(std::uint16_t xf) const
{
    if (xf >= m_xfFormats.size())
        return DateKind::None;
    const int format = m_xfFormats[xf];
    const auto it = m_formats.find(format);
    if (it != m_formats.end())
        return it->second;
    // BIFF5 and BIFF8 leave the built-in formats undefined; older versions define every one.
    return m_biff >= 5 ? builtinFormatKind(format) : DateKind::None;
}

// Returns the cells' table index for the XF's format, adding the code on first use. It gives 0 for
// an unknown XF, or for a BIFF2 to BIFF4 format that no FORMAT record defined.
std::uint16_t BiffReader::formatOf(std::uint16_t xf)
{
    if (xf >= m_xfFormats.size())
        return 0;
    const int format = m_xfFormats[xf];
    const auto known = m_bookFormats.find(format);
    if (known != m_bookFormats.end())
        return known->second;
    const auto code = m_formatCodes.find(format);
    const std::uint16_t index = code != m_formatCodes.end() ? m_cells.addFormat(code->second)
                                : m_biff >= 5                ? m_cells.addFormat(builtinFormatCode(format))
                                                             : 0;
    m_bookFormats.emplace(format, index);
    return index;
}

// Rows and columns are zero-based in the records and one-based in the cells. Columns from
// kMaxReadColumn on are dropped.
void BiffReader::putNumber(std::uint16_t row, std::uint16_t col, std::uint16_t xf, double value)
{
    if (!wanted(col))
        return;
    const QByteArray text = numberCellText(value, kindOf(xf), m_date1904);
    m_cells.set(int(row) + 1, int(col) + 1,
                m_cells.addNumber(std::string_view(text.constData(), std::size_t(text.size())), value, formatOf(xf)));
}

void BiffReader::putText(std::uint16_t row, std::uint16_t col, std::string_view utf8)
{
    if (wanted(col))
        m_cells.set(int(row) + 1, int(col) + 1, m_cells.addOwn(utf8));
}

void BiffReader::putBytes(std::uint16_t row, std::uint16_t col, const std::uint8_t *p, std::size_t n)
{
    if (!wanted(col))
        return;
    const QByteArray utf8 = m_decoder.decode(QByteArrayView(reinterpret_cast<const char *>(p), qsizetype(n))).toUtf8();
    putText(row, col, std::string_view(utf8.constData(), std::size_t(utf8.size())));
}

void BiffReader::putUnicode(std::uint16_t row, std::uint16_t col, const Record &r, std::size_t at)
{
    // Reset comes before the column check, so the record's CONTINUE records are consumed whether
    // or not the cell is kept.
    m_pieces.reset(r, m_stream, at);
    if (!wanted(col))
        return;
    m_pieces.unicodeString(m_chars); // a string cut short keeps what it has
    QByteArray utf8;
    appendUtf8(m_chars, utf8);
    putText(row, col, std::string_view(utf8.constData(), std::size_t(utf8.size())));
}

// BIFF5 and BIFF8 give their own format index in the first word. BIFF8 follows it with a Unicode
// string, and BIFF5 with a length byte and code-page bytes. BIFF2 to BIFF4 number their formats in
// the order they appear. Each length is clamped to the record.
void BiffReader::readFormat(const Record &r)
{
    int index = 0;
    QByteArray code;
    if (m_biff >= 5) {
        if (r.size < 2)
            return;
        index = le16(r.data);
        if (m_biff == 8) {
            m_pieces.reset(r, m_stream, 2);
            m_pieces.unicodeString(m_chars);
            appendUtf8(m_chars, code);
        } else if (r.size >= 3) {
            const std::size_t n = std::min<std::size_t>(r.data[2], r.size - 3);
            code = m_decoder.decode(QByteArrayView(reinterpret_cast<const char *>(r.data + 3), qsizetype(n))).toUtf8();
        }
    } else {
        index = m_nextFormat++;
        const std::size_t at = m_biff == 4 ? 2 : 0; // BIFF4 puts two unused bytes first
        if (r.size > at) {
            const std::size_t n = std::min<std::size_t>(r.data[at], r.size - at - 1);
            code = m_decoder.decode(QByteArrayView(reinterpret_cast<const char *>(r.data + at + 1), qsizetype(n))).toUtf8();
        }
    }
    m_formats[index] = formatCodeKind(std::string_view(code.constData(), std::size_t(code.size())));
    m_formatCodes[index] = code.toStdString();
    // Makes the next formatOf register the new code rather than reuse the old index.
    m_bookFormats.erase(index);
}

// The SST record holds a total count, a unique count, then the unique strings, which may spread
// over CONTINUE records. Each string is appended as UTF-8 to one shared store and kept as a slice
// that LABELSST cells refer to by index.
void BiffReader::readSharedStrings(const Record &r)
{
    m_pieces.reset(r, m_stream);
    std::uint32_t total, unique;
    if (!m_pieces.dword(total) || !m_pieces.dword(unique))
        return;
    // The stated count is not trusted for memory: every string takes at least three bytes.
    QByteArray &store = m_cells.sharedStore();
    std::vector<SheetCells::Slice> &strings = m_cells.sharedStrings();
    const std::uint64_t bytes = m_pieces.totalSize();
    // Example: a table of 30 bytes that claims four billion strings reserves room for only 30 / 3
    // + 1 = 11.
    strings.reserve(std::size_t(std::min<std::uint64_t>(unique, bytes / 3 + 1)));
    // Reserves one and a half times the table's bytes for the UTF-8 text, capped at 1 GiB.
    store.reserve(qsizetype(std::min<std::uint64_t>(bytes * 3 / 2, std::uint64_t(1) << 30)));
    for (std::uint32_t i = 0; i < unique; ++i) {
        if (!m_pieces.unicodeString(m_chars))
            break; // the rest of the table is missing: its strings read as empty
        const qsizetype start = store.size();
        appendUtf8(m_chars, store);
        strings.push_back(SheetCells::sharedSlice(std::size_t(start), std::size_t(store.size() - start)));
    }
}

WorkbookError BiffReader::record(const Record &r)
{
    const std::uint8_t *d = r.data;
    const std::uint32_t n = r.size;
    const bool cellRecord = r.type == kNumber || r.type == kNumber2 || r.type == kInteger2 || r.type == kRk
                            || r.type == kMulRk || r.type == kLabel || r.type == kLabel2 || r.type == kRString
                            || r.type == kLabelSst || r.type == kBoolErr || r.type == kBoolErr2 || r.type == kFormula
                            || r.type == kFormula3 || r.type == kFormula4;
    // A STRING record only belongs to the formula just before it. Any other cell record in between
    // cancels the wait.
    if (cellRecord)
        m_pendingString = false;
    // BIFF2 cells carry their XF in the low six bits of their first attribute byte.
    auto xf2 = [this](const std::uint8_t *attributes) -> std::uint16_t {
        const std::uint16_t xf = attributes[0] & 0x3F;
        // Value 63 defers to the XF given by the last IXFE record.
        return xf == 63 ? m_ixfe : xf;
    };

    switch (r.type) {
    case kFilePass:
        // Reading stops here; nothing after a FILEPASS record is read.
        return WorkbookError::Encrypted;
    case kCodePage:
        if (n >= 2)
            setCodePage(le16(d));
        break;
    case kDateMode:
        if (n >= 2)
            m_date1904 = le16(d) != 0;
        // Runs even when the record is too short, passing on the current setting.
        m_cells.setDate1904(m_date1904);
        break;
    case kFormat:
    case kFormat2:
        readFormat(r);
        break;
    case kXf:
        if (m_biff >= 5 && n >= 4)
            m_xfFormats.push_back(le16(d + 2));
        break;
    case kXf4:
    case kXf3:
        if (n >= 2)
            m_xfFormats.push_back(d[1]);
        break;
    case kXf2:
        if (n >= 3)
            m_xfFormats.push_back(d[2] & 0x3F);
        break;
    case kIxfe:
        if (n >= 2)
            m_ixfe = le16(d);
        break;
    case kSst:
        readSharedStrings(r);
        break;
    case kNumber:
        // Row, column and XF come first, then the double at byte 6.
        if (n >= 14)
            putNumber(le16(d), le16(d + 2), le16(d + 4), leDouble(d + 6));
        break;
    case kNumber2:
        // BIFF2 cells have three attribute bytes after row and column, so the value starts at byte
        // 7.
        if (n >= 15)
            putNumber(le16(d), le16(d + 2), xf2(d + 4), leDouble(d + 7));
        break;
    case kInteger2:
        if (n >= 9)
            putNumber(le16(d), le16(d + 2), xf2(d + 4), double(le16(d + 7)));
        break;
    case kRk:
        if (n >= 10)
            putNumber(le16(d), le16(d + 2), le16(d + 4), rkValue(le32(d + 6)));
        break;
    case kMulRk:
        if (n >= 6) {
            const std::uint16_t row = le16(d);
            const std::uint16_t first = le16(d + 2);
            // Each entry is 6 bytes (XF, then RK) from byte 4, and a final 2-byte last-column word
            // must still fit after it. Example: n 18 fits entries k 0 and 1 (4 + 12 + 2 = 18) but
            // not k 2. The loop also stops at kMaxReadColumn.
            for (std::uint32_t k = 0; 4 + 6 * k + 6 + 2 <= n && first + k < kMaxReadColumn; ++k) // the last column ends it
                putNumber(row, std::uint16_t(first + k), le16(d + 4 + 6 * k), rkValue(le32(d + 6 + 6 * k)));
        }
        break;
    case kLabel:
    case kRString:
        if (n >= 8) {
            // BIFF8 text is a Unicode string at byte 6 that may continue into CONTINUE records.
            // Older versions give a 16-bit length at byte 6 and code-page bytes from byte 8,
            // clamped to the record.
            if (m_biff == 8)
                putUnicode(le16(d), le16(d + 2), r, 6);
            else
                putBytes(le16(d), le16(d + 2), d + 8, std::min<std::size_t>(le16(d + 6), n - 8));
        }
        break;
    case kLabel2:
        if (n >= 8)
            putBytes(le16(d), le16(d + 2), d + 8, std::min<std::size_t>(d[7], n - 8));
        break;
    case kLabelSst:
        if (n >= 10 && wanted(le16(d + 2))) {
            // The 32-bit index at byte 6 selects an entry of the shared string table read from
            // SST.
            const std::uint32_t index = le32(d + 6);
            m_cells.set(int(le16(d)) + 1, int(le16(d + 2)) + 1, m_cells.sharedCell(index));
        }
        break;
    case kBoolErr:
    case kBoolErr2: {
        // A value byte, then a flag byte; a nonzero flag makes the value an error code.
        const std::size_t at = r.type == kBoolErr2 ? 7 : 6;
        if (n >= at + 2) {
            const std::uint8_t value = d[at];
            putText(le16(d), le16(d + 2), d[at + 1] ? errorText(value) : (value ? "TRUE" : "FALSE"));
        }
        break;
    }
    case kFormula:
    case kFormula3:
    case kFormula4: {
        const bool biff2 = m_biff == 2;
        const std::size_t at = biff2 ? 7 : 6;
        if (n < at + 8)
            break;
        const std::uint16_t row = le16(d);
        const std::uint16_t col = le16(d + 2);
        const std::uint8_t *result = d + at;
        // The 8-byte result holds a double, unless its last two bytes are 0xFF; then its first
        // byte says what kind of result it is.
        if (result[6] == 0xFF && result[7] == 0xFF) {
            switch (result[0]) {
            case 0: // text, in the STRING record that follows
                m_pendingString = true;
                m_pendingRow = row;
                m_pendingCol = col;
                break;
            case 1:
                putText(row, col, result[2] ? "TRUE" : "FALSE");
                break;
            case 2:
                putText(row, col, errorText(result[2]));
                break;
            default: // an empty text
                putText(row, col, {});
                break;
            }
        } else {
            // BIFF2 formulas take their XF from the attribute byte, later versions from the 16-bit
            // word at byte 4.
            putNumber(row, col, biff2 ? xf2(d + 4) : le16(d + 4), leDouble(result));
        }
        break;
    }
    case kString:
    case kString2:
        // A STRING record with no formula waiting for it is ignored.
        if (!m_pendingString)
            break;
        m_pendingString = false;
        if (m_biff == 8) {
            putUnicode(m_pendingRow, m_pendingCol, r, 0);
        } else if (r.type == kString2 || m_biff == 2) {
            if (n >= 1)
                putBytes(m_pendingRow, m_pendingCol, d + 1, std::min<std::size_t>(d[0], n - 1));
        } else if (n >= 2) {
            putBytes(m_pendingRow, m_pendingCol, d + 2, std::min<std::size_t>(le16(d), n - 2));
        }
        break;
    case kSharedFormula:
    case kArray:
    case kTable:
        break; // may stand between a formula and its STRING record
    default:
        break;
    }
    return WorkbookError::None;
}

// depth counts BOF and EOF records. Only records at depth 1 or less reach record(), and reading
// stops at the EOF that closes the sheet's own BOF or at the end of the stream. Example: BOF,
// cells, BOF, chart, EOF, cells, EOF handles both runs of cells and skips the chart.
WorkbookError BiffReader::readSheet(std::size_t start)
{
    m_stream.seek(start);
    Record r;
    int depth = 0; // charts embedded in a sheet come as nested BOF ... EOF blocks
    while (m_stream.next(r)) {
        if (isBof(r.type)) {
            ++depth;
            continue;
        }
        if (r.type == kEof) {
            if (--depth <= 0)
                break;
            continue;
        }
        if (depth > 1)
            continue;
        const WorkbookError e = record(r);
        if (e != WorkbookError::None)
            return e;
    }
    return m_cells.overflowed() ? WorkbookError::TooLarge : WorkbookError::None;
}

// Expects the stream at position 0 and skips the BOF there. BOUNDSHEET records are handled here
// rather than in record(). A normal return leaves the stream just after the globals' EOF.
WorkbookError BiffReader::readGlobals()
{
    Record r;
    m_stream.next(r); // the BOF
    while (m_stream.next(r)) {
        if (r.type == kEof)
            return WorkbookError::None;
        if (isBof(r.type))
            return WorkbookError::Damaged; // a substream before the globals ended
        if (r.type == kBoundSheet) {
            if (r.size >= 6)
                m_sheets.push_back({le32(r.data), r.data[5], sheetName(r)});
            continue;
        }
        const WorkbookError e = record(r);
        if (e != WorkbookError::None)
            return e;
    }
    return WorkbookError::Damaged; // the stream ended inside the globals
}

WorkbookError BiffReader::read()
{
    Record bof;
    // The BOF must hold at least the version and type words read below.
    if (!m_stream.next(bof) || !isBof(bof.type) || bof.size < 4)
        return WorkbookError::Damaged;
    // Rewinds so that readSheet and readGlobals meet the BOF themselves.
    m_stream.seek(0);
    if (bof.type != kBof) {
        // BIFF2 to BIFF4: a worksheet file, everything in one stream. A BIFF4 workbook (several
        // sheets bundled) is not read.
        m_biff = bof.type == kBof2 ? 2 : bof.type == kBof3 ? 3 : 4;
        // A BIFF4 BOF with this type word is the bundled workbook the comment above says is not
        // read.
        if (m_biff == 4 && le16(bof.data + 2) == 0x0100)
            return WorkbookError::Damaged;
        m_cells.addSheet(QString());
        return readSheet(0);
    }
    const std::uint16_t version = le16(bof.data);
    // The version word decides when it is clear. Otherwise a stream named "Book" is taken as
    // BIFF5, and any other stream as BIFF8.
    m_biff = version == 0x0600 ? 8 : version == 0x0500 ? 5 : (m_bookStream ? 5 : 8);
    // Only a BOF whose type word is 0x0005 opens workbook globals.
    if (le16(bof.data + 2) != 0x0005) {
        m_cells.addSheet(QString()); // a stream of one worksheet without workbook globals
        return readSheet(0);
    }

    const WorkbookError e = readGlobals();
    if (e != WorkbookError::None)
        return e;
    const std::size_t globalsEnd = m_stream.pos();
    // Globals without a single BOUNDSHEET record leave nothing to read.
    if (m_sheets.empty())
        return WorkbookError::Damaged;
    bool first = true;
    for (std::size_t i = 0; i < m_sheets.size(); ++i) {
        if (m_sheets[i].type != 0)
            continue; // chart sheets, macro sheets and modules hold no cells to read
        // addSheet refuses once the cells hold too much.
        if (!m_cells.addSheet(m_sheets[i].name))
            return WorkbookError::TooLarge;
        const WorkbookError e = readWorksheet(i, globalsEnd);
        if (m_cells.overflowed())
            return WorkbookError::TooLarge;
        // The first worksheet is the one a fixed layout reads: it must be whole. A later one that
        // cannot be found reads as empty.
        if (e != WorkbookError::None && (first || e != WorkbookError::Damaged))
            return e;
        // A later worksheet that failed with Damaged is emptied, and reading goes on with the next
        // one.
        if (e != WorkbookError::None)
            m_cells.clearCurrentSheet();
        first = false;
    }
    return WorkbookError::None;
}

WorkbookError BiffReader::readWorksheet(std::size_t index, std::size_t globalsEnd)
{
    // Keeps a formula left waiting at the end of the previous sheet from taking this sheet's
    // STRING record.
    m_pendingString = false;
    // The sheet's BOF lies where its BOUNDSHEET record says; when it does not, the sheet is
    // found by counting substreams after the globals.
    const std::size_t offset = m_sheets[index].offset;
    // The stated offset is used only when it lies past the globals and holds a BIFF5 or BIFF8 BOF.
    if (offset >= globalsEnd && offset + 4 <= m_stream.size() && le16(m_stream.data() + offset) == kBof)
        return readSheet(offset);
    m_stream.seek(globalsEnd);
    Record r;
    std::size_t at = 0;
    int depth = 0;
    while (m_stream.next(r)) {
        if (isBof(r.type)) {
            // Counts only top-level BOFs, so the substreams line up with the BOUNDSHEET entries,
            // chart and macro sheets included. Example: index 2 takes the third top-level BOF
            // after the globals.
            if (depth == 0 && at++ == index)
                return readSheet(r.offset);
            ++depth;
        } else if (r.type == kEof && depth > 0) {
            --depth;
        }
    }
    return WorkbookError::Damaged;
}

// The name length is byte 6. BIFF8 puts an option byte at 7 and the characters from 8; the length
// is clamped to what the record holds.
QString BiffReader::sheetName(const Record &r)
{
    // BIFF8: a string of 8-bit length with its option byte; BIFF5: bytes in the code page.
    if (r.size < 7)
        return QString();
    const std::size_t length = r.data[6];
    if (m_biff == 8) {
        if (r.size < 8)
            return QString();
        const bool wide = r.data[7] & 1;
        const std::size_t n = std::min<std::size_t>(length, (r.size - 8) / (wide ? 2 : 1));
        std::u16string chars;
        for (std::size_t i = 0; i < n; ++i)
            chars.push_back(wide ? char16_t(le16(r.data + 8 + 2 * i)) : char16_t(r.data[8 + i]));
        return QString::fromUtf16(chars.data(), qsizetype(chars.size()));
    }
    const std::size_t n = std::min<std::size_t>(length, r.size - 7);
    return m_decoder.decode(QByteArrayView(reinterpret_cast<const char *>(r.data + 7), qsizetype(n)));
}

} // namespace

// Needs 8 bytes, starts with a BOF of any version, and expects a BOF size from 4 to 256.
bool hasBiffSignature(QByteArrayView bytes)
{
    if (bytes.size() < 8)
        return false;
    const auto *b = reinterpret_cast<const std::uint8_t *>(bytes.data());
    const std::uint16_t size = le16(b + 2);
    return isBof(le16(b)) && size >= 4 && size <= 256;
}

WorkbookError readBiffStream(QByteArrayView stream, bool bookStream, SheetCells &cells)
{
    // finish runs whether or not reading failed.
    BiffReader reader(stream, bookStream, cells);
    const WorkbookError e = reader.read();
    cells.finish();
    return e;
}

WorkbookError readXls(QByteArrayView bytes, SheetCells &cells)
{
    // Without the compound file signature, the bytes are read as a bare BIFF file, or rejected.
    if (!CompoundFile::hasSignature(bytes))
        return hasBiffSignature(bytes) ? readBiffStream(bytes, false, cells) : WorkbookError::Damaged;
    CompoundFile file;
    if (!file.open(bytes))
        return WorkbookError::Damaged;
    // An encrypted .xlsx is a compound file holding the encrypted package.
    if (file.hasStream(QStringLiteral("EncryptedPackage")) || file.hasStream(QStringLiteral("EncryptionInfo")))
        return WorkbookError::Encrypted;
    QByteArray stream;
    // The "Workbook" stream is tried before "Book", and only "Book" marks the stream as named
    // "Book".
    if (file.readStream(QStringLiteral("Workbook"), stream))
        return readBiffStream(stream, false, cells);
    if (file.readStream(QStringLiteral("Book"), stream))
        return readBiffStream(stream, true, cells);
    return WorkbookError::Damaged;
}

} // namespace wb
