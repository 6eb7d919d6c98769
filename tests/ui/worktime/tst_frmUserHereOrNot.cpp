// The attendance window against the fake server: the start-up lists and the
// query held back until the departments came, the request sent, both grids and
// the counters, the search (both grids, counters unchanged), the two printed
// versions with the signature sheet's status columns, and a refused query.
#include "app/DM.h"
#include "app/Globals.h"
#include "link/ClientThread.h"
#include "link/Dispatch.h"
#include "model/Absence.h"
#include "model/Department.h"
#include "model/JobPosition.h"
#include "model/UserList.h"
#include "platform/Dialogs.h"
#include "support/FakeServer.h"
#include "ui/worktime/frmUserHereOrNot.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

template <class T>
T* child(QWidget* w, const char* name)
{
    // Looks up a child by object name. A missing one is logged and null is returned.
    T* c = w->findChild<T*>(QLatin1String(name));
    if (!c)
        qWarning("no child %s", name);
    return c;
}

// Builds one attendance row. TIME is set only for present employees, at minute 10 + id. For
// example, employee 2 arrives at 08:12, which the grid shows as 2026-03-02 08:12:00.
// MANDATORY_INFO u<id> appears in brackets after the name.
QByteArray user(qint64 id, const char* first, bool here, int status = 0, const char* statusShort = "")
{
    QJsonObject o{{"ID", id},
                  {"FIRST_NAME", QString::fromUtf8(first)},
                  {"SUR_NAME", QStringLiteral("С")},
                  {"LAST_NAME", QStringLiteral("Ф")},
                  {"MANDATORY_INFO", QStringLiteral("u%1").arg(id)},
                  {"DEPT_NAME", QStringLiteral("Цех")},
                  {"JOB_POSITION_NAME", QStringLiteral("Оператор")},
                  {"IS_HERE", here ? 1 : 0},
                  {"ID_STATUS", status},
                  {"STATUS_SHORT", QString::fromUtf8(statusShort)}};
    if (here)
        o.insert("TIME", QStringLiteral("02.03.2026 08:%1:00").arg(10 + id));
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

QByteArray departments()
{
    QJsonArray a;
    // Company 1 sits at the root with department 2 under it. Only department 2 reaches the
    // department box.
    a.append(QJsonObject{{"ID", 0}, {"NAME", QStringLiteral("Фирма")}, {"ID_DEPARTMENT", 1}, {"PARENT_ID", -1}});
    a.append(QJsonObject{{"ID", 0}, {"NAME", QStringLiteral("Цех")}, {"ID_DEPARTMENT", 2}, {"PARENT_ID", 1}});
    const QString text = QString::fromUtf8(QJsonDocument(a).toJson(QJsonDocument::Compact));
    return QJsonDocument(QJsonObject{{"DEPARTMENTS", text}}).toJson(QJsonDocument::Compact);
}

// The rows a grid shows (not hidden), as their name cells.
QStringList visibleNames(QTableView* grid)
{
    QStringList out;
    // Column 1 holds the full name followed by the bracketed info. section keeps the text up to
    // the first space, which is the first name.
    for (int r = 0; r < grid->model()->rowCount(); ++r)
        if (!grid->isRowHidden(r))
            out << grid->model()->index(r, 1).data().toString().section(QLatin1Char(' '), 0, 0);
    return out;
}

// One printed row, every column's text.
QStringList printedRow(const Report::Definition& def, int r)
{
    QStringList out;
    // cellText gets the row's first index and r + 1, and is read column by column. In the tests,
    // the № column of row 0 reads "1".
    const QModelIndex row0 = def.model->index(r, 0);
    for (int c = 0; c < def.columns.size(); ++c)
        out << def.cellText(row0, r + 1, c);
    return out;
}

QStringList captions(const Report::Definition& def)
{
    QStringList out;
    for (const Report::Column& c : def.columns)
        out << c.caption;
    return out;
}

} // namespace

