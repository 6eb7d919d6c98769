// The work-time points window against the fake server: one frame per
// controller with its readers' names, the points of the selected employee
// shown (and only that employee's), saving with the exact keys and the audit
// code, the search buttons, and no saving after a failed read.
#include "app/DM.h"
#include "link/ClientThread.h"
#include "link/Dispatch.h"
#include "model/Controller.h"
#include "model/UserList.h"
#include "model/WorktimePoint.h"
#include "platform/Dialogs.h"
#include "support/FakeServer.h"
#include "ui/worktime/frameWorkTimePoint.h"
#include "ui/worktime/frmWorkTimeAccessPoint.h"
#include "wire/JsonValue.h"

#include <QCheckBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

// Looks up a descendant widget by object name and logs a warning when none exists, so a wrong name
// shows up in the log before the caller uses the null pointer it gets back.
template <class T>
T* child(QWidget* w, const char* name)
{
    T* c = w->findChild<T*>(QLatin1String(name));
    if (!c)
        qWarning("no child %s", name);
    return c;
}

// Builds one employee record as compact JSON from the four keys the user list reads. For example,
// user(5, "Иван", "Колев", 2) gives
// {"ID":5,"FIRST_NAME":"Иван","LAST_NAME":"Колев","ID_DEPARTMENT":2}.
QByteArray user(qint64 id, const char* first, const char* last, qint64 dept)
{
    return QJsonDocument(QJsonObject{{"ID", id},
                                     {"FIRST_NAME", QString::fromUtf8(first)},
                                     {"LAST_NAME", QString::fromUtf8(last)},
                                     {"ID_DEPARTMENT", dept}})
        .toJson(QJsonDocument::Compact);
}

// The points of an employee as the server answers them.
FakeServer::Reply points(int user, const QByteArray& list)
{
    // The answer has two parts: the echoed query {"ID_USER":n} and the points list. For example,
    // points(5, "[]") gives {"ID_USER":5} and []. noSaveAfterFailedRead checks that an echo naming
    // a different employee from the selected one leaves the points unloaded.
    return FakeServer::Reply::answer({QByteArray("{\"ID_USER\":") + QByteArray::number(user) + '}', list});
}

} // namespace

// Every test slot gets a fresh temporary folder, fake server, data module, client thread, user
// list and controller list from init(), and cleanup() tears them all down again.
class tst_frmWorkTimeAccessPoint : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Owns the fake server whose request log indexesOf, requestObject and requestUid read. The
    // client thread must be deleted before this server is reset.
    std::unique_ptr<FakeServer> m_server;
    // Owns the data module whose pointer is published through the global DM. cleanup() sets DM to
    // null before resetting this, so the global never points at a destroyed object.
    std::unique_ptr<TDM> m_dm;

    // Returns the positions in the server's request log whose UID equals uid, in arrival order, so
    // a test can count the calls of one command and read each one's CMD and QRY.
    QList<int> indexesOf(const QString& uid) const
    {
        QList<int> out;
        for (int i = 0; i < m_server->requestCount(); ++i)
            if (m_server->requestUid(i) == uid)
                out << i;
        return out;
    }
    // Shows the window and waits until it stops waiting, which means the first employee's points
    // have been read. A timeout only logs a warning, so the test's own checks report the failure.
    std::unique_ptr<TfrmWorkTimeAccessPoint> openWindow()
    {
        auto w = std::make_unique<TfrmWorkTimeAccessPoint>();
        w->show();
        if (!QTest::qWaitFor([&] { return !w->waiting(); }))
            qWarning("the first employee's points did not arrive");
        return w;
    }
    // Flattens the reader 1 and reader 2 flags of each frame in frame order into {f0r1, f0r2,
    // f1r1, f1r2}. For example, Иван's answer (controller 8, RFID_2 = 1) gives {false, false,
    // false, true}.
    static QList<bool> boxes(const TfrmWorkTimeAccessPoint& w)
    {
        QList<bool> out;
        for (const TframeWorkTimePoint* f : w.frames())
            out << f->reader(1) << f->reader(2);
        return out;
    }

