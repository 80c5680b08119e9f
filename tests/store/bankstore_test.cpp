#include "bankstore.h"
#include "codec.h"
#include "fileops.h"
#include "support/corefixtures.h"

#include <QFile>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <sqlite3.h>

#include <limits>

namespace {

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

const QString kId = QStringLiteral("ID");
const QString kStem = QStringLiteral("题目");
const QString kAnswer = QStringLiteral("答案");
const QString kWrong = QStringLiteral("错误次数");

class BankStoreTest : public ::testing::Test
{
protected:
    QString path(const QString &name) const { return dir.filePath(name); }
    QTemporaryDir dir;
    BankStore store;
};

TEST_F(BankStoreTest, FillReadAndReopen)
{
    const QString a = path(QStringLiteral("a.edb"));
    ASSERT_TRUE(makeBank(a, sampleQuestions(5)));
    ASSERT_TRUE(store.openBank(a));
    EXPECT_EQ(store.recordCount(), 5);
    EXPECT_TRUE(store.goToRecord(3));
    EXPECT_EQ(store.readField(kStem).toText(), QStringLiteral("题目3"));
    EXPECT_EQ(store.readField(QStringLiteral("id")).toInt(), 3); // field names ignore case
    EXPECT_EQ(store.readField(kAnswer).toText(), QStringLiteral("C"));
    EXPECT_TRUE(store.writeField(kWrong, qint32(2)));
    store.closeBank(a);

    BankStore other;
    ASSERT_TRUE(other.openBank(a));
    other.goToRecord(3);
    EXPECT_EQ(other.readField(kWrong).toInt(), 2);
}

// A user's folder and a bank named in Chinese: the file is made, found and reopened under
// exactly those names (a name in the wrong encoding would make another file or none).
TEST_F(BankStoreTest, ChineseFolderAndBankNames)
{
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("小明 的题库")));
    const QString a = path(QStringLiteral("小明 的题库/示例题库.edb"));
    ASSERT_TRUE(makeBank(a, sampleQuestions(3)));
    EXPECT_EQ(fileops::listFiles(path(QStringLiteral("小明 的题库")), QStringLiteral("*.edb")),
              QStringList{QStringLiteral("示例题库.edb")});
    ASSERT_TRUE(store.openBank(a));
    EXPECT_EQ(store.recordCount(), 3);
}

TEST_F(BankStoreTest, GoToRecordClampsAndEmptyBankReadsBlank)
{
    const QString a = path(QStringLiteral("a.edb"));
    ASSERT_TRUE(makeBank(a, sampleQuestions(4)));
    ASSERT_TRUE(store.openBank(a));
    store.goToRecord(0);
    EXPECT_EQ(store.readField(kId).toInt(), 1);
    store.goToRecord(4 + 5);
    EXPECT_EQ(store.readField(kId).toInt(), 4);

    const QString e = path(QStringLiteral("empty.edb"));
    ASSERT_TRUE(store.createBank(e, bankSchema()));
    ASSERT_TRUE(store.openBank(e));
    EXPECT_TRUE(store.goToRecord(1));
    EXPECT_EQ(store.readField(kId), FieldValue(qint32(0)));
    EXPECT_EQ(store.readField(kWrong), FieldValue(qint32(0)));
    EXPECT_EQ(store.readField(kStem), FieldValue(QString()));
    EXPECT_EQ(store.lastErrorText(), QStringLiteral("现行记录不存在"));
    EXPECT_FALSE(store.writeField(kStem, QStringLiteral("x")));
    // The import's message after an empty result relies on this being empty.
    EXPECT_EQ(store.recordCount(), 0);
    EXPECT_EQ(store.lastErrorText(), QString());
}

