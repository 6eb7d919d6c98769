// The chronological query window in its three modes against the fake server:
// the requests as the server received them, grouping and totals, colours,
// the leave reasons typed in the grid and the real-time refresh.
#include "app/DM.h"
#include "link/ClientThread.h"
#include "link/Dispatch.h"
#include "model/Controller.h"
#include "model/UserList.h"
#include "model/User.h"
#include "platform/Dialogs.h"
#include "platform/ResStrings.h"
#include "support/FakeServer.h"
#include "ui/reports/ChronologicalModels.h"
#include "ui/reports/frmQueryChronological.h"
#include "wire/JsonValue.h"

#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QFont>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

// Controllers 7 and 9 have a work-time reader, 8 has none.
const QByteArray kControllers[] = {
    R"({"ID":7,"IP":"10.0.0.7","DESCRIPTION":"Вход","RFID_1_WORKTIME":1})",
    R"({"ID":8,"IP":"10.0.0.8","DESCRIPTION":"Паркинг"})",
    R"({"ID":9,"IP":"10.0.0.9","DESCRIPTION":"Цех","RFID_2_WORKTIME":1})",
};

// This builds one stay record as UTF-8 JSON bytes: the holder name, the entry and exit times, the
// H:MM text and its minute count. handIn fills HAND_LOG_IN, which the colour checks below expect
// to mark a hand-entered entry.
QByteArray stay(const char* name, const char* in, const char* out, const char* hm, int minutes, int handIn = 0)
{
    // The name goes through fromUtf8 because it holds Cyrillic, while the times are ASCII and go
    // through QLatin1String. The later .arg calls fill %5 and then %6, because arg always replaces
    // the lowest-numbered placeholder left.
    return QStringLiteral(R"({"UNAME":"%1","RFID_IN":"Вход","DATE_TIME_IN":"%2","RFID_OUT":"Изход",)"
                          R"("DATE_TIME_OUT":"%3","HOUR_MINS":"%4","TOTAL_TIME_MINS":%5,"HAND_LOG_IN":%6})")
        .arg(QString::fromUtf8(name), QLatin1String(in), QLatin1String(out), QLatin1String(hm))
        .arg(minutes)
        .arg(handIn)
        .toUtf8();
}

// This builds an absence, where the exit reader sits in RFID_IN and the entry reader in RFID_OUT,
// so the exit comes first. Each absence lasts 30 minutes. inWorktime fills IN_WORKTIME, and logId
// fills ID_LOG, the key the reason is saved under.
QByteArray absence(const char* name, const char* out, const char* back, int inWorktime, qint64 logId,
                   const char* reason = "")
{
    return QStringLiteral(R"({"UNAME":"%1","RFID_IN":"Изход","DATE_TIME_IN":"%2","RFID_OUT":"Вход",)"
                          R"("DATE_TIME_OUT":"%3","HOUR_MINS":"0:30","TOTAL_TIME_MINS":30,)"
                          R"("REASON":"%4","IN_WORKTIME":%5,"ID_LOG":%6})")
        .arg(QString::fromUtf8(name), QLatin1String(out), QLatin1String(back), QString::fromUtf8(reason))
        .arg(inWorktime)
        .arg(logId)
        .toUtf8();
}

// This finds a child widget by object name. On a miss it only logs a warning naming the widget and
// returns null.
template <class T>
T* child(QWidget* w, const char* name)
{
    T* c = w->findChild<T*>(QLatin1String(name));
    if (!c)
        qWarning("no child %s", name);
    return c;
}

} // namespace

