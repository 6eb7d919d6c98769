// The job-positions window against the fake server: the bytes of adding,
// renaming, moving and deleting a position, and of moving card holders.
#include "app/DM.h"
#include "app/Globals.h"
#include "link/ClientThread.h"
#include "link/Dispatch.h"
#include "model/JobPosition.h"
#include "model/UserList.h"
#include "platform/Dialogs.h"
#include "platform/ResStrings.h"
#include "support/FakeServer.h"
#include "ui/common/InputBox.h"
#include "ui/users/HolderGridModel.h"
#include "ui/users/frmJobPositions.h"
#include "wire/JsonValue.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QListView>
#include <QMimeData>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {

QByteArray position(int id, const char* name, int order)
{
    return QStringLiteral(R"({"ID_JOB_POSITION":%1,"DESCRIPTION":"%2","ORDER_ID":%3})")
        .arg(id)
        .arg(QString::fromUtf8(name))
        .arg(order)
        .toUtf8();
}

// Four positions, ordered 0 to 3: IDs 3, 5, 8 and 9. Every list reply in these tests returns this
// same list.
const QList<QByteArray> kPositions{position(3, "Управител", 0), position(5, "Инженер", 1),
                                   position(8, "Техник", 2), position(9, "Шофьор", 3)};

// A position of 0 means the holder has no position.
QByteArray user(qint64 id, const char* name, qint64 position, bool enabled = true)
{
    return QStringLiteral(R"({"ID":%1,"FIRST_NAME":"%2","ID_JOB_POSITION":%3,"ENABLED":%4})")
        .arg(id)
        .arg(QString::fromUtf8(name))
        .arg(position)
        .arg(enabled ? 1 : 0)
        .toUtf8();
}

} // namespace

class tst_frmJobPositions : public QObject {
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
    // Unlike a prefix match, this needs the exact UID. It returns the QRY string as UTF-8 bytes,
    // so tests compare the text byte for byte.
    QList<QByteArray> queriesOf(const QString& uid) const
    {
        QList<QByteArray> out;
        for (int i = 0; i < m_server->requestCount(); ++i)
            if (m_server->requestUid(i) == uid)
                out << m_server->requestObject(i).value("QRY").toString().toUtf8();
        return out;
    }
    // The query text as sent: 7-bit ASCII, other characters as upper-case \uXXXX.
    static QByteArray wire(const QString& text)
    {
        QByteArray out;
        for (QChar c : text)
            out += c.unicode() < 0x80 ? QByteArray(1, char(c.unicode()))
                                      : QByteArray("\\u") + QByteArray::number(c.unicode(), 16).rightJustified(4, '0').toUpper();
        return out;
    }
    // The list reply must be registered before show(), because showing the window requests it. The
    // test then waits for all four rows and for the window to go idle.
    void open(TfrmJobPositions& w)
    {
        m_server->on("job_position_list", {FakeServer::Reply::answer(kPositions)});
        w.show();
        QTRY_COMPARE(child<QListView>(&w, "lvPositions")->model()->rowCount(), 4);
        QTRY_VERIFY(!w.waiting());
    }
    static QList<qint64> ids(const THolderGridModel* m)
    {
        QList<qint64> out;
        for (const auto& r : m->rows())
            out << r.id;
        return out;
    }

private Q_SLOTS:
    void initTestCase()
    {
        RegisterRecordReaders();
        // Any question without a queued answer gets an empty optional, as if cancelled, so no
        // dialog can block the run.
        InputBox::setPresenter([](const InputBox::Asked&) { return std::optional<QString>(); });
    }
    void init()
    {
        MessageBox::clearHistory();
        InputBox::clearHistory();
        m_dir = std::make_unique<QTemporaryDir>();
        m_server = std::make_unique<FakeServer>();
        m_dm = std::make_unique<TDM>(m_dir->path());
        DM = m_dm.get();
        DM->LoggedUser.AccessLevel = QString(35, QLatin1Char('1'));
        UserList().clear();
        // Ана has no position, Вили has none but has left, and Бойко and Галя hold position 5.
        for (const QByteArray& u : {user(1, "Ана", 0), user(2, "Бойко", 5), user(3, "Вили", 0, false),
                                    user(4, "Галя", 5)})
            UserList().append(std::make_unique<TUser>(JsonDocument::parse(u).root()));
        ClientThread = new TClientThread(m_server->address(), m_server->port());
        // The four change requests get empty answers. The list reply is registered per window in
        // open().
        for (const char* uid : {"job_position_add", "job_position_edit", "job_position_delete", "job_position_user"})
            m_server->on(QLatin1String(uid), {FakeServer::Reply::answer()});
    }
    void cleanup()
    {
        delete ClientThread;
        ClientThread = nullptr;
        DM = nullptr;
        UserList().clear();
        // PositionList is cleared as well, because the window fills it from the list reply.
        PositionList().clear();
        m_dm.reset();
        m_server.reset();
        m_dir.reset();
    }

