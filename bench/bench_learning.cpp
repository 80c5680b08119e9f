// Does the learning schedule teach a whole bank with fewer answers than the old drills, and does
// fitting its parameters to the learner's own answers pay? Simulated learners answer a bank of
// 1,000 questions, at most 60 answers a day in one evening session (20:00, one answer a minute),
// for two years (730 days). Each learner meets three policies, with the same seed for all three:
// - drills: the old drills. Each day the wrong-question practice of the whole book first (at most
//   60), then a mock paper of random questions fills the day up to 60, and its wrong answers go
//   into the book once ("添加错题库"). Nothing takes a question out of the book, so once it holds
//   60 the learner drills those 60 every day and no other question again.
// - default: today's study as "今日复习" builds it: learning::todaysStudy with the paper capped at
//   60 and the default 20 new questions a day (dailynew::kDefault), every answer marked at once
//   and scheduled with the default parameters. Nothing fills the rest of the day: a second
//   "今日复习" the same day brings nothing (every question answered today is due on a later day,
//   and the day's new ones are used up), so a day has 60 answers only while 40 or more are due.
// - fitted: the same, with every marking appended to a review log as the bank keeps it
//   (learning::LoggedReview). Once the log holds kMinFitReviews usable reviews (markings on a
//   later review day than the question's previous one) it is fitted with learning::fitWeights,
//   and again after every further kRefitEvery markings. The latest fit's weights schedule every
//   later answer when it says it predicts the log better than the defaults; otherwise the defaults
//   do. States already scheduled keep their due days, as in the program.
// Papers are drawn by the core's own draws from a real bank file; time is a simulated clock.
//
// The learners. None is the scheduler with its own parameters; each keeps its own memory of every
// question, and its own chance of recall at each answer decides right or wrong. A question never
// answered is a guess, right with 1/4. The learner sees the right answer after every answer.
// - average: FSRS-6's memory model with its default parameters w0..w20, every question with its
//   own difficulty offset e drawn once (normal, mean 0, deviation 1). The first answer (the guess,
//   grade G = 3 when right, 1 when wrong) sets stability S = w[G-1] and difficulty
//   D = clamp(w4 - exp(w5 (G - 1)) + 1 + e, 1, 10). Later, t days (real time) after the last answer
//   the chance of a right answer is R = (1 + F t / (k S))^(-w20) with F = 0.9^(-1/w20) - 1 and
//   k = 1, and the answer (G = 3 right, 1 wrong) moves the memory by FSRS-6's formulas with that R:
//   on the review day of the last answer S <- S exp(w17 (G - 3 + w18)) S^(-w19), never lower when
//   right; on a later day, right: S <- S (1 + exp(w8) (11 - D) S^(-w9) (exp(w10 (1 - R)) - 1)),
//   wrong: S <- min(w11 D^(-w12) ((S + 1)^w13 - 1) exp(w14 (1 - R)), S / exp(w17 w18)); then
//   D <- clamp(w7 (w4 - exp(3 w5) + 1 + e) + (1 - w7) (D - w6 (G - 3) (10 - D) / 9), 1, 10), and S
//   is held within 0.001..36500.
// - forgetful: the same with k = 0.3 (its curve's stability is 0.3 S); strong: k = 2.
// - halflife: each question has a half-life h, and the chance of a right answer t days after its
//   last answer is 2^(-t/h). A first right answer sets h to 1 day, each later right answer
//   multiplies h by the question's own factor f (drawn once, between 1.5 and 3.5), a wrong answer
//   sets h to half a day. This memory has no spacing effect (a right answer grows h alike whenever
//   it comes) and forgets a new question within a day, so no schedule of whole days does well on
//   it; its figures carry no goal.
//
// Figures per learner and policy, by the learner's own memory at the start of each day's session
// (a day after the previous one began), a question counting as known while its chance of recall
// is 90 % or more:
// - learning.sim_answers_to_90.<learner>.<policy>: the answers given until 90 % of the bank is
//   known at the start of a day; "not reached" when it is not within the two years;
// - learning.sim_known_90d.<learner>.<policy>: the share known at the start of day 90 (after 90
//   days of sessions);
// - learning.sim_ratio_fitted_drills.<learner> and learning.sim_ratio_fitted_default.<learner>:
//   the fitted policy's answers until 90 % known over the drills' and over the default's. Where the
//   denominator never gets there, it counts as the two years' 43,800 answers, and the line says so.
// Goals (figures, not tests): fitted / drills at most 0.5 for average, forgetful and strong;
// fitted / default at most 0.7 for forgetful and at most 1.05 for average and strong.
// learning.sim_fits.<learner> says how often the fitted policy fitted, how often the fit was used,
// and the time the fits took; learning.sim_run_ms the whole simulation's time (the learners run on
// two threads, each with a bank file of its own).
//
// Then the in-memory speed of the learning core on 100,000 questions: one update after an answer,
// today's due list and the counts.
//
// Usage: bench_learning WORKDIR [--write-logs DIR]   (prints "name: value unit" lines;
// --write-logs writes the review log of each learner's default and fitted policy to
// DIR/<learner>-<policy>.csv as learnersim::writeLog writes a log: the logs a check of the fitting
// replays)
#include "bankstore.h"
#include "benchsupport.h"
#include "layout.h"
#include "paper/answerrules.h"
#include "paper/dailynew.h"
#include "paper/grading.h"
#include "paper/paperdraw.h"
#include "paper/parameterfit.h"
#include "paper/reviewplan.h"
#include "paper/scheduler.h"
#include "simulatedlearner.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTimeZone>

