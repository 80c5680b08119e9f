#include "reportlist.h"
#include "dueforecastchart.h"
#include "historychart.h"
#include "historywindow.h"
#include "bankstore.h"
#include "paper/learningrecord.h"
#include "support/testsupport.h"

#include <QImage>
#include <QLabel>
#include <QTimeZone>

#include <gtest/gtest.h>

using scorehistory::Entry;
using scorehistory::RunKind;

namespace {

class HistoryWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        program.context->windows.registerWindow(WindowRole::History,
                                                [](AppContext &c) -> QWidget * { return new HistoryWindow(c); });
        bank = program.bankPath(QStringLiteral("第一章"));
        ASSERT_TRUE(makeBank(bank, sampleQuestions(6)));
        program.context->state.currentBankPath = bank;
    }
    void TearDown() override
    {
        program.context->windows.close(WindowRole::History);
        processEvents();
    }
    void record(const std::vector<Entry> &entries)
    {
        BankStore writer;
        ASSERT_TRUE(writer.openBank(bank));
        for (const Entry &e : entries)
            ASSERT_TRUE(scorehistory::append(writer, e));
    }
    QWidget *open() { return program.context->windows.showModal(WindowRole::History); }
    ReportList *list(QWidget *w) { return w->findChild<ReportList *>(QStringLiteral("成绩列表")); }
    HistoryChart *chart(QWidget *w) { return w->findChild<HistoryChart *>(QStringLiteral("成绩曲线")); }
    DueForecastChart *forecast(QWidget *w) { return w->findChild<DueForecastChart *>(QStringLiteral("复习预测")); }
    // Whether the painted chart holds a pixel of the colour.
    static bool painted(QWidget *c, const QColor &color)
    {
        const QImage image = c->grab().toImage();
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y) == color)
                    return true;
        return false;
    }

    TestProgram program;
    QString bank;
};

QDateTime at(const char *iso) { return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate); }

} // namespace

TEST_F(HistoryWindowTest, WithoutHistoryItSaysSoAndDrawsNothing)
{
    QWidget *w = open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(list(w)->rowCount(), 0);
    EXPECT_EQ(chart(w)->emptyText(), QStringLiteral("还没有成绩记录。每次交卷后，成绩都会记在这里。"));
    EXPECT_FALSE(painted(chart(w), HistoryChart::examColor()));
    EXPECT_EQ(forecast(w)->emptyText(), QStringLiteral("还没有练习过的题目，没有复习预测。"));
    EXPECT_FALSE(painted(forecast(w), DueForecastChart::barColor()));
}

// The window grew downward for the forecast; everything above it kept its place.
TEST_F(HistoryWindowTest, ForecastBelowTheChartCountsTheComingDaysAtTheClock)
{
    const QDateTime now(QDate(2026, 3, 4), QTime(9, 0), QTimeZone::utc());
    program.context->now = [&now] { return now; };
    {
        BankStore writer;
        ASSERT_TRUE(writer.openBank(bank));
        // 1 wrong yesterday and 5 right three days ago are due today, so not in the forecast; 2 wrong
        // today and 4 right yesterday come back tomorrow, 3 right today the day after; 6 unseen.
        ASSERT_TRUE(learningrecord::recordAnswer(writer, 1, false, now.addDays(-1)));
        ASSERT_TRUE(learningrecord::recordAnswer(writer, 5, true, now.addDays(-3)));
        ASSERT_TRUE(learningrecord::recordAnswer(writer, 2, false, now));
        ASSERT_TRUE(learningrecord::recordAnswer(writer, 4, true, now.addDays(-1)));
        ASSERT_TRUE(learningrecord::recordAnswer(writer, 3, true, now));
    }
    QWidget *w = open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->size(), QSize(720, 748));
    const struct {
        const char16_t *name;
        QRect place;
    } places[] = {{u"标签_成绩记录", {8, 8, 704, 24}},
                  {u"成绩列表", {8, 36, 704, 220}},
                  {u"成绩曲线", {8, 264, 704, 288}},
                  {u"复习预测", {8, 560, 704, 152}},
                  {u"标签_复习计划", {8, 716, 704, 24}}};
    for (const auto &p : places) {
        const QString name = QString::fromUtf16(p.name);
        QWidget *control = w->findChild<QWidget *>(name);
        ASSERT_NE(control, nullptr) << name.toStdString();
        EXPECT_EQ(control->geometry(), p.place) << name.toStdString();
    }

    // Five answers are too few to learn from: the schedule keeps its defaults and says so.
    EXPECT_TRUE(w->findChild<QLabel *>(QStringLiteral("标签_复习计划"))->text().startsWith(u"复习计划使用默认参数（作答满"));

    DueForecastChart *c = forecast(w);
    std::vector<int> expected(14, 0);
    expected[0] = 2;
    expected[1] = 1;
    EXPECT_EQ(c->counts(), expected);
    EXPECT_EQ(c->emptyText(), QString());
    const QStringList labels = c->dayLabels();
    ASSERT_EQ(labels.size(), 14);
    EXPECT_EQ(labels.front(), QStringLiteral("明天"));
    EXPECT_EQ(labels[1], QStringLiteral("3-6"));
    EXPECT_EQ(labels.back(), QStringLiteral("3-18"));
    EXPECT_TRUE(painted(c, DueForecastChart::barColor()));
}

