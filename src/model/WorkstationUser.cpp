/*
 * Reads an operator account's workstation ID, own ID, password, username and user ID from JSON
 * through a static field table, and owns the one shared account list.
 */
#include "model/WorkstationUser.h"

TWorkstationUser::TWorkstationUser(const JsonValue& js)
{
    using F = TFieldTable<TWorkstationUser>;
    using W = TWorkstationUser;
    static const F table{
        F::Int64("PC_ID", &W::PC_ID),
        F::Int64("ID", &W::ID),
        F::Text("PASSWORD", &W::Password),
        F::Text("USERNAME", &W::Username),
        F::Int64("USER_ID", &W::User_ID),
    };
    table.read(*this, js);
}

TOwnerList<TWorkstationUser>& WorkstationUserList()
{
    static TOwnerList<TWorkstationUser> list;
    return list;
}
