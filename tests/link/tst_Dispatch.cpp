// Dispatch of answer frames: header rules, routing, the readers that need no
// record class, the generic list reader, pushed frames and delivery to windows.
#include "link/Dispatch.h"
#include "link/LinkStatus.h"
#include "link/ServerQueue.h"
#include "model/Holders.h"
#include "model/MessageQueue.h"
#include "support/Recorders.h"

#include <QBuffer>
#include <QImageWriter>
#include <QtTest>
#include <optional>

namespace {

// Records notices with the name exactly as posted (not lower-cased).
class RawRecorder : public TResultObject {
public:
    // Results are read in event, so onResult is left empty.
    void onResult(const QString&, int) override {}
    bool event(QEvent* e) override
    {
        // Only result events are recorded, as "name:code" exactly as posted, together with the
        // count carried in the event data.
        if (e->type() == TResultEvent::eventType()) {
            auto* r = static_cast<TResultEvent*>(e);
            got << QStringLiteral("%1:%2").arg(r->name).arg(r->code);
            counts << r->data.count;
        }
        // Passed on to the base class so that its own handling of the event still runs.
        return TResultObject::event(e);
    }
    QStringList got;
    QList<quint32> counts;
};

// A record for the generic list reader; counts live instances to show ownership.
class TestRecord : public TOwnerClass {
public:
    // Takes its name from the "N" pair of the element it was read from, and counts itself as alive
    // until it is destroyed.
    explicit TestRecord(const JsonValue& o) : name(o["N"].text()) { ++alive; }
    ~TestRecord() override { --alive; }
    QString name;
    // Shared by every test. listReaderOwnsWhatItRead, controllerOperationHandsOnItsObject and
    // pushedFrames each expect it back at 0 once the owning list or queue is cleared.
    static inline int alive = 0;
};

QByteArray frameOf(const QByteArray& header, const QByteArray& body = QByteArray())
{
    // Joins header and body into one JSON array: frameOf("{H}", "{A},{B}") gives "[{H},{A},{B}]",
    // and an empty body gives "[{H}]".
    return "[" + header + (body.isEmpty() ? QByteArray() : "," + body) + "]";
}

void dispatch(const QByteArray& frame)
{
    // A refused frame throws TFrameError. It is caught so the row can go on to check that nothing
    // happened.
    try {
        DispatchFrame(frame);
    } catch (const TFrameError&) {
    }
    // Dispatch posts its notices; delivering them here lets every check right after dispatch see
    // them.
    QCoreApplication::sendPostedEvents();
}

QString holderText(const QString& holder)
{
    if (holder == "LastInsertID") return QString::number(LastInsertID);
    if (holder == "ExistsCheckResult") return QString::number(ExistsCheckResult);
    if (holder == "ScannedCard") return QString::number(ScannedCard);
    if (holder == "LogStatus") return QString::number(LogStatus);
    if (holder == "ClientVariant") return QString::number(ClientVariant);
    if (holder == "ImportStatus") return QString::number(ImportStatus);
    if (holder == "AvailableVersion") return AvailableVersion;
    if (holder == "AvailableUpdaterPort") return QString::number(AvailableUpdaterPort);
    if (holder == "ScheduleOutputNewID") return QString::number(ScheduleOutputNewID);
    if (holder == "WorkTemplateNewID") return QString::number(WorkTemplateNewID);
    if (holder == "ServerSession") return LinkStatus().session();
    if (holder == "LoginError") return LinkStatus().loginError();
    if (holder == "FileStream") return QString::fromLatin1(FileStream);
    if (holder == "DownloadFileName") return DownloadFileName;
    // A name not listed yields a marker text, so a mistyped expected row fails instead of
    // matching.
    return "?unknown holder " + holder;
}

void presetHolders()
{
    // Every holder starts at 77 or "old", so a row can tell a value left alone from one the reader
    // wrote.
    LastInsertID = 77;
    ExistsCheckResult = 77;
    ScannedCard = 77;
    LogStatus = 77;
    ClientVariant = 77;
    ImportStatus = 77;
    AvailableVersion = "old";
    AvailableUpdaterPort = 77;
    ScheduleOutputNewID = 77;
    WorkTemplateNewID = 77;
    LinkStatus().setSession("old");
    LinkStatus().setLoginError("old");
    FileStream = "old";
    DownloadFileName = "old";
}

QByteArray imageBase64(const char* format)
{
    // A 3×2 picture, so a decoded image can be recognised by its size.
    QImage img(3, 2, QImage::Format_RGB32);
    img.fill(Qt::red);
    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    // Encoded in the requested format and returned as Base64, the form the PICTURE field carries.
    img.save(&buf, format);
    return buf.data().toBase64();
}

} // namespace

class tst_Dispatch : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void headerRules_data();
    void headerRules();
    void errorCallsHooks_data();
    void errorCallsHooks();
    void serverVersionInStatusBar();
    void sessionEndAfterTheRequestIsSettled();
    void routing_data();
    void routing();
    void specialReaders_data();
    void specialReaders();
    void picture();
    void delivery();
    void listReaderOwnsWhatItRead();
    void controllerOperationHandsOnItsObject();
    void pushedFrames();

