// The language file: cipher, packing, the file's rules and the value lookups.
#include "i18n/Qlxranslator.h"
#include "i18n/TrParser.h"
#include "platform/ResStrings.h"

#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A file with two languages beside Bulgarian and the entries the cases need.
QByteArray sampleXml(const QByteArray& root = "Qlxranslator", const QByteArray& version = "0.0.1")
{
    // Returns the raw UTF-8 text of a language file, with root and Version spliced in so
    // refusedFiles can build a foreign root or another version. The String entries land in
    // ResStrings in document order, so index 5 is "Far". Context 7002 appears twice, letting a
    // lookup pass from the empty entry to the next one. "Far" holds a value for ID 99999999, while
    // the highest language ID is 5.
    return R"(<?xml version="1.0" encoding="UTF-8"?>)"
           "<" + root + R"( Version=")" + version + R"(">
 <ProjectName>Quorvel</ProjectName><DRCFile>Quorvel.drc</DRCFile>
 <Languages>
  <Language ID="0" Code="bg" Visible="True">Български</Language>
  <Language ID="1" Code="en" Visible="True">English</Language>
  <Language ID="5" Code="de" Visible="False">Deutsch</Language>
 </Languages>
 <Units><Unit>TDM</Unit></Units>
 <Strings>
  <String Unit="TDM" Literal="A" Context="64446" Comment="" Translatable="True" New="False">
   <Values><Value ID="0">Нямате права</Value><Value ID="1">No rights</Value></Values></String>
  <String Unit="TDM" Literal="Off" Context="7001" Translatable="False">
   <Values><Value ID="1">Never used</Value></Values></String>
  <String Unit="TDM" Literal="Empty" Context="7002"><Values/></String>
  <String Unit="TDM" Literal="Second" Context="7002"><Values><Value ID="1">From the second</Value></Values></String>
  <String Unit="TDM" Literal="DefaultOnly" Context="7003"><Values><Value ID="0">Само</Value></Values></String>
  <String Unit="TDM" Literal="Far" Context="7004"><Values><Value ID="99999999">x</Value><Value ID="5">weit</Value></Values></String>
 </Strings>
 <Properties>
  <Property Unit="TProbe" Literal="btn.Caption"><Values><Value ID="0">Бутон</Value><Value ID="1">Button</Value></Values></Property>
 </Properties>
</)" + root + ">";
}

} // namespace

