/*
 * Turns one employee's passes into dated working days. Compute sorts the passes by minute and
 * groups them into working days by the gaps between them. intervals then pairs each group's
 * entries and exits into records. Each day's kind comes from the calendar, and on a shift day the
 * shift becomes absolute minutes S and E on that date, against which aligning, rests, lateness,
 * earliness and overtime are measured. The figures land on the first and last complete intervals,
 * and the day's total goes on the last one.
 */
#include "WorkTime.h"

#include <QTime>
#include <algorithm>
#include <climits>
#include <cmath>

namespace WorkTime {

namespace {

// The longest gap an exit may have after the entry before it and still stay in the same working
// day. Every other pair of passes is cut by the shift-finish setting instead.
constexpr qint64 kMaxPresence = 1440; // minutes from an entry to its exit

// Minutes since the start of the Julian calendar: local wall-clock minutes, so
// that a day always has 1440 of them.
qint64 minuteOf(const QDateTime& t)
{
    // Only the hour and minute are read, so 08:05:59 and 08:05:00 give the same minute. Because
    // these are wall-clock minutes, a daylight-saving change does not add or remove an hour.
    return t.date().toJulianDay() * 1440 + t.time().hour() * 60 + t.time().minute();
}

qint64 dayStart(const QDate& d)
{
    // The first minute of a date on the same scale as minuteOf, so dayStart(d) + 480 is 08:00 of
    // d.
    return d.toJulianDay() * 1440;
}

qint64 overlap(qint64 a, qint64 b, qint64 c, qint64 d)
{
    // The length of the part shared by a..b and c..d, and 0 when they do not meet. For example,
    // 480..1020 against 720..780 gives 60.
    return std::max<qint64>(0, std::min(b, d) - std::max(a, c));
}

int weighted(qint64 minutes, double percent)
{
    // Each weighted part is rounded on its own to the nearest minute, with halves away from zero.
    // For example, 45 minutes at 150% is 67.5, so it gives 68.
    return int(std::llround(double(minutes) * percent / 100.0));
}

QString hhmm(int minuteOfDay)
{
    // Minute 750 gives "12:30". Values of 1440 or more wrap past midnight.
    return QTime(0, 0).addSecs(minuteOfDay * 60).toString(QStringLiteral("HH:mm"));
}

// An empty in or out marks a missing punch; record gathers what the client is shown for the
// interval.
struct TInterval {
    std::optional<qint64> in, out; // absolute minutes
    TRecord record;
};

// The passes of one working day as intervals in time order.
QList<TInterval> intervals(const QList<TPass>& day)
{
    QList<TInterval> out;
    const TPass* open = nullptr;
    auto close = [&](const TPass* entry, const TPass* exit) {
        TInterval i;
        if (entry) {
            i.in = minuteOf(entry->time);
            i.record.in = entry->time;
            i.record.virtualIn = entry->virtualPass;
        }
        if (exit) {
            i.out = minuteOf(exit->time);
            i.record.out = exit->time;
            i.record.virtualOut = exit->virtualPass;
        }
        out << i;
    };
    // An entry closes any entry still open as a record with no exit. An exit closes the open
    // entry, or stands alone with no entry when none is open. So entry, entry, exit gives one
    // record with only an in, then one complete record.
    for (const TPass& p : day) {
        if (p.entry) {
            if (open)
                close(open, nullptr);
            open = &p;
        } else {
            close(open, &p);
            open = nullptr;
        }
    }
    if (open)
        close(open, nullptr);
    return out;
}

enum class TKind { Free, Shift, RestDay, Holiday };

} // namespace

QString PlannedShiftName(const TCalendar& calendar, const QDate& day)
{
    // A date planned with 0, or not planned at all, gives an empty name. So does an ID with no
    // shift in the calendar, through a default shift.
    const qint64 id = calendar.plan.value(day, 0);
    return id > 0 ? calendar.shifts.value(id).name : QString();
}

QList<TDay> Compute(QList<TPass> passes, const TCalendar& calendar, const TOptions& options,
                    const QDate& from, const QDate& to)
{
    // stable_sort keeps passes of the same minute in their given order.
    std::stable_sort(passes.begin(), passes.end(),
                     [](const TPass& a, const TPass& b) { return minuteOf(a.time) < minuteOf(b.time); });
    // Working days: cut where the time from an exit (or an entry without its
    // exit) to the next entry is longer than the shift-finish setting; an
    // entry and its exit stay together unless a whole day lies between them.
    QList<QList<TPass>> groups;
    for (const TPass& p : passes) {
        bool cut = groups.isEmpty();
        if (!cut) {
            const TPass& prev = groups.last().last();
            const qint64 gap = minuteOf(p.time) - minuteOf(prev.time);
            // With shiftFinish 360, an entry at 22:00 and its exit at 06:10 are 490 apart, under
            // 1440, so they stay together. An entry at 14:00 after that exit is 470 later, over
            // 360, so it starts a new day.
            cut = (prev.entry && !p.entry) ? gap > kMaxPresence : gap > options.shiftFinish;
        }
        if (cut)
            groups.append(QList<TPass>());
        groups.last() << p;
    }

    QList<TDay> days;
    for (const QList<TPass>& group : groups) {
        TDay day;
        day.date = group.first().time.date();
        // Days are dated by their first pass and filtered only after grouping. So a night that
        // starts on the day before from is dropped whole, even when it ends inside the range.
        if (day.date < from || day.date > to)
            continue;
        day.shiftName = PlannedShiftName(calendar, day.date);
        QList<TInterval> list = intervals(group);

        // What kind of day this is, and its shift.
        TKind kind = TKind::Free;
        const TShift* shift = nullptr;
        std::optional<TSpan> span;
        // A holiday wins over the plan. A planned ID that is not 0 and has no shift in the
        // calendar leaves the day Free.
        if (calendar.holidays.contains(day.date)) {
            kind = TKind::Holiday;
        } else if (calendar.plan.contains(day.date)) {
            const qint64 id = calendar.plan.value(day.date);
            const auto it = calendar.shifts.constFind(id);
            if (id == 0) {
                kind = TKind::RestDay;
            } else if (it != calendar.shifts.cend()) {
                shift = &*it;
                // dayOfWeek is 1 for Monday, which matches days being Monday first.
                span = shift->days[day.date.dayOfWeek() - 1];
                kind = span ? TKind::Shift : TKind::RestDay;
            }
        }

        qint64 S = 0, E = 0;
        QList<std::pair<qint64, qint64>> rests; // absolute, inside S..E
        QList<QString> restTexts;
        if (kind == TKind::Shift) {
            S = dayStart(day.date) + span->start;
            E = dayStart(day.date) + span->end;
            // For a 22:00 to 06:00 shift on date d, S is d+1320 and E is d+360+1440 = d+1800.
            if (E <= S)
                E += 1440;
            for (const TSpan& r : shift->rests) {
                // In that night shift, a rest from 02:00 to 02:30 gives rs = d+120, which is
                // before S, so it moves to d+1560..d+1590. Each rest is then clipped to S..E and
                // dropped when nothing is left of it.
                qint64 rs = dayStart(day.date) + r.start, re = dayStart(day.date) + r.end;
                if (re <= rs)
                    re += 1440;
                if (rs < S) { // a rest after midnight in a night shift
                    rs += 1440;
                    re += 1440;
                }
                rs = std::max(rs, S);
                re = std::min(re, E);
                if (rs < re) {
                    rests.append({rs, re});
                    restTexts << hhmm(r.start) + QLatin1Char('-') + hhmm(r.end);
                }
            }
            for (TInterval& i : list) {
                if (options.alignStart && i.in && *i.in < S)
                    i.in = i.out ? std::min(S, std::max(*i.in, *i.out)) : S;
                if (options.alignEnd && i.out && *i.out > E)
                    i.out = i.in ? std::max(E, *i.in) : E;
            }
        }

        // Complete intervals carry the figures.
        QList<TInterval*> complete;
        for (TInterval& i : list)
            if (i.in && i.out) {
                // Minutes are taken after aligning. Records with a missing punch keep 0 and never
                // join complete.
                i.record.minutes = int(*i.out - *i.in);
                complete << &i;
            }

        int total = 0;
        // With no complete interval, the day's total stays 0 and no record gets any figures.
        if (!complete.isEmpty()) {
            TRecord& first = complete.first()->record;
            TRecord& last = complete.last()->record;
            switch (kind) {
            case TKind::Free:
                for (TInterval* i : complete)
                    total += i->record.minutes;
                break;
            case TKind::Holiday: {
                qint64 present = 0;
                for (TInterval* i : complete) {
                    i->record.holiday = i->record.minutes;
                    present += i->record.minutes;
                }
                // For example, 300 holiday minutes at 100% give 300 + 300 = 600.
                total = int(present) + weighted(present, options.holidayPercent);
                break;
            }
            case TKind::RestDay: {
                qint64 present = 0;
                for (TInterval* i : complete) {
                    i->record.restDay = i->record.minutes;
                    present += i->record.minutes;
                }
                // The shift's own percentage applies only to a shift that does not apply on that
                // weekday and counts rest-day work. Days planned as 0 have no shift and take the
                // request's percentage.
                const double percent = shift && shift->attribs.countRestDay ? shift->attribs.restDayPercent
                                                                             : options.restDayPercent;
                total = weighted(present, percent);
                break;
            }
            case TKind::Shift: {
                const TAttributes& a = shift->attribs;
                qint64 inside = 0, before = 0, after = 0, restTaken = 0;
                for (TInterval* i : complete) {
                    const qint64 in = *i->in, out = *i->out;
                    // Each complete interval is split into minutes inside S..E, before S and after
                    // E. The halved limits stand for open ends.
                    inside += overlap(in, out, S, E);
                    before += overlap(in, out, LLONG_MIN / 2, S);
                    after += overlap(in, out, E, LLONG_MAX / 2);
                    QStringList texts;
                    for (qsizetype r = 0; r < rests.size(); ++r) {
                        const qint64 o = overlap(in, out, rests.at(r).first, rests.at(r).second);
                        if (o > 0) {
                            i->record.restMinutes += int(o);
                            texts << restTexts.at(r);
                        }
                    }
                    i->record.restText = texts.join(QStringLiteral(", "));
                    restTaken += i->record.restMinutes;
                }
                qint64 worked = inside - restTaken;
                // For example, a 30-minute floating rest on a 14:00 to 22:00 shift, with presence
                // 14:00 to 17:00 and 17:20 to 22:00: away is 20, so 10 more minutes are taken.
                // Worked goes from 460 to 450, and the 10 minutes are added to the last record's
                // rest minutes.
                if (a.floatingRest > 0 && worked > 0) {
                    // Time away between S and E already was the rest.
                    qint64 away = 0;
                    for (qsizetype k = 1; k < complete.size(); ++k)
                        away += overlap(*complete.at(k - 1)->out, *complete.at(k)->in, S, E);
                    const qint64 take = std::min(worked, std::max<qint64>(0, a.floatingRest - away));
                    worked -= take;
                    last.restMinutes += int(take);
                }
                // Lateness and earliness follow the day's first entry and last exit,
                // also when they belong to a record with a missing punch.
                qint64 firstIn = *complete.first()->in, lastOut = *complete.last()->out;
                for (const TInterval& i : list) {
                    if (i.in)
                        firstIn = std::min(firstIn, *i.in);
                    if (i.out)
                        lastOut = std::max(lastOut, *i.out);
                }
                int fine = 0, arrival = 0, leaving = 0, overtime = 0, outside = 0;
                if (a.countLate && firstIn - S > a.lateAfter) {
                    // For example, with S at 08:00, 5 minutes of grace and a first entry at 08:12:
                    // late is 12, and at 100% the fine is 12. The cap at E keeps an entry after
                    // the shift's end to the shift's length.
                    first.late = int(std::min(firstIn, E) - S);
                    fine = weighted(first.late, a.latePercent);
                }
                if (a.countEarly && S - firstIn > a.earlyBefore)
                    arrival = int(std::min(S - firstIn, before));
                if (a.countEarly && E - lastOut > a.earlyBefore)
                    leaving = int(std::min(E - lastOut, E - S));
                if (a.countOvertime && after > a.overtimeAfter)
                    overtime = int(after);
                // Outside is the time before or after the shift that is neither early arrival nor
                // overtime. For example, 10 minutes after E with 15 allowed are not overtime, so
                // they count as outside.
                outside = int(before - arrival + after - overtime);
                first.early += arrival;
                last.early -= leaving;
                qint64 counted = worked;
                int extra = 0;
                if (options.outOfShift == 1) {
                    counted += outside;
                } else if (options.outOfShift == 2) {
                    overtime += outside;
                    extra = weighted(outside, options.overtimePercent);
                }
                last.overtime = overtime;
                total = int(counted);
                if (!options.visualOnly)
                    total += weighted(arrival, a.earlyPercent) +
                             weighted(overtime - (options.outOfShift == 2 ? outside : 0), a.overtimePercent) +
                             extra - fine;
                break;
            }
            }
            if (options.minusToZero && total < 0)
                total = 0;
            last.total = total;
        }
        day.total = total;
        // firstIn is the first record with an entry, even one without an exit, and lastOut is the
        // last exit in record order. span is set only when both exist.
        for (const TInterval& i : list) {
            if (i.in && !day.firstIn)
                day.firstIn = i.record.in;
            if (i.out)
                day.lastOut = i.record.out;
            day.records << i.record;
        }
        if (day.firstIn && day.lastOut)
            day.span = int(std::max<qint64>(0, minuteOf(*day.lastOut) - minuteOf(*day.firstIn)));
        days << day;
    }
    return days;
}

} // namespace WorkTime
