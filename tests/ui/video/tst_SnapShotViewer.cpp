// The snapshot viewer against the fake server: the list, moving through the
// frames of a snapshot (never asking past its last frame), saving every frame
// in the format its extension names, a save that fails part way, deleting.
#include "app/DM.h"
#include "app/Globals.h"
#include "link/ClientThread.h"
#include "link/Dispatch.h"
#include "model/UserList.h"
#include "platform/Dialogs.h"
#include "platform/ResStrings.h"
#include "support/FakeServer.h"
#include "ui/main/frmMain.h"
#include "ui/video/SnapPicture.h"
#include "ui/video/frmSnapShotViewer.h"
#include "wire/JsonValue.h"

#include <QBuffer>
#include <QDir>
#include <QImageReader>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>
#include <memory>

namespace {

// Frame n (from 1) of every test snapshot is filled with this colour.
QColor frameColour(int n)
{
    return QColor::fromHsv((n * 47) % 360, 255, 220);
}

QString frameBase64(int n)
{
    QImage img(24, 16, QImage::Format_RGB32);
    img.fill(frameColour(n));
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "JPEG", 95);
    return QString::fromLatin1(bytes.toBase64());
}

bool nearColour(const QColor& a, const QColor& b)
{
    return qAbs(a.red() - b.red()) < 24 && qAbs(a.green() - b.green()) < 24 && qAbs(a.blue() - b.blue()) < 24;
}

// Which frame an image shows (0 when none).
int frameOf(const QImage& img)
{
    if (img.isNull())
        return 0;
    const QColor c = img.pixelColor(img.width() / 2, img.height() / 2);
    for (int n = 1; n <= 20; ++n)
        if (nearColour(c, frameColour(n)))
            return n;
    return -1;
}

} // namespace

