#pragma once
// The store's own small SQLite helpers, shared by the bank store, the bank format, the learning
// record and the score history; no other module talks to SQLite.
#include "bankstore.h"
#include "codec.h"

#include <QByteArray>

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <utility>
#include <vector>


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

// The texts one run of a statement binds, as UTF-8 in one buffer that the next run reuses: a
// bulk insert binds hundreds of thousands of texts, and a byte array for each would cost an
// allocation and a release apiece.
class BoundTexts
{
public:
    void clear()
    {
        m_bytes.resize(0);
        m_texts.clear();
    }
    // A text for this parameter of the statement (1-based).
    void add(int parameter, QStringView text)
    {
        const qsizetype at = m_bytes.size();
        const qsizetype room = at + 3 * text.size();
        if (room > m_bytes.capacity())
            m_bytes.reserve(std::max(room, 2 * m_bytes.capacity()));
        m_bytes.resize(room);
        char *const begin = m_bytes.data();
        m_bytes.resize(text::utf8Into(text, begin + at) - begin);
        m_texts.push_back({parameter, at, m_bytes.size() - at});
    }
    // The UTF-8 bytes of the texts added.
    qsizetype bytes() const { return m_bytes.size(); }
    // Binds every text added; they stay valid until the next clear or add.
    bool bindAll(sqlite3_stmt *s) const
    {
        for (const Text &t : m_texts)
            if (sqlite3_bind_text(s, t.parameter, m_bytes.constData() + t.at, int(t.size), SQLITE_STATIC) != SQLITE_OK)
                return false;
        return true;
    }

private:
    struct Text {
        int parameter;
        qsizetype at;
        qsizetype size;
    };
    QByteArray m_bytes;
    std::vector<Text> m_texts;
};

