// Figures of the import window on generated workbooks of 10,000 and 100,000 questions, in the
// fixed two-row layout and in the one-row layout: the window, offscreen, from "打开Excel题库" (the
// file dialog answered at once) through the reading and the count message to "导入题库" and its
// "OK"; the longest time the window went without handling events while it read the workbook (a
// 10 ms timer's longest gap between two ticks, so 10 ms at best); and the peak memory of the
// process. Each 100,000-question import runs five times, each in a process of its own with an
// empty run folder (the peak is a process's, and a bank left by an earlier run would make it a
// re-import), and prints the median and the worst of the five. A re-import of the same workbook
// over the bank it made, keeping its learning record, is measured the same way.
//
// Usage: bench_import WORKDIR   (prints "name: value unit" lines)
//        bench_import --once WORKBOOK COUNT RUNDIR   (one import in this process; prints
//                                                    "window_ms stall_ms peak_mb")
#include "appcontext.h"
#include "benchsupport.h"
#include "dialogs.h"
#include "import/importrules.h"
#include "importwindow.h"
#include "learningstore.h"
#include "program.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QQueue>
#include <QTimer>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

// Answers the file dialog from a queue and every message box with OK (or 是: the only question
// an import asks is whether to replace an existing bank), keeping the texts.
class BenchDialogs : public Dialogs
{
public:
    msg::Answer showMessage(QWidget *, const QString &text, msg::Kind kind, const QString &) override
    {
        texts.append(text);
        return kind.buttons == msg::Buttons::YesNo ? msg::Answer::Yes : msg::Answer::Ok;
    }
    QString openFile(QWidget *, const QString &, const QString &, const QString &) override
    {
        return files.isEmpty() ? QString() : files.dequeue();
    }
    QString saveFile(QWidget *, const QString &, const QString &, const QString &) override { return QString(); }
    QQueue<QString> files;
    QStringList texts;
};

// The generator holds every cell in memory: it runs in a child process, so that the peak memory
// measured afterwards is the window's alone.
bool writeWorkbooksApart(const std::string &small, const std::string &large, const std::string &oneRow)
{
    const pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0)
        _exit(bench::writeBankWorkbook(QString::fromStdString(small), 10000) &&
                      bench::writeBankWorkbook(QString::fromStdString(large), 100000) &&
                      bench::writeOneRowWorkbook(QString::fromStdString(oneRow), 100000)
                  ? 0
                  : 1);
    int status = 0;
    return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// One import through the window; the elapsed milliseconds, or -1 when it did not end in "OK".
// With longestStallMs, also the longest gap between ticks of a 10 ms timer during the reading.
double timeImport(AppContext &context, BenchDialogs &dialogs, const QString &workbook, int questions,
                  double *longestStallMs = nullptr)
{
    auto *window = new ImportWindow(context);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    QCoreApplication::processEvents();
    auto *open = window->findChild<QPushButton *>(QStringLiteral("按钮1"));
    auto *import = window->findChild<QPushButton *>(QStringLiteral("按钮2"));
    dialogs.texts.clear();
    dialogs.files.enqueue(workbook);

    QElapsedTimer clock, sinceTick;
    QTimer ticker;
    ticker.setInterval(10);
    double longest = 0;
    auto gap = [&sinceTick, &longest] {
        longest = std::max(longest, double(sinceTick.nsecsElapsed()) / 1e6);
        sinceTick.restart();
    };
    QObject::connect(&ticker, &QTimer::timeout, gap);
    clock.start();
    sinceTick.start();
    if (longestStallMs)
        ticker.start();
    open->click(); // returns once the reading and its count message are done
    gap();
    ticker.stop();
    if (longestStallMs)
        *longestStallMs = longest;
    import->click();
    const double ms = double(clock.nsecsElapsed()) / 1e6;

    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const QStringList expected = {QStringLiteral("Excel 打开成功！含%1道题").arg(questions), QStringLiteral("OK")};
    dialogs.texts.removeIf([](const QString &text) { return text.startsWith(QStringLiteral("题库“")); });
    if (dialogs.texts != expected) {
        std::fprintf(stderr, "bench_import: %s ended with: %s\n", qPrintable(workbook),
                     qPrintable(dialogs.texts.join(QStringLiteral(" | "))));
        return -1;
    }
    return ms;
}

