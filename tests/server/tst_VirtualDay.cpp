// Virtual starts and stops on the stand-in server over the wire: records
// added one by one and as an array, listed with names and operator, not
// stored twice, deleted; requests that fail a check store nothing; the shift
// answer of a day with its flags as passes are recorded (a night shift
// included); the work-time computation reads the virtual passes.
#include "Database.h"
#include "RawClient.h"
#include "Server.h"
#include "WorkTimeStore.h"
#include "wire/JsonWriter.h"

#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>

namespace {

const QString kAdminPassword = QStringLiteral("tajna-1234");
const QDate kDay(2026, 3, 10); // a Tuesday

QByteArray query(const std::function<void(TJsonWriter&)>& fill)
{
    TJsonWriter w;
    w.beginObject();
    fill(w);
    w.endObject();
    return w.take();
}

QByteArray one(qint64 user, const QString& at, int direction)
{
    return query([&](TJsonWriter& w) { w.field("ID_USER", user).field("DATE", at).field("DIRECTION", direction); });
}

QByteArray many(const QList<std::pair<qint64, QString>>& rows, int direction)
{
    return query([&](TJsonWriter& w) {
        w.key("ID_USERS").beginArray();
        for (const auto& [user, at] : rows)
            w.beginObject().field("ID_USER", user).field("DATE", at).endObject();
        w.endArray();
        w.field("DIRECTION", direction);
    });
}

} // namespace

class tst_VirtualDay : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<TStandInServer> m_server;
    std::unique_ptr<RawClient> m_client;

    int add(const QByteArray& qry)
    {
        const RawClient::Frame* f = m_client->ask(QStringLiteral("virtual_dayover_add"), 66, qry);
        return f ? f->error() : -1;
    }
    // The records of the period as "user direction dd.MM.yyyy HH:mm:ss".
    QStringList list(const QDate& from = kDay, const QDate& to = kDay.addDays(1), QList<qint64>* ids = nullptr)
    {
        const RawClient::Frame* f = m_client->ask(QStringLiteral("virtual_dayover_list"), 67, query([&](TJsonWriter& w) {
            w.field("DATE_FROM", from.toString("dd.MM.yyyy")).field("DATE_TO", to.toString("dd.MM.yyyy"));
        }));
        if (!f || f->error() != 0)
            return {QStringLiteral("error")};
        QStringList out;
        for (qsizetype i = 0; i < f->bodySize(); ++i) {
            const JsonValue r = f->body(i);
            out << QStringLiteral("%1 %2 %3").arg(r["ID_USER"].toInt64()).arg(r["DIRECTION"].toInt64()).arg(r["DATE_TIME_"].text());
            if (ids)
                ids->append(r["ID"].toInt64());
            if (i == 0) {
                // Names and the operator travel with every record.
                if (r["FIRST_NAME"].text().isEmpty() || r["ADMIN"].text() != QLatin1String("admin"))
                    return {QStringLiteral("no names")};
            }
        }
        return out;
    }
    // The shifts of a day as "user start-end X1/X2/X3", by user.
    QStringList shifts(const QDate& day)
    {
        const RawClient::Frame* f = m_client->ask(QStringLiteral("virtual_dayover_date"), 69, query([&](TJsonWriter& w) {
            w.field("DATE", day.toString("dd.MM.yyyy"));
        }));
        if (!f || f->error() != 0)
            return {QStringLiteral("error")};
        QStringList out;
        for (qsizetype i = 0; i < f->bodySize(); ++i) {
            const JsonValue r = f->body(i);
            out << QStringLiteral("%1 %2-%3 %4/%5/%6")
                       .arg(r["ID_USER"].toInt64())
                       .arg(r["STARTTIME"].text(), r["ENDTIME"].text())
                       .arg(r["X1"].toInt64())
                       .arg(r["X2"].toInt64())
                       .arg(r["X3"].toInt64());
        }
        return out;
    }

