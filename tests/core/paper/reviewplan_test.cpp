#include "paper/reviewplan.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

using learning::RecordState;
using learning::State;

constexpr qint64 kHour = 3600;
constexpr qint64 kDay = 86400;

const QDateTime kNow(QDate(2024, 5, 20), QTime(9, 0), QTimeZone::utc());
const qint64 kNowSeconds = kNow.toSecsSinceEpoch();

// A plausible state of the given stability, last answered `interval` days before its due time.
State stateDue(qint64 due, double stability, qint64 interval = 3)
{
    State s;
    s.stability = stability;
    s.difficulty = 5;
    s.due = due;
    s.lastReview = due - interval * kDay;
    s.reviews = 3;
    s.lapses = 1;
    return s;
}

class ReviewPlanTest : public ::testing::Test
{
protected:
    // Records 1..8: 5 never graded; 8's stored state is damaged, so it counts as never graded.
    std::vector<RecordState> states = {
        {3, stateDue(kNowSeconds + kDay, 10)},         // due tomorrow
        {1, stateDue(kNowSeconds - kDay, 3)},          // due yesterday
        {2, stateDue(kNowSeconds - 5 * kDay, 30)},     // five days overdue, mastered
        {4, stateDue(kNowSeconds - kHour, 21)},        // due this morning; 21 days is mastered
        {7, stateDue(kNowSeconds - kDay, 2)},          // due yesterday as 1: record order decides
        {6, stateDue(kNowSeconds + 400 * kDay, 5, 2)}, // answered 398 days "from now": clock set back
        {8, stateDue(kNowSeconds - kDay, -1)},         // damaged: never used
        {1, stateDue(kNowSeconds + kDay, 50)},         // a second state of record 1: left out
        {9, stateDue(kNowSeconds - 9 * kDay, 3)},      // not a record of this bank
        {0, stateDue(kNowSeconds - 9 * kDay, 3)},
    };
    const int recordCount = 8;
};

TEST_F(ReviewPlanTest, DueListIsMostOverdueFirstAndCapped)
{
    const std::vector<int> all = {2, 1, 7, 4, 6};
    EXPECT_EQ(learning::dueRecords(states, recordCount, kNow, 100), all);
    EXPECT_EQ(learning::dueRecords(states, recordCount, kNow, 2), (std::vector<int>{2, 1}));
    EXPECT_TRUE(learning::dueRecords(states, recordCount, kNow, 0).empty());
    EXPECT_TRUE(learning::dueRecords({}, recordCount, kNow, 10).empty());
}

TEST_F(ReviewPlanTest, CountsForTheReviewLine)
{
    const learning::ReviewCounts counts = learning::reviewCounts(states, recordCount, kNow);
    EXPECT_EQ(counts, (learning::ReviewCounts{5, 2, 4, 2, 1})); // 3 comes due tomorrow
    EXPECT_EQ(learning::countsLine(counts),
              QStringLiteral("今日到期：5题 · 今日新题：0题 · 已掌握：2题 · 学习中：4题 · 未练习：2题"));
    EXPECT_EQ(learning::forecastLine(counts), QStringLiteral("明日到期：1题"));

    EXPECT_EQ(learning::reviewCounts({}, 3, kNow), (learning::ReviewCounts{0, 0, 0, 3, 0}));
    // Only states of records the bank holds count: a bank that shrank never shows negative counts.
    EXPECT_EQ(learning::reviewCounts(states, 0, kNow), (learning::ReviewCounts{0, 0, 0, 0, 0}));
}

// A day's study: the due questions first, then new ones in record order up to the day's number
// less those first graded today, and never more than the cap.
TEST_F(ReviewPlanTest, TodaysStudyIsTheDueQuestionsThenTheDaysNewOnes)
{
    // In a bank of 12, 9 is graded too; 5, 8 (damaged) and 12 are new; 10 was first graded this
    // morning, 11 yesterday.
    const int bigger = 12;
    std::vector<RecordState> withNew = states;
    State firstToday = stateDue(kNowSeconds + kDay, 1, 0);
    firstToday.lastReview = kNowSeconds - kHour;
    firstToday.reviews = 1;
    firstToday.lapses = 0;
    withNew.push_back({10, firstToday});
    State firstYesterday = firstToday;
    firstYesterday.lastReview -= kDay;
    withNew.push_back({11, firstYesterday});

    struct Case {
        int cap;
        int dailyNew;
        std::vector<int> records;
        int newToday;
    };
    const Case cases[] = {
        {100, 0, {9, 2, 1, 7, 4, 6}, 0},
        {100, 1, {9, 2, 1, 7, 4, 6}, 0},          // 10, first graded today, used the day's one
        {100, 3, {9, 2, 1, 7, 4, 6, 5, 8}, 2},    // 11 was new yesterday: not today's
        {100, 500, {9, 2, 1, 7, 4, 6, 5, 8, 12}, 3},
        {7, 500, {9, 2, 1, 7, 4, 6, 5}, 3},       // the cap holds the due and the new together
        {3, 500, {9, 2, 1}, 3},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(learning::todaysStudy(withNew, bigger, kNow, c.cap, c.dailyNew), c.records)
            << c.cap << " " << c.dailyNew;
        const learning::ReviewCounts counts = learning::reviewCounts(withNew, bigger, kNow, c.dailyNew);
        EXPECT_EQ(counts.introducedToday, 1);
        EXPECT_EQ(counts.newToday, c.newToday) << c.dailyNew;
    }

    // A chapter of 5, 6, 9 and 12: its due questions and its new ones only, but 10, first graded
    // today in another chapter, still counts against the day's number.
    const std::vector<int> chapter = {5, 6, 9, 12};
    EXPECT_EQ(learning::todaysStudy(withNew, bigger, kNow, 100, 500, &chapter), (std::vector<int>{9, 6, 5, 12}));
    EXPECT_EQ(learning::todaysStudy(withNew, bigger, kNow, 100, 2, &chapter), (std::vector<int>{9, 6, 5}));
    const learning::ReviewCounts counts = learning::reviewCounts(withNew, bigger, kNow, 2, &chapter);
    EXPECT_EQ(counts.due, 2);
    EXPECT_EQ(counts.unseen, 2);
    EXPECT_EQ(counts.newToday, 1);
    EXPECT_EQ(counts.mastered + counts.learning, 2);
}

