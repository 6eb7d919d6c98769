#include "link/ServerQueue.h"

#include "link/Dispatch.h"
#include "link/FrameScanner.h"

#include <QElapsedTimer>
#include <QLoggingCategory>
#include <cstring>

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
    QByteArray head;      // first bytes of the rest
    QByteArray tail;      // last bytes of the rest
    TFrameScanner scanner; // positioned at the end of the rest

    bool continues(const char* p, qsizetype n) const
    {
        if (length == 0 || n < length)
            return false;
        return std::memcmp(p, head.constData(), size_t(head.size())) == 0 &&
               std::memcmp(p + length - tail.size(), tail.constData(), size_t(tail.size())) == 0;
    }
};

ScanState& scanState()
{
    static ScanState s;
    return s;
}

void queueFrame(const char* p, qsizetype len)
{
    QByteArray f;
    f.reserve(len + kParsePadding);
    f.append(p, len);
    ServerQueue().Add(f);
}

} // namespace

bool SplitFrames(const QByteArray& text, QByteArray& rest)
{
    ScanState& st = scanState();
    const char* p = text.constData();
    const qsizetype n = text.size();

    // The previous rest always starts with the "[" of an open frame.
    if (!st.continues(p, n))
        st.scanner.reset();

    static std::vector<TFrameScanner::Range> frames; // reused: no allocation per read
    frames.clear();
    st.scanner.scan(p, n, frames);
    for (const auto& [offset, length] : frames)
        queueFrame(p + offset, length);

    const qsizetype open = st.scanner.frameStart();
    if (open >= 0)
        rest = open == 0 ? text : text.mid(open);
    else
        rest.clear();
    st.scanner.discard(open >= 0 ? open : n);
    st.length = rest.size();
    st.head = rest.left(ScanState::kSample);
    st.tail = rest.right(ScanState::kSample);
    return true;
}

TServerQueue::TServerQueue(QObject* parent) : QObject(parent)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(0);
    connect(&m_timer, &QTimer::timeout, this, [this] { ProcessPending(); });
}

TServerQueue::~TServerQueue()
{
    m_timer.stop();
}

void TServerQueue::Add(const QByteArray& what)
{
    m_frames.append(what);
    if (!m_timer.isActive())
        m_timer.start();
}

int TServerQueue::ProcessPending(int budgetMs)
{
    QElapsedTimer clock;
    clock.start();
    const qint64 budgetNs = qint64(qMax(0, budgetMs)) * 1000000;
    int done = 0;
    while (!m_frames.isEmpty()) {
        // Taken off the queue before it runs: a fault in this frame, or a
        // nested event loop inside a reader, never runs it twice.
        const QByteArray frame = m_frames.takeFirst();
        ++done;
        try {
            DispatchFrame(frame);
        } catch (const std::exception& e) {
            qCWarning(lcServerQueue) << "answer dropped:" << e.what();
        } catch (...) {
            qCWarning(lcServerQueue) << "answer dropped: unknown error";
        }
        if (clock.nsecsElapsed() >= budgetNs)
            break;
    }
    if (!m_frames.isEmpty() && !m_timer.isActive())
        m_timer.start();
    return done;
}

TServerQueue& ServerQueue()
{
    static TServerQueue q;
    return q;
}
