// Cutting received bytes into answer frames, and the response queue that runs them.
#include "link/Dispatch.h"
#include "link/ServerQueue.h"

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
} // namespace

class tst_Framing : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void split_data();
    void split();
    void everyCutOfAStreamGivesTheSameFrames();
    void unrelatedBufferIsScannedAfresh();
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
