/*
 * Stateless date and time rules: each function works only from its arguments, with now and today
 * passed in by the caller.
 */
#include "ui/worktime/VirtualDayRules.h"

namespace VirtualDay {

QDateTime ShiftEnd(const QDate& day, const QTime& start, const QTime& end)
{
    QDateTime t(day, end);
    // Equal start and end stay on the same day; only a strictly earlier end moves to the next day.
    if (end < start)
        t = t.addDays(1);
    return t;
}

std::optional<QDateTime> QualifyingTime(const TShiftDay& shift, const QDate& day, int direction,
                                        const QDateTime& now)
{
    if (!shift.known || !shift.start.isValid() || !shift.end.isValid() || !day.isValid())
        return std::nullopt;
    if (direction == kExit) {
        if (shift.x1 != 1 || shift.x2 == 0)
            return std::nullopt;
        const QDateTime end = ShiftEnd(day, shift.start, shift.end);
        if (end > now)
            return std::nullopt;
        return end;
    }
    // Any direction other than kExit is handled as entry.
    if (shift.x3 != 0 || shift.x1 == -1)
        return std::nullopt;
    const QDateTime start(day, shift.start);
    if (start > now)
        return std::nullopt;
    return start;
}

QDateTime RecordTime(const QDate& day, const QTime& time, bool byShift, int direction, const QTime& shiftStart,
                     const QTime& shiftEnd)
{
    QDateTime t(day, time);
    if (byShift && direction == kExit && shiftStart.isValid() && shiftEnd.isValid() && shiftStart > shiftEnd)
        t = t.addDays(1);
    return t;
}

std::pair<QDate, QDate> QuickPeriod(int choice, const QDate& today)
{
    const QDate first(today.year(), today.month(), 1);
    // Any choice other than 1 gives this month. The previous month runs from its first day to the
    // day before this month's first.
    if (choice == 1) {
        const QDate previous = first.addMonths(-1);
        return {previous, first.addDays(-1)};
    }
    return {first, today};
}

} // namespace VirtualDay
