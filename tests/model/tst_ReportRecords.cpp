// Report and query records and the readers of their answers.
#include "wire/JsonWriter.h"
#include "model/CardTracking.h"
#include "model/Coordinator.h"
#include "model/DBFileName.h"
#include "model/EmailSettings.h"
#include "model/Holders.h"
#include "model/ModelFixture.h"
#include "model/QueryChronological.h"
#include "model/QueryLogs.h"
#include "model/QueryUserAccess.h"
#include "link/Dispatch.h"
#include "model/ReportAbonamenti.h"
#include "model/TemplateAccess.h"

#include <QtTest>

// Most slots dispatch a whole answer, then check the global lists and flags that the registered
// readers fill. Other slots read a single record through recordOf.
class tst_ReportRecords : public QObject {
    Q_OBJECT
private slots:
    void init();
    void passPairs_data();
    void passPairs();
    void leaveReasons();
    void userAccessRows_data();
    void userAccessRows();
    void userAccessAnswerKeepsNamesPerRow();
    void auditLog();
    void cardTrailsAndInvalidAccess();
    void backupNames_data();
    void backupNames();
    void coordinators_data();
    void coordinators();
    void emailRepetition_data();
    void emailRepetition();
    void emailSettings();
    void templateEcho_data();
    void templateEcho();
    void subscriptionReport();
};

// QtTest calls init before each test function, so every test starts from the same reader set.
void tst_ReportRecords::init()
{
    // Both callbacks take a text and ignore it, so a dispatch in these tests reaches only the
    // readers.
    SetDispatchLinkCalls([](const QString&) {}, [](const QString&) {});
    // The readers are reset before they are registered again, so registrations from earlier tests
    // do not pile up.
    ResetReaders();
    RegisterRecordReaders();
}

void tst_ReportRecords::passPairs_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("rfidIn");
    QTest::addColumn<QString>("rfidOut");
    QTest::addColumn<QString>("timeOut");
    // HAND_LOG_IN 0 leaves the reader names as sent. DATE_TIME_OUT is shown in the day.month.year
    // form it arrived in.
    QTest::newRow("readers as sent")
        << QByteArray(R"({"RFID_IN":"Вход 1","RFID_OUT":"Изход 2","HAND_LOG_IN":0,)"
                      R"("DATE_TIME_OUT":"15.06.2024 17:00:00"})")
        << "Вход 1" << "Изход 2" << "15.06.2024 17:00:00";
    // The HAND keys come after the readers in the object and still decide.
    QTest::newRow("entry by hand")
        << QByteArray(R"({"RFID_IN":"Вход 1","RFID_OUT":"Изход 2","HAND_LOG_IN":1})")
        << "служебно начало" << "Изход 2" << "-";
    // The text "3" still counts as a by-hand exit, and it replaces the exit reader with the fixed
    // by-hand label.
    QTest::newRow("exit by hand")
        << QByteArray(R"({"RFID_OUT":"Изход 2","HAND_LOG_OUT":"3","RFID_IN":"В"})")
        << "В" << "служебен край" << "-";
    // Without RFID_IN or RFID_OUT keys, the hand flags put no label in. Both names stay empty, and
    // the absent exit time shows as "-".
    QTest::newRow("hand flag without reader key")
        << QByteArray(R"({"HAND_LOG_IN":1,"HAND_LOG_OUT":1})") << "" << "" << "-";
}

void tst_ReportRecords::passPairs()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, rfidIn);
    QFETCH(QString, rfidOut);
    QFETCH(QString, timeOut);
    // Chronological records and leave-reason records read the pass pair the same way, so one set
    // of rows checks both.
    const auto c = recordOf<TQueryChronological>(json);
    QCOMPARE(c->RFID_IN(), rfidIn);
    QCOMPARE(c->RFID_OUT(), rfidOut);
    QCOMPARE(c->DateTime_OUT(), timeOut);
    // No row carries an entry time, so both readers show "-" for it.
    QCOMPARE(c->DateTime_IN(), "-");
    const auto l = recordOf<TQueryLeaveReasons>(json);
    QCOMPARE(l->RFID_IN(), rfidIn);
    QCOMPARE(l->RFID_OUT(), rfidOut);
    QCOMPARE(l->DateTime_OUT(), timeOut);
}

