// The schedule manager: the default period, the five-on/two-off and template
// fills, what a save writes (an unknown shift kept, edited-but-equal days
// skipped, the loaded period even after the pickers moved, pending changes
// kept when the server refuses), employees rebuilt for the period that was
// asked for, and templates edited before the server has given their ID.
#include "app/ScheduleManager.h"
#include "link/ClientThread.h"
#include "link/Dispatch.h"
#include "model/DaySchedule.h"
#include "model/Holders.h"
#include "model/Schedule.h"
#include "model/User.h"
#include "model/UserList.h"
#include "model/WorkTemplate.h"
#include "platform/ResultNotice.h"
#include "support/FakeServer.h"
#include "wire/JsonValue.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest>
#include <memory>

namespace {

// The window that owns a manager: hands it every notice.
class Owner : public TResultObject {
public:
    TScheduleManager* manager = nullptr;
    void onResult(const QString& name, int code) override
    {
        if (manager)
            manager->handleResult(name, code);
    }
};

QByteArray dayRecord(quint32 user, const char* date, qint32 shift)
{
    return QJsonDocument(QJsonObject{{"ID_USER", qint64(user)}, {"DATE", date}, {"ID_SCHEDULE", shift}})
        .toJson(QJsonDocument::Compact);
}

void putDays(const QList<QByteArray>& records)
{
    DaySchedulesList().clear();
    for (const QByteArray& r : records)
        DaySchedulesList().append(std::make_unique<TScheduleDayUser>(JsonDocument::parse(r).root()));
}

void putShifts(const QList<std::pair<quint32, QString>>& shifts)
{
    ScheduleList().clear();
    for (const auto& [id, name] : shifts)
        ScheduleList().append(std::make_unique<TSchedule>(id, name, nullptr, 0.0, 0.0));
}

QList<qint32> shown(const TScheduleManager& m, int user)
{
    QList<qint32> out;
    for (const auto& d : m.UserByIndex(user)->Schedules)
        out << d.ShownScheduleID();
    return out;
}

} // namespace

class tst_ScheduleManager : public QObject {
    Q_OBJECT

    std::unique_ptr<FakeServer> m_server;
    std::unique_ptr<Owner> m_owner;

    QJsonObject query(int i) const
    {
        return QJsonDocument::fromJson(m_server->requestObject(i).value("QRY").toString().toUtf8()).object();
    }
    QStringList uids() const
    {
        QStringList out;
        for (int i = 0; i < m_server->requestCount(); ++i)
            out << m_server->requestUid(i);
        return out;
    }
    int indexOf(const QString& uid, int nth = 0) const
    {
        for (int i = 0; i < m_server->requestCount(); ++i)
            if (m_server->requestUid(i) == uid && nth-- == 0)
                return i;
        return -1;
    }
    // A manager with one employee (ID 7) loaded for 1..14 March 2026 (Sunday 1st).
    std::unique_ptr<TScheduleManager> loaded(const QList<QByteArray>& days)
    {
        auto m = std::make_unique<TScheduleManager>(m_owner->handle(), false);
        m_owner->manager = m.get();
        m->setFromDate(QDate(2026, 3, 1));
        m->setToDate(QDate(2026, 3, 14));
        putDays(days);
        m->LoadDaySchedules(m->FromDate(), m->ToDate());
        return m;
    }

private Q_SLOTS:
    void initTestCase() { RegisterRecordReaders(); }
    void init()
    {
        m_server = std::make_unique<FakeServer>();
        m_owner = std::make_unique<Owner>();
        ClientThread = new TClientThread(m_server->address(), m_server->port());
        putShifts({{3, "Дневна"}, {5, "Нощна"}});
    }
    void cleanup()
    {
        delete ClientThread;
        ClientThread = nullptr;
        m_owner.reset();
        m_server.reset();
        ScheduleList().clear();
        DaySchedulesList().clear();
        WorkTemplateList().clear();
        UserList().clear();
    }

