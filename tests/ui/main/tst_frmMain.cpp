// The main window: start-up against the fake server, pushed events into the
// log pages, result notices, the card pop-up and the details list.
#include "app/DM.h"
#include "support/RecordingShell.h"
#include "support/FakeClock.h"
#include "app/Globals.h"
#include "link/ClientThread.h"
#include "link/Dispatch.h"
#include "link/LinkStatus.h"
#include "model/Controller.h"
#include "model/Holders.h"
#include "model/MessageQueue.h"
#include "link/Dispatch.h"
#include "model/UserList.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/ResStrings.h"
#include "platform/ResultNotice.h"
#include "platform/Shell.h"
#include "support/FakeServer.h"
#include "ui/main/LogPages.h"
#include "ui/main/frameUsersPIC.h"
#include "ui/main/frmMain.h"
#include "ui/main/frmUserPicture.h"
#include "ui/main/MainTexts.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QTabWidget>
#include <QTableView>
#include <QScrollBar>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QAbstractItemModelTester>
#include <QAbstractItemView>
#include <QtTest>
#include <memory>

namespace {

// Drives the main window through Qt Test in three ways: a fake server that answers and pushes
// frames over a real client thread, frames handed straight to DispatchFrame with no link, and
// result events posted to the window. Every path ends in the process-wide lists (controllers,
// users, message queue, link status) and the window's log pages, details list and card pop-up,
// which the tests then read back. init resets those globals and points DM at a fresh data module
// in a temporary directory before any window is built, and cleanup undoes this, so tests don't see
// each other's state. In kControllers only controller 7 names readers, and only readers 1 and 3,
// so lines for other readers show empty brackets.
const QByteArray kControllers =
    R"({"ID":7,"IP":"10.0.0.7","PORT":4370,"DESCRIPTION":"Вход","RFID_1_DESCRIPTION":"Бариера","RFID_3_DESCRIPTION":"Гараж"},)"
    R"({"ID":8,"IP":"10.0.0.8","PORT":4370,"DESCRIPTION":"Склад"})";
// The second user has no SUR_NAME and no LICENSE_PLATE; tests rely on both, e.g. the double space
// in that user's removal line and the hidden plate label in the second pop-up frame.
const QByteArray kUsers =
    R"({"ID":1,"FIRST_NAME":"Иван","SUR_NAME":"Петров","LAST_NAME":"Иванов","MANDATORY_INFO":"ivan","CARD":555,"LICENSE_PLATE":"CA1234AB"},)"
    R"({"ID":2,"FIRST_NAME":"Мария","LAST_NAME":"Колева","MANDATORY_INFO":"maria","CARD":777})";

// Builds a JSON array whose first object is the header and whose body text, if any, follows after
// a comma unchanged; answerFrame("userlist", 5, "", 0) gives
// [{"VER":"3.2.1","UID":"userlist","HNDL":5,"COUNT":0}].
QByteArray answerFrame(const QByteArray& uid, quint32 hndl, const QByteArray& body, int count)
{
    return R"([{"VER":"3.2.1","UID":")" + uid + R"(","HNDL":)" + QByteArray::number(hndl) +
           R"(,"COUNT":)" + QByteArray::number(count) + "}" + (body.isEmpty() ? "" : "," + body) + "]";
}

// A pushed controller state (SOURCE 1) with its card events.
QByteArray source1(int controller, int result, const QByteArray& cards, int logs = 0)
{
    // HNDL 0 and the broadcast UID make this a push rather than an answer; the body holds four
    // elements: the source object, the controller with its RESULT, LOGS as a quoted string, and
    // the card array, which is [] when cards is empty.
    return answerFrame("uid_broadcast", 0,
                       R"({"SOURCE":1,"BROADCAST_ID":2},{"ID":)" + QByteArray::number(controller) +
                           R"(,"IP":"x","PORT":1,"RESULT":)" + QByteArray::number(result) +
                           R"(},{"LOGS":")" + QByteArray::number(logs) + R"("},[)" + cards + "]",
                       1);
}

QByteArray card(int user, int cardNo, int state, const QString& name, int reader = 1, int direction = 1)
{
    // The six placeholders are filled in order, and name goes between quotes as given; reader and
    // direction default to 1, an entry direction.
    return QStringLiteral(R"({"ID":%1,"CARD":%2,"CARDSTATE":%3,"USER":"%4","RFID_READER":%5,"DIRECTION":%6})")
        .arg(user).arg(cardNo).arg(state).arg(name).arg(reader).arg(direction).toUtf8();
}

// Copies every row text of a page in row order, stamps included.
QStringList texts(const TLogPageModel* page)
{
    QStringList out;
    for (qsizetype i = 0; i < page->size(); ++i)
        out << page->text(i);
    return out;
}

template <class T>
T* child(QWidget* w, const char* name)
{
    // qFatal ends the whole test run, not just the current test, so a renamed widget stops every
    // later test too.
    T* c = w->findChild<T*>(QString::fromLatin1(name));
    if (!c)
        qFatal("no child %s", name);
    return c;
}

// The lines of a page without their stamps.
QStringList bare(const TLogPageModel* page)
{
    // Matches only a leading stamp in either of its two forms: a date and time followed by "> " as
    // on page 0, or the same in square brackets followed by a space as on the level pages.
    static const QRegularExpression stamp(R"(^(\d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d> |\[\d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d\] ))");
    QStringList out;
    for (const QString& t : texts(page)) {
        // A copy, because QString::remove changes the string it is called on and t is const.
        QString s = t;
        out << s.remove(stamp);
    }
    return out;
}

} // namespace


