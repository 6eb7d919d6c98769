// The virtual start/end window against the fake server: the department
// page's period run (one add per day, each after the previous answer, the
// list fetched after each, exact keys; ended by a time-out with a message),
// an employee's stop by a shift over midnight, quick day changes (the last
// one is taken), the list with its removal, and the department page's gate.
#include "app/DM.h"
#include "app/Globals.h"
#include "i18n/OtherVendor.h"
#include "link/ClientThread.h"
#include "link/Dispatch.h"
#include "model/Department.h"
#include "model/User.h"
#include "model/UserList.h"
#include "model/VirtualDayOver.h"
#include "platform/Dialogs.h"
#include "platform/ResStrings.h"
#include "support/FakeClock.h"
#include "support/FakeServer.h"
#include "ui/worktime/frmVirtualDayOver.h"
#include "wire/JsonValue.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QGroupBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimeEdit>
#include <QtTest>
#include <memory>

namespace {

// Фирма(0) with Склад(2) and Цех(3).
const QByteArray kStream = [] {
    // All records share ID 0, and the department IDs are in ID_DEPARTMENT, with PARENT_ID -1
    // marking the root.
    QJsonArray a;
    a.append(QJsonObject{{"ID", 0}, {"NAME", "Фирма"}, {"ID_DEPARTMENT", 0}, {"PARENT_ID", -1}});
    a.append(QJsonObject{{"ID", 0}, {"NAME", "Склад"}, {"ID_DEPARTMENT", 2}, {"PARENT_ID", 0}});
    a.append(QJsonObject{{"ID", 0}, {"NAME", "Цех"}, {"ID_DEPARTMENT", 3}, {"PARENT_ID", 0}});
    // The array is turned into text and nested as the DEPARTMENTS string, so the reply carries the
    // tree as JSON text inside the object.
    const QString text = QString::fromUtf8(QJsonDocument(a).toJson(QJsonDocument::Compact));
    return QJsonDocument(QJsonObject{{"DEPARTMENTS", text}}).toJson(QJsonDocument::Compact);
}();

// DIRECTION defaults to 0; init passes 1 for Ана and Вера.
QByteArray user(qint64 id, const QString& name, qint64 dept, int direction = 0)
{
    return QJsonDocument(QJsonObject{{"ID", id}, {"FIRST_NAME", name}, {"MANDATORY_INFO", name},
                                     {"ID_DEPARTMENT", dept}, {"DIRECTION", direction}})
        .toJson(QJsonDocument::Compact);
}

// The X1..X3 values are passed through as given; the tests only depend on the rows built from them
// in kShifts.
QByteArray shift(qint64 user, const char* start, const char* end, int x1, int x2, int x3)
{
    return QJsonDocument(QJsonObject{{"ID_USER", user}, {"STARTTIME", start}, {"ENDTIME", end},
                                     {"X1", x1}, {"X2", x2}, {"X3", x3}})
        .toJson(QJsonDocument::Compact);
}

// Ана (7, Склад) works nights and is still in; Боян (8, Склад) has left;
// Вера (9, Цех) works days and is still in.
const QList<QByteArray> kShifts{shift(7, "22:00:00", "06:00:00", 1, 1, 1), shift(8, "08:00:00", "17:00:00", 0, 1, 1),
                                shift(9, "08:00:00", "17:00:00", 1, 1, 1)};

// Three list records with IDs 41 to 43. The third has no surname fields and DIRECTION 7, which
// listAndRemoval expects to be shown as "-".
const QList<QByteArray> kList{
    R"({"ID":41,"ID_USER":7,"FIRST_NAME":"Ана","SUR_NAME":"Б","LAST_NAME":"Петрова","MANDATORY_INFO":"12",)"
    R"("DATE_TIME_":"02.03.2026 06:00:00","DIRECTION":0,"ADMIN":"admin"})",
    R"({"ID":42,"ID_USER":8,"FIRST_NAME":"Боян","SUR_NAME":"","LAST_NAME":"Иванов","MANDATORY_INFO":"",)"
    R"("DATE_TIME_":"02.03.2026 08:00:00","DIRECTION":1,"ADMIN":"ivan"})",
    R"({"ID":43,"ID_USER":9,"FIRST_NAME":"Вера","DATE_TIME_":"02.03.2026 09:00:00","DIRECTION":7,"ADMIN":"ivan"})",
};

} // namespace

