/*
 * Drives a TClientThread against a FakeServer over a real socket, with a FakeClock as the link's
 * time source, so time-outs and reconnect waits are stepped by advancing the clock and calling
 * tmrCheckTimer by hand. Helper functions are checked first on their own: the IPv4 pattern, the
 * request counter and the layout of the wire object. Each test builds its own Wire, whose link
 * connects to that test's server. Windows are ResultRecorders that receive posted notices by
 * handle, and LinkRecorder collects the main-window hooks. init resets the shared LinkStatus,
 * which would otherwise carry session and connection state from one test into the next.
 */
#include "app/Globals.h"
#include "support/FakeClock.h"
#include "link/ClientThread.h"
#include "wire/JsonWriter.h"
#include "link/LinkStatus.h"
#include "platform/Clock.h"
#include "support/FakeServer.h"
#include "support/Recorders.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QTest>
#include <limits>
#include <memory>

namespace {
// Expected log line when a request repeats one that is still waiting; it is compared against the
// LinkRecorder lines.
const QString kAlreadySent = QStringLiteral("Заявката вече е изпратена.");
// Expected log line when the connection drops or a connect attempt is refused.
const QString kCannotConnect = QStringLiteral("Невъзможно свързване със сървър");

// A fake server, a fake clock, a recording main window and a link connected
// to the server.
struct Wire {
    FakeServer server;
    FakeClock clock;
    LinkRecorder hooks;
    // Declared after server, so it is built once the server's address and port exist and is
    // destroyed before the server it is connected to.
    std::unique_ptr<TClientThread> link;

    Wire() : link(std::make_unique<TClientThread>(server.address(), server.port()))
    {
        link->setStamp(stamp());
    }
    static TLinkStamp stamp(const QString& version = QStringLiteral("1.0.0.1"), quint16 timeout = 5000)
    {
        TLinkStamp s;
        s.version = version;
        s.timeoutMs = timeout;
        return s;
    }
    bool connected()
    {
        // Both sides must agree: the link reports ssConnected and the server has accepted the
        // connection. If either wait fails, the result is false.
        return QTest::qWaitFor([this] { return link->socketState() == ssConnected; }) &&
               server.waitForConnection();
    }
    // queue() holds owning pointers in send order, so index 0 is the oldest request still kept.
    const TClientMessage& entry(size_t i) const { return *link->queue().at(i); }
};
} // namespace

class tst_ClientThread : public QObject {
    Q_OBJECT
private slots:
    void init();

    void ipv4Pattern_data();
    void ipv4Pattern();
    void requestCounter_data();
    void requestCounter();
    void wireObject_data();
    void wireObject();

    void serverReceivesExactBytes();
    void severalRequestsInFlightInOrder();
    void duplicateRule_data();
    void duplicateRule();
    void timeOut_data();
    void timeOut();
    void deadlineFiresByItself();
    void sameUidInFlight_data();
    void sameUidInFlight();
    void idleConnectedLinkArmsNoTimer();
    void droppedConnectionNotifiesWaitingWindows();
    void reconnectOnlyAfterMoreThanASecond();
    void failedConnectWaitsASecondToo();
    void changeParamsMovesToTheNewServer();
    void roundTrip_data();
    void roundTrip();
};

void tst_ClientThread::init()
{
    // LinkStatus is shared by all links and tests, so the session and connection flags are cleared
    // before each test.
    LinkStatus().reset();
}

void tst_ClientThread::ipv4Pattern_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<bool>("numeric");
    // Numeric means four dot-separated decimal parts from 0 to 255, with no leading zeros, spaces
    // or trailing dot. Host names and the empty string are not numeric.
    QTest::newRow("loopback") << "127.0.0.1" << true;
    QTest::newRow("all zero") << "0.0.0.0" << true;
    QTest::newRow("top") << "255.255.255.255" << true;
    QTest::newRow("two-digit parts") << "10.20.99.199" << true;
    QTest::newRow("leading zero") << "192.168.001.10" << false;
    QTest::newRow("part above 255") << "10.0.0.256" << false;
    QTest::newRow("three parts") << "10.0.0" << false;
    QTest::newRow("five parts") << "1.2.3.4.5" << false;
    QTest::newRow("trailing dot") << "1.2.3.4." << false;
    QTest::newRow("space") << " 1.2.3.4" << false;
    QTest::newRow("host name") << "server.local" << false;
    QTest::newRow("empty") << "" << false;
}

