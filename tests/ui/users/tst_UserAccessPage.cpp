// The "Хардуер" page of the user editor in a small host window against the
// fake server: the card number (typed, scanned, removed), the subscription
// values sent (AB_ENABLED 255 when untouched), the access template, the
// reader memory file and the card operations built when the holder is saved.
#include "app/DM.h"
#include "app/Globals.h"
#include "link/ClientThread.h"
#include "link/Dispatch.h"
#include "model/Card.h"
#include "model/CardController.h"
#include "model/Controller.h"
#include "model/Holders.h"
#include "model/RecordReaders.h"
#include "model/TemplateAccess.h"
#include "model/User.h"
#include "platform/Dialogs.h"
#include "platform/IniFile.h"
#include "platform/ResStrings.h"
#include "support/FakeServer.h"
#include "ui/common/InputBox.h"
#include "ui/common/ResultWindow.h"
#include "ui/users/UserAccessPage.h"
#include "ui/users/frameController.h"
#include "wire/JsonValue.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>
#include <memory>

namespace {

QByteArray controller(int id, const char* description)
{
    return QStringLiteral(R"({"ID":%1,"IP":"10.0.0.%1","PORT":4370,"DESCRIPTION":"%2",)"
                          R"("RFID_1_DESCRIPTION":"Вход %1","RFID_2_DESCRIPTION":"Изход %1"})")
        .arg(id)
        .arg(QString::fromUtf8(description))
        .toUtf8();
}

QByteArray cardRow(int user, int ctrl, quint32 card, int r1, int r2, int zone, int ab1 = 0, int ab2 = 0)
{
    return QStringLiteral(R"({"ID_USER":%1,"ID_CONTROLLER":%2,"RFID_READER_1":%3,"RFID_READER_2":%4,)"
                          R"("TIMEZONE":%5,"CARD":%6,"ABONAMENT":%7,"ABONAMENT2":%8})")
        .arg(user)
        .arg(ctrl)
        .arg(r1)
        .arg(r2)
        .arg(zone)
        .arg(card)
        .arg(ab1)
        .arg(ab2)
        .toUtf8();
}

// A holder as "getsingleuser" answers it: card 4242, a subscription of 3
// days from 02.03.2024 08:30 on Monday to Friday, 5 uses, repeating.
QByteArray holder(quint32 card = 4242)
{
    return QStringLiteral(R"({"ID":7,"CARD":%1,"ABONAMENT_ENABLED":1,"ABONAMENT_VALIDITYCOUNT":3,)"
                          R"("ABONAMENT_VALIDITYTYPE":1,"ABONAMENT_START":"02.03.2024 08:30:00",)"
                          R"("ABONAMENT_DOW":31,"ABONAMENT_COUNT":5,"ABONAMENT_REPEAT":1,)"
                          R"("ACCESS_TEMPLATE":"Охрана","ACCESS_TEMPLATE_ID":0})")
        .arg(card)
        .toUtf8();
}

TUser userOf(const QByteArray& json)
{
    return TUser(JsonDocument::parse(json).root());
}

void putCards(const QList<QByteArray>& rows)
{
    CardList().clear();
    for (const QByteArray& r : rows)
        CardList().append(std::make_unique<TCard>(JsonDocument::parse(r).root()));
}

// The editor's part in the page's requests: it sends them under its handle
// and hands the page the answers it does not wait for itself.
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
            others << name;
    }
    TUserAccessPage* page;
    QStringList others;
};

} // namespace

