/*
 * Turns a form request into an .xlsx workbook and keeps the table of work-time points. Form checks
 * the query with ReadFormRequest and opens a TWorkTimeStore on the database. When the store is
 * ready, it hands both to Workbook, which runs the work-time computation for each employee over
 * shifts stripped of pay rules and writes one row per employee into a temporary file whose bytes
 * are returned. Points and SavePoints read and replace the WORKTIME_POINTS rows of one employee,
 * so CreateTables must have made that table first, and MakeDemo fills it for the second employee.
 * Every refusal logs its reason and answers error 5 with an empty body, so the reason stays in the
 * server log.
 */
#include "Forms.h"

#include "Database.h"
#include "WorkTime.h"
#include "WorkTimeStore.h"
#include "platform/XlsxWorkbook.h"
#include "wire/Cp1251.h"
#include "wire/JsonValue.h"
#include "wire/JsonWriter.h"

#include <QFile>
#include <QLoggingCategory>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>

// Every warning and info line about forms and points goes under this category, so it can be
// switched on or off separately from the other server logs.
Q_LOGGING_CATEGORY(lcServerForms, "quorvel.server.forms")

namespace Forms {

namespace {

// Used both to read DATE_START and DATE_STOP and to write the period line and its dates, so a
// request and its sheet show dates the same way: two-digit day and month, then a four-digit year.
const QString kShownDate = QStringLiteral("dd.MM.yyyy");
// The one error code of this module: bad requests, a store that is not ready and a workbook that
// could not be written all answer with it.
constexpr int kErrorInvalid = 5;

// The reason goes to the log only; the client gets the error code with an empty body.
TAnswer refuse(const QString& why)
{
    qCWarning(lcServerForms).noquote() << "request refused:" << why;
    return {kErrorInvalid, {}};
}

// Wraps the caller's fields in one JSON object and hands back its text, so each answer builder
// writes fields only.
QByteArray object(const std::function<void(TJsonWriter&)>& fill)
{
    TJsonWriter w;
    w.beginObject();
    fill(w);
    w.endObject();
    return w.take();
}

// Accepts exactly 0 or 1. The fallbacks of -1 lie outside that pair, so they also give no value,
// and SavePoints then refuses the point.
std::optional<qint64> flag(const JsonValue& v)
{
    const qint64 n = v.toInt64(-1, -1);
    return n == 0 || n == 1 ? std::optional<qint64>(n) : std::nullopt;
}

// Hours of minutes, to two decimals.
double hours(int minutes)
{
    // Rounds to two decimals through hundredths: 95 minutes give 1.58333 hours, times 100 is
    // 158.333, rounded to 158, divided back to 1.58.
    return std::round(minutes / 60.0 * 100) / 100;
}

// What one employee did on each day of the period.
struct TDayFigures {
    // Minutes from the day totals of the computation; a day can sum below zero, which is why the
    // period total clamps each day at zero.
    int worked = 0;
    // Minutes summed over every record of the day, taken as the computation gives them, without
    // clamping.
    int overtime = 0, restDay = 0, holiday = 0, late = 0;
};

// Work time without pay rules: no fine for lateness, every counted minute once.
QHash<qint64, WorkTime::TShift> plainShifts(QHash<qint64, WorkTime::TShift> shifts)
{
    // The hash is taken by value, so only this copy changes and the store's own shifts stay as
    // they are.
    for (WorkTime::TShift& s : shifts) {
        s.attribs.latePercent = 0;
        s.attribs.earlyPercent = 100;
        s.attribs.overtimePercent = 100;
        s.attribs.restDayPercent = 100;
    }
    return shifts;
}

// The mark of a day without work on form 76.
QString markOf(const WorkTime::TCalendar& calendar, const QDate& day)
{
    // A holiday takes precedence over any plan entry, so a planned shift on a holiday still shows
    // the holiday mark.
    if (calendar.holidays.contains(day))
        return QStringLiteral("Пр");
    // Only called for a day with no positive worked time, so a planned working day here means a
    // shift that was not worked.
    if (calendar.plan.contains(day)) {
        const qint64 id = calendar.plan.value(day);
        const auto shift = calendar.shifts.constFind(id);
        // Working needs all three: a positive shift ID, a shift known to the calendar, and that
        // shift's flag for the weekday set (dayOfWeek runs 1 for Monday to 7 for Sunday, hence the
        // minus one). A plan entry of 0 therefore counts as a rest day.
        const bool working = id > 0 && shift != calendar.shifts.constEnd() && shift->days[day.dayOfWeek() - 1];
        return working ? QStringLiteral("Н") : QStringLiteral("П");
    }
    // Without a plan entry, dayOfWeek 6 and 7 (Saturday and Sunday) are rest days and weekdays
    // stay blank.
    return day.dayOfWeek() >= 6 ? QStringLiteral("П") : QString();
}

QString fullName(const TWorkTimeStore::TEmployee& e)
{
    // simplified collapses the double blank left by an empty middle name and trims the ends, so
    // first "A", middle empty and last "B" give "A B".
    return QStringList{e.first, e.middle, e.last}.join(QLatin1Char(' ')).simplified();
}

} // namespace

// IF NOT EXISTS makes the statement safe to repeat on each opening; the DEFAULT 1 of both reader
// columns means a point inserted without them has both readers ticked.
bool CreateTables(TServerDatabase& db, QString* error)
{
    QSqlQuery q(db.db());
    if (!q.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS WORKTIME_POINTS (ID_USER INTEGER NOT NULL,"
                               " ID_CONTROLLER INTEGER NOT NULL, RFID_1 INTEGER NOT NULL DEFAULT 1,"
                               " RFID_2 INTEGER NOT NULL DEFAULT 1, PRIMARY KEY (ID_USER, ID_CONTROLLER))"))) {
        qCWarning(lcServerForms) << "work-time point table not made:" << q.lastError().text();
        if (error)
            *error = q.lastError().text();
        return false;
    }
    return true;
}

