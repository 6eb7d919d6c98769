// End to end: a holder added through the real editor of one client, against
// the stand-in server, reaches a second client (pushed, with its card and the
// access per controller) and is still there after the server restarts.
#include "Server.h"
#include "app/DM.h"
#include "app/Globals.h"
#include "link/ClientThread.h"
#include "link/Dispatch.h"
#include "link/LinkStatus.h"
#include "model/Controller.h"
#include "model/MessageQueue.h"
#include "model/UserList.h"
#include "platform/Dialogs.h"
#include "server/RawClient.h"
#include "support/Recorders.h"
#include "ui/common/InputBox.h"
#include "ui/main/frmMain.h"
#include "ui/users/UserAccessPage.h"
#include "ui/users/frameController.h"
#include "ui/users/frmUsers.h"
#include "wire/JsonWriter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {
// The same password configures the server in startServer and signs in the editor's link and both
// raw clients, so it must stay one shared value.
const QString kAdminPassword = QStringLiteral("tajna-1234");

// Builds the one-field object {key: id} that checkHolder sends with getsingleuser and getcardlist,
// where key names the field that carries the holder's ID.
QByteArray idQuery(const char* key, qint64 id)
{
    TJsonWriter w;
    w.beginObject().field(key, id).endObject();
    return w.take();
}
} // namespace

class tst_UsersE2E : public QObject {
    Q_OBJECT

    QTemporaryDir m_data;
    // m_home is the client's directory given to TDM; m_data is the server's, and startServer
    // reuses it so the restarted server reads what the first one stored.
    QTemporaryDir m_home;
    std::unique_ptr<TStandInServer> m_server;
    // It is zero on the first start, and startServer then stores the port the started server
    // reports, so the restart reuses the same port.
    quint16 m_port = 0;

    bool startServer()
    {
        TServerConfig c;
        c.dataDir = m_data.path();
        c.port = m_port;
        c.demoUsers = 5;
        c.sessionIdleMs = 60000;
        c.adminPassword = kAdminPassword;
        m_server = std::make_unique<TStandInServer>(c);
        QString error;
        // On failure the reason is logged and false returned, which is why each call is wrapped in
        // QVERIFY.
        if (!m_server->start(&error)) {
            qWarning() << error;
            return false;
        }
        m_port = m_server->port();
        return true;
    }

    // The holder's record and card list as the second client reads them.
    static void checkHolder(RawClient& b, qint64 id, qint64 controller)
    {
        // Exactly one body record is expected, and it must match what the editor filled in: first
        // and last name joined, the hand-entered card, the external ID and a non-empty picture.
        const RawClient::Frame* user = b.ask(QStringLiteral("getsingleuser"), 230, idQuery("ID_EDIT", id));
        QVERIFY(user && user->bodySize() == 1);
        QCOMPARE(user->body(0)["MANDATORY_INFO"].text(), QString("Бистра Коева"));
        QCOMPARE(user->body(0)["CARD"].toInt64(0, 0), 8765432);
        QCOMPARE(user->body(0)["EXT_ID"].toInt64(0, 0), 4000000001LL);
        QVERIFY(!user->body(0)["PICTURE"].text().isEmpty());
        const RawClient::Frame* cards = b.ask(QStringLiteral("getcardlist"), 231, idQuery("ID_EDIT", id));
        QVERIFY(cards);
        bool found = false;
        // The card list may hold rows for other controllers; only the row for the given controller
        // is checked, and found makes that row's absence a failure.
        for (qsizetype i = 0; i < cards->bodySize(); ++i) {
            const JsonValue c = cards->body(i);
            if (c["ID_CONTROLLER"].toInt64(0, 0) != controller)
                continue;
            found = true;
            QCOMPARE(c["CARD"].toInt64(0, 0), 8765432);
            QCOMPARE(c["RFID_READER_1"].toInt(0, 0), 1);
            QCOMPARE(c["RFID_READER_2"].toInt(0, 0), 0);
            QCOMPARE(c["TIMEZONE"].toInt(0, 0), 6);
        }
        QVERIFY(found);
    }

private Q_SLOTS:
    void initTestCase()
    {
        RegisterRecordReaders();
        QVERIFY(m_data.isValid() && m_home.isValid());
    }

