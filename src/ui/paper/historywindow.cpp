#include "historywindow.h"

#include "appcontext.h"
#include "dueforecastchart.h"
#include "formcontrols.h"
#include "reportlist.h"
#include "historychart.h"
#include "paper/learningrecord.h"
#include "paper/reviewplan.h"
#include "paper/scheduletuning.h"
#include "textrules.h"

#include <QFileInfo>
#include <QLabel>

#include <cstdio>

HistoryWindow::HistoryWindow(AppContext &context, QWidget *parent) : QWidget(parent)
{
    const QString bankPath = context.state.currentBankPath;
    const QString bankName = QFileInfo(bankPath).completeBaseName();
    // Grown downward from 720 for the line about how the schedule is tuned.
    form::setUpWindow(this, QRect(50, 50, 720, 748), QStringLiteral("成绩记录 - ") + bankName);

    m_title = form::label(this, QStringLiteral("标签_成绩记录"), QRect(8, 8, 704, 24), QString());
    m_list = form::reportList(this, QStringLiteral("成绩列表"), QRect(8, 36, 704, 220));
    // The counts and the time used give up some of their width to the chapter, so the list still
    // shows every column without scrolling sideways.
    m_list->setColumns({{QStringLiteral("时间"), 150},
                        {QStringLiteral("类型"), 80},
                        {QStringLiteral("题数"), 48},
                        {QStringLiteral("作答"), 48},
                        {QStringLiteral("答对"), 48},
                        {QStringLiteral("正确率"), 80},
                        {QStringLiteral("用时"), 130},
                        {QStringLiteral("章节"), 100}});
    m_chart = new HistoryChart(this);
    m_chart->setObjectName(QStringLiteral("成绩曲线"));
    m_chart->setGeometry(8, 264, 704, 288);
    m_forecast = new DueForecastChart(this);
    m_forecast->setObjectName(QStringLiteral("复习预测"));
    m_forecast->setGeometry(8, 560, 704, 152);
    m_tuning = form::label(this, QStringLiteral("标签_复习计划"), QRect(8, 716, 704, 24), QString());

    std::vector<scorehistory::Entry> entries;
    const bool opened = context.store.openBank(bankPath);
    if (opened) {
        // A history that cannot be read whole says so; a part is never shown as the whole.
        if (auto read = scorehistory::entries(context.store)) {
            entries = std::move(*read);
            m_title->setText(QStringLiteral("题库“") + bankName + QStringLiteral("”共有") +
                             QString::number(entries.size()) + QStringLiteral("次成绩记录，最新的在最前面"));
        } else {
            m_title->setText(scorehistory::damagedText());
        }
    } else {
        m_title->setText(context.store.lastErrorText());
    }
    std::vector<QStringList> rows;
    rows.reserve(entries.size());
    for (const scorehistory::Entry &e : entries)
        rows.push_back(rowCells(e));
    m_list->setRows(std::move(rows));
    m_chart->setEntries(entries);

    // A learning record that cannot be used says why in place of the bars, never an empty forecast.
    if (!opened) {
        m_forecast->setError(context.store.lastErrorText());
        return;
    }
    const std::optional<scheduletuning::Tuning> tuning = scheduletuning::read(context.store);
    m_tuning->setText(tuning ? scheduletuning::line(*tuning) : context.store.lastErrorText());
    const learningrecord::States read = learningrecord::readStates(context.store);
    if (!read.ok()) {
        m_forecast->setError(read.error);
        return;
    }
    const QDateTime now = context.now();
    const int records = context.store.recordCount();
    const learning::ReviewCounts counts = learning::reviewCounts(read.states, records, now);
    m_forecast->setForecast(learning::dueForecast(read.states, records, now, DueForecastChart::kDays),
                            learning::reviewDate(learning::reviewDay(now) + 1), counts.mastered + counts.learning);
}

QStringList HistoryWindow::rowCells(const scorehistory::Entry &e)
{
    QString used;
    if (e.kind == scorehistory::RunKind::Exam) {
        used = text::numberText(e.seconds / 3600) + QStringLiteral("小时 ") + text::numberText(e.seconds / 60 % 60) +
               QStringLiteral("分钟 ") + text::numberText(e.seconds % 60) + QStringLiteral("秒");
    }
    // Formatted by hand: QDateTime::toString is slow for a list of thousands.
    const QDate d = e.when.date();
    const QTime t = e.when.time();
    char when[32] = "";
    if (e.when.isValid())
        std::snprintf(when, sizeof when, "%04d-%02d-%02d %02d:%02d:%02d", d.year(), d.month(), d.day(), t.hour(),
                      t.minute(), t.second());
    return {QString::fromLatin1(when),
            scorehistory::kindName(e.kind),
            text::numberText(e.questionCount),
            text::numberText(e.answered),
            text::numberText(e.right),
            text::decimalText(e.rate, 6) + QStringLiteral("％"),
            used,
            scorehistory::chapterText(e)};
}
