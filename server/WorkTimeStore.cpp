/*
 * Keeps the work-time tables in the server's SQLite database and reads and writes them for
 * WorkTimeRequests. The constructor makes any missing tables, carries older shifts over once, and
 * records in m_ready whether that worked; most methods then answer empty or failure when it did
 * not. A shift is spread over SCHEDULES and three tables keyed by ID_SCHEDULE (weekdays, rests,
 * attributes), and writes that touch several tables run inside m_db.transaction. Days are stored
 * as yyyy-MM-dd text, so SQL BETWEEN and ORDER BY follow date order. passes() merges card passes
 * from HISTORY with the virtual ones from VirtualDay into one time-ordered list.
 */
#include "WorkTimeStore.h"

#include "Database.h"
#include "VirtualDay.h"
#include "wire/JsonWriter.h"

#include <QLoggingCategory>
#include <QSqlError>
#include <QSqlQuery>
#include <QTime>
#include <algorithm>
#include <cmath>

Q_LOGGING_CATEGORY(lcServerWorkTime, "quorvel.server.worktime")

namespace {

// The text form of every stored time of day; spanOf returns 0 for text that does not match it.
const QString kTime = QStringLiteral("HH:mm:ss");
// Year first, so comparing the stored day texts is the same as comparing the dates.
const QString kDay = QStringLiteral("yyyy-MM-dd");
// The text form of HISTORY timestamps; it sorts in time order, so BETWEEN on it is a time range.
const QString kSortable = QStringLiteral("yyyy-MM-dd HH:mm:ss");
// Bound to H.CARDSTATE in passes(): only rows with this value are counted.
constexpr int kAllowedRead = 1;

// The tables of this file; CREATE ... IF NOT EXISTS, so older databases get them too.
const char* const kTables[] = {
    "CREATE TABLE IF NOT EXISTS SCHEDULE_WEEKDAYS (ID_SCHEDULE INTEGER NOT NULL, ID_DAY INTEGER NOT NULL,"
    " STARTTIME TEXT NOT NULL, ENDTIME TEXT NOT NULL, PRIMARY KEY (ID_SCHEDULE, ID_DAY))",
    "CREATE TABLE IF NOT EXISTS SCHEDULE_RESTS (ID INTEGER PRIMARY KEY, ID_SCHEDULE INTEGER NOT NULL,"
    " STARTTIME TEXT NOT NULL, ENDTIME TEXT NOT NULL, AUTO_CALC INTEGER NOT NULL DEFAULT 1)",
    "CREATE TABLE IF NOT EXISTS SCHEDULE_ATTRIBS (ID_SCHEDULE INTEGER PRIMARY KEY,"
    " CHK_EARLY INTEGER DEFAULT 0, CHK_LATE INTEGER DEFAULT 0, CHK_OT INTEGER DEFAULT 0,"
    " CHK_FLOATING_REST INTEGER DEFAULT 0, CHK_WORKRESTDAY INTEGER DEFAULT 0,"
    " E_EARLY REAL DEFAULT 0, E_LATE REAL DEFAULT 0, E_OT REAL DEFAULT 0, E_WORKRESTDAY REAL DEFAULT 0,"
    " INT_BOUND INTEGER DEFAULT 0, INT_BOUND_MIN INTEGER DEFAULT 0, SE_EARLY INTEGER DEFAULT 0,"
    " SE_LATE INTEGER DEFAULT 0, SE_OT INTEGER DEFAULT 0, SE_FLOATING_REST INTEGER DEFAULT 0)",
    "CREATE TABLE IF NOT EXISTS USER_DAY_SCHEDULES (ID_USER INTEGER NOT NULL, DAY TEXT NOT NULL,"
    " ID_SCHEDULE INTEGER NOT NULL, PRIMARY KEY (ID_USER, DAY))",
    "CREATE INDEX IF NOT EXISTS USER_DAY_SCHEDULES_SHIFT ON USER_DAY_SCHEDULES (ID_SCHEDULE)",
    "CREATE TABLE IF NOT EXISTS WORK_TEMPLATES (ID_TEMPLATE INTEGER PRIMARY KEY, DESCRIPTION TEXT NOT NULL,"
    " ITEMS TEXT NOT NULL DEFAULT '')",
    "CREATE TABLE IF NOT EXISTS HOLIDAYS (ID_HOLIDAY INTEGER PRIMARY KEY, DAY TEXT NOT NULL UNIQUE,"
    " DESCRIPTION TEXT NOT NULL, IS_CHECKED INTEGER NOT NULL DEFAULT 1, WORK_DATE TEXT DEFAULT '')",
    "CREATE TABLE IF NOT EXISTS WORKTIME_SETTINGS (NAME TEXT PRIMARY KEY, VALUE TEXT NOT NULL)",
};

// The attribute columns in the order the client reads them.
const char* const kAttribInts[] = {"CHK_LATE", "SE_LATE", "CHK_OT", "SE_OT", "CHK_FLOATING_REST",
                                   "SE_FLOATING_REST", "CHK_EARLY", "SE_EARLY", "CHK_WORKRESTDAY",
                                   "INT_BOUND", "INT_BOUND_MIN"};

// A percentage as a JSON number: whole values without a fraction.
QByteArray percentText(double v)
{
    // Non-finite values become "0"; the rest is rounded to two decimals, and whole results lose
    // their fraction: 25.0 gives "25", 12.345 gives "12.35", and 7.1 gives "7.10".
    if (!std::isfinite(v))
        return "0";
    const double r = std::round(v * 100.0) / 100.0;
    if (r == std::floor(r))
        return QByteArray::number(qint64(r));
    return QByteArray::number(r, 'f', 2);
}

// Text that does not parse as HH:mm:ss counts as minute 0; "22:30:00" gives 1350.
WorkTime::TSpan spanOf(const QString& start, const QString& end)
{
    const QTime s = QTime::fromString(start, kTime), e = QTime::fromString(end, kTime);
    return {s.isValid() ? s.msecsSinceStartOfDay() / 60000 : 0, e.isValid() ? e.msecsSinceStartOfDay() / 60000 : 0};
}

} // namespace

