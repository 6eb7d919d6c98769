// Which employee of a department gets a service start or stop and at what
// time (a night shift included), the time of one employee's record, and the
// quick periods (the previous month of January is December of the year before).
#include "ui/worktime/VirtualDayRules.h"

#include <QtTest>

using namespace VirtualDay;

// Only plain functions are tested, so the main below needs no application object.
class tst_VirtualDayRules : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void qualifying_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QList<int>>("flags"); // X1, X2, X3; empty: no shift that day
        QTest::addColumn<int>("direction");
        QTest::addColumn<QString>("now");  // on 10 March 2026 when only a time
        QTest::addColumn<QString>("time"); // "" does not qualify

        // All three flags at 1, the case used for both the exit and the entry rows.
        const QList<int> in{1, 1, 1};
        QTest::newRow("exit, day shift over") << "08:00" << "17:00" << in << kExit << "17:00" << "10.03 17:00";
        QTest::newRow("exit, day shift not over") << "08:00" << "17:00" << in << kExit << "16:59" << "";
        // The end 06:00 is before the start 22:00, so the shift ends on the next day and the stop
        // is dated 11.03.
        QTest::newRow("exit, night shift next morning") << "22:00" << "06:00" << in << kExit << "11.03 06:00" << "11.03 06:00";
        // At 23:59 the night shift has not ended yet, so no stop qualifies.
        QTest::newRow("exit, night shift at midnight") << "22:00" << "06:00" << in << kExit << "23:59" << "";
        QTest::newRow("exit, already out (X1 0)") << "08:00" << "17:00" << QList<int>{0, 1, 1} << kExit << "18:00" << "";
        QTest::newRow("exit, no pass (X1 -1)") << "08:00" << "17:00" << QList<int>{-1, 1, 0} << kExit << "18:00" << "";
        QTest::newRow("exit, already stopped (X2 0)") << "08:00" << "17:00" << QList<int>{1, 0, 1} << kExit << "18:00" << "";
        QTest::newRow("exit, no shift") << "08:00" << "17:00" << QList<int>{} << kExit << "18:00" << "";
        // The entry is given the shift start of 08:00, not the current time of 18:00.
        QTest::newRow("entry, start missing") << "08:00" << "17:00" << QList<int>{0, 1, 0} << kEntry << "18:00" << "10.03 08:00";
        QTest::newRow("entry, night shift started") << "22:00" << "06:00" << QList<int>{0, 1, 0} << kEntry << "22:00" << "10.03 22:00";
        QTest::newRow("entry, not started yet") << "08:00" << "17:00" << QList<int>{0, 1, 0} << kEntry << "07:59" << "";
        QTest::newRow("entry, has an entry (X3 1)") << "08:00" << "17:00" << in << kEntry << "18:00" << "";
        QTest::newRow("entry, no pass at all") << "08:00" << "17:00" << QList<int>{-1, 1, 0} << kEntry << "18:00" << "";
    }
    void qualifying()
    {
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(QList<int>, flags);
        QFETCH(int, direction);
        QFETCH(QString, now);
        QFETCH(QString, time);
        // A `now` value with a dot already carries its day. A time alone is put on 10 March. The
        // year is appended because the format includes it.
        const QString full = now.contains('.') ? now : "10.03 " + now;
        TShiftDay s;
        // An empty flags list means the shift is unknown for that day. The x1 to x3 flags are only
        // set when the shift is known.
        s.known = !flags.isEmpty();
        s.start = QTime::fromString(start, "HH:mm");
        s.end = QTime::fromString(end, "HH:mm");
        if (s.known) {
            s.x1 = flags[0];
            s.x2 = flags[1];
            s.x3 = flags[2];
        }
        // The result is tested for emptiness before being dereferenced; empty means the employee
        // does not qualify.
        const auto got = QualifyingTime(s, QDate(2026, 3, 10), direction,
                                        QDateTime::fromString(full + " 2026", "dd.MM HH:mm yyyy"));
        if (time.isEmpty()) {
            QVERIFY(!got);
        } else {
            QVERIFY(got);
            QCOMPARE(*got, QDateTime::fromString(time + " 2026", "dd.MM HH:mm yyyy"));
        }
    }

    void recordTime_data()
    {
        QTest::addColumn<bool>("byShift");
        QTest::addColumn<int>("direction");
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QDateTime>("expected");
        const QDate d(2026, 3, 10);
        // With a night shift, a stop at 06:00 is dated the day after the record's date.
        QTest::newRow("stop by a night shift") << true << kExit << "06:00" << "22:00" << "06:00" << QDateTime(d.addDays(1), QTime(6, 0));
        QTest::newRow("start by a night shift") << true << kEntry << "22:00" << "22:00" << "06:00" << QDateTime(d, QTime(22, 0));
        QTest::newRow("stop by a day shift") << true << kExit << "17:00" << "08:00" << "17:00" << QDateTime(d, QTime(17, 0));
        // Without byShift the chosen time stays on the given day, even though the shift times
        // describe a night shift.
        QTest::newRow("stop at a chosen time") << false << kExit << "06:00" << "22:00" << "06:00" << QDateTime(d, QTime(6, 0));
    }
    void recordTime()
    {
        QFETCH(bool, byShift);
        QFETCH(int, direction);
        QFETCH(QString, time);
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(QDateTime, expected);
        QCOMPARE(RecordTime(QDate(2026, 3, 10), QTime::fromString(time, "HH:mm"), byShift, direction,
                            QTime::fromString(start, "HH:mm"), QTime::fromString(end, "HH:mm")),
                 expected);
    }

    void quickPeriod_data()
    {
        QTest::addColumn<int>("choice");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::newRow("this month") << 0 << QDate(2026, 3, 17) << QDate(2026, 3, 1) << QDate(2026, 3, 17);
        // In January the previous month is December of the year before, from the 1st to the 31st.
        QTest::newRow("previous month in January") << 1 << QDate(2026, 1, 20) << QDate(2025, 12, 1) << QDate(2025, 12, 31);
        // 2024 is a leap year, so February ends on the 29th.
        QTest::newRow("previous month of March (leap)") << 1 << QDate(2024, 3, 31) << QDate(2024, 2, 1) << QDate(2024, 2, 29);
    }
    void quickPeriod()
    {
        QFETCH(int, choice);
        QFETCH(QDate, today);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QCOMPARE(QuickPeriod(choice, today), std::make_pair(from, to));
    }
};

// QTEST_APPLESS_MAIN runs the tests without creating any application object.
QTEST_APPLESS_MAIN(tst_VirtualDayRules)
#include "tst_VirtualDayRules.moc"
