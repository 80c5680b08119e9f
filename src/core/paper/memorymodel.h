#pragma once
// FSRS-6's memory model on whole review days: how a question's stability and difficulty start at
// its first marking and move at each later one, and its chance of recall some days on. One set of
// formulas, clamps and same-day rule, over any number type: the scheduler runs it on doubles, the
// parameter fit on numbers that carry their derivatives, so the fit tunes the very model the
// schedules use.
#include <array>
#include <cmath>

namespace learning {

// The ranges a stored state must keep (see isValid in scheduler.h).
inline constexpr double kMinStability = 0.001;
inline constexpr double kMaxStability = 36500;
inline constexpr double kMinDifficulty = 1;
inline constexpr double kMaxDifficulty = 10;

namespace model {

// A number's plain value; a type that carries more brings its own, found by its namespace.
inline double value(double x)
{
    return x;
}

template <typename T> T clampTo(const T &x, double low, double high)
{
    if (value(x) < low)
        return T(low);
    if (value(x) > high)
        return T(high);
    return x;
}

template <typename T> const T &smaller(const T &a, const T &b)
{
    return value(b) < value(a) ? b : a;
}

// The model under the parameters w0..w20, which must outlive it.
template <typename T> class MemoryModel
{
public:
    explicit MemoryModel(const std::array<T, 21> &w) : w(w), decay(-w[20]), factor(powOf(0.9, 1.0 / decay) - 1.0) {}

    // The chance of recall `elapsedDays` after the last marking.
    T recall(double elapsedDays, const T &stability) const
    {
        return powOf(1.0 + factor * elapsedDays / stability, decay);
    }

    // A first marking's grade (1 to 4).
    void start(int grade, T &stability, T &difficulty) const
    {
        stability = clampTo(w[std::size_t(grade - 1)], kMinStability, kMaxStability);
        difficulty = clampTo(initialDifficulty(grade), kMinDifficulty, kMaxDifficulty);
    }

    // A later marking's grade, `elapsedDays` review days after the one before (0: the same day),
    // on a stability and difficulty within their ranges.
    void review(int grade, long long elapsedDays, T &stability, T &difficulty) const
    {
        if (elapsedDays == 0) {
            T growth = expOf(w[17] * (double(grade - 3) + w[18])) * powOf(stability, -w[19]);
            if (grade >= 3 && value(growth) < 1.0)
                growth = T(1.0); // a right answer never lowers stability
            stability = clampTo(stability * growth, kMinStability, kMaxStability);
        } else {
            const T r = recall(double(elapsedDays), stability);
            if (grade == 1) {
                const T longTerm = w[11] * powOf(difficulty, -w[12]) * (powOf(stability + 1.0, w[13]) - 1.0) *
                                   expOf((1.0 - r) * w[14]);
                // Never above what a same-day lapse would leave.
                const T sameDay = stability / expOf(w[17] * w[18]);
                stability = clampTo(smaller(longTerm, sameDay), kMinStability, kMaxStability);
            } else {
                T growth =
                    expOf(w[8]) * (11.0 - difficulty) * powOf(stability, -w[9]) * (expOf((1.0 - r) * w[10]) - 1.0);
                if (grade == 2)
                    growth = growth * w[15];
                else if (grade == 4)
                    growth = growth * w[16];
                stability = clampTo(stability * (1.0 + growth), kMinStability, kMaxStability);
            }
        }
        // The change shrinks as difficulty nears 10, then the result is pulled a little toward the
        // initial difficulty of an easy first answer.
        const T damped = difficulty - w[6] * double(grade - 3) * (10.0 - difficulty) / 9.0;
        difficulty = clampTo(w[7] * initialDifficulty(4) + (1.0 - w[7]) * damped, kMinDifficulty, kMaxDifficulty);
    }

    // -w20 and 0.9^(1/decay) - 1: recall is 90 % after `stability` days.
    const T &curveDecay() const { return decay; }
    const T &curveFactor() const { return factor; }

private:
    template <typename A, typename B> static auto powOf(const A &a, const B &b)
    {
        using std::pow;
        return pow(a, b);
    }
    template <typename A> static auto expOf(const A &a)
    {
        using std::exp;
        return exp(a);
    }
    T initialDifficulty(int grade) const { return w[4] - expOf(w[5] * double(grade - 1)) + 1.0; }

    const std::array<T, 21> &w;
    T decay;
    T factor;
};

} // namespace model
} // namespace learning
