// Pushed events into the real main window: a local server pushes N SOURCE 1
// frames (a controller state with one card read each) over loopback as fast as
// it can, and the main window (offscreen) takes them into its log. Prints the
// events per second absorbed into the log, the longest stall of the event
// loop during the burst, and whether every event produced its line, in order.
//
//   bench_events [N=50000] [--users=1000] [--max-lines=10000] [--no-popup] [--profile] [--hold=ms]
//
// --users sets how many card holders the window holds (the card lookups of
// every event run against them).
#include "app/DM.h"
#include "app/Globals.h"
#include "link/ClientThread.h"
#include "link/LinkStatus.h"
#include "link/Dispatch.h"
#include "model/Controller.h"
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
#include <ctime>

namespace {

// Not constexpr, because --users may set it before any frame or answer is built. Both userOf and
// the server's userlist answer read it, so the events name users that the window holds.
int kUsers = 1000; // --users
// The writer tops the socket up while fewer than this many bytes wait unsent, and it writes in
// pieces of this size.
constexpr qsizetype kPiece = 64 * 1024;

// The frame's leading object. The caller appends the rest of the frame and the closing "]".
QByteArray header(const QByteArray& uid, const QByteArray& hndl, int count)
{
    return R"([{"VER":"1.0.0.0","UID":")" + uid + R"(","HNDL":)" + hndl + R"(,"COUNT":)" +
           QByteArray::number(count) + "}";
}

QByteArray userName(int id)
{
    return "Служител " + QByteArray::number(id);
}

// Event i: a known user let through, or every third one an unknown card.
bool unknownAt(int i) { return i % 3 == 2; }
int userOf(int i) { return 1 + i % kUsers; }
// Known users carry card 100000 + id, the CARD the server lists for them, so the window's lookup
// finds them. With 1000 users, event 4 is user 5 with card 100005, and event 5 is unknown with
// card 900005.
quint64 cardOf(int i) { return unknownAt(i) ? quint64(900000 + i) : quint64(100000 + userOf(i)); }
// Controllers 1 to 4, the same four that the server's controllerlist answer gives.
int controllerOf(int i) { return 1 + i % 4; }

QByteArray pushedFrame(int i)
{
    const int c = controllerOf(i);
    // An unknown card is sent with ID 0, CARDSTATE 16 and an empty USER. A known one is sent with
    // its user's ID, CARDSTATE 1 and name.
    QByteArray user = R"({"ID":)" + QByteArray::number(unknownAt(i) ? 0 : userOf(i)) + R"(,"CARD":)" +
                      QByteArray::number(cardOf(i)) + R"(,"CARDSTATE":)" + (unknownAt(i) ? "16" : "1") +
                      R"(,"USER":")" + (unknownAt(i) ? QByteArray() : userName(userOf(i))) +
                      R"(","RFID_READER":1,"DIRECTION":)" + QByteArray::number(i % 2) + "}";
    return header("uid_broadcast", "0", 1) + R"(,{"SOURCE":1,"BROADCAST_ID":2},{"ID":)" +
           QByteArray::number(c) + R"(,"IP":"10.0.0.)" + QByteArray::number(c) +
           R"(","PORT":4370,"RESULT":2},{"LOGS":"0"},[)" + user + "]]";
}

// The line the log should show for event i, taken after its "> " prefix. The door text "Врата %1"
// and the reader text "Четец" come from the server's controller answer.
QString expectedLine(int i)
{
    const int c = controllerOf(i);
    if (unknownAt(i))
        return QStringLiteral("Контролер: 10.0.0.%1 (Врата %1) - засечена карта с ID %2 на четец 1 (Четец), "
                              "потребител: НЕИЗВЕСТЕН")
            .arg(c)
            .arg(cardOf(i));
    return QStringLiteral("Контролер: 10.0.0.%1 (Врата %1) - засечена карта на четец 1 (Четец), потребител: %2, "
                          "картата пропусната")
        .arg(c)
        .arg(QString::fromUtf8(userName(userOf(i))));
}

