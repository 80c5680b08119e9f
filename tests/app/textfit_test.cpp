// Every text of every window can be read whole, at the default font and (run again with
// QT_SCALE_FACTOR set) at larger scales: a label's text fits its place or the room beneath it, a
// text view shows its text or scrolls to its last line, a button's or check box's caption fits
// inside its frame, and no list needs a horizontal scroll bar.
#include "showcase.h"

#include "balloontip.h"
#include "formcontrols.h"
#include "program.h"
#include "reportlist.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QStyleOptionButton>

#include <gtest/gtest.h>

#include <string>

namespace {

std::string name(const QWidget *w)
{
    const QString n = w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
    return QString(QString::fromLatin1(w->window()->metaObject()->className()) + QStringLiteral(" ") + n).toStdString();
}

// A text that has grown into the room beneath its place, or a tip, covers no other control.
void expectClearOfOthers(const QWidget *control)
{
    for (const QWidget *other : control->parentWidget()->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (other != control && !qobject_cast<const QGroupBox *>(other) && !qobject_cast<const BalloonTip *>(other)) {
            EXPECT_FALSE(control->geometry().intersects(other->geometry())) << name(control) << " covers " << name(other);
        }
    }
}

void expectWholeLabel(const QLabel *label)
{
    const QString text = label->text();
    if (text.isEmpty())
        return;
    const QRect room = label->contentsRect();
    if (label->wordWrap()) {
        EXPECT_LE(label->heightForWidth(label->width()), label->height()) << name(label) << " cuts its wrapped text";
        if (!qobject_cast<const BalloonTip *>(label->parentWidget()))
            expectClearOfOthers(label);
    } else {
        const QFontMetrics metrics(label->font());
        EXPECT_LE(metrics.boundingRect(text).width(), room.width()) << name(label) << ": " << text.toStdString();
        EXPECT_LE(metrics.height(), room.height()) << name(label);
    }
    EXPECT_TRUE(label->window()->rect().contains(label->mapTo(label->window(), label->rect().bottomRight())))
        << name(label) << " runs out of its window";
}

void expectWholeView(TextView *view)
{
    expectClearOfOthers(view);
    const int visible = view->viewport()->height();
    EXPECT_NE(view->lineWrapMode(), QPlainTextEdit::NoWrap) << name(view); // never wider than it shows
    if (view->contentHeight() <= visible)
        return;
    QScrollBar *bar = view->verticalScrollBar();
    ASSERT_TRUE(bar->isVisible()) << name(view) << " holds more than it shows and cannot scroll";
    bar->setValue(bar->maximum());
    EXPECT_LE(view->lastLineBottom(), visible) << name(view) << " cannot scroll to its last line";
    bar->setValue(0);
}

void expectWholeCaption(QAbstractButton *button)
{
    if (button->text().isEmpty())
        return;
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    const bool isCheck = qobject_cast<QCheckBox *>(button);
    const QRect room = button->style()->subElementRect(isCheck ? QStyle::SE_CheckBoxContents : QStyle::SE_PushButtonContents,
                                                       &option, button);
    const QFontMetrics metrics(button->font());
    EXPECT_LE(metrics.boundingRect(button->text()).width(), room.width()) << name(button);
    EXPECT_LE(metrics.height(), room.height()) << name(button);
}

void expectEverythingReadable(QWidget *window)
{
    for (QLabel *label : window->findChildren<QLabel *>())
        expectWholeLabel(label);
    for (TextView *view : window->findChildren<TextView *>())
        expectWholeView(view);
    for (QAbstractButton *button : window->findChildren<QAbstractButton *>())
        expectWholeCaption(button);
    for (ReportList *list : window->findChildren<ReportList *>())
        EXPECT_FALSE(list->horizontalScrollBar()->isVisible()) << name(list);
    // A tip covers no control a user must click.
    for (BalloonTip *tip : window->findChildren<BalloonTip *>())
        expectClearOfOthers(tip);
}

class TextFitTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { chooseChineseFont(*qApp); }
    TestProgram program;
};

