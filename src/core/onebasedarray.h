#pragma once
#include <QtGlobal>

#include <vector>

// An array whose positions run from 1 to size(). A position outside that range is never read or
// written: at() asserts it in debug builds, value() answers a fallback instead.
template <typename T>
class OneBasedArray
{
public:
    OneBasedArray() = default;
    explicit OneBasedArray(int size, const T &fill = T()) : m_items(std::size_t(std::max(size, 0)), fill) {}

    int size() const { return int(m_items.size()); }
    bool contains(int pos) const { return pos >= 1 && pos <= size(); }

    T &operator[](int pos)
    {
        Q_ASSERT(contains(pos));
        return m_items[std::size_t(pos - 1)];
    }
    const T &operator[](int pos) const
    {
        Q_ASSERT(contains(pos));
        return m_items[std::size_t(pos - 1)];
    }
    T value(int pos, const T &fallback = T()) const { return contains(pos) ? m_items[std::size_t(pos - 1)] : fallback; }

    // Replaces the contents with `size` copies of fill.
    void reset(int size, const T &fill = T()) { m_items.assign(std::size_t(std::max(size, 0)), fill); }
    void clear() { m_items.clear(); }

    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

private:
    std::vector<T> m_items;
};
