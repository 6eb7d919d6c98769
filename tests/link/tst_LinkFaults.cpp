// Faults found by the soak run, the sanitizer build and the fuzzers in the
// link: each case replays what broke.
#include "app/Globals.h"
#include "support/FakeClock.h"
#include "link/ClientThread.h"
#include "link/Dispatch.h"
#include "link/LinkStatus.h"
#include "link/ServerQueue.h"
#include "model/Holders.h"
#include "platform/Clock.h"
#include "support/FakeServer.h"
#include "support/Recorders.h"

#include <QScopeGuard>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <memory>

#include <poll.h>
#include <sys/socket.h>

class tst_LinkFaults : public QObject {
    Q_OBJECT
private slots:
    void init();
    void unfinishedFrameIsForgottenOnDisconnect();
    void resetSeenWhileSendingSettlesTheRequestOnce();
    void endlessFrameDropsTheConnection();
};

void tst_LinkFaults::init()
{
    SetDispatchLinkCalls([](const QString&) {}, [](const QString&) {});
    LinkStatus().reset();
    LogStatus = 0;
}

// The server went away in the middle of a frame. The frames it finished are
// still read; the unfinished one must not swallow what the next connection
// brings (before, every later frame was taken as part of it, and the receive
// buffer grew without end).
void tst_LinkFaults::unfinishedFrameIsForgottenOnDisconnect()
{
    FakeServer server;
    FakeClock clock;
    LinkRecorder hooks;
    auto link = std::make_unique<TClientThread>(server.address(), server.port());
    QTRY_COMPARE(link->socketState(), ssConnected);
    QVERIFY(server.waitForConnection());

    auto status = [](int n) {
        return FakeServer::answerFrame(QStringLiteral("getlogstatus"),
                                       {"{\"STATUS\":" + QByteArray::number(n) + "}"});
    };
    const QByteArray cut = status(8).left(40);
    server.send(status(7) + cut);
    server.dropConnection();
    QTRY_COMPARE(link->socketState(), ssDisconnected);
    QTRY_COMPARE(LogStatus, 7);

    clock.advance(1001);
    link->tmrCheckTimer();
    QTRY_COMPARE(link->socketState(), ssConnected);
    QVERIFY(server.waitForConnection());
    server.send(status(9));
    QTRY_COMPARE(LogStatus, 9);
}

// The server reset the connection and the link sends its next request before
// it has seen the reset: the failed write is reported from inside the send,
// where the error handling discards the queue. The request being sent must be
// settled once (its window gets the time-out) and never touched again.
void tst_LinkFaults::resetSeenWhileSendingSettlesTheRequestOnce()
{
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    ResultRecorder window;
    auto link = std::make_unique<TClientThread>(QStringLiteral("127.0.0.1"), server.serverPort());
    QTRY_COMPARE(link->socketState(), ssConnected);
    QTRY_VERIFY(server.hasPendingConnections());
    QTcpSocket* peer = server.nextPendingConnection();

    // Reset, not an orderly close; wait until the reset has reached the
    // link's socket without letting the event loop tell the link.
    const linger reset{1, 0};
    QCOMPARE(::setsockopt(int(peer->socketDescriptor()), SOL_SOCKET, SO_LINGER, &reset,
                          sizeof reset),
             0);
    peer->abort();
    auto* socket = link->findChild<QTcpSocket*>();
    QVERIFY(socket);
    pollfd pfd{int(socket->socketDescriptor()), POLLIN, 0};
    QCOMPARE(::poll(&pfd, 1, 5000), 1);

    link->AddSQLRequest(QStringLiteral("getlogstatus"), QStringLiteral("{}"), 0, window.handle(),
                        0);
    link->tmrCheckTimer();
    QCOMPARE(link->socketState(), ssDisconnected);
    QVERIFY(link->queue().empty());
    QTRY_COMPARE(window.results.size(), 1);
    QCOMPARE(window.results.at(0), ResultRecorder::Result(QStringLiteral("timeout"), 6));
}

// Bytes that open a frame and never close it (here: ever deeper nesting). The
// link keeps no more of them than the longest answer it could read, then
// drops the connection; the next connection is read as usual.
void tst_LinkFaults::endlessFrameDropsTheConnection()
{
    FakeServer server;
    FakeClock clock;
    auto link = std::make_unique<TClientThread>(server.address(), server.port());
    link->setMaxFrameBytes(4096);
    QTRY_COMPARE(link->socketState(), ssConnected);
    QVERIFY(server.waitForConnection());

    server.send(QByteArray(3000, '['));
    server.send(QByteArray(3000, '['));
    QTRY_COMPARE(link->socketState(), ssDisconnected);
    QVERIFY(server.waitForDisconnection());

    clock.advance(1001);
    link->tmrCheckTimer();
    QTRY_COMPARE(link->socketState(), ssConnected);
    QVERIFY(server.waitForConnection());
    server.send(FakeServer::answerFrame(QStringLiteral("getlogstatus"), {R"({"STATUS":9})"}));
    QTRY_COMPARE(LogStatus, 9);
}

QTEST_MAIN(tst_LinkFaults)
#include "tst_LinkFaults.moc"
