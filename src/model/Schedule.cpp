/*
 * Reads shifts, their rest intervals, weekday entries and accounting attributes from JSON through
 * static field tables, and writes them back with TJsonWriter. TTimeRange holds the start and end
 * shared by the three timed types; each writeJson opens an object, writes its own keys, then calls
 * writeTimes, so the times always come last. TSchedule owns its attributes, rests and weekdays and
 * writes them nested in that order. Program-wide lists of shifts and rest intervals live here, and
 * FindScheduleIndex searches the shift list by ID.
 */
#include "model/Schedule.h"

#include "wire/JsonWriter.h"

#include <QLocale>
#include <cmath>

TDateTime EndOfDayTime()
{
    // The last millisecond of the day as a day fraction, just under 1.
    return ReadRules::EncodeTime(23, 59, 59, 999);
}

QByteArray JsonNumber(double v)
{
    // Zero is tested on its own so that -0.0, which compares equal to 0, prints as 0 and not as
    // -0; NaN and infinities have no JSON form.
    if (!std::isfinite(v) || v == 0)
        return QByteArrayLiteral("0");
    // Fixed notation with the fewest digits that read back to the same double, so 1e-7 becomes
    // 0.0000001 and not an exponent form.
    return QByteArray::number(v, 'f', QLocale::FloatingPointShortest);
}

void TTimeRange::writeTimes(TJsonWriter& w) const
{
    w.rawField("STARTTIME", JsonNumber(fSTARTTIME));
    w.rawField("ENDTIME", JsonNumber(fENDTIME));
}

// --- TRestInterval -------------------------------------------------------------

TRestInterval::TRestInterval(const JsonValue& js)
{
    using F = TFieldTable<TRestInterval>;
    // Pointers to the protected base members, converted to pointers to TRestInterval members so
    // this class's field table can take them.
    constexpr TDateTime TRestInterval::*kStart = &TRestInterval::fSTARTTIME;
    constexpr TDateTime TRestInterval::*kEnd = &TRestInterval::fENDTIME;
    // STARTTIME falls back to 00:00 and ENDTIME to EndOfDayTime(), so a range given without its
    // ends covers the whole day.
    static const F table{
        F::Date("STARTTIME", kStart, TDateKind::Time, TDateMode::Strict, 0.0),
        F::Date("ENDTIME", kEnd, TDateKind::Time, TDateMode::Strict,
                EndOfDayTime()),
        F::Int32("ID_SCHEDULE", &TRestInterval::fID_Schedule),
        F::Int32("AUTO_CALC", &TRestInterval::fAUTOCALC, 1, 1),
    };
    table.read(*this, js);
}

// Times are kept as given; unlike the TSchedule constructor, no date part is stripped.
TRestInterval::TRestInterval(quint32 id, TDateTime st, TDateTime et, quint32 ac)
    : TTimeRange(st, et), fID_Schedule(id), fAUTOCALC(ac)
{
}

void TRestInterval::writeJson(TJsonWriter& w) const
{
    w.beginObject();
    // The written keys ID_Schedule and AUTOCALC are spelled differently from the ID_SCHEDULE and
    // AUTO_CALC keys read above.
    w.field("ID_Schedule", fID_Schedule);
    w.field("AUTOCALC", fAUTOCALC);
    writeTimes(w);
    w.endObject();
}

// --- TScheduleWeekday ------------------------------------------------------------

TScheduleWeekday::TScheduleWeekday(const JsonValue& js)
{
    using F = TFieldTable<TScheduleWeekday>;
    constexpr TDateTime TScheduleWeekday::*kStart = &TScheduleWeekday::fSTARTTIME;
    constexpr TDateTime TScheduleWeekday::*kEnd = &TScheduleWeekday::fENDTIME;
    static const F table{
        F::Date("STARTTIME", kStart, TDateKind::Time, TDateMode::Default,
                0.0, 0.0),
        F::Date("ENDTIME", kEnd, TDateKind::Time, TDateMode::Default,
                EndOfDayTime(), 0.0),
        F::Int32("ID_SCHEDULE", &TScheduleWeekday::fID_Schedule),
        // The day picks a row of a seven-row grid: only 1..7 are kept.
        F::Custom("ID_DAY",
                  [](TScheduleWeekday& d, const JsonValue& v) {
                      // BoundedDay maps the read value into 0..7: 7 stays 7 and DayRow() gives 6,
                      // while 8 or -2 become 0 and DayRow() gives -1.
                      d.fID_DAY = BoundedDay(ReadRules::Int64(v, 1, 0));
                  }),
    };
    table.read(*this, js);
}

