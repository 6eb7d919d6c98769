// Scheduled relay outputs, remote opening and the workstation register,
// driven with real clicks against the fake server; the requests are checked
// as the server received them.
#include "app/DM.h"
#include "app/Globals.h"
#include "link/ClientThread.h"
#include "link/Dispatch.h"
#include "link/LinkStatus.h"
#include "model/Controller.h"
#include "model/ScheduleOutput.h"
#include "model/Store.h"
#include "platform/Dialogs.h"
#include "platform/ResStrings.h"
#include "support/FakeClock.h"
#include "support/FakeServer.h"
#include "ui/common/InputBox.h"
#include "ui/controllers/frmOpenRemote.h"
#include "ui/controllers/frmScheduleEnabledOutput.h"
#include "ui/controllers/frmWorkstations.h"
#include "wire/JsonValue.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeEdit>
#include <memory>

namespace {

// Parsed into ControllerList by init(). Controller 7 gives captions for relays 1 and 4 and empty
// ones for relays 2 and 3, which the opening window is expected to show as "O2" and "O3".
// Controllers 8 and 9 carry no relay captions at all.
const QByteArray kControllers[] = {
    R"({"ID":7,"IP":"10.0.0.7","DESCRIPTION":"Вход","RELAY_1_DESCRIPTION":"Брава","RELAY_2_DESCRIPTION":"",)"
    R"("RELAY_3_DESCRIPTION":"","RELAY_4_DESCRIPTION":"Бариера"})",
    R"({"ID":8,"IP":"10.0.0.8","DESCRIPTION":"Склад"})",
    R"({"ID":9,"IP":"10.0.0.9","DESCRIPTION":"Гараж"})",
};

// The signed-in operator (ID 3) may open relays 1 and 4 of controller 7, none
// of 8 and relay 2 of 9.
const QByteArray kOperator =
    R"({"ID":3,"USERNAME":"op","ACCESS_LEVEL":"1","CONTROLLERS":[)"
    R"({"ID":7,"ALLOW_OPEN_RELAY_1":1,"ALLOW_OPEN_RELAY_2":0,"ALLOW_OPEN_RELAY_3":0,"ALLOW_OPEN_RELAY_4":1},)"
    R"({"ID":8,"ALLOW_OPEN_RELAY_1":0,"ALLOW_OPEN_RELAY_2":0,"ALLOW_OPEN_RELAY_3":0,"ALLOW_OPEN_RELAY_4":0},)"
    R"({"ID":9,"ALLOW_OPEN_RELAY_2":1}]})";

const QByteArray kSchedule5 =
    R"({"ID":5,"ID_CONTROLLER":8,"DESCRIPTION":"Склад сутрин","RELAY_1":1,"RELAY_2":0,"RELAY_3":0,"RELAY_4":0,)"
    R"("MONDAY":1,"TUESDAY":1,"WEDNESDAY":1,"THURSDAY":1,"FRIDAY":1,"SATURDAY":0,"SUNDAY":0,)"
    R"("STARTTIME":"07:00:00","ENDTIME":"09:30:00"})";

// These are two registered workstations, IDs 11 and 12, whose names and IPs the clash tests reuse.
// Each list answer puts a {"CMD":0} object ahead of them, and the grid still shows only these two
// rows.
const QByteArray kWorkstations[] = {
    R"({"ID":11,"DESCRIPTION":"Рецепция","NAME":"RECEPTION-PC","IP":"192.168.1.20"})",
    R"({"ID":12,"DESCRIPTION":"Човешки ресурси","NAME":"HR-PC","IP":"192.168.1.21"})",
};

// Finds a named descendant of type T. A wrong name or type only logs a warning and returns null,
// so the log names the missing widget before the use that follows fails.
template <class T>
T* child(QWidget* w, const QString& name)
{
    // findChild searches recursively, so widgets inside group boxes and tiles are found by object
    // name alone.
    T* c = w->findChild<T*>(name);
    if (!c)
        qWarning("no child %s", qPrintable(name));
    return c;
}

// Collects the message-box texts recorded since the last MessageBox::clearHistory(), in the order
// they were shown. init() clears the history, so each test sees only its own boxes.
QStringList shownTexts()
{
    QStringList out;
    for (const MessageBox::Shown& s : MessageBox::history())
        out << s.text;
    return out;
}

} // namespace

