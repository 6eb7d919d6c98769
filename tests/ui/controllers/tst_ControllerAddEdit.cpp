// The controller editor against the fake server: what it downloads, the exact
// setup memory and keys it writes back, and what it refuses to write.
#include "app/DM.h"
#include "app/Globals.h"
#include "link/ClientThread.h"
#include "link/Dispatch.h"
#include "link/LinkStatus.h"
#include "model/Controller.h"
#include "model/ControllerSetup.h"
#include "platform/Dialogs.h"
#include "platform/ResStrings.h"
#include "support/FakeClock.h"
#include "support/FakeServer.h"
#include "ui/controllers/frmControllerAddEdit.h"
#include "wire/JsonValue.h"

#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

using namespace ControllerSetup;

namespace {

// A controller's memory: readers 1 and 2, output 1 at 2 s, output 2 at
// 100.05 s (a time the pages show rounded), and bytes no page shows set to 0x5A.
TMemoryBytes sampleMemory()
{
    // Only fields set here differ from the base bytes; Encode keeps the rest of the base, so they
    // stay 0x5A.
    TSetup s;
    s.ip = {10, 0, 0, 7};
    s.port = 4370;
    s.pin = 1234;
    s.gateway = {10, 0, 0, 1};
    s.mask = {255, 255, 255, 0};
    s.readers[0] = {true, false, {1, true}, {0, true}};
    s.readers[1] = {true, true, {2, false}, {0, false}};
    s.inputs[0] = {true, {1, true}, false, false};
    // Each output starts at the steps for 2000 ms, and output 2 is then overridden.
    s.outputSteps.fill(MsToSteps(2000));
    // 2001 steps of 50 ms is 100.05 s, which no whole-second display can show, so only an
    // untouched raw value can go back as exactly 2001.
    s.outputSteps[1] = 2001;
    s.thermometers[0] = {true, 2, -5, 25, true, true, 120};
    s.antiPassback = {true, false, true, false};
    s.timeZones = true;
    // The filled base is what lets the edit test prove that bytes no page shows are written back
    // unchanged.
    TMemoryBytes base;
    base.fill(0x5A);
    return Encode(s, base);
}

// RFID_1_WORKTIME 1 and CAM_2 3 are seed values that the save must send back as read.
QByteArray controllerJson(qint64 id, const TMemoryBytes& m, const QString& ip = QStringLiteral("10.0.0.7"))
{
    return QStringLiteral(R"({"ID":%1,"IP":"%2","PORT":4370,"PIN":1234,"DESCRIPTION":"Вход","FIRMWARE_VERSION":"4.2",)"
                          R"("RFID_1_DESCRIPTION":"Четец","RELAY_1_DESCRIPTION":"Брава","RFID_1_WORKTIME":1,)"
                          R"("CAM_2":3,"ROM_SETUP":"%3"})")
        .arg(id)
        .arg(ip, SetupMemoryToText(m).replace(QLatin1String("\\"), QLatin1String("\\\\")))
        .toUtf8();
}

void putController(const QByteArray& json)
{
    const JsonDocument doc = JsonDocument::parse(json);
    ControllerList().append(std::make_unique<TController>(doc.root()));
}

} // namespace

// Each test gets its own directory, fake server and TDM, published through the DM and ClientThread
// globals, with the shared controller list and SingleController emptied.
class tst_ControllerAddEdit : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<FakeServer> m_server;
    std::unique_ptr<TDM> m_dm;

    template <class T>
    static T* child(QWidget* w, const char* name)
    {
        T* c = w->findChild<T*>(QString::fromLatin1(name));
        if (!c)
            qWarning("no child %s", name);
        return c;
    }
    QJsonObject query(int i) const
    {
        return QJsonDocument::fromJson(m_server->requestObject(i).value("QRY").toString().toUtf8()).object();
    }
    // The first request at or after from whose uid starts with the prefix, or -1; a prefix is
    // needed because the uid gets a suffix, as in controlleroperationeditcontroller.
    int indexOf(const QString& uidStart, int from = 0) const
    {
        for (int i = from; i < m_server->requestCount(); ++i)
            if (m_server->requestUid(i).startsWith(uidStart))
                return i;
        return -1;
    }
    // The keys of request i's query, in the order sent.
    QStringList keysInOrder(int i) const
    {
        // The project's own JsonDocument is used because QJsonObject sorts its keys, which would
        // hide the order sent.
        const QByteArray qry = m_server->requestObject(i).value("QRY").toString().toUtf8();
        const JsonDocument doc = JsonDocument::parse(qry);
        QStringList keys;
        const JsonValue root = doc.root();
        for (qsizetype k = 0; k < root.size(); ++k)
            keys << root.keyTextAt(k);
        return keys;
    }
    static void goToLastPage(TfrmControllerAddEdit& w)
    {
        auto* next = child<QPushButton>(&w, "btnNext");
        // If Next is disabled, QVERIFY returns from this helper and stops the loop, which would
        // otherwise spin forever; the test then continues but is already marked as failed.
        while (w.page() < 8) {
            QVERIFY(next->isEnabled());
            next->click();
        }
    }

