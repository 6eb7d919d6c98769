// The camera settings window against the fake server: cameras read into the
// frames of their triggers, the chooser showing a trigger's frame, saving
// every trigger of every controller with its exact keys, the test picture.
#include "app/DM.h"
#include "app/Globals.h"
#include "link/ClientThread.h"
#include "link/Dispatch.h"
#include "model/Controller.h"
#include "platform/Dialogs.h"
#include "platform/ResStrings.h"
#include "support/FakeServer.h"
#include "ui/main/frmMain.h"
#include "ui/video/FrameVideoVerification.h"
#include "ui/video/frmSnapPreview.h"
#include "ui/video/frmVideoVerificationAdd.h"
#include "ui/video/frmVideoVerificationSettings.h"
#include "wire/JsonValue.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {

// Two controllers. Only the first names a reader (RFID_1_DESCRIPTION), so its reader 1 frame shows
// "Портал". Every other trigger label falls back to the numbered resource strings. Each group box
// title is DESCRIPTION followed by the IP in brackets.
const QByteArray kControllers[] = {
    R"({"ID":1,"IP":"10.0.0.1","DESCRIPTION":"Вход","RFID_1_DESCRIPTION":"Портал"})",
    R"({"ID":2,"IP":"10.0.0.2","DESCRIPTION":"Склад"})",
};

QByteArray camera(int controller, int trigger, int type, const char* ip, int port, int enabled = 0,
                  int interval = 900, int count = 1)
{
    // QString::arg fills the lowest-numbered placeholder first, so the .arg calls below must
    // follow %1 to %8 in order. This is why port (%4) is filled before ip (%5).
    return QStringLiteral(R"({"ID_CONTROLLER":%1,"RFID_READER":%2,"CAMERA_TYPE":%3,"CAMERA_NUM":2,"PORT":%4,)"
                          R"("USER":"op","PASS":"s3cret","IP":"%5","SECONDARY_ENABLED":%6,"SECONDARY_INTERVAL":%7,)"
                          R"("SECONDARY_COUNT":%8})")
        .arg(controller)
        .arg(trigger)
        .arg(type)
        .arg(port)
        .arg(QLatin1String(ip))
        .arg(enabled)
        .arg(interval)
        .arg(count)
        .toUtf8();
}

} // namespace

class tst_VideoVerificationSettings : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Created again in init for every test, so each test registers its own replies and sees only
    // its own request log.
    std::unique_ptr<FakeServer> m_server;
    // Built on the per-test temporary directory. The global DM points at it only between init and
    // cleanup.
    std::unique_ptr<TDM> m_dm;

    // Looks a widget up by object name. When it is missing, the warning names it before the caller
    // dereferences the null pointer.
    template <class T>
    static T* child(QObject* w, const QString& name)
    {
        T* c = w->findChild<T*>(name);
        if (!c)
            qWarning("no child %s", qPrintable(name));
        return c;
    }
    // Scans the server's request log in arrival order and returns the first request with that uid,
    // or -1 if there is none.
    int indexOf(const QString& uid) const
    {
        for (int i = 0; i < m_server->requestCount(); ++i)
            if (m_server->requestUid(i) == uid)
                return i;
        return -1;
    }
    // The QRY field holds the query as JSON text inside a string, so it is parsed a second time.
    // Text that does not parse gives an empty object.
    QJsonObject query(int i) const
    {
        return QJsonDocument::fromJson(m_server->requestObject(i).value("QRY").toString().toUtf8()).object();
    }
    // Showing the window is what sends the camera list request. The first wait sees the request
    // arrive; the second waits until the reply has been handled and the frames are filled.
    void openLoaded(TfrmVideoVerificationSettings& w)
    {
        w.show();
        QTRY_VERIFY(indexOf("controller_camera_list_get") >= 0);
        QTRY_VERIFY(!w.waiting());
    }

