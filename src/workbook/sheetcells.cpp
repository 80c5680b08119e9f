/*
 * Holds each sheet's cells as twelve-byte (place, slice) records over two UTF-8 byte stores, and
 * turns them into QStrings only when they are asked for. The readers fill the shared-string table
 * first, through sharedStore()/sharedStrings() or addSharedText(). Then, sheet by sheet, they call
 * addSheet() and set() with slices from addOwn(), addNumber() or sharedCell(), and end with
 * finish(), which orders each sheet and works out its extents. Under deferSharedCells() a cell
 * keeps only its string's number until resolveSharedCells() swaps in the table's slice. Lookups go
 * through find(); the getters then pick a cached or kept QString, a formatted number, or a fresh
 * decode of the bytes.
 */
#include "sheetcells.h"

#include "cellformat.h"
#include "codec.h"

#include <algorithm>
#include <cstring>

namespace wb {

// The returned slice carries kOwnBit so that utf8() reads it from m_own: with 10 bytes already
// stored, "abc" gives {10|kOwnBit, 3}. An empty text gives an empty slice, which set() treats as
// clearing the cell.
SheetCells::Slice SheetCells::addOwn(std::string_view utf8)
{
    if (utf8.empty())
        return {};
    // Checked before appending, so text that would pass the bound leaves the store as it was.
    if (m_own.size() + qsizetype(utf8.size()) > kMaxOwnBytes) {
        m_overflowed = true;
        return {};
    }
    const std::size_t pos = std::size_t(m_own.size());
    m_own.append(utf8.data(), qsizetype(utf8.size()));
    return {std::uint32_t(pos) | kOwnBit, std::uint32_t(utf8.size())};
}

SheetCells::Slice SheetCells::addNumber(std::string_view utf8, double value, std::uint16_t format)
{
    if (format == 0 || utf8.empty())
        return addOwn(utf8);
    // The tail is 8 + 2 = 10 bytes, the double and then the format number, unaligned (hence
    // memcpy). "1.5" with format 3 takes 3 + 10 = 13 bytes.
    constexpr qsizetype kTail = qsizetype(sizeof value + sizeof format);
    // Text and tail are checked together, so the addOwn below cannot refuse the text after this
    // check has passed.
    if (m_own.size() + qsizetype(utf8.size()) + kTail > kMaxOwnBytes) {
        m_overflowed = true;
        return {};
    }
    // The tail lands directly after the text, where shownNumber() finds it at pos + len.
    const Slice s = addOwn(utf8);
    char tail[kTail];
    std::memcpy(tail, &value, sizeof value);
    std::memcpy(tail + sizeof value, &format, sizeof format);
    m_own.append(tail, kTail);
    // The length's top bit tells shownText that the number follows (no text is 2 GB long).
    return {s.pos, s.len | kNumberBit};
}

bool SheetCells::addSharedText(std::string_view utf8)
{
    // Short strings become a slice of m_shared. The byte counter only grows (clear() resets it),
    // so once the bound is passed every later call returns false.
    if (utf8.size() <= kShortSharedBytes) {
        // What the bytes take, with their entry in the table.
        m_sharedTextBytes += qint64(sizeof(Slice)) + qint64(utf8.size());
        if (m_sharedTextBytes > kMaxSharedTextBytes || m_shared.size() + qsizetype(utf8.size()) > kMaxOwnBytes)
            return false;
        const std::size_t pos = std::size_t(m_shared.size());
        m_shared.append(utf8.data(), qsizetype(utf8.size()));
        m_sharedStrings.push_back(sharedSlice(pos, utf8.size()));
        return true;
    }
    // A long string is decoded once here. Its table entry holds its index in m_sharedTexts with
    // kTextBit, and length 1 unless the text is empty, because an entry of length 0 makes its
    // cells read as empty.
    QString kept = text::keptUtf8Text(QByteArrayView(utf8.data(), qsizetype(utf8.size())));
    // What the text takes, with its share of the tables and of the allocator.
    m_sharedTextBytes += qint64(sizeof(QString) + sizeof(Slice)) + qint64(kept.size()) * 2 + 32;
    // Keeping the index below kTextBit leaves the flag bit free in the entry's pos.
    if (m_sharedTextBytes > kMaxSharedTextBytes || m_sharedTexts.size() >= kTextBit)
        return false;
    m_sharedStrings.push_back({std::uint32_t(m_sharedTexts.size()) | kTextBit, std::uint32_t(kept.isEmpty() ? 0 : 1)});
    m_sharedTexts.push_back(std::move(kept));
    return true;
}

void SheetCells::expectSharedBytes(qint64 partBytes)
{
    // Only room that is written takes memory; the bound keeps what is set aside modest.
    constexpr qint64 kMostAhead = qint64(64) << 20;
    // A 200 MB part reserves 64 MiB; a 1 MB part reserves 1 MB.
    if (partBytes > 0)
        m_shared.reserve(qsizetype(std::min(partBytes, kMostAhead)));
}

void SheetCells::expectSheetBytes(qint64 partBytes)
{
    // The shortest markup a cell with a value has ("<c r="A1"><v>1</v></c>") is some twenty bytes.
    constexpr qint64 kLeastCellBytes = 24;
    constexpr qint64 kMostCellsAhead = qint64(1) << 21;
    // With no sheet started there is no cell vector to reserve into. A 4.8 MB part gives 4,800,000
    // / 24 = 200,000 cells, capped at 2^21 and at what kMaxCells leaves. The reserve is made only
    // on an empty vector.
    if (m_sheets.empty() || partBytes <= 0)
        return;
    const qint64 room = std::min({partBytes / kLeastCellBytes, kMostCellsAhead, qint64(kMaxCells - m_cellCount)});
    std::vector<Cell> &cells = m_sheets.back().cells;
    if (room > 0 && cells.empty())
        cells.reserve(std::size_t(room));
}

SheetCells::Slice SheetCells::sharedCell(std::size_t index) const
{
    // An index with the top bit set would read as own text in a cell's slice.
    if (index >= kOwnBit)
        return {};
    // Not yet known: any length but 0 keeps the cell until its string is.
    if (m_sharedDeferred)
        return {std::uint32_t(index), 1};
    if (index >= m_sharedStrings.size())
        return {};
    return {std::uint32_t(index), m_sharedStrings[index].len};
}

void SheetCells::countSharedUse(std::uint32_t index)
{
    // The use counts grow lazily to the table's size; saturating at 2 is enough for sharedText()
    // to tell one use from several.
    if (index >= m_sharedStrings.size())
        return;
    if (m_sharedUses.size() < m_sharedStrings.size())
        m_sharedUses.resize(m_sharedStrings.size());
    if (std::uint8_t &uses = m_sharedUses[index]; uses < 2)
        ++uses;
}

void SheetCells::resolveSharedCells()
{
    if (!m_sharedDeferred)
        return;
    m_sharedDeferred = false;
    // Recounted from scratch, because finishSheet() may drop cells that resolve to empty.
    m_cellCount = 0;
    for (Sheet &sheet : m_sheets) {
        bool emptied = false;
        for (Cell &cell : sheet.cells) {
            Slice &text = cell.text;
            // Any other cell holds its shared string's number in pos; sharedCell() gives it the
            // table's length, or empties it when there is no such string.
            if ((text.pos & kOwnBit) || text.empty())
                continue; // own text, or an empty cell set to clear an earlier one
            text = sharedCell(text.pos);
            if (text.empty())
                emptied = true;
            else
                countSharedUse(text.pos);
        }
        // In order, an empty cell clears nothing; out of order, putting the cells in order does.
        if (emptied && sheet.ordered)
            sheet.cells.erase(std::remove_if(sheet.cells.begin(), sheet.cells.end(),
                                             [](const Cell &c) { return c.text.empty(); }),
                              sheet.cells.end());
        // The sheet's cells changed, so its order and extents are worked out again.
        finishSheet(sheet);
        m_cellCount += sheet.cells.size();
    }
}

std::uint16_t SheetCells::addFormat(std::string_view code)
{
    // A spreadsheet program keeps a format code to 255 characters.
    if (code.empty() || code.size() > 1024 || code == "@")
        return 0;
    // Only a code of seven characters can be "General" in any mix of case.
    if (code.size() == 7) {
        std::string lower(code);
        for (char &c : lower)
            c = (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
        if (lower == "general")
            return 0;
    }
    // A repeated code gets the index it got first.
    const auto it = m_formatIndex.find(std::string(code));
    if (it != m_formatIndex.end())
        return it->second;
    // m_formats starts with the empty entry for 0, so the highest index handed out is 0xFFFF; past
    // it, codes map to 0.
    if (m_formats.size() > 0xFFFF)
        return 0;
    const std::uint16_t index = std::uint16_t(m_formats.size());
    m_formats.emplace_back(code);
    m_formatIndex.emplace(std::string(code), index);
    return index;
}

bool SheetCells::addSheet(const QString &name)
{
    // The previous sheet is ordered and measured before any cell of the next is set, even when the
    // sheet bound then refuses the new one.
    if (!m_sheets.empty())
        finishSheet(m_sheets.back());
    if (m_sheets.size() >= std::size_t(kMaxSheets)) {
        m_overflowed = true;
        return false;
    }
    m_sheets.emplace_back();
    m_sheets.back().name = name;
    return true;
}

void SheetCells::nameUnnamedSheets(const QString &name)
{
    for (Sheet &s : m_sheets) {
        if (s.name.isEmpty())
            s.name = name;
    }
}

void SheetCells::clearCurrentSheet()
{
    if (m_sheets.empty())
        return;
    Sheet &s = m_sheets.back();
    m_cellCount -= s.cells.size();
    // Assigning a fresh vector frees the capacity too, which clear() would keep.
    s.cells = std::vector<Cell>();
    s.ordered = true;
}

void SheetCells::releaseSheet(int sheet)
{
    if (sheet < 0 || std::size_t(sheet) >= m_sheets.size())
        return;
    Sheet &s = m_sheets[std::size_t(sheet)];
    m_cellCount -= s.cells.size();
    s.cells = std::vector<Cell>();
    // The hint is reset so the next lookup does not start inside cells that are gone.
    s.hint = 0;
}

void SheetCells::finishSheet(Sheet &sheet)
{
    std::vector<Cell> &cells = sheet.cells;
    if (!sheet.ordered) {
        // Cells out of order, or set twice: the last one set at a place wins, an empty one clears.
        std::stable_sort(cells.begin(), cells.end(), [](const Cell &a, const Cell &b) { return a.place() < b.place(); });
        std::size_t w = 0;
        for (std::size_t r = 0; r < cells.size(); ++r) {
            if (r + 1 < cells.size() && cells[r + 1].place() == cells[r].place())
                continue;
            if (!cells[r].text.empty())
                cells[w++] = cells[r];
        }
        cells.resize(w);
        sheet.ordered = true;
    }
    // place() holds row-1 above six bits of column-1: row 3, column 2 is (2<<6)|1 = 129, so 129>>6
    // = 2 gives row 3.
    sheet.lastRow = cells.empty() ? 0 : int(cells.back().place() >> 6) + 1;
    sheet.lastColumn = 0;
    sheet.lastRowAB = 0;
    for (const Cell &c : cells) {
        const int column = int(c.place() & 63) + 1;
        sheet.lastColumn = std::max(sheet.lastColumn, column);
        // Cells are in row order, so the last one in A or B sets the row.
        if (column <= 2)
            sheet.lastRowAB = int(c.place() >> 6) + 1;
    }
}

void SheetCells::finish()
{
    if (!m_sheets.empty())
        finishSheet(m_sheets.back());
    // The stores grew by doubling while the reading appended; what they hold now stays in memory
    // until the workbook closes, the room they kept for more need not.
    m_shared.squeeze();
    m_own.squeeze();
}

void SheetCells::set(int row, int column, Slice text)
{
    if (row < 1 || row > kMaxSheetRow || column < 1 || column > kMaxReadColumn)
        return;
    // Deferred cells are counted in resolveSharedCells() instead, once their strings are known.
    if (!m_sharedDeferred && !text.empty() && !(text.pos & kOwnBit))
        countSharedUse(text.pos);
    if (m_sheets.empty() && !addSheet(QString()))
        return;
    Sheet &sheet = m_sheets.back();
    const std::uint32_t at = place(row, column);
    // Strictly greater: setting the same place again marks the sheet unordered, so that
    // finishSheet() keeps only the later cell.
    const bool inOrder = sheet.cells.empty() || at > sheet.cells.back().place();
    // An empty cell changes nothing unless it may overwrite an earlier one.
    if (text.empty() && inOrder)
        return;
    // The bound is checked after dropping empty in-order cells, so those never count toward it.
    if (m_cellCount >= kMaxCells) {
        m_overflowed = true;
        return;
    }
    std::uint32_t key = at;
    // The number flag moves from the length into the key: len becomes the true text length, and
    // place() masks the flag off the key.
    if (text.len & kNumberBit) {
        key |= kNumberBit;
        text.len &= ~kNumberBit;
    }
    sheet.cells.push_back({key, text});
    ++m_cellCount;
    sheet.ordered = sheet.ordered && inOrder;
}

const SheetCells::Cell *SheetCells::find(int sheet, int row, int column) const
{
    if (sheet < 0 || std::size_t(sheet) >= m_sheets.size() || row < 1 || row > kMaxSheetRow || column < 1
        || column > kMaxReadColumn)
        return nullptr;
    const Sheet &s = m_sheets[std::size_t(sheet)];
    const std::vector<Cell> &cells = s.cells;
    const std::uint32_t at = place(row, column);
    // A reading asks for the cells in order: the one after the last found is the usual answer.
    std::size_t i = s.hint;
    // Reading a row's cells in turn asks for the cell just after the hint, e.g. B5 after A5, so a
    // single step replaces the search.
    if (i < cells.size() && cells[i].place() < at && i + 1 < cells.size() && cells[i + 1].place() >= at)
        ++i;
    else if (!(i < cells.size() && cells[i].place() == at))
        i = std::size_t(std::lower_bound(cells.begin(), cells.end(), at,
                                         [](const Cell &c, std::uint32_t p) { return c.place() < p; })
                        - cells.begin());
    s.hint = i;
    return i < cells.size() && cells[i].place() == at ? &cells[i] : nullptr;
}

std::string_view SheetCells::utf8(Slice s) const
{
    // A cell's shared slice holds the string's number; it is swapped here for the table's slice
    // into m_shared.
    if (s.len == 0)
        return {};
    if (!(s.pos & kOwnBit)) {
        if (s.pos >= m_sharedStrings.size())
            return {};
        s = m_sharedStrings[s.pos];
        if (s.pos & kTextBit)
            return {}; // kept as text, not as bytes
    }
    const QByteArray &store = (s.pos & kOwnBit) ? m_own : m_shared;
    const std::size_t pos = s.pos & ~kOwnBit;
    // An out-of-range slice reads as empty rather than past the store.
    if (pos + s.len > std::size_t(store.size()))
        return {};
    return std::string_view(store.constData() + pos, s.len);
}

QString SheetCells::sharedText(const Cell &cell) const
{
    const Slice slice = cell.text;
    if (slice.len != 0 && !(slice.pos & kOwnBit) && slice.pos < m_sharedStrings.size()) {
        const Slice entry = m_sharedStrings[slice.pos];
        if (entry.pos & kTextBit) {
            const std::size_t text = entry.pos & ~kTextBit;
            return text < m_sharedTexts.size() ? m_sharedTexts[text] : QString();
        }
    }
    // Strings in the byte store are cached only when two or more cells use them; for any other
    // cell this returns null, and cellText() decodes its bytes each time.
    const std::uint32_t index = slice.pos;
    if ((index & kOwnBit) || index >= m_sharedUses.size() || m_sharedUses[index] < 2)
        return QString();
    const std::string_view s = utf8(slice);
    if (s.empty())
        return QString();
    // The cache is filled from a const method through the mutable hash.
    auto cached = m_sharedText.constFind(index);
    if (cached == m_sharedText.constEnd())
        cached = m_sharedText.insert(index, text::keptUtf8Text(QByteArrayView(s.data(), qsizetype(s.size()))));
    return *cached;
}

QString SheetCells::cellText(const Cell &cell) const
{
    const QString shared = sharedText(cell);
    if (!shared.isNull())
        return shared;
    const std::string_view s = utf8(cell.text);
    return s.empty() ? QString() : text::keptUtf8Text(QByteArrayView(s.data(), qsizetype(s.size())));
}

QString SheetCells::text(int row, int column) const
{
    if (column < 1 || column > 2)
        return QString();
    const Cell *cell = find(0, row, column);
    return cell ? cellText(*cell) : QString();
}

// lastRowAB is set by finishSheet(), so this stays 0 until finish() or the next addSheet().
int SheetCells::lastRow() const { return m_sheets.empty() ? 0 : m_sheets.front().lastRowAB; }

QString SheetCells::sheetName(int sheet) const
{
    return sheet >= 0 && std::size_t(sheet) < m_sheets.size() ? m_sheets[std::size_t(sheet)].name : QString();
}

int SheetCells::sheetLastRow(int sheet) const
{
    return sheet >= 0 && std::size_t(sheet) < m_sheets.size() ? m_sheets[std::size_t(sheet)].lastRow : 0;
}

int SheetCells::sheetLastColumn(int sheet) const
{
    return sheet >= 0 && std::size_t(sheet) < m_sheets.size() ? m_sheets[std::size_t(sheet)].lastColumn : 0;
}

QString SheetCells::sheetText(int sheet, int row, int column) const
{
    const Cell *cell = find(sheet, row, column);
    return cell ? cellText(*cell) : QString();
}

QString SheetCells::shownNumber(const Cell &cell) const
{
    // addNumber() sets the flag only for a format other than 0, so plain numbers show their own
    // text.
    if (!(cell.key & kNumberBit))
        return QString();
    const std::size_t at = (cell.text.pos & ~kOwnBit) + cell.text.len;
    double value = 0;
    std::uint16_t format = 0;
    // A tail that would run past m_own shows the cell's text instead.
    if (at + sizeof value + sizeof format > std::size_t(m_own.size()))
        return QString();
    std::memcpy(&value, m_own.constData() + at, sizeof value);
    std::memcpy(&format, m_own.constData() + at + sizeof value, sizeof format);
    return format < m_formats.size() ? formatNumber(value, m_formats[format], m_date1904) : QString();
}

QString SheetCells::shownText(int sheet, int row, int column) const
{
    const Cell *cell = find(sheet, row, column);
    if (!cell)
        return QString();
    const QString shown = shownNumber(*cell);
    return shown.isNull() ? cellText(*cell) : shown;
}

void SheetCells::shownTextInto(int sheet, int row, int column, QString &into) const
{
    const Cell *cell = find(sheet, row, column);
    // The same order as shownText(): the formatted number, then a shared QString, and only then a
    // decode of the bytes into `into`.
    QString shown = cell ? shownNumber(*cell) : QString();
    if (cell && shown.isNull())
        shown = sharedText(*cell);
    if (!shown.isNull()) {
        into = shown;
        return;
    }
    // A missing cell passes an empty view.
    const std::string_view s = cell ? utf8(cell->text) : std::string_view();
    text::utf8TextInto(QByteArrayView(s.data(), qsizetype(s.size())), into);
}

void SheetCells::clear()
{
    m_shared.clear();
    m_own.clear();
    m_sharedStrings.clear();
    m_sharedStrings.shrink_to_fit();
    m_sharedUses.clear();
    m_sharedUses.shrink_to_fit();
    m_sharedText.clear();
    m_sharedText.squeeze();
    m_sharedTexts.clear();
    m_sharedTexts.shrink_to_fit();
    m_sharedTextBytes = 0;
    // m_formats goes back to its single empty entry, so that 0 still means no format.
    m_formats.assign(1, std::string());
    m_formatIndex.clear();
    m_sheets.clear();
    m_sheets.shrink_to_fit();
    m_cellCount = 0;
    m_overflowed = false;
    m_date1904 = false;
    m_sharedDeferred = false;
}

} // namespace wb