// Only the employee with the second lowest ID gets points. The table must exist already, and
// INSERT OR REPLACE lets the demo run again without key clashes.
bool MakeDemo(TServerDatabase& db)
{
    QSqlQuery q(db.db());
    if (!q.exec(QStringLiteral("SELECT ID FROM USERS ORDER BY ID LIMIT 1 OFFSET 1")) || !q.next())
        return true; // no second employee: nothing to show
    // A failed controller query below gives false, but a database without controllers gives true
    // with nothing written.
    const qint64 user = q.value(0).toLongLong();
    QList<qint64> controllers;
    if (!q.exec(QStringLiteral("SELECT ID FROM CONTROLLERS ORDER BY ID")))
        return false;
    while (q.next())
        controllers << q.value(0).toLongLong();
    // All rows go in one transaction whose body returns false at the first failed insert.
    return db.transaction([&] {
        QSqlQuery ins(db.db());
        ins.prepare(QStringLiteral("INSERT OR REPLACE INTO WORKTIME_POINTS (ID_USER, ID_CONTROLLER, RFID_1, RFID_2)"
                                   " VALUES (?,?,1,?)"));
        for (qsizetype i = 0; i < controllers.size(); ++i) {
            ins.addBindValue(user);
            ins.addBindValue(controllers[i]);
            // RFID_2 is 1 for every controller but the last in ID order: with three controllers
            // the values are 1, 1 and 0.
            ins.addBindValue(i + 1 < controllers.size() ? 1 : 0);
            if (!ins.exec())
                return false;
        }
        return true;
    });
}

// --- Forms ----------------------------------------------------------------------------------

