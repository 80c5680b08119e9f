#include "bankstore.h"

#include "fileops.h"
#include "text/textrules.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QVarLengthArray>

#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <utility>

namespace {

constexpr int kApplicationId = 0x54455359; // marks a bank file among SQLite files
constexpr char kFormat[] = "tessary-bank";
// Version 2 keeps the integer fields in a narrow table of their own ("numbers") beside the text
// fields ("records"): walking or rewriting the wrong-answer counts of a large bank then reads and
// journals a few pages instead of every page of question text. A bank may also hold a score
// history table (scorehistory.cpp), made on its first entry; it leaves the records as they are,
// so a program that does not know it still reads the bank.
constexpr char kFormatVersion[] = "2";

// An SQLite statement that finalizes itself.
class Statement
{
public:
    Statement() = default;
    Statement(sqlite3 *db, const QByteArray &sql)
    {
        if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &m_stmt, nullptr) != SQLITE_OK) {
            sqlite3_finalize(m_stmt);
            m_stmt = nullptr;
        }
    }
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(Statement &&o) noexcept : m_stmt(std::exchange(o.m_stmt, nullptr)) {}
    Statement &operator=(Statement &&o) noexcept
    {
        std::swap(m_stmt, o.m_stmt);
        return *this;
    }
    bool isValid() const { return m_stmt != nullptr; }
    sqlite3_stmt *get() const { return m_stmt; }
    void reset() const
    {
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
    }

private:
    sqlite3_stmt *m_stmt = nullptr;
};

bool exec(sqlite3 *db, const char *sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

QByteArray columnName(int index) { return "c" + QByteArray::number(index + 1); }

// The table that holds a field of this type; both tables hold one row per record, keyed by rec.
QByteArray tableFor(FieldType type) { return type == FieldType::Integer ? "numbers" : "records"; }

// Runs work as one atomic step: its own transaction outside a batch, a nested one inside.
template <typename Work>
bool atomically(sqlite3 *db, Work &&work)
{
    if (!exec(db, "SAVEPOINT store_step"))
        return false;
    if (work() && exec(db, "RELEASE store_step"))
        return true;
    exec(db, "ROLLBACK TO store_step");
    exec(db, "RELEASE store_step");
    return false;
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

FieldValue columnValue(sqlite3_stmt *stmt, int col, FieldType type)
{
    if (type == FieldType::Integer)
        return FieldValue(qint32(sqlite3_column_int(stmt, col)));
    const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(stmt, col));
    return FieldValue(QString::fromUtf8(data, sqlite3_column_bytes(stmt, col)));
}

FieldValue blankValue(const FieldDef &f)
{
    return f.type == FieldType::Integer ? FieldValue(qint32(0)) : FieldValue(QString());
}

} // namespace

namespace storedetail {

struct OpenBank {
    QString path;
    sqlite3 *db = nullptr;
    QList<FieldDef> fields;
    int count = 0;
    int current = 0; // 0: no current record
    // The Batch whose transaction is open on this bank, if any, and the record that was current
    // when it began (current again after a rollback).
    const void *batch = nullptr;
    int currentBeforeBatch = 0;

    Statement insertText;    // one record's text fields into "records"
    Statement insertNumbers; // its integer fields into "numbers"
    Statement selectRow;     // every field of one record, in field order
    std::vector<Statement> updateField; // prepared on first write of each field

    // The current record's values, read once per record.
    int cachedRec = 0;
    QList<FieldValue> cachedRow;
    // A record added inside a batch, inserted when the batch moves on or commits: one INSERT
    // per new record instead of one INSERT and four UPDATEs.
    bool pendingInsert = false;
    // Integer fields are kept whole in memory once read: walking a large bank stays cheap.
    std::vector<std::optional<std::vector<qint32>>> integerColumns;

    ~OpenBank()
    {
        insertText = Statement();
        insertNumbers = Statement();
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
        cachedRec = 0;
        cachedRow.clear();
        pendingInsert = false;
        for (auto &c : integerColumns)
            c.reset();
    }

