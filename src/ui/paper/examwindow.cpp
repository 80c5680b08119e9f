#include "examwindow.h"

#include "appcontext.h"
#include "formcontrols.h"
#include "paper/grading.h"
#include "layout.h"
#include "nativepath.h"
#include "profile.h"
#include "textrules.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>

using answerrules::RunMode;

namespace {

const QColor kRed(255, 0, 0);
const QColor kGreen(0, 255, 0);
const QColor kBlack(0, 0, 0);

// Labels show bank texts as they are: a stem holding "<" must never be taken for markup.
QLabel *textLabel(QWidget *parent, const QString &name, const QRect &place, const QString &text, const QFont &font)
{
    QLabel *label = form::label(parent, name, place, text);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    return label;
}

// Labels draw their text in WindowText, check boxes and buttons in ButtonText (depending on the
// style): setting both keeps the colour whatever style draws the control.
void setTextColor(QWidget *widget, const QColor &color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::ButtonText, color);
    widget->setPalette(palette);
}

} // namespace

ExamWindow::ExamWindow(AppContext &context, QWidget *parent) : QWidget(parent), m_context(context)
{
    buildControls();
    openPaper();
}

void ExamWindow::buildControls()
{
    form::setUpWindow(this, QRect(50, 50, 1035, 616), QStringLiteral("考试"));
    // Clicking the window's empty area takes the focus back from an option box, so the arrow
    // keys move through the paper again.
    setFocusPolicy(Qt::ClickFocus);

    textLabel(this, QStringLiteral("标签6"), QRect(301, 8, 492, 64), QStringLiteral("Tessary(测试版1.1)"),
              form::font(40, false, QStringLiteral("方正小标宋简体")));
    m_position =
        textLabel(this, QStringLiteral("标签8"), QRect(36, 100, 75, 24), QStringLiteral("标签"), form::font(19));
    m_size = textLabel(this, QStringLiteral("标签7"), QRect(141, 100, 75, 24), QStringLiteral("标签"), form::font(19));
    textLabel(this, QStringLiteral("标签2"), QRect(230, 100, 88, 24), QStringLiteral("你的答案："), form::font(19));
    m_answer = textLabel(this, QStringLiteral("标签11"), QRect(323, 100, 133, 24), QString(), form::font(20));
    m_answerLine =
        textLabel(this, QStringLiteral("标签3"), QRect(513, 100, 215, 24), QStringLiteral("标签"), form::font(20));
    m_answerLine->hide();
    m_verdict = textLabel(this, QStringLiteral("标签5"), QRect(407, 137, 151, 60), QStringLiteral("标签"),
                          form::font(48, true));
    m_countLine = textLabel(this, QStringLiteral("标签4"), QRect(769, 151, 140, 24), QString(), QFont());
    // The stem and the option lines wrap, and scroll when a long question needs more lines than
    // their places hold (seven options do).
    m_stem = form::textView(this, QStringLiteral("标签1"), QRect(64, 208, 912, 93), QStringLiteral("标签"));
    m_optionLines = form::textView(this, QStringLiteral("标签9"), QRect(64, 320, 912, 120), QStringLiteral("标签"));
    for (TextView *wide : {m_stem, m_optionLines})
        wide->setFont(form::font(16));

    m_selectAll = form::checkBox(this, QStringLiteral("选择框6"), QRect(68, 447, 59, 54), QStringLiteral("全 选"));
    m_selectAll->setFont(form::font(16));
    m_selectAll->setFocusPolicy(Qt::NoFocus);
    connect(m_selectAll, &QCheckBox::clicked, this, &ExamWindow::selectAllClicked);

    // The form names skip 6, which is "全 选".
    static constexpr const char16_t *names[] = {u"选择框1", u"选择框2", u"选择框3", u"选择框4",
                                                u"选择框5", u"选择框7", u"选择框8"};
    static constexpr int lefts[] = {139, 213, 287, 361, 435, 509, 587};
    for (int box = 0; box < answerrules::kOptionCount; ++box) {
        QCheckBox *option = form::checkBox(this, QString::fromUtf16(names[box]), QRect(lefts[box], 461, 40, 32),
                                           QString(QChar(answerrules::kOptionLetters[box])));
        option->setFont(form::font(21, true));
        setTextColor(option, kBlack);
        connect(option, &QCheckBox::clicked, this, &ExamWindow::captureAnswer);
        option->installEventFilter(this);
        m_options[box] = option;
    }
    // A text view gets the mouse in its viewport.
    for (QWidget *target : {static_cast<QWidget *>(m_stem), m_stem->viewport(), static_cast<QWidget *>(m_optionLines),
                            m_optionLines->viewport(), static_cast<QWidget *>(m_verdict)})
        target->installEventFilter(this);

    auto button = [this](const QString &name, int left, int width, const QString &caption,
                         void (ExamWindow::*handler)()) {
        QPushButton *b = form::button(this, name, QRect(left, 515, width, 32), caption);
        b->setFocusPolicy(Qt::NoFocus);
        if (handler)
            connect(b, &QPushButton::clicked, this, handler);
        return b;
    };
    m_addWrong = button(QStringLiteral("按钮3"), 67, 72, QStringLiteral("添到错题库"), &ExamWindow::addToWrongBank);
    m_removeWrong =
        button(QStringLiteral("按钮8"), 160, 72, QStringLiteral("去除错题库"), &ExamWindow::removeFromWrongBank);
    m_addWrong->hide();
    m_removeWrong->hide();
    button(QStringLiteral("按钮1"), 253, 80, QStringLiteral("第一题"), &ExamWindow::firstPressed);
    button(QStringLiteral("按钮4"), 354, 80, QStringLiteral("上一题"), &ExamWindow::previousPressed);
    button(QStringLiteral("按钮2"), 455, 80, QStringLiteral("下一题"), &ExamWindow::nextPressed);
    button(QStringLiteral("按钮5"), 556, 80, QStringLiteral("最后一题"), &ExamWindow::lastPressed);
    QPushButton *sheet = button(QStringLiteral("按钮6"), 657, 80, QStringLiteral("浏览"), nullptr);
    connect(sheet, &QPushButton::clicked, this, [this] { m_context.windows.showModeless(WindowRole::AnswerSheet); });
    button(QStringLiteral("按钮7"), 760, 80, QStringLiteral("交卷"), &ExamWindow::handIn);

    m_clock = new QTimer(this);
    m_clock->setObjectName(QStringLiteral("时钟1"));
    connect(m_clock, &QTimer::timeout, this, &ExamWindow::tickClock);
}

