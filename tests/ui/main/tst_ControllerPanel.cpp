// The main window's controller panel: the grid with its state and "events"
// columns and the events file, pushed controller changes, the temperature and
// digital-input panels, the input notice and the door-activity counts.
#include "app/DM.h"
#include "app/Globals.h"
#include "link/ClientThread.h"
#include "link/Dispatch.h"
#include "link/LinkStatus.h"
#include "model/Controller.h"
#include "model/ControllerDigitalInputs.h"
#include "model/MessageQueue.h"
#include "model/TemperatureController.h"
#include "model/UserList.h"
#include "platform/ResStrings.h"
#include "support/RecordingShell.h"
#include "ui/main/ControllerGridModel.h"
#include "ui/main/ControllerPanel.h"
#include "ui/main/DoorActivityChart.h"
#include "ui/main/LogPages.h"
#include "ui/main/frameControllerDigitalInputs.h"
#include "ui/main/frameInputNotice.h"
#include "ui/main/frameTemperatureMonitoring.h"
#include "ui/main/frmMain.h"
#include "ui/main/frmUserPicture.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTableView>
#include <QLabel>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#include <numeric>

using Col = TControllerGridModel::Column;

namespace {

QByteArray answerFrame(const QByteArray& uid, quint32 hndl, const QByteArray& body, int count)
{
    // Builds a frame: a JSON array whose first element is the header with UID, handle and COUNT,
    // followed by the body elements if there are any. For example uid "x", handle 3, body "{}" and
    // count 1 give [{"VER":"3.2.1","UID":"x","HNDL":3,"COUNT":1},{}]. COUNT is taken as given, not
    // counted from the body.
    return R"([{"VER":"3.2.1","UID":")" + uid + R"(","HNDL":)" + QByteArray::number(hndl) + R"(,"COUNT":)" +
           QByteArray::number(count) + "}" + (body.isEmpty() ? "" : "," + body) + "]";
}

QByteArray push(int source, int action, const QByteArray& elements)
{
    // Wraps a broadcast: handle 0, COUNT 1, a SOURCE/BROADCAST_ID element, then the caller's
    // elements. In these tests source 1 carries controller state and card reads, 3 carries
    // controller-list changes, 6 temperatures and 9 digital inputs. For source 3, action 1 adds, 2
    // edits and 3 removes.
    return answerFrame("uid_broadcast", 0,
                       R"({"SOURCE":)" + QByteArray::number(source) + R"(,"BROADCAST_ID":)" +
                           QByteArray::number(action) + "}," + elements,
                       1);
}

QByteArray controller(int id, const char* ip, const char* description, int online = 2)
{
    // Reader 1 and relays 1 and 2 get the same names for every controller; ONLINE defaults to 2,
    // which the grid shows as OK.
    return QStringLiteral(R"({"ID":%1,"IP":"%2","PORT":4370,"DESCRIPTION":"%3","ONLINE":%4,)"
                          R"("RFID_1_DESCRIPTION":"Вход","RELAY_1_DESCRIPTION":"Брава","RELAY_2_DESCRIPTION":"Вентилатор"})")
        .arg(id)
        .arg(QLatin1String(ip), QString::fromUtf8(description))
        .arg(online)
        .toUtf8();
}

QByteArray state(int id, int result)
{
    // A source-1 push for one controller, with RESULT as its new online state, an empty LOGS
    // element and an empty card list.
    return push(1, 2, R"({"ID":)" + QByteArray::number(id) + R"(,"IP":"x","PORT":1,"RESULT":)" +
                          QByteArray::number(result) + R"(},{"LOGS":"0"},[])");
}

QByteArray temperature(int id, const QByteArray& readings)
{
    return push(6, 2, R"({"ID":)" + QByteArray::number(id) + R"(,"IP":"x","PORT":1,"RESULT":2},)" + readings);
}

// Inputs of a controller: bits of the active inputs and of the changed ones.
QByteArray inputs(int id, int active, int changed)
{
    // Bit i of active and changed fills input i + 1. For example active 0b0110 gives VALUE 0, 1,
    // 1, 0. Only input 1 gets a name.
    QByteArray values;
    for (int i = 0; i < 4; ++i)
        values += (i ? "," : "") + QStringLiteral(R"({"VALUE":%1,"IS_MODIFIED":%2,"NAME":"%3"})")
                                       .arg((active >> i) & 1)
                                       .arg((changed >> i) & 1)
                                       .arg(i == 0 ? QStringLiteral("Врата") : QString())
                                       .toUtf8();
    return R"({"ID_CONTROLLER":)" + QByteArray::number(id) + R"(,"NAME":"Контролер )" + QByteArray::number(id) +
           R"(","IP":"10.0.0.)" + QByteArray::number(id) + R"(","VALUES":[)" + values + "]}";
}

