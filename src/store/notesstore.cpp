#include "notesstore.h"

#include "bankschema.h"
#include "bankstore.h"
#include "sqlitestatement.h"
#include "textrules.h"

#include <QHash>

#include <sqlite3.h>

#include <algorithm>
#include <limits>

namespace notesstore {

namespace {

using storedetail::BoundTexts;
using storedetail::CurrentBank;
using storedetail::Statement;
using storedetail::stepFailure;

constexpr char kColumns[] = "rec, explanation, chapter";
constexpr int kColumnCount = 3;

// A text column as the store writes it: TEXT within the bound; nullopt otherwise.
std::optional<QString> textOf(sqlite3_value *v)
{
    if (sqlite3_value_type(v) != SQLITE_TEXT)
        return std::nullopt;
    const auto *bytes = reinterpret_cast<const char *>(sqlite3_value_text(v));
    const QString text = QString::fromUtf8(bytes, sqlite3_value_bytes(v));
    return fits(text) ? std::optional<QString>(text) : std::nullopt;
}

// A row of tessary_notes (kColumnCount values in that order) as the store writes it.
std::optional<Note> noteOf(sqlite3_value **v)
{
    if (!storedetail::isInt32(v[0]) || sqlite3_value_int(v[0]) < 1)
        return std::nullopt;
    const std::optional<QString> explanation = textOf(v[1]);
    const std::optional<QString> chapter = textOf(v[2]);
    if (!explanation || !chapter)
        return std::nullopt;
    return Note{sqlite3_value_int(v[0]), *explanation, *chapter};
}

bool bindText(sqlite3_stmt *s, int column, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    return sqlite3_bind_text(s, column, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT) == SQLITE_OK;
}

// The chapters of these notes in the order they first occur by record, with their counts, in
// place of those stored.
bool writeChapters(const CurrentBank &bank, const std::vector<Note> &notes)
{
    std::vector<const Note *> byRecord;
    byRecord.reserve(notes.size());
    for (const Note &n : notes)
        if (!n.chapter.isEmpty())
            byRecord.push_back(&n);
    std::stable_sort(byRecord.begin(), byRecord.end(),
                     [](const Note *a, const Note *b) { return a->record < b->record; });
    std::vector<ChapterCount> counts;
    QHash<QString, std::size_t> position;
    for (const Note *n : byRecord) {
        auto it = position.constFind(n->chapter);
        if (it == position.cend()) {
            it = position.insert(n->chapter, counts.size());
            counts.push_back({n->chapter, 0});
        }
        ++counts[*it].questions;
    }
    if (!bank.execute("DELETE FROM tessary_chapters"))
        return false;
    const Statement insert = bank.prepare("INSERT INTO tessary_chapters(pos, name, questions) VALUES(?, ?, ?)");
    if (!insert.isValid())
        return false;
    sqlite3_stmt *s = insert.get();
    for (std::size_t i = 0; i < counts.size(); ++i) {
        sqlite3_bind_int64(s, 1, sqlite3_int64(i) + 1);
        sqlite3_bind_int(s, 3, counts[i].questions);
        const bool done = bindText(s, 2, counts[i].name) && sqlite3_step(s) == SQLITE_DONE;
        insert.reset();
        if (!done)
            return false;
    }
    return true;
}

} // namespace

bool holdsNotes(const BankStore &store) { return store.currentFormat() >= bankschema::kNotesFormat; }

bool fits(const QString &text)
{
    // Each UTF-16 unit takes at least one byte and at most four, so most texts need no counting.
    constexpr int max = BankStore::kMaxTextBytes;
    return text.size() <= max && (text.size() * 4 <= max || text::gbkByteLength(text) <= max);
}

bool readOne(BankStore &store, int record, std::optional<Note> &note)
{
    note.reset();
    const CurrentBank bank(store);
    if (!bank.isOpen())
        return store.failedRead(StoreError::NoCurrentBank);
    if (!holdsNotes(store) || record < 1 || record > store.recordCount())
        return true;
    const StoreError error =
        bank.takeRecordRow("tessary_notes", kColumns, kColumnCount, record, [&](sqlite3_value **values) {
            note = noteOf(values);
            return note ? StoreError::None : StoreError::DamagedValue;
        });
    return error == StoreError::None || store.failedRead(error);
}

std::optional<std::vector<Note>> readAll(BankStore &store)
{
    return storedetail::readRowsOfRecords<Note>(store, bankschema::kNotesFormat, "tessary_notes", kColumns, noteOf);
}

std::optional<std::vector<ChapterCount>> chapters(BankStore &store)
{
    const CurrentBank bank(store);
    if (!bank.isOpen()) {
        store.failedRead(StoreError::NoCurrentBank);
        return std::nullopt;
    }
    std::vector<ChapterCount> found;
    if (!holdsNotes(store))
        return found;
    const Statement select = bank.prepare("SELECT name, questions FROM tessary_chapters ORDER BY pos");
    if (!select.isValid()) {
        store.failedRead(StoreError::DamagedStructure);
        return std::nullopt;
    }
    sqlite3_stmt *s = select.get();
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        const std::optional<QString> name = textOf(sqlite3_column_value(s, 0));
        const sqlite3_int64 questions = sqlite3_column_int64(s, 1);
        if (!name || name->isEmpty() || sqlite3_column_type(s, 1) != SQLITE_INTEGER || questions < 1 ||
            questions > std::numeric_limits<int>::max()) {
            store.failedRead(StoreError::DamagedValue);
            return std::nullopt;
        }
        found.push_back({*name, int(questions)});
    }
    if (rc != SQLITE_DONE) {
        store.failedRead(stepFailure(rc));
        return std::nullopt;
    }
    return found;
}