private Q_SLOTS:
    // Record readers are registered once for the whole run, before any answer is parsed.
    void initTestCase() { RegisterRecordReaders(); }

    void init()
    {
        MessageBox::clearHistory();
        m_dir = std::make_unique<QTemporaryDir>();
        m_server = std::make_unique<FakeServer>();
        // Иван (5): only reader 2 of controller 8; Мария (7): both readers of 3.
        m_server->on(QStringLiteral("get_worktime_point"),
                     {points(5, R"([{"ID_CONTROLLER":8,"RFID_1":0,"RFID_2":1}])")}, true);
        m_server->on(QStringLiteral("set_worktime_point"), {FakeServer::Reply::answer()});
        m_dm = std::make_unique<TDM>(m_dir->path());
        DM = m_dm.get();
        // The access level is a string of 35 '1' characters, so any position the window checks
        // reads as '1'.
        DM->LoggedUser.AccessLevel = QString(35, QLatin1Char('1'));
        ClientThread = new TClientThread(m_server->address(), m_server->port());
        DM->UpdateLinkStamp();
        // The user list is global, so it is cleared to keep records from leaking between tests.
        // Мария (7) is added before Иван (5), and the window still selects Иван first, which shows
        // its rows are ordered by name.
        UserList().clear();
        for (const QByteArray& u : {user(7, "Мария", "Илиева", 3), user(5, "Иван", "Колев", 2)})
            UserList().append(std::make_unique<TUser>(JsonDocument::parse(u).root()));
        ControllerList().clear();
        // Controller 3 has an empty RFID_2_DESCRIPTION. loadPoints expects the window to show
        // "Четец 2" in its place, while controller 8 keeps both of its own reader names.
        for (const char* c : {R"({"ID":3,"IP":"10.0.0.3","DESCRIPTION":"Вход","RFID_1_DESCRIPTION":"Вход А","RFID_2_DESCRIPTION":""})",
                              R"({"ID":8,"IP":"10.0.0.8","DESCRIPTION":"Цех","RFID_1_DESCRIPTION":"Цех вход","RFID_2_DESCRIPTION":"Цех изход"})"})
            ControllerList().append(std::make_unique<TController>(JsonDocument::parse(QByteArray(c)).root()));
    }
    // Teardown runs in dependency order. The client thread is deleted before the server it
    // connects to, and DM is cleared before the data module goes. The stored points result is
    // reset so an answer cannot carry over into the next test.
    void cleanup()
    {
        delete ClientThread;
        ClientThread = nullptr;
        DM = nullptr;
        m_dm.reset();
        m_server.reset();
        m_dir.reset();
        UserList().clear();
        ControllerList().clear();
        WorktimePointResult().reset();
    }

    // Frames in list order, named; the first employee's points shown; a
    // second employee's asked with the exact keys and shown in place of them.
    void loadPoints()
    {
        // Queues Мария's answer for the second read, which happens when the test selects employee
        // 7.
        m_server->on(QStringLiteral("get_worktime_point"),
                     {points(7, R"([{"ID_CONTROLLER":3,"RFID_1":1,"RFID_2":1}])")});
        auto w = openWindow();
        QCOMPARE(w->frames().size(), 2);
        // The frame title is built as "Контролер: " + IP + ": " + DESCRIPTION, and frames follow
        // the controller list order (3, then 8).
        QCOMPARE(w->frames()[0]->title(), QStringLiteral("Контролер: 10.0.0.3: Вход"));
        QCOMPARE(w->frames()[0]->readerBox(1)->text(), QStringLiteral("Вход А"));
        QCOMPARE(w->frames()[0]->readerBox(2)->text(), QStringLiteral("Четец 2"));
        QCOMPARE(w->frames()[1]->readerBox(2)->text(), QStringLiteral("Цех изход"));
        // A third reader box exists in each frame but must stay hidden for these controllers.
        QVERIFY(!w->frames()[0]->readerBox(3)->isVisibleTo(w.get()));
        // The first row (by name: Иван, 5).
        QCOMPARE(w->selectedUser(), 5u);
        QVERIFY(w->pointsLoaded());
        QCOMPARE(boxes(*w), (QList<bool>{false, false, false, true}));
        const QList<int> asked = indexesOf(QStringLiteral("get_worktime_point"));
        QCOMPARE(asked.size(), 1);
        // A read is CMD 60, and its QRY is the exact key text {"ID_USER":5}, with nothing else
        // added.
        QCOMPARE(m_server->requestObject(asked[0]).value("CMD").toInt(), 60);
        QCOMPARE(m_server->requestObject(asked[0]).value("QRY").toString(), QStringLiteral(R"({"ID_USER":5})"));

        // While the read is in flight, the user grid and Save are both disabled. The selection
        // cannot change and boxes from Иван cannot be saved as Мария's.
        w->selectUser(7);
        QVERIFY(!child<QTableView>(w.get(), "gvUsers")->isEnabled());
        QVERIFY(!child<QPushButton>(w.get(), "btnSave")->isEnabled());
        QTRY_VERIFY(w->pointsLoaded());
        // Мария's answer sets both readers of controller 3, and controller 8's boxes are cleared
        // rather than kept from Иван.
        QCOMPARE(boxes(*w), (QList<bool>{true, true, false, false}));
        QVERIFY(child<QTableView>(w.get(), "gvUsers")->isEnabled());
        QVERIFY(child<QPushButton>(w.get(), "btnSave")->isEnabled());
    }

    // One entry per frame, the employee's department, audit code 6.
    void savePoints()
    {
        auto w = openWindow();
        // Starting from Иван's points (controller 8, reader 2 on), this sets reader 1 of
        // controller 3 and clears reader 2 of controller 8. The expected entries are therefore 3 →
        // {1,0} and 8 → {0,0}.
        w->frames()[0]->setReader(1, true);
        w->frames()[1]->setReader(2, false);
        child<QPushButton>(w.get(), "btnSave")->click();
        QTRY_COMPARE(indexesOf(QStringLiteral("set_worktime_point")).size(), 1);
        const QJsonObject req = m_server->requestObject(indexesOf(QStringLiteral("set_worktime_point"))[0]);
        // A save is CMD 59. ID_DEPARTMENT 2 comes from Иван's user record, entries follow frame
        // order, and LOG_FUNC 6 is the audit code.
        QCOMPARE(req.value("CMD").toInt(), 59);
        QCOMPARE(req.value("QRY").toString(),
                 QStringLiteral(R"({"ID_USER":5,"ID_DEPARTMENT":2,"WORKTIME_POINT":[)"
                                R"({"ID_CONTROLLER":3,"RFID_1":1,"RFID_2":0},)"
                                R"({"ID_CONTROLLER":8,"RFID_1":0,"RFID_2":0}],"LOG_FUNC":6})"));
        QTRY_VERIFY(!w->waiting());
        QVERIFY(child<QPushButton>(w.get(), "btnSave")->isEnabled());
        QVERIFY(MessageBox::history().isEmpty());
    }

    // A failed read leaves boxes that are not the employee's: no saving
    // until a read succeeds. An answer about another employee counts as none.
    void noSaveAfterFailedRead()
    {
        // The second read gets an error and the third gets Мария's empty list. That third answer
        // arrives while Иван is selected.
        m_server->on(QStringLiteral("get_worktime_point"), {FakeServer::Reply::error(5)}, true);
        m_server->on(QStringLiteral("get_worktime_point"), {points(7, "[]")});
        auto w = openWindow(); // Иван's points
        w->selectUser(7);      // refused
        QTRY_VERIFY(!w->waiting());
        // Exactly one message is shown, for the refused read.
        QCOMPARE(MessageBox::history().size(), 1);
        QVERIFY(!w->pointsLoaded());
        QVERIFY(!child<QPushButton>(w.get(), "btnSave")->isEnabled());
        // Calls the handler directly, bypassing the disabled button. The zero count of save
        // requests at the end shows this sent nothing.
        w->btnSaveClick();
        w->selectUser(5); // answered with Мария's points
        QTRY_VERIFY(!w->waiting());
        QVERIFY(!w->pointsLoaded());
        QVERIFY(!child<QPushButton>(w.get(), "btnSave")->isEnabled());
        w->selectUser(7);
        QTRY_VERIFY(w->pointsLoaded());
        QVERIFY(child<QPushButton>(w.get(), "btnSave")->isEnabled());
        QCOMPARE(indexesOf(QStringLiteral("set_worktime_point")).size(), 0);
    }

    // "Търсене" from the top, "Напред" below the selected row, "Назад" above it.
    void search()
    {
        // Every read gets an empty list, so this test is only about how the search buttons move
        // the selection.
        m_server->setDefaultReplies({points(0, "[]")});
        auto w = openWindow();
        // "и" appears in lowercase only in Мария Илиева. Search from the top still selects Иван,
        // so the match must ignore case.
        child<QLineEdit>(w.get(), "eSearch")->setText(QStringLiteral("и"));
        w->btnSearchClick(); // Иван Колев
        QCOMPARE(w->selectedUser(), 5u);
        QTRY_VERIFY(!w->waiting());
        w->btnForwardClick(); // Мария Илиева
        QCOMPARE(w->selectedUser(), 7u);
        QTRY_VERIFY(!w->waiting());
        // Back searches above Мария and finds Иван again.
        w->btnBackClick();
        QCOMPARE(w->selectedUser(), 5u);
        QTRY_VERIFY(!w->waiting());
        // With no match, the selection stays on Иван and exactly one message is shown.
        child<QLineEdit>(w.get(), "eSearch")->setText(QStringLiteral("Борис"));
        w->btnSearchClick();
        QCOMPARE(w->selectedUser(), 5u);
        QCOMPARE(MessageBox::history().size(), 1);
    }
};

// QTEST_MAIN creates a full application object, which the shown windows need.
QTEST_MAIN(tst_frmWorkTimeAccessPoint)
#include "tst_frmWorkTimeAccessPoint.moc"
