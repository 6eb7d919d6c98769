#pragma once
// The readers whose passes count for a user's work time ("get_worktime_point").
#include "model/OwnerList.h"
#include "model/ReadRules.h"

#include <memory>

class TWorktimeRFID {
public:
    explicit TWorktimeRFID(const JsonValue& js);
    // The two flags are stored as 0/1.
    TWorktimeRFID(quint32 id_controller_, bool rfid_1_, bool rfid_2_)
        : fID_Controller(id_controller_), fRFID_2(rfid_2_ ? 1 : 0), fRFID_1(rfid_1_ ? 1 : 0)
    {
    }
    quint32 ID_Controller() const { return fID_Controller; }
    quint8 RFID_1() const { return fRFID_1; }
    quint8 RFID_2() const { return fRFID_2; }

private:
    quint32 fID_Controller = 0;
    quint8 fRFID_2 = 0;
    quint8 fRFID_1 = 0;
};

class TWorktimePoint {
public:
    TWorktimePoint(quint32 ID_User_, quint32 ID_Department_)
        : fID_User(ID_User_), fID_Department(ID_Department_)
    {
    }
    // Appends one controller with RF_1 as reader 1 and RF_2 as reader 2.
    void Add(quint32 ID_Controller_, bool RF_1, bool RF_2)
    {
        WorktimeRFID.append(std::make_unique<TWorktimeRFID>(ID_Controller_, RF_1, RF_2));
    }
    quint32 ID_User() const { return fID_User; }
    quint32 ID_Department() const { return fID_Department; }
    TOwnerList<TWorktimeRFID> WorktimeRFID;

private:
    quint32 fID_User = 0;
    quint32 fID_Department = 0;
};

// Null until an answer arrives, and after an answer too short to name a user.
std::unique_ptr<TWorktimePoint>& WorktimePointResult();
