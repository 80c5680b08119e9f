// Number formats and the text of numeric cells, shared by both workbook formats.
#include "cellformat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using wb::DateKind;

TEST(WorkbookCellFormat, FormatCodeKinds)
{
    struct Case {
        const char *code;
        DateKind kind;
    } cases[] = {
        {"General", DateKind::None},
        {"0.00", DateKind::None},
        {"#,##0.00;[Red]-#,##0.00", DateKind::None},
        {"0.00E+00", DateKind::None},           // the E of an exponent is no era year
        {"\"day\" 0", DateKind::None},          // quoted text is shown, not read
        {"0\\d", DateKind::None},               // so is an escaped character
        {"_(* #,##0_);_(* (#,##0)", DateKind::None},
        {"[Red][>100]0", DateKind::None},       // colours and conditions
        {"@", DateKind::None},
        {"yyyy-mm-dd", DateKind::Date},
        {"yyyy\\-mm\\-dd", DateKind::Date},
        {"d-mmm-yy", DateKind::Date},
        {"mmmm", DateKind::Date},               // a month name
        {"mm", DateKind::Date},                 // m alone is the month
        {"[$-804]yyyy\"年\"m\"月\"d\"日\"", DateKind::Date},
        {"[$-804]aaaa", DateKind::Date},         // the weekday
        {"h:mm", DateKind::Time},               // m after h is minutes
        {"mm:ss", DateKind::Time},              // and before s
        {"h:mm AM/PM", DateKind::Time},
        {"上午/下午h\"时\"mm\"分\"", DateKind::Time},
        {"m/d/yy h:mm", DateKind::DateTime},
        {"yyyy-mm-dd hh:mm:ss", DateKind::DateTime},
        {"[h]:mm:ss", DateKind::Duration},
        {"[mm]:ss", DateKind::Duration},
        {"0.00;yyyy-mm-dd", DateKind::None},    // only the first section counts
        {"yyyy-mm-dd;@", DateKind::Date},
        {"", DateKind::None},
        {"\"unterminated", DateKind::None},
        {"[unterminated yyyy", DateKind::None},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(wb::formatCodeKind(c.code), c.kind);
    }
}

TEST(WorkbookCellFormat, BuiltinFormatKinds)
{
    struct Case {
        int id;
        DateKind kind;
    } cases[] = {
        {0, DateKind::None},   {2, DateKind::None},     {13, DateKind::None},  {14, DateKind::Date},
        {17, DateKind::Date},  {18, DateKind::Time},    {21, DateKind::Time},  {22, DateKind::DateTime},
        {31, DateKind::Date},  {32, DateKind::Time},    {37, DateKind::None},  {45, DateKind::Time},
        {47, DateKind::Time},  {49, DateKind::None},    {55, DateKind::Time},  {57, DateKind::Date},
        {164, DateKind::None},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(wb::builtinFormatKind(c.id), c.kind);
    }
}

TEST(WorkbookCellFormat, NumberCellTexts)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double value;
        DateKind kind;
        bool date1904;
        const char *text;
    } cases[] = {
        // Plain numbers: at most 15 significant digits, no exponent, no trailing zeros.
        {3, DateKind::None, false, "3"},
        {12, DateKind::None, false, "12"},
        {2.5, DateKind::None, false, "2.5"},
        {-0.0, DateKind::None, false, "0"},
        {-7, DateKind::None, false, "-7"},
        {0.1 + 0.2, DateKind::None, false, "0.3"},
        {1.0 / 7.0, DateKind::None, false, "0.142857142857143"},
        {123456789012345678.0, DateKind::None, false, "123456789012346000"},
        {1e20, DateKind::None, false, "100000000000000000000"},
        {0.000001234, DateKind::None, false, "0.000001234"},
        {999999999999999.0, DateKind::None, false, "999999999999999"},
        // Dates in the 1900 system, with its fictitious 1900-02-29.
        {0, DateKind::Date, false, "1900-01-00"},
        {1, DateKind::Date, false, "1900-01-01"},
        {59, DateKind::Date, false, "1900-02-28"},
        {60, DateKind::Date, false, "1900-02-29"},
        {61, DateKind::Date, false, "1900-03-01"},
        {44198, DateKind::Date, false, "2021-01-02"},
        {44198.75, DateKind::Date, false, "2021-01-02 18:00:00"}, // the time the format hides
        {73110, DateKind::Date, false, "2100-03-01"}, // 2100 is no leap year
        {2958465, DateKind::Date, false, "9999-12-31"},
        {44198.5, DateKind::DateTime, false, "2021-01-02 12:00:00"},
        {44198, DateKind::DateTime, false, "2021-01-02"},           // no time of day to show
        {0.99999999, DateKind::DateTime, false, "1900-01-01"}, // rounded to the second
        {0.75, DateKind::Time, false, "18:00:00"},
        {45000.2736111111, DateKind::Time, false, "06:34:00"},
        {10.6320601851852, DateKind::Duration, false, "255:10:10"},
        // The 1904 system.
        {0, DateKind::Date, true, "1904-01-01"},
        {42736, DateKind::Date, true, "2021-01-02"},
        // Serials no date can show stay numbers.
        {-1, DateKind::Date, false, "-1"},
        {2958466, DateKind::Date, false, "2958466"},
        {2958465, DateKind::Date, true, "2958465"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " kind " << int(c.kind) << (c.date1904 ? " 1904" : ""));
        EXPECT_EQ(wb::numberCellText(c.value, c.kind, c.date1904).toStdString(), c.text);
    }
    EXPECT_EQ(wb::numberCellText(1e300, DateKind::DateTime, false).toStdString(), "1" + std::string(300, '0'));
    EXPECT_EQ(wb::dateTimeText(inf, DateKind::Date, false), QByteArray());
    EXPECT_EQ(wb::dateTimeText(std::nan(""), DateKind::Time, false), QByteArray());
}
