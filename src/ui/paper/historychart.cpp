#include "historychart.h"

#include <QDateTime>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Room around the plot for the tick labels and the axis titles.
constexpr int kLeft = 56;
constexpr int kRight = 20;
constexpr int kTop = 28;
constexpr int kBottom = 44;
constexpr int kRateTicks = 5; // 0, 20, ..., 100
constexpr int kTimeTicks = 4;
// Points are marked while they stay apart; a long history is drawn as lines only.
constexpr int kMarkedPoints = 200;

QString timeLabel(double seconds, double span)
{
    const QDateTime t = QDateTime::fromSecsSinceEpoch(qint64(seconds));
    // Within two days the hour tells runs apart; over longer spans the date does.
    return t.toString(span < 2 * 24 * 3600 ? QStringLiteral("MM-dd HH:mm") : QStringLiteral("yyyy-MM-dd"));
}

// The points on screen. Where several fall into one pixel column only the first, the lowest, the
// highest and the last of them are kept: the line looks the same and is drawn in a fraction of
// the time.
template <typename ToScreen>
QPolygonF screenLine(const std::vector<QPointF> &points, const ToScreen &toScreen)
{
    QPolygonF line;
    line.reserve(qsizetype(std::min<std::size_t>(points.size(), 4096)));
    std::size_t i = 0;
    while (i < points.size()) {
        const QPointF first = toScreen(points[i]);
        const int column = int(first.x());
        QPointF low = first, high = first, last = first;
        std::size_t j = i + 1;
        for (; j < points.size(); ++j) {
            const QPointF p = toScreen(points[j]);
            if (int(p.x()) != column)
                break;
            if (p.y() > low.y())
                low = p;
            if (p.y() < high.y())
                high = p;
            last = p;
        }
        line.append(first);
        if (j - i > 1) {
            // In the order they come, so the line still runs left to right through them.
            line.append(low.x() <= high.x() ? low : high);
            line.append(low.x() <= high.x() ? high : low);
            line.append(last);
        }
        i = j;
    }
    return line;
}

} // namespace

HistoryChart::HistoryChart(QWidget *parent) : QWidget(parent)
{
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
}

QColor HistoryChart::examColor() { return QColor(0x1f, 0x5f, 0xbf); }
QColor HistoryChart::mockColor() { return QColor(0xe0, 0x7b, 0x00); }
qint64 HistoryChart::masteredStep(double largest)
{
    const double needed = largest / kRateTicks;
    qint64 power = 1;
    // 2.5 times one is 2 in whole numbers, a step tried just before.
    for (; power <= std::numeric_limits<qint64>::max() / 100; power *= 10)
        for (const qint64 step : {power, 2 * power, 5 * power / 2, 5 * power})
            if (double(step) >= needed)
                return step;
    return 5 * power;
}

QColor HistoryChart::masteredColor() { return QColor(0x2e, 0x8b, 0x3e); }

void HistoryChart::setEntries(const std::vector<scorehistory::Entry> &entries)
{
    m_anyHistory = !entries.empty();
    m_exam.clear();
    m_mock.clear();
    m_mastered.clear();
    for (const scorehistory::Entry &e : entries) {
        if (e.mastered)
            m_mastered.push_back(QPointF(double(e.when.toSecsSinceEpoch()), double(*e.mastered)));
        const QPointF point(double(e.when.toSecsSinceEpoch()), std::clamp(e.rate, 0.0, 100.0));
        if (e.kind == scorehistory::RunKind::Exam)
            m_exam.push_back(point);
        else if (e.kind == scorehistory::RunKind::MockPractice)
            m_mock.push_back(point);
    }
    const auto byTime = [](const QPointF &a, const QPointF &b) { return a.x() < b.x(); };
    std::stable_sort(m_exam.begin(), m_exam.end(), byTime);
    std::stable_sort(m_mock.begin(), m_mock.end(), byTime);
    std::stable_sort(m_mastered.begin(), m_mastered.end(), byTime);
    update();
}

QString HistoryChart::emptyText() const
{
    if (!m_anyHistory)
        return QStringLiteral("还没有成绩记录。每次交卷后，成绩都会记在这里。");
    if (m_exam.empty() && m_mock.empty() && m_mastered.empty())
        return QStringLiteral("还没有考试或模拟练习的成绩，参加一次后这里会画出正确率的变化。");
    return QString();
}

