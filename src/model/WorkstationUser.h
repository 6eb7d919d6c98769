/*
 * Declares the workstation account record with public fields, all IDs zero by default, and the
 * accessor to the one shared list of accounts.
 */
#pragma once
// An operator account bound to a workstation.
#include "model/OwnerList.h"
#include "model/ReadRules.h"

#include <QString>

class TWorkstationUser {
public:
    TWorkstationUser() = default;
    explicit TWorkstationUser(const JsonValue& js);
    qint64 PC_ID = 0;
    qint64 ID = 0;
    QString Password;
    QString Username;
    qint64 User_ID = 0;
};

TOwnerList<TWorkstationUser>& WorkstationUserList();
