#include "scheduler.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace learning {

namespace {

constexpr qint64 kSecondsPerDay = 86400;
constexpr qint64 kDayStartSeconds = qint64(kDayStartHour) * 3600;

double clampStability(double s)
{
    return std::clamp(s, kMinStability, kMaxStability);
}

double clampDifficulty(double d)
{
    return std::clamp(d, kMinDifficulty, kMaxDifficulty);
}

int gradeValue(Grade grade)
{
    return int(grade);
}

// Floor division, so moments before 1970 and negative offsets land on the right day as well.
qint64 floorDiv(qint64 a, qint64 b)
{
    const qint64 q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

} // namespace

qint64 reviewDay(qint64 seconds, int utcOffsetSeconds)
{
    return floorDiv(seconds + utcOffsetSeconds - kDayStartSeconds, kSecondsPerDay);
}

qint64 reviewDay(const QDateTime &moment)
{
    return reviewDay(moment.toSecsSinceEpoch(), moment.offsetFromUtc());
}

qint64 reviewDayStart(qint64 day, int utcOffsetSeconds)
{
    return day * kSecondsPerDay + kDayStartSeconds - utcOffsetSeconds;
}

bool isValid(const State &s)
{
    // Comparisons written so that NaN fails every one of them.
    if (!(s.stability >= kMinStability && s.stability <= kMaxStability))
        return false;
    if (!(s.difficulty >= kMinDifficulty && s.difficulty <= kMaxDifficulty))
        return false;
    if (s.reviews < 1 || s.lapses < 0 || s.lapses >= s.reviews)
        return false;
    if (s.lastReview < kEarliestTime || s.lastReview > kLatestTime || s.due < kEarliestTime || s.due > kLatestTime)
        return false;
    // Due lies on a later review day than the last review, at most the longest interval on; two
    // days of slack cover the review day's boundary and a change of UTC offset in between.
    return s.due > s.lastReview && s.due - s.lastReview <= (qint64(kMaxIntervalDays) + 2) * kSecondsPerDay;
}

Scheduler::Scheduler(const SchedulerSettings &settings) : m_settings(settings)
{
    // Settings outside what the formulas allow are held at their edges, so every state this
    // scheduler makes passes isValid.
    m_settings.desiredRetention = std::clamp(m_settings.desiredRetention, 0.5, 0.99);
    m_settings.maximumIntervalDays = std::clamp(m_settings.maximumIntervalDays, 1, kMaxIntervalDays);
    const model::MemoryModel<double> memory(m_settings.weights);
    m_decay = memory.curveDecay();
    m_factor = memory.curveFactor();
}

int Scheduler::intervalDays(double stability) const
{
    const double days = stability / m_factor * (std::pow(m_settings.desiredRetention, 1.0 / m_decay) - 1.0);
    // Half-way cases go to the even day, as the reference implementations round.
    if (!(days >= 1.0)) // NaN included
        return 1;
    return int(std::nearbyint(std::min(days, double(m_settings.maximumIntervalDays))));
}

qint64 Scheduler::elapsedDays(const State &state, qint64 nowSeconds, int utcOffsetSeconds)
{
    return std::max<qint64>(0, reviewDay(nowSeconds, utcOffsetSeconds) - reviewDay(state.lastReview, utcOffsetSeconds));
}

qint32 Scheduler::loggedElapsedDays(const std::optional<State> &previous, qint64 nowSeconds, int utcOffsetSeconds)
{
    if (!previous || !isValid(*previous))
        return -1;
    return qint32(std::min<qint64>(elapsedDays(*previous, nowSeconds, utcOffsetSeconds), kMaxIntervalDays));
}

double Scheduler::retrievability(const State &state, const QDateTime &now) const
{
    const qint64 elapsed = elapsedDays(state, now.toSecsSinceEpoch(), now.offsetFromUtc());
    return model::MemoryModel<double>(m_settings.weights).recall(double(elapsed), clampStability(state.stability));
}

State Scheduler::review(const std::optional<State> &previous, Grade grade, const QDateTime &now) const
{
    return review(previous, grade, now.toSecsSinceEpoch(), now.offsetFromUtc());
}

State Scheduler::review(const std::optional<State> &previous, Grade grade, qint64 nowSeconds, int utcOffset) const
{
    State next;
    const model::MemoryModel<double> memory(m_settings.weights);
    // A damaged state is never built on: the question starts afresh.
    if (!previous || !isValid(*previous)) {
        memory.start(gradeValue(grade), next.stability, next.difficulty);
        next.reviews = 1;
        next.lapses = 0;
    } else {
        const State &p = *previous;
        next.stability = clampStability(p.stability);
        next.difficulty = clampDifficulty(p.difficulty);
        memory.review(gradeValue(grade), elapsedDays(p, nowSeconds, utcOffset), next.stability, next.difficulty);
        next.reviews = p.reviews < std::numeric_limits<qint32>::max() ? std::max(p.reviews, 0) + 1 : p.reviews;
        next.lapses = std::max(p.lapses, 0) + (grade == Grade::Again ? 1 : 0);
        next.lapses = std::min(next.lapses, next.reviews - 1);
    }
    // Kept within the stored range, so a clock far off never yields a state isValid refuses.
    next.lastReview = std::clamp(nowSeconds, kEarliestTime, kLatestTime - qint64(kMaxIntervalDays + 2) * 86400);
    const qint64 today = reviewDay(next.lastReview, utcOffset);
    next.due = reviewDayStart(today + intervalDays(next.stability), utcOffset);
    return next;
}

} // namespace learning
