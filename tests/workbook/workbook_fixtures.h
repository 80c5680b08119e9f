#pragma once
// Workbook fixtures built at test time: zip packages with chosen parts, compound files with
// chosen streams, and BIFF records, so that every case (hostile ones included) is made in code.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <ostream>

void PrintTo(const QString &value, std::ostream *os);

namespace fixtures {

// ---- checking what was read ---------------------------------------------------------------

struct ExpectedCell {
    int row;
    int column;
    QString text;
};

// Opens the file and checks the listed cells; every other cell of A and B up to the last listed
// row must be empty.
void expectCells(const QString &path, const QList<ExpectedCell> &cells);

// ---- zip packages -------------------------------------------------------------------------

struct ZipEntry {
    QString name;
    QByteArray data;
    bool stored = false; // kept uncompressed
};

// Writes a zip archive; false when it could not be written.
bool writeZip(const QString &path, const QList<ZipEntry> &entries);
bool writeFile(const QString &path, const QByteArray &bytes);

// A worksheet part around the given <sheetData> content.
QByteArray sheetXml(const QByteArray &rows);
// Shared strings from <si> elements.
QByteArray sharedStringsXml(const QByteArray &items);
// A styles part whose cellXfs use these number format ids, with extra <numFmt> definitions.
QByteArray stylesXml(const QList<int> &xfFormats, const QByteArray &numFmts = QByteArray());

// A package of one worksheet (xl/worksheets/sheet1.xml) with optional shared strings and styles.
QList<ZipEntry> package(const QByteArray &sheet, const QByteArray &sharedStrings = QByteArray(),
                        const QByteArray &styles = QByteArray(), bool date1904 = false);

// ---- small files whose cells all repeat one long text ---------------------------------------

// A package whose sheet rows 2 to rows + 1 hold, in A and in B, the one shared string `text`
// (which needs no XML escapes). With numbered false, rows and cells carry no references, so that
// every row is the same bytes and the sheet deflates to almost nothing.
QList<ZipEntry> repeatedSharedString(const QString &text, int rows, bool numbered = true);
// The same as a .xls: one SST string, every cell of A and B a LABELSST record pointing at it.
QByteArray repeatedSstXls(const QString &text, int rows);

// Files of that kind as they reached the reader, each taking gigabytes once every cell held its
// own copy: 60,000 cells on one string of 32,767 characters in a .xlsx of about 250 KB,
// 120,000 such cells in a .xls of about 1.8 MB, and 560,000 cells on one string of 600
// characters in a .xlsx of about 45 KB.
QList<ZipEntry> amplifyingXlsx();
QByteArray amplifyingXls();
QList<ZipEntry> amplifyingSmallXlsx();

// ---- compound files -----------------------------------------------------------------------

struct CompoundLayout {
    QByteArray bytes;
    // Where the stream of each name starts (a sector, or a mini sector for small streams).
    QList<std::uint32_t> starts;
    int fatOffset = 512; // the chain table's first sector
};

// A version 3 compound file (512-byte sectors) holding these streams at the top level; streams
// under 4096 bytes go into the mini stream, as real writers put them.
CompoundLayout compoundFile(const QList<std::pair<QString, QByteArray>> &streams);

// ---- BIFF records -------------------------------------------------------------------------

namespace biff {

QByteArray u16(std::uint16_t v);
QByteArray u32(std::uint32_t v);
QByteArray f64(double v);
QByteArray record(std::uint16_t type, const QByteArray &data);

// BIFF8 pieces.
QByteArray bof(std::uint16_t substream); // 0x0005 globals, 0x0010 worksheet, 0x0020 chart
QByteArray eof();
// A BIFF8 string with a 16-bit length: one byte per character when they all fit.
QByteArray unicode(const QString &s);
// The SST record and its CONTINUE records, split as writers split them: at most
// maxData bytes per record, a string's characters continued after a fresh option byte.
QByteArray sst(const QStringList &strings, int maxData = 8224);
QByteArray labelSst(int row, int col, int xf, std::uint32_t index);
QByteArray label(int row, int col, int xf, const QString &text);
QByteArray number(int row, int col, int xf, double value);
QByteArray rk(int row, int col, int xf, std::uint32_t rk);
QByteArray boolErr(int row, int col, int xf, int value, bool isError);
// A formula with a number result, or a special one (0 text in a STRING record, 1 boolean,
// 2 error, 3 empty text) with its value byte.
QByteArray formula(int row, int col, int xf, double value);
QByteArray formulaSpecial(int row, int col, int xf, int kind, int value);
QByteArray string(const QString &text);
QByteArray format(int index, const QString &code);
QByteArray xf(int formatIndex);
// Sixteen default XF records (format 0), as every workbook starts with.
QByteArray defaultXfs();

struct Sheet {
    std::uint8_t type = 0; // 0 worksheet, 2 chart
    QString name;
    QByteArray records;    // between the sheet's BOF and EOF
    std::uint8_t visibility = 0;
};
// A BIFF8 workbook stream: globals (BOF, the given records, the sheets' BOUNDSHEET records,
// EOF), then each sheet's substream, the BOUNDSHEET offsets pointing at them.
QByteArray workbook(const QByteArray &globals, const QList<Sheet> &sheets);

// A .xls file: the workbook stream in a compound file.
QByteArray xls(const QByteArray &workbookStream, const QString &streamName = QStringLiteral("Workbook"));

} // namespace biff

} // namespace fixtures
