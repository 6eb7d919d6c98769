/*
 * Returns the installed tick source when one is set. Otherwise it returns the milliseconds of a
 * timer started at the first real reading, plus 60000, cut to 32 bits.
 */
#include "platform/Clock.h"

#include <QElapsedTimer>

namespace {
std::function<quint32()>& source()
{
    static std::function<quint32()> s;
    return s;
}

quint32 realTicks()
{
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    // Start well away from 0 so "0 = never" fields stay meaningful.
    return static_cast<quint32>(timer.elapsed() + 60000);
}
} // namespace

quint32 Clock::tickCount()
{
    return source() ? source()() : realTicks();
}

void Clock::setSource(std::function<quint32()> s)
{
    source() = std::move(s);
}
