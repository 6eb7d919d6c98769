// The employee schedule window against the fake server: a month of one
// employee loaded and saved (exact keys, audit code 5), a shift the list does
// not know shown as such and saved as itself, a department's employees saved
// with the same days, an older load's answer never shown over a newer period,
// the copy commands, the weekday entry's wording and the quick periods.
#include "app/DM.h"
#include "link/ClientThread.h"
#include "link/Dispatch.h"
#include "model/DaySchedule.h"
#include "model/Department.h"
#include "model/Schedule.h"
#include "model/UserList.h"
#include "model/UserSimpleList.h"
#include "platform/Dialogs.h"
#include "platform/ResStrings.h"
#include "support/FakeServer.h"
#include "ui/users/DepartmentTreeModel.h"
#include "ui/users/HolderGridModel.h"
#include "ui/worktime/ScheduleDayModel.h"
#include "ui/worktime/frmScheduleUser.h"
#include "wire/JsonValue.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QDateEdit>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTreeView>
#include <QtTest>
#include <memory>

namespace {

// The two shifts the fake server lists, with IDs 3 and 5. The letter entry picks them by their
// first letters, Д and Н. The second shift ends the morning after it starts.
const QByteArray kDay = R"({"ID":3,"NAME":"Дневна","STARTTIME":"08:00:00","ENDTIME":"17:00:00"})";
const QByteArray kNight = R"({"ID":5,"NAME":"Нощна","STARTTIME":"22:00:00","ENDTIME":"06:00:00"})";

// Фирма(0) with Склад(2) and Цех(3).
const QByteArray kStream = [] {
    QJsonArray a;
    a.append(QJsonObject{{"ID", 0}, {"NAME", "Фирма"}, {"ID_DEPARTMENT", 0}, {"PARENT_ID", -1}});
    a.append(QJsonObject{{"ID", 0}, {"NAME", "Склад"}, {"ID_DEPARTMENT", 2}, {"PARENT_ID", 0}});
    a.append(QJsonObject{{"ID", 0}, {"NAME", "Цех"}, {"ID_DEPARTMENT", 3}, {"PARENT_ID", 0}});
    // The department array is turned into compact text and stored as a string under DEPARTMENTS.
    // The answer therefore carries JSON inside a JSON string value.
    const QString text = QString::fromUtf8(QJsonDocument(a).toJson(QJsonDocument::Compact));
    return QJsonDocument(QJsonObject{{"DEPARTMENTS", text}}).toJson(QJsonDocument::Compact);
}();

// Builds one employee record for UserList. MANDATORY_INFO repeats the name, and ENABLED is written
// as 1 or 0. Passing false gives an employee the department list leaves out, as with ID 11.
QByteArray user(qint64 id, const QString& name, qint64 dept, bool enabled = true)
{
    return QJsonDocument(QJsonObject{{"ID", id},
                                     {"FIRST_NAME", name},
                                     {"MANDATORY_INFO", name},
                                     {"ID_DEPARTMENT", dept},
                                     {"ENABLED", enabled ? 1 : 0}})
        .toJson(QJsonDocument::Compact);
}

// The answer to get_day_schedule_user: the days as one array.
QByteArray days(const QList<std::tuple<qint64, const char*, qint64>>& records)
{
    QJsonArray a;
    // Each tuple is (user ID, date as dd.MM.yyyy, shift ID). Dates outside the window's period may
    // be given, as the month test does with 01.03.2026.
    for (const auto& [u, d, s] : records)
        a.append(QJsonObject{{"ID_USER", u}, {"DATE", d}, {"ID_SCHEDULE", s}});
    return QJsonDocument(a).toJson(QJsonDocument::Compact);
}

} // namespace

