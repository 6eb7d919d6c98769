// The backup and restore windows against the fake server: an unsafe
// description is refused before anything is sent (by the window and by the
// link), a safe one is sent after the question and the new copy selected; a
// restore names the copy in its question and sends only a listed name.
#include "app/DM.h"
#include "app/Globals.h"
#include "link/ClientThread.h"
#include "link/Dispatch.h"
#include "platform/Dialogs.h"
#include "platform/ResStrings.h"
#include "support/FakeServer.h"
#include "ui/admin/frmDBBackUp.h"
#include "ui/admin/frmDBRestore_SelectFile.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {
QByteArray copy(const char* name)
{
    return QStringLiteral(R"({"NAME":"%1"})").arg(QString::fromUtf8(name)).toUtf8();
}
const QList<QByteArray> kCopies{copy("Нощно_20260131235959.db"), copy("Monthly_20240131235959.bak")};
} // namespace

class tst_frmDBBackUp : public QObject {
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
    QStringList fileNamesOf(const QString& uid) const
    {
        QStringList out;
        for (int i = 0; i < m_server->requestCount(); ++i)
            if (m_server->requestUid(i) == uid)
                out << QJsonDocument::fromJson(m_server->requestObject(i).value("QRY").toString().toUtf8())
                           .object()
                           .value("FILENAME")
                           .toString();
        return out;
    }

private Q_SLOTS:
    void initTestCase() { RegisterRecordReaders(); }
    void init()
    {
        MessageBox::clearHistory();
        m_dir = std::make_unique<QTemporaryDir>();
        m_server = std::make_unique<FakeServer>();
        m_dm = std::make_unique<TDM>(m_dir->path());
        DM = m_dm.get();
        DM->LoggedUser.AccessLevel = QString(35, QLatin1Char('1'));
        ClientThread = new TClientThread(m_server->address(), m_server->port());
        m_server->on("db_getlist", {FakeServer::Reply::answer(kCopies)});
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

    void unsafeDescriptionRefused_data()
    {
        QTest::addColumn<QString>("description");
        QTest::newRow("parent folder") << "../../x";
        QTest::newRow("separator") << "a/b";
        QTest::newRow("backslash") << "a\\b";
        QTest::newRow("leading dot") << ".скрит";
        QTest::newRow("colon") << "C:x";
        QTest::newRow("blank") << "   ";
    }
    void unsafeDescriptionRefused()
    {
        QFETCH(QString, description);
        TfrmDBBackUp w;
        w.show();
        QTRY_VERIFY(!w.waiting());
        child<QLineEdit>(&w, "eDescription")->setText(description);
        QVERIFY(!child<QPushButton>(&w, "btnBackUp")->isEnabled());
        // Asked anyway: the rule is shown, no question, nothing sent.
        w.backUp();
        QCOMPARE(MessageBox::history().size(), 1);
        QCOMPARE(MessageBox::history().last().text, ResStr(Rs::BackupRule));
        // The link refuses it too, whoever asks.
        QVERIFY(!ClientThread->DB_BackUp(description, 0));
        QTest::qWait(50);
        QVERIFY(fileNamesOf("db_backup").isEmpty());
    }

    // A safe description is sent after the question; the list is read again
    // and the newest copy under it selected.
    void backupSentAndSelected()
    {
        TfrmDBBackUp w;
        w.show();
        auto* grid = child<QTableWidget>(&w, "ng");
        QTRY_COMPARE(grid->rowCount(), 2);
        QCOMPARE(grid->item(1, 1)->text(), QString("Monthly"));
        QCOMPARE(grid->item(1, 2)->text(), QString("31.01.2024 23:59:59"));
        m_server->clearRules();
        m_server->on("db_backup", {FakeServer::Reply::answer({copy("Нощно_20260201000000.db")})});
        m_server->on("db_getlist",
                     {FakeServer::Reply::answer({copy("Нощно_20260201000000.db"), kCopies[0], kCopies[1]})});
        child<QLineEdit>(&w, "eDescription")->setText(QStringLiteral(" Нощно "));
        MessageBox::setNextAnswer(false);
        child<QPushButton>(&w, "btnBackUp")->click();
        QCOMPARE(MessageBox::history().last().text, ResStr(Rs::BackupAsk));
        MessageBox::setNextAnswer(true);
        child<QPushButton>(&w, "btnBackUp")->click();
        QTRY_COMPARE(grid->rowCount(), 3);
        QCOMPARE(fileNamesOf("db_backup"), QStringList{"Нощно"});
        QCOMPARE(grid->currentRow(), 0);
        QVERIFY(child<QLineEdit>(&w, "eDescription")->text().isEmpty());
    }

    // The question names the copy and its date; yes sends the copy's whole
    // file name, no sends nothing; the answer closes the window.
    void restoreConfirmed()
    {
        m_server->on("db_restore", {FakeServer::Reply::answer()});
        TfrmDBRestore_SelectFile w;
        w.show();
        auto* grid = child<QTableWidget>(&w, "ng");
        QTRY_COMPARE(grid->rowCount(), 2);
        auto* confirm = child<QPushButton>(&w, "btnConfirm");
        QTRY_VERIFY(confirm->isEnabled());
        grid->setCurrentCell(1, 1);
        MessageBox::setNextAnswer(false);
        confirm->click();
        QCOMPARE(MessageBox::history().last().text, ResStr(Rs::RestoreAsk).arg("Monthly", "31.01.2024 23:59:59"));
        QTest::qWait(50);
        QVERIFY(fileNamesOf("db_restore").isEmpty());
        QVERIFY(w.isVisible());

        MessageBox::setNextAnswer(true);
        confirm->click();
        QTRY_COMPARE(fileNamesOf("db_restore"), QStringList{"Monthly_20240131235959.bak"});
        QTRY_VERIFY(!w.isVisible());
        QCOMPARE(w.result(), int(QDialog::Accepted));
    }

    // Nothing listed (or the list refused): nothing to confirm.
    void emptyListNothingToConfirm()
    {
        m_server->clearRules();
        m_server->on("db_getlist", {FakeServer::Reply::error(4)});
        MessageBox::setNextAnswer(true);
        TfrmDBRestore_SelectFile w;
        w.show();
        QTRY_VERIFY(!w.waiting());
        QCOMPARE(child<QTableWidget>(&w, "ng")->rowCount(), 0);
        QVERIFY(!child<QPushButton>(&w, "btnConfirm")->isEnabled());
        w.accept();
        QVERIFY(fileNamesOf("db_restore").isEmpty());
    }
};

QTEST_MAIN(tst_frmDBBackUp)
#include "tst_frmDBBackUp.moc"
