// The employee-access window against the fake server: the request, the
// reader columns made to mean the same reader in every row, editing access by
// ticks (declined, confirmed, refused) and the report built from the grid.
#include "app/DM.h"
#include "link/ClientThread.h"
#include "link/Dispatch.h"
#include "model/Controller.h"
#include "platform/Dialogs.h"
#include "platform/ResStrings.h"
#include "support/FakeServer.h"
#include "ui/reports/frmQueryUserAccess.h"
#include "wire/JsonValue.h"

#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

// One reader as userRecord writes it into a user's record; the list's order gives the reader's
// place n, counted from 1, in the keys C<n>, R<n>, T<n> and K<n>.
struct Reader {
    // Written as a JSON key whose value is the allowed flag as the string "1" or "0";
    // gridFromAnswer expects these names as the column headers after the five fixed ones.
    const char* name;
    // Goes out as C<n>; defaultAnswer puts 0 here for a controller the user has no access to.
    qint64 controller;
    // The reader's number on its controller, written as R<n>; within each controller the tests use
    // 1 and 2.
    int number;
    bool allowed;
    // Written as K<n>; each user in these tests has one card for all readers, and toggleReader2
    // expects it back as both CARDOLD and CARDNEW.
    qint64 card;
};

// A user of the answer: five leading pairs, then five pairs per reader.
QByteArray userRecord(int id, const char* screen, const QList<Reader>& readers)
{
    // Only the ID and the screen name vary between users; the three name fields are fixed text.
    // The object is left open here and closed at the end, so readers can be appended as further
    // pairs.
    QByteArray out = QStringLiteral(R"({"ID_USER":%1,"SCREEN_NAME":"%2","FIRST_NAME":"Иван","SUR_NAME":"Петров",)"
                                    R"("LAST_NAME":"Колев")")
                         .arg(id)
                         .arg(QString::fromUtf8(screen))
                         .toUtf8();
    // n numbers the readers from 1, so the first reader's keys are C1, R1, T1 and K1.
    int n = 0;
    for (const Reader& r : readers) {
        ++n;
        // QString::arg fills the lowest placeholder left, so %1 is the name, %2 the flag, %3 (both
        // places) n, %4 the controller, %5 the number and %6 the card. For example, {"Вход 2", 7,
        // 2, false, 111} as second reader gives ,"Вход 2":"0","C2":7,"R2":2,"T2":3,"K2":111. The
        // fixed 3 in T<n> is the TIMEZONE that toggleReader2 expects in the card operation.
        out += QStringLiteral(R"(,"%1":"%2","C%3":%4,"R%3":%5,"T%3":3,"K%3":%6)")
                   .arg(QString::fromUtf8(r.name))
                   .arg(r.allowed ? 1 : 0)
                   .arg(n)
                   .arg(r.controller)
                   .arg(r.number)
                   .arg(r.card)
                   .toUtf8();
    }
    // With an empty reader list the record has just the five leading pairs.
    return out + '}';
}

// Searches every descendant of w for an object of type T with that object name; on no match it
// only logs a warning and returns nullptr, so the caller gets no test failure from the lookup
// itself.
template <class T>
T* child(QWidget* w, const char* name)
{
    T* c = w->findChild<T*>(QLatin1String(name));
    if (!c)
        qWarning("no child %s", name);
    return c;
}

} // namespace

