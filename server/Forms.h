#pragma once
// The statutory attendance forms and the work-time points of the stand-in
// server.
//
// Forms ("clientrequest_form_19_76", code 34): a real .xlsx workbook for the
// employees of USER_LIST (unknown IDs skipped, sorted by name) over one
// month at most (DATE_START..DATE_STOP), one row per employee and one column
// per day, with the figures of the work-time computation (WorkTime.h) under
// the request's options (SE_SHIFTFINISH, SHIFTSTART, SHIFTSTOP, MINUS). The
// forms show time worked, not pay: fines and percentage supplements of the
// shifts are left out.
//  - 76: per day the hours worked, or a mark when none: "Пр" holiday, "П"
//    rest day (planned, or a Saturday or Sunday without a plan), "Н" a
//    planned shift not worked; then the days worked and the hours.
//  - 69 (76 with shifts): form 76 and a second sheet with each day's planned
//    shift.
//  - 19: per day the hours worked; then the hours, overtime, rest-day and
//    holiday hours and the minutes late.
// The answer is one object: XLS, the file's bytes as characters of the
// 8-bit Cyrillic code page (Cp1251.h), and SIZE, the number of bytes.
//
// Work-time points (codes 60 and 59): which readers 1 and 2 of each
// controller count for one employee's work time. An employee without stored
// points counts every reader (the answer lists every controller with both
// readers ticked); once points are stored, a pass at reader 1 or 2 counts only
// where its box is ticked (readers 3 and 4 are not governed by the points).
// Whatever the points say, a reader that does not count for work time on its
// controller never counts.
//
// Every request value is checked before use and reaches SQL as a bound value;
// a request that fails a check gets error 5 (the reason is logged).
#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <optional>

class JsonValue;
class TServerDatabase;
class TWorkTimeStore;

namespace Forms {

struct TAnswer {
    int error = 0;
    QList<QByteArray> body;
};

// The longest period of a form, in days.
inline constexpr int kMaxFormDays = 31;
// The most employees one form lists.
inline constexpr int kMaxFormEmployees = 5000;

// Makes the tables (also in older databases). Called once when the database opens.
bool CreateTables(TServerDatabase& db, QString* error);

// What a form is asked for with.
struct TFormRequest {
    int type = 76; // 76, 69 or 19
    QDate from, to;
    QList<qint64> users;
    int shiftFinish = 360;
    bool alignStart = false, alignEnd = false, minusToZero = false;
    bool isDepartment = false;
    QString name; // the department's (isDepartment) or the job position's name
};
// The request's keys read and checked; nothing (with the reason) when one is wrong.
std::optional<TFormRequest> ReadFormRequest(const JsonValue& qry, QString* why);
// The workbook's bytes; nothing (with the reason) when it could not be written.
std::optional<QByteArray> Workbook(TWorkTimeStore& store, const TFormRequest& request, QString* why);

// Demo points: the second employee counts every reader but reader 2 of the
// last controller (the others keep the default, every reader).
bool MakeDemo(TServerDatabase& db);

// "clientrequest_form_19_76" (code 34).
TAnswer Form(TServerDatabase& db, const JsonValue& qry);
// "get_worktime_point" (code 60): for ID_USER, body element 0 {ID_USER} and
// element 1 the array of {ID_CONTROLLER, RFID_1, RFID_2}.
TAnswer Points(TServerDatabase& db, const JsonValue& qry);
// "set_worktime_point" (code 59): replaces the points of ID_USER with those of
// WORKTIME_POINT (each RFID 0 or 1; controllers that no longer exist are
// skipped). An empty answer.
TAnswer SavePoints(TServerDatabase& db, const JsonValue& qry);

} // namespace Forms
