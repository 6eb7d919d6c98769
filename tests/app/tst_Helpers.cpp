/*
 * Checks the shared helper functions with data-driven Qt Test slots. The helpers cover formatting
 * a date-time from a letter pattern, checking day.month.year and hour:minute text, two-digit
 * padding and weekday names. They also cover looking up rows and columns of an item model by cell
 * text, header text or a date counted from a start day, and the progress notice. The message box
 * is driven by a preset answer and records each call in a history list, and a RecordingShell
 * counts program restarts while it exists.
 */
#include "app/Helpers.h"
#include "support/RecordingShell.h"
#include "platform/Dialogs.h"
#include "platform/Shell.h"

#include <QStandardItemModel>
#include <QTest>

class tst_Helpers : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void formats_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("text");
        // "mm" right after the day is the month, and "nn" is minutes: 2024-03-05 07:09:02 gives
        // "05.03.2024 07:09:02".
        QTest::newRow("date time") << "dd.mm.yyyy hh:nn:ss" << "05.03.2024 07:09:02";
        // "mm" right after "hh" reads as minutes, giving 09 rather than the month 03.
        QTest::newRow("m after h is minutes") << "hh:mm" << "07:09";
        QTest::newRow("short time") << "hh:nn" << "07:09";
        QTest::newRow("month name stays month") << "mm.yyyy" << "03.2024";
        // Single letters drop the leading zero and "yy" keeps the last two digits: 5, 3 and 24.
        QTest::newRow("two-digit year") << "d.m.yy" << "5.3.24";
        // The quoted m is copied as it is, so only the later "mm" becomes the month.
        QTest::newRow("quoted literal") << "yyyy'm'mm" << "2024m03";
        QTest::newRow("milliseconds") << "hh:nn:ss.zzz" << "07:09:02.045";
    }
    void formats()
    {
        QFETCH(QString, format);
        // Single-digit fields everywhere make the zero padding of each pattern letter visible; 45
        // ms prints as "045" under "zzz".
        const QDateTime dt(QDate(2024, 3, 5), QTime(7, 9, 2, 45));
        QTEST(FormatDateTime(format, dt), "text");
    }

    void validity_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("date");
        QTest::addColumn<bool>("time");
        QTest::addColumn<bool>("dateTime");
        // Columns: the expected results of IsValidDate, IsValidTime and IsValidDateTime. A bare
        // valid date also counts as a valid date-time.
        QTest::newRow("date") << "29.02.2024" << true << false << true;
        QTest::newRow("no leap day") << "29.02.2023" << false << false << false;
        QTest::newRow("single digits") << "1.2.2024" << true << false << true;
        QTest::newRow("slashes") << "01/02/2024" << false << false << false;
        QTest::newRow("time") << "23:59" << false << true << false;
        QTest::newRow("time with seconds") << "23:59:59" << false << true << false;
        // Hour 24 is refused; a bad minute such as 61 makes the whole date-time invalid.
        QTest::newRow("hour 24") << "24:00" << false << false << false;
        QTest::newRow("date and time") << "31.12.2024 08:30:00" << true << false << true;
        QTest::newRow("date and bad time") << "31.12.2024 08:61" << false << false << false;
        QTest::newRow("empty") << "" << false << false << false;
    }
    void validity()
    {
        QFETCH(QString, text);
        QFETCH(bool, date);
        QFETCH(bool, time);
        QFETCH(bool, dateTime);
        // IsValidDate is expected to refuse any text with a space, so the date column of the "date
        // and time" row applies only to IsValidDateTime.
        QCOMPARE(IsValidDate(text), date && !text.contains(' '));
        QCOMPARE(IsValidTime(text), time);
        QCOMPARE(IsValidDateTime(text), dateTime);
    }

    void smallHelpers()
    {
        // LZ10 pads to at least two digits and does not cut longer numbers: 123 stays "123".
        QCOMPARE(LZ10(0), QString("00"));
        QCOMPARE(LZ10(9), QString("09"));
        QCOMPARE(LZ10(10), QString("10"));
        QCOMPARE(LZ10(123), QString("123"));
        // Numbers outside 1..7 give the fixed "Wrong weekday" text. With true the name is never
        // longer than the full name.
        QCOMPARE(WeekdayName(0, false), QString("Wrong weekday"));
        QCOMPARE(WeekdayName(8, true), QString("Wrong weekday"));
        QVERIFY(!WeekdayName(1, false).isEmpty());
        QVERIFY(WeekdayName(7, true).size() <= WeekdayName(7, false).size());
        QCOMPARE(AllDateTime(QDate(2024, 1, 2), QTime(3, 4)), QDateTime(QDate(2024, 1, 2), QTime(3, 4)));
        const QString v = GetFileVersionText();
        // The version text is either "-" or four dot-separated parts.
        QVERIFY(v == "-" || v.count('.') == 3);
    }

    void gridSearch()
    {
        // Three rows and five columns; the headers "01", "02" and "03" sit in columns 2 to 4.
        QStandardItemModel m(3, 5);
        m.setHorizontalHeaderLabels({"Име", "Карта", "01", "02", "03"});
        m.setItem(0, 0, new QStandardItem("Иван Петров"));
        m.setItem(1, 0, new QStandardItem("Мария"));
        m.setItem(2, 0, new QStandardItem("мария"));
        // With true, a part of the text matches regardless of case. With false, the whole text
        // must match but case is still ignored, so "МАРИЯ" finds row 1 before row 2. A column
        // beyond the model gives -1.
        QCOMPARE(NGSearch(&m, 0, "петров", true), 0);
        QCOMPARE(NGSearch(&m, 0, "петров", false), -1);
        QCOMPARE(NGSearch(&m, 0, "МАРИЯ", false), 1);
        QCOMPARE(NGSearch(&m, 9, "x", true), -1);
        // Header lookup ignores case: "карта" finds "Карта" in column 1.
        QCOMPARE(NGColumnSearch(&m, "карта"), 1);
        QCOMPARE(NGColumnSearch(&m, "none"), -1);
        const QDate start(2024, 1, 30);
        // The found column is 2 plus the days from the start day: 30 Jan gives 2 and 1 Feb gives
        // 4. 2 Feb (column 5) and 29 Jan (before the start) fall outside and give -1.
        QCOMPARE(NGColumnSearch(&m, start, start), 2);
        QCOMPARE(NGColumnSearch(&m, start, QDate(2024, 2, 1)), 4);
        QCOMPARE(NGColumnSearch(&m, start, QDate(2024, 2, 2)), -1);
        QCOMPARE(NGColumnSearch(&m, start, QDate(2024, 1, 29)), -1);
        QStandardItemModel narrow(1, 2);
        // A two-column model has no date columns at all, so even the start day gives -1.
        QCOMPARE(NGColumnSearch(&narrow, start, start), -1);
    }

    void progressNotice()
    {
        // Opens the notice with its text and a maximum of 10.
        ShowProgressNotice(nullptr, "Зареждане", 10);
        QVERIFY(ProgressNotice::isOpen());
        // A leading "+" appends the rest to the current text, giving "Зареждане" + " потребители";
        // text without "+" replaces it, as the "Друго" step shows.
        StepProgressNotice(false, 3, "+ потребители");
        QCOMPARE(ProgressNotice::text(), QString("Зареждане потребители"));
        QCOMPARE(ProgressNotice::position(), 3);
        StepProgressNotice(false, 1, "Друго");
        QCOMPARE(ProgressNotice::text(), QString("Друго"));
        CloseProgressNotice();
        QVERIFY(!ProgressNotice::isOpen());
    }

    void messageBoxSeamAndRestart()
    {
        MessageBox::clearHistory();
        // The preset answer makes the Question box return false without showing anything; the call
        // is still recorded with its caption.
        MessageBox::setNextAnswer(false);
        QVERIFY(!ShowMessageBox("Внимание", "Изтриване?", MessageBox::Kind::Question));
        QCOMPARE(MessageBox::history().size(), 1);
        QCOMPARE(MessageBox::history()[0].caption, QString("Внимание"));
        RecordingShell shell;
        // The restart goes through the shell, which the RecordingShell on the line above counts.
        RestartProgram();
        QCOMPARE(shell.restarts, 1);
    }
};

QTEST_GUILESS_MAIN(tst_Helpers)
#include "tst_Helpers.moc"
