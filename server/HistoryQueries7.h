#pragma once
// Report answers read from the history and the stored openings: passage
// counters, thermometer readings, presence in zones and remote relay openings.
//
// Every request value is checked before use (dates must read as dates,
// numbers must be in range) and reaches SQL as a bound value. A request that
// fails a check gets no answer body (std::nullopt): the handler answers
// error 5.
#include <QByteArray>
#include <QList>
#include <optional>

class JsonValue;
class TServerDatabase;

namespace HistoryQueries7 {

// "getinputcount" (code 41): per controller and day, how often each of the
// four inputs became active, divided by DIVIDE_BY (1 to 10; a passage that
// gives two pulses is counted once with 2). ID_CONTROLLER 0: every
// controller. Records: ID, DATE ("dd.mm.yyyy"), D1 to D4.
std::optional<QList<QByteArray>> InputCounts(TServerDatabase& db, const JsonValue& qry);

// "temperature_list" (code 70): the thermometer readings of the period in
// time order. ID_CONTROLLER 0: every controller. Records: DATE_TIME_,
// TEMPERATURE (hundredths of a degree), CONTROLLER (its description; the
// second thermometer of a controller adds " - 2"), ID_CONTROLLER.
std::optional<QList<QByteArray>> Temperatures(TServerDatabase& db, const JsonValue& qry);

// "report_zone" (code 113): every zone with its controllers and the card
// holders in it now: those whose last allowed card read was an entrance at
// one of the zone's controllers. Users carry ID, the names, MANDATORY_INFO,
// CARD, DEPT_NAME and TIME (their last read, "dd.mm.yyyy hh:nn:ss").
QList<QByteArray> ZonePresence(TServerDatabase& db);

// "remote_relay_open" (code 35): the openings of the period in time order.
// Records: ID, USERNAME (the operator; "---" when the operator was deleted),
// DATE_TIME_ ("dd.mm.yyyy hh:nn:ss"), ID_CONTROLLER, RELAY.
std::optional<QList<QByteArray>> RemoteOpenings(TServerDatabase& db, const JsonValue& qry);

} // namespace HistoryQueries7
