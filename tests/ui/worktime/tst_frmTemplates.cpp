// The shift templates window against the fake server: a new template whose
// elements are added before the server has given its ID is stored once and
// then edited with that ID; elements moved; deleting asks first; the name
// dialog refuses a blank name.
#include "app/DM.h"
#include "app/ScheduleManager.h"
#include "link/ClientThread.h"
#include "link/Dispatch.h"
#include "model/Schedule.h"
#include "model/WorkTemplate.h"
#include "platform/Dialogs.h"
#include "platform/ResStrings.h"
#include "support/FakeServer.h"
#include "ui/worktime/frmNewTemplate.h"
#include "ui/worktime/frmTemplates.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>
#include <memory>

namespace {
// Two shifts with IDs 3 and 5. Template items refer to shifts by these IDs.
const QByteArray kDay = R"({"ID":3,"NAME":"Day","STARTTIME":"08:00:00","ENDTIME":"17:00:00"})";
const QByteArray kNight = R"({"ID":5,"NAME":"Night","STARTTIME":"22:00:00","ENDTIME":"06:00:00"})";
} // namespace

// Each test gets a new temp dir, fake server, TDM as the global DM and client thread, and cleanup
// tears them down in reverse.
class tst_frmTemplates : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<FakeServer> m_server;
    std::unique_ptr<TDM> m_dm;

    template <class T>
    static T* child(QWidget* w, const char* name)
    {
        T* c = w->findChild<T*>(QString::fromLatin1(name));
        if (!c)
            qWarning("no child %s", name);
        return c;
    }
    // The template requests the server received: "uid qry".
    QStringList templateRequests() const
    {
        QStringList out;
        // Only uids starting with worktemplate_ are kept, so the start-up department and shift
        // requests are left out.
        for (int i = 0; i < m_server->requestCount(); ++i)
            if (m_server->requestUid(i).startsWith(QLatin1String("worktemplate_")))
                out << m_server->requestUid(i) + QLatin1Char(' ') + m_server->requestObject(i).value("QRY").toString();
        return out;
    }
    static QStringList texts(const QListWidget* list)
    {
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            out << list->item(i)->text();
        return out;
    }
    void open(TfrmTemplates& w)
    {
        w.show();
        // Waits for the one template and the three shift entries. Besides the two shifts there is
        // a blank entry for shift 0 at row 0, as the new-template test shows. Clearing the request
        // log then leaves only the requests the test causes.
        QTRY_COMPARE(child<QComboBox>(&w, "cbTemplates")->count(), 1);
        QTRY_COMPARE(child<QListWidget>(&w, "lbShifts")->count(), 3);
        m_server->clearRequests();
    }

