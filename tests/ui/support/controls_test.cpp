#include "balloontip.h"
#include "dialogs.h"
#include "onebasedarray.h"
#include "reportlist.h"
#include "support/testsupport.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <string_view>

using namespace Qt::Literals::StringLiterals;

namespace {

TEST(OneBasedArray, PositionsRunFromOne)
{
    OneBasedArray<QString> empty;
    EXPECT_EQ(empty.size(), 0);
    EXPECT_FALSE(empty.contains(0));
    EXPECT_FALSE(empty.contains(1));
    EXPECT_EQ(empty.value(1, QStringLiteral("x")), QStringLiteral("x"));

    OneBasedArray<QString> answers(3, QString::fromUtf16(kUnanswered));
    EXPECT_EQ(answers.size(), 3);
    answers[1] = QStringLiteral("A");
    answers[3] = QStringLiteral("BD");
    EXPECT_FALSE(answers.contains(0));
    EXPECT_TRUE(answers.contains(1));
    EXPECT_TRUE(answers.contains(3));
    EXPECT_FALSE(answers.contains(4));
    EXPECT_EQ(answers.value(2), QStringLiteral("未作答"));
    EXPECT_EQ(answers.value(0, QStringLiteral("none")), QStringLiteral("none"));
    EXPECT_EQ(answers.value(4), QString());
    QStringList inOrder;
    for (const QString &a : answers)
        inOrder.append(a);
    EXPECT_EQ(inOrder, (QStringList{QStringLiteral("A"), QStringLiteral("未作答"), QStringLiteral("BD")}));

    // A new paper replaces the contents whole.
    OneBasedArray<int> records(20);
    EXPECT_EQ(records.value(20, -1), 0);
    records.reset(5, 7);
    EXPECT_EQ(records.size(), 5);
    EXPECT_EQ(records[5], 7);
    EXPECT_FALSE(records.contains(6));
    records.reset(-2);
    EXPECT_EQ(records.size(), 0);
    EXPECT_EQ(OneBasedArray<int>(-1).size(), 0);
}

TEST(FileFilter, ToolkitForm)
{
    struct Case {
        const char16_t *in, *out;
    } cases[] = {
        {u"*.xls;*.xlsx|*.xls;*.xlsx", u"*.xls;*.xlsx (*.xls *.xlsx)"},
        {u"Excel 文件|*.xls|所有文件|*.*", u"Excel 文件 (*.xls);;所有文件 (*.*)"},
        {u"", u""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(toolkitFileFilter(QString::fromUtf16(c.in)), QString::fromUtf16(c.out));
}

class ReportListTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window.resize(400, 300);
        list = new ReportList(&window);
        list->setGeometry(0, 0, 400, 300);
        list->setColumns({{QStringLiteral("题号"), 50}, {QStringLiteral("你的答案"), 120}, {QStringLiteral("正确答案"), 90}});
        window.show();
    }
    void fill(int rows)
    {
        for (int r = 0; r < rows; ++r) {
            const int at = list->insertRow();
            list->setCellText(at, 0, QString::number(r + 1));
            list->setCellText(at, 2, QStringLiteral("A"));
        }
        processEvents();
    }
    QWidget window;
    ReportList *list = nullptr;
};

TEST_F(ReportListTest, ColumnsAndCells)
{
    EXPECT_EQ(list->columnCount(), 3);
    EXPECT_EQ(list->columnTitle(1), QStringLiteral("你的答案"));
    EXPECT_EQ(list->columnWidth(0), 50);
    EXPECT_EQ(list->columnWidth(2), 90);
    EXPECT_EQ(list->rowCount(), 0);

    EXPECT_EQ(list->insertRow(), 0);
    EXPECT_EQ(list->insertRow(), 1);
    // Rows appended in a burst count at once, before the view has caught up.
    EXPECT_EQ(list->rowCount(), 2);
    list->setCellText(1, 1, QStringLiteral("未作答"));
    list->setCellText(1, 2, QStringLiteral("B"));
    EXPECT_EQ(list->cellText(1, 1), QStringLiteral("未作答"));
    EXPECT_EQ(list->cellText(0, 1), QString());
    processEvents();
    EXPECT_EQ(list->model()->rowCount(), 2);
    EXPECT_EQ(list->model()->index(1, 2).data().toString(), QStringLiteral("B"));
    EXPECT_EQ(list->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("题号"));

    // Cells outside the list read empty and ignore writes.
    list->setCellText(5, 0, QStringLiteral("x"));
    list->setCellText(-1, 0, QStringLiteral("x"));
    EXPECT_EQ(list->cellText(5, 0), QString());
    EXPECT_EQ(list->cellText(0, -1), QString());
    EXPECT_EQ(list->rowCount(), 2);

    EXPECT_EQ(list->appendRow({QStringLiteral("3"), QStringLiteral("C")}), 2);
    EXPECT_EQ(list->cellText(2, 1), QStringLiteral("C"));

    list->setRows({{QStringLiteral("a")}, {QStringLiteral("b"), QStringLiteral("c")}});
    EXPECT_EQ(list->rowCount(), 2);
    EXPECT_EQ(list->model()->rowCount(), 2);
    EXPECT_EQ(list->cellText(1, 1), QStringLiteral("c"));

    list->clearRows();
    EXPECT_EQ(list->rowCount(), 0);
    EXPECT_EQ(list->columnCount(), 3);

    // New columns start a new list.
    fill(2);
    list->setColumns({{QStringLiteral("题目"), 300}});
    EXPECT_EQ(list->columnCount(), 1);
    EXPECT_EQ(list->rowCount(), 0);
}

// Kept rows share one block of cells: a row or a cell past the widest so far widens every row,
// and each keeps what it held.
TEST_F(ReportListTest, RowsWiderThanTheColumnsKeepEveryCell)
{
    list->appendRow({u"1"_s, u"A"_s});
    list->appendRow({u"2"_s, u"B"_s, u"C"_s, u"D"_s, u"E"_s}); // five cells under three columns
    list->appendRow({u"3"_s});
    list->setCellText(0, 6, u"G"_s);
    const QStringList rows[] = {{u"1"_s, u"A"_s, {}, {}, {}, {}, u"G"_s},
                                {u"2"_s, u"B"_s, u"C"_s, u"D"_s, u"E"_s, {}, {}},
                                {u"3"_s, {}, {}, {}, {}, {}, {}}};
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 7; ++c)
            EXPECT_EQ(list->cellText(r, c), rows[r][c]) << r << ',' << c;
        EXPECT_EQ(list->cellText(r, 7), QString()) << r;
    }

    list->setRows({{u"a"_s}, {u"b"_s, u"c"_s, u"d"_s, u"e"_s}});
    EXPECT_EQ(list->cellText(0, 0), u"a"_s);
    EXPECT_EQ(list->cellText(0, 3), QString());
    EXPECT_EQ(list->cellText(1, 3), u"e"_s);
}