TEST_F(BankStoreTest, FailureTexts)
{
    EXPECT_FALSE(store.addBlankRecord());
    EXPECT_EQ(store.lastErrorText(), QStringLiteral("未设置当前数据库"));
    EXPECT_EQ(store.readField(kId), FieldValue(qint32(0)));
    EXPECT_EQ(store.lastErrorText(), QStringLiteral("未设置当前数据库"));

    const QString a = path(QStringLiteral("a.edb"));
    ASSERT_TRUE(makeBank(a, sampleQuestions(3)));
    ASSERT_TRUE(store.openBank(a));
    EXPECT_EQ(store.readField(kId).toInt(), 1) << "a newly opened bank starts at its first record";
    EXPECT_EQ(store.lastErrorText(), QString());
    store.readField(QStringLiteral("难度"));
    EXPECT_EQ(store.lastErrorText(), QStringLiteral("指定字段不存在"));
    EXPECT_FALSE(store.writeField(QStringLiteral("难度"), qint32(1)));
    EXPECT_EQ(store.lastErrorText(), QStringLiteral("指定字段不存在"));
    // An integer written into a text field is stored as its digits.
    EXPECT_TRUE(store.writeField(kAnswer, qint32(12)));
    EXPECT_EQ(store.readField(kAnswer), FieldValue(QStringLiteral("12")));
    EXPECT_TRUE(store.goToRecord(2));
    EXPECT_EQ(store.lastErrorText(), QString());
    // A question clears the last failure too, so no stale text follows it.
    store.readField(QStringLiteral("难度"));
    EXPECT_TRUE(store.isBankOpen(a));
    EXPECT_EQ(store.lastErrorText(), QString());
}

TEST_F(BankStoreTest, TextsAreKeptWholeUpToTheBound)
{
    const QString a = path(QStringLiteral("a.edb"));
    ASSERT_TRUE(store.createBank(a, bankSchema()));
    ASSERT_TRUE(store.openBank(a));
    EXPECT_TRUE(store.addBlankRecord());
    // Longer than the declared 6 and 512 bytes: stored whole all the same.
    EXPECT_TRUE(store.writeField(kAnswer, QStringLiteral("ABCDEFG")));
    const QString stem = QString(600, u'x') + QStringLiteral("甲");
    EXPECT_TRUE(store.writeField(kStem, stem));
    // At the bound exactly (two bytes per character), and one byte beyond it.
    const int limit = BankStore::kMaxTextBytes;
    const QString atLimit(limit / 2, u'题');
    EXPECT_TRUE(store.writeField(QStringLiteral("选项"), atLimit));
    EXPECT_FALSE(store.writeField(QStringLiteral("选项"), QString(atLimit + u'x')));
    EXPECT_EQ(store.lastErrorText(), QStringLiteral("文字过长（超过64KB），未能保存"));
    // A character beyond the basic plane takes four bytes, though two UTF-16 units.
    EXPECT_FALSE(store.writeField(kStem, QString(QString(limit / 2 - 1, u'题') + QStringLiteral("\U00020000"))));
    EXPECT_FALSE(store.writeField(kStem, QString(limit + 1, u'x')));
    EXPECT_FALSE(store.writeField(kWrong, QStringLiteral("1")));
    EXPECT_EQ(store.lastErrorText(), QStringLiteral("所提供数据的类型与字段类型不匹配"));
    store.closeBank(a);

    // The refused writes changed nothing.
    ASSERT_TRUE(store.openBank(a));
    EXPECT_EQ(store.readField(kAnswer).toText(), QStringLiteral("ABCDEFG"));
    EXPECT_EQ(store.readField(kStem).toText(), stem);
    EXPECT_EQ(store.readField(QStringLiteral("选项")).toText(), atLimit);
}

TEST_F(BankStoreTest, SeveralOpenBanksKeepTheirOwnCurrentRecord)
{
    const QString a = path(QStringLiteral("a.edb")), b = path(QStringLiteral("b.edb"));
    ASSERT_TRUE(makeBank(a, sampleQuestions(3)));
    ASSERT_TRUE(makeBank(b, sampleQuestions(7)));
    ASSERT_TRUE(store.openBank(a));
    store.goToRecord(2);
    ASSERT_TRUE(store.openBank(b));
    store.goToRecord(6);
    ASSERT_TRUE(store.openBank(a));
    EXPECT_EQ(store.recordCount(), 3);
    EXPECT_EQ(store.readField(kId).toInt(), 2);

    store.closeBank(a);
    EXPECT_EQ(store.recordCount(), 0);
    EXPECT_FALSE(store.goToRecord(1));
    EXPECT_EQ(store.lastErrorText(), QStringLiteral("未设置当前数据库"));
    EXPECT_FALSE(store.setCurrentBank(a));
    EXPECT_EQ(store.lastErrorText(), QStringLiteral("未打开指定数据库"));
    EXPECT_TRUE(store.setCurrentBank(b));
    EXPECT_EQ(store.readField(kId).toInt(), 6);
}

