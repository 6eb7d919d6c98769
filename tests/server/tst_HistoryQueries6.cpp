// The stand-in server's answers of the employee-access, event-log,
// card-trail, invalid-access and card-use windows: filters as bound values,
// refused filters, and the records the client reads.
#include "Database.h"
#include "HistoryQueries6.h"
#include "RawClient.h"
#include "Server.h"
#include "wire/JsonWriter.h"

#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

const QString kAdminPassword = QStringLiteral("tajna-1234");

TEventRow read(const char* time, qint64 user, qint64 controller, int reader, int state = 1, qint64 card = 0)
{
    TEventRow r;
    r.time = QString::fromLatin1(time);
    r.user = user;
    r.card = card ? card : 1000 + user;
    r.controller = controller;
    r.reader = reader;
    r.direction = reader == 1 ? 1 : 0;
    r.cardState = state;
    return r;
}

TEventRow audit(const char* time, qint64 admin, int code)
{
    TEventRow r;
    r.kind = THistoryKind::Audit;
    r.time = QString::fromLatin1(time);
    r.admin = admin;
    r.value = code;
    return r;
}

QByteArray period(const char* from, const char* to)
{
    TJsonWriter w;
    w.beginObject().field("DATE_FROM", from).field("DATE_TO", to).endObject();
    return w.take();
}

} // namespace

// All tests share one server and one signed-in client, so the events written in initTestCase and
// the access change made in userAccess are seen by every later test.
class tst_HistoryQueries6 : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<TStandInServer> m_server;
    std::unique_ptr<RawClient> m_client;

    // Wraps the shared client's ask with a Latin-1 uid; the returned frame pointer belongs to the
    // client, and each caller verifies it before reading error or body.
    const RawClient::Frame* ask(const char* uid, int exe, const QByteArray& qry)
    {
        return m_client->ask(QString::fromLatin1(uid), exe, qry);
    }

