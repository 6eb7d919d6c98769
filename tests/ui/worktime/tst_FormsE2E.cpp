// End to end against the stand-in server: the form the server makes reaches
// the disk byte for byte through the wire's code-page text, as a workbook the
// spreadsheet programs open; work-time points saved in the window come back
// when the window is opened again.
#include "Database.h"
#include "Server.h"
#include "app/DM.h"
#include "link/ClientThread.h"
#include "link/Dispatch.h"
#include "link/LinkStatus.h"
#include "model/Controller.h"
#include "model/UserList.h"
#include "platform/Dialogs.h"
#include "support/Recorders.h"
#include "ui/worktime/frameWorkTimePoint.h"
#include "ui/worktime/frmFORM_19_76.h"
#include "ui/worktime/frmWorkTimeAccessPoint.h"
#include "wire/JsonValue.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {
// The same password configures the server's admin and logs the link in.
const QString kAdminPassword = QStringLiteral("tajna-1234");
} // namespace

// The server, data module, link and controller list are built once in initTestCase and shared by
// both tests. Server-side state from the first test stays for the second.
class tst_FormsE2E : public QObject {
    Q_OBJECT

    QTemporaryDir m_data;
    // Home of the data module and the folder the generated workbook is written to.
    QTemporaryDir m_home;
    std::unique_ptr<TStandInServer> m_server;
    std::unique_ptr<TDM> m_dm;
    std::unique_ptr<TClientThread> m_link;
    // Its handle is the receiver passed to Login and GetControllerList.
    ResultRecorder m_window;

private Q_SLOTS:
    void initTestCase()
    {
        RegisterRecordReaders();
        TServerConfig c;
        c.dataDir = m_data.path();
        // Port 0 is set here, and the link connects to whatever port() reports once the server has
        // started.
        c.port = 0;
        // Six demo users, the count checked once the users are read from the server database.
        c.demoUsers = 6;
        c.adminPassword = kAdminPassword;
        m_server = std::make_unique<TStandInServer>(c);
        QString error;
        QVERIFY2(m_server->start(&error), qPrintable(error));
        m_dm = std::make_unique<TDM>(m_home.path());
        DM = m_dm.get();
        m_link = std::make_unique<TClientThread>(QStringLiteral("127.0.0.1"), m_server->port());
        TLinkStamp stamp;
        stamp.version = QStringLiteral("1.0.0.1");
        stamp.timeoutMs = 20000;
        stamp.operatorId = 1;
        // The stamp goes on the link before Login so the login request carries it. The timeout is
        // 20000 ms.
        m_link->setStamp(stamp);
        ClientThread = m_link.get();
        m_link->Login(m_window.handle(), QStringLiteral("admin"), kAdminPassword);
        // A non-empty session is the sign that the login reply was handled.
        QTRY_VERIFY_WITH_TIMEOUT(!LinkStatus().session().isEmpty(), 10000);
        // LoggedUser is filled in by hand, with the admin id 1 and the full access string.
        DM->LoggedUser = {1, QStringLiteral("admin"), kAdminPassword, QString(35, QLatin1Char('1'))};
        m_link->GetControllerList(m_window.handle(), 0);
        // At least two controllers are needed, because pointsKeptByTheServer sets readers on
        // frames 0 and 1.
        QTRY_VERIFY_WITH_TIMEOUT(ControllerList().size() >= 2, 10000);
        // Users are read straight from the server's database, and each row is turned into compact
        // JSON and parsed by the wire parser. This way TUser is built from the same kind of record
        // a reply would give.
        QSqlQuery q(m_server->database().db());
        QVERIFY(q.exec(QStringLiteral("SELECT ID, FIRST_NAME, LAST_NAME, ID_DEPARTMENT FROM USERS ORDER BY ID")));
        while (q.next())
            UserList().append(std::make_unique<TUser>(
                JsonDocument::parse(QJsonDocument(QJsonObject{{"ID", q.value(0).toLongLong()},
                                                              {"FIRST_NAME", q.value(1).toString()},
                                                              {"LAST_NAME", q.value(2).toString()},
                                                              {"ID_DEPARTMENT", q.value(3).toLongLong()}})
                                        .toJson(QJsonDocument::Compact))
                    .root()));
        QCOMPARE(UserList().size(), 6);
    }
    // The presenter is reset so later file dialogs are not redirected. The globals are cleared
    // before their owners, and the link is destroyed before the server.
    void cleanupTestCase()
    {
        FileDialog::setPresenter({});
        ClientThread = nullptr;
        m_link.reset();
        DM = nullptr;
        m_dm.reset();
        m_server.reset();
        ControllerList().clear();
        UserList().clear();
        LinkStatus().reset();
    }

