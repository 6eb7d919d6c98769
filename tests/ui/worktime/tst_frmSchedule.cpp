// The shift editor against the fake server: a new shift with two rests sent
// whole (exact keys and values), a stored shift edited (values the spin edits
// cannot show go back as stored) and removed, weekday records outside
// Monday..Sunday, the no-day warning, a refused confirmation, and the
// customer variant whose shifts apply on every day.
#include "app/DM.h"
#include "app/Globals.h"
#include "link/ClientThread.h"
#include "link/Dispatch.h"
#include "model/Schedule.h"
#include "platform/Dialogs.h"
#include "platform/ResStrings.h"
#include "support/FakeServer.h"
#include "ui/common/InputBox.h"
#include "ui/main/frmMain.h"
#include "ui/worktime/frmSchedule.h"
#include "ui/worktime/frmWorkTimeShift_Rest.h"

#include <QApplication>
#include <QCheckBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimeEdit>
#include <QTimer>
#include <QtTest>
#include <memory>

namespace {

// Дневна (5): own time 07:30-16:00, Monday and Wednesday, one rest, values
// the spin edits cannot show (12.5 %, 300 minutes).
const QByteArray kDay =
    R"({"ID":5,"NAME":"Дневна","STARTTIME":"07:30:00","ENDTIME":"16:00:00",)"
    R"("ATTRIBS":{"CHK_LATE":1,"SE_LATE":300,"E_LATE":12.5,"CHK_OT":1,"SE_OT":15,"E_OT":150,"SE_FLOATING_REST":20},)"
    R"("RESTS":[{"STARTTIME":"12:00:00","ENDTIME":"12:30:00","ID_SCHEDULE":5}],)"
    R"("WEEKDAYS":[{"ID_SCHEDULE":5,"ID_DAY":1,"STARTTIME":"07:30:00","ENDTIME":"16:00:00"},)"
    R"({"ID_SCHEDULE":5,"ID_DAY":3,"STARTTIME":"09:00:00","ENDTIME":"18:00:00"}]})";
// Нощна (6): no attributes; weekday records for day 9, day 0 and Sunday
// (to 23:59:59, shown as 23:59).
const QByteArray kNight =
    R"({"ID":6,"NAME":"Нощна","STARTTIME":"22:00:00","ENDTIME":"06:00:00",)"
    R"("WEEKDAYS":[{"ID_DAY":9,"STARTTIME":"22:00:00","ENDTIME":"06:00:00"},)"
    R"({"ID_DAY":0,"STARTTIME":"22:00:00","ENDTIME":"06:00:00"},)"
    R"({"ID_DAY":7,"STARTTIME":"22:00:00","ENDTIME":"23:59:59"}]})";
// B-shift (7) as the server lists it right after adding it.
const QByteArray kNew = R"({"ID":7,"NAME":"B-shift","STARTTIME":"08:00:00","ENDTIME":"17:00:00"})";

} // namespace

class tst_frmSchedule : public QObject {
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
    QStringList queriesOf(const QString& uid) const
    {
        QStringList out;
        for (int i = 0; i < m_server->requestCount(); ++i)
            if (m_server->requestUid(i) == uid)
                out << m_server->requestObject(i).value("QRY").toString();
        return out;
    }
    static QJsonObject parsed(const QString& qry) { return QJsonDocument::fromJson(qry.toUtf8()).object(); }
    void open(TfrmSchedule& w, const QList<QByteArray>& shifts)
    {
        m_server->on("getschedulelist", {FakeServer::Reply::answer(shifts)});
        w.show();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QTRY_VERIFY(!w.waiting());
        QTRY_COMPARE(child<QTableWidget>(&w, "ngSchedules")->rowCount(), int(shifts.size()));
    }
    static QStringList ticked(TfrmSchedule& w)
    {
        auto* g = child<QTableWidget>(&w, "ngWeekdays");
        QStringList out;
        for (int d = 0; d < 7; ++d)
            if (g->item(d, 0)->checkState() == Qt::Checked)
                out << QStringLiteral("%1 %2-%3").arg(d + 1).arg(g->item(d, 2)->text(), g->item(d, 3)->text());
        return out;
    }
    static QStringList rests(TfrmSchedule& w)
    {
        auto* g = child<QTableWidget>(&w, "ngRest");
        QStringList out;
        for (int r = 0; r < g->rowCount(); ++r)
            out << QStringLiteral("%1 %2-%3").arg(g->item(r, 0)->text(), g->item(r, 1)->text(), g->item(r, 2)->text());
        return out;
    }

private Q_SLOTS:
    void initTestCase()
    {
        RegisterRecordReaders();
        InputBox::setPresenter([](const InputBox::Asked&) { return std::optional<QString>(); });
    }
    void init()
    {
        MessageBox::clearHistory();
        InputBox::clearHistory();
        ClientVariantFlags = 0;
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
        ScheduleList().clear();
        ClientVariantFlags = 0;
        m_dm.reset();
        m_server.reset();
        m_dir.reset();
    }

