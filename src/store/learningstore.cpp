#include "learningstore.h"

#include "bankschema.h"
#include "bankstore.h"
#include "sqlitestatement.h"

#include <sqlite3.h>

#include <cmath>

namespace learningstore {

namespace {

using storedetail::CurrentBank;
using storedetail::isInt32;
using storedetail::readBank;
using storedetail::Statement;
using storedetail::stepFailure;

bool isReal(sqlite3_value *v)
{
    // A REAL column keeps a whole number as a real, and gives back no other kind of number.
    return sqlite3_value_type(v) == SQLITE_FLOAT && std::isfinite(sqlite3_value_double(v));
}

// tessary_learning's columns, in the order rowOf takes them.
constexpr char kColumns[] = "rec, stability, difficulty, due, last_review, reviews, lapses";
constexpr int kColumnCount = 7;

// A row of tessary_learning (its kColumnCount values in that order) as the store writes it: a record
// number of 1 or more, finite reals, whole numbers (the counts within 32 bits). nullopt otherwise.
std::optional<Row> rowOf(sqlite3_value **v)
{
    if (!isInt32(v[0]) || sqlite3_value_int(v[0]) < 1 || !isReal(v[1]) || !isReal(v[2])
        || sqlite3_value_type(v[3]) != SQLITE_INTEGER || sqlite3_value_type(v[4]) != SQLITE_INTEGER || !isInt32(v[5])
        || !isInt32(v[6]))
        return std::nullopt;
    return Row{sqlite3_value_int(v[0]),   sqlite3_value_double(v[1]), sqlite3_value_double(v[2]),
               sqlite3_value_int64(v[3]), sqlite3_value_int64(v[4]),  sqlite3_value_int(v[5]),
               sqlite3_value_int(v[6])};
}

bool insertRows(const CurrentBank &bank, const std::vector<Row> &rows)
{
    return storedetail::insertEach(
        bank.prepare("INSERT OR REPLACE INTO tessary_learning(rec, stability, difficulty, due, last_review, "
                     "reviews, lapses) VALUES(?, ?, ?, ?, ?, ?, ?)"),
        rows, [](sqlite3_stmt *s, const Row &r) {
            sqlite3_bind_int(s, 1, r.record);
            sqlite3_bind_double(s, 2, r.stability);
            sqlite3_bind_double(s, 3, r.difficulty);
            sqlite3_bind_int64(s, 4, r.due);
            sqlite3_bind_int64(s, 5, r.lastReview);
            sqlite3_bind_int(s, 6, r.reviews);
            sqlite3_bind_int(s, 7, r.lapses);
        });
}

bool insertStars(const CurrentBank &bank, const std::vector<int> &records)
{
    return storedetail::insertEach(bank.prepare("INSERT OR IGNORE INTO tessary_stars(rec) VALUES(?)"), records,
                                   [](sqlite3_stmt *s, int record) { sqlite3_bind_int(s, 1, record); });
}

// Deletes one record's row from a table of the learning record, within the caller's step.
bool deleteRow(const CurrentBank &bank, const char *table, int record)
{
    const Statement remove = bank.prepare("DELETE FROM " + QByteArray(table) + " WHERE rec = ?");
    if (!remove.isValid())
        return false;
    sqlite3_bind_int(remove.get(), 1, record);
    return sqlite3_step(remove.get()) == SQLITE_DONE;
}

// The current bank for a write to one record's rows: none, the store saying why, when there is no
// current bank or it does not hold the record.
std::optional<CurrentBank> bankHolding(BankStore &store, int record)
{
    const int count = store.recordCount();
    CurrentBank bank(store);
    if (!bank.isOpen())
        return std::nullopt; // recordCount said why
    if (record < 1 || record > count) {
        store.failedRead(StoreError::NoCurrentRecord);
        return std::nullopt;
    }
    return bank;
}

// Removes one record's row from a table of the learning record in one atomic step. A bank without
// the learning record has nothing to remove, and is not migrated for nothing.
bool removeRow(BankStore &store, const char *table, int record)
{
    std::optional<CurrentBank> bank = bankHolding(store, record);
    if (!bank)
        return false;
    if (store.currentFormat() < bankschema::kLearningFormat)
        return true;
    return bank->atomicStep(bankschema::kLearningFormat, [&] { return deleteRow(*bank, table, record); });
}

} // namespace

bool holdsRecord(const BankStore &store) { return store.currentFormat() >= bankschema::kLearningFormat; }

std::optional<std::vector<Row>> readAll(BankStore &store)
{
    return storedetail::readRowsOfRecords<Row>(store, bankschema::kLearningFormat, "tessary_learning", kColumns,
                                               rowOf);
}

bool readOne(BankStore &store, int record, std::optional<Row> &row)
{
    row.reset();
    const CurrentBank bank = readBank(store);
    if (!bank.isOpen())
        return false;
    if (!holdsRecord(store) || record < 1 || record > store.recordCount())
        return true;
    const StoreError error =
        bank.takeRecordRow("tessary_learning", kColumns, kColumnCount, record, [&](sqlite3_value **values) {
            row = rowOf(values);
            return row ? StoreError::None : StoreError::DamagedValue;
        });
    return error == StoreError::None || store.failedRead(error);
}

bool write(BankStore &store, const std::vector<Row> &rows) { return writeMarked(store, rows, {}); }

bool writeMarked(BankStore &store, const std::vector<Row> &rows, const std::vector<reviewlogstore::Entry> &entries)
{
    const int count = store.recordCount();
    CurrentBank bank(store);
    if (!bank.isOpen())
        return false; // recordCount said why
    for (const Row &r : rows)
        if (r.record < 1 || r.record > count)
            return store.failedRead(StoreError::NoCurrentRecord);
    for (const reviewlogstore::Entry &e : entries)
        if (e.record < 1 || e.record > count)
            return store.failedRead(StoreError::NoCurrentRecord);
    const int format = entries.empty() ? bankschema::kLearningFormat : bankschema::kReviewLogFormat;
    return bank.atomicStep(format,
                           [&] { return insertRows(bank, rows) && storedetail::appendReviewLog(bank, entries); });
}

bool write(BankStore &store, const Row &row) { return write(store, std::vector<Row>{row}); }

bool restore(BankStore &store, int record, const std::optional<Row> &row, bool logged)
{
    if (row && row->record != record)
        return store.failedRead(StoreError::NoCurrentRecord);
    std::optional<CurrentBank> bank = bankHolding(store, record);
    if (!bank)
        return false;
    const bool takeEntry = logged && reviewlogstore::holdsLog(store);
    if (!row && !takeEntry && store.currentFormat() < bankschema::kLearningFormat)
        return true; // nothing to remove, and no migration for nothing
    return bank->atomicStep(bankschema::kLearningFormat, [&] {
        if (takeEntry && !storedetail::removeNewestReviewLogEntry(*bank, record))
            return false;
        return row ? insertRows(*bank, {*row}) : deleteRow(*bank, "tessary_learning", record);
    });
}

std::optional<std::vector<int>> starred(BankStore &store)
{
    return storedetail::readRowsOfRecords<int>(store, bankschema::kLearningFormat, "tessary_stars", "rec", [](sqlite3_value **values) -> std::optional<int> {
        const sqlite3_int64 rec = sqlite3_value_int64(values[0]);
        return rec >= 1 ? std::optional<int>(int(rec)) : std::nullopt;
    });
}

std::optional<bool> isStarred(BankStore &store, int record)
{
    const CurrentBank bank = readBank(store);
    if (!bank.isOpen())
        return std::nullopt;
    if (!holdsRecord(store) || record < 1 || record > store.recordCount())
        return false;
    const Statement select = bank.prepare("SELECT EXISTS(SELECT 1 FROM tessary_stars WHERE rec = ?)");
    if (!select.isValid()) {
        store.failedRead(StoreError::DamagedStructure);
        return std::nullopt;
    }
    sqlite3_bind_int(select.get(), 1, record);
    const int rc = sqlite3_step(select.get());
    if (rc != SQLITE_ROW) {
        store.failedRead(stepFailure(rc));
        return std::nullopt;
    }
    return sqlite3_column_int(select.get(), 0) != 0;
}

bool setStarred(BankStore &store, int record, bool starred)
{
    std::optional<CurrentBank> bank = bankHolding(store, record);
    if (!bank)
        return false;
    if (!starred)
        return removeRow(store, "tessary_stars", record);
    return bank->atomicStep(bankschema::kLearningFormat, [&] { return insertStars(*bank, {record}); });
}

std::optional<int> countWithStability(BankStore &store, double atLeast)
{
    return storedetail::countRowsOfRecords(store, bankschema::kLearningFormat, "tessary_learning",
                                           "stability >= " + QByteArray::number(atLeast, 'g', 17));
}

bool replaceAll(BankStore &store, const std::vector<Row> &rows, const std::vector<int> &stars)
{
    const int count = store.recordCount();
    CurrentBank bank(store);
    if (!bank.isOpen())
        return false;
    for (const Row &r : rows)
        if (r.record < 1 || r.record > count)
            return store.failedRead(StoreError::NoCurrentRecord);
    for (const int record : stars)
        if (record < 1 || record > count)
            return store.failedRead(StoreError::NoCurrentRecord);
    if (rows.empty() && stars.empty() && !holdsRecord(store))
        return true;
    return bank.atomicStep(bankschema::kLearningFormat, [&] {
        return bank.execute("DELETE FROM tessary_learning") && bank.execute("DELETE FROM tessary_stars")
               && insertRows(bank, rows) && insertStars(bank, stars);
    });
}

} // namespace learningstore