std::optional<std::vector<int>> chapterRecords(BankStore &store, const QString &chapter)
{
    const CurrentBank bank(store);
    if (!bank.isOpen()) {
        store.failedRead(StoreError::NoCurrentBank);
        return std::nullopt;
    }
    std::vector<int> records;
    if (!holdsNotes(store) || chapter.isEmpty())
        return records;
    const Statement select =
        bank.prepare("SELECT rec FROM tessary_notes WHERE chapter = ? AND rec <= ? ORDER BY rec");
    if (!select.isValid()) {
        store.failedRead(StoreError::DamagedStructure);
        return std::nullopt;
    }
    sqlite3_stmt *s = select.get();
    if (!bindText(s, 1, chapter)) {
        store.failedRead(StoreError::TextTooLong);
        return std::nullopt;
    }
    sqlite3_bind_int(s, 2, store.recordCount());
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        const sqlite3_int64 record = sqlite3_column_int64(s, 0);
        if (record < 1) {
            store.failedRead(StoreError::DamagedValue);
            return std::nullopt;
        }
        records.push_back(int(record));
    }
    if (rc != SQLITE_DONE) {
        store.failedRead(stepFailure(rc));
        return std::nullopt;
    }
    return records;
}

bool replaceAll(BankStore &store, const std::vector<Note> &notes)
{
    const int count = store.recordCount();
    CurrentBank bank(store);
    if (!bank.isOpen())
        return false; // recordCount said why
    bool any = false;
    for (const Note &n : notes) {
        if (n.record < 1 || n.record > count)
            return store.failedRead(StoreError::NoCurrentRecord);
        if (!fits(n.explanation) || !fits(n.chapter))
            return store.failedRead(StoreError::TextTooLong);
        any = any || !n.isEmpty();
    }
    if (!any && !holdsNotes(store))
        return true; // nothing to keep, and no table to empty
    return bank.atomicStep(bankschema::kNotesFormat, [&] {
        if (!bank.execute("DELETE FROM tessary_notes"))
            return false;
        // Many notes to a statement: a statement's run costs more than a short note's row.
        constexpr int kNotesPerInsert = 64;
        const auto insertOf = [&bank](int rows) {
            QByteArray sql = "INSERT INTO tessary_notes(rec, explanation, chapter) VALUES(?, ?, ?)";
            for (int i = 1; i < rows; ++i)
                sql += ", (?, ?, ?)";
            return bank.prepare(sql);
        };
        std::vector<const Note *> kept;
        kept.reserve(notes.size());
        for (const Note &n : notes)
            if (!n.isEmpty())
                kept.push_back(&n);
        const Statement full = kept.size() >= std::size_t(kNotesPerInsert) ? insertOf(kNotesPerInsert) : Statement();
        // The texts stay alive until their statement has run, so SQLite need not copy them.
        BoundTexts texts;
        for (std::size_t at = 0; at < kept.size(); at += kNotesPerInsert) {
            const int rows = int(std::min<std::size_t>(kNotesPerInsert, kept.size() - at));
            const Statement rest = rows < kNotesPerInsert ? insertOf(rows) : Statement();
            const Statement &insert = rows < kNotesPerInsert ? rest : full;
            if (!insert.isValid())
                return false;
            sqlite3_stmt *s = insert.get();
            bool bound = true;
            texts.clear();
            for (int r = 0; r < rows; ++r) {
                const Note &n = *kept[at + std::size_t(r)];
                bound = bound && sqlite3_bind_int(s, 3 * r + 1, n.record) == SQLITE_OK;
                texts.add(3 * r + 2, n.explanation);
                texts.add(3 * r + 3, n.chapter);
            }
            const bool done = bound && texts.bindAll(s) && sqlite3_step(s) == SQLITE_DONE;
            insert.reset();
            if (!done)
                return false;
        }
        return writeChapters(bank, notes);
    });
}

} // namespace notesstore
