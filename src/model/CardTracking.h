#pragma once
// One pass in the trail of a card ("card_tracking") and one attempt with an
// unknown or refused card ("invalid_access").
#include "model/OwnerList.h"
#include "model/ReadRules.h"

#include <QString>

class TCardTracking {
public:
    explicit TCardTracking(const JsonValue& js);
    qint64 RfidCard() const { return fRfidCard; }
    qint32 ID_USER() const { return fID_USER; }
    const QString& RFID() const { return fRFID; }
    const QString& DateTime() const { return fDateTime; } // as received
    const QString& Controller() const { return fController; }
    qint32 Allowed() const { return fAllowed; }

private:
    qint64 fRfidCard = 0;
    qint32 fID_USER = 0;
    QString fRFID;
    QString fDateTime;
    QString fController;
    qint32 fAllowed = 0;
};

class TInvalidAccess {
public:
    // DATE_TIME by try conversion; the time the record is read by default.
    explicit TInvalidAccess(const JsonValue& js);
    TDateTime Date_Time() const { return fDate_Time; }
    const QString& RFID_Description() const { return fRFID_Description; }
    quint32 ID_Controller() const { return fID_Controller; }
    quint32 RFID_Card() const { return fRFID_Card; }
    const QString& Controller_Description() const { return fController_Description; }

private:
    TDateTime fDate_Time = 0;
    QString fRFID_Description;
    quint32 fID_Controller = 0;
    quint32 fRFID_Card = 0;
    QString fController_Description;
};

TOwnerList<TCardTracking>& CardTrackingList();
TOwnerList<TInvalidAccess>& InvalidAccessList();
