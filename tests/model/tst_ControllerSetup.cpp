// The setup memory codec: where each field lives, how odd bytes read, and
// that a memory the codec writes reads back the same.
#include "model/ControllerSetup.h"

#include <QRandomGenerator>
#include <QtTest>
#include <functional>
#include <set>

using namespace ControllerSetup;
using namespace Qt::StringLiterals;

namespace {

// addressWrittenOnlyWhenAsked fills memory with 0x5A to see which bytes Encode leaves alone.
TMemoryBytes filled(quint8 v)
{
    TMemoryBytes m;
    m.fill(v);
    return m;
}

// The memory is zero except at the listed offsets, so a Decode test sees only the bytes it names.
// A later pair for the same offset overwrites an earlier one.
TMemoryBytes withBytes(std::initializer_list<std::pair<int, quint8>> bytes)
{
    TMemoryBytes m{};
    for (auto [at, v] : bytes)
        m[size_t(at)] = v;
    return m;
}

// A setup with every field drawn at random (then brought into range).
TSetup randomSetup(QRandomGenerator& rnd, const TMemoryBytes& base)
{
    // b is a fair coin. n draws from lo to hi inclusive; bounded excludes its argument, hence the
    // +1, so n(0, 4) yields 0 to 4.
    auto b = [&] { return rnd.bounded(2) == 1; };
    auto n = [&](int lo, int hi) { return lo + int(rnd.bounded(hi - lo + 1)); };
    TSetup s;
    for (auto* a : {&s.ip, &s.gateway, &s.mask, &s.dns})
        for (quint8& o : *a)
            o = quint8(n(0, 255));
    // The MAC is copied from base rather than drawn, so the MAC that Decode reads from the encoded
    // memory matches x in roundTrips.
    for (int i = 0; i < 6; ++i)
        s.mac[size_t(i)] = base[size_t(At::Mac + i)];
    s.port = quint16(n(0, 65535));
    s.pin = rnd.generate();
    for (TReader& r : s.readers)
        r = {b(), b(), {n(0, 4), b()}, {n(0, 4), b()}};
    for (bool& sig : s.readerSignal)
        sig = b();
    for (TInput& in : s.inputs)
        in = {b(), {n(0, 4), b()}, b(), b()};
    for (quint16& t : s.outputSteps)
        t = quint16(n(0, 65535));
    s.antiPassback = {b(), b(), b(), b()};
    for (TThermometer& t : s.thermometers)
        t = {b(), n(0, 4), n(-55, 125), n(-55, 125), b(), b(), n(10, 3276)};
    s.fireAlarm = {n(0, 4), b()};
    s.securityAlarm = {n(0, 4), b()};
    s.timeZones = b();
    // Clamped brings the draws into range, and roundTrips checks that Clamped then leaves the
    // result unchanged.
    return Clamped(s);
}

} // namespace

