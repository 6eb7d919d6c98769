/*
 * Declares the four record types of the advanced work-time report, the HoursText formatter and the
 * bound on days per daily record. Each type is built from one JSON object and is then read only
 * through const accessors. One function per type returns the shared list that holds its records.
 * The daily record keeps two parallel arrays indexed by day minus one, and both have length
 * DayCount.
 */
#pragma once
// The four record kinds of the advanced work-time report
// ("report_worktime_advanced"): per-user totals, per-day minutes and shifts,
// the detailed day rows, and the first entry and last exit of each day.
#include "model/OwnerList.h"
#include "model/ReadRules.h"

#include <QString>
#include <QStringList>
#include <vector>

// Minutes as hours and minutes: "2:05" for 125, "-1:01" for -61, "0:00" for 0.
QString HoursText(qint64 minutes);

// The most days a daily record holds; TOTAL_DAYS is bounded to 0..this.
constexpr int kMaxReportDays = 366;

using TMinsArray = std::vector<qint32>;
using TScheduleArray = QStringList;

// Per-user totals: total minutes, their text form in hours and minutes, a coefficient, and the
// mandatory and form-name texts.
class TWorkTimeAdvanced_Common {
public:
    explicit TWorkTimeAdvanced_Common(const JsonValue& js);

    quint32 ID() const { return fID; }
    const QString& userName() const { return fuserName; }
    qint32 minsTotal() const { return fminsTotal; }
    const QString& hours() const { return fhours; }
    double totalKoef() const { return ftotalKoef; }
    const QString& mandatory() const { return fmandatory; }
    const QString& nameForm() const { return fnameForm; }

private:
    quint32 fID = 0;
    QString fuserName;
    qint32 fminsTotal = 0;
    // Defaults to "0:00", the text HoursText gives for 0 minutes.
    QString fhours = QStringLiteral("0:00");
    double ftotalKoef = 0;
    QString fmandatory;
    QString fnameForm;
};

// Per-user minutes and schedule name for each day of the report. Days()[i] and Schedules()[i]
// belong to day i + 1.
class TWorkTimeAdvanced_Daily {
public:
    // TOTAL_DAYS (bounded to 0..kMaxReportDays) sizes both arrays; day i takes
    // MINS_i and SCHEDULE_NAME_i, each only when present.
    explicit TWorkTimeAdvanced_Daily(const JsonValue& js);

    quint32 ID() const { return fID; }
    const QString& userName() const { return fuserName; }
    // Its length equals DayCount(), and a day with no MINS key reads 0.
    const TMinsArray& Days() const { return fDays; }
    const TScheduleArray& Schedules() const { return fSchedule; }
    qint32 DayCount() const { return fDayCount; }
    qint32 minsTotal() const { return fminsTotal; }
    const QString& mandatory() const { return fmandatory; }
    const QString& nameForm() const { return fnameForm; }
    const QString& EGN() const { return fEGN; }
    const QString& Card() const { return fCard; }
    const QString& NDog() const { return fNDog; }

private:
    quint32 fID = 0;
    QString fuserName;
    TMinsArray fDays;
    TScheduleArray fSchedule;
    // Already bounded to 0..kMaxReportDays, and it sets the size of both fDays and fSchedule.
    qint32 fDayCount = 0;
    qint32 fminsTotal = 0;
    QString fmandatory;
    QString fnameForm;
    QString fEGN;
    QString fCard;
    QString fNDog;
};

// One detailed day row: entry and exit as text; worked, rest, early, late, overtime, holiday and
// final minutes; and whether the start or the stop was virtual.
class TWorkTimeAdvanced_Detail {
public:
    explicit TWorkTimeAdvanced_Detail(const JsonValue& js);

    quint32 ID() const { return fID; }
    const QString& userName() const { return fuserName; }
    const QString& DateTime_IN() const { return fDateTime_IN; }   // "-1": no entry
    const QString& DateTime_OUT() const { return fDateTime_OUT; } // "0": no exit
    qint32 minsTotal() const { return fminsTotal; }
    const QString& RestInterval() const { return fRestInterval; }
    qint32 RestminsTotal() const { return fRestminsTotal; }
    qint32 minsEarly() const { return fminsEarly; }
    qint32 minsLate() const { return fminsLate; }
    qint32 minsOT() const { return fminsOT; }
    qint32 minsRest() const { return fminsRest; }
    qint32 minsHoliday() const { return fminsHoliday; }
    qint32 minsFinalTotal() const { return fminsFinalTotal; }
    // True only when the key exists and holds a non-zero integer.
    bool virtualStop() const { return fvirtualStop; }
    bool virtualStart() const { return fvirtualStart; }
    const QString& scheduleName() const { return fscheduleName; }
    const QString& mandatory() const { return fmandatory; }
    const QString& nameForm() const { return fnameForm; }
    const QString& department() const { return fdepartment; }

private:
    quint32 fID = 0;
    QString fuserName;
    // Kept as the server's text, so the "-1" and "0" markers noted on the accessors pass through
    // unconverted.
    QString fDateTime_IN;
    QString fDateTime_OUT;
    qint32 fminsTotal = 0;
    QString fRestInterval;
    qint32 fRestminsTotal = 0;
    qint32 fminsEarly = 0;
    qint32 fminsLate = 0;
    qint32 fminsOT = 0;
    qint32 fminsRest = 0;
    qint32 fminsHoliday = 0;
    qint32 fminsFinalTotal = 0;
    bool fvirtualStop = false;
    bool fvirtualStart = false;
    QString fscheduleName;
    QString fmandatory;
    QString fnameForm;
    QString fdepartment;
};

// First entry and last exit of a day, kept as text, with the minutes between them taken from
// FILO_MINS.
class TWorkTimeAdvanced_FILO {
public:
    explicit TWorkTimeAdvanced_FILO(const JsonValue& js);

    quint32 ID() const { return fID; }
    const QString& userName() const { return fuserName; }
    const QString& DateTime_IN() const { return fDateTime_IN; }
    const QString& DateTime_OUT() const { return fDateTime_OUT; }
    qint32 minsTotal() const { return fminsTotal; }
    const QString& mandatory() const { return fmandatory; }
    const QString& nameForm() const { return fnameForm; }

private:
    quint32 fID = 0;
    QString fuserName;
    QString fDateTime_IN;
    QString fDateTime_OUT;
    qint32 fminsTotal = 0;
    QString fmandatory;
    QString fnameForm;
};

// Each returns the one shared list for its record kind.
TOwnerList<TWorkTimeAdvanced_Common>& WorkTimeCommonList();
TOwnerList<TWorkTimeAdvanced_Daily>& WorkTimeDailyList();
TOwnerList<TWorkTimeAdvanced_Detail>& WorkTimeDetailList();
TOwnerList<TWorkTimeAdvanced_FILO>& WorkTimeFILOList();
