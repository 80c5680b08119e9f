#include "reviewwindow.h"

#include "paper/explanation.h"
#include "paper/grading.h"
#include "paper/learningrecord.h"
#include "appcontext.h"
#include "formcontrols.h"
#include "reportlist.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>

#include <algorithm>

namespace {

// The list's columns: number, stem, answer, star.
constexpr int kStarColumn = 3;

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
    // In the free space right of "添加错题库": stars the question shown below, once one is.
    m_star = form::checkBox(this, QStringLiteral("选择框_收藏"), QRect(928, 12, 72, 24), QStringLiteral("收藏"));
    m_star->setEnabled(false);
    // A click leaves the keyboard with the list, so the arrows go on moving through the bank.
    m_star->setFocusPolicy(Qt::NoFocus);
    // Grown into the free space on its right, up to the detail's edge, for the stars' column.
    m_list = form::reportList(this, QStringLiteral("成绩表格"), QRect(8, 48, 1024, 360));
    m_list->setColumns({{QStringLiteral("序号"), 40},
                        {QStringLiteral("题目"), 850},
                        {QStringLiteral("正确答案"), 80},
                        {QStringLiteral("收藏"), 48}});
    // The detail scrolls when a question with its options needs more lines than the place holds.
    m_detailLabel = form::textView(this, QStringLiteral("标签2"), QRect(16, 424, 1016, 128), QString());
    // Bank texts are shown as written, never taken for markup.
    m_positionLabel->setTextFormat(Qt::PlainText);

    connect(m_list, &ReportList::rowSelected, this, &ReviewWindow::showDetail);
    connect(add, &QPushButton::clicked, this, &ReviewWindow::addToWrongQuestions);
    connect(m_star, &QCheckBox::toggled, this, &ReviewWindow::starShownQuestion);
    m_list->installEventFilter(this);

    fillList();
}

bool ReviewWindow::openBank()
{
    return m_context.store.openBank(m_context.state.currentBankPath);
}

int ReviewWindow::recordOfRow(int row) const
{
    return row + 1; // the list shows the records in order
}

void ReviewWindow::fillList()
{
    m_list->clearRows();
    m_texts.reset();
    BankStore &store = m_context.store;
    if (!openBank()) {
        // A bank that cannot be read says why instead of listing nothing.
        m_positionLabel->setText(store.lastErrorText());
        return;
    }
    const int n = store.recordCount();
    m_damageShown = false;
    m_starred.assign(std::size_t(n), false);
    if (const std::optional<std::vector<int>> stars = learningrecord::starredRecords(store))
        for (const int record : *stars)
            if (record >= 1 && record <= n)
                m_starred[std::size_t(record - 1)] = true;
    m_texts.emplace(store, m_context.state.currentBankPath,
                    QStringList{field(bankfield::stem), field(bankfield::answer)});
    // The list asks for the rows it shows; a row's number and texts are read and made only then.
    m_list->setRowSource(n, [this](int row, int column) {
        if (column == 0)
            return QString::number(row + 1);
        if (column == kStarColumn)
            return std::size_t(row) < m_starred.size() && m_starred[std::size_t(row)] ? QStringLiteral("★") : QString();
        const QString text = m_texts->text(row + 1, column - 1);
        if (!m_texts->failure().isEmpty() && !m_damageShown) {
            // Damage met while painting is told once it is done, in place of the position.
            m_damageShown = true;
            QMetaObject::invokeMethod(this, [this] { m_positionLabel->setText(m_texts->failure()); },
                                      Qt::QueuedConnection);
        }
        return text;
    });
    m_positionLabel->setText(positionLine(n, QStringLiteral("1")));
}

