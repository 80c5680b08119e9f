#pragma once
// The learning record a bank keeps beside its records: each graded question's schedule and each
// starred question, in tables of their own (bankschema.h, kLearningFormat). A bank of an older
// format has neither yet: reads find nothing, and the first write brings the bank to the format
// that holds them.
//
// An older release may have changed the records since (a re-import, which leaves these tables
// alone): rows for records beyond the bank's count are left out as gone. What a stored value
// means is for the scheduler to judge; the store refuses only what no value of its kind can be
// (a text where a number belongs, a record number below 1) as damage.
//
// Every write is one durable commit outside a BankStore::Batch and part of the batch inside one;
// false, nothing of it written and lastErrorText telling why, when it cannot be made (the bank
// may have gained the format that holds the record, in a step of its own before it).
#include "reviewlogstore.h"

#include <QtGlobal>

#include <optional>
#include <vector>

class BankStore;

namespace learningstore {

// One graded question as stored: what learning::State holds, under its record number.
struct Row {
    int record = 0;
    double stability = 0;
    double difficulty = 0;
    qint64 due = 0;        // seconds since 1970-01-01 UTC
    qint64 lastReview = 0; // seconds since 1970-01-01 UTC
    qint32 reviews = 0;
    qint32 lapses = 0;
    friend bool operator==(const Row &, const Row &) = default;
};

// True when the current bank's format holds the learning record; a bank gains it with its first
// write of a schedule or a star.
bool holdsRecord(const BankStore &store);

// Every stored row of the current bank's records, in record order. nullopt when there is no
// current bank, the rows cannot be read, or one holds a value of the wrong kind (lastError then
// says DamagedValue, DamagedPages or Unknown).
std::optional<std::vector<Row>> readAll(BankStore &store);

// The stored row of one record into `row` (nullopt when it was never graded). False when it
// cannot be read, as for readAll.
[[nodiscard]] bool readOne(BankStore &store, int record, std::optional<Row> &row);

// Stores the rows (each replacing its record's earlier one) in one commit. Refused as a whole
// (NoCurrentRecord) when one names a record the bank does not hold.
[[nodiscard]] bool write(BankStore &store, const std::vector<Row> &rows);
[[nodiscard]] bool write(BankStore &store, const Row &row);
// Stores the rows of markings and appends the markings to the review log (reviewlogstore.h), in
// one commit, as a practice's marking and an exam's hand-in do.
[[nodiscard]] bool writeMarked(BankStore &store, const std::vector<Row> &rows,
                               const std::vector<reviewlogstore::Entry> &entries);
// Puts one record's schedule back as it was: that row, or none (never graded). For taking back a
// marking; with `logged`, the marking's entry (the record's newest) leaves the review log with it.
[[nodiscard]] bool restore(BankStore &store, int record, const std::optional<Row> &row, bool logged = false);

// The starred records of the current bank, in record order; nullopt as for readAll.
std::optional<std::vector<int>> starred(BankStore &store);
// Whether the record is starred; nullopt when it cannot be read.
std::optional<bool> isStarred(BankStore &store, int record);
// Stars or unstars one record of the current bank.
[[nodiscard]] bool setStarred(BankStore &store, int record, bool starred);

// How many of the current bank's graded questions have at least this stability (0 for a bank
// without the learning record yet); nullopt when it cannot be read.
std::optional<int> countWithStability(BankStore &store, double atLeast);

// Replaces the whole learning record (schedules and stars) of the current bank, as a re-import
// does after renumbering the questions it kept, in one commit.
[[nodiscard]] bool replaceAll(BankStore &store, const std::vector<Row> &rows, const std::vector<int> &stars);

} // namespace learningstore
