// The stand-in server's cameras and snapshots over the wire: the demo
// snapshots listed and filtered, frames answered around the offset asked
// (never one that does not exist), cameras stored with every value checked,
// deleting, the camera's test picture and snapshots taken for card reads.
#include "Database.h"
#include "RawClient.h"
#include "Server.h"
#include "Snapshots.h"
#include "wire/JsonWriter.h"

#include <QDateTime>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>

namespace {

// The administrator password each server is started with; init signs in as "admin" with it.
const QString kAdminPassword = QStringLiteral("tajna-1234");

// Runs the callback between the braces of one JSON object and returns the bytes, which the helpers
// below pass to ask as a request's query.
QByteArray query(const std::function<void(TJsonWriter&)>& fill)
{
    TJsonWriter w;
    w.beginObject();
    fill(w);
    w.endObject();
    return w.take();
}

// Writes a time as day.month.year with a 24-hour clock and seconds, the form the period bounds D1
// and D2 are sent in.
QString shown(const QDateTime& t)
{
    return t.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
}

} // namespace

// Every test runs against its own server: init gives it a new numbered data folder under m_dir, so
// the demo snapshots and cameras start alike in each test, and cleanup drops client and server
// again.
class tst_Snapshots : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<TStandInServer> m_server;
    std::unique_ptr<RawClient> m_client;

    // The snapshots of the period as "name:count" (newest first).
    QStringList list(qint64 controller = 0, int reader = 0)
    {
        // The period runs from 40 days back to an hour ahead, so it takes in the demo snapshots
        // and any taken by TakeForEvent at the current time.
        const QDateTime now = QDateTime::currentDateTime();
        // A zero controller or reader leaves that filter open: list() with no arguments gives all
        // six demo snapshots.
        const RawClient::Frame* f = m_client->ask(QStringLiteral("get_snapshot_list"), 36, query([&](TJsonWriter& w) {
            w.field("ID_CONTROLLER", controller).field("ID_READER", reader);
            w.field("D1", shown(now.addDays(-40))).field("D2", shown(now.addSecs(3600)));
        }));
        QStringList out;
        // A missing or failed answer becomes the single entry "error", so size and content checks
        // fail instead of passing on an empty list.
        if (!f || f->error() != 0)
            return {QStringLiteral("error")};
        // One entry per body row, the file name and its frame count joined by a colon, e.g.
        // "x.jpg:4".
        for (qsizetype i = 0; i < f->bodySize(); ++i)
            out << QStringLiteral("%1:%2").arg(f->body(i)["FILENAME"].text()).arg(f->body(i)["COUNT"].toInt64());
        return out;
    }
    // Asks for the frames of the named snapshot around one offset; the answer may be null when
    // none arrived, so callers check it.
    const RawClient::Frame* frames(const QString& name, qint64 offset)
    {
        return m_client->ask(QStringLiteral("get_single_snapshot"), 38, query([&](TJsonWriter& w) {
            w.field("FILENAME", name).field("OFFSET", offset);
        }));
    }
    // Builds a camera list with one object per row, each row read as {controller, reader, camera
    // type}; every other field is fixed, and the IP can be replaced to try one that is too long.
    QByteArray cameras(const QList<QList<qint64>>& rows, const QString& ip = QStringLiteral("10.1.1.1"))
    {
        return query([&](TJsonWriter& w) {
            w.key("CONTROLLERCAMERALIST").beginArray();
            for (const auto& r : rows) {
                w.beginObject()
                    .field("ID_CONTROLLER", r[0])
                    .field("RFID_READER", r[1])
                    .field("CAMERA_TYPE", r[2])
                    .field("CAMERA_NUM", 1)
                    .field("PORT", 554)
                    .field("USER", "u")
                    .field("PASS", "p")
                    .field("IP", ip)
                    .field("SECONDARY_ENABLED", 0)
                    .field("SECONDARY_INTERVAL", 900)
                    .field("SECONDARY_COUNT", 1)
                    .endObject();
            }
            w.endArray();
            w.field("LOG_FUNC", 16);
        });
    }
    // Reads the stored cameras back as "controller/reader:type", e.g. "1/13:3"; a missing answer
    // gives an empty list.
    QStringList storedCameras()
    {
        const RawClient::Frame* f = m_client->ask(QStringLiteral("controller_camera_list_get"), 24);
        QStringList out;
        for (qsizetype i = 0; f && i < f->bodySize(); ++i)
            out << QStringLiteral("%1/%2:%3")
                       .arg(f->body(i)["ID_CONTROLLER"].toInt64())
                       .arg(f->body(i)["RFID_READER"].toInt64())
                       .arg(f->body(i)["CAMERA_TYPE"].toInt64());
        return out;
    }