    // Inserts record rec with these values into both tables (the caller makes it atomic).
    bool insertRecord(int rec, const QList<FieldValue> &row)
    {
        sqlite3_stmt *text = insertText.get();
        sqlite3_stmt *numbers = insertNumbers.get();
        sqlite3_bind_int(text, 1, rec);
        sqlite3_bind_int(numbers, 1, rec);
        // The texts stay alive until the step, so SQLite need not copy them.
        QVarLengthArray<QByteArray, 8> utf8;
        int textAt = 1, numberAt = 1;
        for (int i = 0; i < fields.size(); ++i) {
            if (fields[i].type == FieldType::Integer) {
                bindValue(numbers, ++numberAt, row[i]);
            } else {
                utf8.append(row[i].toText().toUtf8());
                sqlite3_bind_text(text, ++textAt, utf8.last().constData(), int(utf8.last().size()), SQLITE_STATIC);
            }
        }
        const bool done = sqlite3_step(text) == SQLITE_DONE && sqlite3_step(numbers) == SQLITE_DONE;
        insertText.reset();
        insertNumbers.reset();
        return done;
    }

    bool flushPending()
    {
        if (!pendingInsert)
            return true;
        pendingInsert = false;
        return insertRecord(cachedRec, cachedRow);
    }

    bool loadRow()
    {
        if (cachedRec == current)
            return true;
        if (!flushPending())
            return false;
        sqlite3_stmt *s = selectRow.get();
        sqlite3_bind_int(s, 1, current);
        QList<FieldValue> row;
        const bool found = sqlite3_step(s) == SQLITE_ROW;
        if (found) {
            row.reserve(fields.size());
            for (int i = 0; i < fields.size(); ++i)
                row.append(columnValue(s, i, fields[i].type));
        }
        selectRow.reset();
        if (!found)
            return false;
        cachedRow = std::move(row);
        cachedRec = current;
        return true;
    }

    const std::vector<qint32> *integerColumn(int field)
    {
        auto &column = integerColumns[field];
        if (!column) {
            if (!flushPending())
                return nullptr;
            Statement s(db, "SELECT rec, " + columnName(field) + " FROM numbers");
            if (!s.isValid())
                return nullptr;
            // Placed by record number, so that a damaged file with missing or stray rows can
            // never shift a count onto another record.
            std::vector<qint32> values(std::size_t(count), 0);
            int rc;
            while ((rc = sqlite3_step(s.get())) == SQLITE_ROW) {
                const sqlite3_int64 rec = sqlite3_column_int64(s.get(), 0);
                if (rec >= 1 && rec <= count)
                    values[std::size_t(rec - 1)] = sqlite3_column_int(s.get(), 1);
            }
            if (rc != SQLITE_DONE)
                return nullptr;
            column = std::move(values);
        }
        return &*column;
    }

