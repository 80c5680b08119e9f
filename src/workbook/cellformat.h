#pragma once
// How a numeric cell becomes text, for both workbook formats: a number in plain decimal, a
// date-formatted number as "yyyy-mm-dd", "yyyy-mm-dd hh:mm:ss" or "hh:mm:ss", an elapsed time
// as its whole hours, minutes and seconds ("255:10:10"). And how a spreadsheet shows a number
// through its number format ("30%", "1,234.50", "2019年1月1日").
#include <QByteArray>
#include <QString>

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

// The format code of a built-in number format id as a Chinese system shows it (14 is the short
// date "yyyy/m/d", 31 is yyyy"年"m"月"d"日"); empty for General and ids without a code of their own.
std::string_view builtinFormatCode(int id);

// A number as a spreadsheet shows it through a format code (UTF-8): the section for its sign,
// digit placeholders (0 # ?), decimals, thousands separators and scaling commas, percent, quoted
// text, escapes, colours and currency tags, date and time tokens (Chinese weekdays and month names
// under a Chinese locale tag, 上午/下午), elapsed times. A null QString when the code holds what
// is not rendered here (conditions, fractions, exponents, era names, numeral systems) or a date
// code meets a serial no date can show: the caller then shows the number's plain text.
QString formatNumber(double value, std::string_view code, bool date1904);

} // namespace wb
