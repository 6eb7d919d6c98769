// One large user list into the real main window (offscreen): a local server
// answers the window's start-up requests with a handful of holders, then the
// window asks for the user list again and gets N holders in one answer, as the
// stand-in server writes them (about thirty keys each). Prints the longest
// stall of the event loop while that answer is read and shown, and how much
// the process grew for it (heap in use and resident memory) once the list is
// shown.
//
//   bench_events_large [N=100000] [--rounds=2] [--on-thread] [--full] [--hold=ms] [--where]
//
// Holders carry the keys of a typical list (names, screen name, card,
// department, job position, state: about 120 bytes, so 100,000 make an answer
// of about 12 MB); --full gives each the thirty keys of the stand-in server's
// demo data.
// --on-thread reads every answer on the event loop's thread (no worker), for
// comparison. --where prints, for each round, which receivers and events took
// the event loop's time and the longest of them.
// Every round asks for the list again; the first round's growth is the figure
// (later rounds show whether the memory of the replaced list comes back).
#include "EventProbe.h"
#include "app/DM.h"
#include "app/Globals.h"
#include "link/ClientThread.h"
#include "link/LinkStatus.h"
#include "link/Dispatch.h"
#include "link/ServerQueue.h"
#include "model/Controller.h"
#include "model/Store.h"
#include "model/UserList.h"
#include "ui/main/frmMain.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <malloc.h>
#include <unordered_set>

namespace {

int g_holders = 100000;
bool g_full = false;
std::atomic<bool> g_big{false}; // the next user list answer is the large one

QByteArray header(const QByteArray& uid, const QByteArray& hndl, int count)
{
    return R"([{"VER":"1.0.0.0","UID":")" + uid + R"(","HNDL":)" + hndl + R"(,"COUNT":)" +
           QByteArray::number(count) + "}";
}

// A holder as the stand-in server writes one (its demo data: Bulgarian names,
// a department and job position of a few dozen, dates, a contract text).
QByteArray leanHolder(int i)
{
    static const char* first[] = {"Иван", "Мария", "Георги", "Елена", "Петър", "Анна", "Димитър", "Силвия"};
    static const char* family[] = {"Иванов", "Петрова", "Димитров", "Георгиева", "Стоянов", "Колева"};
    static const char* depts[] = {"Склад", "ИТ", "Охрана", "Цех 1", "Цех 2", "Офис", "Гараж", "Кухня"};
    const QByteArray n = QByteArray::number(i);
    return R"(,{"ID":)" + n + R"(,"FIRST_NAME":")" + first[i % 8] + R"(","LAST_NAME":")" + family[i % 6] +
           R"(","MANDATORY_INFO":"s)" + n + R"(","CARD":)" + QByteArray::number(1000000 + i) +
           R"(,"DEPT_NAME":")" + depts[i % 8] + R"(","ENABLED":)" + (i % 40 == 39 ? "0" : "1") + "}";
}