private Q_SLOTS:
    void init()
    {
        TServerConfig c;
        // The counter outlives each test, so runs use folders 1, 2, 3 and so on, and no test sees
        // another's changes.
        static int run = 0;
        c.dataDir = m_dir.path() + QStringLiteral("/%1").arg(++run);
        // Port 0 lets the server take a free port, which port() reports for the client.
        c.port = 0;
        c.demoUsers = 20;
        c.adminPassword = kAdminPassword;
        m_server = std::make_unique<TStandInServer>(c);
        QString error;
        QVERIFY2(m_server->start(&error), qPrintable(error));
        m_client = std::make_unique<RawClient>(m_server->port());
        QVERIFY(m_client->signIn(QStringLiteral("admin"), kAdminPassword));
    }
    // The client goes first, so its connection closes while the server still exists.
    void cleanup()
    {
        m_client.reset();
        m_server.reset();
    }

    // The demo snapshots, filtered by controller; the frames around each
    // offset of a 4-frame snapshot, as pictures; names that are not the
    // server's refused.
    void framesAroundTheOffset()
    {
        // The six demo snapshots belong to controllers 1 and 2 only; controller 1 has none at
        // reader 2.
        const QStringList all = list();
        QCOMPARE(all.size(), 6);
        QCOMPARE(list(1).size() + list(2).size(), 6);
        QCOMPARE(list(1, 2).size(), 0);
        QString four;
        // Keeps the name of a snapshot with four frames; when several have four, the last one
        // listed wins.
        for (const QString& s : all)
            if (s.endsWith(":4"))
                four = s.section(':', 0, 0);
        QVERIFY(!four.isEmpty());

        // Offsets 0 to 5 of a 4-frame snapshot: at 1 the answer holds frames 0, 1 and 2; at 3, the
        // last frame, there is no next; at 4 only frame 3 comes back as the previous one; at 5 the
        // answer is empty but not an error.
        const QList<std::pair<qint64, QStringList>> cases{
            {0, {"PICTURE", "PICTURENEXT"}},
            {1, {"PICTUREPREV", "PICTURE", "PICTURENEXT"}},
            {3, {"PICTUREPREV", "PICTURE"}},
            {4, {"PICTUREPREV"}},
            {5, {}},
        };
        for (const auto& [offset, keys] : cases) {
            const RawClient::Frame* f = frames(four, offset);
            QVERIFY(f && f->error() == 0);
            QStringList got;
            for (qsizetype i = 0; i < f->bodySize(); ++i)
                for (const char* k : {"PICTUREPREV", "PICTURE", "PICTURENEXT"})
                    if (f->body(i)[k].exists()) {
                        got << QString::fromLatin1(k);
                        // Each picture is a base64 JPEG of 320×240, and each row carrying one also
                        // gives the snapshot's frame count.
                        const QImage img = QImage::fromData(QByteArray::fromBase64(f->body(i)[k].text().toLatin1()), "JPEG");
                        QCOMPARE(img.size(), QSize(320, 240));
                        QCOMPARE(f->body(i)["COUNT"].toInt64(), qint64(4));
                    }
            QCOMPARE(got, keys);
        }
        // A path leading out of the folder, a name not in the list and an empty name are each
        // refused with error 5.
        for (const QString& bad : {QStringLiteral("../quorvel-server.sqlite"), QStringLiteral("nope.jpg"), QString()}) {
            const RawClient::Frame* f = frames(bad, 0);
            QVERIFY(f);
            QCOMPARE(f->error(), 5);
        }
        QCOMPARE(frames(four, -1)->error(), 5);
    }

    // Cameras replace those of their controller and trigger; one value out of
    // range refuses the request and stores nothing; unknown controllers are skipped.
    void camerasStoredAndChecked()
    {
        // The demo data starts with one camera of type 1 at reader 1 of controllers 1 and 2.
        QCOMPARE(storedCameras(), QStringList({"1/1:1", "2/1:1"}));
        // Controller 1 reader 1 changes to type 2, reader 13 is added with type 3, controller 999
        // is skipped without an error, and controller 2 keeps its camera.
        const RawClient::Frame* ok =
            m_client->ask(QStringLiteral("controller_camera_list_set"), 25, cameras({{1, 1, 2}, {1, 13, 3}, {999, 1, 1}}));
        QVERIFY(ok);
        QCOMPARE(ok->error(), 0);
        QCOMPARE(storedCameras(), QStringList({"1/1:2", "1/13:3", "2/1:1"}));
        // Reader 3, type 4, controller 0 and reader 15 are each out of range; the good row {2, 2,
        // 1} sent beside them is not stored either, as the last comparison shows.
        for (const auto& bad : QList<QList<qint64>>{{1, 3, 1}, {1, 1, 4}, {0, 1, 1}, {1, 15, 1}}) {
            const RawClient::Frame* f =
                m_client->ask(QStringLiteral("controller_camera_list_set"), 25, cameras({{2, 2, 1}, bad}));
            QVERIFY(f);
            QCOMPARE(f->error(), 5);
        }
        // An IP of 101 characters is refused in the same way.
        QCOMPARE(m_client->ask(QStringLiteral("controller_camera_list_set"), 25,
                               cameras({{2, 2, 1}}, QString(101, QLatin1Char('x'))))->error(), 5);
        QCOMPARE(storedCameras(), QStringList({"1/1:2", "1/13:3", "2/1:1"}));
    }

    // Deleting, the test picture, and snapshots of card reads at triggers with a camera.
    void deleteTestPictureAndEvents()
    {
        // The first entry is the newest snapshot; only its name, before the colon, is kept.
        const QString first = list().first().section(':', 0, 0);
        const auto del = [&](const QString& name) {
            return m_client->ask(QStringLiteral("delete_snapshot"), 37, query([&](TJsonWriter& w) { w.field("FILENAME", name); }))->error();
        };
        QCOMPARE(del(first), 0);
        QCOMPARE(list().size(), 5);
        // Once deleted the name is no longer known, so a second delete gets error 5.
        QCOMPARE(del(first), 5);

        const auto test = [&](int type) {
            return m_client->ask(QStringLiteral("get_camera_preview_snapshot"), 40, query([&](TJsonWriter& w) {
                w.field("CAMERA_TYPE", type).field("CAMERA_NUM", 1).field("PORT", 554);
                w.field("USERNAME", "u").field("PASSWORD", "p").field("IP", "10.1.1.9");
            }));
        };
        // Camera type 0 gives no frame; type 3 answers with a picture whose format is left to
        // QImage to find.
        QCOMPARE(test(0)->error(), Snapshots::kErrorNoFrame);
        const RawClient::Frame* pic = test(3);
        QCOMPARE(pic->error(), 0);
        QVERIFY(!QImage::fromData(QByteArray::fromBase64(pic->body(0)["PICTURE"].text().toLatin1())).isNull());

        // Demo controller 1 reader 1 takes 3 frames and 2 extra pictures; reader 2 has no camera.
        TServerDatabase& db = m_server->database();
        const QDateTime now = QDateTime::currentDateTime();
        // TakeForEvent returns the new snapshot's name, or an empty string when the trigger has no
        // camera.
        const QString taken = Snapshots::TakeForEvent(db, 1, 1, 3, now);
        QVERIFY(!taken.isEmpty());
        QVERIFY(Snapshots::TakeForEvent(db, 1, 2, 3, now).isEmpty());
        // The list counts the new file at 5: the 3 frames asked for plus the trigger camera's 2
        // extra pictures.
        QVERIFY(list().contains(taken + ":5"));
    }
};

// Creates the application object and runs each private slot in order, with init and cleanup around
// each one.
QTEST_MAIN(tst_Snapshots)
#include "tst_Snapshots.moc"
