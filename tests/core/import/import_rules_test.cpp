/*
 * Tests the import rules that turn a workbook's preview rows into questions and write them into a
 * bank. Preview rows are read through a (row, column) callback. checkPreviewRows flags questions
 * that cannot be answered right. previewQuestions with questionList pairs each even row (stem,
 * answer, explanation, chapter) with the next row's options. importQuestions takes a BankStore,
 * the run folder, an optional user name, a bank name and the questions, and returns an
 * ImportOutcome whose messages the tests compare whole. Within one test every import shares the
 * fixture's store, so a later import can find the bank an earlier one left open.
 */
#include "import/importrules.h"
#include "bankstore.h"
#include "fileops.h"
#include "layout.h"
#include "notesstore.h"
#include "paper/learningrecord.h"
#include "reviewlogstore.h"
#include "scorehistory.h"

#include <QTimeZone>
#include "support/corefixtures.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace importrules;

namespace {

// Field names as QStrings, built once from the bankfield UTF-16 constants, so fields can be read
// and written by name.
const QString kId = QString::fromUtf16(bankfield::id);
const QString kStem = QString::fromUtf16(bankfield::stem);
const QString kOptions = QString::fromUtf16(bankfield::options);
const QString kAnswer = QString::fromUtf16(bankfield::answer);
const QString kWrong = QString::fromUtf16(bankfield::wrongCount);
// The closing message of a failed import: the reason, then the request to try again.
QString tryAgain(const QString &reason = QString())
{
    // With the default empty reason the result is the try-again text alone, which is what an
    // import with no questions reports.
    return reason + QString::fromUtf16(importrules::kTryAgain);
}

// Preview rows as the list holds them: column 0 and column 1.
std::vector<ImportedQuestion> pair(const QList<QStringList> &rows)
{
    // QStringList::value returns an empty string for a column past the row's end, so a short row
    // reads as blank cells instead of going out of range.
    return questionList(previewQuestions(int(rows.size()), [&rows](int row, int column) { return rows[row].value(column); }));
}

// n questions as the pairing makes them.
std::vector<ImportedQuestion> questions(int n, const QString &tag = QStringLiteral("题"))
{
    std::vector<ImportedQuestion> list;
    // Ids run from 1 to n, and every question has the same two options and answer AB, so two
    // questions differ only by stem; the tag keeps two batches apart.
    for (int i = 1; i <= n; ++i)
        list.push_back({qint32(i), tag + QString::number(i), QStringLiteral("A．甲\nB．乙"), QStringLiteral("AB")});
    return list;
}

// One bank record as read back: the id, the three texts and the wrong-answer count.
struct Record {
    int id;
    QString stem, options, answer;
    int wrong;
};

// Opens the bank at path through the given store and reads records 1 to recordCount in order,
// since goToRecord takes 1-based numbers. If the bank cannot be opened, the list comes back empty,
// so the callers' size checks fail instead of reading nothing silently.
QList<Record> records(BankStore &store, const QString &path)
{
    QList<Record> all;
    if (!store.openBank(path))
        return all;
    const int n = store.recordCount();
    for (int i = 1; i <= n; ++i) {
        store.goToRecord(i);
        all.append({store.readField(kId).toInt(), store.readField(kStem).toText(), store.readField(kOptions).toText(),
                    store.readField(kAnswer).toText(), store.readField(kWrong).toInt()});
    }
    return all;
}

// Each test gets a RunFolder for its run directory and bank paths, and one BankStore that all of
// its imports and read-backs use.
class ImportRulesTest : public ::testing::Test
{
protected:
    QString runDir() const { return program.runDir(); }
    RunFolder program;
    BankStore store;
};

} // namespace

