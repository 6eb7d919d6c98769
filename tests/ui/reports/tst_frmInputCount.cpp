// The passage counter against the fake server: the quick periods (the
// previous month of January is December of the year before), the request as
// sent, the rows of known controllers only with their counts as numbers, the
// report's columns and period line, and a refused query.
#include "Family7Fixture.h"
#include "platform/ResStrings.h"
#include "ui/reports/frmInputCount.h"

#include <QComboBox>
#include <QDateEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>

// Each test function is framed by init() and cleanup(), so every one runs against a fixture set up
// by f.setUp() and torn down by f.tearDown().
class tst_frmInputCount : public QObject {
    Q_OBJECT
    Family7Fixture f;

    // The window is shown before it is returned because the Ctrl+Q key click and
    // qWaitForWindowActive below need a visible window. The unique_ptr destroys it when the test
    // function returns, which is before cleanup() tears the fixture down.
    std::unique_ptr<TfrmInputCount> openWindow()
    {
        auto w = std::make_unique<TfrmInputCount>(nullptr);
        w->show();
        return w;
    }

private Q_SLOTS:
    void init() { f.setUp(); }
    void cleanup() { f.tearDown(); }

    void quickPeriod_data()
    {
        QTest::addColumn<int>("choice");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        // The current month runs from the first of the month up to today itself, here 1 to 15
        // March, not to the month's end.
        QTest::newRow("current month") << int(TfrmInputCount::CurrentMonth) << QDate(2026, 3, 15) << QDate(2026, 3, 1)
                                       << QDate(2026, 3, 15);
        // From 31 January 2026 the previous month is 1 to 31 December 2025, so the year has to
        // roll back as well as the month.
        QTest::newRow("previous month in January")
            << int(TfrmInputCount::PreviousMonth) << QDate(2026, 1, 31) << QDate(2025, 12, 1) << QDate(2025, 12, 31);
        // From 31 March 2024 the previous month ends on 29 February, the leap-year length.
        QTest::newRow("previous month is a leap February")
            << int(TfrmInputCount::PreviousMonth) << QDate(2024, 3, 31) << QDate(2024, 2, 1) << QDate(2024, 2, 29);
        QTest::newRow("today") << int(TfrmInputCount::Today) << QDate(2026, 3, 15) << QDate(2026, 3, 15)
                               << QDate(2026, 3, 15);
    }
    void quickPeriod()
    {
        QFETCH(int, choice);
        QFETCH(QDate, today);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        // QuickPeriod is static and takes today as an argument, so the rule is checked without a
        // window and without the real clock.
        const auto period = TfrmInputCount::QuickPeriod(choice, today);
        QCOMPARE(period.first, from);
        QCOMPARE(period.second, to);
    }

