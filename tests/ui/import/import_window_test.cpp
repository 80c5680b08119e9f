#include "codec.h"
#include "reportlist.h"
#include "importwindow.h"
#include "notesstore.h"
#include "bankstore.h"
#include "fileops.h"
#include "support/testsupport.h"

#include <QColor>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>
#include <xlsxwriter.h>

namespace {

const QString kStem = QString::fromUtf16(bankfield::stem);
const QString kOptions = QString::fromUtf16(bankfield::options);
const QString kAnswer = QString::fromUtf16(bankfield::answer);
const QString kWrong = QString::fromUtf16(bankfield::wrongCount);
const QString kTryAgain = QStringLiteral("\r\n请再导入一次试试！");

// Writes a workbook whose first worksheet holds these rows from row 1 (columns A, B, C, ...),
// and a second worksheet that must never be read.
bool writeWorkbook(const QString &path, const QList<QStringList> &rows)
{
    lxw_workbook *book = workbook_new(QFile::encodeName(path).constData());
    if (!book)
        return false;
    lxw_worksheet *sheet = workbook_add_worksheet(book, nullptr);
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows[r].size(); ++c)
            if (!rows[r][c].isEmpty())
                worksheet_write_string(sheet, lxw_row_t(r), lxw_col_t(c), rows[r][c].toUtf8().constData(), nullptr);
    lxw_worksheet *other = workbook_add_worksheet(book, nullptr);
    worksheet_write_string(other, 1, 0, "第二个工作表", nullptr);
    return workbook_close(book) == LXW_NO_ERROR;
}

struct Sheet {
    QString name;
    QList<QStringList> rows; // from row 1, columns A, B, C, ...
};

// Writes a workbook of these worksheets, in this order.
bool writeSheets(const QString &path, const QList<Sheet> &sheets)
{
    lxw_workbook *book = workbook_new(QFile::encodeName(path).constData());
    if (!book)
        return false;
    for (const Sheet &s : sheets) {
        lxw_worksheet *sheet = workbook_add_worksheet(book, s.name.toUtf8().constData());
        for (int r = 0; r < s.rows.size(); ++r)
            for (int c = 0; c < s.rows[r].size(); ++c)
                if (!s.rows[r][c].isEmpty())
                    worksheet_write_string(sheet, lxw_row_t(r), lxw_col_t(c), s.rows[r][c].toUtf8().constData(), nullptr);
    }
    return workbook_close(book) == LXW_NO_ERROR;
}

class ImportWindowTest : public ::testing::Test
{
protected:
    ImportWindowTest()
    {
        auto &windows = program.context->windows;
        windows.registerWindow(WindowRole::Import, [](AppContext &c) -> QWidget * { return new ImportWindow(c); });
        windows.registerWindow(WindowRole::BankSelect, [](AppContext &) -> QWidget * { return new QWidget; });
    }
    ~ImportWindowTest() override
    {
        for (WindowRole role : {WindowRole::Import, WindowRole::BankSelect, WindowRole::Exam})
            program.context->windows.close(role);
        processEvents();
    }

    ImportWindow *open(const QString &user = QString())
    {
        program.context->state.currentUser = user;
        return qobject_cast<ImportWindow *>(program.context->windows.showModeless(WindowRole::Import));
    }
    QPushButton *button(const char *name) const { return window()->findChild<QPushButton *>(QString::fromUtf8(name)); }
    ReportList *preview() const { return window()->findChild<ReportList *>(QStringLiteral("超级列表框_导入预览")); }
    ImportWindow *window() const { return program.context->windows.find<ImportWindow>(WindowRole::Import); }
    void click(const char *name) { QTest::mouseClick(button(name), Qt::LeftButton); }
    QString workbookPath(const QString &name) const { return program.runDir() + u'/' + name; }
    // Chooses a workbook in the file dialog by "打开Excel题库".
    void choose(const QString &path)
    {
        program.dialogs.chooseFileNext(path);
        click("按钮1");
    }
    // Fills the preview as a reading would have.
    void fillPreview(const QList<QStringList> &rows)
    {
        preview()->setColumns({{QStringLiteral("题目"), 780}, {QStringLiteral("答案"), 50}});
        for (const QStringList &row : rows)
            preview()->appendRow(row);
    }
    QList<QStringList> previewRows() const
    {
        QList<QStringList> rows;
        for (int r = 0; r < preview()->rowCount(); ++r)
            rows.append({preview()->cellText(r, 0), preview()->cellText(r, 1)});
        return rows;
    }

    TestProgram program;
    BankStore &store() { return program.context->store; }
    AppState &state() { return program.context->state; }
};

} // namespace

