// The first-entry / last-exit window against the fake server: the proposed
// period, the reader box's rules, the request sent, the grid rows (reader
// names by number, unknown controllers) and the report's columns and lines.
#include "app/DM.h"
#include "app/Globals.h"
#include "link/ClientThread.h"
#include "link/Dispatch.h"
#include "model/Controller.h"
#include "model/Department.h"
#include "model/JobPosition.h"
#include "platform/Dialogs.h"
#include "support/FakeServer.h"
#include "ui/worktime/frmQueryhourEntrance.h"
#include "wire/JsonValue.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QJsonObject>
#include <QRadioButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeEdit>
#include <memory>

namespace {

// Looks a widget up by object name and logs a warning that names it when it is missing, so a
// renamed form object shows in the log before the check that uses it.
template <class T>
T* child(QWidget* w, const char* name)
{
    T* c = w->findChild<T*>(QLatin1String(name));
    if (!c)
        qWarning("no child %s", name);
    return c;
}

// Parses the JSON text and appends a TController built from its root to the shared ControllerList;
// cleanup clears that list, so each test starts with only the controllers that init puts.
void putController(const char* json)
{
    const JsonDocument doc = JsonDocument::parse(QByteArray(json));
    ControllerList().append(std::make_unique<TController>(doc.root()));
}

// Collects every item text in index order, so a whole combo box can be compared in one QCOMPARE.
QStringList items(QComboBox* box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

} // namespace

class tst_frmQueryhourEntrance : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<FakeServer> m_server;
    std::unique_ptr<TDM> m_dm;

    // Scans from the newest recorded request backwards and returns the index of the latest one
    // with this uid, or -1 if there is none.
    int lastRequest(const QString& uid) const
    {
        for (int i = m_server->requestCount() - 1; i >= 0; --i)
            if (m_server->requestUid(i) == uid)
                return i;
        return -1;
    }

    // Waits until the query action is enabled and the window no longer waits, which means the
    // start-up list replies have been handled; on timeout it only warns, and the test goes on to
    // fail at its own checks.
    std::unique_ptr<TfrmQueryhourEntrance> openWindow()
    {
        auto w = std::make_unique<TfrmQueryhourEntrance>(nullptr);
        w->show();
        if (!QTest::qWaitFor([&] { return w->queryAction()->isEnabled() && !w->waiting(); }))
            qWarning("the start-up lists were not answered");
        return w;
    }
    // The index taken before the call means an older report request cannot satisfy the first wait;
    // the second wait makes the grid and message boxes readable only after the answer was handled.
    void runQuery(TfrmQueryhourEntrance& w)
    {
        const int before = lastRequest(QStringLiteral("report_user_late_early"));
        w.acQueryExecute();
        QVERIFY(QTest::qWaitFor([&] { return lastRequest(QStringLiteral("report_user_late_early")) > before; }));
        QVERIFY(QTest::qWaitFor([&] { return !w.queryRunning(); }));
    }

private Q_SLOTS:
    // Record readers are registered once for the whole run, not per test.
    void initTestCase() { RegisterRecordReaders(); }

    // Every test gets a new temporary directory, fake server, data module and client thread, so no
    // request log or rule carries over.
    void init()
    {
        MessageBox::clearHistory();
        m_dir = std::make_unique<QTemporaryDir>();
        m_server = std::make_unique<FakeServer>();
        // The department list comes back empty, so the department filter offers nothing beyond its
        // first item and sends ID_DEPARTMENT 0.
        m_server->on(QStringLiteral("getdepartmentstream"), {FakeServer::Reply::answer({R"({"DEPARTMENTS":"[]"})"})});
        // The single job position becomes item 1 of cbJobPosition; selecting it sends
        // ID_JOB_POSITION 4.
        m_server->on(QStringLiteral("job_position_list"),
                     {FakeServer::Reply::answer({R"({"ID_JOB_POSITION":4,"DESCRIPTION":"Охрана"})"})});
        // Row one is from known controller 7, reader 3, direction 1; row two has no SUR_NAME and
        // comes from controller 99, which is not in ControllerList.
        m_server->on(QStringLiteral("report_user_late_early"),
                     {FakeServer::Reply::answer(
                         {R"({"FIRST_NAME":"Иван","SUR_NAME":"Петров","LAST_NAME":"Колев","MANDATORY_INFO":"ivan",)"
                          R"("DATE_TIME":"02.03.2026 08:14:00","DEPT_NAME":"Цех","ID_CONTROLLER":7,"RFID_READER":3,)"
                          R"("RFID_DIRECTION":1})",
                          R"({"FIRST_NAME":"Мария","LAST_NAME":"Илиева","MANDATORY_INFO":"maria",)"
                          R"("DATE_TIME":"03.03.2026 17:20:05","DEPT_NAME":"Склад","ID_CONTROLLER":99,"RFID_READER":1,)"
                          R"("RFID_DIRECTION":0})"})});
        // Controller 7 names four readers; the reader box lists only readers 1 and 2, but the grid
        // still names reader 3 from this record.
        putController(R"({"ID":7,"IP":"10.0.0.7","DESCRIPTION":"Порта","RFID_1_DESCRIPTION":"Вход А",)"
                      R"("RFID_2_DESCRIPTION":"Изход А","RFID_3_DESCRIPTION":"Вход Б","RFID_4_DESCRIPTION":"Изход Б"})");
        // Controller 8 names no readers, yet readerBox still expects three items for it.
        putController(R"({"ID":8,"IP":"10.0.0.8","DESCRIPTION":"Склад"})");
        m_dm = std::make_unique<TDM>(m_dir->path());
        DM = m_dm.get();
        DM->LoggedUser.ID = 3;
        // A string of 35 '1' characters grants every right the window checks.
        DM->LoggedUser.AccessLevel = QString(35, QLatin1Char('1'));
        // The global ClientThread points at the fake server's address; cleanup deletes it and
        // resets the pointer.
        ClientThread = new TClientThread(m_server->address(), m_server->port());
        DM->UpdateLinkStamp();
    }
    // The globals are released in this order: client thread, DM pointer, data module, server and
    // directory; then the shared lists are emptied for the next init.
    void cleanup()
    {
        delete ClientThread;
        ClientThread = nullptr;
        DM = nullptr;
        m_dm.reset();
        m_server.reset();
        m_dir.reset();
        ControllerList().clear();
        DepartmentList().clear();
        PositionList().clear();
    }

