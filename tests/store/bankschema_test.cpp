// The bank format's ladder: what each format opens as, when a bank is migrated, and what a
// reader does with a bank of a newer format.
#include "bankschema.h"
#include "bankstore.h"
#include "scorehistory.h"
#include "support/corefixtures.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

bool execOn(const QString &path, const QByteArray &sql)
{
    sqlite3 *db = nullptr;
    bool done = sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK
                && sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return done;
}

// The bank's two numbers as "version/compatible" ("3/" when the second is missing).
QByteArray marksOf(const QString &path)
{
    sqlite3 *db = nullptr;
    QByteArray marks;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        for (const char *key : {"version", "compatible"}) {
            sqlite3_stmt *stmt = nullptr;
            if (sqlite3_prepare_v2(db, QByteArray(QByteArray("SELECT value FROM tessary_meta WHERE key='") + key + "'").constData(),
                                   -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
                marks += reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0));
            sqlite3_finalize(stmt);
            if (QByteArrayView(key) == "version")
                marks += '/';
        }
    }
    sqlite3_close(db);
    return marks;
}

scorehistory::Entry anEntry()
{
    return {QDateTime(QDate(2026, 3, 1), QTime(9, 15)), scorehistory::RunKind::Exam, 2, 2, 1, 50, 30, std::nullopt, {}};
}

class BankFormat : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("题库.edb"));
    const QString stem = QStringLiteral("题目");
    const QString wrong = QStringLiteral("错误次数");
};

TEST_F(BankFormat, ANewBankIsOfTheNewestFormatAndSaysWhoMayReadIt)
{
    ASSERT_TRUE(makeBank(path, sampleQuestions(2)));
    EXPECT_EQ(marksOf(path), QByteArray("6/2"));
    BankStore store;
    ASSERT_TRUE(store.openBank(path));
    EXPECT_EQ(store.currentFormat(), 6);
}

TEST_F(BankFormat, AFormat2BankGainsTheHistoryFormatWithItsFirstEntryAndNotBefore)
{
    {
        OlderRelease release(2);
        ASSERT_TRUE(makeBank(path, sampleQuestions(3)));
    }
    ASSERT_TRUE(execOn(path, "DELETE FROM tessary_meta WHERE key='compatible'")); // as releases before wrote it
    BankStore store;
    ASSERT_TRUE(store.openBank(path));
    EXPECT_EQ(store.currentFormat(), 2);
    ASSERT_TRUE(scorehistory::entries(store).has_value());
    EXPECT_TRUE(scorehistory::entries(store)->empty());
    ASSERT_TRUE(store.goToRecord(2));
    ASSERT_TRUE(store.writeField(wrong, qint32(4))); // an unrelated write migrates nothing
    {
        BankStore::Batch batch(store);
        ASSERT_TRUE(scorehistory::append(store, anEntry()));
    } // rolled back with the batch, migration included
    EXPECT_EQ(marksOf(path), QByteArray("2/"));
    EXPECT_EQ(store.currentFormat(), 2);

    ASSERT_TRUE(scorehistory::append(store, anEntry()));
    EXPECT_EQ(marksOf(path), QByteArray("3/2"));
    store.closeBank(path);
    ASSERT_TRUE(store.openBank(path));
    EXPECT_EQ(scorehistory::entries(store)->size(), 1u);
    ASSERT_TRUE(store.goToRecord(2));
    EXPECT_EQ(store.readField(wrong).toInt(), 4);
}

TEST_F(BankFormat, ANewerBankOpensForOlderRulesWhenItSaysTheyMayReadIt)
{
    ASSERT_TRUE(makeBank(path, sampleQuestions(3)));
    {
        BankStore store;
        ASSERT_TRUE(store.openBank(path));
        ASSERT_TRUE(scorehistory::append(store, anEntry()));
    }
    {
        // The newest format read by format 2 rules: the records are there, the rest left alone.
        OlderRelease release(2);
        BankStore store;
        ASSERT_TRUE(store.openBank(path)) << store.lastErrorText().toStdString();
        EXPECT_EQ(store.recordCount(), 3);
        ASSERT_TRUE(store.goToRecord(3));
        EXPECT_EQ(store.readField(stem).toText(), QStringLiteral("题目3"));
        ASSERT_TRUE(store.writeField(wrong, qint32(2)));
    }
    EXPECT_EQ(marksOf(path), QByteArray("6/2"));
    EXPECT_TRUE(execOn(path, "SELECT count(*) FROM tessary_history"));

    // A format beyond this program's, with a table of its own, that format 2 readers may use.
    ASSERT_TRUE(execOn(path, "UPDATE tessary_meta SET value='9' WHERE key='version';"
                             "CREATE TABLE tessary_later(rec INTEGER PRIMARY KEY, later INTEGER NOT NULL)"));
    BankStore store;
    ASSERT_TRUE(store.openBank(path)) << store.lastErrorText().toStdString();
    ASSERT_TRUE(store.goToRecord(3));
    EXPECT_EQ(store.readField(wrong).toInt(), 2);
    ASSERT_TRUE(scorehistory::append(store, anEntry()));
    EXPECT_EQ(scorehistory::entries(store)->size(), 2u);
    store.closeBank(path);
    EXPECT_EQ(marksOf(path), QByteArray("9/2")); // never written down
    EXPECT_TRUE(execOn(path, "SELECT count(*) FROM tessary_later"));
}

