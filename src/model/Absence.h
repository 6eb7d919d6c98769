#pragma once
// Absence reasons ("get_absent_list") and the absences of one user
// ("get_absent_list_user").
#include "model/OwnerList.h"
#include "model/ReadRules.h"

#include <QString>
#include <memory>

class TAbsentReason {
public:
    explicit TAbsentReason(const JsonValue& js);
    qint32 ID() const { return fID; }
    const QString& Name_Short() const { return fName_Short; }
    const QString& Name_Long() const { return fName_Long; }

private:
    qint32 fID = 0;
    QString fName_Short;
    QString fName_Long;
};

class TAbsentUserField {
public:
    // DATE by try conversion of a date-time; the current date-time by default.
    explicit TAbsentUserField(const JsonValue& js);
    const QString& Str_Reason() const { return fStr_Reason; }
    quint8 ID_Reason() const { return fID_Reason; }
    TDateTime Date_() const { return fDate_; }

private:
    QString fStr_Reason;
    quint8 fID_Reason = 0;
    TDateTime fDate_ = 0;
};

class TAbsentUser {
public:
    explicit TAbsentUser(quint32 ID_User_) : fID_User(ID_User_) {}
    quint32 ID_User() const { return fID_User; }
    TOwnerList<TAbsentUserField> AbsentList;

private:
    quint32 fID_User = 0;
};

TOwnerList<TAbsentReason>& AbsentReasonList();
// Null until an answer arrives, and after an answer too short to name a user.
std::unique_ptr<TAbsentUser>& AbsentUserResult();
