#include "importwindow.h"

#include "appcontext.h"
#include "fileops.h"
#include "formcontrols.h"
#include "reportlist.h"
#include "windowmanager.h"
#include "import/banktemplate.h"
#include "import/importrules.h"
#include "import/onerowlayout.h"
#include "nativepath.h"
#include "previewreading.h"
#include "workbook.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>
#include <QThread>

#include <algorithm>
#include <memory>

namespace {

// A running exam or practice reads and writes the current bank: no import may replace a bank,
// and no bank selection may change the current one, until its window has closed.
constexpr char16_t kExamRunning[] = u"考试或练习还在进行，请先关闭考试窗口！";

// The file dialog asks for workbooks of either format, or a .csv text, starting in the run
// directory.
constexpr char16_t kWorkbookFilter[] = u"*.xls;*.xlsx;*.csv|*.xls;*.xlsx;*.csv";
constexpr char16_t kDefaultSuffix[] = u"xls";

// What the layout line says of a workbook read in the fixed layout.
constexpr char16_t kFixedLayoutLine[] = u"按固定格式读取：第一个工作表，每题两行（题干和答案一行，选项一行）";

// The column of the hidden cells a preview column goes to; none for the shown ones. Cells is
// ImportWindow::HiddenCells, const or not.
template <typename Cells>
auto hiddenColumn(Cells &hidden, int column) -> decltype(&hidden.explanations)
{
    switch (column) {
    case previewcolumn::explanation: return &hidden.explanations;
    case previewcolumn::chapter: return &hidden.chapters;
    default: return nullptr;
    }
}

// The reading appends rows to the preview list as it goes; the list keeps the texts the workbook
// hands out (shared, not copied), and the view learns of new rows when events come through. The
// cells the list does not show (a stem row's explanation and chapter) go beside it, so the list's
// grid of a hundred thousand rows stays two columns wide.
class PreviewListTarget : public PreviewTarget
{
public:
    PreviewListTarget(ReportList &list, ImportWindow::HiddenCells &hidden) : m_list(list), m_hidden(hidden) {}

    int insertRow() override { return m_list.insertRow(); }
    void reserveRows(int rows) override
    {
        m_list.reserveRows(rows);
        m_reserved = std::max(rows, 0);
    }
    void setCellText(int row, int column, QString text) override
    {
        if (column <= previewcolumn::answer) {
            m_list.setCellText(row, column, std::move(text));
            return;
        }
        std::vector<QString> *cells = hiddenColumn(m_hidden, column);
        if (!cells || row < 0)
            return;
        if (std::size_t(row) >= cells->size()) {
            // A column the workbook has at all is likely had by most rows: its room is made once.
            if (cells->empty())
                cells->reserve(std::size_t(std::max(m_reserved, row + 1)));
            cells->resize(std::size_t(row) + 1);
        }
        (*cells)[std::size_t(row)] = std::move(text);
    }

private:
    ReportList &m_list;
    ImportWindow::HiddenCells &m_hidden;
    int m_reserved = 0; // rows the reading said would come
};

// Opens the workbook beside the window: reading a large one into memory takes a second or more,
// during which the window keeps painting and answering (its buttons are disabled by the caller).
bool openWorkbookAside(Workbook &workbook, const QString &path)
{
    bool opened = false;
    QEventLoop waiting;
    const std::unique_ptr<QThread> opener(QThread::create([&workbook, &path, &opened] { opened = workbook.open(path); }));
    QObject::connect(opener.get(), &QThread::finished, &waiting, &QEventLoop::quit);
    opener->start();
    waiting.exec();
    // The loop also ends when the program quits; the workbook is the opener's until it is done.
    opener->wait();
    return opened;
}

} // namespace