class tst_ControllerSetup : public QObject {
    Q_OBJECT
private slots:
    // Each field writes its own bytes and nothing else.
    void fieldPositions()
    {
        // A row holds a name for the failure message, an edit applied to a default TSetup, and
        // each offset with the bytes the edit must write there. An empty list means the memory
        // must equal the baseline.
        struct Row {
            const char* name;
            std::function<void(TSetup&)> edit;
            QList<std::pair<int, QByteArray>> bytes;
        };
        const QList<Row> rows = {
            {"gateway", [](TSetup& s) { s.gateway = {10, 0, 0, 1}; }, {{4, "\x0A\x00\x00\x01"_ba}}},
            {"mask", [](TSetup& s) { s.mask = {255, 255, 255, 0}; }, {{14, "\xFF\xFF\xFF\x00"_ba}}},
            {"dns", [](TSetup& s) { s.dns = {8, 8, 4, 4}; }, {{18, "\x08\x08\x04\x04"_ba}}},
            {"ip", [](TSetup& s) { s.ip = {192, 168, 1, 7}; }, {{0, "\xC0\xA8\x01\x07"_ba}}},
            {"port", [](TSetup& s) { s.port = 0x1234; }, {{22, "\x12\x34"_ba}}},
            {"pin", [](TSetup& s) { s.pin = 123456789; }, {{24, "\x07\x5B\xCD\x15"_ba}}},
            {"reader 1 entrance, relay 1 logged, unknown nothing",
             [](TSetup& s) { s.readers[0] = {true, false, {1, true}, {0, false}}; },
             {{43, "\x01\x14"_ba}}},
            {"reader 1 exit, log without relay, unknown relay 2 unlogged",
             [](TSetup& s) { s.readers[0] = {true, true, {0, true}, {2, false}}; },
             {{43, "\x91\x96"_ba}}},
            {"reader 2 relay 4 logged, unknown log only",
             [](TSetup& s) { s.readers[1] = {true, false, {4, true}, {0, true}}; },
             {{45, "\x04\x11"_ba}}},
            {"reader signals 1 and 3", [](TSetup& s) { s.readerSignal = {true, false, true, false}; },
             {{212, "\x05"_ba}}},
            {"time zones", [](TSetup& s) { s.timeZones = true; }, {{213, "\x01"_ba}}},
            {"input 1 relay 2 logged, open on signal",
             [](TSetup& s) { s.inputs[0] = {false, {2, true}, false, false}; }, {{31, "\x02"_ba}}},
            {"input 2 log only, close on drop",
             [](TSetup& s) { s.inputs[1] = {false, {0, true}, true, true}; }, {{32, "\xD4"_ba}}},
            {"input 3 button, relay 3 unlogged, close on signal",
             [](TSetup& s) { s.inputs[2] = {true, {3, false}, true, false}; },
             {{33, "\x97"_ba}, {130, "\x00\x00\x02"_ba}}},
            {"input 4 nothing, open on drop",
             [](TSetup& s) { s.inputs[3] = {false, {0, false}, false, true}; }, {{34, "\x40"_ba}}},
            {"security alarm on input 2", [](TSetup& s) { s.securityAlarm = {2, false}; }, {{32, "\xFB"_ba}}},
            {"fire and security alarm on input 2: fire wins",
             [](TSetup& s) {
                 // Both alarms point at input 2, and the row expects a single byte at offset 32.
                 s.securityAlarm = {2, true};
                 s.fireAlarm = {2, true};
             },
             {{32, "\xFE"_ba}}},
            {"alarm input overrides its own settings",
             [](TSetup& s) {
                 // Input 1 gets its own relay and close settings, then becomes the fire alarm
                 // input, and only the alarm byte may appear at offset 31.
                 s.inputs[0] = {false, {2, true}, true, false};
                 s.fireAlarm = {1, false};
             },
             {{31, "\xFD"_ba}}},
            {"output times: 2 s, unlimited, longest",
             [](TSetup& s) {
                 // Each output has two bytes from offset 55, high byte first. 2000 ms is 40 steps
                 // of 50 ms, which is 0x0028. Output 16 sits at 55 + 2×15 = 85 and gets the 0xEA61
                 // that MsToSteps(0) returns.
                 s.outputSteps[0] = MsToSteps(2000);
                 s.outputSteps[1] = MsToSteps(Limits::MaxOutputSeconds * 1000);
                 s.outputSteps[15] = MsToSteps(0);
             },
             {{55, "\x00\x28\xFF\xF0"_ba}, {85, "\xEA\x61"_ba}}},
            {"anti-passback local, global, reader 2",
             [](TSetup& s) { s.antiPassback = {true, true, false, true}; }, {{91, "\x82"_ba}}},
            {"anti-passback flags without local are off",
             [](TSetup& s) { s.antiPassback = {false, true, true, true}; }, {}},
            {"thermometer 1: relay 3, limits swapped, -10 C, outside, logged",
             [](TSetup& s) { s.thermometers[0] = {true, 3, 30, -10, true, true, 60}; },
             {{39, "\x83"_ba}, {92, "\xF5\x1E\x0B\x04\xB0"_ba}}},
            {"thermometer 2: no relay, longest period",
             [](TSetup& s) { s.thermometers[1] = {true, 0, 20, 30, false, false, Limits::MaxPeriodSeconds}; },
             {{40, "\x80"_ba}, {97, "\x14\x1E\x00\xFF\xF0"_ba}}},
            {"thermometer period beyond 16 bits is clamped, not wrapped",
             [](TSetup& s) { s.thermometers[1] = {true, 0, 20, 30, false, false, 3600}; },
             {{40, "\x80"_ba}, {97, "\x14\x1E\x00\xFF\xF0"_ba}}},
        };
        const TMemoryBytes zero{};
        // The default setup encoded over zero memory is the reference, so each row checks only the
        // difference its own edit makes.
        const TMemoryBytes baseline = Encode(TSetup{}, zero);
        for (const Row& row : rows) {
            TSetup s;
            row.edit(s);
            const TMemoryBytes m = Encode(s, zero);
            TMemoryBytes expected = baseline;
            for (const auto& [at, bytes] : row.bytes)
                for (int i = 0; i < bytes.size(); ++i)
                    expected[size_t(at + i)] = quint8(bytes[i]);
            // All 256 bytes are compared, so a field that writes outside its own bytes also fails.
            for (int i = 0; i < 256; ++i)
                QVERIFY2(m[size_t(i)] == expected[size_t(i)],
                         qPrintable(QStringLiteral("%1: byte %2 is %3, expected %4")
                                        .arg(QLatin1String(row.name))
                                        .arg(i)
                                        .arg(m[size_t(i)])
                                        .arg(expected[size_t(i)])));
        }
    }

