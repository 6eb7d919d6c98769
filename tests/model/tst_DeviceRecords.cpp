// Controller and device records and their readers.
#include "link/LinkStatus.h"
#include "model/Controller.h"
#include "model/ControllerCamera.h"
#include "model/ControllerDigitalInputs.h"
#include "model/InputCount.h"
#include "model/ModelFixture.h"
#include "link/Dispatch.h"
#include "model/RemoteOpen.h"
#include "model/ScheduleOutput.h"
#include "model/SnapShot.h"
#include "model/Temperature.h"
#include "model/TimeZone.h"
#include "model/Workstation.h"
#include "model/Zone.h"

#include <QtTest>

// Each slot checks how a record reader turns a JSON object into a model value. It covers defaults,
// fallbacks for bad fields and the readers that fill global lists. The slots share global state
// (controller list, object queue, registered readers), so init and cleanup must reset it around
// every test.
class tst_DeviceRecords : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void online_data();
    void online();
    void controllerDefaultsAndPorts();
    void setupMemory_data();
    void setupMemory();
    void setupMemoryRoundTrip();
    void temperatures_data();
    void temperatures();
    void timeZone_data();
    void timeZone();
    void timeZoneDayIndexes();
    void digitalInputs();
    void smallRecords();
    void scheduleOutputStrictTimeAbandonsAnswer();
    void findController();
    void specialReaders();
};

void tst_DeviceRecords::init()
{
    // The link calls become no-ops so dispatching an answer never reaches a real link. The readers
    // are then reset and re-registered, so each test starts with the full, fresh reader table.
    SetDispatchLinkCalls([](const QString&) {}, [](const QString&) {});
    ResetReaders();
    RegisterRecordReaders();
    ControllerList().clear();
}

void tst_DeviceRecords::cleanup()
{
    // Empty link calls and an empty reader table are left behind, so a later test case cannot pick
    // up this test's callbacks or lists.
    SetDispatchLinkCalls({}, {});
    ResetReaders();
    ControllerList().clear();
    ObjectQueueList().clear();
}

void tst_DeviceRecords::online_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<int>("online");
    // With neither key the controller reads as online (2). RESULT, whenever present, wins over
    // ONLINE whatever its position and is kept as sent. ONLINE keeps only its low byte, so 256
    // gives 0, and 1 is raised to 2.
    QTest::newRow("neither key") << QByteArray("{}") << 2;
    QTest::newRow("ONLINE 1") << QByteArray(R"({"ONLINE":1})") << 2;
    QTest::newRow("ONLINE 0") << QByteArray(R"({"ONLINE":0})") << 0;
    QTest::newRow("ONLINE not a number") << QByteArray(R"({"ONLINE":"x"})") << 0;
    QTest::newRow("ONLINE 256 low byte") << QByteArray(R"({"ONLINE":256})") << 0;
    QTest::newRow("RESULT 1 over ONLINE 0") << QByteArray(R"({"ONLINE":0,"RESULT":1})") << 1;
    QTest::newRow("RESULT 1 before ONLINE") << QByteArray(R"({"RESULT":1,"ONLINE":2})") << 1;
    QTest::newRow("RESULT 0") << QByteArray(R"({"RESULT":0})") << 0;
    QTest::newRow("RESULT kept as sent") << QByteArray(R"({"RESULT":5})") << 5;
}

void tst_DeviceRecords::online()
{
    QFETCH(QByteArray, json);
    QFETCH(int, online);
    QCOMPARE(int(recordOf<TController>(json)->Online()), online);
}

