#pragma once
// One entry of an operator's coordination set ("software_user_incharge"):
// a department or a user.
#include "model/OwnerList.h"
#include "model/ReadRules.h"

#include <QString>

class TCoordinator {
public:
    TCoordinator() = default;
    // With DEPARTMENT the entry is that department (CoordinatorKind 1);
    // otherwise a user named "first second family (screen name)" with single
    // blanks where parts are missing (CoordinatorKind 0).
    explicit TCoordinator(const JsonValue& js);

    const QString& Name() const { return fName; }
    qint64 ID() const { return fID; }
    bool IsCoord() const { return fIsCoord; }

private:
    QString fName;
    qint64 fID = 0;
    bool fIsCoord = false;
};

TOwnerList<TCoordinator>& CoordinatorList();
// Kind of the last entry read: 1 departments, 0 users.
inline int CoordinatorKind = 0;
