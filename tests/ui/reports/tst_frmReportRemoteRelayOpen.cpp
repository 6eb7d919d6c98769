// Remote openings against the fake server: the request as sent, the
// operator of a deleted account, the output's own description or "Изход n",
// an unknown controller shown without controller and output, and the report.
#include "Family7Fixture.h"
#include "model/Controller.h"
#include "platform/ResStrings.h"
#include "ui/reports/frmReportRemoteRelayOpen.h"

#include <QDateEdit>
#include <QTableView>

class tst_frmReportRemoteRelayOpen : public QObject {
    Q_OBJECT
    Family7Fixture f;

private Q_SLOTS:
    void init() { f.setUp(); }
    void cleanup() { f.tearDown(); }

    // The static text helpers are checked without a window.
    void texts()
    {
        // "---" is shown as the unknown-operator text; any other user name passes through
        // unchanged.
        QCOMPARE(TfrmReportRemoteRelayOpen::OperatorText(QStringLiteral("---")), ResStr(Rs::RemoteUnknownOperator));
        QCOMPARE(TfrmReportRemoteRelayOpen::OperatorText(QStringLiteral("admin")), QStringLiteral("admin"));
        const TController* entrance = ControllerList().at(0);
        // The first listed controller has its own description for output 1. For output 2 the text
        // falls back to "Изход " plus the number. A null controller gives an empty string.
        QCOMPARE(TfrmReportRemoteRelayOpen::OutputText(entrance, 1), QStringLiteral("Бариера"));
        QCOMPARE(TfrmReportRemoteRelayOpen::OutputText(entrance, 2), QStringLiteral("Изход 2"));
        QCOMPARE(TfrmReportRemoteRelayOpen::OutputText(nullptr, 1), QString());
    }

    void queryAndRows()
    {
        // Three openings: a known controller with a described output; controller 8 with output 3
        // and the "---" user; and controller 99, which is not in the controller list.
        f.server->on(QStringLiteral("remote_relay_open"),
                     {FakeServer::Reply::answer({
                         R"({"ID":11,"USERNAME":"admin","DATE_TIME_":"02.03.2026 10:00:00","RELAY":1,"ID_CONTROLLER":7})",
                         R"({"ID":12,"USERNAME":"---","DATE_TIME_":"03.03.2026 07:00:00","RELAY":3,"ID_CONTROLLER":8})",
                         R"({"ID":13,"USERNAME":"op","DATE_TIME_":"04.03.2026 07:00:00","RELAY":2,"ID_CONTROLLER":99})",
                     })});
        auto w = std::make_unique<TfrmReportRemoteRelayOpen>(nullptr);
        w->show();
        // The start date is checked on the first day of a month before it is changed.
        QCOMPARE(child7<QDateEdit>(w.get(), "dtpFrom")->date().day(), 1);
        child7<QDateEdit>(w.get(), "dtpFrom")->setDate(QDate(2026, 3, 1));
        child7<QDateEdit>(w.get(), "dtpTo")->setDate(QDate(2026, 3, 31));
        // The window must be active for the Ctrl+Q key click to reach it.
        QVERIFY(QTest::qWaitForWindowActive(w.get()));
        QTest::keyClick(w.get(), Qt::Key_Q, Qt::ControlModifier);
        QVERIFY(f.waitForRequest(QStringLiteral("remote_relay_open")));
        QCOMPARE(f.exe(QStringLiteral("remote_relay_open")), 35);
        // The dates go out as day.month.year with two-digit day and month.
        QCOMPARE(f.qry(QStringLiteral("remote_relay_open")),
                 QStringLiteral(R"({"DATE_FROM":"01.03.2026","DATE_TO":"31.03.2026"})"));

        TReportTableModel* m = w->model();
        QTRY_COMPARE(m->rowCount(), 3);
        // Column 0 is the row number and column 5 the record ID. Row 2 shows the unknown-operator
        // text and controller 8's output 3 as "Изход 3". Row 3, with controller 99, has blank
        // controller and output.
        const char* const rows[][6] = {
            {"1", "admin", "02.03.2026 10:00:00", "Вход", "Бариера", "11"},
            {"2", "изтрит/неизвестен", "03.03.2026 07:00:00", "Паркинг", "Изход 3", "12"},
            {"3", "op", "04.03.2026 07:00:00", "", "", "13"},
        };
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 6; ++c)
                QCOMPARE(m->cell(r, c), QString::fromUtf8(rows[r][c]));
        // The ID stays in the model but is hidden in the grid.
        QVERIFY(child7<QTableView>(w.get(), "Grid")->isColumnHidden(TfrmReportRemoteRelayOpen::ColID));

        const Report::Definition def = w->reportDefinition();
        QCOMPARE(def.title, ResStr(Rs::RemoteTitle));
        QCOMPARE(def.periodLines, QStringList{Report::periodLine(QDate(2026, 3, 1), QDate(2026, 3, 31))});
        QCOMPARE(def.columns.size(), 5);
        // The report takes model columns 0 to 4 in order, so the sixth column, the ID, is not
        // printed.
        for (int c = 0; c < 5; ++c)
            QCOMPARE(def.columns.at(c).source, c);
        QCOMPARE(w->exportSettings().baseName, QStringLiteral("RemoteRelayOpen"));
    }
};

QTEST_MAIN(tst_frmReportRemoteRelayOpen)
#include "tst_frmReportRemoteRelayOpen.moc"