std::optional<TFormRequest> ReadFormRequest(const JsonValue& qry, QString* why)
{
    TFormRequest r;
    // The fallback 0 is none of the three known types, so a missing or unreadable type is refused
    // here.
    r.type = int(qry["FORM_TYPE_19_76"].toInt64(0, 0));
    if (r.type != 76 && r.type != 69 && r.type != 19) {
        *why = QStringLiteral("unknown form %1").arg(qry["FORM_TYPE_19_76"].text());
        return std::nullopt;
    }
    r.from = QDate::fromString(qry["DATE_START"].text().trimmed(), kShownDate);
    r.to = QDate::fromString(qry["DATE_STOP"].text().trimmed(), kShownDate);
    // daysTo counts the days between the dates, so the inclusive period is one day longer: with
    // kMaxFormDays 31 a difference of 30 (31 days) passes and 31 (32 days) is refused; equal dates
    // give a one-day form.
    if (!r.from.isValid() || !r.to.isValid() || r.from > r.to || r.from.daysTo(r.to) >= kMaxFormDays) {
        *why = QStringLiteral("the period must be valid and at most %1 days").arg(kMaxFormDays);
        return std::nullopt;
    }
    // Duplicates are dropped but the first order is kept, so "7,3,7" gives 7 then 3. One bad part
    // refuses the whole list, while empty parts such as a trailing comma are skipped.
    QSet<qint64> seen;
    for (const QString& part : qry["USER_LIST"].text().split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const qint64 id = part.trimmed().toLongLong(&ok);
        if (!ok || id <= 0) {
            *why = QStringLiteral("USER_LIST holds something other than employee IDs");
            return std::nullopt;
        }
        if (!seen.contains(id))
            r.users << id;
        seen.insert(id);
    }
    // An empty or blank USER_LIST leaves no users and is refused here.
    if (r.users.isEmpty() || r.users.size() > kMaxFormEmployees) {
        *why = QStringLiteral("a form lists 1 to %1 employees").arg(kMaxFormEmployees);
        return std::nullopt;
    }
    const qint64 finish = qry["SE_SHIFTFINISH"].toInt64(0, -1);
    if (finish < 0 || finish > 65535) {
        *why = QStringLiteral("SE_SHIFTFINISH out of range");
        return std::nullopt;
    }
    // 0 selects the default of 360; the range check above has already refused negatives and
    // anything beyond 16 bits.
    r.shiftFinish = finish > 0 ? int(finish) : 360;
    r.alignStart = qry["SHIFTSTART"].toInt64(0, 0) != 0;
    r.alignEnd = qry["SHIFTSTOP"].toInt64(0, 0) != 0;
    r.minusToZero = qry["MINUS"].toInt64(0, 0) != 0;
    r.isDepartment = qry["IS_DEPT"].toInt64(0, 0) != 0;
    // Only the first 200 characters are kept for the scope line of the sheets.
    r.name = qry["DEPT_NAME"].text().left(200);
    return r;
}

