// Does today's review teach a whole bank with fewer answers than the old drills? A simulated
// learner answers a bank of 1,000 questions, 60 answers a day, once under each policy, with the
// same random seed and the same memory model:
// - today's review: each day the due list of the learning core first (most overdue first, at
//   most 60), then new questions in record order up to the day's 60; every answer goes through
//   the scheduler, as the exam window's marking does;
// - the old drills: each day the wrong-question practice of the whole book first (at most 60),
//   then a mock paper of random questions fills the day up to 60, and its wrong answers go into
//   the book once ("添加错题库"). Nothing takes a question out of the book: once it holds 60 (on
//   the fifth day with this seed), the learner drills those 60 every day and no other question
//   again, so the old drills never get 90 % of the bank known. (Taking out each question
//   answered right there, as "去除错题库" could, scores lower on every figure: the book then
//   keeps changing, and under this memory model drilling the same questions daily pays.)
// Papers are drawn by the core's own draws from a real bank file; time is a simulated clock.
//
// The learner's memory is not the scheduler's model: each question has a half-life h, and the
// chance of a right answer t days after its last answer is 2^(-t/h) (1 in 4 for a question never
// seen: a guess). A first right answer sets h to 1 day, each later right answer multiplies h by
// the question's own factor f (drawn once, between 1.5 and 3.5), a wrong answer sets h to half a
// day.
//
// Figures per policy: the bank's mean chance of recall and the share of questions known (recalled
// with 90 % or more) on day 30, the answers given until 90 % of the bank is first known, the known
// share on day 365, and the answers and days until 90 % known in a run of at most five years.
// The figures of day D are taken a day after the session of day D began, just before the next.
//
// In 30 days no policy can get 90 % of the bank known. Every answer lies at least 23 h 01 min
// (0.959 days) before the figures are taken, and 2^(-t/h) >= 0.9 needs h >= t / log2(1/0.9) =
// 6.58 t >= 6.31 days. A wrong answer sets h to 0.5 and a right one to 1 or to h * f <= 3.5 h, so
// after r right answers h <= 3.5^(r-1): a known question has had at least three right answers,
// and 900 of them at least 2,700 answers, more than the 1,800 of 30 days (with the drawn factors
// the cheapest 900 need 3,172 answers, all right). Taken right after each session instead, the
// figures would count that session's 60 questions as known (a wrong answer 59 minutes old is
// still recalled with 94 %), and the bound would be 60 + 840 * 3 = 2,580 answers: still too many.
//
// Then the in-memory speed of the learning core on 100,000 questions: one update after an answer,
// today's due list and the counts.
//
// Usage: bench_learning WORKDIR [--explore]   (prints "name: value unit" lines; --explore adds a
// developer's table of schedule settings and daily answer counts)
#include "bankstore.h"
#include "benchsupport.h"
#include "layout.h"
#include "paper/answerrules.h"
#include "paper/grading.h"
#include "paper/paperdraw.h"
#include "paper/reviewplan.h"
#include "paper/scheduler.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTimeZone>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>

namespace {

constexpr int kQuestions = 1000;
constexpr int kDays = 30;
constexpr int kYearDays = 365;
constexpr int kLongDays = 5 * 365; // the long run stops here when 90 % of the bank is not known by then
constexpr int kAnswersPerDay = 60;
constexpr unsigned kSeed = 20240601;
constexpr qint64 kDay = 86400;
constexpr double kRecallGoal = 0.9; // a question counts as known from this chance of recall on
constexpr double kBankGoal = 0.9;   // the share of the bank that must be known

// A failed draw or write of the bank would make every later figure meaningless.
void mustSucceed(bool ok, const char *what)
{
    if (!ok) {
        std::fprintf(stderr, "bench_learning: cannot %s\n", what);
        std::exit(1);
    }
}

// The evening session of day d (0-based), 20:00 in Beijing; one answer a minute.
QDateTime sessionStart(int day)
{
    return QDateTime(QDate(2024, 3, 1), QTime(20, 0), QTimeZone(8 * 3600)).addDays(day);
}

// The simulated learner (see the head of this file).
class Learner
{
public:
    explicit Learner(unsigned seed) : m_memory(kQuestions), m_answers(seed)
    {
        std::mt19937_64 factors(seed ^ 0x5eedf00dU);
        std::uniform_real_distribution<double> factor(1.5, 3.5);
        for (Memory &m : m_memory)
            m.factor = factor(factors);
    }

