// The stand-in server's time zones, access templates and zones: what it
// stores and answers, what it refuses to store, and who may change them.
#include "RawClient.h"
#include "Server.h"
#include "model/TimeZone.h"
#include "wire/JsonWriter.h"

#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

// The server is started with this password as its admin password, and each admin session in the
// tests signs in with it.
const QString kAdminPassword = QStringLiteral("tajna-1234");

// One active interval of a zone query. day counts from 1 to 7 and interval from 1 to 8, matching
// the loops of zoneQuery; start and stop are sent as text.
struct Interval {
    int day, interval;
    const char* start;
    const char* stop;
};

// A "timezone_set" query as the client writes it; days and startTime can be
// spoiled by a test.
QByteArray zoneQuery(qint64 controller, int num, int relay, const QList<Interval>& active, int days = 7,
                     const char* startTime = "06:00:00")
{
    // Builds a DAYS array of `days` inner arrays, each with exactly eight interval objects. An
    // interval named in active is sent active with its times; every other one is sent inactive
    // from 00:00:00 to 23:59:59. The zone itself is always sent active, with fixed dates and a
    // 22:00:00 stop time. If two entries of active name the same day and interval, the later one
    // wins, since on is overwritten.
    TJsonWriter w;
    w.beginObject().field("ID_CONTROLLER", controller).field("TZ_NUM", num).field("TZ_ACTIVE", 1);
    w.field("TZ_RELAYOPEN", relay).field("TZ_STARTDATE", "01.01.2024").field("TZ_STARTTIME", startTime);
    w.field("TZ_STOPDATE", "31.12.2024").field("TZ_STOPTIME", "22:00:00");
    w.key("DAYS").beginArray();
    for (int d = 1; d <= days; ++d) {
        w.beginArray();
        for (int i = 1; i <= 8; ++i) {
            const Interval* on = nullptr;
            for (const Interval& iv : active)
                if (iv.day == d && iv.interval == i)
                    on = &iv;
            w.beginObject()
                .field("TZ_IACTIVE", on ? 1 : 0)
                .field("TZ_ISTART", on ? on->start : "00:00:00")
                .field("TZ_ISTOP", on ? on->stop : "23:59:59")
                .endObject();
        }
        w.endArray();
    }
    w.endArray().endObject();
    return w.take();
}

// The "timezone_get" query: the controller, and the zone number under key TZ.
QByteArray zoneGet(qint64 controller, int zone)
{
    TJsonWriter w;
    w.beginObject().field("ID_CONTROLLER", controller).field("TZ", zone).endObject();
    return w.take();
}

} // namespace

class tst_AccessStore : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // One server serves all test functions, started in initTestCase, so what one test stores is
    // still there for the next.
    std::unique_ptr<TStandInServer> m_server;
    // Stays empty if newPasswords names no "operator"; the operator's sign-in would then fail.
    QString m_operatorPassword;

    // The zone as the client's reader takes it from the answer.
    static TTimeZone readZone(const RawClient::Frame* f)
    {
        // A missing frame, or a body of other than two parts, leaves z default-built. A failed
        // answer then shows up as failed field comparisons rather than a crash.
        TTimeZone z;
        if (f && f->bodySize() == 2)
            ReadTimeZoneAnswer(z, f->body(0), f->body(1));
        return z;
    }

