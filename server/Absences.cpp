/*
 * Stores and serves each employee's absence days in SQL tables, one reason per employee and day,
 * with reasons taken from a list seeded on first use. CreateTables runs first: it creates the
 * tables, an index and a trigger, and seeds the reasons only when none exist. StatusOf and
 * StatusesOn read statuses for the other server code, and ReasonList and UserAbsences build JSON
 * answers. SetStatuses checks a whole request before it writes in one transaction. Days are sent
 * as dd.MM.yyyy but stored as yyyy-MM-dd, so SQL text comparison follows day order.
 */
#include "Absences.h"

#include "Database.h"
#include "wire/JsonValue.h"
#include "wire/JsonWriter.h"

#include <QLoggingCategory>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <functional>
#include <optional>
#include <tuple>

Q_LOGGING_CATEGORY(lcServerAbsences, "quorvel.server.absences")

namespace Absences {

namespace {

// Stored form: being year-first and zero-padded, the text range DAY >= ? AND DAY <= ? selects
// exactly the days between two dates.
const QString kDay = QStringLiteral("yyyy-MM-dd");
// Form of every date on the wire, read and written.
const QString kShownDate = QStringLiteral("dd.MM.yyyy");
// A year of days is what the status window reads and writes at once.
constexpr qint64 kMaxPeriodDays = 366;
// At most 732 entries in one SetStatuses request; entries are applied in list order, so a day
// listed twice keeps the later entry.
constexpr qsizetype kMaxEntries = 2 * kMaxPeriodDays;

// Run in this order on every start; IF NOT EXISTS makes a repeat run change nothing.
const char* const kTables[] = {
    "CREATE TABLE IF NOT EXISTS ABSENT_REASONS (ID INTEGER PRIMARY KEY, STATUS_SHORT TEXT NOT NULL,"
    " STATUS_LONG TEXT NOT NULL)",
    "CREATE TABLE IF NOT EXISTS USER_STATUSES (ID_USER INTEGER NOT NULL, DAY TEXT NOT NULL,"
    " ID_STATUS INTEGER NOT NULL, PRIMARY KEY (ID_USER, DAY))",
    "CREATE INDEX IF NOT EXISTS USER_STATUSES_DAY ON USER_STATUSES (DAY)",
    // A deleted employee's days go with him: a later employee who gets his ID
    // must not inherit them. (A restore refills the tables by name, USERS
    // before USER_STATUSES, so the restored days stay.)
    "CREATE TRIGGER IF NOT EXISTS USER_STATUSES_USER_DELETED AFTER DELETE ON USERS"
    " BEGIN DELETE FROM USER_STATUSES WHERE ID_USER = OLD.ID; END",
};

struct TReason {
    int id;
    const char* shortName;
    const char* longName;
};
// The reasons by status category.
const TReason kReasons[] = {
    {1, "О", "Платен годишен отпуск"},
    {2, "М", "Отпуск по майчинство"},
    {3, "Б", "Болничен"},
    {4, "ДЗ", "Изпълнение на държавни или обществени задължения"},
    {5, "Р", "Отсъствие, разрешено от работодателя"},
    {6, "С", "Самоотлъчка"},
    {7, "П", "Празници и почивни дни"},
    {8, "НП", "Неплатен отпуск"},
};

QByteArray object(const std::function<void(TJsonWriter&)>& fill)
{
    TJsonWriter w;
    w.beginObject();
    fill(w);
    w.endObject();
    return w.take();
}

// Every refusal is logged with its reason but answers only 5 with an empty body, so the client
// never sees the reason text.
TAnswer refuse(const QString& why)
{
    qCWarning(lcServerAbsences).noquote() << "request refused:" << why;
    return TAnswer{5, {}};
}

// Trims whitespace and accepts only dd.MM.yyyy: " 03.02.2024 " gives 3 February 2024, while
// "2024-02-03" gives no date.
std::optional<QDate> date(const JsonValue& v)
{
    const QDate d = QDate::fromString(v.text().trimmed(), kShownDate);
    return d.isValid() ? std::optional<QDate>(d) : std::nullopt;
}

// A failing query counts as no such employee.
bool userExists(TServerDatabase& db, qint64 id)
{
    QSqlQuery q(db.db());
    q.prepare(QStringLiteral("SELECT 1 FROM USERS WHERE ID = ?"));
    q.addBindValue(id);
    return q.exec() && q.next();
}

// A failing query gives an empty set, after which every nonzero status is refused.
QSet<int> reasonIds(TServerDatabase& db)
{
    QSet<int> ids;
    QSqlQuery q(db.db());
    if (q.exec(QStringLiteral("SELECT ID FROM ABSENT_REASONS")))
        while (q.next())
            ids.insert(q.value(0).toInt());
    return ids;
}

// Reads id, short and long name from three neighbouring columns from first on, so queries with
// different leading columns share it.
TStatus statusOf(const QSqlQuery& q, int first)
{
    return TStatus{q.value(first).toInt(), q.value(first + 1).toString(), q.value(first + 2).toString()};
}

} // namespace

// Stops at the first failing statement with *error set, so error must not be null.
bool CreateTables(TServerDatabase& db, QString* error)
{
    QSqlQuery q(db.db());
    for (const char* sql : kTables)
        if (!q.exec(QLatin1String(sql))) {
            *error = QStringLiteral("absence tables: %1").arg(q.lastError().text());
            return false;
        }
    // Seeding only an empty table keeps reasons edited or added later from being overwritten or
    // duplicated.
    if (!q.exec(QStringLiteral("SELECT count(*) FROM ABSENT_REASONS")) || !q.next()) {
        *error = QStringLiteral("absence reasons: %1").arg(q.lastError().text());
        return false;
    }
    if (q.value(0).toInt() > 0)
        return true;
    // Releases the count result before q is reused for the inserts.
    q.finish();
    return db.transaction([&] {
        // Prepared once; each exec uses up the three bound values, so they are bound again for
        // every reason.
        q.prepare(QStringLiteral("INSERT INTO ABSENT_REASONS (ID, STATUS_SHORT, STATUS_LONG) VALUES (?, ?, ?)"));
        for (const TReason& r : kReasons) {
            q.addBindValue(r.id);
            q.addBindValue(QString::fromUtf8(r.shortName));
            q.addBindValue(QString::fromUtf8(r.longName));
            if (!q.exec()) {
                *error = QStringLiteral("absence reasons: %1").arg(q.lastError().text());
                return false;
            }
        }
        return true;
    });
}

// The inner join makes a day whose status has no reason row read as no status; a failing query or
// no row gives a default TStatus.
TStatus StatusOf(TServerDatabase& db, qint64 user, const QDate& day)
{
    QSqlQuery q(db.db());
    q.prepare(QStringLiteral("SELECT S.ID_STATUS, R.STATUS_SHORT, R.STATUS_LONG FROM USER_STATUSES S"
                             " JOIN ABSENT_REASONS R ON R.ID = S.ID_STATUS WHERE S.ID_USER = ? AND S.DAY = ?"));
    q.addBindValue(user);
    q.addBindValue(day.toString(kDay));
    if (!q.exec() || !q.next())
        return {};
    return statusOf(q, 0);
}

// Only employees with a row that day are in the hash, keyed by ID_USER.
QHash<qint64, TStatus> StatusesOn(TServerDatabase& db, const QDate& day)
{
    QHash<qint64, TStatus> out;
    QSqlQuery q(db.db());
    q.prepare(QStringLiteral("SELECT S.ID_USER, S.ID_STATUS, R.STATUS_SHORT, R.STATUS_LONG FROM USER_STATUSES S"
                             " JOIN ABSENT_REASONS R ON R.ID = S.ID_STATUS WHERE S.DAY = ?"));
    q.addBindValue(day.toString(kDay));
    if (q.exec())
        while (q.next())
            out.insert(q.value(0).toLongLong(), statusOf(q, 1));
    return out;
}

// Each reason becomes its own object in the body, in ID order.
TAnswer ReasonList(TServerDatabase& db)
{
    TAnswer a;
    QSqlQuery q(db.db());
    if (!q.exec(QStringLiteral("SELECT ID, STATUS_SHORT, STATUS_LONG FROM ABSENT_REASONS ORDER BY ID")))
        return refuse(q.lastError().text());
    while (q.next())
        a.body << object([&](TJsonWriter& w) {
            w.field("ID", q.value(0).toLongLong());
            w.field("STATUS_SHORT", q.value(1).toString());
            w.field("STATUS_LONG", q.value(2).toString());
        });
    return a;
}

// A missing or unreadable ID_USER gives 0 and a refusal. The period includes both ends and is
// under 366 days apart: 01.01.2024 to 31.12.2024 (365) passes, 01.01.2024 to 01.01.2025 (366) is
// refused.
TAnswer UserAbsences(TServerDatabase& db, const JsonValue& qry)
{
    const qint64 user = qry["ID_USER"].toInt64(0, 0);
    const auto from = date(qry["DATE_FROM"]), to = date(qry["DATE_TO"]);
    if (user <= 0)
        return refuse(QStringLiteral("absences asked without an employee"));
    if (!from || !to || *to < *from || from->daysTo(*to) >= kMaxPeriodDays)
        return refuse(QStringLiteral("absences of %1 asked for an unreadable period").arg(user));
    QSqlQuery q(db.db());
    // A left join, unlike StatusOf, so a day whose reason row is gone still appears with an empty
    // STR_REASON.
    q.prepare(QStringLiteral("SELECT S.DAY, S.ID_STATUS, coalesce(R.STATUS_LONG, '') FROM USER_STATUSES S"
                             " LEFT JOIN ABSENT_REASONS R ON R.ID = S.ID_STATUS"
                             " WHERE S.ID_USER = ? AND S.DAY >= ? AND S.DAY <= ? ORDER BY S.DAY"));
    q.addBindValue(user);
    q.addBindValue(from->toString(kDay));
    q.addBindValue(to->toString(kDay));
    if (!q.exec())
        return refuse(q.lastError().text());
    TJsonWriter days;
    days.beginArray();
    while (q.next()) {
        // Stored days that do not parse are skipped instead of failing the answer.
        const QDate day = QDate::fromString(q.value(0).toString(), kDay);
        if (!day.isValid())
            continue;
        days.beginObject();
        days.field("DATE", day.toString(kShownDate));
        days.field("ID_REASON", q.value(1).toLongLong());
        days.field("STR_REASON", q.value(2).toString());
        days.endObject();
    }
    days.endArray();
    // The body has two parts: an object naming the employee, then the array of days.
    return TAnswer{0, {object([&](TJsonWriter& w) { w.field("ID_USER", user); }), days.take()}};
}

TAnswer SetStatuses(TServerDatabase& db, const JsonValue& qry, const QString& operatorName)
{
    const qint64 user = qry["ID_USER"].toInt64(0, 0);
    const JsonValue list = qry["SCHEDULE_USER_STATUS"];
    if (user <= 0 || !userExists(db, user))
        return refuse(QStringLiteral("statuses for no known employee (%1)").arg(user));
    if (!list.isArray() || list.size() > kMaxEntries)
        return refuse(QStringLiteral("statuses of %1 not a list of at most %2 days").arg(user).arg(kMaxEntries));
    const QSet<int> reasons = reasonIds(db);
    struct TEntry {
        QDate day;
        int status;
    };
    QList<TEntry> entries;
    // Every entry is checked before any write, so one bad entry refuses the whole request and
    // nothing is stored.
    for (const JsonValue e : list) {
        // Every entry is for the employee the request names.
        if (e["ID_USER"].toInt64(-1, -1) != user)
            return refuse(QStringLiteral("a status of another employee in the statuses of %1").arg(user));
        const auto day = date(e["DATE"]);
        const qint64 status = e["ID_STATUS"].toInt64(-1, -1);
        if (!day)
            return refuse(QStringLiteral("a status of %1 without a readable day").arg(user));
        // Status 0 clears the day; any other value must be an existing reason ID.
        if (status != 0 && !reasons.contains(int(status)))
            return refuse(QStringLiteral("no absence reason %1").arg(status));
        entries.append({*day, int(status)});
    }
    int set = 0, removed = 0;
    const bool ok = db.transaction([&] {
        QSqlQuery put(db.db()), drop(db.db());
        put.prepare(QStringLiteral("INSERT OR REPLACE INTO USER_STATUSES (ID_USER, DAY, ID_STATUS) VALUES (?, ?, ?)"));
        drop.prepare(QStringLiteral("DELETE FROM USER_STATUSES WHERE ID_USER = ? AND DAY = ?"));
        for (const TEntry& e : entries) {
            // drop binds two values and put three, so the status is bound only for put.
            QSqlQuery& q = e.status == 0 ? drop : put;
            q.addBindValue(user);
            q.addBindValue(e.day.toString(kDay));
            if (e.status != 0)
                q.addBindValue(e.status);
            if (!q.exec()) {
                qCWarning(lcServerAbsences).noquote() << "status not stored:" << q.lastError().text();
                return false;
            }
            // The counts only feed the log line below.
            ++(e.status == 0 ? removed : set);
        }
        return true;
    });
    // One failed statement refuses the whole request.
    if (!ok)
        return refuse(QStringLiteral("the statuses of %1 were not stored").arg(user));
    qCInfo(lcServerAbsences).noquote() << operatorName << "set" << set << "and removed" << removed
                                       << "absence days of employee" << user;
    return {};
}

// For up to six employees with card reads, lowest IDs first, walks back from yesterday through 28
// days. It skips Saturdays and Sundays and records the first two weekdays without a read. The
// reason comes from cycle by employee position, so the third employee gets 8.
bool MakeDemo(TServerDatabase& db, const QDate& today)
{
    // Employees with card reads, and the days in the last four weeks they
    // did not come on a working day.
    QSqlQuery q(db.db());
    // Without history tables nothing is written and the demo still counts as made.
    if (!db.historyTables())
        return true; // no history: nobody was away
    QList<qint64> users;
    if (!q.exec(QStringLiteral("SELECT DISTINCT ID_USER FROM HISTORY WHERE KIND = 1 AND ID_USER > 0"
                               " ORDER BY ID_USER LIMIT 6")))
        return false;
    while (q.next())
        users << q.value(0).toLongLong();
    q.finish();
    if (users.isEmpty())
        return true;
    const int cycle[] = {1, 3, 8, 5, 2, 4};
    QList<std::tuple<qint64, QDate, int>> rows;
    QSqlQuery reads(db.db());
    // A read on a day falls between that day's string and the next day's: TS >= day and TS < day +
    // 1.
    reads.prepare(QStringLiteral("SELECT 1 FROM HISTORY WHERE KIND = 1 AND ID_USER = ? AND TS >= ? AND TS < ? LIMIT 1"));
    for (int i = 0; i < users.size(); ++i) {
        int found = 0;
        for (int back = 1; back <= 28 && found < 2; ++back) {
            const QDate day = today.addDays(-back);
            if (day.dayOfWeek() > 5)
                continue;
            reads.addBindValue(users[i]);
            reads.addBindValue(day.toString(kDay));
            reads.addBindValue(day.addDays(1).toString(kDay));
            if (!reads.exec())
                return false;
            const bool came = reads.next();
            // Frees the result so the prepared query can be bound and run again for the next day.
            reads.finish();
            if (!came) {
                rows.append({users[i], day, cycle[i % 6]});
                ++found;
            }
        }
    }
    // The employee listed first on leave this week and the next.
    qint64 onLeave = users.last();
    // The first employee by name, or the last with reads if that query fails.
    if (q.exec(QStringLiteral("SELECT ID FROM USERS ORDER BY FIRST_NAME, SUR_NAME, LAST_NAME, ID LIMIT 1")) && q.next())
        onLeave = q.value(0).toLongLong();
    q.finish();
    // Monday of this week: on a Wednesday (dayOfWeek 3) that is two days back.
    const QDate monday = today.addDays(1 - today.dayOfWeek());
    // Twelve days from Monday cover this week and next; weekends drop out, leaving ten weekdays
    // with reason 1.
    for (int d = 0; d < 12; ++d)
        if (monday.addDays(d).dayOfWeek() <= 5)
            rows.append({onLeave, monday.addDays(d), 1});
    // Leave rows come after missed-day rows, and INSERT OR REPLACE lets the later row win a shared
    // day; a repeat run overwrites the same keys.
    return db.transaction([&] {
        QSqlQuery put(db.db());
        put.prepare(QStringLiteral("INSERT OR REPLACE INTO USER_STATUSES (ID_USER, DAY, ID_STATUS) VALUES (?, ?, ?)"));
        for (const auto& [user, day, status] : rows) {
            put.addBindValue(user);
            put.addBindValue(day.toString(kDay));
            put.addBindValue(status);
            if (!put.exec())
                return false;
        }
        return true;
    });
}

} // namespace Absences
