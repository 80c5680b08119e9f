/*
 * Turns a number cell's value into text, either as the plain text the cell holds or as the text a
 * spreadsheet format code would show. Day serials follow the 1900 or 1904 date system, including
 * the 1900 system's fictitious 1900-02-29, and both paths map them to calendar dates through
 * civilFromDays. A date kind comes from a built-in id or from a scan of a code's first section,
 * where the scan settles whether an m means minutes or months. formatNumber picks a section by the
 * value's sign, tokenizes it, and sends the tokens to formatDate if any is a date token, else to
 * formatPlainNumber. Every path returns an empty result when a code holds something it does not
 * render.
 */
#include "cellformat.h"

#include "textrules.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace wb {

namespace {

// Folds only A to Z, so bytes of multi-byte UTF-8 characters pass through unchanged and are never
// matched as letters.
char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// Only s is folded, so word must be given in lowercase.
bool startsWithNoCase(std::string_view s, std::size_t at, std::string_view word)
{
    // Callers pass an index inside s, so this difference is the count of characters left and
    // cannot wrap.
    if (s.size() - at < word.size())
        return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (lowerAscii(s[at + i]) != word[i])
            return false;
    }
    return true;
}

// The civil date of a day count from 1970-01-01 (proleptic Gregorian calendar).
void civilFromDays(long long z, long long &year, unsigned &month, unsigned &day)
{
    // Moves the epoch to 0000-03-01, 719468 days before 1970-01-01, so each leap day falls at the
    // end of a counted year; z = 0 traces to era 4, doe 135080, yoe 369, doy 306, mp 10, giving
    // 1970-01-01.
    z += 719468;
    // An era is 400 years of 146097 days; the subtraction makes the division round down for the
    // negative counts that dates before 1970 give.
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    // The year within the era (0 to 399), taking out one leap day every 4 years, adding back every
    // 100 and taking out again every 400.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months counted from March as 0; each five months hold 153 days, which this and the day
    // formula below rely on.
    const unsigned mp = (5 * doy + 2) / 153;
    day = doy - (153 * mp + 2) / 5 + 1;
    month = mp < 10 ? mp + 3 : mp - 9;
    year = (long long)yoe + era * 400 + (month <= 2 ? 1 : 0);
}

constexpr long long kSecondsPerDay = 86400;
constexpr long long kLastSerial1900 = 2958465; // 9999-12-31
// The 1904 system's serial 0 (1904-01-01) is serial 1462 of the 1900 system, so its last serial is
// 2958465 - 1462 = 2957003.
constexpr long long kDays1904After1900 = 1462;

} // namespace

// The kind of each built-in id whose code builtinFormatCode gives, for example 14 "yyyy/m/d" is
// Date and 22 is DateTime; 46 "[h]:mm:ss" is reported as Time, not Duration, and ids not listed,
// such as the number formats, give None.
DateKind builtinFormatKind(int id)
{
    if ((id >= 14 && id <= 17) || id == 27 || id == 28 || id == 29 || id == 30 || id == 31 || id == 36)
        return DateKind::Date;
    if (id >= 50 && id <= 58)
        return (id == 55 || id == 56) ? DateKind::Time : DateKind::Date;
    if ((id >= 18 && id <= 21) || (id >= 32 && id <= 35) || (id >= 45 && id <= 47))
        return DateKind::Time;
    if (id == 22)
        return DateKind::DateTime;
    return DateKind::None;
}