private Q_SLOTS:
    void init()
    {
        TServerConfig c;
        static int run = 0;
        c.dataDir = m_dir.path() + QStringLiteral("/%1").arg(++run);
        c.port = 0;
        c.demoUsers = 6;
        c.adminPassword = kAdminPassword;
        m_server = std::make_unique<TStandInServer>(c);
        QString error;
        QVERIFY2(m_server->start(&error), qPrintable(error));
        // Our own plan for the day: a night shift for user 1, a day shift for
        // user 2, user 3 planned as not working, everyone else not planned.
        TWorkTimeStore store(m_server->database());
        const qint64 night = store.addShift(QStringLiteral("Нощна"), QTime(22, 0), QTime(6, 0));
        const qint64 day = store.addShift(QStringLiteral("Дневна"), QTime(8, 0), QTime(17, 0));
        QVERIFY(night > 0 && day > 0);
        QSqlQuery q(m_server->database().db());
        QVERIFY(q.exec(QStringLiteral("DELETE FROM USER_DAY_SCHEDULES")));
        QVERIFY(store.setPlan({{1, kDay, night}, {2, kDay, day}, {3, kDay, 0}}));
        m_client = std::make_unique<RawClient>(m_server->port());
        QVERIFY(m_client->signIn(QStringLiteral("admin"), kAdminPassword));
    }
    void cleanup()
    {
        m_client.reset();
        m_server.reset();
    }

    void addListDelete()
    {
        QCOMPARE(add(one(1, "11.03.2026 06:00:00", 0)), 0);
        QCOMPARE(add(many({{2, "10.03.2026 08:00:00"}, {3, "10.03.2026 08:30:00"}}, 1)), 0);
        // The same record again is not stored twice; an empty array is a valid day.
        QCOMPARE(add(one(1, "11.03.2026 06:00:00", 0)), 0);
        QCOMPARE(add(many({}, 0)), 0);
        QList<qint64> ids;
        QCOMPARE(list(kDay, kDay.addDays(1), &ids),
                 QStringList({"2 1 10.03.2026 08:00:00", "3 1 10.03.2026 08:30:00", "1 0 11.03.2026 06:00:00"}));
        // Whole days: the 11th is not in a list of the 10th alone.
        QCOMPARE(list(kDay, kDay).size(), 2);

        auto del = [&](qint64 id) {
            const RawClient::Frame* f = m_client->ask(QStringLiteral("virtual_dayover_del"), 68,
                                                      query([&](TJsonWriter& w) { w.field("ID", id); }));
            return f ? f->error() : -1;
        };
        QCOMPARE(del(ids.at(1)), 0);
        QCOMPARE(list(), QStringList({"2 1 10.03.2026 08:00:00", "1 0 11.03.2026 06:00:00"}));
        QCOMPARE(del(ids.at(1)), 5); // gone already
    }

    void refusedAddsStoreNothing_data()
    {
        QTest::addColumn<QByteArray>("qry");
        QTest::newRow("direction 2") << one(1, "10.03.2026 08:00:00", 2);
        QTest::newRow("no direction") << query([](TJsonWriter& w) { w.field("ID_USER", 1).field("DATE", "10.03.2026 08:00:00"); });
        QTest::newRow("unknown user") << one(99999, "10.03.2026 08:00:00", 0);
        QTest::newRow("user 0") << one(0, "10.03.2026 08:00:00", 0);
        QTest::newRow("not a date") << one(1, "32.03.2026 08:00:00", 0);
        QTest::newRow("array with a bad element")
            << many({{1, "10.03.2026 08:00:00"}, {99999, "10.03.2026 08:00:00"}}, 0);
        QTest::newRow("array not an array")
            << query([](TJsonWriter& w) { w.field("ID_USERS", 1).field("DIRECTION", 0); });
    }
    void refusedAddsStoreNothing()
    {
        QFETCH(QByteArray, qry);
        QCOMPARE(add(qry), 5);
        QCOMPARE(list(), QStringList());
    }

    // The shifts of the day with their flags: nobody in yet; the night
    // shift's entry makes user 1 "in" with one entry; its virtual stop on the
    // next morning makes it "out" and closed. A pass outside the shift's
    // window does not count.
    void dateAnswerFlags()
    {
        QCOMPARE(shifts(kDay), QStringList({"1 22:00:00-06:00:00 -1/1/0", "2 08:00:00-17:00:00 -1/1/0"}));
        QCOMPARE(shifts(kDay.addDays(-5)), QStringList()); // a Thursday without any plan

        QCOMPARE(add(one(1, "10.03.2026 22:05:00", 1)), 0);
        QCOMPARE(add(one(2, "10.03.2026 01:00:00", 1)), 0); // 7 hours before the shift
        QCOMPARE(shifts(kDay), QStringList({"1 22:00:00-06:00:00 1/1/1", "2 08:00:00-17:00:00 -1/1/0"}));

        QCOMPARE(add(one(1, "11.03.2026 06:00:00", 0)), 0);
        QCOMPARE(add(one(2, "10.03.2026 17:00:00", 0)), 0); // a stop without a start
        QCOMPARE(shifts(kDay), QStringList({"1 22:00:00-06:00:00 0/0/1", "2 08:00:00-17:00:00 0/0/0"}));

        QCOMPARE(m_client->ask(QStringLiteral("virtual_dayover_date"), 69, "{\"DATE\":\"x\"}")->error(), 5);
    }

    // The computation reads the recorded passes as passes entered by hand.
    void computationReadsVirtualPasses()
    {
        QCOMPARE(add(one(1, "10.03.2026 22:00:00", 1)), 0);
        QCOMPARE(add(one(1, "11.03.2026 06:00:00", 0)), 0);
        TWorkTimeStore store(m_server->database());
        const QList<WorkTime::TPass> passes =
            store.passes(1, kDay.startOfDay(), kDay.addDays(2).startOfDay());
        QCOMPARE(passes.size(), 2);
        QVERIFY(passes[0].entry && passes[0].virtualPass);
        QCOMPARE(passes[0].time, QDateTime(kDay, QTime(22, 0)));
        QVERIFY(!passes[1].entry && passes[1].virtualPass);
        const QList<WorkTime::TDay> days =
            WorkTime::Compute(passes, WorkTime::TCalendar{}, WorkTime::TOptions{}, kDay, kDay.addDays(1));
        int total = 0;
        for (const auto& d : days)
            total += d.total;
        QCOMPARE(total, 8 * 60);
    }
};

QTEST_GUILESS_MAIN(tst_VirtualDay)
#include "tst_VirtualDay.moc"
