#include "xlsxreader.h"

#include "bytes.h"
#include "cellformat.h"
#include "codec.h"
#include "readahead.h"
#include "xmlscanner.h"


#include <isa-l/igzip_lib.h>
#include <zip.h>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

#include <QMutex>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>
#include <unordered_map>
#include <vector>

namespace wb {

namespace {

using Token = XmlScanner::Token;

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

bool endsWithNoCase(std::string_view s, std::string_view suffix)
{
    if (s.size() < suffix.size())
        return false;
    for (std::size_t i = 0; i < suffix.size(); ++i) {
        if (lowerAscii(s[s.size() - suffix.size() + i]) != lowerAscii(suffix[i]))
            return false;
    }
    return true;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\n' || s.front() == '\r'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// A whole non-negative decimal number, or -1.
long long parseIndex(std::string_view s)
{
    s = trimmed(s);
    long long v = -1;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size() || v < 0)
        return -1;
    return v;
}

// A finite number written in decimal (with an optional exponent), the whole text.
bool isNumber(std::string_view s, double &value)
{
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    return ec == std::errc() && end == s.data() + s.size() && std::isfinite(value);
}

bool isTrue(std::string_view s)
{
    s = trimmed(s);
    return s == "1" || s == "true" || s == "on";
}

// A cell reference such as "B7" (any letter case, '$' allowed): its column, and its row when it
// has one (-1 otherwise). False when it is no reference.
bool parseReference(std::string_view ref, int &column, int &row)
{
    std::size_t i = 0;
    if (i < ref.size() && ref[i] == '$')
        ++i;
    long long col = 0;
    std::size_t letters = 0;
    while (i < ref.size()) {
        const char c = lowerAscii(ref[i]);
        if (c < 'a' || c > 'z')
            break;
        col = col * 26 + (c - 'a' + 1);
        if (++letters > 3)
            return false;
        ++i;
    }
    if (letters == 0)
        return false;
    if (i < ref.size() && ref[i] == '$')
        ++i;
    long long r = 0;
    std::size_t digits = 0;
    while (i < ref.size() && ref[i] >= '0' && ref[i] <= '9') {
        r = r * 10 + (ref[i] - '0');
        if (++digits > 8)
            return false;
        ++i;
    }
    if (i != ref.size() || (digits > 0 && r == 0))
        return false;
    column = int(col);
    row = digits > 0 ? int(r) : -1;
    return true;
}

WorkbookError toError(PartStatus s)
{
    switch (s) {
    case PartStatus::Ok:
        return WorkbookError::None;
    case PartStatus::Encrypted:
        return WorkbookError::Encrypted;
    case PartStatus::TooLarge:
        return WorkbookError::TooLarge;
    default:
        return WorkbookError::Damaged;
    }
}

// ---- package structure -------------------------------------------------------------------

struct Relationship {
    std::string id;
    std::string type;
    std::string target; // normalised part name
};

std::string folderOf(const std::string &part)
{
    const std::size_t slash = part.rfind('/');
    return slash == std::string::npos ? std::string() : part.substr(0, slash);
}

// The relationships part that belongs to a part: "xl/workbook.xml" -> "xl/_rels/workbook.xml.rels".
std::string relationshipsOf(const std::string &part)
{
    const std::string folder = folderOf(part);
    const std::string file = folder.empty() ? part : part.substr(folder.size() + 1);
    return (folder.empty() ? std::string() : folder + '/') + "_rels/" + file + ".rels";
}

std::string resolveTarget(const std::string &sourceFolder, std::string_view target)
{
    if (!target.empty() && (target.front() == '/' || target.front() == '\\'))
        return normalizePartName(target);
    std::string joined = sourceFolder;
    if (!joined.empty())
        joined += '/';
    joined.append(target);
    return normalizePartName(joined);
}

// Scans a whole part held in memory (converted to UTF-8 first), handing every start tag, end tag
// and text to onToken(scan, token). False when the part is not well-formed.
template <typename OnToken>
bool scanWholePart(QByteArray &xml, OnToken &&onToken)
{
    if (!XmlScanner::toUtf8(xml))
        return false;
    XmlScanner scan(xml.data(), xml.data() + xml.size());
    for (;;) {
        const Token t = scan.next();
        if (t == Token::End)
            return true;
        if (t == Token::Malformed)
            return false;
        onToken(scan, t);
    }
}

// Scans a part a piece at a time, so that no part, however large, is held whole, handing every
// start tag, end tag and text to onToken(scan, token), which returns false to stop early (the
// part then counts as read). A part in another encoding than UTF-8 is read whole and converted
// first.
template <typename OnToken>
PartStatus scanPartStream(PartStream &in, OnToken &&onToken)
{
    constexpr qsizetype kPiece = qsizetype(1) << 20;
    QByteArray buffer(kPiece, Qt::Uninitialized);
    qsizetype have = 0;
    bool last = false;
    auto fill = [&]() -> PartStatus {
        while (have < buffer.size() && !last) {
            qint64 got = 0;
            const PartStatus s = in.read(buffer.data() + have, buffer.size() - have, got);
            if (s != PartStatus::Ok)
                return s;
            last = got == 0;
            have += qsizetype(got);
        }
        return PartStatus::Ok;
    };
    PartStatus status = fill();
    if (status != PartStatus::Ok)
        return status;
    qsizetype start = 0;
    if (!XmlScanner::isUtf8(QByteArrayView(buffer.constData(), have), start)) {
        while (!last) {
            buffer.resize(buffer.size() * 2);
            if ((status = fill()) != PartStatus::Ok)
                return status;
        }
        buffer.resize(have);
        if (!XmlScanner::toUtf8(buffer))
            return PartStatus::Damaged;
        have = buffer.size();
        start = 0;
    }
    XmlScanner scan(buffer.data() + start, buffer.data() + have, last);
    for (;;) {
        const Token t = scan.next();
        if (t == Token::NeedMore) {
            // Keep the unscanned tail, read behind it; a token larger than the buffer widens it.
            const qsizetype used = scan.unscanned() - buffer.data();
            std::memmove(buffer.data(), buffer.constData() + used, std::size_t(have - used));
            have -= used;
            if (have == buffer.size())
                buffer.resize(buffer.size() * 2);
            if ((status = fill()) != PartStatus::Ok)
                return status;
            scan.feed(buffer.data(), buffer.data() + have, last);
            continue;
        }
        if (t == Token::Malformed)
            return PartStatus::Damaged;
        if (t == Token::End || !onToken(scan, t))
            return PartStatus::Ok;
    }
}

bool parseRelationships(QByteArray &xml, const std::string &sourceFolder, std::vector<Relationship> &out)
{
    return scanWholePart(xml, [&](XmlScanner &scan, Token t) {
        if (t != Token::StartTag || scan.name() != "Relationship")
            return;
        const auto mode = scan.attribute("TargetMode");
        if (mode && trimmed(*mode) == "External")
            return;
        const auto id = scan.attribute("Id");
        const auto type = scan.attribute("Type");
        const auto target = scan.attribute("Target");
        if (!id || !type || !target)
            return;
        out.push_back({std::string(*id), std::string(*type), resolveTarget(sourceFolder, trimmed(*target))});
    });
}

const Relationship *findByType(const std::vector<Relationship> &rels, std::string_view typeSuffix)
{
    for (const Relationship &r : rels) {
        if (endsWithNoCase(r.type, typeSuffix))
            return &r;
    }
    return nullptr;
}

struct WorkbookInfo {
    bool date1904 = false;
    struct Sheet {
        std::string id; // relationship id
        std::string name;
    };
    std::vector<Sheet> sheets; // workbook order
};

bool parseWorkbook(QByteArray &xml, WorkbookInfo &info)
{
    int sheetsDepth = 0;
    return scanWholePart(xml, [&](XmlScanner &scan, Token t) {
        if (t == Token::EndTag) {
            if (scan.depth() == sheetsDepth)
                sheetsDepth = 0;
            return;
        }
        if (t != Token::StartTag)
            return;
        const std::string_view name = scan.name();
        if (name == "workbookPr") {
            if (const auto v = scan.attribute("date1904"))
                info.date1904 = isTrue(*v);
        } else if (name == "sheets" && sheetsDepth == 0) {
            sheetsDepth = scan.depth();
        } else if (name == "sheet" && sheetsDepth != 0 && scan.depth() == sheetsDepth + 1) {
            // r:id; its local name is "id" (sheetId is another attribute).
            const auto id = scan.attribute("id");
            const auto sheetName = scan.attribute("name");
            info.sheets.push_back({id ? std::string(trimmed(*id)) : std::string(),
                                   sheetName ? std::string(*sheetName) : std::string()});
        }
    });
}

// The date kind of every cell format (cellXfs), by index, and its number format in the workbook's
// table of them.
bool parseStyles(QByteArray &xml, std::vector<DateKind> &xfKinds, std::vector<std::uint16_t> &xfFormats,
                 SheetCells &cells)
{
    struct Custom {
        DateKind kind;
        std::string code;
    };
    std::unordered_map<long long, Custom> custom;
    std::vector<long long> xfIds;
    int numFmtsDepth = 0;
    int cellXfsDepth = 0;
    const bool wellFormed = scanWholePart(xml, [&](XmlScanner &scan, Token t) {
        if (t == Token::EndTag) {
            if (scan.depth() == numFmtsDepth)
                numFmtsDepth = 0;
            if (scan.depth() == cellXfsDepth)
                cellXfsDepth = 0;
            return;
        }
        if (t != Token::StartTag)
            return;
        const std::string_view name = scan.name();
        if (name == "numFmts" && !numFmtsDepth && !cellXfsDepth) {
            numFmtsDepth = scan.depth();
        } else if (name == "cellXfs" && !numFmtsDepth && !cellXfsDepth) {
            cellXfsDepth = scan.depth();
        } else if (name == "numFmt" && numFmtsDepth && scan.depth() == numFmtsDepth + 1) {
            const auto id = scan.attribute("numFmtId");
            const auto code = scan.attribute("formatCode");
            const long long n = id ? parseIndex(*id) : -1;
            if (n >= 0 && code)
                custom[n] = {formatCodeKind(*code), std::string(*code)};
        } else if (name == "xf" && cellXfsDepth && scan.depth() == cellXfsDepth + 1) {
            const auto id = scan.attribute("numFmtId");
            xfIds.push_back(id ? parseIndex(*id) : 0);
        }
    });
    if (!wellFormed)
        return false;
    xfKinds.clear();
    xfKinds.reserve(xfIds.size());
    xfFormats.clear();
    xfFormats.reserve(xfIds.size());
    for (long long id : xfIds) {
        const auto c = custom.find(id);
        if (c != custom.end()) {
            xfKinds.push_back(c->second.kind);
            xfFormats.push_back(cells.addFormat(c->second.code));
        } else {
            const bool builtin = id >= 0 && id < 1000;
            xfKinds.push_back(builtin ? builtinFormatKind(int(id)) : DateKind::None);
            xfFormats.push_back(builtin ? cells.addFormat(builtinFormatCode(int(id))) : 0);
        }
    }
    return true;
}

// Reads the shared strings as the part comes, each straight into the text its cells will hand
// out (rich-text runs joined, phonetic runs left out): neither the part nor a second copy of its
// texts is ever held whole.
PartStatus readSharedStrings(PartStream &in, SheetCells &cells)
{
    cells.expectSharedBytes(in.statedSize());
    std::string text; // the current string's text so far
    int siDepth = 0;
    int rDepth = 0;
    int tDepth = 0;
    bool full = false;
    const PartStatus status = scanPartStream(in, [&](XmlScanner &scan, Token t) {
        switch (t) {
        case Token::StartTag: {
            const std::string_view name = scan.name();
            const int depth = scan.depth();
            if (!siDepth) {
                if (name == "si") {
                    siDepth = depth;
                    text.clear();
                }
            } else if (name == "r" && depth == siDepth + 1) {
                rDepth = depth;
            } else if (name == "t" && !tDepth && (depth == siDepth + 1 || (rDepth && depth == rDepth + 1))) {
                tDepth = depth;
            }
            break;
        }
        case Token::Text:
            if (tDepth)
                text.append(scan.text());
            break;
        case Token::EndTag: {
            const int depth = scan.depth();
            if (depth == tDepth) {
                tDepth = 0;
            } else if (depth == rDepth) {
                rDepth = 0;
            } else if (depth == siDepth) {
                char *begin = text.data();
                const std::string_view decoded(begin, std::size_t(decodeEscapes(begin, begin + text.size()) - begin));
                siDepth = 0;
                if (!cells.addSharedText(decoded)) {
                    full = true;
                    return false;
                }
            }
            break;
        }
        default:
            break;
        }
        return true;
    });
    return full ? PartStatus::TooLarge : status;
}

class SheetReader
{
public:
    SheetReader(SheetCells &cells, const std::vector<DateKind> &xfKinds, const std::vector<std::uint16_t> &xfFormats,
                bool date1904)
        : m_cells(cells), m_xfKinds(xfKinds), m_xfFormats(xfFormats), m_date1904(date1904)
    {
    }

