/*
 * Builds the server's pass-history reports from card events, keeps the free-text reasons attached
 * to exits, and fills the history with generated demo events. Each report reads its request into a
 * TFilter, pulls the matching allowed card reads through passes(), walks them holder by holder to
 * pair entrances with exits, and writes each record with TJsonWriter. Chronological and
 * LeaveReasons return one JSON object per record, Subscriptions one object holding two arrays, and
 * nullopt means the request values could not be read. Stored times use kSortable, so string
 * comparison is time order, while requests and answers use kShown. MakeDemo generates a span of
 * days ending now, sorts and inserts the events, then attaches reasons to some exits by the IDs
 * the inserts are expected to get.
 */
#include "History.h"

#include "Database.h"
#include "wire/JsonValue.h"
#include "wire/JsonWriter.h"

#include <QHash>
#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QTime>
#include <algorithm>

Q_LOGGING_CATEGORY(lcServerHistory, "quorvel.server.history")

namespace {

// Fixed width with the largest unit first, so comparing two such texts as strings orders them by
// time; the SQL bounds in passes() and the per-day test in LeaveReasons rely on this.
const QString kSortable = QStringLiteral("yyyy-MM-dd HH:mm:ss");
const QString kShown = QStringLiteral("dd.MM.yyyy HH:mm:ss");
// Written as CARDSTATE of the demo's allowed reads; passes() selects CARDSTATE = 1, so the two
// must stay equal.
constexpr int kAllowed = 1;

// --- Request values ---------------------------------------------------------------------

std::optional<QDate> readDate(const JsonValue& qry, const char* key)
{
    // A bare day is tried first, then a full shown date-time whose time is dropped; anything else,
    // an empty or missing key included, gives nullopt.
    const QString t = qry[key].text().trimmed();
    QDate d = QDate::fromString(t, QStringLiteral("dd.MM.yyyy"));
    if (!d.isValid())
        d = QDateTime::fromString(t, kShown).date();
    if (!d.isValid())
        return std::nullopt;
    return d;
}

std::optional<QDateTime> readDateTime(const JsonValue& qry, const char* key)
{
    const QString t = qry[key].text().trimmed();
    // Seconds are optional: "dd.MM.yyyy HH:mm" is tried when the full form fails, and the seconds
    // then read as zero.
    QDateTime d = QDateTime::fromString(t, kShown);
    if (!d.isValid())
        d = QDateTime::fromString(t, QStringLiteral("dd.MM.yyyy HH:mm"));
    if (!d.isValid())
        return std::nullopt;
    return d;
}

// The controller IDs of "1,4,7" (empty set: every controller, also for "0"
// and ""); nothing for a text that is not such a list.
std::optional<QSet<qint64>> readControllers(const JsonValue& qry)
{
    QSet<qint64> ids;
    // Examples: "1,4," gives {1,4}; "0" and "" give the empty set (all controllers); "1,,4" and
    // "-3" give nullopt, because only the last part may be empty.
    const QStringList parts = qry["ID_CONTROLLER"].text().split(QLatin1Char(','));
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString p = parts.at(i).trimmed();
        if (p.isEmpty() && (i == parts.size() - 1))
            continue; // "" or a trailing comma
        bool ok = false;
        const qint64 id = p.toLongLong(&ok);
        if (!ok || id < 0)
            return std::nullopt;
        if (id != 0)
            ids.insert(id);
    }
    return ids;
}

// A zero in user, department or jobPosition leaves that field unrestricted; orderBy 2 sorts by
// MANDATORY_INFO, any other value by the names.
struct TFilter {
    qint64 user = 0, department = 0, jobPosition = 0;
    QSet<qint64> controllers; // empty: all
    QString from, to;         // sortable times, both ends included
    int orderBy = 1;
};

