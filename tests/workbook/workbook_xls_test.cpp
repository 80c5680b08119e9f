// Reading .xls workbooks: BIFF records of every kind the reader knows, the container's storage
// variants, older BIFF versions, files from a real writer, encryption and hostile containers.
#include "workbook.h"
#include "support/corefixtures.h"
#include "workbook_fixtures.h"
#include "codec.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace fixtures::biff;

namespace {

using Cell = fixtures::ExpectedCell;

class WorkbookXls : public testing::Test
{
protected:
    // Writes the bytes into the temporary directory under the given name and returns the path. A
    // failed write is reported, but the path is still returned.
    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString p = dir.filePath(name);
        EXPECT_TRUE(fixtures::writeFile(p, bytes));
        return p;
    }
    // Opens the bytes as a file and checks the listed cells; other A and B cells up to the last
    // listed row must be empty.
    void expectCells(const QByteArray &bytes, const QList<Cell> &cells)
    {
        fixtures::expectCells(write(QStringLiteral("book.xls"), bytes), cells);
    }
    // Opens the bytes as bad.xls and returns the error kind. The result of open must agree with an
    // error of None, and after a failure A2 and lastRow must show that nothing was half read.
    WorkbookError openError(const QByteArray &bytes)
    {
        Workbook w;
        const bool opened = w.open(write(QStringLiteral("bad.xls"), bytes));
        EXPECT_EQ(opened, w.error() == WorkbookError::None);
        if (!opened) {
            EXPECT_EQ(w.cell(2, 1), QString());
            EXPECT_EQ(w.lastRow(), 0);
        }
        return w.error();
    }
    QTemporaryDir dir;
};

// Builds a record of type 0x00BD holding the row, the first column, one (XF, RK) pair per cell,
// and then the last column. For first column 0 and three cells, the trailing field is 0 + 3 - 1 =
// 2.
QByteArray mulRk(int row, int firstCol, const QList<std::pair<int, std::uint32_t>> &cells)
{
    QByteArray data = u16(std::uint16_t(row)) + u16(std::uint16_t(firstCol));
    for (const auto &c : cells)
        data += u16(std::uint16_t(c.first)) + u32(c.second);
    return record(0x00BD, data + u16(std::uint16_t(firstCol + cells.size() - 1)));
}

// Encodes v as an integer RK value: v is shifted left by two, bit 1 is set and bit 0 is clear. So
// 7 becomes 30 and 44198 becomes 176794.
std::uint32_t rkInteger(int v) { return (std::uint32_t(v) << 2) | 2; }

// The globals most tests share: XF 15 shows plain numbers, 16 a built-in date, 17 a Chinese date,
// 18 an elapsed time, 19 two decimals.
QByteArray standardGlobals(const QStringList &strings, int sstRecordSize = 8224)
{
    // The two custom formats take codes 164 and 165. After the default XFs, xf(14), xf(164),
    // xf(165) and xf(2) become XF 16 to 19 in that order.
    return record(0x0042, u16(1200)) + format(164, QStringLiteral("yyyy\"年\"m\"月\"d\"日\""))
           + format(165, QStringLiteral("[h]:mm:ss")) + defaultXfs() + xf(14) + xf(164) + xf(165) + xf(2)
           + sst(strings, sstRecordSize);
}

} // namespace

