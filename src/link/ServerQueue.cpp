#include "link/ServerQueue.h"

#include "link/Dispatch.h"
#include "platform/Allocator.h"
#include "platform/Background.h"
#include "wire/FastFrameScanner.h"

#include <QElapsedTimer>
#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <atomic>
#include <thread>
#include <QLoggingCategory>
#include <cstring>
#include <utility>

Q_LOGGING_CATEGORY(lcServerQueue, "quorvel.link.queue")

namespace {

// Spare bytes after each queued frame, so the JSON parser can read it in place.
constexpr qsizetype kParsePadding = 64;

// Where the scan of the previous call stopped. The state after a prefix
// depends only on the prefix, so it is reused when the next text continues the
// rest returned last time (the link appends each read to that rest). No
// reference to the rest is kept: sharing it would make every append of the
// link copy the whole buffer. A text is taken as a continuation when it is at
// least as long and matches the rest's first and last bytes, kept here.
struct ScanState {
    static constexpr qsizetype kSample = 64;
    qsizetype length = 0; // length of the rest; 0 = nothing to resume
    qsizetype headLength = 0;
    qsizetype tailLength = 0;
    char head[kSample] = {}; // first bytes of the rest
    char tail[kSample] = {}; // last bytes of the rest
    TFastFrameScanner scanner; // positioned at the end of the rest
    std::vector<TFastFrameScanner::Range> frames; // reused: no allocation per read

    bool continues(const char* p, qsizetype n) const
    {
        if (length == 0 || n < length)
            return false;
        return std::memcmp(p, head, size_t(headLength)) == 0 &&
               std::memcmp(p + length - tailLength, tail, size_t(tailLength)) == 0;
    }

    // Scans what text adds to the rest of the last call; frames lists the
    // frames that closed.
    void scan(const char* p, qsizetype n)
    {
        if (!continues(p, n))
            scanner.reset(); // the previous rest always starts with the "[" of an open frame
        frames.clear();
        scanner.scan(p, n, frames);
    }

    // The caller dropped the first dropped bytes; rest is what it keeps.
    void keep(qsizetype dropped, const char* rest, qsizetype n)
    {
        scanner.discard(dropped);
        length = n;
        headLength = qMin(kSample, n);
        tailLength = headLength;
        if (n > 0) {
            std::memcpy(head, rest, size_t(headLength));
            std::memcpy(tail, rest + n - tailLength, size_t(tailLength));
        }
    }

    // Bytes before the frame still open (all of them between frames).
    qsizetype finishedBytes(qsizetype n) const
    {
        const qsizetype open = scanner.frameStart();
        return open >= 0 ? open : n;
    }
};

ScanState& scanState()
{
    static ScanState s;
    return s;
}

// A large frame buffer, kept after its frame was read for the next long
// answer to arrive in: memory of that size comes fresh from the system each
// time otherwise, and touching it page by page costs more than reading the
// answer. It is taken only once an answer is known to be long, so between long
// answers the link's buffer stays small, and it is given back after a while
// without one (a single very long answer does not leave its size idle for
// good), with the memory the allocator kept from the answers before.
constexpr qsizetype kSpareMin = 1 << 20;
constexpr qsizetype kSpareMax = 128 << 20;
constexpr int kSpareIdleMs = 10000;
// The room a long answer is read into.
constexpr qsizetype kLongBufferStart = kSpareMax;
QByteArray& spareBuffer()
{
    static QByteArray s;
    return s;
}

void freeElsewhere(QByteArray&& bytes);

QByteArray copyFrame(const char* p, qsizetype len)
{
    QByteArray f;
    f.reserve(len + kParsePadding);
    f.append(p, len);
    return f;
}

} // namespace

bool SplitFrames(const QByteArray& text, QByteArray& rest)
{
    ScanState& st = scanState();
    const char* p = text.constData();
    const qsizetype n = text.size();
    st.scan(p, n);
    for (const auto& [offset, length] : st.frames)
        ServerQueue().Add(copyFrame(p + offset, length));

    const qsizetype done = st.finishedBytes(n);
    if (done == 0)
        rest = text;
    else if (done < n)
        rest = text.mid(done);
    else
        rest.clear();
    st.keep(done, rest.constData(), rest.size());
    return true;
}

