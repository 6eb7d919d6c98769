// Answers from bytes to holders: a large "userlist" answer and a stream of
// small pushed frames, fed through SplitFrames and the dispatcher in 64 KiB
// reads, beside a raw simdjson parse and a QJsonDocument parse of the same
// bytes. Prints MB/s, frames/s and the ratios. Best of several runs.
#include "link/Dispatch.h"
#include "link/JsonValue.h"
#include "link/LinkState.h"
#include "link/ServerQueue.h"
#include "model/Controller.h"
#include "model/MessageQueue.h"
#include "model/RecordReaders.h"
#include "model/UserList.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <cstdio>
#include <functional>
#include <vector>
#include <simdjson.h>

namespace {

constexpr int kRuns = 7;
constexpr qsizetype kReadSize = 64 * 1024;

QByteArray base64Picture(QRandomGenerator& rng, int bytes)
{
    QByteArray raw(bytes, Qt::Uninitialized);
    raw[0] = char(0xFF);
    raw[1] = char(0xD8);
    raw[2] = char(0xFF);
    for (int i = 3; i < bytes; ++i)
        raw[i] = char(rng.bounded(256));
    return raw.toBase64();
}

// A user list as the server writes it: header, then one object per card
// holder with about thirty keys; pictureEvery > 0 gives every n-th a picture.
QByteArray userListAnswer(int users, int pictureEvery, int pictureBytes)
{
    QRandomGenerator rng(42);
    const char* first[] = {"Иван", "Мария", "Георги", "Елена", "Petar", "Anna"};
    const char* last[] = {"Иванов", "Петрова", "Димитров", "Georgieva", "Stoyanov"};
    const char* depts[] = {"Производство", "Администрация", "Склад", "IT", "Охрана"};
    QByteArray out;
    out.reserve(users * (pictureEvery ? 700 + pictureBytes * 4 / 3 / pictureEvery : 700));
    out += R"([{"VER":"3.2.1","UID":"userlist","HNDL":0,"COUNT":)" + QByteArray::number(users) +
           R"(,"CMD_HEADER":1})";
    for (int i = 0; i < users; ++i) {
        QByteArray u;
        u += ",{\"ID\":" + QByteArray::number(i + 1);
        u += ",\"FIRST_NAME\":\"" + QByteArray(first[i % 6]) + "\"";
        u += ",\"SUR_NAME\":\"" + QByteArray(first[(i / 6) % 6]) + "ов\"";
        u += ",\"LAST_NAME\":\"" + QByteArray(last[i % 5]) + "\"";
        u += ",\"MANDATORY_INFO\":\"user" + QByteArray::number(i) + "\"";
        u += ",\"ADDITIONAL_INFO\":\"бележка \\\"" + QByteArray::number(i % 97) + "\\\"\"";
        u += ",\"DEPT_NAME\":\"" + QByteArray(depts[i % 5]) + "\"";
        u += ",\"ID_DEPARTMENT\":" + QByteArray::number(i % 5 + 1);
        u += ",\"CARD\":" + QByteArray::number(quint64(rng.generate64() >> 24));
        u += ",\"CARD_DESCRIPTION\":\"\"";
        u += ",\"DIRECTION\":" + QByteArray::number(i % 2);
        u += ",\"PERSONAL_CARD_ID_DATE\":\"01.03.2019\"";
        u += ",\"PERSONAL_CARD_ID\":\"64" + QByteArray::number(1000000 + i) + "\"";
        u += ",\"EGN\":\"" + QByteArray::number(7001010000ULL + quint64(i)) + "\"";
        u += ",\"EMAIL\":\"user" + QByteArray::number(i) + "@example.com\"";
        u += ",\"CARDSTATE\":1,\"IMG_TS\":\"" + QByteArray::number(1690000000 + i) + "\"";
        u += ",\"IMG_EXT\":\"jpg\",\"RFID_READER\":0,\"TIME\":\"12.05.2024 08:01:22\"";
        u += ",\"IS_HERE\":" + QByteArray::number(i % 3 == 0) + ",\"ID_STATUS\":0";
        u += ",\"STATUS_SHORT\":\"\",\"JOB_POSITION_NAME\":\"Оператор\",\"ID_JOB_POSITION\":3";
        u += ",\"ENABLED\":\"1\",\"KOEF\":\"1.25\",\"LICENSE_PLATE\":\"CA" +
             QByteArray::number(1000 + i % 9000) + "AB\"";
        u += ",\"TIMEZONE\":0,\"EXT_ID\":\"" + QByteArray::number(i) + "\",\"TAB\":\"" +
             QByteArray::number(5000 + i) + "\"";
        u += ",\"PHONE\":\"+359888" + QByteArray::number(100000 + i) + "\",\"LOCATION\":\"София\"";
        u += ",\"ACCESS_TEMPLATE\":\"---\",\"ACCESS_TEMPLATE_ID\":0,\"LPR\":0";
        if (pictureEvery > 0 && i % pictureEvery == 0)
            u += ",\"PICTURE\":\"" + base64Picture(rng, pictureBytes) + "\"";
        u += "}";
        out += u;
    }
    out += "]";
    return out;
}

// Pushed frames: a controller state with its log event, a user change, a binary result.
QByteArray pushedStream(int frames)
{
    QByteArray out;
    for (int i = 0; i < frames; ++i) {
        const QByteArray n = QByteArray::number(i);
        switch (i % 3) {
        case 0:
            out += R"([{"VER":"3.2.1","UID":"uid_broadcast","HNDL":0,"COUNT":1},{"SOURCE":1,"BROADCAST_ID":2},)"
                   R"({"ID":)" + QByteArray::number(i % 40 + 1) +
                   R"(,"IP":"10.0.0.17","PORT":4370,"RESULT":1},{"LOGS":"Вход: карта 1234)" + n +
                   R"("},[{"ID":)" + n + R"(,"CARD":1234)" + n +
                   R"(,"FIRST_NAME":"Иван","LAST_NAME":"Иванов","TIME":"12.05.2024 08:01:22"}]])";
            break;
        case 1:
            out += R"([{"VER":"3.2.1","UID":"uid_broadcast","HNDL":0,"COUNT":1},{"SOURCE":2,"BROADCAST_ID":2},)"
                   R"({"CMD":7},{"ID":)" + n + R"(,"FIRST_NAME":"Мария","CARD":99)" + n + "}]";
            break;
        default:
            out += R"([{"VER":"3.2.1","UID":"uid_broadcast","HNDL":0,"COUNT":1},{"SOURCE":4,"BROADCAST_ID":1},)"
                   R"({"BIN_RES":)" + n + R"(},{}])";
        }
    }
    return out;
}

