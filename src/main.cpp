#include "app/DM.h"
#include "app/Globals.h"
#include "app/ProgramBody.h"
#include "ui/login/frmLogIn.h"
#include "app/Helpers.h"
#include "i18n/OtherVendor.h"
#include "i18n/Qlxranslator.h"
#include "link/Dispatch.h"
#include "platform/ResStrings.h"
#include "ui/common/GuiSeams.h"
#include "ui/Gallery.h"
#include "ui/main/frmMain.h"

#include <QApplication>
#include <QIcon>
#include <memory>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorvel"));
    QApplication::setDesktopFileName(QStringLiteral("quorvel"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/quorvel/quorvel.png")));
    Options().VerboseLog = ParseVerboseSwitch(QApplication::arguments());
    InstallGuiSeams();
    // The readers that build records from answers and pushed frames.
    RegisterRecordReaders();

    // The program folder holds the configuration, language files and working
    // folders; QUORVEL_HOME moves it (for example to a folder the user can write).
    QString folder = qEnvironmentVariable("QUORVEL_HOME");
    if (folder.isEmpty())
        folder = QCoreApplication::applicationDirPath();

    int rc = 0;
    {
        TDM dm(folder);
        DM = &dm;
        TQlxranslator translator;
        // The data module, then the language file: a file that cannot be read
        // ends the program with its message.
        bool started = dm.DataModuleCreate();
        if (started && !StartTranslation(translator, dm)) {
            ShowMessageBox(ResStr(Rs::CaptionError), translator.lastError(), MessageBox::Kind::Error);
            started = false;
            rc = 2;
        }
        // The branding (a reseller's bundle in the program folder), when there is one.
        std::unique_ptr<TOtherVendor> vendor;
        if (started) {
            vendor = std::make_unique<TOtherVendor>(&translator, true, ResStr(Rs::ReportProductName),
                                                    QString(), dm.LPath);
            SetOtherVendor(vendor.get());
            if (!vendor->languageOffered(dm.language()))
                ChooseLanguage(vendor->langVendorDefault - 1);
        }
        // --gallery FOLDER: photograph every window instead of the operator's session.
        const QStringList args = QApplication::arguments();
        const qsizetype galleryAt = args.indexOf(QStringLiteral("--gallery"));
        if (galleryAt > 0 && galleryAt + 1 < args.size()) {
            rc = started ? RunGallery(args.at(galleryAt + 1),
                                      qEnvironmentVariable("QUORVEL_GALLERY_USER", QStringLiteral("admin")),
                                      qEnvironmentVariable("QUORVEL_GALLERY_PASSWORD"),
                                      qEnvironmentVariableIntValue("QUORVEL_GALLERY_LANGUAGE"))
                         : 2;
        } else if (started) {
            {
                TfrmLogIn login;
                login.selectLanguage(dm.language());
                dm.StartupOk = login.exec() == QDialog::Accepted;
            }
            if (dm.StartupOk) {
                dm.ArmUpdateTimer();
                TfrmMain w;
                w.show();
                rc = QApplication::exec();
            } else {
                CloseProgressNotice();
            }
        }
        SetOtherVendor(nullptr);
        vendor.reset();
        dm.DataModuleDestroy();
        DM = nullptr;
    }
    return rc;
}
