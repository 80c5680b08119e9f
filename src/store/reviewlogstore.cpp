#include "reviewlogstore.h"

#include "bankschema.h"
#include "bankstore.h"
#include "sqlitestatement.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace reviewlogstore {

namespace {

using storedetail::CurrentBank;
using storedetail::isInt32;
using storedetail::readBank;
using storedetail::Statement;
using storedetail::stepFailure;

constexpr int kWeightCount = 21;

// An entry (rec, time, grade, elapsed) as the store writes it: a record number of 1 or more, a
// whole time, a grade 1 to 4 and elapsed days of -1 or more.
std::optional<Entry> entryOf(sqlite3_value **v)
{
    if (!isInt32(v[0]) || sqlite3_value_int(v[0]) < 1 || sqlite3_value_type(v[1]) != SQLITE_INTEGER || !isInt32(v[2]) ||
        sqlite3_value_int(v[2]) < 1 || sqlite3_value_int(v[2]) > 4 || !isInt32(v[3]) || sqlite3_value_int(v[3]) < -1)
        return std::nullopt;
    return Entry{sqlite3_value_int(v[0]), sqlite3_value_int64(v[1]), sqlite3_value_int(v[2]), sqlite3_value_int(v[3])};
}

// The weights as stored: 21 doubles in the byte order of little-endian machines, which is every
// machine the program is built for.
QByteArray weightBytes(const std::vector<double> &weights)
{
    return QByteArray(reinterpret_cast<const char *>(weights.data()), qsizetype(weights.size() * sizeof(double)));
}

std::optional<std::vector<double>> weightsOf(sqlite3_stmt *s, int column)
{
    if (sqlite3_column_type(s, column) != SQLITE_BLOB || sqlite3_column_bytes(s, column) != kWeightCount * 8)
        return std::nullopt;
    std::vector<double> weights(kWeightCount);
    std::memcpy(weights.data(), sqlite3_column_blob(s, column), kWeightCount * sizeof(double));
    for (const double w : weights)
        if (!std::isfinite(w))
            return std::nullopt;
    return weights;
}

bool recordsHeld(BankStore &store, const std::vector<Entry> &entries)
{
    const int count = store.recordCount();
    for (const Entry &e : entries)
        if (e.record < 1 || e.record > count)
            return false;
    return true;
}

} // namespace

bool holdsLog(const BankStore &store)
{
    return store.currentFormat() >= bankschema::kReviewLogFormat;
}

std::optional<std::vector<Entry>> readAll(BankStore &store)
{
    return storedetail::readRowsOfRecords<Entry>(store, bankschema::kReviewLogFormat, "tessary_reviewlog",
                                                 "rec, time, grade, elapsed", entryOf);
}

std::optional<int> count(BankStore &store)
{
    return storedetail::countRowsOfRecords(store, bankschema::kReviewLogFormat, "tessary_reviewlog");
}

bool readFit(BankStore &store, std::optional<Fit> &fit)
{
    fit.reset();
    const CurrentBank bank = readBank(store);
    if (!bank.isOpen())
        return false;
    if (!holdsLog(store))
        return true;
    const Statement select = bank.prepare("SELECT markings, used, weights FROM tessary_fit WHERE id = 1");
    if (!select.isValid())
        return store.failedRead(StoreError::DamagedStructure);
    sqlite3_stmt *s = select.get();
    const int rc = sqlite3_step(s);
    if (rc == SQLITE_DONE)
        return true;
    if (rc != SQLITE_ROW)
        return store.failedRead(stepFailure(rc));
    const std::optional<std::vector<double>> weights = weightsOf(s, 2);
    if (sqlite3_column_type(s, 0) != SQLITE_INTEGER || sqlite3_column_int64(s, 0) < 0 ||
        sqlite3_column_int64(s, 0) > std::numeric_limits<int>::max() || sqlite3_column_type(s, 1) != SQLITE_INTEGER ||
        !weights)
        return store.failedRead(StoreError::DamagedValue);
    fit = Fit{sqlite3_column_int(s, 0), sqlite3_column_int(s, 1) != 0, *weights};
    return true;
}

