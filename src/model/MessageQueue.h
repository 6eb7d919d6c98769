#pragma once
// The two small queues that carry objects from the dispatcher to windows:
// MessageQueueList holds server-pushed events for the main window, and
// ObjectQueueList holds the results of controller operations.
//
// Ownership: both entries own their object and free it with themselves. A
// consumer takes an entry with takeFirst() and frees it (with its object) when
// it is done, also when acting on it failed.
#include "model/OwnerClass.h"
#include "model/OwnerList.h"

#include <QObject>
#include <QString>
#include <deque>
#include <memory>

enum TQueueMode {
    qmNone = 0,
    qmUserEvent = 1,
    qmControllerEvent = 2,
    qmLogEvent = 3,
    qmLogUser = 4,
    qmTemperatureEvent = 5,
    gmDigitalInputEvent = 6
};

enum TQueueAction { qaNone = 0, qaAdd = 1, qaEdit = 2, qaDelete = 3, qaError = 4 };

// Action of a pushed frame from its BROADCAST_ID: 1 add, 2 edit, 3 delete, 4 error.
TQueueAction QueueActionFromBroadcastId(qint64 id);

// One pushed event.
class TMessageQueue {
public:
    TMessageQueue(std::unique_ptr<TOwnerClass> aClass, TQueueMode aQueueMode,
                  TQueueAction aQueueAction);
    TQueueAction fQueueAction;
    TQueueMode fQueueMode;
    std::unique_ptr<TOwnerClass> fQueueClass;
};

// One controller-operation result: the object, the notice name posted with it
// and the lower-cased UID. Unlike the entry it replaces, it frees its object.
class TObjectQueue {
public:
    TObjectQueue(std::unique_ptr<TOwnerClass> obj_, const QString& name_, const QString& uid_);
    std::unique_ptr<TOwnerClass> fobj;
    QString fname;
    QString fuid;
};

// Pushed events in arrival order. queued() is emitted for every appended
// entry, so a consumer can run only when there is work.
class TMessageQueueList : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    qsizetype size() const { return qsizetype(m_items.size()); }
    qsizetype count() const { return size(); }
    bool isEmpty() const { return m_items.empty(); }
    TMessageQueue* first() const { return m_items.empty() ? nullptr : m_items.front().get(); }
    TMessageQueue* at(qsizetype i) const { return m_items.at(size_t(i)).get(); }
    void append(std::unique_ptr<TMessageQueue> e);
    // Removes and returns the oldest entry (null when empty).
    std::unique_ptr<TMessageQueue> takeFirst();
    void clear() { m_items.clear(); }
    // Controller states and card reads are queued for the event log only
    // while something consumes them (the pushed-event applier).
    bool logEventsWanted() const { return m_logEventsWanted; }
    void setLogEventsWanted(bool on) { m_logEventsWanted = on; }

signals:
    void queued();

private:
    std::deque<std::unique_ptr<TMessageQueue>> m_items;
    bool m_logEventsWanted = false;
};

TMessageQueueList& MessageQueueList();
TOwnerList<TObjectQueue>& ObjectQueueList();

// Appends a pushed event; an entry without an object is not queued.
void QueueMessage(std::unique_ptr<TOwnerClass> obj, TQueueMode mode, TQueueAction action);
