// The stand-in server's passage counters, temperatures, presence in zones and
// remote openings, read from a small history: what each answer holds, the
// period and controller filters, and the requests refused before any SQL.
#include "Database.h"
#include "HistoryQueries7.h"
#include "wire/JsonValue.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

// Builds a non-card history row; reader holds the input or thermometer number and value holds the
// reading.
TEventRow historyRow(THistoryKind kind, const char* time, qint64 controller, int reader, qint64 value)
{
    TEventRow r;
    r.kind = kind;
    r.time = QString::fromLatin1(time);
    r.controller = controller;
    r.reader = reader;
    r.value = value;
    return r;
}

// Builds a card read where reader 1 is an entry (direction 1) and reader 2 an exit; the card is
// 1000 + user.
TEventRow pass(const char* time, qint64 user, qint64 controller, bool in, int state = 1)
{
    TEventRow r;
    r.time = QString::fromLatin1(time);
    r.user = user;
    r.card = 1000 + user;
    r.controller = controller;
    r.reader = in ? 1 : 2;
    r.direction = in ? 1 : 0;
    r.cardState = state;
    return r;
}

// Parses each body item as a JSON object; an item that does not parse becomes an empty object.
QJsonArray records(const QList<QByteArray>& body)
{
    QJsonArray out;
    for (const QByteArray& b : body)
        out.append(QJsonDocument::fromJson(b).object());
    return out;
}

} // namespace