    void holderReachesSecondClientAndSurvivesRestart()
    {
        QVERIFY(startServer());
        TDM dm(m_home.path());
        DM = &dm;
        ResultRecorder window;
        TClientThread link(QStringLiteral("127.0.0.1"), m_port);
        TLinkStamp stamp;
        stamp.version = QStringLiteral("1.0.0.1");
        stamp.timeoutMs = 20000;
        link.setStamp(stamp);
        ClientThread = &link;
        // The guard resets the globals and empties the controller and user lists even when a
        // QVERIFY returns early, so later tests start without them.
        const auto cleanup = qScopeGuard([] {
            ClientThread = nullptr;
            DM = nullptr;
            ControllerList().clear();
            UserList().clear();
        });
        link.Login(window.handle(), QStringLiteral("admin"), kAdminPassword);
        QTRY_VERIFY_WITH_TIMEOUT(!LinkStatus().session().isEmpty(), 10000);
        link.GetControllerList(window.handle(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(!ControllerList().isEmpty(), 10000);
        // The first listed controller is the one whose access the editor sets and checkHolder
        // checks.
        const qint64 controller = ControllerList().at(0)->ID();

        RawClient b(m_port);
        QVERIFY(b.signIn(QStringLiteral("admin"), kAdminPassword));
        // Frames that b already holds are counted so that the search for the push starts after
        // them and cannot match an older frame.
        const qsizetype before = qsizetype(b.frames.size());

        // The operator adds the holder through the editor.
        TfrmUsers::setCameraProbe([] { return false; });
        TfrmUsers w(nullptr, -1);
        w.show();
        // A job-position list with more than one entry is taken as the sign that the editor has
        // its lists before any field is typed.
        QTRY_VERIFY_WITH_TIMEOUT(w.findChild<QComboBox*>("cbJobPosition")->count() > 1, 10000);
        w.findChild<QLineEdit*>("eFirstName")->setText(QStringLiteral("Бистра"));
        w.findChild<QLineEdit*>("eLastName")->setText(QStringLiteral("Коева"));
        w.findChild<QLineEdit*>("eExtID")->setText(QStringLiteral("4000000001"));
        QImage face(300, 400, QImage::Format_RGB32);
        face.fill(Qt::darkGreen);
        w.setPicture(face, QStringLiteral("png"));
        TUserAccessPage* page = w.accessPage();
        // The answer is queued before the click, so the hand-entry prompt returns card 8765432.
        InputBox::setNextAnswer(QStringLiteral("8765432"));
        page->findChild<QPushButton*>("btnHandEntry")->click();
        for (TframeController* f : page->frames()) {
            // Readers are cleared on every controller first; only the chosen one then gets reader
            // 1 and time zone 6, which leaves its reader 2 at 0 as checkHolder expects.
            f->setReaders(false);
            if (f->ID_Controller() == controller) {
                f->setReader(1, true);
                f->setTimeZone(6);
            }
        }
        w.findChild<QPushButton*>("btnOK")->click();
        QTRY_COMPARE_WITH_TIMEOUT(w.result(), int(QDialog::Accepted), 10000);
        // No message box may appear while saving.
        QCOMPARE(MessageBox::history().size(), 0);

        // The second client is told, and reads it with card and access.
        const RawClient::Frame* push = b.waitFor(
            [](const RawClient::Frame& f) {
                // The push is matched by source 2, action 1 and the holder's full name in body
                // record 2, and the ID in that record is the new holder's ID.
                return f.isPush() && f.source() == 2 && f.action() == 1 &&
                       f.body(2)["MANDATORY_INFO"].text() == QStringLiteral("Бистра Коева");
            },
            before);
        QVERIFY(push);
        const qint64 id = push->body(2)["ID"].toInt64(0, 0);
        QVERIFY(id > 0);
        // The card operation follows the broadcast: wait until the server has it.
        QTRY_VERIFY_WITH_TIMEOUT(link.queue().empty(), 10000);
        checkHolder(b, id, controller);
        // A failed QVERIFY inside checkHolder returns only from checkHolder, so the failure is
        // checked here to stop before the restart.
        if (QTest::currentTestFailed())
            return;

        // After a restart the server still has all of it.
        m_server.reset();
        QVERIFY(startServer());
        RawClient c(m_port);
        QVERIFY(c.signIn(QStringLiteral("admin"), kAdminPassword));
        checkHolder(c, id, controller);
    }
};

QTEST_MAIN(tst_UsersE2E)
#include "tst_UsersE2E.moc"
