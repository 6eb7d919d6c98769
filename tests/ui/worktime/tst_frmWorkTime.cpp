// The work-time report window against the fake server: what it asks with
// (exact keys, the 16-bit shift finish, the percent file), ticking by hand,
// by department, by job position and from the main list, the answer shown in
// its five views with their totals, the day columns of the period that was
// asked for, the unspecified-time columns, a failure, and the printed forms.
#include "app/DM.h"
#include "app/Settings.h"
#include "app/Globals.h"
#include "link/ClientThread.h"
#include "link/Dispatch.h"
#include "model/JobPosition.h"
#include "model/UserList.h"
#include "model/WorkTimeAdvanced.h"
#include "platform/Dialogs.h"
#include "support/FakeServer.h"
#include "ui/main/frmMain.h"
#include "ui/worktime/WorkTimeGridModel.h"
#include "ui/worktime/frmWorkTime.h"
#include "wire/JsonValue.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QRadioButton>
#include <QTableView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <memory>

namespace {

// Looks the widget up by object name among all of w's descendants, since findChild searches
// recursively by default. When no widget has that name it logs the name and returns null.
template <class T>
T* child(QWidget* w, const char* name)
{
    T* c = w->findChild<T*>(QLatin1String(name));
    if (!c)
        qWarning("no child %s", name);
    return c;
}

// Builds one user record as compact JSON, using the same fields init() parses into TUser. The dept
// and job values tie each user to a node of departments() and to a job position scripted in
// script().
QByteArray user(qint64 id, const char* first, const char* last, qint64 dept, qint64 job)
{
    return QJsonDocument(QJsonObject{{"ID", id},
                                     {"FIRST_NAME", QString::fromUtf8(first)},
                                     {"LAST_NAME", QString::fromUtf8(last)},
                                     {"ID_DEPARTMENT", dept},
                                     {"ID_JOB_POSITION", job}})
        .toJson(QJsonDocument::Compact);
}

// Builds the department answer in two encodings: the node array is serialized to text, and that
// text becomes the string value of "DEPARTMENTS". The nodes are told apart by ID_DEPARTMENT and
// PARENT_ID; every row carries "ID" 0. Two nodes share the name "Цех": id 2 under the root 1, and
// id 4 under "Склад" (3).
QByteArray departments()
{
    QJsonArray a;
    const struct {
        const char* name;
        int id;
        int parent;
    } list[] = {{"Фирма", 1, -1}, {"Цех", 2, 1}, {"Склад", 3, 1}, {"Цех", 4, 3}};
    for (const auto& d : list)
        a.append(QJsonObject{{"ID", 0}, {"NAME", QString::fromUtf8(d.name)}, {"ID_DEPARTMENT", d.id},
                             {"PARENT_ID", d.parent}});
    const QString text = QString::fromUtf8(QJsonDocument(a).toJson(QJsonDocument::Compact));
    return QJsonDocument(QJsonObject{{"DEPARTMENTS", text}}).toJson(QJsonDocument::Compact);
}

// Two employees over two days: Иван works a day split by a rest and has a
// missing exit on the second; Мария works a night shift and is absent a day.
const QByteArray kAnswer = R"({"COMMON":[
 {"ID":5,"NAME":"Иван Колев","MANDATORY":"ivan","NAME_FORM":"Иван Колев","TOTALMINS":470,"TOTALKOEF":12.5},
 {"ID":7,"NAME":"Мария Илиева","MANDATORY":"maria","NAME_FORM":"Мария Илиева","TOTALMINS":0}],
"DAILY":[
 {"ID":5,"NAME":"Иван Колев","MANDATORY":"ivan","TOTAL_DAYS":2,"MINS_1":470,"MINS_2":0,"TOTAL_MINS":470},
 {"ID":7,"NAME":"Мария Илиева","MANDATORY":"maria","TOTAL_DAYS":2,"MINS_1":480,"MINS_2":-480,"TOTAL_MINS":0}],
