#include "bankstore.h"
#include "codec.h"

#include "bankschema.h"
#include "fileops.h"
#include "sqlitestatement.h"
#include "textrules.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <algorithm>
#include <limits>
#include <optional>
#include <utility>

using storedetail::atomically;
using storedetail::exec;
using storedetail::isInt32;
using storedetail::Statement;
using storedetail::stepFailure;

namespace {

// What the row-taking SQL function works for: the taker, and the reason it refused a row.
struct RowTaking {
    const storedetail::RowTaker &take;
    StoreError refused = StoreError::None;
};
constexpr char kRowTakingType[] = "tessary_row_taking";

// SQL function (taking, columns...): 0 when the row was taken, 1 when it was refused.
void takeRowFunction(sqlite3_context *context, int argc, sqlite3_value **argv)
{
    auto *taking = argc > 0 ? static_cast<RowTaking *>(sqlite3_value_pointer(argv[0], kRowTakingType)) : nullptr;
    if (taking)
        taking->refused = taking->take(argv + 1);
    sqlite3_result_int(context, taking && taking->refused == StoreError::None ? 0 : 1);
}

} // namespace

StoreError storedetail::takeEveryRow(sqlite3 *db, const QByteArray &table, const QByteArray &columns,
                                     const QByteArray &condition, const RowTaker &take)
{
    // Only statements of this program call it, never the file's own schema.
    if (sqlite3_create_function_v2(db, "tessary_take_row", -1, SQLITE_UTF8 | SQLITE_DIRECTONLY, nullptr,
                                   takeRowFunction, nullptr, nullptr, nullptr)
        != SQLITE_OK)
        return StoreError::Unknown;
    // No row comes back unless one is refused: the function takes each one as the scan meets it.
    const Statement select(db, "SELECT 1 FROM " + table + " WHERE " + (condition.isEmpty() ? "1" : condition)
                                   + " AND tessary_take_row(?1, " + columns + ") ORDER BY rec LIMIT 1");
    if (!select.isValid())
        return StoreError::DamagedStructure;
    RowTaking taking{take};
    sqlite3_bind_pointer(select.get(), 1, &taking, kRowTakingType, nullptr);
    const MappedReads mapped(db);
    const int rc = sqlite3_step(select.get());
    if (rc == SQLITE_ROW)
        return taking.refused == StoreError::None ? StoreError::Unknown : taking.refused;
    return rc == SQLITE_DONE ? StoreError::None : stepFailure(rc);
}

StoreError storedetail::stepFailure(int rc)
{
    const int primary = rc & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB ? StoreError::DamagedPages : StoreError::Unknown;
}

namespace {

// What stopped a write to the bank at path, as SQLite or else the file system tells it.
fileops::StorageCause causeOf(sqlite3 *db, const QString &path)
{
    switch (sqlite3_extended_errcode(db) & 0xff) {
    case SQLITE_FULL: return fileops::StorageCause::DiskFull;
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return fileops::StorageCause::InUse;
    default: return fileops::diagnoseWrite(path);
    }
}

constexpr int kMaxFields = 64;
// The longest row SQLite may hand over. The store's texts stay far below it, so a longer one is
// damage, and refusing it keeps a damaged length from asking for a buffer of that size.
constexpr int kMaxRowBytes = 16 << 20;

using bankschema::columnName;
using bankschema::tableFor;

// A field list a bank can hold: a few fields, each named, no two names alike, lengths in bounds.
bool validFields(const QList<FieldDef> &fields)
{
    if (fields.isEmpty() || fields.size() > kMaxFields)
        return false;
    for (int i = 0; i < fields.size(); ++i) {
        if (fields[i].name.isEmpty() || fields[i].textBytes < 0 || fields[i].textBytes > BankStore::kMaxTextBytes)
            return false;
        for (int j = 0; j < i; ++j)
            if (text::equalsIgnoringAsciiCase(fields[i].name, fields[j].name))
                return false;
    }
    return true;
}

void bindValue(sqlite3_stmt *stmt, int at, const FieldValue &v)
{
    if (v.isInteger()) {
        sqlite3_bind_int(stmt, at, v.toInt());
    } else {
        const QByteArray utf8 = v.toText().toUtf8();
        sqlite3_bind_text(stmt, at, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    }
}

// The value of a column as a field of this type holds it. False when the file holds something
// the store never writes there: a text field holds a text, an integer field a 32-bit integer.
bool columnValue(sqlite3_stmt *stmt, int col, FieldType type, FieldValue &value)
{
    const int stored = sqlite3_column_type(stmt, col);
    if (type == FieldType::Integer) {
        const sqlite3_int64 v = sqlite3_column_int64(stmt, col);
        if (!isInt32(stored, v))
            return false;
        value = FieldValue(qint32(v));
        return true;
    }
    if (stored != SQLITE_TEXT)
        return false;
    const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(stmt, col));
    value = FieldValue(QString::fromUtf8(data, sqlite3_column_bytes(stmt, col)));
    return true;
}

FieldValue blankValue(const FieldDef &f)
{
    return f.type == FieldType::Integer ? FieldValue(qint32(0)) : FieldValue(QString());
}

} // namespace

namespace storedetail {

struct OpenBank {
    QString path;
    // The file opened: another one renamed over the path (or the path emptied) is noticed.
    QByteArray identity;
    sqlite3 *db = nullptr;
    QList<FieldDef> fields;
    bankschema::Marks marks;
    int count = 0;
    int current = 0; // 0: no current record
    // The Batch whose transaction is open on this bank, if any, and the record that was current
    // when it began (current again after a rollback).
    const void *batch = nullptr;
    int currentBeforeBatch = 0;
    int countBeforeBatch = 0;
    bankschema::Marks marksBeforeBatch;

