#include "examwindow.h"

#include "formcontrols.h"
#include "reportlist.h"
#include "windowcatalog.h"
#include "answersheetwindow.h"
#include "papersetupwindow.h"
#include "bankstore.h"
#include "scorehistory.h"
#include "learningstore.h"
#include "notesstore.h"
#include "paper/learningrecord.h"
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
#include <QTimeZone>
#include <QTimer>
#include <QTreeView>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kNone = QString::fromUtf16(kUnanswered);
const QColor kRed(255, 0, 0);
const QColor kGreen(0, 255, 0);
const QColor kBlack(0, 0, 0);
const QString kAllSeven = QStringLiteral("A.1 B.2 C.3 D.4 E.5 F.6 G.7");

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
    // The paper of the open run.
    const PaperState &paper() { return context().run.paper(); }
    // The paper the next open() starts the run on.
    PaperState &draft() { return m_draft; }

    // A bank of these rows (made once per test) and a paper over the given records, in paper
    // order, as the set-up window draws it.
    void setPaper(const QList<QuestionRow> &rows, const QList<int> &records, RunKind kind, int start = 1)
    {
        if (!QFileInfo::exists(bankPath())) {
            ASSERT_TRUE(makeBank(bankPath(), rows));
        }
        context().state.currentBankPath = bankPath();
        m_draft = PaperState();
        m_draft.kind = kind;
        setPaperQuestions(m_draft, rows, records);
        m_draft.currentIndex = start;
    }
    // The whole bank in record order.
    void setPaper(const QList<QuestionRow> &rows, RunKind kind, int start = 1)
    {
        setPaper(rows, recordsInOrder(int(rows.size())), kind, start);
    }

    // Opens the run on the paper set, and its window, as the set-up window does.
    ExamWindow *open()
    {
        context().run.open(m_draft, {program.runDir(), context().state.currentUser, bankPath()});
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
    PaperState m_draft;
};

// The stem (标签1) and the option lines (标签9) share the band from 208 to 440 by what they
// hold: seven one-line options show whole under a two-line stem; a stem too long for the band
// scrolls while the options still show whole.
TEST_F(ExamWindowTest, TheStemAndTheOptionsShareTheBandByTheirTexts)
{
    const QString sevenOptions =
        u"A．泰山\nB．华山\nC．衡山\nD．恒山\nE．嵩山\nF．黄山\nG．庐山"_s;
    const QString twoLines = QString(70, u'山') + u"，下列哪座山不属于五岳？（　　）"_s;
    const QString manyLines = twoLines + u'\n' + QStringList(12, u"一行题干"_s).join(u'\n');
    const QList<QuestionRow> rows{{twoLines, sevenOptions, u"F"_s}, {manyLines, sevenOptions, u"G"_s}};
    const auto whole = [](TextView *view) { return view->neededHeight(view->width()) <= view->height(); };
    for (int question : {1, 2}) {
        SCOPED_TRACE(question);
        setPaper(rows, RunKind::SequentialPractice, question); // opens on that question
        ASSERT_NE(open(), nullptr);
        auto *stem = control<TextView>(u"标签1"_s);
        auto *options = control<TextView>(u"标签9"_s);
        ASSERT_EQ(text(u"标签1"_s), rows[question - 1].stem);
        EXPECT_EQ(stem->y(), 208);
        // The two-line stem shows whole; the one longer than the band scrolls.
        EXPECT_EQ(whole(stem), question == 1);
        EXPECT_TRUE(whole(options));
        EXPECT_GT(options->y(), stem->geometry().bottom()); // side by side, never over each other
        EXPECT_LE(options->geometry().bottom(), 445); // above 全选 and the option boxes
        exam->close();
        processEvents();
    }
}

