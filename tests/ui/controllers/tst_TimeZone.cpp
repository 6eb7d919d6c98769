// The time-zone window against the fake server: the zone read, edited and
// saved with its exact keys; what it refuses to save (a zone it has not read,
// a zone number that is not one); moving through the sixteen zones.
#include "app/DM.h"
#include "app/Globals.h"
#include "link/ClientThread.h"
#include "link/Dispatch.h"
#include "platform/Dialogs.h"
#include "platform/ResStrings.h"
#include "support/FakeClock.h"
#include "support/FakeServer.h"
#include "ui/controllers/frmTimeZone.h"
#include "wire/JsonValue.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimeEdit>
#include <QtTest>
#include <memory>

namespace {

// One cell of the day table: day 1 to 7 and interval 1 to 8. Start and stop are "HH:mm:ss" text.
struct Interval {
    int day, interval; // 1-based
    const char* start;
    const char* stop;
    bool active = true;
};

// A "timezone_get" answer: the zone object and its day table. Intervals not
// listed are inactive and carry odd times, which the window must not keep.
QList<QByteArray> zoneAnswer(int num, bool active, int relay, const QList<Interval>& intervals = {})
{
    // The validity dates and times are fixed so tests can check that a save sends them back
    // unchanged.
    const QByteArray header = QStringLiteral(R"({"TZ_NUM":%1,"TZ_ACTIVE":%2,"TZ_RELAYOPEN":%3,)"
                                             R"("TZ_STARTDATE":"01.02.2024","TZ_STARTTIME":"06:15:00",)"
                                             R"("TZ_STOPDATE":"30.11.2025","TZ_STOPTIME":"20:45:00"})")
                                  .arg(num)
                                  .arg(active ? 1 : 0)
                                  .arg(relay)
                                  .toUtf8();
    // DAYS holds 7 arrays of 8 interval objects; day d sits at index d-1.
    QByteArray days = R"({"DAYS":[)";
    for (int d = 1; d <= 7; ++d) {
        days += d > 1 ? ",[" : "[";
        for (int i = 1; i <= 8; ++i) {
            // Unlisted cells are inactive with 11:11:00 to 12:12:00. A save is expected to send
            // them as 00:00:00 to 23:59:59 instead.
            QByteArray entry = R"({"TZ_IACTIVE":0,"TZ_ISTART":"11:11:00","TZ_ISTOP":"12:12:00"})";
            // Each listed cell replaces the default, and a later duplicate overrides an earlier
            // one.
            for (const Interval& iv : intervals)
                if (iv.day == d && iv.interval == i)
                    entry = QStringLiteral(R"({"TZ_IACTIVE":%1,"TZ_ISTART":"%2","TZ_ISTOP":"%3"})")
                                .arg(iv.active ? 1 : 0)
                                .arg(QLatin1String(iv.start), QLatin1String(iv.stop))
                                .toUtf8();
            days += (i > 1 ? "," : "") + entry;
        }
        days += "]";
    }
    days += "]}";
    // The zone and its table go back as two records of one answer.
    return {header, days};
}

} // namespace

