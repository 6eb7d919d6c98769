// The work-time computation against hand-checked figures.
#include "WorkTime.h"

#include <QTest>

using namespace WorkTime;

namespace {

// A Monday. Offsets in the pass and plan texts count from it, so offset 5 is a Saturday and -1 the
// Sunday before.
const QDate kMonday(2026, 3, 2);

// "0 07:50 +" : day offset from Monday, time, + entry / - exit (* after it: entered by hand).
QList<TPass> passes(const QString& text)
{
    // Splits on commas, skipping empty parts, so an empty text gives no passes. Each part must
    // have three space-separated tokens, or at(2) fails.
    QList<TPass> out;
    for (const QString& p : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QStringList f = p.trimmed().split(QLatin1Char(' '));
        TPass pass;
        pass.time = QDateTime(kMonday.addDays(f.at(0).toInt()), QTime::fromString(f.at(1), QStringLiteral("HH:mm")));
        pass.entry = f.at(2).startsWith(QLatin1Char('+'));
        pass.virtualPass = f.at(2).endsWith(QLatin1Char('*'));
        out << pass;
    }
    return out;
}

// Minutes from midnight. A night span has its end below its start: span(22,0,6,0) is {1320, 360}.
TSpan span(int h1, int m1, int h2, int m2)
{
    return {h1 * 60 + m1, h2 * 60 + m2};
}

// Shift 1: 08:00-17:00 Monday to Friday, rest 12:00-13:00. Shift 2: 22:00-06:00
// every day, rest 02:00-02:30. Shift 3: 08:00-17:00 Monday to Friday, no rest.
// Attributes: "late 5 100; early 10 100; ot 15 150; restday 200; float 30".
TCalendar calendar(const QString& plan, const QString& attribs)
{
    TCalendar c;
    // The fields are id, name, the per-weekday spans, the rest spans and the attributes. Shift 3
    // gets no rest span at all.
    TShift day{1, QStringLiteral("Дневна"), {}, {span(12, 0, 13, 0)}, {}};
    TShift night{2, QStringLiteral("Нощна"), {}, {span(2, 0, 2, 30)}, {}};
    TShift plain{3, QStringLiteral("Без почивка"), {}, {}, {}};
    // Spans for indexes 0 to 4 only, so shifts 1 and 3 have none on Saturday and Sunday. That
    // makes offset 5 a rest day of the shift.
    for (int d = 0; d < 7; ++d) {
        if (d < 5)
            day.days[d] = plain.days[d] = span(8, 0, 17, 0);
        night.days[d] = span(22, 0, 6, 0);
    }
    // The same attribute text applies to all three shifts alike, so a row cannot give shifts
    // different rules.
    for (TShift* s : {&day, &night, &plain}) {
        TAttributes& a = s->attribs;
        for (const QString& part : attribs.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QStringList f = part.trimmed().split(QLatin1Char(' '));
            // A missing number reads as 0. "restday" has one number, so it stores n as its
            // percent, not pct.
            const int n = f.value(1).toInt();
            const double pct = f.value(2).toDouble();
            if (f.at(0) == QLatin1String("late"))
                a.countLate = true, a.lateAfter = n, a.latePercent = pct;
            else if (f.at(0) == QLatin1String("early"))
                a.countEarly = true, a.earlyBefore = n, a.earlyPercent = pct;
            else if (f.at(0) == QLatin1String("ot"))
                a.countOvertime = true, a.overtimeAfter = n, a.overtimePercent = pct;
            else if (f.at(0) == QLatin1String("restday"))
                a.countRestDay = true, a.restDayPercent = n;
            else if (f.at(0) == QLatin1String("float"))
                a.floatingRest = n;
        }
        // Inserted after the attributes are set, so the calendar's copy carries them.
        c.shifts.insert(s->id, *s);
    }
    // "0:1, 5:0": day offset -> shift ID; "0:h" a checked holiday.
    for (const QString& part : plan.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        // "h" marks a holiday; any other value is a shift ID. "0:0" plans ID 0, which the "planned
        // not working" row uses.
        const QStringList f = part.trimmed().split(QLatin1Char(':'));
        if (f.at(1) == QLatin1String("h"))
            c.holidays.insert(kMonday.addDays(f.at(0).toInt()));
        else
            c.plan.insert(kMonday.addDays(f.at(0).toInt()), f.at(1).toLongLong());
    }
    return c;
}

// "finish 360; out 2; p1 100; p2 100; hol 100; minus; visual; alignStart; alignEnd".
TOptions options(const QString& text)
{
    // Flags take no number; keys not listed are ignored.
    TOptions o;
    for (const QString& part : text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QStringList f = part.trimmed().split(QLatin1Char(' '));
        const QString k = f.at(0);
        const int n = f.value(1).toInt();
        if (k == QLatin1String("finish")) o.shiftFinish = n;
        else if (k == QLatin1String("out")) o.outOfShift = n;
        else if (k == QLatin1String("p1")) o.overtimePercent = n;
        else if (k == QLatin1String("p2")) o.restDayPercent = n;
        else if (k == QLatin1String("hol")) o.holidayPercent = n;
        else if (k == QLatin1String("minus")) o.minusToZero = true;
        else if (k == QLatin1String("visual")) o.visualOnly = true;
        else if (k == QLatin1String("alignStart")) o.alignStart = true;
        else if (k == QLatin1String("alignEnd")) o.alignEnd = true;
    }
    return o;
}

// Each record as "minutes/rest/early/late/overtime/restday/holiday/total",
// a missing punch as "-" in place of minutes; days separated by " || ".
QString describe(const QList<TDay>& days)
{
    QStringList out;
    for (const TDay& d : days) {
        QStringList records;
        // A record lacking either punch prints "-" instead of its minutes.
        for (const TRecord& r : d.records)
            records << ((r.in && r.out) ? QString::number(r.minutes) : QStringLiteral("-")) +
                           QStringLiteral("/%1/%2/%3/%4/%5/%6/%7")
                               .arg(r.restMinutes).arg(r.early).arg(r.late).arg(r.overtime)
                               .arg(r.restDay).arg(r.holiday).arg(r.total);
        // Records within a day join with " | " and days with " || ", so the expected text also
        // pins the record and day counts.
        out << records.join(QStringLiteral(" | "));
    }
    return out.join(QStringLiteral(" || "));
}

} // namespace