RunMode ExamWindow::mode() const
{
    return answerrules::runMode(m_context.state.paper);
}

void ExamWindow::openPaper()
{
    AppState &state = m_context.state;
    PaperState &paper = state.paper;

    state.clock = ExamClock();
    m_verdict->clear();

    switch (mode()) {
    case RunMode::Sequential:
        setWindowTitle(QStringLiteral("正在顺序练习。。。。"));
        break;
    case RunMode::Practice:
        setWindowTitle(QStringLiteral("正在模拟练习。。。。"));
        break;
    case RunMode::Exam:
        setWindowTitle(QStringLiteral("正在考试。。。。"));
        m_clock->start(1000);
        break;
    }
    state.answerSheetOpen = 0;

    // Sequential practice resumes at its start question; the set-up window keeps it within the
    // paper, and it is held there again so no read can fall outside the arrays.
    if (mode() == RunMode::Sequential)
        paper.currentIndex = std::clamp(paper.currentIndex, 1, std::max(paper.questionCount, 1));
    else
        paper.currentIndex = 1;

    fillQuestionTexts();
    m_answer->setText(QString::fromUtf16(kUnanswered));
}

bool ExamWindow::selectShownRecord()
{
    // Other windows may have made another bank current, or moved this one's record.
    const PaperState &paper = m_context.state.paper;
    if (!m_context.store.openBank(m_context.state.currentBankPath))
        return false;
    // A record the bank no longer has (it was imported anew with fewer questions) is not shown
    // as, or written into, whichever record the store would clamp to.
    const int record = paper.questionRecords.value(paper.currentIndex);
    if (record < 1 || record > m_context.store.recordCount())
        return false;
    m_context.store.goToRecord(record);
    return true;
}

