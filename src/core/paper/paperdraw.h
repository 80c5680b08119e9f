#pragma once
// The rules by which PaperSetupWindow fills the paper: the random, sequential and wrong-question
// draws, counting and resetting wrong-answer counts, and the start question of sequential
// practice. Everything here works on the store's current bank; the caller opens it first.
#include "appstate.h"
#include "onebasedarray.h"
#include "nativepath.h"

#include <QString>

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

// A paper of questionCount questions (1..n) drawn at random from the n records of the bank:
// questionRecords is a shuffled 1..n whose first questionCount entries are the paper.
void drawRandomPaper(BankStore &store, PaperState &paper, int questionCount, Generator &generator);

// The whole bank in record order (questionCount = n).
void drawSequentialPaper(BankStore &store, PaperState &paper);

// The record numbers whose wrong-answer count is above zero, in record order.
std::vector<int> wrongRecords(BankStore &store);
int countWrongQuestions(BankStore &store);

// The wrong questions in record order: questionRecords has n entries, the k wrong records first
// and 0 after them; questionCount = k. Returns k; with k = 0 the paper is left untouched.
int drawWrongPaper(BankStore &store, PaperState &paper);

// Sets every wrong-answer count of the bank to 0 in one durable commit. False, with every count
// as it was, when the bank could not be written.
bool resetWrongCounts(BankStore &store);

// The start question of sequential practice from the typed text: read as a real number and
// truncated toward zero (3.9 gives 3), then kept within 1..recordCount.
int startQuestion(const QString &typed, int recordCount);

// The position where sequential practice on the bank last stopped, as the last-question profile
// of the user holds it ("1" when none is saved). The section is the bank path in any of its
// stored spellings (text::storedPathSpellings), the one written now first.
QString savedStartQuestion(const QString &runDir, const QString &user, const QString &bankPath,
                           text::PathStyle style = text::kNativePathStyle);

} // namespace paperdraw