// Examples: "mm:ss" gives Time, "m/d/yy" Date, "yyyy-mm-dd hh:mm" DateTime and "[h]:mm" Duration,
// since an elapsed counter without any date letter wins over the plain time letters.
DateKind formatCodeKind(std::string_view code)
{
    bool date = false;
    bool time = false;
    bool elapsed = false;
    // 'm' means minutes right after an hour token or right before a seconds token, else months.
    char lastToken = 0;     // the last date/time letter seen: 'h', 's', 'd' (any date letter)
    bool pendingM = false;  // an 'm' group waiting for what follows
    // Resolves a waiting m group; after it counts as minutes, lastToken acts as a seconds token,
    // so a later mm is not read as minutes following an hour.
    auto settleM = [&](bool minutes) {
        if (!pendingM)
            return;
        (minutes ? time : date) = true;
        pendingM = false;
        lastToken = minutes ? 's' : 'd';
    };

    for (std::size_t i = 0; i < code.size(); ++i) {
        const char c = code[i];
        if (c == ';')
            break; // only the first section (positive numbers) decides
        // Quoted text is skipped whole; an unclosed quote ends the scan.
        if (c == '"') {
            const std::size_t close = code.find('"', i + 1);
            if (close == std::string_view::npos)
                break;
            i = close;
            continue;
        }
        // Together with the loop's own increment this skips the marker and one byte; any further
        // bytes of a multi-byte character are above 0x7F and fall to the default case.
        if (c == '\\' || c == '_' || c == '*') {
            ++i; // an escaped, spacing or fill character is shown, not interpreted
            continue;
        }
        if (c == '[') {
            const std::size_t close = code.find(']', i + 1);
            if (close == std::string_view::npos)
                break;
            // [h], [mm], [ss]: elapsed time; anything else in brackets is a colour, a condition
            // or a locale.
            const std::string_view inner = code.substr(i + 1, close - i - 1);
            const char first = inner.empty() ? 0 : lowerAscii(inner.front());
            // A counter is one letter h, m or s repeated, like [h] or [mm]; [Red] or [$-804] are
            // not counters.
            bool counter = first == 'h' || first == 'm' || first == 's';
            for (char k : inner)
                counter = counter && lowerAscii(k) == first;
            if (counter) {
                settleM(true);
                time = true;
                elapsed = true;
                // [h] acts as an hour so a following mm is minutes; [m] and [s] act as seconds.
                lastToken = first == 'h' ? 'h' : 's';
            }
            i = close;
            continue;
        }
        // Skipped whole so its letters e, a and g are not taken as date letters; 6 here plus the
        // loop's increment passes all 7 letters.
        if (startsWithNoCase(code, i, "general")) {
            i += 6;
            continue;
        }
        // 4 here plus the loop's increment passes the 5 characters; a pending m before it counts
        // as minutes.
        if (startsWithNoCase(code, i, "am/pm")) {
            settleM(true);
            time = true;
            i += 4;
            continue;
        }
        if (startsWithNoCase(code, i, "a/p")) {
            settleM(true);
            time = true;
            i += 2;
            continue;
        }
        switch (lowerAscii(c)) {
        case 'y':
        case 'd':
        case 'a': // aaa / aaaa: the weekday in Chinese and Japanese formats
        case 'g': // era names
            settleM(false);
            date = true;
            lastToken = 'd';
            break;
        case 'e':
            if (i + 1 < code.size() && (code[i + 1] == '+' || code[i + 1] == '-')) {
                ++i; // scientific notation
                break;
            }
            settleM(false);
            date = true; // the era year
            lastToken = 'd';
            break;
        case 'h':
            settleM(false);
            time = true;
            lastToken = 'h';
            break;
        case 's':
            settleM(true);
            time = true;
            lastToken = 's';
            break;
        // A run of m letters is read as one group, so "mm" counts once.
        case 'm': {
            std::size_t run = 1;
            while (i + run < code.size() && lowerAscii(code[i + run]) == 'm')
                ++run;
            i += run - 1;
            settleM(false); // an earlier 'm' not followed by seconds was a month
            // Three or more m letters are month names; m or mm right after an hour is minutes;
            // otherwise it waits for the next letter to decide.
            if (run >= 3) {
                date = true; // mmm, mmmm, mmmmm: month names
                lastToken = 'd';
            } else if (lastToken == 'h') {
                time = true;
                lastToken = 's';
            } else {
                pendingM = true;
            }
            break;
        }
        default:
            break;
        }
    }
    // An m with nothing after it is a month, so "mm" alone gives Date.
    settleM(false);
    if (elapsed && !date)
        return DateKind::Duration;
    if (date && time)
        return DateKind::DateTime;
    if (date)
        return DateKind::Date;
    if (time)
        return DateKind::Time;
    return DateKind::None;
}

// Dates come out as yyyy-mm-dd, times as hh:mm:ss; None, non-finite, negative or past 9999-12-31
// give an empty array.
QByteArray dateTimeText(double serial, DateKind kind, bool date1904)
{
    if (kind == DateKind::None || !std::isfinite(serial) || serial < 0)
        return QByteArray();
    const long long lastSerial = date1904 ? kLastSerial1900 - kDays1904After1900 : kLastSerial1900;
    // Checked on the raw serial here and again after rounding, since rounding up on the last day
    // can carry past it.
    if (serial >= double(lastSerial + 1))
        return QByteArray();
    // Rounded to the second first, so 0.99999999 of a day shows as the next midnight.
    const long long total = std::llround(serial * double(kSecondsPerDay));
    // total is never negative here, so / and % split it without sign issues.
    const long long days = total / kSecondsPerDay;
    const long long seconds = total % kSecondsPerDay;
    if (days > lastSerial)
        return QByteArray();

    char buf[40];
    if (kind == DateKind::Duration) {
        // Hours are not wrapped at 24 and whole days fold in: serial 1.5 gives total 129600 and
        // "36:00:00".
        const int n = std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld", total / 3600, total / 60 % 60, total % 60);
        return QByteArray(buf, n);
    }
    // A date cell shows its time of day whenever it has one, whether or not its format shows it:
    // the text is what the cell holds, not how the sheet chose to display it.
    const bool showDate = kind != DateKind::Time;
    // A Time cell shows its time even at midnight ("00:00:00"); serial 61.5 with Date gives
    // "1900-03-01 12:00:00" while 61 gives "1900-03-01".
    const bool showTime = kind == DateKind::Time || seconds != 0;
    int n = 0;
    if (showDate) {
        long long year = 0;
        unsigned month = 0;
        unsigned day = 0;
        // 24107 days separate 1904-01-01 from 1970-01-01: 66 years, 17 of them leap.
        if (date1904) {
            civilFromDays(days - 24107, year, month, day); // day 0 is 1904-01-01
        } else if (days == 0) {
            year = 1900, month = 1, day = 0; // shown that way by spreadsheet programs
        } else if (days == 60) {
            year = 1900, month = 2, day = 29; // the 1900 system's fictitious leap day
        } else {
            // Serial 1 is 1900-01-01, 25567 days before 1970-01-01, hence days - 25568; past the
            // fictitious leap day each serial is one above the real count, hence 25569: serial 61
            // gives -25508, which is 1900-03-01.
            civilFromDays(days - (days < 60 ? 25568 : 25569), year, month, day);
        }
        // The range checks cap the year at 9999, so four digits always suffice.
        n = std::snprintf(buf, sizeof buf, "%04lld-%02u-%02u", year, month, day);
    }
    if (showTime) {
        // At most 19 characters are written in all, well inside buf.
        n += std::snprintf(buf + n, sizeof buf - std::size_t(n), "%s%02lld:%02lld:%02lld", showDate ? " " : "",
                           seconds / 3600, seconds / 60 % 60, seconds % 60);
    }
    return QByteArray(buf, n);
}

