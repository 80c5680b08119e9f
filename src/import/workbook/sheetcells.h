#pragma once
// The cells of columns A and B of one worksheet, held as UTF-8 slices of two text stores: one for
// the workbook's shared strings (many cells point at the same text) and one for every other
// cell's own text. A cell's text becomes a QString only when it is asked for; a shared string
// becomes one QString once, which every cell pointing at it then shares, so that a small file
// whose cells all repeat one long string never needs a copy of it per cell.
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
    // A piece of one of the two stores; the top bit of pos selects the own-text store.
    struct Slice {
        std::uint32_t pos = 0;
        std::uint32_t len = 0;
        bool empty() const { return len == 0; }
    };

    // The shared-string store; the readers fill it before any cell refers to it.
    QByteArray &sharedStore() { return m_shared; }
    // A slice of the shared store.
    static Slice sharedSlice(std::size_t pos, std::size_t len) { return {std::uint32_t(pos), std::uint32_t(len)}; }
    // Appends text to the own-text store and returns its slice. Past kMaxOwnBytes nothing more is
    // kept and overflowed() turns true: a hostile sheet could otherwise repeat a cell without end.
    Slice addOwn(std::string_view utf8);
    bool overflowed() const { return m_overflowed; }

    // Sets the cell at a 1-based row (1..kMaxSheetRow) and column (1 or 2); anything else is ignored.
    void set(int row, int column, Slice text);

    // The cell's text (empty for empty or absent cells).
    QString text(int row, int column) const;
    std::string_view utf8(int row, int column) const;
    // The last row that holds text in A or B, 0 when none.
    int lastRow() const;

    void clear();

private:
    static constexpr std::uint32_t kOwnBit = 0x80000000u;
    static constexpr qsizetype kMaxOwnBytes = qsizetype(256) << 20;
    bool m_overflowed = false;
    QByteArray m_shared;
    QByteArray m_own;
    mutable QHash<std::uint64_t, QString> m_sharedText; // by slice of the shared store
    std::vector<std::array<Slice, 2>> m_rows; // index 0 is row 1
};

} // namespace wb
