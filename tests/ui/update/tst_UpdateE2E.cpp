// End to end: the stand-in server offers a signed release folder, the update
// window of a client running an older version downloads it over the real
// link, checks it and swaps it into its program folder; the same release
// offered to a client that already runs it changes nothing.
#include "Server.h"
#include "Update.h"
#include "app/DM.h"
#include "app/Globals.h"
#include "link/ClientThread.h"
#include "link/Dispatch.h"
#include "link/LinkStatus.h"
#include "platform/Dialogs.h"
#include "platform/ReleaseSignature.h"
#include "platform/ResStrings.h"
#include "support/Recorders.h"
#include "ui/update/frmUpdateOnline.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace RS = ReleaseSignature;

namespace {
const QString kAdminPassword = QStringLiteral("tajna-1234");

// Truncates any earlier content and returns false if the file cannot be opened or fewer bytes were
// written than given.
bool write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}
// Gives "<missing>" rather than empty bytes for a file that cannot be opened, so a missing file
// never equals an expected empty content.
QByteArray read(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}
} // namespace

class tst_UpdateE2E : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { RegisterRecordReaders(); }

    void releaseInstalledFromTheServer_data()
    {
        QTest::addColumn<QString>("running");
        QTest::addColumn<bool>("installed");
        QTest::newRow("older client") << "1.0.0.0" << true;
        QTest::newRow("client already current") << "2.0.0.0" << false;
    }
    void releaseInstalledFromTheServer()
    {
        QFETCH(QString, running);
        QFETCH(bool, installed);
        QTemporaryDir data, release, home;
        QVERIFY(data.isValid() && release.isValid() && home.isValid());
        // A fresh key pair per run: the secret half signs both release files, and the public half
        // goes into the client's [Updater] PublicKey as hex.
        const auto key = RS::MakeKeyPair();
        QVERIFY(key);
        // A release of a program larger than one read of the link.
        QByteArray program(3 * 1024 * 1024 + 17, '\0');
        // A varying byte pattern, so a chunk lost or reordered across reads changes the content;
        // for example index 8 gives (8 * 131) >> 3 = 131.
        for (qsizetype i = 0; i < program.size(); ++i)
            program[i] = char((i * 131) >> 3);
        const QByteArray language = "language file of 2.0.0.0";
        QVERIFY(write(release.filePath("quorvel-e2e"), program));
        QVERIFY(write(release.filePath("Quorvel.ntd"), language));
        QVERIFY(write(release.filePath("quorvel-e2e.sig"), RS::EncodeText(RS::Sign(key->secretKey, program))));
        QVERIFY(write(release.filePath("Quorvel.ntd.sig"), RS::EncodeText(RS::Sign(key->secretKey, language))));
        QVERIFY(write(release.filePath("VERSION"), "2.0.0.0\n"));
        Update::Offer(release.path());

        TServerConfig c;
        c.dataDir = data.path();
        // The client connects to whatever server.port() reports after start, not to this value.
        c.port = 0;
        c.demoUsers = 0;
        c.adminPassword = kAdminPassword;
        TStandInServer server(c);
        QString error;
        QVERIFY2(server.start(&error), qPrintable(error));

        QVERIFY(write(home.filePath("quorvel-e2e"), "old program"));
        QVERIFY(write(home.filePath("Quorvel.ntd"), "old language"));
        QVERIFY(write(home.filePath("Quorvel.config"), "[Updater]\nPublicKey=" + key->publicKey.toHex() + "\n"));
        TDM dm(home.path());
        DM = &dm;
        // AppVersion and the link stamp both carry the row's version, so the window and the server
        // see the same running version.
        dm.AppVersion = running;
        ResultRecorder window;
        TClientThread link(QStringLiteral("127.0.0.1"), server.port());
        TLinkStamp stamp;
        stamp.version = running;
        stamp.timeoutMs = 20000;
        link.setStamp(stamp);
        ClientThread = &link;
        QStringList started;
        // Records the restart instead of starting a program; the guard puts StartDetachedAndQuit
        // back.
        TfrmUpdateOnline::StartProgram = [&](const QString& p) {
            started << p;
            return true;
        };
        // Runs on every exit, including a failed QVERIFY that returns early, so the globals never
        // keep pointing at destroyed locals.
        const auto cleanup = qScopeGuard([] {
            ClientThread = nullptr;
            DM = nullptr;
            Update::Offer({});
            TfrmUpdateOnline::StartProgram = &TfrmUpdateOnline::StartDetachedAndQuit;
        });
        LinkStatus().reset();
        // The update window is opened only once LinkStatus holds a session; the history is cleared
        // afterwards so nothing shown during sign-in counts as an update error.
        link.Login(window.handle(), QStringLiteral("admin"), kAdminPassword);
        QTRY_VERIFY_WITH_TIMEOUT(!LinkStatus().session().isEmpty(), 10000);
        MessageBox::clearHistory();

        TfrmUpdateOnline w(nullptr, false, TUpdatePlace::ofProgram(home.filePath("quorvel-e2e")));
        w.show();
        // Waits until the window is neither waiting nor working and has written at least three
        // lines, which covers both the installed and the not-newer outcome.
        QTRY_VERIFY_WITH_TIMEOUT(!w.waiting() && !w.Working && w.lines().size() >= 3, 20000);
        // An empty history means no error box was shown; on failure the window's lines are
        // printed.
        QVERIFY2(MessageBox::history().isEmpty(), qPrintable(w.lines().join('\n')));
        if (installed) {
            QCOMPARE(started, QStringList{home.filePath("quorvel-e2e")});
            // The whole program of more than 3 MB must arrive byte for byte, so the pieces of
            // several link reads were joined in order.
            QVERIFY(read(home.filePath("quorvel-e2e")) == program);
            QCOMPARE(read(home.filePath("Quorvel.ntd")), language);
            // The replaced program is kept beside the new one under the .pre suffix.
            QCOMPARE(read(home.filePath("quorvel-e2e.pre")), QByteArray("old program"));
        } else {
            // For an equal version the window names the running version, nothing starts and the
            // old program stays.
            QCOMPARE(w.lines().last(), ResStr(Rs::UpdateNoNewer).arg(running));
            QVERIFY(started.isEmpty());
            QCOMPARE(read(home.filePath("quorvel-e2e")), QByteArray("old program"));
        }
    }
};

QTEST_MAIN(tst_UpdateE2E)
#include "tst_UpdateE2E.moc"
