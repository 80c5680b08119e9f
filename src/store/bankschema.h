#pragma once
// The bank file's format: every version the store has written, in order, each with the migration
// that makes it from the one before. Only the store uses it.
//
// A bank carries two numbers in tessary_meta: "version", the format it is in, and "compatible",
// the oldest format whose readers can still use it. A reader opens a bank whose compatible format
// it knows, even when the version is newer: it then uses the tables it knows, leaves the others
// alone and never writes the numbers. A bank whose compatible format it does not know is refused
// by name and not written. Banks written before the second number existed have none; their
// version's rung below says what it is.
//
// Adding a format (say, per-question learning state and stars in tables of their own):
//  1. Append a rung to kLadder with the next number. Its `objects` adds the new tables' CREATE
//     statements to the schema of the format before, exactly as `migrate` runs them; `migrate`
//     creates them (and fills them, if they need a first content) in an existing bank.
//  2. Give it the compatible number of the rung before when older readers may go on using the
//     bank without knowing the new tables: that is, when those tables may be left stale by them
//     (rows for records that are gone, none for records added since), so the new reader must
//     read them as such. When an older reader would misread or damage the bank (a table it knows
//     changes shape, a value changes meaning), give it its own number instead.
//  3. Code that needs the new tables calls BankStore::upgradeCurrent with the new number before
//     it writes them: an older bank is migrated then, in one transaction, and not before. Reads
//     of a bank below that number find nothing yet.
//  4. New banks are made through every rung, so they come out in the newest format.
// Nothing else changes: the store checks an opened bank against the objects of its format.
#include "fieldvalue.h"

#include <QByteArray>
#include <QList>

#include <map>

struct sqlite3;
enum class StoreError;

namespace bankschema {

inline constexpr int kApplicationId = 0x54455359; // marks a bank file among SQLite files
inline constexpr char kFormatName[] = "tessary-bank";

// The format in which the store reads and writes records: banks below it are migrated to it when
// they open, since nothing in them can be read otherwise.
inline constexpr int kRecordsFormat = 2;
// The format that holds the score history.
inline constexpr int kHistoryFormat = 3;
// The format that holds each question's learning state and star, and the mastered count beside
// each score history entry (learningstore.h).
inline constexpr int kLearningFormat = 4;
// The format that holds each question's explanation and chapter (notesstore.h).
inline constexpr int kNotesFormat = 5;
// The format that holds the review log and the scheduler's parameters fitted to it
// (reviewlogstore.h).
inline constexpr int kReviewLogFormat = 6;

// The newest format this program knows.
int knownFormat();

// The column of field `index` (0-based) and the table that holds fields of this type; both
// tables hold one row per record, keyed by rec.
QByteArray columnName(int index);
QByteArray tableFor(FieldType type);

// A bank's two numbers.
struct Marks {
    int version = 0;
    int compatible = 0;
    bool isNewer() const { return version > knownFormat(); }
};

// Reads the marks of an open SQLite file: NotABank when it is no bank file (or names no format
// as this store writes it), NewerFormat when its compatible format is beyond knownFormat().
StoreError readMarks(sqlite3 *db, Marks &marks);

// True when the file's schema is exactly that of its format and fields, every object one the
// store made with the statement it used; a newer bank must hold those objects and may hold more.
bool holdsSchema(sqlite3 *db, const QList<FieldDef> &fields, const Marks &marks);

// Makes an empty bank of the newest format with these fields in a new, empty file: every rung in
// turn, then the marks. The caller wraps it in a transaction.
bool create(sqlite3 *db, const QList<FieldDef> &fields);

// Brings a bank of format marks.version up to `format` in one transaction (a savepoint, so that
// it nests in a batch): every rung in between in order, then the marks. A bank at or beyond
// `format` is left as it is. marks follows the file.
bool upgrade(sqlite3 *db, const QList<FieldDef> &fields, Marks &marks, int format);

} // namespace bankschema

namespace bankschematest {
// Makes the program know formats up to `format` only (0 restores all), as an older release does.
void setKnownFormat(int format);
} // namespace bankschematest
