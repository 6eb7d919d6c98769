/*
 * Tests TIniFile against files written byte for byte into a temporary directory. Reads find
 * sections and keys in any letter case, trim blanks and drop quotes. Integers parse as decimal or
 * hex, and anything else falls back to the caller's default. Write calls only change the object
 * until UpdateFile saves the file. The saved file keeps every line that was not written, keeps the
 * file's own line ends and keeps bytes that are not UTF-8. Each test compares the raw bytes on
 * disk through readAll.
 */
#include "platform/IniFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class tst_IniFile : public QObject {
    Q_OBJECT

    QByteArray readAll(const QString& f)
    {
        QFile file(f);
        // The open result is ignored: a missing file reads as an empty array, so the QCOMPARE that
        // follows fails instead of this helper.
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }
    void writeAll(const QString& f, const QByteArray& b)
    {
        QFile file(f);
        // QVERIFY here only returns from the helper; the failure is still recorded against the
        // running test.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(b);
    }

private Q_SLOTS:
    void readsIgnoringCaseAndBlanks()
    {
        QTemporaryDir dir;
        const QString f = dir.filePath("a.ini");
        // This file has a comment line, a lower-case section name, blanks around a key and its
        // value, a quoted number and a second section that also holds IP, whose value must not be
        // returned for Server.
        writeAll(f, "; comment\r\n[server]\r\n  ip = 10.1.2.3 \r\nPORT=\"6001\"\r\n[Other]\r\nIP=x\r\n");
        TIniFile ini(f);
        QCOMPARE(ini.ReadString("Server", "IP", "d"), QString("10.1.2.3"));
        QCOMPARE(ini.ReadInteger("SERVER", "port", 0), 6001);
        QCOMPARE(ini.ReadString("Server", "Missing", "d"), QString("d"));
        QCOMPARE(ini.ReadString("Nosuch", "IP", "d"), QString("d"));
    }

    void integers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("expected"); // -999 = default
        QTest::newRow("decimal") << "42" << qint64(42);
        QTest::newRow("negative") << "-7" << qint64(-7);
        // A leading "$" marks hex, so "$1F" is 1*16 + 15 = 31.
        QTest::newRow("hex dollar") << "$1F" << qint64(31);
        QTest::newRow("hex 0x") << "0x10" << qint64(16);
        QTest::newRow("empty") << "" << qint64(-999);
        QTest::newRow("letters") << "abc" << qint64(-999);
        // The whole value must be an integer: a number followed by letters, or a real number,
        // gives the default rather than its leading digits.
        QTest::newRow("trailing junk") << "12ab" << qint64(-999);
        QTest::newRow("real") << "1.5" << qint64(-999);
    }
    void integers()
    {
        QFETCH(QString, text);
        QFETCH(qint64, expected);
        QTemporaryDir dir;
        const QString f = dir.filePath("a.ini");
        writeAll(f, ("[S]\nK=" + text + "\n").toUtf8());
        QCOMPARE(TIniFile(f).ReadInteger("S", "K", -999), expected);
    }

    void booleans()
    {
        QTemporaryDir dir;
        const QString f = dir.filePath("a.ini");
        writeAll(f, "[S]\nA=1\nB=0\nC=2\nD=yes\n");
        TIniFile ini(f);
        QVERIFY(ini.ReadBool("S", "A", false));
        QVERIFY(!ini.ReadBool("S", "B", true));
        // C=2 reads as true, so any non-zero integer counts, not only 1.
        QVERIFY(ini.ReadBool("S", "C", false));
        // Reading D with both defaults shows that the default is returned, not a fixed false.
        QVERIFY(ini.ReadBool("S", "D", true)); // unreadable: the default
        QVERIFY(!ini.ReadBool("S", "D", false));
    }

    void writeKeepsEveryOtherLine()
    {
        QTemporaryDir dir;
        const QString f = dir.filePath("a.ini");
        const QByteArray before = "; settings\r\n[Users]\r\nshowpic = 0\r\nOther=  keep me \r\n\r\n"
                                  "[Server]\r\nIP=1.2.3.4\r\nunknown=zz\r\n";
        writeAll(f, before);
        TIniFile ini(f);
        // The section and key are given in a different case from the file, so the existing line is
        // matched rather than a second one added.
        ini.WriteBool("USERS", "ShowPic", true);
        QVERIFY(ini.UpdateFile());
        QByteArray expected = before;
        // Only the value changes. The comment, the CRLF line ends, the blank line, the unknown key
        // and the blanks around "=" all come back unchanged.
        expected.replace("showpic = 0", "showpic = 1");
        QCOMPARE(readAll(f), expected);
    }

    void writeAddsKeysAndSections()
    {
        QTemporaryDir dir;
        const QString f = dir.filePath("a.ini");
        writeAll(f, "[A]\nx=1\n\n[B]\ny=2\n");
        TIniFile ini(f);
        ini.WriteInteger("A", "z", 3);
        ini.WriteString("C", "w", "v");
        QVERIFY(ini.UpdateFile());
        // A new key goes after the last key of its section, before the blank line that ends it. A
        // new section is added at the end after a blank line, and both use the file's "\n" line
        // ends.
        QCOMPARE(readAll(f), QByteArray("[A]\nx=1\nz=3\n\n[B]\ny=2\n\n[C]\nw=v\n"));
    }

    void newFileAndUnwritableFolder()
    {
        QTemporaryDir dir;
        TIniFile ini(dir.filePath("new.ini"));
        // The file does not exist until UpdateFile first writes it.
        QVERIFY(!ini.exists());
        ini.WriteInteger("Lang", "Current", 0);
        QVERIFY(ini.UpdateFile());
        QCOMPARE(readAll(dir.filePath("new.ini")), QByteArray("[Lang]\nCurrent=0\n"));

        TIniFile bad(dir.filePath("no/such/folder/x.ini"));
        bad.WriteInteger("A", "b", 1);
        // A folder that does not exist makes UpdateFile return false and leaves a reason in
        // errorString.
        QVERIFY(!bad.UpdateFile());
        QVERIFY(!bad.errorString().isEmpty());
    }

    void eightBitFileStaysEightBit()
    {
        QTemporaryDir dir;
        const QString f = dir.filePath("a.ini");
        const QByteArray before = "[Software]\nSkin=\xe9t\xe9\nK=1\n"; // not UTF-8
        writeAll(f, before);
        TIniFile ini(f);
        // The 0xE9 bytes are read as Latin-1 characters, one character per byte.
        QCOMPARE(ini.ReadString("Software", "Skin", ""), QString::fromLatin1("\xe9t\xe9"));
        ini.WriteInteger("Software", "K", 2);
        QVERIFY(ini.UpdateFile());
        // After the write, the Latin-1 bytes are written back as they were, not re-encoded as
        // UTF-8.
        QCOMPARE(readAll(f), QByteArray("[Software]\nSkin=\xe9t\xe9\nK=2\n"));
    }
};

QTEST_GUILESS_MAIN(tst_IniFile)
#include "tst_IniFile.moc"
