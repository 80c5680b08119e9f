// Every worksheet of a workbook, cells shown as the spreadsheet shows them, and .csv texts read as
// a workbook of one sheet.
#include "cellformat.h"
#include "codec.h"
#include "workbook.h"
#include "workbook_fixtures.h"

#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <xlsxwriter.h>

using namespace Qt::Literals::StringLiterals;
using namespace fixtures::biff;

// Rows and columns given to libxlsxwriter are 0-based, while the Workbook calls below are 1-based,
// so the cell written at row 1, column 2 is read back at row 2, column 3.
TEST(WorkbookSheets, EveryWorksheetIsReadWithItsNameAndShownTexts)
{
    QTemporaryDir dir;
    // libxlsxwriter opens its file by a narrow name: an ASCII one, on every platform.
    const QString path = dir.filePath(u"three.xlsx"_s);
    lxw_workbook *book = workbook_new(path.toUtf8().constData());
    lxw_worksheet *notes = workbook_add_worksheet(book, "说明");
    lxw_worksheet *single = workbook_add_worksheet(book, "单选题");
    lxw_worksheet *judge = workbook_add_worksheet(book, "判断题");
    lxw_format *percent = workbook_add_format(book);
    format_set_num_format(percent, "0%");
    lxw_format *date = workbook_add_format(book);
    format_set_num_format(date, "yyyy\"年\"m\"月\"d\"日\"");
    lxw_format *decimals = workbook_add_format(book);
    format_set_num_format(decimals, "#,##0.00");
    worksheet_write_string(notes, 0, 0, "请按表头填写", nullptr);
    worksheet_write_string(single, 0, 0, "题干", nullptr);
    // Column index 11 is the twelfth column, so this cell sets the second sheet's last column to
    // 12.
    worksheet_write_string(single, 0, 11, "第十二列", nullptr);
    worksheet_write_number(single, 1, 2, 0.3, percent);
    worksheet_write_number(single, 1, 3, 43466, date);
    worksheet_write_number(single, 1, 4, 1234.5, decimals);
    worksheet_write_number(single, 1, 5, 2.5, nullptr);
    // Column index 70 lies past the columns that are read: shownText(1, 2, 71) stays empty and
    // sheetLastColumn(1) stays 12.
    worksheet_write_string(single, 1, 70, "第七十一列不读", nullptr);
    worksheet_write_string(judge, 2, 1, "对", nullptr);
    worksheet_write_string(judge, 3, 1, "对", nullptr);
    // Forty copies of one character, written through UTF-8, check that a long text comes back
    // whole.
    const QByteArray longText = QString(40, u'长').toUtf8();
    worksheet_write_string(judge, 3, 0, longText.constData(), nullptr);
    ASSERT_EQ(workbook_close(book), LXW_NO_ERROR);

    Workbook w;
    ASSERT_TRUE(w.open(path));
    ASSERT_EQ(w.sheetCount(), 3);
    EXPECT_EQ(w.sheetName(0), u"说明"_s);
    EXPECT_EQ(w.sheetName(1), u"单选题"_s);
    EXPECT_EQ(w.sheetName(2), u"判断题"_s);
    // The second sheet's highest row index is 1, so its last row is 2. The third sheet reaches row
    // index 3 and column index 1, so it has 4 rows and 2 columns.
    EXPECT_EQ(w.sheetLastRow(1), 2);
    EXPECT_EQ(w.sheetLastColumn(1), 12);
    EXPECT_EQ(w.sheetLastRow(2), 4);
    EXPECT_EQ(w.sheetLastColumn(2), 2);
    EXPECT_EQ(w.shownText(1, 1, 12), u"第十二列"_s);
    // Formats are applied here. 0.3 under 0% gives 30%, serial 43466 under the quoted-text date
    // code gives 2019年1月1日, 1234.5 under #,##0.00 gives 1,234.50, and the unformatted 2.5 stays as
    // it is.
    EXPECT_EQ(w.shownText(1, 2, 3), u"30%"_s);
    EXPECT_EQ(w.shownText(1, 2, 4), u"2019年1月1日"_s);
    EXPECT_EQ(w.shownText(1, 2, 5), u"1,234.50"_s);
    EXPECT_EQ(w.shownText(1, 2, 6), u"2.5"_s);
    EXPECT_EQ(w.shownText(2, 3, 2), u"对"_s);
    // Each tuple is out of range in one way: sheets 3 and -1 do not exist, row 0 and column 0 come
    // before the 1-based start, and column 71 lies past the columns read. Each must give an empty
    // text.
    for (auto [sheet, row, column] : {std::tuple{3, 1, 1}, {-1, 1, 1}, {1, 0, 1}, {1, 2, 71}, {1, 2, 0}})
        EXPECT_TRUE(w.shownText(sheet, row, column).isEmpty()) << sheet << ' ' << row << ' ' << column;
    EXPECT_EQ(w.shownText(2, 4, 1), QString(40, u'长'));
    // Read into one buffer cell after cell, every cell gives the same text; a copy taken of the
    // buffer keeps its own.
    QString buffer;
    // Sheets -1 to 3 and rows 0 to 4 run past both ends, so shownTextInto is compared with
    // shownText on out-of-range cells as well as on filled ones.
    for (int sheet = -1; sheet <= 3; ++sheet) {
        for (int row = 0; row <= 4; ++row) {
            for (int column : {0, 1, 2, 3, 4, 5, 6, 12, 71}) {
                // Before the call, both before and copy share the buffer's data. If shownTextInto
                // wrote into that shared data instead of detaching, copy would no longer equal
                // before.
                const QString before = buffer;
                const QString copy = buffer;
                w.shownTextInto(sheet, row, column, buffer);
                EXPECT_EQ(buffer, w.shownText(sheet, row, column)) << sheet << ' ' << row << ' ' << column;
                EXPECT_EQ(copy, before);
            }
        }
    }
    // The fixed layout still reads columns A and B of the first sheet only.
    EXPECT_EQ(w.cell(1, 1), u"请按表头填写"_s);
    // lastRow counts the first sheet only, and that sheet holds a single row.
    EXPECT_EQ(w.lastRow(), 1);

    // A sheet let go reads as empty and keeps its name and size; the others are untouched.
    w.releaseSheet(1);
    EXPECT_TRUE(w.shownText(1, 2, 3).isEmpty());
    EXPECT_EQ(w.sheetName(1), u"单选题"_s);
    EXPECT_EQ(w.sheetLastRow(1), 2);
    EXPECT_EQ(w.sheetLastColumn(1), 12);
    EXPECT_EQ(w.shownText(2, 4, 1), QString(40, u'长'));
    EXPECT_EQ(w.cell(1, 1), u"请按表头填写"_s);
}