TEST_F(ExamWindowTest, OpensWithItsFormControls)
{
    setPaper(sampleQuestions(4), RunKind::Exam);
    ASSERT_NE(open(), nullptr);
    EXPECT_EQ(exam->pos(), QPoint(50, 50));
    EXPECT_EQ(exam->size(), QSize(1035, 616));

    const struct {
        const char16_t *name;
        QRect place;
    } places[] = {
        {u"标签6", {301, 8, 492, 64}},    {u"标签8", {36, 100, 75, 24}},    {u"标签7", {141, 100, 75, 24}},
        {u"标签2", {230, 100, 88, 24}},   {u"标签11", {323, 100, 133, 24}}, {u"标签3", {513, 100, 215, 24}},
        {u"标签5", {407, 137, 151, 60}},  {u"标签4", {769, 151, 140, 24}},  {u"选择框6", {68, 447, 59, 54}},
        {u"选择框1", {139, 461, 40, 32}},
        {u"选择框2", {213, 461, 40, 32}}, {u"选择框3", {287, 461, 40, 32}}, {u"选择框4", {361, 461, 40, 32}},
        {u"选择框5", {435, 461, 40, 32}}, {u"选择框7", {509, 461, 40, 32}}, {u"选择框8", {587, 461, 40, 32}},
        {u"按钮3", {67, 515, 72, 32}},    {u"按钮8", {160, 515, 72, 32}},   {u"按钮1", {253, 515, 80, 32}},
        {u"按钮4", {354, 515, 80, 32}},   {u"按钮2", {455, 515, 80, 32}},   {u"按钮5", {556, 515, 80, 32}},
        {u"按钮6", {657, 515, 80, 32}},   {u"按钮7", {760, 515, 80, 32}},
        // Added in free space: the keys under the title, "收藏" and "撤销" beside the buttons.
        {u"标签12", {36, 74, 963, 20}},  {u"选择框9", {861, 515, 80, 32}}, {u"按钮_撤销", {952, 515, 64, 32}},
        {u"标签_解析", {64, 553, 912, 57}}, // the band under the buttons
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
    // The keys' line names every key the window takes, whole, and reads against the background.
    auto *keys = control<QLabel>(QStringLiteral("标签12"));
    EXPECT_EQ(keys->text(), QStringLiteral("键盘：A–G 或 1–7 选择 · Enter/空格/→/↓ 下一题 · Backspace/←/↑ 上一题 · "
                                           "Home 第一题 · End 最后一题 · +/- 添到/去除错题库 · S 收藏"));
    EXPECT_LE(keys->fontMetrics().horizontalAdvance(keys->text()), keys->width());
    const auto luminance = [](const QColor &c) {
        const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double ink = luminance(color(keys)), ground = luminance(exam->palette().color(QPalette::Window));
    EXPECT_GE((std::max(ink, ground) + 0.05) / (std::min(ink, ground) + 0.05), 4.5);
    QCheckBox *star = control<QCheckBox>(QStringLiteral("选择框9"));
    EXPECT_EQ(star->text(), QStringLiteral("收藏"));
    EXPECT_FALSE(star->isChecked());
    EXPECT_EQ(star->focusPolicy(), Qt::NoFocus); // Space stays "下一题"
}

TEST_F(ExamWindowTest, CaptionAndClockFollowTheKindOfRun)
{
    const struct {
        RunKind kind;
        const char16_t *caption;
        bool clock;
    } cases[] = {
        {RunKind::Exam, u"正在考试。。。。", true},
        {RunKind::MockPractice, u"正在模拟练习。。。。", false},
        {RunKind::WrongQuestionPractice, u"正在模拟练习。。。。", false},
        {RunKind::SequentialPractice, u"正在顺序练习。。。。", false},
    };
    for (const auto &c : cases) {
        setPaper(sampleQuestions(3), c.kind);
        ASSERT_NE(open(), nullptr);
        EXPECT_EQ(exam->windowTitle(), QString::fromUtf16(c.caption));
        const auto *clock = exam->findChild<QTimer *>(QStringLiteral("时钟1"));
        ASSERT_NE(clock, nullptr);
        EXPECT_EQ(clock->isActive(), c.clock);
        if (c.clock) {
            EXPECT_EQ(clock->interval(), 1000);
        }
        const ExamClock &counted = context().run.clock();
        EXPECT_EQ(counted.elapsedSeconds + counted.elapsedMinutes + counted.elapsedHours, 0);
        exam->close();
        processEvents();
    }
}

TEST_F(ExamWindowTest, SequentialPracticeOpensOnItsStartQuestion)
{
    setPaper(sampleQuestions(10), RunKind::SequentialPractice, 7);
    ASSERT_NE(open(), nullptr);
    EXPECT_EQ(paper().currentIndex, 7);
    EXPECT_EQ(text(QStringLiteral("标签8")), QStringLiteral("第7题"));
    EXPECT_EQ(text(QStringLiteral("标签7")), QStringLiteral("共10题"));
    EXPECT_EQ(text(QStringLiteral("标签1")), QStringLiteral("题目7"));
    EXPECT_EQ(text(QStringLiteral("标签11")), kNone);
}

TEST_F(ExamWindowTest, BankTextsShowAsTheyAre)
{
    QList<QuestionRow> rows = {{QStringLiteral("<b>粗体</b> & 题干"), QStringLiteral("A.<i>1</i>\nB.2"), QStringLiteral("A")}};
    setPaper(rows, RunKind::Exam);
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
    setPaper(rows, RunKind::Exam);
    ASSERT_NE(open(), nullptr);
    const char *expected[] = {"AB", "ABC", "ABCDEFG", "ABCDE"};
    for (int k = 1; k <= 4; ++k) {
        exam->showQuestion(k);
        EXPECT_EQ(visibleBoxes(), QLatin1String(expected[k - 1])) << k;
    }
}

TEST_F(ExamWindowTest, TicksBecomeTheAnswerAndComeBack)
{
    setPaper(sampleQuestions(3), RunKind::Exam);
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
    setPaper(sampleQuestions(3), RunKind::Exam);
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
    setPaper(sampleQuestions(2), RunKind::Exam);
    ASSERT_NE(open(), nullptr);
    ASSERT_EQ(visibleBoxes(), QStringLiteral("ABCD"));
    auto *all = control<QCheckBox>(QStringLiteral("选择框6"));
    all->click();
    EXPECT_EQ(ticked(), QStringLiteral("ABCD"));
    EXPECT_EQ(text(QStringLiteral("标签11")), QStringLiteral("ABCD"));
    all->click();
    EXPECT_EQ(ticked(), QString());
    EXPECT_EQ(paper().userAnswers[1], kNone);
}

TEST_F(ExamWindowTest, ShortcutsPressTheNavigationButtons)
{
    QList<QuestionRow> rows = sampleQuestions(5);
    for (QuestionRow &row : rows)
        row.options = kAllSeven;
    setPaper(rows, RunKind::Exam);
    for (int k = 1; k <= draft().questionCount; ++k)
        draft().userAnswers[k] = QStringLiteral("A");
    ASSERT_NE(open(), nullptr);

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
        {"other key", [&] { QTest::keyClick(exam, Qt::Key_H); }, 3},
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
    exam->showQuestion(2);
    tick(QStringLiteral("A")); // unanswered again
    wheel(120);
    EXPECT_EQ(paper().currentIndex, 2);
}

// Each button presses the run (whose rules are tested without a window) and the window shows
// the question the run arrives at.
TEST_F(ExamWindowTest, ButtonsPressTheRun)
{
    setPaper(sampleQuestions(5), RunKind::Exam);
    for (int k = 1; k <= draft().questionCount; ++k)
        draft().userAnswers[k] = QStringLiteral("B");
    ASSERT_NE(open(), nullptr);
    const struct {
        const char16_t *button;
        int to;
    } cases[] = {{u"按钮1", 1}, {u"按钮4", 2}, {u"按钮2", 4}, {u"按钮5", 5}};
    for (const auto &c : cases) {
        exam->showQuestion(3);
        press(QString::fromUtf16(c.button));
        EXPECT_EQ(paper().currentIndex, c.to);
        EXPECT_EQ(text(QStringLiteral("标签8")), QStringLiteral("第%1题").arg(c.to));
        EXPECT_EQ(text(QStringLiteral("标签1")), QStringLiteral("题目%1").arg(c.to));
        EXPECT_EQ(text(QStringLiteral("标签11")), QStringLiteral("B"));
        EXPECT_EQ(ticked(), QStringLiteral("B"));
    }
}

// The feedback the run gives, as the window shows it: the answer line, the verdict in its colour,
// the hints in red, the count line and the wrong-question buttons; a move clears it all.
TEST_F(ExamWindowTest, FeedbackShowsTheRun)
{
    QList<QuestionRow> rows = sampleQuestions(5);
    rows[2].wrongCount = 2;
    setPaper(rows, RunKind::SequentialPractice, 3);
    {
        BankStore writer;
        ASSERT_TRUE(writer.openBank(bankPath()));
        ASSERT_TRUE(notesstore::replaceAll(writer, {{3, QStringLiteral("丙是对的。"), QString()}}));
    }
    ASSERT_NE(open(), nullptr);
    tick(QStringLiteral("A"));
    EXPECT_FALSE(shown(QStringLiteral("标签_解析"))); // not before the marking
    press(QStringLiteral("按钮2")); // marks with hints
    EXPECT_TRUE(shown(QStringLiteral("标签_解析")));
    EXPECT_EQ(text(QStringLiteral("标签_解析")), QStringLiteral("解析：丙是对的。"));
    EXPECT_EQ(paper().currentIndex, 3);
    EXPECT_TRUE(shown(QStringLiteral("标签3")));
    EXPECT_EQ(text(QStringLiteral("标签3")), QStringLiteral("正确答案：C"));
    EXPECT_EQ(text(QStringLiteral("标签5")), QStringLiteral("错误！"));
    EXPECT_EQ(color(control(QStringLiteral("标签5"))), kRed);
    EXPECT_EQ(redBoxes(), QStringLiteral("C"));
    EXPECT_EQ(color(box(u'C')), kRed);
    EXPECT_EQ(text(QStringLiteral("标签4")), QStringLiteral("该题共错：2次"));
    EXPECT_TRUE(shown(QStringLiteral("按钮3")));
    EXPECT_TRUE(shown(QStringLiteral("按钮8")));

    press(QStringLiteral("按钮2")); // moves on
    EXPECT_EQ(paper().currentIndex, 4);
    expectFeedbackCleared();
    EXPECT_FALSE(shown(QStringLiteral("标签_解析")));

    tick(QStringLiteral("D"));
    press(QStringLiteral("按钮2"));
    EXPECT_FALSE(shown(QStringLiteral("标签_解析"))); // a question without one shows no caption
    EXPECT_EQ(text(QStringLiteral("标签5")), QStringLiteral("正确！"));
    EXPECT_EQ(color(control(QStringLiteral("标签5"))), kGreen);
    EXPECT_EQ(redBoxes(), QString());
    EXPECT_EQ(text(QStringLiteral("标签4")), QStringLiteral("该题共错：0次"));
    EXPECT_FALSE(shown(QStringLiteral("按钮8")));

    // A pick in the answer sheet is a move too.
    exam->jumpToQuestion(2);
    EXPECT_EQ(text(QStringLiteral("标签8")), QStringLiteral("第2题"));
    expectFeedbackCleared();
}

TEST_F(ExamWindowTest, WrongQuestionButtonsWriteTheBank)
{
    QList<QuestionRow> rows = sampleQuestions(5);
    rows[1].wrongCount = 3;
    setPaper(rows, {4, 2}, RunKind::MockPractice); // paper question 1 is record 4, question 2 record 2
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
}

TEST_F(ExamWindowTest, ClockTicks)
{
    setPaper(sampleQuestions(2), RunKind::Exam);
    ASSERT_NE(open(), nullptr);
    for (int t = 0; t < 61; ++t)
        exam->tickClock();
    EXPECT_EQ(text(QStringLiteral("标签4")), QStringLiteral("用时：0小时 1分钟 1秒"));

    // Moving through the paper leaves the clock line alone.
    tick(QStringLiteral("A"));
    press(QStringLiteral("按钮2"));
    exam->jumpToQuestion(1);
    EXPECT_EQ(text(QStringLiteral("标签4")), QStringLiteral("用时：0小时 1分钟 1秒"));
}

TEST_F(ExamWindowTest, HandInAsksAboutUnansweredQuestions)
{
    setPaper(sampleQuestions(4), RunKind::Exam);
    ASSERT_NE(open(), nullptr);
    tick(QStringLiteral("A"));

    program.dialogs.answerNext(msg::Answer::No);
    press(QStringLiteral("按钮7"));
    ASSERT_EQ(program.dialogs.messages.size(), 1);
    EXPECT_EQ(program.dialogs.messages[0].text, QStringLiteral("还有3道题没有做，是否交卷！"));
    EXPECT_EQ(program.dialogs.messages[0].title, QStringLiteral("友情提示！"));
    EXPECT_EQ(program.dialogs.messages[0].kind, msg::Buttons::YesNo);
    processEvents();
    EXPECT_FALSE(context().windows.isOpen(WindowRole::Result));
    EXPECT_EQ(context().windows.find(WindowRole::Exam), exam);
    EXPECT_TRUE(exam->findChild<QTimer *>(QStringLiteral("时钟1"))->isActive());
    EXPECT_TRUE(history().empty()); // not handed in

    for (int t = 0; t < 90; ++t)
        exam->tickClock();
    program.dialogs.answerNext(msg::Answer::Yes);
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
    setPaper(sampleQuestions(2), RunKind::MockPractice);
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
        setPaper(sampleQuestions(50), RunKind::SequentialPractice, 12);
        const QString bank = bankPath();
        ASSERT_NE(open(), nullptr);
        exam->showQuestion(c.closeAt);
        exam->close();
        processEvents();
        const QString jilu = layout::jiluIniPath(program.runDir(), user);
        EXPECT_EQ(readProfileValue(jilu, bank, QStringLiteral("上次题目"), QString()), QLatin1String(c.saved));
    }
    // The logged-in user's position went to the user's own file only.
    EXPECT_EQ(readProfileValue(layout::jiluIniPath(program.runDir(), QString()),
                               program.bankPath(QStringLiteral("题库"), QStringLiteral("张三")), QStringLiteral("上次题目"),
                               QStringLiteral("none")),
              QStringLiteral("none"));
}

// "撤销" shows while a marking can be taken back; it and Ctrl+Z take it back (the rule itself is
// the run's, tested there), and a bank that refuses says why.
TEST_F(ExamWindowTest, UndoTakesBackTheLastMarking)
{
    setPaper(sampleQuestions(3), RunKind::MockPractice);
    ASSERT_NE(open(), nullptr);
    EXPECT_FALSE(shown(QStringLiteral("按钮_撤销")));
    tick(QStringLiteral("B"));
    press(QStringLiteral("按钮2")); // marks: wrong
    EXPECT_EQ(text(QStringLiteral("标签5")), QStringLiteral("错误！"));
    ASSERT_TRUE(shown(QStringLiteral("按钮_撤销")));
    press(QStringLiteral("按钮_撤销"));
    EXPECT_EQ(text(QStringLiteral("标签5")), QString());
    EXPECT_FALSE(shown(QStringLiteral("标签3")));
    EXPECT_FALSE(shown(QStringLiteral("按钮_撤销")));
    EXPECT_EQ(ticked(), QStringLiteral("B"));

    press(QStringLiteral("按钮2")); // marked again
    QTest::keyClick(exam, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(text(QStringLiteral("标签5")), QString());

    press(QStringLiteral("按钮2"));
    {
        BankStore other;
        ASSERT_TRUE(other.openBank(bankPath()));
        BankStore::Batch holding(other); // another program holds the bank's write lock
        press(QStringLiteral("按钮_撤销"));
    }
    EXPECT_EQ(program.dialogs.texts(), QStringList{QStringLiteral("撤销失败！\r\n文件正被其他程序使用")});
    EXPECT_EQ(text(QStringLiteral("标签5")), QStringLiteral("错误！")); // nothing taken back
    EXPECT_TRUE(shown(QStringLiteral("按钮_撤销")));
}

TEST_F(ExamWindowTest, WritesThatFailAreToldAndChangeNothing)
{
    QList<QuestionRow> rows = sampleQuestions(2);
    rows[0].wrongCount = 1;
    setPaper(rows, RunKind::MockPractice);
    ASSERT_NE(open(), nullptr);
    tick(QStringLiteral("B"));
    press(QStringLiteral("按钮2")); // wrong: "添到错题库" and "去除错题库" show
    const QString inUse = QStringLiteral("\r\n文件正被其他程序使用");
    {
        BankStore other;
        ASSERT_TRUE(other.openBank(bankPath()));
        BankStore::Batch holding(other); // another program holds the bank's write lock
        press(QStringLiteral("按钮3"));
        press(QStringLiteral("按钮8"));
        QTest::keyClick(exam, Qt::Key_Plus); // told as its button tells it
        exam->showQuestion(2);
        tick(QStringLiteral("B"));
        press(QStringLiteral("按钮7")); // handed in all the same
    }
    const QString wrongBook = QStringLiteral("保存错题记录出错！") + inUse;
    EXPECT_EQ(program.dialogs.texts(),
              (QStringList{wrongBook, wrongBook, wrongBook, QStringLiteral("保存成绩记录出错！") + inUse}));
    EXPECT_EQ(wrongCountInBank(1), 1);
    EXPECT_TRUE(history().empty());
    EXPECT_TRUE(context().windows.isOpen(WindowRole::Result));
    context().windows.close(WindowRole::Result);
    processEvents();

    // The practice position has nowhere to go: a folder stands where jilu.ini belongs.
    ASSERT_TRUE(QDir().mkpath(layout::jiluIniPath(program.runDir(), user)));
    program.dialogs.clear();
    setPaper(sampleQuestions(2), RunKind::SequentialPractice, 2);
    ASSERT_NE(open(), nullptr);
    exam->close();
    processEvents();
    EXPECT_EQ(program.dialogs.texts(), QStringList{QStringLiteral("保存练习位置出错！")});
}

TEST_F(ExamWindowTest, ClosingOtherRunsSavesNothingAndClosesTheSheet)
{
    setPaper(sampleQuestions(3), RunKind::MockPractice);
    ASSERT_NE(open(), nullptr);
    press(QStringLiteral("按钮6"));
    QWidget *sheet = context().windows.find(WindowRole::AnswerSheet);
    ASSERT_NE(sheet, nullptr);
    exam->close();
    processEvents();
    EXPECT_FALSE(context().windows.isOpen(WindowRole::AnswerSheet));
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
    setPaper(sampleQuestions(3), RunKind::Exam);
    ASSERT_NE(open(), nullptr);
    press(QStringLiteral("按钮6"));
    auto *sheet = context().windows.find<AnswerSheetWindow>(WindowRole::AnswerSheet);
    ASSERT_NE(sheet, nullptr);
    auto *list = sheet->findChild<ReportList *>();
    ASSERT_NE(list, nullptr);
    tick(QStringLiteral("BD"));
    EXPECT_EQ(list->cellText(0, 2), QStringLiteral("BD"));

    exam->close();
    processEvents();
    EXPECT_FALSE(context().windows.isOpen(WindowRole::AnswerSheet));
}

TEST_F(ExamWithNeighboursTest, ClosingRefreshesThePaperSetup)
{
    setPaper(sampleQuestions(4), RunKind::MockPractice);
    context().windows.showModeless(WindowRole::PaperSetup);
    ASSERT_TRUE(context().windows.isOpen(WindowRole::PaperSetup));
    QWidget *setup = context().windows.find(WindowRole::PaperSetup);
    ASSERT_NE(open(), nullptr);
    press(QStringLiteral("按钮1"));
    press(QStringLiteral("按钮3"));
    exam->close();
    processEvents();
    EXPECT_EQ(setup->findChild<QLabel *>(QStringLiteral("标签3"))->text(), QStringLiteral("目前共有错题：1道"));
}

// The keys press the run (each key's rule is tested there against its button); the window shows
// what the press did, whether it has the focus or an option box has it.
TEST_F(ExamWindowTest, KeysDrillThePaper)
{
    QList<QuestionRow> rows = sampleQuestions(3);
    rows[1].wrongCount = 1;
    setPaper(rows, RunKind::MockPractice);
    ASSERT_NE(open(), nullptr);
    QTest::keyClick(exam, Qt::Key_C);
    QTest::keyClick(exam, Qt::Key_1);
    EXPECT_EQ(ticked(), QStringLiteral("AC"));
    EXPECT_EQ(text(QStringLiteral("标签11")), QStringLiteral("AC"));
    QTest::keyClick(exam, Qt::Key_C);
    QTest::keyClick(exam, Qt::Key_Return); // marks
    EXPECT_TRUE(shown(QStringLiteral("标签3")));
    EXPECT_EQ(text(QStringLiteral("标签5")), QStringLiteral("正确！"));
    QTest::keyClick(exam, Qt::Key_Space); // moves
    EXPECT_EQ(text(QStringLiteral("标签8")), QStringLiteral("第2题"));

    // Space on an option box that has the focus is "下一题" too, not a tick of that box.
    box(u'B')->setFocus();
    QTest::keyClick(box(u'B'), Qt::Key_B);
    QTest::keyClick(box(u'B'), Qt::Key_Space); // marks
    EXPECT_EQ(ticked(), QStringLiteral("B"));
    EXPECT_TRUE(shown(QStringLiteral("按钮8")));
    QTest::keyClick(exam, Qt::Key_Plus);
    EXPECT_EQ(wrongCountInBank(2), 2);
    EXPECT_EQ(text(QStringLiteral("标签4")), QStringLiteral("该题共错：2次"));
    QTest::keyClick(exam, Qt::Key_Minus);
    EXPECT_EQ(wrongCountInBank(2), 0);
    QTest::keyClick(exam, Qt::Key_S);
    EXPECT_TRUE(control<QCheckBox>(QStringLiteral("选择框9"))->isChecked());
    QTest::keyClick(exam, Qt::Key_End);
    EXPECT_EQ(text(QStringLiteral("标签8")), QStringLiteral("第3题"));
    EXPECT_FALSE(control<QCheckBox>(QStringLiteral("选择框9"))->isChecked());
    EXPECT_FALSE(shown(QStringLiteral("标签3"))); // the last question's answer is not given away
    QTest::keyClick(exam, Qt::Key_Home); // practice: reveals first, then moves
    QTest::keyClick(exam, Qt::Key_Home);
    EXPECT_EQ(text(QStringLiteral("标签8")), QStringLiteral("第1题"));
    QTest::keyClick(exam, Qt::Key_Down);
    QTest::keyClick(exam, Qt::Key_Down);
    EXPECT_EQ(text(QStringLiteral("标签8")), QStringLiteral("第2题"));
    EXPECT_TRUE(control<QCheckBox>(QStringLiteral("选择框9"))->isChecked()); // read back from the bank
    QTest::keyClick(exam, Qt::Key_Backspace); // marks, then moves
    QTest::keyClick(exam, Qt::Key_Backspace);
    EXPECT_EQ(text(QStringLiteral("标签8")), QStringLiteral("第1题"));
    EXPECT_TRUE(program.dialogs.messages.isEmpty());
}

TEST_F(ExamWindowTest, KeysWaitWhileAMessageBoxIsUp)
{
    setPaper(sampleQuestions(3), RunKind::Exam);
    ASSERT_NE(open(), nullptr);
    tick(QStringLiteral("A"));
    int pressed = 0;
    program.dialogs.onMessage = [&](const ScriptedDialogs::Message &) {
        for (Qt::Key key : {Qt::Key_Return, Qt::Key_B, Qt::Key_End, Qt::Key_S, Qt::Key_Right}) {
            QTest::keyClick(exam, key);
            ++pressed;
        }
    };
    program.dialogs.answerNext(msg::Answer::No);
    press(QStringLiteral("按钮7")); // asks about the two unanswered questions
    program.dialogs.onMessage = nullptr;
    EXPECT_EQ(pressed, 5);
    EXPECT_EQ(text(QStringLiteral("标签8")), QStringLiteral("第1题"));
    EXPECT_EQ(text(QStringLiteral("标签11")), QStringLiteral("A"));
    EXPECT_FALSE(control<QCheckBox>(QStringLiteral("选择框9"))->isChecked());
    // Once the box is gone they act again.
    QTest::keyClick(exam, Qt::Key_Return);
    EXPECT_EQ(text(QStringLiteral("标签8")), QStringLiteral("第2题"));
}

TEST_F(ExamWindowTest, StarBoxStarsTheShownQuestion)
{
    setPaper(sampleQuestions(3), {3, 2}, RunKind::Exam);
    ASSERT_NE(open(), nullptr);
    QCheckBox *star = control<QCheckBox>(QStringLiteral("选择框9"));
    star->click();
    EXPECT_TRUE(star->isChecked());
    {
        BankStore reader;
        ASSERT_TRUE(reader.openBank(bankPath()));
        EXPECT_EQ(learningrecord::starredRecords(reader), std::optional<std::vector<int>>(std::vector<int>{3}));
    }

    // Another program holds the bank: the box shows what the bank still has, and says why.
    BankStore other;
    ASSERT_TRUE(other.openBank(bankPath()));
    {
        BankStore::Batch holding(other);
        ASSERT_TRUE(holding.isActive());
        star->click();
        EXPECT_TRUE(star->isChecked());
        ASSERT_EQ(program.dialogs.messages.size(), 1);
        EXPECT_TRUE(program.dialogs.lastText().startsWith(QStringLiteral("取消收藏失败！")));
    }
    EXPECT_EQ(text(QStringLiteral("标签8")), QStringLiteral("第1题"));
    EXPECT_TRUE(context().windows.isOpen(WindowRole::Exam));
}

TEST_F(ExamWindowTest, AMarkedAnswerMovesItsSchedule)
{
    // At the program's moment, not the wall clock's.
    const QDateTime moment(QDate(2025, 11, 3), QTime(8, 0), QTimeZone::utc());
    context().now = [&] { return moment; };
    setPaper(sampleQuestions(3), RunKind::MockPractice);
    ASSERT_NE(open(), nullptr);
    tick(QStringLiteral("A"));
    press(QStringLiteral("按钮2")); // marks
    BankStore reader;
    ASSERT_TRUE(reader.openBank(bankPath()));
    std::optional<learningstore::Row> row;
    ASSERT_TRUE(learningstore::readOne(reader, 1, row));
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(row->reviews, 1);
    EXPECT_EQ(row->lastReview, moment.toSecsSinceEpoch());
    reader.closeBank(bankPath());

    // A schedule the bank refuses is told; the marking stands and the run goes on.
    press(QStringLiteral("按钮2"));
    tick(QStringLiteral("A"));
    BankStore other;
    ASSERT_TRUE(other.openBank(bankPath()));
    {
        BankStore::Batch holding(other);
        ASSERT_TRUE(holding.isActive());
        press(QStringLiteral("按钮2"));
    }
    ASSERT_EQ(program.dialogs.messages.size(), 1);
    EXPECT_TRUE(program.dialogs.lastText().startsWith(QStringLiteral("保存学习记录出错！")));
    EXPECT_EQ(text(QStringLiteral("标签5")), QStringLiteral("错误！"));
    EXPECT_TRUE(shown(QStringLiteral("标签3")));
}

TEST_F(ExamWindowTest, TimeLimitCountsDownAndHandsInAtZero)
{
    setPaper(sampleQuestions(3), RunKind::Exam);
    draft().timeLimitMinutes = 6;
    ASSERT_NE(open(), nullptr);
    QLabel *clock = control<QLabel>(QStringLiteral("标签4"));
    EXPECT_EQ(clock->text(), QStringLiteral("剩余 06:00"));
    EXPECT_EQ(color(clock), kBlack);
    tick(QStringLiteral("A"));
    for (int t = 0; t < 59; ++t)
        exam->tickClock();
    EXPECT_EQ(clock->text(), QStringLiteral("剩余 05:01"));
    EXPECT_EQ(color(clock), kBlack);
    exam->tickClock();
    EXPECT_EQ(clock->text(), QStringLiteral("剩余 05:00"));
    EXPECT_EQ(color(clock), kRed); // the last five minutes

    // The time runs out while the hand-in question is up: the box closes unanswered (a "是" the
    // user was about to give is not taken), and the paper goes in as it stands.
    bool ranOut = false;
    program.dialogs.onMessage = [&](const ScriptedDialogs::Message &) {
        program.dialogs.onMessage = nullptr;
        for (int t = 60; t < 360; ++t)
            exam->tickClock();
        ranOut = true;
        EXPECT_FALSE(context().windows.isOpen(WindowRole::Result));
    };
    program.dialogs.answerNext(msg::Answer::Yes);
    press(QStringLiteral("按钮7"));
    ASSERT_TRUE(ranOut);
    EXPECT_TRUE(program.dialogs.messages.first().dismissed);
    EXPECT_EQ(clock->text(), QStringLiteral("剩余 00:00"));
    processEvents();
    EXPECT_EQ(program.dialogs.texts(), (QStringList{QStringLiteral("还有2道题没有做，是否交卷！"),
                                                    QStringLiteral("考试时间到，已自动交卷！")}));
    EXPECT_TRUE(context().windows.isOpen(WindowRole::Result));
    EXPECT_FALSE(exam->findChild<QTimer *>(QStringLiteral("时钟1"))->isActive());
    const std::vector<scorehistory::Entry> recorded = history();
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorded[0].kind, scorehistory::RunKind::Exam);
    EXPECT_EQ(recorded[0].answered, 1);
    EXPECT_EQ(recorded[0].seconds, 360);
    {
        BankStore reader; // the answered question's schedule moved with the hand-in
        ASSERT_TRUE(reader.openBank(bankPath()));
        std::optional<learningstore::Row> row;
        ASSERT_TRUE(learningstore::readOne(reader, 1, row));
        EXPECT_TRUE(row.has_value());
        ASSERT_TRUE(learningstore::readOne(reader, 2, row));
        EXPECT_FALSE(row.has_value());
    }
    exam->tickClock(); // a second too late does nothing more
    EXPECT_EQ(history().size(), 1u);
    context().windows.find(WindowRole::Result)->close();
    processEvents();
    EXPECT_FALSE(context().windows.isOpen(WindowRole::Exam));
}

} // namespace
