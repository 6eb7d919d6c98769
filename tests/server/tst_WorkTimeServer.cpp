// The stand-in server's work-time side end to end: shifts, day plans,
// templates and holidays as the client's link sends them, the refusals, and a
// week of card reads whose worked hours the work-time answer shows.
#include "Database.h"
#include "Passwords.h"
#include "RawClient.h"
#include "Server.h"
#include "WorkTimeStore.h"
#include "app/Globals.h"
#include "link/ClientThread.h"
#include "link/LinkStatus.h"
#include "link/requests/RequestTypes.h"
#include "model/ReadRules.h"
#include "link/Dispatch.h"
#include "model/Schedule.h"
#include "model/WorkTimeAdvanced.h"
#include "support/Recorders.h"

#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

// The admin password is given to the server in start() and is used by every admin sign-in in these
// tests.
const QString kAdminPassword = QStringLiteral("tajna-1234");

// Each test builds its own fixture, so every test starts from a fresh database in its own
// temporary directory.
struct ServerFixture {
    QTemporaryDir dir;
    // Members are destroyed in reverse order, so the server goes down before the temporary
    // directory that holds its data is removed.
    std::unique_ptr<TStandInServer> server;
    quint16 port = 0;
    QString operatorPassword;

    bool start()
    {
        TServerConfig c;
        c.dataDir = dir.path();
        // The real port is read back after start() into `port`, and the clients connect to that
        // port.
        c.port = 0; // a free port
        c.demoUsers = 12;
        c.adminPassword = kAdminPassword;
        server = std::make_unique<TStandInServer>(c);
        QString error;
        if (!server->start(&error)) {
            qWarning() << error;
            return false;
        }
        port = server->port();
        // newPasswords yields name and password pairs, and only the operator's password is kept,
        // for the rights test.
        for (const auto& [name, pw] : server->newPasswords())
            if (name == QLatin1String("operator"))
                operatorPassword = pw;
        return true;
    }
    TServerDatabase& db() { return server->database(); }
};

// A LinkSide is declared after its fixture in each test, so it is destroyed first and the link is
// gone before the server stops.
struct LinkSide {
    ResultRecorder window;
    std::unique_ptr<TClientThread> link;

    explicit LinkSide(quint16 port) : link(std::make_unique<TClientThread>(QStringLiteral("127.0.0.1"), port))
    {
        TLinkStamp stamp;
        stamp.version = QStringLiteral("1.0.0.1");
        stamp.timeoutMs = 20000;
        link->setStamp(stamp);
        // The link is also published through the global ClientThread, which the destructor clears
        // again.
        ClientThread = link.get();
    }
    ~LinkSide()
    {
        ClientThread = nullptr;
        // Resets the global link status, so the session from this test does not carry into the
        // next one.
        LinkStatus().reset();
    }
    quint32 h() const { return window.handle(); }
    bool notice(const QString& name, int code = 0)
    {
        // A result counts only when both its name and its code match; code 0 is the default, and
        // the refusals below wait for code 5.
        return QTest::qWaitFor([&] { return window.results.contains(ResultRecorder::Result{name, code}); }, 10000);
    }
    bool signIn()
    {
        link->Login(h(), QStringLiteral("admin"), kAdminPassword);
        // A notice alone is not enough: the sign-in must also leave a non-empty session in the
        // link status.
        return notice(QStringLiteral("l0g1n")) && !LinkStatus().session().isEmpty();
    }
};

QByteArray json(const std::function<void(TJsonWriter&)>& fill)
{
    TJsonWriter w;
    w.beginObject();
    fill(w);
    w.endObject();
    return w.take();
}

// The first user with a card, for the week of reads.
qint64 someUser(TServerDatabase& db, qint64* card)
{
    // Returns 0 and leaves *card untouched when no user has a card.
    QSqlQuery q(db.db());
    q.exec(QStringLiteral("SELECT ID, CARD FROM USERS WHERE CARD<>0 ORDER BY ID LIMIT 1"));
    if (!q.next())
        return 0;
    *card = q.value(1).toLongLong();
    return q.value(0).toLongLong();
}

