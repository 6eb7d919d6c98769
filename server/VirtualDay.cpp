/*
 * Keeps passages entered by an operator, with the operator's ID and name, in the VIRTUAL_PASSES
 * table, and serves the requests around them. Add checks every value and user before store writes
 * the whole batch in one transaction, while List and Delete read rows by time range and remove
 * them by ID. Date joins the work-time store's shift plans with each user's passes around the
 * shift, so a missing entry or exit shows up. MakeDemo reuses Date's answers to pick demo
 * passages, and Passes returns the stored rows as WorkTime::TPass values marked virtual.
 */
#include "VirtualDay.h"

#include "Database.h"
#include "WorkTimeStore.h"
#include "wire/JsonValue.h"
#include "wire/JsonWriter.h"

#include <QLoggingCategory>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <functional>
#include <optional>

Q_LOGGING_CATEGORY(lcServerVirtualDay, "quorvel.server.virtualday")

namespace VirtualDay {

namespace {

// Stored timestamps use this form so that text comparison in SQL, as in List and Passes, orders
// and bounds them by time.
const QString kSortable = QStringLiteral("yyyy-MM-dd HH:mm:ss");
// The form used by requests and answers.
const QString kShown = QStringLiteral("dd.MM.yyyy HH:mm:ss");
constexpr int kBadRequest = 5;

TAnswer refused()
{
    return {kBadRequest, {}};
}

// Accepts dd.MM.yyyy with or without seconds, and a time without seconds gets :00; any other text
// gives nothing.
std::optional<QDateTime> dateTime(const JsonValue& v)
{
    const QString t = v.text().trimmed();
    QDateTime d = QDateTime::fromString(t, kShown);
    if (!d.isValid())
        d = QDateTime::fromString(t, QStringLiteral("dd.MM.yyyy HH:mm"));
    if (!d.isValid())
        return std::nullopt;
    return d;
}

// A bare date, or a full date-time whose time part is dropped.
std::optional<QDate> date(const JsonValue& v)
{
    const QString t = v.text().trimmed();
    QDate d = QDate::fromString(t, QStringLiteral("dd.MM.yyyy"));
    if (!d.isValid())
        d = QDateTime::fromString(t, kShown).date();
    if (!d.isValid())
        return std::nullopt;
    return d;
}

// A positive 32-bit ID of the request; nothing when missing or outside.
std::optional<qint64> id(const JsonValue& v)
{
    // Zero, negative values and values above 0xFFFFFFFF are all refused.
    const qint64 n = v.toInt64(0, 0);
    if (n <= 0 || n > 0xFFFFFFFFll)
        return std::nullopt;
    return n;
}

// Builds one answer record as a JSON object, with fill writing its fields.
QByteArray object(const std::function<void(TJsonWriter&)>& fill)
{
    TJsonWriter w;
    w.beginObject();
    fill(w);
    w.endObject();
    return w.take();
}

bool userExists(TServerDatabase& db, qint64 user)
{
    QSqlQuery q(db.db());
    q.prepare(QStringLiteral("SELECT 1 FROM USERS WHERE ID=?"));
    q.addBindValue(user);
    // A failed query counts as no such user.
    return q.exec() && q.next();
}

struct TRecord {
    qint64 user = 0;
    QDateTime time;
};

// Writes every record inside one db.transaction call, all with the same direction, operator and
// CREATED time, and the first failing insert ends the loop with false. OR IGNORE together with the
// table's UNIQUE (ID_USER, TS, DIRECTION) skips an exact repeat without error, so storing the same
// passage twice still succeeds.
bool store(TServerDatabase& db, const QList<TRecord>& records, int direction, qint64 operatorId,
           const QString& operatorName)
{
    const QString now = QDateTime::currentDateTime().toString(kSortable);
    return db.transaction([&] {
        QSqlQuery q(db.db());
        q.prepare(QStringLiteral("INSERT OR IGNORE INTO VIRTUAL_PASSES (ID_USER, TS, DIRECTION, ID_ADMIN, ADMIN,"
                                 " CREATED) VALUES (?,?,?,?,?,?)"));
        for (const TRecord& r : records) {
            q.addBindValue(r.user);
            q.addBindValue(r.time.toString(kSortable));
            q.addBindValue(direction);
            q.addBindValue(operatorId);
            q.addBindValue(operatorName);
            q.addBindValue(now);
            if (!q.exec()) {
                qCWarning(lcServerVirtualDay).noquote() << "virtual passage not stored:" << q.lastError().text();
                return false;
            }
        }
        return true;
    });
}

} // namespace

bool CreateTables(TServerDatabase& db, QString* error)
{
    // IF NOT EXISTS lets this run at every open, also over an existing table, and the TS index
    // serves the time-range queries.
    const char* const tables[] = {
        "CREATE TABLE IF NOT EXISTS VIRTUAL_PASSES (ID INTEGER PRIMARY KEY, ID_USER INTEGER NOT NULL,"
        " TS TEXT NOT NULL, DIRECTION INTEGER NOT NULL, ID_ADMIN INTEGER NOT NULL DEFAULT 0,"
        " ADMIN TEXT NOT NULL DEFAULT '', CREATED TEXT NOT NULL DEFAULT '', UNIQUE (ID_USER, TS, DIRECTION))",
        "CREATE INDEX IF NOT EXISTS VIRTUAL_PASSES_TS ON VIRTUAL_PASSES (TS)",
    };
    for (const char* sql : tables) {
        QSqlQuery q(db.db());
        if (!q.exec(QLatin1String(sql))) {
            qCWarning(lcServerVirtualDay) << "virtual passage table not made:" << q.lastError().text();
            // error is optional; when it is null, only the warning is logged.
            if (error)
                *error = q.lastError().text();
            return false;
        }
    }
    return true;
}

TAnswer Add(TServerDatabase& db, const JsonValue& qry, qint64 operatorId, const QString& operatorName)
{
    const JsonValue dir = qry["DIRECTION"];
    // 1 is an entry and 0 an exit, matching Passes, which reads any nonzero value as an entry; a
    // missing or other value is refused.
    const qint64 direction = dir.toInt64(-1, -1);
    if (direction != 0 && direction != 1)
        return refused();
    QList<TRecord> records;
    // Checks one element (its ID_USER, its DATE and that the user exists) and queues it, so
    // nothing is written until every element passes.
    auto take = [&](const JsonValue& e) {
        const auto user = id(e["ID_USER"]);
        const auto at = dateTime(e["DATE"]);
        if (!user || !at || !userExists(db, *user))
            return false;
        records.append({*user, *at});
        return true;
    };
    const JsonValue array = qry["ID_USERS"];
    // There are two forms: an ID_USERS array of objects, each with its own ID_USER and DATE, or
    // ID_USER and DATE at the top of the request. A single bad element refuses the whole request.
    if (array.exists()) {
        // An empty array (nobody qualified that day) is a valid request.
        if (!array.isArray() || array.size() > kMaxAdd)
            return refused();
        for (qsizetype i = 0; i < array.size(); ++i)
            if (!array.at(i).isObject() || !take(array.at(i)))
                return refused();
    } else if (!take(qry)) {
        return refused();
    }
    if (!store(db, records, int(direction), operatorId, operatorName))
        return refused();
    return {};
}

TAnswer List(TServerDatabase& db, const JsonValue& qry)
{
    const auto from = date(qry["DATE_FROM"]);
    const auto to = date(qry["DATE_TO"]);
    if (!from || !to)
        return refused();
    QSqlQuery q(db.db());
    // The LEFT JOIN keeps passages of users no longer in USERS, with empty name fields; ordering
    // by ID after TS keeps equal times in a fixed order.
    q.prepare(QStringLiteral("SELECT V.ID, V.ID_USER, U.FIRST_NAME, U.SUR_NAME, U.LAST_NAME, U.MANDATORY_INFO, V.TS,"
                             " V.DIRECTION, V.ADMIN FROM VIRTUAL_PASSES V LEFT JOIN USERS U ON U.ID=V.ID_USER"
                             " WHERE V.TS >= ? AND V.TS < ? ORDER BY V.TS, V.ID LIMIT ?"));
    // DATE_TO is inclusive because the upper bound is the start of the following day: equal
    // DATE_FROM and DATE_TO cover that whole day.
    q.addBindValue(from->startOfDay().toString(kSortable));
    q.addBindValue(to->addDays(1).startOfDay().toString(kSortable));
    q.addBindValue(kMaxList);
    if (!q.exec()) {
        qCWarning(lcServerVirtualDay).noquote() << "virtual passages not read:" << q.lastError().text();
        return refused();
    }
    TAnswer a;
    while (q.next()) {
        a.body << object([&](TJsonWriter& w) {
            w.field("ID", q.value(0).toLongLong());
            w.field("ID_USER", q.value(1).toLongLong());
            w.field("FIRST_NAME", q.value(2).toString());
            w.field("SUR_NAME", q.value(3).toString());
            w.field("LAST_NAME", q.value(4).toString());
            w.field("MANDATORY_INFO", q.value(5).toString());
            w.field("DATE_TIME_", QDateTime::fromString(q.value(6).toString(), kSortable).toString(kShown));
            w.field("DIRECTION", q.value(7).toLongLong());
            w.field("ADMIN", q.value(8).toString());
        });
    }
    return a;
}

TAnswer Delete(TServerDatabase& db, const JsonValue& qry)
{
    const auto record = id(qry["ID"]);
    if (!record)
        return refused();
    QSqlQuery q(db.db());
    q.prepare(QStringLiteral("DELETE FROM VIRTUAL_PASSES WHERE ID=?"));
    q.addBindValue(*record);
    // An unknown ID removes no row and is answered as a bad request.
    if (!q.exec() || q.numRowsAffected() != 1)
        return refused();
    return {};
}

// Builds one record per enabled user whose plan for the day names a known shift with a span on
// that weekday; every other user is skipped.
TAnswer Date(TServerDatabase& db, const JsonValue& qry)
{
    const auto day = date(qry["DATE"]);
    if (!day)
        return refused();
    TWorkTimeStore store(db);
    if (!store.ready())
        return refused();
    const QHash<qint64, WorkTime::TShift> shifts = store.shifts();
    QList<qint64> users;
    {
        QSqlQuery q(db.db());
        if (!q.exec(QStringLiteral("SELECT ID FROM USERS WHERE ENABLED=1 ORDER BY ID")))
            return refused();
        while (q.next())
            users << q.value(0).toLongLong();
    }
    // dayOfWeek gives 1 for Monday through 7 for Sunday, so the index runs from 0 to 6 into the
    // shift's days.
    const int weekday = day->dayOfWeek() - 1; // Monday first
    TAnswer a;
    for (qint64 user : users) {
        // The plan for this single day, or 0 when it plans no shift.
        const qint64 shiftId = store.plan(user, *day, *day).value(*day, 0);
        const auto it = shifts.constFind(shiftId);
        if (shiftId == 0 || it == shifts.constEnd() || !it->days[size_t(weekday)])
            continue;
        const WorkTime::TSpan span = *it->days[size_t(weekday)];
        // Span bounds are minutes from midnight: start 1320 gives 22:00.
        const QTime start = QTime(0, 0).addSecs(span.start * 60);
        const QTime end = QTime(0, 0).addSecs(span.end * 60);
        const QDateTime startAt(*day, start);
        QDateTime endAt(*day, end);
        // An end not after the start marks a night shift: start 1320 and end 360 give an end at
        // 06:00 of the next day.
        if (span.end <= span.start)
            endAt = endAt.addDays(1);
        // The search reaches kWindowHours before the start and after the end, so passes made
        // somewhat early or late still count.
        const QList<WorkTime::TPass> passes =
            store.passes(user, startAt.addSecs(-kWindowHours * 3600), endAt.addSecs(kWindowHours * 3600));
        // passes() answers in time order only within each source: the last
        // pass is found by its time.
        const WorkTime::TPass* last = nullptr;
        int entries = 0;
        bool virtualExit = false;
        for (const WorkTime::TPass& p : passes) {
            // With >=, a later pass in the list that has the same time replaces the earlier one.
            if (!last || p.time >= last->time)
                last = &p;
            entries += p.entry ? 1 : 0;
            virtualExit = virtualExit || (p.virtualPass && !p.entry);
        }
        a.body << object([&](TJsonWriter& w) {
            w.field("ID_USER", user);
            w.field("STARTTIME", start.toString(QStringLiteral("HH:mm:ss")));
            w.field("ENDTIME", end.toString(QStringLiteral("HH:mm:ss")));
            w.field("DATE_TIME_", day->startOfDay().toString(kShown));
            // X1 is the direction of the latest pass (1 entry, 0 exit, -1 when there are no
            // passes), X2 is 0 once any virtual exit exists, and X3 counts the entries in the
            // window.
            w.field("X1", last ? (last->entry ? 1 : 0) : -1);
            w.field("X2", virtualExit ? 0 : 1);
            w.field("X3", entries);
        });
    }
    return a;
}

QList<WorkTime::TPass> Passes(TServerDatabase& db, qint64 user, const QDateTime& from, const QDateTime& to)
{
    QList<WorkTime::TPass> out;
    QSqlQuery q(db.db());
    // BETWEEN includes both ends, unlike the half-open day range of List.
    q.prepare(QStringLiteral("SELECT TS, DIRECTION FROM VIRTUAL_PASSES WHERE ID_USER=? AND TS BETWEEN ? AND ?"
                             " ORDER BY TS, ID"));
    q.addBindValue(user);
    q.addBindValue(from.toString(kSortable));
    q.addBindValue(to.toString(kSortable));
    if (!q.exec()) {
        // An older database without the table: no virtual passages.
        qCDebug(lcServerVirtualDay).noquote() << "virtual passages not read:" << q.lastError().text();
        return out;
    }
    while (q.next()) {
        WorkTime::TPass p;
        p.time = QDateTime::fromString(q.value(0).toString(), kSortable);
        // Any nonzero direction is an entry.
        p.entry = q.value(1).toInt() != 0;
        p.virtualPass = true;
        // Rows whose TS does not parse in the sortable form are dropped.
        if (p.time.isValid())
            out << p;
    }
    return out;
}

bool MakeDemo(TServerDatabase& db, const QDateTime& now)
{
    // Over the last working days: a stop for an employee who forgot to
    // register leaving (still in at the end of the shift) and a start for one
    // who forgot to register coming; at most three records.
    struct TMade {
        TRecord record;
        int direction;
    };
    QList<TMade> made;
    // Goes back one to fourteen days and checks before each day whether three records already
    // exist; each day adds at most one stop and one start.
    for (int back = 1; back <= 14 && made.size() < 3; ++back) {
        const QDate day = now.date().addDays(-back);
        // The day's shifts come from Date itself, through a request built as JSON and then parsed.
        const JsonDocument request =
            JsonDocument::parse(object([&](TJsonWriter& w) { w.field("DATE", day.toString(QStringLiteral("dd.MM.yyyy"))); }));
        const TAnswer shifts = Date(db, request.root());
        bool stop = false, start = false;
        for (const QByteArray& body : shifts.body) {
            const JsonDocument doc = JsonDocument::parse(body);
            const JsonValue s = doc.root();
            const QTime from = QTime::fromString(s["STARTTIME"].text(), QStringLiteral("HH:mm:ss"));
            const QTime to = QTime::fromString(s["ENDTIME"].text(), QStringLiteral("HH:mm:ss"));
            // The shift end is rebuilt from the answered times and moved to the next day for a
            // night shift, as in Date.
            QDateTime endAt(day, to);
            if (to <= from)
                endAt = endAt.addDays(1);
            const qint64 x1 = s["X1"].toInt64(), x2 = s["X2"].toInt64(), x3 = s["X3"].toInt64();
            // A stop: the last pass is an entry, there is no virtual exit, and the shift has
            // already ended, so an exit is recorded at the shift end.
            if (!stop && x1 == 1 && x2 != 0 && endAt <= now) {
                made.append({{s["ID_USER"].toInt64(), endAt}, 0});
                stop = true;
            } else if (!start && x3 == 0 && x1 != -1) {
                made.append({{s["ID_USER"].toInt64(), QDateTime(day, from)}, 1});
                start = true;
            }
            if (stop && start)
                break;
        }
    }
    // Each record is stored in its own transaction under operator 1, "admin", and the first
    // failure returns false; INSERT OR IGNORE skips records already stored by an earlier demo run.
    for (const TMade& m : made)
        if (!store(db, {m.record}, m.direction, 1, QStringLiteral("admin")))
            return false;
    return true;
}

} // namespace VirtualDay