void tst_ClientThread::ipv4Pattern()
{
    QFETCH(QString, server);
    QFETCH(bool, numeric);
    QCOMPARE(IsIPv4Address(server), numeric);
    // The constructor and ChangeParams must both classify the host the way IsIPv4Address does, and
    // ChangeParams must store the new host and port.
    TClientThread link(server, 6000);
    link.StopALL();
    QCOMPARE(link.hostIsNumeric(), numeric);
    link.ChangeParams(server, 6001);
    QCOMPARE(link.hostIsNumeric(), numeric);
    QCOMPARE(link.host(), server);
    QCOMPARE(link.port(), quint16(6001));
}

void tst_ClientThread::requestCounter_data()
{
    QTest::addColumn<qint32>("before");
    QTest::addColumn<qint32>("after");
    // The counter adds one and wraps from the largest qint32 to the smallest. It never yields 0,
    // so -1 goes straight to 1.
    QTest::newRow("from 1") << 1 << 2;
    QTest::newRow("max wraps negative") << std::numeric_limits<qint32>::max()
                                        << std::numeric_limits<qint32>::min();
    QTest::newRow("min goes on") << std::numeric_limits<qint32>::min()
                                 << std::numeric_limits<qint32>::min() + 1;
    QTest::newRow("-1 skips 0") << -1 << 1;
}

void tst_ClientThread::requestCounter()
{
    QFETCH(qint32, before);
    QFETCH(qint32, after);
    QCOMPARE(NextRequestCounter(before), after);
}

void tst_ClientThread::wireObject_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("cmd");
    // Code 0 goes out with CMD 2, and any other code is copied into CMD. EXE carries the code as
    // given in every row.
    QTest::newRow("code 0 sends CMD 2") << 0 << 2;
    QTest::newRow("code 1") << 1 << 1;
    QTest::newRow("code 2") << 2 << 2;
    QTest::newRow("code 255") << 255 << 255;
}

void tst_ClientThread::wireObject()
{
    QFETCH(int, code);
    QFETCH(int, cmd);
    const TClientMessage m(quint8(code), QStringLiteral("uid_x"), QStringLiteral("{}"), 3, 4);
    // The counter is passed in and written as COUNTER verbatim, even when it is negative.
    const QByteArray bytes = TClientThread::BuildWireRequest(m, -7, TLinkStamp(), QString());
    // The frame is a JSON array holding a single object.
    QVERIFY(bytes.startsWith("[{") && bytes.endsWith("}]"));
    const QJsonObject o = QJsonDocument::fromJson(bytes).array().at(0).toObject();
    QCOMPARE(o.value("CMD").toInt(), cmd);
    QCOMPARE(o.value("EXE").toInt(), code);
    QCOMPARE(o.value("COUNTER").toInt(), -7);
    // Key order is part of the wire format.
    qsizetype at = 0;
    // Each key is searched from the previous hit onward. A key that stands earlier in the bytes
    // makes indexOf return -1, which fails the check.
    for (const char* key : {"CMD", "SESSION", "UID", "QRY", "EXE", "HNDL", "VER", "MOD", "ADMIN",
                            "COUNTER", "BROADCAST", "LANGUAGE", "CLIENT"}) {
        const qsizetype next = bytes.indexOf(QByteArray("\"") + key + "\":", at);
        QVERIFY2(next >= at, key);
        at = next;
    }
}

