#pragma once
// The review log a bank keeps beside its learning record (bankschema.h, kReviewLogFormat): every
// marking that moved a schedule, in the order it was made, and the scheduler's parameters last
// fitted to the log. A bank of an older format has neither yet: reads find nothing, and the first
// marking brings the bank to the format that holds them.
//
// The log is appended to by learningstore::writeMarked, in the same commit as the schedules the
// markings moved, and its newest entry of a record taken back with that record's schedule
// (learningstore::restore with the entry), so the two never disagree.
//
// An older release may have re-imported the bank since (it leaves these tables alone): entries of
// records beyond the bank's count are left out as gone. A value of the wrong kind is refused as
// damage; what the values mean is for the scheduler to judge.
#include <QByteArray>
#include <QtGlobal>

#include <optional>
#include <vector>

class BankStore;

namespace reviewlogstore {

// One marking as stored.
struct Entry {
    int record = 0;
    qint64 time = 0;     // seconds since 1970-01-01 UTC
    int grade = 0;       // 1 (wrong) to 4
    qint32 elapsed = -1; // review days since the record's marking before; -1 for its first
    friend bool operator==(const Entry &, const Entry &) = default;
};

// The parameters last fitted to the log.
struct Fit {
    int markings = 0;            // the log's size when they were fitted
    bool used = false;           // they predict the learner better than the defaults: schedules use them
    std::vector<double> weights; // the 21 parameters
    friend bool operator==(const Fit &, const Fit &) = default;
};

// True when the current bank's format holds the log.
bool holdsLog(const BankStore &store);

// The current bank's log in marking order; nullopt when it cannot be read or an entry holds a
// value of the wrong kind (lastError then says why).
std::optional<std::vector<Entry>> readAll(BankStore &store);
// How many entries the log holds; nullopt when it cannot be read.
std::optional<int> count(BankStore &store);

// The fit stored in `fit` (nullopt when none was made yet); false when it cannot be read or is
// damaged (not 21 numbers).
[[nodiscard]] bool readFit(BankStore &store, std::optional<Fit> &fit);
// Stores a fit in place of the one before, in one commit. Refused (DamagedValue) unless it has 21
// weights.
[[nodiscard]] bool writeFit(BankStore &store, const Fit &fit);

// Replaces the whole log, as a re-import does after renumbering the questions it kept, in one
// commit. Refused (NoCurrentRecord) when an entry names a record the bank does not hold.
[[nodiscard]] bool replaceAll(BankStore &store, const std::vector<Entry> &entries);

} // namespace reviewlogstore

namespace storedetail {
class CurrentBank;
// Appends the entries to the log of the bank; part of the caller's atomic step, the bank already
// in kReviewLogFormat.
bool appendReviewLog(const CurrentBank &bank, const std::vector<reviewlogstore::Entry> &entries);
// Removes the newest entry of the record from the log of the bank (none when it has none); part of
// the caller's atomic step.
bool removeNewestReviewLogEntry(const CurrentBank &bank, int record);
} // namespace storedetail
