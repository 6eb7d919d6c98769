// The camera link: stream addresses per camera type with their credentials
// kept out of texts; a real RTSP server on loopback played into a panel and
// stopped; wrong credentials end at once, an unreachable camera is tried
// three times with pauses; the bollard view built from the camera settings.
#include "app/DM.h"
#include "link/ClientThread.h"
#include "link/Dispatch.h"
#include "model/ControllerCamera.h"
#include "platform/ResStrings.h"
#include "support/FakeServer.h"
#include "ui/video/BollardView.h"
#include "ui/video/CameraStream.h"
#include "ui/video/DahuaCamera.h"
#include "ui/video/VideoPanel.h"

#include <QListWidget>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {

// Generous: the suite also runs under the sanitizers on a loaded 2-core machine.
constexpr int kWaitMs = 60000;

// A port on loopback that nobody listens on.
quint16 closedPort()
{
    // Listening on port 0 lets the system pick a free loopback port; closing the server afterwards
    // leaves that port with nobody listening on it.
    QTcpServer s;
    // If even this listen fails, the fixed port 9 is returned instead.
    if (!s.listen(QHostAddress::LocalHost, 0))
        return 9;
    const quint16 port = s.serverPort();
    s.close();
    return port;
}

// The loopback RTSP server of tests/rtsp, run as a child process.
class RtspServer {
public:
    // Empty when it runs; otherwise why it cannot.
    QString start(const QString& user, const QString& password)
    {
#ifndef QUORVEL_RTSP_TEST_SERVER
        Q_UNUSED(user);
        Q_UNUSED(password);
        // Without the server built in, start returns a non-empty reason, and every caller turns a
        // non-empty reason into a skip rather than a failure.
        return QStringLiteral("the GStreamer RTSP server library was not found at build time "
                              "(install libgstrtspserver-1.0-dev through scripts/setup.sh)");
#else
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Leak detection is turned off only for the child, so a sanitizer build of the server does
        // not end with a leak report; the rest of the environment is inherited.
        env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        m_process.setProcessEnvironment(env);
        // The credentials the server accepts go on its command line as --user and --password.
        m_process.start(QStringLiteral(QUORVEL_RTSP_TEST_SERVER),
                        {QStringLiteral("--user"), user, QStringLiteral("--password"), password});
        if (!m_process.waitForStarted(kWaitMs))
            return QStringLiteral("the RTSP test server did not start: ") + m_process.errorString();
        // The server announces its port as a "PORT n" line on standard output; each pass reads the
        // complete lines already buffered, then waits for more, and gives up with the server's
        // standard error text if it exits or stays silent for kWaitMs.
        while (m_port == 0) {
            readLines();
            if (m_port != 0)
                break;
            if (m_process.state() != QProcess::Running || !m_process.waitForReadyRead(kWaitMs))
                return QStringLiteral("the RTSP test server gave no port: ") +
                       QString::fromLocal8Bit(m_process.readAllStandardError());
        }
        return {};
#endif
    }
    ~RtspServer()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        // Closing standard input is the normal way to end the server; kill is used only if it has
        // not finished within kWaitMs.
        m_process.closeWriteChannel(); // it ends when its input closes
        if (!m_process.waitForFinished(kWaitMs))
            m_process.kill();
        // Waiting again after a kill lets the process be reaped before the QProcess member is
        // destroyed.
        m_process.waitForFinished(kWaitMs);
    }
    quint16 port() const { return m_port; }
    // Connections the server has seen so far.
    int clients()
    {
        // Output is parsed only when asked, so the count covers every CLIENT line read by this
        // call or any earlier one.
        readLines();
        return m_clients;
    }

private:
    // Only complete lines are taken, so a half-written line stays buffered for a later call; "PORT
    // 8554" sets m_port to 8554 by parsing everything after the five-character prefix.
    void readLines()
    {
        while (m_process.canReadLine()) {
            const QByteArray line = m_process.readLine().trimmed();
            if (line.startsWith("PORT "))
                m_port = quint16(line.mid(5).toUInt());
            else if (line == "CLIENT")
                ++m_clients;
        }
    }
    QProcess m_process;
    // Zero means the port is not known yet; the loop in start runs until this changes.
    quint16 m_port = 0;
    int m_clients = 0;
};

