// The stand-in server's attendance and first entry / last exit: the choice of
// each day's read on hand-checked passages (window edges, several reads a
// day, exits, controller and reader), and the two answers read from a small
// history with the department and job position filters and absence statuses.
#include "Attendance.h"
#include "Database.h"
#include "wire/JsonValue.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

using Attendance::TPassage;

// Makes a passage for FirstOrLast from a "dd.MM.yyyy HH:mm:ss" text, with controller and reader
// defaulting to 1. For example, at(1, "02.03.2026 08:00:00", true) is user 1 entering at 8 o'clock
// on 2 March.
TPassage at(qint64 user, const char* time, bool entry, qint64 controller = 1, int reader = 1)
{
    TPassage p;
    p.user = user;
    p.time = QDateTime::fromString(QString::fromLatin1(time), QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    p.entry = entry;
    p.controller = controller;
    p.reader = reader;
    return p;
}

// The chosen reads as "user@hh:mm:ss dd" texts.
QStringList shown(const QList<TPassage>& list)
{
    // Keeps the day after the time, so one user's reads on different days stay apart. User 1 at
    // 02.03.2026 08:00:00 becomes "1@08:00:00 02".
    QStringList out;
    for (const TPassage& p : list)
        out << QStringLiteral("%1@%2").arg(p.user).arg(p.time.toString(QStringLiteral("HH:mm:ss dd")));
    return out;
}

// Makes an event row for the database. The card is 1000 + user, the same number initTestCase gives
// each user as CARD. Direction 1 is an entry and 0 an exit; state 2 marks the refused read below.
TEventRow read(const char* time, qint64 user, qint64 controller, int reader, bool entry, int state = 1)
{
    TEventRow r;
    r.time = QString::fromLatin1(time);
    r.user = user;
    r.card = 1000 + user;
    r.controller = controller;
    r.reader = reader;
    r.direction = entry ? 1 : 0;
    r.cardState = state;
    return r;
}

// Parses each body part as a JSON object; a part that is not valid JSON becomes an empty object.
QJsonArray records(const QList<QByteArray>& body)
{
    QJsonArray out;
    for (const QByteArray& b : body)
        out.append(QJsonDocument::fromJson(b).object());
    return out;
}

} // namespace

// Lets QTest data columns carry lists of passages.
Q_DECLARE_METATYPE(QList<Attendance::TPassage>)

