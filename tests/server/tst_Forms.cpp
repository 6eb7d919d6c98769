// The stand-in server's forms and work-time points through the wire: a form
// arrives as a real .xlsx in the code page's characters, with one row per
// existing employee asked for and the hours of the work-time computation
// (time worked, without fines or supplements); the refusals; points stored,
// read back, defaulting to every reader, and deciding which passes count.
#include "Database.h"
#include "RawClient.h"
#include "Server.h"
#include "WorkTimeStore.h"
#include "wire/Cp1251.h"

#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>
#include <map>
#include <memory>
#include <zlib.h>

namespace {

// The admin password of each fixture's server, used to sign in.
const QString kAdminPassword = QStringLiteral("tajna-1234");
// 10 March 2025 is a Monday. weekOfReads lays out its week from here, so offset 5 is a Saturday.
const QDate kMonday(2025, 3, 10);

// Each test builds its own fixture, with its own server and temporary data directory. Deleting
// WORKTIME_POINTS in one test therefore cannot reach another. db() needs start() first, since
// server is null until then.
struct ServerFixture {
    QTemporaryDir dir;
    std::unique_ptr<TStandInServer> server;

    bool start()
    {
        TServerConfig c;
        c.dataDir = dir.path();
        c.port = 0;
        c.demoUsers = 12;
        c.adminPassword = kAdminPassword;
        server = std::make_unique<TStandInServer>(c);
        QString error;
        // A failed start is reported as a warning and makes QVERIFY(f.start()) fail.
        if (!server->start(&error)) {
            qWarning() << error;
            return false;
        }
        return true;
    }
    TServerDatabase& db() { return server->database(); }
};

// Returns the first column of each result row as qint64, in the query's order. A query that fails
// yields an empty list, and the callers' value(0) then gives 0.
QList<qint64> column(TServerDatabase& db, const QString& sql)
{
    QList<qint64> out;
    QSqlQuery q(db.db());
    q.exec(sql);
    while (q.next())
        out << q.value(0).toLongLong();
    return out;
}

// The entries of a ZIP archive by name (stored or deflated).
std::map<QString, QByteArray> unzip(const QByteArray& zip)
{
    std::map<QString, QByteArray> out;
    // ZIP numbers are little-endian: bytes 0x34 0x12 read as 0x1234.
    const auto u16 = [&](qsizetype at) { return quint16(uchar(zip[at]) | uchar(zip[at + 1]) << 8); };
    const auto u32 = [&](qsizetype at) { return quint32(u16(at) | quint32(u16(at + 2)) << 16); };
    const qsizetype eocd = zip.lastIndexOf(QByteArray("PK\x05\x06", 4));
    if (eocd < 0)
        return out;
    qsizetype at = u32(eocd + 16);
    for (int n = u16(eocd + 10); n > 0 && at + 46 <= zip.size(); --n) {
        const quint16 method = u16(at + 10);
        const quint32 packed = u32(at + 20), size = u32(at + 24);
        const quint16 nameLen = u16(at + 28), extraLen = u16(at + 30), commentLen = u16(at + 32);
        const quint32 local = u32(at + 42);
        const QString name = QString::fromUtf8(zip.mid(at + 46, nameLen));
        const QByteArray raw = zip.mid(local + 30 + u16(local + 26) + u16(local + 28), packed);
        QByteArray bytes = raw;
        // Method 8 is deflate, inflated raw (negative window bits, no zlib header) into a buffer
        // of the recorded unpacked size. Any other method is kept as stored.
        if (method == 8) {
            bytes.resize(size);
            z_stream z{};
            inflateInit2(&z, -MAX_WBITS);
            z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(raw.data()));
            z.avail_in = uInt(raw.size());
            z.next_out = reinterpret_cast<Bytef*>(bytes.data());
            z.avail_out = uInt(bytes.size());
            inflate(&z, Z_FINISH);
            inflateEnd(&z);
        }
        out[name] = bytes;
        at += 46 + nameLen + extraLen + commentLen;
    }
    return out;
}

