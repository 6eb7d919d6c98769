#include "link/ServerQueue.h"

// Placeholder until the frame scanner and dispatcher land.
bool SplitFrames(const QByteArray& text, QByteArray& rest)
{
    rest = text;
    return true;
}

TServerQueue::TServerQueue(QObject* parent) : QObject(parent) {}
TServerQueue::~TServerQueue() = default;
void TServerQueue::Add(const QByteArray& what)
{
    m_frames.append(what);
}
int TServerQueue::ProcessPending(int)
{
    return 0;
}
TServerQueue& ServerQueue()
{
    static TServerQueue q;
    return q;
}