// The name is the last path segment with only its final extension cut off. A dot inside a folder
// name, no dot at all, a name that is only an extension, and an empty path all give an empty name.
TEST(ImportBankName, TakesTheFileNameWithoutItsLastExtension)
{
    const struct {
        const char16_t *path;
        const char16_t *name;
    } cases[] = {
        {u"D:/data/unit1.xlsx", u"unit1"},
        {u"/x/v1.2/unit.1.xls", u"unit.1"},
        {u"/home/张三/题库/第一章 练习.xlsx", u"第一章 练习"},
        {u"/x/v1.2/unit", u""}, // the only "." is in a folder name
        {u"/x/noext", u""},
        {u"/x/.xlsx", u""},
        {u"unit1.xls", u"unit1"}, // no folder at all
        {u"", u""},
    };
    // The path is streamed on failure to show which case broke.
    for (const auto &c : cases)
        EXPECT_EQ(importBankName(QString::fromUtf16(c.path)), QString::fromUtf16(c.name))
            << QString::fromUtf16(c.path).toStdString();
}

TEST(CheckPreviewRows, WarnsOfEveryQuestionThatCannotBeAnsweredRight)
{
    const QString abcd = QStringLiteral("A．甲\nB．乙\nC．丙\nD．丁");
    // stemReason is the expected warning on the stem row; several reasons are joined with a
    // full-width semicolon, as in the EA case, where E is not offered and E before A is out of
    // order. blankOptions expects the separate blank-options warning on the options row.
    const struct {
        const char16_t *answer;
        QString options;
        const char16_t *stemReason; // empty: the stem row is sound
        bool blankOptions;
    } cases[] = {
        {u"A", abcd, u"", false},
        {u" A C ", abcd, u"", false},             // spaces are removed when marked
        {u"AB", QStringLiteral("只有文字"), u"", false}, // A and B are always offered
        {u"ABCDEFG", QStringLiteral("a b c d e f g"), u"", false}, // every letter, found in either case
        {u"", abcd, u"答案为空", false},
        {u"　 ", abcd, u"答案为空", false},
        {u"a", abcd, u"答案“a”含有A到G以外的字符", false},
        {u"A,B", abcd, u"答案“A,B”含有A到G以外的字符", false},
        {u"H", abcd, u"答案“H”含有A到G以外的字符", false},
        {u"E", abcd, u"选项中找不到答案E的选项", false},
        // D is offered only after C: the chain the exam window shows its boxes by.
        {u"AD", QStringLiteral("A．甲 B．乙 D．丁"), u"选项中找不到答案D的选项", false},
        {u"G", QStringLiteral("A B C D E G"), u"选项中找不到答案G的选项", false},
        {u"BA", abcd, u"答案字母应按A到G的顺序且不重复", false},
        {u"AA", abcd, u"答案字母应按A到G的顺序且不重复", false},
        {u"EA", abcd, u"选项中找不到答案E的选项；答案字母应按A到G的顺序且不重复", false},
        {u"A", QStringLiteral(" "), u"", true},
        {u"C", QString(), u"选项中找不到答案C的选项", true},
    };
    // Each case's stem is row 2 and its options are row 3, so every expected warning sits at one
    // of those rows; the sound neighbours and the trailing lone row must add none.
    for (const auto &c : cases) {
        const QString answer = QString::fromUtf16(c.answer);
        // The case between two sound questions, and an unpaired last row that is never imported.
        const QList<QStringList> rows = {
            {QStringLiteral("前"), QStringLiteral("A")}, {abcd}, {QStringLiteral("题"), answer}, {c.options},
            {QStringLiteral("后"), QStringLiteral("B")}, {abcd}, {QStringLiteral("多余的一行"), QString()},
        };
        const PreviewCheck check =
            checkPreviewRows(int(rows.size()), [&rows](int row, int column) { return rows[row].value(column); });
        std::vector<std::pair<int, QString>> expected;
        // An empty reason means no stem warning: its first code unit is then the terminator.
        if (c.stemReason[0])
            expected.emplace_back(2, QString::fromUtf16(c.stemReason));
        if (c.blankOptions)
            expected.emplace_back(3, QStringLiteral("选项为空"));
        std::vector<std::pair<int, QString>> got;
        for (const RowWarning &w : check.rows)
            got.emplace_back(w.row, w.reason);
        EXPECT_EQ(got, expected) << answer.toStdString() << " / " << c.options.toStdString();
        // questionCount counts questions with a warning, not warning rows. The last case, with
        // both a stem and an options warning, still counts 1.
        EXPECT_EQ(check.questionCount, expected.empty() ? 0 : 1) << answer.toStdString();
    }
    // The summary is empty when nothing was flagged, and otherwise names the count.
    EXPECT_EQ(checkSummary(0), QString());
    EXPECT_EQ(checkSummary(3), QStringLiteral("发现3道题可能有误，已用红色标出"));
}