std::optional<TFilter> readFilter(const JsonValue& qry, bool withTimes)
{
    TFilter f;
    f.user = qry["ID_USER"].toInt64(0, -1);
    f.department = qry["ID_DEPARTMENT"].toInt64(0, -1);
    f.jobPosition = qry["ID_JOB_POSITION"].toInt64(0, -1);
    f.orderBy = int(qry["ORDER_BY"].toInt64(1, 1));
    const auto controllers = readControllers(qry);
    // A negative ID or an unreadable controller list rejects the whole filter, and the report then
    // answers nullopt.
    if (f.user < 0 || f.department < 0 || f.jobPosition < 0 || !controllers)
        return std::nullopt;
    f.controllers = *controllers;
    if (withTimes) {
        const auto a = readDateTime(qry, "DATE_FROM");
        const auto b = readDateTime(qry, "DATE_TO");
        if (!a || !b)
            return std::nullopt;
        f.from = a->toString(kSortable);
        f.to = b->toString(kSortable);
    } else {
        const auto a = readDate(qry, "DATE_FROM");
        const auto b = readDate(qry, "DATE_TO");
        if (!a || !b)
            return std::nullopt;
        // Date-only bounds widen to whole days: DATE_FROM becomes that day at 00:00:00 and DATE_TO
        // that day at 23:59:59, both inclusive.
        f.from = a->startOfDay().toString(kSortable);
        f.to = QDateTime(*b, QTime(23, 59, 59)).toString(kSortable);
    }
    return f;
}

// --- Reading the passes ---------------------------------------------------------------

struct TControllerInfo {
    QString description, ip;
    QString readers[4];
};

// A failed query gives an empty map, so reports still come out, with blank controller and reader
// texts.
QHash<qint64, TControllerInfo> controllers(TServerDatabase& db)
{
    QHash<qint64, TControllerInfo> all;
    QSqlQuery q(db.db());
    if (!q.exec(QStringLiteral("SELECT ID, DESCRIPTION, IP, RFID_1_DESCRIPTION, RFID_2_DESCRIPTION,"
                               " RFID_3_DESCRIPTION, RFID_4_DESCRIPTION FROM CONTROLLERS")))
        return all;
    while (q.next()) {
        TControllerInfo c;
        c.description = q.value(1).toString();
        c.ip = q.value(2).toString();
        for (int i = 0; i < 4; ++i)
            c.readers[i] = q.value(3 + i).toString();
        all.insert(q.value(0).toLongLong(), c);
    }
    return all;
}

// Reports treat a nonzero direction as an entrance and zero as an exit; reader 1 to 4 picks one of
// the controller's reader descriptions.
struct TPass {
    qint64 id = 0;
    QString ts; // sortable
    qint64 controller = 0, user = 0, card = 0;
    int reader = 0, direction = 0, hand = 0;
    QString first, middle, last, screen;
    QString reason;
};

// The allowed card reads of the filter, by card holder in the report's order, each holder's in time order.
QList<TPass> passes(TServerDatabase& db, const TFilter& f, bool subscribersOnly, bool withReasons)
{
    QList<TPass> out;
    // Without history tables every report built on this list has an empty body.
    if (!db.historyTables())
        return out;
    // KIND = 1 selects card reads and CARDSTATE = 1 only the allowed ones; both time bounds are
    // inclusive string comparisons on kSortable texts.
    QString sql = QStringLiteral(
        "SELECT h.ID, h.TS, h.ID_CONTROLLER, h.ID_USER, h.CARD, h.READER, h.DIRECTION, h.HAND,"
        " u.FIRST_NAME, u.SUR_NAME, u.LAST_NAME, u.MANDATORY_INFO%1"
        " FROM HISTORY h JOIN USERS u ON u.ID = h.ID_USER%2"
        " WHERE h.KIND = 1 AND h.CARDSTATE = 1 AND h.TS >= ? AND h.TS <= ?");
    // With reasons the query gets a thirteenth column and a LEFT JOIN, so exits without a stored
    // reason still appear, with an empty reason.
    sql = sql.arg(withReasons ? QStringLiteral(", r.REASON") : QString(),
                  withReasons ? QStringLiteral(" LEFT JOIN LEAVE_REASONS r ON r.ID_LOG = h.ID") : QString());
    QVariantList values{f.from, f.to};
    if (f.user != 0) {
        sql += QStringLiteral(" AND h.ID_USER = ?");
        values << f.user;
    }
    if (f.department != 0) {
        sql += QStringLiteral(" AND u.ID_DEPARTMENT = ?");
        values << f.department;
    }
    if (f.jobPosition != 0) {
        sql += QStringLiteral(" AND u.ID_JOB_POSITION = ?");
        values << f.jobPosition;
    }
    if (subscribersOnly)
        sql += QStringLiteral(" AND u.ABONAMENT_ENABLED = 1");
    // Both orders end with h.ID_USER, h.TS, h.ID, so one holder's rows stay together even when two
    // holders share a name, and reads of the same second keep insert order; the pairing loops
    // depend on this.
    sql += f.orderBy == 2 ? QStringLiteral(" ORDER BY u.MANDATORY_INFO, h.ID_USER, h.TS, h.ID")
                          : QStringLiteral(" ORDER BY u.FIRST_NAME, u.SUR_NAME, u.LAST_NAME, u.MANDATORY_INFO,"
                                           " h.ID_USER, h.TS, h.ID");
    QSqlQuery q(db.db());
    q.setForwardOnly(true);
    q.prepare(sql);
    for (const QVariant& v : values)
        q.addBindValue(v);
    if (!q.exec()) {
        qCWarning(lcServerHistory) << "history not read:" << q.lastError().text();
        return out;
    }
    while (q.next()) {
        TPass p;
        p.controller = q.value(2).toLongLong();
        // The controller filter is applied here rather than in SQL; rows of other controllers are
        // skipped before their other fields are read.
        if (!f.controllers.isEmpty() && !f.controllers.contains(p.controller))
            continue;
        p.id = q.value(0).toLongLong();
        p.ts = q.value(1).toString();
        p.user = q.value(3).toLongLong();
        p.card = q.value(4).toLongLong();
        p.reader = q.value(5).toInt();
        p.direction = q.value(6).toInt();
        p.hand = q.value(7).toInt();
        p.first = q.value(8).toString();
        p.middle = q.value(9).toString();
        p.last = q.value(10).toString();
        p.screen = q.value(11).toString();
        if (withReasons)
            p.reason = q.value(12).toString();
        out << p;
    }
    return out;
}

