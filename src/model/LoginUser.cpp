/*
 * Builds operator accounts with one static field table that both constructors share. The default
 * constructor applies the table's defaults and the other reads an answer element. Two separate
 * shared lists hold the login answer and the rights answer.
 */
#include "model/LoginUser.h"

const TFieldTable<TLoginUser>& TLoginUser::fields()
{
    using F = TFieldTable<TLoginUser>;
    static const F table{
        F::Text("PASSWORD", &TLoginUser::fPassword),
        F::Text("ACCOUNTNAME", &TLoginUser::fUserName),
        // USERNAME, when present, replaces ACCOUNTNAME.
        F::Custom("USERNAME",
                  [](TLoginUser& u, const JsonValue& v) {
                      // This entry comes after ACCOUNTNAME, so it overwrites the name only when
                      // the key exists. A missing USERNAME leaves the ACCOUNTNAME value.
                      if (v.exists())
                          u.fUserName = v.text();
                  }),
        F::Text("ACCESS_LEVEL", &TLoginUser::fAccessLvl),
        F::Int64("ID", &TLoginUser::fID),
        F::Custom("CONTROLLERS",
                  [](TLoginUser& u, const JsonValue& v) {
                      // Resetting first means a missing key leaves the pointer null, which
                      // Controllers() then reports.
                      u.fControllers.reset();
                      if (v.isMissing())
                          return;
                      u.fControllers = std::make_unique<TOwnerList<TController>>();
                      // Each element becomes a TController owned by the new list. An empty array
                      // gives an empty list, not null.
                      for (const JsonValue e : v)
                          u.fControllers->append(std::make_unique<TController>(e));
                  }),
    };
    return table;
}

TLoginUser::TLoginUser()
{
    fields().setDefaults(*this);
}

TLoginUser::TLoginUser(const JsonValue& js)
{
    fields().read(*this, js);
}

TOwnerList<TLoginUser>& LoginUserList()
{
    static TOwnerList<TLoginUser> list;
    return list;
}

TOwnerList<TLoginUser>& SoftwareUserRightsList()
{
    static TOwnerList<TLoginUser> list;
    return list;
}
