#include "bankstore.h"
#include "scorehistory.h"
#include "support/corefixtures.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace scorehistory;

namespace {

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool execOn(const QString &path, const QByteArray &sql)
{
    sqlite3 *db = nullptr;
    bool done = sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK &&
                sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return done;
}

QByteArray versionOf(const QString &path)
{
    sqlite3 *db = nullptr;
    sqlite3_stmt *stmt = nullptr;
    QByteArray version;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db, "SELECT value FROM tessary_meta WHERE key='version'", -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW)
        version = reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0));
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return version;
}

Entry entry(const char *when, RunKind kind, int questions, int answered, int right, double rate, int seconds)
{
    return {QDateTime::fromString(QString::fromLatin1(when), Qt::ISODate), kind, questions, answered, right, rate,
            seconds};
}

bool operator==(const Entry &a, const Entry &b)
{
    return a.when == b.when && a.kind == b.kind && a.questionCount == b.questionCount && a.answered == b.answered &&
           a.right == b.right && a.rate == b.rate && a.seconds == b.seconds;
}

} // namespace

TEST(ScoreHistory, ABankGainsItsHistoryOnTheFirstEntryAndReadsItNewestFirst)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("题库.edb"));
    ASSERT_TRUE(makeBank(path, sampleQuestions(3)));
    {
        BankStore store;
        ASSERT_TRUE(store.openBank(path));
        EXPECT_TRUE(entries(store).empty()); // a bank of today: no table, no history, no error

        const Entry first = entry("2026-03-01T09:15:00", RunKind::Exam, 3, 2, 1, 50, 75);
        const Entry second = entry("2026-03-02T20:00:07", RunKind::WrongQuestionPractice, 1, 1, 1, 100, 0);
        ASSERT_TRUE(append(store, first));
        ASSERT_TRUE(append(store, second));
        const std::vector<Entry> read = entries(store);
        ASSERT_EQ(read.size(), 2u);
        EXPECT_TRUE(read[0] == second);
        EXPECT_TRUE(read[1] == first);
        EXPECT_EQ(store.recordCount(), 3); // the records are untouched
    }
    EXPECT_EQ(versionOf(path), QByteArray("3")); // marked in the same commit as the table
    // On disk for the next store, and the bank still reads as a bank.
    BankStore again;
    ASSERT_TRUE(again.openBank(path));
    EXPECT_EQ(entries(again).size(), 2u);
    again.goToRecord(2);
    EXPECT_EQ(again.readField(QStringLiteral("题目")).toText(), QStringLiteral("题目2"));

    BankStore none;
    EXPECT_FALSE(append(none, {})); // no current bank: nothing to write to

    // A history table in a bank not marked for it is not the store's own schema.
    again.closeBank(path);
    ASSERT_TRUE(execOn(path, "UPDATE tessary_meta SET value='2' WHERE key='version'"));
    EXPECT_FALSE(again.openBank(path));
    EXPECT_EQ(again.lastError(), StoreError::DamagedStructure);
}

TEST(ScoreHistory, AnEntryInsideABatchGoesWithTheBatch)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("题库.edb"));
    ASSERT_TRUE(makeBank(path, sampleQuestions(2)));
    BankStore store;
    ASSERT_TRUE(store.openBank(path));
    {
        BankStore::Batch batch(store);
        ASSERT_TRUE(append(store, entry("2026-03-01T09:15:00", RunKind::Exam, 2, 2, 2, 100, 5)));
    } // rolled back: neither the entry nor the table remain
    EXPECT_TRUE(entries(store).empty());
    store.closeBank(path);
    EXPECT_TRUE(execOn(path, "SELECT count(*) FROM records"));
    EXPECT_FALSE(execOn(path, "SELECT count(*) FROM tessary_history"));
    EXPECT_EQ(versionOf(path), QByteArray("2"));
}

TEST(ScoreHistory, ABankOfANewerVersionIsRefusedByNameAndLeftAlone)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("新.edb"));
    ASSERT_TRUE(makeBank(path, sampleQuestions(2)));
    ASSERT_TRUE(execOn(path, "UPDATE tessary_meta SET value='4' WHERE key='version'"));
    const QByteArray before = fileBytes(path);

    BankStore store;
    EXPECT_FALSE(store.openBank(path));
    EXPECT_EQ(store.lastError(), StoreError::NewerFormat);
    EXPECT_EQ(store.lastErrorText(), QStringLiteral("该题库由更新版本的程序建立，请用新版本的程序打开"));
    EXPECT_EQ(fileBytes(path), before);

    // An older or unreadable version is still simply not a bank of this program.
    for (const char *version : {"1", "x", "4.5"}) {
        ASSERT_TRUE(execOn(path, QByteArray("UPDATE tessary_meta SET value='") + version + "' WHERE key='version'"));
        EXPECT_FALSE(store.openBank(path));
        EXPECT_EQ(store.lastError(), StoreError::NotABank) << version;
    }
}