TEST(WorkbookSheets, BinaryWorkbookSheetsAndANumberFormat)
{
    // The custom format 0.0% takes code 164. The XF that uses it is appended after the default
    // XFs, which is why its index is 16.
    const QByteArray globals = defaultXfs() + format(164, u"0.0%"_s) + xf(164);
    const int percentXf = 16; // the first XF after the defaults
    const QByteArray bytes =
        xls(workbook(globals, {{0, u"单选题"_s, label(0, 0, 15, u"题干"_s) + number(1, 6, percentXf, 0.125)},
                               {2, u"图"_s, QByteArray()},
                               {0, u"判断题"_s, label(0, 1, 15, u"答案"_s)}}));
    QTemporaryDir dir;
    const QString path = dir.filePath(u"b.xls"_s);
    ASSERT_TRUE(fixtures::writeFile(path, bytes));
    Workbook w;
    ASSERT_TRUE(w.open(path));
    ASSERT_EQ(w.sheetCount(), 2);
    EXPECT_EQ(w.sheetName(0), u"单选题"_s);
    EXPECT_EQ(w.sheetName(1), u"判断题"_s);
    // The number record at row 1, column 6 is shown at row 2, column 7, and 0.125 under 0.0% gives
    // 12.5%.
    EXPECT_EQ(w.shownText(0, 2, 7), u"12.5%"_s);
    EXPECT_EQ(w.shownText(1, 1, 2), u"答案"_s);
}

