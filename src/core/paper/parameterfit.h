#pragma once
// Fitting the scheduler's 21 FSRS-6 parameters to one learner's own answers: the review log a
// bank keeps (every marking that moved a schedule) is replayed question by question through the
// FSRS-6 memory model, and the parameters are moved to predict the learner's right and wrong
// answers better (the log loss of the predicted chance of recall), within the parameters' bounds
// and held near the defaults where the log says little. Plain functions over the log; nothing here
// touches the bank file, so the program and the learning simulation fit with the same code.
//
// Use: read the bank's log, and once it holds kMinFitReviews usable reviews call fitWeights() off
// the window's thread; use the result's weights for every schedule only when `better` says so.
#include "scheduler.h"

#include <QtGlobal>

#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace learning {

using Weights = std::array<double, 21>;

// One marking as the log keeps it.
struct LoggedReview {
    int record = 0;          // 1-based record number
    qint64 time = 0;         // seconds since 1970-01-01 UTC
    Grade grade = Grade::Good;
    qint32 elapsedDays = -1; // review days since the record's previous marking; -1 for its first
    friend bool operator==(const LoggedReview &, const LoggedReview &) = default;
};

// A log needs at least this many reviews that can be learnt from (a question's marking on a later
// review day than its previous one) before a fit is tried.
extern const int kMinFitReviews;
// After the first fit, the log is fitted again after every this many further markings.
inline constexpr int kRefitEvery = 500;

struct FitResult {
    Weights weights = kDefaultWeights;
    double logLoss = 0;        // mean log loss of `weights` over the log's usable reviews
    double defaultLogLoss = 0; // the same for kDefaultWeights
    int reviewsUsed = 0;       // the usable reviews the losses are taken over
    bool better = false;       // the fit predicts the log better than the defaults: use it
};

// The mean log loss of the predicted chance of recall over the log's usable reviews under the
// given weights; nullopt when the log holds none. The log may list the records in any order but
// each record's markings in the order they were made.
std::optional<double> logLoss(const std::vector<LoggedReview> &log, const Weights &weights);

// Fits the weights to the log. nullopt when the log holds fewer than kMinFitReviews usable reviews
// or `cancelled` (when given) says so, checked now and then, so a window that closes does not wait
// for the fit.
std::optional<FitResult> fitWeights(const std::vector<LoggedReview> &log,
                                    const std::function<bool()> &cancelled = {});

// True when every weight is finite and within the bounds a fit keeps to; a stored set that fails
// is damage, and the defaults are used.
bool weightsInBounds(const Weights &weights);

} // namespace learning