class tst_UserAccessPage : public QObject {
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
    QJsonObject query(int i) const
    {
        return QJsonDocument::fromJson(m_server->requestObject(i).value("QRY").toString().toUtf8()).object();
    }
    QList<QJsonObject> queriesOf(const QString& uidPrefix) const
    {
        QList<QJsonObject> out;
        for (int i = 0; i < m_server->requestCount(); ++i)
            if (m_server->requestUid(i).startsWith(uidPrefix))
                out << query(i);
        return out;
    }
    static void putControllers(const QList<QByteArray>& objects)
    {
        ControllerList().clear();
        for (const QByteArray& o : objects)
            ControllerList().append(std::make_unique<TController>(JsonDocument::parse(o).root()));
    }
    // A host with the page built and prepared as the editor opens it.
    std::unique_ptr<THost> open(bool adding)
    {
        auto h = std::make_unique<THost>();
        h->page->buildFrames();
        if (adding)
            h->page->prepareForAdd();
        else
            h->page->prepareForEdit();
        h->page->initSubscription();
        h->page->activated();
        h->show();
        return h;
    }
    static QList<int> readersOf(const TUserAccessPage* p)
    {
        QList<int> out;
        for (const TframeController* f : p->frames())
            out << int(f->reader(1)) << int(f->reader(2));
        return out;
    }
    static QList<int> zonesOf(const TUserAccessPage* p)
    {
        QList<int> out;
        for (const TframeController* f : p->frames())
            out << f->timeZone();
        return out;
    }
    static QString typeCard(TUserAccessPage* p, const QString& text)
    {
        InputBox::setNextAnswer(text);
        child<QPushButton>(p, "btnHandEntry")->click();
        return child<QLabel>(p, "pnlCardNumber")->text();
    }

private Q_SLOTS:
    void initTestCase()
    {
        RegisterRecordReaders();
        InputBox::setPresenter([](const InputBox::Asked&) { return std::optional<QString>(); });
        MessageBox::setPresenter([](const MessageBox::Shown&) { return false; });
        ProgressNotice::setPresenter({[](QObject*, const QString&, int) {}, [](bool, int, const QString&) {}, [] {}});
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
        putControllers({controller(1, "Главен вход"), controller(2, "Склад")});
        CardList().clear();
        ClientVariant = 0;
        TUserAccessPage::rememberedController = -1;
        TUserAccessPage::rememberedReader = -1;
        TUserAccessPage::scanTimeoutMs = 12000;
        ClientThread = new TClientThread(m_server->address(), m_server->port());
    }
    void cleanup()
    {
        delete ClientThread;
        ClientThread = nullptr;
        DM = nullptr;
        ControllerList().clear();
        CardList().clear();
        ClientVariant = 0;
        m_dm.reset();
        m_server.reset();
        m_dir.reset();
    }

    // --- Typing a card ------------------------------------------------------------

    // A typed number keeps its low 24 bits; text that is no number gives 0. In
    // customer variant 11 the bytes are reversed once: the panel, CARD, and the
    // card operations all carry the same number, however often it is saved.
    void typedCardNumber_data()
    {
        QTest::addColumn<int>("variant");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<quint32>("card");
        QTest::newRow("24 bits kept") << 0 << "1193046" << quint32(1193046);
        QTest::newRow("past 24 bits") << 0 << "305419896" << quint32(0x345678);
        QTest::newRow("exactly 2^24") << 0 << "16777216" << quint32(0);
        QTest::newRow("past 64 bits") << 0 << "99999999999999999999" << quint32(0);
        QTest::newRow("not a number") << 0 << "12a4" << quint32(0);
        QTest::newRow("blank") << 0 << " " << quint32(0);
        QTest::newRow("variant 11 reversed") << 11 << "1193046" << quint32(0x56341200);
        QTest::newRow("variant 11, past 24 bits") << 11 << "305419896" << quint32(0x78563400);
    }
    void typedCardNumber()
    {
        QFETCH(int, variant);
        QFETCH(QString, typed);
        QFETCH(quint32, card);
        ClientVariant = variant;
        auto h = open(false);
        h->page->loadFromUser(userOf(holder(4242)));
        QCOMPARE(typeCard(h->page, typed), QString::number(card));
        QCOMPARE(InputBox::history().last().value, QString("4242"));
        QCOMPARE(InputBox::history().last().caption, ResStr(Rs::AccessEnterCaption));
        QCOMPARE(h->page->cardNew(), card);
        QVERIFY(h->page->cardHandEntered());
        for (int save = 0; save < 2; ++save) {
            TReqUser u;
            h->page->fillUser(u, true, false);
            QCOMPARE(u.card_, card);
            h->page->buildCardOperations(7, false, false);
            const auto& list = card != 0 ? CardUpdateList() : CardDeleteList();
            QCOMPARE(list.size(), 2);
            QCOMPARE(list[0]->rfid_Card_New, card);
            QCOMPARE(list[0]->rfid_Card_Old, quint32(4242));
        }
        // Cancelling the box keeps the number; a card of 0 starts the box with zeros.
        h->page->activated();
        QVERIFY(!h->page->cardHandEntered());
        child<QPushButton>(h->page, "btnRemove")->click();
        InputBox::setNextAnswer(std::nullopt);
        child<QPushButton>(h->page, "btnHandEntry")->click();
        QCOMPARE(InputBox::history().last().value, QString("000000000000"));
        QCOMPARE(h->page->cardNew(), quint32(0));
    }