inline bool exec(sqlite3 *db, const char *sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

// Runs work as one atomic step: its own durable transaction outside a batch of the store, nested
// in the batch inside one. When the step cannot begin or work fails, `failed` is told first, while
// SQLite still names the cause, and the step is then undone whole.
template <typename Work, typename Failed> bool atomically(sqlite3 *db, Work &&work, Failed &&failed)
{
    if (!exec(db, "SAVEPOINT store_step")) {
        failed();
        return false;
    }
    if (work() && exec(db, "RELEASE store_step"))
        return true;
    failed();
    exec(db, "ROLLBACK TO store_step");
    exec(db, "RELEASE store_step");
    return false;
}

template <typename Work> bool atomically(sqlite3 *db, Work &&work)
{
    return atomically(db, std::forward<Work>(work), [] {});
}

// Runs `insert` once for each of `items`, `bind(statement, item)` setting its values first. False
// at the first run that fails (or when the statement did not prepare); the caller's step then
// takes back what went before.
template <typename Items, typename Bind> bool insertEach(const Statement &insert, const Items &items, Bind bind)
{
    if (!insert.isValid())
        return false;
    for (const auto &item : items) {
        bind(insert.get(), item);
        const bool done = sqlite3_step(insert.get()) == SQLITE_DONE;
        insert.reset();
        if (!done)
            return false;
    }
    return true;
}

// The failure a step that did not finish stands for: a page SQLite finds broken is damage.
StoreError stepFailure(int rc);

// Whether a value SQLite holds as `type` is a whole number within 32 bits, as the store keeps its
// counts. The type must be asked before the value is read as a number, which may convert it.
inline bool isInt32(int type, sqlite3_int64 v)
{
    return type == SQLITE_INTEGER && v >= std::numeric_limits<std::int32_t>::min()
           && v <= std::numeric_limits<std::int32_t>::max();
}

// The same of a value handed over by a scan.
inline bool isInt32(sqlite3_value *v)
{
    const int type = sqlite3_value_type(v); // before the value is read as a number
    return isInt32(type, sqlite3_value_int64(v));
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
// the file) to `take`, through a memory map, in the order of the table's own key (its INTEGER
// PRIMARY KEY, which a whole scan follows while the table has no other index): record order for
// the tables keyed by rec, marking order for the review log. Each row is taken inside SQLite as
// the scan meets it, with one call: far cheaper than asking a statement for each column of each
// row of a large bank. Returns StoreError::None when every row was taken, the reason `take` gave
// for the row it refused (the scan ends there), DamagedStructure when the table is not as the
// store makes it, or the failure of the read.
StoreError takeEveryRow(sqlite3 *db, const QByteArray &table, const QByteArray &columns, const QByteArray &condition,
                        const RowTaker &take);

// Hands every row of a table kept beside the current bank's records (keyed by rec) that belongs
// to one of its records to `take`, its `columns` as takeEveryRow names them: rows of records
// beyond the bank's count are gone with an older release's re-import. A bank below `format` has
// no such table yet: nothing is taken. False, the store saying why (NoCurrentBank, the reason
// `take` gave, or the read's failure), when not every row could be taken.
[[nodiscard]] bool takeRowsOfRecords(BankStore &store, int format, const char *table, const char *columns,
                                     const RowTaker &take);

// How many rows of such a table belong to one of the current bank's records (and meet `condition`,
// SQL of this program, when given); 0 for a bank below `format`. nullopt, the store saying why, when
// they cannot be counted.
std::optional<int> countRowsOfRecords(BankStore &store, int format, const char *table,
                                      const QByteArray &condition = QByteArray());

// The rows takeRowsOfRecords hands over, each as `make` reads it (nullopt for a row that is damage,
// which ends the read as DamagedValue); nullopt, the store saying why, when not every row could be
// read.
template <typename T, typename Make>
std::optional<std::vector<T>> readRowsOfRecords(BankStore &store, int format, const char *table,
                                                const char *columns, Make make)
{
    std::vector<T> rows;
    const bool read = takeRowsOfRecords(store, format, table, columns, [&](sqlite3_value **values) {
        std::optional<T> row = make(values);
        if (!row)
            return StoreError::DamagedValue;
        rows.push_back(std::move(*row));
        return StoreError::None;
    });
    return read ? std::optional<std::vector<T>>(std::move(rows)) : std::nullopt;
}

// The store's current bank as the modules that keep tables beside its records (the learning
// record, the score history) reach it: statements of this program on it, and atomic steps whose
// failures the store records as its own (BankStore::failedWrite). Lives no longer than the call
// that makes it.
class CurrentBank
{
public:
    // The bank current in store now; none when no bank is current.
    explicit CurrentBank(BankStore &store);
    bool isOpen() const { return m_db != nullptr; }
    // A statement of this SQL on the bank; invalid when there is no bank or it does not prepare.
    Statement prepare(const QByteArray &sql) const { return m_db ? Statement(m_db, sql) : Statement(); }
    bool execute(const char *sql) const { return m_db && exec(m_db, sql); }
    // The row id of the row the bank's last INSERT added.
    sqlite3_int64 lastInsertedRow() const { return m_db ? sqlite3_last_insert_rowid(m_db) : 0; }
    // takeEveryRow on the bank; NoCurrentBank when there is none.
    StoreError takeEveryRow(const QByteArray &table, const QByteArray &columns, const QByteArray &condition,
                            const RowTaker &take) const;
    // The row of `record` in `table` (keyed by rec), its `columnCount` columns handed to `take`
    // by one indexed lookup: StoreError::None also when there is no such row (nothing taken), the
    // reason `take` gave for refusing it, or why it could not be read.
    StoreError takeRecordRow(const char *table, const QByteArray &columns, int columnCount, int record,
                             const RowTaker &take) const;
    // Brings the bank to at least `format`, in a step of its own that stays even when the work
    // then fails, and runs work as one atomic step. False, nothing of the work written and the
    // store's lastErrorText telling why, when either cannot be made.
    [[nodiscard]] bool atomicStep(int format, const std::function<bool()> &work);

private:
    BankStore &m_store;
    sqlite3 *m_db;
};

// The current bank for a read; none, the store saying so, when no bank is current.
inline CurrentBank readBank(BankStore &store)
{
    CurrentBank bank(store);
    if (!bank.isOpen())
        store.failedRead(StoreError::NoCurrentBank);
    return bank;
}

} // namespace storedetail
