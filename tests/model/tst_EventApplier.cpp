// The pushed-event applier and the store, without any window: what is applied,
// in which order, and what the store tells its views.
#include "link/Dispatch.h"
#include "link/LinkStatus.h"
#include "model/Controller.h"
#include "model/EventApplier.h"
#include "model/MessageQueue.h"
#include "model/ModelFixture.h"
#include "model/Store.h"
#include "model/User.h"
#include "model/UserList.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

QByteArray pushed(int source, int action, const QByteArray& body)
{
    return answer("uid_broadcast",
                  "{\"SOURCE\":" + QByteArray::number(source) + ",\"BROADCAST_ID\":" +
                      QByteArray::number(action) + "}," + body);
}

// A controller state (SOURCE 1) with its card reads.
QByteArray state(int controller, int result, const QByteArray& cards)
{
    return pushed(1, 2, R"({"ID":)" + QByteArray::number(controller) + R"(,"IP":"x","PORT":1,"RESULT":)" +
                            QByteArray::number(result) + R"(},{"LOGS":"0"},[)" + cards + "]");
}

QByteArray card(int user, int cardNo, int cardState, const char* name)
{
    return QStringLiteral(R"({"ID":%1,"CARD":%2,"CARDSTATE":%3,"USER":"%4","RFID_READER":1,"DIRECTION":1})")
        .arg(user).arg(cardNo).arg(cardState).arg(QString::fromUtf8(name)).toUtf8();
}

} // namespace

class tst_EventApplier : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        SetDispatchLinkCalls([](const QString&) {}, [](const QString&) {});
        ResetReaders();
        RegisterRecordReaders();
        MessageQueueList().clear();
        ResetUserLists();
        LinkStatus().setBroadcastsEnabled(true);
        QVERIFY(dispatchAnswer(answer("controllerlist",
            R"({"ID":7,"IP":"10.0.0.7","PORT":4370,"DESCRIPTION":"Вход","RFID_1_DESCRIPTION":"Бариера"})")));
        QVERIFY(dispatchAnswer(answer("userlist",
            R"({"ID":1,"FIRST_NAME":"Иван","LAST_NAME":"Петров","MANDATORY_INFO":"ivan","CARD":555})")));
    }
    void cleanup()
    {
        SetDispatchLinkCalls({}, {});
        MessageQueueList().clear();
        LinkStatus().setBroadcastsEnabled(false);
    }

    // Pushed events wait until the applier is started, then are applied in
    // arrival order: a user change, then a card read with its state line.
    void appliesInOrderOnceStarted()
    {
        TEventApplier applier;
        QStringList lines;
        QList<std::pair<QString, bool>> reads;
        connect(&applier, &TEventApplier::logLine, this, [&](const QString& t, int) { lines << t; });
        connect(&applier, &TEventApplier::cardRead, this,
                [&](const TController&, const TUser& u, const QString& device, bool known) {
                    reads.append({device, known});
                    QVERIFY(!u.Name().isEmpty() || !known);
                });
        QVERIFY(dispatchAnswer(pushed(2, 1, R"({"CMD":1},{"ID":2,"FIRST_NAME":"Мария","LAST_NAME":"Колева","CARD":777})")));
        QVERIFY(dispatchAnswer(state(7, 2, card(1, 555, 1, "Иван Петров") + "," + card(0, 999, 16, ""))));
        QCoreApplication::processEvents();
        QVERIFY(lines.isEmpty()); // not started: nothing taken
        QCOMPARE(MessageQueueList().size(), 4);

        applier.start();
        QTRY_COMPARE(MessageQueueList().size(), 0);
        QCOMPARE(lines.size(), 4);
        QVERIFY(lines[0].startsWith("Добавен потребител"));
        QVERIFY(lines[1].contains("потребител: Иван Петров"));
        QVERIFY(lines[2].contains("НЕИЗВЕСТЕН"));
        QVERIFY(lines[3].contains("10.0.0.7")); // the controller's state line comes last
        QCOMPARE(reads, (QList<std::pair<QString, bool>>{{"Вход (Бариера)", true}, {"Вход (Бариера)", false}}));
        QCOMPARE(UserList().size(), 2);
    }

    // Every change of the user list is announced before and after, so a view
    // never reads a list in the middle of a change.
    void storeAnnouncesUserChanges()
    {
        QSignalSpy before(&Store(), &TStore::usersAboutToChange);
        QSignalSpy after(&Store(), &TStore::usersChanged);
        QSignalSpy row(&Store(), &TStore::userRowChanged);
        TEventApplier applier;
        applier.start();
        QVERIFY(dispatchAnswer(pushed(2, 2, R"({"CMD":1},{"ID":1,"FIRST_NAME":"Иван","LAST_NAME":"Иванов","CARD":555})")));
        QVERIFY(dispatchAnswer(pushed(2, 3, R"({"CMD":1},{"ID":1})")));
        QTRY_COMPARE(after.size(), 2);
        QCOMPARE(before.size(), 2);
        QCOMPARE(UserList().size(), 0);
        // A whole new list from an answer: announced the same way.
        QVERIFY(dispatchAnswer(answer("userlist", R"({"ID":5,"CARD":1})")));
        QCOMPARE(before.size(), 3);
        QCOMPARE(after.size(), 3);
        // A card that let its holder through changes that one row only.
        QVERIFY(dispatchAnswer(state(7, 2, card(5, 1, 1, "x"))));
        QTRY_COMPARE(row.size(), 1);
        QCOMPARE(after.size(), 3);
    }

    // A controller's state reaches the store; its change of settings replaces the entry.
    void controllerStateAndChanges()
    {
        QSignalSpy states(&Store(), &TStore::controllerStateChanged);
        QSignalSpy changed(&Store(), &TStore::controllersChanged);
        TEventApplier applier;
        applier.start();
        QVERIFY(dispatchAnswer(state(7, 0, "")));
        QVERIFY(dispatchAnswer(pushed(3, 2, R"({"CMD":1},{"ID":7,"IP":"10.0.0.70","PORT":4370})")));
        QTRY_COMPARE(changed.size(), 1);
        QCOMPARE(states.size(), 1);
        QCOMPARE(states.first().at(0).toUInt(), 7u);
        QCOMPARE(states.first().at(1).toUInt(), 0u);
        QCOMPARE(ControllerList().size(), 1);
        QCOMPARE(ControllerList().at(0)->IP(), QStringLiteral("10.0.0.70"));
    }
};

QTEST_GUILESS_MAIN(tst_EventApplier)
#include "tst_EventApplier.moc"
