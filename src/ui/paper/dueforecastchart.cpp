#include "dueforecastchart.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace {

// The plot's sides line up with the history chart's above it.
constexpr int kLeft = 56;
constexpr int kRight = 20;

} // namespace

DueForecastChart::DueForecastChart(QWidget *parent) : QWidget(parent)
{
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
}

QColor DueForecastChart::barColor() { return QColor(0x4a, 0x86, 0xc8); }

void DueForecastChart::setForecast(std::vector<int> counts, const QDate &firstDay, int graded)
{
    m_counts = std::move(counts);
    m_firstDay = firstDay;
    m_graded = graded;
    m_error.clear();
    update();
}

void DueForecastChart::setError(const QString &text)
{
    m_counts.clear();
    m_firstDay = QDate();
    m_graded = 0;
    m_error = text;
    update();
}

QStringList DueForecastChart::dayLabels() const
{
    QStringList labels;
    for (std::size_t i = 0; i < m_counts.size(); ++i)
        labels.append(i == 0 ? QStringLiteral("明天") : m_firstDay.addDays(qint64(i)).toString(QStringLiteral("M-d")));
    return labels;
}

QString DueForecastChart::emptyText() const
{
    if (!m_error.isEmpty())
        return m_error;
    if (m_graded <= 0 || m_counts.empty())
        return QStringLiteral("还没有练习过的题目，没有复习预测。");
    return QString();
}

void DueForecastChart::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QColor ink = palette().color(QPalette::WindowText);
    painter.setPen(ink);
    const QString sentence = emptyText();
    if (!sentence.isEmpty()) {
        painter.drawText(rect().adjusted(16, 16, -16, -16), Qt::AlignCenter | Qt::TextWordWrap, sentence);
        return;
    }

    // The caption, a line for the counts above the bars, the bars, and the days below them.
    const QFontMetrics metrics(font());
    const int line = metrics.height();
    painter.drawText(QRectF(0, 4, width(), line), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("未来14天每天到期的题数"));
    const QRectF plot = QRectF(rect()).adjusted(kLeft, 4 + 2 * line + 4, -kRight, -(line + 8));
    const int largest = std::max(1, *std::max_element(m_counts.begin(), m_counts.end()));
    const QStringList labels = dayLabels();
    const double slot = plot.width() / double(m_counts.size());
    const double barWidth = std::max(2.0, slot * 0.6);
    for (std::size_t i = 0; i < m_counts.size(); ++i) {
        const double centre = plot.left() + slot * (double(i) + 0.5);
        if (m_counts[i] > 0) {
            // Taller than a pixel however small next to the largest, so a 1 never vanishes.
            const double h = std::max(2.0, plot.height() * m_counts[i] / largest);
            const QRectF bar(centre - barWidth / 2, plot.bottom() - h, barWidth, h);
            painter.fillRect(bar, barColor());
            painter.drawText(QRectF(centre - slot / 2, bar.top() - line - 2, slot, line), Qt::AlignCenter,
                             QString::number(m_counts[i]));
        }
        painter.drawText(QRectF(centre - slot / 2, plot.bottom() + 4, slot, line), Qt::AlignCenter, labels[int(i)]);
    }
    painter.drawLine(plot.bottomLeft(), plot.bottomRight());
}