TEST_F(ReportListTest, SelectionAndSignals)
{
    fill(5);
    QSignalSpy selected(list, &ReportList::rowSelected);
    QSignalSpy clicked(list, &ReportList::rowClicked);
    QSignalSpy doubleClicked(list, &ReportList::rowDoubleClicked);
    EXPECT_EQ(list->selectedRow(), -1);

    list->selectRow(3);
    EXPECT_EQ(list->selectedRow(), 3);
    ASSERT_EQ(selected.count(), 1);
    EXPECT_EQ(selected.last().at(0).toInt(), 3);

    const QRect row1 = list->visualRect(list->model()->index(1, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row1.center());
    EXPECT_EQ(list->selectedRow(), 1);
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_EQ(clicked.last().at(0).toInt(), 1);
    EXPECT_EQ(selected.last().at(0).toInt(), 1);

    const QRect row4 = list->visualRect(list->model()->index(4, 1));
    // A real double click: press and release, then the double-click press.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row4.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, row4.center());
    ASSERT_EQ(doubleClicked.count(), 1);
    EXPECT_EQ(doubleClicked.last().at(0).toInt(), 4);

    // A row that only takes the focus (tabbing in) is not selected; a click on the selected row
    // selects nothing new; any mouse button selects, and the selection is in place when it says so.
    const int before = int(selected.count());
    list->selectionModel()->setCurrentIndex(list->model()->index(2, 0), QItemSelectionModel::NoUpdate);
    EXPECT_EQ(selected.count(), before);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(2, 0)).center());
    EXPECT_EQ(selected.count(), before + 1);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(2, 0)).center());
    EXPECT_EQ(selected.count(), before + 1);
    int selectedWhenSaid = -2;
    QObject::connect(list, &ReportList::rowSelected, list, [&] { selectedWhenSaid = list->selectedRow(); });
    QTest::mouseClick(list->viewport(), Qt::RightButton, {}, list->visualRect(list->model()->index(0, 0)).center());
    EXPECT_EQ(selectedWhenSaid, 0);

    list->selectRow(-1);
    EXPECT_EQ(list->selectedRow(), -1);
    list->selectRow(2);
    list->clearRows();
    EXPECT_EQ(list->selectedRow(), -1);
}