TEST_F(TextFitTest, EveryWindowShowsItsLongestTextsWhole)
{
    // The largest paper four digits count, its last question shown (record 1: seven options).
    constexpr int kPositions = 9997;
    showcase::prepare(program, kPositions);

    const QString stem = showcase::longStem(), options = showcase::sevenLongOptions(), detail = showcase::longDetail();
    const struct {
        WindowRole role;
        // Texts given to controls beyond what the window shows by itself; null for none.
        const char16_t *control;
        QString text;
    } windows[] = {
        {WindowRole::Login, nullptr, {}},
        {WindowRole::BankSelect, nullptr, {}},
        {WindowRole::Import, u"标签_检查结果", QStringLiteral("发现99999道题可能有误，已用红色标出")},
        {WindowRole::Import, u"标签_读取方式", QStringLiteral("按表头读取：99个工作表，题干、选项A–G、答案、题型、解析、章节")},
        {WindowRole::PaperSetup, u"标签3", QStringLiteral("目前共有错题：9997道")},
        {WindowRole::Exam, u"标签1", stem},
        {WindowRole::Exam, u"标签9", options},
        {WindowRole::Exam, u"标签4", QStringLiteral("该题共错：2147483647次")},
        {WindowRole::Exam, u"标签4", QStringLiteral("剩余 600:00")}, // the longest time limit
        {WindowRole::Exam, u"标签3", QStringLiteral("正确答案：ABCDEFG")},
        {WindowRole::Exam, u"标签5", QStringLiteral("错误！")},
        {WindowRole::AnswerSheet, nullptr, {}},
        {WindowRole::Result, u"标签2", detail},
        {WindowRole::Review, u"标签2", detail},
        {WindowRole::History, nullptr, {}},
    };
    for (const auto &w : windows) {
        SCOPED_TRACE(testing::Message() << "window " << int(w.role)
                                        << (w.control ? " " + QString::fromUtf16(w.control).toStdString() : ""));
        QWidget *window = showcase::open(program, w.role, kPositions);
        ASSERT_NE(window, nullptr);
        if (w.control) {
            QWidget *control = window->findChild<QWidget *>(QString::fromUtf16(w.control));
            ASSERT_NE(control, nullptr);
            if (auto *label = qobject_cast<QLabel *>(control))
                label->setText(w.text);
            else if (auto *view = qobject_cast<TextView *>(control))
                view->setText(w.text);
        }
        processEvents();
        expectEverythingReadable(window);
        program.context->windows.close(w.role);
        program.context->windows.close(WindowRole::Exam); // also the one beneath the answer sheet
        processEvents();
    }
}

// A score line too long for its place and the room beneath it takes a smaller font, once: the
// window settles instead of laying out again and again.
TEST_F(TextFitTest, LabelThatShrinksSettles)
{
    showcase::prepare(program, 9997);
    QWidget *result = showcase::open(program, WindowRole::Result);
    ASSERT_NE(result, nullptr);
    processEvents();
    auto *score = result->findChild<QLabel *>(QStringLiteral("标签1"));
    EXPECT_LT(score->font().pixelSize(), 20);

    struct Counter : QObject {
        int layouts = 0;
        bool eventFilter(QObject *, QEvent *event) override
        {
            layouts += event->type() == QEvent::LayoutRequest;
            return false;
        }
    } counter;
    result->installEventFilter(&counter);
    for (int i = 0; i < 3; ++i)
        processEvents();
    EXPECT_EQ(counter.layouts, 0);
    result->removeEventFilter(&counter);
    program.context->windows.close(WindowRole::Result);
    processEvents();
}

// The time a user spends on one exam: the longest clock text in the exam window's count line.
TEST_F(TextFitTest, ExamClockFits)
{
    showcase::prepare(program, 4);
    QWidget *exam = showcase::open(program, WindowRole::Exam);
    ASSERT_NE(exam, nullptr);
    exam->findChild<QLabel *>(QStringLiteral("标签4"))->setText(QStringLiteral("用时：99小时 59分钟 59秒"));
    processEvents();
    expectEverythingReadable(exam);
    program.context->windows.close(WindowRole::Exam);
    processEvents();
}

} // namespace
