// The schedule workbooks: the month workbook's layout (read back from the
// archive), net hours of the legend across midnight, the form-76 cells as
// numbers or text, and the server's import of a filled-in month workbook:
// stored through the link, refused with its status (nothing stored), and
// never thrown off by damaged archives.
#include "Database.h"
#include "RawClient.h"
#include "ScheduleImport.h"
#include "Server.h"
#include "WorkTimeStore.h"
#include "link/ClientThread.h"
#include "link/Dispatch.h"
#include "link/LinkStatus.h"
#include "model/Holders.h"
#include "platform/MonthWorkbook.h"
#include "support/Recorders.h"
#include "wire/JsonValue.h"

#include <QFile>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

using MonthWorkbook::TShiftLegend;

const QString kAdminPassword = QStringLiteral("tajna-1234");

QByteArray readAll(const QString& path)
{
    // A file that cannot be opened gives an empty array, so a failed write shows up as an empty
    // book, which the layout test checks with isEmpty.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A month workbook for February 2027 written by the grid's writer.
QByteArray monthBook(const QString& folder, const QStringList& names, const QList<QStringList>& days,
                     const QDate& month = QDate(2027, 2, 1))
{
    // The rows of days pair with names by index, one string per day of the month, and an empty
    // string is a blank day.
    MonthWorkbook::TMonthSheet sheet;
    sheet.title = QStringLiteral("График за служителите на Фирма");
    sheet.monthLine = QStringLiteral("за месец Февруари, 2027");
    // Passing an invalid QDate leaves row 4 without dates, which the refusals test expects to
    // answer status 3.
    sheet.month = month;
    sheet.names = names;
    sheet.days = days;
    // Times are minutes since midnight. The night shift runs 22:00 to 06:00 with a rest from 00:00
    // to 00:30, so its net time is 8 h minus 30 min = 07:30, the value the layout test reads back
    // in the legend.
    sheet.legend = {{QStringLiteral("Нощна"), 22 * 60, 6 * 60, {{0, 30}}}, {QStringLiteral("Дневна"), 8 * 60, 17 * 60, {}}};
    const QString file = folder + QStringLiteral("/month.xlsx");
    QString error;
    // A write error is only logged; the file then does not exist and the caller gets an empty
    // array.
    if (!MonthWorkbook::WriteMonthSheet(file, sheet, &error))
        qWarning() << error;
    return readAll(file);
}

struct ServerFixture {
    // Declared before server, so the server is destroyed first and its data folder is removed only
    // after that.
    QTemporaryDir dir;
    std::unique_ptr<TStandInServer> server;

    bool start()
    {
        TServerConfig c;
        c.dataDir = dir.path();
        // Port 0 leaves the choice to the server; the link then connects to server->port().
        c.port = 0;
        c.demoUsers = 6;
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
    // Screen names and IDs of the first users, and the shifts by name.
    QList<std::pair<qint64, QString>> users(int n)
    {
        QList<std::pair<qint64, QString>> out;
        QSqlQuery q(db().db());
        // MANDATORY_INFO is the name written into the workbook rows, so the importer has to match
        // employees by this text. Fewer than n rows come back when the table is smaller, which is
        // why callers check the size.
        q.exec(QStringLiteral("SELECT ID, MANDATORY_INFO FROM USERS ORDER BY ID LIMIT %1").arg(n));
        while (q.next())
            out.append({q.value(0).toLongLong(), q.value(1).toString()});
        return out;
    }
    std::pair<qint64, QString> shift(int nth)
    {
        QSqlQuery q(db().db());
        // The nth shift in ID order. When there is no such row the pair is {0, empty}, which the
        // tests catch with an ID > 0 check.
        q.exec(QStringLiteral("SELECT ID, NAME FROM SCHEDULES ORDER BY ID LIMIT 1 OFFSET %1").arg(nth));
        return q.next() ? std::pair{q.value(0).toLongLong(), q.value(1).toString()} : std::pair<qint64, QString>{};
    }
    QHash<QDate, qint64> plan(qint64 user)
    {
        // Maps each stored day of February 2027 to a shift ID. A day stored as "no shift" appears
        // with ID 0, while an empty map means nothing was stored for the user.
        TWorkTimeStore store(db());
        return store.plan(user, QDate(2027, 2, 1), QDate(2027, 2, 28));
    }
};

} // namespace

class tst_ScheduleImport : public QObject {
    Q_OBJECT
private slots:
    // Runs once before the first test, so the readers are registered before any link traffic.
    void initTestCase() { RegisterRecordReaders(); }

    void netMinutes_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<QList<int>>("rests"); // start, end pairs
        QTest::addColumn<QString>("hours");
        // An end at or before the start runs past midnight. Row 2: 20:00 to 04:00 is 8 h, the rest
        // 23:45 to 00:15 is 30 min across midnight, which leaves 07:30. Row 4 counts equal ends as
        // 24 h. Row 5 clamps a 2 h rest in a 1 h shift to 00:00 rather than going negative.
        QTest::newRow("night with a rest after midnight") << 22 * 60 << 6 * 60 << QList<int>{0, 30} << "07:30";
        QTest::newRow("rest over midnight") << 20 * 60 << 4 * 60 << QList<int>{23 * 60 + 45, 15} << "07:30";
        QTest::newRow("day with lunch") << 8 * 60 << 17 * 60 << QList<int>{12 * 60, 13 * 60} << "08:00";
        QTest::newRow("start equals end: a whole day") << 7 * 60 << 7 * 60 << QList<int>{} << "24:00";
        QTest::newRow("rests longer than the shift") << 8 * 60 << 9 * 60 << QList<int>{8 * 60, 10 * 60} << "00:00";
    }
    void netMinutes()
    {
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(QList<int>, rests);
        QFETCH(QString, hours);
        TShiftLegend s{QStringLiteral("x"), start, end, {}};
        // Flat start/end values become rest pairs; an odd last value is dropped.
        for (int i = 0; i + 1 < rests.size(); i += 2)
            s.rests.append({rests[i], rests[i + 1]});
        QCOMPARE(MonthWorkbook::HoursText(MonthWorkbook::NetMinutes(s)), hours);
    }

    // February of a common year: 28 day columns B..AC, the titles merged over
    // A..AC, names from row 6, the legend two rows below the last name.
    void monthWorkbookLayout()
    {
        QTemporaryDir dir;
        const QByteArray book = monthBook(dir.path(), {QStringLiteral("Ана"), QStringLiteral("Боян")}, {});
        QVERIFY(!book.isEmpty());
        // An .xlsx file is a zip archive, and a zip archive begins with the "PK" local header
        // signature.
        QVERIFY(book.startsWith("PK"));
        const auto xml = ScheduleImport::ReadPart(book, QStringLiteral("xl/worksheets/sheet1.xml"));
        QVERIFY(xml);
        // The three title rows span the name column and all 28 day columns; A4:A5 joins the name
        // header over both day header rows.
        for (const char* merge : {"A1:AC1", "A2:AC2", "A3:AC3", "A4:A5"})
            QVERIFY2(xml->contains(QByteArray("<mergeCell ref=\"") + merge + "\"/>"), merge);
        QVERIFY(xml->contains("<pageSetup paperSize=\"9\" orientation=\"landscape\""));
        const auto sheet = ScheduleImport::ReadFirstSheet(book);
        QVERIFY(sheet);
        // Takes the one-based row and column as seen in a spreadsheet and turns them into the
        // map's zero-based key; a missing key yields a default cell.
        const auto cell = [&](int row, int col) { return sheet->value({row - 1, col - 1}); };
        QCOMPARE(cell(1, 1).text, QStringLiteral("График за служителите на Фирма"));
        QVERIFY(cell(4, 2).number);
        // Day headers are Excel serial dates, counting days from 1899-12-30, so the header is a
        // number that must convert to 1 February.
        QCOMPARE(QDate(1899, 12, 30).addDays(qint64(cell(4, 2).value)), QDate(2027, 2, 1));
        QCOMPARE(QDate(1899, 12, 30).addDays(qint64(cell(4, 29).value)), QDate(2027, 2, 28)); // AC4
        // {3, 29} is row 4, column 30 (AD): 28 days fill B..AC and nothing more is written.
        QVERIFY(!sheet->contains({3, 29})); // no AD4
        QCOMPARE(cell(6, 1).text, QStringLiteral("Ана"));
        QCOMPARE(cell(7, 1).text, QStringLiteral("Боян"));
        // With names in rows 6 and 7, the legend heading is in row 10 and the first shift in row
        // 11, giving name, start, end and net hours.
        QCOMPARE(cell(10, 1).text, QStringLiteral("Смяна"));
        QCOMPARE(cell(11, 1).text, QStringLiteral("Нощна"));
        QCOMPARE(cell(11, 2).text, QStringLiteral("22:00"));
        QCOMPARE(cell(11, 3).text, QStringLiteral("06:00"));
        QCOMPARE(cell(11, 4).text, QStringLiteral("07:30"));
        // The formats of the day header rows.
        const auto styles = ScheduleImport::ReadPart(book, QStringLiteral("xl/styles.xml"));
        QVERIFY(styles && styles->contains("[$-402]D-MMM") && styles->contains("[$-402]DDD"));
        // Day n is in column n+1. Leap February 2028 ends at day 29, column 30 (AD); January ends
        // at day 31, column 32 (AF).
        QCOMPARE(MonthWorkbook::LastDayColumn(QDate(2028, 2, 1)), QStringLiteral("AD"));
        QCOMPARE(MonthWorkbook::LastDayColumn(QDate(2027, 1, 1)), QStringLiteral("AF"));
    }

    // A whole-number shift name is a number cell, any other name text; the
    // period title, weekday initials and day numbers over the day columns.
    void form76Cells()
    {
        QTemporaryDir dir;
        MonthWorkbook::TForm76Sheet sheet;
        // Three days, 6 to 8 March, fill day columns C, D and E.
        sheet.from = QDate(2026, 3, 6); // Friday
        sheet.to = QDate(2026, 3, 8);
        sheet.rows = {{QStringLiteral("Склад"), QStringLiteral("Ана"), {QStringLiteral("8"), QStringLiteral("Д"), QString()}}};
        const QString file = dir.filePath(QStringLiteral("f76.xlsx"));
        QString error;
        QVERIFY2(MonthWorkbook::WriteForm76(file, sheet, &error), qPrintable(error));
        const auto cells = ScheduleImport::ReadFirstSheet(readAll(file));
        QVERIFY(cells);
        const auto cell = [&](int row, int col) { return cells->value({row - 1, col - 1}); };
        // Dates are written as dd.MM.yy, and the double space and trailing space are part of the
        // expected title.
        QCOMPARE(cell(4, 1).text, QStringLiteral("ГРАФИК ЗА РАБОТА ОТ 06.03.26  ДО 08.03.26 "));
        // Row 11 holds one weekday initial per day column, starting with the Friday in column C.
        QCOMPARE(cell(11, 3).text, QStringLiteral("П"));
        QCOMPARE(cell(11, 4).text, QStringLiteral("С"));
        QCOMPARE(cell(11, 5).text, QStringLiteral("Н"));
        QCOMPARE(cell(12, 1).text, QStringLiteral("Отдел"));
        // Row 12 holds the day of the month as a number, so the 6 March column holds 6.
        QVERIFY(cell(12, 3).number);
        QCOMPARE(cell(12, 3).value, 6.0);
        QCOMPARE(cell(13, 2).text, QStringLiteral("Ана"));
        QVERIFY(cell(13, 3).number);
        // "8" is a whole number and becomes a number cell holding 8.0, while "Д" stays text.
        QCOMPARE(cell(13, 3).value, 8.0);
        QVERIFY(!cell(13, 4).number);
        QCOMPARE(cell(13, 4).text, QStringLiteral("Д"));
        // {12, 4} is row 13, column E, the third day, given an empty string: no cell is written
        // there at all.
        QVERIFY(!cells->contains({12, 4})); // no shift: an empty cell
    }

    // Prepared, filled in and imported through the link: the days are stored
    // (a blank cell as no shift); another import type keeps its own handling.
    void importRoundTrip()
    {
        ServerFixture f;
        QVERIFY(f.start());
        const auto users = f.users(2);
        QCOMPARE(users.size(), 2);
        const auto [dayId, dayName] = f.shift(0);
        const auto [nightId, nightName] = f.shift(1);
        QVERIFY(dayId > 0 && nightId > 0);
        // One entry per February day, all empty unless set below; a blank entry is imported as "no
        // shift".
        QStringList first(28), second(28);
        // First user: day shift on 1 Feb and night shift on 2 Feb. Second user: night shift on 28
        // Feb.
        first[0] = dayName;
        first[1] = nightName;
        second[27] = nightName;
        QTemporaryDir dir;
        const QByteArray book = monthBook(dir.path(), {users[0].second, users[1].second}, {first, second});

        ResultRecorder window;
        TClientThread link(QStringLiteral("127.0.0.1"), f.server->port());
        TLinkStamp stamp;
        stamp.version = QStringLiteral("1.0.0.1");
        // The 20 s request timeout is longer than the 10 s that notice waits, so a slow answer
        // fails the wait and does not time out the request.
        stamp.timeoutMs = 20000;
        link.setStamp(stamp);
        // The global must point at this live link while requests run; it is set back to nullptr
        // before link goes out of scope.
        ClientThread = &link;
        // Waits up to 10 s for a result with this name and code 0 in the recorder.
        auto notice = [&](const QString& name) {
            return QTest::qWaitFor([&] { return window.results.contains(ResultRecorder::Result{name, 0}); }, 10000);
        };
        // The import needs a signed-in session, so the login answer has to arrive first.
        link.Login(window.handle(), QStringLiteral("admin"), kAdminPassword);
        QVERIFY(notice(QStringLiteral("l0g1n")));

        // Type 2 is another import: it does not touch the day plans.
        ImportStatus = -5;
        QVERIFY(link.ImportFile(QStringLiteral("month.xlsx"), book, 2, window.handle()));
        QVERIFY(notice(QStringLiteral("import_file")));
        QCOMPARE(ImportStatus, 0);
        // Type 2 answers success but leaves the plan empty.
        QVERIFY(f.plan(users[0].first).isEmpty());

        // Earlier results are cleared, so notice waits for this import's answer and does not find
        // the last one.
        window.results.clear();
        ImportStatus = -5;
        QVERIFY(link.ImportFile(QStringLiteral("month.xlsx"), book, 1, window.handle()));
        QVERIFY(notice(QStringLiteral("import_file")));
        QCOMPARE(ImportStatus, 0);
        const QHash<QDate, qint64> a = f.plan(users[0].first);
        // All 28 days are stored, blank days included, as ID 0.
        QCOMPARE(a.size(), 28);
        QCOMPARE(a.value(QDate(2027, 2, 1)), dayId);
        QCOMPARE(a.value(QDate(2027, 2, 2)), nightId);
        // The default of -1 tells a stored "no shift" (0) apart from a day that is missing.
        QCOMPARE(a.value(QDate(2027, 2, 3), -1), 0);
        QCOMPARE(f.plan(users[1].first).value(QDate(2027, 2, 28)), nightId);

        window.results.clear();
        // The bytes start with the zip signature but are no archive; this is answered with status
        // 2, like the other unreadable inputs.
        QVERIFY(link.ImportFile(QStringLiteral("broken.xlsx"), QByteArray("PK\x03\x04 not really"), 1, window.handle()));
        QVERIFY(notice(QStringLiteral("import_file")));
        QCOMPARE(ImportStatus, 2);
        ClientThread = nullptr;
        // Link state is reset so it does not carry over into later tests.
        LinkStatus().reset();
    }

    // Refused workbooks answer their status and store nothing.
    void refusals_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("status");
        // Each case changes one thing in an otherwise valid single-employee book and is sent
        // straight to Import, not through the link.
        QTest::newRow("empty") << "empty" << 2;
        QTest::newRow("not an archive") << "text" << 2;
        QTest::newRow("truncated archive") << "truncated" << 2;
        QTest::newRow("no dates in row 4") << "nodates" << 3;
        QTest::newRow("unknown employee") << "user" << 5;
        QTest::newRow("unknown shift") << "shift" << 6;
        // A row with shifts but no name: nobody to give them to (it used to end
        // the table there and answer "loaded", dropping every later row).
        QTest::newRow("shifts without an employee") << "unnamed" << 5;
    }
    void refusals()
    {
        QFETCH(QString, kind);
        QFETCH(int, status);
        ServerFixture f;
        QVERIFY(f.start());
        const auto users = f.users(1);
        const QString shift = f.shift(0).second;
        QTemporaryDir dir;
        // Every day gets the first shift, so an accepted book would fill the whole month.
        QStringList days(28, shift);
        QByteArray book;
        if (kind == QLatin1String("text"))
            book = "Име;1;2;3\n";
        else if (kind == QLatin1String("truncated"))
            book = monthBook(dir.path(), {users[0].second}, {days}).left(900);
        else if (kind == QLatin1String("nodates"))
            book = monthBook(dir.path(), {users[0].second}, {days}, QDate());
        else if (kind == QLatin1String("user"))
            book = monthBook(dir.path(), {users[0].second, QStringLiteral("Никой Никой")}, {days, days});
        else if (kind == QLatin1String("unnamed"))
            book = monthBook(dir.path(), {QString(), users[0].second}, {days, days});
        else if (kind == QLatin1String("shift")) {
            // Day 21 names a shift that does not exist.
            days[20] = QStringLiteral("Няма такава");
            book = monthBook(dir.path(), {users[0].second}, {days});
        }
        QCOMPARE(int(ScheduleImport::Import(f.db(), book).status), status);
        // Even when the failing row comes after a valid one (the user and unnamed cases), the
        // first user's plan stays empty: a refused book stores nothing.
        QVERIFY(f.plan(users[0].first).isEmpty());
    }

    // A row without a name that plans nothing is passed over; the rows after it
    // are still read.
    void unnamedEmptyRowSkipped()
    {
        ServerFixture f;
        QVERIFY(f.start());
        const auto users = f.users(1);
        QStringList days(28, f.shift(0).second);
        QTemporaryDir dir;
        // The first row has neither a name nor shifts; the second is a normal employee.
        const QByteArray book = monthBook(dir.path(), {QString(), users[0].second}, {QStringList(28), days});
        const auto result = ScheduleImport::Import(f.db(), book);
        QCOMPARE(int(result.status), 0);
        // Only the named row is counted as an employee.
        QCOMPARE(result.employees, 1);
        QCOMPARE(f.plan(users[0].first).size(), 28);
    }

    // Damaged copies of a good workbook never crash the reader; each gives a
    // status of the list.
    void damagedArchives()
    {
        ServerFixture f;
        QVERIFY(f.start());
        const auto users = f.users(1);
        QTemporaryDir dir;
        const QByteArray good = monthBook(dir.path(), {users[0].second}, {QStringList(28, f.shift(0).second)});
        // The undamaged book must import first, so any failure below comes from the damage.
        QCOMPARE(int(ScheduleImport::Import(f.db(), good).status), 0);
        // The fixed seed makes the 400 damaged copies the same on every run.
        QRandomGenerator rnd(22);
        for (int i = 0; i < 400; ++i) {
            QByteArray bad = good;
            // Overwrites 1 to 8 random bytes with random values.
            const int flips = 1 + int(rnd.bounded(8));
            for (int k = 0; k < flips; ++k)
                bad[int(rnd.bounded(int(bad.size())))] = char(rnd.bounded(256));
            // Every fifth copy is also cut to a random length, which may be zero.
            if (i % 5 == 0)
                bad.truncate(int(rnd.bounded(int(bad.size()))));
            const int s = ScheduleImport::Import(f.db(), bad).status;
            // Only the range of the status is checked; a copy that still reads may import and
            // answer 0.
            QVERIFY2(s >= 0 && s <= 6, qPrintable(QString::number(s)));
        }
        // BytesOf takes a JSON array of byte values; 300 is out of byte range, so no bytes come
        // back.
        const JsonDocument bad = JsonDocument::parse(QByteArray("[1,2,300]"));
        QVERIFY(!ScheduleImport::BytesOf(bad.root()));
        const JsonDocument good2 = JsonDocument::parse(QByteArray("[80,75]"));
        // In ASCII 80 and 75 are 'P' and 'K', so the array decodes to "PK".
        QCOMPARE(ScheduleImport::BytesOf(good2.root()).value_or(QByteArray()), QByteArray("PK"));
    }
};

QTEST_MAIN(tst_ScheduleImport)
#include "tst_ScheduleImport.moc"