private Q_SLOTS:
    void initTestCase()
    {
        TServerConfig c;
        c.dataDir = m_dir.path();
        c.port = 0; // any free port: the tests run side by side
        c.demoUsers = 5;
        c.sessionIdleMs = 60000;
        c.adminPassword = kAdminPassword;
        m_server = std::make_unique<TStandInServer>(c);
        QString error;
        QVERIFY2(m_server->start(&error), qPrintable(error));
        // newPasswords is read once, right after start, and only the "operator" entry is kept.
        for (const auto& [name, pw] : m_server->newPasswords())
            if (name == QLatin1String("operator"))
                m_operatorPassword = pw;
    }
    void cleanupTestCase() { m_server.reset(); }

    // A zone is stored whole and read back as sent; a zone the server cannot
    // use is refused and leaves the stored one as it was.
    void timeZoneStoredWhole()
    {
        RawClient admin(m_server->port());
        QVERIFY(admin.signIn(QStringLiteral("admin"), kAdminPassword));
        // Zone 9 of controller 2 has not been set yet, but the answer still carries number 9 and
        // is inactive.
        const TTimeZone unused = readZone(admin.ask(QStringLiteral("timezone_get"), 160, zoneGet(2, 9)));
        QCOMPARE(unused.Num, quint8(9));
        QVERIFY(!unused.Active);

        // Relay 3; day 1 interval 1 from 08:00 to 17:00; day 7 interval 8 from 20:00 to 21:30.
        // Error 0 means it was stored.
        const auto* set = admin.ask(QStringLiteral("timezone_set"), 161,
                                    zoneQuery(2, 9, 3, {{1, 1, "08:00:00", "17:00:00"}, {7, 8, "20:00:00", "21:30:00"}}));
        QVERIFY(set);
        QCOMPARE(set->error(), 0);
        // The start time 06:00 comes from zoneQuery's default. Day 2 interval 1 was sent inactive
        // and must come back so.
        const auto check = [&] {
            const TTimeZone z = readZone(admin.ask(QStringLiteral("timezone_get"), 160, zoneGet(2, 9)));
            QVERIFY(z.Active);
            QCOMPARE(int(z.OpenRelay), 3);
            QCOMPARE(ReadRules::ToQTime(z.StartTime), QTime(6, 0));
            QVERIFY(z.GetDay(1, 1).Active);
            QCOMPARE(ReadRules::ToQTime(z.GetDay(1, 1).EndTimes), QTime(17, 0));
            QCOMPARE(ReadRules::ToQTime(z.GetDay(7, 8).StartTimes), QTime(20, 0));
            QVERIFY(!z.GetDay(2, 1).Active);
        };
        check();

        // Each of these differs from a valid query in one value only, and each must get error 5.
        const QList<QByteArray> refused{
            zoneQuery(2, 17, 3, {}),                 // no zone 17
            zoneQuery(2, 9, 3, {}, 6),               // six days
            zoneQuery(2, 9, 3, {}, 7, "25:00:00"),   // not a time
            zoneQuery(99, 9, 3, {}),                 // no such controller
        };
        for (const QByteArray& q : refused) {
            const auto* f = admin.ask(QStringLiteral("timezone_set"), 161, q);
            QVERIFY(f);
            QCOMPARE(f->error(), 5);
        }
        // Reading the same zone 9 back after four refusals proves that none of them wrote
        // anything.
        check();
    }

    // Reading needs no right; changing needs the right of each window.
    void changesNeedTheirRight()
    {
        RawClient op(m_server->port());
        QVERIFY(op.signIn(QStringLiteral("operator"), m_operatorPassword));
        // Each row gives the window uid, its exe code, the query, and the error the operator must
        // get: 0 for reads, 5 for changes.
        const struct {
            const char* uid;
            int exe;
            QByteArray qry;
            int error;
        } cases[] = {
            {"timezone_get", 160, zoneGet(1, 1), 0},
            {"timezone_set", 161, zoneQuery(1, 1, 255, {}), 5},
            {"template_access_list", 109, R"({"CMD":0,"ID":0,"NAME":""})", 0},
            {"template_access_list", 109, R"({"CMD":1,"ID":0,"NAME":"X"})", 5},
            {"template_access_controller_list", 110, R"({"CMD":0,"ID_TEMPLATE":1,"CONTROLLERS":[]})", 0},
            {"template_access_controller_list", 110, R"({"CMD":2,"ID_TEMPLATE":1,"CONTROLLERS":[]})", 5},
            {"zone_list", 102, "{}", 0},
            {"zone_add", 103, R"({"DESCRIPTION":"X"})", 5},
            {"zone_assign_controller", 112, R"({"ID_ZONE":1,"ID_CONTROLLER":1,"VALUE":1})", 5},
        };
        for (const auto& c : cases) {
            const auto* f = op.ask(QLatin1String(c.uid), c.exe, c.qry);
            // The uid names the row whose ask gave no frame.
            QVERIFY2(f, c.uid);
            QCOMPARE(f->error(), c.error);
        }
    }

    // A template's entries and a zone's controllers come back as stored.
    void templatesAndZonesRoundTrip()
    {
        RawClient admin(m_server->port());
        QVERIFY(admin.signIn(QStringLiteral("admin"), kAdminPassword));
        // CMD 1 adds a template. The answer echoes CMD 1 with the new template's ID, which must be
        // positive.
        const auto* add = admin.ask(QStringLiteral("template_access_list"), 109, R"({"CMD":1,"ID":0,"NAME":"Гости"})");
        QVERIFY(add);
        QCOMPARE(add->body(0)["CMD"].toInt(), 1);
        const qint64 id = add->body(0)["ID"].toInt64();
        QVERIFY(id > 0);
        // CMD 2 stores the template's controller entries; %1 takes the ID just returned.
        const QByteArray store = QStringLiteral(
            R"({"CMD":2,"ID_TEMPLATE":%1,"CONTROLLERS":[{"ID_CONTROLLER":3,"RFID_1":1,"RFID_2":0,"READER_CHECK":1,"TIMEZONE":4}]})")
                                     .arg(id)
                                     .toUtf8();
        QCOMPARE(admin.ask(QStringLiteral("template_access_controller_list"), 110, store)->error(), 0);
        // CMD 0 reads the entries back: one entry with the values sent, plus an IP that the store
        // query never carried and the answer adds for controller 3.
        const auto* read = admin.ask(QStringLiteral("template_access_controller_list"), 110,
                                     QStringLiteral(R"({"CMD":0,"ID_TEMPLATE":%1})").arg(id).toUtf8());
        QVERIFY(read);
        QCOMPARE(read->bodySize(), 1);
        QCOMPARE(read->body(0)["ID_CONTROLLER"].toInt(), 3);
        QCOMPARE(read->body(0)["READER_CHECK"].toInt(), 1);
        QCOMPARE(read->body(0)["TIMEZONE"].toInt(), 4);
        QCOMPARE(read->body(0)["IP"].text(), QString("192.168.1.103"));

        QCOMPARE(admin.ask(QStringLiteral("zone_add"), 103, R"({"DESCRIPTION":"Покрив"})")->error(), 0);
        // Scans zone_list for the zone named "Покрив" and returns its ID and the size of its
        // CONTROLLERS. It returns (0, -1) when the list is missing or the zone is absent.
        const auto zoneId = [&] {
            const auto* list = admin.ask(QStringLiteral("zone_list"), 102);
            for (qsizetype i = 0; list && i < list->bodySize(); ++i)
                if (list->body(i)["ID_ZONE_NAME"].text() == QStringLiteral("Покрив"))
                    return std::pair{list->body(i)["ID_ZONE"].toInt64(), list->body(i)["CONTROLLERS"].size()};
            return std::pair{qint64(0), qsizetype(-1)};
        };
        const qint64 zone = zoneId().first;
        QVERIFY(zone > 0);
        // VALUE 1 puts controller 2 in the zone and 0 takes it out; the lambda returns the
        // answer's error.
        const auto assign = [&](int value) {
            return admin
                .ask(QStringLiteral("zone_assign_controller"), 112,
                     QStringLiteral(R"({"ID_ZONE":%1,"ID_CONTROLLER":2,"VALUE":%2})").arg(zone).arg(value).toUtf8())
                ->error();
        };
        QCOMPARE(assign(1), 0);
        QCOMPARE(assign(1), 0); // twice is still once
        // After two assignments the zone lists controller 2 only once.
        QCOMPARE(zoneId().second, qsizetype(1));
        QCOMPARE(assign(0), 0);
        QCOMPARE(zoneId().second, qsizetype(0));
    }
};

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(tst_AccessStore)
#include "tst_AccessStore.moc"
