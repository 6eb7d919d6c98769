// Pushed frames that carry records: what reaches MessageQueueList and the holders.
#include "link/LinkStatus.h"
#include "model/Controller.h"
#include "model/ControllerDigitalInputs.h"
#include "model/MessageQueue.h"
#include "model/ModelFixture.h"
#include "link/Dispatch.h"
#include "model/User.h"
#include "support/Recorders.h"

#include <QtTest>

// Each test starts from the two controllers that init loads, IDs 7 and 8. It checks what a pushed
// frame adds to MessageQueueList, ControllerList and DigitalInputList. cleanup empties all three
// lists and turns broadcasts off, so one test's frames cannot leak into the next.
class tst_Broadcast : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void controllerStateWithUsers();
    void controllerStateWithoutMainWindow();
    void unknownControllerQueuesNothing();
    void changedRecords_data();
    void changedRecords();
    void temperature();
    void digitalInputsReplaceOrAppend();
    void nothingBeforeBroadcastsEnabled();
};

namespace {

// The header COUNT comes from count, and the changedRecords rows with COUNT 0 expect nothing
// queued even though a record is present.
QByteArray pushed(int source, int broadcastId, const QByteArray& body, int count = 1)
{
    // Body element 0 names the source and the action; the records follow it.
    return answer("uid_broadcast",
                  "{\"SOURCE\":" + QByteArray::number(source) + ",\"BROADCAST_ID\":" +
                      QByteArray::number(broadcastId) + "}," + body,
                  count);
}

template <class T>
T* entryObject(qsizetype i)
{
    // dynamic_cast gives null when the queued object has another type, so a caller that checks the
    // pointer fails the test instead of crashing.
    return dynamic_cast<T*>(MessageQueueList().at(i)->fQueueClass.get());
}

} // namespace

void tst_Broadcast::init()
{
    // Both link callbacks are set to lambdas that do nothing, and cleanup clears them again.
    SetDispatchLinkCalls([](const QString&) {}, [](const QString&) {});
    // Readers are reset before they are registered, so each test dispatches through the same set
    // of record readers.
    ResetReaders();
    RegisterRecordReaders();
    MessageQueueList().clear();
    DigitalInputList().clear();
    // nothingBeforeBroadcastsEnabled turns this off again to check that pushed frames are then
    // ignored.
    LinkStatus().setBroadcastsEnabled(true);
    // Controller 7's 1800 reads back as 18.0 in the temperature test, so readings are kept in
    // hundredths. The later tests expect Online() 2 on list entries that no push has changed.
    QVERIFY(dispatchAnswer(answer("controllerlist",
        R"({"ID":7,"IP":"10.0.0.7","TEMPERATURE_1_TEMPERATURE":1800},{"ID":8,"IP":"10.0.0.8"})", 2)));
    QCOMPARE(ControllerList().size(), 2);
}

void tst_Broadcast::cleanup()
{
    SetDispatchLinkCalls({}, {});
    ResetReaders();
    MessageQueueList().clear();
    DigitalInputList().clear();
    ControllerList().clear();
    LinkStatus().setBroadcastsEnabled(false);
}

void tst_Broadcast::controllerStateWithUsers()
{
    // With a LinkRecorder alive, the controller event is queued next to the user.
    // controllerStateWithoutMainWindow pushes the same kind of frame without one and gets only the
    // user entry.
    LinkRecorder main;
    // The string ID "8" still matches controller 8 at index 1. RESULT 0 sets Online() to 0, and
    // LOGS "12" becomes LogsLately() 12.
    QVERIFY(dispatchAnswer(pushed(1, 2,
        R"({"ID":"8","IP":"10.0.0.8","PORT":4370,"RESULT":0},{"LOGS":"12"},)"
        R"([{"ID":1,"CARD":0},{"ID":2,"CARD":555},{"ID":3,"CARD":777}])")));
    QCOMPARE(ControllerList().at(1)->Online(), 0); // the list entry changes in place
    QCOMPARE(MessageQueueList().size(), 2);
    QCOMPARE(MessageQueueList().at(0)->fQueueMode, qmLogEvent);
    QCOMPARE(MessageQueueList().at(0)->fQueueAction, qaEdit);
    // The queued controller is a separate object from the list entry, though both carry the new
    // Online().
    auto* c = entryObject<TController>(0);
    QVERIFY(c && c != ControllerList().at(1));
    QCOMPARE(c->Online(), 0);
    QCOMPARE(c->LogsLately(), 12);
    // Only the first two users count, and the card-0 one is no card read.
    QCOMPARE(MessageQueueList().at(1)->fQueueMode, qmLogUser);
    QCOMPARE(entryObject<TUser>(1)->CARD(), 555u);

    // Card 0 only: the controller event alone.
    MessageQueueList().clear();
    // BROADCAST_ID 1 gives qaAdd where 2 gave qaEdit, and the empty second element is accepted.
    QVERIFY(dispatchAnswer(pushed(1, 1,
        R"({"ID":7,"IP":"x","PORT":1,"RESULT":2},{},[{"ID":1,"CARD":0}])")));
    QCOMPARE(MessageQueueList().size(), 1);
    QCOMPARE(MessageQueueList().at(0)->fQueueMode, qmLogEvent);
    QCOMPARE(MessageQueueList().at(0)->fQueueAction, qaAdd);
}

