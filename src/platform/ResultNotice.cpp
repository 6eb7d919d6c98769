/*
 * Delivers named result notices to windows through the Qt event queue. A window registers through
 * TResultReceiver and gets a nonzero handle. PostResult looks the handle up and posts a
 * TResultEvent to that window, while PostResultToAll posts to every live one. handleResultEvent
 * then unpacks the event into onResult. Delivery is asynchronous, so the notice reaches the window
 * only when its event loop runs.
 */
#include "platform/ResultNotice.h"

#include <QCoreApplication>
#include <map>

TResultEvent::TResultEvent(const QString& n, int c) : QEvent(eventType()), name(n), code(c) {}

TResultEvent::TResultEvent(const QString& n, int c, const TNoticeData& d)
    : QEvent(eventType()), name(n), code(c), data(d)
{
}

QEvent::Type TResultEvent::eventType()
{
    // registerEventType takes the hint only if it is free and otherwise returns another id; the
    // static keeps a single id for the whole process.
    static const auto t = static_cast<QEvent::Type>(QEvent::registerEventType(QEvent::User + 128));
    return t;
}

namespace {
struct Registry {
    quint32 next = 1;
    // A QPointer becomes null when its window is deleted, so find returns nullptr and all skips it
    // even before remove runs.
    std::map<quint32, QPointer<QObject>> windows; // ordered by handle = registration order
};
Registry& registry()
{
    static Registry r;
    return r;
}
} // namespace

quint32 WindowRegistry::add(QObject* window)
{
    auto& r = registry();
    quint32 h = r.next++;
    // Zero is skipped after wraparound because PostResult treats handle 0 as no window.
    if (r.next == 0)
        r.next = 1;
    r.windows[h] = window;
    return h;
}

void WindowRegistry::remove(quint32 handle)
{
    registry().windows.erase(handle);
}

QObject* WindowRegistry::find(quint32 handle)
{
    auto& w = registry().windows;
    auto it = w.find(handle);
    return it == w.end() ? nullptr : it->second.data();
}

QList<QObject*> WindowRegistry::all()
{
    QList<QObject*> out;
    for (auto& [h, p] : registry().windows)
        if (p)
            out.append(p.data());
    return out;
}

void PostResult(quint32 handle, const QString& name, int code)
{
    if (handle == 0)
        return;
    // postEvent takes ownership of the new event and delivers it later through the event loop.
    if (QObject* w = WindowRegistry::find(handle))
        QCoreApplication::postEvent(w, new TResultEvent(name, code));
}

void PostResultToAll(const QString& name, int code)
{
    for (QObject* w : WindowRegistry::all())
        QCoreApplication::postEvent(w, new TResultEvent(name, code));
}

void PostResult(quint32 handle, const QString& name, int code, const TNoticeData& data)
{
    if (handle == 0)
        return;
    if (QObject* w = WindowRegistry::find(handle))
        QCoreApplication::postEvent(w, new TResultEvent(name, code, data));
}

void PostResultToAll(const QString& name, int code, const TNoticeData& data)
{
    for (QObject* w : WindowRegistry::all())
        QCoreApplication::postEvent(w, new TResultEvent(name, code, data));
}

TResultReceiver::TResultReceiver(QObject* self) : m_handle(WindowRegistry::add(self)) {}

TResultReceiver::~TResultReceiver()
{
    WindowRegistry::remove(m_handle);
}

bool TResultReceiver::handleResultEvent(QEvent* e)
{
    if (e->type() != TResultEvent::eventType())
        return false;
    auto* r = static_cast<TResultEvent*>(e);
    // The event being handled is saved first, so a notice delivered during onResult puts the outer
    // one back afterwards; this happens, for example, while a modal box runs its own loop.
    const TResultEvent* outer = m_current; // a nested notice (modal box) restores it after
    m_current = r;
    // The name is lowered, so receivers must compare against lower-case names.
    onResult(r->name.toLower(), r->code);
    m_current = outer;
    return true;
}

TResultObject::TResultObject(QObject* parent) : QObject(parent), TResultReceiver(this) {}

bool TResultObject::event(QEvent* e)
{
    if (handleResultEvent(e))
        return true;
    return QObject::event(e);
}
