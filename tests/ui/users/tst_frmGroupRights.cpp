// Group access rights against the fake server: who starts checked (not the
// holder who has left), what the department page checks, and the enrolment
// request for the checked holders.
#include "app/DM.h"
#include "app/Globals.h"
#include "link/ClientThread.h"
#include "link/Dispatch.h"
#include "model/Controller.h"
#include "model/UserList.h"
#include "platform/Dialogs.h"
#include "platform/ResStrings.h"
#include "support/FakeServer.h"
#include "ui/users/HolderGridModel.h"
#include "ui/users/frmGroupRights.h"
#include "wire/JsonValue.h"

#include <QCheckBox>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {

// Builds one holder record as JSON text from a template. The enabled flag is written as 1 or 0, so
// user(31, "Вера", 4, 7003, false) gives ENABLED 0, which the tests treat as a holder who has
// left.
QByteArray user(qint64 id, const char* first, qint64 dept, quint64 card, bool enabled)
{
    return QStringLiteral(R"({"ID":%1,"FIRST_NAME":"%2","ID_DEPARTMENT":%3,"CARD":%4,"ENABLED":%5})")
        .arg(id)
        .arg(QString::fromUtf8(first))
        .arg(dept)
        .arg(card)
        .arg(enabled ? 1 : 0)
        .toUtf8();
}

// Фирма(0) > Склад(4) > Рампа(7)
QByteArray stream()
{
    QJsonArray tree;
    // Every row has ID 0. The node is identified by ID_DEPARTMENT and its parent by PARENT_ID,
    // with -1 marking the root, so 4 hangs under 0 and 7 hangs under 4.
    tree.append(QJsonObject{{"ID", 0}, {"NAME", "Фирма"}, {"ID_DEPARTMENT", 0}, {"PARENT_ID", -1}});
    tree.append(QJsonObject{{"ID", 0}, {"NAME", "Склад"}, {"ID_DEPARTMENT", 4}, {"PARENT_ID", 0}});
    tree.append(QJsonObject{{"ID", 0}, {"NAME", "Рампа"}, {"ID_DEPARTMENT", 7}, {"PARENT_ID", 4}});
    // The department array is serialised to compact text and then placed as a string value under
    // DEPARTMENTS, not as a nested array. The reply is therefore JSON inside a JSON string.
    const QString text = QString::fromUtf8(QJsonDocument(tree).toJson(QJsonDocument::Compact));
    return QJsonDocument(QJsonObject{{"DEPARTMENTS", text}}).toJson(QJsonDocument::Compact);
}

} // namespace

class tst_frmGroupRights : public QObject {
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
    // Matches by prefix, so "cardoperation" also catches "cardoperationenroll". Each match's QRY
    // field is a string holding JSON, which is parsed again into an object.
    QList<QJsonObject> queriesOf(const QString& uid) const
    {
        QList<QJsonObject> out;
        for (int i = 0; i < m_server->requestCount(); ++i)
            if (m_server->requestUid(i).startsWith(uid))
                out << QJsonDocument::fromJson(m_server->requestObject(i).value("QRY").toString().toUtf8()).object();
        return out;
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
        // Every position of the logged user's access string is set to '1' before any window is
        // built.
        DM->LoggedUser.AccessLevel = QString(35, QLatin1Char('1'));
        ControllerList().clear();
        // The second controller has an empty RFID_1_DESCRIPTION, which the first test expects to
        // be shown as "-".
        for (const char* c : {R"({"ID":2,"IP":"10.0.0.2","DESCRIPTION":"Главен вход","RFID_1_DESCRIPTION":"Вход","RFID_2_DESCRIPTION":"Изход"})",
                              R"({"ID":5,"IP":"10.0.0.5","DESCRIPTION":"Склад","RFID_1_DESCRIPTION":"","RFID_2_DESCRIPTION":"Рампа"})"})
            ControllerList().append(std::make_unique<TController>(JsonDocument::parse(QByteArray(c)).root()));
        // Three holders: Вера has left; Борис has no card.
        UserList().clear();
        // Holders are added out of name order and out of id order. Вера (31) has left and is in
        // department 4, Анна (12) is in department 4 with card 7001, and Борис (40) is in
        // sub-department 7 with card 0.
        for (const QByteArray& u : {user(31, "Вера", 4, 7003, false), user(12, "Анна", 4, 7001, true),
                                    user(40, "Борис", 7, 0, true)})
            UserList().append(std::make_unique<TUser>(JsonDocument::parse(u).root()));
        ClientThread = new TClientThread(m_server->address(), m_server->port());
        // The tree reply is registered before any window exists. The starred UID gives the
        // card-operation requests an empty answer, which the save test waits for before its
        // message appears.
        m_server->on("getdepartmentstream", {FakeServer::Reply::answer({stream()})});
        m_server->on("cardoperation*", {FakeServer::Reply::answer()});
    }
    // The client thread is deleted before the server it points at is reset. The globals are nulled
    // so the next test never sees the freed objects.
    void cleanup()
    {
        delete ClientThread;
        ClientThread = nullptr;
        DM = nullptr;
        UserList().clear();
        ControllerList().clear();
        m_dm.reset();
        m_server.reset();
        m_dir.reset();
    }