TEST_F(ImportWindowTest, ControlsSitAtTheirFormPlaces)
{
    ImportWindow *w = open();
    ASSERT_NE(w, nullptr);
    // Grown downward by one line for the layout the reading found.
    EXPECT_EQ(w->geometry().size(), QSize(900, 581));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("当前用户：   测试用户"));
    const struct {
        const char *name;
        QRect place;
        const char16_t *text;
    } buttons[] = {
        {"按钮1", QRect(88, 24, 112, 32), u"打开Excel题库"},
        {"按钮2", QRect(328, 24, 80, 32), u"导入题库"},
        {"按钮3", QRect(648, 24, 80, 40), u"参加考试"},
        {"按钮_保存模板", QRect(472, 24, 112, 32), u"保存模板…"},
    };
    for (const auto &b : buttons) {
        ASSERT_NE(button(b.name), nullptr) << b.name;
        EXPECT_EQ(button(b.name)->geometry(), b.place) << b.name;
        EXPECT_EQ(button(b.name)->text(), QString::fromUtf16(b.text)) << b.name;
    }
    ASSERT_NE(preview(), nullptr);
    EXPECT_EQ(preview()->geometry(), QRect(8, 77, 880, 432));
    EXPECT_EQ(preview()->columnCount(), 0);
}

TEST_F(ImportWindowTest, CaptionNamesTheUserThenTheChosenWorkbook)
{
    ImportWindow *w = open(QStringLiteral("李雷"));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("当前用户： 李雷"));

    // Cancelling the dialog changes nothing.
    state().importBankName = QStringLiteral("earlier");
    fillPreview({{QStringLiteral("旧题"), QStringLiteral("A")}});
    click("按钮1");
    ASSERT_EQ(program.dialogs.fileRequests.size(), 1);
    const auto &request = program.dialogs.fileRequests.constFirst();
    EXPECT_EQ(request.filter, QStringLiteral("*.xls;*.xlsx;*.csv|*.xls;*.xlsx;*.csv"));
    EXPECT_EQ(request.defaultSuffix, QStringLiteral("xls"));
    EXPECT_EQ(request.initialDir, program.runDir());
    EXPECT_EQ(w->windowTitle(), QStringLiteral("当前用户： 李雷"));
    EXPECT_EQ(state().importBankName, QStringLiteral("earlier"));
    EXPECT_EQ(preview()->rowCount(), 1);
    EXPECT_TRUE(program.dialogs.messages.isEmpty());

    // A chosen file names the bank and the caption even when it cannot be read.
    const QString path = workbookPath(QStringLiteral("unit1.xlsx"));
    choose(path);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("数据导入（") + path + QStringLiteral("）"));
    EXPECT_EQ(state().importBankName, QStringLiteral("unit1"));
}

TEST_F(ImportWindowTest, UnreadableWorkbookIsReportedAsAFailureWithAnEmptyPreview)
{
    open();
    fillPreview({{QStringLiteral("旧题"), QStringLiteral("A")}, {QStringLiteral("A．是 B．否"), QString()}});
    const QString fake = workbookPath(QStringLiteral("fake.xlsx"));
    QFile file(fake);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("题目,答案\n1+1=?,B\n");
    file.close();

    for (const QString &path : {fake, workbookPath(QStringLiteral("missing.xls"))}) {
        program.dialogs.clear();
        choose(path);
        ASSERT_EQ(program.dialogs.messages.size(), 1) << path.toStdString();
        const QString text = program.dialogs.lastText();
        EXPECT_TRUE(text.startsWith(QStringLiteral("Excel 打开失败！\r\n"))) << text.toStdString();
        EXPECT_GT(text.size(), QStringLiteral("Excel 打开失败！\r\n").size()) << "a reason follows";
        EXPECT_EQ(preview()->rowCount(), 0);
        EXPECT_EQ(preview()->columnTitle(0), QStringLiteral("题目"));
        EXPECT_TRUE(button("按钮1")->isEnabled());
    }

    // The import that may follow touches nothing.
    program.dialogs.clear();
    click("按钮2");
    EXPECT_EQ(program.dialogs.texts(), QStringList{kTryAgain});
    EXPECT_FALSE(fileops::pathExists(program.runDir() + QStringLiteral("/tiku")));
}

TEST_F(ImportWindowTest, WorkbookRepeatingALongTextPastTheBoundIsRefusedWithAnEmptyPreview)
{
    // A few hundred kilobytes on disk: every cell points at the one shared string.
    const QString path = workbookPath(QStringLiteral("重复.xlsx"));
    lxw_workbook *book = workbook_new(QFile::encodeName(path).constData());
    ASSERT_NE(book, nullptr);
    lxw_worksheet *sheet = workbook_add_worksheet(book, nullptr);
    const QByteArray text = QString(32767, QChar(u'长')).toUtf8();
    for (lxw_row_t r = 1; r <= 2100; ++r)
        for (lxw_col_t c = 0; c < 2; ++c)
            worksheet_write_string(sheet, r, c, text.constData(), nullptr);
    ASSERT_EQ(workbook_close(book), LXW_NO_ERROR);

    open();
    choose(path);
    EXPECT_EQ(program.dialogs.texts(), QStringList{QStringLiteral("Excel 打开失败！\r\n工作簿过大，超出可读取的范围")});
    EXPECT_EQ(preview()->rowCount(), 0);
    EXPECT_EQ(preview()->columnTitle(1), QStringLiteral("答案"));
    EXPECT_TRUE(button("按钮2")->isEnabled());
}

