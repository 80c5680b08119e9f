#include "paper/parameterfit.h"
#include "simulatedlearner.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <random>
#include <vector>

namespace {

using learning::Grade;
using learning::LoggedReview;
using learning::Scheduler;
using learning::State;
using learning::Weights;

constexpr qint64 kDay = 86400;
const qint64 kStart = 1704103200; // 2024-01-01 10:00 UTC

using learnersim::scaledLearner;
using learnersim::simulate;

// What the scheduler with these weights predicts along the log: the chance of recall at each
// review on a later day, and the interval after each marking.
struct Predictions {
    std::vector<double> recall;
    std::vector<int> intervals;
};
Predictions predictions(const std::vector<LoggedReview> &log, const Weights &weights)
{
    learning::SchedulerSettings settings;
    settings.weights = weights;
    const Scheduler scheduler(settings);
    std::map<int, State> states;
    Predictions p;
    for (const LoggedReview &r : log) {
        const auto known = states.find(r.record);
        if (r.elapsedDays > 0)
            p.recall.push_back(
                scheduler.retrievability(known->second, QDateTime::fromSecsSinceEpoch(r.time, QTimeZone::utc())));
        const State next =
            scheduler.review(r.elapsedDays < 0 ? std::nullopt : std::optional(known->second), r.grade, r.time, 0);
        states[r.record] = next;
        p.intervals.push_back(scheduler.intervalDays(next.stability));
    }
    return p;
}

double crossEntropy(double p, bool recalled)
{
    return recalled ? -std::log(p) : -std::log(1 - p);
}

// The fit replays the log through the scheduler's own memory model: the loss it reports for a set
// of weights is the scheduler's prediction at each later-day review, same-day answers included.
TEST(ParameterFit, LogLossIsTheSchedulersPrediction)
{
    const Weights truth = scaledLearner(0.3);
    auto log = simulate(truth, 1500, 3);
    const std::vector<double> recall = predictions(log, truth).recall;
    double sum = 0;
    std::size_t i = 0;
    for (const LoggedReview &r : log)
        if (r.elapsedDays > 0)
            sum += crossEntropy(recall[i++], r.grade != Grade::Again);
    ASSERT_GT(i, 0u);
    EXPECT_NEAR(*learning::logLoss(log, truth), sum / double(i), 1e-9);
    // The records' order does not matter, only each record's own.
    std::stable_sort(log.begin(), log.end(),
                     [](const LoggedReview &a, const LoggedReview &b) { return a.record > b.record; });
    EXPECT_NEAR(*learning::logLoss(log, truth), sum / double(i), 1e-9);
}

// A learner who forgets far faster than the defaults say: the fit predicts a fresh log of the same
// learner about as well as the learner's own weights do. The weights themselves are not asked
// back, as different sets predict alike. On that log the defaults lose 0.064 in log loss against
// the learner's weights, are 0.13 off in the chance of recall on average and put 23 % of the
// intervals more than a day and 20 % off; the fit must close nine tenths of the first and the last
// gap and four fifths of the second.
TEST(ParameterFit, RecoversAKnownLearner)
{
    const Weights truth = scaledLearner(0.3);
    const auto fit = learning::fitWeights(simulate(truth, 6000, 7));
    ASSERT_TRUE(fit);
    EXPECT_TRUE(fit->better);
    EXPECT_TRUE(learning::weightsInBounds(fit->weights));
    EXPECT_GT(fit->defaultLogLoss - fit->logLoss, 0.05);

    const auto fresh = simulate(truth, 6000, 8);
    EXPECT_LT(*learning::logLoss(fresh, fit->weights), *learning::logLoss(fresh, truth) + 0.006);
    const Predictions fitted = predictions(fresh, fit->weights), known = predictions(fresh, truth);
    double recallGap = 0;
    for (std::size_t i = 0; i < known.recall.size(); ++i)
        recallGap += std::abs(fitted.recall[i] - known.recall[i]);
    EXPECT_LT(recallGap / double(known.recall.size()), 0.025);
    int close = 0;
    for (std::size_t i = 0; i < known.intervals.size(); ++i)
        close += std::abs(fitted.intervals[i] - known.intervals[i]) <= std::max(1.0, 0.2 * known.intervals[i]);
    EXPECT_GT(double(close) / double(known.intervals.size()), 0.977);
}

// Questions each answered Easy thirty times in one sitting and right the next day: the defaults
// already predict every review at the highest chance a prediction may take, so no fit does better
// and the defaults stay in use.
TEST(ParameterFit, AFitThatCannotBeatTheDefaultsIsNotUsed)
{
    std::vector<LoggedReview> log;
    for (int record = 1; record <= learning::kMinFitReviews; ++record) {
        const qint64 start = kStart + record * 3600;
        log.push_back({record, start, Grade::Easy, -1});
        for (int i = 1; i <= 30; ++i)
            log.push_back({record, start + i * 10, Grade::Easy, 0});
        log.push_back({record, start + kDay, Grade::Good, 1});
    }
    const auto fit = learning::fitWeights(log);
    ASSERT_TRUE(fit);
    EXPECT_EQ(fit->reviewsUsed, learning::kMinFitReviews);
    EXPECT_FALSE(fit->better);
    EXPECT_GE(fit->logLoss, fit->defaultLogLoss);
}

// Only a review on a later day than the record's previous marking can be learnt from; same-day
// answers, and answers of a record whose first marking the log lacks, do not count toward a fit.
TEST(ParameterFit, NoFitWithoutEnoughUsableReviews)
{
    auto questions = [](int count, std::vector<std::pair<Grade, qint32>> markings) {
        std::vector<LoggedReview> log;
        for (int record = 1; record <= count; ++record)
            for (const auto &[grade, elapsed] : markings)
                log.push_back({record, kStart, grade, elapsed});
        return log;
    };
    const int n = learning::kMinFitReviews;
    const struct Case {
        const char *name;
        std::vector<LoggedReview> log;
        bool fits;
        bool hasLoss; // any usable review at all
    } cases[] = {
        {"empty", {}, false, false},
        {"one short", questions(n - 1, {{Grade::Again, -1}, {Grade::Good, 0}, {Grade::Good, 1}}), false, true},
        {"just enough", questions(n, {{Grade::Again, -1}, {Grade::Good, 0}, {Grade::Good, 1}}), true, true},
        {"same day only", questions(3 * n, {{Grade::Good, -1}, {Grade::Again, 0}, {Grade::Good, 0}}), false, false},
        {"first marking missing", questions(n, {{Grade::Good, 2}, {Grade::Good, 5}}), false, false},
        {"grade out of range", questions(n, {{Grade::Good, -1}, {Grade(7), 2}, {Grade::Good, 4}}), false, false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(learning::fitWeights(c.log).has_value(), c.fits) << c.name;
        EXPECT_EQ(learning::logLoss(c.log, learning::kDefaultWeights).has_value(), c.hasLoss) << c.name;
    }
    const auto enough = questions(n, {{Grade::Good, -1}, {Grade::Good, 2}});
    EXPECT_FALSE(learning::fitWeights(enough, [] { return true; })) << "cancelled";
}

TEST(ParameterFit, WeightsInBounds)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct Case {
        int index;
        double value;
        bool inBounds;
    } cases[] = {{0, 100, true},    {0, 100.5, false},  {3, 0.0005, false}, {4, 0.99, false}, {7, 0.75, true},
                 {7, 0.8, false},   {15, -0.01, false}, {16, 0.9, false},   {20, 0.1, true},  {20, 0.09, false},
                 {20, 0.81, false}, {9, nan, false},    {12, inf, false},   {1, -inf, false}};
    EXPECT_TRUE(learning::weightsInBounds(learning::kDefaultWeights));
    for (const Case &c : cases) {
        Weights w = learning::kDefaultWeights;
        w[std::size_t(c.index)] = c.value;
        EXPECT_EQ(learning::weightsInBounds(w), c.inBounds) << "w" << c.index << " = " << c.value;
    }
}

} // namespace
