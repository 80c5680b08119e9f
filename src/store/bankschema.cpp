#include "bankschema.h"

#include "bankstore.h"
#include "sqlitestatement.h"

#include <sqlite3.h>

#include <algorithm>
#include <iterator>
#include <optional>

using storedetail::exec;
using storedetail::Statement;

namespace bankschema {

namespace {

using Objects = std::map<QByteArray, QByteArray>; // "type name" -> the statement that made it

constexpr char kMetaTable[] = "CREATE TABLE tessary_meta(key TEXT PRIMARY KEY, value TEXT NOT NULL)";
constexpr char kFieldsTable[] = "CREATE TABLE tessary_fields(position INTEGER PRIMARY KEY, name TEXT NOT NULL, "
                                "type TEXT NOT NULL, length INTEGER NOT NULL)";
constexpr char kHistoryTable[] =
    "CREATE TABLE tessary_history(id INTEGER PRIMARY KEY, taken TEXT NOT NULL, kind INTEGER NOT NULL, "
    "questions INTEGER NOT NULL, answered INTEGER NOT NULL, correct INTEGER NOT NULL, rate REAL NOT NULL, "
    "seconds INTEGER NOT NULL)";

QByteArray columnSql(int index, FieldType type)
{
    return ", " + columnName(index) + (type == FieldType::Integer ? " INTEGER NOT NULL DEFAULT 0" : " TEXT NOT NULL DEFAULT ''");
}

// A table of the fields of one type (or of all fields, when `type` is empty).
QByteArray recordTableSql(const QByteArray &table, const QList<FieldDef> &fields, std::optional<FieldType> type)
{
    QByteArray sql = "CREATE TABLE " + table + "(rec INTEGER PRIMARY KEY";
    for (int i = 0; i < fields.size(); ++i)
        if (!type || fields[i].type == *type)
            sql += columnSql(i, fields[i].type);
    return sql + ")";
}

QByteArray columnList(const QList<FieldDef> &fields, FieldType type)
{
    QByteArray list = "rec";
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].type == type)
            list += ", " + columnName(i);
    return list;
}

// Format 1: the meta and field tables, and every field in one table "records".
void objects1(Objects &schema, const QList<FieldDef> &fields)
{
    schema["table tessary_meta"] = kMetaTable;
    schema["index sqlite_autoindex_tessary_meta_1"] = QByteArray();
    schema["table tessary_fields"] = kFieldsTable;
    schema["table records"] = recordTableSql("records", fields, std::nullopt);
}