private:
    QStringList m_acked;
    QStringList m_responded;
};

void tst_Dispatch::init()
{
    m_acked.clear();
    m_responded.clear();
    // Acknowledge and respond calls are recorded with the UID exactly as dispatch passes it.
    SetDispatchLinkCalls([this](const QString& u) { m_acked << u; },
                         [this](const QString& u) { m_responded << u; });
    // Registered readers persist between tests, so each test starts from the default set.
    ResetReaders();
    // Pushed frames are not read while broadcasts are disabled, and every test starts with them
    // off.
    LinkStatus().setBroadcastsEnabled(false);
}

void tst_Dispatch::cleanup()
{
    // The link calls capture this, so they are removed before the test object goes away.
    SetDispatchLinkCalls({}, {});
    ResetReaders();
    // Queued frames, messages and objects are dropped so their records are freed between tests.
    ServerQueue().clear();
    MessageQueueList().clear();
    ObjectQueueList().clear();
    LinkStatus().setBroadcastsEnabled(false);
}

void tst_Dispatch::headerRules_data()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<QStringList>("acked");
    QTest::addColumn<QStringList>("responded");
    QTest::addColumn<QStringList>("notices"); // seen by every window (HNDL 0)
    QTest::addColumn<QString>("version"); // what the status bar is told
    QTest::addColumn<int>("count");

    const QStringList none;
    // A header without VER is refused: no acknowledgement, no answer, no notice and no version.
    QTest::newRow("VER missing") << frameOf(R"({"UID":"userlist","HNDL":0})") << none << none
                                 << none << "" << 0;
    // Blank text counts as missing, for VER as for UID.
    QTest::newRow("VER blank") << frameOf(R"({"VER":"  ","UID":"userlist"})") << none << none
                               << none << "" << 0;
    QTest::newRow("UID blank") << frameOf(R"({"VER":"1","UID":" "})") << none << none << none
                               << "" << 0;
    // A header needs both VER and UID; a single pair is refused.
    QTest::newRow("one pair only") << frameOf(R"({"UID":"userlist"})") << none << none << none
                                   << "" << 0;
    // The header must be an object, and the frame must be an array with at least one element.
    QTest::newRow("header not an object") << frameOf(R"(["VER","1","UID","x"])") << none << none
                                           << none << "" << 0;
    QTest::newRow("empty array") << QByteArray("[]") << none << none << none << "" << 0;
    QTest::newRow("not an array") << QByteArray(R"({"VER":"1","UID":"x"})") << none << none
                                  << none << "" << 0;
    // Keys match regardless of letter case, and values are read as text. hndl "0" sends the notice
    // to every window, and count "3" reaches it. The responded call gets the UID as received,
    // while the notice gets it lower-cased.
    QTest::newRow("keys ignoring case")
        << frameOf(R"({"ver":"1.2","Uid":"UserList7","hndl":"0","count":"3"})") << none
        << QStringList{"UserList7"} << QStringList{"userlist7:0"} << "1.2" << 3;
    // Numbers are read as text as well, so VER 3 becomes "3". HNDL "abc" and COUNT "x" both read
    // as 0.
    QTest::newRow("values read as text")
        << frameOf(R"({"VER":3,"UID":"getcardlist","HNDL":"abc","COUNT":"x","CMD_HEADER":5})")
        << none << QStringList{"getcardlist"} << QStringList{"getcardlist:0"} << "3" << 0;
    // An ACK frame only acknowledges: it posts no notices and reports no version.
    QTest::newRow("ACK") << frameOf(R"({"VER":"1","UID":"userlist","ACK":1})")
                         << QStringList{"userlist"} << none << none << "" << 0;
    // ACK takes precedence over ERROR, even with an empty ACK value.
    QTest::newRow("ACK with ERROR is an acknowledgement")
        << frameOf(R"({"VER":"1","UID":"UserList","ERROR":5,"ACK":""})")
        << QStringList{"UserList"} << none << none << "" << 0;
    // The error notice reaches every window with the UID keeping its letter case, and no version
    // is reported from the error frame.
    QTest::newRow("ERROR goes to all under the UID as received")
        << frameOf(R"({"VER":"1","UID":"UserList","ERROR":"5"})") << none
        << QStringList{"UserList"} << QStringList{"UserList:5"} << "" << 0;
    // An ERROR that is not a number is treated as an ordinary answer, which does report the
    // version.
    QTest::newRow("ERROR not a number is no error")
        << frameOf(R"({"VER":"1","UID":"userlist","ERROR":"x"})") << none
        << QStringList{"userlist"} << QStringList{"userlist:0"} << "1" << 0;
    // 256 is clamped to 255, and the frame still counts as an error.
    QTest::newRow("ERROR out of range stays an error")
        << frameOf(R"({"VER":"1","UID":"userlist","ERROR":256})") << none
        << QStringList{"userlist"} << QStringList{"userlist:255"} << "" << 0;
    // A UID without a routing row is still marked responded and notified.
    QTest::newRow("unrouted UID still notifies")
        << frameOf(R"({"VER":"1","UID":"addedituser"})", R"({"ID":1})") << none
        << QStringList{"addedituser"} << QStringList{"addedituser:0"} << "1" << 0;
}