    Statement insertText;    // one record's text fields into "records"
    Statement insertNumbers; // its integer fields into "numbers"
    // The same for recordsPerInsert records at once, prepared on first use.
    Statement insertTexts;
    Statement insertNumberRows;
    Statement selectRow;     // every field of one record, in field order
    std::vector<Statement> updateField; // prepared on first write of each field

    // The current record's values, read once per record.
    int cachedRec = 0;
    QList<FieldValue> cachedRow;
    // A record added inside a batch, inserted when the batch moves on or commits: one INSERT
    // per new record instead of one INSERT and four UPDATEs.
    bool pendingInsert = false;
    // Records a batch added and finished writing, waiting to go in recordsPerInsert (at most
    // kRecordsPerInsert) to a statement: a statement's run costs more than a short record's row.
    static constexpr int kRecordsPerInsert = 32;
    int recordsPerInsert = 1;
    struct WaitingRecord {
        int rec;
        QList<FieldValue> row;
    };
    std::vector<WaitingRecord> waiting;
    BoundTexts boundTexts; // the UTF-8 of an insert's texts
    // A batch's records go to the disk every so many bytes as they are written (see
    // fileops::startWritingOut): the commit of a large batch then waits for little.
    static constexpr qint64 kBytesPerWriteOut = qint64(8) << 20;
    qint64 bytesSinceWriteOut = 0;
    // Integer fields are kept whole in memory once read: walking a large bank stays cheap.
    std::vector<std::optional<std::vector<qint32>>> integerColumns;
    // The damage a whole-column read met, so that it is not read again for every record.
    std::vector<StoreError> integerColumnDamage;
    // The columns read by the check at open stand until their first use, which first asks whether
    // another program changed the file in between (its data version then differs).
    bool columnsFromOpen = false;
    sqlite3_int64 versionAtOpen = 0;
    // The data version when the bank was opened: another program that wrote the file since
    // (a bank copied over it in place) changes it, and the bank is then read afresh.
    sqlite3_int64 versionOpened = -1;
    // The file's size and time as last known to come from this connection's own writes, and the
    // count of its changes then. A copy whose change counter happens to equal the bank's leaves
    // the data version alone, but not the file's size and time.
    QByteArray writeStamp;
    sqlite3_int64 changesAtStamp = 0;

    ~OpenBank()
    {
        insertText = Statement();
        insertNumbers = Statement();
        insertTexts = Statement();
        insertNumberRows = Statement();
        selectRow = Statement();
        updateField.clear();
        if (db)
            sqlite3_close(db);
    }

    int fieldIndex(const QString &name) const
    {
        for (int i = 0; i < fields.size(); ++i)
            if (text::equalsIgnoringAsciiCase(fields[i].name, name))
                return i;
        return -1;
    }

    void forgetCaches()
    {
        columnsFromOpen = false;
        cachedRec = 0;
        cachedRow.clear();
        pendingInsert = false;
        waiting.clear();
        for (auto &c : integerColumns)
            c.reset();
        std::fill(integerColumnDamage.begin(), integerColumnDamage.end(), StoreError::None);
    }

    // Inserts record rec with these values into both tables (the caller makes it atomic).
    bool insertRecord(int rec, const QList<FieldValue> &row)
    {
        const WaitingRecord one{rec, row};
        return insertRecords(&one, 1, insertText, insertNumbers);
    }

    // Inserts `n` records into both tables by statements made for n records.
    bool insertRecords(const WaitingRecord *records, int n, Statement &texts, Statement &numbers)
    {
        sqlite3_stmt *text = texts.get();
        sqlite3_stmt *number = numbers.get();
        // The texts stay alive until the step, so SQLite need not copy them.
        boundTexts.clear();
        int textAt = 0, numberAt = 0;
        for (int r = 0; r < n; ++r) {
            sqlite3_bind_int(text, ++textAt, records[r].rec);
            sqlite3_bind_int(number, ++numberAt, records[r].rec);
            const QList<FieldValue> &row = records[r].row;
            for (int i = 0; i < fields.size(); ++i) {
                if (fields[i].type == FieldType::Integer)
                    bindValue(number, ++numberAt, row[i]);
                else
                    boundTexts.add(++textAt, row[i].toText());
            }
        }
        const bool done = boundTexts.bindAll(text) && sqlite3_step(text) == SQLITE_DONE && sqlite3_step(number) == SQLITE_DONE;
        if (done && batch) {
            bytesSinceWriteOut += boundTexts.bytes();
            if (bytesSinceWriteOut >= kBytesPerWriteOut) {
                fileops::startWritingOut(path);
                bytesSinceWriteOut = 0;
            }
        }
        texts.reset();
        numbers.reset();
        return done;
    }

    // The INSERT of `rows` records into one of the tables.
    Statement insertInto(const char *table, FieldType type, int rows) const
    {
        QByteArray columns = "rec", marks = "(?";
        for (int i = 0; i < fields.size(); ++i) {
            if ((fields[i].type == FieldType::Integer) == (type == FieldType::Integer)) {
                columns += ", " + columnName(i);
                marks += ", ?";
            }
        }
        marks += ')';
        QByteArray sql = "INSERT INTO " + QByteArray(table) + '(' + columns + ") VALUES" + marks;
        for (int r = 1; r < rows; ++r)
            sql += ", " + marks;
        return Statement(db, sql);
    }

    // Puts the record being written in a batch among those waiting, and inserts them once there
    // are enough for a statement.
    bool queuePending()
    {
        if (pendingInsert) {
            pendingInsert = false;
            waiting.push_back({cachedRec, std::exchange(cachedRow, {})});
            cachedRec = 0;
        }
        return int(waiting.size()) < recordsPerInsert || insertWaiting();
    }