void ReviewWindow::showDetail(int row)
{
    if (row < 0)
        return;
    BankStore &store = m_context.store;
    if (!openBank()) {
        // A bank moved away or made unreadable since the list was read: its reason stands in
        // place of the question, and nothing of the old one is left to act on.
        m_shownRecord = 0;
        m_detailLabel->clear();
        {
            const QSignalBlocker quiet(m_star);
            m_star->setChecked(false);
            m_star->setEnabled(false);
        }
        m_positionLabel->setText(store.lastErrorText());
        return;
    }
    if (store.recordCount() != m_list->rowCount()) {
        // Another bank took this one's place on disk: its list is shown instead.
        fillList();
        return;
    }
    store.goToRecord(recordOfRow(row));
    m_shownRecord = store.currentRecord();
    {
        const QSignalBlocker quiet(m_star);
        const std::optional<bool> starred = learningrecord::isStarred(store, m_shownRecord);
        m_star->setChecked(starred.value_or(false));
        m_star->setEnabled(starred.has_value() && m_shownRecord > 0);
    }
    const QString stem = store.readField(field(bankfield::stem)).toText();
    const QString answer = store.readField(field(bankfield::answer)).toText();
    const QString options = store.readField(field(bankfield::options)).toText();
    const QString id = store.readField(field(bankfield::id)).toText();
    m_detailLabel->setText(
        explanation::withLine(stem + QStringLiteral("\r\n\r\n正确答案：") + answer + QStringLiteral("\r\n\r\n") + options,
                              explanation::lineOf(store, m_shownRecord)));
    m_positionLabel->setText(positionLine(store.recordCount(), id));
}

void ReviewWindow::addToWrongQuestions()
{
    const int row = m_list->selectedRow();
    if (row < 0)
        return;
    BankStore &store = m_context.store;
    // A bank moved away or replaced since the list was read is said, not passed over in silence.
    const bool written =
        openBank() && store.goToRecord(recordOfRow(row)) && grading::raiseCurrentWrongCount(store);
    // Only a count that reached the bank is confirmed; a failure names its cause.
    const QString reason = store.lastErrorText();
    m_context.dialogs.message(this, written ? QStringLiteral("错题库已经添加！")
                                            : QStringLiteral("错题库添加失败，请再试一次！")
                                                  + (reason.isEmpty() ? QString() : QStringLiteral("\r\n") + reason));
}

void ReviewWindow::starShownQuestion(bool starred)
{
    const learningrecord::Saved saved =
        openBank() ? learningrecord::setStarred(m_context.store, m_shownRecord, starred)
                   : learningrecord::Saved{false, learningrecord::saveFailedMessage(m_context.store)};
    if (saved) {
        if (m_shownRecord >= 1 && std::size_t(m_shownRecord) <= m_starred.size()) {
            m_starred[std::size_t(m_shownRecord - 1)] = starred;
            m_list->sourceCellChanged(m_shownRecord - 1, kStarColumn);
        }
        return;
    }
    // The box shows what the bank holds: back as it was, and why.
    {
        const QSignalBlocker quiet(m_star);
        m_star->setChecked(!starred);
    }
    m_context.dialogs.message(this, saved.message);
}

bool ReviewWindow::handleArrowKey(int key)
{
    int delta = 0;
    switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Up: delta = -1; break;
    case Qt::Key_Right:
    case Qt::Key_Down: delta = 1; break;
    default: return false;
    }
    const int rows = m_list->rowCount();
    if (rows > 0) {
        const int row = m_list->selectedRow();
        m_list->selectRow(row < 0 ? 0 : std::clamp(row + delta, 0, rows - 1));
    }
    return true;
}

void ReviewWindow::keyPressEvent(QKeyEvent *event)
{
    if (!handleArrowKey(event->key()))
        QWidget::keyPressEvent(event);
}

bool ReviewWindow::eventFilter(QObject *watched, QEvent *event)
{
    // The list would spend left and right on scrolling sideways; up and down it moves itself.
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if ((key == Qt::Key_Left || key == Qt::Key_Right) && handleArrowKey(key))
            return true;
    }
    return QWidget::eventFilter(watched, event);
}
