// Every request operation against the table of what the server must receive:
// command code, UID (with suffix), MOD, window handle and the query keys in
// order with their values. Each row drives the real link against the fake
// server and reads the request back from the bytes the server received.
#include "app/Globals.h"
#include "support/FakeClock.h"
#include "link/ClientThread.h"
#include "link/Dispatch.h"
#include "wire/JsonValue.h"
#include "wire/UidTable.h"
#include "model/Holders.h"
#include "model/Workstation.h"
#include "model/WorkstationUser.h"
#include "platform/Clock.h"
#include "support/FakeServer.h"
#include "support/Recorders.h"

#include <QSet>
#include <QTest>
#include <functional>
#include <memory>

namespace {

using Invoke = std::function<bool(TClientThread&)>;

// Handle of the asking window, passed by most rows and expected back as HNDL. Rows whose call
// takes no window handle (CheckUserExists, BroadcastUser, BroadcastController, CheckAdminExist)
// expect HNDL 0 instead.
constexpr quint32 W = 77; // the asking window's handle
// Set on the link with setLogFunction before every call, so audited requests end their query with
// LOG_FUNC=9. Afterwards everyOperation expects LogFunction() to read 0 if the request carried the
// code and 9 if it did not.
constexpr int kAuditCode = 9;

// Members are built in declaration order, so server exists before the constructor reads its
// address and port for link. Because link is a unique_ptr member, it is destroyed before the
// server it points at.
struct Wire {
    FakeServer server;
    FakeClock clock;
    std::unique_ptr<TClientThread> link;
    Wire() : link(std::make_unique<TClientThread>(server.address(), server.port()))
    {
        TLinkStamp stamp;
        stamp.version = QStringLiteral("1.2.3.4");
        link->setStamp(stamp);
    }
    // Both sides must agree before a request is sent: the link must report ssConnected and the
    // fake server must have accepted the connection. The && skips the server wait if the link
    // never connects within qWaitFor's timeout.
    bool connected()
    {
        return QTest::qWaitFor([this] { return link->socketState() == ssConnected; }) &&
               server.waitForConnection();
    }
};

// "KEY=value" for each member of a JSON object, in order; values as compact JSON.
QStringList members(const JsonValue& object)
{
    QStringList out;
    for (qsizetype i = 0; i < object.size(); ++i)
        out << object.keyTextAt(i) + QLatin1Char('=') + QString::fromUtf8(object.at(i).toJson());
    return out;
}

// The expected strings render dates as dd.MM.yyyy ("05.03.2024") and times as HH:mm:ss
// ("08:30:00"). Most date-times appear as "05.03.2024 07:08:09", but AB_START expects "2024-03-05
// 07:08:09".
const QDate d1(2024, 3, 5);
const QDate d2(2024, 4, 6);
const QDateTime t1(d1, QTime(7, 8, 9));
const QDateTime t2(d2, QTime(23, 59, 58));
const QTime h1(8, 30, 0);
const QTime h2(17, 0, 15);

// Each field gets a distinct value so userFields can tie every key to one source. The Abonament
// aggregate {1, 30, 2, t1, 10, 1, 31} is expected as AB_ENABLED=1 through AB_DOW=31 in that order.
// Retired true becomes RETIRED=1.
TReqUser user()
{
    TReqUser u;
    u.forGroup = 0;
    u.first_name_ = "Ivan";
    u.sur_name_ = "P";
    u.last_name_ = "K";
    u.egn_ = "8001010000";
    u.lk_num_ = "L1";
    u.lk_date_ = "01.02.2020";
    u.mandatory_info_ = "M1";
    u.additional_info_ = "A1";
    u.email_ = "a@b.c";
    u.card_ = 1234;
    u.ext = "jpg";
    u.ts = "T1";
    u.license_plate_ = "CA1";
    u.id_dept = 3;
    u.id_jobpos = 4;
    u.Retired = true;
    u.Koef = 1.5;
    u.ext_id = "77";
    u.Tab = "88";
    u.Phone = "555";
    u.Location = "Sofia";
    u.NDog = "99";
    u.DDog = "D";
    u.TDog = "TD";
    u.Abonament = {1, 30, 2, t1, 10, 1, 31};
    u.lpr = 1;
    return u;
}

// Expected query for userAdd (idEdit 0) and userEdit (42). PICTURE, DRETIRED and ACCESS_TEMPLATE
// appear even though user() never sets them. EXT_ID, TAB and NDOG are set as strings but must
// arrive as bare numbers (EXT_ID=77). LOG_FUNC last marks the row as audited.
QStringList userFields(qint64 idEdit)
{
    return {R"(FOR_GROUP=0)", R"(FIRST_NAME="Ivan")", R"(SUR_NAME="P")", R"(LAST_NAME="K")",
            R"(EGN="8001010000")", R"(PERSONAL_CARD_ID="L1")",
            R"(PERSONAL_CARD_ID_DATE="01.02.2020")", R"(MANDATORY_INFO="M1")",
            R"(ADDITIONAL_INFO="A1")", R"(EMAIL="a@b.c")", "CARD=1234", R"(PICTURE="")",
            QStringLiteral("ID_EDIT=%1").arg(idEdit), R"(IMG_EXT="jpg")", R"(IMG_TS="T1")",
            R"(LICENSE_PLATE="CA1")", "ID_DEPARTMENT=3", "ID_JOB_POSITION=4", "RETIRED=1",
            "KOEF=1.5", "EXT_ID=77", "TAB=88", R"(PHONE="555")", R"(LOCATION="Sofia")", "NDOG=99",
            R"(DDOG="D")", R"(TDOG="TD")", R"(DRETIRED="")", "AB_ENABLED=1",
            "AB_VALIDITY_COUNT=30", "AB_VALIDITY_TYPE=2", R"(AB_START="2024-03-05 07:08:09")",
            "AB_COUNT=10", "AB_REPEAT=1", "AB_DOW=31", "ACCESS_TEMPLATE=0", "LPR=1",
            "LOG_FUNC=9"};
}

// One card entry shared by the three card rows. Enroll expects CARDOLD 0 despite the 111 here.
// Update sends CARDOLD 111 and CARDNEW 222. Delete zeroes TIMEZONE, RFID_1 and RFID_2 and sends no
// ABONAMENT keys.
const QList<TReqCardEntry> cards{{2, 9, 111, 222, 3, true, false, false, true}};

// Only reader 1's worktime and role are set. controllerFields therefore expects RFID_1_WORKTIME=1
// and RFID_1=1 while reader 2's pair arrives as 0. Output descriptions Q1–Q4 map to
// RELAY_n_DESCRIPTION.
TReqController controller()
{
    TReqController c;
    c.description_controller = "C1";
    c.description_rfid_1 = "R1";
    c.description_rfid_2 = "R2";
    c.description_output = {"Q1", "Q2", "Q3", "Q4"};
    c.description_input = {"I1", "I2", "I3", "I4"};
    c.worktime_rfid_1 = true;
    c.role_rfid_1 = 1;
    c.Temperature_Scan_Interval = 30;
    c.cam = {1, 2, 3, 4};
    return c;
}

// ROM_SETUP=* is a wildcard: everyOperation checks that this key sits at this position but ignores
// its value. The id is 0 for AddController and 2 for EditController.
QStringList controllerFields(qint64 id)
{
    return {QStringLiteral("ID_CONTROLLER=%1").arg(id), "ROM_SETUP=*",
            R"(DESCRIPTION_CONTROLLER="C1")", R"(RFID_1_DESCRIPTION="R1")",
            R"(RFID_2_DESCRIPTION="R2")", R"(INPUT_1_DESCRIPTION="I1")",
            R"(INPUT_2_DESCRIPTION="I2")", R"(INPUT_3_DESCRIPTION="I3")",
            R"(INPUT_4_DESCRIPTION="I4")", R"(RELAY_1_DESCRIPTION="Q1")",
            R"(RELAY_2_DESCRIPTION="Q2")", R"(RELAY_3_DESCRIPTION="Q3")",
            R"(RELAY_4_DESCRIPTION="Q4")", "RFID_1_WORKTIME=1", "RFID_2_WORKTIME=0", "RFID_1=1",
            "RFID_2=0", "TEMPERATURE_SCAN_INTERVAL=30", "CAM_1=1", "CAM_2=2", "CAM_3=3",
            "CAM_4=4", "LOG_FUNC=9"};
}

// The DepartmentChange row expects this node serialized as JSON text inside a quoted string. Its
// inner quotes are escaped, and the entry carries ID 0, NAME "Top", ID_DEPARTMENT 1 and PARENT_ID
// -1.
const QList<TReqDepartmentNode> oneNode{{"Top", 1, -1}};

// The SetTimeZone row expects these values as TZ_NUM=5, TZ_ACTIVE=1 and TZ_RELAYOPEN=3. The dates
// and times are split into separate quoted fields, e.g. TZ_STOPTIME="17:00:15", and DAYS is
// checked only by key.
TReqTimeZone timeZone()
{
    TReqTimeZone z;
    z.Num = 5;
    z.Active = true;
    z.OpenRelay = 3;
    z.StartDate = d1;
    z.StartTime = h1;
    z.StopDate = d2;
    z.StopTime = h2;
    return z;
}

// ID 11 shows up only in the edit row. The add row sends ID_CONTROLLER but no ID. The Relay and
// Day arrays map in order to RELAY_1..4 and MONDAY..SUNDAY.
TReqScheduleOutput output()
{
    TReqScheduleOutput o;
    o.ID = 11;
    o.ID_Controller = 2;
    o.Description = "Bell";
    o.Relay = {1, 0, 0, 1};
    o.Day = {1, 1, 1, 1, 1, 0, 0};
    o.StartTime = QTime(8, 0, 0);
    o.EndTime = QTime(8, 0, 5);
    return o;
}

// Fields shared by ScheduleOutputAdd and ScheduleOutputEdit, appended after their differing
// leading keys. Five-second span: STARTTIME "08:00:00", ENDTIME "08:00:05".
QStringList outputTail()
{
    return {R"(DESCRIPTION="Bell")", "RELAY_1=1", "RELAY_2=0", "RELAY_3=0", "RELAY_4=1",
            "MONDAY=1", "TUESDAY=1", "WEDNESDAY=1", "THURSDAY=1", "FRIDAY=1", "SATURDAY=0",
            "SUNDAY=0", R"(STARTTIME="08:00:00")", R"(ENDTIME="08:00:05")", "LOG_FUNC=9"};
}

TWorkstation makeWorkstation()
{
    TWorkstation ws;
    ws.ID = 12;
    ws.Description = "Desk";
    ws.Name = "PC1";
    ws.IP = "10.0.0.7";
    return ws;
}
TWorkstationUser makeWorkstationUser()
{
    TWorkstationUser wu;
    wu.ID = 13;
    wu.User_ID = 14;
    wu.PC_ID = 12;
    wu.Username = "op";
    wu.Password = "pw";
    return wu;
}
// Built once at namespace scope, so the WorkstationCmd and WorkstationUserCmd lambdas can pass
// their addresses without capturing anything.
const TWorkstation workstation = makeWorkstation();
const TWorkstationUser workstationUser = makeWorkstationUser();

// Shared by WorkTimeAdvanced, Form76Online and Form19Online, which each send a different subset.
// JPos, VisualAttribsOnly, OutOfShift, p1 and p2 appear only in the advanced row (PERCENTOT=150,
// PERCENTDO=200). is_dept appears only in formFields as IS_DEPT=1.
TReqWorkTimeReport report()
{
    TReqWorkTimeReport r;
    r.dateFrom = d1;
    r.dateTo = d2;
    r.usrList = "9,10";
    r.shiftFinish = 360;
    r.shiftStart = 1;
    r.shiftEnd = 0;
    r.minus_to_zero = true;
    r.is_dept = true;
    r.dept_name = "Sales";
    r.JPos = "Chef";
    r.VisualAttribsOnly = true;
    r.OutOfShift = 2;
    r.p1 = 150;
    r.p2 = 200;
    return r;
}

// Same report for both forms. Only FORM_TYPE_19_76 differs (19 or 76), and FILE_ONLINE=1 is always
// appended last. No LOG_FUNC, so these rows expect the audit code left untouched.
QStringList formFields(int type)
{
    return {R"(DATE_START="05.03.2024")", R"(DATE_STOP="06.04.2024")", R"(USER_LIST="9,10")",
            "SE_SHIFTFINISH=360", "SHIFTSTART=1", "SHIFTSTOP=0", "MINUS=1", "IS_DEPT=1",
            R"(DEPT_NAME="Sales")", QStringLiteral("FORM_TYPE_19_76=%1").arg(type),
            "FILE_ONLINE=1"};
}

// Id 17 is expected only by EditHoliday and DeleteHoliday. The date-time t1 is sent as a date
// only: STARTTIME="05.03.2024". The trailing 3, 5, 2024 become DATE_MONTH, DATE_DAY and DATE_YEAR.
const TReqHoliday holiday{17, t1, 2.5, 1, "NY", 3, 5, 2024};
QStringList holidayTail()
{
    return {R"(STARTTIME="05.03.2024")", "E_HOLIDAY=2.5", "IS_CHECKED=1", R"(DESCRIPTION="NY")",
            "DATE_MONTH=3", "DATE_DAY=5", "DATE_YEAR=2024"};
}

// The relay flags true, false, false, true become ALLOW_OPEN_RELAY_1..4 values 1, 0, 0, 1 in
// rightsJson. Only coordinators flagged true are listed in coordinatorJson: 21 and 23 appear and
// 22 is dropped.
const QList<TReqControllerRights> relayRights{{2, {true, false, false, true}}};
const QList<TReqCoordinator> coordinators{{21, true}, {22, false}, {23, true}};
const QString rightsJson = QStringLiteral(
    R"(CONTROLLERS=[{"ID":2,"ALLOW_OPEN_RELAY_1":1,"ALLOW_OPEN_RELAY_2":0,)"
    R"("ALLOW_OPEN_RELAY_3":0,"ALLOW_OPEN_RELAY_4":1}])");
const QString coordinatorJson = QStringLiteral(R"(COORDINATOR=[{"ID":21},{"ID":23}])");

// withTable puts TABLE_NAME first; ReportAbonamenti is the row that omits it. ID_DEPARTMENT and
// ID_CONTROLLER are expected as quoted strings, ID_USER and ID_JOB_POSITION as numbers. from and
// to are appended verbatim, so callers pass them with their quotes.
QStringList chronologicalFields(bool withTable, const QString& from, const QString& to)
{
    QStringList f;
    if (withTable)
        f << R"(TABLE_NAME="tblreportchronological")";
    f << "ID_USER=9" << R"(ID_DEPARTMENT="3")" << "ID_JOB_POSITION=4" << R"(ID_CONTROLLER="2,5")"
      << "DATE_FROM=" + from << "DATE_TO=" + to << "ORDER_BY=1";
    return f;
}

// The day array maps to MONDAY..SUNDAY as 1,0,1,0,1,0,0. emailAddEdit is expected to add ID_EDIT=0
// between RECEPIENTS and the weekdays, and lang becomes LANGUAGE=2.
TReqEmail email()
{
    TReqEmail e;
    e.smtp_server_ = "smtp.x";
    e.smtp_port = 465;
    e.smtp_ssl = 1;
    e.sender_address = "s@x";
    e.user = "u";
    e.pass = "p";
    e.subject = "Subj";
    e.startdatetime = "05.03.2024 07:08:09";
    e.reoccurance = 3;
    e.report_num = 5;
    e.period_num = 1;
    e.id_department = "3,4";
    e.recepients = "r@x";
    e.day = {1, 0, 1, 0, 1, 0, 0};
    e.lang = 2;
    return e;
}

// These carry their JSON quotes because members() renders string values with them, so period reads
// DATE_FROM="05.03.2024".
const QString D1 = QStringLiteral(R"("05.03.2024")");
const QString D2 = QStringLiteral(R"("06.04.2024")");
const QStringList period{"DATE_FROM=" + D1, "DATE_TO=" + D2};

} // namespace