    bool insertWaiting()
    {
        std::vector<WaitingRecord> records = std::exchange(waiting, {});
        const int n = int(records.size());
        int at = 0;
        const int many = recordsPerInsert;
        if (many > 1 && n >= many && !insertTexts.isValid()) {
            insertTexts = insertInto("records", FieldType::Text, many);
            insertNumberRows = insertInto("numbers", FieldType::Integer, many);
        }
        for (; many > 1 && n - at >= many; at += many)
            if (!insertTexts.isValid() || !insertNumberRows.isValid()
                || !insertRecords(records.data() + at, many, insertTexts, insertNumberRows))
                return false;
        for (; at < n; ++at)
            if (!insertRecords(records.data() + at, 1, insertText, insertNumbers))
                return false;
        records.clear();
        waiting = std::move(records); // its room, for the next ones
        return true;
    }

    bool flushPending()
    {
        if (pendingInsert) {
            pendingInsert = false;
            waiting.push_back({cachedRec, cachedRow});
        }
        return waiting.empty() || insertWaiting();
    }

    // Reads the current record's values into the cache.
    StoreError loadRow()
    {
        if (cachedRec == current)
            return StoreError::None;
        if (!flushPending())
            return StoreError::Unknown;
        sqlite3_stmt *s = selectRow.get();
        sqlite3_bind_int(s, 1, current);
        QList<FieldValue> row;
        const int rc = sqlite3_step(s);
        StoreError error = StoreError::None;
        if (rc == SQLITE_ROW) {
            row.resize(fields.size());
            for (int i = 0; i < fields.size() && error == StoreError::None; ++i)
                if (!columnValue(s, i, fields[i].type, row[i]))
                    error = StoreError::DamagedValue;
        } else {
            // Both tables had a row for every record when the bank opened.
            error = rc == SQLITE_DONE ? StoreError::DamagedNumbering : stepFailure(rc);
        }
        selectRow.reset();
        if (error != StoreError::None)
            return error;
        cachedRow = std::move(row);
        cachedRec = current;
        return StoreError::None;
    }

    // Every record's value of an integer field, read once and kept (see integerColumns).
    StoreError integerColumn(int field, const std::vector<qint32> *&values)
    {
        if (columnsFromOpen) {
            columnsFromOpen = false;
            const sqlite3_int64 now = dataVersion();
            if (now < 0 || now != versionAtOpen)
                for (auto &column : integerColumns)
                    column.reset();
        }
        if (integerColumnDamage[field] != StoreError::None)
            return integerColumnDamage[field];
        if (!integerColumns[field]) {
            if (const StoreError error = readIntegerColumns({field}); error != StoreError::None)
                return error;
        }
        values = &*integerColumns[field];
        return StoreError::None;
    }

    // Reads these integer fields of every record in one pass over the numbers table and keeps
    // them. Each value must be a whole number in range and each record in its place, so that no
    // count can ever land on another record.
    StoreError readIntegerColumns(const std::vector<int> &wanted)
    {
        if (wanted.empty())
            return StoreError::None;
        if (!flushPending())
            return StoreError::Unknown;
        QByteArray columns = "rec";
        for (const int field : wanted)
            columns += ", " + columnName(field);
        std::vector<std::vector<qint32>> read(wanted.size());
        for (auto &column : read)
            column.reserve(std::size_t(count));
        const int width = int(wanted.size());
        std::size_t rows = 0;
        StoreError damage = takeEveryRow(db, "numbers", columns, QByteArray(), [&](sqlite3_value **values) {
            if (sqlite3_value_int64(values[0]) != sqlite3_int64(rows) + 1 || rows >= std::size_t(count))
                return StoreError::DamagedNumbering;
            for (int k = 0; k < width; ++k) {
                sqlite3_value *value = values[k + 1];
                const int stored = sqlite3_value_type(value); // before it is read as a number
                const sqlite3_int64 v = sqlite3_value_int64(value);
                if (!isInt32(stored, v))
                    return StoreError::DamagedValue;
                read[std::size_t(k)].push_back(qint32(v));
            }
            ++rows;
            return StoreError::None;
        });
        if (damage == StoreError::None && rows != std::size_t(count))
            damage = StoreError::DamagedNumbering;
        if (damage != StoreError::None) {
            // Damage is remembered; a read that failed for the moment (a lock) is tried again.
            if (damage != StoreError::Unknown)
                for (const int field : wanted)
                    integerColumnDamage[field] = damage;
            return damage;
        }
        for (int k = 0; k < width; ++k)
            integerColumns[wanted[std::size_t(k)]] = std::move(read[std::size_t(k)]);
        return StoreError::None;
    }

    // The records must be numbered 1..n in both tables, n the same in each. The counts and ends
    // cost little: SQLite counts a table's rows from its pages' headers and finds either end of
    // a key in a few pages. Counting the wide text table still touches each of its pages, so it
    // reads them through a memory map for that one query.
    StoreError readNumbering()
    {
        auto single = [this](const char *sql, sqlite3_int64 &value) {
            Statement s(db, sql);
            if (!s.isValid())
                return StoreError::DamagedStructure;
            const int rc = sqlite3_step(s.get());
            if (rc != SQLITE_ROW)
                return stepFailure(rc);
            value = sqlite3_column_int64(s.get(), 0);
            return StoreError::None;
        };
        sqlite3_int64 n = 0, ends[4] = {}, textRows = 0;
        const char *endQueries[4] = {"SELECT min(rec) FROM numbers", "SELECT max(rec) FROM numbers",
                                     "SELECT min(rec) FROM records", "SELECT max(rec) FROM records"};
        StoreError error = single("SELECT count(*) FROM numbers", n);
        for (int i = 0; i < 4 && error == StoreError::None; ++i)
            error = single(endQueries[i], ends[i]);
        if (error == StoreError::None) {
            const MappedReads mapped(db);
            error = single("SELECT count(*) FROM records", textRows);
        }
        if (error != StoreError::None)
            return error;
        // An empty table has no ends (NULL reads as 0).
        const sqlite3_int64 first = n == 0 ? 0 : 1;
        if (n < 0 || n > std::numeric_limits<int>::max() || textRows != n || ends[0] != first || ends[1] != n
            || ends[2] != first || ends[3] != n)
            return StoreError::DamagedNumbering;
        count = int(n);
        return StoreError::None;
    }

