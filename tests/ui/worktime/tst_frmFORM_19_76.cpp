// The statutory forms window against the fake server: the request of each
// page and form kind byte for byte, the offered file name (month mode,
// period mode, December, the format of the file), the saved bytes of a file
// the server sent in its 8-bit code page, a file that cannot be written, an
// answer without a file, nobody ticked, the one-month period rule and a
// time-out.
#include "app/DM.h"
#include "link/ClientThread.h"
#include "link/Dispatch.h"
#include "model/Holders.h"
#include "model/UserList.h"
#include "platform/Dialogs.h"
#include "support/FakeClock.h"
#include "support/FakeServer.h"
#include "support/RecordingShell.h"
#include "ui/main/frmMain.h"
#include "ui/worktime/frmFORM_19_76.h"
#include "wire/JsonValue.h"

#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <memory>

namespace {

// Looks the widget up by object name among all descendants of w; on a miss it logs the name and
// returns null, so the warning names the widget the window no longer has.
template <class T>
T* child(QWidget* w, const char* name)
{
    T* c = w->findChild<T*>(QLatin1String(name));
    if (!c)
        qWarning("no child %s", name);
    return c;
}

// Builds one compact JSON user record with the keys the UserList entries are parsed from in init.
// dept and job tie the user to the department tree and the job positions: user 5 is in department
// 2 with job 11, which is why the department row expects "5,9" and job position 12 expects only
// "7".
QByteArray user(qint64 id, const char* first, const char* last, qint64 dept, qint64 job)
{
    return QJsonDocument(QJsonObject{{"ID", id},
                                     {"FIRST_NAME", QString::fromUtf8(first)},
                                     {"LAST_NAME", QString::fromUtf8(last)},
                                     {"ID_DEPARTMENT", dept},
                                     {"ID_JOB_POSITION", job}})
        .toJson(QJsonDocument::Compact);
}

// The answer to getdepartmentstream: department 1 has parent -1, and departments 2 and 3 hang
// under 1, so selecting 1 reaches the company node and selecting 2 reaches one of its children.
QByteArray departments()
{
    QJsonArray a;
    const struct {
        const char* name;
        int id;
        int parent;
    } list[] = {{"Фирма", 1, -1}, {"Цех", 2, 1}, {"Склад", 3, 1}};
    for (const auto& d : list)
        a.append(QJsonObject{{"ID", 0}, {"NAME", QString::fromUtf8(d.name)}, {"ID_DEPARTMENT", d.id},
                             {"PARENT_ID", d.parent}});
    // The array is encoded to text first and then stored as a string value, so the answer carries
    // JSON inside a JSON string, not a nested array.
    const QString text = QString::fromUtf8(QJsonDocument(a).toJson(QJsonDocument::Compact));
    return QJsonDocument(QJsonObject{{"DEPARTMENTS", text}}).toJson(QJsonDocument::Compact);
}

// A file as the server sends it: its bytes as characters of the Cyrillic
// code page. "PK\3\4", a NUL, "Аз" (C0 E7), the undefined byte 0x98, "№" (B9).
const QByteArray kFileAnswer = R"({"XLS":"PK\u0003\u0004\u0000\u0410\u0437\u0098\u2116","SIZE":9})";
// The bytes the saved file must hold, nine as the answer's SIZE says. The explicit length is
// needed because the literal contains a NUL, where QByteArray(const char*) would stop.
const QByteArray kFileBytes("PK\x03\x04\x00\xC0\xE7\x98\xB9", 9);

} // namespace

