// The exam time limit as typed, and as remembered per bank beside the sequential position.
#include "paper/timelimit.h"

#include "banksettings.h"
#include "support/corefixtures.h"

#include <gtest/gtest.h>

TEST(TimeLimit, TypedMinutesWithinOneToSixHundredOrNoLimit)
{
    const struct {
        const char16_t *typed;
        std::optional<int> minutes;
    } cases[] = {
        {u"", 0},          {u"0", 0},         {u"  ", 0},         {u"1", 1},           {u"45", 45},
        {u"600", 600},     {u"0090", 90},     {u"601", std::nullopt}, {u"-5", std::nullopt},
        {u"1.5", std::nullopt}, {u"99999999999999", std::nullopt}, {u"３０", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(timelimit::parse(QString::fromUtf16(c.typed)), c.minutes) << QString::fromUtf16(c.typed).toStdString();
    EXPECT_EQ(timelimit::outOfRangeMessage(), QStringLiteral("考试时间应在1到600分钟之间！\r\n填0或不填表示不限时间。"));
}

TEST(TimeLimit, RememberedPerBankBesideTheSequentialPosition)
{
    RunFolder folder;
    const QString a = folder.bankPath(QStringLiteral("甲"), QStringLiteral("张三"));
    const QString b = folder.bankPath(QStringLiteral("乙"), QStringLiteral("张三"));
    const QString user = QStringLiteral("张三");
    EXPECT_EQ(timelimit::savedText(folder.runDir(), user, a), QString());
    ASSERT_TRUE(banksettings::saveStartQuestion(folder.runDir(), user, a, 17));
    ASSERT_TRUE(timelimit::save(folder.runDir(), user, a, 90));
    ASSERT_TRUE(timelimit::save(folder.runDir(), user, b, 0));
    EXPECT_EQ(timelimit::savedText(folder.runDir(), user, a), QStringLiteral("90"));
    EXPECT_EQ(timelimit::savedText(folder.runDir(), user, b), QString());
    EXPECT_EQ(banksettings::readStartQuestion(folder.runDir(), user, a), QStringLiteral("17"));
}