private Q_SLOTS:
    void initTestCase()
    {
        TServerConfig c;
        c.dataDir = m_dir.path();
        c.port = 0; // any free port: the tests run side by side
        c.demoUsers = 3;
        c.adminPassword = kAdminPassword;
        m_server = std::make_unique<TStandInServer>(c);
        QString error;
        QVERIFY2(m_server->start(&error), qPrintable(error));
        // userAccess counts two readers per controller, and the events below use controllers 1 and
        // 2, so at least two controllers are required.
        QVERIFY(m_server->database().controllerBriefs().size() >= 2);
        // User 1 has three reads on 2 March, the 12:00 one refused (state 17) on controller 2.
        // User 2 has one read on 3 March. Cards 20001 and 20002 have no holder (user 0, state 16).
        // Operator 1 has audit codes 14 and 3, and operator 2 has code 14.
        QVERIFY(m_server->database().addEvents({
            read("02.03.2026 08:00:00", 1, 1, 1),
            read("02.03.2026 12:00:00", 1, 2, 1, 17),
            read("02.03.2026 17:00:00", 1, 1, 2),
            read("03.03.2026 08:10:00", 2, 1, 1),
            read("02.03.2026 10:00:00", 0, 1, 1, 16, 20001),
            read("05.03.2026 10:00:00", 0, 2, 2, 16, 20002),
            audit("02.03.2026 09:00:00", 1, 14),
            audit("02.03.2026 09:30:00", 1, 3),
            audit("03.03.2026 10:00:00", 2, 14),
        }));
        // The client can only be made after start, because port 0 lets the server choose its port;
        // signing in once here serves every test.
        m_client = std::make_unique<RawClient>(m_server->port());
        QVERIFY(m_client->signIn(QStringLiteral("admin"), kAdminPassword));
    }
    void cleanupTestCase()
    {
        // The client goes first so that its connection closes while the server still runs.
        m_client.reset();
        m_server.reset();
    }

    // One group of five pairs per reader; a changed access shows at once.
    void userAccess()
    {
        // Two readers per controller, for example 2 controllers give 4 readers.
        const int readers = 2 * int(m_server->database().controllerBriefs().size());
        const QByteArray all = R"({"ID_DEPARTMENT":0,"ID_JOB_POSITION":0,"ID_CONTROLLER":0})";
        const auto* f = ask("report_user_access", 116, all);
        QVERIFY(f);
        QCOMPARE(f->error(), 0);
        QVERIFY(f->bodySize() >= 1);
        // Each record has 5 holder values, then 5 values per reader (allowed, controller, reader,
        // time zone, card); with 4 readers that is 5 + 20 = 25.
        QCOMPARE(f->body(0).size(), 5 + 5 * readers);
        QCOMPARE(f->body(0).keyTextAt(0), QStringLiteral("ID_USER"));
        const qint64 user = f->body(0).at(0).toInt64(0, 0);

        // Reader 2 of controller 1 allowed for that user.
        TJsonWriter op;
        // One card operation for controller 1 that clears RFID_1 and sets RFID_2, with time zone
        // 2, logged as function 14.
        op.beginObject().key("CARD_OPERATION").beginArray().beginObject();
        op.field("ID_CONTROLLER", 1).field("ID_USER", user).field("CARDOLD", 555).field("CARDNEW", 555);
        op.field("TIMEZONE", 2).field("RFID_1", 0).field("RFID_2", 1).field("ABONAMENT1", 0).field("ABONAMENT2", 0);
        op.endObject().endArray().field("LOG_FUNC", 14).endObject();
        const auto* changed = ask("cardoperation", 17, op.take());
        QVERIFY(changed);
        QCOMPARE(changed->error(), 0);

        // Filtering on controller 1 leaves only its two readers, so each record holds 5 + 10 = 15
        // values.
        const auto* one = ask("report_user_access", 116, R"({"ID_DEPARTMENT":0,"ID_JOB_POSITION":0,"ID_CONTROLLER":1})");
        QVERIFY(one);
        QCOMPARE(one->body(0).size(), 5 + 5 * 2);
        for (qsizetype i = 0; i < one->bodySize(); ++i) {
            const JsonValue r = one->body(i);
            const bool mine = r.at(0).toInt64(0, 0) == user;
            // Reader 1, then reader 2: allowed, controller, reader, time zone,
            // card. A holder without card operations passes everywhere (with a card).
            const std::string_view untouched = r.at(9).toInt64(0, 0) != 0 ? "1" : "0";
            // Index 5 is reader 1's allowed flag and index 10 is reader 2's; the flags come back
            // as text, so they are compared as UTF-8.
            QCOMPARE(r.at(5).utf8(), mine ? std::string_view("0") : untouched);
            QCOMPARE(r.at(10).utf8(), mine ? std::string_view("1") : untouched);
            // Indexes 11 to 13 are reader 2's controller, reader number and time zone; only the
            // changed holder is checked for time zone 2.
            QCOMPARE(r.at(11).toInt64(-1, -1), 1);
            QCOMPARE(r.at(12).toInt64(-1, -1), 2);
            if (mine)
                QCOMPARE(r.at(13).toInt64(-1, -1), 2);
        }
    }

    // Refused filters: error 5, nothing read.
    void refusedFilters_data()
    {
        QTest::addColumn<QString>("uid");
        QTest::addColumn<int>("exe");
        QTest::addColumn<QByteArray>("qry");
        // Each row names a handler, its exe code and a request that must fail validation.
        QTest::newRow("negative controller") << "report_user_access" << 116
                                             << QByteArray(R"({"ID_DEPARTMENT":0,"ID_JOB_POSITION":0,"ID_CONTROLLER":-1})");
        QTest::newRow("department as SQL") << "report_user_access" << 116
                                           << QByteArray(R"({"ID_DEPARTMENT":"1 OR 1=1","ID_JOB_POSITION":0,"ID_CONTROLLER":0})");
        QTest::newRow("unreadable date") << "query_logs" << 123
                                         << QByteArray(R"({"ID_ADMIN":0,"DATE_FROM":"x","DATE_TO":"01.03.2026","RIGHTS":[]})");
        QTest::newRow("rights not a list") << "query_logs" << 123
                                           << QByteArray(R"({"ID_ADMIN":0,"DATE_FROM":"01.03.2026","DATE_TO":"01.03.2026","RIGHTS":"1"})");
        // DATE_FROM without DATE_TO.
        QTest::newRow("half a period") << "card_tracking" << 51 << QByteArray(R"({"DATE_FROM":"01.03.2026","ID_USER":0})");
        QTest::newRow("no period") << "invalid_access" << 57 << QByteArray("{}");
        // 31 February does not exist.
        QTest::newRow("card use, bad date") << "card_use_times" << 49 << period("31.02.2026", "01.03.2026");
    }
    void refusedFilters()
    {
        QFETCH(QString, uid);
        QFETCH(int, exe);
        QFETCH(QByteArray, qry);
        // Calls the client directly because the uid column is already a QString.
        const auto* f = m_client->ask(uid, exe, qry);
        QVERIFY(f);
        QCOMPARE(f->error(), 5);
    }

    // Only the ticked audit codes, of the chosen operator, in the period.
    void logs()
    {
        QString rights;
        // Builds 24 single-key objects, "0":0 up to "23":0, where only "14" is 1, so only audit
        // code 14 is ticked.
        for (int i = 0; i < 24; ++i)
            rights += QStringLiteral(R"(%1{"%2":%3})").arg(i ? "," : "").arg(i).arg(i == 14 ? 1 : 0);
        const QByteArray all =
            QStringLiteral(R"({"ID_ADMIN":0,"DATE_FROM":"01.03.2026","DATE_TO":"31.03.2026","RIGHTS":[%1]})").arg(rights).toUtf8();
        // With ID_ADMIN 0, both code-14 entries come back, ordered by time, while operator 1's
        // code 3 entry is left out.
        const auto* f = ask("query_logs", 123, all);
        QVERIFY(f);
        QCOMPARE(f->bodySize(), 2);
        QCOMPARE(f->body(0)["DATE_TIME"].text(), QStringLiteral("02.03.2026 09:00:00"));
        QCOMPARE(f->body(0)["ADMIN_ID"].toInt(), 1);
        QCOMPARE(f->body(0)["FUNC_ID"].toInt(), 14);
        const QByteArray second =
            QStringLiteral(R"({"ID_ADMIN":2,"DATE_FROM":"01.03.2026","DATE_TO":"31.03.2026","RIGHTS":[%1]})").arg(rights).toUtf8();
        // Operator 2 alone: only the 3 March entry.
        const auto* g = ask("query_logs", 123, second);
        QVERIFY(g);
        QCOMPARE(g->bodySize(), 1);
        QCOMPARE(g->body(0)["ADMIN_ID"].toInt(), 2);
    }

    // A card holder's reads (any period, refused ones marked), every holder's
    // in a period; unknown cards with or without a period; counts per holder.
    void trailsAndCounts()
    {
        // With no period, all three of user 1's reads come back in time order, and the refused
        // 12:00 read is marked ALLOWED 0.
        const auto* one = ask("card_tracking", 51, R"({"ID_USER":1})");
        QVERIFY(one);
        QCOMPARE(one->bodySize(), 3);
        QCOMPARE(one->body(1)["DATE_TIME"].text(), QStringLiteral("02.03.2026 12:00:00"));
        QCOMPARE(one->body(1)["ALLOWED"].toInt(-1, -1), 0);
        QCOMPARE(one->body(0)["ALLOWED"].toInt(-1, -1), 1);
        QCOMPARE(one->body(0)["RFID_CARD"].toInt(), 1001);
        QVERIFY(!one->body(0)["CONTROLLER_NAME"].text().isEmpty());
        // With a 3 March period and ID_USER 0, every holder is included, which leaves user 2's
        // 08:10 read.
        const auto* day = ask("card_tracking", 51, R"({"DATE_FROM":"03.03.2026","DATE_TO":"03.03.2026","ID_USER":0})");
        QVERIFY(day);
        QCOMPARE(day->bodySize(), 1);
        QCOMPARE(day->body(0)["ID_USER"].toInt(), 2);

        // The test expects both holderless reads for a 01.01.2000 to 01.01.2000 period, the one on
        // 5 March (card 20002, controller 2) being second.
        const auto* none = ask("invalid_access", 57, period("01.01.2000", "01.01.2000"));
        QVERIFY(none);
        QCOMPARE(none->bodySize(), 2);
        QCOMPARE(none->body(1)["RFID_CARD"].toInt(), 20002);
        QCOMPARE(none->body(1)["ID_CONTROLLER"].toInt(), 2);
        // A 2 March period keeps only the 10:00 holderless read.
        const auto* march2 = ask("invalid_access", 57, period("02.03.2026", "02.03.2026"));
        QVERIFY(march2);
        QCOMPARE(march2->bodySize(), 1);
        QCOMPARE(march2->body(0)["DATE_TIME"].text(), QStringLiteral("02.03.2026 10:00:00"));

        // For March, two holders are counted, in ID order; the holderless cards give no record.
        const auto* counts = ask("card_use_times", 49, period("01.03.2026", "31.03.2026"));
        QVERIFY(counts);
        QCOMPARE(counts->bodySize(), 2);
        QCOMPARE(counts->body(0)["ID"].toInt(), 1);
        QCOMPARE(counts->body(0)["COUNT"].toInt(), 2); // the refused read is not counted
        QCOMPARE(counts->body(1)["COUNT"].toInt(), 1);
    }
};

QTEST_MAIN(tst_HistoryQueries6)
#include "tst_HistoryQueries6.moc"
