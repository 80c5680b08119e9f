// Reading .xlsx workbooks: files from a real writer, hand-made packages that take the format's
// less common turns, and hostile archives.
#include "workbook.h"
#include "codec.h"
#include "readahead.h"
#include "xlsxreader.h"
#include "workbook_fixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>
#include <xlsxwriter.h>
#include <zip.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <tuple>

using fixtures::ZipEntry;

namespace {

using fixtures::expectCells;

// Prefix of the transitional relationship types; rel() appends worksheet, chartsheet and so on to
// it.
const QByteArray kRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

// Wraps relationship elements in a complete .rels document.
QByteArray rels(const QByteArray &body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Relationships "
           "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
           + body + "</Relationships>";
}

QByteArray rel(const char *id, const QByteArray &type, const QByteArray &target)
{
    return "<Relationship Id=\"" + QByteArray(id) + "\" Type=\"" + type + "\" Target=\"" + target + "\"/>";
}

// Replaces the data of the first entry with that name, or appends a new entry when none matches.
// The list is taken by value, so the caller's list is left unchanged.
QList<ZipEntry> withEntry(QList<ZipEntry> entries, const QString &name, const QByteArray &data)
{
    for (ZipEntry &e : entries) {
        if (e.name == name) {
            e.data = data;
            return entries;
        }
    }
    entries.append({name, data});
    return entries;
}

// Removes every entry with that name; an absent name leaves the list as it was.
QList<ZipEntry> withoutEntry(QList<ZipEntry> entries, const QString &name)
{
    entries.removeIf([&](const ZipEntry &e) { return e.name == name; });
    return entries;
}

class WorkbookXlsx : public testing::Test
{
protected:
    QString path(const QString &name) const { return dir.filePath(name); }
    // Writes a zip of the entries under the given name in the temporary directory and returns its
    // path, reporting a failed write.
    QString zip(const QString &name, const QList<ZipEntry> &entries)
    {
        const QString p = path(name);
        EXPECT_TRUE(fixtures::writeZip(p, entries));
        return p;
    }
    QTemporaryDir dir;
};

} // namespace

TEST_F(WorkbookXlsx, CellTextsFromARealWriter)
{
    const QString file = path(QStringLiteral("writer.xlsx"));
    // QFile::encodeName gives libxlsxwriter the path in the local 8-bit encoding.
    lxw_workbook *book = workbook_new(QFile::encodeName(file).constData());
    lxw_worksheet *hidden = workbook_add_worksheet(book, "题库");
    lxw_worksheet *other = workbook_add_worksheet(book, "Other");
    lxw_format *date = workbook_add_format(book);
    format_set_num_format(date, "yyyy-mm-dd");
    lxw_format *dateTime = workbook_add_format(book);
    format_set_num_format(dateTime, "yyyy-mm-dd hh:mm:ss");
    lxw_format *time = workbook_add_format(book);
    format_set_num_format(time, "hh:mm");
    lxw_format *builtinDate = workbook_add_format(book);
    format_set_num_format_index(builtinDate, 14);
    lxw_format *chineseDate = workbook_add_format(book);
    format_set_num_format(chineseDate, "yyyy\"年\"m\"月\"d\"日\"");
    lxw_format *twoPlaces = workbook_add_format(book);
    format_set_num_format(twoPlaces, "0.00");

    lxw_worksheet *s = hidden; // the first sheet, hidden: it is still the one read
    worksheet_write_string(s, 0, 0, "题目", nullptr);
    worksheet_write_string(s, 0, 1, "答案", nullptr);
    worksheet_write_string(s, 1, 0, "  前后空格  ", nullptr);
    worksheet_write_string(s, 1, 1, "AC", nullptr);
    worksheet_write_string(s, 2, 0, "第一行\n第二行", nullptr);
    worksheet_write_number(s, 2, 1, 12, nullptr);
    worksheet_write_number(s, 3, 0, 2.5, nullptr);
    // 1e20 must come back as full digits, not in exponent form.
    worksheet_write_number(s, 3, 1, 1e20, nullptr);
    // 0.1 + 0.2 is 0.30000000000000004 as a double, and the expected text is 0.3.
    worksheet_write_number(s, 4, 0, 0.1 + 0.2, nullptr);
    worksheet_write_number(s, 4, 1, 3.14159, twoPlaces); // a number format shows digits, not a date
    worksheet_write_boolean(s, 5, 0, 1, nullptr);
    worksheet_write_boolean(s, 5, 1, 0, nullptr);
    worksheet_write_number(s, 6, 0, 44198, date);
    // 44198 + 0.5 + 45 / 86400 is noon plus 45 seconds on 2021-01-02, shown as 2021-01-02
    // 12:00:45.
    worksheet_write_number(s, 6, 1, 44198 + 0.5 + 45.0 / 86400, dateTime);
    // 0.75 of a day is 18:00. The expected 18:00:00 shows seconds even though the format code has
    // none.
    worksheet_write_number(s, 7, 0, 0.75, time);
    // Built-in format 14 is a date, so 44198 shows as 2021-01-02 with no format code stored in the
    // file.
    worksheet_write_number(s, 7, 1, 44198, builtinDate);
    // The formulas are written with their results 2 and ab, and those results are what is read.
    worksheet_write_formula_num(s, 8, 0, "=1+1", nullptr, 2);
    worksheet_write_formula_str(s, 8, 1, "=\"a\"&\"b\"", nullptr, "ab");
    worksheet_write_string(s, 9, 0, "x", nullptr);
    // Column C is never read, so row 10 holds only x in the columns that are read.
    worksheet_write_string(s, 9, 2, "C列不读", nullptr);
    worksheet_write_number(s, 10, 0, 44198, chineseDate);
    char rich1[] = "富";
    char rich2[] = "文本";
    lxw_rich_string_tuple bold = {nullptr, rich1};
    lxw_rich_string_tuple plain = {nullptr, rich2};
    lxw_rich_string_tuple *runs[] = {&bold, &plain, nullptr};
    // The two runs of the rich string come back joined as one text.
    worksheet_write_rich_string(s, 10, 1, runs, nullptr);
    worksheet_write_string(other, 1, 0, "第二个工作表", nullptr);
    // The other sheet is made active and the first is hidden; neither change alters which sheet is
    // read.
    worksheet_activate(other);
    worksheet_hide(hidden);
    ASSERT_EQ(workbook_close(book), LXW_NO_ERROR);

    expectCells(file, {
                          {1, 1, "题目"},
                          {1, 2, "答案"},
                          {2, 1, "  前后空格  "},
                          {2, 2, "AC"},
                          {3, 1, "第一行\n第二行"},
                          {3, 2, "12"},
                          {4, 1, "2.5"},
                          {4, 2, "100000000000000000000"},
                          {5, 1, "0.3"},
                          {5, 2, "3.14159"},
                          {6, 1, "TRUE"},
                          {6, 2, "FALSE"},
                          {7, 1, "2021-01-02"},
                          {7, 2, "2021-01-02 12:00:45"},
                          {8, 1, "18:00:00"},
                          {8, 2, "2021-01-02"},
                          {9, 1, "2"},
                          {9, 2, "ab"},
                          {10, 1, "x"},
                          {11, 1, "2021-01-02"},
                          {11, 2, "富文本"},
                      });
    Workbook w;
    ASSERT_TRUE(w.open(file));
    // Rows count only when they have text in A or B, and row 11 is the last such row.
    EXPECT_EQ(w.lastRow(), 11);
}

