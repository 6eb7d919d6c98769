#pragma once
// The settings of one e-mailed report ("email_settings_load") and the entries
// of the e-mail schedule list ("email_schedule_list").
#include "model/OwnerList.h"
#include "model/ReadRules.h"

#include <QString>
#include <array>
#include <memory>

class TEmailSettings {
public:
    // StartDate and StartTime are the day and the time of day of StartDateTime
    // (START_DATE_TIME_, the time the record is read when missing or unreadable).
    explicit TEmailSettings(const JsonValue& js);

    quint16 smtpPort() const { return fsmtpPort; }
    TDateTime StartTime() const { return fStartTime; }
    TDateTime StartDateTime() const { return fStartDateTime; }
    quint8 smtpSSL() const { return fsmtpSSL; }
    const QString& sendersAddress() const { return fsendersAddress; }
    const QString& Subject() const { return fSubject; }
    quint32 ID() const { return fID; }
    quint8 Reoccurance() const { return fReoccurance; }
    const QString& smtpServer() const { return fsmtpServer; }
    TDateTime StartDate() const { return fStartDate; }
    const QString& ID_Department() const { return fID_Department; }
    // The mail account's password: never logged or shown.
    const QString& Password() const { return fPassword; }
    quint8 PeriodNum() const { return fPeriodNum; }
    const QString& Recepients() const { return fRecepients; }
    const QString& UserName() const { return fUserName; }
    quint32 ReportNum() const { return fReportNum; }

    qint32 Monday = 0;
    qint32 Tuesday = 0;
    qint32 Wednesday = 0;
    qint32 Thursday = 0;
    qint32 Friday = 0;
    qint32 Saturday = 0;
    qint32 Sunday = 0;
    qint32 Language = 0;

private:
    quint16 fsmtpPort = 0;
    TDateTime fStartTime = 0;
    TDateTime fStartDateTime = 0;
    quint8 fsmtpSSL = 0;
    QString fsendersAddress;
    QString fSubject;
    quint32 fID = 0;
    quint8 fReoccurance = 0;
    QString fsmtpServer;
    TDateTime fStartDate = 0;
    QString fID_Department;
    QString fPassword;
    quint8 fPeriodNum = 0;
    QString fRecepients;
    QString fUserName;
    quint32 fReportNum = 0;
};

// Short weekday names of the repetition text, Monday to Sunday.
extern const std::array<quint32, 7> kEmailWeekdayShort; // texts of ResStr

class TemailItem {
public:
    // The repetition text comes from REOCCURANCE: every day, every week, every
    // month, or (3) the short names of the chosen weekdays joined by ", ";
    // empty for any other value or when the key is missing.
    explicit TemailItem(const JsonValue& js);

    quint32 ID() const { return fID; }
    const QString& Reoccurance() const { return fstrReoccurance; }
    const QString& Reports() const { return fstrReports; }
    TDateTime Date_Start() const { return fDate_Start; }
    TDateTime Time_Start() const { return fTime_Start; }
    qint32 Monday() const { return fDays[0]; }
    qint32 Tuesday() const { return fDays[1]; }
    qint32 Wednesday() const { return fDays[2]; }
    qint32 Thursday() const { return fDays[3]; }
    qint32 Friday() const { return fDays[4]; }
    qint32 Saturday() const { return fDays[5]; }
    qint32 Sunday() const { return fDays[6]; }
    qint32 Language() const { return fLanguage; }

private:
    quint32 fID = 0;
    QString fstrReoccurance;
    QString fstrReports;
    TDateTime fDate_Start = 0;
    TDateTime fTime_Start = 0;
    std::array<qint32, 7> fDays{};
    qint32 fLanguage = 0;
};

// Null until an answer with settings arrives.
std::unique_ptr<TEmailSettings>& EmailSettings();
TOwnerList<TemailItem>& EmailItemList();