// When the date text is empty because the serial is negative or out of range, the value falls
// through to number text, so -1 in a Date cell gives "-1".
QByteArray numberCellText(double value, DateKind kind, bool date1904)
{
    if (kind != DateKind::None) {
        QByteArray date = dateTimeText(value, kind, date1904);
        if (!date.isEmpty())
            return date;
    }
    // Whole numbers of up to 15 digits are written as they are; the general rule covers the rest.
    if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 1e15) {
        char buf[24];
        const auto end = std::to_chars(buf, buf + sizeof buf, (long long)value).ptr;
        return QByteArray(buf, int(end - buf));
    }
    return text::decimalText(value, 15).toLatin1();
}

// ---- numbers through their format codes --------------------------------------------------

std::string_view builtinFormatCode(int id)
{
    // Ids 14 to 22, 27 to 36, 45 to 47 and 50 to 58 here are the same ones builtinFormatKind calls
    // dates or times; any id not listed gives an empty view.
    switch (id) {
    case 1: return "0";
    case 2: return "0.00";
    case 3: return "#,##0";
    case 4: return "#,##0.00";
    case 5: return "\"¥\"#,##0;\"¥\"-#,##0";
    case 6: return "\"¥\"#,##0;[Red]\"¥\"-#,##0";
    case 7: return "\"¥\"#,##0.00;\"¥\"-#,##0.00";
    case 8: return "\"¥\"#,##0.00;[Red]\"¥\"-#,##0.00";
    case 9: return "0%";
    case 10: return "0.00%";
    case 11: return "0.00E+00";
    case 12: return "# ?/?";
    case 13: return "# ?\?/??";
    case 14: return "yyyy/m/d";
    case 15: return "d-mmm-yy";
    case 16: return "d-mmm";
    case 17: return "mmm-yy";
    case 18: return "h:mm AM/PM";
    case 19: return "h:mm:ss AM/PM";
    case 20: return "h:mm";
    case 21: return "h:mm:ss";
    case 22: return "yyyy/m/d h:mm";
    case 27: case 36: case 50: case 52: case 57: return "yyyy\"年\"m\"月\"";
    case 28: case 29: case 51: case 53: case 54: case 58: return "m\"月\"d\"日\"";
    case 30: return "m-d-yy";
    case 31: return "yyyy\"年\"m\"月\"d\"日\"";
    case 32: return "h\"时\"mm\"分\"";
    case 33: return "h\"时\"mm\"分\"ss\"秒\"";
    // This prefix is the one tokenize matches as a Chinese AM/PM token, so ids 34, 35, 55 and 56
    // show 上午 or 下午.
    case 34: case 55: return "上午/下午h\"时\"mm\"分\"";
    case 35: case 56: return "上午/下午h\"时\"mm\"分\"ss\"秒\"";
    case 37: return "#,##0 ;(#,##0)";
    case 38: return "#,##0 ;[Red](#,##0)";
    case 39: return "#,##0.00;(#,##0.00)";
    case 40: return "#,##0.00;[Red](#,##0.00)";
    case 45: return "mm:ss";
    case 46: return "[h]:mm:ss";
    case 47: return "mm:ss.0";
    case 48: return "##0.0E+0";
    default: return {};
    }
}

