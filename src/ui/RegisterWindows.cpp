#include "ui/RegisterWindows.h"
#include "ui/about/AboutBox.h"

#include "ui/admin/frmSoftwareUserAddEdit.h"
#include "ui/admin/frmSoftwareUsers.h"
#include "ui/admin/frmDBBackUp.h"
#include "ui/admin/frmDBRestore_SelectFile.h"
#include "ui/admin/frmEMailList.h"
#include "ui/controllers/frmAccessTemplateList.h"
#include "ui/controllers/frmControllerAddEdit.h"
#include "ui/controllers/frmOpenRemote.h"
#include "ui/controllers/frmScheduleEnabledOutput.h"
#include "ui/controllers/frmTimeZone.h"
#include "ui/controllers/frmWorkstations.h"
#include "ui/controllers/frmZones.h"
#include "ui/login/frmChangePass.h"
#include "ui/main/MainCommands.h"
#include "ui/main/frmMain.h"
#include "ui/reports/frmQueryChronological.h"
#include "ui/reports/frmCardTracking.h"
#include "ui/reports/frmCardUseTimes.h"
#include "ui/reports/frmInvalidAccess.h"
#include "ui/reports/frmQueryLogs.h"
#include "ui/reports/frmQueryUserAccess.h"
#include "ui/reports/frmInputCount.h"
#include "ui/reports/frmReportRemoteRelayOpen.h"
#include "ui/reports/frmReportTemperature.h"
#include "ui/reports/frmReportZones.h"
#include "ui/users/frmUsers.h"
#include "ui/users/frmDepartments.h"
#include "ui/users/frmGroupRights.h"
#include "ui/users/frmJobPositions.h"
#include "ui/worktime/frmFORM_19_76.h"
#include "ui/worktime/frmHoliday.h"
#include "ui/worktime/frmWorkTimeAccessPoint.h"
#include "ui/worktime/frmQueryhourEntrance.h"
#include "ui/worktime/frmUserHereOrNot.h"
#include "ui/worktime/frmScheduleUser.h"
#include "ui/worktime/fmrMonthSchedule.h"
#include "ui/worktime/frmUserWorktimeStats.h"
#include "ui/worktime/frmSchedule.h"
#include "ui/worktime/frmWorkTime.h"
#include "ui/worktime/frmVirtualDayOver.h"
#include "ui/video/frmSnapShotViewer.h"
#include "ui/video/frmVideoVerificationSettings.h"
#include "ui/update/frmUpdateOnline.h"
#include "app/DM.h"

#include <QApplication>
#include <QTimer>

// The main window, owner of the update windows the announcement and the
// periodic timer open (nullptr when there is none).
static QWidget* updateOwner()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<TfrmMain*>(w))
            return w;
    return nullptr;
}