// Every model the window shows, checked by Qt's model tester for as long as
// the returned testers live.
std::vector<std::unique_ptr<QAbstractItemModelTester>> testModels(QWidget& w)
{
    // The testers keep checking their models only while the caller holds the returned vector, so
    // tests keep it in a local for their whole run.
    std::vector<std::unique_ptr<QAbstractItemModelTester>> testers;
    QSet<QAbstractItemModel*> seen;
    for (QAbstractItemView* v : w.findChildren<QAbstractItemView*>()) {
        // The seen set makes sure a model shared by several views gets only one tester.
        if (v->model() && !seen.contains(v->model())) {
            seen.insert(v->model());
            testers.push_back(std::make_unique<QAbstractItemModelTester>(
                v->model(), QAbstractItemModelTester::FailureReportingMode::QtTest));
        }
    }
    return testers;
}

// Test class for the main window. The fixture owns the temporary directory, the data module that
// the global DM points to, and a recording shell that notes sounds and restarts; helpers feed
// frames and posted results to a window without a link.
class tst_frmMain : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // DM is a raw global pointer into this object; cleanup clears DM before freeing it.
    std::unique_ptr<TDM> m_dm;
    std::unique_ptr<RecordingShell> m_shell;

    static void dispatch(const QByteArray& frame)
    {
        // QVERIFY returns only from this helper, so a rejected frame records a failure but the
        // calling test carries on.
        QVERIFY(DispatchFrame(frame));
    }
    // Controllers and users arrive for the window (no link).
    static void loadLists(TfrmMain& w)
    {
        // Uses the window's own handle as HNDL so both answers are addressed to it; COUNT 2
        // matches the two objects in each list.
        dispatch(answerFrame("controllerlist", w.handle(), kControllers, 2));
        dispatch(answerFrame("userlist", w.handle(), kUsers, 2));
        // Waits for the queue check, which the start-up test shows begins only after the users
        // have arrived.
        QTRY_VERIFY(w.queueCheckRunning());
    }
    static void post(TfrmMain& w, const QString& name, int code, TNoticeData data = {})
    {
        // Posting and then flushing the posted events delivers the result at once, so checks on
        // the next line already see its effect.
        QCoreApplication::postEvent(&w, new TResultEvent(name, code, data));
        QCoreApplication::sendPostedEvents(&w);
    }

