// Shifts and their written form, departments and the department tree, the
// work-time report records and the readers of their answers.
#include "wire/JsonWriter.h"
#include "link/requests/RequestFormats.h"
#include "model/Absence.h"
#include "model/DaySchedule.h"
#include "model/Department.h"
#include "model/DepartmentLookup.h"
#include "model/ModelFixture.h"
#include "link/Dispatch.h"
#include "model/Schedule.h"
#include "model/VirtualDayOver.h"
#include "model/WorkTimeAdvanced.h"
#include "model/WorktimePoint.h"

#include <QtTest>

// Drives the shift, department and work-time report readers with JSON text and checks what each
// one keeps, defaults or drops. Single records are read with recordOf. Whole server answers are
// built with answer and passed through dispatchAnswer, which fills shared lists such as
// ScheduleList, DepartmentList and the four work-time lists. init resets the dispatch calls, the
// registered readers and the department and shift lists before every test, so each test starts
// from empty lists. Department trees are compared through shape, which flattens a tree into one
// line of text, and TReqDepartmentNode is declared as a metatype so lists of it can serve as a
// data column.
Q_DECLARE_METATYPE(TReqDepartmentNode)

class tst_ScheduleRecords : public QObject {
    Q_OBJECT
private slots:
    void init();
    void shiftWrittenForm_data();
    void shiftWrittenForm();
    void shiftListStopsAtUnreadableTime();
    void percentages_data();
    void percentages();
    void weekdayDay_data();
    void weekdayDay();
    void hoursText_data();
    void hoursText();
    void dailyDays_data();
    void dailyDays();
    void fourPartReport();
    void departmentTree_data();
    void departmentTree();
    void departmentTreeRoundTrip_data();
    void departmentTreeRoundTrip();
    void departmentStreamAnswer();
    void departmentHexName();
    void twoPartAnswers();
    void virtualDayOver();
};

namespace {

// The tree as text: "name#id(child,child)" for each top-level node, joined by ";".
QString shape(const TDepartmentTree& t, int index)
{
    // Recurses through Children by node index, so each node prints as name#id followed by its
    // children in brackets; a node Фирма with ID 100 and one child A with ID 101 gives
    // "Фирма#100(A#101)".
    const TDepartmentNode& n = t.node(index);
    QString s = n.Name + QLatin1Char('#') + QString::number(n.ID_Department);
    if (!n.Children.isEmpty()) {
        QStringList c;
        for (int i : n.Children)
            c << shape(t, i);
        s += QLatin1Char('(') + c.join(QLatin1Char(',')) + QLatin1Char(')');
    }
    return s;
}

// Top-level nodes are joined with ";", so a forest of two roots reads "X#1;Y#2(Y1#3)", and a tree
// with no nodes gives an empty string.
QString shape(const TDepartmentTree& t)
{
    QStringList top;
    for (int i : t.topLevel())
        top << shape(t, i);
    return top.join(QLatin1Char(';'));
}

QByteArray element(int id, const char* name, qint64 dept, qint64 parent)
{
    // Builds one department element by plain concatenation; the name goes in without escaping, so
    // only names without quotes or backslashes are passed in.
    return QByteArray(R"({"ID":)") + QByteArray::number(id) + R"(,"NAME":")" + name +
           R"(","ID_DEPARTMENT":)" + QByteArray::number(dept) + R"(,"PARENT_ID":)" +
           QByteArray::number(parent) + "}";
}

} // namespace

void tst_ScheduleRecords::init()
{
    // Installs link calls that do nothing, re-registers the readers and empties the department and
    // shift lists, so answers dispatched by one test leave no records for the next.
    SetDispatchLinkCalls([](const QString&) {}, [](const QString&) {});
    ResetReaders();
    RegisterRecordReaders();
    DepartmentList().clear();
    ScheduleList().clear();
}