    // Right 25 opens the window; without it the rights message, nothing sent.
    void needsRight25()
    {
        DM->LoggedUser.AccessLevel = QString(35, QLatin1Char('1'));
        DM->LoggedUser.AccessLevel[24] = QLatin1Char('0');
        TfrmSchedule w;
        QVERIFY(!w.canOpen());
        QCOMPARE(MessageBox::history().size(), 1);
    }

    // The first shift is shown: its own working time in the pickers, its
    // days, rests and attributes (12.5 % shown as 12, 300 minutes as 240);
    // the window browses.
    void showsFirstShift()
    {
        TfrmSchedule w;
        open(w, {kDay, kNight});
        QCOMPARE(w.SelectedScheduleID(), qint64(5));
        QVERIFY(!w.IsScheduleEdited());
        QCOMPARE(child<QTimeEdit>(&w, "dtpStart")->time(), QTime(7, 30));
        QCOMPARE(child<QTimeEdit>(&w, "dtpEnd")->time(), QTime(16, 0));
        QCOMPARE(ticked(w), QStringList({"1 07:30-16:00", "3 09:00-18:00"}));
        QCOMPARE(rests(w), QStringList({"1 12:00-12:30"}));
        QVERIFY(child<QCheckBox>(&w, "cbLate")->isChecked());
        QCOMPARE(child<QSpinBox>(&w, "eLate")->value(), 12);
        QCOMPARE(child<QSpinBox>(&w, "seLate")->value(), 240);
        QVERIFY(child<QCheckBox>(&w, "cbFloatingRest")->isChecked());
        QVERIFY(!child<QWidget>(&w, "gbWorkTime")->isEnabled());
        QVERIFY(!child<QPushButton>(&w, "btnApply")->isEnabled());
        QVERIFY(child<QPushButton>(&w, "btnAdd")->isEnabled());
        QVERIFY(child<QPushButton>(&w, "btnTemplates")->isHidden());
    }