// The cells of one sheet: (row, column) from 0 -> text.
using Cells = std::map<std::pair<int, int>, QString>;
// Reads the shared strings first: each si's t runs are joined into one entry, so rich text reads
// as one string. Each cell's r reference then becomes (row, column) counted from 0. A cell of type
// "s" is looked up by index in the shared strings; other values, and inline t text, are kept as
// text.
Cells readSheet(const std::map<QString, QByteArray>& entries, int sheet)
{
    Cells cells;
    QStringList shared;
    if (auto it = entries.find(QStringLiteral("xl/sharedStrings.xml")); it != entries.end()) {
        QXmlStreamReader x(it->second);
        QString current;
        while (!x.atEnd()) {
            x.readNext();
            if (x.isStartElement() && x.name() == u"t")
                current += x.readElementText();
            else if (x.isEndElement() && x.name() == u"si")
                shared << std::exchange(current, QString());
        }
    }
    auto it = entries.find(QStringLiteral("xl/worksheets/sheet%1.xml").arg(sheet));
    if (it == entries.end())
        return cells;
    QXmlStreamReader x(it->second);
    QString ref, type;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement() && x.name() == u"c") {
            ref = x.attributes().value("r").toString();
            type = x.attributes().value("t").toString();
        } else if (x.isStartElement() && (x.name() == u"v" || x.name() == u"t")) {
            const QString v = x.readElementText();
            int col = 0, i = 0;
            // Column letters count in base 26 with A as 1. "AB12" gives 1*26 + 2 = 28, so column
            // 27 and row 11.
            while (i < ref.size() && ref[i].isLetter())
                col = col * 26 + (ref[i++].unicode() - 'A' + 1);
            cells[{ref.mid(i).toInt() - 1, col - 1}] = type == u"s" ? shared.value(v.toInt()) : v;
        }
    }
    return cells;
}

// Every form query asks for a file for the department "Цех"; only the form type, the user list and
// the dates vary. The dates are sent as dd.MM.yyyy.
QByteArray formQuery(int type, const QString& users, const QDate& from, const QDate& to)
{
    TJsonWriter w;
    w.beginObject()
        .field("DATE_START", from.toString(QStringLiteral("dd.MM.yyyy")))
        .field("DATE_STOP", to.toString(QStringLiteral("dd.MM.yyyy")))
        .field("USER_LIST", users)
        .field("SE_SHIFTFINISH", 360)
        .field("SHIFTSTART", 0)
        .field("SHIFTSTOP", 0)
        .field("MINUS", 0)
        .field("IS_DEPT", 1)
        .field("DEPT_NAME", QStringLiteral("Цех"))
        .field("FORM_TYPE_19_76", type)
        .field("FILE_ONLINE", 1)
        .endObject();
    return w.take();
}

// The workbook of a form answer: its bytes back from the code page's
// characters, as many as SIZE says.
std::map<QString, QByteArray> workbookOf(const RawClient::Frame* f)
{
    if (!f || f->error() != 0 || f->bodySize() != 1)
        return {};
    const auto bytes = Cp1251::toBytes(f->body(0)["XLS"].text());
    if (!bytes || bytes->size() != f->body(0)["SIZE"].toInt64(-1, -1))
        return {};
    return unzip(*bytes);
}

// A week of reads at controller 1 (entries at reader 1, exits at reader 2),
// planned with the day shift.
void weekOfReads(TServerDatabase& db, qint64 user)
{
    TWorkTimeStore store(db);
    QList<TWorkTimeStore::TPlanEntry> plan;
    for (int d = 0; d < 7; ++d)
        plan.append({user, kMonday.addDays(d), 1});
    QVERIFY(store.setPlan(plan));
    QList<TEventRow> rows;
    auto read = [&](int day, const char* time, bool in) {
        TEventRow r;
        r.time = QDateTime(kMonday.addDays(day), QTime::fromString(QLatin1String(time), QStringLiteral("HH:mm")))
                     .toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
        r.controller = 1;
        r.user = user;
        r.reader = in ? 1 : 2;
        r.direction = in ? 1 : 0;
        r.cardState = 1;
        rows << r;
    };
    // Each line adds one day's reads. On day 2 the user leaves at 12:05 and returns at 12:55
    // before leaving at 18:00.
    read(0, "07:58", true), read(0, "17:02", false);                         // 480
    read(1, "08:12", true), read(1, "17:00", false);                         // 468, 12 late
    read(2, "07:40", true), read(2, "12:05", false), read(2, "12:55", true); // 480 + 20 early
    read(2, "18:00", false);                                                 //   + 60 overtime
    read(3, "08:00", true), read(3, "16:30", false);                         // 450
    // Friday has only an entry, and Sunday has no read though it is planned.
    read(4, "08:00", true);                                                  // no exit
    read(5, "09:00", true), read(5, "13:00", false);                         // Saturday: 240
    QVERIFY(db.addEvents(rows));
}

} // namespace

