#pragma once
// The score history of the bank on show in the paper set-up window: every hand-in, newest first,
// and the rate of exams and mock practice over time as a chart; below it, the questions due on
// each of the coming days.
#include "scorehistory.h"

#include <QStringList>
#include <QWidget>

class AppContext;
class DueForecastChart;
class HistoryChart;
class QLabel;
class ReportList;

class HistoryWindow : public QWidget
{
    Q_OBJECT
public:
    explicit HistoryWindow(AppContext &context, QWidget *parent = nullptr);

    // The cells of one entry in the list: time, kind, questions, answered, right, rate, time used
    // (exams only: practice runs no clock).
    static QStringList rowCells(const scorehistory::Entry &entry);

private:
    QLabel *m_title;
    ReportList *m_list;
    HistoryChart *m_chart;
    DueForecastChart *m_forecast;
    QLabel *m_tuning; // how the schedule is tuned
};
