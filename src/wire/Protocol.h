#pragma once
// Protocol constants shared by the client and the stand-in server: the result
// codes a window receives, the server's error codes that end a session, and
// the operator rights with the rule that grants them.
#include <QString>

// Codes carried by a result notice: 0 the answer is ready, otherwise what went wrong.
namespace ResultCode {
inline constexpr int Ready = 0;
inline constexpr int NotAvailable = 4;      // the server's version lacks the operation
inline constexpr int InvalidOperation = 5;  // refused before sending, or by the server
inline constexpr int Timeout = 6;           // no answer in time, or the link went down
inline constexpr int Duplicate = 7;         // the same request is already waiting
inline constexpr int InvalidCredential = 9; // the session must sign in again
inline constexpr int SessionExpired = 10;
} // namespace ResultCode

constexpr int RightCount = 35;

// Right numbers the windows check (positions in the rights text, from 1).
enum TRight : int {
    rightManageControllers = 1,
    rightManageTimeZones = 4,
    rightManageOperators = 5,
    rightManageUsers = 6,
    rightChronologicalReport = 9,
    rightAttendanceReport = 10,
    rightCardTrackingReport = 11,
    rightInvalidAccessReport = 12,
    rightLateEarlyReport = 13,
    rightViewSnapshots = 14,
    rightDeleteSnapshots = 15,
    rightManageShifts = 16,
    rightWorkTimeReport = 17,
    rightCardUseReport = 18,
    rightForms76and19 = 19,
    rightRemoteOpening = 20,
    rightEmailSchedule = 21,
    rightVideoSettings = 22,
    rightRestoreDatabase = 23,
    rightCloseDay = 24,
    rightSettingsMenu = 25,
    rightScheduledOutput = 26,
    rightGroupRights = 27,
    rightUserAccessReport = 28,
    rightEditUserAccessReport = 29,
    rightCloseDayForDepartment = 30,
    rightEventLogReport = 31,
    rightWorkstations = 32,
    rightSubscriptionsReport = 33,
    rightAbsenceReasonsReport = 34,
    rightAccessTemplates = 35,
};

// Whether an operator holds a right: operator 1 holds every right, the others
// by the digit at the right's position of their rights text (a digit above 0
// grants; anything else, or a text too short, does not).
inline bool AccessGrants(const QString& access, qint64 operatorId, int right)
{
    if (operatorId == 1)
        return true;
    if (right < 1 || right > access.size())
        return false;
    const QChar c = access.at(right - 1);
    return c >= QLatin1Char('1') && c <= QLatin1Char('9');
}
