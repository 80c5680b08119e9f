#pragma once
// Turns a workbook into a question bank: the user picks a workbook, sees its rows in the preview
// list, imports them into the bank named after the workbook, and leaves for the bank selection.
#include <QString>
#include <QWidget>

#include <vector>

class AppContext;
class QLabel;
class QPushButton;
class ReportList;

class ImportWindow : public QWidget
{
    Q_OBJECT
public:
    explicit ImportWindow(AppContext &context, QWidget *parent = nullptr);

    // "打开Excel题库": asks for a workbook, names the bank after it and reads it.
    void openWorkbook();
    // Reads the workbook into the preview list and reports how many questions it holds (or why
    // it could not be read). The buttons stay disabled until it is done.
    void readWorkbook(const QString &path);
    // "保存模板…": writes a workbook in the one-row layout, with an example of each kind of
    // question, where the user chooses.
    void saveTemplate();
    // "导入题库": writes the preview rows into the bank.
    void importPreview();
    // "参加考试": closes the imported bank and hands over to the bank selection.
    void leave();

    bool isReading() const { return m_reading; }

    // The preview cells the list does not show, by preview row: a stem row's explanation and
    // chapter (empty where the workbook gives none).
    struct HiddenCells {
        std::vector<QString> explanations;
        std::vector<QString> chapters;
    };

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void setButtonsEnabled(bool enabled);
    // The strip below the list: "正在读取…" with the sheet rows read so far, in the window's
    // text colour; afterwards what the check found, in red.
    void showReadingLine(int rowsRead);
    void showCheckLine(const QString &text);
    // Marks the preview rows that would make unsound questions and says how many there are.
    void checkPreview();
    // A cell of a preview row, shown in the list or kept beside it.
    QString previewCell(int row, int column) const;
    // Says why and returns true while an exam or practice window is open.
    bool refuseWhileExamRuns();

    AppContext &m_context;
    QPushButton *m_openButton;
    QPushButton *m_importButton;
    QPushButton *m_leaveButton;
    QPushButton *m_templateButton;
    ReportList *m_preview;
    HiddenCells m_hidden;
    QLabel *m_checkLabel;
    QLabel *m_layoutLabel;
    bool m_reading = false;
    bool m_showsReading = false;
    bool m_closeAfterReading = false;
};
