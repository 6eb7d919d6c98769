// The stand-in server's operators: who may read, add, edit and delete them,
// what is stored (rights, relay permissions, coordination sets; a password
// only as its hash and never answered), live sessions following a change,
// remote opening limited to the permitted relays, and throttled sign-in.
#include "Database.h"
#include "Operators.h"
#include "Server.h"
#include "server/RawClient.h"
#include "wire/JsonWriter.h"

#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {
const QString kAdminPassword = QStringLiteral("admin-pw-1");

QString rightsWith(std::initializer_list<int> granted)
{
    QString r(35, QLatin1Char('0'));
    for (int i : granted)
        r[i - 1] = QLatin1Char('1');
    return r;
}

QByteArray loginQuery(const QString& name, const QString& password)
{
    TJsonWriter w;
    w.beginObject().field("USERNAME", name).field("PASSWORD", password).endObject();
    return w.take();
}

// An add_admin or edit_admin query.
QByteArray operatorQuery(qint64 editId, const QString& name, const QString& password, const QString& access,
                         const QList<std::pair<qint64, std::array<int, 4>>>& relays, const QList<qint64>& coord,
                         int kind)
{
    TJsonWriter w;
    w.beginObject();
    if (editId > 0)
        w.field("ID_ADMIN", editId);
    w.field("USERNAME", name).field("PASSWORD", password).field("ACCESS_LEVEL", access);
    w.key("CONTROLLERS").beginArray();
    for (const auto& [id, allow] : relays)
        w.beginObject()
            .field("ID", id)
            .field("ALLOW_OPEN_RELAY_1", allow[0])
            .field("ALLOW_OPEN_RELAY_2", allow[1])
            .field("ALLOW_OPEN_RELAY_3", allow[2])
            .field("ALLOW_OPEN_RELAY_4", allow[3])
            .endObject();
    w.endArray();
    w.key("COORDINATOR").beginArray();
    for (qint64 id : coord)
        w.beginObject().field("ID", id).endObject();
    w.endArray();
    w.field("COORDINATOR_TYPE", kind).field("LOG_FUNC", editId > 0 ? 9 : 8);
    w.endObject();
    return w.take();
}

QByteArray idQuery(const char* key, qint64 id)
{
    TJsonWriter w;
    w.beginObject().field(key, id).endObject();
    return w.take();
}
} // namespace

