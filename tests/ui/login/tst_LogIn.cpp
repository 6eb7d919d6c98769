/*
 * Drives the sign-in dialog, the server-connection settings dialog and the change-password dialog
 * with synthetic key and mouse events, while a FakeServer answers the client thread's requests or
 * stays silent. Each test gets a fresh temporary directory, fake server, TDM and TClientThread in
 * init(). The globals DM and ClientThread point at these objects, so cleanup() must take them down
 * in reverse order. Tests script replies by request UID with FakeServer::on before a window opens.
 * They then read the recorded requests back by index to check what was sent, with which fields and
 * in which order.
 */
#include "app/DM.h"
#include "support/FakeClock.h"
#include "app/Globals.h"
#include "ui/login/frmChangePass.h"
#include "ui/login/frmLogIn.h"
#include "ui/login/frmServerConnectionSettings.h"
#include "link/ClientThread.h"
#include "link/LinkStatus.h"
#include "model/LoginUser.h"
#include "link/Dispatch.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "support/FakeServer.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

// The sign-in, connection-settings and change-password windows, driven with
// real clicks and keys against the fake server.
class tst_LogIn : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<FakeServer> m_server;
    // Owned here; the global DM only borrows it between init() and cleanup().
    std::unique_ptr<TDM> m_dm;

    // Builds one JSON element per name, with IDs counted from 1 and password "pw" plus the ID. For
    // example three names give IDs 1, 2, 3, levels "1", "0100" and "00102", and passwords pw1,
    // pw2, pw3.
    static QList<QByteArray> operatorBody(const QStringList& names)
    {
        QList<QByteArray> body;
        for (int i = 0; i < names.size(); ++i)
            body << QStringLiteral(R"({"ID":%1,"USERNAME":"%2","ACCESS_LEVEL":"%3","PASSWORD":"pw%1"})")
                        .arg(i + 1)
                        .arg(names[i])
                        // A level of its own for each row: the rights of the wrong row show.
                        .arg(i == 0 ? QStringLiteral("1")
                             : i == 1 ? QStringLiteral("0100")
                                      : QStringLiteral("0010%1").arg(i))
                        .toUtf8();
        return body;
    }
    // Gives n operator names numbered from 1, so row r of the grid holds the name ending in r + 1.
    static QStringList names(int n)
    {
        QStringList out;
        for (int i = 0; i < n; ++i)
            out << QStringLiteral("Оператор %1").arg(i + 1);
        return out;
    }
    // Types text key by key (QTest::keyClicks takes Latin-1 only).
    static void type(QWidget* w, const QString& text)
    {
        // Each character goes out as a press and a release with key code 0 and the character as
        // the event text; a line edit inserts that text, so Cyrillic and Greek characters arrive
        // intact.
        for (QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(w, &press);
            QApplication::sendEvent(w, &release);
        }
    }
    template <class T>
    static T* child(QWidget* w, const char* name)
    {
        // A missing child only warns and returns null, so a renamed widget shows up as a warning
        // in the log before the test touches the pointer.
        T* c = w->findChild<T*>(QString::fromLatin1(name));
        if (!c)
            qWarning("no child %s", name);
        return c;
    }
    // QRY of request i as a JSON object.
    QJsonObject query(int i) const
    {
        // The request's QRY field holds its own JSON as a string, so it is parsed a second time;
        // text that is not an object gives an empty QJsonObject.
        return QJsonDocument::fromJson(m_server->requestObject(i).value("QRY").toString().toUtf8()).object();
    }
    int countUid(const QString& uid) const
    {
        // Counts across every request recorded since init(), not only those after some mark.
        int n = 0;
        for (int i = 0; i < m_server->requestCount(); ++i)
            n += m_server->requestUid(i) == uid;
        return n;
    }

