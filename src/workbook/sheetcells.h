#pragma once
// The cells of columns A and B of one worksheet, held as UTF-8 slices of two text stores: one for
// the workbook's shared strings (many cells point at the same text) and one for every other
// cell's own text. A cell's text becomes a QString only when it is asked for; a shared string
// that several cells point at becomes one QString once, which all of them then hand out, so that
// a small file whose cells all repeat one long string never needs a copy of it per cell.
//
// A reader that meets the shared strings as a stream (the package format) keeps them as texts
// instead, one QString each: its cells hand out that text itself, so whoever keeps a cell's text
// (the import preview) shares it and no second copy of the workbook's texts comes to exist.
#include <QByteArray>
#include <QHash>
#include <QString>

#include <array>
#include <cstdint>
#include <string_view>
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

    // The shared-string store and the table of the shared strings in it, in the workbook's order;
    // the readers fill both before any cell refers to them.
    QByteArray &sharedStore() { return m_shared; }
    std::vector<Slice> &sharedStrings() { return m_sharedStrings; }
    // A slice of the shared store, for the table.
    static Slice sharedSlice(std::size_t pos, std::size_t len) { return {std::uint32_t(pos), std::uint32_t(len)}; }
    // The other way to hold the shared strings: appends the next one as text (from its UTF-8).
    // False, and nothing kept, once the texts would take more than kMaxSharedTextBytes: a hostile
    // part of tiny strings would otherwise cost far more in memory than its bytes.
    bool addSharedText(std::string_view utf8);
    // What a cell holding shared string `index` is set to (empty when the table has no such string).
    Slice sharedCell(std::size_t index) const;
    // Appends text to the own-text store and returns its slice. Past kMaxOwnBytes nothing more is
    // kept and overflowed() turns true: a hostile sheet could otherwise repeat a cell without end.
    Slice addOwn(std::string_view utf8);
    bool overflowed() const { return m_overflowed; }

    // Sets the cell at a 1-based row (1..kMaxSheetRow) and column (1 or 2); anything else is ignored.
    void set(int row, int column, Slice text);

    // The cell's text (empty for empty or absent cells).
    QString text(int row, int column) const;
    // The last row that holds text in A or B, 0 when none.
    int lastRow() const;

    void clear();

private:
    // The UTF-8 of a cell kept as bytes (own text, or a shared string of the byte store); empty
    // for a cell whose shared string is kept as text.
    std::string_view utf8(int row, int column) const;

    static constexpr std::uint32_t kOwnBit = 0x80000000u;
    static constexpr qsizetype kMaxOwnBytes = qsizetype(256) << 20;
    static constexpr qint64 kMaxSharedTextBytes = qint64(512) << 20;
    // The shared strings kept as texts, when the reader gave them so; a cell's slice then holds
    // the number of its string and a length of 1 for "not empty".
    std::vector<QString> m_sharedTexts;
    qint64 m_sharedTextBytes = 0;
    bool m_overflowed = false;
    QByteArray m_shared;
    QByteArray m_own;
    std::vector<Slice> m_sharedStrings;
    std::vector<std::uint8_t> m_sharedUses; // cells per shared string, counted up to 2
    // The shared strings of several cells asked for so far, by number; filled by text(), so one
    // thread at a time. A string of one cell is not kept: the cell's text is its only copy.
    mutable QHash<std::uint32_t, QString> m_sharedText;
    std::vector<std::array<Slice, 2>> m_rows; // index 0 is row 1
};

} // namespace wb
