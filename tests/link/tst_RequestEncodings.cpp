// How the request operations encode their values, the requests that send
// nothing, and the values the link refuses to send.
#include "app/Globals.h"
#include "support/FakeClock.h"
#include "link/ClientThread.h"
#include "wire/JsonValue.h"
#include "wire/JsonWriter.h"
#include "link/requests/RequestFormats.h"
#include "model/CardController.h"
#include "model/ControllerCamera.h"
#include "model/Holders.h"
#include "model/ScheduleOutput.h"
#include "model/TimeZone.h"
#include "model/WorkstationUser.h"
#include "platform/Clock.h"
#include "support/FakeServer.h"
#include "support/Recorders.h"

#include <QBuffer>
#include <QImage>
#include <QRegularExpression>
#include <QTest>
#include <functional>
#include <memory>

namespace {

using Invoke = std::function<bool(TClientThread&, quint32 hndl)>;

// Bundles a fake server, a fake clock and a link to that server. Members are built in declaration
// order, so the server exists before the link reads its address and port, and the link is
// destroyed before the server it talks to.
struct Wire {
    FakeServer server;
    FakeClock clock;
    std::unique_ptr<TClientThread> link;
    // The link starts connecting as soon as it is built. Rows that only read the queued query
    // never wait for the connection.
    Wire() : link(std::make_unique<TClientThread>(server.address(), server.port())) {}
    bool connected()
    {
        // Waits in the event loop until the link reports it is connected, then until the fake
        // server has accepted. Checks of bytes on the wire need both.
        return QTest::qWaitFor([this] { return link->socketState() == ssConnected; }) &&
               server.waitForConnection();
    }
    // The query of the last request queued.
    QString lastQuery() const
    {
        // Reads the newest request in the link's queue. An empty queue gives an empty string, so a
        // comparison fails instead of reading past the end.
        return link->queue().empty() ? QString() : link->queue().back()->Request();
    }
};

// Fixed period bounds. The expected texts show them in day.month.year form, e.g. d1 goes out as
// "05.03.2024".
const QDate d1(2024, 3, 5);
const QDate d2(2024, 4, 6);

// Builds a report request over d1..d2 whose user list is the given text, the field the refused
// rows probe.
TReqWorkTimeReport report(const QString& users)
{
    TReqWorkTimeReport r;
    r.dateFrom = d1;
    r.dateTo = d2;
    r.usrList = users;
    return r;
}

// Starts from a default user and applies one change, so each row differs from the default only in
// the field it checks.
TReqUser userWith(const std::function<void(TReqUser&)>& change)
{
    TReqUser u;
    change(u);
    return u;
}

} // namespace

// Lets Invoke serve as a QTest column type, so QFETCH can take a call per row.
Q_DECLARE_METATYPE(Invoke)

class tst_RequestEncodings : public QObject {
    Q_OBJECT
private slots:
    void valueEncodings_data();
    void valueEncodings();
    void reals_data();
    void reals();
    void wholeQueries_data();
    void wholeQueries();
    void romSetupEscapedOnceInQueryTwiceOnWire();
    void timeZoneDayTable();
    void pictureAsBase64Bmp();
    void departmentTreeText();
    void auditCodeIsUsedOnce();
    void fromProcessWideRecords();
    void nothingSent_data();
    void nothingSent();
    void idListTexts_data();
    void idListTexts();
    void refused_data();
    void refused();
};

