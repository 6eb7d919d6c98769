#pragma once
// The 35 operator rights, in the order of the rights text.
#include <QString>
#include <QStringList>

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

// The captions of the rights in the interface's built-in language.
QStringList BuildRightNames();
// True for the right whose check box carries the link to the per-controller
// relay permissions (remote opening).
inline bool RightHasRelayLink(int right)
{
    return right == rightRemoteOpening;
}
