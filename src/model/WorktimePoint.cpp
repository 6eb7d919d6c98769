/*
 * Reads a controller's ID and its two reader values from JSON, and holds the one shared work-time
 * point result as a pointer that callers can replace or reset.
 */
#include "model/WorktimePoint.h"

TWorktimeRFID::TWorktimeRFID(const JsonValue& js)
{
    using F = TFieldTable<TWorktimeRFID>;
    static const F table{
        F::Int64("ID_CONTROLLER", &TWorktimeRFID::fID_Controller),
        F::Int32("RFID_2", &TWorktimeRFID::fRFID_2),
        F::Int32("RFID_1", &TWorktimeRFID::fRFID_1),
    };
    table.read(*this, js);
}

std::unique_ptr<TWorktimePoint>& WorktimePointResult()
{
    static std::unique_ptr<TWorktimePoint> result;
    return result;
}
