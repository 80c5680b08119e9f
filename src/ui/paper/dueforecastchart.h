#pragma once
// The bar chart below the score history: how many questions come due on each of the next
// kDays review days, tomorrow's first, painted with QPainter like the history chart. Without any
// question ever graded, or with a learning record that cannot be read, it draws no bars, only a
// sentence saying why.
#include <QColor>
#include <QDate>
#include <QStringList>
#include <QWidget>

#include <vector>

class DueForecastChart : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kDays = 14;

    explicit DueForecastChart(QWidget *parent = nullptr);

    // The questions due on each review day from `firstDay` (tomorrow) on, from learning::dueForecast;
    // `graded` is the count of questions ever graded.
    void setForecast(std::vector<int> counts, const QDate &firstDay, int graded);
    // The learning record could not be read: `text` says why, in place of the bars.
    void setError(const QString &text);

    const std::vector<int> &counts() const { return m_counts; }
    QDate firstDay() const { return m_firstDay; }
    // Under the bars: "明天", then each later day as "M-d".
    QStringList dayLabels() const;
    // The sentence shown instead of the bars, empty while bars are drawn.
    QString emptyText() const;

    static QColor barColor();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::vector<int> m_counts;
    QDate m_firstDay;
    int m_graded = 0;
    QString m_error;
};