TEST_F(WorkbookXls, RecordsOfEveryKind)
{
    // Five characters repeated 2000 times, plus end, make a text of 10003 characters, passed with
    // an SST record size of 200 bytes.
    const QString longText = QStringLiteral("很长的题目").repeated(2000) + QStringLiteral("end");
    const QStringList strings{QStringLiteral("题目"), QStringLiteral("  空格  "), QStringLiteral("ABCD"),
                              QStringLiteral("多行\n文本"), longText, QStringLiteral("Latin ÄÖ")};
    // Records use 0-based rows and columns, and the expected cells are 1-based. rk 0x40040000 is
    // the high word of the double 2.5. (1234 << 2) | 3 sets both low bits, meaning an integer
    // divided by 100, which gives 12.34.
    const QByteArray sheet =
        labelSst(0, 0, 15, 0)                                                    // row 1: headings
        + labelSst(1, 0, 15, 1) + labelSst(1, 1, 15, 2)                          // shared strings
        + labelSst(2, 0, 15, 3) + number(2, 1, 15, 12)                           // a whole number
        + rk(3, 0, 15, 0x40040000) + rk(3, 1, 15, (1234u << 2) | 3)              // 2.5 and 1234 / 100
        + mulRk(4, 0, {{16, rkInteger(44198)}, {15, rkInteger(7)}, {15, rkInteger(8)}}) // C is not read
        + boolErr(5, 0, 15, 1, false) + boolErr(5, 1, 15, 0x2A, true)
        + formula(6, 0, 15, 1.0 / 7.0) + formulaSpecial(6, 1, 15, 0, 0) + record(0x04BC, QByteArray(8, '\0'))
        + string(QStringLiteral("公式文本"))                                   // after a shared formula record
        + formulaSpecial(7, 0, 15, 1, 1) + formulaSpecial(7, 1, 15, 2, 0x07)
        + formulaSpecial(8, 0, 15, 3, 0) + label(8, 1, 15, QStringLiteral("标签"))
        + number(9, 0, 17, 44198) + number(9, 1, 18, 10.6320601851852)
        + number(10, 0, 19, 44198) + labelSst(10, 1, 15, 999) + labelSst(10, 2, 15, 0) // no string 999
        + labelSst(11, 0, 15, 4) + labelSst(11, 1, 15, 5)
        + bof(0x0020) + number(0, 0, 15, 1) + eof() // an embedded chart is no part of the sheet's cells
        + number(12, 0, 15, -0.5) + string(QStringLiteral("no formula before it"));
    // The worksheet that is read follows an entry of kind 2 with no cells and precedes a second
    // worksheet. The embedded chart's A1 value 1 must not replace 题目.
    const QByteArray stream = workbook(standardGlobals(strings, 200),
                                       {{2, QStringLiteral("图表"), QByteArray()},
                                        {0, QStringLiteral("题库"), sheet, 1},
                                        {0, QStringLiteral("Other"), labelSst(1, 0, 15, 0)}});
    // XF 16 shows 44198 as 2021-01-02, but XF 19's two decimals are not applied, so that 44198
    // stays plain. XF 18 turns 10.6320601851852 days into 240 + 15 hours, 10 minutes and 10
    // seconds. 1/7 keeps 15 significant digits. String 999, the formula given 3 and the trailing
    // STRING record leave their cells empty.
    expectCells(xls(stream), {
                                 {1, 1, QStringLiteral("题目")},
                                 {2, 1, QStringLiteral("  空格  ")},
                                 {2, 2, QStringLiteral("ABCD")},
                                 {3, 1, QStringLiteral("多行\n文本")},
                                 {3, 2, QStringLiteral("12")},
                                 {4, 1, QStringLiteral("2.5")},
                                 {4, 2, QStringLiteral("12.34")},
                                 {5, 1, QStringLiteral("2021-01-02")},
                                 {5, 2, QStringLiteral("7")},
                                 {6, 1, QStringLiteral("TRUE")},
                                 {6, 2, QStringLiteral("#N/A")},
                                 {7, 1, QStringLiteral("0.142857142857143")},
                                 {7, 2, QStringLiteral("公式文本")},
                                 {8, 1, QStringLiteral("TRUE")},
                                 {8, 2, QStringLiteral("#DIV/0!")},
                                 {9, 2, QStringLiteral("标签")},
                                 {10, 1, QStringLiteral("2021-01-02")},
                                 {10, 2, QStringLiteral("255:10:10")},
                                 {11, 1, QStringLiteral("44198")},
                                 {12, 1, longText},
                                 {12, 2, QStringLiteral("Latin ÄÖ")},
                                 {13, 1, QStringLiteral("-0.5")},
                             });
}

