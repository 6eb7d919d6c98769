// The figures the work-time report derives from the server's tables, checked
// by hand: the minutes texts, the detailed view's day and employee sums, the
// second layout's overtime and missing punches, the first-in/last-out totals,
// the unspecified-time columns, the 16-bit shift-finish setting, the percent
// file and the split of the server's date-time texts.
#include "ui/worktime/WorkTimeFigures.h"

#include "wire/JsonValue.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace WorkTime;

namespace {

// Test defaults for one detail record, so each case sets only the fields it needs with designated
// initializers. `final` is sent as TOTAL.
struct Rec {
    int id = 1;
    QString in;
    QString out;
    int mins = 0;
    int final = 0;
    int late = 0, early = 0, ot = 0, rest = 0, holiday = 0;
    QString restText;
    int restMins = 0;
    QString dept = QStringLiteral("Цех");
    bool vStart = false;
};

// Owns the records a test builds, as the report's holders would.
struct Details {
    // `owned` keeps the records alive, and `list` gives the const pointers the report functions
    // take. The pointers are valid only while the Details object lives.
    std::vector<std::unique_ptr<TWorkTimeAdvanced_Detail>> owned;
    std::vector<const TWorkTimeAdvanced_Detail*> list;
    Details(std::initializer_list<Rec> recs)
    {
        for (const Rec& r : recs) {
            // Maps each Rec field to the server's key. VIRTUAL_STOP, the schedule name and the
            // NAME and MANDATORY texts derived from the id are the same for every record.
            const QJsonObject o{{"ID", r.id},
                                {"NAME", QStringLiteral("Служител %1").arg(r.id)},
                                {"MANDATORY", QStringLiteral("s%1").arg(r.id)},
                                {"DAY_START", r.in},
                                {"DAY_STOP", r.out},
                                {"MINS_START_STOP", r.mins},
                                {"REST_INTERVAL", r.restText},
                                {"REST_MINS", r.restMins},
                                {"EARLY", r.early},
                                {"LATE", r.late},
                                {"OT", r.ot},
                                {"REST", r.rest},
                                {"HOLIDAY", r.holiday},
                                {"TOTAL", r.final},
                                {"VIRTUAL_START", r.vStart ? 1 : 0},
                                {"VIRTUAL_STOP", 0},
                                {"SCHEDULE_NAME", QStringLiteral("Дневна")},
                                {"DEPT_NAME", r.dept}};
            const QByteArray json = QJsonDocument(o).toJson(QJsonDocument::Compact);
            owned.push_back(std::make_unique<TWorkTimeAdvanced_Detail>(JsonDocument::parse(json).root()));
            list.push_back(owned.back().get());
        }
    }
};

// Parses one JSON record into the report type T.
template <class T>
std::unique_ptr<T> record(const QByteArray& json)
{
    return std::make_unique<T>(JsonDocument::parse(json).root());
}

// Collects the cells of the given columns in the order given. at() requires every column to be
// inside the row.
QStringList cellsOf(const Row& r, std::initializer_list<int> cols)
{
    QStringList out;
    for (int c : cols)
        out << r.cells.at(c);
    return out;
}

// The trailing space lets D1 + "08:00:00" form the server's date-time text.
const QString D1 = QStringLiteral("14.12.2026 ");
const QString D2 = QStringLiteral("15.12.2026 ");

} // namespace

