#pragma once
// Access templates ("template_access_list") and the controllers of one
// template ("template_access_controller_list").
#include "model/OwnerList.h"
#include "model/ReadRules.h"

#include <QString>

class TTemplateAccess {
public:
    TTemplateAccess() = default;
    explicit TTemplateAccess(const JsonValue& js);
    qint64 ID() const { return FID; }
    const QString& Name() const { return FName; }

private:
    qint64 FID = 0;
    QString FName;
};

class TTemplateAccessController {
public:
    TTemplateAccessController() = default;
    // RFID_1/RFID_2 are on above 0; WT1/WT2 are bits 0 and 1 of READER_CHECK
    // (both off when it is missing); TIMEZONE is 1 when missing or not a number.
    explicit TTemplateAccessController(const JsonValue& js);

    qint64 ID_Controller() const { return FID_Controller; }
    const QString& IP() const { return FIP; }
    qint32 Port() const { return FPort; }
    const QString& Description() const { return FDescription; }
    const QString& RFID_1_Description() const { return FRFID_1_Description; }
    const QString& RFID_2_Description() const { return FRFID_2_Description; }
    bool RFID1() const { return FRFID1; }
    bool RFID2() const { return FRFID2; }
    bool WT1() const { return FWT1; }
    bool WT2() const { return FWT2; }
    qint32 TimeZone() const { return FTimeZone; }

private:
    qint64 FID_Controller = 0;
    QString FIP;
    qint32 FPort = 0;
    QString FDescription;
    QString FRFID_1_Description;
    QString FRFID_2_Description;
    bool FRFID1 = false;
    bool FRFID2 = false;
    bool FWT1 = false;
    bool FWT2 = false;
    qint32 FTimeZone = 1;
};

TOwnerList<TTemplateAccess>& TemplateAccessList();
TOwnerList<TTemplateAccessController>& TemplateControllerList();
// False while a list is not the server's current one: set by every answer of
// its kind, true only after a real list (or an empty body) was read.
inline bool TemplateAccessListValid = false;
inline bool TemplateListValid = false;