bool migrate1(sqlite3 *db, const QList<FieldDef> &fields)
{
    if (!exec(db, kMetaTable) || !exec(db, kFieldsTable))
        return false;
    Statement add(db, "INSERT INTO tessary_fields VALUES(?,?,?,?)");
    if (!add.isValid())
        return false;
    for (int i = 0; i < fields.size(); ++i) {
        sqlite3_bind_int(add.get(), 1, i + 1);
        const QByteArray name = fields[i].name.toUtf8();
        sqlite3_bind_text(add.get(), 2, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(add.get(), 3, fields[i].type == FieldType::Integer ? "integer" : "text", -1, SQLITE_STATIC);
        sqlite3_bind_int(add.get(), 4, fields[i].textBytes);
        const bool added = sqlite3_step(add.get()) == SQLITE_DONE;
        add.reset();
        if (!added)
            return false;
    }
    return exec(db, recordTableSql("records", fields, std::nullopt).constData());
}

// Format 2 keeps the integer fields in a narrow table of their own ("numbers") beside the text
// fields ("records"): walking or rewriting the wrong-answer counts of a large bank then reads and
// journals a few pages instead of every page of question text.
void objects2(Objects &schema, const QList<FieldDef> &fields)
{
    schema["table records"] = recordTableSql("records", fields, FieldType::Text);
    schema["table numbers"] = recordTableSql("numbers", fields, FieldType::Integer);
}

bool migrate2(sqlite3 *db, const QList<FieldDef> &fields)
{
    // The old table is renamed away first, so that the new ones are made by the very statements
    // the store checks them against.
    const QByteArray texts = columnList(fields, FieldType::Text);
    const QByteArray numbers = columnList(fields, FieldType::Integer);
    return exec(db, "ALTER TABLE records RENAME TO tessary_records_1")
        && exec(db, recordTableSql("records", fields, FieldType::Text).constData())
        && exec(db, recordTableSql("numbers", fields, FieldType::Integer).constData())
        && exec(db, QByteArray("INSERT INTO records(" + texts + ") SELECT " + texts + " FROM tessary_records_1").constData())
        && exec(db, QByteArray("INSERT INTO numbers(" + numbers + ") SELECT " + numbers + " FROM tessary_records_1").constData())
        && exec(db, "DROP TABLE tessary_records_1");
}

// Format 3 adds the score history (scorehistory.h) and nothing else: format 2 readers go on
// using the bank.
void objects3(Objects &schema, const QList<FieldDef> &) { schema["table tessary_history"] = kHistoryTable; }

bool migrate3(sqlite3 *db, const QList<FieldDef> &) { return exec(db, kHistoryTable); }

// Format 4 adds the learning record: one row per graded question (its schedule), one per starred
// question, and the count of mastered questions at each score history entry. Format 2 readers
// go on using the bank: they leave these tables alone, so a reader of this format finds rows for
// records that are gone (ignored) and none for records added since (never graded, not starred).
constexpr char kLearningTable[] =
    "CREATE TABLE tessary_learning(rec INTEGER PRIMARY KEY, stability REAL NOT NULL, difficulty REAL NOT NULL, "
    "due INTEGER NOT NULL, last_review INTEGER NOT NULL, reviews INTEGER NOT NULL, lapses INTEGER NOT NULL)";
constexpr char kStarsTable[] = "CREATE TABLE tessary_stars(rec INTEGER PRIMARY KEY)";
constexpr char kMasteryTable[] = "CREATE TABLE tessary_mastery(entry INTEGER PRIMARY KEY, mastered INTEGER NOT NULL)";

void objects4(Objects &schema, const QList<FieldDef> &)
{
    schema["table tessary_learning"] = kLearningTable;
    schema["table tessary_stars"] = kStarsTable;
    schema["table tessary_mastery"] = kMasteryTable;
}

bool migrate4(sqlite3 *db, const QList<FieldDef> &)
{
    return exec(db, kLearningTable) && exec(db, kStarsTable) && exec(db, kMasteryTable);
}

// Format 5 adds the notes: the explanation and chapter of each question that has either, indexed
// by chapter so that a chapter's questions are found without reading every note; the chapters in
// the order they first occur with their question counts, written with the notes, so the set-up
// window lists them without counting; and the chapter a score history entry covered, for entries
// restricted to one.
// Format 2 readers go on using the bank: they leave these tables alone, so a reader of this format
// finds rows for records that are gone (ignored) and none for records or entries added since (no
// note, the whole bank).
constexpr char kNotesTable[] =
    "CREATE TABLE tessary_notes(rec INTEGER PRIMARY KEY, explanation TEXT NOT NULL, chapter TEXT NOT NULL)";
constexpr char kNotesChapterIndex[] = "CREATE INDEX tessary_notes_chapter ON tessary_notes(chapter, rec)";
constexpr char kChaptersTable[] =
    "CREATE TABLE tessary_chapters(pos INTEGER PRIMARY KEY, name TEXT NOT NULL, questions INTEGER NOT NULL)";
constexpr char kEntryChapterTable[] =
    "CREATE TABLE tessary_entry_chapter(entry INTEGER PRIMARY KEY, chapter TEXT NOT NULL)";

void objects5(Objects &schema, const QList<FieldDef> &)
{
    schema["table tessary_notes"] = kNotesTable;
    schema["index tessary_notes_chapter"] = kNotesChapterIndex;
    schema["table tessary_chapters"] = kChaptersTable;
    schema["table tessary_entry_chapter"] = kEntryChapterTable;
}

bool migrate5(sqlite3 *db, const QList<FieldDef> &)
{
    return exec(db, kNotesTable) && exec(db, kNotesChapterIndex) && exec(db, kChaptersTable) &&
           exec(db, kEntryChapterTable);
}

// Format 6 adds the review log: every marking that moved a schedule (question, time, grade and
// the review days since that question's marking before), in marking order, which the scheduler's
// parameters are fitted to; and the fit last made of it, with the log's size then and whether it
// predicts the learner better than the defaults. Format 2 readers go on using the bank: they
// leave these tables alone, so a reader of this format finds entries of records that are gone
// (ignored) and none of markings made since (fewer to learn from).
constexpr char kReviewLogTable[] =
    "CREATE TABLE tessary_reviewlog(id INTEGER PRIMARY KEY, rec INTEGER NOT NULL, time INTEGER NOT NULL, "
    "grade INTEGER NOT NULL, elapsed INTEGER NOT NULL)";
constexpr char kFitTable[] =
    "CREATE TABLE tessary_fit(id INTEGER PRIMARY KEY, markings INTEGER NOT NULL, used INTEGER NOT NULL, "
    "weights BLOB NOT NULL)";

void objects6(Objects &schema, const QList<FieldDef> &)
{
    schema["table tessary_reviewlog"] = kReviewLogTable;
    schema["table tessary_fit"] = kFitTable;
}

bool migrate6(sqlite3 *db, const QList<FieldDef> &) { return exec(db, kReviewLogTable) && exec(db, kFitTable); }

struct Rung {
    int format;
    int compatible; // the oldest format whose readers can use a bank of this one
    void (*objects)(Objects &schema, const QList<FieldDef> &fields);
    // Makes a bank of the format before (an empty file, for the first) one of this format.
    bool (*migrate)(sqlite3 *db, const QList<FieldDef> &fields);
};

// In order, one per format, never changed once released: only appended to.
constexpr Rung kLadder[] = {
    {1, 1, objects1, migrate1},
    {2, 2, objects2, migrate2},
    {3, 2, objects3, migrate3},
    {4, 2, objects4, migrate4},
    {5, 2, objects5, migrate5},
    {6, 2, objects6, migrate6},
};
constexpr int kLadderTop = int(std::size(kLadder));

int knownLimit = kLadderTop;

const Rung &rung(int format) { return kLadder[format - 1]; }

Objects objectsOf(const QList<FieldDef> &fields, int format)
{
    Objects schema;
    for (int f = 1; f <= format; ++f)
        rung(f).objects(schema, fields);
    return schema;
}

std::optional<QByteArray> metaValue(sqlite3 *db, const char *key)
{
    Statement s(db, "SELECT value FROM tessary_meta WHERE key=?");
    if (!s.isValid())
        return std::nullopt;
    sqlite3_bind_text(s.get(), 1, key, -1, SQLITE_STATIC);
    if (sqlite3_step(s.get()) != SQLITE_ROW || sqlite3_column_type(s.get(), 0) != SQLITE_TEXT)
        return std::nullopt;
    return QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(s.get(), 0)), sqlite3_column_bytes(s.get(), 0));
}

