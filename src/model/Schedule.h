#pragma once
// Shifts: the time range they share with their rests and weekdays, the
// accounting attributes, and the shift itself ("getschedulelist",
// "getrestintervals"). A shift is also written back to the server as JSON
// (ToJsonString) with a fixed key order and times as plain day fractions.
#include "model/OwnerList.h"
#include "model/ReadRules.h"

#include <QString>
#include <memory>

class TJsonWriter;

// 23:59:59.999, the end of a range that was not given.
TDateTime EndOfDayTime();
// A real as a JSON number: the shortest text that reads back to the same value,
// without exponent ("0", "12.5", "0.3333333333333333"); not finite gives "0".
QByteArray JsonNumber(double v);

class TTimeRange {
public:
    TTimeRange() = default;
    TTimeRange(TDateTime st, TDateTime et) : fSTARTTIME(st), fENDTIME(et) {}
    virtual ~TTimeRange() = default;

    TDateTime STARTTIME() const { return fSTARTTIME; }
    TDateTime ENDTIME() const { return fENDTIME; }
    void setSTARTTIME(TDateTime v) { fSTARTTIME = v; }
    void setENDTIME(TDateTime v) { fENDTIME = v; }

protected:
    // STARTTIME and ENDTIME, in that order (the base's part of the written form).
    void writeTimes(TJsonWriter& w) const;

    TDateTime fSTARTTIME = 0; // fraction of a day, 0 = 00:00
    TDateTime fENDTIME = 0;
};

class TRestInterval : public TTimeRange {
public:
    // Times by strict conversion: a text that is not a time throws TReadError.
    explicit TRestInterval(const JsonValue& js);
    TRestInterval(quint32 id, TDateTime st, TDateTime et, quint32 ac);

    quint32 ID_Schedule() const { return fID_Schedule; }
    quint32 AUTOCALC() const { return fAUTOCALC; }
    void writeJson(TJsonWriter& w) const;

private:
    quint32 fID_Schedule = 0;
    quint32 fAUTOCALC = 1;
};

class TScheduleWeekday : public TTimeRange {
public:
    // A time that does not convert gives 00:00. ID_DAY is 1 (Monday) to 7
    // (Sunday); missing gives 1, anything outside 1..7 (or not a number) gives
    // 0, "no day", which DayRow() answers with -1.
    explicit TScheduleWeekday(const JsonValue& js);
    TScheduleWeekday(quint32 id_schedule_, quint32 id_day_, TDateTime st, TDateTime et);

    quint32 ID_Schedule() const { return fID_Schedule; }
    quint32 ID_DAY() const { return fID_DAY; }
    // Row 0 (Monday) to 6 (Sunday) of a week grid; -1 for no valid day.
    int DayRow() const { return fID_DAY >= 1 && fID_DAY <= 7 ? int(fID_DAY) - 1 : -1; }
    void writeJson(TJsonWriter& w) const;

    static quint32 BoundedDay(qint64 day) { return day >= 1 && day <= 7 ? quint32(day) : 0; }

private:
    quint32 fID_Schedule = 0;
    quint32 fID_DAY = 1;
};

// The accounting rules of a shift: on/off flags, percentages and minutes.
class TScheduleAttrib {
public:
    TScheduleAttrib() = default;
    // A value that is not an object gives all 0. Percentages (E_) are reals,
    // so "12.50" stays 12.5; every other key is a 64-bit integer, 0 when not one.
    explicit TScheduleAttrib(const JsonValue& js);

    QString ToJsonString() const;
    void writeJson(TJsonWriter& w) const;

    qint32 CHK_EARLY = 0;
    qint32 CHK_LATE = 0;
    qint32 CHK_OT = 0;
    qint32 CHK_FLOATING_REST = 0;
    qint32 CHK_WORKRESTDAY = 0;
    double E_EARLY = 0;
    double E_LATE = 0;
    double E_OT = 0;
    double E_WORKRESTDAY = 0;
    qint32 INT_BOUND = 0;
    qint32 INT_BOUND_MIN = 0;
    qint32 SE_EARLY = 0;
    qint32 SE_LATE = 0;
    qint32 SE_OT = 0;
    qint32 SE_FLOATING_REST = 0;
};

class TSchedule : public TTimeRange {
public:
    // Times by strict conversion (TReadError on a text that is not a time);
    // ATTRIBS only when it is an object; each object of RESTS and WEEKDAYS
    // becomes one record, in order, other elements are skipped.
    explicit TSchedule(const JsonValue& js);
    // Takes ownership of attr (may be null); keeps only the times of day of st and et.
    TSchedule(quint32 ID_, const QString& name_, std::unique_ptr<TScheduleAttrib> attr,
              TDateTime st, TDateTime et);

    void AddRest(std::unique_ptr<TRestInterval> rest);
    void AddWeekday(std::unique_ptr<TScheduleWeekday> weekday);

    // {"NAME":..,"ID":..,"ATTRIBS":{..}|null,"RESTS":[..],"WEEKDAYS":[..],
    //  "STARTTIME":..,"ENDTIME":..} in 7-bit ASCII.
    QString ToJsonString() const;
    void writeJson(TJsonWriter& w) const;

    const QString& Name() const { return fName; }
    quint32 ID() const { return fID; }
    const TScheduleAttrib* Attribs() const { return fAttribs.get(); }
    const TOwnerList<TRestInterval>& Rest() const { return fRest; }
    const TOwnerList<TScheduleWeekday>& Weekdays() const { return fWeekdays; }

private:
    QString fName;
    quint32 fID = 0;
    std::unique_ptr<TScheduleAttrib> fAttribs;
    TOwnerList<TRestInterval> fRest;
    TOwnerList<TScheduleWeekday> fWeekdays;
};

TOwnerList<TSchedule>& ScheduleList();
TOwnerList<TRestInterval>& RestIntervalList();

// Index of the first shift of ScheduleList with that ID; -1 when none, or when
// the ID is negative or does not fit 32 bits.
int FindScheduleIndex(qint64 ID);