void tst_Dispatch::headerRules()
{
    QFETCH(QByteArray, frame);
    QFETCH(QStringList, acked);
    QFETCH(QStringList, responded);
    QFETCH(QStringList, notices);
    QFETCH(QString, version);
    QFETCH(int, count);

    RawRecorder w1, w2;
    // The server version is shared state, so each row starts without one.
    LinkStatus().reset();
    dispatch(frame);
    QCOMPARE(m_acked, acked);
    QCOMPARE(m_responded, responded);
    QCOMPARE(w1.got, notices);
    QCOMPARE(w2.got, notices);
    QCOMPARE(LinkStatus().serverVersion(), version);
    // Each notice carries the header's COUNT, which is 0 when absent or unreadable.
    for (quint32 c : w1.counts)
        QCOMPARE(c, quint32(count));
}

void tst_Dispatch::errorCallsHooks_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("mainWindow");
    QTest::addColumn<int>("invalidCredential");
    QTest::addColumn<int>("sessionExpired");
    // Code 9 calls the invalid-credential hook and code 10 the session-expired hook, each once,
    // and only while a main window exists. Code 4 calls neither.
    QTest::newRow("9 with main window") << 9 << true << 1 << 0;
    QTest::newRow("10 with main window") << 10 << true << 0 << 1;
    QTest::newRow("4 with main window") << 4 << true << 0 << 0;
    QTest::newRow("9 without main window") << 9 << false << 0 << 0;
    QTest::newRow("10 without main window") << 10 << false << 0 << 0;
}

void tst_Dispatch::errorCallsHooks()
{
    QFETCH(int, code);
    QFETCH(bool, mainWindow);
    QFETCH(int, invalidCredential);
    QFETCH(int, sessionExpired);

    // The LinkRecorder stands for the main window, so it is built only in the rows that have one.
    std::optional<LinkRecorder> hooks;
    if (mainWindow)
        hooks.emplace();
    ResultRecorder w1, w2;
    dispatch(frameOf(QStringLiteral(R"({"VER":"1","UID":"l0g1n","ERROR":%1})").arg(code).toUtf8()));
    if (hooks) {
        QCOMPARE(hooks->invalidCredential, invalidCredential);
        QCOMPARE(hooks->sessionExpired, sessionExpired);
    }
    // Every window gets the code, whether or not there is a main window.
    const QList<ResultRecorder::Result> expected{{"l0g1n", code}};
    QCOMPARE(w1.results, expected);
    QCOMPARE(w2.results, expected);
    // The request is marked responded once, whatever the code.
    QCOMPARE(m_responded, QStringList{"l0g1n"});
}

// The session end shows a modal message whose event loop keeps the link
// stepping: by then the answered request is settled and the windows told.
void tst_Dispatch::sessionEndAfterTheRequestIsSettled()
{
    ResultRecorder w;
    QStringList respondedAtReport;
    // Copies the responded calls at the moment the invalid-credential signal fires.
    auto c = connect(&LinkStatus(), &TLinkStatus::invalidCredential, this,
                     [&] { respondedAtReport = m_responded; });
    dispatch(frameOf(R"({"VER":"1","UID":"check_for_update","ERROR":9})"));
    disconnect(c);
    // By then check_for_update was already marked responded, and the window still receives code 9.
    QCOMPARE(respondedAtReport, QStringList{"check_for_update"});
    QCOMPARE(w.results, (QList<ResultRecorder::Result>{{"check_for_update", 9}}));
}

void tst_Dispatch::serverVersionInStatusBar()
{
    LinkStatus().reset();
    LinkRecorder hooks;
    // A valid version is both shown in the status bar and stored in LinkStatus.
    dispatch(frameOf(R"({"VER":"2.5","UID":"getlogstatus"})"));
    QCOMPARE(hooks.serverVersion, QStringLiteral("2.5"));
    QCOMPARE(LinkStatus().serverVersion(), QStringLiteral("2.5"));
    hooks.serverVersion.clear();
    // VER "0" is neither shown nor stored, so the earlier 2.5 stays.
    dispatch(frameOf(R"({"VER":"0","UID":"getlogstatus"})"));
    QCOMPARE(hooks.serverVersion, QString());
    QCOMPARE(LinkStatus().serverVersion(), QStringLiteral("2.5"));
    // ACK frames report no version at all.
    dispatch(frameOf(R"({"VER":"3","UID":"getlogstatus","ACK":1})"));
    QCOMPARE(hooks.serverVersion, QString());
}

