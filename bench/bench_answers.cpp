// Answers from bytes to holders: a large "userlist" answer and a stream of
// small pushed frames, fed through SplitFrames and the dispatcher in 64 KiB
// reads, beside a raw simdjson parse and a QJsonDocument parse of the same
// bytes. Prints MB/s, frames/s and the ratios. Best of several runs.
#include "link/Dispatch.h"
#include "link/LinkStatus.h"
#include "link/ServerQueue.h"
#include "model/Controller.h"
#include "model/MessageQueue.h"
#include "model/UserList.h"
#include "wire/JsonValue.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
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

// A portrait-like picture: smooth shading with a little noise, stored as a
// JPEG of about the given size (every 8th as a small BMP), in Base64 as the
// server sends it. A handful are made and reused: decoding costs the same.
QByteArray makePicture(QRandomGenerator& rng, int approxBytes, bool bmp)
{
    const int w = bmp ? 48 : 120;
    const int h = bmp ? 60 : 150;
    QImage img(w, h, QImage::Format_RGB32);
    const int cx = w / 2 + rng.bounded(9) - 4;
    const int cy = h * 2 / 5 + rng.bounded(9) - 4;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const int dx = x - cx, dy = y - cy;
            const bool face = dx * dx * 4 + dy * dy * 2 < w * w;
            const int n = rng.bounded(24);
            const int base = face ? 190 : 90 + y * 60 / h;
            img.setPixel(x, y, qRgb(qMin(255, base + n), qMin(255, base - 20 + n),
                                    qMin(255, base - (face ? 50 : 0) + n)));
        }
    }
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    if (bmp) {
        img.save(&buf, "BMP");
    } else {
        // The quality that comes closest to the size asked for.
        for (int q = 90; q >= 20; q -= 10) {
            bytes.clear();
            buf.seek(0);
            img.save(&buf, "JPG", q);
            if (bytes.size() <= approxBytes)
                break;
        }
    }
    return bytes.toBase64();
}

QByteArray base64Picture(QRandomGenerator& rng, int bytes)
{
    static QList<QByteArray> made;
    static int next = 0;
    if (made.isEmpty())
        for (int i = 0; i < 8; ++i)
            made << makePicture(rng, bytes, i == 7);
    return made[next++ % made.size()];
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

// Feeds bytes the way the link does: each read goes onto the end of the
// receive buffer, and the step takes the complete frames out of it.
// The link's receive buffer lives as long as the link.
QByteArray& receiveBuffer()
{
    static QByteArray b;
    return b;
}

void splitOnly(const QByteArray& bytes)
{
    QByteArray& buffer = receiveBuffer();
    for (qsizetype off = 0; off < bytes.size(); off += kReadSize) {
        buffer.append(bytes.constData() + off, qMin(kReadSize, bytes.size() - off));
        TakeFrames(buffer);
    }
}

// Feeds bytes the way the link does and dispatches every frame.
int splitAndDispatch(const QByteArray& bytes)
{
    QByteArray& buffer = receiveBuffer();
    int frames = 0;
    for (qsizetype off = 0; off < bytes.size(); off += kReadSize) {
        buffer.append(bytes.constData() + off, qMin(kReadSize, bytes.size() - off));
        TakeFrames(buffer);
    }
    while (ServerQueue().busy())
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
        // Taken off the queue unread; their buffers go back as after reading.
        QList<QByteArray> taken = ServerQueue().frames();
        ServerQueue().clear();
        for (QByteArray& f : taken)
            RecycleFrame(std::move(f));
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
    std::printf("  ratio: bytes to records (all of it) vs QJsonDocument parse = %.2fx faster;"
                " %.2fx the time of simdjson raw\n",
                qt / ours, ours / simd);
    std::printf("  ratio: bytes to records (frames cut) vs QJsonDocument parse = %.2fx faster;"
                " %.2fx the time of simdjson raw\n",
                qt / records, records / simd);
    std::printf("  ratio: ordered value parse vs QJsonDocument parse = %.2fx faster;"
                " %.2fx the time of simdjson raw\n",
                qt / onlyOurs, onlyOurs / simd);
}

// The operator's filter over the held users: one full pass (what typing a
// letter into the filter box costs), best of several.
void reportFilter()
{
    const qsizetype held = UserList().size();
    std::printf("\nfilter over %lld held users (one pass, best of %d):\n",
                static_cast<long long>(held), kRuns);
    const struct {
        const char* label;
        QString text;
        int mode;
    } cases[] = {
        {"no text, enabled only", QString(), 0},
        {"one word \"иван\"", QStringLiteral("иван"), 0},
        {"no match \"zzz\"", QStringLiteral("zzz"), 0},
        {"two words \"ив пе\"", QStringLiteral("ив пе"), 0},
        {"exact \"\"user77\"\"", QStringLiteral("\"user77\""), 0},
    };
    for (const auto& c : cases) {
        qsizetype shown = 0;
        const double t = bestOf([&] {
            ApplyUserFilter(c.text, c.mode);
            shown = FilteredUserList().size();
        });
        std::printf("  %-28s %8.2f ms  (%lld shown)\n", c.label, t * 1000.0,
                    static_cast<long long>(shown));
    }
    ApplyUserFilter(QString(), 0);
}

bool wanted(const QStringList& only, const char* name)
{
    return only.isEmpty() || only.contains(QLatin1String(name));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    LinkStatus().setBroadcastsEnabled(true);
    // Every frame on this thread: the figures are the cost of reading, not
    // of waiting for a worker.
    ServerQueue().setOffThreadBytes(0);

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

    // bench_answers [holders] [userlist|pictures|pushed|filter ...]: a smaller
    // count and one part keep runs under callgrind short; "filter" (only when
    // named) times the user filter over that many holders.
    QStringList args = app.arguments().mid(1);
    int holders = 10000;
    if (!args.isEmpty() && args.first().toInt() > 0)
        holders = args.takeFirst().toInt();
    const QStringList only = args;

    std::printf("bench_answers: best of %d runs, reads of %lld KiB\n", kRuns,
                static_cast<long long>(kReadSize / 1024));
    std::printf("simdjson: On-Demand compiled for \"%s\", structural scan at run time \"%s\"\n",
                simdjson::builtin_implementation()->name().c_str(),
                simdjson::get_active_implementation()->name().c_str());
    const QByteArray n = QByteArray::number(holders);
    if (wanted(only, "userlist"))
        report(("userlist, " + n + " holders, no pictures").constData(),
               userListAnswer(holders, 0, 0), 1);
    if (!only.isEmpty() && only.contains(QLatin1String("filter"))) {
        if (UserList().size() != holders)
            DispatchFrame(userListAnswer(holders, 0, 0));
        reportFilter();
    }
    if (wanted(only, "pictures"))
        report(("userlist, " + n + " holders, every 2nd with a 6 KB JPEG (every 8th a BMP)")
                   .constData(),
               userListAnswer(holders, 2, 6000), 1);
    const int pushed = holders * 10;
    if (wanted(only, "pushed"))
        report(("pushed frames, " + QByteArray::number(pushed) + " small frames").constData(),
               pushedStream(pushed), pushed);
    sink += UserList().size() + FilteredUserList().size() + ControllerList().size();
    std::printf("(users held %lld, checksum %lld)\n", static_cast<long long>(UserList().size()),
                static_cast<long long>(sink));
    return 0;
}
