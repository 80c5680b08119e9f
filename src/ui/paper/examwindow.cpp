#include "examwindow.h"

#include "appcontext.h"
#include "formcontrols.h"
#include "textrules.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>

namespace {

const QColor kRed(255, 0, 0);
const QColor kGreen(0, 255, 0);
const QColor kBlack(0, 0, 0);
// Dark enough to read on the window's background (a contrast above 4.5:1), light enough to stay
// a hint beside the black texts.
const QColor kHintGrey(80, 80, 80);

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

ExamWindow::ExamWindow(AppContext &context, QWidget *parent)
    : QWidget(parent), m_context(context), m_run(context.run)
{
    buildControls();
    setWindowTitle(runrules::title(m_run.kind()));
    if (m_run.rules().clock)
        m_clock->start(1000);
    follow({true, false});
}

void ExamWindow::buildControls()
{
    form::setUpWindow(this, QRect(50, 50, 1035, 616), QStringLiteral("考试"));
    // Clicking the window's empty area takes the focus back from an option box, so the arrow
    // keys move through the paper again.
    setFocusPolicy(Qt::ClickFocus);

    textLabel(this, QStringLiteral("标签6"), QRect(301, 8, 492, 64), QStringLiteral("Tessary(测试版1.1)"),
              form::font(40, false, QStringLiteral("方正小标宋简体")));
    // Every key the window takes, in the free band between the title and the first row.
    QLabel *keys = textLabel(this, QStringLiteral("标签12"), QRect(36, 74, 963, 20),
                             QStringLiteral("键盘：A–G 或 1–7 选择 · Enter/空格/→/↓ 下一题 · Backspace/←/↑ 上一题 · "
                                            "Home 第一题 · End 最后一题 · +/- 添到/去除错题库 · S 收藏"),
                             form::font(13));
    keys->setAlignment(Qt::AlignCenter);
    setTextColor(keys, kHintGrey);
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
    // The stem and the option lines wrap and share the band between the counters and the option
    // boxes by what they hold (shareTextBand); only what cannot fit there scrolls.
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
        connect(option, &QCheckBox::clicked, this, [this, box] { optionClicked(box); });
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
    button(QStringLiteral("按钮7"), 760, 80, QStringLiteral("交卷"), &ExamWindow::handInPressed);
    // Beside the buttons; like them it never takes the focus, so Space stays "下一题".
    m_star = form::checkBox(this, QStringLiteral("选择框9"), QRect(861, 515, 80, 32), QStringLiteral("收藏"));
    m_star->setFocusPolicy(Qt::NoFocus);
    connect(m_star, &QCheckBox::clicked, this, &ExamWindow::starClicked);
    // Right of "收藏", in the row's free end; shown while a marking can be taken back.
    m_undo = button(QStringLiteral("按钮_撤销"), 952, 64, QStringLiteral("撤销"), &ExamWindow::undoPressed);
    m_undo->hide();

    // In the free band under the buttons, to the window's foot; shown only with an explanation to
    // show, and scrolled (wheel or bar) when it needs more lines than the band holds.
    m_explanation = form::textView(this, QStringLiteral("标签_解析"), QRect(64, 553, 912, 57), QString());
    m_explanation->setFont(form::font(15));
    m_explanation->hide();

    m_clock = new QTimer(this);
    m_clock->setObjectName(QStringLiteral("时钟1"));
    connect(m_clock, &QTimer::timeout, this, &ExamWindow::tickClock);
}

void ExamWindow::follow(PaperRun::Change change)
{
    if (change.shown)
        showQuestionTexts();
    m_selectAll->setChecked(m_run.allSelected());
    for (int box = 0; box < answerrules::kOptionCount; ++box)
        m_options[box]->setChecked(m_run.ticks()[box]);
    m_answer->setText(m_run.answer());
    m_star->setChecked(m_run.isStarred());
    m_star->setEnabled(m_run.canStar());
    showFeedback();
    if (change.captured)
        Q_EMIT answerCaptured();
    // The buttons and "全 选" never take the focus; after a display or a capture the window takes
    // it back from an option box, so the arrow keys move through the paper again.
    if (change.shown || change.captured)
        setFocus(Qt::OtherFocusReason);
    tellLearningFailure();
}

void ExamWindow::tellLearningFailure()
{
    const QString failure = m_run.takeLearningFailure();
    if (!failure.isEmpty())
        m_context.dialogs.message(this, failure);
}

void ExamWindow::shareTextBand()
{
    // The band the form gives the stem (208..301) and the option lines (320..440), with the gap
    // between them kept. A short stem leaves its room to the options, so seven one-line options
    // show whole under a two-line stem; the options, which must be read to be ticked, come first,
    // and the stem keeps at least two lines and scrolls when the two cannot both fit.
    constexpr int kLeft = 64, kWidth = 912, kTop = 208, kBottom = 440, kGap = 19;
    const int room = kBottom - kTop - kGap;
    const int line = QFontMetrics(m_stem->font()).lineSpacing();
    const int stemNeeds = std::max(m_stem->neededHeight(kWidth), line + 1);
    const int optionsNeed = m_optionLines->neededHeight(kWidth);
    const int stemHeight = stemNeeds + optionsNeed <= room ? stemNeeds
                                                           : std::min(stemNeeds, std::max(2 * line + 1, room - optionsNeed));
    const int optionsTop = kTop + stemHeight + kGap;
    // The options first: the stem may grow only into the room their new place leaves it.
    m_optionLines->setFormPlace(QRect(kLeft, optionsTop, kWidth, kBottom - optionsTop));
    m_stem->setFormPlace(QRect(kLeft, kTop, kWidth, stemHeight));
}

void ExamWindow::showQuestionTexts()
{
    m_position->setText(u"第" + text::numberText(m_run.position()) + u"题");
    m_size->setText(u"共" + text::numberText(m_run.questionCount()) + u"题");
    m_stem->setText(m_run.stem());
    m_optionLines->setText(m_run.optionLines());
    shareTextBand();
    // A hidden box keeps its tick: visibility only decides what can be clicked.
    for (int box = 0; box < answerrules::kOptionCount; ++box)
        m_options[box]->setVisible(m_run.visibleOptions()[box]);
}

void ExamWindow::showFeedback()
{
    if (m_run.answerLineShown())
        m_answerLine->setText(m_run.answerLine());
    m_answerLine->setVisible(m_run.answerLineShown());
    switch (m_run.verdict()) {
    case PaperRun::Verdict::None:
        m_verdict->clear();
        break;
    case PaperRun::Verdict::Right:
        m_verdict->setText(QStringLiteral("正确！"));
        setTextColor(m_verdict, kGreen);
        break;
    case PaperRun::Verdict::Wrong:
        m_verdict->setText(QStringLiteral("错误！"));
        setTextColor(m_verdict, kRed);
        break;
    }
    for (int box = 0; box < answerrules::kOptionCount; ++box)
        setTextColor(m_options[box], m_run.hintedOptions()[box] ? kRed : kBlack);
    m_countLine->setText(m_run.countLine());
    // Only a time limit colours the clock: red in its last minutes.
    if (m_run.timeLimitSeconds() > 0)
        setTextColor(m_countLine, m_run.isTimeShort() ? kRed : kBlack);
    m_undo->setVisible(m_run.canUndo());
    m_addWrong->setVisible(m_run.canAddToWrongBook());
    m_removeWrong->setVisible(m_run.canRemoveFromWrongBook());
    const QString explanation = m_run.explanationLine();
    if (explanation != m_explanation->text())
        m_explanation->setText(explanation);
    m_explanation->setVisible(!explanation.isEmpty());
}

void ExamWindow::showQuestion(int k)
{
    follow(m_run.showQuestion(k));
}

void ExamWindow::jumpToQuestion(int k)
{
    const PaperRun::Change change = m_run.jumpTo(k);
    if (!change.shown)
        return;
    follow(change);
    bringToFront(this);
}

void ExamWindow::tellWriteFailed(const QString &message, const QString &reason)
{
    m_context.dialogs.message(this, reason.isEmpty() ? message : message + QStringLiteral("\r\n") + reason);
}

void ExamWindow::wrongBookWritten(PaperRun::WriteResult written)
{
    const QString reason = m_context.store.lastErrorText();
    follow();
    if (written == PaperRun::WriteResult::Failed)
        tellWriteFailed(QStringLiteral("保存错题记录出错！"), reason);
}

void ExamWindow::undone(const PaperRun::UndoResult &result)
{
    const QString reason = m_context.store.lastErrorText();
    follow(result.change);
    if (result.write == PaperRun::WriteResult::Failed)
        tellWriteFailed(QStringLiteral("撤销失败！"), reason);
}

void ExamWindow::starClicked(bool checked)
{
    m_run.setStarred(checked);
    follow();
}

void ExamWindow::tickClock()
{
    const PaperRun::Tick tick = m_run.tickClock();
    follow();
    if (tick != PaperRun::Tick::TimeUp)
        return;
    if (!m_context.dialogs.messageShowing()) {
        handIn(PaperRun::HandInReason::TimeUp);
        return;
    }
    // The time does not wait for a box the window has up: the box closes, what it asked is left
    // as it stands, and the paper goes in once the code that showed the box has returned.
    m_context.dialogs.dismissMessages();
    QTimer::singleShot(0, this, [this] { handIn(PaperRun::HandInReason::TimeUp); });
}

void ExamWindow::handIn(PaperRun::HandInReason reason)
{
    if (m_run.isHandedIn())
        return;
    const QString question = m_run.handInQuestion(reason);
    if (!question.isEmpty()
        && m_context.dialogs.message(this, question, msg::Buttons::YesNo, QString::fromUtf16(answerrules::kHandInTitle))
            != msg::Answer::Yes)
        return;
    if (reason == PaperRun::HandInReason::TimeUp)
        m_clock->stop();
    // Recorded before the result shows, so a run handed in is in the history however it ends.
    const bool recorded = m_run.handIn();
    const QString cause = m_context.store.lastErrorText(); // before any message box
    tellLearningFailure();
    if (!recorded)
        tellWriteFailed(QStringLiteral("保存成绩记录出错！"), cause);
    // A paper the clock handed in is said so: the user did not press "交卷".
    if (reason == PaperRun::HandInReason::TimeUp)
        m_context.dialogs.message(this, QStringLiteral("考试时间到，已自动交卷！"));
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
        if (const fileops::WriteResult saved = m_run.close(); !saved)
            tellWriteFailed(QStringLiteral("保存练习位置出错！"), fileops::storageCauseText(saved.cause));
        m_context.windows.close(WindowRole::AnswerSheet);
        Q_EMIT runEnded();
    }
    QWidget::closeEvent(event);
}

