// Takes the README's screenshots: the exam window on a seven-option question, the result and
// the review windows on a four-option question whose stem wraps, the score history, the paper
// set-up with its stars, today's review and time limit, and an exam against a time limit on a
// starred question. Run under an X server, once per scale (QT_SCALE_FACTOR=1 and 2):
// make-screenshots.sh does both.
//
// Usage: tessary_screenshots OUTDIR   (writes exam-<scale>.png, result-<scale>.png, review-<scale>.png,
//                                      history-<scale>.png, setup-<scale>.png, exam-timed-<scale>.png)
#include "showcase.h"

#include "examwindow.h"
#include "program.h"

#include <QApplication>
#include <QDir>
#include <QHash>
#include <QImage>
#include <QImageWriter>
#include <QScreen>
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
    } shots[] = {
        {WindowRole::Exam, 1, "exam"},
        {WindowRole::Result, 2, "result"},
        {WindowRole::Review, 2, "review"},
        {WindowRole::History, 1, "history"},
        {WindowRole::PaperSetup, 1, "setup"},
        {WindowRole::Exam, 2, "exam-timed", 90},
    };
    for (const auto &shot : shots) {
        program.context->state.paper.timeLimitMinutes = shot.timeLimitMinutes;
        QWidget *window = showcase::open(program, shot.role, shot.position);
        if (auto *exam = qobject_cast<ExamWindow *>(window); exam && shot.timeLimitMinutes > 0)
            for (int second = 0; second < 1234; ++second)
                exam->tickClock();
        ok = window && save(window, out + QStringLiteral("/%1-%2.png").arg(QString::fromLatin1(shot.name), scale)) && ok;
        program.context->windows.close(shot.role);
        processEvents();
    }
    return ok ? 0 : 1;
}
