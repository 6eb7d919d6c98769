// The release the stand-in server offers: the version only when newer than
// the client's, files only by bare name from the offered folder (no way out
// of it), and no update at all without an offered folder.
#include "RawClient.h"
#include "Server.h"
#include "Update.h"
#include "wire/JsonWriter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Must equal the password the server below is configured with, or the admin sign-in fails.
const QString kAdminPassword = QStringLiteral("tajna-1234");

// Creates or truncates the file and writes the bytes. A failed QVERIFY here returns only from this
// helper, so initTestCase goes on after recording the failure.
void write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}
} // namespace

class tst_UpdateOffer : public QObject {
    Q_OBJECT

    QTemporaryDir m_root;
    // Path of the offered folder inside m_root. It is filled once in initTestCase and offered
    // again by each test that needs it.
    QString m_release;

private Q_SLOTS:
    void initTestCase()
    {
        m_release = m_root.filePath(QStringLiteral("release"));
        QVERIFY(QDir().mkpath(m_release));
        write(m_release + "/VERSION", "2.0.0.0\n");
        write(m_release + "/quorvel", "new program");
        write(m_release + "/quorvel.sig", "signature");
        write(m_release + "/.hidden", "hidden");
        write(m_root.filePath("secret"), "outside");
        // The link sits inside the folder but resolves to "secret" outside it. The "link out of
        // the folder" row therefore shows that a valid bare name is still refused when its target
        // leaves the folder.
        QVERIFY(QFile::link(m_root.filePath("secret"), m_release + "/link"));
    }
    // Runs after every test function. The empty path withdraws the offer, so each test starts with
    // nothing offered; the first check in versionOnlyWhenNewer depends on this.
    void cleanup() { Update::Offer({}); }

    // A leading "Client\" in either case is dropped and the rest must be a bare name. A separator
    // left after it, "..", an absolute path, a drive prefix, a dot-file, the link, a missing file
    // or an empty name all yield nothing.
    void refusesEveryWayOut_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("served");
        QTest::newRow("bare") << "quorvel" << true;
        QTest::newRow("client folder") << "Client\\quorvel.sig" << true;
        QTest::newRow("client folder, other case") << "client\\quorvel" << true;
        QTest::newRow("parent") << ".." << false;
        QTest::newRow("parent file") << "../secret" << false;
        QTest::newRow("parent, backslash") << "Client\\..\\secret" << false;
        QTest::newRow("absolute") << m_root.filePath("secret") << false;
        QTest::newRow("sub folder") << "a/quorvel" << false;
        QTest::newRow("sub folder, backslash") << "a\\quorvel" << false;
        QTest::newRow("drive") << "C:quorvel" << false;
        QTest::newRow("hidden") << ".hidden" << false;
        QTest::newRow("link out of the folder") << "link" << false;
        QTest::newRow("missing") << "nothing" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("only the client folder") << "Client\\" << false;
    }
    void refusesEveryWayOut()
    {
        QFETCH(QString, name);
        QFETCH(bool, served);
        // Offered in each row, since cleanup withdraws the offer between rows.
        Update::Offer(m_release);
        const auto path = Update::OfferedFile(name);
        // OfferedFile answers something testable as a bool: empty when refused, a path when
        // served.
        QCOMPARE(bool(path), served);
        if (served)
            QCOMPARE(QFileInfo(*path).dir().absolutePath(), QDir(m_release).absolutePath());
    }

    void versionOnlyWhenNewer()
    {
        QCOMPARE(Update::CheckAnswer("1.0.0.0"), QByteArray(R"({"VERSION":""})")); // nothing offered
        QVERIFY(!Update::OfferedFile("quorvel"));
        Update::Offer(m_release);
        QCOMPARE(Update::CheckAnswer("1.0.0.0"), QByteArray(R"({"VERSION":"2.0.0.0"})"));
        QCOMPARE(Update::CheckAnswer("2.0.0.0"), QByteArray(R"({"VERSION":""})"));
        QCOMPARE(Update::CheckAnswer("2.0.0.1"), QByteArray(R"({"VERSION":""})"));
    }

    // Over the wire: the version check, a file with its content, a refused
    // name; without the option the download is not available (4).
    void servedOverTheWire()
    {
        TServerConfig c;
        c.dataDir = m_root.filePath("data");
        c.port = 0;
        // No demo holders are needed; only the admin account signs in.
        c.demoUsers = 0;
        c.adminPassword = kAdminPassword;
        TStandInServer server(c);
        QString error;
        QVERIFY2(server.start(&error), qPrintable(error));
        RawClient client(server.port());
        QVERIFY(client.signIn(QStringLiteral("admin"), kAdminPassword));
        // The answer or error (a file is acknowledged first).
        auto download = [&](const QString& name) {
            TJsonWriter w;
            w.beginObject().field("FILENAME", name).endObject();
            // The frame count before sending lets waitFor skip earlier answers, so the second
            // download does not match the first one's reply.
            const qsizetype from = qsizetype(client.frames.size());
            client.send(QStringLiteral("download_file"), 197, w.take());
            return client.waitFor(
                [](const RawClient::Frame& f) { return f.uid() == QLatin1String("download_file") && !f.isAck(); },
                from);
        };

        const RawClient::Frame* f = download("Client\\quorvel");
        QVERIFY(f);
        // Asked before Offer, so the refusal is for having no release, not for the name.
        QCOMPARE(f->error(), Update::kErrorNoRelease);

        Update::Offer(m_release);
        f = client.ask(QStringLiteral("check_for_update"), 96, R"({"VERSION":"1.0.0.0"})");
        QVERIFY(f);
        QCOMPARE(f->body(0)["VERSION"].text(), QString("2.0.0.0"));
        f = download("Client\\quorvel");
        QVERIFY(f);
        QCOMPARE(f->error(), 0);
        QCOMPARE(f->body(0)["FILENAME"].text(), QString("Client\\quorvel"));
        QCOMPARE(QByteArray::fromBase64(f->body(0)["DATA"].text().toLatin1()), QByteArray("new program"));
        // "new program" is 11 bytes, matching the decoded DATA.
        QCOMPARE(f->body(0)["SIZE"].toInt64(), 11);
        // The parent name is refused with a different error from the no-release one above, since a
        // release is now offered.
        f = download("..\\secret");
        QVERIFY(f);
        QCOMPARE(f->error(), 5);
    }
};

QTEST_MAIN(tst_UpdateOffer)
#include "tst_UpdateOffer.moc"
