#include "examwindow.h"

#include "formcontrols.h"
#include "reportlist.h"
#include "windowcatalog.h"
#include "answersheetwindow.h"
#include "papersetupwindow.h"
#include "bankstore.h"
#include "scorehistory.h"
#include "layout.h"
#include "profile.h"
#include "support/testsupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <limits>
#include <ostream>

namespace {

const QString kNone = QString::fromUtf16(kUnanswered);
const QColor kRed(255, 0, 0);
const QColor kGreen(0, 255, 0);
const QColor kBlack(0, 0, 0);
const QString kAllSeven = QStringLiteral("A.1 B.2 C.3 D.4 E.5 F.6 G.7");

enum class Mode { Exam, Practice, Sequential, SequentialAfterPractice };

// The option boxes by letter (the form names skip 6, which is "全 选").
QString boxName(QChar letter)
{
    static const char16_t *names[] = {u"选择框1", u"选择框2", u"选择框3", u"选择框4",
                                      u"选择框5", u"选择框7", u"选择框8"};
    return QString::fromUtf16(names[letter.unicode() - u'A']);
}

class ExamWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        WindowManager &windows = context().windows;
        windows.registerWindow(WindowRole::Exam, [](AppContext &c) -> QWidget * { return new ExamWindow(c); });
        for (WindowRole role : {WindowRole::Result, WindowRole::PaperSetup, WindowRole::AnswerSheet})
            windows.registerWindow(role, [](AppContext &) -> QWidget * { return new QWidget; });
    }

    void TearDown() override
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            w->close();
        processEvents();
    }

    AppContext &context() { return *program.context; }
    PaperState &paper() { return context().state.paper; }

    // A bank of these rows (made once per test) and a paper over the given records, in paper
    // order, as the set-up window leaves it.
    void setPaper(const QList<QuestionRow> &rows, const QList<int> &records, Mode mode, int start = 1)
    {
        if (!QFileInfo::exists(bankPath())) {
            ASSERT_TRUE(makeBank(bankPath(), rows));
        }
        context().state.currentBankPath = bankPath();
        PaperState &p = paper();
        p.practiceMode = (mode == Mode::Practice || mode == Mode::SequentialAfterPractice) ? 1 : 0;
        p.sequentialMode = (mode == Mode::Sequential || mode == Mode::SequentialAfterPractice) ? 1 : 0;
        p.questionCount = int(records.size());
        p.questionRecords.reset(int(rows.size()));
        p.correctAnswers.reset(p.questionCount);
        p.userAnswers.reset(p.questionCount, kNone);
        for (int k = 1; k <= p.questionCount; ++k) {
            p.questionRecords[k] = records[k - 1];
            p.correctAnswers[k] = rows[records[k - 1] - 1].answer;
        }
        p.currentIndex = start;
    }
    // The whole bank in record order.
    void setPaper(const QList<QuestionRow> &rows, Mode mode, int start = 1)
    {
        QList<int> records;
        for (int r = 1; r <= rows.size(); ++r)
            records.append(r);
        setPaper(rows, records, mode, start);
    }

    ExamWindow *open()
    {
        exam = qobject_cast<ExamWindow *>(context().windows.showModeless(WindowRole::Exam));
        return exam;
    }

    QString bankPath() const { return program.bankPath(QStringLiteral("题库"), user); }

    template <typename W = QWidget>
    W *control(const QString &name) const
    {
        W *w = exam->findChild<W *>(name);
        EXPECT_NE(w, nullptr) << name.toStdString();
        return w;
    }
    QCheckBox *box(QChar letter) const { return control<QCheckBox>(boxName(letter)); }
    // A label's text, or a text view's for the stem and the option lines.
    QString text(const QString &name) const
    {
        if (auto *view = exam->findChild<TextView *>(name))
            return view->text();
        return control<QLabel>(name)->text();
    }
    bool shown(const QString &name) const { return !control(name)->isHidden(); }
    std::vector<scorehistory::Entry> history() const
    {
        BankStore reader;
        EXPECT_TRUE(reader.openBank(bankPath()));
        return scorehistory::entries(reader).value_or(std::vector<scorehistory::Entry>{});
    }
    QColor color(QWidget *w) const { return w->palette().color(QPalette::WindowText); }
    void press(const QString &button) const { control<QPushButton>(button)->click(); }
    void tick(const QString &letters) const
    {
        for (QChar letter : letters)
            box(letter)->click();
    }
    // The ticked boxes, and the boxes shown, as letters.
    QString ticked() const
    {
        QString out;
        for (QChar l : QStringLiteral("ABCDEFG"))
            if (box(l)->isChecked())
                out += l;
        return out;
    }
    QString visibleBoxes() const
    {
        QString out;
        for (QChar l : QStringLiteral("ABCDEFG"))
            if (!box(l)->isHidden())
                out += l;
        return out;
    }
    QString redBoxes() const
    {
        QString out;
        for (QChar l : QStringLiteral("ABCDEFG")) {
            if (color(box(l)) == kRed) {
                out += l;
            } else {
                EXPECT_EQ(color(box(l)), kBlack) << l.toLatin1();
            }
        }
        return out;
    }
    int wrongCountInBank(int record) const
    {
        BankStore reader; // a store of its own: what is on disk, not what is cached
        EXPECT_TRUE(reader.openBank(bankPath()));
        reader.goToRecord(record);
        return reader.readField(QString::fromUtf16(bankfield::wrongCount)).toInt();
    }
    void expectFeedbackCleared() const
    {
        EXPECT_FALSE(shown(QStringLiteral("标签3")));
        EXPECT_EQ(text(QStringLiteral("标签4")), QString());
        EXPECT_EQ(text(QStringLiteral("标签5")), QString());
        EXPECT_FALSE(shown(QStringLiteral("按钮3")));
        EXPECT_FALSE(shown(QStringLiteral("按钮8")));
        EXPECT_EQ(redBoxes(), QString());
    }

    TestProgram program;
    QString user; // whose bank folder the bank lies in
    ExamWindow *exam = nullptr;
};