// Each test function gets a fresh temporary folder, fake server, DM and client thread from init,
// and cleanup tears them down again, so no state passes from one test to the next.
class tst_frmFORM_19_76 : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Answers requests by uid with the rules set in init; some tests drop those rules with
    // clearRules and install their own.
    std::unique_ptr<FakeServer> m_server;
    std::unique_ptr<TDM> m_dm;
    QStringList m_offered; // the names the save dialog offered
    QString m_saveAs;      // what the operator chooses ("" cancels)

    // Counts the recorded requests with this uid; the comparison adds 0 or 1 per request.
    int requestsOf(const QString& uid) const
    {
        int n = 0;
        for (int i = 0; i < m_server->requestCount(); ++i)
            n += m_server->requestUid(i) == uid;
        return n;
    }
    // Scans from the newest request backwards, so the most recent match wins; with no match it
    // returns an empty object.
    QJsonObject lastRequest(const QString& uid) const
    {
        for (int i = m_server->requestCount() - 1; i >= 0; --i)
            if (m_server->requestUid(i) == uid)
                return m_server->requestObject(i);
        return {};
    }
    // A window whose department tree and job positions arrived.
    std::unique_ptr<TfrmFORM_19_76> openWindow()
    {
        auto w = std::make_unique<TfrmFORM_19_76>();
        w->show();
        // qWaitFor gives up after its default time-out and the test then goes on with a window
        // still waiting, leaving only the warning behind.
        if (!QTest::qWaitFor([&] { return !w->waiting(); }))
            qWarning("the lists did not arrive");
        return w;
    }
    // Generates and waits until the answer has been handled.
    bool generate(TfrmFORM_19_76& w)
    {
        // The count is taken before the click, so a request left over from an earlier generate on
        // the same window does not end the wait. The second wait runs only when the first
        // succeeded, because && short-circuits.
        const int before = requestsOf(QStringLiteral("clientrequest_form_19_76"));
        w.btnGenerateClick();
        return QTest::qWaitFor([&] { return requestsOf(QStringLiteral("clientrequest_form_19_76")) > before; }) &&
               QTest::qWaitFor([&] { return !w.waiting(); });
    }