#include <array>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>

namespace {

constexpr int kQuestions = 1000;
constexpr int kDays = 730;     // two years
constexpr int kKnownDay = 90;  // the day of the known share
constexpr int kAnswersPerDay = 60;
constexpr long kAllAnswers = long(kDays) * kAnswersPerDay; // 43,800: a ratio's stand-in for "never"
constexpr unsigned kSeed = 20240601;
constexpr qint64 kDay = 86400;
constexpr int kUtcOffset = 8 * 3600;
constexpr double kGuess = 0.25;     // the chance of a right answer to a question never answered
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
    return QDateTime(QDate(2024, 3, 1), QTime(20, 0), QTimeZone(kUtcOffset)).addDays(day);
}

// A simulated learner's memory of the bank (see the head of this file).
class Learner
{
public:
    virtual ~Learner() = default;
    // The chance of a right answer to the question at `at`.
    virtual double recall(int record, qint64 at) const = 0;
    // Answers the question at `at`; true when right. The learner sees the right answer either way.
    virtual bool answer(int record, qint64 at) = 0;

    double knownShare(qint64 at) const
    {
        int known = 0;
        for (int r = 1; r <= kQuestions; ++r)
            known += recall(r, at) >= kRecallGoal ? 1 : 0;
        return double(known) / kQuestions;
    }
};

class HalfLifeLearner : public Learner
{
public:
    explicit HalfLifeLearner(unsigned seed) : m_memory(kQuestions), m_answers(seed)
    {
        std::mt19937_64 factors(seed ^ 0x5eedf00dU);
        std::uniform_real_distribution<double> factor(1.5, 3.5);
        for (Memory &m : m_memory)
            m.factor = factor(factors);
    }

    double recall(int record, qint64 at) const override
    {
        const Memory &m = m_memory[std::size_t(record - 1)];
        if (!m.seen)
            return kGuess;
        const double days = double(std::max<qint64>(at - m.last, 0)) / double(kDay);
        return std::exp2(-days / m.halfLife);
    }

    bool answer(int record, qint64 at) override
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

// FSRS-6's memory with the default parameters, written here apart from the scheduler so that the
// learner and the schedule share no code; `curveScale` is k.
class FsrsLearner : public Learner
{
public:
    FsrsLearner(unsigned seed, double curveScale) : m_memory(kQuestions), m_answers(seed), m_curveScale(curveScale)
    {
        std::mt19937_64 offsets(seed ^ 0xd1ff1c17U);
        std::normal_distribution<double> offset(0.0, 1.0);
        for (Memory &m : m_memory)
            m.offset = offset(offsets);
    }