TEST(PairPreviewRows, EvenRowGivesStemAndAnswerOddRowTheOptions)
{
    const QList<QStringList> rows = {
        {QStringLiteral("题一"), QStringLiteral("A")},       {QStringLiteral("A．是\nB．否"), QStringLiteral("备注")},
        {QStringLiteral(" 题二 "), QStringLiteral("BC")},    {QStringLiteral("A．一 B．二 C．三"), QString()},
        {QStringLiteral("落单的一行"), QStringLiteral("D")},
    };
    // Five rows make two questions: rows 0 and 1, then rows 2 and 3. Row 4 has no options row and
    // is dropped, and the options row's second cell is ignored.
    const auto q = pair(rows);
    ASSERT_EQ(q.size(), 2u);
    // Ids number the questions from 1, not the rows.
    EXPECT_EQ(q[0].id, 1);
    EXPECT_EQ(q[0].stem, QStringLiteral("题一"));
    EXPECT_EQ(q[0].options, QStringLiteral("A．是\nB．否"));
    EXPECT_EQ(q[0].answer, QStringLiteral("A"));
    EXPECT_EQ(q[1].id, 2);
    EXPECT_EQ(q[1].stem, QStringLiteral(" 题二 ")); // spaces kept
    EXPECT_EQ(q[1].options, QStringLiteral("A．一 B．二 C．三"));
    EXPECT_EQ(q[1].answer, QStringLiteral("BC"));
    EXPECT_EQ(q[0].explanation, QString());

    // The stem row's cells beside the list's columns are the explanation and the chapter.
    const auto noted = pair({{QStringLiteral("题一"), QStringLiteral("A"), QStringLiteral("解"), QStringLiteral("章")},
                             {QStringLiteral("A．是\nB．否")}});
    ASSERT_EQ(noted.size(), 1u);
    EXPECT_EQ(noted[0].explanation, QStringLiteral("解"));
    EXPECT_EQ(noted[0].chapter, QStringLiteral("章"));

    // Both no rows and a single row give no questions, since neither has a stem with an options
    // row after it.
    EXPECT_TRUE(pair({}).empty());
    EXPECT_TRUE(pair({{QStringLiteral("只有一行"), QStringLiteral("A")}}).empty());
}

TEST_F(ImportRulesTest, TestUserBankLiesInTikuAndIsLeftOpenAndCurrent)
{
    // With no user name the bank lies directly in tiku under the run directory, named after the
    // bank with .edb added.
    const ImportOutcome out = importQuestions(store, runDir(), QString(), QStringLiteral("unit1"), questions(3));
    const QString target = runDir() + QStringLiteral("/tiku/unit1.edb");
    EXPECT_TRUE(out.touchedBank);
    EXPECT_EQ(out.targetPath, target);
    EXPECT_EQ(out.recordCount, 3);
    EXPECT_EQ(out.messages, QStringList{QStringLiteral("OK")});
    EXPECT_TRUE(fileops::fileExists(target));
    EXPECT_TRUE(store.isBankOpen(target));
    EXPECT_EQ(store.currentBankPath(), target);

    // Read back through the same store: each text comes back as written, and the wrong count
    // starts at 0.
    const auto got = records(store, target);
    ASSERT_EQ(got.size(), 3);
    EXPECT_EQ(got[2].id, 3);
    EXPECT_EQ(got[2].stem, QStringLiteral("题3"));
    EXPECT_EQ(got[2].options, QStringLiteral("A．甲\nB．乙"));
    EXPECT_EQ(got[2].answer, QStringLiteral("AB"));
    EXPECT_EQ(got[2].wrong, 0);
}

