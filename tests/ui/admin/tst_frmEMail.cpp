// The e-mail schedule windows against the fake server: an edit saves the
// schedule it was opened for (never a stale "last insert ID"), a new schedule
// takes the ID of its own save's answer, the exact keys of a save, the
// department tree's first node, the test send only after saving, and the list
// that opens the editor for the selected row.
#include "app/DM.h"
#include "app/Globals.h"
#include "link/ClientThread.h"
#include "link/Dispatch.h"
#include "model/Holders.h"
#include "platform/Dialogs.h"
#include "platform/ResStrings.h"
#include "support/FakeServer.h"
#include "ui/admin/frmEMailConfigure.h"
#include "ui/admin/frmEMailList.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>
#include <memory>

namespace {

// Фирма(0) +- Администрация(3) +- Каса(7); +- Склад(9)
QByteArray departments()
{
    // Rows carry a department ID and a parent ID, -1 marking the root; the array is turned into
    // compact text and nested as a string under DEPARTMENTS, so the client has to parse JSON
    // twice.
    QJsonArray a;
    for (const auto& [id, parent, name] : {std::tuple{0, -1, "Фирма"}, std::tuple{3, 0, "Администрация"},
                                           std::tuple{7, 3, "Каса"}, std::tuple{9, 0, "Склад"}})
        a.append(QJsonObject{{"ID", 0}, {"NAME", QString::fromUtf8(name)}, {"ID_DEPARTMENT", id}, {"PARENT_ID", parent}});
    const QString text = QString::fromUtf8(QJsonDocument(a).toJson(QJsonDocument::Compact));
    return QJsonDocument(QJsonObject{{"DEPARTMENTS", text}}).toJson(QJsonDocument::Compact);
}

// Only the ID and the repetition number vary; the days (Monday and Friday), report 69 and
// departments "3,7" are the values editSavesItsOwnSchedule checks after loading.
QByteArray settings(int id, int repeat)
{
    return QStringLiteral(R"({"ID":%1,"SMTP_SERVER":"smtp.example.com","SMTP_PORT":587,"SMTP_SSL":1,)"
                          R"("SENDER_ADDRESS":"r@example.com","USERNAME_":"reports","PASSWORD_":"Mail-Secret-77",)"
                          R"("SUBJECT":"Отчет","START_DATE_TIME_":"31.01.2026 07:30:00","REOCCURANCE":%2,)"
                          R"("REPORT_NUM":69,"PERIOD_NUM":1,"ID_DEPARTMENT":"3,7","RECEPIENTS":"a@example.com",)"
                          R"("MONDAY":1,"TUESDAY":0,"WEDNESDAY":0,"THURSDAY":0,"FRIDAY":1,"SATURDAY":0,"SUNDAY":0,"LANGUAGE":0})")
        .arg(id)
        .arg(repeat)
        .toUtf8();
}

// A row of the schedule list, where only the ID and the subject vary.
QByteArray item(int id, const char* subject)
{
    return QStringLiteral(R"({"ID":%1,"SUBJECT_":"%2","START_DATE_":"31.01.2026 07:30:00","START_TIME_":"07:30:00",)"
                          R"("MONDAY":0,"TUESDAY":0,"WEDNESDAY":0,"THURSDAY":0,"FRIDAY":0,"SATURDAY":0,"SUNDAY":0,)"
                          R"("LANGUAGE":0,"REOCCURANCE":0})")
        .arg(id)
        .arg(QString::fromUtf8(subject))
        .toUtf8();
}

} // namespace

class tst_frmEMail : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<FakeServer> m_server;
    std::unique_ptr<TDM> m_dm;

    template <class T>
    static T* child(QWidget* w, const QString& name)
    {
        T* c = w->findChild<T*>(name);
        if (!c)
            qWarning("no child %s", qPrintable(name));
        return c;
    }
    // Each request's QRY is itself a JSON string and is decoded into an object; exe -1 keeps every
    // request of the UID, any other value only those whose EXE equals it.
    QList<QJsonObject> queriesOf(const QString& uid, int exe = -1) const
    {
        QList<QJsonObject> out;
        for (int i = 0; i < m_server->requestCount(); ++i) {
            const QJsonObject r = m_server->requestObject(i);
            if (m_server->requestUid(i) == uid && (exe < 0 || r.value("EXE").toInt() == exe))
                out << QJsonDocument::fromJson(r.value("QRY").toString().toUtf8()).object();
        }
        return out;
    }
    // Opens the editor of schedule 7 and waits for its settings.
    void openEdit(TfrmEMailConfigure& w)
    {
        w.show();
        // The loaded subject shows the load answer was applied; waiting() then covers the requests
        // still open, such as the department tree.
        QTRY_COMPARE(child<QLineEdit>(&w, "eSubject")->text(), QString("Отчет"));
        QTRY_VERIFY(!w.waiting());
    }

