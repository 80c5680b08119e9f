// Figures of the paper set-up and review windows on a bank of 100,000 questions in 50 chapters,
// every one with an explanation and a learning schedule and every tenth starred, with the
// program's real windows offscreen: reading
// the schedules from the bank into today's due list, one answer's learning update written to the
// bank, taking one marking back ("撤销"), refreshing the set-up window (with the counts of stars and today's review) on a freshly
// opened bank,
// resetting every wrong-answer count, drawing an exam of 100 and a sequential paper over the
// whole bank (ExamWindow shown), the refresh and an exam of 100 with one chapter chosen, and
// opening the review list.
//
// Usage: bench_paper WORKDIR   (prints "name: value unit" lines; the median of a few runs each)
#include "appcontext.h"
#include "benchsupport.h"
#include "windowcatalog.h"
#include "papersetupwindow.h"
#include "bankstore.h"
#include "layout.h"
#include "learningstore.h"
#include "notesstore.h"
#include "paper/learningrecord.h"
#include "paper/paperdraw.h"
#include "paper/paperrun.h"
#include "paper/reviewplan.h"
#include "paper/scheduler.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>

#include <cstdio>

namespace {

constexpr int kQuestions = 100000;

// A schedule for every question, as a few weeks of drilling leave it (answers up to 30 days back,
// some wrong), and a star on every tenth: one commit.
bool giveLearningRecord(BankStore &store, const QString &bank, const QDateTime &now)
{
    if (!store.openBank(bank))
        return false;
    const learning::Scheduler scheduler;
    std::vector<learningstore::Row> rows;
    std::vector<int> stars;
    rows.reserve(kQuestions);
    for (int r = 1; r <= kQuestions; ++r) {
        const QDateTime at = now.addSecs(-qint64(r % 30) * 86400 - 3600);
        std::optional<learning::State> s = scheduler.review(std::nullopt, learning::gradeOf(r % 4 != 0), at.addDays(-3));
        s = scheduler.review(s, learning::gradeOf(r % 5 != 0), at);
        rows.push_back({r, s->stability, s->difficulty, s->due, s->lastReview, s->reviews, s->lapses});
        if (r % 10 == 0)
            stars.push_back(r);
    }
    return learningstore::replaceAll(store, rows, stars);
}

constexpr int kChapters = 50;

// 50 chapters of 2,000 questions each, in runs of the bank's order, and an explanation for every
// question.
bool giveNotes(BankStore &store, const QString &bank)
{
    if (!store.openBank(bank))
        return false;
    std::vector<notesstore::Note> notes;
    notes.reserve(kQuestions);
    const int perChapter = kQuestions / kChapters;
    for (int r = 1; r <= kQuestions; ++r) {
        const int chapter = (r - 1) / perChapter + 1;
        notes.push_back({r, QStringLiteral("第%1题的解析：依据本章第%2条，选项所述与规定相符或不符的理由。").arg(r).arg(r % 40 + 1),
                         QStringLiteral("第%1章 第%1部分的规定").arg(chapter)});
    }
    return notesstore::replaceAll(store, notes);
}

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

    // "是" to the reset's question, so the reset is measured and not its refusal.
    bench::AnsweringDialogs dialogs(msg::Answer::Yes);
    AppContext context(runDir, dialogs);
    const QDateTime now = QDateTime::currentDateTime();
    context.now = [now] { return now; };
    if (!giveNotes(context.store, bank)) {
        std::fprintf(stderr, "bench_paper: cannot write the notes\n");
        return 1;
    }
    if (!giveLearningRecord(context.store, bank, now)) {
        std::fprintf(stderr, "bench_paper: cannot write the learning record\n");
        return 1;
    }
    // Today's due list as the "今日复习" button reads it: the schedules from the bank, then the
    // plan (learning.due_100k_ms is the plan alone, in memory).
    std::vector<int> due;
    auto readDue = [&] {
        const learningrecord::States read = learningrecord::readStates(context.store);
        due = learning::todaysStudy(read.states, context.store.recordCount(), now, kQuestions, 20);
    };
    bench::print("learning.due_store_100k_ms", bench::medianMs(5, {}, readDue), "ms");
    if (due.empty())
        std::fprintf(stderr, "bench_paper: nothing due\n");
    // One marked answer: the question's schedule read, moved and written durably.
    int answered = 0;
    auto answerOne = [&] {
        ++answered;
        if (!learningrecord::recordAnswer(context.store, 1 + answered * 7919 % kQuestions, answered % 3 != 0, now))
            std::fprintf(stderr, "bench_paper: a learning update failed\n");
    };
    bench::print("learning.update_store_ms", bench::medianMs(9, {}, answerOne), "ms", 2);
    // "撤销" of one marking in a practice on the bank: its schedule and count put back durably.
    {
        PaperState paper;
        paperdraw::Generator generator(5);
        bench::require(paperdraw::drawRandomPaper(context.store, paper, RunKind::MockPractice, 20, generator),
                       "drawing a practice");
        PaperRun run(context.store);
        run.open(std::move(paper), {runDir, QString(), bank});
        auto markOne = [&] {
            if (!run.isAnswered(run.position()))
                run.toggleOption(0);
            run.next();
        };
        auto undoOne = [&] {
            if (run.undo().write != PaperRun::WriteResult::Written)
                std::fprintf(stderr, "bench_paper: an undo failed\n");
        };
        bench::print("paper.undo_ms", bench::medianMs(9, markOne, undoOne), "ms", 2);
    }
    context.store.closeBank(bank);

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
    // A refused or failed reset would be measured as a quick one.
    if (paperdraw::countWrongQuestions(context.store).value_or(-1) != 0) {
        std::fprintf(stderr, "bench_paper: the reset left wrong questions in the bank\n");
        return 1;
    }

    auto askForHundred = [&] {
        closeExam();
        setup->findChild<QLineEdit *>(QStringLiteral("编辑框1"))->setText(QStringLiteral("100"));
    };
    auto drawExam = [&] {
        button("按钮1")->click();
        bench::settle();
    };
    bench::print("paper.draw_100_ms", bench::medianMs(5, askForHundred, drawExam), "ms");

    // One chapter chosen: the refresh reads its questions as well, and the exam draws among them.
    closeExam();
    auto *chapters = setup->findChild<QComboBox *>(QStringLiteral("组合框_章节"));
    if (!chapters || chapters->count() != kChapters + 1) {
        std::fprintf(stderr, "bench_paper: the set-up window does not offer the %d chapters\n", kChapters);
        return 1;
    }
    chapters->setCurrentIndex(kChapters / 2);
    Q_EMIT chapters->activated(kChapters / 2);
    bench::print("paper.refresh_chapter_100k_ms", bench::medianMs(5, closeBank, refresh), "ms");
    bench::print("paper.draw_chapter_100_ms", bench::medianMs(5, askForHundred, drawExam), "ms");
    if (context.run.paper().chapter.isEmpty() || context.run.paper().questionRecords.size() != kQuestions / kChapters) {
        std::fprintf(stderr, "bench_paper: the exam was not drawn from the chapter\n");
        return 1;
    }
    closeExam();
    chapters->setCurrentIndex(0);
    Q_EMIT chapters->activated(0);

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