void tst_ClientThread::serverReceivesExactBytes()
{
    Wire w;
    QVERIFY(w.connected());
    // The session on the shared LinkStatus is what the link writes as SESSION.
    LinkStatus().setSession(QStringLiteral("S-1"));
    w.link->setStamp(Wire::stamp(QStringLiteral("1.2.3.4")));
    TJsonWriter q;
    q.beginObject().field("NAME", QStringLiteral("Я/\"x\"")).endObject();
    const QString qry = q.takeString();
    QCOMPARE(qry, QStringLiteral(R"({"NAME":"\u042F\/\"x\""})"));

    // The expected bytes show how the arguments are used: UID userlist plus suffix _7, EXE 0 and
    // therefore CMD 2, HNDL 4294967295 (the largest quint32) and MOD 9.
    w.link->AddSQLRequest(QStringLiteral("userlist"), qry, 0, 4294967295u, 9,
                          QStringLiteral("_7"));
    QVERIFY(w.server.waitForRequests(1));
    // QRY is escaped a second time inside the wire object.
    QCOMPARE(w.server.request(0),
             QByteArray(R"([{"CMD":2,"SESSION":"S-1","UID":"userlist_7",)"
                        R"("QRY":"{\"NAME\":\"\\u042F\\\/\\\"x\\\"\"}","EXE":0,)"
                        R"("HNDL":4294967295,"VER":"1.2.3.4","MOD":9,"ADMIN":0,"COUNTER":1,)"
                        R"("BROADCAST":1,"LANGUAGE":0,"CLIENT":1}])"));
    // The first request took COUNTER 1, so the counter now stands at 2.
    QCOMPARE(w.link->requestCounter(), 2);
    // A sent entry is marked Checked and stamped with the fake clock's current time, which starts
    // its time-out.
    QVERIFY(w.entry(0).Checked());
    QCOMPARE(w.entry(0).TimeSent(), w.clock.now());
    // Nothing beyond the single frame reached the server.
    QCOMPARE(w.server.pendingBytes(), QByteArray());
}

void tst_ClientThread::severalRequestsInFlightInOrder()
{
    Wire w;
    // Starting at the largest qint32 makes the three requests show the wrap: max, then min, then
    // min + 1.
    w.link->setRequestCounter(std::numeric_limits<qint32>::max());
    // Queued before the link is connected: they wait and go out once it is.
    for (int i = 0; i < 3; ++i)
        w.link->AddSQLRequest(QStringLiteral("uid_%1").arg(i), QStringLiteral("{}"), 1, 0, 0);
    QVERIFY(w.connected());
    QVERIFY(w.server.waitForRequests(3));
    QCOMPARE(w.server.requestCount(), 3);
    const qint32 expected[] = {std::numeric_limits<qint32>::max(),
                               std::numeric_limits<qint32>::min(),
                               std::numeric_limits<qint32>::min() + 1};
    // Order on the wire follows the order of AddSQLRequest, for UIDs and counters alike.
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(w.server.requestUid(i), QStringLiteral("uid_%1").arg(i));
        QCOMPARE(w.server.requestObject(i).value("COUNTER").toInteger(), expected[i]);
        QVERIFY(w.entry(size_t(i)).Checked()); // all three wait at once
    }
}

void tst_ClientThread::duplicateRule_data()
{
    QTest::addColumn<QString>("uid");
    QTest::addColumn<QString>("suffix2");
    QTest::addColumn<QString>("qry2");
    QTest::addColumn<bool>("answered");
    QTest::addColumn<bool>("forced");
    QTest::addColumn<int>("entries");
    QTest::addColumn<QString>("logLine");   // empty: nothing logged
    QTest::addColumn<int>("firstNotice");   // code the first window gets; -1 none
    QTest::addColumn<bool>("otherWindow");  // the second request comes from another window

    // Every row's first request uses this query from window first, with suffix "_a", or no suffix
    // for check_for_update.
    const QString q = QStringLiteral(R"({"ID":1})");
    // Same UID, suffix and query from the same window while the first still waits: nothing new is
    // queued, and kAlreadySent is logged with number 0.
    QTest::newRow("waiting") << "userlist" << "_a" << q << false << false << 1 << kAlreadySent
                             << -1 << false;
    // A check_for_update repeat is dropped the same way, but no line is logged.
    QTest::newRow("waiting check_for_update") << "check_for_update" << "" << q << false << false
                                              << 1 << QString() << -1 << false;
    // When the first was already answered, the query is logged and the first window gets
    // action_already_exists with code 7. The repeat is still sent: the queue holds one entry, yet
    // the server receives two requests.
    QTest::newRow("answered") << "userlist" << "_a" << q << true << false << 1
                              << QStringLiteral("Request already exists: ") + q << 7 << false;
    // A different suffix, a different query, or a suffix that differs only in letter case makes a
    // new request.
    QTest::newRow("other suffix") << "userlist" << "_b" << q << false << false << 2 << QString()
                                  << -1 << false;
    QTest::newRow("other query") << "userlist" << "_a" << QStringLiteral(R"({"ID":2})") << false
                                 << false << 2 << QString() << -1 << false;
    QTest::newRow("suffix is case-sensitive") << "userlist" << "_A" << q << false << false << 2
                                              << QString() << -1 << false;
    // forced queues the repeat regardless.
    QTest::newRow("forced") << "userlist" << "_a" << q << false << true << 2 << QString() << -1 << false;
    // The same request from another window is that window's own request: it goes
    // out, so that window gets its answer (it used to wait until a time-out).
    QTest::newRow("other window") << "userlist" << "_a" << q << false << false << 2 << QString()
                                  << -1 << true;
    // From another window, the repeat is queued and sent even when the first was answered, with no
    // log line and no notice.
    QTest::newRow("other window, first answered") << "userlist" << "_a" << q << true << false << 2
                                                  << QString() << -1 << true;
}

