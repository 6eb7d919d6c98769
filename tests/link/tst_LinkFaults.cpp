// Faults found by the soak run, the sanitizer build and the fuzzers in the
// link: each case replays what broke.
#include "app/Globals.h"
#include "link/ClientThread.h"
#include "link/Dispatch.h"
#include "link/LinkState.h"
#include "link/ServerQueue.h"
#include "model/Holders.h"
#include "platform/Clock.h"
#include "support/FakeServer.h"
#include "support/Recorders.h"

#include <QTest>
#include <memory>

class tst_LinkFaults : public QObject {
    Q_OBJECT
private slots:
    void init();
    void unfinishedFrameIsForgottenOnDisconnect();
};

void tst_LinkFaults::init()
{
    SetDispatchLinkCalls([](const QString&) {}, [](const QString&) {});
    ServerTimeout = 5000;
    LinkConnected = false;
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
    RecordingHooks hooks;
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

QTEST_MAIN(tst_LinkFaults)
#include "tst_LinkFaults.moc"
