#pragma once
// One time zone of a controller and its weekly table of eight intervals a day.
#include "model/ReadRules.h"

#include <array>

struct TZoneDayRecord {
    bool Active = false;
    TDateTime StartTimes = 0; // time of day
    TDateTime EndTimes = 0;   // time of day
};

// Days 1 (Monday) to 7 (Sunday), intervals 1 to 8.
using TZoneDayList = std::array<std::array<TZoneDayRecord, 8>, 7>;

class TTimeZone {
public:
    // Inactive, number 0, relay 16, then Clear().
    TTimeZone();
    // Today from midnight to 23:59:59.999; every interval inactive, 00:00 to 00:00.
    void Clear();
    // A copy of one interval; an all-zero record for a day outside 1..7 or an
    // interval outside 1..8.
    TZoneDayRecord GetDay(int day, int interval) const;
    // Stores a copy; out-of-range indexes change nothing.
    void SetDay(int day, int interval, const TZoneDayRecord& record);

    quint8 Num = 0;
    quint8 OpenRelay = 16;
    TDateTime StartDate = 0;
    TDateTime StartTime = 0;
    TDateTime StopDate = 0;
    TDateTime StopTime = 0;
    bool Active = false;

private:
    TZoneDayList fZoneDayRecord{};
};

// "timezone_get": element 0 the zone, element 1 its day table. Fills zone
// (after Clear) and gives 1 when element 0 was read, else 0. An unreadable
// date or time, or an incomplete day table, leaves the zone inactive with
// what was read before it.
int ReadTimeZoneAnswer(TTimeZone& zone, const JsonValue& zoneObject, const JsonValue& dayTable);

// Created on first use and reused.
TTimeZone& TimeZoneResult();