    double recall(int record, qint64 at) const override
    {
        const Memory &m = m_memory[std::size_t(record - 1)];
        if (!m.seen)
            return kGuess;
        const double days = double(std::max<qint64>(at - m.last, 0)) / double(kDay);
        return std::pow(1.0 + kFactor * days / (m_curveScale * m.stability), -w[20]);
    }

    bool answer(int record, qint64 at) override
    {
        const double r = recall(record, at);
        const bool right = std::uniform_real_distribution<double>(0.0, 1.0)(m_answers) < r;
        const double g = right ? 3 : 1;
        Memory &m = m_memory[std::size_t(record - 1)];
        if (!m.seen) {
            m.stability = w[right ? 2 : 0];
            m.difficulty = std::clamp(initialDifficulty(g) + m.offset, 1.0, 10.0);
        } else {
            const double s = m.stability;
            const double d = m.difficulty;
            if (learning::reviewDay(at, kUtcOffset) == learning::reviewDay(m.last, kUtcOffset)) {
                const double growth = std::exp(w[17] * (g - 3 + w[18])) * std::pow(s, -w[19]);
                m.stability = s * (right ? std::max(growth, 1.0) : growth);
            } else if (right) {
                m.stability =
                    s * (1 + std::exp(w[8]) * (11 - d) * std::pow(s, -w[9]) * (std::exp(w[10] * (1 - r)) - 1));
            } else {
                m.stability = std::min(w[11] * std::pow(d, -w[12]) * (std::pow(s + 1, w[13]) - 1) *
                                           std::exp(w[14] * (1 - r)),
                                       s / std::exp(w[17] * w[18]));
            }
            const double moved = d - w[6] * (g - 3) * (10 - d) / 9;
            m.difficulty = std::clamp(w[7] * (initialDifficulty(4) + m.offset) + (1 - w[7]) * moved, 1.0, 10.0);
        }
        m.stability = std::clamp(m.stability, 0.001, 36500.0);
        m.seen = true;
        m.last = at;
        return right;
    }

private:
    static constexpr const std::array<double, 21> &w = learning::kDefaultWeights;
    static inline const double kFactor = std::pow(0.9, -1.0 / learning::kDefaultWeights[20]) - 1;

    static double initialDifficulty(double g) { return w[4] - std::exp(w[5] * (g - 1)) + 1; }

    struct Memory {
        bool seen = false;
        double stability = 0;  // days
        double difficulty = 0; // 1..10
        double offset = 0;     // the question's own difficulty against the default
        qint64 last = 0;
    };
    std::vector<Memory> m_memory;
    std::mt19937_64 m_answers;
    double m_curveScale;
};

enum class LearnerKind { Average, Forgetful, Strong, HalfLife };
constexpr std::array<LearnerKind, 4> kLearners = {LearnerKind::Average, LearnerKind::Forgetful, LearnerKind::Strong,
                                                  LearnerKind::HalfLife};

const char *learnerName(LearnerKind kind)
{
    switch (kind) {
    case LearnerKind::Average:
        return "average";
    case LearnerKind::Forgetful:
        return "forgetful";
    case LearnerKind::Strong:
        return "strong";
    case LearnerKind::HalfLife:
        break;
    }
    return "halflife";
}

std::unique_ptr<Learner> makeLearner(LearnerKind kind)
{
    switch (kind) {
    case LearnerKind::Average:
        return std::make_unique<FsrsLearner>(kSeed, 1.0);
    case LearnerKind::Forgetful:
        return std::make_unique<FsrsLearner>(kSeed, 0.3);
    case LearnerKind::Strong:
        return std::make_unique<FsrsLearner>(kSeed, 2.0);
    case LearnerKind::HalfLife:
        break;
    }
    return std::make_unique<HalfLifeLearner>(kSeed);
}

// What the fitted policy's fits did.
struct FitRecord {
    int fits = 0;   // fits that returned a result
    int used = 0;   // of them, those whose weights scheduled the answers after them
    qint64 ms = 0;  // time spent fitting
    std::optional<learning::FitResult> last;
};

struct Outcome {
    double known90 = 0;    // the share known at the start of day 90
    long answers = 0;      // given in the two years
    long answersTo90 = -1; // given until 90 % of the bank was first known; -1: not reached
    int daysTo90 = -1;     // days played until then
    std::vector<learning::LoggedReview> log; // today's study only
    FitRecord fitting;                       // the fitted policy only
};

// What a policy does with the learner day by day; the measurements are the same for all.
class Simulation
{
public:
    Simulation(BankStore &store, LearnerKind learner) : m_store(store), m_learner(makeLearner(learner)) {}
    virtual ~Simulation() = default;

