#pragma once
// Pass pairs of the chronological report ("report_chronological") and of the
// leave-reason report ("report_leave_reasons"), and the leave-reason texts
// ("get_leave_reasons").
#include "model/OwnerList.h"
#include "platform/ResStrings.h"
#include "model/ReadRules.h"

#include <QString>
#include <QStringList>

// Reader texts of passes entered by hand.
inline QString HandEntryText()
{
    return ResStr(Rs::HandEntry);
}
inline QString HandExitText()
{
    return ResStr(Rs::HandExit);
}

class TQueryChronological {
public:
    // RFID_IN / RFID_OUT: the reader as received, or the hand-entry text when
    // HAND_LOG_IN / HAND_LOG_OUT is 1 or more (whatever the key order).
    explicit TQueryChronological(const JsonValue& js);

    const QString& NAME() const { return fNAME; }
    const QString& RFID_OUT() const { return fRFID_OUT; }
    const QString& DateTime_OUT() const { return fDateTime_OUT; }
    const QString& Controller_OUT() const { return fController_OUT; }
    const QString& RFID_IN() const { return fRFID_IN; }
    const QString& DateTime_IN() const { return fDateTime_IN; }
    const QString& Controller_IN() const { return fController_IN; }
    const QString& Hour_Mins() const { return fHour_Mins; }
    quint32 ID_Card() const { return fID_Card; }
    qint32 Hand_LOG_OUT() const { return fHand_LOG_OUT; }
    qint32 Hand_LOG_IN() const { return fHand_LOG_IN; }
    quint32 TotalTimeMins() const { return fTotalTimeMins; }

    // Fields shared with TQueryLeaveReasons (same names there).
    QString fNAME;
    QString fRFID_OUT;
    QString fDateTime_OUT;
    QString fController_OUT;
    QString fRFID_IN;
    QString fDateTime_IN;
    QString fController_IN;
    QString fHour_Mins;
    quint32 fID_Card = 0;
    qint32 fHand_LOG_OUT = 0;
    qint32 fHand_LOG_IN = 0;
    quint32 fTotalTimeMins = 0;
};

class TQueryLeaveReasons {
public:
    // The twelve fields and rules of TQueryChronological, then REASON,
    // IN_WORKTIME (true only for 1) and ID_LOG.
    explicit TQueryLeaveReasons(const JsonValue& js);

    const QString& NAME() const { return fNAME; }
    const QString& RFID_OUT() const { return fRFID_OUT; }
    const QString& DateTime_OUT() const { return fDateTime_OUT; }
    const QString& Controller_OUT() const { return fController_OUT; }
    const QString& RFID_IN() const { return fRFID_IN; }
    const QString& DateTime_IN() const { return fDateTime_IN; }
    const QString& Controller_IN() const { return fController_IN; }
    const QString& Hour_Mins() const { return fHour_Mins; }
    quint32 ID_Card() const { return fID_Card; }
    qint32 Hand_LOG_OUT() const { return fHand_LOG_OUT; }
    qint32 Hand_LOG_IN() const { return fHand_LOG_IN; }
    quint32 TotalTimeMins() const { return fTotalTimeMins; }
    const QString& Reason() const { return fReason; }
    bool InWorktime() const { return fInWorktime; }
    qint64 Id_Log() const { return fId_Log; }

    QString fNAME;
    QString fRFID_OUT;
    QString fDateTime_OUT;
    QString fController_OUT;
    QString fRFID_IN;
    QString fDateTime_IN;
    QString fController_IN;
    QString fHour_Mins;
    quint32 fID_Card = 0;
    qint32 fHand_LOG_OUT = 0;
    qint32 fHand_LOG_IN = 0;
    quint32 fTotalTimeMins = 0;
    QString fReason;
    bool fInWorktime = false;
    qint64 fId_Log = 0;
};

TOwnerList<TQueryChronological>& ChronologicalList();
TOwnerList<TQueryLeaveReasons>& LeaveReasonsReportList();
// "get_leave_reasons": one REASON text per body element, cut to 30 characters.
inline QStringList LeaveReasonTexts;