TEST_F(ImportWindowTest, ImportWritesThePairedPreviewAndLeavesTheBankOpenAndCurrent)
{
    open(QStringLiteral("李雷"));
    state().importBankName = QStringLiteral("unit1");
    fillPreview({{QStringLiteral("题一"), QStringLiteral("A")},
                 {QStringLiteral("A．是\nB．否"), QStringLiteral("不导入")},
                 {QStringLiteral("题二"), QStringLiteral("BC")},
                 {QStringLiteral("A．一\nB．二\nC．三"), QString()},
                 {QStringLiteral("落单"), QStringLiteral("D")}});
    click("按钮2");
    EXPECT_EQ(program.dialogs.texts(), QStringList{QStringLiteral("OK")});

    const QString target = program.runDir() + QStringLiteral("/tiku/李雷/unit1.edb");
    EXPECT_EQ(state().importTargetPath, target);
    EXPECT_EQ(store().currentBankPath(), target);
    ASSERT_EQ(store().recordCount(), 2);
    store().goToRecord(2);
    EXPECT_EQ(store().readField(kStem).toText(), QStringLiteral("题二"));
    EXPECT_EQ(store().readField(kOptions).toText(), QStringLiteral("A．一\nB．二\nC．三"));
    EXPECT_EQ(store().readField(kAnswer).toText(), QStringLiteral("BC"));

    // Again from the same preview, the bank still open, after a wrong answer was counted: the
    // import asks first (否 keeps everything), and keeps the count of the unchanged question.
    EXPECT_TRUE(store().writeField(kWrong, qint32(4)));
    program.dialogs.clear();
    const QString question =
        QStringLiteral("题库“unit1”已存在，导入将用新的题目替换它。题目相同的收藏、复习计划和错题记录会保留。是否继续？");
    program.dialogs.answerNext(msg::Answer::No);
    click("按钮2");
    EXPECT_EQ(program.dialogs.texts(), QStringList{question});
    program.dialogs.clear();
    program.dialogs.answerNext(msg::Answer::Yes);
    click("按钮2");
    EXPECT_EQ(program.dialogs.texts(), (QStringList{question, QStringLiteral("OK")}));
    ASSERT_EQ(store().recordCount(), 2);
    for (int i = 1; i <= 2; ++i) {
        store().goToRecord(i);
        EXPECT_EQ(store().readField(kWrong).toInt(), i == 2 ? 4 : 0);
    }
}

TEST_F(ImportWindowTest, TooShortPreviewLeavesAnExistingBankAndTheLastTargetAlone)
{
    open();
    const QString earlier = program.bankPath(QStringLiteral("earlier"));
    state().importBankName = QStringLiteral("earlier");
    fillPreview({{QStringLiteral("题"), QStringLiteral("A")}, {QStringLiteral("A．是 B．否"), QString()}});
    click("按钮2");
    ASSERT_EQ(state().importTargetPath, earlier);

    QList<QuestionRow> kept = sampleQuestions(3);
    kept[0].wrongCount = 5;
    const QString existing = program.bankPath(QStringLiteral("unit1"));
    ASSERT_TRUE(makeBank(existing, kept));
    state().importBankName = QStringLiteral("unit1");
    fillPreview({{QStringLiteral("只有一行"), QStringLiteral("A")}});
    program.dialogs.clear();
    click("按钮2");
    EXPECT_EQ(program.dialogs.texts(), QStringList{kTryAgain});
    EXPECT_EQ(state().importTargetPath, earlier);
    EXPECT_FALSE(store().isBankOpen(existing));

    BankStore reader;
    ASSERT_TRUE(reader.openBank(existing));
    EXPECT_EQ(reader.recordCount(), 3);
    reader.goToRecord(1);
    EXPECT_EQ(reader.readField(kWrong).toInt(), 5);
}

TEST_F(ImportWindowTest, LeavingClosesTheImportedBankAndShowsBankSelection)
{
    // Before any import: nothing to close.
    open();
    click("按钮3");
    processEvents();
    EXPECT_EQ(window(), nullptr);
    EXPECT_TRUE(program.context->windows.isOpen(WindowRole::BankSelect));
    program.context->windows.close(WindowRole::BankSelect);

    // After an import: the imported bank is closed, another open bank stays.
    const QString other = program.bankPath(QStringLiteral("other"));
    ASSERT_TRUE(makeBank(other, sampleQuestions(1)));
    ASSERT_TRUE(store().openBank(other));
    open();
    state().importBankName = QStringLiteral("unit1");
    fillPreview({{QStringLiteral("题"), QStringLiteral("A")}, {QStringLiteral("A．是 B．否"), QString()}});
    click("按钮2");
    const QString target = state().importTargetPath;
    ASSERT_TRUE(store().isBankOpen(target));
    click("按钮3");
    processEvents();
    EXPECT_FALSE(store().isBankOpen(target));
    EXPECT_TRUE(store().currentBankPath().isEmpty());
    EXPECT_TRUE(store().isBankOpen(other));
    EXPECT_EQ(window(), nullptr);
    EXPECT_TRUE(program.context->windows.isOpen(WindowRole::BankSelect));
}