// Answers the window's requests: users, controllers, an empty answer for the rest.
class BenchServer : public QObject {
public:
    // client is the last accepted connection. buffer gathers request bytes until a whole UID/HNDL
    // pair has arrived.
    QTcpServer server;
    QTcpSocket* client = nullptr;
    QByteArray buffer;

    BenchServer()
    {
        // Port 0 lets the system pick a free port, and main reads it back through serverPort.
        server.listen(QHostAddress::LocalHost, 0);
        connect(&server, &QTcpServer::newConnection, this, [this] {
            client = server.nextPendingConnection();
            connect(client, &QTcpSocket::readyRead, this, [this] { onRead(); });
        });
    }
    void onRead()
    {
        buffer += client->readAll();
        // Matches a UID and the nearest HNDL after it, because .*? is lazy. It is static, so it is
        // compiled once.
        static const QRegularExpression req(R"re("UID":"([^"]*)".*?"HNDL":(\d+))re");
        for (;;) {
            // Decoded as Latin-1, one character per byte, so capturedEnd is a byte offset that
            // buffer.remove can use.
            const auto m = req.match(QString::fromLatin1(buffer));
            if (!m.hasMatch())
                return;
            // Drops the matched request, so each request is answered once. A request cut short
            // stays in buffer until more bytes come.
            buffer.remove(0, m.capturedEnd());
            const QByteArray uid = m.captured(1).toLatin1();
            const QByteArray hndl = m.captured(2).toLatin1();
            QByteArray body;
            int count = 0;
            if (uid.startsWith("userlist")) {
                for (int u = 1; u <= kUsers; ++u)
                    body += R"(,{"ID":)" + QByteArray::number(u) + R"(,"FIRST_NAME":"Служител","LAST_NAME":")" +
                            QByteArray::number(u) + R"(","MANDATORY_INFO":"s)" + QByteArray::number(u) +
                            R"(","CARD":)" + QByteArray::number(100000 + u) + "}";
                count = kUsers;
            } else if (uid.startsWith("controllerlist")) {
                for (int c = 1; c <= 4; ++c)
                    body += R"(,{"ID":)" + QByteArray::number(c) + R"(,"IP":"10.0.0.)" + QByteArray::number(c) +
                            R"(","PORT":4370,"DESCRIPTION":"Врата )" + QByteArray::number(c) +
                            R"(","RFID_1_DESCRIPTION":"Четец"})";
                count = 4;
            }
            // Any other UID gets a header with COUNT 0 and no body. The request's HNDL is echoed
            // back in the header.
            client->write(header(uid, hndl, count) + body + "]");
        }
    }
};

// With --profile: the slowest deliveries of single events, to find what stalls the loop.
class ProfilingApp : public QApplication {
public:
    using QApplication::QApplication;
    bool profile = false;
    // A slow delivery: its wall time and a description that includes its CPU time.
    struct Slow {
        qint64 ns;
        QByteArray what;
    };
    QList<Slow> slowest;
    qint64 maxCpuNs = 0;
    // CPU time of the calling thread. Set against wall time, it separates work from waiting within
    // one delivery.
    static qint64 threadCpuNs()
    {
        timespec ts;
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return qint64(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
    }
    bool notify(QObject* receiver, QEvent* e) override
    {
        if (!profile)
            return QApplication::notify(receiver, e);
        QElapsedTimer t;
        t.start();
        const qint64 cpu0 = threadCpuNs();
        const int type = e->type();
        // Built before delivery, so nothing reads the receiver after it has handled the event.
        const QByteArray what = QByteArray(receiver->metaObject()->className()) + " " +
                                receiver->objectName().toLatin1() + " event " + QByteArray::number(type);
        const bool r = QApplication::notify(receiver, e);
        const qint64 ns = t.nsecsElapsed();
        const qint64 cpu = threadCpuNs() - cpu0;
        maxCpuNs = qMax(maxCpuNs, cpu);
        // Only deliveries over 20 ms are kept. The list is sorted longest first and trimmed to 12,
        // so it holds the 12 longest seen.
        if (ns > 20'000'000) {
            slowest.append({ns, what + " (cpu " + QByteArray::number(double(cpu) / 1e6, 'f', 1) + " ms)"});
            std::sort(slowest.begin(), slowest.end(), [](const Slow& a, const Slow& b) { return a.ns > b.ns; });
            if (slowest.size() > 12)
                slowest.removeLast();
        }
        return r;
    }
};

} // namespace