// A long list takes new rows in a few bursts a second, not at every event: none is lost on the way.
TEST_F(ReportListTest, LaterRowsOfALongListReachTheViewSoon)
{
    fill(300);
    EXPECT_EQ(list->model()->rowCount(), 300);
    list->appendRow({u"301"_s});
    processEvents();
    EXPECT_EQ(list->rowCount(), 301);
    EXPECT_TRUE(QTest::qWaitFor([this] { return list->model()->rowCount() == 301; }, 2000));
    list->appendRow({u"302"_s});
    list->flush();
    EXPECT_EQ(list->model()->rowCount(), 302);
    EXPECT_EQ(list->model()->index(301, 0).data().toString(), u"302"_s);
}

TEST_F(ReportListTest, SelectRowReachesRowsNotYetShown)
{
    for (int r = 0; r < 3; ++r)
        list->appendRow({QString::number(r)});
    list->selectRow(2); // no event handled since the rows were added
    EXPECT_EQ(list->selectedRow(), 2);
}

TEST_F(ReportListTest, RowsFromASourceAreFormattedWhenAsked)
{
    QStringList answers = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
    QList<int> asked; // rows whose cells were formatted
    list->setRowSource(int(answers.size()), [&](int row, int column) {
        asked.append(row);
        return column == 0 ? QString::number(row + 1) : column == 2 ? answers[row] : QString();
    });
    EXPECT_EQ(list->rowCount(), 3);
    EXPECT_EQ(list->model()->rowCount(), 3);
    EXPECT_EQ(list->cellText(1, 0), QStringLiteral("2"));
    EXPECT_EQ(list->model()->index(2, 2).data().toString(), QStringLiteral("C"));
    EXPECT_EQ(list->cellText(3, 0), QString()) << "no row past the source's";

    // The source changed a cell: the view learns of that cell alone.
    QSignalSpy changed(list->model(), &QAbstractItemModel::dataChanged);
    answers[1] = QStringLiteral("BD");
    list->sourceCellChanged(1, 2);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.first().at(0).toModelIndex(), list->model()->index(1, 2));
    EXPECT_EQ(list->cellText(1, 2), QStringLiteral("BD"));

    // Kept-cell writes do not reach a source; new columns or kept rows replace it.
    list->setCellText(0, 2, QStringLiteral("x"));
    EXPECT_EQ(list->cellText(0, 2), QStringLiteral("A"));
    list->selectRow(2);
    EXPECT_EQ(list->selectedRow(), 2);
    list->setRows({{QStringLiteral("9")}});
    asked.clear();
    EXPECT_EQ(list->rowCount(), 1);
    EXPECT_EQ(list->cellText(0, 0), QStringLiteral("9"));
    EXPECT_TRUE(asked.isEmpty());
}

// A list of a hundred thousand rows asks only for the rows it shows.
TEST_F(ReportListTest, LongSourceIsAskedOnlyForShownRows)
{
    int asked = 0;
    list->setRowSource(100000, [&](int row, int) {
        ++asked;
        return QString::number(row + 1);
    });
    processEvents();
    list->viewport()->repaint();
    EXPECT_GT(asked, 0);
    EXPECT_LT(asked, 1000);
}

