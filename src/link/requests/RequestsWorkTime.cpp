// Requests about shifts, user schedules, work templates, work-time reports and
// statutory forms, holidays, absences and the virtual start and end of a day.
#include "link/requests/RequestCommon.h"
#include "wire/Uids.h"

using namespace Requests;
namespace F = RequestFormat;

namespace {

// The same uid is used by sendForm for both the USER_LIST check and the send, so Form19Online and
// Form76Online reach one request and differ only in FORM_TYPE_19_76.
constexpr const char* kFormsUid = "clientrequest_form_19_76";

// The keys the advanced report and the forms share, up to MINUS.
void writeReportHead(TJsonWriter& w, const TReqWorkTimeReport& r)
{
    // Both WorkTimeAdvanced and sendForm call this right after Query(), then append their own keys
    // after MINUS.
    w.field("DATE_START", F::Date(r.dateFrom));
    w.field("DATE_STOP", F::Date(r.dateTo));
    w.field("USER_LIST", r.usrList);
    w.field("SE_SHIFTFINISH", r.shiftFinish);
    w.field("SHIFTSTART", r.shiftStart);
    w.field("SHIFTSTOP", r.shiftEnd);
    // minus_to_zero goes out through int(), the same way is_dept and VisualAttribsOnly are written
    // elsewhere in this file.
    w.field("MINUS", int(r.minus_to_zero));
}

// Returns false without building anything when the user list fails CheckIdList; otherwise its
// result is that of Send. The caller only chooses formType: 19 from Form19Online, and 76 or 69
// from Form76Online.
bool sendForm(TClientThread& link, const TReqWorkTimeReport& r, quint32 hndl, quint32 ID_Tag,
              int formType)
{
    if (!CheckIdList(kFormsUid, hndl, "USER_LIST", r.usrList))
        return false;
    TJsonWriter w = Query();
    writeReportHead(w, r);
    // Department keys come after the shared head; WorkTimeAdvanced writes DEPT_NAME too, but not
    // IS_DEPT.
    w.field("IS_DEPT", int(r.is_dept));
    w.field("DEPT_NAME", r.dept_name);
    w.field("FORM_TYPE_19_76", formType);
    // FILE_ONLINE is always 1 here, so both forms are requested the same way and only the type
    // changes.
    w.field("FILE_ONLINE", 1);
    // ID_Tag is passed as the mod option, as WorkTimeAdvanced also does.
    return Send(link, kFormsUid, w, 34, hndl, {.mod = ID_Tag});
}

// Holds the holiday keys that AddHoliday and EditHoliday share; EditHoliday writes ID_HOLIDAY
// first, while AddHoliday sends no ID.
void writeHolidayTail(TJsonWriter& w, const TReqHoliday& h)
{
    // Only the date part of WorkDate is sent, so any time of day in it is dropped.
    w.field("STARTTIME", F::Date(h.WorkDate.date()));
    // E_HOLIDAY goes through rawField with F::Real text, exactly as SetEHoliday writes it.
    w.rawField("E_HOLIDAY", F::Real(h.E_Holiday));
    w.field("IS_CHECKED", h.IsChecked);
    w.field("DESCRIPTION", h.Description);
    w.field("DATE_MONTH", h.DateMonth);
    w.field("DATE_DAY", h.DateDay);
    w.field("DATE_YEAR", h.DateYear);
}

} // namespace

// --- Shifts, department schedules and user schedules ------------------------------

bool TClientThread::GetScheduleList(quint32 hndl_)
{
    // No keys beyond what Query() provides; the same holds for WorkTemplateList and GetAbsentList.
    TJsonWriter w = Query();
    return Send(*this, Uid::getschedulelist, w, 81, hndl_);
}

bool TClientThread::AddSchedule(const QString& Name, const QTime& StarTime, const QTime& EndTime,
                                int Interval, quint32 hndl_)
{
    TJsonWriter w = Query();
    w.field("NAME", Name);
    w.field("STARTTIME", F::Time(StarTime));
    w.field("ENDTIME", F::Time(EndTime));
    w.field("RESTCOUNT_INTERVALS", Interval);
    // logFunc is set here and in DeleteSchedule, SetUserDaySchedule, SetWorktimePoint_RFID and
    // SetUserWorktimeStats, but not in the template or department requests.
    return Send(*this, Uid::addschedule, w, 83, hndl_, {.logFunc = true});
}

bool TClientThread::DeleteSchedule(qint64 ID_Schedule, quint32 hndl_)
{
    TJsonWriter w = Query();
    w.field("ID_SCHEDULE", ID_Schedule);
    return Send(*this, Uid::deleteschedule, w, 85, hndl_, {.logFunc = true});
}