TScheduleWeekday::TScheduleWeekday(quint32 id_schedule_, quint32 id_day_, TDateTime st,
                                   TDateTime et)
    : TTimeRange(st, et), fID_Schedule(id_schedule_), fID_DAY(BoundedDay(id_day_))
{
}

void TScheduleWeekday::writeJson(TJsonWriter& w) const
{
    w.beginObject();
    w.field("ID_Schedule", fID_Schedule);
    // A day that was out of range is written back as 0.
    w.field("ID_DAY", fID_DAY);
    writeTimes(w);
    w.endObject();
}

// --- TScheduleAttrib -------------------------------------------------------------

TScheduleAttrib::TScheduleAttrib(const JsonValue& js)
{
    using F = TFieldTable<TScheduleAttrib>;
    using A = TScheduleAttrib;
    static const F table{
        F::Int64("CHK_LATE", &A::CHK_LATE),
        F::Int64("SE_LATE", &A::SE_LATE),
        F::Real("E_LATE", &A::E_LATE),
        F::Int64("CHK_OT", &A::CHK_OT),
        F::Int64("SE_OT", &A::SE_OT),
        F::Int64("CHK_FLOATING_REST", &A::CHK_FLOATING_REST),
        F::Int64("SE_FLOATING_REST", &A::SE_FLOATING_REST),
        F::Real("E_OT", &A::E_OT),
        F::Int64("CHK_EARLY", &A::CHK_EARLY),
        F::Int64("SE_EARLY", &A::SE_EARLY),
        F::Real("E_EARLY", &A::E_EARLY),
        F::Int64("CHK_WORKRESTDAY", &A::CHK_WORKRESTDAY),
        F::Int64("INT_BOUND", &A::INT_BOUND),
        F::Int64("INT_BOUND_MIN", &A::INT_BOUND_MIN),
        F::Real("E_WORKRESTDAY", &A::E_WORKRESTDAY),
    };
    table.read(*this, js);
}

// Fixed key order, different from the read order: CHK flags, percentages, INT_BOUND values, then
// SE values; percentages go through JsonNumber, so 12.5 stays 12.5 and NaN becomes 0.
void TScheduleAttrib::writeJson(TJsonWriter& w) const
{
    w.beginObject();
    w.field("CHK_EARLY", CHK_EARLY);
    w.field("CHK_LATE", CHK_LATE);
    w.field("CHK_OT", CHK_OT);
    w.field("CHK_FLOATING_REST", CHK_FLOATING_REST);
    w.field("CHK_WORKRESTDAY", CHK_WORKRESTDAY);
    w.rawField("E_EARLY", JsonNumber(E_EARLY));
    w.rawField("E_LATE", JsonNumber(E_LATE));
    w.rawField("E_OT", JsonNumber(E_OT));
    w.rawField("E_WORKRESTDAY", JsonNumber(E_WORKRESTDAY));
    w.field("INT_BOUND", INT_BOUND);
    w.field("INT_BOUND_MIN", INT_BOUND_MIN);
    w.field("SE_EARLY", SE_EARLY);
    w.field("SE_LATE", SE_LATE);
    w.field("SE_OT", SE_OT);
    w.field("SE_FLOATING_REST", SE_FLOATING_REST);
    w.endObject();
}

QString TScheduleAttrib::ToJsonString() const
{
    TJsonWriter w(320);
    writeJson(w);
    return w.takeString();
}

// --- TSchedule -------------------------------------------------------------------