// A.edb and a.edb are two banks where the file system tells case apart, one bank on Windows.
TEST_F(BankStoreTest, PathsCompareAsTheFileSystemDoes)
{
    const QString upper = path(QStringLiteral("A.edb")), lower = path(QStringLiteral("a.edb"));
    ASSERT_TRUE(makeBank(upper, sampleQuestions(2)));
    ASSERT_TRUE(makeBank(lower, sampleQuestions(5)));
    ASSERT_TRUE(store.openBank(upper));
    ASSERT_TRUE(store.openBank(lower));
    EXPECT_EQ(store.recordCount(), 5);
    EXPECT_TRUE(store.isBankOpen(dir.path() + QStringLiteral("/./A.edb")));
    store.closeBank(lower);
    EXPECT_EQ(store.isBankOpen(upper), fileops::kFileNameCase == Qt::CaseSensitive);
}

TEST_F(BankStoreTest, FilesThatAreNotBanksAreRefused)
{
    const QString good = path(QStringLiteral("good.edb"));
    ASSERT_TRUE(makeBank(good, sampleQuestions(2)));
    ASSERT_TRUE(store.openBank(good));

    auto write = [&](const QString &name, const QByteArray &bytes) {
        QFile f(path(name));
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return path(name);
    };
    QFile goodFile(good);
    goodFile.open(QIODevice::ReadOnly);
    const QByteArray goodBytes = goodFile.readAll();
    QByteArray random(4096, '\0');
    for (int i = 0; i < random.size(); ++i)
        random[i] = char((i * 7919 + 13) % 251);
    {
        // A healthy SQLite file with a schema of its own.
        sqlite3 *db = nullptr;
        sqlite3_open(text::cFileName(path(QStringLiteral("foreign.edb"))).constData(), &db);
        sqlite3_exec(db, "CREATE TABLE records(rec INTEGER PRIMARY KEY, c1 TEXT); INSERT INTO records VALUES(1,'x')", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    // A bank of several pages, cut at a page boundary and inside its last page.
    const QString big = path(QStringLiteral("big.edb"));
    ASSERT_TRUE(makeBank(big, QList<QuestionRow>(60, {QString(200, u'题'), QStringLiteral("A.甲"), QStringLiteral("A"), 0})));
    const QByteArray bigBytes = fileBytes(big);
    ASSERT_GT(bigBytes.size(), 8 * 4096);
    const QStringList bad{
        write(QStringLiteral("empty.edb"), QByteArray()),
        write(QStringLiteral("random.edb"), random),
        write(QStringLiteral("truncated.edb"), goodBytes.left(1000)),
        write(QStringLiteral("half.edb"), bigBytes.left(bigBytes.size() / 2 / 4096 * 4096)),
        write(QStringLiteral("lastpage.edb"), bigBytes.left(bigBytes.size() - 4000)),
        write(QStringLiteral("text.edb"), "SQLite format 3\0 but not really"),
        path(QStringLiteral("foreign.edb")),
    };
    QDir(dir.path()).mkdir(QStringLiteral("folder.edb"));
    for (const QString &file : bad + QStringList{path(QStringLiteral("folder.edb"))}) {
        SCOPED_TRACE(file.toStdString());
        EXPECT_FALSE(store.openBank(file));
        EXPECT_EQ(store.lastErrorText(), QStringLiteral("指定文件不是数据库文件"));
        EXPECT_EQ(store.currentBankPath(), BankStore::fullPath(good));
    }
    EXPECT_FALSE(store.openBank(path(QStringLiteral("missing.edb"))));
    EXPECT_EQ(store.lastErrorText(), QStringLiteral("指定文件未找到"));
    EXPECT_EQ(store.currentBankPath(), BankStore::fullPath(good));
    // The refusals left nothing behind and the current bank readable.
    EXPECT_EQ(store.recordCount(), 2);
    EXPECT_EQ(fileBytes(path(QStringLiteral("empty.edb"))), QByteArray());
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("empty.edb-journal"))));
}

