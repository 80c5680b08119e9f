#include "reviewwindow.h"

#include "paper/answerrules.h"
#include "appcontext.h"
#include "formcontrols.h"
#include "reportlist.h"
#include "textrules.h"

#include <QLabel>
#include <QPushButton>

namespace {

QString field(const char16_t *name)
{
    return QString::fromUtf16(name);
}

QString positionLine(int count, const QString &position)
{
    return QStringLiteral("共有") + QString::number(count) + QStringLiteral("题，当前第") + position +
           QStringLiteral("题");
}

} // namespace

ReviewWindow::ReviewWindow(AppContext &context, QWidget *parent) : QWidget(parent), m_context(context)
{
    form::setUpWindow(this, QRect(50, 50, 1103, 603), QString());

    m_positionLabel = form::label(this, QStringLiteral("标签1"), QRect(184, 8, 608, 32), QStringLiteral("标签"));
    m_positionLabel->setFont(form::font(20));
    auto *add = form::button(this, QStringLiteral("按钮1"), QRect(816, 8, 96, 32), QStringLiteral("添加错题库"));
    m_list = form::reportList(this, QStringLiteral("成绩表格"), QRect(8, 48, 976, 360));
    m_list->setColumns({{QStringLiteral("序号"), 40}, {QStringLiteral("题目"), 850}, {QStringLiteral("正确答案"), 80}});
    // The detail scrolls when a question with its options needs more lines than the place holds.
    m_detailLabel = form::textView(this, QStringLiteral("标签2"), QRect(16, 424, 1016, 128), QString());
    // Bank texts are shown as written, never taken for markup.
    m_positionLabel->setTextFormat(Qt::PlainText);

    connect(m_list, &ReportList::rowSelected, this, &ReviewWindow::showDetail);
    connect(add, &QPushButton::clicked, this, &ReviewWindow::addToWrongQuestions);

    fillList();
}

bool ReviewWindow::openBank()
{
    return m_context.store.openBank(m_context.state.currentBankPath);
}

int ReviewWindow::recordOfRow(int row) const
{
    return text::toInteger(m_list->cellText(row, 0));
}

void ReviewWindow::fillList()
{
    m_list->clearRows();
    m_stems.clear();
    m_answers.clear();
    int n = 0;
    if (openBank()) {
        BankStore &store = m_context.store;
        n = store.recordCount();
        // Two column reads instead of a walk record by record: a large bank opens at once.
        m_stems = store.readColumn(field(bankfield::stem));
        m_answers = store.readColumn(field(bankfield::answer));
        if (m_stems.size() != n || m_answers.size() != n) {
            m_stems.clear();
            m_answers.clear();
        }
        // The list asks for the rows it shows; a row's number and texts are made only then.
        m_list->setRowSource(n, [this](int row, int column) {
            const QList<FieldValue> *texts = column == 1 ? &m_stems : column == 2 ? &m_answers : nullptr;
            if (column == 0)
                return QString::number(row + 1);
            return texts && row < texts->size() ? texts->at(row).toText() : QString();
        });
    }
    m_positionLabel->setText(positionLine(n, QStringLiteral("1")));
}

void ReviewWindow::showDetail(int row)
{
    if (row < 0 || !openBank())
        return;
    BankStore &store = m_context.store;
    store.goToRecord(recordOfRow(row));
    const QString stem = store.readField(field(bankfield::stem)).toText();
    const QString answer = store.readField(field(bankfield::answer)).toText();
    const QString options = store.readField(field(bankfield::options)).toText();
    const QString id = store.readField(field(bankfield::id)).toText();
    m_detailLabel->setText(stem + QStringLiteral("\r\n\r\n正确答案：") + answer + QStringLiteral("\r\n\r\n") + options);
    m_positionLabel->setText(positionLine(store.recordCount(), id));
}

void ReviewWindow::addToWrongQuestions()
{
    const int row = m_list->selectedRow();
    if (row < 0 || !openBank())
        return;
    BankStore &store = m_context.store;
    const QString wrongField = field(bankfield::wrongCount);
    bool written = store.goToRecord(recordOfRow(row));
    if (written)
        written = store.writeField(wrongField, answerrules::raisedWrongCount(store.readField(wrongField).toInt()));
    // Only a count that reached the bank is confirmed.
    m_context.dialogs.message(this, written ? QStringLiteral("错题库已经添加！")
                                            : QStringLiteral("错题库添加失败，请再试一次！"));
}
