// Does today's review teach a whole bank with fewer answers than the old drills? A simulated
// learner answers a bank of 1,000 questions for 30 days, 60 answers a day, once under each policy,
// with the same random seed and the same memory model:
// - today's review: each day the due list of the learning core first (most overdue first, at
//   most 60), then new questions in record order up to the day's 60; every answer goes through
//   the scheduler, as the exam window's marking does;
// - the old drills: each day the wrong-question practice of the whole book first (at most 60),
//   then a mock paper of random questions fills the day up to 60, and its wrong answers go into
//   the book once ("添加错题库"). Nothing takes a question out of the book: once it holds 60, the
//   learner drills those 60 every day. (Taking out each question answered right there, as
//   "去除错题库" could, scores lower on every figure: the book then keeps changing, and under
//   this memory model drilling the same questions daily pays.)
// Papers are drawn by the core's own draws from a real bank file; time is a simulated clock.
//
// The learner's memory is not the scheduler's model: each question has a half-life h, and the
// chance of a right answer t days after its last answer is 2^(-t/h) (1 in 4 for a question never
// seen: a guess). A first right answer sets h to 1 day, each later right answer multiplies h by
// the question's own factor (drawn once, between 1.5 and 3.5), a wrong answer sets h to half a
// day.
//
// Figures per policy, taken just before each day's session and once more a day after the 30th
// session began: the bank's mean chance of recall, the share of questions recalled with 90 % or
// more, and the answers given until 90 % of the bank first reached that share. 30 days of 60
// answers are too few for that under this memory model whatever the policy (a question needs three
// right answers at the very least, most need four or five, before it is recalled with 90 % a day
// later: more than 1,800 for 900 questions), so today's review also runs on until it gets there. Then the
// in-memory speed of the learning core on 100,000 questions: one update after an answer, today's
// due list and the counts.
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
#include <QTimeZone>

#include <cmath>
#include <cstdio>
#include <optional>
#include <random>
#include <string>

namespace {

constexpr int kQuestions = 1000;
constexpr int kDays = 30;
constexpr int kAnswersPerDay = 60;
constexpr unsigned kSeed = 20240601;
constexpr qint64 kDay = 86400;
constexpr double kRecallGoal = 0.9; // a question counts as known from this chance of recall on
constexpr double kBankGoal = 0.9;   // the share of the bank that must be known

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
    double recall30 = 0;
    double known30 = 0;
    long answers = 0;
    long answersTo90 = -1; // -1: not reached
};

// What a policy does with the learner over the 30 days; the measurements are the same for both.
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

    // Plays `days` days; with `untilReached`, goes on past them until 90 % of the bank is known.
    Outcome run(int days = kDays, bool untilReached = false)
    {
        for (int day = 0;; ++day) {
            m_now = sessionStart(day);
            measure();
            if (day == days) {
                m_outcome.recall30 = m_last.meanRecall;
                m_outcome.known30 = m_last.knownShare;
            }
            if (day >= days && (!untilReached || m_outcome.answersTo90 >= 0 || day >= 10 * 365))
                return m_outcome;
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
    void measure()
    {
        m_last = m_learner.snapshot(m_now.toSecsSinceEpoch());
        if (m_outcome.answersTo90 < 0 && m_last.knownShare >= kBankGoal)
            m_outcome.answersTo90 = m_outcome.answers;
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
        if (paperdraw::drawListedPaper(m_store, paper, records) == 0)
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
            paperdraw::drawRandomPaper(m_store, paper, m_perDay - answered, m_draw);
            answerPaper(paper, m_perDay, [](int, int, bool) {});
            // "添加错题库" once after the paper.
            grading::raiseWrongCounts(m_store, paper, grading::positionsToRaise(paper));
        }
    }

    paperdraw::Generator m_draw;
};

void printOutcome(const char *policy, const Outcome &o)
{
    const std::string p = policy;
    bench::print(("learning.sim_recall_30d." + p).c_str(), 100.0 * o.recall30, "%");
    bench::print(("learning.sim_mastered_30d." + p).c_str(), 100.0 * o.known30, "%");
    if (o.answersTo90 >= 0)
        bench::print(("learning.sim_answers_to_90." + p).c_str(), double(o.answersTo90), "answers", 0);
    else
        std::printf("learning.sim_answers_to_90.%s: not reached (%ld answers in %d days)\n", policy, o.answers, kDays);
}