// One key of a query, written exactly as the server must receive it inside QRY.
void tst_RequestEncodings::valueEncodings_data()
{
    QTest::addColumn<Invoke>("invoke");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected"); // the JSON text of the value

    // Adds a row whose check is that `"key":expected` appears in the query of the request the call
    // queues.
    auto row = [](const char* name, const char* key, const char* expected, Invoke call) {
        QTest::newRow(name) << call << QString(key) << QString(expected);
    };
    // Wraps a change to a user record into a userAdd call, so the rows about user fields share one
    // request.
    auto user = [](std::function<void(TReqUser&)> change) {
        return Invoke([change](TClientThread& l, quint32 h) {
            return l.userAdd(h, userWith(change));
        });
    };

    // Subscription start: year-month-day, then hours, minutes (not months), seconds.
    row("AB_START", "AB_START", R"("2024-12-31 23:45:07")", user([](TReqUser& u) {
            // Per the row's note, the minutes of 23:45:07 must read 45 in the output and not the
            // month 12.
            u.Abonament.Start = QDateTime(QDate(2024, 12, 31), QTime(23, 45, 7));
        }));
    // A default record leaves Start unset, and it is expected to go out as 1899-12-30 00:00:00.
    row("AB_START unset", "AB_START", R"("1899-12-30 00:00:00")", user([](TReqUser&) {}));

    // Covers the four combinations of the two reader flags. The expected text equals bits, so the
    // fourth flag counts 1 and the fifth counts 2; e.g. bits 3 sets both and expects READER_CHECK
    // 3.
    for (int bits = 0; bits < 4; ++bits) {
        const QByteArray name = "READER_CHECK " + QByteArray::number(bits);
        const QByteArray value = QByteArray::number(bits);
        QTest::newRow(name.constData())
            << Invoke([bits](TClientThread& l, quint32 h) {
                   return l.TemplateAccessController(
                       0, 6, {{2, true, true, (bits & 1) != 0, (bits & 2) != 0, 1}}, h);
               })
            << QStringLiteral("READER_CHECK") << QString::fromLatin1(value);
    }

    // IDs beyond 2^31 stay positive.
    row("ID_EDIT 3000000000", "ID_EDIT", "3000000000",
        [](TClientThread& l, quint32 h) { return l.GetSingleUser(h, 3000000000LL); });
    // 4294967295 is the largest quint32. Both controller and new card must go out unsigned, and
    // this operation also carries zero ABONAMENT keys.
    row("CARDNEW 4294967295", "CARD_OPERATION",
        R"([{"ID_CONTROLLER":4294967295,"ID_USER":9,"CARDOLD":0,"CARDNEW":4294967295,)"
        R"("TIMEZONE":1,"RFID_1":1,"RFID_2":0,"ABONAMENT1":0,"ABONAMENT2":0}])",
        [](TClientThread& l, quint32 h) {
            return l.EnrollCard(h, "", {{4294967295u, 9, 5, 4294967295u, 1, true}});
        });
    // 5000000000 exceeds 32 bits, so any narrowing on the way would change the digits.
    row("ID_USER 64-bit", "ID_USER", "5000000000",
        [](TClientThread& l, quint32 h) { return l.DepartmentUserMove(h, 1, 5000000000LL, true); });
    // Same check for the workstation user record's 64-bit USER_ID.
    row("USER_ID 64-bit", "USER_ID", "6000000000", [](TClientThread& l, quint32 h) {
        TWorkstationUser wu;
        wu.User_ID = 6000000000LL;
        return l.WorkstationUserCmd(h, 1, &wu);
    });

    // Texts that must be numbers: 0 when they are not.
    row("EXT_ID letters", "EXT_ID", "0", user([](TReqUser& u) { u.ext_id = "abc"; }));
    // Blanks around digits are trimmed before reading the number: " 42 " gives 42.
    row("EXT_ID blanks around", "EXT_ID", "42", user([](TReqUser& u) { u.ext_id = " 42 "; }));
    // A number followed by a letter is not read as its prefix: "12x" gives 0, not 12.
    row("TAB trailing letter", "TAB", "0", user([](TReqUser& u) { u.Tab = "12x"; }));
    row("NDOG empty", "NDOG", "0", user([](TReqUser& u) { u.NDog = ""; }));
    // The sign is kept, so "-3" stays -3.
    row("NDOG negative", "NDOG", "-3", user([](TReqUser& u) { u.NDog = "-3"; }));
    // This call has no handle parameter, so h is ignored. "x1" is not a number and goes out as 0.
    row("CheckUserExists EXT_ID", "EXT_ID", "0", [](TClientThread& l, quint32) {
        return l.CheckUserExists(1, "m", 2, "p", "x1");
    });

    // Statutory forms.
    row("Form76 version 0", "FORM_TYPE_19_76", "76",
        [](TClientThread& l, quint32 h) { return l.Form76Online(report("1"), h, 0, 0); });
    // The version argument picks the form code. Version 0 sends 76, version 3 sends 69, and only
    // these two values are checked.
    row("Form76 version 3", "FORM_TYPE_19_76", "69",
        [](TClientThread& l, quint32 h) { return l.Form76Online(report("1"), h, 0, 3); });
    // Form 19 uses the same key as form 76, told apart by its value.
    row("Form19", "FORM_TYPE_19_76", "19",
        [](TClientThread& l, quint32 h) { return l.Form19Online(report("1"), h, 0); });

    // Reals always carry a fraction.
    row("KOEF whole", "KOEF", "1.0", user([](TReqUser& u) { u.Koef = 1; }));
    row("KOEF fraction", "KOEF", "0.35", user([](TReqUser& u) { u.Koef = 0.35; }));
    row("E_HOLIDAY", "E_HOLIDAY", "1.25",
        [](TClientThread& l, quint32 h) { return l.SetEHoliday(1.25, h); });

    // Dates, times and texts.
    row("date unset", "DATE", R"("30.12.1899")",
        [](TClientThread& l, quint32 h) { return l.VirtualDayOver_Date(h, QDate()); });
    // A date-time goes out as dd.MM.yyyy hh:mm:ss; an unset date alone as 30.12.1899.
    row("date-time", "DATE", R"("31.12.2024 23:59:58")", [](TClientThread& l, quint32 h) {
        return l.VirtualDayOver_Add(h, 1, QDateTime(QDate(2024, 12, 31), QTime(23, 59, 58)), 0);
    });
    // A department given as text goes out as a JSON string even when it holds digits.
    row("department text from a number", "ID_DEPARTMENT", R"("0")",
        [](TClientThread& l, quint32 h) {
            return l.ReportChronological(0, 0, 0, "0", d1, d2, 0, h, 0);
        });
    row("text escapes", "DESCRIPTION", R"("\u0412\u0445\u043E\u0434\/\"1\"")",
        [](TClientThread& l, quint32 h) { return l.ZoneAdd(QStringLiteral("Вход/\"1\""), h); });
}

