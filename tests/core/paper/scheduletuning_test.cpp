// The schedule tuned to its learner: when the review log calls for a fit, what a fit leaves in the
// bank and which schedule the markings then use, the history window's line, and the desired
// retention as typed and remembered.
#include "paper/learningrecord.h"
#include "paper/retention.h"
#include "paper/scheduletuning.h"

#include "bankstore.h"
#include "learningstore.h"
#include "reviewlogstore.h"
#include "support/corefixtures.h"

#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <cmath>

namespace {

class ScheduleTuning : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(makeBank(path, sampleQuestions(20)));
        ASSERT_TRUE(store.openBank(path));
    }
    // A log of n markings of the bank's questions, a day apart per question.
    void logMarkings(int n)
    {
        std::vector<reviewlogstore::Entry> entries;
        for (int i = 0; i < n; ++i)
            entries.push_back({1 + i % 20, 1767139200 + qint64(i) * 86400 / 20, i % 7 ? 3 : 1, i < 20 ? -1 : 1});
        ASSERT_TRUE(learningstore::writeMarked(store, {}, entries));
    }
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("题库.edb"));
    BankStore store;
};

TEST_F(ScheduleTuning, AFitIsDueAtTheThresholdAndAgainAfterEveryFurtherStep)
{
    logMarkings(learning::kMinFitReviews - 1);
    EXPECT_EQ(scheduletuning::dueFit(store), std::nullopt);
    logMarkings(1);
    const auto log = scheduletuning::dueFit(store);
    ASSERT_TRUE(log.has_value());
    ASSERT_EQ(int(log->size()), learning::kMinFitReviews);
    EXPECT_EQ(log->front(), (learning::LoggedReview{1, 1767139200, learning::Grade::Again, -1}));

    // A fit that found too little to learn from is tried again only after the next step.
    ASSERT_TRUE(scheduletuning::storeFit(store, learning::kMinFitReviews, std::nullopt));
    EXPECT_EQ(scheduletuning::dueFit(store), std::nullopt);
    logMarkings(learning::kRefitEvery - 1);
    EXPECT_EQ(scheduletuning::dueFit(store), std::nullopt);
    logMarkings(1);
    EXPECT_TRUE(scheduletuning::dueFit(store).has_value());

    // A log that shrank since its last fit (a re-import dropped some questions) is fitted again.
    ASSERT_TRUE(scheduletuning::storeFit(store, 100000, std::nullopt));
    EXPECT_TRUE(scheduletuning::dueFit(store).has_value());
}