// Each test function gets a fresh temporary directory, fake server and data module. The globals DM
// and ClientThread are pointed at them in init() and reset in cleanup().
class tst_frmQueryChronological : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<FakeServer> m_server;
    // The data module is owned here while the global DM points at it, so cleanup clears DM before
    // resetting this member.
    std::unique_ptr<TDM> m_dm;

    // QRY holds the request body as a JSON string, and the tests compare it character for
    // character.
    QString qryText(int i) const { return m_server->requestObject(i).value("QRY").toString(); }
    // The search runs from the newest request back, so it returns the index of the latest request
    // with this uid, or -1 if there is none.
    int lastRequest(const QString& uid) const
    {
        for (int i = m_server->requestCount() - 1; i >= 0; --i)
            if (m_server->requestUid(i) == uid)
                return i;
        return -1;
    }
    int requestsOf(const QString& uid) const
    {
        int n = 0;
        // The bool comparison adds 1 for each matching request and 0 for the others.
        for (int i = 0; i < m_server->requestCount(); ++i)
            n += m_server->requestUid(i) == uid;
        return n;
    }
    bool waitForRequest(const QString& uid, int count = 1)
    {
        // qWaitFor spins the event loop until the predicate holds or its default timeout passes.
        // On timeout it returns false.
        return QTest::qWaitFor([&] { return requestsOf(uid) >= count; });
    }
    // A window whose start-up requests were answered.
    std::unique_ptr<TfrmQueryChronological> openWindow(int kind)
    {
        // kind selects the mode. As the request data below shows, 0 is chronological, 1 is
        // subscriptions and 2 is leave reasons.
        auto w = std::make_unique<TfrmQueryChronological>(nullptr, kind);
        w->show();
        auto* query = child<QPushButton>(w.get(), "btnQuery");
        // btnQuery turns enabled only once the window's start-up requests are answered. A timeout
        // just warns, so the checks that follow are the ones that fail.
        if (!QTest::qWaitFor([&] { return query->isEnabled(); }))
            qWarning("the start-up requests were not answered");
        return w;
    }

