#include "ui/RegisterWindows.h"

#include "ui/login/frmChangePass.h"
#include "ui/main/MainCommands.h"

void RegisterWindows()
{
    MainWindows::add(QStringLiteral("TfrmChangePass"),
                     {[](QWidget* parent, const TOpenRequest&) -> QWidget* { return new TfrmChangePass(parent); }, {}});
}
