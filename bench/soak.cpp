// Soak run of the server link: a local server sends a few hundred thousand
// pushed events mixed with answers to the client's requests, in random pieces,
// and drops the connection at random moments (often in the middle of a frame).
// A real TClientThread with the real framing and dispatch takes it all; a
// consumer takes the pushed events off MessageQueueList the way the main
// window does.
//
// Afterwards it checks that
//   - every pushed frame the server finished writing produced its entries,
//     in order, and nothing else did;
//   - the holders hold exactly what the last finished answer of each kind said;
//   - resident memory settled: growth over the second half of the run.
//
// Usage: soak [events] [seed]     (default 300000 events, seed 1)
// Exit code 0 when every check holds.
#include "link/ClientThread.h"
#include "link/Dispatch.h"
#include "wire/FrameScanner.h"
#include "wire/JsonValue.h"
#include "link/LinkStatus.h"
#include "link/ServerQueue.h"
#include "model/Controller.h"
#include "model/Holders.h"
#include "model/MessageQueue.h"
#include "link/Dispatch.h"
#include "model/User.h"
#include "model/UserList.h"
#include "platform/Clock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <cstdio>
#include <deque>
#include <random>

namespace {

qint64 residentKiB()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// The main window's part: count log lines, repaint nothing.
struct Hooks {
    Hooks()
    {
        QObject::connect(&LinkStatus(), &TLinkStatus::logLine, &LinkStatus(),
                         [this](const QString&, int) { ++logLines; });
        MessageQueueList().setLogEventsWanted(true);
    }
    qint64 logLines = 0;
};

// What the client must have done once a frame has been written completely.
struct Expect {
    enum Kind { Event, Users, Controllers, LogStatus } kind = Event;
    qint64 seq = 0;        // Event: sequence number of the pushed frame
    int entries = 0;       // Event: MessageQueueList entries it produces
    int generation = 0;    // answers: which content it carried
    int count = 0;         // answers: number of records
};

struct Outgoing {
    QByteArray bytes;
    Expect expect;
};

// Text with the characters that framing and escaping must survive.
QByteArray trickyText(int n)
{
    static const char* const kParts[] = {"][{", "\\\"", "\\/", "\\u0410\\u0411", "}]", "[", "\\\\",
                                         "Иван"};
    QByteArray t = "x";
    for (int i = 0; i < n % 5; ++i)
        t += kParts[(n + i) % 8];
    return t;
}

class SoakServer : public QObject {
public:
    SoakServer(qint64 events, quint32 seed)
        : deliveredSeq(size_t(events), false), m_total(events), m_rng(seed)
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, &SoakServer::accept);
        m_pump.setInterval(0);
        connect(&m_pump, &QTimer::timeout, this, &SoakServer::pumpOnce);
    }

    quint16 port() const { return m_server.serverPort(); }
    bool connected() const { return m_client && m_client->state() == QAbstractSocket::ConnectedState; }
    bool finished() const { return m_made >= m_total && m_out.empty() && m_partial.isEmpty(); }

    // Figures.
    qint64 made() const { return m_made; }
    qint64 bytesWritten = 0;
    qint64 eventsDelivered = 0; // pushed frames written completely
    qint64 eventsCut = 0;       // pushed frames cut by a disconnect or never sent
    qint64 entriesExpected = 0;
    qint64 answers = 0;
    qint64 answersCut = 0;
    qint64 requests = 0;
    int disconnects = 0;
    int connections = 0;
    // Pushed frames written completely, by sequence number (sized once, so the
    // bookkeeping does not show up as growth of resident memory).
    std::vector<bool> deliveredSeq;
    // The last answer of each kind written completely.
    int usersGeneration = -1, usersCount = 0;
    int controllersGeneration = -1;
    int logStatus = -1;

    void startEvents()
    {
        m_eventsOn = true;
        wake();
    }