private Q_SLOTS:
    void initTestCase() { RegisterRecordReaders(); }

    // Every test gets a fresh directory, server, data module, link and controller list, so no
    // state crosses tests.
    void init()
    {
        // Cleared so that history().size() and last() only see the message boxes of this test.
        MessageBox::clearHistory();
        m_dir = std::make_unique<QTemporaryDir>();
        m_server = std::make_unique<FakeServer>();
        m_dm = std::make_unique<TDM>(m_dir->path());
        DM = m_dm.get();
        // Thirty-five '1' characters. The work-time end-to-end test gives the logged user the same
        // access string.
        DM->LoggedUser.AccessLevel = QString(35, QLatin1Char('1'));
        // The global link is a raw pointer owned here; cleanup deletes it.
        ClientThread = new TClientThread(m_server->address(), m_server->port());
        ClientVariantFlags = 0x0002;
        // Cleared before filling, so the list holds exactly the two kControllers entries even if a
        // previous run left some.
        ControllerList().clear();
        for (const QByteArray& c : kControllers)
            ControllerList().append(std::make_unique<TController>(JsonDocument::parse(c).root()));
    }
    // The globals are reset before their owners are destroyed, so no global points at a freed
    // object. The link goes before the server it talks to.
    void cleanup()
    {
        delete ClientThread;
        ClientThread = nullptr;
        ClientVariantFlags = 0;
        ControllerList().clear();
        DM = nullptr;
        m_dm.reset();
        m_server.reset();
        m_dir.reset();
    }

    // Cameras on two triggers are shown in their frames; the rest stay
    // hidden; saving sends six cameras per controller in frame order with
    // every key, the edits and the audit code; the answer closes the window.
    void camerasOfTwoTriggersSaved()
    {
        // Three cameras. The one on controller 2 trigger 14 has type 0, and the shown-frames check
        // below expects that frame to stay hidden, like the frames with no camera at all.
        m_server->on("controller_camera_list_get",
                     {FakeServer::Reply::answer({camera(1, 1, 1, "192.168.1.20", 554),
                                                 camera(2, 13, 3, "192.168.1.30", 8000, 1, 125, 4),
                                                 camera(2, 14, 0, "192.168.1.31", 80)})});
        m_server->on("controller_camera_list_set", {FakeServer::Reply::answer({})});
        TfrmVideoVerificationSettings w(nullptr);
        openLoaded(w);
        // Two controllers times six triggers each (1, 2, 11, 12, 13, 14, the order the save check
        // uses).
        QCOMPARE(w.frames().size(), 12);
        QStringList shown;
        for (TframeVideoVerification* f : w.frames())
            if (!f->isHidden())
                shown << QString("%1/%2").arg(f->controllerId()).arg(f->trigger());
        QCOMPARE(shown, QStringList({"1/1", "2/13"}));
        TframeVideoVerification* reader = w.frameOf(1, 1);
        TframeVideoVerification* input = w.frameOf(2, 13);
        QCOMPARE(child<QGroupBox>(reader, "gbCamera")->title(), QString("Вход (10.0.0.1)"));
        QCOMPARE(child<QLabel>(reader, "lTriggerName")->text(), QString("Портал"));
        QCOMPARE(child<QLabel>(w.frameOf(2, 2), "lTriggerName")->text(), ResStr(Rs::VideoReaderN).arg(2));
        // Trigger 13 is labelled input 3. In the order 11, 12, 13, 14, trigger 11 is input 1 and
        // trigger 13 is input 3.
        QCOMPARE(child<QLabel>(input, "lTriggerName")->text(), ResStr(Rs::VideoInputN).arg(3));
        QVERIFY(child<QRadioButton>(input, "rbType3")->isChecked());
        // SECONDARY_INTERVAL 125 is split into 2 whole minutes and 5 seconds left over.
        QCOMPARE(child<QSpinBox>(input, "seMinutes")->value(), 2);
        QCOMPARE(child<QSpinBox>(input, "seSeconds")->value(), 5);
        QCOMPARE(child<QSpinBox>(input, "seCount")->value(), 4);
        // The interval spin boxes follow SECONDARY_ENABLED: the input frame was sent 1, the reader
        // frame the default 0.
        QVERIFY(child<QSpinBox>(input, "seMinutes")->isEnabled());
        QVERIFY(!child<QSpinBox>(reader, "seMinutes")->isEnabled());
        // Type "-": no test picture.
        QVERIFY(!child<QPushButton>(w.frameOf(1, 2), "btnPreview")->isEnabled());
        QVERIFY(child<QPushButton>(reader, "btnPreview")->isEnabled());

        // Two edits on the reader frame, a password and a type, so the saved record must carry
        // them rather than the loaded values.
        child<QLineEdit>(reader, "ePass")->setText("new pass");
        child<QRadioButton>(reader, "rbType2")->setChecked(true);
        child<QPushButton>(&w, "btnSave")->click();
        QTRY_VERIFY(indexOf("controller_camera_list_set") >= 0);
        const int at = indexOf("controller_camera_list_set");
        // The EXE value and the LOG_FUNC audit code below are compared as the exact numbers the
        // save request must carry.
        QCOMPARE(m_server->requestObject(at).value("EXE").toInt(), 25);
        const QJsonObject q = query(at);
        QCOMPARE(q.value("LOG_FUNC").toInt(), 16);
        const QJsonArray cams = q.value("CONTROLLERCAMERALIST").toArray();
        QCOMPARE(cams.size(), 12);
        const int triggers[] = {1, 2, 11, 12, 13, 14};
        // Frame order: entry i belongs to controller i / 6 + 1 and trigger triggers[i % 6]. For
        // example, i = 10 gives controller 2, trigger 13.
        for (int i = 0; i < 12; ++i) {
            QCOMPARE(cams[i].toObject().value("ID_CONTROLLER").toInt(), i / 6 + 1);
            QCOMPARE(cams[i].toObject().value("RFID_READER").toInt(), triggers[i % 6]);
        }
        // The key order is read with the wire parser because QJsonObject keeps its keys sorted and
        // would hide the order sent.
        const QByteArray qry = m_server->requestObject(at).value("QRY").toString().toUtf8();
        const JsonDocument doc = JsonDocument::parse(qry);
        const JsonValue firstCamera = doc.root()["CONTROLLERCAMERALIST"].at(0);
        QStringList keys;
        for (qsizetype k = 0; k < firstCamera.size(); ++k)
            keys << firstCamera.keyTextAt(k);
        QCOMPARE(keys,
                 QStringList({"ID_CONTROLLER", "RFID_READER", "CAMERA_TYPE", "CAMERA_NUM", "PORT", "USER", "PASS", "IP",
                              "SECONDARY_ENABLED", "SECONDARY_INTERVAL", "SECONDARY_COUNT"}));
        // Entry 0 is controller 1, trigger 1. The edited type and password replace the loaded
        // ones, while IP, PORT and CAMERA_NUM keep what was loaded.
        const QJsonObject first = cams[0].toObject();
        QCOMPARE(first.value("CAMERA_TYPE").toInt(), 2);
        QCOMPARE(first.value("PASS").toString(), QString("new pass"));
        QCOMPARE(first.value("IP").toString(), QString("192.168.1.20"));
        QCOMPARE(first.value("PORT").toInt(), 554);
        QCOMPARE(first.value("CAMERA_NUM").toInt(), 2);
        // Index 10 is 1 * 6 + 4, which is trigger 13 of controller 2. Its secondary settings are
        // sent back unchanged.
        const QJsonObject second = cams[10].toObject(); // controller 2, input 3
        QCOMPARE(second.value("CAMERA_TYPE").toInt(), 3);
        QCOMPARE(second.value("SECONDARY_ENABLED").toInt(), 1);
        QCOMPARE(second.value("SECONDARY_INTERVAL").toInt(), 125);
        QCOMPARE(second.value("SECONDARY_COUNT").toInt(), 4);
        // A trigger never given a camera goes with type 0 and the defaults.
        const QJsonObject unused = cams[3].toObject();
        QCOMPARE(unused.value("CAMERA_TYPE").toInt(), 0);
        QCOMPARE(unused.value("IP").toString(), QString("127.0.0.1"));
        QCOMPARE(unused.value("USER").toString(), QString("admin"));
        QCOMPARE(unused.value("SECONDARY_INTERVAL").toInt(), 900);
        // The reply to the set request is what accepts the dialog; the saved message box follows
        // it.
        QTRY_COMPARE(w.result(), int(QDialog::Accepted));
        QCOMPARE(MessageBox::history().last().text, ResStr(Rs::VideoSettingsSaved));
    }

    // The chooser: Enter moves on, its choice shows that trigger's frame;
    // the window asks for the cameras only once (coming back keeps edits).
    void chooserShowsTheFrame()
    {
        // An empty camera list, so the check below expects every frame to start hidden.
        m_server->on("controller_camera_list_get", {FakeServer::Reply::answer({})});
        TfrmVideoVerificationSettings w(nullptr);
        openLoaded(w);
        for (TframeVideoVerification* f : w.frames())
            QVERIFY(f->isHidden());
        // The add button opens the chooser, which the window exposes through chooser() until the
        // chooser closes.
        child<QPushButton>(&w, "btnAdd")->click();
        auto* chooser = qobject_cast<TfrmVideoVerificationAdd*>(w.chooser());
        QVERIFY(chooser);
        auto* ctrl = child<QComboBox>(chooser, "cbController");
        auto* trig = child<QComboBox>(chooser, "cbTrigger");
        QCOMPARE(ctrl->count(), 2);
        // The trigger list starts with the two readers, so item 2 is input 1 and item 3 is trigger
        // 12, as chooser->trigger() confirms.
        QCOMPARE(trig->itemText(2), ResStr(Rs::VideoInputN).arg(1));
        ctrl->setCurrentIndex(1);
        trig->setCurrentIndex(3);
        QCOMPARE(chooser->trigger(), 12);
        // Return is pressed on the controller combo. The chooser must stay open, because Return
        // only moves focus on.
        ctrl->setFocus();
        QTest::keyClick(ctrl, Qt::Key_Return);
        QVERIFY(chooser->isVisible()); // Enter moved on, it did not confirm
        child<QPushButton>(chooser, "btnAdd")->click();
        // chooser() goes back to null once the choice is confirmed, and the chosen frame is shown.
        QTRY_VERIFY(!w.chooser());
        QVERIFY(!w.frameOf(2, 12)->isHidden());
        // Activating the window again must not ask the server again. The one request counted is
        // the first list request, so frames edited before are kept.
        w.activateWindow();
        QCoreApplication::processEvents();
        QCOMPARE(m_server->requestCount(), 1);
    }

    // The test picture: a picture opens the preview; error 8 says the
    // camera gave none; minutes and seconds never both 0.
    void testPictureAndIntervalRule()
    {
        // An 8 by 8 JPEG encoded in memory. Its size is checked after the preview decodes the
        // base64 PICTURE field.
        QImage img(8, 8, QImage::Format_RGB32);
        img.fill(Qt::red);
        QByteArray jpeg;
        QBuffer buf(&jpeg);
        buf.open(QIODevice::WriteOnly);
        img.save(&buf, "JPEG");
        // One type 1 camera on controller 1, reader 2, so the preview query can be compared field
        // by field.
        m_server->on("controller_camera_list_get", {FakeServer::Reply::answer({camera(1, 2, 1, "192.168.1.44", 37777)})});
        const QByteArray withPicture = QByteArray(R"({"PICTURE":")") + jpeg.toBase64() + "\"}";
        // The test expects the first snapshot request to get this picture and the next one the
        // error 8 reply registered after it.
        m_server->on("get_camera_preview_snapshot", {FakeServer::Reply::answer({withPicture})}, true);
        m_server->on("get_camera_preview_snapshot", {FakeServer::Reply::error(8)});
        TfrmVideoVerificationSettings w(nullptr);
        openLoaded(w);
        TframeVideoVerification* f = w.frameOf(1, 2);
        child<QPushButton>(f, "btnPreview")->click();
        QTRY_VERIFY(w.findChild<TfrmSnapPreview*>());
        auto* preview = w.findChild<TfrmSnapPreview*>();
        QCOMPARE(preview->picture().size(), QSize(8, 8));
        // The snapshot query sends the camera's user under USERNAME, not the USER key of the
        // camera list.
        const QJsonObject q = query(indexOf("get_camera_preview_snapshot"));
        QCOMPARE(q.value("IP").toString(), QString("192.168.1.44"));
        QCOMPARE(q.value("PORT").toInt(), 37777);
        QCOMPARE(q.value("CAMERA_TYPE").toInt(), 1);
        QCOMPARE(q.value("USERNAME").toString(), QString("op"));
        // The preview is closed before the second click. The picture reply showed no message box,
        // so the error must be the only entry in the history.
        preview->reject();
        child<QPushButton>(f, "btnPreview")->click();
        QTRY_COMPARE(MessageBox::history().size(), 1);
        QCOMPARE(MessageBox::history().last().text, ResStr(Rs::VideoNoFrame));

        // The camera has the default interval of 900 seconds, so the fields show 15 minutes and 0
        // seconds. Setting minutes to 0 would make the interval 0:00, so seconds is raised to 1.
        // With 3 minutes, 0 seconds is allowed.
        auto* minutes = child<QSpinBox>(f, "seMinutes");
        auto* seconds = child<QSpinBox>(f, "seSeconds");
        seconds->setValue(0);
        minutes->setValue(0);
        QCOMPARE(seconds->value(), 1);
        minutes->setValue(3);
        seconds->setValue(0);
        QCOMPARE(seconds->value(), 0);
    }
};

// QTEST_MAIN creates the application object the widgets need.
QTEST_MAIN(tst_VideoVerificationSettings)
#include "tst_VideoVerificationSettings.moc"