TEST_F(ImportWindowTest, NoImportAndNoBankSelectionWhileAnExamRuns)
{
    // The set-up window may stay open under an import window and start a run from there.
    program.context->windows.registerWindow(WindowRole::Exam, [](AppContext &) -> QWidget * { return new QWidget; });
    const QString running = program.bankPath(QStringLiteral("unit1"));
    QList<QuestionRow> rows = sampleQuestions(3);
    rows[2].wrongCount = 2;
    ASSERT_TRUE(makeBank(running, rows));
    open();
    program.context->windows.showModeless(WindowRole::Exam);
    state().importBankName = QStringLiteral("unit1");
    fillPreview({{QStringLiteral("题"), QStringLiteral("A")}, {QStringLiteral("A．是 B．否"), QString()}});

    const QString refusal = QStringLiteral("考试或练习还在进行，请先关闭考试窗口！");
    click("按钮2");
    click("按钮3");
    processEvents();
    EXPECT_EQ(program.dialogs.texts(), (QStringList{refusal, refusal}));
    EXPECT_NE(window(), nullptr);
    EXPECT_FALSE(program.context->windows.isOpen(WindowRole::BankSelect));
    BankStore reader;
    ASSERT_TRUE(reader.openBank(running));
    EXPECT_EQ(reader.recordCount(), 3);
    reader.goToRecord(3);
    EXPECT_EQ(reader.readField(kWrong).toInt(), 2);

    // Once the run is over both work again.
    program.context->windows.close(WindowRole::Exam);
    processEvents();
    program.dialogs.clear();
    program.dialogs.answerNext(msg::Answer::Yes); // the bank exists: the import asks first
    click("按钮2");
    EXPECT_EQ(program.dialogs.texts().value(1), QStringLiteral("OK"));
}

TEST_F(ImportWindowTest, GeneratedWorkbookIsReadCountedAndImported)
{
    const QString path = workbookPath(QStringLiteral("第一章.xlsx"));
    ASSERT_TRUE(writeWorkbook(
        path, {
                  {QStringLiteral("题目"), QStringLiteral("答案"), QStringLiteral("备注")},
                  {QStringLiteral("  中国的首都是哪座城市？ "), QStringLiteral("B"), QStringLiteral("不读")},
                  {QStringLiteral("A．上海\nB．北京\nC．广州")},
                  {QStringLiteral("下列属于哺乳动物的有"), QStringLiteral("AC")},
                  {QStringLiteral("A．鲸\nB．鲨鱼\nC．蝙蝠\nD．企鹅")},
                  {QStringLiteral("水的化学式是"), QStringLiteral("A")},
                  {QStringLiteral("A．H₂O\nB．CO₂")},
                  {QStringLiteral("　"), QStringLiteral(" ")}, // spaces only: the end of the bank
                  {QStringLiteral("不会被读到的题"), QStringLiteral("A")},
              }));
    open();

    // While the workbook is read, and until its count message is answered, no button works.
    QList<bool> enabledWhileReading;
    auto buttonsEnabled = [this] {
        return button("按钮1")->isEnabled() || button("按钮2")->isEnabled() || button("按钮3")->isEnabled();
    };
    QTimer::singleShot(0, window(), [&] { enabledWhileReading.append(buttonsEnabled()); });
    program.dialogs.onMessage = [&](const ScriptedDialogs::Message &) { enabledWhileReading.append(buttonsEnabled()); };
    choose(path);
    program.dialogs.onMessage = nullptr;
    EXPECT_EQ(enabledWhileReading, (QList<bool>{false, false}));
    EXPECT_TRUE(buttonsEnabled());

    EXPECT_EQ(program.dialogs.texts(), QStringList{QStringLiteral("Excel 打开成功！含3道题")});
    EXPECT_EQ(program.dialogs.messages[0].kind, msg::Buttons::Ok);
    EXPECT_EQ(program.dialogs.messages[0].title, QStringLiteral("信息："));
    EXPECT_EQ(window()->pos(), QPoint(50, 50));
    ASSERT_EQ(preview()->columnCount(), 2);
    EXPECT_EQ(preview()->columnTitle(0), QStringLiteral("题目"));
    EXPECT_EQ(preview()->columnTitle(1), QStringLiteral("答案"));
    EXPECT_EQ(preview()->columnWidth(0), 780);
    EXPECT_EQ(preview()->columnWidth(1), 50);
    EXPECT_EQ(previewRows(), (QList<QStringList>{
                                 {QStringLiteral("  中国的首都是哪座城市？ "), QStringLiteral("B")},
                                 {QStringLiteral("A．上海\nB．北京\nC．广州"), QString()},
                                 {QStringLiteral("下列属于哺乳动物的有"), QStringLiteral("AC")},
                                 {QStringLiteral("A．鲸\nB．鲨鱼\nC．蝙蝠\nD．企鹅"), QString()},
                                 {QStringLiteral("水的化学式是"), QStringLiteral("A")},
                                 {QStringLiteral("A．H₂O\nB．CO₂"), QString()},
                             }));

    program.dialogs.clear();
    click("按钮2");
    EXPECT_EQ(program.dialogs.texts(), QStringList{QStringLiteral("OK")});
    EXPECT_EQ(state().importTargetPath, program.runDir() + QStringLiteral("/tiku/第一章.edb"));
    ASSERT_EQ(store().recordCount(), 3);
    store().goToRecord(1);
    EXPECT_EQ(store().readField(kStem).toText(), QStringLiteral("  中国的首都是哪座城市？ "));
    EXPECT_EQ(store().readField(kAnswer).toText(), QStringLiteral("B"));
    store().goToRecord(2);
    EXPECT_EQ(store().readField(kOptions).toText(), QStringLiteral("A．鲸\nB．鲨鱼\nC．蝙蝠\nD．企鹅"));
}