TEST_F(ImportRulesTest, LoggedInUserGetsAFolderOfOwnCreatedWhenMissing)
{
    // With a user name the bank goes into a tiku subfolder of that name, made on the first import;
    // nothing is written at tiku's top level.
    const QString folder = runDir() + QStringLiteral("/tiku/李雷");
    ASSERT_FALSE(fileops::directoryExists(folder));
    const ImportOutcome out =
        importQuestions(store, runDir(), QStringLiteral("李雷"), QStringLiteral("unit1"), questions(2));
    EXPECT_TRUE(fileops::directoryExists(folder));
    EXPECT_EQ(out.targetPath, folder + QStringLiteral("/unit1.edb"));
    EXPECT_EQ(out.messages, QStringList{QStringLiteral("OK")});
    EXPECT_FALSE(fileops::pathExists(runDir() + QStringLiteral("/tiku/unit1.edb")));

    // A second import by the same user finds the folder there: no failure.
    const ImportOutcome again =
        importQuestions(store, runDir(), QStringLiteral("李雷"), QStringLiteral("unit1"), questions(4));
    // The second import of 4 questions replaces the first 2, so recordCount is the new total.
    EXPECT_EQ(again.messages, QStringList{QStringLiteral("OK")});
    EXPECT_EQ(again.recordCount, 4);
}

TEST_F(ImportRulesTest, ReimportReplacesRecordsAndResetsWrongCounts)
{
    // The records read back after the no-user import show this is the path that import writes.
    const QString target = program.bankPath(QStringLiteral("unit1"));
    QList<QuestionRow> old = sampleQuestions(5);
    for (QuestionRow &q : old)
        q.wrongCount = 3;
    ASSERT_TRUE(makeBank(target, old));

    // The bank may still be open from an earlier import in the same run.
    ASSERT_TRUE(store.openBank(target));
    // The new stems share nothing with the old sample stems, so none of the old counts of 3 carry
    // over.
    const ImportOutcome out =
        importQuestions(store, runDir(), QString(), QStringLiteral("unit1"), questions(2, QStringLiteral("新")));
    EXPECT_EQ(out.messages, QStringList{QStringLiteral("OK")});
    const auto got = records(store, target);
    ASSERT_EQ(got.size(), 2);
    for (const Record &r : got)
        EXPECT_EQ(r.wrong, 0);
    EXPECT_EQ(got[0].stem, QStringLiteral("新1"));
    EXPECT_EQ(got[1].id, 2);
}