TEST_F(ExamWindowTest, OpensWithItsFormControls)
{
    setPaper(sampleQuestions(4), Mode::Exam);
    ASSERT_NE(open(), nullptr);
    EXPECT_EQ(exam->pos(), QPoint(50, 50));
    EXPECT_EQ(exam->size(), QSize(1035, 616));

    const struct {
        const char16_t *name;
        QRect place;
    } places[] = {
        {u"标签6", {301, 8, 492, 64}},    {u"标签8", {36, 100, 75, 24}},    {u"标签7", {141, 100, 75, 24}},
        {u"标签2", {230, 100, 88, 24}},   {u"标签11", {323, 100, 133, 24}}, {u"标签3", {513, 100, 215, 24}},
        {u"标签5", {407, 137, 151, 60}},  {u"标签4", {769, 151, 140, 24}},  {u"标签1", {64, 208, 912, 93}},
        {u"标签9", {64, 320, 912, 120}},  {u"选择框6", {68, 447, 59, 54}},  {u"选择框1", {139, 461, 40, 32}},
        {u"选择框2", {213, 461, 40, 32}}, {u"选择框3", {287, 461, 40, 32}}, {u"选择框4", {361, 461, 40, 32}},
        {u"选择框5", {435, 461, 40, 32}}, {u"选择框7", {509, 461, 40, 32}}, {u"选择框8", {587, 461, 40, 32}},
        {u"按钮3", {67, 515, 72, 32}},    {u"按钮8", {160, 515, 72, 32}},   {u"按钮1", {253, 515, 80, 32}},
        {u"按钮4", {354, 515, 80, 32}},   {u"按钮2", {455, 515, 80, 32}},   {u"按钮5", {556, 515, 80, 32}},
        {u"按钮6", {657, 515, 80, 32}},   {u"按钮7", {760, 515, 80, 32}},
    };
    for (const auto &p : places)
        EXPECT_EQ(control(QString::fromUtf16(p.name))->geometry(), p.place) << QString::fromUtf16(p.name).toStdString();

    const QFont title = control(QStringLiteral("标签6"))->font();
    EXPECT_EQ(title.pixelSize(), 40);
    EXPECT_EQ(title.families().value(0), QStringLiteral("方正小标宋简体"));
    EXPECT_EQ(control(QStringLiteral("标签5"))->font().pixelSize(), 48);
    EXPECT_TRUE(control(QStringLiteral("标签5"))->font().bold());
    EXPECT_TRUE(box(u'A')->font().bold());
    EXPECT_EQ(box(u'A')->focusPolicy(), Qt::StrongFocus);
    EXPECT_EQ(control(QStringLiteral("选择框6"))->focusPolicy(), Qt::NoFocus);
    for (const QPushButton *b : exam->findChildren<QPushButton *>())
        EXPECT_EQ(b->focusPolicy(), Qt::NoFocus) << b->objectName().toStdString();

    // Start states, and the first question of the paper on show.
    EXPECT_EQ(exam->windowTitle(), QStringLiteral("正在考试。。。。"));
    EXPECT_EQ(text(QStringLiteral("标签8")), QStringLiteral("第1题"));
    EXPECT_EQ(text(QStringLiteral("标签7")), QStringLiteral("共4题"));
    EXPECT_EQ(text(QStringLiteral("标签1")), QStringLiteral("题目1"));
    EXPECT_EQ(text(QStringLiteral("标签9")), QStringLiteral("A.甲 B.乙 C.丙 D.丁"));
    EXPECT_EQ(text(QStringLiteral("标签11")), kNone);
    EXPECT_EQ(text(QStringLiteral("标签2")), QStringLiteral("你的答案："));
    EXPECT_EQ(text(QStringLiteral("标签5")), QString());
    EXPECT_EQ(text(QStringLiteral("标签4")), QString());
    EXPECT_EQ(visibleBoxes(), QStringLiteral("ABCD"));
    EXPECT_EQ(ticked(), QString());
    EXPECT_FALSE(shown(QStringLiteral("标签3")));
    EXPECT_FALSE(shown(QStringLiteral("按钮3")));
    EXPECT_FALSE(shown(QStringLiteral("按钮8")));
    EXPECT_EQ(control<QCheckBox>(QStringLiteral("选择框6"))->text(), QStringLiteral("全 选"));
}

TEST_F(ExamWindowTest, CaptionAndClockFollowTheMode)
{
    const struct {
        Mode mode;
        const char16_t *caption;
        bool clock;
    } cases[] = {
        {Mode::Exam, u"正在考试。。。。", true},
        {Mode::Practice, u"正在模拟练习。。。。", false},
        {Mode::Sequential, u"正在顺序练习。。。。", false},
        {Mode::SequentialAfterPractice, u"正在顺序练习。。。。", false},
    };
    for (const auto &c : cases) {
        context().state.clock = {5, 6, 7};
        context().state.answerSheetOpen = 1;
        setPaper(sampleQuestions(3), c.mode);
        ASSERT_NE(open(), nullptr);
        EXPECT_EQ(exam->windowTitle(), QString::fromUtf16(c.caption));
        const auto *clock = exam->findChild<QTimer *>(QStringLiteral("时钟1"));
        ASSERT_NE(clock, nullptr);
        EXPECT_EQ(clock->isActive(), c.clock);
        if (c.clock) {
            EXPECT_EQ(clock->interval(), 1000);
        }
        EXPECT_EQ(context().state.clock.elapsedSeconds + context().state.clock.elapsedMinutes
                      + context().state.clock.elapsedHours,
                  0);
        EXPECT_EQ(context().state.answerSheetOpen, 0);
        exam->close();
        processEvents();
    }
}

TEST_F(ExamWindowTest, SequentialPracticeOpensOnItsStartQuestion)
{
    setPaper(sampleQuestions(10), Mode::Sequential, 7);
    ASSERT_NE(open(), nullptr);
    EXPECT_EQ(paper().currentIndex, 7);
    EXPECT_EQ(text(QStringLiteral("标签8")), QStringLiteral("第7题"));
    EXPECT_EQ(text(QStringLiteral("标签7")), QStringLiteral("共10题"));
    EXPECT_EQ(text(QStringLiteral("标签1")), QStringLiteral("题目7"));
    EXPECT_EQ(text(QStringLiteral("标签11")), kNone);
}

