#pragma once
// Hand-off of results to windows. A result reaches a window as a posted
// TResultEvent carrying the result name and a code by value (0 = result ready,
// 6 = time-out, 7 = refused duplicate, otherwise the server's error code).
// Windows are found through a registry of live windows; a window's handle is
// its registry number, which is what requests carry as HNDL.
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QList>
#include <QVariant>

// Values a notice carries beside its name and code, taken when the answer was
// read, so a frame dispatched before the notice is handled cannot change them:
// the answer's COUNT and the one value its reader produced (a version text, a
// status number, ...).
struct TNoticeData {
    quint32 count = 0;
    QVariant value;
};

class TResultEvent : public QEvent {
public:
    TResultEvent(const QString& name, int code);
    TResultEvent(const QString& name, int code, const TNoticeData& data);
    static QEvent::Type eventType();
    QString name;
    int code;
    TNoticeData data;
};

namespace WindowRegistry {
// Registers a window and returns its handle (never 0, never reused in a run).
quint32 add(QObject* window);
void remove(quint32 handle);
QObject* find(quint32 handle);
// Live windows in the order they registered.
QList<QObject*> all();
} // namespace WindowRegistry

// Posts a notice to the window with this handle; no window (or handle 0): nothing happens.
void PostResult(quint32 handle, const QString& name, int code);
void PostResult(quint32 handle, const QString& name, int code, const TNoticeData& data);
// Posts a notice to every registered window.
void PostResultToAll(const QString& name, int code);
void PostResultToAll(const QString& name, int code, const TNoticeData& data);

// Base for everything that receives notices: registers the owner object on
// construction, unregisters on destruction. The owner forwards its events to
// handleResultEvent() (TResultWindow in the window library does this).
class TResultReceiver {
public:
    explicit TResultReceiver(QObject* self);
    virtual ~TResultReceiver();
    TResultReceiver(const TResultReceiver&) = delete;
    TResultReceiver& operator=(const TResultReceiver&) = delete;

    quint32 handle() const { return m_handle; }
    // The notice: name is lower-cased already; code as posted.
    virtual void onResult(const QString& name, int code) = 0;
    // Returns true when the event was a notice and has been handled.
    bool handleResultEvent(QEvent* e);
    // While onResult() runs: the notice being handled (its carried values); null otherwise.
    const TResultEvent* currentNotice() const { return m_current; }

private:
    quint32 m_handle;
    const TResultEvent* m_current = nullptr;
};

// A plain object that receives notices: used by non-visual owners and tests.
class TResultObject : public QObject, public TResultReceiver {
    Q_OBJECT
public:
    explicit TResultObject(QObject* parent = nullptr);
    bool event(QEvent* e) override;
};