    // Sorted by name, everyone still employed checked; the readers are named
    // after the chosen controller ("-" for a reader without a name).
    void holdersWhoLeftAreNotPreselected()
    {
        TfrmGroupRights w;
        w.show();
        // The expected list follows name order: Анна before Борис. Вера is left out only because
        // ENABLED is 0.
        QCOMPARE(w.checkedUsers(), QList<qint64>({12, 40})); // Анна, Борис; not Вера
        // The combo text is the description followed by the IP in parentheses.
        QCOMPARE(child<QComboBox>(&w, "cbController")->currentText(), QString("Главен вход (10.0.0.2)"));
        QCOMPARE(child<QCheckBox>(&w, "cbReader1")->text(), QString("Вход"));
        // Choosing controller ID 5 relabels both reader boxes. Its empty first name becomes "-".
        child<QComboBox>(&w, "cbController")->setCurrentIndex(1);
        QCOMPARE(child<QCheckBox>(&w, "cbReader1")->text(), QString("-"));
        QCOMPARE(child<QCheckBox>(&w, "cbReader2")->text(), QString("Рампа"));
    }

    // One enrolment for the checked holders: the chosen controller, time zone
    // and readers, old card 0, the holder's card (0 too), audit code 15.
    void saveEnrolsCheckedHolders()
    {
        TfrmGroupRights w;
        w.show();
        // Waits for the department-tree reply, so that the save below is not made while the window
        // is still busy.
        QTRY_VERIFY(!w.waiting()); // the department tree
        w.setChecked(31, true); // checked by hand, Вера is included
        child<QComboBox>(&w, "cbController")->setCurrentIndex(1);
        child<QSpinBox>(&w, "seTimeZone")->setValue(3);
        child<QCheckBox>(&w, "cbReader2")->setChecked(true);
        child<QPushButton>(&w, "btnSave")->click();
        // Exactly one card-operation request is expected for all three holders. The next check
        // confirms that it is the last request sent and that its UID is cardoperationenroll.
        QTRY_COMPARE(queriesOf("cardoperation").size(), 1);
        QCOMPARE(m_server->requestUid(m_server->requestCount() - 1), QString("cardoperationenroll"));
        const QJsonObject q = queriesOf("cardoperation")[0];
        QCOMPARE(q.value("LOG_FUNC").toInt(), 15);
        const QJsonArray ops = q.value("CARD_OPERATION").toArray();
        QCOMPARE(ops.size(), 3);
        QList<int> users;
        for (const QJsonValue& v : ops) {
            const QJsonObject o = v.toObject();
            users << o.value("ID_USER").toInt();
            // Controller 5 comes from combo index 1, time zone 3 from the spin box, and only
            // reader 2 is on.
            QCOMPARE(o.value("ID_CONTROLLER").toInt(), 5);
            QCOMPARE(o.value("CARDOLD").toInt(), 0);
            QCOMPARE(o.value("TIMEZONE").toInt(), 3);
            QCOMPARE(o.value("RFID_1").toInt(), 0);
            QCOMPARE(o.value("RFID_2").toInt(), 1);
        }
        // The order 12, 40, 31 matches the name order Анна, Борис, Вера.
        QCOMPARE(users, QList<int>({12, 40, 31}));
        // Борис has no card, so his CARDNEW is 0. Вера's card 7003 is sent as is.
        QCOMPARE(ops[1].toObject().value("CARDNEW").toInt(), 0);
        QCOMPARE(ops[2].toObject().value("CARDNEW").toInt(), 7003);
        QTRY_COMPARE(MessageBox::history().size(), 1);
        QCOMPARE(MessageBox::history()[0].text, ResStr(Rs::GroupSaved));
    }

    // Nobody checked: the operator is told and nothing is sent.
    void nobodyCheckedSendsNothing()
    {
        TfrmGroupRights w;
        w.show();
        QTRY_VERIFY(!w.waiting());
        child<QPushButton>(&w, "btnUncheckAll")->click();
        child<QPushButton>(&w, "btnSave")->click();
        // QCOMPARE is used rather than QTRY, so the warning must already be shown when the click
        // returns.
        QCOMPARE(MessageBox::history().size(), 1);
        QCOMPARE(MessageBox::history()[0].text, ResStr(Rs::GroupSelectOne));
        // Gives any stray request 30 ms to reach the fake server before checking that none
        // arrived.
        QTest::qWait(30);
        QVERIFY(queriesOf("cardoperation").isEmpty());
    }

    // A department checks exactly its own holders who have not left
    // (sub-departments not included), listed from 0; the top node only clears the list.
    void departmentChecksItsHolders()
    {
        TfrmGroupRights w;
        w.show();
        // QTRY re-runs selectDepartment until it returns true, that is, once the tree is
        // available.
        QTRY_VERIFY(w.selectDepartment(4));
        // Department 4 holds Анна and Вера, but Вера has left and Борис sits in sub-department 7.
        // Only 12 remains, and it replaces the starting checks of 12 and 40.
        QCOMPARE(w.checkedUsers(), QList<qint64>{12});
        QCOMPARE(w.departmentUsersModel()->rows().size(), 1);
        QCOMPARE(w.departmentUsersModel()->rows()[0].no, 0);
        QCOMPARE(w.departmentUsersModel()->rows()[0].id, qint64(12));
        // Node 0 empties the grid but leaves the checks from department 4 as they were.
        QVERIFY(w.selectDepartment(0));
        QVERIFY(w.departmentUsersModel()->rows().isEmpty());
        QCOMPARE(w.checkedUsers(), QList<qint64>{12});
    }
};

QTEST_MAIN(tst_frmGroupRights)
#include "tst_frmGroupRights.moc"