    double recall(int record, qint64 at) const
    {
        const Memory &m = m_memory[std::size_t(record - 1)];
        if (!m.seen)
            return 0.25;
        const double days = double(std::max<qint64>(at - m.last, 0)) / double(kDay);
        return std::exp2(-days / m.halfLife);
    }

    // Answers the question at `at`; true when right. The learner sees the right answer either way.
    bool answer(int record, qint64 at)
    {
        const bool right = std::uniform_real_distribution<double>(0.0, 1.0)(m_answers) < recall(record, at);
        Memory &m = m_memory[std::size_t(record - 1)];
        if (right)
            m.halfLife = m.everRight ? m.halfLife * m.factor : 1.0;
        else
            m.halfLife = 0.5;
        m.everRight = m.everRight || right;
        m.seen = true;
        m.last = at;
        return right;
    }

    struct Snapshot {
        double meanRecall = 0;
        double knownShare = 0;
    };
    Snapshot snapshot(qint64 at) const
    {
        Snapshot s;
        int known = 0;
        for (int r = 1; r <= kQuestions; ++r) {
            const double p = recall(r, at);
            s.meanRecall += p;
            known += p >= kRecallGoal ? 1 : 0;
        }
        s.meanRecall /= kQuestions;
        s.knownShare = double(known) / kQuestions;
        return s;
    }

private:
    struct Memory {
        bool seen = false;
        bool everRight = false;
        double halfLife = 0; // days
        double factor = 2.5;
        qint64 last = 0;
    };
    std::vector<Memory> m_memory;
    std::mt19937_64 m_answers;
};

struct Outcome {
    double recall30 = 0;   // on day 30
    double known30 = 0;    // on day 30
    double known365 = 0;   // on day 365
    long answers30 = 0;    // given in the first 30 days
    long answers = 0;      // given in all
    int days = 0;          // days played
    long answersTo90 = -1; // given until 90 % of the bank was first known; -1: not reached
    int daysTo90 = -1;     // days played until then
    bool reachedBy(int day) const { return daysTo90 >= 0 && daysTo90 <= day; }
};

// What a policy does with the learner day by day; the measurements are the same for both.
class Simulation
{
public:
    Simulation(BankStore &store, unsigned seed) : m_store(store), m_learner(seed) {}
    virtual ~Simulation() = default;
    Simulation &answersPerDay(int n)
    {
        m_perDay = n;
        return *this;
    }

    // Plays day after day until `capDays` days are played, or, once the figures of days 30 and
    // 365 are taken (as far as the cap allows), until 90 % of the bank is known.
    //
    // The figures of day D are taken just before the session of day D + 1, a day after the
    // session of day D began: what the learner brings to the next sitting. Taken right after a
    // session instead, the questions just answered would all count as known (a minute after an
    // answer even a wrong one is recalled with more than 99 %), which rewards what was answered
    // last.
    Outcome run(int capDays = kDays)
    {
        for (int day = 0;; ++day) {
            m_now = sessionStart(day);
            measure(day);
            if (day == kDays) {
                m_outcome.recall30 = m_last.meanRecall;
                m_outcome.known30 = m_last.knownShare;
                m_outcome.answers30 = m_outcome.answers;
            }
            if (day == kYearDays)
                m_outcome.known365 = m_last.knownShare;
            if (day >= capDays || (day >= std::min(kYearDays, capDays) && m_outcome.answersTo90 >= 0)) {
                m_outcome.days = day;
                return m_outcome;
            }
            playDay();
        }
    }

protected:
    virtual void playDay() = 0;

