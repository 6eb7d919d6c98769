// The operator editor, the operator chooser and the relay-permission dialog
// against the fake server: the exact query of a new operator, the signed-in
// operator's own rights changed only by the server's answer, the name check,
// passwords never shown, and the marks of the relay tree.
#include "app/DM.h"
#include "app/Globals.h"
#include "link/ClientThread.h"
#include "link/Dispatch.h"
#include "model/Controller.h"
#include "model/Coordinator.h"
#include "model/LoginUser.h"
#include "platform/Dialogs.h"
#include "platform/ResStrings.h"
#include "support/FakeClock.h"
#include "support/FakeServer.h"
#include "ui/admin/frmAllowOpenRelay.h"
#include "ui/admin/frmSoftwareUserAddEdit.h"
#include "ui/admin/frmSoftwareUsers.h"
#include "ui/common/InputBox.h"
#include "wire/JsonValue.h"

#include <QCheckBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>
#include <memory>

namespace {

// Loaded into ControllerList by init in this order, which is the order of the CONTROLLERS entries
// in the expected add_admin query; the second record has no relay descriptions, and relayTreeMarks
// expects its output rows to show the numbered-output text instead.
const QList<QByteArray> kControllers{
    R"({"ID":3,"DESCRIPTION":"Главен вход","RELAY_1_DESCRIPTION":"Врата","RELAY_2_DESCRIPTION":"Бариера"})",
    R"({"ID":8,"DESCRIPTION":"Склад"})"};

// The answer init scripts for software_user_incharge; the editor lists both as free holders, and
// row 1 is the holder with ID 12 that newOperatorWithChosenRights attaches.
const QList<QByteArray> kHolders{
    R"({"ID":11,"FIRST_NAME":"Ана","LAST_NAME":"Петрова","MANDATORY_INFO":"A1","ISCOORD":0})",
    R"({"ID":12,"FIRST_NAME":"Борис","LAST_NAME":"Илиев","MANDATORY_INFO":"B2","ISCOORD":0})"};

// Builds a 35-character rights text where position i (counting from 1) is '1' when i is granted;
// rightsWith({1, 5, 20}) sets characters 1, 5 and 20 and leaves the other 32 as '0'. Each number
// must lie between 1 and 35.
QString rightsWith(std::initializer_list<int> granted)
{
    QString r(35, QLatin1Char('0'));
    for (int i : granted)
        r[i - 1] = QLatin1Char('1');
    return r;
}

} // namespace

// Each test gets a fresh temporary directory, data module, fake server and client link from init,
// and cleanup tears them down again, so scripted rules and recorded requests never carry over
// between tests.
class tst_OperatorWindows : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<FakeServer> m_server;
    std::unique_ptr<TDM> m_dm;

    // Finds a widget by object name; the warning names a missing widget, and the null result is
    // returned as it is.
    template <class T>
    static T* child(QWidget* w, const QString& name)
    {
        T* c = w->findChild<T*>(name);
        if (!c)
            qWarning("no child %s", qPrintable(name));
        return c;
    }
    // UIDs of all requests received so far, in arrival order, across every connection.
    QStringList uids() const
    {
        QStringList out;
        for (int i = 0; i < m_server->requestCount(); ++i)
            out << m_server->requestUid(i);
        return out;
    }
    // Scans from the newest request backwards, so a UID sent more than once yields the QRY text of
    // its latest request; a UID never sent gives an empty string.
    QString queryOf(const QString& uid) const
    {
        for (int i = m_server->requestCount() - 1; i >= 0; --i)
            if (m_server->requestUid(i) == uid)
                return m_server->requestObject(i).value("QRY").toString();
        return {};
    }
    // Polls for up to 5 s while processing events, so the client link can write and the fake
    // server can read in the meantime.
    bool waitForUid(const QString& uid)
    {
        return QTest::qWaitFor([&] { return uids().contains(uid); }, 5000);
    }
    // A query as sent: 7-bit ASCII, other characters as upper-case \uXXXX.
    static QString wire(const QString& text)
    {
        QString out;
        for (QChar c : text)
            out += c.unicode() < 0x80 ? QString(c)
                                      : QStringLiteral("\\u") + QString::number(c.unicode(), 16).rightJustified(4, QLatin1Char('0')).toUpper();
        return out;
    }
    // Texts of every message box since init cleared the history, in order; tests compare whole
    // lists, so an extra box fails them.
    static QStringList shownTexts()
    {
        QStringList out;
        for (const auto& s : MessageBox::history())
            out << s.text;
        return out;
    }

