#pragma once
// The record store: every bank file is read and written through it. Several banks can be open at
// once; one of them is the current bank, and each open bank keeps its own current record.
//
// A bank file is an SQLite database (rollback journal, synchronous=EXTRA, which also syncs the
// folder once the journal is gone): a write outside a Batch is on disk when writeField returns; a
// Batch makes many writes one atomic, durable commit.
//
// A bank is checked as it opens: its format must be one this program can read (bankschema.h), its
// tables and field list the store's own, its records numbered 1..n in both tables and every number
// a whole number in range, or it is refused with the reason. Damage that only reading the texts
// would find (an unreadable page, a text field holding a blob) fails the read that meets it.
//
// Every write says whether it happened ([[nodiscard]]); when it did not, lastErrorText names the
// failure and, where the system tells it, the cause; a failure the store cannot explain itself is
// named by that cause alone ("磁盘空间不足").
#include "fieldvalue.h"
#include "fileops.h"

#include <QList>
#include <QString>

#include <memory>
#include <vector>

namespace storedetail {
struct OpenBank;
class CurrentBank;
} // namespace storedetail

enum class StoreError {
    None,
    NoCurrentBank,
    BankNotOpen,
    CountFailed,
    NoSuchField,
    NoCurrentRecord,
    TypeMismatch,
    NotABank,
    FileNotFound,
    CreateFailed,
    NewerFormat, // written by a later version of the program: left untouched
    Unknown,
    // A bank file with the store's marks whose contents do not hold together.
    DamagedStructure, // tables missing, of another shape, or objects the store never makes
    DamagedFields,    // the field list
    DamagedNumbering, // records not numbered 1..n, or the two tables disagree
    DamagedValue,     // a value of the wrong kind or out of range
    DamagedPages,     // pages SQLite cannot read
    TextTooLong,      // a text beyond the store's bound; refused, never cut
};

// The user-facing text of a store failure ("" for none).
QString storeErrorText(StoreError e);

class BankStore
{
public:
    BankStore();
    ~BankStore();
    BankStore(const BankStore &) = delete;
    BankStore &operator=(const BankStore &) = delete;

    // Creates an empty bank with these fields at path, replacing any file there (not one the
    // store has open). Does not open it.
    [[nodiscard]] bool createBank(const QString &path, const QList<FieldDef> &fields);
    // Opens the bank (or finds it open) and makes it the current bank. On failure the current
    // bank stays as it was.
    [[nodiscard]] bool openBank(const QString &path);
    // Closes the open bank with that path; when it was current, no bank is current afterwards.
    void closeBank(const QString &path);
    bool isBankOpen(const QString &path) const;
    bool setCurrentBank(const QString &path);
    // Full path of the current bank, empty when none.
    QString currentBankPath() const;
    // The tables a bank keeps beside its records, such as the score history, are reached through
    // storedetail::CurrentBank (sqlitestatement.h); the records themselves through the calls here.
    // Records that a write to such a table failed, with the cause SQLite or the file system tells
    // (lastErrorText). Always false.
    bool failedWrite();
    // Records that a read or write of such a table was refused for reason e (damage found in it,
    // a record the bank does not hold). Always false.
    bool failedRead(StoreError e) { return fail(e); }

    // Records of the current bank; 0 when no bank is current.
    int recordCount();
    // Selects record n (clamped to 1..count) of the current bank. False only when no bank is
    // current; in an empty bank no record is current.
    bool goToRecord(int n);
    // The current record's number, 0 when there is none.
    int currentRecord() const;
    // The field's value in the current record: 0 or "" when there is no current record.
    FieldValue readField(const QString &name);
    // Stores the value into the current record. A text is kept whole: its field's declared length
    // does not cut it, but a text of more than kMaxTextBytes is refused (TextTooLong).
    [[nodiscard]] bool writeField(const QString &name, const FieldValue &value);
    // Appends a record of zeros and empty texts; it becomes the current record.
    [[nodiscard]] bool addBlankRecord();
    // Removes every record of the current bank.
    [[nodiscard]] bool clearRecords();
    // Every record's value of one field of the current bank, in record order (one read instead of
    // a walk record by record). Empty with no current bank, an unknown field or a failed read.
    QList<FieldValue> readColumn(const QString &name);

    // The current bank's format (bankschema.h), 0 with none.
    int currentFormat() const;
    // Brings the current bank to at least that format, in one transaction: what needs a newer
    // format's tables calls it before it writes them, and a bank is never migrated before.
    [[nodiscard]] bool upgradeCurrent(int format);

    StoreError lastError() const { return m_lastError; }
    // What the system said stopped the last failed write, when it said anything.
    fileops::StorageCause lastCause() const { return m_lastCause; }
    // The failure's text, and its cause after a "：" when the system told one.
    QString lastErrorText() const;

    // The most a text may take, in GB18030 bytes (what a text's length counts everywhere).
    static constexpr int kMaxTextBytes = 64 * 1024;

    // The full path a path resolves to, as the store compares it (exactly, as Linux names are).
    static QString fullPath(const QString &path);
    // True when both paths name the same bank file, as the store compares them.
    static bool samePath(const QString &a, const QString &b);

    // Groups the writes to the current bank into one transaction: committed and durable by
    // commit(), rolled back when the batch ends without it (the bank is then as before).
    class Batch
    {
    public:
        explicit Batch(BankStore &store);
        ~Batch();
        Batch(const Batch &) = delete;
        Batch &operator=(const Batch &) = delete;
        bool isActive() const { return m_bank != nullptr; }
        [[nodiscard]] bool commit();

    private:
        BankStore &m_store;
        storedetail::OpenBank *m_bank = nullptr;
    };

private:
    friend class Batch;
    friend class storedetail::CurrentBank;
    storedetail::OpenBank *findBank(const QString &fullPath) const;
    bool holds(const storedetail::OpenBank *bank) const;
    // The current bank, a record added in its batch written out first, for a step that changes
    // the file; nullptr, the failure recorded, when there is none or that write failed.
    storedetail::OpenBank *flushedCurrent();
    bool fail(StoreError e, fileops::StorageCause cause = fileops::StorageCause::None);
    // A failure on bank: an unexplained one takes its cause from SQLite or the file system.
    bool failOn(const storedetail::OpenBank &bank, StoreError e);
    void ok() const
    {
        m_lastError = StoreError::None;
        m_lastCause = fileops::StorageCause::None;
    }

    std::vector<std::unique_ptr<storedetail::OpenBank>> m_banks;
    storedetail::OpenBank *m_current = nullptr;
    mutable StoreError m_lastError = StoreError::None; // queries reset it too
    mutable fileops::StorageCause m_lastCause = fileops::StorageCause::None;
};