    bool readCount()
    {
        Statement s(db, "SELECT ifnull(max(rec), 0) FROM records");
        if (!s.isValid() || sqlite3_step(s.get()) != SQLITE_ROW)
            return false;
        count = sqlite3_column_int(s.get(), 0);
        return true;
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

bool BankStore::fail(StoreError e)
{
    m_lastError = e;
    return false;
}

bool BankStore::createBank(const QString &path, const QList<FieldDef> &fields)
{
    ok();
    const QString full = fullPath(path);
    if (full.isEmpty() || fields.isEmpty() || findBank(full) || QFileInfo(full).isDir())
        return fail(StoreError::CreateFailed);

    // Build the new bank beside the target and rename it into place, so the old file is
    // replaced whole or not at all.
    const QString temp = full + QStringLiteral(".new");
    QFile::remove(temp);
    QFile::remove(temp + QStringLiteral("-journal"));
    sqlite3 *db = nullptr;
    const QByteArray encoded = QFile::encodeName(temp);
    bool built = sqlite3_open_v2(encoded.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK;
    if (built) {
        QByteArray textColumns, numberColumns;
        for (int i = 0; i < fields.size(); ++i) {
            if (fields[i].type == FieldType::Integer)
                numberColumns += ", " + columnName(i) + " INTEGER NOT NULL DEFAULT 0";
            else
                textColumns += ", " + columnName(i) + " TEXT NOT NULL DEFAULT ''";
        }
        // The new file is nobody's until it is renamed into place, so it needs no journal: one
        // transaction, synced once, then the rename.
        built = exec(db, "PRAGMA journal_mode=OFF")
            && exec(db, "PRAGMA synchronous=FULL")
            && exec(db, "BEGIN")
            && exec(db, QByteArray("PRAGMA application_id=" + QByteArray::number(kApplicationId)).constData())
            && exec(db, "CREATE TABLE tessary_meta(key TEXT PRIMARY KEY, value TEXT NOT NULL)")
            && exec(db, QByteArray(QByteArray("INSERT INTO tessary_meta VALUES('format','") + kFormat + "'),('version','" + kFormatVersion + "')").constData())
            && exec(db, "CREATE TABLE tessary_fields(position INTEGER PRIMARY KEY, name TEXT NOT NULL, type TEXT NOT NULL, length INTEGER NOT NULL)")
            && exec(db, QByteArray("CREATE TABLE records(rec INTEGER PRIMARY KEY" + textColumns + ")").constData())
            && exec(db, QByteArray("CREATE TABLE numbers(rec INTEGER PRIMARY KEY" + numberColumns + ")").constData());
        if (built) {
            Statement add(db, "INSERT INTO tessary_fields VALUES(?,?,?,?)");
            built = add.isValid();
            for (int i = 0; built && i < fields.size(); ++i) {
                sqlite3_bind_int(add.get(), 1, i + 1);
                const QByteArray name = fields[i].name.toUtf8();
                sqlite3_bind_text(add.get(), 2, name.constData(), int(name.size()), SQLITE_TRANSIENT);
                sqlite3_bind_text(add.get(), 3, fields[i].type == FieldType::Integer ? "integer" : "text", -1, SQLITE_STATIC);
                sqlite3_bind_int(add.get(), 4, fields[i].textBytes);
                built = sqlite3_step(add.get()) == SQLITE_DONE;
                add.reset();
            }
        }
        built = built && exec(db, "COMMIT");
    }
    sqlite3_close(db);
    if (built) {
        QFile::remove(full + QStringLiteral("-journal"));
        // Replaces a bank of that name in one step (std::rename may not replace on every platform).
        std::error_code error;
        std::filesystem::rename(std::filesystem::path(temp.toStdU16String()),
                                std::filesystem::path(full.toStdU16String()), error);
        built = !error;
    }
    if (!built) {
        QFile::remove(temp);
        return fail(StoreError::CreateFailed);
    }
    return true;
}

bool BankStore::openBank(const QString &path)
{
    ok();
    const QString full = fullPath(path);
    if (OpenBank *open = findBank(full)) {
        m_current = open;
        return true;
    }
    const QFileInfo info(full);
    if (full.isEmpty() || !info.exists())
        return fail(StoreError::FileNotFound);
    if (!info.isFile())
        return fail(StoreError::NotABank);

    auto bank = std::make_unique<OpenBank>();
    bank->path = full;
    const QByteArray encoded = QFile::encodeName(full);
    if (sqlite3_open_v2(encoded.constData(), &bank->db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        return fail(StoreError::NotABank);
    sqlite3_extended_result_codes(bank->db, 1);
    sqlite3_busy_timeout(bank->db, 2000);

    // Whether a file is a bank is decided by its schema.
    {
        Statement id(bank->db, "PRAGMA application_id");
        if (!id.isValid() || sqlite3_step(id.get()) != SQLITE_ROW || sqlite3_column_int(id.get(), 0) != kApplicationId)
            return fail(StoreError::NotABank);
    }
    for (const auto &[key, expected] : {std::pair{"format", kFormat}, std::pair{"version", kFormatVersion}}) {
        Statement meta(bank->db, QByteArray("SELECT value FROM tessary_meta WHERE key='") + key + "'");
        if (!meta.isValid() || sqlite3_step(meta.get()) != SQLITE_ROW)
            return fail(StoreError::NotABank);
        const QByteArray value(reinterpret_cast<const char *>(sqlite3_column_text(meta.get(), 0)));
        if (value == expected)
            continue;
        // A later version may store records differently: refused by name, and never written.
        bool isNumber = false;
        if (QByteArrayView(key) == "version" && value.toInt(&isNumber) > QByteArray(kFormatVersion).toInt() && isNumber)
            return fail(StoreError::NewerFormat);
        return fail(StoreError::NotABank);
    }
    {
        Statement defs(bank->db, "SELECT name, type, length FROM tessary_fields ORDER BY position");
        if (!defs.isValid())
            return fail(StoreError::NotABank);
        int rc;
        while ((rc = sqlite3_step(defs.get())) == SQLITE_ROW) {
            FieldDef f;
            f.name = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(defs.get(), 0)));
            const QByteArray type(reinterpret_cast<const char *>(sqlite3_column_text(defs.get(), 1)));
            if (type != "integer" && type != "text")
                return fail(StoreError::NotABank);
            f.type = type == "integer" ? FieldType::Integer : FieldType::Text;
            f.textBytes = sqlite3_column_int(defs.get(), 2);
            bank->fields.append(f);
        }
        if (rc != SQLITE_DONE || bank->fields.isEmpty())
            return fail(StoreError::NotABank);
    }
    if (!exec(bank->db, "PRAGMA journal_mode=DELETE") || !exec(bank->db, "PRAGMA synchronous=FULL"))
        return fail(StoreError::NotABank);
    // A file cut short inside its last page still opens in SQLite, which reads the missing bytes
    // as zeros: records vanish or read as garbage. The pages the file claims must all be there
    // (a hot journal has been rolled back by the reads above, so the size is the settled one).
    {
        Statement pageSize(bank->db, "PRAGMA page_size");
        Statement pageCount(bank->db, "PRAGMA page_count");
        if (!pageSize.isValid() || !pageCount.isValid() || sqlite3_step(pageSize.get()) != SQLITE_ROW
            || sqlite3_step(pageCount.get()) != SQLITE_ROW)
            return fail(StoreError::NotABank);
        const qint64 needed = qint64(sqlite3_column_int64(pageSize.get(), 0)) * sqlite3_column_int64(pageCount.get(), 0);
        if (QFileInfo(full).size() < needed)
            return fail(StoreError::NotABank);
    }

    // Preparing these also checks that both tables have every field's column.
    QByteArray textColumns, textMarks, numberColumns, numberMarks, selected;
    for (int i = 0; i < bank->fields.size(); ++i) {
        const bool integer = bank->fields[i].type == FieldType::Integer;
        (integer ? numberColumns : textColumns) += ", " + columnName(i);
        (integer ? numberMarks : textMarks) += ", ?";
        selected += (i ? ", " : "") + QByteArray(integer ? "n." : "r.") + columnName(i);
    }
    bank->insertText = Statement(bank->db, "INSERT INTO records(rec" + textColumns + ") VALUES(?" + textMarks + ")");
    bank->insertNumbers = Statement(bank->db, "INSERT INTO numbers(rec" + numberColumns + ") VALUES(?" + numberMarks + ")");
    bank->selectRow = Statement(bank->db, "SELECT " + selected + " FROM records r JOIN numbers n ON n.rec = r.rec WHERE r.rec=?");
    if (!bank->insertText.isValid() || !bank->insertNumbers.isValid() || !bank->selectRow.isValid() || !bank->readCount())
        return fail(StoreError::NotABank);
    bank->updateField.resize(bank->fields.size());
    bank->integerColumns.resize(bank->fields.size());
    bank->current = bank->count > 0 ? 1 : 0;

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

sqlite3 *BankStore::currentConnection() const { return m_current ? m_current->db : nullptr; }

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
        return fail(StoreError::Unknown);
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
        if (const auto *column = b.integerColumn(field); column && int(column->size()) >= b.current)
            return FieldValue((*column)[b.current - 1]);
    } else if (b.loadRow()) {
        return b.cachedRow[field];
    }
    fail(StoreError::Unknown);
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
    const FieldValue stored = def.type == FieldType::Integer ? FieldValue(value.toInt())
                                                             : FieldValue(text::cutToBytes(value.toText(), def.textBytes));

    const bool pendingHere = b.pendingInsert && b.cachedRec == b.current;
    if (!pendingHere) {
        Statement &update = b.updateField[field];
        if (!update.isValid())
            update = Statement(b.db, "UPDATE " + tableFor(def.type) + " SET " + columnName(field) + "=? WHERE rec=?");
        if (!update.isValid())
            return fail(StoreError::Unknown);
        bindValue(update.get(), 1, stored);
        sqlite3_bind_int(update.get(), 2, b.current);
        const bool done = sqlite3_step(update.get()) == SQLITE_DONE;
        update.reset();
        if (!done)
            return fail(StoreError::Unknown);
    }
    if (b.cachedRec == b.current)
        b.cachedRow[field] = stored;
    if (auto &column = b.integerColumns[field]; column && int(column->size()) >= b.current)
        (*column)[b.current - 1] = stored.toInt();
    return true;
}

bool BankStore::addBlankRecord()
{
    ok();
    if (!m_current)
        return fail(StoreError::NoCurrentBank);
    OpenBank &b = *m_current;
    if (!b.flushPending())
        return fail(StoreError::Unknown);
    // The cached row's storage is reused: a batch adds records by the hundred thousand.
    QList<FieldValue> row = std::exchange(b.cachedRow, {});
    b.cachedRec = 0;
    row.resize(b.fields.size());
    for (int i = 0; i < b.fields.size(); ++i)
        row[i] = blankValue(b.fields[i]);
    const int rec = b.count + 1;
    if (b.batch) {
        b.pendingInsert = true;
    } else if (!atomically(b.db, [&] { return b.insertRecord(rec, row); })) {
        return fail(StoreError::Unknown);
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
    ok();
    if (!m_current)
        return fail(StoreError::NoCurrentBank);
    OpenBank &b = *m_current;
    b.forgetCaches();
    if (!atomically(b.db, [&] { return exec(b.db, "DELETE FROM records") && exec(b.db, "DELETE FROM numbers"); })) {
        b.readCount();
        return fail(StoreError::Unknown);
    }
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
    values.reserve(b.count);
    if (b.fields[field].type == FieldType::Integer) {
        const auto *column = b.integerColumn(field);
        if (!column) {
            fail(StoreError::Unknown);
            return values;
        }
        for (qint32 v : *column)
            values.emplaceBack(v);
        return values;
    }
    if (!b.flushPending()) {
        fail(StoreError::Unknown);
        return values;
    }
    Statement s(b.db, "SELECT " + columnName(field) + " FROM records ORDER BY rec");
    int rc = SQLITE_ERROR;
    if (s.isValid())
        while ((rc = sqlite3_step(s.get())) == SQLITE_ROW)
            values.append(columnValue(s.get(), 0, FieldType::Text));
    if (rc != SQLITE_DONE)
        fail(StoreError::Unknown);
    return values;
}

namespace {
// After a rollback the bank holds what it held before the batch; its caches may not.
void afterRollback(OpenBank &bank)
{
    bank.batch = nullptr;
    bank.forgetCaches();
    bank.readCount();
    bank.current = bank.count == 0 ? 0 : std::clamp(bank.currentBeforeBatch, 1, bank.count);
}
} // namespace

BankStore::Batch::Batch(BankStore &store) : m_store(store)
{
    OpenBank *bank = store.m_current;
    if (bank && !bank->batch && exec(bank->db, "BEGIN IMMEDIATE")) {
        bank->batch = this;
        bank->currentBeforeBatch = bank->current;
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
        return false;
    }
    OpenBank *bank = std::exchange(m_bank, nullptr);
    if (bank->flushPending() && exec(bank->db, "COMMIT")) {
        bank->batch = nullptr;
        return true;
    }
    exec(bank->db, "ROLLBACK");
    afterRollback(*bank);
    return false;
}
