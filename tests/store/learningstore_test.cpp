// The learning record beside a bank's records: schedules and stars written and read back, the
// format that holds them, what an older release leaves behind, and damage.
#include "bankschema.h"
#include "bankstore.h"
#include "learningstore.h"
#include "scorehistory.h"
#include "support/corefixtures.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using learningstore::Row;

namespace {

Row row(int record, double stability)
{
    return {record, stability, 5.5, 1767225600 + record * 86400, 1767139200, 2, 1};
}

class LearningStore : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("题库.edb"));
    BankStore store;
};

TEST_F(LearningStore, SchedulesAndStarsAreWrittenAndReadBackInRecordOrder)
{
    ASSERT_TRUE(makeBank(path, sampleQuestions(5)));
    ASSERT_TRUE(store.openBank(path));
    EXPECT_EQ(learningstore::readAll(store).value(), std::vector<Row>{});
    EXPECT_EQ(learningstore::starred(store).value(), std::vector<int>{});

    ASSERT_TRUE(learningstore::write(store, {row(4, 30), row(2, 1.5)}));
    ASSERT_TRUE(learningstore::write(store, row(2, 22))); // replaces the earlier row of record 2
    EXPECT_EQ(learningstore::readAll(store).value(), (std::vector<Row>{row(2, 22), row(4, 30)}));
    EXPECT_EQ(learningstore::countWithStability(store, 21), 2);
    EXPECT_EQ(learningstore::countWithStability(store, 25), 1);

    ASSERT_TRUE(learningstore::setStarred(store, 5, true));
    ASSERT_TRUE(learningstore::setStarred(store, 1, true));
    ASSERT_TRUE(learningstore::setStarred(store, 1, true)); // starring twice keeps one star
    ASSERT_TRUE(learningstore::setStarred(store, 3, true));
    ASSERT_TRUE(learningstore::setStarred(store, 3, false));
    EXPECT_EQ(learningstore::starred(store).value(), (std::vector<int>{1, 5}));
    EXPECT_EQ(learningstore::isStarred(store, 5), true);
    EXPECT_EQ(learningstore::isStarred(store, 3), false);

    // A record the bank does not hold is refused, and nothing of the call is written.
    for (const int record : {0, 6}) {
        EXPECT_FALSE(learningstore::write(store, {row(1, 3), row(record, 3)}));
        EXPECT_EQ(store.lastError(), StoreError::NoCurrentRecord);
        EXPECT_FALSE(learningstore::setStarred(store, record, true));
    }

    // Durable: a new store reads the same.
    store.closeBank(path);
    BankStore again;
    ASSERT_TRUE(again.openBank(path));
    EXPECT_EQ(learningstore::readAll(again).value(), (std::vector<Row>{row(2, 22), row(4, 30)}));
    EXPECT_EQ(learningstore::starred(again).value(), (std::vector<int>{1, 5}));

    // Inside a batch the writes go with the batch.
    {
        BankStore::Batch batch(again);
        ASSERT_TRUE(learningstore::write(again, row(1, 9)));
        ASSERT_TRUE(learningstore::replaceAll(again, {row(3, 4)}, {2}));
        EXPECT_EQ(learningstore::readAll(again).value(), std::vector<Row>{row(3, 4)});
    }
    EXPECT_EQ(learningstore::readAll(again).value(), (std::vector<Row>{row(2, 22), row(4, 30)}));
    EXPECT_EQ(learningstore::starred(again).value(), (std::vector<int>{1, 5}));
}