// Best time of several runs, in seconds.
double bestOf(const std::function<void()>& run)
{
    double best = 1e9;
    for (int r = 0; r < kRuns; ++r) {
        QElapsedTimer t;
        t.start();
        run();
        best = std::min(best, double(t.nsecsElapsed()) / 1e9);
    }
    return best;
}

// Feeds bytes the way the link does (append each read to the rest, cut).
void splitOnly(const QByteArray& bytes)
{
    QByteArray buffer;
    for (qsizetype off = 0; off < bytes.size(); off += kReadSize) {
        buffer.append(bytes.constData() + off, qMin(kReadSize, bytes.size() - off));
        QByteArray rest;
        SplitFrames(buffer, rest);
        buffer = rest;
    }
}

// Feeds bytes the way the link does and dispatches every frame.
int splitAndDispatch(const QByteArray& bytes)
{
    QByteArray buffer;
    int frames = 0;
    for (qsizetype off = 0; off < bytes.size(); off += kReadSize) {
        buffer.append(bytes.constData() + off, qMin(kReadSize, bytes.size() - off));
        QByteArray rest;
        SplitFrames(buffer, rest);
        buffer = rest;
    }
    while (ServerQueue().count() > 0)
        frames += ServerQueue().ProcessPending(1000000);
    MessageQueueList().clear(); // what the main window would take
    return frames;
}

