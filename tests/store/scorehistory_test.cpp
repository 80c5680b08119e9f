#include "bankschema.h"
#include "bankstore.h"
#include "scorehistory.h"
#include "support/corefixtures.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace scorehistory;

namespace {

Entry entry(const char *when, RunKind kind, int questions, int answered, int right, double rate, int seconds)
{
    return {QDateTime::fromString(QString::fromLatin1(when), Qt::ISODate), kind, questions, answered, right, rate,
            seconds, std::nullopt, {}};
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
        ASSERT_TRUE(entries(store).has_value());
        EXPECT_TRUE(entries(store)->empty()); // a new bank: no history, no error

        const Entry first = entry("2026-03-01T09:15:00", RunKind::Exam, 3, 2, 1, 50, 75);
        const Entry second = entry("2026-03-02T20:00:07", RunKind::WrongQuestionPractice, 1, 1, 1, 100, 0);
        ASSERT_TRUE(append(store, first));
        ASSERT_TRUE(append(store, second));
        const std::vector<Entry> read = entries(store).value();
        ASSERT_EQ(read.size(), 2u);
        EXPECT_TRUE(read[0] == second);
        EXPECT_TRUE(read[1] == first);
        EXPECT_EQ(store.recordCount(), 3); // the records are untouched
    }
    // On disk for the next store, and the bank still reads as a bank.
    BankStore again;
    ASSERT_TRUE(again.openBank(path));
    EXPECT_EQ(entries(again)->size(), 2u);
    again.goToRecord(2);
    EXPECT_EQ(again.readField(QStringLiteral("题目")).toText(), QStringLiteral("题目2"));

    BankStore none;
    EXPECT_FALSE(append(none, {})); // no current bank: nothing to write to

    // A history table in a bank not marked for it is not the store's own schema.
    again.closeBank(path);
    ASSERT_TRUE(alterBank(path, "UPDATE tessary_meta SET value='2' WHERE key='version'"));
    EXPECT_FALSE(again.openBank(path));
    EXPECT_EQ(again.lastError(), StoreError::DamagedStructure);

    // A history that cannot be read whole is damage, never the part that was read.
    ASSERT_TRUE(alterBank(path, "UPDATE tessary_meta SET value='" + QByteArray::number(bankschema::knownFormat())
                                 + "' WHERE key='version'; UPDATE tessary_history SET questions='abc' WHERE id=1"));
    ASSERT_TRUE(again.openBank(path));
    EXPECT_FALSE(entries(again).has_value());
    EXPECT_EQ(damagedText(), QStringLiteral("题库文件已损坏：成绩记录无法读取"));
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
    } // rolled back: the entry is gone
    EXPECT_TRUE(entries(store)->empty());
}

// An entry restricted to a chapter keeps its name; the others read as the whole bank ("全部").
TEST(ScoreHistory, AnEntryKeepsTheChapterItCovered)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("题库.edb"));
    ASSERT_TRUE(makeBank(path, sampleQuestions(3)));
    BankStore store;
    ASSERT_TRUE(store.openBank(path));
    ASSERT_TRUE(append(store, entry("2026-03-01T09:15:00", RunKind::Exam, 3, 2, 1, 50, 75)));
    Entry mock = entry("2026-03-02T09:15:00", RunKind::MockPractice, 2, 2, 2, 100, 0);
    mock.chapter = QStringLiteral("第二章 安全");
    ASSERT_TRUE(append(store, mock));
    EXPECT_GE(store.currentFormat(), bankschema::kNotesFormat);
    const std::vector<Entry> read = entries(store).value();
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(chapterText(read[0]), QStringLiteral("第二章 安全"));
    EXPECT_EQ(chapterText(read[1]), QStringLiteral("全部"));
}
