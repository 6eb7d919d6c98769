// Access templates (list, editor, controller chooser) and zones against the
// fake server: the requests each step sends, what is refused before
// anything is sent, and that refilling a list from the server sends nothing.
#include "app/DM.h"
#include "app/Globals.h"
#include "link/ClientThread.h"
#include "link/Dispatch.h"
#include "model/Controller.h"
#include "platform/Dialogs.h"
#include "platform/ResStrings.h"
#include "support/FakeServer.h"
#include "ui/common/InputBox.h"
#include "ui/controllers/FrameAccessTemplate.h"
#include "ui/controllers/frmAccessTemplate.h"
#include "ui/controllers/frmAccessTemplateAdd.h"
#include "ui/controllers/frmAccessTemplateList.h"
#include "ui/controllers/frmZones.h"
#include "wire/JsonValue.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>
#include <memory>

namespace {

QByteArray controller(int id, const char* description)
{
    // QString::arg replaces every occurrence of the lowest-numbered placeholder, so the single id
    // fills ID, the last octet of IP and both reader descriptions: controller(2, "Склад") yields
    // ID 2 at 10.0.0.2.
    return QStringLiteral(R"({"ID":%1,"IP":"10.0.0.%1","PORT":4370,"DESCRIPTION":"%2",)"
                          R"("RFID_1_DESCRIPTION":"Вход %1","RFID_2_DESCRIPTION":"Изход %1"})")
        .arg(id)
        .arg(QString::fromUtf8(description))
        .toUtf8();
}

// One row of the template list as the server answers it: just the ID and the NAME the grid shows
// in column 1.
QByteArray templateRow(int id, const QString& name)
{
    return QStringLiteral(R"({"ID":%1,"NAME":"%2"})").arg(id).arg(name).toUtf8();
}

// A reply that carries only the command number; the tests use it as the server's answer to an add
// (echo(1)) and to a save (echo(2)), so the form gets no new ID from it.
QByteArray echo(int cmd)
{
    return QStringLiteral(R"({"CMD":%1})").arg(cmd).toUtf8();
}

QByteArray templateEntry(int controller, int r1, int r2, int check, int zone)
{
    return QStringLiteral(R"({"ID_CONTROLLER":%1,"IP":"10.0.0.%1","PORT":4370,"DESCRIPTION":"Врата %1",)"
                          R"("RFID_1_DESCRIPTION":"Вход","RFID_2_DESCRIPTION":"Изход","RFID_1":%2,"RFID_2":%3,)"
                          R"("READER_CHECK":%4,"TIMEZONE":%5})")
        .arg(controller)
        .arg(r1)
        .arg(r2)
        .arg(check)
        .arg(zone)
        .toUtf8();
}

// Builds one zone with its controllers inline; zone(2, "Цех", {1, 2, 3}) gives three controller
// objects, and an empty list gives "CONTROLLERS":[] so the tree shows the bare name.
QByteArray zone(int id, const char* name, const QList<int>& controllers)
{
    QByteArray list;
    for (int c : controllers)
        list += (list.isEmpty() ? "" : ",") + QStringLiteral(R"({"ID":%1,"DESCRIPTION":"Врата %1"})").arg(c).toUtf8();
    return QStringLiteral(R"({"ID_ZONE":%1,"ID_ZONE_NAME":"%2","CONTROLLERS":[%3],"USERS":[]})")
        .arg(id)
        .arg(QString::fromUtf8(name), QString::fromUtf8(list))
        .toUtf8();
}

} // namespace

