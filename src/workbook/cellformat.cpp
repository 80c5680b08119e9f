#include "cellformat.h"

#include "textrules.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace wb {

namespace {

char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

bool startsWithNoCase(std::string_view s, std::size_t at, std::string_view word)
{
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
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = doy - (153 * mp + 2) / 5 + 1;
    month = mp < 10 ? mp + 3 : mp - 9;
    year = (long long)yoe + era * 400 + (month <= 2 ? 1 : 0);
}

constexpr long long kSecondsPerDay = 86400;
constexpr long long kLastSerial1900 = 2958465; // 9999-12-31
constexpr long long kDays1904After1900 = 1462;

} // namespace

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

DateKind formatCodeKind(std::string_view code)
{
    bool date = false;
    bool time = false;
    bool elapsed = false;
    // 'm' means minutes right after an hour token or right before a seconds token, else months.
    char lastToken = 0;     // the last date/time letter seen: 'h', 's', 'd' (any date letter)
    bool pendingM = false;  // an 'm' group waiting for what follows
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
        if (c == '"') {
            const std::size_t close = code.find('"', i + 1);
            if (close == std::string_view::npos)
                break;
            i = close;
            continue;
        }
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
            bool counter = first == 'h' || first == 'm' || first == 's';
            for (char k : inner)
                counter = counter && lowerAscii(k) == first;
            if (counter) {
                settleM(true);
                time = true;
                elapsed = true;
                lastToken = first == 'h' ? 'h' : 's';
            }
            i = close;
            continue;
        }
        if (startsWithNoCase(code, i, "general")) {
            i += 6;
            continue;
        }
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
        case 'm': {
            std::size_t run = 1;
            while (i + run < code.size() && lowerAscii(code[i + run]) == 'm')
                ++run;
            i += run - 1;
            settleM(false); // an earlier 'm' not followed by seconds was a month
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

QByteArray dateTimeText(double serial, DateKind kind, bool date1904)
{
    if (kind == DateKind::None || !std::isfinite(serial) || serial < 0)
        return QByteArray();
    const long long lastSerial = date1904 ? kLastSerial1900 - kDays1904After1900 : kLastSerial1900;
    if (serial >= double(lastSerial + 1))
        return QByteArray();
    // Rounded to the second first, so 0.99999999 of a day shows as the next midnight.
    const long long total = std::llround(serial * double(kSecondsPerDay));
    const long long days = total / kSecondsPerDay;
    const long long seconds = total % kSecondsPerDay;
    if (days > lastSerial)
        return QByteArray();

    char buf[40];
    if (kind == DateKind::Duration) {
        const int n = std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld", total / 3600, total / 60 % 60, total % 60);
        return QByteArray(buf, n);
    }
    // A date cell shows its time of day whenever it has one, whether or not its format shows it:
    // the text is what the cell holds, not how the sheet chose to display it.
    const bool showDate = kind != DateKind::Time;
    const bool showTime = kind == DateKind::Time || seconds != 0;
    int n = 0;
    if (showDate) {
        long long year = 0;
        unsigned month = 0;
        unsigned day = 0;
        if (date1904) {
            civilFromDays(days - 24107, year, month, day); // day 0 is 1904-01-01
        } else if (days == 0) {
            year = 1900, month = 1, day = 0; // shown that way by spreadsheet programs
        } else if (days == 60) {
            year = 1900, month = 2, day = 29; // the 1900 system's fictitious leap day
        } else {
            civilFromDays(days - (days < 60 ? 25568 : 25569), year, month, day);
        }
        n = std::snprintf(buf, sizeof buf, "%04lld-%02u-%02u", year, month, day);
    }
    if (showTime) {
        n += std::snprintf(buf + n, sizeof buf - std::size_t(n), "%s%02lld:%02lld:%02lld", showDate ? " " : "",
                           seconds / 3600, seconds / 60 % 60, seconds % 60);
    }
    return QByteArray(buf, n);
}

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

} // namespace wb
