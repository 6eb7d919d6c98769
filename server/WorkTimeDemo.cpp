/*
 * Fills a database with demo work-time data in a fixed order, stopping at the first failure. Four
 * shifts and this year's holidays are saved through the store, two templates are added, and every
 * enabled user gets one shift planned for each day from the first day of the history (or this
 * month) to the end of next month. Where history exists, two users become night guards whose
 * recorded passes are replaced with generated night passes. The others go on the early or day
 * shift by their average first entry. Absences and VirtualDay then add their own demo data.
 */
#include "WorkTimeDemo.h"

#include "Absences.h"
#include "Database.h"
#include "VirtualDay.h"
#include "WorkTimeStore.h"

#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QSqlQuery>

namespace WorkTimeDemo {

namespace {

Q_LOGGING_CATEGORY(lcServerWorkTimeDemo, "quorvel.server.worktime.demo")

const QString kSortable = QStringLiteral("yyyy-MM-dd HH:mm:ss");
// kSortable is the form HISTORY timestamps are read in; kShown is the form written into, and
// parsed back from, the generated event rows.
const QString kShown = QStringLiteral("dd.MM.yyyy HH:mm:ss");
// Fixed IDs, so the template strings and the plan can name these shifts by number.
constexpr qint64 kDayShift = 1, kEarlyShift = 2, kLateShift = 3, kNightShift = 4;
constexpr qint64 kGuards = 11; // the security department of the demo tree

WorkTime::TSpan span(int h1, int m1, int h2, int m2)
{
    // For example, span(22, 0, 6, 0) gives 1320..360, whose end falls on the next day.
    return {h1 * 60 + m1, h2 * 60 + m2};
}

bool shifts(TWorkTimeStore& store)
{
    // The hours go on the first days entries of the week, Monday first, so 5 fills Monday to
    // Friday and leaves the weekend empty, which makes those rest days. The store also receives
    // the hours as times of day.
    auto save = [&](qint64 id, const char* name, WorkTime::TSpan hours, int days, QList<WorkTime::TSpan> rests,
                    WorkTime::TAttributes a) {
        WorkTime::TShift s;
        s.id = id;
        s.name = QString::fromUtf8(name);
        for (int d = 0; d < days; ++d)
            s.days[d] = hours;
        s.rests = rests;
        s.attribs = a;
        return store.saveShift(s, QTime(0, 0).addSecs(hours.start * 60), QTime(0, 0).addSecs(hours.end * 60));
    };
    WorkTime::TAttributes office;
    office.countLate = true;
    office.lateAfter = 5;
    office.latePercent = 100;
    office.countEarly = true;
    office.earlyBefore = 10;
    office.earlyPercent = 100;
    office.countOvertime = true;
    office.overtimeAfter = 15;
    office.overtimePercent = 150;
    office.countRestDay = true;
    office.restDayPercent = 200;
    WorkTime::TAttributes early;
    early.countLate = true;
    early.lateAfter = 5;
    early.latePercent = 100;
    early.countOvertime = true;
    early.overtimeAfter = 30;
    early.overtimePercent = 150;
    WorkTime::TAttributes late;
    late.floatingRest = 30;
    WorkTime::TAttributes night;
    night.countOvertime = true;
    night.overtimeAfter = 15;
    night.overtimePercent = 150;
    night.countRestDay = true;
    night.restDayPercent = 200;
    // The && chain stops at the first shift the store fails to save.
    return save(kDayShift, "Дневна смяна", span(8, 0, 17, 0), 5, {span(12, 0, 13, 0)}, office) &&
           save(kEarlyShift, "Първа смяна", span(6, 0, 14, 0), 5, {span(9, 0, 9, 15), span(11, 30, 12, 0)}, early) &&
           save(kLateShift, "Втора смяна", span(14, 0, 22, 0), 5, {}, late) &&
           save(kNightShift, "Нощна смяна", span(22, 0, 6, 0), 5, {span(2, 0, 2, 30)}, night);
}

// Orthodox Easter Sunday (Julian computus, moved to the Gregorian calendar).
QDate easter(int year)
{
    const int a = year % 4, b = year % 7, c = year % 19;
    const int d = (19 * c + 15) % 30, e = (2 * a + 4 * b - d + 34) % 7;
    const int month = (d + e + 114) / 31, day = (d + e + 114) % 31 + 1;
    return QDate(year, month, day).addDays(13);
}

bool holidays(TWorkTimeStore& store, int year)
{
    struct Fixed {
        int day, month;
        const char* name;
    };
    const Fixed fixed[] = {{1, 1, "Нова година"},
                           {3, 3, "Ден на Освобождението"},
                           {1, 5, "Ден на труда"},
                           {6, 5, "Гергьовден"},
                           {24, 5, "Ден на просветата и културата"},
                           {6, 9, "Ден на Съединението"},
                           {22, 9, "Ден на Независимостта"},
                           {24, 12, "Бъдни вечер"},
                           {25, 12, "Рождество Христово"},
                           {26, 12, "Рождество Христово"}};
    QList<TWorkTimeStore::THolidayRow> rows;
    for (const Fixed& f : fixed)
        rows.append({0, QDate(year, f.month, f.day), QString::fromUtf8(f.name), 1, {}});
    const QDate sunday = easter(year);
    // Two movable holidays are added relative to Easter Sunday: the Friday before it and the
    // Monday after it.
    rows.append({0, sunday.addDays(-2), QStringLiteral("Разпети петък"), 1, {}});
    rows.append({0, sunday.addDays(1), QStringLiteral("Великден"), 1, {}});
    // ok gathers each result with &=, which does not short-circuit, so every holiday is still
    // tried after one fails.
    bool ok = store.setHolidayPercent(100);
    for (const auto& r : rows)
        ok &= store.saveHoliday(r) != 0; // -1: Easter on a fixed holiday, already there
    return ok;
}

// Two guards work nights: their daytime reads give way to night passes.
QSet<qint64> nightGuards(TServerDatabase& db, const QDate& first, const QDateTime& now)
{
    QSet<qint64> guards;
    QList<std::pair<qint64, qint64>> picked; // user, card
    QSqlQuery q(db.db());
    // Users of kGuards sort first because the comparison gives 1 for them, newest ID first. With
    // fewer than two guards, users from other departments fill the places.
    q.prepare(QStringLiteral("SELECT ID, CARD FROM USERS WHERE ENABLED=1 AND CARD<>0 ORDER BY ID_DEPARTMENT=? DESC, ID DESC"
                             " LIMIT 2"));
    q.addBindValue(kGuards);
    if (!q.exec())
        return guards;
    while (q.next())
        picked.append({q.value(0).toLongLong(), q.value(1).toLongLong()});
    qint64 door = 0;
    // The first controller with both readers counted for work time is used. Reader 1 takes the
    // generated entries and reader 2 the exits.
    if (q.exec(QStringLiteral("SELECT ID FROM CONTROLLERS WHERE RFID_1_WORKTIME<>0 AND RFID_2_WORKTIME<>0 ORDER BY ID LIMIT 1")) &&
        q.next())
        door = q.value(0).toLongLong();
    // Without such a controller or without history tables, nothing is changed and no guards are
    // returned, so Fill plans nobody on the night shift.
    if (door == 0 || !db.historyTables())
        return guards;
    // A fixed seed gives the same passes on every run over the same dates.
    QRandomGenerator rnd(7);
    QList<TEventRow> rows;
    for (const auto& [user, card] : picked) {
        guards.insert(user);
        QSqlQuery d(db.db());
        // Leave reasons go first because they are selected through the HISTORY rows that the next
        // statement deletes.
        d.prepare(QStringLiteral("DELETE FROM LEAVE_REASONS WHERE ID_LOG IN (SELECT ID FROM HISTORY WHERE ID_USER=? AND KIND=1)"));
        d.addBindValue(user);
        d.exec();
        d.prepare(QStringLiteral("DELETE FROM HISTORY WHERE ID_USER=? AND KIND=1"));
        d.addBindValue(user);
        d.exec();
        for (QDate day = first; day < now.date(); day = day.addDays(1)) {
            // Weekdays only, and each one is skipped with a 5% chance. The entry falls before
            // 22:10 and the exit before 06:20 on the next day. Times later than now are skipped,
            // so the night that is still running gets no exit.
            if (day.dayOfWeek() > 5 || rnd.bounded(100) < 5)
                continue;
            const QDateTime in(day, QTime(21, 40).addSecs(rnd.bounded(30 * 60)));
            const QDateTime out(day.addDays(1), QTime(6, 0).addSecs(rnd.bounded(20 * 60)));
            for (const auto& [t, entry] : {std::pair{in, true}, std::pair{out, false}}) {
                if (t > now)
                    continue;
                TEventRow r;
                r.time = t.toString(kShown);
                r.controller = door;
                r.user = user;
                r.card = card;
                r.reader = entry ? 1 : 2;
                r.direction = entry ? 1 : 0;
                r.cardState = 1;
                rows << r;
            }
        }
    }
    // The rows are ordered by time before being added. The text is parsed back because the
    // dd.MM.yyyy form does not sort by time.
    std::stable_sort(rows.begin(), rows.end(), [](const TEventRow& a, const TEventRow& b) {
        return QDateTime::fromString(a.time, kShown) < QDateTime::fromString(b.time, kShown);
    });
    db.addEvents(rows);
    return guards;
}

} // namespace

bool Fill(TServerDatabase& db, const QDateTime& now)
{
    TWorkTimeStore store(db);
    if (!store.ready() || !shifts(store) || !holidays(store, now.date().year()))
        return false;
    const qint64 weekTemplate = store.addTemplate(QStringLiteral("Седмица 5+2"));
    const qint64 rotaTemplate = store.addTemplate(QStringLiteral("Първа и втора смяна"));
    // The strings list one shift ID per day: the day shift five times and then 0 twice, and the
    // early shift five times and then the late shift five times.
    if (!store.editTemplate(weekTemplate, QStringLiteral("Седмица 5+2"), QStringLiteral("1;1;1;1;1;0;0;")) ||
        !store.editTemplate(rotaTemplate, QStringLiteral("Първа и втора смяна"), QStringLiteral("2;2;2;2;2;3;3;3;3;3;")))
        return false;

    // The plan runs from the first day of the history (or this month) to the end of next month.
    QDate first(now.date().year(), now.date().month(), 1);
    QSqlQuery q(db.db());
    const bool history = db.historyTables() && q.exec(QStringLiteral("SELECT min(TS) FROM HISTORY WHERE KIND=1")) &&
                         q.next() && !q.value(0).isNull();
    // The plan starts at the earlier of the first history day and the first of this month.
    if (history)
        first = std::min(first, QDateTime::fromString(q.value(0).toString(), kSortable).date());
    // The last day of next month: the first of this month, plus two months, less one day.
    const QDate last = QDate(now.date().year(), now.date().month(), 1).addMonths(2).addDays(-1);
    // Night guards only where there is a demo history to change.
    const QSet<qint64> guards = history ? nightGuards(db, first, now) : QSet<qint64>();

    // Who comes early: the average first entry of a day before 07:00.
    QHash<qint64, double> arrival;
    // For each user, the earliest entry of each calendar day is taken (the first ten characters of
    // TS), then averaged as minutes after midnight. Users with no entries default to 480 and get
    // the day shift.
    if (q.exec(QStringLiteral("SELECT ID_USER, avg(CAST(strftime('%H', TS) AS INTEGER) * 60 +"
                              " CAST(strftime('%M', TS) AS INTEGER)) FROM (SELECT ID_USER, min(TS) AS TS FROM HISTORY"
                              " WHERE KIND=1 AND DIRECTION=1 AND ID_USER<>0 GROUP BY ID_USER, substr(TS, 1, 10))"
                              " GROUP BY ID_USER")))
        while (q.next())
            arrival.insert(q.value(0).toLongLong(), q.value(1).toDouble());
    QList<TWorkTimeStore::TPlanEntry> plan;
    if (!q.exec(QStringLiteral("SELECT ID FROM USERS WHERE ENABLED=1 ORDER BY ID")))
        return false;
    while (q.next()) {
        const qint64 user = q.value(0).toLongLong();
        // Night guards come first, then users whose average is before 07:00 go on the early shift,
        // and all others go on the day shift.
        const qint64 shift = guards.contains(user) ? kNightShift
                             : arrival.value(user, 8 * 60) < 7 * 60 ? kEarlyShift
                                                                    : kDayShift;
        // Every day carries the shift; on weekends it does not apply, so they are rest days.
        for (QDate d = first; d <= last; d = d.addDays(1))
            plan.append({user, d, shift});
    }
    if (!store.setPlan(plan))
        return false;
    qCInfo(lcServerWorkTimeDemo).noquote() << "demo shifts, holidays and" << plan.size() << "planned days made";
    // Absences on days some employees did not come.
    if (!Absences::MakeDemo(db, now.date()))
        return false;
    // A few service stops and starts recorded by the operator.
    return VirtualDay::MakeDemo(db, now);
}

} // namespace WorkTimeDemo