TEST_F(ImportWindowTest, UnsoundQuestionsShowInRedWithTheirReasonAndImportAsBefore)
{
    const QString path = workbookPath(QStringLiteral("有误.xlsx"));
    ASSERT_TRUE(writeWorkbook(path, {{QStringLiteral("题目"), QStringLiteral("答案")},
                                     {QStringLiteral("题一"), QStringLiteral("A")},
                                     {QStringLiteral("A．是 B．否")},
                                     {QStringLiteral("题二"), QStringLiteral("E")},
                                     {QStringLiteral("A．一 B．二 C．三 D．四")},
                                     {QStringLiteral("题三"), QStringLiteral("AB")},
                                     {QStringLiteral("A．一 B．二")},
                                     {QStringLiteral("题四"), QStringLiteral("x")},
                                     {QStringLiteral("A．一 B．二")},
                                     {QStringLiteral("题五")},
                                     {QStringLiteral("A．一 B．二")}}));
    open();
    auto *line = window()->findChild<QLabel *>(QStringLiteral("标签_检查结果"));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->geometry(), QRect(8, 517, 880, 24));
    choose(path);
    EXPECT_EQ(program.dialogs.texts(), QStringList{QStringLiteral("Excel 打开成功！含5道题")});
    EXPECT_EQ(line->text(), QStringLiteral("发现3道题可能有误，已用红色标出"));

    const QAbstractItemModel *model = preview()->model();
    const QStringList reasons = {QString(),
                                 QString(),
                                 QStringLiteral("选项中找不到答案E的选项"),
                                 QString(),
                                 QString(),
                                 QString(),
                                 QStringLiteral("答案“x”含有A到G以外的字符"),
                                 QString(),
                                 QStringLiteral("答案为空"),
                                 QString()};
    ASSERT_EQ(model->rowCount(), reasons.size());
    for (int row = 0; row < reasons.size(); ++row) {
        for (int column = 0; column < 2; ++column) {
            const QModelIndex at = model->index(row, column);
            if (reasons[row].isEmpty()) {
                EXPECT_FALSE(model->data(at, Qt::ForegroundRole).isValid()) << row;
                EXPECT_EQ(model->data(at, Qt::ToolTipRole).toString(), preview()->cellText(row, column)) << row;
            } else {
                EXPECT_EQ(model->data(at, Qt::ForegroundRole).value<QColor>(), QColor(Qt::red)) << row;
                EXPECT_EQ(model->data(at, Qt::ToolTipRole).toString(), reasons[row]) << row;
            }
        }
    }

    // The user decides: every question is imported as it stands.
    program.dialogs.clear();
    click("按钮2");
    EXPECT_EQ(program.dialogs.texts(), QStringList{QStringLiteral("OK")});
    EXPECT_EQ(store().recordCount(), 5);

    // The next reading starts clean.
    const QString sound = workbookPath(QStringLiteral("无误.xlsx"));
    ASSERT_TRUE(writeWorkbook(sound, {{QStringLiteral("题目")}, {QStringLiteral("题一"), QStringLiteral("A")},
                                      {QStringLiteral("A．是 B．否")}}));
    choose(sound);
    EXPECT_EQ(line->text(), QString());
    EXPECT_FALSE(model->data(model->index(0, 0), Qt::ForegroundRole).isValid());
}

TEST_F(ImportWindowTest, ReadingLineShowsTheRowsReadUntilTheCountMessage)
{
    const QString path = workbookPath(QStringLiteral("第二章.xlsx"));
    ASSERT_TRUE(writeWorkbook(path, {{QStringLiteral("题目"), QStringLiteral("答案")},
                                     {QStringLiteral("题一"), QStringLiteral("A")},
                                     {QStringLiteral("A．是 B．否")},
                                     {QStringLiteral("题二"), QStringLiteral("E")},
                                     {QStringLiteral("A．是 B．否")},
                                     {QStringLiteral("题三"), QStringLiteral("B")},
                                     {QStringLiteral("A．是 B．否")}}));
    open();
    auto *line = window()->findChild<QLabel *>(QStringLiteral("标签_检查结果"));
    ASSERT_NE(line, nullptr);
    // What an earlier reading left: its rows and its check's finding.
    fillPreview({{QStringLiteral("旧题"), QStringLiteral("A")}, {QStringLiteral("A．是 B．否"), QString()}});
    line->setText(QStringLiteral("发现1道题可能有误，已用红色标出"));

    // What the window shows each time it handles events, until the count message.
    struct Seen {
        QString line;
        int rows;
        bool red;
        bool operator==(const Seen &) const = default;
    };
    QList<Seen> seen;
    auto look = [&] {
        const Seen now{line->text(), preview()->rowCount(), line->palette().color(QPalette::WindowText) == QColor(Qt::red)};
        if (seen.isEmpty() || !(seen.last() == now))
            seen.append(now);
    };
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, look);
    watcher.start(0);
    QString lineAtMessage;
    program.dialogs.onMessage = [&](const ScriptedDialogs::Message &) {
        watcher.stop();
        lineAtMessage = line->text();
    };
    choose(path);
    program.dialogs.onMessage = nullptr;

    ASSERT_FALSE(seen.isEmpty());
    // Emptied at once, before the workbook has even been opened.
    EXPECT_EQ(seen.first(), (Seen{QStringLiteral("正在读取…"), 0, false}));
    // The rows read so far, last all six (the blank row 8 ends the bank), while the check runs.
    EXPECT_TRUE(seen.contains(Seen{QStringLiteral("正在读取…已读6行"), 6, false}));
    for (const Seen &s : seen)
        EXPECT_TRUE(s.line.startsWith(QStringLiteral("正在读取…"))) << s.line.toStdString();
    // Then the check's finding, in red, and the count message as always.
    EXPECT_EQ(lineAtMessage, QStringLiteral("发现1道题可能有误，已用红色标出"));
    EXPECT_EQ(line->palette().color(QPalette::WindowText), QColor(Qt::red));
    EXPECT_EQ(program.dialogs.texts(), QStringList{QStringLiteral("Excel 打开成功！含3道题")});
    EXPECT_EQ(preview()->rowCount(), 6);

    // A workbook that cannot be read ends the line without a finding.
    program.dialogs.clear();
    choose(workbookPath(QStringLiteral("missing.xlsx")));
    EXPECT_EQ(line->text(), QString());
    EXPECT_EQ(preview()->rowCount(), 0);
}

