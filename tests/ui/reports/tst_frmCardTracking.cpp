// The card-trail and invalid-access windows against the fake server: the
// period rules (60 days over all card holders, any period for one; no date
// filter sends 1 January 2000), the automatic refresh and its stored
// interval, refused passes in red and the reports' period lines.
#include "app/DM.h"
#include "link/ClientThread.h"
#include "link/Dispatch.h"
#include "model/User.h"
#include "model/UserList.h"
#include "platform/Dialogs.h"
#include "support/FakeServer.h"
#include "ui/reports/frmCardTracking.h"
#include "ui/reports/frmInvalidAccess.h"
#include "wire/JsonValue.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

// Returns nullptr after a qWarning naming the child when no descendant has that object name, so a
// renamed widget is reported by name before the caller uses the result.
template <class T>
T* child(QWidget* w, const char* name)
{
    T* c = w->findChild<T*>(QLatin1String(name));
    if (!c)
        qWarning("no child %s", name);
    return c;
}

} // namespace

// Each test function, and each data row of periodRule, gets a fresh temporary directory, fake
// server and TDM from init; the globals DM and ClientThread are pointed at them there and cleared
// again in cleanup.
class tst_frmCardTracking : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<FakeServer> m_server;
    // Owned here but also published through the global DM pointer in init; cleanup nulls the
    // global before resetting this.
    std::unique_ptr<TDM> m_dm;

    // Counts the requests the fake server has recorded under that uid; each comparison adds 0 or
    // 1, so two card_tracking requests among three recorded give 2.
    int requestsOf(const QString& uid) const
    {
        int n = 0;
        for (int i = 0; i < m_server->requestCount(); ++i)
            n += m_server->requestUid(i) == uid;
        return n;
    }
    // Scans from the newest request backwards, so it returns the QRY text of the last request
    // under that uid, or an empty string if there is none.
    QString lastQry(const QString& uid) const
    {
        for (int i = m_server->requestCount() - 1; i >= 0; --i)
            if (m_server->requestUid(i) == uid)
                return m_server->requestObject(i).value("QRY").toString();
        return {};
    }
    // Same dd.MM.yyyy form as the dates in the QRY text, e.g. 1 March 2026 gives "01.03.2026".
    static QString day(const QDate& d) { return d.toString(QStringLiteral("dd.MM.yyyy")); }

