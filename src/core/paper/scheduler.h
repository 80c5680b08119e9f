#pragma once
// The spaced-repetition scheduler behind today's review: FSRS-6, the 21-parameter version of the
// Free Spaced Repetition Scheduler, with its published default parameters, written from the
// published description of its formulas. A question's memory is two numbers: its stability (the
// days after which the chance of recalling it has fallen to 90 %) and its difficulty (1 to 10).
// Every graded answer moves both and sets the review day on which the question is due again.
//
// A question bank is drilled day by day, so the schedule works on whole review days: there are
// no learning steps of minutes (the practice shows the right answer at once already). Every answer
// sets the question due after the interval its new stability calls for, at least the next review
// day: after a wrong answer that is the next day for a young question and a few days for one
// known for long. Answers given on the same review day as the one before use FSRS-6's
// same-day formula, so answering a question three times in one sitting is not taken for three
// spaced reviews.
//
// Time comes in only as the `now` handed to each call (the caller's clock seam); nothing here
// reads the wall clock. Times are stored as seconds since 1970-01-01 UTC; the review day is the
// learner's calendar day, starting at 04:00 at `now`'s UTC offset, so practising past midnight
// still counts as the evening's session.
//
// Use: a marked answer (a practice's marking, or an answered question of an exam at hand-in;
// unanswered ones are not graded) turns into `scheduler.review(previous, gradeOf(right), now)`,
// previous being empty for a question never graded, and the returned state replaces the stored
// one. A bank keeps the six fields of State per graded question and nothing for the others; a
// state read from a bank is used only when isValid() accepts it. Today's review of a bank is in
// reviewplan.h.
#include "memorymodel.h"

#include <QDateTime>
#include <QtGlobal>

#include <array>
#include <optional>

namespace learning {

// The four grades of FSRS. The drill grades a right answer Good and a wrong one Again.
enum class Grade { Again = 1, Hard = 2, Good = 3, Easy = 4 };
constexpr Grade gradeOf(bool right)
{
    return right ? Grade::Good : Grade::Again;
}

// What the bank keeps per graded question.
struct State {
    double stability = 0;  // days until the chance of recall falls to 90 %
    double difficulty = 0; // 1 (easiest) to 10 (hardest)
    qint64 due = 0;        // start of the review day it is due on, seconds since 1970-01-01 UTC
    qint64 lastReview = 0; // time of its last graded answer, seconds since 1970-01-01 UTC
    qint32 reviews = 0;    // graded answers, at least 1
    qint32 lapses = 0;     // wrong answers after the first answer; below `reviews`
    friend bool operator==(const State &, const State &) = default;
};

// The ranges a stored state must keep (see isValid), with those of memorymodel.h.
inline constexpr int kMaxIntervalDays = 36500;
// Stored times lie between 2000-01-01 and 9999-12-31 (UTC).
inline constexpr qint64 kEarliestTime = 946684800;
inline constexpr qint64 kLatestTime = 253402300799;
// A question counts as mastered from this stability on (days).
inline constexpr double kMasteredStability = 21;
// The review day starts at this hour, local time.
inline constexpr int kDayStartHour = 4;

// The FSRS-6 default parameters w0..w20.
inline constexpr std::array<double, 21> kDefaultWeights = {0.212,  1.2931, 2.3065, 8.2956, 6.4133, 0.8334, 3.0194,
                                                           0.001,  1.8722, 0.1666, 0.796,  1.4835, 0.0614, 0.2629,
                                                           1.6483, 0.6014, 1.8729, 0.5425, 0.0912, 0.0658, 0.1542};

// The review day of a moment: days since 1970-01-01 on the learner's calendar, whose days start at
// kDayStartHour at the given UTC offset.
qint64 reviewDay(qint64 seconds, int utcOffsetSeconds);
qint64 reviewDay(const QDateTime &moment);
// The first second of a review day (UTC seconds) at the given UTC offset.
qint64 reviewDayStart(qint64 day, int utcOffsetSeconds);

// True when every value lies in its range and the values agree with each other: stability and
// difficulty finite and within their bounds, at least one review, lapses below reviews, both
// times within the stored range, due after the last review and no further than the longest
// interval. A state that fails is damage (a broken or hand-edited bank), never to be scheduled.
bool isValid(const State &state);

struct SchedulerSettings {
    double desiredRetention = 0.9;              // the chance of recall the intervals aim at; 0.5 to 0.99
    int maximumIntervalDays = kMaxIntervalDays; // 1 to kMaxIntervalDays
    std::array<double, 21> weights = kDefaultWeights;
};

class Scheduler
{
public:
    Scheduler() : Scheduler(SchedulerSettings{}) {}
    explicit Scheduler(const SchedulerSettings &settings);

    // The state after one graded answer at `now`. An empty previous state is a first answer, and
    // so is one that isValid refuses. A `now` before the last review (a clock set backwards)
    // counts as no time elapsed; the new due day is always at least the review day after `now`'s.
    State review(const std::optional<State> &previous, Grade grade, const QDateTime &now) const;
    State review(const std::optional<State> &previous, Grade grade, qint64 nowSeconds, int utcOffsetSeconds) const;

    // The chance of recalling the question at `now` (1 on the day of its last review).
    double retrievability(const State &state, const QDateTime &now) const;
    // Whole review days from the last review to `now`; never below 0.
    static qint64 elapsedDays(const State &state, qint64 nowSeconds, int utcOffsetSeconds);
    // The review days a marking at `now` builds on, as a review log keeps them: elapsedDays (at
    // most kMaxIntervalDays) after a sound state; -1 for a first marking and for one that starts
    // a damaged state afresh.
    static qint32 loggedElapsedDays(const std::optional<State> &previous, qint64 nowSeconds, int utcOffsetSeconds);
    // The interval in days that a stability calls for at the desired retention: at least 1.
    int intervalDays(double stability) const;

    const SchedulerSettings &settings() const { return m_settings; }

private:
    SchedulerSettings m_settings;
    double m_decay = 0;  // -w20
    double m_factor = 0; // 0.9^(1/decay) - 1, so that recall is 90 % after `stability` days
};

} // namespace learning
