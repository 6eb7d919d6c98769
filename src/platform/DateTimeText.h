#pragma once
// The one reader and writer of dates and times as text, as the program and the
// server write them: "dd.mm.yyyy" (day and month of 1 or 2 digits; a year of 1
// or 2 digits is in the current century, no year is the current year),
// "hh:nn", "hh:nn:ss" or "hh:nn:ss.zzz", and a date and a time separated by
// blanks. Blanks around the text are ignored; anything else makes it unreadable.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <optional>
#include <string_view>

namespace DateTimeText {

// The current year, asked for only when the text needs it (no year, or one of
// 1 or 2 digits).
using CurrentYear = int (*)();
std::optional<QDate> parseDate(std::string_view text, CurrentYear currentYear);
std::optional<QTime> parseTime(std::string_view text);

// A date, or a date and a time. With timeAlone a time without a date is read
// too (the server writes times into date-time fields); its date is then null.
// A date alone has a null time.
struct TParts {
    QDate date;
    QTime time;
};
std::optional<TParts> parseDateTime(std::string_view text, CurrentYear currentYear, bool timeAlone);

// "dd.mm.yyyy", "hh:nn:ss", "dd.mm.yyyy hh:nn:ss".
QString formatDate(const QDate& d);
QString formatTime(const QTime& t);
QString formatDateTime(const QDateTime& dt);

} // namespace DateTimeText
