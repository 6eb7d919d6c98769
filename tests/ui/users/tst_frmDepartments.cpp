// The departments window against the fake server: the tree each change sends
// (always the whole tree, whatever the filter and sort show), the names and
// IDs refused before anything is sent, deleting with the branch's holders in
// the question, card holders moved and listed again after the server's push,
// the shift mode, the access template, and a window that is usable again
// after a time-out.
#include "app/DM.h"
#include "app/Globals.h"
#include "link/ClientThread.h"
#include "link/Dispatch.h"
#include "link/LinkStatus.h"
#include "model/Department.h"
#include "model/Schedule.h"
#include "model/UserList.h"
#include "platform/Dialogs.h"
#include "platform/ResStrings.h"
#include "support/FakeClock.h"
#include "support/FakeServer.h"
#include "ui/common/InputBox.h"
#include "ui/users/DepartmentTreeModel.h"
#include "ui/users/HolderGridModel.h"
#include "ui/users/frmDepartments.h"
#include "wire/JsonValue.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QCheckBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableView>
#include <QTemporaryDir>
#include <QTreeView>
#include <QtTest>
#include <memory>

namespace {

struct Dept {
    qint64 id;
    qint64 parent; // -1 for the top
    const char* name;
    qint64 cost = 0;
};

// Фирма(0)
//  +- Администрация(1)
//  |   +- Счетоводство(2)
//  |   |   +- Каса(5)
//  |   +- Човешки ресурси(3)
//  +- Склад(4)          cost centre 400
//  +- Склад(6)          cost centre 600 (same name, its own cost centre)
const QList<Dept> kTree{{0, -1, "Фирма"},          {1, 0, "Администрация", 100}, {2, 1, "Счетоводство"},
                        {5, 2, "Каса"},            {3, 1, "Човешки ресурси"},    {4, 0, "Склад", 400},
                        {6, 0, "Склад", 600}};

QByteArray streamAnswer(const QList<Dept>& depts)
{
    QJsonArray a;
    for (const Dept& d : depts) {
        QJsonObject o{{"ID", 0},
                      {"NAME", QString::fromUtf8(d.name)},
                      {"ID_DEPARTMENT", d.id},
                      {"PARENT_ID", d.parent},
                      {"COST_CENTER", d.cost},
                      {"TYPE", d.cost ? "т" : ""}};
        a.append(o);
    }
    const QString text = QString::fromUtf8(QJsonDocument(a).toJson(QJsonDocument::Compact));
    return QJsonDocument(QJsonObject{{"DEPARTMENTS", text}}).toJson(QJsonDocument::Compact);
}

QByteArray user(qint64 id, const QString& name, qint64 dept, bool enabled = true)
{
    return QJsonDocument(QJsonObject{{"ID", id},
                                     {"FIRST_NAME", name},
                                     {"MANDATORY_INFO", name},
                                     {"ID_DEPARTMENT", dept},
                                     {"ENABLED", enabled ? 1 : 0}})
        .toJson(QJsonDocument::Compact);
}

void putUsers(const QList<QByteArray>& users)
{
    UserList().clear();
    for (const QByteArray& u : users)
        UserList().append(std::make_unique<TUser>(JsonDocument::parse(u).root()));
}

} // namespace

