// The monthly schedule grid against the fake server: range filling from the
// context menu (rotation and templates, for one employee or all), picking a
// shift by its place in the list, the 40-day limit, sorting that keeps the
// right-click on the employee shown, saving the loaded period's days after the
// pickers moved, the declined save on a department change, the import statuses,
// the prepared month workbook read back and the form-76 sheet opened.
#include "app/DM.h"
#include "app/ScheduleManager.h"
#include "link/ClientThread.h"
#include "link/Dispatch.h"
#include "model/DaySchedule.h"
#include "model/Department.h"
#include "model/Schedule.h"
#include "model/User.h"
#include "model/UserList.h"
#include "model/WorkTemplate.h"
#include "platform/Dialogs.h"
#include "ScheduleImport.h"
#include "support/FakeServer.h"
#include "support/RecordingShell.h"
#include "ui/main/frmMain.h"
#include "ui/worktime/MonthGridModel.h"
#include "ui/worktime/fmrMonthSchedule.h"
#include "wire/JsonValue.h"

#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {

// Shift ID 3 is the one `days` stores on every loaded day by default, so 3 in an expected list
// means a day left as loaded.
const QByteArray kDay = R"({"ID":3,"NAME":"Дневна","STARTTIME":"08:00:00","ENDTIME":"17:00:00"})";
// The night shift runs 22:00 to 06:00 with a 30-minute rest, so its net time is 8:00 − 0:30 =
// 7:30, the legend value `prepareFebruary` expects.
const QByteArray kNight =
    R"({"ID":5,"NAME":"Нощна","STARTTIME":"22:00:00","ENDTIME":"06:00:00","RESTS":[{"ID":1,"STARTTIME":"00:00:00","ENDTIME":"00:30:00","AUTO_CALC":1}]})";
// This shift has the same NAME as kDay but ID 6, so only a lookup by position in the list, not by
// name, can reach it; `cellEditByIndex` relies on this.
const QByteArray kDayAgain = R"({"ID":6,"NAME":"Дневна","STARTTIME":"09:00:00","ENDTIME":"18:00:00"})";

// The department array is serialized to compact text and nested as a string under DEPARTMENTS, so
// the reply carries JSON inside a JSON string. It holds a root with ID_DEPARTMENT 1 and PARENT_ID
// -1, and two children, 2 and 3; `open` waits for these three entries in cbDepartment.
const QByteArray kStream = [] {
    QJsonArray a;
    a.append(QJsonObject{{"ID", 0}, {"NAME", "Фирма"}, {"ID_DEPARTMENT", 1}, {"PARENT_ID", -1}});
    a.append(QJsonObject{{"ID", 0}, {"NAME", "Склад"}, {"ID_DEPARTMENT", 2}, {"PARENT_ID", 1}});
    a.append(QJsonObject{{"ID", 0}, {"NAME", "Цех"}, {"ID_DEPARTMENT", 3}, {"PARENT_ID", 1}});
    const QString text = QString::fromUtf8(QJsonDocument(a).toJson(QJsonDocument::Compact));
    return QJsonDocument(QJsonObject{{"DEPARTMENTS", text}}).toJson(QJsonDocument::Compact);
}();

// Builds one user record. DEPT_NAME is derived from the department: 2 gives "Склад" and any other
// value gives "Цех". MANDATORY_INFO repeats the name.
QByteArray user(qint64 id, const QString& name, qint64 dept)
{
    return QJsonDocument(QJsonObject{{"ID", id}, {"FIRST_NAME", name}, {"MANDATORY_INFO", name}, {"ID_DEPARTMENT", dept},
                                     {"DEPT_NAME", dept == 2 ? "Склад" : "Цех"}, {"ENABLED", 1}})
        .toJson(QJsonDocument::Compact);
}

// Every day of from..to stored with the shift, for each user.
QByteArray days(const QList<qint64>& users, const QDate& from, const QDate& to, qint64 shift = 3)
{
    // Users are the outer loop and dates the inner loop. For users {7, 8} over 14 days this gives
    // 28 entries, with all of user 7's days first, each date in the dd.MM.yyyy form the save
    // request also uses.
    QJsonArray a;
    for (qint64 u : users)
        for (QDate d = from; d <= to; d = d.addDays(1))
            a.append(QJsonObject{{"ID_USER", u}, {"DATE", d.toString("dd.MM.yyyy")}, {"ID_SCHEDULE", shift}});
    return QJsonDocument(a).toJson(QJsonDocument::Compact);
}

// Reads by the manager's row index, not by user ID, so after a sort index 0 can be user 8. The
// result has one shown shift ID per loaded day.
QList<int> shown(const TScheduleManager* m, int user)
{
    QList<int> out;
    for (const auto& d : m->UserByIndex(user)->Schedules)
        out << d.ShownScheduleID();
    return out;
}