    // Reads the worksheet a piece at a time, so that no sheet, however large, is held whole.
    PartStatus read(PartStream &in);

private:
    enum class Type { Number, Shared, InlineString, FormulaString, Boolean, Error, Date, Other };

    // The text of a <v> or <t>, copied out of the part's buffer (which is refilled as the part is
    // read piece by piece); usually one text token.
    struct Text {
        bool present = false;
        std::string text;
        void reset() { present = false, text.clear(); }
        void add(std::string_view t) { present = true, text.append(t); }
        // The text with its _xHHHH_ escapes decoded (in place).
        std::string_view decoded()
        {
            if (text.empty())
                return {};
            text.resize(std::size_t(decodeEscapes(text.data(), text.data() + text.size()) - text.data()));
            return text;
        }
    };

    void startCell(XmlScanner &scan);
    void finishCell();

    SheetCells &m_cells;
    const std::vector<DateKind> &m_xfKinds;
    const std::vector<std::uint16_t> &m_xfFormats;
    const bool m_date1904;

    int m_row = 0;    // the current row; 0 before the first
    int m_column = 0; // the last cell's column in the current row
    // The cell being read, when it lies within the columns kept.
    bool m_wanted = false;
    int m_cellRow = 0;
    int m_cellColumn = 0;
    Type m_type = Type::Number;
    long long m_style = 0;
    Text m_value;  // <v>
    Text m_inline; // <is>
};

void SheetReader::startCell(XmlScanner &scan)
{
    int column = 0;
    int row = 0;
    const auto ref = scan.attribute("r");
    if (!ref) {
        column = m_column + 1; // cells without a reference follow each other
        row = m_row;
    } else if (!parseReference(trimmed(*ref), column, row)) {
        column = m_column + 1; // a broken reference: the cell is skipped
        row = 0;
    } else if (row < 0) {
        row = m_row; // a column alone
    }
    m_column = column;
    m_cellRow = row;
    m_cellColumn = column;
    m_wanted = column >= 1 && column <= kMaxReadColumn && row >= 1 && row <= kMaxSheetRow;
    if (!m_wanted)
        return;
    m_type = Type::Number;
    if (const auto t = scan.attribute("t")) {
        const std::string_view type = trimmed(*t);
        if (type == "s")
            m_type = Type::Shared;
        else if (type == "inlineStr")
            m_type = Type::InlineString;
        else if (type == "str")
            m_type = Type::FormulaString;
        else if (type == "b")
            m_type = Type::Boolean;
        else if (type == "e")
            m_type = Type::Error;
        else if (type == "d")
            m_type = Type::Date;
        else if (type != "n" && !type.empty())
            m_type = Type::Other;
    }
    const auto style = scan.attribute("s");
    m_style = style ? parseIndex(*style) : 0;
    m_value.reset();
    m_inline.reset();
}

void SheetReader::finishCell()
{
    if (!m_wanted)
        return;
    m_wanted = false;
    SheetCells::Slice slice;
    const std::string_view value = m_value.text;
    switch (m_type) {
    case Type::Shared: {
        const long long index = parseIndex(value);
        if (index >= 0)
            slice = m_cells.sharedCell(std::size_t(index));
        break;
    }
    case Type::InlineString:
        slice = m_cells.addOwn(m_inline.present ? m_inline.decoded() : m_value.decoded());
        break;
    case Type::FormulaString:
        slice = m_cells.addOwn(m_value.decoded());
        break;
    case Type::Boolean: {
        const std::string_view v = trimmed(value);
        if (v == "1" || v == "true")
            slice = m_cells.addOwn("TRUE");
        else if (v == "0" || v == "false")
            slice = m_cells.addOwn("FALSE");
        else
            slice = m_cells.addOwn(value);
        break;
    }
    case Type::Number: {
        if (!m_value.present && m_inline.present) {
            slice = m_cells.addOwn(m_inline.decoded()); // an inline string without its type
            break;
        }
        const std::string_view v = trimmed(value);
        double number = 0;
        if (!v.empty() && isNumber(v, number)) {
            const bool styled = m_style >= 0 && std::size_t(m_style) < m_xfKinds.size();
            const DateKind kind = styled ? m_xfKinds[std::size_t(m_style)] : DateKind::None;
            const std::uint16_t format = styled && std::size_t(m_style) < m_xfFormats.size() ? m_xfFormats[std::size_t(m_style)] : 0;
            const QByteArray text = numberCellText(number, kind, m_date1904);
            slice = m_cells.addNumber(std::string_view(text.constData(), std::size_t(text.size())), number, format);
        } else {
            slice = m_cells.addOwn(value); // not a number after all: its text as it stands
        }
        break;
    }
    case Type::Error:
    case Type::Date:
    case Type::Other:
        slice = m_cells.addOwn(value);
        break;
    }
    m_cells.set(m_cellRow, m_cellColumn, slice);
}

PartStatus SheetReader::read(PartStream &in)
{
    int dataDepth = 0;   // <sheetData>
    int valueDepth = 0;  // <v> of a wanted cell
    int inlineDepth = 0; // <is> of a wanted cell
    int runDepth = 0;    // <r> inside it
    int textDepth = 0;   // <t> inside it
    return scanPartStream(in, [&](XmlScanner &scan, Token t) {
        const int depth = scan.depth();
        if (t == Token::StartTag) {
            const std::string_view name = scan.name();
            if (!dataDepth) {
                if (name == "sheetData")
                    dataDepth = depth;
            } else if (depth == dataDepth + 1) {
                if (name == "row") {
                    const auto r = scan.attribute("r");
                    const long long n = r ? parseIndex(*r) : -1;
                    // Rows past the last possible one are kept as "beyond", so their cells drop out.
                    const long long row = n >= 1 ? n : m_row + 1LL;
                    m_row = int(std::min<long long>(row, kMaxSheetRow + 1LL));
                    m_column = 0;
                }
            } else if (depth == dataDepth + 2) {
                if (name == "c")
                    startCell(scan);
            } else if (m_wanted && depth == dataDepth + 3) {
                if (name == "v")
                    valueDepth = depth;
                else if (name == "is")
                    inlineDepth = depth;
            } else if (inlineDepth) {
                if (name == "r" && depth == inlineDepth + 1)
                    runDepth = depth;
                else if (name == "t" && !textDepth && (depth == inlineDepth + 1 || (runDepth && depth == runDepth + 1)))
                    textDepth = depth;
            }
        } else if (t == Token::Text) {
            if (valueDepth)
                m_value.add(scan.text());
            else if (textDepth)
                m_inline.add(scan.text());
        } else if (t == Token::EndTag) {
            if (depth == valueDepth) {
                valueDepth = 0;
                m_value.present = true; // <v></v> is an empty value
            } else if (depth == textDepth) {
                textDepth = 0;
                m_inline.present = true;
            } else if (depth == runDepth) {
                runDepth = 0;
            } else if (depth == inlineDepth) {
                inlineDepth = 0;
            } else if (dataDepth && depth == dataDepth + 2) {
                finishCell();
            } else if (depth == dataDepth) {
                return false; // the rest of the sheet holds no cells
            }
        }
        return true;
    });
}

// ---- zip access ----------------------------------------------------------------------------

// One archive, read by two threads at most: every call into it is made under one lock, as the
// archive keeps one position in its file. A deflated part's bytes are inflated outside the lock,
// so the parts read side by side inflate side by side; a part stored or compressed otherwise is
// inflated by the archive, under the lock.
class ZipParts : public PartSource
{
public:
    ZipParts(zip_t *zip, const PackageLimits &limits) : m_zip(zip), m_limits(limits)
    {
        const zip_int64_t n = zip_get_num_entries(zip, 0);
        for (zip_int64_t i = 0; i < n; ++i) {
            const char *name = zip_get_name(zip, zip_uint64_t(i), ZIP_FL_ENC_GUESS);
            if (!name)
                continue;
            m_index.emplace(normalizePartName(name), zip_uint64_t(i)); // the first of duplicates wins
        }
    }
    ~ZipParts() override { zip_discard(m_zip); }