    // An input byte reads by its two top bits: 64, 128 and 192 start the
    // ranges (0x80 is "close on signal" with nothing else, not a logged open).
    void inputBytes_data()
    {
        // Each row gives a byte for input 1, and the relay, log, close and dropped values Decode
        // must read from it.
        QTest::addColumn<int>("byte");
        QTest::addColumn<int>("relay");
        QTest::addColumn<bool>("log");
        QTest::addColumn<bool>("close");
        QTest::addColumn<bool>("dropped");
        QTest::newRow("0x40 open on drop") << 0x40 << 0 << false << false << true;
        QTest::newRow("0x80 close on signal") << 0x80 << 0 << false << true << false;
        QTest::newRow("0xC0 close on drop") << 0xC0 << 0 << false << true << true;
        QTest::newRow("0x41 open on drop, relay 1 logged") << 0x41 << 1 << true << false << true;
        QTest::newRow("0x81 close, relay 1 logged") << 0x81 << 1 << true << true << false;
        QTest::newRow("0xD4 close on drop, log only") << 0xD4 << 0 << true << true << true;
        QTest::newRow("0x97 close, relay 3 unlogged") << 0x97 << 3 << false << true << false;
        QTest::newRow("30 log only") << 30 << 0 << true << false << false;
        QTest::newRow("42 relay 2 logged") << 42 << 2 << true << false << false;
        QTest::newRow("7 relay beyond four dropped, log kept") << 7 << 0 << true << false << false;
        QTest::newRow("255 unused") << 255 << 0 << false << false << false;
    }
    void inputBytes()
    {
        QFETCH(int, byte);
        QFETCH(int, relay);
        QFETCH(bool, log);
        QFETCH(bool, close);
        QFETCH(bool, dropped);
        // Only the first input byte is set, and everything else stays zero.
        const TInput in = Decode(withBytes({{At::Inputs, quint8(byte)}})).inputs[0];
        QCOMPARE(in.action.relay, relay);
        QCOMPARE(in.action.log, log);
        QCOMPARE(in.close, close);
        QCOMPARE(in.dropped, dropped);
    }