QByteArray holder(int i, QRandomGenerator& rnd)
{
    if (!g_full)
        return leanHolder(i);
    static const char* first[] = {"Иван", "Мария", "Георги", "Елена", "Петър", "Анна", "Димитър", "Силвия"};
    static const char* middle[] = {"Иванов", "Петров", "Георгиев", "Николов", "Стоянов", "Василев"};
    static const char* family[] = {"Иванов", "Петрова", "Димитров", "Георгиева", "Стоянов", "Колева"};
    static const char* depts[] = {"Производство", "Администрация", "Склад", "ИТ отдел", "Охрана", "Счетоводство",
                                  "Логистика", "Продажби"};
    static const char* jobs[] = {"Оператор", "Технолог", "Шофьор", "Счетоводител", "Охранител", "Мениджър"};
    static const char* cities[] = {"София", "Пловдив", "Варна", "Бургас", "Русе"};
    const QByteArray n = QByteArray::number(i);
    QByteArray u;
    u.reserve(700);
    u += R"(,{"ID":)" + n;
    u += R"(,"FIRST_NAME":")" + QByteArray(first[rnd.bounded(8)]);
    u += R"(","SUR_NAME":")" + QByteArray(middle[rnd.bounded(6)]);
    u += R"(","LAST_NAME":")" + QByteArray(family[rnd.bounded(6)]);
    u += R"(","MANDATORY_INFO":"s)" + n;
    u += R"(","ADDITIONAL_INFO":")" + QByteArray(i % 7 == 0 ? "Временен пропуск" : "");
    u += R"(","ID_DEPARTMENT":)" + QByteArray::number(1 + i % 8);
    u += R"(,"ID_JOB_POSITION":)" + QByteArray::number(1 + i % 6);
    u += R"(,"CARD":)" + QByteArray::number(1000000 + i);
    u += R"(,"DIRECTION":)" + QByteArray::number(i % 2);
    u += R"(,"PERSONAL_CARD_ID":")" + QByteArray::number(640000000 + rnd.bounded(9999999));
    u += R"(","PERSONAL_CARD_ID_DATE":"12.03.2016","EGN":")" + QByteArray::number(7001010000LL + i);
    u += R"(","EMAIL":"user)" + n + R"(@demo-stroy.bg","IMG_TS":"0","IMG_EXT":"","ENABLED":)";
    u += i % 40 == 39 ? "0" : "1";
    u += R"(,"KOEF":1,"LICENSE_PLATE":")" + (i % 5 == 0 ? "СА" + QByteArray::number(1000 + i % 9000) + "ВК" : "");
    u += R"(","EXT_ID":0,"TAB":)" + QByteArray::number(1000 + i);
    u += R"(,"PHONE":"08)" + QByteArray::number(87000000 + rnd.bounded(999999));
    u += R"(","LOCATION":")" + QByteArray(cities[rnd.bounded(5)]);
    u += R"(","NDOG":)" + QByteArray::number(100 + i);
    u += R"(,"DDOG":"12.03.2018","TDOG":"Безсрочен","RETIRED_DATE":"")";
    u += R"(,"DEPT_NAME":")" + QByteArray(depts[i % 8]) + R"(","JOB_POSITION_NAME":")" + jobs[i % 6] + R"("})";
    return u;
}

QByteArray userListBody(int holders)
{
    QRandomGenerator rnd(7);
    QByteArray body;
    body.reserve(qsizetype(holders) * 640);
    for (int i = 1; i <= holders; ++i)
        body += holder(i, rnd);
    return body;
}

// Runs on a thread of its own, as a server is a process of its own: building
// and writing a large answer is not the window's stall.
class BenchServer : public QObject {
public:
    QTcpServer server;
    QTcpSocket* client = nullptr;
    std::atomic<bool> hasClient{false};
    QByteArray buffer;
    QByteArray bigBody;
    qsizetype lastAnswerBytes = 0;

    BenchServer()
    {
        server.listen(QHostAddress::LocalHost, 0);
        connect(&server, &QTcpServer::newConnection, this, [this] {
            client = server.nextPendingConnection();
            hasClient = true;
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
            QByteArray answer;
            if (uid.startsWith("userlist")) {
                if (g_big) {
                    answer = header(uid, hndl, g_holders) + bigBody + "]";
                } else {
                    QRandomGenerator rnd(1);
                    QByteArray body;
                    for (int i = 1; i <= 10; ++i)
                        body += holder(i, rnd);
                    answer = header(uid, hndl, 10) + body + "]";
                }
            } else if (uid.startsWith("controllerlist")) {
                QByteArray body;
                for (int c = 1; c <= 4; ++c)
                    body += R"(,{"ID":)" + QByteArray::number(c) + R"(,"IP":"10.0.0.)" + QByteArray::number(c) +
                            R"(","PORT":4370,"DESCRIPTION":"Врата )" + QByteArray::number(c) + R"("})";
                answer = header(uid, hndl, 4) + body + "]";
            } else {
                answer = header(uid, hndl, 0) + "]";
            }
            lastAnswerBytes = answer.size();
            client->write(answer);
        }
    }
};

double heapMB()
{
    const struct mallinfo2 mi = mallinfo2();
    return double(mi.uordblks + mi.hblkhd) / (1024.0 * 1024.0);
}

// The part of the heap in blocks of their own (large buffers and arrays).
double largeBlocksMB()
{
    return double(mallinfo2().hblkhd) / (1024.0 * 1024.0);
}

double rssMB()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> parts = f.readAll().split(' ');
    return parts.size() > 1 ? double(parts[1].toLongLong()) * 4096.0 / (1024.0 * 1024.0) : 0;
}

