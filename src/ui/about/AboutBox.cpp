/*
 * Fills the about dialog each time it is shown: the version, the maker line, and either the
 * built-in maker contact lines or those of the vendor that OtherVendor() returns. Empty lines are
 * then hidden and the dialog shrinks to fit. The site label works as a link: an event filter opens
 * its text in the shell when it reads as a web address.
 */
#include "ui/about/AboutBox.h"
#include "app/DM.h"
#include "app/Globals.h"
#include "i18n/OtherVendor.h"
#include "platform/ResStrings.h"
#include "platform/Shell.h"
#include "ui_AboutBox.h"
#include <QMouseEvent>

namespace {
// The maker's own contact lines (not translated: names and addresses).
const char* const kMakerCompany = "Varnholt";
const char* const kMakerEMail = "support@varnholt.example";
const char* const kMakerSite = "varnholt.example";
} // namespace

TAboutBox::TAboutBox(QWidget* parent) : TWindowBase<QDialog>(parent), ui(std::make_unique<Ui::TAboutBox>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("AboutBox"));
    // Lets eventFilter catch clicks on the site label, which has no click signal of its own.
    ui->lblSite->installEventFilter(this);
    ui->lblSite->setCursor(Qt::PointingHandCursor);
    connect(ui->btnOK, &QPushButton::clicked, this, &QDialog::accept);
    ui->btnOK->setDefault(true);
}

TAboutBox::~TAboutBox() = default;

void TAboutBox::showEvent(QShowEvent* e)
{
    // Texts are set on every show, not in the constructor, so the vendor in effect when the dialog
    // opens is the one used.
    showTexts(OtherVendor());
    TWindowBase<QDialog>::showEvent(e);
}

void TAboutBox::showTexts(const TOtherVendor* vendor)
{
    // When the vendor hides the version, lblVersion keeps the text the form gave it.
    const bool hidesVersion = vendor && vendor->hidesVersion();
    if (!hidesVersion)
        ui->lblVersion->setText(DM ? DM->AppVersion : QStringLiteral("-"));
    ui->lblMaker->setText(ResStr(Rs::AboutMakerLine));
    if (!vendor || !vendor->boolUseOtherVendorNames) {
        ui->lblProduct->setText(QStringLiteral("Varnholt"));
        ui->lblCompany->setText(QString::fromUtf8(kMakerCompany));
        ui->lblAddress->setText(ResStr(Rs::AboutMakerAddress));
        ui->lblPhone->clear();
        ui->lblEMail->setText(QString::fromUtf8(kMakerEMail));
        ui->lblSite->setText(QString::fromUtf8(kMakerSite));
        ui->grpContact->setVisible(true);
    } else {
        ui->lblProduct->setText(hidesVersion ? ResStr(Rs::AboutProductAlt) : vendor->strOtherVendorSoftwareName);
        ui->lblCompany->setText(vendor->strOtherVendorCompanyName);
        ui->lblAddress->setText(vendor->strOtherVendorAddress);
        ui->lblPhone->setText(vendor->strOtherVendorPhone);
        ui->lblEMail->setText(vendor->strOtherVendorEMail);
        ui->lblSite->setText(vendor->strOtherVendorSiteURL);
        // The company name does not count here: the contact group shows only if another vendor
        // field has text.
        ui->grpContact->setVisible(!vendor->strOtherVendorSoftwareName.isEmpty() ||
                                   !vendor->strOtherVendorAddress.isEmpty() ||
                                   !vendor->strOtherVendorPhone.isEmpty() ||
                                   !vendor->strOtherVendorEMail.isEmpty() ||
                                   !vendor->strOtherVendorSiteURL.isEmpty());
        if (!vendor->jpgOtherVendorLOGO.isNull()) {
            // The logo fits within 160x120 logical pixels. At ratio 2 it is scaled to fit 320x240
            // device pixels, then tagged with ratio 2 so it is drawn at 160x120.
            const qreal ratio = devicePixelRatioF();
            QPixmap logo = QPixmap::fromImage(
                vendor->jpgOtherVendorLOGO.scaled(QSize(160, 120) * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation));
            logo.setDevicePixelRatio(ratio);
            ui->imgLogo->setPixmap(logo);
        }
    }
    // Empty lines take no room.
    for (QLabel* l : {ui->lblCompany, ui->lblAddress, ui->lblPhone, ui->lblEMail, ui->lblSite})
        l->setVisible(!l->text().isEmpty());
    ui->imgLogo->setVisible(ui->imgLogo->pixmap().isNull() == false);
    // Runs after empty labels are hidden, so the dialog shrinks to the lines that remain.
    adjustSize();
}

bool TAboutBox::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == ui->lblSite && e->type() == QEvent::MouseButtonRelease) {
        // Only a web address opens (http or https).
        const QUrl url = TOtherVendor::SiteUrl(ui->lblSite->text());
        if (url.isValid())
            Shell::instance().open(url.toString());
        // Every release on the label is consumed, even when the text is no valid address.
        return true;
    }
    return TWindowBase<QDialog>::eventFilter(watched, e);
}
