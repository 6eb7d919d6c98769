#pragma once
// Absences of employees: the catalogue of absence reasons and, per employee
// and day, the reason he was away (his status that day).
//
// ABSENT_REASONS (ID, STATUS_SHORT, STATUS_LONG) holds the reasons; their IDs
// are the status categories the attendance sheets sort by: 1 regular leave,
// 2 and 3 sick leave, 4 to 7 another reason, 8 unpaid leave. Every database
// gets the eight reasons when it has none.
//
// USER_STATUSES (ID_USER, DAY "yyyy-MM-dd", ID_STATUS) holds one row per
// employee and day that has a reason; a day without a row has status 0.
// Storing status 0 for a day removes its row; deleting an employee removes
// his rows.
//
// Every value is bound; requests are checked before anything is written and
// a change is written whole or not at all.
#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QList>
#include <QString>

class JsonValue;
class TServerDatabase;

namespace Absences {

// Makes the tables (also in older databases) and the reasons when there are
// none. False with a reason.
bool CreateTables(TServerDatabase& db, QString* error);

// An employee's status on a day.
struct TStatus {
    int id = 0;        // 0: no absence that day
    QString shortName; // STATUS_SHORT (empty for 0)
    QString longName;  // STATUS_LONG
};
TStatus StatusOf(TServerDatabase& db, qint64 user, const QDate& day);
// Every employee with a status on that day, by user ID.
QHash<qint64, TStatus> StatusesOn(TServerDatabase& db, const QDate& day);

// A request's answer: the body, or the error code (the reason is logged).
struct TAnswer {
    int error = 0;
    QList<QByteArray> body;
};
// "get_absent_list" (62): the reasons by ID as {ID, STATUS_SHORT, STATUS_LONG}.
TAnswer ReasonList(TServerDatabase& db);
// "get_absent_list_user" (63): element 0 {ID_USER}, element 1 the days of
// DATE_FROM..DATE_TO that have a reason, as {DATE, ID_REASON, STR_REASON}.
TAnswer UserAbsences(TServerDatabase& db, const JsonValue& qry);
// "dummyexecsql" (26): stores SCHEDULE_USER_STATUS (ID_USER, DATE, ID_STATUS)
// for the employee ID_USER; an empty answer.
TAnswer SetStatuses(TServerDatabase& db, const JsonValue& qry, const QString& operatorName);

// The demo installation's absences: days without card reads of a few
// employees in the history, and a leave of one employee around today.
bool MakeDemo(TServerDatabase& db, const QDate& today);

} // namespace Absences
