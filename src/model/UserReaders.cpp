// Readers of user, operator and card answers.
#include "model/FrameReader.h"
#include "wire/Uids.h"
#include "model/Card.h"
#include "model/LoginUser.h"
#include "model/RecordReaders.h"
#include "model/Store.h"
#include "model/UserList.h"

#include <string>
#include <thread>
#include <vector>

namespace {

// "userlist": the users in server order, then the filtered list again with
// the current filter. The records are built first (off the dispatcher's
// thread for a long answer); the swap then empties the filtered list before
// the old users leave, and refilters even when the answer broke off (the users
// read before the break are kept, the error drops the rest), so the filtered
// list never points at a freed user.
TFrameCommit prepareUserList(const TFrameBody& body)
{
    auto users = std::make_shared<std::vector<std::unique_ptr<TUser>>>();
    users->reserve(size_t(body.size()));
    std::string error;
    try {
        ReadList(body, TListHolder{{}, [&users](const JsonValue& o) {
                                       users->push_back(std::make_unique<TUser>(o));
                                   }});
    } catch (const TFrameError& e) {
        error = e.what();
    }
    // Sorting 100,000 holders is the costly part of the refilter, so it is
    // done here, beside the records.
    std::shared_ptr<TPreparedUserOrder> order = PrepareUserOrder(*users);
    return [users, error, order](TDispatchContext&) {
        Store().usersReplacing();
        FilteredUserList().clear();
        auto& list = UserList();
        // The old records are freed on a worker thread: nothing points at
        // them any more, and freeing 100,000 of them takes a while.
        auto old = std::make_unique<std::vector<std::unique_ptr<TUser>>>();
        old->reserve(size_t(list.size()));
        while (!list.isEmpty())
            old->push_back(list.takeAt(list.size() - 1));
        list.clear();
        list.reserve(qsizetype(users->size()));
        for (auto& u : *users)
            list.append(std::move(u));
        users->clear();
        AdoptUserOrder(order);
        ApplyUserFilter(UserFilterText, UserFilterMode);
        Store().usersReplaced();
        if (old->size() > 1000)
            FreeElsewhere(std::move(old));
        if (!error.empty())
            throw TFrameError(error);
    };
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
    r.preparedReader(Uid::userlist, prepareUserList);
    r.reader(Uid::getsingleuser, readSingleUser);
    r.list<TCard>(Uid::getcardlist, CardList());
    r.reader(Uid::login, readOperatorList);
    r.list<TLoginUser>(Uid::software_user_rights, SoftwareUserRightsList());
    r.list<TUser>(Uid::card_use_times, UsersHereList());
    r.reader(Uid::user_here_or_not, readUsersHereOrNot);
}
