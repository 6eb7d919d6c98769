#pragma once
// One user of the employee-access report ("report_user_access"), read by the
// position of its pairs: user ID, screen name, first, second and family name,
// then one group of five pairs per reader.
#include "model/OwnerList.h"
#include "model/ReadRules.h"

#include <QString>
#include <QStringList>
#include <vector>

struct TFullQueryUserAccess {
    QString Name;             // the reader's column name (key of the group's first pair)
    quint64 ID_Controller = 0;
    quint8 Reader = 0;        // 1 or 2
    bool Allowed = false;     // the group's first value is exactly "1"
    quint8 TimeZone = 0;
    quint64 Card = 0;
};

using TQueryUserAccessRFIDArray = std::vector<TFullQueryUserAccess>;
using TQueryUserAccessRFIDNames = QStringList;

class TQueryUserAccess {
public:
    // Missing leading pairs leave their fields empty (ID 0); only complete
    // groups of five become reader entries. Refills UserAccessReaderNames with
    // this row's reader names.
    explicit TQueryUserAccess(const JsonValue& js);

    const TQueryUserAccessRFIDArray& RFID_Access() const { return FRFID_Access; }
    // The names of this row's readers, one per entry.
    TQueryUserAccessRFIDNames ReaderNames() const;
    const QString& SUR_NAME() const { return FSUR_NAME; }
    const QString& FIRST_NAME() const { return FFIRST_NAME; }
    const QString& LAST_NAME() const { return FLAST_NAME; }
    qint32 ID_USER() const { return FID_USER; }
    const QString& SCREEN_NAME() const { return FSCREEN_NAME; }

private:
    TQueryUserAccessRFIDArray FRFID_Access;
    QString FSUR_NAME;
    QString FFIRST_NAME;
    QString FLAST_NAME;
    qint32 FID_USER = 0;
    QString FSCREEN_NAME;
};

TOwnerList<TQueryUserAccess>& UserAccessList();
// The reader names of the last row read. Rows may have different readers, so
// a window takes each row's names from the row (ReaderNames()).
inline TQueryUserAccessRFIDNames UserAccessReaderNames;
