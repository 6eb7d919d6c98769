// The card-holder editor against the fake server: the requests of adding and
// editing a holder in order and to the byte where it matters, the duplicate
// check's outcomes, a save that loses the link, and the rules of its fields.
#include "app/DM.h"
#include "app/Globals.h"
#include "link/ClientThread.h"
#include "link/Dispatch.h"
#include "link/LinkStatus.h"
#include "model/CardController.h"
#include "model/Controller.h"
#include "model/Department.h"
#include "model/Holders.h"
#include "model/JobPosition.h"
#include "model/UserList.h"
#include "platform/Dialogs.h"
#include "platform/ResStrings.h"
#include "support/FakeClock.h"
#include "support/FakeServer.h"
#include "ui/common/InputBox.h"
#include "ui/main/frmMain.h"
#include "ui/users/UserAccessPage.h"
#include "ui/users/frameController.h"
#include "ui/users/frmUsers.h"
#include "wire/JsonValue.h"
#include "wire/JsonWriter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QJsonArray>
#include <QLabel>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {

// Builds one controller record as the server sends it. The id fills %1, then the two-argument arg
// fills %2 with the address and %3 with the description. The port and both reader descriptions are
// fixed. init parses two of these into ControllerList, which gives the access page its two frames.
QByteArray controllerJson(qint64 id, const char* ip, const char* description)
{
    return QStringLiteral(R"({"ID":%1,"IP":"%2","PORT":1234,"DESCRIPTION":"%3",)"
                          R"("RFID_1_DESCRIPTION":"Вход","RFID_2_DESCRIPTION":"Изход"})")
        .arg(id)
        .arg(QLatin1String(ip), QString::fromUtf8(description))
        .toUtf8();
}

// Company (0) with Склад (2) and Охрана (3); Охрана has Нощна смяна (4).
QByteArray departmentsAnswer()
{
    // One row of the tree: sibling goes out as "ID", id as "ID_DEPARTMENT", and the only row with
    // parent -1 is the root.
    struct D {
        int sibling;
        const char* name;
        int id, parent, cost;
        const char* type;
    };
    const D all[] = {{0, "Фирма", 0, -1, 0, ""},
                     {0, "Склад", 2, 0, 410, "Логистика"},
                     {1, "Охрана", 3, 0, 0, ""},
                     {0, "Нощна смяна", 4, 3, 0, ""}};
    // The rows are written as a JSON array, and that array's text is then put into DEPARTMENTS as
    // a string value, so the answer carries the tree as JSON nested inside a string.
    TJsonWriter tree;
    tree.beginArray();
    for (const D& d : all)
        tree.beginObject()
            .field("ID", d.sibling)
            .field("NAME", QString::fromUtf8(d.name))
            .field("ID_DEPARTMENT", d.id)
            .field("PARENT_ID", d.parent)
            .field("COST_CENTER", d.cost)
            .field("TYPE", QString::fromUtf8(d.type))
            .endObject();
    tree.endArray();
    TJsonWriter w;
    w.beginObject().field("DEPARTMENTS", QString::fromUtf8(tree.take())).endObject();
    return w.take();
}
// Two job positions. With the editor's own first entry the combo holds three items, which is what
// open() waits for, so combo index 1 is the position with ORDER_ID 0.
const QList<QByteArray> kPositions = {R"({"ID_JOB_POSITION":1,"DESCRIPTION":"Пазач","ORDER_ID":0})",
                                      R"({"ID_JOB_POSITION":2,"DESCRIPTION":"Склададжия","ORDER_ID":1})"};

// A holder as the server answers it, with numbers beyond 32 bits.
QByteArray holderJson()
{
    // ID_DEPARTMENT 4 places the holder under Охрана, the path the edit test expects in the level
    // combos. EXT_ID, TAB and NDOG all exceed 2147483647, so any narrowing to signed 32 bits would
    // change their digits. PERSONAL_CARD_ID_DATE holds the value the editor sends for a blank
    // date, and it must load back as blank.
    return QStringLiteral(
               R"({"ID":77,"FIRST_NAME":"Мария","SUR_NAME":"Иванова","LAST_NAME":"Петрова",)"
               R"("MANDATORY_INFO":"Мария Петрова","ADDITIONAL_INFO":"бележка","ID_DEPARTMENT":4,)"
               R"("ID_JOB_POSITION":2,"CARD":555,"PERSONAL_CARD_ID":"645123987",)"
               R"("PERSONAL_CARD_ID_DATE":"30.12.1899","EGN":"7501020018","EMAIL":"m@example.com",)"
               R"("IMG_TS":"0","IMG_EXT":"","ENABLED":1,"KOEF":1.25,"ABONAMENT_ENABLED":1,)"
               R"("ABONAMENT_START":"01.03.2024 00:00:00","ABONAMENT_VALIDITYCOUNT":2,)"
               R"("ABONAMENT_VALIDITYTYPE":2,"ABONAMENT_COUNT":0,"ABONAMENT_REPEAT":0,"ABONAMENT_DOW":127,)"
               R"("LICENSE_PLATE":"СА1234ВК","EXT_ID":4000000001,"TAB":2999999999,"PHONE":"555",)"
               R"("LOCATION":"Склад 2","NDOG":3000000000,"DDOG":"15.03.2024","TDOG":"срочен",)"
               R"("RETIRED_DATE":"","ACCESS_TEMPLATE_ID":0,"LPR":1})")
        .toUtf8();
}

} // namespace

