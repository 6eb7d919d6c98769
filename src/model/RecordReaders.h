#pragma once
// Readers of the answers that build the user, card, controller and device
// records, and of the pushed frames that carry them (SOURCE 1, 2, 3, 6, 9).
//
// The dispatcher starts with only the readers that need no record class; the
// link installs these into it through a TReaderRegistry.
#include "model/FrameReader.h"

void RegisterUserReaders(TReaderRegistry& r);
void RegisterDeviceReaders(TReaderRegistry& r);
void RegisterBroadcastRecordReaders(TReaderRegistry& r);
// Shifts, departments, work time (ScheduleReaders.cpp); reports and
// administration (ReportReaders.cpp).
void RegisterScheduleReaders(TReaderRegistry& r);
void RegisterReportReaders(TReaderRegistry& r);
inline void RegisterRecordReaders(TReaderRegistry& r)
{
    RegisterUserReaders(r);
    RegisterDeviceReaders(r);
    RegisterBroadcastRecordReaders(r);
    RegisterScheduleReaders(r);
    RegisterReportReaders(r);
}
