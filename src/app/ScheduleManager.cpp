/*
 * Keeps the state behind shift planning: the shift and department lists, each employee's days over
 * a period, and the work templates. Requests go out through ClientThread. The UID of every queued
 * request goes into FInFlight, and handleResult matches each answer to the oldest one by prefix.
 * answered() then dispatches by UID. Day loads, saves and template operations each keep their own
 * queue, and each answer takes that queue's oldest entry. Template operations go one at a time and
 * are keyed by a local key, because a new template has no server ID until its add is answered.
 */
#include "app/ScheduleManager.h"

#include "link/ClientThread.h"
#include "link/LinkStatus.h"
#include "model/DaySchedule.h"
#include "model/Department.h"
#include "model/Holders.h"
#include "model/Schedule.h"
#include "model/User.h"
#include "model/UserList.h"
#include "model/WorkTemplate.h"
#include "platform/ResStrings.h"
#include "wire/Protocol.h"
#include "wire/Uids.h"

#include <QHash>
#include <QSet>
#include <algorithm>

namespace {

// Passed to ClientThread->setLogFunction before every day-schedule save.
constexpr qint32 kAuditUsersShifts = 5;

// The UIDs whose answers the manager takes, in the order they are tested.
const char* const kOwnUids[] = {
    Uid::getdepartmentstream, Uid::getschedulelist,       Uid::worktemplate_list,
    Uid::worktemplate_add,    Uid::worktemplate_edit,     Uid::worktemplate_delete,
    Uid::get_day_schedule_user, Uid::set_day_schedule_user,
};

// Makes negative shift IDs count as 0 when deciding whether a day really changed.
qint32 notNegative(qint32 v)
{
    return v < 0 ? 0 : v;
}

} // namespace

// ownerHandle goes with every request. With send false, the lists are built only from what is
// already held, and nothing is asked of the server.
TScheduleManager::TScheduleManager(quint32 ownerHandle, bool send, QObject* parent)
    : QObject(parent), FOwnerHAndle(ownerHandle)
{
    // The period starts as the two weeks that end on the coming Sunday.
    const auto period = DefaultPeriod(QDate::currentDate());
    FFromDate = period.first;
    FToDate = period.second;
    ReloadSchedule();
    ReloadDepartments();
    // Answering each request as timed out, oldest first, also drains the load, save and template
    // queues in step.
    connect(&LinkStatus(), &TLinkStatus::connectionChanged, this, [this](bool on) {
        // A lost link drops every request on its way without an answer.
        if (!on)
            while (!FInFlight.isEmpty())
                answered(FInFlight.takeFirst(), ResultCode::Timeout);
    });
    // Only the lists are asked for here; the employees' days wait for ReloadData.
    if (send && ClientThread) {
        this->send(Uid::getdepartmentstream, ClientThread->GetDepartmentStream(FOwnerHAndle));
        this->send(Uid::getschedulelist, ClientThread->GetScheduleList(FOwnerHAndle));
        this->send(Uid::worktemplate_list, ClientThread->WorkTemplateList(FOwnerHAndle));
    }
}

TScheduleManager::~TScheduleManager() = default;

QPair<QDate, QDate> TScheduleManager::DefaultPeriod(const QDate& today)
{
    // For a Wednesday, dayOfWeek is 3 and (7-3)%7 = 4 days reaches Sunday; a Sunday gives 0. From
    // that Sunday, 13 days back is a Monday, which makes 14 days.
    const QDate to = today.addDays((7 - today.dayOfWeek()) % 7);
    return {to.addDays(-13), to};
}

// queued is the result of the ClientThread call. Only a request that was queued is tracked, so
// every answer matched later had a request behind it.
bool TScheduleManager::send(const char* uid, bool queued)
{
    if (queued)
        FInFlight.append(QString::fromLatin1(uid));
    return queued;
}