// Passes handle 5, queues the request and searches its query text for the key with its exact
// value.
void tst_RequestEncodings::valueEncodings()
{
    QFETCH(Invoke, invoke);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    Wire w;
    QVERIFY(invoke(*w.link, 5));
    const QString q = w.lastQuery();
    const QString pair = QLatin1Char('"') + key + QStringLiteral("\":") + expected;
    // The pair must be followed by a comma or the closing brace, so a longer value sharing the
    // prefix does not pass; e.g. "KOEF":1.05 does not satisfy an expected 1.0.
    QVERIFY2(q.contains(pair + QLatin1Char(',')) || q.contains(pair + QLatin1Char('}')),
             qPrintable(q));
}

// Queries checked as a whole.
// Reals go out in fixed notation with a fraction, never with an exponent, and
// read back to the same value.
void tst_RequestEncodings::reals_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("zero") << 0.0 << QByteArray("0.0");
    QTest::newRow("whole") << 1.0 << QByteArray("1.0");
    QTest::newRow("fraction") << 0.35 << QByteArray("0.35");
    QTest::newRow("hundred thousand") << 100000.0 << QByteArray("100000.0");
    QTest::newRow("small") << 0.0005 << QByteArray("0.0005");
    // 1e-7 must be written out with all its zeros, not in exponent form.
    QTest::newRow("very small") << 1e-7 << QByteArray("0.0000001");
    // 1e21 likewise goes out as 22 digits plus ".0".
    QTest::newRow("large") << 1e21 << QByteArray("1000000000000000000000.0");
    QTest::newRow("negative") << -2.5 << QByteArray("-2.5");
    QTest::newRow("negative small") << -0.0005 << QByteArray("-0.0005");
    // One third needs 16 digits to read back as the same double.
    QTest::newRow("third") << 1.0 / 3 << QByteArray("0.3333333333333333");
    // A non-finite value goes out as 0.0.
    QTest::newRow("not finite") << std::numeric_limits<double>::infinity() << QByteArray("0.0");
}

// Compares the exact bytes, then parses them back. The read-back check is skipped for non-finite
// input, since 0.0 would never equal infinity.
void tst_RequestEncodings::reals()
{
    QFETCH(double, value);
    QFETCH(QByteArray, text);
    const QByteArray out = RequestFormat::Real(value);
    QCOMPARE(out, text);
    if (std::isfinite(value))
        QCOMPARE(out.toDouble(), value);
}