TEST_F(ExamWindowTest, DrawnPaperOpensOnItsFirstQuestion)
{
    // The paper's first question is bank record 3; a stale position from before is replaced.
    setPaper(sampleQuestions(5), {3, 1, 5}, Mode::Practice, 4);
    ASSERT_NE(open(), nullptr);
    EXPECT_EQ(paper().currentIndex, 1);
    EXPECT_EQ(text(QStringLiteral("标签1")), QStringLiteral("题目3"));
    exam->showQuestion(3);
    EXPECT_EQ(text(QStringLiteral("标签1")), QStringLiteral("题目5"));
}

TEST_F(ExamWindowTest, BankTextsShowAsTheyAre)
{
    QList<QuestionRow> rows = {{QStringLiteral("<b>粗体</b> & 题干"), QStringLiteral("A.<i>1</i>\nB.2"), QStringLiteral("A")}};
    setPaper(rows, Mode::Exam);
    ASSERT_NE(open(), nullptr);
    // Shown as plain text: the view holds the markup itself, not what it would render.
    EXPECT_EQ(control<TextView>(QStringLiteral("标签1"))->toPlainText(), rows[0].stem);
    EXPECT_EQ(text(QStringLiteral("标签1")), rows[0].stem);
    EXPECT_EQ(text(QStringLiteral("标签9")), rows[0].options);
}

TEST_F(ExamWindowTest, OptionBoxesShownPerQuestion)
{
    QList<QuestionRow> rows = {
        {QStringLiteral("一"), QStringLiteral("A.对 B.错"), QStringLiteral("A")},
        {QStringLiteral("二"), QStringLiteral("A.1 B.2 c.3 E.5"), QStringLiteral("C")},
        {QStringLiteral("三"), QStringLiteral("a b c d e f g"), QStringLiteral("G")},
        {QStringLiteral("四"), QStringLiteral("A.1 B.2 C.3 D.4 E.5 G.7"), QStringLiteral("E")},
    };
    setPaper(rows, Mode::Exam);
    ASSERT_NE(open(), nullptr);
    const char *expected[] = {"AB", "ABC", "ABCDEFG", "ABCDE"};
    for (int k = 1; k <= 4; ++k) {
        exam->showQuestion(k);
        EXPECT_EQ(visibleBoxes(), QLatin1String(expected[k - 1])) << k;
    }
}

TEST_F(ExamWindowTest, TicksBecomeTheAnswerAndComeBack)
{
    setPaper(sampleQuestions(3), Mode::Exam);
    ASSERT_NE(open(), nullptr);
    tick(QStringLiteral("DAC"));
    EXPECT_EQ(text(QStringLiteral("标签11")), QStringLiteral("ACD"));
    EXPECT_EQ(paper().userAnswers[1], QStringLiteral("ACD"));
    tick(QStringLiteral("ACD"));
    EXPECT_EQ(text(QStringLiteral("标签11")), kNone);
    EXPECT_EQ(paper().userAnswers[1], kNone);

    tick(QStringLiteral("CA"));
    press(QStringLiteral("按钮2"));
    ASSERT_EQ(paper().currentIndex, 2);
    EXPECT_EQ(ticked(), QString());
    control<QCheckBox>(QStringLiteral("选择框6"))->click();
    EXPECT_EQ(paper().userAnswers[2], QStringLiteral("ABCD"));

    press(QStringLiteral("按钮4"));
    EXPECT_EQ(ticked(), QStringLiteral("AC"));
    EXPECT_FALSE(control<QCheckBox>(QStringLiteral("选择框6"))->isChecked());
    EXPECT_EQ(text(QStringLiteral("标签11")), QStringLiteral("AC"));
    press(QStringLiteral("按钮2"));
    EXPECT_EQ(ticked(), QStringLiteral("ABCD"));
    EXPECT_EQ(text(QStringLiteral("标签11")), QStringLiteral("ABCD"));
    EXPECT_EQ(paper().userAnswers[1], QStringLiteral("AC"));
}

TEST_F(ExamWindowTest, WindowTakesTheFocusBackForTheArrowKeys)
{
    setPaper(sampleQuestions(3), Mode::Exam);
    ASSERT_NE(open(), nullptr);
    exam->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(exam));
    box(u'B')->setFocus();
    ASSERT_TRUE(box(u'B')->hasFocus());
    box(u'B')->click(); // a capture
    EXPECT_TRUE(exam->hasFocus());
    box(u'C')->setFocus();
    exam->showQuestion(2); // a display
    EXPECT_TRUE(exam->hasFocus());
}

TEST_F(ExamWindowTest, SelectAllActsOnVisibleBoxesOnly)
{
    setPaper(sampleQuestions(2), Mode::Exam);
    ASSERT_NE(open(), nullptr);
    ASSERT_EQ(visibleBoxes(), QStringLiteral("ABCD"));
    auto *all = control<QCheckBox>(QStringLiteral("选择框6"));
    all->click();
    EXPECT_EQ(ticked(), QStringLiteral("ABCD"));
    EXPECT_EQ(text(QStringLiteral("标签11")), QStringLiteral("ABCD"));
    all->click();
    EXPECT_EQ(ticked(), QString());
    EXPECT_EQ(paper().userAnswers[1], kNone);

    // A hidden box keeps its tick through "全 选", and the answer still counts it.
    box(u'F')->setChecked(true);
    all->click();
    all->click();
    EXPECT_EQ(ticked(), QStringLiteral("F"));
    EXPECT_EQ(text(QStringLiteral("标签11")), QStringLiteral("F"));
}