void tst_DeviceRecords::controllerDefaultsAndPorts()
{
    // An empty object shows every default. The descriptions fall back to "O" plus the 1-based
    // output number, and the temperatures fall back to 255.
    const auto d = recordOf<TController>("{}");
    QCOMPARE(d->IP(), "0.0.0.0");
    QCOMPARE(d->Port(), 1234);
    QCOMPARE(d->ConfigPort(), 1022);
    QCOMPARE(d->LastOnline(), 255);
    QCOMPARE(d->CurrentLogPage(), 50);
    QCOMPARE(d->Output_Description(1), "O1");
    QCOMPARE(d->Output_Description(4), "O4");
    QCOMPARE(d->Temperature_Input_Temperature(1), 255.0);
    // A default-constructed controller gives the same output fallback as one read from JSON.
    QCOMPARE(TController().Output_Description(2), "O2");

    // Bad numbers fall back or are cut. ID 4294967297 is 2^32+1, and keeping the low 32 bits gives
    // 1. PORT "x" gives the default 1234, and CONFIG_PORT "y" also gives 1234, not its own
    // default. PIN is parsed from a string, and an empty description still falls back to "O2".
    const auto c = recordOf<TController>(
        R"({"ID":4294967297,"PORT":"x","CONFIG_PORT":"y","PIN":"-12","RELAY_2_DESCRIPTION":"","RELAY_3_DESCRIPTION":"Бариера","RFID_1_WORKTIME":2,"CAM_3":7,"RFID_4":1,"INPUT_2_DESCRIPTION":"Врата"})");
    QCOMPARE(c->ID(), 1u);
    QCOMPARE(c->Port(), 1234);
    QCOMPARE(c->ConfigPort(), 1234);
    QCOMPARE(c->PIN(), -12);
    QCOMPARE(c->Output_Description(2), "O2");
    QCOMPARE(c->Output_Description(3), "Бариера");
    QVERIFY(c->RFID_WorkTime(1));
    QCOMPARE(c->Cam(3), 7);
    QCOMPARE(c->RFID_Role(4), 1);
    QCOMPARE(c->Input_Description(2), "Врата");
    // A 300-character description is cut to 255 characters.
    const auto longName = recordOf<TController>("{\"RFID_1_DESCRIPTION\":\"" + QByteArray(300, 'a') + "\"}");
    QCOMPARE(longName->RFID_Description(1).size(), 255);
    // A clone is independent.
    auto clone = c->Clone();
    // Changing the clone's online state must leave the original at 2.
    clone->setOnline(0);
    QCOMPARE(c->Online(), 2);
}

void tst_DeviceRecords::setupMemory_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("firstBytes"); // hex of bytes 0..3
    QTest::addColumn<int>("nonZero");        // count of non-zero bytes
    // A setup memory of 256 bytes is written as "\x" plus 512 hex digits. Text longer than that is
    // cut at 256 bytes. Text without the lower-case "\x" prefix gives all zeros.
    QTest::newRow("all zeros") << ("\\x" + QString(512, '0')) << "00000000" << 0;
    QTest::newRow("too long") << ("\\x" + QString(520, 'F')) << "ffffffff" << 256;
    QTest::newRow("no prefix") << QString(512, 'F') << "00000000" << 0;
    QTest::newRow("X upper-case is no prefix") << ("\\X" + QString(8, 'F')) << "00000000" << 0;
    // Odd and bad input is read pair by pair without shifting. "0102A" gives 01, 02, then the lone
    // "A" as 0a. In "01zz03" and "0Fz1ab", a pair with a non-hex character becomes 00 in its own
    // slot.
    QTest::newRow("odd length") << "\\x0102A" << "01020a00" << 3;
    QTest::newRow("non-hex pair") << "\\x01zz03" << "01000300" << 2;
    QTest::newRow("half hex pair") << "\\x0Fz1ab" << "0f00ab00" << 2;
    QTest::newRow("lower-case") << "\\xabcd" << "abcd0000" << 2;
    QTest::newRow("prefix only") << "\\x" << "00000000" << 0;
}

void tst_DeviceRecords::setupMemory()
{
    QFETCH(QString, text);
    QFETCH(QString, firstBytes);
    QFETCH(int, nonZero);
    const TMemoryBytes m = SetupMemoryFromText(text);
    // Only the first four bytes are compared as hex; the count of non-zero bytes checks the rest.
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(m.data()), 4).toHex(), firstBytes.toLatin1());
    QCOMPARE(int(std::count_if(m.begin(), m.end(), [](quint8 b) { return b != 0; })), nonZero);
    // The same through the record.
    const QByteArray js = "{\"ROM_SETUP\":\"" + text.toUtf8().replace("\\", "\\\\") + "\"}";
    QVERIFY(recordOf<TController>(js)->SetupMemory() == m);
}