    // Answers the paper's questions 1..limit in order with immediate marking, as the practice
    // does; `marked` learns each verdict. Returns the answers given.
    template <typename Marked> int answerPaper(PaperState &paper, int limit, Marked marked)
    {
        const int count = std::min(paper.questionCount, limit);
        for (int k = 1; k <= count; ++k) {
            const int record = paper.questionRecords[k];
            const bool right = m_learner.answer(record, m_now.toSecsSinceEpoch());
            const QString &correct = paper.correctAnswers[k];
            paper.userAnswers[k] =
                right ? correct : (correct == QLatin1String("A") ? QStringLiteral("B") : QStringLiteral("A"));
            marked(k, record, answerrules::isCorrect(paper.userAnswers[k], correct));
            m_now = m_now.addSecs(60);
            ++m_outcome.answers;
        }
        return count;
    }

    BankStore &m_store;
    QDateTime m_now;
    int m_perDay = kAnswersPerDay;

private:
    void measure(int daysPlayed)
    {
        m_last = m_learner.snapshot(m_now.toSecsSinceEpoch());
        if (m_outcome.answersTo90 < 0 && m_last.knownShare >= kBankGoal) {
            m_outcome.answersTo90 = m_outcome.answers;
            m_outcome.daysTo90 = daysPlayed;
        }
    }

    Learner m_learner;
    Learner::Snapshot m_last;
    Outcome m_outcome;
};

// Today's review: the due list, then new questions in record order.
class TodaysReview : public Simulation
{
public:
    // newPerDay: at most this many new questions a day after the due ones.
    TodaysReview(BankStore &store, unsigned seed, const learning::SchedulerSettings &settings,
                 int newPerDay = kQuestions)
        : Simulation(store, seed), m_scheduler(settings), m_where(kQuestions + 1, -1), m_newPerDay(newPerDay)
    {
    }

private:
    void playDay() override
    {
        int answered = practise(learning::dueRecords(m_states, kQuestions, m_now, m_perDay));
        std::vector<int> fresh;
        for (; m_nextNew <= kQuestions && answered + int(fresh.size()) < m_perDay && int(fresh.size()) < m_newPerDay;
             ++m_nextNew)
            if (m_where[std::size_t(m_nextNew)] < 0)
                fresh.push_back(m_nextNew);
        answered += practise(fresh);
    }

    int practise(const std::vector<int> &records)
    {
        PaperState paper;
        if (paperdraw::drawListedPaper(m_store, paper, RunKind::ReviewPractice, records) == 0)
            return 0;
        return answerPaper(paper, m_perDay, [this](int, int record, bool right) {
            int &at = m_where[std::size_t(record)];
            std::optional<learning::State> previous;
            if (at >= 0)
                previous = m_states[std::size_t(at)].state;
            const learning::State next = m_scheduler.review(previous, learning::gradeOf(right), m_now);
            if (at < 0) {
                at = int(m_states.size());
                m_states.push_back({record, next});
            } else {
                m_states[std::size_t(at)].state = next;
            }
        });
    }

    learning::Scheduler m_scheduler;
    std::vector<learning::RecordState> m_states;
    std::vector<int> m_where; // record → its entry in m_states, -1 while never graded
    int m_nextNew = 1;
    int m_newPerDay;
};

// The old drills: the whole wrong-question book, then a mock paper up to the day's 60.
class OldDrills : public Simulation
{
public:
    OldDrills(BankStore &store, unsigned seed) : Simulation(store, seed), m_draw(seed + 1) {}

private:
    void playDay() override
    {
        int answered = 0;
        PaperState paper;
        if (paperdraw::drawWrongPaper(m_store, paper) > 0)
            answered = answerPaper(paper, m_perDay, [](int, int, bool) {});
        if (answered < m_perDay) {
            mustSucceed(paperdraw::drawRandomPaper(m_store, paper, RunKind::MockPractice, m_perDay - answered, m_draw), "draw a mock paper");
            answerPaper(paper, m_perDay, [](int, int, bool) {});
            // "添加错题库" once after the paper.
            mustSucceed(grading::raiseWrongCounts(m_store, paper, grading::positionsToRaise(paper)),
                        "add to the wrong-question book");
        }
    }