// Returns true when the answer belongs to this manager. A Duplicate code is ignored and removes
// nothing from the queue.
bool TScheduleManager::handleResult(const QString& name, int code)
{
    if (code == ResultCode::Duplicate)
        return false;
    // A time-out names no UID, so it is charged to the oldest request; answers are taken to come
    // in the order the requests were sent.
    if (name == QLatin1String("timeout")) {
        if (FInFlight.isEmpty())
            return false;
        answered(FInFlight.takeFirst(), ResultCode::Timeout);
        return true;
    }
    for (qsizetype i = 0; i < FInFlight.size(); ++i) {
        // The answer's name has to begin with the UID, and the first match in queue order is
        // taken.
        if (name.startsWith(FInFlight.at(i))) {
            answered(FInFlight.takeAt(i), code);
            return true;
        }
    }
    // Lists another window asked for (answers sent to every window) refresh ours.
    if (code == ResultCode::Ready) {
        if (name.startsWith(QLatin1String(Uid::getschedulelist))) {
            ReloadSchedule();
            return true;
        }
        if (name.startsWith(QLatin1String(Uid::getdepartmentstream))) {
            ReloadDepartments();
            return true;
        }
    }
    return false;
}

void TScheduleManager::answered(const QString& uid, int code)
{
    // A failed list request keeps the old list. failed is emitted for any code other than Ready,
    // after the queue work is done.
    const bool ok = code == ResultCode::Ready;
    if (uid == QLatin1String(Uid::getdepartmentstream)) {
        if (ok)
            ReloadDepartments();
    } else if (uid == QLatin1String(Uid::getschedulelist)) {
        if (ok)
            ReloadSchedule();
    } else if (uid == QLatin1String(Uid::worktemplate_list)) {
        if (ok)
            templatesAnswered();
    } else if (uid == QLatin1String(Uid::worktemplate_add) || uid == QLatin1String(Uid::worktemplate_edit)
               || uid == QLatin1String(Uid::worktemplate_delete)) {
        templateOpAnswered(code);
    } else if (uid == QLatin1String(Uid::get_day_schedule_user)) {
        // An answer with no recorded load returns here, so failed is not emitted for it either.
        if (FLoadsInFlight.isEmpty())
            return;
        // req carries the period as it was when the load was asked for, which is not necessarily
        // the current FFromDate..FToDate.
        const TLoadRequest req = FLoadsInFlight.takeFirst();
        // The holder keeps only the latest answer: show it once every load
        // asked for has been answered.
        if (ok && FLoadsInFlight.isEmpty())
            LoadDaySchedules(req.from, req.to);
    } else if (uid == QLatin1String(Uid::set_day_schedule_user)) {
        if (FSavesInFlight.isEmpty())
            return;
        // Saves are matched to answers in order, just like loads.
        const QList<TReqDayScheduleEntry> written = FSavesInFlight.takeFirst();
        if (ok)
            commitSave(written);
        // saved is emitted for both outcomes.
        Q_EMIT saved(ok);
    }
    if (!ok)
        Q_EMIT failed(uid, code);
}

// --- Period -------------------------------------------------------------------

int TScheduleManager::DaysCount() const
{
    // Both ends count, so equal dates give 1. Invalid or reversed dates give 0.
    if (!FFromDate.isValid() || !FToDate.isValid() || FToDate < FFromDate)
        return 0;
    return int(FFromDate.daysTo(FToDate)) + 1;
}

int TScheduleManager::LoadedDaysCount() const
{
    // This is the period of the last load shown, which can differ from FFromDate..FToDate once the
    // period has been changed.
    if (!FLoadedFrom.isValid() || !FLoadedTo.isValid() || FLoadedTo < FLoadedFrom)
        return 0;
    return int(FLoadedFrom.daysTo(FLoadedTo)) + 1;
}

bool TScheduleManager::DateInRange(const QDate& ADate, const QDate& AStartDate, const QDate& AEndDate,
                                   bool AInclusive)
{
    if (AInclusive)
        return AStartDate <= ADate && ADate <= AEndDate;
    return AStartDate < ADate && ADate < AEndDate;
}

// --- Shift list and departments ---------------------------------------------------

void TScheduleManager::ReloadSchedule()
{
    FScheduleList.clear();
    // The first entry, " " with ID 0, stands for no shift, which matches ScheduleNameByID(0).
    FScheduleList.append({QStringLiteral(" "), 0});
    for (qsizetype i = 0; i < ScheduleList().size(); ++i) {
        const TSchedule* s = ScheduleList().at(i);
        FScheduleList.append({s->Name(), qint64(s->ID())});
    }
    Q_EMIT schedulesReloaded();
}

void TScheduleManager::ReloadDepartments()
{
    FDepartmentsList.clear();
    for (qsizetype i = 0; i < DepartmentList().size(); ++i) {
        const TDepartment* d = DepartmentList().at(i);
        FDepartmentsList.append({d->Dept_name(), qint64(d->ID())});
    }
    Q_EMIT departmentsReloaded();
}