    // Add: the name as typed and the pickers' times (audit 20); the new shift
    // comes back selected and in edit mode; two rests, two days and three
    // attributes are applied and sent as one shift (audit 22), which joins
    // the shared list once the server confirmed it.
    void newShiftWithTwoRests()
    {
        TfrmSchedule w;
        open(w, {kDay});
        m_server->clearRules();
        m_server->on("getschedulelist", {FakeServer::Reply::answer({kDay, kNew})});
        m_server->on("addschedule", {FakeServer::Reply::answer({R"({"ID":7})"})});
        m_server->on("confirmschedule", {FakeServer::Reply::answer()});

        InputBox::setNextAnswer(QStringLiteral(" B-shift "));
        child<QPushButton>(&w, "btnAdd")->click();
        QTRY_COMPARE(queriesOf("addschedule").size(), 1);
        QCOMPARE(queriesOf("addschedule")[0],
                 QStringLiteral(R"({"NAME":" B-shift ","STARTTIME":"07:30:00","ENDTIME":"16:00:00",)"
                                R"("RESTCOUNT_INTERVALS":0,"LOG_FUNC":20})"));
        QCOMPARE(InputBox::history()[0].caption, ResStr(Rs::ShiftNewCaption));
        QTRY_COMPARE(w.SelectedScheduleID(), qint64(7));
        QTRY_VERIFY(!w.waiting());
        QVERIFY(w.IsScheduleEdited());
        QVERIFY(!child<QTableWidget>(&w, "ngSchedules")->isEnabled());
        QCOMPARE(child<QTableWidget>(&w, "ngSchedules")->currentRow(), 1);
        QCOMPARE(ticked(w), QStringList());

        // Rests: two rows added in the dialog, the second changed to 15:00-15:15.
        QTimer::singleShot(0, this, [] {
            auto* d = qobject_cast<TfrmWorkTimeShift_Rest*>(QApplication::activeModalWidget());
            QVERIFY(d);
            d->acAddExecute();
            d->acAddExecute();
            auto* g = d->findChild<QTableWidget*>(QStringLiteral("ngRest"));
            g->item(1, 0)->setText(QStringLiteral("15:00"));
            g->item(1, 1)->setText(QStringLiteral("15:15"));
            d->accept();
        });
        w.acRestExecute();
        QCOMPARE(rests(w), QStringList({"1 12:00-13:00", "2 15:00-15:15"}));

        auto* days = child<QTableWidget>(&w, "ngWeekdays");
        days->item(0, 0)->setCheckState(Qt::Checked);
        days->item(1, 0)->setCheckState(Qt::Checked);
        days->item(1, 3)->setText(QStringLiteral("16:30"));
        child<QCheckBox>(&w, "cbLate")->setChecked(true);
        child<QSpinBox>(&w, "seLate")->setValue(10);
        child<QSpinBox>(&w, "eLate")->setValue(50);
        child<QCheckBox>(&w, "cbFloatingRest")->setChecked(true);
        child<QSpinBox>(&w, "seFloatingRest")->setValue(30);
        child<QPushButton>(&w, "btnApply")->click();

        QTRY_COMPARE(queriesOf("confirmschedule").size(), 1);
        QCOMPARE(queriesOf("confirmschedule")[0],
                 QStringLiteral(
                     R"({"NAME":"B-shift","ID":7,"ATTRIBS":{"CHK_EARLY":0,"CHK_LATE":1,"CHK_OT":0,)"
                     R"("CHK_FLOATING_REST":0,"CHK_WORKRESTDAY":0,"E_EARLY":0,"E_LATE":50,"E_OT":0,)"
                     R"("E_WORKRESTDAY":0,"INT_BOUND":0,"INT_BOUND_MIN":0,"SE_EARLY":0,"SE_LATE":10,"SE_OT":0,)"
                     R"("SE_FLOATING_REST":30},)"
                     R"("RESTS":[{"ID_Schedule":7,"AUTOCALC":1,"STARTTIME":0.5,"ENDTIME":0.5416666666666666},)"
                     R"({"ID_Schedule":7,"AUTOCALC":1,"STARTTIME":0.625,"ENDTIME":0.6354166666666666}],)"
                     R"("WEEKDAYS":[{"ID_Schedule":7,"ID_DAY":1,"STARTTIME":0.3333333333333333,)"
                     R"("ENDTIME":0.7083333333333334},{"ID_Schedule":7,"ID_DAY":2,)"
                     R"("STARTTIME":0.3333333333333333,"ENDTIME":0.6875}],)"
                     R"("STARTTIME":0.3333333333333333,"ENDTIME":0.7083333333333334,"LOG_FUNC":22})"));
        QVERIFY(!w.IsScheduleEdited());
        QTRY_VERIFY(!w.waiting());
        const int i = FindScheduleIndex(7);
        QVERIFY(i >= 0);
        QCOMPARE(ScheduleList().at(i)->Rest().size(), qsizetype(2));
        QCOMPARE(ScheduleList().at(i)->Weekdays().size(), qsizetype(2));
        QVERIFY(child<QTableWidget>(&w, "ngSchedules")->isEnabled());
    }