// Builds one camera-settings record in the server's JSON form; pass, user and ip are inserted as
// raw text, so the values used here contain no quotes or backslashes.
QByteArray cameraJson(quint32 controller, int reader, int type, const QString& ip, quint16 port, const QString& user,
                      const QString& pass, int num)
{
    // The single-argument arg calls fill %1 to %4 with controller, type, num and port; the
    // three-argument call then fills %5, %6 and %7 with pass, user and ip; the last call fills %8
    // with reader.
    return QStringLiteral(R"({"ID_CONTROLLER":%1,"CAMERA_TYPE":%2,"CAMERA_NUM":%3,"PORT":%4,"PASS":"%5",)"
                          R"("USER":"%6","IP":"%7","RFID_READER":%8,"SECONDARY_INTERVAL":900,)"
                          R"("SECONDARY_ENABLED":0,"SECONDARY_COUNT":1})")
        .arg(controller)
        .arg(type)
        .arg(num)
        .arg(port)
        .arg(pass, user, ip)
        .arg(reader)
        .toUtf8();
}

} // namespace

class tst_CameraLink : public QObject {
    Q_OBJECT

    QStringList m_log;
    // Every line the camera logs is collected, so tests can check that no password text reaches
    // the log.
    void collectLog(TDahuaCamera& c)
    {
        connect(&c, &TDahuaCamera::logLine, this, [this](const QString& t, int) { m_log << t; });
    }

private Q_SLOTS:
    // Runs before each test function, so a test's log checks see only its own lines.
    void init() { m_log.clear(); }