QString TScheduleManager::ScheduleNameByID(qint64 ID) const
{
    // ID 0 is answered from the blank entry without a search.
    if (ID == 0)
        return QStringLiteral(" ");
    const int i = ScheduleIndexByID(ID);
    return i < 0 ? QString() : FScheduleList.at(i).Name;
}

QString TScheduleManager::ScheduleCaptionByID(qint64 ID) const
{
    // A non-zero ID that is not in the list gets a caption carrying the number instead of an empty
    // text.
    if (ID != 0 && ScheduleIndexByID(ID) < 0)
        return ResStr(Rs::ScheduleUnknownShift).arg(ID);
    return ScheduleNameByID(ID);
}

qint32 TScheduleManager::ScheduleIDByValue(const QString& value) const
{
    // The name match is exact and case-sensitive. The first of several equal names wins, and an
    // unknown name gives 0, that is, no shift.
    for (const TNamedID& s : FScheduleList)
        if (s.Name == value)
            return qint32(s.ID);
    return 0;
}

int TScheduleManager::ScheduleIndexByID(qint64 ID) const
{
    for (int i = 0; i < FScheduleList.size(); ++i)
        if (FScheduleList.at(i).ID == ID)
            return i;
    return -1;
}

// --- Employees and their days -----------------------------------------------------

bool TScheduleManager::ReloadData(qint64 Dep)
{
    // With no link or an empty period, nothing is sent and the result is false.
    if (!ClientThread || DaysCount() == 0)
        return false;
    // The leading "0" keeps the list from being empty. With Dep <= 0, every enabled employee is
    // taken, giving for example "0,12,15".
    QString ids = QStringLiteral("0");
    for (qsizetype i = 0; i < UserList().size(); ++i) {
        const TUser* u = UserList().at(i);
        if (!u->Enabled() || (Dep > 0 && u->ID_DEPARTMENT() != quint64(Dep)))
            continue;
        ids += QLatin1Char(',') + QString::number(u->ID());
    }
    if (!send(Uid::get_day_schedule_user,
              ClientThread->GetUserDaySchedule(FOwnerHAndle, ids, FFromDate, FToDate, true)))
        return false;
    // The period is recorded so that the answer is shown for the dates that were asked for.
    FLoadsInFlight.append({FFromDate, FToDate});
    return true;
}

void TScheduleManager::LoadDaySchedules(const QDate& from, const QDate& to)
{
    // This is set first because NewUser sizes each employee's days by LoadedDaysCount.
    FLoadedFrom = from;
    FLoadedTo = to;
    FUsersList.clear();
    QHash<quint32, int> indexOf;
    for (qsizetype i = 0; i < DaySchedulesList().size(); ++i) {
        const TScheduleDayUser* rec = DaySchedulesList().at(i);
        auto it = indexOf.find(rec->ID_User());
        if (it == indexOf.end()) {
            // Records of one employee that are not next to each other still
            // make one employee: two rows of the same person would be saved
            // over each other.
            TScheduleUser user = NewUser(from);
            user.ID = rec->ID_User();
            for (TSchedule_& d : user.Schedules)
                d.ScheduleUsersID = user.ID;
            it = indexOf.insert(user.ID, int(FUsersList.size()));
            FUsersList.append(user);
        }
        // A record dated outside the loaded period finds no day and is dropped, but the employee's
        // row still exists.
        if (TSchedule_* day = ScheduleForDateFromUser(FUsersList[*it], ReadRules::ToQDate(rec->Date_())))
            day->ScheduleID = rec->ID_Schedule();
    }
    if (!indexOf.isEmpty()) {
        // Names and departments come from UserList; an employee who is not there keeps empty
        // texts.
        for (qsizetype i = 0; i < UserList().size(); ++i) {
            const TUser* u = UserList().at(i);
            const auto it = indexOf.constFind(quint32(u->ID()));
            // An ID above 32 bits would have been cut to another ID in the lookup, so it is
            // skipped.
            if (it == indexOf.constEnd() || u->ID() > 0xFFFFFFFFull)
                continue;
            FUsersList[*it].Name = u->FullName();
            FUsersList[*it].Department = u->DEPT_NAME();
        }
    }
    Q_EMIT usersReloaded();
}