private Q_SLOTS:
    // Runs once before the first test function, not before each one.
    void initTestCase() { RegisterRecordReaders(); }

    void init()
    {
        // Message counts in every test start from zero.
        MessageBox::clearHistory();
        m_dir = std::make_unique<QTemporaryDir>();
        m_server = std::make_unique<FakeServer>();
        // The window's two lists: the department tree and job positions 11 and 12, so openWindow
        // can see both arrive.
        m_server->on(QStringLiteral("getdepartmentstream"), {FakeServer::Reply::answer({departments()})});
        m_server->on(QStringLiteral("job_position_list"),
                     {FakeServer::Reply::answer({R"({"ID_JOB_POSITION":11,"DESCRIPTION":"Шлосер"})",
                                                 R"({"ID_JOB_POSITION":12,"DESCRIPTION":"Склададжия"})"})});
        // By default each form request is answered with the file from kFileAnswer.
        m_server->on(QStringLiteral("clientrequest_form_19_76"), {FakeServer::Reply::answer({kFileAnswer})});
        m_dm = std::make_unique<TDM>(m_dir->path());
        // The global DM points at this test's instance; cleanup sets it back to null before the
        // instance is destroyed.
        DM = m_dm.get();
        DM->LoggedUser.AccessLevel = QString(35, QLatin1Char('1'));
        // The global client thread talks to this test's fake server.
        ClientThread = new TClientThread(m_server->address(), m_server->port());
        DM->UpdateLinkStamp();
        UserList().clear();
        // The users go in as 7, 5, 9, while the requests expect "5,7,9", so the list the window
        // sends does not follow insertion order.
        for (const QByteArray& u : {user(7, "Мария", "Илиева", 3, 12), user(5, "Иван", "Колев", 2, 11),
                                    user(9, "Петър", "Димов", 2, 11)})
            UserList().append(std::make_unique<TUser>(JsonDocument::parse(u).root()));
        // Every test starts from variant 0 and flags 0; tests that need another mode set them
        // after init.
        ClientVariant = 0;
        ClientVariantFlags = 0;
        m_offered.clear();
        // The default answer of the save dialog is a writable file in the temporary folder; tests
        // replace it to make the write fail or to cancel.
        m_saveAs = m_dir->filePath(QStringLiteral("saved.xls"));
        // Stands in for the save dialog: it records the offered path (the third argument) and
        // answers m_saveAs, so m_offered counts how often a file was offered.
        FileDialog::setPresenter([this](bool, const QString&, const QString& dir, const QString&) {
            m_offered << dir;
            return m_saveAs;
        });
    }
    void cleanup()
    {
        // The presenter captures this, so it is removed first.
        FileDialog::setPresenter({});
        // The client thread goes before the server it talks to, and the folder holding the DM's
        // files goes last.
        delete ClientThread;
        ClientThread = nullptr;
        DM = nullptr;
        m_dm.reset();
        m_server.reset();
        m_dir.reset();
        UserList().clear();
        ClientVariant = 0;
        ClientVariantFlags = 0;
    }

    // The request of each page and form kind, byte for byte.
    void requestKeys_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("node"); // department or job position to select
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("align");
        QTest::addColumn<QString>("users");
        QTest::addColumn<QString>("tail"); // IS_DEPT .. FILE_ONLINE
        // The tail shared by the Form76 rows.
        const QString f76 = QStringLiteral(R"("FORM_TYPE_19_76":76,"FILE_ONLINE":1)");
        // Page 0 sends every user in the list.
        QTest::newRow("everyone, form 76") << 0 << QString() << int(TfrmFORM_19_76::Form76) << false << "5,7,9"
                                           << R"("IS_DEPT":0,"DEPT_NAME":"",)" + f76;
        // The aligned box sets both SHIFTSTART and SHIFTSTOP to 1.
        QTest::newRow("form 19, shifts aligned")
            << 0 << QString() << int(TfrmFORM_19_76::Form19) << true << "5,7,9"
            << R"("IS_DEPT":0,"DEPT_NAME":"","FORM_TYPE_19_76":19,"FILE_ONLINE":1)";
        // The shifts kind goes out with its own FORM_TYPE_19_76 value.
        QTest::newRow("form 76 with shifts") << 0 << QString() << int(TfrmFORM_19_76::Form76Shifts) << false
                                             << "5,7,9"
                                             << R"("IS_DEPT":0,"DEPT_NAME":"","FORM_TYPE_19_76":69,"FILE_ONLINE":1)";
        QTest::newRow("department") << 1 << "Цех" << int(TfrmFORM_19_76::Form76) << false << "5,9"
                                    << R"("IS_DEPT":1,"DEPT_NAME":"\u0426\u0435\u0445",)" + f76;
        // The company itself names no department (its own members: one ticked by hand).
        QTest::newRow("company") << 1 << "Фирма" << int(TfrmFORM_19_76::Form76) << false << "5"
                                 << R"("IS_DEPT":0,"DEPT_NAME":"",)" + f76;
        // Job position 12 has only user 7; its name is sent as DEPT_NAME with IS_DEPT 0.
        QTest::newRow("job position") << 2 << "Склададжия" << int(TfrmFORM_19_76::Form76) << false << "7"
                                      << R"("IS_DEPT":0,"DEPT_NAME":"\u0421\u043A\u043B\u0430\u0434\u0430\u0434\u0436\u0438\u044F",)" +
                                             f76;
    }
    void requestKeys()
    {
        QFETCH(int, page);
        QFETCH(QString, node);
        QFETCH(int, kind);
        QFETCH(bool, align);
        QFETCH(QString, users);
        QFETCH(QString, tail);
        ClientVariant = 18; // offers the shifts form
        // Appears in the query as SE_SHIFTFINISH 90.
        DM->mins_ShiftFinish = 90;
        auto w = openWindow();
        // The tab is switched before the node is picked; page 0 has no tree to pick from.
        child<QTabWidget>(w.get(), "pcEmployees")->setCurrentIndex(page);
        if (page > 0) {
            auto* tree = child<QTreeView>(w.get(), page == 1 ? "tvDepartments" : "tvJobPositions");
            // An exact, recursive match from the first index reaches nested departments too;
            // requiring exactly one hit guards against a name that is missing or appears twice.
            const QModelIndexList hit = tree->model()->match(tree->model()->index(0, 0), Qt::DisplayRole, node, 1,
                                                             Qt::MatchExactly | Qt::MatchRecursive);
            QCOMPARE(hit.size(), 1);
            tree->setCurrentIndex(hit.first());
        }
        w->setFormKind(TfrmFORM_19_76::FormKind(kind));
        child<QCheckBox>(w.get(), "cbAlignShifts")->setChecked(align);
        // March 2024 gives DATE_START 01.03.2024 and DATE_STOP 31.03.2024.
        w->setMonth(2024, 3);
        // Selecting the company ticks nobody, so the test checks that and ticks user 5 by hand,
        // which is why that row expects "5".
        if (node == QStringLiteral("Фирма")) {
            QVERIFY(w->tickedIds().isEmpty());
            w->setTicked(5, true);
        }
        QVERIFY(generate(*w));
        const QJsonObject req = lastRequest(QStringLiteral("clientrequest_form_19_76"));
        QCOMPARE(req.value("CMD").toInt(), 34);
        QCOMPARE(req.value("EXE").toInt(), 34);
        QCOMPARE(req.value("MOD").toInt(), 128);
        const QString a = align ? QStringLiteral("1") : QStringLiteral("0");
        // The whole QRY string is compared, so the key order and the absence of spaces matter as
        // much as the values; with align true the middle reads "SHIFTSTART":1,"SHIFTSTOP":1.
        QCOMPARE(req.value("QRY").toString(),
                 QStringLiteral(R"({"DATE_START":"01.03.2024","DATE_STOP":"31.03.2024","USER_LIST":")") + users +
                     QStringLiteral(R"(","SE_SHIFTFINISH":90,"SHIFTSTART":)") + a + QStringLiteral(R"(,"SHIFTSTOP":)") +
                     a + QStringLiteral(R"(,"MINUS":0,)") + tail + QLatin1Char('}'));
    }

    // The offered name, from the kind, the period and the file's format.
    void fileName_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QDate>("start");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("name");
        // Content beginning with PK\x03\x04 gets .xlsx in these rows; the other two beginnings
        // give .xls.
        QTest::newRow("form 76, March") << int(TfrmFORM_19_76::Form76) << QDate(2024, 3, 1) << QByteArray("\xD0\xCF")
                                        << "Form76_3_2024.xls";
        QTest::newRow("form 19, December") << int(TfrmFORM_19_76::Form19) << QDate(2023, 12, 1)
                                           << QByteArray("\xD0\xCF") << "Form19_12_2023.xls";
        // The shifts kind is saved under the Form76 name, and 15 January gives "_1_2025": only the
        // month and year of the start date are used.
        QTest::newRow("shifts form saved as 76") << int(TfrmFORM_19_76::Form76Shifts) << QDate(2025, 1, 15)
                                                 << QByteArray("x") << "Form76_1_2025.xls";
        QTest::newRow("a workbook of the newer format") << int(TfrmFORM_19_76::Form76) << QDate(2024, 3, 1)
                                                        << QByteArray("PK\x03\x04rest") << "Form76_3_2024.xlsx";
    }
    void fileName()
    {
        QFETCH(int, kind);
        QFETCH(QDate, start);
        QFETCH(QByteArray, content);
        QFETCH(QString, name);
        // The name is worked out without a window, from the kind, the start date and the file's
        // first bytes.
        QCOMPARE(TfrmFORM_19_76::OfferedFileName(TfrmFORM_19_76::FormKind(kind), start, content), name);
    }

    // The name follows the period that was asked for: in period mode the
    // (hidden) month box does not count, and boxes changed while the answer
    // is on its way do not either. The bytes saved are the answer's file,
    // back from the server's code page.
    void savedFile()
    {
        // Collects the paths the window asks to open, checked at the end.
        RecordingShell shell;
        // Puts the window in period mode: the next two checks see the month box hidden and the
        // period box shown.
        ClientVariantFlags = 0x0001;
        m_server->clearRules();
        // The form request only gets an acknowledgement, so its answer can be sent by hand later,
        // and every other uid gets an empty answer.
        m_server->on(QStringLiteral("clientrequest_form_19_76"), {FakeServer::Reply::ack()});
        m_server->setDefaultReplies({FakeServer::Reply::answer()});
        auto w = openWindow();
        QVERIFY(!child<QGroupBox>(w.get(), "gbMonth")->isVisibleTo(w.get()));
        QVERIFY(child<QGroupBox>(w.get(), "gbPeriod")->isVisibleTo(w.get()));
        // 4 to 20 December 2023 lies in one month, so generating is allowed.
        w->setPeriod(QDate(2023, 12, 4), QDate(2023, 12, 20));
        child<QCheckBox>(w.get(), "cbOpenFile")->setChecked(true);
        w->btnGenerateClick();
        // While the request is on its way the bar is shown and the button is disabled.
        QVERIFY(child<QProgressBar>(w.get(), "pbGenerate")->isVisibleTo(w.get()));
        QVERIFY(!child<QPushButton>(w.get(), "btnGenerate")->isEnabled());
        QTRY_COMPARE(requestsOf(QStringLiteral("clientrequest_form_19_76")), 1);
        // QRY is itself JSON text, so it is parsed a second time to read DATE_START.
        QCOMPARE(QJsonDocument::fromJson(lastRequest(QStringLiteral("clientrequest_form_19_76"))
                                             .value("QRY").toString().toUtf8())
                     .object()
                     .value("DATE_START")
                     .toString(),
                 QStringLiteral("04.12.2023"));
        // Both boxes change while the answer is still pending; the expected name stays
        // Form76_12_2023, taken from the request that was sent.
        w->setPeriod(QDate(2024, 5, 1), QDate(2024, 5, 2));
        w->setFormKind(TfrmFORM_19_76::Form19);
        // The request's HNDL is read so the hand-made answer frame carries the same handle and is
        // matched to it.
        const QJsonObject req = lastRequest(QStringLiteral("clientrequest_form_19_76"));
        // Another file answer right behind it replaces the process-wide file
        // before the window sees its notice: the window saves its own file.
        m_server->send(FakeServer::answerFrame(QStringLiteral("clientrequest_form_19_76"), {kFileAnswer},
                                               quint32(req.value("HNDL").toVariant().toULongLong())) +
                       FakeServer::answerFrame(QStringLiteral("download_file"),
                                               {R"({"FILENAME":"x.bin","DATA":"aGVsbG8=","SIZE":5})"}));
        // Waits until the save dialog has been offered exactly once.
        QTRY_COMPARE(m_offered.size(), 1);
        QCOMPARE(FileStream, QByteArray("hello"));
        // The offered path is DM->LPath plus the name; .xlsx because the file begins with
        // PK\x03\x04.
        QCOMPARE(m_offered[0], DM->LPath + QStringLiteral("Form76_12_2023.xlsx"));
        QFile saved(m_saveAs);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        // Each character of the answer becomes one byte of the code page again, the NUL and the
        // undefined byte included.
        QCOMPARE(saved.readAll(), kFileBytes);
        // cbOpenFile is ticked, so the saved file is handed to the shell once.
        QCOMPARE(shell.opened, QStringList{m_saveAs});
        QVERIFY(MessageBox::history().isEmpty());
        QVERIFY(!child<QProgressBar>(w.get(), "pbGenerate")->isVisibleTo(w.get()));
        // After the answer the bar hides and the button is enabled again.
        QVERIFY(child<QPushButton>(w.get(), "btnGenerate")->isEnabled());
    }

    // Failures are said, never shown as a saved file: a file that cannot be
    // written, an answer without a file (nothing offered), a cancelled dialog.
    void failures()
    {
        RecordingShell shell;
        auto w = openWindow();
        child<QCheckBox>(w.get(), "cbOpenFile")->setChecked(true);
        // A folder that does not exist makes the write fail, and the error message names the file.
        m_saveAs = m_dir->filePath(QStringLiteral("no-such-folder/form.xls"));
        QVERIFY(generate(*w));
        QCOMPARE(MessageBox::history().size(), 1);
        QVERIFY(MessageBox::history()[0].kind == MessageBox::Kind::Error);
        QVERIFY(MessageBox::history()[0].text.contains(QStringLiteral("form.xls")));
        // Nothing is opened even with cbOpenFile ticked.
        QVERIFY(shell.opened.isEmpty());

        MessageBox::clearHistory();
        m_server->clearRules();
        // An answer with SIZE 0 and no XLS key: no dialog is offered and the single message is
        // FormNoFile.
        m_server->on(QStringLiteral("clientrequest_form_19_76"), {FakeServer::Reply::answer({R"({"SIZE":0})"})});
        m_offered.clear();
        QVERIFY(generate(*w));
        QVERIFY(m_offered.isEmpty());
        QCOMPARE(MessageBox::history().size(), 1);
        QCOMPARE(MessageBox::history()[0].text, ResStr(Rs::FormNoFile));

        MessageBox::clearHistory();
        m_server->clearRules();
        m_server->on(QStringLiteral("clientrequest_form_19_76"), {FakeServer::Reply::answer({kFileAnswer})});
        // An empty answer from the dialog cancels: a file was offered, yet there is no message and
        // nothing is opened.
        m_saveAs.clear();
        QVERIFY(generate(*w));
        QCOMPARE(m_offered.size(), 1);
        QVERIFY(MessageBox::history().isEmpty());
        QVERIFY(shell.opened.isEmpty());
    }

    // Nobody ticked: nothing is sent.
    void emptySelection()
    {
        auto w = openWindow();
        // With nobody ticked the click must not send anything.
        w->unmarkAll();
        w->btnGenerateClick();
        // There is nothing to wait for, so a fixed short wait gives a wrongly sent request time to
        // show up.
        QTest::qWait(50);
        QCOMPARE(requestsOf(QStringLiteral("clientrequest_form_19_76")), 0);
        QVERIFY(!child<QProgressBar>(w.get(), "pbGenerate")->isVisibleTo(w.get()));
        QCOMPARE(MessageBox::history().size(), 1);
        // The main list's marked users replace the ticks.
        w->selectUsers({9, 7});
        QCOMPARE(w->tickedIds(), (QList<quint32>{7, 9}));
    }

    // The forms are monthly: both dates in one month.
    void periodRule_data()
    {
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<bool>("enabled");
        // The dates fall in two months, so the button is disabled.
        QTest::newRow("28 Feb to 1 Mar") << QDate(2024, 2, 28) << QDate(2024, 3, 1) << false;
        QTest::newRow("the whole of February") << QDate(2024, 2, 1) << QDate(2024, 2, 29) << true;
        QTest::newRow("one day") << QDate(2024, 2, 10) << QDate(2024, 2, 10) << true;
        // Same month number but different years is refused.
        QTest::newRow("same month, another year") << QDate(2023, 2, 1) << QDate(2024, 2, 1) << false;
        // A start after the end is refused even inside one month.
        QTest::newRow("backwards") << QDate(2024, 2, 20) << QDate(2024, 2, 5) << false;
    }
    void periodRule()
    {
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(bool, enabled);
        ClientVariantFlags = 0x0001;
        auto w = openWindow();
        w->setPeriod(from, to);
        // The button's state follows the rule as soon as the period is set.
        QCOMPARE(child<QPushButton>(w.get(), "btnGenerate")->isEnabled(), enabled);
        // The slot is called directly, which gets past a disabled button, so the window itself
        // must refuse to send when the period breaks the rule.
        w->btnGenerateClick();
        if (enabled) {
            QTRY_COMPARE(requestsOf(QStringLiteral("clientrequest_form_19_76")), 1);
        } else {
            QTest::qWait(50);
            QCOMPARE(requestsOf(QStringLiteral("clientrequest_form_19_76")), 0);
        }
    }

    // No answer in time: the wait ends with the message, the bar hides and
    // the next form can be asked for.
    void timeout()
    {
        // The fake clock lets the test move time forward instead of waiting for it.
        FakeClock clock;
        m_server->clearRules();
        // The first form request gets no reply at all; the next rule answers the request sent
        // after the time-out.
        m_server->on(QStringLiteral("clientrequest_form_19_76"), {}, true); // silent once
        m_server->on(QStringLiteral("clientrequest_form_19_76"), {FakeServer::Reply::answer({kFileAnswer})});
        // The department and job lists get empty answers so openWindow can finish.
        m_server->setDefaultReplies({FakeServer::Reply::answer()});
        auto w = openWindow();
        w->btnGenerateClick();
        QTRY_COMPARE(requestsOf(QStringLiteral("clientrequest_form_19_76")), 1);
        // One past the server time-out, so the check sees the limit exceeded.
        clock.advance(quint32(Options().ServerTimeout) + 1);
        // The check runs by a direct call instead of waiting for the timer.
        ClientThread->tmrCheckTimer();
        QTRY_COMPARE(MessageBox::history().size(), 1);
        QCOMPARE(MessageBox::history()[0].text, ResStr(Rs::CommandTimeout));
        QVERIFY(!w->waiting());
        QVERIFY(!child<QProgressBar>(w.get(), "pbGenerate")->isVisibleTo(w.get()));
        QVERIFY(m_offered.isEmpty());
        // A second generate sends and gets a file offered, so the time-out left the window free
        // for the next form.
        QVERIFY(generate(*w));
        QCOMPARE(m_offered.size(), 1);
    }
};

// The moc include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(tst_frmFORM_19_76)
#include "tst_frmFORM_19_76.moc"