// The DM and ClientThread globals point into per-test objects, so init() rebuilds all of them for
// every slot and cleanup() must null the globals as it frees what they point to.
class tst_Outputs : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Records every request in arrival order. Tests read requests back by index, so counts taken
    // before an action separate its requests from earlier ones.
    std::unique_ptr<FakeServer> m_server;
    // Owns the TDM that the DM global points to. cleanup() nulls DM before this is reset, so the
    // global never points at freed memory.
    std::unique_ptr<TDM> m_dm;

    // The QRY of request i, as text and parsed.
    QString qryText(int i) const { return m_server->requestObject(i).value("QRY").toString(); }
    // The key order of the parsed object is lost. Tests that care about order therefore compare
    // qryText() instead.
    QJsonObject query(int i) const { return QJsonDocument::fromJson(qryText(i).toUtf8()).object(); }
    // Index of the last request with this UID, -1 when none.
    int lastRequest(const QString& uid) const
    {
        // The scan runs from the newest request down, so the latest of repeated UIDs wins, such as
        // the list reread after each save.
        for (int i = m_server->requestCount() - 1; i >= 0; --i)
            if (m_server->requestUid(i) == uid)
                return i;
        // Callers pass the result straight to requestObject(), so a -1 here only happens when the
        // preceding waitForRequest already failed.
        return -1;
    }
    // Waits, up to qWaitFor's default timeout, until at least count requests with this UID have
    // arrived. For example, count 2 for schedule_output_list means the first read plus one reread.
    bool waitForRequest(const QString& uid, int count = 1)
    {
        // The count is redone on every poll because requests keep arriving while the event loop
        // runs inside qWaitFor.
        return QTest::qWaitFor([&] {
            int n = 0;
            for (int i = 0; i < m_server->requestCount(); ++i)
                n += m_server->requestUid(i) == uid;
            return n >= count;
        });
    }