void TakeFrames(QByteArray& buffer)
{
    ScanState& st = scanState();
    const qsizetype n = buffer.size();
    st.scan(buffer.constData(), n);
    const qsizetype done = st.finishedBytes(n);
    if (done == 0) {
        // Still the one open frame. Once it is long, it goes on in room for
        // the longest usual answer: the spare kept from the last long answer,
        // or fresh room in huge pages (a page fault per 2 MB written rather
        // than per 4 KB). Growing the buffer instead would copy everything
        // read so far into fresh memory on this thread, tens of milliseconds
        // for a few tens of megabytes; untouched room is only address space.
        if (n >= kSpareMin && buffer.capacity() < kLongBufferStart) {
            QByteArray& spare = spareBuffer();
            QByteArray room;
            if (spare.capacity() >= kLongBufferStart) {
                room = std::exchange(spare, QByteArray()); // empty: its memory takes the bytes
            } else {
                room.reserve(kLongBufferStart);
                PreferHugePages(room.constData(), room.capacity());
            }
            room.append(buffer.constData(), n);
            freeElsewhere(std::exchange(buffer, std::move(room)));
        }
        st.keep(0, buffer.constData(), n); // nothing dropped
        return;
    }

    const auto& frames = st.frames;
    // A frame at the very front that is most of the buffer is the usual end
    // of a large answer: the buffer itself becomes that frame, cut to length.
    const bool handOver = !frames.empty() && frames.front().first == 0 &&
                          frames.front().second * 2 >= n && buffer.isDetached();
    if (handOver) {
        QByteArray whole = std::move(buffer);
        const char* p = whole.constData();
        QByteArray rest;
        if (done < n)
            rest.append(p + done, n - done);
        QList<QByteArray> others;
        for (size_t i = 1; i < frames.size(); ++i)
            others.append(copyFrame(p + frames[i].first, frames[i].second));
        whole.truncate(frames.front().second); // keeps its capacity: parsed in place
        ServerQueue().Add(whole);
        for (const QByteArray& f : others)
            ServerQueue().Add(f);
        buffer = std::move(rest);
    } else {
        const char* p = buffer.constData();
        for (const auto& [offset, length] : frames)
            ServerQueue().Add(copyFrame(p + offset, length));
        if (done < n)
            buffer.remove(0, done);
        else
            buffer.clear();
    }
    st.keep(done, buffer.constData(), buffer.size());
}

namespace {
// Large blocks are given back on the background thread: that takes a while.
void freeElsewhere(QByteArray&& bytes)
{
    if (bytes.capacity() < kSpareMin || !bytes.isDetached())
        return; // small, or still shared: freed where it is
    RunInBackground([b = std::move(bytes)]() mutable { b = QByteArray(); });
}
} // namespace

void RecycleFrame(QByteArray&& frame)
{
    QByteArray& spare = spareBuffer();
    if (!frame.isDetached() || frame.capacity() < kSpareMin || frame.capacity() > kSpareMax ||
        frame.capacity() <= spare.capacity()) {
        freeElsewhere(std::move(frame));
        return;
    }
    frame.truncate(0); // keeps the memory
    std::swap(spare, frame);
    freeElsewhere(std::move(frame)); // a smaller spare kept before
    static QPointer<QTimer> idle;
    if (!idle && QCoreApplication::instance()) {
        idle = new QTimer(QCoreApplication::instance());
        idle->setSingleShot(true);
        idle->setInterval(kSpareIdleMs);
        QObject::connect(idle, &QTimer::timeout, idle, [] {
            RunInBackground(
                [big = std::exchange(spareBuffer(), QByteArray())]() mutable {
                    big = QByteArray();
                    // What the replaced lists and documents freed goes back to
                    // the system too; done now, while no long answer is being
                    // read, as it holds the allocator for a while.
                    GiveBackFreeMemory();
                });
        });
    }
    if (idle)
        idle->start(); // counts from the last long answer
}

// One long frame being prepared on its own thread. The worker only writes
// result and then sets done; the queue's thread reads them after done (or
// after joining).
struct TServerQueue::Job {
    QByteArray frame;
    TPreparedFrame result;
    std::atomic<bool> done{false};
    std::thread worker;

    ~Job()
    {
        if (worker.joinable())
            worker.join();
    }
};

