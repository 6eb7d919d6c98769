/*
 * Exercises TWindowBase through Probe, a dialog that records what reaches onAnswer and onNotice.
 * ask runs a send callback and, only when it returns true, marks the window waiting and disables
 * its busy widgets until a result of that UID, a time-out or a link drop ends the wait. Results
 * are posted to the window's handle and delivered at once by deliver, so each check runs after the
 * dispatch. canOpen compares the window's right with the logged-in operator's access string and
 * shows a message when it refuses.
 */
#include "app/DM.h"
#include "link/LinkStatus.h"
#include "platform/Dialogs.h"
#include "platform/ResultNotice.h"
#include "ui/common/WindowBase.h"
#include "wire/Protocol.h"

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A window of the kit that records what reaches it.
class Probe : public TWindowBase<QDialog> {
public:
    // A right of 0 means no right is needed, as the "no right needed" row shows.
    explicit Probe(int right = 0) : TWindowBase<QDialog>(nullptr, right)
    {
        ok = new QPushButton(this);
        // ok is the only busy widget, so its enabled state tells whether the window is waiting.
        setBusyWidgets({ok});
    }
    QPushButton* ok;
    QList<std::pair<QString, int>> answers;
    QList<std::pair<QString, int>> notices;

protected:
    void onAnswer(const QString& uid, int code) override { answers.append({uid, code}); }
    void onNotice(const QString& name, int code) override { notices.append({name, code}); }
};

void deliver(quint32 handle, const QString& name, int code)
{
    // PostResult only queues the result, and sendPostedEvents delivers it before the caller checks
    // anything.
    PostResult(handle, name, code);
    QCoreApplication::sendPostedEvents();
}

} // namespace

// The window kit's base: the rights gate and the ask-and-wait flow.
class tst_WindowBase : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        LinkStatus().reset();
        MessageBox::clearHistory();
    }

    void askWaitsUntilItsAnswer_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("answered"); // code of onAnswer, -1: still waiting
        // The ask is made as "UserList", so a match ignores case, and a suffix after an underscore
        // still counts as the same UID.
        QTest::newRow("answer") << "userlist" << 0 << 0;
        QTest::newRow("answer with suffix") << "userlist_7" << 0 << 0;
        QTest::newRow("server error") << "userlist" << 5 << 5;
        QTest::newRow("time-out") << "timeout" << 6 << 6;
        // A duplicate result neither ends the wait nor becomes a notice, while another UID's
        // result arrives as a notice.
        QTest::newRow("duplicate is not the answer") << "action_already_exists" << 7 << -1;
        QTest::newRow("another UID") << "getcardlist" << 0 << -1;
    }
    void askWaitsUntilItsAnswer()
    {
        QFETCH(QString, name);
        QFETCH(int, code);
        QFETCH(int, answered);
        Probe w;
        bool sent = false;
        // The callback's return value decides whether anything is awaited.
        QVERIFY(w.ask(QStringLiteral("UserList"), [&] { return sent = true; }));
        QVERIFY(sent);
        QVERIFY(w.waiting());
        QVERIFY(!w.ok->isEnabled());

        deliver(w.handle(), name, code);
        if (answered < 0) {
            QVERIFY(w.waiting());
            QVERIFY(!w.ok->isEnabled());
            QVERIFY(w.answers.isEmpty());
            // Only a code equal to ResultCode::Duplicate is kept from onNotice.
            QCOMPARE(w.notices.size(), code == ResultCode::Duplicate ? 0 : 1);
            return;
        }
        QVERIFY(!w.waiting());
        QVERIFY(w.ok->isEnabled());
        QCOMPARE(w.answers, (QList<std::pair<QString, int>>{{"userlist", answered}}));
        // A second answer of the same UID is no longer awaited.
        deliver(w.handle(), QStringLiteral("userlist"), 0);
        QCOMPARE(w.answers.size(), 1);
        QCOMPARE(w.notices.size(), 1);
    }

    void nothingSentNothingAwaited()
    {
        Probe w;
        QVERIFY(!w.ask(QStringLiteral("userlist"), [] { return false; }));
        QVERIFY(!w.waiting());
        QVERIFY(w.ok->isEnabled());
    }

    void severalAsksEndInTheirOwnOrder()
    {
        Probe w;
        w.ask(QStringLiteral("a_one"), [] { return true; });
        w.ask(QStringLiteral("b_two"), [] { return true; });
        // The later ask is answered first, and the wait continues because the earlier one is still
        // open.
        deliver(w.handle(), QStringLiteral("b_two"), 0);
        QVERIFY(w.waiting()); // a_one still on its way
        QVERIFY(!w.ok->isEnabled());
        // A time-out carries no UID, so it closes the oldest open ask, which is recorded with code
        // 6.
        deliver(w.handle(), QStringLiteral("timeout"), 6); // ends the oldest
        QVERIFY(!w.waiting());
        QVERIFY(w.ok->isEnabled());
        QCOMPARE(w.answers, (QList<std::pair<QString, int>>{{"b_two", 0}, {"a_one", 6}}));
    }

    void linkDownEndsEveryWait()
    {
        Probe w;
        LinkStatus().setConnected(true);
        w.ask(QStringLiteral("a_one"), [] { return true; });
        w.ask(QStringLiteral("b_two"), [] { return true; });
        // A dropped link ends each open ask with code 6, in the order they were made.
        LinkStatus().setConnected(false);
        QVERIFY(!w.waiting());
        QCOMPARE(w.answers, (QList<std::pair<QString, int>>{{"a_one", 6}, {"b_two", 6}}));
    }

    void rightsGate_data()
    {
        QTest::addColumn<qint32>("operatorId");
        QTest::addColumn<QString>("access");
        QTest::addColumn<int>("right");
        QTest::addColumn<bool>("opens");
        QTest::newRow("no right needed") << 2 << "" << 0 << true;
        // The granted and refused strings differ in one position only, so that position alone
        // decides the outcome.
        QTest::newRow("granted") << 2 << "0000011" << int(rightManageUsers) << true;
        QTest::newRow("refused") << 2 << "0000001" << int(rightManageUsers) << false;
        // Operator 1 opens even with an empty access string.
        QTest::newRow("operator 1 holds all") << 1 << "" << int(rightAccessTemplates) << true;
    }
    void rightsGate()
    {
        QFETCH(qint32, operatorId);
        QFETCH(QString, access);
        QFETCH(int, right);
        QFETCH(bool, opens);
        QTemporaryDir dir;
        TDM dm(dir.path());
        DM = &dm;
        auto unset = qScopeGuard([] { DM = nullptr; });
        dm.LoggedUser.ID = operatorId;
        dm.LoggedUser.AccessLevel = access;
        Probe w(right);
        QCOMPARE(w.canOpen(), opens);
        // Refused: the operator is told why.
        QCOMPARE(MessageBox::history().size(), opens ? 0 : 1);
    }
};

QTEST_MAIN(tst_WindowBase)
#include "tst_WindowBase.moc"
