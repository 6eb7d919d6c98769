/*
 * Reads the branding bundle into the process-wide TOtherVendor. The constructor starts from the
 * given name and site with every language offered, and calls readBundle only when the bundle file
 * exists in the folder. readBundle maps the file as a Qt resource under a fresh root and parses
 * strings.txt into a number-to-text table. From that table and the images it replaces the texts,
 * logo and icon, works out the language flags and the default language, and hooks the translator
 * so it refuses languages that are not offered. g_vendor is a plain pointer that SetOtherVendor
 * sets and that is not owned here.
 */
#include "i18n/OtherVendor.h"
#include "i18n/Qlxranslator.h"
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLoggingCategory>
#include <QResource>
#include <QUuid>

Q_LOGGING_CATEGORY(lcBranding, "quorvel.i18n.branding")

const QString TOtherVendor::NoVersionPartnerSite = QStringLiteral("hr.partner.example");
const QString TOtherVendor::RestrictedPartnerCompany = QStringLiteral("Restricted Partner Ltd.");
const QString TOtherVendor::AlternativeColoursName = QStringLiteral("Qlx Access");

namespace {
TOtherVendor* g_vendor = nullptr;

// "number=text" lines; later lines win. Lines without a number are skipped.
QHash<int, QString> parseStrings(const QByteArray& bytes)
{
    // Each line is split at its first "=", and a trailing "\r" is dropped so files with CRLF line
    // ends read the same. A line with no "=" or starting with "=" is skipped. Only the key is
    // trimmed, so " 3 =Acme" gives key 3 and value "Acme", and values are cut to 1024 characters.
    QHash<int, QString> out;
    const QString text = QString::fromUtf8(bytes);
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        bool ok = false;
        const int n = line.left(eq).trimmed().toInt(&ok);
        if (!ok)
            continue;
        QString value = line.mid(eq + 1);
        if (value.endsWith(QLatin1Char('\r')))
            value.chop(1);
        out.insert(n, value.left(1024));
    }
    return out;
}

// A missing id gives an empty text, whose toInt fails, so the fallback is returned. "68=abc" with
// fallback 3 also gives 3.
int number(const QHash<int, QString>& strings, int id, int fallback)
{
    bool ok = false;
    const int v = strings.value(id).trimmed().toInt(&ok);
    return ok ? v : fallback;
}
} // namespace

TOtherVendor* OtherVendor()
{
    return g_vendor;
}

void SetOtherVendor(TOtherVendor* vendor)
{
    g_vendor = vendor;
}

TOtherVendor::TOtherVendor(TQlxranslator* translator, bool setApplicationIcon, const QString& defaultName,
                           const QString& defaultSite, const QString& folder)
    : strOtherVendorSoftwareName(defaultName), strOtherVendorSiteURL(defaultSite)
{
    // Every flag starts true, so without a bundle languageOffered accepts every number from 0 to
    // 19.
    langsVendor.fill(true);
    AvailableLanguages = translator ? translator->languagesCount() : 1;
    const QString file = QDir(folder).filePath(BundleFileName());
    if (!QFileInfo::exists(file))
        return;
    readBundle(file, translator, setApplicationIcon);
}

