#pragma once
// The controller's 256-byte setup memory as named fields, and back.
//
// decode() reads every field the editor shows; encode() writes exactly the
// bytes the editor owns onto a base memory (normally the one downloaded) and
// leaves every other byte as it was. Multi-byte numbers are big-endian.
//
// Every field holds only what its bytes can hold: encode() clamps each field
// to its range first (see Limits), so a value never wraps into a different
// one. decode() yields fields inside those ranges as well.
#include "model/Controller.h"

#include <QString>
#include <QtGlobal>
#include <array>

namespace ControllerSetup {

// Byte positions.
namespace At {
constexpr int Ip = 0;            // 4 bytes
constexpr int Gateway = 4;       // 4 bytes
constexpr int Mac = 8;           // 6 bytes, never written
constexpr int Mask = 14;         // 4 bytes
constexpr int Dns = 18;          // 4 bytes
constexpr int Port = 22;         // 16-bit
constexpr int Pin = 24;          // 32-bit
constexpr int Inputs = 31;       // one byte per input 1 to 4
constexpr int Thermometers = 39; // one byte per thermometer 1, 2
constexpr int Readers = 43;      // two bytes per reader 1 to 4: recognised card, unknown card
constexpr int OutputTimes = 55;  // 16-bit per output 1 to 16
constexpr int AntiPassback = 91;
constexpr int ThermometerSettings = 92; // five bytes per thermometer: low, high, mode, period
constexpr int InputKinds = 124;         // three bytes per input
constexpr int InputExtra = 168;         // two bytes per input, written as 0
constexpr int ReaderSignal = 212;
constexpr int TimeZones = 213;
} // namespace At

// Ranges of the fields.
namespace Limits {
constexpr int Relays = 4;            // relay choices 1 to 4 (0: none)
constexpr int Inputs = 4;
constexpr int Outputs = 16;
constexpr int Readers = 2;           // readers in use; 3 and 4 are written as unused
constexpr quint16 UnlimitedSteps = 0xEA61; // output time marker: no limit
constexpr quint32 StepMs = 50;       // output times and thermometer periods count 50 ms steps
// The longest output time that fits the 16-bit step count: 65535 steps.
constexpr quint32 MaxOutputMs = 65535 * StepMs;
constexpr quint32 MaxOutputSeconds = MaxOutputMs / 1000; // 3276
constexpr quint32 MaxOutputMinutes = MaxOutputMs / 60000; // 54
constexpr int MinTemperature = -55;
constexpr int MaxTemperature = 125;
constexpr int MinPeriodSeconds = 10;
// The longest thermometer period whose step count (seconds x 20) fits 16 bits.
constexpr int MaxPeriodSeconds = 65535 / 20; // 3276
constexpr quint32 MaxPin = 999999999;        // nine digits
} // namespace Limits

// What a reader, an input or an alarm does: the relay it drives (0 none,
// 1 to 4) and whether it writes a log event.
struct TRelayAction {
    int relay = 0;
    bool log = false;
    bool operator==(const TRelayAction&) const = default;
};

struct TReader {
    bool used = false;       // a reader that is not used shows nothing and writes 0, 0
    bool exit = false;       // role: exit (else entrance)
    TRelayAction known;      // on a recognised card
    TRelayAction unknown;    // on an unknown card (alarm)
    bool operator==(const TReader&) const = default;
};

struct TInput {
    bool button = false;     // connected button, else turnstile or door sensor
    TRelayAction action;
    bool close = false;      // close, else open
    bool dropped = false;    // on the signal dropping, else on it being applied
    bool operator==(const TInput&) const = default;
};

struct TThermometer {
    bool active = false;     // an inactive thermometer keeps the defaults below
    int relay = 0;           // relay opened, 0 none
    int low = 20;            // degrees C, low <= high
    int high = 30;
    bool outside = false;    // act outside the interval, else inside
    bool log = false;        // log each measurement
    int periodSeconds = 60;
    bool operator==(const TThermometer&) const = default;
};

// The fire-alarm or security-alarm input: 0 none, 1 to 4.
struct TAlarmInput {
    int input = 0;
    bool dropped = false;    // triggers on the signal dropping, else on it being applied
    bool operator==(const TAlarmInput&) const = default;
};

struct TAntiPassback {
    bool local = false;      // off: the three below are off too
    bool global = false;
    bool reader1 = false;
    bool reader2 = false;
    bool operator==(const TAntiPassback&) const = default;
};

struct TSetup {
    std::array<quint8, 4> ip{};
    std::array<quint8, 4> gateway{};
    std::array<quint8, 6> mac{};   // read only
    std::array<quint8, 4> mask{};
    std::array<quint8, 4> dns{};
    quint16 port = 0;
    quint32 pin = 0;
    std::array<TReader, Limits::Readers> readers;
    std::array<bool, 4> readerSignal{};      // readers 1 to 4 signal a recognised card
    std::array<TInput, Limits::Inputs> inputs;
    // Output times as 50 ms steps; UnlimitedSteps (or 0) means no limit.
    std::array<quint16, Limits::Outputs> outputSteps{};
    TAntiPassback antiPassback;
    std::array<TThermometer, 2> thermometers;
    TAlarmInput fireAlarm;
    TAlarmInput securityAlarm;
    bool timeZones = false;
    bool operator==(const TSetup&) const = default;
};

// A memory the controller reports is usable when byte 0 is not 0 and the
// port is neither 0 nor 0xFFFF.
bool IsValid(const TMemoryBytes& m);

TSetup Decode(const TMemoryBytes& m);

struct TEncodeOptions {
    // IP, port and PIN are written only for a controller already known;
    // a new one keeps the address it reported.
    bool writeAddress = true;
};
// Writes the fields onto base; bytes the editor does not own stay as in base.
TMemoryBytes Encode(const TSetup& s, const TMemoryBytes& base, TEncodeOptions o = {});

// The setup with every field brought into its range (what Encode writes).
TSetup Clamped(TSetup s);

// Output times: 0 or the marker read as "no limit" (0 ms). A time in
// milliseconds becomes whole 50 ms steps; 0 gives the marker, a positive time
// at least one step, and a time beyond MaxOutputMs is clamped to it.
inline bool IsUnlimited(quint16 steps) { return steps == 0 || steps == Limits::UnlimitedSteps; }
quint32 StepsToMs(quint16 steps);
quint16 MsToSteps(quint32 ms);

// "%d.%d.%d.%d" and "AA:BB:CC:DD:EE:FF".
QString OctetsText(const std::array<quint8, 4>& o);
QString MacText(const std::array<quint8, 6>& mac);
// Four numbers separated by "."; a part that is not a number 0..255 gives 0.
std::array<quint8, 4> OctetsFromText(const QString& text);

} // namespace ControllerSetup