TEST_F(LearningStore, AnOlderBankGainsTheTablesWithItsFirstWriteAndAnOlderReleaseStillUsesTheBank)
{
    {
        OlderRelease release(bankschema::kHistoryFormat);
        ASSERT_TRUE(makeBank(path, sampleQuestions(4)));
    }
    ASSERT_TRUE(store.openBank(path));
    EXPECT_EQ(store.currentFormat(), bankschema::kHistoryFormat);
    EXPECT_TRUE(learningstore::readAll(store)->empty()); // reads migrate nothing
    EXPECT_TRUE(learningstore::setStarred(store, 2, false));
    EXPECT_EQ(store.currentFormat(), bankschema::kHistoryFormat);
    ASSERT_TRUE(learningstore::write(store, row(3, 25)));
    ASSERT_TRUE(learningstore::setStarred(store, 4, true));
    EXPECT_EQ(store.currentFormat(), bankschema::kLearningFormat);
    scorehistory::Entry entry{QDateTime(QDate(2026, 3, 1), QTime(9, 0)), scorehistory::RunKind::Exam, 4, 4, 3, 75, 60, std::nullopt, {}};
    entry.mastered = learningstore::countWithStability(store, 21);
    ASSERT_TRUE(scorehistory::append(store, entry));
    store.closeBank(path);

    // The previous format's rules open the bank, use its records and history and leave the
    // learning record alone; an entry they write carries no mastered count.
    {
        OlderRelease release(bankschema::kHistoryFormat);
        BankStore older;
        ASSERT_TRUE(older.openBank(path)) << older.lastErrorText().toStdString();
        EXPECT_EQ(older.recordCount(), 4);
        ASSERT_TRUE(older.goToRecord(3));
        ASSERT_TRUE(older.writeField(QStringLiteral("错误次数"), qint32(2)));
        entry.mastered.reset();
        ASSERT_TRUE(scorehistory::append(older, entry));
        EXPECT_EQ(scorehistory::entries(older)->size(), 2u);
        // Its re-import of a shorter workbook: records 3 and 4 are gone.
        ASSERT_TRUE(reimportBlankRecords(older, 2));
    }
    ASSERT_TRUE(store.openBank(path));
    const auto history = scorehistory::entries(store).value();
    ASSERT_EQ(history.size(), 2u);
    EXPECT_EQ(history[0].mastered, std::nullopt);
    EXPECT_EQ(history[1].mastered, 1);
    // Rows of records that are gone are not read as questions of the bank.
    EXPECT_TRUE(learningstore::readAll(store)->empty());
    EXPECT_TRUE(learningstore::starred(store)->empty());
    EXPECT_EQ(learningstore::countWithStability(store, 0), 0);
}

TEST_F(LearningStore, ValuesOfTheWrongKindAreRefusedAsDamage)
{
    const char *cases[] = {
        "UPDATE tessary_learning SET stability='abc' WHERE rec=2",
        "UPDATE tessary_learning SET difficulty=x'00' WHERE rec=2",
        "UPDATE tessary_learning SET due=1.5 WHERE rec=2",
        "UPDATE tessary_learning SET last_review='x' WHERE rec=2",
        "UPDATE tessary_learning SET reviews=4294967296 WHERE rec=2",
        "UPDATE tessary_learning SET lapses=2.5 WHERE rec=2",
        "UPDATE tessary_learning SET rec=0 WHERE rec=2",
        "UPDATE tessary_stars SET rec=-1 WHERE rec=1",
    };
    for (const char *sql : cases) {
        ASSERT_TRUE(makeBank(path, sampleQuestions(3)));
        {
            BankStore writer;
            ASSERT_TRUE(writer.openBank(path));
            ASSERT_TRUE(learningstore::write(writer, {row(1, 2), row(2, 3)}));
            ASSERT_TRUE(learningstore::setStarred(writer, 1, true));
        }
        ASSERT_TRUE(alterBank(path, sql)) << sql;
        BankStore reader;
        ASSERT_TRUE(reader.openBank(path)) << sql;
        const bool stars = QByteArray(sql).contains("tessary_stars");
        EXPECT_EQ(stars ? learningstore::starred(reader).has_value() : learningstore::readAll(reader).has_value(), false)
            << sql;
        EXPECT_EQ(reader.lastError(), StoreError::DamagedValue) << sql;
        EXPECT_EQ(reader.lastErrorText(), QStringLiteral("题库文件已损坏：记录中有无效的数据")) << sql;
    }
}

} // namespace