private:
    void accept()
    {
        while (QTcpSocket* s = m_server.nextPendingConnection()) {
            if (m_client) {
                s->abort();
                s->deleteLater();
                continue;
            }
            ++connections;
            m_client = s;
            m_in.clear();
            m_scanner.reset();
            connect(s, &QTcpSocket::readyRead, this, &SoakServer::readRequests);
            connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            m_pump.start();
        }
    }

    void readRequests()
    {
        if (!m_client)
            return;
        m_in += m_client->readAll();
        std::vector<TFrameScanner::Range> frames;
        m_scanner.scan(m_in.constData(), m_in.size(), frames);
        for (const auto& [at, len] : frames) {
            const JsonDocument doc = JsonDocument::parse(m_in.mid(at, len));
            const JsonValue r = doc.root().at(0);
            ++requests;
            answer(r["UID"].text());
        }
        const qsizetype keep = m_scanner.frameStart() < 0 ? m_in.size() : m_scanner.frameStart();
        m_in.remove(0, keep);
        m_scanner.discard(keep);
    }

    static QByteArray header(const QByteArray& uid, int count, const QByteArray& extra = {})
    {
        return "[{\"VER\":\"3.2.1\",\"UID\":\"" + uid + "\",\"HNDL\":0,\"COUNT\":" +
               QByteArray::number(count) + extra + "}";
    }

    void answer(const QString& uid)
    {
        Outgoing o;
        const int g = m_generation++;
        if (uid.startsWith(QLatin1String("userlist"))) {
            const int n = 1 + int(m_rng() % 40);
            QByteArray f = header(uid.toLatin1(), n);
            for (int i = 0; i < n; ++i)
                f += ",{\"ID\":" + QByteArray::number(5000 + i) + ",\"FIRST_NAME\":\"g" +
                     QByteArray::number(g) + "_" + QByteArray::number(i) +
                     "\",\"ADDITIONAL_INFO\":\"" + trickyText(g + i) + "\",\"CARD\":" +
                     QByteArray::number(100000 + i) + "}";
            o.bytes = f + "]";
            o.expect = {Expect::Users, 0, 0, g, n};
        } else if (uid.startsWith(QLatin1String("controllerlist"))) {
            QByteArray f = header(uid.toLatin1(), 6);
            for (int i = 1; i <= 6; ++i)
                f += ",{\"ID\":" + QByteArray::number(i) + ",\"IP\":\"10.0.0." +
                     QByteArray::number(i) + "\",\"PORT\":9999,\"DESCRIPTION\":\"c" +
                     QByteArray::number(g) + "_" + QByteArray::number(i) + "\"}";
            o.bytes = f + "]";
            o.expect = {Expect::Controllers, 0, 0, g, 6};
        } else {
            o.bytes = header(uid.toLatin1(), 1) + ",{\"STATUS\":" + QByteArray::number(g) + "}]";
            o.expect = {Expect::LogStatus, 0, 0, g, 1};
        }
        m_out.push_back(std::move(o));
        wake();
    }

    void wake()
    {
        if (connected() && !m_pump.isActive())
            m_pump.start();
    }

    // One pushed frame of a random kind; the entries it must produce.
    Outgoing event()
    {
        const qint64 seq = m_made++;
        const int action = 1 + int(m_rng() % 4);
        const int ctrl = 1 + int(m_rng() % 6);
        const QByteArray head = "{\"SOURCE\":%S,\"BROADCAST_ID\":" + QByteArray::number(action) + "}";
        auto src = [&](int s) { return QByteArray(head).replace("%S", QByteArray::number(s)); };
        const QByteArray state = "{\"ID\":" + QByteArray::number(ctrl) + ",\"IP\":\"10.0.0." +
                                 QByteArray::number(ctrl) + "\",\"PORT\":9999,\"RESULT\":1}";
        Outgoing o;
        o.expect.kind = Expect::Event;
        o.expect.seq = seq;
        switch (m_rng() % 4) {
        case 0: { // a changed user: one entry, the user's ID carries the sequence number
            o.bytes = header("uid_broadcast", 1) + "," + src(2) + ",{\"CMD\":1},{\"ID\":" +
                      QByteArray::number(seq) + ",\"FIRST_NAME\":\"" + trickyText(int(seq)) +
                      "\",\"CARD\":" + QByteArray::number(seq + 1) + "}]";
            o.expect.entries = 1;
            break;
        }
        case 1: { // controller state with its card reads: the controller and each card read
            const int users = int(m_rng() % 3);
            QByteArray list = "[";
            int cards = 0;
            for (int i = 0; i < users; ++i) {
                const bool card = m_rng() % 3 != 0;
                cards += card;
                list += QByteArray(i ? "," : "") + "{\"ID\":" + QByteArray::number(seq) +
                        ",\"CARD\":" + (card ? QByteArray::number(seq + 7) : "0") + "}";
            }
            list += "]";
            o.bytes = header("uid_broadcast", 1) + "," + src(1) + "," + state + ",{\"LOGS\":" +
                      QByteArray::number(seq % 50) + "}," + list + "]";
            o.expect.entries = 1 + cards;
            break;
        }
        case 2: // temperature
            o.bytes = header("uid_broadcast", 1) + "," + src(6) + "," + state +
                      ",{\"TEMPERATURE_1_OK\":1,\"TEMPERATURE_1_TEMPERATURE\":" +
                      QByteArray::number(2000 + seq % 300) + "}]";
            o.expect.entries = 1;
            break;
        default: // digital inputs
            o.bytes = header("uid_broadcast", 1) + "," + src(9) + ",{\"ID_CONTROLLER\":" +
                      QByteArray::number(ctrl) + ",\"VALUES\":[{\"VALUE\":" +
                      QByteArray::number(seq % 2) + "},{\"VALUE\":1},{\"VALUE\":0},{\"VALUE\":1}]},{}]";
            o.expect.entries = 1;
            break;
        }
        return o;
    }

    void delivered(const Expect& e)
    {
        switch (e.kind) {
        case Expect::Event:
            ++eventsDelivered;
            entriesExpected += e.entries;
            deliveredSeq[size_t(e.seq)] = true;
            break;
        case Expect::Users:
            ++answers;
            usersGeneration = e.generation;
            usersCount = e.count;
            break;
        case Expect::Controllers:
            ++answers;
            controllersGeneration = e.generation;
            break;
        case Expect::LogStatus:
            ++answers;
            logStatus = e.generation;
            break;
        }
    }

    void cut(const Expect& e)
    {
        if (e.kind == Expect::Event)
            ++eventsCut;
        else
            ++answersCut;
    }

    // Writes one piece of random size; now and then drops the connection
    // after it, whatever frame it ends in.
    void pumpOnce()
    {
        if (!connected()) {
            m_pump.stop();
            return;
        }
        // Keep a little output waiting; events stop once the total is made.
        while (m_eventsOn && m_made < m_total && m_out.size() < 8)
            m_out.push_back(event());
        if (m_out.empty() && m_partial.isEmpty()) {
            m_pump.stop(); // idle until a request or the events start
            return;
        }
        if (m_client->bytesToWrite() > 256 * 1024)
            return; // let the client catch up
        qsizetype budget = 1 + qsizetype(m_rng() % 3000);
        while (budget > 0 && (!m_partial.isEmpty() || !m_out.empty())) {
            if (m_partial.isEmpty()) {
                m_current = std::move(m_out.front());
                m_out.pop_front();
                m_partial = m_current.bytes;
            }
            const qsizetype n = qMin(budget, m_partial.size());
            m_client->write(m_partial.constData(), n);
            bytesWritten += n;
            m_partial.remove(0, n);
            budget -= n;
            if (m_partial.isEmpty())
                delivered(m_current.expect);
        }
        m_client->flush();
        // No drops in the last round, which checks the holders.
        if (m_made < m_total && m_rng() % 400 == 0)
            drop();
    }

    // A graceful close: what was written arrives; the frame being written
    // and everything not yet written is lost, as when a server goes away.
    void drop()
    {
        ++disconnects;
        if (!m_partial.isEmpty())
            cut(m_current.expect);
        m_partial.clear();
        for (const Outgoing& o : m_out)
            cut(o.expect);
        m_out.clear();
        m_pump.stop();
        QTcpSocket* s = m_client;
        m_client = nullptr;
        s->disconnectFromHost();
    }

    QTcpServer m_server;
    QPointer<QTcpSocket> m_client;
    QByteArray m_in;
    TFrameScanner m_scanner;
    QTimer m_pump;
    std::deque<Outgoing> m_out;
    Outgoing m_current;
    QByteArray m_partial;
    qint64 m_total;
    qint64 m_made = 0;
    int m_generation = 0;
    bool m_eventsOn = false;
    std::mt19937 m_rng;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("quorvel.*.warning=false"));
    const qint64 total = argc > 1 ? QByteArray(argv[1]).toLongLong() : 300000;
    const quint32 seed = argc > 2 ? QByteArray(argv[2]).toUInt() : 1u;

    // Real time plus a jump per reconnect: the link's one-second reconnect
    // delay passes at once, so hundreds of reconnects fit in the run.
    QElapsedTimer wall;
    wall.start();
    quint32 jump = 0;
    Clock::setSource([&] { return quint32(wall.elapsed()) + jump; });

    Hooks hooks;
    RegisterRecordReaders();

    SoakServer server(total, seed);
    TClientThread link(QStringLiteral("127.0.0.1"), server.port());
    ClientThread = &link;

    // The main window's consumer: takes each pushed event as it is queued.
    qint64 entries = 0, outOfOrder = 0, lastUserSeq = -1, notDelivered = 0;
    QObject::connect(&MessageQueueList(), &TMessageQueueList::queued, &app, [&] {
        while (auto e = MessageQueueList().takeFirst()) {
            ++entries;
            if (e->fQueueMode == qmUserEvent) {
                const qint64 seq = static_cast<TUser*>(e->fQueueClass.get())->ID();
                if (seq <= lastUserSeq)
                    ++outOfOrder;
                lastUserSeq = seq;
                if (seq < 0 || seq >= total || !server.deliveredSeq[size_t(seq)])
                    ++notDelivered;
            }
        }
    });

    // The client asks for its lists now and then, as windows do.
    std::mt19937 rng(seed ^ 0x5eed);
    QTimer asker;
    asker.setInterval(2);
    QObject::connect(&asker, &QTimer::timeout, &app, [&] {
        if (!LinkStatus().connected())
            return;
        switch (rng() % 40) {
        case 0: link.AddSQLRequest(QStringLiteral("userlist"), QStringLiteral("{}"), 224, 0, 0); break;
        case 1: link.AddSQLRequest(QStringLiteral("controllerlist"), QStringLiteral("{}"), 225, 0, 0); break;
        case 2: link.AddSQLRequest(QStringLiteral("getlogstatus"), QStringLiteral("{}"), 224, 0, 0); break;
        default: break;
        }
    });
    asker.start();

    // Reconnects: once the server has dropped the client, let the delay pass.
    QTimer kicker;
    kicker.setInterval(5);
    QObject::connect(&kicker, &QTimer::timeout, &app, [&] {
        if (!server.connected() && !LinkStatus().connected()) {
            jump += 1100;
            link.tmrCheckTimer();
        }
    });
    kicker.start();

    // Start-up as the main window does it: controllers and users first,
    // pushed events only after the user list.
    link.AddSQLRequest(QStringLiteral("controllerlist"), QStringLiteral("{}"), 225, 0, 0);
    link.AddSQLRequest(QStringLiteral("userlist"), QStringLiteral("{}"), 224, 0, 0);
    QTimer starter;
    starter.setInterval(5);
    QObject::connect(&starter, &QTimer::timeout, &app, [&] {
        if (ControllerList().size() == 6 && UserList().size() > 0) {
            LinkStatus().setBroadcastsEnabled(true);
            server.startEvents();
            starter.stop();
        } else if (LinkStatus().connected()) {
            link.AddSQLRequest(QStringLiteral("controllerlist"), QStringLiteral("{}"), 225, 0, 0);
            link.AddSQLRequest(QStringLiteral("userlist"), QStringLiteral("{}"), 224, 0, 0);
        }
    });
    starter.start();

    // Memory: sampled when a quarter, half and all of the events are made.
    const qint64 rssStart = residentKiB();
    qint64 rssQuarter = -1, rssHalf = -1;
    QTimer watch;
    watch.setInterval(20);
    bool finishing = false;
    QObject::connect(&watch, &QTimer::timeout, &app, [&] {
        if (rssQuarter < 0 && server.made() >= total / 4)
            rssQuarter = residentKiB();
        if (rssHalf < 0 && server.made() >= total / 2)
            rssHalf = residentKiB();
        if (!finishing && server.finished()) {
            // Last round: fresh answers of every kind on an unbroken connection.
            finishing = true;
            asker.stop();
            QTimer::singleShot(200, &app, [&] {
                link.AddSQLRequest(QStringLiteral("userlist"), QStringLiteral("{\"LAST\":1}"), 224, 0, 0);
                link.AddSQLRequest(QStringLiteral("controllerlist"), QStringLiteral("{\"LAST\":1}"), 225, 0, 0);
                link.AddSQLRequest(QStringLiteral("getlogstatus"), QStringLiteral("{\"LAST\":1}"), 224, 0, 0);
                QTimer::singleShot(1000, &app, [&] { app.quit(); });
            });
        }
    });
    watch.start();
    // A hard stop, so a stalled link ends the run with its figures.
    QTimer::singleShot(30 * 60 * 1000, &app, [&] { app.quit(); });

    app.exec();
    // Frames still queued are dispatched before the checks.
    while (ServerQueue().count() > 0)
        ServerQueue().ProcessPending(1000);
    QCoreApplication::sendPostedEvents();
    const qint64 rssEnd = residentKiB();
    const double seconds = double(wall.elapsed()) / 1000.0;

    // Checks.
    int failures = 0;
    auto check = [&](bool ok, const char* what) {
        if (!ok) {
            ++failures;
            std::printf("FAIL: %s\n", what);
        }
    };
    check(entries == server.entriesExpected, "every delivered pushed frame produced its entries");
    check(outOfOrder == 0, "pushed events taken in order");
    check(notDelivered == 0, "no entry from a frame that was cut");
    check(server.usersGeneration >= 0 && UserList().size() == server.usersCount,
          "user list has the last answer's size");
    bool usersMatch = UserList().size() == server.usersCount;
    for (qsizetype i = 0; usersMatch && i < UserList().size(); ++i)
        usersMatch = UserList().at(i)->FIRST_NAME() ==
                     QStringLiteral("g%1_%2").arg(server.usersGeneration).arg(i);
    check(usersMatch, "user list holds the last answer");
    bool ctrlMatch = ControllerList().size() == 6;
    for (qsizetype i = 0; ctrlMatch && i < 6; ++i)
        ctrlMatch = ControllerList().at(i)->Description() ==
                    QStringLiteral("c%1_%2").arg(server.controllersGeneration).arg(i + 1);
    check(ctrlMatch, "controller list holds the last answer");
    check(LogStatus == server.logStatus, "log status holds the last answer");

    std::printf("soak: %.1f s, seed %u\n", seconds, seed);
    std::printf("  pushed frames made %lld, delivered whole %lld, cut by disconnects %lld\n",
                (long long)server.made(), (long long)server.eventsDelivered,
                (long long)server.eventsCut);
    std::printf("  queue entries expected %lld, taken %lld (%.0f events/s)\n",
                (long long)server.entriesExpected, (long long)entries,
                double(server.eventsDelivered) / seconds);
    std::printf("  requests %lld, answers delivered %lld, cut %lld\n", (long long)server.requests,
                (long long)server.answers, (long long)server.answersCut);
    std::printf("  connections %d, disconnects by server %d, bytes %lld, log lines %lld\n",
                server.connections, server.disconnects, (long long)server.bytesWritten,
                (long long)hooks.logLines);
    std::printf("  VmRSS KiB: start %lld, 1/4 %lld, 1/2 %lld, end %lld; growth over 2nd half %+lld KiB\n",
                (long long)rssStart, (long long)rssQuarter, (long long)rssHalf, (long long)rssEnd,
                (long long)(rssEnd - rssHalf));
    std::printf("%s\n", failures ? "soak: FAILED" : "soak: all checks hold");
    ClientThread = nullptr;
    return failures ? 1 : 0;
}