void tst_ReportRecords::leaveReasons()
{
    // The second row gives IN_WORKTIME as the text "true", which reads as not in worktime. The
    // first row gives ID_LOG as text, above the 32-bit range.
    QVERIFY(dispatchAnswer(answer(
        "report_leave_reasons",
        R"({"UNAME":"Иван","REASON":"Лекар","IN_WORKTIME":1,"ID_LOG":"9000000000",)"
        R"("ID_CARD":4294967297},)"
        R"({"REASON":"x","IN_WORKTIME":"true"})")));
    QCOMPARE(LeaveReasonsReportList().size(), 2);
    const TQueryLeaveReasons* r = LeaveReasonsReportList().at(0);
    QVERIFY(r->InWorktime());
    QCOMPARE(r->Id_Log(), 9000000000LL);
    // ID_CARD 4294967297 is 2^32 + 1, and only its low 32 bits, 1, are kept.
    QCOMPARE(r->ID_Card(), 1u);
    QVERIFY(!LeaveReasonsReportList().at(1)->InWorktime());

    // A row without REASON adds an empty text, and a 40-character reason is cut to 30 characters.
    QVERIFY(dispatchAnswer(answer("get_leave_reasons",
                                  R"({"REASON":"Лекар"},{"X":1},{"REASON":")" +
                                      QByteArray(40, 'a') + R"("})")));
    QCOMPARE(LeaveReasonTexts, (QStringList{"Лекар", "", QString(30, 'a')}));
}

void tst_ReportRecords::userAccessRows_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("names");
    // A row's first five pairs are the user fields. After them, each group of five pairs is one
    // entry: a reader name whose value gives allowed, then the controller, reader, time zone and
    // card.
    QTest::addColumn<QString>("entries"); // controller/reader/allowed/zone/card per entry
    const QByteArray head = R"({"ID_USER":"7","SCREEN":"ivan","FN":"Иван","SN":"П","LN":"Петров")";
    const QByteArray g1 = R"(,"Врата 1 Ч1":"1","C1":3,"R1":1,"T1":2,"K1":1001)";
    // Allowed given as the text "true" reads as 0, and time zone "x" reads as 0.
    const QByteArray g2 = R"(,"Врата 2 Ч2":"true","C2":4,"R2":2,"T2":"x","K2":1002)";
    QTest::newRow("two groups") << head + g1 + g2 + "}" << "Врата 1 Ч1|Врата 2 Ч2"
                                << "3/1/1/2/1001 4/2/0/0/1002";
    // The three trailing pairs do not make up a full group of five, so they add no entry and no
    // name.
    QTest::newRow("two groups and three spare pairs")
        << head + g1 + g2 + R"(,"Врата 3":"1","C3":5,"R3":1})" << "Врата 1 Ч1|Врата 2 Ч2"
        << "3/1/1/2/1001 4/2/0/0/1002";
    QTest::newRow("no groups") << head + "}" << "" << "";
    // The keys differ from the first rows, yet the checks below still find the same id, screen
    // name and first name. The head fields are read by their position, not by key name.
    QTest::newRow("three pairs only") << QByteArray(R"({"ID_USER":7,"S":"ivan","F":"Иван"})")
                                      << "" << "";
}

void tst_ReportRecords::userAccessRows()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, names);
    QFETCH(QString, entries);
    const auto u = recordOf<TQueryUserAccess>(json);
    QCOMPARE(u->ID_USER(), 7);
    QCOMPARE(u->SCREEN_NAME(), "ivan");
    QCOMPARE(u->FIRST_NAME(), "Иван");
    QStringList e;
    for (const TFullQueryUserAccess& a : u->RFID_Access())
        e << QStringLiteral("%1/%2/%3/%4/%5")
                 .arg(a.ID_Controller)
                 .arg(a.Reader)
                 .arg(int(a.Allowed))
                 .arg(a.TimeZone)
                 .arg(a.Card);
    QCOMPARE(e.join(' '), entries);
    QCOMPARE(u->ReaderNames().join('|'), names);
    // UserAccessReaderNames holds the names of the last record read; with a single record, they
    // match that record's own names.
    QCOMPARE(UserAccessReaderNames.join('|'), names);
}