class tst_frmUserHereOrNot : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<FakeServer> m_server;
    std::unique_ptr<TDM> m_dm;

    int requestsOf(const QString& uid) const
    {
        // The bool comparison adds 0 or 1 for each request, giving the count for this uid.
        int n = 0;
        for (int i = 0; i < m_server->requestCount(); ++i)
            n += m_server->requestUid(i) == uid;
        return n;
    }
    int lastRequest(const QString& uid) const
    {
        // Scans from the end, so the newest request with this uid wins, and -1 means none was
        // sent.
        for (int i = m_server->requestCount() - 1; i >= 0; --i)
            if (m_server->requestUid(i) == uid)
                return i;
        return -1;
    }

    std::unique_ptr<TfrmUserHereOrNot> openWindow()
    {
        auto w = std::make_unique<TfrmUserHereOrNot>(nullptr);
        w->show();
        // qWaitFor waits up to its default five seconds. On a timeout only a warning is logged,
        // and the test's later checks fail instead.
        if (!QTest::qWaitFor([&] { return w->queryAction()->isEnabled() && !w->waiting(); }))
            qWarning("the start-up lists were not answered");
        return w;
    }
    void runQuery(TfrmUserHereOrNot& w)
    {
        // Waits first for the request to reach the server and then for the window to finish
        // handling it, so the grids hold the answer on return.
        const int before = requestsOf(QStringLiteral("user_here_or_not"));
        w.acQueryExecute();
        QVERIFY(QTest::qWaitFor([&] { return requestsOf(QStringLiteral("user_here_or_not")) > before; }));
        QVERIFY(QTest::qWaitFor([&] { return !w.queryRunning(); }));
    }

