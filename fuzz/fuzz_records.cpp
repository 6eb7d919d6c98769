// Every record constructor from an arbitrary JSON value: byte 0 picks the
// record kind, the rest is parsed as JSON and the kind is built from the root
// (and from each element when the root is an array, the way list answers are
// read). The answers with their own layout (time zone with its day table,
// the department stream) are included.
#include "FuzzSupport.h"

#include "wire/JsonValue.h"
#include "model/Absence.h"
#include "model/Card.h"
#include "model/CardTracking.h"
#include "model/Controller.h"
#include "model/ControllerCamera.h"
#include "model/ControllerDigitalInputs.h"
#include "model/Coordinator.h"
#include "model/DBFileName.h"
#include "model/DaySchedule.h"
#include "model/Department.h"
#include "model/DepartmentTree.h"
#include "model/EmailSettings.h"
#include "model/Holiday.h"
#include "model/InputCount.h"
#include "model/JobPosition.h"
#include "model/LoginUser.h"
#include "model/QueryChronological.h"
#include "model/QueryLogs.h"
#include "model/QueryUserAccess.h"
#include "model/RemoteOpen.h"
#include "model/ReportAbonamenti.h"
#include "model/Schedule.h"
#include "model/ScheduleOutput.h"
#include "model/SnapShot.h"
#include "model/Temperature.h"
#include "model/TemplateAccess.h"
#include "model/TimeZone.h"
#include "model/User.h"
#include "model/UserLateEarly.h"
#include "model/VirtualDayOver.h"
#include "model/WorkTemplate.h"
#include "model/WorkTimeAdvanced.h"
#include "model/Workstation.h"
#include "model/WorkstationUser.h"
#include "model/WorktimePoint.h"
#include "model/Zone.h"

#include <functional>
#include <memory>
#include <vector>

namespace {

using Build = std::function<void(const JsonValue&)>;

template <class T>
Build record()
{
    return [](const JsonValue& v) {
        auto r = std::make_unique<T>(v);
        (void)r;
    };
}

const std::vector<Build>& kinds()
{
    static const std::vector<Build> k = {
        record<TUser>(),
        record<TLoginUser>(),
        record<TCard>(),
        record<TCardTracking>(),
        record<TController>(),
        record<TControllerCamera>(),
        record<TControllerDigitalInputs>(),
        record<TDigitalInput>(),
        record<TCoordinator>(),
        record<TDB_FileName>(),
        record<TDepartment>(),
        record<TDepartmentSchedule>(),
        record<TEmailSettings>(),
        record<THoliday>(),
        record<TInputCount>(),
        record<TInvalidAccess>(),
        record<TJobPosition>(),
        record<TQueryChronological>(),
        record<TQueryLeaveReasons>(),
        record<TQueryLogs>(),
        record<TQueryUserAccess>(),
        record<TRemoteOpen>(),
        record<TReportAbonamentiCommon>(),
        record<TReportAbonamentiDetails>(),
        record<TRestInterval>(),
        record<TSchedule>(),
        record<TScheduleAttrib>(),
        record<TScheduleDayUser>(),
        record<TScheduleWeekday>(),
        record<TScheduleOutput>(),
        record<TSingleUserSchedule>(),
        record<TSnapShot>(),
        record<TTemperature>(),
        record<TTemplateAccess>(),
        record<TTemplateAccessController>(),
        record<TUserLateEarly>(),
        record<TVirtualDayOverUser>(),
        record<TVirtualDayOverUserDate>(),
        record<TWorkTemplate>(),
        record<TWorkTimeAdvanced_Common>(),
        record<TWorkTimeAdvanced_Daily>(),
        record<TWorkTimeAdvanced_Detail>(),
        record<TWorkTimeAdvanced_FILO>(),
        record<TWorkstation>(),
        record<TWorkstationUser>(),
        record<TWorktimeRFID>(),
        record<TAbsentReason>(),
        record<TAbsentUserField>(),
        record<TZone>(),
        record<TemailItem>(),
        // "timezone_get": the zone in element 0, its day table in element 1.
        [](const JsonValue& v) {
            TTimeZone zone;
            ReadTimeZoneAnswer(zone, v.at(0), v.at(1));
        },
        // "getdepartmentstream": the stream is JSON text inside a string.
        [](const JsonValue& v) {
            const QString text = v.isString() ? v.text() : QString::fromUtf8(v.toJson());
            ReadDepartmentStream(text);
            TDepartmentTree tree;
            FillDepartmentTree(text, &tree, false);
            for (int i = 0; i < tree.count(); ++i)
                (void)tree.depth(i);
            (void)tree.treeOrder();
            DecodeDepartmentName(v.text());
        },
    };
    return k;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    Fuzz::initApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const auto& k = kinds();
    const Build& build = k[data[0] % k.size()];
    const JsonDocument doc = JsonDocument::parse(
        std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
    if (!doc.ok())
        return 0;
    const JsonValue root = doc.root();
    try {
        build(root);
        if (root.isArray())
            for (const JsonValue e : root)
                build(e);
    } catch (const std::exception&) {
        // Strict fields abandon the answer with an exception; that is handled.
    }
    DepartmentList().clear();
    return 0;
}