void tst_ReportRecords::userAccessAnswerKeepsNamesPerRow()
{
    // The first row has three readers, the second one; every row keeps its own
    // names, so a window never indexes past the shorter row or labels a
    // reader with another row's name.
    QVERIFY(dispatchAnswer(answer(
        "report_user_access",
        R"({"I":1,"S":"a","F":"","M":"","L":"","A":"1","c":1,"r":1,"t":1,"k":1,)"
        R"("B":"0","c":2,"r":1,"t":1,"k":1,"C":"1","c":3,"r":2,"t":1,"k":1},)"
        R"({"I":2,"S":"b","F":"","M":"","L":"","Z":"1","c":9,"r":2,"t":1,"k":2})")));
    // Each row keeps its own reader names, while the global UserAccessReaderNames ends up with
    // those of the last row read.
    QCOMPARE(UserAccessList().size(), 2);
    QCOMPARE(UserAccessList().at(0)->ReaderNames(), (QStringList{"A", "B", "C"}));
    QCOMPARE(UserAccessList().at(1)->ReaderNames(), (QStringList{"Z"}));
    QCOMPARE(UserAccessList().at(1)->RFID_Access().size(), size_t(1));
    QCOMPARE(UserAccessList().at(1)->RFID_Access()[0].ID_Controller, 9u);
    QCOMPARE(UserAccessReaderNames, (QStringList{"Z"}));
}

void tst_ReportRecords::auditLog()
{
    // FUNC_ID 23 maps to a named function. The second row's DATE_TIME "?" is bad, and ids 24 and
    // -1 are unknown.
    QVERIFY(dispatchAnswer(answer("query_logs",
                                  R"({"DATE_TIME":"15.06.2024 09:10:11","ADMIN_ID":2,)"
                                  R"("FUNC_ID":23},)"
                                  R"({"DATE_TIME":"?","FUNC_ID":24},{"FUNC_ID":-1})")));
    QCOMPARE(QueryLogsList().size(), 3);
    QCOMPARE(ReadRules::FormatDateTime(QueryLogsList().at(0)->Date()), "15.06.2024 09:10:11");
    QCOMPARE(QueryLogsList().at(0)->FuncName(), "Въвеждане на отдел");
    // A bad DATE_TIME reads as 0.0, not as the current time.
    QCOMPARE(QueryLogsList().at(1)->Date(), 0.0);
    QCOMPARE(QueryLogsList().at(1)->FuncName(), "Непозната ф-ия");
    // Both an id past the known ones and a negative id give the fixed unknown label.
    QCOMPARE(QueryLogsList().at(2)->FuncName(), "Непозната ф-ия");
    QCOMPARE(LogFunctionName(1), "Логин");
}

void tst_ReportRecords::cardTrailsAndInvalidAccess()
{
    // The pinned time lets the check below compare the bad-date fallback of TInvalidAccess
    // exactly.
    FixedNow now;
    // RFID_CARD sent as the text "-5" is read as a signed number. The missing time and controller
    // both show as "-".
    const auto t = recordOf<TCardTracking>(R"({"RFID_CARD":"-5","ALLOWED":1,"RFID":"Вход"})");
    QCOMPARE(t->RfidCard(), -5);
    QCOMPARE(t->DateTime(), "-");
    QCOMPARE(t->Controller(), "-");
    QCOMPARE(t->Allowed(), 1);
    const auto i = recordOf<TInvalidAccess>(R"({"RFID_CARD":4294967298,"DATE_TIME":"bad"})");
    // 4294967298 is 2^32 + 2, so only the low 32 bits, 2, remain.
    QCOMPARE(i->RFID_Card(), 2u);
    QCOMPARE(i->Date_Time(), FixedNow::value());
    // With no description key in the row, the description reads "RFID".
    QCOMPARE(i->RFID_Description(), "RFID");
}