void tst_Broadcast::controllerStateWithoutMainWindow()
{
    // RESULT 1 still updates the list entry, even though no controller event is queued.
    QVERIFY(dispatchAnswer(pushed(1, 2, R"({"ID":7,"IP":"","PORT":1,"RESULT":1},{},[{"CARD":5}])")));
    QCOMPARE(ControllerList().at(0)->Online(), 1);
    QCOMPARE(MessageQueueList().size(), 1);
    QCOMPARE(MessageQueueList().at(0)->fQueueMode, qmLogUser);
}

void tst_Broadcast::unknownControllerQueuesNothing()
{
    LinkRecorder main;
    // Three frames that must queue nothing: an ID not in the list, a frame without RESULT, and a
    // temperature push for ID 9. dispatchAnswer returns true for each, so none of them throws.
    QVERIFY(dispatchAnswer(pushed(1, 2, R"({"ID":9,"IP":"","PORT":1,"RESULT":1},{},[{"CARD":5}])")));
    QVERIFY(dispatchAnswer(pushed(1, 2, R"({"ID":7,"IP":"","PORT":1},{},[{"CARD":5}])"))); // no RESULT
    QVERIFY(dispatchAnswer(pushed(6, 2, R"({"ID":9,"IP":"","PORT":1,"RESULT":1},{"TEMPERATURE_1_TEMPERATURE":1})")));
    QCOMPARE(MessageQueueList().size(), 0);
    // Controller 7 keeps its starting Online() of 2, so the frame without RESULT changed nothing.
    QCOMPARE(ControllerList().at(0)->Online(), 2);
}

void tst_Broadcast::changedRecords_data()
{
    QTest::addColumn<int>("source");
    QTest::addColumn<int>("count");
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<int>("queued");
    // The columns are the source in element 0, the header COUNT, the record placed after
    // {"CMD":7}, and how many entries must be queued.
    QTest::newRow("user") << 2 << 1 << QByteArray(R"({"ID":4,"FIRST_NAME":"Ана"})") << 1;
    QTest::newRow("user, COUNT 0") << 2 << 0 << QByteArray(R"({"ID":4})") << 0;
    QTest::newRow("user, not an object") << 2 << 1 << QByteArray("5") << 0;
    QTest::newRow("controller") << 3 << 1 << QByteArray(R"({"ID":9,"DESCRIPTION":"Нов"})") << 1;
    QTest::newRow("controller, COUNT 0") << 3 << 0 << QByteArray(R"({"ID":9})") << 0;
    QTest::newRow("unknown source") << 5 << 1 << QByteArray(R"({"ID":9})") << 0;
}

void tst_Broadcast::changedRecords()
{
    QFETCH(int, source);
    QFETCH(int, count);
    QFETCH(QByteArray, record);
    QFETCH(int, queued);
    // BROADCAST_ID 3 must give qaDelete for both sources that queue.
    QVERIFY(dispatchAnswer(pushed(source, 3, R"({"CMD":7},)" + record, count)));
    QCOMPARE(MessageQueueList().size(), queued);
    if (!queued)
        return;
    const TMessageQueue* e = MessageQueueList().at(0);
    QCOMPARE(e->fQueueAction, qaDelete);
    if (source == 2) {
        QCOMPARE(e->fQueueMode, qmUserEvent);
        QCOMPARE(entryObject<TUser>(0)->FIRST_NAME(), "Ана");
    } else {
        QCOMPARE(e->fQueueMode, qmControllerEvent);
        QCOMPARE(entryObject<TController>(0)->Description(), "Нов");
    }
}