void ExamWindow::restoreAnswerMarks()
{
    const PaperState &paper = m_context.state.paper;
    if (paper.currentIndex > paper.questionCount || !paper.userAnswers.contains(paper.currentIndex))
        return;
    m_selectAll->setChecked(false);
    const answerrules::OptionFlags ticks = answerrules::ticksFor(paper.userAnswers[paper.currentIndex]);
    for (int box = 0; box < answerrules::kOptionCount; ++box)
        m_options[box]->setChecked(ticks[box]);
}

void ExamWindow::fillQuestionTexts()
{
    const PaperState &paper = m_context.state.paper;
    m_position->setText(u"第" + text::numberText(paper.currentIndex) + u"题");
    m_size->setText(u"共" + text::numberText(paper.questionCount) + u"题");

    QString stem, options;
    if (selectShownRecord()) {
        stem = m_context.store.readField(QString::fromUtf16(bankfield::stem)).toText();
        options = m_context.store.readField(QString::fromUtf16(bankfield::options)).toText();
    }
    m_stem->setText(stem);
    m_optionLines->setText(options);

    // A hidden box keeps its tick: visibility only decides what can be clicked.
    const answerrules::OptionFlags shown = answerrules::visibleOptions(options);
    for (int box = 0; box < answerrules::kOptionCount; ++box)
        m_options[box]->setVisible(shown[box]);
    setFocus(Qt::OtherFocusReason);
}

void ExamWindow::captureAnswer()
{
    AppState &state = m_context.state;
    PaperState &paper = state.paper;
    if (paper.currentIndex > paper.questionCount || !paper.userAnswers.contains(paper.currentIndex))
        return;
    answerrules::OptionFlags ticked{};
    for (int box = 0; box < answerrules::kOptionCount; ++box)
        ticked[box] = m_options[box]->isChecked();
    const QString answer = answerrules::answerLetters(ticked);
    paper.userAnswers[paper.currentIndex] = answer;
    m_answer->setText(answer);
    Q_EMIT answerCaptured();
    setFocus(Qt::OtherFocusReason);
}

void ExamWindow::selectAllClicked(bool checked)
{
    for (QCheckBox *option : m_options)
        if (!option->isHidden())
            option->setChecked(checked);
    captureAnswer();
}

void ExamWindow::showQuestion(int k)
{
    m_context.state.paper.currentIndex = k;
    restoreAnswerMarks();
    fillQuestionTexts();
    captureAnswer();
}

void ExamWindow::jumpToQuestion(int k)
{
    const PaperState &paper = m_context.state.paper;
    if (k < 1 || k > paper.questionCount)
        return;
    showQuestion(k);
    if (mode() != RunMode::Exam)
        clearFeedback();
    bringToFront(this);
}

bool ExamWindow::isUnanswered() const
{
    return m_answer->text() == QStringView(kUnanswered);
}

bool ExamWindow::answerLineShown() const
{
    return !m_answerLine->isHidden();
}

QString ExamWindow::shownCorrectAnswer() const
{
    const PaperState &paper = m_context.state.paper;
    return paper.correctAnswers.value(paper.currentIndex);
}

void ExamWindow::clearFeedback()
{
    m_answerLine->hide();
    m_countLine->clear();
    m_addWrong->hide();
    m_removeWrong->hide();
    m_verdict->clear();
    for (QCheckBox *option : m_options)
        setTextColor(option, kBlack);
}