private Q_SLOTS:
    void initTestCase() { RegisterRecordReaders(); }
    void init()
    {
        MessageBox::clearHistory();
        m_dir = std::make_unique<QTemporaryDir>();
        m_server = std::make_unique<FakeServer>();
        m_dm = std::make_unique<TDM>(m_dir->path());
        DM = m_dm.get();
        DM->LoggedUser.AccessLevel = QString(35, QLatin1Char('1'));
        // A new client thread is made for each test function and deleted in cleanup before the
        // server it talks to.
        ClientThread = new TClientThread(m_server->address(), m_server->port());
        m_server->on("getdepartmentstream", {FakeServer::Reply::answer({departments()})});
        m_server->on("email_settings_load", {FakeServer::Reply::answer({settings(7, 3)})});
        m_server->on("email_settings_test", {FakeServer::Reply::answer({R"({"RESULT":"not sent"})"})});
    }
    void cleanup()
    {
        delete ClientThread;
        ClientThread = nullptr;
        DM = nullptr;
        m_dm.reset();
        m_server.reset();
        m_dir.reset();
    }

    // The edit fills every field; saving sends the schedule's own ID each
    // time, whatever ID the answers or other windows left behind.
    void editSavesItsOwnSchedule()
    {
        // The answer names another row's ID (as an insert elsewhere would).
        m_server->on("dummyexecsql", {FakeServer::Reply::answer({R"({"ID":3})"})});
        // LastInsertID holds another row's ID, so a save that took it instead of ID_Edit would
        // send 3 and fail the checks below.
        LastInsertID = 3;
        TfrmEMailConfigure w(nullptr, 7);
        int saved = 0;
        // The hook counts completed saves, so each round must raise it by exactly one.
        w.fOnSave = [&] { ++saved; };
        // Save is disabled before loading, so btnSave stays off until a field is changed in the
        // loop below.
        w.setSaveEnabled(false);
        openEdit(w);
        QCOMPARE(child<QLineEdit>(&w, "ePass")->echoMode(), QLineEdit::Password);
        QVERIFY(!child<QPushButton>(&w, "btnSave")->isEnabled());
        // Custom repetition with Monday and Friday; attachments 0, 2 and 6; departments 3 and 7.
        QCOMPARE(w.Days, (std::array<int, 7>{1, 0, 0, 0, 1, 0, 0}));
        QCOMPARE(w.reportNum(), 69u);
        QCOMPARE(w.departmentText(), QString("3,7"));
        QCOMPARE(w.checkedDepartments(), 2);

        // The first save's answer reports ID 3, and the second round checks that the schedule
        // still saves as 7 after that answer.
        for (int round = 1; round <= 2; ++round) {
            child<QLineEdit>(&w, "eSubject")->setText(QStringLiteral("Отчет %1").arg(round));
            QVERIFY(child<QPushButton>(&w, "btnSave")->isEnabled());
            child<QPushButton>(&w, "btnSave")->click();
            QTRY_COMPARE(queriesOf("dummyexecsql").size(), round);
            QTRY_COMPARE(saved, round);
            QCOMPARE(w.ID_Edit, qint64(7));
        }
        const QJsonObject q = queriesOf("dummyexecsql").last();
        QCOMPARE(q.value("ID_EDIT").toInt(), 7);
        // Exactly 22 keys, so a save that adds or drops a field fails here as well as any wrong
        // value.
        QCOMPARE(q.keys().size(), 22);
        QCOMPARE(q.value("SUBJECT").toString(), QString("Отчет 2"));
        QCOMPARE(q.value("PASS").toString(), QString("Mail-Secret-77"));
        QCOMPARE(q.value("START_DATETIME").toString(), QString("31.01.2026 07:30:00"));
        QCOMPARE(q.value("REOCCURANCE").toInt(), 3);
        QCOMPARE(q.value("REPORT_NUM").toInt(), 69);
        QCOMPARE(q.value("PERIOD_NUM").toInt(), 1);
        QCOMPARE(q.value("ID_DEPARTMENT").toString(), QString("3,7"));
        // Only Monday and Friday are set in the loaded days, so the two together must sum to 2.
        QCOMPARE(q.value("MONDAY").toInt() + q.value("FRIDAY").toInt(), 2);
        QCOMPARE(q.value("SMTP_SSL").toInt(), 1);
        // After saving with nothing pending, the test send is available.
        QVERIFY(child<QPushButton>(&w, "btnTest")->isEnabled());
    }

    // A new schedule is sent with ID 0 and then edits the ID its answer gave.
    void addTakesTheIdOfItsAnswer()
    {
        m_server->on("dummyexecsql", {FakeServer::Reply::answer({R"({"ID":12})"})});
        // -1 makes a new schedule; loadAccountFrom(7) reads schedule 7 but copies only its account
        // fields, as the empty recipient then shows.
        TfrmEMailConfigure w(nullptr, -1);
        w.loadAccountFrom(7);
        w.show();
        QTRY_COMPARE(child<QLineEdit>(&w, "eSMTPAddress")->text(), QString("smtp.example.com"));
        QTRY_VERIFY(!w.waiting());
        // Only the account is taken over.
        QVERIFY(child<QLineEdit>(&w, "eRecepient")->text().isEmpty());
        child<QLineEdit>(&w, "eRecepient")->setText(QStringLiteral("x@example.com"));
        child<QPushButton>(&w, "btnSave")->click();
        // ID_Edit changes only when the first save's answer arrives, and the second save must then
        // send 12 rather than 0.
        QTRY_COMPARE(w.ID_Edit, qint64(12));
        child<QLineEdit>(&w, "eSubject")->setText(QStringLiteral("Ново"));
        child<QPushButton>(&w, "btnSave")->click();
        QTRY_COMPARE(queriesOf("dummyexecsql").size(), 2);
        QCOMPARE(queriesOf("dummyexecsql")[0].value("ID_EDIT").toInt(), 0);
        // With no department checked, a new schedule sends "0".
        QCOMPARE(queriesOf("dummyexecsql")[0].value("ID_DEPARTMENT").toString(), QString("0"));
        QCOMPARE(queriesOf("dummyexecsql")[1].value("ID_EDIT").toInt(), 12);
    }

    // The first node takes every node with it; the count leaves it out.
    void firstNodeChecksAll()
    {
        TfrmEMailConfigure w(nullptr, 7);
        openEdit(w);
        auto* tree = child<QTreeWidget>(&w, "tvDepartments");
        tree->topLevelItem(0)->setCheckState(0, Qt::Checked);
        QCOMPARE(w.departmentText(), QString("0,3,7,9"));
        // The text includes root 0, giving "0,3,7,9", but the count is 3 because the root is left
        // out.
        QCOMPARE(w.checkedDepartments(), 3);
        QVERIFY(child<QPushButton>(&w, "btnSave")->isEnabled());
        tree->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
        // Unchecking the root clears the others too, so the text falls back to "0", the same value
        // sent when nothing is checked.
        QCOMPARE(w.departmentText(), QString("0"));
    }

    // A repetition number out of range shows "every day"; testing with
    // unsaved changes asks for a save and sends nothing.
    void testNeedsSavedChanges()
    {
        m_server->clearRules();
        m_server->on("getdepartmentstream", {FakeServer::Reply::answer({departments()})});
        // A repetition number of 5 is out of range; the editor is expected to show daily.
        m_server->on("email_settings_load", {FakeServer::Reply::answer({settings(7, 5)})});
        TfrmEMailConfigure w(nullptr, 7);
        // Save is disabled after loading, so changing the recipient leaves unsaved changes behind.
        w.setSaveEnabled(false);
        openEdit(w);
        QVERIFY(child<QRadioButton>(&w, "rbDaily")->isChecked());
        child<QLineEdit>(&w, "eRecepient")->setText(QStringLiteral("b@example.com"));
        child<QPushButton>(&w, "btnTest")->click();
        // Exactly one message, asking for a save, and no test request reaches the server.
        QCOMPARE(MessageBox::history().size(), 1);
        QCOMPARE(MessageBox::history().last().text, ResStr(Rs::EMailSaveFirst));
        QVERIFY(queriesOf("email_settings_test").isEmpty());
    }

    // The list opens the editor for the selected row; a removal sends its ID.
    void listEditsSelectedRow()
    {
        m_server->on("email_schedule_list", {FakeServer::Reply::answer({item(3, "Първи"), item(7, "Втори")})});
        m_server->on("dummyexecsql", {FakeServer::Reply::answer()});
        TfrmEMailList w;
        w.show();
        auto* grid = child<QTableWidget>(&w, "ng");
        QTRY_COMPARE(grid->rowCount(), 2);
        QTRY_VERIFY(w.canclose);
        // Column 4 of the grid holds the subject.
        QCOMPARE(grid->item(1, 4)->text(), QString("Втори"));
        grid->setCurrentCell(1, 0);
        // Starting at -2 ensures a comparison with 7 cannot pass unless the editor was actually
        // handed over.
        qint64 opened = -2;
        const auto keep = TfrmEMailList::RunEditor;
        // RunEditor is a static hook; it is put back right after the click so a failing comparison
        // cannot leave it replaced for later tests.
        TfrmEMailList::RunEditor = [&](TfrmEMailConfigure* e) { opened = e->ID_Edit; };
        child<QPushButton>(&w, "btnEdit")->click();
        TfrmEMailList::RunEditor = keep;
        QCOMPARE(opened, qint64(7));

        MessageBox::setNextAnswer(true);
        child<QPushButton>(&w, "btnDelete")->click();
        // Counting only EXE 43 keeps the removal apart from any other statement sent under the
        // same UID.
        QTRY_COMPARE(queriesOf("dummyexecsql", 43).size(), 1);
        QCOMPARE(queriesOf("dummyexecsql", 43)[0].value("ID_EDIT").toInt(), 7);
        // The removed row leaves the grid once the answer arrives, and canclose is true again
        // afterwards.
        QTRY_COMPARE(grid->rowCount(), 1);
        QVERIFY(w.canclose);
    }
};

QTEST_MAIN(tst_frmEMail)
#include "tst_frmEMail.moc"
