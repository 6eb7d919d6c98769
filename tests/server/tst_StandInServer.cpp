// End-to-end tests of the stand-in server, driven through the client's real
// link (request operations, framing, dispatcher, record readers) and through a
// bare second client.
#include "Database.h"
#include "app/Globals.h"
#include "Passwords.h"
#include "RawClient.h"
#include "Server.h"
#include "Simulator.h"
#include "link/ClientThread.h"
#include "link/Dispatch.h"
#include "link/LinkStatus.h"
#include "model/Controller.h"
#include "model/ControllerDigitalInputs.h"
#include "model/LoginUser.h"
#include "model/MessageQueue.h"
#include "link/Dispatch.h"
#include "model/User.h"
#include "model/UserList.h"
#include "support/Recorders.h"

#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSet>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

// The first start with demoUsers set to 40 makes this many users, so a user added later gets ID
// 41.
constexpr int kDemoUsers = 40;
// The number of controllers the demo data holds and the controller list must return.
constexpr int kDemoControllers = 6;
const QString kAdminPassword = QStringLiteral("tajna-1234");

// A server on a free port with its data in a temporary folder. The first start
// makes the demo data; with an administrator password it is used there (and
// set again at every later start).
struct ServerFixture {
    // Keeps the data across stop and start, so a restart opens the same store.
    QTemporaryDir dir;
    std::unique_ptr<TStandInServer> server;
    quint16 port = 0;
    QString adminPassword = kAdminPassword;
    // Filled from newPasswords on the start that makes the demo data; a later start reports no new
    // passwords, so it stays as it was.
    QString operatorPassword;
    // When fakeClock is set before start, the server reads its time from fakeNow, which a test
    // moves forward by hand in the same unit as sessionIdleMs.
    qint64 fakeNow = 0;
    bool fakeClock = false;

    bool start()
    {
        TServerConfig c;
        c.dataDir = dir.path();
        c.port = port; // 0 the first time; the same port after a restart
        c.demoUsers = kDemoUsers;
        // A session left idle longer than 60 s expires; idleSessionExpires steps the clock to just
        // past this.
        c.sessionIdleMs = 60000;
        c.adminPassword = adminPassword;
        server = std::make_unique<TStandInServer>(c);
        QString error;
        if (!server->start(&error)) {
            qWarning() << error;
            return false;
        }
        if (fakeClock)
            server->setClock([this] { return fakeNow; });
        // Kept so the next start binds the same port and the link's reconnect finds the server
        // there.
        port = server->port();
        // newPasswords gives (name, password) pairs made at this start; only the operator's is
        // kept.
        for (const auto& [name, pw] : server->newPasswords())
            if (name == QLatin1String("operator"))
                operatorPassword = pw;
        return true;
    }
    // Destroying the server closes its connections; the data stays in dir for the next start.
    void stop() { server.reset(); }
};

// The client's real link, with a window that records its notices.
struct LinkSide {
    ResultRecorder window;
    std::unique_ptr<TClientThread> link;

    // Connects to localhost at the server's port with a 20 s timeout and makes this link the
    // global ClientThread, which the destructor clears so it never points at a destroyed link.
    explicit LinkSide(quint16 port)
        : link(std::make_unique<TClientThread>(QStringLiteral("127.0.0.1"), port))
    {
        TLinkStamp stamp;
        stamp.version = QStringLiteral("1.0.0.1");
        stamp.timeoutMs = 20000;
        link->setStamp(stamp);
        ClientThread = link.get();
    }
    ~LinkSide() { ClientThread = nullptr; }
    // The window's handle goes with each request, so the notices come back to this window's
    // recorder.
    quint32 h() const { return window.handle(); }

    // True once the window has recorded a notice of that name with that code; a refusal is awaited
    // the same way by passing its code, e.g. 9.
    bool notice(const QString& name, int code = 0, int timeoutMs = 10000)
    {
        return QTest::qWaitFor(
            [&] { return window.results.contains(ResultRecorder::Result{name, code}); }, timeoutMs);
    }
    bool signIn(const QString& name, const QString& password)
    {
        // Clearing first keeps an older "l0g1n" notice from counting; a refused sign-in gets a
        // notice with another code, so the wait runs its full 10 s and returns false.
        window.results.clear();
        link->Login(h(), name, password);
        return notice(QStringLiteral("l0g1n")) && !LinkStatus().session().isEmpty();
    }
};

// The client's model lists are process-wide; emptying them before and after each test keeps one
// test's records out of another's counts.
void resetClientState()
{
    LinkStatus().reset();
    UserList().clear();
    FilteredUserList().clear();
    ControllerList().clear();
    LoginUserList().clear();
    MessageQueueList().clear();
    SingleUser().reset();
}