void tst_Dispatch::routing_data()
{
    QTest::addColumn<QString>("uid");
    QTest::addColumn<int>("row");
    const char* constants[] = {
        "uid_broadcast", "userlist", "getsingleuser", "controllerlist", "getsinglecontroller",
        "getcardlist", "login", "l0g1n", "controlleroperation", "getdepartmentlist",
        "job_position_list", "getdepartmentstream", "getrestintervals", "getschedulelist",
        "dummyexecsql", "addschedule", "db_getlist", "report_chronological", "report_user_access",
        "report_worktime_advanced", "clientrequest_form_19_76", "email_settings_load",
        "remote_relay_open", "timezone_get", "get_snapshot_list", "get_single_snapshot",
        "controller_camera_list_get", "check_user_exists", "check_admin_exist",
        "get_camera_preview_snapshot", "getinputcount", "report_user_late_early",
        "card_use_times", "card_tracking", "user_here_or_not", "get_holiday_list",
        "invalid_access", "email_schedule_list", "get_worktime_point", "get_absent_list_user",
        "get_absent_list", "get_day_schedule_user", "virtual_dayover_list",
        "virtual_dayover_date", "temperature_list", "check_for_update", "scan_card",
        "schedule_output_list", "schedule_output_add", "schedule_output_edit",
        "schedule_output_delete", "digital_inputs_list", "zone_list", "report_zone",
        "software_user_rights", "software_user_incharge", "query_logs", "getlogstatus",
        "getcustomclient", "workstation_list", "workstationuser_list", "worktemplate_list",
        "worktemplate_add", "worktemplate_edit", "worktemplate_delete", "import_file",
        "download_file", "report_abonamenti", "department_schedule_list",
        "report_leave_reasons", "get_leave_reasons", "get_single_user_schedule",
        "template_access_list", "template_access_controller_list", "getpicture"};
    // Guards the count so the rows follow the list: the constant at index i routes to row i + 1.
    QCOMPARE(int(std::size(constants)), 75);
    for (int i = 0; i < 75; ++i) {
        const QString c = constants[i];
        QTest::addRow("%s", constants[i]) << c << i + 1;
        // A suffix after the constant does not change the row: getcardlist1234 routes to row 6,
        // like getcardlist.
        QTest::addRow("%s+suffix", constants[i]) << c + "1234" << i + 1;
    }
    // A constant found inside a longer UID also routes: report_remote_relay_open gets row 23, the
    // row of remote_relay_open.
    QTest::newRow("report_remote_relay_open") << "report_remote_relay_open" << 23;
    // get_absent_list_user42 contains both get_absent_list_user and get_absent_list, and it gets
    // row 40 of the former rather than 41.
    QTest::newRow("get_absent_list_user") << "get_absent_list_user42" << 40;
    // A UID that holds no constant, and the empty UID, route to 0.
    QTest::newRow("no row") << "addedituser" << 0;
    QTest::newRow("empty") << "" << 0;
}

void tst_Dispatch::routing()
{
    QFETCH(QString, uid);
    QFETCH(int, row);
    QCOMPARE(RouteRow(uid), row);
}

