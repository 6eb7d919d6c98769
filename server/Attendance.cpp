/*
 * Answers the attendance requests from the server database. employees() reads the card holders of
 * a department and job position filter, and passages() reads the allowed card reads of a date
 * range from HISTORY. FirstOfDay and FirstOrLast then keep one read per holder and day. HereOrNot
 * joins the first reads with the day's absence statuses, and LateEarly first narrows the reads to
 * the filtered holders. readDate, readTime and readId return nothing on unreadable input, so the
 * handlers return std::nullopt before any query runs; each answer record is one JSON object built
 * with TJsonWriter.
 */
#include "Attendance.h"

#include "Absences.h"
#include "Database.h"
#include "wire/JsonValue.h"
#include "wire/JsonWriter.h"

#include <QLoggingCategory>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <utility>

Q_LOGGING_CATEGORY(lcServerAttendance, "quorvel.server.attendance")

namespace {

// HISTORY.TS holds this form, so the text comparisons in the SQL of passages() follow time order;
// kShown is the form of the answers and also a second accepted date input.
const QString kSortable = QStringLiteral("yyyy-MM-dd HH:mm:ss");
const QString kShown = QStringLiteral("dd.MM.yyyy HH:mm:ss");
constexpr int kAllowedRead = 1;

// A card holder of the filter, with what the answers show of him.
struct TEmployee {
    qint64 id = 0;
    QString first, middle, last, screen;
    qint64 department = 0;
    QString departmentName;
    qint64 jobPosition = 0;
    QString jobPositionName;
    bool enabled = true;
};

// Tries a plain "dd.MM.yyyy" date first, then a full kShown date-time whose time part is ignored;
// surrounding spaces are trimmed, and any other text yields nothing.
std::optional<QDate> readDate(const JsonValue& qry, const char* key)
{
    const QString t = qry[key].text().trimmed();
    QDate d = QDate::fromString(t, QStringLiteral("dd.MM.yyyy"));
    if (!d.isValid())
        d = QDateTime::fromString(t, kShown).date();
    if (!d.isValid())
        return std::nullopt;
    return d;
}

// Seconds are optional: "08:30" fails the first form and parses as 08:30:00 with the second.
std::optional<QTime> readTime(const JsonValue& qry, const char* key)
{
    const QString t = qry[key].text().trimmed();
    QTime time = QTime::fromString(t, QStringLiteral("HH:mm:ss"));
    if (!time.isValid())
        time = QTime::fromString(t, QStringLiteral("HH:mm"));
    if (!time.isValid())
        return std::nullopt;
    return time;
}

// A filter ID: 0 for any, nothing for a negative or unreadable value.
std::optional<qint64> readId(const JsonValue& qry, const char* key)
{
    // Any negative result is refused; 0 passes and means no filter in employees() and FirstOrLast.
    const qint64 id = qry[key].toInt64(0, -1);
    if (id < 0)
        return std::nullopt;
    return id;
}

// The card holders of the department and job position (0: any), in name order.
QList<TEmployee> employees(TServerDatabase& db, qint64 department, qint64 jobPosition)
{
    QList<TEmployee> out;
    // "WHERE 1 = 1" lets each optional condition be appended with " AND ..." whatever came before;
    // the LEFT JOINs keep holders whose department or job position row is missing, with empty
    // names.
    QString sql = QStringLiteral(
        "SELECT u.ID, u.FIRST_NAME, u.SUR_NAME, u.LAST_NAME, u.MANDATORY_INFO, u.ID_DEPARTMENT,"
        " ifnull(d.DEPT_NAME, ''), u.ID_JOB_POSITION, ifnull(j.DESCRIPTION, ''), u.ENABLED"
        " FROM USERS u LEFT JOIN DEPARTMENTS d ON d.ID_DEPARTMENT = u.ID_DEPARTMENT"
        " LEFT JOIN JOB_POSITIONS j ON j.ID_JOB_POSITION = u.ID_JOB_POSITION WHERE 1 = 1");
    QVariantList values;
    if (department != 0) {
        sql += QStringLiteral(" AND u.ID_DEPARTMENT = ?");
        values << department;
    }
    if (jobPosition != 0) {
        sql += QStringLiteral(" AND u.ID_JOB_POSITION = ?");
        values << jobPosition;
    }
    // The ID is the last key, so holders with identical names still come in a fixed order.
    sql += QStringLiteral(" ORDER BY u.FIRST_NAME, u.SUR_NAME, u.LAST_NAME, u.MANDATORY_INFO, u.ID");
    QSqlQuery q(db.db());
    q.setForwardOnly(true);
    q.prepare(sql);
    for (const QVariant& v : values)
        q.addBindValue(v);
    if (!q.exec()) {
        qCWarning(lcServerAttendance) << "card holders not read:" << q.lastError().text();
        return out;
    }
    while (q.next()) {
        TEmployee e;
        e.id = q.value(0).toLongLong();
        e.first = q.value(1).toString();
        e.middle = q.value(2).toString();
        e.last = q.value(3).toString();
        e.screen = q.value(4).toString();
        e.department = q.value(5).toLongLong();
        e.departmentName = q.value(6).toString();
        e.jobPosition = q.value(7).toLongLong();
        e.jobPositionName = q.value(8).toString();
        e.enabled = q.value(9).toInt() != 0;
        out << e;
    }
    return out;
}

// The allowed card reads of known card holders from the start of day `from`
// to the end of day `to`, in time order.
QList<Attendance::TPassage> passages(TServerDatabase& db, const QDate& from, const QDate& to)
{
    QList<Attendance::TPassage> out;
    // historyTables() creates HISTORY when it is missing; if that fails there is nothing to read
    // and the list stays empty.
    if (!db.historyTables())
        return out;
    QSqlQuery q(db.db());
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT TS, ID_USER, ID_CONTROLLER, READER, DIRECTION FROM HISTORY"
                             " WHERE KIND = ? AND CARDSTATE = ? AND ID_USER <> 0 AND TS >= ? AND TS <= ?"
                             " ORDER BY TS, ID"));
    q.addBindValue(int(THistoryKind::CardRead));
    q.addBindValue(kAllowedRead);
    // The bounds are compared as text, e.g. one day gives "yyyy-MM-dd 00:00:00" to "yyyy-MM-dd
    // 23:59:59" with both ends included, which works because TS holds the same sortable form.
    q.addBindValue(from.startOfDay().toString(kSortable));
    q.addBindValue(QDateTime(to, QTime(23, 59, 59)).toString(kSortable));
    if (!q.exec()) {
        qCWarning(lcServerAttendance) << "card reads not read:" << q.lastError().text();
        return out;
    }
    while (q.next()) {
        Attendance::TPassage p;
        // A TS that does not parse in the sortable form gives an invalid time, and such rows are
        // dropped below.
        p.time = QDateTime::fromString(q.value(0).toString(), kSortable);
        p.user = q.value(1).toLongLong();
        p.controller = q.value(2).toLongLong();
        p.reader = q.value(3).toInt();
        // Only DIRECTION 1 is an entry; every other stored value is treated as an exit.
        p.entry = q.value(4).toInt() == 1;
        if (p.time.isValid())
            out << p;
    }
    return out;
}

