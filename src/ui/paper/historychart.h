#pragma once
// The line chart of the score history: the rate of exams and of mock practice over time, painted
// with QPainter, and the count of mastered questions at each entry that recorded it, on a second
// axis at the right. Without any of them in the history it draws no axes, only a sentence saying
// why.
#include "scorehistory.h"

#include <QPointF>
#include <QWidget>

#include <vector>

class HistoryChart : public QWidget
{
    Q_OBJECT
public:
    explicit HistoryChart(QWidget *parent = nullptr);

    // Takes the entries in any order; the chart keeps the exams and mock practice, by time.
    void setEntries(const std::vector<scorehistory::Entry> &entries);

    // One line per kind charted: (time in seconds since the epoch, rate in percent), by time.
    const std::vector<QPointF> &examPoints() const { return m_exam; }
    const std::vector<QPointF> &mockPoints() const { return m_mock; }
    // (time, mastered questions) of every entry that recorded the count, of any kind, by time.
    const std::vector<QPointF> &masteredPoints() const { return m_mastered; }
    // The sentence shown instead of a chart, empty while a chart is drawn.
    QString emptyText() const;

    // The step between the five ticks of the mastered count's axis: the smallest whole step of
    // 1, 2, 2.5 or 5 times a power of ten whose five steps reach `largest`, so the labels are
    // whole, evenly spaced and line up with the rate's grid.
    static qint64 masteredStep(double largest);

    static QColor examColor();
    static QColor mockColor();
    static QColor masteredColor();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_anyHistory = false;
    std::vector<QPointF> m_exam;
    std::vector<QPointF> m_mock;
    std::vector<QPointF> m_mastered;
};
