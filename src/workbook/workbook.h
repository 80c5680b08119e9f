#pragma once
// Reads the first worksheet of a workbook (.xlsx or .xls, told apart by the file's first bytes,
// not its name) into memory at open; afterwards a cell's text is a constant-time lookup. Only
// columns A and B are kept, which is all a question bank uses.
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
};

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

private:
    struct Data;
    std::unique_ptr<Data> d;
};