void tst_ScheduleRecords::shiftWrittenForm_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QByteArray>("expected");
    // Times are stored as fractions of a day: 08:00 is 8/24 = 0.3333333333333333 and 16:30 is
    // 16.5/24 = 0.6875; absent parts are written as null ATTRIBS and empty RESTS and WEEKDAYS
    // arrays.
    QTest::newRow("08:00-16:30, nothing else")
        << QByteArray(R"({"STARTTIME":"08:00","ENDTIME":"16:30"})")
        << QByteArray(R"({"NAME":"","ID":0,"ATTRIBS":null,"RESTS":[],"WEEKDAYS":[],)"
                      R"("STARTTIME":0.3333333333333333,"ENDTIME":0.6875})");
    // ATTRIBS, RESTS and WEEKDAYS of the wrong JSON type read as absent, and with no times given
    // the start writes as 0 and the end as 0.999999988425926.
    QTest::newRow("ATTRIBS not an object")
        << QByteArray(R"({"ID":3,"NAME":"N","ATTRIBS":[1],"RESTS":{},"WEEKDAYS":"x"})")
        << QByteArray(R"({"NAME":"N","ID":3,"ATTRIBS":null,"RESTS":[],"WEEKDAYS":[],)"
                      R"("STARTTIME":0,"ENDTIME":0.999999988425926})");
    // Attributes, one rest (the number 5 beside it is skipped) and two
    // weekdays, the second with a time that does not convert.
    QTest::newRow("attributes, rests, weekdays")
        << QByteArray(
               R"({"ID":7,"NAME":"Дневна","STARTTIME":"08:00","ENDTIME":"16:30:00",)"
               R"("ATTRIBS":{"CHK_LATE":1,"SE_LATE":5,"E_LATE":"12.50","E_OT":150,"INT_BOUND":30},)"
               R"("RESTS":[{"STARTTIME":"12:00","ENDTIME":"12:30","ID_SCHEDULE":7,)"
               R"("AUTO_CALC":0},5],)"
               R"("WEEKDAYS":[{"STARTTIME":"08:00","ENDTIME":"16:30","ID_SCHEDULE":7,"ID_DAY":1},)"
               R"({"ID_SCHEDULE":7,"ID_DAY":5,"STARTTIME":"bad"}]})")
        << QByteArray(
               R"({"NAME":"\u0414\u043D\u0435\u0432\u043D\u0430","ID":7,"ATTRIBS":{"CHK_EARLY":0,)"
               R"("CHK_LATE":1,"CHK_OT":0,"CHK_FLOATING_REST":0,"CHK_WORKRESTDAY":0,"E_EARLY":0,)"
               R"("E_LATE":12.5,"E_OT":150,"E_WORKRESTDAY":0,"INT_BOUND":30,"INT_BOUND_MIN":0,)"
               R"("SE_EARLY":0,"SE_LATE":5,"SE_OT":0,"SE_FLOATING_REST":0},)"
               R"("RESTS":[{"ID_Schedule":7,"AUTOCALC":0,"STARTTIME":0.5,)"
               R"("ENDTIME":0.5208333333333334}],)"
               R"("WEEKDAYS":[{"ID_Schedule":7,"ID_DAY":1,"STARTTIME":0.3333333333333333,)"
               R"("ENDTIME":0.6875},)"
               R"({"ID_Schedule":7,"ID_DAY":5,"STARTTIME":0,"ENDTIME":0.999999988425926}],)"
               R"("STARTTIME":0.3333333333333333,"ENDTIME":0.6875})");
}

void tst_ScheduleRecords::shiftWrittenForm()
{
    QFETCH(QByteArray, json);
    QFETCH(QByteArray, expected);
    QCOMPARE(recordOf<TSchedule>(json)->ToJsonString().toLatin1(), expected);
}

void tst_ScheduleRecords::shiftListStopsAtUnreadableTime()
{
    // A rest with a time that is not one abandons the answer; the shift
    // before it stays, the one after it is never read.
    QVERIFY(!dispatchAnswer(answer(
        "getschedulelist",
        R"({"ID":1,"NAME":"A","STARTTIME":"06:00","ENDTIME":"14:00"},)"
        R"({"ID":2,"NAME":"B","RESTS":[{"STARTTIME":"25:00"}]},{"ID":3,"NAME":"C"})")));
    QCOMPARE(ScheduleList().size(), 1);
    QCOMPARE(FindScheduleIndex(1), 0);
    QCOMPARE(FindScheduleIndex(3), -1);
    QCOMPARE(FindScheduleIndex(-1), -1);
    // An ID whose low 32 bits equal shift 1's is still not found, so the lookup compares the full
    // 64-bit value; -1 is likewise no match.
    QCOMPARE(FindScheduleIndex(qint64(1) << 32 | 1), -1);

    // A shift built in code keeps only the time of day; rests are its own.
    TSchedule s(9, "Нощна", nullptr,
                ReadRules::EncodeDate(2024, 1, 2) + ReadRules::EncodeTime(22, 0),
                ReadRules::EncodeTime(6, 0));
    s.AddRest(std::make_unique<TRestInterval>(9, ReadRules::EncodeTime(2, 0),
                                              ReadRules::EncodeTime(2, 30), 1));
    QCOMPARE(ReadRules::FormatTime(s.STARTTIME()), "22:00:00");
    // The date part of 2024-01-02 22:00 is dropped, so the stored start is below one day and
    // formats as 22:00:00.
    QVERIFY(s.STARTTIME() < 1);
    QCOMPARE(s.Rest().size(), 1);
}