    // Edit: the rename is trimmed and goes with "Приложи"; the attributes
    // the operator left alone go back as stored (12.5 %, 300 min), the one
    // changed goes as shown; unticking the floating rest sends 0. Cancel
    // keeps the edited name on screen until the row is selected again.
    // Remove asks, sends the ID (audit 21) and reads the list again.
    void editAndRemove()
    {
        TfrmSchedule w;
        open(w, {kDay, kNight});
        m_server->on("confirmschedule", {FakeServer::Reply::answer()});
        InputBox::setNextAnswer(QStringLiteral("  Дневна 2 "));
        child<QPushButton>(&w, "btnEdit")->click();
        QCOMPARE(InputBox::history()[0].value, QStringLiteral("Дневна"));
        QVERIFY(w.IsScheduleEdited());
        auto* grid = child<QTableWidget>(&w, "ngSchedules");
        QCOMPARE(grid->item(0, 0)->text(), QStringLiteral("Дневна 2"));
        child<QSpinBox>(&w, "eOT")->setValue(175);
        child<QCheckBox>(&w, "cbFloatingRest")->setChecked(false);
        child<QPushButton>(&w, "btnApply")->click();
        QTRY_COMPARE(queriesOf("confirmschedule").size(), 1);
        const QJsonObject q = parsed(queriesOf("confirmschedule")[0]);
        QCOMPARE(q.value("NAME").toString(), QStringLiteral("Дневна 2"));
        QCOMPARE(q.value("ID").toInt(), 5);
        const QJsonObject a = q.value("ATTRIBS").toObject();
        QCOMPARE(a.value("E_LATE").toDouble(), 12.5);
        QCOMPARE(a.value("SE_LATE").toInt(), 300);
        QCOMPARE(a.value("E_OT").toDouble(), 175.0);
        QCOMPARE(a.value("SE_OT").toInt(), 15);
        QCOMPARE(a.value("SE_FLOATING_REST").toInt(), 0);
        QCOMPARE(q.value("STARTTIME").toDouble(), 7.5 / 24);
        QCOMPARE(q.value("WEEKDAYS").toArray().size(), 2);
        QCOMPARE(q.value("RESTS").toArray().size(), 1);
        QTRY_VERIFY(!w.waiting());

        // Cancel leaves the edited name; selecting again shows the stored one.
        InputBox::setNextAnswer(QStringLiteral("Смяна X"));
        child<QPushButton>(&w, "btnEdit")->click();
        child<QPushButton>(&w, "btnCancel")->click();
        QVERIFY(!w.IsScheduleEdited());
        QCOMPARE(grid->item(0, 0)->text(), QStringLiteral("Смяна X"));
        grid->setCurrentCell(1, 0);
        QCOMPARE(w.SelectedScheduleID(), qint64(6));

        m_server->on("deleteschedule", {FakeServer::Reply::answer()});
        m_server->clearRequests();
        MessageBox::setNextAnswer(true);
        child<QPushButton>(&w, "btnDelete")->click();
        QCOMPARE(MessageBox::history().last().text, ResStr(Rs::ShiftDeleteAsk));
        QTRY_COMPARE(queriesOf("deleteschedule").size(), 1);
        QCOMPARE(queriesOf("deleteschedule")[0], QStringLiteral(R"({"ID_SCHEDULE":6,"LOG_FUNC":21})"));
        QTRY_COMPARE(queriesOf("getschedulelist").size(), 1);
        QTRY_VERIFY(!w.waiting());
        QCOMPARE(w.SelectedScheduleID(), qint64(5)); // the list is browsed from its first row
        QVERIFY(!w.IsScheduleEdited());
    }

    // Weekday records of day 9 and 0 are not shown (and not sent back); a
    // time shown without its seconds goes back with them; a shift without
    // attributes clears the values of the shift shown before.
    void weekdayOutsideTheWeek()
    {
        TfrmSchedule w;
        open(w, {kDay, kNight});
        child<QTableWidget>(&w, "ngSchedules")->setCurrentCell(1, 0);
        QCOMPARE(ticked(w), QStringList({"7 22:00-23:59"}));
        QVERIFY(!child<QCheckBox>(&w, "cbLate")->isChecked());
        QCOMPARE(child<QSpinBox>(&w, "eLate")->value(), 0);

        m_server->on("confirmschedule", {FakeServer::Reply::answer()});
        InputBox::setNextAnswer(QStringLiteral("Нощна"));
        child<QPushButton>(&w, "btnEdit")->click();
        child<QPushButton>(&w, "btnApply")->click();
        QTRY_COMPARE(queriesOf("confirmschedule").size(), 1);
        const QJsonObject q = parsed(queriesOf("confirmschedule")[0]);
        const QJsonArray days = q.value("WEEKDAYS").toArray();
        QCOMPARE(days.size(), 1);
        QCOMPARE(days[0].toObject().value("ID_DAY").toInt(), 7);
        QCOMPARE(days[0].toObject().value("ENDTIME").toDouble(), 86399.0 / 86400); // the seconds kept
        QCOMPARE(q.value("ATTRIBS").toObject().value("E_LATE").toDouble(), 0.0);
    }

