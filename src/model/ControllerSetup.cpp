/*
 * Translates between the raw 256-byte setup memory of a controller and the structured TSetup, with
 * Clamped normalising the setup on both paths. Decode reads the network fields, reader bytes,
 * thermometers, anti-passback, inputs and output times, then clamps. Encode clamps first, starts
 * from a base image and overwrites only the bytes it manages, so every other byte keeps its base
 * value. Multi-byte numbers are big-endian. The text helpers format dotted octets and MAC
 * addresses and parse dotted octets.
 */
#include "model/ControllerSetup.h"

#include <QStringList>
#include <algorithm>

namespace ControllerSetup {

namespace {

// Big-endian: the bytes 0x04 0xD2 give 1234.
quint16 get16(const TMemoryBytes& m, int at) { return quint16((m[size_t(at)] << 8) | m[size_t(at + 1)]); }
quint32 get32(const TMemoryBytes& m, int at)
{
    return (quint32(m[size_t(at)]) << 24) | (quint32(m[size_t(at + 1)]) << 16) |
           (quint32(m[size_t(at + 2)]) << 8) | quint32(m[size_t(at + 3)]);
}
void put16(TMemoryBytes& m, int at, quint16 v)
{
    m[size_t(at)] = quint8(v >> 8);
    m[size_t(at + 1)] = quint8(v);
}
// Most significant byte first, the inverse of get32: 0x01020304 writes 01 02 03 04.
void put32(TMemoryBytes& m, int at, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        m[size_t(at + i)] = quint8(v >> (24 - 8 * i));
}
// There is no bounds check, so at + N must not exceed 256.
template <size_t N>
std::array<quint8, N> getBytes(const TMemoryBytes& m, int at)
{
    std::array<quint8, N> out{};
    std::copy_n(m.begin() + at, N, out.begin());
    return out;
}
template <size_t N>
void putBytes(TMemoryBytes& m, int at, const std::array<quint8, N>& v)
{
    std::copy(v.begin(), v.end(), m.begin() + at);
}
// Both 0 and 255 count as "not set".
bool unset(quint8 b) { return b == 0 || b == 255; }
// Relay numbers outside 1 to Limits::Relays become 0, meaning no relay.
int relayOrNone(int r) { return r >= 1 && r <= Limits::Relays ? r : 0; }

// A reader byte (role bit removed): 1-16 relay with log, 21-36 relay without
// log, 17 log only, 20 nothing. A relay beyond the four outputs is dropped.
TRelayAction readerAction(int b)
{
    // For example, byte 23 gives relay 3 without log, and byte 17 gives log only. Byte 20, and any
    // value outside these ranges, gives the default action.
    if (b >= 1 && b <= 16)
        return {relayOrNone(b), true};
    if (b >= 21 && b <= 36)
        return {relayOrNone(b - 20), false};
    if (b == 17)
        return {0, true};
    return {};
}
quint8 readerByte(const TRelayAction& a)
{
    // The inverse of readerAction: relay 2 with log gives 2, log only gives 17, relay 2 without
    // log gives 22, and no relay without log gives 20.
    if (a.log)
        return quint8(a.relay > 0 ? a.relay : 17);
    return quint8(a.relay + 20);
}

// The remainder of an input byte once action and signal are taken off:
// 1-8 relay with log, 20 or 30 log only, 21-28 relay without log, 41 and
// above relay (r - 40) with log.
TRelayAction inputAction(int r)
{
    // For example, 42 gives relay 2 with log. Values 9-19, 29 and 31-40 give the default action.
    if (r >= 1 && r <= 8)
        return {relayOrNone(r), true};
    if (r == 20 || r == 30)
        return {0, true};
    if (r >= 21 && r <= 28)
        return {relayOrNone(r - 20), false};
    if (r >= 41)
        return {relayOrNone(r - 40), true};
    return {};
}
quint8 inputByte(const TInput& in)
{
    // Log with no relay is always written as 20, never 30. Close then adds 0x80 and dropped adds
    // 0x40. Relay 3 without log, closed and dropped, gives 23 + 0xC0 = 215, which Decode reads
    // back the same way.
    int r = 0;
    if (in.action.log)
        r = in.action.relay > 0 ? in.action.relay : 20;
    else
        r = in.action.relay > 0 ? in.action.relay + 20 : 0;
    const int add = in.close ? (in.dropped ? 0xC0 : 0x80) : (in.dropped ? 0x40 : 0);
    return quint8((r + add) & 0xFF);
}

// Limits: a byte below 126 is the value, else value - 255.
int temperatureFromByte(quint8 b) { return b < 126 ? b : int(b) - 255; }
// The inverse of temperatureFromByte: -10 gives 245, 245 reads back as -10, and 20 stays 20.
quint8 temperatureByte(int t) { return quint8(t < 0 ? 255 + t : t); }

} // namespace

bool IsValid(const TMemoryBytes& m)
{
    // The memory counts as usable only when the first IP octet is nonzero and the port is neither
    // all zeros nor all ones.
    const quint16 port = get16(m, At::Port);
    return m[At::Ip] != 0 && port != 0 && port != 0xFFFF;
}

// 0 ms and the unlimited step value stand for each other, both here and in MsToSteps.
quint32 StepsToMs(quint16 steps) { return IsUnlimited(steps) ? 0 : quint32(steps) * Limits::StepMs; }

quint16 MsToSteps(quint32 ms)
{
    if (ms == 0)
        return Limits::UnlimitedSteps;
    // The time is capped at Limits::MaxOutputMs before dividing. Any remainder below one step is
    // dropped.
    quint32 steps = std::min(ms, Limits::MaxOutputMs) / Limits::StepMs;
    // A short pulse must not turn into "no limit", nor may a long one.
    if (steps == 0)
        steps = 1;
    if (steps == Limits::UnlimitedSteps)
        steps -= 1;
    return quint16(steps);
}

TSetup Clamped(TSetup s)
{
    // Relay numbers are forced into 0 to Limits::Relays.
    auto relay = [](int r) { return std::clamp(r, 0, Limits::Relays); };
    for (TReader& r : s.readers) {
        // An unused reader is reset to the default, so its actions are not kept.
        if (!r.used) {
            r = TReader{};
            continue;
        }
        r.known.relay = relay(r.known.relay);
        r.unknown.relay = relay(r.unknown.relay);
    }
    for (TInput& in : s.inputs)
        in.action.relay = relay(in.action.relay);
    for (TAlarmInput* a : {&s.fireAlarm, &s.securityAlarm}) {
        // An alarm on an input number outside 1 to Limits::Inputs is cleared.
        if (a->input < 1 || a->input > Limits::Inputs)
            *a = TAlarmInput{};
    }
    // One input cannot carry both alarms: the fire alarm wins.
    if (s.securityAlarm.input != 0 && s.securityAlarm.input == s.fireAlarm.input)
        s.securityAlarm = TAlarmInput{};
    // An alarm input does nothing else.
    for (const TAlarmInput& a : {s.fireAlarm, s.securityAlarm}) {
        if (a.input == 0)
            continue;
        // Alarm inputs are 1-based, hence a.input - 1.
        TInput& in = s.inputs[size_t(a.input - 1)];
        in.action = TRelayAction{};
        in.close = in.dropped = false;
    }
    for (TThermometer& t : s.thermometers) {
        if (!t.active) {
            t = TThermometer{};
            continue;
        }
        t.relay = relay(t.relay);
        // Limits are clamped and then swapped if reversed, so low 30 and high 10 become 10 and 30.
        t.low = std::clamp(t.low, Limits::MinTemperature, Limits::MaxTemperature);
        t.high = std::clamp(t.high, Limits::MinTemperature, Limits::MaxTemperature);
        if (t.low > t.high)
            std::swap(t.low, t.high);
        t.periodSeconds = std::clamp(t.periodSeconds, Limits::MinPeriodSeconds, Limits::MaxPeriodSeconds);
    }
    // Local anti-passback with nothing chosen is stored as off, and off keeps nothing.
    TAntiPassback& ap = s.antiPassback;
    if (!ap.local || !(ap.global || ap.reader1 || ap.reader2))
        ap = TAntiPassback{};
    return s;
}

TSetup Decode(const TMemoryBytes& m)
{
    TSetup s;
    s.ip = getBytes<4>(m, At::Ip);
    s.gateway = getBytes<4>(m, At::Gateway);
    s.mac = getBytes<6>(m, At::Mac);
    s.mask = getBytes<4>(m, At::Mask);
    s.dns = getBytes<4>(m, At::Dns);
    s.port = get16(m, At::Port);
    s.pin = get32(m, At::Pin);

    for (int n = 0; n < Limits::Readers; ++n) {
        // Each reader has two bytes: one for a known card, then one for an unknown card. A reader
        // whose known byte is unset stays unused, whatever the unknown byte holds.
        int known = m[size_t(At::Readers + 2 * n)];
        int unknown = m[size_t(At::Readers + 2 * n + 1)];
        TReader& r = s.readers[size_t(n)];
        if (unset(quint8(known)))
            continue;
        r.used = true;
        // Bit 7 of either byte makes the reader an exit; the low 7 bits give the action.
        r.exit = (known & 0x80) || (unknown & 0x80);
        r.known = readerAction(known & 0x7F);
        r.unknown = readerAction(unknown & 0x7F);
    }
    const quint8 signal = m[At::ReaderSignal];
    for (int n = 0; n < 4; ++n)
        s.readerSignal[size_t(n)] = signal & (1 << n);
    // Any byte other than 0 or 255 turns time zones on.
    s.timeZones = !unset(m[At::TimeZones]);

    for (int n = 0; n < 2; ++n) {
        const quint8 b = m[size_t(At::Thermometers + n)];
        TThermometer& t = s.thermometers[size_t(n)];
        // A thermometer counts only when its byte has bit 7 set and is not 255. Values 129-132
        // give relays 1-4; 128, or values above 132, give no relay.
        if (unset(b) || !(b & 0x80))
            continue;
        const int at = At::ThermometerSettings + 5 * n;
        t.active = true;
        t.relay = b >= 129 && b <= 132 ? b - 128 : 0;
        t.low = temperatureFromByte(m[size_t(at)]);
        t.high = temperatureFromByte(m[size_t(at + 1)]);
        // Ten added to the mode means logging; after that, any nonzero remainder means outside. So
        // 11 gives log and outside.
        int mode = m[size_t(at + 2)];
        t.log = mode >= 10;
        if (t.log)
            mode -= 10;
        t.outside = mode != 0;
        // Stored in steps: steps times Limits::StepMs, divided by 1000 and truncated, gives
        // seconds.
        t.periodSeconds = int(quint32(get16(m, at + 3)) * Limits::StepMs / 1000);
    }

    const quint8 ap = m[At::AntiPassback];
    // Any set byte turns local anti-passback on. Bits 7, 0 and 1 give global, reader 1 and reader
    // 2; Clamped later drops local when none of them is set.
    s.antiPassback.local = !unset(ap);
    s.antiPassback.global = ap & 0x80;
    s.antiPassback.reader1 = ap & 0x01;
    s.antiPassback.reader2 = ap & 0x02;

    for (int i = 0; i < Limits::Inputs; ++i) {
        const quint8 b = m[size_t(At::Inputs + i)];
        TInput& in = s.inputs[size_t(i)];
        const int kind = At::InputKinds + 3 * i;
        // The button flag is read before the unset check, so an input with no action can still be
        // a button.
        const bool allZero = !m[size_t(kind)] && !m[size_t(kind + 1)] && !m[size_t(kind + 2)];
        const bool allFF = m[size_t(kind)] == 0xFF && m[size_t(kind + 1)] == 0xFF && m[size_t(kind + 2)] == 0xFF;
        in.button = !allZero && !allFF;
        if (unset(b))
            continue;
        // 251 and 252 mark the security alarm, 253 and 254 the fire alarm; the even value of each
        // pair means dropped. A later input with the same alarm replaces the earlier one.
        if (b == 251 || b == 252) {
            s.securityAlarm = {i + 1, b == 252};
            continue;
        }
        if (b == 253 || b == 254) {
            s.fireAlarm = {i + 1, b == 254};
            continue;
        }
        // The two top bits are action and signal: 0x40 dropped, 0x80 close.
        in.close = b >= 128;
        in.dropped = b & 0x40;
        in.action = inputAction(b & 0x3F);
    }

    for (int k = 0; k < Limits::Outputs; ++k)
        s.outputSteps[size_t(k)] = get16(m, At::OutputTimes + 2 * k);
    // Clamped also settles what raw bytes allow but the model forbids, such as both alarms on one
    // input.
    return Clamped(s);
}

TMemoryBytes Encode(const TSetup& setup, const TMemoryBytes& base, TEncodeOptions o)
{
    const TSetup s = Clamped(setup);
    // Every byte that Encode does not write keeps its value from base.
    TMemoryBytes m = base;
    putBytes(m, At::Gateway, s.gateway);
    putBytes(m, At::Mask, s.mask);
    putBytes(m, At::Dns, s.dns);
    // IP, port and PIN are written only when the options ask for it; otherwise the base bytes
    // stay.
    if (o.writeAddress) {
        putBytes(m, At::Ip, s.ip);
        put16(m, At::Port, s.port);
        put32(m, At::Pin, s.pin);
    }

    // All four reader slots are written even when Limits::Readers is smaller; unused or absent
    // readers get 0 in both bytes.
    for (int n = 0; n < 4; ++n) {
        quint8 known = 0, unknown = 0;
        if (n < Limits::Readers && s.readers[size_t(n)].used) {
            const TReader& r = s.readers[size_t(n)];
            const quint8 role = r.exit ? 0x80 : 0;
            // The exit role sets bit 7 of both bytes, and Decode accepts it from either byte.
            known = readerByte(r.known) | role;
            unknown = readerByte(r.unknown) | role;
        }
        m[size_t(At::Readers + 2 * n)] = known;
        m[size_t(At::Readers + 2 * n + 1)] = unknown;
    }
    quint8 signal = 0;
    for (int n = 0; n < 4; ++n)
        signal |= s.readerSignal[size_t(n)] ? quint8(1 << n) : 0;
    m[At::ReaderSignal] = signal;
    m[At::TimeZones] = s.timeZones ? 1 : 0;

    for (int n = 0; n < 2; ++n) {
        const TThermometer& t = s.thermometers[size_t(n)];
        if (!t.active) {
            m[size_t(At::Thermometers + n)] = 0;
            continue;
        }
        const int at = At::ThermometerSettings + 5 * n;
        // The byte is 0x80 plus the relay, so Decode sees 128-132; an inactive thermometer is
        // written as 0, which reads as unset.
        m[size_t(At::Thermometers + n)] = quint8(0x80 + t.relay);
        m[size_t(at)] = temperatureByte(t.low);
        m[size_t(at + 1)] = temperatureByte(t.high);
        m[size_t(at + 2)] = quint8((t.log ? 10 : 0) + (t.outside ? 1 : 0));
        // Seconds are turned back into steps as seconds × 1000 / Limits::StepMs.
        put16(m, at + 3, quint16(quint32(t.periodSeconds) * 1000 / Limits::StepMs));
    }

    for (int i = 0; i < Limits::Inputs; ++i) {
        const TInput& in = s.inputs[size_t(i)];
        m[size_t(At::Inputs + i)] = inputByte(in);
        const int kind = At::InputKinds + 3 * i;
        // The kind bytes are rewritten as 0, 0, 2 for a button or all zeros otherwise. Both
        // InputExtra bytes are cleared.
        m[size_t(kind)] = 0;
        m[size_t(kind + 1)] = 0;
        m[size_t(kind + 2)] = in.button ? 2 : 0;
        m[size_t(At::InputExtra + 2 * i)] = 0;
        m[size_t(At::InputExtra + 2 * i + 1)] = 0;
    }
    // Alarm codes are written after the loop, so they replace the ordinary byte of their input;
    // Clamped has already emptied that input's action.
    if (s.securityAlarm.input != 0)
        m[size_t(At::Inputs + s.securityAlarm.input - 1)] = s.securityAlarm.dropped ? 0xFC : 0xFB;
    if (s.fireAlarm.input != 0)
        m[size_t(At::Inputs + s.fireAlarm.input - 1)] = s.fireAlarm.dropped ? 0xFE : 0xFD;

    const TAntiPassback& ap = s.antiPassback;
    // Off is written as 0. Local with only reader 1 gives 0x01, and with global and reader 2 it
    // gives 0x82.
    m[At::AntiPassback] = ap.local ? quint8((ap.global ? 0x80 : 0) | (ap.reader1 ? 0x01 : 0) |
                                            (ap.reader2 ? 0x02 : 0))
                                   : 0;

    for (int k = 0; k < Limits::Outputs; ++k)
        put16(m, At::OutputTimes + 2 * k, s.outputSteps[size_t(k)]);
    return m;
}

QString OctetsText(const std::array<quint8, 4>& o)
{
    return QStringLiteral("%1.%2.%3.%4").arg(o[0]).arg(o[1]).arg(o[2]).arg(o[3]);
}

QString MacText(const std::array<quint8, 6>& mac)
{
    QStringList parts;
    for (quint8 b : mac)
        parts << QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper();
    return parts.join(QLatin1Char(':'));
}

std::array<quint8, 4> OctetsFromText(const QString& text)
{
    std::array<quint8, 4> out{};
    const QStringList parts = text.split(QLatin1Char('.'));
    // Missing parts, non-numbers and values outside 0-255 give 0, and parts after the fourth are
    // ignored. So "1.x.300" gives 1, 0, 0, 0.
    for (int i = 0; i < 4 && i < parts.size(); ++i) {
        bool ok = false;
        const int v = parts[i].trimmed().toInt(&ok);
        out[size_t(i)] = ok && v >= 0 && v <= 255 ? quint8(v) : 0;
    }
    return out;
}

} // namespace ControllerSetup