TEST_F(ImportRulesTest, ReimportKeepsTheLearningRecordAndWrongCountsOfUnchangedQuestionsOnly)
{
    std::vector<ImportedQuestion> first = questions(5);
    // Both questions already have the same options and answer, so records 1 and 5 end up with
    // identical texts.
    first[4].stem = first[0].stem; // the same question twice
    const QString target = importQuestions(store, runDir(), QString(), QStringLiteral("unit1"), first).targetPath;
    const QDateTime monday(QDate(2026, 3, 2), QTime(9, 0), QTimeZone::utc());
    // Record k is answered k days after Monday, wrongly only for record 3.
    for (int record = 1; record <= 5; ++record)
        ASSERT_TRUE(learningrecord::recordAnswer(store, record, record != 3, monday.addDays(record)));
    for (const int record : {2, 4, 5})
        ASSERT_TRUE(learningrecord::setStarred(store, record, true));
    scorehistory::Entry entry;
    entry.when = monday;
    ASSERT_TRUE(scorehistory::append(store, entry));
    ASSERT_TRUE(store.goToRecord(4));
    // Record 4's wrong count of 2 is written straight into the bank field.
    ASSERT_TRUE(store.writeField(kWrong, qint32(2)));
    // before[i] is the state of record i + 1, as the comparisons below index it.
    const std::vector<learning::RecordState> before = learningrecord::readStates(store).states;
    ASSERT_EQ(before.size(), 5u);

    // Question 4 moves to the front; 2 gains a typo, 3 another answer, 5 other options; one new.
    std::vector<ImportedQuestion> second = {first[3], first[0], first[1], first[2], first[4], first[0]};
    second[2].stem += QStringLiteral("。");
    second[3].answer = QStringLiteral("A");
    second[4].options = QStringLiteral("A．丙\nB．丁");
    second.push_back({7, QStringLiteral("新题"), QStringLiteral("A．甲"), QStringLiteral("A")});
    for (std::size_t i = 0; i < second.size(); ++i)
        second[i].id = qint32(i + 1);
    ASSERT_EQ(importQuestions(store, runDir(), QString(), QStringLiteral("unit1"), second).messages,
              QStringList{QStringLiteral("OK")});

    const std::vector<learning::RecordState> after = learningrecord::readStates(store).states;
    // Only records 1, 2 and 6 match an old record's texts exactly, so only three states survive.
    // Changing the stem, answer or options by one character is enough to lose the match. Records 2
    // and 6 both match old 1 and old 5; they pair off in order, one old record each.
    ASSERT_EQ(after.size(), 3u);
    EXPECT_EQ(after[0].record, 1);
    EXPECT_EQ(after[0].state, before[3].state); // old 4
    EXPECT_EQ(after[1].record, 2);
    EXPECT_EQ(after[1].state, before[0].state); // old 1, the first of the two alike
    EXPECT_EQ(after[2].record, 6);
    EXPECT_EQ(after[2].state, before[4].state); // old 5, the same texts as 1
    // Stars follow the same matching: old 4 and old 5 were starred and land at 1 and 6, while old
    // 2 lost its match and its star with it.
    EXPECT_EQ(learningrecord::starredRecords(store).value(), (std::vector<int>{1, 6}));
    // The review log keeps the markings of the kept questions, in their order, under their new
    // numbers; those of the questions not kept go with them.
    std::vector<int> logged;
    const std::vector<reviewlogstore::Entry> log = reviewlogstore::readAll(store).value();
    for (const reviewlogstore::Entry &e : log)
        logged.push_back(e.record);
    // The log was written in answer order, records 1 to 5. Keeping old 1, 4 and 5 in that order
    // under new numbers 2, 1 and 6 gives 2, 1, 6.
    EXPECT_EQ(logged, (std::vector<int>{2, 1, 6}));
    // The score history is not tied to questions and keeps its one entry.
    EXPECT_EQ(scorehistory::entries(store)->size(), 1u);
    // The wrong-question book keeps old 4's count, now at record 1.
    const auto kept = records(store, target);
    for (qsizetype i = 0; i < kept.size(); ++i)
        EXPECT_EQ(kept[i].wrong, i == 0 ? 2 : 0) << i;

    // A workbook of other questions keeps nothing.
    ASSERT_EQ(importQuestions(store, runDir(), QString(), QStringLiteral("unit1"), questions(3, QStringLiteral("另")))
                  .messages,
              QStringList{QStringLiteral("OK")});
    // No new stem matches any old question, so the states, stars and log all come back empty.
    EXPECT_TRUE(learningrecord::readStates(store).states.empty());
    EXPECT_TRUE(learningrecord::starredRecords(store)->empty());
    EXPECT_TRUE(reviewlogstore::readAll(store)->empty());
}

TEST_F(ImportRulesTest, ReimportKeepsTheStarOfAQuestionNeverAnswered)
{
    const std::vector<ImportedQuestion> first = questions(3);
    ASSERT_EQ(importQuestions(store, runDir(), QString(), QStringLiteral("unit1"), first).recordCount, 3);
    ASSERT_TRUE(learningrecord::setStarred(store, 3, true)); // never answered
    ASSERT_TRUE(learningrecord::setStarred(store, 1, true));
    ASSERT_TRUE(learningrecord::recordAnswer(store, 1, true, QDateTime(QDate(2026, 3, 2), QTime(9, 0), QTimeZone::utc())));

    std::vector<ImportedQuestion> reversed = {first[2], first[1], first[0]};
    for (std::size_t i = 0; i < reversed.size(); ++i)
        reversed[i].id = qint32(i + 1);
    ASSERT_EQ(importQuestions(store, runDir(), QString(), QStringLiteral("unit1"), reversed).messages,
              QStringList{QStringLiteral("OK")});
    // Reversing moves old 3 to record 1 and old 1 to record 3. Both stars move, even though old 3
    // has no state; the one state, old 1's, is now at record 3.
    EXPECT_EQ(learningrecord::starredRecords(store).value(), (std::vector<int>{1, 3}));
    const std::vector<learning::RecordState> states = learningrecord::readStates(store).states;
    ASSERT_EQ(states.size(), 1u);
    EXPECT_EQ(states[0].record, 3);
}