namespace {

// Month is only changed into Minute by formatDate, and SubSecond is only made there from a point
// and zeros, never by tokenize.
enum class Tok : unsigned char {
    Literal, // text shown as it stands
    Digit,   // 0 # ?
    Point,
    Comma,
    Percent,
    General,
    Year,
    Month,   // m or mm: a month, or minutes where the tokens around say so
    MonthName,
    Day,
    Weekday, // aaa / aaaa
    Hour,
    Minute,
    Second,
    SubSecond,
    AmPm,
    Elapsed, // [h] [m] [s]
};

// For a Literal, what is '/' only for a slash, which the literal merging in tokenize keeps apart
// so formatPlainNumber can spot a fraction.
struct Token {
    Tok kind;
    char what = 0;       // Digit: the placeholder; AmPm: 'A' "AM/PM", 'a' "am/pm", 'P' "A/P", 'p' "a/p", 'C' 上午/下午; Elapsed: h m s
    int count = 0;       // letters in the token
    std::string text;    // Literal
};

// Matches case-insensitively: "Red" and "Color12" match, "color" does not, since at least one
// digit must follow.
bool isColourName(std::string_view s)
{
    static const char *const names[] = {"black", "blue", "cyan", "green", "magenta", "red", "white", "yellow"};
    std::string lower;
    for (char c : s)
        lower.push_back(lowerAscii(c));
    for (const char *n : names) {
        if (lower == n)
            return true;
    }
    return lower.size() > 5 && lower.compare(0, 5, "color") == 0
           && lower.find_first_not_of("0123456789", 5) == std::string::npos;
}

// The length of the UTF-8 sequence starting at s[i] (1 for a stray byte).
std::size_t utf8Length(std::string_view s, std::size_t i)
{
    // Below 0xC0 covers ASCII and stray continuation bytes (1), then 0xC0 to 0xDF (2), 0xE0 to
    // 0xEF (3), the rest 4; the min keeps a truncated sequence at the end inside s.
    const unsigned char c = static_cast<unsigned char>(s[i]);
    const std::size_t n = c < 0xC0 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    return std::min(n, s.size() - i);
}

// The sections of a code, split at the semicolons outside quotes, escapes and brackets.
std::vector<std::string_view> sections(std::string_view code)
{
    // There is always at least one section: "0;-0;" gives "0", "-0" and "", and an unclosed quote
    // or bracket runs to the end so no later semicolon splits.
    std::vector<std::string_view> out;
    std::size_t start = 0;
    for (std::size_t i = 0; i < code.size(); ++i) {
        const char c = code[i];
        if (c == '"') {
            const std::size_t close = code.find('"', i + 1);
            i = close == std::string_view::npos ? code.size() : close;
        } else if (c == '\\' || c == '_' || c == '*') {
            ++i;
        } else if (c == '[') {
            const std::size_t close = code.find(']', i + 1);
            i = close == std::string_view::npos ? code.size() : close;
        } else if (c == ';') {
            out.push_back(code.substr(start, i - start));
            start = i + 1;
        }
    }
    // The last section is pushed even when empty, so a trailing semicolon gives an empty section.
    out.push_back(code.substr(std::min(start, code.size())));
    return out;
}

// The tokens of one section; false when it holds something not rendered here.
bool tokenize(std::string_view s, std::vector<Token> &out, bool &chinese)
{
    // Adjacent plain text merges into one Literal; a slash literal (what '/') is never extended or
    // merged into.
    auto literal = [&](std::string_view text) {
        if (!out.empty() && out.back().kind == Tok::Literal && out.back().what == 0)
            out.back().text.append(text);
        else
            out.push_back({Tok::Literal, 0, 0, std::string(text)});
    };
    // Counts, case-insensitively, how many of letter start at i.
    auto run = [&](std::size_t i, char letter) {
        std::size_t n = 0;
        while (i + n < s.size() && lowerAscii(s[i + n]) == letter)
            ++n;
        return n;
    };
    for (std::size_t i = 0; i < s.size();) {
        const char c = s[i];
        const char lc = lowerAscii(c);
        // An unclosed quote takes the rest of the section; end + 1 passes the closing quote or
        // ends the loop.
        if (c == '"') {
            const std::size_t close = s.find('"', i + 1);
            const std::size_t end = close == std::string_view::npos ? s.size() : close;
            literal(s.substr(i + 1, end - i - 1));
            i = end + 1;
            continue;
        }
        // A backslash shows the next character whole, an underscore one space and an asterisk
        // nothing; a marker with nothing after it fails the section.
        if (c == '\\' || c == '_' || c == '*') {
            if (i + 1 >= s.size())
                return false;
            const std::size_t n = utf8Length(s, i + 1);
            if (c == '\\')
                literal(s.substr(i + 1, n));
            else if (c == '_')
                literal(" "); // room the width of that character
            i += 1 + n;        // a fill character repeats to the cell's width: nothing in a text
            continue;
        }
        if (c == '[') {
            const std::size_t close = s.find(']', i + 1);
            if (close == std::string_view::npos)
                return false;
            const std::string_view inner = s.substr(i + 1, close - i - 1);
            i = close + 1;
            // For "[$-804]" the dash is at 0, so the symbol is empty, and 0x804 & 0x3FF is 0x004,
            // which marks Chinese.
            if (!inner.empty() && inner.front() == '$') {
                // [$symbol-locale]: the symbol is shown; a Chinese locale names months and days in Chinese.
                const std::size_t dash = inner.find('-');
                literal(inner.substr(1, dash == std::string_view::npos ? std::string_view::npos : dash - 1));
                if (dash != std::string_view::npos) {
                    // strtoul in base 16 parses the leading hex digits and gives 0 for none; only
                    // the low 16 bits are kept.
                    unsigned long id = std::strtoul(std::string(inner.substr(dash + 1)).c_str(), nullptr, 16);
                    id &= 0xFFFF;
                    if ((id & 0x3FF) == 0x04)
                        chinese = true; // zh-CN, zh-TW, zh-HK, zh-SG, zh-MO
                }
                continue;
            }
            const char first = inner.empty() ? 0 : lowerAscii(inner.front());
            bool counter = first == 'h' || first == 'm' || first == 's';
            for (char k : inner)
                counter = counter && lowerAscii(k) == first;
            // [hh] becomes an Elapsed token with what 'h' and count 2, so the value is padded to
            // two digits.
            if (counter) {
                out.push_back({Tok::Elapsed, first, int(inner.size()), {}});
                continue;
            }
            // A colour changes nothing in the text, so it is dropped.
            if (isColourName(inner))
                continue;
            return false; // a condition, a numeral system or something unknown
        }
        if (startsWithNoCase(s, i, "general")) {
            out.push_back({Tok::General, 0, 0, {}});
            i += 7;
            continue;
        }
        if (startsWithNoCase(s, i, "am/pm")) {
            // A lowercase first letter gives lowercase output; "Am/Pm" starts with 'A' and gives
            // "AM" or "PM".
            out.push_back({Tok::AmPm, c == 'a' ? 'a' : 'A', 0, {}});
            i += 5;
            continue;
        }
        if (startsWithNoCase(s, i, "a/p")) {
            out.push_back({Tok::AmPm, c == 'a' ? 'p' : 'P', 0, {}});
            i += 3;
            continue;
        }
        // In UTF-8 these are four 3-byte characters and a slash, 13 bytes.
        if (s.substr(i, 13) == "上午/下午") {
            out.push_back({Tok::AmPm, 'C', 0, {}});
            i += 13;
            continue;
        }
        switch (lc) {
        case '0':
        case '#':
        case '?':
            // what keeps the placeholder character, which decides what an unused position shows.
            out.push_back({Tok::Digit, c, 1, {}});
            ++i;
            continue;
        case '.':
            out.push_back({Tok::Point, 0, 0, {}});
            ++i;
            continue;
        case ',':
            out.push_back({Tok::Comma, 0, 0, {}});
            ++i;
            continue;
        case '%':
            // The Percent token scales the value by 100 and the literal shows the sign.
            out.push_back({Tok::Percent, 0, 0, {}});
            literal("%");
            ++i;
            continue;
        case 'y':
        case 'e': {
            // A lone e is an era year, always given count 4 so it shows four digits.
            if (lc == 'e' && i + 1 < s.size() && (s[i + 1] == '+' || s[i + 1] == '-'))
                return false; // scientific notation
            const std::size_t n = run(i, lc);
            out.push_back({Tok::Year, 0, lc == 'e' ? 4 : int(n), {}});
            i += n;
            continue;
        }
        case 'm': {
            const std::size_t n = run(i, 'm');
            // Three or more m letters are month names; m and mm stay Month until formatDate
            // decides on minutes.
            out.push_back({n >= 3 ? Tok::MonthName : Tok::Month, 0, int(n), {}});
            i += n;
            continue;
        }
        case 'd': {
            const std::size_t n = run(i, 'd');
            out.push_back({Tok::Day, 0, int(n), {}});
            i += n;
            continue;
        }
        case 'a': {
            const std::size_t n = run(i, 'a');
            // One or two a letters that are not am/pm or a/p are shown as text.
            if (n < 3) {
                literal(s.substr(i, n));
            } else {
                out.push_back({Tok::Weekday, 0, int(n), {}});
            }
            i += n;
            continue;
        }
        case 'h': {
            const std::size_t n = run(i, 'h');
            out.push_back({Tok::Hour, 0, int(n), {}});
            i += n;
            continue;
        }
        case 's': {
            const std::size_t n = run(i, 's');
            out.push_back({Tok::Second, 0, int(n), {}});
            i += n;
            continue;
        }
        case 'g':
        case 'b':
        case '/':
        case '@':
            // Only the slash gets past here; g, b and @ fail the section.
            if (lc != '/')
                return false; // era names, Buddhist years, a text placeholder
            out.push_back({Tok::Literal, '/', 0, "/"}); // a date's separator; in a number a fraction
            ++i;
            continue;
        default: {
            // Any other character goes in whole, so a multi-byte character is never split.
            const std::size_t n = utf8Length(s, i);
            literal(s.substr(i, n));
            i += n;
            continue;
        }
        }
    }
    return true;
}

bool isDateToken(Tok k)
{
    return k == Tok::Year || k == Tok::Month || k == Tok::MonthName || k == Tok::Day || k == Tok::Weekday
           || k == Tok::Hour || k == Tok::Minute || k == Tok::Second || k == Tok::AmPm || k == Tok::Elapsed;
}

// Pads with zeros to at least width, clamped to 1 to 20: (7, 2) gives "07", (123, 2) gives "123".
void appendNumber(std::string &out, long long v, int width)
{
    char buf[32];
    const int n = std::snprintf(buf, sizeof buf, "%0*lld", std::clamp(width, 1, 20), v);
    out.append(buf, std::size_t(std::max(n, 0)));
}

// Month tables are indexed by month - 1, day tables by a weekday from 0 (Sunday) to 6.
const char *const kMonthNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                   "July",    "August",   "September", "October", "November", "December"};
const char *const kChineseNumerals[] = {"一", "二", "三", "四", "五", "六", "七", "八", "九", "十", "十一", "十二"};
const char *const kDayNames[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
const char *const kChineseDays[] = {"日", "一", "二", "三", "四", "五", "六"};

// tokens is changed in place: Month becomes Minute where the neighbours say so, and a point with
// zeros after seconds becomes SubSecond.
QString formatDate(double serial, std::vector<Token> &tokens, bool chinese, bool date1904)
{
    const long long lastSerial = date1904 ? kLastSerial1900 - kDays1904After1900 : kLastSerial1900;
    if (!std::isfinite(serial) || serial < 0 || serial >= double(lastSerial + 1))
        return QString();
    // m or mm after an hour or before a second is minutes.
    int prev = -1;
    // prev is the last date token seen and the inner loop looks only at the next one: "h:mm",
    // "[h]:mm" and "mm:ss" give minutes, "m/d/yy" a month.
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (!isDateToken(tokens[i].kind))
            continue;
        if (tokens[i].kind == Tok::Month) {
            bool minutes = prev >= 0 && (tokens[std::size_t(prev)].kind == Tok::Hour
                                         || (tokens[std::size_t(prev)].kind == Tok::Elapsed && tokens[std::size_t(prev)].what == 'h'));
            for (std::size_t j = i + 1; j < tokens.size() && !minutes; ++j) {
                if (!isDateToken(tokens[j].kind))
                    continue;
                minutes = tokens[j].kind == Tok::Second || (tokens[j].kind == Tok::Elapsed && tokens[j].what == 's');
                break;
            }
            if (minutes)
                tokens[i].kind = Tok::Minute;
        }
        prev = int(i);
    }
    // Fractions of a second: a point and zeros right after the seconds; other digits are no date's.
    int subDigits = 0;
    // "ss.00" becomes SubSecond with count 2; "ss." with no zeros or with four or more fails, and
    // any other digit, General or Percent fails the whole date.
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (tokens[i].kind == Tok::Point && i > 0
            && (tokens[i - 1].kind == Tok::Second || (tokens[i - 1].kind == Tok::Elapsed && tokens[i - 1].what == 's'))) {
            std::size_t j = i + 1;
            while (j < tokens.size() && tokens[j].kind == Tok::Digit && tokens[j].what == '0')
                ++j;
            const int n = int(j - i - 1);
            if (n == 0 || n > 3)
                return QString();
            tokens[i] = {Tok::SubSecond, 0, n, {}};
            // The consumed zeros are erased so the loop goes on after the SubSecond token, which
            // stays at index i.
            tokens.erase(tokens.begin() + std::ptrdiff_t(i) + 1, tokens.begin() + std::ptrdiff_t(j));
            subDigits = n;
        } else if (tokens[i].kind == Tok::Digit || tokens[i].kind == Tok::General || tokens[i].kind == Tok::Percent) {
            return QString();
        }
    }
    bool twelveHour = false;
    // Any AmPm token anywhere makes every hour 12-hour.
    for (const Token &t : tokens)
        twelveHour = twelveHour || t.kind == Tok::AmPm;

    // scale is 10 to the subDigits: serial 0.5 with two digits gives total 4320000, seconds 43200
    // and fraction 0.
    long long scale = 1;
    for (int k = 0; k < subDigits; ++k)
        scale *= 10;
    // Rounded to what is shown, so 0.99999999 of a day shows as the next midnight.
    const long long total = std::llround(serial * double(kSecondsPerDay) * double(scale));
    const long long days = total / (kSecondsPerDay * scale);
    const long long inDay = total % (kSecondsPerDay * scale);
    // Checked again after rounding, which can carry the last day past the limit.
    if (days > lastSerial)
        return QString();
    const long long seconds = inDay / scale;
    const long long fraction = inDay % scale;
    long long year = 0;
    unsigned month = 0;
    unsigned day = 0;
    if (date1904) {
        civilFromDays(days - 24107, year, month, day);
    } else if (days == 0) {
        year = 1900, month = 1, day = 0;
    } else if (days == 60) {
        year = 1900, month = 2, day = 29;
    } else {
        civilFromDays(days - (days < 60 ? 25568 : 25569), year, month, day);
    }
    // Serial 61 (1900-03-01) gives (61 + 6) % 7 = 4, Thursday; in the 1904 system serial 0 gives
    // 5, Friday.
    const int weekday = int(date1904 ? (days + 5) % 7 : (days + 6) % 7); // 0 is Sunday
    const long long hour = seconds / 3600;
    const bool afternoon = hour >= 12;

    std::string out;
    for (const Token &t : tokens) {
        switch (t.kind) {
        case Tok::Literal:
            out += t.text;
            break;
        // "yy" shows the last two digits, so 2009 gives "09"; three or more letters show four.
        case Tok::Year:
            if (t.count <= 2)
                appendNumber(out, year % 100, 2);
            else
                appendNumber(out, year, 4);
            break;
        case Tok::Month:
            appendNumber(out, month, t.count);
            break;
        // For month 9: "mmm" gives "Sep", "mmmm" "September", "mmmmm" "S"; in Chinese "9月", "九月"
        // and "九".
        case Tok::MonthName:
            if (chinese) {
                if (t.count == 3)
                    appendNumber(out, month, 1), out += "月";
                else
                    out += kChineseNumerals[month - 1], out += t.count == 5 ? "" : "月";
            } else if (t.count == 5) {
                out += kMonthNames[month - 1][0];
            } else {
                out += t.count == 3 ? std::string(kMonthNames[month - 1], 3) : std::string(kMonthNames[month - 1]);
            }
            break;
        // d and dd show the day number; ddd and dddd the short and full weekday.
        case Tok::Day:
            if (t.count <= 2)
                appendNumber(out, day, t.count);
            else if (chinese)
                out += t.count == 3 ? "周" : "星期", out += kChineseDays[weekday];
            else
                out += t.count == 3 ? std::string(kDayNames[weekday], 3) : std::string(kDayNames[weekday]);
            break;
        // aaa and aaaa always give the Chinese weekday, whatever the locale.
        case Tok::Weekday:
            out += t.count == 3 ? "" : "星期";
            out += kChineseDays[weekday];
            break;
        // In 12-hour form 0 becomes 12 and 13 becomes 1; the width is capped at 2.
        case Tok::Hour: {
            long long h = hour;
            if (twelveHour)
                h = h % 12 == 0 ? 12 : h % 12;
            appendNumber(out, h, std::min(t.count, 2));
            break;
        }
        case Tok::Minute:
            appendNumber(out, seconds / 60 % 60, std::min(t.count, 2));
            break;
        case Tok::Second:
            appendNumber(out, seconds % 60, std::min(t.count, 2));
            break;
        case Tok::SubSecond:
            out += '.';
            appendNumber(out, fraction, t.count);
            break;
        case Tok::AmPm:
            switch (t.what) {
            case 'A': out += afternoon ? "PM" : "AM"; break;
            case 'a': out += afternoon ? "pm" : "am"; break;
            case 'P': out += afternoon ? "P" : "A"; break;
            case 'p': out += afternoon ? "p" : "a"; break;
            default: out += afternoon ? "下午" : "上午"; break;
            }
            break;
        // Counts from serial 0 including whole days, without wrapping: serial 1.25 gives 30 for
        // [h] and 1800 for [mm].
        case Tok::Elapsed: {
            const long long whole = days * kSecondsPerDay + seconds;
            const long long v = t.what == 'h' ? whole / 3600 : t.what == 'm' ? whole / 60 : whole;
            appendNumber(out, v, t.count);
            break;
        }
        default:
            break;
        }
    }
    return QString::fromUtf8(out.data(), qsizetype(out.size()));
}