void tst_DeviceRecords::setupMemoryRoundTrip()
{
    TMemoryBytes m{};
    for (size_t i = 0; i < m.size(); ++i)
        m[i] = quint8(i * 7 + 3);
    const QString text = SetupMemoryToText(m);
    // 514 is the two prefix characters plus 512 hex digits.
    QCOMPARE(text.size(), 514);
    QVERIFY(text.startsWith("\\x030A11"));
    QVERIFY(SetupMemoryFromText(text) == m);
    QCOMPARE(SetupMemoryToText(TMemoryBytes{}), "\\x" + QString(512, '0'));
}

void tst_DeviceRecords::temperatures_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<double>("t1");
    QTest::addColumn<bool>("attached");
    QTest::addColumn<bool>("ok");
    // The raw value is in hundredths: 2345 gives 23.45, and "-550" gives -5.5. A missing or
    // non-numeric value gives 255. Attached follows a non-zero TEMPERATURE_1_OK, and OK is true
    // only when it is 1.
    QTest::newRow("2345") << QByteArray(R"({"TEMPERATURE_1_TEMPERATURE":2345,"TEMPERATURE_1_OK":1})") << 23.45 << true << true;
    QTest::newRow("missing") << QByteArray(R"({"TEMPERATURE_1_OK":2})") << 255.0 << true << false;
    QTest::newRow("not a number") << QByteArray(R"({"TEMPERATURE_1_TEMPERATURE":"n/a"})") << 255.0 << false << false;
    QTest::newRow("negative") << QByteArray(R"({"TEMPERATURE_1_TEMPERATURE":"-550","TEMPERATURE_1_OK":0})") << -5.5 << false << false;
    QTest::newRow("zero") << QByteArray(R"({"TEMPERATURE_1_TEMPERATURE":0})") << 0.0 << false << false;
}

void tst_DeviceRecords::temperatures()
{
    QFETCH(QByteArray, json);
    QFETCH(double, t1);
    QFETCH(bool, attached);
    QFETCH(bool, ok);
    const auto c = recordOf<TController>(json);
    QCOMPARE(c->Temperature_Input_Temperature(1), t1);
    QCOMPARE(c->Temperature_Input_Attached(1), attached);
    QCOMPARE(c->Temperature_Input_OK(1), ok);
    QCOMPARE(c->Temperature_Input_Temperature(2), 255.0);

    // The temperature log divides hundredths the same way.
    QCOMPARE(recordOf<TTemperature>(R"({"TEMPERATURE":"2150"})")->Value(), 21.5);
    // An unreadable DATE_TIME_ falls back to the reader's default date rather than failing.
    QCOMPARE(ReadRules::FormatDate(recordOf<TTemperature>(R"({"DATE_TIME_":"x"})")->DateTime()),
             "01.01.2000");
}

namespace {
// Builds one interval object. A null argument leaves its key out, and the chop removes the comma
// after the last key written.
QByteArray interval(const char* active, const char* start, const char* stop)
{
    QByteArray o = "{";
    if (active) o += QByteArray("\"TZ_IACTIVE\":") + active + ",";
    if (start) o += QByteArray("\"TZ_ISTART\":\"") + start + "\",";
    if (stop) o += QByteArray("\"TZ_ISTOP\":\"") + stop + "\",";
    o.chop(1);
    return o + "}";
}

// Builds a DAYS table of count days with 8 intervals each. Only the first interval of the first
// day is the given one; every other interval is an active 08:00–17:30.
QByteArray days(int count, const QByteArray& firstInterval)
{
    QByteArrayList ds;
    for (int d = 0; d < count; ++d) {
        QByteArrayList is;
        for (int i = 0; i < 8; ++i)
            is << (d == 0 && i == 0 ? firstInterval : interval("1", "08:00", "17:30"));
        ds << "[" + is.join(',') + "]";
    }
    return "{\"DAYS\":[" + ds.join(',') + "]}";
}
} // namespace