    void alarmInputsAndKinds()
    {
        // At::Inputs+0 to +2 hold inputs 1 to 3. Each input has three kind bytes from
        // At::InputKinds: input 1's are 0, 0, 2, and input 2's are 0xFF three times.
        const TSetup s = Decode(withBytes({{At::Inputs, 251}, {At::Inputs + 1, 254}, {At::Inputs + 2, 252},
                                           {At::InputKinds + 2, 2}, {At::InputKinds + 3, 0xFF},
                                           {At::InputKinds + 4, 0xFF}, {At::InputKinds + 5, 0xFF}}));
        // TAlarmInput numbers inputs from 1, so the fire alarm here comes from the second input
        // byte.
        QCOMPARE(s.fireAlarm, (TAlarmInput{2, true}));
        QCOMPARE(s.securityAlarm, (TAlarmInput{3, true})); // the later input wins
        // Input 1's own byte is expected to give an empty action with close and dropped both
        // false.
        QCOMPARE(s.inputs[0], (TInput{true, {}, false, false}));  // 0, 0, 2: button
        QCOMPARE(s.inputs[1].button, false);                      // all 0xFF: door sensor
    }

    void readersThermometersOthers()
    {
        // Reader 1 hidden (0); reader 2 exit by the unknown card's bit, relay 5 dropped.
        TSetup s = Decode(withBytes({{43, 0}, {44, 0x21}, {45, 0x05}, {46, 0x91}}));
        QCOMPARE(s.readers[0], TReader{});
        QCOMPARE(s.readers[1], (TReader{true, true, {0, true}, {0, true}}));
        // 0xFF in reader 2's byte at offset 45 marks the reader unused.
        QVERIFY(!Decode(withBytes({{45, 0xFF}})).readers[1].used);

        // Thermometers: bit 7 needed, 0xFF is off; a relay byte beyond 132 is none.
        QVERIFY(!Decode(withBytes({{39, 0x7F}})).thermometers[0].active);
        QVERIFY(!Decode(withBytes({{39, 0xFF}})).thermometers[0].active);
        // The relay byte 0x85 is past 132, so it gives relay 0. The expected value shows the limit
        // bytes 126 and 0xFF reading as -55 and 0.
        s = Decode(withBytes({{40, 0x85}, {97, 126}, {98, 0xFF}, {99, 10}, {100, 0x00}, {101, 0x05}}));
        QCOMPARE(s.thermometers[1], (TThermometer{true, 0, -55, 0, false, true, 10}));

        // Output times: 0 and the marker both mean no limit.
        s = Decode(withBytes({{55, 0xEA}, {56, 0x61}, {59, 0x09}, {60, 0x60}}));
        // 0xEA61 and 0 both come back as 0 ms. 0x0960 is 2400 steps, and 2400 × 50 ms is 120000
        // ms.
        QCOMPARE(StepsToMs(s.outputSteps[0]), 0u);
        QCOMPARE(StepsToMs(s.outputSteps[1]), 0u);
        QCOMPARE(StepsToMs(s.outputSteps[2]), 120000u);

        // Anti-passback: 0xFF is off with everything; global and readers read with local.
        QCOMPARE(Decode(withBytes({{91, 0xFF}})).antiPassback, TAntiPassback{});
        QCOMPARE(Decode(withBytes({{91, 0x81}})).antiPassback, (TAntiPassback{true, true, true, false}));
        // A 0xFF time-zone byte reads as off, as 0xFF does for anti-passback.
        QVERIFY(!Decode(withBytes({{213, 0xFF}})).timeZones);
    }

    void outputSteps_data()
    {
        // Steps are 50 ms: 2000 ms gives 40 steps, and 3276000 ms gives 65520.
        QTest::addColumn<quint32>("ms");
        QTest::addColumn<int>("steps");
        QTest::newRow("0 is no limit") << 0u << 0xEA61;
        // 25 ms is half a step but still gives 1, so a non-zero time never becomes 0 steps, which
        // reads back as no limit.
        QTest::newRow("a short pulse keeps one step") << 25u << 1;
        QTest::newRow("2 s") << 2000u << 40;
        QTest::newRow("3276 s") << 3276000u << 65520;
        // 3277000 ms would be 65540 steps, past 16 bits, so the result stops at 65535 instead of
        // wrapping.
        QTest::newRow("3277 s clamps") << 3277000u << 65535;
        QTest::newRow("55 min clamps") << 3300000u << 65535;
        // 3000050 ms is 60001 steps, the value of the 0xEA61 marker, so it is brought down to
        // 60000.
        QTest::newRow("never the marker") << 3000050u << 60000;
    }
    void outputSteps()
    {
        QFETCH(quint32, ms);
        QFETCH(int, steps);
        QCOMPARE(int(MsToSteps(ms)), steps);
    }

