/*
 * Maps broadcast ids to queue actions and implements the two queues. Each entry takes ownership of
 * its object, the pushed-event list emits queued() on every addition, and QueueMessage wraps an
 * object in an entry and appends it. Both lists are function-local statics shared by the whole
 * process.
 */
#include "model/MessageQueue.h"

TQueueAction QueueActionFromBroadcastId(qint64 id)
{
    // Any other id, for example 0 or 7, gives qaNone.
    switch (id) {
    case 1: return qaAdd;
    case 2: return qaEdit;
    case 3: return qaDelete;
    case 4: return qaError;
    default: return qaNone;
    }
}

TMessageQueue::TMessageQueue(std::unique_ptr<TOwnerClass> aClass, TQueueMode aQueueMode,
                             TQueueAction aQueueAction)
    : fQueueAction(aQueueAction), fQueueMode(aQueueMode), fQueueClass(std::move(aClass))
{
}

TObjectQueue::TObjectQueue(std::unique_ptr<TOwnerClass> obj_, const QString& name_,
                           const QString& uid_)
    : fobj(std::move(obj_)), fname(name_), fuid(uid_)
{
}

void TMessageQueueList::append(std::unique_ptr<TMessageQueue> e)
{
    // A null entry is dropped without a signal, so every queued() matches a stored entry.
    if (!e)
        return;
    m_items.push_back(std::move(e));
    // This is emitted after the push, so a slot that calls takeFirst() finds the new entry.
    emit queued();
}

std::unique_ptr<TMessageQueue> TMessageQueueList::takeFirst()
{
    if (m_items.empty())
        return nullptr;
    // Ownership is moved out before pop_front, which would otherwise free the entry.
    auto e = std::move(m_items.front());
    m_items.pop_front();
    return e;
}

TMessageQueueList& MessageQueueList()
{
    static TMessageQueueList list;
    return list;
}

TOwnerList<TObjectQueue>& ObjectQueueList()
{
    static TOwnerList<TObjectQueue> list;
    return list;
}

void QueueMessage(std::unique_ptr<TOwnerClass> obj, TQueueMode mode, TQueueAction action)
{
    // A null object stops here, so no entry reaches the list with an empty fQueueClass.
    if (!obj)
        return;
    MessageQueueList().append(std::make_unique<TMessageQueue>(std::move(obj), mode, action));
}
