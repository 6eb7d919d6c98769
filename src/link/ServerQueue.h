#pragma once
// Answer framing: the bytes the link receives are cut into frames (one JSON
// array each, written back to back by the server) and queued; the queue hands
// them to DispatchResponse in arrival order.
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QTimer>

// Queues every complete frame found in text on the response queue and returns
// the unfinished rest in rest. Always returns true.
bool SplitFrames(const QByteArray& text, QByteArray& rest);

class TServerQueue : public QObject {
    Q_OBJECT
public:
    explicit TServerQueue(QObject* parent = nullptr);
    ~TServerQueue() override;
    // Appends one frame; processing starts on the next turn of the event loop.
    void Add(const QByteArray& what);
    // Dispatches queued frames in order for at most budgetMs milliseconds
    // (at least one frame); returns the number dispatched.
    int ProcessPending(int budgetMs = 5);
    qsizetype count() const { return m_frames.size(); }
    const QList<QByteArray>& frames() const { return m_frames; }
    void clear() { m_frames.clear(); }

private:
    QList<QByteArray> m_frames;
    QTimer m_timer;
};

// The one response queue of the process.
TServerQueue& ServerQueue();