// Each test builds its own window. init gives every test a new temp dir, fake server, TDM
// installed as the global DM, employee list and client thread pointed at that server. cleanup
// undoes all of these.
class tst_frmScheduleUser : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<FakeServer> m_server;
    std::unique_ptr<TDM> m_dm;

    template <class T>
    static T* child(QWidget* w, const char* name)
    {
        // Looks up a child by object name. A missing name is logged with qWarning and null is
        // returned.
        T* c = w->findChild<T*>(QString::fromLatin1(name));
        if (!c)
            qWarning("no child %s", name);
        return c;
    }
    QStringList queriesOf(const QString& uid) const
    {
        QStringList out;
        // Collects the QRY text of each request with this uid, in the order the server received
        // them. This lets tests compare exact JSON strings, key order included.
        for (int i = 0; i < m_server->requestCount(); ++i)
            if (m_server->requestUid(i) == uid)
                out << m_server->requestObject(i).value("QRY").toString();
        return out;
    }
    // Setting From to 1 January 2000 first means the last setDate is a real change for QDateEdit,
    // so it emits dateChanged even when From already held that date, and To is set while From lies
    // before it.
    static void setPeriod(TfrmScheduleUser& w, const QDate& from, const QDate& to)
    {
        child<QDateEdit>(&w, "dtFrom")->setDate(QDate(2000, 1, 1));
        child<QDateEdit>(&w, "dtTo")->setDate(to);
        child<QDateEdit>(&w, "dtFrom")->setDate(from);
    }
    // QTRY_VERIFY polls until both the load and the server round trip are over, and fails the test
    // after its timeout.
    static void waitLoaded(TfrmScheduleUser& w) { QTRY_VERIFY(!w.loading() && !w.waiting()); }
    static QList<qint32> shown(const TfrmScheduleUser& w)
    {
        QList<qint32> out;
        // Gives the shift ID of every day row, in row order. A day with no record reads 0, which
        // the grid names "не работи".
        for (const auto& d : w.dayModel()->days())
            out << d.shiftId;
        return out;
    }
    // Types a letter into the day grid's shift cell of row.
    static void typeShiftLetter(TfrmScheduleUser& w, int row, const QString& letter)
    {
        auto* grid = child<QTableView>(&w, "ngSchedule");
        grid->setCurrentIndex(w.dayModel()->index(row, TScheduleDayModel::ColShift));
        // Key_unknown with the letter as its text makes the grid act on the typed character alone.
        // The event is sent straight to the view, so it is delivered whatever widget has focus.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, letter);
        QApplication::sendEvent(grid, &press);
    }
    // The USER_DAY_SCHEDULE entries a save sent, as "user date shift".
    static QStringList sentDays(const QString& qry)
    {
        QStringList out;
        // A qry that is not valid JSON gives an empty object, and so an empty list.
        const QJsonObject q = QJsonDocument::fromJson(qry.toUtf8()).object();
        for (const QJsonValue& v : q.value("USER_DAY_SCHEDULE").toArray()) {
            const QJsonObject o = v.toObject();
            out << QStringLiteral("%1 %2 %3")
                       .arg(o.value("ID_USER").toInteger())
                       .arg(o.value("DATE").toString())
                       .arg(o.value("ID_SCHEDULE").toInteger());
        }
        return out;
    }