// A new user (ID_EDIT 0) in department 2 whose screen name is "first last", the value
// check_user_exists later looks for.
QByteArray userQuery(const QString& first, const QString& last, qint64 card)
{
    TJsonWriter w;
    w.beginObject()
        .field("FOR_GROUP", 0)
        .field("FIRST_NAME", first)
        .field("SUR_NAME", "")
        .field("LAST_NAME", last)
        .field("MANDATORY_INFO", first + QLatin1Char(' ') + last)
        .field("CARD", card)
        .field("ID_EDIT", 0)
        .field("ID_DEPARTMENT", 2)
        .endObject();
    return w.take();
}

// One id under the given key; BROADCAST_ID is written only for a nonzero action, so action 0
// leaves it out.
QByteArray idQuery(const char* key, qint64 id, int action = 0)
{
    TJsonWriter w;
    w.beginObject().field(key, id);
    if (action)
        w.field("BROADCAST_ID", action);
    w.endObject();
    return w.take();
}

} // namespace

// Most tests make their own ServerFixture and so start from new demo data in their own folder;
// only the rows of badInput share one server.
class tst_StandInServer : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void signInAndStartUpRequests();
    void operatorListAndStorageKeepNoPasswords();
    void userAddedByTheLinkReachesTheOtherClient();
    void userAddedElsewhereReachesTheLink();
    void userDeletedIsAnnouncedWithItsNames();
    void restartKeepsDataAndAsksForANewSignIn();
    void sessionSurvivesARestart();
    void lostSessionEndsAtTheReconnect();
    void onlyTheTokenBindsASession();
    void badInput_data();
    void badInput();
    void randomBytesDoNotStopTheServer();
    void idleSessionExpires();
    void rightsAreCheckedByTheServer();
    void simulatedEventsReachTheLink();
    void inputListShowsThePushedInputs();
    void highRatesArriveCompleteAndAreStored();
    void rateTexts_data();
    void rateTexts();
    void cleanupTestCase() { m_shared.reset(); }

private:
    std::unique_ptr<ServerFixture> m_shared; // one server for the rows of badInput
};

void tst_StandInServer::initTestCase()
{
    // Done once, before any link is made.
    RegisterRecordReaders();
}

void tst_StandInServer::init()
{
    resetClientState();
}

void tst_StandInServer::cleanup()
{
    resetClientState();
}

void tst_StandInServer::signInAndStartUpRequests()
{
    ServerFixture f;
    QVERIFY(f.start());
    LinkSide a(f.port);

    // The operator list is answered before any sign-in: two operators, "admin" first with an
    // access string of 35 ones.
    QVERIFY(a.link->GetAdmins(a.h(), 0));
    QVERIFY(a.notice(QStringLiteral("login")));
    QCOMPARE(LoginUserList().size(), 2);
    QCOMPARE(LoginUserList().at(0)->UserName(), QStringLiteral("admin"));
    QCOMPARE(LoginUserList().at(0)->AccessLvl(), QString(35, QLatin1Char('1')));

    // A wrong password ends without a session and leaves an error text in LinkStatus.
    QVERIFY(!a.signIn(QStringLiteral("admin"), QStringLiteral("wrong")));
    QVERIFY(!LinkStatus().loginError().isEmpty());
    QVERIFY(a.signIn(QStringLiteral("admin"), kAdminPassword));

    // What the main window asks for at start-up, each answered to it.
    a.window.results.clear();
    QVERIFY(a.link->GetLogStatus(a.h()));
    QVERIFY(a.link->GetCustomClient(a.h()));
    QVERIFY(a.link->GetScheduleList(a.h()));
    QVERIFY(a.link->WorkstationCmd(a.h(), 0, nullptr));
    QVERIFY(a.link->GetUserList(a.h(), 0));
    QVERIFY(a.link->GetControllerList(a.h(), 0));
    QVERIFY(a.link->GetDepartmentStream(a.h()));
    QVERIFY(a.link->CheckForUpdate(a.h()));
    for (const char* name : {"getlogstatus", "getcustomclient", "getschedulelist",
                             "workstation_list", "userlist", "controllerlist",
                             "getdepartmentstream", "check_for_update"})
        QVERIFY2(a.notice(QLatin1String(name)), name);
    QCOMPARE(UserList().size(), kDemoUsers);
    QCOMPARE(ControllerList().size(), kDemoControllers);
    QVERIFY(!UserList().at(0)->FIRST_NAME().isEmpty());
    QVERIFY(!UserList().at(0)->DEPT_NAME().isEmpty());
    QCOMPARE(ControllerList().at(0)->Online(), quint8(2));
    // Every notice recorded after the clear, not just those awaited, must carry code 0.
    for (const auto& [name, code] : a.window.results)
        QVERIFY2(code == 0, qPrintable(name));
}