bool TClientThread::ConfirmSchedule(const QString& Schedule, quint32 hndl_)
{
    // The shift's own text, with the audit code as its last key (the server
    // records the confirmation under it, as for every other change).
    QString qry = Schedule.trimmed();
    // Text that is not wrapped in braces is sent trimmed but without LOG_FUNC.
    if (qry.startsWith(QLatin1Char('{')) && qry.endsWith(QLatin1Char('}'))) {
        qry.chop(1);
        // A comma is needed only when the object already holds a key. If LogFunction() returns 7,
        // {"A":1} becomes {"A":1,"LOG_FUNC":7}, while {} becomes {"LOG_FUNC":7}.
        if (qry.trimmed() != QLatin1String("{"))
            qry += QLatin1Char(',');
        qry += QStringLiteral("\"LOG_FUNC\":%1}").arg(LogFunction());
    }
    // The code is cleared after it is read, whether or not it was appended.
    setLogFunction(0);
    // SendText sends the string unchanged rather than a TJsonWriter, so LOG_FUNC goes in by hand
    // above instead of through the logFunc option.
    return SendText(*this, Uid::confirmschedule, qry, 86, hndl_);
}

bool TClientThread::GetDepartmentScheduleList(quint32 hndl_)
{
    TJsonWriter w = Query();
    return Send(*this, Uid::department_schedule_list, w, 107, hndl_);
}

bool TClientThread::DepartmentScheduleMove(quint32 hndl_, qint64 ID_Department, qint64 ID_Schedule,
                                           bool AddToDepartment)
{
    TJsonWriter w = Query();
    w.field("ID_DEPARTMENT", ID_Department);
    w.field("ID_SCHEDULE", ID_Schedule);
    // OPERATION is 1 when adding the schedule to the department and 0 otherwise.
    w.field("OPERATION", int(AddToDepartment));
    return Send(*this, Uid::department_schedule_move, w, 106, hndl_);
}

bool TClientThread::GetSingleUserSchedule(quint32 hndl, qint64 ID_USER_)
{
    TJsonWriter w = Query();
    w.field("ID_USER", ID_USER_);
    return Send(*this, Uid::get_single_user_schedule, w, 199, hndl);
}

bool TClientThread::GetUserDaySchedule(quint32 hndl, const QString& ID_USER_, const QDate& D1_,
                                       const QDate& D2_, bool WithTemplate)
{
    // A list of IDs like USER_LIST: the server places it into its query.
    if (!CheckIdList(Uid::get_day_schedule_user, hndl, "ID_USER", ID_USER_))
        return false;
    // The check above failing returns false, so nothing is sent for a bad ID list.
    TJsonWriter w = Query();
    w.field("ID_USER", ID_USER_);
    w.field("DATE_FROM", F::Date(D1_));
    w.field("DATE_TO", F::Date(D2_));
    // WITH_TEMPLATE is 0 or 1 from the bool.
    w.field("WITH_TEMPLATE", int(WithTemplate));
    return Send(*this, Uid::get_day_schedule_user, w, 65, hndl);
}

bool TClientThread::SetUserDaySchedule(quint32 hndl, const QDate& D1_, const QDate& D2_,
                                       const QList<TReqDayScheduleEntry>& DaySchedulesList)
{
    TJsonWriter w = Query();
    w.field("DATE_FROM", F::Date(D1_));
    w.field("DATE_TO", F::Date(D2_));
    w.key("USER_DAY_SCHEDULE").beginArray();
    // Each entry carries its own ID_USER, so one request can set days for several users; an empty
    // list sends an empty array.
    for (const TReqDayScheduleEntry& d : DaySchedulesList) {
        w.beginObject();
        w.field("ID_USER", d.ID_User);
        w.field("DATE", F::Date(d.Date_));
        w.field("ID_SCHEDULE", d.ID_Schedule);
        w.endObject();
    }
    w.endArray();
    return Send(*this, Uid::set_day_schedule_user, w, 64, hndl, {.logFunc = true});
}

bool TClientThread::Reschedule(quint32 hndl_, int Days)
{
    TJsonWriter w = Query();
    // Days is sent unchanged, with no range check.
    w.field("DAYS", Days);
    return Send(*this, Uid::reschedule, w, 108, hndl_);
}

bool TClientThread::WorkTemplateList(quint32 hndl_)
{
    TJsonWriter w = Query();
    return Send(*this, Uid::worktemplate_list, w, 74, hndl_);
}

bool TClientThread::WorkTemplateAdd(const QString& name, quint32 hndl_)
{
    TJsonWriter w = Query();
    w.field("DESCRIPTION", name);
    return Send(*this, Uid::worktemplate_add, w, 71, hndl_);
}

