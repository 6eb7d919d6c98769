// The employee status window against the fake server: a week laid over with
// weekends left out and saved as exactly its five days (audit code 7), only
// changed days sent, the save's failures keeping the changes, the year rule,
// the unsaved-changes question, and loads: quick steps load only the last
// employee, and an answer for another employee is never shown.
#include "app/DM.h"
#include "link/ClientThread.h"
#include "link/Dispatch.h"
#include "model/Absence.h"
#include "model/UserList.h"
#include "platform/Dialogs.h"
#include "platform/ResStrings.h"
#include "support/FakeServer.h"
#include "ui/worktime/AbsenceDayModel.h"
#include "ui/worktime/frmUserWorktimeStats.h"
#include "wire/JsonValue.h"

#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {

// Served as the get_absent_list reply in every test; the tests pick entries by ID through the
// cbStatus data, and captions such as "Болничен (Б )" are built from STATUS_LONG and STATUS_SHORT.
const QList<QByteArray> kReasons{
    R"({"ID":1,"STATUS_SHORT":"О","STATUS_LONG":"Платен отпуск"})",
    R"({"ID":3,"STATUS_SHORT":"Б","STATUS_LONG":"Болничен"})",
    R"({"ID":8,"STATUS_SHORT":"НП","STATUS_LONG":"Неплатен отпуск"})",
};

// Builds one compact user record with ENABLED 1, using the same name for FIRST_NAME and
// MANDATORY_INFO.
QByteArray user(qint64 id, const QString& name)
{
    return QJsonDocument(QJsonObject{{"ID", id}, {"FIRST_NAME", name}, {"MANDATORY_INFO", name}, {"ENABLED", 1}})
        .toJson(QJsonDocument::Compact);
}

// The two body elements of get_absent_list_user.
QList<QByteArray> absences(qint64 user, const QList<std::pair<QDate, int>>& days)
{
    // Each day becomes one record with its date in dd.MM.yyyy, the given reason ID and a fixed
    // STR_REASON, so the window's own caption is what the tests see.
    QJsonArray a;
    for (const auto& [d, id] : days)
        a.append(QJsonObject{{"DATE", d.toString("dd.MM.yyyy")}, {"ID_REASON", id}, {"STR_REASON", "сървър"}});
    // The first element names the employee the answer belongs to;
    // answerForAnotherEmployeeIsDropped relies on this to build answers that name someone other
    // than the selected employee.
    return {QJsonDocument(QJsonObject{{"ID_USER", user}}).toJson(QJsonDocument::Compact),
            QJsonDocument(a).toJson(QJsonDocument::Compact)};
}

// Reads the real clock, so the expected query dates and the day count move with the run date;
// acceptedYear passes a fixed year instead.
int thisYear()
{
    return QDate::currentDate().year();
}

// The first Monday of March this year.
QDate marchMonday()
{
    // Steps forward from 1 March until dayOfWeek is 1 (Qt's Monday), so the result lies in 1–7
    // March. The Sunday before it and the following Sunday therefore stay inside the current year.
    QDate d(thisYear(), 3, 1);
    while (d.dayOfWeek() != 1)
        d = d.addDays(1);
    return d;
}

// Same dd.MM.yyyy form the wire dates use, so expected JSON can be built from it.
QString day(const QDate& d)
{
    return d.toString("dd.MM.yyyy");
}

} // namespace

