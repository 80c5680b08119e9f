#include "reviewplan.h"

#include <algorithm>

namespace learning {

namespace {

// Walks the usable states once: each record in range, first state only, valid. `visit` gets the
// record, its state and its effective due time. Returns which records it visited (by record).
template <typename Visit>
std::vector<bool> forEachUsable(const std::vector<RecordState> &states, int recordCount, const QDateTime &now, Visit visit)
{
    const qint64 nowSeconds = now.toSecsSinceEpoch();
    const int offset = now.offsetFromUtc();
    const qint64 tomorrow = reviewDayStart(reviewDay(nowSeconds, offset) + 1, offset);
    std::vector<bool> taken(std::size_t(std::max(recordCount, 0)) + 1, false);
    for (const RecordState &entry : states) {
        if (entry.record < 1 || entry.record > recordCount || taken[std::size_t(entry.record)])
            continue;
        if (!isValid(entry.state))
            continue;
        taken[std::size_t(entry.record)] = true;
        const qint64 due = entry.state.lastReview >= tomorrow ? std::min(entry.state.due, nowSeconds) : entry.state.due;
        visit(entry.record, entry.state, due <= nowSeconds, due);
    }
    return taken;
}

// The records a plan covers: the whole bank, or those listed (a chapter's).
class Scope
{
public:
    Scope(int recordCount, const std::vector<int> *within) : m_recordCount(std::max(recordCount, 0))
    {
        if (!within)
            return;
        m_listed.assign(std::size_t(m_recordCount) + 1, false);
        for (const int record : *within) {
            if (record >= 1 && record <= m_recordCount && !m_listed[std::size_t(record)]) {
                m_listed[std::size_t(record)] = true;
                ++m_size;
            }
        }
    }
    bool contains(int record) const { return m_listed.empty() || m_listed[std::size_t(record)]; }
    int size() const { return m_listed.empty() ? m_recordCount : m_size; }

private:
    int m_recordCount;
    std::vector<bool> m_listed; // empty for the whole bank
    int m_size = 0;
};

// reviewCounts within a scope; `graded`, when given, gets which records have a usable state.
ReviewCounts countWithin(const std::vector<RecordState> &states, int recordCount, const QDateTime &now, int dailyNew,
                         const Scope &scope, std::vector<bool> *graded = nullptr)
{
    ReviewCounts counts;
    int gradedInScope = 0;
    const int offset = now.offsetFromUtc();
    const qint64 today = reviewDay(now.toSecsSinceEpoch(), offset);
    const qint64 todayStart = reviewDayStart(today, offset);
    const qint64 tomorrowStart = reviewDayStart(today + 1, offset);
    const qint64 dayAfterTomorrow = reviewDayStart(today + 2, offset);
    std::vector<bool> visited = forEachUsable(states, recordCount, now, [&](int record, const State &state, bool isDue,
                                                                            qint64 when) {
        // The day's new questions are the learner's load, counted over the whole bank.
        if (state.reviews == 1 && state.lastReview >= todayStart && state.lastReview < tomorrowStart)
            ++counts.introducedToday;
        if (!scope.contains(record))
            return;
        ++gradedInScope;
        if (isDue)
            ++counts.due;
        else if (when < dayAfterTomorrow)
            ++counts.dueTomorrow;
        if (state.stability >= kMasteredStability)
            ++counts.mastered;
        else
            ++counts.learning;
    });
    counts.unseen = scope.size() - gradedInScope;
    counts.newToday = std::clamp(dailyNew - counts.introducedToday, 0, counts.unseen);
    if (graded)
        *graded = std::move(visited);
    return counts;
}

// dueRecords within a scope.
std::vector<int> dueWithin(const std::vector<RecordState> &states, int recordCount, const QDateTime &now, int cap,
                           const Scope &scope)
{
    if (cap < 1)
        return {};
    struct Due {
        qint64 when;
        int record;
        bool operator<(const Due &o) const { return when != o.when ? when < o.when : record < o.record; }
    };
    std::vector<Due> due;
    due.reserve(states.size());
    forEachUsable(states, recordCount, now, [&](int record, const State &, bool isDue, qint64 when) {
        if (isDue && scope.contains(record))
            due.push_back({when, record});
    });
    const auto keep = std::min(due.size(), std::size_t(cap));
    const auto last = due.begin() + std::ptrdiff_t(keep);
    if (last != due.end())
        std::nth_element(due.begin(), last, due.end());
    std::sort(due.begin(), last);
    std::vector<int> records;
    records.reserve(keep);
    for (std::size_t i = 0; i < keep; ++i)
        records.push_back(due[i].record);
    return records;
}

} // namespace

ReviewCounts reviewCounts(const std::vector<RecordState> &states, int recordCount, const QDateTime &now,
                          int dailyNew, const std::vector<int> *within)
{
    return countWithin(states, recordCount, now, dailyNew, Scope(recordCount, within));
}

std::vector<int> dueRecords(const std::vector<RecordState> &states, int recordCount, const QDateTime &now, int cap,
                            const std::vector<int> *within)
{
    return dueWithin(states, recordCount, now, cap, Scope(recordCount, within));
}

std::vector<int> todaysStudy(const std::vector<RecordState> &states, int recordCount, const QDateTime &now, int cap,
                             int dailyNew, const std::vector<int> *within)
{
    const Scope scope(recordCount, within);
    std::vector<int> records = dueWithin(states, recordCount, now, cap, scope);
    std::vector<bool> graded;
    const int room =
        std::min(cap - int(records.size()), countWithin(states, recordCount, now, dailyNew, scope, &graded).newToday);
    if (room <= 0)
        return records;
    int added = 0;
    for (int record = 1; record <= recordCount && added < room; ++record) {
        if (!graded[std::size_t(record)] && scope.contains(record)) {
            records.push_back(record);
            ++added;
        }
    }
    return records;
}

std::vector<int> dueForecast(const std::vector<RecordState> &states, int recordCount, const QDateTime &now, int days)
{
    std::vector<int> counts(std::size_t(std::max(days, 0)), 0);
    if (counts.empty())
        return counts;
    const int offset = now.offsetFromUtc();
    const qint64 tomorrow = reviewDay(now.toSecsSinceEpoch(), offset) + 1;
    forEachUsable(states, recordCount, now, [&](int, const State &, bool isDue, qint64 when) {
        if (isDue)
            return;
        const qint64 index = std::max<qint64>(reviewDay(when, offset) - tomorrow, 0);
        if (index < qint64(counts.size()))
            ++counts[std::size_t(index)];
    });
    return counts;
}

QDate reviewDate(qint64 day)
{
    return QDate(1970, 1, 1).addDays(day);
}

QString countsLine(const ReviewCounts &counts)
{
    return QStringLiteral("今日到期：%1题 · 今日新题：%2题 · 已掌握：%3题 · 学习中：%4题 · 未练习：%5题")
        .arg(counts.due)
        .arg(counts.newToday)
        .arg(counts.mastered)
        .arg(counts.learning)
        .arg(counts.unseen);
}

QString forecastLine(const ReviewCounts &counts)
{
    return QStringLiteral("明日到期：%1题").arg(counts.dueTomorrow);
}

} // namespace learning