class tst_WorkTimeFigures : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void formatMinutes_data()
    {
        QTest::addColumn<qint64>("value");
        QTest::addColumn<bool>("minutes");
        QTest::addColumn<bool>("force");
        QTest::addColumn<QString>("text");
        // 125 minutes is 2 hours and 5 left over.
        QTest::newRow("hours") << qint64(125) << false << false << "2:05";
        // The sign goes in front of the whole value, so -61 is shown as -1:01.
        QTest::newRow("negative hours") << qint64(-61) << false << false << "-1:01";
        QTest::newRow("negative under an hour") << qint64(-30) << false << true << "-0:30";
        QTest::newRow("negative minutes") << qint64(-30) << true << true << "-30";
        // Zero is shown as empty unless force is set.
        QTest::newRow("zero hidden") << qint64(0) << false << false << "";
        QTest::newRow("zero forced") << qint64(0) << false << true << "0:00";
        QTest::newRow("zero forced minutes") << qint64(0) << true << true << "0";
        // Hours do not wrap at 24, so 6001 minutes is 100:01.
        QTest::newRow("many hours") << qint64(100 * 60 + 1) << false << false << "100:01";
    }
    void formatMinutes()
    {
        QFETCH(qint64, value);
        QFETCH(bool, minutes);
        QFETCH(bool, force);
        QFETCH(QString, text);
        QCOMPARE(FormatMinutes(value, minutes, force), text);
    }

    // A day split by a rest, a skipped missing punch, a day left open by one
    // employee, a night shift over midnight on a holiday and a negative day.
    void detailRows()
    {
        // Seven rows expected: the two parts of employee 1's first day, the open day, employee 1's
        // total, the night shift, the absent day and employee 2's total. The record whose exit is
        // "0" gives no row.
        const Details d{
            {.id = 1, .in = D1 + "08:00:00", .out = D1 + "12:00:00", .mins = 240, .late = 10,
             .restText = "12:00-12:30", .restMins = 30},
            {.id = 1, .in = D1 + "12:30:00", .out = D1 + "17:10:00", .mins = 280, .final = 470, .early = -5, .ot = 10},
            {.id = 1, .in = D2 + "08:00:00", .out = "0", .late = 99},       // no exit: no row, no sums
            {.id = 1, .in = D2 + "09:00:00", .out = D2 + "10:00:00", .mins = 60, .late = 7}, // day left open
            {.id = 2, .in = D1 + "22:00:00", .out = D2 + "06:00:00", .mins = 480, .final = 480, .holiday = 480},
            {.id = 2, .in = "", .out = "", .final = -480},                  // absent: a negative day
        };
        const Rows rows = DetailRows(d.list, false);
        QCOMPARE(int(rows.size()), 7);
        using C = std::initializer_list<int>;
        const C sums{DetailCol::Minutes, DetailCol::RestTotal, DetailCol::Late, DetailCol::Early,
                     DetailCol::Overtime, DetailCol::RestDay, DetailCol::Holiday, DetailCol::FinalTotal};
        // The first part of the day: its own figures, money green up to the minutes.
        QCOMPARE(cellsOf(rows[0], sums), (QStringList{"4:00", "0:30", "0:10", "0:00", "0:00", "0:00", "0:00", ""}));
        QCOMPARE(rows[0].background[DetailCol::In], BgrColor(Colour::MoneyGreen));
        QCOMPARE(rows[0].background[DetailCol::RestInterval], BgrColor(Colour::RestGreen));
        QCOMPARE(rows[0].background[DetailCol::Late], BgrColor(Colour::Red));
        // The closing record shows the day's sums, sky blue.
        QCOMPARE(cellsOf(rows[1], sums), (QStringList{"4:40", "0:30", "0:10", "-0:05", "0:10", "0:00", "0:00", "7:50"}));
        QCOMPARE(rows[1].background[DetailCol::No], BgrColor(Colour::SkyBlue));
        // The open day's record, then employee 1's total: record sums (the
        // missing punch is left out).
        QCOMPARE(cellsOf(rows[2], {DetailCol::Late, DetailCol::FinalTotal}), (QStringList{"0:07", ""}));
        QCOMPARE(rows[3].kind, RowKind::Total);
        // The late sum 0:17 is 10 + 7. The 99 of the record without an exit is left out. The
        // minutes and rest columns stay empty on a total row.
        QCOMPARE(cellsOf(rows[3], sums), (QStringList{"", "", "0:17", "-0:05", "0:10", "0:00", "0:00", "7:50"}));
        QCOMPARE(rows[3].background[DetailCol::Holiday], BgrColor(Colour::SteelBlue));
        // Employee 2's night shift: the open day of employee 1 is not carried over.
        QCOMPARE(cellsOf(rows[4], {DetailCol::In, DetailCol::Out}), (QStringList{D1 + "22:00:00", D2 + "06:00:00"}));
        QCOMPARE(cellsOf(rows[4], sums), (QStringList{"8:00", "0:00", "0:00", "0:00", "0:00", "0:00", "8:00", "8:00"}));
        // The absent day closes red with a negative total; so does the total row.
        QCOMPARE(rows[5].cells[DetailCol::FinalTotal], QStringLiteral("-8:00"));
        QCOMPARE(rows[5].background[DetailCol::Employee], BgrColor(Colour::Red));
        // Employee 2's final totals add up to 480 - 480 = 0, shown forced as 0:00. The holiday
        // minutes still sum to 8:00.
        QCOMPARE(rows[6].cells[DetailCol::FinalTotal], QStringLiteral("0:00"));
        QCOMPARE(rows[6].cells[DetailCol::Holiday], QStringLiteral("8:00"));
        // Running numbers over every row; minutes mode shows plain numbers.
        QCOMPARE(rows[6].cells[DetailCol::No], QStringLiteral("7"));
        // In minutes mode the same closing row shows 470 as a plain number.
        QCOMPARE(DetailRows(d.list, true)[1].cells[DetailCol::FinalTotal], QStringLiteral("470"));
        // No records give no rows, not even a total row.
        QVERIFY(DetailRows({}, false).empty());
    }

    void overtimePlus_data()
    {
        QTest::addColumn<int>("ot");
        QTest::addColumn<int>("early");
        QTest::addColumn<qint64>("plus");
        // The rows fit the sum of OT and EARLY taken no lower than zero: 20 + 15 = 35, 0 + 15 =
        // 15, and 20 - 50 = -30 becomes 0.
        QTest::newRow("early below zero") << 20 << -50 << qint64(0);
        QTest::newRow("both count") << 20 << 15 << qint64(35);
        QTest::newRow("early only") << 0 << 15 << qint64(15);
    }
    void overtimePlus()
    {
        QFETCH(int, ot);
        QFETCH(int, early);
        QFETCH(qint64, plus);
        const Details d{{.in = D1 + "08:00:00", .out = D1 + "17:00:00", .final = 480, .early = early, .ot = ot}};
        QCOMPARE(OvertimePlus(*d.list[0]), plus);
        const Rows rows = Ver2Rows(d.list);
        // Overtime shows the plus, and Hours shows the total minus the plus. With 35 that is 480 -
        // 35 = 445, shown as 7:25.
        QCOMPARE(rows[0].cells[Ver2Col::Overtime], FormatMinutes(plus, false, true));
        QCOMPARE(rows[0].cells[Ver2Col::Hours], FormatMinutes(480 - plus, false, true));
    }

    // Two parts of one day make one row (arrival before the start on the
    // first, overtime on the last); a missing punch is a zero row that takes
    // neither the employee's next day nor the next employee's first record;
    // the totals add up the rows.
    void ver2Rows()
    {
        // Ten rows expected: five for employee 1 and its total, then one record and one total each
        // for employees 2 and 3.
        const QString D3 = QStringLiteral("16.12.2026 ");
        const Details d{
            {.id = 1, .in = D1 + "07:45:00", .out = D1 + "12:00:00", .early = 15},
            {.id = 1, .in = D1 + "12:30:00", .out = D1 + "17:30:00", .final = 525, .ot = 30},
            {.id = 1, .in = D2 + "08:00:00", .out = "0"},
            {.id = 1, .in = "-1", .out = D2 + "17:00:00"},
            {.id = 1, .in = D3 + "08:00:00", .out = D3 + "16:00:00", .final = 480},
            {.id = 1, .in = D3 + "20:00:00", .out = "0"},  // last of employee 1
            {.id = 2, .in = D1 + "07:00:00", .out = D1 + "15:00:00", .final = 480, .dept = ""},
            {.id = 3, .in = "", .out = "", .final = -480},
        };
        const Rows rows = Ver2Rows(d.list);
        using C = std::initializer_list<int>;
        const C cols{Ver2Col::In, Ver2Col::Out, Ver2Col::Hours, Ver2Col::Overtime, Ver2Col::Total};
        QCOMPARE(int(rows.size()), 10);
        // The merged day runs from 07:45 to 17:30. Overtime 0:45 is ot 30 + early 15, Hours is 525
        // - 45 = 480 (8:00), and Total is 525 (8:45).
        QCOMPARE(cellsOf(rows[0], cols), (QStringList{D1 + "07:45:00", D1 + "17:30:00", "8:00", "0:45", "8:45"}));
        QCOMPARE(cellsOf(rows[1], cols), (QStringList{D2 + "08:00:00", "", "0:00", "0:00", "0:00"}));
        // The "-1" entry time is shown empty, and the row is not joined to the open record above
        // it.
        QCOMPARE(cellsOf(rows[2], cols), (QStringList{"", D2 + "17:00:00", "0:00", "0:00", "0:00"}));
        QCOMPARE(cellsOf(rows[3], cols), (QStringList{D3 + "08:00:00", D3 + "16:00:00", "8:00", "0:00", "8:00"}));
        QCOMPARE(cellsOf(rows[4], cols), (QStringList{D3 + "20:00:00", "", "0:00", "0:00", "0:00"}));
        QCOMPARE(rows[5].kind, RowKind::Total);
        // The total adds the row figures: Hours 8:00 + 8:00 = 16:00, Overtime 0:45, Total 16:45.
        QCOMPARE(cellsOf(rows[5], cols), (QStringList{"", "", "16:00", "0:45", "16:45"}));
        // Employee 2 keeps its first record; without a department no green.
        QCOMPARE(cellsOf(rows[6], cols), (QStringList{D1 + "07:00:00", D1 + "15:00:00", "8:00", "0:00", "8:00"}));
        // A background that was never set is an invalid QColor.
        QVERIFY(!rows[6].background[Ver2Col::In].isValid());
        QCOMPARE(cellsOf(rows[7], cols), (QStringList{"", "", "8:00", "0:00", "8:00"}));
        // A negative balance shows its sign in front, on red.
        QCOMPARE(cellsOf(rows[9], cols), (QStringList{"", "", "-8:00", "0:00", "-8:00"}));
        QCOMPARE(rows[9].background[Ver2Col::Total], BgrColor(Colour::Red));
        QCOMPARE(rows[0].background[Ver2Col::Overtime], BgrColor(Colour::Orange));
    }

    void filoRows()
    {
        std::vector<std::unique_ptr<TWorkTimeAdvanced_FILO>> owned;
        owned.push_back(record<TWorkTimeAdvanced_FILO>(
            R"({"ID":1,"NAME":"Иван","MANDATORY":"iv","FILO_START":"14.12.2026 07:55:00","FILO_STOP":"14.12.2026 17:05:00","FILO_MINS":550})"));
        owned.push_back(record<TWorkTimeAdvanced_FILO>(
            R"({"ID":1,"NAME":"Иван","MANDATORY":"iv","FILO_START":"14.12.2026 22:00:00","FILO_STOP":"15.12.2026 06:00:00","FILO_MINS":480})"));
        owned.push_back(record<TWorkTimeAdvanced_FILO>(R"({"ID":2,"NAME":"Мария","MANDATORY":"m","FILO_MINS":0})"));
        std::vector<const TWorkTimeAdvanced_FILO*> list;
        for (const auto& o : owned)
            list.push_back(o.get());
        // Five rows: employee 1's two records and total, then employee 2's record and total.
        const Rows rows = FiloRows(list);
        QCOMPARE(int(rows.size()), 5);
        // The total row puts its label in place of the date. Minutes 550 + 480 = 1030 are shown as
        // 17:10 in hours.
        QCOMPARE(rows[2].cells, (QStringList{"iv", "Иван", "", "Всичко", "1030", "17:10"}));
        QCOMPARE(rows[2].background[FiloCol::In], BgrColor(Colour::Orange));
        // A zero figure is still shown as 0:00 on a record row.
        QCOMPARE(rows[3].cells[FiloCol::Hours], QStringLiteral("0:00"));
        QCOMPARE(rows[4].cells, (QStringList{"m", "Мария", "", "Всичко", "0", "0:00"}));
    }

    void dailyRows()
    {
        auto d = record<TWorkTimeAdvanced_Daily>(
            R"({"ID":4,"NAME":"Иван","MANDATORY":"iv","EGN":"123","TOTAL_DAYS":2,"MINS_1":500,"MINS_2":-30,"SCHEDULE_NAME_1":"Дневна","TOTAL_MINS":470})");
        DailyOptions o;
        o.from = QDate(2026, 2, 27);
        // 27 February to 1 March 2026 is three days, because 2026 is not a leap year. The record
        // has figures for only two of them.
        o.to = QDate(2026, 3, 1); // three days asked, two in the record
        o.personalNumber = true;
        o.shifts = true;
        // With shifts on, every day has a date column followed by its shift column, so day 2's
        // figure is in column 5.
        QCOMPARE(DailyHeaders(o), (QStringList{"Екранно име", "Служител", "ЕГН", "27\n02", "Смяна\n27/02", "28\n02",
                                               "Смяна\n28/02", "01\n03", "Смяна\n01/03", "Всичко"}));
        const Rows rows = DailyRows({d.get()}, o);
        // MINS_1 500 is shown as 8:20. MINS_2 -30 is shown as -0:30 on red. The third day is
        // empty, and the total of 470 is shown as 7:50.
        QCOMPARE(rows[0].cells, (QStringList{"iv", "Иван", "123", "8:20", "Дневна", "-0:30", "", "", "", "7:50"}));
        QCOMPARE(rows[0].background[5], BgrColor(Colour::Red));
        QCOMPARE(rows[0].background[3], BgrColor(Colour::White));
        o.minutesMode = true;
        o.shifts = false;
        // Minutes mode shows plain numbers, and without shifts there is one column per day.
        QCOMPARE(DailyRows({d.get()}, o)[0].cells, (QStringList{"iv", "Иван", "123", "500", "-30", "", "470"}));
        // A period that ends before it starts has no days.
        QCOMPARE(PeriodDays(QDate(2026, 3, 2), QDate(2026, 3, 1)).size(), 0);
    }

    void unspecified_data()
    {
        QTest::addColumn<QList<int>>("days");
        QTest::addColumn<bool>("perDay");
        QTest::addColumn<int>("workedDays");
        QTest::addColumn<qint64>("hours");
        // Per day, the rows fit whole hours above 510 for each day: 600 gives 90 minutes, which is
        // 1 hour, and 500 and 470 give none.
        QTest::newRow("per day") << QList<int>{500, 600, 470} << true << 2 << qint64(1);
        // 600 gives 90 minutes and 575 gives 65; each is cut to 1 whole hour, so together 2.
        QTest::newRow("per day, each truncated") << QList<int>{600, 575} << true << 2 << qint64(2);
        QTest::newRow("per day, negative day") << QList<int>{-30, 480} << true << 1 << qint64(0);
        // In total, the rows fit whole hours of the sum above 480 per worked day: 1100 - 2 * 480 =
        // 140 minutes, which is 2 hours.
        QTest::newRow("in total") << QList<int>{500, 600, 0} << false << 2 << qint64(2);
        QTest::newRow("in total, under the norm") << QList<int>{470, 490} << false << 2 << qint64(0);
        // The -480 day is neither counted nor added, so 600 - 480 = 120 minutes gives 2 hours over
        // 1 day.
        QTest::newRow("in total, negative left out") << QList<int>{-480, 600} << false << 1 << qint64(2);
    }
    void unspecified()
    {
        QFETCH(QList<int>, days);
        QFETCH(bool, perDay);
        QFETCH(int, workedDays);
        QFETCH(qint64, hours);
        const Unspecified u = UnspecifiedFigures(TMinsArray(days.begin(), days.end()), 480, 510, perDay);
        QCOMPARE(u.days, workedDays);
        QCOMPARE(u.hours, hours);
    }

    // The setting travels as 16 bits of minutes: never more than 65535.
    void shiftFinish_data()
    {
        QTest::addColumn<int>("amount");
        QTest::addColumn<int>("unit");
        QTest::addColumn<int>("minutes");
        QTest::newRow("1 hour") << 1 << 0 << 60;
        QTest::newRow("1 minute") << 1 << 1 << 1;
        // 1092 hours is 65520 minutes, the largest whole number of hours that fits in 16 bits.
        QTest::newRow("most hours") << 1092 << 0 << 65520;
        // Too many hours are capped at 65520 so the value stays whole hours; minutes are capped at
        // 65535.
        QTest::newRow("hours over the limit") << 99999 << 0 << 65520;
        QTest::newRow("minutes over the limit") << 99999 << 1 << 65535;
        // An amount that is not positive comes back as 6 of the unit: 360 minutes for hours and 6
        // for minutes.
        QTest::newRow("not positive") << 0 << 0 << 360;
        QTest::newRow("not positive minutes") << -5 << 1 << 6;
        // An unknown unit is read as hours, so 2 gives 120.
        QTest::newRow("unknown unit") << 2 << 7 << 120;
    }
    void shiftFinish()
    {
        QFETCH(int, amount);
        QFETCH(int, unit);
        QFETCH(int, minutes);
        QCOMPARE(int(ShiftFinishMinutes(amount, unit)), minutes);
    }

    void percentages()
    {
        QTemporaryDir dir;
        const QString name = dir.filePath(QStringLiteral("Quorvel.wtp"));
        // A missing file reads as 100 and 100, and the file is created.
        QCOMPARE(ReadPercentages(name), std::make_pair(100, 100));
        QVERIFY(QFile::exists(name));
        QFile f(name);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The first line gives 150. The second line, "x", is not a number and falls back to 100.
        f.write("150\r\nx\n");
        f.close();
        QCOMPARE(ReadPercentages(name), std::make_pair(150, 100));
    }

    // The server's texts as they stand in the grids.
    void splitDateTime_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("time");
        QTest::newRow("date and time") << "14.12.2026 08:05:09" << "14.12.2026" << "08:05:09";
        QTest::newRow("without seconds") << "14.12.2026 08:05" << "14.12.2026" << "08:05";
        QTest::newRow("one-digit day") << "4.12.2026 8:05:09" << "4.12.2026" << "8:05:09";
        QTest::newRow("empty") << "" << "" << "";
        // Text without a space is returned whole as the date, with an empty time.
        QTest::newRow("total row") << "Всичко" << "Всичко" << "";
    }
    void splitDateTime()
    {
        QFETCH(QString, text);
        QFETCH(QString, date);
        QFETCH(QString, time);
        QCOMPARE(SplitDateTime(text), std::make_pair(date, time));
    }
};

// The figures need no widgets, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(tst_WorkTimeFigures)
#include "tst_WorkTimeFigures.moc"