void tst_RequestEncodings::wholeQueries_data()
{
    QTest::addColumn<Invoke>("invoke");
    QTest::addColumn<QString>("expected");

    // One controller with four rights flags, and one coordinator, shared by the admin rows.
    const QList<TReqControllerRights> rights{{2, {true, true, true, true}}};
    const QList<TReqCoordinator> coordinators{{21, true}};
    // ID 0 asks for all admins, and the query is an empty object with no ID_ADMIN key.
    QTest::newRow("GetAdmins ID 0")
        << Invoke([](TClientThread& l, quint32 h) { return l.GetAdmins(h, 0); })
        << QStringLiteral("{}");
    // With the password-only flag set, the controller and coordinator lists are left out and
    // PASSWORD_ONLY goes as an empty string. LOG_FUNC is 0 because no audit code was set.
    QTest::newRow("EditAdmin PasswordOnly")
        << Invoke([=](TClientThread& l, quint32 h) {
               return l.EditAdmin(h, 19, "op", "pw", "1", rights, coordinators, 1, true);
           })
        << QStringLiteral(R"({"ID_ADMIN":19,"USERNAME":"op","PASSWORD":"pw","ACCESS_LEVEL":"1",)"
                          R"("PASSWORD_ONLY":"","LOG_FUNC":0})");
    // Empty lists are still sent, as [].
    QTest::newRow("AddAdmin without lists")
        << Invoke([](TClientThread& l, quint32 h) {
               return l.AddAdmin(h, "op", "", "", {}, {}, 0);
           })
        << QStringLiteral(R"({"USERNAME":"op","PASSWORD":"","ACCESS_LEVEL":"","CONTROLLERS":[],)"
                          R"("COORDINATOR":[],"COORDINATOR_TYPE":0,"LOG_FUNC":0})");
    // TIMEZONE, RFID_1, RFID_2 and CARDNEW go out as 0 whatever the entries carry; e.g. the second
    // entry's 2 and its true flags do not reach the query.
    QTest::newRow("DeleteCard has no subscription keys")
        << Invoke([](TClientThread& l, quint32 h) {
               return l.DeleteCard(h, "_x", {{3, 9, 111, 0, 7, true, true, true, true},
                                             {4, 9, 111, 0, 2, false, true, false, true}});
           })
        << QStringLiteral(
               R"({"CARD_OPERATION":[{"ID_CONTROLLER":3,"ID_USER":9,"CARDOLD":111,"CARDNEW":0,)"
               R"("TIMEZONE":0,"RFID_1":0,"RFID_2":0},)"
               R"({"ID_CONTROLLER":4,"ID_USER":9,"CARDOLD":111,)"
               R"("CARDNEW":0,"TIMEZONE":0,"RFID_1":0,"RFID_2":0}],"LOG_FUNC":0})");
    // A null start date drops both dates, leaving only ID_USER.
    QTest::newRow("CardTracking without a period")
        << Invoke([](TClientThread& l, quint32 h) { return l.CardTracking(h, 9, QDate(), d2); })
        << QStringLiteral(R"({"ID_USER":9})");
    // The backslash is doubled inside the JSON string.
    QTest::newRow("DownloadFile of the update folder")
        << Invoke([](TClientThread& l, quint32 h) { return l.DownloadFile(h, "Client\\Quorvel.ntd"); })
        << QStringLiteral(R"({"FILENAME":"Client\\Quorvel.ntd"})");
    // Dots inside a name are allowed. A leading ".." is refused further down.
    QTest::newRow("snapshot name with a dot inside")
        << Invoke([](TClientThread& l, quint32 h) { return l.DeleteSnapShot(h, "2024.06.01 snap..1.jpg"); })
        << QStringLiteral(R"({"FILENAME":"2024.06.01 snap..1.jpg"})");
    // A date of 1899-12-30 at either end counts as unset and drops both dates, as the next row
    // shows too.
    QTest::newRow("CardTracking from day 0")
        << Invoke([](TClientThread& l, quint32 h) { return l.CardTracking(h, 9, QDate(1899, 12, 30), d2); })
        << QStringLiteral(R"({"ID_USER":9})");
    QTest::newRow("CardTracking until day 0")
        << Invoke([](TClientThread& l, quint32 h) { return l.CardTracking(h, 9, d1, QDate(1899, 12, 30)); })
        << QStringLiteral(R"({"ID_USER":9})");
    // An empty camera list is still sent, as [].
    QTest::newRow("cameras: empty list")
        << Invoke([](TClientThread& l, quint32 h) { return l.SetControllerCameras(h, {}); })
        << QStringLiteral(R"({"CONTROLLERCAMERALIST":[],"LOG_FUNC":0})");
    QTest::newRow("day schedule: empty list")
        << Invoke([](TClientThread& l, quint32 h) { return l.SetUserDaySchedule(h, d1, d2, {}); })
        << QStringLiteral(
               R"({"DATE_FROM":"05.03.2024","DATE_TO":"06.04.2024","USER_DAY_SCHEDULE":[],)"
               R"("LOG_FUNC":0})");
    // Each rights flag becomes a one-key object keyed by its index with 0 or 1; e.g.
    // {false,true,true} gives [{"0":0},{"1":1},{"2":1}].
    QTest::newRow("QueryLogs: one-key RIGHTS")
        << Invoke([](TClientThread& l, quint32 h) {
               return l.QueryLogs(0, d1, d2, {false, true, true}, h);
           })
        << QStringLiteral(R"({"ID_ADMIN":0,"DATE_FROM":"05.03.2024","DATE_TO":"06.04.2024",)"
                          R"("RIGHTS":[{"0":0},{"1":1},{"2":1}]})");
    // With no workstation only the command is sent.
    QTest::newRow("workstation list without a workstation")
        << Invoke([](TClientThread& l, quint32 h) { return l.WorkstationCmd(h, 0, nullptr); })
        << QStringLiteral(R"({"CMD":0})");
    // The audit code is set inside the call. The shift's object text is spliced in as written,
    // keeping its \/ escape and 0.25, and LOG_FUNC joins as its last key.
    QTest::newRow("ConfirmSchedule: the shift's text as it is, then the audit code")
        << Invoke([](TClientThread& l, quint32 h) {
               l.setLogFunction(22);
               return l.ConfirmSchedule(R"({"NAME":"A\/B","ID":1,"STARTTIME":0.25})", h);
           })
        << QStringLiteral(R"({"NAME":"A\/B","ID":1,"STARTTIME":0.25,"LOG_FUNC":22})");
}

// Compares the whole query string, so key order and spacing must match exactly.
void tst_RequestEncodings::wholeQueries()
{
    QFETCH(Invoke, invoke);
    QFETCH(QString, expected);
    Wire w;
    QVERIFY(invoke(*w.link, 5));
    QCOMPARE(w.lastQuery(), expected);
}

// Needs a live connection, because the bytes the server receives are checked as well as the query.
void tst_RequestEncodings::romSetupEscapedOnceInQueryTwiceOnWire()
{
    Wire w;
    QVERIFY(w.connected());
    TReqController c;
    // 4 bytes plus 300 make 304, cut to 256. That leaves the four leading bytes and 252 of the
    // 0x01 bytes: 256 bytes, 512 hex digits.
    c.ROM_Setup = QByteArray("\x00\xAB\xFF\x5C", 4) + QByteArray(300, '\x01'); // cut to 256
    QVERIFY(w.link->AddController(c, 5, QString()));
    QVERIFY(w.server.waitForRequests(1));

    // Every byte goes out as two uppercase hex digits, including 0x00 and the backslash byte 0x5C.
    const QString digits = QStringLiteral("00ABFF5C") + QString("01").repeated(252);
    // In the query text the leading backslash is escaped once.
    QVERIFY(w.lastQuery().contains(QStringLiteral(R"("ROM_SETUP":"\\x)") + digits + "\","));
    const QByteArray wire = w.server.request(0);
    // On the wire the query sits inside a JSON string, so the escaped backslash and the quotes are
    // escaped again.
    QVERIFY(wire.contains(QByteArrayLiteral(R"(\"ROM_SETUP\":\"\\\\x)") + digits.toLatin1() +
                          "\\\","));

    // An all-zero block: a backslash, x and 512 zeros.
    QCOMPARE(RequestFormat::RomSetup(QByteArray()), QStringLiteral("\\x") + QString(512, '0'));
}