class tst_SnapShotViewer : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<FakeServer> m_server;
    std::unique_ptr<TDM> m_dm;
    // Frames per snapshot name the fake server knows.
    QHash<QString, int> m_counts;
    // Frame requests answered with this error (by their position among the frame requests).
    QHash<int, int> m_frameErrors;
    QList<int> m_offsets;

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
    int requestsOf(const QString& uid) const
    {
        int n = 0;
        for (int i = 0; i < m_server->requestCount(); ++i)
            n += m_server->requestUid(i) == uid;
        return n;
    }

    // Answers a frame request as the server does: the frame asked for with
    // the ones before and after it, each only when it exists.
    void answerFrame(int i)
    {
        if (m_server->requestUid(i) != QLatin1String("get_single_snapshot"))
            return;
        const QJsonObject q = query(i);
        const int offset = q.value("OFFSET").toInt();
        const QString file = q.value("FILENAME").toString();
        const quint32 hndl = quint32(m_server->requestObject(i).value("HNDL").toDouble());
        m_offsets << offset;
        if (const int code = m_frameErrors.value(int(m_offsets.size()), 0)) {
            m_server->send(FakeServer::errorFrame("get_single_snapshot", code, hndl));
            return;
        }
        const int count = m_counts.value(file, 0);
        QList<QByteArray> body;
        const std::pair<const char*, int> keys[] = {{"PICTUREPREV", offset - 1}, {"PICTURE", offset}, {"PICTURENEXT", offset + 1}};
        for (const auto& [key, frame] : keys)
            if (frame >= 0 && frame < count)
                body << QStringLiteral(R"({"ID_USER":5,"FILENAME":"%1","COUNT":%2,"%3":"%4"})")
                            .arg(file)
                            .arg(count)
                            .arg(QLatin1String(key), frameBase64(frame + 1))
                            .toUtf8();
        m_server->send(FakeServer::answerFrame("get_single_snapshot", body, hndl));
    }

    // A viewer with the list of two snapshots (3 and 6 frames) loaded.
    std::unique_ptr<TfrmSnapShotViewer> openWithList()
    {
        auto w = std::make_unique<TfrmSnapShotViewer>(nullptr);
        w->show();
        child<QPushButton>(w.get(), "btnGetList")->click();
        [&] { QTRY_COMPARE(w->rowCount(), 2); }();
        return w;
    }
    // Selects the row of file and views it; waits for the first frame.
    void view(TfrmSnapShotViewer& w, const QString& file)
    {
        auto* list = child<QTreeWidget>(&w, "lvSnapShots");
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            if (list->topLevelItem(i)->text(2) == file)
                list->setCurrentItem(list->topLevelItem(i));
        child<QPushButton>(&w, "btnView")->click();
        QTRY_COMPARE(w.currentPic(), 1);
        QTRY_VERIFY(!w.waiting());
    }
    int shownFrame(TfrmSnapShotViewer& w, const char* picture)
    {
        return frameOf(child<TSnapPicture>(&w, picture)->image());
    }

    // The list as the server sends it (the older snapshot first; the
    // viewer shows the newer first), with m_counts as the frame counts.
    void script()
    {
        m_server->clearRules();
        const auto row = [this](int user, const char* time, const char* file) {
            return QStringLiteral(R"({"ID_USER":%1,"EVENTDATETIME":"%2","FILENAME":"%3","COUNT":%4})")
                .arg(user)
                .arg(QLatin1String(time), QLatin1String(file))
                .arg(m_counts.value(QLatin1String(file)))
                .toUtf8();
        };
        m_server->on("get_snapshot_list", {FakeServer::Reply::answer({row(77, "01.12.2026 08:00:00", "s6.jpg"),
                                                                      row(5, "02.12.2026 09:30:15", "s3.jpg")})});
        m_server->on("getsingleuser", {FakeServer::Reply::answer({})});
        m_server->on("delete_snapshot", {FakeServer::Reply::answer({})});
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
        ClientVariantFlags = 0x0002;
        UserList().clear();
        UserList().append(std::make_unique<TUser>(JsonDocument::parse(QByteArray(
            R"({"ID":5,"FIRST_NAME":"Иван","SUR_NAME":"Петров","LAST_NAME":"Иванов","MANDATORY_INFO":"Иван И."})")).root()));
        m_counts = {{"s3.jpg", 3}, {"s6.jpg", 6}};
        m_frameErrors.clear();
        m_offsets.clear();
        script();
        connect(m_server.get(), &FakeServer::requestReceived, this, &tst_SnapShotViewer::answerFrame);
    }
    void cleanup()
    {
        delete ClientThread;
        ClientThread = nullptr;
        ClientVariantFlags = 0;
        UserList().clear();
        DM = nullptr;
        m_dm.reset();
        m_server.reset();
        m_dir.reset();
    }

    // The list: every filter in the request, newest first, unknown holders as "---".
    void listIsAskedAndSorted()
    {
        auto w = openWithList();
        const QJsonObject q = query(0);
        QCOMPARE(m_server->requestObject(0).value("EXE").toInt(), 36);
        QCOMPARE(q.value("ID_CONTROLLER").toInt(), 0);
        QCOMPARE(q.value("ID_READER").toInt(), 0);
        QVERIFY(q.value("D1").toString().endsWith("00:00:00"));
        auto* list = child<QTreeWidget>(w.get(), "lvSnapShots");
        QCOMPARE(list->topLevelItem(0)->text(0), QString("Иван И."));
        QCOMPARE(list->topLevelItem(0)->text(1), QString("02.12.2026 09:30:15"));
        QCOMPARE(list->topLevelItem(1)->text(0), QString("---"));
        QCOMPARE(list->currentItem(), list->topLevelItem(0));
    }

    // Forward to the end and back to the start: one request per step, in
    // order, none past the last frame; the pictures and counter follow.
    void navigation_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("count");
        QTest::newRow("3 frames") << "s3.jpg" << 3;
        QTest::newRow("6 frames") << "s6.jpg" << 6;
    }
    void navigation()
    {
        QFETCH(QString, file);
        QFETCH(int, count);
        auto w = openWithList();
        view(*w, file);
        QCOMPARE(child<QLabel>(w.get(), "lCounter")->text(), QString("1/%1").arg(count));
        QCOMPARE(shownFrame(*w, "imgPrev"), 0);
        QCOMPARE(shownFrame(*w, "imgCurrent"), 1);
        QCOMPARE(shownFrame(*w, "imgNext"), 2);
        QVERIFY(child<QPushButton>(w.get(), "btnSave")->isVisible());
        // Back from the first frame: nothing asked.
        w->previousFrame();
        QList<int> expected{0};
        for (int n = 2; n <= count + 1; ++n) { // one click more than there are frames
            child<TSnapPicture>(w.get(), "imgNext")->clicked();
            QTRY_VERIFY(!w->waiting());
            if (n <= count)
                expected << n - 1;
            QCOMPARE(m_offsets, expected);
            QCOMPARE(w->currentPic(), qMin(n, count));
        }
        QCOMPARE(child<QLabel>(w.get(), "lCounter")->text(), QString("%1/%1").arg(count));
        QCOMPARE(shownFrame(*w, "imgPrev"), count - 1);
        QCOMPARE(shownFrame(*w, "imgCurrent"), count);
        QCOMPARE(shownFrame(*w, "imgNext"), 0); // no stale picture on the right
        for (int n = count - 1; n >= 1; --n) {
            w->previousFrame();
            QTRY_VERIFY(!w->waiting());
            expected << n - 1;
        }
        QCOMPARE(m_offsets, expected);
        QCOMPARE(w->currentPic(), 1);
        QVERIFY(!ProgressNotice::isOpen());
        QVERIFY(MessageBox::history().isEmpty());
    }

    // Saving every frame: the offsets asked (never past the end), one file
    // per frame with the right picture in the format of the extension, then
    // the first frame shown again.
    void saveAll_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QList<int>>("offsets");
        QTest::newRow("1 frame, jpg") << 1 << "jpg" << QList<int>{0, 0};
        QTest::newRow("3 frames, png") << 3 << "png" << QList<int>{1, 0};
        QTest::newRow("4 frames, bmp") << 4 << "bmp" << QList<int>{1, 3, 0};
        QTest::newRow("6 frames, jpg") << 6 << "jpg" << QList<int>{1, 4, 0};
        QTest::newRow("7 frames, png") << 7 << "png" << QList<int>{1, 4, 6, 0};
    }
    void saveAll()
    {
        QFETCH(int, count);
        QFETCH(QString, extension);
        QFETCH(QList<int>, offsets);
        m_counts.insert("s3.jpg", count);
        script();
        auto w = openWithList();
        view(*w, "s3.jpg");
        m_offsets.clear();
        const QString target = m_dir->filePath("out/frames." + extension);
        QVERIFY(QDir().mkpath(m_dir->filePath("out")));
        FileDialog::setNextFileName(target);
        child<QPushButton>(w.get(), "btnSave")->click();
        QTRY_VERIFY(!w->saving());
        QTRY_VERIFY(!w->waiting());
        QCOMPARE(m_offsets, offsets);
        const QByteArray format = extension == "jpg" ? "jpeg" : extension.toLatin1();
        for (int n = 1; n <= count; ++n) {
            const QString file = m_dir->filePath(QString("out/frames_%1.%2").arg(n).arg(extension));
            QImageReader reader(file);
            QCOMPARE(reader.format(), format);
            QCOMPARE(frameOf(reader.read()), n);
        }
        QCOMPARE(QDir(m_dir->filePath("out")).entryList(QDir::Files).size(), count);
        QCOMPARE(w->currentPic(), 1);
        QCOMPARE(shownFrame(*w, "imgCurrent"), 1);
        QVERIFY(MessageBox::history().isEmpty());
        QVERIFY(!ProgressNotice::isOpen());
    }

    // A save that fails part way says which frames were written: the server
    // failing the second step, or a folder that cannot be written.
    void failedSaveTellsWhatWasSaved()
    {
        auto w = openWithList();
        view(*w, "s6.jpg");
        m_offsets.clear();
        m_frameErrors = {{2, 5}};
        FileDialog::setNextFileName(m_dir->filePath("part.jpg"));
        child<QPushButton>(w.get(), "btnSave")->click();
        QTRY_COMPARE(MessageBox::history().size(), 1);
        QTRY_VERIFY(!w->saving());
        const QString text = MessageBox::history().last().text;
        QVERIFY2(text.contains(ResStr(Rs::InvalidOperation)), qPrintable(text));
        QVERIFY2(text.contains(ResStr(Rs::SnapSavePartial).arg(3).arg(6).arg("1, 2, 3")), qPrintable(text));
        QVERIFY(QFileInfo::exists(m_dir->filePath("part_3.jpg")));
        QVERIFY(!QFileInfo::exists(m_dir->filePath("part_4.jpg")));
        QVERIFY(!ProgressNotice::isOpen());
        QCOMPARE(m_offsets, QList<int>({1, 4}));

        // No folder to write into: nothing written, the file named.
        MessageBox::clearHistory();
        m_frameErrors.clear();
        const QString missing = m_dir->filePath("no/such/folder/x.jpg");
        FileDialog::setNextFileName(missing);
        child<QPushButton>(w.get(), "btnSave")->click();
        QTRY_COMPARE(MessageBox::history().size(), 1);
        QTRY_VERIFY(!w->saving());
        const QString text2 = MessageBox::history().last().text;
        QVERIFY2(text2.contains(ResStr(Rs::SnapSavePartial).arg(0).arg(6).arg(ResStr(Rs::SnapSaveNone))), qPrintable(text2));
        QVERIFY2(text2.contains("x_1.jpg"), qPrintable(text2));
        // The first frame comes back.
        QTRY_COMPARE(w->currentPic(), 1);
        QTRY_VERIFY(!w->waiting());
    }

    // Names from the server are offered as safe names in the snapshots folder.
    void defaultSaveName_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "snap_1_1.jpg" << "snap_1_1.jpg";
        QTest::newRow("up and out") << "../../etc/passwd" << "passwd.jpg";
        QTest::newRow("windows path") << "C:\\data\\cam 1.png" << "cam 1.png";
        QTest::newRow("odd characters") << "a:b*c?.jpg" << "a_b_c_.jpg";
    }
    void defaultSaveName()
    {
        QFETCH(QString, server);
        QFETCH(QString, expected);
        const QString name = TfrmSnapShotViewer::DefaultSaveName(server);
        QCOMPARE(QFileInfo(name).absolutePath(), QDir(DM->SnapShotPath).absolutePath());
        QCOMPARE(QFileInfo(name).fileName(), expected);
    }

    // Deleting: the right, the question, the request, the row gone.
    void deleteSnapshot()
    {
        auto w = openWithList();
        auto* del = child<QPushButton>(w.get(), "btnDelete");
        // Without right 15: the rights message, nothing sent.
        DM->LoggedUser.AccessLevel[14] = QLatin1Char('0');
        del->click();
        QCOMPARE(MessageBox::history().size(), 1);
        QCOMPARE(MessageBox::history().last().text, ResStr(Rs::NoRights));
        DM->LoggedUser.AccessLevel[14] = QLatin1Char('1');
        // "No": nothing sent.
        MessageBox::setNextAnswer(false);
        del->click();
        QCOMPARE(MessageBox::history().last().text, ResStr(Rs::SnapConfirmDelete));
        MessageBox::setNextAnswer(true);
        del->click();
        QTRY_COMPARE(requestsOf("delete_snapshot"), 1);
        QTRY_COMPARE(w->rowCount(), 1);
        QCOMPARE(MessageBox::history().last().text, ResStr(Rs::SnapDeleted));
        for (int i = 0; i < m_server->requestCount(); ++i)
            if (m_server->requestUid(i) == "delete_snapshot") {
                QCOMPARE(query(i).value("FILENAME").toString(), QString("s3.jpg"));
                QCOMPARE(m_server->requestObject(i).value("EXE").toInt(), 37);
            }
        QCOMPARE(child<QTreeWidget>(w.get(), "lvSnapShots")->topLevelItem(0)->text(2), QString("s6.jpg"));
    }
};

QTEST_MAIN(tst_SnapShotViewer)
#include "tst_SnapShotViewer.moc"