    // --- The subscription ----------------------------------------------------------

    // Untouched, an edited holder's subscription goes out as AB_ENABLED 255;
    // any change of a day, count, unit or start sends 0 or 1. Has-left
    // switches it off.
    void subscriptionSent_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("enabled");
        QTest::newRow("untouched") << "" << 255;
        QTest::newRow("a day box") << "cbDay6" << 1;
        QTest::newRow("uses count") << "seCount" << 1;
        QTest::newRow("validity count") << "seValidity" << 1;
        QTest::newRow("unit") << "cbValidityType" << 1;
        QTest::newRow("unit alone, start unchanged") << "unitAlone" << 1;
        QTest::newRow("start date") << "dtStartDate" << 1;
        QTest::newRow("start time") << "dtStartTime" << 1;
        QTest::newRow("repeat") << "cbRepeat" << 1;
        QTest::newRow("active off") << "cbAbonamentActive" << 0;
        QTest::newRow("has left") << "hasLeft" << 0;
        QTest::newRow("adding") << "adding" << 1;
    }
    void subscriptionSent()
    {
        QFETCH(QString, change);
        QFETCH(int, enabled);
        auto h = open(false);
        TUserAccessPage* p = h->page;
        p->loadFromUser(userOf(holder()));
        QCOMPARE(child<QDateEdit>(p, "dtStartDate")->date(), QDate(2024, 3, 2));
        QCOMPARE(child<QTimeEdit>(p, "dtStartTime")->time(), QTime(8, 30));
        QVERIFY(!child<QCheckBox>(p, "cbAllDays")->isChecked());
        if (change.startsWith("cb") && change != "cbValidityType")
            child<QCheckBox>(p, change)->click();
        else if (change.startsWith("se"))
            child<QSpinBox>(p, change)->setValue(child<QSpinBox>(p, change)->value() + 1);
        else if (change == "cbValidityType")
            child<QComboBox>(p, change)->setCurrentIndex(2);
        else if (change == "unitAlone") {
            // A start of today 00:00 stays as it is when day becomes month.
            p->loadFromUser(userOf(holder().replace("02.03.2024 08:30:00",
                                                    QDate::currentDate().toString("dd.MM.yyyy").toUtf8() + " 00:00:00")));
            const QString before = p->abonamentChecksum().left(24);
            child<QComboBox>(p, "cbValidityType")->setCurrentIndex(2);
            QCOMPARE(p->abonamentChecksum().left(24), before);
        }
        else if (change == "dtStartDate")
            child<QDateEdit>(p, change)->setDate(QDate(2024, 3, 3));
        else if (change == "dtStartTime")
            child<QTimeEdit>(p, change)->setTime(QTime(8, 31));
        TReqUser u;
        p->fillUser(u, change != "adding", change == "hasLeft");
        // On the wire as the editor sends it.
        QVERIFY(ClientThread->userEdit(h->handle(), u, 7));
        QVERIFY(m_server->waitForRequests(1));
        const QJsonObject q = query(0);
        QCOMPARE(q.value("AB_ENABLED").toInt(), enabled);
        if (change == "unitAlone")
            QCOMPARE(q.value("AB_VALIDITY_TYPE").toInt(), 2);
        if (change.isEmpty()) {
            QCOMPARE(q.value("AB_VALIDITY_COUNT").toInt(), 3);
            QCOMPARE(q.value("AB_VALIDITY_TYPE").toInt(), 1);
            QCOMPARE(q.value("AB_START").toString(), QString("2024-03-02 08:30:00"));
            QCOMPARE(q.value("AB_COUNT").toInt(), 5);
            QCOMPARE(q.value("AB_REPEAT").toInt(), 1);
            QCOMPARE(q.value("AB_DOW").toInt(), 31);
            QCOMPARE(q.value("CARD").toInteger(), 4242);
            QCOMPARE(q.value("ACCESS_TEMPLATE").toInt(), 0);
        }
    }

    // The rules between the boxes: one of validity and count always stays on,
    // repeat needs both and no hourly unit, the hourly unit starts now on
    // every day, "Всички" and the day boxes follow each other.
    void subscriptionRules()
    {
        auto h = open(true);
        TUserAccessPage* p = h->page;
        auto* active = child<QCheckBox>(p, "cbAbonamentActive");
        auto* validity = child<QCheckBox>(p, "cbValidity");
        auto* count = child<QCheckBox>(p, "cbCount");
        auto* repeat = child<QCheckBox>(p, "cbRepeat");
        auto* unit = child<QComboBox>(p, "cbValidityType");
        auto* all = child<QCheckBox>(p, "cbAllDays");
        QCOMPARE(unit->currentIndex(), 1);
        QCOMPARE(unit->currentText(), ResStr(Rs::AccessUnitDay));
        QVERIFY(!validity->isEnabled());
        active->click();
        QVERIFY(validity->isEnabled() && validity->isChecked());
        QCOMPARE(child<QDateEdit>(p, "dtStartDate")->date(), QDate::currentDate());
        QCOMPARE(child<QTimeEdit>(p, "dtStartTime")->time(), QTime(0, 0));
        QVERIFY(!repeat->isEnabled());
        count->click();
        QVERIFY(repeat->isEnabled());
        repeat->click();
        validity->click(); // count stays on; repeat goes off
        QVERIFY(!validity->isChecked() && count->isChecked() && !repeat->isChecked() && !repeat->isEnabled());
        count->click(); // the last one cannot go: validity comes back
        QVERIFY(validity->isChecked() && !count->isChecked());
        child<QSpinBox>(p, "seValidity")->setValue(2);
        QCOMPARE(unit->currentText(), ResStr(Rs::AccessUnitDays));
        QCOMPARE(unit->currentIndex(), 1);
        child<QCheckBox>(p, "cbDay3")->click();
        QVERIFY(!all->isChecked());
        QCOMPARE(p->abonament().DOW, quint8(0x7B));
        unit->setCurrentIndex(0);
        QVERIFY(all->isChecked() && !all->isEnabled() && !child<QCheckBox>(p, "cbDay3")->isEnabled());
        QCOMPARE(p->abonament().DOW, quint8(0x7F));
        QVERIFY(qAbs(QDateTime(child<QDateEdit>(p, "dtStartDate")->date(), child<QTimeEdit>(p, "dtStartTime")->time())
                         .secsTo(QDateTime::currentDateTime())) < 5);
        unit->setCurrentIndex(1);
        all->click();
        QCOMPARE(p->abonament().DOW, quint8(0));
    }

    // --- Readers, the card list and the memory file ---------------------------------

    // A holder without a card ends with every reader off, though the card
    // list named readers; with a card the list sets readers, zones and the
    // subscription readers (which lock the reader beside them).
    void cardListApplied_data()
    {
        QTest::addColumn<quint32>("card");
        QTest::addColumn<QList<int>>("readers");
        QTest::addColumn<QList<int>>("zones");
        QTest::newRow("with card") << quint32(4242) << QList<int>{1, 0, 0, 1} << QList<int>{3, 7};
        QTest::newRow("without card") << quint32(0) << QList<int>{0, 0, 0, 0} << QList<int>{3, 7};
    }
    void cardListApplied()
    {
        QFETCH(quint32, card);
        QFETCH(QList<int>, readers);
        QFETCH(QList<int>, zones);
        auto h = open(false);
        h->page->loadFromUser(userOf(holder(card)));
        putCards({cardRow(7, 1, card, 1, 0, 3), cardRow(7, 2, card, 1, 1, 7, 1, 0)});
        h->page->applyCardList();
        QCOMPARE(readersOf(h->page), readers);
        QCOMPARE(zonesOf(h->page), zones);
        TframeController* second = h->page->frames()[1];
        QVERIFY(second->abonament(1) && !second->readerBox(1)->isEnabled());
        h->page->buildCardOperations(7, false, false);
        if (card != 0) {
            const auto& e = *CardUpdateList()[1];
            QVERIFY(e.Abonament1 && !e.RFID_1 && e.RFID_2 && !e.Abonament2);
            QCOMPARE(e.TimeZone, quint8(7));
        }
    }

    // A new holder's page never shows the cards of the holder shown before:
    // card 0, every reader on (no memory file), zone 1.
    void newHolderStartsEmpty()
    {
        putCards({cardRow(3, 1, 999, 0, 0, 5), cardRow(3, 2, 999, 0, 1, 6)});
        auto h = open(true);
        h->page->applyCardList();
        QCOMPARE(h->page->cardNew(), quint32(0));
        QCOMPARE(child<QLabel>(h->page, "pnlCardNumber")->text(), QString("0"));
        QVERIFY(!h->page->cardIconGreen());
        QCOMPARE(readersOf(h->page), QList<int>({1, 1, 1, 1}));
        QCOMPARE(zonesOf(h->page), QList<int>({1, 1}));
    }

    // The memory file sets the readers, zones and subscription readers of a
    // new holder per controller; values it cannot read fall back; every save
    // rewrites it from the frames.
    void readerMemoryFile()
    {
        {
            QFile f(TUserAccessPage::readerMemoryPath());
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("[2]\nChk1=0\nChk2=1\nTZ=5\nAb2=1\nChk3=1\n[1]\nChk1=x\nTZ=99\n[55]\nChk1=0\n");
        }
        auto h = open(true);
        QCOMPARE(readersOf(h->page), QList<int>({1, 1, 0, 0}));
        QCOMPARE(zonesOf(h->page), QList<int>({1, 5}));
        QVERIFY(h->page->frames()[1]->abonament(2));
        h->page->frames()[0]->zoneBox()->setValue(4);
        h->page->frames()[0]->readerBox(2)->click();
        h->page->writeReaderMemory();
        const TIniFile ini(TUserAccessPage::readerMemoryPath());
        QCOMPARE(ini.ReadString("1", "Chk1", "?"), QString("1"));
        QCOMPARE(ini.ReadString("1", "Chk2", "?"), QString("0"));
        QCOMPARE(ini.ReadString("1", "TZ", "?"), QString("4"));
        QCOMPARE(ini.ReadString("2", "Chk1", "?"), QString("0"));
        QCOMPARE(ini.ReadString("2", "TZ", "?"), QString("5"));
        QVERIFY(!ini.value("55", "Chk1")); // rewritten, not added to
        QVERIFY(!ini.value("2", "Ab2"));
    }

    // Mark all, unmark all, invert, and a frame's "+" and "-".
    void markButtons()
    {
        auto h = open(false);
        TUserAccessPage* p = h->page;
        p->frames()[0]->readerBox(1)->click();
        child<QPushButton>(p, "btnInvert")->click();
        QCOMPARE(readersOf(p), QList<int>({0, 1, 1, 1}));
        child<QPushButton>(p, "btnUnmarkAll")->click();
        QCOMPARE(readersOf(p), QList<int>({0, 0, 0, 0}));
        child<QToolButton>(p->frames()[1], "btnPlus")->click();
        QCOMPARE(readersOf(p), QList<int>({0, 0, 1, 1}));
        child<QPushButton>(p, "btnMarkAll")->click();
        QCOMPARE(readersOf(p), QList<int>({1, 1, 1, 1}));
        child<QToolButton>(p->frames()[0], "btnMinus")->click();
        QCOMPARE(readersOf(p), QList<int>({0, 0, 1, 1}));
    }

    // --- Card operations at save -------------------------------------------------------

    // One entry per controller into the list the case asks for, in frame
    // order; has-left sends every reader off; nothing for a holder who had
    // and has no card. The three requests go out in order, empty lists
    // send nothing.
    void cardOperations_data()
    {
        QTest::addColumn<bool>("adding");
        QTest::addColumn<quint32>("oldCard");
        QTest::addColumn<quint32>("newCard");
        QTest::addColumn<bool>("hasLeft");
        QTest::addColumn<QString>("uid");
        QTest::addColumn<QList<int>>("rfid");
        QTest::newRow("add") << true << quint32(0) << quint32(5555) << false << "cardoperationenroll" << QList<int>{1, 0, 1, 1};
        QTest::newRow("edit") << false << quint32(4242) << quint32(5555) << false << "cardoperationupdate" << QList<int>{1, 0, 1, 1};
        QTest::newRow("edit, same card") << false << quint32(4242) << quint32(4242) << false << "cardoperationupdate" << QList<int>{1, 0, 1, 1};
        QTest::newRow("card removed") << false << quint32(4242) << quint32(0) << false << "cardoperationdelete" << QList<int>{0, 0, 0, 0};
        QTest::newRow("has left") << false << quint32(4242) << quint32(4242) << true << "cardoperationupdate" << QList<int>{0, 0, 0, 0};
        QTest::newRow("no card at all") << false << quint32(0) << quint32(0) << false << "" << QList<int>{};
    }
    void cardOperations()
    {
        QFETCH(bool, adding);
        QFETCH(quint32, oldCard);
        QFETCH(quint32, newCard);
        QFETCH(bool, hasLeft);
        QFETCH(QString, uid);
        QFETCH(QList<int>, rfid);
        auto h = open(adding);
        TUserAccessPage* p = h->page;
        if (!adding) {
            p->loadFromUser(userOf(holder(oldCard)));
            putCards({cardRow(7, 1, oldCard, 1, 1, 2), cardRow(7, 2, oldCard, 1, 1, 9)});
            p->applyCardList();
        }
        if (newCard == 0)
            child<QPushButton>(p, "btnRemove")->click();
        else if (newCard != oldCard)
            typeCard(p, QString::number(newCard));
        p->frames()[0]->readerBox(2)->setChecked(false);
        p->frames()[0]->zoneBox()->setValue(2);
        p->frames()[1]->zoneBox()->setValue(9);
        m_server->on("cardoperation*", {FakeServer::Reply::answer()});
        const int sent = p->sendCardOperations(7, adding, hasLeft);
        QCOMPARE(sent, uid.isEmpty() ? 0 : 1);
        if (uid.isEmpty()) {
            QCOMPARE(CardEnrollList().size() + CardUpdateList().size() + CardDeleteList().size(), 0);
            return;
        }
        QVERIFY(m_server->waitForRequests(1));
        QCOMPARE(m_server->requestUid(0), uid);
        const QJsonArray ops = query(0).value("CARD_OPERATION").toArray();
        QCOMPARE(ops.size(), 2);
        QList<int> got;
        for (int i = 0; i < 2; ++i) {
            const QJsonObject o = ops[i].toObject();
            QCOMPARE(o.value("ID_CONTROLLER").toInt(), i + 1);
            QCOMPARE(o.value("ID_USER").toInt(), 7);
            QCOMPARE(o.value("CARDNEW").toInteger(), qint64(newCard));
            QCOMPARE(o.value("CARDOLD").toInteger(), uid == "cardoperationenroll" ? 0 : qint64(oldCard));
            QCOMPARE(o.value("TIMEZONE").toInt(), uid == "cardoperationdelete" ? 0 : (i == 0 ? 2 : 9));
            QCOMPARE(o.value("ABONAMENT1").toInt(), 0);
            got << o.value("RFID_1").toInt() << o.value("RFID_2").toInt();
        }
        QCOMPARE(got, rfid);
        QTest::qWait(50);
        QCOMPARE(m_server->requestCount(), 1);
    }

    // --- The access template ---------------------------------------------------------

    // A chosen template asks for its controller list, fills the frames from
    // it (OK held meanwhile), goes out as ACCESS_TEMPLATE and sends no card
    // operations; a click on a reader afterwards clears it.
    void accessTemplate()
    {
        m_server->on("template_access_controller_list",
                     {FakeServer::Reply::answer({R"({"ID_CONTROLLER":2,"RFID_1":1,"RFID_2":0,"TIMEZONE":6})"})});
        auto h = open(false);
        TUserAccessPage* p = h->page;
        p->loadFromUser(userOf(holder()));
        QSignalSpy loading(p, &TUserAccessPage::templateLoadingChanged);
        p->chooseTemplate(12, QStringLiteral("Нощна смяна"));
        QVERIFY(p->templateLoading());
        QTRY_COMPARE(loading.size(), 2);
        QCOMPARE(loading[0][0].toBool(), true);
        QCOMPARE(loading[1][0].toBool(), false);
        const QJsonObject q = queriesOf("template_access_controller_list").value(0);
        QCOMPARE(q.value("CMD").toInt(), 0);
        QCOMPARE(q.value("ID_TEMPLATE").toInt(), 12);
        QCOMPARE(readersOf(p), QList<int>({0, 0, 1, 0}));
        QCOMPARE(zonesOf(p), QList<int>({1, 6}));
        QCOMPARE(child<QLabel>(p, "lblAccessTemplate")->text(), QString("Нощна смяна"));
        TReqUser u;
        p->fillUser(u, true, false);
        QCOMPARE(u.access_template, qint64(12));
        QCOMPARE(p->sendCardOperations(7, false, false), 0);
        QCOMPARE(CardUpdateList().size(), 2); // built, not sent
        QVERIFY(h->others.isEmpty());

        p->frames()[0]->readerBox(1)->click();
        QCOMPARE(p->accessTemplateId(), qint64(0));
        QCOMPARE(child<QLabel>(p, "lblAccessTemplate")->text(), QString("---"));
        m_server->on("cardoperation*", {FakeServer::Reply::answer()});
        QCOMPARE(p->sendCardOperations(7, false, false), 1);
        QTRY_COMPARE(queriesOf("cardoperationupdate").size(), 1);
    }

    // While the editor is still loading, programmatic reader changes and
    // clicks leave the holder's template alone.
    void templateKeptWhileLoading()
    {
        auto h = open(false);
        TUserAccessPage* p = h->page;
        p->setDataLoaded(false);
        p->loadFromUser(userOf(QByteArray(R"({"ID":7,"CARD":1,"ACCESS_TEMPLATE":"Охрана","ACCESS_TEMPLATE_ID":4})")));
        putCards({cardRow(7, 1, 1, 1, 1, 2)});
        p->applyCardList();
        p->frames()[1]->readerBox(1)->click();
        QCOMPARE(p->accessTemplateId(), qint64(4));
        QCOMPARE(p->accessTemplateName(), QString("Охрана"));
        p->setDataLoaded(true);
        child<QPushButton>(p, "btnMarkAll")->click();
        QCOMPARE(p->accessTemplateId(), qint64(0));
    }

    // --- Scanning ---------------------------------------------------------------------

    // The scan asks the chosen controller's reader; the answer's card becomes
    // the new card (green), a card of 0 leaves it (red); the window is
    // disabled while waiting. The controller and reader are remembered for
    // the next editor.
    void scanAnswer_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<quint32>("card");
        QTest::addColumn<bool>("green");
        QTest::newRow("card read") << QByteArray(R"({"CARD":3405691582})") << quint32(3405691582u) << true;
        QTest::newRow("no card") << QByteArray(R"({"CARD":0})") << quint32(4242) << false;
        QTest::newRow("no key") << QByteArray(R"({})") << quint32(4242) << false;
    }
    void scanAnswer()
    {
        QFETCH(QByteArray, answer);
        QFETCH(quint32, card);
        QFETCH(bool, green);
        m_server->on("scan_card*", {FakeServer::Reply::answer({answer})});
        auto h = open(false);
        TUserAccessPage* p = h->page;
        p->loadFromUser(userOf(holder()));
        typeCard(p, "4242");
        child<QComboBox>(p, "cbController")->setCurrentIndex(1);
        child<QComboBox>(p, "cbReader")->setCurrentIndex(1);
        QCOMPARE(child<QComboBox>(p, "cbReader")->currentText(), ResStr(Rs::AccessScanReader).arg(2).arg("Изход 2"));
        QSignalSpy busy(p, &TUserAccessPage::scanBusyChanged);
        child<QPushButton>(p, "btnScan")->click();
        QVERIFY(!h->isEnabled());
        QVERIFY(!p->cardHandEntered());
        QTRY_COMPARE(busy.size(), 2);
        QVERIFY(h->isEnabled());
        const QJsonObject q = queriesOf("scan_card").value(0);
        QCOMPARE(q.value("ID_CONTROLLER").toInt(), 2);
        QCOMPARE(q.value("ID_READER").toInt(), 2);
        QCOMPARE(p->cardNew(), card);
        QCOMPARE(p->cardIconGreen(), green);
        QCOMPARE(child<QLabel>(p, "pnlCardNumber")->text(), QString::number(card));
        // The next editor starts on the same controller and reader.
        auto next = open(false);
        QCOMPARE(child<QComboBox>(next->page, "cbController")->currentIndex(), 1);
        QCOMPARE(child<QComboBox>(next->page, "cbReader")->currentIndex(), 1);
    }

    // No answer in time: the window comes back, the icon is red, the editor
    // is told; an answer arriving after that changes nothing. A refusal is
    // shown. Without controllers nothing is asked.
    void scanTimeOutAndErrors()
    {
        TUserAccessPage::scanTimeoutMs = 1;
        m_server->on("scan_card*", {FakeServer::Reply::ack()}, true);
        auto h = open(false);
        TUserAccessPage* p = h->page;
        p->loadFromUser(userOf(holder()));
        QSignalSpy timedOut(p, &TUserAccessPage::scanTimedOut);
        child<QPushButton>(p, "btnScan")->click();
        QTRY_COMPARE(timedOut.size(), 1);
        QVERIFY(h->isEnabled() && !p->scanning() && !p->cardIconGreen());
        ScannedCard = 777;
        QVERIFY(p->handleNotice("scan_cardscancard", 0)); // late: ignored
        QCOMPARE(p->cardNew(), quint32(4242));

        // The first scan still waits in the link: the next one asks the other reader.
        TUserAccessPage::scanTimeoutMs = 12000;
        m_server->on("scan_card*", {FakeServer::Reply::error(5)});
        child<QComboBox>(p, "cbReader")->setCurrentIndex(1);
        child<QPushButton>(p, "btnScan")->click();
        QTRY_VERIFY(!p->scanning());
        QCOMPARE(MessageBox::history().size(), 1);
        QCOMPARE(MessageBox::history()[0].caption, ResStr(Rs::CaptionError));
        QVERIFY(h->isEnabled());

        ControllerList().clear();
        auto none = open(false);
        const int before = m_server->requestCount();
        child<QPushButton>(none->page, "btnScan")->click();
        QCOMPARE(MessageBox::history().last().text, ResStr(Rs::AccessNoControllers));
        QTest::qWait(30);
        QCOMPARE(m_server->requestCount(), before);
    }
};

QTEST_MAIN(tst_UserAccessPage)
#include "tst_UserAccessPage.moc"