private Q_SLOTS:
    // Runs once: the presenter answers every input prompt it is given with no value, so no real
    // input dialog is shown.
    void initTestCase()
    {
        RegisterRecordReaders();
        InputBox::setPresenter([](const InputBox::Asked&) { return std::optional<QString>(); });
    }
    // Builds the shared globals in dependency order: the data module on a fresh temporary path,
    // then the signed-in operator, the controllers and a link to the fake server's port. It also
    // scripts the two lookups the editor tests wait on, so each test only adds its own rules.
    void init()
    {
        MessageBox::clearHistory();
        InputBox::clearHistory();
        m_dir = std::make_unique<QTemporaryDir>();
        m_server = std::make_unique<FakeServer>();
        m_dm = std::make_unique<TDM>(m_dir->path());
        DM = m_dm.get();
        // ID 5 and the password "boss-pw" are what the edit and chooser tests rely on; all 35
        // rights are granted, so before every test the session's rights text is 35 ones.
        DM->LoggedUser = {5, QStringLiteral("boss"), QStringLiteral("boss-pw"), QString(35, QLatin1Char('1'))};
        ControllerList().clear();
        for (const QByteArray& c : kControllers)
            ControllerList().append(std::make_unique<TController>(JsonDocument::parse(c).root()));
        // Created after the server, whose port is only known once it listens.
        ClientThread = new TClientThread(m_server->address(), m_server->port());
        m_server->on("software_user_incharge", {FakeServer::Reply::answer(kHolders)});
        m_server->on("getdepartmentstream", {FakeServer::Reply::answer({R"({"DEPARTMENTS":""})"})});
    }
    // Tears down in reverse: the link first, then the global pointer and lists (which would
    // otherwise outlive the test), then the data module, the server and finally the directory the
    // data module used.
    void cleanup()
    {
        delete ClientThread;
        ClientThread = nullptr;
        DM = nullptr;
        ControllerList().clear();
        SoftwareUserRightsList().clear();
        CoordinatorList().clear();
        m_dm.reset();
        m_server.reset();
        m_dir.reset();
    }

    // A new operator with rights 1, 5 and 20, permitted relays 1 and 2 of
    // the first controller and relay 4 of the second, coordinating one holder:
    // the name is checked first, then exactly this query is sent.
    void newOperatorWithChosenRights()
    {
        m_server->on("check_admin_exist", {FakeServer::Reply::answer({R"({"RESULT":1})"})});
        m_server->on("add_admin", {FakeServer::Reply::answer({R"({"ID":9})"})});
        // An ID of -1 opens the editor for a new operator, as the add_admin query that follows
        // shows.
        TfrmSoftwareUserAddEdit w(nullptr, -1);
        w.show();
        // Waits until both holders are listed and the editor is no longer waiting before any box
        // is typed into.
        QTRY_COMPARE(child<QTableView>(&w, "ngUsersFree")->model()->rowCount(), 2);
        QTRY_VERIFY(!w.waiting());

        child<QLineEdit>(&w, "eName")->setText(QStringLiteral("Нова"));
        child<QLineEdit>(&w, "ePassword")->setText(QStringLiteral("pw-123"));
        child<QLineEdit>(&w, "ePasswordConfirm")->setText(QStringLiteral("pw-123"));
        auto* relayLink = child<QPushButton>(&w, "btnEditRelays");
        // The relay button is disabled while no right is checked and enabled once rights 1, 5 and
        // 20 are.
        QVERIFY(!relayLink->isEnabled());
        for (int r : {1, 5, 20})
            child<QCheckBox>(&w, QStringLiteral("cbRight%1").arg(r))->setChecked(true);
        QVERIFY(relayLink->isEnabled());

        relayLink->click();
        // click returns with the dialog still open, so it is found among the editor's children.
        auto* relays = w.findChild<TfrmAllowOpenRelay*>();
        QVERIFY(relays);
        auto* tree = child<QTreeWidget>(relays, "tvControllers");
        QCOMPARE(tree->topLevelItem(0)->text(0), QStringLiteral("Главен вход"));
        QCOMPARE(tree->topLevelItem(0)->child(1)->text(0), QStringLiteral("Бариера"));
        // Children 0 and 1 are relays 1 and 2 of controller 3; child 3 of the second item is
        // output 4 of controller 8, matching the flags in the expected query.
        tree->topLevelItem(0)->child(0)->setCheckState(0, Qt::Checked);
        tree->topLevelItem(0)->child(1)->setCheckState(0, Qt::Checked);
        tree->topLevelItem(1)->child(3)->setCheckState(0, Qt::Checked);
        child<QPushButton>(relays, "btnOK")->click();

        auto* free = child<QTableView>(&w, "ngUsersFree");
        // Row 1 of the free list is the holder with ID 12.
        free->setCurrentIndex(free->model()->index(1, 1));
        child<QPushButton>(&w, "btnUsersAttach")->click();
        QCOMPARE(w.coordinated(0), QList<qint64>{12});

        // Answers the next message box; shownTexts later shows that the saved notice is the only
        // box.
        MessageBox::setNextAnswer(true);
        child<QPushButton>(&w, "btnOK")->click();
        QTRY_COMPARE(w.result(), int(QDialog::Accepted));
        // filter keeps every UID containing "admin": the name check must come before the save, and
        // only those two are sent.
        QCOMPARE(uids().filter("admin"), (QStringList{"check_admin_exist", "add_admin"}));
        QCOMPARE(queryOf("check_admin_exist"), wire(QStringLiteral(R"({"USERNAME":"Нова"})")));
        // ACCESS_LEVEL is the 35-character rights text, CONTROLLERS has one entry per controller
        // with all four flags, COORDINATOR holds the attached holder and LOG_FUNC is 8 for an
        // addition.
        QCOMPARE(queryOf("add_admin"),
                 wire(QStringLiteral(R"({"USERNAME":"Нова","PASSWORD":"pw-123","ACCESS_LEVEL":"%1",)"
                                R"("CONTROLLERS":[{"ID":3,"ALLOW_OPEN_RELAY_1":1,"ALLOW_OPEN_RELAY_2":1,)"
                                R"("ALLOW_OPEN_RELAY_3":0,"ALLOW_OPEN_RELAY_4":0},{"ID":8,"ALLOW_OPEN_RELAY_1":0,)"
                                R"("ALLOW_OPEN_RELAY_2":0,"ALLOW_OPEN_RELAY_3":0,"ALLOW_OPEN_RELAY_4":1}],)"
                                R"("COORDINATOR":[{"ID":12}],"COORDINATOR_TYPE":0,"LOG_FUNC":8})")
                     .arg(rightsWith({1, 5, 20}))));
        QCOMPARE(shownTexts(), QStringList{ResStr(Rs::OperatorSaved)});
        // Nothing of the password stays in the boxes.
        QVERIFY(child<QLineEdit>(&w, "ePassword")->text().isEmpty());
    }

    // Only an answer that the name is free goes on: a taken name, a refusal
    // and a time-out of the check all stop before anything is saved.
    void nameCheckMustSayFree_data()
    {
        // The reply code picks the scripted answer to the name check: 0 answers RESULT 2, 1
        // answers with ERROR 5 and 2 leaves the server silent.
        QTest::addColumn<int>("reply"); // 0: RESULT 2, 1: ERROR 5, 2: no answer
        QTest::addColumn<QString>("message");
        QTest::newRow("taken") << 0 << ResStr(Rs::OperatorNameExists);
        QTest::newRow("refused") << 1 << ResStr(Rs::InvalidOperation);
        QTest::newRow("time-out") << 2 << ResStr(Rs::CommandTimeout);
    }
    void nameCheckMustSayFree()
    {
        QFETCH(int, reply);
        QFETCH(QString, message);
        // Fake time lets the time-out row end the editor's watch without waiting in real time.
        FakeClock clock;
        if (reply == 0)
            m_server->on("check_admin_exist", {FakeServer::Reply::answer({R"({"RESULT":2})"})});
        else if (reply == 1)
            m_server->on("check_admin_exist", {FakeServer::Reply::error(5)});
        else
            m_server->on("check_admin_exist", {});
        TfrmSoftwareUserAddEdit w(nullptr, -1);
        w.show();
        QTRY_VERIFY(!w.waiting());
        child<QLineEdit>(&w, "eName")->setText(QStringLiteral("admin"));
        child<QLineEdit>(&w, "ePassword")->setText(QStringLiteral("x1"));
        child<QLineEdit>(&w, "ePasswordConfirm")->setText(QStringLiteral("x1"));
        child<QPushButton>(&w, "btnOK")->click();
        QVERIFY(waitForUid("check_admin_exist"));
        if (reply == 2) // the check went to no window: the editor's own watch ends it
            clock.advance(60000);
        QTRY_COMPARE(shownTexts(), QStringList{message});
        QVERIFY(w.isVisible());
        // The pause gives a late add_admin request time to arrive before its absence is checked.
        QTest::qWait(50);
        QVERIFY(!uids().contains("add_admin"));
    }

    // Typing errors stop before any request: a short name, a new operator
    // without a password, a confirmation that differs. Both boxes are masked.
    void enteredValuesChecked_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("confirm");
        QTest::addColumn<QString>("message");
        QTest::newRow("short name") << QString("ab") << QString("pw") << QString("pw") << ResStr(Rs::OperatorNameTooShort);
        QTest::newRow("no password") << QString("abc") << QString() << QString() << ResStr(Rs::OperatorPasswordMissing);
        QTest::newRow("mismatch") << QString("abc") << QString("pw") << QString("pW") << ResStr(Rs::OperatorPasswordMismatch);
    }
    void enteredValuesChecked()
    {
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(QString, confirm);
        QFETCH(QString, message);
        TfrmSoftwareUserAddEdit w(nullptr, -1);
        w.show();
        QTRY_VERIFY(!w.waiting());
        // Both password boxes must mask their text.
        QCOMPARE(child<QLineEdit>(&w, "ePassword")->echoMode(), QLineEdit::Password);
        QCOMPARE(child<QLineEdit>(&w, "ePasswordConfirm")->echoMode(), QLineEdit::Password);
        child<QLineEdit>(&w, "eName")->setText(name);
        child<QLineEdit>(&w, "ePassword")->setText(password);
        child<QLineEdit>(&w, "ePasswordConfirm")->setText(confirm);
        // Any request sent after the click would raise the count.
        const int before = m_server->requestCount();
        child<QPushButton>(&w, "btnOK")->click();
        // The message is already in the history when click returns, so no retry loop is used.
        QCOMPARE(shownTexts(), QStringList{message});
        QTest::qWait(50);
        QCOMPARE(m_server->requestCount(), before);
    }

    // Editing the signed-in operator: the stored password is never shown (a
    // server that sends it in the clear is not believed), the rights of the
    // record fill the boxes (a short text grants nothing past its end), and
    // the session's rights change only when the server confirms the edit.
    void ownRightsChangeOnlyAfterTheAnswer_data()
    {
        QTest::addColumn<bool>("confirmed");
        QTest::newRow("confirmed") << true;
        QTest::newRow("refused") << false;
    }
    void ownRightsChangeOnlyAfterTheAnswer()
    {
        QFETCH(bool, confirmed);
        // Thirty-five ones, as set by init.
        const QString before = DM->LoggedUser.AccessLevel;
        // The stored record carries a 20-character rights text and a password, and the editor must
        // not show that password.
        m_server->on("software_user_rights",
                     {FakeServer::Reply::answer({R"({"ID":5,"USERNAME":"boss","PASSWORD":"boss-pw",)"
                                                 R"("ACCESS_LEVEL":"11111111111111111111","CONTROLLERS":[]})"})});
        // An empty reply list records the request without answering it, so the session can be
        // checked while the edit is still pending.
        m_server->on("edit_admin", {}); // answered by hand below
        TfrmSoftwareUserAddEdit w(nullptr, 5);
        w.show();
        QTRY_COMPARE(child<QLineEdit>(&w, "eName")->text(), QStringLiteral("boss"));
        QTRY_VERIFY(!w.waiting());
        QVERIFY(child<QLineEdit>(&w, "ePassword")->text().isEmpty());
        QVERIFY(SoftwareUserRightsList().first()->Password().isEmpty());
        // The 20 rights from the record, padded with zeros to 35.
        QCOMPARE(w.rightsText(), QString(20, QLatin1Char('1')) + QString(15, QLatin1Char('0')));

        child<QCheckBox>(&w, "cbRight5")->setChecked(false);
        child<QPushButton>(&w, "btnOK")->click();
        QVERIFY(waitForUid("edit_admin"));
        const QJsonObject sent = QJsonDocument::fromJson(queryOf("edit_admin").toUtf8()).object();
        QCOMPARE(sent.value("ID_ADMIN").toInt(), 5);
        QCOMPARE(sent.value("PASSWORD").toString(), QString()); // keeps the password
        // Audit code 9 marks an edit; additions send 8 and deletions 10.
        QCOMPARE(sent.value("LOG_FUNC").toInt(), 9);
        QTest::qWait(50);
        QCOMPARE(DM->LoggedUser.AccessLevel, before);

        // Taken from the newest request, the edit_admin just awaited; the hand-made answer echoes
        // it as scripted answers do.
        const quint32 hndl = quint32(m_server->requestObject(m_server->requestCount() - 1).value("HNDL").toInteger());
        MessageBox::setNextAnswer(true);
        m_server->send(confirmed ? FakeServer::answerFrame("edit_admin", {R"({"ID":5})"}, hndl)
                                 : FakeServer::errorFrame("edit_admin", 5, hndl));
        QTRY_VERIFY(!MessageBox::history().isEmpty());
        if (confirmed) {
            QTRY_COMPARE(w.result(), int(QDialog::Accepted));
            // The record's 20 rights with right 5 cleared (four ones, a zero, fifteen ones),
            // padded with fifteen zeros.
            QCOMPARE(DM->LoggedUser.AccessLevel, QString(4, QLatin1Char('1')) + QLatin1Char('0') +
                                                     QString(15, QLatin1Char('1')) + QString(15, QLatin1Char('0')));
            // The edit sent an empty PASSWORD, so the session keeps the password it had.
            QCOMPARE(DM->LoggedUser.Password, QStringLiteral("boss-pw"));
        } else {
            QCOMPARE(DM->LoggedUser.AccessLevel, before);
            QVERIFY(w.isVisible());
        }
    }

    // A controller shows on when all four outputs are permitted, partly when
    // some are; a click on a partly marked controller permits all four;
    // Cancel keeps the list as it was, OK writes the marks back.
    void relayTreeMarks()
    {
        // Controller 3 permits all four outputs, controller 8 only outputs 1 and 3.
        QList<TRelayPermission> list(2);
        list[0].id = 3;
        list[0].allow = {true, true, true, true};
        list[1].id = 8;
        list[1].allow = {true, false, true, false};
        {
            TfrmAllowOpenRelay d(nullptr, list);
            QCOMPARE(d.controllerState(0), Qt::Checked);
            QCOMPARE(d.controllerState(1), Qt::PartiallyChecked);
            QCOMPARE(child<QTreeWidget>(&d, "tvControllers")->topLevelItem(1)->child(3)->text(0),
                     ResStr(Rs::OperatorOutputNumber).arg(4));
            // Unmarking all and then rejecting must leave the list unchanged.
            child<QPushButton>(&d, "btnUnmarkAll")->click();
            d.reject();
        }
        QVERIFY((list[0].allow == std::array<bool, 4>{true, true, true, true}));
        {
            TfrmAllowOpenRelay d(nullptr, list);
            d.show();
            auto* tree = child<QTreeWidget>(&d, "tvControllers");
            // The click targets the row of controller 8 by its on-screen rectangle.
            const QRect r = tree->visualItemRect(tree->topLevelItem(1));
            // The check box sits at the start of the row.
            QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, QPoint(r.left() + 10, r.center().y()));
            if (d.controllerState(1) != Qt::Checked) // the box further in on some styles
                QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, QPoint(r.left() + 25, r.center().y()));
            QCOMPARE(d.controllerState(1), Qt::Checked);
            // Inverting a fully marked tree clears every output, so after OK both controllers
            // permit none.
            child<QPushButton>(&d, "btnInvert")->click();
            QCOMPARE(d.controllerState(0), Qt::Unchecked);
            child<QPushButton>(&d, "btnOK")->click();
        }
        QVERIFY((list[0].allow == std::array<bool, 4>{}));
        QVERIFY((list[1].allow == std::array<bool, 4>{}));
    }

    // The chooser: a case-insensitive filter; the signed-in operator's
    // password asked (masked) before anything; one's own account cannot be
    // deleted; another is deleted after the warning, with audit code 10.
    void chooserDeletes()
    {
        // Three operators; ID 5 is the signed-in operator.
        m_server->on("software_user_rights",
                     {FakeServer::Reply::answer({R"({"ID":1,"USERNAME":"admin"})", R"({"ID":5,"USERNAME":"boss"})",
                                                 R"({"ID":7,"USERNAME":"Иван Admin"})"})});
        m_server->on("delete_admin", {FakeServer::Reply::answer()});
        TfrmSoftwareUsers w(nullptr, false);
        w.show();
        QTRY_COMPARE(w.shownNames().size(), 3);
        QCOMPARE(w.windowTitle(), ResStr(Rs::OperatorRemoveTitle));
        // "ADM" matches "admin" and the third name, which contains "Admin", but not "boss".
        child<QLineEdit>(&w, "eFilter")->setText(QStringLiteral("ADM"));
        QCOMPARE(w.shownNames(), (QStringList{"admin", "Иван Admin"}));
        auto* grid = child<QTableWidget>(&w, "ngOperators");
        // The first shown row is selected.
        QCOMPARE(grid->currentRow(), 0);

        // A wrong password stops at the masked prompt with only the wrong-password message.
        InputBox::setNextAnswer(QStringLiteral("wrong"));
        child<QPushButton>(&w, "btnOK")->click();
        QVERIFY(InputBox::history().last().masked);
        QCOMPARE(shownTexts(), QStringList{ResStr(Rs::OperatorWrongPassword)});

        // With the correct password, deleting one's own account is refused.
        child<QLineEdit>(&w, "eFilter")->setText(QStringLiteral("boss"));
        InputBox::setNextAnswer(QStringLiteral("boss-pw"));
        child<QPushButton>(&w, "btnOK")->click();
        QCOMPARE(shownTexts().last(), ResStr(Rs::OperatorCannotRemoveSelf));

        // A lower-case filter still finds the operator with ID 7, who is deleted after the
        // warning; the query is plain ASCII, so it is compared without wire().
        child<QLineEdit>(&w, "eFilter")->setText(QStringLiteral("иван"));
        InputBox::setNextAnswer(QStringLiteral("boss-pw"));
        MessageBox::setNextAnswer(true);
        child<QPushButton>(&w, "btnOK")->click();
        QCOMPARE(shownTexts().last(), ResStr(Rs::OperatorConfirmRemove).arg(QStringLiteral("Иван Admin")));
        QTRY_COMPARE(w.result(), int(QDialog::Accepted));
        QCOMPARE(uids().filter("delete_admin").size(), 1);
        QCOMPARE(queryOf("delete_admin"), QStringLiteral(R"({"ID_EDIT":7,"LOG_FUNC":10})"));
    }
};

// QTEST_MAIN creates the application and runs every private slot; the moc include is needed
// because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(tst_OperatorWindows)
#include "tst_OperatorWindows.moc"