TEST_F(ImportWindowTest, ClosingDuringAReadingWaitsForItsEnd)
{
    const QString path = workbookPath(QStringLiteral("unit1.xlsx"));
    ASSERT_TRUE(writeWorkbook(
        path,
        {{QStringLiteral("题目")}, {QStringLiteral("题一"), QStringLiteral("A")}, {QStringLiteral("A．是 B．否")}}));
    open();
    QPointer<ImportWindow> w = window();
    bool readingWhenClosed = false;
    QTimer::singleShot(0, w, [&] {
        readingWhenClosed = w->isReading();
        w->close();
    });
    choose(path);
    EXPECT_TRUE(readingWhenClosed);
    EXPECT_TRUE(program.dialogs.messages.isEmpty()) << "no count message for a window that was closed";
    processEvents();
    EXPECT_TRUE(w.isNull());
}

TEST_F(ImportWindowTest, NoOtherWindowTakesInputWhileAWorkbookIsRead)
{
    // The set-up window (and an exam held by it) may lie beneath: while the reading lets events
    // through, neither may start a run, pick another bank or delete one.
    const QString path = workbookPath(QStringLiteral("unit3.xlsx"));
    ASSERT_TRUE(writeWorkbook(
        path, {{QStringLiteral("题目")}, {QStringLiteral("题一"), QStringLiteral("A")}, {QStringLiteral("A．是 B．否")}}));
    QWidget beneath;
    beneath.show();
    QWidget heldByAnExam;
    heldByAnExam.setEnabled(false);
    heldByAnExam.show();
    open();
    QList<bool> enabledWhileReading;
    QTimer::singleShot(0, window(), [&] { enabledWhileReading << beneath.isEnabled() << heldByAnExam.isEnabled(); });
    choose(path);
    EXPECT_EQ(enabledWhileReading, (QList<bool>{false, false}));
    EXPECT_TRUE(beneath.isEnabled());
    EXPECT_FALSE(heldByAnExam.isEnabled()); // its exam still runs
}

TEST_F(ImportWindowTest, WindowHandlesEventsWhileTheWorkbookOpens)
{
    // Events come through before the first row is read, while the workbook is still being opened:
    // the list has not got its columns yet.
    const QString path = workbookPath(QStringLiteral("unit2.xlsx"));
    ASSERT_TRUE(writeWorkbook(
        path,
        {{QStringLiteral("题目")}, {QStringLiteral("题一"), QStringLiteral("A")}, {QStringLiteral("A．是 B．否")}}));
    open();
    int columnsWhenHandled = -1;
    QTimer::singleShot(0, window(), [&] { columnsWhenHandled = preview()->columnCount(); });
    choose(path);
    EXPECT_EQ(columnsWhenHandled, 0);
    EXPECT_EQ(program.dialogs.texts(), QStringList{QStringLiteral("Excel 打开成功！含1道题")});
}

TEST_F(ImportWindowTest, SampleWorkbookImportsWholeQuestions)
{
    const QString sample = sourceDir() + QStringLiteral("/examples/示例题库.xlsx");
    ASSERT_TRUE(fileops::fileExists(sample)) << sample.toStdString();
    open();
    choose(sample);
    EXPECT_EQ(program.dialogs.texts(), QStringList{QStringLiteral("Excel 打开成功！含30道题")});
    EXPECT_EQ(window()->findChild<QLabel *>(QStringLiteral("标签_检查结果"))->text(), QString()); // a sound bank
    EXPECT_EQ(state().importBankName, QStringLiteral("示例题库"));
    program.dialogs.clear();
    click("按钮2");
    EXPECT_EQ(program.dialogs.texts(), QStringList{QStringLiteral("OK")});
    ASSERT_EQ(store().recordCount(), 30);
    // Every answer names options the question has: letters A to G, each found in its options.
    for (int i = 1; i <= 30; ++i) {
        store().goToRecord(i);
        const QString answer = store().readField(kAnswer).toText();
        const QString options = store().readField(kOptions).toText();
        EXPECT_FALSE(answer.isEmpty()) << i;
        for (QChar letter : answer)
            EXPECT_TRUE(letter >= u'A' && letter <= u'G' && options.contains(letter)) << i;
    }
}