private Q_SLOTS:
    void initTestCase() { RegisterRecordReaders(); }

    // Clearing the message history here lets the tests compare its size against 0 or 1 without
    // counting earlier tests' messages.
    void init()
    {
        MessageBox::clearHistory();
        m_dir = std::make_unique<QTemporaryDir>();
        m_server = std::make_unique<FakeServer>();
        // The second canned row has ALLOWED 0; rowsAndReport relies on it for the red background
        // and on the pair for the row count of 2.
        m_server->on(QStringLiteral("card_tracking"),
                     {FakeServer::Reply::answer(
                         {R"({"RFID_CARD":111,"ID_USER":5,"RFID":"Вход","DATE_TIME":"02.03.2026 08:01:02","CONTROLLER_NAME":"Офис","ALLOWED":1})",
                          R"({"RFID_CARD":111,"ID_USER":5,"RFID":"Склад","DATE_TIME":"02.03.2026 09:15:00","CONTROLLER_NAME":"Склад","ALLOWED":0})"})});
        m_server->on(QStringLiteral("invalid_access"),
                     {FakeServer::Reply::answer(
                         {R"({"DATE_TIME":"01.03.2026 10:00:00","RFID_DESCRIPTION":"Вход","ID_CONTROLLER":7,"RFID_CARD":20001,"CONTROLLER_DESCRIPTION":"Офис"})",
                          R"({"DATE_TIME":"02.03.2026 11:30:05","RFID_DESCRIPTION":"Изход","ID_CONTROLLER":7,"RFID_CARD":20002,"CONTROLLER_DESCRIPTION":"Офис"})"})});
        // Options written through DM, such as AutoUpdate, go under a directory that disappears
        // with the test.
        m_dm = std::make_unique<TDM>(m_dir->path());
        DM = m_dm.get();
        DM->LoggedUser.ID = 3;
        DM->LoggedUser.AccessLevel = QString(35, QLatin1Char('1'));
        // Allocated with new and deleted in cleanup; it connects to the fake server's address and
        // port.
        ClientThread = new TClientThread(m_server->address(), m_server->port());
        DM->UpdateLinkStamp();
        // User 5 is the one selectUser(5) picks, and its name fields produce the period line
        // checked in rowsAndReport.
        UserList().clear();
        const auto doc = JsonDocument::parse(QByteArray(
            R"({"ID":5,"FIRST_NAME":"Иван","SUR_NAME":"Петров","LAST_NAME":"Колев","MANDATORY_INFO":"ivan"})"));
        UserList().append(std::make_unique<TUser>(doc.root()));
    }
    // The client thread is deleted before the server it talks to is reset, and the global DM is
    // nulled before the TDM it points to is destroyed.
    void cleanup()
    {
        delete ClientThread;
        ClientThread = nullptr;
        DM = nullptr;
        m_dm.reset();
        m_server.reset();
        m_dir.reset();
        UserList().clear();
    }

    // All card holders over at most 60 days between the dates (either order);
    // one card holder over any period.
    void periodRule_data()
    {
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<bool>("oneUser");
        QTest::addColumn<bool>("sent");
        // 1 March to 1 May is 31 + 30 = 61 days apart and refused, while 1 March to 30 April on
        // the next row is 60 and sent, so exactly 60 days is still allowed.
        QTest::newRow("all, 1 March to 1 May (61 days)") << QDate(2026, 3, 1) << QDate(2026, 5, 1) << false << false;
        QTest::newRow("all, 60 days") << QDate(2026, 3, 1) << QDate(2026, 4, 30) << false << true;
        // Same 61-day gap with the dates swapped, still refused.
        QTest::newRow("all, 61 days backwards") << QDate(2026, 5, 1) << QDate(2026, 3, 1) << false << false;
        // With one card holder selected the 61-day and one-year periods are both sent.
        QTest::newRow("one user, 61 days") << QDate(2026, 3, 1) << QDate(2026, 5, 1) << true << true;
        QTest::newRow("one user, a year") << QDate(2025, 3, 1) << QDate(2026, 3, 1) << true << true;
    }
    void periodRule()
    {
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(bool, oneUser);
        QFETCH(bool, sent);
        TfrmCardTracking w(nullptr);
        w.show();
        w.activateWindow();
        // The Ctrl+Q key click is sent to this window, so the test waits until it is active first.
        QVERIFY(QTest::qWaitForWindowActive(&w));
        if (oneUser)
            w.selectUser(5);
        child<QDateEdit>(&w, "dtpFrom")->setDate(from);
        child<QDateEdit>(&w, "dtpTo")->setDate(to);
        QTest::keyClick(&w, Qt::Key_Q, Qt::ControlModifier);
        // Refused case: one message, no query running, the button usable and no progress notice;
        // the 50 ms wait gives a request sent anyway time to reach the server and be counted.
        if (!sent) {
            QCOMPARE(MessageBox::history().size(), 1);
            QCOMPARE(MessageBox::history().first().text,
                     QStringLiteral("Изберете по-кратък период от време. Максималният период от време е 60 дни."));
            QVERIFY(!w.queryRunning());
            QVERIFY(child<QPushButton>(&w, "btnTrack")->isEnabled());
            QVERIFY(!ProgressNotice::isOpen());
            QTest::qWait(50);
            QCOMPARE(requestsOf(QStringLiteral("card_tracking")), 0);
            return;
        }
        QVERIFY(MessageBox::history().isEmpty());
        // Sent case: exactly one request whose QRY carries both dates and ID_USER 0 for all
        // holders or 5 for one, e.g. the 60-day row expects
        // {"DATE_FROM":"01.03.2026","DATE_TO":"30.04.2026","ID_USER":0}.
        QVERIFY(QTest::qWaitFor([&] { return requestsOf(QStringLiteral("card_tracking")) == 1; }));
        QCOMPARE(lastQry(QStringLiteral("card_tracking")),
                 QStringLiteral(R"({"DATE_FROM":"%1","DATE_TO":"%2","ID_USER":%3})")
                     .arg(day(from), day(to))
                     .arg(oneUser ? 5 : 0));
    }

    // Rows: running number, card, controller, reader, time; refused in red.
    void rowsAndReport()
    {
        TfrmCardTracking w(nullptr);
        w.show();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        // Only the user is chosen; the dates stay at the window's defaults.
        w.selectUser(5);
        QTest::keyClick(&w, Qt::Key_Q, Qt::ControlModifier);
        // Checked straight after the key click, before the answer is processed; the notice must be
        // closed again once both rows arrive.
        QVERIFY(ProgressNotice::isOpen());
        QCOMPARE(ProgressNotice::text(), QStringLiteral("Инициализиране на справката"));
        QVERIFY(QTest::qWaitFor([&] { return w.model()->rowCount() == 2; }));
        QVERIFY(!ProgressNotice::isOpen());
        TReportTableModel* m = w.model();
        // Row 1 is the second canned record with running number 2; its controller and reader names
        // are equal in the canned data, so the order of those two columns is not told apart here.
        QCOMPARE(m->row(1).cells.mid(0, 5),
                 (QStringList{"2", "111", "Склад", "Склад", "02.03.2026 09:15:00"}));
        // Column 2 is white for the allowed pass and red for the refused one.
        QCOMPARE(m->index(0, 2).data(Qt::BackgroundRole).value<QColor>(), QColor(Qt::white));
        QCOMPARE(m->index(1, 2).data(Qt::BackgroundRole).value<QColor>(), QColor(Qt::red));
        // The allowed flag stays in the model but its column is hidden in the grid, and the report
        // has five columns.
        QVERIFY(child<QTableView>(&w, "Grid")->isColumnHidden(TfrmCardTracking::ColAllowed));
        const Report::Definition def = w.reportDefinition();
        QCOMPARE(def.title, QStringLiteral("Проследяване на карта"));
        // With one user selected the period line names the user as first, sur and last name with
        // MANDATORY_INFO in parentheses.
        QCOMPARE(def.periodLines, QStringList{QStringLiteral("За потребител: Иван Петров Колев (ivan)")});
        QCOMPARE(def.columns.size(), 5);
        QCOMPARE(w.exportSettings().baseName, QStringLiteral("CardTracking"));
    }

    // Automatic refresh: today as both dates (even over all card holders and
    // a long period), N seconds kept in "AutoUpdate" and restored.
    void autoRefresh()
    {
        {
            // The window is destroyed at the end of this block, so the second block sees only what
            // it left in DM.
            TfrmCardTracking w(nullptr);
            w.show();
            // A start date well over 60 days back with all card holders, which a manual query
            // would refuse; the refresh still sends today for both dates.
            child<QDateEdit>(&w, "dtpFrom")->setDate(QDate(2025, 1, 1));
            // 15 seconds becomes an interval of 15000 ms, and checking the box stores 15 in the
            // option at once.
            child<QSpinBox>(&w, "seAutoRefresh")->setValue(15);
            child<QCheckBox>(&w, "cbAutoRefresh")->setChecked(true);
            QVERIFY(w.autoRefresh()->active());
            QCOMPARE(w.autoRefresh()->intervalMs(), 15000);
            QCOMPARE(DM->option_CardTracking.AutoUpdate, 15);
            // Emitting due directly stands in for waiting the 15 seconds.
            emit w.autoRefresh()->due();
            QVERIFY(QTest::qWaitFor([&] { return requestsOf(QStringLiteral("card_tracking")) == 1; }));
            const QString today = day(QDate::currentDate());
            QCOMPARE(lastQry(QStringLiteral("card_tracking")),
                     QStringLiteral(R"({"DATE_FROM":"%1","DATE_TO":"%1","ID_USER":0})").arg(today));
            QVERIFY(MessageBox::history().isEmpty());
        }
        {
            // Built from the same DM, it starts with the box checked, 15 seconds and the timer
            // running.
            TfrmCardTracking again(nullptr);
            QVERIFY(child<QCheckBox>(&again, "cbAutoRefresh")->isChecked());
            QCOMPARE(child<QSpinBox>(&again, "seAutoRefresh")->value(), 15);
            QVERIFY(again.autoRefresh()->active());
            // Unchecking stops the timer and stores 0 as the interval.
            child<QCheckBox>(&again, "cbAutoRefresh")->setChecked(false);
            QVERIFY(!again.autoRefresh()->active());
            QCOMPARE(DM->option_CardTracking.AutoUpdate, 0);
        }
    }

    // Without the date filter both dates are 1 January 2000 and the report
    // has no period line; with it, the period goes and is printed.
    void invalidAccessDateFilter()
    {
        TfrmInvalidAccess w(nullptr);
        w.show();
        // The filter starts unchecked with the date edits hidden, and the query then sends
        // 01.01.2000 for both dates.
        QVERIFY(!child<QCheckBox>(&w, "cbDateFilter")->isChecked());
        QVERIFY(!child<QDateEdit>(&w, "dtpFrom")->isVisible());
        w.acQueryExecute();
        QVERIFY(QTest::qWaitFor([&] { return w.model()->rowCount() == 2; }));
        QCOMPARE(lastQry(QStringLiteral("invalid_access")),
                 QStringLiteral(R"({"DATE_FROM":"01.01.2000","DATE_TO":"01.01.2000"})"));
        QCOMPARE(w.reportDefinition().periodLines, QStringList());
        // Rows: number, controller, reader, time, card; the newest selected.
        QCOMPARE(w.model()->row(1).cells.mid(0, 5),
                 (QStringList{"2", "Офис", "Изход", "02.03.2026 11:30:05", "20002"}));
        // After loading, the current row of the grid is the last one, index 1.
        QCOMPARE(child<QTableView>(&w, "Grid")->currentIndex().row(), 1);

        // Checking the filter shows the date edits; the chosen dates then go into the request and
        // the period line.
        child<QCheckBox>(&w, "cbDateFilter")->setChecked(true);
        QVERIFY(child<QDateEdit>(&w, "dtpFrom")->isVisible());
        child<QDateEdit>(&w, "dtpFrom")->setDate(QDate(2026, 3, 1));
        child<QDateEdit>(&w, "dtpTo")->setDate(QDate(2026, 3, 2));
        w.acQueryExecute();
        // The count reaches 2 because the first query of this test also went to invalid_access.
        QVERIFY(QTest::qWaitFor([&] { return requestsOf(QStringLiteral("invalid_access")) == 2; }));
        QCOMPARE(lastQry(QStringLiteral("invalid_access")),
                 QStringLiteral(R"({"DATE_FROM":"01.03.2026","DATE_TO":"02.03.2026"})"));
        QCOMPARE(w.reportDefinition().periodLines, QStringList{QStringLiteral("За период: 01.03.2026 - 02.03.2026")});
        QCOMPARE(w.reportDefinition().orientation, Report::Orientation::Landscape);
    }

    // Refresh in the invalid-access window ticks the date filter and asks for today.
    void invalidAccessRefresh()
    {
        TfrmInvalidAccess w(nullptr);
        w.show();
        // Whatever the spin box's default is, checking the box copies it into
        // option_InvalidAccess.AutoUpdate.
        child<QCheckBox>(&w, "cbAutoRefresh")->setChecked(true);
        QCOMPARE(DM->option_InvalidAccess.AutoUpdate, child<QSpinBox>(&w, "seAutoRefresh")->value());
        emit w.autoRefresh()->due();
        QVERIFY(QTest::qWaitFor([&] { return requestsOf(QStringLiteral("invalid_access")) == 1; }));
        QVERIFY(child<QCheckBox>(&w, "cbDateFilter")->isChecked());
        const QString today = day(QDate::currentDate());
        QCOMPARE(lastQry(QStringLiteral("invalid_access")),
                 QStringLiteral(R"({"DATE_FROM":"%1","DATE_TO":"%1"})").arg(today));
    }
};

// QTEST_MAIN builds the application object and runs the private slots; the moc include is needed
// because the Q_OBJECT class is defined in this file.
QTEST_MAIN(tst_frmCardTracking)
#include "tst_frmCardTracking.moc"
