// The temperature report against the fake server: readings shown with one
// decimal rounded from the hundredths the server sends (36.55 is "36.6°C"),
// the request as sent, the chart with one line per thermometer, the chart
// painted for the printed report, and a refused query that clears both.
#include "Family7Fixture.h"
#include "platform/ResStrings.h"
#include "ui/reports/frmReportTemperature.h"

#include <QChart>
#include <QComboBox>
#include <QDateEdit>
#include <QImage>
#include <QLineSeries>
#include <QPainter>
#include <QPushButton>

class tst_frmReportTemperature : public QObject {
    Q_OBJECT
    Family7Fixture f;

private Q_SLOTS:
    void init() { f.setUp(); }
    void cleanup() { f.tearDown(); }

    // Each input is hundredths divided by 100, as the server's values are. The expected text
    // rounds halves away from zero (36.55 to 36.6, -5.25 to -5.3), and -0.04 shows as 0.0 with no
    // minus sign.
    void temperatureText_data()
    {
        QTest::addColumn<double>("degrees");
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");
        QTest::newRow("36.55 rounds up") << 3655 / 100.0 << "36.6°C" << 36.6;
        QTest::newRow("36.54 rounds down") << 3654 / 100.0 << "36.5°C" << 36.5;
        QTest::newRow("0.05") << 5 / 100.0 << "0.1°C" << 0.1;
        QTest::newRow("zero") << 0.0 << "0.0°C" << 0.0;
        QTest::newRow("just below zero") << -4 / 100.0 << "0.0°C" << 0.0;
        QTest::newRow("-5.25") << -525 / 100.0 << "-5.3°C" << -5.3;
        QTest::newRow("100") << 100.0 << "100.0°C" << 100.0;
    }
    // The text and the numeric value are checked from the same input; QCOMPARE on doubles uses a
    // fuzzy comparison.
    void temperatureText()
    {
        QFETCH(double, degrees);
        QFETCH(QString, text);
        QFETCH(double, value);
        QCOMPARE(TfrmReportTemperature::TemperatureText(degrees), text);
        QCOMPARE(TfrmReportTemperature::TemperatureValue(degrees), value);
    }