class tst_frmDepartments : public QObject {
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
    QJsonObject query(int i) const
    {
        return QJsonDocument::fromJson(m_server->requestObject(i).value("QRY").toString().toUtf8()).object();
    }
    QList<QJsonObject> queriesOf(const QString& uid) const
    {
        QList<QJsonObject> out;
        for (int i = 0; i < m_server->requestCount(); ++i)
            if (m_server->requestUid(i) == uid)
                out << query(i);
        return out;
    }
    int countOf(const QString& uid) const { return int(queriesOf(uid).size()); }
    // The tree a change sent: "name(id)<parent id" per node, in order.
    static QStringList sentTree(const QJsonObject& q)
    {
        QStringList out;
        const QJsonArray a = QJsonDocument::fromJson(q.value("DEPARTMENTS_CHR").toString().toUtf8()).array();
        for (const QJsonValue& v : a) {
            const QJsonObject o = v.toObject();
            out << QStringLiteral("%1(%2)<%3")
                       .arg(o.value("NAME").toString())
                       .arg(o.value("ID_DEPARTMENT").toInteger())
                       .arg(o.value("PARENT_ID").toInteger());
        }
        return out;
    }
    static QJsonObject sentNode(const QJsonObject& q, qint64 id)
    {
        const QJsonArray a = QJsonDocument::fromJson(q.value("DEPARTMENTS_CHR").toString().toUtf8()).array();
        for (const QJsonValue& v : a)
            if (v.toObject().value("ID_DEPARTMENT").toInteger() == id)
                return v.toObject();
        return {};
    }
    // Opens the window on the test tree and waits for it.
    void open(TfrmDepartments& w, const QList<Dept>& tree = kTree)
    {
        m_server->on("getdepartmentstream", {FakeServer::Reply::answer({streamAnswer(tree)})});
        w.show();
        QTRY_VERIFY(!w.waiting());
        QTRY_COMPARE(w.treeModel()->nodes().size(), qsizetype(tree.size()));
    }
    static QList<qint64> ids(const THolderGridModel* m)
    {
        QList<qint64> out;
        for (const auto& r : m->rows())
            out << r.id;
        return out;
    }

private Q_SLOTS:
    void initTestCase()
    {
        RegisterRecordReaders();
        InputBox::setPresenter([](const InputBox::Asked&) { return std::optional<QString>(); });
    }

    void init()
    {
        MessageBox::clearHistory();
        InputBox::clearHistory();
        m_dir = std::make_unique<QTemporaryDir>();
        m_server = std::make_unique<FakeServer>();
        m_dm = std::make_unique<TDM>(m_dir->path());
        DM = m_dm.get();
        DM->LoggedUser.AccessLevel = QString(35, QLatin1Char('1'));
        putUsers({user(10, "Анна", 0), user(11, "Борис", 1), user(12, "Весела", 2), user(13, "Георги", 5),
                  user(14, "Деян", 4), user(15, "Елена", 0, false), user(16, "Жана", 5, false)});
        ClientThread = new TClientThread(m_server->address(), m_server->port());
        TfrmDepartments::idClock() = [] { return QTime(10, 20, 30, 400); };
        TfrmDepartments::templateChooser() = [](QWidget*) { return std::optional<qint64>(); };
    }
    void cleanup()
    {
        delete ClientThread;
        ClientThread = nullptr;
        DM = nullptr;
        UserList().clear();
        DepartmentList().clear();
        DepartmentScheduleList().clear();
        ScheduleList().clear();
        LinkStatus().setBroadcastsEnabled(false);
        m_dm.reset();
        m_server.reset();
        m_dir.reset();
    }

