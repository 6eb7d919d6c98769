// The real main window at a steady event rate: a local server pushes card
// events (a controller state with one card read each, a known holder or every
// third an unknown card) at a fixed rate for a fixed time, while the window
// holds a few hundred card holders and shows its log, user list, controller
// grid, pop-ups and status bar. Prints the process's CPU time per second of
// events (user + system, as a share of one core) and checks that every event
// produced its log line, in order.
//
//   bench_events_rate [--rate=50] [--users=300] [--seconds=10] [--no-popup] [--every-event] [--step=ms] [--where]
//
// --every-event lets the window take each event as it comes (no bounded step
// rate), for comparison. --where prints which receivers and events took the
// event loop's time (the timing itself costs a little CPU).
// Runs on the platform QT_QPA_PLATFORM names (offscreen when unset); under
// Xvfb (xvfb-run -a bench_events_rate, with QT_QPA_PLATFORM=xcb) the window is
// painted on a real X display.
#include "EventProbe.h"
#include "app/DM.h"
#include "app/Globals.h"
#include "link/ClientThread.h"
#include "link/Dispatch.h"
#include "model/Controller.h"
#include "model/EventApplier.h"
#include "model/MessageQueue.h"
#include "model/UserList.h"
#include "ui/main/LogPages.h"
#include "ui/main/frmMain.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <sys/resource.h>

namespace {

int g_users = 300;

QByteArray header(const QByteArray& uid, const QByteArray& hndl, int count)
{
    return R"([{"VER":"1.0.0.0","UID":")" + uid + R"(","HNDL":)" + hndl + R"(,"COUNT":)" +
           QByteArray::number(count) + "}";
}

bool unknownAt(int i) { return i % 3 == 2; }
int userOf(int i) { return 1 + (i * 7) % g_users; }
quint64 cardOf(int i) { return unknownAt(i) ? quint64(900000 + i) : quint64(100000 + userOf(i)); }
int controllerOf(int i) { return 1 + i % 4; }
QByteArray userName(int id) { return "Служител " + QByteArray::number(id); }

QByteArray pushedFrame(int i)
{
    const int c = controllerOf(i);
    const QByteArray user = R"({"ID":)" + QByteArray::number(unknownAt(i) ? 0 : userOf(i)) + R"(,"CARD":)" +
                            QByteArray::number(cardOf(i)) + R"(,"CARDSTATE":)" + (unknownAt(i) ? "16" : "1") +
                            R"(,"USER":")" + (unknownAt(i) ? QByteArray() : userName(userOf(i))) +
                            R"(","RFID_READER":1,"DIRECTION":)" + QByteArray::number(i % 2) + "}";
    return header("uid_broadcast", "0", 1) + R"(,{"SOURCE":1,"BROADCAST_ID":2},{"ID":)" + QByteArray::number(c) +
           R"(,"IP":"10.0.0.)" + QByteArray::number(c) + R"(","PORT":4370,"RESULT":2},{"LOGS":"0"},[)" + user +
           "]]";
}

class BenchServer : public QObject {
public:
    QTcpServer server;
    QTcpSocket* client = nullptr;
    QByteArray buffer;

    BenchServer()
    {
        server.listen(QHostAddress::LocalHost, 0);
        connect(&server, &QTcpServer::newConnection, this, [this] {
            client = server.nextPendingConnection();
            connect(client, &QTcpSocket::readyRead, this, [this] { onRead(); });
        });
    }
    void onRead()
    {
        buffer += client->readAll();
        static const QRegularExpression req(R"re("UID":"([^"]*)".*?"HNDL":(\d+))re");
        for (;;) {
            const auto m = req.match(QString::fromLatin1(buffer));
            if (!m.hasMatch())
                return;
            buffer.remove(0, m.capturedEnd());
            const QByteArray uid = m.captured(1).toLatin1();
            const QByteArray hndl = m.captured(2).toLatin1();
            QByteArray body;
            int count = 0;
            if (uid.startsWith("userlist")) {
                for (int u = 1; u <= g_users; ++u)
                    body += R"(,{"ID":)" + QByteArray::number(u) + R"(,"FIRST_NAME":"Служител","LAST_NAME":")" +
                            QByteArray::number(u) + R"(","MANDATORY_INFO":"s)" + QByteArray::number(u) +
                            R"(","CARD":)" + QByteArray::number(100000 + u) + R"(,"DEPT_NAME":"Склад"})";
                count = g_users;
            } else if (uid.startsWith("controllerlist")) {
                for (int c = 1; c <= 4; ++c)
                    body += R"(,{"ID":)" + QByteArray::number(c) + R"(,"IP":"10.0.0.)" + QByteArray::number(c) +
                            R"(","PORT":4370,"DESCRIPTION":"Врата )" + QByteArray::number(c) +
                            R"(","RFID_1_DESCRIPTION":"Четец"})";
                count = 4;
            }
            client->write(header(uid, hndl, count) + body + "]");
        }
    }
};

