// Figures of the paper set-up and review windows on a bank of 100,000 questions, with the
// program's real windows offscreen: refreshing the set-up window on a freshly opened bank,
// resetting every wrong-answer count, drawing an exam of 100 and a sequential paper over the
// whole bank (ExamWindow shown), and opening the review list.
//
// Usage: bench_paper WORKDIR   (prints "name: value unit" lines; the median of a few runs each)
#include "appcontext.h"
#include "benchsupport.h"
#include "windowcatalog.h"
#include "papersetupwindow.h"
#include "bankstore.h"
#include "layout.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>

#include <cstdio>

namespace {

constexpr int kQuestions = 100000;

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_paper WORKDIR\n");
        return 2;
    }
    bench::useOffscreenPlatform();
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);

    const QString runDir = QDir(QString::fromLocal8Bit(argv[1])).filePath(QStringLiteral("bench_paper"));
    QDir(runDir).removeRecursively();
    QDir().mkpath(layout::bankRoot(runDir));
    const QString bank = layout::bankPath(runDir, QString(), QStringLiteral("基准题库"));
    if (bench::makeBank(bank, kQuestions).isEmpty()) {
        std::fprintf(stderr, "bench_paper: cannot make the bank in %s\n", qPrintable(runDir));
        return 1;
    }

    bench::AnsweringDialogs dialogs;
    AppContext context(runDir, dialogs);
    registerProgramWindows(context.windows);
    context.state.currentBankPath = bank;
    auto *setup = qobject_cast<PaperSetupWindow *>(context.windows.showModeless(WindowRole::PaperSetup));
    if (!setup) {
        std::fprintf(stderr, "bench_paper: PaperSetupWindow did not open\n");
        return 1;
    }
    bench::settle();
    auto button = [setup](const char *name) { return setup->findChild<QPushButton *>(QString::fromUtf8(name)); };
    auto closeExam = [&] {
        context.windows.close(WindowRole::Exam);
        bench::settle();
    };

    auto refresh = [&] { setup->refreshPaperSetup(); };
    auto closeBank = [&] { context.store.closeBank(bank); };
    bench::print("paper.refresh_100k_ms", bench::medianMs(5, closeBank, refresh), "ms");

    // The worst case for the reset: every question of the bank counted wrong.
    auto countEveryQuestionWrong = [&] {
        bench::require(context.store.openBank(bank), "opening the bank");
        BankStore::Batch batch(context.store);
        for (int i = 1; i <= kQuestions; ++i) {
            context.store.goToRecord(i);
            bench::require(context.store.writeField(QString::fromUtf16(bankfield::wrongCount), qint32(1)), "a count");
        }
        bench::require(batch.commit(), "counting every question wrong");
    };
    auto reset = [&] { button("按钮4")->click(); };
    bench::print("paper.reset_100k_ms", bench::medianMs(3, countEveryQuestionWrong, reset), "ms");

    auto askForHundred = [&] {
        closeExam();
        setup->findChild<QLineEdit *>(QStringLiteral("编辑框1"))->setText(QStringLiteral("100"));
    };
    auto drawExam = [&] {
        button("按钮1")->click();
        bench::settle();
    };
    bench::print("paper.draw_100_ms", bench::medianMs(5, askForHundred, drawExam), "ms");

    auto drawSequential = [&] {
        button("按钮5")->click();
        bench::settle();
    };
    bench::print("paper.draw_seq_100k_ms", bench::medianMs(3, closeExam, drawSequential), "ms");
    closeExam();

    auto closeReview = [&] {
        context.windows.close(WindowRole::Review);
        bench::settle();
        context.store.closeBank(bank);
    };
    auto openReview = [&] {
        context.windows.showModal(WindowRole::Review);
        bench::settle();
    };
    bench::print("review.open_100k_ms", bench::medianMs(3, closeReview, openReview), "ms");
    context.windows.close(WindowRole::Review);
    bench::settle();
    return 0;
}