// A format number as the marks hold it: plain decimal digits, 1 or more.
std::optional<int> formatNumber(const std::optional<QByteArray> &text)
{
    if (!text || text->isEmpty() || text->size() > 6)
        return std::nullopt;
    for (const char c : *text)
        if (c < '0' || c > '9')
            return std::nullopt;
    const int n = text->toInt();
    return n >= 1 ? std::optional<int>(n) : std::nullopt;
}

bool writeMarks(sqlite3 *db, Marks &marks, int format)
{
    const Marks next{format, rung(format).compatible};
    const QByteArray sql = "INSERT OR REPLACE INTO tessary_meta VALUES('version','" + QByteArray::number(next.version)
                           + "'),('compatible','" + QByteArray::number(next.compatible) + "')";
    if (!exec(db, sql.constData()))
        return false;
    marks = next;
    return true;
}

} // namespace

int knownFormat() { return knownLimit; }

QByteArray columnName(int index) { return "c" + QByteArray::number(index + 1); }

QByteArray tableFor(FieldType type) { return type == FieldType::Integer ? "numbers" : "records"; }

StoreError readMarks(sqlite3 *db, Marks &marks)
{
    {
        Statement id(db, "PRAGMA application_id");
        if (!id.isValid() || sqlite3_step(id.get()) != SQLITE_ROW || sqlite3_column_int(id.get(), 0) != kApplicationId)
            return StoreError::NotABank;
    }
    if (metaValue(db, "format") != QByteArray(kFormatName))
        return StoreError::NotABank;
    const std::optional<int> version = formatNumber(metaValue(db, "version"));
    if (!version)
        return StoreError::NotABank;
    const std::optional<QByteArray> compatibleText = metaValue(db, "compatible");
    std::optional<int> compatible;
    if (compatibleText) {
        compatible = formatNumber(compatibleText);
        if (!compatible || *compatible > *version)
            return StoreError::NotABank;
    } else if (*version <= kLadderTop) {
        compatible = rung(*version).compatible; // written before banks carried the number
    } else {
        return StoreError::NewerFormat; // a newer bank that does not say who may read it
    }
    if (*compatible > knownFormat())
        return StoreError::NewerFormat;
    marks = {*version, *compatible};
    return StoreError::None;
}