void tst_DeviceRecords::timeZone_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QByteArray>("table");
    QTest::addColumn<bool>("active");
    QTest::addColumn<QString>("day1");   // interval 1 of Monday: active start-end
    QTest::addColumn<QString>("day7");   // interval 8 of Sunday
    const QByteArray zone = R"({"TZ_NUM":3,"TZ_ACTIVE":1,"TZ_RELAYOPEN":2,"TZ_STARTDATE":"01.02.2024","TZ_STARTTIME":"06:00","TZ_STOPDATE":"01.03.2024 00:00:00","TZ_STOPTIME":"22:00:00"})";
    const QByteArray good = interval("1", "07:15", "12:00");
    // The day1 and day7 columns read interval 1 of day 1 and interval 8 of day 7, formatted as
    // "active start-end".
    QTest::newRow("complete") << zone << days(7, good) << true << "1 07:15:00-12:00:00" << "1 08:00:00-17:30:00";
    // A table of six days, or an interval without TZ_ISTOP, makes the zone inactive and leaves
    // every interval empty. In those cases the whole table is rejected.
    QTest::newRow("six days") << zone << days(6, good) << false << "0 00:00:00-00:00:00" << "0 00:00:00-00:00:00";
    QTest::newRow("interval without TZ_ISTOP") << zone << days(7, interval("1", "07:15", nullptr)) << false
                                              << "0 00:00:00-00:00:00" << "0 00:00:00-00:00:00";
    // Unreadable interval times are clamped rather than rejected: start "7h" gives 00:00:00 and
    // stop "25:00" gives 23:59:59, while the zone stays active.
    QTest::newRow("bad times") << zone << days(7, interval("1", "7h", "25:00")) << true
                               << "1 00:00:00-23:59:59" << "1 08:00:00-17:30:00";
    QTest::newRow("inactive interval") << zone << days(7, interval("0", "07:15", "12:00")) << true
                                       << "0 07:15:00-12:00:00" << "1 08:00:00-17:30:00";
    // A bad zone start time only turns the zone inactive. The day table is still read in full.
    QTest::newRow("start time 25 hours")
        << QByteArray(R"({"TZ_ACTIVE":1,"TZ_STARTTIME":"25:00","TZ_NUM":4})") << days(7, good) << false
        << "1 07:15:00-12:00:00" << "1 08:00:00-17:30:00";
    // A DAYS value that is not an array, or no table at all, keeps the zone active with empty
    // intervals.
    QTest::newRow("DAYS not an array") << zone << QByteArray(R"({"DAYS":5})") << true
                                       << "0 00:00:00-00:00:00" << "0 00:00:00-00:00:00";
    QTest::newRow("no day table") << zone << QByteArray() << true << "0 00:00:00-00:00:00"
                                  << "0 00:00:00-00:00:00";
}

void tst_DeviceRecords::timeZone()
{
    QFETCH(QByteArray, zone);
    QFETCH(QByteArray, table);
    QFETCH(bool, active);
    QFETCH(QString, day1);
    QFETCH(QString, day7);
    // FixedNow pins the current time, which the reader uses for fields it leaves cleared.
    FixedNow now;
    // The day table, when given, is appended as a second record of the same answer.
    QVERIFY(dispatchAnswer(answer("timezone_get", zone + (table.isEmpty() ? "" : "," + table))));
    const TTimeZone& z = TimeZoneResult();
    QCOMPARE(z.Active, active);
    const auto show = [](const TZoneDayRecord& r) {
        return QString("%1 %2-%3").arg(int(r.Active)).arg(ReadRules::FormatTime(r.StartTimes),
                                                           ReadRules::FormatTime(r.EndTimes));
    };
    QCOMPARE(show(z.GetDay(1, 1)), day1);
    QCOMPARE(show(z.GetDay(7, 8)), day7);
    if (QByteArray(QTest::currentDataTag()) == "complete") {
        QCOMPARE(z.Num, 3);
        QCOMPARE(z.OpenRelay, 2);
        QCOMPARE(ReadRules::FormatDateTime(z.StartDate), "01.02.2024 00:00:00");
        // A time-only field is stored with the zero-day date, so only its time part carries the
        // value.
        QCOMPARE(ReadRules::FormatDateTime(z.StartTime), "30.12.1899 06:00:00");
        QCOMPARE(ReadRules::FormatDate(z.StopDate), "01.03.2024");
        QCOMPARE(ReadRules::FormatTime(z.StopTime), "22:00:00");
    }
    if (QByteArray(QTest::currentDataTag()) == "start time 25 hours") {
        QCOMPARE(z.Num, 4); // other fields as sent
        // The unreadable start time keeps the cleared value taken from the fixed current time.
        QCOMPARE(ReadRules::FormatDateTime(z.StartTime), "15.06.2024 00:00:00"); // left as cleared
    }
}