// Days is 7 days by 8 intervals. Only three cells are set; every other cell must read inactive
// with zero times.
void tst_RequestEncodings::timeZoneDayTable()
{
    Wire w;
    TReqTimeZone z;
    z.Days[0][0] = {true, QTime(8, 0), QTime(12, 0)};
    z.Days[6][7] = {true, QTime(22, 0), QTime(23, 59, 59)};
    // An inactive cell still sends its own times, as the 01:02:03 to 04:05:06 expectation shows.
    z.Days[2][3] = {false, QTime(1, 2, 3), QTime(4, 5, 6)};
    QVERIFY(w.link->SetTimeZone(2, 5, &z));
    const JsonDocument doc = JsonDocument::parse(w.lastQuery().toUtf8());
    const JsonValue days = doc.root()["DAYS"];
    QCOMPARE(days.size(), 7);
    for (qsizetype d = 0; d < 7; ++d) {
        QCOMPARE(days.at(d).size(), 8);
        for (qsizetype i = 0; i < 8; ++i) {
            QByteArray expected =
                R"({"TZ_IACTIVE":0,"TZ_ISTART":"00:00:00","TZ_ISTOP":"00:00:00"})";
            if (d == 0 && i == 0)
                expected = R"({"TZ_IACTIVE":1,"TZ_ISTART":"08:00:00","TZ_ISTOP":"12:00:00"})";
            else if (d == 6 && i == 7)
                expected = R"({"TZ_IACTIVE":1,"TZ_ISTART":"22:00:00","TZ_ISTOP":"23:59:59"})";
            else if (d == 2 && i == 3)
                expected = R"({"TZ_IACTIVE":0,"TZ_ISTART":"01:02:03","TZ_ISTOP":"04:05:06"})";
            QCOMPARE(days.at(d).at(i).toJson(), expected);
        }
    }
    // DAYS must be the last key of the query.
    QCOMPARE(doc.root().keyTextAt(doc.root().size() - 1), QStringLiteral("DAYS"));
}

void tst_RequestEncodings::pictureAsBase64Bmp()
{
    // A 40 by 30 image with one pixel changed, so the pixel check proves the data and not only the
    // size.
    QImage img(40, 30, QImage::Format_RGB32);
    img.fill(QColor(10, 200, 30));
    img.setPixel(3, 4, qRgb(250, 1, 2));

    const QString text = RequestFormat::PictureBase64(img);
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    QVERIFY(lines.size() > 1);
    // Every line but the last must be exactly 76 characters long; the last may be shorter.
    for (qsizetype i = 0; i < lines.size(); ++i)
        QVERIFY(i + 1 == lines.size() ? lines[i].size() <= 76 : lines[i].size() == 76);
    // Decodes the whole text with the line breaks still in it and expects a BMP header.
    const QByteArray bytes = QByteArray::fromBase64(text.toLatin1());
    QVERIFY(bytes.startsWith("BM"));
    QImage back;
    QVERIFY(back.loadFromData(bytes, "BMP"));
    QCOMPARE(back.size(), img.size());
    QCOMPARE(back.pixel(3, 4), img.pixel(3, 4));

    // Sent as PICTURE; CR LF is escaped once in the query.
    Wire w;
    QVERIFY(w.link->userAdd(5, userWith([&](TReqUser& u) { u.pic_ = img; })));
    // Inside the query the CR LF appears escaped once, as \r\n after the first line.
    QVERIFY(w.lastQuery().contains(QStringLiteral("\"PICTURE\":\"") + lines[0] + "\\r\\n"));
    // A null image gives empty text.
    QCOMPARE(RequestFormat::PictureBase64(QImage()), QString());
}

// Nodes are (name, department ID, parent index), and PARENT_ID is the parent node's department ID:
// A1's parent index 1 is A, whose ID 2 becomes its PARENT_ID.
void tst_RequestEncodings::departmentTreeText()
{
    // Top
    //  +- A   (known department 2: cost centre and type travel with it)
    //  |   +- A1
    //  +- B   (also named "A" in the list: found by ID, B keeps its own)
    const QList<TReqDepartmentNode> tree{{"Top", 1, -1}, {"A", 2, 0}, {"A1", 4, 1}, {"B", 3, 0}};
    // Known entries are matched to nodes by department ID, not name. A (ID 2) takes entry 2's cost
    // centre 7000000000 and type X, B (ID 3) takes 5 and "second", and Top (ID 1) finds no entry
    // 1, so it gets none, though an entry is named "Top".
    const QList<TReqDepartmentInfo> known{{9, "Top", 1, "Q"}, {3, "a", 5, "second"},
                                          {2, "B", 7000000000LL, "X"}};
    const QString expected = QStringLiteral(
        R"([{"ID":0,"NAME":"Top","ID_DEPARTMENT":1,"PARENT_ID":-1},)"
        R"({"ID":0,"NAME":"A","ID_DEPARTMENT":2,"PARENT_ID":1,)"
        R"("COST_CENTER":7000000000,"TYPE":"X"},)"
        R"({"ID":0,"NAME":"A1","ID_DEPARTMENT":4,"PARENT_ID":2},)"
        R"({"ID":1,"NAME":"B","ID_DEPARTMENT":3,"PARENT_ID":1,"COST_CENTER":5,"TYPE":"second"}])");
    QCOMPARE(RequestFormat::DepartmentsChr(tree, known), expected);

    // Inside the query the tree is a string, escaped once more.
    Wire w;
    w.link->setLogFunction(23);
    // The tree text travels as a JSON string value, quoted once more by TJsonWriter::quoted,
    // followed by the audit code 23.
    QVERIFY(w.link->DepartmentChange(5, tree, known));
    QCOMPARE(w.lastQuery(), QStringLiteral("{\"DEPARTMENTS_CHR\":") +
                                QString::fromLatin1(TJsonWriter::quoted(expected)) +
                                QStringLiteral(",\"LOG_FUNC\":23}"));
}

