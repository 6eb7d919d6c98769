#pragma once
// The work-time requests of the stand-in server: shifts, day plans, shift
// templates, holidays, the unspecified-time settings and the work-time
// answer. Handlers.cpp chooses them by command code and checks the session
// and the right of its table; what a request needs beyond that is checked here.
#include "WorkTime.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

class JsonValue;
class TServerDatabase;
class TWorkTimeStore;

namespace WorkTimeRequests {

// The audit code of a confirmed shift; the request does not carry it.
inline constexpr int kAuditConfirmShift = 22;

struct TCall {
    TServerDatabase& db;
    int exe = 0;
    const JsonValue& qry;
    qint64 operatorId = 0;
    QString operatorName;
    std::function<bool(int)> hasRight;
};

// The answer's body; nothing when the request is refused (the reason is logged).
std::optional<QList<QByteArray>> Answer(const TCall& call);

// A shift in the form the client writes it (times as day fractions or
// "hh:nn[:ss]" texts); nothing, with the reason, when a value is out of range.
struct TShiftForm {
    WorkTime::TShift shift;
    int start = 0, end = 0; // the shift's own times, minutes of the day
};
std::optional<TShiftForm> ReadShift(const JsonValue& qry, QString* why);

// The one object of the work-time answer; nothing, with the reason, for a
// request it cannot read.
std::optional<QByteArray> Report(TWorkTimeStore& store, const JsonValue& qry, QString* why);

} // namespace WorkTimeRequests
