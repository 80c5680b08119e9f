#pragma once
// The store's own small SQLite helpers, shared by the bank store, the learning record and the
// score history; no other module talks to SQLite.
#include <QByteArray>

#include <sqlite3.h>

#include <cstdint>
#include <limits>
#include <utility>

enum class StoreError; // bankstore.h

namespace storedetail {

// An SQLite statement that finalizes itself.
class Statement
{
public:
    Statement() = default;
    Statement(sqlite3 *db, const QByteArray &sql)
    {
        if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &m_stmt, nullptr) != SQLITE_OK) {
            sqlite3_finalize(m_stmt);
            m_stmt = nullptr;
        }
    }
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(Statement &&o) noexcept : m_stmt(std::exchange(o.m_stmt, nullptr)) {}
    Statement &operator=(Statement &&o) noexcept
    {
        std::swap(m_stmt, o.m_stmt);
        return *this;
    }
    bool isValid() const { return m_stmt != nullptr; }
    sqlite3_stmt *get() const { return m_stmt; }
    void reset() const
    {
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
    }

private:
    sqlite3_stmt *m_stmt = nullptr;
};

inline bool exec(sqlite3 *db, const char *sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

// The failure a step that did not finish stands for: a page SQLite finds broken is damage.
StoreError stepFailure(int rc);

// Whether a value SQLite holds as `type` is a whole number within 32 bits, as the store keeps its
// counts. The type must be asked before the value is read as a number, which may convert it.
inline bool isInt32(int type, sqlite3_int64 v)
{
    return type == SQLITE_INTEGER && v >= std::numeric_limits<std::int32_t>::min()
           && v <= std::numeric_limits<std::int32_t>::max();
}

// While it lives, the connection reads the file's pages through a memory map (up to 1 GiB), so a
// read that walks a whole table costs no system call per page; after, the connection reads
// without a map again, as it does everywhere else.
class MemoryMapScope
{
public:
    explicit MemoryMapScope(sqlite3 *db) : m_db(db) { exec(m_db, "PRAGMA mmap_size=1073741824"); }
    ~MemoryMapScope() { exec(m_db, "PRAGMA mmap_size=0"); }
    MemoryMapScope(const MemoryMapScope &) = delete;
    MemoryMapScope &operator=(const MemoryMapScope &) = delete;

private:
    sqlite3 *m_db;
};

} // namespace storedetail