    void abandon() override { m_abandoned.store(true, std::memory_order_relaxed); }

    PartStatus open(const std::string &name, std::unique_ptr<PartStream> &stream) override
    {
        stream.reset();
        const auto it = m_index.find(name);
        if (it == m_index.end())
            return PartStatus::Missing;
        const QMutexLocker lock(&m_mutex);
        zip_stat_t st;
        zip_stat_init(&st);
        qint64 stated = -1;
        if (zip_stat_index(m_zip, it->second, 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE)) {
            // A part that says it is too large is not inflated to find out.
            if (st.size > zip_uint64_t(m_limits.partBytes) || qint64(st.size) + m_total > m_limits.packageBytes)
                return PartStatus::TooLarge;
            stated = qint64(st.size);
        }
        // A deflated part is inflated here rather than by the archive: outside the lock, so the
        // parts read side by side inflate side by side, and with a faster inflater.
        const bool deflated = (st.valid & ZIP_STAT_COMP_METHOD) && st.comp_method == ZIP_CM_DEFLATE &&
                              (st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method == ZIP_EM_NONE;
        zip_file_t *file = zip_fopen_index(m_zip, it->second, deflated ? ZIP_FL_COMPRESSED : 0);
        if (!file) {
            const int code = zip_error_code_zip(zip_get_error(m_zip));
            return (code == ZIP_ER_NOPASSWD || code == ZIP_ER_WRONGPASSWD || code == ZIP_ER_ENCRNOTSUPP)
                       ? PartStatus::Encrypted
                       : PartStatus::Damaged;
        }
        if (deflated)
            stream = std::make_unique<InflatingStream>(*this, file, stated,
                                                       (st.valid & ZIP_STAT_CRC) ? std::optional<quint32>(st.crc) : std::nullopt);
        else
            stream = std::make_unique<ZipStream>(*this, file, stated);
        return PartStatus::Ok;
    }

private:
    // An entry open in the archive: closed under the lock, and what came out of it counted against
    // the part's and the package's limits.
    class EntryStream : public PartStream
    {
    public:
        EntryStream(ZipParts &parts, zip_file_t *file, qint64 stated) : m_parts(parts), m_file(file), m_stated(stated) {}
        ~EntryStream() override
        {
            const QMutexLocker lock(&m_parts.m_mutex);
            zip_fclose(m_file);
        }
        qint64 statedSize() const override { return m_stated; }

    protected:
        bool abandoned() const { return m_parts.m_abandoned.load(std::memory_order_relaxed); }
        // Reads up to max bytes of the entry as the archive hands them out.
        zip_int64_t readEntry(void *to, zip_uint64_t max)
        {
            const QMutexLocker lock(&m_parts.m_mutex);
            return zip_fread(m_file, to, max);
        }
        PartStatus countOut(qint64 n)
        {
            const QMutexLocker lock(&m_parts.m_mutex);
            m_read += n;
            m_parts.m_total += n;
            return m_read > m_parts.m_limits.partBytes || m_parts.m_total > m_parts.m_limits.packageBytes
                       ? PartStatus::TooLarge
                       : PartStatus::Ok;
        }

    private:
        ZipParts &m_parts;
        zip_file_t *m_file;
        const qint64 m_stated;
        qint64 m_read = 0;
    };

    // A deflated entry: its compressed bytes are taken from the archive under the lock, and
    // inflated outside it. The checksum the archive states is checked at the end, as the archive's
    // own inflating would.
    class InflatingStream : public EntryStream
    {
    public:
        InflatingStream(ZipParts &parts, zip_file_t *file, qint64 stated, std::optional<quint32> crc)
            : EntryStream(parts, file, stated), m_crc(crc), m_state(std::make_unique<inflate_state>()), m_in(kInBytes)
        {
            isal_inflate_init(m_state.get());
            m_state->crc_flag = ISAL_GZIP_NO_HDR; // the zip checksum is gzip's
        }
        PartStatus read(char *to, qint64 max, qint64 &got) override
        {
            got = 0;
            if (abandoned())
                return PartStatus::Damaged;
            inflate_state &s = *m_state;
            if (s.block_state == ISAL_BLOCK_FINISH)
                return PartStatus::Ok;
            s.next_out = reinterpret_cast<uint8_t *>(to);
            s.avail_out = uint32_t(std::min<qint64>(max, qint64(1) << 30));
            while (s.avail_out > 0 && s.block_state != ISAL_BLOCK_FINISH) {
                if (s.avail_in == 0) {
                    const zip_int64_t n = readEntry(m_in.data(), m_in.size());
                    if (n <= 0)
                        return PartStatus::Damaged; // unreadable, or the deflated data ends early
                    s.next_in = m_in.data();
                    s.avail_in = uint32_t(n);
                }
                const uint32_t inBefore = s.avail_in, outBefore = s.avail_out;
                if (isal_inflate(&s) < 0 || (s.avail_in == inBefore && s.avail_out == outBefore &&
                                             s.block_state != ISAL_BLOCK_FINISH))
                    return PartStatus::Damaged; // not deflate data, or it went nowhere
            }
            got = qint64(reinterpret_cast<char *>(s.next_out) - to);
            const PartStatus counted = countOut(got);
            if (counted != PartStatus::Ok)
                return counted;
            if (s.block_state == ISAL_BLOCK_FINISH && m_crc && s.crc != *m_crc)
                return PartStatus::Damaged;
            return PartStatus::Ok;
        }

    private:
        static constexpr std::size_t kInBytes = std::size_t(64) << 10;
        const std::optional<quint32> m_crc;
        const std::unique_ptr<inflate_state> m_state;
        std::vector<uint8_t> m_in;
    };

    // Any other entry (stored, or compressed some other way), inflated by the archive; the stated
    // size is only a guess, the bytes that come out are counted.
    class ZipStream : public EntryStream
    {
    public:
        using EntryStream::EntryStream;
        PartStatus read(char *to, qint64 max, qint64 &got) override
        {
            got = 0;
            if (abandoned())
                return PartStatus::Damaged;
            const zip_int64_t n = readEntry(to, zip_uint64_t(max));
            if (n < 0)
                return PartStatus::Damaged; // inflate or checksum error
            const PartStatus counted = countOut(n);
            if (counted == PartStatus::Ok)
                got = n;
            return counted;
        }
    };

    zip_t *m_zip;
    const PackageLimits m_limits;
    std::unordered_map<std::string, zip_uint64_t> m_index; // not changed after construction
    QMutex m_mutex;                                        // the archive, and m_total
    qint64 m_total = 0;
    std::atomic<bool> m_abandoned{false};
};

class MemoryStream : public PartStream
{
public:
    explicit MemoryStream(QByteArray bytes) : m_bytes(std::move(bytes)) {}
    qint64 statedSize() const override { return m_bytes.size(); }
    PartStatus read(char *to, qint64 max, qint64 &got) override
    {
        got = std::min<qint64>(max, m_bytes.size() - m_pos);
        std::memcpy(to, m_bytes.constData() + m_pos, std::size_t(got));
        m_pos += got;
        return PartStatus::Ok;
    }

private:
    QByteArray m_bytes;
    qint64 m_pos = 0;
};

WorkbookError zipOpenError(int code)
{
    switch (code) {
    case ZIP_ER_NOENT:
        return WorkbookError::NotFound;
    case ZIP_ER_OPEN:
    case ZIP_ER_READ:
        return WorkbookError::Unreadable;
    case ZIP_ER_MEMORY:
        return WorkbookError::TooLarge;
    case ZIP_ER_NOPASSWD:
    case ZIP_ER_WRONGPASSWD:
    case ZIP_ER_ENCRNOTSUPP:
        return WorkbookError::Encrypted;
    default:
        return WorkbookError::Damaged;
    }
}

} // namespace

std::string normalizePartName(std::string_view name)
{
    std::string decoded;
    decoded.reserve(name.size());
    for (std::size_t i = 0; i < name.size(); ++i) {
        char c = name[i];
        if (c == '%' && i + 2 < name.size() && hexValue(name[i + 1]) >= 0 && hexValue(name[i + 2]) >= 0) {
            c = char(hexValue(name[i + 1]) * 16 + hexValue(name[i + 2]));
            i += 2;
        }
        decoded.push_back(c == '\\' ? '/' : lowerAscii(c));
    }
    std::vector<std::string_view> segments;
    std::string_view rest(decoded);
    while (!rest.empty()) {
        const std::size_t slash = rest.find('/');
        const std::string_view segment = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        if (segment.empty() || segment == ".")
            continue;
        if (segment == "..") {
            if (!segments.empty())
                segments.pop_back();
            continue;
        }
        segments.push_back(segment);
    }
    std::string out;
    out.reserve(decoded.size());
    for (const std::string_view s : segments) {
        if (!out.empty())
            out += '/';
        out.append(s);
    }
    return out;
}

std::unique_ptr<PartStream> memoryStream(QByteArray bytes) { return std::make_unique<MemoryStream>(std::move(bytes)); }

PartStatus PartSource::read(const std::string &name, QByteArray &out)
{
    out.clear();
    std::unique_ptr<PartStream> stream;
    PartStatus status = open(name, stream);
    if (status != PartStatus::Ok)
        return status;
    // The stated size sizes the buffer at first (within reason: it may lie); the stream's own
    // limits stop a part that inflates without end.
    const qint64 stated = stream->statedSize();
    out.resize(qsizetype(std::clamp<qint64>(stated + 1, 4096, qint64(64) << 20)));
    qint64 have = 0;
    for (;;) {
        if (have == out.size())
            out.resize(out.size() * 2);
        qint64 got = 0;
        status = stream->read(out.data() + have, out.size() - have, got);
        if (status != PartStatus::Ok) {
            out.clear();
            return status;
        }
        if (got == 0)
            break;
        have += got;
    }
    out.resize(qsizetype(have));
    return PartStatus::Ok;
}

char *decodeEscapes(char *begin, char *end)
{
    if (!std::memchr(begin, '_', std::size_t(end - begin)))
        return end;
    auto escapeAt = [end](const char *p) -> int {
        if (end - p < 7 || p[0] != '_' || p[1] != 'x' || p[6] != '_')
            return -1;
        int v = 0;
        for (int k = 2; k < 6; ++k) {
            const int h = hexValue(p[k]);
            if (h < 0)
                return -1;
            v = v * 16 + h;
        }
        return v;
    };
    char *w = begin;
    const char *r = begin;
    while (r < end) {
        const int unit = *r == '_' ? escapeAt(r) : -1;
        if (unit < 0) {
            *w++ = *r++;
            continue;
        }
        char32_t cp = char32_t(unit);
        r += 7;
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            const int low = escapeAt(r);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                cp = 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (char32_t(low) - 0xDC00);
                r += 7;
            } else {
                cp = 0xFFFD;
            }
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            cp = 0xFFFD;
        }
        w = putUtf8(w, cp);
    }
    return w;
}