// A window that sets an audit code and sends, then a request from a window
// that sets none: only the first is recorded under the code.
void tst_RequestEncodings::auditCodeIsUsedOnce()
{
    Wire w;
    // The audit code is taken by the next request sent and then reset to 0.
    w.link->setLogFunction(4);
    QVERIFY(w.link->userDelete(5, 9));
    QVERIFY(w.lastQuery().endsWith(QStringLiteral(",\"LOG_FUNC\":4}")));
    // Reset after one use, so the following request carries 0.
    QCOMPARE(w.link->LogFunction(), 0);
    QVERIFY(w.link->ScheduleOutputDelete(3, 5));
    QVERIFY(w.lastQuery().endsWith(QStringLiteral(",\"LOG_FUNC\":0}")));
}

// The overloads that read the process-wide lists and records send what the
// value overloads send for the same content.
void tst_RequestEncodings::fromProcessWideRecords()
{
    // Each request on a link of its own, so that no duplicate rule is involved.
    auto query = [](const std::function<bool(TClientThread&)>& send) {
        Wire w;
        // A new link per call keeps the queue's duplicate handling out of the comparison. A
        // refused call gives "<nothing>", so it cannot equal a real query.
        return send(*w.link) ? w.lastQuery() : QStringLiteral("<nothing>");
    };

    // The list is process-wide, so it is cleared before and after use to keep other requests from
    // seeing it.
    CardEnrollList().clear();
    QCOMPARE(query([](TClientThread& l) { return l.EnrollCard(5, "_r"); }),
             QStringLiteral("<nothing>")); // an empty list sends nothing
    auto card = std::make_unique<TCardController>();
    card->ID_Controller = 2;
    card->ID_UserEdit = 9;
    card->rfid_Card_Old = 111;
    card->rfid_Card_New = 222;
    card->TimeZone = 3;
    card->RFID_2 = true;
    card->Abonament1 = true;
    CardEnrollList().append(std::move(card));
    const QString fromList = query([](TClientThread& l) { return l.EnrollCard(5, "_r"); });
    CardEnrollList().clear();
    // The value entry repeats the card's fields in order: controller 2, user 9, old 111, new 222,
    // zone 3, RFID_1 false, RFID_2 true, Abonament1 true, Abonament2 false.
    QCOMPARE(fromList, query([](TClientThread& l) {
                 return l.EnrollCard(5, "_r", {{2, 9, 111, 222, 3, false, true, true, false}});
             }));

    ControllerCameraList().clear();
    // The camera constructor takes its values in a different order from the value struct below, so
    // equal queries show the fields map across.
    ControllerCameraList().append(std::make_unique<TControllerCamera>(
        quint8(3), 2u, quint8(1), QStringLiteral("10.0.0.9"), quint16(37777),
        QStringLiteral("u"), QStringLiteral("p"), quint16(4), quint8(1), quint16(600),
        quint8(2)));
    const QString cameras = query([](TClientThread& l) { return l.SetControllerCameras(5); });
    ControllerCameraList().clear();
    QCOMPARE(cameras, query([](TClientThread& l) {
                 return l.SetControllerCameras(5, {{2, 1, 3, 4, 37777, "u", "p", "10.0.0.9", 1,
                                                    600, 2}});
             }));

    // The process-wide time zone holds encoded dates and times.
    TTimeZone& zone = TimeZoneResult();
    zone.Num = 5;
    zone.Active = true;
    zone.OpenRelay = 3;
    zone.StartDate = ReadRules::FromQDate(d1);
    zone.StartTime = ReadRules::EncodeTime(8, 30);
    zone.StopDate = ReadRules::FromQDate(d2);
    zone.StopTime = ReadRules::EncodeTime(17, 0, 15);
    // SetDay counts from 1, so day 7, interval 8 is the same cell as Days[6][7] in the value
    // record.
    zone.SetDay(7, 8, {true, ReadRules::EncodeTime(22, 0), ReadRules::EncodeTime(23, 59, 59)});
    const QString fromZone = query([](TClientThread& l) { return l.SetTimeZone(2, 5); });
    TReqTimeZone z;
    z.Num = 5;
    z.Active = true;
    z.OpenRelay = 3;
    z.StartDate = d1;
    z.StartTime = QTime(8, 30);
    z.StopDate = d2;
    z.StopTime = QTime(17, 0, 15);
    z.Days[6][7] = {true, QTime(22, 0), QTime(23, 59, 59)};
    QCOMPARE(fromZone, query([&z](TClientThread& l) { return l.SetTimeZone(2, 5, &z); }));
    // Cleared so no later request reads this zone.
    TimeZoneResult().Clear();

    // A record made from a name alone sends ID -1, which the value record is given explicitly.
    TScheduleOutput out(QStringLiteral("Bell"));
    out.ID_Controller = 2;
    out.Relay = {1, 0, 0, 1};
    out.Days = {1, 1, 1, 1, 1, 0, 0};
    out.StartTime = ReadRules::EncodeTime(8, 0);
    out.EndTime = ReadRules::EncodeTime(8, 0, 5);
    const QString fromOutput =
        query([&out](TClientThread& l) { return l.ScheduleOutputEdit(out, 5); });
    QVERIFY(fromOutput.startsWith(
        QStringLiteral(R"({"ID_CONTROLLER":2,"ID":-1,"DESCRIPTION":"Bell",)")));
    TReqScheduleOutput o;
    o.ID = -1;
    o.ID_Controller = 2;
    o.Description = "Bell";
    o.Relay = {1, 0, 0, 1};
    o.Day = {1, 1, 1, 1, 1, 0, 0};
    o.StartTime = QTime(8, 0);
    o.EndTime = QTime(8, 0, 5);
    QCOMPARE(fromOutput, query([&o](TClientThread& l) { return l.ScheduleOutputEdit(o, 5); }));
}