// Works on the database alone, with no server or client, and calls the HistoryQueries7 handlers
// directly.
class tst_HistoryQueries7 : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<TServerDatabase> m_db;

    // Parses the request text and passes its root to a handler; the document stays alive for the
    // whole call, and an empty optional means the request was refused.
    std::optional<QList<QByteArray>> run(std::optional<QList<QByteArray>> (*query)(TServerDatabase&, const JsonValue&),
                                         const char* qry)
    {
        const JsonDocument doc = JsonDocument::parse(QByteArray(qry));
        return query(*m_db, doc.root());
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_db = std::make_unique<TServerDatabase>(m_dir.path());
        QString error;
        QVERIFY2(m_db->open(&error), qPrintable(error));
        // insertRow returns the new row's ID, which must equal the ID given, so events and zones
        // below can name controllers 1 and 2.
        QCOMPARE(m_db->insertRow("CONTROLLERS", {{"ID", 1}, {"DESCRIPTION", QStringLiteral("Вход")}}), qint64(1));
        QCOMPARE(m_db->insertRow("CONTROLLERS", {{"ID", 2}, {"DESCRIPTION", QStringLiteral("Склад")}}), qint64(2));
        QCOMPARE(m_db->insertRow("DEPARTMENTS", {{"ID_DEPARTMENT", 4}, {"DEPT_NAME", QStringLiteral("Цех")}}), qint64(4));
        for (int u = 1; u <= 3; ++u)
            QCOMPARE(m_db->insertRow("USERS", {{"ID", u}, {"MANDATORY_INFO", QStringLiteral("U%1").arg(u)},
                                               {"CARD", 1000 + u}, {"ID_DEPARTMENT", u == 2 ? 4 : 0}}),
                     qint64(u));
        // Operator 5 exists and operator 99 does not, so remoteOpenings can show a missing
        // operator as "---".
        QVERIFY(m_db->insertRow("OPERATORS", {{"ID", 5}, {"USERNAME", QStringLiteral("operator5")}, {"PWHASH", QStringLiteral("x")}}) > 0);
        using K = THistoryKind;
        QVERIFY(m_db->addEvents({
            // Input 1 of controller 1 became active three times on 2 March
            // (and inactive as often), input 2 once; controller 2 once; a
            // day outside the period.
            historyRow(K::DigitalInput, "02.03.2026 08:00:00", 1, 1, 1),
            historyRow(K::DigitalInput, "02.03.2026 08:00:05", 1, 1, 0),
            historyRow(K::DigitalInput, "02.03.2026 09:00:00", 1, 1, 1),
            historyRow(K::DigitalInput, "02.03.2026 09:00:05", 1, 1, 0),
            historyRow(K::DigitalInput, "02.03.2026 10:00:00", 1, 1, 3),
            historyRow(K::DigitalInput, "02.03.2026 10:00:01", 1, 2, 3),
            historyRow(K::DigitalInput, "02.03.2026 10:00:05", 1, 1, 0),
            historyRow(K::DigitalInput, "03.03.2026 07:00:00", 2, 4, 8),
            historyRow(K::DigitalInput, "05.03.2026 07:00:00", 1, 1, 1),
            historyRow(K::Temperature, "02.03.2026 08:00:00", 1, 1, 3655),
            historyRow(K::Temperature, "02.03.2026 08:00:00", 1, 2, -120),
            historyRow(K::Temperature, "02.03.2026 08:30:00", 2, 1, 2100),
            historyRow(K::Temperature, "06.03.2026 08:30:00", 2, 1, 2100),
            // User 1 came in and left; user 2 is in at controller 1; user 3
            // passed controller 1 and then went in at controller 2 (a refused
            // read later does not count).
            pass("02.03.2026 08:00:00", 1, 1, true),
            pass("02.03.2026 17:00:00", 1, 1, false),
            pass("02.03.2026 08:10:00", 2, 1, true),
            pass("02.03.2026 08:20:00", 3, 1, true),
            pass("02.03.2026 08:25:00", 3, 2, true),
            pass("02.03.2026 09:00:00", 3, 1, false, 17),
        }));
        // The third zone gets no controller and is expected in the answer with no users.
        const qint64 office = m_db->addZone(QStringLiteral("Офис"));
        const qint64 store = m_db->addZone(QStringLiteral("Склад"));
        m_db->addZone(QStringLiteral("Празна"));
        QVERIFY(m_db->assignZoneController(office, 1, true));
        QVERIFY(m_db->assignZoneController(store, 2, true));
        // Of the four openings, the ones at 01.03 23:59:59 and 04.03 00:00:00 sit just outside a 2
        // to 3 March period.
        QVERIFY(m_db->addRemoteOpening(QStringLiteral("02.03.2026 10:00:00"), 5, 1, 2));
        QVERIFY(m_db->addRemoteOpening(QStringLiteral("01.03.2026 23:59:59"), 5, 1, 1));
        QVERIFY(m_db->addRemoteOpening(QStringLiteral("03.03.2026 07:00:00"), 99, 2, 4));
        QVERIFY(m_db->addRemoteOpening(QStringLiteral("04.03.2026 00:00:00"), 5, 1, 1));
    }

    void inputCounts_data()
    {
        QTest::addColumn<QByteArray>("qry");
        // For example, controller 1 on 2 March has input 1 at values 1, 1 and 3, where any nonzero
        // value is an activation, so D1 is 3. Input 2 once gives D2 1. Dividing by 2 gives 3 / 2 =
        // 1, and 5 March's single activation becomes 0 but is still listed.
        QTest::addColumn<QString>("expected"); // controller:date:D1,D2,D3,D4 per record
        QTest::newRow("all controllers")
            << QByteArray(R"({"ID_CONTROLLER":0,"DATE_FROM":"02.03.2026","DATE_TO":"03.03.2026","DIVIDE_BY":1})")
            << "1:02.03.2026:3,1,0,0 2:03.03.2026:0,0,0,1";
        QTest::newRow("one controller, divided by 2")
            << QByteArray(R"({"ID_CONTROLLER":1,"DATE_FROM":"02.03.2026","DATE_TO":"05.03.2026","DIVIDE_BY":2})")
            << "1:02.03.2026:1,0,0,0 1:05.03.2026:0,0,0,0";
        QTest::newRow("dates in either order")
            << QByteArray(R"({"ID_CONTROLLER":2,"DATE_FROM":"03.03.2026","DATE_TO":"01.03.2026","DIVIDE_BY":1})")
            << "2:03.03.2026:0,0,0,1";
    }
    void inputCounts()
    {
        QFETCH(QByteArray, qry);
        QFETCH(QString, expected);
        // Reads the five D fields of each record into one space-separated string, in the order of
        // the answer.
        const auto body = run(HistoryQueries7::InputCounts, qry.constData());
        QVERIFY(body);
        QStringList got;
        for (const QJsonValue& v : records(*body)) {
            const QJsonObject o = v.toObject();
            got << QStringLiteral("%1:%2:%3,%4,%5,%6")
                       .arg(o.value("ID").toInt())
                       .arg(o.value("DATE").toString())
                       .arg(o.value("D1").toInt())
                       .arg(o.value("D2").toInt())
                       .arg(o.value("D3").toInt())
                       .arg(o.value("D4").toInt());
        }
        QCOMPARE(got.join(QLatin1Char(' ')), expected);
    }

    // Values that fail the checks reach no SQL: the handler answers error 5.
    void refusedRequests_data()
    {
        // Selects the handler: 0 is InputCounts, 1 is Temperatures and 2 is RemoteOpenings, in the
        // order of the array in refusedRequests.
        QTest::addColumn<int>("query");
        QTest::addColumn<QByteArray>("qry");
        // DIVIDE_BY values of 0 and 11 are expected to be refused, while 1 and 2 pass in
        // inputCounts.
        QTest::newRow("divide by 0") << 0 << QByteArray(R"({"ID_CONTROLLER":0,"DATE_FROM":"02.03.2026","DATE_TO":"03.03.2026","DIVIDE_BY":0})");
        QTest::newRow("divide by 11") << 0 << QByteArray(R"({"ID_CONTROLLER":0,"DATE_FROM":"02.03.2026","DATE_TO":"03.03.2026","DIVIDE_BY":11})");
        QTest::newRow("controller not a number")
            << 0 << QByteArray(R"({"ID_CONTROLLER":"1 OR 1=1","DATE_FROM":"02.03.2026","DATE_TO":"03.03.2026","DIVIDE_BY":1})");
        QTest::newRow("date not a date") << 1 << QByteArray(R"({"DATE_FROM":"2026-03-02' --","DATE_TO":"03.03.2026","ID_CONTROLLER":0})");
        QTest::newRow("negative controller") << 1 << QByteArray(R"({"DATE_FROM":"02.03.2026","DATE_TO":"03.03.2026","ID_CONTROLLER":-1})");
        QTest::newRow("openings without dates") << 2 << QByteArray("{}");
    }
    void refusedRequests()
    {
        QFETCH(int, query);
        QFETCH(QByteArray, qry);
        // The same order as the query column's indexes.
        decltype(&HistoryQueries7::InputCounts) f[] = {HistoryQueries7::InputCounts, HistoryQueries7::Temperatures,
                                                       HistoryQueries7::RemoteOpenings};
        QVERIFY(!run(f[query], qry.constData()));
    }

    // Readings in time order; the second thermometer is named apart; only the
    // chosen controller when one is chosen.
    void temperatures()
    {
        // All controllers on 2 March give three readings; the 6 March one falls outside the
        // period.
        auto body = run(HistoryQueries7::Temperatures,
                        R"({"DATE_FROM":"02.03.2026","DATE_TO":"02.03.2026","ID_CONTROLLER":0})");
        QVERIFY(body);
        QJsonArray r = records(*body);
        QCOMPARE(r.size(), 3);
        QCOMPARE(r.at(0).toObject().value("DATE_TIME_").toString(), QStringLiteral("02.03.2026 08:00:00"));
        // The raw stored value comes back unchanged, for example 3655, not a scaled number.
        QCOMPARE(r.at(0).toObject().value("TEMPERATURE").toInt(), 3655);
        QCOMPARE(r.at(0).toObject().value("CONTROLLER").toString(), QStringLiteral("Вход"));
        QCOMPARE(r.at(1).toObject().value("TEMPERATURE").toInt(), -120);
        // Thermometer 2 gets " - 2" added to the controller's description.
        QCOMPARE(r.at(1).toObject().value("CONTROLLER").toString(), QStringLiteral("Вход - 2"));
        QCOMPARE(r.at(2).toObject().value("ID_CONTROLLER").toInt(), 2);
        body = run(HistoryQueries7::Temperatures,
                   R"({"DATE_FROM":"01.03.2026","DATE_TO":"31.03.2026","ID_CONTROLLER":2})");
        QVERIFY(body);
        QCOMPARE(body->size(), 2);
    }

    // Whoever's last allowed read was an entrance is in the zone of that
    // controller; a zone without anyone is still listed.
    void zonePresence()
    {
        // Takes no filter and returns its records directly rather than as an optional.
        const QJsonArray zones = records(HistoryQueries7::ZonePresence(*m_db));
        QCOMPARE(zones.size(), 3);
        QStringList got;
        for (const QJsonValue& z : zones) {
            QStringList users;
            for (const QJsonValue& u : z.toObject().value("USERS").toArray()) {
                const QJsonObject o = u.toObject();
                users << o.value("MANDATORY_INFO").toString() + QLatin1Char('/') +
                             QString::number(o.value("CARD").toInt()) + QLatin1Char('/') +
                             o.value("DEPT_NAME").toString() + QLatin1Char('/') + o.value("TIME").toString();
            }
            got << z.toObject().value("ID_ZONE_NAME").toString() + QLatin1Char('=') + users.join(QLatin1Char(','));
        }
        // U1 entered and then left, so U1 is absent. U3's refused read at controller 1 is ignored,
        // which puts U3 in Склад by its 08:25 entry, with an empty department. The empty zone
        // closes the list.
        QCOMPARE(got, (QStringList{QStringLiteral("Офис=U2/1002/Цех/02.03.2026 08:10:00"),
                                   QStringLiteral("Склад=U3/1003//02.03.2026 08:25:00"), QStringLiteral("Празна=")}));
        QCOMPARE(zones.at(0).toObject().value("CONTROLLERS").toArray().at(0).toObject().value("ID").toInt(), 1);
    }

    // The openings of whole days, in time order; a deleted operator is "---".
    void remoteOpenings()
    {
        // The 2 to 3 March period takes whole days, so only the openings at 02.03 10:00 and 03.03
        // 07:00 come back.
        const auto body = run(HistoryQueries7::RemoteOpenings, R"({"DATE_FROM":"02.03.2026","DATE_TO":"03.03.2026"})");
        QVERIFY(body);
        const QJsonArray r = records(*body);
        QCOMPARE(r.size(), 2);
        QCOMPARE(r.at(0).toObject().value("USERNAME").toString(), QStringLiteral("operator5"));
        QCOMPARE(r.at(0).toObject().value("DATE_TIME_").toString(), QStringLiteral("02.03.2026 10:00:00"));
        QCOMPARE(r.at(0).toObject().value("RELAY").toInt(), 2);
        QCOMPARE(r.at(0).toObject().value("ID_CONTROLLER").toInt(), 1);
        // Operator 99 has no OPERATORS row.
        QCOMPARE(r.at(1).toObject().value("USERNAME").toString(), QStringLiteral("---"));
        QCOMPARE(r.at(1).toObject().value("RELAY").toInt(), 4);
    }
};

QTEST_GUILESS_MAIN(tst_HistoryQueries7)
#include "tst_HistoryQueries7.moc"
