// Takes the README's screenshots: the exam window on a seven-option question, the result and
// the review windows on a four-option question whose stem wraps, the score history, the paper
// set-up with its stars, today's review, time limit and chapter, an exam against a time limit on a
// starred question, and a practice's question marked with its explanation. Run under an X server, once per scale (QT_SCALE_FACTOR=1 and 2):
// make-screenshots.sh does both.
//
// The two workbook layouts the import reads are pictured from the sample workbooks themselves,
// as a spreadsheet shows their first rows.
//
// Usage: tessary_screenshots OUTDIR   (writes exam-<scale>.png, result-<scale>.png, review-<scale>.png,
//                                      history-<scale>.png, setup-<scale>.png, exam-timed-<scale>.png,
//                                      practice-explained-<scale>.png, layout-fixed-<scale>.png,
//                                      layout-onerow-<scale>.png)
#include "showcase.h"

#include "examwindow.h"
#include "program.h"
#include "workbook.h"

#include <QApplication>
#include <QDir>
#include <QHash>
#include <QImage>
#include <QImageWriter>
#include <QHeaderView>
#include <QScreen>
#include <QPushButton>
#include <QTabBar>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// A window's picture in at most 256 colours: the most frequent ones are kept, every other colour
// (a shade of antialiased text) becomes the nearest kept one. Keeps the files small.
QImage fewColours(const QImage &picture)
{
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    QHash<QRgb, int> counts;
    for (int y = 0; y < rgb.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x)
            ++counts[line[x]];
    }
    std::vector<std::pair<int, QRgb>> byCount;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        byCount.emplace_back(it.value(), it.key());
    std::sort(byCount.begin(), byCount.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    QList<QRgb> palette;
    for (std::size_t i = 0; i < byCount.size() && i < 256; ++i)
        palette.append(byCount[i].second);

    QHash<QRgb, uchar> index;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        int best = 0, bestDistance = INT_MAX;
        for (int i = 0; i < palette.size(); ++i) {
            const int dr = qRed(it.key()) - qRed(palette[i]), dg = qGreen(it.key()) - qGreen(palette[i]),
                      db = qBlue(it.key()) - qBlue(palette[i]);
            const int distance = dr * dr + dg * dg + db * db;
            if (distance < bestDistance) {
                bestDistance = distance;
                best = i;
            }
        }
        index.insert(it.key(), uchar(best));
    }
    QImage out(rgb.size(), QImage::Format_Indexed8);
    out.setColorTable(palette);
    for (int y = 0; y < rgb.height(); ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(rgb.constScanLine(y));
        uchar *to = out.scanLine(y);
        for (int x = 0; x < rgb.width(); ++x)
            to[x] = index.value(line[x]);
    }
    return out;
}

bool save(QWidget *window, const QString &path)
{
    window->raise();
    for (int i = 0; i < 10; ++i) // let the window settle: layout, fitted labels, scroll bars
        processEvents();
    QImageWriter writer(path, "png");
    writer.setQuality(0); // strongest compression
    const bool written = writer.write(fewColours(window->grab().toImage()));
    std::printf("%s: %s\n", qPrintable(path), written ? "written" : qPrintable(writer.errorString()));
    return written;
}

// The first rows and columns of a sample workbook's first sheet, with its sheet tabs below, as a
// spreadsheet shows them; null when the workbook cannot be read.
QWidget *workbookPicture(const QString &path, int rows, int columns, const QList<int> &widths)
{
    Workbook workbook;
    if (!workbook.open(path))
        return nullptr;
    auto *window = new QWidget;
    window->setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *table = new QTableWidget(rows, columns, window);
    table->setWordWrap(true);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QStringList letters;
    for (int c = 0; c < columns; ++c) {
        letters << QString(QChar(u'A' + c));
        table->setColumnWidth(c, widths.value(c, 64));
        for (int r = 0; r < rows; ++r)
            table->setItem(r, c, new QTableWidgetItem(workbook.shownText(0, r + 1, c + 1)));
    }
    table->setHorizontalHeaderLabels(letters);
    table->resizeRowsToContents();
    auto *tabs = new QTabBar(window);
    tabs->setShape(QTabBar::RoundedSouth);
    for (int sheet = 0; sheet < workbook.sheetCount(); ++sheet)
        tabs->addTab(workbook.sheetName(sheet));
    layout->addWidget(table);
    layout->addWidget(tabs, 0, Qt::AlignLeft);
    int width = table->verticalHeader()->width() + 2 * table->frameWidth();
    for (int c = 0; c < columns; ++c)
        width += table->columnWidth(c);
    int height = table->horizontalHeader()->height() + 2 * table->frameWidth();
    for (int r = 0; r < rows; ++r)
        height += table->rowHeight(r);
    table->setFixedSize(width, height);
    window->show();
    return window;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: tessary_screenshots OUTDIR\n");
        return 2;
    }
    // As the program starts: the Chinese locale, then the one face for all text.
    useChineseLocale();
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    chooseChineseFont(app);
    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out);
    const QString scale = QString::number(qRound(app.primaryScreen()->devicePixelRatio() * 100));

    TestProgram program;
    showcase::prepare(program, 50);
    bool ok = true;
    const struct {
        WindowRole role;
        int position; // record 1 has seven options, record 2 a wrapping stem (and a star)
        const char *name;
        int timeLimitMinutes = 0; // an exam against this limit, 1234 seconds into it
        RunKind kind = RunKind::Exam; // a practice's question is shown marked, with its explanation
    } shots[] = {
        {WindowRole::Exam, 1, "exam"},
        {WindowRole::Result, 2, "result"},
        {WindowRole::Review, 2, "review"},
        {WindowRole::History, 1, "history"},
        {WindowRole::PaperSetup, 1, "setup"},
        {WindowRole::Exam, 2, "exam-timed", 90},
        {WindowRole::Exam, 2, "practice-explained", 0, RunKind::MockPractice},
    };
    for (const auto &shot : shots) {
        showcase::reopenRun(program, shot.timeLimitMinutes, shot.kind);
        QWidget *window = showcase::open(program, shot.role, shot.position);
        if (auto *exam = qobject_cast<ExamWindow *>(window); exam && shot.timeLimitMinutes > 0)
            for (int second = 0; second < 1234; ++second)
                exam->tickClock();
        if (auto *exam = qobject_cast<ExamWindow *>(window); exam && shot.kind != RunKind::Exam) {
            if (auto *next = exam->findChild<QPushButton *>(QStringLiteral("按钮2")))
                next->click(); // marks the answer given
            processEvents();
        }
        ok = window && save(window, out + QStringLiteral("/%1-%2.png").arg(QString::fromLatin1(shot.name), scale)) && ok;
        program.context->windows.close(shot.role);
        processEvents();
    }
    const QString examples = sourceDir() + QStringLiteral("/examples/");
    const struct {
        const char *workbook;
        const char *name;
        int rows, columns;
        QList<int> widths;
    } layouts[] = {
        {"示例题库.xlsx", "layout-fixed", 9, 3, {420, 50, 64}},
        {"示例题库（一题一行）.xlsx", "layout-onerow", 5, 12, {44, 250, 72, 72, 72, 72, 48, 48, 48, 44, 200, 64}},
    };
    for (const auto &shot : layouts) {
        QWidget *picture = workbookPicture(examples + QString::fromUtf8(shot.workbook), shot.rows, shot.columns, shot.widths);
        ok = picture && save(picture, out + QStringLiteral("/%1-%2.png").arg(QString::fromLatin1(shot.name), scale)) && ok;
        if (picture)
            picture->close();
        processEvents();
    }
    return ok ? 0 : 1;
}
