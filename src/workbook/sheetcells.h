#pragma once
// The cells of a workbook's worksheets, up to column kMaxReadColumn, held as UTF-8 slices of two
// text stores: one for the workbook's shared strings (many cells point at the same text) and one
// for every other cell's own text. A cell's text becomes a QString only when it is asked for; a
// shared string that several cells point at becomes one QString once, which all of them then hand
// out, so that a small file whose cells all repeat one long string never needs a copy of it per
// cell.
//
// A reader that meets the shared strings as a stream (the package format) keeps each long one as
// a text instead, one QString each: its cells hand out that text itself, so whoever keeps a cell's
// text (the import preview's stems and option lines) shares it and no second copy of the
// workbook's texts comes to exist. Short strings (a one-row bank's option cells, its answers and
// types) stay UTF-8 bytes: a QString each would cost more in its header and allocation than its
// text, for cells whose texts are joined or compared rather than kept.
//
// Each sheet keeps only its non-empty cells, in row order and within a row in column order, each
// twelve bytes: a two-column bank costs what it did when only columns A and B were kept, and a
// sheet's stray cell far down costs nothing for the rows above it. A lookup is a binary search,
// short-cut when the cells are asked for in order, as a reading does.
#include "workbook.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace wb {

// The highest row number a worksheet may have.
constexpr int kMaxSheetRow = 1048576;

class SheetCells
{
public:
    // A piece of text: with the top bit of pos set, a piece of the own-text store; otherwise a
    // piece of the shared store in the table of shared strings, or in a cell the number of a
    // shared string in that table.
    struct Slice {
        std::uint32_t pos = 0;
        std::uint32_t len = 0;
        bool empty() const { return len == 0; }
    };

    // Most sheets and cells all sheets together may have; past them the workbook is too large
    // (a hostile package can list one small sheet part many thousand times, or fill a sheet with
    // tiny cells).
    static constexpr int kMaxSheets = 4096;
    static constexpr std::size_t kMaxCells = std::size_t(8) << 20;

    // The shared-string store and the table of the shared strings in it, in the workbook's order;
    // the readers fill both before any cell refers to them.
    QByteArray &sharedStore() { return m_shared; }
    std::vector<Slice> &sharedStrings() { return m_sharedStrings; }
    // A slice of the shared store, for the table.
    static Slice sharedSlice(std::size_t pos, std::size_t len) { return {std::uint32_t(pos), std::uint32_t(len)}; }
    // The other way to fill the table: appends the next shared string, a long one as text. False,
    // and nothing kept, once the strings would take more than kMaxSharedTextBytes: a hostile part
    // of tiny strings would otherwise cost far more in memory than its bytes.
    bool addSharedText(std::string_view utf8);
    // Shared strings up to this many UTF-8 bytes stay bytes (see above).
    static constexpr std::size_t kShortSharedBytes = 64;
    // Makes room for the shared strings' bytes of a part this large (its markup included), once
    // rather than by growing, which copies the store each time; finish() gives back what is unused.
    void expectSharedBytes(qint64 partBytes);
    // Makes room for the cells of the current sheet, whose part is this large, once rather than by
    // growing; a part that claims more than it holds only sets aside room no cell touches.
    void expectSheetBytes(qint64 partBytes);
    // What a cell holding shared string `index` is set to (empty when the table has no such string).
    Slice sharedCell(std::size_t index) const;
    // For reading the worksheets while the shared strings are still being read, on another
    // thread: from deferSharedCells() on, a cell set to a shared string keeps only its number,
    // and the worksheets' reading touches nothing the shared strings' reading does (and the other
    // way round). resolveSharedCells(), once both are done, gives the cells their strings; a
    // cell whose string is empty or missing then reads as empty, as it would have from the start.
    void deferSharedCells() { m_sharedDeferred = true; }
    void resolveSharedCells();
    // Appends text to the own-text store and returns its slice. Past kMaxOwnBytes nothing more is
    // kept and overflowed() turns true: a hostile sheet could otherwise repeat a cell without end.
    Slice addOwn(std::string_view utf8);
    // The same for a number's text, keeping the number and its format (see addFormat) behind it,
    // so that shownText() can show it through that format.
    Slice addNumber(std::string_view utf8, double value, std::uint16_t format);
    // True once a bound was passed: the own-text store, the number of sheets or of cells.
    bool overflowed() const { return m_overflowed; }

    // A number format code the cells of this workbook may show their numbers by, as its number in
    // the workbook's table of them; 0 (nothing to show but the number's text) for General, the
    // text format, an empty or overlong code, or past the table's bound.
    std::uint16_t addFormat(std::string_view code);
    void setDate1904(bool date1904) { m_date1904 = date1904; }