const TScheduleManager::TScheduleUser* TScheduleManager::UserByIndex(int index) const
{
    // The pointer is valid only until FUsersList changes.
    return index >= 0 && index < FUsersList.size() ? &FUsersList.at(index) : nullptr;
}

TScheduleManager::TScheduleUser TScheduleManager::NewUser(const QDate& startDate) const
{
    TScheduleUser user;
    // Once a load has been shown, its length wins over the current period's length.
    const int days = FLoadedFrom.isValid() ? LoadedDaysCount() : DaysCount();
    user.Schedules.resize(days);
    for (int i = 0; i < days; ++i)
        user.Schedules[i].SDate = startDate.addDays(i);
    return user;
}

TScheduleManager::TSchedule_* TScheduleManager::ScheduleForDateFromUser(TScheduleUser& user,
                                                                       const QDate& date)
{
    for (TSchedule_& d : user.Schedules)
        if (d.SDate == date)
            return &d;
    return nullptr;
}

// Employees follow the order of ids, and those not listed keep their order at the end. Unknown IDs
// are ignored, and a repeated ID finds nothing the second time.
void TScheduleManager::ReorderUsers(const QList<quint32>& ids)
{
    QList<TScheduleUser> ordered;
    ordered.reserve(FUsersList.size());
    for (quint32 id : ids) {
        for (qsizetype i = 0; i < FUsersList.size(); ++i) {
            if (FUsersList.at(i).ID == id) {
                ordered.append(FUsersList.takeAt(i));
                break;
            }
        }
    }
    ordered.append(FUsersList);
    FUsersList = ordered;
}

// Setting a day back to its stored shift clears the pending change instead of sending it.
void TScheduleManager::editDay(TSchedule_& day, qint32 value)
{
    if (day.ScheduleID == value) {
        day.NewScheduleID = 0;
        day.Edited = false;
    } else {
        day.NewScheduleID = value;
        day.Edited = true;
    }
}

void TScheduleManager::EditUsers(int user, int StartIndex, int EndIndex, qint32 ScheduleID)
{
    if (user < 0 || user >= FUsersList.size())
        return;
    QList<TSchedule_>& days = FUsersList[user].Schedules;
    const int first = std::max(0, StartIndex);
    // The range is clamped to the employee's days; an EndIndex below StartIndex edits nothing.
    const int last = std::min(int(days.size()) - 1, EndIndex);
    for (int i = first; i <= last; ++i)
        editDay(days[i], (i - first) % 7 < 5 ? ScheduleID : 0);
    afterEdit();
}

bool TScheduleManager::EditUserWithTemplate(int user, int StartIndex, int EndIndex, int templateIndex)
{
    const TTemplate* t = TemplateByIndex(templateIndex);
    // Returns false only for a missing or empty template; a bad employee index still returns true.
    if (!t || t->Items.isEmpty())
        return false;
    if (user < 0 || user >= FUsersList.size())
        return true;
    const QList<qint32> items = t->Items;
    QList<TSchedule_>& days = FUsersList[user].Schedules;
    const int first = std::max(0, StartIndex);
    const int last = std::min(int(days.size()) - 1, EndIndex);
    for (int i = first; i <= last; ++i)
        editDay(days[i], items.at((i - first) % items.size()));
    afterEdit();
    return true;
}

void TScheduleManager::EditAllUsers(int StartIndex, int EndIndex, qint32 ScheduleID)
{
    // Autosave is suspended so that one Save covers all employees instead of one save per
    // employee. It is restored before the final afterEdit.
    const bool autoSave = std::exchange(FAutoSave, false);
    for (int u = 0; u < FUsersList.size(); ++u)
        EditUsers(u, StartIndex, EndIndex, ScheduleID);
    FAutoSave = autoSave;
    afterEdit();
}

bool TScheduleManager::EditAllUsersWithTemplate(int StartIndex, int EndIndex, int templateIndex)
{
    const TTemplate* t = TemplateByIndex(templateIndex);
    if (!t || t->Items.isEmpty())
        return false;
    // Same as EditAllUsers: a single save after every employee has been edited.
    const bool autoSave = std::exchange(FAutoSave, false);
    for (int u = 0; u < FUsersList.size(); ++u)
        EditUserWithTemplate(u, StartIndex, EndIndex, templateIndex);
    FAutoSave = autoSave;
    afterEdit();
    return true;
}

