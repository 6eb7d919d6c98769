#pragma once
// The schedule manager: the calendar model behind the windows that plan shifts
// for many employees at once (the monthly schedule grid) and the shift
// templates window. It has no widgets; the owning window forwards the notices
// it receives to handleResult() and shows what the manager holds.
//
// What it holds:
//   - the shift list (a blank entry " " with ID 0 first, then every shift of
//     ScheduleList), the departments (DepartmentList, in its order) and the
//     shift templates;
//   - the employees of the last loaded period, each with one day record per day
//     of that period: the shift stored on the server (ScheduleID) and the
//     pending change (NewScheduleID, Edited) until it is saved.
//
// Periods. FromDate/ToDate is the period the next ReloadData() asks for (the
// window's pickers). The employees and their days always belong to the period
// that was requested for them (LoadedFrom/LoadedTo): changing FromDate/ToDate
// does not re-date the days shown, and Save() writes for the loaded period, so
// days can never be stored under another period than the one they were read for.
//
// Shifts the manager does not know (an ID that is not in the shift list, e.g. a
// shift deleted meanwhile) are kept as they are: an untouched day is written
// back with its stored ID, never as 0. ScheduleNameByID() gives empty text for
// such an ID; ScheduleCaptionByID() names it as an unknown shift for display.
//
// Saving. Save() builds the day records (BuildSaveList()), sets the audit code
// 5 and sends SetUserDaySchedule. The pending changes stay pending until the
// server confirms ("set_day_schedule_user" with code 0): a refused or timed-out
// save loses nothing and IsSaved() stays false.
//
// Templates. A new template is stored in two steps: WorkTemplateAdd sends the
// name only, the answer carries the new ID (ID_TEMPLATE), and the content then
// goes with WorkTemplateEdit. Edits made while the add is on its way are kept
// locally and sent once with that ID: they never create a second template.
// Every add, edit and delete answer reloads the templates (WorkTemplateList);
// a template whose add is still on its way survives the reload.
//
// Requests carry the owner handle given at construction (0: the answers reach
// every open window, as for a window whose handle is not known yet).
#include "link/requests/RequestTypes.h"

#include <QDate>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QtGlobal>

class TScheduleManager : public QObject {
    Q_OBJECT
public:
    // One day of one employee.
    struct TSchedule_ {
        qint32 ScheduleID = 0;     // the shift of the day as stored (0: no shift)
        qint32 NewScheduleID = 0;  // the pending shift, 0 when none
        quint32 ScheduleUsersID = 0; // the employee's user ID
        QDate SDate;               // the day
        bool Edited = false;       // the day has a pending change
        // The shift the day shows: the pending one while edited, else the stored one.
        qint32 ShownScheduleID() const { return Edited ? NewScheduleID : ScheduleID; }
    };
    struct TScheduleUser {
        quint32 ID = 0;
        QString Name;       // full name from the user list
        QString Department; // department name
        QList<TSchedule_> Schedules;
    };
    struct TTemplate {
        quint32 ID = 0;        // 0 while not stored on the server
        QString Name;
        QList<qint32> Items;   // shift IDs, in order
        bool Edited = false;   // changed locally since it was last sent
        quint64 Key = 0;       // local identity, stable while the manager lives
    };
    struct TNamedID {
        QString Name;
        qint64 ID = 0;
    };

    // With send set, asks for the departments, the shift list and the templates
    // at once (GetDepartmentStream, GetScheduleList, WorkTemplateList).
    explicit TScheduleManager(quint32 ownerHandle = 0, bool send = true, QObject* parent = nullptr);
    ~TScheduleManager() override;

    // A notice the owning window received. Returns true when it was one of the
    // manager's (the manager then emits what changed).
    bool handleResult(const QString& name, int code);

    // --- Period -------------------------------------------------------------
    // Default: ToDate is today when today is a Sunday, else the coming Sunday;
    // FromDate is ToDate - 13 (two whole weeks).
    static QPair<QDate, QDate> DefaultPeriod(const QDate& today);
    QDate FromDate() const { return FFromDate; }
    QDate ToDate() const { return FToDate; }
    void setFromDate(const QDate& d) { FFromDate = d; }
    void setToDate(const QDate& d) { FToDate = d; }
    // The days of FromDate..ToDate (0 when ToDate is before FromDate).
    int DaysCount() const;
    // The period the employees were loaded for (null before the first load).
    QDate LoadedFrom() const { return FLoadedFrom; }
    QDate LoadedTo() const { return FLoadedTo; }
    int LoadedDaysCount() const;
    // Whole days only; inclusive: start <= date <= end, else start < date < end.
    static bool DateInRange(const QDate& ADate, const QDate& AStartDate, const QDate& AEndDate,
                            bool AInclusive);