void settle(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TProbeApplication app(argc, argv);
    int rounds = 2;
    bool where = false;
    int holdMs = 0;
    for (const QString& a : app.arguments().mid(1)) {
        if (a.startsWith("--rounds="))
            rounds = std::max(1, a.mid(9).toInt());
        else if (a.startsWith("--hold="))
            holdMs = a.mid(7).toInt();
        else if (a == "--full")
            g_full = true;
        else if (a == "--where")
            where = true;
        else if (a == "--on-thread")
            ServerQueue().setOffThreadBytes(0);
        else if (a.toInt() > 0)
            g_holders = a.toInt();
    }

    QTemporaryDir dir;
    TDM dm(dir.path());
    dm.LPath = dir.path() + "/";
    DM = &dm;
    RegisterRecordReaders();
    QThread serverThread;
    serverThread.start();
    QObject inServerThread;
    inServerThread.moveToThread(&serverThread);
    BenchServer* serverPtr = nullptr;
    QMetaObject::invokeMethod(&inServerThread, [&] { serverPtr = new BenchServer; }, Qt::BlockingQueuedConnection);
    BenchServer& server = *serverPtr;
    server.bigBody = userListBody(g_holders); // before the first request: read by the server's thread after
    ClientThread = new TClientThread(QStringLiteral("127.0.0.1"), server.server.serverPort());

    int result = 0;
    {
        TfrmMain w;
        w.resize(1366, 768);
        w.show();
        QElapsedTimer wait;
        wait.start();
        while (!(w.queueCheckRunning() && ControllerList().size() == 4 && UserList().size() == 10) &&
               wait.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (!w.queueCheckRunning() || !server.hasClient) {
            std::fprintf(stderr, "the window did not start\n");
            QMetaObject::invokeMethod(&inServerThread, [&] { delete serverPtr; }, Qt::BlockingQueuedConnection);
            serverThread.quit();
            serverThread.wait();
            return 1;
        }
        settle(500);
        std::printf("bench_events_large: %d holders in one answer of %.1f MB, main window offscreen at 1366x768,"
                    " long answers read %s\n",
                    g_holders, double(server.bigBody.size()) / 1e6,
                    ServerQueue().offThreadBytes() > 0 ? "on a worker thread" : "on the event loop's thread");

        QElapsedTimer tick;
        qint64 maxGapNs = 0;
        QTimer probe;
        probe.setTimerType(Qt::PreciseTimer);
        probe.setInterval(1);
        QObject::connect(&probe, &QTimer::timeout, [&] {
            maxGapNs = qMax(maxGapNs, tick.nsecsElapsed());
            tick.restart();
        });

        // The scheduler's own pauses, for comparison.
        tick.start();
        probe.start();
        settle(1000);
        probe.stop();
        const double idleMax = double(maxGapNs) / 1e6;

        int replaced = 0;
        QElapsedTimer swap;
        double swapMs = 0;
        QObject::connect(&Store(), &TStore::usersAboutToChange, [&] { swap.start(); });
        QObject::connect(&Store(), &TStore::usersChanged, [&] {
            swapMs = qMax(swapMs, double(swap.nsecsElapsed()) / 1e6);
            ++replaced;
        });
        const double heap0 = heapMB();
        const double large0 = largeBlocksMB();
        const double rss0 = rssMB();
        g_big = true;
        for (int r = 1; r <= rounds; ++r) {
            maxGapNs = 0;
            swapMs = 0;
            const int before = replaced;
            tick.start();
            probe.start();
            QElapsedTimer clock;
            clock.start();
            app.reset();
            app.probing = where;
            w.RequestUsers();
            // Wait for the list, then for the view to be shown.
            while (replaced == before && clock.elapsed() < 120000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            const double seconds = double(clock.nsecsElapsed()) / 1e9;
            settle(1000);
            probe.stop();
            app.probing = false;
            std::printf("round %d: list of %lld held (%lld shown) after %.2f s\n", r,
                        static_cast<long long>(UserList().size()),
                        static_cast<long long>(FilteredUserList().size()), seconds);
            std::printf("  longest event-loop stall while read and shown   %6.1f ms (target 16)\n",
                        double(maxGapNs) / 1e6);
            std::printf("  of which the list swapped in (store, filter)    %6.1f ms\n", swapMs);
            // The heap figure counts the room taken for a long answer whole;
            // only its written pages are memory in use (resident).
            std::printf("  growth since before the first large answer      heap %6.1f MB (room included),"
                        " resident %6.1f MB (target 100)\n",
                        heapMB() - heap0, rssMB() - rss0);
            std::printf("    of the heap's growth, in large blocks of their own (buffers, arrays) %6.1f MB\n",
                        largeBlocksMB() - large0);
            if (where)
                app.print(double(clock.nsecsElapsed()) / 1e9, 12);
            std::fflush(stdout);
        }
        // The buffer of the last long answer is kept for the next one only
        // for a while.
        settle(11000);
        std::printf("after 11 s without a long answer                  heap %6.1f MB, resident %6.1f MB\n",
                    heapMB() - heap0, rssMB() - rss0);
        // Where the bytes of a holder go: the record itself, the blocks of
        // rarely set fields (shared between holders with the same values),
        // pictures, and the text allocations, each counted once however many
        // holders share it (a header and the characters, in malloc's 16-byte
        // steps with its 8 bytes of overhead).
        const auto chunk = [](qint64 bytes) { return (bytes + 8 + 15) / 16 * 16; };
        std::unordered_set<const void*> textBlocks, extrasBlocks, ownBlocks, pictureBlocks;
        qint64 textBytes = 0;
        for (const auto& u : UserList()) {
            for (const QString* t : {&u->FIRST_NAME(), &u->SUR_NAME(), &u->LAST_NAME(), &u->MANDATORY_INFO(),
                                     &u->ADDITIONAL_INFO(), &u->DEPT_NAME(), &u->FullName(), &u->JOB_POSITION_NAME(),
                                     &u->LICENSE_PLATE(), &u->EMail(), &u->EGN(), &u->Phone(), &u->Location(),
                                     &u->PERSONAL_CARD_ID(), &u->TDog(), &u->Tab(), &u->NDog(), &u->ExtId(),
                                     &u->PictureTimestamp(), &u->AccessTemplate(), &u->CARD_DESCRIPTION(),
                                     &u->Name(), &u->PictureExtension(), &u->UserStatusShort()}) {
                const auto* d = const_cast<QString*>(t)->data_ptr().d_ptr();
                if (d && textBlocks.insert(d).second)
                    textBytes += chunk(qint64(sizeof(QArrayData)) + d->constAllocatedCapacity() * 2);
            }
            if (u->extrasBlock())
                extrasBlocks.insert(u->extrasBlock());
            if (u->ownTextsBlock())
                ownBlocks.insert(u->ownTextsBlock());
            if (u->pictureBlock())
                pictureBlocks.insert(u->pictureBlock());
        }
        const double per = double(qMax<qsizetype>(1, UserList().size()));
        const double recordBytes = double(chunk(sizeof(TUser)));
        const double extrasBytes = (double(extrasBlocks.size()) * double(chunk(sizeof(TUserExtras))) +
                                    double(ownBlocks.size()) * double(chunk(sizeof(TUserOwnTexts)))) /
                                   per;
        const double textPer = double(textBytes) / per;
        std::printf("per holder: record %zu bytes (%.0f allocated); rare fields %.0f bytes (%zu blocks of %zu"
                    " shared by %.0f holders each, %zu of own texts of %zu); texts %.0f bytes in %.2f allocations; pictures %zu;"
                    " together about %.0f bytes, %.1f MB for the list\n",
                    sizeof(TUser), recordBytes, extrasBytes, extrasBlocks.size(), sizeof(TUserExtras),
                    per / double(qMax<size_t>(1, extrasBlocks.size())), ownBlocks.size(), sizeof(TUserOwnTexts),
                    textPer, double(textBlocks.size()) / per,
                    pictureBlocks.size(), recordBytes + extrasBytes + textPer,
                    (recordBytes + extrasBytes + textPer) * per / (1024.0 * 1024.0));
        std::printf("same probe while idle: longest %.1f ms (scheduler noise)\n", idleMax);
        if (UserList().size() != g_holders)
            result = 2;
        QElapsedTimer hold;
        hold.start();
        while (hold.elapsed() < holdMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    delete ClientThread;
    ClientThread = nullptr;
    QMetaObject::invokeMethod(&inServerThread, [&] { delete serverPtr; }, Qt::BlockingQueuedConnection);
    serverThread.quit();
    serverThread.wait();
    DM = nullptr;
    return result;
}
