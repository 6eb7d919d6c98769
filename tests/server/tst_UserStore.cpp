// The stand-in server's store of card holders as the holder editor uses it:
// every field and the picture answered back, blank dates as the zero date, a
// subscription left as it was (AB_ENABLED 255), each outcome of the duplicate
// check, and the holders' workstation accounts with hashed passwords.
#include "RawClient.h"
#include "Server.h"

#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {
// Must match the server's configured admin password for the sign-in in initTestCase.
const QString kAdminPassword = QStringLiteral("tajna-1234");

// Runs fill between the object's opening and closing, so callers only write fields, and returns
// the serialized bytes.
QByteArray object(const std::function<void(TJsonWriter&)>& fill)
{
    TJsonWriter w;
    w.beginObject();
    fill(w);
    w.endObject();
    return w.take();
}

// A holder as the editor sends it (userAdd / userEdit keys, in order).
QByteArray holder(qint64 idEdit, const QString& screenName, qint64 card, int abEnabled)
{
    // ID_EDIT 0 adds a holder; the holder's own ID edits it. The licence plate is the first three
    // letters of the screen name ("Дубъл" gives "Дуб"), and EXT_ID is 4000000001 plus the card
    // (card 1003 gives 4000001004). Both feed the duplicate rows. KOEF goes raw so it stays the
    // number 1.5.
    return object([&](TJsonWriter& w) {
        w.field("FOR_GROUP", 0).field("FIRST_NAME", "Иван").field("SUR_NAME", "Г.").field("LAST_NAME", "Петров");
        w.field("EGN", "7501020018").field("PERSONAL_CARD_ID", "645").field("PERSONAL_CARD_ID_DATE", "30.12.1899");
        w.field("MANDATORY_INFO", screenName).field("ADDITIONAL_INFO", "бел.").field("EMAIL", "i@example.com");
        w.field("CARD", card).field("PICTURE", QString::fromLatin1(QByteArray("BMpicture").toBase64()));
        w.field("ID_EDIT", idEdit).field("IMG_EXT", "png").field("IMG_TS", "1700000000");
        w.field("LICENSE_PLATE", screenName.left(3)).field("ID_DEPARTMENT", 2).field("ID_JOB_POSITION", 1);
        w.field("RETIRED", 0).rawField("KOEF", "1.5").field("EXT_ID", 4000000001LL + card).field("TAB", 2999999999LL);
        w.field("PHONE", "555").field("LOCATION", "Склад").field("NDOG", 3000000000LL).field("DDOG", "15.03.2024");
        w.field("TDOG", "срочен").field("DRETIRED", "01.01.2025");
        w.field("AB_ENABLED", abEnabled).field("AB_VALIDITY_COUNT", 2).field("AB_VALIDITY_TYPE", 2);
        w.field("AB_START", "2024-03-01 08:30:00").field("AB_COUNT", 5).field("AB_REPEAT", 1).field("AB_DOW", 31);
        w.field("ACCESS_TEMPLATE", 0).field("LPR", 1).field("LOG_FUNC", 2);
    });
}
} // namespace

class tst_UserStore : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // One server and client for all test functions, so holders added by earlier tests stay stored.
    // Each test uses its own card and screen name to keep the duplicate check predictable.
    std::unique_ptr<TStandInServer> m_server;
    std::unique_ptr<RawClient> m_client;

    // Returns the new holder's ID from the answer header's COUNT, or -1 when no answer came or it
    // carried an error.
    qint64 add(const QString& screenName, qint64 card)
    {
        const RawClient::Frame* f = m_client->ask(QStringLiteral("addedituser"), 228, holder(0, screenName, card, 1));
        return f && f->error() == 0 ? f->header()["COUNT"].toInt64(0, 0) : -1;
    }
    // Yields the single row, or a null value when there is no answer or the row count is not one,
    // so callers' isObject checks fail rather than read a wrong row.
    JsonValue single(qint64 id)
    {
        const RawClient::Frame* f = m_client->ask(QStringLiteral("getsingleuser"), 230,
                                                  object([&](TJsonWriter& w) { w.field("ID_EDIT", id); }));
        return f && f->bodySize() == 1 ? f->body(0) : JsonValue();
    }