void tst_Dispatch::specialReaders_data()
{
    QTest::addColumn<QString>("uid");
    QTest::addColumn<QByteArray>("body"); // elements after the header
    QTest::addColumn<QStringList>("expected"); // Holder=value

    // Each row gives the UID, the body elements after the header, and the holder values expected
    // afterwards as Holder=value.
    auto row = [](const char* name, const char* uid, const char* body, QStringList expected) {
        QTest::newRow(name) << QString(uid) << QByteArray(body) << expected;
    };
    // ID is read from text as a 64-bit number, so 12345678901, which exceeds 32 bits, survives
    // whole.
    row("dummyexecsql 64-bit", "dummyexecsql", R"({"ID":"12345678901"})",
        {"LastInsertID=12345678901"});
    // An ID that does not read as a number stores -1.
    row("dummyexecsql not a number", "dummyexecsql", R"({"ID":"x"})", {"LastInsertID=-1"});
    // Exactly one body element is needed. With two elements, or without ID, LastInsertID keeps its
    // preset 77.
    row("dummyexecsql two elements", "dummyexecsql", R"({"ID":1},{"ID":2})", {"LastInsertID=77"});
    row("dummyexecsql no ID", "dummyexecsql", R"({"X":1})", {"LastInsertID=77"});
    // addschedule fills no holder. The ID of the last element becomes the notice count, keeping
    // only its low 32 bits: 4294967302 − 4294967296 = 6.
    row("addschedule last ID, low 32 bits", "addschedule", R"({"ID":5},{"X":1},{"ID":4294967302})",
        {"ResponseCount=6"});
    // With no body, or with an element lacking RESULT, ExistsCheckResult becomes 5.
    row("check_user_exists default", "check_user_exists", "", {"ExistsCheckResult=5"});
    row("check_user_exists RESULT", "check_user_exists", R"({"RESULT":"2"})",
        {"ExistsCheckResult=2"});
    // RESULT keeps only its low eight bits: 258 − 256 = 2.
    row("check_user_exists low 8 bits", "check_user_exists", R"({"RESULT":258})",
        {"ExistsCheckResult=2"});
    row("check_admin_exist no RESULT", "check_admin_exist", R"({"OTHER":1})",
        {"ExistsCheckResult=5"});
    // An unreadable RESULT gives 0, unlike a missing one.
    row("check_admin_exist unreadable", "check_admin_exist", R"({"RESULT":"x"})",
        {"ExistsCheckResult=0"});
    row("check_for_update", "check_for_update", R"({"VERSION":"2.0.1","PORT":9000})",
        {"AvailableVersion=2.0.1", "AvailableUpdaterPort=9000"});
    // A missing, unreadable or out-of-range PORT (70000 > 65535) falls back to 8082, and a missing
    // VERSION stores an empty text.
    row("check_for_update PORT missing", "check_for_update", R"({"VERSION":"2"})",
        {"AvailableVersion=2", "AvailableUpdaterPort=8082"});
    row("check_for_update PORT unreadable", "check_for_update", R"({"PORT":"x"})",
        {"AvailableVersion=", "AvailableUpdaterPort=8082"});
    row("check_for_update PORT out of range", "check_for_update", R"({"PORT":70000})",
        {"AvailableUpdaterPort=8082"});
    // Two elements leave both holders at their preset values.
    row("check_for_update two elements", "check_for_update", R"({"VERSION":"2"},{})",
        {"AvailableVersion=old", "AvailableUpdaterPort=77"});
    // A numeric CARD keeps its low 32 bits, so 4294967297 gives 1. The text "3000000000" is read
    // whole because it fits in 32 unsigned bits.
    row("scan_card 64-bit number", "scan_card", R"({"CARD":4294967297})", {"ScannedCard=1"});
    row("scan_card text", "scan_card", R"({"CARD":"3000000000"})", {"ScannedCard=3000000000"});
    // No body, or an unreadable CARD, gives 0.
    row("scan_card empty body", "scan_card", "", {"ScannedCard=0"});
    row("scan_card unreadable", "scan_card", R"({"CARD":"x"})", {"ScannedCard=0"});
    // The add and edit answers store ID as ScheduleOutputNewID, with 0 when unreadable. Two
    // elements change nothing, and the delete answer leaves the holder as it was.
    row("schedule_output_add", "schedule_output_add", R"({"ID":"15"})", {"ScheduleOutputNewID=15"});
    row("schedule_output_edit unreadable", "schedule_output_edit", R"({"ID":"x"})",
        {"ScheduleOutputNewID=0"});
    row("schedule_output_add two elements", "schedule_output_add", R"({"ID":1},{"ID":2})",
        {"ScheduleOutputNewID=77"});
    row("schedule_output_delete reads nothing", "schedule_output_delete", R"({"ID":3})",
        {"ScheduleOutputNewID=77"});
    // All three worktemplate answers read ID_TEMPLATE. An empty value stores -1, and a missing key
    // changes nothing.
    row("worktemplate_add", "worktemplate_add", R"({"ID_TEMPLATE":"8"})", {"WorkTemplateNewID=8"});
    row("worktemplate_edit unreadable", "worktemplate_edit", R"({"ID_TEMPLATE":""})",
        {"WorkTemplateNewID=-1"});
    row("worktemplate_delete", "worktemplate_delete", R"({"ID_TEMPLATE":9})",
        {"WorkTemplateNewID=9"});
    row("worktemplate_add no key", "worktemplate_add", R"({"ID":9})", {"WorkTemplateNewID=77"});
    // import_file stores STATUS, or -1 when unreadable; getlogstatus stores it too, but 0 when
    // unreadable.
    row("import_file", "import_file", R"({"STATUS":"3"})", {"ImportStatus=3"});
    row("import_file unreadable", "import_file", R"({"STATUS":"bad"})", {"ImportStatus=-1"});
    row("getlogstatus", "getlogstatus", R"({"STATUS":1})", {"LogStatus=1"});
    row("getlogstatus unreadable", "getlogstatus", R"({"STATUS":"x"})", {"LogStatus=0"});
    row("getcustomclient", "getcustomclient", R"({"CLIENT_ID":"17"})", {"ClientVariant=17"});
    // CLIENT_ID must read as a whole number, so 1.5 stores 0.
    row("getcustomclient unreadable", "getcustomclient", R"({"CLIENT_ID":1.5})",
        {"ClientVariant=0"});
    // SESSION sets the session and clears any login error.
    row("l0g1n session", "l0g1n", R"({"SESSION":"s-1","LOG_ID":4})",
        {"ServerSession=s-1", "LoginError="});
    // An "Error" pair clears the session and stores its text as the login error.
    row("l0g1n refused", "l0g1n", R"({"Error":"Wrong password"})",
        {"ServerSession=", "LoginError=Wrong password"});
    // An empty body, or more than one element, clears the session and stores "Invalid response".
    row("l0g1n empty body", "l0g1n", "", {"ServerSession=", "LoginError=Invalid response"});
    row("l0g1n two elements", "l0g1n", R"({"SESSION":"a"},{})",
        {"ServerSession=", "LoginError=Invalid response"});
    // One element with neither key leaves both holders as they were.
    row("l0g1n neither key", "l0g1n", R"({"X":1})", {"ServerSession=old", "LoginError=old"});
    // XLS is kept up to SIZE characters. SIZE 6 keeps all six, "3" keeps the first three, and a
    // SIZE past the end keeps the whole text.
    row("form 19/76", "clientrequest_form_19_76", R"({"XLS":"abcdef","SIZE":6})",
        {"FileStream=abcdef"});
    row("form 19/76 cut to SIZE", "clientrequest_form_19_76", R"({"XLS":"abcdef","SIZE":"3"})",
        {"FileStream=abc"});
    row("form 19/76 SIZE larger than text", "clientrequest_form_19_76",
        R"({"XLS":"abc","SIZE":1000000000})", {"FileStream=abc"});
    // A negative, zero or missing SIZE stores an empty stream.
    row("form 19/76 SIZE negative", "clientrequest_form_19_76", R"({"XLS":"abc","SIZE":-5})",
        {"FileStream="});
    row("form 19/76 SIZE 0", "clientrequest_form_19_76", R"({"XLS":"abc","SIZE":0})",
        {"FileStream="});
    row("form 19/76 no SIZE", "clientrequest_form_19_76", R"({"XLS":"abc"})", {"FileStream="});
    // The file's bytes come as characters of the server's Cyrillic code page
    // (NUL, Cyrillic, the undefined 0x98, a no-break space), one byte each.
    row("form 19/76 code page bytes", "clientrequest_form_19_76",
        R"({"XLS":"P\u0000\u0410\u044F\u0098\u00A0\u2116","SIZE":7})",
        {QStringLiteral(u"FileStream=P") + QChar(0) + QStringLiteral(u"\u00C0\u00FF\u0098\u00A0\u00B9")});
    // One character outside the code page empties the whole stream.
    row("form 19/76 character outside the code page", "clientrequest_form_19_76",
        R"({"XLS":"ab\u4E2D","SIZE":3})", {"FileStream="});
    // DATA is Base64 and is decoded into FileStream, and FILENAME is stored alongside it.
    row("download_file", "download_file", R"({"FILENAME":"report.pdf","DATA":"aGVsbG8=","SIZE":5})",
        {"FileStream=hello", "DownloadFileName=report.pdf"});
    row("download_file name reduced to a bare name", "download_file",
        R"({"FILENAME":"..\\..\\Windows\\evil.exe","DATA":"aGVsbG8=","SIZE":5})",
        {"FileStream=hello", "DownloadFileName=evil.exe"});
    // Leading dots are dropped too, so ../../.bashrc becomes bashrc.
    row("download_file name with folders", "download_file",
        R"({"FILENAME":"../../.bashrc","DATA":"aGk=","SIZE":2})",
        {"FileStream=hi", "DownloadFileName=bashrc"});
    // DATA that is not Base64, or SIZE 0, clears both the stream and the name.
    row("download_file DATA not Base64", "download_file",
        R"({"FILENAME":"a.txt","DATA":"@@@","SIZE":5})", {"FileStream=", "DownloadFileName="});
    row("download_file SIZE 0", "download_file", R"({"FILENAME":"a.txt","DATA":"aGk=","SIZE":0})",
        {"FileStream=", "DownloadFileName="});
}