QString fullName(const TPass& p)
{
    // Gives "first middle last (screen)"; empty name parts leave double spaces.
    return p.first + QLatin1Char(' ') + p.middle + QLatin1Char(' ') + p.last + QStringLiteral(" (") + p.screen +
           QLatin1Char(')');
}

QString shown(const QString& sortable)
{
    return QDateTime::fromString(sortable, kSortable).toString(kShown);
}

// "Controller - reader" as the report shows where a pass was made.
QString readerText(const QHash<qint64, TControllerInfo>& ctrls, const TPass& p)
{
    const auto it = ctrls.constFind(p.controller);
    if (it == ctrls.cend())
        return QString();
    // A reader outside 1 to 4, or one without a description, leaves only the controller's
    // description; an unknown controller gives an empty text.
    const QString reader = p.reader >= 1 && p.reader <= 4 ? it->readers[p.reader - 1] : QString();
    return reader.isEmpty() ? it->description : it->description + QStringLiteral(" - ") + reader;
}

qint64 minutesBetween(const QString& a, const QString& b)
{
    const QDateTime x = QDateTime::fromString(a, kSortable);
    const QDateTime y = QDateTime::fromString(b, kSortable);
    // Whole minutes, truncated: 119 seconds gives 1; an out earlier than its in gives 0 rather
    // than a negative value.
    return qMax<qint64>(0, x.secsTo(y) / 60);
}

