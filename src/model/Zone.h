#pragma once
// An access zone with its controllers and users.
#include "model/Controller.h"
#include "model/OwnerClass.h"
#include "model/OwnerList.h"
#include "model/User.h"

class TZone : public TOwnerClass {
public:
    // Both lists exist, empty when their key is missing.
    explicit TZone(const JsonValue& js);
    quint32 ID() const { return fID; }
    const QString& Description() const { return fDescription; }
    const TOwnerList<TController>& Controllers() const { return fControllers; }
    const TOwnerList<TUser>& Users() const { return fUsers; }

private:
    quint32 fID = 0;
    QString fDescription;
    TOwnerList<TController> fControllers;
    TOwnerList<TUser> fUsers;
};

TOwnerList<TZone>& ZoneList();
TOwnerList<TZone>& ZoneReportList();