    paperdraw::Generator m_draw;
};

// The figures of the first 30 days: recall and known share on day 30, answers until 90 % known.
void printOutcome30(const char *policy, const Outcome &o)
{
    const std::string p = policy;
    bench::print(("learning.sim_recall_30d." + p).c_str(), 100.0 * o.recall30, "%");
    bench::print(("learning.sim_mastered_30d." + p).c_str(), 100.0 * o.known30, "%");
    if (o.reachedBy(kDays))
        bench::print(("learning.sim_answers_to_90." + p).c_str(), double(o.answersTo90), "answers", 0);
    else
        std::printf("learning.sim_answers_to_90.%s: not reached (%ld answers in %d days)\n", policy, o.answers30,
                    kDays);
}

// The figures of the long run: known share on day 365, answers and days until 90 % known.
void printOutcomeLong(const char *policy, const Outcome &o)
{
    const std::string p = policy;
    bench::print(("learning.sim_mastered_365d." + p).c_str(), 100.0 * o.known365, "%");
    if (o.answersTo90 >= 0) {
        bench::print(("learning.sim_answers_to_90_long." + p).c_str(), double(o.answersTo90), "answers", 0);
        bench::print(("learning.sim_days_to_90_long." + p).c_str(), double(o.daysTo90), "days", 0);
    } else {
        std::printf("learning.sim_answers_to_90_long.%s: not reached (%ld answers in %d days)\n", policy, o.answers,
                    o.days);
        std::printf("learning.sim_days_to_90_long.%s: not reached (%d days)\n", policy, o.days);
    }
}

// The ratio of the answers until 90 % known within `days` days (the goal is at most 0.70).
void printRatio(const char *name, const Outcome &review, const Outcome &drills, int days)
{
    const bool byReview = review.reachedBy(days);
    const bool byDrills = drills.reachedBy(days);
    if (byReview && byDrills && drills.answersTo90 > 0)
        bench::print(name, double(review.answersTo90) / double(drills.answersTo90),
                     "(today's review / old drills; goal <= 0.70)", 2);
    else if (byReview)
        std::printf("%s: the old drills never reach it in %d days; today's review does\n", name, days);
    else if (byDrills)
        std::printf("%s: today's review never reaches it in %d days; the old drills do\n", name, days);
    else
        std::printf("%s: neither reaches it in %d days\n", name, days);
    std::fflush(stdout);
}

// The in-memory part of the learning core on a bank of 100,000 graded questions: one update after
// an answer, and the paper and counts of today's study.
void measureCoreSpeed()
{
    constexpr int kBank = 100000;
    const learning::Scheduler scheduler;
    const QDateTime now = sessionStart(400);
    std::mt19937_64 random(kSeed);
    std::vector<learning::RecordState> states;
    states.reserve(kBank);
    for (int r = 1; r <= kBank; ++r) {
        // A bank a year into learning: last answers up to 60 days back, a few answers each.
        std::optional<learning::State> s;
        QDateTime at = now.addSecs(-qint64(std::uniform_int_distribution<int>(1, 60 * 86400)(random)));
        for (int n = std::uniform_int_distribution<int>(1, 4)(random); n > 0; --n) {
            s = scheduler.review(s, learning::gradeOf(random() % 4 != 0), at);
            at = at.addSecs(-kDay * std::uniform_int_distribution<int>(1, 5)(random));
        }
        states.push_back({r, *s});
    }
    std::shuffle(states.begin(), states.end(), random);

    std::vector<int> where(kBank + 1);
    for (int i = 0; i < kBank; ++i)
        where[std::size_t(states[std::size_t(i)].record)] = i;
    constexpr int kUpdates = 10000;
    auto updates = [&] {
        for (int i = 0; i < kUpdates; ++i) {
            learning::RecordState &entry = states[std::size_t(where[std::size_t(1 + (i * 7919) % kBank)])];
            entry.state = scheduler.review(entry.state, learning::gradeOf(i % 3 != 0), now);
        }
    };
    bench::print("learning.update_ms", bench::medianMs(5, {}, updates) / kUpdates, "ms", 4);

    // Today's study as "今日复习" builds it: the due questions, then the day's new ones from the
    // 10,000 records past the graded ones, at the most a user can ask for (some hundreds of the
    // graded ones were first answered today and use up part of it).
    constexpr int kNew = 10000;
    constexpr int kDailyNew = 500;
    std::vector<int> due;
    bench::print("learning.due_100k_ms", bench::medianMs(5, {}, [&] {
                     due = learning::todaysStudy(states, kBank + kNew, now, kBank + kNew, kDailyNew);
                 }), "ms");
    learning::ReviewCounts counts;
    bench::print("learning.counts_100k_ms", bench::medianMs(5, {}, [&] {
                     counts = learning::reviewCounts(states, kBank + kNew, now, kDailyNew);
                 }), "ms");
    if (due.empty() || counts.newToday < 1 || counts.due + counts.newToday != int(due.size()))
        std::fprintf(stderr, "bench_learning: due list and counts disagree (%zu, %d due, %d new)\n", due.size(),
                     counts.due, counts.newToday);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_learning WORKDIR\n");
        return 2;
    }
    QCoreApplication app(argc, argv);
    const QString runDir = QDir(QString::fromLocal8Bit(argv[1])).filePath(QStringLiteral("bench_learning"));
    QDir(runDir).removeRecursively();
    QDir().mkpath(layout::bankRoot(runDir));
    const QString bank = layout::bankPath(runDir, QString(), QStringLiteral("学习模拟"));
    BankStore store;
    if (bench::makeBank(bank, kQuestions).isEmpty() || !store.openBank(bank) || !paperdraw::resetWrongCounts(store)) {
        std::fprintf(stderr, "bench_learning: cannot make the bank in %s\n", qPrintable(runDir));
        return 1;
    }