bool ExamWindow::handleKey(QKeyEvent *event)
{
    const PaperRun::Press press = PaperRun::keyPress(event->key(), event->modifiers()).press;
    if (press == PaperRun::Press::None)
        return false;
    // Keys never act under a message box (one shown by the window itself, say).
    if (m_context.dialogs.messageShowing())
        return true;
    const PaperRun::KeyResult result = m_run.pressKey(event->key(), event->modifiers());
    switch (press) {
    case PaperRun::Press::AddToWrongBook:
    case PaperRun::Press::RemoveFromWrongBook:
        wrongBookWritten(result.write); // told as its button tells it
        break;
    case PaperRun::Press::Undo:
        undone({result.change, result.write});
        break;
    default:
        follow(result.change);
        break;
    }
    return true;
}

void ExamWindow::keyPressEvent(QKeyEvent *event)
{
    if (!handleKey(event))
        QWidget::keyPressEvent(event);
}

void ExamWindow::wheelEvent(QWheelEvent *event)
{
    pointerPressed(PaperRun::wheelPress(event->angleDelta().y()));
    event->accept();
}

void ExamWindow::mouseReleaseEvent(QMouseEvent *event)
{
    // Only a release on the window itself: one on a control reaches here only because the
    // control let it pass, and the right press on the named controls has already moved.
    if (event->button() == Qt::RightButton && !childAt(event->position().toPoint())) {
        pointerPressed(PaperRun::kRightButtonPress);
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
            pointerPressed(PaperRun::kRightButtonPress);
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
        // An option box that took the focus by Tab would spend the arrows on moving the focus,
        // and Space on ticking itself.
        if (handleKey(static_cast<QKeyEvent *>(event)))
            return true;
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}