void tst_Dispatch::specialReaders()
{
    QFETCH(QString, uid);
    QFETCH(QByteArray, body);
    QFETCH(QStringList, expected);
    presetHolders();
    ResultRecorder w;
    // HNDL is this window's handle, so only this window is notified.
    dispatch(frameOf(QStringLiteral(R"({"VER":"1","UID":"%1","HNDL":%2})")
                         .arg(uid)
                         .arg(w.handle())
                         .toUtf8(),
                     body));
    QTRY_COMPARE(w.results.size(), 1);
    for (const QString& e : expected) {
        // The holder name is the part of the expected text before '='.
        const QString holder = e.section('=', 0, 0);
        // The count an answer stands for travels with its notice.
        const QString text = holder == "ResponseCount" ? QString::number(w.counts.value(0))
                                                       : holderText(holder);
        // The rebuilt Holder=value text must equal the expected entry.
        QCOMPARE(holder + "=" + text, e);
    }
    // Every answer that passes the header reaches the window that asked.
    QCOMPARE(w.results, (QList<ResultRecorder::Result>{{uid, 0}}));
}

void tst_Dispatch::picture()
{
    // UserPicture is set to a 1×1 image before each dispatch. An answer that clears it therefore
    // leaves it null, and one that loads a picture leaves it 3×2.
    auto dispatchPicture = [](const QByteArray& element) {
        UserPicture = QImage(1, 1, QImage::Format_RGB32);
        dispatch(frameOf(R"({"VER":"1","UID":"getpicture"})", element));
    };
    dispatchPicture(R"({"PICTURE":")" + imageBase64("BMP") + "\"}");
    QCOMPARE(UserPicture.size(), QSize(3, 2));
    // JPEG is checked only where the Qt build can write it.
    if (QImageWriter::supportedImageFormats().contains("jpeg")) {
        dispatchPicture(R"({"PICTURE":")" + imageBase64("JPG") + "\"}");
        QCOMPARE(UserPicture.size(), QSize(3, 2));
    }
    // Text that is not Base64, Base64 that is no picture, and a missing PICTURE key all leave
    // UserPicture null.
    dispatchPicture(R"({"PICTURE":"not base64!"})");
    QVERIFY(UserPicture.isNull());
    dispatchPicture(R"({"PICTURE":"aGVsbG8="})"); // Base64, but not a picture
    QVERIFY(UserPicture.isNull());
    dispatchPicture(R"({"OTHER":1})");
    QVERIFY(UserPicture.isNull());
}