// Each test gets a fresh temporary folder, fake server, data module and connected client thread
// from init(), and cleanup() releases them again, so scripted replies and recorded requests never
// carry over from one test to the next.
class tst_frmUsers : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Records every request in arrival order. The helpers below read requests by index, so an
    // index in a test counts from the first request or from the last clearRequests().
    std::unique_ptr<FakeServer> m_server;
    std::unique_ptr<TDM> m_dm;

    // Looks a widget up by object name. A missing name only logs a warning and yields null, so the
    // name shows in the output before a test uses the result.
    template <class T>
    static T* child(QWidget* w, const char* name)
    {
        T* c = w->findChild<T*>(QString::fromLatin1(name));
        if (!c)
            qWarning("no child %s", name);
        return c;
    }
    // Each request carries its query as JSON text in the QRY string. qryText returns it exactly as
    // sent, for byte comparisons, while query() parses it for value checks.
    QByteArray qryText(int i) const { return m_server->requestObject(i).value("QRY").toString().toUtf8(); }
    QJsonObject query(int i) const { return QJsonDocument::fromJson(qryText(i)).object(); }
    // Returns the first request at or after from whose uid begins with uidStart, or -1. Matching
    // by prefix lets "cardoperation" find both the enroll and the update requests.
    int indexOf(const QString& uidStart, int from = 0) const
    {
        for (int i = from; i < m_server->requestCount(); ++i)
            if (m_server->requestUid(i).startsWith(uidStart))
                return i;
        return -1;
    }
    QStringList uids() const
    {
        QStringList out;
        for (int i = 0; i < m_server->requestCount(); ++i)
            out << m_server->requestUid(i);
        return out;
    }
    // Reads the keys with the project's own parser because QJsonObject keeps its keys sorted,
    // which would hide the order in which the editor wrote them.
    QStringList keysInOrder(int i) const
    {
        const JsonDocument doc = JsonDocument::parse(qryText(i));
        QStringList keys;
        const JsonValue root = doc.root();
        for (qsizetype k = 0; k < root.size(); ++k)
            keys << root.keyTextAt(k);
        return keys;
    }
    // Scripts the lists that every editor loads on opening. uid_broadcast is only acknowledged,
    // and the cardoperation pattern gives both card requests an empty answer.
    void scriptLists()
    {
        m_server->on("getdepartmentstream", {FakeServer::Reply::answer({departmentsAnswer()})});
        m_server->on("job_position_list", {FakeServer::Reply::answer(kPositions)});
        m_server->on("workstation_list", {FakeServer::Reply::answer({"{}", R"({"ID":3,"NAME":"PC-3"})"})});
        m_server->on("get_single_user_schedule", {FakeServer::Reply::answer({})});
        m_server->on("workstationuser_list", {FakeServer::Reply::answer({})});
        m_server->on("uid_broadcast", {FakeServer::Reply::ack()});
        m_server->on("cardoperation*", {FakeServer::Reply::answer({})});
    }
    // Opens the editor and waits for its lists (and, editing, the holder).
    std::unique_ptr<TfrmUsers> open(qint64 id)
    {
        // An id of -1 opens the editor for a new holder; any other id loads that holder. The wait
        // ends when the job position combo holds its three entries and OK is enabled.
        // holderNotLoadedCannotBeSaved shows that editing also needs the holder before OK is
        // enabled. After 5 seconds the helper only warns, and the test's own checks then fail.
        auto w = std::make_unique<TfrmUsers>(nullptr, id);
        w->show();
        auto* ok = child<QPushButton>(w.get(), "btnOK");
        if (!QTest::qWaitFor([&] { return child<QComboBox>(w.get(), "cbJobPosition")->count() == 3 && ok->isEnabled(); }, 5000))
            qWarning("the editor did not load");
        return w;
    }
    static void type(QWidget* w, const char* name, const QString& text)
    {
        auto* e = child<QLineEdit>(w, name);
        // Focus plus a full selection make the typed text replace whatever the field held.
        e->setFocus();
        e->selectAll();
        // Key by key, also letters beyond ASCII (keyClicks takes ASCII only).
        for (const QChar ch : text) {
            QTest::sendKeyEvent(QTest::Press, e, Qt::Key_unknown, QString(ch), Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Release, e, Qt::Key_unknown, QString(ch), Qt::NoModifier);
        }
    }