void TScheduleManager::afterEdit()
{
    if (FAutoSave)
        Save();
}

// An edited day whose new shift equals its stored one counts as saved.
bool TScheduleManager::IsSaved() const
{
    for (const TScheduleUser& u : FUsersList)
        for (const TSchedule_& d : u.Schedules)
            if (d.Edited && d.ScheduleID != d.NewScheduleID)
                return false;
    return true;
}

// For each employee with any edit, every day is listed: unedited days with their stored shift, and
// edited days with the new shift. An edited day whose new shift equals the stored one, with
// negatives taken as 0, is left out.
QList<TReqDayScheduleEntry> TScheduleManager::BuildSaveList() const
{
    QList<TReqDayScheduleEntry> out;
    for (const TScheduleUser& u : FUsersList) {
        const bool edited = std::any_of(u.Schedules.begin(), u.Schedules.end(),
                                        [](const TSchedule_& d) { return d.Edited; });
        if (!edited)
            continue;
        for (const TSchedule_& d : u.Schedules) {
            qint32 shift = d.ScheduleID;
            if (d.Edited) {
                if (notNegative(d.NewScheduleID) == notNegative(d.ScheduleID))
                    continue;
                shift = d.NewScheduleID;
            }
            out.append({u.ID, d.SDate, shift});
        }
    }
    return out;
}

bool TScheduleManager::Save()
{
    // No save is started while Saving() is true, and none before a load has been shown.
    if (!ClientThread || Saving() || LoadedDaysCount() == 0)
        return false;
    const QList<TReqDayScheduleEntry> list = BuildSaveList();
    ClientThread->setLogFunction(kAuditUsersShifts);
    if (!send(Uid::set_day_schedule_user,
              ClientThread->SetUserDaySchedule(FOwnerHAndle, FLoadedFrom, FLoadedTo, list)))
        return false;
    // The list that was sent is kept, so the answer commits exactly those values even if days are
    // edited in the meantime.
    FSavesInFlight.append(list);
    return true;
}

// Every entry that was written becomes the day's stored shift.
void TScheduleManager::commitSave(const QList<TReqDayScheduleEntry>& written)
{
    QHash<quint32, int> indexOf;
    for (int i = 0; i < FUsersList.size(); ++i)
        indexOf.insert(FUsersList.at(i).ID, i);
    QSet<quint32> users;
    for (const TReqDayScheduleEntry& e : written) {
        const auto it = indexOf.constFind(e.ID_User);
        if (it == indexOf.constEnd())
            continue;
        users.insert(e.ID_User);
        TSchedule_* day = ScheduleForDateFromUser(FUsersList[*it], e.Date_);
        if (!day)
            continue;
        day->ScheduleID = e.ID_Schedule;
        // A change made while the save was on its way stays pending.
        if (day->Edited && day->NewScheduleID == e.ID_Schedule) {
            day->Edited = false;
            day->NewScheduleID = 0;
        }
    }
    // For the employees in the save, a pending change that now equals the stored shift, with
    // negatives taken as 0, is cleared.
    for (quint32 id : users)
        for (TSchedule_& d : FUsersList[indexOf.value(id)].Schedules)
            if (d.Edited && notNegative(d.NewScheduleID) == notNegative(d.ScheduleID)) {
                d.Edited = false;
                d.NewScheduleID = 0;
            }
}

// --- Templates ----------------------------------------------------------------------

const TScheduleManager::TTemplate* TScheduleManager::TemplateByIndex(int index) const
{
    // The pointer is valid only until FTemplates changes; templatesAnswered, for one, replaces the
    // whole list.
    return index >= 0 && index < FTemplates.size() ? &FTemplates.at(index).t : nullptr;
}

int TScheduleManager::TemplateIndexByID(quint32 ID) const
{
    // ID 0 means the template is not stored yet, so it is never matched.
    if (ID == 0)
        return -1;
    for (int i = 0; i < FTemplates.size(); ++i)
        if (FTemplates.at(i).t.ID == ID)
            return i;
    return -1;
}

int TScheduleManager::TemplateIndexByKey(quint64 Key) const
{
    for (int i = 0; i < FTemplates.size(); ++i)
        if (FTemplates.at(i).key == Key)
            return i;
    return -1;
}