class tst_Forms : public QObject {
    Q_OBJECT
private slots:
    void formsAreWorkbooksWithOneRowPerEmployee();
    void hoursAndMarks();
    void refusals();
    void pointsStoredAndCounted();
};

void tst_Forms::formsAreWorkbooksWithOneRowPerEmployee()
{
    ServerFixture f;
    QVERIFY(f.start());
    RawClient c(f.server->port());
    QVERIFY(c.signIn(QStringLiteral("admin"), kAdminPassword));
    // Takes the three lowest user IDs, supplied by the demo users created at start.
    const QList<qint64> users = column(f.db(), QStringLiteral("SELECT ID FROM USERS ORDER BY ID LIMIT 3"));
    QCOMPARE(users.size(), 3);
    // Three employees, one twice, and one that does not exist.
    const QString list = QStringLiteral("%1,%2,%3,%1,999999").arg(users[0]).arg(users[1]).arg(users[2]);

    // Forms 76, 19 and 69 must all be workbooks with the same first-sheet layout; only 69 adds a
    // second sheet.
    for (int type : {76, 19, 69}) {
        const auto book = workbookOf(c.ask(QStringLiteral("clientrequest_form_19_76"), 34,
                                           formQuery(type, list, QDate(2025, 2, 1), QDate(2025, 2, 28))));
        for (const char* part : {"[Content_Types].xml", "_rels/.rels", "xl/workbook.xml", "xl/worksheets/sheet1.xml"})
            QVERIFY2(book.count(QLatin1String(part)) == 1, part);
        QCOMPARE(book.count(QStringLiteral("xl/worksheets/sheet2.xml")), size_t(type == 69 ? 1 : 0));
        const Cells cells = readSheet(book, 1);
        // Row 3, column A carries the DEPT_NAME sent in the query.
        QCOMPARE(cells.at({2, 0}), QStringLiteral("Отдел: Цех"));
        // Header in row 5: "№", "Служител", "Отдел", the days 1..28.
        QCOMPARE(cells.at({4, 1}), QStringLiteral("Служител"));
        // Days begin at column 3, so 28 February is column 30.
        QCOMPARE(cells.at({4, 3 + 27}), QStringLiteral("28"));
        // Row numbers start at row index 5 and run until the first row with no column-0 cell. The
        // duplicate ID and 999999 must add none, leaving 3.
        int rows = 0;
        for (int r = 5; cells.count({r, 0}); ++r)
            QCOMPARE(cells.at({r, 0}), QString::number(++rows));
        QCOMPARE(rows, 3);
    }
}