private slots:
    void initTestCase()
    {
        // Runs once before all tests, not per test.
        ResetReaders();
        RegisterRecordReaders();
    }
    void init()
    {
        // A new directory for each test keeps written files, like the percentages file, from
        // reaching the next one.
        m_dir = std::make_unique<QTemporaryDir>();
        m_dm = std::make_unique<TDM>(m_dir->path());
        m_dm->LPath = m_dir->path() + "/";
        // Set before any window is constructed, since captionSuffixOnce shows the window reading
        // from DM in its constructor.
        DM = m_dm.get();
        m_shell = std::make_unique<RecordingShell>();
        MessageBox::clearHistory();
        LinkStatus().setBroadcastsEnabled(false);
        MessageQueueList().clear();
        ResetUserLists();
        ControllerList().clear();
        ClientVariant = 0;
        // Pop-ups are on by default here; tests that only check log lines turn them off after
        // loading the lists.
        Options().ShowUserPicture = true;
        // Tests that don't build a client thread run the window with no link at all.
        ClientThread = nullptr;
        LinkStatus().reset();
        // Clears the hook that newVersionAnnouncement installs, so it can't count openings in a
        // later test.
        TfrmMain::OpenUpdateWindow = {};
    }
    void cleanup()
    {
        // The client thread is deleted and its pointer cleared before the lists and the data
        // module are torn down.
        delete ClientThread;
        ClientThread = nullptr;
        LinkStatus().setBroadcastsEnabled(false);
        MessageQueueList().clear();
        ResetUserLists();
        ControllerList().clear();
        m_shell.reset();
        // DM is cleared before the object it points to is freed, so no global is left pointing at
        // freed memory.
        DM = nullptr;
        m_dm.reset();
        m_dir.reset();
    }

    // --- Against the fake server ---------------------------------------------------

    void startUpRequestsInOrderAndNoEventBeforeUsers()
    {
        // The server object is local, so each server test gets its own and the client thread
        // connects to its address and port.
        FakeServer server;
        server.on("controllerlist", {FakeServer::Reply::answer({kControllers})});
        // No scripted reply, so the window waits on the user list until the test sends it.
        server.on("userlist", {}); // the answer is sent by hand below
        server.setDefaultReplies({FakeServer::Reply::answer({})});
        ClientThread = new TClientThread(server.address(), server.port());
        TfrmMain w;
        w.show();
        // Seven start-up requests are expected; the fourth only has its prefix checked.
        QVERIFY(server.waitForRequests(7));
        QStringList uids;
        for (int i = 0; i < 7; ++i)
            uids << server.requestUid(i);
        QCOMPARE(uids.mid(0, 3), (QStringList{"getlogstatus", "getcustomclient", "getschedulelist"}));
        QVERIFY(uids[3].startsWith("workstation"));
        QCOMPARE(uids.mid(4), (QStringList{"userlist", "controllerlist", "getdepartmentstream"}));
        // The left menu stays disabled until the user list has arrived.
        QVERIFY(!child<QWidget>(&w, "pLeftMenu")->isEnabled());
        QTRY_COMPARE(ControllerList().size(), 2);

        // Pushed before the users arrived: never shown.
        server.send(source1(7, 2, card(1, 555, 1, "Иван Петров")));
        QTRY_VERIFY(bare(w.logPage(4)).contains("Данни за контролери заредени"));
        QVERIFY(!w.queueCheckRunning());

        // Splitting on '}' and adding it back yields just the first user object.
        server.send(FakeServer::answerFrame("userlist", {kUsers.split('}')[0] + "}"}, w.handle()));
        QTRY_VERIFY(w.queueCheckRunning());
        QVERIFY(child<QWidget>(&w, "pLeftMenu")->isEnabled());
        QVERIFY(bare(w.logPage(4)).contains("Данни за потребители заредени"));
        // The update check runs once as soon as the users are there.
        QTRY_VERIFY(server.requests().size() > 7 && server.requestUid(server.requestCount() - 1) == "check_for_update");

        // Card state 17 on reader 3 is expected as exactly one line on page 2; page 0 then has a
        // single detected-card line, this one.
        server.send(source1(7, 2, card(2, 777, 17, "Мария Колева", 3)));
        QTRY_COMPARE(w.logPage(2)->size(), 1);
        QCOMPARE(bare(w.logPage(0)).filter("засечена").size(), 1); // the early one is not there
    }

    void pushedCardEventsInTheirPagesInOrder()
    {
        FakeServer server;
        server.on("controllerlist", {FakeServer::Reply::answer({kControllers})});
        server.on("userlist", {FakeServer::Reply::answer({kUsers})});
        server.setDefaultReplies({FakeServer::Reply::answer({})});
        ClientThread = new TClientThread(server.address(), server.port());
        TfrmMain w;
        const auto testers = testModels(w);
        // At least three separate models must be found among the window's item views.
        QVERIFY(testers.size() >= 3);
        w.show();
        QTRY_VERIFY(w.queueCheckRunning());
        QTRY_COMPARE(ControllerList().size(), 2);
        // Turned off after the lists are loaded so the burst only writes log lines and no pop-up
        // frames.
        Options().ShowUserPicture = false;

        // Four frames go out in one send, so the client must split one read into several frames
        // and keep their order.
        QByteArray burst;
        burst += source1(7, 2, card(1, 555, 1, "Иван Петров", 1));
        burst += source1(7, 2, card(9, 999, 16, "", 3) + "," + card(2, 777, 2, "Мария Колева", 5, 0));
        burst += source1(8, 2, card(2, 777, 254, "Мария Колева", 2));
        burst += source1(8, 2, card(4, 444, 18, "", 1));
        server.send(burst);
        // Lines expected per card state as traced below: state 1 passed, state 16 unknown with its
        // card ID, state 2 passed, 254 anti-passback, 18 missing from the database. Reader 5 on
        // controller 7 and every reader on controller 8 show empty brackets because only readers 1
        // and 3 of controller 7 have descriptions.
        const QString known1 = "Контролер: 10.0.0.7 (Вход) - засечена карта на четец 1 (Бариера), потребител: Иван Петров, картата пропусната";
        const QString unknown = "Контролер: 10.0.0.7 (Вход) - засечена карта с ID 999 на четец 3 (Гараж), потребител: НЕИЗВЕСТЕН";
        const QString known2 = "Контролер: 10.0.0.7 (Вход) - засечена карта на четец 5 (), потребител: Мария Колева, картата пропусната";
        const QString apb = "Контролер: 10.0.0.8 (Склад) - засечена карта на четец 2 (), потребител: Мария Колева, картата спряна по Antipass-back!";
        const QString missing = "Контролер: 10.0.0.8 (Склад) - засечена карта с ID 444 на четец 1 (), потребител: ЛИПСВА В БД!";
        QTRY_COMPARE(bare(w.logPage(0)).filter("засечена"), (QStringList{known1, unknown, known2, apb, missing}));
        // Page 1 gets only the two let-through cards; page 2 gets the unknown, anti-passback and
        // missing ones, as the next checks show.
        QCOMPARE(bare(w.logPage(1)).filter("засечена"), (QStringList{known1, known2}));
        // The first state from controller 8 also puts a connection line on page 1.
        QVERIFY(bare(w.logPage(1)).contains("Връзка с контролер: 10.0.0.8 (Склад) осъществена"));
        QCOMPARE(bare(w.logPage(2)), (QStringList{unknown, apb, missing}));
        // Page 0 carries the stamp and "> "; the pages of a level the stamp in brackets.
        QVERIFY(QRegularExpression(R"(^\d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d> Контролер)").match(texts(w.logPage(0)).last()).hasMatch());
        QVERIFY(QRegularExpression(R"(^\[\d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d\] Контролер)").match(w.logPage(1)->text(0)).hasMatch());
        // Let-through cards set the presence of their holders.
        QCOMPARE(UserList().at(0)->DIRECTION(), quint8(1));
        QCOMPARE(UserList().at(1)->DIRECTION(), quint8(0));
        // Status field 5 shows the message queue count, which drops back to 0 once every entry is
        // consumed.
        QTRY_COMPARE(w.statusText(5), QString("Message queue count: 0"));
    }

    void serverGoneAndBackInStatusBarAndLog()
    {
        // The fake clock lets the test move time on before each manual call to tmrCheckTimer.
        FakeClock clock;
        FakeServer server;
        server.setDefaultReplies({FakeServer::Reply::answer({})});
        ClientThread = new TClientThread(server.address(), server.port());
        // A request before the window exists opens the link, so the window starts with the link
        // already up.
        ClientThread->GetLogStatus(0); // connect before the window, as sign-in does
        QVERIFY(server.waitForRequests(1));
        QTRY_VERIFY(LinkStatus().connected());
        TfrmMain w;
        w.show();
        // Status field 3 shows the link state as a number: 1 linked, 2 down, and 3 while a session
        // is being confirmed, as the next test shows.
        QCOMPARE(w.statusText(3), QString("1"));
        QVERIFY(w.statusHint(3).endsWith(" - връзка осъществена"));
        QTRY_COMPARE(w.statusText(2), QString("Сървър 1.0.0.0"));
        QCOMPARE(w.statusHint(2), QString("Сървър 1.0.0.0 - връзка осъществена"));

        // Stop listening first so the reconnect attempt below is refused rather than accepted.
        server.stopListening();
        server.dropConnection();
        QTRY_COMPARE(w.statusText(3), QString("2"));
        QVERIFY(w.statusHint(3).endsWith(" - няма връзка"));
        clock.advance(1500);
        ClientThread->tmrCheckTimer(); // the reconnect is refused
        QTRY_VERIFY(bare(w.logPage(3)).contains("Невъзможно свързване със сървър"));
        // A refused reconnect logs an error on page 3 but leaves the state at 2.
        QCOMPARE(w.statusText(3), QString("2"));

        QVERIFY(server.resumeListening());
        clock.advance(1500);
        ClientThread->tmrCheckTimer();
        QTRY_COMPARE(w.statusText(3), QString("1"));
        QVERIFY(w.statusHint(3).endsWith(" - връзка осъществена"));
    }

    // After a reconnect while signed in, the session is confirmed before anything
    // else; until its answer the status bar says so, and the log shows the gap.
    void reconnectConfirmsTheSessionFirst()
    {
        FakeClock clock;
        FakeServer server;
        server.setDefaultReplies({FakeServer::Reply::answer({})});
        // Unanswered, so the window stays in the confirming state until the test replies by hand.
        server.on("check_for_update", {}); // answered by hand below
        ClientThread = new TClientThread(server.address(), server.port());
        ClientThread->GetLogStatus(0); // connected before the sign-in
        QVERIFY(server.waitForRequests(1));
        // With a session set, the link counts as signed in, which is what makes the reconnect
        // confirm the session first.
        LinkStatus().setSession(QStringLiteral("S-1")); // signed in
        TfrmMain w;
        w.show();
        QTRY_COMPARE(w.statusText(3), QString("1"));

        server.dropConnection();
        QTRY_COMPARE(w.statusText(3), QString("2"));
        const QString lost = ResStr(Rs::LinkLost);
        // The link loss is logged once on page 3; the final check shows it is not logged again
        // after the reconnect.
        QTRY_COMPARE(bare(w.logPage(3)).count(lost), 1);
        // This request, made while the link is down, must be sent after the session check, not
        // before it.
        ClientThread->GetScheduleList(0); // asked while the link is down
        // Cleared so that request indexes 0 and 1 are the first two sent after the reconnect.
        server.clearRequests();
        clock.advance(1500);
        ClientThread->tmrCheckTimer();
        QVERIFY(server.waitForRequests(2));
        QCOMPARE(server.requestUid(0), QString("check_for_update"));
        QCOMPARE(server.requestUid(1), QString("getschedulelist"));
        QTRY_COMPARE(w.statusText(3), QString("3"));
        QVERIFY(w.statusHint(3).endsWith(ResStr(Rs::StateConfirming)));
        QCOMPARE(bare(w.logPage(4)).count(ResStr(Rs::SessionConfirming)), 1);

        // Answering the check ends the confirmation; the state returns to 1 and page 1 notes that
        // live events resumed.
        server.send(FakeServer::frame({.uid = "check_for_update"}, {R"({"VERSION":"","PORT":8082})"}));
        QTRY_COMPARE(w.statusText(3), QString("1"));
        QVERIFY(w.statusHint(3).endsWith(ResStr(Rs::StateLinked)));
        // Keeps the text before %1, so the filter matches whatever value the message inserts.
        const QString resumed = ResStr(Rs::LiveEventsResumed).section(QLatin1String("%1"), 0, 0);
        QTRY_COMPARE(bare(w.logPage(1)).filter(resumed).size(), 1);
        QCOMPARE(bare(w.logPage(3)).count(lost), 1);
    }

    // --- The consumer ----------------------------------------------------------------

    void stateLineNotLostBehindOtherEntries()
    {
        TfrmMain w;
        loadLists(w);
        // Controller 7 goes off-line, then comes back with events; a user change
        // follows each state in the queue.
        dispatch(source1(7, 0, ""));
        dispatch(answerFrame("uid_broadcast", 0,
                             R"({"SOURCE":2,"BROADCAST_ID":1},{},{"ID":3,"FIRST_NAME":"Нов","LAST_NAME":"Човек","MANDATORY_INFO":"nov"})", 1));
        dispatch(source1(7, 2, card(1, 555, 1, "Иван Петров"), 12));
        dispatch(answerFrame("uid_broadcast", 0,
                             R"({"SOURCE":2,"BROADCAST_ID":3},{},{"ID":2})", 1));
        QTRY_COMPARE(MessageQueueList().size(), 0);
        QStringList lines = bare(w.logPage(0));
        // Keeps only the lines after the user-list line written by loadLists.
        lines = lines.mid(lines.indexOf("Данни за потребители заредени") + 1);
        // Controller 7's return with 12 logs produces the card line first, then the connection
        // line, then the sync line with the log count. User 3 has no SUR_NAME, hence the double
        // space.
        QCOMPARE(lines, (QStringList{
                            "Няма връзка с контролер 10.0.0.7:4370 (Вход)",
                            "Добавен потребител Нов  Човек (nov)",
                            "Контролер: 10.0.0.7 (Вход) - засечена карта на четец 1 (Бариера), потребител: Иван Петров, картата пропусната",
                            "Връзка с контролер: 10.0.0.7 (Вход) осъществена",
                            "Синхронизация с контролер 10.0.0.7 (Вход) - завършена, добавени 12 нови събития",
                            "Премахнат потребител Мария  Колева (maria)"}));
        // The last RESULT seen, 2, is kept as the controller's online state.
        QCOMPARE(ControllerList().at(0)->LastOnline(), quint8(2));
        // Users 1 and 2 plus 3 minus 2 leave two users, with user 3 at index 1.
        QCOMPARE(UserList().size(), 2);
        QCOMPARE(FindUserIndex(3), 1);
    }

    void burstDrainsInStepsAndKeepsOrder()
    {
        TfrmMain w;
        // Raised so that none of the 3000 lines are dropped by the line limit.
        w.setMaxLogLines(100000);
        loadLists(w);
        Options().ShowUserPicture = false;
        const int n = 3000;
        for (int i = 0; i < n; ++i)
            dispatch(source1(7 + i % 2, 2, card(0, 1000 + i, 16, "")));
        // Entries are still queued right after the synchronous dispatches, so the queue drains
        // later from the event loop, not inside DispatchFrame.
        QVERIFY(MessageQueueList().size() > 0);
        QTRY_COMPARE(MessageQueueList().size(), 0);
        const QStringList lines = bare(w.logPage(2));
        QCOMPARE(lines.size(), n);
        for (int i = 0; i < n; ++i) {
            const QString expected = QStringLiteral("Контролер: 10.0.0.%1 (%2) - засечена карта с ID %3 ")
                                         .arg(7 + i % 2).arg(i % 2 ? "Склад" : "Вход").arg(1000 + i);
            QVERIFY2(lines[i].startsWith(expected), qPrintable(lines[i]));
        }
        QCOMPARE(w.statusText(5), QString("Message queue count: 0"));
    }

    // Lines of a backlog wait in the pages between refreshes: a line the window
    // logs meanwhile, and every later event, still land in order.
    void refreshesCoalesceWithoutLosingLines()
    {
        TfrmMain w;
        w.setMaxLogLines(100000);
        loadLists(w);
        Options().ShowUserPicture = false;
        auto unknown = [](int i) {
            return QStringLiteral("Контролер: 10.0.0.7 (Вход) - засечена карта с ID %1 ").arg(5000 + i);
        };
        const int n = 20000;
        for (int i = 0; i < n; ++i)
            dispatch(source1(7, 2, card(0, 5000 + i, 16, "")));
        // Once the first lines are shown, the window logs a line of its own
        // and three more events come, while the backlog still drains.
        qsizetype waiting = -1;
        // The shared connection lets the slot disconnect itself, so it runs on the first row
        // insert only.
        auto once = std::make_shared<QMetaObject::Connection>();
        *once = connect(w.logPage(2), &QAbstractItemModel::rowsInserted, this, [&, once] {
            disconnect(*once);
            // A zero-time single shot moves the work out of the rowsInserted signal into the next
            // pass of the event loop.
            QTimer::singleShot(0, this, [&] {
                // A non-zero size here proves the backlog was still draining when the window's own
                // line and the three new events came in.
                waiting = MessageQueueList().size();
                w.Log(QStringLiteral("между"), 2);
                for (int i = n; i < n + 3; ++i)
                    dispatch(source1(7, 2, card(0, 5000 + i, 16, "")));
            });
        });
        QTRY_VERIFY(waiting >= 0);
        QTRY_COMPARE(MessageQueueList().size(), 0);
        QVERIFY(waiting > 0);
        const QStringList lines = bare(w.logPage(2));
        // n backlog lines, the window's own line and three later events give n + 4 rows.
        QCOMPARE(lines.size(), n + 4);
        const qsizetype between = lines.indexOf(QStringLiteral("между"));
        QVERIFY(between > 0 && between < n);
        int next = 0;
        // Every row other than the window's own line must hold card IDs 5000, 5001, ... in order
        // with none missing.
        for (qsizetype row = 0; row < lines.size(); ++row) {
            if (row == between)
                continue;
            QVERIFY2(lines[row].startsWith(unknown(next)), qPrintable(lines[row]));
            ++next;
        }
    }

    // A page that was hidden while its lines came shows the newest one when
    // it is brought up (hidden pages are not scrolled as lines arrive).
    void hiddenPageShowsItsNewestLineWhenShown()
    {
        TfrmMain w;
        w.resize(1000, 700);
        w.show();
        // Waits until the window is really on screen so the views have sizes and scroll bars.
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        auto* tabs = child<QTabWidget>(&w, "PC");
        // Page 0 is current while lines go to page 2, so page 2 is hidden as they arrive.
        tabs->setCurrentIndex(0);
        for (int i = 0; i < 300; ++i)
            w.Log(QStringLiteral("ред %1").arg(i), 2);
        QCoreApplication::processEvents();
        tabs->setCurrentIndex(2);
        // This table view shows page 2, the tab chosen just above.
        auto* page = child<QTableView>(&w, "RichEdit3");
        QTRY_VERIFY(page->verticalScrollBar()->maximum() > 0);
        QTRY_COMPARE(page->verticalScrollBar()->value(), page->verticalScrollBar()->maximum());
    }

    // The receive indicator stays lit through a run of reads rather than
    // blinking with each, and goes out once they stop.
    // The receive indicator: lit through steady reads, out a while after the
    // last, never changed twice within one refresh.
    void receiveIndicator_data()
    {
        // Inputs and expected output of receiveLed: -1 stands for never (no read, nothing shown)
        // and, in recheck, for no later recheck. E.g. "just after a read": 10 ms since the read
        // keeps the light on and asks for a recheck after hold - 10 ms, when the hold ends; at
        // exactly hold ms since the read it goes out.
        QTest::addColumn<bool>("receiving");
        QTest::addColumn<qint64>("sinceRead");
        QTest::addColumn<qint64>("sinceShown");
        QTest::addColumn<int>("shown");
        QTest::addColumn<int>("led");
        QTest::addColumn<qint64>("recheck");
        const qint64 hold = TfrmMain::kReceiveHoldMs;
        const qint64 refresh = TfrmMain::kViewRefreshMs;
        QTest::newRow("never read") << false << qint64(-1) << qint64(-1) << -1 << 0 << qint64(-1);
        QTest::newRow("first read") << true << qint64(0) << qint64(-1) << -1 << 1 << qint64(-1);
        QTest::newRow("read going on") << true << qint64(0) << refresh << 1 << 1 << qint64(-1);
        QTest::newRow("just after a read") << false << qint64(10) << refresh << 1 << 1 << hold - 10;
        QTest::newRow("end of the hold") << false << hold - 1 << refresh << 1 << 1 << qint64(1);
        QTest::newRow("hold over") << false << hold << refresh << 1 << 0 << qint64(-1);
        // The light went out 30 ms ago, so a new read doesn't light it yet; the recheck falls at
        // refresh - 30 ms, when a full refresh has passed since the last change.
        QTest::newRow("read soon after going out") << true << qint64(0) << qint64(30) << 0 << 0 << refresh - 30;
        // The hold is over but the light was lit only 99 ms ago, so it stays on; the expected
        // recheck here is 1 ms.
        QTest::newRow("going out soon after lit") << false << hold << qint64(99) << 1 << 1 << qint64(1);
        QTest::newRow("out, refresh over") << false << hold + 5 << refresh << 1 << 0 << qint64(-1);
    }

    void receiveIndicator()
    {
        QFETCH(bool, receiving);
        QFETCH(qint64, sinceRead);
        QFETCH(qint64, sinceShown);
        QFETCH(int, shown);
        QFETCH(int, led);
        QFETCH(qint64, recheck);
        // receiveLed is static and takes all times as arguments, so each row is checked without a
        // window or a clock.
        const auto got = TfrmMain::receiveLed(receiving, sinceRead, sinceShown, shown);
        QCOMPARE(got.led, led);
        QCOMPARE(got.recheckMs, recheck);
    }

    // Through the window: a read lights it, and it goes out after the hold.
    void receiveIndicatorGoesOutAfterReads()
    {
        // Status field 4 shows the receive light as 0 or 1, driven by the link status's receiving
        // flag.
        TfrmMain w;
        w.show();
        LinkStatus().setReceiving(true);
        QTRY_COMPARE(w.statusText(4), QString("1"));
        LinkStatus().setReceiving(false);
        QTRY_COMPARE(w.statusText(4), QString("0"));
    }

    // --- Notices ------------------------------------------------------------------------

    void noticesCarryTheirValues()
    {
        TfrmMain w;
        // The total shown is one less than the value posted: 1 gives 0 cards and 5 gives 4.
        post(w, "rfidcardupload_7", 0, {1, {}});
        post(w, "rfidcardupload_8", 0, {5, {}});
        QCOMPARE(bare(w.logPage(0)).mid(bare(w.logPage(0)).size() - 4),
                 (QStringList{"Процесът на зареждане на карти в контролера приключи", "Общо заредени карти: 0",
                              "Процесът на зареждане на карти в контролера приключи", "Общо заредени карти: 4"}));
        // Only one of the two upload results also adds a line to page 3.
        QCOMPARE(w.logPage(3)->size(), 1); // the 0 is an error
        QVERIFY(w.UploadFinished);

        // Errors of the window's own requests are logged only.
        post(w, "getschedulelist", 6);
        post(w, "db_backup", 4);
        post(w, "some_result", 12);
        QCOMPARE(bare(w.logPage(3)).mid(1), (QStringList{"Timeout на команда. Моля, опитайте отново",
                                                          "Операцията не е налична в тази версия на сървъра",
                                                          "some_result"}));
        QVERIFY(MessageBox::history().isEmpty());
    }

    void newVersionAnnouncement()
    {
        // Set before the window is built; an announcement of this same version must not show the
        // panel.
        DM->AppVersion = QStringLiteral("2.0.0.0");
        TfrmMain w;
        w.show();
        int opened = 0;
        // The hook counts calls, so the test can see the update window opened only once.
        TfrmMain::OpenUpdateWindow = [&] { ++opened; };
        // The running version itself is no news.
        post(w, "check_for_update", 0, {1, QString("2.0.0.0")});
        QVERIFY(!child<QWidget>(&w, "pNewVersion")->isVisible());
        QCOMPARE(opened, 0);
        post(w, "check_for_update", 0, {1, QString("2.0.0.1")});
        QVERIFY(child<QWidget>(&w, "pNewVersion")->isVisible());
        QCOMPARE(child<QLabel>(&w, "lblNewVersion")->text(), QString("Налична нова версия: 2.0.0.1"));
        QVERIFY(w.tmrNewVersion.isActive());
        // A repeat of a version already shown keeps the panel up without opening the window again.
        post(w, "check_for_update", 0, {1, QString("2.0.0.1")});
        QCOMPARE(opened, 1); // still shown: not opened again
        const QColor before = child<QLabel>(&w, "lblNewVersion")->palette().color(QPalette::WindowText);
        // A tick of the blink timer changes the label's text colour.
        w.tmrNewVersionTimer();
        QVERIFY(child<QLabel>(&w, "lblNewVersion")->palette().color(QPalette::WindowText) != before);
        // A result with value 0 hides the panel and stops the blink timer.
        post(w, "check_for_update", 0, {0, {}});
        QVERIFY(!child<QWidget>(&w, "pNewVersion")->isVisible());
        QVERIFY(!w.tmrNewVersion.isActive());
    }

    void customerVariant_data()
    {
        // Which buttons each customer variant reveals: 1 mass operations, 11 the details checkbox,
        // 19 payroll import, 0 none.
        QTest::addColumn<int>("variant");
        QTest::addColumn<bool>("mass");
        QTest::addColumn<bool>("details");
        QTest::addColumn<bool>("payroll");
        QTest::newRow("0") << 0 << false << false << false;
        QTest::newRow("1") << 1 << true << false << false;
        QTest::newRow("11") << 11 << false << true << false;
        QTest::newRow("19") << 19 << false << false << true;
    }
    void customerVariant()
    {
        QFETCH(int, variant);
        QFETCH(bool, mass);
        QFETCH(bool, details);
        QFETCH(bool, payroll);
        TfrmMain w;
        w.show();
        post(w, "getcustomclient", 0, {1, variant});
        // isHidden checks whether the widget itself was hidden, independent of its parents being
        // visible.
        QCOMPARE(!child<QWidget>(&w, "btnMassOperations")->isHidden(), mass);
        QCOMPARE(!child<QCheckBox>(&w, "cbDetails")->isHidden(), details);
        QCOMPARE(!child<QWidget>(&w, "btnImportTRZ")->isHidden(), payroll);
        QCOMPARE(ClientVariant, variant);
        QCOMPARE(ClientVariantFlags, ClientVariantFlagsOf(variant));
        // Log querying is switched on only for the variant 1 row, and the button follows that
        // value.
        post(w, "getlogstatus", 0, {1, variant == 1 ? 1 : 0});
        QCOMPARE(!child<QWidget>(&w, "btnQueryLogs")->isHidden(), variant == 1);
    }

    void captionSuffixOnce()
    {
        // Written before the window is built, since the constructor reads this file; its two
        // values become the two parts of the caption suffix.
        QFile f(DM->PercentagesFileName());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("150\n100\n");
        f.close();
        TfrmMain w;
        const QString suffix = "          Извънреден труд: 150%          Раб. в почивен ден: 100%";
        QCOMPARE(w.windowTitle(), w.OriginalCaption + suffix);
        QVERIFY(w.OriginalCaption.startsWith("Varnholt Control, client ver. "));
        // Applying again must rebuild from OriginalCaption and not add the suffix a second time.
        w.ApplyPercentagesCaption();
        QCOMPARE(w.windowTitle(), w.OriginalCaption + suffix);
    }

    // --- Log, pop-up, details -------------------------------------------------------------

    void logPagesClearAndSave()
    {
        TfrmMain w;
        const auto testers = testModels(w);
        w.setMaxLogLines(100);
        // Levels 1 to 4 each reach their own page, and all reach page 0, including 255, which has
        // no page of its own.
        for (int level : {0, 1, 2, 3, 4, 255})
            w.Log(QString("line %1 {\"PASSWORD\":\"s3cret\"}").arg(level), level);
        // An empty line adds nothing to any page.
        w.Log(QString(), 3); // nothing
        for (int p = 1; p <= 4; ++p)
            QCOMPARE(bare(w.logPage(p)).filter("line ").size(), 1);
        // The password value is masked before the line is stored, so the secret is absent from the
        // pages and from saved files.
        QVERIFY(bare(w.logPage(0)).contains("line 255 {\"PASSWORD\":\"******\"}"));
        QVERIFY(!texts(w.logPage(0)).join('\n').contains("s3cret"));

        const QString rtf = m_dir->filePath("log.rtf");
        // The dialog returns this name next; page 0 is saved as RTF.
        FileDialog::setNextFileName(rtf);
        child<QTabWidget>(&w, "PC")->setCurrentIndex(0);
        QTest::mouseClick(child<QPushButton>(&w, "btnSave"), Qt::LeftButton);
        QFile saved(rtf);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        const QByteArray bytes = saved.readAll();
        QVERIFY(bytes.startsWith("{\\rtf1") && bytes.contains("******") && !bytes.contains("s3cret"));
        // A name without an extension gets .txt added when page 3 is saved, and lines end with
        // CRLF.
        const QString txt = m_dir->filePath("errors");
        FileDialog::setNextFileName(txt);
        child<QTabWidget>(&w, "PC")->setCurrentIndex(3);
        QTest::mouseClick(child<QPushButton>(&w, "btnSave"), Qt::LeftButton);
        QFile plain(txt + ".txt");
        QVERIFY(plain.open(QIODevice::ReadOnly));
        QVERIFY(plain.readAll().endsWith("line 3 {\"PASSWORD\":\"******\"}\r\n"));

        // Clearing on page 0 leaves page 4; on page 4 clears page 4.
        child<QTabWidget>(&w, "PC")->setCurrentIndex(0);
        QTest::mouseClick(child<QPushButton>(&w, "btnClear"), Qt::LeftButton);
        for (int p = 0; p <= 3; ++p)
            QCOMPARE(w.logPage(p)->size(), 0);
        QVERIFY(w.logPage(4)->size() > 0);
        child<QTabWidget>(&w, "PC")->setCurrentIndex(4);
        QTest::mouseClick(child<QPushButton>(&w, "btnClear"), Qt::LeftButton);
        QCOMPARE(w.logPage(4)->size(), 0);

        // 130 lines into a page that holds 100 drop the oldest 30, so the first row left ends in
        // 30.
        for (int i = 0; i < 130; ++i)
            w.Log(QString::number(i), 1);
        QCOMPARE(w.logPage(1)->size(), 100);
        QVERIFY(w.logPage(1)->text(0).endsWith("] 30"));
    }

    void cardPopUpFramesCloseOnTheirOwn()
    {
        TfrmMain w;
        loadLists(w);
        // Two reads in the same step (the same millisecond): two frames.
        dispatch(source1(7, 2, card(1, 555, 1, "Иван Петров") + "," + card(2, 777, 32, "Мария Колева")));
        QTRY_VERIFY(w.userPicture() && w.userPicture()->frames().size() == 2);
        TfrmUserPicture* pic = w.userPicture();
        QCOMPARE(pic->windowTitle(), QString("Съобщение"));
        TframeUsersPIC* first = pic->frames()[0];
        TframeUsersPIC* second = pic->frames()[1];
        QVERIFY(first->fFrameID != second->fFrameID);
        // Each frame starts its close count at 9, as its label shows.
        QCOMPARE(first->fCounter, 9u);
        QCOMPARE(child<QLabel>(first, "lblClose")->text(), QString("Изход след 9"));
        QCOMPARE(child<QLabel>(first, "lblError")->text(), QString("ВХОД"));
        QCOMPARE(child<QLabel>(first, "lblFirstName")->text(), QString("Иван"));
        QCOMPARE(child<QLabel>(first, "lblRegNumber")->text(), QString("CA1234AB"));
        QCOMPARE(child<QLabel>(second, "lblError")->text(), QString("ИЗТЕКЪЛ АБОНАМЕНТ"));
        QVERIFY(child<QLabel>(second, "lblRegNumber")->isHidden());
        // The pop-up is as wide as its frames plus 2, here 2 frames.
        QCOMPARE(pic->width(), 2 * TframeUsersPIC::kFrameWidth + 2);
        // Nine timer ticks count the first frame down to zero, which closes it and shrinks the
        // pop-up to one frame.
        for (int i = 0; i < 9; ++i)
            first->tmrCloseTimer();
        QTRY_COMPARE(pic->frames().size(), 1);
        QCOMPARE(pic->frames()[0], second);
        QCOMPARE(pic->width(), TframeUsersPIC::kFrameWidth + 2);
        // Escape closes the whole pop-up, and the window's pointer to it becomes null.
        QTest::keyClick(pic, Qt::Key_Escape);
        QTRY_VERIFY(!w.userPicture());

        // A user the list does not know: the line, no frame.
        dispatch(source1(7, 2, card(42, 4242, 1, "Външен")));
        QTRY_COMPARE(MessageQueueList().size(), 0);
        QVERIFY(!w.userPicture());
    }

    void detailsListOfVariant11()
    {
        TfrmMain w;
        w.show();
        loadLists(w);
        Options().ShowUserPicture = false;
        dispatch(source1(7, 2, card(1, 555, 1, "Иван Петров")));
        QTRY_COMPARE(MessageQueueList().size(), 0);
        // In variant 0 a let-through card adds no details row.
        QCOMPARE(w.detailsLog()->size(), 0); // only in variant 11

        post(w, "getcustomclient", 0, {1, 11});
        child<QCheckBox>(&w, "cbDetails")->setChecked(true);
        QVERIFY(child<QWidget>(&w, "pDetailLog")->isVisible());
        child<QCheckBox>(&w, "cbSound")->setChecked(true);
        dispatch(source1(7, 2, card(1, 555, 1, "Иван Петров") + "," + card(9, 999, 16, "", 3)));
        // Two cards give two rows; row 0 holds the card listed last in the frame.
        QTRY_COMPARE(w.detailsLog()->size(), 2);
        const auto& unknown = w.detailsLog()->row(0);
        QCOMPARE(unknown.action, QString("НЕИЗВЕСТЕН"));
        // An unknown card gets colour 255, a single-space name, and the controller description
        // with the reader description as its device.
        QCOMPARE(unknown.colour, 255u);
        QCOMPARE(unknown.name, QString(" "));
        QCOMPARE(unknown.device, QString("Вход (Гараж)"));
        const auto& entry = w.detailsLog()->row(1);
        QCOMPARE(entry.action, QString("Вход"));
        QCOMPARE(entry.name, QString("Иван Петров Иванов (ivan)"));
        QCOMPARE(entry.card, 555u);
        QCOMPARE(child<QLabel>(&w, "lblPlateIn")->text(), QString("CA1234AB"));
        // Two cards in one frame record a single sound.
        QCOMPARE(m_shell->sounds, QStringList{"SystemAsterisk"});
        // The card and colour columns stay in the model but are hidden in the view.
        QVERIFY(child<QTableView>(&w, "lvDetailsLog")->isColumnHidden(TDetailsLogModel::colCard));
        QVERIFY(child<QTableView>(&w, "lvDetailsLog")->isColumnHidden(TDetailsLogModel::colColour));
        // The close button also unchecks the checkbox and hides the panel.
        QTest::mouseClick(child<QAbstractButton>(&w, "btnCloseDetails"), Qt::LeftButton);
        QVERIFY(!child<QCheckBox>(&w, "cbDetails")->isChecked());
        QVERIFY(!child<QWidget>(&w, "pDetailLog")->isVisible());
    }

    void invalidCredentialRestartsOnce()
    {
        TfrmMain w;
        // The prepared dialog answer is used by the invalid-credential handling below.
        MessageBox::setNextAnswer(true);
        // Errors 9 and 10 both end the session, but the restart runs only once for the two.
        dispatch(R"([{"VER":"1","UID":"userlist","ERROR":9}])");
        dispatch(R"([{"VER":"1","UID":"userlist","ERROR":10}])");
        // The session end runs from the event loop, once for both reports.
        QTRY_COMPARE(m_shell->restarts, 1);
        QVERIFY(w.fIsRestarting);
        // The ping timer is stopped once the restart begins.
        QVERIFY(!w.tmrPingServer.isActive());
    }
};

// Creates the application object that the windows need and runs every private slot of tst_frmMain
// as a test.
QTEST_MAIN(tst_frmMain)
#include "tst_frmMain.moc"