void tst_DeviceRecords::timeZoneDayIndexes()
{
    TTimeZone z;
    TZoneDayRecord r{true, 0.25, 0.5};
    // Days are 1..7 and intervals 1..8. The out-of-range calls that follow are ignored, and
    // reading out of range gives an empty record.
    z.SetDay(1, 1, r);
    z.SetDay(0, 1, r);
    z.SetDay(8, 1, r);
    z.SetDay(1, 9, r);
    QVERIFY(z.GetDay(1, 1).Active);
    for (auto [d, i] : {std::pair{0, 1}, {8, 1}, {1, 0}, {1, 9}}) {
        const TZoneDayRecord e = z.GetDay(d, i);
        QVERIFY(!e.Active && e.StartTimes == 0 && e.EndTimes == 0);
    }
    // OpenRelay defaults to 16.
    QCOMPARE(z.OpenRelay, 16);
    z.Clear();
    QVERIFY(!z.GetDay(1, 1).Active);
}

void tst_DeviceRecords::digitalInputs()
{
    // With three inputs, a missing NAME stays empty. ID and Name come from ID and DESCRIPTION when
    // ID_CONTROLLER and NAME are absent.
    const QByteArray three = R"({"ID":5,"DESCRIPTION":"Д","IP":"10.0.0.5","VALUES":[{"VALUE":1,"IS_MODIFIED":0},{"VALUE":0,"NAME":"B"},{}]})";
    const auto a = recordOf<TControllerDigitalInputs>(three);
    QCOMPARE(a->ID, 5);
    QCOMPARE(a->Name, "Д");
    QCOMPARE(a->Inputs.size(), 3);
    QVERIFY(a->Inputs.at(0)->Name.isEmpty());
    // The first input has VALUE 1 but IS_MODIFIED 0, which is not counted as a positive event.
    QVERIFY(!a->IsPositiveEvent());

    // Here ID_CONTROLLER and NAME take precedence. With four inputs, unnamed ones get a default
    // name built from their 1-based position.
    const QByteArray four = R"({"ID":5,"ID_CONTROLLER":9,"NAME":"Main","VALUES":[{"VALUE":1,"IS_MODIFIED":1},{"NAME":"Door"},{},{}]})";
    const auto b = recordOf<TControllerDigitalInputs>(four);
    QCOMPARE(b->ID, 9);
    QCOMPARE(b->Name, "Main");
    QCOMPARE(b->Inputs.at(0)->Name, "Вход 1");
    QCOMPARE(b->Inputs.at(1)->Name, "Door");
    QCOMPARE(b->Inputs.at(3)->Name, "Вход 4");
    QVERIFY(b->IsPositiveEvent());
    const auto c = b->Clone();
    QCOMPARE(c->Inputs.size(), 4);
    // Clone copies each input object rather than sharing the pointers.
    QVERIFY(c->Inputs.at(0) != b->Inputs.at(0));
    QCOMPARE(c->Inputs.at(1)->Name, "Door");
}