void tst_ClientThread::duplicateRule()
{
    QFETCH(QString, uid);
    QFETCH(QString, suffix2);
    QFETCH(QString, qry2);
    QFETCH(bool, answered);
    QFETCH(bool, forced);
    QFETCH(int, entries);
    QFETCH(QString, logLine);
    QFETCH(int, firstNotice);
    QFETCH(bool, otherWindow);

    Wire w;
    ResultRecorder first, second;
    ResultRecorder& sender = otherWindow ? second : first;
    // check_for_update goes without a suffix in these rows, and all others go with "_a".
    const QString suffix1 = uid == QLatin1String("check_for_update") ? QString() : "_a";
    const QString q1 = QStringLiteral(R"({"ID":1})");
    QVERIFY(w.connected());
    w.link->AddSQLRequest(uid, q1, 1, first.handle(), 0, suffix1);
    QVERIFY(w.server.waitForRequests(1));
    // SetResponded takes the full UID, suffix included.
    if (answered)
        w.link->SetResponded(uid + suffix1);

    w.link->AddSQLRequest(uid, qry2, 1, sender.handle(), 0, suffix2, forced);
    QCOMPARE(int(w.link->queue().size()), entries);
    // The newest entry belongs to whichever window sent the second request.
    QCOMPARE(w.link->queue().back()->hndlReceiver(), sender.handle());
    QCOMPARE(w.hooks.lines.size(), logLine.isEmpty() ? 0 : 1);
    if (!logLine.isEmpty())
        QCOMPARE(w.hooks.lines.first(), (LinkRecorder::Line{logLine, 0}));
    if (firstNotice >= 0) {
        // The notice is posted, so QTRY waits for the event to be delivered.
        QTRY_COMPARE(first.results.size(), 1);
        QCOMPARE(first.results.first(),
                 ResultRecorder::Result(QStringLiteral("action_already_exists"), firstNotice));
    }
    // Whatever was queued goes out.
    QVERIFY(w.server.waitForRequests(entries == 2 || answered ? 2 : 1));
    // The second window is never notified, in any row.
    QCOMPARE(second.results.size(), 0);
}

void tst_ClientThread::timeOut_data()
{
    QTest::addColumn<bool>("acknowledged");
    QTest::newRow("unacknowledged") << false;
    QTest::newRow("acknowledged never times out") << true;
}

// The armed deadline itself fires the time-out (no step called once the clock
// passed it), so a deadline of the wrong length fails here.
void tst_ClientThread::deadlineFiresByItself()
{
    Wire w;
    // A 7000 ms time-out, so the deadline lies 7000 ms after TimeSent.
    w.link->setStamp(Wire::stamp(QStringLiteral("1.0.0.1"), 7000));
    ResultRecorder window;
    QVERIFY(w.connected());
    w.link->AddSQLRequest(QStringLiteral("uid_slow"), QStringLiteral("{}"), 1, window.handle(), 0);
    QVERIFY(w.server.waitForRequests(1));
    QTRY_VERIFY(w.link->queue().front()->Checked());
    // At 6999 ms the step does not time out; it arms the timer for the 1 ms left.
    w.clock.advance(6999);
    w.link->tmrCheckTimer(); // the deadline is now 1 ms ahead
    QVERIFY(w.link->timerArmed());
    QCOMPARE(window.results.size(), 0);
    // Now 7001 ms have passed. With no further step, the armed timer itself must deliver timeout
    // with code 6 within 500 ms of real time.
    w.clock.advance(2);
    QTRY_COMPARE_WITH_TIMEOUT(window.results.size(), 1, 500);
    QCOMPARE(window.results.first(), ResultRecorder::Result(QStringLiteral("timeout"), 6));
}

