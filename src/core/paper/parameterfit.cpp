#include "parameterfit.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <numeric>

namespace learning {

// A fit from a few dozen reviews beats the defaults on the reviews it was fitted to but predicts
// the next few hundred no better; from a few hundred on it does. 400 is the count below which the
// published optimizer's users were long told to keep the defaults, and at 20 new questions a day
// a learner reaches it in about two weeks. Later fits follow every kRefitEvery markings.
const int kMinFitReviews = 400;

namespace {

constexpr int kCount = 21;

// The published optimizer's hyperparameters: Adam at this learning rate, annealed along a cosine
// to 0 over every step of the run, batches of this many reviews, this many passes over the log.
constexpr double kLearningRate = 0.04;
constexpr int kBatchSize = 512;
constexpr int kEpochs = 5;
constexpr double kBeta1 = 0.9;
constexpr double kBeta2 = 0.999;
constexpr double kEpsilon = 1e-8;
// The pull toward the defaults: a Gaussian prior per parameter whose width is the parameter's
// spread across the many learners the defaults were fitted to, at the optimizer's weight 1. A
// batch carries its share of it (batch size / reviews), so a whole pass adds it once.
constexpr double kPriorWeight = 1.0;
constexpr Weights kSpread = {6.43, 9.66, 17.58, 27.85, 0.57, 0.28, 0.6,  0.12, 0.39, 0.18, 0.33,
                             0.3,  0.09, 0.16,  0.57,  0.25, 1.03, 0.31, 0.32, 0.14, 0.27};
// The bounds the optimizer keeps every parameter to after each step.
struct Bound {
    double low, high;
};
constexpr std::array<Bound, kCount> kBounds = {
    {{0.001, 100},  {0.001, 100}, {0.001, 100}, {0.001, 100}, {1, 10},    {0.001, 4},    {0.001, 4},
     {0.001, 0.75}, {0, 4.5},     {0, 0.8},     {0.001, 3.5}, {0.001, 5}, {0.001, 0.25}, {0.001, 0.9},
     {0, 4},        {0, 1},       {1, 6},       {0, 2},       {0, 2},     {0, 0.8},      {0.1, 0.8}}};
// The predicted chance of recall is kept off 0 and 1, so one surprising answer costs a finite loss.
constexpr double kMinRecall = 0.0001;
constexpr double kMaxRecall = 0.9999;
// The shuffle of each pass comes from this seed, so a log always fits to the same weights.
constexpr std::uint64_t kShuffleSeed = 20240601;
// A first grade needs this many first later-day reviews before its initial stability is fitted;
// with fewer it follows the fitted grades (or stays at the default).
constexpr int kMinInitialReviews = 16;

// A value with its derivatives by every parameter: forward-mode differentiation of the memory
// model, so one replay gives the gradient of a review's loss.
struct Dual {
    double v = 0;
    std::array<double, kCount> d{};
    Dual() = default;
    Dual(double value) : v(value) {} // NOLINT: a plain number is a constant
};

inline Dual operator+(const Dual &a, const Dual &b)
{
    Dual r(a.v + b.v);
    for (int i = 0; i < kCount; ++i)
        r.d[i] = a.d[i] + b.d[i];
    return r;
}
inline Dual operator-(const Dual &a, const Dual &b)
{
    Dual r(a.v - b.v);
    for (int i = 0; i < kCount; ++i)
        r.d[i] = a.d[i] - b.d[i];
    return r;
}
inline Dual operator*(const Dual &a, const Dual &b)
{
    Dual r(a.v * b.v);
    for (int i = 0; i < kCount; ++i)
        r.d[i] = a.d[i] * b.v + b.d[i] * a.v;
    return r;
}
inline Dual operator/(const Dual &a, const Dual &b)
{
    const double q = a.v / b.v;
    Dual r(q);
    for (int i = 0; i < kCount; ++i)
        r.d[i] = (a.d[i] - q * b.d[i]) / b.v;
    return r;
}
inline Dual operator+(const Dual &a, double b)
{
    Dual r = a;
    r.v += b;
    return r;
}
inline Dual operator+(double a, const Dual &b)
{
    return b + a;
}
inline Dual operator-(const Dual &a, double b)
{
    return a + (-b);
}
inline Dual operator-(double a, const Dual &b)
{
    Dual r(a - b.v);
    for (int i = 0; i < kCount; ++i)
        r.d[i] = -b.d[i];
    return r;
}
inline Dual operator-(const Dual &a)
{
    return 0.0 - a;
}
inline Dual operator*(const Dual &a, double b)
{
    Dual r(a.v * b);
    for (int i = 0; i < kCount; ++i)
        r.d[i] = a.d[i] * b;
    return r;
}
inline Dual operator*(double a, const Dual &b)
{
    return b * a;
}
inline Dual operator/(const Dual &a, double b)
{
    return a * (1.0 / b);
}
inline Dual operator/(double a, const Dual &b)
{
    const double q = a / b.v;
    Dual r(q);
    for (int i = 0; i < kCount; ++i)
        r.d[i] = -q * b.d[i] / b.v;
    return r;
}
inline Dual exp(const Dual &a)
{
    const double e = std::exp(a.v);
    Dual r(e);
    for (int i = 0; i < kCount; ++i)
        r.d[i] = e * a.d[i];
    return r;
}
inline Dual log(const Dual &a)
{
    Dual r(std::log(a.v));
    for (int i = 0; i < kCount; ++i)
        r.d[i] = a.d[i] / a.v;
    return r;
}
// Every base the model raises is positive (stabilities, difficulties, 1 + elapsed / stability).
inline Dual pow(const Dual &a, const Dual &b)
{
    return exp(b * log(a));
}
inline Dual pow(double a, const Dual &b)
{
    return exp(b * std::log(a));
}

// The plain-number versions, so the model's formulas read the same for both types.
inline double exp(double a)
{
    return std::exp(a);
}
inline double log(double a)
{
    return std::log(a);
}
inline double pow(double a, double b)
{
    return std::pow(a, b);
}

inline double value(const Dual &x)
{
    return x.v;
}

using model::MemoryModel;

// The log cut into each question's histories: a history starts at a first marking and runs on
// through the record's later markings. Markings of a record before any first marking of it in the
// log start from a memory nobody knows, and so does everything after a grade outside 1 to 4: both
// are left out until the record's next first marking.
struct Marking {
    int grade = 0;
    int elapsedDays = 0;
};
struct Usable {
    int start = 0;              // the history's first marking in `markings`
    int position = 0;           // this review's place in it; the markings before it are replayed
    bool recalled = false;      // graded above Again
    bool firstLaterDay = false; // the history's first review on a later day than its first marking
};
struct Histories {
    std::vector<Marking> markings;
    std::vector<std::pair<int, int>> spans; // start and length of each history
    std::vector<Usable> usable;
};

Histories histories(const std::vector<LoggedReview> &log)
{
    std::vector<int> order(log.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return log[a].record < log[b].record; });

