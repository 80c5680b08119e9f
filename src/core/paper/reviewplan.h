#pragma once
// Today's study of one bank, from the learning states of its questions: the questions due (most
// overdue first), then up to the day's number of questions never practised, and the counts of
// the set-up window's "今日复习" line. Plain functions over
// the states the store has read, with `now` handed in by the caller's clock seam; nothing here
// touches the bank file, so the window and the learning simulation use the same code.
//
// Use: read the bank's states (record number and state, only for questions graded at least once)
// and its record count, then reviewCounts() for the line, todaysStudy() for the paper of
// "今日复习" (capped at the question count typed in the set-up window) and dueForecast() for the
// history window's chart of the coming days.
#include "scheduler.h"

#include <QDateTime>
#include <QString>

#include <vector>

namespace learning {

// One graded question of a bank.
struct RecordState {
    int record = 0; // 1-based record number
    State state;
};

struct ReviewCounts {
    int due = 0;      // graded questions due today (they are also counted below)
    int mastered = 0; // graded questions with stability of kMasteredStability days or more
    int learning = 0; // graded questions below that
    int unseen = 0;   // questions never graded
    int dueTomorrow = 0; // graded questions not due today whose due time comes on the next review day
    int introducedToday = 0; // graded questions first graded on today's review day
    int newToday = 0;        // questions never graded that today's study still brings in
    friend bool operator==(const ReviewCounts &, const ReviewCounts &) = default;
};

// A question is due when its due time has come. A question whose last review lies on a later
// review day than `now` (the clock was set back after it was answered) is due as well: its times
// cannot be trusted, and waiting for them would hide it, perhaps for years.
//
// The states may come in any order. A record outside 1..recordCount, the second state of a record
// and a state isValid refuses are left out (the record counts as never graded).
//
// `dailyNew` is the number of new questions a day's study brings in; those first graded today, in
// any run, count against it. A question graded once and only today counts as introduced today;
// one graded twice today (a mock practice after the day's study) no longer can be told apart, and
// leaves room for one more.
//
// `within`, when given, lists the records of the chapter the study is restricted to: only they are
// counted and drawn, but the questions first graded today anywhere in the bank count against the
// day's new ones (they are the learner's load of the day, whatever chapter they came from).
ReviewCounts reviewCounts(const std::vector<RecordState> &states, int recordCount, const QDateTime &now,
                          int dailyNew = 0, const std::vector<int> *within = nullptr);

// The due records, most overdue first (earliest due time; a question due for the clock reason
// above as one due now; equal times in record order), at most `cap` of them (none for a cap
// below 1).
std::vector<int> dueRecords(const std::vector<RecordState> &states, int recordCount, const QDateTime &now, int cap,
                            const std::vector<int> *within = nullptr);

// The paper of a day's study: the due records as dueRecords() orders them, then the questions
// never graded in record order, as many as reviewCounts(…, dailyNew).newToday allows; at most
// `cap` in all.
std::vector<int> todaysStudy(const std::vector<RecordState> &states, int recordCount, const QDateTime &now, int cap,
                             int dailyNew, const std::vector<int> *within = nullptr);

// The coming review days of the history window's forecast: element i counts the graded questions
// not due now whose due time falls on the review day today + 1 + i, so element 0 is always
// reviewCounts().dueTomorrow (a due time later today, which no schedule sets but an old clock or
// another UTC offset may leave, counts with tomorrow's there as well). Questions due later than
// `days` days on are left out; no days for `days` below 1.
std::vector<int> dueForecast(const std::vector<RecordState> &states, int recordCount, const QDateTime &now, int days);
// The calendar date a review day is named by (its 04:00 start lies on it).
QDate reviewDate(qint64 day);

// "今日到期：N题 · 今日新题：K题 · 已掌握：M题 · 学习中：L题 · 未练习：U题".
QString countsLine(const ReviewCounts &counts);
// "明日到期：N题": what the next review day brings beyond today's.
QString forecastLine(const ReviewCounts &counts);

} // namespace learning