// As in the other test, init() and cleanup() give each slot a fresh directory, server and data
// module.
class tst_frmVirtualDayOver : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<FakeServer> m_server;
    std::unique_ptr<TDM> m_dm;

    // Warns with the widget name and returns null, so a renamed widget shows up in the log.
    template <class T>
    static T* child(QWidget* w, const char* name)
    {
        T* c = w->findChild<T*>(QString::fromLatin1(name));
        if (!c)
            qWarning("no child %s", name);
        return c;
    }
    // The requests from index from on, as "uid" or "uid QRY" for the ones named.
    QStringList sent(int from, const QStringList& withQuery = {"virtual_dayover_add", "virtual_dayover_date"}) const
    {
        QStringList out;
        for (int i = from; i < m_server->requestCount(); ++i) {
            const QString uid = m_server->requestUid(i);
            out << (withQuery.contains(uid) ? uid + QLatin1Char(' ') + m_server->requestObject(i).value("QRY").toString()
                                            : uid);
        }
        return out;
    }
    // The body of a date request, for example {"DATE":"01.03.2026"}.
    static QString dateQry(const QDate& d) { return QStringLiteral(R"({"DATE":"%1"})").arg(d.toString("dd.MM.yyyy")); }
    // The clock the window reads is fixed to 14 December 2026 at noon before it is shown, so its
    // starting dates do not follow the real date. The wait covers the opening requests.
    void open(TfrmVirtualDayOver& w)
    {
        w.setNowSource([] { return QDateTime(QDate(2026, 12, 14), QTime(12, 0)); });
        w.show();
        QTRY_VERIFY(!w.waiting());
    }
    // flushDayChanges applies the pending day change at once instead of leaving it waiting, and
    // the wait lets the resulting date request be answered.
    void toDepartment(TfrmVirtualDayOver& w, int deptIndex, const QDate& day)
    {
        child<QTabWidget>(&w, "pcPages")->setCurrentWidget(child<QWidget>(&w, "tsDept"));
        child<QComboBox>(&w, "cbDept")->setCurrentIndex(deptIndex);
        child<QDateEdit>(&w, "dtpDeptDay")->setDate(day);
        w.flushDayChanges();
        QTRY_VERIFY(!w.waiting());
    }