int auditCount(TServerDatabase& db, int code)
{
    QSqlQuery q(db.db());
    q.prepare(QStringLiteral("SELECT count(*) FROM HISTORY WHERE KIND=5 AND VALUE=?"));
    q.addBindValue(code);
    // Returns -1 when the query fails, so a failed query can never match a before-plus-one
    // comparison.
    return q.exec() && q.next() ? q.value(0).toInt() : -1;
}

} // namespace

class tst_WorkTimeServer : public QObject {
    Q_OBJECT
private slots:
    // The record readers are registered once, before any test slot runs.
    void initTestCase() { RegisterRecordReaders(); }
    void demoShiftsAndConfirmThroughTheLink();
    void refusalsAndRights();
    void plansTemplatesAndHolidays();
    void weekOfReadsGivesWorkedHours();
};

void tst_WorkTimeServer::demoShiftsAndConfirmThroughTheLink()
{
    ServerFixture f;
    QVERIFY(f.start());
    LinkSide a(f.port);
    QVERIFY(a.signIn());

    QVERIFY(a.link->GetScheduleList(a.h()));
    QVERIFY(a.notice(QStringLiteral("getschedulelist")));
    QCOMPARE(ScheduleList().size(), 4);
    const TSchedule* early = ScheduleList().at(1);
    QCOMPARE(early->Rest().size(), 2); // the shift with two rests
    QCOMPARE(early->Weekdays().size(), 5);
    const TSchedule* night = ScheduleList().at(3);
    // The night shift crosses midnight: it ends at 06:00 after starting at 22:00.
    QCOMPARE(night->Weekdays().at(0)->STARTTIME(), ReadRules::EncodeTime(22, 0));
    QCOMPARE(night->Weekdays().at(0)->ENDTIME(), ReadRules::EncodeTime(6, 0));
    QCOMPARE(ScheduleList().at(0)->Attribs()->SE_LATE, 5);
    QCOMPARE(ScheduleList().at(0)->Attribs()->E_OT, 150.0);

    // Add, then confirm with two rests, three days and the attributes, as the shift editor does.
    a.window.results.clear();
    QVERIFY(a.link->AddSchedule(QStringLiteral(" Събота "), QTime(9, 0), QTime(13, 30), 0, a.h()));
    QVERIFY(a.notice(QStringLiteral("addschedule")));
    QSqlQuery q(f.db().db());
    // The added shift has the largest ID, and that ID is the one the confirm and the delete below
    // work on.
    QVERIFY(q.exec(QStringLiteral("SELECT max(ID) FROM SCHEDULES")) && q.next());
    const quint32 id = q.value(0).toUInt();
    auto attr = std::make_unique<TScheduleAttrib>();
    attr->CHK_LATE = 1;
    attr->SE_LATE = 7;
    attr->E_LATE = 12.5;
    attr->SE_FLOATING_REST = 20;
    TSchedule s(id, QStringLiteral("Събота и неделя"), std::move(attr), ReadRules::EncodeTime(9, 0),
                ReadRules::EncodeTime(13, 30));
    // Two rests are added, both 10:00 to 10:15, and two are expected back below.
    s.AddRest(std::make_unique<TRestInterval>(id, ReadRules::EncodeTime(10, 0), ReadRules::EncodeTime(10, 15), 1));
    s.AddRest(std::make_unique<TRestInterval>(id, ReadRules::EncodeTime(10, 0), ReadRules::EncodeTime(10, 15), 1));
    // Days 1, 6 and 7 are added in this order; after the read-back, index 1 is day 6.
    for (quint32 day : {1u, 6u, 7u})
        s.AddWeekday(std::make_unique<TScheduleWeekday>(id, day, ReadRules::EncodeTime(9, 0),
                                                        ReadRules::EncodeTime(13, 30)));
    // The audit count is taken just before the confirm, so the later check proves that exactly one
    // audit row was written under 22.
    const int audits = auditCount(f.db(), 22);
    a.window.results.clear();
    a.link->setLogFunction(22); // as the shift editor sets it (a server also takes a confirm without it as 22)
    QVERIFY(a.link->ConfirmSchedule(s.ToJsonString(), a.h()));
    QVERIFY(a.notice(QStringLiteral("confirmschedule")));
    QCOMPARE(auditCount(f.db(), 22), audits + 1);

    a.window.results.clear();
    QVERIFY(a.link->GetScheduleList(a.h()));
    QVERIFY(a.notice(QStringLiteral("getschedulelist")));
    // There are now five shifts, and the new one comes back last, at index 4.
    QCOMPARE(ScheduleList().size(), 5);
    const TSchedule* back = ScheduleList().at(4);
    QCOMPARE(back->Name(), QStringLiteral("Събота и неделя"));
    QCOMPARE(back->Rest().size(), 2);
    QCOMPARE(back->Weekdays().size(), 3);
    QCOMPARE(back->Weekdays().at(1)->ID_DAY(), 6u);
    QCOMPARE(back->Weekdays().at(2)->ENDTIME(), ReadRules::EncodeTime(13, 30));
    QCOMPARE(back->Attribs()->SE_LATE, 7);
    QCOMPARE(back->Attribs()->E_LATE, 12.5);
    QCOMPARE(back->Attribs()->SE_FLOATING_REST, 20);
    // CHK_FLOATING_REST is expected to come back set, although the attributes that were sent only
    // set SE_FLOATING_REST.
    QCOMPARE(back->Attribs()->CHK_FLOATING_REST, 1);

    // Deleting: a planned shift stays, a free one goes.
    a.window.results.clear();
    // Shift 1 is refused with code 5; the shift just added is deleted without error, together with
    // its weekday rows.
    QVERIFY(a.link->DeleteSchedule(1, a.h()));
    QVERIFY(a.notice(QStringLiteral("deleteschedule"), 5));
    QVERIFY(a.link->DeleteSchedule(id, a.h()));
    QVERIFY(a.notice(QStringLiteral("deleteschedule")));
    QVERIFY(q.exec(QStringLiteral("SELECT count(*) FROM SCHEDULE_WEEKDAYS WHERE ID_SCHEDULE=%1").arg(id)) && q.next());
    QCOMPARE(q.value(0).toInt(), 0);
}

