// The holidays window against the fake server: the year's list, holidays
// added over several days (into the next year), edited and deleted with
// their exact keys, the inputs refused before anything is sent (the
// duplicate check in the selected year, a leap day included), a row without
// a valid ID, and the holiday percentage.
#include "app/DM.h"
#include "app/Globals.h"
#include "link/ClientThread.h"
#include "link/Dispatch.h"
#include "model/Holiday.h"
#include "platform/Dialogs.h"
#include "platform/ResStrings.h"
#include "support/FakeServer.h"
#include "ui/worktime/frmHoliday.h"

#include <QComboBox>
#include <QGroupBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>
#include <memory>

namespace {

// Taken once at start-up from today's date; every expected year is worked out from it, so the
// tests follow the calendar.
const int Y = QDate::currentDate().year();

// The nearest leap year the year box offers.
int leapYear()
{
    // Tries Y first, then Y-d before Y+d for d up to 3. For example, Y 2025 gives 2024 and Y 2027
    // gives 2026 (not leap), then 2028.
    for (int d = 0; d <= 3; ++d)
        for (int y : {Y - d, Y + d})
            if (QDate::isLeapYear(y))
                return y;
    return Y;
}

QByteArray holidayList()
{
    // Three rows, one per line, with IDs 11, 13, 12. The 29 February row has neither DATE_YEAR nor
    // WORK_DATE, and the last row's E_HOLIDAY is 50, unlike the first row's 100.
    return QStringLiteral(
               R"({"ID_HOLIDAY":11,"DATE_DAY":1,"DATE_MONTH":1,"DATE_YEAR":%1,"DESCRIPTION":"Нова година",)"
               R"("IS_CHECKED":1,"E_HOLIDAY":100,"WORK_DATE":"02.01.%1 00:00:00"})"
               "\n"
               R"({"ID_HOLIDAY":13,"DATE_DAY":29,"DATE_MONTH":2,"DESCRIPTION":"Високосен","IS_CHECKED":1,"E_HOLIDAY":50})"
               "\n"
               R"({"ID_HOLIDAY":12,"DATE_DAY":25,"DATE_MONTH":12,"DATE_YEAR":%1,"DESCRIPTION":"Коледа",)"
               R"("IS_CHECKED":1,"E_HOLIDAY":50})")
        .arg(Y)
        .toUtf8();
}

QList<QByteArray> rows(const QByteArray& text)
{
    // Each line becomes one record of the answer.
    return text.split('\n');
}

// The keys of a query in the order they were written.
QStringList keys(const QString& qry)
{
    QStringList out;
    // Captures each quoted upper-case name followed by a colon, so {"DATE_YEAR":2024} gives
    // ["DATE_YEAR"]; it is static so it is built only once.
    static const QRegularExpression re(QStringLiteral(R"re("([A-Z_]+)":)re"));
    for (auto it = re.globalMatch(qry); it.hasNext();)
        out << it.next().captured(1);
    return out;
}

// The order add_holiday must write its keys in; edit_holiday sends the same keys with ID_HOLIDAY
// in front.
const QStringList kAddKeys{"STARTTIME", "E_HOLIDAY", "IS_CHECKED", "DESCRIPTION", "DATE_MONTH", "DATE_DAY", "DATE_YEAR"};

} // namespace

