#include "ui/RegisterWindows.h"

#include "ui/controllers/frmAccessTemplateList.h"
#include "ui/controllers/frmControllerAddEdit.h"
#include "ui/controllers/frmOpenRemote.h"
#include "ui/controllers/frmScheduleEnabledOutput.h"
#include "ui/controllers/frmTimeZone.h"
#include "ui/controllers/frmWorkstations.h"
#include "ui/controllers/frmZones.h"
#include "ui/login/frmChangePass.h"
#include "ui/main/MainCommands.h"

void RegisterWindows()
{
    // Once per run: a window offered in place of one of these (tests do so)
    // stays offered.
    static bool done = false;
    if (done)
        return;
    done = true;
    MainWindows::add(QStringLiteral("TfrmChangePass"),
                     {[](QWidget* parent, const TOpenRequest&) -> QWidget* { return new TfrmChangePass(parent); }, {}});
    // Adding (no variant) or editing the selected controller ("edit").
    MainWindows::add(QStringLiteral("TfrmControllerAddEdit"),
                     {[](QWidget* parent, const TOpenRequest& r) -> QWidget* {
                          if (r.variant != QLatin1String("edit"))
                              return new TfrmControllerAddEdit(parent, -1);
                          return r.controller >= 0 ? new TfrmControllerAddEdit(parent, r.controller) : nullptr;
                      },
                      {}});
    MainWindows::add(QStringLiteral("TfrmScheduleEnabledOutput"),
                     {[](QWidget* parent, const TOpenRequest&) -> QWidget* {
                          return new TfrmScheduleEnabledOutput(parent);
                      },
                      {}});
    MainWindows::add(QStringLiteral("TfrmOpenRemote"),
                     {[](QWidget* parent, const TOpenRequest&) -> QWidget* { return new TfrmOpenRemote(parent); }, {}});
    MainWindows::add(QStringLiteral("TfrmWorkstations"),
                     {[](QWidget* parent, const TOpenRequest&) -> QWidget* { return new TfrmWorkstations(parent); }, {}});
    // The time zones of the controller selected in the main list, from zone 1.
    MainWindows::add(QStringLiteral("TfrmTimeZone"),
                     {[](QWidget* parent, const TOpenRequest& r) -> QWidget* {
                          return r.controller >= 0 ? new TfrmTimeZone(parent, r.controller, 1) : nullptr;
                      },
                      {}});
    MainWindows::add(QStringLiteral("TfrmAccessTemplateList"),
                     {[](QWidget* parent, const TOpenRequest&) -> QWidget* { return new TfrmAccessTemplateList(parent); },
                      {}});
    MainWindows::add(QStringLiteral("TfrmZones"),
                     {[](QWidget* parent, const TOpenRequest&) -> QWidget* { return new TfrmZones(parent); }, {}});
}