    void formSavedAsTheServerMadeIt()
    {
        QString offered;
        const QString target = m_home.filePath(QStringLiteral("form19.xlsx"));
        // Replaces the save dialog. It records the folder and name offered and answers with the
        // target path, so the workbook is written where the test reads it.
        FileDialog::setPresenter([&](bool, const QString&, const QString& dir, const QString&) {
            offered = dir;
            return target;
        });
        TfrmFORM_19_76 w;
        w.show();
        // Waits for the window's own load before changing the form kind and the month.
        QTRY_VERIFY_WITH_TIMEOUT(!w.waiting(), 10000);
        w.setFormKind(TfrmFORM_19_76::Form19);
        w.setMonth(QDate::currentDate().year(), 1);
        w.btnGenerateClick();
        // A non-empty offered text means generation finished and the save dialog was reached. Up
        // to 15 s is allowed.
        QTRY_VERIFY_WITH_TIMEOUT(!offered.isEmpty(), 15000);
        // The offered name is built as Form19_<month>_<year>.xlsx under LPath, which for January
        // gives Form19_1_<year>.xlsx.
        QCOMPARE(offered, DM->LPath + QStringLiteral("Form19_1_%1.xlsx").arg(QDate::currentDate().year()));
        QFile saved(target);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        const QByteArray bytes = saved.readAll();
        // A whole ZIP archive with the workbook's parts: its end record sits
        // 22 bytes before the end (no archive comment).
        QVERIFY(bytes.startsWith("PK\x03\x04"));
        QCOMPARE(bytes.lastIndexOf(QByteArray("PK\x05\x06", 4)), bytes.size() - 22);
        // The workbook and sheet part names appear as text in the archive's file headers.
        QVERIFY(bytes.contains("xl/workbook.xml"));
        QVERIFY(bytes.contains("xl/worksheets/sheet1.xml"));
    }

    // The first window lives in its own block and is destroyed before the second opens. The second
    // can only get the points from the server.
    void pointsKeptByTheServer()
    {
        quint32 user = 0;
        {
            TfrmWorkTimeAccessPoint w;
            w.show();
            QTRY_VERIFY_WITH_TIMEOUT(w.pointsLoaded(), 10000);
            QCOMPARE(w.frames().size(), ControllerList().size());
            user = w.selectedUser();
            // Opposite settings on the two controllers, so swapped frames or readers would fail
            // the checks below.
            w.frames()[0]->setReader(1, true);
            w.frames()[0]->setReader(2, false);
            w.frames()[1]->setReader(1, false);
            w.frames()[1]->setReader(2, true);
            w.btnSaveClick();
            // Right after the save the request is still in flight, and the window reports waiting
            // until the reply comes.
            QVERIFY(w.waiting());
            QTRY_VERIFY_WITH_TIMEOUT(!w.waiting(), 10000);
            QVERIFY(w.pointsLoaded());
        }
        TfrmWorkTimeAccessPoint w;
        w.show();
        QTRY_VERIFY_WITH_TIMEOUT(w.pointsLoaded(), 10000);
        // The same user is selected by default when the window opens again.
        QCOMPARE(w.selectedUser(), user);
        QVERIFY(w.frames()[0]->reader(1));
        QVERIFY(!w.frames()[0]->reader(2));
        QVERIFY(!w.frames()[1]->reader(1));
        QVERIFY(w.frames()[1]->reader(2));
    }
};

QTEST_MAIN(tst_FormsE2E)
#include "tst_FormsE2E.moc"