void tst_ReportRecords::backupNames_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("date"); // "now" for the time the record was read
    // The name is the part before the last underscore. The 14 digits after it are read as year,
    // month, day, hour, minute and second.
    QTest::newRow("stamp") << "Monthly_20240131235959.bak" << "Monthly" << "31.01.2024 23:59:59";
    // Only the last underscore starts the stamp, so db_daily keeps its own underscore.
    QTest::newRow("two underscores") << "db_daily_20230704080000.zip" << "db_daily"
                                     << "04.07.2023 08:00:00";
    // An impossible calendar date falls back to the time the record was read.
    QTest::newRow("30 February") << "Monthly_20240230120000.bak" << "Monthly" << "now";
    // Hour 24 is refused just like an impossible day.
    QTest::newRow("hour 24") << "M_20240229240000.bak" << "M" << "now";
    // Without an underscore there is no stamp: the name is the text before the dot, and the date
    // falls back.
    QTest::newRow("no underscore") << "manual.bak" << "manual" << "now";
    // A missing extension does not stop the stamp from being read.
    QTest::newRow("no dot") << "Weekly_20240101000000" << "Weekly" << "01.01.2024 00:00:00";
    QTest::newRow("year not a number") << "X_abcd0101000000.bak" << "X" << "01.01.2000 00:00:00";
    // A stamp shorter than 14 digits falls back to the read time.
    QTest::newRow("short stamp") << "X_2024.bak" << "X" << "now";
    // The name stops at the dot, and the underscore after it does not lead to a stamp.
    QTest::newRow("dot before the stamp") << "a.b_20240101000000" << "a" << "now";
}

void tst_ReportRecords::backupNames()
{
    FixedNow now;
    QFETCH(QString, file);
    QFETCH(QString, name);
    QFETCH(QString, date);
    // TJsonWriter::quoted makes a JSON string literal of the file name, so the name can be placed
    // in the object as is.
    const auto f = recordOf<TDB_FileName>(R"({"NAME":)" + TJsonWriter::quoted(file) + "}");
    QCOMPARE(f->FullName, file);
    QCOMPARE(f->NAME, name);
    if (date == QLatin1String("now"))
        QCOMPARE(f->DATE, FixedNow::value());
    else
        QCOMPARE(ReadRules::FormatDateTime(f->DATE), date);
}

void tst_ReportRecords::coordinators_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("coord");
    QTest::addColumn<int>("kind");
    // The kind column is 1 for the row that carries DEPARTMENT and 0 for the user rows.
    QTest::newRow("department") << QByteArray(R"({"DEPARTMENT":"Склад","ID":4,"ISCOORD":1})")
                                << "Склад" << true << 1;
    // The name parts are joined with single blanks, and MANDATORY_INFO is appended in brackets.
    // ISCOORD counts as given either as 1 or as the text "1".
    QTest::newRow("user") << QByteArray(R"({"FIRST_NAME":"Иван","SUR_NAME":"П",)"
                                        R"("LAST_NAME":"Петров","MANDATORY_INFO":"ivan",)"
                                        R"("ID":9,"ISCOORD":"1"})")
                          << "Иван П Петров (ivan)" << true << 0;
    // The missing second name leaves no double blank, and ISCOORD 2 is not a coordinator.
    QTest::newRow("user without second name")
        << QByteArray(R"({"FIRST_NAME":"Иван","LAST_NAME":"Петров","MANDATORY_INFO":"ivan",)"
                      R"("ISCOORD":2})")
        << "Иван Петров (ivan)" << false << 0;
    // The trailing blanks are trimmed and the empty last name is dropped. A missing ISCOORD reads
    // as false.
    QTest::newRow("user with blanks in the name")
        << QByteArray(R"({"FIRST_NAME":"Иван   ","LAST_NAME":"","MANDATORY_INFO":"x"})")
        << "Иван (x)" << false << 0;
}