    void queryGridAndChart()
    {
        // Two rules for the same request: the first query gets the three readings, and the query
        // at the end of the test gets error 5. 3655, -120 and 2010 in hundredths become 36.6, -1.2
        // and 20.1.
        f.server->on(QStringLiteral("temperature_list"),
                     {FakeServer::Reply::answer({
                          R"({"DATE_TIME_":"02.03.2026 08:00:00","TEMPERATURE":3655,"CONTROLLER":"Вход","ID_CONTROLLER":7})",
                          R"({"DATE_TIME_":"02.03.2026 08:00:00","TEMPERATURE":-120,"CONTROLLER":"Паркинг","ID_CONTROLLER":8})",
                          R"({"DATE_TIME_":"02.03.2026 08:30:00","TEMPERATURE":2010,"CONTROLLER":"Вход","ID_CONTROLLER":7})",
                      })},
                     true);
        f.server->on(QStringLiteral("temperature_list"), {FakeServer::Reply::error(5)});
        auto w = std::make_unique<TfrmReportTemperature>(nullptr);
        w->show();
        child7<QDateEdit>(w.get(), "dtpFrom")->setDate(QDate(2026, 3, 1));
        child7<QDateEdit>(w.get(), "dtpTo")->setDate(QDate(2026, 3, 15));
        auto* box = child7<QComboBox>(w.get(), "cbController");
        // Item 0 is the all-controllers entry. The controller items put the IP first and then the
        // description, so item 2 is controller 8.
        QCOMPARE(box->itemText(0), ResStr(Rs::FamAllControllers));
        QCOMPARE(box->itemText(2), QStringLiteral("10.0.0.8 Паркинг"));
        box->setCurrentIndex(2);
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        QTest::keyClick(w.get(), Qt::Key_Q, Qt::ControlModifier);
        QVERIFY(f.waitForRequest(QStringLiteral("temperature_list")));
        QCOMPARE(f.exe(QStringLiteral("temperature_list")), 70);
        // The chosen controller goes out as ID_CONTROLLER 8, together with both dates.
        QCOMPARE(f.qry(QStringLiteral("temperature_list")),
                 QStringLiteral(R"({"DATE_FROM":"01.03.2026","DATE_TO":"15.03.2026","ID_CONTROLLER":8})"));

        TReportTableModel* m = w->model();
        QTRY_COMPARE(m->rowCount(), 3);
        const QStringList first{QStringLiteral("1"), QStringLiteral("Вход"), QStringLiteral("02.03.2026 08:00:00"),
                                QStringLiteral("36.6°C")};
        for (int c = 0; c < 4; ++c)
            QCOMPARE(m->cell(0, c), first.at(c));
        QCOMPARE(m->cell(1, 3), QStringLiteral("-1.2°C"));
        QCOMPARE(m->cell(2, 0), QStringLiteral("3"));
        // Alongside the text, ValueRole gives the rounded number and the parsed date-time.
        QCOMPARE(m->index(0, 3).data(Report::ValueRole).toDouble(), 36.6);
        QCOMPARE(m->index(0, 2).data(Report::ValueRole).toDateTime(), QDateTime(QDate(2026, 3, 2), QTime(8, 0)));

        // One line per thermometer, in the order they first appear.
        QList<QAbstractSeries*> series = w->chart()->series();
        // "Вход" appears in rows 1 and 3, so its line has two points; "Паркинг" has one.
        QCOMPARE(series.size(), 2);
        auto* entrance = qobject_cast<QLineSeries*>(series.at(0));
        QVERIFY(entrance);
        QCOMPARE(entrance->name(), QStringLiteral("Вход"));
        QCOMPARE(entrance->count(), 2);
        QCOMPARE(entrance->at(1).y(), 20.1);
        QCOMPARE(qobject_cast<QLineSeries*>(series.at(1))->at(0).y(), -1.2);

        // The printed chart paints into the rectangle it is given.
        QImage page(600, 300, QImage::Format_ARGB32);
        page.fill(Qt::white);
        {
            QPainter p(&page);
            w->paintChart(p, QRectF(50, 20, 500, 260));
        }
        // More than 500 non-white pixels shows the chart was drawn. The pixel at (10, 10) lies
        // outside the rectangle and must stay white.
        int inked = 0;
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x)
                inked += page.pixel(x, y) != qRgb(255, 255, 255);
        QVERIFY(inked > 500);
        QCOMPARE(page.pixel(10, 10), qRgb(255, 255, 255));

        // The report title is the window title, and its fourth column prints model column 3, the
        // temperature.
        const Report::Definition def = w->reportDefinition();
        QCOMPARE(def.title, w->windowTitle());
        QCOMPARE(def.columns.size(), 4);
        QCOMPARE(def.columns.at(2).caption, ResStr(Rs::FamColDate));
        QCOMPARE(def.columns.at(3).source, 3);
        QVERIFY(def.periodLines.value(0).endsWith(QStringLiteral(": 10.0.0.8 Паркинг")));
        QCOMPARE(w->exportSettings().baseName, QStringLiteral("Temperature"));

        // A refused query leaves neither rows nor lines from before.
        MessageBox::setNextAnswer(true);
        QTest::mouseClick(child7<QPushButton>(w.get(), "btnQuery"), Qt::LeftButton);
        QTRY_COMPARE(MessageBox::history().size(), 1);
        QCOMPARE(m->rowCount(), 0);
        QCOMPARE(w->chart()->series().size(), 0);
        QVERIFY(child7<QPushButton>(w.get(), "btnQuery")->isEnabled());
    }
};

QTEST_MAIN(tst_frmReportTemperature)
#include "tst_frmReportTemperature.moc"
