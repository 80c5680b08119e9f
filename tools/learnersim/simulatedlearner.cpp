/*
 * Produces synthetic review logs by simulating a learner, and writes and reads them as four-column
 * CSV. simulate runs two schedulers side by side: plan, with default settings, decides when each
 * question is due, while learner, built from the given weights, holds the memory state that
 * decides whether a review succeeds. Each simulated day reviews the due questions, skipping about
 * one in ten, then introduces newPerDay new ones, each right with chance one third. A wrong answer
 * is followed half the time by a Good review ten minutes later.
 */
#include "simulatedlearner.h"

#include <QDateTime>
#include <QFile>
#include <QTextStream>
#include <QTimeZone>

#include <cmath>
#include <optional>
#include <random>

namespace learnersim {

using learning::Grade;
using learning::LoggedReview;
using learning::Scheduler;
using learning::State;
using learning::Weights;

namespace {
// Seconds in a day.
constexpr qint64 kDay = 86400;
constexpr qint64 kStart = 1704103200; // 2024-01-01 10:00 UTC
} // namespace

Weights scaledLearner(double factor)
{
    // Scales the first four weights and w[11] by factor, and shifts w[8] by w[9] times ln(factor);
    // a factor of 1 leaves every weight unchanged, since ln 1 is 0.
    Weights w = learning::kDefaultWeights;
    for (int k = 0; k < 4; ++k)
        w[std::size_t(k)] *= factor;
    w[11] *= factor;
    w[8] += w[9] * std::log(factor);
    return w;
}

std::vector<LoggedReview> simulate(const Weights &truth, int markings, unsigned seed, int newPerDay)
{
    const Scheduler plan;
    learning::SchedulerSettings learnerSettings;
    learnerSettings.weights = truth;
    const Scheduler learner(learnerSettings);
    struct Question {
        State planned, memory;
    };
    std::vector<Question> questions;
    std::vector<LoggedReview> log;
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> chance(0, 1);
    // Days run until the log holds markings entries; a wrong answer's follow-up can push the log
    // one entry past that count.
    for (int day = 0; int(log.size()) < markings; ++day) {
        // Each day starts at the same clock time, and each marking then adds 60 seconds.
        qint64 now = kStart + day * kDay;
        auto mark = [&](int index, bool isNew) {
            Question &q = questions[std::size_t(index)];
            now += 60;
            bool right;
            qint32 elapsed = -1;
            if (isNew) {
                right = chance(random) < 1.0 / 3;
            } else {
                // Elapsed days are taken from the memory state before this review updates it; new
                // questions log -1.
                elapsed = Scheduler::loggedElapsedDays(q.memory, now, 0);
                // The outcome is drawn against the learner's retrievability, so the given weights
                // decide success while plan only decides timing.
                right = chance(random) <
                        learner.retrievability(q.memory, QDateTime::fromSecsSinceEpoch(now, QTimeZone::utc()));
            }
            const Grade grade = learning::gradeOf(right);
            // Records are numbered from 1, one per question.
            log.push_back({index + 1, now, grade, elapsed});
            q.memory = learner.review(isNew ? std::nullopt : std::optional(q.memory), grade, now, 0);
            q.planned = plan.review(isNew ? std::nullopt : std::optional(q.planned), grade, now, 0);
            if (!right && chance(random) < 0.5) {
                now += 600;
                // The relearning step is logged with 0 elapsed days.
                log.push_back({index + 1, now, Grade::Good, 0});
                q.memory = learner.review(q.memory, Grade::Good, now, 0);
                q.planned = plan.review(q.planned, Grade::Good, now, 0);
            }
        };
        // Counted before new questions are added, so questions introduced today are not also
        // reviewed as due today.
        const int known = int(questions.size());
        for (int i = 0; i < known && int(log.size()) < markings; ++i)
            if (questions[std::size_t(i)].planned.due <= now && chance(random) >= 0.1)
                mark(i, false);
        for (int i = 0; i < newPerDay && int(log.size()) < markings; ++i) {
            questions.push_back({});
            mark(int(questions.size()) - 1, true);
        }
    }
    return log;
}

bool writeLog(const QString &path, const std::vector<learning::LoggedReview> &log)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QTextStream out(&file);
    // readLog discards the first line, so this header must stay a single line.
    out << "record,time,grade,elapsed_days\n";
    for (const learning::LoggedReview &r : log)
        out << r.record << ',' << r.time << ',' << int(r.grade) << ',' << r.elapsedDays << '\n';
    out.flush();
    // Flushing first lets a failed write show up in the file's error state.
    return file.error() == QFile::NoError;
}

std::optional<std::vector<learning::LoggedReview>> readLog(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    std::vector<learning::LoggedReview> log;
    QTextStream in(&file);
    in.readLine(); // the header
    while (!in.atEnd()) {
        const QString line = in.readLine();
        if (line.isEmpty())
            continue;
        // Any line without exactly four fields, or with a field that is not an integer, makes the
        // whole read fail rather than being skipped.
        const QStringList fields = line.split(QLatin1Char(','));
        if (fields.size() != 4)
            return std::nullopt;
        bool ok[4];
        learning::LoggedReview r;
        r.record = fields[0].toInt(&ok[0]);
        r.time = fields[1].toLongLong(&ok[1]);
        r.grade = learning::Grade(fields[2].toInt(&ok[2]));
        r.elapsedDays = fields[3].toInt(&ok[3]);
        if (!(ok[0] && ok[1] && ok[2] && ok[3]))
            return std::nullopt;
        log.push_back(r);
    }
    return log;
}

} // namespace learnersim
