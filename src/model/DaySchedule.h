#pragma once
// The day-by-day shift plan: which shift a user works on a day
// ("get_day_schedule_user", also sent back), the shifts of one user
// ("get_single_user_schedule") and the work-time status a window sets per day.
#include "model/OwnerList.h"
#include "model/ReadRules.h"

#include <QString>

class TScheduleDayUser {
public:
    // DATE by try conversion of a date; the current date-time when missing or unreadable.
    explicit TScheduleDayUser(const JsonValue& js);
    // Keeps only the whole-day part of date__.
    TScheduleDayUser(quint32 id_user_, TDateTime date__, qint32 id_schedule_);

    qint32 ID_Schedule() const { return fID_Schedule; }
    TDateTime Date_() const { return fDate_; }
    quint32 ID_User() const { return fID_User; }

private:
    qint32 fID_Schedule = 0;
    TDateTime fDate_ = 0;
    quint32 fID_User = 0;
};

class TSingleUserSchedule {
public:
    TSingleUserSchedule() = default;
    explicit TSingleUserSchedule(const JsonValue& js);

    const QString& Name() const { return fName; }
    TDateTime Date() const { return fDate; }
    TDateTime StartTime() const { return fStartTime; }
    TDateTime EndTime() const { return fEndTime; }

private:
    QString fName;
    TDateTime fDate = 0;
    TDateTime fStartTime = 0;
    TDateTime fEndTime = 0;
};

// Built by windows and sent by SetUserWorktimeStats; never read from an answer.
class TSchedule_User_Status {
public:
    TSchedule_User_Status(quint32 id_user_, TDateTime date_, quint8 status_)
        : fID_USER(id_user_), DATE_(date_), fID_Status(status_)
    {
    }
    quint32 ID_USER() const { return fID_USER; }
    TDateTime Date() const { return DATE_; }
    quint8 ID_Status() const { return fID_Status; }

private:
    quint32 fID_USER = 0;
    TDateTime DATE_ = 0;
    quint8 fID_Status = 0;
};

TOwnerList<TScheduleDayUser>& DaySchedulesList();
TOwnerList<TSingleUserSchedule>& SingleUserScheduleList();
TOwnerList<TSchedule_User_Status>& UserStatusList();
