#pragma once
// The store's own small SQLite helpers, shared by the bank store, the learning record and the
// score history; no other module talks to SQLite.
#include <QByteArray>

#include <sqlite3.h>

#include <cstdint>
#include <functional>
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

// Reads of a whole table go through a memory map while one lives: its pages then cost no system
// call each. A long-lived map would hold a bank's file mapped for as long as it is open.
class MappedReads
{
public:
    explicit MappedReads(sqlite3 *db) : m_db(db) { exec(m_db, "PRAGMA mmap_size=1073741824"); }
    ~MappedReads() { exec(m_db, "PRAGMA mmap_size=0"); }
    MappedReads(const MappedReads &) = delete;
    MappedReads &operator=(const MappedReads &) = delete;

private:
    sqlite3 *m_db;
};

// Takes one row's values, as `columns` of takeEveryRow name them: StoreError::None, or why the
// row is refused.
using RowTaker = std::function<StoreError(sqlite3_value **values)>;

// Hands `columns` of every row of `table` that meets `condition` (SQL of this program, never of
// the file) to `take`, in record order, through a memory map. Each row is taken inside SQLite as
// the scan meets it, with one call: far cheaper than asking a statement for each column of each
// row of a large bank. Returns StoreError::None when every row was taken, the reason `take` gave
// for the row it refused (the scan ends there), DamagedStructure when the table is not as the
// store makes it, or the failure of the read.
StoreError takeEveryRow(sqlite3 *db, const QByteArray &table, const QByteArray &columns, const QByteArray &condition,
                        const RowTaker &take);

} // namespace storedetail
