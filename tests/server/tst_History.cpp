// The stand-in server's history: card reads paired into stays and absences,
// subscription passes, typed absence reasons, refused filters, and the demo
// history made at first start.
#include "Database.h"
#include "History.h"
#include "RawClient.h"
#include "Server.h"
#include "wire/JsonWriter.h"

#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

const QString kAdminPassword = QStringLiteral("tajna-1234");

QByteArray chronoQuery(const QString& controllers, const char* from = "02.03.2026", const char* to = "03.03.2026",
                       qint64 user = 0)
{
    TJsonWriter w;
    w.beginObject().field("TABLE_NAME", "tblreportchronological").field("ID_USER", user);
    w.field("ID_DEPARTMENT", "0").field("ID_JOB_POSITION", 0).field("ID_CONTROLLER", controllers);
    w.field("DATE_FROM", from).field("DATE_TO", to).field("ORDER_BY", 1).endObject();
    return w.take();
}

QByteArray leaveQuery(const char* from, const char* to)
{
    TJsonWriter w;
    w.beginObject().field("TABLE_NAME", "tblreportchronological").field("ID_USER", 0);
    w.field("ID_DEPARTMENT", "0").field("ID_JOB_POSITION", 0).field("ID_CONTROLLER", "");
    w.field("DATE_FROM", from).field("DATE_TO", to).field("ORDER_BY", 1).field("TYPE", 2).endObject();
    return w.take();
}

TEventRow pass(const char* time, qint64 user, qint64 controller, bool in, int state = 1)
{
    TEventRow r;
    r.time = QString::fromLatin1(time);
    r.user = user;
    r.card = 1000 + user;
    r.controller = controller;
    r.reader = in ? 1 : 2;
    r.direction = in ? 1 : 0;
    r.cardState = state;
    return r;
}

} // namespace

class tst_History : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<TStandInServer> m_server;

