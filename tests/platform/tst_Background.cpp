// Background chores (freeing replaced lists and large buffers) must never
// take a thread of Qt's global pool: the raster paint engine splits large
// fills over that pool and waits for them during a repaint.
#include "platform/Background.h"

#include <QSemaphore>
#include <QTest>
#include <QThreadPool>

class tst_Background : public QObject {
    Q_OBJECT
private slots:
    void choresLeaveTheGlobalPoolFree();
    void choresRunInOrder();
};

void tst_Background::choresLeaveTheGlobalPoolFree()
{
    QThreadPool* global = QThreadPool::globalInstance();
    const int max = global->maxThreadCount();
    global->setMaxThreadCount(1);
    QSemaphore release, choreRan, globalRan;
    // A chore that runs until it is released...
    RunInBackground([&] {
        release.acquire();
        choreRan.release();
    });
    // ...leaves the global pool's one thread to the paint engine's work.
    global->start([&] { globalRan.release(); });
    const bool ranBeside = globalRan.tryAcquire(1, 10000);
    release.release();
    QVERIFY(choreRan.tryAcquire(1, 10000));
    global->waitForDone();
    global->setMaxThreadCount(max);
    QVERIFY(ranBeside);
}

void tst_Background::choresRunInOrder()
{
    QList<int> seen; // written by the one background thread only
    for (int i = 0; i < 50; ++i)
        RunInBackground([&seen, i] { seen.append(i); });
    WaitForBackground();
    QList<int> expected;
    for (int i = 0; i < 50; ++i)
        expected.append(i);
    QCOMPARE(seen, expected);
}

QTEST_GUILESS_MAIN(tst_Background)
#include "tst_Background.moc"
