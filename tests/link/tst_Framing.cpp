// Cutting received bytes into answer frames, and the response queue that runs them.
#include "link/Dispatch.h"
#include "wire/FastFrameScanner.h"
#include "wire/FrameScanner.h"
#include "link/ServerQueue.h"

#include <QRandomGenerator>
#include <QtTest>

namespace {
// Feeds reads the way the link does (rest + new bytes) and collects the queued frames.
QList<QByteArray> feed(const QList<QByteArray>& reads, QByteArray* finalRest = nullptr)
{
    ServerQueue().clear();
    QByteArray rest;
    for (const QByteArray& r : reads) {
        QByteArray buffer = rest;
        buffer.append(r);
        SplitFrames(buffer, rest);
    }
    if (finalRest)
        *finalRest = rest;
    QList<QByteArray> out = ServerQueue().frames();
    ServerQueue().clear();
    return out;
}

// The same through the link's own path: one buffer, consumed in place.
QList<QByteArray> take(const QList<QByteArray>& reads, QByteArray* finalRest = nullptr)
{
    ServerQueue().clear();
    QByteArray buffer;
    for (const QByteArray& r : reads) {
        buffer.append(r);
        TakeFrames(buffer);
    }
    if (finalRest)
        *finalRest = buffer;
    QList<QByteArray> out = ServerQueue().frames();
    ServerQueue().clear();
    return out;
}

// Frames and the open frame's start after each read, as offsets in the whole stream.
template <class Scanner>
QList<qsizetype> cutPoints(Scanner s, const QByteArray& stream, const QList<qsizetype>& reads)
{
    QList<qsizetype> out;
    std::vector<typename Scanner::Range> frames;
    qsizetype end = 0;
    for (qsizetype r : reads) {
        end = qMin(stream.size(), end + r);
        frames.clear();
        s.scan(stream.constData(), end, frames);
        for (const auto& [offset, length] : frames)
            out << offset << length;
        out << -2 << s.frameStart();
    }
    return out;
}

// A user list frame of at least the given size, with brackets and quotes
// inside its texts.
QByteArray longFrame(qsizetype atLeast)
{
    // (plain literals: raw ones here would hide the test class from moc)
    QByteArray big = "[{\"VER\":\"1\",\"UID\":\"userlist\"}";
    while (big.size() < atLeast)
        big += ",{\"NAME\":\"a]b\\\"}]\",\"N\":1}";
    big += "]";
    return big;
}

} // namespace

class tst_Framing : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void split_data();
    void split();
    void everyCutOfAStreamGivesTheSameFrames();
    void unrelatedBufferIsScannedAfresh();
    void blockScannerCutsLikeTheByteScanner();
    void largeFrameIsHandedOverWithoutCopy();
    void longAnswerContinuesInTheKeptBuffer();
    void queueRunsFramesInOrderDespiteFaults();
    void queueRunsByItselfAndDrainsInSteps();
};

void tst_Framing::cleanup()
{
    ServerQueue().clear();
    ResetReaders();
}

void tst_Framing::split_data()
{
    QTest::addColumn<QList<QByteArray>>("reads");
    QTest::addColumn<QList<QByteArray>>("frames");
    QTest::addColumn<QByteArray>("rest");

    const QByteArray a = R"([{"VER":"1","UID":"a"},{"X":1}])";
    const QByteArray b = R"([{"VER":"1","UID":"b"}])";
    QTest::newRow("two frames in one read") << QList<QByteArray>{a + b} << QList<QByteArray>{a, b}
                                            << QByteArray();
    QTest::newRow("a frame in three reads")
        << QList<QByteArray>{a.left(5), a.mid(5, 10), a.mid(15)} << QList<QByteArray>{a}
        << QByteArray();
    QTest::newRow("read ends after an inner ]")
        << QList<QByteArray>{R"([{"VER":"1","UID":"c"},{"L":[1,2])", "}]"}
        << QList<QByteArray>{R"([{"VER":"1","UID":"c"},{"L":[1,2]}])"} << QByteArray();
    QTest::newRow("partial frame waits")
        << QList<QByteArray>{a + R"([{"VER":"1","UID":"d"},{"L":[1]})"} << QList<QByteArray>{a}
        << QByteArray(R"([{"VER":"1","UID":"d"},{"L":[1]})");
    const QByteArray tricky = R"([{"VER":"1","UID":"e"},{"T":"x][{y","Q":"a\"]\\"}])";
    QTest::newRow("][{ and escaped quotes inside strings")
        << QList<QByteArray>{tricky + b} << QList<QByteArray>{tricky, b} << QByteArray();
    QTest::newRow("read ends inside an escape")
        << QList<QByteArray>{R"([{"T":"a\)", R"("]"}])"} << QList<QByteArray>{R"([{"T":"a\"]"}])"}
        << QByteArray();
    QTest::newRow("garbage between frames")
        << QList<QByteArray>{"\r\n" + a + "\r\nxyz}]" + b + " \n"} << QList<QByteArray>{a, b}
        << QByteArray();
    QTest::newRow("only garbage") << QList<QByteArray>{"hello}}"} << QList<QByteArray>{}
                                  << QByteArray();
}