"DETAIL":[
 {"ID":5,"NAME":"Иван Колев","MANDATORY":"ivan","DAY_START":"02.02.2026 08:00:00","DAY_STOP":"02.02.2026 12:00:00","MINS_START_STOP":240,"LATE":10,"TOTAL":0,"DEPT_NAME":"Цех"},
 {"ID":5,"NAME":"Иван Колев","MANDATORY":"ivan","DAY_START":"02.02.2026 12:30:00","DAY_STOP":"02.02.2026 17:10:00","MINS_START_STOP":280,"OT":10,"TOTAL":470,"DEPT_NAME":"Цех"},
 {"ID":5,"NAME":"Иван Колев","MANDATORY":"ivan","DAY_START":"03.02.2026 08:00:00","DAY_STOP":"0","TOTAL":0,"DEPT_NAME":"Цех"},
 {"ID":7,"NAME":"Мария Илиева","MANDATORY":"maria","DAY_START":"02.02.2026 22:00:00","DAY_STOP":"03.02.2026 06:00:00","MINS_START_STOP":480,"HOLIDAY":480,"TOTAL":480,"DEPT_NAME":"Склад"},
 {"ID":7,"NAME":"Мария Илиева","MANDATORY":"maria","DAY_START":"","DAY_STOP":"","TOTAL":-480,"DEPT_NAME":"Склад"}],
"FILO":[
 {"ID":5,"NAME":"Иван Колев","MANDATORY":"ivan","FILO_START":"02.02.2026 08:00:00","FILO_STOP":"02.02.2026 17:10:00","FILO_MINS":550},
 {"ID":7,"NAME":"Мария Илиева","MANDATORY":"maria","FILO_START":"02.02.2026 22:00:00","FILO_STOP":"03.02.2026 06:00:00","FILO_MINS":480}]})";

} // namespace

// Each test function gets a fresh temporary directory, fake server and TDM from init(), and
// cleanup() releases them. The globals DM and ClientThread point at these objects for the duration
// of the test.
class tst_frmWorkTime : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<FakeServer> m_server;
    std::unique_ptr<TDM> m_dm;

    // Counts every logged request with this uid. Tests compare the count before and after an
    // action to wait for a new request, rather than for any request at all.
    int requestsOf(const QString& uid) const
    {
        int n = 0;
        for (int i = 0; i < m_server->requestCount(); ++i)
            n += m_server->requestUid(i) == uid;
        return n;
    }
    // Takes the newest request with this uid and parses its "QRY" member, which is JSON carried as
    // text, into an object. Gives an empty object when no such request was logged.
    QJsonObject lastQuery(const QString& uid) const
    {
        for (int i = m_server->requestCount() - 1; i >= 0; --i)
            if (m_server->requestUid(i) == uid)
                return QJsonDocument::fromJson(m_server->requestObject(i).value("QRY").toString().toUtf8()).object();
        return {};
    }
    // Same search as lastQuery() but returns the whole request object, so its CMD, MOD and HNDL
    // members can be read.
    QJsonObject lastRequest(const QString& uid) const
    {
        for (int i = m_server->requestCount() - 1; i >= 0; --i)
            if (m_server->requestUid(i) == uid)
                return m_server->requestObject(i);
        return {};
    }
    // A window whose department tree and job positions arrived.
    std::unique_ptr<TfrmWorkTime> openWindow()
    {
        auto w = std::make_unique<TfrmWorkTime>(nullptr);
        w->show();
        // The tree is enabled only once the department stream has been processed. A timeout only
        // logs a warning, because QVERIFY returns from the function and cannot be used in one that
        // returns a value.
        if (!QTest::qWaitFor([&] { return child<QTreeView>(w.get(), "tvDepartments")->isEnabled(); }))
            qWarning("the department tree did not arrive");
        // Two rows means both job positions scripted in script() have arrived.
        if (!QTest::qWaitFor([&] { return child<QTreeView>(w.get(), "tvJobPos")->model()->rowCount() == 2; }))
            qWarning("the job positions did not arrive");
        return w;
    }
    void setPeriod(TfrmWorkTime& w, const QDate& from, const QDate& to)
    {
        child<QDateEdit>(&w, "dtpFrom")->setDate(from);
        child<QDateEdit>(&w, "dtpTo")->setDate(to);
    }
    bool generate(TfrmWorkTime& w)
    {
        // Taking the count before the call keeps a request from an earlier generate from
        // satisfying the wait.
        const int before = requestsOf(QStringLiteral("report_worktime_advanced"));
        w.acGenerateExecute();
        // The first wait sees the request leave; the second sees the action enabled again, which
        // happens once the answer is handled. The result is false if either wait times out.
        return QTest::qWaitFor([&] { return requestsOf(QStringLiteral("report_worktime_advanced")) > before; })
            && QTest::qWaitFor([&] { return w.generateAction()->isEnabled(); });
    }