// init() gives each test slot a fresh temporary directory, fake server and data module, and
// cleanup() releases them again, so no slot sees another's requests or lists.
class tst_frmUserWorktimeStats : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Every expectation about sent queries reads this server's request log.
    std::unique_ptr<FakeServer> m_server;
    std::unique_ptr<TDM> m_dm;

    // On a miss it warns with the widget name and returns null, so a renamed widget shows up in
    // the log before the caller uses the pointer.
    template <class T>
    static T* child(QWidget* w, const char* name)
    {
        T* c = w->findChild<T*>(QString::fromLatin1(name));
        if (!c)
            qWarning("no child %s", name);
        return c;
    }
    // Walks the whole request log in arrival order and keeps the QRY of each request whose uid
    // matches exactly, so get_absent_list does not also count get_absent_list_user. Counts include
    // every request since init, opening loads included.
    QStringList queriesOf(const QString& uid) const
    {
        QStringList out;
        for (int i = 0; i < m_server->requestCount(); ++i)
            if (m_server->requestUid(i) == uid)
                out << m_server->requestObject(i).value("QRY").toString();
        return out;
    }
    // Polls with the default QTRY timeout until the window reports a finished load and no request
    // in flight.
    static void waitLoaded(TfrmUserWorktimeStats& w) { QTRY_VERIFY(w.loaded() && !w.waiting()); }
    // Reads count consecutive day rows starting at the row of from; for example, from the Sunday
    // before marchMonday with count 8 it covers that Sunday through the next Sunday.
    static QList<qint32> reasons(const TfrmUserWorktimeStats& w, const QDate& from, int count)
    {
        QList<qint32> out;
        const int first = w.dayModel()->rowOf(from);
        for (int r = first; r < first + count; ++r)
            out << w.dayModel()->days().at(r).reason;
        return out;
    }
    // "Приложи" with the status of that ID over from..to.
    static void apply(TfrmUserWorktimeStats& w, const QDate& from, const QDate& to, int id, bool skipWeekend)
    {
        // All inputs are set before btnApplyClick is called, because the apply reads them at that
        // moment. The status is chosen by its item data, which is the reason ID.
        child<QDateEdit>(&w, "dtpFrom")->setDate(from);
        child<QDateEdit>(&w, "dtpTo")->setDate(to);
        auto* status = child<QComboBox>(&w, "cbStatus");
        status->setCurrentIndex(status->findData(id));
        child<QCheckBox>(&w, "cbExcludeWeekend")->setChecked(skipWeekend);
        // Called directly instead of clicking the button, so no event processing is needed before
        // the results are checked.
        w.btnApplyClick();
    }
    // Returned rather than clicked here, so the tests can check whether it is enabled before
    // clicking.
    static QPushButton* save(TfrmUserWorktimeStats& w) { return child<QPushButton>(&w, "btnSave"); }

