// The stand-in server's departments and job positions: the tree stored as a
// client sends it (refused when it is not a tree), holders of removed
// departments and positions moved to 0, holder moves pushed to every
// signed-in client (the one that asked too), positions reordered, department
// shifts and templates stored.
#include "Database.h"
#include "RawClient.h"
#include "Server.h"
#include "link/requests/RequestFormats.h"
#include "wire/JsonWriter.h"

#include <QSqlQuery>
#include <QTemporaryDir>
#include <functional>
#include <QTest>
#include <memory>

namespace {

const QString kAdminPassword = QStringLiteral("tajna-1234");

QByteArray query(const std::function<void(TJsonWriter&)>& fill)
{
    // The writer's object is opened and closed here, so fill must write fields only.
    TJsonWriter w;
    w.beginObject();
    fill(w);
    w.endObject();
    return w.take();
}

// The demo tree: a department's ID is its position, parents as in DemoData.
struct Node {
    QString name;
    qint64 id;
    int parent; // index in the list
};

} // namespace

class tst_ServerDepartments : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<TStandInServer> m_server;
    std::unique_ptr<RawClient> m_a; // the operator who changes things
    std::unique_ptr<RawClient> m_b; // another client

    // The stored tree as "name(id)<parent id" lines.
    QStringList storedTree()
    {
        const RawClient::Frame* f = m_a->ask(QStringLiteral("getdepartmentstream"), 92);
        // The DEPARTMENTS field carries the tree as JSON text inside the answer, so it is parsed a
        // second time. Each node becomes a line such as "Логистика(8)<0".
        const JsonDocument doc = JsonDocument::parse(f->body(0)["DEPARTMENTS"].text().toUtf8());
        QStringList out;
        for (const JsonValue e : doc.root())
            out << QStringLiteral("%1(%2)<%3")
                       .arg(e["NAME"].text())
                       .arg(e["ID_DEPARTMENT"].toInt64())
                       .arg(e["PARENT_ID"].toInt64());
        return out;
    }
    qint64 userColumn(qint64 user, const char* column)
    {
        QSqlQuery q(m_server->database().db());
        // A column name cannot be bound as a parameter, so it is spliced into the SQL text;
        // callers pass only fixed literals.
        q.prepare(QStringLiteral("SELECT %1 FROM USERS WHERE ID=?").arg(QLatin1String(column)));
        q.addBindValue(user);
        // -1 means the query failed or the user was not found, which keeps it apart from
        // department 0.
        return q.exec() && q.next() ? q.value(0).toLongLong() : -1;
    }
    QList<qint64> usersIn(const char* column, qint64 value)
    {
        QList<qint64> out;
        QSqlQuery q(m_server->database().db());
        q.prepare(QStringLiteral("SELECT ID FROM USERS WHERE %1=? ORDER BY ID").arg(QLatin1String(column)));
        q.addBindValue(value);
        if (q.exec())
            while (q.next())
                out << q.value(0).toLongLong();
        return out;
    }
    static QByteArray treeQuery(const QList<TReqDepartmentNode>& nodes)
    {
        // Sends the tree alone, with an empty second argument to DepartmentsChr and no deleted
        // IDs.
        return query([&](TJsonWriter& w) { w.field("DEPARTMENTS_CHR", RequestFormat::DepartmentsChr(nodes, {})); });
    }
    // The users pushed to a client from frame index from on.
    static QList<qint64> pushedUsers(RawClient& c, qsizetype from)
    {
        QList<qint64> out;
        // Only pushes from source 2 are counted; each one adds the ID from its third body entry,
        // in arrival order.
        for (size_t i = size_t(from); i < c.frames.size(); ++i)
            if (c.frames[i].isPush() && c.frames[i].source() == 2)
                out << c.frames[i].body(2)["ID"].toInt64();
        return out;
    }