    // No ticked day: the warning, nothing sent, back to browsing.
    void noDayNothingSent()
    {
        TfrmSchedule w;
        open(w, {kDay});
        InputBox::setNextAnswer(QStringLiteral("Дневна"));
        child<QPushButton>(&w, "btnEdit")->click();
        auto* days = child<QTableWidget>(&w, "ngWeekdays");
        for (int d = 0; d < 7; ++d)
            days->item(d, 0)->setCheckState(Qt::Unchecked);
        child<QPushButton>(&w, "btnApply")->click();
        QCOMPARE(MessageBox::history().last().text, ResStr(Rs::ShiftNoDay));
        QVERIFY(!w.IsScheduleEdited());
        QTest::qWait(50);
        QCOMPARE(queriesOf("confirmschedule").size(), 0);
    }

    // A refused confirmation: the error box, the shared list unchanged, and
    // the window back in edit mode with the edits, to apply again.
    void refusedConfirmKeepsEdits()
    {
        TfrmSchedule w;
        open(w, {kDay});
        m_server->on("confirmschedule", {FakeServer::Reply::error(5)});
        InputBox::setNextAnswer(QStringLiteral("Друга"));
        child<QPushButton>(&w, "btnEdit")->click();
        child<QPushButton>(&w, "btnApply")->click();
        QTRY_VERIFY(!w.waiting());
        QCOMPARE(MessageBox::history().last().caption, ResStr(Rs::CaptionError));
        QCOMPARE(ScheduleList().at(0)->Name(), QStringLiteral("Дневна"));
        QVERIFY(w.IsScheduleEdited());
        QCOMPARE(child<QTableWidget>(&w, "ngSchedules")->item(0, 0)->text(), QStringLiteral("Друга"));
    }

    // With shift templates (variant bit 0x10) the days are not shown: every
    // applied shift has all seven days with the pickers' times, which come
    // from its first weekday record; "Шаблони" is offered.
    void templatesVariantSendsSevenDays()
    {
        ClientVariantFlags = 0x10;
        TfrmSchedule w;
        open(w, {kDay});
        QVERIFY(child<QTableWidget>(&w, "ngWeekdays")->isHidden());
        QVERIFY(!child<QPushButton>(&w, "btnTemplates")->isHidden());
        QCOMPARE(child<QTimeEdit>(&w, "dtpStart")->time(), QTime(7, 30));
        m_server->on("confirmschedule", {FakeServer::Reply::answer()});
        InputBox::setNextAnswer(QStringLiteral("Дневна"));
        child<QPushButton>(&w, "btnEdit")->click();
        child<QTimeEdit>(&w, "dtpEnd")->setTime(QTime(15, 0));
        child<QPushButton>(&w, "btnApply")->click();
        QTRY_COMPARE(queriesOf("confirmschedule").size(), 1);
        const QJsonArray days = parsed(queriesOf("confirmschedule")[0]).value("WEEKDAYS").toArray();
        QCOMPARE(days.size(), 7);
        for (int d = 0; d < 7; ++d) {
            const QJsonObject o = days[d].toObject();
            QCOMPARE(o.value("ID_DAY").toInt(), d + 1);
            QCOMPARE(o.value("STARTTIME").toDouble(), 7.5 / 24);
            QCOMPARE(o.value("ENDTIME").toDouble(), 15.0 / 24);
        }
    }

    // Leaving with unapplied edits asks first; Cancel keeps the window open.
    void exitAsksInEditMode()
    {
        TfrmSchedule w;
        open(w, {kDay});
        InputBox::setNextAnswer(QStringLiteral("Дневна"));
        child<QPushButton>(&w, "btnEdit")->click();
        MessageBox::setNextAnswer(false);
        child<QPushButton>(&w, "btnExit")->click();
        QVERIFY(w.isVisible());
        QCOMPARE(MessageBox::history().last().text, ResStr(Rs::ShiftExitAsk));
        MessageBox::setNextAnswer(true);
        QTest::keyClick(&w, Qt::Key_Escape);
        QVERIFY(!w.isVisible());
    }
};

QTEST_MAIN(tst_frmSchedule)
#include "tst_frmSchedule.moc"