void tst_DeviceRecords::smallRecords()
{
    FixedNow now;
    // SECONDARY_INTERVAL falls back to 900 only when absent and gives 0 when unreadable.
    // SECONDARY_COUNT does the reverse: 1 when absent, 0 when unreadable.
    const auto cam = recordOf<TControllerCamera>(R"({"ID_CONTROLLER":7,"SECONDARY_INTERVAL":"x","PORT":37777})");
    QCOMPARE(cam->SecondaryInterval(), 0);
    QCOMPARE(cam->SecondaryCount(), 1);
    QCOMPARE(cam->Port(), 37777);
    QCOMPARE(recordOf<TControllerCamera>("{}")->SecondaryInterval(), 900);
    QCOMPARE(recordOf<TControllerCamera>(R"({"SECONDARY_COUNT":"?"})")->SecondaryCount(), 0);

    const auto open = recordOf<TRemoteOpen>(R"({"USERNAME":"op","RELAY":2})");
    // Without DATE_TIME_ the open's time is the fixed current time, formatted. A sent value is
    // kept as text.
    QCOMPARE(open->DateTime(), "15.06.2024 10:30:00");
    QCOMPARE(recordOf<TRemoteOpen>(R"({"DATE_TIME_":"as sent"})")->DateTime(), "as sent");

    // D3 4294967301 is 2^32+5, so the low 32 bits give 5. A missing date reads as "-".
    const auto count = recordOf<TInputCount>(R"({"ID":1,"D3":4294967301})");
    QCOMPARE(count->D(3), 5u);
    QCOMPARE(count->sDate(), "-");

    // The workstation ID is read as 64 bits, so 9999999999 is kept whole.
    const auto ws = recordOf<TWorkstation>(R"({"NAME":"PC1","ID":"9999999999"})");
    QCOMPARE(ws->ID, 9999999999LL);
    QCOMPARE(ws->IP, "0.0.0.0");

    const auto zone = recordOf<TZone>(R"({"ID_ZONE":2,"ID_ZONE_NAME":"Склад","USERS":[{"ID":1},{"ID":2}]})");
    QCOMPARE(zone->Users().size(), 2);
    QCOMPARE(zone->Controllers().size(), 0);

    // The PICTURENEXT key alone sets Ind to 1. An unreadable COUNT gives 1, and the event time
    // comes from the fixed clock.
    const auto snap = recordOf<TSnapShot>(R"({"ID_USER":3,"PICTURENEXT":"","COUNT":"x"})");
    QCOMPARE(snap->Ind(), 1);
    QCOMPARE(snap->Count(), 1);
    QCOMPARE(snap->EventDateTime(), FixedNow::value());
    // A PICTURE that does not decode gives Ind 0 and a null picture, but the other fields are
    // still read.
    const auto bad = recordOf<TSnapShot>(R"({"PICTURE":"@@","FILENAME":"a.jpg"})");
    QCOMPARE(bad->Ind(), 0);
    QVERIFY(bad->Picture().isNull());
    QCOMPARE(bad->FileName(), "a.jpg");
    // A long snapshot keeps its frame count (no wrap at a byte); nonsense is 1.
    QCOMPARE(recordOf<TSnapShot>(R"({"COUNT":300})")->Count(), 300);
    QCOMPARE(recordOf<TSnapShot>(R"({"COUNT":-2})")->Count(), 1);

    // A new schedule output has IDs of -1 and takes its start time from the fixed clock.
    const TScheduleOutput fresh("Нов");
    QCOMPARE(fresh.ID(), -1);
    QCOMPARE(fresh.ID_Controller, -1);
    QCOMPARE(ReadRules::FormatTime(fresh.StartTime), "10:30:00");
}

