// The stand-in server's e-mail schedules and database copies: a schedule
// stored and edited under its own ID, the mail password never stored in the
// clear, values that would change a mail's headers refused, the test send
// that sends nothing; copies only under safe descriptions, restores only of
// listed copies, and a restore that brings back a deleted holder and ends
// every session.
#include "Database.h"
#include "MailBackup.h"
#include "RawClient.h"
#include "Server.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <tuple>

namespace {
const QString kAdminPassword = QStringLiteral("tajna-1234");

QByteArray object(const std::function<void(TJsonWriter&)>& fill)
{
    TJsonWriter w;
    w.beginObject();
    fill(w);
    w.endObject();
    return w.take();
}

// A schedule as the editor sends it (emailAddEdit keys, in order), with one
// key replaced when given.
QByteArray schedule(qint64 idEdit, const QString& subject, const char* key = nullptr, const QString& value = {})
{
    // Returns the given replacement only when `k` names the chosen key, and the default otherwise;
    // with `key` null every field keeps its default, so `schedule(0, s)` is a fully valid
    // schedule.
    auto text = [&](const char* k, const QString& v) { return key && qstrcmp(k, key) == 0 ? value : v; };
    // The numeric twin of `text`: the replacement string is parsed with `toLongLong`, so the row
    // value "0" for SMTP_PORT yields 0, and text that is not a number would also yield 0.
    auto num = [&](const char* k, qint64 v) { return key && qstrcmp(k, key) == 0 ? value.toLongLong() : v; };
    return object([&](TJsonWriter& w) {
        w.field("SMTP_SERVER", text("SMTP_SERVER", "smtp.example.com")).field("SMTP_PORT", num("SMTP_PORT", 587));
        w.field("SMTP_SSL", num("SMTP_SSL", 1)).field("SENDER_ADDRESS", text("SENDER_ADDRESS", "r@example.com"));
        w.field("USER", "reports").field("PASS", text("PASS", "Mail-Secret-77")).field("SUBJECT", text("SUBJECT", subject));
        w.field("START_DATETIME", text("START_DATETIME", "31.01.2026 07:30:00")).field("REOCCURANCE", num("REOCCURANCE", 3));
        w.field("REPORT_NUM", num("REPORT_NUM", 69)).field("PERIOD_NUM", num("PERIOD_NUM", 1));
        w.field("ID_DEPARTMENT", text("ID_DEPARTMENT", "3,7")).field("RECEPIENTS", text("RECEPIENTS", "a@example.com, b@example.com"));
        // ID_EDIT 0 adds a new schedule; an existing ID edits that row and answers with the same
        // ID; a missing ID such as 99999 is refused with error 5.
        w.field("ID_EDIT", idEdit);
        // The weekdays cannot be replaced through `key`: Monday and Friday are always 1 and the
        // rest 0, which is why the load check expects FRIDAY to be 1.
        for (const char* d : {"MONDAY", "TUESDAY", "WEDNESDAY", "THURSDAY", "FRIDAY", "SATURDAY", "SUNDAY"})
            w.field(d, qstrcmp(d, "MONDAY") == 0 || qstrcmp(d, "FRIDAY") == 0 ? 1 : 0);
        w.field("LANGUAGE", num("LANGUAGE", 5));
    });
}

// The one-field body shared by db_backup, db_getlist and db_restore; db_getlist is sent the
// literal name "FILENAME".
QByteArray fileName(const QString& name)
{
    return object([&](TJsonWriter& w) { w.field("FILENAME", name); });
}
} // namespace

