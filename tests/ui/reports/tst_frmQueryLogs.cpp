// The event-log window against the fake server: the request with the ticked
// audit functions, operator names looked up from the operator box, the
// report built from the grid and its own export name.
#include "app/DM.h"
#include "link/ClientThread.h"
#include "link/Dispatch.h"
#include "platform/Dialogs.h"
#include "support/FakeServer.h"
#include "ui/reports/frmQueryLogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

// This finds a child widget by object name. On a miss it logs a warning naming it and returns
// null.
template <class T>
T* child(QWidget* w, const char* name)
{
    T* c = w->findChild<T*>(QLatin1String(name));
    if (!c)
        qWarning("no child %s", name);
    return c;
}

} // namespace

// Each test function gets a fresh temporary directory, a fake server with canned operator and log
// answers, and a data module made the global DM.
class tst_frmQueryLogs : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<FakeServer> m_server;
    std::unique_ptr<TDM> m_dm;

    // This counts the requests with one uid; each match adds 1.
    int requestsOf(const QString& uid) const
    {
        int n = 0;
        for (int i = 0; i < m_server->requestCount(); ++i)
            n += m_server->requestUid(i) == uid;
        return n;
    }
    // This returns the JSON of the newest request with this uid, or an empty object if none came.
    QJsonObject last(const QString& uid) const
    {
        for (int i = m_server->requestCount() - 1; i >= 0; --i)
            if (m_server->requestUid(i) == uid)
                return m_server->requestObject(i);
        return {};
    }

private Q_SLOTS:
    void initTestCase() { RegisterRecordReaders(); }

    void init()
    {
        MessageBox::clearHistory();
        m_dir = std::make_unique<QTemporaryDir>();
        m_server = std::make_unique<FakeServer>();
        // There are two operators, IDs 1 and 2, which fill the operator box after its first entry.
        m_server->on(QStringLiteral("software_user_rights"),
                     {FakeServer::Reply::answer({R"({"ID":1,"USERNAME":"admin"})", R"({"ID":2,"USERNAME":"Мария"})"})});
        // Of the three log records, the one with ADMIN_ID 0 has no operator and is expected to be
        // dropped. FUNC_ID differs between the records.
        m_server->on(QStringLiteral("query_logs"),
                     {FakeServer::Reply::answer({R"({"DATE_TIME":"02.03.2026 08:01:02","ADMIN_ID":2,"FUNC_ID":14})",
                                                 R"({"DATE_TIME":"02.03.2026 08:05:00","ADMIN_ID":0,"FUNC_ID":3})",
                                                 R"({"DATE_TIME":"03.03.2026 17:45:10","ADMIN_ID":1,"FUNC_ID":0})"})});
        m_dm = std::make_unique<TDM>(m_dir->path());
        DM = m_dm.get();
        DM->LoggedUser.ID = 3;
        DM->LoggedUser.AccessLevel = QString(35, QLatin1Char('1'));
        ClientThread = new TClientThread(m_server->address(), m_server->port());
        DM->UpdateLinkStamp();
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

    void requestRowsAndReport()
    {
        TfrmQueryLogs w(nullptr);
        w.show();
        // The window's start-up request asks for the operators with ID_USER 0.
        QVERIFY(QTest::qWaitFor([&] { return !w.waiting(); }));
        QCOMPARE(last(QStringLiteral("software_user_rights")).value("QRY").toString(), QStringLiteral(R"({"ID_USER":0})"));
        auto* admin = child<QComboBox>(&w, "cbAdmin");
        // The box holds three items: the "all" entry, then the two operators.
        QCOMPARE(admin->count(), 3);
        QCOMPARE(admin->itemText(0), QStringLiteral("-= Всички =-"));
        // 24 function ticks, all ticked, captioned with the function names.
        QCOMPARE(w.functionBoxes().size(), 24);
        for (QCheckBox* box : w.functionBoxes())
            QVERIFY(box->isChecked() && !box->text().isEmpty());
        // This unticks the fourth function box, so function 3 goes out as 0.
        w.functionBoxes().at(3)->setChecked(false);
        // Index 2 is Мария with ID 2, sent as ID_ADMIN.
        admin->setCurrentIndex(2);
        child<QDateEdit>(&w, "dtpFrom")->setDate(QDate(2026, 3, 1));
        child<QDateEdit>(&w, "dtpTo")->setDate(QDate(2026, 3, 31));
        QTest::keyClick(&w, Qt::Key_Q, Qt::ControlModifier);
        // The test waits for both the request and the end of the query, so the rows are already in
        // the model.
        QVERIFY(QTest::qWaitFor([&] { return requestsOf(QStringLiteral("query_logs")) == 1 && !w.queryRunning(); }));
        const QJsonObject req = last(QStringLiteral("query_logs"));
        QCOMPARE(req.value("EXE").toInt(), 123);
        // RIGHTS is a JSON array of one-key objects for functions 0 to 23, comma-separated, each 1
        // except {"3":0}.
        QString rights;
        for (int i = 0; i < 24; ++i)
            rights += QStringLiteral(R"(%1{"%2":%3})").arg(i ? "," : "").arg(i).arg(i == 3 ? 0 : 1);
        QCOMPARE(req.value("QRY").toString(),
                 QStringLiteral(R"({"ID_ADMIN":2,"DATE_FROM":"01.03.2026","DATE_TO":"31.03.2026","RIGHTS":[%1]})")
                     .arg(rights));

        // A row without an operator is left out; names come from the box.
        TReportTableModel* m = w.model();
        // The ADMIN_ID 0 record is left out. Names are looked up by ID in the box, so 2 gives
        // Мария and 1 gives admin.
        QCOMPARE(m->rowCount(), 2);
        QCOMPARE(m->cell(0, 0), QStringLiteral("Мария"));
        QCOMPARE(m->cell(0, 2), QStringLiteral("02.03.2026 08:01:02"));
        QCOMPARE(m->cell(1, 0), QStringLiteral("admin"));
        QVERIFY(!m->cell(0, 1).isEmpty());
        // The records' different FUNC_IDs show different function names.
        QVERIFY(m->cell(0, 1) != m->cell(1, 1));

        // Three report columns: 50 right-aligned, two of 150 left-aligned.
        const Report::Definition def = w.reportDefinition();
        QCOMPARE(def.columns.size(), 3);
        QCOMPARE(def.columns.at(0).width, 50);
        // The alignment is masked to its horizontal part so any vertical flags do not affect the
        // comparison.
        QCOMPARE(def.columns.at(0).alignment & Qt::AlignHorizontal_Mask, Qt::AlignRight);
        QCOMPARE(def.columns.at(1).width, 150);
        QCOMPARE(def.columns.at(2).width, 150);
        QCOMPARE(def.columns.at(2).alignment & Qt::AlignHorizontal_Mask, Qt::AlignLeft);
        QCOMPARE(def.title, QStringLiteral("Справка лог на събития"));
        // The period line names the operator chosen in the box.
        QCOMPARE(def.periodLines, QStringList{QStringLiteral("Администратор: Мария")});
        // Its own export name: the employee-access report uses "ReportUserAccess".
        QCOMPARE(w.exportSettings().baseName, QStringLiteral("ReportEventLog"));
        // The window key is checked alongside the export base name.
        QCOMPARE(w.exportSettings().windowKey, "Query_Logs");
    }
};

QTEST_MAIN(tst_frmQueryLogs)
#include "tst_frmQueryLogs.moc"
