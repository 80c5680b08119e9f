#pragma once
// Reads a workbook (.xlsx or .xls, told apart by the file's first bytes, not its name; or a .csv
// text, told by its name when the bytes are no workbook) into memory at open; afterwards a
// cell's text is a constant-time lookup. Every worksheet is kept, up to kMaxReadColumn columns:
// the fixed two-row layout reads columns A and B of the first one (cell()), a layout that names
// its columns in a header row reads every sheet as the spreadsheet shows it (shownText()).
#include <QString>
#include <QStringView>

#include <memory>

enum class WorkbookError {
    None,
    NotFound,   // no such file
    Damaged,    // damaged, truncated, or not a workbook at all
    Encrypted,  // protected by a password
    TooLarge,   // past the limits kept against hostile files
    Unreadable, // the file exists but cannot be read (no permission, an I/O error)
    UnknownEncoding, // a .csv text in neither UTF-8 nor GB18030
};

// Columns past this one are not kept (a question bank uses a dozen at most).
inline constexpr int kMaxReadColumn = 64;

class Workbook
{
public:
    Workbook();
    ~Workbook();
    Workbook(const Workbook &) = delete;
    Workbook &operator=(const Workbook &) = delete;

    // Opens the file and reads columns A and B of its first worksheet. False, with error() set,
    // when it cannot be read; every cell then reads as empty text.
    bool open(const QString &path);
    void close();
    bool isOpen() const;
    WorkbookError error() const;
    // A short reason in Chinese for the failure message, empty when open succeeded.
    QString errorText() const;
    static QString errorText(WorkbookError error);

    // The text of a cell by reference ("a2", "B7", any letter case); empty text for an empty
    // cell, a cell outside columns A and B, a bad reference, or when no workbook is open.
    QString cellText(QStringView reference) const;
    // The same by 1-based row and column (A = 1).
    QString cell(int row, int column) const;
    // The last sheet row that holds anything in column A or B (0 when none).
    int lastRow() const;

    // Every worksheet in workbook order (chart sheets skipped; hidden ones kept); sheet 0 is the
    // one cell() reads. A .csv is one sheet named after its file. 0 when no workbook is open.
    int sheetCount() const;
    QString sheetName(int sheet) const;
    // The last row and the last column (at most kMaxReadColumn) that hold anything on a sheet,
    // 0 when none or when there is no such sheet.
    int sheetLastRow(int sheet) const;
    int sheetLastColumn(int sheet) const;
    // A cell's text as the spreadsheet shows it, by 0-based sheet and 1-based row and column: a
    // number through its number format ("30%", "2019年1月1日", "1,234.50", "0.50"), anything else
    // as cell() reads it. Empty for an empty cell or anything out of range.
    QString shownText(int sheet, int row, int column) const;
    // The same into `into`, reusing its room for texts that are looked at and dropped.
    void shownTextInto(int sheet, int row, int column, QString &into) const;
    // Lets a sheet's cells go once a reading is done with them (a workbook of a sheet per type
    // then holds only the sheets still to be read): its cells read as empty from then on; its
    // name, last row and last column stay.
    void releaseSheet(int sheet);

private:
    struct Data;
    std::unique_ptr<Data> d;
};