private Q_SLOTS:
    void initTestCase() { RegisterRecordReaders(); }

    void init()
    {
        MessageBox::clearHistory();
        m_dir = std::make_unique<QTemporaryDir>();
        m_server = std::make_unique<FakeServer>();
        m_dm = std::make_unique<TDM>(m_dir->path());
        DM = m_dm.get();
        ControllerList().clear();
        // SingleController holds a downloaded controller that outlives a window; it is cleared so
        // that no test sees another test's download.
        SingleController().reset();
        ClientThread = new TClientThread(m_server->address(), m_server->port());
    }
    void cleanup()
    {
        delete ClientThread;
        ClientThread = nullptr;
        DM = nullptr;
        ControllerList().clear();
        m_dm.reset();
        m_server.reset();
        m_dir.reset();
    }

    // Editing a relay time and a reader's description writes exactly those
    // changes: every other byte goes back as downloaded, untouched times keep
    // their exact steps, and the other clients hear of it after the answer.
    void editWritesExactMemoryAndKeys()
    {
        const TMemoryBytes memory = sampleMemory();
        putController(controllerJson(7, memory));
        m_server->on("getsinglecontroller", {FakeServer::Reply::answer({controllerJson(7, memory)})});
        // The first controlleroperation request is refused; the registration without true answers
        // the retry.
        m_server->on("controlleroperation*", {FakeServer::Reply::error(5)}, true);
        m_server->on("controlleroperation*", {FakeServer::Reply::answer({controllerJson(7, memory)}, 1)});

        TfrmControllerAddEdit w(nullptr, 7);
        w.show();
        // The form downloads on show, since the ID is given.
        QTRY_VERIFY(w.downloaded());
        const QJsonObject download = query(indexOf("getsinglecontroller"));
        QCOMPARE(download.value("IP").toString(), QString("10.0.0.7"));
        QCOMPARE(download.value("PORT").toInt(), 4370);
        QCOMPARE(download.value("PIN").toInt(), 1234);
        // The download names the controller already in the list, ID 7, with its address and PIN.
        QCOMPARE(download.value("ID_CONTROLLER").toInt(), 7);

        child<QComboBox>(&w, "cbOutput1Unit")->setCurrentIndex(1); // seconds
        child<QSpinBox>(&w, "seOutput1Time")->setValue(5);
        child<QLineEdit>(&w, "eRFID1Description")->setText("Главен вход");
        goToLastPage(w);
        auto* ok = child<QPushButton>(&w, "btnOK");
        QVERIFY(ok->isVisible() && ok->isEnabled());

        // A refused save leaves the window open with OK enabled again.
        ok->click();
        QTRY_COMPARE(MessageBox::history().size(), 1);
        QCOMPARE(MessageBox::history().last().text, ResStr(Rs::InvalidOperation));
        QVERIFY(ok->isEnabled());
        QVERIFY(w.isVisible());

        ok->click();
        QTRY_COMPARE(w.result(), int(QDialog::Accepted));
        // The search starts just after the refused request, so it finds the retried save.
        const int save = indexOf("controlleroperation", indexOf("controlleroperation") + 1);
        QVERIFY(save > 0);
        QCOMPARE(m_server->requestUid(save), QString("controlleroperationeditcontroller"));
        TMemoryBytes expected = memory;
        // Only output 1's two bytes change; output 2 keeps its 2001 steps and every other byte
        // keeps its value.
        expected[At::OutputTimes] = 0;
        expected[At::OutputTimes + 1] = 100; // 5 s in 50 ms steps
        const QJsonObject q = query(save);
        QCOMPARE(q.value("ROM_SETUP").toString(), SetupMemoryToText(expected));
        QCOMPARE(keysInOrder(save),
                 QStringList({"ID_CONTROLLER", "ROM_SETUP", "DESCRIPTION_CONTROLLER", "RFID_1_DESCRIPTION",
                              "RFID_2_DESCRIPTION", "INPUT_1_DESCRIPTION", "INPUT_2_DESCRIPTION",
                              "INPUT_3_DESCRIPTION", "INPUT_4_DESCRIPTION", "RELAY_1_DESCRIPTION",
                              "RELAY_2_DESCRIPTION", "RELAY_3_DESCRIPTION", "RELAY_4_DESCRIPTION",
                              "RFID_1_WORKTIME", "RFID_2_WORKTIME", "RFID_1", "RFID_2",
                              "TEMPERATURE_SCAN_INTERVAL", "CAM_1", "CAM_2", "CAM_3", "CAM_4", "LOG_FUNC"}));
        QCOMPARE(q.value("ID_CONTROLLER").toInt(), 7);
        QCOMPARE(q.value("DESCRIPTION_CONTROLLER").toString(), QString("Вход"));
        QCOMPARE(q.value("RFID_1_DESCRIPTION").toString(), QString("Главен вход"));
        QCOMPARE(q.value("RELAY_1_DESCRIPTION").toString(), QString("Брава"));
        // The downloaded JSON has no RELAY_2_DESCRIPTION, and the save sends "O2" for it.
        QCOMPARE(q.value("RELAY_2_DESCRIPTION").toString(), QString("O2"));
        QCOMPARE(q.value("RFID_1_WORKTIME").toInt(), 1);
        QCOMPARE(q.value("RFID_1").toInt(), 1); // entrance
        QCOMPARE(q.value("RFID_2").toInt(), 0); // exit
        QCOMPARE(q.value("TEMPERATURE_SCAN_INTERVAL").toInt(), 60);
        QCOMPARE(q.value("CAM_2").toInt(), 3);
        // The tests expect LOG_FUNC 12 for an edit and 11 for an add.
        QCOMPARE(q.value("LOG_FUNC").toInt(), 12);

        // The broadcast follows the save's answer, so at least save + 2 requests must be recorded.
        QVERIFY(m_server->waitForRequests(save + 2));
        const int cast = indexOf("uid_broadcast", save);
        QVERIFY(cast > save);
        QCOMPARE(m_server->requestUid(cast), QString("uid_broadcastoperationaddedit"));
        // The exact object, so no extra keys are allowed in the broadcast.
        QCOMPARE(query(cast), QJsonObject({{"ID_CONTROLLER", 7}, {"BROADCAST_ID", 2}}));
    }

    // A new controller keeps the address it reported, whatever the first page
    // says; the broadcast names the ID the server gave it.
    void addKeepsReportedAddress()
    {
        const TMemoryBytes memory = sampleMemory();
        m_server->on("getsinglecontroller", {FakeServer::Reply::answer({controllerJson(0, memory)})});
        m_server->on("controlleroperation*", {FakeServer::Reply::answer({controllerJson(12, memory)}, 12)});

        // -1 opens the form to add a new controller: no download on show, and the address is typed
        // first.
        TfrmControllerAddEdit w(nullptr, -1);
        w.show();
        QCOMPARE(child<QLineEdit>(&w, "eIP")->text(), QString("127.0.0.1"));
        // Next stays disabled until a download has succeeded.
        QVERIFY(!child<QPushButton>(&w, "btnNext")->isEnabled());
        child<QLineEdit>(&w, "eIP")->setText("10.0.0.7");
        child<QPushButton>(&w, "btnDownload")->click();
        QTRY_VERIFY(w.downloaded());
        QCOMPARE(query(0).value("ID_CONTROLLER").toInt(), -1);
        // Address and port changed after the download; the save still carries the memory as
        // downloaded.
        child<QLineEdit>(&w, "eIP")->setText("10.0.0.99");
        child<QSpinBox>(&w, "sePort")->setValue(5000);
        goToLastPage(w);
        child<QPushButton>(&w, "btnOK")->click();
        QTRY_COMPARE(w.result(), int(QDialog::Accepted));
        const int save = indexOf("controlleroperation");
        QCOMPARE(m_server->requestUid(save), QString("controlleroperationaddcontroller"));
        const QJsonObject q = query(save);
        QCOMPARE(q.value("ID_CONTROLLER").toInt(), 0);
        QCOMPARE(q.value("LOG_FUNC").toInt(), 11);
        QCOMPARE(q.value("ROM_SETUP").toString(), SetupMemoryToText(memory));
        QVERIFY(m_server->waitForRequests(save + 2));
        // ID_CONTROLLER is 12, the ID from the server's answer, not 0.
        QCOMPARE(query(indexOf("uid_broadcast")), QJsonObject({{"ID_CONTROLLER", 12}, {"BROADCAST_ID", 1}}));
        QVERIFY(FindControllerIndex(12) >= 0); // this client's list has it at once
    }

    // After a download that timed out nothing can be written, also when an
    // earlier window left another controller's answer behind.
    void timedOutDownloadKeepsOKDisabled_data()
    {
        QTest::addColumn<bool>("ownTimer");
        // Two ways to time out: the link's own check expires the request, or the server
        // acknowledges it and the form's download timer runs out.
        QTest::newRow("link time-out") << false;
        QTest::newRow("acknowledged, no answer in time") << true;
    }
    void timedOutDownloadKeepsOKDisabled()
    {
        QFETCH(bool, ownTimer);
        // The fake clock lets the link's timeout be passed without waiting in real time.
        FakeClock clock;
        const TMemoryBytes memory = sampleMemory();
        putController(controllerJson(8, memory));
        // A leftover download for controller 7 from an earlier window; the form for controller 8
        // must not take it as its answer.
        SingleController() = std::make_unique<TController>(JsonDocument::parse(controllerJson(7, memory)).root());
        if (ownTimer)
            m_server->on("getsinglecontroller", {FakeServer::Reply::ack()});

        TfrmControllerAddEdit w(nullptr, 8);
        // A 1 ms download timer makes the form give up almost at once after the acknowledgement.
        if (ownTimer)
            w.tmrDownload.setInterval(1);
        w.show();
        QVERIFY(m_server->waitForRequests(1));
        if (!ownTimer) {
            // Moves time past the server timeout and runs the link's check by hand, so the pending
            // request expires.
            clock.advance(quint32(Options().ServerTimeout) + 1);
            ClientThread->tmrCheckTimer();
        }
        QTRY_COMPARE(MessageBox::history().size(), 1);
        QCOMPARE(MessageBox::history().last().text, ResStr(Rs::CtrlSetupNotReceived));
        // A late answer to the abandoned request is not used.
        if (ownTimer)
            m_server->send(FakeServer::answerFrame("getsinglecontroller", {controllerJson(8, memory)}, w.handle()));
        QTRY_VERIFY(!w.waiting());
        QVERIFY(!w.downloaded());
        QVERIFY(!child<QPushButton>(&w, "btnNext")->isEnabled());
        // showPage reaches the last page directly, since Next is disabled.
        w.showPage(8);
        auto* ok = child<QPushButton>(&w, "btnOK");
        QVERIFY(!ok->isEnabled());
        ok->click();
        // Nothing can be awaited here, so a fixed wait gives a wrong save time to arrive before
        // the check.
        QTest::qWait(50);
        QCOMPARE(indexOf("controlleroperation"), -1);
    }

    // A memory the controller reports as invalid is an error, asked for once,
    // and the window still closes with Escape.
    void invalidMemoryIsAnError()
    {
        // A default-constructed memory, which the controller reports as invalid.
        putController(controllerJson(7, TMemoryBytes{}));
        m_server->on("getsinglecontroller", {FakeServer::Reply::answer({controllerJson(7, TMemoryBytes{})})});
        TfrmControllerAddEdit w(nullptr, 7);
        w.show();
        QTRY_COMPARE(MessageBox::history().size(), 1);
        QCOMPARE(MessageBox::history().last().kind, MessageBox::Kind::Error);
        QCOMPARE(MessageBox::history().last().text, ResStr(Rs::CtrlSetupInvalid));
        // Waits to show that the download is not repeated: only one request ever went out.
        QTest::qWait(100);
        QCOMPARE(m_server->requestCount(), 1);
        QVERIFY(!w.downloaded());
        // Escape must still reject the dialog after the error.
        QTest::keyClick(&w, Qt::Key_Escape);
        QCOMPARE(w.result(), int(QDialog::Rejected));
        QVERIFY(!w.isVisible());
        QCOMPARE(indexOf("controlleroperation"), -1);
    }

    // The relay page limits each unit to what the controller's 16 bits hold.
    void relayTimeLimitsFollowTheUnit()
    {
        TfrmControllerAddEdit w(nullptr, -1);
        auto* unit = child<QComboBox>(&w, "cbOutput3Unit");
        auto* time = child<QSpinBox>(&w, "seOutput3Time");
        // The limits follow from the 16-bit step count: 65535 × 50 ms = 3276.75 s, kept as 3276
        // whole seconds, and 3276 / 60 = 54.6, kept as 54.
        const int max[] = {65535, 3276, 54};
        for (int u = 0; u < 3; ++u) {
            // The maximum changes on the unit change alone, without the form being shown.
            unit->setCurrentIndex(u);
            QCOMPARE(time->maximum(), max[u]);
        }
    }
};

// QTEST_MAIN provides the QApplication the widgets need, and the .moc include is required for the
// Q_OBJECT class defined in this file.
QTEST_MAIN(tst_ControllerAddEdit)
#include "tst_ControllerAddEdit.moc"