// Readiness is decided once, here; every later call of the store relies on m_ready.
TWorkTimeStore::TWorkTimeStore(TServerDatabase& db) : m_db(db)
{
    m_ready = makeTables();
}

// Returns false only when a CREATE fails. A failed carry-over of older shifts is logged but still
// leaves the store ready.
bool TWorkTimeStore::makeTables()
{
    QSqlQuery q(m_db.db());
    // Shifts stored before weekdays were kept applied Monday to Friday, with
    // the one rest of their own columns: they keep that.
    const bool migrate = q.exec(QStringLiteral("SELECT 1 FROM sqlite_master WHERE name='SCHEDULE_WEEKDAYS'")) &&
                         !q.next();
    // Releases the SELECT's result before the same query object runs the CREATE statements.
    q.finish();
    for (const char* sql : kTables)
        if (!q.exec(QLatin1String(sql))) {
            qCWarning(lcServerWorkTime).noquote() << "work-time tables not made:" << q.lastError().text();
            return false;
        }
    // Runs only on the start where SCHEDULE_WEEKDAYS did not yet exist, because afterwards the
    // check above finds the table; a failed check query skips the carry-over.
    if (migrate) {
        QSqlQuery m(m_db.db());
        // Every existing shift gets days 1 to 5 with its own times; OR IGNORE skips any day
        // already present under the weekday key.
        bool ok = m.exec(QStringLiteral("INSERT OR IGNORE INTO SCHEDULE_WEEKDAYS (ID_SCHEDULE, ID_DAY, STARTTIME, ENDTIME)"
                                        " SELECT S.ID, D.N, S.STARTTIME, S.ENDTIME FROM SCHEDULES S,"
                                        " (SELECT 1 AS N UNION SELECT 2 UNION SELECT 3 UNION SELECT 4 UNION SELECT 5) D"));
        // A shift's own rest columns become its single rest, and only when both ends are set.
        ok = ok && m.exec(QStringLiteral("INSERT INTO SCHEDULE_RESTS (ID_SCHEDULE, STARTTIME, ENDTIME, AUTO_CALC)"
                                         " SELECT ID, REST_START, REST_END, 1 FROM SCHEDULES"
                                         " WHERE REST_START IS NOT NULL AND REST_END IS NOT NULL"));
        if (!ok)
            qCWarning(lcServerWorkTime).noquote() << "older shifts not carried over:" << m.lastError().text();
    }
    return true;
}

// --- Shifts ------------------------------------------------------------------------------------

