#pragma once
// The installation's history: months of demo events made at first start, and
// the report answers the server reads from the history table (card reads
// paired into stays and absences, subscription passes, absence reasons).
//
// Pairing of card reads, per card holder in time order (allowed reads only):
//   - stays (chronological report): an entrance opens a stay and the next exit
//     closes it; an entrance that meets another entrance, or is the last one,
//     is shown without exit ("-"), an exit without an open stay without entry;
//   - absences (leave-reason report): an exit opens an absence and the next
//     entrance the same day closes it; an exit nobody came back from the same
//     day is listed (without return) only when it left during working time.
// The answer records carry the keys of the client's TQueryChronological and
// TQueryLeaveReasons; names are "first middle family (screen name)".
//
// Every request value is checked before use: dates must read as dates, the
// controller list must be decimal IDs and commas, and everything reaches SQL
// as bound values. A request that fails a check gets no answer body
// (std::nullopt): the handler answers error 5.
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class JsonValue;
class TServerDatabase;

namespace History {

// Days of demo history made at first start when the command line names none.
inline constexpr int kDefaultDemoDays = 90;

// Writes `days` days of history up to now: card reads of every enabled card
// holder on work days (arrival, lunch, errands, leaving; a few passes entered
// by hand and a few reads refused), unknown cards, thermometer readings,
// input changes, link losses, remote openings, operators' audit entries and a
// few typed absence reasons. Deterministic for a seed. False on a write error.
bool MakeDemo(TServerDatabase& db, int days, const QDateTime& now, quint32 seed = 20240917);

// "report_chronological" (code 32): one record per stay.
std::optional<QList<QByteArray>> Chronological(TServerDatabase& db, const JsonValue& qry);
// "report_leave_reasons" (code 76): one record per absence, with its reason,
// whether it began in working time and the history ID of its exit (ID_LOG).
std::optional<QList<QByteArray>> LeaveReasons(TServerDatabase& db, const JsonValue& qry);
// "report_abonamenti" (code 75): one object with COMMON (passes per
// subscriber) and DETAILS (each pass).
std::optional<QList<QByteArray>> Subscriptions(TServerDatabase& db, const JsonValue& qry);
// "get_leave_reasons" (code 77): the reasons typed so far, most recent first.
QList<QByteArray> KnownReasons(TServerDatabase& db);
// "set_leave_reasons" (code 78): stores (or, when empty, removes) the reason
// of the absence that began with exit ID_LOG. False when ID_LOG is no exit.
bool SetReason(TServerDatabase& db, const JsonValue& qry);

// The longest reason stored; longer texts are cut.
inline constexpr int kMaxReasonLength = 100;

} // namespace History
