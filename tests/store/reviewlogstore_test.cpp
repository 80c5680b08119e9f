// The review log beside a bank's learning record: markings appended with their schedules and
// taken back with them, the fit kept beside the log, the format that holds them as an older
// release meets it, and damage.
#include "bankschema.h"
#include "bankstore.h"
#include "learningstore.h"
#include "reviewlogstore.h"
#include "support/corefixtures.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using reviewlogstore::Entry;

namespace {

learningstore::Row row(int record)
{
    return {record, 3.2, 5.5, 1767225600, 1767139200, 1, 0};
}

class ReviewLogStore : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("题库.edb"));
    BankStore store;
    std::vector<Entry> log() { return reviewlogstore::readAll(store).value(); }
};

TEST_F(ReviewLogStore, MarkingsAreLoggedWithTheirSchedulesAndTakenBackWithThem)
{
    {
        OlderRelease release(bankschema::kNotesFormat);
        ASSERT_TRUE(makeBank(path, sampleQuestions(4)));
    }
    ASSERT_TRUE(store.openBank(path));
    EXPECT_TRUE(log().empty());                       // reads migrate nothing
    ASSERT_TRUE(learningstore::write(store, row(4))); // a schedule alone needs no log
    EXPECT_EQ(store.currentFormat(), bankschema::kNotesFormat);

    const std::vector<Entry> marked = {{2, 1767139200, 3, -1}, {3, 1767139260, 1, -1}};
    ASSERT_TRUE(learningstore::writeMarked(store, {row(2), row(3)}, marked));
    EXPECT_EQ(store.currentFormat(), bankschema::kReviewLogFormat);
    ASSERT_TRUE(learningstore::writeMarked(store, {row(2)}, {{2, 1767400000, 1, 3}}));
    EXPECT_EQ(reviewlogstore::count(store), 3);

    // A marking of another record since: the newest entry of record 2 still goes with its schedule.
    ASSERT_TRUE(learningstore::writeMarked(store, {row(3)}, {{3, 1767400100, 3, 3}}));
    ASSERT_TRUE(learningstore::restore(store, 2, row(2), true));
    EXPECT_EQ(log(), (std::vector<Entry>{marked[0], marked[1], {3, 1767400100, 3, 3}}));
    ASSERT_TRUE(learningstore::restore(store, 3, std::nullopt, true));
    EXPECT_EQ(log(), marked);
    std::optional<learningstore::Row> gone;
    ASSERT_TRUE(learningstore::readOne(store, 3, gone));
    EXPECT_EQ(gone, std::nullopt);

    // A marking naming a record the bank does not hold is refused whole.
    EXPECT_FALSE(learningstore::writeMarked(store, {row(1)}, {{5, 1767400200, 3, -1}}));
    EXPECT_EQ(log(), marked);
    std::optional<learningstore::Row> unchanged;
    ASSERT_TRUE(learningstore::readOne(store, 1, unchanged));
    EXPECT_EQ(unchanged, std::nullopt);
}

TEST_F(ReviewLogStore, TheFitIsKeptBesideTheLog)
{
    ASSERT_TRUE(makeBank(path, sampleQuestions(2)));
    ASSERT_TRUE(store.openBank(path));
    std::optional<reviewlogstore::Fit> fit;
    ASSERT_TRUE(reviewlogstore::readFit(store, fit));
    EXPECT_EQ(fit, std::nullopt);
    const reviewlogstore::Fit made{1234, true, std::vector<double>(21, 0.5)};
    ASSERT_TRUE(reviewlogstore::writeFit(store, made));
    ASSERT_TRUE(reviewlogstore::writeFit(store, {1734, false, std::vector<double>(21, 0.25)}));
    ASSERT_TRUE(reviewlogstore::readFit(store, fit));
    EXPECT_EQ(fit, (reviewlogstore::Fit{1734, false, std::vector<double>(21, 0.25)}));
    EXPECT_FALSE(reviewlogstore::writeFit(store, {1, true, std::vector<double>(20, 0.5)}));
}

TEST_F(ReviewLogStore, AnOlderReleaseUsesTheBankAndLeavesTheLogAlone)
{
    ASSERT_TRUE(makeBank(path, sampleQuestions(4)));
    ASSERT_TRUE(store.openBank(path));
    ASSERT_TRUE(learningstore::writeMarked(store, {row(2), row(4)}, {{2, 1767139200, 3, -1}, {4, 1767139260, 1, -1}}));
    store.closeBank(path);
    {
        OlderRelease release(bankschema::kNotesFormat);
        BankStore older;
        ASSERT_TRUE(older.openBank(path)) << older.lastErrorText().toStdString();
        ASSERT_TRUE(learningstore::write(older, row(1)));
        // Its re-import of a shorter workbook: records 3 and 4 are gone.
        ASSERT_TRUE(reimportBlankRecords(older, 3));
    }
    ASSERT_TRUE(store.openBank(path));
    EXPECT_EQ(store.currentFormat(), bankschema::kReviewLogFormat);
    EXPECT_EQ(log(), (std::vector<Entry>{{2, 1767139200, 3, -1}})); // record 4's entry is gone with it
}

TEST_F(ReviewLogStore, ValuesOfTheWrongKindAreRefusedAsDamage)
{
    const char *cases[] = {
        "UPDATE tessary_reviewlog SET grade=5 WHERE rec=2",
        "UPDATE tessary_reviewlog SET grade=0 WHERE rec=2",
        "UPDATE tessary_reviewlog SET time='x' WHERE rec=2",
        "UPDATE tessary_reviewlog SET elapsed=-2 WHERE rec=2",
        "UPDATE tessary_reviewlog SET elapsed=1.5 WHERE rec=2",
        "UPDATE tessary_reviewlog SET rec=0 WHERE rec=2",
        "UPDATE tessary_fit SET weights=x'00'",
        "UPDATE tessary_fit SET markings='many'",
    };
    for (const char *sql : cases) {
        ASSERT_TRUE(makeBank(path, sampleQuestions(3)));
        {
            BankStore writer;
            ASSERT_TRUE(writer.openBank(path));
            ASSERT_TRUE(learningstore::writeMarked(writer, {row(2)}, {{2, 1767139200, 3, -1}}));
            ASSERT_TRUE(reviewlogstore::writeFit(writer, {500, true, std::vector<double>(21, 1.0)}));
        }
        ASSERT_TRUE(alterBank(path, sql)) << sql;
        BankStore reader;
        ASSERT_TRUE(reader.openBank(path)) << sql;
        std::optional<reviewlogstore::Fit> fit;
        const bool read = QByteArray(sql).contains("tessary_fit") ? reviewlogstore::readFit(reader, fit)
                                                                  : reviewlogstore::readAll(reader).has_value();
        EXPECT_FALSE(read) << sql;
        EXPECT_EQ(reader.lastError(), StoreError::DamagedValue) << sql;
    }
}

} // namespace