void tst_ReportRecords::coordinators()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, name);
    QFETCH(bool, coord);
    QFETCH(int, kind);
    // -1 matches neither expected kind, so the comparison below shows that the dispatch set
    // CoordinatorKind.
    CoordinatorKind = -1;
    QVERIFY(dispatchAnswer(answer("software_user_incharge", json)));
    QCOMPARE(CoordinatorList().size(), 1);
    QCOMPARE(CoordinatorList().at(0)->Name(), name);
    QCOMPARE(CoordinatorList().at(0)->IsCoord(), coord);
    QCOMPARE(CoordinatorKind, kind);
    // A default-constructed coordinator has ID 0.
    QCOMPARE(TCoordinator().ID(), 0);
}

void tst_ReportRecords::emailRepetition_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("text");
    // REOCCURANCE given as 0, 1 or 2, as a number or as text, selects a fixed text for daily,
    // weekly or monthly repetition.
    QTest::newRow("every day") << QByteArray(R"({"REOCCURANCE":0})") << "Всеки ден";
    QTest::newRow("every week") << QByteArray(R"({"REOCCURANCE":"1"})") << "Всяка седмица";
    QTest::newRow("every month") << QByteArray(R"({"REOCCURANCE":2})") << "Всеки месец";
    // The weekday keys come after REOCCURANCE in the object and still count.
    QTest::newRow("Monday and Friday")
        << QByteArray(R"({"REOCCURANCE":3,"MONDAY":1,"TUESDAY":0,"FRIDAY":"1","SUNDAY":2})")
        << "Пон, Пет";
    QTest::newRow("all days")
        << QByteArray(R"({"MONDAY":1,"TUESDAY":1,"WEDNESDAY":1,"THURSDAY":1,"FRIDAY":1,)"
                      R"("SATURDAY":1,"SUNDAY":1,"REOCCURANCE":3})")
        << "Пон, Вто, Сря, Чет, Пет, Съб, Нед";
    QTest::newRow("chosen days, none set") << QByteArray(R"({"REOCCURANCE":3})") << "";
    // A value above 3 gives no text, even with a weekday set.
    QTest::newRow("unknown value") << QByteArray(R"({"REOCCURANCE":4,"MONDAY":1})") << "";
    QTest::newRow("not a number") << QByteArray(R"({"REOCCURANCE":"x"})") << "";
    QTest::newRow("missing") << QByteArray(R"({"MONDAY":1})") << "";
}

void tst_ReportRecords::emailRepetition()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, text);
    const auto e = recordOf<TemailItem>(json);
    QCOMPARE(e->Reoccurance(), text);
    // A missing report list shows as "-", and a missing start date reads as 01.01.2000.
    QCOMPARE(e->Reports(), "-");
    QCOMPARE(ReadRules::FormatDate(e->Date_Start()), "01.01.2000");
}

void tst_ReportRecords::emailSettings()
{
    FixedNow now;
    // START_DATE_TIME_ is split into a date part and a time part. SMTP_PORT is far outside 16
    // bits.
    QVERIFY(dispatchAnswer(answer("email_settings_load",
                                  R"({"SMTP_PORT":65536465,)"
                                  R"("START_DATE_TIME_":"02.03.2024 07:45:00",)"
                                  R"("PASSWORD_":"p","MONDAY":1,"ID_DEPARTMENT":"3,4"})")));
    QVERIFY(EmailSettings());
    QCOMPARE(ReadRules::FormatDate(EmailSettings()->StartDate()), "02.03.2024");
    QCOMPARE(ReadRules::FormatTime(EmailSettings()->StartTime()), "07:45:00");
    // The date part holds whole days and the time part the fraction, so their sum gives back the
    // full value.
    QCOMPARE(EmailSettings()->StartDate() + EmailSettings()->StartTime(),
             EmailSettings()->StartDateTime());
    // The port keeps only its low 16 bits.
    QCOMPARE(EmailSettings()->smtpPort(), quint16(65536465 & 0xFFFF));
    QCOMPARE(EmailSettings()->ID_Department(), "3,4");
    // Each load replaces the settings. Without START_DATE_TIME_, the start falls back to the
    // pinned current time, whose time of day is 10:30.
    QVERIFY(dispatchAnswer(answer("email_settings_load", R"({"SUBJECT":"s"})")));
    QCOMPARE(EmailSettings()->StartDateTime(), FixedNow::value());
    QCOMPARE(ReadRules::FormatTime(EmailSettings()->StartTime()), "10:30:00");
    // An empty object leaves no settings at all, unlike the object above that has only SUBJECT.
    QVERIFY(dispatchAnswer(answer("email_settings_load", "{}")));
    QVERIFY(!EmailSettings());
}

