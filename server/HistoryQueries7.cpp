/*
 * Builds the answer bodies of the digital-input, temperature, zone-presence and remote-opening
 * reports. The period and controller ID are checked first, and std::nullopt comes back on a bad
 * one. Each report prepares its own SQL, run() binds the values in ? order, and each row or zone
 * becomes one JSON object closed by take(). A missing table or a failed statement gives an empty
 * or partial body, not nullopt. Times go into SQL in sortable form and come back in the shown
 * form.
 */
#include "HistoryQueries7.h"

#include "Database.h"
#include "wire/JsonValue.h"
#include "wire/JsonWriter.h"

#include <QDateTime>
#include <QHash>
#include <QLoggingCategory>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>
#include <utility>

Q_LOGGING_CATEGORY(lcServerQueries7, "quorvel.server.reports7")

namespace {

const QString kSortable = QStringLiteral("yyyy-MM-dd HH:mm:ss");
const QString kShown = QStringLiteral("dd.MM.yyyy HH:mm:ss");

// A request date: "dd.mm.yyyy", or a date-time of which the date counts.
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

// The period of DATE_FROM and DATE_TO as sortable times, both whole days
// included; the dates in either order.
std::optional<std::pair<QString, QString>> readPeriod(const JsonValue& qry)
{
    auto a = readDate(qry, "DATE_FROM");
    auto b = readDate(qry, "DATE_TO");
    if (!a || !b)
        return std::nullopt;
    if (*b < *a)
        std::swap(a, b);
    return std::pair{a->startOfDay().toString(kSortable), QDateTime(*b, QTime(23, 59, 59)).toString(kSortable)};
}

// ID_CONTROLLER: 0 for every controller, nothing for a negative or unreadable value.
std::optional<qint64> readController(const JsonValue& qry)
{
    const qint64 id = qry["ID_CONTROLLER"].toInt64(0, -1);
    if (id < 0)
        return std::nullopt;
    return id;
}

// Text that does not parse as kSortable gives an empty string.
QString shown(const QString& sortable)
{
    return QDateTime::fromString(sortable, kSortable).toString(kShown);
}

// A failed catalogue query counts as no table.
bool tableExists(TServerDatabase& db, const QString& name)
{
    QSqlQuery q(db.db());
    q.prepare(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?"));
    q.addBindValue(name);
    return q.exec() && q.next();
}

// Expects q already prepared by the caller. It binds the values in the order of the ? marks and
// executes, and a failure is logged and returned as false.
bool run(QSqlQuery& q, const QVariantList& values)
{
    for (const QVariant& v : values)
        q.addBindValue(v);
    if (!q.exec()) {
        qCWarning(lcServerQueries7) << "report not read:" << q.lastError().text();
        return false;
    }
    return true;
}

QByteArray take(TJsonWriter& w)
{
    w.endObject();
    return w.take();
}

} // namespace

namespace HistoryQueries7 {

// Counts input activations per controller and calendar day of the period and divides each count by
// DIVIDE_BY, which must be 1 to 10.
std::optional<QList<QByteArray>> InputCounts(TServerDatabase& db, const JsonValue& qry)
{
    const auto period = readPeriod(qry);
    const auto controller = readController(qry);
    const qint64 divideBy = qry["DIVIDE_BY"].toInt64(1, 0);
    if (!period || !controller || divideBy < 1 || divideBy > 10)
        return std::nullopt;
    QList<QByteArray> body;
    if (!db.historyTables())
        return body;
    // An input that became active: the row names it and its bit is set.
    QString sql = QStringLiteral(
        "SELECT ID_CONTROLLER, substr(TS, 1, 10) AS DAY,"
        " sum(READER = 1 AND (VALUE & 1) <> 0), sum(READER = 2 AND (VALUE & 2) <> 0),"
        " sum(READER = 3 AND (VALUE & 4) <> 0), sum(READER = 4 AND (VALUE & 8) <> 0)"
        " FROM HISTORY WHERE KIND = ? AND TS >= ? AND TS <= ?");
    // Each sum counts rows whose READER names input n and whose VALUE has bit n-1 set: a READER 3
    // row with VALUE 4 adds 1 to the third sum, one with VALUE 0 adds nothing. substr(TS, 1, 10)
    // cuts the yyyy-MM-dd day, so the rows group by calendar day.
    QVariantList values{int(THistoryKind::DigitalInput), period->first, period->second};
    if (*controller != 0) {
        sql += QStringLiteral(" AND ID_CONTROLLER = ?");
        values << *controller;
    }
    // A controller day without any input row gives no record.
    sql += QStringLiteral(" GROUP BY ID_CONTROLLER, DAY ORDER BY ID_CONTROLLER, DAY");
    QSqlQuery q(db.db());
    q.setForwardOnly(true);
    q.prepare(sql);
    if (!run(q, values))
        return body;
    while (q.next()) {
        const QDate day = QDate::fromString(q.value(1).toString(), QStringLiteral("yyyy-MM-dd"));
        TJsonWriter w(120);
        w.beginObject().field("ID", q.value(0).toLongLong()).field("DATE", day.toString(QStringLiteral("dd.MM.yyyy")));
        static const char* const kKeys[] = {"D1", "D2", "D3", "D4"};
        for (int i = 0; i < 4; ++i)
            w.field(kKeys[i], q.value(2 + i).toLongLong() / divideBy);
        body << take(w);
    }
    return body;
}

// Lists the temperature rows of the period, for every controller or the one named, ordered by
// time, controller and reader.
std::optional<QList<QByteArray>> Temperatures(TServerDatabase& db, const JsonValue& qry)
{
    const auto period = readPeriod(qry);
    const auto controller = readController(qry);
    if (!period || !controller)
        return std::nullopt;
    QList<QByteArray> body;
    if (!db.historyTables())
        return body;
    QString sql = QStringLiteral(
        "SELECT h.TS, h.VALUE, h.ID_CONTROLLER, h.READER, ifnull(c.DESCRIPTION, '')"
        " FROM HISTORY h LEFT JOIN CONTROLLERS c ON c.ID = h.ID_CONTROLLER"
        " WHERE h.KIND = ? AND h.TS >= ? AND h.TS <= ?");
    QVariantList values{int(THistoryKind::Temperature), period->first, period->second};
    if (*controller != 0) {
        sql += QStringLiteral(" AND h.ID_CONTROLLER = ?");
        values << *controller;
    }
    sql += QStringLiteral(" ORDER BY h.TS, h.ID_CONTROLLER, h.READER");
    QSqlQuery q(db.db());
    q.setForwardOnly(true);
    q.prepare(sql);
    if (!run(q, values))
        return body;
    while (q.next()) {
        QString name = q.value(4).toString();
        // Readings from reader 2 get " - 2" after the controller name; when the controller row is
        // missing, the name starts empty.
        if (q.value(3).toInt() == 2)
            name += QStringLiteral(" - 2");
        TJsonWriter w(160);
        w.beginObject()
            .field("DATE_TIME_", shown(q.value(0).toString()))
            .field("TEMPERATURE", q.value(1).toLongLong())
            .field("CONTROLLER", name)
            .field("ID_CONTROLLER", q.value(2).toLongLong());
        body << take(w);
    }
    return body;
}

// Lists every zone with its controllers and the holders whose last allowed card read was an
// entrance at one of them. Without ZONES the answer is empty; without history tables the zones
// come with empty USERS arrays.
QList<QByteArray> ZonePresence(TServerDatabase& db)
{
    QList<QByteArray> body;
    if (!tableExists(db, QStringLiteral("ZONES")))
        return body;

    // Each card holder's last allowed read, when it was an entrance.
    struct TPresent {
        qint64 id, card, controller;
        QString first, middle, last, screen, department, time;
    };
    QList<TPresent> present;
    if (db.historyTables()) {
        QSqlQuery q(db.db());
        q.setForwardOnly(true);
        // The highest history ID among a holder's allowed reads counts as the last read. The
        // ordering by screen name and then ID is the order in which each zone's USERS array lists
        // them.
        q.prepare(QStringLiteral(
            "SELECT u.ID, u.CARD, h.ID_CONTROLLER, u.FIRST_NAME, u.SUR_NAME, u.LAST_NAME, u.MANDATORY_INFO,"
            " ifnull(d.DEPT_NAME, ''), h.TS, h.DIRECTION"
            " FROM (SELECT ID_USER, max(ID) AS LAST FROM HISTORY WHERE KIND = ? AND CARDSTATE = 1 AND ID_USER <> 0"
            " GROUP BY ID_USER) l"
            " JOIN HISTORY h ON h.ID = l.LAST JOIN USERS u ON u.ID = l.ID_USER"
            " LEFT JOIN DEPARTMENTS d ON d.ID_DEPARTMENT = u.ID_DEPARTMENT"
            " ORDER BY u.MANDATORY_INFO, u.ID"));
        if (run(q, {int(THistoryKind::CardRead)}))
            while (q.next()) {
                if (q.value(9).toInt() == 0)
                    continue; // went out
                present << TPresent{q.value(0).toLongLong(), q.value(1).toLongLong(), q.value(2).toLongLong(),
                                    q.value(3).toString(),   q.value(4).toString(),   q.value(5).toString(),
                                    q.value(6).toString(),   q.value(7).toString(),   shown(q.value(8).toString())};
            }
    }

    QSqlQuery zones(db.db());
    zones.prepare(QStringLiteral("SELECT ID_ZONE, DESCRIPTION FROM ZONES ORDER BY ID_ZONE"));
    if (!run(zones, {}))
        return body;
    while (zones.next()) {
        const qint64 zone = zones.value(0).toLongLong();
        TJsonWriter w(512);
        w.beginObject().field("ID_ZONE", zone).field("ID_ZONE_NAME", zones.value(1).toString());
        // One controller query runs per zone, and its IDs feed the USERS filter below, so when it
        // fails both arrays stay empty.
        QSqlQuery c(db.db());
        c.prepare(QStringLiteral("SELECT c.ID, c.IP, c.PORT, c.DESCRIPTION FROM ZONE_CONTROLLERS z"
                                 " JOIN CONTROLLERS c ON c.ID = z.ID_CONTROLLER WHERE z.ID_ZONE = ? ORDER BY c.ID"));
        QList<qint64> members;
        w.key("CONTROLLERS").beginArray();
        if (run(c, {zone}))
            while (c.next()) {
                members << c.value(0).toLongLong();
                w.beginObject()
                    .field("ID", c.value(0).toLongLong())
                    .field("IP", c.value(1).toString())
                    .field("PORT", c.value(2).toLongLong())
                    .field("DESCRIPTION", c.value(3).toString())
                    .endObject();
            }
        w.endArray();
        w.key("USERS").beginArray();
        for (const TPresent& p : std::as_const(present)) {
            // A holder appears in every zone that contains the controller of their last entrance,
            // so a controller shared by two zones lists them in both.
            if (!members.contains(p.controller))
                continue;
            w.beginObject()
                .field("ID", p.id)
                .field("FIRST_NAME", p.first)
                .field("SUR_NAME", p.middle)
                .field("LAST_NAME", p.last)
                .field("MANDATORY_INFO", p.screen)
                .field("CARD", p.card)
                .field("DEPT_NAME", p.department)
                .field("TIME", p.time)
                .endObject();
        }
        w.endArray();
        body << take(w);
    }
    return body;
}

// Lists the REMOTE_OPENINGS rows of the period, ordered by time then ID; an opening whose operator
// row is missing shows "---" as USERNAME.
std::optional<QList<QByteArray>> RemoteOpenings(TServerDatabase& db, const JsonValue& qry)
{
    const auto period = readPeriod(qry);
    if (!period)
        return std::nullopt;
    QList<QByteArray> body;
    if (!tableExists(db, QStringLiteral("REMOTE_OPENINGS")))
        return body;
    // Times are stored as shown ("dd.mm.yyyy hh:nn:ss"); compared in sortable form.
    const QString sortable =
        QStringLiteral("substr(r.DATE_TIME, 7, 4) || '-' || substr(r.DATE_TIME, 4, 2) || '-' ||"
                       " substr(r.DATE_TIME, 1, 2) || substr(r.DATE_TIME, 11)");
    QSqlQuery q(db.db());
    q.setForwardOnly(true);
    // arg fills every %1 with the rebuilt text, so "05.03.2024 13:00:00" is compared as
    // "2024-03-05 13:00:00" against the bound period bounds.
    q.prepare(QStringLiteral("SELECT r.ID, r.DATE_TIME, r.ID_CONTROLLER, r.RELAY, ifnull(o.USERNAME, '---')"
                             " FROM REMOTE_OPENINGS r LEFT JOIN OPERATORS o ON o.ID = r.ID_ADMIN"
                             " WHERE %1 >= ? AND %1 <= ? ORDER BY %1, r.ID")
                  .arg(sortable));
    if (!run(q, {period->first, period->second}))
        return body;
    while (q.next()) {
        TJsonWriter w(160);
        w.beginObject()
            .field("ID", q.value(0).toLongLong())
            .field("USERNAME", q.value(4).toString())
            .field("DATE_TIME_", q.value(1).toString())
            .field("ID_CONTROLLER", q.value(2).toLongLong())
            .field("RELAY", q.value(3).toLongLong());
        body << take(w);
    }
    return body;
}

} // namespace HistoryQueries7