void ExamWindow::giveFeedback(Verdict verdict)
{
    const QString correct = shownCorrectAnswer();
    const FieldValue count = selectShownRecord() ? m_context.store.readField(QString::fromUtf16(bankfield::wrongCount))
                                                 : FieldValue(qint32(0));
    m_answerLine->setText(answerrules::answerLine(correct));
    m_countLine->setText(answerrules::wrongCountLine(count.toInt()));

    if (verdict != Verdict::None) {
        if (answerrules::isCorrect(m_answer->text(), correct)) {
            m_verdict->setText(QStringLiteral("正确！"));
            setTextColor(m_verdict, kGreen);
        } else {
            m_verdict->setText(QStringLiteral("错误！"));
            setTextColor(m_verdict, kRed);
            if (verdict == Verdict::WithHints) {
                const answerrules::OptionFlags hinted = answerrules::hintedOptions(correct);
                for (int box = 0; box < answerrules::kOptionCount; ++box)
                    if (hinted[box])
                        setTextColor(m_options[box], kRed);
            }
        }
    }

    m_answerLine->show();
    m_addWrong->show();
    if (text::isAboveZero(count.toReal()))
        m_removeWrong->show();
}

void ExamWindow::showAnswerLine()
{
    m_answerLine->setText(answerrules::answerLine(shownCorrectAnswer()));
    m_answerLine->show();
}

// The navigation buttons. Each press first honours the rules that make it do nothing; in the
// practice kinds of run a press on a question without feedback marks it, the next press moves.

void ExamWindow::firstPressed()
{
    const int i = m_context.state.paper.currentIndex;
    switch (mode()) {
    case RunMode::Exam:
        showQuestion(1);
        break;
    case RunMode::Sequential:
        showQuestion(i);
        break; // re-shown in place, feedback kept
    case RunMode::Practice:
        if (!answerLineShown()) {
            revealAnswer();
        } else {
            showQuestion(1);
            clearFeedback();
        }
        break;
    }
}

void ExamWindow::previousPressed()
{
    const int i = m_context.state.paper.currentIndex;
    if (i <= 1)
        return;
    const RunMode runMode = mode();
    if (runMode == RunMode::Exam) {
        showQuestion(i - 1);
        return;
    }
    if (answerLineShown()) {
        showQuestion(i - 1);
        clearFeedback();
    } else if (runMode == RunMode::Practice && isUnanswered()) {
        revealAnswer(); // practice gives an unanswered question no verdict
    } else {
        markAnswer(true);
    }
}

void ExamWindow::nextPressed()
{
    PaperState &paper = m_context.state.paper;
    const int n = paper.questionCount;
    const int i = paper.currentIndex;
    if (i > n || isUnanswered())
        return;
    const RunMode runMode = mode();
    if (runMode == RunMode::Exam) {
        showQuestion(std::min(i + 1, n));
    } else if (answerLineShown()) {
        showQuestion(std::min(i + 1, n));
        clearFeedback();
    } else {
        markAnswer(runMode == RunMode::Sequential);
    }

    // On the last question of a practice paper the answer line alone toggles, so arriving there
    // shows it at once.
    if (paper.practiceMode == 1 && paper.currentIndex == n) {
        if (answerLineShown())
            m_answerLine->hide();
        else
            showAnswerLine();
    }
}

void ExamWindow::lastPressed()
{
    const PaperState &paper = m_context.state.paper;
    showQuestion(paper.questionCount);
    if (paper.practiceMode == 1) {
        clearFeedback();
        revealAnswer();
    } else if (mode() == RunMode::Sequential) {
        clearFeedback();
    }
}

