// End to end: the "Хардуер" page against the stand-in server. A card read at
// a simulated reader, the access saved per controller by the card
// operations and read back by a new page (also after the server restarts),
// and the card withdrawn again.
#include "Server.h"
#include "app/DM.h"
#include "app/Globals.h"
#include "link/ClientThread.h"
#include "link/Dispatch.h"
#include "link/LinkStatus.h"
#include "model/Card.h"
#include "model/Controller.h"
#include "model/Holders.h"
#include "model/UserList.h"
#include "platform/Dialogs.h"
#include "support/Recorders.h"
#include "ui/common/ResultWindow.h"
#include "ui/users/UserAccessPage.h"
#include "ui/users/frameController.h"

#include <QPushButton>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>
#include <memory>

namespace {
const QString kAdminPassword = QStringLiteral("tajna-1234");

// The editor's part: the page's requests go out under its handle, and the
// answers it does not take come back to the page.
class THost : public TResultWindow<QWidget> {
public:
    THost()
    {
        auto* lay = new QVBoxLayout(this);
        page = new TUserAccessPage(this);
        lay->addWidget(page);
        page->setHostHandle(handle());
    }
    void onResult(const QString& name, int code) override
    {
        if (!page->handleNotice(name, code))
            results << ResultRecorder::Result{name, code};
    }
    bool has(const QString& prefix) const
    {
        for (const auto& r : results)
            if (r.first.startsWith(prefix))
                return true;
        return false;
    }
    TUserAccessPage* page;
    QList<ResultRecorder::Result> results;
};
} // namespace

class tst_AccessPageE2E : public QObject {
    Q_OBJECT

    QTemporaryDir m_data;
    QTemporaryDir m_home;
    std::unique_ptr<TStandInServer> m_server;
    std::unique_ptr<TClientThread> m_link;
    quint16 m_port = 0;

    bool startServer()
    {
        TServerConfig c;
        c.dataDir = m_data.path();
        c.port = m_port;
        c.demoUsers = 5;
        c.sessionIdleMs = 60000;
        c.adminPassword = kAdminPassword;
        m_server = std::make_unique<TStandInServer>(c);
        QString error;
        if (!m_server->start(&error)) {
            qWarning() << error;
            return false;
        }
        m_port = m_server->port();
        return true;
    }
    bool connectClient()
    {
        LinkStatus().reset();
        m_link = std::make_unique<TClientThread>(QStringLiteral("127.0.0.1"), m_port);
        TLinkStamp stamp;
        stamp.version = QStringLiteral("1.0.0.1");
        stamp.timeoutMs = 20000;
        m_link->setStamp(stamp);
        ClientThread = m_link.get();
        ResultRecorder window;
        m_link->Login(window.handle(), QStringLiteral("admin"), kAdminPassword);
        return QTest::qWaitFor([] { return !LinkStatus().session().isEmpty(); }, 10000);
    }
    // A page in edit mode for holder id, loaded as the editor loads it.
    std::unique_ptr<THost> openHolder(qint64 id)
    {
        auto h = std::make_unique<THost>();
        h->page->buildFrames();
        h->page->prepareForEdit();
        h->page->initSubscription();
        h->show();
        SingleUser().reset();
        m_link->GetSingleUser(h->handle(), id);
        if (!QTest::qWaitFor([&] { return h->has("getsingleuser"); }, 10000) || !SingleUser())
            return nullptr;
        h->page->loadFromUser(*SingleUser());
        m_link->GetUserCardList(h->handle(), id);
        if (!QTest::qWaitFor([&] { return h->has("getcardlist"); }, 10000))
            return nullptr;
        h->page->applyCardList();
        return h;
    }
    static QList<int> state(const TUserAccessPage* p)
    {
        QList<int> out;
        for (const TframeController* f : p->frames())
            out << int(f->reader(1)) << int(f->reader(2)) << f->timeZone() << int(f->abonament(1));
        return out;
    }

private Q_SLOTS:
    void initTestCase()
    {
        RegisterRecordReaders();
        MessageBox::setPresenter([](const MessageBox::Shown&) { return false; });
        ProgressNotice::setPresenter({[](QObject*, const QString&, int) {}, [](bool, int, const QString&) {}, [] {}});
        QVERIFY(m_data.isValid() && m_home.isValid());
    }

    void scannedCardSavedPerControllerAndWithdrawn()
    {
        QVERIFY(startServer());
        TDM dm(m_home.path());
        DM = &dm;
        const auto cleanup = qScopeGuard([this] {
            ClientThread = nullptr;
            m_link.reset();
            DM = nullptr;
            ControllerList().clear();
            CardList().clear();
        });
        QVERIFY(connectClient());
        ResultRecorder window;
        m_link->GetControllerList(window.handle(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(ControllerList().size() >= 2, 10000);
        const qint64 id = 1;

        auto h = openHolder(id);
        QVERIFY(h);
        TUserAccessPage* p = h->page;
        const quint32 oldCard = p->cardOld();
        // The simulated reader gives a card no holder has.
        h->page->findChild<QPushButton*>("btnScan")->click();
        QTRY_VERIFY_WITH_TIMEOUT(!p->scanning(), 10000);
        QVERIFY(p->cardIconGreen());
        const quint32 card = p->cardNew();
        QVERIFY(card != 0 && card != oldCard);
        // Different access on the first two controllers; a subscription reader.
        for (TframeController* f : p->frames())
            f->setReaders(false);
        p->frames()[0]->setReader(1, true);
        p->frames()[0]->setTimeZone(4);
        p->frames()[1]->setAbonament(1, true);
        p->frames()[1]->setReader(2, true);
        p->frames()[1]->setTimeZone(9);
        const QList<int> saved = state(p);
        QCOMPARE(p->sendCardOperations(qint32(id), false, false), 1);
        QTRY_VERIFY_WITH_TIMEOUT(h->has("cardoperationupdate"), 10000);

        // A new page reads back exactly that access.
        auto again = openHolder(id);
        QVERIFY(again);
        QCOMPARE(again->page->cardOld(), card);
        QCOMPARE(state(again->page), saved);

        // And so after the server restarts.
        again.reset();
        h.reset();
        m_link.reset();
        ClientThread = nullptr;
        m_server.reset();
        QVERIFY(startServer());
        QVERIFY(connectClient());
        auto restarted = openHolder(id);
        QVERIFY(restarted);
        QCOMPARE(state(restarted->page), saved);

        // The card removed: its access goes with it.
        restarted->page->findChild<QPushButton*>("btnRemove")->click();
        QCOMPARE(restarted->page->sendCardOperations(qint32(id), false, false), 1);
        QTRY_VERIFY_WITH_TIMEOUT(restarted->has("cardoperationdelete"), 10000);
        auto removed = openHolder(id);
        QVERIFY(removed);
        QCOMPARE(removed->page->cardOld(), quint32(0));
        QCOMPARE(CardList().size(), 0);
    }
};

QTEST_MAIN(tst_AccessPageE2E)
#include "tst_AccessPageE2E.moc"