QList<QByteArray> TWorkTimeStore::shiftList()
{
    // One JSON object per shift, ordered by ID; a shift with no attribute row reports every
    // attribute as 0.
    QList<QByteArray> out;
    if (!m_ready)
        return out;
    // The three prepared queries are reused for each shift, binding that shift's ID again before
    // each run.
    QSqlQuery q(m_db.db()), a(m_db.db()), r(m_db.db()), d(m_db.db());
    a.prepare(QStringLiteral("SELECT CHK_LATE, SE_LATE, CHK_OT, SE_OT, CHK_FLOATING_REST, SE_FLOATING_REST,"
                             " CHK_EARLY, SE_EARLY, CHK_WORKRESTDAY, INT_BOUND, INT_BOUND_MIN,"
                             " E_LATE, E_OT, E_EARLY, E_WORKRESTDAY FROM SCHEDULE_ATTRIBS WHERE ID_SCHEDULE=?"));
    r.prepare(QStringLiteral("SELECT STARTTIME, ENDTIME, AUTO_CALC FROM SCHEDULE_RESTS WHERE ID_SCHEDULE=? ORDER BY ID"));
    d.prepare(QStringLiteral("SELECT STARTTIME, ENDTIME, ID_DAY FROM SCHEDULE_WEEKDAYS WHERE ID_SCHEDULE=? ORDER BY ID_DAY"));
    q.exec(QStringLiteral("SELECT ID, NAME, STARTTIME, ENDTIME FROM SCHEDULES ORDER BY ID"));
    while (q.next()) {
        const qint64 id = q.value(0).toLongLong();
        TJsonWriter w(1024);
        w.beginObject()
            .field("STARTTIME", q.value(2).toString())
            .field("ENDTIME", q.value(3).toString())
            .field("ID", id)
            .field("NAME", q.value(1).toString());
        w.key("ATTRIBS").beginObject();
        a.addBindValue(id);
        const bool has = a.exec() && a.next();
        // The first 11 selected columns follow kAttribInts, so column i matches name i; the four
        // percentages are columns 11 to 14 and are slipped in after SE_LATE (i 1),
        // SE_FLOATING_REST (i 5) and SE_EARLY (i 7), with E_WORKRESTDAY last.
        for (int i = 0; i < int(std::size(kAttribInts)); ++i) {
            w.field(kAttribInts[i], has ? a.value(i).toLongLong() : 0);
            // The percentages where the client reads them.
            if (i == 1)
                w.rawField("E_LATE", percentText(has ? a.value(11).toDouble() : 0));
            else if (i == 5)
                w.rawField("E_OT", percentText(has ? a.value(12).toDouble() : 0));
            else if (i == 7)
                w.rawField("E_EARLY", percentText(has ? a.value(13).toDouble() : 0));
        }
        w.rawField("E_WORKRESTDAY", percentText(has ? a.value(14).toDouble() : 0));
        // Releases the attribute row before the next shift binds the same prepared query.
        a.finish();
        w.endObject();
        w.key("RESTS").beginArray();
        r.addBindValue(id);
        r.exec();
        while (r.next())
            w.beginObject()
                .field("STARTTIME", r.value(0).toString())
                .field("ENDTIME", r.value(1).toString())
                .field("ID_SCHEDULE", id)
                .field("AUTO_CALC", r.value(2).toLongLong())
                .endObject();
        w.endArray();
        w.key("WEEKDAYS").beginArray();
        d.addBindValue(id);
        d.exec();
        while (d.next())
            w.beginObject()
                .field("STARTTIME", d.value(0).toString())
                .field("ENDTIME", d.value(1).toString())
                .field("ID_SCHEDULE", id)
                .field("ID_DAY", d.value(2).toLongLong())
                .endObject();
        w.endArray();
        w.endObject();
        out << w.take();
    }
    return out;
}

// Builds every shift in three passes over the child tables. Weekday rows with a day outside 1 to
// 7, and rows of any table whose shift is not in SCHEDULES, are ignored, and a shift with no
// attribute row keeps the TAttributes defaults.
QHash<qint64, WorkTime::TShift> TWorkTimeStore::shifts()
{
    QHash<qint64, WorkTime::TShift> all;
    if (!m_ready)
        return all;
    QSqlQuery q(m_db.db());
    q.exec(QStringLiteral("SELECT ID, NAME FROM SCHEDULES"));
    while (q.next()) {
        WorkTime::TShift s;
        s.id = q.value(0).toLongLong();
        s.name = q.value(1).toString();
        all.insert(s.id, s);
    }
    q.exec(QStringLiteral("SELECT ID_SCHEDULE, ID_DAY, STARTTIME, ENDTIME FROM SCHEDULE_WEEKDAYS"));
    while (q.next()) {
        const auto it = all.find(q.value(0).toLongLong());
        const int day = q.value(1).toInt();
        if (it != all.end() && day >= 1 && day <= 7)
            it->days[day - 1] = spanOf(q.value(2).toString(), q.value(3).toString());
    }
    // Ordered by row ID, so the rests keep the order in which saveShift inserted them.
    q.exec(QStringLiteral("SELECT ID_SCHEDULE, STARTTIME, ENDTIME FROM SCHEDULE_RESTS ORDER BY ID"));
    while (q.next()) {
        const auto it = all.find(q.value(0).toLongLong());
        if (it != all.end())
            it->rests << spanOf(q.value(1).toString(), q.value(2).toString());
    }
    q.exec(QStringLiteral("SELECT ID_SCHEDULE, CHK_LATE, SE_LATE, E_LATE, CHK_EARLY, SE_EARLY, E_EARLY, CHK_OT, SE_OT,"
                          " E_OT, CHK_WORKRESTDAY, E_WORKRESTDAY, SE_FLOATING_REST FROM SCHEDULE_ATTRIBS"));
    while (q.next()) {
        const auto it = all.find(q.value(0).toLongLong());
        if (it == all.end())
            continue;
        WorkTime::TAttributes& a = it->attribs;
        a.countLate = q.value(1).toInt() != 0;
        a.lateAfter = q.value(2).toInt();
        a.latePercent = q.value(3).toDouble();
        a.countEarly = q.value(4).toInt() != 0;
        a.earlyBefore = q.value(5).toInt();
        a.earlyPercent = q.value(6).toDouble();
        a.countOvertime = q.value(7).toInt() != 0;
        a.overtimeAfter = q.value(8).toInt();
        a.overtimePercent = q.value(9).toDouble();
        a.countRestDay = q.value(10).toInt() != 0;
        a.restDayPercent = q.value(11).toDouble();
        a.floatingRest = q.value(12).toInt();
    }
    return all;
}