bool holdsSchema(sqlite3 *db, const QList<FieldDef> &fields, const Marks &marks)
{
    const Objects expected = objectsOf(fields, std::min(marks.version, knownFormat()));
    Statement s(db, "SELECT type, name, sql FROM sqlite_master");
    if (!s.isValid())
        return false;
    std::size_t seen = 0;
    int rc;
    while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
        const QByteArray type(reinterpret_cast<const char *>(sqlite3_column_text(s.get(), 0)));
        const QByteArray name(reinterpret_cast<const char *>(sqlite3_column_text(s.get(), 1)));
        const QByteArray sql(reinterpret_cast<const char *>(sqlite3_column_text(s.get(), 2)));
        const auto it = expected.find(type + ' ' + name);
        if (it != expected.end()) {
            if (sql != it->second)
                return false;
            ++seen;
        } else if (!marks.isNewer() || (type != "table" && type != "index")) {
            // Only a newer format may hold more, and only data: a bank never holds code.
            return false;
        }
    }
    return rc == SQLITE_DONE && seen == expected.size();
}

bool create(sqlite3 *db, const QList<FieldDef> &fields)
{
    Marks marks;
    for (int f = 1; f <= knownFormat(); ++f)
        if (!rung(f).migrate(db, fields))
            return false;
    return exec(db, QByteArray("PRAGMA application_id=" + QByteArray::number(kApplicationId)).constData())
        && exec(db, QByteArray(QByteArray("INSERT INTO tessary_meta VALUES('format','") + kFormatName + "')").constData())
        && writeMarks(db, marks, knownFormat());
}

bool upgrade(sqlite3 *db, const QList<FieldDef> &fields, Marks &marks, int format)
{
    if (marks.version >= format)
        return true;
    if (format > knownFormat())
        return false;
    Marks next = marks;
    const bool upgraded = storedetail::atomically(db, [&] {
        bool done = true;
        for (int f = marks.version + 1; done && f <= format; ++f)
            done = rung(f).migrate(db, fields);
        return done && writeMarks(db, next, format);
    });
    if (upgraded)
        marks = next;
    return upgraded;
}

} // namespace bankschema

void bankschematest::setKnownFormat(int format)
{
    bankschema::knownLimit = format >= 1 && format <= bankschema::kLadderTop ? format : bankschema::kLadderTop;
}