void writeNames(TJsonWriter& w, const TEmployee& e)
{
    w.field("FIRST_NAME", e.first).field("SUR_NAME", e.middle).field("LAST_NAME", e.last);
    w.field("MANDATORY_INFO", e.screen);
}

} // namespace

namespace Attendance {

// For entries the strict "<" keeps the first of several reads with the same time, while for exits
// ">=" lets the later one win. With input in TS, ID order, as passages() gives it, that means the
// lowest and the highest ID respectively.
QList<TPassage> FirstOrLast(const QList<TPassage>& passages, const TWindowQuery& q)
{
    // The chosen read of each (card holder, day): the earliest entry or the
    // latest exit at the chosen controller and reader.
    QHash<std::pair<qint64, QDate>, TPassage> chosen;
    for (const TPassage& p : passages) {
        // Reads of the other direction and reads without a valid time take no part.
        if (p.entry != q.firstEntry || !p.time.isValid())
            continue;
        const QDate day = p.time.date();
        if (day < q.from || day > q.to)
            continue;
        if (q.controller != 0 && p.controller != q.controller)
            continue;
        if (q.reader != 0 && p.reader != q.reader)
            continue;
        const auto key = std::pair{p.user, day};
        const auto it = chosen.constFind(key);
        if (it == chosen.constEnd() || (q.firstEntry ? p.time < it->time : p.time >= it->time))
            chosen.insert(key, p);
    }
    QList<TPassage> out;
    for (const TPassage& p : std::as_const(chosen)) {
        const QTime t = p.time.time();
        // Whole seconds: a read at 08:30:00.400 is still at 08:30:00.
        const QTime second(t.hour(), t.minute(), t.second());
        // A window whose end is before its start runs over midnight (22:00-02:00).
        const bool inside = q.timeFrom <= q.timeTo ? second >= q.timeFrom && second <= q.timeTo
                                                   : second >= q.timeFrom || second <= q.timeTo;
        // E.g. with a window of 22:00-02:00, reads at 23:15 and 01:00 pass through the "or" and
        // 12:00 fails both tests; with 08:00-09:00, a read at exactly 09:00:00 is still inside.
        if (inside)
            out << p;
    }
    // QHash iteration order is unspecified, so the result is sorted: by time, then by holder ID
    // for equal times.
    std::sort(out.begin(), out.end(), [](const TPassage& a, const TPassage& b) {
        return a.time != b.time ? a.time < b.time : a.user < b.user;
    });
    return out;
}

// The earliest read per holder on that day, whatever its direction, controller or reader; reads of
// other days are skipped, so the caller may pass a wider list.
QHash<qint64, QDateTime> FirstOfDay(const QList<TPassage>& passages, const QDate& day)
{
    QHash<qint64, QDateTime> first;
    for (const TPassage& p : passages) {
        if (!p.time.isValid() || p.time.date() != day)
            continue;
        auto it = first.find(p.user);
        if (it == first.end())
            first.insert(p.user, p.time);
        else if (p.time < *it)
            *it = p.time;
    }
    return first;
}

// An unreadable date or a negative ID ends the request with nothing; otherwise every listed holder
// gets one record, and an empty filter result gives an empty body.
std::optional<QList<QByteArray>> HereOrNot(TServerDatabase& db, const JsonValue& qry)
{
    const auto day = readDate(qry, "DATE_FROM");
    const auto department = readId(qry, "ID_DEPARTMENT");
    const auto jobPosition = readId(qry, "ID_JOB_POSITION");
    if (!day || !department || !jobPosition)
        return std::nullopt;
    // One day's reads are enough, because presence needs only each holder's first read of that
    // day.
    const QHash<qint64, QDateTime> first = FirstOfDay(passages(db, *day, *day), *day);
    const QHash<qint64, Absences::TStatus> statuses = Absences::StatusesOn(db, *day);
    QList<QByteArray> body;
    for (const TEmployee& e : employees(db, *department, *jobPosition)) {
        const auto seen = first.constFind(e.id);
        const bool here = seen != first.constEnd();
        // A disabled holder who did read a card that day still appears, as present.
        if (!here && !e.enabled)
            continue;
        const Absences::TStatus status = statuses.value(e.id);
        TJsonWriter w(320);
        w.beginObject().field("ID", e.id);
        writeNames(w, e);
        w.field("ID_DEPARTMENT", e.department).field("DEPT_NAME", e.departmentName);
        w.field("ID_JOB_POSITION", e.jobPosition).field("JOB_POSITION_NAME", e.jobPositionName);
        w.field("IS_HERE", here ? 1 : 0);
        if (here)
            w.field("TIME", seen->toString(kShown));
        w.field("ID_STATUS", status.id).field("STATUS_SHORT", status.shortName);
        w.endObject();
        body << w.take();
    }
    return body;
}

std::optional<QList<QByteArray>> LateEarly(TServerDatabase& db, const JsonValue& qry)
{
    auto from = readDate(qry, "DATE_FROM");
    auto to = readDate(qry, "DATE_TO");
    auto timeFrom = readTime(qry, "TIME_FROM");
    auto timeTo = readTime(qry, "TIME_TO");
    const auto controller = readId(qry, "ID_CONTROLLER");
    const auto department = readId(qry, "ID_DEPARTMENT");
    const auto jobPosition = readId(qry, "ID_JOB_POSITION");
    const qint64 reader = qry["READER"].toInt64(0, -1);
    const qint64 direction = qry["DIRECTION"].toInt64(1, -1);
    if (!from || !to || !timeFrom || !timeTo || !controller || !department || !jobPosition || reader < 0 ||
        reader > 4 || (direction != 0 && direction != 1))
        return std::nullopt;
    // Only the dates are put in order; a TIME_FROM later than TIME_TO reaches FirstOrLast
    // unchanged and is read there as a window across midnight.
    if (*to < *from)
        std::swap(from, to);

    QHash<qint64, TEmployee> people;
    for (const TEmployee& e : employees(db, *department, *jobPosition))
        people.insert(e.id, e);
    QList<TPassage> reads = passages(db, *from, *to);
    // After this, every remaining read has its holder in people, so people[p.user] below finds it
    // and never inserts an empty one.
    reads.removeIf([&](const TPassage& p) { return !people.contains(p.user); });

    TWindowQuery q;
    q.from = *from;
    q.to = *to;
    q.timeFrom = *timeFrom;
    q.timeTo = *timeTo;
    q.firstEntry = direction == 1;
    q.controller = *controller;
    q.reader = int(reader);
    QList<QByteArray> body;
    for (const TPassage& p : FirstOrLast(reads, q)) {
        const TEmployee& e = people[p.user];
        TJsonWriter w(320);
        w.beginObject();
        writeNames(w, e);
        w.field("DATE_TIME", p.time.toString(kShown)).field("DEPT_NAME", e.departmentName);
        w.field("ID_CONTROLLER", p.controller).field("RFID_READER", p.reader).field("RFID_DIRECTION", p.entry ? 1 : 0);
        w.endObject();
        body << w.take();
    }
    return body;
}

} // namespace Attendance
