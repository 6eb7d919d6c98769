/*
 * Checks operator rights on TDM and the way a session ends. CheckRights reads the logged user's ID
 * and AccessLevel text; when its second argument is true, it also reports a refusal through the
 * message box, whose history the tests read. TSessionEnd shows one message, stops the ping once
 * and restarts once, however many forced ends arrive. SignOut asks first and restarts only on a
 * yes.
 */
#include "app/DM.h"
#include "support/RecordingShell.h"
#include "app/Rights.h"
#include "app/Session.h"
#include "platform/Dialogs.h"
#include "platform/Shell.h"

#include <QTemporaryDir>
#include <QTest>

// Operator rights and the end of a session.
class tst_Rights : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void checkRights_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("rights");
        QTest::addColumn<int>("right");
        QTest::addColumn<bool>("granted");
        // A "1" followed by 34 zeros, 35 characters in all, granting only right 1.
        const QString first = "1" + QString(34, '0');
        // Operator 1 is granted every right, even right 0, with empty rights text.
        QTest::newRow("operator 1, empty text") << 1 << "" << 4 << true;
        QTest::newRow("operator 1, right 0") << 1 << "" << 0 << true;
        QTest::newRow("first right only: 1") << 2 << first << 1 << true;
        QTest::newRow("first right only: 4") << 2 << first << 4 << false;
        // Right n is read from the n-th character: "111" has no fourth character, '2' grants, and
        // a letter or space refuses. Only 1..35 are accepted, so 0, -1 and 36 are refused even
        // when every character is '1'.
        QTest::newRow("text shorter than n") << 2 << "111" << 4 << false;
        QTest::newRow("digit 2 grants") << 2 << "0002" << 4 << true;
        QTest::newRow("letter refuses") << 2 << "000a" << 4 << false;
        QTest::newRow("space refuses") << 2 << "000 " << 4 << false;
        QTest::newRow("n = 0") << 2 << QString(35, '1') << 0 << false;
        QTest::newRow("n = -1") << 2 << QString(35, '1') << -1 << false;
        QTest::newRow("n = 36") << 2 << QString(35, '1') << 36 << false;
        QTest::newRow("n = 35") << 2 << QString(35, '1') << 35 << true;
    }
    void checkRights()
    {
        QFETCH(int, id);
        QFETCH(QString, rights);
        QFETCH(int, right);
        QFETCH(bool, granted);
        // TDM needs a directory path; the temporary one is removed when the test ends.
        QTemporaryDir dir;
        TDM dm(dir.path());
        dm.LoggedUser.ID = id;
        dm.LoggedUser.AccessLevel = rights;
        MessageBox::clearHistory();
        // The silent check never adds a message; the reporting check adds exactly one "Информация"
        // message, and only on refusal.
        QCOMPARE(dm.CheckRights(right, false), granted);
        QVERIFY(MessageBox::history().isEmpty());
        QCOMPARE(dm.CheckRights(right, true), granted);
        QCOMPARE(MessageBox::history().size(), granted ? 0 : 1);
        if (!granted) {
            QCOMPARE(MessageBox::history()[0].caption, QString("Информация"));
            QCOMPARE(MessageBox::history()[0].text, QString("Нямате права да извършите тази операция"));
        }
    }

    void rightNames()
    {
        const QStringList names = BuildRightNames();
        // One name per right. Right numbers start at 1, so rightRemoteOpening - 1 is its index and
        // index 34 is the last name.
        QCOMPARE(names.size(), RightCount);
        QCOMPARE(names[0], QString("Менажиране на контролери"));
        QCOMPARE(names[rightRemoteOpening - 1], QString("Дистанционно отваряне"));
        QCOMPARE(names[34], QString("Шаблони за достъп"));
        // Right 20 has a relay link and right 19 does not.
        QVERIFY(RightHasRelayLink(20));
        QVERIFY(!RightHasRelayLink(19));
    }

    void forcedEndActsOnce()
    {
        RecordingShell shell;
        MessageBox::clearHistory();
        TSessionEnd s;
        int pingStops = 0;
        s.onStopPing = [&] { ++pingStops; };
        // Three forced ends in a row: only the first acts, giving one message with the credential
        // text, one restart and one ping stop.
        s.OnInvalidCredential();
        s.OnInvalidCredential();
        s.OnSessionExpired();
        QCOMPARE(MessageBox::history().size(), 1);
        QCOMPARE(MessageBox::history()[0].caption, QString("Внимание"));
        QCOMPARE(MessageBox::history()[0].text,
                 QString("Невалидни идентификационни данни. Моля логнете се в системата."));
        QCOMPARE(shell.restarts, 1);
        QCOMPARE(pingStops, 1);
    }

    void sessionExpiredAndSignOut()
    {
        RecordingShell shell;
        MessageBox::clearHistory();
        TSessionEnd expired;
        // An expired session alone shows its own text and restarts.
        expired.OnSessionExpired();
        QCOMPARE(MessageBox::history()[0].text, QString("Сесия с изтекъл срок. Моля логнете се в системата."));
        QCOMPARE(shell.restarts, 1);

        TSessionEnd s;
        // Answering no makes SignOut return false without a restart. Answering yes restarts,
        // bringing the count on the same shell to 2 after the earlier expired session.
        MessageBox::setNextAnswer(false);
        QVERIFY(!s.SignOut());
        QCOMPARE(shell.restarts, 1);
        MessageBox::setNextAnswer(true);
        QVERIFY(s.SignOut());
        QCOMPARE(shell.restarts, 2);
        QCOMPARE(MessageBox::history().last().text, QString("Желаете ли отписване от програмата?"));
    }
};

QTEST_GUILESS_MAIN(tst_Rights)
#include "tst_Rights.moc"
