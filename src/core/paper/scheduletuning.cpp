#include "paper/scheduletuning.h"

#include "bankstore.h"
#include "reviewlogstore.h"

#include <QLocale>

#include <algorithm>

namespace scheduletuning {

namespace {

learning::LoggedReview reviewOf(const reviewlogstore::Entry &e)
{
    return {e.record, e.time, learning::Grade(e.grade), e.elapsed};
}

// The parameters a stored fit schedules with: its own when it is used and they are sound (weights
// out of bounds come from a damaged or hand-edited bank), none otherwise.
std::optional<learning::Weights> usableWeights(const std::optional<reviewlogstore::Fit> &fit)
{
    learning::Weights weights;
    if (!fit || !fit->used || fit->weights.size() != weights.size())
        return std::nullopt;
    std::copy(fit->weights.begin(), fit->weights.end(), weights.begin());
    return learning::weightsInBounds(weights) ? std::optional(weights) : std::nullopt;
}

// A count as the user reads large numbers: "1,234".
QString countText(int n)
{
    return QLocale(QLocale::English).toString(n);
}

} // namespace

std::optional<std::vector<learning::LoggedReview>> dueFit(BankStore &store)
{
    const std::optional<int> size = reviewlogstore::count(store);
    if (!size || *size < learning::kMinFitReviews)
        return std::nullopt;
    std::optional<reviewlogstore::Fit> last;
    // A damaged fit counts as none: the fit due now writes a sound one in its place.
    if (!reviewlogstore::readFit(store, last) && store.lastError() != StoreError::DamagedValue)
        return std::nullopt;
    // A log that shrank since (a re-import dropped the entries of questions that are gone) is
    // fitted again at once: the last fit learnt from markings it no longer holds.
    if (last && *size >= last->markings && *size - last->markings < learning::kRefitEvery)
        return std::nullopt;
    const std::optional<std::vector<reviewlogstore::Entry>> entries = reviewlogstore::readAll(store);
    if (!entries)
        return std::nullopt;
    std::vector<learning::LoggedReview> log;
    log.reserve(entries->size());
    for (const reviewlogstore::Entry &e : *entries)
        log.push_back(reviewOf(e));
    return log;
}

bool storeFit(BankStore &store, int markings, const std::optional<learning::FitResult> &fit)
{
    // Only parameters that will be used are kept: a fit gone astray may hold numbers that are none.
    const bool used = fit && fit->better && learning::weightsInBounds(fit->weights);
    const learning::Weights &weights = used ? fit->weights : learning::kDefaultWeights;
    return reviewlogstore::writeFit(store, {markings, used, std::vector<double>(weights.begin(), weights.end())});
}

std::optional<learning::Weights> fittedWeights(BankStore &store)
{
    std::optional<reviewlogstore::Fit> fit;
    return reviewlogstore::readFit(store, fit) ? usableWeights(fit) : std::nullopt;
}

std::optional<Tuning> read(BankStore &store)
{
    std::optional<reviewlogstore::Fit> fit;
    if (!reviewlogstore::readFit(store, fit))
        return std::nullopt;
    if (!usableWeights(fit))
        return Tuning{};
    return Tuning{true, fit->markings};
}

QString line(const Tuning &tuning)
{
    if (tuning.fitted)
        return QStringLiteral("复习计划已按你的") + countText(tuning.markings) + QStringLiteral("次作答调整");
    return QStringLiteral("复习计划使用默认参数（作答满") + countText(learning::kMinFitReviews) +
           QStringLiteral("次后按你的记忆调整）");
}

} // namespace scheduletuning
