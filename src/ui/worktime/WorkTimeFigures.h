#pragma once
// The figures of the work-time report that the client derives itself from the
// server's four tables, as plain functions without widgets:
//   - the minutes and hours texts of every view (FormatMinutes);
//   - the rows of the summary, daily, detailed, second-layout and
//     first-in/last-out views, with their per-day and per-employee sums and
//     cell colours;
//   - the unspecified-working-time columns (days worked, overtime hours);
//   - the shift-finish setting as the 16-bit count of minutes it travels as;
//   - the overtime and rest-day percentages of the percent file;
//   - the split of a "dd.mm.yyyy hh:nn:ss" text into date and time.
//
// Every row is a list of cell texts with an optional background and text
// colour per cell, and a kind (a record row or an employee's total row).
#include "model/WorkTimeAdvanced.h"

#include <QColor>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

namespace WorkTime {

// Minutes as shown: empty for 0 unless force; in minutes mode the plain
// number; otherwise hours and minutes with the sign in front (125 "2:05",
// -61 "-1:01", -30 "-0:30").
QString FormatMinutes(qint64 value, bool minutesMode, bool force);

// A colour written 0x00BBGGRR (blue, green, red bytes).
QColor BgrColor(quint32 bgr);

// The colours of the views.
namespace Colour {
inline constexpr quint32 Red = 0x0000FF;
inline constexpr quint32 White = 0xFFFFFF;
inline constexpr quint32 Black = 0x000000;
inline constexpr quint32 Yellow = 0x00FFFF;
inline constexpr quint32 SteelBlue = 0xC0A040;   // an employee's total row
inline constexpr quint32 MoneyGreen = 0xC0DCC0;  // a row with an entry
inline constexpr quint32 SkyBlue = 0xF0CAA6;     // a row that closes a day
inline constexpr quint32 RestGreen = 0xBBFFBB;   // a rest interval
inline constexpr quint32 EarlyBlue = 0xFF5151;
inline constexpr quint32 Orange = 0x0080FF;      // overtime; first-in/last-out totals
inline constexpr quint32 RestDay = 0x666677;
inline constexpr quint32 Holiday = 0x666699;
} // namespace Colour

enum class RowKind { Record, Total };

struct Row {
    QStringList cells;
    QList<QColor> background; // per cell; invalid: the grid's own
    QList<QColor> foreground; // per cell; invalid: the grid's own
    QList<qint64> sortValue;  // per cell; minutes where a cell shows minutes, else unused
    RowKind kind = RowKind::Record;
    quint32 userId = 0;

    explicit Row(int columns = 0);
    void set(int column, const QString& text, std::optional<qint64> minutes = std::nullopt);
    void paint(int column, quint32 bgr) { background[column] = BgrColor(bgr); }
    void paintText(int column, quint32 bgr) { foreground[column] = BgrColor(bgr); }
    void paintAll(quint32 bgr);
    bool hasSortValue(int column) const;
};
using Rows = std::vector<Row>;

// --- Summary view ---------------------------------------------------------------------------
// Columns: screen name, employee, minutes, hours as received, and with rate
// the hourly rate ("%0.2f").
namespace CommonCol {
enum { ScreenName, Employee, Minutes, Hours, Rate, Count };
}
Rows CommonRows(const std::vector<const TWorkTimeAdvanced_Common*>& list, bool withRate);

// --- Daily view -----------------------------------------------------------------------------
struct DailyOptions {
    QDate from;               // the period that was asked for
    QDate to;
    bool minutesMode = false;
    bool personalNumber = false; // "ЕГН"
    bool card = false;           // "Карта ID"
    bool contract = false;       // "Договор номер"
    bool shifts = false;         // a shift column after each day
};
// The days of a period, from to to (none when to is before from).
QList<QDate> PeriodDays(const QDate& from, const QDate& to);
// The daily view's column captions for the options (without the two
// unspecified-time columns).
QStringList DailyHeaders(const DailyOptions& o);
// Column of the first day, and of the total ("Всичко").
int DailyFirstDayColumn(const DailyOptions& o);
int DailyTotalColumn(const DailyOptions& o);
// One row per record; day cells with force, red when negative and white
// otherwise; a record with fewer days than the period leaves the rest empty.
Rows DailyRows(const std::vector<const TWorkTimeAdvanced_Daily*>& list, const DailyOptions& o);

// The unspecified-working-time figures of one employee's day values.
// Per day: days = the days with d >= low; hours = the sum over days with
// d > high of (d - high) / 60, each truncated. In total: days = the days with
// d > 0, S their sum; hours = (S - days * 480) / 60 truncated when S is larger,
// else 0 (480 is fixed there).
struct Unspecified {
    int days = 0;
    qint64 hours = 0;
    bool operator==(const Unspecified&) const = default;
};
Unspecified UnspecifiedFigures(const TMinsArray& days, int low, int high, bool perDay);

// --- Detailed view --------------------------------------------------------------------------
namespace DetailCol {
enum { No, ScreenName, Employee, In, Out, Minutes, RestInterval, RestTotal, Late, Early, Overtime, RestDay,
       Holiday, FinalTotal, Count };
}
Rows DetailRows(const std::vector<const TWorkTimeAdvanced_Detail*>& list, bool minutesMode);

// --- Second layout --------------------------------------------------------------------------
namespace Ver2Col {
enum { ScreenName, Employee, Department, In, Out, Shift, Hours, Overtime, Total, Count };
}
Rows Ver2Rows(const std::vector<const TWorkTimeAdvanced_Detail*>& list);
// The overtime of a record in the second layout: overtime plus early minutes, 0 when negative.
qint64 OvertimePlus(const TWorkTimeAdvanced_Detail& d);

// --- First entry, last exit -----------------------------------------------------------------
namespace FiloCol {
enum { ScreenName, Employee, In, Out, Minutes, Hours, Count };
}
Rows FiloRows(const std::vector<const TWorkTimeAdvanced_FILO*>& list);

// --- Settings -------------------------------------------------------------------------------
// The shift-finish number travels as an unsigned 16-bit count of minutes:
// at most 1092 hours or 65535 minutes (unit 0 hours, 1 minutes).
inline constexpr int kMaxShiftFinishMinutes = 65535;
int MaxShiftFinishAmount(int unitIndex);
// The stored setting made valid: a non-positive amount becomes 6, an unknown
// unit hours, an amount above the unit's limit the limit.
std::pair<int, int> ValidShiftFinish(qint64 amount, qint64 unitIndex);
quint16 ShiftFinishMinutes(int amount, int unitIndex);

// The overtime and rest-day percentages: lines 1 and 2 of the file as
// decimal integers, 100 for a missing or non-numeric line. A missing file is
// created empty.
std::pair<int, int> ReadPercentages(const QString& fileName);

// A date-time text of the server split for the printed table: the date
// before the first blank and the time after it ("14.12.2026 08:00:05" gives
// "14.12.2026" and "08:00:05"); a text without a blank stays whole in the date.
std::pair<QString, QString> SplitDateTime(const QString& text);

// The IDs of the ticked employees joined by "," (IDs of 0 left out).
QString JoinIds(const QList<quint32>& ids);

} // namespace WorkTime