void tst_Framing::split()
{
    QFETCH(QList<QByteArray>, reads);
    QFETCH(QList<QByteArray>, frames);
    QFETCH(QByteArray, rest);
    QByteArray gotRest;
    QCOMPARE(feed(reads, &gotRest), frames);
    QCOMPARE(gotRest, rest);
    QCOMPARE(take(reads, &gotRest), frames);
    QCOMPARE(gotRest, rest);
}

void tst_Framing::everyCutOfAStreamGivesTheSameFrames()
{
    const QList<QByteArray> frames = {
        R"([{"VER":"1","UID":"userlist"},{"N":"a]b","M":"\\"},{"P":"][{"}])",
        R"([{"VER":"1","UID":"x"},{"S":"\"[\"","L":[[],{}]}])",
        R"([{"VER":"1","UID":"y"}])",
    };
    const QByteArray stream = frames.join();
    for (int cut1 = 0; cut1 <= stream.size(); ++cut1) {
        for (int cut2 = cut1; cut2 <= stream.size(); cut2 += 7) {
            QByteArray rest;
            const auto got = feed({stream.left(cut1), stream.mid(cut1, cut2 - cut1),
                                   stream.mid(cut2)},
                                  &rest);
            QVERIFY2(got == frames, qPrintable(QString("cuts %1 %2").arg(cut1).arg(cut2)));
            QVERIFY(rest.isEmpty());
            const auto taken = take({stream.left(cut1), stream.mid(cut1, cut2 - cut1),
                                     stream.mid(cut2)},
                                    &rest);
            QVERIFY2(taken == frames, qPrintable(QString("cuts %1 %2").arg(cut1).arg(cut2)));
            QVERIFY(rest.isEmpty());
        }
    }
}

void tst_Framing::unrelatedBufferIsScannedAfresh()
{
    QByteArray rest;
    ServerQueue().clear();
    SplitFrames(R"([{"A":"open string)", rest);
    QVERIFY(!rest.isEmpty());
    // A buffer that does not continue the previous rest must not inherit its state.
    SplitFrames(R"([1][2])", rest);
    QCOMPARE(ServerQueue().frames(), (QList<QByteArray>{"[1]", "[2]"}));
    QVERIFY(rest.isEmpty());
}

void tst_Framing::blockScannerCutsLikeTheByteScanner()
{
    // Streams of the bytes that matter (quotes, backslash runs, brackets of
    // both kinds, also outside strings and between frames), read in pieces of
    // every size around the 64-byte block: both scanners must agree on every
    // frame and on the open frame after each read.
    const char alphabet[] = "\"\\[]{}ab,:\\\"[";
    QRandomGenerator rng(7);
    for (int round = 0; round < 3000; ++round) {
        QByteArray stream;
        const int len = int(rng.bounded(1, 400));
        for (int i = 0; i < len; ++i) {
            // Mostly plain text, so long strings and blocks without brackets occur too.
            stream += rng.bounded(3) == 0 ? alphabet[rng.bounded(int(sizeof alphabet) - 1)]
                                          : char('a' + rng.bounded(26));
        }
        QList<qsizetype> reads;
        for (qsizetype total = 0; total < stream.size();) {
            const qsizetype r = rng.bounded(8) == 0 ? qsizetype(rng.bounded(1, 200))
                                                    : qsizetype(rng.bounded(1, 70));
            reads << r;
            total += r;
        }
        QCOMPARE(cutPoints(TFastFrameScanner(), stream, reads),
                 cutPoints(TFrameScanner(false), stream, reads));
    }
}

