// Presence in zones against the fake server: asked when the window is shown
// and again on "Справка"; each zone's row followed by its holders' rows (the
// zone row a group header of the report, across the grid), the last event
// as "yyyy-mm-dd hh:nn:ss", and the report's columns without a number column.
#include "Family7Fixture.h"
#include "platform/ResStrings.h"
#include "ui/reports/frmReportZones.h"

#include <QPushButton>
#include <QTableView>

class tst_frmReportZones : public QObject {
    Q_OBJECT
    Family7Fixture f;

private Q_SLOTS:
    void init() { f.setUp(); }
    void cleanup() { f.tearDown(); }

    // Zone 1 has two holders, and the second has no TIME. Zone 2 has no USERS key at all.
    void presence()
    {
        f.server->on(QStringLiteral("report_zone"),
                     {FakeServer::Reply::answer({
                         R"({"ID_ZONE":1,"ID_ZONE_NAME":"Офис","CONTROLLERS":[{"ID":7}],"USERS":[)"
                         R"({"ID":2,"MANDATORY_INFO":"ИП","CARD":1002,"DEPT_NAME":"Цех","TIME":"02.03.2026 08:10:00"},)"
                         R"({"ID":3,"MANDATORY_INFO":"МК","CARD":1003,"DEPT_NAME":""}]})",
                         R"({"ID_ZONE":2,"ID_ZONE_NAME":"Празна"})",
                     })});
        auto w = std::make_unique<TfrmReportZones>(nullptr);
        // Nothing is asked for while the window is only constructed; the first request comes when
        // it is shown.
        QCOMPARE(f.lastRequest(QStringLiteral("report_zone")), -1);
        w->show();
        QVERIFY(f.waitForRequest(QStringLiteral("report_zone")));
        QCOMPARE(f.exe(QStringLiteral("report_zone")), 113);
        // The presence query sends an empty object.
        QCOMPARE(f.qry(QStringLiteral("report_zone")), QStringLiteral("{}"));

        QAbstractItemModel* m = w->gridModel();
        // Four rows: zone 1, its two holders, and zone 2, which gets a row even without holders.
        // The first holder's time is rewritten from day.month.year to year-month-day order; the
        // second holder's time is blank.
        QTRY_COMPARE(m->rowCount(), 4);
        const char* const rows[][4] = {{"Офис", "", "", ""},
                                       {"ИП", "1002", "Цех", "2026-03-02 08:10:00"},
                                       {"МК", "1003", "", ""},
                                       {"Празна", "", "", ""}};
        const bool zone[] = {true, false, false, true};
        auto* grid = child7<QTableView>(w.get(), "Grid");
        for (int r = 0; r < 4; ++r) {
            for (int c = 0; c < 4; ++c)
                QCOMPARE(m->index(r, c).data().toString(), QString::fromUtf8(rows[r][c]));
            // Zone rows carry the group-header kind in column 0 and span all four grid columns;
            // holder rows span one.
            const auto kind = Report::RowKind(m->index(r, 0).data(Report::RowKindRole).toInt());
            QCOMPARE(kind, zone[r] ? Report::RowKind::GroupHeader : Report::RowKind::Detail);
            QCOMPARE(grid->columnSpan(r, 0), zone[r] ? 4 : 1);
        }

        const Report::Definition def = w->reportDefinition();
        // The report reads the grid's own model and has no period lines.
        QVERIFY(def.model == m);
        QCOMPARE(def.title, w->windowTitle());
        QVERIFY(def.periodLines.isEmpty());
        QCOMPARE(def.columns.size(), 4);
        for (int c = 0; c < 4; ++c)
            QCOMPARE(def.columns.at(c).source, c);
        QCOMPARE(def.columns.at(1).caption, ResStr(Rs::ZonesColCard));

        // Asking again leaves four rows, so the old rows are replaced rather than added to.
        QTest::mouseClick(child7<QPushButton>(w.get(), "btnQuery"), Qt::LeftButton);
        QTRY_COMPARE(f.requestsOf(QStringLiteral("report_zone")), 2);
        QTRY_COMPARE(m->rowCount(), 4);
    }
};

QTEST_MAIN(tst_frmReportZones)
#include "tst_frmReportZones.moc"