// Each test gets its own temporary directory, fake server and TDM; init publishes them through the
// globals DM and ClientThread that the forms under test read.
class tst_AccessZones : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<FakeServer> m_server;
    // The global DM points into this object, so cleanup clears DM before this is reset.
    std::unique_ptr<TDM> m_dm;

    // Logs the missing name before the caller dereferences null, so a renamed widget shows up in
    // the output by name.
    template <class T>
    static T* child(QWidget* w, const QString& name)
    {
        T* c = w->findChild<T*>(name);
        if (!c)
            qWarning("no child %s", qPrintable(name));
        return c;
    }
    // The server records each request as an object whose "QRY" member holds the query as JSON
    // text, so it is parsed a second time here.
    QJsonObject query(int i) const
    {
        return QJsonDocument::fromJson(m_server->requestObject(i).value("QRY").toString().toUtf8()).object();
    }
    // Every query sent under one uid, in the order the server received them.
    QList<QJsonObject> queriesOf(const QString& uid) const
    {
        QList<QJsonObject> out;
        for (int i = 0; i < m_server->requestCount(); ++i)
            if (m_server->requestUid(i) == uid)
                out << query(i);
        return out;
    }
    // Only the CMD numbers, e.g. {0, 1, 0, 2} for read, add, read, edit in
    // newTemplateOpensInEditor.
    QList<int> commandsOf(const QString& uid) const
    {
        QList<int> out;
        for (const QJsonObject& q : queriesOf(uid))
            out << q.value("CMD").toInt();
        return out;
    }
    // Assumes every cell in the column has an item; an empty cell would be dereferenced as null.
    static QStringList rows(const QTableWidget* t, int column)
    {
        QStringList out;
        for (int r = 0; r < t->rowCount(); ++r)
            out << t->item(r, column)->text();
        return out;
    }
    // Replaces the global controller list, which the template chooser and the zone check list
    // offer controllers from.
    static void putControllers(const QList<QByteArray>& objects)
    {
        ControllerList().clear();
        for (const QByteArray& o : objects)
            ControllerList().append(std::make_unique<TController>(JsonDocument::parse(o).root()));
    }
    // Matches on column 1, the name column, and selects each row that matches.
    static void selectRow(QTableWidget* t, const QString& name)
    {
        for (int r = 0; r < t->rowCount(); ++r)
            if (t->item(r, 1)->text() == name)
                t->selectRow(r);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Registered once for the whole run, before any JSON is turned into records.
        RegisterRecordReaders();
        // A box nobody answered in advance is cancelled (never shown).
        InputBox::setPresenter([](const InputBox::Asked&) { return std::optional<QString>(); });
    }

    // Both dialog histories are cleared so that size checks and index 0 in each test count only
    // that test's dialogs.
    void init()
    {
        MessageBox::clearHistory();
        InputBox::clearHistory();
        m_dir = std::make_unique<QTemporaryDir>();
        m_server = std::make_unique<FakeServer>();
        m_dm = std::make_unique<TDM>(m_dir->path());
        DM = m_dm.get();
        // The access level is set before any form is built, since the forms read DM->LoggedUser.
        DM->LoggedUser.AccessLevel = QString(35, QLatin1Char('1'));
        // Controllers 1, 2 and 3 are what the template chooser offers and what the zone check list
        // shows, in this order.
        putControllers({controller(1, "Главен вход"), controller(2, "Склад"), controller(3, "Офис")});
        // The client thread is made last, after DM exists, and talks to this test's fake server.
        ClientThread = new TClientThread(m_server->address(), m_server->port());
    }
    // Tears down in the reverse order of init: the client thread goes before the server it talks
    // to, and the globals are cleared before the objects they point at are freed.
    void cleanup()
    {
        delete ClientThread;
        ClientThread = nullptr;
        DM = nullptr;
        ControllerList().clear();
        m_dm.reset();
        m_server.reset();
        m_dir.reset();
    }

    // --- Templates ----------------------------------------------------------------

    // Added by name, listed again, then opened in the editor on the new row.
    void newTemplateOpensInEditor()
    {
        // Three replies for one uid, one per request in turn: the first read shows only template
        // 4, echo(1) answers the add, and the last registration answers the re-read and the edit
        // with the new template 9 listed first.
        m_server->on("template_access_list", {FakeServer::Reply::answer({templateRow(4, "Охрана")})}, true);
        m_server->on("template_access_list", {FakeServer::Reply::answer({echo(1)})}, true);
        m_server->on("template_access_list",
                     {FakeServer::Reply::answer({templateRow(9, "Нощна смяна"), templateRow(4, "Охрана")})});
        // The editor's read of template 9 gets one entry, controller 2, which gives the single
        // frame checked below.
        m_server->on("template_access_controller_list", {FakeServer::Reply::answer({templateEntry(2, 1, 0, 0, 3)})});
        TfrmAccessTemplateList w;
        w.show();
        auto* grid = child<QTableWidget>(&w, "ngTemplates");
        QTRY_COMPARE(rows(grid, 1), QStringList{"Охрана"});
        // Nothing is selected yet, so there is no row to edit.
        QVERIFY(!child<QPushButton>(&w, "btnEdit")->isEnabled());
        InputBox::setNextAnswer(QStringLiteral("  Нощна смяна "));
        child<QPushButton>(&w, "btnAdd")->click();
        // A typed null, so that the assignment inside QTRY_VERIFY has the editor's type.
        auto* editor = static_cast<TfrmAccessTemplate*>(nullptr);
        QTRY_VERIFY((editor = w.findChild<TfrmAccessTemplate*>()) != nullptr);
        // The add's reply carries no ID, so 9 can only come from the re-read list, found by the
        // new name.
        QCOMPARE(editor->templateId(), qint64(9));
        QCOMPARE(InputBox::history().size(), 1); // the edit step asks no name again
        // Read (0), add (1), read (0), then edit (2) of the new row; mid(0, 4) allows later reads,
        // such as the one after closing.
        QTRY_COMPARE(commandsOf("template_access_list").mid(0, 4), QList<int>({0, 1, 0, 2}));
        const QList<QJsonObject> lists = queriesOf("template_access_list");
        QCOMPARE(lists[1].value("NAME").toString(), QString("Нощна смяна"));
        // The fourth query is the edit step: it sends the new ID together with the trimmed name.
        QCOMPARE(lists[3].value("ID").toInt(), 9);
        QCOMPARE(lists[3].value("NAME").toString(), QString("Нощна смяна"));
        QTRY_COMPARE(editor->frames().size(), 1);
        // value(0) gives an empty object when nothing was sent, so a missing read fails the
        // compare instead of crashing.
        const QJsonObject read = queriesOf("template_access_controller_list").value(0);
        QCOMPARE(read.value("CMD").toInt(), 0);
        QCOMPARE(read.value("ID_TEMPLATE").toInt(), 9);
        // Closing the editor lists the templates again.
        const int before = int(queriesOf("template_access_list").size());
        editor->reject();
        QTRY_VERIFY(queriesOf("template_access_list").size() > before);
        QCOMPARE(commandsOf("template_access_list").last(), 0);
    }

    // A name another template has (exactly, after trimming) is refused before
    // anything is sent; a template may keep its own name.
    void duplicateNamesAreRefused_data()
    {
        // rename picks btnEdit on the selected "Склад" row instead of btnAdd; refused says whether
        // a TemplateExists box must appear.
        QTest::addColumn<bool>("rename");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("refused");
        // The padded name matches after trimming and is refused; "охрана" passes, so the
        // comparison is case-sensitive.
        QTest::newRow("add: same name") << false << " Охрана " << true;
        QTest::newRow("add: other case") << false << "охрана" << false;
        QTest::newRow("rename: to another's name") << true << "Охрана" << true;
        // Renaming "Склад" to its own name passes, because a template's own row is not counted as
        // a clash.
        QTest::newRow("rename: own name") << true << "Склад" << false;
    }
    void duplicateNamesAreRefused()
    {
        QFETCH(bool, rename);
        QFETCH(QString, typed);
        QFETCH(bool, refused);
        // Every read is answered with the same two templates, IDs 4 and 5.
        m_server->on("template_access_list",
                     {FakeServer::Reply::answer({templateRow(4, "Охрана"), templateRow(5, "Склад")})}, true);
        TfrmAccessTemplateList w;
        w.show();
        auto* grid = child<QTableWidget>(&w, "ngTemplates");
        QTRY_COMPARE(grid->rowCount(), 2);
        if (rename)
            selectRow(grid, "Склад");
        InputBox::setNextAnswer(typed);
        child<QPushButton>(&w, rename ? "btnEdit" : "btnAdd")->click();
        // A refusal sends nothing, and an absence cannot be waited for with QTRY, so a short fixed
        // wait lets any stray request arrive first.
        QTest::qWait(30);
        if (refused) {
            QCOMPARE(MessageBox::history().size(), 1);
            QCOMPARE(MessageBox::history()[0].caption, ResStr(Rs::TemplateExists));
            // The box shows the trimmed name, not the text as typed.
            QCOMPARE(MessageBox::history()[0].text, typed.trimmed());
            // Only the initial read went out: no add, no edit and no re-read.
            QCOMPARE(commandsOf("template_access_list"), QList<int>{0});
            QVERIFY(!w.findChild<TfrmAccessTemplate*>());
        } else {
            // QList::value returns 0 while no second request exists, so QTRY keeps polling until
            // an edit (2) or add (1) arrives.
            QTRY_COMPARE(commandsOf("template_access_list").value(1), rename ? 2 : 1);
            QVERIFY(MessageBox::history().isEmpty());
        }
        // An editor opened by an accepted name is closed so that the test does not end with a
        // dialog open.
        if (auto* editor = w.findChild<TfrmAccessTemplate*>())
            editor->reject();
    }

    // Removal asks first and names the template's ID and name.
    void removeAsksFirst()
    {
        m_server->on("template_access_list", {FakeServer::Reply::answer({templateRow(4, "Охрана")})});
        TfrmAccessTemplateList w;
        w.show();
        auto* grid = child<QTableWidget>(&w, "ngTemplates");
        QTRY_COMPARE(grid->rowCount(), 1);
        selectRow(grid, "Охрана");
        MessageBox::setNextAnswer(false);
        child<QPushButton>(&w, "btnDelete")->click();
        QCOMPARE(MessageBox::history().last().text, ResStr(Rs::TemplateDeleteAsk));
        MessageBox::setNextAnswer(true);
        child<QPushButton>(&w, "btnDelete")->click();
        // value(1, -1) gives -1 until a second request exists; 3 is the delete command.
        QTRY_COMPARE(commandsOf("template_access_list").value(1, -1), 3);
        // The delete names the template by both ID and name.
        const QJsonObject q = queriesOf("template_access_list")[1];
        QCOMPARE(q.value("ID").toInt(), 4);
        QCOMPARE(q.value("NAME").toString(), QString("Охрана"));
    }

    // Chooser: no adding or removing; "OK" closes with the row selected.
    void chooserReturnsTheSelectedTemplate()
    {
        m_server->on("template_access_list",
                     {FakeServer::Reply::answer({templateRow(4, "Охрана"), templateRow(5, "Склад")})});
        // The second argument puts the list into chooser mode.
        TfrmAccessTemplateList w(nullptr, true);
        w.show();
        auto* grid = child<QTableWidget>(&w, "ngTemplates");
        QTRY_COMPARE(grid->rowCount(), 2);
        QVERIFY(!child<QPushButton>(&w, "btnAdd")->isVisible());
        QVERIFY(!child<QPushButton>(&w, "btnDelete")->isVisible());
        // In chooser mode the edit button is reused and relabelled as OK.
        auto* ok = child<QPushButton>(&w, "btnEdit");
        QCOMPARE(ok->text(), ResStr(Rs::ButtonOK));
        selectRow(grid, "Склад");
        ok->click();
        // Checked without QTRY: accepting the chooser happens in the click itself, with no round
        // trip.
        QCOMPARE(w.result(), int(QDialog::Accepted));
        QCOMPARE(w.selectedId(), qint64(5));
        QCOMPARE(w.selectedName(), QString("Склад"));
        // Choosing sends nothing beyond the first read.
        QCOMPARE(commandsOf("template_access_list"), QList<int>{0});
    }

    // The editor shows the entries as read and saves only controllers on
    // which a reader admits the card, with the exact keys; it closes once the
    // server stored them.
    void editorSavesTickedControllers()
    {
        // Controller 1 has both readers with READER_CHECK 3 and zone 5; controller 2 has reader 2
        // only with READER_CHECK 2 and zone 16. The save's reply, echo(2), follows.
        m_server->on("template_access_controller_list",
                     {FakeServer::Reply::answer({templateEntry(1, 1, 1, 3, 5), templateEntry(2, 0, 1, 2, 16)})}, true);
        m_server->on("template_access_controller_list", {FakeServer::Reply::answer({echo(2)})});
        // The second argument is the template ID, echoed as ID_TEMPLATE in the save.
        TfrmAccessTemplate w(nullptr, 12);
        w.show();
        QTRY_COMPARE(w.frames().size(), 2);
        TFrameAccessTemplate* first = w.frames()[0];
        TFrameAccessTemplate* second = w.frames()[1];
        // The group title is built from the entry's IP and DESCRIPTION.
        QCOMPARE(child<QGroupBox>(first, "gbController")->title(), QString("Контролер: 10.0.0.1: Врата 1"));
        QCOMPARE(child<QCheckBox>(first, "cbRFID2")->text(), QString("Четец 2: Изход"));
        QCOMPARE(child<QSpinBox>(second, "seTZ")->value(), 16);
        // As these checks bear out, READER_CHECK 2 ticks only the second work time, and the first
        // is disabled because reader 1 is off on this controller.
        QVERIFY(child<QCheckBox>(second, "cbWT2")->isChecked());
        QVERIFY(!child<QCheckBox>(second, "cbWT1")->isEnabled());

        // Unticking a reader unticks its work time; the second controller
        // loses its only reader and is left out.
        child<QCheckBox>(first, "cbRFID1")->setChecked(false);
        // With reader 1 unticked, the first controller keeps only work time 2, so it is sent below
        // as READER_CHECK 2 (down from 3).
        QVERIFY(!child<QCheckBox>(first, "cbWT1")->isChecked());
        child<QSpinBox>(first, "seTZ")->setValue(7);
        // The second controller now has no reader ticked, so it is left out of the save.
        child<QCheckBox>(second, "cbRFID2")->setChecked(false);
        child<QPushButton>(&w, "btnSave")->click();
        // The dialog is accepted only after the echo(2) reply arrives, hence the QTRY.
        QTRY_COMPARE(w.result(), int(QDialog::Accepted));
        // Request 0 was the read, so request 1 is the save.
        const QJsonObject q = queriesOf("template_access_controller_list").value(1);
        QCOMPARE(q.value("CMD").toInt(), 2);
        QCOMPARE(q.value("ID_TEMPLATE").toInt(), 12);
        const QJsonArray list = q.value("CONTROLLERS").toArray();
        QCOMPARE(list.size(), 1);
        const QJsonObject e = list[0].toObject();
        // QJsonObject::keys() is sorted, so this checks the exact set of keys, not the order they
        // were sent in.
        QCOMPARE(e.keys(), QStringList({"ID_CONTROLLER", "READER_CHECK", "RFID_1", "RFID_2", "TIMEZONE"}));
        QCOMPARE(e.value("ID_CONTROLLER").toInt(), 1);
        QCOMPARE(e.value("RFID_1").toInt(), 0);
        QCOMPARE(e.value("RFID_2").toInt(), 1);
        QCOMPARE(e.value("READER_CHECK").toInt(), 2);
        QCOMPARE(e.value("TIMEZONE").toInt(), 7);
    }

    // Until the template's entries were read nothing can be added or saved
    // (saving would replace them); a refused save keeps the window open.
    void editorSavesNothingUnread()
    {
        // The read of the entries fails, so the editor never has a list it could safely overwrite.
        m_server->on("template_access_controller_list", {FakeServer::Reply::error(4)}, true);
        TfrmAccessTemplate w(nullptr, 12);
        w.show();
        QTRY_COMPARE(MessageBox::history().size(), 1);
        // The failure is shown as NotAvailable, once.
        QCOMPARE(MessageBox::history()[0].text, ResStr(Rs::NotAvailable));
        QVERIFY(!child<QPushButton>(&w, "btnSave")->isEnabled());
        QVERIFY(!child<QPushButton>(&w, "btnAdd")->isEnabled());
    }

    // The chooser offers only controllers the template lacks; a new frame
    // starts with nothing ticked and zone 1; with all present, OK adds nothing.
    void chooserOffersMissingControllers()
    {
        // The template already has controller 2, so controllers 1 and 3 are the missing ones.
        m_server->on("template_access_controller_list", {FakeServer::Reply::answer({templateEntry(2, 1, 0, 0, 3)})});
        TfrmAccessTemplate w(nullptr, 12);
        w.show();
        QTRY_COMPARE(w.frames().size(), 1);
        // Round 0 offers 1 and 3 and adds 1, round 1 offers only 3 and adds it, and round 2 offers
        // nothing, so its OK adds no frame.
        for (int round = 0; round < 3; ++round) {
            child<QPushButton>(&w, "btnAdd")->click();
            auto* chooser = w.findChild<TfrmAccessTemplateAdd*>();
            QVERIFY(chooser);
            auto* grid = child<QTableWidget>(chooser, "ngControllers");
            QStringList offered;
            for (int r = 0; r < grid->rowCount(); ++r)
                offered << grid->item(r, 6)->text();
            QCOMPARE(offered, (QList<QStringList>{{"1", "3"}, {"3"}, {}})[round]);
            child<QPushButton>(chooser, "btnOK")->click();
            // Waits for the chooser to close, so that the next round's findChild finds the new
            // chooser and not this one.
            QTRY_VERIFY(!w.findChild<TfrmAccessTemplateAdd*>());
        }
        QCOMPARE(w.frames().size(), 3);
        // The first added controller follows the existing frame at index 1.
        TFrameAccessTemplate* added = w.frames()[1];
        QCOMPARE(added->ID_Controller(), qint64(1));
        QVERIFY(!added->hasReader());
        QCOMPARE(child<QSpinBox>(added, "seTZ")->value(), 1);
        // The title comes from the global controller list made in init (description "Главен
        // вход"), since the template has no entry for controller 1.
        QCOMPARE(child<QGroupBox>(added, "gbController")->title(), QString("Контролер: 10.0.0.1: Главен вход"));
    }

    // --- Zones ------------------------------------------------------------------------

    // The tree: a zone by its bare name without controllers, with "(n)"
    // otherwise; a controller node cannot take the selection from its zone.
    void zoneTree()
    {
        // One zone with no controllers and one with all three, covering both forms of the label.
        m_server->on("zone_list", {FakeServer::Reply::answer({zone(1, "Резерв", {}), zone(2, "Цех", {1, 2, 3})})});
        TfrmZones w;
        w.show();
        auto* tree = child<QTreeWidget>(&w, "tvZones");
        QTRY_COMPARE(tree->topLevelItemCount(), 2);
        QCOMPARE(tree->topLevelItem(0)->text(0), QString("Резерв"));
        QCOMPARE(tree->topLevelItem(1)->text(0), QString("Цех (3)"));
        QCOMPARE(tree->topLevelItem(1)->childCount(), 3);
        // The first zone is current as soon as the tree is filled.
        QCOMPARE(w.currentZone(), 1u);
        tree->setCurrentItem(tree->topLevelItem(1));
        QCOMPARE(w.currentZone(), 2u);
        // Clicks the middle controller under "Цех"; the zone must stay both the current item and
        // the current zone.
        const QRect r = tree->visualItemRect(tree->topLevelItem(1)->child(1));
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, r.center());
        QCOMPARE(w.currentZone(), 2u);
        QCOMPARE(tree->currentItem(), tree->topLevelItem(1));
        auto* list = child<QListWidget>(&w, "clbControllers");
        // The check list shows every controller from init, each ticked because zone 2 holds all
        // three.
        QCOMPARE(list->count(), 3);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(list->item(i)->checkState(), Qt::Checked);
    }

    // A tick sends one assignment; the tree and the check list are then read
    // again from the server, and filling them sends nothing more.
    void tickSendsOneAssignment()
    {
        // Zone 5 starts with controller 2; the re-read after the tick returns {2, 3}, and the
        // re-read after the untick returns {3}.
        m_server->on("zone_list", {FakeServer::Reply::answer({zone(5, "Цех", {2})})}, true);
        m_server->on("zone_list", {FakeServer::Reply::answer({zone(5, "Цех", {2, 3})})}, true);
        m_server->on("zone_list", {FakeServer::Reply::answer({zone(5, "Цех", {3})})});
        m_server->on("zone_assign_controller", {FakeServer::Reply::answer({})});
        TfrmZones w;
        w.show();
        auto* list = child<QListWidget>(&w, "clbControllers");
        // All three controllers are listed in init order, so item 1 is controller 2 and item 2 is
        // controller 3.
        QTRY_COMPARE(list->count(), 3);
        QCOMPARE(list->item(1)->checkState(), Qt::Checked);
        // Ticking controller 3 should send one assignment with VALUE 1, then a re-read.
        list->item(2)->setCheckState(Qt::Checked);
        QTRY_COMPARE(queriesOf("zone_list").size(), 2);
        // The label's count follows the server's answer: two controllers after the re-read.
        QTRY_COMPARE(child<QTreeWidget>(&w, "tvZones")->topLevelItem(0)->text(0), QString("Цех (2)"));
        list->item(1)->setCheckState(Qt::Unchecked);
        QTRY_COMPARE(queriesOf("zone_list").size(), 3);
        QTRY_COMPARE(child<QTreeWidget>(&w, "tvZones")->topLevelItem(0)->text(0), QString("Цех (1)"));
        // Refilling sets check states in code; the wait lets any assignment that this filling
        // wrongly triggered reach the server before the count.
        QTest::qWait(30);
        const QList<QJsonObject> sent = queriesOf("zone_assign_controller");
        // Exactly one assignment per tick or untick, and none from the two refills.
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent[0].value("ID_ZONE").toInt(), 5);
        QCOMPARE(sent[0].value("ID_CONTROLLER").toInt(), 3);
        QCOMPARE(sent[0].value("VALUE").toInt(), 1);
        QCOMPARE(sent[1].value("ID_CONTROLLER").toInt(), 2);
        QCOMPARE(sent[1].value("VALUE").toInt(), 0);
        // The state after the refill comes from the server's last answer, {3}.
        QCOMPARE(list->item(2)->checkState(), Qt::Checked);
    }

    // Adding, renaming and removing: what is sent, and nothing when cancelled.
    void zoneChanges()
    {
        m_server->on("zone_list", {FakeServer::Reply::answer({zone(5, "Цех", {})})});
        // Add, edit and delete all get empty answers; only what is sent matters here.
        for (const char* uid : {"zone_add", "zone_edit", "zone_delete"})
            m_server->on(uid, {FakeServer::Reply::answer({})});
        TfrmZones w;
        w.show();
        QTRY_COMPARE(w.currentZone(), 5u);
        InputBox::setNextAnswer(std::nullopt);
        child<QPushButton>(&w, "btnAdd")->click();
        InputBox::setNextAnswer(QStringLiteral(" Склад "));
        child<QPushButton>(&w, "btnAdd")->click();
        QTRY_COMPARE(queriesOf("zone_add").size(), 1);
        // The padded name " Склад " is sent trimmed.
        QCOMPARE(queriesOf("zone_add")[0].value("DESCRIPTION").toString(), QString("Склад"));
        QTRY_COMPARE(queriesOf("zone_list").size(), 2);
        QTRY_VERIFY(!w.waiting()); // the list read again before the next step
        // The server still lists only zone 5, so the selection stays on it after the re-read.
        QTRY_COMPARE(w.currentZone(), 5u);

        InputBox::setNextAnswer(QStringLiteral("Цех 2"));
        child<QPushButton>(&w, "btnEdit")->click();
        // The rename box is opened with the zone's current name as its value.
        QCOMPARE(InputBox::history().last().value, QString("Цех"));
        QTRY_COMPARE(queriesOf("zone_edit").size(), 1);
        QCOMPARE(queriesOf("zone_edit")[0].value("ID_ZONE").toInt(), 5);
        QCOMPARE(queriesOf("zone_edit")[0].value("DESCRIPTION").toString(), QString("Цех 2"));
        QTRY_COMPARE(queriesOf("zone_list").size(), 3);
        QTRY_VERIFY(!w.waiting());
        QTRY_COMPARE(w.currentZone(), 5u);

        MessageBox::setNextAnswer(false);
        child<QPushButton>(&w, "btnDelete")->click();
        // The question names the zone being deleted.
        QCOMPARE(MessageBox::history().last().text, ResStr(Rs::ZoneDeleteAsk).arg("Цех"));
        MessageBox::setNextAnswer(true);
        child<QPushButton>(&w, "btnDelete")->click();
        // Only one delete, so the declined question sent nothing.
        QTRY_COMPARE(queriesOf("zone_delete").size(), 1);
        QCOMPARE(queriesOf("zone_delete")[0].value("ID_ZONE").toInt(), 5);
    }
};

// QTEST_MAIN provides the QApplication the widgets need; the .moc include is required because the
// Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(tst_AccessZones)
#include "tst_AccessZones.moc"
