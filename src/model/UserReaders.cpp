// Readers of user, operator and card answers.
#include "model/FrameReader.h"
#include "wire/Uids.h"
#include "model/Card.h"
#include "model/LoginUser.h"
#include "model/RecordReaders.h"
#include "model/Store.h"
#include "model/UserList.h"

namespace {

// "userlist": the users in server order, then the filtered list again with
// the current filter. The filtered list is emptied before the old users are
// freed and rebuilt even when the answer breaks off, so it never points at a
// freed user.
void readUserList(const TFrameBody& body, TDispatchContext&)
{
    Store().usersReplacing();
    FilteredUserList().clear();
    struct Refilter {
        ~Refilter()
        {
            ApplyUserFilter(UserFilterText, UserFilterMode);
            Store().usersReplaced();
        }
    } refilter;
    auto& list = UserList();
    list.reserve(body.size());
    ReadList(body, TListHolder{[&list] { list.clear(); },
                               [&list](const JsonValue& o) {
                                   list.append(std::make_unique<TUser>(o));
                               }});
}

void readSingleUser(const TFrameBody& body, TDispatchContext& ctx)
{
    SingleUser().reset();
    if (ctx.count == 0 || body.isEmpty())
        return;
    const JsonValue e = body.at(0);
    if (e.isObject() && e.size() > 0)
        SingleUser() = std::make_unique<TUser>(e);
}

// "user_here_or_not": present users (IsHere 1) and the others.
void readUsersHereOrNot(const TFrameBody& body, TDispatchContext&)
{
    ReadList(body, TListHolder{[] {
                                   UsersHereList().clear();
                                   UsersAbsentList().clear();
                               },
                               [](const JsonValue& o) {
                                   auto u = std::make_unique<TUser>(o);
                                   if (u->IsHere() == 1)
                                       UsersHereList().append(std::move(u));
                                   else
                                       UsersAbsentList().append(std::move(u));
                               }});
}

// The operator list: whatever the server sends, no password is kept.
void readOperatorList(const TFrameBody& body, TDispatchContext&)
{
    ReadList(body, TListHolder{[] { LoginUserList().clear(); },
                               [](const JsonValue& o) {
                                   auto u = std::make_unique<TLoginUser>(o);
                                   u->forgetPassword();
                                   LoginUserList().append(std::move(u));
                               }});
}

} // namespace

void RegisterUserReaders(TReaderRegistry& r)
{
    r.reader(Uid::userlist, readUserList);
    r.reader(Uid::getsingleuser, readSingleUser);
    r.list<TCard>(Uid::getcardlist, CardList());
    r.reader(Uid::login, readOperatorList);
    r.list<TLoginUser>(Uid::software_user_rights, SoftwareUserRightsList());
    r.list<TUser>(Uid::card_use_times, UsersHereList());
    r.reader(Uid::user_here_or_not, readUsersHereOrNot);
}