TEST_F(WorkbookXls, DateSystemAndSheetPlacement)
{
    // The 1904 date system, and a BOUNDSHEET offset that points nowhere: the sheet is found by
    // counting the substreams after the globals.
    const QByteArray globals = record(0x0022, u16(1)) + standardGlobals({QStringLiteral("x")});
    // In the 1904 system, serial 42736 is 2021-01-02, because that system counts 1462 days fewer.
    // The XF 15 copy shows the bare serial.
    QByteArray stream = workbook(globals, {{0, QStringLiteral("S"), number(1, 0, 16, 42736) + number(1, 1, 15, 42736)}});
    expectCells(xls(stream), {{2, 1, QStringLiteral("2021-01-02")}, {2, 2, QStringLiteral("42736")}});

    // The bytes 85 00 are the BOUNDSHEET type in little-endian order. Its offset field starts 4
    // bytes later, after the 2-byte type and the 2-byte length.
    const qsizetype boundSheet = stream.indexOf(QByteArray("\x85\x00", 2));
    ASSERT_GT(boundSheet, 0);
    // The offsets tried lie past the end, at the stream's start and inside the globals. Each must
    // still lead to the same cells.
    for (const std::uint32_t offset : {0xFFFFFFF0u, 0u, 20u}) {
        QByteArray moved = stream;
        moved.replace(boundSheet + 4, 4, u32(offset));
        expectCells(xls(moved), {{2, 1, QStringLiteral("2021-01-02")}, {2, 2, QStringLiteral("42736")}});
    }
}