    void validity()
    {
        // Zero memory is invalid. Byte 0, the first IP octet, must be non-zero, and the port at
        // offsets 22 and 23 may not be 0xFFFF.
        QVERIFY(!IsValid(TMemoryBytes{}));
        QVERIFY(IsValid(withBytes({{0, 10}, {23, 1}})));
        QVERIFY(!IsValid(withBytes({{0, 0}, {23, 1}})));
        QVERIFY(!IsValid(withBytes({{0, 10}, {22, 0xFF}, {23, 0xFF}})));
    }

    // A new controller keeps the address it reported; editing writes it.
    void addressWrittenOnlyWhenAsked()
    {
        // Every byte starts at 0x5A, so any byte Encode writes stands out.
        const TMemoryBytes base = filled(0x5A);
        TSetup s = Decode(base);
        s.ip = {1, 2, 3, 4};
        s.port = 1;
        s.pin = 2;
        // With writeAddress false, the IP (0 to 3), port (22, 23) and PIN (24 to 27) bytes keep
        // base's values. The default writes them, and written[27] is 2 because the PIN is stored
        // high byte first.
        const TMemoryBytes kept = Encode(s, base, {.writeAddress = false});
        const TMemoryBytes written = Encode(s, base);
        for (int i : {0, 1, 2, 3, 22, 23, 24, 25, 26, 27})
            QCOMPARE(kept[size_t(i)], quint8(0x5A));
        QCOMPARE(written[0], quint8(1));
        QCOMPARE(written[27], quint8(2));
    }

    // Random setups over random memories: what is written reads back, the
    // memory written re-encodes to itself, and bytes the editor does not own
    // stay as they were.
    void roundTrips()
    {
        // These offsets must come out of Encode exactly as they were in the random base.
        std::set<int> notOwned;
        for (auto [from, to] : {std::pair{8, 13}, {28, 30}, {35, 38}, {41, 42}, {51, 54}, {87, 90},
                                {102, 123}, {136, 167}, {176, 211}, {214, 255}})
            for (int i = from; i <= to; ++i)
                notOwned.insert(i);
        // A fixed seed draws the same setups on every run, so a failure repeats.
        QRandomGenerator rnd(20240611);
        for (int round = 0; round < 3000; ++round) {
            TMemoryBytes base;
            for (quint8& b : base)
                b = quint8(rnd.bounded(256));
            const TSetup x = randomSetup(rnd, base);
            QCOMPARE(Clamped(x), x);
            const TMemoryBytes m = Encode(x, base);
            // The setup must read back unchanged, and the memory must re-encode to itself when it
            // is its own base.
            QCOMPARE(Decode(m), x);
            QCOMPARE(Encode(Decode(m), m), m);
            for (int i : notOwned)
                QCOMPARE(m[size_t(i)], base[size_t(i)]);
        }
    }

    void texts()
    {
        // MacText prints two upper-case hex digits per byte. In OctetsFromText, "x" and the
        // out-of-range 300 both become 0, and the space before 0 is accepted.
        QCOMPARE(OctetsText({192, 168, 0, 1}), QString("192.168.0.1"));
        QCOMPARE(MacText({0x00, 0x1A, 0xB0, 0x0c, 0xFF, 0x01}), QString("00:1A:B0:0C:FF:01"));
        QCOMPARE(OctetsFromText("10. 0.x.300"), (std::array<quint8, 4>{10, 0, 0, 0}));
        QCOMPARE(OctetsFromText("255.255.255.0"), (std::array<quint8, 4>{255, 255, 255, 0}));
    }
};

QTEST_GUILESS_MAIN(tst_ControllerSetup)
#include "tst_ControllerSetup.moc"
