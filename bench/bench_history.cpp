// How fast the score history window opens on a bank with 10,000 history entries: reading the
// entries, filling the list and painting the chart once, with the real window offscreen.
//
// Usage: bench_history WORKDIR   (prints "name: value unit" lines; the median of a few runs)
#include "appcontext.h"
#include "windowcatalog.h"
#include "benchsupport.h"
#include "bankstore.h"
#include "layout.h"
#include "scorehistory.h"

#include <QApplication>
#include <QDir>

#include <cstdio>

namespace {

constexpr int kEntries = 10000;

// Runs spread over about four years, every kind, rates drifting upwards with some noise.
bool recordHistory(const QString &bank)
{
    BankStore store;
    if (!store.openBank(bank))
        return false;
    bench::QuestionMaker random(7);
    BankStore::Batch batch(store);
    const QDateTime start(QDate(2022, 1, 1), QTime(8, 0));
    for (int i = 0; i < kEntries; ++i) {
        scorehistory::Entry e;
        e.when = start.addSecs(qint64(i) * 3 * 3600 + random.pick(0, 3000));
        e.kind = scorehistory::RunKind(i % 4);
        e.questionCount = 100;
        e.answered = random.pick(60, 100);
        e.right = std::min(e.answered, random.pick(20, 60) + i * 40 / kEntries);
        e.rate = 100.0 * e.right / e.answered;
        e.seconds = random.pick(600, 5400);
        if (!scorehistory::append(store, e))
            return false;
    }
    return batch.commit();
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_history WORKDIR\n");
        return 2;
    }
    bench::useOffscreenPlatform();
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);

    const QString runDir = QDir(QString::fromLocal8Bit(argv[1])).filePath(QStringLiteral("bench_history"));
    QDir(runDir).removeRecursively();
    QDir().mkpath(layout::bankRoot(runDir));
    const QString bank = layout::bankPath(runDir, QString(), QStringLiteral("基准题库"));
    if (bench::makeBank(bank, 100).isEmpty() || !recordHistory(bank)) {
        std::fprintf(stderr, "bench_history: cannot make the bank in %s\n", qPrintable(runDir));
        return 1;
    }

    bench::AnsweringDialogs dialogs;
    AppContext context(runDir, dialogs);
    registerProgramWindows(context.windows);
    context.state.currentBankPath = bank;
    auto close = [&] {
        context.windows.close(WindowRole::History);
        context.store.closeBank(bank); // every run reads the bank afresh
        bench::settle();
    };
    auto open = [&] {
        QWidget *window = context.windows.showModal(WindowRole::History);
        if (window)
            window->grab(); // the list and the chart painted once
    };
    bench::print("history.open_10k_ms", bench::medianMs(5, close, open), "ms");
    close();
    return 0;
}