void report(const char* what, const QByteArray& bytes, int frames)
{
    const double mb = double(bytes.size()) / (1024.0 * 1024.0);

    const double ours = bestOf([&] {
        if (splitAndDispatch(bytes) != frames)
            std::fprintf(stderr, "frame count mismatch\n");
    });

    const double split = bestOf([&] {
        splitOnly(bytes);
        ServerQueue().clear();
    });

    simdjson::dom::parser dom;
    // The raw parse is given the frames already cut, as the dispatcher is.
    QList<QByteArray> cut;
    {
        QByteArray rest;
        SplitFrames(bytes, rest);
        cut = ServerQueue().frames();
        ServerQueue().clear();
    }
    std::vector<simdjson::padded_string> paddedFrames;
    for (const QByteArray& f : cut)
        paddedFrames.emplace_back(f.constData(), size_t(f.size()));
    const double simd = bestOf([&] {
        for (const auto& f : paddedFrames) {
            simdjson::dom::element e;
            if (dom.parse(f).get(e) != simdjson::SUCCESS)
                std::fprintf(stderr, "simdjson parse failed\n");
        }
    });
    const double onlyOurs = bestOf([&] {
        for (const QByteArray& f : cut)
            if (!JsonDocument::parse(f).ok())
                std::fprintf(stderr, "parse failed\n");
    });
    const double qt = bestOf([&] {
        for (const QByteArray& f : cut)
            if (QJsonDocument::fromJson(f).isNull())
                std::fprintf(stderr, "QJsonDocument parse failed\n");
    });

    // Frames already cut: parse, dispatch and build the records into their holders.
    const double records = bestOf([&] {
        for (const QByteArray& f : cut)
            DispatchFrame(f);
        MessageQueueList().clear();
    });

    std::printf("\n%s: %.1f MB in %d frame(s)\n", what, mb, frames);
    std::printf("  split + parse + dispatch + read : %8.1f MB/s  %10.0f frames/s\n", mb / ours,
                frames / ours);
    std::printf("  of which framing (SplitFrames)   : %8.1f MB/s\n", mb / split);
    std::printf("  ordered value parse only         : %8.1f MB/s\n", mb / onlyOurs);
    std::printf("  simdjson DOM parse (raw)         : %8.1f MB/s\n", mb / simd);
    std::printf("  QJsonDocument parse              : %8.1f MB/s\n", mb / qt);
    std::printf("  parse + dispatch + records (cut) : %8.1f MB/s\n", mb / records);
    std::printf("  ratio: ours vs QJsonDocument = %.2fx faster; simdjson raw vs ours = %.2fx\n",
                qt / ours, ours / simd);
    std::printf("  ratio: bytes to records (frames cut) vs QJsonDocument parse = %.2fx faster\n",
                qt / records);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    BroadcastsEnabled = true;

    // The real readers: "userlist" builds TUser records into UserList (and
    // rebuilds FilteredUserList); pushed frames build controllers and users.
    RegisterRecordReaders();
    {
        QByteArray controllers = R"([{"VER":"3.2.1","UID":"controllerlist","HNDL":0,"COUNT":40})";
        for (int i = 1; i <= 40; ++i)
            controllers += R"(,{"ID":)" + QByteArray::number(i) + R"(,"IP":"10.0.0.)" +
                           QByteArray::number(i) + R"(","ONLINE":1})";
        DispatchFrame(controllers + "]");
    }
    qint64 sink = 0;

    std::printf("bench_answers: best of %d runs, reads of %lld KiB\n", kRuns,
                static_cast<long long>(kReadSize / 1024));
    report("userlist, 10,000 holders, no pictures", userListAnswer(10000, 0, 0), 1);
    report("userlist, 10,000 holders, every 2nd with a 6 KB picture",
           userListAnswer(10000, 2, 6000), 1);
    const int pushed = 100000;
    report("pushed frames, 100,000 small frames", pushedStream(pushed), pushed);
    sink += UserList().size() + FilteredUserList().size() + ControllerList().size();
    std::printf("(users held %lld, checksum %lld)\n", static_cast<long long>(UserList().size()),
                static_cast<long long>(sink));
    return 0;
}