TScheduleManager::TTemplateSlot* TScheduleManager::slotByKey(quint64 key)
{
    for (TTemplateSlot& s : FTemplates)
        if (s.key == key)
            return &s;
    return nullptr;
}

QString TScheduleManager::TemplateItemsAsString(const TTemplate& t)
{
    // For example, items 3,0,7 give "3;0;7;", with a trailing separator.
    QString out;
    for (qint32 id : t.Items)
        out += QString::number(id) + QLatin1Char(';');
    return out;
}

// Only parts with no surrounding spaces are kept: "3; 4;;x;5" gives 3 and 5. The trailing ";"
// written by TemplateItemsAsString yields an empty part, which is dropped.
static QList<qint32> ParseTemplateItems(const QString& text)
{
    QList<qint32> items;
    for (const QString& part : text.split(QLatin1Char(';'))) {
        bool ok = false;
        const qint32 v = part.trimmed().toInt(&ok);
        if (ok && !part.trimmed().isEmpty() && part.trimmed() == part)
            items.append(v);
    }
    return items;
}

void TScheduleManager::AddExistingTemplate(quint32 ID, const QString& Name, const QString& ItemsText)
{
    TTemplateSlot s;
    s.t.ID = ID;
    s.t.Name = Name;
    s.t.Items = ParseTemplateItems(ItemsText);
    // The key is local and never reused. It identifies the template both before and after it gets
    // a server ID.
    s.key = s.t.Key = FNextKey++;
    FTemplates.append(s);
}

int TScheduleManager::NewTemplateWithName(const QString& Name)
{
    TTemplateSlot s;
    s.t.Name = Name;
    s.t.Edited = true;
    s.key = s.t.Key = FNextKey++;
    FTemplates.append(s);
    // A new template is stored at once: an Add followed by an Edit.
    SaveTemplate(int(FTemplates.size()) - 1);
    return int(FTemplates.size()) - 1;
}

void TScheduleManager::RenameTemplate(int index, const QString& Name)
{
    if (index < 0 || index >= FTemplates.size())
        return;
    FTemplates[index].t.Name = Name;
    FTemplates[index].t.Edited = true;
    SaveTemplate(index);
}

void TScheduleManager::SetTemplateItems(int index, const QList<qint32>& Items)
{
    if (index < 0 || index >= FTemplates.size())
        return;
    FTemplates[index].t.Items = Items;
    FTemplates[index].t.Edited = true;
    SaveTemplate(index);
}

void TScheduleManager::SaveTemplate(int index)
{
    if (index < 0 || index >= FTemplates.size())
        return;
    TTemplateSlot& s = FTemplates[index];
    const bool addPending = std::any_of(FTemplateOps.begin(), FTemplateOps.end(), [&](const TTemplateOp& o) {
        return o.op == TOp::Add && o.key == s.key;
    });
    // At most one add is made: none while an add is queued or sent, and none while an add's answer
    // gave no ID (awaitingId), since the list answer then adopts the template by name.
    if (s.t.ID == 0 && !addPending && !s.awaitingId)
        queueTemplateOp({TOp::Add, s.key});
    // An Edit is always asked for; queueTemplateOp folds it into an edit that is waiting and not
    // yet sent.
    queueTemplateOp({TOp::Edit, s.key});
}

void TScheduleManager::DeleteTemplate(int index)
{
    if (index < 0 || index >= FTemplates.size())
        return;
    // The template leaves the list at once, before the server answers.
    const TTemplateSlot s = FTemplates.takeAt(index);
    // Nothing not yet sent is sent for a template that is gone.
    FTemplateOps.erase(std::remove_if(FTemplateOps.begin(), FTemplateOps.end(),
                                      [&](const TTemplateOp& o) { return !o.sent && o.key == s.key; }),
                       FTemplateOps.end());
    // An add that was already sent (the unsent ones were removed above) will still create the
    // template on the server. The delete is therefore queued with id 0, and templateOpAnswered
    // fills the ID in.
    const bool addOnItsWay = std::any_of(FTemplateOps.begin(), FTemplateOps.end(), [&](const TTemplateOp& o) {
        return o.op == TOp::Add && o.key == s.key;
    });
    // A template that was never stored and has no add on its way needs nothing from the server.
    if (s.t.ID != 0 || addOnItsWay)
        queueTemplateOp({TOp::Delete, s.key, s.t.ID});
}

