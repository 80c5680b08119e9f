// The notes beside a bank's records: written and read back, the format that holds them, a bank of
// that format under the previous format's rules, and damage.
#include "bankschema.h"
#include "bankstore.h"
#include "notesstore.h"
#include "support/corefixtures.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using notesstore::Note;

namespace {

class NotesStore : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("题库.edb"));
    BankStore store;

    std::optional<Note> noteOf(int record)
    {
        std::optional<Note> note;
        EXPECT_TRUE(notesstore::readOne(store, record, note)) << store.lastErrorText().toStdString();
        return note;
    }
};

TEST_F(NotesStore, NotesAreReplacedWholeAndReadOneByOne)
{
    {
        OlderRelease release(bankschema::kLearningFormat);
        ASSERT_TRUE(makeBank(path, sampleQuestions(4)));
    }
    ASSERT_TRUE(store.openBank(path));
    // Nothing to keep: the bank is not migrated for it.
    ASSERT_TRUE(notesstore::replaceAll(store, {{1, QString(), QString()}}));
    EXPECT_EQ(store.currentFormat(), bankschema::kLearningFormat);
    EXPECT_EQ(noteOf(1), std::nullopt);

    const Note second{2, QStringLiteral("因为乙。"), QStringLiteral("第一章")};
    const Note fourth{4, QString(), QStringLiteral("第二章")};
    ASSERT_TRUE(notesstore::replaceAll(store, {{1, QString(), QString()}, second, fourth}));
    EXPECT_EQ(store.currentFormat(), bankschema::kNotesFormat);
    EXPECT_EQ(noteOf(1), std::nullopt);
    EXPECT_EQ(noteOf(2), second);
    EXPECT_EQ(noteOf(4), fourth);
    EXPECT_EQ(notesstore::readAll(store).value(), (std::vector<Note>{second, fourth}));

    // Refused whole: a record the bank does not hold, a text beyond the bound.
    EXPECT_FALSE(notesstore::replaceAll(store, {{1, QStringLiteral("甲"), QString()}, {5, QStringLiteral("戊"), QString()}}));
    EXPECT_EQ(store.lastError(), StoreError::NoCurrentRecord);
    const QString tooLong(BankStore::kMaxTextBytes / 2 + 1, QChar(0x4e2d)); // two GB18030 bytes each
    EXPECT_FALSE(notesstore::replaceAll(store, {{1, tooLong, QString()}}));
    EXPECT_EQ(store.lastError(), StoreError::TextTooLong);
    EXPECT_EQ(notesstore::readAll(store).value(), (std::vector<Note>{second, fourth}));

    // Inside a batch the notes go with the batch.
    {
        BankStore::Batch batch(store);
        ASSERT_TRUE(notesstore::replaceAll(store, {{3, QStringLiteral("丙"), QString()}}));
        EXPECT_EQ(noteOf(2), std::nullopt);
    }
    EXPECT_EQ(noteOf(2), second);
}

// A bank's notes go in many to a statement: every one of a long list is kept, in its place.
TEST_F(NotesStore, ManyNotesAreKeptEach)
{
    ASSERT_TRUE(makeBank(path, sampleQuestions(150)));
    ASSERT_TRUE(store.openBank(path));
    std::vector<Note> notes, kept;
    for (int r = 1; r <= 150; ++r) {
        notes.push_back(r % 7 == 0 ? Note{r, QString(), QString()}
                                   : Note{r, QStringLiteral("解析%1").arg(r), r % 3 ? QString() : QStringLiteral("第%1章").arg(r % 4)});
        if (r % 7 != 0)
            kept.push_back(notes.back());
    }
    ASSERT_TRUE(notesstore::replaceAll(store, notes));
    EXPECT_EQ(notesstore::readAll(store).value(), kept);
}

TEST_F(NotesStore, TheNotesFormatOpensUnderThePreviousFormatsRules)
{
    ASSERT_TRUE(makeBank(path, sampleQuestions(3)));
    ASSERT_TRUE(store.openBank(path));
    ASSERT_TRUE(notesstore::replaceAll(store, {{3, QStringLiteral("因为丙。"), QString()}}));
    store.closeBank(path);
    {
        // The previous release reads and writes the records and leaves the notes alone; its
        // re-import of a shorter workbook drops record 3.
        OlderRelease release(bankschema::kLearningFormat);
        BankStore older;
        ASSERT_TRUE(older.openBank(path)) << older.lastErrorText().toStdString();
        EXPECT_EQ(older.recordCount(), 3);
        ASSERT_TRUE(reimportBlankRecords(older, 2));
    }
    ASSERT_TRUE(store.openBank(path));
    EXPECT_EQ(store.currentFormat(), bankschema::knownFormat());
    EXPECT_EQ(noteOf(3), std::nullopt); // gone with its record
    EXPECT_TRUE(notesstore::readAll(store)->empty());
}

