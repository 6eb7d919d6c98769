#pragma once
// Virtual start and end of a day: the passes entered for users
// ("virtual_dayover_list") and the days they apply to ("virtual_dayover_date").
#include "model/OwnerList.h"
#include "model/ReadRules.h"

#include <QString>

class TVirtualDayOverUser {
public:
    // Direction 255 (none), date-time now and shift start and end the current
    // time of day by default; DATE_TIME_, STARTTIME and ENDTIME by try
    // conversion, only the time of day of the two times kept.
    explicit TVirtualDayOverUser(const JsonValue& js);

    quint8 Direction() const { return fDirection; }
    const QString& Sur_Name() const { return fSur_Name; }
    TDateTime ShiftStartTime() const { return fShiftStartTime; }
    TDateTime Date_Time() const { return fDate_Time; }
    const QString& First_Name() const { return fFirst_Name; }
    quint32 ID() const { return fID; }
    TDateTime ShiftEndTime() const { return fShiftEndTime; }
    const QString& Last_Name() const { return fLast_Name; }
    const QString& Mandatory_Info() const { return fMandatory_Info; }
    quint32 ID_User() const { return fID_User; }
    const QString& Admin() const { return fAdmin; }

private:
    quint8 fDirection = 255;
    QString fSur_Name;
    TDateTime fShiftStartTime = 0;
    TDateTime fDate_Time = 0;
    QString fFirst_Name;
    quint32 fID = 0;
    TDateTime fShiftEndTime = 0;
    QString fLast_Name;
    QString fMandatory_Info;
    quint32 fID_User = 0;
    QString fAdmin;
};

class TVirtualDayOverUserDate {
public:
    // The user is ID_USER, or ID when ID_USER is missing. X1 and X2 are -1 by
    // default, X3 0; an X that is not a number gives -1.
    explicit TVirtualDayOverUserDate(const JsonValue& js);

    TDateTime ShiftStartTime() const { return fShiftStartTime; }
    TDateTime ShiftEndTime() const { return fShiftEndTime; }
    TDateTime Date_Time() const { return fDate_Time; }
    quint32 ID_User() const { return fID_User; }
    qint32 X1() const { return fX1; }
    qint32 X2() const { return fX2; }
    qint32 X3() const { return fX3; }

private:
    TDateTime fShiftStartTime = 0;
    TDateTime fShiftEndTime = 0;
    TDateTime fDate_Time = 0;
    quint32 fID_User = 0;
    qint32 fX1 = -1;
    qint32 fX2 = -1;
    qint32 fX3 = 0;
};

TOwnerList<TVirtualDayOverUser>& VirtualDayOverList();
TOwnerList<TVirtualDayOverUserDate>& VirtualDayOverDateList();
