// The main window's commands: the right each checks, the windows they open
// (modal, or single and listed under the open windows), the operations the
// main window performs itself and the order of what they send.
#include "app/DM.h"
#include "app/Globals.h"
#include "link/ClientThread.h"
#include "link/Dispatch.h"
#include "link/LinkStatus.h"
#include "model/Controller.h"
#include "model/Holders.h"
#include "model/MessageQueue.h"
#include "model/UserList.h"
#include "platform/Dialogs.h"
#include "platform/ResStrings.h"
#include "platform/ResultNotice.h"
#include "support/FakeServer.h"
#include "support/RecordingShell.h"
#include "ui/main/CardUploadRun.h"
#include "ui/RegisterWindows.h"
#include "ui/main/MainCommands.h"
#include "ui/main/UsersArea.h"
#include "ui/main/frmMain.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QJsonDocument>
#include <QAction>
#include <QDialog>
#include <QMenu>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <memory>

namespace {

const QByteArray kControllers =
    R"({"ID":7,"IP":"10.0.0.7","PORT":4370,"DESCRIPTION":"Вход"},)"
    R"({"ID":8,"IP":"10.0.0.8","PORT":4370,"DESCRIPTION":"Склад"},)"
    R"({"ID":9,"IP":"10.0.0.9","PORT":4370,"DESCRIPTION":"Гараж"})";
const QByteArray kUsers =
    R"({"ID":1,"FIRST_NAME":"Иван","LAST_NAME":"Иванов","MANDATORY_INFO":"ivan","CARD":555,"ID_DEPARTMENT":5,"DEPT_NAME":"Склад","ID_JOB_POSITION":2,"ENABLED":1},)"
    R"({"ID":2,"FIRST_NAME":"Мария","LAST_NAME":"Колева","MANDATORY_INFO":"maria","CARD":777,"ID_DEPARTMENT":5,"DEPT_NAME":"Склад","ID_JOB_POSITION":3,"ENABLED":1},)"
    R"({"ID":3,"FIRST_NAME":"Петър","LAST_NAME":"Петров","MANDATORY_INFO":"petar","CARD":999,"ID_DEPARTMENT":5,"DEPT_NAME":"Склад","ID_JOB_POSITION":3,"ENABLED":1})";

// Windows offered for the test: each counts its openings.
int g_opened = 0;
QString g_lastVariant;
TOpenRequest g_lastRequest;

// A dialog that rejects itself on the next turn of the event loop after it is shown, so a modal
// open returns without any user input.
class ProbeDialog : public QDialog {
public:
    using QDialog::QDialog;
    void showEvent(QShowEvent* e) override
    {
        QDialog::showEvent(e);
        QTimer::singleShot(0, this, &QDialog::reject);
    }
};

void offerProbes()
{
    // Only commands with a non-empty window name get a probe.
    for (const TCommandInfo& c : MainCommands()) {
        if (!*c.window)
            continue;
        // Commands with single > 0 get a plain widget that the main window can list. All others
        // get a ProbeDialog, which closes itself.
        const bool single = c.single > 0;
        MainWindows::add(QString::fromLatin1(c.window),
                         {[single, name = QString::fromLatin1(c.window)](QWidget* parent, const TOpenRequest& r) -> QWidget* {
                              // Each call of the factory counts as one opening and records the
                              // request it got.
                              ++g_opened;
                              g_lastVariant = r.variant;
                              g_lastRequest = r;
                              QWidget* w = single ? new QWidget(parent) : new ProbeDialog(parent);
                              w->setObjectName(name);
                              w->setWindowTitle(name);
                              return w;
                          },
                          [](QWidget*, const TOpenRequest& r) { g_lastRequest = r; }});
    }
}

QAction* action(TfrmMain& w, const char* name)
{
    auto* a = w.findChild<QAction*>(QLatin1String(name));
    // qFatal aborts the run when the action is missing, instead of returning null to the caller.
    if (!a)
        qFatal("no action %s", name);
    return a;
}

bool sawRightsMessage()
{
    // The whole message history is scanned, so a rights message shown at any point in the test
    // counts.
    for (const MessageBox::Shown& s : MessageBox::history())
        if (s.text == ResStr(Rs::NoRights))
            return true;
    return false;
}

QStringList uids(const FakeServer& server)
{
    QStringList out;
    // The uids are collected in the order the server received them, which the ordering checks rely
    // on.
    for (int i = 0; i < server.requestCount(); ++i)
        out << server.requestUid(i);
    return out;
}

} // namespace