// Does not look at m_ready; a failed query counts as no shift.
bool TWorkTimeStore::shiftExists(qint64 id)
{
    QSqlQuery q(m_db.db());
    q.prepare(QStringLiteral("SELECT 1 FROM SCHEDULES WHERE ID=?"));
    q.addBindValue(id);
    return q.exec() && q.next();
}

// Adds the shift row, days 1 to 5 with the same times, and an attribute row of column defaults,
// all in one transaction; 0 is returned unless every step succeeded.
qint64 TWorkTimeStore::addShift(const QString& name, const QTime& start, const QTime& end)
{
    if (!m_ready)
        return 0;
    qint64 id = 0;
    const bool ok = m_db.transaction([&] {
        QSqlQuery q(m_db.db());
        q.prepare(QStringLiteral("INSERT INTO SCHEDULES (NAME, STARTTIME, ENDTIME) VALUES (?,?,?)"));
        q.addBindValue(name);
        q.addBindValue(start.toString(kTime));
        q.addBindValue(end.toString(kTime));
        if (!q.exec())
            return false;
        id = q.lastInsertId().toLongLong();
        q.prepare(QStringLiteral("INSERT INTO SCHEDULE_WEEKDAYS (ID_SCHEDULE, ID_DAY, STARTTIME, ENDTIME) VALUES (?,?,?,?)"));
        // The INSERT is prepared once, and four values are bound again before each run.
        for (int day = 1; day <= 5; ++day) {
            q.addBindValue(id);
            q.addBindValue(day);
            q.addBindValue(start.toString(kTime));
            q.addBindValue(end.toString(kTime));
            if (!q.exec())
                return false;
        }
        q.prepare(QStringLiteral("INSERT INTO SCHEDULE_ATTRIBS (ID_SCHEDULE) VALUES (?)"));
        q.addBindValue(id);
        return q.exec();
    });
    return ok ? id : 0;
}

// Unknown covers "not ready", "no such shift" and a failed delete, and InUse covers a plan
// referencing the shift, so a plan row blocks deletion even after the day has passed.
TWorkTimeStore::TDeleteResult TWorkTimeStore::deleteShift(qint64 id)
{
    if (!m_ready || !shiftExists(id))
        return TDeleteResult::Unknown;
    QSqlQuery q(m_db.db());
    q.prepare(QStringLiteral("SELECT 1 FROM USER_DAY_SCHEDULES WHERE ID_SCHEDULE=? LIMIT 1"));
    q.addBindValue(id);
    // A failed usage query also reports InUse, so a shift is only deleted after the check has
    // really found no plan row.
    if (!q.exec() || q.next())
        return TDeleteResult::InUse;
    const bool ok = m_db.transaction([&] {
        QSqlQuery d(m_db.db());
        // The child rows go first and the SCHEDULES row last. DEPARTMENT_SCHEDULES is not among
        // the tables this store makes, so a failure on it does not abort the delete.
        for (const char* sql : {"DELETE FROM SCHEDULE_WEEKDAYS WHERE ID_SCHEDULE=?", "DELETE FROM SCHEDULE_RESTS WHERE ID_SCHEDULE=?",
                                "DELETE FROM SCHEDULE_ATTRIBS WHERE ID_SCHEDULE=?",
                                "DELETE FROM DEPARTMENT_SCHEDULES WHERE ID_SCHEDULE=?", "DELETE FROM SCHEDULES WHERE ID=?"}) {
            d.prepare(QLatin1String(sql));
            d.addBindValue(id);
            if (!d.exec() && !QLatin1String(sql).contains(QLatin1String("DEPARTMENT_SCHEDULES")))
                return false;
        }
        return true;
    });
    return ok ? TDeleteResult::Deleted : TDeleteResult::Unknown;
}