private Q_SLOTS:
    void initTestCase() { RegisterRecordReaders(); }

    void init()
    {
        MessageBox::clearHistory();
        m_dir = std::make_unique<QTemporaryDir>();
        m_server = std::make_unique<FakeServer>();
        m_server->on(QStringLiteral("getdepartmentstream"), {FakeServer::Reply::answer({departments()})});
        m_server->on(QStringLiteral("job_position_list"),
                     {FakeServer::Reply::answer({R"({"ID_JOB_POSITION":4,"DESCRIPTION":"Оператор"})"})});
        // Reasons 1, 2, 5 and 8 known; the others are not.
        m_server->on(QStringLiteral("get_absent_list"),
                     {FakeServer::Reply::answer({R"({"ID":1,"STATUS_SHORT":"О","STATUS_LONG":"Платен отпуск"})",
                                                 R"({"ID":2,"STATUS_SHORT":"Б","STATUS_LONG":"Болничен"})",
                                                 R"({"ID":5,"STATUS_SHORT":"К","STATUS_LONG":"Командировка"})",
                                                 R"({"ID":8,"STATUS_SHORT":"НО","STATUS_LONG":"Неплатен отпуск"})"})});
        // Seven employees. 1 and 2 are present. 3, 4, 5 and 6 are absent with reasons 2, 1, 8 and
        // 5, and 7 is absent with no reason.
        m_server->on(QStringLiteral("user_here_or_not"),
                     {FakeServer::Reply::answer({user(1, "Ана", true), user(2, "Борис", true),
                                                 user(3, "Вера", false, 2, "Б"), user(4, "Яна", false, 1, "О"),
                                                 user(5, "Дана", false, 8, "НО"), user(6, "Иван", false, 5, "К"),
                                                 user(7, "Петя", false)})});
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
        DepartmentList().clear();
        PositionList().clear();
        AbsentReasonList().clear();
    }

    // Nothing is asked before the department list has come.
    void queryWaitsForDepartments()
    {
        // The rules are replaced so the department stream only gets an ack with no data. The
        // window stays waiting while the other two lists are answered empty.
        m_server->clearRules();
        m_server->on(QStringLiteral("job_position_list"), {FakeServer::Reply::answer({})});
        m_server->on(QStringLiteral("get_absent_list"), {FakeServer::Reply::answer({})});
        m_server->on(QStringLiteral("getdepartmentstream"), {FakeServer::Reply::ack()});
        TfrmUserHereOrNot w(nullptr);
        w.show();
        QVERIFY(QTest::qWaitFor([&] { return requestsOf(QStringLiteral("getdepartmentstream")) == 1; }));
        QCOMPARE(requestsOf(QStringLiteral("get_absent_list")), 1);
        QCOMPARE(requestsOf(QStringLiteral("job_position_list")), 1);
        QVERIFY(!w.queryAction()->isEnabled());
        QVERIFY(!child<QPushButton>(&w, "btnQuery")->isEnabled());
        w.acQueryExecute(); // Enter in a filter runs this: nothing goes out yet
        // A 30 ms wait gives any request time to reach the server before the count is checked.
        QTest::qWait(30);
        QCOMPARE(requestsOf(QStringLiteral("user_here_or_not")), 0);
    }

    // The request carries the chosen day and IDs; the grids and the counters
    // show the answer.

    void requestAndCounters()
    {
        auto w = openWindow();
        QCOMPARE(child<QDateEdit>(w.get(), "dtpDate")->date(), QDate::currentDate());
        auto* dept = child<QComboBox>(w.get(), "cbDepartment");
        QCOMPARE(dept->count(), 2); // the empty item and "Цех" (not the company)
        QCOMPARE(dept->itemText(1), QStringLiteral("Цех"));
        child<QDateEdit>(w.get(), "dtpDate")->setDate(QDate(2026, 3, 2));
        dept->setCurrentIndex(1);
        runQuery(*w);
        const int i = lastRequest(QStringLiteral("user_here_or_not"));
        // EXE is 50. QRY carries the date as dd.MM.yyyy, department 2 from the box, and job
        // position 0 since none was chosen.
        QCOMPARE(m_server->requestObject(i).value("EXE").toInt(), 50);
        QCOMPARE(m_server->requestObject(i).value("QRY").toString(),
                 QStringLiteral(R"({"DATE_FROM":"02.03.2026","ID_DEPARTMENT":2,"ID_JOB_POSITION":0})"));
        QCOMPARE(w->model()->row(1).cells,
                 (QStringList{"2", "Борис С Ф (u2)", "Цех", "Оператор", "2026-03-02 08:12:00"}));
        // Absent rows are numbered on their own from 1, and Вера is the first absent employee in
        // the answer.
        QCOMPARE(w->absentModel()->rowCount(), 5);
        QCOMPARE(w->absentModel()->row(0).cells, (QStringList{"1", "Вера С Ф (u3)", "Цех", "Оператор"}));
        // The counters give 2 present, 5 absent and 7 in all.
        QCOMPARE(child<QLabel>(w.get(), "lblHereCount")->text(), QStringLiteral("2"));
        QCOMPARE(child<QLabel>(w.get(), "lblAbsentCount")->text(), QStringLiteral("5"));
        QCOMPARE(child<QLabel>(w.get(), "lblTotalCount")->text(), QStringLiteral("7"));
    }

    // Search in any case hides rows in both grids; the counters stay.
    void search_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("here");
        QTest::addColumn<QStringList>("absent");
        const QStringList allHere{"Ана", "Борис"};
        const QStringList allAbsent{"Вера", "Яна", "Дана", "Иван", "Петя"};
        // Matching ignores case. "ана" finds "Ана" among those present and "Дана" among the
        // absent, but not "Яна". "U7" matches Петя's info u7.
        QTest::newRow("lower case in both grids") << "ана" << QStringList{"Ана"} << QStringList{"Дана"};
        QTest::newRow("screen name") << "U7" << QStringList{} << QStringList{"Петя"};
        QTest::newRow("nothing matches") << "xyz" << QStringList{} << QStringList{};
        QTest::newRow("empty shows all") << "" << allHere << allAbsent;
    }
    void search()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, here);
        QFETCH(QStringList, absent);
        auto w = openWindow();
        // With "в" typed before the query, the absent grid keeps only Вера and Иван, and the
        // present grid shows neither of its rows.
        child<QLineEdit>(w.get(), "eSearch")->setText(QStringLiteral("в"));
        runQuery(*w); // an answer arriving under a search is filtered too
        QCOMPARE(visibleNames(child<QTableView>(w.get(), "GridAbsent")), (QStringList{"Вера", "Иван"}));
        child<QLineEdit>(w.get(), "eSearch")->setText(text);
        QCOMPARE(visibleNames(child<QTableView>(w.get(), "GridHere")), here);
        QCOMPARE(visibleNames(child<QTableView>(w.get(), "GridAbsent")), absent);
        // The counters count all rows, hidden or not.
        QCOMPARE(child<QLabel>(w.get(), "lblHereCount")->text(), QStringLiteral("2"));
        QCOMPARE(child<QLabel>(w.get(), "lblTotalCount")->text(), QStringLiteral("7"));
    }

    // Version 1: present then absent, numbered on; the page line names the
    // filters the answer was asked for, not the boxes changed afterwards.
    void reportVersion1()
    {
        auto w = openWindow();
        child<QDateEdit>(w.get(), "dtpDate")->setDate(QDate(2026, 3, 2));
        child<QComboBox>(w.get(), "cbJobPosition")->setCurrentIndex(1);
        child<QLineEdit>(w.get(), "eSearch")->setText(QStringLiteral("ана")); // the report ignores the search
        runQuery(*w);
        // These boxes change only after the answer came, so the report must not take them up.
        child<QComboBox>(w.get(), "cbJobPosition")->setCurrentIndex(0);
        child<QComboBox>(w.get(), "cbDepartment")->setCurrentIndex(1);
        child<QDateEdit>(w.get(), "dtpDate")->setDate(QDate(2026, 3, 9));
        // Another window's answer (card use) replaces the shared lists.
        UsersHereList().clear();
        UsersAbsentList().clear();

        // The report prints all 7 rows, present first, ignoring the search and the cleared shared
        // lists. Its period line names 02.03.2026 and the job position chosen for the query, not
        // 09.03.2026 or the department now chosen.
        const Report::Definition def = w->reportDefinition(1);
        QCOMPARE(def.title, QStringLiteral("Явяване / неявяване на служител"));
        QCOMPARE(def.orientation, Report::Orientation::Landscape);
        QCOMPARE(def.periodLines, QStringList{QStringLiteral("Дата: 02.03.2026;  Длъжност: Оператор")});
        QCOMPARE(captions(def),
                 (QStringList{"№", "Служител", "Отдел", "Длъжност", "Дата и час", "Явил се (Да/Не)"}));
        QCOMPARE(def.model->rowCount(), 7);
        QCOMPARE(printedRow(def, 0), (QStringList{"1", "Ана С Ф (u1)", "Цех", "Оператор", "2026-03-02 08:11:00", "ДА"}));
        // Numbering runs on across both groups, so Вера is row 3. Her row shows "-" for no time
        // and "НЕ".
        QCOMPARE(printedRow(def, 2), (QStringList{"3", "Вера С Ф (u3)", "Цех", "Оператор", "-", "НЕ"}));
        QCOMPARE(def.summaryLines,
                 (QStringList{"Явили се: 2", "Всичко по списък: 7", "Неявили се: 5"}));
        QCOMPARE(QString::fromLatin1(w->exportSettings().windowKey), QStringLiteral("HereOrNotOpen"));
    }

    // Version 2: each absence status in its category's column; the reasons
    // 1 to 8 below, an empty line for an unknown one.
    void reportVersion2()
    {
        auto w = openWindow();
        runQuery(*w);
        const Report::Definition def = w->reportDefinition(2);
        QCOMPARE(def.orientation, Report::Orientation::Landscape);
        QCOMPARE(captions(def), (QStringList{"№", "Служител", "Отдел", "Длъжност", "Дата и час", "Явил се (Да/Не)",
                                             "напуснал", "друго", "платен отпуск", "отпуск болест", "непл. отпуск",
                                             "подпис"}));
        // The column widths are added up to check that all twelve columns fit within 1047.
        int width = 0;
        for (const Report::Column& c : def.columns)
            width += c.width;
        QVERIFY(width <= 1047); // fits a landscape page without shrinking
        // tail starts at column 5, the present/absent column, and keeps the status columns and the
        // signature.
        auto tail = [&](int r) { return printedRow(def, r).mid(5); };
        // came, left, other, paid, sick, unpaid, signature
        QCOMPARE(tail(0), (QStringList{"ДА", "", "", "", "", "", ""}));
        QCOMPARE(tail(2), (QStringList{"НЕ", "", "", "", "Б", "", ""}));  // status 2: sick leave
        QCOMPARE(tail(3), (QStringList{"НЕ", "", "", "О", "", "", ""}));  // 1: regular leave
        QCOMPARE(tail(4), (QStringList{"НЕ", "", "", "", "", "НО", ""})); // 8: unpaid
        QCOMPARE(tail(5), (QStringList{"НЕ", "", "К", "", "", "", ""}));  // 5: another reason
        QCOMPARE(tail(6), (QStringList{"НЕ", "", "", "", "", "", ""}));   // no status
        // From the fourth line on, the reasons are listed by ID from 1 to 8 as "long : short". IDs
        // 3, 4, 6 and 7 are not in the absent list and give empty lines.
        QCOMPARE(def.summaryLines.mid(3),
                 (QStringList{"Платен отпуск : О", "Болничен : Б", "", "", "Командировка : К", "", "",
                              "Неплатен отпуск : НО"}));
    }

    void refusedQuery()
    {
        auto w = openWindow();
        // The rules are cleared first, so only the refusal answers this query.
        m_server->clearRules();
        m_server->on(QStringLiteral("user_here_or_not"), {FakeServer::Reply::error(5)});
        runQuery(*w);
        QCOMPARE(MessageBox::history().size(), 1);
        QCOMPARE(MessageBox::history().first().kind, MessageBox::Kind::Error);
        // After the error the progress notice is closed and Query can be run again.
        QVERIFY(!ProgressNotice::isOpen());
        QVERIFY(w->queryAction()->isEnabled());
    }
};

QTEST_MAIN(tst_frmUserHereOrNot)
#include "tst_frmUserHereOrNot.moc"