TSchedule::TSchedule(const JsonValue& js)
{
    using F = TFieldTable<TSchedule>;
    constexpr TDateTime TSchedule::*kStart = &TSchedule::fSTARTTIME;
    constexpr TDateTime TSchedule::*kEnd = &TSchedule::fENDTIME;
    static const F table{
        F::Date("STARTTIME", kStart, TDateKind::Time, TDateMode::Strict, 0.0),
        F::Date("ENDTIME", kEnd, TDateKind::Time, TDateMode::Strict,
                EndOfDayTime()),
        F::Int32("ID", &TSchedule::fID),
        F::Text("NAME", &TSchedule::fName),
        F::Custom("ATTRIBS",
                  [](TSchedule& s, const JsonValue& v) {
                      // A null or absent ATTRIBS leaves fAttribs null, which writeJson writes back
                      // as null.
                      if (v.isObject())
                          s.fAttribs = std::make_unique<TScheduleAttrib>(v);
                  }),
        F::Custom("RESTS",
                  [](TSchedule& s, const JsonValue& v) {
                      // Elements are appended to fRest, which starts empty in a new object, so
                      // only this JSON's rests end up in it; a non-array RESTS leaves none.
                      if (!v.isArray())
                          return;
                      for (const JsonValue e : v)
                          if (e.isObject())
                              s.fRest.append(std::make_unique<TRestInterval>(e));
                  }),
        F::Custom("WEEKDAYS",
                  [](TSchedule& s, const JsonValue& v) {
                      if (!v.isArray())
                          return;
                      for (const JsonValue e : v)
                          if (e.isObject())
                              s.fWeekdays.append(std::make_unique<TScheduleWeekday>(e));
                  }),
    };
    table.read(*this, js);
}

// TimePart keeps only the time of day, so a start of 45000.25 (some date at 06:00) is stored as
// 0.25.
TSchedule::TSchedule(quint32 ID_, const QString& name_, std::unique_ptr<TScheduleAttrib> attr,
                     TDateTime st, TDateTime et)
    : TTimeRange(ReadRules::TimePart(st), ReadRules::TimePart(et)),
      fName(name_),
      fID(ID_),
      fAttribs(std::move(attr))
{
}

void TSchedule::AddRest(std::unique_ptr<TRestInterval> rest)
{
    // Ownership moves into the shift; the caller's pointer is null afterwards, and a null argument
    // is stored as it is.
    fRest.append(std::move(rest));
}

void TSchedule::AddWeekday(std::unique_ptr<TScheduleWeekday> weekday)
{
    fWeekdays.append(std::move(weekday));
}

void TSchedule::writeJson(TJsonWriter& w) const
{
    w.beginObject();
    w.field("NAME", fName);
    w.field("ID", fID);
    // The key goes out first, then either the nested object or null as its value.
    w.key("ATTRIBS");
    if (fAttribs)
        fAttribs->writeJson(w);
    else
        w.null();
    // Rests and weekdays are written in list order, each through its own writeJson, which ends
    // with that element's times.
    w.key("RESTS").beginArray();
    for (const auto& r : fRest)
        r->writeJson(w);
    w.endArray();
    w.key("WEEKDAYS").beginArray();
    for (const auto& d : fWeekdays)
        d->writeJson(w);
    w.endArray();
    // Called after the arrays, so STARTTIME and ENDTIME are the shift's last keys.
    writeTimes(w);
    w.endObject();
}

QString TSchedule::ToJsonString() const
{
    TJsonWriter w(512);
    writeJson(w);
    return w.takeString();
}

TOwnerList<TSchedule>& ScheduleList()
{
    // Function-local static, created on first call and shared by all callers.
    static TOwnerList<TSchedule> list;
    return list;
}

TOwnerList<TRestInterval>& RestIntervalList()
{
    static TOwnerList<TRestInterval> list;
    return list;
}

int FindScheduleIndex(qint64 ID)
{
    // IDs are stored as quint32; rejecting values outside 0..4294967295 stops the quint32 cast
    // below from wrapping, for example 4294967297 becoming 1 and matching shift 1.
    if (ID < 0 || ID > qint64(0xFFFFFFFFu))
        return -1;
    const auto& list = ScheduleList();
    // Linear scan in list order; with duplicate IDs the first one is returned.
    for (qsizetype i = 0; i < list.size(); ++i)
        if (list.at(i)->ID() == quint32(ID))
            return int(i);
    return -1;
}