void tst_Forms::hoursAndMarks()
{
    ServerFixture f;
    QVERIFY(f.start());
    const qint64 user = column(f.db(), QStringLiteral("SELECT ID FROM USERS ORDER BY ID LIMIT 1")).value(0);
    // With no stored points every reader counts, as pointsStoredAndCounted shows.
    QSqlQuery(f.db().db()).exec(QStringLiteral("DELETE FROM WORKTIME_POINTS"));
    weekOfReads(f.db(), user);
    RawClient c(f.server->port());
    QVERIFY(c.signIn(QStringLiteral("admin"), kAdminPassword));
    const QDate first(2025, 3, 1), last(2025, 3, 31);
    // Day N of March sits at column day + N, so 10 March is day + 10.
    const int day = 3 - 1; // column of the 1st is 3

    Cells form76 = readSheet(workbookOf(c.ask(QStringLiteral("clientrequest_form_19_76"), 34,
                                              formQuery(76, QString::number(user), first, last))),
                             1);
    const int row = 5;
    // Returns -1 for a missing cell, so an absent value fails the comparison instead of throwing
    // from at.
    auto number = [&](const Cells& cells, int col) { return cells.count({row, col}) ? cells.at({row, col}).toDouble() : -1; };
    // Hours worked, the late minutes not taken off, overtime counted once.
    QCOMPARE(number(form76, day + 10), 8.0);
    // Tuesday: 468 minutes / 60 = 7.8.
    QCOMPARE(number(form76, day + 11), 7.8);
    // Wednesday: 480 + 20 + 60 = 560 minutes, or 9.333 hours, shown to two decimals as 9.33.
    QCOMPARE(number(form76, day + 12), 9.33);
    // Thursday: 450 minutes / 60 = 7.5.
    QCOMPARE(number(form76, day + 13), 7.5);
    QCOMPARE(form76.at({row, day + 14}), QStringLiteral("Н")); // planned, no exit
    QCOMPARE(number(form76, day + 15), 4.0);                     // Saturday
    QCOMPARE(form76.at({row, day + 16}), QStringLiteral("П"));  // planned Sunday: rest
    QCOMPARE(form76.at({row, day + 1}), QStringLiteral("П"));   // unplanned Saturday
    QCOMPARE(form76.count({row, day + 3}), size_t(0));           // unplanned Monday
    // Monday to Thursday and Saturday are the five days with hours.
    QCOMPARE(number(form76, day + 32), 5.0);                     // days worked
    // 480 + 468 + 560 + 450 + 240 = 2198 minutes, or 36.633 hours, shown as 36.63.
    QCOMPARE(number(form76, day + 33), 36.63);                   // 2198 minutes

    Cells form19 = readSheet(workbookOf(c.ask(QStringLiteral("clientrequest_form_19_76"), 34,
                                              formQuery(19, QString::number(user), first, last))),
                             1);
    QCOMPARE(number(form19, day + 11), 7.8);
    QCOMPARE(form19.count({row, day + 14}), size_t(0)); // no marks on form 19
    QCOMPARE(number(form19, day + 32), 36.63);           // hours
    // This is Wednesday's 60 minutes of overtime.
    QCOMPARE(number(form19, day + 33), 1.0);             // overtime
    QCOMPARE(number(form19, day + 34), 4.0);             // rest days
    // These are the minutes of Tuesday's 08:12 entry.
    QCOMPARE(number(form19, day + 36), 12.0);            // minutes late

    // The shifts form: the planned shift of each day on its second sheet.
    const auto book69 = workbookOf(c.ask(QStringLiteral("clientrequest_form_19_76"), 34,
                                         formQuery(69, QString::number(user), first, last)));
    // Shift 1 of the plan shows by its name on 10 March.
    QCOMPARE(readSheet(book69, 2).at({row, day + 10}), QStringLiteral("Дневна смяна"));
}

void tst_Forms::refusals()
{
    ServerFixture f;
    QVERIFY(f.start());
    RawClient c(f.server->port());
    QVERIFY(c.signIn(QStringLiteral("admin"), kAdminPassword));
    // Any one existing user will do; each case below is refused for its dates, type or list alone.
    const QString one = QString::number(column(f.db(), QStringLiteral("SELECT ID FROM USERS LIMIT 1")).value(0));
    const QDate first(2025, 2, 1);
    // The unknown form spans a valid 28-day February. The second row spans 1 February to 4 March,
    // 32 days.
    const struct {
        const char* why;
        QByteArray qry;
    } cases[] = {
        {"unknown form", formQuery(75, one, first, first.addDays(27))},
        {"longer than a month", formQuery(76, one, first, first.addDays(31))},
        {"backwards", formQuery(76, one, first.addDays(5), first)},
        {"nobody", formQuery(76, QString(), first, first)},
        {"not IDs", formQuery(76, QStringLiteral("1;DROP TABLE USERS"), first, first)},
    };
    for (const auto& k : cases) {
        const RawClient::Frame* a = c.ask(QStringLiteral("clientrequest_form_19_76"), 34, k.qry);
        QVERIFY2(a && a->error() == 5, k.why);
    }
    // Asks for a user that does not exist.
    const RawClient::Frame* a = c.ask(QStringLiteral("get_worktime_point"), 60, R"({"ID_USER":999999})");
    QVERIFY(a && a->error() == 5);
    // RFID_1 2 is refused; 0 and 1 are the values that pointsStoredAndCounted stores.
    a = c.ask(QStringLiteral("set_worktime_point"), 59,
              QByteArray(R"({"ID_USER":)") + one.toLatin1() +
                  R"(,"ID_DEPARTMENT":0,"WORKTIME_POINT":[{"ID_CONTROLLER":1,"RFID_1":2,"RFID_2":0}],"LOG_FUNC":6})");
    QVERIFY(a && a->error() == 5);
}

