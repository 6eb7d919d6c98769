#pragma once
// A clock a test can set and advance; installs itself as the tick source for
// its lifetime, so time-outs and reconnect delays run without sleeping.
#include "platform/Clock.h"

class FakeClock {
public:
    explicit FakeClock(quint32 start = 100000) : m_now(start)
    {
        Clock::setSource([this] { return m_now; });
    }
    ~FakeClock() { Clock::setSource({}); }
    FakeClock(const FakeClock&) = delete;
    FakeClock& operator=(const FakeClock&) = delete;
    void advance(quint32 ms) { m_now += ms; }
    void set(quint32 now) { m_now = now; }
    quint32 now() const { return m_now; }

private:
    quint32 m_now;
};
