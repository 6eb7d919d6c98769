// The card-use window against the fake server, and with it what every report
// window of the family shares: the busy notice and the query action while a
// query runs, a time-out, the placement and the open-after-export choice kept
// in the window's configuration section, Escape closing the window.
#include "app/DM.h"
#include "app/Globals.h"
#include "link/ClientThread.h"
#include "link/Dispatch.h"
#include "platform/Dialogs.h"
#include "support/FakeClock.h"
#include "support/FakeServer.h"
#include "ui/reports/frmCardUseTimes.h"

#include <QAction>
#include <QDateEdit>
#include <QJsonObject>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

// Returns nullptr after a qWarning naming the child when no descendant has that object name.
template <class T>
T* child(QWidget* w, const char* name)
{
    T* c = w->findChild<T*>(QLatin1String(name));
    if (!c)
        qWarning("no child %s", name);
    return c;
}

} // namespace

// Same fixture pattern as the card-tracking tests, without a user list; each test function gets
// its own server, directory and TDM.
class tst_frmCardUseTimes : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<FakeServer> m_server;
    std::unique_ptr<TDM> m_dm;

    // Counts recorded requests under that uid, each match adding 1.
    int requestsOf(const QString& uid) const
    {
        int n = 0;
        for (int i = 0; i < m_server->requestCount(); ++i)
            n += m_server->requestUid(i) == uid;
        return n;
    }

