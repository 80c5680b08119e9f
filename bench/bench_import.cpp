// Figures of the import window on generated workbooks of 10,000 and 100,000 questions: the
// window, offscreen, from "打开Excel题库" (the file dialog answered at once) through the reading
// and the count message to "导入题库" and its "OK"; then the peak memory of the process.
//
// Usage: bench_import WORKDIR   (prints "name: value unit" lines)
#include "app/appcontext.h"
#include "app/dialogs.h"
#include "import/importwindow.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QQueue>

#include <sys/wait.h>
#include <unistd.h>
#include <xlsxwriter.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

namespace {

// Answers the file dialog from a queue and every message box with OK, keeping the texts.
class BenchDialogs : public Dialogs
{
public:
    int message(QWidget *, const QString &text, int kind, const QString &) override
    {
        texts.append(text);
        return kind == msg::kYesNo ? msg::kAnswerNo : msg::kAnswerOk;
    }
    QString openFile(QWidget *, const QString &, const QString &, const QString &) override
    {
        return files.isEmpty() ? QString() : files.dequeue();
    }
    QQueue<QString> files;
    QStringList texts;
};

// Chinese text shaped like a real bank: stems of 20 to 90 characters with some punctuation,
// option lines of 4 to 16 characters, one to four answer letters.
class TextMaker
{
public:
    std::string phrase(int minChars, int maxChars)
    {
        static const char *const pool[] = {
            "安全", "生产", "法规", "企业", "应当", "建立", "健全", "责任", "制度", "组织", "操作", "规程",
            "保证", "资金", "投入", "教育", "培训", "事故", "隐患", "排查", "治理", "应急", "预案", "演练",
            "设备", "设施", "维护", "检测", "人员", "持证", "上岗", "电气", "防火", "防爆", "措施", "要求",
            "现场", "负责", "报告", "停止", "作业", "下列", "说法", "正确", "错误", "关于", "情况", "属于",
            "地理", "历史", "物理", "化学", "生物", "数学", "计算", "面积", "速度", "温度", "压力", "能量"};
        static const char *const marks[] = {"，", "、", "；", "："};
        std::string s;
        const int chars = pick(minChars, maxChars);
        for (int n = 0; n < chars; n += 2) {
            s += pool[pick(0, int(std::size(pool)) - 1)];
            if (pick(0, 9) == 0)
                s += marks[pick(0, 3)];
        }
        return s;
    }
    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(m_random); }

private:
    std::mt19937 m_random{20240601};
};

// Writes a workbook of n questions in the bank layout (row 1 headings, then stem + answer,
// options), texts in the shared string table as spreadsheet programs write them.
bool writeWorkbook(const std::string &path, int n)
{
    lxw_workbook *book = workbook_new(path.c_str());
    if (!book)
        return false;
    lxw_worksheet *sheet = workbook_add_worksheet(book, nullptr);
    worksheet_write_string(sheet, 0, 0, "题目", nullptr);
    worksheet_write_string(sheet, 0, 1, "答案", nullptr);
    TextMaker text;
    static const char *const answers[] = {"A", "B", "C", "D", "AB", "ACD", "BC", "ABCD"};
    static const char *const letters[] = {"A．", "B．", "C．", "D．"};
    for (int i = 1; i <= n; ++i) {
        const std::string stem = std::to_string(i) + "．" + text.phrase(20, 90) + "（　　）";
        std::string options;
        for (const char *letter : letters)
            options += std::string(letter) + text.phrase(4, 16) + (letter == letters[3] ? "" : "\n");
        const lxw_row_t row = lxw_row_t(2 * i - 1);
        worksheet_write_string(sheet, row, 0, stem.c_str(), nullptr);
        worksheet_write_string(sheet, row, 1, answers[text.pick(0, 7)], nullptr);
        worksheet_write_string(sheet, row + 1, 0, options.c_str(), nullptr);
    }
    return workbook_close(book) == LXW_NO_ERROR;
}

// The generator holds every cell in memory: it runs in a child process, so that the peak memory
// measured afterwards is the window's alone.
bool writeWorkbooksApart(const std::string &small, const std::string &large)
{
    const pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0)
        _exit(writeWorkbook(small, 10000) && writeWorkbook(large, 100000) ? 0 : 1);
    int status = 0;
    return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// One import through the window; the elapsed milliseconds, or -1 when it did not end in "OK".
double timeImport(AppContext &context, BenchDialogs &dialogs, const QString &workbook, int questions)
{
    auto *window = new ImportWindow(context);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    QCoreApplication::processEvents();
    auto *open = window->findChild<QPushButton *>(QStringLiteral("按钮1"));
    auto *import = window->findChild<QPushButton *>(QStringLiteral("按钮2"));
    dialogs.texts.clear();
    dialogs.files.enqueue(workbook);

    QElapsedTimer clock;
    clock.start();
    open->click();
    import->click();
    const double ms = double(clock.nsecsElapsed()) / 1e6;

    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const QStringList expected = {QStringLiteral("Excel 打开成功！含%1道题").arg(questions), QStringLiteral("OK")};
    if (dialogs.texts != expected) {
        std::fprintf(stderr, "bench_import: %s ended with: %s\n", qPrintable(workbook),
                     qPrintable(dialogs.texts.join(QStringLiteral(" | "))));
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

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_import WORKDIR\n");
        return 2;
    }
    const std::string work = std::string(argv[1]) + "/bench_import";
    if (!QDir().mkpath(QString::fromStdString(work + "/run"))) {
        std::fprintf(stderr, "bench_import: cannot create %s\n", work.c_str());
        return 1;
    }
    const std::string small = work + "/bench_10k.xlsx", large = work + "/bench_100k.xlsx";
    if (!writeWorkbooksApart(small, large)) {
        std::fprintf(stderr, "bench_import: cannot write the workbooks\n");
        return 1;
    }

    if (!std::getenv("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    BenchDialogs dialogs;
    AppContext context(QString::fromStdString(work + "/run"), dialogs);

    const double small_ms = timeImport(context, dialogs, QString::fromStdString(small), 10000);
    const double large_ms = timeImport(context, dialogs, QString::fromStdString(large), 100000);
    if (small_ms < 0 || large_ms < 0)
        return 1;
    std::printf("import.window_10k_ms: %.0f ms\n", small_ms);
    std::printf("import.window_100k_ms: %.0f ms\n", large_ms);
    std::printf("import.peak_rss_100k_mb: %.0f MB\n", peakRssMb());
    return 0;
}