TEST_F(BankStoreTest, DamagedBanksAreRefusedWithTheirReason)
{
    const QString good = path(QStringLiteral("good.edb"));
    ASSERT_TRUE(makeBank(good, sampleQuestions(2)));
    ASSERT_TRUE(store.openBank(good));

    const QString numbering = QStringLiteral("题库文件已损坏：记录编号不连续或有缺失");
    const QString structure = QStringLiteral("题库文件已损坏：数据表缺失或结构不对");
    const QString fieldList = QStringLiteral("题库文件已损坏：字段定义有误");
    const struct {
        const char *sql;
        QString expected;
    } cases[] = {
        {"UPDATE records SET rec=-7 WHERE rec=1; UPDATE numbers SET rec=-7 WHERE rec=1", numbering},
        {"UPDATE records SET rec=2000000000 WHERE rec=4; UPDATE numbers SET rec=2000000000 WHERE rec=4", numbering},
        {"DELETE FROM records WHERE rec=2; DELETE FROM numbers WHERE rec=2", numbering},
        {"DELETE FROM records WHERE rec=2", numbering},
        {"DELETE FROM numbers WHERE rec=3", numbering},
        {"INSERT INTO numbers VALUES(5, 5, 0)", numbering},
        {"DELETE FROM records", numbering},
        {"DROP TABLE numbers", structure},
        {"ALTER TABLE records ADD COLUMN c9 TEXT", structure},
        {"CREATE INDEX stems ON records(c2)", structure},
        {"CREATE TRIGGER wipe AFTER UPDATE ON numbers BEGIN DELETE FROM records; END", structure},
        {"UPDATE tessary_fields SET type='real' WHERE position=1", fieldList},
        {"UPDATE tessary_fields SET position=9 WHERE position=5", fieldList},
        {"UPDATE tessary_fields SET length=-1 WHERE position=2", fieldList},
        {"UPDATE tessary_fields SET length='x' WHERE position=2", fieldList},
        {"UPDATE tessary_fields SET name='id' WHERE position=2", fieldList},
        {"DELETE FROM tessary_fields", fieldList},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sql);
        const QString file = path(QStringLiteral("damaged%1.edb").arg(++n));
        ASSERT_TRUE(makeBank(file, sampleQuestions(4)));
        ASSERT_TRUE(alterBank(file, c.sql));
        EXPECT_FALSE(store.openBank(file));
        EXPECT_EQ(store.lastErrorText(), c.expected);
        EXPECT_FALSE(store.isBankOpen(file));
        EXPECT_EQ(store.currentBankPath(), BankStore::fullPath(good));
        EXPECT_EQ(store.recordCount(), 2);
    }
}

TEST_F(BankStoreTest, ValuesOfTheWrongKindAreRefusedAsTheBankOpens)
{
    const QString a = path(QStringLiteral("a.edb"));
    for (const char *damage : {"UPDATE numbers SET c5='abc' WHERE rec=2", "UPDATE numbers SET c5=x'01' WHERE rec=3",
                               "UPDATE numbers SET c5=5000000000 WHERE rec=2", "UPDATE numbers SET c5=-2147483649 WHERE rec=4",
                               "UPDATE numbers SET c1=2.5 WHERE rec=1"}) {
        ASSERT_TRUE(makeBank(a, sampleQuestions(4)));
        ASSERT_TRUE(alterBank(a, damage)) << damage;
        EXPECT_FALSE(store.openBank(a)) << damage;
        EXPECT_EQ(store.lastErrorText(), QStringLiteral("题库文件已损坏：记录中有无效的数据")) << damage;
    }
    // The ends of the range are counts like any other.
    ASSERT_TRUE(makeBank(a, sampleQuestions(4)));
    ASSERT_TRUE(alterBank(a, "UPDATE numbers SET c5=-2147483648 WHERE rec=1; UPDATE numbers SET c1=2147483647 WHERE rec=4"));
    ASSERT_TRUE(store.openBank(a)) << store.lastErrorText().toStdString();
    EXPECT_EQ(store.readField(kWrong).toInt(), std::numeric_limits<qint32>::min());
    ASSERT_TRUE(store.goToRecord(4));
    EXPECT_EQ(store.readField(kId).toInt(), std::numeric_limits<qint32>::max());
}