TEST_F(WorkbookXlsx, FirstWorksheetInWorkbookOrder)
{
    // The workbook lists a chart sheet, then a hidden worksheet stored as sheet2.xml, then
    // sheet1.xml: the hidden one is the first worksheet.
    QList<ZipEntry> entries = fixtures::package(fixtures::sheetXml("<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>sheet1</t></is></c></row>"));
    // The relationships map rId1 to sheet1.xml, rId2 to sheet2.xml and rId3 to a chart sheet. The
    // order of the sheet list decides which worksheet comes first, not the part names or sheetId.
    entries = withEntry(entries, QStringLiteral("xl/workbook.xml"),
                        "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
                        "<sheet name=\"图表\" sheetId=\"3\" r:id=\"rId3\"/>"
                        "<sheet name=\"隐藏\" sheetId=\"2\" state=\"hidden\" r:id=\"rId2\"/>"
                        "<sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>");
    entries = withEntry(entries, QStringLiteral("xl/_rels/workbook.xml.rels"),
                        rels(rel("rId1", kRel + "worksheet", "worksheets/sheet1.xml")
                             + rel("rId2", kRel + "worksheet", "worksheets/sheet2.xml")
                             + rel("rId3", kRel + "chartsheet", "chartsheets/sheet1.xml")));
    entries.append({QStringLiteral("xl/worksheets/sheet2.xml"),
                    fixtures::sheetXml("<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>sheet2</t></is></c></row>")});
    entries.append({QStringLiteral("xl/chartsheets/sheet1.xml"), "<chartsheet/>"});
    // Only sheet2's A2 is expected: the chart sheet listed first is skipped, and sheet1.xml is not
    // read.
    expectCells(zip(QStringLiteral("order.xlsx"), entries), {{2, 1, "sheet2"}});

    // Only chart sheets: readable, nothing in it.
    QList<ZipEntry> charts = withEntry(entries, QStringLiteral("xl/workbook.xml"),
                                       "<workbook xmlns:r=\"r\"><sheets><sheet r:id=\"rId3\"/></sheets></workbook>");
    // A list naming only the chart sheet opens with no rows, whereas an empty sheet list fails, as
    // nosheets.xlsx shows below.
    Workbook w;
    EXPECT_TRUE(w.open(zip(QStringLiteral("charts.xlsx"), charts)));
    EXPECT_EQ(w.lastRow(), 0);
}