    // The period is the current month up to its last day, except on the 1st, which proposes the
    // whole previous month, e.g. 2024-03-01 gives 01.02.2024-29.02.2024 because February 2024 is a
    // leap month.
    void defaultPeriod_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::newRow("mid-month") << QDate(2026, 3, 15) << QDate(2026, 3, 1) << QDate(2026, 3, 31);
        QTest::newRow("last day of a month") << QDate(2026, 4, 30) << QDate(2026, 4, 1) << QDate(2026, 4, 30);
        QTest::newRow("1st: the previous month") << QDate(2026, 3, 1) << QDate(2026, 2, 1) << QDate(2026, 2, 28);
        QTest::newRow("1st after a leap February") << QDate(2024, 3, 1) << QDate(2024, 2, 1) << QDate(2024, 2, 29);
        QTest::newRow("1 January: December before") << QDate(2026, 1, 1) << QDate(2025, 12, 1) << QDate(2025, 12, 31);
    }
    void defaultPeriod()
    {
        QFETCH(QDate, today);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QCOMPARE(TfrmQueryhourEntrance::defaultPeriod(today), std::make_pair(from, to));
    }

    // "-= Всички =-": one item, disabled, 0 sent; a controller: its readers 1 and 2.
    void readerBox()
    {
        auto w = openWindow();
        auto* controller = child<QComboBox>(w.get(), "cbController");
        auto* reader = child<QComboBox>(w.get(), "cbReader");
        QCOMPARE(items(controller), (QStringList{"-= Всички =-", "10.0.0.7: Порта", "10.0.0.8: Склад"}));
        QCOMPARE(items(reader), QStringList{"-= Всички =-"});
        QVERIFY(!reader->isEnabled());
        controller->setCurrentIndex(1);
        QCOMPARE(items(reader), (QStringList{"-= Всички =-", "Четец 1: Вход А", "Четец 2: Изход А"}));
        QVERIFY(reader->isEnabled());
        QCOMPARE(reader->currentIndex(), 0);
        reader->setCurrentIndex(2);
        controller->setCurrentIndex(2); // another controller: back to the first item
        QCOMPARE(reader->currentIndex(), 0);
        QCOMPARE(reader->count(), 3);
        controller->setCurrentIndex(0);
        QCOMPARE(reader->count(), 1);
        QVERIFY(!reader->isEnabled());
    }

    // Combo index 0 sends 0 and index 1 is controller 7; the reader index is sent as READER. First
    // entry sends DIRECTION 1 and last exit sends 0. proposePeriod(2026-03-01) gives February,
    // 01.02-28.02.
    void request_data()
    {
        QTest::addColumn<int>("controller");
        QTest::addColumn<int>("reader");
        QTest::addColumn<bool>("lastExit");
        QTest::addColumn<QString>("expected");
        QTest::newRow("all, first entry")
            << 0 << 0 << false
            << R"({"ID_CONTROLLER":0,"ID_DEPARTMENT":0,"ID_JOB_POSITION":4,"READER":0,"DATE_FROM":"01.02.2026",)"
               R"("DATE_TO":"28.02.2026","TIME_FROM":"08:00:00","TIME_TO":"08:30:00","DIRECTION":1})";
        QTest::newRow("reader 2 of controller 7, last exit")
            << 1 << 2 << true
            << R"({"ID_CONTROLLER":7,"ID_DEPARTMENT":0,"ID_JOB_POSITION":4,"READER":2,"DATE_FROM":"01.02.2026",)"
               R"("DATE_TO":"28.02.2026","TIME_FROM":"08:00:00","TIME_TO":"08:30:00","DIRECTION":0})";
    }
    void request()
    {
        QFETCH(int, controller);
        QFETCH(int, reader);
        QFETCH(bool, lastExit);
        QFETCH(QString, expected);
        auto w = openWindow();
        w->proposePeriod(QDate(2026, 3, 1));
        QCOMPARE(child<QTimeEdit>(w.get(), "tpFrom")->time(), QTime(8, 0));
        QCOMPARE(child<QTimeEdit>(w.get(), "tpTo")->time(), QTime(8, 30));
        QVERIFY(child<QRadioButton>(w.get(), "rbFirstEntry")->isChecked());
        child<QComboBox>(w.get(), "cbController")->setCurrentIndex(controller);
        child<QComboBox>(w.get(), "cbReader")->setCurrentIndex(reader);
        child<QComboBox>(w.get(), "cbJobPosition")->setCurrentIndex(1);
        if (lastExit)
            child<QRadioButton>(w.get(), "rbLastExit")->setChecked(true);
        runQuery(*w);
        const int i = lastRequest(QStringLiteral("report_user_late_early"));
        // Every report request carries EXE 48 beside the QRY text.
        QCOMPARE(m_server->requestObject(i).value("EXE").toInt(), 48);
        QCOMPARE(m_server->requestObject(i).value("QRY").toString(), expected);
    }

    // Reader 3 named from the controller; an unknown controller gives "-" twice.
    void gridAndReport()
    {
        // proposePeriod(2026-03-10) gives 01.03.2026-31.03.2026, which the report's period line
        // repeats.
        auto w = openWindow();
        w->proposePeriod(QDate(2026, 3, 10));
        child<QComboBox>(w.get(), "cbController")->setCurrentIndex(1);
        child<QComboBox>(w.get(), "cbReader")->setCurrentIndex(1);
        runQuery(*w);
        // Names are joined with spaces and followed by MANDATORY_INFO in brackets. The reader text
        // comes from the row's RFID_READER (3), not from the reader selected in the box (1).
        // Direction 1 is shown as "Вход".
        QCOMPARE(w->model()->row(0).cells, (QStringList{"1", "Иван Петров Колев(ivan)", "Цех", "02.03.2026 08:14:00",
                                                        "Порта", "Четец 3: Вход Б", "Вход"}));
        // The missing SUR_NAME becomes "-". Controller 99 is unknown, so both its controller and
        // reader cells are "-". Direction 0 is shown as "Изход".
        QCOMPARE(w->model()->row(1).cells, (QStringList{"2", "Мария - Илиева(maria)", "Склад", "03.03.2026 17:20:05",
                                                        "-", "-", "Изход"}));
        QVERIFY(child<QTableView>(w.get(), "Grid")->isColumnHidden(6));

        // The report names what was asked, not what the boxes say now.
        child<QRadioButton>(w.get(), "rbLastExit")->setChecked(true);
        child<QComboBox>(w.get(), "cbJobPosition")->setCurrentIndex(1);
        // The radio button and job position were changed after the query, yet the period line
        // still says first entry, so the definition follows the query that was run.
        const Report::Definition def = w->reportDefinition();
        QCOMPARE(def.title, QStringLiteral("Регистрация в периода"));
        QCOMPARE(def.orientation, Report::Orientation::Portrait);
        QCOMPARE(def.periodLines,
                 (QStringList{"За период: 01.03.2026-31.03.2026 при часови интервал 08:00:00-08:30:00 "
                              "(Справка първо влизане)",
                              "Контролер: 10.0.0.7: Порта;  Четец: Четец 1: Вход А"}));
        QStringList captions;
        int width = 0;
        for (const Report::Column& c : def.columns) {
            captions << c.caption;
            width += c.width;
        }
        // The report drops the reader and direction columns that the grid has.
        QCOMPARE(captions, (QStringList{"№", "Служител", "Отдел", "Дата и час", "Контролер"}));
        QVERIFY(width <= 718); // fits a portrait page
        // Row 1 is the unknown controller's row; asked with these arguments, the cell text is "-".
        QCOMPARE(def.cellText(def.model->index(1, 0), 2, 4), QStringLiteral("-"));
    }

    // Only an error rule is left for the report request, so the query must end in one error box
    // and leave the query action usable.
    void refusedQuery()
    {
        auto w = openWindow();
        m_server->clearRules();
        m_server->on(QStringLiteral("report_user_late_early"), {FakeServer::Reply::error(5)});
        runQuery(*w);
        QCOMPARE(MessageBox::history().size(), 1);
        QCOMPARE(MessageBox::history().first().kind, MessageBox::Kind::Error);
        QVERIFY(w->queryAction()->isEnabled());
    }
};

QTEST_MAIN(tst_frmQueryhourEntrance)
#include "tst_frmQueryhourEntrance.moc"