void tst_Forms::pointsStoredAndCounted()
{
    ServerFixture f;
    QVERIFY(f.start());
    const qint64 user = column(f.db(), QStringLiteral("SELECT ID FROM USERS ORDER BY ID LIMIT 1")).value(0);
    // Clears stored points so that the first count includes every pass.
    QSqlQuery(f.db().db()).exec(QStringLiteral("DELETE FROM WORKTIME_POINTS"));
    // Controller IDs in order, the order in which get_worktime_point lists them below.
    const QList<qint64> controllers = column(f.db(), QStringLiteral("SELECT ID FROM CONTROLLERS ORDER BY ID"));
    QVERIFY(controllers.size() >= 2);
    weekOfReads(f.db(), user);
    TWorkTimeStore store(f.db());
    const QDateTime from = kMonday.startOfDay(), to = kMonday.addDays(7).startOfDay();
    // weekOfReads stored 2 + 2 + 4 + 2 + 1 + 2 = 13 reads.
    QCOMPARE(store.passes(user, from, to).size(), 13);

    RawClient c(f.server->port());
    QVERIFY(c.signIn(QStringLiteral("admin"), kAdminPassword));
    const QByteArray who = QByteArray(R"({"ID_USER":)") + QByteArray::number(user) + '}';
    // Nothing stored: every controller with both readers.
    const RawClient::Frame* a = c.ask(QStringLiteral("get_worktime_point"), 60, who);
    QVERIFY(a && a->error() == 0 && a->bodySize() == 2);
    QCOMPARE(a->body(0)["ID_USER"].toInt64(), user);
    QCOMPARE(a->body(1).size(), controllers.size());
    for (qsizetype i = 0; i < controllers.size(); ++i) {
        QCOMPARE(a->body(1).at(i)["ID_CONTROLLER"].toInt64(), controllers[i]);
        QCOMPARE(a->body(1).at(i)["RFID_1"].toInt(), 1);
        QCOMPARE(a->body(1).at(i)["RFID_2"].toInt(), 1);
    }

    // Stored: controller 1 counts its entries only, the second nothing; a
    // controller that does not exist is skipped.
    const QByteArray set = QByteArray(R"({"ID_USER":)") + QByteArray::number(user) +
                           R"(,"ID_DEPARTMENT":0,"WORKTIME_POINT":[{"ID_CONTROLLER":1,"RFID_1":1,"RFID_2":0},)" +
                           R"({"ID_CONTROLLER":)" + QByteArray::number(controllers[1]) +
                           R"(,"RFID_1":0,"RFID_2":0},{"ID_CONTROLLER":777,"RFID_1":1,"RFID_2":1}],"LOG_FUNC":6})";
    // The set query carries LOG_FUNC 6, and one HISTORY row of kind 5 with value 6 must follow
    // from it.
    const QString audits = QStringLiteral("SELECT count(*) FROM HISTORY WHERE KIND=5 AND VALUE=6");
    const qint64 auditsBefore = column(f.db(), audits).value(0);
    a = c.ask(QStringLiteral("set_worktime_point"), 59, set);
    QVERIFY(a && a->error() == 0);
    a = c.ask(QStringLiteral("get_worktime_point"), 60, who);
    QVERIFY(a && a->error() == 0 && a->bodySize() == 2);
    // Controller 777 was skipped, so two entries remain, with controller 1's stored exactly as
    // sent.
    QCOMPARE(a->body(1).size(), 2);
    QCOMPARE(a->body(1).at(0).toJson(), QByteArray(R"({"ID_CONTROLLER":1,"RFID_1":1,"RFID_2":0})"));
    QCOMPARE(a->body(1).at(1)["RFID_1"].toInt(), 0);
    // The exits at reader 2 no longer count; other employees keep every reader.
    QCOMPARE(store.passes(user, from, to).size(), 7);
    QCOMPARE(column(f.db(), audits).value(0), auditsBefore + 1);
}

QTEST_MAIN(tst_Forms)
#include "tst_Forms.moc"
