#include "paper/recordtexts.h"

#include "bankstore.h"
#include "support/corefixtures.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

const QStringList kStemAndAnswer{QString::fromUtf16(bankfield::stem), QString::fromUtf16(bankfield::answer)};

TEST(RecordTexts, ReadsItsOwnBanksRecordsAndNothingOutsideThem)
{
    RunFolder program;
    const QString bank = program.bankPath(u"第一章"_s);
    const QString other = program.bankPath(u"第二章"_s);
    ASSERT_TRUE(makeBank(bank, sampleQuestions(3)));
    QList<QuestionRow> otherRows = sampleQuestions(3);
    otherRows[1].stem = u"别的题库"_s;
    ASSERT_TRUE(makeBank(other, otherRows));

    RecordTexts texts(program.store, bank, kStemAndAnswer);
    // Another bank made current in between (as another window does) is not read instead.
    ASSERT_TRUE(program.store.openBank(other));
    EXPECT_EQ(texts.text(2, 0), u"题目2"_s);
    EXPECT_EQ(texts.text(2, 1), u"B"_s);
    EXPECT_EQ(texts.text(3, 1), u"C"_s);
    for (const int outside : {0, -1, 4})
        EXPECT_EQ(texts.text(outside, 0), QString()) << outside;
    EXPECT_EQ(texts.text(1, 2), QString()); // no such field asked for
    EXPECT_EQ(texts.failure(), QString());
}

TEST(RecordTexts, ScrollingThroughMoreThanItKeepsStillGivesEveryRecordsText)
{
    RunFolder program;
    const QString bank = program.bankPath(u"大题库"_s);
    ASSERT_TRUE(makeBank(bank, sampleQuestions(5000)));
    RecordTexts texts(program.store, bank, kStemAndAnswer);
    for (int record = 1; record <= 5000; record += 7)
        ASSERT_EQ(texts.text(record, 0), u"题目"_s + QString::number(record));
    EXPECT_EQ(texts.text(1, 0), u"题目1"_s);
    EXPECT_EQ(texts.text(4999, 0), u"题目4999"_s);
}

TEST(RecordTexts, DamageOrAMissingBankGivesNoTextAndSaysWhy)
{
    RunFolder program;
    const QString bank = program.bankPath(u"第一章"_s);
    ASSERT_TRUE(makeBank(bank, sampleQuestions(4)));
    ASSERT_TRUE(program.store.openBank(bank));
    ASSERT_TRUE(alterBank(bank, "UPDATE records SET c2=x'00' WHERE rec=3")); // damaged since it opened

    RecordTexts texts(program.store, bank, kStemAndAnswer);
    EXPECT_EQ(texts.text(3, 1), QString());
    EXPECT_EQ(texts.failure(), u"题库文件已损坏：记录中有无效的数据"_s);
    EXPECT_EQ(texts.text(4, 0), u"题目4"_s); // the rest of the bank still shows

    RecordTexts gone(program.store, program.bankPath(u"不存在"_s), kStemAndAnswer);
    EXPECT_EQ(gone.text(1, 0), QString());
    EXPECT_FALSE(gone.failure().isEmpty());
}

} // namespace