    // The quick choice sets the pickers; the request carries the chosen
    // controller, the divisor and the period; records of a controller this
    // client does not know are left out; counts are numbers in the sheet.
    void queryAndRows()
    {
        // There are three records. Controller 7 has all four counts, and its D4 of 4000000000 is
        // beyond the 32-bit int range. Controller 99 must be dropped. Controller 8 has no DATE and
        // gives D1 as the string "5".
        f.server->on(QStringLiteral("getinputcount"),
                     {FakeServer::Reply::answer({R"({"ID":7,"DATE":"02.03.2026","D1":12,"D2":0,"D3":3,"D4":4000000000})",
                                                 R"({"ID":99,"DATE":"02.03.2026","D1":1})",
                                                 R"({"ID":8,"D1":"5"})"})});
        auto w = openWindow();
        auto* quick = child7<QComboBox>(w.get(), "cbQuickChoice");
        // The window opens on the current-month choice, so the from picker starts on day 1.
        QCOMPARE(quick->currentText(), ResStr(Rs::InputCountCurrentMonth));
        QCOMPARE(child7<QDateEdit>(w.get(), "dtpFrom")->date().day(), 1);
        // QComboBox emits activated only on user interaction, not on setCurrentIndex, so the
        // signal is emitted directly to act like a user pick.
        emit quick->activated(TfrmInputCount::PreviousMonth);
        // The window works from the real current date, so the expected dates are computed from
        // QDate::currentDate() instead of a fixed day.
        const auto previous = TfrmInputCount::QuickPeriod(TfrmInputCount::PreviousMonth, QDate::currentDate());
        QCOMPARE(child7<QDateEdit>(w.get(), "dtpFrom")->date(), previous.first);
        QCOMPARE(child7<QDateEdit>(w.get(), "dtpTo")->date(), previous.second);

        child7<QDateEdit>(w.get(), "dtpFrom")->setDate(QDate(2026, 3, 1));
        child7<QDateEdit>(w.get(), "dtpTo")->setDate(QDate(2026, 3, 15));
        // Item 1 of the controller box ends up as ID_CONTROLLER 7 in the request checked below.
        child7<QComboBox>(w.get(), "cbController")->setCurrentIndex(1);
        child7<QSpinBox>(w.get(), "seDivide")->setValue(2);
        // The keyboard shortcut reaches only an active window, so the test waits for activation
        // before sending Ctrl+Q.
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        QTest::keyClick(w.get(), Qt::Key_Q, Qt::ControlModifier);
        QVERIFY(f.waitForRequest(QStringLiteral("getinputcount")));
        // The request carries the command number 41 besides its JSON body in QRY.
        QCOMPARE(f.exe(QStringLiteral("getinputcount")), 41);
        // The dates go out as dd.MM.yyyy and the spin box value as DIVIDE_BY.
        QCOMPARE(f.qry(QStringLiteral("getinputcount")),
                 QStringLiteral(R"({"ID_CONTROLLER":7,"DATE_FROM":"01.03.2026","DATE_TO":"15.03.2026","DIVIDE_BY":2})"));

        TReportTableModel* m = w->model();
        // QTRY_COMPARE keeps the event loop running until the answer is processed. Two rows remain
        // because the record of controller 99 is left out.
        QTRY_COMPARE(m->rowCount(), 2);
        // Column 0 is the controller's description, column 1 the date, and columns 2 to 5 hold D1
        // to D4.
        QCOMPARE(m->cell(0, 0), QStringLiteral("Вход"));
        QCOMPARE(m->cell(0, 1), QStringLiteral("02.03.2026"));
        QCOMPARE(m->cell(0, 2), QStringLiteral("12"));
        QCOMPARE(m->cell(0, 5), QStringLiteral("4000000000"));
        // ValueRole carries typed values rather than the display text: a qint64 for the large
        // count and a QDate for the date.
        QCOMPARE(m->index(0, 5).data(Report::ValueRole), QVariant(qint64(4000000000)));
        QCOMPARE(m->index(0, 1).data(Report::ValueRole), QVariant(QDate(2026, 3, 2)));
        // A record without a date shows "-".
        QCOMPARE(m->cell(1, 0), QStringLiteral("Паркинг"));
        QCOMPARE(m->cell(1, 1), QStringLiteral("-"));
        // A count sent as the string "5" is shown the same as a numeric one.
        QCOMPARE(m->cell(1, 2), QStringLiteral("5"));

        const Report::Definition def = w->reportDefinition();
        QCOMPARE(def.title, ResStr(Rs::InputCountTitle));
        QCOMPARE(def.orientation, Report::Orientation::Portrait);
        // A single period line joins the period, the separator ";  " and the controller caption
        // with the IP and description of controller 7.
        QCOMPARE(def.periodLines,
                 QStringList{Report::periodLine(QDate(2026, 3, 1), QDate(2026, 3, 15)) + QStringLiteral(";  ") +
                             ResStr(Rs::FamColController) + QStringLiteral(": 10.0.0.7 Вход")});
        // There are seven report columns. A row-number column comes first, then each model column
        // in order, captioned with the model's own header.
        QCOMPARE(def.columns.size(), 7);
        QCOMPARE(def.columns.at(0).source, Report::RowNumber);
        for (int c = 1; c < 7; ++c) {
            QCOMPARE(def.columns.at(c).source, c - 1);
            QCOMPARE(def.columns.at(c).caption, m->headers().at(c - 1));
        }
        // Report column 3 is model column 2, the D1 count, captioned "Вход 1".
        QCOMPARE(def.columns.at(3).caption, QStringLiteral("Вход 1"));
        QCOMPARE(w->exportSettings().baseName, QStringLiteral("InputCount"));
    }

    // A refused query: the error box, the action enabled again, nothing shown.
    void refused()
    {
        // Error code 5 makes the fake server refuse getinputcount.
        f.server->on(QStringLiteral("getinputcount"), {FakeServer::Reply::error(5)});
        auto w = openWindow();
        // This queues the answer for the error box so the dialog does not block the test.
        MessageBox::setNextAnswer(true);
        QTest::mouseClick(child7<QPushButton>(w.get(), "btnQuery"), Qt::LeftButton);
        // The button is disabled at once after the click, while the request is out.
        QVERIFY(!child7<QPushButton>(w.get(), "btnQuery")->isEnabled());
        QTRY_VERIFY(child7<QPushButton>(w.get(), "btnQuery")->isEnabled());
        // Exactly one message is shown, and it is of the error kind.
        QCOMPARE(MessageBox::history().size(), 1);
        QCOMPARE(MessageBox::history().at(0).kind, MessageBox::Kind::Error);
        QCOMPARE(w->model()->rowCount(), 0);
    }
};

QTEST_MAIN(tst_frmInputCount)
#include "tst_frmInputCount.moc"