TEST_F(WorkbookXls, StorageAndOlderVersions)
{
    const QByteArray sheet = labelSst(1, 0, 15, 0) + number(1, 1, 15, 3);
    const QByteArray small = workbook(standardGlobals({QStringLiteral("小")}), {{0, QStringLiteral("S"), sheet}});
    // 4096 bytes is the compound file's cutoff below which a stream is kept in the mini stream.
    ASSERT_LT(small.size(), 4096); // kept in the mini stream
    expectCells(xls(small), {{2, 1, QStringLiteral("小")}, {2, 2, QStringLiteral("3")}});
    QByteArray padded = small;
    // A 5000-byte record of type 0x00EF pushes the stream past that cutoff into regular sectors,
    // and the cells must read the same.
    padded.insert(padded.size() - eof().size(), record(0x00EF, QByteArray(5000, '\0'))); // in the sheet, before its EOF
    expectCells(xls(padded), {{2, 1, QStringLiteral("小")}, {2, 2, QStringLiteral("3")}});
    // Besides the workbook stream, other streams; a stream named Book holds the older BIFF5.
    fixtures::CompoundLayout both = fixtures::compoundFile(
        {{QStringLiteral("\x05SummaryInformation"), QByteArray(300, 'i')}, {QStringLiteral("Workbook"), small}});
    // The workbook stream is the second entry here, so it must be found by its name rather than by
    // its position.
    expectCells(both.bytes, {{2, 1, QStringLiteral("小")}, {2, 2, QStringLiteral("3")}});

    // BIFF5 in a stream named Book: byte strings in the workbook's code page (GBK here).
    const QByteArray gbk = ::text::Codec("GBK").encode(QStringLiteral("中文题目"));
    // The globals' BOF carries version 0x0500 and type 0x0005; the sheet's BOF below uses type
    // 0x0010.
    const QByteArray bof5 = record(0x0809, u16(0x0500) + u16(0x0005) + u16(0) + u16(0));
    const QByteArray biff5Sheet = record(0x0809, u16(0x0500) + u16(0x0010) + u16(0) + u16(0))
                                  + record(0x0204, u16(1) + u16(0) + u16(15) + u16(std::uint16_t(gbk.size())) + gbk)
                                  + number(1, 1, 15, 5) + eof();
    // Code page 936 makes the byte strings decode as GBK. The 16 XF records that follow make XF
    // 15, which the cells use, exist.
    QByteArray globals5 = bof5 + record(0x0042, u16(936));
    for (int i = 0; i < 16; ++i)
        globals5 += record(0x00E0, u16(0) + u16(0) + QByteArray(12, '\0'));
    const QByteArray boundSheet5 = record(0x0085, u32(0) + QByteArray(2, '\0') + QByteArray(1, 1) + "S");
    // The sheet starts after the globals, their single BOUNDSHEET and the EOF. The placeholder
    // boundSheet5 has the same size as the real record, so the offset can be computed before the
    // real record is built.
    const std::uint32_t sheetAt = std::uint32_t(globals5.size() + boundSheet5.size() + eof().size());
    const QByteArray book = globals5 + record(0x0085, u32(sheetAt) + QByteArray(2, '\0') + QByteArray(1, 1) + "S")
                            + eof() + biff5Sheet;
    expectCells(fixtures::biff::xls(book, QStringLiteral("Book")),
                {{2, 1, QStringLiteral("中文题目")}, {2, 2, QStringLiteral("5")}});

    // A bare BIFF2 worksheet file: integer, number, Latin-1 text, boolean, a formula's text.
    auto cell2 = [](int row, int col) -> QByteArray { return u16(std::uint16_t(row)) + u16(std::uint16_t(col)) + QByteArray(3, '\0'); };
    // The label's length byte 5 covers the Latin-1 byte C4 and pfel. The formula's text comes from
    // the following 0x0007 record, whose length byte 2 covers ok.
    const QByteArray biff2 = record(0x0009, u16(0x0002) + u16(0x0010))
                             + record(0x0002, cell2(1, 0) + u16(42)) + record(0x0003, cell2(1, 1) + f64(0.25))
                             + record(0x0004, cell2(2, 0) + QByteArray(1, 5) + QByteArray("\xC4pfel"))
                             + record(0x0005, cell2(2, 1) + QByteArray("\x01\x00", 2))
                             + record(0x0006, cell2(3, 0) + QByteArray("\x00\x00\x00\x00\x00\x00\xFF\xFF", 8) + QByteArray(3, '\0'))
                             + record(0x0007, QByteArray(1, 2) + "ok") + eof();
    expectCells(biff2, {{2, 1, QStringLiteral("42")},
                        {2, 2, QStringLiteral("0.25")},
                        {3, 1, QStringLiteral("Äpfel")},
                        {3, 2, QStringLiteral("TRUE")},
                        {4, 1, QStringLiteral("ok")}});

    // A bare BIFF4 worksheet: formats in order of appearance, an XF pointing at the date one.
    const QByteArray biff4 = record(0x0409, u16(0) + u16(0x0010) + u16(0))
                             + record(0x041E, u16(0) + QByteArray(1, 7) + "General")
                             + record(0x041E, u16(0) + QByteArray(1, 10) + "yyyy-mm-dd")
                             + record(0x0443, QByteArray(1, 0) + QByteArray(1, 0) + QByteArray(10, '\0'))
                             + record(0x0443, QByteArray(1, 0) + QByteArray(1, 1) + QByteArray(10, '\0'))
                             + record(0x0203, u16(1) + u16(0) + u16(1) + f64(44198))
                             + record(0x0203, u16(1) + u16(1) + u16(0) + f64(44198)) + eof();
    expectCells(biff4, {{2, 1, QStringLiteral("2021-01-02")}, {2, 2, QStringLiteral("44198")}});
}

