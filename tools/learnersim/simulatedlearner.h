#pragma once
// A simulated learner's review log, for the tests and the benchmark of the fitting: a learner
// whose memory follows FSRS-6 with weights of its own studies a bank the default scheduler plans.
#include "paper/parameterfit.h"

#include <QString>

#include <optional>
#include <vector>

namespace learnersim {

// The log of `markings` markings: each day the due questions (one in ten put off to a later day),
// then `newPerDay` new ones; the first answer to a new question is right one time in three, a
// later one with the learner's own chance of recall, and half of the wrong answers are answered
// again (right) in the same sitting. The same seed gives the same log.
std::vector<learning::LoggedReview> simulate(const learning::Weights &truth, int markings, unsigned seed,
                                             int newPerDay = 30);

// A learner who forgets faster (factor below 1) or slower than the defaults say: every initial and
// post-lapse stability scaled by the factor, and the growth on a right answer adjusted so that
// scaled stabilities grow alike.
learning::Weights scaledLearner(double factor);

// A review log as a file: the header "record,time,grade,elapsed_days", then one marking a line
// in marking order, grade 1 to 4, elapsed_days -1 for a question's first marking. Reading gives
// nullopt for a file that cannot be read or a line that is not four whole numbers.
bool writeLog(const QString &path, const std::vector<learning::LoggedReview> &log);
std::optional<std::vector<learning::LoggedReview>> readLog(const QString &path);

} // namespace learnersim