TEST(WorkbookSheets, NumbersShownThroughTheirFormat)
{
    // Each case pairs a value and a format code with the expected text. The parenthesised second
    // section is chosen for -1234.5, the [Red] tag leaves only the digits, and 43466.75 under
    // hh:mm shows the quarter day as 18:00.
    struct Case {
        double value;
        const char *code;
        const char16_t *shown; // nullptr: not rendered, the caller shows the plain number
    } cases[] = {
        {0.3, "0%", u"30%"},
        {0.125, "0.0%", u"12.5%"},
        {1234.5, "#,##0.00", u"1,234.50"},
        {-1234.5, "#,##0.00;(#,##0.00)", u"(1,234.50)"},
        {0.5, "0.00", u"0.50"},
        {7, "000", u"007"},
        {43466, "yyyy\"年\"m\"月\"d\"日\"", u"2019年1月1日"},
        {43466, "yyyy/m/d", u"2019/1/1"},
        {43466.75, "hh:mm", u"18:00"},
        {3, "\"第\"0\"章\"", u"第3章"},
        {12, "[Red]0", u"12"},
        {1.5, "# ?/?", nullptr},
        {12345, "0.00E+00", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        const QString shown = wb::formatNumber(c.value, c.code, false);
        // A null result, not just an empty one, marks a code that formatNumber does not render;
        // the fraction and scientific codes must give it.
        if (c.shown)
            EXPECT_EQ(shown, QString::fromUtf16(c.shown));
        else
            EXPECT_TRUE(shown.isNull()) << shown.toStdString();
    }
}

TEST(WorkbookCsv, EncodingsSeparatorsAndQuotedFields)
{
    // The text has three lines with a quoted field holding a comma, a quoted field holding a line
    // break, a field with doubled quotes, and a last line ending in an empty field. Each case
    // below encodes or separates this same text.
    const QString text = u"题干,答案,选项\r\n\"含,逗号\",B,\"A.一\nB.二\"\r\n\"说\"\"是\"\"\",对,\r\n"_s;
    // The system's code page where the toolkit knows no GB18030 (the Windows build).
    text::Codec gb18030("GB18030");
    // WriteBom makes the UTF-16LE bytes start with a byte-order mark.
    QStringEncoder utf16(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
    struct Case {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"utf8.csv", text.toUtf8()},
        {"bom.csv", "\xEF\xBB\xBF" + text.toUtf8()},
        {"gb18030.CSV", gb18030.encode(text)},
        {"utf16.csv", utf16.encode(text)},
        {"tabs.csv", QString(text).replace(u',', u'\t').replace(u"含\t逗号"_s, u"含,逗号"_s).toUtf8()},
        {"sep.csv", "sep=;\r\n" + QString(text).replace(u',', u';').replace(u"含;逗号"_s, u"含,逗号"_s).toUtf8()},
    };
    QTemporaryDir dir;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromUtf8(c.name));
        ASSERT_TRUE(fixtures::writeFile(path, c.bytes));
        Workbook w;
        ASSERT_TRUE(w.open(path)) << w.errorText().toStdString();
        ASSERT_EQ(w.sheetCount(), 1);
        // The sheet takes the file name up to its first dot, so gb18030.CSV gives gb18030; the
        // upper-case extension is still read as .csv.
        EXPECT_EQ(w.sheetName(0), QString::fromUtf8(c.name).section(u'.', 0, 0));
        // Every case has three rows. The sep= line and the line break inside quotes add no row.
        EXPECT_EQ(w.sheetLastRow(0), 3);
        EXPECT_EQ(w.sheetLastColumn(0), 3);
        EXPECT_EQ(w.shownText(0, 1, 1), u"题干"_s);
        EXPECT_EQ(w.shownText(0, 2, 1), u"含,逗号"_s);
        EXPECT_EQ(w.shownText(0, 2, 3), u"A.一\nB.二"_s);
        EXPECT_EQ(w.shownText(0, 3, 1), u"说\"是\""_s);
        EXPECT_EQ(w.shownText(0, 3, 2), u"对"_s);
        // The fixed layout reads the .csv's single sheet too: row 2, column B.
        EXPECT_EQ(w.cell(2, 2), u"B"_s);
    }
}

TEST(WorkbookCsv, WhatIsNoCsvTextFails)
{
    QTemporaryDir dir;
    struct Case {
        const char *name;
        QByteArray bytes;
        WorkbookError error;
    } cases[] = {
        // Latin-1 bytes that are neither UTF-8 nor GB18030, and a binary file given the name.
        {"latin.csv", "caf\xE9,\xFF\xFE\xFD\n", WorkbookError::UnknownEncoding},
        {"binary.csv", QByteArray("a,b\n\0\0\x01", 7), WorkbookError::UnknownEncoding},
        // A text with any other name is no workbook, as before.
        {"text.txt", "题干,答案\n", WorkbookError::Damaged},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromUtf8(c.name));
        ASSERT_TRUE(fixtures::writeFile(path, c.bytes));
        Workbook w;
        // A failed open must also set an error kind and a non-empty message.
        EXPECT_FALSE(w.open(path));
        EXPECT_EQ(w.error(), c.error);
        EXPECT_FALSE(w.errorText().isEmpty());
    }

    // An empty .csv is an empty workbook; one line of 50 MB is read whole and quickly.
    const QString empty = dir.filePath(u"空.csv"_s);
    ASSERT_TRUE(fixtures::writeFile(empty, QByteArray()));
    Workbook w;
    // An empty file opens and reports no rows.
    ASSERT_TRUE(w.open(empty));
    EXPECT_EQ(w.sheetLastRow(0), 0);
    const QString longLine = dir.filePath(u"一行.csv"_s);
    // 50 << 20 is 52,428,800 bytes of y after x, so row 1's second field has that length. The same
    // Workbook is reused, so this open replaces what the empty file left.
    ASSERT_TRUE(fixtures::writeFile(longLine, "x," + QByteArray(50 << 20, 'y')));
    ASSERT_TRUE(w.open(longLine));
    EXPECT_EQ(w.sheetLastRow(0), 1);
    EXPECT_EQ(w.shownText(0, 1, 2).size(), 50 << 20);
}