TEST_F(WorkbookXlsx, StrictPackageWithOddNames)
{
    // Strict namespaces, unusual prefixes, part names that differ from the references in letter
    // case and slashes, an absolute target, and the workbook part somewhere else.
    const QByteArray strictRel = "http://purl.oclc.org/ooxml/officeDocument/relationships/";
    // /Book/Main.xml matches the entry BOOK/main.XML only when names are compared without regard
    // to case, and the rels and sheet entries use backslashes for slashes. ../book/./Strings.xml,
    // resolved from Book/, gives book/Strings.xml, which matches book/strings.xml.
    const QList<ZipEntry> entries{
        {QStringLiteral("_rels/.rels"), rels(rel("R1", strictRel + "officeDocument", "/Book/Main.xml"))},
        {QStringLiteral("BOOK/main.XML"),
         "<?xml version=\"1.0\"?><s:workbook xmlns:s=\"http://purl.oclc.org/ooxml/spreadsheetml/main\" "
         "xmlns:rel=\"http://purl.oclc.org/ooxml/officeDocument/relationships\"><s:sheets>"
         "<s:sheet name=\"A\" sheetId=\"1\" rel:id=\"R7\"/></s:sheets></s:workbook>"},
        {QStringLiteral("book\\_rels\\main.xml.rels"),
         rels(rel("R7", strictRel + "worksheet", "/book/Sheets/One.xml")
              + rel("R8", strictRel + "sharedStrings", "../book/./Strings.xml"))},
        {QStringLiteral("Book\\Sheets\\ONE.xml"),
         "<s:worksheet xmlns:s=\"http://purl.oclc.org/ooxml/spreadsheetml/main\"><s:sheetData>"
         "<s:row r=\"2\"><s:c r=\"a2\" t=\"s\"><s:v>0</s:v></s:c><s:c r=\"b2\"><s:v>7</s:v></s:c></s:row>"
         "</s:sheetData></s:worksheet>"},
        {QStringLiteral("book/strings.xml"),
         "<x:sst xmlns:x=\"http://purl.oclc.org/ooxml/spreadsheetml/main\"><x:si><x:t>严格</x:t></x:si></x:sst>"},
    };
    // The lower-case references a2 and b2 are accepted.
    expectCells(zip(QStringLiteral("strict.xlsx"), entries), {{2, 1, "严格"}, {2, 2, "7"}});

    // Without the package relationships the usual workbook part is taken.
    const QList<ZipEntry> bare = withoutEntry(fixtures::package(fixtures::sheetXml("<row r=\"2\"><c r=\"B2\"><v>5</v></c></row>")),
                                              QStringLiteral("_rels/.rels"));
    expectCells(zip(QStringLiteral("bare.xlsx"), bare), {{2, 2, "5"}});
}

TEST_F(WorkbookXlsx, SharedStrings)
{
    // The strings by index are: 0 plain, 1 two preserved spaces, 2 empty, 3 rich runs with a
    // phonetic run, 4 _xHHHH_ escapes, 5 character references, 6 CDATA, and 7 a CR LF line end.
    const QByteArray strings = fixtures::sharedStringsXml(
        "<si><t>plain</t></si>"
        "<si><t xml:space=\"preserve\">  </t></si>"
        "<si><t/></si>"
        "<si><t>前</t><r><rPr><b/></rPr><t>富</t></r><r><t xml:space=\"preserve\"> 文本</t></r>"
        "<rPh sb=\"0\" eb=\"1\"><t>ふりがな</t></rPh><phoneticPr fontId=\"1\"/></si>"
        "<si><t>a_x000D_b_x4E2D__x005F_x0041__xD83D__xDE00_</t></si>"
        "<si><t>&lt;&amp;&gt;&#x4E2D;</t></si>"
        "<si><t><![CDATA[<cdata & text>]]></t></si>"
        "<si><t>line1\r\nline2</t></si>");
    QByteArray rows;
    // Rows 2 to 9 put string i in A. B takes string 0, except row 2, where index 99 names no
    // string and leaves B2 empty.
    for (int i = 0; i < 8; ++i)
        rows += "<row r=\"" + QByteArray::number(i + 2) + "\"><c r=\"A" + QByteArray::number(i + 2) + "\" t=\"s\"><v>"
                + QByteArray::number(i) + "</v></c><c r=\"B" + QByteArray::number(i + 2) + "\" t=\"s\"><v>"
                + QByteArray::number(i == 0 ? 99 : 0) + "</v></c></row>"; // 99: no such string
    // A cell set twice, the second time to the empty string, is cleared; a last row of empty
    // strings holds nothing.
    rows += "<row r=\"10\"><c r=\"A10\" t=\"s\"><v>0</v></c><c r=\"A10\" t=\"s\"><v>2</v></c>"
            "<c r=\"B10\" t=\"s\"><v>0</v></c></row><row r=\"11\"><c r=\"B11\" t=\"s\"><v>2</v></c></row>";
    const QString file = zip(QStringLiteral("strings.xlsx"), fixtures::package(fixtures::sheetXml(rows), strings));
    Workbook w;
    ASSERT_TRUE(w.open(file));
    // A10 is cleared but B10 keeps its text, and B11 holds only an empty string, so the last row
    // is 10.
    EXPECT_EQ(w.lastRow(), 10);
    EXPECT_EQ(w.sheetLastRow(0), 10);
    // String 2 leaves A4 empty, and the phonetic run is dropped from string 3. In string 4,
    // _x000D_ gives CR and _x4E2D_ gives 中. _x005F_ turns into an underscore, so the _x0041_ after
    // it stays literal, and the two surrogate escapes join into one four-byte character. The CR LF
    // of string 7 reads as LF.
    expectCells(file,
                {
                    {2, 1, "plain"},
                    {3, 1, "  "},
                    {3, 2, "plain"},
                    {4, 2, "plain"},
                    {5, 1, "前富 文本"},
                    {5, 2, "plain"},
                    {6, 1, "a\rb中_x0041_\xF0\x9F\x98\x80"},
                    {6, 2, "plain"},
                    {7, 1, "<&>中"},
                    {7, 2, "plain"},
                    {8, 1, "<cdata & text>"},
                    {8, 2, "plain"},
                    {9, 1, "line1\nline2"},
                    {9, 2, "plain"},
                    {10, 2, "plain"},
                });
}