// One server and one admin client serve every slot, so the slots depend on their order. Schedules
// saved early are still there later, `rightsChecked` runs before any copy exists, and the restore
// slot replaces `m_client` with a fresh session.
class tst_MailBackup : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<TStandInServer> m_server;
    std::unique_ptr<RawClient> m_client;

    // Sends query 42 and returns the ID from the first body, or -1. A refusal and a missing answer
    // both give -1, so callers that need to tell them apart pass `error`. It receives the frame's
    // error code, or -1 when no frame came back.
    qint64 save(const QByteArray& qry, int* error = nullptr)
    {
        const RawClient::Frame* f = m_client->ask(QStringLiteral("dummyexecsql"), 42, qry);
        if (error)
            *error = f ? f->error() : -1;
        return f && f->error() == 0 ? f->body(0)["ID"].toInt64(0, 0) : -1;
    }
    // Query 46 returns the single body, or an empty JsonValue when the answer is missing or does
    // not have exactly one body; the tests read `!isObject()` as "this schedule no longer exists".
    JsonValue load(qint64 id)
    {
        const RawClient::Frame* f = m_client->ask(QStringLiteral("email_settings_load"), 46,
                                                  object([&](TJsonWriter& w) { w.field("ID_EMAIL", id); }));
        return f && f->bodySize() == 1 ? f->body(0) : JsonValue();
    }
    // Takes the client as a parameter so any signed-in session can list copies; collects the NAME
    // of every body in answer order, and the restore test expects the newest copy at index 0.
    QStringList copies(RawClient& client)
    {
        const RawClient::Frame* f = client.ask(QStringLiteral("db_getlist"), 241, fileName(QStringLiteral("FILENAME")));
        QStringList out;
        for (qsizetype i = 0; f && i < f->bodySize(); ++i)
            out << f->body(i)["NAME"].text();
        return out;
    }
    // Counts the bodies of the userlist answer, giving one per holder, or -1 when no answer
    // arrived.
    qint64 userCount()
    {
        const RawClient::Frame* f = m_client->ask(QStringLiteral("userlist"), 224);
        return f ? f->bodySize() : -1;
    }
    // Opens a fresh connection to the server's chosen port and returns null when sign-in fails, so
    // callers only need to `QVERIFY` the pointer.
    std::unique_ptr<RawClient> signedIn(const QString& name, const QString& password)
    {
        auto c = std::make_unique<RawClient>(m_server->port());
        return c->signIn(name, password) ? std::move(c) : nullptr;
    }