QString hoursMinutes(qint64 minutes)
{
    // Hours are not wrapped at a day: 125 gives "2:05" and 1500 gives "25:00".
    return QStringLiteral("%1:%2").arg(minutes / 60).arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

// One pass pair with the keys of TQueryChronological; in or out may be null.
void writePair(TJsonWriter& w, const QHash<qint64, TControllerInfo>& ctrls, const TPass& any, const TPass* in,
               const TPass* out)
{
    // Minutes exist only for a full pair; a one-sided record shows "-" in HOUR_MINS and 0 in
    // TOTAL_TIME_MINS.
    const qint64 minutes = in && out ? minutesBetween(in->ts, out->ts) : 0;
    w.field("UNAME", fullName(any));
    w.field("HAND_LOG_IN", in ? in->hand : 0);
    w.field("HAND_LOG_OUT", out ? out->hand : 0);
    w.field("RFID_IN", in ? readerText(ctrls, *in) : QString());
    w.field("DATE_TIME_IN", in ? shown(in->ts) : QStringLiteral("-"));
    // An unknown controller ID yields a default TControllerInfo, so the description is empty.
    w.field("CONTROLLER_IN", in ? ctrls.value(in->controller).description : QString());
    w.field("RFID_OUT", out ? readerText(ctrls, *out) : QString());
    w.field("DATE_TIME_OUT", out ? shown(out->ts) : QStringLiteral("-"));
    w.field("CONTROLLER_OUT", out ? ctrls.value(out->controller).description : QString());
    w.field("HOUR_MINS", in && out ? hoursMinutes(minutes) : QStringLiteral("-"));
    w.field("ID_CARD", any.card);
    w.field("TOTAL_TIME_MINS", minutes);
}

// Working time of a day: the first shift's hours less its rest, Monday to Friday.
struct TWorkHours {
    // Without a readable schedule the day is 08:00 to 17:00 with no rest.
    QTime start{8, 0}, end{17, 0}, restStart, restEnd;
    bool contains(const QDateTime& t) const
    {
        // dayOfWeek gives 6 and 7 for the weekend, so those days never count as working time.
        if (t.date().dayOfWeek() > 5)
            return false;
        const QTime tt = t.time();
        if (tt < start || tt >= end)
            return false;
        // The rest is excluded only when both of its ends are valid; with a rest of 12:00 to
        // 13:00, 12:59 is outside work and 13:00 inside, as start and rest end are inclusive and
        // end and rest start exclusive.
        return !(restStart.isValid() && restEnd.isValid() && tt >= restStart && tt < restEnd);
    }
};

// Only the first schedule by ID is used; a failed query or no row keeps the defaults.
TWorkHours workHours(TServerDatabase& db)
{
    TWorkHours h;
    QSqlQuery q(db.db());
    if (q.exec(QStringLiteral("SELECT STARTTIME, ENDTIME, REST_START, REST_END FROM SCHEDULES ORDER BY ID LIMIT 1")) &&
        q.next()) {
        const QTime s = QTime::fromString(q.value(0).toString(), QStringLiteral("HH:mm:ss"));
        const QTime e = QTime::fromString(q.value(1).toString(), QStringLiteral("HH:mm:ss"));
        // A start not before the end, a shift across midnight for example, is ignored and the
        // defaults stay, rest included.
        if (s.isValid() && e.isValid() && s < e) {
            h.start = s;
            h.end = e;
            h.restStart = QTime::fromString(q.value(2).toString(), QStringLiteral("HH:mm:ss"));
            h.restEnd = QTime::fromString(q.value(3).toString(), QStringLiteral("HH:mm:ss"));
        }
    }
    return h;
}

// Closes the one object the caller began; every caller must leave exactly that object open.
QByteArray take(TJsonWriter& w)
{
    w.endObject();
    return w.take();
}

// --- Demo history ------------------------------------------------------------------------

struct TDemoUser {
    qint64 id, card;
    bool plate;
    int door;     // controller used every day
    int shift;    // 0 day, 1 early
};

QString at(const QDate& d, int minuteOfDay, int second)
{
    // The offset is added to midnight, so a minute past 24 hours would roll into the next day.
    return QDateTime(d, QTime(0, 0)).addSecs(qint64(minuteOfDay) * 60 + second).toString(kShown);
}

} // namespace