class tst_WorkTime : public QObject {
    Q_OBJECT
private slots:
    // Worked figures: "late, fined 100%" is 520 minutes present minus 60 rest minus 20 late at
    // 100% = 440. "overtime at 150%" is 480 plus 60 at 150% = 570. "night shift late with fine" is
    // 450 minus 30 rest minus 30 late at 50% = 405. "negative total" is 60 minus 480 late at 500%
    // = -2340.
    void figures_data()
    {
        QTest::addColumn<QString>("plan");
        QTest::addColumn<QString>("attribs");
        QTest::addColumn<QString>("opts");
        QTest::addColumn<QString>("punches");
        QTest::addColumn<QString>("expected");

        // Shift day 08:00-17:00, rest 12-13: 10 min before and after are not counted.
        QTest::newRow("plain day") << "0:1" << "" << "" << "0 07:50 +, 0 17:10 -" << "560/60/0/0/0/0/0/480";
        // With no shift planned, nothing bounds or deducts the time, so all 560 minutes count.
        QTest::newRow("not planned: every minute once") << "" << "" << "" << "0 07:50 +, 0 17:10 -"
                                                        << "560/0/0/0/0/0/0/560";
        QTest::newRow("late, fined 100%") << "0:1" << "late 5 100" << "" << "0 08:20 +, 0 17:00 -"
                                          << "520/60/0/20/0/0/0/440";
        QTest::newRow("late within the grace") << "0:1" << "late 5 100" << "" << "0 08:04 +, 0 17:00 -"
                                               << "536/60/0/0/0/0/0/476";
        QTest::newRow("early arrival counted") << "0:1" << "early 10 100" << "" << "0 07:30 +, 0 17:00 -"
                                               << "570/60/30/0/0/0/0/510";
        // Leaving 30 minutes early shows as -30 but deducts nothing beyond the missing time: 510 -
        // 60 = 450.
        QTest::newRow("early leave shown, not fined") << "0:1" << "early 10 100" << "" << "0 08:00 +, 0 16:30 -"
                                                      << "510/60/-30/0/0/0/0/450";
        QTest::newRow("overtime at 150%") << "0:1" << "ot 15 150" << "" << "0 08:00 +, 0 18:00 -"
                                          << "600/60/0/0/60/0/0/570";
        // 10 minutes after the end is below the 15-minute threshold, so it is neither overtime nor
        // worked time.
        QTest::newRow("overtime under its threshold") << "0:1" << "ot 15 150" << "" << "0 08:00 +, 0 17:10 -"
                                                      << "550/60/0/0/0/0/0/480";
        // out 2 makes the hour before the shift overtime at p1, so 480 + 60 = 540. In the next row
        // out 1 adds the same hour as plain work, with no overtime figure.
        QTest::newRow("out of shift as overtime") << "0:1" << "" << "out 2; p1 100" << "0 07:00 +, 0 17:00 -"
                                                  << "600/60/0/0/60/0/0/540";
        QTest::newRow("out of shift as work") << "0:1" << "" << "out 1" << "0 07:00 +, 0 17:00 -"
                                              << "600/60/0/0/0/0/0/540";
        // Visual only shows the 60 overtime minutes but leaves them out of the total.
        QTest::newRow("visual only: overtime shown") << "0:1" << "ot 15 150" << "visual" << "0 08:00 +, 0 18:00 -"
                                                     << "600/60/0/0/60/0/0/480";
        QTest::newRow("aligned entry is neither early nor worked")
            << "0:1" << "early 10 100" << "alignStart" << "0 07:30 +, 0 17:00 -" << "540/60/0/0/0/0/0/480";
        QTest::newRow("aligned exit drops overtime")
            << "0:1" << "ot 15 150" << "alignEnd" << "0 08:00 +, 0 18:00 -" << "540/60/0/0/0/0/0/480";
        // Out for lunch 12:10-12:50: the rest takes the 20 minutes present in it.
        QTest::newRow("lunch punched, rest split") << "0:1" << "" << "" << "0 08:00 +, 0 12:10 -, 0 12:50 +, 0 17:00 -"
                                                   << "250/10/0/0/0/0/0/0 | 250/10/0/0/0/0/0/480";
        // With no fixed rest, the 30 floating minutes come off the 540 present.
        QTest::newRow("floating rest taken whole") << "0:3" << "float 30" << "" << "0 08:00 +, 0 17:00 -"
                                                   << "540/30/0/0/0/0/0/510";
        // The 20 minutes away count toward the 30 of floating rest, so only 10 more are deducted:
        // 240 + 280 - 10 = 510.
        QTest::newRow("floating rest less time away") << "0:3" << "float 30" << ""
                                                      << "0 08:00 +, 0 12:00 -, 0 12:20 +, 0 17:00 -"
                                                      << "240/0/0/0/0/0/0/0 | 280/10/0/0/0/0/0/510";
        // 21:55 Monday to 06:05 Tuesday: one day, dated Monday; rest 02:00-02:30.
        QTest::newRow("night shift over midnight") << "0:2" << "" << "" << "0 21:55 +, 1 06:05 -"
                                                   << "490/30/0/0/0/0/0/450";
        QTest::newRow("night shift late with fine") << "0:2" << "late 0 50" << "" << "0 22:30 +, 1 06:00 -"
                                                    << "450/30/0/30/0/0/0/405";
        // Saturday has no span in shift 1, so all 240 minutes are rest-day work at 200%, totalling
        // 480. The next row uses p2 at 150% instead: 360.
        QTest::newRow("rest day of the shift, 200%") << "5:1" << "restday 200" << "" << "5 09:00 +, 5 13:00 -"
                                                     << "240/0/0/0/0/240/0/480";
        QTest::newRow("rest day without the rule takes p2") << "5:1" << "" << "p2 150" << "5 09:00 +, 5 13:00 -"
                                                            << "240/0/0/0/0/240/0/360";
        QTest::newRow("planned not working") << "0:0" << "" << "" << "0 09:00 +, 0 13:00 -"
                                             << "240/0/0/0/0/240/0/240";
        // On a holiday the 240 minutes carry a 100% supplement, totalling 480. The late rule
        // leaves no late minutes here.
        QTest::newRow("holiday with 100% supplement") << "0:1, 0:h" << "late 0 100" << "hol 100"
                                                      << "0 09:00 +, 0 13:00 -" << "240/0/0/0/0/0/240/480";
        // A missing punch counts nothing and carries no figures; the complete interval closes the
        // day, and lateness is measured from the day's first entry.
        QTest::newRow("missing exit") << "0:1" << "late 5 100" << "" << "0 08:00 +, 0 12:50 +, 0 17:00 -"
                                      << "-/0/0/0/0/0/0/0 | 250/10/0/0/0/0/0/240";
        // A lone exit gives one record without figures.
        QTest::newRow("only an exit") << "0:1" << "" << "" << "0 17:00 -" << "-/0/0/0/0/0/0/0";
        QTest::newRow("negative total") << "0:1" << "late 0 500" << "" << "0 16:00 +, 0 17:00 -"
                                        << "60/0/0/480/0/0/0/-2340";
        QTest::newRow("negative total to zero") << "0:1" << "late 0 500" << "minus" << "0 16:00 +, 0 17:00 -"
                                                << "60/0/0/480/0/0/0/0";
        QTest::newRow("two days") << "0:1, 1:1" << "" << "" << "0 08:00 +, 0 17:00 -, 1 08:00 +, 1 17:00 -"
                                  << "540/60/0/0/0/0/0/480 || 540/60/0/0/0/0/0/480";
        // Nothing is planned, and the 90-minute gap exceeds the 60-minute shift finish, so the
        // afternoon becomes a second day.
        QTest::newRow("short shift-finish splits the day") << "" << "" << "finish 60"
                                                           << "0 08:00 +, 0 12:00 -, 0 13:30 +, 0 17:00 -"
                                                           << "240/0/0/0/0/0/0/240 || 210/0/0/0/0/0/0/210";
    }
    void figures()
    {
        QFETCH(QString, plan);
        QFETCH(QString, attribs);
        QFETCH(QString, opts);
        QFETCH(QString, punches);
        QFETCH(QString, expected);
        // The period runs from the Sunday before to the Monday after, wider than every row's
        // punches.
        const auto days = Compute(passes(punches), calendar(plan, attribs), options(opts), kMonday.addDays(-1),
                                  kMonday.addDays(7));
        QCOMPARE(describe(days), expected);
    }

