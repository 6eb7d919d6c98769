#pragma once
// The stored side of work time: shifts with their weekdays, rests and
// attributes, day plans of employees, shift templates, holidays and the
// work-time settings, and the card passes the computation reads. Every value
// is bound; the tables are made when missing (older databases too).
//
// Times of day are kept as "HH:mm:ss" texts, days as "yyyy-MM-dd".
#include "WorkTime.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <optional>

class TServerDatabase;

class TWorkTimeStore {
public:
    explicit TWorkTimeStore(TServerDatabase& db);
    // False when the tables could not be made (every operation then fails).
    bool ready() const { return m_ready; }

    // --- Shifts ----------------------------------------------------------------
    // Each shift as the client reads it (getschedulelist).
    QList<QByteArray> shiftList();
    QHash<qint64, WorkTime::TShift> shifts();
    bool shiftExists(qint64 id);
    // A new shift applying Monday to Friday from start to end; its ID or 0.
    qint64 addShift(const QString& name, const QTime& start, const QTime& end);
    enum class TDeleteResult { Deleted, Unknown, InUse };
    TDeleteResult deleteShift(qint64 id);
    // Replaces name, times, weekdays, rests and attributes of a stored shift.
    bool saveShift(const WorkTime::TShift& shift, const QTime& start, const QTime& end);

    // --- Day plans ---------------------------------------------------------------
    struct TPlanEntry {
        qint64 user = 0;
        QDate day;
        qint64 shift = 0; // 0 not working
    };
    // Every entry, in one transaction; false (nothing written) when one fails.
    bool setPlan(const QList<TPlanEntry>& entries);
    // The stored plan of a user over from..to.
    QHash<QDate, qint64> plan(qint64 user, const QDate& from, const QDate& to);
    bool userExists(qint64 id);

    // --- Templates -------------------------------------------------------------------
    QList<QByteArray> templateList();
    qint64 addTemplate(const QString& description);
    bool editTemplate(qint64 id, const QString& description, const QString& items);
    bool deleteTemplate(qint64 id);

    // --- Holidays and settings ----------------------------------------------------
    struct THolidayRow {
        qint64 id = 0;
        QDate date;
        QString description;
        int checked = 1;
        QDate workDate;
    };
    QList<QByteArray> holidayList(int year);
    // Adds (id 0) or edits; the ID, 0 when the holiday to edit is unknown,
    // -1 when another holiday has that date.
    qint64 saveHoliday(const THolidayRow& row);
    bool deleteHoliday(qint64 id);
    // The checked holidays from..to.
    QSet<QDate> holidays(const QDate& from, const QDate& to);
    double holidayPercent();
    bool setHolidayPercent(double percent);
    bool setSetting(const QString& key, const QString& value);
    QString setting(const QString& key, const QString& fallback = QString());

    // --- What the work-time answer needs -------------------------------------------------
    struct TEmployee {
        qint64 id = 0;
        QString first, middle, last, screen, egn, department;
        qint64 card = 0, contract = 0;
        double rate = 1; // hourly rate (KOEF)
    };
    // The existing users of ids, sorted by full name.
    QList<TEmployee> employees(const QList<qint64>& ids);
    // Allowed card reads of user at readers that count for work time, from..to
    // (times inclusive).
    QList<WorkTime::TPass> passes(qint64 user, const QDateTime& from, const QDateTime& to);

private:
    bool makeTables();
    TServerDatabase& m_db;
    bool m_ready = false;
};