TEST_F(ExamWindowTest, ExamNavigation)
{
    setPaper(sampleQuestions(3), Mode::Exam);
    ASSERT_NE(open(), nullptr);
    auto at = [this] { return paper().currentIndex; };

    press(QStringLiteral("按钮4")); // on the first question: nothing
    EXPECT_EQ(at(), 1);
    press(QStringLiteral("按钮2")); // unanswered: nothing
    EXPECT_EQ(at(), 1);
    tick(QStringLiteral("A"));
    press(QStringLiteral("按钮2"));
    EXPECT_EQ(at(), 2);
    EXPECT_EQ(text(QStringLiteral("标签8")), QStringLiteral("第2题"));
    EXPECT_EQ(text(QStringLiteral("标签1")), QStringLiteral("题目2"));
    press(QStringLiteral("按钮5"));
    EXPECT_EQ(at(), 3);
    tick(QStringLiteral("B"));
    press(QStringLiteral("按钮2")); // the last question stays shown
    EXPECT_EQ(at(), 3);
    EXPECT_EQ(text(QStringLiteral("标签8")), QStringLiteral("第3题"));
    EXPECT_EQ(text(QStringLiteral("标签11")), QStringLiteral("B"));
    press(QStringLiteral("按钮4"));
    EXPECT_EQ(at(), 2);
    press(QStringLiteral("按钮1"));
    EXPECT_EQ(at(), 1);
    EXPECT_EQ(text(QStringLiteral("标签11")), QStringLiteral("A"));
    // An exam never shows practice feedback.
    EXPECT_FALSE(shown(QStringLiteral("标签3")));
    EXPECT_EQ(text(QStringLiteral("标签5")), QString());
}

TEST_F(ExamWindowTest, OneQuestionPaperKeepsItsQuestion)
{
    for (Mode mode : {Mode::Exam, Mode::Practice, Mode::Sequential}) {
        setPaper(sampleQuestions(1), mode);
        ASSERT_NE(open(), nullptr);
        tick(QStringLiteral("A"));
        for (const char16_t *button : {u"按钮1", u"按钮4", u"按钮2", u"按钮5", u"按钮2", u"按钮2"}) {
            press(QString::fromUtf16(button));
            EXPECT_EQ(paper().currentIndex, 1);
            EXPECT_EQ(text(QStringLiteral("标签8")), QStringLiteral("第1题"));
        }
        exam->close();
        processEvents();
    }
}

TEST_F(ExamWindowTest, PositionBeyondThePaperIsNeverUsed)
{
    setPaper(sampleQuestions(3), Mode::Exam);
    ASSERT_NE(open(), nullptr);
    tick(QStringLiteral("A"));
    exam->showQuestion(4); // a position the answer arrays do not have
    tick(QStringLiteral("B"));
    EXPECT_EQ(paper().userAnswers.size(), 3);
    EXPECT_EQ(paper().userAnswers[1], QStringLiteral("A"));
    press(QStringLiteral("按钮2"));
    EXPECT_EQ(paper().currentIndex, 4);
    exam->jumpToQuestion(0);
    exam->jumpToQuestion(9);
    EXPECT_EQ(paper().currentIndex, 4);
}