int main(int argc, char** argv)
{
    // Offscreen unless the caller chose a platform. This must be set before the application is
    // built.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ProfilingApp app(argc, argv);
    int n = 50000;
    int maxLines = kDefaultLogLines;
    bool popup = true;
    int holdMs = 0;
    // Each option is matched by prefix, and mid skips its name ("--max-lines=" is 12 characters).
    // Any other argument that parses to a positive integer sets n, and the rest are ignored.
    for (const QString& a : app.arguments().mid(1)) {
        if (a.startsWith("--max-lines="))
            maxLines = a.mid(12).toInt();
        else if (a.startsWith("--users="))
            kUsers = std::max(1, a.mid(8).toInt());
        else if (a == "--no-popup")
            popup = false;
        else if (a == "--profile")
            app.profile = true;
        else if (a.startsWith("--hold="))
            holdMs = a.mid(7).toInt(); // keep the window up afterwards (to look at it)
        else if (a.toInt() > 0)
            n = a.toInt();
    }

    // The data module's files go into a temporary directory, removed when dir leaves scope at the
    // end of main.
    QTemporaryDir dir;
    TDM dm(dir.path());
    dm.LPath = dir.path() + "/";
    // The global points at the local dm. It is cleared at the end, before dm is destroyed.
    DM = &dm;
    RegisterRecordReaders();
    Options().ShowUserPicture = popup;
    BenchServer server;
    ClientThread = new TClientThread(QStringLiteral("127.0.0.1"), server.server.serverPort());

    int result = 0;
    {
        // The window lives in its own scope, so it is destroyed before ClientThread is deleted and
        // DM is cleared.
        TfrmMain w;
        w.setMaxLogLines(maxLines);
        w.resize(1200, 800);
        w.show();
        QElapsedTimer wait;
        wait.start();
        // Waits up to 20 s for the queue check to run and for BenchServer's answers to fill four
        // controllers and all kUsers users.
        while (!(w.queueCheckRunning() && ControllerList().size() == 4 && UserList().size() == kUsers) &&
               wait.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // Only the queue check and a connected client are required. The counts are printed to help
        // tell what stalled.
        if (!w.queueCheckRunning() || !server.client) {
            std::fprintf(stderr, "the window did not start (users %d, controllers %d)\n",
                         int(UserList().size()), int(ControllerList().size()));
            return 1;
        }

        // Every card line reaching page 0, checked against the expected order as it comes.
        int seen = 0;
        int wrong = 0;
        TLogPageModel* page = w.logPage(0);
        // Only card lines are counted. Dropping the "> " prefix lets a line compare with
        // expectedLine(seen), so a missing, extra or reordered line counts as wrong. Lines past n
        // are counted but not compared.
        QObject::connect(page, &QAbstractItemModel::rowsInserted, [&](const QModelIndex&, int first, int last) {
            for (int row = first; row <= last; ++row) {
                const QString text = page->text(row);
                const qsizetype at = text.indexOf(QStringLiteral("> Контролер: "));
                if (at < 0 || !text.contains(QStringLiteral("засечена")))
                    continue;
                if (seen < n && QStringView(text).mid(at + 2) != expectedLine(seen))
                    ++wrong;
                ++seen;
            }
        });

        // The stall of the event loop: the lateness of a 1 ms timer. On a busy
        // machine the scheduler adds its own pauses, so the same probe first
        // runs for a while with nothing to do.
        QElapsedTimer tick;
        // Each gap is the time since the previous timeout, about 1 ms when the loop is free.
        qint64 maxGapNs = 0;
        QList<qint64> gaps;
        QTimer probe;
        probe.setTimerType(Qt::PreciseTimer);
        probe.setInterval(1);
        QObject::connect(&probe, &QTimer::timeout, [&] {
            const qint64 g = tick.nsecsElapsed();
            maxGapNs = qMax(maxGapNs, g);
            gaps << g;
            tick.restart();
        });
        auto percentile = [&](double p) {
            if (gaps.isEmpty())
                return 0.0;
            QList<qint64> sorted = gaps;
            std::sort(sorted.begin(), sorted.end());
            // Takes index floor(p * (size - 1)) of the sorted gaps. With 1001 gaps, p = 0.99 gives
            // index 990.
            return double(sorted[qsizetype(p * double(sorted.size() - 1))]) / 1e6;
        };
        tick.start();
        probe.start();
        {
            QElapsedTimer idle;
            idle.start();
            // Two idle seconds give a baseline of the scheduler's own lateness.
            while (idle.elapsed() < 2000)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        }
        const double idleMax = double(maxGapNs) / 1e6;
        const double idle99 = percentile(0.99);
        probe.stop();
        // Reset, so the burst figures don't include the idle run.
        maxGapNs = 0;
        gaps.clear();

        QByteArray burst;
        // Roughly 300 bytes per frame, to avoid regrowing the buffer while building it.
        burst.reserve(qsizetype(n) * 300);
        for (int i = 0; i < n; ++i)
            burst += pushedFrame(i);
        // Restarted, so the first gap is measured from the start of the burst.
        tick.start();
        probe.start();
        QElapsedTimer clock;
        clock.start();
        // Streamed as a server does: the next piece as soon as the socket took the last.
        qsizetype sent = 0;
        auto writeMore = [&] {
            // Each bytesWritten call refills up to kPiece pending bytes, so the stream goes as
            // fast as the socket drains.
            while (sent < burst.size() && server.client->bytesToWrite() < kPiece) {
                const qsizetype len = qMin(kPiece, burst.size() - sent);
                server.client->write(burst.constData() + sent, len);
                sent += len;
            }
        };
        QObject::connect(server.client, &QTcpSocket::bytesWritten, writeMore);
        writeMore();
        // Runs until all n card lines have arrived or 10 minutes have passed.
        while (seen < n && clock.elapsed() < 600000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const double seconds = double(clock.nsecsElapsed()) / 1e9;
        probe.stop();

        std::printf("events pushed            %d (%.1f MB over loopback)\n", n, double(burst.size()) / 1e6);
        std::printf("log lines per page kept  %d, card pop-ups %s\n", maxLines, popup ? "on" : "off");
        std::printf("lines shown              %d, out of order or wrong %d\n", seen, wrong);
        std::printf("time                     %.2f s\n", seconds);
        std::printf("events per second        %.0f (target 5000)\n", seen / seconds);
        std::printf("longest event-loop stall %.1f ms (target 16); 99th percentile %.1f ms\n",
                    double(maxGapNs) / 1e6, percentile(0.99));
        std::printf("same probe while idle    longest %.1f ms, 99th percentile %.1f ms (scheduler noise)\n",
                    idleMax, idle99);
        // Messages still waiting in the queue after the run.
        std::printf("queue left               %d\n", int(MessageQueueList().size()));
        if (app.profile)
            std::printf("longest single event on the cpu %.1f ms\n", double(app.maxCpuNs) / 1e6);
        std::fflush(stdout);
        QElapsedTimer hold;
        hold.start();
        // With --hold, the window keeps running for that many ms.
        while (hold.elapsed() < holdMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        for (const auto& slow : app.slowest)
            std::printf("slow event  %6.1f ms  %s\n", double(slow.ns) / 1e6, slow.what.constData());
        // 0 when all n lines arrived and none was wrong, 2 otherwise. A window that did not start
        // returned 1 earlier.
        result = (seen == n && wrong == 0) ? 0 : 2;
    }
    // Deleted only after the window that used it is gone.
    delete ClientThread;
    ClientThread = nullptr;
    DM = nullptr;
    return result;
}