void tst_ClientThread::timeOut()
{
    QFETCH(bool, acknowledged);
    Wire w;
    w.link->setStamp(Wire::stamp(QStringLiteral("1.0.0.1"), 7000));
    ResultRecorder window;
    QVERIFY(w.connected());
    w.link->AddSQLRequest(QStringLiteral("uid_slow"), QStringLiteral("{}"), 1, window.handle(), 0);
    QVERIFY(w.server.waitForRequests(1));
    if (acknowledged)
        w.link->SetAcknowledged(QStringLiteral("uid_slow"));

    // A time-out needs more than timeoutMs: 7000 elapsed keeps the entry, and 7001 ends it.
    w.clock.advance(7000); // exactly the time-out: still waiting
    w.link->tmrCheckTimer();
    QCOMPARE(int(w.link->queue().size()), 1);

    // At 7001 ms an unacknowledged entry is removed and its window is told. An acknowledged one
    // stays, even a million milliseconds later.
    w.clock.advance(1); // one millisecond more
    w.link->tmrCheckTimer();
    if (acknowledged) {
        w.clock.advance(1000000);
        w.link->tmrCheckTimer();
        QCOMPARE(int(w.link->queue().size()), 1);
        // qWait(0) lets posted events arrive, so a stray time-out notice would show in results.
        QTest::qWait(0);
        QCOMPARE(window.results.size(), 0);
        return;
    }
    QCOMPARE(int(w.link->queue().size()), 0);
    QTRY_COMPARE(window.results.size(), 1);
    QCOMPARE(window.results.first(), ResultRecorder::Result(QStringLiteral("timeout"), 6));
}

void tst_ClientThread::sameUidInFlight_data()
{
    QTest::addColumn<bool>("byAck");
    QTest::newRow("SetAcknowledged") << true;
    QTest::newRow("SetResponded") << false;
}

// Two requests of one UID in flight: each acknowledgement or answer settles the
// first one still waiting, so the second never times out falsely.
void tst_ClientThread::sameUidInFlight()
{
    QFETCH(bool, byAck);
    Wire w;
    ResultRecorder a, b;
    QVERIFY(w.connected());
    w.link->AddSQLRequest(QStringLiteral("getcardlist"), QStringLiteral("{\"P\":1}"), 1,
                          a.handle(), 0);
    w.link->AddSQLRequest(QStringLiteral("getcardlist"), QStringLiteral("{\"P\":2}"), 1,
                          b.handle(), 0);
    QVERIFY(w.server.waitForRequests(2));
    QCOMPARE(int(w.link->queue().size()), 2);

    for (int i = 0; i < 2; ++i) {
        if (byAck) {
            // Each call settles the first matching entry that is not yet settled: the first call
            // settles entry 0 and the second settles entry 1.
            w.link->SetAcknowledged(QStringLiteral("getcardlist"));
            QVERIFY(w.entry(size_t(i)).Acknowledged());
        } else {
            w.link->SetResponded(QStringLiteral("GetCardList")); // letter case ignored
            QVERIFY(w.entry(size_t(i)).Responded());
        }
        // Entry 1 is settled only after the second call.
        QCOMPARE(w.entry(1).Acknowledged() || w.entry(1).Responded(), i == 1);
    }
    // Answered entries leave the queue; acknowledged ones stay in it.
    if (!byAck)
        QTRY_COMPARE(int(w.link->queue().size()), 0);
    // One millisecond past the time-out, neither the acknowledged entries nor the removed ones may
    // produce a notice.
    w.clock.advance(w.link->stamp().timeoutMs + 1);
    w.link->tmrCheckTimer();
    QTest::qWait(0);
    QCOMPARE(a.results.size(), 0);
    QCOMPARE(b.results.size(), 0);
}

void tst_ClientThread::idleConnectedLinkArmsNoTimer()
{
    Wire w;
    QVERIFY(w.connected());
    // A connected link with an empty queue keeps no timer armed.
    QTRY_VERIFY(!w.link->timerArmed());

    w.link->AddSQLRequest(QStringLiteral("uid_a"), QStringLiteral("{}"), 1, 0, 0);
    QVERIFY(w.server.waitForRequests(1));
    // A sent, unacknowledged request arms its deadline.
    QTRY_VERIFY(w.link->timerArmed()); // the time-out deadline
    w.link->SetAcknowledged(QStringLiteral("uid_a"));
    // Checked right after the call without waiting: acknowledging disarms the timer at once.
    QVERIFY(!w.link->timerArmed()); // acknowledged: nothing left to watch

    w.link->SetResponded(QStringLiteral("uid_a"));
    // The answer removes the entry, and with it the last reason to keep a timer.
    QTRY_COMPARE(int(w.link->queue().size()), 0);
    QTRY_VERIFY(!w.link->timerArmed());
}

