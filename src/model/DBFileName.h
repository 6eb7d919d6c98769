#pragma once
// A database backup file on the server ("db_getlist"). Its name is a prefix,
// "_", a stamp yyyymmddhhnnss, "." and an extension.
#include "model/OwnerList.h"
#include "model/ReadRules.h"

#include <QString>

class TDB_FileName {
public:
    // NAME: the prefix (the name without extension when there is no "_");
    // DATE: the stamp when it is a valid date and time, else the time the
    // record is read; FullName: NAME as received.
    explicit TDB_FileName(const JsonValue& js);

    QString NAME;
    TDateTime DATE = 0;
    QString FullName;
};

TOwnerList<TDB_FileName>& BackupFileList();