TEST_F(ImportWindowTest, AnswerOnlyRowRewritesTheAnswerOfTheRowAbove)
{
    const QString path = workbookPath(QStringLiteral("unit1.xlsx"));
    ASSERT_TRUE(writeWorkbook(path, {{QStringLiteral("题目"), QStringLiteral("答案")},
                                     {QStringLiteral("题一"), QStringLiteral("A")},
                                     {QString(), QStringLiteral("C")},
                                     {QStringLiteral("A．是 B．否 C．不确定")}}));
    open();
    choose(path);
    EXPECT_EQ(program.dialogs.texts(), QStringList{QStringLiteral("Excel 打开成功！含1.5道题")});
    EXPECT_EQ(previewRows(), (QList<QStringList>{{QStringLiteral("题一"), QStringLiteral("C")},
                                                 {QStringLiteral("A．是 B．否 C．不确定"), QString()}}));
}

TEST_F(ImportWindowTest, WorkbookThatNamesItsColumnsIsReadOneQuestionPerRowFromEverySheet)
{
    const QString path = workbookPath(QStringLiteral("安全知识.xlsx"));
    const QStringList header = {QStringLiteral("题型"), QStringLiteral("题干"), QStringLiteral("选项A"), QStringLiteral("选项B"),
                                QStringLiteral("选项C"), QStringLiteral("选项D"), QStringLiteral("答案"), QStringLiteral("解析")};
    ASSERT_TRUE(writeSheets(
        path, {
                  {QStringLiteral("说明"), {{QStringLiteral("请按下列各表的格式填写题目")}}},
                  {QStringLiteral("单选题"),
                   {header,
                    {QStringLiteral("单选"), QStringLiteral("火警电话是"), QStringLiteral("110"), QStringLiteral("119"),
                     QStringLiteral("120"), QStringLiteral("122"), QStringLiteral("b"), QStringLiteral("常识")}}},
                  {QStringLiteral("多选题"),
                   {header,
                    {QStringLiteral("多选"), QStringLiteral("逃生时应当"), QStringLiteral("捂住口鼻"), QStringLiteral("乘电梯"),
                     QStringLiteral("低姿前进"), QString(), QStringLiteral("A、C")},
                    {QStringLiteral("填空"), QStringLiteral("灭火器的压力表指针应在____区"), QString(), QString(), QString(),
                     QString(), QStringLiteral("绿色")}}},
                  {QStringLiteral("判断题"),
                   {header, {QStringLiteral("判断"), QStringLiteral("电器起火可以直接用水浇灭"), QString(), QString(), QString(),
                             QString(), QStringLiteral("×")}}},
              }));
    open();
    choose(path);
    EXPECT_EQ(program.dialogs.texts(),
              QStringList{QStringLiteral("Excel 打开成功！含3道题（另有1道不是选择题，未导入）\r\n"
                                         "未读取的工作表（没有题干和答案列）：说明")});
    EXPECT_EQ(window()->findChild<QLabel *>(QStringLiteral("标签_读取方式"))->text(),
              QStringLiteral("按表头读取：3个工作表，题干、选项A–D、答案、题型、解析"));
    // Shown as the fixed layout would have read it: a stem row with its answer, then the options.
    EXPECT_EQ(previewRows(), (QList<QStringList>{
                                 {QStringLiteral("火警电话是"), QStringLiteral("B")},
                                 {QStringLiteral("A．110\nB．119\nC．120\nD．122"), QString()},
                                 {QStringLiteral("逃生时应当"), QStringLiteral("AC")},
                                 {QStringLiteral("A．捂住口鼻\nB．乘电梯\nC．低姿前进"), QString()},
                                 {QStringLiteral("电器起火可以直接用水浇灭"), QStringLiteral("B")},
                                 {QStringLiteral("A．正确\nB．错误"), QString()},
                             }));
    EXPECT_EQ(window()->findChild<QLabel *>(QStringLiteral("标签_检查结果"))->text(), QString());

    program.dialogs.clear();
    click("按钮2");
    EXPECT_EQ(program.dialogs.texts(), QStringList{QStringLiteral("OK")});
    ASSERT_EQ(store().recordCount(), 3);
    store().goToRecord(3);
    EXPECT_EQ(store().readField(kStem).toText(), QStringLiteral("电器起火可以直接用水浇灭"));
    EXPECT_EQ(store().readField(kOptions).toText(), QStringLiteral("A．正确\nB．错误"));
    EXPECT_EQ(store().readField(kAnswer).toText(), QStringLiteral("B"));
    // The explanation, kept beside the list and never shown in it, goes into the bank.
    EXPECT_EQ(notesstore::readAll(store()).value(),
              (std::vector<notesstore::Note>{{1, QStringLiteral("常识"), QString()}}));

    // A fixed-layout workbook read next says so, and shows no mapping of the one before.
    const QString fixed = sourceDir() + QStringLiteral("/examples/示例题库.xlsx");
    program.dialogs.clear();
    choose(fixed);
    EXPECT_TRUE(window()->findChild<QLabel *>(QStringLiteral("标签_读取方式"))->text().startsWith(QStringLiteral("按固定格式读取")));
}