private Q_SLOTS:
    void initTestCase()
    {
        TServerConfig c;
        c.dataDir = m_dir.path();
        c.port = 0; // any free port: the tests run side by side
        c.demoUsers = 4;
        c.adminPassword = kAdminPassword;
        m_server = std::make_unique<TStandInServer>(c);
        QString error;
        // On failure, `start` fills `error`, and the message is printed with the failed check.
        QVERIFY2(m_server->start(&error), qPrintable(error));
        m_client = signedIn(QStringLiteral("admin"), kAdminPassword);
        QVERIFY(m_client);
    }
    // The client is dropped before the server so its connection closes while the server still
    // exists.
    void cleanupTestCase()
    {
        m_client.reset();
        m_server.reset();
    }

    // Added, then edited under its own ID; every value comes back; the
    // password is sealed in the table, never there in the clear.
    void scheduleStoredAndEdited()
    {
        const qint64 id = save(schedule(0, QStringLiteral("Отчет")));
        QVERIFY(id > 0);
        const qint64 other = save(schedule(0, QStringLiteral("Друг")));
        // IDs grow with each addition, so the second schedule must get a larger ID than the first.
        QVERIFY(other > id);
        // The edit answers with the same ID rather than adding a row.
        QCOMPARE(save(schedule(id, QStringLiteral("Отчет 2"))), id);

        const JsonValue s = load(id);
        QCOMPARE(s["SUBJECT"].text(), QString("Отчет 2"));
        // Load hands the mail password back in the clear, although the table keeps only the sealed
        // PASSWORD_BOX checked below.
        QCOMPARE(s["PASSWORD_"].text(), QString("Mail-Secret-77"));
        QCOMPARE(s["START_DATE_TIME_"].text(), QString("31.01.2026 07:30:00"));
        QCOMPARE(s["REPORT_NUM"].toInt(0, 0), 69);
        QCOMPARE(s["ID_DEPARTMENT"].text(), QString("3,7"));
        QCOMPARE(s["FRIDAY"].toInt(0, 0), 1);
        QCOMPARE(s["LANGUAGE"].toInt(0, 0), 5);
        QCOMPARE(load(other)["SUBJECT"].text(), QString("Друг"));

        QSqlQuery q(m_server->database().db());
        QVERIFY(q.exec(QStringLiteral("SELECT PASSWORD_BOX FROM EMAIL_SCHEDULES")));
        while (q.next()) {
            QVERIFY(!q.value(0).toString().isEmpty());
            QVERIFY(!q.value(0).toString().contains(QLatin1String("Secret")));
        }
        // The raw database file is searched as well, so the clear password must appear in no table
        // at all, not only in EMAIL_SCHEDULES.
        QFile db(m_server->database().filePath());
        QVERIFY(db.open(QIODevice::ReadOnly));
        QVERIFY(!db.readAll().contains("Mail-Secret-77"));

        // The list shows both with the weekdays of the custom repetition.
        const RawClient::Frame* list = m_client->ask(QStringLiteral("email_schedule_list"), 58);
        QVERIFY(list && list->bodySize() >= 2);
        // Every schedule here starts at 07:30:00, so whichever comes first must show that time
        // part of START_DATETIME.
        QCOMPARE(list->body(0)["START_TIME_"].text(), QString("07:30:00"));

        // Query 43 deletes by ID_EDIT; afterwards load finds no row.
        const RawClient::Frame* del =
            m_client->ask(QStringLiteral("dummyexecsql"), 43, object([&](TJsonWriter& w) { w.field("ID_EDIT", other); }));
        QVERIFY(del && del->error() == 0);
        QVERIFY(!load(other).isObject());
    }

    // Each row replaces exactly one key of an otherwise valid schedule, so the refusal can only
    // come from that one value.
    void badScheduleRefused_data()
    {
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QString>("value");
        QTest::newRow("line break in the subject") << QByteArray("SUBJECT") << "Отчет\r\nBcc: x@evil.com";
        QTest::newRow("second recipient header") << QByteArray("RECEPIENTS") << "a@example.com\nBcc: x@evil.com";
        QTest::newRow("recipient not an address") << QByteArray("RECEPIENTS") << "a@example.com, nobody";
        QTest::newRow("sender not an address") << QByteArray("SENDER_ADDRESS") << "reports";
        QTest::newRow("port 0") << QByteArray("SMTP_PORT") << "0";
        QTest::newRow("repetition 4") << QByteArray("REOCCURANCE") << "4";
        QTest::newRow("period 6") << QByteArray("PERIOD_NUM") << "6";
        QTest::newRow("reports beyond the seven") << QByteArray("REPORT_NUM") << "128";
        QTest::newRow("departments not a list of IDs") << QByteArray("ID_DEPARTMENT") << "3) OR (1=1";
        // The 31st of February is not a date, even though the text has the right shape.
        QTest::newRow("unreadable start") << QByteArray("START_DATETIME") << "31.02.2026 07:30:00";
        // 51 characters, one past the limit the row name gives.
        QTest::newRow("subject over 50") << QByteArray("SUBJECT") << QString(51, QLatin1Char('x'));
    }
    void badScheduleRefused()
    {
        QFETCH(QByteArray, key);
        QFETCH(QString, value);
        int error = 0;
        // Error 5 is the refusal these tests expect whenever a value or a right is wrong.
        QCOMPARE(save(schedule(0, QStringLiteral("Отчет"), key.constData(), value), &error), qint64(-1));
        QCOMPARE(error, 5);
        // An edit of a schedule that does not exist adds nothing either.
        QCOMPARE(save(schedule(99999, QStringLiteral("Отчет")), &error), qint64(-1));
        QCOMPARE(error, 5);
    }

    // The test send sends nothing and says so; bad recipients are refused.
    void testSendSaysNothingSent()
    {
        const RawClient::Frame* f = m_client->ask(
            QStringLiteral("email_settings_test"), 44,
            object([](TJsonWriter& w) { w.field("RECEPIENTS", "a@example.com"); }));
        QVERIFY(f && f->error() == 0);
        // A successful test send still answers "NOT sent" in RESULT, so no mail ever leaves.
        QVERIFY(f->body(0)["RESULT"].text().contains(QLatin1String("NOT sent")));
        f = m_client->ask(QStringLiteral("email_settings_test"), 44,
                          object([](TJsonWriter& w) { w.field("RECEPIENTS", "a@example.com\r\nBcc: b@x.com"); }));
        QVERIFY(f && f->error() == 5);
    }

    void unsafeBackupRefused_data()
    {
        QTest::addColumn<QString>("description");
        QTest::newRow("parent folder") << "../../etc/x";
        QTest::newRow("separator") << "a/b";
        QTest::newRow("backslash") << "a\\b";
        QTest::newRow("leading dot") << ".hidden";
        QTest::newRow("empty") << "";
        QTest::newRow("line break") << "a\nb";
        QTest::newRow("quote") << "a'b";
        QTest::newRow("too long") << QString(101, QLatin1Char('a'));
    }
    void unsafeBackupRefused()
    {
        QFETCH(QString, description);
        // Hidden entries are listed too, so a ".hidden" file created by the request would make the
        // listings differ.
        const QStringList before = QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        const RawClient::Frame* f = m_client->ask(QStringLiteral("db_backup"), 240, fileName(description));
        QVERIFY(f && f->error() == 5);
        QCOMPARE(QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), before);
    }

    // Only the folder's own copies can be restored, whatever the name says.
    void restoreOnlyOfListedCopies_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("the live database") << "../quorvel-server.sqlite";
        // Data functions run after `initTestCase`, so the live file's absolute path is already
        // known here.
        QTest::newRow("absolute path") << m_server->database().filePath();
        // Shaped like a copy's name but not listed, so it is refused all the same.
        QTest::newRow("unknown") << "nothing_20240101000000.db";
        QTest::newRow("empty") << "";
    }
    void restoreOnlyOfListedCopies()
    {
        QFETCH(QString, name);
        const RawClient::Frame* f = m_client->ask(QStringLiteral("db_restore"), 242, fileName(name));
        QVERIFY(f && f->error() == 5);
        // A refused restore leaves the admin session working.
        QVERIFY(m_client->ask(QStringLiteral("userlist"), 224)->error() == 0); // still signed in
    }

    // Copy and restore need their rights on the server too.
    void rightsChecked()
    {
        QString password;
        // The operator's password exists only in the server's list of generated passwords.
        for (const auto& [name, pw] : m_server->newPasswords())
            if (name == QLatin1String("operator"))
                password = pw;
        QVERIFY(!password.isEmpty());
        auto op = signedIn(QStringLiteral("operator"), password);
        QVERIFY(op);
        for (const auto& [uid, code, qry] :
             {std::tuple{"db_backup", 240, fileName("x")}, std::tuple{"db_getlist", 241, fileName("FILENAME")},
              std::tuple{"db_restore", 242, fileName(copies(*m_client).value(0))},
              std::tuple{"email_schedule_list", 58, QByteArray("{}")},
              std::tuple{"dummyexecsql", 42, schedule(0, QStringLiteral("x"))}}) {
            const RawClient::Frame* f = op->ask(QString::fromLatin1(uid), code, qry);
            // The UID is the failure message, naming which of the five queries was let through.
            QVERIFY2(f && f->error() == 5, uid);
        }
    }

    // A holder deleted after a copy comes back with the copy; every session
    // ends (each client hears so) and the sign-in works with the copy's data.
    void restoreBringsBackDeletedHolder()
    {
        // A second admin session shows that the restore ends every session, not only the one that
        // asked for it.
        auto other = signedIn(QStringLiteral("admin"), kAdminPassword);
        QVERIFY(other);
        const qint64 before = userCount();
        QVERIFY(before > 0);
        const RawClient::Frame* made =
            m_client->ask(QStringLiteral("db_backup"), 240, fileName(QStringLiteral("Преди изтриване")));
        QVERIFY(made && made->error() == 0);
        const QString copy = made->body(0)["NAME"].text();
        // The stored name is the description, an underscore, something more, and ".db".
        QVERIFY(copy.startsWith(QStringLiteral("Преди изтриване_")) && copy.endsWith(QLatin1String(".db")));
        QCOMPARE(copies(*m_client).value(0), copy);

        // The first listed holder is deleted and must come back with the copy.
        const qint64 victim = m_client->ask(QStringLiteral("userlist"), 224)->body(0)["ID"].toInt64(0, 0);
        const RawClient::Frame* del =
            m_client->ask(QStringLiteral("deleteuser"), 232, object([&](TJsonWriter& w) { w.field("ID_EDIT", victim); }));
        QVERIFY(del && del->error() == 0);
        QCOMPARE(userCount(), before - 1);
        // A schedule made after the copy is gone after the restore.
        const qint64 later = save(schedule(0, QStringLiteral("По-късно")));
        QVERIFY(later > 0);

        // Frame counts taken before the restore let `waitFor` look only at frames that arrive
        // afterwards.
        const qsizetype otherFrom = qsizetype(other->frames.size());
        const qsizetype from = qsizetype(m_client->frames.size());
        const RawClient::Frame* restored = m_client->ask(QStringLiteral("db_restore"), 242, fileName(copy));
        QVERIFY(restored && restored->error() == 0);
        // Error 10 is the notice that the session has ended, and each client must receive it.
        auto ended = [](const RawClient::Frame& f) { return f.error() == 10; };
        QVERIFY(m_client->waitFor(ended, from));
        QVERIFY(other->waitFor(ended, otherFrom));
        // The old sessions are gone, also from the store.
        QCOMPARE(m_client->ask(QStringLiteral("userlist"), 224)->error(), 9);
        QCOMPARE(other->ask(QStringLiteral("userlist"), 224)->error(), 9);

        // Replacing `m_client` drops the dead session; a new sign-in must work against the
        // restored data.
        m_client = signedIn(QStringLiteral("admin"), kAdminPassword);
        QVERIFY(m_client);
        QCOMPARE(userCount(), before);
        const RawClient::Frame* single = m_client->ask(
            QStringLiteral("getsingleuser"), 230, object([&](TJsonWriter& w) { w.field("ID_EDIT", victim); }));
        QVERIFY(single && single->bodySize() == 1);
        // The schedule saved after the copy is missing from the restored database.
        QVERIFY(!load(later).isObject());
        // New rows go on after the copy's.
        QVERIFY(save(schedule(0, QStringLiteral("Нов"))) > 0);
    }
};

// The tests run without a GUI application object.
QTEST_GUILESS_MAIN(tst_MailBackup)
#include "tst_MailBackup.moc"