    // Plays the two years; the figures of day D are taken just before the session of day D, a day
    // after the previous one began: what the learner brings to the sitting. Taken right after a
    // session instead, every question just answered would count as known.
    Outcome run()
    {
        for (int day = 0;; ++day) {
            m_now = sessionStart(day);
            const double known = m_learner->knownShare(m_now.toSecsSinceEpoch());
            if (m_outcome.answersTo90 < 0 && known >= kBankGoal) {
                m_outcome.answersTo90 = m_outcome.answers;
                m_outcome.daysTo90 = day;
            }
            if (day == kKnownDay)
                m_outcome.known90 = known;
            if (day == kDays)
                return std::move(m_outcome);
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
            const bool right = m_learner->answer(record, m_now.toSecsSinceEpoch());
            const QString &correct = paper.correctAnswers[k];
            paper.userAnswers[k] =
                right ? correct : (correct == QLatin1String("A") ? QStringLiteral("B") : QStringLiteral("A"));
            marked(record, answerrules::isCorrect(paper.userAnswers[k], correct));
            m_now = m_now.addSecs(60);
            ++m_outcome.answers;
        }
        return count;
    }

    BankStore &m_store;
    QDateTime m_now;
    Outcome m_outcome;

private:
    std::unique_ptr<Learner> m_learner;
};

// Today's study: "今日复习" once a day, with the default parameters or with fitted ones.
class TodaysStudy : public Simulation
{
public:
    TodaysStudy(BankStore &store, LearnerKind learner, bool fitting)
        : Simulation(store, learner), m_fitting(fitting), m_where(kQuestions + 1, -1)
    {
    }

private:
    void playDay() override
    {
        const std::vector<int> records =
            learning::todaysStudy(m_states, kQuestions, m_now, kAnswersPerDay, dailynew::kDefault);
        PaperState paper;
        const std::optional<int> drawn =
            paperdraw::drawListedPaper(m_store, paper, RunKind::ReviewPractice, records);
        mustSucceed(drawn.has_value(), "draw today's study");
        if (*drawn > 0)
            answerPaper(paper, kAnswersPerDay, [this](int record, bool right) { mark(record, right); });
    }

    void mark(int record, bool right)
    {
        const learning::Grade grade = learning::gradeOf(right);
        int &at = m_where[std::size_t(record)];
        std::optional<learning::State> previous;
        if (at >= 0)
            previous = m_states[std::size_t(at)].state;
        const learning::State next = m_scheduler.review(previous, grade, m_now);
        if (at < 0) {
            at = int(m_states.size());
            m_states.push_back({record, next});
        } else {
            m_states[std::size_t(at)].state = next;
        }

        const qint64 now = m_now.toSecsSinceEpoch();
        const qint32 elapsed = learning::Scheduler::loggedElapsedDays(previous, now, kUtcOffset);
        m_outcome.log.push_back({record, now, grade, elapsed});
        m_usable += elapsed > 0 ? 1 : 0;
        if (m_fitting)
            fitWhenDue();
    }

    // The first fit once the log holds enough usable reviews, then one every kRefitEvery markings.
    void fitWhenDue()
    {
        const long logged = long(m_outcome.log.size());
        if (m_usable < learning::kMinFitReviews || logged < m_nextFit)
            return;
        m_nextFit = logged + learning::kRefitEvery;
        FitRecord &record = m_outcome.fitting;
        QElapsedTimer clock;
        clock.start();
        std::optional<learning::FitResult> fit = learning::fitWeights(m_outcome.log);
        record.ms += clock.elapsed();
        if (!fit)
            return;
        ++record.fits;
        learning::SchedulerSettings settings;
        if (fit->better) {
            ++record.used;
            settings.weights = fit->weights;
        }
        m_scheduler = learning::Scheduler(settings);
        record.last = std::move(fit);
    }