// A non-negative number with a fixed count of decimals, as a spreadsheet rounds it: from its 15
// significant digits, half away from zero. intText is empty when the whole part is 0.
void fixedText(double value, int decimals, std::string &intText, std::string &fracText)
{
    // "%.14e" gives the value's first 15 significant digits; point is the exponent + 1, the digit
    // count before the decimal point, which is 0 or less below 1.
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.14e", value);
    std::string digits(1, buf[0]);
    digits.append(buf + 2, 14);
    const char *e = std::strchr(buf, 'e');
    int point = (e ? std::atoi(e + 1) : 0) + 1; // digits before the decimal point
    // keep is the count of digits kept; below zero the rounding position lies left of every digit,
    // so the result is zero: 0.004 with one decimal gives keep -1 and fracText "0".
    const long long keep = (long long)point + decimals;
    if (keep < 0) {
        digits.clear();
    } else if (keep < (long long)digits.size()) {
        // Half away from zero on the first dropped digit, carrying through nines: 9.995 with two
        // decimals reads as 999500000000000, rounds to 1000 with point 2, giving "10" and "00".
        const bool up = digits[std::size_t(keep)] >= '5';
        digits.resize(std::size_t(keep));
        if (up) {
            std::size_t k = digits.size();
            while (k > 0 && digits[k - 1] == '9')
                digits[--k] = '0';
            if (k == 0) {
                digits.insert(digits.begin(), '1');
                ++point;
            } else {
                ++digits[k - 1];
            }
        }
    }
    // Place the digits around the point.
    const long long want = (long long)point + decimals;
    // Zeros fill in when the 15 digits fall short of the places needed.
    if (want > (long long)digits.size())
        digits.append(std::size_t(want - (long long)digits.size()), '0');
    if (point > 0) {
        intText = digits.substr(0, std::size_t(point));
        fracText = digits.substr(std::size_t(point));
    } else {
        intText.clear();
        fracText = std::string(std::size_t(std::min<long long>(-(long long)point, decimals)), '0') + digits;
    }
    // Trims or pads fracText to exactly decimals characters.
    fracText.resize(std::size_t(decimals), '0');
    // Leading zeros go, so a whole part of 0 leaves intText empty.
    const std::size_t nonZero = intText.find_first_not_of('0');
    intText.erase(0, nonZero == std::string::npos ? intText.size() : nonZero);
}