private Q_SLOTS:
    void initTestCase()
    {
        RegisterRecordReaders();
        // Message boxes go into the history without being shown.
        MessageBox::setPresenter([](const MessageBox::Shown&) { return false; });
    }
    void init()
    {
        MessageBox::clearHistory();
        m_dir = std::make_unique<QTemporaryDir>();
        m_server = std::make_unique<FakeServer>();
        m_dm = std::make_unique<TDM>(m_dir->path());
        DM = m_dm.get();
        ClientThread = new TClientThread(m_server->address(), m_server->port());
        // The department stream is answered with an empty array inside the string.
        m_server->on("getdepartmentstream", {FakeServer::Reply::answer({R"({"DEPARTMENTS":"[]"})"})});
        m_server->on("getschedulelist", {FakeServer::Reply::answer({kDay, kNight})});
        // ITEMS lists shift IDs, each followed by ';', so "3;5;" is Day then Night.
        m_server->on("worktemplate_list",
                     {FakeServer::Reply::answer({R"({"ID_TEMPLATE":9,"DESCRIPTION":"Week","ITEMS":"3;5;"})"})}, true);
    }
    void cleanup()
    {
        delete ClientThread;
        ClientThread = nullptr;
        DM = nullptr;
        ScheduleList().clear();
        WorkTemplateList().clear();
        m_dm.reset();
        m_server.reset();
        m_dir.reset();
    }

    // Elements added while the add is on its way go with one edit once the ID
    // is known; the new template stays selected after the list comes back.
    void newTemplateEditedBeforeItsId()
    {
        TfrmTemplates w;
        open(w);
        QCOMPARE(texts(child<QListWidget>(&w, "lbItems")), QStringList({"Day", "Night"}));
        m_server->on("worktemplate_add", {FakeServer::Reply::answer({R"({"ID_TEMPLATE":12})"})});
        m_server->on("worktemplate_edit", {FakeServer::Reply::answer({R"({"ID_TEMPLATE":12})"})});
        m_server->on("worktemplate_list",
                     {FakeServer::Reply::answer({R"({"ID_TEMPLATE":9,"DESCRIPTION":"Week","ITEMS":"3;5;"})",
                                                 R"({"ID_TEMPLATE":12,"DESCRIPTION":"Rota","ITEMS":"5;0;"})"})});
        // The name prompt is replaced: it gives "Rota" for a new template and cancels a rename.
        TfrmTemplates::namePrompt() = [](QWidget*, bool rename, const QString&) {
            return rename ? std::nullopt : std::optional<QString>(QStringLiteral("Rota"));
        };
        child<QPushButton>(&w, "btnNew")->click();
        auto* shifts = child<QListWidget>(&w, "lbShifts");
        auto* items = child<QListWidget>(&w, "lbItems");
        // Row 2 of the shift list is Night (5) and row 0 is the blank entry (0). Both are added
        // while the add request is still unanswered.
        shifts->setCurrentRow(2);
        child<QToolButton>(&w, "btnItemAdd")->click();
        shifts->setCurrentRow(0);
        child<QToolButton>(&w, "btnItemAdd")->click(); // after the selected element
        QCOMPARE(items->count(), 2);
        QCOMPARE(items->currentRow(), 1);
        // The server sees one add, then a single edit with its ID 12 carrying both items as
        // "5;0;", then one list reload. The items are not sent one by one.
        QTRY_COMPARE(templateRequests(),
                     QStringList({R"(worktemplate_add {"DESCRIPTION":"Rota"})",
                                  R"(worktemplate_edit {"ID_TEMPLATE":12,"DESCRIPTION":"Rota","ITEMS":"5;0;"})",
                                  R"(worktemplate_list {})"}));
        QTRY_COMPARE(child<QComboBox>(&w, "cbTemplates")->count(), 2);
        QCOMPARE(child<QComboBox>(&w, "cbTemplates")->currentText(), QStringLiteral("Rota"));
        // The blank entry shows as a single space.
        QCOMPARE(texts(items), QStringList({"Night", " "}));
        QVERIFY(MessageBox::history().isEmpty());
    }

    // Moving an element stores the new order at once; the buttons follow the selection.
    void moveAndDeleteElements()
    {
        TfrmTemplates w;
        open(w);
        m_server->on("worktemplate_edit", {FakeServer::Reply::answer()});
        m_server->on("worktemplate_list", {FakeServer::Reply::answer({R"({"ID_TEMPLATE":9,"DESCRIPTION":"Week","ITEMS":"5;3;"})"})});
        auto* items = child<QListWidget>(&w, "lbItems");
        // With the first element selected only Down is enabled. Moving it swaps the items to
        // "5;3;", and the selection follows to row 1.
        items->setCurrentRow(0);
        QVERIFY(!child<QToolButton>(&w, "btnItemUp")->isEnabled());
        QVERIFY(child<QToolButton>(&w, "btnItemDown")->isEnabled());
        child<QToolButton>(&w, "btnItemDown")->click();
        QCOMPARE(texts(items), QStringList({"Night", "Day"}));
        QCOMPARE(items->currentRow(), 1);
        // The edit goes out as soon as the move happens, followed by a list reload. The reload
        // answers with the new order, so the list stays as moved.
        QTRY_COMPARE(templateRequests().value(0),
                     QStringLiteral(R"(worktemplate_edit {"ID_TEMPLATE":9,"DESCRIPTION":"Week","ITEMS":"5;3;"})"));
        QTRY_COMPARE(templateRequests().size(), 2);
        QCOMPARE(templateRequests().value(1), QStringLiteral("worktemplate_list {}"));
        // Delete removes the selected element, Day at row 1, and leaves ITEMS "5;".
        child<QToolButton>(&w, "btnItemDelete")->click();
        QCOMPARE(texts(items), QStringList({"Night"}));
        QTRY_COMPARE(templateRequests().value(2),
                     QStringLiteral(R"(worktemplate_edit {"ID_TEMPLATE":9,"DESCRIPTION":"Week","ITEMS":"5;"})"));
    }

    // Deleting asks first; No sends nothing.
    void deleteAsks()
    {
        TfrmTemplates w;
        open(w);
        m_server->on("worktemplate_delete", {FakeServer::Reply::answer()});
        m_server->on("worktemplate_list", {FakeServer::Reply::answer()});
        // setNextAnswer decides the question's answer: No leaves the template and sends nothing.
        // Yes removes it, and the empty list answer leaves the box empty with Delete disabled.
        MessageBox::setNextAnswer(false);
        child<QPushButton>(&w, "btnDelete")->click();
        QCOMPARE(MessageBox::history().size(), 1);
        QCOMPARE(MessageBox::history()[0].caption, QStringLiteral("Въпрос"));
        QCOMPARE(MessageBox::history()[0].text, QStringLiteral("Искате ли да изтриете шаблона."));
        MessageBox::setNextAnswer(true);
        child<QPushButton>(&w, "btnDelete")->click();
        QCOMPARE(child<QComboBox>(&w, "cbTemplates")->count(), 0);
        QVERIFY(!child<QPushButton>(&w, "btnDelete")->isEnabled());
        QTRY_COMPARE(templateRequests(),
                     QStringList({R"(worktemplate_delete {"ID_TEMPLATE":9})", R"(worktemplate_list {})"}));
    }

    void nameDialogRefusesBlank()
    {
        TfrmNewTemplate d(nullptr);
        d.show();
        // A name of only spaces counts as blank. The dialog stays open and Rejected, with one
        // message recorded.
        child<QLineEdit>(&d, "eName")->setText(QStringLiteral("   "));
        child<QPushButton>(&d, "btnAdd")->click();
        QVERIFY(d.isVisible());
        QCOMPARE(d.result(), int(QDialog::Rejected));
        QCOMPARE(MessageBox::history().size(), 1);
        QCOMPARE(MessageBox::history()[0].text, QStringLiteral("Моля въведете валидно име."));
        child<QLineEdit>(&d, "eName")->setText(QStringLiteral("Нощи"));
        child<QPushButton>(&d, "btnAdd")->click();
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QCOMPARE(d.name(), QStringLiteral("Нощи"));

        // Rename mode takes the old name. isVisibleTo is used because this dialog is never shown.
        TfrmNewTemplate r(nullptr, true, QStringLiteral("Стар"));
        QCOMPARE(r.windowTitle(), QStringLiteral("Преименуване на шаблон"));
        QVERIFY(child<QPushButton>(&r, "btnRename")->isVisibleTo(&r));
        QVERIFY(!child<QPushButton>(&r, "btnAdd")->isVisibleTo(&r));
    }
};

QTEST_MAIN(tst_frmTemplates)
#include "tst_frmTemplates.moc"