void tst_ClientThread::droppedConnectionNotifiesWaitingWindows()
{
    Wire w;
    ResultRecorder acked, waiting, answered;
    // The fake server closes the connection when the request with uid_drop arrives.
    w.server.on("uid_drop", {FakeServer::Reply::drop()});
    QVERIFY(w.connected());
    QCOMPARE(LinkStatus().connected(), true);
    QVERIFY(LinkStatus().connected());
    w.link->AddSQLRequest(QStringLiteral("uid_acked"), QStringLiteral("{}"), 1, acked.handle(), 0);
    w.link->AddSQLRequest(QStringLiteral("uid_answered"), QStringLiteral("{}"), 1,
                          answered.handle(), 0);
    QVERIFY(w.server.waitForRequests(2));
    // Three states exist before the drop: one request acknowledged, one answered, and uid_drop
    // still waiting.
    w.link->SetAcknowledged(QStringLiteral("uid_acked"));
    w.link->SetResponded(QStringLiteral("uid_answered"));
    w.link->AddSQLRequest(QStringLiteral("uid_drop"), QStringLiteral("{}"), 1, waiting.handle(), 0);

    QTRY_COMPARE(w.link->socketState(), ssDisconnected);
    // The drop empties the whole queue.
    QCOMPARE(int(w.link->queue().size()), 0);
    QTRY_COMPARE(acked.results.size(), 1);
    QTRY_COMPARE(waiting.results.size(), 1);
    // The acknowledged and the waiting request both get the time-out notice; the answered one gets
    // nothing.
    QCOMPARE(acked.results.first(), ResultRecorder::Result(QStringLiteral("timeout"), 6));
    QCOMPARE(waiting.results.first(), ResultRecorder::Result(QStringLiteral("timeout"), 6));
    QCOMPARE(answered.results.size(), 0);
    QVERIFY(!LinkStatus().connected());
    QCOMPARE(LinkStatus().connected(), false);
    // The drop raises exactly one log line, the connect-failure text with number 3.
    QCOMPARE(w.hooks.lines.size(), 1);
    QCOMPARE(w.hooks.lines.first(), (LinkRecorder::Line{kCannotConnect, 3}));
}

void tst_ClientThread::reconnectOnlyAfterMoreThanASecond()
{
    Wire w;
    ResultRecorder window;
    QVERIFY(w.connected());
    w.server.dropConnection();
    QTRY_COMPARE(w.link->socketState(), ssDisconnected);
    // Queued while offline: waits for the next connection.
    w.link->AddSQLRequest(QStringLiteral("uid_later"), QStringLiteral("{}"), 1, window.handle(),
                          0);
    // A step right after the drop does not reconnect.
    w.link->tmrCheckTimer();

    // At exactly 1000 ms the link still waits, and the server has seen only the first connection.
    w.clock.advance(1000);
    w.link->tmrCheckTimer();
    QCOMPARE(w.link->socketState(), ssDisconnected);
    QCOMPARE(w.server.connectionCount(), 1);

    // At 1001 ms the step reconnects. The request queued while offline goes out on the second
    // connection (index 1) and gets no time-out notice.
    w.clock.advance(1);
    w.link->tmrCheckTimer();
    QVERIFY(w.link->socketState() != ssDisconnected);
    QVERIFY(w.connected());
    QCOMPARE(w.server.connectionCount(), 2);
    QVERIFY(w.server.waitForRequests(1));
    QCOMPARE(w.server.requestUid(0), QStringLiteral("uid_later"));
    QCOMPARE(w.server.requestConnection(0), 1);
    QCOMPARE(window.results.size(), 0);
}