// Needed so std::function can be a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(Invoke)

class tst_Requests : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void uidTable();
    void everyOperation_data();
    void everyOperation();
};

// Nothing to prepare: each everyOperation row builds its own Wire.
void tst_Requests::initTestCase()
{
}

// The names are unique, and every name the answer router knows names a request.
void tst_Requests::uidTable()
{
    // Any name seen twice fails, and the failure message carries that name.
    QSet<std::string_view> seen;
    for (const std::string_view name : UID_TABLE) {
        QVERIFY2(!seen.contains(name), name.data());
        seen.insert(name);
    }
    // Pins the table's first and last entries and the -1 result for an unknown name. The
    // last-entry check fails if entries are appended without kUidTableSize moving too.
    QCOMPARE(UidTableIndex("userlist"), 0);
    QCOMPARE(UidTableIndex("template_access_set"), kUidTableSize - 1);
    QCOMPARE(UidTableIndex("no_such_request"), -1);
    // Route rows are numbered from 1 through RouteRowCount() inclusive, and each row's constant
    // must be found in UID_TABLE.
    for (int row = 1; row <= RouteRowCount(); ++row)
        QVERIFY2(UidTableIndex(RouteConstant(row).toStdString()) >= 0,
                 qPrintable(RouteConstant(row)));
}

