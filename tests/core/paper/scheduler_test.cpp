#include "paper/scheduler.h"

#include <QTimeZone>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

namespace {

using learning::Grade;
using learning::Scheduler;
using learning::State;

constexpr qint64 kMinute = 60;
constexpr qint64 kDay = 86400;

QDateTime utc(qint64 seconds)
{
    return QDateTime::fromSecsSinceEpoch(seconds, QTimeZone::utc());
}

// 2022-11-29 12:30 UTC, where the reference implementation's tests start.
const qint64 kStart = QDateTime(QDate(2022, 11, 29), QTime(12, 30), QTimeZone::utc()).toSecsSinceEpoch();

qint64 intervalDays(const State &s)
{
    return learning::reviewDay(s.due, 0) - learning::reviewDay(s.lastReview, 0);
}

// The reference implementation's published review sequences, driven at the same times. Where the
// reference schedules by days its intervals must come out the same; where it schedules a learning
// step of minutes (0 below) this scheduler, which has none, answers a later review day.
TEST(Scheduler, IntervalsMatchTheReferenceSequence)
{
    struct Step {
        Grade grade;
        qint64 after; // seconds since the previous answer
        int referenceDays;
    } steps[] = {
        {Grade::Good, 0, 0},           {Grade::Good, 10 * kMinute, 2},  {Grade::Good, 2 * kDay, 11},
        {Grade::Good, 11 * kDay, 46},  {Grade::Good, 46 * kDay, 163},   {Grade::Good, 163 * kDay, 498},
        {Grade::Again, 498 * kDay, 0}, {Grade::Again, 10 * kMinute, 0}, {Grade::Good, 10 * kMinute, 2},
        {Grade::Good, 2 * kDay, 4},    {Grade::Good, 4 * kDay, 7},      {Grade::Good, 7 * kDay, 12},
        {Grade::Good, 12 * kDay, 21},
    };
    const Scheduler scheduler;
    std::optional<State> state;
    qint64 now = kStart;
    int n = 0;
    for (const Step &step : steps) {
        now += step.after;
        state = scheduler.review(state, step.grade, utc(now));
        ++n;
        ASSERT_TRUE(learning::isValid(*state)) << "answer " << n;
        if (step.referenceDays > 0)
            EXPECT_EQ(intervalDays(*state), step.referenceDays) << "answer " << n;
        else
            EXPECT_GE(intervalDays(*state), 1) << "answer " << n;
    }
    EXPECT_EQ(state->reviews, 13);
    EXPECT_EQ(state->lapses, 2);
}

TEST(Scheduler, MemoryStateMatchesTheReference)
{
    using Answers = std::vector<std::pair<Grade, qint64>>; // grade, days since the previous answer
    const Answers againThenGood = {{Grade::Again, 0}, {Grade::Good, 0}, {Grade::Good, 1},
                                   {Grade::Good, 3},  {Grade::Good, 8}, {Grade::Good, 21}};
    learning::SchedulerSettings noSameDayTerms;
    noSameDayTerms.weights[17] = noSameDayTerms.weights[18] = noSameDayTerms.weights[19] = 0;
    struct Case {
        const char *name;
        learning::SchedulerSettings settings;
        Answers answers;
        double stability, difficulty; // NaN: not published for this sequence
    } cases[] = {
        {"again then good on days 0, 0, 1, 4, 12, 33", {}, againThenGood, 53.62691, 6.3574867},
        {"the same without the same-day terms", noSameDayTerms, againThenGood, 53.335106, 6.3574867},
        {"ten easy answers in one sitting", {}, Answers(10, {Grade::Easy, 0}), std::nan(""), 1.0},
    };
    for (const Case &c : cases) {
        const Scheduler scheduler(c.settings);
        std::optional<State> state;
        qint64 now = kStart;
        for (const auto &[grade, days] : c.answers) {
            now += days * kDay;
            state = scheduler.review(state, grade, utc(now));
        }
        if (!std::isnan(c.stability)) {
            EXPECT_NEAR(state->stability, c.stability, 1e-4) << c.name;
        }
        EXPECT_NEAR(state->difficulty, c.difficulty, 1e-4) << c.name;
    }
}

TEST(Scheduler, IntervalForDesiredRetentionMatchesTheReference)
{
    const std::pair<double, int> cases[] = {{0.5, 90}, {0.6, 27}, {0.7, 9}, {0.8, 3}, {0.9, 1}};
    for (const auto &[retention, days] : cases) {
        learning::SchedulerSettings settings;
        settings.desiredRetention = retention;
        EXPECT_EQ(Scheduler(settings).intervalDays(1.0), days) << retention;
    }
}

// Answering again in the same sitting: a right answer never lowers stability, a wrong one does.
TEST(Scheduler, SameDayAnswers)
{
    const Scheduler scheduler;
    const State first = scheduler.review(std::nullopt, Grade::Good, utc(kStart));
    EXPECT_GE(scheduler.review(first, Grade::Good, utc(kStart + 10 * kMinute)).stability, first.stability);
    EXPECT_LT(scheduler.review(first, Grade::Again, utc(kStart + 10 * kMinute)).stability, first.stability);
}

// A review day runs from 04:00 to 04:00 local time: an evening's session past midnight is still
// the same day, and a wrong answer at 23:00 is due at 04:00 the day after.
TEST(Scheduler, ReviewDaysStartAtFourInTheMorningLocalTime)
{
    const QTimeZone beijing(8 * 3600);
    const QDateTime evening(QDate(2024, 3, 1), QTime(23, 0), beijing);
    const QDateTime afterMidnight(QDate(2024, 3, 2), QTime(3, 59), beijing);
    const QDateTime morning(QDate(2024, 3, 2), QTime(4, 0), beijing);
    EXPECT_EQ(learning::reviewDay(evening), learning::reviewDay(afterMidnight));
    EXPECT_EQ(learning::reviewDay(morning), learning::reviewDay(evening) + 1);

    const Scheduler scheduler;
    const State wrong = scheduler.review(std::nullopt, Grade::Again, evening);
    EXPECT_EQ(wrong.due, morning.toSecsSinceEpoch());
    // Answered again after midnight: the same day, so the same-day formula, not a spaced review.
    const State again = scheduler.review(wrong, Grade::Good, afterMidnight);
    const State sameMoment = scheduler.review(wrong, Grade::Good, evening);
    EXPECT_DOUBLE_EQ(again.stability, sameMoment.stability);
}

TEST(Scheduler, ClockSetBackwardsCountsAsNoTimeElapsed)
{
    const Scheduler scheduler;
    State learned = scheduler.review(std::nullopt, Grade::Good, utc(kStart));
    learned = scheduler.review(learned, Grade::Good, utc(kStart + 3 * kDay));

    for (qint64 back : {kMinute, 5 * kDay, 4000 * kDay}) {
        const QDateTime past = utc(learned.lastReview - back);
        EXPECT_EQ(Scheduler::elapsedDays(learned, past.toSecsSinceEpoch(), 0), 0);
        EXPECT_DOUBLE_EQ(scheduler.retrievability(learned, past), 1.0);
        for (Grade grade : {Grade::Again, Grade::Good}) {
            const State next = scheduler.review(learned, grade, past);
            EXPECT_TRUE(learning::isValid(next));
            EXPECT_EQ(next.lastReview, past.toSecsSinceEpoch());
            // Due on a review day after the (earlier) now, never before it and never in the old future.
            EXPECT_GT(next.due, next.lastReview);
            EXPECT_GE(intervalDays(next), 1);
            EXPECT_DOUBLE_EQ(next.stability, scheduler.review(learned, grade, utc(learned.lastReview)).stability);
        }
    }
}

TEST(Scheduler, ValidityCheckRefusesDamagedStates)
{
    const Scheduler scheduler;
    State good = scheduler.review(std::nullopt, Grade::Again, utc(kStart));
    good = scheduler.review(good, Grade::Good, utc(kStart + 2 * kDay));
    ASSERT_TRUE(learning::isValid(good));

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char *name;
        void (*damage)(State &, double nan, double inf);
    } cases[] = {
        {"stability 0", [](State &s, double, double) { s.stability = 0; }},
        {"stability NaN", [](State &s, double n, double) { s.stability = n; }},
        {"stability infinite", [](State &s, double, double i) { s.stability = i; }},
        {"stability above 100 years", [](State &s, double, double) { s.stability = 40000; }},
        {"difficulty below 1", [](State &s, double, double) { s.difficulty = 0.5; }},
        {"difficulty above 10", [](State &s, double, double) { s.difficulty = 10.5; }},
        {"difficulty NaN", [](State &s, double n, double) { s.difficulty = n; }},
        {"no reviews", [](State &s, double, double) { s.reviews = 0, s.lapses = 0; }},
        {"negative lapses", [](State &s, double, double) { s.lapses = -1; }},
        {"as many lapses as reviews", [](State &s, double, double) { s.lapses = s.reviews; }},
        {"due at the last review", [](State &s, double, double) { s.due = s.lastReview; }},
        {"due before the last review", [](State &s, double, double) { s.due = s.lastReview - 86400; }},
        {"due 200 years on", [](State &s, double, double) { s.due = s.lastReview + 200LL * 365 * 86400; }},
        {"last review in 1970", [](State &s, double, double) { s.lastReview = 0; }},
        {"due after 9999", [](State &s, double, double) { s.due = learning::kLatestTime + 1; }},
    };
    const State fresh = scheduler.review(std::nullopt, Grade::Good, utc(kStart + 3 * kDay));
    for (const Case &c : cases) {
        State damaged = good;
        c.damage(damaged, nan, inf);
        EXPECT_FALSE(learning::isValid(damaged)) << c.name;
        // Handed to the scheduler all the same, it is not built on: the question starts afresh.
        EXPECT_EQ(scheduler.review(damaged, Grade::Good, utc(kStart + 3 * kDay)), fresh) << c.name;
    }
}

} // namespace