    // One run per policy gives both horizons: its first 30 days are the 30-day run.
    QElapsedTimer clock;
    clock.start();
    const Outcome review = TodaysReview(store, kSeed, learning::SchedulerSettings{}).run(kLongDays);
    const Outcome drills = OldDrills(store, kSeed).run(kLongDays); // the review leaves the wrong counts at 0
    const qint64 simulationMs = clock.elapsed();
    printOutcome30("review", review);
    printOutcome30("drills", drills);
    printRatio("learning.sim_answers_ratio", review, drills, kDays);
    printOutcomeLong("review", review);
    printOutcomeLong("drills", drills);
    printRatio("learning.sim_answers_ratio_long", review, drills, kLongDays);
    bench::print("learning.sim_run_ms", double(simulationMs), "ms (both policies, both horizons)", 0);

    // A developer's look at the settings (not figures of the benchmark): desired retention and a
    // cap on new questions a day over the 30 days, then larger daily counts of answers.
    if (argc > 2 && QByteArray(argv[2]) == "--explore") {
        std::printf("# today's review, 60 answers a day: retention, new a day: recall and known on day 30 %%,"
                    " answers until 90 %% known (-1: not in 30 days; then in five years)\n");
        for (double retention : {0.8, 0.9, 0.95, 0.97}) {
            for (int newPerDay : {60, 20, 5}) {
                learning::SchedulerSettings settings;
                settings.desiredRetention = retention;
                const Outcome o = TodaysReview(store, kSeed, settings, newPerDay).run(kLongDays);
                std::printf("%.2f %2d: %5.1f %5.1f %ld %ld\n", retention, newPerDay, 100 * o.recall30, 100 * o.known30,
                            o.reachedBy(kDays) ? o.answersTo90 : -1, o.answersTo90);
            }
        }
        std::printf("# answers a day: known on day 30 %% and answers until 90 %% known for today's review at"
                    " 0.9 and 0.95, and the old drills\n");
        for (int perDay : {60, 120, 240, 480}) {
            learning::SchedulerSettings keen;
            keen.desiredRetention = 0.95;
            const Outcome r = TodaysReview(store, kSeed, {}).answersPerDay(perDay).run();
            const Outcome k = TodaysReview(store, kSeed, keen).answersPerDay(perDay).run();
            mustSucceed(paperdraw::resetWrongCounts(store), "empty the wrong-question book");
            const Outcome d = OldDrills(store, kSeed).answersPerDay(perDay).run();
            std::printf("%3d: %5.1f %ld | %5.1f %ld | %5.1f %ld\n", perDay, 100 * r.known30,
                        r.reachedBy(kDays) ? r.answersTo90 : -1, 100 * k.known30,
                        k.reachedBy(kDays) ? k.answersTo90 : -1, 100 * d.known30,
                        d.reachedBy(kDays) ? d.answersTo90 : -1);
        }
    }

    measureCoreSpeed();
    return 0;
}