private Q_SLOTS:
    void initTestCase()
    {
        RegisterRecordReaders();
        // A zero delay makes a period change start its load at once instead of after a pause.
        TfrmScheduleUser::loadDelayMs = 0;
        // Boxes are recorded, never shown.
        MessageBox::setPresenter([](const MessageBox::Shown&) { return false; });
    }
    void init()
    {
        MessageBox::clearHistory();
        m_dir = std::make_unique<QTemporaryDir>();
        m_server = std::make_unique<FakeServer>();
        m_dm = std::make_unique<TDM>(m_dir->path());
        DM = m_dm.get();
        DM->LoggedUser.AccessLevel = QString(35, QLatin1Char('1'));
        UserList().clear();
        // Four enabled employees: 7, 8 and 9 in department 2, and 10 in department 3. There is
        // also a disabled employee, 11, in department 2.
        for (const QByteArray& u : {user(7, "Ана", 2), user(8, "Боян", 2), user(9, "Вера", 2), user(10, "Галя", 3),
                                    user(11, "Дора", 2, false)})
            UserList().append(std::make_unique<TUser>(JsonDocument::parse(u).root()));
        ScheduleList().clear();
        ClientThread = new TClientThread(m_server->address(), m_server->port());
        m_server->on("getdepartmentstream", {FakeServer::Reply::answer({kStream})});
        m_server->on("getschedulelist", {FakeServer::Reply::answer({kDay, kNight})});
    }
    void cleanup()
    {
        // The client thread is deleted before the server it talks to. DM is cleared before the TDM
        // it points at is destroyed, so no global is left holding a freed object.
        delete ClientThread;
        ClientThread = nullptr;
        DM = nullptr;
        UserList().clear();
        ScheduleList().clear();
        DepartmentList().clear();
        DaySchedulesList().clear();
        m_dm.reset();
        m_server.reset();
        m_dir.reset();
    }

    void modelsPassTheTester()
    {
        TfrmScheduleUser w(nullptr, 7);
        // The tester watches the day model from before the first load. The reset from the load and
        // the cell changed by the typed letter are then all checked against the QAbstractItemModel
        // rules.
        QAbstractItemModelTester tester(w.dayModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        m_server->on("get_day_schedule_user", {FakeServer::Reply::answer({days({{7, "02.02.2026", 3}})})});
        setPeriod(w, QDate(2026, 2, 1), QDate(2026, 2, 28));
        waitLoaded(w);
        typeShiftLetter(w, 3, QStringLiteral("н"));
    }

    // A month of one employee: the load asks for the period, the days show the
    // shifts, a letter picks a shift, and the save sends every day of the month
    // with audit code 5, in the server's key order.
    void monthSavedForOneEmployee()
    {
        TfrmScheduleUser w(nullptr, 8);
        // Employee 8's answer also holds 01.03.2026, which lies outside the February period. That
        // day must be neither shown nor saved.
        m_server->on("get_day_schedule_user",
                     {FakeServer::Reply::answer({days({{8, "02.02.2026", 3}, {8, "03.02.2026", 5}, {8, "01.03.2026", 5}})})});
        m_server->on("set_day_schedule_user", {FakeServer::Reply::answer()});
        setPeriod(w, QDate(2026, 2, 1), QDate(2026, 2, 28));
        waitLoaded(w);
        QCOMPARE(w.gridUser(), 8u);
        // The load sends ID_USER as the string "8" with WITH_TEMPLATE 0, while the save below
        // writes ID_USER as a number.
        QCOMPARE(queriesOf("get_day_schedule_user").last(),
                 QStringLiteral(R"({"ID_USER":"8","DATE_FROM":"01.02.2026","DATE_TO":"28.02.2026","WITH_TEMPLATE":0})"));
        // There are 28 rows, one per day of February 2026, including the days the answer does not
        // mention.
        QCOMPARE(w.dayModel()->rowCount(), 28);
        QCOMPARE(w.dayModel()->index(1, 0).data().toString(), QStringLiteral("02.02.2026 - понеделник"));
        QCOMPARE(w.dayModel()->index(1, 1).data().toString(), QStringLiteral("Дневна"));
        QCOMPARE(w.dayModel()->index(0, 1).data().toString(), QStringLiteral("не работи"));

        typeShiftLetter(w, 9, QStringLiteral("н")); // "не работи" is current: the next н is "Нощна"
        // Row 10 is 11 February, and Д picks Дневна, ID 3.
        typeShiftLetter(w, 10, QStringLiteral("Д"));
        typeShiftLetter(w, 2, QStringLiteral("н"));  // Нощна -> wraps to "не работи"
        QVERIFY(w.saveAction()->isEnabled());
        w.saveAction()->trigger();
        QTRY_COMPARE(queriesOf("set_day_schedule_user").size(), 1);
        // Trace of the expected body: day 2 keeps 3 from the load, and day 3 was 5 until the н
        // wrapped it to 0. Day 10 became 5 and day 11 became 3; every other day is 0. The keys run
        // DATE_FROM, DATE_TO, USER_DAY_SCHEDULE, LOG_FUNC.
        QString expected = QStringLiteral(R"({"DATE_FROM":"01.02.2026","DATE_TO":"28.02.2026","USER_DAY_SCHEDULE":[)");
        for (int d = 1; d <= 28; ++d) {
            const int shift = d == 2 ? 3 : d == 10 ? 5 : d == 11 ? 3 : 0;
            expected += QStringLiteral(R"(%1{"ID_USER":8,"DATE":"%2.02.2026","ID_SCHEDULE":%3})")
                            .arg(d == 1 ? "" : ",")
                            .arg(d, 2, 10, QLatin1Char('0'))
                            .arg(shift);
        }
        expected += QStringLiteral(R"(],"LOG_FUNC":5})");
        QCOMPARE(queriesOf("set_day_schedule_user")[0], expected);
        // The window leaves its waiting state once the empty answer arrives, and a successful save
        // records no message box.
        QTRY_VERIFY(!w.waiting());
        QVERIFY(MessageBox::history().isEmpty());
    }

    // A shift the list does not know is named as unknown and written back as itself.
    void unknownShiftIsKept()
    {
        TfrmScheduleUser w(nullptr, 7);
        m_server->on("get_day_schedule_user", {FakeServer::Reply::answer({days({{7, "04.02.2026", 17}})})});
        m_server->on("set_day_schedule_user", {FakeServer::Reply::answer()});
        setPeriod(w, QDate(2026, 2, 3), QDate(2026, 2, 5));
        waitLoaded(w);
        // Shift 17 is missing from the shift list, so the cell names its ID and ShiftIndexRole is
        // -1. The save still sends 17 for 4 February, and the two days without records go as 0.
        QCOMPARE(w.dayModel()->index(1, 1).data().toString(), QStringLiteral("Неизвестна смяна (17)"));
        QCOMPARE(w.dayModel()->index(1, 1).data(TScheduleDayModel::ShiftIndexRole).toInt(), -1);
        w.saveAction()->trigger();
        QTRY_COMPARE(queriesOf("set_day_schedule_user").size(), 1);
        QCOMPARE(sentDays(queriesOf("set_day_schedule_user")[0]),
                 QStringList({"7 03.02.2026 0", "7 04.02.2026 17", "7 05.02.2026 0"}));
    }

    // On the departments tab the enabled employees of exactly that department
    // are listed, the first is loaded (and selected on the first tab), and the
    // save writes the grid's days once for each of them.
    void departmentGetsTheSameDays()
    {
        // The window opens on employee 10 of department 3. Choosing department 2 on the second tab
        // moves the selection to that department's first employee, 7.
        TfrmScheduleUser w(nullptr, 10);
        m_server->on("get_day_schedule_user", {FakeServer::Reply::answer({days({{7, "02.02.2026", 5}})})});
        m_server->on("set_day_schedule_user", {FakeServer::Reply::answer()});
        // Waiting for the tree to enable gives the department stream answer time to arrive before
        // department 2 is chosen.
        QTRY_VERIFY(child<QTreeView>(&w, "tvDepartments")->isEnabled());
        child<QTabWidget>(&w, "pcUsers")->setCurrentIndex(1);
        QVERIFY(w.selectDepartment(2));
        // Three rows: 7, 8 and 9. Employee 10 belongs to department 3, and 11 is disabled.
        QCOMPARE(w.deptModel()->rows().size(), 3);
        QCOMPARE(w.selectedUser(), 7u);
        setPeriod(w, QDate(2026, 2, 1), QDate(2026, 2, 3));
        waitLoaded(w);
        QCOMPARE(w.gridUser(), 7u);
        const auto* common = child<QTableView>(&w, "kgCommon");
        QCOMPARE(w.commonModel()->idAt(common->currentIndex().row()), 7);
        w.saveAction()->trigger();
        QTRY_COMPARE(queriesOf("set_day_schedule_user").size(), 1);
        // Nine entries: the grid's three days written for each employee in the order 7, 8, 9. Each
        // carries the loaded 5 on 2 February, though the answer only named employee 7.
        QCOMPARE(sentDays(queriesOf("set_day_schedule_user")[0]),
                 QStringList({"7 01.02.2026 0", "7 02.02.2026 5", "7 03.02.2026 0", "8 01.02.2026 0",
                              "8 02.02.2026 5", "8 03.02.2026 0", "9 01.02.2026 0", "9 02.02.2026 5",
                              "9 03.02.2026 0"}));
    }

    // A second load sent before the first is answered: only the last answer
    // is shown, on the grid of its own period; nothing can be saved in between.
    void olderLoadIsNotShown()
    {
        TfrmScheduleUser w(nullptr, 7);
        // The window's own first load, started on creation, gets an empty array. Clearing the
        // requests afterwards leaves only the two loads this test causes.
        m_server->on("get_day_schedule_user", {FakeServer::Reply::answer({"[]"})}, true);
        waitLoaded(w);
        m_server->clearRequests();
        // The first answer comes slowly, in pieces: the second load is asked before it arrives.
        const QByteArray first =
            FakeServer::answerFrame("get_day_schedule_user", {days({{7, "05.02.2026", 3}})}, w.handle());
        m_server->on("get_day_schedule_user", {FakeServer::Reply::inPieces(first, 6)}, true);
        m_server->on("get_day_schedule_user", {FakeServer::Reply::answer({days({{7, "06.02.2026", 5}})})}, true);
        setPeriod(w, QDate(2026, 2, 1), QDate(2026, 2, 28));
        // Save stays disabled from the moment a period change starts loading until the last answer
        // is shown.
        QVERIFY(!w.saveAction()->isEnabled());
        QTRY_COMPARE(queriesOf("get_day_schedule_user").size(), 1);
        child<QDateEdit>(&w, "dtTo")->setDate(QDate(2026, 2, 10));
        QVERIFY(!w.saveAction()->isEnabled());
        QTRY_COMPARE(queriesOf("get_day_schedule_user").size(), 2);
        waitLoaded(w);
        // Ten rows for 1 to 10 February. Only 6 February, row 5, carries shift 5 from the newer
        // answer. 5 February stays 0 although the older answer set it to 3.
        QCOMPARE(w.dayModel()->rowCount(), 10);
        QCOMPARE(shown(w), QList<qint32>({0, 0, 0, 0, 0, 5, 0, 0, 0, 0}));
        QVERIFY(w.saveAction()->isEnabled());
    }

    // The copy commands change the grid only.
    void copyCommands()
    {
        TfrmScheduleUser w(nullptr, 7);
        m_server->on("get_day_schedule_user", {FakeServer::Reply::answer({days({{7, "04.02.2026", 3}})})});
        setPeriod(w, QDate(2026, 2, 1), QDate(2026, 2, 14)); // Sunday to Saturday
        waitLoaded(w);
        auto* grid = child<QTableView>(&w, "ngSchedule");
        grid->setCurrentIndex(w.dayModel()->index(3, 1)); // Wednesday 4th
        // Workdays copies the current day's 3 to every Monday-to-Friday row, which here are rows 1
        // to 5 and 8 to 12. Rows 0, 6, 7 and 13 are weekend days and stay 0.
        w.workdaysAction()->trigger();
        QCOMPARE(shown(w), QList<qint32>({0, 3, 3, 3, 3, 3, 0, 0, 3, 3, 3, 3, 3, 0}));
        w.dayModel()->setShift(0, 5);
        grid->setCurrentIndex(w.dayModel()->index(0, 1)); // Sunday 1st
        // Weekday copies Sunday's 5 to the other Sunday, row 7. everyDay then copies the current
        // row's 5 to all 14 rows.
        w.weekdayAction()->trigger();
        QCOMPARE(shown(w), QList<qint32>({5, 3, 3, 3, 3, 3, 0, 5, 3, 3, 3, 3, 3, 0}));
        w.everyDayAction()->trigger();
        QCOMPARE(shown(w), QList<qint32>(14, 5));
        QCOMPARE(queriesOf("set_day_schedule_user").size(), 0);
    }

    void weekdayEntry_data()
    {
        // The wording follows the weekday: Monday and Friday take "всеки", while Wednesday and
        // Sunday take "всяка". Each text has the day in capitals and two spaces after the first
        // word.
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QString>("text");
        QTest::newRow("Monday") << QDate(2026, 2, 2) << QStringLiteral("За  всеки ПОНЕДЕЛНИК от избраният период");
        QTest::newRow("Wednesday") << QDate(2026, 2, 4) << QStringLiteral("За  всяка СРЯДА от избраният период");
        QTest::newRow("Friday") << QDate(2026, 2, 6) << QStringLiteral("За  всеки ПЕТЪК от избраният период");
        QTest::newRow("Sunday") << QDate(2026, 2, 8) << QStringLiteral("За  всяка НЕДЕЛЯ от избраният период");
    }
    void weekdayEntry()
    {
        QFETCH(QDate, day);
        QFETCH(QString, text);
        QCOMPARE(TfrmScheduleUser::weekdayEntryText(day), text);
    }

    void quickPeriods_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<int>("choice");
        // The default period is the month holding today, except on the 1st, when it is the
        // previous month. On 1 January it goes back to December of the year before. choice is what
        // QuickPeriodOf returns for that default: 1 for today's month, -1 for the earlier months.
        QTest::newRow("default mid-month") << QDate(2026, 2, 14) << QDate(2026, 2, 1) << QDate(2026, 2, 28) << 1;
        QTest::newRow("default on the 1st") << QDate(2026, 3, 1) << QDate(2026, 2, 1) << QDate(2026, 2, 28) << -1;
        QTest::newRow("default on 1 January") << QDate(2026, 1, 1) << QDate(2025, 12, 1) << QDate(2025, 12, 31) << -1;
    }
    void quickPeriods()
    {
        QFETCH(QDate, today);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(int, choice);
        const auto p = TfrmScheduleUser::DefaultPeriod(today);
        QCOMPARE(p.first, from);
        QCOMPARE(p.second, to);
        QCOMPARE(TfrmScheduleUser::QuickPeriodOf(from, to, today), choice);
        // 2028 is a leap year, so the month after 31 January 2028 ends on 29 February. July to
        // December 2028 is recognised as qpSecondHalf.
        const QDate leap(2028, 2, 10);
        QCOMPARE(TfrmScheduleUser::QuickPeriodRange(TfrmScheduleUser::qpNextMonth, QDate(2028, 1, 31)),
                 qMakePair(QDate(2028, 2, 1), QDate(2028, 2, 29)));
        QCOMPARE(TfrmScheduleUser::QuickPeriodOf(QDate(2028, 7, 1), QDate(2028, 12, 31), leap),
                 int(TfrmScheduleUser::qpSecondHalf));
    }

    // Refused by the server: the message, and the grid keeps its content.
    void serverErrorKeepsGrid()
    {
        TfrmScheduleUser w(nullptr, 7);
        m_server->on("get_day_schedule_user", {FakeServer::Reply::answer({days({{7, "02.02.2026", 3}})})});
        // error(5) refuses the save. The grid keeps {0, 3, 0}, and Save becomes enabled again for
        // another try.
        m_server->on("set_day_schedule_user", {FakeServer::Reply::error(5)});
        setPeriod(w, QDate(2026, 2, 1), QDate(2026, 2, 3));
        waitLoaded(w);
        w.saveAction()->trigger();
        QTRY_COMPARE(MessageBox::history().size(), 1);
        QCOMPARE(MessageBox::history()[0].caption, ResStr(Rs::CaptionError));
        QCOMPARE(shown(w), QList<qint32>({0, 3, 0}));
        QTRY_VERIFY(w.saveAction()->isEnabled());
    }
};

QTEST_MAIN(tst_frmScheduleUser)
#include "tst_frmScheduleUser.moc"