void tst_ScheduleRecords::percentages_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<double>("read");
    QTest::addColumn<QByteArray>("written");
    QTest::newRow("text with two decimals")
        << QByteArray(R"("12.50")") << 12.5 << QByteArray("12.5");
    QTest::newRow("number with a fraction") << QByteArray("33.25") << 33.25 << QByteArray("33.25");
    QTest::newRow("whole") << QByteArray("150") << 150.0 << QByteArray("150");
    QTest::newRow("not a number") << QByteArray(R"("x")") << 0.0 << QByteArray("0");
}

void tst_ScheduleRecords::percentages()
{
    QFETCH(QByteArray, value);
    QFETCH(double, read);
    QFETCH(QByteArray, written);
    // The same value goes into two percentage fields, while SE_OT always gets the text "12.5".
    // Percentages accept text or numbers and read unreadable text as 0, but the minute field reads
    // "12.5" as 0.
    const auto a = recordOf<TScheduleAttrib>(R"({"E_EARLY":)" + value + R"(,"E_WORKRESTDAY":)" +
                                             value + R"(,"SE_OT":"12.5"})");
    QCOMPARE(a->E_EARLY, read);
    QCOMPARE(a->E_WORKRESTDAY, read);
    QCOMPARE(a->SE_OT, 0); // minutes stay whole numbers
    const QByteArray json = a->ToJsonString().toLatin1();
    // The comma after the value checks that the whole number is written, so "12.5" passes and
    // "12.50" would not.
    QVERIFY2(json.contains(R"("E_EARLY":)" + written + ","), json);
    // Saved and read back, the percentage is what the operator entered.
    QCOMPARE(recordOf<TScheduleAttrib>(json)->E_EARLY, read);
}

void tst_ScheduleRecords::weekdayDay_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<quint32>("day");
    QTest::addColumn<int>("row");
    // A missing ID_DAY defaults to day 1. The row is the day minus one, so days 1 to 7 map to rows
    // 0 to 6. Text, 0, 8, negatives and values past 32 bits all read as day 0 with row -1.
    QTest::newRow("missing") << QByteArray("{}") << 1u << 0;
    QTest::newRow("Sunday") << QByteArray(R"({"ID_DAY":7})") << 7u << 6;
    QTest::newRow("not a number") << QByteArray(R"({"ID_DAY":"x"})") << 0u << -1;
    QTest::newRow("zero") << QByteArray(R"({"ID_DAY":0})") << 0u << -1;
    QTest::newRow("eight") << QByteArray(R"({"ID_DAY":8})") << 0u << -1;
    QTest::newRow("negative") << QByteArray(R"({"ID_DAY":-1})") << 0u << -1;
    QTest::newRow("huge") << QByteArray(R"({"ID_DAY":4294967297})") << 0u << -1;
}

void tst_ScheduleRecords::weekdayDay()
{
    QFETCH(QByteArray, json);
    QFETCH(quint32, day);
    QFETCH(int, row);
    const auto d = recordOf<TScheduleWeekday>(json);
    QCOMPARE(d->ID_DAY(), day);
    QCOMPARE(d->DayRow(), row);
    // A weekday built in code with these arguments also has no valid row.
    QCOMPARE(TScheduleWeekday(1, 9, 0, 0).DayRow(), -1);
}

void tst_ScheduleRecords::hoursText_data()
{
    QTest::addColumn<QByteArray>("mins");
    QTest::addColumn<QString>("hours");
    // Minutes are written as hours and two-digit minutes: 125 is 2:05 and -61 is -1:01. -59 gives
    // -0:59, so the sign is written even when the hour part is zero. A missing or unreadable
    // TOTALMINS reads as 0, and digits given as text are accepted.
    QTest::newRow("missing") << QByteArray() << "0:00";
    QTest::newRow("0") << QByteArray("0") << "0:00";
    QTest::newRow("61") << QByteArray("61") << "1:01";
    QTest::newRow("125") << QByteArray("125") << "2:05";
    QTest::newRow("-61") << QByteArray("-61") << "-1:01";
    QTest::newRow("-59") << QByteArray("-59") << "-0:59";
    QTest::newRow("600 as text") << QByteArray(R"("600")") << "10:00";
    QTest::newRow("not a number") << QByteArray(R"("x")") << "0:00";
}