    void periodEndsAndTexts()
    {
        // A night shift started the evening before the period belongs to that day, not to the period.
        const auto c = calendar(QStringLiteral("-1:2, 0:2"), QString());
        // A period of Monday alone: the Sunday night shift ending Monday 06:00 belongs to Sunday
        // and is left out. Monday's own night shift gives a span of 480 and a last exit on
        // Tuesday.
        const auto days = Compute(passes(QStringLiteral("-1 22:00 +, 0 06:00 -, 0 22:00 +, 1 06:00 -")), c, TOptions(),
                                  kMonday, kMonday);
        QCOMPARE(days.size(), 1);
        QCOMPARE(days.first().date, kMonday);
        QCOMPARE(days.first().shiftName, QStringLiteral("Нощна"));
        QCOMPARE(days.first().records.first().restText, QStringLiteral("02:00-02:30"));
        QCOMPARE(days.first().records.first().in->time(), QTime(22, 0));
        QCOMPARE(days.first().lastOut->date(), kMonday.addDays(1));
        QCOMPARE(days.first().span, 480);
        // Passes entered by hand are marked.
        const auto hand = Compute(passes(QStringLiteral("0 08:00 +*, 0 17:00 -")), c, TOptions(), kMonday, kMonday);
        QVERIFY(hand.first().records.first().virtualIn);
        QVERIFY(!hand.first().records.first().virtualOut);
    }
};

QTEST_GUILESS_MAIN(tst_WorkTime)
#include "tst_WorkTime.moc"
