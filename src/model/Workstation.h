/*
 * Declares the workstation record as a plain struct with public fields and a default constructor,
 * plus its shared-list accessor.
 */
#pragma once
// An operator workstation.
#include "model/OwnerList.h"
#include "model/ReadRules.h"

#include <QString>

class TWorkstation {
public:
    TWorkstation() = default;
    explicit TWorkstation(const JsonValue& js);
    QString Name;
    qint64 ID = 0;
    QString Description;
    QString IP = QStringLiteral("0.0.0.0");
};

TOwnerList<TWorkstation>& WorkstationList();
