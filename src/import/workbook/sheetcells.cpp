#include "sheetcells.h"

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

void SheetCells::set(int row, int column, Slice text)
{
    if (row < 1 || row > kMaxSheetRow || column < 1 || column > 2)
        return;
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
    const Slice s = m_rows[std::size_t(row - 1)][std::size_t(column - 1)];
    if (s.len == 0)
        return {};
    const QByteArray &store = (s.pos & kOwnBit) ? m_own : m_shared;
    const std::size_t pos = s.pos & ~kOwnBit;
    if (pos + s.len > std::size_t(store.size()))
        return {};
    return std::string_view(store.constData() + pos, s.len);
}

QString SheetCells::text(int row, int column) const
{
    const std::string_view s = utf8(row, column);
    if (s.empty())
        return QString();
    const Slice slice = m_rows[std::size_t(row - 1)][std::size_t(column - 1)];
    if (slice.pos & kOwnBit)
        return QString::fromUtf8(s.data(), qsizetype(s.size()));
    const std::uint64_t key = std::uint64_t(slice.pos) << 32 | slice.len;
    auto cached = m_sharedText.constFind(key);
    if (cached == m_sharedText.constEnd())
        cached = m_sharedText.insert(key, QString::fromUtf8(s.data(), qsizetype(s.size())));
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
    m_sharedText.clear();
    m_sharedText.squeeze();
    m_rows.clear();
    m_rows.shrink_to_fit();
    m_overflowed = false;
}

} // namespace wb
