// The stand-in server's absences: the reason list, one employee's statuses
// stored and read back for a period (status 0 removing a day), what the
// attendance side reads, a restored copy, a deleted employee's days removed
// with him, and the refusals that leave everything as it was.
#include "Absences.h"
#include "Database.h"
#include "MailBackup.h"
#include "RawClient.h"
#include "Server.h"

#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

// Given to the server's configuration and used again by every admin sign-in.
const QString kAdminPassword = QStringLiteral("tajna-1234");

// Each test runs its own server on a free port, with eight demo users, in a fresh temporary
// folder. server is declared after dir, so it is destroyed before the folder is removed.
struct ServerFixture {
    QTemporaryDir dir;
    std::unique_ptr<TStandInServer> server;

    bool start()
    {
        TServerConfig c;
        c.dataDir = dir.path();
        c.port = 0; // a free port
        c.demoUsers = 8;
        c.adminPassword = kAdminPassword;
        server = std::make_unique<TStandInServer>(c);
        QString error;
        if (!server->start(&error)) {
            qWarning() << error;
            return false;
        }
        return true;
    }
    TServerDatabase& db() { return server->database(); }
    // Returns the lowest user ID, or 0 if the query fails; tests check that it is above zero.
    qint64 firstUser()
    {
        QSqlQuery q(db().db());
        return q.exec(QStringLiteral("SELECT min(ID) FROM USERS")) && q.next() ? q.value(0).toLongLong() : 0;
    }
    // Returns -1 on a failed query, so a failure is not mistaken for an empty table.
    int statusRows()
    {
        QSqlQuery q(db().db());
        return q.exec(QStringLiteral("SELECT count(*) FROM USER_STATUSES")) && q.next() ? q.value(0).toInt() : -1;
    }
};

// Builds the store request: the employee's ID_USER and a SCHEDULE_USER_STATUS array of day
// entries. A non-negative entryUser puts another employee's ID in every entry, which the refusal
// cases use.
QByteArray statuses(qint64 user, const QList<std::pair<const char*, int>>& days, qint64 entryUser = -1)
{
    TJsonWriter w;
    w.beginObject().field("ID_USER", user).key("SCHEDULE_USER_STATUS").beginArray();
    for (const auto& [day, status] : days)
        w.beginObject()
            .field("ID_USER", entryUser < 0 ? user : entryUser)
            .field("DATE", day)
            .field("ID_STATUS", status)
            .endObject();
    w.endArray().field("LOG_FUNC", 7).endObject();
    return w.take();
}

// Dates are passed as dd.MM.yyyy text, as the server expects them.
QByteArray period(qint64 user, const char* from, const char* to)
{
    TJsonWriter w;
    w.beginObject().field("ID_USER", user).field("DATE_FROM", from).field("DATE_TO", to).endObject();
    return w.take();
}

// The days of a get_absent_list_user answer as "date id text".
QStringList days(const RawClient::Frame* f)
{
    QStringList out;
    // A list answer has two body elements: the employee, then the day list. Any other shape, such
    // as an error or a time-out, becomes a single "no answer" entry so the comparison fails
    // visibly.
    if (!f || f->bodySize() != 2)
        return {QStringLiteral("no answer")};
    for (const JsonValue d : f->body(1))
        out << QStringLiteral("%1 %2 %3").arg(d["DATE"].text(), d["ID_REASON"].text(), d["STR_REASON"].text());
    return out;
}

} // namespace

class tst_Absences : public QObject {
    Q_OBJECT
private slots:
    void reasonsAndStatusesRoundTrip();
    void refusalsChangeNothing();
};