void ExamWindow::addToWrongBank()
{
    if (!selectShownRecord())
        return;
    BankStore &store = m_context.store;
    const QString field = QString::fromUtf16(bankfield::wrongCount);
    store.writeField(field, answerrules::raisedWrongCount(store.readField(field).toReal()));
    // What the bank holds now, read back rather than assumed.
    m_countLine->setText(answerrules::wrongCountLine(store.readField(field).toInt()));
}

void ExamWindow::removeFromWrongBank()
{
    if (!selectShownRecord())
        return;
    BankStore &store = m_context.store;
    const QString field = QString::fromUtf16(bankfield::wrongCount);
    store.writeField(field, qint32(0));
    m_countLine->setText(answerrules::wrongCountLine(store.readField(field).toInt()));
}

void ExamWindow::tickClock()
{
    answerrules::advanceClock(m_context.state.clock);
    m_countLine->setText(answerrules::clockText(m_context.state.clock));
}

void ExamWindow::handIn()
{
    const int unanswered = answerrules::unansweredCount(m_context.state.paper);
    if (unanswered > 0 && m_context.dialogs.message(this, answerrules::handInQuestion(unanswered), msg::kYesNo,
                                                    QString::fromUtf16(answerrules::kHandInTitle)) != msg::kAnswerYes)
        return;
    // Recorded before the result shows, so a run handed in is in the history however it ends.
    grading::recordHandIn(m_context.store, m_context.state);
    m_context.windows.showModal(WindowRole::Result, [self = QPointer<ExamWindow>(this)] {
        if (self)
            self->close();
    });
}

void ExamWindow::closeEvent(QCloseEvent *event)
{
    if (!m_closing) {
        m_closing = true;
        m_clock->stop();
        AppState &state = m_context.state;
        PaperState &paper = state.paper;
        if (mode() == RunMode::Sequential)
            writeProfileValue(layout::jiluIniPath(m_context.runDir(), state.currentUser), text::nativePath(state.currentBankPath),
                              QStringLiteral("上次题目"), text::numberText(answerrules::stoppingPoint(paper)));
        paper.practiceMode = 0;
        paper.sequentialMode = 0;
        if (state.answerSheetOpen)
            m_context.windows.close(WindowRole::AnswerSheet);
        Q_EMIT runEnded();
    }
    QWidget::closeEvent(event);
}

bool ExamWindow::handleNavigationKey(int key)
{
    switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Up:
        previousPressed();
        return true;
    case Qt::Key_Right:
    case Qt::Key_Down:
        nextPressed();
        return true;
    default:
        return false;
    }
}

void ExamWindow::keyPressEvent(QKeyEvent *event)
{
    if (!handleNavigationKey(event->key()))
        QWidget::keyPressEvent(event);
}

void ExamWindow::wheelEvent(QWheelEvent *event)
{
    // Whole notches only, and one press per message however far it turned.
    const int notches = event->angleDelta().y() / 120;
    if (notches > 0)
        nextPressed();
    else if (notches < 0)
        previousPressed();
    event->accept();
}

void ExamWindow::mouseReleaseEvent(QMouseEvent *event)
{
    // Only a release on the window itself: one on a control reaches here only because the
    // control let it pass, and the right press on the named controls has already moved.
    if (event->button() == Qt::RightButton && !childAt(event->position().toPoint())) {
        nextPressed();
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

bool ExamWindow::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: // the second press of a quick double click
        if (static_cast<QMouseEvent *>(event)->button() == Qt::RightButton) {
            nextPressed();
            return true;
        }
        break;
    case QEvent::Wheel:
        // The wheel moves through the paper over the texts too; their scroll bars scroll them.
        if (watched == m_stem->viewport() || watched == m_optionLines->viewport()) {
            wheelEvent(static_cast<QWheelEvent *>(event));
            return true;
        }
        break;
    case QEvent::KeyPress:
        // An option box that took the focus by Tab would spend the arrows on moving the focus.
        if (handleNavigationKey(static_cast<QKeyEvent *>(event)->key()))
            return true;
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}
