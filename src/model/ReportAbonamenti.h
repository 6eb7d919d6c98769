#pragma once
// The subscription report ("report_abonamenti"): the counted passes and the
// total per user.
#include "model/OwnerList.h"
#include "model/ReadRules.h"

#include <QString>

class TReportAbonamentiDetails {
public:
    TReportAbonamentiDetails();
    explicit TReportAbonamentiDetails(const JsonValue& js);

    QString LastName;
    QString MandatoryInfo;
    QString SurName;
    QString RFID;
    QString FirstName;
    QString IP = QStringLiteral("0.0.0.0");
    TDateTime date_time_ = 0;
    QString Descr; // the controller's description
};

class TReportAbonamentiCommon {
public:
    TReportAbonamentiCommon() = default;
    explicit TReportAbonamentiCommon(const JsonValue& js);

    QString LastName;
    QString MandatoryInfo;
    QString SurName;
    QString FirstName;
    qint32 Count = 0;
};

TOwnerList<TReportAbonamentiDetails>& AbonamentiDetailsList();
TOwnerList<TReportAbonamentiCommon>& AbonamentiCommonList();