QString formatPlainNumber(double value, bool negative, const std::vector<Token> &tokens)
{
    // Where the number's parts sit among the tokens.
    std::size_t point = tokens.size();
    int percent = 0;
    bool general = false;
    std::vector<std::size_t> digits;
    // The first Point is the decimal point; any later point is left unshown.
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        switch (tokens[i].kind) {
        case Tok::Digit:
            digits.push_back(i);
            break;
        case Tok::Point:
            if (point == tokens.size())
                point = i;
            break;
        case Tok::Percent:
            ++percent;
            break;
        case Tok::General:
            general = true;
            break;
        case Tok::Literal:
            // A slash after a digit placeholder means a fraction, which is not rendered; a slash
            // before any digit is just shown.
            if (tokens[i].what == '/' && !digits.empty())
                return QString(); // a fraction
            break;
        default:
            break;
        }
    }
    if (general && !digits.empty())
        return QString();
    std::vector<std::size_t> intDigits, fracDigits;
    for (std::size_t i : digits)
        (i < point ? intDigits : fracDigits).push_back(i);
    // Commas between integer placeholders group thousands; commas right after the last one
    // divide by a thousand each; any other comma is shown.
    bool grouping = false;
    int thousands = 0;
    std::vector<bool> shownComma(tokens.size(), false);
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (tokens[i].kind != Tok::Comma)
            continue;
        // "#,##0" groups thousands; "#,##0," divides 1234567 by 1000 and shows "1,235"; a comma
        // after the point is shown as it stands.
        if (!intDigits.empty() && i > intDigits.front() && i < intDigits.back()) {
            grouping = true;
        } else if (!intDigits.empty() && i > intDigits.back() && i < point) {
            bool trailing = true;
            for (std::size_t j = intDigits.back() + 1; j < i; ++j)
                trailing = trailing && tokens[j].kind == Tok::Comma;
            if (trailing)
                ++thousands;
            else
                shownComma[i] = true;
        } else {
            shownComma[i] = true;
        }
    }
    // "0.0%" turns 0.256 into 25.6 and shows "25.6%".
    for (int k = 0; k < percent; ++k)
        value *= 100;
    for (int k = 0; k < thousands; ++k)
        value /= 1000;

    std::string intText, fracText;
    if (general) {
        // value is non-negative here, since formatNumber flips the sign before calling.
        const QByteArray g = numberCellText(value, DateKind::None, false);
        intText = g.toStdString();
    } else if (!digits.empty()) {
        // At most 30 decimals are computed; placeholders past them show '0'.
        fixedText(value, std::min<int>(int(fracDigits.size()), 30), intText, fracText);
        // -0.001 under "0.00" rounds to zero and shows "0.00" without a sign.
        bool allZero = intText.empty() && fracText.find_first_not_of('0') == std::string::npos;
        if (allZero)
            negative = false; // nothing left to be negative
    }

    // What each integer placeholder shows, filled from the right; the first takes the digits left.
    std::vector<std::string> placed(tokens.size());
    if (!intDigits.empty()) {
        // width counts the placeholders from the first '0' on, so "#,##0" pads 0.4 (intText empty)
        // to "0"; the grouped text, like "1,234,567", all goes into the first placeholder.
        if (grouping) {
            std::size_t width = 0;
            for (std::size_t k = 0; k < intDigits.size(); ++k) {
                if (tokens[intDigits[k]].what == '0') {
                    width = intDigits.size() - k;
                    break;
                }
            }
            std::string d = intText;
            if (d.size() < width)
                d.insert(0, width - d.size(), '0');
            std::string grouped;
            for (std::size_t k = 0; k < d.size(); ++k) {
                if (k > 0 && (d.size() - k) % 3 == 0)
                    grouped += ',';
                grouped += d[k];
            }
            placed[intDigits.front()] = grouped;
        } else {
            std::size_t left = intText.size();
            for (std::size_t k = intDigits.size(); k-- > 0;) {
                const char kind = tokens[intDigits[k]].what;
                if (k == 0) {
                    if (left > 0)
                        placed[intDigits[k]] = intText.substr(0, left);
                    else
                        placed[intDigits[k]] = kind == '0' ? "0" : kind == '?' ? " " : "";
                } else if (left > 0) {
                    placed[intDigits[k]] = intText.substr(--left, 1);
                } else {
                    placed[intDigits[k]] = kind == '0' ? "0" : kind == '?' ? " " : "";
                }
            }
        }
    }
    // Decimals: trailing zeros under # vanish and under ? become spaces.
    bool trailing = true;
    for (std::size_t k = fracDigits.size(); k-- > 0;) {
        const char kind = tokens[fracDigits[k]].what;
        const char digit = k < fracText.size() ? fracText[k] : '0';
        if (trailing && digit == '0' && kind != '0') {
            placed[fracDigits[k]] = kind == '?' ? " " : "";
            continue;
        }
        trailing = false;
        placed[fracDigits[k]] = std::string(1, digit);
    }

    // The sign goes before everything, literals included: -5 under "$0" gives "-$5".
    std::string out = negative ? "-" : "";
    bool pointShown = false;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const Token &t = tokens[i];
        switch (t.kind) {
        case Tok::Literal:
            out += t.text;
            break;
        case Tok::Digit:
            out += placed[i];
            break;
        case Tok::Point:
            if (!pointShown)
                out += '.';
            pointShown = true;
            break;
        case Tok::Comma:
            if (shownComma[i])
                out += ',';
            break;
        case Tok::General:
            out += intText;
            break;
        default:
            break;
        }
    }
    return QString::fromUtf8(out.data(), qsizetype(out.size()));
}

} // namespace