class tst_frmHoliday : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<FakeServer> m_server;
    std::unique_ptr<TDM> m_dm;

    // Finds a descendant by object name and logs the name when there is none.
    template <class T>
    static T* child(QWidget* w, const char* name)
    {
        T* c = w->findChild<T*>(QString::fromLatin1(name));
        if (!c)
            qWarning("no child %s", name);
        return c;
    }
    // The QRY text of each request with this uid, in the order they were sent.
    QStringList queriesOf(const QString& uid) const
    {
        QStringList out;
        for (int i = 0; i < m_server->requestCount(); ++i)
            if (m_server->requestUid(i) == uid)
                out << m_server->requestObject(i).value("QRY").toString();
        return out;
    }
    // Text that is not valid JSON gives an empty object.
    static QJsonObject parsed(const QString& qry) { return QJsonDocument::fromJson(qry.toUtf8()).object(); }
    void open(TfrmHoliday& w, const QList<QByteArray>& list = rows(holidayList()))
    {
        // The rule is set before show, since opening the window sends the year's list request.
        m_server->on("get_holiday_list", {FakeServer::Reply::answer(list)});
        w.show();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QTRY_VERIFY(!w.waiting());
        // Waits until the grid holds one row for each record sent and is enabled again.
        QTRY_COMPARE(child<QTableWidget>(&w, "grdHoliday")->rowCount(), int(list.size()));
        QVERIFY(child<QTableWidget>(&w, "grdHoliday")->isEnabled());
    }
    void fillPanel(TfrmHoliday& w, const QString& day, int month, const QString& description, int days = 1)
    {
        child<QLineEdit>(&w, "eDay")->setText(day);
        // Month boxes are indexed from zero, so month 12 is index 11.
        child<QComboBox>(&w, "cbMonth")->setCurrentIndex(month - 1);
        child<QLineEdit>(&w, "eDescription")->setText(description);
        // The days box is set only for ranges, so one day keeps the box's own value.
        if (days > 1)
            child<QComboBox>(&w, "cbDays")->setCurrentIndex(days - 1);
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
    }
    void cleanup()
    {
        delete ClientThread;
        ClientThread = nullptr;
        DM = nullptr;
        // The holiday list is global, so it is emptied for the next test.
        HolidayList().clear();
        m_dm.reset();
        m_server.reset();
        m_dir.reset();
    }

    // The current year's list: asked for that year, dates as day.month, the
    // percentage of the last holiday; the caption names the year, and a
    // change of year asks again.
    void opensOnTheCurrentYear()
    {
        TfrmHoliday w;
        QVERIFY(w.canOpen());
        open(w);
        // Exactly one list request is sent, asking for the current year.
        QCOMPARE(queriesOf("get_holiday_list"), QStringList{QStringLiteral(R"({"DATE_YEAR":%1})").arg(Y)});
        auto* grid = child<QTableWidget>(&w, "grdHoliday");
        // Row 0 is holiday 11, shown as day.month with leading zeros.
        QCOMPARE(grid->item(0, 2)->text(), QStringLiteral("01.01"));
        QCOMPARE(grid->item(2, 3)->text(), QStringLiteral("Коледа"));
        // The box shows the last row's percentage, 50, not the first row's 100.
        QCOMPARE(child<QLineEdit>(&w, "eHoliday")->text(), QStringLiteral("50"));
        QVERIFY(w.windowTitle().endsWith(QStringLiteral(" - %1").arg(Y)));
        QCOMPARE(child<QComboBox>(&w, "cbYear")->count(), 7);

        // A new year sends a second list request for that year.
        w.setSelectedYear(Y + 1);
        QTRY_COMPARE(queriesOf("get_holiday_list").size(), 2);
        QCOMPARE(queriesOf("get_holiday_list")[1], QStringLiteral(R"({"DATE_YEAR":%1})").arg(Y + 1));
        QVERIFY(w.windowTitle().endsWith(QStringLiteral(" - %1").arg(Y + 1)));
        // The caption's year is replaced, not added after the old one.
        QVERIFY(!w.windowTitle().contains(QStringLiteral(" - %1").arg(Y) + QStringLiteral(" -")));
    }

    // 30 December for three days: three holidays, the last in the next year,
    // each with the description as typed, the percentage, the tick and
    // today as work date; then the list is read again.
    void addSeveralDays()
    {
        TfrmHoliday w;
        open(w);
        m_server->on("add_holiday", {FakeServer::Reply::answer()});
        child<QPushButton>(&w, "btnAdd")->click();
        // Adding, not editing: the day starts at "01" and the grid and the exit button stay
        // disabled while the panel is open.
        QVERIFY(w.isEditing());
        QVERIFY(!w.ToEdit());
        QCOMPARE(child<QLineEdit>(&w, "eDay")->text(), QStringLiteral("01"));
        QVERIFY(!child<QTableWidget>(&w, "grdHoliday")->isEnabled());
        QVERIFY(!child<QPushButton>(&w, "btnExit")->isEnabled());
        // The description's extra spaces are sent unchanged.
        fillPanel(w, QStringLiteral("30"), 12, QStringLiteral(" Между  празниците "), 3);
        child<QPushButton>(&w, "btnConfirm")->click();
        QVERIFY(!w.isEditing());
        QTRY_COMPARE(queriesOf("add_holiday").size(), 3);
        const QString today = QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy"));
        // Three days from 30 December run over into 1 January of the next year.
        const QList<std::tuple<int, int, int>> dates{{30, 12, Y}, {31, 12, Y}, {1, 1, Y + 1}};
        for (int k = 0; k < 3; ++k) {
            const QString q = queriesOf("add_holiday")[k];
            QCOMPARE(keys(q), kAddKeys);
            const QJsonObject o = parsed(q);
            // A new holiday gets today's date as its work date.
            QCOMPARE(o.value("STARTTIME").toString(), today);
            QCOMPARE(o.value("E_HOLIDAY").toDouble(), 50.0);
            QCOMPARE(o.value("IS_CHECKED").toInt(), 1);
            QCOMPARE(o.value("DESCRIPTION").toString(), QStringLiteral(" Между  празниците "));
            QCOMPARE(o.value("DATE_DAY").toInt(), std::get<0>(dates[k]));
            QCOMPARE(o.value("DATE_MONTH").toInt(), std::get<1>(dates[k]));
            QCOMPARE(o.value("DATE_YEAR").toInt(), std::get<2>(dates[k]));
        }
        // After the adds the list is read again and the grid is enabled.
        QTRY_VERIFY(queriesOf("get_holiday_list").size() >= 2);
        QTRY_VERIFY(!w.waiting());
        QVERIFY(child<QTableWidget>(&w, "grdHoliday")->isEnabled());
    }

    void refusedBeforeSending_data()
    {
        QTest::addColumn<int>("year");
        QTest::addColumn<QString>("day");
        QTest::addColumn<int>("month");
        QTest::addColumn<int>("days");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("outcome"); // message, day or description (the box focused)
        const QString name = QStringLiteral("Празник");
        // 30 February is not a date, so a message is shown.
        QTest::newRow("30 February") << Y << "30" << 2 << 1 << name << "message";
        QTest::newRow("no day") << Y << "" << 3 << 1 << name << "message";
        // leapYear() + 1 is never a leap year, so 29 February is not a date.
        QTest::newRow("29 February of a year without it") << leapYear() + 1 << "29" << 2 << 1 << name << "message";
        // 25 December belongs to holiday 12: no message, the focus goes back to the day box.
        QTest::newRow("date another holiday has") << Y << "25" << 12 << 1 << name << "day";
        // From 23 December three days reach 25 December, which is taken.
        QTest::newRow("a later day of the range is taken") << Y << "23" << 12 << 3 << name << "day";
        // The 29 February row carries no year, yet it counts as taken in the leap year.
        QTest::newRow("29 February taken in the leap year") << leapYear() << "29" << 2 << 1 << name << "day";
        // The text has four characters with its spaces, while the row is named after its two
        // letters.
        QTest::newRow("two letters") << Y << "10" << 3 << 1 << " Аб " << "description";
    }
    void refusedBeforeSending()
    {
        QFETCH(int, year);
        QFETCH(QString, day);
        QFETCH(int, month);
        QFETCH(int, days);
        QFETCH(QString, description);
        QFETCH(QString, outcome);
        TfrmHoliday w;
        open(w);
        // The year changes before adding, and the list is read again for it.
        w.setSelectedYear(year);
        QTRY_VERIFY(!w.waiting());
        child<QPushButton>(&w, "btnAdd")->click();
        fillPanel(w, day, month, description, days);
        child<QPushButton>(&w, "btnConfirm")->click();
        QVERIFY(w.isEditing());
        if (outcome == QLatin1String("message")) {
            QCOMPARE(MessageBox::history().size(), 1);
            QCOMPARE(MessageBox::history()[0].text, ResStr(Rs::HolidayInvalidDate));
        } else {
            QVERIFY(MessageBox::history().isEmpty());
        }
        // Message cases put the focus on the day box too; only the description case puts it on
        // eDescription.
        QCOMPARE(w.focusWidget()->objectName(), outcome == QLatin1String("description") ? QStringLiteral("eDescription")
                                                                                          : QStringLiteral("eDay"));
        // A short wait gives a wrongly sent add time to show up.
        QTest::qWait(30);
        QVERIFY(queriesOf("add_holiday").isEmpty());
    }

    // Edit: the row's ID, date and name in the panel; the holiday keeps its
    // work date; its own date is not a duplicate of itself.
    void editSendsTheRow()
    {
        TfrmHoliday w;
        open(w);
        m_server->on("edit_holiday", {FakeServer::Reply::answer()});
        // Row 0 is holiday 11, 1 January.
        child<QTableWidget>(&w, "grdHoliday")->setCurrentCell(0, 2);
        QTest::keyClick(&w, Qt::Key_F2);
        QVERIFY(w.ToEdit());
        QCOMPARE(child<QLineEdit>(&w, "eDay")->text(), QStringLiteral("01"));
        QCOMPARE(child<QComboBox>(&w, "cbMonth")->currentIndex(), 0);
        // In edit mode the days box is hidden, so only one holiday is changed.
        QVERIFY(child<QComboBox>(&w, "cbDays")->isHidden());
        child<QLineEdit>(&w, "eDescription")->setText(QStringLiteral("Нова година!"));
        child<QPushButton>(&w, "btnConfirm")->click();
        QTRY_COMPARE(queriesOf("edit_holiday").size(), 1);
        const QString q = queriesOf("edit_holiday")[0];
        QCOMPARE(keys(q), QStringList{"ID_HOLIDAY"} + kAddKeys);
        const QJsonObject o = parsed(q);
        QCOMPARE(o.value("ID_HOLIDAY").toInt(), 11);
        // The edited holiday keeps the date of its WORK_DATE, not today.
        QCOMPARE(o.value("STARTTIME").toString(), QStringLiteral("02.01.%1").arg(Y));
        QCOMPARE(o.value("DESCRIPTION").toString(), QStringLiteral("Нова година!"));
        QCOMPARE(o.value("DATE_DAY").toInt(), 1);
        QCOMPARE(o.value("DATE_MONTH").toInt(), 1);
        // Its own 1 January does not count as a duplicate, so the edit is sent.
        QCOMPARE(o.value("DATE_YEAR").toInt(), Y);
    }

    // A row without a valid ID is neither edited nor deleted (it would be
    // sent as holiday 1, or 0).
    void rowWithoutIdNotSent()
    {
        TfrmHoliday w;
        // A single row without ID_HOLIDAY.
        open(w, {R"({"DATE_DAY":3,"DATE_MONTH":3,"DESCRIPTION":"Освобождение","E_HOLIDAY":50})"});
        child<QTableWidget>(&w, "grdHoliday")->setCurrentCell(0, 2);
        // Edit is refused: the panel does not open.
        child<QPushButton>(&w, "btnEdit")->click();
        QVERIFY(!w.isEditing());
        MessageBox::setNextAnswer(true);
        child<QPushButton>(&w, "btnDelete")->click();
        // The first of the two messages is HolidayNoId; the text of the second is not checked.
        QCOMPARE(MessageBox::history().size(), 2);
        QCOMPARE(MessageBox::history()[0].text, ResStr(Rs::HolidayNoId));
        QTest::qWait(30);
        QVERIFY(queriesOf("edit_holiday").isEmpty());
        QVERIFY(queriesOf("delete_holiday").isEmpty());
    }

    // Delete asks, sends the ID, and the row goes only with the list read
    // again; a refused delete leaves the row.
    void deleteConfirmedByServer()
    {
        TfrmHoliday w;
        open(w);
        auto* grid = child<QTableWidget>(&w, "grdHoliday");
        // The first delete is answered with error 5.
        m_server->on("delete_holiday", {FakeServer::Reply::error(5)}, true);
        // Row 2 is holiday 12.
        grid->setCurrentCell(2, 2);
        MessageBox::setNextAnswer(true);
        child<QPushButton>(&w, "btnDelete")->click();
        QCOMPARE(MessageBox::history()[0].text, ResStr(Rs::HolidayDeleteAsk));
        QTRY_COMPARE(queriesOf("delete_holiday"), QStringList{R"({"ID_HOLIDAY":12})"});
        QTRY_VERIFY(!w.waiting());
        // The refusal shows a message with the error caption, and the row stays.
        QCOMPARE(MessageBox::history().last().caption, ResStr(Rs::CaptionError));
        QCOMPARE(grid->rowCount(), 3);

        m_server->clearRules();
        // From here on the list has only the first two rows, and delete succeeds.
        m_server->on("get_holiday_list", {FakeServer::Reply::answer(rows(holidayList()).mid(0, 2))});
        m_server->on("delete_holiday", {FakeServer::Reply::answer()});
        grid->setCurrentCell(2, 2);
        MessageBox::setNextAnswer(true);
        child<QPushButton>(&w, "btnDelete")->click();
        // Right after the click the row is still there; it goes only when the list is read again.
        QCOMPARE(grid->rowCount(), 3);
        QTRY_COMPARE(grid->rowCount(), 2);
    }

    // The percentage: Enter stores it rounded to two decimals under
    // "edit_holiday" and the list is read again; an empty box stores nothing.
    void percentage()
    {
        TfrmHoliday w;
        open(w);
        m_server->on("edit_holiday", {FakeServer::Reply::answer()});
        auto* box = child<QLineEdit>(&w, "eHoliday");
        box->setFocus();
        box->selectAll();
        // Typing over the selected text, ".125" replaces the 50.
        QTest::keyClicks(box, QStringLiteral(".125"));
        QTest::keyClick(box, Qt::Key_Return);
        // 0.125 is stored rounded to two decimals, 0.13, and the list is read again.
        QTRY_COMPARE(queriesOf("edit_holiday"), QStringList{R"({"E_HOLIDAY":0.13})"});
        QTRY_COMPARE(queriesOf("get_holiday_list").size(), 2);
        QTRY_VERIFY(!w.waiting());

        box->clear();
        // With an empty box nothing is sent, and the box shows 50 again.
        child<QToolButton>(&w, "btnHoliday")->click();
        QCOMPARE(box->text(), QStringLiteral("50"));
        QTest::qWait(30);
        QCOMPARE(queriesOf("edit_holiday").size(), 1);
    }

    // Cancel asks; No keeps the panel, Yes closes it.
    void cancelAsks()
    {
        TfrmHoliday w;
        open(w);
        child<QPushButton>(&w, "btnAdd")->click();
        // Answering No keeps the panel open.
        MessageBox::setNextAnswer(false);
        child<QPushButton>(&w, "btnCancel")->click();
        QVERIFY(w.isEditing());
        QCOMPARE(MessageBox::history()[0].text, ResStr(Rs::HolidayCancelAsk));
        MessageBox::setNextAnswer(true);
        // Escape also cancels; with Yes the panel closes while the window stays open.
        QTest::keyClick(&w, Qt::Key_Escape);
        QVERIFY(!w.isEditing());
        QVERIFY(w.isVisible());
    }
};

// The moc include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(tst_frmHoliday)
#include "tst_frmHoliday.moc"