void HistoryChart::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QString sentence = emptyText();
    if (!sentence.isEmpty()) {
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(rect().adjusted(16, 16, -16, -16), Qt::AlignCenter | Qt::TextWordWrap, sentence);
        return;
    }

    // The mastered count takes a second axis at the right, up to the first whole tick above its
    // largest value.
    const bool mastery = !m_mastered.empty();
    const QFontMetrics metrics(font());
    double largest = 0;
    for (const QPointF &p : m_mastered)
        largest = std::max(largest, p.y());
    const qint64 step = masteredStep(largest);
    const double masteredTop = double(step * kRateTicks);
    const int right = mastery ? std::max(kRight, metrics.horizontalAdvance(QString::number(qint64(masteredTop))) + 12)
                              : kRight;
    const QRectF plot = QRectF(rect()).adjusted(kLeft, kTop, -right, -kBottom);
    double first = std::numeric_limits<double>::max(), last = std::numeric_limits<double>::lowest();
    for (const auto *series : {&m_exam, &m_mock, &m_mastered}) {
        if (series->empty())
            continue;
        first = std::min(first, series->front().x());
        last = std::max(last, series->back().x());
    }
    if (last - first < 60) { // a single moment: centre it in an hour either side
        first -= 3600;
        last += 3600;
    }
    const double span = last - first;
    const auto toScreen = [&](const QPointF &p) {
        return QPointF(plot.left() + (p.x() - first) / span * plot.width(), plot.bottom() - p.y() / 100.0 * plot.height());
    };

    // The rate axis with its grid, then the time axis.
    const QColor grid(0xdd, 0xdd, 0xdd);
    const QColor ink = palette().color(QPalette::WindowText);
    for (int i = 0; i <= kRateTicks; ++i) {
        const double rate = 100.0 * i / kRateTicks;
        const double y = plot.bottom() - rate / 100.0 * plot.height();
        painter.setPen(grid);
        painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        painter.setPen(ink);
        const QString label = QString::number(int(rate)) + u'%';
        painter.drawText(QRectF(0, y - metrics.height() / 2.0, kLeft - 6, metrics.height()),
                         Qt::AlignRight | Qt::AlignVCenter, label);
    }
    painter.setPen(ink);
    painter.drawLine(plot.bottomLeft(), plot.bottomRight());
    painter.drawLine(plot.bottomLeft(), plot.topLeft());
    for (int i = 0; i <= kTimeTicks; ++i) {
        const double x = plot.left() + plot.width() * i / kTimeTicks;
        painter.drawLine(QPointF(x, plot.bottom()), QPointF(x, plot.bottom() + 4));
        const QString label = timeLabel(first + span * i / kTimeTicks, span);
        const double w = metrics.horizontalAdvance(label) + 4;
        const double left = std::clamp(x - w / 2, 0.0, double(width()) - w);
        painter.drawText(QRectF(left, plot.bottom() + 6, w, metrics.height()), Qt::AlignCenter, label);
    }
    painter.drawText(QRectF(0, 4, kLeft + 120, metrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("正确率（%）"));
    painter.drawText(QRectF(plot.left(), height() - metrics.height() - 4, plot.width(), metrics.height()),
                     Qt::AlignCenter, QStringLiteral("时间"));
    const auto masteredToScreen = [&](const QPointF &p) {
        return QPointF(plot.left() + (p.x() - first) / span * plot.width(),
                       plot.bottom() - p.y() / masteredTop * plot.height());
    };
    if (mastery) {
        painter.setPen(masteredColor());
        painter.drawLine(plot.bottomRight(), plot.topRight());
        for (int i = 0; i <= kRateTicks; ++i) {
            const double y = plot.bottom() - plot.height() * i / kRateTicks;
            const QString label = QString::number(step * i);
            painter.drawText(QRectF(plot.right() + 4, y - metrics.height() / 2.0, right - 4, metrics.height()),
                             Qt::AlignLeft | Qt::AlignVCenter, label);
        }
    }

    // The two lines, and a legend above the plot's right end.
    const struct {
        const std::vector<QPointF> *points;
        QColor color;
        QString name;
        bool mastered;
    } series[] = {{&m_exam, examColor(), QStringLiteral("考试"), false},
                  {&m_mock, mockColor(), QStringLiteral("模拟练习"), false},
                  {&m_mastered, masteredColor(), QStringLiteral("已掌握题数"), true}};
    double legendRight = plot.right();
    for (auto it = std::rbegin(series); it != std::rend(series); ++it) {
        if (it->mastered && !mastery)
            continue;
        const double textWidth = metrics.horizontalAdvance(it->name);
        const double left = legendRight - textWidth - 24;
        const double y = 4 + metrics.height() / 2.0;
        painter.setPen(QPen(it->color, 2));
        painter.drawLine(QPointF(left, y), QPointF(left + 18, y));
        painter.setPen(ink);
        painter.drawText(QRectF(left + 22, 4, textWidth + 2, metrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         it->name);
        legendRight = left - 16;
    }
    for (const auto &s : series) {
        if (s.points->empty())
            continue;
        const QPolygonF line = s.mastered ? screenLine(*s.points, masteredToScreen) : screenLine(*s.points, toScreen);
        // Many points to a pixel: a thin line, which the painter strokes many times faster.
        const bool dense = double(s.points->size()) > plot.width();
        QPen pen(s.color, dense ? 1 : 2);
        pen.setCosmetic(dense);
        painter.setPen(pen);
        painter.drawPolyline(line);
        if (line.size() <= kMarkedPoints) {
            painter.setBrush(s.color);
            for (const QPointF &p : line)
                painter.drawEllipse(p, 3, 3);
            painter.setBrush(Qt::NoBrush);
        }
    }
}
