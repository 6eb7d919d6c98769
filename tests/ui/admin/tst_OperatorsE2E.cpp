// End to end against the stand-in server: an operator created through the
// real editor signs in with exactly the rights given. The client's gate and
// the server both refuse what was not given; the relay permitted is the one
// the server reports for the operator.
#include "Server.h"
#include "app/DM.h"
#include "app/Globals.h"
#include "link/ClientThread.h"
#include "link/Dispatch.h"
#include "link/LinkStatus.h"
#include "model/Controller.h"
#include "model/LoginUser.h"
#include "model/UserList.h"
#include "platform/Dialogs.h"
#include "platform/ResStrings.h"
#include "support/Recorders.h"
#include "ui/admin/frmAllowOpenRelay.h"
#include "ui/admin/frmSoftwareUserAddEdit.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>
#include <memory>

namespace {
// Each password is used twice: the admin one configures the server and then signs in, and the
// guard one is typed into the editor and then used to sign in as the new operator.
const QString kAdminPassword = QStringLiteral("tajna-1234");
const QString kGuardPassword = QStringLiteral("pazach-77");
} // namespace

class tst_OperatorsE2E : public QObject {
    Q_OBJECT

    QTemporaryDir m_data;
    QTemporaryDir m_home;

    // Counts only a result whose name and code both match, so a refusal with the same name but
    // another code does not satisfy a check for 0.
    static bool noticed(const ResultRecorder& r, const QString& name, int code)
    {
        return r.results.contains(ResultRecorder::Result{name, code});
    }

private Q_SLOTS:
    void initTestCase()
    {
        RegisterRecordReaders();
        QVERIFY(m_data.isValid() && m_home.isValid());
    }

