#pragma once
// Reading a workbook's first worksheet into preview rows: from sheet row 2 down to the first row
// whose A and B are blank (spaces removed), one preview row per sheet row with a non-blank A;
// a row with only B writes its B into the last preview row. When D1 says "解析" (as the exported
// wrong-question book has it), the D of a row with a non-blank A is that row's explanation.
#include "workbook.h"

#include <QString>

#include <functional>

// The cells of a preview row: a question's stem row holds its stem and answer, and beside them
// (not shown in the list) its explanation and chapter when the workbook gives them; the options
// row holds its options in the first cell.
namespace previewcolumn {
inline constexpr int text = 0;
inline constexpr int answer = 1;
inline constexpr int explanation = 2;
inline constexpr int chapter = 3;
} // namespace previewcolumn

// Where the preview rows go (the import window's list, or a plain collector).
class PreviewTarget
{
public:
    virtual ~PreviewTarget() = default;
    // Appends an empty row and returns its 0-based index.
    virtual int insertRow() = 0;
    // The text is taken by value: a reading that is done with its text moves it in, which costs no
    // count on the text's shared data (a text another thread made costs a cache miss to count).
    virtual void setCellText(int row, int column, QString text) = 0;
    // A hint that about this many more rows will come, so that room is made once, not by growing.
    virtual void reserveRows(int rows) { (void)rows; }
};

// The most text a reading takes from a workbook, counted as the cells' texts would take in memory
// each on its own. A file small on disk can repeat one long string in every cell; its preview,
// and a bank imported from it, would otherwise grow far beyond anything the file holds.
inline constexpr char16_t kExplanationTitle[] = u"解析";

inline constexpr qint64 kMaxPreviewTextBytes = qint64(256) << 20;

struct PreviewReading {
    int blankRow = 2;          // the sheet row that ended the reading
    double questionCount = 0;  // blankRow / 2 - 1, as the count message shows it
    bool tooLarge = false;     // stopped at the text bound: the rows given so far are not the preview
};

// Reads the workbook into target. letEventsThrough is called before the first row and then
// whenever about 30 ms have passed, so a window stays responsive without slowing the reading;
// it is told how many sheet rows have been read so far (from row 2 on, 0 at the first call).
// Every cell read counts towards maxTextBytes; past it the reading stops with tooLarge set.
PreviewReading readPreview(const Workbook &workbook, PreviewTarget &target,
                           const std::function<void(int rowsRead)> &letEventsThrough = {},
                           qint64 maxTextBytes = kMaxPreviewTextBytes);

// "Excel 打开失败！\r\n" + the reason.
QString openFailedMessage(WorkbookError error);

// "Excel 打开成功！含" + x + "道题".
QString countMessage(double questionCount);