// Each slot builds a fresh temp directory, fake server, data module and client thread, and
// cleanup() nulls the DM and ClientThread globals as it frees them.
class tst_TimeZone : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<FakeServer> m_server;
    std::unique_ptr<TDM> m_dm;

    template <class T>
    static T* child(QWidget* w, const QString& name)
    {
        T* c = w->findChild<T*>(name);
        if (!c)
            qWarning("no child %s", qPrintable(name));
        return c;
    }
    QJsonObject query(int i) const
    {
        return QJsonDocument::fromJson(m_server->requestObject(i).value("QRY").toString().toUtf8()).object();
    }
    // Returns the indices of this UID's requests in arrival order; tests use [0] and [1] as the
    // first and second send.
    QList<int> requestsOf(const QString& uid) const
    {
        QList<int> out;
        for (int i = 0; i < m_server->requestCount(); ++i)
            if (m_server->requestUid(i) == uid)
                out << i;
        return out;
    }
    // The zone numbers of the fetches sent so far.
    QList<int> fetchedZones() const
    {
        QList<int> out;
        for (int i : requestsOf("timezone_get"))
            out << query(i).value("TZ").toInt();
        return out;
    }
    // Key order is read through JsonDocument, whose keys are indexed in document order.
    // QJsonObject sorts its keys, so it cannot check order.
    static QStringList keysInOrder(const QByteArray& qry)
    {
        const JsonDocument doc = JsonDocument::parse(qry);
        QStringList keys;
        for (qsizetype k = 0; k < doc.root().size(); ++k)
            keys << doc.root().keyTextAt(k);
        return keys;
    }
    static void pressEnter(QWidget* w) { QTest::keyClick(w, Qt::Key_Return); }
    static void typeZone(TfrmTimeZone& w, const QString& text)
    {
        auto* e = child<QLineEdit>(&w, "eZone");
        // Focus is set first so the typed keys and Return go to the zone box.
        e->setFocus();
        e->clear();
        QTest::keyClicks(e, text);
        pressEnter(e);
    }
    // Opens the window on zone and waits until the zone is shown.
    void openLoaded(TfrmTimeZone& w)
    {
        // Showing the window sends the first fetch; the loop then waits until the answer is
        // applied.
        w.show();
        QTRY_VERIFY(!w.isLoading());
    }

