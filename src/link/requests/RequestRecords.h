#pragma once
// The request values of the records kept by the process-wide holders.
#include "link/requests/RequestTypes.h"

class TCardController;
class TControllerCamera;
class TScheduleOutput;
class TTimeZone;

namespace RequestValues {
TReqCardEntry From(const TCardController& c);
TReqCamera From(const TControllerCamera& c);
TReqScheduleOutput From(const TScheduleOutput& o);
TReqTimeZone From(const TTimeZone& z);
} // namespace RequestValues