TEST_F(BankFormat, ABankNoReaderHereMayUseIsRefusedByNameAndLeftAlone)
{
    ASSERT_TRUE(makeBank(path, sampleQuestions(2)));
    const struct {
        const char *sql;
        StoreError error;
    } cases[] = {
        {"UPDATE tessary_meta SET value='9' WHERE key='compatible'; UPDATE tessary_meta SET value='10' WHERE key='version'",
         StoreError::NewerFormat},
        {"DELETE FROM tessary_meta WHERE key='compatible'; UPDATE tessary_meta SET value='9' WHERE key='version'",
         StoreError::NewerFormat},
        {"UPDATE tessary_meta SET value='x' WHERE key='version'", StoreError::NotABank},
        {"UPDATE tessary_meta SET value='4.5' WHERE key='version'", StoreError::NotABank},
        {"UPDATE tessary_meta SET value='0' WHERE key='version'", StoreError::NotABank},
        {"UPDATE tessary_meta SET value='3' WHERE key='version'; UPDATE tessary_meta SET value='9' WHERE key='compatible'",
         StoreError::NotABank}, // compatible beyond its own version
    };
    for (const auto &c : cases) {
        ASSERT_TRUE(makeBank(path, sampleQuestions(2)));
        ASSERT_TRUE(execOn(path, c.sql)) << c.sql;
        const QByteArray before = fileBytes(path);
        BankStore store;
        EXPECT_FALSE(store.openBank(path)) << c.sql;
        EXPECT_EQ(store.lastError(), c.error) << c.sql;
        EXPECT_EQ(fileBytes(path), before) << c.sql;
    }
    BankStore store;
    ASSERT_TRUE(makeBank(path, sampleQuestions(2)));
    ASSERT_TRUE(execOn(path, "UPDATE tessary_meta SET value='10' WHERE key='version'; "
                             "UPDATE tessary_meta SET value='9' WHERE key='compatible'"));
    EXPECT_FALSE(store.openBank(path));
    EXPECT_EQ(store.lastErrorText(), QStringLiteral("该题库由更新版本的程序建立，请用新版本的程序打开"));
}

TEST_F(BankFormat, AFormat1BankIsMigratedAsItOpens)
{
    // The first format kept every field in one table.
    ASSERT_TRUE(execOn(path, "PRAGMA application_id=1413829465;"
                             "CREATE TABLE tessary_meta(key TEXT PRIMARY KEY, value TEXT NOT NULL);"
                             "INSERT INTO tessary_meta VALUES('format','tessary-bank'),('version','1');"
                             "CREATE TABLE tessary_fields(position INTEGER PRIMARY KEY, name TEXT NOT NULL, type TEXT NOT NULL, length INTEGER NOT NULL);"
                             "INSERT INTO tessary_fields VALUES(1,'ID','integer',0),(2,'题目','text',512),(3,'选项','text',300),"
                             "(4,'答案','text',6),(5,'错误次数','integer',0);"
                             "CREATE TABLE records(rec INTEGER PRIMARY KEY, c1 INTEGER NOT NULL DEFAULT 0, c2 TEXT NOT NULL DEFAULT '', "
                             "c3 TEXT NOT NULL DEFAULT '', c4 TEXT NOT NULL DEFAULT '', c5 INTEGER NOT NULL DEFAULT 0);"
                             "INSERT INTO records VALUES(1,7,'一','A.x','A',0),(2,8,'二','B.y','B',3);"));
    BankStore store;
    ASSERT_TRUE(store.openBank(path)) << store.lastErrorText().toStdString();
    EXPECT_EQ(store.currentFormat(), 2);
    EXPECT_EQ(store.recordCount(), 2);
    ASSERT_TRUE(store.goToRecord(2));
    EXPECT_EQ(store.readField(QStringLiteral("ID")).toInt(), 8);
    EXPECT_EQ(store.readField(stem).toText(), QStringLiteral("二"));
    EXPECT_EQ(store.readField(wrong).toInt(), 3);
    store.closeBank(path);
    EXPECT_EQ(marksOf(path), QByteArray("2/2"));
}

} // namespace
