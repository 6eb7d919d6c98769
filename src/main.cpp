#include "app/DM.h"
#include "app/Globals.h"
#include "app/ProgramBody.h"
#include "app/frmLogIn.h"
#include "app/Helpers.h"
#include "i18n/Qlxranslator.h"
#include "model/RecordReaders.h"
#include "platform/gui/GuiSeams.h"
#include "ui/main/frmMain.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorvel"));
    VerboseLog = ParseVerboseSwitch(QApplication::arguments());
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
        if (dm.DataModuleCreate()) {
            {
                TfrmLogIn login;
                login.selectLanguage(dm.Qlxranslator1->language());
                StartupOk = login.exec() == QDialog::Accepted;
            }
            if (StartupOk) {
                dm.ArmUpdateTimer();
                TfrmMain w;
                w.show();
                rc = QApplication::exec();
            } else {
                CloseProgressNotice();
            }
        }
        dm.DataModuleDestroy();
        DM = nullptr;
    }
    return rc;
}
