#include "resultwindow.h"

#include "appcontext.h"
#include "formcontrols.h"
#include "reportlist.h"
#include "paper/explanation.h"
#include "paper/grading.h"
#include "textrules.h"

#include <QLabel>
#include <QPushButton>

ResultWindow::ResultWindow(AppContext &context, QWidget *parent) : QWidget(parent), m_context(context)
{
    form::setUpWindow(this, QRect(50, 50, 1054, 563), QString());

    m_score = form::label(this, QStringLiteral("标签1"), QRect(184, 8, 608, 32), QStringLiteral("标签"));
    m_score->setFont(form::font(20));
    m_score->setTextFormat(Qt::PlainText);
    m_addWrong = form::button(this, QStringLiteral("按钮1"), QRect(816, 8, 96, 32), QStringLiteral("添加错题库"));
    m_table = form::reportList(this, QStringLiteral("成绩表格"), QRect(8, 48, 1032, 360));
    m_table->setColumns({{QStringLiteral("序号"), 40},
                         {QStringLiteral("题目"), 815},
                         {QStringLiteral("你的答案"), 60},
                         {QStringLiteral("正确答案"), 60},
                         {QStringLiteral("对错"), 50}});
    // A question with its answers and up to seven options needs more lines than the place
    // holds: the detail scrolls rather than lose its last options.
    m_detail = form::textView(this, QStringLiteral("标签2"), QRect(16, 424, 1016, 104), QString());

    connect(m_addWrong, &QPushButton::clicked, this, &ResultWindow::addWrongAnswers);
    connect(m_table, &ReportList::rowSelected, this, &ResultWindow::showDetail);
    connect(m_table, &ReportList::rowClicked, this, &ResultWindow::showDetail);

    fill();
}

bool ResultWindow::openPaperBank()
{
    return m_context.store.openBank(m_context.run.bankPath());
}

void ResultWindow::fill()
{
    const PaperState &paper = m_context.run.paper();
    const grading::PaperGrade grade = grading::gradePaper(paper);
    const QStringList stems = openPaperBank() ? grading::paperStems(m_context.store, paper) : QStringList();

    std::vector<QStringList> rows;
    rows.reserve(grade.positions.size());
    for (int i = 1; i <= grade.questionCount; ++i) {
        rows.push_back({text::numberText(i), stems.value(i - 1), paper.userAnswers.value(i),
                        paper.correctAnswers.value(i), grading::markText(grade.positions[std::size_t(i - 1)])});
    }
    m_table->setRows(std::move(rows));
    m_score->setText(grading::scoreLine(grade));
}

void ResultWindow::showDetail()
{
    const int row = m_table->selectedRow();
    if (row < 0)
        return;
    const PaperState &paper = m_context.run.paper();
    const int k = row + 1; // row k - 1 shows paper position k
    QString stem, answer, options, explanationLine;
    const int record = grading::recordAt(paper, k);
    if (openPaperBank() && record >= 1 && record <= m_context.store.recordCount() &&
        m_context.store.goToRecord(record)) {
        stem = m_context.store.readField(QString::fromUtf16(bankfield::stem)).toText();
        answer = m_context.store.readField(QString::fromUtf16(bankfield::answer)).toText();
        options = m_context.store.readField(QString::fromUtf16(bankfield::options)).toText();
        explanationLine = explanation::lineOf(m_context.store, record);
    }
    m_detail->setText(
        explanation::withLine(grading::detailText(stem, answer, paper.userAnswers.value(k), options), explanationLine));
}

void ResultWindow::addWrongAnswers()
{
    const PaperState &paper = m_context.run.paper();
    const std::vector<int> positions = grading::positionsToRaise(paper);
    // Nothing to raise needs no bank; otherwise every raise lands in one commit, so the message
    // below is only shown once the bank holds them all.
    const bool done =
        positions.empty() || (openPaperBank() && grading::raiseWrongCounts(m_context.store, paper, positions));
    const QString reason = done ? QString() : m_context.store.lastErrorText();
    m_context.dialogs.message(this, done ? QStringLiteral("错题库已经添加！")
                                         : QStringLiteral("错题库添加失败，请再试一次！")
                                               + (reason.isEmpty() ? QString() : QStringLiteral("\r\n") + reason));
}