TEST_F(NotesStore, DamagedNotesAreRefusedWithAMessage)
{
    const QByteArray tooLong = "UPDATE tessary_notes SET explanation=printf('%.*c', "
                               + QByteArray::number(BankStore::kMaxTextBytes + 1) + ", 'x') WHERE rec=2";
    const QByteArray cases[] = {
        "UPDATE tessary_notes SET explanation=x'00ff' WHERE rec=2",
        "UPDATE tessary_notes SET chapter=x'31' WHERE rec=2",
        tooLong,
    };
    for (const QByteArray &sql : cases) {
        ASSERT_TRUE(makeBank(path, sampleQuestions(3)));
        {
            BankStore writer;
            ASSERT_TRUE(writer.openBank(path));
            ASSERT_TRUE(notesstore::replaceAll(writer, {{2, QStringLiteral("乙"), QStringLiteral("一")}}));
        }
        ASSERT_TRUE(alterBank(path, sql.constData())) << sql.constData();
        BankStore reader;
        ASSERT_TRUE(reader.openBank(path));
        std::optional<Note> note;
        EXPECT_FALSE(notesstore::readOne(reader, 2, note)) << sql.constData();
        EXPECT_EQ(reader.lastErrorText(), QStringLiteral("题库文件已损坏：记录中有无效的数据")) << sql.constData();
        EXPECT_FALSE(notesstore::readAll(reader).has_value()) << sql.constData();
    }
}

} // namespace

namespace {

// The chapters in the order they first occur, with their counts, and a chapter's records;
// questions without a chapter are in none; damaged counts are refused.
TEST_F(NotesStore, ChaptersAreCountedInTheOrderTheyFirstOccur)
{
    ASSERT_TRUE(makeBank(path, sampleQuestions(6)));
    ASSERT_TRUE(store.openBank(path));
    EXPECT_EQ(notesstore::chapters(store).value(), std::vector<notesstore::ChapterCount>{});
    const QString one = QStringLiteral("第一章 总则"), two = QStringLiteral("第二章 安全");
    ASSERT_TRUE(notesstore::replaceAll(store, {{1, QString(), two},
                                               {2, QStringLiteral("解"), one},
                                               {3, QStringLiteral("只有解析"), QString()},
                                               {4, QString(), two},
                                               {6, QString(), one}}));
    EXPECT_EQ(notesstore::chapters(store).value(),
              (std::vector<notesstore::ChapterCount>{{two, 2}, {one, 2}}));
    EXPECT_EQ(notesstore::chapterRecords(store, one).value(), (std::vector<int>{2, 6}));
    EXPECT_EQ(notesstore::chapterRecords(store, QStringLiteral("第九章")).value(), std::vector<int>{});

    // A bank shortened behind the notes' back (an older release's re-import): the chapter's
    // questions are only those the bank still holds.
    store.closeBank(path);
    ASSERT_TRUE(alterBank(path, "DELETE FROM records WHERE rowid = 6; DELETE FROM numbers WHERE rowid = 6"));
    ASSERT_TRUE(store.openBank(path));
    ASSERT_EQ(store.recordCount(), 5);
    EXPECT_EQ(notesstore::chapterRecords(store, one).value(), (std::vector<int>{2}));

    for (const char *damage : {"UPDATE tessary_chapters SET name = x'00ff' WHERE pos = 1",
                               "UPDATE tessary_chapters SET questions = 0 WHERE pos = 1",
                               "UPDATE tessary_chapters SET questions = 'x' WHERE pos = 1"}) {
        store.closeBank(path);
        ASSERT_TRUE(alterBank(path, damage));
        ASSERT_TRUE(store.openBank(path));
        EXPECT_FALSE(notesstore::chapters(store).has_value()) << damage;
        EXPECT_EQ(store.lastError(), StoreError::DamagedValue) << damage;
    }
}

} // namespace
