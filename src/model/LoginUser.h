#pragma once
// One operator account ("login", "software_user_rights"), with the operator's
// per-controller relay permissions when the answer lists CONTROLLERS.
#include "model/Controller.h"
#include "model/OwnerList.h"
#include "model/ReadRules.h"

#include <QString>
#include <memory>

class TLoginUser {
public:
    TLoginUser();
    explicit TLoginUser(const JsonValue& js);

    const QString& Password() const { return fPassword; }
    const QString& UserName() const { return fUserName; }
    const QString& AccessLvl() const { return fAccessLvl; }
    quint32 ID() const { return fID; }
    // The operator list shown before sign-in keeps no passwords.
    void forgetPassword() { fPassword.clear(); }
    // Null when the answer had no CONTROLLERS key.
    const TOwnerList<TController>* Controllers() const { return fControllers.get(); }

private:
    static const TFieldTable<TLoginUser>& fields();
    QString fPassword;
    QString fUserName;
    QString fAccessLvl;
    quint32 fID = 0;
    std::unique_ptr<TOwnerList<TController>> fControllers;
};

TOwnerList<TLoginUser>& LoginUserList();
TOwnerList<TLoginUser>& SoftwareUserRightsList();
