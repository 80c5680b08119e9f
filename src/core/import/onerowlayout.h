#pragma once
// The one-row layout that most question-bank templates use: a header row names the columns
// (题干, 选项A…, 答案, 题型, 解析, 章节, …), then one question per row, often one worksheet per
// question type. It is read into the same preview rows the fixed two-row layout gives (a stem row
// with its answer, and its explanation and chapter beside them, then the options row), so pairing,
// the check and the import stay one path.
// Any workbook whose sheets name no such columns keeps the fixed layout.
#include "previewreading.h"

#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <vector>

namespace onerow {

// The cells a layout is read from: a workbook, or a table in a test.
class SheetSource
{
public:
    virtual ~SheetSource() = default;
    virtual int sheetCount() const = 0;
    virtual QString sheetName(int sheet) const = 0;
    virtual int lastRow(int sheet) const = 0;    // 0 when the sheet is empty
    virtual int lastColumn(int sheet) const = 0; // 0 when the sheet is empty
    // The text as the spreadsheet shows it; sheet 0-based, row and column 1-based.
    virtual QString text(int sheet, int row, int column) const = 0;
    // The same into `into`, which may reuse its room: for a text that is looked at and dropped.
    virtual void textInto(int sheet, int row, int column, QString &into) const { into = text(sheet, row, column); }
    // A reading is done with the sheet. A source read once may let its cells go.
    virtual void sheetRead(int sheet) { (void)sheet; }
};

// A workbook as a source of shown texts.
class WorkbookSheets : public SheetSource
{
public:
    explicit WorkbookSheets(const Workbook &workbook) : m_workbook(workbook) {}
    // A workbook read once, as the import window reads it: a sheet read lets its cells go.
    struct ReadOnce {};
    WorkbookSheets(Workbook &workbook, ReadOnce) : m_workbook(workbook), m_releasing(&workbook) {}
    int sheetCount() const override { return m_workbook.sheetCount(); }
    QString sheetName(int sheet) const override { return m_workbook.sheetName(sheet); }
    int lastRow(int sheet) const override { return m_workbook.sheetLastRow(sheet); }
    int lastColumn(int sheet) const override { return m_workbook.sheetLastColumn(sheet); }
    QString text(int sheet, int row, int column) const override { return m_workbook.shownText(sheet, row, column); }
    void textInto(int sheet, int row, int column, QString &into) const override
    {
        m_workbook.shownTextInto(sheet, row, column, into);
    }
    void sheetRead(int sheet) override
    {
        if (m_releasing)
            m_releasing->releaseSheet(sheet);
    }

private:
    const Workbook &m_workbook;
    Workbook *m_releasing = nullptr; // the same workbook, when it is read once
};

inline constexpr int kOptionColumns = 7; // A to G

// What a type cell says of its row. It is a hint: only a type that is no multiple choice (填空,
// 简答, …) keeps a row out, and 判断 lets the answers A and B stand for 正确 and 错误.
enum class TypeHint : quint8 { None, Single, Multiple, TrueFalse, NotChoice };

// Which column holds what, by 1-based column number; 0 where the header names none.
struct ColumnMap {
    int headerRow = 0; // 1-based sheet row of the header; 0: no header found
    int stem = 0;
    int answer = 0;
    int type = 0;
    int explanation = 0;
    int chapter = 0;
    int optionsCell = 0;                          // one column holding every option
    std::array<int, kOptionColumns> options{};    // a column per option, A to G
    // Digits the type column may use, when the header names them ("题型(1单选2多选3判断)").
    bool typeDigitsNamed = false;
    std::array<TypeHint, 10> typeDigits{}; // by digit, when typeDigitsNamed

    int optionColumnCount() const;
    // A stem and an answer column: the least a header must name.
    bool namesStemAndAnswer() const { return stem > 0 && answer > 0; }
};

// The column map a row of header texts gives (cells[0] is column A; headerRow is left 0). Names
// are compared after removing spaces, a leading "*", a trailing remark in brackets or after a
// colon, full-width forms and letter case. Where several answer columns are named, the most
// authoritative wins (正确答案 before 答案 before 答案选项); otherwise the first column of a kind.
ColumnMap matchHeader(const QStringList &cells);

// What a type cell says, by its words (单选, 多选题, 判断, 填空, …) or, when the header names them,
// its digits.
TypeHint typeHint(const QString &cell, const ColumnMap &columns);

// How one sheet is read.
struct SheetLayout {
    int sheet = 0;
    QString name;
    ColumnMap columns;
};

// The layout of a whole workbook: the one-row layout when at least one sheet qualifies (then every
// qualifying sheet is read, in workbook order, and the others are named as skipped), otherwise the
// fixed layout.
struct LayoutChoice {
    bool oneRow = false;
    std::vector<SheetLayout> sheets;
    QStringList skippedSheets;
};
LayoutChoice chooseLayout(const SheetSource &source);

// An answer cell as answer letters: separators dropped, full-width and lower-case letters taken,
// letters in order A to G, each once ("A、C", "c a" and "ＣＡ" give "AC"). Empty when the text
// holds anything but option letters and separators.
QString answerLetters(const QString &answer);

// What a true/false answer word says: 1 for right (对, 正确, √, ✓, T, True, 是, Y, …), 0 for wrong,
// -1 when the text is no such word.
int trueFalseValue(const QString &answer);

// One question as the one-row layout gives it.
struct Question {
    QString stem;
    QString options; // "A．…" lines, as the program's banks keep them
    QString answer;  // letters as read and normalised; may be unsound (the import's check says so)
    QString explanation;
    QString chapter;
};

// What one data row makes: a question, nothing (a blank row), or a row that is not multiple choice.
enum class RowKind { Question, Blank, NotChoice };
RowKind readRow(const SheetSource &source, const SheetLayout &layout, int row, Question &question);

struct Reading {
    int questionCount = 0;
    int notChoiceCount = 0;  // rows skipped because they are no multiple-choice question
    int rowsRead = 0;        // sheet rows read below the headers, all sheets together
    QStringList skippedSheets;
    QString mappingLine;     // "按表头读取：3个工作表，题干、选项A–D、答案、解析"
    bool tooLarge = false;   // stopped at the text bound: the rows given so far are not the preview
};

// Reads every sheet of the choice into target as preview rows: for each question a row with its
// stem and answer (and its explanation and chapter, previewcolumn), then a row with its options.
// letEventsThrough and maxTextBytes as for readPreview. The source hears of each sheet once it
// has been read (SheetSource::sheetRead).
Reading readPreviewRows(SheetSource &source, const LayoutChoice &choice, PreviewTarget &target,
                        const std::function<void(int rowsRead)> &letEventsThrough = {},
                        qint64 maxTextBytes = kMaxPreviewTextBytes);

// "Excel 打开成功！含120道题", with "（另有8道不是选择题，未导入）" when rows were left out, and a
// line naming the sheets that were skipped.
QString countMessage(const Reading &reading);

} // namespace onerow