    learning::Scheduler m_scheduler;
    bool m_fitting;
    std::vector<learning::RecordState> m_states;
    std::vector<int> m_where; // record → its entry in m_states, -1 while never graded
    int m_usable = 0;         // log entries on a later review day than their question's previous one
    long m_nextFit = 0;
};

// The old drills: the whole wrong-question book, then a mock paper up to the day's 60.
class OldDrills : public Simulation
{
public:
    OldDrills(BankStore &store, LearnerKind learner) : Simulation(store, learner), m_draw(kSeed + 1)
    {
        mustSucceed(paperdraw::resetWrongCounts(store), "empty the wrong-question book");
    }

private:
    void playDay() override
    {
        int answered = 0;
        PaperState paper;
        const std::optional<int> wrong = paperdraw::drawWrongPaper(m_store, paper);
        mustSucceed(wrong.has_value(), "draw the wrong-question paper");
        if (*wrong > 0)
            answered = answerPaper(paper, kAnswersPerDay, [](int, bool) {});
        if (answered < kAnswersPerDay) {
            mustSucceed(paperdraw::drawRandomPaper(m_store, paper, RunKind::MockPractice, kAnswersPerDay - answered,
                                                   m_draw),
                        "draw a mock paper");
            answerPaper(paper, kAnswersPerDay, [](int, bool) {});
            // "添加错题库" once after the paper.
            mustSucceed(grading::raiseWrongCounts(m_store, paper, grading::positionsToRaise(paper)),
                        "add to the wrong-question book");
        }
    }