// A re-import of 100,000 questions over a bank whose every question has a learning schedule and
// every tenth a star; one question in a hundred comes back changed. Times the import's writing
// (the step of "导入题库"; the reading of a workbook is import.window_100k_ms's), with the
// matching of the kept schedules by the questions' texts. -1 when it failed.
double timeReimport(const QString &runDir)
{
    constexpr int kCount = 100000;
    std::vector<importrules::ImportedQuestion> questions;
    questions.reserve(kCount);
    int id = 0;
    for (const bench::Question &q : bench::makeQuestions(kCount))
        questions.push_back({++id, q.stem, q.options, q.answer});
    const QString bank = QStringLiteral("reimport");
    BankStore store;
    if (importrules::importQuestions(store, runDir, QString(), bank, questions).recordCount != kCount)
        return -1;
    std::vector<learningstore::Row> rows;
    std::vector<int> stars;
    for (int r = 1; r <= kCount; ++r) {
        rows.push_back({r, 3.5 + r % 40, 5.2, 1767225600 + 86400 * (r % 30), 1767139200, 1 + r % 4, 0});
        if (r % 10 == 0)
            stars.push_back(r);
    }
    // The same re-import with nothing to keep, for comparison: what the matching adds.
    QElapsedTimer plain;
    plain.start();
    if (importrules::importQuestions(store, runDir, QString(), bank, questions).recordCount != kCount)
        return -1;
    bench::print("import.reimport_no_learning_100k_ms", bench::elapsedMs(plain), "ms", 0);
    if (!learningstore::replaceAll(store, rows, stars))
        return -1;
    for (int i = 0; i < kCount; i += 100)
        questions[std::size_t(i)].stem += QStringLiteral("（修订）");
    QElapsedTimer clock;
    clock.start();
    const importrules::ImportOutcome outcome = importrules::importQuestions(store, runDir, QString(), bank, questions);
    const double ms = bench::elapsedMs(clock);
    const auto kept = learningstore::readAll(store);
    if (outcome.recordCount != kCount || !kept || int(kept->size()) != kCount - kCount / 100) {
        std::fprintf(stderr, "bench_import: the re-import kept %d schedules\n", kept ? int(kept->size()) : -1);
        return -1;
    }
    return ms;
}

double peakRssMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return -1;
}

// One import of `count` questions in this process: its time, longest stall and the peak memory.
int importOnce(int argc, char **argv)
{
    const QString workbook = QString::fromLocal8Bit(argv[2]);
    const int count = std::atoi(argv[3]);
    askForHugePages(argv); // as the program starts
    useOneAllocatorArena();
    bench::useOffscreenPlatform();
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    BenchDialogs dialogs;
    AppContext context(QString::fromLocal8Bit(argv[4]), dialogs);
    double stall_ms = -1;
    const double ms = timeImport(context, dialogs, workbook, count, &stall_ms);
    if (ms < 0)
        return 1;
    std::printf("%.1f %.1f %.1f\n", ms, stall_ms, peakRssMb());
    return 0;
}

struct Figures {
    std::vector<double> windowMs, stallMs, peakMb;
};

// One import in a process of its own, into runDir.
bool importApart(const std::string &runDir, const std::string &workbook, int count, Figures &figures)
{
    const std::string command = "'/proc/" + std::to_string(getpid()) + "/exe' --once '" + workbook + "' " +
                                std::to_string(count) + " '" + runDir + "'";
    // What earlier runs and the workbooks' writing left for the disk is written out first: an
    // import's commit would otherwise wait for it too, and time the runs before it.
    sync();
    FILE *child = popen(command.c_str(), "r");
    if (!child)
        return false;
    double ms = -1, stall = -1, peak = -1;
    const int read = std::fscanf(child, "%lf %lf %lf", &ms, &stall, &peak);
    if (pclose(child) != 0 || read != 3)
        return false;
    figures.windowMs.push_back(ms);
    figures.stallMs.push_back(stall);
    figures.peakMb.push_back(peak);
    return true;
}