TEST_F(ScheduleTuning, OnlyAFitBetterThanTheDefaultsSchedules)
{
    learning::FitResult fit;
    fit.weights = learning::kDefaultWeights;
    fit.weights[2] = 0.9; // a forgetful learner's stability after a first right answer
    const QDateTime now(QDate(2026, 3, 2), QTime(9, 0), QTimeZone::utc());
    const auto firstInterval = [&] {
        const learning::SchedulerSettings settings = learningrecord::scheduleOf(store, 0.9);
        return learning::Scheduler(settings).review(std::nullopt, learning::Grade::Good, now).due;
    };
    const qint64 byDefault = firstInterval();

    const struct {
        const char *name;
        bool better;
        bool used;
    } cases[] = {{"worse than the defaults", false, false}, {"better", true, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        fit.better = c.better;
        ASSERT_TRUE(scheduletuning::storeFit(store, 1234, fit));
        EXPECT_EQ(firstInterval() < byDefault, c.used);
        const scheduletuning::Tuning tuning = scheduletuning::read(store).value();
        EXPECT_EQ(tuning.fitted, c.used);
        EXPECT_EQ(scheduletuning::line(tuning), c.used ? QStringLiteral("复习计划已按你的1,234次作答调整")
                                                       : QStringLiteral("复习计划使用默认参数（作答满") +
                                                             QString::number(learning::kMinFitReviews) +
                                                             QStringLiteral("次后按你的记忆调整）"));
    }

    // Stored weights out of bounds (a damaged or hand-edited bank) are not scheduled with.
    fit.weights[2] = -1;
    ASSERT_TRUE(
        reviewlogstore::writeFit(store, {1234, true, std::vector<double>(fit.weights.begin(), fit.weights.end())}));
    EXPECT_EQ(firstInterval(), byDefault);

    // A higher desired retention brings a question back no later.
    EXPECT_LE(learning::Scheduler(learningrecord::scheduleOf(store, 0.97))
                  .review(std::nullopt, learning::Grade::Easy, now)
                  .due,
              learning::Scheduler(learningrecord::scheduleOf(store, 0.7))
                  .review(std::nullopt, learning::Grade::Easy, now)
                  .due);
}

// A fit gone astray leaves sound numbers behind, and a fit the bank holds damaged is fitted
// again rather than blocking every later fit.
TEST_F(ScheduleTuning, NoDamagedFitStaysInTheWay)
{
    learning::FitResult astray;
    astray.weights = learning::kDefaultWeights;
    astray.weights[4] = std::nan("");
    astray.better = true;
    ASSERT_TRUE(scheduletuning::storeFit(store, 500, astray));
    EXPECT_EQ(scheduletuning::read(store).value().fitted, false);
    EXPECT_EQ(scheduletuning::fittedWeights(store), std::nullopt);
    EXPECT_FALSE(reviewlogstore::writeFit(store, {500, true, std::vector<double>(astray.weights.begin(), astray.weights.end())}));
    EXPECT_EQ(store.lastError(), StoreError::DamagedValue);

    logMarkings(learning::kMinFitReviews);
    ASSERT_TRUE(scheduletuning::storeFit(store, learning::kMinFitReviews, std::nullopt));
    EXPECT_EQ(scheduletuning::dueFit(store), std::nullopt);
    // The fit's weights damaged in the file: not scheduled with, said, and due again.
    store.closeBank(path);
    ASSERT_TRUE(alterBank(path, "UPDATE tessary_fit SET weights = zeroblob(8)"));
    ASSERT_TRUE(store.openBank(path));
    EXPECT_EQ(scheduletuning::read(store), std::nullopt);
    EXPECT_EQ(learningrecord::scheduleOf(store, 0.9).weights, learning::kDefaultWeights);
    ASSERT_TRUE(scheduletuning::dueFit(store).has_value());
    ASSERT_TRUE(scheduletuning::storeFit(store, learning::kMinFitReviews, std::nullopt));
    EXPECT_TRUE(scheduletuning::read(store).has_value());
}

TEST(Retention, TypedPercentWithinSeventyAndNinetySeven)
{
    const struct {
        const char16_t *typed;
        std::optional<int> percent;
    } cases[] = {
        {u"90", 90},
        {u" 70 ", 70},
        {u"97%", 97},
        {u"85％", 85},
        {u"69", std::nullopt},
        {u"98", std::nullopt},
        {u"", std::nullopt},
        {u"0.9", std::nullopt},
        {u"-80", std::nullopt},
        {u"９０", std::nullopt},
        {u"%", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(retention::parse(QString::fromUtf16(c.typed)), c.percent)
            << QString::fromUtf16(c.typed).toStdString();
    EXPECT_EQ(retention::outOfRangeMessage(), QStringLiteral("目标记忆率应在70%到97%之间！"));
}

TEST(Retention, RememberedPerBank)
{
    RunFolder folder;
    const QString user = QStringLiteral("张三");
    const QString a = folder.bankPath(QStringLiteral("甲"), user);
    const QString b = folder.bankPath(QStringLiteral("乙"), user);
    EXPECT_EQ(retention::saved(folder.runDir(), user, a), 90);
    ASSERT_TRUE(retention::save(folder.runDir(), user, a, 80));
    EXPECT_EQ(retention::saved(folder.runDir(), user, a), 80);
    EXPECT_EQ(retention::saved(folder.runDir(), user, b), 90);
}

} // namespace
