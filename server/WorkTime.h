#pragma once
// The work-time computation of the stand-in server: from one employee's card
// passes, shifts, day plans and holidays to the records of the work-time
// answer. No database here; WorkTimeStore reads what this needs.
//
// All figures are whole minutes; pass times are taken to the minute (seconds
// dropped). The rules:
//
// Working days. The passes, in time order, are cut into working days: an
// entry more than the shift-finish setting after the pass before it starts a
// new day (an exit stays with its entry unless a whole day lies between).
// A day is dated by its first pass, so a night shift stays one day. Inside a
// day an entry followed by an exit is one presence interval; an entry with no
// exit before the next entry, and an exit with no entry before it, are
// records with a missing punch: they count no minutes.
//
// Kind of day, by its date:
//  - a checked holiday: every present minute is holiday work, counted with the
//    holiday percentage as supplement (total = minutes * (100 + %) / 100);
//  - planned with a shift that applies on that weekday: a shift day (below);
//  - planned as not working (shift 0), or with a shift that does not apply on
//    that weekday: a rest day; every present minute is rest-day work, counted
//    with the shift's rest-day percentage when it counts rest-day work, else
//    with the rest-day percentage of the request;
//  - not planned at all: every present minute counts once, with no rules.
//
// Shift day, shift from S to E (E on the next day when it is not after S):
//  - aligning the entry moves entries before S to S, aligning the exit moves
//    exits after E to E;
//  - worked = present minutes inside S..E less those inside the shift's rests;
//    a floating rest of N minutes takes N less the time away between S and E
//    (never below 0);
//  - late (when counted): the first entry more than the allowed minutes after
//    S: late = entry - S; the total loses late * late% / 100 (a fine); the first
//    entry and the last exit of the day count also when their punch is missing;
//  - early (when counted, signed): + minutes present before S when the first
//    entry is more than the allowed minutes before S, counted with early% /
//    100; - minutes between the last exit and E when that is more than the
//    allowed minutes (shown only: those minutes are already missing);
//  - overtime (when counted): present minutes after E, when more than the
//    allowed minutes, counted with overtime% / 100;
//  - present minutes outside S..E that are neither early nor overtime follow
//    the out-of-shift setting: 0 not counted, 1 counted as worked, 2 overtime
//    counted with the overtime percentage of the request;
//  - "visual only": late, early and overtime (also out-of-shift overtime) are
//    shown but do not change the total.
// Weighted parts are rounded to whole minutes each. A negative total becomes
// 0 when the request asks so.
//
// Placement on the records (the client sums records and treats a record with
// a non-zero total as the end of a day): figures go only on complete
// intervals. Late and the arrival part of early on the day's first complete
// interval; overtime, the departure part of early, the floating rest and the
// day's total on its last complete interval; rest minutes on each interval
// that overlaps a rest; rest-day and holiday minutes on each interval.
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <array>
#include <optional>

namespace WorkTime {

// Minutes of the day, 0 to 1439; an end not after its start is on the next day.
struct TSpan {
    int start = 0;
    int end = 0;
    bool operator==(const TSpan&) const = default;
};

struct TAttributes {
    bool countLate = false;
    int lateAfter = 0;       // minutes of grace after the start
    double latePercent = 0;  // fine per late minute
    bool countEarly = false;
    int earlyBefore = 0;
    double earlyPercent = 0;
    bool countOvertime = false;
    int overtimeAfter = 0;
    double overtimePercent = 0;
    bool countRestDay = false;
    double restDayPercent = 0;
    int floatingRest = 0; // minutes; 0 none
};

struct TShift {
    qint64 id = 0;
    QString name;
    std::array<std::optional<TSpan>, 7> days; // Monday first; empty: does not apply
    QList<TSpan> rests;
    TAttributes attribs;
};

struct TPass {
    QDateTime time;
    bool entry = true;
    bool virtualPass = false; // entered by hand (official start or end of the day)
};

struct TOptions {
    int shiftFinish = 360; // minutes between passes that end a working day
    bool alignStart = false;
    bool alignEnd = false;
    bool minusToZero = false;
    bool visualOnly = false;
    int outOfShift = 0;            // 0 not counted, 1 as worked, 2 as overtime
    double overtimePercent = 100;  // out-of-shift overtime
    double restDayPercent = 100;   // rest days without a shift rule
    double holidayPercent = 0;     // supplement on holidays
};

// What is planned for one employee.
struct TCalendar {
    QHash<QDate, qint64> plan;      // day -> shift ID, 0 not working
    QHash<qint64, TShift> shifts;   // by ID
    QSet<QDate> holidays;           // checked holidays only
};

struct TRecord {
    std::optional<QDateTime> in, out; // empty: missing punch
    bool virtualIn = false, virtualOut = false;
    int minutes = 0;     // present minutes of the interval (after aligning)
    int restMinutes = 0;
    QString restText;    // the rests it overlaps, "hh:mm-hh:mm" joined by ", "
    int early = 0, late = 0, overtime = 0, restDay = 0, holiday = 0;
    int total = 0;       // the day's total on its last complete interval, else 0
};

struct TDay {
    QDate date;
    QString shiftName; // the planned shift of the date; empty when none
    QList<TRecord> records;
    int total = 0;
    std::optional<QDateTime> firstIn, lastOut;
    int span = 0; // minutes from the first entry to the last exit; 0 when one is missing
};

// The working days of one employee's passes (any order), dated from..to.
QList<TDay> Compute(QList<TPass> passes, const TCalendar& calendar, const TOptions& options,
                    const QDate& from, const QDate& to);

// The planned shift name of a day ("" when none or not working).
QString PlannedShiftName(const TCalendar& calendar, const QDate& day);

} // namespace WorkTime
