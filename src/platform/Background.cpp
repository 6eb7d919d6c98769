#include "platform/Background.h"

#include <QCoreApplication>
#include <QMutex>
#include <QPointer>
#include <QThreadPool>

namespace {

QMutex& poolMutex()
{
    static QMutex m;
    return m;
}

// Made on first use as a child of the application object, so the pool is
// waited for and ended when the application is.
QThreadPool* pool()
{
    static QPointer<QThreadPool> p;
    if (!p && QCoreApplication::instance()) {
        p = new QThreadPool(QCoreApplication::instance());
        p->setObjectName(QStringLiteral("background"));
        p->setMaxThreadCount(1);
    }
    return p.data();
}

} // namespace

void RunInBackground(std::function<void()> chore)
{
    if (!chore)
        return;
    {
        const QMutexLocker lock(&poolMutex());
        if (QThreadPool* p = pool()) {
            p->start(std::move(chore));
            return;
        }
    }
    chore();
}

void WaitForBackground()
{
    QThreadPool* p = nullptr;
    {
        const QMutexLocker lock(&poolMutex());
        p = pool();
    }
    if (p)
        p->waitForDone();
}
