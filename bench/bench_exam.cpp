// How fast ExamWindow moves through a paper drawn from a bank of 100,000 questions: the mean of
// 1,000 moves, each a showQuestion of the next paper position (a random bank record every time),
// with the window repainted offscreen after each one.
//
// Usage: bench_exam WORKDIR   (prints "name: value unit" lines)
#include "appcontext.h"
#include "benchsupport.h"
#include "examwindow.h"
#include "paper/paperdraw.h"
#include "bankstore.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>

#include <cstdio>

namespace {

constexpr int kQuestions = 100000;
constexpr int kMoves = 1000;

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s WORKDIR\n", argv[0]);
        return 2;
    }
    bench::useOffscreenPlatform();
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);

    const QString runDir = QDir(QString::fromLocal8Bit(argv[1])).filePath(QStringLiteral("bench_exam"));
    QDir().mkpath(runDir);
    const QString bank = QDir(runDir).filePath(QStringLiteral("bench.edb"));
    if (bench::makeBank(bank, kQuestions).isEmpty()) {
        std::fprintf(stderr, "bench_exam: cannot build the bank\n");
        return 1;
    }

    bench::AnsweringDialogs dialogs;
    AppContext context(runDir, dialogs);
    context.state.currentBankPath = bank;
    if (!context.store.openBank(bank))
        return 1;
    paperdraw::Generator generator(11);
    PaperState paper;
    bench::require(paperdraw::drawRandomPaper(context.store, paper, RunKind::Exam, kMoves, generator), "drawing the paper");
    context.run.open(std::move(paper), {runDir, QString(), bank});

    context.windows.registerWindow(WindowRole::Exam, [](AppContext &c) -> QWidget * { return new ExamWindow(c); });
    auto *exam = qobject_cast<ExamWindow *>(context.windows.showModeless(WindowRole::Exam));
    if (!exam)
        return 1;
    QCoreApplication::processEvents();

    QElapsedTimer timer;
    timer.start();
    for (int k = 1; k <= kMoves; ++k) {
        exam->showQuestion(k);
        exam->repaint();
    }
    bench::print("paper.move_us", bench::elapsedMs(timer) * 1000.0 / kMoves, "us", 0);

    exam->close();
    bench::settle();
    QDir(runDir).removeRecursively();
    return 0;
}