void tst_StandInServer::operatorListAndStorageKeepNoPasswords()
{
    ServerFixture f;
    // With no password given, the first start makes one of 12 to 20 characters and reports it as
    // the first new password.
    f.adminPassword.clear(); // the first start makes one up
    QVERIFY(f.start());
    const QString adminPassword = f.server->newPasswords().value(0).second;
    QCOMPARE(f.server->newPasswords().value(0).first, QStringLiteral("admin"));
    QVERIFY(adminPassword.size() >= 12 && adminPassword.size() <= 20);

    RawClient c(f.port);
    const auto* list = c.ask(QStringLiteral("login"), 80);
    QVERIFY(list);
    QCOMPARE(list->bodySize(), 2);
    // The raw bytes of the operator list are searched for the password fields and the hash
    // scheme's name, so neither leaks in any form.
    for (const char* secret : {"PASSWORD", "PWHASH", "argon2"})
        QVERIFY(!list->bytes.contains(secret));

    QSqlQuery q(f.server->database().db());
    // The stored value is an argon2id hash that holds no copy of the password; it accepts the
    // password and refuses it with one character added.
    QVERIFY(q.exec(QStringLiteral("SELECT PWHASH FROM OPERATORS WHERE ID=1")) && q.next());
    const QByteArray hash = q.value(0).toString().toLatin1();
    QVERIFY(hash.startsWith("$argon2id$"));
    QVERIFY(!hash.contains(adminPassword.toLatin1()));
    QVERIFY(Passwords::verify(hash, adminPassword));
    QVERIFY(!Passwords::verify(hash, adminPassword + QLatin1Char('x')));
    QVERIFY(c.signIn(QStringLiteral("admin"), adminPassword));
}

void tst_StandInServer::userAddedByTheLinkReachesTheOtherClient()
{
    ServerFixture f;
    QVERIFY(f.start());
    LinkSide a(f.port);
    QVERIFY(a.signIn(QStringLiteral("admin"), kAdminPassword));
    // Pushed changes reach the link's queue only while broadcasts are on.
    LinkStatus().setBroadcastsEnabled(true);
    RawClient b(f.port);
    QVERIFY(b.signIn(QStringLiteral("operator"), f.operatorPassword));
    RawClient notSignedIn(f.port); // connected, never signed in

    TReqUser u;
    u.first_name_ = QStringLiteral("Калина");
    u.sur_name_ = QStringLiteral("Петрова");
    u.last_name_ = QStringLiteral("Добрева");
    u.mandatory_info_ = QStringLiteral("Калина Добрева");
    u.card_ = 777001;
    // An 8×6 picture sent as bmp; its size is compared again when the user is read back.
    u.pic_ = QImage(8, 6, QImage::Format_RGB32);
    u.pic_.fill(Qt::darkCyan);
    u.ext = QStringLiteral("bmp");
    QVERIFY(a.link->userAdd(a.h(), u));
    QVERIFY(a.notice(QStringLiteral("addedituser")));
    // The new user's ID travels as COUNT, carried by the notice.
    const int at = a.window.results.indexOf(ResultRecorder::Result{QStringLiteral("addedituser"), 0});
    // The recorder keeps each notice's COUNT at the same index as the notice, so the new ID can be
    // found by position; here 40 demo users give 41.
    const qint64 id = a.window.counts.value(at);
    QCOMPARE(id, qint64(kDemoUsers + 1));

    // Action 1 relays an addition; the operator's connection gets the push with the new user's
    // record in its third body row.
    QVERIFY(a.link->BroadcastUser(id, 1));
    const auto* push = b.waitFor([](const RawClient::Frame& fr) { return fr.isPush(); });
    QVERIFY(push);
    QCOMPARE(push->source(), 2);
    QCOMPARE(push->action(), 1);
    QCOMPARE(push->body(1)["CMD"].toInt(), 21);
    QCOMPARE(push->body(2)["ID"].toInt64(), id);
    QCOMPARE(push->body(2)["FIRST_NAME"].text(), u.first_name_);
    // The sender's request ends with the acknowledgement; the sender gets no push.
    QTRY_VERIFY(a.link->queue().empty());
    // An answer asked for after the relay comes after anything relayed to that
    // connection: by then a push to the sender would have arrived.
    a.window.results.clear();
    QVERIFY(a.link->GetLogStatus(a.h()));
    QVERIFY(a.notice(QStringLiteral("getlogstatus")));
    QCOMPARE(MessageQueueList().size(), 0);
    // A connection that never signed in gets no relayed change either.
    QVERIFY(notSignedIn.ask(QStringLiteral("login"), 80));
    for (const auto& fr : notSignedIn.frames)
        QVERIFY(!fr.isPush());

    // The picture is kept as sent.
    QVERIFY(a.link->GetSingleUser(a.h(), id));
    QVERIFY(a.notice(QStringLiteral("getsingleuser")));
    QVERIFY(SingleUser());
    QCOMPARE(SingleUser()->LAST_NAME(), u.last_name_);
    QCOMPARE(SingleUser()->Picture().size(), QSize(8, 6));
}