TEST_F(ExamWindowTest, ShortcutsPressTheNavigationButtons)
{
    QList<QuestionRow> rows = sampleQuestions(5);
    for (QuestionRow &row : rows)
        row.options = kAllSeven;
    setPaper(rows, Mode::Exam);
    ASSERT_NE(open(), nullptr);
    for (int k = 1; k <= paper().questionCount; ++k)
        paper().userAnswers[k] = QStringLiteral("A");

    auto wheelOn = [](QWidget *target, int delta) {
        QWheelEvent event(QPointF(5, 5), QPointF(550, 350), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(target, &event);
    };
    auto wheel = [&](int delta) { wheelOn(exam, delta); };
    // The stem and the option lines take the mouse in their text area.
    auto textArea = [this](const QString &name) { return control<TextView>(name)->viewport(); };
    auto rightClick = [this](const QString &name) { QTest::mouseClick(control(name), Qt::RightButton); };
    const struct {
        const char *input;
        std::function<void()> act;
        int to;
    } cases[] = {
        {"left", [&] { QTest::keyClick(exam, Qt::Key_Left); }, 2},
        {"up", [&] { QTest::keyClick(exam, Qt::Key_Up); }, 2},
        {"right", [&] { QTest::keyClick(exam, Qt::Key_Right); }, 4},
        {"down", [&] { QTest::keyClick(exam, Qt::Key_Down); }, 4},
        {"down on a focused option box", [&] { QTest::keyClick(box(u'B'), Qt::Key_Down); }, 4},
        {"other key", [&] { QTest::keyClick(exam, Qt::Key_A); }, 3},
        {"wheel away", [&] { wheel(120); }, 4},
        {"wheel towards", [&] { wheel(-120); }, 2},
        {"wheel three notches", [&] { wheel(360); }, 4},
        {"wheel under a notch", [&] { wheel(119); }, 3},
        {"wheel under a notch back", [&] { wheel(-60); }, 3},
        {"right click on 标签1", [&] { rightClick(QStringLiteral("标签1")); }, 4},
        {"right click on 标签9", [&] { rightClick(QStringLiteral("标签9")); }, 4},
        {"right click in 标签9's text", [&] { QTest::mouseClick(textArea(QStringLiteral("标签9")), Qt::RightButton); }, 4},
        {"wheel over 标签1's text", [&] { wheelOn(textArea(QStringLiteral("标签1")), 120); }, 4},
        {"wheel back over 标签9's text", [&] { wheelOn(textArea(QStringLiteral("标签9")), -120); }, 2},
        {"right click on 标签5", [&] { rightClick(QStringLiteral("标签5")); }, 4},
        {"right click on A", [&] { rightClick(boxName(u'A')); }, 4},
        {"right click on B", [&] { rightClick(boxName(u'B')); }, 4},
        {"right click on C", [&] { rightClick(boxName(u'C')); }, 4},
        {"right click on D", [&] { rightClick(boxName(u'D')); }, 4},
        {"right click on E", [&] { rightClick(boxName(u'E')); }, 4},
        {"right click on F", [&] { rightClick(boxName(u'F')); }, 4},
        {"right click on G", [&] { rightClick(boxName(u'G')); }, 4},
        {"right click on the window", [&] { QTest::mouseClick(exam, Qt::RightButton, {}, QPoint(1000, 590)); }, 4},
        {"right click on 标签8", [&] { rightClick(QStringLiteral("标签8")); }, 3},
        {"left click on 标签1", [&] { QTest::mouseClick(control(QStringLiteral("标签1")), Qt::LeftButton); }, 3},
        {"left click on the window", [&] { QTest::mouseClick(exam, Qt::LeftButton, {}, QPoint(1000, 590)); }, 3},
    };
    for (const auto &c : cases) {
        exam->showQuestion(3);
        c.act();
        EXPECT_EQ(paper().currentIndex, c.to) << c.input;
        EXPECT_EQ(paper().userAnswers[3], QStringLiteral("A")) << c.input; // a right click ticks nothing
    }

    // The shortcuts obey the same "nothing" rules as the buttons.
    exam->showQuestion(1);
    QTest::keyClick(exam, Qt::Key_Up);
    EXPECT_EQ(paper().currentIndex, 1);
    paper().userAnswers[2] = kNone;
    exam->showQuestion(2);
    wheel(120);
    EXPECT_EQ(paper().currentIndex, 2);
}

// One press on a practice paper of five (answers A B C D A), from question 3 (answer C), with the
// answer line hidden or, after a first "上一题", visible.
struct PressCase {
    const char *name;
    Mode mode;
    const char16_t *button;
    bool lineShownBefore;
    const char *tickedAnswer;
    int to;                  // position afterwards
    const char16_t *verdict; // nullptr: 标签5 empty
    const char *red;         // option boxes in red
    bool lineShownAfter;
    bool feedbackAfter;      // count line and "添到错题库" shown
};

void PrintTo(const PressCase &c, std::ostream *os) { *os << c.name; }

const PressCase kPressCases[] = {
    // Sequential practice.
    {"seq next marks with hints", Mode::Sequential, u"按钮2", false, "A", 3, u"错误！", "C", true, true},
    {"seq next marks a right answer", Mode::Sequential, u"按钮2", false, "C", 3, u"正确！", "", true, true},
    {"seq next unanswered does nothing", Mode::Sequential, u"按钮2", false, "", 3, nullptr, "", false, false},
    {"seq next moves", Mode::Sequential, u"按钮2", true, "A", 4, nullptr, "", false, false},
    {"seq previous judges unanswered", Mode::Sequential, u"按钮4", false, "", 3, u"错误！", "C", true, true},
    {"seq previous moves", Mode::Sequential, u"按钮4", true, "A", 2, nullptr, "", false, false},
    {"seq first stays", Mode::Sequential, u"按钮1", false, "A", 3, nullptr, "", false, false},
    {"seq first keeps feedback", Mode::Sequential, u"按钮1", true, "", 3, u"错误！", "C", true, true},
    {"seq last moves and clears", Mode::Sequential, u"按钮5", true, "A", 5, nullptr, "", false, false},
    // Practice.
    {"practice next marks without hints", Mode::Practice, u"按钮2", false, "A", 3, u"错误！", "", true, true},
    {"practice next marks a right answer", Mode::Practice, u"按钮2", false, "C", 3, u"正确！", "", true, true},
    {"practice next moves", Mode::Practice, u"按钮2", true, "A", 4, nullptr, "", false, false},
    {"practice previous marks with hints", Mode::Practice, u"按钮4", false, "AB", 3, u"错误！", "C", true, true},
    {"practice previous unanswered reveals", Mode::Practice, u"按钮4", false, "", 3, nullptr, "", true, true},
    {"practice previous moves", Mode::Practice, u"按钮4", true, "A", 2, nullptr, "", false, false},
    {"practice first reveals", Mode::Practice, u"按钮1", false, "A", 3, nullptr, "", true, true},
    {"practice first moves", Mode::Practice, u"按钮1", true, "A", 1, nullptr, "", false, false},
    {"practice last reveals", Mode::Practice, u"按钮5", false, "A", 5, nullptr, "", true, true},
    {"practice last reveals after marking", Mode::Practice, u"按钮5", true, "A", 5, nullptr, "", true, true},
    {"seq with practice flag last reveals", Mode::SequentialAfterPractice, u"按钮5", false, "", 5, nullptr, "", true, true},
    {"exam last only moves", Mode::Exam, u"按钮5", false, "A", 5, nullptr, "", false, false},
};

class PressTest : public ExamWindowTest, public ::testing::WithParamInterface<PressCase>
{
};

TEST_P(PressTest, TwoStageTables)
{
    const PressCase &c = GetParam();
    setPaper(sampleQuestions(5), c.mode);
    ASSERT_NE(open(), nullptr);
    exam->showQuestion(3);
    tick(QString::fromLatin1(c.tickedAnswer));
    if (c.lineShownBefore) {
        press(QStringLiteral("按钮4"));
        ASSERT_TRUE(shown(QStringLiteral("标签3")));
        ASSERT_EQ(paper().currentIndex, 3);
    }
    press(QString::fromUtf16(c.button));

    EXPECT_EQ(paper().currentIndex, c.to);
    EXPECT_EQ(text(QStringLiteral("标签8")), QStringLiteral("第%1题").arg(c.to));
    EXPECT_EQ(text(QStringLiteral("标签5")), c.verdict ? QString::fromUtf16(c.verdict) : QString());
    if (c.verdict) {
        EXPECT_EQ(color(control(QStringLiteral("标签5"))), c.verdict == QStringView(u"正确！") ? kGreen : kRed);
    }
    EXPECT_EQ(redBoxes(), QLatin1String(c.red));
    EXPECT_EQ(shown(QStringLiteral("标签3")), c.lineShownAfter);
    if (c.lineShownAfter) {
        EXPECT_EQ(text(QStringLiteral("标签3")), u"正确答案：" + paper().correctAnswers[c.to]);
    }
    EXPECT_EQ(shown(QStringLiteral("按钮3")), c.feedbackAfter);
    EXPECT_FALSE(shown(QStringLiteral("按钮8"))); // no count above zero in this bank
    EXPECT_EQ(text(QStringLiteral("标签4")), c.feedbackAfter ? QStringLiteral("该题共错：0次") : QString());
}

INSTANTIATE_TEST_SUITE_P(ExamWindow, PressTest, ::testing::ValuesIn(kPressCases),
                         [](const auto &info) {
                             std::string name;
                             for (char ch : std::string(info.param.name))
                                 name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             return name;
                         });

TEST_F(ExamWindowTest, PracticeComparisonDropsSpacesOfTheStoredAnswer)
{
    const struct {
        const char16_t *stored;
        const char16_t *verdict;
    } cases[] = {
        {u"A C", u"正确！"},
        {u"A\u3000C", u"正确！"},
        {u"CA", u"错误！"},
        {u"ac", u"错误！"},
    };
    QList<QuestionRow> rows;
    for (const auto &c : cases)
        rows.append({QStringLiteral("题"), QStringLiteral("A B C D"), QString::fromUtf16(c.stored)});
    setPaper(rows, Mode::Practice);
    ASSERT_NE(open(), nullptr);
    for (int k = 1; k <= int(rows.size()); ++k) {
        exam->showQuestion(k);
        exam->clearFeedback();
        tick(QStringLiteral("AC"));
        press(QStringLiteral("按钮4")); // marks with hints
        if (k == 1)                     // "上一题" does nothing on the first question
            press(QStringLiteral("按钮2"));
        EXPECT_EQ(text(QStringLiteral("标签5")), QString::fromUtf16(cases[k - 1].verdict)) << k;
    }
    // The hints search the stored answer for upper-case letters: none for "ac".
    EXPECT_EQ(redBoxes(), QString());
    EXPECT_EQ(text(QStringLiteral("标签3")), QStringLiteral("正确答案：ac"));
}

TEST_F(ExamWindowTest, HintsAreClearedByEveryMove)
{
    setPaper(sampleQuestions(5), Mode::Practice);
    ASSERT_NE(open(), nullptr);
    exam->showQuestion(4);
    tick(QStringLiteral("A"));
    press(QStringLiteral("按钮4"));
    EXPECT_EQ(redBoxes(), QStringLiteral("D"));
    EXPECT_EQ(color(box(u'D')), kRed);

    // A pick in the answer sheet is a move too.
    exam->jumpToQuestion(2);
    EXPECT_EQ(paper().currentIndex, 2);
    expectFeedbackCleared();

    tick(QStringLiteral("C"));
    press(QStringLiteral("按钮4"));
    EXPECT_EQ(redBoxes(), QStringLiteral("B"));
    press(QStringLiteral("按钮5"));
    EXPECT_EQ(redBoxes(), QString());
    EXPECT_EQ(text(QStringLiteral("标签5")), QString());
}

TEST_F(ExamWindowTest, LastQuestionRuleOnAOneQuestionPaper)
{
    setPaper(sampleQuestions(1), Mode::Practice);
    ASSERT_NE(open(), nullptr);
    tick(QStringLiteral("B"));
    for (int pressNo = 1; pressNo <= 2; ++pressNo) {
        // Marks, then hides the answer line again: verdict, count and button stay.
        press(QStringLiteral("按钮2"));
        EXPECT_FALSE(shown(QStringLiteral("标签3"))) << pressNo;
        EXPECT_EQ(text(QStringLiteral("标签5")), QStringLiteral("错误！"));
        EXPECT_EQ(text(QStringLiteral("标签4")), QStringLiteral("该题共错：0次"));
        EXPECT_TRUE(shown(QStringLiteral("按钮3")));
    }
}

TEST_F(ExamWindowTest, LastQuestionRuleOnArrival)
{
    const struct {
        Mode mode;
        bool lineOnArrival;
    } cases[] = {{Mode::Practice, true}, {Mode::SequentialAfterPractice, true}, {Mode::Sequential, false}};
    for (const auto &c : cases) {
        setPaper(sampleQuestions(5), c.mode);
        ASSERT_NE(open(), nullptr);
        exam->showQuestion(4);
        tick(QStringLiteral("D"));
        press(QStringLiteral("按钮2")); // marks question 4
        press(QStringLiteral("按钮2")); // moves to question 5
        ASSERT_EQ(paper().currentIndex, 5);
        EXPECT_EQ(shown(QStringLiteral("标签3")), c.lineOnArrival);
        EXPECT_EQ(text(QStringLiteral("标签5")), QString());
        EXPECT_FALSE(shown(QStringLiteral("按钮3")));
        if (c.lineOnArrival) {
            EXPECT_EQ(text(QStringLiteral("标签3")), QStringLiteral("正确答案：A"));
            // Further presses keep just the answer line.
            tick(QStringLiteral("A"));
            press(QStringLiteral("按钮2"));
            EXPECT_TRUE(shown(QStringLiteral("标签3")));
            EXPECT_EQ(text(QStringLiteral("标签5")), QString());
            EXPECT_EQ(paper().currentIndex, 5);
        }
        exam->close();
        processEvents();
    }
}

TEST_F(ExamWindowTest, WrongQuestionButtonsWriteTheBank)
{
    QList<QuestionRow> rows = sampleQuestions(5);
    rows[1].wrongCount = 3;
    setPaper(rows, {4, 2}, Mode::Practice); // paper question 1 is record 4, question 2 record 2
    ASSERT_NE(open(), nullptr);

    tick(QStringLiteral("D"));
    press(QStringLiteral("按钮2"));
    ASSERT_TRUE(shown(QStringLiteral("按钮3")));
    EXPECT_FALSE(shown(QStringLiteral("按钮8")));
    press(QStringLiteral("按钮3"));
    press(QStringLiteral("按钮3"));
    EXPECT_EQ(wrongCountInBank(4), 2);
    EXPECT_EQ(text(QStringLiteral("标签4")), QStringLiteral("该题共错：2次"));
    EXPECT_TRUE(shown(QStringLiteral("按钮3")));
    EXPECT_FALSE(shown(QStringLiteral("按钮8"))); // until the next marking of the question

    press(QStringLiteral("按钮1")); // answer line shown: back to question 1, cleared
    press(QStringLiteral("按钮2")); // marks again
    EXPECT_EQ(text(QStringLiteral("标签4")), QStringLiteral("该题共错：2次"));
    EXPECT_TRUE(shown(QStringLiteral("按钮8")));
    press(QStringLiteral("按钮8"));
    EXPECT_EQ(wrongCountInBank(4), 0);
    EXPECT_EQ(text(QStringLiteral("标签4")), QStringLiteral("该题共错：0次"));
    EXPECT_TRUE(shown(QStringLiteral("按钮8")));
    EXPECT_EQ(wrongCountInBank(2), 3); // the other questions are untouched

    // A question already counted shows "去除错题库" as soon as its answer is revealed.
    press(QStringLiteral("按钮2"));
    ASSERT_EQ(paper().currentIndex, 2);
    EXPECT_FALSE(shown(QStringLiteral("按钮8")));
    press(QStringLiteral("按钮5"));
    EXPECT_EQ(text(QStringLiteral("标签4")), QStringLiteral("该题共错：3次"));
    EXPECT_TRUE(shown(QStringLiteral("按钮8")));
}

TEST_F(ExamWindowTest, ARecordTheBankNoLongerHasIsNeitherShownNorWritten)
{
    // A paper over records 3 and 5, then the bank imported anew with only three questions.
    setPaper(sampleQuestions(5), {3, 5}, Mode::Sequential, 2);
    QList<QuestionRow> shorter = sampleQuestions(3);
    shorter[2].wrongCount = 1;
    ASSERT_TRUE(makeBank(bankPath(), shorter));
    ASSERT_NE(open(), nullptr);
    ASSERT_EQ(paper().currentIndex, 2);
    EXPECT_EQ(text(QStringLiteral("标签1")), QString());
    press(QStringLiteral("按钮3"));
    press(QStringLiteral("按钮8"));
    EXPECT_EQ(wrongCountInBank(3), 1);
}

TEST_F(ExamWindowTest, WrongCountAtTheTopDoesNotWrap)
{
    constexpr qint32 top = std::numeric_limits<qint32>::max();
    QList<QuestionRow> rows = sampleQuestions(1);
    rows[0].wrongCount = top;
    setPaper(rows, Mode::Practice);
    ASSERT_NE(open(), nullptr);
    press(QStringLiteral("按钮1"));
    press(QStringLiteral("按钮3"));
    EXPECT_EQ(wrongCountInBank(1), top);
    EXPECT_EQ(text(QStringLiteral("标签4")), QStringLiteral("该题共错：%1次").arg(top));
}

TEST_F(ExamWindowTest, ClockTicks)
{
    setPaper(sampleQuestions(2), Mode::Exam);
    ASSERT_NE(open(), nullptr);
    for (int t = 0; t < 61; ++t)
        exam->tickClock();
    EXPECT_EQ(text(QStringLiteral("标签4")), QStringLiteral("用时：0小时 1分钟 1秒"));
    for (int t = 61; t < 3600; ++t)
        exam->tickClock();
    EXPECT_EQ(text(QStringLiteral("标签4")), QStringLiteral("用时：1小时 0分钟 0秒"));
    EXPECT_EQ(context().state.clock.elapsedHours, 1);

    // Moving through the paper leaves the clock line alone.
    tick(QStringLiteral("A"));
    press(QStringLiteral("按钮2"));
    exam->jumpToQuestion(1);
    EXPECT_EQ(text(QStringLiteral("标签4")), QStringLiteral("用时：1小时 0分钟 0秒"));
}

TEST_F(ExamWindowTest, HandInAsksAboutUnansweredQuestions)
{
    setPaper(sampleQuestions(4), Mode::Exam);
    ASSERT_NE(open(), nullptr);
    tick(QStringLiteral("A"));

    program.dialogs.answerNext(msg::kAnswerNo);
    press(QStringLiteral("按钮7"));
    ASSERT_EQ(program.dialogs.messages.size(), 1);
    EXPECT_EQ(program.dialogs.messages[0].text, QStringLiteral("还有3道题没有做，是否交卷！"));
    EXPECT_EQ(program.dialogs.messages[0].title, QStringLiteral("友情提示！"));
    EXPECT_EQ(program.dialogs.messages[0].kind, msg::kYesNo);
    processEvents();
    EXPECT_FALSE(context().windows.isOpen(WindowRole::Result));
    EXPECT_EQ(context().windows.find(WindowRole::Exam), exam);
    EXPECT_TRUE(exam->findChild<QTimer *>(QStringLiteral("时钟1"))->isActive());
    EXPECT_TRUE(history().empty()); // not handed in

    for (int t = 0; t < 90; ++t)
        exam->tickClock();
    program.dialogs.answerNext(msg::kAnswerYes);
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    press(QStringLiteral("按钮7"));
    const std::vector<scorehistory::Entry> recorded = history();
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorded[0].kind, scorehistory::RunKind::Exam);
    EXPECT_EQ(recorded[0].questionCount, 4);
    EXPECT_EQ(recorded[0].answered, 1);
    EXPECT_EQ(recorded[0].right, 1);
    EXPECT_EQ(recorded[0].seconds, 90);
    EXPECT_TRUE(recorded[0].when >= before && recorded[0].when <= QDateTime::currentDateTime());
    QWidget *result = context().windows.find(WindowRole::Result);
    ASSERT_NE(result, nullptr);
    EXPECT_TRUE(result->isModal());
    EXPECT_TRUE(context().windows.isOpen(WindowRole::Exam)); // beneath the result until it closes
    result->close();
    processEvents();
    EXPECT_FALSE(context().windows.isOpen(WindowRole::Exam));
}

