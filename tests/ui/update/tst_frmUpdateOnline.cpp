// The online update window against the fake server, in a program folder of
// its own: a correctly signed release swaps the program and the language file
// (backups under two names, the new program executable) and restarts; every
// faulty answer leaves the running files as they were and says why; a version
// that is not newer downloads nothing; a folder that cannot be written is
// never touched; the answer's port is kept in [Updater] Port.
#include "app/DM.h"
#include "app/Globals.h"
#include "link/ClientThread.h"
#include "link/Dispatch.h"
#include "platform/Dialogs.h"
#include "platform/ReleaseSignature.h"
#include "platform/ResStrings.h"
#include "support/FakeServer.h"
#include "ui/update/frmUpdateOnline.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QCloseEvent>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#include <unistd.h>

namespace RS = ReleaseSignature;

namespace {
// Program name inside the temporary folder; the server is asked for it as "Client\\" followed by
// this name.
const QString kProgram = QStringLiteral("quorvel-test");
const QByteArray kOldProgram = "old program";
const QByteArray kOldLanguage = "old language";
// A shell script, which the install has to leave executable for signedReleaseInstalled to pass.
const QByteArray kNewProgram = "#!/bin/sh\necho new program\n";
const QByteArray kNewLanguage = "new language file";

// Builds a download_file answer as compact JSON: the name, the data as base64 and a SIZE given
// separately, so the size-mismatch case can claim a length that differs from the data.
QByteArray fileAnswer(const QString& name, const QByteArray& data, qint64 size)
{
    QJsonObject o{{"FILENAME", name}, {"DATA", QString::fromLatin1(data.toBase64())}, {"SIZE", size}};
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}
// SIZE is the length of the raw bytes, not of their base64 text.
QByteArray fileAnswer(const QString& name, const QByteArray& data)
{
    return fileAnswer(name, data, data.size());
}

QByteArray read(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

bool write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// What can go wrong with the downloaded release.
enum Fault {
    // Each value selects one replacement in the switch of faultyReleaseRefused; the four answers
    // it replaces are indexed 0 to 3 in request order.
    ProgramSignedByOther,
    LanguageSignedByOther,
    ProgramTruncated,
    SizeMismatch,
    LanguageMissing,
    AnotherFile,
    FolderNamed,
    ProgramTwice,
    LanguageRefused,
};

// Runs as the unprivileged user while alive (when running as root, whom
// permission bits do not stop).
class AsNobody {
public:
    // Remembers the effective user at construction and switches only when it is 0, so a run as an
    // ordinary user keeps its identity and the permission bits alone stop writes.
    AsNobody() : m_was(::geteuid())
    {
        if (m_was == 0 && ::seteuid(65534) != 0)
            qWarning("cannot drop privileges");
    }
    // Goes back to effective user 0 whenever construction found 0, also when the switch had
    // failed.
    ~AsNobody()
    {
        if (m_was == 0)
            [[maybe_unused]] const int rc = ::seteuid(0);
    }

private:
    uid_t m_was;
};
} // namespace

class tst_frmUpdateOnline : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<FakeServer> m_server;
    std::unique_ptr<TDM> m_dm;
    // m_key's public half is written to the config and signs the good release; m_otherKey signs
    // the releases that must be refused.
    RS::TKeyPair m_key;
    RS::TKeyPair m_otherKey;
    // Every program the replaced StartProgram was asked to start; empty means no restart happened.
    QStringList m_started;