    // The first position is current; holders without a position (still
    // employed) are on the left, those of the position on the right.
    void opensWithFirstPosition()
    {
        TfrmJobPositions w;
        open(w);
        // Position 3 has order 0. The free side holds only Ана, because Вили has no position but
        // is disabled.
        QCOMPARE(w.currentPosition(), qint64(3));
        QCOMPARE(ids(w.freeModel()), QList<qint64>{1});
        QVERIFY(w.selectPosition(5));
        QCOMPARE(ids(w.assignedModel()), QList<qint64>({2, 4}));
    }

    // Each change sends its query and then reads the list again.
    void changesSendTheirBytes()
    {
        TfrmJobPositions w;
        open(w);
        QVERIFY(w.selectPosition(5));

        // Added as typed, without trimming.
        InputBox::setNextAnswer(QStringLiteral(" Монтажник "));
        child<QPushButton>(&w, "btnAdd")->click();
        QTRY_COMPARE(queriesOf("job_position_add").size(), 1);
        // The leading and trailing spaces survive, and the Cyrillic text goes out escaped as
        // wire() builds it.
        QCOMPARE(queriesOf("job_position_add")[0], wire(R"({"DESCRIPTION":" Монтажник "})"));
        // A second list request shows the window re-read the positions after the add.
        QTRY_COMPARE(queriesOf("job_position_list").size(), 2);
        QTRY_VERIFY(!w.waiting());
        // A blank name is not sent.
        InputBox::setNextAnswer(QStringLiteral("  "));
        // Nothing is sent for the blank name. The count check at the end confirms there is still a
        // single add.
        child<QPushButton>(&w, "btnAdd")->click();

        InputBox::setNextAnswer(QStringLiteral("Инженер-конструктор"));
        child<QPushButton>(&w, "btnEdit")->click();
        QTRY_COMPARE(queriesOf("job_position_edit").size(), 1);
        // The input box was pre-filled with the current name, Инженер.
        QCOMPARE(InputBox::history().last().value, QString("Инженер"));
        QCOMPARE(queriesOf("job_position_edit")[0],
                 wire(R"({"ID_JOB_POSITION":5,"DESCRIPTION":"Инженер-конструктор","ORDER_ID":0})"));
        QTRY_VERIFY(!w.waiting());

        MessageBox::setNextAnswer(true);
        child<QPushButton>(&w, "btnDelete")->click();
        QTRY_COMPARE(queriesOf("job_position_delete").size(), 1);
        QCOMPARE(MessageBox::history().last().text, ResStr(Rs::JobDeleteAsk).arg("Инженер"));
        QCOMPARE(queriesOf("job_position_delete")[0], QByteArray(R"({"ID_JOB_POSITION":5})"));
        // Four list reads in total: one on open, then one each after the add, the edit and the
        // delete.
        QTRY_COMPARE(queriesOf("job_position_list").size(), 4);
        QCOMPARE(queriesOf("job_position_add").size(), 1);
    }