void TOtherVendor::readBundle(const QString& file, TQlxranslator* translator, bool setApplicationIcon)
{
    // A root of our own, so nothing else in the program's resources is hidden
    // or replaced while the bundle is mapped.
    const QString root = QStringLiteral("/branding-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    // When mapping fails, read returns empty bytes for every name. The table is then empty, every
    // text becomes empty, and every number takes its fallback.
    const bool mapped = QResource::registerResource(file, root);
    const auto read = [&](const QString& name) -> QByteArray {
        if (!mapped)
            return {};
        QFile f(QLatin1Char(':') + root + QLatin1Char('/') + name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    if (!mapped)
        qCWarning(lcBranding).noquote() << "branding bundle cannot be read:" << file;
    const QHash<int, QString> strings = parseStrings(read(QStringLiteral("strings.txt")));
    // Each text replaces the default, also with an empty text.
    strOtherVendorSoftwareName = strings.value(1);
    strOtherVendorSiteURL = strings.value(2).trimmed();
    strOtherVendorCompanyName = strings.value(3);
    strOtherVendorAddress = strings.value(4);
    strOtherVendorPhone = strings.value(5);
    strOtherVendorEMail = strings.value(6);
    strPoweredBy = strings.value(99);
    if (mapped) {
        // A logo or icon is replaced only when its bytes decode as an image; otherwise the
        // previous value stays.
        QImage logo;
        if (logo.loadFromData(read(QStringLiteral("LOGO_BIG"))))
            jpgOtherVendorLOGO = logo;
        QImage icon;
        if (icon.loadFromData(read(QStringLiteral("LOGO_ICON"))))
            icoOtherVendor = QIcon(QPixmap::fromImage(icon));
    }
    // Example: "68=3", "71=1", "72=0", "73=1" with a six-language translator sets flag 1 false and
    // AvailableLanguages to 5. Flags 3 to 19 stay true.
    LanguageCount = std::clamp(number(strings, 68, 3), 0, MaxLanguages);
    langVendorActive = number(strings, 69, 1);
    langVendorDefault = number(strings, 70, 1);
    for (int i = 0; i < LanguageCount; ++i) {
        langsVendor[size_t(i)] = number(strings, 71 + i, 1) > 0;
        if (!langsVendor[size_t(i)])
            --AvailableLanguages;
    }
    // The decrements can take the count below zero when the translator has fewer languages than
    // flags turned off.
    AvailableLanguages = std::max(AvailableLanguages, 0);
    // A default language that is not offered (or out of range) becomes the
    // first offered one.
    const int known = translator && translator->loaded() ? translator->languagesCount() : MaxLanguages;
    const int wanted = langVendorDefault - 1;
    // langVendorDefault counts from 1, so wanted is an index. Example: with "70=2" and flag 1
    // false, the scan picks index 0 and the default becomes 1. When no flag is true, the default
    // stays 1.
    if (wanted < 0 || wanted >= std::min(known, int(MaxLanguages)) || !langsVendor[size_t(wanted)]) {
        langVendorDefault = 1;
        for (int i = 0; i < MaxLanguages; ++i) {
            if (langsVendor[size_t(i)]) {
                langVendorDefault = i + 1;
                break;
            }
        }
    }
    if (translator) {
        translator->setDefaultLanguage(langVendorDefault - 1);
        // The flags are captured by copy, and the earlier hook is kept and consulted only after
        // the flag check passes. Numbers outside 0 to 19 are left to the earlier hook alone.
        const TActiveLangArray offered = langsVendor;
        auto before = translator->beforeLanguageChange;
        translator->beforeLanguageChange = [offered, before](int language) {
            if (language >= 0 && language < MaxLanguages && !offered[size_t(language)])
                return false;
            return !before || before(language);
        };
        // Windows translated before the bundle was read get their texts again in the new default
        // language.
        if (translator->loaded())
            translator->forceTranslate();
    }
    // setWindowIcon is called only in a process whose application object is a QApplication.
    if (!icoOtherVendor.isNull() && setApplicationIcon && qobject_cast<QApplication*>(QCoreApplication::instance()))
        QApplication::setWindowIcon(icoOtherVendor);
    boolUseOtherVendorNames = true;
    // The bundle is released at the end; the texts and images read from it stay in this object.
    if (mapped)
        QResource::unregisterResource(file, root);
}

// A number beyond the flag array can be chosen only when no bundle took effect.
bool TOtherVendor::languageOffered(int language) const
{
    if (language < 0)
        return false;
    if (language >= MaxLanguages)
        return !boolUseOtherVendorNames;
    return langsVendor[size_t(language)];
}

QUrl TOtherVendor::SiteUrl(const QString& site)
{
    const QString s = site.trimmed();
    if (s.isEmpty())
        return {};
    const QUrl url(s.contains(QLatin1String("://")) ? s : QStringLiteral("http://") + s, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) ||
        url.host().isEmpty())
        return {};
    return url;
}
