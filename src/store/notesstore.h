#pragma once
// The notes a bank keeps beside its records: each question's explanation and chapter, as the
// workbook gave them, in a table of their own (bankschema.h, kNotesFormat) holding only the
// questions that have either. A bank of an older format has none yet: reads find nothing, and an
// import that brings notes brings the bank to the format that holds them.
//
// An older release may have re-imported the bank since (it leaves this table alone): rows for
// records beyond the bank's count are left out as gone. A text of the wrong kind or beyond the
// store's bound (BankStore::kMaxTextBytes) is refused as damage.
//
// Every write is one durable commit outside a BankStore::Batch and part of the batch inside one.
#include <QString>

#include <optional>
#include <vector>

class BankStore;

namespace notesstore {

struct Note {
    int record = 0;
    QString explanation;
    QString chapter;
    bool isEmpty() const { return explanation.isEmpty() && chapter.isEmpty(); }
    friend bool operator==(const Note &, const Note &) = default;
};

// True when the current bank's format holds the notes.
bool holdsNotes(const BankStore &store);

// True when the text fits the store's bound for a note.
bool fits(const QString &text);

// The note of one record into `note` (nullopt when it has none), by one indexed lookup. False,
// the store saying why (DamagedValue, DamagedPages, NoCurrentBank, ...), when it cannot be read.
[[nodiscard]] bool readOne(BankStore &store, int record, std::optional<Note> &note);

// Every stored note of the current bank's records, in record order; nullopt as for readOne.
std::optional<std::vector<Note>> readAll(BankStore &store);

// A chapter of the bank: its name and how many of the bank's questions it holds.
struct ChapterCount {
    QString name;
    int questions = 0;
    friend bool operator==(const ChapterCount &, const ChapterCount &) = default;
};

// The chapters of the current bank's questions, in the order they first occur (by record), each
// with its count; a question without a chapter is in none. Empty for a bank without chapters;
// nullopt as for readOne. Read from the list replaceAll writes beside the notes, without counting.
std::optional<std::vector<ChapterCount>> chapters(BankStore &store);

// The records of one chapter, in record order; empty for a chapter the bank does not have.
std::optional<std::vector<int>> chapterRecords(BankStore &store, const QString &chapter);

// Replaces every note of the current bank with these (empty ones are not stored), in one commit.
// Refused as a whole when one names a record the bank does not hold (NoCurrentRecord) or a text
// is beyond the bound (TextTooLong). A bank below the notes format is brought to it only when
// there is a note to store.
[[nodiscard]] bool replaceAll(BankStore &store, const std::vector<Note> &notes);

} // namespace notesstore
