/*
 * Parses dates and times with small hand-written scanners over trimmed text, and formats them with
 * fixed patterns in the C locale so that the output does not depend on the user's locale.
 * parseDateTime splits the text at the first blank and hands each side to parseDate and parseTime.
 * Those two read bounded runs of digits and check each separator in turn.
 */
#include "platform/DateTimeText.h"

#include <QLocale>

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// Reads 1..maxDigits decimal digits at pos; -1 when there is none.
int digits(std::string_view s, size_t& pos, int maxDigits, int* count = nullptr)
{
    int v = 0;
    int n = 0;
    // Stops at maxDigits even if more digits follow and leaves them for the caller's position
    // checks: "123" with maxDigits 2 gives 12 with pos at 2.
    while (pos < s.size() && n < maxDigits && s[pos] >= '0' && s[pos] <= '9') {
        v = v * 10 + (s[pos] - '0');
        ++pos;
        ++n;
    }
    if (count)
        *count = n;
    return n == 0 ? -1 : v;
}

} // namespace

namespace DateTimeText {

std::optional<QDate> parseDate(std::string_view text, CurrentYear currentYear)
{
    const std::string_view s = trimmed(text);
    size_t p = 0;
    const int d = digits(s, p, 2);
    if (d < 0 || p >= s.size() || s[p] != '.')
        return std::nullopt;
    ++p;
    const int m = digits(s, p, 2);
    if (m < 0)
        return std::nullopt;
    int y = 0;
    // Text that ends after the month, such as "5.3", takes the current year.
    if (p == s.size()) {
        y = currentYear();
    } else {
        if (s[p] != '.')
            return std::nullopt;
        ++p;
        int n = 0;
        y = digits(s, p, 4, &n);
        if (y < 0 || p != s.size())
            return std::nullopt;
        // A year of one or two digits is added to the current century as currentYear() / 100 * 100
        // + y. A year of three or four digits is taken as written.
        if (n <= 2)
            y += currentYear() / 100 * 100;
    }
    // Refuses year 0, which a year of "0000" would give.
    if (y < 1)
        return std::nullopt;
    const QDate date(y, m, d);
    // QDate refuses a day or month out of range, such as day 31 in month 2 or month 13.
    if (!date.isValid())
        return std::nullopt;
    return date;
}

std::optional<QTime> parseTime(std::string_view text)
{
    const std::string_view s = trimmed(text);
    size_t p = 0;
    const int h = digits(s, p, 2);
    if (h < 0 || p >= s.size() || s[p] != ':')
        return std::nullopt;
    ++p;
    const int n = digits(s, p, 2);
    if (n < 0)
        return std::nullopt;
    int sec = 0;
    int ms = 0;
    if (p < s.size()) {
        if (s[p] != ':')
            return std::nullopt;
        ++p;
        sec = digits(s, p, 2);
        if (sec < 0)
            return std::nullopt;
        if (p < s.size()) {
            if (s[p] != '.')
                return std::nullopt;
            ++p;
            int count = 0;
            ms = digits(s, p, 3, &count);
            if (ms < 0)
                return std::nullopt;
            // Scales the fraction to milliseconds: ".5" gives 500, ".05" gives 50 and ".123" stays
            // 123.
            for (; count < 3; ++count)
                ms *= 10;
        }
    }
    // The ranges are checked only after the whole text has been read, so "24:00" and "12:60" are
    // refused just like trailing junk.
    if (p != s.size() || h > 23 || n > 59 || sec > 59)
        return std::nullopt;
    return QTime(h, n, sec, ms);
}

std::optional<TParts> parseDateTime(std::string_view text, CurrentYear currentYear, bool timeAlone)
{
    const std::string_view s = trimmed(text);
    size_t blank = 0;
    // Finds the first blank. Everything after it goes to parseTime, whose own trimming absorbs any
    // extra blanks between the date and the time.
    while (blank < s.size() && !isBlank(s[blank]))
        ++blank;
    if (blank == s.size()) {
        // A single word containing a colon is a time; without timeAlone it is refused rather than
        // read as a date.
        if (s.find(':') != std::string_view::npos) {
            if (!timeAlone)
                return std::nullopt;
            const auto t = parseTime(s);
            return t ? std::optional<TParts>(TParts{QDate(), *t}) : std::nullopt;
        }
        const auto d = parseDate(s, currentYear);
        return d ? std::optional<TParts>(TParts{*d, QTime()}) : std::nullopt;
    }
    const auto d = parseDate(s.substr(0, blank), currentYear);
    if (!d)
        return std::nullopt;
    const auto t = parseTime(s.substr(blank + 1));
    if (!t)
        return std::nullopt;
    return TParts{*d, *t};
}

QString formatDate(const QDate& d)
{
    // QLocale::c() keeps the digits and the pattern independent of the system locale.
    return QLocale::c().toString(d, QStringLiteral("dd.MM.yyyy"));
}

QString formatTime(const QTime& t)
{
    return QLocale::c().toString(t, QStringLiteral("HH:mm:ss"));
}

QString formatDateTime(const QDateTime& dt)
{
    return QLocale::c().toString(dt, QStringLiteral("dd.MM.yyyy HH:mm:ss"));
}

} // namespace DateTimeText