    qint64 DepartmentID() const { return FDepartmentID; }
    void setDepartmentID(qint64 id) { FDepartmentID = id; }
    bool AutoSave() const { return FAutoSave; }
    void setAutoSave(bool on) { FAutoSave = on; }

    // --- Shift list and departments -----------------------------------------
    const QList<TNamedID>& Schedules() const { return FScheduleList; }
    const QList<TNamedID>& Departments() const { return FDepartmentsList; }
    // From ScheduleList / DepartmentList (done by handleResult on their answers).
    void ReloadSchedule();
    void ReloadDepartments();
    // " " for 0, the shift's name, or empty text for an ID that is not in the list.
    QString ScheduleNameByID(qint64 ID) const;
    // As ScheduleNameByID, but an unknown ID gives "Неизвестна смяна (ID)".
    QString ScheduleCaptionByID(qint64 ID) const;
    // The ID of the first shift with exactly that name, 0 when none.
    qint32 ScheduleIDByValue(const QString& value) const;
    // Index in Schedules(), -1 when absent.
    int ScheduleIndexByID(qint64 ID) const;

    // --- Employees and their days -------------------------------------------
    // Asks for the days of the enabled users (of department Dep when Dep > 0),
    // in user-list order, over FromDate..ToDate, with templates. The answer
    // rebuilds the employees for that period (usersReloaded()).
    bool ReloadData(qint64 Dep);
    // Rebuilds the employees from DaySchedulesList for the period given
    // (handleResult does this for the answer of ReloadData). A new employee
    // starts whenever the user ID differs from the previous record's; days
    // outside the period are ignored.
    void LoadDaySchedules(const QDate& from, const QDate& to);

    int UsersCount() const { return int(FUsersList.size()); }
    // Null for an index outside the list.
    const TScheduleUser* UserByIndex(int index) const;
    void ClearUsers() { FUsersList.clear(); }
    // An employee record with one day per day of the loaded period (DaysCount
    // when nothing is loaded yet), day i dated startDate + i, all IDs 0.
    TScheduleUser NewUser(const QDate& startDate) const;
    // The employee's day with that date, null when none.
    static TSchedule_* ScheduleForDateFromUser(TScheduleUser& user, const QDate& date);
    // Reorders the employees to the given user IDs (after the grid was sorted);
    // IDs not present are ignored, employees not named keep their order at the end.
    void ReorderUsers(const QList<quint32>& ids);

    // Days StartIndex..EndIndex (clamped to the employee's days) in a five-on,
    // two-off rotation from StartIndex: five days ScheduleID, two days 0, ...
    // A day whose stored shift equals the value given is left unedited,
    // any other day gets the value as its pending shift. Saves at once with
    // AutoSave. Does nothing for an unknown employee index.
    void EditUsers(int user, int StartIndex, int EndIndex, qint32 ScheduleID);
    // As EditUsers, but day k of the range (from 0) takes item k mod count.
    // Returns false (and changes nothing) for a template index outside the list
    // or a template without items.
    bool EditUserWithTemplate(int user, int StartIndex, int EndIndex, int templateIndex);
    // The same for every employee.
    void EditAllUsers(int StartIndex, int EndIndex, qint32 ScheduleID);
    bool EditAllUsersWithTemplate(int StartIndex, int EndIndex, int templateIndex);

    // False when any day has a pending shift other than its stored one.
    bool IsSaved() const;
    // The day records to store: for every employee with an edited day, each day
    // (an edited day whose pending and stored shift are equal, negative values
    // counting as 0, is skipped; an edited day takes its pending shift; any
    // other day its stored shift). Changes nothing.
    QList<TReqDayScheduleEntry> BuildSaveList() const;
    // Sends BuildSaveList() with audit code 5 for the loaded period. The days
    // become stored when the server confirms (saved(true)). False when nothing
    // was sent (no link, or no period loaded).
    bool Save();
    // True from Save() until its answer.
    bool Saving() const { return !FSavesInFlight.isEmpty(); }