TEST_F(ImportWindowTest, SavedTemplateImportsItsThreeQuestions)
{
    open();
    const QString path = workbookPath(QStringLiteral("我的模板.xlsx"));
    program.dialogs.saveFileNext(path);
    click("按钮_保存模板");
    ASSERT_EQ(program.dialogs.saveRequests.size(), 1);
    EXPECT_EQ(program.dialogs.saveRequests[0].filter, QStringLiteral("Excel 工作簿|*.xlsx"));
    EXPECT_TRUE(program.dialogs.saveRequests[0].initialDir.endsWith(QStringLiteral("/题库模板.xlsx")));
    ASSERT_EQ(program.dialogs.messages.size(), 1);
    EXPECT_TRUE(program.dialogs.lastText().startsWith(QStringLiteral("模板已保存到："))) << program.dialogs.lastText().toStdString();

    program.dialogs.clear();
    choose(path);
    EXPECT_EQ(program.dialogs.texts(), QStringList{QStringLiteral("Excel 打开成功！含3道题")});
    program.dialogs.clear();
    click("按钮2");
    EXPECT_EQ(program.dialogs.texts(), QStringList{QStringLiteral("OK")});
    ASSERT_EQ(store().recordCount(), 3);
    QStringList answers;
    for (int i = 1; i <= 3; ++i) {
        store().goToRecord(i);
        answers << store().readField(kAnswer).toText();
    }
    // A single choice, a multiple choice and a true/false question.
    EXPECT_EQ(answers[0].size(), 1);
    EXPECT_GT(answers[1].size(), 1);
    store().goToRecord(3);
    EXPECT_EQ(store().readField(kOptions).toText(), QStringLiteral("A．正确\nB．错误"));

    // A save that cannot be written says so and leaves nothing behind.
    program.dialogs.clear();
    const QString blocked = workbookPath(QStringLiteral("没有这个文件夹/模板.xlsx"));
    program.dialogs.saveFileNext(blocked);
    click("按钮_保存模板");
    ASSERT_EQ(program.dialogs.messages.size(), 1);
    EXPECT_FALSE(program.dialogs.lastText().startsWith(QStringLiteral("模板已保存到：")));
    EXPECT_FALSE(fileops::fileExists(blocked));
}

TEST_F(ImportWindowTest, CsvSavedByAChineseSpreadsheetIsRead)
{
    // GB18030, as a spreadsheet on a Chinese system saves it, with a quoted line break in a stem.
    const QString path = workbookPath(QStringLiteral("题库.csv"));
    const QString text = QStringLiteral("题目,A,B,C,正确答案\r\n\"下列哪个是\n质数\",4,6,7,C\r\n\"1,2,3中最大的是\",1,2,3,c\r\n");
    text::Codec gbk("GB18030");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(gbk.encode(text));
    file.close();
    open();
    choose(path);
    EXPECT_EQ(program.dialogs.texts(), QStringList{QStringLiteral("Excel 打开成功！含2道题")});
    EXPECT_EQ(state().importBankName, QStringLiteral("题库"));
    EXPECT_EQ(previewRows(), (QList<QStringList>{
                                 {QStringLiteral("下列哪个是\n质数"), QStringLiteral("C")},
                                 {QStringLiteral("A．4\nB．6\nC．7"), QString()},
                                 {QStringLiteral("1,2,3中最大的是"), QStringLiteral("C")},
                                 {QStringLiteral("A．1\nB．2\nC．3"), QString()},
                             }));
}

TEST_F(ImportWindowTest, OneRowSampleMakesTheQuestionsOfTheFixedSample)
{
    // Both samples hold the same thirty questions, one grouped by type on three sheets; the
    // true/false ones drop their "判断：" and say 对 or 错.
    const auto readQuestions = [this](const QString &file) {
        open();
        program.dialogs.clear();
        choose(sourceDir() + QStringLiteral("/examples/") + file);
        EXPECT_EQ(program.dialogs.texts(), QStringList{QStringLiteral("Excel 打开成功！含30道题")}) << file.toStdString();
        EXPECT_EQ(window()->findChild<QLabel *>(QStringLiteral("标签_检查结果"))->text(), QString());
        QStringList questions;
        const QList<QStringList> rows = previewRows();
        for (int i = 0; i + 1 < rows.size(); i += 2)
            questions << QString(rows[i][0]).remove(QStringLiteral("判断：")) + u'|' + rows[i][1] + u'|' + rows[i + 1][0];
        questions.sort();
        return questions;
    };
    const QStringList fixed = readQuestions(QStringLiteral("示例题库.xlsx"));
    const QStringList oneRow = readQuestions(QStringLiteral("示例题库（一题一行）.xlsx"));
    EXPECT_EQ(window()->findChild<QLabel *>(QStringLiteral("标签_读取方式"))->text(),
              QStringLiteral("按表头读取：3个工作表，题干、选项A–G、答案、题型、解析、章节"));
    EXPECT_EQ(oneRow, fixed);
}
