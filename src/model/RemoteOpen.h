#pragma once
// One remote relay opening ("remote_relay_open", "report_remote_relay_open").
#include "model/OwnerList.h"
#include "model/ReadRules.h"

#include <QString>

class TRemoteOpen {
public:
    explicit TRemoteOpen(const JsonValue& js);
    const QString& Admin() const { return fAdmin; } // the operator
    quint32 ID() const { return fID; }
    // As received; the reading time ("dd.mm.yyyy hh:nn:ss") when missing.
    const QString& DateTime() const { return fDateTime; }
    quint8 RelayNum() const { return fRelayNum; }
    quint32 ID_CONTROLLER() const { return fID_CONTROLLER; }

private:
    QString fAdmin;
    quint32 fID = 0;
    QString fDateTime;
    quint8 fRelayNum = 0;
    quint32 fID_CONTROLLER = 0;
};

TOwnerList<TRemoteOpen>& RemoteOpenList();