std::optional<QByteArray> Workbook(TWorkTimeStore& store, const TFormRequest& r, QString* why)
{
    // The directory and the file in it are removed when dir goes out of scope, which is why the
    // file is read fully into memory before returning.
    QTemporaryDir dir;
    if (!dir.isValid()) {
        *why = QStringLiteral("no temporary folder: %1").arg(dir.errorString());
        return std::nullopt;
    }
    const QString file = dir.filePath(QStringLiteral("form.xlsx"));
    // Inclusive count: equal dates give 1 and a 30-day difference gives 31 columns.
    const int dayCount = int(r.from.daysTo(r.to)) + 1;
    // Types 76 and 69 share the marks and the two totals; only 19 uses the five totals.
    const bool form76 = r.type != 19;

    WorkTime::TOptions o;
    o.shiftFinish = r.shiftFinish;
    o.alignStart = r.alignStart;
    o.alignEnd = r.alignEnd;
    o.minusToZero = r.minusToZero;
    // Holiday time gets no percentage either, in line with the plain shifts below.
    o.holidayPercent = 0;
    // One calendar serves every employee: shifts and holidays are set once, and the plan is
    // replaced per employee in the loop.
    WorkTime::TCalendar calendar;
    calendar.shifts = plainShifts(store.shifts());
    calendar.holidays = store.holidays(r.from, r.to);

    TXlsxWorkbook book(file);
    const QString title = r.type == 19 ? QStringLiteral("Форма 19") : r.type == 69 ? QStringLiteral("Форма 76 (смени)")
                                                                                    : QStringLiteral("Форма 76");
    TXlsxWorkbook::Sheet& sheet = book.addSheet(title);
    // The shifts sheet exists only for type 69; elsewhere the null pointer makes each shifts step
    // below skip.
    TXlsxWorkbook::Sheet* shifts = r.type == 69 ? &book.addSheet(QStringLiteral("Смени")) : nullptr;

    const QString period = QStringLiteral("Период: %1 - %2").arg(r.from.toString(kShownDate), r.to.toString(kShownDate));
    QString scope;
    if (!r.name.isEmpty())
        scope = (r.isDepartment ? QStringLiteral("Отдел: ") : QStringLiteral("Длъжност: ")) + r.name;
    const QStringList totals = form76 ? QStringList{QStringLiteral("Отработени дни"), QStringLiteral("Часове")}
                                      : QStringList{QStringLiteral("Часове"), QStringLiteral("Извънреден труд, ч"),
                                                    QStringLiteral("Почивни дни, ч"), QStringLiteral("Празници, ч"),
                                                    QStringLiteral("Закъснения, мин")};
    // Layout shared by both sheets: row 0 the title, row 1 the period, row 2 the scope, row 4 the
    // headings and employees from row 5. Day columns start at column 3, so a 30-day period fills
    // columns 3 to 32 and the totals start at 33.
    constexpr int kHeadRow = 4;
    constexpr int kFirstDay = 3;
    // Writes the same heading block on a sheet; the shifts sheet passes no totals, so it gets no
    // total columns.
    auto head = [&](TXlsxWorkbook::Sheet& s, const QString& caption, const QStringList& tail) {
        s.writeText(0, 0, caption, true);
        s.writeText(1, 0, period);
        if (!scope.isEmpty())
            s.writeText(2, 0, scope);
        s.writeText(kHeadRow, 0, QStringLiteral("№"), true);
        s.writeText(kHeadRow, 1, QStringLiteral("Служител"), true);
        s.writeText(kHeadRow, 2, QStringLiteral("Отдел"), true);
        s.setColumnWidth(0, 5);
        s.setColumnWidth(1, 30);
        s.setColumnWidth(2, 18);
        for (int d = 0; d < dayCount; ++d) {
            s.writeNumber(kHeadRow, kFirstDay + d, r.from.addDays(d).day(), true);
            s.setColumnWidth(kFirstDay + d, 5.5);
        }
        for (int t = 0; t < tail.size(); ++t) {
            s.writeText(kHeadRow, kFirstDay + dayCount + t, tail[t], true);
            s.setColumnWidth(kFirstDay + dayCount + t, 12);
        }
        // Freezing the first five rows keeps the title and the headings in view while the rows
        // scroll.
        s.freezeRows(kHeadRow + 1);
    };
    head(sheet, title, totals);
    if (shifts)
        head(*shifts, QStringLiteral("Смени по дни"), {});

    const QList<TWorkTimeStore::TEmployee> employees = store.employees(r.users);
    int row = kHeadRow + 1;
    for (const TWorkTimeStore::TEmployee& e : employees) {
        // Plan and passes reach beyond the period (the day before, and passes up to the start of
        // the second day after), giving the computation the neighbouring days while it is asked
        // only for from to to.
        calendar.plan = store.plan(e.id, r.from.addDays(-1), r.to.addDays(1));
        const QList<WorkTime::TDay> days = WorkTime::Compute(
            store.passes(e.id, r.from.addDays(-1).startOfDay(), r.to.addDays(2).startOfDay()), calendar, o, r.from, r.to);
        QList<TDayFigures> figures(dayCount);
        for (const WorkTime::TDay& d : days) {
            // Each computed day lands at its offset from the start, so the third day of the period
            // goes to index 2.
            TDayFigures& f = figures[int(r.from.daysTo(d.date))];
            f.worked += d.total;
            for (const WorkTime::TRecord& rec : d.records) {
                f.overtime += rec.overtime;
                f.restDay += rec.restDay;
                f.holiday += rec.holiday;
                f.late += rec.late;
            }
        }
        TDayFigures sum;
        int daysWorked = 0;
        // Both sheets get the same row number, name and department; the null shifts pointer of
        // forms 76 and 19 is skipped.
        for (TXlsxWorkbook::Sheet* s : {&sheet, shifts}) {
            if (!s)
                continue;
            // The first employee row is 5, so numbering starts at 5 - 4 = 1.
            s->writeNumber(row, 0, row - kHeadRow);
            s->writeText(row, 1, fullName(e));
            s->writeText(row, 2, e.department);
        }
        for (int d = 0; d < dayCount; ++d) {
            const QDate day = r.from.addDays(d);
            const TDayFigures& f = figures[d];
            // Any positive worked time shows its hours and counts as a day worked. Otherwise forms
            // 76 and 69 show a mark, and form 19 leaves the cell empty.
            if (f.worked > 0) {
                sheet.writeNumber(row, kFirstDay + d, hours(f.worked));
                ++daysWorked;
            } else if (form76) {
                const QString mark = markOf(calendar, day);
                if (!mark.isEmpty())
                    sheet.writeText(row, kFirstDay + d, mark);
            }
            if (shifts) {
                const QString name = WorkTime::PlannedShiftName(calendar, day);
                if (!name.isEmpty())
                    shifts->writeText(row, kFirstDay + d, name);
            }
            // Only worked time is clamped per day; a day of -30 minutes adds 0 to the total, while
            // the other figures add as they come.
            sum.worked += std::max(0, f.worked);
            sum.overtime += f.overtime;
            sum.restDay += f.restDay;
            sum.holiday += f.holiday;
            sum.late += f.late;
        }
        // The totals begin in the column right after the last day, matching the headings written
        // by head.
        const int t = kFirstDay + dayCount;
        if (form76) {
            sheet.writeNumber(row, t, daysWorked);
            sheet.writeNumber(row, t + 1, hours(sum.worked));
        } else {
            sheet.writeNumber(row, t, hours(sum.worked));
            sheet.writeNumber(row, t + 1, hours(sum.overtime));
            sheet.writeNumber(row, t + 2, hours(sum.restDay));
            sheet.writeNumber(row, t + 3, hours(sum.holiday));
            sheet.writeNumber(row, t + 4, sum.late);
        }
        ++row;
    }
    // row already stands one past the last employee, so row + 1 leaves one empty row before the
    // legend.
    sheet.writeText(row + 1, 1,
                    form76 ? QStringLiteral("Числата са отработени часове. Пр - празник, П - почивен ден, Н - неявяване.")
                           : QStringLiteral("Числата са отработени часове."));

    // Nothing is on disk until commit; only then can the file be read back.
    if (!book.commit()) {
        *why = book.errorString();
        return std::nullopt;
    }
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        *why = f.errorString();
        return std::nullopt;
    }
    return f.readAll();
}

