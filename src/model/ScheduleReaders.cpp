// Readers of shift, department, holiday, absence and work-time answers.
#include "model/FrameReader.h"
#include "wire/Uids.h"
#include "model/Absence.h"
#include "model/DaySchedule.h"
#include "model/Department.h"
#include "model/Holiday.h"
#include "model/JobPosition.h"
#include "model/RecordArrays.h"
#include "model/RecordReaders.h"
#include "model/Schedule.h"
#include "model/UserLateEarly.h"
#include "model/VirtualDayOver.h"
#include "model/WorkTemplate.h"
#include "model/WorkTimeAdvanced.h"
#include "model/WorktimePoint.h"

namespace {

// "getdepartmentstream": the tree text of DEPARTMENTS is kept and read into
// DepartmentList. The text normally comes as a string; an array sent as it
// stands is kept as its JSON text.
void readDepartmentStream(const TFrameBody& body, TDispatchContext&)
{
    const JsonValue v = body.at(0)["DEPARTMENTS"];
    if (v.isMissing())
        return;
    DepartmentStream = v.isArray() ? QString::fromUtf8(v.toJson()) : v.text();
    ReadDepartmentStream(DepartmentStream);
}

// "report_worktime_advanced": every object of the body may carry any of the
// four arrays.
void readWorkTimeAdvanced(const TFrameBody& body, TDispatchContext&)
{
    WorkTimeCommonList().clear();
    WorkTimeDailyList().clear();
    WorkTimeDetailList().clear();
    WorkTimeFILOList().clear();
    for (qsizetype i = 0; i < body.size(); ++i) {
        const JsonValue e = body.at(i);
        if (!e.isObject())
            continue;
        for (qsizetype p = 0; p < e.size(); ++p) {
            const std::string_view key = e.keyAt(p);
            if (key == "COMMON")
                AppendRecords(e.at(p), WorkTimeCommonList());
            else if (key == "DAILY")
                AppendRecords(e.at(p), WorkTimeDailyList());
            else if (key == "DETAIL")
                AppendRecords(e.at(p), WorkTimeDetailList());
            else if (key == "FILO")
                AppendRecords(e.at(p), WorkTimeFILOList());
        }
    }
}

// "get_worktime_point": element 0 names the user, element 1 lists the readers.
// An answer too short for that leaves no result, so a window never shows the
// readers of the user asked about before.
void readWorktimePoint(const TFrameBody& body, TDispatchContext&)
{
    auto& result = WorktimePointResult();
    result.reset();
    if (body.size() < 2)
        return;
    result = std::make_unique<TWorktimePoint>(ReadRules::Low32(body.at(0)["ID_USER"]), 0);
    AppendRecords(body.at(1), result->WorktimeRFID);
}

// "get_absent_list_user": as "get_worktime_point", with the absences.
void readAbsentListUser(const TFrameBody& body, TDispatchContext&)
{
    auto& result = AbsentUserResult();
    result.reset();
    if (body.size() < 2)
        return;
    result = std::make_unique<TAbsentUser>(ReadRules::Low32(body.at(0)["ID_USER"]));
    AppendRecords(body.at(1), result->AbsentList);
}

// "get_day_schedule_user": the days come as the array in element 0.
void readDaySchedules(const TFrameBody& body, TDispatchContext&)
{
    DaySchedulesList().clear();
    AppendRecords(body.at(0), DaySchedulesList());
}

} // namespace

void RegisterScheduleReaders(TReaderRegistry& r)
{
    InstallDepartmentNameLookup();
    r.list<TDepartment>(Uid::getdepartmentlist, DepartmentList());
    r.list<TJobPosition>(Uid::job_position_list, PositionList());
    r.reader(Uid::getdepartmentstream, readDepartmentStream);
    r.list<TRestInterval>(Uid::getrestintervals, RestIntervalList());
    r.list<TSchedule>(Uid::getschedulelist, ScheduleList());
    r.reader(Uid::report_worktime_advanced, readWorkTimeAdvanced);
    r.list<TUserLateEarly>(Uid::report_user_late_early, UserLateEarlyList());
    r.list<THoliday>(Uid::get_holiday_list, HolidayList());
    r.reader(Uid::get_worktime_point, readWorktimePoint);
    r.reader(Uid::get_absent_list_user, readAbsentListUser);
    r.list<TAbsentReason>(Uid::get_absent_list, AbsentReasonList());
    r.reader(Uid::get_day_schedule_user, readDaySchedules);
    r.list<TVirtualDayOverUser>(Uid::virtual_dayover_list, VirtualDayOverList());
    r.list<TVirtualDayOverUserDate>(Uid::virtual_dayover_date, VirtualDayOverDateList());
    r.list<TWorkTemplate>(Uid::worktemplate_list, WorkTemplateList());
    r.list<TDepartmentSchedule>(Uid::department_schedule_list, DepartmentScheduleList());
    r.list<TSingleUserSchedule>(Uid::get_single_user_schedule, SingleUserScheduleList());
}