void tst_Framing::largeFrameIsHandedOverWithoutCopy()
{
    const QByteArray big = longFrame(200000);
    const QByteArray next = R"([{"VER":"1","UID":"x"}])";
    ServerQueue().clear();
    QByteArray buffer;
    const qsizetype lastRead = big.size() - 10;
    for (qsizetype at = 0; at < lastRead; at += 4096) {
        buffer.append(big.mid(at, qMin<qsizetype>(4096, lastRead - at)));
        TakeFrames(buffer);
    }
    QCOMPARE(ServerQueue().count(), 0);
    buffer.append(big.mid(lastRead) + next.left(5)); // the end of one frame, the start of the next
    const char* data = buffer.constData();
    TakeFrames(buffer);
    QCOMPARE(ServerQueue().frames(), QList<QByteArray>{big});
    // The queued frame is the receive buffer itself, not a copy of it.
    QCOMPARE(ServerQueue().frames().first().constData(), data);
    QCOMPARE(buffer, next.left(5));
    buffer.append(next.mid(5));
    TakeFrames(buffer);
    QCOMPARE(ServerQueue().frames(), (QList<QByteArray>{big, next}));
    QVERIFY(buffer.isEmpty());
}

// A long answer, once it is known to be long, goes on in the buffer kept from
// the one before, and its frame is the same as read any other way.
void tst_Framing::longAnswerContinuesInTheKeptBuffer()
{
    const QByteArray big = longFrame(1500000);
    const QByteArray next = R"([{"VER":"1","UID":"x"}])";
    QByteArray kept;
    kept.reserve(128 << 20); // the room of a long answer (address space until written)
    kept.append('x');
    const void* keptData = kept.constData();
    RecycleFrame(std::move(kept));

    ServerQueue().clear();
    QByteArray buffer;
    const QByteArray stream = next + big + next;
    for (qsizetype at = 0; at < stream.size(); at += 65536) {
        buffer.append(stream.mid(at, 65536));
        TakeFrames(buffer);
    }
    QCOMPARE(ServerQueue().frames(), (QList<QByteArray>{next, big, next}));
    QCOMPARE(static_cast<const void*>(ServerQueue().frames().at(1).constData()), keptData);
    QVERIFY(buffer.isEmpty());

    // Without a kept buffer (the one above is now a frame), a long answer is
    // moved once into room of its own and never copied again as it grows.
    ServerQueue().clear();
    const QByteArray longer = longFrame(3000000);
    const QByteArray stream2 = next + longer + next;
    const void* room = nullptr;
    for (qsizetype at = 0; at < stream2.size(); at += 65536) {
        buffer.append(stream2.mid(at, 65536));
        TakeFrames(buffer);
        if (!room && buffer.size() >= (1 << 20))
            room = buffer.constData();
    }
    QCOMPARE(ServerQueue().frames(), (QList<QByteArray>{next, longer, next}));
    QVERIFY(room);
    QCOMPARE(static_cast<const void*>(ServerQueue().frames().at(1).constData()), room);
}

void tst_Framing::queueRunsFramesInOrderDespiteFaults()
{
    QStringList seen;
    RegisterReader("dummyexecsql", [&](const TFrameBody& body, TDispatchContext&) {
        const QString tag = body.at(0)["TAG"].text();
        seen << tag;
        if (tag == "boom")
            throw TFrameError("broken");
    });
    auto frame = [](const char* tag) {
        return QByteArray(R"([{"VER":"1","UID":"dummyexecsql"},{"TAG":")") + tag + "\"}]";
    };
    ServerQueue().Add(frame("1"));
    ServerQueue().Add(frame("boom"));
    ServerQueue().Add("not json at all");
    ServerQueue().Add(R"({"VER":"1"})");
    ServerQueue().Add(frame("2"));
    while (ServerQueue().count() > 0)
        ServerQueue().ProcessPending(1000);
    QCOMPARE(seen, QStringList({"1", "boom", "2"}));
}

void tst_Framing::queueRunsByItselfAndDrainsInSteps()
{
    int ran = 0;
    RegisterReader("dummyexecsql", [&](const TFrameBody&, TDispatchContext&) { ++ran; });
    const QByteArray f = R"([{"VER":"1","UID":"dummyexecsql"}])";
    for (int i = 0; i < 50; ++i)
        ServerQueue().Add(f);
    // A zero budget still runs one frame per step, so the event loop gets a turn in between.
    QCOMPARE(ServerQueue().ProcessPending(0), 1);
    QCOMPARE(ran, 1);
    // The rest runs from the event loop without anyone asking.
    QTRY_COMPARE(ran, 50);
    QCOMPARE(ServerQueue().count(), 0);
}

QTEST_GUILESS_MAIN(tst_Framing)
#include "tst_Framing.moc"
