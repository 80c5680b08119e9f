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
    BankStore &store = m_context.store;
    if (!openBank()) {
        // A bank that cannot be read says why instead of listing nothing.
        m_positionLabel->setText(store.lastErrorText());
        return;
    }
    const int n = store.recordCount();
    // Two column reads instead of a walk record by record: a large bank opens at once.
    const QList<FieldValue> stems = store.readColumn(field(bankfield::stem));
    const QString stemDamage = store.lastErrorText();
    const QList<FieldValue> answers = store.readColumn(field(bankfield::answer));
    const QString damage = stemDamage.isEmpty() ? store.lastErrorText() : stemDamage;
    if (!damage.isEmpty()) {
        m_positionLabel->setText(damage);
        return;
    }
    std::vector<QStringList> rows;
    rows.reserve(std::size_t(n));
    for (int i = 1; i <= n; ++i) {
        QStringList row;
        row.reserve(3);
        row.append(QString::number(i));
        row.append(stems[i - 1].toText());
        row.append(answers[i - 1].toText());
        rows.push_back(std::move(row));
    }
    m_list->setRows(std::move(rows));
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
    // Only a count that reached the bank is confirmed; a failure names its cause.
    const QString reason = store.lastErrorText();
    m_context.dialogs.message(this, written ? QStringLiteral("错题库已经添加！")
                                            : QStringLiteral("错题库添加失败，请再试一次！")
                                                  + (reason.isEmpty() ? QString() : QStringLiteral("\r\n") + reason));
}