private Q_SLOTS:
    void initTestCase() { RegisterRecordReaders(); }

    void init()
    {
        MessageBox::clearHistory();
        m_dir = std::make_unique<QTemporaryDir>();
        m_server = std::make_unique<FakeServer>();
        // The second row has an empty SUR_NAME; both rows carry COUNT, shown as the third column.
        m_server->on(QStringLiteral("card_use_times"),
                     {FakeServer::Reply::answer(
                         {R"({"ID":5,"FIRST_NAME":"Иван","SUR_NAME":"Петров","LAST_NAME":"Колев","MANDATORY_INFO":"ivan","COUNT":42})",
                          R"({"ID":6,"FIRST_NAME":"Мария","SUR_NAME":"","LAST_NAME":"Илиева","MANDATORY_INFO":"maria","COUNT":7})"})});
        m_dm = std::make_unique<TDM>(m_dir->path());
        DM = m_dm.get();
        DM->LoggedUser.ID = 3;
        DM->LoggedUser.AccessLevel = QString(35, QLatin1Char('1'));
        ClientThread = new TClientThread(m_server->address(), m_server->port());
        DM->UpdateLinkStamp();
    }
    // The client thread goes before the fake server, and the global DM is nulled before its TDM is
    // destroyed.
    void cleanup()
    {
        delete ClientThread;
        ClientThread = nullptr;
        DM = nullptr;
        m_dm.reset();
        m_server.reset();
        m_dir.reset();
    }

    void requestAndRows()
    {
        TfrmCardUseTimes w(nullptr);
        w.show();
        // The current month by default.
        const QDate today = QDate::currentDate();
        // The default period runs from the first of the current month to today.
        QCOMPARE(child<QDateEdit>(&w, "dtpFrom")->date(), QDate(today.year(), today.month(), 1));
        QCOMPARE(child<QDateEdit>(&w, "dtpTo")->date(), today);
        child<QDateEdit>(&w, "dtpFrom")->setDate(QDate(2026, 2, 1));
        child<QDateEdit>(&w, "dtpTo")->setDate(QDate(2026, 2, 28));
        QTest::mouseClick(child<QPushButton>(&w, "btnQuery"), Qt::LeftButton);
        QVERIFY(ProgressNotice::isOpen());
        QCOMPARE(ProgressNotice::text(), QStringLiteral("Инициализиране..."));
        // While the query runs the notice is open and the query action disabled; both are restored
        // once the two rows are in.
        QVERIFY(!w.queryAction()->isEnabled());
        QVERIFY(QTest::qWaitFor([&] { return w.model()->rowCount() == 2; }));
        QVERIFY(!ProgressNotice::isOpen());
        QVERIFY(w.queryAction()->isEnabled());
        // Index 0 is this query's request, since the server is new for each test.
        QCOMPARE(m_server->requestObject(0).value("QRY").toString(),
                 QStringLiteral(R"({"DATE_FROM":"01.02.2026","DATE_TO":"28.02.2026"})"));
        // Cells hold the running number, the name built as first, sur and last name with
        // MANDATORY_INFO in parentheses, and the count as text; values keep the count as a number,
        // 7 for row 1.
        QCOMPARE(w.model()->row(0).cells, (QStringList{"1", "Иван Петров Колев (ivan)", "42"}));
        QCOMPARE(w.model()->row(1).values.value(2).toInt(), 7);
        const Report::Definition def = w.reportDefinition();
        QCOMPARE(def.title, QStringLiteral("Използване на карти"));
        QCOMPARE(def.periodLines, QStringList{QStringLiteral("За период 01.02.2026 - 28.02.2026")});
        QCOMPARE(def.columns.at(1).caption, QStringLiteral("Служител"));
        QCOMPARE(w.exportSettings().baseName, QStringLiteral("CardUseTimes"));
    }

    // No answer in time: the notice closes, the failure is shown, the action works again.
    void timeout()
    {
        // Created before the window; the empty reply list makes the server record the request
        // without answering.
        FakeClock clock;
        m_server->on(QStringLiteral("card_use_times"), {});
        TfrmCardUseTimes w(nullptr);
        w.show();
        w.acQueryExecute();
        QVERIFY(QTest::qWaitFor([&] { return requestsOf(QStringLiteral("card_use_times")) == 1; }));
        // Moving the fake clock 100 ms past ServerTimeout makes the wait expire; QTRY_VERIFY then
        // polls until the query stops.
        clock.advance(Options().ServerTimeout + 100);
        QTRY_VERIFY(!w.queryRunning());
        QVERIFY(!ProgressNotice::isOpen());
        QCOMPARE(MessageBox::history().size(), 1);
        QCOMPARE(MessageBox::history().first().kind, MessageBox::Kind::Error);
        QVERIFY(child<QPushButton>(&w, "btnQuery")->isEnabled());
    }

    // Placement from and to the section, the open-after-export choice written
    // at once, Escape closes.
    void windowState()
    {
        // A new configuration in the temporary directory gives the defaults, 589 by 473.
        DM->ReadOptions(); // the defaults of a new configuration
        QCOMPARE(DM->option_CardUseTimes.FormWidth, 589);
        // Set before the window is built so the action starts unchecked.
        DM->option_CardUseTimes.OpenAfterExport = 0;
        {
            TfrmCardUseTimes w(nullptr);
            QCOMPARE(w.size(), QSize(589, 473));
            QVERIFY(!w.openAfterExportAction()->isChecked());
            QCOMPARE(w.openAfterExportAction()->text(), QStringLiteral("Отваряне на файл след експорт"));
            QCOMPARE(w.previewAction()->text(), QStringLiteral("Преглед на рапорт"));
            // Checking the action writes 1 straight away, not on close.
            w.openAfterExportAction()->setChecked(true);
            QCOMPARE(DM->option_CardUseTimes.OpenAfterExport, 1);
            // The new size is stored when the window is destroyed at the end of this block.
            w.resize(640, 500);
        }
        QCOMPARE(DM->option_CardUseTimes.FormWidth, 640);
        QCOMPARE(DM->option_CardUseTimes.FormHeight, 500);

        // Heap window deleted on close; the QPointer turns null when that happens, so the Escape
        // key's closing is seen through guard.
        auto* w = new TfrmCardUseTimes(nullptr);
        w->setAttribute(Qt::WA_DeleteOnClose);
        QPointer<TfrmCardUseTimes> guard(w);
        QCOMPARE(w->size(), QSize(640, 500));
        w->show();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        QTest::keyClick(w, Qt::Key_Escape);
        QTRY_VERIFY(guard.isNull());
    }
};

QTEST_MAIN(tst_frmCardUseTimes)
#include "tst_frmCardUseTimes.moc"
