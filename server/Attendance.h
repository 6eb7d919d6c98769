#pragma once
// Daily attendance and the first entry / last exit of each day, computed by
// the stand-in server from the card reads in its history (allowed reads of
// known card holders only; passes entered by hand count like card reads).
//
// Attendance of one day ("user_here_or_not", code 50): every card holder of
// the chosen department and job position (0: any) who has at least one card
// read that day, in any direction at any controller, is present, with the
// time of the day's first read. Every other enabled card holder of the filter
// is absent, with his absence status of that day from the employee absences
// (Absences::StatusesOn; ID 0 and an empty short name when none). Disabled card holders without a read
// that day are left out: they are no longer on the list.
//
// First entry / last exit ("report_user_late_early", code 48): for each card
// holder and each day of the period, the day's first entry (DIRECTION 1) or
// its last exit (DIRECTION 0), taken among the reads at the chosen controller
// and reader only (0: any). That one read is listed when its time of day lies
// inside the time window, both edges included, to the second. A later entry
// inside the window does not make up for a first entry outside it: the
// report answers "who came late", not "who passed in that window".
//
// Every request value is checked before use and reaches SQL as a bound value;
// a request that fails a check gets no answer body (std::nullopt) and the
// handler answers error 5.
#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QTime>
#include <optional>

class JsonValue;
class TServerDatabase;

namespace Attendance {

// One allowed card read of a known card holder.
struct TPassage {
    qint64 user = 0;
    QDateTime time;
    qint64 controller = 0;
    int reader = 0;
    bool entry = false; // false: an exit
};

// What the first entry / last exit answer selects.
struct TWindowQuery {
    QDate from, to;         // both days included
    QTime timeFrom, timeTo; // both edges included; timeFrom <= timeTo
    bool firstEntry = true; // false: the last exit of the day
    qint64 controller = 0;  // 0: every controller
    int reader = 0;         // 0: every reader
};

// The chosen read of each card holder and day (see above), in time order
// (card holder ID between equal times).
QList<TPassage> FirstOrLast(const QList<TPassage>& passages, const TWindowQuery& q);

// The first read of each card holder on day, by card holder ID.
QHash<qint64, QDateTime> FirstOfDay(const QList<TPassage>& passages, const QDate& day);

// "user_here_or_not": DATE_FROM, ID_DEPARTMENT, ID_JOB_POSITION. One record
// per card holder in name order: ID, the names, MANDATORY_INFO,
// ID_DEPARTMENT, DEPT_NAME, ID_JOB_POSITION, JOB_POSITION_NAME, IS_HERE (1
// present, 0 absent), TIME (the first read, "dd.mm.yyyy hh:nn:ss"; present
// only), ID_STATUS and STATUS_SHORT.
std::optional<QList<QByteArray>> HereOrNot(TServerDatabase& db, const JsonValue& qry);

// "report_user_late_early": ID_CONTROLLER, ID_DEPARTMENT, ID_JOB_POSITION,
// READER (0 to 4), DATE_FROM, DATE_TO (either order), TIME_FROM, TIME_TO
// ("hh:nn[:ss]", either order), DIRECTION (1 first entry, 0 last exit).
// Records in time order: FIRST_NAME, SUR_NAME, LAST_NAME, MANDATORY_INFO,
// DATE_TIME ("dd.mm.yyyy hh:nn:ss"), DEPT_NAME, ID_CONTROLLER, RFID_READER,
// RFID_DIRECTION.
std::optional<QList<QByteArray>> LateEarly(TServerDatabase& db, const JsonValue& qry);

} // namespace Attendance
