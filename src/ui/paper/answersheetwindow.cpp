#include "answersheetwindow.h"

#include "appcontext.h"
#include "formcontrols.h"
#include "reportlist.h"
#include "paper/grading.h"
#include "paper/paperrun.h"
#include "textrules.h"

#include <QItemSelectionModel>
#include <QMouseEvent>

#include <algorithm>
#include <utility>

AnswerSheetWindow::AnswerSheetWindow(AppContext &context, const PaperRun &run, QWidget *parent)
    : QWidget(parent), m_context(context), m_run(run)
{
    form::setUpWindow(this, QRect(50, 50, 986, 485), QString());
    m_list = form::reportList(this, QStringLiteral("超级列表框_导入预览"), QRect(8, 12, 960, 428));
    m_list->setColumns({{QStringLiteral("序号"), 50}, {QStringLiteral("题目"), 820}, {QStringLiteral("答题情况"), 80}});
    // A double click anywhere on the list counts, also below the last row.
    m_list->viewport()->installEventFilter(this);

    fillAnswerSheet();
}

bool AnswerSheetWindow::showsSameQuestions() const
{
    const PaperState &paper = m_run.paper();
    const int n = std::max(paper.questionCount, 0);
    if (m_bankPath != m_run.bankPath() || int(m_records.size()) != n)
        return false;
    for (int i = 1; i <= n; ++i)
        if (m_records[std::size_t(i - 1)] != grading::recordAt(paper, i))
            return false;
    return true;
}

void AnswerSheetWindow::rebuild()
{
    const PaperState &paper = m_run.paper();
    const int n = std::max(paper.questionCount, 0);
    m_bankPath = m_run.bankPath();
    // Without the paper's bank no stems are shown rather than those of another bank.
    m_stems.emplace(m_context.store, m_bankPath, QStringList{QString::fromUtf16(bankfield::stem)});
    m_records.assign(std::size_t(n), 0);
    m_answers.assign(std::size_t(n), QString());
    for (int i = 1; i <= n; ++i) {
        m_records[std::size_t(i - 1)] = grading::recordAt(paper, i);
        m_answers[std::size_t(i - 1)] = m_run.answerAt(i);
    }
    // The list asks for the rows it shows: a position's number and stem are made only when seen.
    m_list->setRowSource(n, [this](int row, int column) {
        if (row < 0 || row >= int(m_records.size()))
            return QString();
        switch (column) {
        case 0:
            return text::numberText(row + 1);
        case 1:
            return m_stems->text(m_records[std::size_t(row)], 0);
        case 2:
            return m_answers[std::size_t(row)];
        default:
            return QString();
        }
    });
}

void AnswerSheetWindow::fillAnswerSheet()
{
    if (!showsSameQuestions()) {
        rebuild();
    } else {
        for (int i = 1; i <= int(m_answers.size()); ++i) {
            const QString answer = m_run.answerAt(i);
            QString &shown = m_answers[std::size_t(i - 1)];
            if (shown != answer) {
                shown = answer;
                m_list->sourceCellChanged(i - 1, 2);
            }
        }
    }
    m_list->selectionModel()->clear();
}

void AnswerSheetWindow::jumpToSelected()
{
    const int row = m_list->selectedRow();
    if (row < 0)
        return;
    Q_EMIT questionPicked(row + 1); // row k - 1 shows paper position k
    close();
}

bool AnswerSheetWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_list->viewport() && event->type() == QEvent::MouseButtonDblClick &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton && m_list->selectedRow() >= 0) {
        jumpToSelected();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