TServerQueue::TServerQueue(QObject* parent) : QObject(parent)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(0);
    connect(&m_timer, &QTimer::timeout, this, [this] { ProcessPending(); });
    connect(this, &TServerQueue::prepared, this, [this] { ProcessPending(); }, Qt::QueuedConnection);
}

TServerQueue::~TServerQueue()
{
    m_timer.stop();
    m_job.reset(); // joins the worker
}

void TServerQueue::Add(const QByteArray& what)
{
    m_frames.append(what);
    if (!m_job && !m_timer.isActive())
        m_timer.start();
}

void TServerQueue::clear()
{
    m_frames.clear();
    m_job.reset();
}

bool TServerQueue::startJob()
{
    auto job = std::make_unique<Job>();
    job->frame = m_frames.takeFirst();
    Job* j = job.get();
    j->worker = std::thread([this, j] {
        try {
            j->result = PrepareFrame(j->frame);
        } catch (const std::exception& e) {
            j->result.failure = e.what();
        } catch (...) {
            j->result.failure = "unknown error";
        }
        j->done.store(true, std::memory_order_release);
        Q_EMIT prepared(); // queued: handled on the queue's thread
    });
    m_job = std::move(job);
    return true;
}

// Dispatches the prepared frame (the worker is done); false when it is not
// done yet.
bool TServerQueue::dispatchJob()
{
    if (!m_job->done.load(std::memory_order_acquire))
        return false;
    std::unique_ptr<Job> job = std::move(m_job);
    try {
        DispatchPrepared(job->result);
    } catch (const std::exception& e) {
        qCWarning(lcServerQueue) << "answer dropped:" << e.what();
    } catch (...) {
        qCWarning(lcServerQueue) << "answer dropped: unknown error";
    }
    // The worker may still be ending (its thread's own clean-up), and the
    // parsed document of a long answer takes milliseconds to free: both are
    // left to the background thread (the application waits for it before it
    // ends). The frame's buffer, which the document shares, comes back here
    // afterwards for the next answer to arrive in.
    std::shared_ptr<Job> rest(std::move(job));
    RunInBackground([this, rest = std::move(rest)]() mutable {
        rest->result = TPreparedFrame();
        QByteArray frame = std::move(rest->frame);
        rest.reset(); // joins the worker
        if (frame.capacity() > kSpareMax)
            return; // not kept: given back here rather than on the window's thread
        QMetaObject::invokeMethod(
            this, [frame = std::move(frame)]() mutable { RecycleFrame(std::move(frame)); }, Qt::QueuedConnection);
    });
    return true;
}

int TServerQueue::ProcessPending(int budgetMs)
{
    QElapsedTimer clock;
    clock.start();
    const qint64 budgetNs = qint64(qMax(0, budgetMs)) * 1000000;
    int done = 0;
    while (m_job || !m_frames.isEmpty()) {
        if (m_job) {
            // Nothing behind the frame being prepared goes before it.
            if (!dispatchJob())
                return done;
            ++done;
        } else if (m_offThreadBytes > 0 && m_frames.first().size() >= m_offThreadBytes) {
            startJob();
            return done;
        } else {
            // Taken off the queue before it runs: a fault in this frame, or a
            // nested event loop inside a reader, never runs it twice.
            QByteArray frame = m_frames.takeFirst();
            ++done;
            try {
                DispatchFrame(frame);
            } catch (const std::exception& e) {
                qCWarning(lcServerQueue) << "answer dropped:" << e.what();
            } catch (...) {
                qCWarning(lcServerQueue) << "answer dropped: unknown error";
            }
            RecycleFrame(std::move(frame));
        }
        if (clock.nsecsElapsed() >= budgetNs)
            break;
    }
    if (!m_job && !m_frames.isEmpty() && !m_timer.isActive())
        m_timer.start();
    return done;
}

void TServerQueue::finishAll()
{
    const qsizetype threshold = m_offThreadBytes;
    m_offThreadBytes = 0;
    if (m_job) {
        if (m_job->worker.joinable())
            m_job->worker.join();
        dispatchJob();
    }
    while (!m_frames.isEmpty())
        ProcessPending(1000000);
    m_offThreadBytes = threshold;
}

TServerQueue& ServerQueue()
{
    static TServerQueue q;
    return q;
}