TEST_F(WorkbookXlsx, CellKinds)
{
    // Number formats: xf 1 is a built-in date, xf 2 a custom date-time, xf 3 a plain number.
    const QByteArray styles = fixtures::stylesXml(
        {0, 14, 164, 2}, "<numFmt numFmtId=\"164\" formatCode=\"yyyy/mm/dd\\ hh:mm\"/>");
    // A3's formula has no cached value and stays empty, t=d keeps its ISO text, and t=n keeps the
    // text abc. Row 6's unreferenced cells fall in A, B and C in turn, and the row without r
    // follows row 6. In row 11 the second A11 wins. In row 12 only B12 lands in A or B, and as t=s
    // with no shared strings it gives nothing.
    const QByteArray rows =
        "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>行</t><r><t>内</t></r><rPh><t>x</t></rPh></is></c>"
        "<c r=\"B2\" t=\"str\"><f>A1</f><v>公式</v></c></row>"
        "<row r=\"3\"><c r=\"A3\" t=\"str\"><f>A1</f></c><c r=\"B3\" t=\"e\"><f>1/0</f><v>#DIV/0!</v></c></row>"
        "<row r=\"4\"><c r=\"A4\" t=\"d\"><v>2021-01-01T10:10:10</v></c><c r=\"B4\" t=\"b\"><v>1</v></c></row>"
        "<row r=\"5\"><c r=\"A5\"><v>1.5E3</v></c><c r=\"B5\" t=\"n\"><v>abc</v></c></row>"
        "<row r=\"6\"><c><v>6</v></c><c><v>66</v></c><c><v>666</v></c></row>" // no references: A, B, C
        "<row><c r=\"b7\"><v>7</v></c></row>"                                 // no row number: row 7
        "<row r=\"8\"><c r=\"$A$8\" s=\"1\"><v>44198</v></c><c r=\"B8\" s=\"2\"><v>44198.25</v></c></row>"
        "<row r=\"9\"><c r=\"A9\" s=\"3\"><v>44198</v></c><c r=\"B9\" s=\"99\"><v>44198</v></c></row>"
        "<row r=\"10\"><c r=\"A10\" s=\"\"><v>10</v></c><c r=\"C10\"><v>not read</v></c></row>"
        "<row r=\"11\"><c r=\"A11\"><v>first</v></c><c r=\"A11\" t=\"inlineStr\"><is><t>second</t></is></c></row>"
        "<row r=\"12\"><c r=\"A2000000\"><v>1</v></c><c r=\"XFD12\"><v>1</v></c><c r=\"A0\"><v>1</v></c>"
        "<c r=\"B12\" t=\"s\"><v>0</v></c></row>"                                // no shared strings at all
        "<row r=\"13\"><c r=\"A13\"><v/></c><c r=\"B13\" t=\"inlineStr\"/></row>"
        "<row r=\"14\"><c r=\"A14\" t=\"str\"><v>x_x0041_</v></c><c r=\"B14\"><is><t>无类型</t></is></c></row>";
    // 44198.25 under XF 2 shows as 2021-01-02 06:00:00, in the reader's own form rather than the
    // file's code. Format id 2, along with s=99 and s="", leaves 44198 and 10 as plain numbers,
    // and _x0041_ in a t=str value becomes A.
    expectCells(zip(QStringLiteral("kinds.xlsx"), fixtures::package(fixtures::sheetXml(rows), QByteArray(), styles)),
                {
                    {2, 1, "行内"},
                    {2, 2, "公式"},
                    {3, 2, "#DIV/0!"},
                    {4, 1, "2021-01-01T10:10:10"},
                    {4, 2, "TRUE"},
                    {5, 1, "1500"},
                    {5, 2, "abc"},
                    {6, 1, "6"},
                    {6, 2, "66"},
                    {7, 2, "7"},
                    {8, 1, "2021-01-02"},
                    {8, 2, "2021-01-02 06:00:00"},
                    {9, 1, "44198"},
                    {9, 2, "44198"},
                    {10, 1, "10"},
                    {11, 1, "second"},
                    {14, 1, "xA"},
                    {14, 2, "无类型"}, // an inline string that forgot its type
                });
}

TEST_F(WorkbookXlsx, Date1904)
{
    // With true passed to package(), 42736 in the date-formatted A2 shows as 2021-01-02, 1462 days
    // later than it would in the 1900 system, while B2 keeps the serial.
    const QByteArray styles = fixtures::stylesXml({0, 14});
    const QList<ZipEntry> entries =
        fixtures::package(fixtures::sheetXml("<row r=\"2\"><c r=\"A2\" s=\"1\"><v>42736</v></c><c r=\"B2\"><v>42736</v></c></row>"),
                          QByteArray(), styles, true);
    expectCells(zip(QStringLiteral("1904.xlsx"), entries), {{2, 1, "2021-01-02"}, {2, 2, "42736"}});
}