class tst_Operators : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<TStandInServer> m_server;
    quint16 m_port = 0;
    QString m_operatorPassword;
    qint64 m_controller = 0;
    qint64 m_holder = 0;

    int answerError(const RawClient::Frame* f) { return f ? f->error() : -1; }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        TServerConfig c;
        c.dataDir = m_dir.path();
        c.port = 0; // any free port
        c.demoUsers = 5;
        c.sessionIdleMs = 600000;
        c.adminPassword = kAdminPassword;
        m_server = std::make_unique<TStandInServer>(c);
        QString error;
        QVERIFY2(m_server->start(&error), qPrintable(error));
        m_port = m_server->port();
        for (const auto& [name, pw] : m_server->newPasswords())
            if (name == QLatin1String("operator"))
                m_operatorPassword = pw;
        QSqlQuery q(m_server->database().db());
        QVERIFY(q.exec(QStringLiteral("SELECT min(ID) FROM CONTROLLERS")) && q.next());
        m_controller = q.value(0).toLongLong();
        QVERIFY(q.exec(QStringLiteral("SELECT min(ID) FROM USERS")) && q.next());
        m_holder = q.value(0).toLongLong();
        QVERIFY(m_controller > 0 && m_holder > 0);
    }

    // An operator without right 5 reads only their own record and changes
    // only their own password; everything else about operators is refused.
    void rightsEnforced()
    {
        RawClient op(m_port);
        QVERIFY(op.signIn(QStringLiteral("operator"), m_operatorPassword));
        QCOMPARE(answerError(op.ask("software_user_rights", 114, idQuery("ID_USER", 2))), 0);
        QCOMPARE(answerError(op.ask("software_user_rights", 114, idQuery("ID_USER", 1))), 5);
        QCOMPARE(answerError(op.ask("software_user_incharge", 126, idQuery("ID_USER", 2))), 5);
        QCOMPARE(answerError(op.ask("check_admin_exist", 115, R"({"USERNAME":"x"})")), 5);
        QCOMPARE(answerError(op.ask("add_admin", 94, operatorQuery(0, "mallory", "pw", QString(35, '1'), {}, {}, 0))),
                 5);
        QCOMPARE(answerError(op.ask("delete_admin", 82, idQuery("ID_EDIT", 1))), 5);
        QCOMPARE(answerError(op.ask("edit_admin", 95, operatorQuery(2, "operator", "", QString(35, '1'), {}, {}, 0))),
                 5);
        QCOMPARE(answerError(op.ask("edit_admin", 95,
                                    R"({"ID_ADMIN":1,"USERNAME":"","PASSWORD":"taken","ACCESS_LEVEL":"","PASSWORD_ONLY":""})")),
                 5);
        QCOMPARE(answerError(op.ask("edit_admin", 95,
                                    R"({"ID_ADMIN":2,"USERNAME":"","PASSWORD":"new-pw-2","ACCESS_LEVEL":"","PASSWORD_ONLY":""})")),
                 0);
        // The change stayed within the password: the rights are as they were.
        RawClient again(m_port);
        QVERIFY(again.signIn(QStringLiteral("operator"), QStringLiteral("new-pw-2")));
        const auto* me = again.ask("software_user_rights", 114, idQuery("ID_USER", 2));
        QVERIFY(me && me->bodySize() == 1);
        QCOMPARE(me->body(0)["ACCESS_LEVEL"].text().count(QLatin1Char('1')), 9);
        m_operatorPassword = QStringLiteral("new-pw-2");
    }

    // An operator added with rights, relay permissions and a coordinated
    // holder reads back exactly that, with no password or hash; names are
    // unique ignoring case; operator 1 and one's own account stay.
    void addEditDelete()
    {
        RawClient admin(m_port);
        QVERIFY(admin.signIn(QStringLiteral("admin"), kAdminPassword));
        const QString access = rightsWith({9, 20});
        const auto* added = admin.ask("add_admin", 94,
                                      operatorQuery(0, "Мария", "m-pass-1", access, {{m_controller, {1, 0, 0, 1}}},
                                                    {m_holder, 999999}, 0));
        QVERIFY(added && added->error() == 0);
        const qint64 id = added->body(0)["ID"].toInt64(0, 0);
        QVERIFY(id > 2);
        QCOMPARE(admin.ask("check_admin_exist", 115, R"({"USERNAME":"мария"})")->body(0)["RESULT"].toInt(0, 0), 2);
        QCOMPARE(admin.ask("check_admin_exist", 115, R"({"USERNAME":"Петър"})")->body(0)["RESULT"].toInt(0, 0), 1);
        QCOMPARE(answerError(admin.ask("add_admin", 94, operatorQuery(0, "МАРИЯ", "x", access, {}, {}, 0))), 5);
        // Refused values: unknown controller, relay flag 2, empty password, rights not digits.
        QCOMPARE(answerError(admin.ask("add_admin", 94, operatorQuery(0, "Иван", "x", access, {{424242, {1, 0, 0, 0}}}, {}, 0))), 5);
        QCOMPARE(answerError(admin.ask("add_admin", 94, operatorQuery(0, "Иван", "x", access, {{m_controller, {2, 0, 0, 0}}}, {}, 0))), 5);
        QCOMPARE(answerError(admin.ask("add_admin", 94, operatorQuery(0, "Иван", "", access, {}, {}, 0))), 5);
        QCOMPARE(answerError(admin.ask("add_admin", 94, operatorQuery(0, "Иван", "x", "1' OR '1", {}, {}, 0))), 5);

        const auto* rec = admin.ask("software_user_rights", 114, idQuery("ID_USER", id));
        QVERIFY(rec && rec->bodySize() == 1);
        for (const char* secret : {"PASSWORD", "PWHASH", "argon2"})
            QVERIFY(!rec->bytes.contains(secret));
        QCOMPARE(rec->body(0)["ACCESS_LEVEL"].text(), access);
        bool found = false;
        for (const JsonValue c : rec->body(0)["CONTROLLERS"])
            if (c["ID"].toInt64(0, 0) == m_controller) {
                found = true;
                QCOMPARE(c["ALLOW_OPEN_RELAY_1"].toInt(0, 0), 1);
                QCOMPARE(c["ALLOW_OPEN_RELAY_2"].toInt(0, 0), 0);
                QCOMPARE(c["ALLOW_OPEN_RELAY_4"].toInt(0, 0), 1);
            }
        QVERIFY(found);
        const auto* coord = admin.ask("software_user_incharge", 126, idQuery("ID_USER", id));
        QVERIFY(coord && coord->bodySize() == 5);
        for (qsizetype i = 0; i < coord->bodySize(); ++i)
            QCOMPARE(coord->body(i)["ISCOORD"].toInt(0, 0), coord->body(i)["ID"].toInt64(0, 0) == m_holder ? 1 : 0);

        // The new operator signs in; an edit without a password keeps it and
        // reaches the live session at once; a deletion ends it.
        RawClient maria(m_port);
        QVERIFY(maria.signIn(QStringLiteral("Мария"), QStringLiteral("m-pass-1")));
        QCOMPARE(answerError(maria.ask("report_chronological", 32,
                                       R"({"TABLE_NAME":"tblreportchronological","ID_USER":0,"ID_DEPARTMENT":"0",)"
                                       R"("ID_JOB_POSITION":0,"ID_CONTROLLER":"0","DATE_FROM":"01.01.2026",)"
                                       R"("DATE_TO":"02.01.2026","ORDER_BY":0})")),
                 0);
        QCOMPARE(answerError(admin.ask("edit_admin", 95, operatorQuery(id, "Мария", "", rightsWith({20}), {}, {}, 1))), 0);
        QCOMPARE(answerError(maria.ask("report_chronological", 32,
                                       R"({"TABLE_NAME":"tblreportchronological","ID_USER":0,"ID_DEPARTMENT":"0",)"
                                       R"("ID_JOB_POSITION":0,"ID_CONTROLLER":"0","DATE_FROM":"01.01.2026",)"
                                       R"("DATE_TO":"02.01.2026","ORDER_BY":0})")),
                 5);
        RawClient check(m_port);
        QVERIFY(check.signIn(QStringLiteral("Мария"), QStringLiteral("m-pass-1")));

        QCOMPARE(answerError(admin.ask("delete_admin", 82, idQuery("ID_EDIT", 1))), 5);
        RawClient op(m_port);
        QVERIFY(op.signIn(QStringLiteral("admin"), kAdminPassword));
        QCOMPARE(answerError(op.ask("software_user_rights", 114, idQuery("ID_USER", 0))), 0);
        QCOMPARE(answerError(admin.ask("delete_admin", 82, idQuery("ID_EDIT", id))), 0);
        QCOMPARE(answerError(maria.ask("software_user_rights", 114, idQuery("ID_USER", id))), 9);
        QVERIFY(!RawClient(m_port).signIn(QStringLiteral("Мария"), QStringLiteral("m-pass-1")));
    }

    // Remote opening: right 20 and the stored permission of that relay.
    void relayOpeningFollowsPermissions()
    {
        RawClient admin(m_port);
        QVERIFY(admin.signIn(QStringLiteral("admin"), kAdminPassword));
        const auto* added = admin.ask("add_admin", 94,
                                      operatorQuery(0, "portier", "p-pass-1", rightsWith({20}),
                                                    {{m_controller, {0, 1, 0, 0}}}, {}, 0));
        QVERIFY(added && added->error() == 0);
        RawClient p(m_port);
        QVERIFY(p.signIn(QStringLiteral("portier"), QStringLiteral("p-pass-1")));
        const qint64 me = added->body(0)["ID"].toInt64(0, 0);
        auto open = [&](int relay) {
            TJsonWriter w;
            w.beginObject().field("ID_CONTROLLER", m_controller).field("RELAY", relay).field("ADMIN", me).endObject();
            return answerError(p.ask("cardoperation", 23, w.take()));
        };
        QCOMPARE(open(1), 5);
        QCOMPARE(open(2), 0);
    }

    // 200 wrong passwords for "admin" sent at once by a rogue client are all
    // answered, quickly, without checking most of them; the name is then
    // locked (the right password is refused too), while another client is
    // served meanwhile. Another address is not locked by this one's failures.
    void signInThrottled()
    {
        RawClient other(m_port);
        QVERIFY(other.signIn(QStringLiteral("operator"), m_operatorPassword));
        RawClient rogue(m_port);
        QByteArray burst;
        for (int i = 0; i < 200; ++i)
            burst += RawClient::request(QStringLiteral("l0g1n"), 252,
                                        loginQuery(QStringLiteral("admin"), QStringLiteral("guess-%1").arg(i)),
                                        QString());
        rogue.sendRaw(burst);
        // The other client is answered while the rogue waits for held-back answers.
        QVERIFY(other.ask("login", 80));
        auto answered = [&] {
            int n = 0;
            for (const auto& f : rogue.frames)
                n += f.uid() == QLatin1String("l0g1n");
            return n;
        };
        QTRY_COMPARE_WITH_TIMEOUT(answered(), 200, 12000);
        for (const auto& f : rogue.frames)
            QVERIFY(f.body(0)["SESSION"].text().isEmpty());
        QVERIFY(!rogue.signIn(QStringLiteral("admin"), kAdminPassword));

        // The lock is the server's own state: cleared, the right password works.
        TSignInThrottle::of(*m_server).deleteLater();
        QTRY_VERIFY(m_server->findChild<TSignInThrottle*>() == nullptr);
        QVERIFY(RawClient(m_port).signIn(QStringLiteral("admin"), kAdminPassword));
    }

    // The throttle's rule on its own: free failures, a doubling delay, early
    // attempts refused unchecked, a lock that ends, and a success that clears.
    void throttleSteps()
    {
        TSignInThrottle t;
        const QString a = QStringLiteral("10.0.0.1");
        qint64 now = 1000;
        QList<qint64> delays;
        for (int i = 0; i < 6; ++i) {
            QCOMPARE(t.admit(QStringLiteral("Ann"), a, now), TSignInThrottle::Verdict::Check);
            delays << t.failed(QStringLiteral("Ann"), a, now);
            now += delays.last();
        }
        QCOMPARE(delays, (QList<qint64>{0, 0, 0, 500, 1000, 2000}));
        QCOMPARE(t.admit(QStringLiteral("ann"), a, now - 1), TSignInThrottle::Verdict::Early);
        QCOMPARE(t.admit(QStringLiteral("bob"), QStringLiteral("10.0.0.2"), now - 1), TSignInThrottle::Verdict::Check);
        for (int i = 0; i < 4; ++i)
            t.failed(QStringLiteral("ann"), a, now);
        QCOMPARE(t.admit(QStringLiteral("ANN"), QStringLiteral("10.0.0.9"), now), TSignInThrottle::Verdict::Locked);
        now += TSignInThrottle::kNameLimits.lockMs;
        QCOMPARE(t.admit(QStringLiteral("ann"), QStringLiteral("10.0.0.9"), now), TSignInThrottle::Verdict::Check);
        t.failed(QStringLiteral("ann"), QStringLiteral("10.0.0.9"), now);
        t.succeeded(QStringLiteral("Ann"));
        for (int i = 0; i < 3; ++i)
            QCOMPARE(t.failed(QStringLiteral("ann"), QStringLiteral("10.0.0.9"), now), 0);
    }
};

QTEST_MAIN(tst_Operators)
#include "tst_Operators.moc"
