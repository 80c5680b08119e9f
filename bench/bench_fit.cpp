// How long fitting the scheduler's parameters takes, and how well the fit predicts: a simulated
// learner whose memory follows FSRS-6 (the default model with every initial and post-lapse
// stability ×0.3, a forgetful one) studies a bank the default scheduler plans until the log holds
// 20,000 markings; the fit of that log is timed five times.
//
// Usage:
//   bench_fit WORKDIR                 prints learning.fit_20k_ms (median and worst of five) and the
//                                     fitted and default log loss
//   bench_fit --write-logs DIR        writes three simulated logs of 20,000 markings (forgetful ×0.3,
//                                     average ×1, strong ×2) as DIR/<name>.csv
//   bench_fit --compare LOG.csv...    for each log: fits it, asks the reference optimizer for its
//                                     parameters (tools/fsrs-reference, node), and prints the log
//                                     loss of both and of the defaults, and by how much ours lies
//                                     above the reference's
// A log file is as learnersim::writeLog writes it.
#include "benchsupport.h"
#include "paper/parameterfit.h"
#include "paper/scheduler.h"
#include "simulatedlearner.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTextStream>
#include <QTimeZone>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <random>
#include <vector>

namespace {

using learning::Grade;
using learning::LoggedReview;
using learning::Weights;
using learnersim::readLog;
using learnersim::scaledLearner;
using learnersim::simulate;
using learnersim::writeLog;

constexpr int kMarkings = 20000;
constexpr int kRuns = 5;

// The reference optimizer's parameters for a log, from the node script beside the sources.
std::optional<Weights> referenceWeights(const QString &logPath)
{
    QProcess node;
    node.start(QStringLiteral("node"), {QStringLiteral(TESSARY_FSRS_REFERENCE_DIR "/reference.cjs"), logPath});
    if (!node.waitForFinished(30 * 60 * 1000) || node.exitCode() != 0) {
        std::fprintf(stderr, "bench_fit: the reference script failed on %s:\n%s\n", qPrintable(logPath),
                     node.readAllStandardError().constData());
        return std::nullopt;
    }
    const QStringList values = QString::fromUtf8(node.readAllStandardOutput()).trimmed().split(QLatin1Char(','));
    if (values.size() != 21)
        return std::nullopt;
    Weights w;
    for (int k = 0; k < 21; ++k) {
        bool ok = false;
        w[std::size_t(k)] = values[k].toDouble(&ok);
        if (!ok)
            return std::nullopt;
    }
    return w;
}

int compare(const QStringList &paths)
{
    int failures = 0;
    for (const QString &path : paths) {
        const auto log = readLog(path);
        if (!log) {
            std::fprintf(stderr, "bench_fit: cannot read %s\n", qPrintable(path));
            ++failures;
            continue;
        }
        QElapsedTimer clock;
        clock.start();
        const auto fit = learning::fitWeights(*log);
        const double ms = bench::elapsedMs(clock);
        if (!fit) {
            std::fprintf(stderr, "bench_fit: %s holds too few usable reviews to fit\n", qPrintable(path));
            ++failures;
            continue;
        }
        clock.restart();
        const auto reference = referenceWeights(path);
        const double referenceMs = bench::elapsedMs(clock);
        if (!reference) {
            ++failures;
            continue;
        }
        const double ours = fit->logLoss;
        const double theirs = *learning::logLoss(*log, *reference);
        std::printf("%s: %zu markings, %d usable reviews\n", qPrintable(QFileInfo(path).fileName()), log->size(),
                    fit->reviewsUsed);
        std::printf("  log loss: ours %.5f (%.0f ms), reference %.5f (%.0f ms), defaults %.5f; ours is %+.2f %% "
                    "against the reference\n",
                    ours, ms, theirs, referenceMs, fit->defaultLogLoss, 100.0 * (ours - theirs) / theirs);
        std::printf("  ours:");
        for (double w : fit->weights)
            std::printf(" %.4f", w);
        std::printf("\n  reference:");
        for (double w : *reference)
            std::printf(" %.4f", w);
        std::printf("\n");
        std::fflush(stdout);
    }
    return failures == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() >= 2 && args[0] == QLatin1String("--write-logs")) {
        QDir().mkpath(args[1]);
        const std::pair<const char *, double> learners[] = {{"forgetful", 0.3}, {"average", 1.0}, {"strong", 2.0}};
        unsigned seed = 11;
        for (const auto &[name, factor] : learners) {
            const QString path = QDir(args[1]).filePath(QString::fromLatin1(name) + QStringLiteral(".csv"));
            bench::require(writeLog(path, simulate(scaledLearner(factor), kMarkings, seed++)), "write a log");
            std::printf("%s\n", qPrintable(path));
        }
        return 0;
    }
    if (args.size() >= 2 && args[0] == QLatin1String("--compare"))
        return compare(args.mid(1));
    if (args.isEmpty() || args[0].startsWith(QLatin1String("--"))) {
        std::fprintf(stderr, "usage: bench_fit WORKDIR | --write-logs DIR | --compare LOG.csv...\n");
        return 2;
    }

    const auto log = simulate(scaledLearner(0.3), kMarkings, 20240601);
    std::vector<double> times;
    std::optional<learning::FitResult> fit;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer clock;
        clock.start();
        fit = learning::fitWeights(log);
        times.push_back(bench::elapsedMs(clock));
        bench::require(fit.has_value(), "fit the simulated log");
    }
    std::printf("learning.fit_20k_ms: %.1f ms (worst %.1f)\n", bench::median(times),
                *std::max_element(times.begin(), times.end()));
    bench::print("learning.fit_20k_log_loss", fit->logLoss, "nats", 5);
    bench::print("learning.fit_20k_default_log_loss", fit->defaultLogLoss, "nats", 5);
    return 0;
}