void tst_RequestEncodings::nothingSent_data()
{
    QTest::addColumn<Invoke>("invoke");
    // Each row is a call with nothing to send: an empty list, a null pointer or an empty tree.
    QTest::newRow("EnrollCard, empty list")
        << Invoke([](TClientThread& l, quint32 h) { return l.EnrollCard(h, "", {}); });
    QTest::newRow("UpdateCard, empty list")
        << Invoke([](TClientThread& l, quint32 h) { return l.UpdateCard(h, "", {}); });
    QTest::newRow("DeleteCard, empty list")
        << Invoke([](TClientThread& l, quint32 h) { return l.DeleteCard(h, "", {}); });
    QTest::newRow("SetTimeZone, no time zone")
        << Invoke([](TClientThread& l, quint32 h) { return l.SetTimeZone(1, h, nullptr); });
    QTest::newRow("SetWorktimePoint_RFID, no point")
        << Invoke([](TClientThread& l, quint32 h) { return l.SetWorktimePoint_RFID(h, nullptr); });
    QTest::newRow("DepartmentChange, empty tree")
        << Invoke([](TClientThread& l, quint32 h) { return l.DepartmentChange(h, {}, {}); });
}

void tst_RequestEncodings::nothingSent()
{
    QFETCH(Invoke, invoke);
    Wire w;
    LinkRecorder hooks;
    w.link->setLogFunction(12);
    // The call reports false and queues nothing.
    QVERIFY(!invoke(*w.link, 5));
    QVERIFY(w.link->queue().empty());
    QCOMPARE(hooks.lines.size(), 0);
    // The audit code stays at 12 because no request carried it.
    QCOMPARE(w.link->LogFunction(), 12); // not used up: nothing carried it
}

void tst_RequestEncodings::idListTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    // Accepted: digits split by commas, with blanks around items, a trailing comma, or nothing at
    // all. Refused: any other separator, a sign, an empty inner item, a hex prefix, a newline or a
    // lone comma.
    const std::pair<const char*, bool> rows[] = {
        {"", true},          {"0", true},          {"1,2,30", true},    {"3, 4, 5", true},
        {" 7 ", true},       {"1,2,", true},       {"1;2", false},      {"1 OR 1=1", false},
        {"-1", false},       {"1,,2", false},      {"1)", false},       {"x", false},
        {"1\n2", false},     {"1,2 --", false},    {"0x10", false},     {",", false},
    };
    // Row names wrap the text in brackets and show a newline as \n, so an empty text and a
    // blank-padded one get readable, distinct names.
    for (const auto& [text, ok] : rows)
        QTest::newRow(qPrintable(QStringLiteral("[%1]").arg(
                          QString::fromUtf8(text).replace('\n', QStringLiteral("\\n")))))
            << QString::fromUtf8(text) << ok;
    // A digit outside ASCII is refused.
    QTest::newRow("non-ASCII digit") << QStringLiteral("\u0661") << false;
}

void tst_RequestEncodings::idListTexts()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QCOMPARE(RequestFormat::IsIdList(text), ok);
}