    // Every stored number must be a whole number in range: a text in a number field (a count of
    // 'abc') would read as some other count, and a window would show it as such. Only the narrow
    // numbers table is read for it, so opening a large bank stays quick, and what it holds is
    // kept: the wrong-question count right after the bank opens needs no second read. A text
    // field can hold no other kind but a blob, which the read that meets it refuses.
    StoreError checkValues()
    {
        std::vector<int> integerFields;
        for (int i = 0; i < fields.size(); ++i)
            if (fields[i].type == FieldType::Integer)
                integerFields.push_back(i);
        const StoreError error = readIntegerColumns(integerFields);
        versionAtOpen = dataVersion();
        columnsFromOpen = true;
        return error;
    }

    bool sameFileAs(const QString &full) const
    {
        return identity.isEmpty() || fileops::fileIdentity(full) == identity;
    }

    void stampWrites(const QString &full)
    {
        writeStamp = fileops::fileWriteStamp(full);
        changesAtStamp = sqlite3_total_changes64(db);
    }

    // Whether another connection or program changed the file since it was opened. A version that
    // cannot be read now (the file locked elsewhere) is left to the next step to report.
    bool writtenElsewhere(const QString &full)
    {
        const sqlite3_int64 now = dataVersion();
        if (now >= 0 && versionOpened >= 0 && now != versionOpened)
            return true;
        if (fileops::fileWriteStamp(full) == writeStamp)
            return false;
        // The file changed: by this connection's own writes when it made any since.
        if (sqlite3_total_changes64(db) == changesAtStamp)
            return true;
        stampWrites(full);
        return false;
    }

    // A number that changes whenever another connection commits a change to the file; -1 when
    // it cannot be read.
    sqlite3_int64 dataVersion() const
    {
        const Statement s(db, "PRAGMA data_version");
        return s.isValid() && sqlite3_step(s.get()) == SQLITE_ROW ? sqlite3_column_int64(s.get(), 0) : -1;
    }
};

} // namespace storedetail

using storedetail::OpenBank;

QString storeErrorText(StoreError e)
{
    switch (e) {
    case StoreError::None: return QString();
    case StoreError::NoCurrentBank: return QStringLiteral("未设置当前数据库");
    case StoreError::BankNotOpen: return QStringLiteral("未打开指定数据库");
    case StoreError::CountFailed: return QStringLiteral("取数据库记录数失败");
    case StoreError::NoSuchField: return QStringLiteral("指定字段不存在");
    case StoreError::NoCurrentRecord: return QStringLiteral("现行记录不存在");
    case StoreError::TypeMismatch: return QStringLiteral("所提供数据的类型与字段类型不匹配");
    case StoreError::NotABank: return QStringLiteral("指定文件不是数据库文件");
    case StoreError::FileNotFound: return QStringLiteral("指定文件未找到");
    case StoreError::CreateFailed: return QStringLiteral("创建数据库失败");
    case StoreError::NewerFormat: return QStringLiteral("该题库由更新版本的程序建立，请用新版本的程序打开");
    case StoreError::Unknown: return QStringLiteral("未知错误");
    case StoreError::DamagedStructure: return QStringLiteral("题库文件已损坏：数据表缺失或结构不对");
    case StoreError::DamagedFields: return QStringLiteral("题库文件已损坏：字段定义有误");
    case StoreError::DamagedNumbering: return QStringLiteral("题库文件已损坏：记录编号不连续或有缺失");
    case StoreError::DamagedValue: return QStringLiteral("题库文件已损坏：记录中有无效的数据");
    case StoreError::DamagedPages: return QStringLiteral("题库文件已损坏：部分数据无法读取");
    case StoreError::TextTooLong: return QStringLiteral("文字过长（超过64KB），未能保存");
    }
    return QStringLiteral("未知错误");
}

BankStore::BankStore() = default;
BankStore::~BankStore() = default;