TEST_F(ImportRulesTest, TextsAreKeptWholeAndATextBeyondTheBoundKeepsTheOldBank)
{
    // Longer than the fields' declared 512, 300 and 6 bytes: stored whole.
    const QString stem = QString(300, u'题');
    const QString options = QString(400, u'x');
    const ImportOutcome out = importQuestions(store, runDir(), QString(), QStringLiteral("long"),
                                              std::vector<ImportedQuestion>{{1, stem, options, QStringLiteral("ABCDEFG")}});
    EXPECT_EQ(out.messages, QStringList{QStringLiteral("OK")});
    const auto got = records(store, out.targetPath);
    ASSERT_EQ(got.size(), 1);
    EXPECT_EQ(got[0].stem, stem);
    EXPECT_EQ(got[0].options, options);
    EXPECT_EQ(got[0].answer, QStringLiteral("ABCDEFG"));

    // A text beyond the store's bound is refused: the import names the question and the bank
    // keeps its earlier records and counts.
    QList<QuestionRow> old = sampleQuestions(3);
    old[2].wrongCount = 4;
    const QString target = program.bankPath(QStringLiteral("unit1"));
    ASSERT_TRUE(makeBank(target, old));
    auto fresh = questions(3);
    // kMaxTextBytes + 1 single letters, just past the store's bound.
    fresh[1].options = QString(BankStore::kMaxTextBytes + 1, u'x');
    // Only question 2 is too long, yet the whole import is refused. The message names it by its
    // 1-based number, and the three old records, with record 3's count of 4, remain.
    const ImportOutcome refused = importQuestions(store, runDir(), QString(), QStringLiteral("unit1"), fresh);
    EXPECT_EQ(refused.messages, QStringList{tryAgain(QStringLiteral("第2题：文字过长（超过64KB），未能保存"))});
    const auto kept = records(store, target);
    ASSERT_EQ(kept.size(), 3);
    EXPECT_EQ(kept[0].stem, QStringLiteral("题目1"));
    EXPECT_EQ(kept[2].wrong, 4);
}

TEST_F(ImportRulesTest, ExplanationsComeWithTheWorkbookAndAReimportReplacesThemKeepingStarsAndSchedules)
{
    using notesstore::Note;
    std::vector<ImportedQuestion> first = questions(3);
    first[0].explanation = QStringLiteral("因为甲乙。");
    first[0].chapter = QStringLiteral("第一章");
    first[2].chapter = QStringLiteral("第二章");
    ASSERT_EQ(importQuestions(store, runDir(), QString(), QStringLiteral("unit1"), first).messages,
              QStringList{QStringLiteral("OK")});
    // Notes hold the record, explanation and chapter, and only records with one of them appear:
    // record 2 has neither and is absent.
    EXPECT_EQ(notesstore::readAll(store).value(),
              (std::vector<Note>{{1, first[0].explanation, first[0].chapter}, {3, QString(), first[2].chapter}}));
    ASSERT_TRUE(learningrecord::setStarred(store, 1, true));
    ASSERT_TRUE(learningrecord::recordAnswer(store, 1, true, QDateTime(QDate(2026, 3, 2), QTime(9, 0), QTimeZone::utc())));

    // The same questions with another explanation: the notes are the new workbook's, the star and
    // the schedule stay.
    std::vector<ImportedQuestion> second = first;
    second[0].explanation = QStringLiteral("甲乙都对。");
    second[2].chapter.clear();
    ASSERT_EQ(importQuestions(store, runDir(), QString(), QStringLiteral("unit1"), second).messages,
              QStringList{QStringLiteral("OK")});
    // Record 3's only note was its chapter; with the chapter cleared, its note drops out.
    EXPECT_EQ(notesstore::readAll(store).value(), (std::vector<Note>{{1, second[0].explanation, first[0].chapter}}));
    EXPECT_EQ(learningrecord::starredRecords(store).value(), std::vector<int>{1});
    EXPECT_EQ(learningrecord::readStates(store).states.size(), 1u);

    // An explanation beyond the store's bound is refused like any text, and the bank stays.
    std::vector<ImportedQuestion> third = second;
    // The over-long text is an explanation, stored as a note rather than a bank field, yet it is
    // still checked against the same bound.
    third[1].explanation = QString(BankStore::kMaxTextBytes + 1, u'x');
    EXPECT_EQ(importQuestions(store, runDir(), QString(), QStringLiteral("unit1"), third).messages,
              QStringList{tryAgain(QStringLiteral("第2题：文字过长（超过64KB），未能保存"))});
    // The notes stay those of the second import.
    EXPECT_EQ(notesstore::readAll(store).value(), (std::vector<Note>{{1, second[0].explanation, first[0].chapter}}));
}