TEST_F(WorkbookXls, FilesFromARealWriter)
{
    // Data files under the source tree; the path is printed if the open fails.
    const QString data = QDir(sourceDir()).filePath(QStringLiteral("tests/workbook/data"));
    Workbook w;
    ASSERT_TRUE(w.open(QDir(data).filePath(QStringLiteral("bank.xls")))) << data.toStdString();
    const QList<Cell> bank{
        {1, 1, QStringLiteral("题目")},
        {2, 1, QStringLiteral("  下列哪个数是质数？  ")},
        {2, 2, QStringLiteral("AC")},
        {3, 1, QStringLiteral("A.2 B.4 C.3 D.6")},
        {4, 1, QStringLiteral("第一行\n第二行")},
        {4, 2, QStringLiteral("12")},
        {5, 1, QStringLiteral("2.5")},
        {5, 2, QStringLiteral("TRUE")},
        {6, 1, QStringLiteral("2021-01-02")},
        {6, 2, QStringLiteral("18:00:00")},
        {7, 1, QString()}, // a formula written without its result
        {7, 2, QStringLiteral("长").repeated(5000)},
        {8, 1, QString()},
    };
    for (const Cell &c : bank)
        EXPECT_EQ(w.cell(c.row, c.column), c.text) << "row " << c.row << " column " << c.column;
    // Row 3, column B holds nothing in the file.
    EXPECT_EQ(w.cell(3, 2), QString());
    EXPECT_EQ(w.lastRow(), 7); // the text in column C does not count

    // The same Workbook opens a second file, which replaces the first file's cells.
    ASSERT_TRUE(w.open(QDir(data).filePath(QStringLiteral("dates1904.xls"))));
    EXPECT_EQ(w.cell(2, 1), QStringLiteral("2021-01-02"));
    EXPECT_EQ(w.cell(2, 2), QStringLiteral("1904"));
}

TEST_F(WorkbookXls, EncryptionIsRecognised)
{
    // A record of type 0x002F at the head of the globals is enough for open to report Encrypted
    // instead of reading the cells after it.
    const QByteArray filePass = record(0x002F, u16(1) + u16(1) + QByteArray(52, '\x11'));
    const QByteArray locked = workbook(filePass + standardGlobals({QStringLiteral("x")}),
                                       {{0, QStringLiteral("S"), labelSst(1, 0, 15, 0)}});
    EXPECT_EQ(openError(xls(locked)), WorkbookError::Encrypted);
    // An encrypted .xlsx: a compound file holding the encrypted package.
    const QByteArray package = fixtures::compoundFile({{QStringLiteral("EncryptionInfo"), QByteArray(200, 'e')},
                                                       {QStringLiteral("EncryptedPackage"), QByteArray(5000, 'p')}})
                                   .bytes;
    EXPECT_EQ(openError(package), WorkbookError::Encrypted);
    Workbook w;
    // Under an .xlsx name the same bytes give the Chinese message for an encrypted workbook.
    w.open(write(QStringLiteral("locked.xlsx"), package));
    EXPECT_EQ(w.errorText(), QStringLiteral("工作簿已加密"));
}