TEST_F(BankStoreTest, DamageMetWhileReadingOrWritingFailsThatStep)
{
    // Damage that comes while the bank is open is found when it is read or written.
    const QString a = path(QStringLiteral("a.edb"));
    ASSERT_TRUE(makeBank(a, sampleQuestions(4)));
    ASSERT_TRUE(store.openBank(a));
    ASSERT_TRUE(alterBank(a, "UPDATE numbers SET c5=5000000000 WHERE rec=2; UPDATE numbers SET c5=7 WHERE rec=1;"
                             "UPDATE records SET c4=x'4142' WHERE rec=3"));
    const QString badValue = QStringLiteral("题库文件已损坏：记录中有无效的数据");
    EXPECT_TRUE(store.readColumn(kWrong).isEmpty());
    EXPECT_EQ(store.lastErrorText(), badValue);
    store.goToRecord(2);
    EXPECT_EQ(store.readField(kWrong), FieldValue(qint32(0)));
    EXPECT_EQ(store.lastErrorText(), badValue);
    // The damage of record 2 does not hide the count of record 1.
    store.goToRecord(1);
    EXPECT_EQ(store.readField(kWrong), FieldValue(qint32(7)));
    EXPECT_EQ(store.lastErrorText(), QString());
    EXPECT_TRUE(store.readColumn(kAnswer).isEmpty());
    EXPECT_EQ(store.lastErrorText(), badValue);
    store.goToRecord(3);
    EXPECT_EQ(store.readField(kAnswer), FieldValue(QString()));
    EXPECT_EQ(store.lastErrorText(), badValue);
    store.goToRecord(1);
    EXPECT_EQ(store.readField(kAnswer).toText(), QStringLiteral("A"));

    ASSERT_TRUE(alterBank(a, "DELETE FROM records WHERE rec=4; DELETE FROM numbers WHERE rec=4"));
    const QString numbering = QStringLiteral("题库文件已损坏：记录编号不连续或有缺失");
    store.goToRecord(4);
    EXPECT_FALSE(store.writeField(kStem, QStringLiteral("新题目")));
    EXPECT_EQ(store.lastErrorText(), numbering);
    EXPECT_FALSE(store.writeField(kWrong, qint32(1)));
    EXPECT_EQ(store.lastErrorText(), numbering);
    EXPECT_EQ(store.readField(kStem), FieldValue(QString()));
    EXPECT_EQ(store.lastErrorText(), numbering);
}

TEST_F(BankStoreTest, EveryWriteOutsideABatchIsInTheFileWhenItReturns)
{
    const QString a = path(QStringLiteral("a.edb"));
    ASSERT_TRUE(makeBank(a, sampleQuestions(3)));
    ASSERT_TRUE(store.openBank(a));
    store.goToRecord(2);
    ASSERT_TRUE(store.writeField(kWrong, qint32(4)));
    ASSERT_TRUE(store.writeField(kStem, QStringLiteral("改过的题目")));
    EXPECT_TRUE(store.addBlankRecord());
    ASSERT_TRUE(store.writeField(kAnswer, QStringLiteral("ABD")));

    // What a crash right now would leave: the bank file alone, no journal beside it.
    EXPECT_FALSE(QFile::exists(a + QStringLiteral("-journal")));
    EXPECT_FALSE(QFile::exists(a + QStringLiteral("-wal")));
    const QString copy = path(QStringLiteral("copy.edb"));
    ASSERT_TRUE(writeBytes(copy, fileBytes(a)));
    BankStore after;
    ASSERT_TRUE(after.openBank(copy));
    EXPECT_EQ(after.recordCount(), 4);
    after.goToRecord(2);
    EXPECT_EQ(after.readField(kWrong).toInt(), 4);
    EXPECT_EQ(after.readField(kStem).toText(), QStringLiteral("改过的题目"));
    after.goToRecord(4);
    EXPECT_EQ(after.readField(kAnswer).toText(), QStringLiteral("ABD"));
}