QString formatNumber(double value, std::string_view code, bool date1904)
{
    if (!std::isfinite(value))
        return QString();
    const std::vector<std::string_view> parts = sections(code);
    // The fourth section is never chosen here.
    if (parts.size() > 4)
        return QString();
    // The first section shows positive numbers (and all, when alone), the second negative ones
    // without their sign, the third zero.
    std::string_view section = parts[0];
    // -5 under "0;(0)" gives "(5)", under "0.00" "-5.00"; 0 under "0;-0;\"zero\"" gives "zero".
    bool negative = false;
    if (value < 0) {
        if (parts.size() >= 2) {
            section = parts[1];
            value = -value;
        } else {
            negative = true;
            value = -value;
        }
    } else if (value == 0 && parts.size() >= 3) {
        section = parts[2];
    }
    std::vector<Token> tokens;
    bool chinese = false;
    // A section over 1024 bytes or one tokenize rejects gives an empty result.
    if (section.size() > 1024 || !tokenize(section, tokens, chinese))
        return QString();
    bool date = false;
    for (const Token &t : tokens)
        date = date || isDateToken(t.kind);
    if (date)
        return negative ? QString() : formatDate(value, tokens, chinese, date1904);
    return formatPlainNumber(value, negative, tokens);
}

} // namespace wb