    QString path(const QString& name) const { return m_dir->filePath(name); }
    TUpdatePlace place() const { return TUpdatePlace::ofProgram(path(kProgram)); }
    QByteArray sig(const QByteArray& data, const RS::TKeyPair& k) const
    {
        return RS::EncodeText(RS::Sign(k.secretKey, data)) + "\n";
    }
    // Answers check_for_update with the version put in as it stands, so the "none" row sends
    // "VERSION":"", and with a port that signedReleaseInstalled expects to find in the config
    // afterwards.
    void offerVersion(const QString& version, int port = 9090)
    {
        m_server->on("check_for_update",
                     {FakeServer::Reply::answer({QStringLiteral(R"({"VERSION":"%1","PORT":%2})")
                                                     .arg(version)
                                                     .arg(port)
                                                     .toUtf8()})});
    }
    // The four download answers in request order (program, its signature,
    // language file, its signature).
    void answerDownloads(const QList<FakeServer::Reply>& replies)
    {
        for (const FakeServer::Reply& r : replies)
            m_server->on("download_file", {r}, true);
    }
    QList<FakeServer::Reply> goodRelease() const
    {
        // Names carry the "Client\\" prefix with a backslash; downloadNames reports requests in
        // the same form.
        return {FakeServer::Reply::answer({fileAnswer("Client\\" + kProgram, kNewProgram)}),
                FakeServer::Reply::answer({fileAnswer("Client\\" + kProgram + ".sig", sig(kNewProgram, m_key))}),
                FakeServer::Reply::answer({fileAnswer("Client\\Quorvel.ntd", kNewLanguage)}),
                FakeServer::Reply::answer({fileAnswer("Client\\Quorvel.ntd.sig", sig(kNewLanguage, m_key))})};
    }
    QStringList downloadNames() const
    {
        // The fake server records raw requests: FILENAME sits inside the QRY field, which is
        // itself JSON text, hence the second parse; order follows the request indices.
        QStringList out;
        for (int i = 0; i < m_server->requestCount(); ++i)
            if (m_server->requestUid(i) == "download_file")
                out << QJsonDocument::fromJson(m_server->requestObject(i).value("QRY").toString().toUtf8())
                           .object()
                           .value("FILENAME")
                           .toString();
        return out;
    }
    QStringList leftovers() const
    {
        // Both files and folders are listed, so the Quorvel.ntd.pre folder of failedSwapRolledBack
        // shows up here.
        return QDir(m_dir->path()).entryList({"*.part", "*.pre"}, QDir::Files | QDir::Dirs);
    }
    void verifyUntouched()
    {
        QCOMPARE(read(path(kProgram)), kOldProgram);
        QCOMPARE(read(path("Quorvel.ntd")), kOldLanguage);
        QVERIFY(m_started.isEmpty());
    }
    QString shownText() const
    {
        // The text of the last box shown, or an empty string when none was shown.
        return MessageBox::history().isEmpty() ? QString() : MessageBox::history().last().text;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Keys are made once for all tests; an empty result from either call fails here.
        RegisterRecordReaders();
        const auto a = RS::MakeKeyPair();
        const auto b = RS::MakeKeyPair();
        QVERIFY(a && b);
        m_key = *a;
        m_otherKey = *b;
    }
    void init()
    {
        MessageBox::clearHistory();
        m_started.clear();
        // Captures this; cleanup puts StartDetachedAndQuit back before the next test.
        TfrmUpdateOnline::StartProgram = [this](const QString& program) {
            m_started << program;
            return true;
        };
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(write(path(kProgram), kOldProgram));
        QVERIFY(write(path("Quorvel.ntd"), kOldLanguage));
        // Port 8082 here, so the switch to the offered 9090 is visible in the file; the public key
        // is m_key's.
        QVERIFY(write(path("Quorvel.config"), "[Updater]\nPort=8082\nPublicKey=" + RS::EncodeText(m_key.publicKey) + "\n"));
        m_server = std::make_unique<FakeServer>();
        m_dm = std::make_unique<TDM>(m_dir->path());
        DM = m_dm.get();
        DM->AppVersion = QStringLiteral("1.0.0.0");
        // Reads the config just written, so Options holds the port and public key before any
        // window opens.
        DM->ReadOptions();
        // Created with new for each test and deleted in cleanup.
        ClientThread = new TClientThread(m_server->address(), m_server->port());
    }
    void cleanup()
    {
        delete ClientThread;
        ClientThread = nullptr;
        DM = nullptr;
        m_dm.reset();
        m_server.reset();
        // Gives the owner write access back before the folder is removed, because
        // readOnlyFolderNamesTheVersion takes it away and the contents could not be deleted
        // otherwise.
        QFile::setPermissions(m_dir->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_dir.reset();
        TfrmUpdateOnline::StartProgram = &TfrmUpdateOnline::StartDetachedAndQuit;
    }

    // Both files swapped, the previous ones kept under two names, the new
    // program executable, the signatures gone, the new program started; the
    // answer's port written to [Updater] Port.
    void signedReleaseInstalled()
    {
        offerVersion("1.2.0.0", 9090);
        answerDownloads(goodRelease());
        TfrmUpdateOnline w(nullptr, false, place());
        w.show();
        // The restart request comes last, so waiting for it also waits for the install.
        QTRY_COMPARE(m_started, QStringList{path(kProgram)});
        QCOMPARE(downloadNames(), (QStringList{"Client\\" + kProgram, "Client\\" + kProgram + ".sig",
                                               "Client\\Quorvel.ntd", "Client\\Quorvel.ntd.sig"}));
        QCOMPARE(read(path(kProgram)), kNewProgram);
        QCOMPARE(read(path("Quorvel.ntd")), kNewLanguage);
        QCOMPARE(read(path(kProgram + ".pre")), kOldProgram);
        QCOMPARE(read(path("Quorvel.ntd.pre")), kOldLanguage);
        QVERIFY(QFileInfo(path(kProgram)).isExecutable());
        // No partial downloads and no signature files remain beside the installed ones.
        QCOMPARE(QDir(m_dir->path()).entryList({"*.part", "*.sig"}), QStringList());
        QVERIFY(w.DownloadComplete);
        QVERIFY(!w.Working);
        QCOMPARE(w.lines().last(), ResStr(Rs::UpdateInstalled));
        QVERIFY(MessageBox::history().isEmpty());

        // The port from the check_for_update answer is kept both in memory and in the config file.
        QCOMPARE(DM->Options.UpdaterPort, quint16(9090));
        QVERIFY(read(path("Quorvel.config")).contains("Port=9090"));
    }

    // Each fault leaves the running files as they were, shows why and starts nothing.
    void faultyReleaseRefused_data()
    {
        QTest::addColumn<int>("fault");
        QTest::addColumn<QString>("message");
        // True rows leave Working set because a file is still expected; false rows stop with an
        // error box.
        QTest::addColumn<bool>("waits"); // the window still waits for a file
        // Rows that stop the install end with this sentence after a newline; rows still waiting do
        // not.
        const QString notChanged = "\n" + ResStr(Rs::UpdateNotChanged);
        QTest::newRow("program signed by another key")
            << int(ProgramSignedByOther) << ResStr(Rs::UpdateBadSignature).arg(kProgram) + notChanged << false;
        QTest::newRow("language file signed by another key")
            << int(LanguageSignedByOther) << ResStr(Rs::UpdateBadSignature).arg("Quorvel.ntd") + notChanged
            << false;
        QTest::newRow("truncated program")
            << int(ProgramTruncated) << ResStr(Rs::UpdateBadSignature).arg(kProgram) + notChanged << false;
        // The message takes the name, the claimed size and the decoded length: "new language file"
        // is 17 bytes, so 24 and 17.
        QTest::newRow("SIZE not the decoded length")
            << int(SizeMismatch)
            << ResStr(Rs::UpdateSizeMismatch).arg("Quorvel.ntd").arg(kNewLanguage.size() + 7).arg(kNewLanguage.size())
                   + notChanged
            << false;
        // An answer without DATA and with SIZE 0 gives the empty-answer line and the window goes
        // on waiting.
        QTest::newRow("only the program arrives") << int(LanguageMissing) << ResStr(Rs::UpdateEmptyAnswer) << true;
        QTest::newRow("answer names another file")
            << int(AnotherFile) << ResStr(Rs::UpdateFileIgnored).arg("Client\\Other.ntd") << true;
        QTest::newRow("answer names a folder")
            << int(FolderNamed) << ResStr(Rs::UpdateFileIgnored).arg("Client\\") << true;
        // Four answers, three distinct files: not complete.
        QTest::newRow("the same file twice")
            << int(ProgramTwice) << ResStr(Rs::UpdateFileReceived).arg(kProgram) << true;
        // The server answers with an error instead of the file; the window shows the not-available
        // text and stops.
        QTest::newRow("server refuses the language file")
            << int(LanguageRefused) << ResStr(Rs::NotAvailable) + notChanged << false;
    }
    void faultyReleaseRefused()
    {
        QFETCH(int, fault);
        QFETCH(QString, message);
        QFETCH(bool, waits);
        offerVersion("1.2.0.0");
        QList<FakeServer::Reply> r = goodRelease();
        const QString lang = QStringLiteral("Client\\Quorvel.ntd");
        // Every case replaces one answer of the good release; all others stay correctly signed.
        switch (Fault(fault)) {
        case ProgramSignedByOther:
            r[1] = FakeServer::Reply::answer({fileAnswer("Client\\" + kProgram + ".sig", sig(kNewProgram, m_otherKey))});
            break;
        case LanguageSignedByOther:
            r[3] = FakeServer::Reply::answer({fileAnswer(lang + ".sig", sig(kNewLanguage, m_otherKey))});
            break;
        case ProgramTruncated:
            r[0] = FakeServer::Reply::answer({fileAnswer("Client\\" + kProgram, kNewProgram.left(10))});
            break;
        case SizeMismatch:
            r[2] = FakeServer::Reply::answer({fileAnswer(lang, kNewLanguage, kNewLanguage.size() + 7)});
            break;
        case LanguageMissing:
            r[2] = FakeServer::Reply::answer({R"({"FILENAME":"Client\\Quorvel.ntd","SIZE":0})"});
            break;
        case AnotherFile:
            r[2] = FakeServer::Reply::answer({fileAnswer("Client\\Other.ntd", kNewLanguage)});
            break;
        case FolderNamed:
            r[2] = FakeServer::Reply::answer({fileAnswer("Client\\", kNewLanguage)});
            break;
        case ProgramTwice:
            r[2] = r[0];
            break;
        case LanguageRefused:
            r[2] = FakeServer::Reply::error(4);
            break;
        }
        answerDownloads(r);
        TfrmUpdateOnline w(nullptr, false, place());
        w.show();
        // The message is looked for among the lines first, then the window must have stopped
        // waiting for an answer.
        QTRY_VERIFY(w.lines().contains(message));
        QTRY_VERIFY(!w.waiting());
        verifyUntouched();
        // An answer naming another file never creates that file in the program folder.
        QVERIFY(!QFileInfo::exists(path("Other.ntd")));
        QCOMPARE(w.Working, waits);
        // Stopping rows show the same text in an error box and remove every partial or backup
        // file.
        if (!waits) {
            QCOMPARE(shownText(), message);
            QCOMPARE(MessageBox::history().last().caption, ResStr(Rs::CaptionError));
            QCOMPARE(leftovers(), QStringList());
            return;
        }
        // Still waiting for the missing file: leaving asks first; No stays,
        // Yes stops and throws away what has arrived.
        QVERIFY(!leftovers().isEmpty());
        // With No the confirmation keeps the window open; with Yes it closes, marks Aborted and
        // removes the partial files.
        MessageBox::setNextAnswer(false);
        w.reject();
        QCOMPARE(shownText(), ResStr(Rs::UpdateAskAbort));
        QVERIFY(w.isVisible());
        MessageBox::setNextAnswer(true);
        w.reject();
        QVERIFY(!w.isVisible());
        QVERIFY(w.Aborted);
        QCOMPARE(leftovers(), QStringList());
        verifyUntouched();
    }

    // A rename that fails half-way is reported and undone: the program
    // already swapped goes back, nothing restarts.
    void failedSwapRolledBack()
    {
        // A non-empty folder under the language file's backup name cannot be removed, so the
        // language swap fails after the program was already swapped.
        QVERIFY(QDir().mkpath(path("Quorvel.ntd.pre/kept"))); // a backup name that cannot be removed
        offerVersion("1.2.0.0");
        answerDownloads(goodRelease());
        TfrmUpdateOnline w(nullptr, false, place());
        w.show();
        QTRY_VERIFY(!MessageBox::history().isEmpty());
        // The second argument is empty, so only the part of the message up to the reason is
        // compared.
        QVERIFY(shownText().startsWith(ResStr(Rs::UpdateRemoveFailed).arg(QDir::toNativeSeparators(path("Quorvel.ntd.pre")), "")));
        QVERIFY(shownText().endsWith(ResStr(Rs::UpdateNotChanged)));
        verifyUntouched();
        // The only leftover is the folder made at the start; the program's own backup was undone.
        QCOMPARE(leftovers(), QStringList{"Quorvel.ntd.pre"});
        QVERIFY(!w.Working);
    }

    // An offered version that is not above the running one downloads
    // nothing; opened by the timer, the window then closes by itself.
    void notNewerDownloadsNothing_data()
    {
        // Equal, older, empty and non-numeric offers all count as not newer.
        QTest::addColumn<QString>("offered");
        QTest::newRow("same") << "1.0.0.0";
        QTest::newRow("older") << "0.9.9.9";
        QTest::newRow("none") << "";
        QTest::newRow("not a version") << "latest";
    }
    void notNewerDownloadsNothing()
    {
        QFETCH(QString, offered);
        offerVersion(offered);
        answerDownloads(goodRelease());
        TfrmUpdateOnline w(nullptr, false, place());
        // Set as the timer does when it opens the window, which makes the window close itself when
        // no newer version is offered.
        w.setClosesWhenCurrent(true);
        w.show();
        QTRY_VERIFY(!w.isVisible());
        QCOMPARE(w.lines().last(), ResStr(Rs::UpdateNoNewer).arg("1.0.0.0"));
        // A short pause, so a download request sent late would already be counted.
        QTest::qWait(50);
        QCOMPARE(downloadNames(), QStringList());
        QVERIFY(!w.UpdateAvailable);
        verifyUntouched();
    }

    // A package install: the folder cannot be written, so nothing is
    // downloaded; the window names the newer version.
    void readOnlyFolderNamesTheVersion()
    {
        offerVersion("1.2.0.0");
        answerDownloads(goodRelease());
        // Owner, group and others keep read and execute but lose write on the program folder.
        QVERIFY(QFile::setPermissions(m_dir->path(), QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup
                                                         | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther));
        TfrmUpdateOnline w(nullptr, false, place());
        {
            // The scope ends the switched identity before the checks and cleanup, which must write
            // again.
            AsNobody nobody;
            w.show();
            QTRY_VERIFY(w.UpdateAvailable);
        }
        QCOMPARE(w.lines().last(),
                 ResStr(Rs::UpdateReadOnlyFolder).arg("1.2.0.0", QDir::toNativeSeparators(place().folder)));
        QTest::qWait(50);
        QCOMPARE(downloadNames(), QStringList());
        QVERIFY(!w.Working);
        verifyUntouched();
        QCOMPARE(leftovers(), QStringList());
    }

    // The package's marker makes its folder the package manager's, also for a
    // user (root) who could write it.
    void packageFolderNotUpdated()
    {
        offerVersion("1.2.0.0");
        answerDownloads(goodRelease());
        // An empty marker file is enough; the folder stays writable, yet nothing may be
        // downloaded.
        QVERIFY(write(path(".package-install"), ""));
        TfrmUpdateOnline w(nullptr, false, place());
        w.show();
        QTRY_VERIFY(w.UpdateAvailable);
        QCOMPARE(w.lines().last(),
                 ResStr(Rs::UpdateReadOnlyFolder).arg("1.2.0.0", QDir::toNativeSeparators(place().folder)));
        QTest::qWait(50);
        QCOMPARE(downloadNames(), QStringList());
        verifyUntouched();
    }

    // Before the restart every other window is closed as the operator would
    // close it; one that stays open (unsaved work kept) stops the restart, and
    // the installed version starts next time.
    void openWindowDelaysTheRestart_data()
    {
        QTest::addColumn<bool>("refuses");
        QTest::newRow("window closes") << false;
        QTest::newRow("window stays open") << true;
    }
    void openWindowDelaysTheRestart()
    {
        QFETCH(bool, refuses);
        // Counts close requests and accepts or refuses each one according to refuse.
        class Editor : public QWidget {
        public:
            bool refuse = false;
            int asked = 0;

        protected:
            void closeEvent(QCloseEvent* e) override
            {
                ++asked;
                e->setAccepted(!refuse);
            }
        };
        Editor editor;
        editor.refuse = refuses;
        editor.show();
        offerVersion("1.2.0.0");
        answerDownloads(goodRelease());
        TfrmUpdateOnline w(nullptr, false, place());
        w.show();
        // Install first, then the other windows are asked to close.
        QTRY_VERIFY(!w.Working && w.DownloadComplete);
        // The editor is asked exactly once, whether it closes or not.
        QTRY_COMPARE(editor.asked, 1);
        QCOMPARE(read(path(kProgram)), kNewProgram); // installed either way
        if (refuses) {
            QTest::qWait(50);
            QVERIFY(m_started.isEmpty());
            QVERIFY(editor.isVisible());
            // A refusal leaves the new files installed but no restart; the window's last line says
            // so.
            QCOMPARE(w.lines().last(), ResStr(Rs::UpdateRestartLater));
        } else {
            QCOMPARE(m_started, QStringList{path(kProgram)});
            QVERIFY(!editor.isVisible());
        }
    }
};

QTEST_MAIN(tst_frmUpdateOnline)
#include "tst_frmUpdateOnline.moc"