// Each test gets its own temporary folder, fake server, TDM and client thread from init, and
// cleanup removes them, so no rule, request count or message box carries over from one test to the
// next.
class tst_frmQueryUserAccess : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Records every request the window sends; the helpers below read those records by UID, and its
    // rules decide each answer.
    std::unique_ptr<FakeServer> m_server;
    // Owns the object that the global DM points to during a test; cleanup sets DM to null before
    // this is reset.
    std::unique_ptr<TDM> m_dm;

    // Counts over all requests recorded since init, the window's start-up requests included, so
    // callers compare against a count taken earlier or an exact total.
    int requestsOf(const QString& uid) const
    {
        int n = 0;
        for (int i = 0; i < m_server->requestCount(); ++i)
            n += m_server->requestUid(i) == uid;
        return n;
    }
    // Scans from the newest request back, so it gives the index of the latest request with that
    // UID, or -1 when there is none.
    int lastRequest(const QString& uid) const
    {
        for (int i = m_server->requestCount() - 1; i >= 0; --i)
            if (m_server->requestUid(i) == uid)
                return i;
        return -1;
    }
    // The QRY field of a request holds JSON as a string, so it is parsed a second time to get an
    // object whose fields can be compared one by one.
    QJsonObject lastQuery(const QString& uid) const
    {
        const int i = lastRequest(uid);
        return QJsonDocument::fromJson(m_server->requestObject(i).value("QRY").toString().toUtf8()).object();
    }
    // The window has no parent, so the returned unique_ptr owns it. It waits with qWaitFor's
    // default timeout until waiting() is false, that is until the start-up requests are answered.
    // On a timeout it only warns and still returns the window.
    std::unique_ptr<TfrmQueryUserAccess> openWindow()
    {
        auto w = std::make_unique<TfrmQueryUserAccess>(nullptr);
        w->show();
        if (!QTest::qWaitFor([&] { return !w->waiting(); }))
            qWarning("the start-up requests were not answered");
        return w;
    }
    // Runs the query and waits until its answer is shown.
    void runQuery(TfrmQueryUserAccess& w)
    {
        // The count is taken first so the wait below succeeds only on a new query request and not
        // on one already recorded.
        const int before = requestsOf(QStringLiteral("report_user_access"));
        w.acQueryExecute();
        // The first wait shows the request was sent. The second shows its answer was handled, so
        // the grid can be read as soon as runQuery returns.
        QVERIFY(QTest::qWaitFor([&] { return requestsOf(QStringLiteral("report_user_access")) > before; }));
        QVERIFY(QTest::qWaitFor([&] { return !w.queryRunning(); }));
    }

    // These are the answers to the start-up lists; init, answerQueryWith and tests that replace
    // the rules all call this so the window can finish opening. The department list comes as a
    // JSON array inside a string.
    void startRules()
    {
        m_server->on(QStringLiteral("getdepartmentstream"), {FakeServer::Reply::answer({R"({"DEPARTMENTS":"[]"})"})});
        m_server->on(QStringLiteral("job_position_list"),
                     {FakeServer::Reply::answer({R"({"ID_JOB_POSITION":4,"DESCRIPTION":"Охрана"})"})});
        // The holder's cards: a subscription on controller 7.
        m_server->on(QStringLiteral("getcardlist"),
                     {FakeServer::Reply::answer({R"({"ID_CONTROLLER":7,"CARD":111,"ABONAMENT":1,"ABONAMENT2":0})"})});
        // Controllers 7 and 8 are the IDs used in the query answers, so the grid's readers and the
        // controller combo refer to the same two. With the combo's first item, the combo holds
        // three items.
        m_server->on(QStringLiteral("controllerlist"),
                     {FakeServer::Reply::answer({R"({"ID":7,"IP":"10.0.0.7","DESCRIPTION":"Вход"})",
                                                 R"({"ID":8,"IP":"10.0.0.8","DESCRIPTION":"Склад"})"})});
    }
    // The query's answer instead of the default one.
    void answerQueryWith(const QList<FakeServer::Reply>& replies)
    {
        // Clearing drops every rule, the default report answer from init included, so the start-up
        // rules are set again before the new query answer.
        m_server->clearRules();
        startRules();
        m_server->on(QStringLiteral("report_user_access"), replies);
    }
    // Both users have the same four readers in the same order. The missing controller sits in a
    // different column for each user: column 3 for user 1 and column 4 for user 2. Each gap can
    // therefore be filled from the other row, where that column has 8, which gridFromAnswer
    // checks.
    void defaultAnswer()
    {
        // User 2 has no access to controller 8: the server gives 0 as its controller there.
        m_server->on(QStringLiteral("report_user_access"),
                     {FakeServer::Reply::answer(
                         {userRecord(1, "ivan", {{"Вход 1", 7, 1, true, 111}, {"Вход 2", 7, 2, false, 111},
                                                 {"Склад 1", 0, 1, false, 111}, {"Склад 2", 8, 2, true, 111}}),
                          userRecord(2, "maria", {{"Вход 1", 7, 1, false, 222}, {"Вход 2", 7, 2, true, 222},
                                                  {"Склад 1", 8, 1, true, 222}, {"Склад 2", 0, 2, false, 222}})})});
    }