private Q_SLOTS:
    void initTestCase()
    {
        TServerConfig c;
        c.dataDir = m_dir.path();
        c.demoUsers = 3;
        c.port = 0;
        c.adminPassword = kAdminPassword;
        m_server = std::make_unique<TStandInServer>(c);
        QString error;
        QVERIFY2(m_server->start(&error), qPrintable(error));
        // Users 1 and 2 on 2 March 2026 (a Monday): user 1 stays 61 minutes,
        // goes out for half an hour in working time, comes back and forgets
        // to read the card at the end; user 2 passes on controller 2 only, and
        // one of user 1's reads was refused.
        QVERIFY(m_server->database().addEvents({
            pass("02.03.2026 08:00:00", 1, 1, true),
            pass("02.03.2026 09:01:00", 1, 1, false),
            pass("02.03.2026 10:00:00", 1, 1, true),
            pass("02.03.2026 11:00:00", 1, 1, false),
            pass("02.03.2026 11:30:00", 1, 1, true),
            pass("02.03.2026 11:45:00", 1, 1, false, 17),
            pass("02.03.2026 08:30:00", 2, 2, true),
            pass("02.03.2026 17:30:00", 2, 2, false),
        }));
    }
    void cleanupTestCase() { m_server.reset(); }

    // Entries and exits in time order become stays; the controller filter and
    // refused reads leave passes out.
    void staysArePaired()
    {
        RawClient c(m_server->port());
        QVERIFY(c.signIn(QStringLiteral("admin"), kAdminPassword));
        const auto* f = c.ask(QStringLiteral("report_chronological"), 32, chronoQuery(QStringLiteral("1")));
        QVERIFY(f);
        QCOMPARE(f->error(), 0);
        QCOMPARE(f->bodySize(), 3);
        QCOMPARE(f->body(0)["DATE_TIME_IN"].text(), QStringLiteral("02.03.2026 08:00:00"));
        QCOMPARE(f->body(0)["DATE_TIME_OUT"].text(), QStringLiteral("02.03.2026 09:01:00"));
        QCOMPARE(f->body(0)["HOUR_MINS"].text(), QStringLiteral("1:01"));
        QCOMPARE(f->body(0)["TOTAL_TIME_MINS"].toInt(-1, -1), 61);
        QVERIFY(f->body(0)["UNAME"].text().endsWith(QLatin1Char(')')));
        QCOMPARE(f->body(1)["HOUR_MINS"].text(), QStringLiteral("1:00"));
        // The last entry has no exit (the refused read is no exit).
        QCOMPARE(f->body(2)["DATE_TIME_IN"].text(), QStringLiteral("02.03.2026 11:30:00"));
        QCOMPARE(f->body(2)["DATE_TIME_OUT"].text(), QStringLiteral("-"));
        QCOMPARE(f->body(2)["HOUR_MINS"].text(), QStringLiteral("-"));

        const auto* all = c.ask(QStringLiteral("report_chronological"), 32, chronoQuery(QStringLiteral("1,2,")));
        QVERIFY(all);
        QCOMPARE(all->bodySize(), 4);
        const auto* later = c.ask(QStringLiteral("report_chronological"), 32,
                                  chronoQuery(QStringLiteral("0"), "03.03.2026", "04.03.2026"));
        QVERIFY(later);
        QCOMPARE(later->bodySize(), 0);
    }

    // Absences: an exit and the return the same day; an exit nobody came back
    // from is listed only in working time. A typed reason is stored and offered.
    void absencesAndReasons()
    {
        RawClient c(m_server->port());
        QVERIFY(c.signIn(QStringLiteral("admin"), kAdminPassword));
        const auto* f = c.ask(QStringLiteral("report_leave_reasons"), 76,
                              leaveQuery("02.03.2026 00:00:00", "02.03.2026 23:59:59"));
        QVERIFY(f);
        QCOMPARE(f->error(), 0);
        // 09:01 to 10:00 (in working time); user 2's 17:30 exit is after work.
        QCOMPARE(f->bodySize(), 2);
        QCOMPARE(f->body(0)["DATE_TIME_IN"].text(), QStringLiteral("02.03.2026 09:01:00"));
        QCOMPARE(f->body(0)["DATE_TIME_OUT"].text(), QStringLiteral("02.03.2026 10:00:00"));
        QCOMPARE(f->body(0)["IN_WORKTIME"].toInt(-1, -1), 1);
        QCOMPARE(f->body(1)["DATE_TIME_IN"].text(), QStringLiteral("02.03.2026 11:00:00"));
        const qint64 exitId = f->body(0)["ID_LOG"].toInt64(0, 0);
        QVERIFY(exitId > 0);

        TJsonWriter set;
        set.beginObject().field("ID_LOG", exitId).field("REASON", QStringLiteral("Лекар")).endObject();
        const auto* s = c.ask(QStringLiteral("set_leave_reasons"), 78, set.take());
        QVERIFY(s);
        QCOMPARE(s->error(), 0);
        const auto* again = c.ask(QStringLiteral("report_leave_reasons"), 76,
                                  leaveQuery("02.03.2026 09:00:00", "02.03.2026 09:30:00"));
        QVERIFY(again);
        QCOMPARE(again->bodySize(), 1);
        QCOMPARE(again->body(0)["REASON"].text(), QStringLiteral("Лекар"));
        const auto* known = c.ask(QStringLiteral("get_leave_reasons"), 77);
        QVERIFY(known);
        QCOMPARE(known->bodySize(), 1);
        QCOMPARE(known->body(0)["REASON"].text(), QStringLiteral("Лекар"));

        // Only an exit carries a reason.
        TJsonWriter wrong;
        wrong.beginObject().field("ID_LOG", exitId - 1).field("REASON", "x").endObject();
        QCOMPARE(c.ask(QStringLiteral("set_leave_reasons"), 78, wrong.take())->error(), 5);
    }

    // Filters that are not what they claim are refused, never run.
    void badFiltersAreRefused_data()
    {
        QTest::addColumn<QByteArray>("qry");
        QTest::newRow("SQL in the controller list") << chronoQuery(QStringLiteral("1) OR 1=1 --"));
        QTest::newRow("negative controller") << chronoQuery(QStringLiteral("-1"));
        QTest::newRow("no date") << chronoQuery(QStringLiteral("0"), "", "03.03.2026");
        QTest::newRow("no such day") << chronoQuery(QStringLiteral("0"), "31.02.2026", "03.03.2026");
    }
    void badFiltersAreRefused()
    {
        QFETCH(QByteArray, qry);
        RawClient c(m_server->port());
        QVERIFY(c.signIn(QStringLiteral("admin"), kAdminPassword));
        const auto* f = c.ask(QStringLiteral("report_chronological"), 32, qry);
        QVERIFY(f);
        QCOMPARE(f->error(), 5);
    }

    // The demo history: card reads of every kind of day, thermometers, inputs,
    // audit entries and typed reasons, all in the past, and the reports read them.
    void demoHistory()
    {
        QTemporaryDir dir;
        TServerConfig cfg;
        cfg.dataDir = dir.path();
        cfg.demoUsers = 20;
        cfg.port = 0;
        cfg.demoHistoryDays = 14;
        cfg.adminPassword = kAdminPassword;
        TStandInServer server(cfg);
        QString error;
        QVERIFY2(server.start(&error), qPrintable(error));
        QVERIFY(server.database().eventCount() > 20 * 5);
        QSqlQuery q(server.database().db());
        // Card reads, thermometer readings and input changes at least.
        QVERIFY(q.exec(QStringLiteral("SELECT count(DISTINCT KIND), max(TS) FROM HISTORY WHERE KIND IN (1, 3, 4)")) &&
                q.next());
        QCOMPARE(q.value(0).toInt(), 3);
        QVERIFY(q.value(1).toString() <= QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));

        RawClient c(server.port());
        QVERIFY(c.signIn(QStringLiteral("admin"), kAdminPassword));
        const QDate today = QDate::currentDate();
        const QByteArray from = today.addDays(-14).toString(QStringLiteral("dd.MM.yyyy")).toLatin1();
        const QByteArray to = today.toString(QStringLiteral("dd.MM.yyyy")).toLatin1();
        const auto* f = c.ask(QStringLiteral("report_chronological"), 32,
                              chronoQuery(QStringLiteral("0"), from.constData(), to.constData()));
        QVERIFY(f);
        QVERIFY(f->bodySize() > 20);
        const auto* s = c.ask(QStringLiteral("report_abonamenti"), 75,
                              chronoQuery(QStringLiteral("0"), from.constData(), to.constData()));
        QVERIFY(s);
        QCOMPARE(s->error(), 0);
        QVERIFY(s->body(0)["COMMON"].size() > 0);
        QVERIFY(s->body(0)["DETAILS"].size() >= s->body(0)["COMMON"].size());
    }
};

QTEST_GUILESS_MAIN(tst_History)
#include "tst_History.moc"
