#include "sheetcells.h"

#include "codec.h"

namespace wb {

SheetCells::Slice SheetCells::addOwn(std::string_view utf8)
{
    if (utf8.empty())
        return {};
    if (m_own.size() + qsizetype(utf8.size()) > kMaxOwnBytes) {
        m_overflowed = true;
        return {};
    }
    const std::size_t pos = std::size_t(m_own.size());
    m_own.append(utf8.data(), qsizetype(utf8.size()));
    return {std::uint32_t(pos) | kOwnBit, std::uint32_t(utf8.size())};
}

bool SheetCells::addSharedText(std::string_view utf8)
{
    QString kept = text::keptUtf8Text(QByteArrayView(utf8.data(), qsizetype(utf8.size())));
    // What the text takes, with its share of the table and of the allocator.
    m_sharedTextBytes += qint64(sizeof(QString)) + (kept.isEmpty() ? 0 : qint64(kept.size()) * 2 + 32);
    if (m_sharedTextBytes > kMaxSharedTextBytes)
        return false;
    m_sharedTexts.push_back(std::move(kept));
    return true;
}

SheetCells::Slice SheetCells::sharedCell(std::size_t index) const
{
    if (index >= kOwnBit)
        return {};
    if (!m_sharedTexts.empty())
        return index < m_sharedTexts.size() && !m_sharedTexts[index].isEmpty() ? Slice{std::uint32_t(index), 1} : Slice{};
    if (index >= m_sharedStrings.size())
        return {};
    return {std::uint32_t(index), m_sharedStrings[index].len};
}

void SheetCells::set(int row, int column, Slice text)
{
    if (row < 1 || row > kMaxSheetRow || column < 1 || column > 2)
        return;
    if (!text.empty() && !(text.pos & kOwnBit) && text.pos < m_sharedStrings.size()) {
        if (m_sharedUses.size() < m_sharedStrings.size())
            m_sharedUses.resize(m_sharedStrings.size());
        std::uint8_t &uses = m_sharedUses[text.pos];
        if (uses < 2)
            ++uses;
    }
    if (text.empty()) {
        // An empty cell changes nothing unless it overwrites an earlier one.
        if (std::size_t(row) <= m_rows.size())
            m_rows[std::size_t(row - 1)][std::size_t(column - 1)] = {};
        return;
    }
    if (std::size_t(row) > m_rows.size())
        m_rows.resize(std::size_t(row));
    m_rows[std::size_t(row - 1)][std::size_t(column - 1)] = text;
}

std::string_view SheetCells::utf8(int row, int column) const
{
    if (row < 1 || std::size_t(row) > m_rows.size() || column < 1 || column > 2)
        return {};
    Slice s = m_rows[std::size_t(row - 1)][std::size_t(column - 1)];
    if (s.len == 0)
        return {};
    if (!(s.pos & kOwnBit)) {
        if (s.pos >= m_sharedStrings.size())
            return {};
        s = m_sharedStrings[s.pos];
    }
    const QByteArray &store = (s.pos & kOwnBit) ? m_own : m_shared;
    const std::size_t pos = s.pos & ~kOwnBit;
    if (pos + s.len > std::size_t(store.size()))
        return {};
    return std::string_view(store.constData() + pos, s.len);
}

QString SheetCells::text(int row, int column) const
{
    if (row >= 1 && std::size_t(row) <= m_rows.size() && column >= 1 && column <= 2) {
        const Slice cell = m_rows[std::size_t(row - 1)][std::size_t(column - 1)];
        if (cell.len != 0 && !(cell.pos & kOwnBit) && cell.pos < m_sharedTexts.size())
            return m_sharedTexts[cell.pos];
    }
    const std::string_view s = utf8(row, column);
    if (s.empty())
        return QString();
    const std::uint32_t index = m_rows[std::size_t(row - 1)][std::size_t(column - 1)].pos;
    if ((index & kOwnBit) || index >= m_sharedUses.size() || m_sharedUses[index] < 2)
        return text::keptUtf8Text(QByteArrayView(s.data(), qsizetype(s.size())));
    auto cached = m_sharedText.constFind(index);
    if (cached == m_sharedText.constEnd())
        cached = m_sharedText.insert(index, text::keptUtf8Text(QByteArrayView(s.data(), qsizetype(s.size()))));
    return *cached;
}

int SheetCells::lastRow() const
{
    std::size_t n = m_rows.size();
    while (n > 0 && m_rows[n - 1][0].empty() && m_rows[n - 1][1].empty())
        --n;
    return int(n);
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
    m_rows.clear();
    m_rows.shrink_to_fit();
    m_overflowed = false;
}

} // namespace wb