void tst_ScheduleRecords::hoursText()
{
    QFETCH(QByteArray, mins);
    QFETCH(QString, hours);
    const QByteArray json = mins.isEmpty() ? QByteArray("{}") : R"({"TOTALMINS":)" + mins + "}";
    QCOMPARE(recordOf<TWorkTimeAdvanced_Common>(json)->hours(), hours);
    // The most negative 64-bit value cannot be negated, yet its text still starts with a minus
    // sign.
    QCOMPARE(HoursText(std::numeric_limits<qint64>::min()).left(1), "-");
}

void tst_ScheduleRecords::dailyDays_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("days");   // minutes joined by ","
    QTest::addColumn<QString>("shifts"); // names joined by ","
    // Days are numbered from 1 through TOTAL_DAYS, a missing day reads 0 and text minutes are
    // accepted. MINS_1 480, no MINS_2 and MINS_3 "-15" give 480,0,-15, with one empty shift name
    // per day.
    QTest::newRow("gaps") << QByteArray(R"({"TOTAL_DAYS":3,"MINS_1":480,"MINS_3":"-15"})")
                          << "480,0,-15" << ",,";
    // With TOTAL_DAYS 2 only days 1 and 2 exist. MINS_4 is past the count, MINS_02 and MINS_ are
    // not day keys, and MINS_2 "x" reads 0. Of the two SCHEDULE_NAME_2 keys, the first is kept.
    QTest::newRow("names, keys past the count, odd keys")
        << QByteArray(R"({"MINS_4":9,"SCHEDULE_NAME_2":"Д","MINS_02":7,"MINS_":1,"TOTAL_DAYS":2,)"
                      R"("MINS_2":"x","SCHEDULE_NAME_2":"second"})")
        << "0,0" << ",Д";
    // When the count is missing, negative or text, the day and shift lists stay empty whatever
    // MINS keys are present.
    QTest::newRow("missing count") << QByteArray(R"({"MINS_1":5})") << "" << "";
    QTest::newRow("negative count") << QByteArray(R"({"TOTAL_DAYS":-3,"MINS_1":5})") << "" << "";
    QTest::newRow("count not a number") << QByteArray(R"({"TOTAL_DAYS":"3d"})") << "" << "";
}

void tst_ScheduleRecords::dailyDays()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, days);
    QFETCH(QString, shifts);
    const auto d = recordOf<TWorkTimeAdvanced_Daily>(json);
    QStringList mins;
    for (qint32 m : d->Days())
        mins << QString::number(m);
    QCOMPARE(mins.join(','), days);
    QCOMPARE(d->Schedules().join(','), shifts);
    // Days and Schedules both have DayCount entries, so index i in one matches index i in the
    // other.
    QCOMPARE(d->DayCount(), int(d->Days().size()));
    QCOMPARE(d->Schedules().size(), d->DayCount());

    // A count from the server does not size memory beyond a year of days.
    const auto big = recordOf<TWorkTimeAdvanced_Daily>(R"({"TOTAL_DAYS":2000000000,"MINS_366":1})");
    QCOMPARE(big->DayCount(), kMaxReportDays);
    // MINS_366 lands in the last slot, so the cap leaves day 366 as the final day.
    QCOMPARE(big->Days().back(), 1);
}