    Histories h;
    h.markings.reserve(log.size());
    int start = -1;
    int previousRecord = 0;
    bool seenLaterDay = false;
    auto close = [&] {
        if (start >= 0)
            h.spans.emplace_back(start, int(h.markings.size()) - start);
        start = -1;
    };
    for (std::size_t k = 0; k < order.size(); ++k) {
        const LoggedReview &r = log[order[k]];
        if (k == 0 || r.record != previousRecord)
            close();
        previousRecord = r.record;
        const int grade = int(r.grade);
        if (grade < 1 || grade > 4) {
            close();
            continue;
        }
        if (r.elapsedDays < 0) {
            close();
            start = int(h.markings.size());
            seenLaterDay = false;
        } else if (start < 0) {
            continue;
        } else if (r.elapsedDays > 0) {
            h.usable.push_back({start, int(h.markings.size()) - start, grade > 1, !seenLaterDay});
            seenLaterDay = true;
        }
        h.markings.push_back({grade, std::max(r.elapsedDays, 0)});
    }
    close();
    return h;
}

double crossEntropy(double p, bool recalled)
{
    p = std::clamp(p, kMinRecall, kMaxRecall);
    return recalled ? -std::log(p) : -std::log(1.0 - p);
}

// Replays the history before a usable review and returns the predicted chance of recalling it.
template <typename T> T predict(const MemoryModel<T> &model, const Histories &h, const Usable &u)
{
    T stability, difficulty;
    const Marking *m = &h.markings[std::size_t(u.start)];
    model.start(m[0].grade, stability, difficulty);
    for (int i = 1; i < u.position; ++i)
        model.review(m[i].grade, m[i].elapsedDays, stability, difficulty);
    return model.recall(double(m[u.position].elapsedDays), stability);
}

std::optional<double> meanLoss(const Histories &h, const Weights &weights)
{
    if (h.usable.empty())
        return std::nullopt;
    const MemoryModel<double> model(weights);
    double sum = 0;
    for (const auto &[start, length] : h.spans) {
        const Marking *m = &h.markings[std::size_t(start)];
        double stability = 0, difficulty = 0;
        model.start(m[0].grade, stability, difficulty);
        for (int i = 1; i < length; ++i) {
            if (m[i].elapsedDays > 0)
                sum += crossEntropy(model.recall(double(m[i].elapsedDays), stability), m[i].grade > 1);
            model.review(m[i].grade, m[i].elapsedDays, stability, difficulty);
        }
    }
    return sum / double(h.usable.size());
}

// The prior's pull on one parameter, summed over a whole pass.
double priorLoss(int k, double w)
{
    const double z = (w - kDefaultWeights[std::size_t(k)]) / kSpread[std::size_t(k)];
    return kPriorWeight * z * z;
}

// Fits the initial stability of each first grade to the first later-day reviews of the questions
// first graded so: the forgetting curve (with the default decay, same-day markings in between
// replayed with the defaults) that best predicts those reviews, held by the prior. A first grade
// with too few such reviews takes the fitted grades' ratio to their defaults, and the four are
// kept in grade order (a better first answer is never remembered for shorter).
void fitInitialStabilities(const Histories &h, Weights &w)
{
    std::array<std::vector<const Usable *>, 4> byGrade;
    for (const Usable &u : h.usable)
        if (u.firstLaterDay)
            byGrade[std::size_t(h.markings[std::size_t(u.start)].grade - 1)].push_back(&u);

    std::array<double, 4> logRatio{};
    std::array<bool, 4> fitted{};
    for (int g = 0; g < 4; ++g) {
        if (int(byGrade[std::size_t(g)].size()) < kMinInitialReviews)
            continue;
        auto loss = [&](double logStability) {
            Weights trial = kDefaultWeights;
            trial[std::size_t(g)] = std::exp(logStability);
            const MemoryModel<double> model(trial);
            double sum = priorLoss(g, trial[std::size_t(g)]);
            for (const Usable *u : byGrade[std::size_t(g)])
                sum += crossEntropy(predict(model, h, *u), u->recalled);
            return sum;
        };
        // A coarse scan of the whole range, then a golden-section search around the best point.
        const double low = std::log(kBounds[0].low), high = std::log(kBounds[0].high);
        constexpr int kScan = 48;
        const double step = (high - low) / kScan;
        int best = 0;
        double bestLoss = loss(low);
        for (int i = 1; i <= kScan; ++i) {
            const double l = loss(low + i * step);
            if (l < bestLoss) {
                bestLoss = l;
                best = i;
            }
        }
        double a = low + std::max(best - 1, 0) * step, b = low + std::min(best + 1, kScan) * step;
        const double golden = (std::sqrt(5.0) - 1.0) / 2.0;
        double c = b - golden * (b - a), d = a + golden * (b - a);
        double lc = loss(c), ld = loss(d);
        for (int i = 0; i < 40; ++i) {
            if (lc < ld) {
                b = d;
                d = c;
                ld = lc;
                c = b - golden * (b - a);
                lc = loss(c);
            } else {
                a = c;
                c = d;
                lc = ld;
                d = a + golden * (b - a);
                ld = loss(d);
            }
        }
        const double fittedLog = (a + b) / 2;
        logRatio[std::size_t(g)] = fittedLog - std::log(kDefaultWeights[std::size_t(g)]);
        fitted[std::size_t(g)] = true;
    }
    // A grade without its own fit takes the ratio of the nearest fitted grades (their mean in
    // log when it lies between two).
    for (int g = 0; g < 4; ++g) {
        if (fitted[std::size_t(g)])
            continue;
        int below = g - 1, above = g + 1;
        while (below >= 0 && !fitted[std::size_t(below)])
            --below;
        while (above < 4 && !fitted[std::size_t(above)])
            ++above;
        double ratio = 0;
        if (below >= 0 && above < 4)
            ratio = logRatio[std::size_t(below)] +
                    (logRatio[std::size_t(above)] - logRatio[std::size_t(below)]) * (g - below) / (above - below);
        else if (below >= 0)
            ratio = logRatio[std::size_t(below)];
        else if (above < 4)
            ratio = logRatio[std::size_t(above)];
        logRatio[std::size_t(g)] = ratio;
    }
    for (int g = 0; g < 4; ++g) {
        double s = kDefaultWeights[std::size_t(g)] * std::exp(logRatio[std::size_t(g)]);
        s = std::clamp(s, kBounds[std::size_t(g)].low, kBounds[std::size_t(g)].high);
        w[std::size_t(g)] = g > 0 ? std::max(s, w[std::size_t(g - 1)]) : s;
    }
}

// A small fixed generator (splitmix64), so the shuffles are the same on every platform and
// standard library.
class Shuffler
{
public:
    explicit Shuffler(std::uint64_t seed) : m_state(seed) {}
    void shuffle(std::vector<int> &items)
    {
        for (std::size_t i = items.size(); i > 1; --i)
            std::swap(items[i - 1], items[std::size_t(next() % i)]);
    }

private:
    std::uint64_t next()
    {
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    std::uint64_t m_state;
};

} // namespace

std::optional<double> logLoss(const std::vector<LoggedReview> &log, const Weights &weights)
{
    return meanLoss(histories(log), weights);
}

bool weightsInBounds(const Weights &weights)
{
    for (int k = 0; k < kCount; ++k) {
        const double w = weights[std::size_t(k)];
        // Written so that NaN fails.
        if (!(w >= kBounds[std::size_t(k)].low && w <= kBounds[std::size_t(k)].high))
            return false;
    }
    return true;
}

std::optional<FitResult> fitWeights(const std::vector<LoggedReview> &log, const std::function<bool()> &cancelled)
{
    auto stop = [&] { return cancelled && cancelled(); };
    const Histories h = histories(log);
    const int total = int(h.usable.size());
    if (total < kMinFitReviews || stop())
        return std::nullopt;

    Weights w = kDefaultWeights;
    fitInitialStabilities(h, w);
    if (stop())
        return std::nullopt;

    // The initial stabilities stay as fitted above; Adam moves the other seventeen.
    constexpr int kFirstTrained = 4;
    std::array<double, kCount> m{}, v{};
    std::vector<int> order(h.usable.size());
    std::iota(order.begin(), order.end(), 0);
    Shuffler shuffler(kShuffleSeed);
    const int batches = (total + kBatchSize - 1) / kBatchSize;
    const int steps = kEpochs * batches;
    int step = 0;
    for (int epoch = 0; epoch < kEpochs; ++epoch) {
        shuffler.shuffle(order);
        for (int first = 0; first < total; first += kBatchSize) {
            if (stop())
                return std::nullopt;
            const int last = std::min(first + kBatchSize, total);
            std::array<Dual, kCount> params;
            for (int k = 0; k < kCount; ++k) {
                params[std::size_t(k)].v = w[std::size_t(k)];
                if (k >= kFirstTrained)
                    params[std::size_t(k)].d[std::size_t(k)] = 1;
            }
            const MemoryModel<Dual> model(params);
            std::array<double, kCount> gradient{};
            for (int i = first; i < last; ++i) {
                const Usable &u = h.usable[std::size_t(order[std::size_t(i)])];
                const Dual p = predict(model, h, u);
                // d(cross entropy)/dp, zero where the prediction is held at its edge.
                if (p.v <= kMinRecall || p.v >= kMaxRecall)
                    continue;
                const double slope = u.recalled ? -1.0 / p.v : 1.0 / (1.0 - p.v);
                for (int k = kFirstTrained; k < kCount; ++k)
                    gradient[std::size_t(k)] += slope * p.d[std::size_t(k)];
            }
            const double share = double(last - first) / double(total);
            const double rate = kLearningRate * 0.5 * (1.0 + std::cos(std::numbers::pi * double(step) / double(steps)));
            ++step;
            for (int k = kFirstTrained; k < kCount; ++k) {
                const std::size_t j = std::size_t(k);
                const double g =
                    gradient[j] + share * kPriorWeight * 2.0 * (w[j] - kDefaultWeights[j]) / (kSpread[j] * kSpread[j]);
                m[j] = kBeta1 * m[j] + (1 - kBeta1) * g;
                v[j] = kBeta2 * v[j] + (1 - kBeta2) * g * g;
                const double mHat = m[j] / (1 - std::pow(kBeta1, step));
                const double vHat = v[j] / (1 - std::pow(kBeta2, step));
                w[j] = std::clamp(w[j] - rate * mHat / (std::sqrt(vHat) + kEpsilon), kBounds[j].low, kBounds[j].high);
            }
        }
    }

    FitResult result;
    result.weights = w;
    result.reviewsUsed = total;
    result.defaultLogLoss = *meanLoss(h, kDefaultWeights);
    const std::optional<double> fittedLoss = meanLoss(h, w);
    // A fit that went astray (not finite, out of bounds) is reported but never used.
    result.logLoss = fittedLoss.value_or(result.defaultLogLoss);
    result.better = weightsInBounds(w) && std::isfinite(result.logLoss) && result.logLoss < result.defaultLogLoss;
    return result;
}

} // namespace learning