void tst_StandInServer::userAddedElsewhereReachesTheLink()
{
    ServerFixture f;
    QVERIFY(f.start());
    LinkSide a(f.port);
    QVERIFY(a.signIn(QStringLiteral("admin"), kAdminPassword));
    LinkStatus().setBroadcastsEnabled(true);
    RawClient b(f.port);
    QVERIFY(b.signIn(QStringLiteral("operator"), f.operatorPassword));

    const auto* added = b.ask(QStringLiteral("addedituser12"), 228,
                              userQuery(QStringLiteral("Борислав"), QStringLiteral("Ганчев"), 4242));
    QVERIFY(added && added->error() == 0);
    const qint64 id = added->header()["COUNT"].toInt64();
    QVERIFY(id > kDemoUsers);
    // With action 1 the link queues the change as a user addition carrying the whole record,
    // including the name of department 2 and the card sent.
    const auto* ack = b.ask(QStringLiteral("uid_broadcast"), 21, idQuery("ID_USER", id, 1));
    QVERIFY(ack && ack->isAck());

    QTRY_COMPARE(MessageQueueList().size(), 1);
    const TMessageQueue* e = MessageQueueList().first();
    QCOMPARE(e->fQueueMode, qmUserEvent);
    QCOMPARE(e->fQueueAction, qaAdd);
    const auto* user = dynamic_cast<const TUser*>(e->fQueueClass.get());
    QVERIFY(user);
    QCOMPARE(qint64(user->ID()), id);
    QCOMPARE(user->LAST_NAME(), QStringLiteral("Ганчев"));
    QCOMPARE(user->DEPT_NAME(), QStringLiteral("Счетоводство"));
    QCOMPARE(user->CARD(), quint64(4242));
}

void tst_StandInServer::userDeletedIsAnnouncedWithItsNames()
{
    ServerFixture f;
    QVERIFY(f.start());
    LinkSide a(f.port);
    QVERIFY(a.signIn(QStringLiteral("admin"), kAdminPassword));
    RawClient b(f.port);
    QVERIFY(b.signIn(QStringLiteral("operator"), f.operatorPassword));
    // The stored record is read before the delete so the names in the push can be compared with
    // it.
    const QByteArray before = f.server->database().userJson(5, false);
    QVERIFY(!before.isEmpty());

    QVERIFY(a.link->userDelete(a.h(), 5));
    QVERIFY(a.notice(QStringLiteral("deleteuser")));
    QVERIFY(a.link->GetUserList(a.h(), 0));
    QVERIFY(a.notice(QStringLiteral("userlist")));
    QCOMPARE(UserList().size(), kDemoUsers - 1);
    QCOMPARE(FindUserIndex(5), -1);

    QVERIFY(a.link->BroadcastUser(5, 3));
    const auto* push = b.waitFor([](const RawClient::Frame& fr) { return fr.isPush(); });
    QVERIFY(push);
    QCOMPARE(push->action(), 3);
    QCOMPARE(push->body(2)["ID"].toInt64(), 5);
    QVERIFY(!push->body(2)["LAST_NAME"].text().isEmpty());
    // The push for action 3 still carries the deleted user's last name.
    QCOMPARE(push->body(2)["LAST_NAME"].text(),
             JsonDocument::parse(before).root()["LAST_NAME"].text());

    const auto* single = b.ask(QStringLiteral("getsingleuser"), 230, idQuery("ID_EDIT", 5));
    QVERIFY(single);
    // Asked for by ID after the delete, the user gives a count of 0 and no rows.
    QCOMPARE(single->header()["COUNT"].toInt(), 0);
    QCOMPARE(single->bodySize(), 0);
}

void tst_StandInServer::restartKeepsDataAndAsksForANewSignIn()
{
    ServerFixture f;
    QVERIFY(f.start());
    LinkSide a(f.port);
    QVERIFY(a.signIn(QStringLiteral("admin"), kAdminPassword));
    TReqUser u;
    u.first_name_ = QStringLiteral("Радка");
    u.last_name_ = QStringLiteral("Пиратка");
    u.mandatory_info_ = QStringLiteral("Радка П.");
    QVERIFY(a.link->userAdd(a.h(), u));
    QVERIFY(a.notice(QStringLiteral("addedituser")));

    f.stop();
    // The link must first see the connection drop before the new start, or it would not reconnect.
    QTRY_VERIFY_WITH_TIMEOUT(a.link->socketState() != ssConnected, 10000);
    QVERIFY(f.start());
    // The same data folder already holds demo data, so this start makes no new passwords.
    QVERIFY(f.server->newPasswords().isEmpty()); // no new demo data
    // The sessions are lost with the store (as on a server that keeps none).
    f.server->database().removeSessionsIdleSince(std::numeric_limits<qint64>::max());
    QTRY_VERIFY_WITH_TIMEOUT(a.link->socketState() == ssConnected, 10000);

    // The old session ended with the store.
    a.window.results.clear();
    QVERIFY(a.link->GetUserList(a.h(), 0));
    // The link's old token is refused with code 9, the same code badInput expects for a missing or
    // unknown session.
    QVERIFY(a.notice(QStringLiteral("userlist"), 9));
    QVERIFY(a.signIn(QStringLiteral("admin"), kAdminPassword));
    QVERIFY(a.link->GetUserList(a.h(), 0));
    QVERIFY(a.notice(QStringLiteral("userlist")));
    // The user added before the restart is still stored, last in the list.
    QCOMPARE(UserList().size(), kDemoUsers + 1);
    QCOMPARE(UserList().last()->MANDATORY_INFO(), u.mandatory_info_);
}