namespace History {

// An entrance opens a pair and the holder's next exit closes it; an exit with nothing open becomes
// an out-only record, and an entrance not followed by an exit becomes an in-only record.
std::optional<QList<QByteArray>> Chronological(TServerDatabase& db, const JsonValue& qry)
{
    const auto f = readFilter(qry, false);
    if (!f)
        return std::nullopt;
    const auto ctrls = controllers(db);
    const QList<TPass> all = passes(db, *f, false, false);
    QList<QByteArray> body;
    // Sized for one record per in/out pair.
    body.reserve(all.size() / 2 + 1);
    // Points into all, which does not change during the loop, so the pointer stays valid.
    const TPass* open = nullptr;
    auto add = [&](const TPass& any, const TPass* in, const TPass* out) {
        TJsonWriter w(400);
        w.beginObject();
        writePair(w, ctrls, any, in, out);
        body << take(w);
    };
    for (qsizetype i = 0; i < all.size(); ++i) {
        const TPass& p = all.at(i);
        // A pair never spans two holders: the open entrance of the previous holder is written
        // alone.
        if (open && open->user != p.user) {
            add(*open, open, nullptr);
            open = nullptr;
        }
        // Two entrances in a row: the first is written alone and the second opens. Trace: in
        // 08:00, in 09:00, out 17:00 gives (08:00, -) and (09:00, 17:00).
        if (p.direction != 0) {
            if (open)
                add(*open, open, nullptr);
            open = &p;
        } else {
            add(p, open, &p);
            open = nullptr;
        }
    }
    if (open)
        add(*open, open, nullptr);
    return body;
}

// An exit opens an absence that the same holder's next entrance on the same day closes; returned
// absences are always written, unreturned ones only when the exit fell in working time.
std::optional<QList<QByteArray>> LeaveReasons(TServerDatabase& db, const JsonValue& qry)
{
    const auto f = readFilter(qry, true);
    if (!f)
        return std::nullopt;
    const auto ctrls = controllers(db);
    const TWorkHours hours = workHours(db);
    const QList<TPass> all = passes(db, *f, false, true);
    QList<QByteArray> body;
    const TPass* left = nullptr;
    auto add = [&](const TPass& exit, const TPass* back) {
        // Working time is judged at the exit, not at the return.
        const bool inWork = hours.contains(QDateTime::fromString(exit.ts, kSortable));
        if (!back && !inWork)
            return; // gone home
        TJsonWriter w(400);
        w.beginObject();
        // An absence starts with the exit: it fills the record's first pair.
        writePair(w, ctrls, exit, &exit, back);
        w.field("REASON", exit.reason);
        w.field("IN_WORKTIME", inWork ? 1 : 0);
        w.field("ID_LOG", exit.id);
        body << take(w);
    };
    for (const TPass& p : all) {
        // The first ten characters of a kSortable time are the date, so an absence never runs past
        // midnight or across holders.
        if (left && (left->user != p.user || left->ts.left(10) != p.ts.left(10))) {
            add(*left, nullptr);
            left = nullptr;
        }
        if (p.direction == 0) {
            if (left)
                add(*left, nullptr);
            left = &p;
        } else if (left) {
            add(*left, &p);
            left = nullptr;
        }
    }
    if (left)
        add(*left, nullptr);
    return body;
}

// COMMON counts each holder's entrances once per holder; DETAILS lists every entrance with its
// controller, IP and reader.
std::optional<QList<QByteArray>> Subscriptions(TServerDatabase& db, const JsonValue& qry)
{
    const auto f = readFilter(qry, false);
    if (!f)
        return std::nullopt;
    const auto ctrls = controllers(db);
    // Only holders with ABONAMENT_ENABLED = 1 are read.
    const QList<TPass> all = passes(db, *f, true, false);
    // The buffer is a size guess of about 200 bytes per pass.
    TJsonWriter w(64 + all.size() * 200);
    w.beginObject();
    auto names = [&w](const TPass& p) {
        w.field("LAST_NAME", p.last).field("MANDATORY_INFO", p.screen).field("SUR_NAME", p.middle);
    };
    // Entrances count as uses of the subscription.
    w.key("COMMON").beginArray();
    // Walks runs of consecutive rows with one holder; i jumps to j, the first row of the next
    // holder, so each row is visited once.
    for (qsizetype i = 0; i < all.size();) {
        qsizetype j = i;
        int count = 0;
        for (; j < all.size() && all.at(j).user == all.at(i).user; ++j)
            count += all.at(j).direction != 0;
        // A holder whose filtered rows are all exits is left out of COMMON.
        if (count > 0) {
            w.beginObject();
            names(all.at(i));
            w.field("FIRST_NAME", all.at(i).first).field("COUNT", count).endObject();
        }
        i = j;
    }
    w.endArray();
    w.key("DETAILS").beginArray();
    for (const TPass& p : all) {
        if (p.direction == 0)
            continue;
        const TControllerInfo c = ctrls.value(p.controller);
        w.beginObject();
        names(p);
        // Only the reader's description, unlike readerText, which prefixes the controller.
        w.field("RFID", p.reader >= 1 && p.reader <= 4 ? c.readers[p.reader - 1] : QString());
        w.field("FIRST_NAME", p.first).field("IP", c.ip).field("DATE_TIME_", shown(p.ts)).field("DESCR", c.description);
        w.endObject();
    }
    w.endArray();
    return QList<QByteArray>{take(w)};
}

// Distinct stored reasons, the most recently changed first and ties by text, at most 50, each as
// its own object.
QList<QByteArray> KnownReasons(TServerDatabase& db)
{
    QList<QByteArray> body;
    if (!db.historyTables())
        return body;
    QSqlQuery q(db.db());
    if (!q.exec(QStringLiteral("SELECT REASON FROM LEAVE_REASONS GROUP BY REASON ORDER BY max(CHANGED) DESC,"
                               " REASON LIMIT 50")))
        return body;
    while (q.next()) {
        TJsonWriter w;
        w.beginObject().field("REASON", q.value(0).toString());
        body << take(w);
    }
    return body;
}

// Returns false for a missing or non-positive ID, no history tables, an ID that is not an exit
// card event, or a failed write.
bool SetReason(TServerDatabase& db, const JsonValue& qry)
{
    const qint64 id = qry["ID_LOG"].toInt64(0, 0);
    // The reason is trimmed and cut to kMaxReasonLength; an empty result means delete.
    const QString reason = qry["REASON"].text().trimmed().left(kMaxReasonLength);
    if (id <= 0 || !db.historyTables())
        return false;
    QSqlQuery check(db.db());
    // Only exits (DIRECTION = 0) of card reads (KIND = 1) may carry a reason, matching the rows
    // LeaveReasons reports.
    check.prepare(QStringLiteral("SELECT 1 FROM HISTORY WHERE ID = ? AND KIND = 1 AND DIRECTION = 0"));
    check.addBindValue(id);
    if (!check.exec() || !check.next())
        return false;
    QSqlQuery q(db.db());
    if (reason.isEmpty()) {
        q.prepare(QStringLiteral("DELETE FROM LEAVE_REASONS WHERE ID_LOG = ?"));
        q.addBindValue(id);
    } else {
        // CHANGED is stamped with the current time, which KnownReasons orders by.
        q.prepare(QStringLiteral("INSERT OR REPLACE INTO LEAVE_REASONS (ID_LOG, REASON, CHANGED) VALUES (?, ?, ?)"));
        q.addBindValue(id);
        q.addBindValue(reason);
        q.addBindValue(QDateTime::currentDateTime().toString(kSortable));
    }
    return q.exec();
}

bool MakeDemo(TServerDatabase& db, int days, const QDateTime& now, quint32 seed)
{
    // A non-positive span writes nothing and counts as success, as does a database with no
    // controllers.
    if (days <= 0)
        return true;
    if (!db.historyTables())
        return false;
    // A fixed seed gives the same events for the same users, controllers and now.
    QRandomGenerator rnd(seed);
    // bounded(100) gives 0 to 99, so chance(p) is true in about p percent of calls; between is
    // inclusive at both ends.
    auto chance = [&rnd](int percent) { return int(rnd.bounded(100)) < percent; };
    auto between = [&rnd](int a, int b) { return a + int(rnd.bounded(b - a + 1)); };

    const auto briefs = db.controllerBriefs();
    if (briefs.isEmpty())
        return true;
    // Doors people use every day: every controller but the parking and the server room when there are such.
    QList<int> doors, thermometers, inputs;
    int parking = 0;
    // If several descriptions name a parking, the last such controller is used; thermometer and
    // input lists ignore this split.
    for (const auto& c : briefs) {
        const QString d = c.description.toLower();
        if (d.contains(QStringLiteral("паркинг")))
            parking = int(c.id);
        else if (!d.contains(QStringLiteral("сървър")))
            doors << int(c.id);
        if (c.thermometers)
            thermometers << int(c.id);
        if (c.digitalInputs)
            inputs << int(c.id);
    }
    if (doors.isEmpty())
        doors << int(briefs.first().id);

    QList<TDemoUser> users;
    {
        QSqlQuery q(db.db());
        // Only enabled users with a card take part; a failed query returns false before anything
        // is written.
        if (!q.exec(QStringLiteral("SELECT ID, CARD, LICENSE_PLATE FROM USERS WHERE ENABLED = 1 AND CARD <> 0 ORDER BY ID")))
            return false;
        while (q.next()) {
            TDemoUser u;
            u.id = q.value(0).toLongLong();
            u.card = q.value(1).toLongLong();
            u.plate = !q.value(2).toString().isEmpty();
            // Most people use the main entrance.
            u.door = chance(60) ? doors.first() : doors.at(int(rnd.bounded(int(doors.size()))));
            u.shift = chance(12) ? 1 : 0;
            users << u;
        }
    }

    QList<TEventRow> rows;
    QList<std::pair<qint64, QString>> reasons; // index in rows of an exit, its reason
    const QStringList kReasons{QStringLiteral("Лекар"), QStringLiteral("Служебна задача"), QStringLiteral("Лични причини"),
                               QStringLiteral("Банка"), QStringLiteral("Среща с клиент"), QStringLiteral("Куриер")};
    // Entrances use reader 1 and direction 1, exits reader 2 and direction 0, each at a random
    // second of the given minute.
    auto pass = [&](const QDate& d, int minute, const TDemoUser& u, int controller, bool in, bool hand = false) {
        TEventRow r;
        r.time = at(d, minute, between(0, 59));
        r.controller = controller;
        r.user = u.id;
        r.card = u.card;
        r.reader = in ? 1 : 2;
        r.direction = in ? 1 : 0;
        r.cardState = kAllowed;
        r.hand = hand ? 1 : 0;
        rows << r;
    };
    const QDate today = now.date();
    // Runs from days back up to today inclusive, so days + 1 days are generated.
    for (int back = days; back >= 0; --back) {
        const QDate d = today.addDays(-back);
        const bool weekend = d.dayOfWeek() > 5;
        for (const TDemoUser& u : users) {
            if (!chance(weekend ? 4 : 92))
                continue;
            // Early shift arrives 05:40 to 06:10 and leaves 14:00 to 14:30; the day shift arrives
            // 07:30 to 08:50 and leaves 16:55 to 18:30.
            const int arrive = u.shift == 1 ? between(5 * 60 + 40, 6 * 60 + 10) : between(7 * 60 + 30, 8 * 60 + 50);
            const int leave = u.shift == 1 ? between(14 * 60, 14 * 60 + 30) : between(16 * 60 + 55, 18 * 60 + 30);
            // Plate holders pass the parking 2 to 6 minutes before arriving and after leaving.
            if (u.plate && parking)
                pass(d, arrive - between(2, 6), u, parking, true);
            pass(d, arrive, u, u.door, true, chance(2));
            // The lunch exit is 12:00 to 12:20 with a return 25 to 55 minutes later, for the day
            // shift only.
            if (u.shift == 0 && chance(40)) {
                const int out = between(12 * 60, 12 * 60 + 20);
                pass(d, out, u, u.door, false);
                pass(d, out + between(25, 55), u, u.door, true);
            }
            if (chance(9)) {
                // An errand in working time, sometimes with its reason typed.
                const int out = u.shift == 1 ? between(9 * 60, 12 * 60) : between(9 * 60 + 30, 15 * 60 + 30);
                pass(d, out, u, u.door, false);
                if (chance(35))
                    reasons.append({rows.size() - 1, kReasons.at(int(rnd.bounded(int(kReasons.size()))))});
                pass(d, out + between(15, 95), u, u.door, true);
            }
            if (chance(97)) // a few forget to read their card on the way out
                pass(d, leave, u, u.door, false, chance(2));
            if (u.plate && parking)
                pass(d, leave + between(2, 6), u, parking, false);
            if (chance(1)) {
                // A refused read: the card at a door it has no right to.
                TEventRow r;
                r.time = at(d, between(9 * 60, 16 * 60), between(0, 59));
                // The last controller in the brief list receives the refused reads.
                r.controller = briefs.last().id;
                r.user = u.id;
                r.card = u.card;
                r.reader = 1;
                r.direction = 1;
                r.cardState = 17;
                rows << r;
            }
        }
        // Unknown cards.
        for (int i = int(rnd.bounded(6)); i > 0; --i) {
            TEventRow r;
            r.time = at(d, between(6 * 60, 21 * 60), between(0, 59));
            r.controller = briefs.at(int(rnd.bounded(int(briefs.size())))).id;
            // Unknown cards are numbered 20000000 to 20999999, zero to five of them a day.
            r.card = 20000000 + qint64(rnd.bounded(1000000));
            r.reader = 1;
            r.direction = 1;
            r.cardState = 16;
            rows << r;
        }
        // Thermometers every half hour, following the day.
        for (int c : thermometers)
            for (int m = 0; m < 24 * 60; m += 30) {
                TEventRow r;
                r.kind = THistoryKind::Temperature;
                r.time = at(d, m, 0);
                r.controller = c;
                r.reader = 1;
                const double dayCurve = (m >= 7 * 60 && m < 19 * 60) ? 250 : 0;
                // Example: controller 2 at 10:00 gives 1900 + 250 + 80 plus -60 to 60, so 2170 to
                // 2290; at night the 250 is missing.
                r.value = 1900 + qint64(dayCurve) + c * 40 + between(-60, 60);
                rows << r;
            }
        // Door sensors: open and closed again during the day.
        for (int c : inputs)
            for (int i = weekend ? 2 : between(15, 30); i > 0; --i) {
                const int m = between(6 * 60, 20 * 60);
                for (int open = 1; open >= 0; --open) {
                    TEventRow r;
                    r.kind = THistoryKind::DigitalInput;
                    // Value 1 at the chosen minute, then value 0 one minute later at second 5 to
                    // 50, so the close always follows the open.
                    r.time = at(d, m + (open ? 0 : 1), open ? 0 : between(5, 50));
                    r.controller = c;
                    r.reader = 1;
                    r.value = open;
                    rows << r;
                }
            }
        // A link lost now and then, back after a while.
        if (chance(15)) {
            const int c = int(briefs.at(int(rnd.bounded(int(briefs.size())))).id);
            const int m = between(0, 23 * 60);
            // Value 0 first and value 2 from 2 to 40 minutes later.
            for (int state : {0, 2}) {
                TEventRow r;
                r.kind = THistoryKind::LinkChange;
                r.time = at(d, state == 0 ? m : m + between(2, 40), 0);
                r.controller = c;
                r.value = state;
                rows << r;
            }
        }
        // Operators at work.
        for (int i = weekend ? 0 : between(0, 4); i > 0; --i) {
            TEventRow r;
            r.kind = THistoryKind::Audit;
            r.time = at(d, between(8 * 60, 17 * 60), between(0, 59));
            r.admin = chance(70) ? 1 : 2;
            r.value = between(0, 23);
            rows << r;
        }
        // About 30 percent of weekdays get one remote opening at the first controller, written at
        // once rather than through rows.
        if (!weekend && chance(30))
            db.addRemoteOpening(at(d, between(8 * 60, 18 * 60), 0), 1, briefs.first().id, 1);
    }
    // Nothing in the future; the rows in time order, as a live server would have written them.
    const QString limit = now.toString(kShown);
    // Reorders a kShown text into year, month, day and time, so string comparison follows time.
    const auto sortable = [](const QString& t) { return t.mid(6, 4) + t.mid(3, 2) + t.left(2) + t.mid(10); };
    const QString limitKey = sortable(limit);
    QList<std::pair<QString, qsizetype>> order;
    order.reserve(rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QString key = sortable(rows.at(i).time);
        // Rows later than now, such as the rest of today's schedule, are dropped.
        if (key <= limitKey)
            order.append({key, i});
    }
    // A stable sort keeps generation order among events of the same second.
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QList<TEventRow> sorted;
    sorted.reserve(order.size());
    // Maps a row's generated index to its sorted position; dropped rows have no entry.
    QHash<qsizetype, qsizetype> newIndex;
    for (const auto& [key, i] : order) {
        newIndex.insert(i, sorted.size());
        sorted << rows.at(i);
    }
    QSqlQuery last(db.db());
    // The first new ID is read before inserting; reason IDs are then firstId plus the sorted
    // position.
    const qint64 firstId =
        (last.exec(QStringLiteral("SELECT ifnull(max(ID), 0) FROM HISTORY")) && last.next() ? last.value(0).toLongLong() : 0) + 1;
    // Releases the read statement before addEvents writes.
    last.finish();
    if (!db.addEvents(sorted))
        return false;
    // The reasons of the errands that happened (IDs follow the insert order).
    return db.transaction([&] {
        QSqlQuery q(db.db());
        q.prepare(QStringLiteral("INSERT OR REPLACE INTO LEAVE_REASONS (ID_LOG, REASON, CHANGED) VALUES (?, ?, ?)"));
        for (const auto& [index, reason] : reasons) {
            // Reasons of exits dropped as future rows are skipped.
            const auto it = newIndex.constFind(index);
            if (it == newIndex.cend())
                continue;
            q.addBindValue(firstId + *it);
            q.addBindValue(reason);
            // CHANGED takes the exit's own time, so KnownReasons orders demo reasons by when the
            // errand happened.
            q.addBindValue(QDateTime::fromString(sorted.at(*it).time, kShown).toString(kSortable));
            if (!q.exec())
                return false;
        }
        return true;
    });
}

} // namespace History