private Q_SLOTS:
    void initTestCase() { RegisterRecordReaders(); }

    // The message and input histories, globals and lists are reset before the client thread
    // connects. The test then waits until the link reports connected, so no test starts sending
    // into a closed link. The remembered controller and reader are also reset so that one test's
    // choices do not preselect the next one's.
    void init()
    {
        MessageBox::clearHistory();
        InputBox::clearHistory();
        m_dir = std::make_unique<QTemporaryDir>();
        m_server = std::make_unique<FakeServer>();
        m_dm = std::make_unique<TDM>(m_dir->path());
        DM = m_dm.get();
        ClientVariant = 16; // "Таб номер" shown
        ClientVariantFlags = 0x0100 | 0x0004;
        ControllerList().clear();
        for (const QByteArray& c : {controllerJson(7, "10.0.0.7", "Главен вход"), controllerJson(9, "10.0.0.9", "Склад")})
            ControllerList().append(std::make_unique<TController>(JsonDocument::parse(c).root()));
        UserList().clear();
        SingleUser().reset();
        TUserAccessPage::rememberedController = -1;
        TUserAccessPage::rememberedReader = -1;
        // By default no camera is found. Only cameraOnlyWhenPresent changes this.
        TfrmUsers::setCameraProbe([] { return false; });
        ClientThread = new TClientThread(m_server->address(), m_server->port());
        QVERIFY(QTest::qWaitFor([] { return LinkStatus().connected(); }, 5000));
    }
    void cleanup()
    {
        // The client thread goes first, while the fake server still exists. Then the globals are
        // cleared and the owned objects are released in the reverse order of their creation.
        delete ClientThread;
        ClientThread = nullptr;
        DM = nullptr;
        ClientVariant = 0;
        ClientVariantFlags = 0;
        ControllerList().clear();
        UserList().clear();
        m_dm.reset();
        m_server.reset();
        m_dir.reset();
    }

    // Adding: typed fields, a picture, a card typed by hand, each controller's
    // readers and time zone, a subscription; then the duplicate check, the add,
    // the broadcast and the card enrolment, in this order, with these values.
    void addHolderSendsEveryRequestInOrder()
    {
        scriptLists();
        // RESULT 1 is the no-duplicate answer. The other codes appear in
        // duplicateCheckOutcomes_data.
        m_server->on("check_user_exists", {FakeServer::Reply::answer({R"({"RESULT":1})"})});
        // The server assigns id 41, which the broadcast, the enrolment and the local list below
        // all carry.
        m_server->on("addedituser", {FakeServer::Reply::answer({R"({"ID":41})"}, 41)});

        auto w = open(-1);
        QCOMPARE(w->windowTitle(), ResStr(Rs::UsersCaptionAdd));
        QVERIFY(!w->findChild<QTabWidget*>("PageControl")->isTabVisible(3)); // no accounts yet
        type(w.get(), "eFirstName", "Иван");
        type(w.get(), "eSurName", "Георгиев");
        type(w.get(), "eLastName", "Петров");
        // For a new holder the screen name is built from the first and last name only. Typing
        // Иван, Георгиев and Петров gives Иван Петров, without the middle name.
        QCOMPARE(child<QLineEdit>(w.get(), "eMandatoryInfo")->text(), QString("Иван Петров"));
        type(w.get(), "eEGN", "7501020018");
        type(w.get(), "eExtID", "4000000001");
        type(w.get(), "eTab", "2999999999");
        type(w.get(), "eNDog", "3000000000");
        type(w.get(), "eKoef", "1.5");
        // Department index 1 is Склад. Its cost centre 410 and type Логистика show in the label,
        // and its ID_DEPARTMENT 2 goes out in the add.
        child<QComboBox>(w.get(), "cbDepartment")->setCurrentIndex(1);  // Склад
        child<QComboBox>(w.get(), "cbJobPosition")->setCurrentIndex(1); // Пазач
        QCOMPARE(child<QLabel>(w.get(), "lblCostCenter")->text(), QString("410 (Логистика)"));
        const QString picture = m_dir->filePath("face.png");
        QImage face(460, 300, QImage::Format_RGB32);
        face.fill(Qt::darkCyan);
        QVERIFY(face.save(picture));
        // The fake dialog hands this path to the next file choice, so the click loads the 460 by
        // 300 picture with no real dialog. The picture is then halved to 230 by 150, as
        // pictureScaling also expects.
        FileDialog::setNextFileName(picture);
        child<QPushButton>(w.get(), "btnPictureLoad")->click();
        QCOMPARE(w->picture().size(), QSize(230, 150));

        // The "Хардуер" page: a card typed by hand, reader 1 of the first
        // controller in zone 3, reader 2 of the second in zone 5, a subscription.
        w->showPage(1);
        TUserAccessPage* page = w->accessPage();
        // The queued input box answer plays the role of the card number typed by hand.
        InputBox::setNextAnswer(QStringLiteral("123456"));
        child<QPushButton>(page, "btnHandEntry")->click();
        QCOMPARE(page->cardNew(), 123456u);
        // There is one frame per controller in ControllerList, and each is found by its controller
        // id.
        QCOMPARE(page->frames().size(), 2);
        TframeController* f7 = page->frameOf(7);
        TframeController* f9 = page->frameOf(9);
        QVERIFY(f7 && f9);
        // The reader flags that these clicks set are checked in the enrolment request further
        // down.
        f7->readerBox(2)->click();
        f7->zoneBox()->setValue(3);
        f9->readerBox(1)->click();
        f9->zoneBox()->setValue(5);
        child<QCheckBox>(page, "cbAbonamentActive")->click();
        // A validity of 3 goes out as AB_VALIDITY_COUNT 3 with AB_VALIDITY_TYPE 1.
        child<QSpinBox>(page, "seValidity")->setValue(3);

        child<QPushButton>(w.get(), "btnOK")->click();
        // QTRY_COMPARE polls because the dialog is accepted only after the server's answers
        // arrive.
        QTRY_COMPARE(w->result(), int(QDialog::Accepted));
        QCOMPARE(w->mResult(), 1);
        // Three list loads plus four save steps make seven requests. There is no getsingleuser or
        // getcardlist because a new holder loads nothing.
        QVERIFY(m_server->waitForRequests(7));
        QCOMPARE(uids(), QStringList({"getdepartmentstream", "job_position_list", "workstation_list",
                                      "check_user_exists", "addedituser", "uid_broadcast", "cardoperationenroll"}));

        // The duplicate check, with the 64-bit external ID as a number.
        QCOMPARE(qryText(3), QByteArray(R"({"ID_USER":0,"MANDATORY_INFO":"\u0418\u0432\u0430\u043D )"
                                        R"(\u041F\u0435\u0442\u0440\u043E\u0432","CARD_ID":123456,)"
                                        R"("LICENSE_PLATE":"","EXT_ID":4000000001})"));
        // The duplicate check goes out with handle 0 and ID_USER 0 for a holder not yet stored.
        // The query above is compared byte for byte, including the escapes of the non-ASCII screen
        // name.
        QCOMPARE(m_server->requestObject(3).value("HNDL").toInt(), 0);

        // The add is checked three ways: its exact key order, exact byte fragments, and parsed
        // values.
        const QByteArray add = qryText(4);
        QCOMPARE(keysInOrder(4),
                 QStringList({"FOR_GROUP", "FIRST_NAME", "SUR_NAME", "LAST_NAME", "EGN", "PERSONAL_CARD_ID",
                              "PERSONAL_CARD_ID_DATE", "MANDATORY_INFO", "ADDITIONAL_INFO", "EMAIL", "CARD",
                              "PICTURE", "ID_EDIT", "IMG_EXT", "IMG_TS", "LICENSE_PLATE", "ID_DEPARTMENT",
                              "ID_JOB_POSITION", "RETIRED", "KOEF", "EXT_ID", "TAB", "PHONE", "LOCATION", "NDOG",
                              "DDOG", "TDOG", "DRETIRED", "AB_ENABLED", "AB_VALIDITY_COUNT", "AB_VALIDITY_TYPE",
                              "AB_START", "AB_COUNT", "AB_REPEAT", "AB_DOW", "ACCESS_TEMPLATE", "LPR", "LOG_FUNC"}));
        // Each fragment includes its trailing comma or its neighbours, so it proves both the
        // value's spelling and its place. The two dates were never set and go out as 30.12.1899,
        // the same value that loads back as a blank date in the edit test.
        for (const char* exact : {R"("EXT_ID":4000000001,)", R"("TAB":2999999999,)", R"("NDOG":3000000000,)",
                                  R"("PERSONAL_CARD_ID_DATE":"30.12.1899",)", R"("DDOG":"30.12.1899",)",
                                  R"("KOEF":1.5,)", R"("CARD":123456,)", R"("ID_EDIT":0,)", R"("IMG_EXT":"png",)",
                                  R"("ID_DEPARTMENT":2,"ID_JOB_POSITION":1,"RETIRED":0,)",
                                  R"("AB_ENABLED":1,"AB_VALIDITY_COUNT":3,"AB_VALIDITY_TYPE":1,)",
                                  R"("ACCESS_TEMPLATE":0,"LPR":0,"LOG_FUNC":2})"})
            QVERIFY2(add.contains(exact), exact);
        const QJsonObject q = query(4);
        QCOMPARE(q.value("EGN").toString(), QString("7501020018"));
        QCOMPARE(q.value("SUR_NAME").toString(), QString("Георгиев"));
        // The picture travels as base64 text. Decoding it must give the same 230 by 150 image that
        // the editor holds.
        const QImage sent = QImage::fromData(QByteArray::fromBase64(q.value("PICTURE").toString().toLatin1()));
        QCOMPARE(sent.size(), QSize(230, 150));
        // IMG_TS is a string holding a number. Once a picture is set it must be above 1600000000;
        // pictureFileAndRemoval shows that removal resets it to "0".
        QVERIFY(q.value("IMG_TS").toString().toLongLong() > 1600000000);

        // The broadcast names the id returned by the add.
        QCOMPARE(qryText(5), QByteArray(R"({"ID_USER":41,"BROADCAST_ID":1})"));
        // The enrolment sends one entry per controller in list order, each with the zone set in
        // its frame. CARDOLD is 0 because the holder had no card. It shares LOG_FUNC 2 with the
        // add, while the edit test expects 3 on both.
        QCOMPARE(QString::fromUtf8(qryText(6)), QString::fromUtf8(R"({"CARD_OPERATION":[)"
                                        R"({"ID_CONTROLLER":7,"ID_USER":41,"CARDOLD":0,"CARDNEW":123456,"TIMEZONE":3,)"
                                        R"("RFID_1":1,"RFID_2":0,"ABONAMENT1":0,"ABONAMENT2":0},)"
                                        R"({"ID_CONTROLLER":9,"ID_USER":41,"CARDOLD":0,"CARDNEW":123456,"TIMEZONE":5,)"
                                        R"("RFID_1":0,"RFID_2":1,"ABONAMENT1":0,"ABONAMENT2":0}],"LOG_FUNC":2})"));
        // This client lists the new holder at once.
        const qsizetype at = FindUserIndex(41);
        QVERIFY(at >= 0);
        QCOMPARE(UserList().at(at)->MANDATORY_INFO(), QString("Иван Петров"));
        QCOMPARE(UserList().at(at)->CARD(), 123456u);
    }

    // Editing: the holder's fields are shown as stored (blank dates blank, the
    // 64-bit numbers whole); an edit of the name sends userEdit with the
    // subscription as loaded (AB_ENABLED 255), then the broadcast and the update.
    void editHolderLoadsAndSendsUpdate()
    {
        ClientVariantFlags = 0x0400 | 0x0004; // four department levels
        scriptLists();
        m_server->on("getsingleuser", {FakeServer::Reply::answer({holderJson()}, 1)});
        // The card list gives card 555 on both controllers. Controller 7 has zone 4, and
        // controller 9 has both readers.
        m_server->on("getcardlist",
                     {FakeServer::Reply::answer(
                         {R"({"ID_USER":77,"ID_CONTROLLER":7,"RFID_READER_1":1,"RFID_READER_2":0,"TIMEZONE":4,"CARD":555})",
                          R"({"ID_USER":77,"ID_CONTROLLER":9,"RFID_READER_1":1,"RFID_READER_2":1,"TIMEZONE":2,"CARD":555})"})});
        m_server->on("check_user_exists", {FakeServer::Reply::answer({R"({"RESULT":1})"})});
        m_server->on("addedituser", {FakeServer::Reply::answer({R"({"ID":77})"}, 77)});

        // Opening id 77 loads the holder and its cards before OK is enabled.
        auto w = open(77);
        QCOMPARE(w->windowTitle(), ResStr(Rs::UsersCaptionEdit));
        QCOMPARE(child<QLineEdit>(w.get(), "eExtID")->text(), QString("4000000001"));
        QCOMPARE(child<QLineEdit>(w.get(), "eTab")->text(), QString("2999999999"));
        QCOMPARE(child<QLineEdit>(w.get(), "eNDog")->text(), QString("3000000000"));
        // The stored 30.12.1899 shows as a blank date, while DDOG 15.03.2024 shows as a real date.
        QCOMPARE(child<QDateEdit>(w.get(), "dtPersonalCardDate")->text().trimmed(), QString());
        QCOMPARE(child<QDateEdit>(w.get(), "dtDDog")->date(), QDate(2024, 3, 15));
        QCOMPARE(child<QLineEdit>(w.get(), "eKoef")->text(), QString("1.25"));
        QVERIFY(child<QCheckBox>(w.get(), "cbLPR")->isChecked());
        // The department's whole path in the four levels.
        QCOMPARE(child<QComboBox>(w.get(), "cbDepartmentLevel1")->currentText(), QString("Охрана"));
        QCOMPARE(child<QComboBox>(w.get(), "cbDepartmentLevel2")->currentText(), QString("Нощна смяна"));
        QCOMPARE(child<QComboBox>(w.get(), "cbJobPosition")->currentText(), QString("Склададжия"));
        // The zone comes from the card list entry for controller 7.
        QCOMPARE(w->accessPage()->frameOf(7)->zoneBox()->value(), 4);
        // Editing: the screen name no longer follows the names.
        type(w.get(), "eFirstName", "Мариана");
        QCOMPARE(child<QLineEdit>(w.get(), "eMandatoryInfo")->text(), QString("Мария Петрова"));

        // Clearing the recorded requests makes the save's requests start at index 0.
        m_server->clearRequests();
        child<QPushButton>(w.get(), "btnOK")->click();
        QTRY_COMPARE(w->result(), int(QDialog::Accepted));
        // When editing, the card step is an update instead of an enroll.
        QVERIFY(m_server->waitForRequests(4));
        QCOMPARE(uids(), QStringList({"check_user_exists", "addedituser", "uid_broadcast", "cardoperationupdate"}));
        QCOMPARE(query(0).value("ID_USER").toInt(), 77);
        // The check carries the stored card 555, since no new card was entered.
        QCOMPARE(query(0).value("CARD_ID").toInt(), 555);
        const QByteArray edit = qryText(1);
        // Untouched fields go back exactly as loaded: the blank card date still as 30.12.1899, and
        // the numbers above 32 bits whole.
        for (const char* exact : {R"("FIRST_NAME":"\u041C\u0430\u0440\u0438\u0430\u043D\u0430",)", R"("ID_EDIT":77,)",
                                  R"("EXT_ID":4000000001,"TAB":2999999999,)", R"("NDOG":3000000000,"DDOG":"15.03.2024",)",
                                  R"("PERSONAL_CARD_ID_DATE":"30.12.1899",)", R"("ID_DEPARTMENT":4,"ID_JOB_POSITION":2,)",
                                  R"("AB_ENABLED":255,)", R"("CARD":555,)", R"("LOG_FUNC":3})"})
            QVERIFY2(edit.contains(exact), exact);
        QCOMPARE(qryText(2), QByteArray(R"({"ID_USER":77,"BROADCAST_ID":2})"));
        const QJsonArray cards = query(3).value("CARD_OPERATION").toArray();
        QCOMPARE(cards.size(), 2);
        // CARDOLD carries the card loaded with the holder.
        QCOMPARE(cards.at(0).toObject().value("CARDOLD").toInt(), 555);
        QCOMPARE(cards.at(0).toObject().value("TIMEZONE").toInt(), 4);
        QCOMPARE(cards.at(1).toObject().value("RFID_2").toInt(), 1);
        QCOMPARE(query(3).value("LOG_FUNC").toInt(), 3);
    }

    // Each outcome of the duplicate check: a duplicate is named and nothing is
    // saved; the typed entry stays for correction, OK enabled again.
    void duplicateCheckOutcomes_data()
    {
        // Each row pairs a scripted reply to check_user_exists with the error text the editor must
        // show.
        QTest::addColumn<QList<FakeServer::Reply>>("reply");
        QTest::addColumn<QString>("message");
        // Wraps one RESULT code in an answer. Codes 2, 3, 4 and 6 each name a different field
        // already taken.
        const auto result = [](int r) {
            return QList<FakeServer::Reply>{FakeServer::Reply::answer({QStringLiteral(R"({"RESULT":%1})").arg(r).toUtf8()})};
        };
        QTest::newRow("screen name taken") << result(2) << ResStr(Rs::UsersDupScreenName);
        QTest::newRow("card taken") << result(3) << ResStr(Rs::UsersDupCard);
        QTest::newRow("licence plate taken") << result(4) << ResStr(Rs::UsersDupPlate);
        QTest::newRow("external ID taken") << result(6) << ResStr(Rs::UsersDupExtId);
        // An error reply, and an acknowledge never followed by an answer, must also end the check
        // with a message.
        QTest::newRow("refused by the server") << QList<FakeServer::Reply>{FakeServer::Reply::error(5)}
                                               << ResStr(Rs::InvalidOperation);
        QTest::newRow("acknowledged, never answered")
            << QList<FakeServer::Reply>{FakeServer::Reply::ack()} << ResStr(Rs::UsersCheckNoAnswer);
    }
    void duplicateCheckOutcomes()
    {
        QFETCH(QList<FakeServer::Reply>, reply);
        QFETCH(QString, message);
        scriptLists();
        m_server->on("check_user_exists", reply);
        auto w = open(-1);
        // Shortening the editor's check timer to 50 ms lets the no-answer row report within the
        // QTRY wait.
        if (message == ResStr(Rs::UsersCheckNoAnswer))
            w->tmrCheck.setInterval(50);
        type(w.get(), "eFirstName", "Иван");
        type(w.get(), "eLastName", "Петров");
        auto* ok = child<QPushButton>(w.get(), "btnOK");
        ok->click();
        QTRY_COMPARE(MessageBox::history().size(), 1);
        QCOMPARE(MessageBox::history().last().caption, ResStr(Rs::CaptionError));
        QCOMPARE(MessageBox::history().last().text, message);
        QVERIFY(w->isVisible());
        QVERIFY(ok->isEnabled());
        QCOMPARE(child<QLineEdit>(w.get(), "eMandatoryInfo")->text(), QString("Иван Петров"));
        // The wait gives any wrongly sent add time to reach the server before the test checks that
        // none arrived.
        QTest::qWait(100);
        QCOMPARE(indexOf("addedituser"), -1);
    }

    // The add or edit that never gets its confirmation: a lost link or a
    // time-out ends the wait with a message; everything typed stays and no
    // card operation is sent.
    void saveWithoutConfirmationKeepsTypedData_data()
    {
        // True loses the link during the add; false keeps the link but lets the answer time out.
        QTest::addColumn<bool>("dropLink");
        QTest::newRow("link lost") << true;
        QTest::newRow("answer timed out") << false;
    }
    void saveWithoutConfirmationKeepsTypedData()
    {
        QFETCH(bool, dropLink);
        // The fake clock lets the time-out row move time forward instead of waiting for it.
        FakeClock clock;
        scriptLists();
        m_server->on("check_user_exists", {FakeServer::Reply::answer({R"({"RESULT":1})"})});
        // Dropping the connection, or answering with nothing, leaves addedituser unconfirmed.
        m_server->on("addedituser", {dropLink ? FakeServer::Reply::drop() : FakeServer::Reply::raw({})});
        auto w = open(-1);
        type(w.get(), "eFirstName", "Иван");
        type(w.get(), "eLastName", "Петров");
        type(w.get(), "ePhone", "0888 123 456");
        InputBox::setNextAnswer(QStringLiteral("777"));
        child<QPushButton>(w->accessPage(), "btnHandEntry")->click();
        auto* ok = child<QPushButton>(w.get(), "btnOK");
        ok->click();
        // Three list loads, the check and the add make five requests.
        QVERIFY(m_server->waitForRequests(5));
        if (!dropLink) {
            // Moving the clock past ServerTimeout and running the check timer by hand expires the
            // pending add.
            clock.advance(quint32(Options().ServerTimeout) + 1);
            ClientThread->tmrCheckTimer();
        }
        QTRY_COMPARE(MessageBox::history().size(), 1);
        // Both rows end with the same text: the time-out message inside the save-failed one.
        QCOMPARE(MessageBox::history().last().text,
                 ResStr(Rs::UsersSaveFailed).arg(ResStr(Rs::CommandTimeout)));
        QVERIFY(w->isVisible());
        QCOMPARE(w->mResult(), 0);
        QCOMPARE(child<QLineEdit>(w.get(), "eMandatoryInfo")->text(), QString("Иван Петров"));
        QCOMPARE(child<QLineEdit>(w.get(), "ePhone")->text(), QString("0888 123 456"));
        QCOMPARE(w->accessPage()->cardNew(), 777u);
        QVERIFY(child<QPushButton>(w.get(), "btnCancel")->isEnabled());
        // The wait lets any late broadcast or card operation be recorded before the test checks
        // that none came.
        QTest::qWait(50);
        QCOMPARE(indexOf("cardoperation"), -1);
        QCOMPARE(indexOf("uid_broadcast"), -1);
        // With the link down OK says so and sends nothing.
        if (dropLink) {
            QTRY_VERIFY(ok->isEnabled());
            MessageBox::clearHistory();
            const int before = m_server->requestCount();
            // The server stops accepting so the client cannot reconnect, and any connection still
            // open is dropped, so the next click meets a link that is down.
            m_server->stopListening();
            if (LinkStatus().connected())
                m_server->dropConnection();
            QTRY_VERIFY(!LinkStatus().connected());
            // With no link the click reports CannotConnect at once, and the request count stays
            // where it was before.
            ok->click();
            QCOMPARE(MessageBox::history().size(), 1);
            QCOMPARE(MessageBox::history().last().text, ResStr(Rs::CannotConnect));
            QCOMPARE(m_server->requestCount(), before);
        }
    }

    // A holder that never loads cannot be saved over (OK stays disabled).
    void holderNotLoadedCannotBeSaved()
    {
        scriptLists();
        // The holder request fails with an error, so the editor never gets the data that enables
        // OK.
        m_server->on("getsingleuser", {FakeServer::Reply::error(5)});
        m_server->on("getcardlist", {FakeServer::Reply::answer({})});
        TfrmUsers w(nullptr, 77);
        w.show();
        // Waiting for getcardlist and for the error message lets both loads run their course
        // before OK is checked.
        QTRY_VERIFY(indexOf("getcardlist") >= 0);
        QTRY_COMPARE(MessageBox::history().size(), 1);
        QTest::qWait(50);
        QVERIFY(!child<QPushButton>(&w, "btnOK")->isEnabled());
    }

    // The rows cover a valid number, a 2000s birth written as month plus 40, surrounding blanks
    // that CheckEGN accepts, month plus 20 which it refuses, a wrong last digit, an impossible
    // date, nine digits and a letter.
    void egnRule_data()
    {
        QTest::addColumn<QString>("egn");
        QTest::addColumn<bool>("valid");
        QTest::newRow("born 1975") << "7501020018" << true;
        QTest::newRow("born 2005 (month + 40)") << "0542150007" << true;
        QTest::newRow("blanks around") << " 7501020018 " << true;
        QTest::newRow("month + 20 refused") << "0522150002" << false;
        QTest::newRow("wrong check digit") << "7501020019" << false;
        QTest::newRow("30 February") << "7502300013" << false;
        QTest::newRow("nine digits") << "750102001" << false;
        QTest::newRow("letter") << "75010200a8" << false;
    }
    void egnRule()
    {
        QFETCH(QString, egn);
        QFETCH(bool, valid);
        QCOMPARE(TfrmUsers::CheckEGN(egn), valid);
    }

    // The expected sizes fit each image into 230 by 205, keeping its ratio and rounding down. A
    // 300 by 400 image takes height 205 and width 300 times 205/400 = 153.75, so 153. A 100 square
    // grows to 205, and a 5000 by 3 strip still keeps 1 pixel of height.
    void pictureScaling_data()
    {
        QTest::addColumn<QSize>("from");
        QTest::addColumn<QSize>("to");
        QTest::newRow("landscape") << QSize(460, 300) << QSize(230, 150);
        QTest::newRow("portrait") << QSize(300, 400) << QSize(153, 205);
        QTest::newRow("square") << QSize(100, 100) << QSize(205, 205);
        QTest::newRow("thin strip") << QSize(5000, 3) << QSize(230, 1);
    }
    void pictureScaling()
    {
        QFETCH(QSize, from);
        QFETCH(QSize, to);
        QImage img(from, QImage::Format_RGB32);
        img.fill(Qt::red);
        QCOMPARE(TfrmUsers::ScalePicture(img).size(), to);
    }

    // An unreadable picture file is named and the old picture kept; removing
    // asks first and clears the time stamp to "0".
    void pictureFileAndRemoval()
    {
        scriptLists();
        auto w = open(-1);
        QImage img(300, 400, QImage::Format_RGB32);
        img.fill(Qt::blue);
        // setPicture takes an image already in memory. 300 by 400 is stored as 153 by 205, and
        // this must survive the failed load below.
        w->setPicture(img, QStringLiteral("png"));
        const QString broken = m_dir->filePath("broken.jpg");
        QFile f(broken);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not a picture");
        f.close();
        // A file named .jpg without image data fails to load and shows one message. The picture
        // and its extension stay as they were.
        QVERIFY(!w->loadPictureFile(broken));
        QCOMPARE(MessageBox::history().size(), 1);
        QCOMPARE(w->picture().size(), QSize(153, 205));
        QCOMPARE(w->pictureExtension(), QString("png"));
        // The next message box answers yes, so the removal goes ahead.
        MessageBox::setNextAnswer(true);
        child<QPushButton>(w.get(), "btnPictureRemove")->click();
        QVERIFY(w->picture().isNull());
        QCOMPARE(w->pictureTimestamp(), QString("0"));
        QCOMPARE(w->pictureExtension(), QString());
    }

    // The service card's file: the screen name made a bare file name inside
    // the export folder, never a path out of it.
    void pdfFileName_data()
    {
        // Separators, the drive colon and reserved characters each become an underscore.
        // ../../etc/passwd ends as _.._etc_passwd, a plain name, and a name with nothing usable
        // falls back to download.
        QTest::addColumn<QString>("screenName");
        QTest::addColumn<QString>("file");
        QTest::newRow("plain") << "Иван Петров" << "Иван Петров.pdf";
        QTest::newRow("up and out") << "../../etc/passwd" << "_.._etc_passwd.pdf";
        QTest::newRow("drive and backslashes") << "C:\\Windows\\x" << "C__Windows_x.pdf";
        QTest::newRow("reserved characters") << "a<b>c|d?e*" << "a_b_c_d_e_.pdf";
        QTest::newRow("nothing usable") << " .. " << "download.pdf";
    }
    void pdfFileName()
    {
        QFETCH(QString, screenName);
        QFETCH(QString, file);
        const QString folder = m_dir->filePath("PDFExport");
        const QString path = TfrmUsers::PdfFilePath(folder, screenName);
        QCOMPARE(QFileInfo(path).fileName(), file);
        // The file must sit directly in the export folder, so no screen name can lead out of it.
        QCOMPARE(QFileInfo(path).absolutePath(), QFileInfo(folder).absoluteFilePath());
    }
    void pdfExportWritesTheCard()
    {
        scriptLists();
        auto w = open(-1);
        type(w.get(), "eFirstName", "Иван");
        // The slash in the last name turns into an underscore in the file name.
        type(w.get(), "eLastName", "Петров/Иванов");
        QVERIFY(child<QPushButton>(w.get(), "btnPDFExport")->isVisibleTo(w.get()));
        child<QPushButton>(w.get(), "btnPDFExport")->click();
        // The card goes into PDFExport under the data module's LPath. More than 1000 bytes shows
        // that content was written, and an information box reports the export.
        const QString expected = QDir(m_dm->LPath + "PDFExport").filePath("Иван Петров_Иванов.pdf");
        QVERIFY(QFileInfo(expected).size() > 1000);
        QCOMPARE(MessageBox::history().last().kind, MessageBox::Kind::Information);
    }

    // Blank dates: Backspace blanks a date, a digit on a blank date starts one.
    void blankDates()
    {
        scriptLists();
        auto w = open(-1);
        auto* d = child<QDateEdit>(w.get(), "dtDDog");
        // A new holder's contract date starts blank.
        QCOMPARE(d->text().trimmed(), QString());
        d->setFocus();
        QTest::keyClick(d, Qt::Key_1);
        // A digit typed into the blank date starts a date whose year is after 2000.
        QVERIFY(d->date().isValid() && d->date().year() > 2000);
        QTest::keyClick(d, Qt::Key_Backspace);
        QCOMPARE(d->text().trimmed(), QString());
    }

    // The camera button is offered only with a camera; a picture taken comes
    // in scaled like any other.
    void cameraOnlyWhenPresent()
    {
        // The inner block closes the first editor before the probe changes, so each editor is
        // checked with the probe as it was set before that editor opened.
        scriptLists();
        {
            auto w = open(-1);
            QVERIFY(!child<QPushButton>(w.get(), "btnPictureCamera")->isEnabled());
        }
        TfrmUsers::setCameraProbe([] { return true; });
        // This capture stands in for the camera. Its 640 by 480 frame is scaled like a loaded
        // file, to 230 by 172, and stored as jpg.
        TfrmUsers::setCameraCapture([](QWidget*) {
            QImage img(640, 480, QImage::Format_RGB32);
            img.fill(Qt::gray);
            return img;
        });
        auto w = open(-1);
        auto* camera = child<QPushButton>(w.get(), "btnPictureCamera");
        QVERIFY(camera->isEnabled());
        camera->click();
        QCOMPARE(w->picture().size(), QSize(230, 172));
        QCOMPARE(w->pictureExtension(), QString("jpg"));
        // init resets only the probe, so the capture is cleared here for the tests that follow.
        TfrmUsers::setCameraCapture({});
    }

    // "Отказ" and Escape ask before anything typed is dropped; a close by the
    // program (end of session) does not.
    void cancelAsksFirst()
    {
        scriptLists();
        auto w = open(-1);
        // Answering no to the question keeps the editor open. The Escape that follows is answered
        // yes, which closes the editor as rejected.
        MessageBox::setNextAnswer(false);
        child<QPushButton>(w.get(), "btnCancel")->click();
        QVERIFY(w->isVisible());
        MessageBox::setNextAnswer(true);
        QTest::keyClick(w.get(), Qt::Key_Escape);
        QVERIFY(!w->isVisible());
        QCOMPARE(w->result(), int(QDialog::Rejected));
        QCOMPARE(MessageBox::history().size(), 2);
        QCOMPARE(MessageBox::history().last().text, ResStr(Rs::UsersAskCancel));
        // A close() by the program asks nothing, so the history stays at two entries.
        auto other = open(-1);
        other->close();
        QVERIFY(!other->isVisible());
        QCOMPARE(MessageBox::history().size(), 2);
    }

    // The ID-document reader writes into the open editor as if typed.
    void documentReaderFillsTheEditor()
    {
        scriptLists();
        auto w = open(-1);
        // The data goes through applyDocumentData as typed input would, so the screen name is
        // built from the first and last name and the card date is set.
        TfrmUsers::TDocumentData d;
        d.firstName = QStringLiteral("Петя");
        d.lastName = QStringLiteral("Димова");
        d.egn = QStringLiteral("7501020018");
        d.personalCardId = QStringLiteral("123456789");
        d.personalCardDate = QDate(2020, 5, 4);
        w->applyDocumentData(d);
        QCOMPARE(child<QLineEdit>(w.get(), "eMandatoryInfo")->text(), QString("Петя Димова"));
        QCOMPARE(child<QDateEdit>(w.get(), "dtPersonalCardDate")->date(), QDate(2020, 5, 4));
        QCOMPARE(child<QLineEdit>(w.get(), "eEGN")->text(), QString("7501020018"));
    }
};

// QTEST_MAIN supplies main(). The moc include is needed because the Q_OBJECT test class lives in
// this .cpp file.
QTEST_MAIN(tst_frmUsers)
#include "tst_frmUsers.moc"
