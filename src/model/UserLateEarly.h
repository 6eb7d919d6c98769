/*
 * Declares a read-only record of a late arrival or early leave and the accessor for the one list
 * that holds such records. The JSON constructor is the only way to fill its fields; each accessor
 * returns a field as the table stored it.
 */
#pragma once
// A late arrival or early leave ("report_user_late_early").
#include "model/OwnerList.h"
#include "model/ReadRules.h"

#include <QString>

class TUserLateEarly {
public:
    explicit TUserLateEarly(const JsonValue& js);

    const QString& FirstName() const { return fFirstName; }
    const QString& SurName() const { return fSurName; }
    const QString& LastName() const { return fLastName; }
    const QString& MandatoryInfo() const { return fMandatoryInfo; }
    const QString& DateTime() const { return fDateTime; } // as received
    const QString& Department() const { return fDepartment; }
    // The three numbers are declared to the table as Int64 fields but are held and returned in 32
    // bits.
    quint32 ID_Controller() const { return fID_Controller; }
    quint32 RFID_Reader() const { return fRFID_Reader; }
    quint32 RFID_Direction() const { return fRFID_Direction; }

private:
    QString fFirstName;
    QString fSurName;
    QString fLastName;
    QString fMandatoryInfo;
    QString fDateTime;
    QString fDepartment;
    // Zero until the field table sets them.
    quint32 fID_Controller = 0;
    quint32 fRFID_Reader = 0;
    quint32 fRFID_Direction = 0;
};

// Defined as a function-local static, so every caller shares one list.
TOwnerList<TUserLateEarly>& UserLateEarlyList();