void tst_Dispatch::delivery()
{
    ResultRecorder asking, other;
    auto answer = [](quint32 hndl) {
        // HNDL is sent as text here and is still read as a handle.
        dispatch(frameOf(QStringLiteral(R"({"VER":"1","UID":"getcardlist7","HNDL":"%1"})")
                             .arg(hndl)
                             .toUtf8()));
    };
    using R = QList<ResultRecorder::Result>;

    // A window's handle sends the notice to that window only.
    answer(asking.handle());
    QCOMPARE(asking.results, (R{{"getcardlist7", 0}}));
    QCOMPARE(other.results, R{});

    // HNDL 0 reaches every window, so asking now has two results.
    answer(0);
    QCOMPARE(asking.results.size(), 2);
    QCOMPARE(other.results, (R{{"getcardlist7", 0}}));

    // With ERROR the notice reaches every window, whatever HNDL says.
    dispatch(frameOf(R"({"VER":"1","UID":"getcardlist7","HNDL":1,"ERROR":4})"));
    QCOMPARE(asking.results.last(), (ResultRecorder::Result{"getcardlist7", 4}));
    QCOMPARE(other.results.last(), (ResultRecorder::Result{"getcardlist7", 4}));

    // The link's own notices go to the asking window only.
    PostResult(asking.handle(), "timeout", 6);
    // Notices posted with PostResult reach only the given handle, so other keeps its two earlier
    // results.
    PostResult(asking.handle(), "action_already_exists", 7);
    QCoreApplication::sendPostedEvents();
    QCOMPARE(asking.results.mid(3), (R{{"timeout", 6}, {"action_already_exists", 7}}));
    QCOMPARE(other.results.size(), 2);

    // A window that closed before its answer came is skipped.
    const quint32 closedHandle = [] {
        ResultRecorder gone;
        return gone.handle();
    }();
    // The answer for that handle reaches no other window.
    answer(closedHandle);
    QCOMPARE(other.results.size(), 2);
    // ... also when the notice was already posted when it closed.
    auto* closing = new ResultRecorder;
    // A notice is posted to closing and then a broadcast is posted. closing is deleted before
    // delivery, and other still receives the broadcast.
    PostResult(closing->handle(), "userlist", 0);
    PostResultToAll("userlist", 0);
    delete closing;
    QCoreApplication::sendPostedEvents();
    QCOMPARE(other.results.last(), (ResultRecorder::Result{"userlist", 0}));
}

void tst_Dispatch::listReaderOwnsWhatItRead()
{
    TOwnerList<TestRecord> list;
    // The list registered for getcardlist receives the records read from its answers.
    QVERIFY(RegisterListReader<TestRecord>("getcardlist", list));
    ResultRecorder w;
    const QByteArray header = R"({"VER":"1","UID":"getcardlist"})";

    dispatch(frameOf(header, R"({"N":"a"},{},{"N":"b"})"));
    QCOMPARE(list.size(), 2); // an object without pairs makes no record
    QCOMPARE(list.at(1)->name, "b");
    // Both records are owned by the list, and no others are alive.
    QCOMPARE(TestRecord::alive, 2);

    // An element that is not an object breaks the frame: what was read so far
    // stays in the list (owned by it), the rest is not read, no notice is sent.
    ServerQueue().Add(frameOf(header, R"({"N":"c"},5,{"N":"d"})"));
    // Run through ServerQueue: the getlogstatus frame behind the broken one is still dispatched.
    ServerQueue().Add(frameOf(R"({"VER":"1","UID":"getlogstatus"})", R"({"STATUS":1})"));
    while (ServerQueue().count())
        ServerQueue().ProcessPending(1000);
    QCoreApplication::sendPostedEvents();
    // The new frame replaces the list's content: a and b are destroyed, c is kept, and d is never
    // read.
    QCOMPARE(list.size(), 1);
    QCOMPARE(list.at(0)->name, "c");
    QCOMPARE(TestRecord::alive, 1);
    // The broken frame posts no notice, while the earlier getcardlist answer and the getlogstatus
    // answer do.
    QCOMPARE(w.results, (QList<ResultRecorder::Result>{{"getcardlist", 0}, {"getlogstatus", 0}}));

    // Registering an empty reader removes the list reader for getcardlist.
    RegisterReader("getcardlist", {});
    dispatch(frameOf(header, R"({"N":"e"})")); // nothing registered: notification only
    QCOMPARE(list.size(), 1);
    // The notice still goes out, making three results.
    QCOMPARE(w.results.size(), 3);
    list.clear();
    // Clearing the list destroys its last record.
    QCOMPARE(TestRecord::alive, 0);
}

