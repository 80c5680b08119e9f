// How fast ExamWindow moves through a paper drawn from a bank of 100,000 questions: the mean of
// 1,000 moves, each a showQuestion of the next paper position (a random bank record every time),
// with the window repainted offscreen after each one.
//
// Usage: bench_exam WORKDIR   (prints "name: value unit" lines)
#include "app/appcontext.h"
#include "paper/examwindow.h"
#include "paper/paperdraw.h"
#include "store/bankstore.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>

#include <cstdio>
#include <random>

namespace {

constexpr int kQuestions = 100000;
constexpr int kMoves = 1000;

class AnsweringDialogs : public Dialogs
{
public:
    int message(QWidget *, const QString &, int kind, const QString &) override
    {
        return kind == msg::kYesNo ? msg::kAnswerNo : msg::kAnswerOk;
    }
    QString openFile(QWidget *, const QString &, const QString &, const QString &) override { return QString(); }
};

// Stems and option lines of a realistic length, so each move reads and lays out real text.
bool makeBank(const QString &path)
{
    static const QString pool = QStringLiteral("下列关于安全生产管理的说法中正确的是哪一项应当依照规定执行检查记录");
    std::mt19937 random(7);
    auto text = [&](int length) {
        QString s;
        for (int i = 0; i < length; ++i)
            s.append(pool[std::uniform_int_distribution<int>(0, int(pool.size()) - 1)(random)]);
        return s;
    };
    BankStore store;
    if (!store.createBank(path, bankSchema()) || !store.openBank(path))
        return false;
    BankStore::Batch batch(store);
    for (int i = 1; i <= kQuestions; ++i) {
        store.addBlankRecord();
        store.writeField(QString::fromUtf16(bankfield::id), qint32(i));
        const QString stem = QString::number(i) + u'．' + text(80);
        const QString options =
            u"A．" + text(10) + u"\r\nB．" + text(10) + u"\r\nC．" + text(10) + u"\r\nD．" + text(10);
        store.writeField(QString::fromUtf16(bankfield::stem), stem);
        store.writeField(QString::fromUtf16(bankfield::options), options);
        store.writeField(QString::fromUtf16(bankfield::answer), QStringLiteral("AC"));
    }
    const bool done = batch.commit();
    store.closeBank(path);
    return done;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s WORKDIR\n", argv[0]);
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);

    const QString runDir = QDir(QString::fromLocal8Bit(argv[1])).filePath(QStringLiteral("bench_exam"));
    QDir().mkpath(runDir);
    const QString bank = QDir(runDir).filePath(QStringLiteral("bench.edb"));
    if (!makeBank(bank)) {
        std::fprintf(stderr, "bench_exam: cannot build the bank\n");
        return 1;
    }

    AnsweringDialogs dialogs;
    AppContext context(runDir, dialogs);
    context.state.currentBankPath = bank;
    if (!context.store.openBank(bank))
        return 1;
    paperdraw::Generator generator(11);
    paperdraw::drawRandomPaper(context.store, context.state.paper, kMoves, generator);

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
    const double meanUs = double(timer.nsecsElapsed()) / 1000.0 / kMoves;
    std::printf("paper.move_us: %.0f us\n", meanUs);

    exam->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QDir(runDir).removeRecursively();
    return 0;
}