    void modelsPassTheTester()
    {
        TfrmDepartments w;
        QAbstractItemModelTester treeTester(w.treeModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QAbstractItemModelTester filterTester(w.filterModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QAbstractItemModelTester gridTester(w.freeModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        open(w);
        w.filterModel()->setNameFilter(QStringLiteral("кас"));
        w.filterModel()->setSorted(true);
        w.selectDepartment(1);
    }

    // The tree shows the stream; the holders without a department (and still
    // employed) are on the left, those of the selected department on the right.
    void opensWithTreeAndHolders()
    {
        TfrmDepartments w;
        open(w);
        QCOMPARE(w.currentDepartment(), qint64(0));
        QCOMPARE(ids(w.freeModel()), QList<qint64>{10});
        QVERIFY(w.assignedModel()->rows().isEmpty()); // the top node lists nobody
        QVERIFY(w.selectDepartment(5));
        QCOMPARE(ids(w.assignedModel()), QList<qint64>{13});
    }

    // An empty stream shows the single node "Фирма", to which nobody can be assigned.
    void emptyStreamShowsCompany()
    {
        TfrmDepartments w;
        m_server->on("getdepartmentstream", {FakeServer::Reply::answer({R"({"DEPARTMENTS":"[]"})"})});
        w.show();
        QTRY_COMPARE(w.treeModel()->nodes().size(), qsizetype(1));
        QCOMPARE(w.treeModel()->nodes()[0].Name, ResStr(Rs::DeptTop));
        QCOMPARE(w.currentDepartment(), qint64(0));
        auto* grid = child<QTableView>(&w, "ngFree");
        grid->selectRow(0);
        child<QPushButton>(&w, "btnAssign")->click();
        QTest::qWait(20);
        QCOMPARE(countOf("department_user_change"), 0);
    }

    // A new department goes under the selected one as its last child, with an
    // ID made from the time of day and moved past the IDs in use; the audit
    // code is 23. The tree is read again after the answer.
    void createSendsWholeTreeWithFreeId()
    {
        TfrmDepartments w;
        QList<Dept> tree = kTree;
        tree << Dept{102030400, 4, "Рампа"} << Dept{102030401, 4, "Рампа 2"};
        open(w, tree);
        m_server->on("department_change", {FakeServer::Reply::answer()});
        QVERIFY(w.selectDepartment(1));
        InputBox::setNextAnswer(QStringLiteral("  Каса 2 "));
        child<QPushButton>(&w, "btnAdd")->click();
        QTRY_COMPARE(countOf("department_change"), 1);
        const QJsonObject q = queriesOf("department_change")[0];
        QCOMPARE(sentTree(q), QStringList({"Фирма(0)<-1", "Администрация(1)<0", "Счетоводство(2)<1", "Каса(5)<2",
                                           "Човешки ресурси(3)<1", "Каса 2(102030402)<1", "Склад(4)<0",
                                           "Рампа(102030400)<4", "Рампа 2(102030401)<4", "Склад(6)<0"}));
        QCOMPARE(q.value("LOG_FUNC").toInt(), 23);
        QCOMPARE(InputBox::history()[0].prompt, ResStr(Rs::DeptNamePrompt));
        QTRY_COMPARE(countOf("getdepartmentstream"), 2);
    }

    // Names are compared with every node of the whole tree (hidden by the
    // filter or not): ignoring case when adding, exactly when renaming, the
    // department's own name included. "No" stops, "yes" asks again.
    void duplicateNames_data()
    {
        QTest::addColumn<bool>("rename");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("asked");
        QTest::newRow("add: other case") << false << "СКЛАД" << true;
        QTest::newRow("add: hidden by the filter") << false << "каса" << true;
        QTest::newRow("add: new") << false << "Охрана" << false;
        QTest::newRow("rename: own name") << true << "Човешки ресурси" << true;
        QTest::newRow("rename: other case") << true << "склад" << false;
    }
    void duplicateNames()
    {
        QFETCH(bool, rename);
        QFETCH(QString, typed);
        QFETCH(bool, asked);
        TfrmDepartments w;
        open(w);
        m_server->on("department_change", {FakeServer::Reply::answer()});
        QVERIFY(w.selectDepartment(3));
        child<QLineEdit>(&w, "eFilter")->setText(QStringLiteral("ресурси"));
        w.filterModel()->setNameFilter(QStringLiteral("ресурси"));
        InputBox::setNextAnswer(typed);
        MessageBox::setNextAnswer(false);
        child<QPushButton>(&w, rename ? "btnEdit" : "btnAdd")->click();
        QTest::qWait(30);
        if (asked) {
            QCOMPARE(MessageBox::history().size(), 1);
            QCOMPARE(MessageBox::history()[0].text, ResStr(Rs::DeptNameExists));
            QCOMPARE(countOf("department_change"), 0);
        } else {
            QVERIFY(MessageBox::history().isEmpty());
            QTRY_COMPARE(countOf("department_change"), 1);
            const QStringList sent = sentTree(queriesOf("department_change")[0]);
            QCOMPARE(sent.size(), rename ? kTree.size() : kTree.size() + 1); // the whole tree, filter or not
        }
    }

    // Renaming keeps the node in place; every node carries the cost centre of
    // its own department (two departments share the name "Склад").
    void renameKeepsCostCentresById()
    {
        TfrmDepartments w;
        open(w);
        m_server->on("department_change", {FakeServer::Reply::answer()});
        QVERIFY(w.selectDepartment(6));
        InputBox::setNextAnswer(QStringLiteral("Склад Север"));
        child<QPushButton>(&w, "btnEdit")->click();
        QTRY_COMPARE(countOf("department_change"), 1);
        const QJsonObject q = queriesOf("department_change")[0];
        QCOMPARE(InputBox::history()[0].value, QString("Склад"));
        QCOMPARE(sentTree(q).last(), QString("Склад Север(6)<0"));
        QCOMPARE(sentNode(q, 6).value("COST_CENTER").toInt(), 600);
        QCOMPARE(sentNode(q, 4).value("COST_CENTER").toInt(), 400);
        QCOMPARE(sentNode(q, 1).value("COST_CENTER").toInt(), 100);
    }

    // A department dragged onto another while a filter and the sort are on:
    // the whole tree goes out, in the server's order, with the moved branch
    // as the target's last child. Onto itself or its own subtree nothing is
    // accepted and nothing is sent.
    void moveWithFilterSendsWholeTree()
    {
        TfrmDepartments w;
        open(w);
        m_server->on("department_change", {FakeServer::Reply::answer()});
        auto* sort = child<QCheckBox>(&w, "cbSort");
        sort->click();
        QVERIFY(w.filterModel()->isSorted());
        auto* filter = child<QLineEdit>(&w, "eFilter");
        filter->setText(QStringLiteral("сч"));
        Q_EMIT filter->textEdited(filter->text()); // as typed (keyClicks types ASCII only)
        QTRY_COMPARE(w.filterModel()->rowCount(), 1);
        // Only Фирма > Администрация > Счетоводство > Каса are shown.
        const QModelIndex shownAdmin = w.filterModel()->index(0, 0, w.filterModel()->index(0, 0));
        QCOMPARE(shownAdmin.data().toString(), QString("Администрация"));
        QCOMPARE(w.filterModel()->rowCount(shownAdmin), 1);

        // Drop Счетоводство (2) onto Склад (4) through the filtered view's model.
        const QModelIndex shownAccounts = w.filterModel()->index(0, 0, shownAdmin);
        std::unique_ptr<QMimeData> drag(w.filterModel()->mimeData({shownAccounts}));
        QVERIFY(drag);
        const QModelIndex store = w.treeModel()->findDepartment(4)->index();
        QVERIFY(w.treeModel()->dropMimeData(drag.get(), Qt::CopyAction, -1, -1, store));
        QTRY_COMPARE(countOf("department_change"), 1);
        QCOMPARE(sentTree(queriesOf("department_change")[0]),
                 QStringList({"Фирма(0)<-1", "Администрация(1)<0", "Човешки ресурси(3)<1", "Склад(4)<0",
                              "Счетоводство(2)<4", "Каса(5)<2", "Склад(6)<0"}));
        QTRY_VERIFY(!w.waiting());

        // Onto its own child, and onto itself: refused.
        std::unique_ptr<QMimeData> admin(w.treeModel()->mimeData({w.treeModel()->findDepartment(1)->index()}));
        for (qint64 target : {qint64(2), qint64(5), qint64(1)}) {
            const QModelIndex t = w.treeModel()->findDepartment(target)->index();
            QVERIFY(!w.treeModel()->canDropMimeData(admin.get(), Qt::CopyAction, -1, -1, t));
            QVERIFY(!w.treeModel()->dropMimeData(admin.get(), Qt::CopyAction, -1, -1, t));
            w.dropDepartment(1, target);
        }
        QTest::qWait(30);
        QCOMPARE(countOf("department_change"), 1);
    }

    // Deleting names the department and, in the question, every holder of its
    // whole branch; the server gets the tree without the branch, the
    // department's ID, and the ID followed by its direct children only.
    void deleteListsBranchHolders()
    {
        TfrmDepartments w;
        open(w);
        m_server->on("department_change", {FakeServer::Reply::answer()});
        QVERIFY(w.selectDepartment(1));
        MessageBox::setNextAnswer(true);
        child<QPushButton>(&w, "btnDelete")->click();
        QTRY_COMPARE(countOf("department_change"), 1);
        const QString asked = MessageBox::history()[0].text;
        QVERIFY(asked.startsWith(ResStr(Rs::DeptDeleteAsk).arg("Администрация")));
        QVERIFY(asked.contains(ResStr(Rs::DeptDeleteHolders).arg(4)));
        for (qint64 id : {11, 12, 13, 16}) // 13 and 16 are in the grandchild Каса
            QVERIFY2(asked.contains(UserList()[FindUserIndex(quint64(id))]->FullName()), qPrintable(asked));
        QVERIFY(!asked.contains(UserList()[FindUserIndex(14)]->FullName()));
        const QJsonObject q = queriesOf("department_change")[0];
        QCOMPARE(q.value("ID_DEPARTMENT_DELETED").toInt(), 1);
        QCOMPARE(q.value("ID_CHILDREN_DELETED").toString(), QString("1,2,3"));
        QCOMPARE(sentTree(q), QStringList({"Фирма(0)<-1", "Склад(4)<0", "Склад(6)<0"}));
        for (int i = 0; i < m_server->requestCount(); ++i)
            if (m_server->requestUid(i) == QLatin1String("department_change"))
                QCOMPARE(m_server->requestObject(i).value("EXE").toInt(), 89);

        // Without confirmation nothing is sent.
        QTRY_VERIFY(!w.waiting());
        MessageBox::setNextAnswer(false);
        child<QPushButton>(&w, "btnDelete")->click();
        QTest::qWait(30);
        QCOMPARE(countOf("department_change"), 1);
    }

    // Deleting the top node leaves a fresh "Фирма" and sends ID 0.
    void deleteTopNode()
    {
        TfrmDepartments w;
        open(w);
        m_server->on("department_change", {FakeServer::Reply::answer()});
        MessageBox::setNextAnswer(true);
        child<QPushButton>(&w, "btnDelete")->click();
        QTRY_COMPARE(countOf("department_change"), 1);
        const QJsonObject q = queriesOf("department_change")[0];
        QCOMPARE(q.value("ID_DEPARTMENT_DELETED").toInt(), 0);
        QCOMPARE(q.value("ID_CHILDREN_DELETED").toString(), QString("0,1,4,6"));
        QCOMPARE(sentTree(q), QStringList{ResStr(Rs::DeptTop) + "(0)<-1"});
    }

    // A change that times out ends with the message; the tree, the grids and
    // the commands work again and the tree is read again.
    void usableAfterTimeout()
    {
        FakeClock clock;
        TfrmDepartments w;
        open(w);
        QVERIFY(w.selectDepartment(4));
        InputBox::setNextAnswer(QStringLiteral("Нов"));
        child<QPushButton>(&w, "btnAdd")->click(); // never answered
        QTRY_COMPARE(countOf("department_change"), 1);
        auto* tree = child<QTreeView>(&w, "tvDepartments");
        QVERIFY(!tree->isEnabled());
        QVERIFY(!child<QPushButton>(&w, "btnAdd")->isEnabled());
        clock.advance(quint32(Options().ServerTimeout) + 1);
        ClientThread->tmrCheckTimer();
        QTRY_COMPARE(MessageBox::history().size(), 1);
        QCOMPARE(MessageBox::history()[0].text, ResStr(Rs::CommandTimeout));
        QTRY_VERIFY(!w.waiting());
        QVERIFY(tree->isEnabled());
        QVERIFY(child<QTableView>(&w, "ngFree")->isEnabled());
        QVERIFY(child<QPushButton>(&w, "btnAdd")->isEnabled());
        QCOMPARE(countOf("getdepartmentstream"), 2);
        // And the next change goes out.
        m_server->on("department_change", {FakeServer::Reply::answer()});
        InputBox::setNextAnswer(QStringLiteral("Нов 2"));
        child<QPushButton>(&w, "btnAdd")->click();
        QTRY_COMPARE(countOf("department_change"), 2);
    }

    // The sort box and the mode buttons act on the operator's clicks only.
    void boxesReactToClicksOnly()
    {
        TfrmDepartments w;
        open(w);
        const int before = m_server->requestCount();
        child<QRadioButton>(&w, "rbShifts")->setChecked(true);
        child<QCheckBox>(&w, "cbSort")->setChecked(true);
        QTest::qWait(30);
        QCOMPARE(m_server->requestCount(), before);
        QVERIFY(!w.shiftMode());
        QVERIFY(!w.filterModel()->isSorted());
        child<QCheckBox>(&w, "cbSort")->click(); // unticks
        QVERIFY(!w.filterModel()->isSorted());
        child<QCheckBox>(&w, "cbSort")->click();
        QVERIFY(w.filterModel()->isSorted());
        child<QRadioButton>(&w, "rbUsers")->setChecked(true);
        child<QRadioButton>(&w, "rbShifts")->click();
        QVERIFY(w.shiftMode());
        QTRY_COMPARE(countOf("department_schedule_list"), 1);
    }

    // Holders are moved one request each; they are listed again 500 ms after
    // the server's pushed user change that follows.
    void holdersMovedAndListedAfterPush()
    {
        LinkStatus().setBroadcastsEnabled(true);
        putUsers({user(10, "Анна", 0), user(17, "Зоя", 0), user(14, "Деян", 4)});
        TfrmDepartments w;
        open(w);
        m_server->on("department_user_change", {FakeServer::Reply::answer()});
        QVERIFY(w.selectDepartment(4));
        auto* left = child<QTableView>(&w, "ngFree");
        left->selectAll();
        child<QPushButton>(&w, "btnAssign")->click();
        QTRY_COMPARE(countOf("department_user_change"), 2);
        const QList<QJsonObject> moves = queriesOf("department_user_change");
        QCOMPARE(moves[0].value("ID_USER").toInt(), 10);
        QCOMPARE(moves[1].value("ID_USER").toInt(), 17);
        QCOMPARE(moves[0].value("ID_DEPARTMENT").toInt(), 4);
        QCOMPARE(moves[0].value("OPERATION").toInt(), 1);
        QTRY_VERIFY(!w.waiting());

        // Unassigning from the right grid, by the command and by a drag onto the left grid.
        child<QTableView>(&w, "ngAssigned")->selectRow(0);
        child<QPushButton>(&w, "btnUnassign")->click();
        QTRY_COMPARE(countOf("department_user_change"), 3);
        QCOMPARE(queriesOf("department_user_change")[2].value("OPERATION").toInt(), 0);
        QTRY_VERIFY(!w.waiting());
        std::unique_ptr<QMimeData> rows(w.assignedModel()->mimeData({w.assignedModel()->index(0, 1)}));
        QVERIFY(w.freeModel()->dropMimeData(rows.get(), Qt::CopyAction, -1, -1, {}));
        QTRY_COMPARE(countOf("department_user_change"), 4);
        QCOMPARE(queriesOf("department_user_change")[3].value("OPERATION").toInt(), 0);
        QTRY_VERIFY(!w.waiting());
        // Left-grid rows dropped onto a department node go to that department.
        std::unique_ptr<QMimeData> free(w.freeModel()->mimeData({w.freeModel()->index(0, 1)}));
        QVERIFY(w.treeModel()->dropMimeData(free.get(), Qt::CopyAction, -1, -1,
                                            w.treeModel()->findDepartment(2)->index()));
        QTRY_COMPARE(countOf("department_user_change"), 5);
        QCOMPARE(queriesOf("department_user_change")[4].value("ID_DEPARTMENT").toInt(), 2);
        QTRY_VERIFY(!w.waiting());

        // The main window applies the push; the grids follow it.
        putUsers({user(10, "Анна", 4), user(17, "Зоя", 4), user(14, "Деян", 4)});
        QCOMPARE(ids(w.freeModel()), QList<qint64>({10, 17}));
        m_server->send(FakeServer::broadcastFrame({R"({"CMD":93})", user(10, "Анна", 4)}, 2, 2));
        QTRY_COMPARE(ids(w.freeModel()), QList<qint64>{});
        QCOMPARE(ids(w.assignedModel()), QList<qint64>({10, 17, 14}));
    }

    // Shift mode: the department buttons hide (their shortcuts still work),
    // the grids list the shifts, and adding, removing and recomputing go out.
    void shiftMode()
    {
        ScheduleList().append(std::make_unique<TSchedule>(
            JsonDocument::parse(QByteArray(R"({"ID":1,"NAME":"Дневна","STARTTIME":"08:00:00","ENDTIME":"17:00:00"})")).root()));
        ScheduleList().append(std::make_unique<TSchedule>(
            JsonDocument::parse(QByteArray(R"({"ID":2,"NAME":"Нощна","STARTTIME":"22:00:00","ENDTIME":"06:00:00"})")).root()));
        m_server->on("department_schedule_list",
                     {FakeServer::Reply::answer({R"({"ID_DEPARTMENT":4,"ID_SCHEDULE":2})"})});
        m_server->on("department_schedule_move", {FakeServer::Reply::answer()});
        m_server->on("reschedule", {FakeServer::Reply::answer()});
        m_server->on("department_change", {FakeServer::Reply::answer()});
        TfrmDepartments w;
        open(w);
        QVERIFY(w.selectDepartment(4));
        child<QRadioButton>(&w, "rbShifts")->click();
        QTRY_VERIFY(!w.waiting());
        QVERIFY(!child<QPushButton>(&w, "btnAdd")->isVisible());
        QVERIFY(child<QPushButton>(&w, "btnReschedule")->isVisible());
        QCOMPARE(child<QPushButton>(&w, "btnAssign")->text(), ResStr(Rs::DeptAddShift));
        QTRY_COMPARE(ids(w.assignedModel()), QList<qint64>{2});
        QCOMPARE(ids(w.freeModel()), QList<qint64>{1});
        QCOMPARE(w.assignedModel()->rows()[0].no, 2); // keeps its number

        child<QTableView>(&w, "ngFree")->selectRow(0);
        child<QPushButton>(&w, "btnAssign")->click();
        QTRY_COMPARE(countOf("department_schedule_move"), 1);
        QCOMPARE(queriesOf("department_schedule_move")[0],
                 QJsonObject({{"ID_DEPARTMENT", 4}, {"ID_SCHEDULE", 1}, {"OPERATION", 1}}));
        QTRY_COMPARE(countOf("department_schedule_list"), 2);
        QTRY_VERIFY(!w.waiting());

        // Dragging moves nothing here.
        std::unique_ptr<QMimeData> rows(w.freeModel()->mimeData({w.freeModel()->index(0, 1)}));
        QVERIFY(!w.treeModel()->dropMimeData(rows.get(), Qt::CopyAction, -1, -1,
                                             w.treeModel()->findDepartment(4)->index()));

        child<QSpinBox>(&w, "seDays")->setValue(12);
        MessageBox::setNextAnswer(true);
        child<QPushButton>(&w, "btnReschedule")->click();
        QTRY_COMPARE(countOf("reschedule"), 1);
        QCOMPARE(MessageBox::history().last().text, ResStr(Rs::DeptRescheduleAsk));
        QCOMPARE(queriesOf("reschedule")[0], QJsonObject({{"DAYS", 12}}));
        QTRY_VERIFY(!w.waiting());

        // Insert still adds a department in this mode.
        InputBox::setNextAnswer(QStringLiteral("Нов"));
        for (QAction* a : w.actions())
            if (a->shortcut() == QKeySequence(Qt::Key_Insert))
                a->trigger();
        QTRY_COMPARE(countOf("department_change"), 1);
    }

    // The access template goes to the department and, when asked, to its direct children.
    void templateForDepartments_data()
    {
        QTest::addColumn<bool>("children");
        QTest::addColumn<QString>("sent");
        QTest::newRow("department") << false << "1";
        QTest::newRow("with children") << true << "1, 2, 3";
    }
    void templateForDepartments()
    {
        QFETCH(bool, children);
        QFETCH(QString, sent);
        TfrmDepartments::templateChooser() = [](QWidget*) { return std::optional<qint64>(7); };
        m_server->on("template_access_set", {FakeServer::Reply::answer()});
        TfrmDepartments w;
        open(w);
        QVERIFY(w.selectDepartment(1));
        child<QCheckBox>(&w, "cbTemplateSub")->setChecked(children);
        child<QPushButton>(&w, "btnTemplate")->click();
        QTRY_COMPARE(countOf("template_access_set"), 1);
        QCOMPARE(queriesOf("template_access_set")[0], QJsonObject({{"CMD", 0}, {"ID", 7}, {"DEPT_USER", sent}}));
        QTRY_COMPARE(MessageBox::history().size(), 1);
        QCOMPARE(MessageBox::history()[0].text, ResStr(Rs::GroupSaved));
    }
};

QTEST_MAIN(tst_frmDepartments)
#include "tst_frmDepartments.moc"