// Rewrites the whole shift. It updates the SCHEDULES row, deletes all weekday, rest and attribute
// rows, and inserts them again from s, so weekdays or rests absent from s are removed.
bool TWorkTimeStore::saveShift(const WorkTime::TShift& s, const QTime& start, const QTime& end)
{
    if (!m_ready || !shiftExists(s.id))
        return false;
    // Converts a minute of the day back to stored text: 450 gives "07:30:00".
    auto text = [](int minute) { return QTime(0, 0).addSecs(minute * 60).toString(kTime); };
    return m_db.transaction([&] {
        QSqlQuery q(m_db.db());
        // The first rest also stays in the shift's own columns (older readers use them).
        q.prepare(QStringLiteral("UPDATE SCHEDULES SET NAME=?, STARTTIME=?, ENDTIME=?, REST_START=?, REST_END=? WHERE ID=?"));
        q.addBindValue(s.name);
        q.addBindValue(start.toString(kTime));
        q.addBindValue(end.toString(kTime));
        // With no rests, both rest columns are set to NULL, which the carry-over in makeTables
        // skips.
        q.addBindValue(s.rests.isEmpty() ? QVariant() : QVariant(text(s.rests.first().start)));
        q.addBindValue(s.rests.isEmpty() ? QVariant() : QVariant(text(s.rests.first().end)));
        q.addBindValue(s.id);
        if (!q.exec())
            return false;
        for (const char* sql : {"DELETE FROM SCHEDULE_WEEKDAYS WHERE ID_SCHEDULE=?", "DELETE FROM SCHEDULE_RESTS WHERE ID_SCHEDULE=?",
                                "DELETE FROM SCHEDULE_ATTRIBS WHERE ID_SCHEDULE=?"}) {
            q.prepare(QLatin1String(sql));
            q.addBindValue(s.id);
            if (!q.exec())
                return false;
        }
        q.prepare(QStringLiteral("INSERT INTO SCHEDULE_WEEKDAYS (ID_SCHEDULE, ID_DAY, STARTTIME, ENDTIME) VALUES (?,?,?,?)"));
        // Only the weekdays set in s are written; a day left empty has no row and so no planned
        // times.
        for (int day = 1; day <= 7; ++day) {
            if (!s.days[day - 1])
                continue;
            q.addBindValue(s.id);
            q.addBindValue(day);
            q.addBindValue(text(s.days[day - 1]->start));
            q.addBindValue(text(s.days[day - 1]->end));
            if (!q.exec())
                return false;
        }
        q.prepare(QStringLiteral("INSERT INTO SCHEDULE_RESTS (ID_SCHEDULE, STARTTIME, ENDTIME, AUTO_CALC) VALUES (?,?,?,1)"));
        for (const WorkTime::TSpan& r : s.rests) {
            q.addBindValue(s.id);
            q.addBindValue(text(r.start));
            q.addBindValue(text(r.end));
            if (!q.exec())
                return false;
        }
        const WorkTime::TAttributes& a = s.attribs;
        // INT_BOUND and INT_BOUND_MIN are not listed, so after a save they go back to their
        // default of 0.
        q.prepare(QStringLiteral("INSERT INTO SCHEDULE_ATTRIBS (ID_SCHEDULE, CHK_EARLY, CHK_LATE, CHK_OT, CHK_FLOATING_REST,"
                                 " CHK_WORKRESTDAY, E_EARLY, E_LATE, E_OT, E_WORKRESTDAY, SE_EARLY, SE_LATE, SE_OT,"
                                 " SE_FLOATING_REST) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?)"));
        // The bound values must stay in the same order as the column list above. CHK_FLOATING_REST
        // is not a separate flag; it is derived from floatingRest being above 0.
        for (const QVariant& v : {QVariant(s.id), QVariant(int(a.countEarly)), QVariant(int(a.countLate)),
                                  QVariant(int(a.countOvertime)), QVariant(int(a.floatingRest > 0)),
                                  QVariant(int(a.countRestDay)), QVariant(a.earlyPercent), QVariant(a.latePercent),
                                  QVariant(a.overtimePercent), QVariant(a.restDayPercent), QVariant(a.earlyBefore),
                                  QVariant(a.lateAfter), QVariant(a.overtimeAfter), QVariant(a.floatingRest)})
            q.addBindValue(v);
        return q.exec();
    });
}

// --- Day plans ----------------------------------------------------------------------------------

bool TWorkTimeStore::userExists(qint64 id)
{
    QSqlQuery q(m_db.db());
    q.prepare(QStringLiteral("SELECT 1 FROM USERS WHERE ID=?"));
    q.addBindValue(id);
    return q.exec() && q.next();
}

// All entries are written in one transaction. The key (ID_USER, DAY) makes INSERT OR REPLACE
// overwrite an existing day, and shift 0 is stored as a row, not as a deletion.
bool TWorkTimeStore::setPlan(const QList<TPlanEntry>& entries)
{
    if (!m_ready)
        return false;
    return m_db.transaction([&] {
        QSqlQuery q(m_db.db());
        q.prepare(QStringLiteral("INSERT OR REPLACE INTO USER_DAY_SCHEDULES (ID_USER, DAY, ID_SCHEDULE) VALUES (?,?,?)"));
        for (const TPlanEntry& e : entries) {
            q.addBindValue(e.user);
            q.addBindValue(e.day.toString(kDay));
            q.addBindValue(e.shift);
            if (!q.exec())
                return false;
        }
        return true;
    });
}