// A signed-in client whose server restarts: the link confirms its session on
// the new connection at once, and the pushed events reach it again without a
// new sign-in.
void tst_StandInServer::sessionSurvivesARestart()
{
    ServerFixture f;
    QVERIFY(f.start());
    LinkRecorder hooks;
    LinkSide a(f.port);
    QVERIFY(a.signIn(QStringLiteral("admin"), kAdminPassword));
    QVERIFY(a.link->GetControllerList(a.h(), 0));
    QVERIFY(a.notice(QStringLiteral("controllerlist")));
    LinkStatus().setBroadcastsEnabled(true);
    QVERIFY(f.server->simulator().generate(5) > 0);
    QTRY_VERIFY_WITH_TIMEOUT(!MessageQueueList().isEmpty(), 5000);

    f.stop();
    QTRY_VERIFY_WITH_TIMEOUT(a.link->socketState() != ssConnected, 10000);
    QVERIFY(f.start());
    QTRY_VERIFY_WITH_TIMEOUT(a.link->socketState() == ssConnected, 10000);
    QElapsedTimer sinceReconnect;
    sinceReconnect.start();
    // The reconnect is timed so both the confirmation and the first new event must arrive within 4
    // s of it; the recorder must see neither a refused credential nor an expired session.
    QTRY_VERIFY_WITH_TIMEOUT(LinkStatus().sessionConfirmed(), 2000);
    MessageQueueList().clear();
    QVERIFY(f.server->simulator().generate(5) > 0);
    QTRY_VERIFY_WITH_TIMEOUT(!MessageQueueList().isEmpty(), 2000);
    QVERIFY(sinceReconnect.elapsed() < 4000);
    QCOMPARE(hooks.invalidCredential, 0);
    QCOMPARE(hooks.sessionExpired, 0);
}

// The server lost the session: the reconnect is followed by the session end
// within two seconds, not at the next periodic check.
void tst_StandInServer::lostSessionEndsAtTheReconnect()
{
    ServerFixture f;
    QVERIFY(f.start());
    LinkRecorder hooks;
    LinkSide a(f.port);
    QVERIFY(a.signIn(QStringLiteral("admin"), kAdminPassword));
    f.stop();
    QTRY_VERIFY_WITH_TIMEOUT(a.link->socketState() != ssConnected, 10000);
    QVERIFY(f.start());
    // The sessions go after the start but before the link reconnects, so its token is unknown on
    // the new connection.
    f.server->database().removeSessionsIdleSince(std::numeric_limits<qint64>::max());
    QTRY_VERIFY_WITH_TIMEOUT(a.link->socketState() == ssConnected, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(hooks.invalidCredential, 1, 2000);
    QVERIFY(!LinkStatus().sessionConfirmed());
}

// A connection is bound only to a session whose token it presents: one that
// never signed in, or presents a made-up token, gets no pushed events.
void tst_StandInServer::onlyTheTokenBindsASession()
{
    ServerFixture f;
    QVERIFY(f.start());
    RawClient signedIn(f.port);
    QVERIFY(signedIn.signIn(QStringLiteral("operator"), f.operatorPassword));
    RawClient stranger(f.port);
    // A made-up token of 64 characters is refused like no token at all.
    stranger.session = QString(64, QLatin1Char('a'));
    const auto* refused = stranger.ask(QStringLiteral("getlogstatus"), 122);
    QVERIFY(refused && refused->error() == 9);
    RawClient anonymous(f.port);
    const auto* refused2 = anonymous.ask(QStringLiteral("getlogstatus"), 122);
    QVERIFY(refused2 && refused2->error() == 9);
    // The same token on a second connection continues that session.
    RawClient second(f.port);
    second.session = signedIn.session;
    const auto* answered = second.ask(QStringLiteral("getlogstatus"), 122);
    QVERIFY(answered && answered->error() == 0);

    // The events reach the second connection, so the token bound it to the session.
    QVERIFY(f.server->simulator().generate(20) > 0);
    QVERIFY(second.waitFor([](const RawClient::Frame& fr) { return fr.isPush(); }));
    // An answer asked for after the events comes after anything pushed to that connection.
    for (RawClient* c : {&stranger, &anonymous}) {
        // This answer comes after any push to that connection, so no push among its frames shows
        // none was sent.
        QVERIFY(c->ask(QStringLiteral("getcustomclient"), 4));
        for (const auto& fr : c->frames)
            QVERIFY(!fr.isPush());
    }
}

void tst_StandInServer::badInput_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("uid");  // the UID an error answer carries
    QTest::addColumn<int>("error");    // -1: dropped without an answer
    QTest::addColumn<int>("hndl");     // HNDL the error answer echoes
    // Frames whose outer structure is broken, or that lack a UID, are dropped without an answer.
    QTest::newRow("not JSON") << QByteArray("[nonsense, {]") << QString() << -1 << 0;
    QTest::newRow("brackets crossed")
        << QByteArray("[{\"UID\":\"userlist\",\"EXE\":224]") << QString() << -1 << 0;
    QTest::newRow("not an array") << QByteArray("{\"UID\":\"userlist\"}") << QString() << -1 << 0;
    QTest::newRow("no UID") << QByteArray("[{\"EXE\":224,\"QRY\":\"{}\"}]") << QString() << -1 << 0;
    // With a UID the error answer names it and echoes HNDL: 3 when the frame gave one, 0 when it
    // gave none.
    QTest::newRow("no code") << QByteArray("[{\"UID\":\"userlist\",\"QRY\":\"{}\",\"HNDL\":3}]")
                             << QStringLiteral("userlist") << 5 << 3;
    QTest::newRow("code out of range")
        << QByteArray("[{\"UID\":\"userlist\",\"QRY\":\"{}\",\"EXE\":999}]")
        << QStringLiteral("userlist") << 5 << 0;
    QTest::newRow("QRY not a string")
        << QByteArray("[{\"UID\":\"userlist\",\"QRY\":{},\"EXE\":224}]") << QStringLiteral("userlist")
        << 5 << 0;
    QTest::newRow("two objects")
        << QByteArray("[{\"UID\":\"userlist\",\"QRY\":\"{}\",\"EXE\":224},{}]")
        << QStringLiteral("userlist") << 5 << 0;
    // The rows made by RawClient::request expect HNDL 7 echoed and carry "S" as their session.
    QTest::newRow("unknown code") << RawClient::request("mystery", 200, "{}", "S")
                                  << QStringLiteral("mystery") << 5 << 7;
    QTest::newRow("UID of another code") << RawClient::request("deleteuser", 224, "{}", "S")
                                         << QStringLiteral("deleteuser") << 5 << 7;
    QTest::newRow("QRY not JSON") << RawClient::request("userlist", 224, "{oops", "S")
                                  << QStringLiteral("userlist") << 5 << 7;
    QTest::newRow("no session") << RawClient::request("userlist", 224, "{}", "")
                                << QStringLiteral("userlist") << 9 << 7;
    QTest::newRow("another session") << RawClient::request("userlist", 224, "{}", "0123abcd")
                                     << QStringLiteral("userlist") << 9 << 7;
}