void tst_ScheduleRecords::fourPartReport()
{
    // The answer has three parts. The first is an object with COMMON, DAILY and an unknown OTHER
    // key. The second is a bare string, which is skipped. The third is an object whose DETAIL,
    // FILO and COMMON entries are added to those of the first. The number 7 inside COMMON is not a
    // record and is passed over.
    const QByteArray body =
        R"({"COMMON":[{"ID":1,"NAME":"Иван","TOTALMINS":125,"TOTALKOEF":"1.5"},7],)"
        R"("DAILY":[{"ID":1,"TOTAL_DAYS":2,"MINS_2":60}],"OTHER":[{"ID":9}]},)"
        R"("skipped",)"
        R"({"DETAIL":[{"ID":1,"DAY_START":"-1","DAY_STOP":"0","TOTAL":"-30","VIRTUAL_START":"1",)"
        R"("VIRTUAL_STOP":"x","OT":4294967306},{"ID":1,"VIRTUAL_STOP":2}],)"
        R"("FILO":[{"ID":1,"FILO_START":"08:01","FILO_STOP":"17:00","FILO_MINS":539}],)"
        R"("COMMON":[{"ID":2,"TOTALMINS":-61}]})";
    QVERIFY(dispatchAnswer(answer("report_worktime_advanced", body)));
    // COMMON entries from both objects collect into one list, giving 2.
    QCOMPARE(WorkTimeCommonList().size(), 2);
    QCOMPARE(WorkTimeCommonList().at(0)->hours(), "2:05");
    // TOTALKOEF arrives as text and reads as the number 1.5.
    QCOMPARE(WorkTimeCommonList().at(0)->totalKoef(), 1.5);
    QCOMPARE(WorkTimeCommonList().at(1)->hours(), "-1:01");
    QCOMPARE(WorkTimeDailyList().size(), 1);
    // TOTAL_DAYS 2 with only MINS_2 gives 0 for day 1 and 60 for day 2.
    QCOMPARE(WorkTimeDailyList().at(0)->Days(), (TMinsArray{0, 60}));
    QCOMPARE(WorkTimeDetailList().size(), 2);
    const TWorkTimeAdvanced_Detail* d = WorkTimeDetailList().at(0);
    // DAY_START and DAY_STOP are kept as the received text rather than read as dates, while TOTAL
    // text "-30" reads as a number.
    QCOMPARE(d->DateTime_IN(), "-1");
    QCOMPARE(d->DateTime_OUT(), "0");
    QCOMPARE(d->minsFinalTotal(), -30);
    // 4294967306 is 2^32 + 10, so keeping the low 32 bits gives 10.
    QCOMPARE(d->minsOT(), 10); // low 32 bits of the 64-bit value
    // VIRTUAL_START "1" and VIRTUAL_STOP 2 read as true; the text "x" reads as false.
    QVERIFY(d->virtualStart());
    QVERIFY(!d->virtualStop());
    QVERIFY(WorkTimeDetailList().at(1)->virtualStop());
    QCOMPARE(WorkTimeFILOList().at(0)->minsTotal(), 539);

    // The next answer replaces all four lists.
    QVERIFY(dispatchAnswer(answer("report_worktime_advanced", R"({"FILO":[]})")));
    QVERIFY(WorkTimeCommonList().isEmpty());
    QVERIFY(WorkTimeDailyList().isEmpty());
    QVERIFY(WorkTimeDetailList().isEmpty());
    QVERIFY(WorkTimeFILOList().isEmpty());
}

void tst_ScheduleRecords::departmentTree_data()
{
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<QString>("tree");
    QTest::addColumn<int>("listed"); // departments in DepartmentList with the list flag
    QTest::addColumn<bool>("error");

    // Parents named by their position in the tree order built so far.
    QTest::newRow("by position")
        << "[" + element(0, "Фирма", 100, -1) + "," + element(0, "A", 101, 0) + "," +
               element(0, "A1", 102, 1) + "," + element(1, "B", 103, 0) + "," +
               element(0, "B1", 104, 3) + "]"
        << "Фирма#100(A#101(A1#102),B#103(B1#104))" << 5 << false;
    // Parents named by the department they carry.
    QTest::newRow("by ID")
        << "[" + element(0, "Фирма", 0, -1) + "," + element(0, "A", 5000, 0) + "," +
               element(1, "B", 6000, 0) + "," + element(0, "B1", 7000, 6000) + "," +
               element(0, "A1", 8000, 5000) + "]"
        << "Фирма#0(A#5000(A1#8000),B#6000(B1#7000))" << 5 << false;
    // ID 1 is also the position of A; the department that carries 1 wins.
    QTest::newRow("ID that is also a position")
        << "[" + element(0, "Фирма", 0, -1) + "," + element(0, "A", 5, 0) + "," +
               element(1, "D", 1, 0) + "," + element(0, "C", 9, 1) + "]"
        << "Фирма#0(A#5,D#1(C#9))" << 4 << false;
    // Lost names parent 99, which is neither a department ID nor a position, so it stays out of
    // the tree. It is still added to DepartmentList, giving 3 listed.
    QTest::newRow("orphan")
        << "[" + element(0, "Фирма", 0, -1) + "," + element(0, "Lost", 7, 99) + "," +
               element(0, "A", 8, 0) + "]"
        << "Фирма#0(A#8)" << 3 << false;
    // Element 2 lacks ID_DEPARTMENT. Reading stops there with a warning and a reason in why. Фирма
    // and A stay, and C after it is never read.
    QTest::newRow("missing key stops there")
        << "[" + element(0, "Фирма", 0, -1) + "," + element(0, "A", 8, 0) +
               R"(,{"ID":0,"NAME":"B","PARENT_ID":0},)" + element(0, "C", 9, 0) + "]"
        << "Фирма#0(A#8)" << 2 << true;
    // Two elements with PARENT_ID -1 become two top-level nodes, which shape joins with ";".
    QTest::newRow("two top nodes")
        << "[" + element(0, "X", 1, -1) + "," + element(1, "Y", 2, -1) + "," +
               element(0, "Y1", 3, 2) + "]"
        << "X#1;Y#2(Y1#3)" << 3 << false;
    // An empty array is accepted: no nodes, nothing listed and no error.
    QTest::newRow("empty array") << QByteArray("[]") << "" << 0 << false;
}