TEST_F(ImportRulesTest, NoQuestionsTouchesNoBankAndCreatesNothing)
{
    // An existing bank with wrong-answer counts must survive an import of an empty preview.
    const QString target = program.bankPath(QStringLiteral("unit1"));
    QList<QuestionRow> old = sampleQuestions(3);
    old[1].wrongCount = 2;
    ASSERT_TRUE(makeBank(target, old));

    // An empty question list makes the import stop before the bank: it is not opened, there is no
    // target path, and the try-again text carries no reason.
    const ImportOutcome out = importQuestions(store, runDir(), QString(), QStringLiteral("unit1"), {});
    EXPECT_FALSE(out.touchedBank);
    EXPECT_TRUE(out.targetPath.isEmpty());
    EXPECT_EQ(out.messages, QStringList{tryAgain()});
    EXPECT_FALSE(store.isBankOpen(target));
    const auto kept = records(store, target);
    ASSERT_EQ(kept.size(), 3);
    EXPECT_EQ(kept[1].wrong, 2);

    // Before any workbook was chosen: no ".edb" bank and no user folder appear.
    BankStore fresh;
    // The user name is given but the bank name is empty.
    const ImportOutcome none = importQuestions(fresh, runDir(), QStringLiteral("韩梅梅"), QString(), {});
    EXPECT_EQ(none.messages, QStringList{tryAgain()});
    EXPECT_FALSE(fileops::pathExists(runDir() + QStringLiteral("/tiku/韩梅梅")));
    EXPECT_FALSE(fileops::pathExists(runDir() + QStringLiteral("/tiku/.edb")));
}

