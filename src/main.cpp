#include "app/DM.h"
#include "app/Globals.h"
#include "app/ProgramBody.h"
#include "platform/gui/GuiSeams.h"
#include "ui/main/StartWindow.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorvel"));
    VerboseLog = ParseVerboseSwitch(QApplication::arguments());
    InstallGuiSeams();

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
            TStartWindow w;
            w.show();
            rc = QApplication::exec();
        }
        dm.DataModuleDestroy();
        DM = nullptr;
    }
    return rc;
}
