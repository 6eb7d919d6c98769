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