void TScheduleManager::ReloadTemplatesFromDB()
{
    // While operations are pending, the list is put off until the queue is empty.
    if (!FTemplateOps.isEmpty()) {
        FTemplateListWanted = true;
        return;
    }
    if (ClientThread)
        send(Uid::worktemplate_list, ClientThread->WorkTemplateList(FOwnerHAndle));
}

void TScheduleManager::queueTemplateOp(TTemplateOp op)
{
    // An edit that was already sent does not absorb a new one, because its content left before the
    // latest change.
    if (op.op == TOp::Edit) {
        // One edit waiting per template is enough: it sends the content as it is then.
        for (const TTemplateOp& o : FTemplateOps)
            if (!o.sent && o.op == TOp::Edit && o.key == op.key)
                return;
    }
    FTemplateOps.append(op);
    sendNextTemplateOp();
}

void TScheduleManager::sendNextTemplateOp()
{
    // A sent operation at the front waits for its answer. Operations that cannot be sent are
    // dropped so the queue does not stall.
    while (!FTemplateOps.isEmpty() && !FTemplateOps.first().sent) {
        TTemplateOp& op = FTemplateOps.first();
        TTemplateSlot* s = op.op == TOp::Delete ? nullptr : slotByKey(op.key);
        bool queued = false;
        if (op.op == TOp::Add && s && ClientThread) {
            // Cleared so that templateOpAnswered can tell whether the add's answer carried an ID
            // (above 0).
            WorkTemplateNewID = -1;
            // The name as sent is remembered so a later rename can be detected.
            op.sentName = s->t.Name;
            queued = send(Uid::worktemplate_add, ClientThread->WorkTemplateAdd(s->t.Name, FOwnerHAndle));
        } else if (op.op == TOp::Edit && s && s->t.ID != 0 && ClientThread) {
            queued = send(Uid::worktemplate_edit,
                          ClientThread->WorkTemplateEdit(s->t.ID, s->t.Name, TemplateItemsAsString(s->t),
                                                         FOwnerHAndle));
        } else if (op.op == TOp::Delete && op.id != 0 && ClientThread) {
            queued = send(Uid::worktemplate_delete, ClientThread->WorkTemplateDelete(op.id, FOwnerHAndle));
        } else if (op.op == TOp::Edit && s && s->t.ID == 0 && !s->awaitingId && ClientThread) {
            // The add failed before: store the template first, then its content.
            op.op = TOp::Add;
            // The front operation becomes the Add and the Edit goes right behind it. The loop then
            // sends the Add.
            FTemplateOps.insert(1, {TOp::Edit, s->key});
            continue;
        }
        if (queued) {
            op.sent = true;
            return;
        }
        // Nothing to send for it (template gone, ID unknown, no link).
        FTemplateOps.removeFirst();
    }
    // The deferred list is asked for only once every template operation has been answered.
    if (FTemplateOps.isEmpty() && FTemplateListWanted && ClientThread) {
        FTemplateListWanted = false;
        send(Uid::worktemplate_list, ClientThread->WorkTemplateList(FOwnerHAndle));
    }
}

void TScheduleManager::templateOpAnswered(int code)
{
    // An answer when nothing has been sent is ignored.
    if (FTemplateOps.isEmpty() || !FTemplateOps.first().sent)
        return;
    const TTemplateOp op = FTemplateOps.takeFirst();
    const bool ok = code == ResultCode::Ready;
    if (op.op == TOp::Add && ok) {
        // Stays 0 when the answer carried no ID.
        const quint32 id = WorkTemplateNewID > 0 ? quint32(WorkTemplateNewID) : 0;
        FLastAddedID = id;
        if (TTemplateSlot* s = slotByKey(op.key)) {
            s->t.ID = id;
            // With no ID, templatesAnswered later matches this template by its name.
            s->awaitingId = id == 0;
            // With no items and the name unchanged since the add, the queued edit would store
            // nothing new.
            if (id != 0 && s->t.Items.isEmpty() && s->t.Name == op.sentName) {
                // The add stored everything there is; drop the edit that followed it.
                FTemplateOps.erase(std::remove_if(FTemplateOps.begin(), FTemplateOps.end(),
                                                  [&](const TTemplateOp& o) {
                                                      return !o.sent && o.op == TOp::Edit && o.key == op.key;
                                                  }),
                                   FTemplateOps.end());
                s->t.Edited = false;
            }
        } else {
            // The template was deleted meanwhile, so the pending delete now gets the ID it must
            // send.
            for (TTemplateOp& o : FTemplateOps)
                if (o.op == TOp::Delete && o.key == op.key)
                    o.id = id;
        }
    } else if (op.op == TOp::Edit && ok) {
        if (TTemplateSlot* s = slotByKey(op.key)) {
            const bool again = std::any_of(FTemplateOps.begin(), FTemplateOps.end(), [&](const TTemplateOp& o) {
                return o.op == TOp::Edit && o.key == op.key;
            });
            // Edited stays true while another edit for the template is still queued.
            s->t.Edited = again;
        }
    } else if (!ok && op.op == TOp::Add) {
        // Not stored: the edit waiting for its ID has nothing to edit.
        FTemplateOps.erase(std::remove_if(FTemplateOps.begin(), FTemplateOps.end(),
                                          [&](const TTemplateOp& o) { return !o.sent && o.key == op.key; }),
                           FTemplateOps.end());
    }
    // After every answer a fresh list is wanted, and it is asked for once the queue is empty.
    FTemplateListWanted = true;
    sendNextTemplateOp();
}