TEST_F(ExamWindowTest, HandInWithEverythingAnsweredAsksNothing)
{
    setPaper(sampleQuestions(2), Mode::Practice);
    ASSERT_NE(open(), nullptr);
    tick(QStringLiteral("A"));
    exam->showQuestion(2);
    tick(QStringLiteral("B"));
    press(QStringLiteral("按钮7"));
    EXPECT_TRUE(program.dialogs.messages.isEmpty());
    EXPECT_TRUE(context().windows.isOpen(WindowRole::Result));
}

TEST_F(ExamWindowTest, ClosingSavesTheSequentialPosition)
{
    const struct {
        const char16_t *user;
        int closeAt;
        const char *saved;
    } cases[] = {{u"", 12, "12"}, {u"张三", 60, "50"}};
    for (const auto &c : cases) {
        user = QString::fromUtf16(c.user);
        context().state.currentUser = user;
        setPaper(sampleQuestions(50), Mode::Sequential, 12);
        const QString bank = bankPath();
        ASSERT_NE(open(), nullptr);
        paper().currentIndex = c.closeAt;
        exam->close();
        processEvents();
        const QString jilu = layout::jiluIniPath(program.runDir(), user);
        EXPECT_EQ(readProfileValue(jilu, bank, QStringLiteral("上次题目"), QString()), QLatin1String(c.saved));
        EXPECT_EQ(paper().sequentialMode, 0);
        EXPECT_EQ(paper().practiceMode, 0);
    }
    // The logged-in user's position went to the user's own file only.
    EXPECT_EQ(readProfileValue(layout::jiluIniPath(program.runDir(), QString()),
                               program.bankPath(QStringLiteral("题库"), QStringLiteral("张三")), QStringLiteral("上次题目"),
                               QStringLiteral("none")),
              QStringLiteral("none"));
}