TEST_F(WorkbookXls, HostileContainersAndStreams)
{
    const QByteArray sheet = labelSst(1, 0, 15, 0);
    const QByteArray stream = workbook(standardGlobals({QStringLiteral("x")}), {{0, QStringLiteral("S"), sheet}})
                              + QByteArray(5000, '\0'); // large enough for regular sectors
    const fixtures::CompoundLayout layout = fixtures::compoundFile({{QStringLiteral("Workbook"), stream}});
    const QByteArray good = layout.bytes;
    ASSERT_EQ(openError(good), WorkbookError::None);

    auto patched32 = [&](int at, std::uint32_t v) {
        QByteArray b = good;
        b.replace(at, 4, u32(v));
        return b;
    };
    // Chain table entry n lies at fat + 4 * n. Entry 1 belongs to the directory's own sector.
    // Patching the stream's last entry to point at its first makes a loop.
    const int fat = layout.fatOffset;
    const std::uint32_t first = layout.starts.at(0);
    // Sectors hold 512 bytes, so the stream's sectors run from first to first + ceil(size / 512) -
    // 1. A 5300-byte stream, for example, would take 11.
    const std::uint32_t last = first + std::uint32_t((stream.size() + 511) / 512) - 1;
    const int directory = 512 * (1 + 1); // the directory follows the single chain table sector

    // An extra chain table sector that names itself as the next one, said to be followed by
    // billions more.
    QByteArray difatLoop = patched32(0x44, last);
    difatLoop.replace(0x48, 4, u32(0xFFFFFFF0));
    difatLoop.replace(512 * int(last + 1) + 508, 4, u32(last));

    // Records of the workbook stream that lie about themselves.
    const QByteArray bofOnly = bof(0x0005);
    const QByteArray globalsOnly = bof(0x0005) + standardGlobals({QStringLiteral("x")});
    QByteArray cutRecord = workbook(standardGlobals({QStringLiteral("x")}), {{0, QStringLiteral("S"), sheet}});
    // Chopping three bytes cuts the final record short.
    cutRecord.chop(3);
    // The string table claims 0xFFFFFFFF strings in total and unique but holds only abc. The
    // second label asks for string 1, which does not exist.
    const QByteArray hugeSst = workbook(record(0x00FC, u32(0xFFFFFFFF) + u32(0xFFFFFFFF) + u16(3) + QByteArray(1, 0) + "abc")
                                            + defaultXfs(),
                                        {{0, QStringLiteral("S"), labelSst(1, 0, 15, 0) + labelSst(1, 1, 15, 1)}});
    // The label claims 60000 characters but holds only five.
    const QByteArray longLabel = workbook(defaultXfs(), {{0, QStringLiteral("S"),
                                                           record(0x0204, u16(1) + u16(0) + u16(15) + u16(60000) + QByteArray(1, 0) + "short")
                                                               + record(0x00BD, u16(1) + u16(1) + u16(15))}}); // a MULRK too short for a cell

    // Header field 0x1E is the sector size as a power of two, and 0x4C holds the first chain table
    // sector. In a directory entry, field 0x48 is a sibling link and 0x4C the child link. A
    // sibling pointing at its own entry, a cut record, an absurd string count and over-long
    // lengths must still open; a lone BIFF4 BOF of type 0x0100 must not.
    struct Case {
        const char *name;
        QByteArray bytes;
        WorkbookError error;
    } cases[] = {
        {"signature only", good.left(8), WorkbookError::Damaged},
        {"header only", good.left(512), WorkbookError::Damaged},
        {"cut short", good.left(good.size() / 2), WorkbookError::Damaged},
        {"garbage after the signature", good.left(8) + QByteArray(4000, '\x5A'), WorkbookError::Damaged},
        {"sector size", patched32(0x1E, 20), WorkbookError::Damaged},
        {"chain table sector outside", patched32(0x4C, 9999), WorkbookError::Damaged},
        {"stream chain loop", patched32(fat + 4 * int(last), first), WorkbookError::Damaged},
        {"stream chain outside", patched32(fat + 4 * int(first), 77777), WorkbookError::Damaged},
        {"directory chain loop", patched32(fat + 4, 1), WorkbookError::Damaged},
        {"directory tree loop", patched32(directory + 128 + 0x48, 1), WorkbookError::None},
        {"root child loop", patched32(directory + 0x4C, 0), WorkbookError::Damaged},
        {"extra chain table in a loop", difatLoop, WorkbookError::Damaged},
        {"no workbook stream", fixtures::compoundFile({{QStringLiteral("Other"), stream}}).bytes, WorkbookError::Damaged},
        {"not BIFF inside", xls(QByteArray(6000, '\x42')), WorkbookError::Damaged},
        {"BOF only", xls(bofOnly), WorkbookError::Damaged},
        {"globals without end", xls(globalsOnly), WorkbookError::Damaged},
        {"record cut off", xls(cutRecord), WorkbookError::None},
        {"absurd string count", xls(hugeSst), WorkbookError::None},
        {"lengths past the record", xls(longLabel), WorkbookError::None},
        {"bare BIFF4 workbook", record(0x0409, u16(0) + u16(0x0100) + u16(0)) + eof(), WorkbookError::Damaged},
        {"empty file", QByteArray(), WorkbookError::Damaged},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(openError(c.bytes), c.error);
    }
}