    // Starts the next sheet; the cells set from now on are its cells. False, and the workbook
    // overflowed, past kMaxSheets. A cell set before any sheet starts one without a name.
    bool addSheet(const QString &name);
    // Names the sheets that have no name yet (a file of one sheet, which names it after itself).
    void nameUnnamedSheets(const QString &name);
    // Drops the cells of the current sheet (a sheet found damaged after the first): it reads as
    // empty.
    void clearCurrentSheet();
    // Lets a finished sheet's cells go: a reading done with the sheet never asks for them again.
    // Its name, last row and last column stay; its cells read as empty.
    void releaseSheet(int sheet);
    // Puts each sheet's cells in order; the readers call it when they are done (addSheet does it
    // for the sheet before). Lookups before it may miss cells but are safe.
    void finish();

    // Sets the cell at a 1-based row (1..kMaxSheetRow) and column (1..kMaxReadColumn) of the
    // current sheet; anything else is ignored. A later cell at the same place replaces it; an
    // empty one clears it.
    void set(int row, int column, Slice text);

    // The first sheet's cell in column A or B (empty for empty or absent cells and other columns).
    QString text(int row, int column) const;
    // The last row of the first sheet that holds text in A or B, 0 when none.
    int lastRow() const;

    int sheetCount() const { return int(m_sheets.size()); }
    QString sheetName(int sheet) const;
    int sheetLastRow(int sheet) const;
    int sheetLastColumn(int sheet) const;
    // A cell's text as text() gives it, on any sheet and column.
    QString sheetText(int sheet, int row, int column) const;
    // A cell's text with a number shown through its format (see formatNumber).
    QString shownText(int sheet, int row, int column) const;
    // The same into `into`, reusing its room (see text::utf8TextInto).
    void shownTextInto(int sheet, int row, int column, QString &into) const;

    void clear();

private:
    // One non-empty cell: its place (row and column, ordered as the cells are) and its text. A
    // number kept with its format has kNumberBit set; its value and format follow its text in the
    // own store.
    struct Cell {
        std::uint32_t key;
        Slice text;
        std::uint32_t place() const { return key & ~kNumberBit; }
    };
    struct Sheet {
        QString name;
        std::vector<Cell> cells;
        bool ordered = true;     // every cell set came after the one before it
        int lastRow = 0;         // filled by finish
        int lastColumn = 0;
        int lastRowAB = 0;
        mutable std::size_t hint = 0; // where the last lookup ended
    };

    static std::uint32_t place(int row, int column) { return (std::uint32_t(row - 1) << 6) | std::uint32_t(column - 1); }
    static void finishSheet(Sheet &sheet);
    const Cell *find(int sheet, int row, int column) const;
    QString cellText(const Cell &cell) const;
    // A cell's text where it is handed out shared: a long string kept as text, or one that
    // several cells use. Null where the cell's bytes are its only copy.
    QString sharedText(const Cell &cell) const;
    // A number's text through its format; null for any other cell or a format that shows none.
    QString shownNumber(const Cell &cell) const;
    // One more cell uses shared string `index` (counted up to 2).
    void countSharedUse(std::uint32_t index);
    // The UTF-8 of a cell kept as bytes (own text, or a shared string of the byte store); empty
    // for a cell whose shared string is kept as text.
    std::string_view utf8(Slice s) const;

    static constexpr std::uint32_t kOwnBit = 0x80000000u;
    static constexpr std::uint32_t kNumberBit = 0x80000000u;
    static constexpr qsizetype kMaxOwnBytes = qsizetype(256) << 20;
    static constexpr qint64 kMaxSharedTextBytes = qint64(512) << 20;
    // The shared strings kept as texts; their entry in m_sharedStrings has kTextBit set in its
    // position, the rest of which numbers the text here.
    static constexpr std::uint32_t kTextBit = 0x80000000u;
    std::vector<QString> m_sharedTexts;
    qint64 m_sharedTextBytes = 0;
    bool m_overflowed = false;
    bool m_date1904 = false;
    bool m_sharedDeferred = false;
    QByteArray m_shared;
    QByteArray m_own;
    std::vector<Slice> m_sharedStrings;
    std::vector<std::uint8_t> m_sharedUses; // cells per shared string, counted up to 2
    // The shared strings of several cells asked for so far, by number; filled by text(), so one
    // thread at a time. A string of one cell is not kept: the cell's text is its only copy.
    mutable QHash<std::uint32_t, QString> m_sharedText;
    std::vector<std::string> m_formats{std::string()}; // 0: none
    std::unordered_map<std::string, std::uint16_t> m_formatIndex;
    std::vector<Sheet> m_sheets;
    std::size_t m_cellCount = 0;
};

} // namespace wb
