#pragma once
// Virtual passages: a service start (a virtual entry) or a service stop (a
// virtual exit) that an operator records for an employee who did not register
// the start or the end of a shift at a reader. They are stored here and count
// in the work-time computation as passes entered by hand (Passes()).
//
// The shift answer ("virtual_dayover_date") tells for one day, per employee
// with a shift that applies that day: the shift's start and end, and three
// flags the client decides with which employees of a department get a
// service start or stop:
//   X1  the direction of the employee's last pass (card or virtual) within the
//       shift's window: 1 entry (still in), 0 exit, -1 no pass at all;
//   X2  0 when a virtual exit is already stored within the window (the day was
//       already closed by a service stop), else 1;
//   X3  the number of entries (card or virtual) within the window: 0 means
//       the start of the shift was not registered.
// The window of a shift is from 6 hours before its start to 6 hours after its
// end (the end on the next day when it is not after the start), so early
// arrivals and late departures belong to that day's shift.
//
// Every request value is checked and reaches SQL as a bound value; a request
// that fails a check gets error 5 and changes nothing.
#include "WorkTime.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

class JsonValue;
class TServerDatabase;

namespace VirtualDay {

// An answer body, or the error code to answer with.
struct TAnswer {
    int error = 0;
    QList<QByteArray> body;
};

// The most records one add may carry, and the most rows a list answers.
inline constexpr int kMaxAdd = 20000;
inline constexpr int kMaxList = 20000;
// The margin of a shift's window, before its start and after its end.
inline constexpr int kWindowHours = 6;

// Makes the table (also in older databases). Called once when the database opens.
bool CreateTables(TServerDatabase& db, QString* error);

// "virtual_dayover_add" (code 66): ID_USER, DATE (dd.MM.yyyy HH:mm:ss) and
// DIRECTION (0 exit, 1 entry), or ID_USERS (an array of ID_USER and DATE)
// and DIRECTION. Every user must exist; all records are stored or none. A
// record the same as a stored one (user, time, direction) is not stored twice.
TAnswer Add(TServerDatabase& db, const JsonValue& qry, qint64 operatorId, const QString& operatorName);
// "virtual_dayover_list" (code 67): the records of DATE_FROM..DATE_TO (whole
// days), in time order: ID, ID_USER, FIRST_NAME, SUR_NAME, LAST_NAME,
// MANDATORY_INFO, DATE_TIME_, DIRECTION, ADMIN.
TAnswer List(TServerDatabase& db, const JsonValue& qry);
// "virtual_dayover_del" (code 68): the record ID; error 5 when there is none.
TAnswer Delete(TServerDatabase& db, const JsonValue& qry);
// "virtual_dayover_date" (code 69): the shifts of DATE (above): ID_USER,
// STARTTIME, ENDTIME, DATE_TIME_, X1, X2, X3, for every enabled employee
// whose plan has a shift applying that day.
TAnswer Date(TServerDatabase& db, const JsonValue& qry);

// The virtual passages of a user within from..to, as passes entered by hand.
QList<WorkTime::TPass> Passes(TServerDatabase& db, qint64 user, const QDateTime& from, const QDateTime& to);

// A few recorded stops and starts over the last days (demo data).
bool MakeDemo(TServerDatabase& db, const QDateTime& now);

} // namespace VirtualDay