void RegisterWindows()
{
    // The data module's periodic update opens the window at the top-left corner.
    if (DM)
        DM->onUpdateTimer = [] { OpenUpdateOnline(updateOwner(), true); };
    // Once per run: a window offered in place of one of these (tests do so)
    // stays offered.
    static bool done = false;
    if (done)
        return;
    done = true;
    // Online update: the menu command, the announcement and its button.
    MainWindows::add(QStringLiteral("TfrmUpdateOnline"),
                     {[](QWidget* parent, const TOpenRequest&) -> QWidget* {
                          return TfrmUpdateOnline::instances() > 0 ? nullptr : new TfrmUpdateOnline(parent);
                      },
                      {}});
    // From the event loop, not from inside the handler of the answer that announced it.
    TfrmMain::OpenUpdateWindow = [] {
        QTimer::singleShot(0, qApp, [] { OpenUpdateOnline(updateOwner(), false); });
    };
    MainWindows::add(QStringLiteral("TAboutBox"),
                     {[](QWidget* parent, const TOpenRequest&) -> QWidget* { return new TAboutBox(parent); }, {}});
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
    // Snapshots (a single non-modal window) and the camera of each controller trigger (modal).
    MainWindows::add(QStringLiteral("TfrmSnapShotViewer"),
                     {[](QWidget* parent, const TOpenRequest&) -> QWidget* { return new TfrmSnapShotViewer(parent); }, {}});
    MainWindows::add(QStringLiteral("TfrmVideoVerificationSettings"),
                     {[](QWidget* parent, const TOpenRequest&) -> QWidget* {
                          return new TfrmVideoVerificationSettings(parent);
                      },
                      {}});
    // Operators: adding one, or choosing one to edit ("edit") or to delete ("delete").
    MainWindows::add(QStringLiteral("TfrmSoftwareUserAddEdit"),
                     {[](QWidget* parent, const TOpenRequest&) -> QWidget* {
                          return new TfrmSoftwareUserAddEdit(parent, -1);
                      },
                      {}});
    MainWindows::add(QStringLiteral("TfrmSoftwareUsers"),
                     {[](QWidget* parent, const TOpenRequest& r) -> QWidget* {
                          return new TfrmSoftwareUsers(parent, r.variant == QLatin1String("edit"));
                      },
                      {}});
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
    // Adding a card holder (no variant) or editing the holder of the current row ("edit").
    MainWindows::add(QStringLiteral("TfrmUsers"),
                     {[](QWidget* parent, const TOpenRequest& r) -> QWidget* {
                          if (r.variant != QLatin1String("edit"))
                              return new TfrmUsers(parent, -1);
                          return r.currentUser > 0 ? new TfrmUsers(parent, r.currentUser) : nullptr;
                      },
                      {}});
    // Chronological ("0"), subscriptions ("1") and leave reasons ("2"). Opened
    // from the users list's pop-up menu, the chronological window selects the
    // first user selected in the list; so does a second opening that brings it forward.
    static const auto firstSelected = [](const TOpenRequest& r) -> qint64 {
        return r.selectedUsers.isEmpty() ? r.currentUser : qint64(r.selectedUsers.first());
    };
    MainWindows::add(QStringLiteral("TfrmQueryChronological"),
                     {[](QWidget* parent, const TOpenRequest& r) -> QWidget* {
                          auto* w = new TfrmQueryChronological(parent, r.variant.toInt());
                          if (w->ReportKind == 0 && r.fromUsersMenu && firstSelected(r) > 0)
                              w->selectUser(quint64(firstSelected(r)));
                          return w;
                      },
                      [](QWidget* window, const TOpenRequest& r) {
                          if (auto* w = qobject_cast<TfrmQueryChronological*>(window); w && firstSelected(r) > 0)
                              w->selectUser(quint64(firstSelected(r)));
                      }});
    // Leave reasons in real time follow the card events the main window logs.
    TfrmMain::OnCardEvent = [](const TUser&) { TfrmQueryChronological::CardEventLogged(); };
    // Passage counter, temperatures, zones and remote openings: modal report windows.
    MainWindows::add(QStringLiteral("TfrmQueryUserAccess"),
                     {[](QWidget* parent, const TOpenRequest&) -> QWidget* { return new TfrmQueryUserAccess(parent); },
                      {}});
    MainWindows::add(QStringLiteral("TfrmQueryLogs"),
                     {[](QWidget* parent, const TOpenRequest&) -> QWidget* { return new TfrmQueryLogs(parent); }, {}});
    // Opened from the users list's pop-up menu, card tracking follows the first selected user.
    MainWindows::add(QStringLiteral("TfrmCardTracking"),
                     {[](QWidget* parent, const TOpenRequest& r) -> QWidget* {
                          auto* w = new TfrmCardTracking(parent);
                          if (r.fromUsersMenu && firstSelected(r) > 0)
                              w->selectUser(quint64(firstSelected(r)));
                          return w;
                      },
                      [](QWidget* window, const TOpenRequest& r) {
                          if (auto* w = qobject_cast<TfrmCardTracking*>(window); w && firstSelected(r) > 0)
                              w->selectUser(quint64(firstSelected(r)));
                      }});
    MainWindows::add(QStringLiteral("TfrmInvalidAccess"),
                     {[](QWidget* parent, const TOpenRequest&) -> QWidget* { return new TfrmInvalidAccess(parent); },
                      {}});
    MainWindows::add(QStringLiteral("TfrmCardUseTimes"),
                     {[](QWidget* parent, const TOpenRequest&) -> QWidget* { return new TfrmCardUseTimes(parent); },
                      {}});
    MainWindows::add(QStringLiteral("TfrmInputCount"),
                     {[](QWidget* parent, const TOpenRequest&) -> QWidget* { return new TfrmInputCount(parent); }, {}});
    MainWindows::add(QStringLiteral("TfrmReportTemperature"),
                     {[](QWidget* parent, const TOpenRequest&) -> QWidget* { return new TfrmReportTemperature(parent); },
                      {}});
    MainWindows::add(QStringLiteral("TfrmReportZones"),
                     {[](QWidget* parent, const TOpenRequest&) -> QWidget* { return new TfrmReportZones(parent); }, {}});
    MainWindows::add(QStringLiteral("TfrmReportRemoteRelayOpen"),
                     {[](QWidget* parent, const TOpenRequest&) -> QWidget* { return new TfrmReportRemoteRelayOpen(parent); },
                      {}});
    MainWindows::add(QStringLiteral("TfrmZones"),
                     {[](QWidget* parent, const TOpenRequest&) -> QWidget* { return new TfrmZones(parent); }, {}});
    MainWindows::add(QStringLiteral("TfrmDepartments"),
                     {[](QWidget* parent, const TOpenRequest&) -> QWidget* { return new TfrmDepartments(parent); }, {}});
    MainWindows::add(QStringLiteral("TfrmJobPositions"),
                     {[](QWidget* parent, const TOpenRequest&) -> QWidget* { return new TfrmJobPositions(parent); }, {}});
    // E-mailed report schedules; a copy of the database and its restore.
    MainWindows::add(QStringLiteral("TfrmEMailList"),
                     {[](QWidget* parent, const TOpenRequest&) -> QWidget* { return new TfrmEMailList(parent); }, {}});
    MainWindows::add(QStringLiteral("TfrmDBBackUp"),
                     {[](QWidget* parent, const TOpenRequest&) -> QWidget* { return new TfrmDBBackUp(parent); }, {}});
    MainWindows::add(QStringLiteral("TfrmDBRestore_SelectFile"),
                     {[](QWidget* parent, const TOpenRequest&) -> QWidget* {
                          return new TfrmDBRestore_SelectFile(parent);
                      },
                      {}});
    MainWindows::add(QStringLiteral("TfrmGroupRights"),
                     {[](QWidget* parent, const TOpenRequest&) -> QWidget* { return new TfrmGroupRights(parent); }, {}});
    MainWindows::add(QStringLiteral("TfrmSchedule"),
                     {[](QWidget* parent, const TOpenRequest&) -> QWidget* { return new TfrmSchedule(parent); }, {}});
    MainWindows::add(QStringLiteral("TfrmHoliday"),
                     {[](QWidget* parent, const TOpenRequest&) -> QWidget* { return new TfrmHoliday(parent); }, {}});
    // Run from the users list's pop-up menu, the forms tick only the users marked there.
    MainWindows::add(QStringLiteral("TfrmFORM_19_76"),
                     {[](QWidget* parent, const TOpenRequest& r) -> QWidget* {
                          auto* w = new TfrmFORM_19_76(parent);
                          if (r.fromUsersMenu)
                              w->selectUsers(r.selectedUsers);
                          return w;
                      },
                      {}});
    MainWindows::add(QStringLiteral("TfrmWorkTimeAccessPoint"),
                     {[](QWidget* parent, const TOpenRequest&) -> QWidget* {
                          return new TfrmWorkTimeAccessPoint(parent);
                      },
                      {}});
    MainWindows::add(QStringLiteral("TfrmUserHereOrNot"),
                     {[](QWidget* parent, const TOpenRequest&) -> QWidget* { return new TfrmUserHereOrNot(parent); },
                      {}});
    MainWindows::add(QStringLiteral("TfrmQueryhourEntrance"),
                     {[](QWidget* parent, const TOpenRequest&) -> QWidget* { return new TfrmQueryhourEntrance(parent); },
                      {}});
    MainWindows::add(QStringLiteral("TfrmUserWorktimeStats"),
                     {[](QWidget* parent, const TOpenRequest&) -> QWidget* { return new TfrmUserWorktimeStats(parent); },
                      {}});
    // The employee selected in the main list (none: -1).
    MainWindows::add(QStringLiteral("TfrmScheduleUser"),
                     {[](QWidget* parent, const TOpenRequest& r) -> QWidget* {
                          return new TfrmScheduleUser(parent, r.currentUser > 0 ? r.currentUser : -1);
                      },
                      {}});
    MainWindows::add(QStringLiteral("TfmrMain"),
                     {[](QWidget* parent, const TOpenRequest&) -> QWidget* { return new TfmrMain(parent); }, {}});
    // Run from the users list's pop-up menu, the work-time report ticks the
    // users selected there (everyone else unticked), also when already open.
    // Virtual starts and stops of shifts (a single non-modal window).
    MainWindows::add(QStringLiteral("TfrmVirtualDayOver"),
                     {[](QWidget* parent, const TOpenRequest&) -> QWidget* { return new TfrmVirtualDayOver(parent); }, {}});
    MainWindows::add(QStringLiteral("TfrmWorkTime"),
                     {[](QWidget* parent, const TOpenRequest& r) -> QWidget* {
                          auto* w = new TfrmWorkTime(parent);
                          if (r.fromUsersMenu)
                              w->selectUsers(r.selectedUsers);
                          return w;
                      },
                      [](QWidget* window, const TOpenRequest& r) {
                          if (auto* w = qobject_cast<TfrmWorkTime*>(window); w && r.fromUsersMenu)
                              w->selectUsers(r.selectedUsers);
                      }});
}