// For example, repeat(14, 3) is a two-week period left as loaded.
QList<int> repeat(int n, int v)
{
    return QList<int>(n, v);
}

// Matches the exact text among the menu's own actions, not those in submenus, and returns the
// first hit or nullptr; callers check the result.
QAction* findAction(QMenu* menu, const QString& text)
{
    for (QAction* a : menu->actions())
        if (a->text() == text)
            return a;
    return nullptr;
}

} // namespace

// `init` rebuilds the temporary directory, fake server, data module and global lists before each
// test, and `cleanup` tears them down, so no test sees another's requests, replies or message
// boxes.
class tst_fmrMonthSchedule : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Each reply is registered per uid with `on`, and each request is recorded so the tests can
    // check its uid and QRY payload.
    std::unique_ptr<FakeServer> m_server;
    // Built on the temporary directory's path and published through the global DM pointer;
    // `cleanup` resets it before the directory it uses.
    std::unique_ptr<TDM> m_dm;

    template <class T>
    static T* child(QWidget* w, const char* name)
    {
        // Looks the child up by objectName. When it is missing, this warns with the name and
        // returns null instead of failing the test.
        T* c = w->findChild<T*>(QString::fromLatin1(name));
        if (!c)
            qWarning("no child %s", name);
        return c;
    }
    QStringList uids() const
    {
        QStringList out;
        // Lists the uids in the order they were received; the tests compare whole lists, so the
        // order of requests is checked too.
        for (int i = 0; i < m_server->requestCount(); ++i)
            out << m_server->requestUid(i);
        return out;
    }
    QJsonObject query(const QString& uid, int nth = 0) const
    {
        // `nth` counts down only on requests with a matching uid, so nth = 1 picks the second such
        // request. QRY holds JSON as text and is parsed into an object. If nothing matches, an
        // empty object is returned, whose values read as empty or zero.
        for (int i = 0; i < m_server->requestCount(); ++i)
            if (m_server->requestUid(i) == uid && nth-- == 0)
                return QJsonDocument::fromJson(m_server->requestObject(i).value("QRY").toString().toUtf8()).object();
        return {};
    }
    QString rawQuery(const QString& uid) const
    {
        // Returns the first matching QRY text unparsed, so the exact key order and layout the
        // client sent can be compared.
        for (int i = 0; i < m_server->requestCount(); ++i)
            if (m_server->requestUid(i) == uid)
                return m_server->requestObject(i).value("QRY").toString();
        return {};
    }
    // Opens the window and loads from..to for the users 7 and 8 (shift 3 on every day).
    bool open(TfmrMain& w, const QDate& from, const QDate& to)
    {
        // The reply must be in place before the window is shown, because the wait below expects
        // loaded days without any further step.
        m_server->on("get_day_schedule_user", {FakeServer::Reply::answer({days({7, 8}, from, to)})});
        w.show();
        if (!QTest::qWaitFor([&] {
                // Waits for the startup loads: 3 templates, and 4 shift entries for the 3 shifts
                // served, with a blank at index 0 (`setData` with 0 means blank and 2 gives ID 5).
                // It also waits for 3 departments, some loaded days and no save in progress.
                return w.manager()->TemplatesCount() == 3 && w.manager()->Schedules().size() == 4
                       && child<QComboBox>(&w, "cbDepartment")->count() == 3 && w.manager()->LoadedDaysCount() > 0
                       && !w.manager()->Saving();
            }))
            return false;
        // The pickers are set and `periodChanged` is called directly, so the wanted period is
        // loaded whatever the window started with.
        child<QDateEdit>(&w, "dtpFrom")->setDate(from);
        child<QDateEdit>(&w, "dtpTo")->setDate(to);
        w.periodChanged();
        if (!QTest::qWaitFor([&] { return w.manager()->LoadedFrom() == from && w.manager()->LoadedTo() == to; }))
            return false;
        QTest::qWait(20); // answers still on their way
        // Drops the startup traffic and messages, so each test counts only its own; for example,
        // `rangeFill` expects zero requests.
        m_server->clearRequests();
        MessageBox::clearHistory();
        // Users 7 and 8 are in department 2; user 9 in department 3 is not a row here.
        return w.model()->rowCount() == 2;
    }
    // Runs an item of the context menu of a cell: all or the current employee,
    // then the rotation with a shift (by its place in the list) or a template.
    static bool runMenu(TfmrMain& w, const QModelIndex& at, bool all, int shiftIndex, const QString& templ = QString())
    {
        // The menu stays alive until the triggered action returns.
        const std::unique_ptr<QMenu> menu = w.contextMenuFor(at);
        // Action 0 is for the current employee and action 1 for all employees. A missing or
        // disabled submenu, as for a click outside every cell, makes the run fail.
        QMenu* first = menu->actions().value(all ? 1 : 0)->menu();
        if (!first || !first->isEnabled())
            return false;
        QAction* item = nullptr;
        // The rotation submenu is the first entry, and its items follow the shift list, so
        // shiftIndex 0 is blank and 2 is ID 5. An index out of range gives null and returns false.
        if (templ.isEmpty())
            item = first->actions().value(0)->menu()->actions().value(shiftIndex);
        else
            item = findAction(first, templ);
        if (!item)
            return false;
        item->trigger();
        return true;
    }