double cpuSeconds()
{
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) + double(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TProbeApplication app(argc, argv);
    int rate = 50;
    int seconds = 10;
    bool popup = true;
    bool everyEvent = false;
    bool where = false;
    int stepMs = -1;
    for (const QString& a : app.arguments().mid(1)) {
        if (a.startsWith("--rate="))
            rate = std::max(1, a.mid(7).toInt());
        else if (a.startsWith("--users="))
            g_users = std::max(1, a.mid(8).toInt());
        else if (a.startsWith("--seconds="))
            seconds = std::max(1, a.mid(10).toInt());
        else if (a == "--no-popup")
            popup = false;
        else if (a == "--every-event")
            everyEvent = true;
        else if (a.startsWith("--step="))
            stepMs = std::max(0, a.mid(7).toInt());
        else if (a == "--where")
            where = true;
    }

    QTemporaryDir dir;
    TDM dm(dir.path());
    dm.LPath = dir.path() + "/";
    DM = &dm;
    RegisterRecordReaders();
    Options().ShowUserPicture = popup;
    BenchServer server;
    ClientThread = new TClientThread(QStringLiteral("127.0.0.1"), server.server.serverPort());

    int result = 0;
    {
        TfrmMain w;
        w.resize(1366, 768);
        w.show();
        if (everyEvent)
            w.findChild<TEventApplier*>()->setStepInterval(0);
        else if (stepMs >= 0)
            w.findChild<TEventApplier*>()->setStepInterval(stepMs);
        QElapsedTimer wait;
        wait.start();
        while (!(w.queueCheckRunning() && ControllerList().size() == 4 && UserList().size() == g_users) &&
               wait.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (!w.queueCheckRunning() || !server.client) {
            std::fprintf(stderr, "the window did not start\n");
            return 1;
        }
        // Start-up settles (first paint, layouts) before the clock starts.
        {
            QElapsedTimer t;
            t.start();
            while (t.elapsed() < 1000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }

        const int n = rate * seconds;
        int seen = 0;
        int wrong = 0;
        TLogPageModel* page = w.logPage(0);
        QObject::connect(page, &QAbstractItemModel::rowsInserted, [&](const QModelIndex&, int first, int last) {
            for (int row = first; row <= last; ++row) {
                const QString text = page->text(row);
                if (!text.contains(QStringLiteral("засечена")))
                    continue;
                const bool unknown = text.contains(QStringLiteral("НЕИЗВЕСТЕН"));
                const bool expected = seen < n && unknownAt(seen) == unknown &&
                                      (unknown ? text.contains(QString::number(cardOf(seen)))
                                               : text.contains(QString::fromUtf8(userName(userOf(seen))) +
                                                               QStringLiteral(",")));
                if (!expected)
                    ++wrong;
                ++seen;
            }
        });

        // Events at a fixed rate: event i is due at i / rate seconds.
        int sent = 0;
        QElapsedTimer clock;
        QTimer pace;
        pace.setTimerType(Qt::PreciseTimer);
        pace.setInterval(std::max(1, 1000 / rate / 2));
        QObject::connect(&pace, &QTimer::timeout, [&] {
            const qint64 due = std::min<qint64>(n, clock.elapsed() * rate / 1000 + 1);
            QByteArray out;
            while (sent < due)
                out += pushedFrame(sent++);
            if (!out.isEmpty())
                server.client->write(out);
        });
        app.probing = where;
        const double cpu0 = cpuSeconds();
        clock.start();
        pace.start();
        while ((sent < n || seen < n) && clock.elapsed() < qint64(seconds) * 1000 + 10000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents); // sleeps until the next event
        pace.stop();
        const double wall = double(clock.nsecsElapsed()) / 1e9;
        const double cpu = cpuSeconds() - cpu0;
        std::printf("bench_events_rate: %d events at %d a second, %d holders, pop-ups %s, platform %s, %s\n", n,
                    rate, g_users, popup ? "on" : "off", qPrintable(QGuiApplication::platformName()),
                    everyEvent ? "every event shown as it comes" : "steps at a bounded rate");
        std::printf("lines shown              %d, out of order or wrong %d\n", seen, wrong);
        std::printf("CPU per second of events %.1f %% of a core (%.2f s CPU in %.2f s; target 8 %%)\n",
                    100.0 * cpu / wall, cpu, wall);
        if (where)
            app.print(wall);
        result = (seen == n && wrong == 0) ? 0 : 2;
    }
    delete ClientThread;
    ClientThread = nullptr;
    DM = nullptr;
    return result;
}