private Q_SLOTS:
    void initTestCase()
    {
        RegisterRecordReaders();
        // The static delay is set to zero once, so fetches go out without waiting in every test.
        TfrmTimeZone::fetchDelayMs = 0;
    }

    void init()
    {
        MessageBox::clearHistory();
        m_dir = std::make_unique<QTemporaryDir>();
        m_server = std::make_unique<FakeServer>();
        m_dm = std::make_unique<TDM>(m_dir->path());
        DM = m_dm.get();
        // A 35-character string of '1' is used as the access level of a fully entitled operator.
        DM->LoggedUser.AccessLevel = QString(35, QLatin1Char('1'));
        ClientThread = new TClientThread(m_server->address(), m_server->port());
    }
    void cleanup()
    {
        delete ClientThread;
        ClientThread = nullptr;
        DM = nullptr;
        m_dm.reset();
        m_server.reset();
        m_dir.reset();
    }

    // A zone read, one interval added, saved: the request carries the zone
    // as shown, every key in its place, the untouched relay and validity as
    // read, and inactive intervals as a whole day whatever the server sent.
    void editedZoneIsSavedExactly()
    {
        // Day 1 interval 1 and day 7 interval 8 are active.
        m_server->on("timezone_get", {FakeServer::Reply::answer(zoneAnswer(3, true, 3, {{1, 1, "07:30:00", "18:00:00"},
                                                                                        {7, 8, "22:00:00", "23:30:00"}}))});
        m_server->on("timezone_set", {FakeServer::Reply::answer({})});
        // The window is opened for controller 42 on zone 3, as the fetch below confirms.
        TfrmTimeZone w(nullptr, 42, 3);
        openLoaded(w);
        QCOMPARE(fetchedZones(), QList<int>{3});
        QCOMPARE(query(requestsOf("timezone_get")[0]).value("ID_CONTROLLER").toInt(), 42);
        auto* save = child<QPushButton>(&w, "btnSave");
        // Save is disabled and the status panel hidden once the zone is loaded and unedited.
        QVERIFY(!save->isEnabled());
        QVERIFY(!child<QLabel>(&w, "pnlStatus")->isVisible());
        QVERIFY(child<QCheckBox>(&w, "cbActive")->isChecked());
        QCOMPARE(child<QTimeEdit>(&w, "teStart1_1")->time(), QTime(7, 30));
        // An inactive interval's time edits are disabled; cell names are day then interval.
        QVERIFY(!child<QTimeEdit>(&w, "teStart1_2")->isEnabled());

        // Tuesday, interval 2: 12:00 to 13:00.
        child<QCheckBox>(&w, "cbInterval2_2")->setChecked(true);
        // Checking an interval enables its times and marks the zone edited.
        QVERIFY(child<QTimeEdit>(&w, "teStart2_2")->isEnabled());
        child<QTimeEdit>(&w, "teStart2_2")->setTime(QTime(12, 0));
        child<QTimeEdit>(&w, "teStop2_2")->setTime(QTime(13, 0));
        QVERIFY(save->isEnabled());
        save->click();
        // Save is disabled as soon as the set is sent.
        QVERIFY(!save->isEnabled());
        // Two requests are expected, the fetch and the set, so the set sits at an index above 0.
        QVERIFY(m_server->waitForRequests(2));
        const int at = requestsOf("timezone_set").value(0, -1);
        QVERIFY(at > 0);
        QCOMPARE(m_server->requestObject(at).value("EXE").toInt(), 161);
        const QByteArray qry = m_server->requestObject(at).value("QRY").toString().toUtf8();
        // The key order is checked on the raw QRY text.
        QCOMPARE(keysInOrder(qry), QStringList({"ID_CONTROLLER", "TZ_NUM", "TZ_ACTIVE", "TZ_RELAYOPEN", "TZ_STARTDATE",
                                                "TZ_STARTTIME", "TZ_STOPDATE", "TZ_STOPTIME", "DAYS"}));
        const QJsonObject q = query(at);
        QCOMPARE(q.value("ID_CONTROLLER").toInt(), 42);
        QCOMPARE(q.value("TZ_NUM").toInt(), 3);
        QCOMPARE(q.value("TZ_ACTIVE").toInt(), 1);
        QCOMPARE(q.value("TZ_RELAYOPEN").toInt(), 3);
        QCOMPARE(q.value("TZ_STARTDATE").toString(), QString("01.02.2024"));
        QCOMPARE(q.value("TZ_STARTTIME").toString(), QString("06:15:00"));
        QCOMPARE(q.value("TZ_STOPDATE").toString(), QString("30.11.2025"));
        QCOMPARE(q.value("TZ_STOPTIME").toString(), QString("20:45:00"));
        const QJsonArray days = q.value("DAYS").toArray();
        QCOMPARE(days.size(), 7);
        int active = 0;
        for (int d = 0; d < 7; ++d) {
            const QJsonArray intervals = days[d].toArray();
            QCOMPARE(intervals.size(), 8);
            for (int i = 0; i < 8; ++i) {
                const QJsonObject iv = intervals[i].toObject();
                // QJsonObject lists keys sorted, so this checks which keys are present, not their
                // order.
                QCOMPARE(iv.keys(), QStringList({"TZ_IACTIVE", "TZ_ISTART", "TZ_ISTOP"}));
                if (iv.value("TZ_IACTIVE").toInt() == 1) {
                    ++active;
                    continue;
                }
                // Inactive cells go out as a whole day, whatever times the server sent.
                QCOMPARE(iv.value("TZ_ISTART").toString(), QString("00:00:00"));
                QCOMPARE(iv.value("TZ_ISTOP").toString(), QString("23:59:59"));
            }
        }
        // The three active cells are the two from the answer plus the one added.
        QCOMPARE(active, 3);
        const auto interval = [&](int d, int i) { return days[d - 1].toArray()[i - 1].toObject(); };
        QCOMPARE(interval(1, 1).value("TZ_ISTART").toString(), QString("07:30:00"));
        QCOMPARE(interval(1, 1).value("TZ_ISTOP").toString(), QString("18:00:00"));
        QCOMPARE(interval(2, 2).value("TZ_IACTIVE").toInt(), 1);
        QCOMPARE(interval(2, 2).value("TZ_ISTART").toString(), QString("12:00:00"));
        QCOMPARE(interval(2, 2).value("TZ_ISTOP").toString(), QString("13:00:00"));
        QCOMPARE(interval(7, 8).value("TZ_ISTOP").toString(), QString("23:30:00"));
        // The answer frees the navigation again.
        QTRY_VERIFY(child<QPushButton>(&w, "btnNext")->isEnabled());
        QVERIFY(MessageBox::history().isEmpty());
    }

    // An inactive zone still sends its whole table, relay "none" as 255 and
    // the validity of the current month; a refused save can be sent again.
    void inactiveZoneAndRefusedSave()
    {
        // Zone 16 is inactive with relay 0, and day 3 interval 4 is active.
        m_server->on("timezone_get", {FakeServer::Reply::answer(zoneAnswer(16, false, 0, {{3, 4, "08:00:00", "09:00:00"}}))});
        // The first set fails once with error 5; every later set succeeds.
        m_server->on("timezone_set", {FakeServer::Reply::error(5)}, true);
        m_server->on("timezone_set", {FakeServer::Reply::answer({})});
        TfrmTimeZone w(nullptr, 7, 16);
        openLoaded(w);
        auto* activeBox = child<QCheckBox>(&w, "cbActive");
        QVERIFY(!activeBox->isChecked());
        // Checking and unchecking the box counts as an edit while leaving the zone inactive.
        activeBox->setChecked(true);
        activeBox->setChecked(false);
        auto* save = child<QPushButton>(&w, "btnSave");
        save->click();
        QTRY_COMPARE(MessageBox::history().size(), 1);
        QCOMPARE(MessageBox::history().last().text, ResStr(Rs::InvalidOperation));
        // After the refusal, save is enabled again for another send.
        QVERIFY(save->isEnabled());
        save->click();
        QTRY_COMPARE(requestsOf("timezone_set").size(), 2);
        const QJsonObject q = query(requestsOf("timezone_set")[1]);
        QCOMPARE(q.value("TZ_NUM").toInt(), 16);
        QCOMPARE(q.value("TZ_ACTIVE").toInt(), 0);
        QCOMPARE(q.value("TZ_RELAYOPEN").toInt(), 255);
        // The validity expected is the current month: for June, 01.06 00:00:00 to 30.06 23:59:00.
        // The dates the server sent are not used here.
        const QDate today = QDate::currentDate();
        const QDate first(today.year(), today.month(), 1);
        QCOMPARE(q.value("TZ_STARTDATE").toString(), first.toString("dd.MM.yyyy"));
        QCOMPARE(q.value("TZ_STARTTIME").toString(), QString("00:00:00"));
        QCOMPARE(q.value("TZ_STOPDATE").toString(), first.addMonths(1).addDays(-1).toString("dd.MM.yyyy"));
        QCOMPARE(q.value("TZ_STOPTIME").toString(), QString("23:59:00"));
        const QJsonArray days = q.value("DAYS").toArray();
        QCOMPARE(days.size(), 7);
        for (const QJsonValue d : days)
            QCOMPARE(d.toArray().size(), 8);
        // Day 3 interval 4 keeps its times at index [2][3].
        QCOMPARE(days[2].toArray()[3].toObject().value("TZ_ISTART").toString(), QString("08:00:00"));
    }

    // Text in the zone box that is not a zone number fetches nothing, and a
    // later save still writes the zone shown under its own number.
    void zoneBoxRefusesWhatIsNotAZone_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("letters") << "abc";
        QTest::newRow("empty") << "";
        QTest::newRow("zero") << "0";
        QTest::newRow("seventeen") << "17";
        QTest::newRow("number and letters") << "3a";
    }
    void zoneBoxRefusesWhatIsNotAZone()
    {
        QFETCH(QString, typed);
        m_server->on("timezone_get", {FakeServer::Reply::answer(zoneAnswer(5, true, 2, {{1, 1, "09:00:00", "10:00:00"}}))});
        m_server->on("timezone_set", {FakeServer::Reply::answer({})});
        TfrmTimeZone w(nullptr, 4, 5);
        openLoaded(w);
        // The edit made before typing must still reach the later save as 11:00:00.
        child<QTimeEdit>(&w, "teStop1_1")->setTime(QTime(11, 0));
        typeZone(w, typed);
        // Each refused entry shows TimeZoneNumberRange once, puts 5 back in the box and leaves the
        // zone loaded.
        QCOMPARE(MessageBox::history().size(), 1);
        QCOMPARE(MessageBox::history().last().text, ResStr(Rs::TimeZoneNumberRange));
        QCOMPARE(child<QLineEdit>(&w, "eZone")->text(), QString("5"));
        QCOMPARE(w.currentZone(), 5);
        QVERIFY(!w.isLoading());

        child<QPushButton>(&w, "btnSave")->click();
        QTRY_COMPARE(requestsOf("timezone_set").size(), 1);
        // No second fetch is expected; the save writes zone 5 with the relay as read.
        QCOMPARE(fetchedZones(), QList<int>{5});
        const QJsonObject q = query(requestsOf("timezone_set")[0]);
        QCOMPARE(q.value("TZ_NUM").toInt(), 5);
        QCOMPARE(q.value("TZ_RELAYOPEN").toInt(), 2);
        const QJsonObject first = q.value("DAYS").toArray()[0].toArray()[0].toObject();
        QCOMPARE(first.value("TZ_ISTART").toString(), QString("09:00:00"));
        QCOMPARE(first.value("TZ_ISTOP").toString(), QString("11:00:00"));
    }

    // A number typed and confirmed fetches that zone.
    void zoneBoxFetchesTheZoneTyped()
    {
        // Zone 5 answers the first fetch only; later fetches get zone 12.
        m_server->on("timezone_get", {FakeServer::Reply::answer(zoneAnswer(5, true, 0))}, true);
        m_server->on("timezone_get", {FakeServer::Reply::answer(zoneAnswer(12, true, 0))});
        TfrmTimeZone w(nullptr, 4, 5);
        openLoaded(w);
        // Spaces around the number are accepted.
        typeZone(w, " 12 ");
        QTRY_COMPARE(fetchedZones(), QList<int>({5, 12}));
        QTRY_VERIFY(!w.isLoading());
        QCOMPARE(w.currentZone(), 12);
        QCOMPARE(child<QGroupBox>(&w, "gbZone")->title(), ResStr(Rs::TimeZoneCaption).arg(12));
    }

    // From the moment the operator leaves a zone until the next one is read,
    // nothing can be saved: not the zone still on screen under the new
    // number, not while the server is silent, not after a time-out.
    void nothingSavedWhileLoading()
    {
        FakeClock clock;
        // Only zone 1 is registered, once, so the fetch of zone 2 is never answered.
        m_server->on("timezone_get", {FakeServer::Reply::answer(zoneAnswer(1, true, 0, {{1, 1, "08:00:00", "16:00:00"}}))},
                     true);
        // Zone 2 is never answered.
        TfrmTimeZone w(nullptr, 9, 1);
        openLoaded(w);
        auto* save = child<QPushButton>(&w, "btnSave");
        child<QTimeEdit>(&w, "teStop1_1")->setTime(QTime(17, 0));
        QVERIFY(save->isEnabled());

        MessageBox::setNextAnswer(true); // leave the changes
        child<QPushButton>(&w, "btnNext")->click();
        // Leaving with unsaved changes asks first. The zone number changes to 2 before any answer
        // arrives.
        QCOMPARE(MessageBox::history().last().text, ResStr(Rs::TimeZoneChangeAsk));
        QCOMPARE(w.currentZone(), 2);
        QVERIFY(w.isLoading());
        QVERIFY(!save->isEnabled());
        QTRY_COMPARE(fetchedZones(), QList<int>({1, 2}));
        QVERIFY(child<QLabel>(&w, "pnlStatus")->isVisible());
        // The status panel names the zone being fetched, and navigation is blocked meanwhile.
        QCOMPARE(child<QLabel>(&w, "pnlStatus")->text(), ResStr(Rs::TimeZoneFetching).arg(2));
        QVERIFY(!child<QPushButton>(&w, "btnNext")->isEnabled());

        // Edits made meanwhile do not enable saving.
        child<QCheckBox>(&w, "cbActive")->setChecked(true);
        child<QTimeEdit>(&w, "teStop1_1")->setTime(QTime(18, 0));
        QVERIFY(!save->isEnabled());
        save->click();

        // The clock is moved past ServerTimeout, and the check is run by hand so the time-out
        // fires at once.
        clock.advance(quint32(Options().ServerTimeout) + 1);
        ClientThread->tmrCheckTimer();
        // The second box is the time-out, after the change question.
        QTRY_COMPARE(MessageBox::history().size(), 2);
        QCOMPARE(MessageBox::history().last().text, ResStr(Rs::CommandTimeout));
        QVERIFY(child<QLabel>(&w, "pnlStatus")->isVisible());
        // After the time-out, navigation is free again but save stays off, since zone 2 was never
        // read.
        QVERIFY(child<QPushButton>(&w, "btnNext")->isEnabled());
        QVERIFY(!save->isEnabled());
        save->click();
        // The pause gives a stray set time to arrive before the check.
        QTest::qWait(20);
        QVERIFY(requestsOf("timezone_set").isEmpty());
    }

    // An answer that names another zone than the one asked for is not shown.
    void answerOfAnotherZoneIsNotShown()
    {
        m_server->on("timezone_get", {FakeServer::Reply::answer(zoneAnswer(4, true, 0, {{1, 1, "01:00:00", "02:00:00"}}))});
        // The window asks for zone 6 but the server answers zone 4.
        TfrmTimeZone w(nullptr, 9, 6);
        w.show();
        // The test waits until the fetch is out and no reply is pending.
        QTRY_VERIFY(!w.waiting() && !requestsOf("timezone_get").isEmpty());
        // The wrong zone is neither shown nor made savable, and the window stays loading.
        QVERIFY(w.isLoading());
        QVERIFY(!child<QCheckBox>(&w, "cbActive")->isChecked());
        QVERIFY(!child<QPushButton>(&w, "btnSave")->isEnabled());
    }

    // ">" on 16 goes to 1 and "<" on 1 to 16; a refused question keeps the zone.
    void navigationWraps_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("next");
        QTest::newRow("16 >") << 16 << "btnNext" << 1;
        QTest::newRow("1 <") << 1 << "btnPrev" << 16;
        QTest::newRow("7 >") << 7 << "btnNext" << 8;
    }
    void navigationWraps()
    {
        QFETCH(int, start);
        QFETCH(QString, button);
        QFETCH(int, next);
        m_server->on("timezone_get", {FakeServer::Reply::answer(zoneAnswer(start, true, 0))}, true);
        m_server->on("timezone_get", {FakeServer::Reply::answer(zoneAnswer(next, false, 0))});
        TfrmTimeZone w(nullptr, 2, start);
        openLoaded(w);
        // Unchecking active makes an edit, so moving away asks first.
        child<QCheckBox>(&w, "cbActive")->setChecked(false);
        MessageBox::setNextAnswer(false);
        child<QPushButton>(&w, button)->click();
        // Refusing the question keeps the zone and its edit.
        QCOMPARE(w.currentZone(), start);
        QVERIFY(child<QPushButton>(&w, "btnSave")->isEnabled());

        MessageBox::setNextAnswer(true);
        child<QPushButton>(&w, button)->click();
        // The box shows the next zone at once, before its fetch is answered.
        QCOMPARE(child<QLineEdit>(&w, "eZone")->text(), QString::number(next));
        QTRY_VERIFY(!w.isLoading());
        QCOMPARE(fetchedZones(), QList<int>({start, next}));
    }

    // Opened from a "преглед" link by an operator who may not manage time
    // zones: the zone is shown, nothing can be saved.
    void viewWithoutRightIsReadOnly()
    {
        // The access level "1" alone is expected to make the window read-only.
        DM->LoggedUser.AccessLevel = QStringLiteral("1");
        m_server->on("timezone_get", {FakeServer::Reply::answer(zoneAnswer(2, true, 0, {{1, 1, "08:00:00", "16:00:00"}}))});
        QWidget owner;
        // Held in a QPointer so the test can see the window deleted once it is closed.
        QPointer<TfrmTimeZone> w = TfrmTimeZone::openForView(&owner, 5, 2);
        QVERIFY(w->isReadOnly());
        QTRY_VERIFY(!w->isLoading());
        QCOMPARE(fetchedZones(), QList<int>{2});
        QVERIFY(!child<QPushButton>(w, "btnSave")->isVisible());
        QVERIFY(child<QTimeEdit>(w, "teStart1_1")->isReadOnly());
        QVERIFY(!child<QCheckBox>(w, "cbActive")->isEnabled());
        QVERIFY(!child<QCheckBox>(w, "cbInterval1_1")->isEnabled());
        w->close();
        // Closing deletes the window, which clears the QPointer.
        QTRY_VERIFY(w.isNull());

        // With full rights, the same view opener gives an editable window.
        DM->LoggedUser.AccessLevel = QString(35, QLatin1Char('1'));
        QPointer<TfrmTimeZone> editable = TfrmTimeZone::openForView(&owner, 5, 2);
        QVERIFY(!editable->isReadOnly());
        editable->close();
    }
};

QTEST_MAIN(tst_TimeZone)
#include "tst_TimeZone.moc"