private Q_SLOTS:
    // RegisterRecordReaders is called once for the whole run. No message box blocks, while the
    // history records each one; today is fixed at 14.12.2026, so the month box starts on January.
    void initTestCase()
    {
        RegisterRecordReaders();
        MessageBox::setPresenter([](const MessageBox::Shown&) { return false; });
        TfmrMain::today() = [] { return QDate(2026, 12, 14); };
    }
    // Runs before each test. The flags are reset because the import and month-workbook tests set
    // 0x20.
    void init()
    {
        MessageBox::clearHistory();
        ClientVariantFlags = 0;
        m_dir = std::make_unique<QTemporaryDir>();
        m_server = std::make_unique<FakeServer>();
        m_dm = std::make_unique<TDM>(m_dir->path());
        DM = m_dm.get();
        UserList().clear();
        // Users 7 and 8 are in department 2 and user 9 is in department 3.
        for (const QByteArray& u : {user(7, "Ана", 2), user(8, "Боян", 2), user(9, "Вера", 3)})
            UserList().append(std::make_unique<TUser>(JsonDocument::parse(u).root()));
        // The client thread points at the fake server, and the replies below must exist before any
        // window loads.
        ClientThread = new TClientThread(m_server->address(), m_server->port());
        m_server->on("getdepartmentstream", {FakeServer::Reply::answer({kStream})});
        m_server->on("getschedulelist", {FakeServer::Reply::answer({kDay, kNight, kDayAgain})});
        // Template 9 has 20 items, more than a 14-day range, 10 has two, and 11 has none; the
        // ITEMS strings are split on ';' with a trailing separator.
        m_server->on("worktemplate_list",
                     {FakeServer::Reply::answer({R"({"ID_TEMPLATE":9,"DESCRIPTION":"Дълъг","ITEMS":"3;5;0;5;3;3;3;3;3;3;3;3;3;3;3;3;3;3;3;3;"})",
                                                 R"({"ID_TEMPLATE":10,"DESCRIPTION":"Къс","ITEMS":"5;0;"})",
                                                 R"({"ID_TEMPLATE":11,"DESCRIPTION":"Празен","ITEMS":""})"})});
    }
    void cleanup()
    {
        delete ClientThread;
        ClientThread = nullptr;
        DM = nullptr;
        ScheduleList().clear();
        WorkTemplateList().clear();
        DaySchedulesList().clear();
        UserList().clear();
        m_dm.reset();
        m_server.reset();
        m_dir.reset();
    }

    void rangeFill_data()
    {
        QTest::addColumn<QDate>("from");
        QTest::addColumn<int>("column"); // the clicked column (0-2 fixed, 3.. days)
        QTest::addColumn<bool>("all");
        QTest::addColumn<int>("shiftIndex");
        QTest::addColumn<QString>("templ");
        QTest::addColumn<QList<int>>("first");
        QTest::addColumn<QList<int>>("second");
        // An unchanged period for the row that the menu does not touch.
        const QList<int> stored = repeat(14, 3);
        // Column 5 is day index 2, Wednesday 04.03. Five night shifts (ID 5) and two rest days are
        // counted from the clicked day, not aligned to the week: 4-8 work, 9-10 rest, then 11-15
        // work.
        QTest::newRow("rotation from the third day")
            << QDate(2026, 3, 2) << 5 << false << 2 << "" << QList<int>{3, 3, 5, 5, 5, 5, 5, 0, 0, 5, 5, 5, 5, 5} << stored;
        // A fixed column starts at the first day, 28.01, and the rotation carries on across the
        // month end; because all employees were chosen, both rows change.
        QTest::newRow("rotation for all over a month end, from a Wednesday")
            << QDate(2026, 1, 28) << 1 << true << 2 << ""
            << QList<int>{5, 5, 5, 5, 5, 0, 0, 5, 5, 5, 5, 5, 0, 0} << QList<int>{5, 5, 5, 5, 5, 0, 0, 5, 5, 5, 5, 5, 0, 0};
        // Column 13 is day index 10. The template's 3, 5, 0, 5 land on days 10-13 and the
        // remaining 16 items fall past the range and are dropped.
        QTest::newRow("template longer than the range")
            << QDate(2026, 3, 2) << 13 << false << 0 << "Дълъг" << QList<int>{3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 5, 0, 5}
            << stored;
        // A fixed column starts at day 0, and the two items 5 and 0 repeat over all 14 days.
        QTest::newRow("template shorter than the range, for all")
            << QDate(2026, 3, 2) << 2 << true << 0 << "Къс" << QList<int>{5, 0, 5, 0, 5, 0, 5, 0, 5, 0, 5, 0, 5, 0}
            << QList<int>{5, 0, 5, 0, 5, 0, 5, 0, 5, 0, 5, 0, 5, 0};
        // Shift index 0 is the blank entry, so every day from the first becomes 0, rest days
        // included.
        QTest::newRow("blank entry") << QDate(2026, 3, 2) << 3 << false << 0 << "" << repeat(14, 0) << stored;
    }
    void rangeFill()
    {
        QFETCH(QDate, from);
        QFETCH(int, column);
        QFETCH(bool, all);
        QFETCH(int, shiftIndex);
        QFETCH(QString, templ);
        QFETCH(QList<int>, first);
        QFETCH(QList<int>, second);
        TfmrMain w;
        // The loaded period is 14 days, from..from+13.
        QVERIFY(open(w, from, from.addDays(13)));
        QVERIFY(runMenu(w, w.model()->index(0, column), all, shiftIndex, templ));
        QCOMPARE(shown(w.manager(), 0), first);
        QCOMPARE(shown(w.manager(), 1), second);
        // Changed days are marked pending; the rest are not.
        for (int d = 0; d < 14; ++d)
            QCOMPARE(w.manager()->UserByIndex(0)->Schedules[d].Edited, first[d] != 3);
        QVERIFY(MessageBox::history().isEmpty());
        QCOMPARE(m_server->requestCount(), 0); // pending until saved
    }

    // The menu names the clicked day and the employee's last day; a template
    // without items changes nothing and says so.
    void menuCaptionsAndEmptyTemplate()
    {
        TfmrMain w;
        QVERIFY(open(w, QDate(2026, 3, 2), QDate(2026, 3, 15)));
        // Column 5 is 04.03.2026, and the end shown is the loaded period's last day.
        const std::unique_ptr<QMenu> menu = w.contextMenuFor(w.model()->index(1, 5));
        QCOMPARE(menu->actions().value(0)->text(),
                 QStringLiteral("Промяна на смяната на текущия служител за дата от: 04.03.2026 до: 15.03.2026"));
        QCOMPARE(menu->actions().value(1)->text(),
                 QStringLiteral("Промяна на смяната на всички служители за дата от: 04.03.2026 до: 15.03.2026"));
        QCOMPARE(menu->actions().value(0)->menu()->actions().value(0)->text(), QStringLiteral("5 Работни + 2 Почивни"));
        // An invalid index stands for a click outside every cell; the employee items are disabled
        // there.
        const std::unique_ptr<QMenu> outside = w.contextMenuFor(QModelIndex());
        QVERIFY(!outside->actions().value(0)->isEnabled());
        // runMenu still succeeds, because the template item exists; the empty template shows one
        // error box and leaves the manager saved.
        QVERIFY(runMenu(w, w.model()->index(0, 3), true, 0, QStringLiteral("Празен")));
        QCOMPARE(MessageBox::history().size(), 1);
        QCOMPARE(MessageBox::history()[0].caption, QStringLiteral("Грешка"));
        QCOMPARE(MessageBox::history()[0].text,
                 QStringLiteral("Този шаблон няма елементи. Моля въведете елементи от Настройки-Шаблони."));
        QVERIFY(w.manager()->IsSaved());
    }

    // A cell edit takes the shift by its place in the list (two shifts share a
    // name); picking the stored shift again clears the pending mark.
    void cellEditByIndex()
    {
        TfmrMain w;
        QVERIFY(open(w, QDate(2026, 3, 2), QDate(2026, 3, 15)));
        auto* grid = child<QTableView>(&w, "Grid");
        // The second day, 03.03.
        const QModelIndex cell = w.model()->index(0, TMonthGridModel::FirstDayColumn + 1);
        grid->edit(cell);
        // The delegate's editor is a combo box on the viewport.
        auto* box = grid->viewport()->findChild<QComboBox*>();
        QVERIFY(box);
        // Four entries: the blank first, then the three shifts. Index 1 is ID 3, the stored shift.
        QCOMPARE(box->count(), 4);
        QCOMPARE(box->currentIndex(), 1);
        box->setCurrentIndex(3); // the second "Дневна"
        // QComboBox emits activated only on a user pick, so it is sent here to commit the choice
        // as a click would.
        Q_EMIT box->activated(3);
        QCOMPARE(w.manager()->UserByIndex(0)->Schedules[1].ShownScheduleID(), 6);
        // A background colour marks the cell as pending.
        QVERIFY(cell.data(Qt::BackgroundRole).isValid());
        QVERIFY(w.model()->setData(cell, 0)); // blank
        QCOMPARE(w.manager()->UserByIndex(0)->Schedules[1].ShownScheduleID(), 0);
        QVERIFY(!w.manager()->IsSaved());
        // Index 1 is the loaded ID 3 again, so the pending mark and the background go, and the
        // manager counts as saved.
        QVERIFY(w.model()->setData(cell, 1)); // the stored shift again
        QVERIFY(!w.manager()->UserByIndex(0)->Schedules[1].Edited);
        QVERIFY(!cell.data(Qt::BackgroundRole).isValid());
        QVERIFY(w.manager()->IsSaved());
    }

    void periodLimit_data()
    {
        QTest::addColumn<int>("days");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("40 days") << 40 << true;
        QTest::newRow("41 days") << 41 << false;
        // With 0 days, the end is set to the day before the start.
        QTest::newRow("end before start") << 0 << false;
    }
    void periodLimit()
    {
        QFETCH(int, days);
        QFETCH(bool, accepted);
        TfmrMain w;
        QVERIFY(open(w, QDate(2026, 3, 2), QDate(2026, 3, 15)));
        child<QDateEdit>(&w, "dtpFrom")->setDate(QDate(2026, 4, 1));
        // With 40 days, 01.04 + 39 days = 10.05.2026, the DATE_TO expected below.
        child<QDateEdit>(&w, "dtpTo")->setDate(QDate(2026, 4, 1).addDays(days - 1));
        // The check runs when editing finishes, not when a date is set.
        Q_EMIT child<QDateEdit>(&w, "dtpTo")->editingFinished();
        if (accepted) {
            QTRY_COMPARE(query("get_day_schedule_user").value("DATE_TO").toString(), QStringLiteral("10.05.2026"));
            QCOMPARE(query("get_day_schedule_user").value("DATE_FROM").toString(), QStringLiteral("01.04.2026"));
            // Three fixed columns plus one column per day.
            QTRY_COMPARE(w.model()->columnCount(), 3 + 40);
            QVERIFY(MessageBox::history().isEmpty());
            return;
        }
        // A refused period shows one message, puts both pickers back to the loaded period, leaves
        // the manager's dates alone and sends nothing within the wait.
        QCOMPARE(MessageBox::history().size(), 1);
        QCOMPARE(MessageBox::history()[0].text, QStringLiteral("Моля изберете по-кратък период. Максимален период от 40 дни."));
        QCOMPARE(child<QDateEdit>(&w, "dtpFrom")->date(), QDate(2026, 3, 2));
        QCOMPARE(child<QDateEdit>(&w, "dtpTo")->date(), QDate(2026, 3, 15));
        QCOMPARE(w.manager()->FromDate(), QDate(2026, 3, 2));
        QTest::qWait(50);
        QCOMPARE(m_server->requestCount(), 0);
    }

    // After sorting by name (descending), the first row is Боян: a right click
    // there changes Боян, and the manager's order follows the rows.
    void sortThenRightClick()
    {
        TfmrMain w;
        QVERIFY(open(w, QDate(2026, 3, 2), QDate(2026, 3, 15)));
        // The tester checks the model's signals and indexes for consistency while the sort moves
        // rows.
        QAbstractItemModelTester tester(w.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        auto* grid = child<QTableView>(&w, "Grid");
        // In descending order "Боян" sorts before "Ана".
        grid->sortByColumn(TMonthGridModel::NameColumn, Qt::DescendingOrder);
        QVERIFY(w.model()->index(0, TMonthGridModel::NameColumn).data().toString().startsWith(QStringLiteral("Боян")));
        // The manager reorders its users to match the rows, so index 0 becomes user 8.
        QCOMPARE(w.manager()->UserByIndex(0)->ID, 8u);
        // Column 3 is the first day; shiftIndex 2 is the night rotation.
        QVERIFY(runMenu(w, w.model()->index(0, 3), false, 2));
        QCOMPARE(shown(w.manager(), 0).value(0), 5);
        QCOMPARE(shown(w.manager(), 1), repeat(14, 3));
        QCOMPARE(w.manager()->UserByIndex(1)->ID, 7u);
        // The cell shows the shift's name, not its ID.
        QCOMPARE(w.model()->index(0, 3).data().toString(), QStringLiteral("Нощна"));
        grid->sortByColumn(TMonthGridModel::IDColumn, Qt::AscendingOrder);
        QCOMPARE(w.manager()->UserByIndex(0)->ID, 7u);
    }

    // An edit saved when the pickers move on goes with the dates it was loaded
    // for; the new period is loaded once the save is confirmed. A refused save
    // keeps the change and puts the pickers back.
    void saveUsesLoadedPeriod()
    {
        TfmrMain w;
        QVERIFY(open(w, QDate(2026, 3, 2), QDate(2026, 3, 15)));
        // Value 2 is ID 5, set on user 7's second day.
        QVERIFY(w.model()->setData(w.model()->index(0, TMonthGridModel::FirstDayColumn + 1), 2));
        m_server->on("set_day_schedule_user", {FakeServer::Reply::error(5)}, true);
        // Yes to the save question.
        MessageBox::setNextAnswer(true);
        child<QDateEdit>(&w, "dtpFrom")->setDate(QDate(2026, 4, 6));
        child<QDateEdit>(&w, "dtpTo")->setDate(QDate(2026, 4, 19));
        Q_EMIT child<QDateEdit>(&w, "dtpTo")->editingFinished();
        QCOMPARE(MessageBox::history().value(0).text,
                 QStringLiteral("Има временни данни, които не са записани в базата данни.  Искате ли да ги запазите?"));
        // The failed save puts the pickers back to the loaded period and keeps the edit pending,
        // and no load is sent.
        QTRY_COMPARE(child<QDateEdit>(&w, "dtpTo")->date(), QDate(2026, 3, 15));
        QCOMPARE(child<QDateEdit>(&w, "dtpFrom")->date(), QDate(2026, 3, 2));
        QVERIFY(!w.manager()->IsSaved());
        QCOMPARE(uids(), QStringList({"set_day_schedule_user"}));

        m_server->clearRequests();
        m_server->on("set_day_schedule_user", {FakeServer::Reply::answer()});
        // Both replies are set, because a confirmed save is followed by loading the new period.
        m_server->on("get_day_schedule_user", {FakeServer::Reply::answer({days({7, 8}, QDate(2026, 4, 6), QDate(2026, 4, 19))})});
        MessageBox::setNextAnswer(true);
        child<QDateEdit>(&w, "dtpFrom")->setDate(QDate(2026, 4, 6));
        child<QDateEdit>(&w, "dtpTo")->setDate(QDate(2026, 4, 19));
        Q_EMIT child<QDateEdit>(&w, "dtpTo")->editingFinished();
        QTRY_COMPARE(w.manager()->LoadedFrom(), QDate(2026, 4, 6));
        // The save goes out before the load.
        QCOMPARE(uids().mid(0, 2), QStringList({"set_day_schedule_user", "get_day_schedule_user"}));
        // The save carries the loaded dates 02.03-15.03, not the new ones, and each of the 14 days
        // of user 7, the only edited employee, with ID 5 on the second day. Nothing of user 8
        // comes before the closing bracket.
        QString expected = QStringLiteral(R"({"DATE_FROM":"02.03.2026","DATE_TO":"15.03.2026","USER_DAY_SCHEDULE":[)");
        for (int d = 0; d < 14; ++d)
            expected += QStringLiteral(R"(%1{"ID_USER":7,"DATE":"%2","ID_SCHEDULE":%3})")
                            .arg(d ? "," : "")
                            .arg(QDate(2026, 3, 2).addDays(d).toString("dd.MM.yyyy"))
                            .arg(d == 1 ? 5 : 3);
        expected += QStringLiteral("]");
        // On failure the raw query is printed so the difference can be seen.
        QVERIFY2(rawQuery("set_day_schedule_user").startsWith(expected), qPrintable(rawQuery("set_day_schedule_user")));
        QCOMPARE(query("set_day_schedule_user").value("LOG_FUNC").toInt(), 5);
        QCOMPARE(query("get_day_schedule_user").value("DATE_FROM").toString(), QStringLiteral("06.04.2026"));
        QCOMPARE(query("get_day_schedule_user").value("DATE_TO").toString(), QStringLiteral("19.04.2026"));
    }

    // Declining the save on a department change keeps the grid and its changes
    // and puts the box back; accepting saves, then loads the department chosen.
    void departmentChangeWithPendingChanges()
    {
        TfmrMain w;
        QVERIFY(open(w, QDate(2026, 3, 2), QDate(2026, 3, 15)));
        auto* box = child<QComboBox>(&w, "cbDepartment");
        QCOMPARE(box->currentIndex(), 0);
        // Row 1 is user 8; its first day is changed.
        QVERIFY(w.model()->setData(w.model()->index(1, TMonthGridModel::FirstDayColumn), 2));
        // No to the save question.
        MessageBox::setNextAnswer(false);
        box->setCurrentIndex(2);
        // One question is asked, the box goes back to index 0, the edit stays and nothing is sent.
        QCOMPARE(MessageBox::history().size(), 1);
        QCOMPARE(box->currentIndex(), 0);
        QVERIFY(!w.manager()->IsSaved());
        QTest::qWait(50);
        QCOMPARE(m_server->requestCount(), 0);

        m_server->on("set_day_schedule_user", {FakeServer::Reply::answer()});
        MessageBox::setNextAnswer(true);
        // This time the change is accepted: the save, then the load for the chosen department.
        box->setCurrentIndex(2);
        QCOMPARE(box->currentIndex(), 2);
        QTRY_COMPARE(uids().size(), 2);
        QCOMPARE(uids(), QStringList({"set_day_schedule_user", "get_day_schedule_user"}));
        // The users asked for at index 2 are sent as the text "0,9"; user 9 is the one in
        // department 3.
        QCOMPARE(query("get_day_schedule_user").value("ID_USER").toString(), QStringLiteral("0,9"));
    }

    // Escape with pending changes asks; "stay" keeps the window and the changes.
    void closingWithPendingChangesAsks()
    {
        TfmrMain w;
        QVERIFY(open(w, QDate(2026, 3, 2), QDate(2026, 3, 15)));
        // reject with nothing pending closes without a question.
        w.reject(); // nothing pending: closes without a question
        QVERIFY(MessageBox::history().isEmpty());
        QVERIFY(!w.isVisible());
        w.show();
        QVERIFY(w.model()->setData(w.model()->index(0, TMonthGridModel::FirstDayColumn), 2));
        // true stands for staying, as the Escape question below shows.
        MessageBox::setNextAnswer(true);
        QTest::keyClick(&w, Qt::Key_Escape);
        QCOMPARE(MessageBox::history().size(), 1);
        QVERIFY(w.isVisible());
        QVERIFY(!w.manager()->IsSaved());
        // The second answer lets the close go through, and the question count reaches two.
        MessageBox::setNextAnswer(false);
        QVERIFY(w.close());
        QCOMPARE(MessageBox::history().size(), 2);
        QVERIFY(!w.isVisible());
    }

    void importStatus_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("text");
        // Statuses 0-6 each have their own text; any other number gets the last one.
        QTest::newRow("0") << 0 << "Данните са заредени";
        QTest::newRow("1") << 1 << "Грешен тип на импорта";
        QTest::newRow("2") << 2 << "Грешка при прочитане на файла";
        QTest::newRow("3") << 3 << "Грешна дата";
        QTest::newRow("4") << 4 << "Грешка в БД";
        QTest::newRow("5") << 5 << "Грешка липсва потребител";
        QTest::newRow("6") << 6 << "Грешка липсва смяна";
        QTest::newRow("other") << 9 << "Неизвестна грешка";
    }
    // The file goes with its bare name, every byte and type 1; the status is
    // shown; a loaded file reloads the grid.
    void importStatus()
    {
        QFETCH(int, status);
        QFETCH(QString, text);
        // With flag 0x20 the import button is shown, as checked below.
        ClientVariantFlags = 0x20;
        TfmrMain w;
        QVERIFY(open(w, QDate(2026, 3, 2), QDate(2026, 3, 15)));
        QVERIFY(child<QPushButton>(&w, "btnImport")->isVisible());
        // A Cyrillic name checks that FILENAME carries the bare name without the directory.
        const QString file = m_dir->filePath(QStringLiteral("график.xlsx"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The length is given because the bytes include a NUL. DATA comes back as a number per
        // byte, with 0xff as 255.
        f.write(QByteArray("PK\x00\xff", 4));
        f.close();
        m_server->on("import_file", {FakeServer::Reply::answer({QByteArray(R"({"STATUS":)") + QByteArray::number(status) + "}"})});
        FileDialog::setNextFileName(file);
        child<QPushButton>(&w, "btnImport")->click();
        QTRY_COMPARE(MessageBox::history().size(), 1);
        QCOMPARE(MessageBox::history()[0].caption, QStringLiteral("Внимание"));
        QCOMPARE(MessageBox::history()[0].text, text);
        const QJsonObject q = query("import_file");
        QCOMPARE(q.value("FILENAME").toString(), QStringLiteral("график.xlsx"));
        QCOMPARE(q.value("TYPE").toInt(), 1);
        QCOMPARE(q.value("DATA").toArray(), QJsonArray({80, 75, 0, 255}));
        // Only status 0 reloads the grid; for the others no load appears within the wait.
        if (status == 0)
            QTRY_VERIFY(uids().contains("get_day_schedule_user"));
        else {
            QTest::qWait(30);
            QVERIFY(!uids().contains("get_day_schedule_user"));
        }
    }

    // A file that cannot be read sends nothing.
    void importUnreadableFile()
    {
        ClientVariantFlags = 0x20;
        TfmrMain w;
        QVERIFY(open(w, QDate(2026, 3, 2), QDate(2026, 3, 15)));
        // The file does not exist, so opening it fails.
        FileDialog::setNextFileName(m_dir->filePath(QStringLiteral("missing.xlsx")));
        w.importFile();
        QCOMPARE(MessageBox::history().size(), 1);
        QCOMPARE(MessageBox::history()[0].text, QStringLiteral("Грешка при отваряне на файла"));
        QTest::qWait(30);
        QVERIFY(!uids().contains("import_file"));
        // The form must not be left waiting after the error.
        QVERIFY(!w.waiting());
    }

    void preparedMonth_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<int>("month");
        QTest::addColumn<QDate>("first");
        // A month just before today's stays in the past, crossing back a year from January, while
        // months further back go forward to next year.
        QTest::newRow("January chosen in March: next year") << QDate(2026, 3, 10) << 1 << QDate(2027, 1, 1);
        QTest::newRow("February chosen in March: this year") << QDate(2026, 3, 10) << 2 << QDate(2026, 2, 1);
        QTest::newRow("December chosen in January: last year") << QDate(2026, 1, 5) << 12 << QDate(2025, 12, 1);
        QTest::newRow("February chosen in December") << QDate(2026, 12, 14) << 2 << QDate(2027, 2, 1);
    }
    void preparedMonth()
    {
        QFETCH(QDate, today);
        QFETCH(int, month);
        QFETCH(QDate, first);
        // PreparedMonth returns the first day of the month it picks.
        QCOMPARE(TfmrMain::PreparedMonth(month, today), first);
    }

    // February 2027 (not a leap year): 28 day columns, A1:AC1 merged, the
    // screen names of the grid's rows, the legend's net hours after a rest.
    void prepareFebruary()
    {
        ClientVariantFlags = 0x20;
        TfmrMain w;
        QVERIFY(open(w, QDate(2026, 3, 2), QDate(2026, 3, 15)));
        auto* month = child<QComboBox>(&w, "cbMonth");
        QCOMPARE(month->count(), 12);
        // The fixed today, 14.12.2026, makes January the default.
        QCOMPARE(month->currentText(), QStringLiteral("Януари")); // the month after December
        // Index 1 is February; PreparedMonth(2, 14.12.2026) gives 01.02.2027, which is not a leap
        // year.
        month->setCurrentIndex(1);
        // Index 1 is department 2, "Склад", which the title names.
        child<QComboBox>(&w, "cbDepartment")->setCurrentIndex(1);
        // The name is given without an extension and the file is written as feb.xlsx.
        FileDialog::setNextFileName(m_dir->filePath(QStringLiteral("feb")));
        child<QPushButton>(&w, "btnPrepare")->click();
        QFile f(m_dir->filePath(QStringLiteral("feb.xlsx")));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray book = f.readAll();
        const auto xml = ScheduleImport::ReadPart(book, QStringLiteral("xl/worksheets/sheet1.xml"));
        QVERIFY(xml);
        // Column AC is column 29: one leading column plus 28 days, so row 4 ends at AC and AD must
        // not exist.
        QVERIFY(xml->contains(R"(<mergeCell ref="A1:AC1"/>)"));
        QVERIFY(xml->contains(R"(<c r="AC4")"));
        QVERIFY(!xml->contains(R"(<c r="AD4")"));
        const auto sheet = ScheduleImport::ReadFirstSheet(book);
        QVERIFY(sheet);
        // Positions are zero-based (row, column): title rows 0-1, employees from row 5, the shift
        // legend from row 10.
        QCOMPARE(sheet->value({0, 0}).text, QStringLiteral("График за служителите на Фирма, за отдел Склад"));
        QCOMPARE(sheet->value({1, 0}).text, QStringLiteral("за месец Февруари, 2027"));
        QCOMPARE(sheet->value({5, 0}).text, QStringLiteral("Ана"));
        QCOMPARE(sheet->value({6, 0}).text, QStringLiteral("Боян"));
        QCOMPARE(sheet->value({10, 0}).text, QStringLiteral("Дневна"));
        QCOMPARE(sheet->value({11, 0}).text, QStringLiteral("Нощна"));
        // The night shift's net hours: 8:00 minus the 30-minute rest.
        QCOMPARE(sheet->value({11, 3}).text, QStringLiteral("07:30"));
    }

    // The form-76 sheet is written for the loaded period and opened.
    void exportForm76Opens()
    {
        // The shell records the file it is asked to open instead of launching it.
        RecordingShell shell;
        TfmrMain w;
        QVERIFY(open(w, QDate(2026, 3, 2), QDate(2026, 3, 15)));
        const QString file = m_dir->filePath(QStringLiteral("f76.xlsx"));
        FileDialog::setNextFileName(file);
        // The export item exists in the menu for a click outside every cell.
        const std::unique_ptr<QMenu> menu = w.contextMenuFor(QModelIndex());
        QAction* export76 = findAction(menu.get(), QStringLiteral("Частен случай на форма 76"));
        QVERIFY(export76);
        export76->trigger();
        QCOMPARE(shell.opened, QStringList({file}));
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const auto sheet = ScheduleImport::ReadFirstSheet(f.readAll());
        QVERIFY(sheet);
        // A shift name of the loaded days appears in row 12, column 2.
        QCOMPARE(sheet->value({12, 2}).text, QStringLiteral("Дневна"));
    }
};

// Creates the application the widgets need and runs each private slot in turn, wrapping it in init
// and cleanup and feeding it every row of its _data slot.
QTEST_MAIN(tst_fmrMonthSchedule)
#include "tst_fmrMonthSchedule.moc"
