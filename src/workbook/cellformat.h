#pragma once
// How a numeric cell becomes text, for both workbook formats: a number in plain decimal, a
// date-formatted number as "yyyy-mm-dd", "yyyy-mm-dd hh:mm:ss" or "hh:mm:ss", an elapsed time
// as its whole hours, minutes and seconds ("255:10:10").
#include <QByteArray>

#include <string_view>

namespace wb {

// What a cell's number format shows of a serial date-time.
enum class DateKind : unsigned char {
    None,     // a plain number
    Date,     // the day only
    Time,     // the time of day only
    DateTime, // both
    Duration, // elapsed time ([h]:mm:ss): hours past 24 are not folded into days
};

// The kind of a built-in number format id (those a workbook may use without defining them):
// 14-22 and 45-47, and the Chinese, Japanese and Korean built-ins 27-36 and 50-58.
DateKind builtinFormatKind(int id);

// The kind of a number format code (UTF-8), judged from its first section by the date and time
// tokens outside quoted text, escapes and brackets ([h], [mm] and [ss] mark an elapsed time).
DateKind formatCodeKind(std::string_view code);

// The date text of a serial number, empty when the serial lies outside the dates a workbook can
// show (negative, or past 9999-12-31). date1904: the workbook counts from 1904-01-01 instead
// of the 1900 system (whose day 60 is the fictitious 1900-02-29). Dates read "yyyy-mm-dd", with
// " hh:mm:ss" when the serial has a time of day; time formats give "hh:mm:ss" alone.
QByteArray dateTimeText(double serial, DateKind kind, bool date1904);

// The text of a numeric cell: its date text when the format shows a date or time and the serial is
// a valid one, otherwise the number with at most 15 significant digits, no exponent and no
// trailing zeros (3 gives "3", 2.5 gives "2.5").
QByteArray numberCellText(double value, DateKind kind, bool date1904);

} // namespace wb