    paperdraw::Generator m_draw;
};

struct LearnerOutcomes {
    Outcome drills, byDefault, fitted;
};

// Runs every learner's three policies, the learners shared out over two threads, each thread on
// a bank file of its own (the drills keep their book in the bank). The half-life learner goes
// first: its fitted run answers the most and so fits the longest logs, and the other thread meanwhile
// takes the rest.
std::array<LearnerOutcomes, kLearners.size()> simulateAll(const std::array<QString, 2> &banks)
{
    constexpr std::array<std::size_t, kLearners.size()> kLongestFirst = {3, 1, 0, 2};
    std::array<LearnerOutcomes, kLearners.size()> outcomes;
    std::atomic<std::size_t> next{0};
    auto work = [&](const QString &bank) {
        BankStore store;
        mustSucceed(store.openBank(bank), "open the simulation's bank");
        for (std::size_t taken; (taken = next++) < kLearners.size();) {
            const std::size_t i = kLongestFirst[taken];
            outcomes[i].drills = OldDrills(store, kLearners[i]).run();
            outcomes[i].byDefault = TodaysStudy(store, kLearners[i], false).run();
            outcomes[i].fitted = TodaysStudy(store, kLearners[i], true).run();
        }
    };
    std::thread second(work, banks[1]);
    work(banks[0]);
    second.join();
    return outcomes;
}

void printOutcome(const std::string &learner, const char *policy, const Outcome &o)
{
    const std::string suffix = learner + "." + policy;
    if (o.answersTo90 >= 0)
        std::printf("learning.sim_answers_to_90.%s: %ld answers (day %d)\n", suffix.c_str(), o.answersTo90,
                    o.daysTo90);
    else
        std::printf("learning.sim_answers_to_90.%s: not reached (%ld answers in %d days)\n", suffix.c_str(),
                    o.answers, kDays);
    bench::print(("learning.sim_known_90d." + suffix).c_str(), 100.0 * o.known90, "%");
}

// fitted / `versus` in answers until 90 % known; a denominator that never gets there counts as
// the two years' answers at 60 a day.
void printRatio(const std::string &learner, const char *versus, const Outcome &fitted, const Outcome &other,
                const char *goal)
{
    const std::string name = "learning.sim_ratio_fitted_" + std::string(versus) + "." + learner;
    if (fitted.answersTo90 < 0) {
        std::printf("%s: not reached (the fitted policy never gets 90 %% of the bank known in %d days; %s)\n",
                    name.c_str(), kDays, goal);
        return;
    }
    const bool otherReached = other.answersTo90 > 0;
    const double ratio = double(fitted.answersTo90) / double(otherReached ? other.answersTo90 : kAllAnswers);
    std::printf("%s: %.3f (fitted / %s%s; %s)\n", name.c_str(), ratio, versus,
                otherReached ? "" : ", which never reaches 90 % known: counted as the two years' 43,800 answers",
                goal);
}

void printFits(const std::string &learner, const FitRecord &f)
{
    std::printf("learning.sim_fits.%s: %d fits, %d used, %.1f s fitting", learner.c_str(), f.fits, f.used,
                double(f.ms) / 1000.0);
    if (f.last)
        std::printf(" (last: log loss %.4f against %.4f for the defaults over %d reviews)", f.last->logLoss,
                    f.last->defaultLogLoss, f.last->reviewsUsed);
    std::printf("\n");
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
    QString logDir;
    bool usage = argc < 2;
    for (int i = 2; i < argc && !usage; ++i) {
        if (QByteArray(argv[i]) == "--write-logs" && i + 1 < argc)
            logDir = QString::fromLocal8Bit(argv[++i]);
        else
            usage = true;
    }
    if (usage) {
        std::fprintf(stderr, "usage: bench_learning WORKDIR [--write-logs DIR]\n");
        return 2;
    }
    QCoreApplication app(argc, argv);
    const QString runDir = QDir(QString::fromLocal8Bit(argv[1])).filePath(QStringLiteral("bench_learning"));
    QDir(runDir).removeRecursively();
    QDir().mkpath(layout::bankRoot(runDir));
    std::array<QString, 2> banks;
    for (std::size_t i = 0; i < banks.size(); ++i) {
        banks[i] = layout::bankPath(runDir, QString(), QStringLiteral("学习模拟") + QString::number(i + 1));
        if (bench::makeBank(banks[i], kQuestions).isEmpty()) {
            std::fprintf(stderr, "bench_learning: cannot make the bank in %s\n", qPrintable(runDir));
            return 1;
        }
    }
    if (!logDir.isEmpty() && !QDir().mkpath(logDir)) {
        std::fprintf(stderr, "bench_learning: cannot make %s\n", qPrintable(logDir));
        return 1;
    }

    QElapsedTimer clock;
    clock.start();
    const auto outcomes = simulateAll(banks);
    const qint64 simulationMs = clock.elapsed();

    for (std::size_t i = 0; i < kLearners.size(); ++i) {
        const std::string learner = learnerName(kLearners[i]);
        printOutcome(learner, "drills", outcomes[i].drills);
        printOutcome(learner, "default", outcomes[i].byDefault);
        printOutcome(learner, "fitted", outcomes[i].fitted);
    }
    for (std::size_t i = 0; i < kLearners.size(); ++i) {
        const LearnerKind kind = kLearners[i];
        const std::string learner = learnerName(kind);
        const bool halfLife = kind == LearnerKind::HalfLife;
        printRatio(learner, "drills", outcomes[i].fitted, outcomes[i].drills, halfLife ? "no goal" : "goal <= 0.50");
        printRatio(learner, "default", outcomes[i].fitted, outcomes[i].byDefault,
                   halfLife                          ? "no goal"
                   : kind == LearnerKind::Forgetful ? "goal <= 0.70"
                                                     : "goal <= 1.05");
    }
    for (std::size_t i = 0; i < kLearners.size(); ++i)
        printFits(learnerName(kLearners[i]), outcomes[i].fitted.fitting);
    bench::print("learning.sim_run_ms", double(simulationMs), "ms (4 learners, 3 policies, two years, 2 threads)", 0);

    if (!logDir.isEmpty()) {
        for (std::size_t i = 0; i < kLearners.size(); ++i) {
            const QString learner = QString::fromLatin1(learnerName(kLearners[i]));
            const QDir dir(logDir);
            mustSucceed(learnersim::writeLog(dir.filePath(learner + QStringLiteral("-default.csv")), outcomes[i].byDefault.log) &&
                            learnersim::writeLog(dir.filePath(learner + QStringLiteral("-fitted.csv")), outcomes[i].fitted.log),
                        "write the review logs");
        }
    }

    measureCoreSpeed();
    return 0;
}
