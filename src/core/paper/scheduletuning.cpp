#include "paper/scheduletuning.h"

#include "bankstore.h"
#include "reviewlogstore.h"

#include <QLocale>

namespace scheduletuning {

namespace {

learning::LoggedReview reviewOf(const reviewlogstore::Entry &e)
{
    return {e.record, e.time, learning::Grade(e.grade), e.elapsed};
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
    std::optional<reviewlogstore::Fit> last;
    if (!size || *size < learning::kMinFitReviews || !reviewlogstore::readFit(store, last))
        return std::nullopt;
    // A log that shrank since (a re-import dropped the entries of questions that are gone) is
    // fitted again at once: the last fit learnt from markings it no longer holds.
    if (last && *size < last->markings + learning::kRefitEvery && *size >= last->markings)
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
    const learning::Weights &weights = fit ? fit->weights : learning::kDefaultWeights;
    return reviewlogstore::writeFit(store, {markings, fit && fit->better && learning::weightsInBounds(weights),
                                            std::vector<double>(weights.begin(), weights.end())});
}

std::optional<Tuning> read(BankStore &store)
{
    std::optional<reviewlogstore::Fit> fit;
    if (!reviewlogstore::readFit(store, fit))
        return std::nullopt;
    if (!fit || !fit->used)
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