TEST_F(ImportRulesTest, BankThatCannotBeCreatedOrOpenedIsReported)
{
    // "tiku" is a plain file: neither the folder nor the bank can be made.
    QFile blocker(runDir() + QStringLiteral("/tiku"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // A failure gives two messages: a short notice, then the reason joined to the try-again text.
    const ImportOutcome created = importQuestions(store, runDir(), QString(), QStringLiteral("unit1"), questions(2));
    EXPECT_EQ(created.messages,
              (QStringList{QStringLiteral("创建数据库失败！"), tryAgain(QStringLiteral("创建数据库失败"))}));
    EXPECT_EQ(created.recordCount, 0);
    // The blocker is removed so the second half can make tiku and its bank.
    ASSERT_TRUE(blocker.remove());

    // A file of the bank's name that is no bank is left alone.
    const QString target = program.bankPath(QStringLiteral("notes"));
    QFile notes(target);
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("plain text, not a bank");
    notes.close();
    // Opening fails because the file is not a bank. The reason is reported and the file's bytes
    // are left unchanged.
    const ImportOutcome opened = importQuestions(store, runDir(), QString(), QStringLiteral("notes"), questions(2));
    EXPECT_EQ(opened.messages,
              (QStringList{QStringLiteral("打开数据库失败！"), tryAgain(QStringLiteral("指定文件不是数据库文件"))}));
    ASSERT_TRUE(notes.open(QIODevice::ReadOnly));
    EXPECT_EQ(notes.readAll(), QByteArray("plain text, not a bank"));
}

TEST_F(ImportRulesTest, ABankDeletedFromOutsideIsMadeAnew)
{
    const QString target = program.bankPath(QStringLiteral("unit1"));
    ASSERT_EQ(importQuestions(store, runDir(), QString(), QStringLiteral("unit1"), questions(2)).messages,
              QStringList{QStringLiteral("OK")});
    ASSERT_TRUE(QFile::remove(target)); // the store still has it open
    // The next import makes the bank again at that path. A separate store then shows the file on
    // disk holds the three new records.
    const ImportOutcome out = importQuestions(store, runDir(), QString(), QStringLiteral("unit1"), questions(3));
    EXPECT_EQ(out.messages, QStringList{QStringLiteral("OK")});
    BankStore reader;
    ASSERT_TRUE(reader.openBank(target));
    EXPECT_EQ(reader.recordCount(), 3);
}

TEST_F(ImportRulesTest, ADamagedBankIsReplacedAndABankOfANewerFormatIsLeftAlone)
{
    const QString target = program.bankPath(QStringLiteral("unit1"));
    ASSERT_TRUE(makeBank(target, sampleQuestions(2)));
    // Text written into a numeric column makes the bank damaged. The import rebuilds it from the
    // questions and reports that warning before OK.
    ASSERT_TRUE(alterBank(target, "UPDATE numbers SET c5='abc' WHERE rec=1"));
    const ImportOutcome replaced = importQuestions(store, runDir(), QString(), QStringLiteral("unit1"), questions(3));
    EXPECT_EQ(replaced.messages, (QStringList{QStringLiteral("题库文件已损坏：记录中有无效的数据\r\n已用导入的题目重建了这个题库"),
                                              QStringLiteral("OK")}));
    EXPECT_EQ(replaced.recordCount, 3);
    // Closed so the store no longer holds the bank while its metadata is changed.
    store.closeBank(target);

    // Raising the stored version and compatible values makes the bank read as written by a newer
    // program.
    ASSERT_TRUE(alterBank(target, "UPDATE tessary_meta SET value='9' WHERE key IN ('version','compatible')"));
    const QByteArray newer = fileBytes(target);
    const ImportOutcome refused = importQuestions(store, runDir(), QString(), QStringLiteral("unit1"), questions(1));
    // Importing again cannot help here: no retry is suggested.
    EXPECT_EQ(refused.messages, (QStringList{QStringLiteral("打开数据库失败！"),
                                             QStringLiteral("该题库由更新版本的程序建立，请用新版本的程序打开")}));
    // The file is byte for byte what it was before the import.
    EXPECT_EQ(fileBytes(target), newer);
}

TEST_F(ImportRulesTest, FailedWriteLeavesTheEarlierRecordsAndIsNotReportedAsSuccess)
{
    // A bank of that name without an answer field: the writing fails half-way through the first
    // question, after the earlier records were cleared.
    const QString target = program.bankPath(QStringLiteral("odd"));
    // The bank has id, stem and options fields but no answer field.
    const QList<FieldDef> fields = {
        {kId, FieldType::Integer, 0}, {kStem, FieldType::Text, 512}, {kOptions, FieldType::Text, 300}};
    {
        BankStore maker;
        ASSERT_TRUE(maker.createBank(target, fields));
        ASSERT_TRUE(maker.openBank(target));
        // Two old records, each holding only an id and a stem.
        for (int i = 1; i <= 2; ++i) {
            EXPECT_TRUE(maker.addBlankRecord());
            EXPECT_TRUE(maker.writeField(kId, qint32(i)));
            EXPECT_TRUE(maker.writeField(kStem, QStringLiteral("旧%1").arg(i)));
        }
    }
    // The old records were cleared before the write failed. Even so, the outcome reports 2 records
    // and record 2 still reads its old stem, so the bank ends as it was.
    const ImportOutcome out = importQuestions(store, runDir(), QString(), QStringLiteral("odd"), questions(3));
    // The only message is the store's missing-field reason with the try-again text; no OK is
    // reported.
    EXPECT_EQ(out.messages, QStringList{tryAgain(QStringLiteral("指定字段不存在"))});
    EXPECT_EQ(out.recordCount, 2);
    ASSERT_TRUE(store.goToRecord(2));
    EXPECT_EQ(store.readField(kStem).toText(), QStringLiteral("旧2"));
}
