/*
 * Fills a controller time zone from a timezone_get answer. The zone header is read through a field
 * table whose entries change a field only when its key is present, then a 7-by-8 table of daily
 * intervals is read. Clear runs first, so dates default to today and every interval to inactive.
 * An unreadable header date or an incomplete day table switches the zone off but keeps what was
 * read. One reused zone is kept for the process.
 */
#include "model/TimeZone.h"

namespace {

// Added to a date's midnight, it gives the last millisecond of that day. It is the default end of
// a zone and of an interval whose stop does not parse.
const TDateTime kLastMsOfDay = ReadRules::EncodeTime(23, 59, 59, 999);

bool inRange(int day, int interval)
{
    // Matches the 7-by-8 array. Indexes are 1-based, so callers subtract one before indexing.
    return day >= 1 && day <= 7 && interval >= 1 && interval <= 8;
}

// A date or time of the zone header: only when present; a text that does not
// convert leaves the field and makes the zone inactive.
template <TDateTime TTimeZone::*Member, bool DatePartOnly>
void readWhen(TTimeZone& z, const JsonValue& v)
{
    if (v.isMissing())
        return;
    const auto d = ReadRules::ParseDateTime(v.utf8());
    if (!d) {
        z.Active = false;
        return;
    }
    // The template picks the target member at compile time. A header date keeps only its date
    // part, and a time keeps only its time of day.
    z.*Member = DatePartOnly ? ReadRules::DatePart(*d) : ReadRules::TimePart(*d);
}

const TFieldTable<TTimeZone>& zoneFields()
{
    using F = TFieldTable<TTimeZone>;
    static const F table{
        F::Custom("TZ_NUM",
                  [](TTimeZone& z, const JsonValue& v) {
                      // Checked so that an absent key leaves the number the zone already had
                      // instead of setting zero.
                      if (v.exists())
                          z.Num = quint8(ReadRules::Int32(v));
                  }),
        F::Custom("TZ_ACTIVE",
                  [](TTimeZone& z, const JsonValue& v) {
                      if (v.exists())
                          z.Active = ReadRules::Bool(v, TBoolKind::Positive);
                  }),
        F::Custom("TZ_RELAYOPEN",
                  [](TTimeZone& z, const JsonValue& v) {
                      if (v.exists())
                          z.OpenRelay = quint8(ReadRules::Int32(v));
                  }),
        F::Custom("TZ_STARTDATE", readWhen<&TTimeZone::StartDate, true>),
        F::Custom("TZ_STARTTIME", readWhen<&TTimeZone::StartTime, false>),
        F::Custom("TZ_STOPDATE", readWhen<&TTimeZone::StopDate, true>),
        F::Custom("TZ_STOPTIME", readWhen<&TTimeZone::StopTime, false>),
    };
    return table;
}

} // namespace

TTimeZone::TTimeZone()
{
    Clear();
}

void TTimeZone::Clear()
{
    // Resets only the dates and the day table; Num, OpenRelay and Active keep whatever they held.
    const TDateTime today = ReadRules::DatePart(ReadRules::Now());
    StartTime = today;
    StartDate = today;
    StopTime = today + kLastMsOfDay;
    StopDate = today + kLastMsOfDay;
    fZoneDayRecord = TZoneDayList{};
}

TZoneDayRecord TTimeZone::GetDay(int day, int interval) const
{
    if (!inRange(day, interval))
        return TZoneDayRecord();
    // Day 3, interval 2 reads element [2][1].
    return fZoneDayRecord[size_t(day - 1)][size_t(interval - 1)];
}

void TTimeZone::SetDay(int day, int interval, const TZoneDayRecord& record)
{
    if (inRange(day, interval))
        fZoneDayRecord[size_t(day - 1)][size_t(interval - 1)] = record;
}

int ReadTimeZoneAnswer(TTimeZone& zone, const JsonValue& zoneObject, const JsonValue& dayTable)
{
    zone.Clear();
    int result = 0;
    // An empty or non-object header leaves the result at 0, but the day table is still read.
    if (zoneObject.isObject() && zoneObject.size() > 0) {
        zoneFields().read(zone, zoneObject);
        result = 1;
    }
    const JsonValue days = dayTable.isObject() ? dayTable["DAYS"] : JsonValue();
    if (days.isMissing())
        return result;
    if (!days.isArray())
        return result; // ends the reading, Active unchanged
    // Fewer than seven days cannot fill the week, so the zone is switched off before any interval
    // is stored.
    if (days.size() < 7) {
        zone.Active = false;
        return result;
    }
    for (int d = 1; d <= 7; ++d) {
        const JsonValue intervals = days.at(d - 1);
        // Days beyond seven and intervals beyond eight are never looked at.
        if (!intervals.isArray() || intervals.size() < 8) {
            zone.Active = false;
            return result;
        }
        for (int i = 1; i <= 8; ++i) {
            const JsonValue e = intervals.at(i - 1);
            if (!e.isObject() || !e.contains("TZ_IACTIVE") || !e.contains("TZ_ISTART") ||
                !e.contains("TZ_ISTOP")) {
                // Intervals stored before this one stay in the table.
                zone.Active = false;
                return result;
            }
            TZoneDayRecord r;
            r.Active = ReadRules::Bool(e["TZ_IACTIVE"], TBoolKind::Positive);
            const auto start = ReadRules::ParseDateTime(e["TZ_ISTART"].utf8());
            const auto stop = ReadRules::ParseDateTime(e["TZ_ISTOP"].utf8());
            // An unparsable start means midnight and an unparsable stop means the end of the day,
            // so an interval with both unparsable covers the whole day.
            r.StartTimes = start ? ReadRules::TimePart(*start) : 0.0;
            r.EndTimes = stop ? ReadRules::TimePart(*stop) : kLastMsOfDay;
            zone.SetDay(d, i, r);
        }
    }
    return result;
}

TTimeZone& TimeZoneResult()
{
    // Shared by every caller; each ReadTimeZoneAnswer on it starts with Clear.
    static TTimeZone zone;
    return zone;
}
