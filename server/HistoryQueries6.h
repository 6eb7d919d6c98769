#pragma once
// Report answers of the employee-access, event-log, card-trail,
// invalid-access and card-use windows, read from the card holders, their card
// access and the history.
//
// Every request value is checked before use (dates must read as dates, IDs
// must be numbers of at least 0) and reaches SQL as a bound value. A request
// that fails a check gets no answer body (std::nullopt): the handler answers
// error 5.
#include <QByteArray>
#include <QList>
#include <optional>

class JsonValue;
class TServerDatabase;

namespace HistoryQueries6 {

// The most rows one history answer carries (the newest are kept).
inline constexpr int kMaxRows = 200000;

// "report_user_access" (code 116): the enabled card holders of ID_DEPARTMENT
// and ID_JOB_POSITION (0: all), each with one group per reader of every
// controller (ID_CONTROLLER 0) or of the one named. A record's pairs, by
// position: ID_USER, SCREEN_NAME, FIRST_NAME, SUR_NAME, LAST_NAME, then per
// reader five pairs: <reader name>: "1"/"0" (allowed), the controller ID, the
// reader number, the time zone and the card (the holder's card where the
// holder has no access to the controller yet, so a tick can grant it). A
// holder no card operation has reached yet passes every reader in time zone
// 1, as the stand-in's card list has it.
std::optional<QList<QByteArray>> UserAccess(TServerDatabase& db, const JsonValue& qry);

// "query_logs" (code 123): the operators' audit entries of the period, of
// ID_ADMIN (0: all) and of the audit codes RIGHTS ticks ([{"0":1},{"1":0},
// ...]; a code it does not name is left out). Records: DATE_TIME, ADMIN_ID,
// FUNC_ID, in time order.
std::optional<QList<QByteArray>> Logs(TServerDatabase& db, const JsonValue& qry);

// "card_tracking" (code 51): the card reads of ID_USER (0: every card
// holder's), in the period when DATE_FROM and DATE_TO are given. Records:
// RFID_CARD, ID_USER, RFID (the reader's description), DATE_TIME,
// CONTROLLER_NAME, ALLOWED (1/0), in time order.
std::optional<QList<QByteArray>> CardTracking(TServerDatabase& db, const JsonValue& qry);

// "invalid_access" (code 57): reads of cards no holder has, in the period; 1
// January 2000 as both dates means no period. Records: DATE_TIME,
// RFID_DESCRIPTION, ID_CONTROLLER, RFID_CARD, CONTROLLER_DESCRIPTION, in time
// order.
std::optional<QList<QByteArray>> InvalidAccess(TServerDatabase& db, const JsonValue& qry);

// "card_use_times" (code 49): per card holder, the allowed card reads of the
// period, most used first. Records: ID, FIRST_NAME, SUR_NAME, LAST_NAME,
// MANDATORY_INFO, COUNT.
std::optional<QList<QByteArray>> CardUseTimes(TServerDatabase& db, const JsonValue& qry);

} // namespace HistoryQueries6