void TScheduleManager::templatesAnswered()
{
    // While operations are on their way the list is older than what is shown;
    // the list asked for after them rebuilds the templates.
    const bool pending = !FTemplateOps.isEmpty();
    QList<TTemplateSlot> rebuilt;
    QList<quint32> ids;
    QList<TTemplateSlot> local = FTemplates;
    auto hasPendingOp = [&](quint64 key) {
        return std::any_of(FTemplateOps.begin(), FTemplateOps.end(),
                           [&](const TTemplateOp& o) { return o.key == key; });
    };
    QList<quint64> adopted;
    // The server's order is followed, so rebuilt lists the stored templates first and the
    // local-only ones at the end.
    for (qsizetype i = 0; i < WorkTemplateList().size(); ++i) {
        const TWorkTemplate* w = WorkTemplateList().at(i);
        ids.append(w->ID());
        // A template deleted here whose delete is still on its way.
        if (std::any_of(FTemplateOps.begin(), FTemplateOps.end(),
                        [&](const TTemplateOp& o) { return o.op == TOp::Delete && o.id == w->ID(); }))
            continue;
        auto it = std::find_if(local.begin(), local.end(),
                               [&](const TTemplateSlot& s) { return s.t.ID == w->ID() && w->ID() != 0; });
        // An ID missing from the previous list is new to this manager. The first template awaiting
        // its ID under the same name adopts it.
        if (it == local.end() && !FKnownTemplateIDs.contains(w->ID())) {
            // A template whose add answer carried no ID: the new one of its name.
            it = std::find_if(local.begin(), local.end(), [&](const TTemplateSlot& s) {
                return s.awaitingId && s.t.Name == w->Description();
            });
            if (it != local.end()) {
                it->t.ID = w->ID();
                it->awaitingId = false;
                // An adopted template that was edited gets an Edit after the rebuild, because its
                // content never went out with an ID.
                if (it->t.Edited)
                    adopted.append(it->key);
            }
        }
        if (it != local.end()) {
            TTemplateSlot s = *it;
            local.erase(it);
            // A local edit or a pending operation wins over the server's text.
            if (!s.t.Edited && !hasPendingOp(s.key)) {
                s.t.Name = w->Description();
                s.t.Items = ParseTemplateItems(w->Items());
            }
            rebuilt.append(s);
        } else {
            // A server template unknown here gets a fresh key.
            TTemplateSlot s;
            s.t.ID = w->ID();
            s.t.Name = w->Description();
            s.t.Items = ParseTemplateItems(w->Items());
            s.key = s.t.Key = FNextKey++;
            rebuilt.append(s);
        }
    }
    // Templates not stored yet (or whose ID is still on its way) stay.
    for (const TTemplateSlot& s : local)
        if (s.t.ID == 0 || (pending && hasPendingOp(s.key)))
            rebuilt.append(s);
    FTemplates = rebuilt;
    FKnownTemplateIDs = ids;
    // Queued only after FTemplates has been replaced, because sendNextTemplateOp looks templates
    // up by key in FTemplates.
    for (quint64 key : adopted)
        queueTemplateOp({TOp::Edit, key});
    Q_EMIT templatesReloaded();
}
