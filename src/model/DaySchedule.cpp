/*
 * Reads shift-plan records through one static field table per type, built on first use. Each kind
 * of record is kept in its own function-local list. TSchedule_User_Status has a list but no JSON
 * reader; windows fill it.
 */
#include "model/DaySchedule.h"

TScheduleDayUser::TScheduleDayUser(const JsonValue& js)
{
    using F = TFieldTable<TScheduleDayUser>;
    static const F table{
        F::Int32("ID_SCHEDULE", &TScheduleDayUser::fID_Schedule),
        F::Date("DATE", &TScheduleDayUser::fDate_, TDateKind::Date, TDateMode::Try,
                TDateDefault::Now()),
        F::Int64("ID_USER", &TScheduleDayUser::fID_User),
    };
    table.read(*this, js);
}

// Only the day part of date__ is kept, so a date-time at noon is stored as that day.
TScheduleDayUser::TScheduleDayUser(quint32 id_user_, TDateTime date__, qint32 id_schedule_)
    : fID_Schedule(id_schedule_), fDate_(ReadRules::DatePart(date__)), fID_User(id_user_)
{
}

TSingleUserSchedule::TSingleUserSchedule(const JsonValue& js)
{
    using F = TFieldTable<TSingleUserSchedule>;
    static const F table{
        F::Text("NAME", &TSingleUserSchedule::fName),
        F::Date("DATE_", &TSingleUserSchedule::fDate, TDateKind::Date, TDateMode::Try, 0.0),
        F::Date("STARTTIME", &TSingleUserSchedule::fStartTime, TDateKind::Time, TDateMode::Try,
                0.0),
        F::Date("ENDTIME", &TSingleUserSchedule::fEndTime, TDateKind::Time, TDateMode::Try, 0.0),
    };
    table.read(*this, js);
}

TOwnerList<TScheduleDayUser>& DaySchedulesList()
{
    static TOwnerList<TScheduleDayUser> list;
    return list;
}

TOwnerList<TSingleUserSchedule>& SingleUserScheduleList()
{
    static TOwnerList<TSingleUserSchedule> list;
    return list;
}

TOwnerList<TSchedule_User_Status>& UserStatusList()
{
    static TOwnerList<TSchedule_User_Status> list;
    return list;
}