// Both ends are included, since BETWEEN compares the yyyy-MM-dd texts; days without a row are
// simply absent, and a failed query gives an empty hash.
QHash<QDate, qint64> TWorkTimeStore::plan(qint64 user, const QDate& from, const QDate& to)
{
    QHash<QDate, qint64> out;
    if (!m_ready)
        return out;
    QSqlQuery q(m_db.db());
    q.prepare(QStringLiteral("SELECT DAY, ID_SCHEDULE FROM USER_DAY_SCHEDULES WHERE ID_USER=? AND DAY BETWEEN ? AND ?"));
    q.addBindValue(user);
    q.addBindValue(from.toString(kDay));
    q.addBindValue(to.toString(kDay));
    q.exec();
    while (q.next())
        out.insert(QDate::fromString(q.value(0).toString(), kDay), q.value(1).toLongLong());
    return out;
}

// --- Templates ----------------------------------------------------------------------------------

QList<QByteArray> TWorkTimeStore::templateList()
{
    // One object per template, ordered by ID; ITEMS is passed on as the stored text.
    QList<QByteArray> out;
    if (!m_ready)
        return out;
    QSqlQuery q(m_db.db());
    q.exec(QStringLiteral("SELECT ID_TEMPLATE, DESCRIPTION, ITEMS FROM WORK_TEMPLATES ORDER BY ID_TEMPLATE"));
    while (q.next()) {
        TJsonWriter w;
        w.beginObject()
            .field("ID_TEMPLATE", q.value(0).toLongLong())
            .field("DESCRIPTION", q.value(1).toString())
            .field("ITEMS", q.value(2).toString())
            .endObject();
        out << w.take();
    }
    return out;
}

// A new template starts with empty items; 0 means not ready or not inserted.
qint64 TWorkTimeStore::addTemplate(const QString& description)
{
    if (!m_ready)
        return 0;
    QSqlQuery q(m_db.db());
    q.prepare(QStringLiteral("INSERT INTO WORK_TEMPLATES (DESCRIPTION, ITEMS) VALUES (?, '')"));
    q.addBindValue(description);
    return q.exec() ? q.lastInsertId().toLongLong() : 0;
}

bool TWorkTimeStore::editTemplate(qint64 id, const QString& description, const QString& items)
{
    QSqlQuery q(m_db.db());
    q.prepare(QStringLiteral("UPDATE WORK_TEMPLATES SET DESCRIPTION=?, ITEMS=? WHERE ID_TEMPLATE=?"));
    q.addBindValue(description);
    q.addBindValue(items);
    q.addBindValue(id);
    // m_ready is checked before exec, so a store that is not ready never runs the statement; an
    // unknown ID changes no row and gives false.
    return m_ready && q.exec() && q.numRowsAffected() == 1;
}

bool TWorkTimeStore::deleteTemplate(qint64 id)
{
    QSqlQuery q(m_db.db());
    q.prepare(QStringLiteral("DELETE FROM WORK_TEMPLATES WHERE ID_TEMPLATE=?"));
    q.addBindValue(id);
    return m_ready && q.exec() && q.numRowsAffected() == 1;
}

// --- Holidays and settings ------------------------------------------------------------------------

QList<QByteArray> TWorkTimeStore::holidayList(int year)
{
    QList<QByteArray> out;
    if (!m_ready)
        return out;
    // The percentage is read once and repeated in every holiday row, since it is one setting for
    // all holidays.
    const QByteArray percent = percentText(holidayPercent());
    QSqlQuery q(m_db.db());
    q.prepare(QStringLiteral("SELECT ID_HOLIDAY, DAY, DESCRIPTION, IS_CHECKED, WORK_DATE FROM HOLIDAYS"
                             " WHERE DAY BETWEEN ? AND ? ORDER BY DAY"));
    // The year is padded to four digits, so 2024 covers "2024-01-01" to "2024-12-31" and the text
    // range lines up with the stored days.
    q.addBindValue(QStringLiteral("%1-01-01").arg(year, 4, 10, QLatin1Char('0')));
    q.addBindValue(QStringLiteral("%1-12-31").arg(year, 4, 10, QLatin1Char('0')));
    q.exec();
    while (q.next()) {
        const QDate d = QDate::fromString(q.value(1).toString(), kDay);
        const QDate work = QDate::fromString(q.value(4).toString(), kDay);
        TJsonWriter w;
        w.beginObject()
            .field("ID_HOLIDAY", q.value(0).toLongLong())
            .field("DATE_DAY", d.day())
            .field("DATE_MONTH", d.month())
            .field("DATE_YEAR", d.year())
            .field("DESCRIPTION", q.value(2).toString())
            .field("IS_CHECKED", q.value(3).toLongLong())
            .rawField("E_HOLIDAY", percent)
            .field("WORK_DATE", work.isValid() ? work.toString(QStringLiteral("dd.MM.yyyy")) : QString())
            .endObject();
        out << w.take();
    }
    return out;
}

