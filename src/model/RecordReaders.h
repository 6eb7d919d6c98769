#pragma once
// Readers of the answers that build the user, card, controller and device
// records, and of the pushed frames that carry them (SOURCE 1, 2, 3, 6, 9).
//
// The dispatcher starts with only the readers that need no record class;
// RegisterRecordReaders() installs these. Call it once at start-up, and again
// after ResetReaders() (tests).
void RegisterUserReaders();
void RegisterDeviceReaders();
void RegisterBroadcastRecordReaders();
// Shifts, departments, work time (ScheduleReaders.cpp); reports and
// administration (ReportReaders.cpp).
void RegisterScheduleReaders();
void RegisterReportReaders();
inline void RegisterRecordReaders()
{
    RegisterUserReaders();
    RegisterDeviceReaders();
    RegisterBroadcastRecordReaders();
    RegisterScheduleReaders();
    RegisterReportReaders();
}