private Q_SLOTS:
    // Runs once before the first test, not before each one.
    void initTestCase() { RegisterRecordReaders(); }

    // Clearing the history lets each test count only its own message boxes. The server and its
    // rules exist before the TDM and client thread are made, so the window's first requests
    // already find their answers.
    void init()
    {
        MessageBox::clearHistory();
        m_dir = std::make_unique<QTemporaryDir>();
        m_server = std::make_unique<FakeServer>();
        startRules();
        defaultAnswer();
        m_dm = std::make_unique<TDM>(m_dir->path());
        DM = m_dm.get();
        DM->LoggedUser.ID = 3;
        // Thirty-five '1' characters turn every right on; noEditRight turns one of them off.
        DM->LoggedUser.AccessLevel = QString(35, QLatin1Char('1'));
        // Created with new and deleted by hand in cleanup; it connects to the port the fake server
        // listens on.
        ClientThread = new TClientThread(m_server->address(), m_server->port());
        DM->UpdateLinkStamp();
    }
    void cleanup()
    {
        // The client thread goes first, while the server it is connected to still exists, and the
        // TDM and folder go last.
        delete ClientThread;
        ClientThread = nullptr;
        DM = nullptr;
        m_dm.reset();
        m_server.reset();
        m_dir.reset();
        // The controller list outlives each test, so it is emptied here and the next window's
        // combo starts only from that test's server answer.
        ControllerList().clear();
    }

    // The filters as sent, the busy state while waiting, the start-up lists.
    void requestAndBusyState()
    {
        // Each start-up list is asked for exactly once when the window opens.
        auto w = openWindow();
        QCOMPARE(requestsOf(QStringLiteral("job_position_list")), 1);
        QCOMPARE(requestsOf(QStringLiteral("getdepartmentstream")), 1);
        auto* controllers = child<QComboBox>(w.get(), "cbController");
        // The first item plus controllers 7 and 8; each controller's text joins its description
        // and, in brackets, its IP.
        QCOMPARE(controllers->count(), 3);
        QCOMPARE(controllers->itemText(1), QStringLiteral("Вход (10.0.0.7)"));
        // Index 2 is controller 8 and job item 1 is position 4; the department is left at its
        // first item and goes out as 0.
        controllers->setCurrentIndex(2);
        child<QComboBox>(w.get(), "cbJobPosition")->setCurrentIndex(1);

        // With only an ack as reply, the query stays unanswered, which keeps the window in its
        // busy state for the checks below.
        answerQueryWith({FakeServer::Reply::ack()});
        QTest::keyClick(w.get(), Qt::Key_Q, Qt::ControlModifier);
        QVERIFY(QTest::qWaitFor([&] { return requestsOf(QStringLiteral("report_user_access")) == 1; }));
        const int i = lastRequest(QStringLiteral("report_user_access"));
        QCOMPARE(m_server->requestObject(i).value("EXE").toInt(), 116);
        // The whole QRY string is compared, so key order and spacing must match exactly.
        QCOMPARE(m_server->requestObject(i).value("QRY").toString(),
                 QStringLiteral(R"({"ID_DEPARTMENT":0,"ID_JOB_POSITION":4,"ID_CONTROLLER":8})"));
        QVERIFY(w->queryRunning());
        QVERIFY(!child<QPushButton>(w.get(), "btnQuery")->isEnabled());
        QVERIFY(ProgressNotice::isOpen());
        QCOMPARE(ProgressNotice::text(), QStringLiteral("Извличане на информация..."));
        // A second Ctrl+Q sends nothing while the first waits.
        w->acQueryExecute();
        // A fixed 50 ms gives a second request time to reach the server; the count staying 1 shows
        // none was sent.
        QTest::qWait(50);
        QCOMPARE(requestsOf(QStringLiteral("report_user_access")), 1);
    }

    // Each column means one reader in every row; ticks follow the allowed flags.
    void gridFromAnswer()
    {
        auto w = openWindow();
        // The tester watches every change the query makes to the model and fails the test on any
        // inconsistency, so it is attached before runQuery.
        QAbstractItemModelTester tester(w->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        runQuery(*w);
        QVERIFY(!ProgressNotice::isOpen());
        QVERIFY(child<QPushButton>(w.get(), "btnQuery")->isEnabled());
        TReportTableModel* m = w->model();
        QCOMPARE(m->rowCount(), 2);
        // Five fixed columns, then one per reader, named by the readers' keys in the order the
        // record lists them.
        QCOMPARE(m->headers(), (QStringList{"№", "Екранно име", "Име", "Презиме", "Фамилия", "Вход 1", "Вход 2",
                                            "Склад 1", "Склад 2"}));
        QCOMPARE(m->cell(1, 0), QStringLiteral("2"));
        QCOMPARE(m->cell(1, 1), QStringLiteral("maria"));
        // Row 0 is user 1: its first reader is allowed (checked) and its second is not. Row 1,
        // column 7 is user 2's first reader on controller 8, which is allowed.
        QCOMPARE(m->index(0, 5).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
        QCOMPARE(m->index(0, 6).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
        QCOMPARE(m->index(1, 7).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
        // The zeros were filled in from the other row.
        QCOMPARE(w->accessOf(0)[2].ID_Controller, quint64(8));
        QCOMPARE(w->accessOf(1)[3].ID_Controller, quint64(8));
        // Reader columns are checkable and name columns are not, with the edit-access right on as
        // init sets it.
        QVERIFY(m->flags(m->index(0, 6)) & Qt::ItemIsUserCheckable);
        QVERIFY(!(m->flags(m->index(0, 1)) & Qt::ItemIsUserCheckable));
    }

    // Toggling reader 2 of a controller: declined, nothing is sent; confirmed,
    // both readers of that controller are sent, reader 1 unchanged, with the
    // audit code and the holder's subscription flags, and the query runs
    // again once the server confirms.
    void toggleReader2()
    {
        auto w = openWindow();
        runQuery(*w);
        // The rule is added after the first query, so only the card operations below get this
        // empty answer.
        m_server->on(QStringLiteral("cardoperation"), {FakeServer::Reply::answer()});
        TReportTableModel* m = w->model();
        const QModelIndex vhod2 = m->index(0, 6); // user 1, controller 7, reader 2 (not allowed)

        // A "no" to the confirmation makes setData return false. The tick stays as it was and
        // exactly one box is shown.
        MessageBox::setNextAnswer(false);
        QVERIFY(!m->setData(vhod2, Qt::Checked, Qt::CheckStateRole));
        QCOMPARE(MessageBox::history().size(), 1);
        QCOMPARE(MessageBox::history().first().text, QStringLiteral("Промяна в достъпа на потребителя"));
        QCOMPARE(vhod2.data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
        // 50 ms lets any card operation that was wrongly sent arrive before the count is checked.
        QTest::qWait(50);
        QCOMPARE(requestsOf(QStringLiteral("cardoperation")), 0);

        MessageBox::setNextAnswer(true);
        m->setData(vhod2, Qt::Checked, Qt::CheckStateRole);
        // The tick shows as checked right after setData, before the server has answered.
        QCOMPARE(vhod2.data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
        QVERIFY(QTest::qWaitFor([&] { return requestsOf(QStringLiteral("cardoperation")) == 1; }));
        const int i = lastRequest(QStringLiteral("cardoperation"));
        QCOMPARE(m_server->requestObject(i).value("EXE").toInt(), 17);
        const QJsonObject qry = lastQuery(QStringLiteral("cardoperation"));
        QCOMPARE(qry.value("LOG_FUNC").toInt(), 14);
        const QJsonArray ops = qry.value("CARD_OPERATION").toArray();
        // A single operation carries both readers of controller 7 as RFID_1 and RFID_2, rather
        // than one operation per reader.
        QCOMPARE(ops.size(), 1);
        const QJsonObject op = ops.first().toObject();
        QCOMPARE(op.value("ID_CONTROLLER").toInt(), 7);
        QCOMPARE(op.value("ID_USER").toInt(), 1);
        // Both card fields carry the K value from the answer, so only the reader flags change.
        QCOMPARE(op.value("CARDOLD").toInt(), 111);
        QCOMPARE(op.value("CARDNEW").toInt(), 111);
        QCOMPARE(op.value("TIMEZONE").toInt(), 3);
        QCOMPARE(op.value("RFID_1").toInt(), 1); // reader 1 as it was
        QCOMPARE(op.value("RFID_2").toInt(), 1); // the toggled reader
        // The subscription flags as the holder's card list has them.
        QCOMPARE(op.value("ABONAMENT1").toInt(), 1);
        QCOMPARE(op.value("ABONAMENT2").toInt(), 0);
        // The window asked for the card list of user 1 (ID_EDIT 1). That list's first answer, from
        // startRules, has ABONAMENT 1 and ABONAMENT2 0, which is where the two flags above come
        // from.
        QCOMPARE(m_server->requestObject(lastRequest(QStringLiteral("getcardlist"))).value("QRY").toString(),
                 QStringLiteral(R"({"ID_EDIT":1})"));
        // A second report query shows the grid is reloaded once the operation is confirmed. The
        // log function is back to 0 after the change.
        QVERIFY(QTest::qWaitFor([&] { return requestsOf(QStringLiteral("report_user_access")) == 2; }));
        QCOMPARE(ClientThread->LogFunction(), 0);

        // A column whose controller came as 0 goes out with the filled-in ID.
        QVERIFY(QTest::qWaitFor([&] { return !w->queryRunning() && !w->waiting(); }));
        MessageBox::setNextAnswer(true);
        // Row 0, column 7 is user 1's reader 1 on the controller that came as 0, and it is not
        // allowed. Ticking it sends controller 8 with RFID_1 = 1. RFID_2 = 1 comes from the reader
        // in column 8, which is allowed.
        m->setData(m->index(0, 7), Qt::Checked, Qt::CheckStateRole);
        QVERIFY(QTest::qWaitFor([&] { return requestsOf(QStringLiteral("cardoperation")) == 2; }));
        const QJsonObject op2 = lastQuery(QStringLiteral("cardoperation")).value("CARD_OPERATION").toArray().first().toObject();
        QCOMPARE(op2.value("ID_CONTROLLER").toInt(), 8);
        QCOMPARE(op2.value("RFID_1").toInt(), 1);
        QCOMPARE(op2.value("RFID_2").toInt(), 1);
    }

    // A refused change puts the tick back and shows the error.
    void refusedChange()
    {
        auto w = openWindow();
        runQuery(*w);
        // Error 4 refuses every card operation in this test.
        m_server->on(QStringLiteral("cardoperation"), {FakeServer::Reply::error(4)});
        MessageBox::setNextAnswer(true);
        const QModelIndex vhod1 = w->model()->index(0, 5);
        w->model()->setData(vhod1, Qt::Unchecked, Qt::CheckStateRole);
        // Two boxes: the confirmation, answered yes, and then the error.
        QVERIFY(QTest::qWaitFor([&] { return MessageBox::history().size() == 2; }));
        QCOMPARE(MessageBox::history().last().kind, MessageBox::Kind::Error);
        QCOMPARE(vhod1.data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
        // After a refusal the report is not asked for again; only the first query was sent.
        QCOMPARE(requestsOf(QStringLiteral("report_user_access")), 1);
    }

    // Without the right to edit access the ticks cannot be clicked.
    void noEditRight()
    {
        // All rights start on, so the differences from gridFromAnswer come from this one right.
        QString rights(35, QLatin1Char('1'));
        rights[28] = QLatin1Char('0'); // right 29
        DM->LoggedUser.AccessLevel = rights;
        auto w = openWindow();
        runQuery(*w);
        QVERIFY(!(w->model()->flags(w->model()->index(0, 5)) & Qt::ItemIsUserCheckable));
        // setData is refused before any confirmation, so no message box appears at all.
        QVERIFY(!w->model()->setData(w->model()->index(0, 5), Qt::Unchecked, Qt::CheckStateRole));
        QVERIFY(MessageBox::history().isEmpty());
    }

    // Five name columns and twelve readers make a report of 17 columns:
    // 50, 150, 150, 150, then thirteen of 50; readers print "*" or a blank.
    void reportOf17Columns()
    {
        // For k = 0..11 the controllers are 7, 7, 8, 8, … 12, 12, the reader numbers alternate 1,
        // 2, and only k = 0, 3, 6 and 9 are allowed. So column 5 (R1) is allowed and column 6 (R2)
        // is not.
        QList<Reader> readers;
        static const char* const names[] = {"R1", "R2", "R3", "R4", "R5", "R6", "R7", "R8", "R9", "R10", "R11", "R12"};
        for (int k = 0; k < 12; ++k)
            readers.append({names[k], 7 + k / 2, 1 + k % 2, k % 3 == 0, 111});
        // The rules are replaced before the window opens, so its only query gets this one user
        // with twelve readers.
        answerQueryWith({FakeServer::Reply::answer({userRecord(1, "ivan", readers)})});
        auto w = openWindow();
        // Item 1 is controller 7; the period line below names it.
        child<QComboBox>(w.get(), "cbController")->setCurrentIndex(1);
        runQuery(*w);
        const Report::Definition def = w->reportDefinition();
        // Five fixed columns plus twelve readers.
        QCOMPARE(def.columns.size(), 17);
        QList<int> widths;
        for (const Report::Column& c : def.columns)
            widths << c.width;
        QCOMPARE(widths, (QList<int>{50, 150, 150, 150, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50}));
        // The number column is right-aligned and the reader columns are centred.
        QCOMPARE(def.columns.at(0).alignment & Qt::AlignHorizontal_Mask, Qt::AlignRight);
        QCOMPARE(def.columns.at(5).alignment & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
        const QModelIndex row0 = w->model()->index(0, 0);
        QCOMPARE(def.cellText(row0, 1, 1), QStringLiteral("ivan"));
        // Allowed reader R1 prints "*"; R2, not allowed, prints only blank space, so the text is
        // trimmed before comparing.
        QCOMPARE(def.cellText(row0, 1, 5), QStringLiteral("*"));
        QCOMPARE(def.cellText(row0, 1, 6).trimmed(), QString());
        QCOMPARE(def.orientation, Report::Orientation::Landscape);
        QCOMPARE(def.periodLines, QStringList{QStringLiteral("Контролер: Вход (10.0.0.7)")});
        QCOMPARE(def.title, QStringLiteral("Справка за достъп на служителите"));
        // The export offers the data as CSV and leaves PDF out.
        const Report::ExportSettings ex = w->exportSettings();
        QCOMPARE(ex.baseName, QStringLiteral("ReportUserAccess"));
        QVERIFY(!(ex.formats & Report::Format::Pdf));
        QVERIFY(ex.formats & Report::Format::CsvData);
    }

    // A server error: error box, query action enabled again.
    void serverError()
    {
        // The rules are replaced before the window opens, so the query gets error 5 while the
        // start-up lists still load.
        answerQueryWith({FakeServer::Reply::error(5)});
        auto w = openWindow();
        w->acQueryExecute();
        QVERIFY(QTest::qWaitFor([&] { return !w->queryRunning(); }));
        // Exactly one box, and it is an error. Afterwards the query action is enabled again and
        // the progress notice is closed.
        QCOMPARE(MessageBox::history().size(), 1);
        QCOMPARE(MessageBox::history().first().kind, MessageBox::Kind::Error);
        QVERIFY(w->queryAction()->isEnabled());
        QVERIFY(!ProgressNotice::isOpen());
    }
};

// QTEST_MAIN generates main(). It creates the application object and runs each private slot as a
// test, with init and cleanup around each one.
QTEST_MAIN(tst_frmQueryUserAccess)
#include "tst_frmQueryUserAccess.moc"