// The duplicate test excludes the row's own ID, so an edit may keep its day, while an insert (ID
// 0) is compared with every row. -1 means another holiday has that day, and 0 means not ready, a
// failed query or an edit that matched no row.
qint64 TWorkTimeStore::saveHoliday(const THolidayRow& row)
{
    if (!m_ready)
        return 0;
    QSqlQuery q(m_db.db());
    q.prepare(QStringLiteral("SELECT ID_HOLIDAY FROM HOLIDAYS WHERE DAY=? AND ID_HOLIDAY<>?"));
    q.addBindValue(row.date.toString(kDay));
    q.addBindValue(row.id);
    if (!q.exec())
        return 0;
    if (q.next())
        return -1;
    const QString work = row.workDate.isValid() ? row.workDate.toString(kDay) : QString();
    if (row.id == 0) {
        q.prepare(QStringLiteral("INSERT INTO HOLIDAYS (DAY, DESCRIPTION, IS_CHECKED, WORK_DATE) VALUES (?,?,?,?)"));
    } else {
        q.prepare(QStringLiteral("UPDATE HOLIDAYS SET DAY=?, DESCRIPTION=?, IS_CHECKED=?, WORK_DATE=? WHERE ID_HOLIDAY=?"));
    }
    q.addBindValue(row.date.toString(kDay));
    q.addBindValue(row.description);
    q.addBindValue(row.checked);
    q.addBindValue(work);
    // The ID is bound last so that it fills the WHERE of the UPDATE.
    if (row.id != 0)
        q.addBindValue(row.id);
    if (!q.exec())
        return 0;
    // An insert answers the new row's ID, and an edit answers its own ID only when exactly one row
    // changed.
    if (row.id == 0)
        return q.lastInsertId().toLongLong();
    return q.numRowsAffected() == 1 ? row.id : 0;
}

bool TWorkTimeStore::deleteHoliday(qint64 id)
{
    QSqlQuery q(m_db.db());
    q.prepare(QStringLiteral("DELETE FROM HOLIDAYS WHERE ID_HOLIDAY=?"));
    q.addBindValue(id);
    // Only exactly one deleted row counts as success; an unknown ID gives false.
    return m_ready && q.exec() && q.numRowsAffected() == 1;
}

QSet<QDate> TWorkTimeStore::holidays(const QDate& from, const QDate& to)
{
    QSet<QDate> out;
    if (!m_ready)
        return out;
    QSqlQuery q(m_db.db());
    // Only checked holidays are returned, so an unchecked one is still listed by holidayList but
    // not counted by the report.
    q.prepare(QStringLiteral("SELECT DAY FROM HOLIDAYS WHERE IS_CHECKED<>0 AND DAY BETWEEN ? AND ?"));
    q.addBindValue(from.toString(kDay));
    q.addBindValue(to.toString(kDay));
    q.exec();
    while (q.next())
        out.insert(QDate::fromString(q.value(0).toString(), kDay));
    return out;
}

double TWorkTimeStore::holidayPercent()
{
    bool ok = false;
    // A missing setting reads as "0", and stored text that does not parse as a number also gives
    // 0.
    const double v = setting(QStringLiteral("E_HOLIDAY"), QStringLiteral("0")).toDouble(&ok);
    return ok ? v : 0;
}

bool TWorkTimeStore::setHolidayPercent(double percent)
{
    // Stored with exactly two decimals: 12.5 is kept as "12.50".
    return setSetting(QStringLiteral("E_HOLIDAY"), QString::number(percent, 'f', 2));
}

bool TWorkTimeStore::setSetting(const QString& key, const QString& value)
{
    QSqlQuery q(m_db.db());
    // NAME is the primary key, so each setting has one value and a new one replaces the old.
    q.prepare(QStringLiteral("INSERT OR REPLACE INTO WORKTIME_SETTINGS (NAME, VALUE) VALUES (?,?)"));
    q.addBindValue(key);
    q.addBindValue(value);
    return m_ready && q.exec();
}

QString TWorkTimeStore::setting(const QString& key, const QString& fallback)
{
    QSqlQuery q(m_db.db());
    q.prepare(QStringLiteral("SELECT VALUE FROM WORKTIME_SETTINGS WHERE NAME=?"));
    q.addBindValue(key);
    // The fallback is returned when the store is not ready, the query fails or no row exists.
    if (m_ready && q.exec() && q.next())
        return q.value(0).toString();
    return fallback;
}

// --- What the answer needs ------------------------------------------------------------------------