namespace {

// Opens a part to be scanned: a large one is inflated ahead on a thread of its own.
PartStatus openForScanning(PartSource &parts, const std::string &name, std::unique_ptr<PartStream> &stream)
{
    constexpr qint64 kReadAheadFrom = qint64(1) << 20;
    const PartStatus status = parts.open(name, stream);
    if (status == PartStatus::Ok && stream->statedSize() >= kReadAheadFrom)
        stream = readAhead(std::move(stream));
    return status;
}

} // namespace

WorkbookError readPackage(PartSource &parts, SheetCells &cells)
{
    QByteArray xml;

    // The package's relationships name the workbook part; without them the usual place serves.
    std::string workbookPart = "xl/workbook.xml";
    PartStatus status = parts.read("_rels/.rels", xml);
    if (status == PartStatus::Ok) {
        std::vector<Relationship> rootRels;
        if (!parseRelationships(xml, std::string(), rootRels))
            return WorkbookError::Damaged;
        if (const Relationship *office = findByType(rootRels, "/officeDocument"))
            workbookPart = office->target;
    } else if (status != PartStatus::Missing) {
        return toError(status);
    }

    WorkbookInfo info;
    status = parts.read(workbookPart, xml);
    if (status != PartStatus::Ok)
        return toError(status);
    if (!parseWorkbook(xml, info) || info.sheets.empty())
        return WorkbookError::Damaged;

    std::vector<Relationship> rels;
    status = parts.read(relationshipsOf(workbookPart), xml);
    if (status != PartStatus::Ok)
        return toError(status);
    if (!parseRelationships(xml, folderOf(workbookPart), rels))
        return WorkbookError::Damaged;

    // The worksheets in workbook order (chart sheets do not count). Up to the first of them a
    // sheet without its relationship makes the package damaged; after it, such a sheet is left
    // out, as a reading of the first worksheet alone never saw it.
    struct SheetPart {
        const Relationship *rel;
        const std::string *name;
    };
    std::vector<SheetPart> sheets;
    for (const WorkbookInfo::Sheet &entry : info.sheets) {
        const Relationship *rel = nullptr;
        for (const Relationship &r : rels) {
            if (r.id == entry.id) {
                rel = &r;
                break;
            }
        }
        if (!rel) {
            if (sheets.empty())
                return WorkbookError::Damaged;
            continue;
        }
        if (endsWithNoCase(rel->type, "/worksheet"))
            sheets.push_back({rel, &entry.name});
    }
    if (sheets.empty())
        return WorkbookError::None; // a workbook of chart sheets only: nothing to read
    if (sheets.size() > std::size_t(SheetCells::kMaxSheets))
        return WorkbookError::TooLarge;

    std::vector<DateKind> xfKinds;
    std::vector<std::uint16_t> xfFormats;
    if (const Relationship *styles = findByType(rels, "/styles")) {
        status = parts.read(styles->target, xml);
        if (status == PartStatus::Ok)
            parseStyles(xml, xfKinds, xfFormats, cells); // without styles, numbers simply show as numbers
        else if (status != PartStatus::Missing)
            return toError(status);
    }
    xml = QByteArray();
    cells.setDate1904(info.date1904);

    // The worksheets in order. The first one is the one a fixed layout reads: it must be whole. A
    // later one that is missing or damaged reads as empty; a limit passed or a password stops the
    // reading.
    const auto readSheets = [&]() -> WorkbookError {
        for (std::size_t i = 0; i < sheets.size(); ++i) {
            if (!cells.addSheet(QString::fromUtf8(sheets[i].name->data(), qsizetype(sheets[i].name->size()))))
                return WorkbookError::TooLarge;
            std::unique_ptr<PartStream> sheetStream;
            PartStatus sheetStatus = openForScanning(parts, sheets[i].rel->target, sheetStream);
            if (sheetStatus == PartStatus::Ok) {
                cells.expectSheetBytes(sheetStream->statedSize());
                SheetReader reader(cells, xfKinds, xfFormats, info.date1904);
                sheetStatus = reader.read(*sheetStream);
            }
            if (cells.overflowed())
                return WorkbookError::TooLarge;
            if (sheetStatus == PartStatus::Ok)
                continue;
            if (i == 0 || sheetStatus == PartStatus::TooLarge || sheetStatus == PartStatus::Encrypted)
                return toError(sheetStatus);
            cells.clearCurrentSheet();
        }
        return WorkbookError::None;
    };

    std::unique_ptr<PartStream> sharedStream;
    if (const Relationship *shared = findByType(rels, "/sharedStrings")) {
        status = openForScanning(parts, shared->target, sharedStream);
        if (status != PartStatus::Ok && status != PartStatus::Missing)
            return toError(status);
    }
    WorkbookError sheetsError = WorkbookError::None;
    if (sharedStream) {
        // The worksheets are read on a thread of their own while the shared strings are read here;
        // their cells take their strings once both are done.
        cells.deferSharedCells();
        const std::unique_ptr<QThread> sheetReading(QThread::create([&] { sheetsError = readSheets(); }));
        sheetReading->start();
        status = readSharedStrings(*sharedStream, cells);
        sharedStream.reset();
        const bool sharedFailed = status != PartStatus::Ok && status != PartStatus::Missing;
        if (sharedFailed)
            parts.abandon(); // what the worksheets still hold is not wanted
        sheetReading->wait();
        cells.resolveSharedCells();
        // A failure of the shared strings is the one a reading of them first would have met.
        if (sharedFailed)
            return toError(status);
    } else {
        sheetsError = readSheets();
    }
    if (sheetsError != WorkbookError::None)
        return sheetsError;
    cells.finish();
    return WorkbookError::None;
}