void tst_Absences::reasonsAndStatusesRoundTrip()
{
    ServerFixture f;
    QVERIFY(f.start());
    RawClient c(f.server->port());
    QVERIFY(c.signIn(QStringLiteral("admin"), kAdminPassword));

    // The eight status categories, each with a long and a short name.
    const RawClient::Frame* fr = c.ask(QStringLiteral("get_absent_list"), 62);
    QVERIFY(fr && fr->error() == 0);
    QCOMPARE(fr->bodySize(), 8);
    for (int i = 0; i < 8; ++i) {
        // The reason IDs run from 1 to 8 in list order.
        QCOMPARE(fr->body(i)["ID"].toInt(), i + 1);
        QVERIFY(!fr->body(i)["STATUS_SHORT"].text().isEmpty());
        QVERIFY(fr->body(i)["STATUS_LONG"].text().size() > fr->body(i)["STATUS_SHORT"].text().size());
    }

    const qint64 u = f.firstUser();
    QVERIFY(u > 0);
    fr = c.ask(QStringLiteral("dummyexecsql"), 26,
               statuses(u, {{"02.03.2020", 1}, {"03.03.2020", 3}, {"31.03.2020", 8}, {"01.04.2020", 2}}));
    QVERIFY(fr && fr->error() == 0);
    // A successful store answers with the header alone.
    QCOMPARE(fr->bodySize(), 0);

    // Read back for March only: the April day stays out.
    fr = c.ask(QStringLiteral("get_absent_list_user"), 63, period(u, "01.03.2020", "31.03.2020"));
    QVERIFY(fr && fr->error() == 0);
    QCOMPARE(fr->body(0)["ID_USER"].toInt64(), u);
    QCOMPARE(days(fr), QStringList({"02.03.2020 1 Платен годишен отпуск", "03.03.2020 3 Болничен",
                                    "31.03.2020 8 Неплатен отпуск"}));

    // What the attendance answer reads.
    const Absences::TStatus sick = Absences::StatusOf(f.db(), u, QDate(2020, 3, 3));
    QCOMPARE(sick.id, 3);
    QCOMPARE(sick.shortName, QStringLiteral("Б"));
    // A day with no stored status reads as ID 0.
    QCOMPARE(Absences::StatusOf(f.db(), u, QDate(2020, 3, 4)).id, 0);
    // StatusesOn gives every employee's status on one day, keyed by user ID.
    QCOMPARE(Absences::StatusesOn(f.db(), QDate(2020, 4, 1)).value(u).id, 2);

    // Status 0 removes a day; another reason replaces one.
    fr = c.ask(QStringLiteral("dummyexecsql"), 26, statuses(u, {{"03.03.2020", 0}, {"02.03.2020", 5}}));
    QVERIFY(fr && fr->error() == 0);
    // Status 0 on 03.03 deleted the day, and 02.03 now shows reason 5 instead of 1.
    fr = c.ask(QStringLiteral("get_absent_list_user"), 63, period(u, "02.03.2020", "01.04.2020"));
    QCOMPARE(days(fr), QStringList({"02.03.2020 5 Отсъствие, разрешено от работодателя",
                                    "31.03.2020 8 Неплатен отпуск", "01.04.2020 2 Отпуск по майчинство"}));
    QCOMPARE(Absences::StatusOf(f.db(), u, QDate(2020, 3, 3)).id, 0);
    // A period with nothing in it.
    fr = c.ask(QStringLiteral("get_absent_list_user"), 63, period(u, "01.01.2019", "31.12.2019"));
    // A period with no stored days still answers with both body elements and an empty list, not an
    // error.
    QCOMPARE(days(fr), QStringList());

    // A restored copy brings the days back (the employees are refilled first).
    QString why;
    const QString copy = MailBackup::MakeCopy(f.db(), QStringLiteral("absences"), &why);
    QVERIFY2(!copy.isEmpty(), qPrintable(why));
    // Day 31.03 is removed after the copy is made, so only the restore can bring its status 8
    // back.
    fr = c.ask(QStringLiteral("dummyexecsql"), 26, statuses(u, {{"31.03.2020", 0}}));
    QVERIFY(fr && fr->error() == 0);
    QVERIFY2(MailBackup::RestoreCopy(f.db(), copy, &why), qPrintable(why));
    QCOMPARE(Absences::StatusOf(f.db(), u, QDate(2020, 3, 31)).id, 8);

    // A deleted employee's days go with him.
    QVERIFY(f.db().deleteUser(u));
    QCOMPARE(Absences::StatusOf(f.db(), u, QDate(2020, 3, 31)).id, 0);
    QSqlQuery q(f.db().db());
    // The table is counted directly, so the days are shown to be deleted and not only hidden from
    // StatusOf.
    QVERIFY(q.exec(QStringLiteral("SELECT count(*) FROM USER_STATUSES WHERE ID_USER = %1").arg(u)) && q.next());
    QCOMPARE(q.value(0).toInt(), 0);
}

void tst_Absences::refusalsChangeNothing()
{
    ServerFixture f;
    QVERIFY(f.start());
    RawClient c(f.server->port());
    QVERIFY(c.signIn(QStringLiteral("admin"), kAdminPassword));
    const qint64 u = f.firstUser();
    const int before = f.statusRows();
    QVERIFY(before >= 0);

    struct Case {
        const char* what;
        const char* uid;
        int exe;
        QByteArray qry;
    };
    const QList<Case> refused{
        // Each with a good day first: a refused change writes nothing at all.
        {"unknown reason", "dummyexecsql", 26, statuses(u, {{"02.03.2020", 1}, {"03.03.2020", 9}})},
        {"negative reason", "dummyexecsql", 26, statuses(u, {{"02.03.2020", 1}, {"03.03.2020", -1}})},
        {"unreadable day", "dummyexecsql", 26, statuses(u, {{"02.03.2020", 1}, {"2020-03-03", 1}})},
        {"day for another employee", "dummyexecsql", 26, statuses(u, {{"02.03.2020", 1}}, u + 1)},
        {"unknown employee", "dummyexecsql", 26, statuses(999999, {{"02.03.2020", 1}})},
        {"no list", "dummyexecsql", 26, "{\"ID_USER\":" + QByteArray::number(u) + "}"},
        {"no employee", "get_absent_list_user", 63, period(0, "01.03.2020", "31.03.2020")},
        {"period backwards", "get_absent_list_user", 63, period(u, "31.03.2020", "01.03.2020")},
        {"period over a year", "get_absent_list_user", 63, period(u, "01.01.2020", "01.01.2021")},
        {"unreadable period", "get_absent_list_user", 63, period(u, "1.3.2020' OR '1'='1", "31.03.2020")},
    };
    for (const Case& k : refused) {
        const RawClient::Frame* fr = c.ask(QLatin1String(k.uid), k.exe, k.qry);
        // Every case must answer with error 5; a time-out or any other code fails with the case's
        // name.
        QVERIFY2(fr && fr->error() == 5, k.what);
    }
    // The row count is unchanged, so even the good first day in each refused store was not
    // written.
    QCOMPARE(f.statusRows(), before);
    // A leap year is one period.
    const RawClient::Frame* fr = c.ask(QStringLiteral("get_absent_list_user"), 63, period(u, "01.01.2024", "31.12.2024"));
    QVERIFY(fr && fr->error() == 0);
}

QTEST_MAIN(tst_Absences)
#include "tst_Absences.moc"
