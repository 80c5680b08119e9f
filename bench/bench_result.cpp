// Figures of the grading table and the answer sheet, with the program's real windows offscreen:
// opening ResultWindow on a handed-in paper of 10,000 questions, raising the wrong answers of
// that paper, opening the answer sheet on a sequential paper of 100,000 questions, and one tick
// of an option box in ExamWindow with that sheet open (capture and sheet refresh included).
//
// Usage: bench_result WORKDIR   (prints "name: value unit" lines)
#include "app/appcontext.h"
#include "app/windowcatalog.h"
#include "paper/examwindow.h"
#include "store/bankstore.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

constexpr int kResultQuestions = 10000;
constexpr int kSheetQuestions = 100000;

// Answers every message box with OK and every file request with nothing.
class SilentDialogs : public Dialogs
{
public:
    int message(QWidget *, const QString &, int kind, const QString &) override
    {
        return kind == msg::kYesNo ? msg::kAnswerYes : msg::kAnswerOk;
    }
    QString openFile(QWidget *, const QString &, const QString &, const QString &) override { return QString(); }
};

void print(const char *name, double value, const char *unit)
{
    std::printf("%s: %.1f %s\n", name, value, unit);
}

double elapsedMs(const QElapsedTimer &t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

void settle()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// A bank shaped like a real one: stems of 30 to 120 Chinese characters, four option lines, one
// to four answer letters. Returns the answers in record order.
QStringList makeBank(const QString &path, int n, std::mt19937 &random)
{
    static const QString pool =
        QStringLiteral("根据规定企业应当建立健全安全责任制度组织制定操作规程保证资金投入教育培训"
                       "隐患排查治理应急预案演练设备设施维护检测作业人员必须持证上岗下列说法正确的是");
    static const char *letters[] = {"A", "B", "C", "D", "AB", "ACD", "BC", "ABCD"};
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    auto phrase = [&](int length) {
        QString s;
        for (int i = 0; i < length; ++i)
            s.append(pool[pick(0, int(pool.size()) - 1)]);
        return s;
    };
    QFile::remove(path);
    BankStore store;
    QStringList answers;
    if (!store.createBank(path, bankSchema()) || !store.openBank(path))
        return answers;
    BankStore::Batch batch(store);
    for (int i = 1; i <= n; ++i) {
        store.addBlankRecord();
        store.writeField(QString::fromUtf16(bankfield::id), qint32(i));
        const QString stem = QString::number(i) + QStringLiteral("．") + phrase(pick(30, 120));
        store.writeField(QString::fromUtf16(bankfield::stem), stem);
        QString options;
        for (const char *option : {"A．", "B．", "C．", "D．"})
            options += QString::fromUtf8(option) + phrase(pick(4, 14)) + QStringLiteral("\r\n");
        store.writeField(QString::fromUtf16(bankfield::options), options);
        const QString answer = QString::fromLatin1(letters[pick(0, 7)]);
        store.writeField(QString::fromUtf16(bankfield::answer), answer);
        answers.append(answer);
    }
    if (!batch.commit())
        answers.clear();
    store.closeBank(path);
    return answers;
}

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
    SilentDialogs dialogs;
    AppContext context(work, dialogs);
    registerProgramWindows(context.windows);
    context.state.currentBankPath = work + QStringLiteral("/result_10k.edb");
    const QStringList answers = makeBank(context.state.currentBankPath, kResultQuestions, random);
    if (answers.size() != kResultQuestions) {
        std::fprintf(stderr, "cannot make the 10k bank\n");
        return false;
    }
    handedInPaper(context.state.paper, answers, random);

    std::vector<double> open, add;
    for (int run = 0; run < 5; ++run) {
        QElapsedTimer t;
        t.start();
        QWidget *w = context.windows.showModal(WindowRole::Result);
        settle(); // shown and painted
        open.push_back(elapsedMs(t));
        if (!w) {
            std::fprintf(stderr, "no result window\n");
            return false;
        }
        auto *button = w->findChild<QPushButton *>(QStringLiteral("按钮1"));
        t.restart();
        button->click();
        add.push_back(elapsedMs(t));
        w->close();
        settle();
    }
    print("result.open_10k_ms", median(open), "ms");
    print("result.add_wrong_10k_ms", median(add), "ms");
    context.store.closeBank(context.state.currentBankPath);
    QFile::remove(context.state.currentBankPath);
    return true;
}

bool benchSheet(const QString &work, std::mt19937 &random)
{
    SilentDialogs dialogs;
    AppContext context(work, dialogs);
    registerProgramWindows(context.windows);
    const QString bank = work + QStringLiteral("/sheet_100k.edb");
    const QStringList answers = makeBank(bank, kSheetQuestions, random);
    if (answers.size() != kSheetQuestions) {
        std::fprintf(stderr, "cannot make the 100k bank\n");
        return false;
    }
    // Sequential practice over the whole bank, from question 1.
    context.state.currentBankPath = bank;
    PaperState &paper = context.state.paper;
    paper.sequentialMode = 1;
    paper.questionCount = kSheetQuestions;
    paper.questionRecords.reset(kSheetQuestions);
    paper.correctAnswers.reset(kSheetQuestions);
    paper.userAnswers.reset(kSheetQuestions, QString::fromUtf16(kUnanswered));
    for (int i = 1; i <= kSheetQuestions; ++i) {
        paper.questionRecords[i] = i;
        paper.correctAnswers[i] = answers[i - 1];
    }
    paper.currentIndex = 1;

    auto *exam = qobject_cast<ExamWindow *>(context.windows.showModeless(WindowRole::Exam));
    settle();
    if (!exam) {
        std::fprintf(stderr, "no exam window\n");
        return false;
    }
    QElapsedTimer t;
    t.start();
    exam->findChild<QPushButton *>(QStringLiteral("按钮6"))->click();
    settle();
    print("sheet.open_100k_ms", elapsedMs(t), "ms");
    if (!context.state.answerSheetOpen) {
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
        settle();
        ticks.push_back(elapsedMs(t));
        captured = captured && paper.userAnswers[paper.currentIndex] != before;
    }
    print("sheet.tick_100k_ms", median(ticks), "ms");
    if (!captured)
        std::fprintf(stderr, "a click on the option box was not captured\n");
    exam->close();
    settle();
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
    if (!std::getenv("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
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