    void streamUrlPerType_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<int>("channel");
        QTest::addColumn<QString>("expected"); // without credentials; empty: no stream
        // Each camera type has its own path form; with type 3, channel 1 becomes 101 and channel
        // 12 becomes 1201.
        QTest::newRow("type 1") << 1 << "10.0.0.5" << 554 << 2 << "rtsp://10.0.0.5:554/cam/realmonitor?channel=2&subtype=0";
        QTest::newRow("type 2") << 2 << "10.0.0.5" << 554 << 3 << "rtsp://10.0.0.5:554/chID=3&streamType=main";
        QTest::newRow("type 3") << 3 << "cam.local" << 8554 << 1 << "rtsp://cam.local:8554/Streaming/Channels/101";
        QTest::newRow("type 3, channel 12") << 3 << "10.0.0.5" << 554 << 12
                                            << "rtsp://10.0.0.5:554/Streaming/Channels/1201";
        // Type 0, the unknown type 4, a blank host, port 0 and a host containing a slash must all
        // give an empty URL.
        QTest::newRow("no camera") << 0 << "10.0.0.5" << 554 << 1 << "";
        QTest::newRow("unknown type") << 4 << "10.0.0.5" << 554 << 1 << "";
        QTest::newRow("no address") << 1 << "  " << 554 << 1 << "";
        QTest::newRow("port 0") << 1 << "10.0.0.5" << 0 << 1 << "";
        QTest::newRow("address with a path") << 1 << "10.0.0.5/x" << 554 << 1 << "";
    }
    void streamUrlPerType()
    {
        QFETCH(int, type);
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(int, channel);
        QFETCH(QString, expected);
        // With empty credentials the URL has no user info, so its encoded string must equal the
        // expected text exactly.
        const QUrl bare = CameraStreamUrl(quint8(type), host, quint16(port), quint16(channel), {}, {});
        QCOMPARE(bare.toString(QUrl::FullyEncoded), expected);
        // Credentials go into the user info, encoded, and nowhere else.
        const QUrl withUser =
            CameraStreamUrl(quint8(type), host, quint16(port), quint16(channel), "op@site", "p:w/d@1 %");
        // Rejected input stays rejected even when credentials are given.
        if (expected.isEmpty()) {
            QVERIFY(withUser.isEmpty());
            return;
        }
        QCOMPARE(withUser.userName(), QString("op@site"));
        QCOMPARE(withUser.password(), QString("p:w/d@1 %"));
        // Removing the user info must give back the bare URL, which shows that the credentials
        // changed nothing else.
        QCOMPARE(withUser.adjusted(QUrl::RemoveUserInfo).toString(QUrl::FullyEncoded), expected);
    }

    void credentialsAreMasked()
    {
        const QString pass = "p:w/d@1 %";
        const QUrl url = CameraStreamUrl(1, "10.0.0.5", 554, 1, "op", pass);
        // The text contains the password twice: percent-encoded inside the URL and in plain form
        // in the parenthesis.
        const QString text = "Cannot open " + url.toString(QUrl::FullyEncoded) + " (password " + pass + ")";
        const QString masked = MaskCameraCredentials(text, pass);
        QVERIFY2(!masked.contains(pass) && !masked.contains("op:"), qPrintable(masked));
        // The encoded form must disappear as well; the check ignores case because percent-encoding
        // may use either case for hex digits.
        QVERIFY(!masked.contains(QString::fromLatin1(QUrl::toPercentEncoding(pass)), Qt::CaseInsensitive));
        // The whole user info is replaced by three asterisks, while host, port and path are kept.
        QVERIFY(masked.contains("rtsp://***@10.0.0.5:554/cam/realmonitor"));
        TDahuaCamera camera(7, "10.0.0.5", 554, 1, "op", pass);
        QVERIFY(!camera.maskedUrl().contains(pass));
        QVERIFY(!camera.displayName().contains("op"));
    }

    void authErrorsAreRecognised_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("auth");
        QTest::newRow("unauthorized") << "Unauthorized" << true;
        QTest::newRow("401") << "Error 401 from the camera" << true;
        QTest::newRow("forbidden") << "Forbidden (403)" << true;
        QTest::newRow("not authorized") << "Not authorized to access resource." << true;
        QTest::newRow("cannot open") << "Could not open resource for reading and writing." << false;
        QTest::newRow("unhandled") << "Unhandled error" << false;
        // This row expects false, so a 401 inside a longer number must not count as an
        // authentication error.
        QTest::newRow("number containing 401") << "port 14010 closed" << false;
    }
    void authErrorsAreRecognised()
    {
        QFETCH(QString, text);
        QFETCH(bool, auth);
        QCOMPARE(IsCameraAuthError(text), auth);
    }

    // The test pattern plays into a shown panel; the camera reports the
    // picture's size; stopping ends the play and no picture follows.
    void playsLoopbackStreamAndStops()
    {
#ifndef QUORVEL_HAVE_CAMERA
        QSKIP("built without Qt Multimedia: the camera link cannot play");
#endif
        RtspServer server;
        // The server refuses to start unless its library was found at build time; that case
        // becomes a skip.
        if (const QString why = server.start("viewer", "s3cr:et"); !why.isEmpty())
            QSKIP(qPrintable(why));
        TVideoPanel panel;
        panel.resize(320, 240);
        panel.show();
        TDahuaCamera camera(5, "127.0.0.1", server.port(), 1, "viewer", "s3cr:et");
        collectLog(camera);
        // A positive handle means a play was started, and RealPlayID must report the same handle.
        const qint32 handle = camera.Stream(&panel);
        QVERIFY(handle > 0);
        QCOMPARE(camera.RealPlayID(), handle);
        // Waits for Playing or any state declared after Retrying, such as Refused, so a failed
        // attempt is not waited out for the full kWaitMs.
        QTRY_VERIFY_WITH_TIMEOUT(camera.state() == TDahuaCamera::TState::Playing || camera.state() > TDahuaCamera::TState::Retrying, kWaitMs);
        // A missing decoder or plugin on the machine shows up in lastError; it is turned into a
        // skip before the test requires Playing.
        if (camera.lastError().contains("decoder", Qt::CaseInsensitive) ||
            camera.lastError().contains("plugin", Qt::CaseInsensitive))
            QSKIP(qPrintable("GStreamer cannot play the test stream here: " + camera.lastError()));
        QCOMPARE(camera.state(), TDahuaCamera::TState::Playing);
        QTRY_VERIFY_WITH_TIMEOUT(panel.hasPicture(), kWaitMs);
        QCOMPARE(camera.VideoWidth, 320);
        // The test pattern is 320 wide; a height within 8 rows of 180 is accepted.
        QVERIFY(qAbs(camera.VideoHeight - 180) <= 8); // decoders may pad to whole blocks
        QCOMPARE(panel.videoSize(), QSize(camera.VideoWidth, camera.VideoHeight));
        // A first connection that plays needs no further attempts.
        QCOMPARE(camera.attempts(), 1);

        camera.StopStream(handle + 1); // not the current play: nothing happens
        QCOMPARE(camera.state(), TDahuaCamera::TState::Playing);
        camera.StopStream(handle);
        // Stopping with the matching handle returns the camera to Idle and resets its play handle
        // to 0.
        QCOMPARE(camera.state(), TDahuaCamera::TState::Idle);
        QCOMPARE(camera.RealPlayID(), 0);
        // A stopped camera is not connected again.
        QSignalSpy attempts(&camera, &TDahuaCamera::attemptStarted);
        // No attempt may start within 1.5 s, which shows that stopping also cancels any pending
        // reconnect.
        QVERIFY(!attempts.wait(1500));
        QCOMPARE(camera.state(), TDahuaCamera::TState::Idle);
        // The password's plain prefix must not appear in any logged line.
        for (const QString& line : m_log)
            QVERIFY2(!line.contains("s3cr"), qPrintable(line));
    }

    // A wrong password ends the attempts at once: one connection, no retry.
    void wrongPasswordIsNotRetried()
    {
#ifndef QUORVEL_HAVE_CAMERA
        QSKIP("built without Qt Multimedia: the camera link cannot play");
#endif
        RtspServer server;
        // The server accepts only "right-one", while the camera sends "wrong-one".
        if (const QString why = server.start("viewer", "right-one"); !why.isEmpty())
            QSKIP(qPrintable(why));
        TVideoPanel panel;
        TDahuaCamera camera(5, "127.0.0.1", server.port(), 1, "viewer", "wrong-one");
        collectLog(camera);
        QSignalSpy attempts(&camera, &TDahuaCamera::attemptStarted);
        QVERIFY(camera.Stream(&panel) > 0);
        // Waits for any end state, then requires Refused in particular.
        QTRY_VERIFY_WITH_TIMEOUT(camera.state() > TDahuaCamera::TState::Retrying, kWaitMs);
        QCOMPARE(camera.state(), TDahuaCamera::TState::Refused);
        QCOMPARE(attempts.size(), 1);
        QCOMPARE(camera.attempts(), 1);
        // Longer than the pause before a second attempt would be.
        QVERIFY(!attempts.wait(TDahuaCamera::kRetryPauseMs * 3));
        // The server's own count of connections confirms that no retry reached it.
        QCOMPARE(server.clients(), 1);
        // The panel shows the same error text that the camera reports.
        QCOMPARE(panel.text(), camera.lastError());
        QVERIFY(!m_log.isEmpty());
        for (const QString& line : m_log)
            QVERIFY2(!line.contains("wrong-one") && !line.contains("right-one"), qPrintable(line));
    }

    // Nothing listens: three attempts with growing pauses, then a clear
    // state in the panel and a log line; the window never waits.
    void unreachableCameraIsTriedThreeTimes()
    {
#ifndef QUORVEL_HAVE_CAMERA
        QSKIP("built without Qt Multimedia: the camera link cannot play");
#endif
        TVideoPanel panel;
        // Nothing listens on this port, so every connection attempt fails.
        TDahuaCamera camera(5, "127.0.0.1", closedPort(), 1, "viewer", "secret-pw");
        collectLog(camera);
        QSignalSpy attempts(&camera, &TDahuaCamera::attemptStarted);
        QSignalSpy states(&camera, &TDahuaCamera::stateChanged);
        QElapsedTimer t;
        t.start();
        QVERIFY(camera.Stream(&panel) > 0);
        // Stream must return within 5 s, which means connecting and retrying run after it returns
        // instead of blocking the window.
        QVERIFY(t.elapsed() < 5000);
        QTRY_VERIFY_WITH_TIMEOUT(camera.state() == TDahuaCamera::TState::Unreachable, kWaitMs);
        QCOMPARE(attempts.size(), TDahuaCamera::kMaxAttempts);
        // Pauses of 1 and 2 units; a coarse timer may fire up to 5 % early.
        QVERIFY2(t.elapsed() >= TDahuaCamera::kRetryPauseMs * 3 * 95 / 100, qPrintable(QString::number(t.elapsed())));
        int retrying = 0;
        for (const auto& s : states)
            retrying += s.at(0).value<TDahuaCamera::TState>() == TDahuaCamera::TState::Retrying;
        QCOMPARE(retrying, TDahuaCamera::kMaxAttempts - 1);
        QCOMPARE(panel.text(), camera.lastError());
        // The error text names the host, so the user can tell which camera failed.
        QVERIFY(panel.text().contains("127.0.0.1"));
        QVERIFY(!m_log.isEmpty());
        // The final error is also the last line logged.
        QCOMPARE(m_log.last(), camera.lastError());
        for (const QString& line : m_log)
            QVERIFY2(!line.contains("secret-pw"), qPrintable(line));
    }

    void cameraWithoutStreamAddress()
    {
        TVideoPanel panel;
        // The extra argument 0 leaves the camera without a stream address, so Stream returns no
        // handle and the state becomes Unsupported.
        TDahuaCamera camera(5, "127.0.0.1", 554, 1, "u", "p", 0);
        collectLog(camera);
        QCOMPARE(camera.Stream(&panel), 0);
        QCOMPARE(camera.state(), TDahuaCamera::TState::Unsupported);
        QCOMPARE(panel.text(), camera.lastError());
        // This refusal is logged exactly once.
        QCOMPARE(m_log.size(), 1);
    }

    // The view reads the camera settings from the server: one bollard per
    // controller with a camera (type 0 entries are no camera), a controller's
    // camera on its first trigger is the one shown; choosing a bollard selects its
    // controller and switches the panel; hiding the view stops the stream.
    void bollardViewFollowsCameraSettings()
    {
        RegisterRecordReaders();
        QTemporaryDir dir;
        FakeServer server;
        TDM dm(dir.path());
        // The global DM points at this local object and is reset to null at the end, before the
        // object is destroyed.
        DM = &dm;
        ClientThread = new TClientThread(server.address(), server.port());
        // All reachable cameras point at a port with no listener, so any play ends as Unreachable
        // without leaving the machine.
        const quint16 port = closedPort();
        // Controller 11 has only a type 0 entry; controller 12 has a channel 2 camera on trigger 2
        // listed before a channel 1 camera on trigger 1; controller 13 has one camera on trigger
        // 11. The expected result is two bollards with three cameras.
        server.on("controller_camera_list_get",
                  {FakeServer::Reply::answer({
                      cameraJson(11, 1, 0, "10.0.0.1", 554, "a", "x", 1),
                      cameraJson(12, 2, 3, "127.0.0.1", port, "viewer", "pw-other", 2),
                      cameraJson(12, 1, 1, "127.0.0.1", port, "viewer", "pw-twelve", 1),
                      cameraJson(13, 11, 2, "127.0.0.1", port, "viewer", "pw-thirteen", 4),
                  })});
        QList<quint32> selected;
        QStringList log;
        {
            TBollardView view;
            view.selectController = [&](quint32 id) { selected << id; };
            view.log = [&](const QString& text, int) { log << text; };
            view.resize(800, 400);
            view.show();
            // The camera list arrives asynchronously from the fake server, so the test polls until
            // both bollards are listed.
            QTRY_COMPARE_WITH_TIMEOUT(view.bollardList()->count(), 2, kWaitMs);
            QCOMPARE(view.cameraCount(), 3);
            QCOMPARE(view.bollardList()->item(0)->data(Qt::UserRole).toUInt(), 12u);
            QCOMPARE(view.bollardList()->item(1)->data(Qt::UserRole).toUInt(), 13u);
            QVERIFY(view.shownCamera());
            QCOMPARE(view.shownCamera()->ControllerID, 12u);
            // Although it is listed second, controller 12's trigger-1 camera (channel 1) is the
            // one shown.
            QCOMPARE(view.shownCamera()->Channel, quint16(1));
            TDahuaCamera* first = view.shownCamera();

            // Choosing row 1 reports controller 13 through selectController, stops the previous
            // camera and shows controller 13's type 2 camera.
            view.bollardList()->setCurrentRow(1);
            QCOMPARE(selected, QList<quint32>{13});
            QCOMPARE(first->state(), TDahuaCamera::TState::Idle);
            QCOMPARE(view.shownCamera()->ControllerID, 13u);
            QCOMPARE(view.shownCamera()->CameraType, quint8(2));
#ifdef QUORVEL_HAVE_CAMERA
            // With multimedia support the newly shown camera tries the closed port until it
            // reaches Unreachable, and the panel shows its error.
            QTRY_VERIFY_WITH_TIMEOUT(view.shownCamera()->state() == TDahuaCamera::TState::Unreachable, kWaitMs);
            QCOMPARE(view.videoPanel()->text(), view.shownCamera()->lastError());
#endif
            // Controller 11 has no bollard because its only entry has type 0, so selecting it
            // fails.
            QVERIFY(!view.selectBollard(11));
            // Hiding the view stops the stream and clears the shown camera; the panel keeps a
            // valid video size.
            view.hide();
            QVERIFY(!view.shownCamera());
            QVERIFY(view.videoPanel()->videoSize().isValid());
        }
        // Every test password begins with "pw-", so this single check covers them all.
        for (const QString& line : log)
            QVERIFY2(!line.contains("pw-"), qPrintable(line));
        // The client thread is deleted only after the view's scope has ended, so the view is gone
        // first.
        delete ClientThread;
        ClientThread = nullptr;
        DM = nullptr;
    }
};

// Creates the application object and runs each private slot as a test, calling init before each
// one.
QTEST_MAIN(tst_CameraLink)
#include "tst_CameraLink.moc"