void tst_StandInServer::badInput()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, uid);
    QFETCH(int, error);
    QFETCH(int, hndl);
    // The first row starts the shared server; later rows reuse it until cleanupTestCase drops it.
    if (!m_shared) {
        m_shared = std::make_unique<ServerFixture>();
        QVERIFY(m_shared->start());
    }
    RawClient c(m_shared->port);
    QVERIFY(c.signIn(QStringLiteral("admin"), kAdminPassword));
    // "S" stands for this client's own session.
    bytes.replace("\"SESSION\":\"S\"", "\"SESSION\":\"" + c.session.toLatin1() + "\"");
    // Frames are counted so the answer to the bad bytes, if any, can be found just before the
    // answer to the operator list.
    const qsizetype before = qsizetype(c.frames.size());
    c.sendRaw(bytes);

    // The server goes on answering the same connection.
    const auto* alive = c.ask(QStringLiteral("login"), 80);
    QVERIFY(alive);
    QCOMPARE(alive->bodySize(), 2);
    const qsizetype after = qsizetype(c.frames.size());
    if (error < 0) {
        // A dropped frame adds only the operator list; an answered one adds its error answer
        // first, then the list.
        QCOMPARE(after - before, 1); // only the answer to the operator list
    } else {
        QCOMPARE(after - before, 2);
        const auto& answer = c.frames[size_t(before)];
        QCOMPARE(answer.uid(), uid);
        QCOMPARE(answer.error(), error);
        QCOMPARE(answer.header()["HNDL"].toInt(), hndl);
    }
}

void tst_StandInServer::randomBytesDoNotStopTheServer()
{
    ServerFixture f;
    QVERIFY(f.start());
    RawClient c(f.port);
    QVERIFY(c.signIn(QStringLiteral("admin"), kAdminPassword));
    // Valid requests with bytes changed at random, sent back to back. (Each
    // dropped one is logged; those lines are left out here.)
    QLoggingCategory::setFilterRules(QStringLiteral("quorvel.server.requests.warning=false"));
    // The guard restores the logging rules however the test ends, a failed check included.
    const auto restore = qScopeGuard([] { QLoggingCategory::setFilterRules(QString()); });
    // A fixed seed gives the same changed requests on every run.
    QRandomGenerator rnd(7);
    const QByteArray valid = RawClient::request("userlist", 224, "{\"FOR_GROUP\":0}", c.session);
    for (int i = 0; i < 400; ++i) {
        QByteArray b = valid;
        for (int k = 0; k < 1 + int(rnd.bounded(4)); ++k)
            b[rnd.bounded(int(b.size()))] = char(rnd.bounded(256));
        c.sendRaw(b);
    }
    // Whatever those did, a clean request is still answered on a fresh connection.
    RawClient d(f.port);
    QVERIFY(d.signIn(QStringLiteral("admin"), kAdminPassword));
    const auto* list = d.ask(QStringLiteral("userlist"), 224, "{\"FOR_GROUP\":0}");
    QVERIFY(list);
    QCOMPARE(list->bodySize(), kDemoUsers);
}