private Q_SLOTS:
    // Runs once: the record readers are registered, and the replaced presenter shows nothing while
    // the history records each box.
    void initTestCase()
    {
        RegisterRecordReaders();
        MessageBox::setPresenter([](const MessageBox::Shown&) { return false; });
    }
    // Users: Боян (8) and Ана (7) in Склад (2), Вера (9) in Цех (3). Every uid the window uses
    // gets an answer, so a test only changes the rules it needs.
    void init()
    {
        MessageBox::clearHistory();
        m_dir = std::make_unique<QTemporaryDir>();
        m_server = std::make_unique<FakeServer>();
        m_dm = std::make_unique<TDM>(m_dir->path());
        DM = m_dm.get();
        DM->LoggedUser.AccessLevel = QString(35, QLatin1Char('1'));
        UserList().clear();
        for (const QByteArray& u : {user(8, "Боян", 2), user(7, "Ана", 2, 1), user(9, "Вера", 3, 1)})
            UserList().append(std::make_unique<TUser>(JsonDocument::parse(u).root()));
        ClientThread = new TClientThread(m_server->address(), m_server->port());
        m_server->on("getdepartmentstream", {FakeServer::Reply::answer({kStream})});
        m_server->on("virtual_dayover_list", {FakeServer::Reply::answer(kList)});
        m_server->on("virtual_dayover_date", {FakeServer::Reply::answer(kShifts)});
        m_server->on("virtual_dayover_add", {FakeServer::Reply::answer()});
        m_server->on("virtual_dayover_del", {FakeServer::Reply::answer()});
    }
    // The link goes first, then all the global lists the window fills, then the data module,
    // server and directory.
    void cleanup()
    {
        delete ClientThread;
        ClientThread = nullptr;
        DM = nullptr;
        UserList().clear();
        DepartmentList().clear();
        VirtualDayOverList().clear();
        VirtualDayOverDateList().clear();
        m_dm.reset();
        m_server.reset();
        m_dir.reset();
    }

    // Ticked "За период" from 1 to 3 March: one add per day with that day's
    // qualifying employees (Ана's night shift ends the next morning), each
    // sent after the previous answer, the list fetched after each, then the
    // run ends and the page is usable again.
    void periodRunOneDayAfterAnother()
    {
        TfrmVirtualDayOver w;
        open(w);
        // Combo index 1 with 1 March; the group title shows 1 and 2 for that department.
        toDepartment(w, 1, QDate(2026, 3, 1));
        QCOMPARE(child<QGroupBox>(&w, "gbDeptUsers")->title(), ResStr(Rs::VdEmployeesCount).arg(1).arg(2));
        child<QCheckBox>(&w, "cbPeriod")->setChecked(true);
        child<QDateEdit>(&w, "dtpPeriodTo")->setDate(QDate(2026, 3, 3));
        // Taken after setup, so sent(from) sees only the run's requests.
        const int from = m_server->requestCount();

        // Yes answers the period question, which the click asks before anything is sent.
        MessageBox::setNextAnswer(true);
        child<QPushButton>(&w, "btnDeptSave")->click();
        QCOMPARE(MessageBox::history().last().text, ResStr(Rs::VdAskPeriod));
        // The run is still going right after the click, so it finishes asynchronously.
        QVERIFY(w.periodRunning());
        QTRY_VERIFY(!w.periodRunning());
        QTRY_VERIFY(!w.waiting());

        // The stop time is the next morning at 06:00, the end of Ана's 22:00–06:00 shift.
        auto add = [](const char* at) {
            return QStringLiteral(R"(virtual_dayover_add {"ID_USERS":[{"ID_USER":7,"DATE":"%1"}],"DIRECTION":0})").arg(at);
        };
        // Trace over three days: a date request, an add, and a list request for each day, nine
        // requests in all. No add is sent before the previous one is answered.
        QCOMPARE(sent(from), QStringList({"virtual_dayover_date " + dateQry(QDate(2026, 3, 1)),
                                          add("02.03.2026 06:00:00"), "virtual_dayover_list",
                                          "virtual_dayover_date " + dateQry(QDate(2026, 3, 2)),
                                          add("03.03.2026 06:00:00"), "virtual_dayover_list",
                                          "virtual_dayover_date " + dateQry(QDate(2026, 3, 3)),
                                          add("04.03.2026 06:00:00"), "virtual_dayover_list"}));
        // The day field is left on the last day of the period, and the department controls are
        // enabled again.
        QCOMPARE(child<QDateEdit>(&w, "dtpDeptDay")->date(), QDate(2026, 3, 3));
        QVERIFY(child<QComboBox>(&w, "cbDept")->isEnabled());
        QVERIFY(child<QPushButton>(&w, "btnDeptSave")->isEnabled());
        // The period question is the only box shown.
        QCOMPARE(MessageBox::history().size(), 1); // no error on the way
    }

    // A silent server on the second day ends the run with a message naming
    // the day; nothing more is sent.
    void periodRunEndsOnTimeout()
    {
        // Advancing this clock past ServerTimeout and then running the check timer by hand makes
        // the pending add time out without a real wait.
        FakeClock clock;
        TfrmVirtualDayOver w;
        open(w);
        toDepartment(w, 1, QDate(2026, 3, 1));
        child<QCheckBox>(&w, "cbPeriod")->setChecked(true);
        child<QDateEdit>(&w, "dtpPeriodTo")->setDate(QDate(2026, 3, 3));
        // The rules are replaced after the setup loads: the add is answered once, so 1 March
        // succeeds and 2 March's add gets no answer.
        m_server->clearRules();
        m_server->on("virtual_dayover_list", {FakeServer::Reply::answer(kList)});
        m_server->on("virtual_dayover_date", {FakeServer::Reply::answer(kShifts)});
        m_server->on("virtual_dayover_add", {FakeServer::Reply::answer()}, true); // then silent

        MessageBox::setNextAnswer(true);
        child<QPushButton>(&w, "btnDeptSave")->click();
        // Two adds have gone out, for 1 and 2 March.
        QTRY_COMPARE(sent(0).filter("virtual_dayover_add").size(), 2);
        QVERIFY(w.periodRunning());
        clock.advance(quint32(Options().ServerTimeout) + 1);
        ClientThread->tmrCheckTimer();
        QTRY_VERIFY(!w.periodRunning());
        // The message names 2 March and the failure text for code 6.
        QCOMPARE(MessageBox::history().last().text,
                 ResStr(Rs::VdPeriodStopped).arg("02.03.2026", ResultFailureText(6)));
        const int count = m_server->requestCount();
        // Nothing more is sent after the stop; in particular there is no request for 3 March.
        QTest::qWait(50);
        QCOMPARE(m_server->requestCount(), count);
        QVERIFY(child<QComboBox>(&w, "cbDept")->isEnabled());
    }

    // An employee's stop by a 22:00-06:00 shift recorded for 10 March goes
    // out as 11 March 06:00; a chosen time stays on the day.
    void employeeStopOverMidnight()
    {
        TfrmVirtualDayOver w;
        open(w);
        auto* grid = child<QTableView>(&w, "grdUsers");
        // Row 0 is Ана (7), first by name, although Боян was added to the list first.
        QCOMPARE(w.userModel()->item(0, 1)->text(), QStringLiteral("7")); // sorted by name
        child<QDateEdit>(&w, "dtpDay")->setDate(QDate(2026, 3, 10));
        w.flushDayChanges();
        QTRY_VERIFY(!w.waiting());
        grid->selectRow(0);
        // Column 3 holds the shift's end time for the chosen day.
        QCOMPARE(w.userModel()->item(0, 3)->text(), QStringLiteral("06:00:00"));
        auto* byShift = child<QRadioButton>(&w, "rbShift");
        QVERIFY(byShift->isEnabled());
        byShift->setChecked(true);
        const int from = m_server->requestCount();
        child<QPushButton>(&w, "btnSave")->click();
        QTRY_VERIFY(!w.waiting());
        // A shift ending past midnight moves the stop to the next day, 11.03.2026 06:00:00,
        // followed by a list refresh. A single employee is sent as ID_USER, where the department
        // run sends an ID_USERS array.
        QCOMPARE(sent(from), QStringList({R"(virtual_dayover_add {"ID_USER":7,"DATE":"11.03.2026 06:00:00","DIRECTION":0})",
                                          "virtual_dayover_list"}));
        QCOMPARE(MessageBox::history().last().text, ResStr(Rs::VdSaved));

        // A chosen time stays on the chosen day, 10 March.
        child<QRadioButton>(&w, "rbChosen")->setChecked(true);
        child<QTimeEdit>(&w, "dtpTime")->setTime(QTime(5, 30));
        const int again = m_server->requestCount();
        child<QPushButton>(&w, "btnSave")->click();
        QTRY_VERIFY(!w.waiting());
        QCOMPARE(sent(again).first(), QStringLiteral(R"(virtual_dayover_add {"ID_USER":7,"DATE":"10.03.2026 05:30:00","DIRECTION":0})"));

        // Боян has no shift that day: only a chosen time.
        m_server->clearRules();
        m_server->on("virtual_dayover_date", {FakeServer::Reply::answer({shift(7, "22:00:00", "06:00:00", 1, 1, 1)})});
        child<QDateEdit>(&w, "dtpDay")->setDate(QDate(2026, 3, 9));
        w.flushDayChanges();
        QTRY_VERIFY(!w.waiting());
        grid->selectRow(1);
        QCOMPARE(w.userModel()->item(1, 2)->text(), QStringLiteral("-"));
        QVERIFY(!byShift->isEnabled());
        QVERIFY(child<QRadioButton>(&w, "rbChosen")->isChecked());
    }

    // Several quick changes of the day: the last one is taken, once.
    void quickDayChangesTakeTheLast()
    {
        TfrmVirtualDayOver w;
        open(w);
        const int from = m_server->requestCount();
        auto* day = child<QDateEdit>(&w, "dtpDay");
        // Two changes in a row leave one pending change, and after 20 ms still nothing has been
        // sent.
        day->setDate(QDate(2026, 3, 5));
        day->setDate(QDate(2026, 3, 6));
        QVERIFY(w.dayChangePending());
        QTest::qWait(20);
        QCOMPARE(sent(from), QStringList());
        // Flushing sends a single date request, for the last day set, and clears the pending
        // state.
        w.flushDayChanges();
        QTRY_VERIFY(!w.waiting());
        QCOMPARE(sent(from), QStringList({"virtual_dayover_date " + dateQry(QDate(2026, 3, 6))}));
        QVERIFY(!w.dayChangePending());
    }

    // The list as received, quick search in every column, and removal of the
    // record the server confirmed.
    void listAndRemoval()
    {
        TfrmVirtualDayOver w;
        open(w);
        QStandardItemModel* list = w.listModel();
        QCOMPARE(list->rowCount(), 3);
        // The name is first, surname and last name, with MANDATORY_INFO in parentheses. Row 1 has
        // an empty surname and info, so it shows "Боян Иванов" with no parentheses.
        QCOMPARE(list->item(0, 0)->text(), QStringLiteral("Ана Б Петрова (12)"));
        QCOMPARE(list->item(1, 0)->text(), QStringLiteral("Боян Иванов"));
        QStringList directions;
        for (int r = 0; r < 3; ++r)
            directions << list->item(r, 2)->text();
        // DIRECTION 0 shows the exit text, 1 the entry text, and 7 shows "-".
        QCOMPARE(directions, QStringList({ResStr(Rs::VdDirExit), ResStr(Rs::VdDirEntry), "-"}));
        QCOMPARE(list->item(1, 3)->text(), QStringLiteral("ivan"));

        auto* view = child<QTableView>(&w, "lvList");
        // Only row 2's time contains "09:00", so the search moves the current index there.
        child<QLineEdit>(&w, "eSearchAll")->setText("09:00");
        QCOMPARE(view->currentIndex().row(), 2);

        // Row 1 holds ID 42. No to the question sends nothing.
        view->selectRow(1);
        MessageBox::setNextAnswer(false);
        child<QPushButton>(&w, "btnRemove")->click();
        QCOMPARE(MessageBox::history().last().text, ResStr(Rs::VdAskRemove));
        QVERIFY(sent(0).filter("virtual_dayover_del").isEmpty());

        MessageBox::setNextAnswer(true);
        // Yes sends a removal for 42. After it is confirmed the row is removed, and the remaining
        // row 1 is record 43.
        child<QPushButton>(&w, "btnRemove")->click();
        QTRY_VERIFY(!w.waiting());
        QCOMPARE(sent(0, {"virtual_dayover_del"}).filter("virtual_dayover_del"),
                 QStringList({R"(virtual_dayover_del {"ID":42})"}));
        QCOMPARE(list->rowCount(), 2);
        QCOMPARE(list->item(1, 5)->text(), QStringLiteral("43"));

        // The report of the list opens in the report engine's preview.
        child<QPushButton>(&w, "btnReport")->click();
        // QTRY is used because the preview dialog appears after the click is processed.
        QTRY_VERIFY(w.findChild<QDialog*>() != nullptr);
    }

    // "Изход" asks; No keeps the window open.
    void closingAsks()
    {
        TfrmVirtualDayOver w;
        open(w);
        // No keeps the window open; Yes closes it.
        MessageBox::setNextAnswer(false);
        child<QPushButton>(&w, "btnClose")->click();
        QCOMPARE(MessageBox::history().last().text, ResStr(Rs::VdAskExit));
        QVERIFY(w.isVisible());
        MessageBox::setNextAnswer(true);
        child<QPushButton>(&w, "btnClose")->click();
        QVERIFY(!w.isVisible());
    }

    // The department page needs right 30 and is hidden under the one partner
    // company's branding.
    void departmentPageGate()
    {
        {
            TfrmVirtualDayOver w;
            QVERIFY(w.departmentPageShown());
            QCOMPARE(child<QTabWidget>(&w, "pcPages")->count(), 2);
        }
        // Index 29 of the access string is right 30. With it cleared the page is not shown, and
        // the tab count drops from 2 to 1.
        DM->LoggedUser.AccessLevel[29] = QLatin1Char('0');
        {
            TfrmVirtualDayOver w;
            QVERIFY(!w.departmentPageShown());
            QCOMPARE(child<QTabWidget>(&w, "pcPages")->count(), 1);
        }
        // The right is restored first, so only the branding hides the page below.
        DM->LoggedUser.AccessLevel[29] = QLatin1Char('1');
        // A vendor is installed whose company name is set to RestrictedPartnerCompany. It is set
        // back to nullptr afterwards so later slots run with no vendor.
        TOtherVendor vendor(nullptr, false, "Quorvel", "", m_dir->path());
        vendor.strOtherVendorCompanyName = TOtherVendor::RestrictedPartnerCompany;
        SetOtherVendor(&vendor);
        {
            TfrmVirtualDayOver w;
            QVERIFY(!w.departmentPageShown());
        }
        SetOtherVendor(nullptr);
    }
};

// Builds the application and runs each private slot with init and cleanup around it.
QTEST_MAIN(tst_frmVirtualDayOver)
#include "tst_frmVirtualDayOver.moc"