    // A position dragged onto another takes that one's place in the whole
    // list, whatever the filter shows: onto the first it is order 0.
    void moveSendsPlaceInWholeList_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<int>("dragged");
        QTest::addColumn<int>("target");
        QTest::addColumn<QByteArray>("sent");
        // Техник (8) dropped onto Управител (3) takes order 0. A move sends an empty DESCRIPTION.
        QTest::newRow("onto the first") << "" << 8 << 3 << QByteArray(R"({"ID_JOB_POSITION":8,"DESCRIPTION":"","ORDER_ID":0})");
        // Only Инженер and Техник are shown: Инженер is first on screen, second in the list.
        QTest::newRow("filtered") << "Н" << 8 << 5 << QByteArray(R"({"ID_JOB_POSITION":8,"DESCRIPTION":"","ORDER_ID":1})");
    }
    void moveSendsPlaceInWholeList()
    {
        QFETCH(QString, filter);
        QFETCH(int, dragged);
        QFETCH(int, target);
        QFETCH(QByteArray, sent);
        TfrmJobPositions w;
        open(w);
        auto* list = child<QListView>(&w, "lvPositions");
        if (!filter.isEmpty()) {
            auto* edit = child<QLineEdit>(&w, "eFilter");
            edit->setText(filter);
            // setText() alone emits textChanged, not textEdited, so the signal the filter reacts
            // to is raised by hand.
            Q_EMIT edit->textEdited(filter); // as typed (keyClicks types ASCII only)
            QTRY_COMPARE(list->model()->rowCount(), 2);
        }
        // Looks up the row by the id stored under Qt::UserRole + 1 in the view's model. It returns
        // an invalid index when that id is not shown.
        auto rowOf = [&](int id) {
            for (int r = 0; r < list->model()->rowCount(); ++r)
                if (list->model()->index(r, 0).data(Qt::UserRole + 1).toInt() == id)
                    return list->model()->index(r, 0);
            return QModelIndex();
        };
        // The caller owns the QMimeData returned by mimeData(), so it is held in a unique_ptr.
        std::unique_ptr<QMimeData> drag(list->model()->mimeData({rowOf(dragged)}));
        // Row and column -1 with a valid parent index mean a drop onto that item, not between
        // rows.
        QVERIFY(list->model()->dropMimeData(drag.get(), Qt::CopyAction, -1, -1, rowOf(target)));
        QTRY_COMPARE(queriesOf("job_position_edit").size(), 1);
        QCOMPARE(queriesOf("job_position_edit")[0], sent);
    }

    // Holders move one request each: to the position, back to 0, or to the
    // position they are dropped on.
    void holdersMove()
    {
        TfrmJobPositions w;
        open(w);
        QVERIFY(w.selectPosition(5));
        // Row 0 of the free grid is Ана (id 1), the only free holder still employed.
        child<QTableView>(&w, "ngFree")->selectRow(0);
        child<QPushButton>(&w, "btnAssign")->click();
        QTRY_COMPARE(queriesOf("job_position_user").size(), 1);
        QCOMPARE(queriesOf("job_position_user")[0], QByteArray(R"({"ID_JOB_POSITION":5,"ID_USER":1})"));
        QTRY_VERIFY(!w.waiting());
        child<QTableView>(&w, "ngAssigned")->selectAll();
        child<QPushButton>(&w, "btnUnassign")->click();
        // Both holders selected on the assigned side produce one request each, in row order: 2,
        // then 4.
        QTRY_COMPARE(queriesOf("job_position_user").size(), 3);
        QCOMPARE(queriesOf("job_position_user")[1], QByteArray(R"({"ID_JOB_POSITION":0,"ID_USER":2})"));
        QCOMPARE(queriesOf("job_position_user")[2], QByteArray(R"({"ID_JOB_POSITION":0,"ID_USER":4})"));
        QTRY_VERIFY(!w.waiting());
        auto* list = child<QListView>(&w, "lvPositions");
        // Row 1 of the assigned grid is holder 4, as the expected request shows. List row 3 is
        // Шофьор (id 9).
        std::unique_ptr<QMimeData> rows(w.assignedModel()->mimeData({w.assignedModel()->index(1, 1)}));
        QVERIFY(list->model()->dropMimeData(rows.get(), Qt::CopyAction, -1, -1, list->model()->index(3, 0)));
        QTRY_COMPARE(queriesOf("job_position_user").size(), 4);
        QCOMPARE(queriesOf("job_position_user")[3], QByteArray(R"({"ID_JOB_POSITION":9,"ID_USER":4})"));
    }
};

QTEST_MAIN(tst_frmJobPositions)
#include "tst_frmJobPositions.moc"