class tst_MainCommands : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TDM> m_dm;
    std::unique_ptr<RecordingShell> m_shell;

    // A main window signed in against the fake server, with its lists loaded.
    std::unique_ptr<TfrmMain> start(FakeServer& server)
    {
        // Replies for both lists are registered before the client thread exists, so the first
        // requests already find them.
        server.on("controllerlist", {FakeServer::Reply::answer({kControllers})});
        server.on("userlist", {FakeServer::Reply::answer({kUsers})});
        ClientThread = new TClientThread(server.address(), server.port());
        auto w = std::make_unique<TfrmMain>();
        w->show();
        // On timeout only a warning is logged and the window is still returned, so the test's own
        // checks report what went wrong. The wait needs both the queue check running and all three
        // controllers from kControllers loaded.
        if (!QTest::qWaitFor([&] { return w->queueCheckRunning() && ControllerList().size() == 3; }))
            qWarning("lists did not arrive");
        return w;
    }
    static void signInAs(qint32 id, const QString& access)
    {
        // DM must already point at the live TDM, because both fields are written through it; init
        // sets DM before its first call here.
        DM->LoggedUser.ID = id;
        DM->LoggedUser.AccessLevel = access;
    }
    // The access text granting exactly these rights.
    static QString rights(std::initializer_list<int> granted)
    {
        // Rights are numbered from 1, so right r is character r - 1 of a 40-character string of
        // '0'. For example, rights({6}) sets index 5 to '1', and rights({}) grants nothing.
        QString access(40, QLatin1Char('0'));
        for (int r : granted)
            access[r - 1] = QLatin1Char('1');
        return access;
    }
    // Selects the row of the user and gives the list the focus.
    static void selectUser(TfrmMain& w, quint64 id)
    {
        auto* view = w.findChild<QAbstractItemView*>(QStringLiteral("LV"));
        QVERIFY(view);
        auto* tabs = w.findChild<QTabWidget*>(QStringLiteral("pcUsers"));
        // Switches the users tab widget to its second page before the view is searched.
        tabs->setCurrentIndex(1);
        for (int row = 0; row < view->model()->rowCount(); ++row) {
            // The view's rows are assumed to follow FilteredUserList in order. Each matching row
            // becomes both current and selected, clearing any earlier selection.
            if (FilteredUserList().at(row)->ID() == id) {
                view->setCurrentIndex(view->model()->index(row, 0));
                view->selectionModel()->select(view->model()->index(row, 0),
                                               QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            }
        }
        w.activateWindow();
        view->setFocus();
        // QTRY_VERIFY retries until focus arrives, because activating the window and taking focus
        // may complete only after events are processed.
        QTRY_VERIFY(view->hasFocus());
    }
    static void selectController(TfrmMain& w, int row)
    {
        auto* tabs = w.findChild<QTabWidget*>(QStringLiteral("pcUsers"));
        QWidget* page = w.findChild<QWidget*>(QStringLiteral("tsControllers"));
        // The controllers page is made visible first, since selecting in a hidden tab's grid would
        // not match what the commands expect.
        tabs->setTabVisible(tabs->indexOf(page), true);
        tabs->setCurrentWidget(page);
        auto* grid = w.findChild<QAbstractItemView*>(QStringLiteral("KC"));
        // Selects whole row `row` through column 1. With row 1, the second controller loaded from
        // kControllers is chosen.
        grid->setCurrentIndex(grid->model()->index(row, 1));
        grid->selectionModel()->select(grid->model()->index(row, 1),
                                       QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }

private slots:
    void initTestCase()
    {
        // Record readers are reset and registered once for the whole run, not per test.
        ResetReaders();
        RegisterRecordReaders();
    }
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        // Each test gets a fresh TDM rooted in its own temporary directory, so nothing written by
        // one test is seen by the next.
        m_dm = std::make_unique<TDM>(m_dir->path());
        m_dm->LPath = m_dir->path() + "/";
        DM = m_dm.get();
        // Starts every test signed in with an empty access text, so no right is held until a test
        // grants one.
        signInAs(1, QString());
        m_shell = std::make_unique<RecordingShell>();
        MessageBox::clearHistory();
        LinkStatus().reset();
        LinkStatus().setBroadcastsEnabled(false);
        MessageQueueList().clear();
        ResetUserLists();
        ControllerList().clear();
        // Null here makes cleanup's delete a no-op for tests that never create a client thread.
        ClientThread = nullptr;
        g_opened = 0;
        // Order matters: the probes are added after the real windows so that they replace them
        // under the same names.
        RegisterWindows(); // the real windows first: the probes replace them
        offerProbes();
    }
    void cleanup()
    {
        // The client thread is deleted before the lists and DM are torn down, so it is gone before
        // the state it might touch.
        delete ClientThread;
        ClientThread = nullptr;
        LinkStatus().setBroadcastsEnabled(false);
        MessageQueueList().clear();
        ResetUserLists();
        ControllerList().clear();
        // Every probe registered by offerProbes is removed by the same names, so the next init
        // starts from the real windows.
        for (const TCommandInfo& c : MainCommands())
            if (*c.window)
                MainWindows::remove(QString::fromLatin1(c.window));
        m_shell.reset();
        DM = nullptr;
        m_dm.reset();
        m_dir.reset();
    }

    // Every command checks its right before anything else; granted, it opens
    // its window with its variant.
    void rightsGateOfWindowCommands_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("granted");
        for (const TCommandInfo& c : MainCommands()) {
            const QString name = QString::fromLatin1(c.action);
            // Commands with conditions of their own are covered below.
            if (!*c.window || c.right == 0 || name == "acUserEdit" || name == "acControllerEdit"
                || name == "acTimeZone" || name == "acUserAdd")
                continue;
            QTest::newRow(qPrintable(name + " granted")) << name << true;
            QTest::newRow(qPrintable(name + " refused")) << name << false;
        }
    }
    void rightsGateOfWindowCommands()
    {
        QFETCH(QString, command);
        QFETCH(bool, granted);
        TfrmMain w;
        const TCommandInfo* c = FindCommand(command);
        QVERIFY(c);
        // Granted means exactly the command's own right and nothing else; refused means no rights
        // at all.
        signInAs(2, granted ? rights({c->right}) : rights({}));
        w.runCommand(*c);
        QCOMPARE(sawRightsMessage(), !granted);
        // Opening is counted by the probe factory, so a refused command must not even construct
        // its window.
        QCOMPARE(g_opened, granted ? 1 : 0);
        if (granted)
            QCOMPARE(g_lastVariant, QString::fromLatin1(c->variant));
    }

    // The commands the main window performs itself refuse without the right
    // and send nothing.
    void rightsGateOfOwnCommands_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("right");
        QTest::newRow("delete user") << "acUserDelete" << 6;
        QTest::newRow("delete controller") << "acControllerDelete" << 1;
        QTest::newRow("load cards") << "acUploadCards" << 1;
        QTest::newRow("rights for department") << "acRightsForDepartment" << 6;
        QTest::newRow("rights for job position") << "acRightsForJobPosition" << 6;
        QTest::newRow("mass operations import") << "acMassOperations" << 6;
        QTest::newRow("payroll import") << "acImportTRZ" << 16;
    }
    void rightsGateOfOwnCommands()
    {
        QFETCH(QString, command);
        QFETCH(int, right);
        FakeServer server;
        server.setDefaultReplies({FakeServer::Reply::answer({})});
        auto w = start(server);
        selectUser(*w, 2);
        const TCommandInfo* c = FindCommand(command);
        QVERIFY(c);
        // Confirms that the command table still requires the right this row expects.
        QCOMPARE(c->right, right);
        // Grants right 1 when the command needs 6, and right 6 otherwise, so the user holds one
        // unrelated right. For acImportTRZ, which needs 16, the user gets only right 6.
        signInAs(2, rights({right == 6 ? 1 : 6})); // some other right only
        QTest::qWait(200); // the start-up requests are through
        // The request count is taken after start-up traffic has settled, so only requests caused
        // by the refused command would change it.
        const int before = server.requestCount();
        // The file dialog is primed so that an import command reaching its dialog would not block
        // the test.
        FileDialog::setNextFileName(QString());
        w->runCommand(*c);
        QVERIFY(sawRightsMessage());
        QTest::qWait(50);
        QCOMPARE(server.requestCount(), before);
    }

    // Pending windows: present, disabled, with a hint saying why.
    void commandsWithoutWindowDisabledWithHint()
    {
        // Without a registered TfrmSchedule, the command using it has no window to open.
        MainWindows::remove(QStringLiteral("TfrmSchedule"));
        TfrmMain w;
        QAction* shifts = action(w, "acShift");
        QVERIFY(!shifts->isEnabled());
        QVERIFY(shifts->toolTip().contains(ResStr(Rs::WindowComesLater)));
        QVERIFY(action(w, "acHoliday")->isEnabled());
        // Reuses the holiday window's registry entry under the schedule name, so the command now
        // has a window.
        MainWindows::add(QStringLiteral("TfrmSchedule"), *MainWindows::find(QStringLiteral("TfrmHoliday")));
        // Command states are recomputed only when updateCommandStates is called; adding the window
        // alone does not enable the action.
        w.updateCommandStates();
        QVERIFY(shifts->isEnabled());
    }

    // A single window opens once, is listed once with its shortcut, comes to
    // the front again, and leaves the list when it closes.
    void singleWindowListedOnceAndRemovedOnClose()
    {
        TfrmMain w;
        w.show();
        QAction* chrono = action(w, "acQueryChronological");
        chrono->trigger();
        // The second trigger must reuse the open single window rather than create another, so the
        // opening count stays 1.
        chrono->trigger();
        QCOMPARE(g_opened, 1);
        QList<QAction*> listed = w.openWindows()->actions();
        QCOMPARE(listed.size(), 1);
        QCOMPARE(listed.at(0)->objectName(), QStringLiteral("action_window_1"));
        // The first listed window gets Alt+1.
        QCOMPARE(listed.at(0)->shortcut(), QKeySequence(Qt::ALT | Qt::Key_1));
        QCOMPARE(listed.at(0)->text(), QStringLiteral("TfrmQueryChronological"));
        QMenu* menu = w.findChild<QMenu*>(QStringLiteral("miOpenWindows"));
        QCOMPARE(menu->actions().size(), 1);

        action(w, "acUserWorkTime")->trigger();
        QCOMPARE(w.openWindows()->actions().size(), 2);
        // The second listed window gets Shift+Alt+1, not Alt+2.
        QCOMPARE(w.openWindows()->actions().at(1)->shortcut(), QKeySequence(Qt::SHIFT | Qt::ALT | Qt::Key_1));

        QWidget* window = w.openWindows()->window(1);
        QVERIFY(window);
        // Closing is asynchronous to the list update, so QTRY_COMPARE waits for the entry to go
        // away.
        window->close();
        QTRY_COMPARE(w.openWindows()->actions().size(), 1);
        QCOMPARE(menu->actions().size(), 1);
        // After the close, no window answers to number 1, and the menu mirrors the remaining
        // single entry.
        QVERIFY(!w.openWindows()->window(1));
        chrono->trigger();
        // The count becomes 3: the chronological query is created once more after the close.
        QCOMPARE(g_opened, 3);
    }

    // From the users list's pop-up menu a report starts from the selected users.
    void reportFromUsersMenuCarriesSelection()
    {
        FakeServer server;
        server.setDefaultReplies({FakeServer::Reply::answer({})});
        auto w = start(server);
        selectUser(*w, 2);
        // The timer is armed before the emit because the emit returns only after the menu closes.
        // The timer fires inside the menu's own loop and picks the report with Return.
        QTimer::singleShot(0, [&] {
            QMenu* menu = w->usersMenu();
            menu->setActiveAction(action(*w, "acForm1976"));
            QTest::keyClick(menu, Qt::Key_Return);
        });
        Q_EMIT w->usersArea()->contextMenuRequested(QPoint(10, 10));
        // By the time the emit returns, the report window has been opened once.
        QCOMPARE(g_opened, 1);
        QVERIFY(g_lastRequest.fromUsersMenu);
        // The request carries the selected user from selectUser, ID 2, and is marked as coming
        // from the users menu.
        QCOMPARE(g_lastRequest.selectedUsers, (QList<quint64>{2}));
        action(*w, "acForm1976")->trigger();
        // Triggering the same action outside the menu clears the users-menu flag in the new
        // request.
        QVERIFY(!g_lastRequest.fromUsersMenu);
    }

    // Deleting a user: the card deletion and the broadcast follow the
    // server's confirmation, never precede it.
    void userDeleteWaitsForTheServer_data()
    {
        QTest::addColumn<bool>("confirmed");
        QTest::newRow("confirmed") << true;
        QTest::newRow("refused") << false;
    }
    void userDeleteWaitsForTheServer()
    {
        QFETCH(bool, confirmed);
        FakeServer server;
        // A confirmation is an answer; a refusal is an error reply, which must end in an error
        // message box.
        server.on("deleteuser", {confirmed ? FakeServer::Reply::answer({}, 1) : FakeServer::Reply::error(4)});
        server.setDefaultReplies({FakeServer::Reply::answer({})});
        auto w = start(server);
        selectUser(*w, 2);
        // Answers yes to the delete confirmation the command asks first.
        MessageBox::setNextAnswer(true);
        action(*w, "acUserDelete")->trigger();
        QTRY_VERIFY(uids(server).contains("deleteuser"));
        QTRY_VERIFY(!ProgressNotice::isOpen());
        // Gives any follow-up requests time to arrive before the order is checked.
        QTest::qWait(100);
        const QStringList sent = uids(server);
        const qsizetype at = sent.indexOf("deleteuser");
        // Only requests after deleteuser count, so a card deletion or broadcast sent earlier would
        // fail this check.
        QCOMPARE(sent.mid(at + 1).filter("cardoperation").size(), confirmed ? 1 : 0);
        QCOMPARE(sent.mid(at + 1).filter("uid_broadcast").size(), confirmed ? 1 : 0);
        // The user leaves the local list only when the server confirms; on refusal user 2 stays.
        QCOMPARE(FindUserIndex(2) < 0, confirmed);
        if (confirmed) {
            // One entry per controller, all for the deleted card.
            const QByteArray cards = server.request(int(sent.indexOf(sent.mid(at + 1).filter("cardoperation").first())));
            // The three controllers from kControllers give three ID_CONTROLLER entries.
            QCOMPARE(cards.count("ID_CONTROLLER"), 3);
        } else {
            QCOMPARE(MessageBox::history().last().kind, MessageBox::Kind::Error);
        }
    }

    void controllerDeleteBroadcastAfterAnswer_data()
    {
        QTest::addColumn<bool>("confirmed");
        QTest::newRow("confirmed") << true;
        QTest::newRow("refused") << false;
    }
    void controllerDeleteBroadcastAfterAnswer()
    {
        QFETCH(bool, confirmed);
        FakeServer server;
        // The trailing * lets the rule match any controlleroperation uid.
        server.on("controlleroperation*", {confirmed ? FakeServer::Reply::answer({}, 1) : FakeServer::Reply::error(4)});
        server.setDefaultReplies({FakeServer::Reply::answer({})});
        auto w = start(server);
        selectController(*w, 1);
        MessageBox::setNextAnswer(true);
        action(*w, "acControllerDelete")->trigger();
        // Waits until exactly one controller operation has been sent before checking what follows
        // it.
        QTRY_VERIFY(uids(server).filter("controlleroperation").size() == 1);
        QTest::qWait(100);
        const QStringList sent = uids(server);
        const qsizetype at = sent.indexOf(sent.filter("controlleroperation").first());
        QCOMPARE(sent.mid(at + 1).filter("uid_broadcast").size(), confirmed ? 1 : 0);
        // Only a confirmed delete removes the selected controller, taking the list from three to
        // two.
        QCOMPARE(ControllerList().size(), confirmed ? 2 : 3);
    }

    // Loading cards into every controller: one after another, each after the
    // previous answer; a controller that never answers ends its wait.
    void massCardLoadOneAfterAnother()
    {
        FakeServer server;
        // The three rules are registered in order for the three controllers: 7 gets an answer, 8
        // gets only an acknowledgement, and 9 gets an error.
        server.on("rfidcardupload", {FakeServer::Reply::answer({}, 5)}, true);
        server.on("rfidcardupload", {FakeServer::Reply::ack()}, true); // acknowledged, never answered
        server.on("rfidcardupload", {FakeServer::Reply::error(4)}, true);
        server.setDefaultReplies({FakeServer::Reply::answer({})});
        ClientThread = new TClientThread(server.address(), server.port());
        QStringList lines;
        TCardUploadRun run([&](const QString& t, int) { lines << t; });
        // The answer limit bounds the wait on controller 8, which never answers, so the run can
        // still finish within the 5000 ms wait.
        run.setAnswerLimit(200);
        QSignalSpy done(&run, &TCardUploadRun::finished);
        QVERIFY(run.start({7, 8, 9}, true));
        // A second start while the first run is active is refused.
        QVERIFY(!run.start({7}, false)); // one run at a time
        QVERIFY(done.wait(5000));
        // Each controller is tried once, including the ones that failed.
        QCOMPARE(uids(server).filter("rfidcardupload").size(), 3);
        const QString loading = ResStr(Rs::LoadingCards);
        QCOMPARE(lines.filter(loading),
                 (QStringList{loading + ": 1 / 3", loading + ": 2 / 3", loading + ": 3 / 3"}));
        QVERIFY(lines.contains(ResStr(Rs::CardsLoaded).arg(4)));
        QVERIFY(lines.contains(ResStr(Rs::CardUploadFailed).arg(8).arg(ResStr(Rs::CardUploadNoAnswer))));
        // section('%', 0, 0) keeps the failure text up to its first remaining placeholder, so the
        // check matches controller 9's failure whatever the reason text is.
        QCOMPARE(lines.filter(ResStr(Rs::CardUploadFailed).arg(9).section('%', 0, 0)).size(), 1);
        QVERIFY(!run.running());
    }

    void cardLoadEndsWhenTheLinkGoesDown()
    {
        FakeServer server;
        // The server drops the link on the first card upload instead of replying.
        server.on("rfidcardupload", {FakeServer::Reply::drop()});
        server.setDefaultReplies({FakeServer::Reply::answer({})});
        ClientThread = new TClientThread(server.address(), server.port());
        QStringList lines;
        TCardUploadRun run([&](const QString& t, int) { lines << t; });
        QSignalSpy done(&run, &TCardUploadRun::finished);
        run.start({7, 8}, true);
        QVERIFY(done.wait(5000));
        // Either the link-lost message or a failure for controller 7 is accepted, whichever the
        // run reports when the connection goes.
        QVERIFY(!lines.filter(ResStr(Rs::CardUploadLinkLost).arg(7)).isEmpty()
                || !lines.filter(ResStr(Rs::CardUploadFailed).arg(7).section('%', 0, 0)).isEmpty());
        QVERIFY(!run.running());
    }

    // Copying access rights to a department asks first, naming how many
    // holders it changes.
    void rightsCopyAsksWithTheCount()
    {
        FakeServer server;
        server.setDefaultReplies({FakeServer::Reply::answer({})});
        auto w = start(server);
        selectUser(*w, 2);
        // The first attempt is declined, so only the question is checked and nothing should be
        // sent.
        MessageBox::setNextAnswer(false);
        action(*w, "acRightsForDepartment")->trigger();
        const QString asked = MessageBox::history().last().text;
        // All three users are in department 5, so selecting user 2 names the other 2 holders along
        // with user 2's MANDATORY_INFO and department name.
        QCOMPARE(asked, ResStr(Rs::AskRightsForDepartment).arg("Склад").arg(2).arg("maria"));
        QTest::qWait(50);
        QVERIFY(!uids(server).contains("abonaments_for_department"));
        MessageBox::setNextAnswer(true);
        action(*w, "acRightsForDepartment")->trigger();
        QTRY_VERIFY(uids(server).contains("abonaments_for_department"));
        // Alone in the job position: nobody else changes, nothing is sent.
        selectUser(*w, 1);
        action(*w, "acRightsForJobPosition")->trigger();
        QCOMPARE(MessageBox::history().last().text, ResStr(Rs::RightsNobodyElse));
        QTest::qWait(50);
        QVERIFY(!uids(server).contains("abonaments_for_jobposition"));
    }

    // An import sends the file and shows the lines the server refused.
    void importReportsRefusedLines()
    {
        FakeServer server;
        server.on("import_file", {FakeServer::Reply::answer({R"({"STATUS":7})", R"({"LINE":3,"STATUS":6})",
                                                             R"({"LINE":5,"STATUS":8})"})});
        server.setDefaultReplies({FakeServer::Reply::answer({})});
        auto w = start(server);
        // A small readable file is written so that the import can send it.
        QFile f(m_dir->path() + "/people.xlsx");
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("PK\x03\x04 workbook");
        f.close();
        FileDialog::setNextFileName(f.fileName());
        action(*w, "acMassOperations")->trigger();
        QTRY_VERIFY(!MessageBox::history().isEmpty());
        const QString shown = MessageBox::history().last().text;
        QVERIFY(shown.startsWith(ResStr(Rs::ImportDuplicate)));
        QVERIFY(shown.contains(ResStr(Rs::ImportLine).arg(3).arg(ResStr(Rs::ImportCardExists))));
        QVERIFY(shown.contains(ResStr(Rs::ImportLine).arg(5).arg(ResStr(Rs::ImportNoPayrollNumber))));
        // The request body is looked up by the position of its uid and must name the chosen file.
        const QJsonObject sent = server.requestObject(int(uids(server).indexOf("import_file")));
        QVERIFY(QJsonDocument(sent).toJson().contains("people.xlsx"));

        // However many lines the server names, the box lists the first 30.
        QList<QByteArray> many{R"({"STATUS":7})"};
        for (int line = 1; line <= 35; ++line)
            many << QStringLiteral(R"({"LINE":%1,"STATUS":6})").arg(line).toUtf8();
        // Old rules are cleared so that this import_file reply replaces the earlier one rather
        // than queueing behind it.
        server.clearRules();
        server.on("import_file", {FakeServer::Reply::answer(many)});
        server.setDefaultReplies({FakeServer::Reply::answer({})});
        MessageBox::clearHistory();
        FileDialog::setNextFileName(f.fileName());
        action(*w, "acMassOperations")->trigger();
        QTRY_VERIFY(!MessageBox::history().isEmpty());
        const QString capped = MessageBox::history().last().text;
        QVERIFY(capped.contains(ResStr(Rs::ImportLine).arg(30).arg(ResStr(Rs::ImportCardExists))));
        QVERIFY(!capped.contains(ResStr(Rs::ImportLine).arg(31).arg(ResStr(Rs::ImportCardExists))));
        QVERIFY(capped.endsWith(QStringLiteral("… (+5)")));

        // A file that cannot be read sends nothing.
        const qsizetype sentBefore = uids(server).filter("import_file").size();
        MessageBox::clearHistory();
        // This file is never created, so opening it fails before anything is sent.
        FileDialog::setNextFileName(m_dir->path() + "/missing.xlsx");
        // The payroll import command is used here, so the read check is shown to apply to it as
        // well.
        action(*w, "acImportTRZ")->trigger();
        QCOMPARE(MessageBox::history().last().text, ResStr(Rs::FileOpenError));
        QTest::qWait(50);
        QCOMPARE(uids(server).filter("import_file").size(), sentBefore);
    }

    // The left menu hides and shows again; the shortcuts desktops take have a
    // second one.
    void leftMenuAndShortcuts()
    {
        TfrmMain w;
        w.show();
        QWidget* menu = w.findChild<QWidget*>(QStringLiteral("pLeftMenu"));
        QAbstractButton* hide = w.findChild<QAbstractButton*>(QStringLiteral("btnHideMenu"));
        QVERIFY(menu->isVisible());
        hide->click();
        QVERIFY(!menu->isVisible());
        // The button's text shows the direction of the next click: >> while hidden and << while
        // shown.
        QCOMPARE(hide->text(), QStringLiteral(">>"));
        hide->click();
        QVERIFY(menu->isVisible());
        QCOMPARE(hide->text(), QStringLiteral("<<"));
        // These commands carry a second shortcut besides their first; the check only requires that
        // the listed sequence is among them.
        QVERIFY(action(w, "acTemperatureMonitor")->shortcuts().contains(QKeySequence("Ctrl+Alt+Shift+T")));
        QVERIFY(action(w, "acAdminDelete")->shortcuts().contains(QKeySequence("Ctrl+Alt+Shift+D")));
        // No two commands share a shortcut.
        QHash<QKeySequence, QString> seen;
        for (QAction* a : w.findChildren<QAction*>()) {
            for (const QKeySequence& k : a->shortcuts()) {
                // Every shortcut of every action in the window is checked against those seen so
                // far. A clash names both actions.
                QVERIFY2(!seen.contains(k), qPrintable(a->objectName() + " and " + seen.value(k)));
                seen.insert(k, a->objectName());
            }
        }
    }
};

QTEST_MAIN(tst_MainCommands)
#include "tst_MainCommands.moc"