void tst_WorkTimeServer::refusalsAndRights()
{
    ServerFixture f;
    QVERIFY(f.start());
    RawClient admin(f.port), op(f.port);
    QVERIFY(admin.signIn(QStringLiteral("admin"), kAdminPassword));
    QVERIFY(op.signIn(QStringLiteral("operator"), f.operatorPassword));

    // Builds a confirm body for shift 1. STARTTIME and ENDTIME are fractions of a day, so
    // 0.3333333333 × 24 is 08:00 and 0.7083333333 × 24 is 17:00.
    auto shift = [](const QByteArray& weekdays, const QByteArray& attribs = "null") {
        return "{\"NAME\":\"X\",\"ID\":1,\"ATTRIBS\":" + attribs + ",\"RESTS\":[],\"WEEKDAYS\":" + weekdays +
               ",\"STARTTIME\":0.3333333333,\"ENDTIME\":0.7083333333}";
    };
    struct Case {
        const char* what;
        RawClient* who;
        const char* uid;
        int exe;
        QByteArray qry;
    };
    // Every case must be answered with error 5. The last three cases send report requests with a
    // shift finish past 16 bits, a user list that is not IDs, and a period that ends before it
    // starts.
    const QList<Case> refused{
        {"no right 25", &op, "addschedule", 83, R"({"NAME":"A","STARTTIME":"08:00:00","ENDTIME":"17:00:00","RESTCOUNT_INTERVALS":0,"LOG_FUNC":20})"},
        {"no right 25 to confirm", &op, "confirmschedule", 86, shift("[]")},
        {"weekday 0", &admin, "confirmschedule", 86, shift(R"([{"ID_Schedule":1,"ID_DAY":0,"STARTTIME":0.3,"ENDTIME":0.7}])")},
        {"weekday 8", &admin, "confirmschedule", 86, shift(R"([{"ID_Schedule":1,"ID_DAY":8,"STARTTIME":0.3,"ENDTIME":0.7}])")},
        {"a day twice", &admin, "confirmschedule", 86,
         shift(R"([{"ID_DAY":2,"STARTTIME":0.3,"ENDTIME":0.7},{"ID_DAY":2,"STARTTIME":0.3,"ENDTIME":0.7}])")},
        {"time past the day", &admin, "confirmschedule", 86, shift(R"([{"ID_DAY":2,"STARTTIME":1.5,"ENDTIME":0.7}])")},
        {"minutes over 240", &admin, "confirmschedule", 86, shift("[]", R"({"CHK_LATE":1,"SE_LATE":241})")},
        {"percent over 500", &admin, "confirmschedule", 86, shift("[]", R"({"CHK_OT":1,"E_OT":500.5})")},
        {"unknown shift", &admin, "confirmschedule", 86,
         R"({"NAME":"X","ID":999,"ATTRIBS":null,"RESTS":[],"WEEKDAYS":[],"STARTTIME":0.3,"ENDTIME":0.7})"},
        {"shift-finish past 16 bits", &admin, "report_worktime_advanced", 33,
         R"({"DATE_START":"01.03.2026","DATE_STOP":"02.03.2026","USER_LIST":"1","SE_SHIFTFINISH":65536})"},
        {"USER_LIST not IDs", &admin, "report_worktime_advanced", 33,
         R"({"DATE_START":"01.03.2026","DATE_STOP":"02.03.2026","USER_LIST":"1 OR 1=1","SE_SHIFTFINISH":360})"},
        {"period backwards", &admin, "report_worktime_advanced", 33,
         R"({"DATE_START":"03.03.2026","DATE_STOP":"02.03.2026","USER_LIST":"1","SE_SHIFTFINISH":360})"},
    };
    for (const Case& c : refused) {
        const RawClient::Frame* fr = c.who->ask(QLatin1String(c.uid), c.exe, c.qry);
        // QVERIFY2 prints the case's `what` text, so a failure shows which refusal did not happen.
        QVERIFY2(fr && fr->error() == 5, c.what);
    }
    // The stored shift 1 is as it was.
    TWorkTimeStore store(f.db());
    // `days` is indexed by ID_DAY minus one: day 6 lands in days[5] below. The refusals left day 2
    // at 08:00–17:00 and day 6 empty.
    QCOMPARE(store.shifts().value(1).days[1], (WorkTime::TSpan{8 * 60, 17 * 60}));
    QVERIFY(!store.shifts().value(1).days[5]);

    // A confirmation without its audit code is recorded under 22 all the same.
    const int audits = auditCount(f.db(), 22);
    const RawClient::Frame* fr =
        admin.ask(QStringLiteral("confirmschedule"), 86, shift(R"([{"ID_DAY":6,"STARTTIME":"09:00:00","ENDTIME":0.5}])"));
    QVERIFY(fr && fr->error() == 0);
    QCOMPARE(auditCount(f.db(), 22), audits + 1);
    QCOMPARE(store.shifts().value(1).days[5], (WorkTime::TSpan{9 * 60, 12 * 60}));
}