void tst_DeviceRecords::scheduleOutputStrictTimeAbandonsAnswer()
{
    // RELAY_2 and SUNDAY land at zero-based indexes 1 and 6. ENDTIME is read with its seconds.
    QVERIFY(dispatchAnswer(answer("schedule_output_list",
        R"({"ID":1,"STARTTIME":"08:00","ENDTIME":"09:30:00","RELAY_2":1,"SUNDAY":1})")));
    QCOMPARE(ScheduleOutputList().size(), 1);
    QCOMPARE(ScheduleOutputList().at(0)->Relay[1], 1);
    QCOMPARE(ScheduleOutputList().at(0)->Days[6], 1);
    QCOMPARE(ReadRules::FormatTime(ScheduleOutputList().at(0)->EndTime), "09:30:00");
    // The second answer replaces the list. Record 2 is read, then "8 h" for STARTTIME fails the
    // whole dispatch, so records 3 and 4 are never read.
    QVERIFY(!dispatchAnswer(answer("schedule_output_list",
        R"({"ID":2,"STARTTIME":"08:00"},{"ID":3,"STARTTIME":"8 h"},{"ID":4})")));
    QCOMPARE(ScheduleOutputList().size(), 1); // what was read before the bad time stays
    QCOMPARE(ScheduleOutputList().at(0)->ID(), 2);
}

void tst_DeviceRecords::findController()
{
    // ID -1 is stored as 4294967295, so two controllers share that ID.
    QVERIFY(dispatchAnswer(answer("controllerlist", R"({"ID":5},{"ID":4294967295},{"ID":-1})", 3)));
    QCOMPARE(ControllerList().size(), 3);
    QCOMPARE(FindControllerIndex(5), 0);
    QCOMPARE(FindControllerIndex(4294967295LL), 1); // "-1" became 4294967295 too; the first wins
    // Lookup does not cut to 32 bits: -1 and 2^32+5 find nothing, as does an absent ID.
    QCOMPARE(FindControllerIndex(-1), -1);
    QCOMPARE(FindControllerIndex(4294967296LL + 5), -1);
    QCOMPARE(Controller_List_Search(6), -1);
    QCOMPARE(Controller_List_Search(5), 0);
}

void tst_DeviceRecords::specialReaders()
{
    QVERIFY(dispatchAnswer(answer("getsinglecontroller", R"({"ID":8,"DESCRIPTION":"Вход"})")));
    QVERIFY(SingleController());
    QCOMPARE(SingleController()->Description(), "Вход");
    // An empty object clears the single controller instead of keeping the previous one.
    QVERIFY(dispatchAnswer(answer("getsinglecontroller", "{}")));
    QVERIFY(!SingleController());

    // The suffix after "controlleroperation" still routes to the same reader. The controller is
    // queued with its RESULT as the online state.
    QVERIFY(dispatchAnswer(answer("controlleroperation_55", R"({"ID":8,"RESULT":1})")));
    QCOMPARE(ObjectQueueList().size(), 1);
    auto* op = dynamic_cast<TController*>(ObjectQueueList().at(0)->fobj.get());
    QVERIFY(op);
    QCOMPARE(op->Online(), 1);
    // A COUNT of 0 is still a successful answer but queues nothing.
    QVERIFY(dispatchAnswer(answer("controlleroperation", R"({"ID":8})", 0)));
    QCOMPARE(ObjectQueueList().size(), 1); // COUNT 0: no controller

    QVERIFY(dispatchAnswer(answer("get_single_snapshot",
        R"({"PICTUREPREV":"","ID_USER":1},{"PICTURE":"","ID_USER":2},{"ID_USER":3,"PICTURENEXT":""},{"ID_USER":4,"PICTURE":""})", 4)));
    QCOMPARE(SnapShotPrevious()->ID_User(), 1u);
    QCOMPARE(SnapShotCurrent()->ID_User(), 4u);
    QCOMPARE(SnapShotNext()->ID_User(), 3u);
    // A preview answer fills only the current slot and clears the other two.
    QVERIFY(dispatchAnswer(answer("get_camera_preview_snapshot", R"({"PICTURE":""})")));
    QVERIFY(!SnapShotPrevious() && SnapShotCurrent() && !SnapShotNext());

    QVERIFY(dispatchAnswer(answer("workstation_list",
        R"({"TOTAL":2},{"NAME":"A","IP":"10.0.0.1"},{},{"NAME":"B"})", 3)));
    QCOMPARE(WorkstationList().size(), 2);
    QCOMPARE(WorkstationList().at(1)->Name, "B");
}

QTEST_MAIN(tst_DeviceRecords)
#include "tst_DeviceRecords.moc"
