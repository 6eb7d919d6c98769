#pragma once
// Answer framing: the bytes the link receives are cut into frames (one JSON
// array each, written back to back by the server with no separator) and
// queued; the queue hands them to the dispatcher in arrival order.
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QTimer>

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
    int ProcessPending(int budgetMs = 5);
    qsizetype count() const { return m_frames.size(); }
    const QList<QByteArray>& frames() const { return m_frames; }
    void clear() { m_frames.clear(); }

private:
    QList<QByteArray> m_frames;
    QTimer m_timer; // single-shot, zero interval: armed only while frames wait
};

// The one response queue of the process.
TServerQueue& ServerQueue();