class tst_Attendance : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // Opened once in initTestCase, so every test function reads the same small history.
    std::unique_ptr<TServerDatabase> m_db;

    // Runs a raw statement on the server database's connection and returns true when it executed.
    bool sql(const QString& statement)
    {
        QSqlQuery q(m_db->db());
        return q.exec(statement);
    }

    // Parses the query text and hands its root to one of the Attendance answers. An empty optional
    // is the refusal that refused() checks for.
    std::optional<QList<QByteArray>> run(std::optional<QList<QByteArray>> (*query)(TServerDatabase&, const JsonValue&),
                                         const QByteArray& qry)
    {
        const JsonDocument doc = JsonDocument::parse(qry);
        return query(*m_db, doc.root());
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_db = std::make_unique<TServerDatabase>(m_dir.path());
        QString error;
        QVERIFY2(m_db->open(&error), qPrintable(error));
        // Departments 4 and 5 and job position 7 are the IDs that the users and the filters below
        // use.
        QVERIFY(m_db->insertRow("DEPARTMENTS", {{"ID_DEPARTMENT", 4}, {"DEPT_NAME", QStringLiteral("Цех")}}) > 0);
        QVERIFY(m_db->insertRow("DEPARTMENTS", {{"ID_DEPARTMENT", 5}, {"DEPT_NAME", QStringLiteral("Склад")}}) > 0);
        QVERIFY(m_db->insertRow("JOB_POSITIONS", {{"ID_JOB_POSITION", 7}, {"DESCRIPTION", QStringLiteral("Оператор")}}) > 0);
        // Ана (4, 7), Борис (4), Вера (5), Георги (4, disabled).
        const struct {
            int id;
            const char* first;
            int dept, job, enabled;
        } users[] = {{1, "Ана", 4, 7, 1}, {2, "Борис", 4, 0, 1}, {3, "Вера", 5, 0, 1}, {4, "Георги", 4, 0, 0}};
        for (const auto& u : users)
            QVERIFY(m_db->insertRow("USERS", {{"ID", u.id}, {"FIRST_NAME", QString::fromUtf8(u.first)},
                                               {"SUR_NAME", QStringLiteral("С")}, {"LAST_NAME", QStringLiteral("Ф")},
                                               {"MANDATORY_INFO", QStringLiteral("u%1").arg(u.id)},
                                               {"ID_DEPARTMENT", u.dept}, {"ID_JOB_POSITION", u.job},
                                               {"ENABLED", u.enabled}, {"CARD", 1000 + u.id}}) > 0);
        // The history: Ана late on 2 March and on time on 3 March; Борис with a refused read and
        // an exit; Вера only on 1 March.
        QVERIFY(m_db->addEvents({
            read("02.03.2026 08:40:00", 1, 1, 1, true),  // Ана: late
            read("02.03.2026 07:58:00", 2, 2, 1, true, 2), // Борис: refused read, does not count
            read("02.03.2026 09:15:00", 2, 1, 2, false),   // Борис: only an exit that day
            read("01.03.2026 08:05:00", 3, 1, 1, true),    // Вера: the day before
            read("03.03.2026 08:10:00", 1, 1, 1, true),
        }));
        // Absence statuses of the employee-absence tables.
        QVERIFY(sql(QStringLiteral("INSERT OR REPLACE INTO ABSENT_REASONS VALUES (2, 'Б', 'Болничен')")));
        // Вера has status 2 on both days. She is absent on 2 March and present on 1 March, and her
        // status is shown either way.
        QVERIFY(sql(QStringLiteral("INSERT INTO USER_STATUSES VALUES (3, '2026-03-02', 2)")));
        QVERIFY(sql(QStringLiteral("INSERT INTO USER_STATUSES VALUES (3, '2026-03-01', 2)")));
    }

    // The read each card holder's day is judged by, then the window.
    void firstOrLast_data()
    {
        // Controller and reader 0 mean any, as the rows below show.
        QTest::addColumn<QList<TPassage>>("reads");
        QTest::addColumn<QString>("window");  // "hh:mm:ss-hh:mm:ss"
        QTest::addColumn<bool>("firstEntry");
        QTest::addColumn<int>("controller");
        QTest::addColumn<int>("reader");
        QTest::addColumn<QStringList>("expected");

        // 08:00:00 and 08:30:00 lie on the window's ends, while 08:30:01 and 07:59:59 are one
        // second outside; the ends count.
        const QList<TPassage> edges{at(1, "02.03.2026 08:00:00", true), at(2, "02.03.2026 08:30:00", true),
                                    at(3, "02.03.2026 08:30:01", true), at(4, "02.03.2026 07:59:59", true)};
        QTest::newRow("both window edges count, a second outside does not")
            << edges << "08:00:00-08:30:00" << true << 0 << 0 << QStringList{"1@08:00:00 02", "2@08:30:00 02"};
        // An end before the start runs over midnight: everything but 08:00:01-08:29:59.
        QTest::newRow("window over midnight")
            << edges << "08:30:00-08:00:00" << true << 0 << 0
            << QStringList{"4@07:59:59 02", "1@08:00:00 02", "2@08:30:00 02", "3@08:30:01 02"};
        // 01:30 and 22:10 fall in 22:00–02:00, while 21:59:59 and 02:00:01 do not.
        QTest::newRow("night window 22:00-02:00")
            << QList<TPassage>{at(1, "02.03.2026 01:30:00", true), at(2, "02.03.2026 22:10:00", true),
                               at(3, "02.03.2026 21:59:59", true), at(4, "02.03.2026 02:00:01", true)}
            << "22:00:00-02:00:00" << true << 0 << 0 << QStringList{"1@01:30:00 02", "2@22:10:00 02"};
        // The first entry was before the window: a second entry inside it
        // does not make the day late.
        QTest::newRow("only the first entry of the day counts")
            << QList<TPassage>{at(1, "02.03.2026 08:15:00", true), at(1, "02.03.2026 07:50:00", true),
                               at(1, "03.03.2026 08:20:00", true), at(1, "03.03.2026 08:25:00", true)}
            << "08:00:00-08:30:00" << true << 0 << 0 << QStringList{"1@08:20:00 03"};
        // With firstEntry true, user 1's exit is passed over entirely, even though it lies in the
        // window.
        QTest::newRow("exits are not entries")
            << QList<TPassage>{at(1, "02.03.2026 08:10:00", false), at(2, "02.03.2026 08:12:00", true)}
            << "08:00:00-08:30:00" << true << 0 << 0 << QStringList{"2@08:12:00 02"};
        // Out at lunch, out in the evening, back in late: the evening exit is the last.
        QTest::newRow("last exit of the day")
            << QList<TPassage>{at(1, "02.03.2026 12:00:00", false), at(1, "02.03.2026 17:05:00", false),
                               at(1, "02.03.2026 17:40:00", true), at(2, "02.03.2026 16:59:00", false),
                               at(2, "02.03.2026 18:30:00", false)}
            << "17:00:00-18:00:00" << false << 0 << 0 << QStringList{"1@17:05:00 02"};
        // User 1 enters at controller 2 at 07:50 and at controller 1 at 08:05; user 2 enters at
        // controller 1 by reader 2 at 08:10.
        const QList<TPassage> gates{at(1, "02.03.2026 07:50:00", true, 2, 1), at(1, "02.03.2026 08:05:00", true, 1, 1),
                                    at(2, "02.03.2026 08:10:00", true, 1, 2)};
        // With every controller counted, user 1's day is judged by the 07:50 entry, outside the
        // window, so only user 2 is listed.
        QTest::newRow("every controller: the gate entry before the window decides")
            << gates << "08:00:00-08:30:00" << true << 0 << 0 << QStringList{"2@08:10:00 02"};
        // Limited to controller 1, user 1's first entry there is 08:05, which is inside the
        // window.
        QTest::newRow("one controller: its first entry")
            << gates << "08:00:00-08:30:00" << true << 1 << 0 << QStringList{"1@08:05:00 02", "2@08:10:00 02"};
        // Reader 2 of controller 1 saw only user 2.
        QTest::newRow("one controller and reader")
            << gates << "08:00:00-08:30:00" << true << 1 << 2 << QStringList{"2@08:10:00 02"};
        // The period is 1 to 3 March, so 28 February and 4 March are dropped and 1 March is kept.
        QTest::newRow("days outside the period")
            << QList<TPassage>{at(1, "28.02.2026 08:10:00", true), at(1, "01.03.2026 08:10:00", true),
                               at(1, "04.03.2026 08:10:00", true)}
            << "08:00:00-08:30:00" << true << 0 << 0 << QStringList{"1@08:10:00 01"};
    }
    void firstOrLast()
    {
        QFETCH(QList<TPassage>, reads);
        QFETCH(QString, window);
        QFETCH(bool, firstEntry);
        QFETCH(int, controller);
        QFETCH(int, reader);
        QFETCH(QStringList, expected);
        // Every row uses the same period; the window text is split at '-' into its two times.
        Attendance::TWindowQuery q;
        q.from = QDate(2026, 3, 1);
        q.to = QDate(2026, 3, 3);
        q.timeFrom = QTime::fromString(window.section(QLatin1Char('-'), 0, 0), QStringLiteral("HH:mm:ss"));
        q.timeTo = QTime::fromString(window.section(QLatin1Char('-'), 1, 1), QStringLiteral("HH:mm:ss"));
        q.firstEntry = firstEntry;
        q.controller = controller;
        q.reader = reader;
        // The expected lists are in time order, not input order. In the over-midnight row, user 4
        // at 07:59:59 comes first though it was given last.
        QCOMPARE(shown(Attendance::FirstOrLast(reads, q)), expected);
    }

    // Present: a read that day (an exit counts, a refused read does not);
    // absent: the other enabled card holders, with the day's status.
    void hereOrNot_data()
    {
        // An absent person has no time, hence two spaces in a row in the expected text.
        QTest::addColumn<QByteArray>("qry");
        QTest::addColumn<QStringList>("expected"); // "name here time status short"
        // Борис counts as present by his 09:15 exit, although his 07:58 read was refused. Вера is
        // absent with status 2, short Б. Георги, disabled, is missing.
        QTest::newRow("everyone") << QByteArray(R"({"DATE_FROM":"02.03.2026","ID_DEPARTMENT":0,"ID_JOB_POSITION":0})")
                                  << QStringList{"Ана 1 02.03.2026 08:40:00 0 ", "Борис 1 02.03.2026 09:15:00 0 ",
                                                 "Вера 0  2 Б"};
        QTest::newRow("department") << QByteArray(R"({"DATE_FROM":"02.03.2026","ID_DEPARTMENT":5,"ID_JOB_POSITION":0})")
                                    << QStringList{"Вера 0  2 Б"};
        QTest::newRow("job position") << QByteArray(R"({"DATE_FROM":"02.03.2026","ID_DEPARTMENT":4,"ID_JOB_POSITION":7})")
                                      << QStringList{"Ана 1 02.03.2026 08:40:00 0 "};
        // On 1 March Ана and Борис have no reads and no status row, so they show status 0 with an
        // empty short. Вера is present and still carries her status.
        QTest::newRow("another day") << QByteArray(R"({"DATE_FROM":"01.03.2026","ID_DEPARTMENT":0,"ID_JOB_POSITION":0})")
                                     << QStringList{"Ана 0  0 ", "Борис 0  0 ", "Вера 1 01.03.2026 08:05:00 2 Б"};
    }
    void hereOrNot()
    {
        QFETCH(QByteArray, qry);
        QFETCH(QStringList, expected);
        const auto body = run(Attendance::HereOrNot, qry);
        QVERIFY(body);
        QStringList got;
        // Builds one text per record from the five fields the expected rows list.
        for (const QJsonValue& v : records(*body)) {
            const QJsonObject o = v.toObject();
            got << QStringLiteral("%1 %2 %3 %4 %5")
                       .arg(o.value("FIRST_NAME").toString())
                       .arg(o.value("IS_HERE").toInt())
                       .arg(o.value("TIME").toString())
                       .arg(o.value("ID_STATUS").toInt())
                       .arg(o.value("STATUS_SHORT").toString());
        }
        QCOMPARE(got, expected);
    }

    void hereOrNotRecord()
    {
        // Department 4 with job 7 leaves Ана alone. Her record also carries ID, MANDATORY_INFO and
        // the names of her department and job position.
        const auto body = run(Attendance::HereOrNot, R"({"DATE_FROM":"02.03.2026","ID_DEPARTMENT":4,"ID_JOB_POSITION":7})");
        QVERIFY(body && body->size() == 1);
        const QJsonObject o = records(*body).at(0).toObject();
        QCOMPARE(o.value("ID").toInt(), 1);
        QCOMPARE(o.value("MANDATORY_INFO").toString(), QStringLiteral("u1"));
        QCOMPARE(o.value("DEPT_NAME").toString(), QStringLiteral("Цех"));
        QCOMPARE(o.value("JOB_POSITION_NAME").toString(), QStringLiteral("Оператор"));
    }

    void lateEarly()
    {
        // The dates are given backwards and still accepted. Ана's entries at 08:40 on 2 March and
        // 08:10 on 3 March fall in 08:00–09:00, and the first record is the earlier one.
        const auto body = run(Attendance::LateEarly,
                              R"({"ID_CONTROLLER":0,"ID_DEPARTMENT":4,"ID_JOB_POSITION":0,"READER":0,)"
                              R"("DATE_FROM":"03.03.2026","DATE_TO":"01.03.2026","TIME_FROM":"08:00:00",)"
                              R"("TIME_TO":"09:00:00","DIRECTION":1})");
        QVERIFY(body);
        const QJsonArray r = records(*body);
        QCOMPARE(r.size(), 2); // Ана on 2 and 3 March; Вера is of another department
        const QJsonObject o = r.at(0).toObject();
        QCOMPARE(o.value("FIRST_NAME").toString(), QStringLiteral("Ана"));
        QCOMPARE(o.value("DATE_TIME").toString(), QStringLiteral("02.03.2026 08:40:00"));
        QCOMPARE(o.value("DEPT_NAME").toString(), QStringLiteral("Цех"));
        QCOMPARE(o.value("ID_CONTROLLER").toInt(), 1);
        QCOMPARE(o.value("RFID_READER").toInt(), 1);
        QCOMPARE(o.value("RFID_DIRECTION").toInt(), 1);
        QCOMPARE(r.at(1).toObject().value("DATE_TIME").toString(), QStringLiteral("03.03.2026 08:10:00"));

        // Asks for exits at controller 1, reader 2, between 09:00 and 10:00, with times given
        // without seconds; only Борис' 09:15 exit matches.
        const auto exits = run(Attendance::LateEarly,
                               R"({"ID_CONTROLLER":1,"ID_DEPARTMENT":0,"ID_JOB_POSITION":0,"READER":2,)"
                               R"("DATE_FROM":"02.03.2026","DATE_TO":"02.03.2026","TIME_FROM":"09:00",)"
                               R"("TIME_TO":"10:00","DIRECTION":0})");
        QVERIFY(exits && exits->size() == 1);
        QCOMPARE(records(*exits).at(0).toObject().value("FIRST_NAME").toString(), QStringLiteral("Борис"));
    }

    void refused_data()
    {
        QTest::addColumn<bool>("hereOrNot");
        QTest::addColumn<QByteArray>("qry");
        // Day 32 does not exist.
        QTest::newRow("bad day") << true << QByteArray(R"({"DATE_FROM":"32.03.2026","ID_DEPARTMENT":0,"ID_JOB_POSITION":0})");
        QTest::newRow("negative department") << true << QByteArray(R"({"DATE_FROM":"02.03.2026","ID_DEPARTMENT":-1})");
        // %1 to %4 take the controller, the reader, the time from and the direction, in that
        // order.
        const char* late = R"({"ID_CONTROLLER":%1,"READER":%2,"DATE_FROM":"01.03.2026","DATE_TO":"02.03.2026",)"
                           R"("TIME_FROM":"%3","TIME_TO":"09:00","DIRECTION":%4})";
        auto lateQry = [&](const char* c, const char* r, const char* t, const char* d) {
            return QString::fromLatin1(late).arg(QLatin1String(c), QLatin1String(r), QLatin1String(t), QLatin1String(d)).toUtf8();
        };
        QTest::newRow("reader 5") << false << lateQry("0", "5", "08:00", "1");
        // The controller is sent as a JSON string instead of a number.
        QTest::newRow("controller text") << false << lateQry("\"1 OR 1=1\"", "0", "08:00", "1");
        QTest::newRow("bad time") << false << lateQry("0", "0", "25:00", "1");
        QTest::newRow("direction 2") << false << lateQry("0", "0", "08:00", "2");
    }
    void refused()
    {
        QFETCH(bool, hereOrNot);
        QFETCH(QByteArray, qry);
        // Each row must get no answer at all, that is, an empty optional.
        QVERIFY(!run(hereOrNot ? Attendance::HereOrNot : Attendance::LateEarly, qry));
    }
};

QTEST_MAIN(tst_Attendance)
#include "tst_Attendance.moc"