    // --- Templates ----------------------------------------------------------
    int TemplatesCount() const { return int(FTemplates.size()); }
    // Null for an index outside the list.
    const TTemplate* TemplateByIndex(int index) const;
    // Index of the template with that ID / local key, -1 when none.
    int TemplateIndexByID(quint32 ID) const;
    int TemplateIndexByKey(quint64 Key) const;
    void ClearTemplates() { FTemplates.clear(); }
    // "3;5;" for the items 3 and 5.
    static QString TemplateItemsAsString(const TTemplate& t);
    // Splits ItemsText at ";" and keeps the parts that are whole numbers.
    void AddExistingTemplate(quint32 ID, const QString& Name, const QString& ItemsText);
    // Adds a template (ID 0, edited) and saves it; returns its index.
    int NewTemplateWithName(const QString& Name);
    // Renames / replaces the items of the template at index, marks it edited
    // and saves it. An index outside the list does nothing.
    void RenameTemplate(int index, const QString& Name);
    void SetTemplateItems(int index, const QList<qint32>& Items);
    // Sends WorkTemplateAdd for a template without ID, else WorkTemplateEdit;
    // a template whose add is on its way is sent once its ID has arrived.
    void SaveTemplate(int index);
    // Sends WorkTemplateDelete (when the template is stored) and removes it
    // locally; an index outside the list does nothing.
    void DeleteTemplate(int index);
    // Sends WorkTemplateList (after the template requests on their way); its
    // answer rebuilds the templates, keeping those not stored yet and the
    // local content of those with changes still on their way.
    void ReloadTemplatesFromDB();
    // The ID the last "worktemplate_add" answer carried, 0 when none.
    quint32 LastAddedTemplateID() const { return FLastAddedID; }

Q_SIGNALS:
    void schedulesReloaded();   // the shift list changed
    void departmentsReloaded();
    void templatesReloaded();   // the templates were rebuilt from the server
    void usersReloaded();       // the employees were rebuilt for LoadedFrom..LoadedTo
    void saved(bool ok);        // the answer to Save(): ok when stored
    // A request of the manager failed (code above 0, or 6 for a time-out);
    // the owning window shows the error.
    void failed(const QString& name, int code);

private:
    struct TTemplateSlot {
        TTemplate t;
        quint64 key = 0;       // = t.Key
        bool awaitingId = false; // added, but the answer carried no ID
    };
    // Template requests go one at a time, in order: an answer is always the
    // answer of the front operation, and WorkTemplateNewID is read before any
    // other template answer can replace it.
    enum class TOp { Add, Edit, Delete };
    struct TTemplateOp {
        TTemplateOp(TOp o, quint64 k, quint32 i = 0) : op(o), key(k), id(i) {}
        TOp op;
        quint64 key = 0;   // the template's local key
        quint32 id = 0;    // Delete: the stored ID
        QString sentName;  // Add: the name that was sent
        bool sent = false;
    };
    struct TLoadRequest {
        QDate from, to;
    };

    bool send(const char* uid, bool queued);
    void answered(const QString& uid, int code);
    TTemplateSlot* slotByKey(quint64 key);
    void editDay(TSchedule_& day, qint32 value);
    void queueTemplateOp(TTemplateOp op);
    void sendNextTemplateOp();
    void templateOpAnswered(int code);
    void templatesAnswered();
    void commitSave(const QList<TReqDayScheduleEntry>& written);
    void afterEdit();

    quint32 FOwnerHAndle = 0;
    QList<TNamedID> FScheduleList;
    QList<TNamedID> FDepartmentsList;
    QList<TScheduleUser> FUsersList;
    QList<TTemplateSlot> FTemplates;
    QDate FFromDate, FToDate;
    QDate FLoadedFrom, FLoadedTo;
    qint64 FDepartmentID = 0;
    bool FAutoSave = false;
    quint32 FLastAddedID = 0;
    quint64 FNextKey = 1;
    QStringList FInFlight;                   // UIDs of the requests on their way, in order
    QList<TTemplateOp> FTemplateOps;         // front: the one on its way when sent
    bool FTemplateListWanted = false;        // reload once the operations are done
    QList<TLoadRequest> FLoadsInFlight;      // ReloadData periods, in order
    QList<QList<TReqDayScheduleEntry>> FSavesInFlight;
    QList<quint32> FKnownTemplateIDs;        // IDs of the last template list
};
