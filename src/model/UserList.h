#pragma once
// The process-wide user lists and the operations that keep them in step.
//
// UserList owns every user, in server order. FilteredUserList holds pointers
// into UserList (the users that pass the current filter, in view order). A
// user is freed only through UserList and only in an operation that takes it
// out of FilteredUserList at the same time, so the filtered list never points
// at a freed user.
//
// The lookups by ID and by card use indexes kept beside the lists. Change
// FilteredUserList only through the functions below (or call ApplyUserFilter
// after changing it), so that those indexes know.
#include "model/OwnerList.h"
#include "model/User.h"

#include <QList>
#include <QString>
#include <memory>
#include <vector>

TOwnerList<TUser>& UserList();
QList<TUser*>& FilteredUserList();
// The filter and sort state, kept so that users added later are filtered and
// sorted the same way.
inline QString UserFilterText;
inline int UserFilterMode = 0;         // 0 all enabled, 1 enabled and in, 2 enabled and out, 3 not enabled
inline int UserSortColumn = -1;        // -1: not sorted
inline bool UserSortDescending = false;

// "getsingleuser": one user or none.
std::unique_ptr<TUser>& SingleUser();
// "user_here_or_not", "card_use_times".
TOwnerList<TUser>& UsersHereList();
TOwnerList<TUser>& UsersAbsentList();

// Index in UserList of the first user with that ID; -1 when none.
qsizetype FindUserIndex(quint64 id);

// The filter test: a text in quotation marks must equal (with case) the card
// number, ExtId, a name or the screen name; otherwise the text is searched,
// ignoring case, in the names, card number, additional information, licence
// plate, department and ExtId, and failing that its words (taken literally)
// are found in order, with anything or nothing between them, in
// "first sur last", the screen name or the licence plate. Then the presence
// mode.
bool UserPassesFilter(const TUser& user, const QString& text, int mode);
// The users of UserList that pass, in the current sort order (UserList's
// order when not sorted). Changes nothing.
QList<TUser*> UsersPassingFilter(const QString& text, int mode);
// Stores the filter and makes FilteredUserList the users that pass, in the
// current sort order. When the text only grew at its end since the last call
// (same mode, no change of the lists or of a direction in between, neither
// text a quoted exact text) the filtered list is narrowed in place; the
// result is the same as a full rebuild.
void ApplyUserFilter(const QString& text, int mode);

// Appends a copy of user to UserList, and to FilteredUserList when it passes
// the stored filter; the index there, or -1.
qsizetype AddUserToLists(const TUser& user);
// Replaces the user with the same ID by a copy of user in both lists (the old
// record is freed); the index in FilteredUserList, -1 when not there.
qsizetype ReplaceUserInLists(const TUser& user);
// After one user was added or replaced: puts that user where the current
// filter and sort put it in FilteredUserList (or takes it out), without
// testing every user again. Its index there, or -1.
qsizetype PlaceUserInFilteredList(quint64 id);
// Removes the user with the same ID from both lists and frees it; message
// becomes "Премахнат потребител <names> (<screen name>)". The former index in
// UserList, or -1 (message unchanged) when there is no such user.
qsizetype RemoveUserFromLists(const TUser& user, QString& message);
// Sets DIRECTION of the first user holding that card; its index in
// FilteredUserList, or -1.
qsizetype SetUserDirectionByCard(quint8 direction, quint64 card);

// The sortable columns: each code is the index of the view column that
// shows the field. Texts compare with Bulgarian collation ignoring case, the
// card as a number; equal values order by user ID.
enum TUserSortColumn {
    uscMandatoryInfo = 0,
    uscFirstName = 2,
    uscSurName = 3,
    uscLastName = 4,
    uscLicensePlate = 5,
    uscAdditionalInfo = 6,
    uscCard = 10,
    uscDeptName = 12,
};
// toggle: the same column again flips the direction, another column sorts
// ascending; without toggle the stored column and direction are used again.
// False (nothing sorted, nothing stored) for a column without a sort order.
bool SortFilteredUsers(int column, bool toggle);
bool UserColumnSortable(int column);

// The sort order of a list that is about to replace UserList, worked out on
// the thread that built its records. PrepareUserOrder reads only those
// records and the column the list was last sorted by (kept for it in an
// atomic), so it may run on any thread. AdoptUserOrder runs on the lists'
// thread once UserList holds exactly those records in the same order; it
// takes the order (and the collation keys) in when the column is still the
// current one and UserList still has the size it was made for, and otherwise
// ignores it (the next filter then sorts as usual). The result is the same
// either way.
struct TPreparedUserOrder;
std::shared_ptr<TPreparedUserOrder> PrepareUserOrder(const std::vector<std::unique_ptr<TUser>>& users);
void AdoptUserOrder(const std::shared_ptr<TPreparedUserOrder>& order);

// Puts every list and the filter and sort state back to their start.
void ResetUserLists();
