// A reseller's branding bundle: what it gives (names, logo, icon, languages),
// the languages it refuses, the clamps of odd values, an unreadable bundle,
// and the windows that show it (main caption, about box). Bundles are built
// with the project's own tool from folders the test writes.
#include "app/DM.h"
#include "app/Globals.h"
#include "i18n/OtherVendor.h"
#include "i18n/Qlxranslator.h"
#include "ui/about/AboutBox.h"
#include "ui/main/frmMain.h"
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {
// Writes a bundle folder from strings (and the demo's pictures) and builds
// RUdozididid.rcc into programFolder with tools/make-branding.sh.
bool makeBundle(const QString& programFolder, const QByteArray& strings, bool pictures = true)
{
    // The source folder is a temporary directory removed when makeBundle returns, which is after
    // the tool has finished.
    QTemporaryDir src;
    QFile f(src.filePath(QStringLiteral("strings.txt")));
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(strings);
    f.close();
    // Without pictures the bundle has no logo; languageFlagsAndClamps relies on this when it
    // expects a null logo.
    if (pictures) {
        QFile::copy(QStringLiteral(QUORVEL_SOURCE_DIR "/branding/demo/logo.jpg"), src.filePath(QStringLiteral("logo.jpg")));
        QFile::copy(QStringLiteral(QUORVEL_SOURCE_DIR "/branding/demo/icon.png"), src.filePath(QStringLiteral("icon.png")));
    }
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The script gets the rcc path through the RCC environment variable.
    env.insert(QStringLiteral("RCC"), QStringLiteral(QUORVEL_RCC));
    p.setProcessEnvironment(env);
    // The bundle is written into programFolder under BundleFileName, the same folder the tests
    // then give to TOtherVendor.
    p.start(QStringLiteral("bash"), {QStringLiteral(QUORVEL_SOURCE_DIR "/tools/make-branding.sh"), src.path(),
                                     QDir(programFolder).filePath(TOtherVendor::BundleFileName())});
    // Returns false on a failed start, a run longer than 60 s, or a nonzero exit code.
    return p.waitForFinished(60000) && p.exitCode() == 0;
}

QByteArray demoStrings()
{
    QFile f(QStringLiteral(QUORVEL_SOURCE_DIR "/branding/demo/strings.txt"));
    // An unreadable demo file gives an empty array, and the bundle is then built from no strings.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

// The translator lives for the whole run. Each test gets a fresh folder and TDM. cleanup clears
// the global vendor because every test's TOtherVendor is a local that dies when the test returns.
class tst_Branding : public QObject {
    Q_OBJECT
    TQlxranslator m_translator;
    // The program folder where makeBundle writes the bundle and TOtherVendor reads it.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TDM> m_dm;

private slots:
    // The packed language file is loaded once; init resets the language choices before each test.
    void initTestCase() { QVERIFY(m_translator.setFileName(QStringLiteral(QUORVEL_LANG_PACKED))); }
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_dm = std::make_unique<TDM>(m_dir->path());
        DM = m_dm.get();
        m_dm->AppVersion = QStringLiteral("2.5.0.7");
        // The callback is cleared so none is left set from an earlier test.
        m_translator.beforeLanguageChange = {};
        m_translator.setDefaultLanguage(0);
        m_translator.setLanguage(0);
    }
    void cleanup()
    {
        SetOtherVendor(nullptr);
        DM = nullptr;
        m_dm.reset();
    }

    // With no bundle in the folder, the vendor names stay off, the name passed to the constructor
    // is used, and every language is offered.
    void withoutBundleTheProductsOwn()
    {
        TOtherVendor v(&m_translator, false, QStringLiteral("Varnholt"), QString(), m_dir->path());
        SetOtherVendor(&v);
        QVERIFY(!v.boolUseOtherVendorNames);
        QCOMPARE(v.strOtherVendorSoftwareName, QStringLiteral("Varnholt"));
        QCOMPARE(v.AvailableLanguages, m_translator.languagesCount());
        QCOMPARE(ChoosableLanguages().size(), m_translator.languagesCount());
        // Without a bundle, the caption adds " Control, client ver. " and the version to the given
        // name.
        QCOMPARE(TfrmMain::ProductCaption(&v, QStringLiteral("2.5.0.7")),
                 QStringLiteral("Varnholt Control, client ver. 2.5.0.7"));
    }

    void demoBundle()
    {
        QVERIFY(makeBundle(m_dir->path(), demoStrings()));
        TOtherVendor v(&m_translator, false, QStringLiteral("Varnholt"), QString(), m_dir->path());
        SetOtherVendor(&v);
        QVERIFY(v.boolUseOtherVendorNames);
        QCOMPARE(v.strOtherVendorSoftwareName, QStringLiteral("Demo Partner Access"));
        QCOMPARE(v.strOtherVendorSiteURL, QStringLiteral("www.partner.example"));
        QCOMPARE(v.strOtherVendorEMail, QStringLiteral("office@partner.example"));
        QCOMPARE(v.strPoweredBy, QStringLiteral("Powered by Varnholt"));
        QCOMPARE(v.jpgOtherVendorLOGO.size(), QSize(320, 120));
        QVERIFY(!v.icoOtherVendor.isNull());
        // Greek (3) is not offered: not in the choices, and a switch to it is refused.
        QVERIFY(!v.languageOffered(3));
        // One language fewer is offered than the translator has.
        QCOMPARE(v.AvailableLanguages, m_translator.languagesCount() - 1);
        for (const auto& [id, name] : ChoosableLanguages())
            QVERIFY(id != 3);
        // A switch to language 3 is refused and leaves language 0. Language 5 is offered and is
        // accepted.
        ChooseLanguage(3);
        QCOMPARE(m_translator.language(), 0);
        ChooseLanguage(5);
        QCOMPARE(m_translator.language(), 5);
        // With a bundle, the caption is only the bundle's name, " ver. " and the version.
        QCOMPARE(TfrmMain::ProductCaption(&v, QStringLiteral("2.5.0.7")),
                 QStringLiteral("Demo Partner Access ver. 2.5.0.7"));

        // The about box shows the bundle's product name and site, and the version set in init.
        TAboutBox about;
        about.show();
        QCOMPARE(about.findChild<QLabel*>(QStringLiteral("lblProduct"))->text(), QStringLiteral("Demo Partner Access"));
        QCOMPARE(about.findChild<QLabel*>(QStringLiteral("lblSite"))->text(), QStringLiteral("www.partner.example"));
        QCOMPARE(about.findChild<QLabel*>(QStringLiteral("lblVersion"))->text(), QStringLiteral("2.5.0.7"));
        QVERIFY(!about.findChild<QLabel*>(QStringLiteral("imgLogo"))->pixmap().isNull());
    }

    void languageFlagsAndClamps_data()
    {
        // Each row's strings are key=value lines. flags is the LanguageCount expected, and refused
        // lists the languages that must not be offered.
        QTest::addColumn<QByteArray>("strings");
        QTest::addColumn<QList<int>>("refused");
        QTest::addColumn<int>("defaultLanguage"); // the translator's, from 0
        QTest::addColumn<int>("flags");
        // Three flags, the second off: English is refused, Bulgarian stays the default.
        QTest::newRow("english off") << QByteArray("1=A\n68=3\n69=1\n70=1\n71=1\n72=0\n73=1\n") << QList<int>{1} << 0 << 3;
        // More flags than there are languages are read up to 20.
        QTest::newRow("25 flags") << QByteArray("1=A\n68=25\n70=2\n") << QList<int>{} << 1 << 20;
        // A default that is not offered becomes the first offered one.
        QTest::newRow("default not offered") << QByteArray("1=A\n68=3\n70=1\n71=0\n72=1\n73=1\n") << QList<int>{0} << 1 << 3;
        // With a default of 99, the translator's default falls back to 0.
        QTest::newRow("default out of range") << QByteArray("1=A\n68=2\n70=99\n") << QList<int>{} << 0 << 2;
        // Missing numbers read as the defaults (three flags, all offered).
        QTest::newRow("no numbers") << QByteArray("1=A\n68=x\n") << QList<int>{} << 0 << 3;
    }
    void languageFlagsAndClamps()
    {
        QFETCH(QByteArray, strings);
        QFETCH(QList<int>, refused);
        QFETCH(int, defaultLanguage);
        QFETCH(int, flags);
        // Built without pictures, so the logo is expected to be null.
        QVERIFY(makeBundle(m_dir->path(), strings, false));
        TOtherVendor v(&m_translator, false, QStringLiteral("Varnholt"), QString(), m_dir->path());
        SetOtherVendor(&v);
        QCOMPARE(v.LanguageCount, flags);
        QCOMPARE(m_translator.defaultLanguage(), defaultLanguage);
        for (int l = 0; l < m_translator.languagesCount(); ++l)
            QCOMPARE(v.languageOffered(l), !refused.contains(l));
        // AvailableLanguages is the translator's language count minus the refused ones.
        QCOMPARE(v.AvailableLanguages, m_translator.languagesCount() - int(refused.size()));
        QVERIFY(v.jpgOtherVendorLOGO.isNull());
    }

    void unreadableBundleTurnsNamesOnEmpty()
    {
        QFile f(QDir(m_dir->path()).filePath(TOtherVendor::BundleFileName()));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not a resource file");
        f.close();
        TOtherVendor v(&m_translator, false, QStringLiteral("Varnholt"), QString(), m_dir->path());
        // A file that is not a resource file still turns the vendor names on, but they are empty.
        // The language count falls back to 3, with the first three languages all offered.
        QVERIFY(v.boolUseOtherVendorNames);
        QVERIFY(v.strOtherVendorSoftwareName.isEmpty());
        QCOMPARE(v.LanguageCount, 3);
        QVERIFY(v.languageOffered(0) && v.languageOffered(1) && v.languageOffered(2));
    }

    void partnerSpecials()
    {
        // The site and company are set to the two special values the class declares.
        QVERIFY(makeBundle(m_dir->path(),
                           "1=Partner HR\n2=" + TOtherVendor::NoVersionPartnerSite.toUtf8() + "\n3=" +
                               TOtherVendor::RestrictedPartnerCompany.toUtf8() + "\n"));
        TOtherVendor v(&m_translator, false, QStringLiteral("Varnholt"), QString(), m_dir->path());
        SetOtherVendor(&v);
        QVERIFY(v.hidesVersion());
        QVERIFY(v.restrictedCompany());
        QCOMPARE(TfrmMain::ProductCaption(&v, QStringLiteral("2.5.0.7")), QStringLiteral("Partner HR"));
        TAboutBox about;
        about.show();
        QCOMPARE(about.findChild<QLabel*>(QStringLiteral("lblVersion"))->text(), QStringLiteral("1.0.0.0"));
        QCOMPARE(about.findChild<QLabel*>(QStringLiteral("lblProduct"))->text(), ResStr(Rs::AboutProductAlt));
    }

    void siteOpensOnlyAsWebAddress_data()
    {
        QTest::addColumn<QString>("site");
        QTest::addColumn<QString>("url"); // empty: never opened
        QTest::newRow("bare") << "www.partner.example" << "http://www.partner.example";
        QTest::newRow("https") << "https://partner.example/x" << "https://partner.example/x";
        QTest::newRow("file") << "file:///etc/passwd" << "";
        QTest::newRow("script") << "javascript:alert(1)" << "";
        QTest::newRow("ftp") << "ftp://partner.example" << "";
        QTest::newRow("empty") << "" << "";
    }
    void siteOpensOnlyAsWebAddress()
    {
        QFETCH(QString, site);
        QFETCH(QString, url);
        const QUrl u = TOtherVendor::SiteUrl(site);
        // An invalid URL becomes an empty string, matching the rows whose url is empty.
        QCOMPARE(u.isValid() ? u.toString() : QString(), url);
    }
};

QTEST_MAIN(tst_Branding)
#include "tst_Branding.moc"