private Q_SLOTS:
    void initTestCase()
    {
        TServerConfig c;
        c.dataDir = m_dir.path();
        c.port = 0; // any free port: the tests run side by side
        // Three demo holders exist beside the ones the tests add.
        c.demoUsers = 3;
        c.adminPassword = kAdminPassword;
        m_server = std::make_unique<TStandInServer>(c);
        QString error;
        QVERIFY2(m_server->start(&error), qPrintable(error));
        m_client = std::make_unique<RawClient>(m_server->port());
        QVERIFY(m_client->signIn(QStringLiteral("admin"), kAdminPassword));
    }
    // The client goes first, so its connection closes before the server it talks to is destroyed.
    void cleanupTestCase()
    {
        m_client.reset();
        m_server.reset();
    }

    // Every field comes back as sent; the blank identity-card date as the zero
    // date; numbers beyond 32 bits whole; the picture as its bytes.
    void everyFieldAnsweredBack()
    {
        // Card 1001, so EXT_ID is expected as 4000000001 + 1001 = 4000001002.
        const qint64 id = add(QStringLiteral("Иван Петров"), 1001);
        QVERIFY(id > 0);
        const JsonValue u = single(id);
        QVERIFY(u.isObject());
        QCOMPARE(u["SUR_NAME"].text(), QString("Г."));
        QCOMPARE(u["PERSONAL_CARD_ID_DATE"].text(), QString("30.12.1899"));
        QCOMPARE(u["DDOG"].text(), QString("15.03.2024"));
        QCOMPARE(u["EXT_ID"].toInt64(0, 0), 4000001002LL);
        QCOMPARE(u["TAB"].toInt64(0, 0), 2999999999LL);
        QCOMPARE(u["NDOG"].toInt64(0, 0), 3000000000LL);
        // Sent raw as 1.5, answered with two decimals.
        QCOMPARE(u["KOEF"].text(), QString("1.50"));
        QCOMPARE(u["ENABLED"].toInt(0, 0), 1);
        QCOMPARE(u["RETIRED_DATE"].text(), QString("01.01.2025"));
        // AB_START is sent as "yyyy-MM-dd HH:mm:ss" and answered as "dd.MM.yyyy HH:mm:ss".
        QCOMPARE(u["ABONAMENT_START"].text(), QString("01.03.2024 08:30:00"));
        QCOMPARE(u["ABONAMENT_DOW"].toInt(0, 0), 31);
        QCOMPARE(u["LPR"].toInt(0, 0), 1);
        QCOMPARE(u["IMG_TS"].text(), QString("1700000000"));
        QCOMPARE(QByteArray::fromBase64(u["PICTURE"].text().toLatin1()), QByteArray("BMpicture"));
    }

    // AB_ENABLED 255: the subscription stays as stored; 0 or 1 replaces it.
    void unchangedSubscriptionKept()
    {
        const qint64 id = add(QStringLiteral("Абонат"), 1002);
        QVERIFY(id > 0);
        QByteArray edit = holder(id, QStringLiteral("Абонат"), 1002, 255);
        // The edit differs only in AB_COUNT 9. The replace matches the writer's output with no
        // space between key and value.
        edit.replace("\"AB_COUNT\":5", "\"AB_COUNT\":9");
        const RawClient::Frame* f = m_client->ask(QStringLiteral("addedituser"), 229, edit);
        QVERIFY(f && f->error() == 0);
        // AB_ENABLED 255 kept the stored count of 5 and the stored enabled flag of 1, ignoring the
        // 9 sent.
        QCOMPARE(single(id)["ABONAMENT_COUNT"].toInt(0, 0), 5);
        QCOMPARE(single(id)["ABONAMENT_ENABLED"].toInt(0, 0), 1);
        // The same holder with AB_ENABLED 0 does replace the subscription, so the enabled flag
        // drops to 0.
        f = m_client->ask(QStringLiteral("addedituser"), 229, holder(id, QStringLiteral("Абонат"), 1002, 0));
        QVERIFY(f && f->error() == 0);
        QCOMPARE(single(id)["ABONAMENT_ENABLED"].toInt(0, 0), 0);
    }

    // self 0 asks as a new holder; -1 stands for the stored holder's own ID. RESULT 1 means
    // nothing clashes, and 2, 3, 4 and 6 name the clashing field. Each clashing row reuses one
    // value of the "Дубъл" holder: its name, card 1003, plate "Дуб" or external ID 4000001004.
    void duplicateCheck_data()
    {
        QTest::addColumn<qint64>("self");
        QTest::addColumn<QString>("screenName");
        QTest::addColumn<qint64>("card");
        QTest::addColumn<QString>("plate");
        QTest::addColumn<qint64>("extId");
        QTest::addColumn<int>("result");
        QTest::newRow("all free") << qint64(0) << "Нов" << qint64(9999) << "X1" << qint64(7) << 1;
        QTest::newRow("screen name") << qint64(0) << "Дубъл" << qint64(0) << "" << qint64(0) << 2;
        QTest::newRow("card") << qint64(0) << "Нов" << qint64(1003) << "" << qint64(0) << 3;
        QTest::newRow("licence plate") << qint64(0) << "Нов" << qint64(0) << "Дуб" << qint64(0) << 4;
        QTest::newRow("external ID beyond 32 bits") << qint64(0) << "Нов" << qint64(0) << "" << qint64(4000001004LL) << 6;
        // Every value matches the stored holder, yet the answer is 1, because the holder's own
        // record is left out of the check.
        QTest::newRow("the holder itself") << qint64(-1) << "Дубъл" << qint64(1003) << "Дуб" << qint64(4000001004LL) << 1;
    }
    void duplicateCheck()
    {
        // Static, so the holder is added once, on the first row, and later rows reuse its ID
        // instead of adding clashing copies.
        static qint64 id = add(QStringLiteral("Дубъл"), 1003);
        QVERIFY(id > 0);
        QFETCH(qint64, self);
        QFETCH(QString, screenName);
        QFETCH(qint64, card);
        QFETCH(QString, plate);
        QFETCH(qint64, extId);
        QFETCH(int, result);
        const QByteArray q = object([&](TJsonWriter& w) {
            w.field("ID_USER", self < 0 ? id : self).field("MANDATORY_INFO", screenName).field("CARD_ID", card);
            w.field("LICENSE_PLATE", plate).field("EXT_ID", extId);
        });
        const RawClient::Frame* f = m_client->ask(QStringLiteral("check_user_exists"), 39, q);
        QVERIFY(f);
        QCOMPARE(f->body(0)["RESULT"].toInt(0, 0), result);
    }

    // Accounts: stored with a hashed password, never answered with it; an
    // edit with an empty password keeps the one stored.
    void workstationAccounts()
    {
        const qint64 id = add(QStringLiteral("Оператор на ПК"), 1004);
        QVERIFY(id > 0);
        // One request shape for add, edit and delete. CMD is 1, 2 or 3 by the calls below, and the
        // account ID is 0 when adding.
        auto cmd = [&](const char* uid, int c, qint64 account, const QString& name, const QString& password) {
            return m_client->ask(QLatin1String(uid), 125, object([&](TJsonWriter& w) {
                w.field("CMD", c).field("ID", account).field("USER_ID", id).field("PC_ID", 1);
                w.field("USERNAME", name).field("PASSWORD", password);
            }));
        };
        const RawClient::Frame* f = cmd("workstationuser_add", 1, 0, QStringLiteral("ivan"), QStringLiteral("s3cret"));
        QVERIFY(f && f->error() == 0);
        // CMD 0 with the holder's ID lists that holder's accounts.
        auto list = [&] {
            return m_client->ask(QStringLiteral("workstationuser_list"), 125, object([&](TJsonWriter& w) {
                w.field("CMD", 0).field("USER_ID", id);
            }));
        };
        f = list();
        QVERIFY(f && f->bodySize() == 1);
        QCOMPARE(f->body(0)["USERNAME"].text(), QString("ivan"));
        // The password is neither a key of the answer nor anywhere in its raw bytes.
        QVERIFY(!f->body(0)["PASSWORD"].exists());
        QVERIFY(!f->bytes.contains("s3cret"));
        const qint64 account = f->body(0)["ID"].toInt64(0, 0);
        // Empty password on edit: the rename must succeed and the stored password stays.
        f = cmd("workstationuser_edit", 2, account, QStringLiteral("ivan.p"), QString());
        QVERIFY(f && f->error() == 0);
        f = list();
        QCOMPARE(f->body(0)["USERNAME"].text(), QString("ivan.p"));
        // No account without a password; a delete removes it.
        f = cmd("workstationuser_add", 1, 0, QStringLiteral("nopass"), QString());
        // An add with an empty password is refused, unlike the edit above.
        QVERIFY(f && f->error() != 0);
        f = cmd("workstationuser_delete", 3, account, QString(), QString());
        QVERIFY(f && f->error() == 0);
        // list() is dereferenced without a null check, so a missing answer here crashes rather
        // than fails.
        QCOMPARE(list()->bodySize(), 0);
    }
};

QTEST_MAIN(tst_UserStore)
#include "tst_UserStore.moc"