// A question is due from the start of its review day: at 04:00 its due time has come, at 03:59 not
// (it is then tomorrow's); a day later still, it is not tomorrow's either.
TEST_F(ReviewPlanTest, DueFromTheStartOfItsReviewDay)
{
    const QDateTime dayStart(QDate(2024, 5, 21), QTime(4, 0), QTimeZone::utc());
    const std::vector<RecordState> one = {{1, stateDue(dayStart.toSecsSinceEpoch(), 3)}};
    EXPECT_TRUE(learning::dueRecords(one, 1, dayStart.addSecs(-60), 10).empty());
    EXPECT_EQ(learning::reviewCounts(one, 1, dayStart.addSecs(-60)).dueTomorrow, 1);
    EXPECT_EQ(learning::reviewCounts(one, 1, dayStart.addSecs(-60 - 24 * 3600)).dueTomorrow, 0);
    EXPECT_EQ(learning::dueRecords(one, 1, dayStart, 10), std::vector<int>{1});
}

// The forecast's first day is tomorrow's count, whatever the hour and the UTC offset.
TEST_F(ReviewPlanTest, ForecastStartsWithTomorrowsCount)
{
    for (const int offset : {0, 8 * 3600, -5 * 3600}) {
        for (int hour = 0; hour < 72; hour += 5) {
            const QDateTime now = kNow.addSecs(hour * kHour).toOffsetFromUtc(offset);
            const std::vector<int> forecast = learning::dueForecast(states, recordCount, now, 14);
            ASSERT_EQ(forecast.size(), 14u);
            EXPECT_EQ(forecast[0], learning::reviewCounts(states, recordCount, now).dueTomorrow)
                << offset << ' ' << hour;
        }
    }
    EXPECT_EQ(learning::dueForecast(states, recordCount, kNow, 14)[0], 1); // record 3
}

// Each question falls on the review day of its due time at the learner's offset; days start at 04:00.
TEST_F(ReviewPlanTest, ForecastCountsEachReviewDayOfTheWindow)
{
    const QTimeZone east(8 * 3600);
    const QDateTime now(QDate(2024, 5, 20), QTime(9, 0), east);
    // Answered yesterday, due at the given local time.
    const auto due = [&](int month, int day, int hour, int minute) {
        State s = stateDue(QDateTime(QDate(2024, month, day), QTime(hour, minute), east).toSecsSinceEpoch(), 3);
        s.lastReview = now.toSecsSinceEpoch() - kDay;
        return s;
    };
    const std::vector<RecordState> table = {
        {1, due(5, 21, 4, 0)},                                    // tomorrow from its first second
        {2, due(5, 22, 3, 59)},                                   // still tomorrow's review day
        {3, due(5, 22, 4, 0)},                                    // the day after
        {4, due(6, 3, 4, 0)},                                     // the fourteenth day, the last shown
        {5, due(6, 4, 4, 0)},                                     // the fifteenth: beyond the window
        {6, due(5, 20, 20, 0)},                                   // later today: counted with tomorrow
        {7, due(5, 20, 8, 0)},                                    // due now: not in the forecast
        {8, stateDue(now.toSecsSinceEpoch() + 400 * kDay, 5, 2)}, // clock set back: due now
    };
    std::vector<int> expected(14, 0);
    expected[0] = 3;
    expected[1] = 1;
    expected[13] = 1;
    EXPECT_EQ(learning::dueForecast(table, 8, now, 14), expected);
    EXPECT_EQ(learning::reviewCounts(table, 8, now).dueTomorrow, 3);
    EXPECT_EQ(learning::dueForecast(table, 8, now, 2), (std::vector<int>{3, 1}));
    EXPECT_TRUE(learning::dueForecast(table, 8, now, 0).empty());
    EXPECT_EQ(learning::reviewDate(learning::reviewDay(now) + 1), QDate(2024, 5, 21));
    // Before 04:00 the review day is still the evening's: its tomorrow is the calendar's today.
    const QDateTime small(QDate(2024, 5, 21), QTime(2, 0), east);
    EXPECT_EQ(learning::reviewDate(learning::reviewDay(small) + 1), QDate(2024, 5, 21));
}

} // namespace