void printRatio(const Outcome &review, const Outcome &drills)
{
    if (review.answersTo90 >= 0 && drills.answersTo90 > 0)
        bench::print("learning.sim_answers_ratio", double(review.answersTo90) / double(drills.answersTo90),
                     "(today's review / old drills; goal <= 0.70)", 2);
    else if (review.answersTo90 >= 0)
        std::printf("learning.sim_answers_ratio: old drills never reach it; today's review does\n");
    else if (drills.answersTo90 >= 0)
        std::printf("learning.sim_answers_ratio: today's review never reaches it; the old drills do\n");
    else
        std::printf("learning.sim_answers_ratio: neither reaches it in %d days\n", kDays);
    std::fflush(stdout);
}

// The in-memory part of the learning core on a bank of 100,000 questions, every one graded:
// one update after an answer, and the due list and counts of today's review.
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

    std::vector<int> due;
    bench::print("learning.due_100k_ms",
                 bench::medianMs(5, {}, [&] { due = learning::dueRecords(states, kBank, now, kBank); }), "ms");
    learning::ReviewCounts counts;
    bench::print("learning.counts_100k_ms",
                 bench::medianMs(5, {}, [&] { counts = learning::reviewCounts(states, kBank, now); }), "ms");
    if (due.empty() || counts.due != int(due.size()))
        std::fprintf(stderr, "bench_learning: due list and counts disagree\n");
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

    const Outcome review = TodaysReview(store, kSeed, learning::SchedulerSettings{}).run();
    const Outcome drills = OldDrills(store, kSeed).run(); // the review leaves the wrong counts at 0
    printOutcome("review", review);
    printOutcome("drills", drills);
    printRatio(review, drills);
    // Where 30 days are too few for either policy, how long today's review takes to get there.
    const Outcome longer = TodaysReview(store, kSeed, learning::SchedulerSettings{}).run(kDays, true);
    if (longer.answersTo90 >= 0)
        std::printf("learning.sim_answers_to_90_unlimited.review: %ld answers (day %ld)\n", longer.answersTo90,
                    longer.answersTo90 / kAnswersPerDay + 1);
    else
        std::printf("learning.sim_answers_to_90_unlimited.review: not reached in ten years\n");

    // A developer's look at the settings (not figures of the benchmark): desired retention and a
    // cap on new questions a day over the 30 days, then larger daily counts of answers.
    if (argc > 2 && QByteArray(argv[2]) == "--explore") {
        std::printf("# today's review, 60 answers a day: retention, new a day: recall and known on day 30 %%,"
                    " answers until 90 %% known (-1: not in 30 days; then without the 30-day limit)\n");
        for (double retention : {0.8, 0.9, 0.95, 0.97}) {
            for (int newPerDay : {60, 20, 5}) {
                learning::SchedulerSettings settings;
                settings.desiredRetention = retention;
                const Outcome o = TodaysReview(store, kSeed, settings, newPerDay).run();
                const Outcome longer = TodaysReview(store, kSeed, settings, newPerDay).run(kDays, true);
                std::printf("%.2f %2d: %5.1f %5.1f %ld %ld\n", retention, newPerDay, 100 * o.recall30, 100 * o.known30,
                            o.answersTo90, longer.answersTo90);
            }
        }
        std::printf("# answers a day: known on day 30 %% and answers until 90 %% known for today's review at"
                    " 0.9 and 0.95, and the old drills\n");
        for (int perDay : {60, 120, 240, 480}) {
            learning::SchedulerSettings keen;
            keen.desiredRetention = 0.95;
            const Outcome r = TodaysReview(store, kSeed, {}).answersPerDay(perDay).run();
            const Outcome k = TodaysReview(store, kSeed, keen).answersPerDay(perDay).run();
            paperdraw::resetWrongCounts(store);
            const Outcome d = OldDrills(store, kSeed).answersPerDay(perDay).run();
            std::printf("%3d: %5.1f %ld | %5.1f %ld | %5.1f %ld\n", perDay, 100 * r.known30, r.answersTo90,
                        100 * k.known30, k.answersTo90, 100 * d.known30, d.answersTo90);
        }
    }

    measureCoreSpeed();
    return 0;
}