TEST_F(BankStoreTest, ABankKilledInsideABatchReopensAsTheOldBank)
{
    // Big enough that the new records reuse and overwrite the old bank's pages before commit.
    QList<QuestionRow> old;
    for (int i = 1; i <= 2000; ++i)
        old.append({QStringLiteral("旧题%1").arg(i) + QString(150, u'甲'), QStringLiteral("A.甲"), QStringLiteral("A"), 0});
    const QString a = path(QStringLiteral("a.edb"));
    ASSERT_TRUE(makeBank(a, old));
    auto isOldBank = [&](const QString &file) {
        BankStore s;
        if (!s.openBank(file) || s.recordCount() != old.size())
            return false;
        const QList<FieldValue> stems = s.readColumn(kStem);
        for (int i = 0; i < old.size(); ++i)
            if (stems.value(i).toText() != old[i].stem)
                return false;
        return true;
    };
    ASSERT_TRUE(store.openBank(a));
    const QString copy = path(QStringLiteral("copy.edb")), bare = path(QStringLiteral("bare.edb"));
    {
        BankStore::Batch batch(store);
        ASSERT_TRUE(batch.isActive());
        EXPECT_TRUE(store.clearRecords());
        // Over 8 MB: the batch starts writing its records out to the disk before its commit.
        const QString stem(2500, u'x');
        for (int i = 1; i <= 4000; ++i) {
            EXPECT_TRUE(store.addBlankRecord());
            EXPECT_TRUE(store.writeField(kId, qint32(i)));
            EXPECT_TRUE(store.writeField(kStem, stem));
        }
        store.goToRecord(1);
        // The process dies here: its files are what the disk holds.
        ASSERT_TRUE(writeBytes(copy, fileBytes(a)));
        ASSERT_TRUE(writeBytes(copy + QStringLiteral("-journal"), fileBytes(a + QStringLiteral("-journal"))));
        ASSERT_TRUE(writeBytes(bare, fileBytes(a)));
    }
    ASSERT_FALSE(isOldBank(bare)) << "the batch never changed the file: nothing to recover from";
    EXPECT_TRUE(isOldBank(copy));
    EXPECT_FALSE(QFile::exists(copy + QStringLiteral("-journal")));
    // The live store, whose batch ended without commit, is back to the old bank as well.
    EXPECT_EQ(store.recordCount(), old.size());
    EXPECT_TRUE(isOldBank(a));
}

TEST_F(BankStoreTest, BatchEdges)
{
    {
        BankStore::Batch none(store); // no current bank: nothing to group
        EXPECT_FALSE(none.isActive());
        EXPECT_FALSE(none.commit());
    }
    const QString a = path(QStringLiteral("a.edb")), b = path(QStringLiteral("b.edb"));
    ASSERT_TRUE(makeBank(a, sampleQuestions(5)));
    ASSERT_TRUE(makeBank(b, sampleQuestions(2)));
    ASSERT_TRUE(store.openBank(a));
    store.goToRecord(4);
    {
        BankStore::Batch outer(store);
        BankStore::Batch inner(store); // one batch per bank at a time
        EXPECT_TRUE(outer.isActive());
        EXPECT_FALSE(inner.isActive());
        EXPECT_TRUE(store.clearRecords());
        EXPECT_TRUE(store.addBlankRecord());
    }
    // Rolled back: the records and the current record are as before the batch.
    EXPECT_EQ(store.recordCount(), 5);
    EXPECT_EQ(store.readField(kId).toInt(), 4);

    // Closing a bank inside its batch rolls the batch back; the batch then finds its bank gone,
    // even when another bank has been opened since.
    {
        BankStore::Batch batch(store);
        store.goToRecord(1);
        EXPECT_TRUE(store.writeField(kWrong, qint32(9)));
        store.closeBank(a);
        ASSERT_TRUE(store.openBank(b));
        EXPECT_FALSE(batch.commit());
    }
    EXPECT_EQ(store.currentBankPath(), BankStore::fullPath(b));
    EXPECT_EQ(store.recordCount(), 2);
    ASSERT_TRUE(store.openBank(a));
    store.goToRecord(1);
    EXPECT_EQ(store.readField(kWrong).toInt(), 0);
}

