#pragma once
// Helpers for tests that need no window: bank fixtures, a temporary run folder, the corpus and
// source folders. Qt Core only.
#include "appstate.h"
#include "import/importrules.h"
#include "paper/paperstate.h"
#include "bankschema.h"
#include "bankstore.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QTemporaryDir>

// The questions a source gives, as a list.
std::vector<importrules::ImportedQuestion> questionList(const importrules::QuestionSource &source);

// One question as the import writes it.
struct QuestionRow {
    QString stem;
    QString options;
    QString answer;
    int wrongCount = 0;
};

// Creates a bank of the program's schema at path holding these questions (IDs 1..n).
bool makeBank(const QString &path, const QList<QuestionRow> &questions);
// Runs SQL on a bank file behind the store's back, as damage or another program would.
bool alterBank(const QString &path, const QByteArray &sql);
// A file's bytes (empty when it cannot be read), for comparing a file before and after.
QByteArray fileBytes(const QString &path);
// The first value of the first row a query of the bank file gives, as text ("" when none), read
// past the store: for a bank a test has altered beyond what the store opens.
QByteArray bankValue(const QString &path, const QByteArray &sql);

// While it lives, the program knows bank formats up to `format` only, as an older release does.
struct OlderRelease {
    explicit OlderRelease(int format) { bankschematest::setKnownFormat(format); }
    ~OlderRelease() { bankschematest::setKnownFormat(0); }
    OlderRelease(const OlderRelease &) = delete;
    OlderRelease &operator=(const OlderRelease &) = delete;
};

// What an older release's re-import does to the store's open bank: its records replaced by
// `count` blank ones (IDs 1..count) in one batch, the tables it does not know left alone.
[[nodiscard]] bool reimportBlankRecords(BankStore &store, int count);

// n questions "题目k" / "A.甲 B.乙 C.丙 D.丁" / answer cycling through A, B, C, D.
QList<QuestionRow> sampleQuestions(int n);

// Records 1..n, the whole bank in record order.
QList<int> recordsInOrder(int n);
// Gives the paper these records of a bank of `rows` as its questions, in paper order, every one
// unanswered, as a drawn paper is; its kind and position are left to the caller.
void setPaperQuestions(PaperState &paper, const QList<QuestionRow> &rows, const QList<int> &records);

// The full path of a bank of the given user (empty: test user) under runDir, its folder created.
QString makeBankPath(const QString &runDir, const QString &bank, const QString &user = QString());

// A temporary run folder with a record store, for rules that take both; nothing touches the real
// program folder.
struct RunFolder {
    QTemporaryDir dir;
    BankStore store;
    QString runDir() const { return dir.path(); }
    QString bankPath(const QString &bank, const QString &user = QString()) const
    {
        return makeBankPath(runDir(), bank, user);
    }
};

// Handles pending events, deferred deletions included.
void processEvents();

// The shared workbook corpus CTest names in TESSARY_CORPUS_DIR (../shared/corpus beside the
// project), or empty when it is not named or absent.
QString corpusDir();
// The project's source folder, which CTest names in TESSARY_SOURCE_DIR; without it the calling
// test fails.
QString sourceDir();

#ifdef Q_OS_LINUX
// Storage that fails as a user's may: in a mount namespace of this process, so nothing outlives
// the test. Each needs the right to mount (root); mounted() says whether it worked.

// A folder on a small file system of its own (kib KiB); fill() takes its last byte.
class SmallDisk
{
public:
    SmallDisk(const QString &folder, int kib);
    ~SmallDisk();
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;
    bool mounted() const { return m_mounted; }
    // Fills the file system with one file until a write fails.
    void fill(const QString &path) const;

private:
    QByteArray m_folder;
    bool m_mounted = false;
};

// A folder made read-only where it is (a read-only mount of itself), as a locked USB stick or a
// share without write access is: its files can be read but nothing in it written.
class ReadOnlyFolder
{
public:
    explicit ReadOnlyFolder(const QString &folder);
    ~ReadOnlyFolder();
    ReadOnlyFolder(const ReadOnlyFolder &) = delete;
    ReadOnlyFolder &operator=(const ReadOnlyFolder &) = delete;
    bool mounted() const { return m_mounted; }

private:
    QByteArray m_folder;
    bool m_mounted = false;
};
#endif

#ifdef Q_OS_UNIX
// Another process holding a bank's write lock (an open transaction of its own) until the
// object ends; held() says whether the lock was taken.
class BankLockedElsewhere
{
public:
    explicit BankLockedElsewhere(const QString &path);
    ~BankLockedElsewhere();
    BankLockedElsewhere(const BankLockedElsewhere &) = delete;
    BankLockedElsewhere &operator=(const BankLockedElsewhere &) = delete;
    bool held() const { return m_held; }

private:
    int m_child = -1;
    bool m_held = false;
};
#endif

// Every file below folder with its bytes, by path relative to folder.
QMap<QString, QByteArray> folderBytes(const QString &folder);