    void newOperatorHasExactlyTheRightsGiven()
    {
        TServerConfig c;
        c.dataDir = m_data.path();
        // Port 0 lets the server bind any free port; the link reads the actual one back through
        // server.port().
        c.port = 0; // any free port
        // Five demo users is the count the editor's free-user table must later show.
        c.demoUsers = 5;
        c.adminPassword = kAdminPassword;
        TStandInServer server(c);
        QString error;
        QVERIFY2(server.start(&error), qPrintable(error));

        TDM dm(m_home.path());
        // DM and ClientThread are globals the windows read, so the scope guard below resets them
        // and empties the shared lists even when a check returns early.
        DM = &dm;
        ResultRecorder window;
        TClientThread link(QStringLiteral("127.0.0.1"), server.port());
        TLinkStamp stamp;
        stamp.version = QStringLiteral("1.0.0.1");
        stamp.timeoutMs = 20000;
        stamp.operatorId = 1;
        link.setStamp(stamp);
        ClientThread = &link;
        const auto cleanup = qScopeGuard([] {
            ClientThread = nullptr;
            DM = nullptr;
            ControllerList().clear();
            UserList().clear();
        });
        link.Login(window.handle(), QStringLiteral("admin"), kAdminPassword);
        // Login only sends; a non-empty session in LinkStatus is the sign that the server accepted
        // the admin.
        QTRY_VERIFY_WITH_TIMEOUT(!LinkStatus().session().isEmpty(), 10000);
        // The client keeps its own record of who is signed in; an access string of 35 '1'
        // characters lets the editor's own rights checks pass.
        DM->LoggedUser = {1, QStringLiteral("admin"), kAdminPassword, QString(35, QLatin1Char('1'))};
        link.GetControllerList(window.handle(), 0);
        // Two controllers are needed: the first gets a relay, and the second must end up with
        // none.
        QTRY_VERIFY_WITH_TIMEOUT(ControllerList().size() >= 2, 10000);
        const qint64 first = ControllerList().at(0)->ID();
        const qint64 second = ControllerList().at(1)->ID();

        // The editor: chronological report (9) and remote opening (20), with
        // relay 2 of the first controller only.
        {
            // -1 opens the editor for a new operator rather than an existing one.
            TfrmSoftwareUserAddEdit w(nullptr, -1);
            w.show();
            QTRY_VERIFY_WITH_TIMEOUT(!w.waiting(), 10000);
            QCOMPARE(w.findChild<QTableView*>("ngUsersFree")->model()->rowCount(), 5);
            w.findChild<QLineEdit*>("eName")->setText(QStringLiteral("Пазач"));
            w.findChild<QLineEdit*>("ePassword")->setText(kGuardPassword);
            w.findChild<QLineEdit*>("ePasswordConfirm")->setText(kGuardPassword);
            w.findChild<QCheckBox*>("cbRight9")->setChecked(true);
            w.findChild<QCheckBox*>("cbRight20")->setChecked(true);
            w.editRelays();
            auto* relays = w.findChild<TfrmAllowOpenRelay*>();
            QVERIFY(relays);
            // Item 0 is the first controller and its child 1 stands for relay 2, which is the
            // single "first/2" entry the end of the test expects.
            relays->findChild<QTreeWidget*>("tvControllers")->topLevelItem(0)->child(1)->setCheckState(0, Qt::Checked);
            relays->accept();
            MessageBox::clearHistory();
            // Answers yes to the save's question, so the history must then hold exactly one
            // message, the saved notice.
            MessageBox::setNextAnswer(true);
            w.findChild<QPushButton*>("btnOK")->click();
            QTRY_COMPARE_WITH_TIMEOUT(w.result(), int(QDialog::Accepted), 15000);
            QCOMPARE(MessageBox::history().size(), 1);
            QCOMPARE(MessageBox::history().first().text, ResStr(Rs::OperatorSaved));
        }

        // The new operator signs in on this link, as the sign-in window does.
        const QString adminSession = LinkStatus().session();
        link.Login(window.handle(), QStringLiteral("Пазач"), kGuardPassword);
        // Requiring a session other than the admin's keeps the old session from passing as the new
        // login.
        QTRY_VERIFY_WITH_TIMEOUT(!LinkStatus().session().isEmpty() && LinkStatus().session() != adminSession, 15000);
        window.results.clear();
        link.GetAdmins(window.handle(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(noticed(window, "login", 0), 10000);
        qint64 id = 0;
        for (const auto& op : LoginUserList())
            if (op->UserName() == QStringLiteral("Пазач")) {
                id = op->ID();
                // ID and access string come from the server's list, so the client gate below
                // judges with the rights the server stored.
                DM->LoggedUser = {qint32(id), op->UserName(), kGuardPassword, op->AccessLvl()};
            }
        QVERIFY(id > 2);
        // The stamp carries the operator ID on each request, so from here on the server judges
        // requests as the new operator.
        stamp.operatorId = id;
        link.setStamp(stamp);

        // The client's gate: the report yes, managing operators or controllers no.
        MessageBox::clearHistory();
        QVERIFY(DM->CheckRights(rightChronologicalReport, true));
        QVERIFY(DM->CheckRights(rightRemoteOpening, true));
        QVERIFY(!TfrmSoftwareUserAddEdit(nullptr, -1).canOpen());
        QVERIFY(!DM->CheckRights(rightManageControllers, true));
        // Each refused check shows one message and each granted check shows none, which makes
        // exactly two.
        QCOMPARE(MessageBox::history().size(), 2);

        // The server: the same, asked directly.
        window.results.clear();
        // The three requests go out without waiting, and each result is awaited on its own because
        // their order is not fixed.
        link.ReportChronological(0, 0, 0, QStringLiteral("0"), QDate(2026, 1, 1), QDate(2026, 1, 2), 0,
                                 window.handle(), 0);
        link.AddAdmin(window.handle(), QStringLiteral("Самозван"), QStringLiteral("x"), QString(35, QLatin1Char('1')),
                      {}, {}, 0);
        link.GetSoftwareUserRights(window.handle(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(noticed(window, "report_chronological", 0), 10000);
        // Code 5 for adding an operator and for reading operator 1's rights shows the server
        // refused both, while the report came back with 0.
        QTRY_VERIFY_WITH_TIMEOUT(noticed(window, "add_admin", 5), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(noticed(window, "software_user_rights", 5), 10000);

        // Its own record: relay 2 of the first controller, nothing of the second.
        window.results.clear();
        link.GetSoftwareUserRights(window.handle(), id);
        QTRY_VERIFY_WITH_TIMEOUT(noticed(window, "software_user_rights", 0), 10000);
        QCOMPARE(SoftwareUserRightsList().size(), 1);
        const auto* ctrls = SoftwareUserRightsList().first()->Controllers();
        QVERIFY(ctrls);
        QStringList allowed;
        // Relays 1 to 4 of each listed controller are collected as "id/relay", so any extra relay
        // or controller makes the list differ.
        for (const auto& ctrl : *ctrls)
            for (int n = 1; n <= 4; ++n)
                if (ctrl->ALLOW_OPEN_RELAY(n))
                    allowed << QStringLiteral("%1/%2").arg(ctrl->ID()).arg(n);
        QCOMPARE(allowed, QStringList{QStringLiteral("%1/2").arg(first)});
        // With distinct IDs, the single "first/2" entry also shows that nothing of the second
        // controller was granted.
        QVERIFY(second != first);
    }
};

QTEST_MAIN(tst_OperatorsE2E)
#include "tst_OperatorsE2E.moc"