void tst_ScheduleRecords::departmentTree()
{
    QFETCH(QByteArray, stream);
    QFETCH(QString, tree);
    QFETCH(int, listed);
    QFETCH(bool, error);

    // The warning names the element by its zero-based position, so element 2 is the third in the
    // array.
    if (error) {
        // Once with the list flag, once without.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("element 2 lacks"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("element 2 lacks"));
    }
    TDepartmentTree t;
    QString why;
    // The return value is the number of nodes placed in the tree and equals count(). Orphans and
    // elements after a failure are not counted.
    const int nodes = FillDepartmentTree(QString::fromUtf8(stream), &t, true, &why);
    QCOMPARE(shape(t), tree);
    QCOMPARE(nodes, t.count());
    QCOMPARE(DepartmentList().size(), listed);
    // why is filled only when reading stops early.
    QCOMPARE(!why.isEmpty(), error);

    // Without the list flag the list stays as it was.
    DepartmentList().clear();
    TDepartmentTree t2;
    FillDepartmentTree(QString::fromUtf8(stream), &t2, false);
    QCOMPARE(shape(t2), tree);
    QVERIFY(DepartmentList().isEmpty());

    // Text that is not an array changes neither the tree nor the list.
    QCOMPARE(FillDepartmentTree(QStringLiteral("{\"a\":1}"), &t, true), 0);
    QCOMPARE(shape(t), tree);
    // A null tree gives 0 even for a valid stream.
    QCOMPARE(FillDepartmentTree(QString::fromUtf8(stream), nullptr, true), 0);
}

void tst_ScheduleRecords::departmentTreeRoundTrip_data()
{
    using Nodes = QList<TReqDepartmentNode>;
    // Each entry is a name, a department ID and ParentIndex, the position of the parent in this
    // list, or -1 for the root.
    QTest::addColumn<Nodes>("nodes");
    // The top node carries 0; ParentIndex refers to the list (tree order).
    QTest::newRow("client-made IDs") << Nodes{{"Фирма", 0, -1},
                                              {"Склад", 101530123, 0},
                                              {"Нощни", 101530456, 1},
                                              {"Офис", 101531000, 0}};
    // Small IDs that are also positions of other nodes.
    QTest::newRow("small IDs") << Nodes{{"Фирма", 0, -1}, {"A", 3, 0}, {"B", 2, 1},
                                        {"E", 5, 2},      {"C", 1, 0}, {"D", 4, 4}};
    // Each ID differs from its own position, and IDs 1 to 4 are also positions of other nodes, so
    // parents must be resolved in a way that still rebuilds this chain.
    QTest::newRow("deep chain") << Nodes{{"Фирма", 0, -1}, {"1", 2, 0}, {"2", 1, 1},
                                         {"3", 4, 2},      {"4", 3, 3}, {"5", 6, 0}};
}