void tst_Requests::everyOperation_data()
{
    // Column order here must match the stream order in row(), which pushes call first even though
    // the lambda takes it after fields.
    QTest::addColumn<Invoke>("invoke");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("uid");     // a UID constant
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<quint32>("mod");
    QTest::addColumn<quint32>("hndl");
    QTest::addColumn<QStringList>("fields"); // KEY=value in order; KEY=* any value

    // suffix defaults to empty and mod to 0, so most rows expect the bare UID and MOD 0. Only rows
    // that pass them, such as the card and controller operations, expect a suffixed UID or a MOD.
    auto row = [](const char* name, int code, const char* uid, quint32 hndl, QStringList fields,
                  Invoke call, const char* suffix = "", quint32 mod = 0) {
        QTest::newRow(name) << call << code << QString(uid) << QString(suffix) << mod << hndl
                            << fields;
    };

    // --- Users, pictures and cards
    row("GetUserList", 224, "userlist", W, {"FOR_GROUP=1"},
        [](TClientThread& l) { return l.GetUserList(W, 1); });
    row("GetSingleUser", 230, "getsingleuser", W, {"ID_EDIT=5"},
        [](TClientThread& l) { return l.GetSingleUser(W, 5); });
    row("GetUserCardList", 231, "getcardlist", W, {"ID_EDIT=6"},
        [](TClientThread& l) { return l.GetUserCardList(W, 6); });
    row("userAdd", 228, "addedituser", W, userFields(0),
        [](TClientThread& l) { return l.userAdd(W, user()); });
    row("userEdit", 229, "addedituser", W, userFields(42),
        [](TClientThread& l) { return l.userEdit(W, user(), 42); });
    row("userDelete", 232, "deleteuser", W, {"ID_EDIT=7", "LOG_FUNC=9"},
        [](TClientThread& l) { return l.userDelete(W, 7); });
    row("CheckUserExists", 39, "check_user_exists", 0,
        {"ID_USER=8", R"(MANDATORY_INFO="M2")", "CARD_ID=4321", R"(LICENSE_PLATE="CB2")",
         "EXT_ID=55"},
        [](TClientThread& l) { return l.CheckUserExists(8, "M2", 4321, "CB2", "55"); });
    row("BroadcastUser", 21, "uid_broadcast", 0, {"ID_USER=9", "BROADCAST_ID=3"},
        [](TClientThread& l) { return l.BroadcastUser(9, 3); });
    // The suffix is passed to the call and expected appended to the UID, so the server sees
    // "cardoperation_enroll".
    row("EnrollCard", 16, "cardoperation", W,
        {R"(CARD_OPERATION=[{"ID_CONTROLLER":2,"ID_USER":9,"CARDOLD":0,"CARDNEW":222,)"
         R"("TIMEZONE":3,"RFID_1":1,"RFID_2":0,"ABONAMENT1":0,"ABONAMENT2":1}])",
         "LOG_FUNC=9"},
        [](TClientThread& l) { return l.EnrollCard(W, "_enroll", cards); }, "_enroll");
    row("UpdateCard", 17, "cardoperation", W,
        {R"(CARD_OPERATION=[{"ID_CONTROLLER":2,"ID_USER":9,"CARDOLD":111,"CARDNEW":222,)"
         R"("TIMEZONE":3,"RFID_1":1,"RFID_2":0,"ABONAMENT1":0,"ABONAMENT2":1}])",
         "LOG_FUNC=9"},
        [](TClientThread& l) { return l.UpdateCard(W, "_update", cards); }, "_update");
    row("DeleteCard", 18, "cardoperation", W,
        {R"(CARD_OPERATION=[{"ID_CONTROLLER":2,"ID_USER":9,"CARDOLD":111,"CARDNEW":222,)"
         R"("TIMEZONE":0,"RFID_1":0,"RFID_2":0}])",
         "LOG_FUNC=9"},
        [](TClientThread& l) { return l.DeleteCard(W, "_delete", cards); }, "_delete");
    row("ScanCard", 84, "scan_card", W, {"ID_CONTROLLER=2", "ID_READER=1"},
        [](TClientThread& l) { return l.ScanCard(2, 1, W, "_s"); }, "_s");
    // The 256 passed to the call is the value expected back as MOD.
    row("RFID_Card_Upload", 20, "rfidcardupload", W, {"ID_CONTROLLER=2"},
        [](TClientThread& l) { return l.RFID_Card_Upload(2, W, 256, "_u"); }, "_u", 256);
    // The explicit length 3 keeps the leading zero byte. The bytes 0x00, 0x7f and 0xff are
    // expected as the JSON number array [0,127,255], each byte read unsigned.
    row("ImportFile", 196, "import_file", W,
        {R"(FILENAME="f.csv")", "DATA=[0,127,255]", "TYPE=2"}, [](TClientThread& l) {
            return l.ImportFile("f.csv", QByteArray("\x00\x7f\xff", 3), 2, W);
        });

    // --- Departments and job positions
    row("GetDepartmentStream", 92, "getdepartmentstream", W, {},
        [](TClientThread& l) { return l.GetDepartmentStream(W); });
    row("DepartmentChange", 88, "department_change", W,
        {R"(DEPARTMENTS_CHR="[{\"ID\":0,\"NAME\":\"Top\",\"ID_DEPARTMENT\":1,\"PARENT_ID\":-1}]")",
         "LOG_FUNC=9"},
        [](TClientThread& l) { return l.DepartmentChange(W, oneNode, {}); });
    // Only the key of DEPARTMENTS_CHR is checked, by wildcard. The "bin" argument has no field of
    // its own among the expected keys.
    row("DepartmentDelete", 89, "department_change", W,
        {"DEPARTMENTS_CHR=*", "ID_DEPARTMENT_DELETED=4", R"(ID_CHILDREN_DELETED="4,5")",
         "LOG_FUNC=9"},
        [](TClientThread& l) { return l.DepartmentDelete(W, oneNode, {}, "bin", "4,5", 4); });
    // The bool is expected as OPERATION=1 here; DepartmentScheduleMove passes false and expects
    // OPERATION=0.
    row("DepartmentUserMove", 93, "department_user_change", W,
        {"ID_DEPARTMENT=3", "ID_USER=9", "OPERATION=1", "LOG_FUNC=9"},
        [](TClientThread& l) { return l.DepartmentUserMove(W, 3, 9, true); });
    row("AbonamentiForDepartment", 133, "abonaments_for_department", W, {"ID_USER=9"},
        [](TClientThread& l) { return l.AbonamentiForDepartment(9, W); });
    row("AbonamentiForJobPosition", 134, "abonaments_for_jobposition", W, {"ID_USER=9"},
        [](TClientThread& l) { return l.AbonamentiForJobPosition(9, W); });
    row("JobPositionList", 121, "job_position_list", W, {},
        [](TClientThread& l) { return l.JobPositionList(W); });
    row("JobPositionAdd", 117, "job_position_add", W, {R"(DESCRIPTION="Chef")"},
        [](TClientThread& l) { return l.JobPositionAdd("Chef", W); });
    row("JobPositionEdit", 118, "job_position_edit", W,
        {"ID_JOB_POSITION=4", R"(DESCRIPTION="Chef")", "ORDER_ID=-1"},
        [](TClientThread& l) { return l.JobPositionEdit(4, "Chef", -1, W); });
    row("JobPositionDelete", 119, "job_position_delete", W, {"ID_JOB_POSITION=4"},
        [](TClientThread& l) { return l.JobPositionDelete(4, W); });
    row("JobPositionUser", 120, "job_position_user", W, {"ID_JOB_POSITION=4", "ID_USER=9"},
        [](TClientThread& l) { return l.JobPositionUser(W, 4, 9); });

    // --- Controllers and devices
    row("GetControllerList", 225, "controllerlist", W, {"FOR_GROUP=0"},
        [](TClientThread& l) { return l.GetControllerList(W, 0); });
    row("GetControllerSetup", 9, "getsinglecontroller", W,
        {R"(IP="10.0.0.5")", "PORT=1234", "PIN=4321", "ID_CONTROLLER=2"},
        [](TClientThread& l) { return l.GetControllerSetup(2, "10.0.0.5", 1234, 4321, W); });
    row("AddController", 6, "controlleroperation", W, controllerFields(0),
        [](TClientThread& l) { return l.AddController(controller(), W, "_a"); }, "_a");
    row("EditController", 7, "controlleroperation", W, controllerFields(2),
        [](TClientThread& l) { return l.EditController(2, controller(), W, "_e"); }, "_e");
    row("DeleteController", 8, "controlleroperation", W, {"ID_CONTROLLER=2", "LOG_FUNC=9"},
        [](TClientThread& l) { return l.DeleteController(2, W, "_d"); }, "_d");
    row("BroadcastController", 5, "uid_broadcast", 0, {"ID_CONTROLLER=2", "BROADCAST_ID=1"},
        [](TClientThread& l) { return l.BroadcastController(2, 1, "_b"); }, "_b");
    row("ControllerRelayOpen", 23, "cardoperation", W, {"ID_CONTROLLER=2", "RELAY=3", "ADMIN=0"},
        [](TClientThread& l) { return l.ControllerRelayOpen(2, 3, W); });
    row("GetTimeZone", 160, "timezone_get", W, {"ID_CONTROLLER=2", "TZ=5"},
        [](TClientThread& l) { return l.GetTimeZone(2, 5, W); });
    // The call takes a pointer, so z is a named local that outlives the call inside the lambda.
    row("SetTimeZone", 161, "timezone_set", W,
        {"ID_CONTROLLER=2", "TZ_NUM=5", "TZ_ACTIVE=1", "TZ_RELAYOPEN=3",
         R"(TZ_STARTDATE="05.03.2024")", R"(TZ_STARTTIME="08:30:00")",
         R"(TZ_STOPDATE="06.04.2024")", R"(TZ_STOPTIME="17:00:15")", "DAYS=*"},
        [](TClientThread& l) {
            const TReqTimeZone z = timeZone();
            return l.SetTimeZone(2, W, &z);
        });
    row("GetDigitalInputList", 101, "digital_inputs_list", W, {},
        [](TClientThread& l) { return l.GetDigitalInputList(W); });
    row("GetControllerCameras", 24, "controller_camera_list_get", W, {},
        [](TClientThread& l) { return l.GetControllerCameras(W); });
    row("SetControllerCameras", 25, "controller_camera_list_set", W,
        {R"(CONTROLLERCAMERALIST=[{"ID_CONTROLLER":2,"RFID_READER":1,"CAMERA_TYPE":3,)"
         R"("CAMERA_NUM":4,"PORT":37777,"USER":"u","PASS":"p","IP":"10.0.0.9",)"
         R"("SECONDARY_ENABLED":1,"SECONDARY_INTERVAL":900,"SECONDARY_COUNT":2}])",
         "LOG_FUNC=9"},
        [](TClientThread& l) {
            return l.SetControllerCameras(W, {{2, 1, 3, 4, 37777, "u", "p", "10.0.0.9", 1, 900,
                                               2}});
        });
    // The expected field order (type, number, port, user, password, IP) differs from the argument
    // order. The query follows the request's own layout, not the call signature.
    row("GetCameraTestSnapShot", 40, "get_camera_preview_snapshot", W,
        {"CAMERA_TYPE=3", "CAMERA_NUM=4", "PORT=37777", R"(USERNAME="u")", R"(PASSWORD="p")",
         R"(IP="10.0.0.9")"},
        [](TClientThread& l) {
            return l.GetCameraTestSnapShot(W, "10.0.0.9", 37777, "u", "p", 4, 3);
        });
    // Date-times here keep their time part: D1="05.03.2024 07:08:09".
    row("GetSnapShotList", 36, "get_snapshot_list", W,
        {"ID_CONTROLLER=2", "ID_READER=1", R"(D1="05.03.2024 07:08:09")",
         R"(D2="06.04.2024 23:59:58")"},
        [](TClientThread& l) { return l.GetSnapShotList(W, 2, 1, t1, t2); });
    row("GetSingleSnapShot", 38, "get_single_snapshot", W, {R"(FILENAME="s.jpg")", "OFFSET=3"},
        [](TClientThread& l) { return l.GetSingleSnapShot(W, "s.jpg", 3); });
    row("DeleteSnapShot", 37, "delete_snapshot", W, {R"(FILENAME="s.jpg")"},
        [](TClientThread& l) { return l.DeleteSnapShot(W, "s.jpg"); });

    // --- Access templates, zones, outputs and workstations
    row("TemplateAccessList", 109, "template_access_list", W, {"CMD=1", "ID=6", R"(NAME="T")"},
        [](TClientThread& l) { return l.TemplateAccessList(1, 6, "T", W); });
    row("TemplateAccessController", 110, "template_access_controller_list", W,
        {"CMD=0", "ID_TEMPLATE=6",
         R"(CONTROLLERS=[{"ID_CONTROLLER":2,"RFID_1":1,"RFID_2":0,"READER_CHECK":2,)"
         R"("TIMEZONE":5}])"},
        [](TClientThread& l) {
            return l.TemplateAccessController(0, 6, {{2, true, false, false, true, 5}}, W);
        });
    row("TemplateAccessSet", 111, "template_access_set", W,
        {"CMD=0", "ID=6", R"(DEPT_USER="3, 4")"},
        [](TClientThread& l) { return l.TemplateAccessSet(0, 6, "3, 4", W); });
    row("GetZonesList", 102, "zone_list", W, {},
        [](TClientThread& l) { return l.GetZonesList(W); });
    row("ZoneAdd", 103, "zone_add", W, {R"(DESCRIPTION="Z")"},
        [](TClientThread& l) { return l.ZoneAdd("Z", W); });
    row("ZoneEdit", 105, "zone_edit", W, {"ID_ZONE=7", R"(DESCRIPTION="Z")"},
        [](TClientThread& l) { return l.ZoneEdit(7, "Z", W); });
    row("ZoneDelete", 104, "zone_delete", W, {"ID_ZONE=7"},
        [](TClientThread& l) { return l.ZoneDelete(7, W); });
    row("ZoneAssignController", 112, "zone_assign_controller", W,
        {"ID_ZONE=7", "ID_CONTROLLER=2", "VALUE=1"},
        [](TClientThread& l) { return l.ZoneAssignController(7, 2, 1, W); });
    row("ScheduleOutputList", 97, "schedule_output_list", W, {},
        [](TClientThread& l) { return l.ScheduleOutputList(W); });
    row("ScheduleOutputAdd", 98, "schedule_output_add", W,
        QStringList{"ID_CONTROLLER=2"} + outputTail(),
        [](TClientThread& l) { return l.ScheduleOutputAdd(output(), W); });
    row("ScheduleOutputEdit", 99, "schedule_output_edit", W,
        QStringList{"ID_CONTROLLER=2", "ID=11"} + outputTail(),
        [](TClientThread& l) { return l.ScheduleOutputEdit(output(), W); });
    row("ScheduleOutputDelete", 100, "schedule_output_delete", W, {"ID=11", "LOG_FUNC=9"},
        [](TClientThread& l) { return l.ScheduleOutputDelete(11, W); });
    // Each list is sent after CMD only when a record is given, i.e. for cmd 1 to 3.
    const QStringList wsFields{"ID=12", R"(DESCRIPTION="Desk")", R"(NAME="PC1")",
                               R"(IP="10.0.0.7")"};
    const QStringList wuFields{"ID=13", "USER_ID=14", "PC_ID=12", R"(USERNAME="op")",
                               R"(PASSWORD="pw")"};
    static const char* const wsUids[4] = {"workstation_list", "workstation_add",
                                          "workstation_edit", "workstation_delete"};
    static const char* const wuUids[4] = {"workstationuser_list", "workstationuser_add",
                                          "workstationuser_edit", "workstationuser_delete"};
    // Each cmd 0–3 yields two rows with the UID picked from the arrays above and MOD 1024. Cmd 0
    // passes nullptr and expects only CMD=0; the others pass the fixture and expect its fields.
    // cmd and given are captured by value because the loop variable changes.
    for (int cmd = 0; cmd < 4; ++cmd) {
        const QString cmdField = QStringLiteral("CMD=%1").arg(cmd);
        const bool given = cmd != 0;
        row(qPrintable(QStringLiteral("WorkstationCmd %1").arg(cmd)), 124, wsUids[cmd], W,
            QStringList{cmdField} + (given ? wsFields : QStringList()),
            [cmd, given](TClientThread& l) {
                return l.WorkstationCmd(W, cmd, given ? &workstation : nullptr);
            },
            "", 1024);
        row(qPrintable(QStringLiteral("WorkstationUserCmd %1").arg(cmd)), 125, wuUids[cmd], W,
            QStringList{cmdField} + (given ? wuFields : QStringList()),
            [cmd, given](TClientThread& l) {
                return l.WorkstationUserCmd(W, cmd, given ? &workstationUser : nullptr);
            },
            "", 1024);
    }

    // --- Shifts, department schedules and user schedules
    row("GetScheduleList", 81, "getschedulelist", W, {},
        [](TClientThread& l) { return l.GetScheduleList(W); });
    row("AddSchedule", 83, "addschedule", W,
        {R"(NAME="Day")", R"(STARTTIME="08:30:00")", R"(ENDTIME="17:00:15")",
         "RESTCOUNT_INTERVALS=2", "LOG_FUNC=9"},
        [](TClientThread& l) { return l.AddSchedule("Day", h1, h2, 2, W); });
    row("DeleteSchedule", 85, "deleteschedule", W, {"ID_SCHEDULE=15", "LOG_FUNC=9"},
        [](TClientThread& l) { return l.DeleteSchedule(15, W); });
    // The call takes raw JSON text. Its members arrive as query keys in their own order, NAME then
    // ID, followed by LOG_FUNC.
    row("ConfirmSchedule", 86, "confirmschedule", W, {R"(NAME="Day")", "ID=15", "LOG_FUNC=9"},
        [](TClientThread& l) { return l.ConfirmSchedule(R"({"NAME":"Day","ID":15})", W); });
    row("GetDepartmentScheduleList", 107, "department_schedule_list", W, {},
        [](TClientThread& l) { return l.GetDepartmentScheduleList(W); });
    row("DepartmentScheduleMove", 106, "department_schedule_move", W,
        {"ID_DEPARTMENT=3", "ID_SCHEDULE=15", "OPERATION=0"},
        [](TClientThread& l) { return l.DepartmentScheduleMove(W, 3, 15, false); });
    row("GetSingleUserSchedule", 199, "get_single_user_schedule", W, {"ID_USER=9"},
        [](TClientThread& l) { return l.GetSingleUserSchedule(W, 9); });
    // The user id is passed as a string, so it is expected quoted: ID_USER="9". The true flag
    // becomes WITH_TEMPLATE=1.
    row("GetUserDaySchedule", 65, "get_day_schedule_user", W,
        QStringList{R"(ID_USER="9")"} + period + QStringList{"WITH_TEMPLATE=1"},
        [](TClientThread& l) { return l.GetUserDaySchedule(W, "9", d1, d2, true); });
    // The single entry {9, d1, 15} becomes one object in USER_DAY_SCHEDULE with its date rendered
    // as "05.03.2024".
    row("SetUserDaySchedule", 64, "set_day_schedule_user", W,
        period + QStringList{R"(USER_DAY_SCHEDULE=[{"ID_USER":9,"DATE":"05.03.2024",)"
                             R"("ID_SCHEDULE":15}])",
                             "LOG_FUNC=9"},
        [](TClientThread& l) { return l.SetUserDaySchedule(W, d1, d2, {{9, d1, 15}}); });
    row("Reschedule", 108, "reschedule", W, {"DAYS=7"},
        [](TClientThread& l) { return l.Reschedule(W, 7); });
    row("WorkTemplateList", 74, "worktemplate_list", W, {},
        [](TClientThread& l) { return l.WorkTemplateList(W); });
    row("WorkTemplateAdd", 71, "worktemplate_add", W, {R"(DESCRIPTION="WT")"},
        [](TClientThread& l) { return l.WorkTemplateAdd("WT", W); });
    row("WorkTemplateEdit", 72, "worktemplate_edit", W,
        {"ID_TEMPLATE=16", R"(DESCRIPTION="WT")", R"(ITEMS="15;0;")"},
        [](TClientThread& l) { return l.WorkTemplateEdit(16, "WT", "15;0;", W); });
    row("WorkTemplateDelete", 73, "worktemplate_delete", W, {"ID_TEMPLATE=16"},
        [](TClientThread& l) { return l.WorkTemplateDelete(16, W); });

    // --- Work-time points, statuses and report parameters
    row("GetWorktimePoint_RFID", 60, "get_worktime_point", W, {"ID_USER=9"},
        [](TClientThread& l) { return l.GetWorktimePoint_RFID(W, 9); });
    row("SetWorktimePoint_RFID", 59, "set_worktime_point", W,
        {"ID_USER=9", "ID_DEPARTMENT=3",
         R"(WORKTIME_POINT=[{"ID_CONTROLLER":2,"RFID_1":1,"RFID_2":0}])", "LOG_FUNC=9"},
        [](TClientThread& l) {
            const TReqWorktimePoint p{9, 3, {{2, 1, 0}}};
            return l.SetWorktimePoint_RFID(W, &p);
        });
    // Shares the "dummyexecsql" UID with emailAddEdit and emailDelete, yet each sends its own code
    // (26, 42, 43).
    row("SetUserWorktimeStats", 26, "dummyexecsql", W,
        {"ID_USER=9", R"(SCHEDULE_USER_STATUS=[{"ID_USER":9,"DATE":"05.03.2024","ID_STATUS":4}])",
         "LOG_FUNC=9"},
        [](TClientThread& l) { return l.SetUserWorktimeStats(W, 9, {{9, d1, 4}}); });
    row("SetWorktimeUnspecified", 87, "set_worktime_unspecified", W,
        {"WORK_LOW=480", "WORK_HIGH=510", "MINS_SHIFT_END=360", "MINS_SHIFT_INDEX=1"},
        [](TClientThread& l) { return l.SetWorktimeUnspecified(W, 480, 510, 360, 1); });
    row("WorkTimeAdvanced", 33, "report_worktime_advanced", W,
        {R"(DATE_START="05.03.2024")", R"(DATE_STOP="06.04.2024")", R"(USER_LIST="9,10")",
         "SE_SHIFTFINISH=360", "SHIFTSTART=1", "SHIFTSTOP=0", "MINUS=1", R"(DEPT_NAME="Sales")",
         R"(JOB_POSITION_NAME="Chef")", "VISUALS=1", "OUTOFSHIFT=2", "PERCENTOT=150",
         "PERCENTDO=200"},
        [](TClientThread& l) { return l.WorkTimeAdvanced(report(), W, 256); }, "", 256);
    // Both form rows use code 34 and one UID; only FORM_TYPE_19_76 tells them apart.
    row("Form76Online", 34, "clientrequest_form_19_76", W, formFields(76),
        [](TClientThread& l) { return l.Form76Online(report(), W, 256, 0); }, "", 256);
    row("Form19Online", 34, "clientrequest_form_19_76", W, formFields(19),
        [](TClientThread& l) { return l.Form19Online(report(), W, 256); }, "", 256);

    // --- Holidays, absences and virtual start or end of day
    row("GetHolidayList", 52, "get_holiday_list", W, {"DATE_YEAR=2024"},
        [](TClientThread& l) { return l.GetHolidayList(W, 2024); });
    row("AddHoliday", 53, "add_holiday", W, holidayTail(),
        [](TClientThread& l) { return l.AddHoliday(holiday, W); });
    row("EditHoliday", 55, "edit_holiday", W, QStringList{"ID_HOLIDAY=17"} + holidayTail(),
        [](TClientThread& l) { return l.EditHoliday(holiday, W); });
    row("DeleteHoliday", 54, "delete_holiday", W, {"ID_HOLIDAY=17"},
        [](TClientThread& l) { return l.DeleteHoliday(17, W); });
    // The fraction is expected as written with one decimal, E_HOLIDAY=2.0, while AddHoliday's 2.5
    // stays 2.5.
    row("SetEHoliday", 56, "edit_holiday", W, {"E_HOLIDAY=2.0"},
        [](TClientThread& l) { return l.SetEHoliday(2.0, W); });
    row("GetAbsentList", 62, "get_absent_list", W, {},
        [](TClientThread& l) { return l.GetAbsentList(W); });
    row("GetAbsentList_User", 63, "get_absent_list_user", W, QStringList{"ID_USER=9"} + period,
        [](TClientThread& l) { return l.GetAbsentList_User(W, 9, d1, d2); });
    row("VirtualDayOver_Add one", 66, "virtual_dayover_add", W,
        {"ID_USER=9", R"(DATE="05.03.2024 07:08:09")", "DIRECTION=1"},
        [](TClientThread& l) { return l.VirtualDayOver_Add(W, 9, t1, 1); });
    // The list overload sends an ID_USERS array instead of ID_USER and DATE. The id 3000000000 is
    // above the 32-bit signed maximum, so the exact digits check it is not wrapped to a negative
    // value on the way out.
    row("VirtualDayOver_Add many", 66, "virtual_dayover_add", W,
        {R"(ID_USERS=[{"ID_USER":9,"DATE":"05.03.2024 07:08:09"},)"
         R"({"ID_USER":3000000000,"DATE":"06.04.2024 23:59:58"}])",
         "DIRECTION=0"},
        [](TClientThread& l) {
            return l.VirtualDayOver_Add(W, QList<TVOverAr>{{t1, 9}, {t2, 3000000000u}}, 0);
        });
    row("VirtualDayOver_Del", 68, "virtual_dayover_del", W, {"ID=18"},
        [](TClientThread& l) { return l.VirtualDayOver_Del(W, 18); });
    row("VirtualDayOver_List", 67, "virtual_dayover_list", W, period,
        [](TClientThread& l) { return l.VirtualDayOver_List(W, d1, d2); });
    row("VirtualDayOver_Date", 69, "virtual_dayover_date", W, {"DATE=" + D1},
        [](TClientThread& l) { return l.VirtualDayOver_Date(W, d1); });

    // --- Sign-in and operators
    row("Login", 252, "l0g1n", W, {R"(USERNAME="admin")", R"(PASSWORD="s3cret")"},
        [](TClientThread& l) { return l.Login(W, "admin", "s3cret"); });
    // Despite the UID "login", this is a separate request from Login: code 80 and a single ID_USER
    // key.
    row("GetAdmins", 80, "login", W, {"ID_USER=5"},
        [](TClientThread& l) { return l.GetAdmins(W, 5); });
    row("CheckAdminExist", 115, "check_admin_exist", 0, {R"(USERNAME="op")"},
        [](TClientThread& l) { return l.CheckAdminExist("op"); });
    row("AddAdmin", 94, "add_admin", W,
        {R"(USERNAME="op")", R"(PASSWORD="pw")", R"(ACCESS_LEVEL="10101")", rightsJson,
         coordinatorJson, "COORDINATOR_TYPE=1", "LOG_FUNC=9"},
        [](TClientThread& l) {
            return l.AddAdmin(W, "op", "pw", "10101", relayRights, coordinators, 1);
        });
    // The trailing false has no field of its own; the query matches AddAdmin's with ID_ADMIN=19
    // placed first.
    row("EditAdmin", 95, "edit_admin", W,
        {"ID_ADMIN=19", R"(USERNAME="op")", R"(PASSWORD="pw")", R"(ACCESS_LEVEL="10101")",
         rightsJson, coordinatorJson, "COORDINATOR_TYPE=1", "LOG_FUNC=9"},
        [](TClientThread& l) {
            return l.EditAdmin(W, 19, "op", "pw", "10101", relayRights, coordinators, 1, false);
        });
    row("DeleteAdmin", 82, "delete_admin", W, {"ID_EDIT=19", "LOG_FUNC=9"},
        [](TClientThread& l) { return l.DeleteAdmin(W, 19); });
    row("GetSoftwareUserRights", 114, "software_user_rights", W, {"ID_USER=19"},
        [](TClientThread& l) { return l.GetSoftwareUserRights(W, 19); });
    row("GetSoftwareUserInCharge", 126, "software_user_incharge", W, {"ID_USER=19"},
        [](TClientThread& l) { return l.GetSoftwareUserInCharge(W, 19); });

    // --- Event queries and reports
    row("ReportChronological", 32, "report_chronological", W, chronologicalFields(true, D1, D2),
        [](TClientThread& l) { return l.ReportChronological(9, 3, 4, "2,5", d1, d2, 1, W, 0); });
    // Same field set as ReportChronological but without TABLE_NAME. The 0x4000 passed last does
    // not show up as MOD, which the row expects to stay 0.
    row("ReportAbonamenti", 75, "report_abonamenti", W, chronologicalFields(false, D1, D2),
        [](TClientThread& l) {
            return l.ReportAbonamenti(9, 3, 4, "2,5", d1, d2, 1, W, 0x4000);
        });
    // These take date-times, so the bounds are passed with their time part. TYPE=2 follows the
    // shared fields.
    row("ReportLeaveReasons", 76, "report_leave_reasons", W,
        chronologicalFields(true, R"("05.03.2024 07:08:09")", R"("06.04.2024 23:59:58")") +
            QStringList{"TYPE=2"},
        [](TClientThread& l) { return l.ReportLeaveReasons(9, 3, 4, "2,5", t1, t2, 1, W); });
    row("GetLeaveReasons", 77, "get_leave_reasons", W, {},
        [](TClientThread& l) { return l.GetLeaveReasons(W); });
    row("SetLeaveReasons", 78, "set_leave_reasons", W, {"ID_LOG=20", R"(REASON="Sick")"},
        [](TClientThread& l) { return l.SetLeaveReasons(20, "Sick", W); });
    row("QueryUserAccess", 116, "report_user_access", W,
        {"ID_DEPARTMENT=3", "ID_JOB_POSITION=4", "ID_CONTROLLER=2"},
        [](TClientThread& l) { return l.QueryUserAccess(3, 4, 2, W); });
    row("CardTracking", 51, "card_tracking", W, period + QStringList{"ID_USER=9"},
        [](TClientThread& l) { return l.CardTracking(W, 9, d1, d2); });
    row("InvalidAccess", 57, "invalid_access", W, period,
        [](TClientThread& l) { return l.InvalidAccess(W, d1, d2); });
    row("GetCardUseTimes", 49, "card_use_times", W, period,
        [](TClientThread& l) { return l.GetCardUseTimes(W, d1, d2); });
    row("GetUserHereOrNot", 50, "user_here_or_not", W,
        {"DATE_FROM=" + D1, "ID_DEPARTMENT=3", "ID_JOB_POSITION=4"},
        [](TClientThread& l) { return l.GetUserHereOrNot(W, d1, 3, 4); });
    row("GetUserLateEarly", 48, "report_user_late_early", W,
        QStringList{"ID_CONTROLLER=2", "ID_DEPARTMENT=3", "ID_JOB_POSITION=4", "READER=1"} +
            period +
            QStringList{R"(TIME_FROM="08:30:00")", R"(TIME_TO="17:00:15")", "DIRECTION=1"},
        [](TClientThread& l) { return l.GetUserLateEarly(W, 2, 3, 4, 1, d1, d2, h1, h2, true); });
    row("ReportRemoteOpenRelay", 35, "remote_relay_open", W, period,
        [](TClientThread& l) { return l.ReportRemoteOpenRelay(d1, d2, W); });
    row("ReportZone", 113, "report_zone", W, {},
        [](TClientThread& l) { return l.ReportZone(W); });
    row("GetInputCount", 41, "getinputcount", W,
        QStringList{"ID_CONTROLLER=2"} + period + QStringList{"DIVIDE_BY=60"},
        [](TClientThread& l) { return l.GetInputCount(W, 2, 60, d1, d2); });
    row("GetTemperatureList", 70, "temperature_list", W, period + QStringList{"ID_CONTROLLER=2"},
        [](TClientThread& l) { return l.GetTemperatureList(W, d1, d2, 2); });
    // Each flag becomes an object keyed by its index: {true, false, true} gives
    // [{"0":1},{"1":0},{"2":1}].
    row("QueryLogs", 123, "query_logs", W,
        QStringList{"ID_ADMIN=19"} + period + QStringList{R"(RIGHTS=[{"0":1},{"1":0},{"2":1}])"},
        [](TClientThread& l) { return l.QueryLogs(19, d1, d2, {true, false, true}, W); });
    row("GetLogStatus", 122, "getlogstatus", W, {},
        [](TClientThread& l) { return l.GetLogStatus(W); });

    // --- E-mail reports, database, updates and files
    row("emailGetList", 58, "email_schedule_list", W, {},
        [](TClientThread& l) { return l.emailGetList(W); });
    // The 8 passed last is expected back as MOD, as in emailTest.
    row("emailSettings_Load", 46, "email_settings_load", W, {"ID_EMAIL=24"},
        [](TClientThread& l) { return l.emailSettings_Load(24, W, 8); }, "", 8);
    row("emailAddEdit", 42, "dummyexecsql", W,
        {R"(SMTP_SERVER="smtp.x")", "SMTP_PORT=465", "SMTP_SSL=1", R"(SENDER_ADDRESS="s@x")",
         R"(USER="u")", R"(PASS="p")", R"(SUBJECT="Subj")",
         R"(START_DATETIME="05.03.2024 07:08:09")", "REOCCURANCE=3", "REPORT_NUM=5",
         "PERIOD_NUM=1", R"(ID_DEPARTMENT="3,4")", R"(RECEPIENTS="r@x")", "ID_EDIT=0",
         "MONDAY=1", "TUESDAY=0", "WEDNESDAY=1", "THURSDAY=0", "FRIDAY=1", "SATURDAY=0",
         "SUNDAY=0", "LANGUAGE=2"},
        [](TClientThread& l) { return l.emailAddEdit(W, email()); });
    row("emailDelete", 43, "dummyexecsql", W, {"ID_EDIT=24"},
        [](TClientThread& l) { return l.emailDelete(W, 24); });
    row("emailTest", 44, "email_settings_test", W, {R"(RECEPIENTS="r@x")"},
        [](TClientThread& l) { return l.emailTest("r@x", W, 8); }, "", 8);
    // The expected FILENAME value is the literal text "FILENAME"; the call takes no name.
    row("DB_GetList", 241, "db_getlist", W, {R"(FILENAME="FILENAME")"},
        [](TClientThread& l) { return l.DB_GetList(W); });
    row("DB_BackUp", 240, "db_backup", W, {R"(FILENAME="nightly")"},
        [](TClientThread& l) { return l.DB_BackUp("nightly", W); });
    // BackupFileNames is global, so the list assigned here stays in place for any row that runs
    // later. The row expects the chosen name sent unchanged.
    row("DB_Restore", 242, "db_restore", W, {R"(FILENAME="Monthly_20240131235959.bak")"},
        [](TClientThread& l) {
            BackupFileNames = {"manual.bak", "Monthly_20240131235959.bak"};
            return l.DB_Restore("Monthly_20240131235959.bak", W);
        });
    // The version comes from the stamp the Wire constructor sets, not from an argument.
    row("CheckForUpdate", 96, "check_for_update", W, {R"(VERSION="1.2.3.4")"},
        [](TClientThread& l) { return l.CheckForUpdate(W); });
    row("DownloadFile", 197, "download_file", W, {R"(FILENAME="Quorvel.lang")"},
        [](TClientThread& l) { return l.DownloadFile(W, "Quorvel.lang"); });
    row("GetCustomClient", 4, "getcustomclient", W, {},
        [](TClientThread& l) { return l.GetCustomClient(W); });
}

// Drives one row end to end: a fresh link and server, connect, set the audit code, run the call,
// then decode the single frame the server got. It checks the header fields, the query keys in
// order, the audit code afterwards and how the answer would be routed.
void tst_Requests::everyOperation()
{
    QFETCH(Invoke, invoke);
    QFETCH(int, code);
    QFETCH(QString, uid);
    QFETCH(QString, suffix);
    QFETCH(quint32, mod);
    QFETCH(quint32, hndl);
    QFETCH(QStringList, fields);

    // Guards the table itself: a row naming a UID missing from UID_TABLE fails here before any
    // connection is made.
    QVERIFY2(UidTableIndex(uid.toStdString()) >= 0, "the UID is not a UID constant");
    // An audited row is one whose last field is LOG_FUNC. userDelete's {"ID_EDIT=7","LOG_FUNC=9"}
    // gives true and expects LogFunction 0 afterwards, while GetUserList's {"FOR_GROUP=1"} gives
    // false and expects 9.
    const bool audited = !fields.isEmpty() && fields.last().startsWith("LOG_FUNC=");

    // A new Wire per row keeps the connection and the link's audit code from leaking between rows.
    Wire w;
    QVERIFY(w.connected());
    w.link->setLogFunction(kAuditCode);
    QVERIFY(invoke(*w.link));
    QVERIFY(w.server.waitForRequests(1));

    // The frame as the server received it.
    const JsonDocument frame = JsonDocument::parse(w.server.request(0));
    QVERIFY(frame.ok());
    // The frame's root is an array; the request under test is its first element.
    const JsonValue r = frame.root().at(0);
    // CMD and EXE must both carry the operation code. The -1 default makes a missing key fail,
    // since no row uses -1.
    QCOMPARE(r["CMD"].toInt(-1), code);
    QCOMPARE(r["EXE"].toInt(-1), code);
    // The suffix is appended directly, e.g. "controlleroperation" plus "_a".
    QCOMPARE(r["UID"].text(), uid + suffix);
    QCOMPARE(r["HNDL"].toInt64(-1), qint64(hndl));
    QCOMPARE(r["MOD"].toInt64(-1), qint64(mod));

    // The query, key by key.
    const JsonDocument qry = JsonDocument::parse(r["QRY"].text().toUtf8());
    QVERIFY2(qry.ok() && qry.root().isObject(), qPrintable(r["QRY"].text()));
    const QStringList got = members(qry.root());
    // Comparing sizes first catches extra or missing keys and keeps the index loop inside got.
    QCOMPARE(got.size(), fields.size());
    for (qsizetype i = 0; i < fields.size(); ++i) {
        // For a "KEY=*" entry, only the part of got before its first '=' is compared with the key
        // left after chopping "=*".
        if (fields[i].endsWith("=*"))
            QCOMPARE(got[i].section('=', 0, 0), fields[i].chopped(2));
        else
            QCOMPARE(got[i], fields[i]);
    }

    // An audit code is used up by the request that carries it.
    QCOMPARE(w.link->LogFunction(), audited ? 0 : kAuditCode);

    // The answer to the UID as sent (suffix and all) reaches the reader of the
    // request's own name: a longer name is never taken by a shorter one.
    const int row = RouteRow(r["UID"].text().toLower());
    QCOMPARE(row, RouteRow(uid));
    for (int i = 1; i <= RouteRowCount(); ++i)
        if (RouteConstant(i) == uid)
            QCOMPARE(RouteConstant(row), uid);
}

// A core-application main without GUI is enough here: sockets and qWaitFor only need an event
// loop.
QTEST_GUILESS_MAIN(tst_Requests)
#include "tst_Requests.moc"