bool TClientThread::WorkTemplateEdit(qint64 ID, const QString& name, const QString& items,
                                     quint32 hndl_)
{
    TJsonWriter w = Query();
    w.field("ID_TEMPLATE", ID);
    w.field("DESCRIPTION", name);
    // items is already a string and goes out as one text field, not as a nested array.
    w.field("ITEMS", items);
    return Send(*this, Uid::worktemplate_edit, w, 72, hndl_);
}

bool TClientThread::WorkTemplateDelete(qint64 ID, quint32 hndl_)
{
    TJsonWriter w = Query();
    w.field("ID_TEMPLATE", ID);
    return Send(*this, Uid::worktemplate_delete, w, 73, hndl_);
}

// --- Work-time points, statuses and report parameters ----------------------------------

bool TClientThread::GetWorktimePoint_RFID(quint32 hndl_, qint64 id_user_)
{
    TJsonWriter w = Query();
    w.field("ID_USER", id_user_);
    return Send(*this, Uid::get_worktime_point, w, 60, hndl_);
}

bool TClientThread::SetWorktimePoint_RFID(quint32 hndl_,
                                          const TReqWorktimePoint* WorktimePointResult)
{
    // A null pointer returns false and sends nothing.
    if (!WorktimePointResult)
        return false;
    const TReqWorktimePoint& p = *WorktimePointResult;
    TJsonWriter w = Query();
    w.field("ID_USER", p.ID_User);
    w.field("ID_DEPARTMENT", p.ID_Department);
    w.key("WORKTIME_POINT").beginArray();
    // One object per reader, holding its controller ID and two RFID values.
    for (const TReqWorktimeReader& r : p.WorktimeRFID) {
        w.beginObject();
        w.field("ID_CONTROLLER", r.ID_Controller);
        w.field("RFID_1", r.RFID_1);
        w.field("RFID_2", r.RFID_2);
        w.endObject();
    }
    w.endArray();
    return Send(*this, Uid::set_worktime_point, w, 59, hndl_, {.logFunc = true});
}

bool TClientThread::SetUserWorktimeStats(quint32 hndl, qint64 id_user_,
                                         const QList<TReqUserStatus>& UserStatusList)
{
    TJsonWriter w = Query();
    w.field("ID_USER", id_user_);
    // The top-level ID_USER is written alongside the per-entry ID_USER values; they are not
    // checked against each other.
    w.key("SCHEDULE_USER_STATUS").beginArray();
    for (const TReqUserStatus& s : UserStatusList) {
        w.beginObject();
        w.field("ID_USER", s.ID_User);
        w.field("DATE", F::Date(s.Date_));
        w.field("ID_STATUS", s.ID_Status);
        w.endObject();
    }
    w.endArray();
    return Send(*this, Uid::dummyexecsql, w, 26, hndl, {.logFunc = true});
}

bool TClientThread::SetWorktimeUnspecified(quint32 hndl, int WORK_LOW_, int WORK_HIGH_,
                                           int MINS_SHIFT_END_, int MINS_SHIFT_INDEX_)
{
    TJsonWriter w = Query();
    // All four values are sent unchanged, with no range or order check between WORK_LOW and
    // WORK_HIGH.
    w.field("WORK_LOW", WORK_LOW_);
    w.field("WORK_HIGH", WORK_HIGH_);
    w.field("MINS_SHIFT_END", MINS_SHIFT_END_);
    w.field("MINS_SHIFT_INDEX", MINS_SHIFT_INDEX_);
    return Send(*this, Uid::set_worktime_unspecified, w, 87, hndl);
}

bool TClientThread::WorkTimeAdvanced(const TReqWorkTimeReport& r, quint32 hndl, quint32 ID_Tag)
{
    // A user list that fails the check returns false before any keys are written.
    if (!CheckIdList(Uid::report_worktime_advanced, hndl, "USER_LIST", r.usrList))
        return false;
    TJsonWriter w = Query();
    writeReportHead(w, r);
    w.field("DEPT_NAME", r.dept_name);
    w.field("JOB_POSITION_NAME", r.JPos);
    // VisualAttribsOnly is written as 0 or 1; the other keys after the head are sent unchanged.
    w.field("VISUALS", int(r.VisualAttribsOnly));
    w.field("OUTOFSHIFT", r.OutOfShift);
    w.field("PERCENTOT", r.p1);
    w.field("PERCENTDO", r.p2);
    return Send(*this, Uid::report_worktime_advanced, w, 33, hndl, {.mod = ID_Tag});
}

bool TClientThread::Form76Online(const TReqWorkTimeReport& r, quint32 hndl, quint32 ID_Tag,
                                 int version)
{
    // Any nonzero version selects type 69, and only 0 selects 76: a version of 2 sends
    // FORM_TYPE_19_76 = 69.
    return sendForm(*this, r, hndl, ID_Tag, version != 0 ? 69 : 76);
}