TAnswer Form(TServerDatabase& db, const JsonValue& qry)
{
    QString why;
    const auto request = ReadFormRequest(qry, &why);
    if (!request)
        return refuse(why);
    TWorkTimeStore store(db);
    // A store that is not ready skips the workbook and takes the same failure path as a workbook
    // that could not be written.
    const auto bytes = store.ready() ? Workbook(store, *request, &why) : std::nullopt;
    if (!bytes) {
        qCWarning(lcServerForms).noquote() << "form" << request->type << "not made:" << why;
        return {kErrorInvalid, {}};
    }
    qCInfo(lcServerForms).noquote() << "form" << request->type << "for" << request->users.size() << "employees,"
                                    << bytes->size() << "bytes";
    // The bytes travel as Cp1251 characters in XLS, and SIZE gives their count so the receiver can
    // check the length.
    return {0, {object([&](TJsonWriter& w) {
                w.field("XLS", Cp1251::toText(*bytes));
                w.field("SIZE", qint64(bytes->size()));
            })}};
}

// --- Work-time points -----------------------------------------------------------------------

TAnswer Points(TServerDatabase& db, const JsonValue& qry)
{
    const qint64 user = qry["ID_USER"].toInt64(0, 0);
    TWorkTimeStore store(db);
    // Zero, negative or unknown employees are refused before any point is read.
    if (user <= 0 || !store.userExists(user))
        return refuse(QStringLiteral("no employee %1").arg(qry["ID_USER"].text()));
    QSqlQuery q(db.db());
    q.prepare(QStringLiteral("SELECT count(*) FROM WORKTIME_POINTS WHERE ID_USER=?"));
    q.addBindValue(user);
    if (!q.exec() || !q.next())
        return refuse(q.lastError().text());
    // The count decides between stored points and the default list; finish frees the result so the
    // same query object can be prepared again.
    const bool stored = q.value(0).toInt() > 0;
    q.finish();
    // Stored points of controllers that still exist; without any, every reader.
    if (stored) {
        // The join leaves out points of controllers that no longer exist.
        q.prepare(QStringLiteral("SELECT P.ID_CONTROLLER, P.RFID_1, P.RFID_2 FROM WORKTIME_POINTS P"
                                 " JOIN CONTROLLERS C ON C.ID=P.ID_CONTROLLER WHERE P.ID_USER=? ORDER BY P.ID_CONTROLLER"));
        q.addBindValue(user);
    } else {
        // The default for an employee without stored points: every controller, both readers
        // ticked.
        q.prepare(QStringLiteral("SELECT ID, 1, 1 FROM CONTROLLERS ORDER BY ID"));
    }
    if (!q.exec())
        return refuse(q.lastError().text());
    TJsonWriter list;
    list.beginArray();
    while (q.next())
        list.beginObject()
            .field("ID_CONTROLLER", q.value(0).toLongLong())
            .field("RFID_1", q.value(1).toInt())
            .field("RFID_2", q.value(2).toInt())
            .endObject();
    list.endArray();
    // Body element 0 names the employee and element 1 holds the array of points.
    return {0, {object([&](TJsonWriter& w) { w.field("ID_USER", user); }), list.take()}};
}