TEST_F(ExamWindowTest, WritesThatFailAreToldAndChangeNothing)
{
    setPaper(sampleQuestions(2), Mode::Practice);
    ASSERT_NE(open(), nullptr);
    tick(QStringLiteral("B"));
    press(QStringLiteral("按钮2")); // wrong: "添到错题库" and "去除错题库" show
    const QString inUse = QStringLiteral("\r\n未知错误：文件正被其他程序使用");
    {
        BankStore other;
        ASSERT_TRUE(other.openBank(bankPath()));
        BankStore::Batch holding(other); // another program holds the bank's write lock
        press(QStringLiteral("按钮3"));
        press(QStringLiteral("按钮8"));
        exam->showQuestion(2);
        tick(QStringLiteral("B"));
        press(QStringLiteral("按钮7")); // handed in all the same
    }
    const QString wrongBook = QStringLiteral("保存错题记录出错！") + inUse;
    EXPECT_EQ(program.dialogs.texts(), (QStringList{wrongBook, wrongBook, QStringLiteral("保存成绩记录出错！") + inUse}));
    EXPECT_EQ(wrongCountInBank(1), 0);
    EXPECT_TRUE(history().empty());
    EXPECT_TRUE(context().windows.isOpen(WindowRole::Result));
    context().windows.close(WindowRole::Result);
    processEvents();

    // The practice position has nowhere to go: a folder stands where jilu.ini belongs.
    ASSERT_TRUE(QDir().mkpath(layout::jiluIniPath(program.runDir(), user)));
    program.dialogs.clear();
    setPaper(sampleQuestions(2), Mode::Sequential, 2);
    ASSERT_NE(open(), nullptr);
    exam->close();
    processEvents();
    EXPECT_EQ(program.dialogs.texts(), QStringList{QStringLiteral("保存练习位置出错！")});
}