void tst_WorkTimeServer::plansTemplatesAndHolidays()
{
    ServerFixture f;
    QVERIFY(f.start());
    RawClient c(f.port);
    QVERIFY(c.signIn(QStringLiteral("admin"), kAdminPassword));
    qint64 card = 0;
    // The user's card goes unused here; only the user ID is needed for the plan.
    const qint64 user = someUser(f.db(), &card);

    // A plan for two days of another year; the answer lists every day of the period.
    const QByteArray set = json([&](TJsonWriter& w) {
        w.field("DATE_FROM", "01.02.2025").field("DATE_TO", "03.02.2025");
        w.key("USER_DAY_SCHEDULE").beginArray();
        w.beginObject().field("ID_USER", user).field("DATE", "01.02.2025").field("ID_SCHEDULE", 3).endObject();
        w.beginObject().field("ID_USER", user).field("DATE", "03.02.2025").field("ID_SCHEDULE", 0).endObject();
        w.endArray().field("LOG_FUNC", 5);
    });
    const RawClient::Frame* fr = c.ask(QStringLiteral("set_day_schedule_user"), 64, set);
    QVERIFY(fr && fr->error() == 0);
    const QByteArray get = json([&](TJsonWriter& w) {
        // The user list also holds the IDs 0 and 999999; the answer still has exactly three rows,
        // one per day of the period.
        w.field("ID_USER", QStringLiteral("0,%1,999999").arg(user)).field("DATE_FROM", "01.02.2025");
        w.field("DATE_TO", "03.02.2025").field("WITH_TEMPLATE", 1);
    });
    fr = c.ask(QStringLiteral("get_day_schedule_user"), 65, get);
    QVERIFY(fr && fr->bodySize() == 1 && fr->body(0).size() == 3);
    QCOMPARE(fr->body(0).at(0)["ID_SCHEDULE"].toInt(), 3);
    QCOMPARE(fr->body(0).at(1)["ID_SCHEDULE"].toInt(), 0);
    QCOMPARE(fr->body(0).at(2)["DATE"].text(), QStringLiteral("03.02.2025"));
    // A day outside the period, or an unknown shift, stores nothing.
    QByteArray bad = set;
    // Moves the second entry to 4 February, which lies past DATE_TO.
    bad.replace("\"03.02.2025\",\"ID_SCHEDULE\":0", "\"04.02.2025\",\"ID_SCHEDULE\":0");
    fr = c.ask(QStringLiteral("set_day_schedule_user"), 64, bad);
    QVERIFY(fr && fr->error() == 5);
    bad = set;
    // Shift 77 is expected to be unknown, so the request must be refused.
    bad.replace("\"ID_SCHEDULE\":3", "\"ID_SCHEDULE\":77");
    fr = c.ask(QStringLiteral("set_day_schedule_user"), 64, bad);
    QVERIFY(fr && fr->error() == 5);
    TWorkTimeStore store(f.db());
    // After both refusals, 1 February still holds shift 3, so a refused set leaves the stored plan
    // as it was.
    QCOMPARE(store.plan(user, QDate(2025, 2, 1), QDate(2025, 2, 4)).value(QDate(2025, 2, 1)), 3);

    // Templates: the new ID comes back, items must be shifts.
    fr = c.ask(QStringLiteral("worktemplate_add"), 71, R"({"DESCRIPTION":"Нов"})");
    QVERIFY(fr && fr->error() == 0);
    const qint64 tpl = fr->body(0)["ID_TEMPLATE"].toInt64();
    QVERIFY(tpl > 0);
    fr = c.ask(QStringLiteral("worktemplate_edit"), 72,
               json([&](TJsonWriter& w) { w.field("ID_TEMPLATE", tpl).field("DESCRIPTION", "Нов").field("ITEMS", "3;0;2"); }));
    QVERIFY(fr && fr->error() == 0);
    // The item `x` is not a number, so the whole edit is refused.
    fr = c.ask(QStringLiteral("worktemplate_edit"), 72,
               json([&](TJsonWriter& w) { w.field("ID_TEMPLATE", tpl).field("DESCRIPTION", "Нов").field("ITEMS", "3;x;"); }));
    QVERIFY(fr && fr->error() == 5);
    fr = c.ask(QStringLiteral("worktemplate_list"), 74);
    QVERIFY(fr && fr->bodySize() == 3);
    // The new template is the third one in the list.
    QCOMPARE(fr->body(2)["ITEMS"].text(), QStringLiteral("3;0;2;"));

    // Holidays of a year: add, duplicate date, edit, the percentage, delete.
    auto holiday = [&](qint64 id, int day, const char* text) {
        return json([&](TJsonWriter& w) {
            if (id)
                w.field("ID_HOLIDAY", id);
            w.field("STARTTIME", "30.12.1899").rawField("E_HOLIDAY", "0.0").field("IS_CHECKED", 1);
            w.field("DESCRIPTION", text).field("DATE_MONTH", 7).field("DATE_DAY", day).field("DATE_YEAR", 2031);
        });
    };
    fr = c.ask(QStringLiteral("add_holiday"), 53, holiday(0, 15, "  Летен  ден "));
    QVERIFY(fr && fr->error() == 0);
    const qint64 hid = fr->body(0)["ID_HOLIDAY"].toInt64();
    // The three adds are refused: one repeats 15 July, one names day 32, and one has a description
    // of a single letter inside spaces.
    for (const auto& [qry, what] : {std::pair{holiday(0, 15, "Друг"), "same date"},
                                   std::pair{holiday(0, 32, "Друг"), "day 32"},
                                   std::pair{holiday(0, 16, " a "), "short description"}}) {
        fr = c.ask(QStringLiteral("add_holiday"), 53, qry);
        QVERIFY2(fr && fr->error() == 5, what);
    }
    // An ID that does not exist is refused even though the body is otherwise valid.
    fr = c.ask(QStringLiteral("edit_holiday"), 55, holiday(hid + 100, 17, "Друг"));
    QVERIFY(fr && fr->error() == 5);
    fr = c.ask(QStringLiteral("edit_holiday"), 55, holiday(hid, 17, "Летен ден"));
    QVERIFY(fr && fr->error() == 0);
    // The edit with code 56 carries only the percentage. It comes back rounded to two places:
    // 75.456 is read back as "75.46".
    fr = c.ask(QStringLiteral("edit_holiday"), 56, R"({"E_HOLIDAY":75.456})");
    QVERIFY(fr && fr->error() == 0);
    fr = c.ask(QStringLiteral("get_holiday_list"), 52, R"({"DATE_YEAR":2031})");
    QVERIFY(fr && fr->bodySize() == 1);
    QCOMPARE(fr->body(0)["DATE_DAY"].toInt(), 17);
    QCOMPARE(fr->body(0)["DESCRIPTION"].text(), QStringLiteral("Летен ден"));
    QCOMPARE(fr->body(0)["E_HOLIDAY"].text(), QStringLiteral("75.46"));
    fr = c.ask(QStringLiteral("delete_holiday"), 54, json([&](TJsonWriter& w) { w.field("ID_HOLIDAY", hid); }));
    QVERIFY(fr && fr->error() == 0);
    // This year's demo holidays are there.
    fr = c.ask(QStringLiteral("get_holiday_list"), 52,
               json([&](TJsonWriter& w) { w.field("DATE_YEAR", QDate::currentDate().year()); }));
    // At least ten demo holidays are expected in the current year.
    QVERIFY(fr && fr->bodySize() >= 10);
}