// A refused connect raises only an error; the link still waits its second
// before the next attempt instead of retrying on every step.
void tst_ClientThread::failedConnectWaitsASecondToo()
{
    Wire w;
    QVERIFY(w.connected());
    // The listener is closed before the connection drops, so the next connect attempt is refused.
    w.server.stopListening();
    w.server.dropConnection();
    QTRY_COMPARE(w.link->socketState(), ssDisconnected);
    // The drop itself may already have logged the text, so only the increase is counted.
    const int errorsBefore = w.hooks.count(kCannotConnect);

    // 1001 ms after the drop, the step tries once, is refused and adds one log line.
    w.clock.advance(1001);
    w.link->tmrCheckTimer(); // tries and is refused
    QTRY_COMPARE(w.hooks.count(kCannotConnect), errorsBefore + 1);
    QTRY_COMPARE(w.link->socketState(), ssDisconnected);

    // Only 1000 ms after the refused attempt: the wait restarts at each failure, so no new attempt
    // is made yet.
    w.clock.advance(1000);
    w.link->tmrCheckTimer();
    QCOMPARE(w.link->socketState(), ssDisconnected);

    QVERIFY(w.server.resumeListening());
    // 1001 ms after the refused attempt the link connects. The refused attempt is not among the
    // server's accepted connections, hence the count of 2.
    w.clock.advance(1);
    w.link->tmrCheckTimer();
    QVERIFY(w.connected());
    QCOMPARE(w.server.connectionCount(), 2);
}

void tst_ClientThread::changeParamsMovesToTheNewServer()
{
    Wire w;
    FakeServer other;
    QVERIFY(w.connected());
    // ChangeParams disconnects from the old server at once.
    w.link->ChangeParams(other.address(), other.port());
    QCOMPARE(w.link->socketState(), ssDisconnected);
    QVERIFY(w.server.waitForDisconnection());
    // The new server is reached after the same 1001 ms wait as any reconnect. The next request
    // goes there, while the old server saw only one connection.
    w.clock.advance(1001);
    w.link->tmrCheckTimer();
    QVERIFY(other.waitForConnection());
    QTRY_COMPARE(w.link->socketState(), ssConnected);
    w.link->AddSQLRequest(QStringLiteral("uid_here"), QStringLiteral("{}"), 1, 0, 0);
    QVERIFY(other.waitForRequests(1));
    QCOMPARE(w.server.connectionCount(), 1);
}

void tst_ClientThread::roundTrip_data()
{
    QTest::addColumn<QList<FakeServer::Reply>>("replies");
    QTest::addColumn<int>("code");
    const QByteArray ack = FakeServer::ackFrame(QStringLiteral("uid_Trip"));
    // The acknowledgement arrives split into three pieces and is then followed by the answer; the
    // window must still get code 0.
    QTest::newRow("acknowledged in pieces, then answered")
        << QList<FakeServer::Reply>{FakeServer::Reply::inPieces(ack, 3),
                                    FakeServer::Reply::answer({R"({"A":1})"})}
        << 0;
    // An error reply with code 5 also retires the request, and the window sees that code.
    QTest::newRow("error answer") << QList<FakeServer::Reply>{FakeServer::Reply::error(5)} << 5;
}

// The road of a request: sent, acknowledged and answered by the server, the
// bytes handed on for framing and dispatch, the entry retired and the window told.
void tst_ClientThread::roundTrip()
{
    QFETCH(QList<FakeServer::Reply>, replies);
    QFETCH(int, code);
    Wire w;
    // ClientThread is the global link pointer. The scope guard clears it again even when a failing
    // check returns early.
    ClientThread = w.link.get();
    auto unset = qScopeGuard([] { ClientThread = nullptr; });
    ResultRecorder window;
    w.server.on(QStringLiteral("uid_Trip"), replies);
    QVERIFY(w.connected());
    const int repaints = w.hooks.repaints;

    w.link->AddSQLRequest(QStringLiteral("uid_Trip"), QStringLiteral("{}"), 1, window.handle(), 0);
    QTRY_COMPARE(window.results.size(), 1);
    // The notice name arrives lower-cased as uid_trip, although the request used uid_Trip.
    QCOMPARE(window.results.first(), ResultRecorder::Result(QStringLiteral("uid_trip"), code));
    QTRY_COMPARE(int(w.link->queue().size()), 0);
    // The receive indicator was lit on arrival and put out by the step that
    // handed the bytes on; an idle link is left with nothing armed.
    QVERIFY(w.hooks.repaints >= repaints + 2);
    // The receive indicator is off once the bytes were handed on.
    QCOMPARE(LinkStatus().receiving(), false);
    QTRY_VERIFY(!w.link->timerArmed());
}

QTEST_GUILESS_MAIN(tst_ClientThread)
#include "tst_ClientThread.moc"
