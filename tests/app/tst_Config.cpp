/*
 * Tests the data module's start-up and its configuration files, each case in its own temporary
 * folder so no state carries between cases. The first cases run the full DataModuleCreate and
 * DataModuleDestroy cycle with the global DM pointed at the module, checking the created folders,
 * the language file, the default options and the client link. The middle cases call ReadOptions,
 * WriteOptions or writeSetting directly and compare file text or option fields. The last groups
 * check derived values: the shift finish in minutes, the update interval and its timer, the
 * last-session file and the verbose switch.
 */
#include "app/DM.h"
#include "app/Globals.h"
#include "app/ProgramBody.h"
#include "link/ClientThread.h"
#include "platform/Dialogs.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Start-up, the configuration file and its write-back.
class tst_Config : public QObject {
    Q_OBJECT

    static QByteArray readAll(const QString& f)
    {
        // A file that cannot be opened reads as empty bytes.
        QFile file(f);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static void writeAll(const QString& f, const QByteArray& b)
    {
        QFile file(f);
        // On failure QVERIFY records it and returns from this helper only, so the calling test
        // goes on.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(b);
    }

private Q_SLOTS:
    void init()
    {
        // Runs before each test, so the single message box counted after a failed start belongs to
        // that test alone.
        MessageBox::clearHistory();
    }

    void firstStartInEmptyFolder()
    {
        QTemporaryDir dir;
        {
            TDM dm(dir.path());
            // The global points at this module for its lifetime and is reset to null before dm
            // goes out of scope.
            DM = &dm;
            QVERIFY(dm.DataModuleCreate());
            QVERIFY(dm.StartupOk);
            // A first start writes the language file with language 0, in exactly this form.
            QCOMPARE(readAll(dir.filePath("Quorvel.lang")), QByteArray("[Lang]\nCurrent=0\n"));
            for (const char* sub : {"Temp", "Backup", "SnapShots", "Export"})
                QVERIFY2(QDir(dir.filePath(sub)).exists(), sub);
            // Both paths carry a trailing slash.
            QCOMPARE(dm.ExportPath, dir.path() + "/Export/");
            QCOMPARE(dm.SnapShotPath, dir.path() + "/SnapShots/");
            QCOMPARE(dm.Options.ServerIP, QString("127.0.0.1"));
            QCOMPARE(dm.Options.ServerPort, quint16(6000));
            QCOMPARE(dm.Options.ServerTimeout, quint16(5000));
            // The link is created at start-up with the configured host and port, and destroying
            // the module clears the global again.
            QVERIFY(ClientThread);
            QCOMPARE(ClientThread->host(), QString("127.0.0.1"));
            QCOMPARE(ClientThread->port(), quint16(6000));
            // Reading creates no configuration file; nothing is written at shutdown.
            dm.DataModuleDestroy();
            QVERIFY(!ClientThread);
            DM = nullptr;
        }
        // Checked after dm's scope ends, so the shutdown path is covered too.
        QVERIFY(!QFile::exists(dir.filePath("Quorvel.config")));
    }

    void languageFromLangFile()
    {
        QTemporaryDir dir;
        // A section and key written in other letter case still give language 3, and reading leaves
        // the file unchanged byte for byte.
        writeAll(dir.filePath("Quorvel.lang"), "[LANG]\ncurrent=3\n");
        TDM dm(dir.path());
        QVERIFY(dm.DataModuleCreate());
        QCOMPARE(dm.language(), 3);
        QCOMPARE(readAll(dir.filePath("Quorvel.lang")), QByteArray("[LANG]\ncurrent=3\n"));
    }

    void missingLangFileEndsStartup()
    {
        // A program folder where nothing can be created (a regular file stands in
        // its place, which no rights can write into): the information box, no link.
        QTemporaryDir dir;
        const QString ro = dir.filePath("ro");
        // A regular file stands at the folder path, so nothing can be made inside it; start-up
        // fails with exactly one information box.
        writeAll(ro, "not a folder");
        TDM dm(ro);
        QVERIFY(!dm.DataModuleCreate());
        QVERIFY(!dm.StartupOk);
        QCOMPARE(MessageBox::history().size(), 1);
        QCOMPARE(MessageBox::history()[0].caption, QString("Информация"));
        QVERIFY(MessageBox::history()[0].text.startsWith("Не са открити настройки"));
    }

    void values_data()
    {
        QTest::addColumn<QByteArray>("config");
        QTest::addColumn<QString>("ip");
        QTest::addColumn<int>("port");
        QTest::addColumn<int>("timeout");
        QTest::addColumn<bool>("showPic");
        // Unreadable values fall back to their defaults rather than to zero. The timeout is
        // clamped into 5000..65535, so 1000 and -5 give 5000 and 70000 gives 65535, while a port
        // of 70000 falls back to 6000 instead of being clamped.
        QTest::newRow("empty file: defaults") << QByteArray() << "127.0.0.1" << 6000 << 5000 << true;
        QTest::newRow("values") << QByteArray("[Server]\nIP=srv.local\nPort=7001\nTimeout=20000\n[Users]\nShowPic=0\n")
                                << "srv.local" << 7001 << 20000 << false;
        QTest::newRow("unreadable numbers") << QByteArray("[Server]\nPort=abc\nTimeout=\n[Users]\nShowPic=x\n")
                                            << "127.0.0.1" << 6000 << 5000 << true;
        QTest::newRow("timeout below minimum") << QByteArray("[Server]\nTimeout=1000\n") << "127.0.0.1" << 6000 << 5000 << true;
        QTest::newRow("timeout above 16 bits") << QByteArray("[Server]\nTimeout=70000\n") << "127.0.0.1" << 6000 << 65535 << true;
        QTest::newRow("negative timeout") << QByteArray("[Server]\nTimeout=-5\n") << "127.0.0.1" << 6000 << 5000 << true;
        QTest::newRow("port out of range") << QByteArray("[Server]\nPort=70000\n") << "127.0.0.1" << 6000 << 5000 << true;
    }
    void values()
    {
        QFETCH(QByteArray, config);
        QTemporaryDir dir;
        writeAll(dir.filePath("Quorvel.config"), config);
        TDM dm(dir.path());
        // ReadOptions alone, without DataModuleCreate, so only the configuration file is involved.
        dm.ReadOptions();
        QTEST(dm.Options.ServerIP, "ip");
        QTEST(int(dm.Options.ServerPort), "port");
        QTEST(int(dm.Options.ServerTimeout), "timeout");
        QTEST(dm.Options.ShowUserPicture, "showPic");
    }

    void timeoutIsWrittenBackClamped()
    {
        QTemporaryDir dir;
        // 1000 is read as 5000, and the write-back stores that clamped value, not the text that
        // was in the file.
        writeAll(dir.filePath("Quorvel.config"), "[Server]\nTimeout=1000\n");
        TDM dm(dir.path());
        dm.ReadOptions();
        dm.WriteOptions();
        TDM again(dir.path());
        QVERIFY(readAll(dir.filePath("Quorvel.config")).contains("Timeout=5000"));
    }

    void writeOptionsOrderInNewFile()
    {
        QTemporaryDir dir;
        TDM dm(dir.path());
        dm.ReadOptions();
        // One field is changed; every other value written is a default, such as Height=400 here
        // and the work time window of 740 by 490 with 6 hours.
        dm.option_CardTracking.FormWidth = 812;
        dm.WriteOptions();
        const QByteArray text = readAll(dir.filePath("Quorvel.config"));
        QStringList sections;
        for (const QByteArray& l : text.split('\n'))
            if (l.startsWith('['))
                sections << QString::fromLatin1(l);
        // A write-back into a new file emits its sections in this fixed order.
        const QStringList expected = {
            "[Updater]", "[Server]", "[SoftwareOptions]", "[Card_Tracking]", "[Invalid_Access]",
            "[Query_Chronological]", "[HereOrNotOpen]", "[QueryHourEntracnce]", "[SnapShotViewer]",
            "[WorkTime]", "[CardUseTimes]", "[RemoteOpenRelay]", "[TemperatureReport]",
            "[InputCountReport]", "[WorkTimeUnspecified]", "[Update]", "[Query_UserAccess]",
            "[Query_Logs]", "[RTC]", "[Controller]", "[Software]"};
        QCOMPARE(sections, expected);
        QVERIFY(text.contains("[Card_Tracking]\nAutoUpdate=0\nOpenAfterExport=1\nLeft=0\nTop=0\nWidth=812\nHeight=400\n"));
        QVERIFY(text.contains("[WorkTime]\nOpenAfterExport=1\nLeft=0\nTop=0\nWidth=740\nHeight=490\nUsePause=1\nAmount=6\nIndex=0\n"));
        // ShowPic is written only through writeSetting, never by the write-back.
        QVERIFY(!text.contains("ShowPic")); // written singly, never by the write-back
        // Read back: the same values.
        TDM back(dir.path());
        back.ReadOptions();
        QCOMPARE(back.option_CardTracking.FormWidth, 812);
        // A field not set before writing reads back as its default, 920.
        QCOMPARE(back.option_QueryLogs.FormWidth, 920);
    }

    void singleKeyWriteLeavesTheRest()
    {
        QTemporaryDir dir;
        // A comment line, CRLF line ends, a blank line and an unknown section must all survive;
        // only the one value changes.
        const QByteArray before = "; operator PC 3\r\n[Server]\r\nIP=10.0.0.5\r\nTimeout=7000\r\n\r\n"
                                  "[Users]\r\nShowPic=1\r\nView=1\r\n[Custom]\r\nKeep=me\r\n";
        writeAll(dir.filePath("Quorvel.config"), before);
        TDM dm(dir.path());
        dm.writeSetting(Setting::ShowUserPicture, false);
        QByteArray expected = before;
        expected.replace("ShowPic=1", "ShowPic=0");
        QCOMPARE(readAll(dir.filePath("Quorvel.config")), expected);
    }

    void shiftFinish_data()
    {
        QTest::addColumn<QByteArray>("config");
        QTest::addColumn<int>("minutes");
        // Index picks the unit of Amount: 0 means hours, so 6 gives 360 minutes; 1 means minutes,
        // so 6 gives 6. With no file the result is the 6-hour default.
        QTest::newRow("hours") << QByteArray("[WorkTime]\nAmount=6\nIndex=0\n") << 360;
        QTest::newRow("minutes") << QByteArray("[WorkTime]\nAmount=6\nIndex=1\n") << 6;
        QTest::newRow("default") << QByteArray() << 360;
    }
    void shiftFinish()
    {
        QFETCH(QByteArray, config);
        QTemporaryDir dir;
        writeAll(dir.filePath("Quorvel.config"), config);
        TDM dm(dir.path());
        dm.ReadOptions();
        QTEST(int(dm.mins_ShiftFinish), "minutes");
    }

    void updateInterval_data()
    {
        QTest::addColumn<int>("time");
        QTest::addColumn<int>("index");
        QTest::addColumn<qint64>("ms");
        // Indexes 0, 1 and 2 select minutes, hours and days; 2 hours is 2 x 3600000 = 7200000 ms.
        // 65535 days is 5662224000000 ms, so the result must be 64-bit. Any other index, or a zero
        // time, gives 0, meaning off.
        QTest::newRow("2 minutes") << 2 << 0 << qint64(120000);
        QTest::newRow("2 hours") << 2 << 1 << qint64(7200000);
        QTest::newRow("2 days") << 2 << 2 << qint64(172800000);
        QTest::newRow("65535 days, no overflow") << 65535 << 2 << qint64(65535) * 86400000;
        QTest::newRow("unknown unit: off") << 5 << 3 << qint64(0);
        QTest::newRow("zero: off") << 0 << 1 << qint64(0);
    }
    void updateInterval()
    {
        QFETCH(int, time);
        QFETCH(int, index);
        QTEST(TDM::UpdateIntervalMs(quint16(time), quint8(index)), "ms");
    }

    void updateTimerArming()
    {
        QTemporaryDir dir;
        TDM dm(dir.path());
        dm.AutoUpdateTime = 2;
        dm.AutoUpdateIndex = 1;
        dm.AutoUpdateEnabled = true;
        dm.ArmUpdateTimer();
        QVERIFY(dm.UpdateTimer.isActive());
        QCOMPARE(dm.UpdateTimer.interval(), 7200000);
        // 60 days is 5184000000 ms, above the 2147483647 an int interval can hold, so the timer
        // runs at that maximum instead.
        dm.AutoUpdateTime = 60; // 60 days: longer than a timer can run at once
        dm.AutoUpdateIndex = 2;
        dm.ArmUpdateTimer();
        QVERIFY(dm.UpdateTimer.isActive());
        QCOMPARE(dm.UpdateTimer.interval(), std::numeric_limits<int>::max());
        // Either disabling it or a zero time stops a timer that is already armed.
        dm.AutoUpdateEnabled = false;
        dm.ArmUpdateTimer();
        QVERIFY(!dm.UpdateTimer.isActive());
        dm.AutoUpdateEnabled = true;
        dm.AutoUpdateTime = 0;
        dm.ArmUpdateTimer();
        QVERIFY(!dm.UpdateTimer.isActive());
    }

    void lastSession()
    {
        QTemporaryDir dir;
        TDM dm(dir.path());
        // With no last-session file, the name is empty.
        QCOMPARE(dm.ReadLastSession().userName, QString());
        dm.WriteLastSession({"Иван", 2});
        const auto s = dm.ReadLastSession();
        QCOMPARE(s.userName, QString("Иван"));
        QCOMPARE(s.usersPage, 2);
        // The session is kept in its own file, apart from the configuration.
        QVERIFY(QFile::exists(dir.filePath("Quorvel.last")));
    }

    void verboseSwitch_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("verbose");
        // Only arguments after the program name count, and the word must match whole, in any
        // letter case.
        QTest::newRow("none") << QStringList{"quorvel"} << false;
        QTest::newRow("lower") << QStringList{"quorvel", "verbose"} << true;
        QTest::newRow("capitals") << QStringList{"quorvel", "VERBOSE"} << true;
        QTest::newRow("other word") << QStringList{"quorvel", "verbose2", "debug"} << false;
        QTest::newRow("program name only") << QStringList{"verbose"} << false;
    }
    void verboseSwitch()
    {
        QFETCH(QStringList, args);
        QTEST(ParseVerboseSwitch(args), "verbose");
    }
};

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(tst_Config)
#include "tst_Config.moc"