private Q_SLOTS:
    void init()
    {
        TServerConfig c;
        // The counter gives each test a new subfolder, such as .../1 then .../2, so no stored
        // state carries over between tests.
        static int run = 0;
        c.dataDir = m_dir.path() + QStringLiteral("/%1").arg(++run); // a fresh demo installation each time
        c.port = 0;
        c.demoUsers = 60;
        c.adminPassword = kAdminPassword;
        m_server = std::make_unique<TStandInServer>(c);
        QString error;
        QVERIFY2(m_server->start(&error), qPrintable(error));
        QString operatorPassword;
        // The operator's password is generated by the server and read from newPasswords; admin
        // uses the fixed one.
        for (const auto& [name, pw] : m_server->newPasswords())
            if (name == QLatin1String("operator"))
                operatorPassword = pw;
        m_a = std::make_unique<RawClient>(m_server->port());
        m_b = std::make_unique<RawClient>(m_server->port());
        QVERIFY(m_a->signIn(QStringLiteral("admin"), kAdminPassword));
        QVERIFY(m_b->signIn(QStringLiteral("operator"), operatorPassword));
    }
    void cleanup()
    {
        // The clients are dropped before the server they are connected to.
        m_a.reset();
        m_b.reset();
        m_server.reset();
    }

    // A moved branch and a renamed node are stored; deleting a department
    // takes its branch out and its holders (also those of the sub-departments)
    // to department 0, pushed to both clients.
    void treeStoredAndDeleted()
    {
        QStringList tree = storedTree();
        // Twelve demo departments. Since a department's ID is its position, index 8 is Логистика,
        // under the top (0).
        QCOMPARE(tree.size(), 12);
        QCOMPARE(tree[8], QString("Логистика(8)<0"));
        // Склад (9) moves under Администрация (1); Охрана (11) is renamed.
        const QList<TReqDepartmentNode> moved{
            {"Демо Строй ООД", 0, -1}, {"Администрация", 1, 0}, {"Счетоводство", 2, 1}, {"Човешки ресурси", 3, 1},
            {"Склад", 9, 1},          {"Производство", 4, 0},  {"Цех 1", 5, 5},         {"Цех 2", 6, 5},
            {"Поддръжка", 7, 5},      {"Логистика", 8, 0},     {"Транспорт", 10, 9},    {"Охрана и пропуск", 11, 0}};
        const RawClient::Frame* f = m_a->ask(QStringLiteral("department_change"), 88, treeQuery(moved));
        QVERIFY(f);
        QCOMPARE(f->error(), 0);
        tree = storedTree();
        QVERIFY(tree.contains("Склад(9)<1"));
        QVERIFY(tree.contains("Охрана и пропуск(11)<0"));
        // Cost centres stay with their departments.
        QSqlQuery q(m_server->database().db());
        QVERIFY(q.exec(QStringLiteral("SELECT COST_CENTER FROM DEPARTMENTS WHERE ID_DEPARTMENT=9")) && q.next());
        // Department 9 keeps cost centre 310 after moving to a new parent.
        QCOMPARE(q.value(0).toLongLong(), qint64(310));

        // Delete Логистика (8) with Транспорт (10).
        QList<qint64> holders = usersIn("ID_DEPARTMENT", 8) + usersIn("ID_DEPARTMENT", 10);
        std::sort(holders.begin(), holders.end());
        QVERIFY(!holders.isEmpty());
        QList<TReqDepartmentNode> without = moved;
        // Index 10 (Транспорт) goes before index 9 (Логистика). Removing 9 first would shift
        // Охрана и пропуск to index 10 and remove it instead.
        without.removeAt(10);
        without.removeAt(9);
        // Frame counts are taken before the request, so only pushes caused by it are counted.
        const qsizetype fromA = qsizetype(m_a->frames.size()), fromB = qsizetype(m_b->frames.size());
        f = m_a->ask(QStringLiteral("department_change"), 89, query([&](TJsonWriter& w) {
                         w.field("DEPARTMENTS_CHR", RequestFormat::DepartmentsChr(without, {}));
                         w.field("ID_DEPARTMENT_DELETED", 8);
                         // The list of deleted IDs includes the department itself as well as its
                         // child.
                         w.field("ID_CHILDREN_DELETED", "8,10");
                     }));
        QVERIFY(f);
        QCOMPARE(f->error(), 0);
        // Twelve departments minus the two deleted leaves 10.
        QCOMPARE(storedTree().size(), 10);
        for (qint64 u : holders)
            QCOMPARE(userColumn(u, "ID_DEPARTMENT"), 0);
        // Pushes reach the other client asynchronously, so this waits. The asking client must get
        // the same set of users, order aside.
        QTRY_COMPARE(pushedUsers(*m_b, fromB).size(), holders.size());
        QList<qint64> pushed = pushedUsers(*m_a, fromA);
        std::sort(pushed.begin(), pushed.end());
        QCOMPARE(pushed, holders);
    }

    // Anything but a tree with its top first and every parent before its
    // children is refused and changes nothing.
    void badTreesRefused_data()
    {
        QTest::addColumn<QByteArray>("chr");
        QTest::newRow("not JSON") << QByteArray("[{");
        QTest::newRow("empty") << QByteArray("[]");
        // No node has PARENT_ID -1, so there is no top.
        QTest::newRow("no top") << QByteArray(R"([{"ID":0,"NAME":"A","ID_DEPARTMENT":1,"PARENT_ID":0}])");
        // B (ID 2) is the parent of A but comes after it.
        QTest::newRow("parent after child")
            << QByteArray(R"([{"ID":0,"NAME":"T","ID_DEPARTMENT":0,"PARENT_ID":-1},)"
                          R"({"ID":0,"NAME":"A","ID_DEPARTMENT":1,"PARENT_ID":2},)"
                          R"({"ID":1,"NAME":"B","ID_DEPARTMENT":2,"PARENT_ID":0}])");
        QTest::newRow("same ID twice")
            << QByteArray(R"([{"ID":0,"NAME":"T","ID_DEPARTMENT":0,"PARENT_ID":-1},)"
                          R"({"ID":0,"NAME":"A","ID_DEPARTMENT":0,"PARENT_ID":0}])");
        // A name of only whitespace counts as blank.
        QTest::newRow("blank name")
            << QByteArray(R"([{"ID":0,"NAME":" ","ID_DEPARTMENT":0,"PARENT_ID":-1}])");
    }
    void badTreesRefused()
    {
        QFETCH(QByteArray, chr);
        const QStringList before = storedTree();
        const RawClient::Frame* f = m_a->ask(QStringLiteral("department_change"), 88, query([&](TJsonWriter& w) {
                                                 w.field("DEPARTMENTS_CHR", QString::fromUtf8(chr));
                                             }));
        QVERIFY(f);
        QCOMPARE(f->error(), 5);
        QCOMPARE(storedTree(), before);
    }

    // A holder moved into a department, and out of it, is pushed to every
    // signed-in client; moving out of a department the holder is not in is refused.
    void holderMovesArePushed()
    {
        // The first holder of department 5; 0 if there is none, which the next check rejects.
        const qint64 user = usersIn("ID_DEPARTMENT", 5).value(0);
        QVERIFY(user > 0);
        const qsizetype fromA = qsizetype(m_a->frames.size()), fromB = qsizetype(m_b->frames.size());
        // Operation 1 moves the user into dept; operation 0 moves the user out of dept to
        // department 0.
        auto move = [&](qint64 dept, int op) {
            return m_a->ask(QStringLiteral("department_user_change"), 93, query([&](TJsonWriter& w) {
                                w.field("ID_DEPARTMENT", dept).field("ID_USER", user).field("OPERATION", op);
                            }));
        };
        QCOMPARE(move(7, 1)->error(), 0);
        QCOMPARE(userColumn(user, "ID_DEPARTMENT"), 7);
        QTRY_COMPARE(pushedUsers(*m_b, fromB), QList<qint64>{user});
        QTRY_COMPARE(pushedUsers(*m_a, fromA), QList<qint64>{user});
        // The first push to the other client after the move carries the new department, 7.
        QCOMPARE(m_b->waitFor([](const RawClient::Frame& f) { return f.isPush(); }, fromB)->body(2)["ID_DEPARTMENT"].toInt64(),
                 qint64(7));
        QCOMPARE(move(5, 0)->error(), 5); // not in department 5 any more
        QCOMPARE(move(7, 0)->error(), 0);
        QCOMPARE(userColumn(user, "ID_DEPARTMENT"), 0);
        QCOMPARE(move(999, 1)->error(), 5); // no such department
    }

    // Positions: added at the end, moved to a place, renamed, holders moved,
    // and a deleted position's holders back to 0.
    void jobPositions()
    {
        auto order = [&] {
            QStringList out;
            const RawClient::Frame* f = m_a->ask(QStringLiteral("job_position_list"), 121);
            for (qsizetype i = 0; i < f->bodySize(); ++i)
                out << f->body(i)["DESCRIPTION"].text();
            return out;
        };
        auto edit = [&](int exe, const char* uid, const std::function<void(TJsonWriter&)>& fill) {
            return m_a->ask(QLatin1String(uid), exe, query(fill))->error();
        };
        QCOMPARE(edit(117, "job_position_add", [](TJsonWriter& w) { w.field("DESCRIPTION", "Монтажник"); }), 0);
        QStringList list = order();
        // The ten demo positions plus the new one; the new position is expected to have ID 11,
        // which the edits below use.
        QCOMPARE(list.size(), 11);
        QCOMPARE(list.last(), QString("Монтажник"));
        // An empty description with ORDER_ID 0 only moves position 11 to the front and keeps its
        // name; the old first position becomes second.
        QCOMPARE(edit(118, "job_position_edit",
                      [](TJsonWriter& w) { w.field("ID_JOB_POSITION", 11).field("DESCRIPTION", "").field("ORDER_ID", 0); }),
                 0);
        QCOMPARE(order().first(), QString("Монтажник"));
        QCOMPARE(order()[1], list[0]);
        QCOMPARE(edit(118, "job_position_edit",
                      [](TJsonWriter& w) { w.field("ID_JOB_POSITION", 11).field("DESCRIPTION", "Монтьор").field("ORDER_ID", 0); }),
                 0);
        QCOMPARE(order().first(), QString("Монтьор"));
        const qint64 user = usersIn("ID_JOB_POSITION", 1).value(0);
        const qsizetype fromB = qsizetype(m_b->frames.size());
        // Position 1's first holder is moved to position 11, and the other client gets a push for
        // that user.
        QCOMPARE(edit(120, "job_position_user", [&](TJsonWriter& w) { w.field("ID_JOB_POSITION", 11).field("ID_USER", user); }),
                 0);
        QCOMPARE(userColumn(user, "ID_JOB_POSITION"), 11);
        QTRY_COMPARE(pushedUsers(*m_b, fromB), QList<qint64>{user});
        QCOMPARE(edit(119, "job_position_delete", [](TJsonWriter& w) { w.field("ID_JOB_POSITION", 11); }), 0);
        // Deleting position 11 puts its holder back at position 0, and the list drops back to ten.
        QCOMPARE(userColumn(user, "ID_JOB_POSITION"), 0);
        QCOMPARE(order().size(), 10);
        // A description of only spaces is refused.
        QCOMPARE(edit(117, "job_position_add", [](TJsonWriter& w) { w.field("DESCRIPTION", "  "); }), 5);
    }

    // Shifts per department and a template for departments are stored.
    void departmentShiftsAndTemplates()
    {
        auto ask = [&](const char* uid, int exe, const std::function<void(TJsonWriter&)>& fill) {
            return m_a->ask(QLatin1String(uid), exe, query(fill))->error();
        };
        QCOMPARE(ask("department_schedule_move", 106,
                     [](TJsonWriter& w) { w.field("ID_DEPARTMENT", 9).field("ID_SCHEDULE", 1).field("OPERATION", 1); }),
                 0);
        const RawClient::Frame* f = m_a->ask(QStringLiteral("department_schedule_list"), 107);
        bool found = false;
        for (qsizetype i = 0; i < f->bodySize(); ++i)
            found |= f->body(i)["ID_DEPARTMENT"].toInt64() == 9 && f->body(i)["ID_SCHEDULE"].toInt64() == 1;
        QVERIFY(found);
        // Shift 99 does not exist, so linking it to department 9 is refused.
        QCOMPARE(ask("department_schedule_move", 106,
                     [](TJsonWriter& w) { w.field("ID_DEPARTMENT", 9).field("ID_SCHEDULE", 99).field("OPERATION", 1); }),
                 5);
        QCOMPARE(ask("reschedule", 108, [](TJsonWriter& w) { w.field("DAYS", 5); }), 0);
        // Zero days is refused, while 5 is accepted.
        QCOMPARE(ask("reschedule", 108, [](TJsonWriter& w) { w.field("DAYS", 0); }), 5);

        // The template is added straight into the database, so only template_access_set goes
        // through the link.
        const qint64 tmpl = m_server->database().addTemplate(QStringLiteral("Нощен достъп"));
        QVERIFY(tmpl > 0);
        // DEPT_USER is a comma-separated list of department IDs, with spaces allowed, and each
        // listed department gets the template.
        QCOMPARE(ask("template_access_set", 111,
                     [&](TJsonWriter& w) { w.field("CMD", 0).field("ID", tmpl).field("DEPT_USER", "4, 5, 6"); }),
                 0);
        for (qint64 d : {4, 5, 6})
            QCOMPARE(m_server->database().departmentTemplate(d), tmpl);
        // A list that is not all numbers is refused.
        QCOMPARE(ask("template_access_set", 111,
                     [&](TJsonWriter& w) { w.field("CMD", 0).field("ID", tmpl).field("DEPT_USER", "4; DROP"); }),
                 5);
    }
};

QTEST_MAIN(tst_ServerDepartments)
#include "tst_ServerDepartments.moc"