// `runs` imports of the workbook, each into an empty run folder; with `reimport`, each is
// followed by a second import over the bank the first one made, measured on its own.
bool importRuns(const std::string &work, const std::string &workbook, int count, int runs, Figures &first,
                Figures *reimport = nullptr)
{
    const QString runDir = QString::fromStdString(work + "/once");
    for (int i = 0; i < runs; ++i) {
        QDir(runDir).removeRecursively();
        if (!QDir().mkpath(runDir) || !importApart(runDir.toStdString(), workbook, count, first))
            return false;
        if (reimport && !importApart(runDir.toStdString(), workbook, count, *reimport))
            return false;
    }
    QDir(runDir).removeRecursively();
    return true;
}

void printMedianAndWorst(const std::string &name, const std::vector<double> &values, const char *unit)
{
    bench::print(name.c_str(), bench::median(values), unit, 0);
    bench::print((name + ".worst").c_str(), *std::max_element(values.begin(), values.end()), unit, 0);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 5 && std::string(argv[1]) == "--once")
        return importOnce(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_import WORKDIR\n");
        return 2;
    }
    const std::string work = std::string(argv[1]) + "/bench_import";
    // A bank left by an earlier run in the same folder would make every import a re-import.
    QDir(QString::fromStdString(work + "/run")).removeRecursively();
    if (!QDir().mkpath(QString::fromStdString(work + "/run"))) {
        std::fprintf(stderr, "bench_import: cannot create %s\n", work.c_str());
        return 1;
    }
    const std::string small = work + "/bench_10k.xlsx", large = work + "/bench_100k.xlsx",
                      oneRow = work + "/bench_onerow_100k.xlsx";
    if (!writeWorkbooksApart(small, large, oneRow)) {
        std::fprintf(stderr, "bench_import: cannot write the workbooks\n");
        return 1;
    }

    constexpr int kRuns = 5;
    Figures fixed, reimported, perRow;
    if (!importRuns(work, large, 100000, kRuns, fixed, &reimported) ||
        !importRuns(work, oneRow, 100000, kRuns, perRow)) {
        std::fprintf(stderr, "bench_import: an import of 100,000 questions failed\n");
        return 1;
    }

    bench::useOffscreenPlatform();
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    BenchDialogs dialogs;
    AppContext context(QString::fromStdString(work + "/run"), dialogs);

    const double small_ms = timeImport(context, dialogs, QString::fromStdString(small), 10000);
    if (small_ms < 0)
        return 1;
    bench::print("import.window_10k_ms", small_ms, "ms", 0);
    printMedianAndWorst("import.window_100k_ms", fixed.windowMs, "ms");
    printMedianAndWorst("import.longest_stall_100k_ms", fixed.stallMs, "ms");
    printMedianAndWorst("import.peak_rss_100k_mb", fixed.peakMb, "MB");
    printMedianAndWorst("import.window_onerow_100k_ms", perRow.windowMs, "ms");
    printMedianAndWorst("import.longest_stall_onerow_100k_ms", perRow.stallMs, "ms");
    printMedianAndWorst("import.peak_rss_onerow_100k_mb", perRow.peakMb, "MB");
    printMedianAndWorst("import.window_reimport_100k_ms", reimported.windowMs, "ms");
    printMedianAndWorst("import.peak_rss_reimport_100k_mb", reimported.peakMb, "MB");
    const double reimport_ms = timeReimport(QString::fromStdString(work + "/run"));
    if (reimport_ms < 0)
        return 1;
    bench::print("import.reimport_100k_ms", reimport_ms, "ms", 0);
    return 0;
}
