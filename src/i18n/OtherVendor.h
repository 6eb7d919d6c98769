#pragma once
// The branding: a reseller sells the client under its own name by placing a
// branding bundle, "RUdozididid.rcc" (a Qt binary resource file), in the
// program folder. At start-up one TOtherVendor reads from it the product
// name, site address, company and contact lines, the logo, the icon and the
// languages offered, then releases the bundle. Every window that shows the
// product's name, logo or language choice asks this object. Without a bundle
// it carries the product's own defaults and boolUseOtherVendorNames is false.
//
// The bundle's content (tools/make-branding.sh builds one from a folder):
//   strings.txt  one "number=text" line per numbered text (UTF-8):
//                1 product name, 2 site address (without scheme), 3 company,
//                4 postal address, 5 phone, 6 e-mail, 99 powered-by line,
//                68 number of language flags, 69 active language,
//                70 default language (from 1), 71.. one flag per language
//                number 0, 1, ... (offered when above 0)
//   LOGO_BIG     the large logo (a JPEG file)
//   LOGO_ICON    the window and application icon (an icon or PNG file)
#include <QIcon>
#include <QImage>
#include <QString>
#include <QUrl>
#include <array>

class TQlxranslator;

class TOtherVendor {
public:
    static constexpr int MaxLanguages = 20;
    using TActiveLangArray = std::array<bool, MaxLanguages>;

    // Sites and companies that change what some windows show (see below).
    static const QString NoVersionPartnerSite;
    static const QString RestrictedPartnerCompany;
    // The product name that selects the alternative colour scheme.
    static const QString AlternativeColoursName;

    static QString BundleFileName() { return QStringLiteral("RUdozididid.rcc"); }

    // Reads the bundle in folder (with a trailing separator or not) when it
    // is there. translator (may be null) gets the bundle's default language
    // and refuses a switch to a language not offered; with setApplicationIcon
    // the bundle's icon becomes the application's.
    TOtherVendor(TQlxranslator* translator, bool setApplicationIcon, const QString& defaultName,
                 const QString& defaultSite, const QString& folder);

    QString strOtherVendorSoftwareName;
    QString strOtherVendorSiteURL;
    QString strOtherVendorCompanyName;
    QString strOtherVendorAddress;
    QString strOtherVendorPhone;
    QString strOtherVendorEMail;
    QString strPoweredBy;
    QImage jpgOtherVendorLOGO;
    QIcon icoOtherVendor;
    int langVendorActive = 1;
    int langVendorDefault = 1;
    TActiveLangArray langsVendor{};
    bool boolUseOtherVendorNames = false;
    int AvailableLanguages = 1;
    int LanguageCount = 0;

    // Whether the operator may choose this language number.
    bool languageOffered(int language) const;
    // The product name and site without the version (the site is the
    // partner's that hides versions).
    bool hidesVersion() const { return strOtherVendorSiteURL == NoVersionPartnerSite; }
    bool restrictedCompany() const { return strOtherVendorCompanyName == RestrictedPartnerCompany; }
    bool alternativeColours() const { return strOtherVendorSoftwareName == AlternativeColoursName; }
    // The site as a web address to open: only http or https ("http://" is put
    // in front of an address without a scheme); an empty URL otherwise.
    static QUrl SiteUrl(const QString& site);

private:
    void readBundle(const QString& file, TQlxranslator* translator, bool setApplicationIcon);
};

// The branding of the process (null before start-up and in tests without one).
TOtherVendor* OtherVendor();
void SetOtherVendor(TOtherVendor* vendor);