void tst_RequestEncodings::refused_data()
{
    QTest::addColumn<Invoke>("invoke");
    // The UID under which the window hears of the refusal.
    QTest::addColumn<QString>("name"); // the result name the window is told

    auto row = [](const char* name, const char* uid, Invoke call) {
        QTest::newRow(name) << call << QString(uid);
    };
    // Each row gives one field a value the link must not send; e.g. a report whose user list holds
    // "1) OR (1=1" fails the ID-list rule above.
    row("WorkTimeAdvanced USER_LIST", "report_worktime_advanced",
        [](TClientThread& l, quint32 h) { return l.WorkTimeAdvanced(report("1) OR (1=1"), h, 0); });
    row("Form76Online USER_LIST", "clientrequest_form_19_76", [](TClientThread& l, quint32 h) {
        return l.Form76Online(report("1;DROP TABLE x"), h, 0, 0);
    });
    row("Form19Online USER_LIST", "clientrequest_form_19_76",
        [](TClientThread& l, quint32 h) { return l.Form19Online(report("abc"), h, 0); });
    row("ReportChronological ID_CONTROLLER", "report_chronological",
        [](TClientThread& l, quint32 h) {
            return l.ReportChronological(0, 0, 0, "1 OR 1=1", d1, d2, 0, h, 0);
        });
    row("ReportAbonamenti ID_CONTROLLER", "report_abonamenti", [](TClientThread& l, quint32 h) {
        return l.ReportAbonamenti(0, 0, 0, "0--", d1, d2, 0, h, 0);
    });
    row("ReportLeaveReasons ID_CONTROLLER", "report_leave_reasons",
        [](TClientThread& l, quint32 h) {
            return l.ReportLeaveReasons(0, 0, 0, "2,5'", QDateTime(d1, QTime(0, 0)),
                                        QDateTime(d2, QTime(0, 0)), 0, h);
        });
    row("GetUserDaySchedule ID_USER", "get_day_schedule_user",
        [](TClientThread& l, quint32 h) { return l.GetUserDaySchedule(h, "1 OR 1=1", d1, d2, true); });
    row("TemplateAccessSet DEPT_USER", "template_access_set",
        [](TClientThread& l, quint32 h) { return l.TemplateAccessSet(0, 6, "3, 4; x", h); });
    row("emailAddEdit ID_DEPARTMENT", "dummyexecsql", [](TClientThread& l, quint32 h) {
        TReqEmail e;
        e.id_department = "3,4)";
        return l.emailAddEdit(h, e);
    });
    row("DepartmentDelete ID_CHILDREN_DELETED", "department_change",
        [](TClientThread& l, quint32 h) {
            return l.DepartmentDelete(h, {{"Top", 1, -1}}, {}, "", "4,5 UNION", 4);
        });
    // The name must be one the server listed in BackupFileNames. Each row sets that process-wide
    // list inside its call.
    row("DB_Restore, a name the server did not list", "db_restore",
        [](TClientThread& l, quint32 h) {
            BackupFileNames = {"Monthly_20240131235959.bak"};
            return l.DB_Restore("../../etc/passwd", h);
        });
    row("DB_Restore, no list received", "db_restore", [](TClientThread& l, quint32 h) {
        BackupFileNames.clear();
        return l.DB_Restore("Monthly_20240131235959.bak", h);
    });
    // The match is case-sensitive, so a name differing only in letter case is refused.
    row("DB_Restore, letter case differs", "db_restore", [](TClientThread& l, quint32 h) {
        BackupFileNames = {"Monthly_20240131235959.bak"};
        return l.DB_Restore("monthly_20240131235959.bak", h);
    });
    // Command 0 is accepted above; command 4 is refused.
    row("WorkstationCmd 4", "workstation",
        [](TClientThread& l, quint32 h) { return l.WorkstationCmd(h, 4, nullptr); });
    row("WorkstationUserCmd -1", "workstationuser",
        [](TClientThread& l, quint32 h) { return l.WorkstationUserCmd(h, -1, nullptr); });

    // File names the server joins to its own folders: bare names only.
    row("DB_BackUp parent folder", "db_backup",
        [](TClientThread& l, quint32 h) { return l.DB_BackUp("..\\..\\Windows\\x.bak", h); });
    // An empty file name is refused too.
    row("DB_BackUp empty", "db_backup", [](TClientThread& l, quint32 h) { return l.DB_BackUp("", h); });
    // The update folder prefix alone is allowed, as DownloadFile's accepted row shows, but ".."
    // after it is not.
    row("DownloadFile up from the update folder", "download_file",
        [](TClientThread& l, quint32 h) { return l.DownloadFile(h, "Client\\..\\secret.db"); });
    row("DownloadFile another folder", "download_file",
        [](TClientThread& l, quint32 h) { return l.DownloadFile(h, "Data/users.db"); });
    // A leading ".." is refused, while ".." inside a name is accepted above.
    row("GetSingleSnapShot leading dot-dot", "get_single_snapshot",
        [](TClientThread& l, quint32 h) { return l.GetSingleSnapShot(h, "..snap.jpg", 0); });
    row("DeleteSnapShot drive", "delete_snapshot",
        [](TClientThread& l, quint32 h) { return l.DeleteSnapShot(h, "C:boot.ini"); });
    row("DeleteSnapShot control character", "delete_snapshot",
        [](TClientThread& l, quint32 h) { return l.DeleteSnapShot(h, QStringLiteral("a\nb.jpg")); });
    row("ImportFile path", "import_file",
        [](TClientThread& l, quint32 h) { return l.ImportFile("/home/op/payroll.csv", "x", 1, h); });
}

// A refused call must queue nothing, keep the audit code and tell the window once.
void tst_RequestEncodings::refused()
{
    QFETCH(Invoke, invoke);
    QFETCH(QString, name);
    Wire w;
    LinkRecorder hooks;
    ResultRecorder window;
    w.link->setLogFunction(7);
    // The refusal is expected to log a warning containing "refused"; QTest fails on a missing
    // expected message.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("refused")));
    QVERIFY(!invoke(*w.link, window.handle()));
    QVERIFY(w.link->queue().empty());
    // Exactly one link log line, at level 3.
    QCOMPARE(hooks.lines.size(), 1);
    QCOMPARE(hooks.lines.first().level, 3);
    // The window is told later through the event loop, hence the retrying compare, with the row's
    // UID and the value 5.
    QTRY_COMPARE(window.results.size(), 1);
    QCOMPARE(window.results.first(), ResultRecorder::Result(name, 5));
    QCOMPARE(w.link->LogFunction(), 7);
}

QTEST_GUILESS_MAIN(tst_RequestEncodings)
#include "tst_RequestEncodings.moc"
