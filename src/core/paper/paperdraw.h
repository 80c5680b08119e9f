#pragma once
// The rules by which PaperSetupWindow fills the paper: the random, sequential and wrong-question
// draws, counting and resetting wrong-answer counts, and the start question of sequential
// practice. Everything here works on the store's current bank; the caller opens it first.
#include "paper/paperstate.h"
#include "onebasedarray.h"
#include "nativepath.h"

#include <QString>

#include <optional>
#include <random>
#include <vector>

class BankStore;

namespace paperdraw {

// The random source of a draw, seeded afresh for every draw.
using Generator = std::mt19937_64;

// How a typed question count fares against a bank of recordCount records.
enum class CountCheck {
    Accepted,
    NotPositive,      // 0, negative, or no leading number at all
    AboveRecordCount, // more questions than the bank holds
};
CountCheck checkQuestionCount(int requested, int recordCount);

// Shuffles the entries in place: for every position j from the first to the last, swap it with
// a partner drawn uniformly from the whole range (j itself included), not only from j onwards.
void shuffleRecords(OneBasedArray<int> &records, Generator &generator);

// Every draw makes a paper of the given kind of run with nothing answered and no time limit.

// A paper of questionCount questions (1..n) drawn at random from the n records of the bank, for
// an exam or a mock practice: questionRecords is a shuffled 1..n whose first questionCount entries
// are the paper. With `among` (a chapter's records), drawn from those alone: questionRecords is
// then they, shuffled. False, the paper untouched, when the answers cannot be read (the store's
// lastErrorText says why).
[[nodiscard]] bool drawRandomPaper(BankStore &store, PaperState &paper, RunKind kind, int questionCount,
                                   Generator &generator, const std::vector<int> *among = nullptr);

// Sequential practice: the whole bank in record order (questionCount = n); false as
// drawRandomPaper. The start position is the caller's.
[[nodiscard]] bool drawSequentialPaper(BankStore &store, PaperState &paper);

// The record numbers whose wrong-answer count is above zero, in record order; nullopt when the
// counts cannot be read (the store's lastErrorText says why).
std::optional<std::vector<int>> wrongRecords(BankStore &store);
std::optional<int> countWrongQuestions(BankStore &store);

// The wrong questions in record order: questionRecords has n entries, the k wrong records first
// and 0 after them; questionCount = k. Returns k; with k = 0 or nullopt (counts or answers
// unreadable) the paper is left untouched.
std::optional<int> drawWrongPaper(BankStore &store, PaperState &paper);

// A practice paper of the listed records in the given order (today's review, a starred practice):
// like the wrong-question paper, questionRecords has the bank's n entries, the k listed records
// first and 0 after them; questionCount = k. Records outside 1..n are left out. Returns k; with
// k = 0 the paper is left untouched; nullopt, the paper untouched, when the answers cannot be read.
std::optional<int> drawListedPaper(BankStore &store, PaperState &paper, RunKind kind,
                                   const std::vector<int> &records);

// Sets every wrong-answer count of the bank to 0 in one durable commit. False, with every count
// as it was, when the bank could not be read or written.
[[nodiscard]] bool resetWrongCounts(BankStore &store);

// The start question of sequential practice from the typed text: read as a real number and
// truncated toward zero (3.9 gives 3), then kept within 1..recordCount.
int startQuestion(const QString &typed, int recordCount);

// The position where sequential practice on the bank last stopped, as the last-question profile
// of the user holds it ("1" when none is saved): the section is the bank path in any of its
// stored spellings (text::storedPathSpellings), or found again after the program folder moved.
QString savedStartQuestion(const QString &runDir, const QString &user, const QString &bankPath,
                           text::PathStyle style = text::kNativePathStyle);

} // namespace paperdraw