TEST_F(ExamWindowTest, ClosingOtherRunsSavesNothingAndClosesTheSheet)
{
    setPaper(sampleQuestions(3), Mode::Practice);
    ASSERT_NE(open(), nullptr);
    press(QStringLiteral("按钮6"));
    QWidget *sheet = context().windows.find(WindowRole::AnswerSheet);
    ASSERT_NE(sheet, nullptr);
    context().state.answerSheetOpen = 1; // what the sheet sets when it opens
    exam->close();
    processEvents();
    EXPECT_FALSE(context().windows.isOpen(WindowRole::AnswerSheet));
    EXPECT_EQ(paper().practiceMode, 0);
    EXPECT_FALSE(QFileInfo::exists(layout::jiluIniPath(program.runDir(), QString())));
    EXPECT_TRUE(history().empty()); // closed without hand-in: nothing recorded
}

// The real neighbours: the answer sheet follows every capture, and closing refreshes the
// set-up window beneath.
class ExamWithNeighboursTest : public ExamWindowTest
{
protected:
    void SetUp() override { registerProgramWindows(context().windows); }
};

TEST_F(ExamWithNeighboursTest, AnswerSheetFollowsEveryCapture)
{
    setPaper(sampleQuestions(3), Mode::Exam);
    ASSERT_NE(open(), nullptr);
    press(QStringLiteral("按钮6"));
    ASSERT_EQ(context().state.answerSheetOpen, 1);
    auto *sheet = context().windows.find<AnswerSheetWindow>(WindowRole::AnswerSheet);
    ASSERT_NE(sheet, nullptr);
    auto *list = sheet->findChild<ReportList *>();
    ASSERT_NE(list, nullptr);
    tick(QStringLiteral("BD"));
    EXPECT_EQ(list->cellText(0, 2), QStringLiteral("BD"));

    exam->close();
    processEvents();
    EXPECT_FALSE(context().windows.isOpen(WindowRole::AnswerSheet));
    EXPECT_EQ(context().state.answerSheetOpen, 0);
}

TEST_F(ExamWithNeighboursTest, ClosingRefreshesThePaperSetup)
{
    setPaper(sampleQuestions(4), Mode::Practice);
    context().windows.showModeless(WindowRole::PaperSetup);
    ASSERT_TRUE(context().windows.isOpen(WindowRole::PaperSetup));
    context().state.wrongQuestionCount = 0;
    paper().practiceMode = 1; // the set-up window's refresh must not have started another run
    paper().sequentialMode = 0;
    ASSERT_NE(open(), nullptr);
    press(QStringLiteral("按钮1"));
    press(QStringLiteral("按钮3"));
    exam->close();
    processEvents();
    EXPECT_EQ(context().state.wrongQuestionCount, 1);
    EXPECT_EQ(paper().practiceMode, 0);
}

} // namespace