private Q_SLOTS:
    // The record readers are registered once, before any slot runs, and are kept for the whole
    // run.
    void initTestCase() { RegisterRecordReaders(); }

    // The order matters here. DM must be set before the client thread is created and before
    // UpdateLinkStamp() runs on it, and ControllerList is global, so it is refilled from
    // kControllers each time.
    void init()
    {
        // Both dialog histories are global and outlive a test, so queued answers and recorded
        // texts from a previous slot are dropped here.
        MessageBox::clearHistory();
        InputBox::clearHistory();
        m_dir = std::make_unique<QTemporaryDir>();
        m_server = std::make_unique<FakeServer>();
        m_dm = std::make_unique<TDM>(m_dir->path());
        DM = m_dm.get();
        // ID 3 matches kOperator, and the tests expect it back as ADMIN and ID_USER in the
        // requests.
        DM->LoggedUser.ID = 3;
        // A 35-character string of '1' is used as the access level of a fully entitled operator.
        DM->LoggedUser.AccessLevel = QString(35, QLatin1Char('1'));
        ClientThread = new TClientThread(m_server->address(), m_server->port());
        DM->UpdateLinkStamp();
        ControllerList().clear();
        for (const QByteArray& c : kControllers)
            ControllerList().append(std::make_unique<TController>(JsonDocument::parse(c).root()));
    }
    // The client thread is deleted while the fake server still exists. Broadcasts are switched off
    // because controllerGoesOffline turns them on and the setting is global.
    void cleanup()
    {
        delete ClientThread;
        ClientThread = nullptr;
        DM = nullptr;
        m_dm.reset();
        m_server.reset();
        m_dir.reset();
        ControllerList().clear();
        LinkStatus().setBroadcastsEnabled(false);
    }

    // --- Remote opening -----------------------------------------------------------------

    void remoteOpening()
    {
        // A reply registered without the third argument answers every request with that UID, as
        // the repeated list reads in refillKeepsUnsavedSchedule rely on.
        m_server->on("software_user_rights", {FakeServer::Reply::answer({kOperator})});
        m_server->on("cardoperation", {FakeServer::Reply::answer({})});
        TfrmOpenRemote w;
        w.show();
        // The comparison is retried until the rights answer is applied. Only two frames appear
        // because controller 8 allows no relay. query(0) is that rights request, the first one
        // sent.
        QTRY_COMPARE(w.frames().size(), 2);
        QCOMPARE(query(0).value("ID_USER").toInteger(), 3);

        // Controller 8 (nothing allowed) is left out; tiles alternate white and pale yellow.
        TframeRemoteOpenRelay* f7 = w.frames()[0];
        TframeRemoteOpenRelay* f9 = w.frames()[1];
        QCOMPARE(f7->frameID_Controller, 7);
        QCOMPARE(f9->frameID_Controller, 9);
        QCOMPARE(f7->group()->title(), QString("Вход (10.0.0.7)"));
        QCOMPARE(f7->color(), QColor(Qt::white));
        QCOMPARE(f9->color(), QColor(255, 255, 183));
        // A relay with an empty or missing caption is labelled "O" followed by its number.
        const QStringList captions{f7->button(1)->text(), f7->button(2)->text(), f7->button(3)->text(),
                                   f7->button(4)->text()};
        QCOMPARE(captions, QStringList({"Брава", "O2", "O3", "Бариера"}));
        // Each button follows its ALLOW_OPEN_RELAY flag. Controller 9 has no flag for relay 1, and
        // that button is expected to be disabled.
        const QList<bool> enabled{f7->button(1)->isEnabled(), f7->button(2)->isEnabled(),
                                  f7->button(3)->isEnabled(), f7->button(4)->isEnabled(),
                                  f9->button(1)->isEnabled(), f9->button(2)->isEnabled()};
        QCOMPARE(enabled, QList<bool>({true, false, false, true, false, true}));

        // Relay 4 of controller 7, in the operator's name, exactly as the server receives it.
        const int before = m_server->requestCount();
        QTest::mouseClick(f7->button(4), Qt::LeftButton);
        QVERIFY(m_server->waitForRequests(before + 1));
        // requestObject(before) is the envelope: UID, EXE, ADMIN and HNDL sit beside the QRY text.
        const QJsonObject req = m_server->requestObject(before);
        QCOMPARE(req.value("UID").toString(), QString("cardoperation"));
        QCOMPARE(req.value("EXE").toInteger(), 23);
        QCOMPARE(req.value("ADMIN").toInteger(), 3);
        // HNDL must equal the handle of the window that sent the command.
        QCOMPARE(req.value("HNDL").toInteger(), qint64(w.handle()));
        // The whole QRY is compared as text, so the key order ID_CONTROLLER, RELAY, ADMIN is part
        // of what the server receives.
        QCOMPARE(qryText(before), QString(R"({"ID_CONTROLLER":7,"RELAY":4,"ADMIN":3})"));
        QTRY_VERIFY(shownTexts().contains(ResStr(Rs::RelayOpenDone)));
    }

    // The server answers the open with error 5. The window must show InvalidOperation rather than
    // the success text, and must leave the button usable for another try.
    void remoteOpeningRefused()
    {
        m_server->on("software_user_rights", {FakeServer::Reply::answer({kOperator})});
        m_server->on("cardoperation", {FakeServer::Reply::error(5)});
        TfrmOpenRemote w;
        w.show();
        QTRY_COMPARE(w.frames().size(), 2);
        // frames()[1] is controller 9, and its relay 2 is the one it allows.
        QTest::mouseClick(w.frames()[1]->button(2), Qt::LeftButton);
        QTRY_VERIFY(shownTexts().contains(ResStr(Rs::InvalidOperation)));
        QVERIFY(!shownTexts().contains(ResStr(Rs::RelayOpenDone)));
        QVERIFY(w.frames()[1]->button(2)->isEnabled());
    }

    // With one operator and show-all, the tiles are expected to cover all three controllers. With
    // no operator record, or with two, no tiles are expected even with show-all on.
    void showAllAndOperatorCount_data()
    {
        QTest::addColumn<QList<QByteArray>>("operators");
        QTest::addColumn<bool>("showAll");
        QTest::addColumn<int>("frames");
        QTest::newRow("one operator, all") << QList<QByteArray>{kOperator} << true << 3;
        QTest::newRow("no operator") << QList<QByteArray>{} << true << 0;
        QTest::newRow("two operators") << QList<QByteArray>{kOperator, kOperator} << true << 0;
    }
    void showAllAndOperatorCount()
    {
        QFETCH(QList<QByteArray>, operators);
        QFETCH(bool, showAll);
        QFETCH(int, frames);
        m_server->on("software_user_rights", {FakeServer::Reply::answer(operators)});
        TfrmOpenRemote w;
        w.show();
        // The test waits for the rights answer to be handled, so the click lands after the window
        // has left its waiting state.
        QVERIFY(m_server->waitForRequests(1));
        QTRY_VERIFY(!w.waiting());
        // The box starts unchecked, so this click turns show-all on, which every row expects.
        QTest::mouseClick(child<QCheckBox>(&w, "cbShowAll"), Qt::LeftButton);
        QCOMPARE(DM->Options.OpenRemoteShowAll, showAll);
        QCOMPARE(w.frames().size(), frames);
        // Written at once.
        QFile config(DM->ConfigFileName());
        // The setting must reach the config file right after the click, while the window is still
        // open.
        QVERIFY(config.open(QIODevice::ReadOnly));
        QVERIFY(config.readAll().contains("ShowAll=1"));
        if (frames == 3) {
            // Listed, but nothing on controller 8 can be opened.
            TframeRemoteOpenRelay* f8 = w.frames()[1];
            QCOMPARE(f8->frameID_Controller, 8);
            for (int n = 1; n <= 4; ++n)
                QVERIFY(!f8->button(n)->isEnabled());
        }
    }

    // This test enables broadcasts so the status frames the fake server pushes reach the link
    // status. RESULT 0 for controller 9 is expected to disable and redden its tile, and RESULT 2
    // to restore it.
    void controllerGoesOffline()
    {
        LinkStatus().setBroadcastsEnabled(true);
        m_server->on("software_user_rights", {FakeServer::Reply::answer({kOperator})});
        TfrmOpenRemote w;
        w.show();
        QTRY_COMPARE(w.frames().size(), 2);
        TframeRemoteOpenRelay* f9 = w.frames()[1];
        // Builds an unsolicited status frame for controller 9, carrying the given RESULT, and
        // pushes it to the client.
        auto push = [&](int result) {
            m_server->send(FakeServer::broadcastFrame(
                {QStringLiteral(R"({"ID":9,"IP":"10.0.0.9","PORT":1234,"RESULT":%1})").arg(result).toUtf8(),
                 R"({"LOGS":0})"},
                1, 2));
        };
        push(0);
        QTRY_VERIFY(!f9->isEnabled());
        QCOMPARE(f9->color(), QColor(Qt::red));
        // The check passes whether the button is disabled itself or only through its disabled
        // tile.
        QVERIFY(!f9->button(2)->isEnabled() || !f9->button(2)->isEnabledTo(&w));
        // Only the tile of the reported controller reacts; controller 7 stays usable.
        QVERIFY(w.frames()[0]->isEnabled());
        push(2);
        QTRY_VERIFY(f9->isEnabled());
        // On recovery, the tile goes back to the colour of its position rather than to white.
        QCOMPARE(f9->color(), QColor(255, 255, 183));
        QVERIFY(f9->button(2)->isEnabled());
    }

    // --- Scheduled outputs ---------------------------------------------------------------

    void scheduleAddEditDelete()
    {
        // Passing true makes this reply answer only the first list read. The second registration
        // below then serves every later read, which now includes schedule 6.
        m_server->on("schedule_output_list", {FakeServer::Reply::answer({kSchedule5})}, true);
        m_server->on("schedule_output_add", {FakeServer::Reply::answer({R"({"ID":6})"})});
        // This is how the server holds the schedule after the add, matching what the test types
        // and ticks below.
        const QByteArray stored6 =
            R"({"ID":6,"ID_CONTROLLER":7,"DESCRIPTION":"Нощ","RELAY_1":0,"RELAY_2":1,"RELAY_3":0,"RELAY_4":0,)"
            R"("MONDAY":0,"TUESDAY":0,"WEDNESDAY":0,"THURSDAY":0,"FRIDAY":0,"SATURDAY":1,"SUNDAY":1,)"
            R"("STARTTIME":"22:00:00","ENDTIME":"23:30:00"})";
        m_server->on("schedule_output_list", {FakeServer::Reply::answer({kSchedule5, stored6})});
        m_server->on("schedule_output_edit", {FakeServer::Reply::answer({R"({"ID":6})"})});
        m_server->on("schedule_output_delete", {FakeServer::Reply::answer({})});

        TfrmScheduleEnabledOutput w;
        w.show();
        auto* list = child<QListWidget>(&w, "lvSchedules");
        QTRY_COMPARE(list->count(), 1);
        // Loading selects the first row and fills the editor from it.
        QCOMPARE(w.currentRow(), 0);
        QCOMPARE(child<QLineEdit>(&w, "eDescription")->text(), QString("Склад сутрин"));
        QCOMPARE(child<QComboBox>(&w, "cbController")->currentText(), QString("10.0.0.8 Склад"));
        auto* save = child<QPushButton>(&w, "btnSave");
        // Save stays disabled until something on the selected schedule changes.
        QVERIFY(!save->isEnabled());

        // A new schedule, named in the input box.
        InputBox::setNextAnswer(QStringLiteral("Нощ"));
        // The add appends row 1, selects it and marks it edited before anything is sent. The
        // queued input-box answer supplies the name without a dialog.
        QTest::mouseClick(child<QPushButton>(&w, "btnAdd"), Qt::LeftButton);
        QCOMPARE(list->count(), 2);
        QCOMPARE(w.currentRow(), 1);
        QVERIFY(w.isEdited());
        QVERIFY(save->isEnabled());
        // Without a controller nothing is sent; the schedule stays edited.
        const int before = m_server->requestCount();
        QTest::mouseClick(save, Qt::LeftButton);
        // A save without a controller is refused with SelectScheduleController. The count check
        // after the real save proves this one sent nothing.
        QVERIFY(shownTexts().contains(ResStr(Rs::SelectScheduleController)));
        QVERIFY(w.isEdited());

        auto* ctrl = child<QComboBox>(&w, "cbController");
        // Combo items carry the controller ID as qint64 item data, so the test selects by ID
        // rather than by text.
        ctrl->setCurrentIndex(ctrl->findData(qint64(7)));
        // The relay captions follow the chosen controller.
        QCOMPARE(child<QCheckBox>(&w, "cbRelay1")->text(), QString("Брава"));
        QCOMPARE(child<QCheckBox>(&w, "cbRelay4")->text(), QString("Бариера"));
        child<QCheckBox>(&w, "cbRelay2")->setChecked(true);
        child<QCheckBox>(&w, "cbSaturday")->setChecked(true);
        child<QCheckBox>(&w, "cbSunday")->setChecked(true);
        child<QTimeEdit>(&w, "tpStart")->setTime(QTime(22, 0));
        child<QTimeEdit>(&w, "tpEnd")->setTime(QTime(23, 30));
        QTest::mouseClick(save, Qt::LeftButton);
        // Exactly one request follows the earlier count, so the refused save added none.
        QVERIFY(waitForRequest("schedule_output_add"));
        QCOMPARE(m_server->requestCount(), before + 1);
        const int add = lastRequest("schedule_output_add");
        // The add is compared as raw text, so the key order and the way DESCRIPTION is encoded are
        // fixed. It has no ID key, and its LOG_FUNC is 17, against 18 for an edit and 19 for a
        // delete.
        QCOMPARE(qryText(add),
                 QString(R"({"ID_CONTROLLER":7,"DESCRIPTION":"\u041D\u043E\u0449","RELAY_1":0,"RELAY_2":1,)"
                         R"("RELAY_3":0,"RELAY_4":0,"MONDAY":0,"TUESDAY":0,"WEDNESDAY":0,"THURSDAY":0,)"
                         R"("FRIDAY":0,"SATURDAY":1,"SUNDAY":1,"STARTTIME":"22:00:00","ENDTIME":"23:30:00",)"
                         R"("LOG_FUNC":17})"));

        // The list is read again and the stored schedule selected by the ID the server gave.
        QVERIFY(waitForRequest("schedule_output_list", 2));
        // Retried until the reread answer, now holding both schedules, is shown.
        QTRY_COMPARE(list->count(), 2);
        // The selection follows ID 6 from the add answer {"ID":6}, not the row position.
        QTRY_COMPARE(w.schedule(w.currentRow())->ID(), 6);
        // After the reread, the stored schedule no longer counts as edited.
        QVERIFY(!w.isEdited());

        // An edit keeps the ID and carries its own audit code.
        QTest::keyClicks(child<QLineEdit>(&w, "eDescription"), " 2");
        // Typing into the description is enough to mark the schedule edited.
        QVERIFY(w.isEdited());
        QTest::mouseClick(save, Qt::LeftButton);
        QVERIFY(waitForRequest("schedule_output_edit"));
        const QJsonObject edit = query(lastRequest("schedule_output_edit"));
        QCOMPARE(edit.value("ID").toInteger(), 6);
        QCOMPARE(edit.value("ID_CONTROLLER").toInteger(), 7);
        QCOMPARE(edit.value("DESCRIPTION").toString(), QString("Нощ 2"));
        QCOMPARE(edit.value("LOG_FUNC").toInteger(), 18);
        // An edit puts ID right after ID_CONTROLLER, unlike the add, which has no ID at all.
        QVERIFY(qryText(lastRequest("schedule_output_edit")).startsWith(R"({"ID_CONTROLLER":7,"ID":6,)"));
        // Every successful save rereads the list; this is the third read.
        QVERIFY(waitForRequest("schedule_output_list", 3));
        // The test waits for the reread to settle, so btnRemove acts on the loaded row 6.
        QTRY_VERIFY(!w.waiting());

        // Deleting asks first, then sends the ID with its audit code.
        MessageBox::setNextAnswer(true);
        // The queued true answers the confirmation, so the delete goes out.
        QTest::mouseClick(child<QPushButton>(&w, "btnRemove"), Qt::LeftButton);
        QVERIFY(waitForRequest("schedule_output_delete"));
        QCOMPARE(qryText(lastRequest("schedule_output_delete")), QString(R"({"ID":6,"LOG_FUNC":19})"));
        QVERIFY(waitForRequest("schedule_output_list", 4));
    }

    // A new schedule whose add failed stays in the list with what was typed
    // when the list is read again after another schedule was saved.
    void refillKeepsUnsavedSchedule()
    {
        // Registered without the third argument, this same answer serves the first read and the
        // reread.
        m_server->on("schedule_output_list", {FakeServer::Reply::answer({kSchedule5})});
        // Error 5 makes the add of the new schedule fail.
        m_server->on("schedule_output_add", {FakeServer::Reply::error(5)});
        m_server->on("schedule_output_edit", {FakeServer::Reply::answer({R"({"ID":5})"})});
        TfrmScheduleEnabledOutput w;
        w.show();
        auto* list = child<QListWidget>(&w, "lvSchedules");
        QTRY_COMPARE(list->count(), 1);

        InputBox::setNextAnswer(QStringLiteral("Фоайе"));
        QTest::mouseClick(child<QPushButton>(&w, "btnAdd"), Qt::LeftButton);
        auto* ctrl = child<QComboBox>(&w, "cbController");
        ctrl->setCurrentIndex(ctrl->findData(qint64(9)));
        // Saving the new schedule on controller 9 fails with InvalidOperation, and the row stays
        // in the list.
        QTest::mouseClick(child<QPushButton>(&w, "btnSave"), Qt::LeftButton);
        QTRY_VERIFY(shownTexts().contains(ResStr(Rs::InvalidOperation)));
        QTRY_VERIFY(!w.waiting());
        QCOMPARE(list->count(), 2);

        // Another schedule is edited and saved: the list is read again.
        list->setCurrentRow(0);
        QCOMPARE(w.currentRow(), 0);
        // Appending "!" marks schedule 5 edited, so the save sends an edit, whose success triggers
        // the reread.
        QTest::keyClicks(child<QLineEdit>(&w, "eDescription"), "!");
        QTest::mouseClick(child<QPushButton>(&w, "btnSave"), Qt::LeftButton);
        QVERIFY(waitForRequest("schedule_output_list", 2));
        QTRY_VERIFY(!w.waiting());

        // The server lists only schedule 5, yet the unsaved schedule survives the reread at row 1.
        // ID -1 marks it as never stored.
        QCOMPARE(w.scheduleCount(), 2);
        QCOMPARE(list->count(), 2);
        QCOMPARE(w.schedule(0)->ID(), 5);
        const TScheduleOutput* kept = w.schedule(1);
        QCOMPARE(kept->ID(), -1);
        QCOMPARE(kept->Description, QString("Фоайе"));
        QCOMPARE(kept->ID_Controller, 9);
        QCOMPARE(list->item(1)->text(), QString("Фоайе"));
        // The selection stays on the schedule that was saved, not on the kept one.
        QCOMPARE(w.currentRow(), 0);
        // Choosing it shows what was typed; removing it sends nothing.
        list->setCurrentRow(1);
        // Selecting the kept row restores controller 9 in the combo.
        QCOMPARE(ctrl->currentData().toLongLong(), 9);
        const int before = m_server->requestCount();
        MessageBox::setNextAnswer(true);
        QTest::mouseClick(child<QPushButton>(&w, "btnRemove"), Qt::LeftButton);
        // An unsaved schedule is removed locally at once.
        QCOMPARE(w.scheduleCount(), 1);
        QCOMPARE(list->count(), 1);
        // The 50 ms pause gives any stray delete request time to arrive before the count is
        // checked.
        QTest::qWait(50);
        QCOMPARE(m_server->requestCount(), before);
    }

    void editedScheduleHoldsTheWindow()
    {
        m_server->on("schedule_output_list", {FakeServer::Reply::answer({kSchedule5})});
        TfrmScheduleEnabledOutput w;
        w.show();
        auto* list = child<QListWidget>(&w, "lvSchedules");
        QTRY_COMPARE(list->count(), 1);
        // Checking relay 3 marks schedule 5 edited.
        child<QCheckBox>(&w, "cbRelay3")->setChecked(true);
        QVERIFY(w.isEdited());
        // The refusal names the edited schedule by its description.
        const QString refusal = ResStr(Rs::ScheduleEdited).arg("Склад сутрин");
        // Neither a new schedule nor closing (Escape or the window's close).
        QTest::mouseClick(child<QPushButton>(&w, "btnAdd"), Qt::LeftButton);
        QTest::keyClick(&w, Qt::Key_Escape);
        w.close();
        // Each of the three attempts gets the same refusal: the add, Escape and close.
        QCOMPARE(shownTexts(), QStringList({refusal, refusal, refusal}));
        // The add is refused before any name is asked for.
        QVERIFY(InputBox::history().isEmpty());
        QVERIFY(w.isVisible());
    }

    // --- Workstations ----------------------------------------------------------------------

    void workstationClash_data()
    {
        // Row 1 is HR-PC, ID 12, and -1 means a new entry opened with Insert. The refusal is empty
        // where the save must go through.
        QTest::addColumn<int>("row");    // -1: a new entry
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("ip");
        QTest::addColumn<QString>("refusal");
        // Name clashes ignore case ("reception-pc", "Hr-Pc"). A description equal to another
        // entry's description, in any case, is refused as a name clash. A new description equal to
        // another's name is allowed, and an unchanged entry does not clash with itself.
        const QString name = ResStr(Rs::WorkstationNameExists);
        const QString ip = ResStr(Rs::WorkstationIPExists);
        QTest::newRow("edit unchanged") << 1 << "Човешки ресурси" << "HR-PC" << "192.168.1.21" << QString();
        QTest::newRow("edit to another's name") << 1 << "ЧР" << "reception-pc" << "192.168.1.30" << name;
        QTest::newRow("edit to another's description") << 1 << "рецепция" << "HR-PC" << "192.168.1.30" << name;
        QTest::newRow("edit to another's IP") << 1 << "ЧР" << "HR-PC" << "192.168.1.20" << ip;
        QTest::newRow("new, description = another's name") << -1 << "HR-PC" << "NEW-PC" << "10.0.0.1" << QString();
        QTest::newRow("new, same name") << -1 << "Склад" << "Hr-Pc" << "10.0.0.1" << name;
        QTest::newRow("new, same IP") << -1 << "Склад" << "STORE-PC" << "192.168.1.21" << ip;
    }
    void workstationClash()
    {
        QFETCH(int, row);
        QFETCH(QString, description);
        QFETCH(QString, name);
        QFETCH(QString, ip);
        QFETCH(QString, refusal);
        // The leading {"CMD":0} object is not shown as a row; the grid ends up with two rows.
        m_server->on("workstation_list", {FakeServer::Reply::answer({R"({"CMD":0})", kWorkstations[0], kWorkstations[1]})});
        m_server->on("workstation_add", {FakeServer::Reply::answer({R"({"ID":13})"})});
        m_server->on("workstation_edit", {FakeServer::Reply::answer({R"({"ID":12})"})});
        TfrmWorkstations w;
        w.show();
        // The command keys are the window's shortcuts.
        w.activateWindow();
        // Shortcut keys only reach the window once it is active.
        QVERIFY(QTest::qWaitForWindowActive(&w));
        auto* grid = child<QTableWidget>(&w, "ngWorkstations");
        QTRY_COMPARE(grid->rowCount(), 2);
        // The grid is enabled only once the list has been applied.
        QTRY_VERIFY(grid->isEnabled());
        if (row >= 0) {
            // F2 edits the current row and Insert opens an empty entry.
            grid->setCurrentCell(row, 1);
            QTest::keyClick(grid, Qt::Key_F2);
        } else {
            QTest::keyClick(grid, Qt::Key_Insert);
        }
        QVERIFY(w.editorShown());
        // While the editor is open, the grid and btnExit are disabled.
        QVERIFY(!grid->isEnabled());
        QVERIFY(!child<QPushButton>(&w, "btnExit")->isEnabled());
        child<QLineEdit>(&w, "eDescription")->setText(description);
        child<QLineEdit>(&w, "eName")->setText(name);
        child<QLineEdit>(&w, "eIP")->setText(ip);
        const int before = m_server->requestCount();
        // Return in a field confirms the editor.
        QTest::keyClick(child<QLineEdit>(&w, "eName"), Qt::Key_Return);
        // Confirming returns to browsing in every case.
        QVERIFY(!w.editorShown());
        // A refusal shows exactly one message box and sends nothing; the pause lets any stray
        // request arrive first.
        if (!refusal.isEmpty()) {
            QCOMPARE(shownTexts(), QStringList{refusal});
            QTest::qWait(50);
            QCOMPARE(m_server->requestCount(), before);
            return;
        }
        QVERIFY(shownTexts().isEmpty());
        const QString uid = row >= 0 ? "workstation_edit" : "workstation_add";
        QVERIFY(waitForRequest(uid));
        const QJsonObject sent = m_server->requestObject(lastRequest(uid));
        // EXE 124 and MOD 1024 are the same for edit and add.
        QCOMPARE(sent.value("EXE").toInteger(), 124);
        QCOMPARE(sent.value("MOD").toInteger(), 1024);
        // The keys in their order, the values as typed.
        const QString text = qryText(lastRequest(uid));
        // An edit starts with CMD 2 and the entry's ID; a new entry starts with CMD 1 and ID 0.
        QVERIFY2(text.startsWith(row >= 0 ? QString(R"({"CMD":2,"ID":12,"DESCRIPTION":)")
                                          : QString(R"({"CMD":1,"ID":0,"DESCRIPTION":)")),
                 qPrintable(text));
        const QJsonObject q = query(lastRequest(uid));
        // Exactly five keys are sent: CMD, ID, DESCRIPTION, NAME and IP.
        QCOMPARE(q.keys().size(), 5);
        QCOMPARE(q.value("DESCRIPTION").toString(), description);
        QCOMPARE(q.value("NAME").toString(), name);
        QCOMPARE(q.value("IP").toString(), ip);
        // A successful save rereads the list.
        QVERIFY(waitForRequest("workstation_list", 2));
    }

    // After a delete the rows move up; the entry being edited is still
    // recognised by its ID, not by where it stood.
    void deleteThenEditUnchanged()
    {
        // A FakeClock lets the test move time past the server timeout without waiting.
        FakeClock clock;
        // The true flag limits this answer to the first read. The empty registration below then
        // leaves later reads unanswered.
        m_server->on("workstation_list",
                     {FakeServer::Reply::answer({R"({"CMD":0})", kWorkstations[0], kWorkstations[1]})}, true);
        m_server->on("workstation_delete", {FakeServer::Reply::answer({})});
        m_server->on("workstation_edit", {FakeServer::Reply::answer({R"({"ID":12})"})});
        m_server->on("workstation_list", {}); // the list after the delete never comes
        TfrmWorkstations w;
        w.show();
        // The command keys are the window's shortcuts.
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        auto* grid = child<QTableWidget>(&w, "ngWorkstations");
        QTRY_COMPARE(grid->rowCount(), 2);
        QTRY_VERIFY(grid->isEnabled());

        grid->setCurrentCell(0, 1);
        MessageBox::setNextAnswer(true);
        // The queued true confirms the delete question.
        QTest::keyClick(grid, Qt::Key_Delete);
        // The row is removed from the grid before the server answers.
        QCOMPARE(grid->rowCount(), 1);
        QVERIFY(waitForRequest("workstation_delete"));
        // Row 0 was RECEPTION-PC, ID 11.
        QCOMPARE(query(lastRequest("workstation_delete")).value("ID").toInteger(), 11);
        // The delete triggers a reread, which gets no answer.
        QVERIFY(waitForRequest("workstation_list", 2));
        // Advancing the clock past ServerTimeout lets the unanswered read time out, and the grid
        // is re-enabled.
        clock.advance(Options().ServerTimeout + 100);
        QTRY_VERIFY(grid->isEnabled());
        // Any boxes shown during the delete and time-out are dropped, so the check below sees only
        // the edit's.
        MessageBox::clearHistory();

        // Row 0 now holds HR-PC, ID 12, which stood at row 1 when the list loaded. Confirming it
        // unchanged must not be taken for a clash.
        grid->setCurrentCell(0, 1);
        QTest::keyClick(grid, Qt::Key_F2);
        QCOMPARE(child<QLineEdit>(&w, "eName")->text(), QString("HR-PC"));
        QTest::mouseClick(child<QPushButton>(&w, "btnConfirm"), Qt::LeftButton);
        QVERIFY(shownTexts().isEmpty());
        QVERIFY(waitForRequest("workstation_edit"));
        QCOMPARE(query(lastRequest("workstation_edit")).value("ID").toInteger(), 12);
    }

    void workstationCancelAsks()
    {
        m_server->on("workstation_list", {FakeServer::Reply::answer({R"({"CMD":0})", kWorkstations[0]})});
        TfrmWorkstations w;
        w.show();
        // The command keys are the window's shortcuts.
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        auto* grid = child<QTableWidget>(&w, "ngWorkstations");
        QTRY_VERIFY(grid->isEnabled());
        QTest::keyClick(grid, Qt::Key_Insert);
        // A new entry comes prefilled with the IP 127.0.0.1.
        QCOMPARE(child<QLineEdit>(&w, "eIP")->text(), QString("127.0.0.1"));
        // Escape asks before it discards; "no" keeps the editor.
        MessageBox::setNextAnswer(false);
        // With the queued answer false, Escape asks about discarding and keeps the editor.
        QTest::keyClick(child<QLineEdit>(&w, "eDescription"), Qt::Key_Escape);
        QVERIFY(w.editorShown());
        MessageBox::setNextAnswer(true);
        QTest::mouseClick(child<QPushButton>(&w, "btnCancel"), Qt::LeftButton);
        QVERIFY(!w.editorShown());
        // Both Escape and btnCancel ask the same discard question.
        QCOMPARE(shownTexts(), QStringList({ResStr(Rs::WorkstationDiscard), ResStr(Rs::WorkstationDiscard)}));
        // Cancelling closes the editor but not the window.
        QVERIFY(w.isVisible());
    }
};

QTEST_MAIN(tst_Outputs)
#include "tst_Outputs.moc"
