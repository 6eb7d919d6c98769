#pragma once
// A weekly schedule that drives a controller's relays.
#include "model/OwnerList.h"
#include "model/ReadRules.h"

#include <QString>
#include <array>

class TScheduleOutput {
public:
    // STARTTIME and ENDTIME are read strictly: a text that is not a time of
    // day throws TReadError and the answer is abandoned.
    explicit TScheduleOutput(const JsonValue& js);
    // A new, unsaved schedule: ID and ID_Controller -1, start and end the
    // current time of day, no relays and no days.
    explicit TScheduleOutput(const QString& desc);

    qint32 ID() const { return fID; }
    qint32 ID_Controller = 0;
    QString Description;
    std::array<qint32, 4> Relay{};    // relays 1 to 4 at [0] to [3]; 1 when driven
    std::array<qint32, 7> Days{};     // Monday to Sunday at [0] to [6]; 1 when it runs
    TDateTime StartTime = 0;          // time of day
    TDateTime EndTime = 0;            // time of day

private:
    qint32 fID = 0;
};

TOwnerList<TScheduleOutput>& ScheduleOutputList();