TAnswer SavePoints(TServerDatabase& db, const JsonValue& qry)
{
    const qint64 user = qry["ID_USER"].toInt64(0, 0);
    TWorkTimeStore store(db);
    if (user <= 0 || !store.userExists(user))
        return refuse(QStringLiteral("no employee %1").arg(qry["ID_USER"].text()));
    const JsonValue list = qry["WORKTIME_POINT"];
    if (!list.isArray())
        return refuse(QStringLiteral("WORKTIME_POINT is not a list"));
    struct Point {
        qint64 controller;
        qint64 rfid1, rfid2;
    };
    QList<Point> points;
    QSet<qint64> seen;
    // Any unreadable point refuses the whole request before anything changes: a non-positive
    // controller, a flag other than 0 or 1, or a controller given twice. The position in the
    // reason counts from 1.
    for (qsizetype i = 0; i < list.size(); ++i) {
        const JsonValue p = list.at(i);
        const qint64 controller = p["ID_CONTROLLER"].toInt64(0, 0);
        const auto r1 = flag(p["RFID_1"]), r2 = flag(p["RFID_2"]);
        if (controller <= 0 || !r1 || !r2 || seen.contains(controller))
            return refuse(QStringLiteral("work-time point %1 is not readable").arg(i + 1));
        seen.insert(controller);
        // Controllers that no longer exist are dropped quietly instead of refused.
        if (db.controllerExists(controller))
            points << Point{controller, *r1, *r2};
    }
    // Delete and insert run in one transaction, so the employee's points are replaced as a whole.
    // An empty list, or one of vanished controllers only, leaves no rows, and Points then answers
    // the default of every reader.
    const bool saved = db.transaction([&] {
        QSqlQuery q(db.db());
        q.prepare(QStringLiteral("DELETE FROM WORKTIME_POINTS WHERE ID_USER=?"));
        q.addBindValue(user);
        if (!q.exec())
            return false;
        // The same query object is prepared again for the inserts after the delete has run.
        q.prepare(QStringLiteral("INSERT INTO WORKTIME_POINTS (ID_USER, ID_CONTROLLER, RFID_1, RFID_2) VALUES (?,?,?,?)"));
        for (const Point& p : points) {
            q.addBindValue(user);
            q.addBindValue(p.controller);
            q.addBindValue(p.rfid1);
            q.addBindValue(p.rfid2);
            if (!q.exec())
                return false;
        }
        return true;
    });
    if (!saved)
        return refuse(QStringLiteral("the points of employee %1 were not stored").arg(user));
    qCInfo(lcServerForms).noquote() << "work-time points of employee" << user << "stored:" << points.size()
                                    << "controllers";
    return {0, {}};
}

} // namespace Forms