void tst_ScheduleRecords::departmentTreeRoundTrip()
{
    QFETCH(QList<TReqDepartmentNode>, nodes);
    // Writes the nodes in the department stream format, with an empty second argument, and reads
    // them straight back.
    const QString text = RequestFormat::DepartmentsChr(nodes, {});
    TDepartmentTree t;
    QCOMPARE(FillDepartmentTree(text, &t, false), nodes.size());
    // treeOrder lists node indexes in walk order, which must match the order in which the nodes
    // were written.
    const QList<int> order = t.treeOrder();
    bool same = order.size() == nodes.size();
    for (qsizetype i = 0; same && i < nodes.size(); ++i) {
        const TDepartmentNode& n = t.node(order[i]);
        // Parent holds a node index, so it is mapped back to its position in treeOrder before the
        // comparison with ParentIndex; a negative Parent marks a root and compares as -1.
        const int parentPos = n.Parent < 0 ? -1 : int(order.indexOf(n.Parent));
        same = n.Name == nodes[i].Name && n.ID_Department == nodes[i].ID_Department &&
               parentPos == nodes[i].ParentIndex;
    }
    QVERIFY2(same, qPrintable(text));
}

void tst_ScheduleRecords::departmentStreamAnswer()
{
    // The third element carries COST_CENTER and TYPE, which only the list records keep.
    const QByteArray stream = "[" + element(0, "Фирма", 0, -1) + "," + element(0, "Склад", 4, 0) +
                              R"(,{"ID":1,"NAME":"Офис","ID_DEPARTMENT":5,"PARENT_ID":0,)"
                              R"("COST_CENTER":"77","TYPE":"T"}])";
    // The stream is sent inside a JSON string, quoted and escaped by TJsonWriter.
    const QByteArray quoted = TJsonWriter::quoted(QString::fromUtf8(stream));
    QVERIFY(dispatchAnswer(answer("getdepartmentstream", R"({"DEPARTMENTS":)" + quoted + "}")));
    // DepartmentStream keeps the array text unescaped, equal to the stream before quoting.
    QCOMPARE(DepartmentStream, QString::fromUtf8(stream));
    QCOMPARE(DepartmentList().size(), 3);
    // COST_CENTER text "77" reads as the number 77.
    QCOMPARE(DepartmentList().at(2)->Cost_Center(), 77);
    QCOMPARE(DepartmentList().at(2)->_Type(), "T");
    // The root's PARENT_ID -1 is stored as 0xFFFFFFFF, the unsigned 32-bit form of -1.
    QCOMPARE(DepartmentList().at(0)->Parent(), 0xFFFFFFFFu);
    // Users without a department name of their own take it from the list.
    QCOMPARE(DepartmentNameOf(4, QString()), "Склад");

    // The array itself, not in a string, is kept as its text.
    QVERIFY(dispatchAnswer(answer("getdepartmentstream", R"({"DEPARTMENTS":[)" +
                                                             element(0, "X", 1, -1) + "]}")));
    // The new answer replaces the list rather than adding to it, leaving only X.
    QCOMPARE(DepartmentList().size(), 1);
    QVERIFY(DepartmentStream.startsWith("[{"));
    // Without the key nothing changes.
    QVERIFY(dispatchAnswer(answer("getdepartmentstream", R"({"OTHER":1})")));
    QCOMPARE(DepartmentList().size(), 1);
    // An element without a required key drops the answer after what was read.
    const QString broken = QString::fromUtf8("[" + element(0, "A", 1, -1) + R"(,{"ID":0}])");
    QVERIFY(!dispatchAnswer(
        answer("getdepartmentstream", R"({"DEPARTMENTS":)" + TJsonWriter::quoted(broken) + "}")));
    // dispatchAnswer reports the failure, yet the list was still replaced: it holds A, read before
    // the broken element, and no longer X.
    QCOMPARE(DepartmentList().size(), 1);
    QCOMPARE(DepartmentList().at(0)->Dept_name(), "A");
}

void tst_ScheduleRecords::departmentHexName()
{
    // A name starting with \x followed by hex pairs is read as encoded bytes of the name. Non-hex
    // characters or an odd number of digits leave the text as received, and ordinary names pass
    // unchanged.
    QCOMPARE(recordOf<TDepartment>(R"({"DEPT_NAME":"\\xd0a1d0bad0bbd0b0d0b4"})")->Dept_name(),
             "Склад");
    QCOMPARE(recordOf<TDepartment>(R"({"DEPT_NAME":"\\xzz"})")->Dept_name(), "\\xzz");
    QCOMPARE(recordOf<TDepartment>(R"({"DEPT_NAME":"\\xabc"})")->Dept_name(), "\\xabc");
    QCOMPARE(recordOf<TDepartment>(R"({"DEPT_NAME":"Офис"})")->Dept_name(), "Офис");
}