bool TClientThread::Form19Online(const TReqWorkTimeReport& r, quint32 hndl, quint32 ID_Tag)
{
    return sendForm(*this, r, hndl, ID_Tag, 19);
}

// --- Holidays, absences and virtual start or end of day ------------------------------------

bool TClientThread::GetHolidayList(quint32 hndl, int _Year)
{
    TJsonWriter w = Query();
    w.field("DATE_YEAR", _Year);
    return Send(*this, Uid::get_holiday_list, w, 52, hndl);
}

bool TClientThread::AddHoliday(const TReqHoliday& holiday, quint32 hndl)
{
    TJsonWriter w = Query();
    writeHolidayTail(w, holiday);
    return Send(*this, Uid::add_holiday, w, 53, hndl);
}

bool TClientThread::EditHoliday(const TReqHoliday& holiday, quint32 hndl)
{
    TJsonWriter w = Query();
    // The ID comes before the shared holiday keys; AddHoliday omits it.
    w.field("ID_HOLIDAY", holiday.ID_Holiday);
    writeHolidayTail(w, holiday);
    return Send(*this, Uid::edit_holiday, w, 55, hndl);
}

bool TClientThread::DeleteHoliday(qint64 ID_Holiday, quint32 hndl)
{
    TJsonWriter w = Query();
    w.field("ID_HOLIDAY", ID_Holiday);
    return Send(*this, Uid::delete_holiday, w, 54, hndl);
}

bool TClientThread::SetEHoliday(double value, quint32 hndl)
{
    TJsonWriter w = Query();
    // This uses the same uid as EditHoliday, with a different number and only the E_HOLIDAY key.
    w.rawField("E_HOLIDAY", F::Real(value));
    return Send(*this, Uid::edit_holiday, w, 56, hndl);
}

bool TClientThread::GetAbsentList(quint32 hndl_)
{
    TJsonWriter w = Query();
    return Send(*this, Uid::get_absent_list, w, 62, hndl_);
}

bool TClientThread::GetAbsentList_User(quint32 hndl_, qint64 ID_User, const QDate& D1_,
                                       const QDate& D2_)
{
    TJsonWriter w = Query();
    w.field("ID_USER", ID_User);
    w.field("DATE_FROM", F::Date(D1_));
    // The range is sent as dates only, like the other date-range requests in this file.
    w.field("DATE_TO", F::Date(D2_));
    return Send(*this, Uid::get_absent_list_user, w, 63, hndl_);
}

bool TClientThread::VirtualDayOver_Add(quint32 hndl_, qint64 ID_User, const QDateTime& TD_,
                                       int Dir_)
{
    TJsonWriter w = Query();
    w.field("ID_USER", ID_User);
    // A single user with the full date-time; the list overload below uses the same uid and number.
    w.field("DATE", F::DateTime(TD_));
    w.field("DIRECTION", Dir_);
    return Send(*this, Uid::virtual_dayover_add, w, 66, hndl_);
}

bool TClientThread::VirtualDayOver_Add(quint32 hndl_, const QList<TVOverAr>& ArrayOf_ID_User,
                                       int Dir_)
{
    TJsonWriter w = Query();
    w.key("ID_USERS").beginArray();
    for (const TVOverAr& e : ArrayOf_ID_User) {
        w.beginObject();
        w.field("ID_USER", e.UID);
        w.field("DATE", F::DateTime(e.TD));
        w.endObject();
    }
    w.endArray();
    // DIRECTION is written once, after the array, and applies to every entry; an empty list sends
    // an empty ID_USERS array.
    w.field("DIRECTION", Dir_);
    return Send(*this, Uid::virtual_dayover_add, w, 66, hndl_);
}

bool TClientThread::VirtualDayOver_Del(quint32 hndl_, qint64 ID_)
{
    TJsonWriter w = Query();
    w.field("ID", ID_);
    return Send(*this, Uid::virtual_dayover_del, w, 68, hndl_);
}

bool TClientThread::VirtualDayOver_List(quint32 hndl_, const QDate& D1_, const QDate& D2_)
{
    TJsonWriter w = Query();
    w.field("DATE_FROM", F::Date(D1_));
    w.field("DATE_TO", F::Date(D2_));
    return Send(*this, Uid::virtual_dayover_list, w, 67, hndl_);
}

bool TClientThread::VirtualDayOver_Date(quint32 hndl_, const QDate& TD_)
{
    TJsonWriter w = Query();
    // A date only, unlike VirtualDayOver_Add, which sends a date-time.
    w.field("DATE", F::Date(TD_));
    return Send(*this, Uid::virtual_dayover_date, w, 69, hndl_);
}