class tst_TrParser : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cipherRoundTrip_data()
    {
        QTest::addColumn<QByteArray>("plain");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("one byte") << QByteArray("\x00", 1);
        QTest::newRow("text") << QByteArray("<Qlxranslator Version=\"0.0.1\"/>");
        QByteArray all;
        // char(i) keeps the low eight bits, so i = 256 gives byte 0 again and i = 511 gives 255:
        // each byte value appears twice.
        for (int i = 0; i < 512; ++i)
            all.append(char(i));
        QTest::newRow("every byte twice") << all;
    }
    void cipherRoundTrip()
    {
        QFETCH(QByteArray, plain);
        const QByteArray enciphered = NtdCipher::encipher(plain);
        QCOMPARE(enciphered.size(), plain.size());
        // Only inputs longer than four bytes must come out changed; the shorter rows check the
        // length and the round trip alone.
        if (plain.size() > 4)
            QVERIFY(enciphered != plain);
        QCOMPARE(NtdCipher::decipher(enciphered), plain);
    }

    // The first bytes follow the rule with the program's own values.
    void cipherFollowsItsRule()
    {
        // Each output byte is the input byte XORed with the key's high byte. The next key comes
        // from the previous plain byte and the key's low byte, so "AB" traces two steps.
        const QByteArray e = NtdCipher::encipher(QByteArray("AB"));
        const quint16 k0 = NtdCipher::kStartKey;
        QCOMPARE(quint8(e[0]), quint8('A' ^ (k0 >> 8)));
        // Next key: ('A' + (k0 & 0xFF)) mod 256, that is (65 + low byte) mod 256, times
        // kMultiplier plus kAddend, cut to 16 bits by the quint16 cast.
        const quint16 k1 = quint16((('A' + (k0 & 0xFF)) % 256) * NtdCipher::kMultiplier + NtdCipher::kAddend);
        QCOMPARE(quint8(e[1]), quint8('B' ^ (k1 >> 8)));
    }

    void ntdRoundTripInMemory()
    {
        TTrParser p;
        // The second argument of loadBytes says whether the bytes are in .ntd form; false reads
        // them as plain XML.
        QVERIFY(p.loadBytes(sampleXml(), false));
        QTemporaryDir dir;
        const QString ntd = dir.filePath("Quorvel.NTD");
        // Saved under an .NTD name and read back with load, which must return every string, the
        // property value and all three languages, the hidden "de" included.
        QVERIFY(p.save(ntd));
        TTrParser back;
        QVERIFY2(back.load(ntd), qPrintable(back.lastError()));
        QCOMPARE(back.ResStrings.size(), p.ResStrings.size());
        QCOMPARE(back.Properties.at(0).value(1), QStringLiteral("Button"));
        QCOMPARE(back.Languages.size(), 3);
        // Nothing was unpacked into the folder.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"Quorvel.NTD"});
    }

    void refusedFiles_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("ntd");
        QTest::addColumn<QString>("message");
        // refusedFiles compares these as prefixes, so lastError may carry detail after the fixed
        // text.
        const QString foreign = TTrParser::notOurFileText();
        QTest::newRow("other root") << sampleXml("Translations") << false << foreign;
        QTest::newRow("other version") << sampleXml("Qlxranslator", "0.0.2") << false << TTrParser::versionText();
        // A root without Version is reported like a wrong version, not like a foreign file.
        QTest::newRow("no version") << QByteArray("<Qlxranslator/>") << false << TTrParser::versionText();
        QTest::newRow("not XML") << QByteArray("hello") << false << foreign;
        // The first 200 bytes stop before the closing root tag.
        QTest::newRow("truncated XML") << sampleXml().left(200) << false << foreign;
        QTest::newRow("plain XML as .ntd") << sampleXml() << true << foreign;
        // A valid .ntd is the XML packed as a zip entry named "xml" and then enciphered; the rows
        // below damage that form.
        const QByteArray ntd = NtdCipher::encipher(ZipEntry::write("xml", sampleXml()));
        QTest::newRow("truncated .ntd") << ntd.left(ntd.size() / 2) << true << foreign;
        QByteArray flipped = ntd;
        flipped[40] = char(flipped[40] ^ 0x55);
        QTest::newRow("damaged .ntd") << flipped << true << foreign;
        QTest::newRow("empty .ntd") << QByteArray() << true << foreign;
    }
    void refusedFiles()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, ntd);
        QFETCH(QString, message);
        TTrParser p;
        QVERIFY(!p.loadBytes(bytes, ntd));
        QVERIFY2(p.lastError().startsWith(message), qPrintable(p.lastError()));
        QCOMPARE(p.ResStrings.size(), 0); // nothing half-read is kept
    }

    // A value for a language far beyond the list grows nothing.
    void valueIdsBoundedByTheLanguages()
    {
        TTrParser p;
        QVERIFY(p.loadBytes(sampleXml(), false));
        const TTrResString& far = p.ResStrings.at(5);
        // Values holds one slot for each language ID from 0 to 5. The value for ID 99999999 does
        // not grow it to that size.
        QCOMPARE(far.Values.size(), 6);
        QCOMPARE(far.value(5), QStringLiteral("weit"));
    }

    // Run-time texts: current language, then the default language, then the
    // next entry of the same number; not-translatable entries never answer.
    void resourceTextLookup_data()
    {
        QTest::addColumn<int>("language");
        QTest::addColumn<int>("defaultLanguage");
        QTest::addColumn<uint>("id");
        QTest::addColumn<QString>("text"); // "-": the built-in text
        QTest::newRow("current") << 1 << 0 << 64446u << "No rights";
        QTest::newRow("Bulgarian") << 0 << 0 << 64446u << "Нямате права";
        // Language 5 has no value for 64446, so the default language 1 answers.
        QTest::newRow("default when current empty") << 5 << 1 << 64446u << "No rights";
        // 7003 has only a language-0 value. It answers for language 1 because 0 is the default
        // language here.
        QTest::newRow("language 0 only by default") << 1 << 0 << 7003u << "Само";
        // 7001 is marked Translatable="False", so its value is passed over and the built-in text
        // is used.
        QTest::newRow("not translatable") << 1 << 0 << 7001u << "-";
        // The first 7002 entry has no values, so the lookup goes on to the next entry with that
        // Context.
        QTest::newRow("first of two empty") << 1 << 0 << 7002u << "From the second";
        QTest::newRow("unknown number") << 1 << 0 << 7999u << "-";
    }
    void resourceTextLookup()
    {
        QFETCH(int, language);
        QFETCH(int, defaultLanguage);
        QFETCH(uint, id);
        QFETCH(QString, text);
        QTemporaryDir dir;
        QFile f(dir.filePath("Quorvel.xml"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(sampleXml());
        f.close();
        TQlxranslator t;
        QVERIFY(t.setFileName(f.fileName()));
        t.setDefaultLanguage(defaultLanguage);
        t.setLanguage(language);
        QCOMPARE(t.language(), language);
        // ResStr is a free function. The test expects it to answer from t once setLanguage has
        // run, and to give ResStrings::builtIn for the "-" rows.
        QCOMPARE(ResStr(id), text == "-" ? ResStrings::builtIn(id) : text);
    }

    // Window texts: current language, default language, language 0, empty.
    void windowValueFallback_data()
    {
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("shown");
        QTest::newRow("current") << QStringList{"Бутон", "Button"} << 1 << "Button";
        QTest::newRow("missing: language 0") << QStringList{"Бутон"} << 1 << "Бутон";
        QTest::newRow("no value at all: empty") << QStringList{} << 1 << "";
    }
    void windowValueFallback()
    {
        QFETCH(QStringList, values);
        QFETCH(int, language);
        QFETCH(QString, shown);
        TTrParser p;
        // Only languages 0 and 1 exist: value 1 belongs to the current language and value 0 is the
        // last fallback.
        p.Languages = {TTrLanguage{0, "bg", "bg", true}, TTrLanguage{1, "en", "en", true}};
        TTrProperty prop;
        prop.Unit = "QPushButton";
        // The test expects this Unit and Literal pair to match b below, whose object name is never
        // set.
        prop.Literal = ".Caption";
        for (int i = 0; i < values.size(); ++i)
            prop.setValue(i, values[i]);
        p.Properties.append(prop);
        QTemporaryDir dir;
        QVERIFY(p.save(dir.filePath("t.xml")));
        TQlxranslator t;
        QVERIFY(t.setFileName(dir.filePath("t.xml")));
        t.setLanguage(language);
        // The built-in caption must be replaced even by an empty value, as the last row expects.
        QPushButton b(QStringLiteral("built in"));
        t.translateComponent(&b);
        QCOMPARE(b.text(), shown);
    }

    void propertyPaths_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("known");
        QTest::newRow("Caption") << "Caption" << true;
        QTest::newRow("Hint") << "Hint" << true;
        QTest::newRow("Font.Charset") << "Font.Charset" << true;
        QTest::newRow("unknown path") << "Color" << false;
        // QPushButton has no columns, and ApplyTranslatedProperty is expected to report this path
        // as unknown.
        QTest::newRow("column out of range") << "Columns[7].Caption" << false;
    }
    void propertyPaths()
    {
        QFETCH(QString, path);
        QFETCH(bool, known);
        QPushButton b;
        QCOMPARE(ApplyTranslatedProperty(&b, path, "x"), known);
    }
};

QTEST_MAIN(tst_TrParser)
#include "tst_TrParser.moc"