private Q_SLOTS:
    // Runs once for the whole test case. A zero load delay lets a selection start loading without
    // waiting, and the replaced presenter shows nothing, while MessageBox::history still records
    // each box.
    void initTestCase()
    {
        RegisterRecordReaders();
        TfrmUserWorktimeStats::loadDelayMs = 0;
        MessageBox::setPresenter([](const MessageBox::Shown&) { return false; });
    }
    // The order matters: DM and the user list must be in place before a window is built, and the
    // client thread connects to the fake server created just before it.
    void init()
    {
        MessageBox::clearHistory();
        m_dir = std::make_unique<QTemporaryDir>();
        m_server = std::make_unique<FakeServer>();
        m_dm = std::make_unique<TDM>(m_dir->path());
        DM = m_dm.get();
        // A string of 35 '1' characters sets every access right at indices 0 to 34.
        DM->LoggedUser.AccessLevel = QString(35, QLatin1Char('1'));
        UserList().clear();
        // Listed by name: Ана (9), Боян (7), Вера (8).
        for (const QByteArray& u : {user(7, "Боян"), user(8, "Вера"), user(9, "Ана")})
            UserList().append(std::make_unique<TUser>(JsonDocument::parse(u).root()));
        // Connects the client link to this test's fake server. Every window in the slot talks
        // through this global.
        ClientThread = new TClientThread(m_server->address(), m_server->port());
        // The reason list is answered in every test; each test adds its own get_absent_list_user
        // rules.
        m_server->on("get_absent_list", {FakeServer::Reply::answer(kReasons)});
    }
    // The link is deleted before the server and data module are released, and the global lists are
    // emptied so the next slot starts with no users, reasons or loaded result.
    void cleanup()
    {
        delete ClientThread;
        ClientThread = nullptr;
        DM = nullptr;
        UserList().clear();
        AbsentReasonList().clear();
        AbsentUserResult().reset();
        m_dm.reset();
        m_server.reset();
        m_dir.reset();
    }

    // A week laid over with weekends left out changes five days; the save
    // sends exactly those five with audit code 7, and after the server's
    // confirmation only a day changed since is sent.
    void weekAppliedAndSaved()
    {
        // Monday to Sunday of the first full March week.
        const QDate monday = marchMonday(), sunday = monday.addDays(6);
        // The server already holds reason 3 two weeks later and reason 8 on the Sunday before, so
        // the apply below starts from a day that is not empty.
        m_server->on("get_absent_list_user",
                     {FakeServer::Reply::answer(absences(9, {{monday.addDays(14), 3}, {monday.addDays(-1), 8}}))});
        // An empty success answer counts as the server's confirmation of a save.
        m_server->on("dummyexecsql", {FakeServer::Reply::answer()});
        TfrmUserWorktimeStats w;
        // Attached before the load finishes, so the row changes made while the year is filled are
        // checked against the model rules.
        QAbstractItemModelTester tester(w.dayModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        waitLoaded(w);
        // Row 0 is Ана (9), the first employee by name, and is loaded when the window opens.
        QCOMPARE(w.gridUser(), 9u);
        QCOMPARE(queriesOf("get_absent_list_user"),
                 QStringList(QStringLiteral(R"({"ID_USER":9,"DATE_FROM":"01.01.%1","DATE_TO":"31.12.%1"})")
                                 .arg(thisYear())));
        // One row per day of the year: 365, or 366 in a leap year.
        QCOMPARE(w.dayModel()->rowCount(), QDate(thisYear(), 1, 1).daysInYear());
        // A known reason shows its caption, as the drop-down offers it.
        const int row = w.dayModel()->rowOf(monday.addDays(14));
        QCOMPARE(w.dayModel()->index(row, 1).data().toString(), QStringLiteral("Болничен (Б )"));
        QCOMPARE(w.dayModel()->index(row, 0).data().toString(), day(monday.addDays(14)) + " - понеделник");
        // Nothing is changed yet, so save stays disabled.
        QVERIFY(!save(w)->isEnabled());

        // Applies status 1 from that Sunday to the next Sunday with weekends skipped.
        apply(w, monday.addDays(-1), sunday, 1, true);
        // Trace: the first Sunday keeps the server's 8 because it is a weekend, Monday to Friday
        // become 1, and Saturday and Sunday stay 0. That gives five changed days.
        QCOMPARE(reasons(w, monday.addDays(-1), 8), QList<qint32>({8, 1, 1, 1, 1, 1, 0, 0}));
        QCOMPARE(w.dayModel()->changes().size(), 5);
        QVERIFY(save(w)->isEnabled());
        save(w)->click();
        // QTRY waits until the save request has reached the fake server.
        QTRY_COMPARE(queriesOf("dummyexecsql").size(), 1);
        // The expected body lists the five days in date order inside one request, followed by
        // LOG_FUNC 7.
        QString expected = QStringLiteral(R"({"ID_USER":9,"SCHEDULE_USER_STATUS":[)");
        for (int d = 0; d < 5; ++d)
            expected += QStringLiteral(R"(%1{"ID_USER":9,"DATE":"%2","ID_STATUS":1})")
                            .arg(d == 0 ? "" : ",", day(monday.addDays(d)));
        expected += QStringLiteral(R"(],"LOG_FUNC":7})");
        QCOMPARE(queriesOf("dummyexecsql")[0], expected);
        // waiting clears only once the confirmation has been handled, so the box and the pending
        // state are checked after it.
        QTRY_VERIFY(!w.waiting());
        QCOMPARE(MessageBox::history().size(), 1);
        QCOMPARE(MessageBox::history()[0].caption, ResStr(Rs::CaptionInformation));
        QCOMPARE(MessageBox::history()[0].text, QStringLiteral("Промените записани успешно"));
        // After confirmation the changes are treated as saved, and save is disabled again.
        QVERIFY(!w.hasPendingChanges());
        QVERIFY(!save(w)->isEnabled());

        // One day changed and another changed and put back: one status is sent.
        auto* model = w.dayModel();
        // Tuesday changes from 1 to 8. Wednesday goes from 1 to 3 and back to 1, which matches its
        // saved value again, so only Tuesday is sent.
        QVERIFY(model->setData(model->index(model->rowOf(monday.addDays(1)), 1), 8, Qt::EditRole));
        QVERIFY(model->setData(model->index(model->rowOf(monday.addDays(2)), 1), 3, Qt::EditRole));
        QVERIFY(model->setData(model->index(model->rowOf(monday.addDays(2)), 1), 1, Qt::EditRole));
        QCOMPARE(model->index(model->rowOf(monday.addDays(1)), 1).data().toString(),
                 QStringLiteral("Неплатен отпуск (НП )"));
        save(w)->click();
        QTRY_COMPARE(queriesOf("dummyexecsql").size(), 2);
        // The second save sends only the day changed since the first save was confirmed.
        QCOMPARE(queriesOf("dummyexecsql")[1],
                 QStringLiteral(R"({"ID_USER":9,"SCHEDULE_USER_STATUS":[{"ID_USER":9,"DATE":"%1","ID_STATUS":8}],)"
                                R"("LOG_FUNC":7})")
                     .arg(day(monday.addDays(1))));
    }

    // Removing a reason sends status 0 for that day.
    void clearedDaySendsZero()
    {
        // The server holds reason 3 on this Monday only.
        const QDate monday = marchMonday();
        m_server->on("get_absent_list_user", {FakeServer::Reply::answer(absences(9, {{monday, 3}}))});
        m_server->on("dummyexecsql", {FakeServer::Reply::answer()});
        TfrmUserWorktimeStats w;
        waitLoaded(w);
        // Applies ID 0 to Monday and Tuesday with weekends included. Tuesday is already 0, so only
        // Monday changes and a single status 0 is sent.
        apply(w, monday, monday.addDays(1), 0, false);
        save(w)->click();
        QTRY_COMPARE(queriesOf("dummyexecsql").size(), 1);
        QCOMPARE(queriesOf("dummyexecsql")[0],
                 QStringLiteral(R"({"ID_USER":9,"SCHEDULE_USER_STATUS":[{"ID_USER":9,"DATE":"%1","ID_STATUS":0}],)"
                                R"("LOG_FUNC":7})")
                     .arg(day(monday)));
    }

    // A save that is not confirmed keeps its days changed and says so.
    void unconfirmedSaveKeepsChanges_data()
    {
        // "link lost" drops the connection and expects the unconfirmed-save text. "refused"
        // answers with error 5 and checks only the caption, since its text is empty here.
        QTest::addColumn<bool>("dropLink");
        QTest::addColumn<QString>("text");
        QTest::newRow("link lost") << true << ResStr(Rs::AbsSaveUnconfirmed);
        QTest::newRow("refused") << false << QString();
    }
    void unconfirmedSaveKeepsChanges()
    {
        QFETCH(bool, dropLink);
        QFETCH(QString, text);
        m_server->on("get_absent_list_user", {FakeServer::Reply::answer(absences(9, {}))});
        // The rule decides how the save request fails: the link is dropped, or an error reply is
        // returned.
        m_server->on("dummyexecsql", {dropLink ? FakeServer::Reply::drop() : FakeServer::Reply::error(5)});
        TfrmUserWorktimeStats w;
        waitLoaded(w);
        apply(w, marchMonday(), marchMonday(), 8, false);
        save(w)->click();
        // Exactly one box, the error, is shown, and no success box.
        QTRY_COMPARE(MessageBox::history().size(), 1);
        QCOMPARE(MessageBox::history()[0].caption, ResStr(Rs::CaptionError));
        if (!text.isEmpty())
            QCOMPARE(MessageBox::history()[0].text, text);
        // The unsent day stays pending, so the same change can be saved again.
        QVERIFY(w.hasPendingChanges());
        QCOMPARE(w.dayModel()->changes().size(), 1);
        // QTRY is used because save becomes enabled again once the failed request is handled, and
        // the employee list is not locked after it.
        QTRY_VERIFY(save(w)->isEnabled());
        QVERIFY(child<QListWidget>(&w, "lbUsers")->isEnabled());
    }

    // Years up to five away from the current one are accepted. From six away the current year
    // replaces the typed one: 2032 and 2020 both become 2026.
    void acceptedYear_data()
    {
        QTest::addColumn<int>("typed");
        QTest::addColumn<int>("accepted");
        QTest::newRow("current") << 2026 << 2026;
        QTest::newRow("plus 5") << 2031 << 2031;
        QTest::newRow("minus 5") << 2021 << 2021;
        QTest::newRow("plus 6") << 2032 << 2026;
        QTest::newRow("minus 6") << 2020 << 2026;
    }
    void acceptedYear()
    {
        QFETCH(int, typed);
        QFETCH(int, accepted);
        // The current year is passed in as an argument, so these rows do not depend on the clock.
        QCOMPARE(TfrmUserWorktimeStats::AcceptedYear(typed, 2026), accepted);
    }

    // In the window: current + 6 is replaced and asks nothing; another year
    // rebuilds the days and loads that year.
    void yearBox()
    {
        m_server->on("get_absent_list_user", {FakeServer::Reply::answer(absences(9, {}))});
        TfrmUserWorktimeStats w;
        waitLoaded(w);
        auto* year = child<QSpinBox>(&w, "seYear");
        // Current year + 6 is out of range. The box is set back to the current year, the window's
        // year does not change, and get_absent_list is not asked again (the count stays 1).
        year->setValue(thisYear() + 6);
        QCOMPARE(year->value(), thisYear());
        QCOMPARE(w.year(), thisYear());
        QCOMPARE(queriesOf("get_absent_list").size(), 1);
        // An accepted other year reloads the reasons and the employee's year, rebuilds the rows
        // from 1 January, and limits the date edits to that year.
        year->setValue(thisYear() - 1);
        waitLoaded(w);
        QCOMPARE(w.year(), thisYear() - 1);
        QCOMPARE(w.dayModel()->days().first().date, QDate(thisYear() - 1, 1, 1));
        QCOMPARE(queriesOf("get_absent_list").size(), 2);
        QCOMPARE(queriesOf("get_absent_list_user").last(),
                 QStringLiteral(R"({"ID_USER":9,"DATE_FROM":"01.01.%1","DATE_TO":"31.12.%1"})").arg(thisYear() - 1));
        QCOMPARE(child<QDateEdit>(&w, "dtpFrom")->date(), QDate(thisYear() - 1, 1, 1));
        QCOMPARE(child<QDateEdit>(&w, "dtpTo")->maximumDate(), QDate(thisYear() - 1, 12, 31));
    }

    // Another employee (or closing) with unsaved changes asks: Yes stays
    // with them, No goes on without them.
    void unsavedChangesAsk()
    {
        // Both rules are registered with true, and the two answers serve, in turn, the opening
        // load for 9 and the later load for 7.
        m_server->on("get_absent_list_user", {FakeServer::Reply::answer(absences(9, {}))}, true);
        m_server->on("get_absent_list_user", {FakeServer::Reply::answer(absences(7, {}))}, true);
        TfrmUserWorktimeStats w;
        // Shown so that reject() has a visible state to keep or end.
        w.show();
        waitLoaded(w);
        auto* list = child<QListWidget>(&w, "lbUsers");
        // Leaves one pending change for Ана before switching is tried.
        apply(w, marchMonday(), marchMonday(), 3, false);

        // Yes keeps the changes: the selection goes back to row 0, and the grid still belongs to
        // 9.
        MessageBox::setNextAnswer(true);
        list->setCurrentRow(1);
        QCOMPARE(MessageBox::history().size(), 1);
        QCOMPARE(MessageBox::history()[0].caption, ResStr(Rs::CaptionWarning));
        QCOMPARE(MessageBox::history()[0].text, ResStr(Rs::AbsUnsavedAsk));
        QCOMPARE(list->currentRow(), 0);
        QCOMPARE(w.gridUser(), 9u);
        QVERIFY(w.hasPendingChanges());

        // Yes to the close question also keeps the window open.
        MessageBox::setNextAnswer(true);
        w.reject();
        QVERIFY(w.isVisible());

        // No drops the changes, moves to Боян (7) at row 1, disables save and loads his year.
        MessageBox::setNextAnswer(false);
        list->setCurrentRow(1);
        QCOMPARE(w.gridUser(), 7u);
        QVERIFY(!w.hasPendingChanges());
        QVERIFY(!save(w)->isEnabled());
        waitLoaded(w);
        QCOMPARE(queriesOf("get_absent_list_user").size(), 2);
        w.reject();
        QVERIFY(!w.isVisible());
        // Three questions in all: the first switch, the first reject and the second switch. The
        // last reject has no pending changes and so does not ask.
        QCOMPARE(MessageBox::history().size(), 3);
    }

    // Quick steps through the list load only the last employee.
    void quickStepsLoadTheLast()
    {
        // One rule, not limited with true, answers every load with employee 8 and reason 1 on the
        // March Monday.
        m_server->on("get_absent_list_user", {FakeServer::Reply::answer(absences(8, {{marchMonday(), 1}}))});
        TfrmUserWorktimeStats w;
        // The opening load of the first employee must be out before the quick steps, so that the
        // count below starts at 1.
        QTRY_VERIFY(w.reasonsLoaded());
        QTRY_COMPARE(queriesOf("get_absent_list_user").size(), 1); // the first employee, at opening
        auto* list = child<QListWidget>(&w, "lbUsers");
        // Rows 1 and 2 are selected back to back. Only row 2, Вера (8), is requested, and until
        // her answer arrives the window is not loaded and save stays disabled.
        list->setCurrentRow(1);
        list->setCurrentRow(2);
        QVERIFY(!w.loaded());
        QVERIFY(!save(w)->isEnabled());
        waitLoaded(w);
        const QStringList asked = queriesOf("get_absent_list_user");
        QCOMPARE(asked.size(), 2);
        // The second and last request is for 8, and since the answer names 8, its reason is shown.
        QVERIFY(asked[1].startsWith(QStringLiteral(R"({"ID_USER":8,)")));
        QCOMPARE(reasons(w, marchMonday(), 1), QList<qint32>({1}));
    }

    // An answer for an employee no longer selected is dropped: a slow answer
    // overtaken by another selection, and an answer naming someone else.
    void answerForAnotherEmployeeIsDropped()
    {
        const QDate monday = marchMonday();
        // The true flag keeps this rule to the opening load of Ана (9).
        m_server->on("get_absent_list_user", {FakeServer::Reply::answer(absences(9, {}))}, true);
        TfrmUserWorktimeStats w;
        waitLoaded(w);
        // The log is cleared so the counts below cover only the three selections.
        m_server->clearRequests();
        // A complete answer for 7 is framed with the window's handle and delivered piecewise by
        // inPieces, so it is still arriving when the next selection is made.
        const QByteArray slow = FakeServer::answerFrame("get_absent_list_user", absences(7, {{monday, 3}}), w.handle());
        m_server->on("get_absent_list_user", {FakeServer::Reply::inPieces(slow, 6)}, true);
        // Both of these answers name 9: the first one comes for Вера (8) and is dropped, and the
        // second comes for Ана at row 0 and is shown.
        m_server->on("get_absent_list_user", {FakeServer::Reply::answer(absences(9, {{monday, 1}}))}, true);
        m_server->on("get_absent_list_user", {FakeServer::Reply::answer(absences(9, {{monday, 8}}))}, true);
        auto* list = child<QListWidget>(&w, "lbUsers");
        list->setCurrentRow(1); // Боян (7), answered slowly
        QTRY_COMPARE(queriesOf("get_absent_list_user").size(), 1);
        list->setCurrentRow(2); // Вера (8), but the server names 9
        QTRY_COMPARE(queriesOf("get_absent_list_user").size(), 2);
        QTRY_VERIFY(!w.waiting());
        // The grid now belongs to 8 but holds no data: the day keeps 0 and save is disabled.
        QCOMPARE(w.gridUser(), 8u);
        QVERIFY(!w.loaded());
        QCOMPARE(reasons(w, monday, 1), QList<qint32>({0}));
        QVERIFY(!save(w)->isEnabled());
        // The right answer is shown.
        list->setCurrentRow(0);
        waitLoaded(w);
        QCOMPARE(reasons(w, monday, 1), QList<qint32>({8}));
    }
};

// Builds the application and runs each private slot with init and cleanup around it. The moc
// include is needed because the Q_OBJECT class is in this .cpp.
QTEST_MAIN(tst_frmUserWorktimeStats)
#include "tst_frmUserWorktimeStats.moc"
