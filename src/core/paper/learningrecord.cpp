#include "paper/learningrecord.h"

#include "bankstore.h"
#include "learningstore.h"
#include "paper/grading.h"
#include "paper/paperdraw.h"
#include "paper/parameterfit.h"
#include "paper/scheduler.h"
#include "paper/scheduletuning.h"
#include "reviewlogstore.h"

#include <algorithm>

#include <unordered_set>

namespace learningrecord {

namespace {

learning::State stateOf(const learningstore::Row &row)
{
    return {row.stability, row.difficulty, row.due, row.lastReview, row.reviews, row.lapses};
}

learningstore::Row rowOf(int record, const learning::State &s)
{
    return {record, s.stability, s.difficulty, s.due, s.lastReview, s.reviews, s.lapses};
}

QString damagedText() { return QStringLiteral("题库文件已损坏：学习记录中有无效的数据"); }

// The store's reason for a failed read, damage of the learning record named as such.
QString readFailure(const BankStore &store)
{
    return store.lastError() == StoreError::DamagedValue ? damagedText() : store.lastErrorText();
}

Saved saved(bool done, const BankStore &store)
{
    return done ? Saved{true, QString()} : Saved{false, saveFailedMessage(store)};
}

// The state an answer builds on: none for a question never graded, and none for one whose stored
// values are damaged (the answer starts it afresh and so mends it). False when it cannot be read.
bool previousState(BankStore &store, int record, std::optional<learning::State> &previous)
{
    std::optional<learningstore::Row> row;
    if (!learningstore::readOne(store, record, row)) {
        if (store.lastError() != StoreError::DamagedValue)
            return false;
        row.reset();
    }
    previous.reset();
    if (row)
        previous = stateOf(*row);
    return true;
}

} // namespace

QString saveFailedMessage(const BankStore &store)
{
    const QString reason = store.lastErrorText();
    return QStringLiteral("保存学习记录出错！") + (reason.isEmpty() ? QString() : QStringLiteral("\r\n") + reason);
}

learning::SchedulerSettings scheduleOf(BankStore &store, double desiredRetention)
{
    learning::SchedulerSettings settings;
    settings.desiredRetention = desiredRetention;
    if (const std::optional<learning::Weights> fitted = scheduletuning::fittedWeights(store))
        settings.weights = *fitted;
    return settings;
}

Saved recordAnswer(BankStore &store, int record, bool right, const QDateTime &now,
                   const learning::SchedulerSettings &schedule)
{
    return recordAnswers(store, {{record, right}}, now, schedule);
}

std::vector<Answer> answersOf(const PaperState &paper)
{
    const grading::PaperGrade grade = grading::gradePaper(paper);
    std::vector<Answer> answers;
    std::unordered_set<int> seen;
    for (int position = 1; position <= int(grade.positions.size()); ++position) {
        const grading::PositionGrade &g = grade.positions[std::size_t(position - 1)];
        const int record = grading::recordAt(paper, position);
        if (g.answered && record >= 1 && seen.insert(record).second)
            answers.push_back({record, g.right});
    }
    return answers;
}

Saved recordHandIn(BankStore &store, const PaperState &paper, const QDateTime &now,
                   const learning::SchedulerSettings &schedule)
{
    return recordAnswers(store, answersOf(paper), now, schedule);
}

Saved recordAnswers(BankStore &store, const std::vector<Answer> &answers, const QDateTime &now,
                    const learning::SchedulerSettings &schedule)
{
    if (answers.empty())
        return {true, QString()};
    const learning::Scheduler scheduler(schedule);
    const qint64 seconds = now.toSecsSinceEpoch();
    const int offset = now.offsetFromUtc();
    std::vector<learningstore::Row> rows;
    std::vector<reviewlogstore::Entry> entries;
    rows.reserve(answers.size());
    entries.reserve(answers.size());
    for (const Answer &a : answers) {
        std::optional<learning::State> previous;
        if (!previousState(store, a.record, previous))
            return saved(false, store);
        const learning::Grade grade = learning::gradeOf(a.right);
        rows.push_back(rowOf(a.record, scheduler.review(previous, grade, now)));
        entries.push_back(
            {a.record, seconds, int(grade), learning::Scheduler::loggedElapsedDays(previous, seconds, offset)});
    }
    return saved(learningstore::writeMarked(store, rows, entries), store);
}

States readStates(BankStore &store)
{
    States result;
    const std::optional<std::vector<learningstore::Row>> rows = learningstore::readAll(store);
    if (!rows) {
        result.error = readFailure(store);
        return result;
    }
    result.states.reserve(rows->size());
    for (const learningstore::Row &row : *rows) {
        const learning::State state = stateOf(row);
        if (!learning::isValid(state)) {
            result.states.clear();
            result.error = damagedText();
            return result;
        }
        result.states.push_back({row.record, state});
    }
    return result;
}

std::optional<bool> isStarred(BankStore &store, int record) { return learningstore::isStarred(store, record); }

Saved setStarred(BankStore &store, int record, bool starred)
{
    if (learningstore::setStarred(store, record, starred))
        return {true, QString()};
    // A star is no learning record to the user: say what did not happen.
    const QString reason = store.lastErrorText();
    return {false, (starred ? QStringLiteral("收藏失败！") : QStringLiteral("取消收藏失败！")) +
                       (reason.isEmpty() ? QString() : QStringLiteral("\r\n") + reason)};
}

std::optional<std::vector<int>> starredRecords(BankStore &store) { return learningstore::starred(store); }

std::optional<int> masteredForHistory(BankStore &store)
{
    if (!learningstore::holdsRecord(store))
        return std::nullopt;
    return learningstore::countWithStability(store, learning::kMasteredStability);
}

namespace {

// A practice of the listed records in their order, marked at once.
Drawn drawPracticeOf(BankStore &store, PaperState &paper, RunKind kind, const std::vector<int> &records)
{
    Drawn drawn;
    const std::optional<int> k = paperdraw::drawListedPaper(store, paper, kind, records);
    if (!k) {
        drawn.error = store.lastErrorText();
        return drawn;
    }
    drawn.count = *k;
    return drawn;
}

} // namespace

Drawn drawStarredPaper(BankStore &store, PaperState &paper)
{
    const std::optional<std::vector<int>> stars = learningstore::starred(store);
    if (!stars) {
        Drawn drawn;
        drawn.error = readFailure(store);
        return drawn;
    }
    return drawPracticeOf(store, paper, RunKind::StarredPractice, *stars);
}

Drawn drawReviewPaper(BankStore &store, PaperState &paper, const QDateTime &now, int cap, int dailyNew,
                      const std::vector<int> *within)
{
    const States read = readStates(store);
    if (!read.ok()) {
        Drawn drawn;
        drawn.error = read.error;
        return drawn;
    }
    return drawPracticeOf(store, paper, RunKind::ReviewPractice,
                          learning::todaysStudy(read.states, store.recordCount(), now, cap, dailyNew, within));
}

QString noStarsMessage() { return QStringLiteral("还没有收藏的题目！"); }
QString nothingDueMessage() { return QStringLiteral("今天没有需要复习的题目！"); }

QString starCountLine(int count) { return QStringLiteral("收藏：") + QString::number(count) + QStringLiteral("题"); }

} // namespace learningrecord
