// Figures of the grading table and the answer sheet, with the program's real windows offscreen:
// opening ResultWindow on a handed-in paper of 10,000 questions, raising the wrong answers of
// that paper, opening the answer sheet on a sequential paper of 100,000 questions, and one tick
// of an option box in ExamWindow with that sheet open (capture and sheet refresh included).
//
// Usage: bench_result WORKDIR   (prints "name: value unit" lines)
#include "appcontext.h"
#include "benchsupport.h"
#include "windowcatalog.h"
#include "examwindow.h"
#include "bankstore.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>

#include <algorithm>
#include <cstdio>
#include <random>
#include <vector>

namespace {

constexpr int kResultQuestions = 10000;
constexpr int kSheetQuestions = 100000;

// A handed-in exam over the whole bank in random order: about a tenth unanswered, the rest half
// right, half wrong.
void handedInPaper(PaperState &paper, const QStringList &answers, std::mt19937 &random)
{
    const int n = int(answers.size());
    std::vector<int> records(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        records[std::size_t(i)] = i + 1;
    std::shuffle(records.begin(), records.end(), random);
    paper = PaperState();
    paper.questionCount = n;
    paper.questionRecords.reset(n);
    paper.correctAnswers.reset(n);
    paper.userAnswers.reset(n);
    for (int i = 1; i <= n; ++i) {
        const int record = records[std::size_t(i - 1)];
        paper.questionRecords[i] = record;
        paper.correctAnswers[i] = answers[record - 1];
        const int kind = std::uniform_int_distribution<int>(0, 9)(random);
        paper.userAnswers[i] = kind == 0   ? QString::fromUtf16(kUnanswered)
                               : kind <= 5 ? answers[record - 1]
                                           : QStringLiteral("E");
    }
}

bool benchResult(const QString &work, std::mt19937 &random)
{
    bench::AnsweringDialogs dialogs(msg::Answer::Yes);
    AppContext context(work, dialogs);
    registerProgramWindows(context.windows);
    context.state.currentBankPath = work + QStringLiteral("/result_10k.edb");
    const QStringList answers = bench::makeBank(context.state.currentBankPath, kResultQuestions, random());
    if (answers.size() != kResultQuestions) {
        std::fprintf(stderr, "cannot make the 10k bank\n");
        return false;
    }
    PaperState paper;
    handedInPaper(paper, answers, random);
    context.run.open(std::move(paper), {work, QString(), context.state.currentBankPath});

    std::vector<double> open, add;
    for (int run = 0; run < 5; ++run) {
        QElapsedTimer t;
        t.start();
        QWidget *w = context.windows.showModal(WindowRole::Result);
        bench::settle(); // shown and painted
        open.push_back(bench::elapsedMs(t));
        if (!w) {
            std::fprintf(stderr, "no result window\n");
            return false;
        }
        auto *button = w->findChild<QPushButton *>(QStringLiteral("按钮1"));
        t.restart();
        button->click();
        add.push_back(bench::elapsedMs(t));
        w->close();
        bench::settle();
    }
    bench::print("result.open_10k_ms", bench::median(open), "ms");
    bench::print("result.add_wrong_10k_ms", bench::median(add), "ms");
    context.store.closeBank(context.state.currentBankPath);
    QFile::remove(context.state.currentBankPath);
    return true;
}

bool benchSheet(const QString &work, std::mt19937 &random)
{
    bench::AnsweringDialogs dialogs(msg::Answer::Yes);
    AppContext context(work, dialogs);
    registerProgramWindows(context.windows);
    const QString bank = work + QStringLiteral("/sheet_100k.edb");
    const QStringList answers = bench::makeBank(bank, kSheetQuestions, random());
    if (answers.size() != kSheetQuestions) {
        std::fprintf(stderr, "cannot make the 100k bank\n");
        return false;
    }
    // Sequential practice over the whole bank, from question 1.
    context.state.currentBankPath = bank;
    PaperState paper;
    paper.kind = RunKind::SequentialPractice;
    paper.questionCount = kSheetQuestions;
    paper.questionRecords.reset(kSheetQuestions);
    paper.correctAnswers.reset(kSheetQuestions);
    paper.userAnswers.reset(kSheetQuestions, QString::fromUtf16(kUnanswered));
    for (int i = 1; i <= kSheetQuestions; ++i) {
        paper.questionRecords[i] = i;
        paper.correctAnswers[i] = answers[i - 1];
    }
    paper.currentIndex = 1;
    context.run.open(std::move(paper), {work, QString(), bank});

    auto *exam = qobject_cast<ExamWindow *>(context.windows.showModeless(WindowRole::Exam));
    bench::settle();
    if (!exam) {
        std::fprintf(stderr, "no exam window\n");
        return false;
    }
    QElapsedTimer t;
    t.start();
    exam->findChild<QPushButton *>(QStringLiteral("按钮6"))->click();
    bench::settle();
    bench::print("sheet.open_100k_ms", bench::elapsedMs(t), "ms");
    if (!context.windows.isOpen(WindowRole::AnswerSheet)) {
        std::fprintf(stderr, "the answer sheet did not open\n");
        return false;
    }

    auto *box = exam->findChild<QCheckBox *>(QStringLiteral("选择框1"));
    std::vector<double> ticks;
    bool captured = true;
    for (int i = 0; i < 21; ++i) {
        const QString before = paper.userAnswers[paper.currentIndex];
        t.restart();
        box->click(); // ExamWindow captures on the click and refreshes the open sheet
        bench::settle();
        ticks.push_back(bench::elapsedMs(t));
        captured = captured && paper.userAnswers[paper.currentIndex] != before;
    }
    bench::print("sheet.tick_100k_ms", bench::median(ticks), "ms");
    if (!captured)
        std::fprintf(stderr, "a click on the option box was not captured\n");
    exam->close();
    bench::settle();
    context.store.closeBank(bank);
    QFile::remove(bank);
    return captured;
}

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
    const QString work = QDir(QString::fromLocal8Bit(argv[1])).absoluteFilePath(QStringLiteral("result"));
    QDir().mkpath(work);

    std::mt19937 random(20240611);
    const bool resultOk = benchResult(work, random);
    const bool sheetOk = benchSheet(work, random);
    QDir(work).removeRecursively();
    return resultOk && sheetOk ? 0 : 1;
}