QList<TWorkTimeStore::TEmployee> TWorkTimeStore::employees(const QList<qint64>& ids)
{
    // IDs of 0 or less and repeats are skipped, and IDs without a user row add nothing, so the
    // list can be shorter than ids. The department name is empty when the user has none.
    QList<TEmployee> out;
    QSqlQuery q(m_db.db());
    q.prepare(QStringLiteral("SELECT U.ID, U.FIRST_NAME, U.SUR_NAME, U.LAST_NAME, U.MANDATORY_INFO, U.EGN, U.CARD,"
                             " U.NDOG, U.KOEF, ifnull(D.DEPT_NAME, '') FROM USERS U"
                             " LEFT JOIN DEPARTMENTS D ON D.ID_DEPARTMENT=U.ID_DEPARTMENT WHERE U.ID=?"));
    QSet<qint64> seen;
    for (qint64 id : ids) {
        if (id <= 0 || seen.contains(id))
            continue;
        seen.insert(id);
        q.addBindValue(id);
        if (!q.exec() || !q.next())
            continue;
        TEmployee e;
        e.id = q.value(0).toLongLong();
        e.first = q.value(1).toString();
        e.middle = q.value(2).toString();
        e.last = q.value(3).toString();
        e.screen = q.value(4).toString();
        e.egn = q.value(5).toString();
        e.card = q.value(6).toLongLong();
        e.contract = q.value(7).toLongLong();
        e.rate = q.value(8).toDouble();
        e.department = q.value(9).toString();
        out << e;
        // Releases the row before the prepared query is bound for the next ID.
        q.finish();
    }
    // Sorted by locale on first, middle and last name joined with single blanks; equal names fall
    // back to ID order, so the order is stable from one report to the next.
    auto full = [](const TEmployee& e) { return e.first + QLatin1Char(' ') + e.middle + QLatin1Char(' ') + e.last; };
    std::stable_sort(out.begin(), out.end(), [&](const TEmployee& a, const TEmployee& b) {
        const int c = QString::localeAwareCompare(full(a), full(b));
        return c != 0 ? c < 0 : a.id < b.id;
    });
    return out;
}

QList<WorkTime::TPass> TWorkTimeStore::passes(qint64 user, const QDateTime& from, const QDateTime& to)
{
    QList<WorkTime::TPass> out;
    // Without the history tables there are neither card nor virtual passes.
    if (!m_db.historyTables())
        return out;
    QSqlQuery q(m_db.db());
    // Only readers that count for work time (RFID_n_WORKTIME of the controller)
    // and, for an employee with stored work-time points (Forms.h), only readers
    // 1 and 2 ticked there; without stored points every reader counts.
    q.prepare(QStringLiteral("SELECT H.TS, H.DIRECTION, H.HAND FROM HISTORY H JOIN CONTROLLERS C ON C.ID=H.ID_CONTROLLER"
                             " WHERE H.ID_USER=? AND H.KIND=1 AND H.CARDSTATE=? AND H.TS BETWEEN ? AND ?"
                             " AND ((H.READER=1 AND C.RFID_1_WORKTIME<>0) OR (H.READER=2 AND C.RFID_2_WORKTIME<>0)"
                             " OR (H.READER=3 AND C.RFID_3_WORKTIME<>0) OR (H.READER=4 AND C.RFID_4_WORKTIME<>0))"
                             " AND (H.READER NOT IN (1, 2)"
                             " OR NOT EXISTS (SELECT 1 FROM WORKTIME_POINTS P WHERE P.ID_USER=H.ID_USER)"
                             " OR EXISTS (SELECT 1 FROM WORKTIME_POINTS P WHERE P.ID_USER=H.ID_USER"
                             " AND P.ID_CONTROLLER=H.ID_CONTROLLER"
                             " AND ((H.READER=1 AND P.RFID_1<>0) OR (H.READER=2 AND P.RFID_2<>0))))"
                             " ORDER BY H.TS, H.ID"));
    q.addBindValue(user);
    q.addBindValue(kAllowedRead);
    q.addBindValue(from.toString(kSortable));
    q.addBindValue(to.toString(kSortable));
    // A failed query is logged and returns no passes at all, and VirtualDay passes are not added
    // either.
    if (!q.exec()) {
        qCWarning(lcServerWorkTime).noquote() << "passes not read:" << q.lastError().text();
        return out;
    }
    while (q.next()) {
        WorkTime::TPass p;
        // Rows whose timestamp does not parse in this format are dropped. Any non-zero DIRECTION
        // counts as an entry, and any non-zero HAND as a virtual pass.
        p.time = QDateTime::fromString(q.value(0).toString(), kSortable);
        p.entry = q.value(1).toInt() != 0;
        p.virtualPass = q.value(2).toInt() != 0;
        if (p.time.isValid())
            out << p;
    }
    // The service starts and stops operators recorded (VirtualDay.h), in time
    // order with the card passes.
    out += VirtualDay::Passes(m_db, user, from, to);
    // Stable, so card passes and virtual passes with the same time keep card passes first, in
    // HISTORY order.
    std::stable_sort(out.begin(), out.end(),
                     [](const WorkTime::TPass& a, const WorkTime::TPass& b) { return a.time < b.time; });
    return out;
}
