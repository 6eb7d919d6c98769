/*
 * Keeps camera settings and stored snapshot sequences in three SQL tables and answers the camera
 * and snapshot requests from them. A snapshot is one SNAPSHOTS row, named by its file name, plus
 * FRAME_COUNT JPEG rows in SNAPSHOT_FRAMES. Store draws the frames with FramePicture, writes them
 * inside one db.transaction call and then prunes the oldest snapshots beyond kKeepSnapshots. Times
 * are stored in a sortable year-first form, so range filters and ordering can work on the text,
 * and they are turned back into the shown day-first form on the way out. The request readers check
 * their fields with number, dateTime and isSnapshotName before querying.
 */
#include "Snapshots.h"

#include "Database.h"
#include "wire/JsonValue.h"
#include "wire/JsonWriter.h"

#include <QBuffer>
#include <QColor>
#include <QHash>
#include <QImage>
#include <QLoggingCategory>
#include <QPainter>
#include <QRegularExpression>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

Q_LOGGING_CATEGORY(lcServerSnapshots, "quorvel.server.snapshots")

namespace Snapshots {

namespace {

// In the stored form, comparing the text orders it by time; List's range filter and prune's
// ordering rely on this.
const QString kSortable = QStringLiteral("yyyy-MM-dd HH:mm:ss");
const QString kShown = QStringLiteral("dd.MM.yyyy HH:mm:ss");
// Caps: frames per snapshot and the highest OFFSET, cameras in one saved list, rows in one list
// answer, and characters in the user, password and IP texts.
constexpr int kMaxFrames = 300;
constexpr int kMaxCameras = 6 * 10000;
constexpr int kMaxListRows = 5000;
constexpr int kMaxText = 100;

// The reader numbers SaveCameras accepts as camera triggers: 1, 2 and 11 to 14.
bool isTrigger(qint64 t)
{
    return t == 1 || t == 2 || (t >= 11 && t <= 14);
}

// Names this server gives its snapshots: letters, digits, "_", "-" and one
// extension; nothing that could name a path.
bool isSnapshotName(const QString& name)
{
    // The names made by Store, snap_<controller>_<trigger>_<time>_<serial>.jpg, all fit this
    // pattern.
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9_-]{1,80}\\.jpg$"));
    return re.match(name).hasMatch();
}

// A number of the request within [lo, hi]; nothing when missing or outside.
std::optional<qint64> number(const JsonValue& v, qint64 lo, qint64 hi)
{
    if (!v.exists())
        return std::nullopt;
    // Both fallback arguments are lo - 1, which lies outside the range, so any fallback is refused
    // below.
    const qint64 n = v.toInt64(lo - 1, lo - 1);
    if (n < lo || n > hi)
        return std::nullopt;
    return n;
}

std::optional<QDateTime> dateTime(const JsonValue& v)
{
    // Accepts three day-first forms, most precise first: with seconds, without seconds, and a date
    // alone, which stands for the start of that day.
    const QString t = v.text().trimmed();
    QDateTime d = QDateTime::fromString(t, kShown);
    if (!d.isValid())
        d = QDateTime::fromString(t, QStringLiteral("dd.MM.yyyy HH:mm"));
    if (!d.isValid()) {
        const QDate day = QDate::fromString(t, QStringLiteral("dd.MM.yyyy"));
        if (day.isValid())
            d = day.startOfDay();
    }
    if (!d.isValid())
        return std::nullopt;
    return d;
}

// 5 by 7 dots for the characters printed on the frames.
const QHash<QChar, std::array<quint8, 7>>& glyphs()
{
    // In each row byte only the low five bits are used; bit 4 is the leftmost dot, as print reads
    // them.
    static const QHash<QChar, std::array<quint8, 7>> g{
        {QLatin1Char('0'), {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}},
        {QLatin1Char('1'), {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
        {QLatin1Char('2'), {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}},
        {QLatin1Char('3'), {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
        {QLatin1Char('4'), {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}},
        {QLatin1Char('5'), {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
        {QLatin1Char('6'), {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}},
        {QLatin1Char('7'), {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
        {QLatin1Char('8'), {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}},
        {QLatin1Char('9'), {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
        {QLatin1Char('.'), {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C}},
        {QLatin1Char(':'), {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x0C, 0x00}},
        {QLatin1Char('/'), {0x01, 0x01, 0x02, 0x04, 0x08, 0x10, 0x10}},
        {QLatin1Char('-'), {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00}},
        {QLatin1Char('#'), {0x0A, 0x0A, 0x1F, 0x0A, 0x1F, 0x0A, 0x0A}},
    };
    return g;
}

// Prints text (the characters above; others leave a gap) with dots of size px.
void print(QPainter& p, int x, int y, const QString& text, int px, const QColor& color)
{
    // Each character moves on by six dots, so at px = 2 it takes 12 pixels; a character that is
    // not in the table is left blank but still takes its space.
    for (const QChar ch : text) {
        const auto it = glyphs().constFind(ch);
        if (it != glyphs().constEnd())
            for (int row = 0; row < 7; ++row)
                for (int col = 0; col < 5; ++col)
                    if (it.value()[size_t(row)] & (0x10 >> col))
                        p.fillRect(x + col * px, y + row * px, px, px, color);
        x += 6 * px;
    }
}

// Reads the columns by position, so their order must match the SELECT in Cameras.
QByteArray cameraRecord(const QSqlQuery& q)
{
    TJsonWriter w;
    w.beginObject()
        .field("ID_CONTROLLER", q.value(0).toLongLong())
        .field("RFID_READER", q.value(1).toInt())
        .field("CAMERA_TYPE", q.value(2).toInt())
        .field("CAMERA_NUM", q.value(3).toInt())
        .field("PORT", q.value(4).toInt())
        .field("USER", q.value(5).toString())
        .field("PASS", q.value(6).toString())
        .field("IP", q.value(7).toString())
        .field("SECONDARY_ENABLED", q.value(8).toInt())
        .field("SECONDARY_INTERVAL", q.value(9).toInt())
        .field("SECONDARY_COUNT", q.value(10).toInt())
        .endObject();
    return w.take();
}

struct TSnapRow {
    QString name;
    qint64 controller = 0;
    int trigger = 0;
    qint64 user = 0;
    QString time; // sortable
    int count = 0;
};

// EVENTDATETIME is turned from the stored sortable text back into the shown form; ID_READER
// carries the trigger.
void snapshotFields(TJsonWriter& w, const TSnapRow& s)
{
    w.field("ID_USER", s.user)
        .field("EVENTDATETIME", QDateTime::fromString(s.time, kSortable).toString(kShown))
        .field("FILENAME", s.name)
        .field("COUNT", s.count)
        .field("ID_CONTROLLER", s.controller)
        .field("ID_READER", s.trigger);
}

// Gives nothing when the name is unknown or the query fails.
std::optional<TSnapRow> snapshotByName(TServerDatabase& db, const QString& name)
{
    QSqlQuery q(db.db());
    q.prepare(QStringLiteral("SELECT FILENAME, ID_CONTROLLER, ID_READER, ID_USER, EVENT_TS, FRAME_COUNT"
                             " FROM SNAPSHOTS WHERE FILENAME = ?"));
    q.addBindValue(name);
    if (!q.exec() || !q.next())
        return std::nullopt;
    return TSnapRow{q.value(0).toString(), q.value(1).toLongLong(), q.value(2).toInt(),
                    q.value(3).toLongLong(), q.value(4).toString(), q.value(5).toInt()};
}

QSet<qint64> controllerIds(TServerDatabase& db)
{
    QSet<qint64> ids;
    for (const auto& c : db.controllerBriefs())
        ids.insert(c.id);
    return ids;
}

// Selects every name after the newest kKeepSnapshots (OFFSET skips those, and LIMIT -1 sets no
// limit), then deletes each one's frames and its row; ties in time are ordered by name.
void prune(TServerDatabase& db)
{
    QSqlQuery q(db.db());
    q.prepare(QStringLiteral("SELECT FILENAME FROM SNAPSHOTS ORDER BY EVENT_TS DESC, FILENAME DESC"
                             " LIMIT -1 OFFSET ?"));
    q.addBindValue(kKeepSnapshots);
    if (!q.exec())
        return;
    QStringList old;
    while (q.next())
        old << q.value(0).toString();
    // The names are collected first, so the deletes run only after the SELECT has been read to its
    // end.
    for (const QString& name : old) {
        QSqlQuery d(db.db());
        d.prepare(QStringLiteral("DELETE FROM SNAPSHOT_FRAMES WHERE FILENAME = ?"));
        d.addBindValue(name);
        d.exec();
        d.prepare(QStringLiteral("DELETE FROM SNAPSHOTS WHERE FILENAME = ?"));
        d.addBindValue(name);
        d.exec();
    }
}

} // namespace

bool CreateTables(TServerDatabase& db, QString* error)
{
    // Every statement uses IF NOT EXISTS, so this can run at each start on a database that already
    // exists; CAMERAS allows one camera per controller and reader.
    const char* const tables[] = {
        "CREATE TABLE IF NOT EXISTS CAMERAS (ID_CONTROLLER INTEGER NOT NULL, RFID_READER INTEGER NOT NULL,"
        " CAMERA_TYPE INTEGER NOT NULL DEFAULT 0, CAMERA_NUM INTEGER NOT NULL DEFAULT 1,"
        " PORT INTEGER NOT NULL DEFAULT 1, USER TEXT NOT NULL DEFAULT '', PASS TEXT NOT NULL DEFAULT '',"
        " IP TEXT NOT NULL DEFAULT '', SECONDARY_ENABLED INTEGER NOT NULL DEFAULT 0,"
        " SECONDARY_INTERVAL INTEGER NOT NULL DEFAULT 900, SECONDARY_COUNT INTEGER NOT NULL DEFAULT 1,"
        " PRIMARY KEY (ID_CONTROLLER, RFID_READER))",
        "CREATE TABLE IF NOT EXISTS SNAPSHOTS (FILENAME TEXT PRIMARY KEY, ID_CONTROLLER INTEGER NOT NULL,"
        " ID_READER INTEGER NOT NULL, ID_USER INTEGER NOT NULL DEFAULT 0, EVENT_TS TEXT NOT NULL,"
        " FRAME_COUNT INTEGER NOT NULL)",
        "CREATE INDEX IF NOT EXISTS SNAPSHOTS_TS ON SNAPSHOTS (EVENT_TS)",
        "CREATE TABLE IF NOT EXISTS SNAPSHOT_FRAMES (FILENAME TEXT NOT NULL, NUM INTEGER NOT NULL,"
        " JPEG BLOB NOT NULL, PRIMARY KEY (FILENAME, NUM))",
    };
    // Stops at the first failure; any tables made before it are kept.
    for (const char* sql : tables) {
        QSqlQuery q(db.db());
        if (!q.exec(QLatin1String(sql))) {
            qCWarning(lcServerSnapshots) << "snapshot tables not made:" << q.lastError().text();
            if (error)
                *error = q.lastError().text();
            return false;
        }
    }
    return true;
}

TAnswer Cameras(TServerDatabase& db)
{
    QSqlQuery q(db.db());
    if (!q.exec(QStringLiteral("SELECT ID_CONTROLLER, RFID_READER, CAMERA_TYPE, CAMERA_NUM, PORT, USER, PASS, IP,"
                               " SECONDARY_ENABLED, SECONDARY_INTERVAL, SECONDARY_COUNT FROM CAMERAS"
                               " ORDER BY ID_CONTROLLER, RFID_READER"))) {
        qCWarning(lcServerSnapshots) << "cameras not read:" << q.lastError().text();
        // Error 5 is the answer for every refused or failed request in this file except
        // TestPicture.
        return {5, {}};
    }
    TAnswer a;
    while (q.next())
        a.body << cameraRecord(q);
    return a;
}

TAnswer SaveCameras(TServerDatabase& db, const JsonValue& qry)
{
    const JsonValue list = qry["CONTROLLERCAMERALIST"];
    // The whole list is checked before anything is written, so one bad entry refuses all of them.
    if (!list.isArray() || list.size() > kMaxCameras)
        return {5, {}};
    struct Row {
        qint64 controller, trigger, type, num, port, enabled, interval, count;
        QString user, pass, ip;
    };
    QList<Row> rows;
    for (qsizetype i = 0; i < list.size(); ++i) {
        const JsonValue c = list.at(i);
        if (!c.isObject())
            return {5, {}};
        const auto controller = number(c["ID_CONTROLLER"], 1, 0xFFFFFFFFLL);
        const auto trigger = number(c["RFID_READER"], 1, 14);
        const auto type = number(c["CAMERA_TYPE"], 0, 3);
        const auto num = number(c["CAMERA_NUM"], 0, 65535);
        const auto port = number(c["PORT"], 0, 65535);
        const auto enabled = number(c["SECONDARY_ENABLED"], 0, 1);
        const auto interval = number(c["SECONDARY_INTERVAL"], 0, 65535);
        const auto count = number(c["SECONDARY_COUNT"], 0, 9);
        const QString user = c["USER"].text(), pass = c["PASS"].text(), ip = c["IP"].text().trimmed();
        // A missing or out-of-range field, a reader that cannot trigger a camera, or an over-long
        // text refuses the whole list.
        if (!controller || !trigger || !isTrigger(*trigger) || !type || !num || !port || !enabled || !interval ||
            !count || user.size() > kMaxText || pass.size() > kMaxText || ip.size() > kMaxText) {
            qCWarning(lcServerSnapshots) << "camera" << i << "refused: a value is missing or out of range";
            return {5, {}};
        }
        rows << Row{*controller, *trigger, *type, *num, *port, *enabled, *interval, *count, user, pass, ip};
    }
    // Cameras of controllers that do not exist are skipped without any error.
    const QSet<qint64> known = controllerIds(db);
    const bool ok = db.transaction([&] {
        for (const Row& r : rows) {
            if (!known.contains(r.controller))
                continue;
            QSqlQuery q(db.db());
            // Overwrites any camera already on the same controller and reader; cameras left out of
            // the list stay as they are.
            q.prepare(QStringLiteral("INSERT OR REPLACE INTO CAMERAS (ID_CONTROLLER, RFID_READER, CAMERA_TYPE,"
                                     " CAMERA_NUM, PORT, USER, PASS, IP, SECONDARY_ENABLED, SECONDARY_INTERVAL,"
                                     " SECONDARY_COUNT) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
            for (const QVariant& v : {QVariant(r.controller), QVariant(r.trigger), QVariant(r.type), QVariant(r.num),
                                      QVariant(r.port), QVariant(r.user), QVariant(r.pass), QVariant(r.ip),
                                      QVariant(r.enabled), QVariant(r.interval), QVariant(r.count)})
                q.addBindValue(v);
            // A failed insert makes the lambda return false, which is answered as error 5.
            if (!q.exec()) {
                qCWarning(lcServerSnapshots) << "camera not stored:" << q.lastError().text();
                return false;
            }
        }
        return true;
    });
    return {ok ? 0 : 5, {}};
}

TAnswer TestPicture(const JsonValue& qry, const QDateTime& now)
{
    // CAMERA_TYPE must be 1-3 here, since 0 means no camera; refusals are answered with
    // kErrorNoFrame instead of 5.
    const auto type = number(qry["CAMERA_TYPE"], 1, 3);
    const auto num = number(qry["CAMERA_NUM"], 0, 65535);
    const QString ip = qry["IP"].text().trimmed();
    if (!type || !num || ip.isEmpty() || ip.size() > kMaxText)
        return {kErrorNoFrame, {}};
    TJsonWriter w;
    w.beginObject()
        .field("ID_USER", 0)
        .field("EVENTDATETIME", now.toString(kShown))
        .field("COUNT", 1)
        .field("PICTURE", QString::fromLatin1(FramePicture(now, 1, 1, ip + QStringLiteral(" #") +
                                                                           QString::number(*num))
                                                  .toBase64()))
        .endObject();
    return {0, {w.take()}};
}

TAnswer List(TServerDatabase& db, const JsonValue& qry)
{
    // 0 for the controller or the reader means any; the SQL's (? = 0 OR ...) checks that, which is
    // why each value is bound twice.
    const auto controller = number(qry["ID_CONTROLLER"], 0, 0xFFFFFFFFLL);
    const auto trigger = number(qry["ID_READER"], 0, 14);
    auto from = dateTime(qry["D1"]);
    auto to = dateTime(qry["D2"]);
    if (!controller || !trigger || !from || !to)
        return {5, {}};
    // A reversed range is swapped rather than refused.
    if (*to < *from)
        std::swap(from, to);
    QSqlQuery q(db.db());
    q.prepare(QStringLiteral("SELECT FILENAME, ID_CONTROLLER, ID_READER, ID_USER, EVENT_TS, FRAME_COUNT"
                             " FROM SNAPSHOTS WHERE EVENT_TS >= ? AND EVENT_TS <= ?"
                             " AND (? = 0 OR ID_CONTROLLER = ?) AND (? = 0 OR ID_READER = ?)"
                             " ORDER BY EVENT_TS DESC LIMIT ?"));
    q.addBindValue(from->toString(kSortable));
    q.addBindValue(to->toString(kSortable));
    q.addBindValue(*controller);
    q.addBindValue(*controller);
    q.addBindValue(*trigger);
    q.addBindValue(*trigger);
    // At most kMaxListRows rows, newest first.
    q.addBindValue(kMaxListRows);
    if (!q.exec()) {
        qCWarning(lcServerSnapshots) << "snapshot list not read:" << q.lastError().text();
        return {5, {}};
    }
    TAnswer a;
    while (q.next()) {
        const TSnapRow s{q.value(0).toString(), q.value(1).toLongLong(), q.value(2).toInt(),
                         q.value(3).toLongLong(), q.value(4).toString(), q.value(5).toInt()};
        TJsonWriter w;
        w.beginObject();
        snapshotFields(w, s);
        w.endObject();
        a.body << w.take();
    }
    return a;
}

TAnswer Frames(TServerDatabase& db, const JsonValue& qry)
{
    const QString name = qry["FILENAME"].text();
    const auto offset = number(qry["OFFSET"], 0, kMaxFrames);
    // The name must match the server's own naming pattern before it is looked up.
    if (!isSnapshotName(name) || !offset)
        return {5, {}};
    const auto snap = snapshotByName(db, name);
    if (!snap)
        return {5, {}};
    TAnswer a;
    // Up to three frames around OFFSET, each in its own body element with the snapshot's fields:
    // at OFFSET 0 of a three-frame snapshot PICTUREPREV (-1) is skipped, while PICTURE (0) and
    // PICTURENEXT (1) are sent.
    const std::pair<const char*, qint64> wanted[] = {
        {"PICTUREPREV", *offset - 1}, {"PICTURE", *offset}, {"PICTURENEXT", *offset + 1}};
    for (const auto& [key, frame] : wanted) {
        if (frame < 0 || frame >= snap->count)
            continue;
        QSqlQuery q(db.db());
        q.prepare(QStringLiteral("SELECT JPEG FROM SNAPSHOT_FRAMES WHERE FILENAME = ? AND NUM = ?"));
        q.addBindValue(name);
        q.addBindValue(frame);
        // A missing frame row is left out rather than failing the answer.
        if (!q.exec() || !q.next())
            continue;
        TJsonWriter w;
        w.beginObject();
        snapshotFields(w, *snap);
        w.field(key, QString::fromLatin1(q.value(0).toByteArray().toBase64()));
        w.endObject();
        a.body << w.take();
    }
    return a;
}

TAnswer Remove(TServerDatabase& db, const JsonValue& qry)
{
    const QString name = qry["FILENAME"].text();
    // An unknown name is refused with error 5, not reported as removed.
    if (!isSnapshotName(name) || !snapshotByName(db, name))
        return {5, {}};
    // The frames are deleted before the row, both inside one db.transaction call.
    const bool ok = db.transaction([&] {
        QSqlQuery q(db.db());
        q.prepare(QStringLiteral("DELETE FROM SNAPSHOT_FRAMES WHERE FILENAME = ?"));
        q.addBindValue(name);
        if (!q.exec())
            return false;
        q.prepare(QStringLiteral("DELETE FROM SNAPSHOTS WHERE FILENAME = ?"));
        q.addBindValue(name);
        return q.exec();
    });
    return {ok ? 0 : 5, {}};
}

QByteArray FramePicture(const QDateTime& when, int number, int count, const QString& place)
{
    QImage img(320, 240, QImage::Format_RGB32);
    // The background hue comes from a hash of the place, so the same controller and reader always
    // get the same colour.
    const int hue = int(qHash(place) % 360);
    img.fill(QColor::fromHsv(hue, 40, 200));
    QPainter p(&img);
    // A door and someone walking past it, a little further on each frame.
    p.fillRect(40, 30, 90, 150, QColor::fromHsv(hue, 90, 120));
    p.fillRect(110, 100, 8, 8, QColor(230, 200, 60));
    // The figure moves 37 pixels a frame and wraps within x 140-279: frame 1 is at 177, frame 2 at
    // 214, frame 4 at 148.
    const int x = 140 + (number * 37) % 140;
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(60, 60, 70));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPoint(x, 70), 16, 18);
    p.drawRoundedRect(x - 22, 90, 44, 90, 10, 10);
    p.setRenderHint(QPainter::Antialiasing, false);
    // A black band 54 pixels high under the scene holds the time, "number/count" and the place.
    p.fillRect(0, 186, 320, 54, QColor(0, 0, 0));
    print(p, 6, 192, when.toString(kShown), 2, Qt::white);
    print(p, 6, 214, QStringLiteral("%1/%2").arg(number).arg(count), 2, QColor(255, 220, 90));
    print(p, 110, 214, place.left(16), 2, QColor(180, 220, 255));
    p.end();
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    // Encoded as JPEG at quality 70; these bytes are what SNAPSHOT_FRAMES stores and what the
    // answers send as base64.
    img.save(&buf, "JPEG", 70);
    return bytes;
}

QString Store(TServerDatabase& db, qint64 controller, int trigger, qint64 user, const QDateTime& when, int count)
{
    // The frame count is clamped to 1..kMaxFrames, so 0 still stores one frame.
    count = qBound(1, count, kMaxFrames);
    // Unique within the second: controller, trigger, time and a running number.
    static int serial = 0;
    const QString name = QStringLiteral("snap_%1_%2_%3_%4.jpg")
                             .arg(controller)
                             .arg(trigger)
                             .arg(when.toString(QStringLiteral("yyyyMMdd_HHmmss")))
                             .arg(++serial % 100000);
    const QString place = QStringLiteral("%1-%2").arg(controller).arg(trigger);
    // The row and all its frames are written inside one db.transaction call; a false from the
    // lambda makes Store return an empty name.
    const bool ok = db.transaction([&] {
        QSqlQuery q(db.db());
        q.prepare(QStringLiteral("INSERT OR REPLACE INTO SNAPSHOTS (FILENAME, ID_CONTROLLER, ID_READER, ID_USER,"
                                 " EVENT_TS, FRAME_COUNT) VALUES (?, ?, ?, ?, ?, ?)"));
        for (const QVariant& v : {QVariant(name), QVariant(controller), QVariant(trigger), QVariant(user),
                                  QVariant(when.toString(kSortable)), QVariant(count)})
            q.addBindValue(v);
        if (!q.exec())
            return false;
        for (int i = 0; i < count; ++i) {
            QSqlQuery f(db.db());
            f.prepare(QStringLiteral("INSERT OR REPLACE INTO SNAPSHOT_FRAMES (FILENAME, NUM, JPEG) VALUES (?, ?, ?)"));
            f.addBindValue(name);
            f.addBindValue(i);
            // Frames a second apart.
            f.addBindValue(FramePicture(when.addSecs(i), i + 1, count, place));
            if (!f.exec())
                return false;
        }
        return true;
    });
    if (!ok) {
        qCWarning(lcServerSnapshots) << "snapshot not stored";
        return QString();
    }
    // Pruned only after a successful store.
    prune(db);
    return name;
}

QString TakeForEvent(TServerDatabase& db, qint64 controller, int trigger, qint64 user, const QDateTime& when)
{
    QSqlQuery q(db.db());
    // Only a camera with a real type (CAMERA_TYPE > 0) on this controller and reader takes
    // pictures; without one nothing is stored and the name is empty.
    q.prepare(QStringLiteral("SELECT SECONDARY_ENABLED, SECONDARY_COUNT FROM CAMERAS"
                             " WHERE ID_CONTROLLER = ? AND RFID_READER = ? AND CAMERA_TYPE > 0"));
    q.addBindValue(controller);
    q.addBindValue(trigger);
    if (!q.exec() || !q.next())
        return QString();
    // Three frames always, plus SECONDARY_COUNT (bounded to 0-9) when secondary frames are
    // enabled: enabled with a count of 2 gives 5 frames.
    const int extra = q.value(0).toInt() != 0 ? qBound(0, q.value(1).toInt(), 9) : 0;
    return Store(db, controller, trigger, user, when, 3 + extra);
}

bool MakeDemo(TServerDatabase& db, const QDateTime& now)
{
    const auto controllers = db.controllerBriefs();
    const auto users = db.userBriefs();
    // With no controllers nothing is made, and that counts as success.
    if (controllers.isEmpty())
        return true;
    bool ok = true;
    // Cameras go on reader 1 of the first one or two controllers; only the first has secondary
    // frames enabled.
    for (qsizetype i = 0; i < qMin<qsizetype>(2, controllers.size()); ++i) {
        QSqlQuery q(db.db());
        q.prepare(QStringLiteral("INSERT OR REPLACE INTO CAMERAS (ID_CONTROLLER, RFID_READER, CAMERA_TYPE,"
                                 " CAMERA_NUM, PORT, USER, PASS, IP, SECONDARY_ENABLED, SECONDARY_INTERVAL,"
                                 " SECONDARY_COUNT) VALUES (?, 1, 1, 1, 554, 'admin', 'admin', '127.0.0.1', ?, 75, 2)"));
        q.addBindValue(controllers[i].id);
        q.addBindValue(i == 0 ? 1 : 0);
        ok &= q.exec();
    }
    // Within this month, so that the viewer's first list shows them.
    const QDateTime monthStart(QDate(now.date().year(), now.date().month(), 1), QTime(0, 0));
    // Six demo snapshots with these frame counts.
    const int counts[] = {6, 3, 1, 4, 2, 3};
    for (int k = 0; k < int(std::size(counts)); ++k) {
        // Placed 47 minutes apart going back from now (k = 5 is 282 minutes ago); one that would
        // fall before the month's start is moved to k + 1 seconds after it, so their times stay
        // distinct.
        QDateTime when = now.addSecs(-qint64(k + 1) * 47 * 60);
        if (when < monthStart)
            when = monthStart.addSecs(k + 1);
        // Alternates between the one or two controllers that were given cameras.
        const auto& c = controllers[k % qMin<qsizetype>(2, controllers.size())];
        // One snapshot of an unknown card.
        const qint64 user = k == 4 || users.isEmpty() ? 0 : users[(k * 7) % users.size()].id;
        ok &= !Store(db, c.id, 1, user, when, counts[k]).isEmpty();
    }
    return ok;
}

} // namespace Snapshots