ImportWindow::ImportWindow(AppContext &context, QWidget *parent) : QWidget(parent), m_context(context)
{
    form::setUpWindow(this, QRect(50, 50, 900, 581), userCaption(context.state.currentUser));

    m_openButton = form::button(this, QStringLiteral("按钮1"), QRect(88, 24, 112, 32), QStringLiteral("打开Excel题库"));
    m_importButton = form::button(this, QStringLiteral("按钮2"), QRect(328, 24, 80, 32), QStringLiteral("导入题库"));
    m_leaveButton = form::button(this, QStringLiteral("按钮3"), QRect(648, 24, 80, 40), QStringLiteral("参加考试"));
    // Empty until a workbook is read; the reading gives it its columns.
    m_preview = form::reportList(this, QStringLiteral("超级列表框_导入预览"), QRect(8, 77, 880, 432));
    // In the strip the form leaves free below the list: how far a reading has come, then what the
    // check of the rows found.
    m_checkLabel = form::label(this, QStringLiteral("标签_检查结果"), QRect(8, 517, 880, 24), QString());
    m_checkLabel->setStyleSheet(QStringLiteral("color: red;"));
    // Below the form's controls, where the window grew to make room: which layout the reading
    // found, and which columns it took.
    m_layoutLabel = form::label(this, QStringLiteral("标签_读取方式"), QRect(8, 541, 880, 24), QString());
    // In the free space between the form's buttons.
    m_templateButton = form::button(this, QStringLiteral("按钮_保存模板"), QRect(472, 24, 112, 32), QStringLiteral("保存模板…"));

    connect(m_templateButton, &QPushButton::clicked, this, &ImportWindow::saveTemplate);
    connect(m_openButton, &QPushButton::clicked, this, &ImportWindow::openWorkbook);
    connect(m_importButton, &QPushButton::clicked, this, &ImportWindow::importPreview);
    connect(m_leaveButton, &QPushButton::clicked, this, &ImportWindow::leave);
}

void ImportWindow::openWorkbook()
{
    if (m_reading)
        return;
    const QString path = m_context.dialogs.openFile(this, QString::fromUtf16(kWorkbookFilter),
                                                    QString::fromUtf16(kDefaultSuffix), m_context.runDir());
    if (path.isEmpty())
        return; // cancelled: everything stays as it was
    m_context.state.importBankName = importrules::importBankName(path);
    setWindowTitle(QStringLiteral("数据导入（") + text::nativePath(path) + QStringLiteral("）"));
    readWorkbook(path);
}

void ImportWindow::readWorkbook(const QString &path)
{
    if (m_reading)
        return;
    // The reading lets window events through; until it is done, a second reading, an import of
    // a half-filled preview or leaving the window must not start, and no other window may start
    // a run, pick another bank or delete one.
    m_reading = true;
    setButtonsEnabled(false);
    const OtherWindowsHeld held(this);

    // The last workbook's rows go at once: from now on the list shows what this reading finds.
    m_preview->clearRows();
    m_hidden = {};
    m_layoutLabel->clear();
    showReadingLine(0);
    Workbook workbook;
    const bool opened = openWorkbookAside(workbook, path);
    m_preview->setColumns({{QStringLiteral("题目"), 780}, {QStringLiteral("答案"), 50}});

    QString message;
    if (opened) {
        PreviewListTarget target(*m_preview, m_hidden);
        const auto letEventsThrough = [this](int rowsRead) {
            showReadingLine(rowsRead);
            QCoreApplication::processEvents();
        };
        // The workbook is read once: each sheet read lets its cells go.
        onerow::WorkbookSheets sheets(workbook, onerow::WorkbookSheets::ReadOnce{});
        const onerow::LayoutChoice layout = onerow::chooseLayout(sheets);
        bool tooLarge = false;
        int rowsRead = 0;
        if (layout.oneRow) {
            const onerow::Reading reading = onerow::readPreviewRows(sheets, layout, target, letEventsThrough);
            tooLarge = reading.tooLarge;
            message = onerow::countMessage(reading);
            rowsRead = reading.rowsRead;
            m_layoutLabel->setText(reading.mappingLine);
        } else {
            const PreviewReading reading = readPreview(workbook, target, letEventsThrough);
            tooLarge = reading.tooLarge;
            message = countMessage(reading.questionCount);
            rowsRead = reading.blankRow - 2;
            m_layoutLabel->setText(QString::fromUtf16(kFixedLayoutLine));
        }
        // The list holds the texts now; the workbook's copy of them goes before the check runs
        // and while the count message waits.
        workbook.close();
        if (tooLarge) {
            // Part of a workbook is no bank: nothing of it stays to be imported.
            m_preview->setColumns({{QStringLiteral("题目"), 780}, {QStringLiteral("答案"), 50}});
            m_layoutLabel->clear();
            message = openFailedMessage(WorkbookError::TooLarge);
        } else {
            // The whole count, while the check of a large preview still takes a moment.
            showReadingLine(rowsRead);
            QCoreApplication::processEvents();
        }
        m_preview->flush();
        checkPreview();
    } else {
        message = openFailedMessage(workbook.error());
        showCheckLine(QString());
    }

    // A window asked to close while reading closes now, without the count message.
    if (!m_closeAfterReading)
        m_context.dialogs.message(this, message);
    m_reading = false;
    setButtonsEnabled(true);
    if (m_closeAfterReading)
        close();
}