void tst_Broadcast::temperature()
{
    // Sensor 1 has OK 1 and 2150, which reads as 21.5, attached and OK. Sensor 2 has OK 2, so it
    // is attached but not OK, and its "--" reading becomes 255.0.
    QVERIFY(dispatchAnswer(pushed(6, 7,
        R"({"ID":7,"IP":"","PORT":1,"RESULT":1},)"
        R"({"TEMPERATURE_1_OK":1,"TEMPERATURE_1_TEMPERATURE":2150,"TEMPERATURE_1_RELAY":1,"TEMPERATURE_2_OK":2,"TEMPERATURE_2_TEMPERATURE":"--"})")));
    QCOMPARE(MessageQueueList().size(), 1);
    QCOMPARE(MessageQueueList().at(0)->fQueueMode, qmTemperatureEvent);
    QCOMPARE(MessageQueueList().at(0)->fQueueAction, qaNone);
    auto* c = entryObject<TController>(0);
    QCOMPARE(c->Temperature_Input_Temperature(1), 21.5);
    QVERIFY(c->Temperature_Input_OK(1) && c->Temperature_Input_Attached(1));
    QCOMPARE(c->Temperature_Input_RelayOpened(1), 1);
    QVERIFY(!c->Temperature_Input_OK(2) && c->Temperature_Input_Attached(2));
    QCOMPARE(c->Temperature_Input_Temperature(2), 255.0); // not a number: no reading
    QCOMPARE(c->Online(), 1);
    // The list entry itself is not changed.
    QCOMPARE(ControllerList().at(0)->Online(), 2);
    QCOMPARE(ControllerList().at(0)->Temperature_Input_Temperature(1), 18.0);

    // Keys that are absent leave the controller's values.
    MessageQueueList().clear();
    // The queued copy starts from the list entry, so with an empty element 1, sensor 1 still reads
    // the 18.0 loaded in init.
    QVERIFY(dispatchAnswer(pushed(6, 1, R"({"ID":7,"IP":"","PORT":1,"RESULT":2},{})")));
    QCOMPARE(entryObject<TController>(0)->Temperature_Input_Temperature(1), 18.0);
}

void tst_Broadcast::digitalInputsReplaceOrAppend()
{
    // The list is filled by its own answer first. That lets source 9 be seen replacing ID 8 at
    // index 1 and appending the new ID 12 at index 2.
    QVERIFY(dispatchAnswer(answer("digital_inputs_list",
        R"({"ID":7,"VALUES":[{"VALUE":0}]},{"ID":8,"VALUES":[{"VALUE":0}]})", 2)));
    QCOMPARE(DigitalInputList().size(), 2);
    QVERIFY(dispatchAnswer(pushed(9, 2, R"({"ID":8,"VALUES":[{"VALUE":1,"IS_MODIFIED":1}]},{})")));
    QVERIFY(dispatchAnswer(pushed(9, 1, R"({"ID":12,"VALUES":[]},{})")));
    QCOMPARE(DigitalInputList().size(), 3);
    QVERIFY(DigitalInputList().at(1)->IsPositiveEvent()); // replaced in place
    QCOMPARE(DigitalInputList().at(2)->ID, 12);             // appended
    // There is one queue entry per push.
    QCOMPARE(MessageQueueList().size(), 2);
    QCOMPARE(MessageQueueList().at(0)->fQueueMode, gmDigitalInputEvent);
    auto* sent = entryObject<TControllerDigitalInputs>(0);
    QVERIFY(sent != DigitalInputList().at(1)); // the window gets its own copy
    QVERIFY(sent->IsPositiveEvent());
}

void tst_Broadcast::nothingBeforeBroadcastsEnabled()
{
    LinkRecorder main;
    // Broadcasts are turned off after init has loaded the controllers, so only the pushes are
    // affected.
    LinkStatus().setBroadcastsEnabled(false);
    QVERIFY(dispatchAnswer(pushed(1, 2, R"({"ID":7,"IP":"","PORT":1,"RESULT":0},{},[{"CARD":5}])")));
    QVERIFY(dispatchAnswer(pushed(2, 1, R"({},{"ID":4})")));
    QVERIFY(dispatchAnswer(pushed(9, 1, R"({"ID":7},{})")));
    QCOMPARE(MessageQueueList().size(), 0);
    // Neither Online() nor the digital input list changes while broadcasts are off.
    QCOMPARE(ControllerList().at(0)->Online(), 2);
    QCOMPARE(DigitalInputList().size(), 0);
}

QTEST_MAIN(tst_Broadcast)
#include "tst_Broadcast.moc"