void tst_ReportRecords::templateEcho_data()
{
    QTest::addColumn<QByteArray>("uid");
    QTest::newRow("access templates") << QByteArray("template_access_list");
    QTest::newRow("template controllers") << QByteArray("template_access_controller_list");
}

void tst_ReportRecords::templateEcho()
{
    QFETCH(QByteArray, uid);
    // The uid decides which list and which validity flag the lambdas below read.
    const bool controllers = uid.contains("controller");
    auto size = [&] {
        return controllers ? TemplateControllerList().size() : TemplateAccessList().size();
    };
    auto valid = [&] { return controllers ? TemplateListValid : TemplateAccessListValid; };

    // A real list.
    QVERIFY(dispatchAnswer(answer(uid + "7", R"({"ID":1,"NAME":"A","ID_CONTROLLER":3,)"
                                             R"("READER_CHECK":2,"RFID_1":1},)"
                                             R"({"ID":2,"NAME":"B"})")));
    QCOMPARE(size(), 2);
    QVERIFY(valid());
    // The echo of a change command: the list stays, but it is not current.
    QVERIFY(dispatchAnswer(answer(uid, R"({"CMD":1,"ID":6})")));
    QCOMPARE(size(), 2);
    QVERIFY(!valid());
    // An empty body is an empty list.
    QVERIFY(dispatchAnswer(answer(uid, QByteArray())));
    QCOMPARE(size(), 0);
    QVERIFY(valid());

    // READER_CHECK 2 selects WT2 and not WT1. RFID_1 1 and RFID_2 0 become flags.
    const auto c = recordOf<TTemplateAccessController>(
        R"({"ID_CONTROLLER":3,"READER_CHECK":2,"RFID_1":1,"RFID_2":0,"TIMEZONE":"x"})");
    QVERIFY(!c->WT1());
    QVERIFY(c->WT2());
    QVERIFY(c->RFID1());
    QVERIFY(!c->RFID2());
    // The bad TIMEZONE "x" falls back to 1, the same value a default-constructed record has.
    QCOMPARE(c->TimeZone(), 1);
    QCOMPARE(TTemplateAccessController().TimeZone(), 1);
}

void tst_ReportRecords::subscriptionReport()
{
    // Each row carries DETAILS and COMMON arrays in either key order, and the entries of all rows
    // are collected into two lists.
    QVERIFY(dispatchAnswer(answer("report_abonamenti",
                                  R"({"DETAILS":[{"FIRST_NAME":"A",)"
                                  R"("DATE_TIME_":"01.02.2024 08:00:00"}],)"
                                  R"("COMMON":[{"FIRST_NAME":"A","COUNT":2}]},)"
                                  R"({"COMMON":[{"FIRST_NAME":"B","COUNT":"x"}],)"
                                  R"("DETAILS":[{"FIRST_NAME":"B"}]})")));
    QCOMPARE(AbonamentiDetailsList().size(), 2);
    QCOMPARE(AbonamentiCommonList().size(), 2);
    QCOMPARE(AbonamentiDetailsList().at(0)->FirstName, "A");
    QCOMPARE(AbonamentiDetailsList().at(1)->FirstName, "B");
    QCOMPARE(AbonamentiDetailsList().at(1)->IP, "0.0.0.0");
    QCOMPARE(AbonamentiDetailsList().at(1)->date_time_, 0.0);
    QCOMPARE(AbonamentiCommonList().at(0)->Count, 2);
    // COUNT "x" is bad and reads as 0.
    QCOMPARE(AbonamentiCommonList().at(1)->Count, 0);
    QCOMPARE(TReportAbonamentiDetails().IP, "0.0.0.0");
}

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication.
QTEST_GUILESS_MAIN(tst_ReportRecords)
#include "tst_ReportRecords.moc"