// The real message box: its buttons for each kind, and the answer for each way of leaving it.
TEST(QtDialogs, MessageBoxKindsAndAnswers)
{
    struct Case {
        msg::Kind kind;
        QStringList buttons;
        const char16_t *press; // a button's text, u"\r" for the Enter key, or nullptr for Escape
        msg::Answer answer;
    };
    const Case cases[] = {
        {msg::Buttons::Ok, {u"确定"_s}, u"确定", msg::Answer::Ok},
        {msg::Buttons::Ok, {u"确定"_s}, nullptr, msg::Answer::Ok},
        {msg::Buttons::OkCancel, {u"确定"_s, u"取消"_s}, u"确定", msg::Answer::Ok},
        {msg::Buttons::OkCancel, {u"确定"_s, u"取消"_s}, u"取消", msg::Answer::Cancel},
        {msg::Buttons::OkCancel, {u"确定"_s, u"取消"_s}, nullptr, msg::Answer::Cancel},
        {msg::Buttons::YesNo, {u"是"_s, u"否"_s}, u"是", msg::Answer::Yes},
        {msg::Buttons::YesNo, {u"是"_s, u"否"_s}, u"否", msg::Answer::No},
        {msg::Buttons::YesNo, {u"是"_s, u"否"_s}, nullptr, msg::Answer::No},
        {msg::Buttons::YesNo, {u"是"_s, u"否"_s}, u"\r", msg::Answer::Yes},
        {msg::Buttons::YesNo | msg::Default::Second, {u"是"_s, u"否"_s}, u"\r", msg::Answer::No},
        {msg::Buttons::YesNo | msg::Default::Second, {u"是"_s, u"否"_s}, u"是", msg::Answer::Yes},
        {msg::Buttons::OkCancel | msg::Default::Second, {u"确定"_s, u"取消"_s}, u"\r", msg::Answer::Cancel},
    };
    QtDialogs dialogs;
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "buttons " << int(c.kind.buttons) << " default " << int(c.kind.defaultButton)
                                        << " press "
                                        << (c.press ? QString::fromUtf16(c.press).toStdString() : "Escape"));
        QString title, text;
        QStringList buttons;
        QTimer::singleShot(0, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            title = box->windowTitle();
            text = box->text();
            for (QAbstractButton *b : box->buttons())
                buttons.append(b->text());
            if (!c.press || c.press == std::u16string_view(u"\r")) {
                QTest::keyClick(box, c.press ? Qt::Key_Return : Qt::Key_Escape);
                return;
            }
            for (QAbstractButton *b : box->buttons())
                if (b->text() == QString::fromUtf16(c.press))
                    b->click();
        });
        EXPECT_EQ(dialogs.message(nullptr, u"删除成功！"_s, c.kind, u"信息："_s), c.answer);
        EXPECT_EQ(title, u"信息："_s);
        EXPECT_EQ(text, u"删除成功！"_s);
        buttons.sort();
        QStringList expected = c.buttons;
        expected.sort();
        EXPECT_EQ(buttons, expected);
    }
}

// A box dismissed (the end of an exam's time) closes as its escape button would, confirming
// nothing.
TEST(QtDialogs, ADismissedBoxConfirmsNothing)
{
    const std::pair<msg::Kind, msg::Answer> cases[] = {{msg::Buttons::Ok, msg::Answer::Ok},
                                                       {msg::Buttons::OkCancel, msg::Answer::Cancel},
                                                       {msg::Buttons::YesNo, msg::Answer::No}};
    QtDialogs dialogs;
    for (const auto &[kind, answer] : cases) {
        QTimer::singleShot(0, [&] { dialogs.dismissMessages(); });
        EXPECT_EQ(dialogs.message(nullptr, u"还有2道题没有做，是否交卷！"_s, kind), answer) << int(kind.buttons);
        EXPECT_FALSE(dialogs.messageShowing());
    }
}

TEST(BalloonTip, PointsAtItsControlAndGoesOnClick)
{
    QWidget window;
    window.resize(300, 200);
    auto *button = new QPushButton(QStringLiteral("登录"), &window);
    button->setObjectName(QStringLiteral("按钮1"));
    button->setGeometry(20, 20, 80, 30);
    window.show();

    BalloonTip *tip = BalloonTip::show(&window, QStringLiteral("气球提示1"), QRect(20, 60, 200, 40), button,
                                       QStringLiteral("请先选择题库"), 0);
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(window.findChild<BalloonTip *>(QStringLiteral("气球提示1")), tip);
    EXPECT_EQ(tip->text(), QStringLiteral("请先选择题库"));
    EXPECT_EQ(tip->target(), button);
    EXPECT_TRUE(tip->isVisible());
    EXPECT_EQ(tip->parentWidget(), &window);
    // The body at its form place, the pointer above it towards the button, clear of the button.
    EXPECT_EQ(tip->place(), QRect(20, 60, 200, 40));
    EXPECT_TRUE(tip->geometry().contains(tip->place()));
    EXPECT_FALSE(tip->geometry().intersects(button->geometry()));
    tip->grab(); // paints without trouble

    // A click on the tip falls through to what lies beneath; a press in the window sends the tip
    // away and still reaches its control.
    EXPECT_TRUE(tip->testAttribute(Qt::WA_TransparentForMouseEvents));
    QSignalSpy clicked(button, &QPushButton::clicked);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicked.count(), 1);
    EXPECT_FALSE(tip->isVisible());

    // Without a control the tip points at the window itself.
    BalloonTip *windowTip = BalloonTip::show(&window, QStringLiteral("气球提示2"), QRect(10, 10, 100, 40), nullptr,
                                             QStringLiteral("提示"), 0);
    EXPECT_EQ(windowTip->target(), &window);
}

} // namespace
