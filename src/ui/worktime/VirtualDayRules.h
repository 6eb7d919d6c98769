#pragma once
// The rules of virtual passages (service starts and stops) that do not need a
// window: which employee of a department gets one on a day and at what time,
// the time of an employee's single record, and the quick periods.
//
// Directions: 0 exit (end of the shift), 1 entry (start of the shift).
//
// A shift whose end is earlier than its start runs over midnight: its end is
// on the next day. So a 22:00-06:00 shift of 10 March ends on 11 March at
// 06:00, and a stop according to that shift is recorded then.
#include <QDate>
#include <QDateTime>
#include <QTime>
#include <optional>
#include <utility>

namespace VirtualDay {

inline constexpr int kExit = 0;
inline constexpr int kEntry = 1;

// One employee's shift on a day as the server reports it, with its flags:
// X1 the direction of the employee's last pass in the shift (1 entry, 0 exit,
// -1 none), X2 0 when a stop is already recorded for the shift, X3 the number
// of entries in the shift. known is false when the employee has no shift.
struct TShiftDay {
    bool known = false;
    QTime start, end;
    int x1 = -1, x2 = -1, x3 = 0;
};

// The end of the shift of day (on the next day when end is earlier than start).
QDateTime ShiftEnd(const QDate& day, const QTime& start, const QTime& end);

// The time a department record gets for this employee, or nothing when the
// employee does not qualify:
//  - exit: the shift is known, X1 is 1 (still in), X2 is not 0, and the
//    shift's end is not later than now; the time is that end;
//  - entry: the shift is known, X3 is 0 (no entry yet), X1 is not -1 (some
//    pass that day), and the shift's start is not later than now; the time is
//    that start.
std::optional<QDateTime> QualifyingTime(const TShiftDay& shift, const QDate& day, int direction,
                                        const QDateTime& now);

// The time of one employee's record: the day at the chosen time of day; by
// the shift and for an exit, a shift over midnight (start later than end)
// puts it on the next day.
QDateTime RecordTime(const QDate& day, const QTime& time, bool byShift, int direction, const QTime& shiftStart,
                     const QTime& shiftEnd);

// Quick periods: 0 this month (its first day to today), 1 the previous month
// (its first to its last day).
std::pair<QDate, QDate> QuickPeriod(int choice, const QDate& today);

} // namespace VirtualDay