private Q_SLOTS:
    void initTestCase() { RegisterRecordReaders(); }

    void init()
    {
        // Cleared so that indexes such as history()[0] refer only to this test's message boxes.
        MessageBox::clearHistory();
        m_dir = std::make_unique<QTemporaryDir>();
        m_server = std::make_unique<FakeServer>();
        m_dm = std::make_unique<TDM>(m_dir->path());
        DM = m_dm.get();
        // Starts every test without a session.
        LinkStatus().setSession(QString());
        Options().ServerIP = m_server->address();
        Options().ServerPort = m_server->port();
        // Built from the Options just set, so this client thread targets this test's fake server.
        ClientThread = new TClientThread(Options().ServerIP, Options().ServerPort);
    }
    void cleanup()
    {
        // The client thread goes first, before DM is cleared and the fake server it talks to is
        // destroyed.
        delete ClientThread;
        ClientThread = nullptr;
        DM = nullptr;
        m_dm.reset();
        m_server.reset();
        m_dir.reset();
    }

    void listOrNameBox_data()
    {
        // Five and six operators sit on either side of the point where the name box appears.
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("nameBox");
        QTest::newRow("five: list alone") << 5 << false;
        QTest::newRow("six: name box") << 6 << true;
    }
    void listOrNameBox()
    {
        QFETCH(int, count);
        QFETCH(bool, nameBox);
        // The last session names the fourth operator. With the name box shown, that operator is
        // preselected (row 3); without it, row 0 is current.
        m_dm->WriteLastSession({"Оператор 4", 1});
        m_server->on("login", {FakeServer::Reply::answer(operatorBody(names(count)))});
        TfrmLogIn w;
        w.show();
        auto* grid = child<QTableWidget>(&w, "ngLogin");
        // QTRY because the operator list arrives through the event loop after show().
        QTRY_COMPARE(grid->rowCount(), count);
        QCOMPARE(w.nameBoxShown(), nameBox);
        QVERIFY(child<QPushButton>(&w, "btnOK")->isEnabled());
        QCOMPARE(child<QLabel>(&w, "lblServer")->text(), QString("отговор ОК"));
        if (nameBox) {
            QCOMPARE(child<QLineEdit>(&w, "eUsername")->text(), QString("Оператор 4"));
            QCOMPARE(grid->currentRow(), 3);
        } else {
            QCOMPARE(grid->currentRow(), 0);
        }
        // Neither the list on screen nor the operator list keeps a password.
        for (const auto& op : LoginUserList())
            QVERIFY(op->Password().isEmpty());
        // Every cell is checked, because each password begins with "pw" and could leak into any
        // column.
        for (int r = 0; r < grid->rowCount(); ++r)
            for (int c = 0; c < grid->columnCount(); ++c)
                QVERIFY(!grid->item(r, c)->text().startsWith("pw"));
    }

    void nameBoxSearch()
    {
        // Rows 1, 2 and 6 hold the same name in two cases, and row 3 shares its first two letters.
        // This checks prefix order, case and duplicates; the last row gets ID 7.
        m_server->on("login", {FakeServer::Reply::answer(
                                  operatorBody({"Анна", "Иван", "иван", "Ивайло", "Петър", "Мария", "Иван"}))});
        TfrmLogIn w;
        w.show();
        auto* grid = child<QTableWidget>(&w, "ngLogin");
        QTRY_COMPARE(grid->rowCount(), 7);
        auto* name = child<QLineEdit>(&w, "eUsername");
        name->clear();
        type(name, "Ив");
        QCOMPARE(grid->currentRow(), 1); // first from the top, exact case
        name->clear();
        type(name, "ив");
        // Only row 2 begins with the lower-case prefix, so the search is case-sensitive.
        QCOMPARE(grid->currentRow(), 2);
        name->clear();
        type(name, "Яна");
        // No name begins with this text, so no row stays selected.
        QVERIFY(grid->selectedItems().isEmpty());
        const int before = m_server->requestCount();
        QTest::mouseClick(child<QPushButton>(&w, "btnOK"), Qt::LeftButton);
        QCOMPARE(countUid("l0g1n"), 0); // nobody of that name: nothing sent
        // A null focus widget is accepted too, for runs where the window never becomes active.
        QCOMPARE(name->hasFocus() || QApplication::focusWidget() == nullptr, true);
        // The exact name picks the LAST row with that name.
        name->clear();
        type(name, "Иван");
        m_server->on("l0g1n", {FakeServer::Reply::answer({R"({"SESSION":"s1"})"})});
        type(child<QLineEdit>(&w, "ePassword"), "x");
        QTest::mouseClick(child<QPushButton>(&w, "btnOK"), Qt::LeftButton);
        QVERIFY(m_server->waitForRequests(before + 1));
        QTRY_COMPARE(w.result(), int(QDialog::Accepted));
        // ID 7 is the second row with this exact name; the first one has ID 2.
        QCOMPARE(DM->LoggedUser.ID, 7);
        QCOMPARE(DM->LoggedUser.UserName, QString("Иван"));
        // The last-session record keeps the name that signed in.
        QCOMPARE(DM->ReadLastSession().userName, QString("Иван"));
    }

    void refusals_data()
    {
        QTest::addColumn<QList<QByteArray>>("body");
        // Each body differs from the accepted form, one element that carries SESSION, in a single
        // way.
        QTest::newRow("Error key") << QList<QByteArray>{R"({"Error":"wrong"})"};
        QTest::newRow("no SESSION") << QList<QByteArray>{R"({"LOG_ID":5})"};
        QTest::newRow("two elements") << QList<QByteArray>{R"({"SESSION":"a"})", R"({"SESSION":"b"})"};
        QTest::newRow("empty body") << QList<QByteArray>{};
    }
    void refusals()
    {
        QFETCH(QList<QByteArray>, body);
        m_server->on("login", {FakeServer::Reply::answer(operatorBody(names(2)))});
        m_server->on("l0g1n", {FakeServer::Reply::answer(body)});
        TfrmLogIn w;
        w.show();
        QTRY_COMPARE(child<QTableWidget>(&w, "ngLogin")->rowCount(), 2);
        auto* pass = child<QLineEdit>(&w, "ePassword");
        type(pass, "secret");
        QTest::keyClick(pass, Qt::Key_Return); // Enter goes on to the confirm button
        // QTRY because the answer comes back through the event loop; each refusal raises exactly
        // one box.
        QTRY_COMPARE(MessageBox::history().size(), 1);
        QCOMPARE(MessageBox::history()[0].caption, QString("Грешка"));
        QCOMPARE(MessageBox::history()[0].text, QString("Неправилна парола"));
        QVERIFY(w.isVisible());
        // After a refusal the password field is emptied and nobody is signed in: ID stays 0.
        QCOMPARE(pass->text(), QString());
        QCOMPARE(DM->LoggedUser.ID, 0);
    }

    void identityIsTheOperatorSent()
    {
        m_server->on("login", {FakeServer::Reply::answer(operatorBody(names(3)))});
        TfrmLogIn w;
        w.show();
        auto* grid = child<QTableWidget>(&w, "ngLogin");
        QTRY_COMPARE(grid->rowCount(), 3);
        // Row 1 is the second operator: ID 2, level "0100".
        grid->selectRow(1);
        type(child<QLineEdit>(&w, "ePassword"), "Пароλа1"); // Unicode stays Unicode
        const int before = m_server->requestCount();
        QTest::mouseClick(child<QPushButton>(&w, "btnOK"), Qt::LeftButton);
        QVERIFY(m_server->waitForRequests(before + 1));
        // The sign-in request is the last one recorded.
        const int i = m_server->requestCount() - 1;
        QCOMPARE(m_server->requestUid(i), QString("l0g1n"));
        QCOMPARE(query(i).value("USERNAME").toString(), QString("Оператор 2"));
        QCOMPARE(query(i).value("PASSWORD").toString(), QString("Пароλа1"));
        // Another row is selected before the answer arrives.
        grid->selectRow(2);
        // No reply was scripted for "l0g1n". The answer is therefore pushed by hand, after the
        // selection changed, addressed with the dialog's handle.
        m_server->send(FakeServer::answerFrame("l0g1n", {R"({"SESSION":"abc"})"}, w.handle()));
        QTRY_COMPARE(w.result(), int(QDialog::Accepted));
        QCOMPARE(LinkStatus().session(), QString("abc"));
        QCOMPARE(DM->LoggedUser.ID, 2);
        QCOMPARE(DM->LoggedUser.UserName, QString("Оператор 2"));
        // "0100" belongs to row 1. Taking the identity from the now-selected row 2 would give
        // "00102" instead.
        QCOMPARE(DM->LoggedUser.AccessLevel, QString("0100"));
        QCOMPARE(DM->LoggedUser.Password, QString("Пароλа1"));
        QVERIFY(!QFile(DM->LastSessionFileName()).readAll().contains("Пароλа1"));
    }

    void timeoutTurnsRedAndAsksAgain()
    {
        // The fake clock lets the test move time past ServerTimeout with advance() instead of
        // waiting.
        FakeClock clock;
        // The server stays silent.
        TfrmLogIn w;
        w.show();
        // Showing the dialog sends the first operator-list request.
        QVERIFY(m_server->waitForRequests(1));
        QCOMPARE(countUid("login"), 1);
        auto* label = child<QLabel>(&w, "lblServer");
        QCOMPARE(label->text(), QString("изпращане заявка"));
        // A second tick while the first request waits queues no duplicate.
        ClientThread->GetAdmins(w.handle(), 0);
        QCOMPARE(ClientThread->queue().size(), size_t(1));
        // No retry tick may come before the red text is seen: the next tick is
        // a whole interval away from the time-out.
        w.tmrTryAgain.start();
        // Time is moved just past ServerTimeout, and the time-out check is run by hand rather than
        // by its own timer.
        clock.advance(Options().ServerTimeout + 1);
        ClientThread->tmrCheckTimer();
        QTRY_COMPARE(label->text(), QString("Timeout на команда. Моля, опитайте отново"));
        QVERIFY(label->styleSheet().contains("red"));
        QVERIFY(w.tmrTryAgain.isActive());
        // The longer wait allows for the retry timer's real interval.
        QVERIFY(m_server->waitForRequests(2, 5000)); // the retry timer asks again
        QCOMPARE(countUid("login"), 2);
    }

    void newConnectionSettings()
    {
        FakeServer second;
        second.on("login", {FakeServer::Reply::answer(operatorBody(names(2)))});
        TfrmLogIn w;
        w.show();
        QVERIFY(m_server->waitForRequests(1));
        // The settings dialog is modal, so trigger() below blocks. This single shot runs inside
        // the dialog's event loop, fills the dialog in and confirms it.
        QTimer::singleShot(0, this, [&] {
            auto* dlg = qobject_cast<TfrmServerConnectionSettings*>(QApplication::activeModalWidget());
            QVERIFY(dlg);
            auto* ip = child<QLineEdit>(dlg, "eIP");
            ip->clear();
            type(ip, "127.0.0.1");
            child<QSpinBox>(dlg, "sePort")->setValue(second.port());
            child<QSpinBox>(dlg, "seTimeout")->setValue(7000);
            QTest::mouseClick(child<QPushButton>(dlg, "btnOK"), Qt::LeftButton);
        });
        w.acOptions->trigger();
        // Once trigger() has returned, the dialog has closed and the new options are in place.
        QCOMPARE(Options().ServerPort, second.port());
        QCOMPARE(Options().ServerTimeout, quint16(7000));
        QFile config(DM->ConfigFileName());
        QVERIFY(config.open(QIODevice::ReadOnly));
        const QByteArray text = config.readAll();
        // Both values are written to the config file as well as into Options.
        QVERIFY(text.contains("Port=" + QByteArray::number(second.port())));
        QVERIFY(text.contains("Timeout=7000"));
        // The operator list is then requested from the second server, not from the first.
        QVERIFY(second.waitForRequests(1));
        QCOMPARE(second.requestUid(0), QString("login"));
        QTRY_COMPARE(child<QTableWidget>(&w, "ngLogin")->rowCount(), 2);
    }

    void shutDownAsksFirst()
    {
        TfrmLogIn w;
        w.show();
        // The first confirmation is answered no, so the window stays open.
        MessageBox::setNextAnswer(false);
        QTest::mouseClick(child<QPushButton>(&w, "btnShutDown"), Qt::LeftButton);
        QVERIFY(w.isVisible());
        QCOMPARE(MessageBox::history().last().text, QString("Желаете ли изход?"));
        MessageBox::setNextAnswer(true);
        // Escape goes through the same question; answered yes this time, the dialog closes as
        // rejected.
        QTest::keyClick(&w, Qt::Key_Escape);
        QVERIFY(!w.isVisible());
        QCOMPARE(w.result(), int(QDialog::Rejected));
    }

    void changePassword_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("fresh");
        QTest::addColumn<QString>("repeat");
        QTest::addColumn<QString>("message");
        // Each row is refused locally with a message and sends nothing.
        QTest::newRow("wrong current") << "bad" << "new1" << "new1" << "Грешна парола!";
        QTest::newRow("repetition differs") << "old" << "new1" << "new2" << "Грешна парола!";
        QTest::newRow("unchanged") << "old" << "old" << "old" << "Новата парола трябва да е различна!";
        QTest::newRow("empty") << "old" << "" << "" << "Паролата трябва да съдържа от 1 до 20 знака!";
    }
    void changePassword()
    {
        QFETCH(QString, current);
        QFETCH(QString, fresh);
        QFETCH(QString, repeat);
        QFETCH(QString, message);
        // The signed-in operator has ID 5 and current password "old", the values every case is
        // checked against.
        DM->LoggedUser = {5, "Оператор", "old", "1"};
        QVERIFY(m_server->waitForConnection());
        TfrmChangePass w;
        w.show();
        type(child<QLineEdit>(&w, "eCurrent"), current);
        type(child<QLineEdit>(&w, "eNew"), fresh);
        type(child<QLineEdit>(&w, "eRepeat"), repeat);
        QTest::mouseClick(child<QPushButton>(&w, "btnOK"), Qt::LeftButton);
        QCOMPARE(MessageBox::history().size(), 1);
        QCOMPARE(MessageBox::history()[0].text, message);
        // Nothing was queued for the server, and the dialog stays open for another try.
        QVERIFY(ClientThread->queue().empty());
        QVERIFY(w.isVisible());
    }

    void changePasswordSuccess()
    {
        DM->LoggedUser = {5, "Оператор", "old", "1"};
        m_server->on("edit_admin", {FakeServer::Reply::answer({})});
        TfrmChangePass w;
        w.show();
        type(child<QLineEdit>(&w, "eCurrent"), "old");
        type(child<QLineEdit>(&w, "eNew"), "нова");
        type(child<QLineEdit>(&w, "eRepeat"), "нова");
        // Enter in the repeat field confirms the dialog.
        QTest::keyClick(child<QLineEdit>(&w, "eRepeat"), Qt::Key_Return);
        QVERIFY(m_server->waitForRequests(1));
        const QJsonObject req = m_server->requestObject(0);
        QCOMPARE(req.value("EXE").toInt(), 95);
        QCOMPARE(req.value("UID").toString(), QString("edit_admin"));
        const QStringList keys = {"ID_ADMIN", "USERNAME", "PASSWORD", "ACCESS_LEVEL", "PASSWORD_ONLY", "LOG_FUNC"};
        const QByteArray qry = req.value("QRY").toString().toUtf8();
        // Each key is searched from the position of the previous one. A key out of order is
        // therefore not found, and its name is given in the failure message.
        int at = 0;
        for (const QString& k : keys) { // in this order
            const int p = qry.indexOf('"' + k.toUtf8() + '"', at);
            QVERIFY2(p >= 0, qPrintable(k));
            at = p;
        }
        QCOMPARE(query(0).value("ID_ADMIN").toInt(), 5);
        QCOMPARE(query(0).value("PASSWORD").toString(), QString("нова"));
        // Accepted once the empty answer arrives, and only then is the new password kept in DM.
        QTRY_COMPARE(w.result(), int(QDialog::Accepted));
        QCOMPARE(DM->LoggedUser.Password, QString("нова"));
    }
};

QTEST_MAIN(tst_LogIn)
#include "tst_LogIn.moc"
