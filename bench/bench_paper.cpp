// Figures of the paper set-up and review windows on a bank of 100,000 questions, with the
// program's real windows offscreen: refreshing the set-up window on a freshly opened bank,
// resetting every wrong-answer count, drawing an exam of 100 and a sequential paper over the
// whole bank (ExamWindow shown), and opening the review list.
//
// Usage: bench_paper WORKDIR   (prints "name: value unit" lines; the median of a few runs each)
#include "app/appcontext.h"
#include "app/windowcatalog.h"
#include "paper/papersetupwindow.h"
#include "store/bankstore.h"
#include "store/layout.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>
#include <vector>

namespace {

constexpr int kQuestions = 100000;

// Answers every message box at once: OK, or No where Yes and No are offered.
class AnsweringDialogs : public Dialogs
{
public:
    int message(QWidget *, const QString &, int kind, const QString &) override
    {
        return kind == msg::kYesNo ? msg::kAnswerNo : msg::kAnswerOk;
    }
    QString openFile(QWidget *, const QString &, const QString &, const QString &) override { return QString(); }
};

// A bank shaped like a real one: stems of 30 to 120 Chinese characters, four option lines, one to
// four answer letters, and every other question counted wrong once.
bool makeBank(const QString &path)
{
    static const QString pool = QStringLiteral("根据规定企业应当建立健全安全生产责任制度组织制定操作规程保证资金投入"
                                               "教育培训隐患排查治理应急预案演练设备维护检测人员持证上岗下列说法正确");
    std::mt19937 random(4242);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    auto phrase = [&](int length) {
        QString s;
        for (int i = 0; i < length; ++i)
            s.append(pool[pick(0, int(pool.size()) - 1)]);
        return s;
    };
    static const char *letters[] = {"A", "B", "C", "D", "AB", "ACD", "BC", "ABCD"};

    BankStore store;
    if (!store.createBank(path, bankSchema()) || !store.openBank(path))
        return false;
    BankStore::Batch batch(store);
    for (int i = 1; i <= kQuestions; ++i) {
        store.addBlankRecord();
        store.writeField(QString::fromUtf16(bankfield::id), qint32(i));
        store.writeField(
            QString::fromUtf16(bankfield::stem),
            QString(QString::number(i) + QStringLiteral("．") + phrase(pick(30, 120)) + QStringLiteral("（　　）")));
        QString options;
        for (const char *option : {"A．", "B．", "C．", "D．"})
            options += QString::fromUtf8(option) + phrase(pick(4, 14)) + QStringLiteral("\r\n");
        store.writeField(QString::fromUtf16(bankfield::options), options);
        store.writeField(QString::fromUtf16(bankfield::answer), QString::fromLatin1(letters[pick(0, 7)]));
        store.writeField(QString::fromUtf16(bankfield::wrongCount), qint32(i % 2));
    }
    const bool done = batch.commit();
    store.closeBank(path);
    return done;
}

void handleEvents()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The median of `runs` timings of `measured`; `prepare` runs untimed before each.
double medianMs(int runs, const std::function<void()> &prepare, const std::function<void()> &measured)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        if (prepare)
            prepare();
        QElapsedTimer t;
        t.start();
        measured();
        times.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// The offscreen platform warns at every raise(); the figures need no such lines around them.
void quietRaiseWarnings(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (text.contains(QStringLiteral("does not support raise()")))
        return;
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, text)));
}

void print(const char *name, double value, const char *unit)
{
    std::printf("%s: %.1f %s\n", name, value, unit);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_paper WORKDIR\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(quietRaiseWarnings);
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);

    const QString runDir = QDir(QString::fromLocal8Bit(argv[1])).filePath(QStringLiteral("bench_paper"));
    QDir(runDir).removeRecursively();
    QDir().mkpath(layout::bankRoot(runDir));
    const QString bank = layout::bankPath(runDir, QString(), QStringLiteral("基准题库"));
    if (!makeBank(bank)) {
        std::fprintf(stderr, "bench_paper: cannot make the bank in %s\n", qPrintable(runDir));
        return 1;
    }

    AnsweringDialogs dialogs;
    AppContext context(runDir, dialogs);
    registerProgramWindows(context.windows);
    context.state.currentBankPath = bank;
    auto *setup = qobject_cast<PaperSetupWindow *>(context.windows.showModeless(WindowRole::PaperSetup));
    if (!setup) {
        std::fprintf(stderr, "bench_paper: PaperSetupWindow did not open\n");
        return 1;
    }
    handleEvents();
    auto button = [setup](const char *name) { return setup->findChild<QPushButton *>(QString::fromUtf8(name)); };
    auto closeExam = [&] {
        context.windows.close(WindowRole::Exam);
        handleEvents();
    };

    auto refresh = [&] { setup->refreshPaperSetup(); };
    auto closeBank = [&] { context.store.closeBank(bank); };
    print("paper.refresh_100k_ms", medianMs(5, closeBank, refresh), "ms");

    // The worst case for the reset: every question of the bank counted wrong.
    auto countEveryQuestionWrong = [&] {
        context.store.openBank(bank);
        BankStore::Batch batch(context.store);
        for (int i = 1; i <= kQuestions; ++i) {
            context.store.goToRecord(i);
            context.store.writeField(QString::fromUtf16(bankfield::wrongCount), qint32(1));
        }
        batch.commit();
    };
    auto reset = [&] { button("按钮4")->click(); };
    print("paper.reset_100k_ms", medianMs(3, countEveryQuestionWrong, reset), "ms");

    auto askForHundred = [&] {
        closeExam();
        setup->findChild<QLineEdit *>(QStringLiteral("编辑框1"))->setText(QStringLiteral("100"));
    };
    auto drawExam = [&] {
        button("按钮1")->click();
        handleEvents();
    };
    print("paper.draw_100_ms", medianMs(5, askForHundred, drawExam), "ms");

    auto drawSequential = [&] {
        button("按钮5")->click();
        handleEvents();
    };
    print("paper.draw_seq_100k_ms", medianMs(3, closeExam, drawSequential), "ms");
    closeExam();

    auto closeReview = [&] {
        context.windows.close(WindowRole::Review);
        handleEvents();
        context.store.closeBank(bank);
    };
    auto openReview = [&] {
        context.windows.showModal(WindowRole::Review);
        handleEvents();
    };
    print("review.open_100k_ms", medianMs(3, closeReview, openReview), "ms");
    context.windows.close(WindowRole::Review);
    handleEvents();
    return 0;
}