void ImportWindow::showReadingLine(int rowsRead)
{
    QString line = QStringLiteral("正在读取…");
    if (rowsRead > 0)
        line += QStringLiteral("已读") + QString::number(rowsRead) + QStringLiteral("行");
    if (!m_showsReading) {
        m_showsReading = true;
        m_checkLabel->setStyleSheet(QString()); // news, not a warning
    }
    m_checkLabel->setText(line);
}

void ImportWindow::showCheckLine(const QString &text)
{
    if (m_showsReading) {
        m_showsReading = false;
        m_checkLabel->setStyleSheet(QStringLiteral("color: red;"));
    }
    m_checkLabel->setText(text);
}

QString ImportWindow::previewCell(int row, int column) const
{
    if (column <= previewcolumn::answer)
        return m_preview->cellText(row, column);
    const std::vector<QString> *cells = hiddenColumn(m_hidden, column);
    return cells && row >= 0 && std::size_t(row) < cells->size() ? (*cells)[std::size_t(row)] : QString();
}

void ImportWindow::checkPreview()
{
    // Still part of the reading: the buttons stay disabled while it lets events through.
    const importrules::PreviewCheck check = importrules::checkPreviewRows(
        m_preview->rowCount(), [this](int row, int column) { return previewCell(row, column); },
        [] { QCoreApplication::processEvents(); });
    for (const importrules::RowWarning &warning : check.rows)
        m_preview->setRowNote(warning.row, warning.reason);
    showCheckLine(importrules::checkSummary(check.questionCount));
}

bool ImportWindow::refuseWhileExamRuns()
{
    if (!m_context.paperRunning())
        return false;
    m_context.dialogs.message(this, QString::fromUtf16(kExamRunning));
    return true;
}

void ImportWindow::importPreview()
{
    if (m_reading || refuseWhileExamRuns())
        return;
    const importrules::QuestionSource questions = importrules::previewQuestions(
        m_preview->rowCount(), [this](int row, int column) { return previewCell(row, column); });
    const AppState &state = m_context.state;
    if (!questions.empty() &&
        fileops::fileExists(importrules::importTargetPath(m_context.runDir(), state.currentUser, state.importBankName)) &&
        m_context.dialogs.message(this, importrules::reimportQuestion(state.importBankName),
                                  msg::Buttons::YesNo | msg::Default::Second) != msg::Answer::Yes)
        return;
    const importrules::ImportOutcome outcome = importrules::importQuestions(
        m_context.store, m_context.runDir(), m_context.state.currentUser, m_context.state.importBankName, questions);
    // A refused import wrote nothing, so the bank of the last import stays the one to close.
    if (outcome.touchedBank)
        m_context.state.importTargetPath = outcome.targetPath;
    for (const QString &text : outcome.messages)
        m_context.dialogs.message(this, text);
}

void ImportWindow::saveTemplate()
{
    if (m_reading)
        return;
    const QString offered = QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
                                .filePath(banktemplate::defaultFileName());
    const QString path =
        m_context.dialogs.saveFile(this, QStringLiteral("Excel 工作簿|*.xlsx"), QStringLiteral("xlsx"), offered);
    if (path.isEmpty())
        return;
    if (const fileops::WriteResult written = banktemplate::writeTemplate(path))
        m_context.dialogs.message(this, banktemplate::savedMessage(path));
    else
        m_context.dialogs.message(this, banktemplate::saveFailedMessage(path, written.cause));
}

void ImportWindow::leave()
{
    if (m_reading || refuseWhileExamRuns())
        return;
    const QString &target = m_context.state.importTargetPath;
    if (m_context.store.isBankOpen(target))
        m_context.store.closeBank(target);
    m_context.windows.showModeless(WindowRole::BankSelect);
    close();
}

void ImportWindow::closeEvent(QCloseEvent *event)
{
    if (m_reading) {
        // Destroying the window under the reading loop would pull the list from under it.
        m_closeAfterReading = true;
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

void ImportWindow::setButtonsEnabled(bool enabled)
{
    m_openButton->setEnabled(enabled);
    m_importButton->setEnabled(enabled);
    m_templateButton->setEnabled(enabled);
    m_leaveButton->setEnabled(enabled);
}
