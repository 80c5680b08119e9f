#pragma once
// How a bank's schedule is tuned to its learner: when its review log calls for a fit of the
// scheduler's parameters (parameterfit.h), what a fit leaves in the bank, and the history
// window's line about it. The fit itself runs off the window's thread (the program's
// ScheduleTuner); these steps around it read and write the store's current bank.
#include "paper/parameterfit.h"

#include <QString>

#include <optional>
#include <vector>

class BankStore;

namespace scheduletuning {

// The log to fit, when a fit is due for the current bank: the log holds kMinFitReviews markings
// or more and no fit was tried yet, or kRefitEvery markings more than when it was last tried.
// nullopt when none is due, or the log or the last fit cannot be read (the schedule then keeps
// what it has; a later run tries again).
std::optional<std::vector<learning::LoggedReview>> dueFit(BankStore &store);

// Stores what fitting a log of `markings` entries came to: the fitted parameters, used for every
// schedule from then on when the fit predicts the log better than the defaults; or, for a fit that
// found too little to learn from (nullopt), the defaults, so it is tried again only after
// kRefitEvery further markings. False, the store saying why, when it cannot be written.
[[nodiscard]] bool storeFit(BankStore &store, int markings, const std::optional<learning::FitResult> &fit);

// The parameters the current bank's schedules use: those of its last fit when that fit is used
// and its parameters are within their bounds; nullopt for the defaults (also when the fit cannot be
// read: a schedule goes on).
std::optional<learning::Weights> fittedWeights(BankStore &store);

// What the history window says of the current bank's schedule.
struct Tuning {
    bool fitted = false; // schedules use parameters fitted to the learner's answers
    int markings = 0;    // the answers they were fitted to
};
// nullopt, the store saying why, when the bank's fit cannot be read.
std::optional<Tuning> read(BankStore &store);
// "复习计划已按你的1,234次作答调整", or "复习计划使用默认参数（作答满N次后按你的记忆调整）".
QString line(const Tuning &tuning);

} // namespace scheduletuning