TEST_F(HistoryWindowTest, ForecastOfALearningRecordThatCannotBeReadSaysWhy)
{
    {
        BankStore writer;
        ASSERT_TRUE(writer.openBank(bank));
        ASSERT_TRUE(learningrecord::recordAnswer(writer, 2, true, QDateTime(QDate(2026, 3, 2), QTime(9, 0))));
    }
    ASSERT_TRUE(alterBank(bank, "UPDATE tessary_learning SET difficulty=11 WHERE rec=2"));
    QWidget *w = open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(forecast(w)->emptyText(), QStringLiteral("题库文件已损坏：学习记录中有无效的数据"));
    EXPECT_TRUE(forecast(w)->counts().empty());
    EXPECT_FALSE(painted(forecast(w), DueForecastChart::barColor()));
}

TEST_F(HistoryWindowTest, ListsNewestFirstAndChartsExamsAndMockPracticeOverTime)
{
    record({
        {at("2026-03-01T09:00:00"), RunKind::Exam, 100, 90, 45, 50, 3725, std::nullopt, {}}, // no learning record yet
        {at("2026-03-01T10:00:00"), RunKind::SequentialPractice, 300, 12, 12, 100, 0, 5, {}},
        {at("2026-03-02T09:00:00"), RunKind::MockPractice, 50, 50, 40, 80, 0, 9, QStringLiteral("第二章 法规")},
        {at("2026-03-03T09:00:00"), RunKind::Exam, 3, 3, 2, 66.6667, 59, 14, {}},
        {at("2026-03-03T12:00:00"), RunKind::WrongQuestionPractice, 4, 4, 1, 25, 0, 14, {}},
    });
    QWidget *w = open();
    ASSERT_NE(w, nullptr);
    ReportList *rows = list(w);
    ASSERT_EQ(rows->rowCount(), 5);
    const QStringList newest = {QStringLiteral("2026-03-03 12:00:00"), QStringLiteral("错题练习"), QStringLiteral("4"),
                                QStringLiteral("4"), QStringLiteral("1"), QStringLiteral("25％"), QString(),
                                QStringLiteral("全部")};
    const QStringList oldest = {QStringLiteral("2026-03-01 09:00:00"), QStringLiteral("考试"), QStringLiteral("100"),
                                QStringLiteral("90"), QStringLiteral("45"), QStringLiteral("50％"),
                                QStringLiteral("1小时 2分钟 5秒"), QStringLiteral("全部")};
    for (int c = 0; c < 8; ++c) {
        EXPECT_EQ(rows->cellText(0, c), newest[c]) << c;
        EXPECT_EQ(rows->cellText(4, c), oldest[c]) << c;
    }
    EXPECT_EQ(rows->cellText(1, 5), QStringLiteral("66.6667％"));
    EXPECT_EQ(rows->cellText(2, 7), QStringLiteral("第二章 法规")); // the chapter the mock practice kept to

    HistoryChart *c = chart(w);
    EXPECT_EQ(c->emptyText(), QString());
    ASSERT_EQ(c->examPoints().size(), 2u);
    EXPECT_LT(c->examPoints()[0].x(), c->examPoints()[1].x()); // by time, oldest first
    EXPECT_EQ(c->examPoints()[1].y(), 66.6667);
    ASSERT_EQ(c->mockPoints().size(), 1u);
    EXPECT_EQ(c->mockPoints()[0].y(), 80.0);
    EXPECT_TRUE(painted(c, HistoryChart::examColor()));
    EXPECT_TRUE(painted(c, HistoryChart::mockColor()));
    // The mastered count of every entry that recorded one, whatever its kind, on its own axis.
    std::vector<double> mastered;
    for (const QPointF &p : c->masteredPoints())
        mastered.push_back(p.y());
    EXPECT_EQ(mastered, (std::vector<double>{5, 9, 14, 14}));
    EXPECT_TRUE(painted(c, HistoryChart::masteredColor()));
}

// The mastered count's axis ticks are whole and evenly spaced, five steps up to the count or
// just above it.
TEST(HistoryChart, MasteredAxisStepsAreWhole)
{
    const std::pair<double, qint64> cases[] = {{0, 1},  {3, 1},    {5, 1},    {6, 2},      {10, 2},    {11, 5},
                                               {37, 10}, {101, 25}, {125, 25}, {126, 50}, {9999, 2000}};
    for (const auto &[largest, step] : cases)
        EXPECT_EQ(HistoryChart::masteredStep(largest), step) << largest;
}

TEST_F(HistoryWindowTest, PracticeOnlyHistoryIsListedButNotCharted)
{
    record({{at("2026-03-01T10:00:00"), RunKind::SequentialPractice, 3, 3, 3, 100, 0, std::nullopt, {}}});
    QWidget *w = open();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(list(w)->rowCount(), 1);
    EXPECT_EQ(chart(w)->emptyText(), QStringLiteral("还没有考试或模拟练习的成绩，参加一次后这里会画出正确率的变化。"));
    EXPECT_FALSE(painted(chart(w), HistoryChart::examColor()));
}
