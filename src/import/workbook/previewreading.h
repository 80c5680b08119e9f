#pragma once
// Reading a workbook's first worksheet into preview rows: from sheet row 2 down to the first row
// whose A and B are blank (spaces removed), one preview row per sheet row with a non-blank A;
// a row with only B writes its B into the last preview row.
#include <QString>

#include <functional>

class Workbook;

// Where the preview rows go (the import window's list, or a plain collector).
class PreviewTarget
{
public:
    virtual ~PreviewTarget() = default;
    // Appends an empty row and returns its 0-based index.
    virtual int insertRow() = 0;
    virtual void setCellText(int row, int column, const QString &text) = 0;
};

struct PreviewReading {
    int blankRow = 2;          // the sheet row that ended the reading
    double questionCount = 0;  // blankRow / 2 - 1, as the count message shows it
};

// Reads the workbook into target. letEventsThrough is called before the first row and then
// whenever about 30 ms have passed, so a window stays responsive without slowing the reading.
PreviewReading readPreview(const Workbook &workbook, PreviewTarget &target,
                           const std::function<void()> &letEventsThrough = {});

// "Excel 打开成功！含" + x + "道题".
QString countMessage(double questionCount);
