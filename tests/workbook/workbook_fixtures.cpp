#include "workbook_fixtures.h"
#include "codec.h"

#include "workbook.h"

#include <QFile>

#include <gtest/gtest.h>
#include <zip.h>

#include <algorithm>
#include <cstring>

void PrintTo(const QString &value, std::ostream *os) { *os << '"' << value.toStdString() << '"'; }

namespace fixtures {

void expectCells(const QString &path, const QList<ExpectedCell> &cells)
{
    Workbook w;
    ASSERT_TRUE(w.open(path)) << w.errorText().toStdString();
    int last = 0;
    for (const ExpectedCell &c : cells) {
        EXPECT_EQ(w.cell(c.row, c.column), c.text) << "row " << c.row << " column " << c.column;
        last = std::max(last, c.row);
    }
    for (int row = 1; row <= last; ++row) {
        for (int column = 1; column <= 2; ++column) {
            const bool listed = std::any_of(cells.begin(), cells.end(), [&](const ExpectedCell &c) {
                return c.row == row && c.column == column;
            });
            if (!listed) {
                EXPECT_EQ(w.cell(row, column), QString()) << "row " << row << " column " << column;
            }
        }
    }
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

bool writeZip(const QString &path, const QList<ZipEntry> &entries)
{
    QFile::remove(path);
    int error = 0;
    zip_t *zip = zip_open(text::cFileName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!zip)
        return false;
    // libzip reads the sources when the archive is closed: keep the bytes until then.
    QList<QByteArray> keep;
    for (const ZipEntry &e : entries) {
        keep.append(e.data);
        zip_source_t *src = zip_source_buffer(zip, keep.last().constData(), zip_uint64_t(keep.last().size()), 0);
        if (!src) {
            zip_discard(zip);
            return false;
        }
        const zip_int64_t index = zip_file_add(zip, e.name.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        if (index < 0) {
            zip_source_free(src);
            zip_discard(zip);
            return false;
        }
        if (e.stored)
            zip_set_file_compression(zip, zip_uint64_t(index), ZIP_CM_STORE, 0);
    }
    return zip_close(zip) == 0;
}

QByteArray sheetXml(const QByteArray &rows)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
           "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
           "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
           "<dimension ref=\"A1:C9\"/><sheetData>"
           + rows + "</sheetData><pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" footer=\"0.3\"/></worksheet>";
}

QByteArray sharedStringsXml(const QByteArray &items)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
           "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
           + items + "</sst>";
}

QByteArray stylesXml(const QList<int> &xfFormats, const QByteArray &numFmts)
{
    QByteArray xfs;
    for (int id : xfFormats)
        xfs += "<xf numFmtId=\"" + QByteArray::number(id) + "\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>";
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
           "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
           + (numFmts.isEmpty() ? QByteArray() : "<numFmts>" + numFmts + "</numFmts>")
           + "<cellStyleXfs count=\"1\"><xf numFmtId=\"14\"/></cellStyleXfs>"
             "<cellXfs>"
           + xfs + "</cellXfs></styleSheet>";
}

QList<ZipEntry> package(const QByteArray &sheet, const QByteArray &sharedStrings, const QByteArray &styles,
                        bool date1904)
{
    const QByteArray rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
    QByteArray workbookRels = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                              "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                              "<Relationship Id=\"rId1\" Type=\""
                              + rel + "worksheet\" Target=\"worksheets/sheet1.xml\"/>";
    if (!sharedStrings.isEmpty())
        workbookRels += "<Relationship Id=\"rId2\" Type=\"" + rel + "sharedStrings\" Target=\"sharedStrings.xml\"/>";
    if (!styles.isEmpty())
        workbookRels += "<Relationship Id=\"rId3\" Type=\"" + rel + "styles\" Target=\"styles.xml\"/>";
    workbookRels += "</Relationships>";

    QList<ZipEntry> entries{
        {QStringLiteral("[Content_Types].xml"),
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
         "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
         "<Default Extension=\"xml\" ContentType=\"application/xml\"/></Types>"},
        {QStringLiteral("_rels/.rels"),
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId1\" Type=\""
             + rel + "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
        {QStringLiteral("xl/workbook.xml"),
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
         "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
             + QByteArray(date1904 ? "<workbookPr date1904=\"1\"/>" : "<workbookPr/>")
             + "<sheets><sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
        {QStringLiteral("xl/_rels/workbook.xml.rels"), workbookRels},
        {QStringLiteral("xl/worksheets/sheet1.xml"), sheet},
    };
    if (!sharedStrings.isEmpty())
        entries.append({QStringLiteral("xl/sharedStrings.xml"), sharedStrings});
    if (!styles.isEmpty())
        entries.append({QStringLiteral("xl/styles.xml"), styles});
    return entries;
}

// ---- small files whose cells all repeat one long text -----------------------------------------

QList<ZipEntry> repeatedSharedString(const QString &text, int rows, bool numbered)
{
    QByteArray sheet = "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>题目</t></is></c></row>";
    sheet.reserve(qsizetype(rows) * (numbered ? 80 : 52) + 64);
    for (int r = 2; r < rows + 2; ++r) {
        if (numbered) {
            const QByteArray n = QByteArray::number(r);
            sheet += "<row r=\"" + n + "\"><c r=\"A" + n + "\" t=\"s\"><v>0</v></c><c r=\"B" + n
                     + "\" t=\"s\"><v>0</v></c></row>";
        } else {
            sheet += "<row><c t=\"s\"><v>0</v></c><c t=\"s\"><v>0</v></c></row>";
        }
    }
    return package(sheetXml(sheet), sharedStringsXml("<si><t>" + text.toUtf8() + "</t></si>"));
}

QByteArray repeatedSstXls(const QString &text, int rows)
{
    QByteArray cells;
    cells.reserve(qsizetype(rows) * 28);
    for (int r = 1; r <= rows; ++r)
        cells += biff::labelSst(r, 0, 15, 0) + biff::labelSst(r, 1, 15, 0);
    return biff::xls(biff::workbook(biff::defaultXfs() + biff::sst({text}), {{0, QStringLiteral("Sheet1"), cells}}));
}

QList<ZipEntry> amplifyingXlsx() { return repeatedSharedString(QString(32767, QChar(u'长')), 30000); }
QByteArray amplifyingXls() { return repeatedSstXls(QString(32767, QChar(u'长')), 60000); }
QList<ZipEntry> amplifyingSmallXlsx() { return repeatedSharedString(QString(600, QChar(u'长')), 280000, false); }

// ---- compound files -------------------------------------------------------------------------

namespace {

constexpr std::uint32_t kFree = 0xFFFFFFFF;
constexpr std::uint32_t kEnd = 0xFFFFFFFE;
constexpr std::uint32_t kFatSector = 0xFFFFFFFD;

void put16(QByteArray &b, int at, std::uint16_t v)
{
    b[at] = char(v & 0xFF);
    b[at + 1] = char(v >> 8);
}
void put32(QByteArray &b, int at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = char((v >> (8 * i)) & 0xFF);
}
int ceilDiv(int a, int b) { return (a + b - 1) / b; }

} // namespace

CompoundLayout compoundFile(const QList<std::pair<QString, QByteArray>> &streams)
{
    const int n = int(streams.size());
    // Mini stream: the small streams, each in whole 64-byte pieces.
    QByteArray mini;
    QList<std::uint32_t> starts(n, kEnd);
    QList<std::uint32_t> miniFat;
    for (int i = 0; i < n; ++i) {
        const QByteArray &data = streams[i].second;
        if (data.size() >= 4096 || data.isEmpty())
            continue;
        const int first = int(mini.size() / 64);
        const int pieces = ceilDiv(int(data.size()), 64);
        starts[i] = std::uint32_t(first);
        for (int k = 0; k < pieces; ++k)
            miniFat.append(k + 1 < pieces ? std::uint32_t(first + k + 1) : kEnd);
        mini += data;
        mini += QByteArray(pieces * 64 - data.size(), '\0');
    }
    const int miniSectors = ceilDiv(int(mini.size()), 512);
    const int miniFatSectors = ceilDiv(int(miniFat.size()), 128);
    const int dirSectors = ceilDiv(n + 1, 4);
    int dataSectors = 0;
    for (const auto &s : streams) {
        if (s.second.size() >= 4096)
            dataSectors += ceilDiv(int(s.second.size()), 512);
    }
    int fatSectors = 1;
    while (fatSectors * 128 < fatSectors + dirSectors + miniFatSectors + miniSectors + dataSectors)
        ++fatSectors;
    const int total = fatSectors + dirSectors + miniFatSectors + miniSectors + dataSectors;

    QList<std::uint32_t> fat(fatSectors * 128, kFree);
    int next = 0;
    auto allocate = [&](int count) -> std::uint32_t {
        if (count == 0)
            return kEnd;
        const int first = next;
        for (int k = 0; k < count; ++k)
            fat[first + k] = k + 1 < count ? std::uint32_t(first + k + 1) : kEnd;
        next += count;
        return std::uint32_t(first);
    };
    for (int k = 0; k < fatSectors; ++k)
        fat[next++] = kFatSector;
    const std::uint32_t dirStart = allocate(dirSectors);
    const std::uint32_t miniFatStart = allocate(miniFatSectors);
    const std::uint32_t miniStart = allocate(miniSectors);
    for (int i = 0; i < n; ++i) {
        if (streams[i].second.size() >= 4096)
            starts[i] = allocate(ceilDiv(int(streams[i].second.size()), 512));
    }

    QByteArray out(512 * (1 + total), '\0');
    // Header.
    const unsigned char sig[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::memcpy(out.data(), sig, 8);
    put16(out, 0x18, 0x3E);
    put16(out, 0x1A, 3);
    put16(out, 0x1C, 0xFFFE);
    put16(out, 0x1E, 9);
    put16(out, 0x20, 6);
    put32(out, 0x2C, std::uint32_t(fatSectors));
    put32(out, 0x30, dirStart);
    put32(out, 0x38, 4096);
    put32(out, 0x3C, miniFatSectors ? miniFatStart : kEnd);
    put32(out, 0x40, std::uint32_t(miniFatSectors));
    put32(out, 0x44, kEnd);
    put32(out, 0x48, 0);
    for (int k = 0; k < 109; ++k)
        put32(out, 0x4C + 4 * k, k < fatSectors ? std::uint32_t(k) : kFree);
    auto sectorOffset = [](std::uint32_t s) { return int(512 * (s + 1)); };
    // Chain table.
    for (int k = 0; k < fat.size(); ++k)
        put32(out, sectorOffset(std::uint32_t(k / 128)) + 4 * (k % 128), fat[k]);
    // Directory: the root, then the streams as a chain of right siblings.
    auto entry = [&](int index, const QString &name, int type, std::uint32_t child, std::uint32_t right,
                     std::uint32_t start, std::uint32_t size) {
        const int at = sectorOffset(dirStart + std::uint32_t(index / 4)) + 128 * (index % 4);
        for (int c = 0; c < name.size() && c < 31; ++c)
            put16(out, at + 2 * c, name[c].unicode());
        put16(out, at + 0x40, std::uint16_t(2 * (std::min<int>(int(name.size()), 31) + 1)));
        out[at + 0x42] = char(type);
        out[at + 0x43] = 1; // black
        put32(out, at + 0x44, kFree);
        put32(out, at + 0x48, right);
        put32(out, at + 0x4C, child);
        put32(out, at + 0x74, start);
        put32(out, at + 0x78, size);
    };
    entry(0, QStringLiteral("Root Entry"), 5, n > 0 ? 1 : kFree, kFree, mini.isEmpty() ? kEnd : miniStart,
          std::uint32_t(mini.size()));
    for (int i = 0; i < n; ++i)
        entry(i + 1, streams[i].first, 2, kFree, i + 1 < n ? std::uint32_t(i + 2) : kFree, starts[i],
              std::uint32_t(streams[i].second.size()));
    for (int k = n + 1; k < dirSectors * 4; ++k) {
        const int at = sectorOffset(dirStart + std::uint32_t(k / 4)) + 128 * (k % 4);
        put32(out, at + 0x44, kFree);
        put32(out, at + 0x48, kFree);
        put32(out, at + 0x4C, kFree);
    }
    // Mini chain table and mini stream.
    for (int k = 0; k < miniFatSectors * 128; ++k)
        put32(out, sectorOffset(miniFatStart) + 4 * k, k < miniFat.size() ? miniFat[k] : kFree);
    if (!mini.isEmpty())
        std::memcpy(out.data() + sectorOffset(miniStart), mini.constData(), std::size_t(mini.size()));
    // Large streams.
    for (int i = 0; i < n; ++i) {
        const QByteArray &data = streams[i].second;
        if (data.size() >= 4096)
            std::memcpy(out.data() + sectorOffset(starts[i]), data.constData(), std::size_t(data.size()));
    }
    return {out, starts, 512};
}

// ---- BIFF records ---------------------------------------------------------------------------

namespace biff {

QByteArray u16(std::uint16_t v)
{
    QByteArray b(2, '\0');
    put16(b, 0, v);
    return b;
}

QByteArray u32(std::uint32_t v)
{
    QByteArray b(4, '\0');
    put32(b, 0, v);
    return b;
}

QByteArray f64(double v)
{
    std::uint64_t bits;
    std::memcpy(&bits, &v, 8);
    QByteArray b(8, '\0');
    for (int i = 0; i < 8; ++i)
        b[i] = char((bits >> (8 * i)) & 0xFF);
    return b;
}

QByteArray record(std::uint16_t type, const QByteArray &data) { return u16(type) + u16(std::uint16_t(data.size())) + data; }

QByteArray bof(std::uint16_t substream)
{
    return record(0x0809, u16(0x0600) + u16(substream) + u16(0x0DBB) + u16(0x07CC) + u32(0x000100C1) + u32(0x00000406));
}

QByteArray eof() { return record(0x000A, QByteArray()); }

namespace {

bool compressible(const QString &s)
{
    for (QChar c : s) {
        if (c.unicode() > 0xFF)
            return false;
    }
    return true;
}

QByteArray characters(const QString &s, bool wide)
{
    QByteArray b;
    for (QChar c : s)
        b += wide ? u16(c.unicode()) : QByteArray(1, char(c.unicode()));
    return b;
}

QByteArray cell(int row, int col, int xf) { return u16(std::uint16_t(row)) + u16(std::uint16_t(col)) + u16(std::uint16_t(xf)); }

} // namespace

QByteArray unicode(const QString &s)
{
    const bool wide = !compressible(s);
    return u16(std::uint16_t(s.size())) + QByteArray(1, char(wide ? 1 : 0)) + characters(s, wide);
}

QByteArray sst(const QStringList &strings, int maxData)
{
    QByteArray out;
    QByteArray current = u32(std::uint32_t(strings.size())) + u32(std::uint32_t(strings.size()));
    std::uint16_t type = 0x00FC;
    auto flush = [&] {
        out += record(type, current);
        current.clear();
        type = 0x003C;
    };
    for (const QString &s : strings) {
        const bool wide = !compressible(s);
        // A string's header is never split: it moves to the next record whole.
        if (current.size() + 3 > maxData)
            flush();
        current += u16(std::uint16_t(s.size())) + QByteArray(1, char(wide ? 1 : 0));
        int done = 0;
        while (done < s.size()) {
            const int room = (maxData - int(current.size())) / (wide ? 2 : 1);
            if (room <= 0) {
                flush();
                current += QByteArray(1, char(wide ? 1 : 0)); // the continued characters' option byte
                continue;
            }
            const int take = std::min<int>(room, int(s.size()) - done);
            current += characters(s.mid(done, take), wide);
            done += take;
        }
    }
    flush();
    return out;
}

QByteArray labelSst(int row, int col, int xf, std::uint32_t index) { return record(0x00FD, cell(row, col, xf) + u32(index)); }
QByteArray label(int row, int col, int xf, const QString &text) { return record(0x0204, cell(row, col, xf) + unicode(text)); }
QByteArray number(int row, int col, int xf, double value) { return record(0x0203, cell(row, col, xf) + f64(value)); }
QByteArray rk(int row, int col, int xf, std::uint32_t value) { return record(0x027E, cell(row, col, xf) + u32(value)); }

QByteArray boolErr(int row, int col, int xf, int value, bool isError)
{
    return record(0x0205, cell(row, col, xf) + QByteArray(1, char(value)) + QByteArray(1, char(isError ? 1 : 0)));
}

QByteArray formula(int row, int col, int xf, double value)
{
    // The parsed expression (ptgInt 1) is never read; the cached result is what counts.
    return record(0x0006, cell(row, col, xf) + f64(value) + u16(0) + u32(0) + u16(3) + QByteArray("\x1E\x01\x00", 3));
}

QByteArray formulaSpecial(int row, int col, int xf, int kind, int value)
{
    QByteArray result(8, '\0');
    result[0] = char(kind);
    result[2] = char(value);
    result[6] = char(0xFF);
    result[7] = char(0xFF);
    return record(0x0006, cell(row, col, xf) + result + u16(0) + u32(0) + u16(3) + QByteArray("\x1E\x01\x00", 3));
}

QByteArray string(const QString &text) { return record(0x0207, unicode(text)); }
QByteArray format(int index, const QString &code) { return record(0x041E, u16(std::uint16_t(index)) + unicode(code)); }
QByteArray xf(int formatIndex) { return record(0x00E0, u16(0) + u16(std::uint16_t(formatIndex)) + QByteArray(16, '\0')); }

QByteArray defaultXfs()
{
    QByteArray b;
    for (int i = 0; i < 16; ++i)
        b += xf(0);
    return b;
}

QByteArray workbook(const QByteArray &globals, const QList<Sheet> &sheets)
{
    // BOUNDSHEET: offset, visibility, type, name (8-bit length, option byte, characters).
    auto boundSheet = [](std::uint32_t offset, const Sheet &s) {
        const bool wide = !compressible(s.name);
        return record(0x0085, u32(offset) + QByteArray(1, char(s.visibility)) + QByteArray(1, char(s.type))
                                  + QByteArray(1, char(s.name.size())) + QByteArray(1, char(wide ? 1 : 0))
                                  + characters(s.name, wide));
    };
    qsizetype globalsSize = bof(0x0005).size() + globals.size() + eof().size();
    for (const Sheet &s : sheets)
        globalsSize += boundSheet(0, s).size();
    QByteArray out = bof(0x0005) + globals;
    qsizetype offset = globalsSize;
    QByteArray bodies;
    for (const Sheet &s : sheets) {
        out += boundSheet(std::uint32_t(offset), s);
        const QByteArray body = bof(s.type == 2 ? 0x0020 : 0x0010) + s.records + eof();
        bodies += body;
        offset += body.size();
    }
    out += eof();
    return out + bodies;
}

QByteArray xls(const QByteArray &workbookStream, const QString &streamName)
{
    return compoundFile({{streamName, workbookStream}}).bytes;
}

} // namespace biff

} // namespace fixtures