QString BankStore::fullPath(const QString &path)
{
    if (path.isEmpty())
        return QString();
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

bool BankStore::samePath(const QString &a, const QString &b)
{
    return !a.isEmpty() && fullPath(a).compare(fullPath(b), fileops::kFileNameCase) == 0;
}

OpenBank *BankStore::findBank(const QString &full) const
{
    for (const auto &b : m_banks)
        if (b->path.compare(full, fileops::kFileNameCase) == 0)
            return b.get();
    return nullptr;
}

bool BankStore::holds(const OpenBank *bank) const
{
    for (const auto &b : m_banks)
        if (b.get() == bank)
            return true;
    return false;
}

bool BankStore::fail(StoreError e, fileops::StorageCause cause)
{
    m_lastError = e;
    m_lastCause = cause;
    return false;
}

bool BankStore::failOn(const OpenBank &bank, StoreError e)
{
    return fail(e, e == StoreError::Unknown ? causeOf(bank.db, bank.path) : fileops::StorageCause::None);
}

QString BankStore::lastErrorText() const
{
    // A failure the store cannot explain itself is no longer unknown once the system names its
    // cause: the cause alone says it ("磁盘空间不足").
    if (m_lastError == StoreError::Unknown && m_lastCause != fileops::StorageCause::None)
        return fileops::storageCauseText(m_lastCause);
    return fileops::withCause(storeErrorText(m_lastError), m_lastCause);
}

bool BankStore::failedWrite()
{
    return m_current ? failOn(*m_current, StoreError::Unknown) : fail(StoreError::NoCurrentBank);
}

storedetail::CurrentBank::CurrentBank(BankStore &store)
    : m_store(store), m_db(store.m_current ? store.m_current->db : nullptr)
{
}

StoreError storedetail::CurrentBank::takeEveryRow(const QByteArray &table, const QByteArray &columns,
                                                  const QByteArray &condition, const RowTaker &take) const
{
    return m_db ? storedetail::takeEveryRow(m_db, table, columns, condition, take) : StoreError::NoCurrentBank;
}

bool storedetail::takeRowsOfRecords(BankStore &store, int format, const char *table, const char *columns,
                                    const RowTaker &take)
{
    const CurrentBank bank(store);
    if (!bank.isOpen())
        return store.failedRead(StoreError::NoCurrentBank);
    if (store.currentFormat() < format)
        return true;
    const StoreError error =
        bank.takeEveryRow(table, columns, "rec <= " + QByteArray::number(store.recordCount()), take);
    return error == StoreError::None || store.failedRead(error);
}

std::optional<int> storedetail::countRowsOfRecords(BankStore &store, int format, const char *table,
                                                  const QByteArray &condition)
{
    const CurrentBank bank(store);
    if (!bank.isOpen()) {
        store.failedRead(StoreError::NoCurrentBank);
        return std::nullopt;
    }
    if (store.currentFormat() < format)
        return 0;
    const Statement select = bank.prepare("SELECT count(*) FROM " + QByteArray(table) + " WHERE rec BETWEEN 1 AND ?" +
                                          (condition.isEmpty() ? QByteArray() : " AND " + condition));
    if (!select.isValid()) {
        store.failedRead(StoreError::DamagedStructure);
        return std::nullopt;
    }
    sqlite3_bind_int(select.get(), 1, store.recordCount());
    const int rc = sqlite3_step(select.get());
    if (rc != SQLITE_ROW) {
        store.failedRead(stepFailure(rc));
        return std::nullopt;
    }
    return sqlite3_column_int(select.get(), 0);
}

StoreError storedetail::CurrentBank::takeRecordRow(const char *table, const QByteArray &columns, int columnCount,
                                                   int record, const RowTaker &take) const
{
    const Statement select = prepare("SELECT " + columns + " FROM " + table + " WHERE rec = ?");
    if (!select.isValid())
        return StoreError::DamagedStructure;
    sqlite3_stmt *s = select.get();
    sqlite3_bind_int(s, 1, record);
    const int rc = sqlite3_step(s);
    if (rc == SQLITE_DONE)
        return StoreError::None;
    if (rc != SQLITE_ROW)
        return stepFailure(rc);
    std::vector<sqlite3_value *> values(static_cast<std::size_t>(columnCount));
    for (int i = 0; i < columnCount; ++i)
        values[std::size_t(i)] = sqlite3_column_value(s, i);
    return take(values.data());
}

bool storedetail::CurrentBank::atomicStep(int format, const std::function<bool()> &work)
{
    if (!m_store.upgradeCurrent(format))
        return false;
    return atomically(m_db, work, [this] { m_store.failedWrite(); });
}

int BankStore::currentFormat() const { return m_current ? m_current->marks.version : 0; }

OpenBank *BankStore::flushedCurrent()
{
    ok();
    if (!m_current) {
        fail(StoreError::NoCurrentBank);
        return nullptr;
    }
    if (!m_current->flushPending()) {
        failOn(*m_current, StoreError::Unknown);
        return nullptr;
    }
    return m_current;
}

bool BankStore::upgradeCurrent(int format)
{
    OpenBank *b = flushedCurrent();
    if (!b)
        return false;
    if (!bankschema::upgrade(b->db, b->fields, b->marks, format))
        return failOn(*b, StoreError::Unknown);
    return true;
}

bool BankStore::createBank(const QString &path, const QList<FieldDef> &fields)
{
    ok();
    const QString full = fullPath(path);
    if (full.isEmpty() || !validFields(fields) || findBank(full) || QFileInfo(full).isDir())
        return fail(StoreError::CreateFailed);

    // The new bank is built beside the target and put in its place whole, or not at all.
    const fileops::WriteResult written = fileops::replaceFile(full, [&](const QString &fresh) {
        QFile::remove(fresh + QStringLiteral("-journal"));
        sqlite3 *db = nullptr;
        const QByteArray encoded = text::cFileName(fresh);
        bool built = sqlite3_open_v2(encoded.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK;
        // The new file is nobody's until it is in place, so it needs no journal: one transaction,
        // synced once.
        built = built && exec(db, "PRAGMA journal_mode=OFF") && exec(db, "PRAGMA synchronous=FULL") && exec(db, "BEGIN")
                && bankschema::create(db, fields) && exec(db, "COMMIT");
        built = sqlite3_close(db) == SQLITE_OK && built;
        // A journal left by a bank that was here belongs to the old file: beside the new one it
        // would be played into it.
        return built && (!QFileInfo::exists(full + QStringLiteral("-journal")) || QFile::remove(full + QStringLiteral("-journal")));
    });
    if (!written)
        return fail(StoreError::CreateFailed, written.cause);
    return true;
}

bool BankStore::openBank(const QString &path)
{
    ok();
    const QString full = fullPath(path);
    if (OpenBank *open = findBank(full)) {
        // The file at the path may have been replaced, moved away or written over from outside
        // since it was opened: the windows then show what is on disk (or why not), and nothing is
        // written into a file that is no longer the bank it was. A batch in progress keeps the
        // file it began with.
        if (open->batch || (open->sameFileAs(full) && !open->writtenElsewhere(full))) {
            m_current = open;
            return true;
        }
        closeBank(full);
        ok();
    }
    const QFileInfo info(full);
    if (full.isEmpty() || !info.exists())
        return fail(StoreError::FileNotFound);
    if (!info.isFile())
        return fail(StoreError::NotABank);

    auto bank = std::make_unique<OpenBank>();
    bank->path = full;
    bank->identity = fileops::fileIdentity(full);
    const QByteArray encoded = text::cFileName(full);
    // One thread uses a bank's connection: SQLite need not lock it for every call.
    if (sqlite3_open_v2(encoded.constData(), &bank->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
        return fail(StoreError::NotABank);
    sqlite3 *db = bank->db;
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, 2000);
    // A bank file is data, never code: no trigger or view in it ever runs, and SQLite refuses
    // what could damage the file on purpose.
    sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_VIEW, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_limit(db, SQLITE_LIMIT_LENGTH, kMaxRowBytes);

    // A bank another program holds locked cannot be judged yet: that is said, and not that the
    // file is no bank.
    {
        Statement probe(db, "SELECT count(*) FROM sqlite_master");
        const int rc = probe.isValid() ? sqlite3_step(probe.get()) : sqlite3_errcode(db);
        if (rc != SQLITE_ROW) {
            const int primary = rc & 0xff;
            if (primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT)
                return fail(StoreError::NotABank);
            return fail(StoreError::Unknown, causeOf(db, full)); // a lock held elsewhere: InUse
        }
    }
    // Whether a file is a bank is decided by its marks: the application id and the format.
    bankschema::Marks marks;
    if (const StoreError refused = bankschema::readMarks(db, marks); refused != StoreError::None)
        return fail(refused);
    if (!exec(db, "PRAGMA journal_mode=DELETE") || !exec(db, "PRAGMA synchronous=EXTRA"))
        return fail(StoreError::NotABank);
    // A file cut short inside its last page still opens in SQLite, which reads the missing bytes
    // as zeros: records vanish or read as garbage. The pages the file claims must all be there
    // (a hot journal has been rolled back by the reads above, so the size is the settled one).
    {
        Statement pageSize(db, "PRAGMA page_size");
        Statement pageCount(db, "PRAGMA page_count");
        if (!pageSize.isValid() || !pageCount.isValid() || sqlite3_step(pageSize.get()) != SQLITE_ROW
            || sqlite3_step(pageCount.get()) != SQLITE_ROW)
            return fail(StoreError::NotABank);
        const qint64 needed = qint64(sqlite3_column_int64(pageSize.get(), 0)) * sqlite3_column_int64(pageCount.get(), 0);
        if (QFileInfo(full).size() < needed)
            return fail(StoreError::NotABank);
    }

    // From here on the file is a bank; what does not hold together is damage.
    {
        Statement defs(db, "SELECT position, name, type, length FROM tessary_fields ORDER BY position");
        if (!defs.isValid())
            return fail(StoreError::DamagedStructure);
        sqlite3_stmt *d = defs.get();
        int rc;
        while ((rc = sqlite3_step(d)) == SQLITE_ROW) {
            // Field i lives in column c<i>: positions run 1, 2, 3, ... without a gap.
            const QByteArray type(reinterpret_cast<const char *>(sqlite3_column_text(d, 2)));
            if (bank->fields.size() >= kMaxFields || sqlite3_column_type(d, 0) != SQLITE_INTEGER
                || sqlite3_column_int64(d, 0) != bank->fields.size() + 1 || sqlite3_column_type(d, 1) != SQLITE_TEXT
                || (type != "integer" && type != "text") || sqlite3_column_type(d, 3) != SQLITE_INTEGER
                || sqlite3_column_int64(d, 3) < 0 || sqlite3_column_int64(d, 3) > kMaxTextBytes)
                return fail(StoreError::DamagedFields);
            FieldDef f;
            f.name = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(d, 1)), sqlite3_column_bytes(d, 1));
            f.type = type == "integer" ? FieldType::Integer : FieldType::Text;
            f.textBytes = sqlite3_column_int(d, 3);
            bank->fields.append(f);
        }
        if (rc != SQLITE_DONE)
            return fail(stepFailure(rc));
        if (!validFields(bank->fields))
            return fail(StoreError::DamagedFields);
    }
    if (!bankschema::holdsSchema(db, bank->fields, marks))
        return fail(StoreError::DamagedStructure);
    // A bank older than the records' layout cannot be read before it is migrated.
    if (!bankschema::upgrade(db, bank->fields, marks, bankschema::kRecordsFormat))
        return fail(StoreError::Unknown, causeOf(db, full));
    bank->marks = marks;

    QByteArray selected;
    for (int i = 0; i < bank->fields.size(); ++i)
        selected += (i ? ", " : "") + QByteArray(bank->fields[i].type == FieldType::Integer ? "n." : "r.") + columnName(i);
    bank->insertText = bank->insertInto("records", FieldType::Text, 1);
    bank->insertNumbers = bank->insertInto("numbers", FieldType::Integer, 1);
    // As many records to a statement as its values may number (the SQLite the program runs
    // on may allow fewer than a wide bank's records need).
    const int valuesPerRecord = 1 + int(bank->fields.size());
    bank->recordsPerInsert =
        std::clamp(sqlite3_limit(db, SQLITE_LIMIT_VARIABLE_NUMBER, -1) / valuesPerRecord, 1, OpenBank::kRecordsPerInsert);
    bank->selectRow = Statement(db, "SELECT " + selected + " FROM records r JOIN numbers n ON n.rec = r.rec WHERE r.rec=?");
    if (!bank->insertText.isValid() || !bank->insertNumbers.isValid() || !bank->selectRow.isValid())
        return fail(StoreError::DamagedStructure);
    bank->updateField.resize(bank->fields.size());
    bank->integerColumns.resize(bank->fields.size());
    bank->integerColumnDamage.resize(bank->fields.size(), StoreError::None);
    if (const StoreError numbering = bank->readNumbering(); numbering != StoreError::None)
        return fail(numbering);
    if (const StoreError values = bank->checkValues(); values != StoreError::None)
        return fail(values);
    bank->current = bank->count > 0 ? 1 : 0;
    bank->versionOpened = bank->dataVersion();
    bank->stampWrites(full);

    m_current = bank.get();
    m_banks.push_back(std::move(bank));
    return true;
}

void BankStore::closeBank(const QString &path)
{
    ok();
    OpenBank *bank = findBank(fullPath(path));
    if (!bank)
        return;
    if (m_current == bank)
        m_current = nullptr;
    if (bank->batch) {
        exec(bank->db, "ROLLBACK");
        bank->batch = nullptr;
    }
    std::erase_if(m_banks, [bank](const auto &b) { return b.get() == bank; });
}

bool BankStore::isBankOpen(const QString &path) const
{
    ok();
    return findBank(fullPath(path)) != nullptr;
}

bool BankStore::setCurrentBank(const QString &path)
{
    ok();
    OpenBank *bank = findBank(fullPath(path));
    if (!bank)
        return fail(StoreError::BankNotOpen);
    m_current = bank;
    return true;
}

QString BankStore::currentBankPath() const { return m_current ? m_current->path : QString(); }

int BankStore::recordCount()
{
    ok();
    if (!m_current) {
        fail(StoreError::NoCurrentBank);
        return 0;
    }
    return m_current->count;
}

bool BankStore::goToRecord(int n)
{
    ok();
    if (!m_current)
        return fail(StoreError::NoCurrentBank);
    OpenBank &b = *m_current;
    const int target = b.count == 0 ? 0 : std::clamp(n, 1, b.count);
    if (target != b.current && !b.flushPending())
        return failOn(b, StoreError::Unknown);
    b.current = target;
    return true;
}

int BankStore::currentRecord() const { return m_current ? m_current->current : 0; }

FieldValue BankStore::readField(const QString &name)
{
    ok();
    if (!m_current) {
        fail(StoreError::NoCurrentBank);
        return FieldValue();
    }
    OpenBank &b = *m_current;
    const int field = b.fieldIndex(name);
    if (field < 0) {
        fail(StoreError::NoSuchField);
        return FieldValue();
    }
    if (b.current == 0) {
        fail(StoreError::NoCurrentRecord);
        return blankValue(b.fields[field]);
    }
    if (b.cachedRec == b.current)
        return b.cachedRow[field];
    if (b.fields[field].type == FieldType::Integer) {
        const std::vector<qint32> *column = nullptr;
        if (b.integerColumn(field, column) == StoreError::None)
            return FieldValue((*column)[std::size_t(b.current - 1)]);
        // Damage elsewhere in the column must not hide this record's own value.
    }
    const StoreError error = b.loadRow();
    if (error == StoreError::None)
        return b.cachedRow[field];
    failOn(b, error);
    return blankValue(b.fields[field]);
}

bool BankStore::writeField(const QString &name, const FieldValue &value)
{
    ok();
    if (!m_current)
        return fail(StoreError::NoCurrentBank);
    OpenBank &b = *m_current;
    const int field = b.fieldIndex(name);
    if (field < 0)
        return fail(StoreError::NoSuchField);
    if (b.current == 0)
        return fail(StoreError::NoCurrentRecord);
    const FieldDef &def = b.fields[field];
    if (value.isText() && def.type == FieldType::Integer)
        return fail(StoreError::TypeMismatch);
    FieldValue stored;
    if (def.type == FieldType::Integer) {
        stored = FieldValue(value.toInt());
    } else {
        // A text is kept whole: cut answer letters could never be answered right. Each UTF-16
        // unit takes at least one byte and at most four, so most texts need no counting.
        const QString s = value.toText();
        if (s.size() > kMaxTextBytes || (s.size() * 4 > kMaxTextBytes && text::gbkByteLength(s) > kMaxTextBytes))
            return fail(StoreError::TextTooLong);
        stored = FieldValue(s);
    }

    const bool pendingHere = b.pendingInsert && b.cachedRec == b.current;
    if (!pendingHere) {
        Statement &update = b.updateField[field];
        if (!update.isValid())
            update = Statement(b.db, "UPDATE " + tableFor(def.type) + " SET " + columnName(field) + "=? WHERE rec=?");
        if (!update.isValid())
            return failOn(b, StoreError::Unknown);
        bindValue(update.get(), 1, stored);
        sqlite3_bind_int(update.get(), 2, b.current);
        const int rc = sqlite3_step(update.get());
        // A record whose row has gone from the file is damage, never a write that "succeeded".
        const bool changed = rc == SQLITE_DONE && sqlite3_changes(b.db) == 1;
        update.reset();
        if (rc != SQLITE_DONE)
            return failOn(b, stepFailure(rc));
        if (!changed)
            return fail(StoreError::DamagedNumbering);
    }
    if (b.cachedRec == b.current)
        b.cachedRow[field] = stored;
    if (auto &column = b.integerColumns[field]; column && int(column->size()) >= b.current)
        (*column)[std::size_t(b.current - 1)] = stored.toInt();
    return true;
}

bool BankStore::addBlankRecord()
{
    ok();
    if (!m_current)
        return fail(StoreError::NoCurrentBank);
    OpenBank &b = *m_current;
    // In a batch the record written last waits to go in with others; outside one, whatever
    // waits goes in first.
    if (!(b.batch ? b.queuePending() : b.flushPending()))
        return failOn(b, StoreError::Unknown);
    if (b.count == std::numeric_limits<int>::max())
        return failOn(b, StoreError::Unknown);
    QList<FieldValue> row = std::exchange(b.cachedRow, {});
    b.cachedRec = 0;
    row.resize(b.fields.size());
    for (int i = 0; i < b.fields.size(); ++i)
        row[i] = blankValue(b.fields[i]);
    const int rec = b.count + 1;
    if (b.batch) {
        b.pendingInsert = true;
    } else if (!atomically(b.db, [&] { return b.insertRecord(rec, row); })) {
        return failOn(b, StoreError::Unknown);
    }
    b.count = rec;
    b.current = rec;
    b.cachedRec = rec;
    b.cachedRow = std::move(row);
    for (auto &column : b.integerColumns)
        if (column)
            column->push_back(0);
    return true;
}

bool BankStore::clearRecords()
{
    // A record added in a batch goes into the file first, so that a failed clear leaves the
    // records the count says there are.
    if (!flushedCurrent())
        return false;
    OpenBank &b = *m_current;
    if (!atomically(b.db, [&] { return exec(b.db, "DELETE FROM records") && exec(b.db, "DELETE FROM numbers"); }))
        return failOn(b, StoreError::Unknown); // rolled back: records, caches and count stay valid
    b.forgetCaches();
    b.count = 0;
    b.current = 0;
    return true;
}

QList<FieldValue> BankStore::readColumn(const QString &name)
{
    ok();
    QList<FieldValue> values;
    if (!m_current) {
        fail(StoreError::NoCurrentBank);
        return values;
    }
    OpenBank &b = *m_current;
    const int field = b.fieldIndex(name);
    if (field < 0) {
        fail(StoreError::NoSuchField);
        return values;
    }
    if (b.fields[field].type == FieldType::Integer) {
        const std::vector<qint32> *column = nullptr;
        if (const StoreError error = b.integerColumn(field, column); error != StoreError::None) {
            failOn(b, error);
            return values;
        }
        values.reserve(qsizetype(column->size()));
        for (qint32 v : *column)
            values.emplaceBack(v);
        return values;
    }
    if (!b.flushPending()) {
        failOn(b, StoreError::Unknown);
        return values;
    }
    Statement s(b.db, "SELECT rec, " + columnName(field) + " FROM records ORDER BY rec");
    if (!s.isValid()) {
        failOn(b, StoreError::Unknown);
        return values;
    }
    values.reserve(b.count);
    StoreError error = StoreError::None;
    int rc;
    FieldValue v;
    while (error == StoreError::None && (rc = sqlite3_step(s.get())) == SQLITE_ROW) {
        if (sqlite3_column_int64(s.get(), 0) != values.size() + 1 || values.size() >= b.count)
            error = StoreError::DamagedNumbering;
        else if (!columnValue(s.get(), 1, FieldType::Text, v))
            error = StoreError::DamagedValue;
        else
            values.append(std::move(v));
    }
    if (error == StoreError::None && rc != SQLITE_DONE)
        error = stepFailure(rc);
    if (error == StoreError::None && values.size() != b.count)
        error = StoreError::DamagedNumbering;
    if (error != StoreError::None) {
        failOn(b, error);
        values.clear(); // never a column whose values sit beside the wrong records
    }
    return values;
}

namespace {
// After a rollback the bank holds what it held before the batch; its caches may not.
void afterRollback(OpenBank &bank)
{
    bank.batch = nullptr;
    bank.forgetCaches();
    bank.count = bank.countBeforeBatch;
    bank.marks = bank.marksBeforeBatch; // a migration in the batch went with it
    bank.current = bank.count == 0 ? 0 : std::clamp(bank.currentBeforeBatch, 1, bank.count);
}
} // namespace

BankStore::Batch::Batch(BankStore &store) : m_store(store)
{
    store.ok();
    OpenBank *bank = store.m_current;
    if (!bank) {
        store.fail(StoreError::NoCurrentBank);
    } else if (bank->batch || !exec(bank->db, "BEGIN IMMEDIATE")) {
        store.failOn(*bank, StoreError::Unknown);
    } else {
        bank->batch = this;
        bank->currentBeforeBatch = bank->current;
        bank->countBeforeBatch = bank->count;
        bank->marksBeforeBatch = bank->marks;
        m_bank = bank;
    }
}

BankStore::Batch::~Batch()
{
    // The bank may have been closed meanwhile (which rolled the batch back); another bank may
    // even live at the same address by now, so the bank must still name this batch.
    if (!m_bank || !m_store.holds(m_bank) || m_bank->batch != this)
        return;
    // Ended without commit: the bank goes back to what it was.
    exec(m_bank->db, "ROLLBACK");
    afterRollback(*m_bank);
}

bool BankStore::Batch::commit()
{
    if (!m_bank || !m_store.holds(m_bank) || m_bank->batch != this) {
        m_bank = nullptr;
        return m_store.fail(m_store.m_lastError == StoreError::None ? StoreError::Unknown : m_store.m_lastError,
                            m_store.m_lastCause);
    }
    OpenBank *bank = std::exchange(m_bank, nullptr);
    if (bank->flushPending() && exec(bank->db, "COMMIT")) {
        bank->batch = nullptr;
        return true;
    }
    m_store.failOn(*bank, StoreError::Unknown);
    exec(bank->db, "ROLLBACK");
    afterRollback(*bank);
    return false;
}