void dispatch(const QByteArray& frame)
{
    // QVERIFY in a void helper returns only from the helper; the failure is still recorded against
    // the running test.
    QVERIFY(DispatchFrame(frame));
}

// Every pushed event applied.
void drain()
{
    // Waits until every pushed message has been taken off the queue, then processes pending events
    // once more.
    QTRY_COMPARE(MessageQueueList().size(), 0);
    QCoreApplication::processEvents();
}

QStringList column(const QAbstractItemModel* m, int col, int role = Qt::DisplayRole)
{
    // Reads one role of one column as strings; check states come out as "0" for Unchecked and "2"
    // for Checked.
    QStringList out;
    for (int r = 0; r < m->rowCount(); ++r)
        out << m->index(r, col).data(role).toString();
    return out;
}

int sum(const TDoorActivity::TCounts& c)
{
    return std::accumulate(c.begin(), c.end(), 0);
}

QStringList fileLines(const QString& name)
{
    QFile f(name);
    // An unreadable file gives a marker line, so a comparison with an expected list, even an empty
    // one, fails.
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return {QStringLiteral("<unreadable>")};
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

class tst_ControllerPanel : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TDM> m_dm;
    // Its sounds list collects the sounds played while it exists.
    std::unique_ptr<RecordingShell> m_shell;

    // Controllers 7, 8 and 9 (9 shares 7's address), then the users, so the
    // pushed events are taken.
    static void start(TfrmMain& w, const QByteArray& controllers = {})
    {
        // The default list has controller 9 sharing 7's address, so rows 0 and 2 have one address
        // between them.
        const QByteArray list = controllers.isEmpty() ? controller(7, "10.0.0.7", "Вход") + "," +
                                                            controller(8, "10.0.0.8", "Склад") + "," +
                                                            controller(9, "10.0.0.7", "Гараж")
                                                      : controllers;
        // COUNT stays 3 even when the caller passes another list.
        dispatch(answerFrame("controllerlist", w.handle(), list, 3));
        dispatch(answerFrame("userlist", w.handle(), R"({"ID":1,"FIRST_NAME":"Иван","CARD":555})", 1));
        // Pushed events are applied only once the queue check runs, so every test waits for it
        // here.
        QTRY_VERIFY(w.queueCheckRunning());
    }
    QString eventsFile() const { return DM->EventsFileName(); }

private slots:
    void initTestCase()
    {
        // Readers are reset before registering, so registrations from earlier test cases are
        // dropped.
        ResetReaders();
        RegisterRecordReaders();
    }
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_dm = std::make_unique<TDM>(m_dir->path());
        m_dm->LPath = m_dir->path() + "/";
        DM = m_dm.get();
        m_shell = std::make_unique<RecordingShell>();
        // Global lists and options outlive any window, so they are reset here to keep rows and
        // settings from carrying over into the next test.
        LinkStatus().reset();
        LinkStatus().setBroadcastsEnabled(true);
        MessageQueueList().clear();
        ResetUserLists();
        ControllerList().clear();
        DigitalInputList().clear();
        // No client thread: frames are fed straight to DispatchFrame.
        ClientThread = nullptr;
        // Notices and the picture window stay off unless a test turns them on.
        Options().ShowUserPicture = false;
        Options().ShowInputNotification = false;
        Options().InputNotificationInterval = 30;
    }
    void cleanup()
    {
        // Broadcasts are switched off before the lists are emptied.
        LinkStatus().setBroadcastsEnabled(false);
        MessageQueueList().clear();
        ResetUserLists();
        ControllerList().clear();
        DigitalInputList().clear();
        m_shell.reset();
        DM = nullptr;
        m_dm.reset();
        m_dir.reset();
    }

    // --- Grid ------------------------------------------------------------------------

    void gridShowsControllersAndFollowsTheirState()
    {
        TfrmMain w;
        TControllerGridModel* grid = w.controllerPanel()->gridModel();
        QAbstractItemModelTester tester(grid, QAbstractItemModelTester::FailureReportingMode::QtTest);
        start(w);
        QCOMPARE(grid->columnCount(), 12);
        QStringList headers;
        for (int c = 0; c < grid->columnCount(); ++c)
            headers << grid->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        QCOMPARE(headers, (QStringList{"№", "IP адрес", "Порт", "Описание", "RFID четец 1", "RFID четец 2",
                                       "RFID четец 3", "RFID четец 4", "ID_CONTROLLER", "Статус",
                                       "Controller Online", "Събития"}));
        QCOMPARE(column(grid, Col::colNo), (QStringList{"1", "2", "3"}));
        QCOMPARE(column(grid, Col::colID), (QStringList{"7", "8", "9"}));
        QCOMPARE(column(grid, Col::colReader1), (QStringList{"Вход", "Вход", "Вход"}));
        // With no events file, the events box starts checked.
        QCOMPARE(grid->index(0, Col::colEvents).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
        QVERIFY(grid->flags(grid->index(0, Col::colEvents)) & Qt::ItemIsUserCheckable);

        // 2 -> 0 -> 2: the word and the colour of every cell of the row.
        const QColor green = WinColor(0xC0DCC0), silver = WinColor(0xC0C0C0);
        // Row 1 is controller 8. Each step pushes its RESULT and checks the status word, the raw
        // value and the background of three cells spread over the row, so a colour set on one cell
        // only fails.
        const struct {
            int result;
            const char* word;
            QColor colour;
        } steps[] = {{2, "OK", green}, {0, "няма връзка", silver}, {1, "грешни параметри", WinColor(0x0000FF)},
                     {2, "OK", green}};
        for (const auto& s : steps) {
            dispatch(state(8, s.result));
            drain();
            QCOMPARE(grid->index(1, Col::colStatus).data().toString(), QString::fromUtf8(s.word));
            QCOMPARE(grid->index(1, Col::colOnline).data().toString(), QString::number(s.result));
            for (int c : {int(Col::colNo), int(Col::colStatus), int(Col::colEvents)})
                QCOMPARE(grid->index(1, c).data(Qt::BackgroundRole).value<QColor>(), s.colour);
        }
        QCOMPARE(WinColor(0x0000FF), QColor(Qt::red));
        QCOMPARE(grid->index(0, Col::colStatus).data().toString(), QString("OK")); // the other rows untouched
        // Returns false here both for controller 8, already at 2 after the last step, and for ID
        // 99, which has no row.
        QVERIFY(!w.controllerPanel()->UpdateControllerOnline(8, 2));
        QVERIFY(!w.controllerPanel()->UpdateControllerOnline(99, 0));
    }

    void eventsFileRoundTrip()
    {
        {
            QFile f(eventsFile());
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("10.0.0.99\n10.0.0.7\n");
        }
        TfrmMain w;
        TControllerGridModel* grid = w.controllerPanel()->gridModel();
        start(w);
        // An unknown address changes nothing; of two rows with one address only the first goes off.
        QCOMPARE(column(grid, Col::colEvents, Qt::CheckStateRole),
                 (QStringList{QString::number(Qt::Unchecked), QString::number(Qt::Checked),
                              QString::number(Qt::Checked)}));
        QVERIFY(!w.controllerPanel()->IsEventVisible("10.0.0.7"));
        QVERIFY(w.controllerPanel()->IsEventVisible("10.0.0.8"));
        // An address with no row counts as visible even though the file lists it.
        QVERIFY(w.controllerPanel()->IsEventVisible("10.0.0.99"));

        // Both rows of the address are written, and the address of another installation is kept.
        QVERIFY(grid->setData(grid->index(2, Col::colEvents), Qt::Unchecked, Qt::CheckStateRole));
        QCOMPARE(fileLines(eventsFile()), (QStringList{"10.0.0.7", "10.0.0.7", "10.0.0.99"}));
        // ... and both come back off.
        start(w);
        QCOMPARE(grid->index(2, Col::colEvents).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
        // Checking both rows again removes every line for the address and leaves only the foreign
        // one.
        QVERIFY(grid->setData(grid->index(0, Col::colEvents), Qt::Checked, Qt::CheckStateRole));
        QVERIFY(grid->setData(grid->index(2, Col::colEvents), Qt::Checked, Qt::CheckStateRole));
        QCOMPARE(fileLines(eventsFile()), (QStringList{"10.0.0.99"}));
    }

    void eventsFileProblemsLoseNothing()
    {
        // Missing: made empty at load.
        {
            TfrmMain w;
            start(w);
            // Loading the list creates the missing file, empty.
            QVERIFY(QFile::exists(eventsFile()));
            QCOMPARE(fileLines(eventsFile()), QStringList());
        }
        // Unreadable (here a folder in its place): logged, never written over.
        QVERIFY(QFile::remove(eventsFile()));
        // A folder at the file's path makes the file impossible to read or write.
        QVERIFY(QDir().mkpath(eventsFile()));
        TfrmMain w;
        start(w);
        TControllerGridModel* grid = w.controllerPanel()->gridModel();
        // The box still turns off in memory even though the file cannot be written.
        QVERIFY(grid->setData(grid->index(1, Col::colEvents), Qt::Unchecked, Qt::CheckStateRole));
        QVERIFY(!w.controllerPanel()->IsEventVisible("10.0.0.8"));
        QVERIFY(QFileInfo(eventsFile()).isDir());
        QCOMPARE(w.logPage(3)->size(), 2); // not read, not written
    }

    void pushedChangesPatchTheirRows()
    {
        TfrmMain w;
        TControllerGridModel* grid = w.controllerPanel()->gridModel();
        QAbstractItemModelTester tester(grid, QAbstractItemModelTester::FailureReportingMode::QtTest);
        start(w);
        // Row 1 (controller 8) is unchecked before it is edited, to show the box follows the
        // record.
        QVERIFY(grid->setData(grid->index(1, Col::colEvents), Qt::Unchecked, Qt::CheckStateRole));
        // Controller 9 is set to no connection, so its row has a state of its own to keep.
        dispatch(state(9, 0));
        drain();

        // Adds 10, edits 8 to a new address and to offline, removes 7, and edits 55, which is
        // unknown and therefore appended as a new row.
        dispatch(push(3, 1, R"({},)" + controller(10, "10.0.0.10", "Нов", 2)));
        dispatch(push(3, 2, R"({},)" + controller(8, "10.0.0.18", "Склад 2", 0)));
        dispatch(push(3, 3, R"({},{"ID":7})"));
        dispatch(push(3, 2, R"({},)" + controller(55, "10.0.0.55", "Непознат")));
        drain();
        // Row numbers are renumbered from 1 after the removal.
        QCOMPARE(column(grid, Col::colID), (QStringList{"8", "9", "10", "55"}));
        QCOMPARE(column(grid, Col::colNo), (QStringList{"1", "2", "3", "4"}));
        QCOMPARE(column(grid, Col::colIP), (QStringList{"10.0.0.18", "10.0.0.7", "10.0.0.10", "10.0.0.55"}));
        // Edited and added rows show the state their records carry; the others keep theirs.
        QCOMPARE(column(grid, Col::colStatus), (QStringList{"няма връзка", "няма връзка", "OK", "OK"}));
        QCOMPARE(column(grid, Col::colOnline), (QStringList{"0", "0", "2", "2"}));
        // The edited row keeps its box, and the file follows its new address.
        QCOMPARE(grid->index(0, Col::colEvents).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
        QCOMPARE(fileLines(eventsFile()), (QStringList{"10.0.0.18"}));
        QCOMPARE(w.controllerPanel()->controllerIdsInGridOrder(), (QList<quint32>{8, 9, 10, 55}));
        // The global controller list ends in the same order as the grid.
        QList<quint32> listed;
        for (const auto& c : ControllerList())
            listed << c->ID();
        QCOMPARE(listed, w.controllerPanel()->controllerIdsInGridOrder());
    }

    // --- Temperatures ---------------------------------------------------------------------

    void thermometerTexts_data()
    {
        QTest::addColumn<bool>("ok");
        QTest::addColumn<double>("degrees");
        QTest::addColumn<int>("relay");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<QString>("state");
        const QColor navy(Qt::darkBlue), red(Qt::red);
        // Halves round away from zero (21.55 to 21.6, -5.25 to -5.3); a value that rounds to zero
        // loses its minus sign; an invalid reading shows dashes whatever the relay value.
        QTest::newRow("rounded up") << true << 21.55 << 2 << "21.6°C" << navy << "вкл.";
        QTest::newRow("half from hundredths") << true << 20.45 << 0 << "20.5°C" << navy << "изкл.";
        QTest::newRow("below zero") << true << -5.25 << 0 << "-5.3°C" << navy << "изкл.";
        QTest::newRow("no minus zero") << true << -0.04 << 0 << "0.0°C" << navy << "изкл.";
        QTest::newRow("invalid") << false << 21.55 << 3 << "-°C" << red << "-";
    }
    void thermometerTexts()
    {
        QFETCH(bool, ok);
        QFETCH(double, degrees);
        QFETCH(int, relay);
        // Relay narrowed to quint8, the type ThermometerText takes.
        const TThermometerText t = ThermometerText(ok, degrees, quint8(relay));
        QTEST(t.temperature, "text");
        QTEST(t.colour, "colour");
        QTEST(t.relayState, "state");
    }

    void temperatureFramesFollowTheirControllers()
    {
        TfrmMain w;
        TControllerPanel* panel = w.controllerPanel();
        start(w);
        w.show();
        panel->showTemperaturePanel();
        const QByteArray reading =
            R"({"TEMPERATURE_1_OK":1,"TEMPERATURE_1_TEMPERATURE":2155,"TEMPERATURE_1_RELAY":2,"TEMPERATURE_2_OK":2,"TEMPERATURE_2_RELAY":1})";
        // Controller 7 is sent twice and 8 reports neither thermometer, yet one frame results: no
        // duplicate for 7 and none for 8.
        dispatch(temperature(7, reading));
        dispatch(temperature(8, R"({"TEMPERATURE_1_OK":0,"TEMPERATURE_2_OK":0})")); // no thermometer
        dispatch(temperature(7, reading));
        drain();
        QCOMPARE(panel->temperatureFrames().size(), 1);
        TframeTemperatureMonitoring* f = panel->temperatureFrames().first();
        QVERIFY(f->objectName().startsWith("fr7_"));
        QCOMPARE(f->title(), QString("Вход (10.0.0.7)"));
        QCOMPARE(f->temperatureLabel(1)->text(), QString("21.6°C"));
        QCOMPARE(f->relayState(1), QString("вкл."));
        // Thermometer 1's RELAY value 2 picks the name of relay 2.
        QCOMPARE(f->outputName(1), QString("Вентилатор")); // output 2
        QCOMPARE(f->temperatureLabel(2)->text(), QString("-°C"));
        QVERIFY(f->temperatureLabel(2)->styleSheet().contains("#ff0000"));
        QCOMPARE(f->relayState(2), QString("-"));
        // Thermometer 2's RELAY is 1, so it names relay 1.
        QCOMPARE(f->outputName(2), QString("Брава"));

        // A removed controller takes its frame and its readings with it; added
        // again, it gets a new frame.
        dispatch(push(3, 3, R"({},{"ID":7})"));
        drain();
        QTRY_COMPARE(panel->temperatureFrames().size(), 0);
        // The stored readings go too, not only the frame.
        QCOMPARE(TemperatureControllerList().size(), 0);
        dispatch(push(3, 1, R"({},)" + controller(7, "10.0.0.7", "Вход")));
        drain();
        dispatch(temperature(7, reading));
        drain();
        QCOMPARE(panel->temperatureFrames().size(), 1);
    }

    // --- Digital inputs -------------------------------------------------------------------

    void inputEventsAndTheListBuildTheFrames()
    {
        TfrmMain w;
        TControllerPanel* panel = w.controllerPanel();
        start(w);
        // Hidden: the events build nothing.
        dispatch(push(9, 2, inputs(7, 1, 1) + ",{}"));
        drain();
        QCOMPARE(panel->inputFrames().size(), 0);

        w.show();
        panel->showDigitalInputPanel();
        // Controller 7 arrives before 8, so 8's newer frame ends up on top.
        dispatch(push(9, 2, inputs(7, 1, 1) + ",{}"));
        dispatch(push(9, 2, inputs(8, 0b0110, 0b0100) + ",{}"));
        drain();
        QCOMPARE(panel->inputFrames().size(), 2);
        QCOMPARE(panel->inputFrames().at(0)->objectName(), QString("frCDI8")); // the newest on top
        QCOMPARE(panel->inputFrames().at(1)->objectName(), QString("frCDI7"));
        const TframeControllerDigitalInputs* f8 = panel->inputFrame(8);
        QCOMPARE(f8->caption(), QString("Контролер 8"));
        QCOMPARE((QStringList{f8->valueText(1), f8->valueText(2), f8->valueText(3), f8->valueText(4)}),
                 (QStringList{"No", "Yes", "Yes", "No"}));

        // The list answer: 8 updated, 9 added below, 7 dropped.
        dispatch(answerFrame("digital_inputs_list", w.handle(), inputs(8, 0, 0) + "," + inputs(9, 8, 0), 2));
        QTRY_VERIFY(!panel->inputFrame(7));
        QCOMPARE(panel->inputFrames().size(), 2);
        // Controller 8 keeps the same frame object; only its values change.
        QCOMPARE(panel->inputFrames().at(0), f8);
        QCOMPARE(f8->valueText(2), QString("No"));
        QCOMPARE(panel->inputFrames().at(1)->controllerId(), 9);

        // A removed controller's frame goes with it.
        dispatch(push(3, 3, R"({},{"ID":8})"));
        drain();
        QVERIFY(!panel->inputFrame(8));
    }

    void inputNoticeOnlyForAnInputThatWentActive()
    {
        // Notices on, with a count-down of 5.
        Options().ShowInputNotification = true;
        Options().InputNotificationInterval = 5;
        TfrmMain w;
        start(w);
        dispatch(push(9, 2, inputs(7, 0, 1) + ",{}")); // went off: no notice
        drain();
        QVERIFY(!w.userPicture());
        QVERIFY(m_shell->sounds.isEmpty());

        dispatch(push(9, 2, inputs(7, 1, 1) + ",{}"));
        dispatch(push(9, 2, inputs(8, 2, 2) + ",{}"));
        dispatch(push(9, 2, inputs(7, 0b11, 0b10) + ",{}")); // the same controller: its notice again
        drain();
        // The picture window appears once an input has turned active.
        QVERIFY(w.userPicture());
        const auto& frames = w.userPicture()->frames();
        QCOMPARE(frames.size(), 2);
        auto* n7 = qobject_cast<TframeInputNotice*>(frames.at(0));
        QVERIFY(n7);
        QCOMPARE(n7->fNotification, nDigitalInput);
        QCOMPARE(n7->controllerName(), QString("Контролер 7"));
        // Input 3 has VALUE 0 and shows as the dash.
        QCOMPARE((QStringList{n7->valueText(1), n7->valueText(2), n7->valueText(3)}),
                 (QStringList{"Активен", "Активен", "-"}));
        QCOMPARE(n7->fCounter, 4u); // the interval, counted down once
        QCOMPARE(m_shell->sounds.first(), QString("MAILBEEP"));
        QVERIFY(w.controllerPanel()->noticeSoundPlaying());

        // The sound stops when a notice's count-down ends, and when the window closes.
        n7->fCounter = 1;
        n7->tmrCloseTimer();
        QTRY_COMPARE(w.userPicture()->frames().size(), 1);
        QVERIFY(!w.controllerPanel()->noticeSoundPlaying());
        // A new active input starts the sound again.
        dispatch(push(9, 2, inputs(7, 1, 1) + ",{}"));
        drain();
        QVERIFY(w.controllerPanel()->noticeSoundPlaying());
        w.userPicture()->close();
        QTRY_VERIFY(!w.userPicture());
        QVERIFY(!w.controllerPanel()->noticeSoundPlaying());
    }

    // --- Door activity ---------------------------------------------------------------------

    void doorActivityCountsTheLastHour()
    {
        TDoorActivity a;
        // 1'700'000'000'000 divided by 60000 and multiplied back drops the part past the whole
        // minute.
        const qint64 t0 = 1'700'000'000'000 / 60000 * 60000; // the start of a minute
        a.add(7, t0);
        a.add(7, t0 + 59'999);
        a.add(8, t0 + 60'000);
        a.add(7, t0 + 60 * 60'000); // an hour later: the same bucket, a new minute
        const qint64 now = t0 + 60 * 60'000 + 1;
        // ID 0 counts every controller; front() is the oldest minute of the hour and back() the
        // current one.
        TDoorActivity::TCounts all = a.counts(0, now);
        QCOMPARE(all.back(), 1);
        QCOMPARE(all.front(), 1); // controller 8's minute, 59 minutes ago
        QCOMPARE(sum(all), 2); // the first minute has left the hour
        QCOMPARE(a.counts(7, now).back(), 1);
        QCOMPARE(sum(a.counts(8, now)), 1);
        // An unknown ID gives a default TCounts.
        QCOMPARE(a.counts(99, now), TDoorActivity::TCounts{});
        // Long silence: nothing left.
        QCOMPARE(sum(a.counts(0, now + 3 * 3600'000)), 0);
    }

    void doorActivityFollowsCardReadsAndTheSelection()
    {
        TfrmMain w;
        TControllerPanel* panel = w.controllerPanel();
        start(w);
        TDoorActivityChart* chart = panel->activityChart();
        const qint64 t = 1'700'000'000'000;
        // The chart's time is fixed so both reads land in its current minute.
        chart->now = [t] { return t; };
        // A read with a known user on controller 7 and one with no user (ID 0) on controller 8;
        // the chart counts both.
        dispatch(push(1, 2, R"({"ID":7,"IP":"x","PORT":1,"RESULT":2},{"LOGS":"0"},[{"ID":1,"CARD":555,"CARDSTATE":1,"USER":"Иван","RFID_READER":1}])"));
        dispatch(push(1, 2, R"({"ID":8,"IP":"x","PORT":1,"RESULT":2},{"LOGS":"0"},[{"ID":0,"CARD":999,"CARDSTATE":16,"RFID_READER":1}])"));
        drain();
        chart->redraw();
        // With no row chosen yet, the chart shows both reads: 2.
        QCOMPARE(chart->drawn().back(), 2);
        // Row 1 of the KC view is controller 8, so the chart narrows to its single read.
        w.findChild<QTableView*>("KC")->selectRow(1);
        QCOMPARE(chart->shownController(), 8u);
        QCOMPARE(chart->drawn().back(), 1);
        quint32 id = 0;
        QVERIFY(panel->selectedController(id));
        QCOMPARE(id, 8u);
    }
};

QTEST_MAIN(tst_ControllerPanel)
#include "tst_ControllerPanel.moc"