TEST_F(WorkbookXlsx, HostileArchives)
{
    const QList<ZipEntry> good = fixtures::package(fixtures::sheetXml("<row r=\"2\"><c r=\"A2\"><v>1</v></c></row>"));
    const QString goodPath = zip(QStringLiteral("good.xlsx"), good);
    QFile goodFile(goodPath);
    ASSERT_TRUE(goodFile.open(QIODevice::ReadOnly));
    const QByteArray goodBytes = goodFile.readAll();

    // A stored entry whose bytes changed after its checksum was taken.
    QList<ZipEntry> storedGood = good;
    // Stored entries keep the sheet's bytes uncompressed in the file, so its text can be found and
    // changed directly.
    for (ZipEntry &e : storedGood)
        e.stored = true;
    QFile stored(zip(QStringLiteral("stored.xlsx"), storedGood));
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    QByteArray badChecksum = stored.readAll();
    const qsizetype valueAt = badChecksum.indexOf("<v>1</v>");
    ASSERT_GT(valueAt, 0);
    // Changing <v>1</v> to <v>2</v> leaves the recorded CRC-32 stale, so reading the entry must
    // fail.
    badChecksum[valueAt + 3] = '2';

    // The worksheet's deflated entry with its checksum, its bytes or its length spoiled.
    const QByteArray sheetName("xl/worksheets/sheet1.xml");
    // Finds the sheet's local header, whose name starts 30 bytes in, and its central header, whose
    // name starts 46 bytes in, then lets spoil change a copy of the good bytes. Method 8 at local
    // + 8 confirms that the entry is deflated.
    const auto spoilSheet = [&](const std::function<void(QByteArray &, qsizetype local, qsizetype central)> &spoil) {
        QByteArray bytes = goodBytes;
        const auto header = [&](const char *signature, qsizetype nameAt) {
            for (qsizetype at = bytes.indexOf(signature); at >= 0; at = bytes.indexOf(signature, at + 1)) {
                if (bytes.mid(at + nameAt, sheetName.size()) == sheetName)
                    return at;
            }
            return qsizetype(-1);
        };
        const qsizetype local = header("PK\x03\x04", 30), central = header("PK\x01\x02", 46);
        EXPECT_TRUE(local >= 0 && central >= 0 && bytes[local + 8] == 8); // deflated
        if (local >= 0 && central >= 0)
            spoil(bytes, local, central);
        return bytes;
    };
    const QByteArray deflatedChecksum = spoilSheet([](QByteArray &b, qsizetype local, qsizetype central) {
        // The CRC-32 sits at offset 14 of the local header and 16 of the central one. Flipping the
        // same bit in both keeps the headers in agreement while the data no longer matches.
        b[local + 14] = char(b[local + 14] ^ 1);
        b[central + 16] = char(b[central + 16] ^ 1);
    });
    const QByteArray deflatedBytes = spoilSheet([&](QByteArray &b, qsizetype local, qsizetype) {
        // The data begins after the 30-byte local header, the name and the extra field, whose
        // length is at offset 28. The compressed size is at offset 18, and the bytes from one
        // third to one half of it are inverted.
        const qsizetype data = local + 30 + sheetName.size() + qFromLittleEndian<quint16>(b.constData() + local + 28);
        const quint32 size = qFromLittleEndian<quint32>(b.constData() + local + 18);
        for (quint32 i = size / 3; i < size / 2; ++i)
            b[data + i] = char(~b[data + i]);
    });
    const QByteArray deflatedCut = spoilSheet([](QByteArray &b, qsizetype local, qsizetype central) {
        // Halving the compressed size, at local + 18 and central + 20, ends the deflate data
        // early.
        const quint32 half = qFromLittleEndian<quint32>(b.constData() + local + 18) / 2;
        qToLittleEndian(half, b.data() + local + 18);
        qToLittleEndian(half, b.data() + central + 20);
    });

    // An end-of-central-directory record of 22 bytes with every count zero makes an archive with
    // no entries.
    QByteArray emptyZip("PK\x05\x06", 4);
    emptyZip += QByteArray(18, '\0');

    // Every case must fail as Damaged: files that are no zip at all, cut or empty archives,
    // entries that fail their checks, a package missing a needed part or sheet, malformed XML, and
    // sheets declaring a document type with entities or an external file.
    struct Case {
        const char *name;
        QByteArray bytes;        // the file as it is, when there are no entries
        QList<ZipEntry> entries; // else a zip archive of them
        WorkbookError error;
    } cases[] = {
        {"text.xlsx", "just some text, not a workbook\n", {}, WorkbookError::Damaged},
        {"page.xlsx", "<!DOCTYPE html><html><body><table></table></body></html>", {}, WorkbookError::Damaged},
        {"image.xlsx", QByteArray("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16), {}, WorkbookError::Damaged},
        {"list.xlsx", "题目,答案\n甲,A\n", {}, WorkbookError::Damaged},
        {"empty.xlsx", QByteArray(), {}, WorkbookError::Damaged},
        {"cut.xlsx", goodBytes.left(goodBytes.size() / 2), {}, WorkbookError::Damaged},
        {"headonly.xlsx", goodBytes.left(30), {}, WorkbookError::Damaged},
        {"emptyzip.xlsx", emptyZip, {}, WorkbookError::Damaged},
        {"checksum.xlsx", badChecksum, {}, WorkbookError::Damaged},
        {"deflatedchecksum.xlsx", deflatedChecksum, {}, WorkbookError::Damaged},
        {"deflatedbytes.xlsx", deflatedBytes, {}, WorkbookError::Damaged},
        {"deflatedcut.xlsx", deflatedCut, {}, WorkbookError::Damaged},
        {"noworkbook.xlsx", {}, withoutEntry(good, QStringLiteral("xl/workbook.xml")), WorkbookError::Damaged},
        {"nosheetpart.xlsx", {}, withoutEntry(good, QStringLiteral("xl/worksheets/sheet1.xml")), WorkbookError::Damaged},
        {"norels.xlsx", {}, withoutEntry(good, QStringLiteral("xl/_rels/workbook.xml.rels")), WorkbookError::Damaged},
        {"nosheets.xlsx", {}, withEntry(good, QStringLiteral("xl/workbook.xml"), "<workbook><sheets/></workbook>"), WorkbookError::Damaged},
        {"danglingid.xlsx", {}, withEntry(good, QStringLiteral("xl/workbook.xml"), "<workbook><sheets><sheet r:id=\"rId9\"/></sheets></workbook>"), WorkbookError::Damaged},
        {"badxml.xlsx", {}, withEntry(good, QStringLiteral("xl/worksheets/sheet1.xml"), "<worksheet><sheetData><row><c><v>1</v></c>"), WorkbookError::Damaged},
        {"entities.xlsx", {},
         withEntry(good, QStringLiteral("xl/worksheets/sheet1.xml"),
                   "<?xml version=\"1.0\"?><!DOCTYPE w [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">"
                   "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;\">]><worksheet><sheetData><row r=\"2\"><c r=\"A2\" t=\"inlineStr\">"
                   "<is><t>&c;</t></is></c></row></sheetData></worksheet>"),
         WorkbookError::Damaged},
        {"external.xlsx", {},
         withEntry(good, QStringLiteral("xl/worksheets/sheet1.xml"),
                   "<!DOCTYPE w SYSTEM \"file:///etc/passwd\"><worksheet/>"),
         WorkbookError::Damaged},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString p = path(QString::fromUtf8(c.name));
        // Cases with entries are written as a zip; the others are written byte for byte.
        if (!c.entries.isEmpty())
            ASSERT_TRUE(fixtures::writeZip(p, c.entries));
        else
            ASSERT_TRUE(fixtures::writeFile(p, c.bytes));
        Workbook w;
        EXPECT_FALSE(w.open(p));
        EXPECT_EQ(w.error(), c.error);
        EXPECT_FALSE(w.isOpen());
        EXPECT_EQ(w.cell(2, 1), QString()); // nothing half read
        EXPECT_EQ(w.lastRow(), 0);
    }
}

TEST_F(WorkbookXlsx, AbsurdReferencesAndDeepNesting)
{
    // Cells at the last row and column there are, a dimension claiming the whole sheet, and a
    // value buried under a hundred thousand elements.
    const QByteArray deep = QByteArray("<x>").repeated(100000) + "深" + QByteArray("</x>").repeated(100000);
    const QByteArray rows = "<row r=\"2\"><c r=\"A2\"><v>" + deep + "</v></c></row>"
                            "<row r=\"1048576\"><c r=\"B1048576\"><v>9</v></c><c r=\"XFD1048576\"><v>1</v></c></row>"
                            "<row r=\"1048577\"><c r=\"A1048577\"><v>1</v></c></row>";
    QByteArray sheet = fixtures::sheetXml(rows);
    // The dimension is widened to the whole sheet, yet lastRow below still comes from the cells
    // that are read.
    sheet.replace("A1:C9", "A1:XFD1048576");
    Workbook w;
    ASSERT_TRUE(w.open(zip(QStringLiteral("absurd.xlsx"), fixtures::package(sheet))));
    EXPECT_EQ(w.cell(2, 1), QStringLiteral("深"));
    EXPECT_EQ(w.cell(1048576, 2), QStringLiteral("9"));
    EXPECT_EQ(w.cellText(u"b1048576"), QStringLiteral("9"));
    // Row 1048576 is the last row kept. The cell in row 1048577 is dropped, and XFD1048576 lies
    // outside A and B.
    EXPECT_EQ(w.lastRow(), 1048576);
}

TEST_F(WorkbookXlsx, LargeSheetIsReadPieceByPiece)
{
    // Some megabytes of rows, so that tokens straddle the pieces the sheet is read in, and one
    // text larger than a piece.
    QByteArray rows;
    // Each row holds the text 题n in A and the number n in B.
    const int count = 60000;
    for (int r = 2; r <= count; ++r) {
        const QByteArray n = QByteArray::number(r);
        rows += "<row r=\"" + n + "\" spans=\"1:2\"><c r=\"A" + n + "\" t=\"inlineStr\"><is><t>题" + n
                + "</t></is></c><c r=\"B" + n + "\"><v>" + n + "</v></c></row>";
    }
    // 2^20 copies of a three-byte UTF-8 character make 3 MiB in one text node.
    const QByteArray huge = QByteArray("长").repeated(1 << 20);
    rows += "<row r=\"" + QByteArray::number(count + 1) + "\"><c r=\"A" + QByteArray::number(count + 1)
            + "\" t=\"inlineStr\"><is><t>" + huge + "</t></is></c></row>";
    Workbook w;
    ASSERT_TRUE(w.open(zip(QStringLiteral("large.xlsx"), fixtures::package(fixtures::sheetXml(rows)))));
    ASSERT_EQ(w.lastRow(), count + 1);
    for (int r = 2; r <= count; ++r) {
        // ASSERT stops at the first wrong row rather than reporting up to 60000 failures.
        ASSERT_EQ(w.cell(r, 1), QStringLiteral("题") + QString::number(r)) << r;
        ASSERT_EQ(w.cell(r, 2), QString::number(r)) << r;
    }
    EXPECT_EQ(w.cell(count + 1, 1), QString::fromUtf8(huge));
}

namespace {

// A part that hands out its bytes in small reads and then fails, as a damaged entry does.
class FailingPart : public wb::PartStream
{
public:
    // Holds the bytes to hand out and the status to return once they are used up.
    FailingPart(QByteArray bytes, wb::PartStatus failure) : m_bytes(std::move(bytes)), m_failure(failure) {}
    wb::PartStatus read(char *to, qint64 max, qint64 &got) override
    {
        // Gives at most 1000 bytes per call, fewer near the end. Once nothing is left, got is 0
        // and the stored failure is returned.
        got = std::min<qint64>({max, 1000, m_bytes.size() - m_pos});
        if (got == 0)
            return m_failure;
        std::memcpy(to, m_bytes.constData() + m_pos, std::size_t(got));
        m_pos += got;
        return wb::PartStatus::Ok;
    }

private:
    QByteArray m_bytes;
    wb::PartStatus m_failure;
    qint64 m_pos = 0;
};

// Everything a stream gives until its end or failure, read in pieces of `piece` bytes.
wb::PartStatus readWhole(wb::PartStream &in, qint64 piece, QByteArray &out)
{
    // Reads until a call returns a status other than Ok, or returns Ok with nothing read, which
    // marks the end. That last call's status is returned, with everything before it in out.
    out.clear();
    QByteArray buffer(piece, Qt::Uninitialized);
    for (;;) {
        qint64 got = 0;
        const wb::PartStatus status = in.read(buffer.data(), piece, got);
        if (status != wb::PartStatus::Ok || got == 0)
            return status;
        out.append(buffer.constData(), got);
    }
}

} // namespace

TEST(ReadAhead, GivesThePartsBytesThenItsEndOrFailure)
{
    QByteArray bytes(3 << 20, Qt::Uninitialized);
    // i * 7 + i / 4096 varies with the position and with each 4096-byte block, so bytes in the
    // wrong place would not match.
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7 + i / 4096);
    QByteArray read;
    // Piece sizes run from one byte to 8 MiB, which is more than the 3 MiB part.
    for (const qint64 piece : {qint64(1), qint64(4093), qint64(1) << 20, qint64(8) << 20}) {
        const QByteArray part = piece == 1 ? bytes.first(100000) : bytes; // a byte at a time takes long
        const auto whole = wb::readAhead(wb::memoryStream(part));
        EXPECT_EQ(readWhole(*whole, piece, read), wb::PartStatus::Ok);
        EXPECT_EQ(read, part) << piece;
    }
    // A failure comes after every byte before it, not in their place.
    const auto damaged = wb::readAhead(std::make_unique<FailingPart>(bytes, wb::PartStatus::Damaged));
    // FailingPart gives 1000 bytes per read and then Damaged, so every byte must arrive before
    // Damaged replaces Ok.
    EXPECT_EQ(readWhole(*damaged, 65536, read), wb::PartStatus::Damaged);
    EXPECT_EQ(read, bytes);
    // A reader that stops early leaves at once, while the reading ahead waits for room.
    for (int i = 0; i < 20; ++i) {
        // Twenty times, ten bytes are read and the reader is destroyed with most of the 3 MiB
        // unread; the test would hang if destruction waited for the rest.
        const auto left = wb::readAhead(wb::memoryStream(bytes));
        char first[10];
        qint64 got = 0;
        EXPECT_EQ(left->read(first, sizeof first, got), wb::PartStatus::Ok);
        EXPECT_EQ(QByteArray(first, got), bytes.first(10));
    }
    // statedSize passes through the wrapped memory stream's size.
    EXPECT_EQ(wb::readAhead(wb::memoryStream(bytes))->statedSize(), bytes.size());
}

namespace {

// Sets the uncompressed size an archive states for an entry, in its local and central headers.
void stateSize(QByteArray &zip, const QByteArray &name, std::uint32_t size)
{
    // The uncompressed size is at offset 22 of a local header and at 24 of a central one, and the
    // name follows at 30 and 46. Every header naming the entry is patched, and the search resumes
    // 4 bytes past each signature.
    for (const auto &[signature, sizeAt, nameAt] : {std::tuple{QByteArray("PK\x03\x04"), 22, 30},
                                                     std::tuple{QByteArray("PK\x01\x02"), 24, 46}}) {
        for (qsizetype at = zip.indexOf(signature); at >= 0; at = zip.indexOf(signature, at + 4)) {
            if (zip.mid(at + nameAt, name.size()) == name)
                zip.replace(at + sizeAt, 4, fixtures::biff::u32(size));
        }
    }
}

// Returns the whole file, or an empty array if it cannot be opened.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST_F(WorkbookXlsx, InflatedSizeIsCapped)
{
    // A worksheet of 8 MiB of spaces around its markup, which deflate shrinks to a few KiB.
    const QByteArray sheet = QByteArray(8 << 20, ' ') + fixtures::sheetXml("<row r=\"2\"><c r=\"A2\"><v>1</v></c></row>");
    const QString file = zip(QStringLiteral("spaces.xlsx"), fixtures::package(sheet));
    EXPECT_LT(QFileInfo(file).size(), 64 << 10);
    // The first field caps one part and the second caps all parts together, as the two-part case
    // below bears out with 1 MiB and 1500 KiB.
    const wb::PackageLimits small{1 << 20, 2 << 20};
    wb::SheetCells cells;
    // The sheet states 8 MiB plus its markup, which is over the 1 MiB part limit; with the default
    // limits the same file reads.
    EXPECT_EQ(wb::readXlsxFile(file, cells, small), WorkbookError::TooLarge); // by the size it states
    cells.clear();
    EXPECT_EQ(wb::readXlsxFile(file, cells), WorkbookError::None);

    // Stating a small size does not help: the inflated bytes are counted.
    QByteArray understated = readAll(file);
    // Stating 1000 bytes passes the stated-size check, but inflating yields 8 MiB, which the count
    // of inflated bytes must catch.
    stateSize(understated, "xl/worksheets/sheet1.xml", 1000);
    const QString lying = path(QStringLiteral("lying.xlsx"));
    ASSERT_TRUE(fixtures::writeFile(lying, understated));
    cells.clear();
    const WorkbookError e = wb::readXlsxFile(lying, cells, small);
    EXPECT_EQ(e, WorkbookError::TooLarge);

    // A part stating more than any workbook needs is refused before anything is inflated.
    QByteArray overstated = readAll(file);
    // 0xF0000000 bytes is about 3.75 GiB, and Workbook::open must report it as TooLarge with its
    // Chinese message.
    stateSize(overstated, "xl/worksheets/sheet1.xml", 0xF0000000u);
    const QString huge = path(QStringLiteral("huge.xlsx"));
    ASSERT_TRUE(fixtures::writeFile(huge, overstated));
    Workbook w;
    EXPECT_FALSE(w.open(huge));
    EXPECT_EQ(w.error(), WorkbookError::TooLarge);
    EXPECT_EQ(w.errorText(), QStringLiteral("工作簿过大，超出可读取的范围"));

    // The parts of one package together.
    const QByteArray strings = QByteArray(800 << 10, ' ') + fixtures::sharedStringsXml("<si><t>x</t></si>");
    // Each part is 800 KiB of spaces plus markup, under the 1 MiB part limit, but together the two
    // come to about 1600 KiB, which exceeds the 1500 KiB total.
    const QByteArray padded = QByteArray(800 << 10, ' ') + fixtures::sheetXml("<row r=\"2\"><c r=\"A2\" t=\"s\"><v>0</v></c></row>");
    cells.clear();
    EXPECT_EQ(wb::readXlsxFile(zip(QStringLiteral("two.xlsx"), fixtures::package(padded, strings)), cells, {1 << 20, 1500 << 10}),
              WorkbookError::TooLarge);
}

TEST_F(WorkbookXlsx, TheSharedStringsFailureIsTheOneReported)
{
    // The worksheets are read while the shared strings are: when both fail, the shared strings'
    // failure is reported, as a reading of them first would have met it.
    const QByteArray sheet = fixtures::sheetXml("<row r=\"2\"><c r=\"A2\" t=\"s\"><v>0</v></c></row>");
    // 1100 KiB of spaces puts the shared strings over the 1 MiB part limit used below.
    const QByteArray tooLarge = QByteArray(1100 << 10, ' ') + fixtures::sharedStringsXml("<si><t>x</t></si>");
    const QByteArray sound = fixtures::sharedStringsXml("<si><t>x</t></si>");
    const QString noSheet = QStringLiteral("xl/worksheets/sheet1.xml");
    const wb::PackageLimits limits{1 << 20, 64 << 20};
    // When both parts fail, a missing sheet alone would give Damaged, yet the strings' TooLarge is
    // expected. With sound strings the missing sheet gives Damaged, and with nothing wrong the
    // read succeeds.
    struct Case {
        const char *name;
        QList<ZipEntry> entries;
        WorkbookError expected;
    } cases[] = {
        {"both", withoutEntry(fixtures::package(sheet, tooLarge), noSheet), WorkbookError::TooLarge},
        {"strings", fixtures::package(sheet, tooLarge), WorkbookError::TooLarge},
        {"sheet", withoutEntry(fixtures::package(sheet, sound), noSheet), WorkbookError::Damaged},
        {"neither", fixtures::package(sheet, sound), WorkbookError::None},
    };
    for (const Case &c : cases) {
        wb::SheetCells cells;
        EXPECT_EQ(wb::readXlsxFile(zip(QString::fromLatin1(c.name) + u".xlsx", c.entries), cells, limits), c.expected)
            << c.name;
    }
}

TEST_F(WorkbookXlsx, EncryptedEntriesAreRefused)
{
    const QList<ZipEntry> good = fixtures::package(fixtures::sheetXml("<row r=\"2\"><c r=\"A2\"><v>1</v></c></row>"));
    const QString p = path(QStringLiteral("locked.xlsx"));
    ASSERT_TRUE(fixtures::writeZip(p, good));
    int error = 0;
    // cFileName gives the path in the form libzip opens. The archive is changed in place and
    // written on zip_close.
    zip_t *z = zip_open(text::cFileName(p).constData(), 0, &error);
    ASSERT_NE(z, nullptr);
    const zip_int64_t index = zip_name_locate(z, "xl/worksheets/sheet1.xml", 0);
    ASSERT_GE(index, 0);
    // AES-256 encryption may be unavailable in the libzip at hand. zip_discard then closes the
    // archive without writing, and the test is skipped.
    if (zip_file_set_encryption(z, zip_uint64_t(index), ZIP_EM_AES_256, "secret") != 0) {
        zip_discard(z);
        GTEST_SKIP() << "libzip cannot encrypt here";
    }
    ASSERT_EQ(zip_close(z), 0);
    Workbook w;
    // One encrypted entry must make the open fail with Encrypted, not with Damaged.
    EXPECT_FALSE(w.open(p));
    EXPECT_EQ(w.error(), WorkbookError::Encrypted);
}