private Q_SLOTS:
    // RegisterRecordReaders runs once for the whole test case, before the first init().
    void initTestCase() { RegisterRecordReaders(); }

    void init()
    {
        MessageBox::clearHistory();
        m_dir = std::make_unique<QTemporaryDir>();
        m_server = std::make_unique<FakeServer>();
        // The start-up requests get canned answers: no departments, no job positions, and two
        // leave reasons, Лекар then Банка.
        m_server->on(QStringLiteral("getdepartmentstream"), {FakeServer::Reply::answer({R"({"DEPARTMENTS":"[]"})"})});
        m_server->on(QStringLiteral("job_position_list"), {FakeServer::Reply::answer()});
        m_server->on(QStringLiteral("get_leave_reasons"),
                     {FakeServer::Reply::answer({R"({"REASON":"Лекар"})", R"({"REASON":"Банка"})"})});
        m_server->on(QStringLiteral("set_leave_reasons"), {FakeServer::Reply::answer()});
        m_dm = std::make_unique<TDM>(m_dir->path());
        DM = m_dm.get();
        DM->LoggedUser.ID = 3;
        // The logged-in user has ID 3 and an access string of 35 ones.
        DM->LoggedUser.AccessLevel = QString(35, QLatin1Char('1'));
        // The client thread connects to the fake server's own address and port.
        ClientThread = new TClientThread(m_server->address(), m_server->port());
        DM->UpdateLinkStamp();
        // The controller list is global, so it is cleared here and in cleanup; otherwise
        // controllers would pile up across tests.
        ControllerList().clear();
        for (const QByteArray& c : kControllers)
            ControllerList().append(std::make_unique<TController>(JsonDocument::parse(c).root()));
    }
    void cleanup()
    {
        // Teardown runs in reverse of init: the client thread, then the globals, the data module,
        // the server and the directory.
        delete ClientThread;
        ClientThread = nullptr;
        DM = nullptr;
        m_dm.reset();
        m_server.reset();
        m_dir.reset();
        ControllerList().clear();
    }

    // What each mode sends: the controllers of working time joined by ",",
    // the chosen controller otherwise, and the leave reasons' whole days.
    void requestBytes_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("workTime");
        QTest::addColumn<int>("controllerItem");
        QTest::addColumn<QString>("uid");
        QTest::addColumn<int>("exe");
        QTest::addColumn<QString>("qry");
        // With working time, the request sends the controllers that have a work-time reader, 7 and
        // 9, joined by ",". The screen-name sort goes out as ORDER_BY 2.
        QTest::newRow("chronological, working time")
            << 0 << true << 0 << "report_chronological" << 32
            << R"({"TABLE_NAME":"tblreportchronological","ID_USER":0,"ID_DEPARTMENT":"0","ID_JOB_POSITION":0,)"
               R"("ID_CONTROLLER":"7,9","DATE_FROM":"02.03.2026","DATE_TO":"15.03.2026","ORDER_BY":2})";
        // Without working time, item 2 of the controller box sends controller 8 alone.
        QTest::newRow("chronological, one controller")
            << 0 << false << 2 << "report_chronological" << 32
            << R"({"TABLE_NAME":"tblreportchronological","ID_USER":0,"ID_DEPARTMENT":"0","ID_JOB_POSITION":0,)"
               R"("ID_CONTROLLER":"8","DATE_FROM":"02.03.2026","DATE_TO":"15.03.2026","ORDER_BY":2})";
        // Subscriptions use command 75 and have no TABLE_NAME. The same screen-name radio button
        // goes out as ORDER_BY 1 here, and item 3 sends controller 9.
        QTest::newRow("subscriptions")
            << 1 << false << 3 << "report_abonamenti" << 75
            << R"({"ID_USER":0,"ID_DEPARTMENT":"0","ID_JOB_POSITION":0,)"
               R"("ID_CONTROLLER":"9","DATE_FROM":"02.03.2026","DATE_TO":"15.03.2026","ORDER_BY":1})";
        // In leave-reason mode the work-time controllers 7,9 are sent. The period covers whole
        // days from 00:00:00 to 23:59:59, and TYPE 2 is added.
        QTest::newRow("leave reasons")
            << 2 << true << 0 << "report_leave_reasons" << 76
            << R"({"TABLE_NAME":"tblreportchronological","ID_USER":0,"ID_DEPARTMENT":"0","ID_JOB_POSITION":0,)"
               R"("ID_CONTROLLER":"7,9","DATE_FROM":"02.03.2026 00:00:00","DATE_TO":"15.03.2026 23:59:59",)"
               R"("ORDER_BY":2,"TYPE":2})";
    }
    void requestBytes()
    {
        QFETCH(int, kind);
        QFETCH(bool, workTime);
        QFETCH(int, controllerItem);
        QFETCH(QString, uid);
        QFETCH(int, exe);
        QFETCH(QString, qry);
        auto w = openWindow(kind);
        child<QDateEdit>(w.get(), "dtpFrom")->setDate(QDate(2026, 3, 2));
        child<QDateEdit>(w.get(), "dtpTo")->setDate(QDate(2026, 3, 15));
        child<QRadioButton>(w.get(), "rbSortScreenName")->setChecked(true);
        // The working-time tick is not touched in leave-reason mode.
        if (kind != 2)
            child<QCheckBox>(w.get(), "cbWorkTime")->setChecked(workTime);
        // The controller box is of no use with working time only.
        QCOMPARE(child<QComboBox>(w.get(), "cController")->isEnabled(), kind != 0 || !workTime);
        if (controllerItem > 0)
            child<QComboBox>(w.get(), "cController")->setCurrentIndex(controllerItem);
        QTest::keyClick(w.get(), Qt::Key_Q, Qt::ControlModifier);
        QVERIFY(waitForRequest(uid));
        const int i = lastRequest(uid);
        QCOMPARE(m_server->requestObject(i).value("EXE").toInt(), exe);
        QCOMPARE(qryText(i), qry);
        // The user count reads "-" while the query is pending.
        QCOMPARE(child<QLabel>(w.get(), "lblUsersCount")->text(), QStringLiteral("-"));
        // No second query while the first waits.
        QVERIFY(!child<QPushButton>(w.get(), "btnQuery")->isEnabled());
    }

    // Two card holders in a row: their stays, a total and a separator each;
    // 61 + 62 minutes is 2:03; the record of an unknown holder ("   ()") and
    // a record without times are never shown and never split a group.
    void groupingAndTotals()
    {
        // Only the first stay has HAND_LOG_IN 1. The last record has an entry but no exit.
        m_server->on(QStringLiteral("report_chronological"),
                     {FakeServer::Reply::answer({
                         stay("Иван Петров Колев (ИК)", "02.03.2026 08:00:00", "02.03.2026 09:01:00", "1:01", 61, 1),
                         stay("   ()", "02.03.2026 09:00:00", "02.03.2026 10:00:00", "1:00", 60),
                         stay("Иван Петров Колев (ИК)", "-", "-", "-", 0),
                         stay("Иван Петров Колев (ИК)", "03.03.2026 08:00:00", "03.03.2026 09:02:00", "1:02", 62),
                         stay("Мария Иванова Попова (МП)", "03.03.2026 08:10:00", "-", "-", 0),
                     })});
        auto w = openWindow(0);
        QTest::mouseClick(child<QPushButton>(w.get(), "btnQuery"), Qt::LeftButton);
        TChronologicalModel* m = w->resultModel();
        // The tester watches the model's signals and indexes while rows arrive and reports any
        // inconsistency as a QtTest failure.
        QAbstractItemModelTester tester(m, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // The count is 7: two stays, a total and a separator for the first holder, then one open
        // stay, a total and a separator for the second.
        QTRY_COMPARE(m->rowCount(), 7);
        using K = Report::RowKind;
        const K kinds[] = {K::Detail, K::Detail, K::Total, K::Separator, K::Detail, K::Total, K::Separator};
        const char* const names[] = {"Иван Петров Колев (ИК)", "Иван Петров Колев (ИК)", "Иван Петров Колев (ИК)", "",
                                     "Мария Иванова Попова (МП)", "Мария Иванова Попова (МП)", ""};
        for (int r = 0; r < 7; ++r) {
            QCOMPARE(K(m->index(r, 0).data(Report::RowKindRole).toInt()), kinds[r]);
            // ColNo numbers every row from 1, totals and separators included.
            QCOMPARE(m->index(r, TChronologicalModel::ColNo).data().toString(), QString::number(r + 1));
            QCOMPARE(m->index(r, TChronologicalModel::ColUser).data().toString(), QString::fromUtf8(names[r]));
        }
        // On a total row the ColTimeOut cell carries the total caption and ColStay the summed
        // time.
        QCOMPARE(m->index(2, TChronologicalModel::ColTimeOut).data().toString(), ResStr(Rs::ChronoTotalTime));
        QCOMPARE(m->index(2, TChronologicalModel::ColStay).data().toString(), QStringLiteral("2:03"));
        // The second holder's only stay has no exit, so the total is 0:00.
        QCOMPARE(m->index(5, TChronologicalModel::ColStay).data().toString(), QStringLiteral("0:00"));
        QCOMPARE(m->index(3, TChronologicalModel::ColMarker).data().toString(), QStringLiteral("*"));
        QCOMPARE(m->index(6, TChronologicalModel::ColMarker).data().toString(), QStringLiteral("*"));
        // Two holders are counted; the "   ()" record adds none.
        QCOMPARE(w->employeeCount(), 2);
        QCOMPARE(child<QLabel>(w.get(), "lblUsersCount")->text(), QStringLiteral("2"));
        // The report variable puts the total caption before the count.
        QCOMPARE(w->reportVariable(QStringLiteral("userCount")), ResStr(Rs::ChronoTotal) + QStringLiteral(" 2"));

        // Colours: a hand-entered entry red and bold, the entry time yellow,
        // a stay green, a missing stay silver, a total orange, a separator blue.
        auto bg = [m](int r, int c) { return m->index(r, c).data(Qt::BackgroundRole).value<QColor>(); };
        // Row 0 has HAND_LOG_IN 1, so its entry time is red and its entry reader bold. Row 1 has
        // none, so its entry time is yellow and not bold.
        QCOMPARE(bg(0, TChronologicalModel::ColTimeIn), TChronologicalModel::HandRed());
        QVERIFY(m->index(0, TChronologicalModel::ColRfidIn).data(Qt::FontRole).value<QFont>().bold());
        QCOMPARE(bg(1, TChronologicalModel::ColTimeIn), TChronologicalModel::LightYellow());
        QCOMPARE(bg(0, TChronologicalModel::ColStay), TChronologicalModel::MoneyGreen());
        // Row 4 is the stay with no exit time.
        QCOMPARE(bg(4, TChronologicalModel::ColTimeOut), TChronologicalModel::Silver());
        QCOMPARE(bg(2, TChronologicalModel::ColStay), TChronologicalModel::Orange());
        QCOMPARE(bg(3, TChronologicalModel::ColUser), TChronologicalModel::SkyBlue());
        QVERIFY(!m->index(1, TChronologicalModel::ColRfidIn).data(Qt::FontRole).value<QFont>().bold());

        // The preview of the grid opens over the window.
        w->acPreviewExecute();
        QDialog* preview = nullptr;
        QTRY_VERIFY((preview = w->findChild<QDialog*>()) != nullptr);
        preview->close();
    }

    void totalText_data()
    {
        QTest::addColumn<quint64>("minutes");
        QTest::addColumn<QString>("text");
        // 123 minutes gives 2:03. Hours are not capped at 24, so 1565 minutes gives 26:05.
        QTest::newRow("61 + 62") << quint64(123) << "2:03";
        QTest::newRow("none") << quint64(0) << "0:00";
        QTest::newRow("over a day") << quint64(26 * 60 + 5) << "26:05";
    }
    void totalText()
    {
        QFETCH(quint64, minutes);
        QFETCH(QString, text);
        QCOMPARE(TChronologicalModel::TotalText(minutes), text);
    }

    // An error closes the wait and says so; an empty answer shows no rows and 0.
    void errorAndEmptyAnswer()
    {
        // The first query receives error 5 and the second an empty answer, which the two clicks
        // below rely on.
        m_server->on(QStringLiteral("report_chronological"), {FakeServer::Reply::error(5)}, true);
        m_server->on(QStringLiteral("report_chronological"), {FakeServer::Reply::answer()});
        auto w = openWindow(0);
        auto* query = child<QPushButton>(w.get(), "btnQuery");
        // This queues the answer to the error box so the click does not block.
        MessageBox::setNextAnswer(true);
        query->click();
        // The button comes back after the error, so a second query can be sent.
        QTRY_VERIFY(query->isEnabled());
        QCOMPARE(MessageBox::history().size(), 1);
        query->click();
        QVERIFY(waitForRequest(QStringLiteral("report_chronological"), 2));
        // The empty answer sets the count to 0 and leaves the userCount report variable empty.
        QTRY_COMPARE(child<QLabel>(w.get(), "lblUsersCount")->text(), QStringLiteral("0"));
        QCOMPARE(w->resultModel()->rowCount(), 0);
        QVERIFY(w->reportVariable(QStringLiteral("userCount")).isEmpty());
    }

    // Leave reasons: the filter of exits in working time renumbers the rows;
    // a reason typed in the grid is sent as typed and offered in the drop-down.
    void leaveReasonTypedAndSent()
    {
        // Only 5001 and 5003 are exits in working time. 5002 already has the reason Обяд from the
        // server.
        m_server->on(QStringLiteral("report_leave_reasons"),
                     {FakeServer::Reply::answer({
                         absence("Иван Петров Колев (ИК)", "02.03.2026 10:00:00", "02.03.2026 10:30:00", 1, 5001),
                         absence("Иван Петров Колев (ИК)", "02.03.2026 12:10:00", "02.03.2026 12:40:00", 0, 5002, "Обяд"),
                         absence("Мария Иванова Попова (МП)", "02.03.2026 11:00:00", "-", 1, 5003),
                     })});
        auto w = openWindow(2);
        // The known reasons come from the start-up answer, in the server's order.
        QCOMPARE(w->knownReasons(), (QStringList{QStringLiteral("Лекар"), QStringLiteral("Банка")}));
        child<QPushButton>(w.get(), "btnQuery")->click();
        TChronologicalModel* m = w->resultModel();
        QTRY_COMPARE(m->rowCount(), 3);
        QCOMPARE(m->index(1, TChronologicalModel::ColReason).data().toString(), QStringLiteral("Обяд"));
        // The exit is the first pair, under "RFID изход".
        QCOMPARE(m->headerData(TChronologicalModel::ColRfidIn, Qt::Horizontal, Qt::DisplayRole).toString(),
                 ResStr(Rs::ChronoColRfidOut));
        // Ticking the filter drops the 5002 row, so the row with log 5003 moves to index 1 and is
        // renumbered 2.
        child<QCheckBox>(w.get(), "cbExitInWorkTime")->setChecked(true);
        QCOMPARE(m->rowCount(), 2);
        QCOMPARE(m->index(1, TChronologicalModel::ColNo).data().toString(), QStringLiteral("2"));
        QCOMPARE(m->row(1).logId, qint64(5003));
        QCOMPARE(child<QLabel>(w.get(), "lblUsersCount")->text(), QStringLiteral("0"));

        // Typed through the grid's editor and committed with Enter.
        auto* grid = child<QTableView>(w.get(), "KG3");
        const QModelIndex cell = m->index(1, TChronologicalModel::ColReason);
        grid->setCurrentIndex(cell);
        grid->edit(cell);
        auto* editor = grid->findChild<QComboBox*>(QStringLiteral("cbReasonEditor"));
        QVERIFY(editor);
        QCOMPARE(editor->count(), 2);
        editor->setEditText(QStringLiteral("Куриер"));
        // Enter commits the edit, which sends set_leave_reasons with that row's ID_LOG 5003.
        QTest::keyClick(editor->lineEdit(), Qt::Key_Return);
        QVERIFY(waitForRequest(QStringLiteral("set_leave_reasons")));
        QCOMPARE(qryText(lastRequest(QStringLiteral("set_leave_reasons"))),
                 QStringLiteral(R"({"ID_LOG":5003,"REASON":"\u041A\u0443\u0440\u0438\u0435\u0440"})"));
        QCOMPARE(m->index(1, TChronologicalModel::ColReason).data().toString(), QStringLiteral("Куриер"));
        // The typed reason goes to the front of the drop-down list, which grows to three.
        QCOMPARE(w->knownReasons().value(0), QStringLiteral("Куриер"));
        QCOMPARE(w->knownReasons().size(), 3);
    }

    // The drop-down rule: typed text is trimmed and cut to 30 characters
    // before it is compared, so neither letter case nor a long text adds it twice.
    void reasonDropDown_data()
    {
        // This text is longer than 30 characters, so its stored form is left(30).
        const QString longText = QStringLiteral("Служебна командировка до централата");
        QTest::addColumn<QStringList>("known");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("after");
        QTest::newRow("new") << QStringList{"Лекар"} << "Банка" << QStringList{"Банка", "Лекар"};
        // Trimmed and compared ignoring case, "  лекар " matches "Лекар", so nothing is added and
        // the order stays.
        QTest::newRow("other case") << QStringList{"Банка", "Лекар"} << "  лекар " << QStringList{"Банка", "Лекар"};
        // Text that is blank after trimming adds nothing.
        QTest::newRow("empty") << QStringList{"Лекар"} << "   " << QStringList{"Лекар"};
        QTest::newRow("long, first time") << QStringList{"Лекар"} << longText
                                          << QStringList{longText.left(30), "Лекар"};
        // On the second time the long text is cut to the same 30 characters, so it matches and is
        // not added again.
        QTest::newRow("long, again") << QStringList{longText.left(30), "Лекар"} << longText
                                     << QStringList{longText.left(30), "Лекар"};
        QStringList full;
        for (int i = 0; i < 16; ++i)
            full << QStringLiteral("R%1").arg(i);
        // With 16 known reasons, the new one goes in front and R15 falls off the end, keeping the
        // list at 16.
        QTest::newRow("full list keeps 16") << full << "Ново" << (QStringList{"Ново"} + full.mid(0, 15));
    }
    void reasonDropDown()
    {
        QFETCH(QStringList, known);
        QFETCH(QString, typed);
        QFETCH(QStringList, after);
        // ReasonsAfterTyping is static, so the rule is checked without a window.
        QCOMPARE(TfrmQueryChronological::ReasonsAfterTyping(known, typed), after);
    }

    // Real time: the last 480 minutes, refreshed on card events; a refresh that
    // comes while a reason is edited waits for the edit to end.
    void realTimeWaitsForTheEdit()
    {
        m_server->on(QStringLiteral("report_leave_reasons"),
                     {FakeServer::Reply::answer(
                         {absence("Иван Петров Колев (ИК)", "02.03.2026 10:00:00", "-", 1, 5001)})});
        auto w = openWindow(2);
        // Turning real time on hides the period pickers and the query button and sends a report
        // request by itself.
        w->setRealTime(true);
        QVERIFY(!child<QDateEdit>(w.get(), "dtpFrom")->isVisible());
        QVERIFY(!child<QPushButton>(w.get(), "btnQuery")->isVisible());
        QVERIFY(waitForRequest(QStringLiteral("report_leave_reasons")));
        const QJsonObject q =
            QJsonDocument::fromJson(qryText(lastRequest(QStringLiteral("report_leave_reasons"))).toUtf8()).object();
        // DATE_FROM and DATE_TO lie exactly 480 minutes apart, that is 28800 seconds.
        const auto from = QDateTime::fromString(q.value("DATE_FROM").toString(), QStringLiteral("dd.MM.yyyy HH:mm:ss"));
        const auto to = QDateTime::fromString(q.value("DATE_TO").toString(), QStringLiteral("dd.MM.yyyy HH:mm:ss"));
        QCOMPARE(from.secsTo(to), qint64(480 * 60));
        TChronologicalModel* m = w->resultModel();
        QTRY_COMPARE(m->rowCount(), 1);

        auto* grid = child<QTableView>(w.get(), "KG3");
        const QModelIndex cell = m->index(0, TChronologicalModel::ColReason);
        grid->setCurrentIndex(cell);
        grid->edit(cell);
        auto* editor = grid->findChild<QComboBox*>(QStringLiteral("cbReasonEditor"));
        QVERIFY(editor);
        // A card event while the editor is open must not query, so after 50 ms there is still only
        // one report request.
        TfrmQueryChronological::CardEventLogged();
        QTest::qWait(50);
        QCOMPARE(requestsOf(QStringLiteral("report_leave_reasons")), 1);
        editor->setEditText(QStringLiteral("Банка"));
        // Committing the edit saves the reason once and lets the held-back refresh go out as the
        // second report request.
        QTest::keyClick(editor->lineEdit(), Qt::Key_Return);
        QVERIFY(waitForRequest(QStringLiteral("report_leave_reasons"), 2));
        QCOMPARE(requestsOf(QStringLiteral("set_leave_reasons")), 1);
        // Unticked: card events no longer refresh.
        w->setRealTime(false);
        // With real time off, a card event causes no new request.
        TfrmQueryChronological::CardEventLogged();
        QTest::qWait(50);
        QCOMPARE(requestsOf(QStringLiteral("report_leave_reasons")), 2);
    }

    void defaultPeriod_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        // Mid-month, the default period runs from the first of the month to today.
        QTest::newRow("mid-month") << QDate(2026, 12, 14) << QDate(2026, 12, 1) << QDate(2026, 12, 14);
        // On the first of a month the default is the whole previous month, so 1 March 2026 gives 1
        // to 28 February.
        QTest::newRow("first of March") << QDate(2026, 3, 1) << QDate(2026, 2, 1) << QDate(2026, 2, 28);
        // On 1 January the year rolls back to December.
        QTest::newRow("first of January") << QDate(2027, 1, 1) << QDate(2026, 12, 1) << QDate(2026, 12, 31);
    }
    void defaultPeriod()
    {
        QFETCH(QDate, today);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        const auto period = TfrmQueryChronological::DefaultPeriod(today);
        QCOMPARE(period.first, from);
        QCOMPARE(period.second, to);
    }
};

// QTEST_MAIN creates the application object and runs each private slot, calling init and cleanup
// around every test function.
QTEST_MAIN(tst_frmQueryChronological)
#include "tst_frmQueryChronological.moc"