void tst_ScheduleRecords::twoPartAnswers()
{
    // FixedNow pins the current time, so dates that do not read fall back to FixedNow::value() and
    // can be compared exactly.
    FixedNow now;
    // The answer is a header object with ID_USER followed by an array of controller entries. Of
    // its four items, the empty object and the string are not kept, leaving 2.
    QVERIFY(dispatchAnswer(answer("get_worktime_point",
                                  R"({"ID_USER":12},[{"ID_CONTROLLER":3,"RFID_1":1,"RFID_2":0},)"
                                  R"({},"x",{"ID_CONTROLLER":4,"RFID_2":1}])")));
    QVERIFY(WorktimePointResult());
    QCOMPARE(WorktimePointResult()->ID_User(), 12u);
    QCOMPARE(WorktimePointResult()->WorktimeRFID.size(), 2);
    QCOMPARE(WorktimePointResult()->WorktimeRFID.at(1)->RFID_2(), 1);
    // Too short: no result, never the previous user's.
    QVERIFY(dispatchAnswer(answer("get_worktime_point", R"({"ID_USER":13})")));
    QVERIFY(!WorktimePointResult());

    // An absence whose DATE "?" does not read is still kept, dated with the pinned current time.
    QVERIFY(dispatchAnswer(answer("get_absent_list_user",
                                  R"({"ID_USER":5},[{"STR_REASON":"Болничен","ID_REASON":2,)"
                                  R"("DATE":"03.06.2024 00:00:00"},)"
                                  R"({"STR_REASON":"x","DATE":"?"}])")));
    QVERIFY(AbsentUserResult());
    QCOMPARE(AbsentUserResult()->AbsentList.size(), 2);
    QCOMPARE(ReadRules::FormatDate(AbsentUserResult()->AbsentList.at(0)->Date_()), "03.06.2024");
    QCOMPARE(AbsentUserResult()->AbsentList.at(1)->Date_(), FixedNow::value());
    // An empty body clears the result rather than leaving user 5's absences.
    QVERIFY(dispatchAnswer(answer("get_absent_list_user", QByteArray())));
    QVERIFY(!AbsentUserResult());

    // Day schedules arrive as one array, and a bad DATE again falls back to the current time.
    QVERIFY(dispatchAnswer(answer("get_day_schedule_user",
                                  R"([{"ID_USER":5,"DATE":"01.06.2024","ID_SCHEDULE":2},)"
                                  R"({"ID_USER":5,"DATE":"bad"}])")));
    QCOMPARE(DaySchedulesList().size(), 2);
    QCOMPARE(DaySchedulesList().at(0)->ID_Schedule(), 2);
    QCOMPARE(DaySchedulesList().at(1)->Date_(), FixedNow::value());
    // An object where the array is expected empties the list.
    QVERIFY(dispatchAnswer(answer("get_day_schedule_user", R"({"ID_USER":5})")));
    QVERIFY(DaySchedulesList().isEmpty());
}

void tst_ScheduleRecords::virtualDayOver()
{
    FixedNow now;
    // X1 text "x" reads -1, a missing X2 reads -1 and a missing X3 reads 0. STARTTIME carries a
    // date, and only its time of day is kept.
    const auto d = recordOf<TVirtualDayOverUserDate>(
        R"({"ID_USER":8,"ID":7,"X1":"x","STARTTIME":"30.12.1899 07:30:00","ENDTIME":"16:00"})");
    QCOMPARE(d->ID_User(), 8u);
    QCOMPARE(d->X1(), -1);
    QCOMPARE(d->X2(), -1);
    QCOMPARE(d->X3(), 0);
    QCOMPARE(ReadRules::FormatTime(d->ShiftStartTime()), "07:30:00");
    // Without ID_USER, the user ID is taken from ID.
    QCOMPARE(recordOf<TVirtualDayOverUserDate>(R"({"ID":7})")->ID_User(), 7u);

    // With their keys missing, Direction defaults to 255 and Date_Time to the current time.
    const auto u = recordOf<TVirtualDayOverUser>(R"({"STARTTIME":"15.06.2024 22:00:00"})");
    QCOMPARE(u->Direction(), 255);
    QCOMPARE(u->Date_Time(), FixedNow::value());
    QCOMPARE(ReadRules::FormatTime(u->ShiftStartTime()), "22:00:00");
    QCOMPARE(ReadRules::FormatTime(u->ShiftEndTime()), "10:30:00");
}

QTEST_GUILESS_MAIN(tst_ScheduleRecords)
#include "tst_ScheduleRecords.moc"