    void defaultPeriod_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QDate>("to");
        QTest::newRow("Sunday ends today") << QDate(2026, 3, 8) << QDate(2026, 3, 8);
        QTest::newRow("Monday") << QDate(2026, 3, 9) << QDate(2026, 3, 15);
        QTest::newRow("Wednesday") << QDate(2026, 3, 11) << QDate(2026, 3, 15);
        QTest::newRow("Saturday over the year") << QDate(2026, 12, 26) << QDate(2026, 12, 27);
        QTest::newRow("Thursday over the year") << QDate(2026, 12, 31) << QDate(2027, 1, 3);
    }
    void defaultPeriod()
    {
        QFETCH(QDate, today);
        QFETCH(QDate, to);
        const auto p = TScheduleManager::DefaultPeriod(today);
        QCOMPARE(p.second, to);
        QCOMPARE(p.first.daysTo(p.second) + 1, 14);
    }

    // Five days the shift, two none, from the first day of the range; a day
    // that already has the value stays unedited.
    void fiveOnTwoOff()
    {
        auto m = loaded({dayRecord(7, "04.03.2026", 3)});
        QVERIFY(m->IsSaved());
        // From Wednesday 4 March to the end: Wed..Sun shift, Mon-Tue none, Wed..Sat shift.
        m->EditUsers(0, 3, 13, 3);
        QCOMPARE(shown(*m, 0), QList<qint32>({0, 0, 0, 3, 3, 3, 3, 3, 0, 0, 3, 3, 3, 3}));
        const auto& days = m->UserByIndex(0)->Schedules;
        QVERIFY(!days[3].Edited); // stored 3 already
        QVERIFY(days[4].Edited && days[8].Edited == false); // day 8 (Mon) 0 == stored 0
        QVERIFY(!m->IsSaved());
        // Giving every day back its stored shift clears every pending mark.
        m->EditUsers(0, 0, 13, 0);
        m->EditUsers(0, 3, 3, 3);
        QVERIFY(m->IsSaved());
        // Ranges outside the days are clamped, unknown employees ignored.
        m->EditUsers(0, -5, 99, 5);
        m->EditUsers(4, 0, 13, 5);
        QCOMPARE(shown(*m, 0).mid(0, 7), QList<qint32>({5, 5, 5, 5, 5, 0, 0}));
    }

    void templateFill()
    {
        auto m = loaded({dayRecord(7, "01.03.2026", 0)});
        m->AddExistingTemplate(9, QStringLiteral("Редуване"), QStringLiteral("3;5;x;0;"));
        m->AddExistingTemplate(10, QStringLiteral("Празен"), QString());
        QCOMPARE(m->TemplateByIndex(0)->Items, QList<qint32>({3, 5, 0}));
        QVERIFY(m->EditUserWithTemplate(0, 2, 8, 0));
        QCOMPARE(shown(*m, 0).mid(2, 7), QList<qint32>({3, 5, 0, 3, 5, 0, 3}));
        QCOMPARE(shown(*m, 0).mid(0, 2), QList<qint32>({0, 0}));
        QVERIFY(!m->EditUserWithTemplate(0, 0, 13, 1)); // no items
        QVERIFY(!m->EditUserWithTemplate(0, 0, 13, 5)); // no such template
    }

    // What a save writes: every day of an edited employee, an edited day equal
    // to its stored shift skipped, an unknown shift written back as itself.
    // Employees without changes are not written.
    void saveListKeepsUnknownShift()
    {
        auto m = loaded({dayRecord(7, "01.03.2026", 17), dayRecord(7, "02.03.2026", 3), dayRecord(8, "01.03.2026", 5),
                         dayRecord(7, "03.03.2026", 5)});
        QCOMPARE(m->UsersCount(), 2); // employee 7's records apart still make one employee
        QCOMPARE(m->ScheduleNameByID(17), QString());
        QCOMPARE(m->ScheduleCaptionByID(17), QStringLiteral("Неизвестна смяна (17)"));
        QCOMPARE(m->ScheduleNameByID(0), QStringLiteral(" "));
        m->EditUsers(0, 3, 3, 5);
        const QList<TReqDayScheduleEntry> list = m->BuildSaveList();
        QCOMPARE(list.size(), 14);
        QCOMPARE(list[0].ID_User, 7u);
        QCOMPARE(list[0].ID_Schedule, 17);
        QCOMPARE(list[1].ID_Schedule, 3);
        QCOMPARE(list[2].ID_Schedule, 5);
        QCOMPARE(list[3].ID_Schedule, 5);
        QCOMPARE(list[3].Date_, QDate(2026, 3, 4));
    }

    // The save goes for the period the days were read for, with audit code 5;
    // the days become stored only when the server confirms.
    void saveWritesLoadedPeriodAndWaitsForServer()
    {
        auto m = loaded({dayRecord(7, "01.03.2026", 3)});
        QSignalSpy saved(m.get(), &TScheduleManager::saved);
        m->EditUsers(0, 1, 1, 5);
        m->setFromDate(QDate(2026, 4, 1)); // the pickers moved on
        m->setToDate(QDate(2026, 4, 30));
        m_server->on("set_day_schedule_user", {FakeServer::Reply::error(5)}, true);
        QVERIFY(m->Save());
        QVERIFY(!m->Save()); // one save at a time
        QVERIFY(m_server->waitForRequests(1));
        const QJsonObject q = query(0);
        QCOMPARE(q.keys().size(), 4);
        QCOMPARE(q.value("DATE_FROM").toString(), QStringLiteral("01.03.2026"));
        QCOMPARE(q.value("DATE_TO").toString(), QStringLiteral("14.03.2026"));
        QCOMPARE(q.value("LOG_FUNC").toInt(), 5);
        QCOMPARE(q.value("USER_DAY_SCHEDULE").toArray().size(), 14);
        QVERIFY(m_server->requestObject(0).value("QRY").toString().startsWith(
            R"({"DATE_FROM":"01.03.2026","DATE_TO":"14.03.2026","USER_DAY_SCHEDULE":[{"ID_USER":7,"DATE":"01.03.2026","ID_SCHEDULE":3},{"ID_USER":7,"DATE":"02.03.2026","ID_SCHEDULE":5},)"));
        QTRY_COMPARE(saved.size(), 1);
        QCOMPARE(saved[0][0].toBool(), false);
        QVERIFY(!m->IsSaved()); // refused: the change is still pending
        m_server->on("set_day_schedule_user", {FakeServer::Reply::answer()});
        QVERIFY(m->Save());
        QTRY_COMPARE(saved.size(), 2);
        QCOMPARE(saved[1][0].toBool(), true);
        QVERIFY(m->IsSaved());
        QCOMPARE(m->UserByIndex(0)->Schedules[1].ScheduleID, 5);
    }

    // The employees belong to the period that was asked for, not the one the
    // pickers show when the answer arrives; the ID list names the enabled users.
    void reloadBuildsRequestedPeriod()
    {
        UserList().clear();
        for (const char* u : {R"({"ID":7,"FIRST_NAME":"Ана","ID_DEPARTMENT":2,"DEPT_NAME":"Склад"})",
                              R"({"ID":8,"FIRST_NAME":"Боян","ID_DEPARTMENT":3})",
                              R"({"ID":9,"FIRST_NAME":"Вера","ID_DEPARTMENT":2,"ENABLED":0})"})
            UserList().append(std::make_unique<TUser>(JsonDocument::parse(QByteArray(u)).root()));
        TScheduleManager m(m_owner->handle(), false);
        m_owner->manager = &m;
        QSignalSpy reloaded(&m, &TScheduleManager::usersReloaded);
        m.setFromDate(QDate(2026, 3, 1));
        m.setToDate(QDate(2026, 3, 3));
        m_server->on("get_day_schedule_user",
                     {FakeServer::Reply::answer({QByteArray("[") + dayRecord(7, "03.03.2026", 5) + ","
                                                 + dayRecord(7, "04.03.2026", 3) + "]"})});
        QVERIFY(m.ReloadData(2));
        m.setFromDate(QDate(2026, 3, 10));
        m.setToDate(QDate(2026, 3, 31));
        QTRY_COMPARE(reloaded.size(), 1);
        const QJsonObject q = query(0);
        QCOMPARE(q.value("ID_USER").toString(), QStringLiteral("0,7"));
        QCOMPARE(q.value("WITH_TEMPLATE").toInt(), 1);
        QCOMPARE(m.LoadedFrom(), QDate(2026, 3, 1));
        QCOMPARE(m.LoadedTo(), QDate(2026, 3, 3));
        QCOMPARE(m.UserByIndex(0)->Schedules.size(), 3);
        QCOMPARE(m.UserByIndex(0)->Schedules[2].SDate, QDate(2026, 3, 3));
        QCOMPARE(shown(m, 0), QList<qint32>({0, 0, 5})); // 4 March lies outside
        QCOMPARE(m.UserByIndex(0)->Department, QStringLiteral("Склад"));
        QVERIFY(m.UserByIndex(0)->Name.startsWith(QStringLiteral("Ана")));
        QVERIFY(m.ReloadData(0));
        QTRY_COMPARE(m_server->requestCount(), 2);
        QCOMPARE(query(1).value("ID_USER").toString(), QStringLiteral("0,7,8"));
    }

    // A new template stored while its elements are edited: one add (the name),
    // then one edit with the ID the add answer carried and the latest content,
    // then the list. Never a second add.
    void templateEditedBeforeItsIdArrives()
    {
        TScheduleManager m(m_owner->handle(), false);
        m_owner->manager = &m;
        m_server->on("worktemplate_add", {FakeServer::Reply::answer({R"({"ID_TEMPLATE":41})"})});
        m_server->on("worktemplate_edit", {FakeServer::Reply::answer({R"({"ID_TEMPLATE":41})"})});
        m_server->on("worktemplate_list", {FakeServer::Reply::answer(
                                              {R"({"ID_TEMPLATE":41,"DESCRIPTION":"Week","ITEMS":"3;5;3;"})"})});
        const int i = m.NewTemplateWithName(QStringLiteral("Week"));
        m.SetTemplateItems(i, {3});
        m.SetTemplateItems(i, {3, 5});
        m.RenameTemplate(i, QStringLiteral("Week"));
        m.SetTemplateItems(i, {3, 5, 3});
        QTRY_COMPARE(uids(), QStringList({"worktemplate_add", "worktemplate_edit", "worktemplate_list"}));
        QCOMPARE(m_server->requestObject(0).value("QRY").toString(), QStringLiteral(R"({"DESCRIPTION":"Week"})"));
        QCOMPARE(m_server->requestObject(1).value("QRY").toString(),
                 QStringLiteral(R"({"ID_TEMPLATE":41,"DESCRIPTION":"Week","ITEMS":"3;5;3;"})"));
        QTRY_COMPARE(m.TemplatesCount(), 1);
        QCOMPARE(m.TemplateByIndex(0)->ID, 41u);
        QCOMPARE(m.LastAddedTemplateID(), 41u);
        QTest::qWait(50);
        QCOMPARE(m_server->requestCount(), 3);
    }

    // Deleting a template whose add is on its way deletes it once its ID is known;
    // a template only named is stored with the add alone.
    void templateDeletedBeforeItsIdArrives()
    {
        TScheduleManager m(m_owner->handle(), false);
        m_owner->manager = &m;
        m_server->on("worktemplate_add", {FakeServer::Reply::answer({R"({"ID_TEMPLATE":42})"})}, true);
        m_server->on("worktemplate_add", {FakeServer::Reply::answer({R"({"ID_TEMPLATE":43})"})}, true);
        m_server->on("worktemplate_delete", {FakeServer::Reply::answer({R"({"ID_TEMPLATE":42})"})});
        m_server->on("worktemplate_list", {FakeServer::Reply::answer(
                                              {R"({"ID_TEMPLATE":43,"DESCRIPTION":"Б","ITEMS":""})"})});
        m.NewTemplateWithName(QStringLiteral("А"));
        m.DeleteTemplate(0);
        QCOMPARE(m.TemplatesCount(), 0);
        m.NewTemplateWithName(QStringLiteral("Б"));
        QTRY_COMPARE(uids(), QStringList({"worktemplate_add", "worktemplate_delete", "worktemplate_add",
                                          "worktemplate_list"}));
        QCOMPARE(query(1).value("ID_TEMPLATE").toInteger(), 42);
        QTRY_COMPARE(m.TemplatesCount(), 1);
        QCOMPARE(m.TemplateByIndex(0)->Name, QStringLiteral("Б"));
        QCOMPARE(m.TemplateByIndex(0)->ID, 43u);
        QCOMPARE(TScheduleManager::TemplateItemsAsString(*m.TemplateByIndex(0)), QString());
    }
};

QTEST_MAIN(tst_ScheduleManager)
#include "tst_ScheduleManager.moc"