TEST_F(BankStoreTest, BatchCommitsOrLeavesTheBankAsItWas)
{
    const QString a = path(QStringLiteral("a.edb"));
    ASSERT_TRUE(makeBank(a, sampleQuestions(3)));
    ASSERT_TRUE(store.openBank(a));
    {
        BankStore::Batch batch(store);
        EXPECT_TRUE(store.clearRecords());
        for (int i = 1; i <= 10; ++i) {
            EXPECT_TRUE(store.addBlankRecord());
            EXPECT_TRUE(store.writeField(kId, qint32(i)));
            EXPECT_TRUE(store.writeField(kStem, QStringLiteral("新题%1").arg(i)));
        }
        EXPECT_EQ(store.recordCount(), 10);
        // no commit: rolled back
    }
    EXPECT_EQ(store.recordCount(), 3);
    store.goToRecord(2);
    EXPECT_EQ(store.readField(kStem).toText(), QStringLiteral("题目2"));
    // Enough records that they go into the file many to a statement, and one read in between
    // of a record still waiting to go in.
    constexpr int kMany = 75;
    {
        BankStore::Batch batch(store);
        EXPECT_TRUE(store.clearRecords());
        for (int i = 1; i <= kMany; ++i) {
            EXPECT_TRUE(store.addBlankRecord());
            EXPECT_TRUE(store.writeField(kId, qint32(i)));
            EXPECT_TRUE(store.writeField(kStem, QStringLiteral("新题%1").arg(i)));
            if (i == 40) {
                ASSERT_TRUE(store.goToRecord(35));
                EXPECT_EQ(store.readField(kStem).toText(), QStringLiteral("新题35"));
                ASSERT_TRUE(store.writeField(kWrong, qint32(2)));
            }
        }
        EXPECT_TRUE(batch.commit());
    }
    BankStore other;
    ASSERT_TRUE(other.openBank(a));
    EXPECT_EQ(other.recordCount(), kMany);
    other.goToRecord(7);
    EXPECT_EQ(other.readField(kStem).toText(), QStringLiteral("新题7"));
    const QList<FieldValue> ids = other.readColumn(kId), stems = other.readColumn(kStem), wrong = other.readColumn(kWrong);
    ASSERT_EQ(stems.size(), kMany);
    for (int i = 1; i <= kMany; ++i) {
        EXPECT_EQ(ids.at(i - 1).toInt(), i);
        EXPECT_EQ(stems.at(i - 1).toText(), QStringLiteral("新题%1").arg(i));
        EXPECT_EQ(wrong.at(i - 1).toInt(), i == 35 ? 2 : 0) << i;
    }
}

TEST_F(BankStoreTest, CreateReplacesAnExistingFile)
{
    const QString a = path(QStringLiteral("a.edb"));
    ASSERT_TRUE(makeBank(a, sampleQuestions(3)));
    ASSERT_TRUE(store.createBank(a, bankSchema()));
    ASSERT_TRUE(store.openBank(a));
    EXPECT_EQ(store.recordCount(), 0);
    EXPECT_FALSE(store.createBank(a, bankSchema())) << "an open bank is not replaced";
    EXPECT_FALSE(store.createBank(path(QStringLiteral("no/such/dir.edb")), bankSchema()));
    EXPECT_EQ(store.lastErrorText(), QStringLiteral("创建数据库失败"));
    QDir(dir.path()).mkdir(QStringLiteral("folder.edb"));
    EXPECT_FALSE(store.createBank(path(QStringLiteral("folder.edb")), bankSchema()));
    EXPECT_EQ(store.lastErrorText(), QStringLiteral("创建数据库失败"));
    // Only the banks are left in the folder, no half-built files.
    QStringList names = QDir(dir.path()).entryList(QDir::Files);
    EXPECT_EQ(names, QStringList{QStringLiteral("a.edb")});
}

#ifdef Q_OS_UNIX
// A bank replaced on disk while open (another file renamed over it, or the file moved away) is
// noticed when it is opened again for the next step: what is on disk is read, or refused with its
// reason, and nothing is written into the file that went.
TEST_F(BankStoreTest, ABankReplacedOnDiskIsReadAsItIsNow)
{
    const QString a = path(QStringLiteral("a.edb"));
    const QString other = path(QStringLiteral("other.edb"));
    ASSERT_TRUE(makeBank(a, sampleQuestions(3)));
    ASSERT_TRUE(store.openBank(a));
    ASSERT_EQ(store.recordCount(), 3);

    ASSERT_TRUE(makeBank(other, sampleQuestions(5)));
    ASSERT_EQ(::rename(other.toUtf8().constData(), a.toUtf8().constData()), 0);
    ASSERT_TRUE(store.openBank(a));
    EXPECT_EQ(store.recordCount(), 5);

    // A bank of a newer version renamed over it is refused, and left as it is.
    ASSERT_TRUE(makeBank(other, sampleQuestions(2)));
    ASSERT_TRUE(alterBank(other, "UPDATE tessary_meta SET value='9' WHERE key IN ('version','compatible')"));
    const QByteArray newer = fileBytes(other);
    ASSERT_EQ(::rename(other.toUtf8().constData(), a.toUtf8().constData()), 0);
    EXPECT_FALSE(store.openBank(a));
    EXPECT_EQ(store.lastError(), StoreError::NewerFormat);
    EXPECT_FALSE(store.isBankOpen(a));
    EXPECT_EQ(fileBytes(a), newer);

    // Moved away: said so.
    ASSERT_TRUE(makeBank(other, sampleQuestions(1)));
    ASSERT_TRUE(store.openBank(other));
    ASSERT_TRUE(QFile::rename(other, path(QStringLiteral("elsewhere.edb"))));
    EXPECT_FALSE(store.openBank(other));
    EXPECT_EQ(store.lastError(), StoreError::FileNotFound);
}
#endif