bool writeFit(BankStore &store, const Fit &fit)
{
    CurrentBank bank(store);
    if (!bank.isOpen())
        return store.failedRead(StoreError::NoCurrentBank);
    // What readFit would refuse as damage is never written.
    if (fit.weights.size() != std::size_t(kWeightCount) || fit.markings < 0 ||
        !std::all_of(fit.weights.begin(), fit.weights.end(), [](double w) { return std::isfinite(w); }))
        return store.failedRead(StoreError::DamagedValue);
    return bank.atomicStep(bankschema::kReviewLogFormat, [&] {
        const Statement insert =
            bank.prepare("INSERT OR REPLACE INTO tessary_fit(id, markings, used, weights) VALUES(1, ?, ?, ?)");
        if (!insert.isValid())
            return false;
        const QByteArray bytes = weightBytes(fit.weights);
        sqlite3_bind_int(insert.get(), 1, fit.markings);
        sqlite3_bind_int(insert.get(), 2, fit.used ? 1 : 0);
        sqlite3_bind_blob(insert.get(), 3, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
        return sqlite3_step(insert.get()) == SQLITE_DONE;
    });
}

bool replaceAll(BankStore &store, const std::vector<Entry> &entries)
{
    if (!recordsHeld(store, entries))
        return store.failedRead(StoreError::NoCurrentRecord);
    CurrentBank bank(store);
    if (!bank.isOpen())
        return false; // recordCount said why
    if (entries.empty() && !holdsLog(store))
        return true;
    return bank.atomicStep(bankschema::kReviewLogFormat, [&] {
        return bank.execute("DELETE FROM tessary_reviewlog") && storedetail::appendReviewLog(bank, entries);
    });
}

} // namespace reviewlogstore

bool storedetail::appendReviewLog(const CurrentBank &bank, const std::vector<reviewlogstore::Entry> &entries)
{
    if (entries.empty())
        return true;
    return insertEach(bank.prepare("INSERT INTO tessary_reviewlog(rec, time, grade, elapsed) VALUES(?, ?, ?, ?)"),
                      entries, [](sqlite3_stmt *s, const reviewlogstore::Entry &e) {
                          sqlite3_bind_int(s, 1, e.record);
                          sqlite3_bind_int64(s, 2, e.time);
                          sqlite3_bind_int(s, 3, e.grade);
                          sqlite3_bind_int(s, 4, e.elapsed);
                      });
}

bool storedetail::removeNewestReviewLogEntry(const CurrentBank &bank, int record)
{
    // The marking taken back is nearly always the log's newest entry: found by its id at once,
    // where a search by record would read the whole log.
    const Statement newest = bank.prepare("SELECT id, rec FROM tessary_reviewlog ORDER BY id DESC LIMIT 1");
    if (!newest.isValid())
        return false;
    const int rc = sqlite3_step(newest.get());
    if (rc == SQLITE_DONE)
        return true;
    if (rc != SQLITE_ROW)
        return false;
    const bool isNewest = sqlite3_column_int64(newest.get(), 1) == record;
    const sqlite3_int64 id = sqlite3_column_int64(newest.get(), 0);
    const Statement remove = bank.prepare(
        isNewest
            ? QByteArray("DELETE FROM tessary_reviewlog WHERE id = ?")
            : QByteArray(
                  "DELETE FROM tessary_reviewlog WHERE id = (SELECT max(id) FROM tessary_reviewlog WHERE rec = ?)"));
    if (!remove.isValid())
        return false;
    if (isNewest)
        sqlite3_bind_int64(remove.get(), 1, id);
    else
        sqlite3_bind_int(remove.get(), 1, record);
    return sqlite3_step(remove.get()) == SQLITE_DONE;
}
