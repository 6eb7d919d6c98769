/*
 * Reads virtual day-over records from JSON through field tables. Each constructor builds its
 * static table once, on first use, and every later record reuses it. Shift start and end values
 * pass through timeOfDay, which keeps only the time of day. Two function-local static owner lists
 * hold the records for the rest of the program.
 */
#include "model/VirtualDayOver.h"

namespace {

// A time of day by try conversion: a time, or a date-time whose day is
// dropped; missing or unreadable keeps fallback.
TDateTime timeOfDay(const JsonValue& v, TDateTime fallback)
{
    if (v.isMissing())
        return fallback;
    // A value that parses as a date-time gives only its time part, so the date a server attaches
    // to a shift time is dropped.
    if (const auto t = ReadRules::ParseDateTime(v.utf8()))
        return ReadRules::TimePart(*t);
    return fallback;
}

} // namespace

TVirtualDayOverUser::TVirtualDayOverUser(const JsonValue& js)
{
    using F = TFieldTable<TVirtualDayOverUser>;
    using U = TVirtualDayOverUser;
    // Built once on the first construction and shared by every later record. C++ makes that first
    // initialisation happen exactly once even across threads.
    static const F table{
        F::Int32("DIRECTION", &U::fDirection, 255, 0),
        F::Text("SUR_NAME", &U::fSur_Name),
        F::Custom("STARTTIME",
                  [](U& u, const JsonValue& v) {
                      // For this record a missing or unreadable start time becomes the current
                      // time of day.
                      u.fShiftStartTime = timeOfDay(v, ReadRules::TimePart(ReadRules::Now()));
                  }),
        F::DateTime("DATE_TIME_", &U::fDate_Time, TDateMode::Try, TDateDefault::Now()),
        F::Text("FIRST_NAME", &U::fFirst_Name),
        F::Int64("ID", &U::fID),
        F::Custom("ENDTIME",
                  [](U& u, const JsonValue& v) {
                      u.fShiftEndTime = timeOfDay(v, ReadRules::TimePart(ReadRules::Now()));
                  }),
        F::Text("LAST_NAME", &U::fLast_Name),
        F::Text("MANDATORY_INFO", &U::fMandatory_Info),
        F::Int64("ID_USER", &U::fID_User),
        F::Text("ADMIN", &U::fAdmin),
    };
    table.read(*this, js);
}

TVirtualDayOverUserDate::TVirtualDayOverUserDate(const JsonValue& js)
{
    using F = TFieldTable<TVirtualDayOverUserDate>;
    using D = TVirtualDayOverUserDate;
    // Unlike the user record, missing or unreadable times and date default to 0 here, not to now.
    static const F table{
        F::Custom("STARTTIME",
                  [](D& d, const JsonValue& v) { d.fShiftStartTime = timeOfDay(v, 0); }),
        F::Custom("ENDTIME", [](D& d, const JsonValue& v) { d.fShiftEndTime = timeOfDay(v, 0); }),
        F::DateTime("DATE_TIME_", &D::fDate_Time, TDateMode::Try, 0.0),
        F::Int64("ID", &D::fID_User),
        // The later key wins: ID_USER replaces ID when present.
        F::Custom("ID_USER",
                  [](D& d, const JsonValue& v) {
                      // When ID_USER is absent, the value taken from ID stays.
                      if (v.exists())
                          d.fID_User = ReadRules::Low32(v);
                  }),
        F::Int32("X1", &D::fX1, -1, -1),
        F::Int32("X2", &D::fX2, -1, -1),
        F::Int32("X3", &D::fX3, 0, -1),
    };
    table.read(*this, js);
}

// Created on the first call and kept until the program ends.
TOwnerList<TVirtualDayOverUser>& VirtualDayOverList()
{
    static TOwnerList<TVirtualDayOverUser> list;
    return list;
}

TOwnerList<TVirtualDayOverUserDate>& VirtualDayOverDateList()
{
    static TOwnerList<TVirtualDayOverUserDate> list;
    return list;
}