void tst_Dispatch::controllerOperationHandsOnItsObject()
{
    // The reader gets the body and a context. Setting handOver passes an object on to
    // ObjectQueueList.
    RegisterReader("controlleroperation", [](const TFrameBody& body, TDispatchContext& ctx) {
        // Only a non-zero COUNT hands an object over, so the second frame, with COUNT 0, queues
        // nothing.
        if (ctx.count != 0)
            ctx.handOver = std::make_unique<TestRecord>(body.at(0));
    });
    dispatch(frameOf(R"({"VER":"1","UID":"ControllerOperation5","COUNT":1})", R"({"N":"c1"})"));
    dispatch(frameOf(R"({"VER":"1","UID":"controlleroperation6","COUNT":0})", R"({"N":"c2"})"));
    QCOMPARE(ObjectQueueList().size(), 1);
    // The queued entry keeps the UID lower-cased, with its suffix.
    QCOMPARE(ObjectQueueList().at(0)->fuid, "controlleroperation5");
    QCOMPARE(static_cast<TestRecord*>(ObjectQueueList().at(0)->fobj.get())->name, "c1");
    ObjectQueueList().clear();
    // Clearing the object queue frees the handed-over record.
    QCOMPARE(TestRecord::alive, 0);
}

void tst_Dispatch::pushedFrames()
{
    QList<std::pair<QString, TQueueAction>> seen;
    // Registered for SOURCE 2. The reader records the third element's N with the action the
    // dispatcher chose, and queues a TestRecord as a user event.
    RegisterBroadcastReader(2, [&](const TFrameBody& body, const TBroadcastInfo& info) {
        seen.append({body.at(2)["N"].text(), info.action});
        QueueMessage(std::make_unique<TestRecord>(body.at(2)), qmUserEvent, info.action);
    });
    QSignalSpy queued(&MessageQueueList(), &TMessageQueueList::queued);
    ResultRecorder w1, w2;
    auto push = [](const QByteArray& body) {
        dispatch(frameOf(R"({"VER":"1","UID":"uid_broadcast","COUNT":1})", body));
    };

    BinResult = 7;
    push(R"({"SOURCE":4},{"BIN_RES":4294967298},{})");
    QCOMPARE(BinResult, 7u); // pushed frames wait until the user list is in
    // Windows are still notified while pushed frames wait.
    QCOMPARE(w1.results, (QList<ResultRecorder::Result>{{"uid_broadcast", 0}}));
    QCOMPARE(w2.results.size(), 1);

    LinkStatus().setBroadcastsEnabled(true);
    // With broadcasts on, SOURCE 4 stores BIN_RES, keeping its low 32 bits: 4294967298 −
    // 4294967296 = 2.
    push(R"({"SOURCE":4},{"BIN_RES":4294967298},{})");
    QCOMPARE(BinResult, 2u);
    // An unreadable BIN_RES stores 0.
    push(R"({"SOURCE":4},{"BIN_RES":"x"},{})");
    QCOMPARE(BinResult, 0u);
    BinResult = 7;
    push(R"({"SOURCE":4},{"BIN_RES":1})"); // fewer than three elements
    QCOMPARE(BinResult, 7u);
    // A missing SOURCE also leaves BinResult alone.
    push(R"({"NO_SOURCE":4},{"BIN_RES":1},{})");
    QCOMPARE(BinResult, 7u);

    // BROADCAST_ID 2 gives qaEdit and 9 gives qaNone. SOURCE sent as the text "2" works like the
    // number, and SOURCE 5 has no reader.
    push(R"({"SOURCE":2,"BROADCAST_ID":2},{"CMD":1},{"N":"u1"})");
    push(R"({"SOURCE":"2","BROADCAST_ID":9},{"CMD":1},{"N":"u2"})");
    push(R"({"SOURCE":5,"BROADCAST_ID":1},{},{"N":"u3"})"); // unknown source: nothing
    QCOMPARE(seen, (QList<std::pair<QString, TQueueAction>>{{"u1", qaEdit}, {"u2", qaNone}}));
    // Only the two SOURCE 2 frames queued a message.
    QCOMPARE(queued.count(), 2);
    // takeFirst hands over the owning pointer: resetting it destroys one record, and clearing the
    // queue destroys the other.
    auto first = MessageQueueList().takeFirst();
    QCOMPARE(first->fQueueMode, qmUserEvent);
    QCOMPARE(first->fQueueAction, qaEdit);
    QCOMPARE(TestRecord::alive, 2);
    first.reset();
    MessageQueueList().clear();
    QCOMPARE(TestRecord::alive, 0);
}

QTEST_MAIN(tst_Dispatch)
#include "tst_Dispatch.moc"