// A week of card reads at the main entrance (reader 1 in, reader 2 out, as the
// simulator writes them) for an employee planned on the day shift 08:00-17:00
// (rest 12-13; late after 5 min fined 100%; early 10 min 100%; overtime after
// 15 min 150%; rest day 200%).
void tst_WorkTimeServer::weekOfReadsGivesWorkedHours()
{
    ServerFixture f;
    QVERIFY(f.start());
    qint64 card = 0;
    const qint64 user = someUser(f.db(), &card);
    const QDate monday(2025, 3, 10);
    TWorkTimeStore store(f.db());
    QList<TWorkTimeStore::TPlanEntry> plan;
    // Shift 1 is planned for all seven days, Monday to Sunday, and Sunday gets no reads at all.
    for (int d = 0; d < 7; ++d)
        plan.append({user, monday.addDays(d), 1});
    QVERIFY(store.setPlan(plan));
    QList<TEventRow> rows;
    // Reader 1 with direction 1 is an entry and reader 2 with direction 0 is an exit; `hand` marks
    // a read entered by hand.
    auto read = [&](int day, const char* time, bool in, bool hand = false) {
        TEventRow r;
        r.time = QDateTime(monday.addDays(day), QTime::fromString(QLatin1String(time), QStringLiteral("HH:mm")))
                     .toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
        r.controller = 1;
        r.user = user;
        r.card = card;
        r.reader = in ? 1 : 2;
        r.direction = in ? 1 : 0;
        r.cardState = 1;
        r.hand = hand ? 1 : 0;
        rows << r;
    };
    read(0, "07:58", true), read(0, "17:02", false);                           // 480
    read(1, "08:12", true), read(1, "17:00", false);                           // 468 - 12 late = 456
    read(2, "07:40", true), read(2, "12:05", false), read(2, "12:55", true);   // 480 + 20 early
    read(2, "18:00", false);                                                   //   + 60 * 1.5 = 590
    read(3, "08:00", true), read(3, "16:30", false, true);                     // 450 (left 30 early)
    read(4, "08:00", true);                                                    // no exit: 0
    read(5, "09:00", true), read(5, "13:00", false);                           // Saturday: 240 * 2 = 480
    QVERIFY(f.db().addEvents(rows));
    // A read at the parking, which does not count for work time.
    TEventRow parking = rows.first();
    parking.controller = 2;
    parking.time = QDateTime(monday, QTime(7, 0)).toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    QVERIFY(f.db().addEvents({parking}));

    LinkSide a(f.port);
    QVERIFY(a.signIn());
    TReqWorkTimeReport r;
    r.dateFrom = monday;
    r.dateTo = monday.addDays(6);
    r.usrList = QString::number(user);
    r.shiftFinish = 360;
    QVERIFY(a.link->WorkTimeAdvanced(r, a.h(), 256));
    QVERIFY(a.notice(QStringLiteral("report_worktime_advanced")));

    QCOMPARE(WorkTimeCommonList().size(), 1);
    // 480 + 456 + 590 + 450 + 0 + 480 gives 2456 minutes, which is 40 hours and 56 minutes.
    QCOMPARE(WorkTimeCommonList().at(0)->minsTotal(), 2456);
    QCOMPARE(WorkTimeCommonList().at(0)->hours(), QStringLiteral("40:56"));
    QCOMPARE(WorkTimeDailyList().size(), 1);
    // The days run Monday to Sunday, and Sunday is 0 because it has no reads.
    QCOMPARE(WorkTimeDailyList().at(0)->Days(), (TMinsArray{480, 456, 590, 450, 0, 480, 0}));
    QCOMPARE(WorkTimeDailyList().at(0)->Schedules().at(0), QStringLiteral("Дневна смяна"));
    // Details: Wednesday has two intervals; Friday's entry has no exit.
    const auto& d = WorkTimeDetailList();
    // There are seven detail rows: Wednesday gives two, one for each interval, and each other day
    // with reads gives one.
    QCOMPARE(d.size(), 7);
    QCOMPARE(d.at(0)->DateTime_IN(), QStringLiteral("10.03.2025 07:58:00"));
    QCOMPARE(d.at(1)->minsLate(), 12);
    QCOMPARE(d.at(2)->minsEarly(), 20);
    // Wednesday's first interval carries the 20 early minutes but a final total of 0; the day's
    // 590 is on its second row.
    QCOMPARE(d.at(2)->minsFinalTotal(), 0);
    QCOMPARE(d.at(3)->minsOT(), 60);
    QCOMPARE(d.at(3)->RestInterval(), QStringLiteral("12:00-13:00"));
    QCOMPARE(d.at(3)->minsFinalTotal(), 590);
    // Thursday's exit, entered by hand at 16:30, shows as −30 early minutes and as a virtual stop.
    QCOMPARE(d.at(4)->minsEarly(), -30);
    QVERIFY(d.at(4)->virtualStop());
    QCOMPARE(d.at(5)->DateTime_OUT(), QStringLiteral("0"));
    QCOMPARE(d.at(6)->minsRest(), 240);
    qint64 sum = 0;
    for (qsizetype i = 0; i < d.size(); ++i)
        sum += d.at(i)->minsFinalTotal();
    QCOMPARE(sum, 2456);
    // There are six first-in and last-out rows, one per day with reads; Wednesday runs from 07:40
    // to 18:00, which is 620 minutes.
    QCOMPARE(WorkTimeFILOList().size(), 6);
    QCOMPARE(WorkTimeFILOList().at(2)->minsTotal(), 620); // 07:40 to 18:00
}

QTEST_MAIN(tst_WorkTimeServer)
#include "tst_WorkTimeServer.moc"
