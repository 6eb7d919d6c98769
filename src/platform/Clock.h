#pragma once
// Millisecond tick count of the process, replaceable so that tests drive
// time-outs and reconnect delays without sleeping.
#include <QtGlobal>
#include <functional>

namespace Clock {
// Milliseconds since an arbitrary start, wrapping at 2^32 like the platform tick count.
quint32 tickCount();
// Replaces the source of tickCount(); an empty function restores the real clock.
void setSource(std::function<quint32()> source);
} // namespace Clock

// A clock a test can set and advance; installs itself for its lifetime.
class FakeClock {
public:
    explicit FakeClock(quint32 start = 100000);
    ~FakeClock();
    FakeClock(const FakeClock&) = delete;
    FakeClock& operator=(const FakeClock&) = delete;
    void advance(quint32 ms) { m_now += ms; }
    void set(quint32 now) { m_now = now; }
    quint32 now() const { return m_now; }

private:
    quint32 m_now;
};