private Q_SLOTS:
    // Runs once for the whole run, before any init().
    void initTestCase() { RegisterRecordReaders(); }

    // The server's script, with this reaction to the report request.
    void script(const FakeServer::Reply& report)
    {
        // A slot with a parameter is not run as a test function by QtTest. Clearing the rules lets
        // a test call this again mid-way, as serverError() does, to replace the report reaction.
        m_server->clearRules();
        m_server->on(QStringLiteral("getdepartmentstream"), {FakeServer::Reply::answer({departments()})});
        m_server->on(QStringLiteral("job_position_list"),
                     {FakeServer::Reply::answer({R"({"ID_JOB_POSITION":11,"DESCRIPTION":"Шлосер"})",
                                                 R"({"ID_JOB_POSITION":12,"DESCRIPTION":"Склададжия"})"})});
        // The report reaction varies by test: the normal answer, ack() so that answerShown() can
        // send the answer by hand, or error().
        m_server->on(QStringLiteral("report_worktime_advanced"), {report});
        // The unspecified-time setting gets an empty answer, which is all unspecifiedColumns()
        // needs.
        m_server->on(QStringLiteral("set_worktime_unspecified"), {FakeServer::Reply::answer()});
    }

    void init()
    {
        // Clears the history so that serverError() counts only its own message box.
        MessageBox::clearHistory();
        m_dir = std::make_unique<QTemporaryDir>();
        m_server = std::make_unique<FakeServer>();
        script(FakeServer::Reply::answer({kAnswer}));
        // The data module takes the directory path with a trailing separator; the percent file in
        // requestSent() is created there.
        m_dm = std::make_unique<TDM>(m_dir->path() + QLatin1Char('/'));
        DM = m_dm.get();
        DM->LoggedUser.ID = 3;
        // A 35-character access string with every position set to '1'.
        DM->LoggedUser.AccessLevel = QString(35, QLatin1Char('1'));
        // The client connects to this test's fake server, so every request below lands in its log.
        ClientThread = new TClientThread(m_server->address(), m_server->port());
        DM->UpdateLinkStamp();
        UserList().clear();
        // Users are appended out of name order on purpose; the grid sorts them. User 0 shares dept
        // 2 and job 11 with Иван but must never appear or be ticked.
        for (const QByteArray& u : {user(7, "Мария", "Илиева", 3, 12), user(5, "Иван", "Колев", 2, 11),
                                    user(9, "Петър", "Димов", 4, 11), user(0, "Без", "Номер", 2, 11)})
            UserList().append(std::make_unique<TUser>(JsonDocument::parse(u).root()));
    }
    void cleanup()
    {
        // The client is deleted before the server it talks to, and DM is nulled before the TDM it
        // points at is destroyed, so no global dangles between tests.
        delete ClientThread;
        ClientThread = nullptr;
        DM = nullptr;
        m_dm.reset();
        m_server.reset();
        m_dir.reset();
        UserList().clear();
        // The report lists are global and would otherwise carry one test's answer into the next.
        WorkTimeCommonList().clear();
        WorkTimeDailyList().clear();
        WorkTimeDetailList().clear();
        WorkTimeFILOList().clear();
    }

    // Every option as sent, byte for byte in order.
    void requestSent()
    {
        QFile percent(DM->PercentagesFileName());
        QVERIFY(percent.open(QIODevice::WriteOnly));
        // The single line "150" comes out as PERCENTOT 150 in the query, while PERCENTDO stays at
        // 100.
        percent.write("150\n");
        percent.close();
        auto w = openWindow();
        w->setTicked(5, true);
        w->setTicked(7, true);
        setPeriod(*w, QDate(2026, 2, 1), QDate(2026, 2, 28));
        // With cbUnit at index 1, which is minutes, the value 90 is sent unchanged as
        // SE_SHIFTFINISH 90 and stored in mins_ShiftFinish.
        child<QSpinBox>(w.get(), "seAmount")->setValue(90);
        child<QComboBox>(w.get(), "cbUnit")->setCurrentIndex(1);
        child<QCheckBox>(w.get(), "cbShiftEnd")->setChecked(true);
        child<QRadioButton>(w.get(), "rbOutOvertime")->setChecked(true);
        // acGenerateExecute() is called directly instead of generate(), so the progress notice and
        // the disabled action can be checked before the answer arrives.
        w->acGenerateExecute();
        QVERIFY(ProgressNotice::isOpen());
        QCOMPARE(ProgressNotice::text(), QStringLiteral("Стартиране на заявката..."));
        QVERIFY(!w->generateAction()->isEnabled());
        // Two Common rows means the answer was handled, so the notice must be closed by now.
        QTRY_VERIFY(w->model(TfrmWorkTime::Common)->rowCount() == 2);
        QVERIFY(!ProgressNotice::isOpen());
        const QJsonObject req = lastRequest(QStringLiteral("report_worktime_advanced"));
        QCOMPARE(req.value("CMD").toInt(), 33);
        QCOMPARE(req.value("MOD").toInt(), 256);
        // Nothing selected in the tree or the list: their first nodes' names
        // ("Фирма", "Шлосер", written in ASCII).
        QCOMPARE(req.value("QRY").toString(),
                 QStringLiteral(R"({"DATE_START":"01.02.2026","DATE_STOP":"28.02.2026","USER_LIST":"5,7",)"
                                R"("SE_SHIFTFINISH":90,"SHIFTSTART":0,"SHIFTSTOP":1,"MINUS":0,)"
                                R"("DEPT_NAME":"\u0424\u0438\u0440\u043C\u0430",)"
                                R"("JOB_POSITION_NAME":"\u0428\u043B\u043E\u0441\u0435\u0440",)"
                                R"("VISUALS":0,"OUTOFSHIFT":2,"PERCENTOT":150,"PERCENTDO":100})"));
        // The stored value is 16 bits wide, which is why shiftFinishLimit() caps the spin box.
        QCOMPARE(DM->mins_ShiftFinish, quint16(90));
    }

    // 16 bits of minutes: the number is limited by its unit and the
    // window says so; the setting is written at once.
    void shiftFinishLimit()
    {
        auto w = openWindow();
        auto* amount = child<QSpinBox>(w.get(), "seAmount");
        // Unit index 0 caps the amount at 1092, because 1092 × 60 = 65520 fits in 16 bits while
        // 1093 × 60 = 65580 does not.
        QCOMPARE(amount->value(), 6);
        QCOMPARE(amount->maximum(), 1092);
        QVERIFY(child<QLabel>(w.get(), "lblShiftFinishLimit")->text().contains(QStringLiteral("65535")));
        child<QComboBox>(w.get(), "cbUnit")->setCurrentIndex(1);
        QCOMPARE(amount->maximum(), 65535);
        // QSpinBox clamps 99999 to the maximum of 65535, and that clamped value is what reaches
        // the setting.
        amount->setValue(99999);
        QCOMPARE(DM->setting(Setting::WorkTimePauseAmount), qint64(65535));
        QCOMPARE(DM->setting(Setting::WorkTimePauseIndex), qint64(1));
        child<QComboBox>(w.get(), "cbUnit")->setCurrentIndex(0);
        // Switching back to unit index 0 lowers the maximum, and the spin box clamps 65535 down to
        // 1092.
        QCOMPARE(amount->value(), 1092);
        w->setTicked(5, true);
        QVERIFY(generate(*w));
        // The amount is converted to minutes before sending: 1092 × 60 = 65520.
        QCOMPARE(lastQuery(QStringLiteral("report_worktime_advanced")).value("SE_SHIFTFINISH").toInt(), 65520);
    }

    void ticking()
    {
        auto w = openWindow();
        // The user with ID 0 is not listed; rows sorted by name.
        QCOMPARE(child<QTableView>(w.get(), "gvUser")->model()->rowCount(), 3);
        // The ticked ids come back in ascending order (5, 7, 9), not in grid order.
        w->markAll();
        QCOMPARE(w->tickedIds(), (QList<quint32>{5, 7, 9}));
        w->invertMarks();
        QVERIFY(w->tickedIds().isEmpty());
        // The department node ticks its own members only: the second "Цех"
        // (under "Склад") is told apart from the first.
        auto* tree = child<QTreeView>(w.get(), "tvDepartments");
        // A recursive exact match finds both "Цех" nodes. nodes.at(1) is the one under "Склад" (id
        // 4), whose only member is user 9.
        const QModelIndexList nodes =
            tree->model()->match(tree->model()->index(0, 0), Qt::DisplayRole, QStringLiteral("Цех"), -1,
                                 Qt::MatchExactly | Qt::MatchRecursive);
        QCOMPARE(nodes.size(), 2);
        tree->setCurrentIndex(nodes.at(1));
        // User 5 belongs to the other "Цех" (id 2), so selecting this node must not tick him.
        QCOMPARE(w->tickedIds(), (QList<quint32>{9}));
        QCOMPARE(w->deptSelected(), QStringLiteral("Цех"));
        QVERIFY(generate(*w));
        QCOMPARE(lastQuery(QStringLiteral("report_worktime_advanced")).value("DEPT_NAME").toString(),
                 QStringLiteral("Цех"));
        // By hand: the department is forgotten.
        w->setTicked(5, true);
        QVERIFY(w->deptSelected().isEmpty());
        // By job position.
        auto* jobs = child<QTreeView>(w.get(), "tvJobPos");
        // Row 0 is "Шлосер" (id 11). It ticks users 5 and 9, while user 0 with the same job stays
        // out because he is not listed.
        jobs->setCurrentIndex(jobs->model()->index(0, 0));
        QCOMPARE(w->tickedIds(), (QList<quint32>{5, 9}));
        QCOMPARE(w->jobPositionSelected(), QStringLiteral("Шлосер"));
        // The main list's selection replaces every tick.
        w->selectUsers({7});
        QCOMPARE(w->tickedIds(), (QList<quint32>{7}));
        w->unmarkAll();
        // Nobody ticked: nothing is sent and the notice closes.
        const int before = requestsOf(QStringLiteral("report_worktime_advanced"));
        w->acGenerateExecute();
        QVERIFY(!ProgressNotice::isOpen());
        // Gives a request sent by mistake time to reach the server before the count is compared.
        QTest::qWait(50);
        QCOMPARE(requestsOf(QStringLiteral("report_worktime_advanced")), before);
    }

    // At most 100 days between the dates, and never backwards.
    void periodLimit_data()
    {
        QTest::addColumn<QDate>("to");
        QTest::addColumn<bool>("enabled");
        // 1 January plus 31 + 28 + 31 days is 1 April, and 10 more days is 11 April: 100 days. 12
        // April makes 101.
        QTest::newRow("100 days") << QDate(2026, 4, 11) << true;
        QTest::newRow("101 days") << QDate(2026, 4, 12) << false;
        QTest::newRow("same day") << QDate(2026, 1, 1) << true;
        QTest::newRow("backwards") << QDate(2025, 12, 31) << false;
    }
    void periodLimit()
    {
        QFETCH(QDate, to);
        QFETCH(bool, enabled);
        auto w = openWindow();
        setPeriod(*w, QDate(2026, 1, 1), to);
        // Both the action and its button must follow the limit.
        QCOMPARE(w->generateAction()->isEnabled(), enabled);
        QCOMPARE(child<QPushButton>(w.get(), "btnGenerate")->isEnabled(), enabled);
    }

    // The five views of one answer, with their totals; the day columns
    // follow the period asked for even when the pickers moved meanwhile.
    void answerShown()
    {
        // With ack() the server only acknowledges, so the test can move the pickers before sending
        // the answer itself.
        script(FakeServer::Reply::ack());
        auto w = openWindow();
        w->setTicked(5, true);
        w->setTicked(7, true);
        setPeriod(*w, QDate(2026, 2, 2), QDate(2026, 2, 3));
        child<QCheckBox>(w.get(), "cbShowSchedule")->setChecked(true);
        w->acGenerateExecute();
        QVERIFY(QTest::qWaitFor([&] { return requestsOf(QStringLiteral("report_worktime_advanced")) == 1; }));
        // The pickers and the schedule box change after the request has left; the headers below
        // must still show February and the schedule columns.
        setPeriod(*w, QDate(2026, 3, 1), QDate(2026, 3, 31));
        child<QCheckBox>(w.get(), "cbShowSchedule")->setChecked(false);
        const QJsonObject req = lastRequest(QStringLiteral("report_worktime_advanced"));
        // The answer frame carries the HNDL of the pending request.
        m_server->send(FakeServer::answerFrame(QStringLiteral("report_worktime_advanced"), {kAnswer},
                                               quint32(req.value("HNDL").toVariant().toULongLong())));
        QTRY_COMPARE(w->model(TfrmWorkTime::Common)->rowCount(), 2);

        const TWorkTimeGridModel* common = w->model(TfrmWorkTime::Common);
        // 470 minutes is shown as 7:50 (7 × 60 + 50).
        QCOMPARE(common->row(0).cells, (QStringList{"ivan", "Иван Колев", "470", "7:50"}));

        const TWorkTimeGridModel* daily = w->model(TfrmWorkTime::Daily);
        // Each requested day gets a "day\nmonth" column followed by its schedule column, because
        // cbShowSchedule was checked when the request was made.
        QCOMPARE(daily->headers(), (QStringList{"Екранно име", "Служител", "02\n02", "Смяна\n02/02", "03\n02",
                                                "Смяна\n03/02", "Всичко"}));
        // Column 4 is Мария's 3 February: MINS_2 of -480 is shown as -8:00, with a red background
        // because it is negative.
        QCOMPARE(daily->cell(1, 4), QStringLiteral("-8:00"));
        QCOMPARE(daily->data(daily->index(1, 4), Qt::BackgroundRole).value<QColor>(), QColor(Qt::red));
        QCOMPARE(daily->cell(1, 6), QStringLiteral("0:00"));
        // Switching the radio button changes the same model's text to raw minutes, without
        // generating again.
        child<QRadioButton>(w.get(), "rbDayMinutes")->setChecked(true);
        QCOMPARE(daily->cell(1, 4), QStringLiteral("-480"));

        // Detailed: Иван's day, his total; Мария's night and absent day, her total.
        const TWorkTimeGridModel* detail = w->model(TfrmWorkTime::Detail);
        // Each employee gets two detail rows and a total row. Row 2 is Иван's total and row 5 is
        // Мария's.
        QCOMPARE(detail->rowCount(), 6);
        QCOMPARE(detail->cell(2, WorkTime::DetailCol::FinalTotal), QStringLiteral("7:50"));
        QCOMPARE(detail->cell(2, WorkTime::DetailCol::Late), QStringLiteral("0:10"));
        // Мария's total is 480 + (-480) = 0:00, while her HOLIDAY of 480 still shows as 8:00.
        QCOMPARE(detail->cell(5, WorkTime::DetailCol::FinalTotal), QStringLiteral("0:00"));
        QCOMPARE(detail->cell(5, WorkTime::DetailCol::Holiday), QStringLiteral("8:00"));
        QCOMPARE(detail->data(detail->index(2, 0), Report::RowKindRole).toInt(), int(Report::RowKind::Total));

        // Second layout: the missing exit is a zero row of its own.
        const TWorkTimeGridModel* ver2 = w->model(TfrmWorkTime::Ver2);
        // The second layout also has six rows; row 2 holds Иван's TOTAL of 470 as 7:50.
        QCOMPARE(ver2->rowCount(), 6);
        QCOMPARE(ver2->cell(0, WorkTime::Ver2Col::Out), QStringLiteral("02.02.2026 17:10:00"));
        QCOMPARE(ver2->cell(2, WorkTime::Ver2Col::Total), QStringLiteral("7:50"));
        QCOMPARE(ver2->cell(2, WorkTime::Ver2Col::Hours), QStringLiteral("7:40"));
        QCOMPARE(ver2->cell(5, WorkTime::Ver2Col::Total), QStringLiteral("0:00"));

        const TWorkTimeGridModel* filo = w->model(TfrmWorkTime::Filo);
        // Each employee has an entry row and a "Всичко" row. Иван's FILO_MINS of 550 is 9:10.
        QCOMPARE(filo->rowCount(), 4);
        QCOMPARE(filo->row(1).cells, (QStringList{"ivan", "Иван Колев", "", "Всичко", "550", "9:10"}));

        // The printed forms of the period that was asked for.
        QCOMPARE(w->reportDefinition(TfrmWorkTime::Daily).title,
                 QStringLiteral("График работно време за интервал 02.02.2026-03.02.2026 - подробна справка"));
        QCOMPARE(w->intervalText(), QStringLiteral("за период 02.02.2026-03.02.2026"));
        const Report::Definition d = w->reportDefinition(TfrmWorkTime::Detail);
        QCOMPARE(d.title, QStringLiteral("Заработено време на служители - детайлна справка"));
        QCOMPARE(d.columns.size(), 14);
        QCOMPARE(w->exportSettings(TfrmWorkTime::Ver2).baseName, QStringLiteral("WorkTime_Ver2"));
    }

    // The table form of a view splits entry and exit into date and time.
    void tableColumnsSplitDateTime()
    {
        auto w = openWindow();
        w->setTicked(5, true);
        QVERIFY(generate(*w));
        QTRY_COMPARE(w->model(TfrmWorkTime::Filo)->rowCount(), 4);
        // The global flag is saved and restored around the one reportDefinition() call, so no
        // other test sees the changed value.
        const quint16 saved = ClientVariantFlags;
        ClientVariantFlags = 0x200;
        const Report::Definition d = w->reportDefinition(TfrmWorkTime::Filo);
        ClientVariantFlags = saved;
        QStringList captions;
        for (const Report::Column& c : d.columns)
            captions << c.caption;
        // Entry and exit each become a date column and a time column, which makes eight captions
        // in all.
        QCOMPARE(captions, (QStringList{"Екранно име", "Служител", "Вход Дата", "Вход Час", "Изход Дата",
                                        "Изход Час", "Минути", "Часове"}));
        const QModelIndex row0 = d.model->index(0, 0);
        // Columns 2 and 3 split FILO_START "02.02.2026 08:00:00" into date and time; column 5 is
        // the time part of FILO_STOP.
        QCOMPARE(d.cellText(row0, 1, 2), QStringLiteral("02.02.2026"));
        QCOMPARE(d.cellText(row0, 1, 3), QStringLiteral("08:00:00"));
        QCOMPARE(d.cellText(row0, 1, 5), QStringLiteral("17:10:00"));
    }

    // Pressed twice: still exactly two extra columns, and the setting sent.
    void unspecifiedColumns()
    {
        auto w = openWindow();
        auto* add = child<QPushButton>(w.get(), "btnAddColumns");
        // The button stays disabled until an answer has been shown.
        QVERIFY(!add->isEnabled());
        w->setTicked(5, true);
        QVERIFY(generate(*w));
        QTRY_VERIFY(add->isEnabled());
        // The column count is taken before the button is pressed, so that exactly two extra
        // columns can be checked.
        const int columns = w->model(TfrmWorkTime::Daily)->columnCount();
        child<QSpinBox>(w.get(), "seLow")->setValue(400);
        child<QSpinBox>(w.get(), "seHigh")->setValue(450);
        w->btnAddColumnsClick();
        w->btnAddColumnsClick();
        const TWorkTimeGridModel* daily = w->model(TfrmWorkTime::Daily);
        // A second press must not add a second pair of columns.
        QCOMPARE(daily->columnCount(), columns + 2);
        QCOMPARE(daily->headers().mid(columns), (QStringList{"Дни", "ИТ\n(h)"}));
        // Per day: Иван 470 (one day, nothing over 450 by a whole hour);
        // Мария 480 and -480 (one day, 30 minutes over: 0 hours).
        QCOMPARE(daily->cell(0, columns), QStringLiteral("1"));
        QCOMPARE(daily->cell(1, columns), QStringLiteral("1"));
        QCOMPARE(daily->cell(1, columns + 1), QStringLiteral("0"));
        // The second is refused while the first is on its way, or sent alike.
        QVERIFY(QTest::qWaitFor([&] { return requestsOf(QStringLiteral("set_worktime_unspecified")) >= 1; }));
        // Besides the bounds, the query carries the shift-finish setting at its defaults: amount 6
        // and unit index 0.
        QCOMPARE(lastRequest(QStringLiteral("set_worktime_unspecified")).value("QRY").toString(),
                 QStringLiteral(R"({"WORK_LOW":400,"WORK_HIGH":450,"MINS_SHIFT_END":6,"MINS_SHIFT_INDEX":0})"));
        // A new answer drops them.
        QVERIFY(generate(*w));
        // Handling a new answer rebuilds the daily view without the added columns.
        QTRY_COMPARE(w->model(TfrmWorkTime::Daily)->columnCount(), columns);
        QVERIFY(!w->unspecifiedColumnsAdded());
    }

    // A refusal: the error box, the views keep the previous answer.
    void serverError()
    {
        auto w = openWindow();
        w->setTicked(5, true);
        QVERIFY(generate(*w));
        QTRY_COMPARE(w->model(TfrmWorkTime::Common)->rowCount(), 2);
        // Re-scripting after the first answer makes only the next report request fail.
        script(FakeServer::Reply::error(5));
        // generate() still succeeds, because the action is enabled again after an error too.
        QVERIFY(generate(*w));
        QTRY_COMPARE(MessageBox::history().size(), 1);
        QCOMPARE(MessageBox::history().first().caption, QStringLiteral("Грешка"));
        QVERIFY(!ProgressNotice::isOpen());
        // The failed request leaves the earlier two rows in place.
        QCOMPARE(w->model(TfrmWorkTime::Common)->rowCount(), 2);
    }
};

// Creates the application object and runs the parameterless private slots. initTestCase() runs
// once, and init()/cleanup() run around each test function.
QTEST_MAIN(tst_frmWorkTime)
#include "tst_frmWorkTime.moc"