// A bank copied over the open one in place (the same file, new bytes) is noticed as well; the
// store's own writes are not taken for such a change.
TEST_F(BankStoreTest, ABankWrittenOverInPlaceIsReadAsItIsNow)
{
    const auto writeOver = [](const QString &target, const QByteArray &bytes) {
        QFile f(target);
        return f.open(QIODevice::ReadWrite | QIODevice::Truncate) && f.write(bytes) == bytes.size();
    };
    const QString a = path(QStringLiteral("a.edb"));
    const QString other = path(QStringLiteral("other.edb"));
    ASSERT_TRUE(makeBank(a, sampleQuestions(3)));
    ASSERT_TRUE(store.openBank(a));
    ASSERT_TRUE(store.goToRecord(2));
    ASSERT_TRUE(store.writeField(kWrong, qint32(1)));
    ASSERT_TRUE(store.openBank(a));
    EXPECT_EQ(store.currentRecord(), 2) << "the bank was not read afresh after its own write";

    ASSERT_TRUE(makeBank(other, sampleQuestions(5)));
    ASSERT_TRUE(writeOver(a, fileBytes(other)));
    ASSERT_TRUE(store.openBank(a));
    EXPECT_EQ(store.recordCount(), 5);

    ASSERT_TRUE(makeBank(other, sampleQuestions(2)));
    ASSERT_TRUE(alterBank(other, "UPDATE tessary_meta SET value='9' WHERE key IN ('version','compatible')"));
    const QByteArray newer = fileBytes(other);
    ASSERT_TRUE(writeOver(a, newer));
    EXPECT_FALSE(store.openBank(a));
    EXPECT_EQ(store.lastError(), StoreError::NewerFormat);
    EXPECT_EQ(fileBytes(a), newer);
}

TEST_F(BankStoreTest, DeletingAnOpenBankIsRefused)
{
    const QString a = path(QStringLiteral("a.edb"));
    ASSERT_TRUE(makeBank(a, sampleQuestions(1)));
    ASSERT_TRUE(store.openBank(a));
    EXPECT_FALSE(fileops::deleteBankFile(store, a));
    EXPECT_TRUE(QFile::exists(a));
    store.closeBank(a);
    EXPECT_TRUE(fileops::deleteBankFile(store, a));
    EXPECT_FALSE(QFile::exists(a));
}

TEST_F(BankStoreTest, ListsOnlyPlainBankFiles)
{
    ASSERT_TRUE(makeBank(path(QStringLiteral("一.edb")), sampleQuestions(1)));
    QFile(path(QStringLiteral("notes.txt"))).open(QIODevice::WriteOnly);
    QDir(dir.path()).mkdir(QStringLiteral("dir.edb"));
    ASSERT_TRUE(makeBank(path(QStringLiteral(".hidden.edb")), sampleQuestions(1)));
#ifndef Q_OS_WIN // links there are shortcut files, plain files to the file system
    ASSERT_TRUE(QFile::link(path(QStringLiteral("gone")), path(QStringLiteral("broken.edb"))));
    ASSERT_TRUE(QFile::link(path(QStringLiteral("dir.edb")), path(QStringLiteral("tofolder.edb"))));
#endif
    QStringList listed = fileops::listFiles(dir.path(), QStringLiteral("*.edb"));
    listed.sort();
    EXPECT_EQ(listed, (QStringList{QStringLiteral(".hidden.edb"), QStringLiteral("一.edb")}));
    EXPECT_TRUE(fileops::listFiles(path(QStringLiteral("missing")), QStringLiteral("*.edb")).isEmpty());
}

} // namespace
