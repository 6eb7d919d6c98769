#pragma once
// Answer framing: the bytes the link receives are cut into frames (one JSON
// array each, written back to back by the server with no separator) and
// queued; the queue hands them to the dispatcher in arrival order.
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QTimer>
#include <memory>

// Queues every complete frame found in text on the response queue and returns
// the unfinished rest in rest. Always returns true.
//
// A frame is a top-level JSON array: the scanner follows strings (with their
// escapes) and bracket depth, so a "]" or "][{" inside a string never ends a
// frame, and bytes that happen to end in "]" stay in rest until the array
// really closes. Bytes between frames that do not start an array are skipped.
// When text starts with the rest of the previous call (the usual case: the
// link appends what it read), scanning resumes where it stopped, so a large
// answer arriving in many reads is scanned once.
bool SplitFrames(const QByteArray& text, QByteArray& rest);

// The link's form of SplitFrames: queues every complete frame of buffer and
// leaves only the unfinished rest in it. Only bytes not scanned before are
// looked at, and a large frame at the front of a buffer no one else holds is
// handed to the queue as it is (the rest, if any, is what gets copied), so an
// answer of many megabytes arriving in many reads costs one pass and no copy.
void TakeFrames(QByteArray& buffer);

// Offers the buffer of a frame that has been read: a large one is kept (one
// at a time) for TakeFrames to receive the next answer in.
void RecycleFrame(QByteArray&& frame);

class TServerQueue : public QObject {
    Q_OBJECT
public:
    explicit TServerQueue(QObject* parent = nullptr);
    ~TServerQueue() override;
    // Appends one frame; processing starts on the next turn of the event loop.
    void Add(const QByteArray& what);
    // Dispatches queued frames in order for at most budgetMs milliseconds
    // (at least one frame); returns the number dispatched. A frame that fails
    // is logged and dropped; the others go on.
    //
    // A long frame (offThreadBytes() or more) at the front is handed to a
    // worker thread, which parses it and builds its records (PrepareFrame);
    // until the worker is done nothing behind it is dispatched, and then it
    // is dispatched in its place (on the next turn of the event loop, or by
    // the next call). So a long answer never holds the event loop for its
    // parse, and a pushed frame that came after it is still applied after it.
    int ProcessPending(int budgetMs = 5);
    // Frames waiting, not counting one being prepared.
    qsizetype count() const { return m_frames.size(); }
    const QList<QByteArray>& frames() const { return m_frames; }
    // Drops the waiting frames and the one being prepared.
    void clear();
    // A frame is being prepared on the worker thread.
    bool preparing() const { return m_job != nullptr; }
    // Frames waiting or being prepared: dispatching is not finished.
    bool busy() const { return m_job != nullptr || !m_frames.isEmpty(); }
    // Waits for the frame being prepared (if any) and dispatches it, then
    // what is queued behind it, with no time budget: for shutdown and for
    // callers that need the answers read now.
    void finishAll();
    static constexpr qsizetype kDefaultOffThreadBytes = 512 * 1024;
    qsizetype offThreadBytes() const { return m_offThreadBytes; }
    // 0 or less: every frame is read on this thread.
    void setOffThreadBytes(qsizetype bytes) { m_offThreadBytes = bytes; }

Q_SIGNALS:
    // Internal: the worker finished preparing (queued to this object's thread).
    void prepared();

private:
    struct Job;
    bool startJob();
    bool dispatchJob();
    QList<QByteArray> m_frames;
    QTimer m_timer; // single-shot, zero interval: armed only while frames wait
    std::unique_ptr<Job> m_job;
    qsizetype m_offThreadBytes = kDefaultOffThreadBytes;
};

// The one response queue of the process.
TServerQueue& ServerQueue();