WorkbookError readXlsxFile(const QString &path, SheetCells &cells, const PackageLimits &limits)
{
    int code = 0;
    zip_t *zip = zip_open(text::cFileName(path).constData(), ZIP_RDONLY, &code);
    if (!zip)
        return zipOpenError(code);
    ZipParts parts(zip, limits);
    return readPackage(parts, cells);
}

WorkbookError readXlsxDescriptor(int fd, SheetCells &cells, const PackageLimits &limits)
{
    if (fd < 0)
        return WorkbookError::Unreadable;
    int code = 0;
    zip_t *zip = zip_fdopen(fd, ZIP_RDONLY, &code);
    if (!zip) {
        ::close(fd); // libzip keeps the descriptor only when it succeeds
        return zipOpenError(code);
    }
    ZipParts parts(zip, limits);
    return readPackage(parts, cells);
}

WorkbookError readXlsxBytes(QByteArrayView bytes, SheetCells &cells, const PackageLimits &limits)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *source = zip_source_buffer_create(bytes.data(), zip_uint64_t(bytes.size()), 0, &error);
    if (!source) {
        zip_error_fini(&error);
        return WorkbookError::TooLarge;
    }
    zip_t *zip = zip_open_from_source(source, ZIP_RDONLY, &error);
    const int code = zip_error_code_zip(&error);
    zip_error_fini(&error);
    if (!zip) {
        zip_source_free(source);
        return zipOpenError(code);
    }
    ZipParts parts(zip, limits);
    return readPackage(parts, cells);
}

} // namespace wb