void tst_StandInServer::idleSessionExpires()
{
    ServerFixture f;
    f.fakeClock = true;
    QVERIFY(f.start());
    LinkRecorder hooks;
    LinkSide a(f.port);
    QVERIFY(a.signIn(QStringLiteral("admin"), kAdminPassword));

    // Requests keep a session alive.
    for (int i = 0; i < 3; ++i) {
        f.fakeNow += 50000;
        a.window.results.clear();
        QVERIFY(a.link->GetLogStatus(a.h()));
        QVERIFY(a.notice(QStringLiteral("getlogstatus")));
    }
    // One more than the limit: the next request is answered with code 10 and the recorder counts
    // one expired session.
    f.fakeNow += 60001;
    QVERIFY(a.link->GetCustomClient(a.h()));
    QVERIFY(a.notice(QStringLiteral("getcustomclient"), 10));
    QCOMPARE(hooks.sessionExpired, 1);
    // The expired session is gone: the next request is refused as unknown.
    QVERIFY(a.link->GetScheduleList(a.h()));
    // The expired session was removed, so the next request gets code 9 and one refused credential.
    QVERIFY(a.notice(QStringLiteral("getschedulelist"), 9));
    QCOMPARE(hooks.invalidCredential, 1);
}

void tst_StandInServer::rightsAreCheckedByTheServer()
{
    ServerFixture f;
    QVERIFY(f.start());
    RawClient op(f.port);
    QVERIFY(op.signIn(QStringLiteral("operator"), f.operatorPassword));
    // The demo operator keeps users but may not change controllers.
    const auto* del = op.ask(QStringLiteral("controlleroperation"), 8, idQuery("ID_CONTROLLER", 1));
    QVERIFY(del);
    QCOMPARE(del->error(), 5);
    const auto* list = op.ask(QStringLiteral("controllerlist"), 225, "{\"FOR_GROUP\":0}");
    QVERIFY(list);
    QCOMPARE(list->bodySize(), kDemoControllers);
    const auto* add = op.ask(QStringLiteral("addedituser"), 228,
                             userQuery(QStringLiteral("Тест"), QStringLiteral("Тестов"), 0));
    QVERIFY(add);
    QCOMPARE(add->error(), 0);
    QVERIFY(add->header()["COUNT"].toInt64() > kDemoUsers);
    // The duplicate check sees the screen name now taken by that user.
    const auto* dup = op.ask(QStringLiteral("check_user_exists"), 39,
                             "{\"ID_USER\":0,\"MANDATORY_INFO\":\"\\u0422\\u0435\\u0441\\u0442 "
                             "\\u0422\\u0435\\u0441\\u0442\\u043E\\u0432\",\"CARD_ID\":0,"
                             "\"LICENSE_PLATE\":\"\",\"EXT_ID\":0}");
    QVERIFY(dup);
    QCOMPARE(dup->body(0)["RESULT"].toInt(), 2);
}

void tst_StandInServer::simulatedEventsReachTheLink()
{
    ServerFixture f;
    QVERIFY(f.start());
    LinkRecorder hooks;
    LinkSide a(f.port);
    QVERIFY(a.signIn(QStringLiteral("admin"), kAdminPassword));
    QVERIFY(a.link->GetControllerList(a.h(), 0));
    QVERIFY(a.notice(QStringLiteral("controllerlist")));
    LinkStatus().setBroadcastsEnabled(true);

    QCOMPARE(f.server->simulator().generate(300), 300);
    QSet<int> modes;
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            // takeFirst gives null once the queue is empty; the wait drains the queue again until
            // four different event modes have been seen.
            while (auto e = MessageQueueList().takeFirst())
                modes.insert(e->fQueueMode);
            return modes.size() == 4;
        }(),
        10000);
    QVERIFY(modes.contains(qmLogEvent));
    QVERIFY(modes.contains(qmLogUser));
    QVERIFY(modes.contains(qmTemperatureEvent));
    QVERIFY(modes.contains(gmDigitalInputEvent));
}

