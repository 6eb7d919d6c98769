// Readers of controller and device answers.
#include "model/FrameReader.h"
#include "wire/Uids.h"
#include "model/Controller.h"
#include "model/Store.h"
#include "model/ControllerCamera.h"
#include "model/ControllerDigitalInputs.h"
#include "model/InputCount.h"
#include "model/RecordReaders.h"
#include "model/RemoteOpen.h"
#include "model/ScheduleOutput.h"
#include "model/SnapShot.h"
#include "model/Temperature.h"
#include "model/TimeZone.h"
#include "model/Workstation.h"
#include "model/WorkstationUser.h"
#include "model/Zone.h"

namespace {

// Replaces SingleController: it is reset first, so an answer whose first element is not a
// non-empty object leaves it null rather than keeping the previous controller.
void readSingleController(const TFrameBody& body, TDispatchContext&)
{
    SingleController().reset();
    const JsonValue e = body.at(0);
    if (e.isObject() && e.size() > 0)
        SingleController() = std::make_unique<TController>(e);
}

// The controller of an operation result, handed on to the window that asked.
void readControllerOperation(const TFrameBody& body, TDispatchContext& ctx)
{
    // A header COUNT of 0 leaves ctx.handOver empty without looking at the body.
    if (ctx.count == 0)
        return;
    const JsonValue e = body.at(0);
    if (e.isObject())
        ctx.handOver = std::make_unique<TController>(e);
}

void readTimeZone(const TFrameBody& body, TDispatchContext&)
{
    ReadTimeZoneAnswer(TimeZoneResult(), body.at(0), body.at(1));
}

// "get_single_snapshot", "get_camera_preview_snapshot": the previous, current
// and next frame around an event, each kept by its Ind.
void readSingleSnapshot(const TFrameBody& body, TDispatchContext&)
{
    // All three slots are reset first, so an Ind that this answer lacks leaves its slot null, not
    // holding a frame from an earlier event.
    SnapShotPrevious().reset();
    SnapShotCurrent().reset();
    SnapShotNext().reset();
    for (qsizetype i = 0; i < body.size(); ++i) {
        const JsonValue e = body.at(i);
        if (!e.isObject())
            continue;
        auto s = std::make_unique<TSnapShot>(e);
        // A snapshot whose Ind is outside -1..1 is dropped, and a repeated Ind replaces the
        // earlier one, so the later element wins.
        switch (s->Ind()) {
        case -1: SnapShotPrevious() = std::move(s); break;
        case 0: SnapShotCurrent() = std::move(s); break;
        case 1: SnapShotNext() = std::move(s); break;
        default: break;
        }
    }
}

// "workstation_list": element 0 is a header of its own.
void readWorkstations(const TFrameBody& body, TDispatchContext&)
{
    auto& list = WorkstationList();
    list.clear();
    // Starting at 1 skips that header. As in ReadList, a non-object element throws TFrameError
    // after the list was cleared, and what was appended so far stays.
    for (qsizetype i = 1; i < body.size(); ++i) {
        const JsonValue e = body.at(i);
        if (!e.isObject())
            throw TFrameError("workstation_list element " + std::to_string(i) +
                              " is not an object");
        if (e.size() > 0)
            list.append(std::make_unique<TWorkstation>(e));
    }
}

} // namespace

// Each r.list row reads with ListReader: it clears the named global list and appends one record
// per non-empty object.
void RegisterDeviceReaders(TReaderRegistry& r)
{
    r.reader(Uid::controllerlist, [](const TFrameBody& body, TDispatchContext& ctx) {
        // The grid is rebuilt also when the answer breaks off.
        struct Told {
            // Told's destructor runs when the lambda leaves, whether normally or through a
            // TFrameError from ListReader, so controllersReplaced follows controllersReplacing in
            // both cases.
            ~Told() { Store().controllersReplaced(); }
        } told;
        // Called before ListReader clears ControllerList, and its partner is called only after the
        // new records are in place.
        Store().controllersReplacing();
        ListReader<TController>(ControllerList())(body, ctx);
    });
    r.reader(Uid::getsinglecontroller, readSingleController);
    r.reader(Uid::controlleroperation, readControllerOperation);
    r.list<TRemoteOpen>(Uid::remote_relay_open, RemoteOpenList());
    r.reader(Uid::timezone_get, readTimeZone);
    r.list<TSnapShot>(Uid::get_snapshot_list, SnapShotList());
    // Both snapshot answers share one reader and the same three slots, so whichever answer arrives
    // later overwrites the other.
    r.reader(Uid::get_single_snapshot, readSingleSnapshot);
    r.reader(Uid::get_camera_preview_snapshot, readSingleSnapshot);
    r.list<TControllerCamera>(Uid::controller_camera_list_get, ControllerCameraList());
    r.list<TInputCount>(Uid::getinputcount, InputCountList());
    r.list<TTemperature>(Uid::temperature_list, TemperatureList());
    r.list<TScheduleOutput>(Uid::schedule_output_list, ScheduleOutputList());
    r.list<TControllerDigitalInputs>(Uid::digital_inputs_list, DigitalInputList());
    // zone_list and report_zone build the same record type but into separate holders, so neither
    // answer disturbs the other's list.
    r.list<TZone>(Uid::zone_list, ZoneList());
    r.list<TZone>(Uid::report_zone, ZoneReportList());
    r.reader(Uid::workstation_list, readWorkstations);
    r.list<TWorkstationUser>(Uid::workstationuser_list, WorkstationUserList());
}
