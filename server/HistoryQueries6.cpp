/*
 * Builds the answer bodies of five report requests from the card holders, their card access and
 * the HISTORY table. Each report first checks its request values and returns std::nullopt on a bad
 * one. It then builds one SQL statement with every value bound, runs it through run() and turns
 * each row into one JSON object closed by take(). An empty or partial body, not nullopt, comes
 * back when a statement fails or, for the history reports, when db.historyTables() is false. Times
 * go into SQL as sortable text and are turned into the shown form on the way out.
 */
#include "HistoryQueries6.h"

#include "Database.h"
#include "wire/JsonValue.h"
#include "wire/JsonWriter.h"

#include <QDateTime>
#include <QHash>
#include <QLoggingCategory>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>

Q_LOGGING_CATEGORY(lcServerQueries6, "quorvel.server.reports6")

namespace {

// Stored TS values use this form, where text order equals time order, so SQL can compare them with
// the bound period bounds as plain strings.
const QString kSortable = QStringLiteral("yyyy-MM-dd HH:mm:ss");
const QString kShown = QStringLiteral("dd.MM.yyyy HH:mm:ss");
constexpr int kAllowed = 1;
constexpr int kUnknownCard = 16;

// Reads a request date as dd.MM.yyyy, or else as a full shown date-time of which only the date
// counts; "05.03.2024 13:00:00" gives 5 March 2024, and empty or other text gives nothing.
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

struct TPeriod {
    QString from, to; // sortable times, both whole days included
};

// DATE_FROM and DATE_TO (in either order); nothing when either is unreadable.
std::optional<TPeriod> readPeriod(const JsonValue& qry)
{
    auto a = readDate(qry, "DATE_FROM");
    auto b = readDate(qry, "DATE_TO");
    if (!a || !b)
        return std::nullopt;
    // The swap lets the client send the dates in either order: 10.03.2024 to 01.03.2024 becomes
    // 2024-03-01 00:00:00 to 2024-03-10 23:59:59.
    if (*b < *a)
        std::swap(a, b);
    return TPeriod{a->startOfDay().toString(kSortable), QDateTime(*b, QTime(23, 59, 59)).toString(kSortable)};
}

// A non-negative ID (0 when missing); nothing for a negative or unreadable value.
std::optional<qint64> readId(const JsonValue& qry, const char* key)
{
    const qint64 id = qry[key].toInt64(0, -1);
    if (id < 0)
        return std::nullopt;
    return id;
}

// Text that does not parse as kSortable gives an empty string.
QString shown(const QString& sortable)
{
    return QDateTime::fromString(sortable, kSortable).toString(kShown);
}

// Binds the values in the order of the ? marks and executes. A failure is logged and returned as
// false, so the caller returns what it has built so far. Forward-only is set before exec because
// every report reads each row once.
bool run(QSqlQuery& q, const QString& sql, const QVariantList& values)
{
    q.setForwardOnly(true);
    if (!q.prepare(sql)) {
        qCWarning(lcServerQueries6) << "report not prepared:" << q.lastError().text();
        return false;
    }
    for (const QVariant& v : values)
        q.addBindValue(v);
    if (!q.exec()) {
        qCWarning(lcServerQueries6) << "report not read:" << q.lastError().text();
        return false;
    }
    return true;
}

// True when SQLite's catalogue lists a table of that name; a failed query counts as no table.
bool tableExists(TServerDatabase& db, const QString& name)
{
    QSqlQuery q(db.db());
    q.prepare(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?"));
    q.addBindValue(name);
    return q.exec() && q.next();
}

// Closes the record object opened by beginObject and hands over its bytes, so each answer record
// is one JSON object.
QByteArray take(TJsonWriter& w)
{
    w.endObject();
    return w.take();
}

// The reader's description as the history reports show it.
const char* const kReaderText = "CASE h.READER WHEN 1 THEN c.RFID_1_DESCRIPTION WHEN 2 THEN c.RFID_2_DESCRIPTION"
                                " WHEN 3 THEN c.RFID_3_DESCRIPTION WHEN 4 THEN c.RFID_4_DESCRIPTION ELSE '' END";

} // namespace

namespace HistoryQueries6 {

// Reads every controller (or the one named) as two readers, then every CARD_ACCESS row, then the
// enabled holders. It writes one record per holder, with one five-pair group per reader in
// controller ID order. A failed statement returns the records already built, not nullopt.
std::optional<QList<QByteArray>> UserAccess(TServerDatabase& db, const JsonValue& qry)
{
    const auto department = readId(qry, "ID_DEPARTMENT");
    const auto jobPosition = readId(qry, "ID_JOB_POSITION");
    const auto controller = readId(qry, "ID_CONTROLLER");
    if (!department || !jobPosition || !controller)
        return std::nullopt;
    QList<QByteArray> body;

    struct Reader {
        qint64 controller;
        int number;
        QString name;
    };
    QList<Reader> readers;
    {
        QSqlQuery q(db.db());
        // Only the RFID_1 and RFID_2 descriptions are read, so each controller row gives exactly
        // two readers; an unknown ID_CONTROLLER gives none.
        QString sql = QStringLiteral("SELECT ID, DESCRIPTION, RFID_1_DESCRIPTION, RFID_2_DESCRIPTION FROM CONTROLLERS");
        QVariantList values;
        if (*controller != 0) {
            sql += QStringLiteral(" WHERE ID = ?");
            values << *controller;
        }
        sql += QStringLiteral(" ORDER BY ID");
        if (!run(q, sql, values))
            return body;
        while (q.next())
            for (int n = 1; n <= 2; ++n) {
                QString reader = q.value(1 + n).toString().trimmed();
                // A reader without a description gets a generic name: controller "Gate" with an
                // empty RFID_2_DESCRIPTION gives "Gate - RFID 2".
                if (reader.isEmpty())
                    reader = QStringLiteral("RFID %1").arg(n);
                readers.append({q.value(0).toLongLong(), n, q.value(1).toString() + QStringLiteral(" - ") + reader});
            }
    }

    struct Access {
        int timeZone;
        bool reader1, reader2;
    };
    QHash<QPair<qint64, qint64>, Access> access; // (user, controller)
    QSet<qint64> withAccess;                     // holders a card operation has reached
    // Without a CARD_ACCESS table, withAccess stays empty and every holder falls to the first case
    // below.
    if (tableExists(db, QStringLiteral("CARD_ACCESS"))) {
        QSqlQuery q(db.db());
        if (!run(q, QStringLiteral("SELECT ID_USER, ID_CONTROLLER, TIMEZONE, RFID_1, RFID_2 FROM CARD_ACCESS"), {}))
            return body;
        while (q.next()) {
            access.insert({q.value(0).toLongLong(), q.value(1).toLongLong()},
                          {q.value(2).toInt(), q.value(3).toInt() != 0, q.value(4).toInt() != 0});
            withAccess.insert(q.value(0).toLongLong());
        }
    }
    // A holder no card operation has reached yet (demo data) passes both
    // readers of every controller in time zone 1, as the card list says.
    const Access everywhere{1, true, true};

    QSqlQuery q(db.db());
    QString sql = QStringLiteral("SELECT ID, MANDATORY_INFO, FIRST_NAME, SUR_NAME, LAST_NAME, CARD FROM USERS"
                                 " WHERE ENABLED = 1");
    QVariantList values;
    if (*department != 0) {
        sql += QStringLiteral(" AND ID_DEPARTMENT = ?");
        values << *department;
    }
    if (*jobPosition != 0) {
        sql += QStringLiteral(" AND ID_JOB_POSITION = ?");
        values << *jobPosition;
    }
    sql += QStringLiteral(" ORDER BY ID");
    if (!run(q, sql, values))
        return body;
    while (q.next()) {
        const qint64 user = q.value(0).toLongLong();
        const qint64 card = q.value(5).toLongLong();
        TJsonWriter w(256 + 96 * int(readers.size()));
        w.beginObject()
            .field("ID_USER", user)
            .field("SCREEN_NAME", q.value(1).toString())
            .field("FIRST_NAME", q.value(2).toString())
            .field("SUR_NAME", q.value(3).toString())
            .field("LAST_NAME", q.value(4).toString());
        for (qsizetype i = 0; i < readers.size(); ++i) {
            const Reader& r = readers.at(i);
            const Access* a = nullptr;
            // A holder missing from withAccess passes everywhere only when a card is assigned, and
            // card 0 means no access. For a holder in withAccess only the stored row for this
            // controller counts, and no row means no access.
            if (!withAccess.contains(user)) {
                if (card != 0)
                    a = &everywhere;
            } else if (const auto it = access.constFind({user, r.controller}); it != access.constEnd()) {
                a = &*it;
            }
            const bool known = a != nullptr;
            const bool allowed = known && (r.number == 1 ? a->reader1 : a->reader2);
            // Group keys are numbered by reader position, not by controller ID: with controllers 4
            // and 9 the suffixes _1 and _2 belong to controller 4's readers and _3 and _4 to
            // controller 9's.
            const QByteArray n = QByteArray::number(i + 1);
            w.key(r.name).value(QString::fromLatin1(allowed ? "1" : "0"));
            w.key(QByteArray("ID_CONTROLLER_" + n).constData()).value(r.controller);
            w.key(QByteArray("READER_" + n).constData()).value(r.number);
            // Without a known access the time zone is sent as 1.
            w.key(QByteArray("TIMEZONE_" + n).constData()).value(known ? a->timeZone : 1);
            w.key(QByteArray("CARD_" + n).constData()).value(card);
        }
        body << take(w);
    }
    return body;
}

// Checks the period, ID_ADMIN and the RIGHTS array, collects the ticked audit codes, then reads
// the audit rows whose VALUE is one of them.
std::optional<QList<QByteArray>> Logs(TServerDatabase& db, const JsonValue& qry)
{
    const auto period = readPeriod(qry);
    const auto admin = readId(qry, "ID_ADMIN");
    if (!period || !admin)
        return std::nullopt;
    // The ticked codes: [{"0":1},{"1":0},...]; each object names one code.
    QList<int> codes;
    const JsonValue rights = qry["RIGHTS"];
    if (rights.exists() && !rights.isArray())
        return std::nullopt;
    if (rights.isArray())
        for (const JsonValue e : rights) {
            if (!e.isObject() || e.size() != 1)
                return std::nullopt;
            bool ok = false;
            const int code = e.keyTextAt(0).toInt(&ok);
            if (!ok || code < 0 || code > 255)
                return std::nullopt;
            if (e.at(0).toInt64(0, 0) != 0)
                codes << code;
        }
    QList<QByteArray> body;
    // When no code is ticked, including when RIGHTS is missing, the answer is empty and no
    // statement runs.
    if (codes.isEmpty() || !db.historyTables())
        return body;
    QString sql = QStringLiteral("SELECT TS, ID_ADMIN, VALUE FROM HISTORY h WHERE KIND = ? AND TS >= ? AND TS <= ?");
    QVariantList values{int(THistoryKind::Audit), period->from, period->to};
    if (*admin != 0) {
        sql += QStringLiteral(" AND ID_ADMIN = ?");
        values << *admin;
    }
    // One ? mark per code keeps the IN list bound: three codes give IN (?,?,?).
    QStringList marks;
    for (int code : codes) {
        marks << QStringLiteral("?");
        values << code;
    }
    sql += QStringLiteral(" AND VALUE IN (") + marks.join(QLatin1Char(',')) + QStringLiteral(") ORDER BY TS, ID");
    QSqlQuery q(db.db());
    if (!run(q, sql, values))
        return body;
    // Rows after the first kMaxRows in time order are not read.
    while (q.next() && body.size() < kMaxRows) {
        TJsonWriter w(96);
        w.beginObject()
            .field("DATE_TIME", shown(q.value(0).toString()))
            .field("ADMIN_ID", q.value(1).toLongLong())
            .field("FUNC_ID", q.value(2).toLongLong());
        body << take(w);
    }
    return body;
}

// ID_USER must read as at least 0. The period is optional, but once either date is present both
// must read.
std::optional<QList<QByteArray>> CardTracking(TServerDatabase& db, const JsonValue& qry)
{
    const auto user = readId(qry, "ID_USER");
    if (!user)
        return std::nullopt;
    std::optional<TPeriod> period;
    if (qry["DATE_FROM"].exists() || qry["DATE_TO"].exists()) {
        period = readPeriod(qry);
        if (!period)
            return std::nullopt;
    }
    QList<QByteArray> body;
    if (!db.historyTables())
        return body;
    QString sql = QStringLiteral("SELECT h.CARD, h.ID_USER, ") + QLatin1String(kReaderText) +
                  QStringLiteral(", h.TS, c.DESCRIPTION, h.CARDSTATE FROM HISTORY h"
                                 " LEFT JOIN CONTROLLERS c ON c.ID = h.ID_CONTROLLER WHERE h.KIND = ?");
    QVariantList values{int(THistoryKind::CardRead)};
    if (*user != 0) {
        sql += QStringLiteral(" AND h.ID_USER = ?");
        values << *user;
    }
    if (period) {
        sql += QStringLiteral(" AND h.TS >= ? AND h.TS <= ?");
        values << period->from << period->to;
    }
    // The newest rows when there are too many, shown oldest first.
    sql = QStringLiteral("SELECT * FROM (") + sql + QStringLiteral(" ORDER BY h.TS DESC, h.ID DESC LIMIT ?)");
    // The LIMIT value is bound last to match its ? at the end of the wrapped statement; the outer
    // SELECT * keeps the inner column order read below.
    values << kMaxRows;
    QSqlQuery q(db.db());
    if (!run(q, sql, values))
        return body;
    while (q.next()) {
        TJsonWriter w(160);
        w.beginObject()
            .field("RFID_CARD", q.value(0).toLongLong())
            .field("ID_USER", q.value(1).toLongLong())
            .field("RFID", q.value(2).toString())
            .field("DATE_TIME", shown(q.value(3).toString()))
            .field("CONTROLLER_NAME", q.value(4).toString())
            .field("ALLOWED", q.value(5).toInt() == kAllowed ? 1 : 0);
        body << take(w);
    }
    // The inner ORDER BY delivers the rows newest first, so reversing them gives oldest first.
    std::reverse(body.begin(), body.end());
    return body;
}

// Lists the card reads stored with state kUnknownCard, keeping at most kMaxRows of the newest ones
// and returning them oldest first, as CardTracking does.
std::optional<QList<QByteArray>> InvalidAccess(TServerDatabase& db, const JsonValue& qry)
{
    const auto period = readPeriod(qry);
    if (!period)
        return std::nullopt;
    QList<QByteArray> body;
    if (!db.historyTables())
        return body;
    const QString noPeriod = QDate(2000, 1, 1).startOfDay().toString(kSortable);
    // With both dates 01.01.2000 the period is 2000-01-01 00:00:00 to 2000-01-01 23:59:59, which
    // matches this test and drops the time filter.
    const bool all = period->from == noPeriod && period->to.startsWith(QStringLiteral("2000-01-01"));
    QString sql = QStringLiteral("SELECT h.TS, ") + QLatin1String(kReaderText) +
                  QStringLiteral(", h.ID_CONTROLLER, h.CARD, c.DESCRIPTION FROM HISTORY h"
                                 " LEFT JOIN CONTROLLERS c ON c.ID = h.ID_CONTROLLER"
                                 " WHERE h.KIND = ? AND h.CARDSTATE = ?");
    QVariantList values{int(THistoryKind::CardRead), kUnknownCard};
    if (!all) {
        sql += QStringLiteral(" AND h.TS >= ? AND h.TS <= ?");
        values << period->from << period->to;
    }
    sql = QStringLiteral("SELECT * FROM (") + sql + QStringLiteral(" ORDER BY h.TS DESC, h.ID DESC LIMIT ?)");
    values << kMaxRows;
    QSqlQuery q(db.db());
    if (!run(q, sql, values))
        return body;
    while (q.next()) {
        TJsonWriter w(160);
        w.beginObject()
            .field("DATE_TIME", shown(q.value(0).toString()))
            .field("RFID_DESCRIPTION", q.value(1).toString())
            .field("ID_CONTROLLER", q.value(2).toLongLong())
            .field("RFID_CARD", q.value(3).toLongLong())
            .field("CONTROLLER_DESCRIPTION", q.value(4).toString());
        body << take(w);
    }
    std::reverse(body.begin(), body.end());
    return body;
}

// Counts the allowed card reads per holder of the period in one grouped subquery. ID_USER > 0
// skips reads without a holder, and the JOIN drops counts for IDs missing from USERS. Holders
// without reads are absent, and equal counts are ordered by first name, last name, then ID.
std::optional<QList<QByteArray>> CardUseTimes(TServerDatabase& db, const JsonValue& qry)
{
    const auto period = readPeriod(qry);
    if (!period)
        return std::nullopt;
    QList<QByteArray> body;
    if (!db.historyTables())
        return body;
    const QString sql = QStringLiteral(
        "SELECT u.ID, u.FIRST_NAME, u.SUR_NAME, u.LAST_NAME, u.MANDATORY_INFO, n.COUNT FROM"
        " (SELECT ID_USER, count(*) AS COUNT FROM HISTORY WHERE KIND = ? AND CARDSTATE = ? AND ID_USER > 0"
        "  AND TS >= ? AND TS <= ? GROUP BY ID_USER) n JOIN USERS u ON u.ID = n.ID_USER"
        " ORDER BY n.COUNT DESC, u.FIRST_NAME, u.LAST_NAME, u.ID");
    QSqlQuery q(db.db());
    if (!run(q, sql, {int(THistoryKind::CardRead), kAllowed, period->from, period->to}))
        return body;
    while (q.next()) {
        TJsonWriter w(160);
        w.beginObject()
            .field("ID", q.value(0).toLongLong())
            .field("FIRST_NAME", q.value(1).toString())
            .field("SUR_NAME", q.value(2).toString())
            .field("LAST_NAME", q.value(3).toString())
            .field("MANDATORY_INFO", q.value(4).toString())
            .field("COUNT", q.value(5).toLongLong());
        body << take(w);
    }
    return body;
}

} // namespace HistoryQueries6