// The list answer carries the controllers with inputs, their stored input
// names and the state the pushed events left.
void tst_StandInServer::inputListShowsThePushedInputs()
{
    ServerFixture f;
    QVERIFY(f.start());
    LinkSide a(f.port);
    QVERIFY(a.signIn(QStringLiteral("admin"), kAdminPassword));
    QVERIFY(a.link->GetControllerList(a.h(), 0));
    QVERIFY(a.notice(QStringLiteral("controllerlist")));
    LinkStatus().setBroadcastsEnabled(true);
    QVERIFY(f.server->simulator().generate(400) > 0);
    // The answer comes after every push on the same connection.
    QVERIFY(a.link->GetDigitalInputList(a.h()));
    QVERIFY(a.notice(QStringLiteral("digital_inputs_list")));
    QHash<qint32, QList<bool>> pushed;
    // A later push for the same controller replaces an earlier one, so pushed holds each
    // controller's last state.
    while (auto e = MessageQueueList().takeFirst())
        if (auto* d = dynamic_cast<TControllerDigitalInputs*>(e->fQueueClass.get())) {
            QList<bool> active;
            for (const auto& in : d->Inputs)
                active << in->IsActive;
            pushed.insert(d->ID, active);
        }
    QVERIFY(pushed.size() >= 2);
    QCOMPARE(DigitalInputList().size(), 3); // the demo controllers with inputs
    for (const auto& d : DigitalInputList()) {
        QCOMPARE(d->Inputs.size(), 4);
        QCOMPARE(d->Inputs.at(0)->Name, QStringLiteral("Врата"));
        QCOMPARE(d->Inputs.at(2)->Name, QStringLiteral("Вход 3"));
        QList<bool> active;
        for (const auto& in : d->Inputs) {
            active << in->IsActive;
            QVERIFY(!in->IsModified);
        }
        // A controller that got no push must show all four inputs inactive.
        QCOMPARE(active, pushed.value(d->ID, QList<bool>(4, false)));
    }
    // Broadcasts are turned off again before the link is destroyed.
    LinkStatus().setBroadcastsEnabled(false);
}

void tst_StandInServer::highRatesArriveCompleteAndAreStored()
{
    ServerFixture f;
    QVERIFY(f.start());
    RawClient c(f.port);
    QVERIFY(c.signIn(QStringLiteral("operator"), f.operatorPassword));
    // Frames are not kept, only counted, so 10000 or more pushes do not pile up in memory.
    c.keepFrames = false;
    // Above 50 a second the simulator makes its events in batches per tick. The
    // waits end on a count, not on a time: a slow machine (or a sanitizer build)
    // only takes longer, and a wait fails only when nothing moves for 15 s.
    auto waitWhileMoving = [](auto value, auto done) {
        qint64 last = -1;
        QElapsedTimer still;
        still.start();
        while (!done()) {
            QTest::qWait(20);
            const qint64 now = value();
            if (now != last) {
                last = now;
                still.restart();
            } else if (still.elapsed() > 15000) {
                return false;
            }
        }
        return true;
    };
    TEventSimulator& sim = f.server->simulator();
    sim.setRate(10000);
    QVERIFY(waitWhileMoving([&] { return sim.generated(); },
                            [&] { return sim.generated() >= 10000; }));
    sim.setRate(0);
    // The batches per tick can go past 10000, so the count is read after the rate is set to 0.
    const qint64 made = sim.generated();
    QVERIFY(waitWhileMoving([&] { return qint64(c.pushCount()); },
                            [&] { return qint64(c.pushCount()) >= made; }));
    // Every generated event arrives exactly once and whole; only card reads are stored, so the
    // event count equals the card reads received.
    QCOMPARE(qint64(c.pushCount()), made);
    QCOMPARE(c.badFrames, 0);
    QVERIFY(c.cardReads > made / 2);
    QCOMPARE(f.server->database().eventCount(), qint64(c.cardReads));
}

void tst_StandInServer::rateTexts_data()
{
    QTest::addColumn<QString>("text");
    // Rates are per second; "/min" divides by 60, so "30/min" gives 0.5, and a bare number counts
    // per second.
    QTest::addColumn<double>("rate"); // -1: refused
    QTest::newRow("off") << "off" << 0.0;
    QTest::newRow("zero") << "0" << 0.0;
    QTest::newRow("one a minute") << "1/min" << 1.0 / 60.0;
    QTest::newRow("per minute") << "30/min" << 0.5;
    QTest::newRow("bare number") << "10" << 10.0;
    QTest::newRow("fraction per second") << "2.5/s" << 2.5;
    QTest::newRow("most") << "100000/s" << 100000.0;
    // Accepted rates run from 1 a minute to 100000 a second; 0.5/min lies below and 100001 above.
    QTest::newRow("too slow") << "0.5/min" << -1.0;
    QTest::newRow("too fast") << "100001" << -1.0;
    QTest::newRow("negative") << "-5" << -1.0;
    QTest::newRow("unknown unit") << "5/h" << -1.0;
    QTest::newRow("empty") << "" << -1.0;
}

void tst_StandInServer::rateTexts()
{
    QFETCH(QString, text);
    QFETCH(double, rate);
    // An empty result means the text was refused.
    const auto r = TEventSimulator::ParseRate(text);
    if (rate < 0) {
        QVERIFY(!r);
    } else {
        QVERIFY(r);
        // QCOMPARE on doubles allows for rounding, so 1.0/60.0 compares equal to the parsed rate.
        QCOMPARE(*r, rate);
    }
}

QTEST_MAIN(tst_StandInServer)
#include "tst_StandInServer.moc"
