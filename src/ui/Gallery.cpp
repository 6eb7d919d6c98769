#include "ui/Gallery.h"
#include "ui/about/AboutBox.h"

#include "app/DM.h"
#include "link/ClientThread.h"
#include "platform/Dialogs.h"
#include "model/Controller.h"
#include "model/MessageQueue.h"
#include "model/UserList.h"
#include "ui/controllers/frmControllerAddEdit.h"
#include "ui/admin/frmAllowOpenRelay.h"
#include "ui/admin/frmDBBackUp.h"
#include "ui/update/frmUpdateOnline.h"
#include "ui/admin/frmDBRestore_SelectFile.h"
#include "ui/admin/frmEMailConfigure.h"
#include "ui/admin/frmEMailList.h"
#include "ui/admin/frmSelectDays.h"
#include "ui/admin/frmSoftwareUserAddEdit.h"
#include "ui/admin/frmSoftwareUsers.h"
#include "ui/controllers/frmOpenRemote.h"
#include "ui/controllers/frmScheduleEnabledOutput.h"
#include "ui/controllers/frmWorkstations.h"
#include "ui/controllers/frmAccessTemplate.h"
#include "ui/controllers/frmAccessTemplateAdd.h"
#include "ui/controllers/frmAccessTemplateList.h"
#include "ui/controllers/frmTimeZone.h"
#include "ui/controllers/frmZones.h"
#include "ui/login/frmChangePass.h"
#include "ui/login/frmLogIn.h"
#include "ui/login/frmServerConnectionSettings.h"
#include "ui/main/ControllerPanel.h"
#include "ui/main/DoorActivityChart.h"
#include "ui/main/frmMain.h"
#include "ui/main/frmUserPicture.h"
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
#include "ui/reports/engine/ReportPreviewDialog.h"
#include "ui/users/frmDepartments.h"
#include "ui/users/frmGroupRights.h"
#include "ui/users/frmJobPositions.h"
#include "ui/worktime/frmFORM_19_76.h"
#include "ui/worktime/frmHoliday.h"
#include "ui/worktime/frmWorkTimeAccessPoint.h"
#include "ui/worktime/frmVirtualDayOver.h"
#include "ui/worktime/frmWorktimePercents.h"
#include "ui/worktime/frmQueryhourEntrance.h"
#include "ui/worktime/frmUserHereOrNot.h"
#include "ui/worktime/frmSchedule.h"
#include "ui/worktime/frmScheduleUser.h"
#include "ui/worktime/frmUserWorktimeStats.h"
#include "ui/worktime/frmNewTemplate.h"
#include "ui/worktime/frmTemplates.h"
#include "ui/worktime/fmrMonthSchedule.h"
#include "app/ScheduleManager.h"
#include "ui/worktime/WorkTimeGridModel.h"
#include "ui/worktime/frmWorkTime.h"
#include "ui/worktime/frmWorkTimeShift_Rest.h"
#include "ui/users/frmUsers.h"
#include "ui/common/ResultWindow.h"
#include "ui/users/UserAccessPage.h"
#include "model/SnapShot.h"
#include "ui/video/frmSnapPreview.h"
#include "ui/video/frmSnapShotViewer.h"
#include "ui/video/frmVideoVerificationAdd.h"
#include "ui/video/frmVideoVerificationSettings.h"
#include "ui/video/BollardView.h"
#include "ui/video/DahuaCamera.h"
#include "ui/video/VideoPanel.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QCheckBox>
#include <QAbstractButton>
#include <QToolBox>
#include <QTabWidget>
#include <QAbstractItemView>
#include <QDateTime>
#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QThread>
#include <QVBoxLayout>
#include <QWidget>
#include <cstdio>
#include <memory>

namespace {

constexpr int kWidth = 1366;
constexpr int kHeight = 768;

// Runs the event loop until ready() or the time is up.
bool waitFor(const std::function<bool()>& ready, int ms)
{
    QDeadlineTimer until(ms);
    while (!ready()) {
        if (until.hasExpired())
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

// Lets the answers the window asked for arrive and be shown.
void settle()
{
    waitFor([] { return ClientThread && ClientThread->queue().empty(); }, 10000);
    waitFor([] { return false; }, 300);
}

bool save(QWidget* w, const QString& folder, const QString& name)
{
    // A window never larger than the screen it is made for.
    const QSize s = w->size().boundedTo(QSize(kWidth, kHeight));
    if (s != w->size())
        w->resize(s);
    settle();
    const QString file = QDir(folder).filePath(name + QStringLiteral(".png"));
    if (!w->grab().save(file)) {
        std::fprintf(stderr, "gallery: cannot write %s\n", qPrintable(file));
        return false;
    }
    std::printf("gallery: %s\n", qPrintable(file));
    return true;
}

// The work-time report of this month for every employee, on one of its
// views; with preview set, the report preview of that view (once the answer
// is shown) in place of the window.
TGalleryWindow workTimeView(const QString& name, TfrmWorkTime::View view, bool preview = false)
{
    return {name, [view, preview](TfrmMain& m) -> QWidget* {
                auto* w = new TfrmWorkTime(&m);
                w->markAll();
                w->showView(view);
                w->acGenerateExecute();
                if (!preview)
                    return w;
                waitFor([w, view] { return w->model(view)->rowCount() > 0; }, 10000);
                w->acPreviewExecute();
                return w->currentPreview();
            }};
}

// One page (1 to 9) of the controller editor, editing the first controller.
TGalleryWindow controllerEditorPage(int page)
{
    return {QStringLiteral("TfrmControllerAddEdit-%1").arg(page), [page](TfrmMain& m) -> QWidget* {
                const qint64 id = ControllerList().isEmpty() ? -1 : qint64(ControllerList().at(0)->ID());
                auto* w = new TfrmControllerAddEdit(&m, id);
                w->showPage(page - 1);
                return w;
            }};
}

// The "Хардуер" page alone, editing the first demo holder: the card, its
// access per controller and the subscription as the server keeps them.
class TAccessPageHost : public TResultWindow<QDialog> {
public:
    explicit TAccessPageHost(QWidget* parent) : TResultWindow<QDialog>(parent)
    {
        setAttribute(Qt::WA_DeleteOnClose);
        auto* lay = new QVBoxLayout(this);
        m_page = new TUserAccessPage(this);
        lay->addWidget(m_page);
        m_page->setHostHandle(handle());
        m_page->buildFrames();
        m_page->prepareForEdit();
        m_page->initSubscription();
        resize(940, 620);
        if (!UserList().isEmpty() && ClientThread) {
            m_id = qint64(UserList().at(0)->ID());
            ClientThread->GetSingleUser(handle(), m_id);
        }
    }
    void onResult(const QString& name, int code) override
    {
        if (m_page->handleNotice(name, code) || code != 0)
            return;
        if (name.startsWith(QLatin1String("getsingleuser")) && SingleUser()) {
            m_page->loadFromUser(*SingleUser());
            ClientThread->GetUserCardList(handle(), m_id);
        } else if (name.startsWith(QLatin1String("getcardlist"))) {
            m_page->applyCardList();
        }
    }

private:
    TUserAccessPage* m_page;
    qint64 m_id = 0;
};

// One page (1, 2 or 4) of the card-holder editor: adding a holder with what an
// operator typed so far, or (edit) editing the first demo holder.
TGalleryWindow userEditorPage(int page, bool edit)
{
    return {QStringLiteral("TfrmUsers-%1%2").arg(edit ? QStringLiteral("edit-") : QString()).arg(page),
            [page, edit](TfrmMain& m) -> QWidget* {
                const qint64 id = edit && !UserList().isEmpty() ? qint64(UserList().at(0)->ID()) : -1;
                auto* w = new TfrmUsers(&m, id);
                if (!edit) {
                    const auto type = [w](const char* name, const QString& text) {
                        if (auto* e = w->findChild<QLineEdit*>(QLatin1String(name)))
                            e->setText(text);
                    };
                    type("eFirstName", QStringLiteral("Радослава"));
                    type("eSurName", QStringLiteral("Георгиева"));
                    type("eLastName", QStringLiteral("Христозова-Петрова"));
                    type("eEGN", QStringLiteral("7501020018"));
                    type("ePersonalCardID", QStringLiteral("645123987"));
                    type("eEmail", QStringLiteral("r.hristozova@example.com"));
                    type("ePhone", QStringLiteral("+359 888 123 456"));
                    type("eLocation", QStringLiteral("Сграда А, ет. 3"));
                    type("eLicensePlate", QStringLiteral("СА1234ВК"));
                    type("eExtID", QStringLiteral("4000000001"));
                    type("eNDog", QStringLiteral("2024117"));
                    type("eTDog", QStringLiteral("безсрочен"));
                    QImage face(300, 400, QImage::Format_RGB32);
                    face.fill(QColor(0xD8, 0xE4, 0xF0));
                    w->setPicture(face, QStringLiteral("png"));
                }
                w->showPage(page - 1);
                return w;
            }};
}

// The snapshot viewer in its three-picture layout, the demo list fetched and
// the newest snapshot viewed; or, with previewOnly, the frame preview of its
// middle frame.
QWidget* snapshotWindow(TfrmMain& m, bool previewOnly)
{
    const quint16 flags = ClientVariantFlags;
    ClientVariantFlags |= 0x0002;
    auto* w = new TfrmSnapShotViewer(&m);
    ClientVariantFlags = flags;
    w->show();
    if (auto* b = w->findChild<QPushButton*>(QStringLiteral("btnGetList")))
        b->click();
    waitFor([w] { return w->rowCount() > 0; }, 10000);
    if (auto* b = w->findChild<QPushButton*>(QStringLiteral("btnView")))
        b->click();
    waitFor([w] { return w->currentPic() == 1 && !w->waiting(); }, 10000);
    w->nextFrame();
    waitFor([w] { return !w->waiting(); }, 10000);
    if (!previewOnly)
        return w;
    const QImage picture = SnapShotCurrent() ? SnapShotCurrent()->Picture() : QImage();
    w->close();
    return new TfrmSnapPreview(&m, picture);
}

} // namespace

QList<TGalleryWindow> GalleryWindows()
{
    return {
        {QStringLiteral("TfrmChangePass"), [](TfrmMain& m) -> QWidget* { return new TfrmChangePass(&m); }},
        {QStringLiteral("TAboutBox"), [](TfrmMain& m) -> QWidget* { return new TAboutBox(&m); }},
        {QStringLiteral("TfrmTimeZone"),
         [](TfrmMain& m) -> QWidget* {
             // Zone 1 of the first controller, fetched at once.
             TfrmTimeZone::fetchDelayMs = 0;
             const qint64 id = ControllerList().isEmpty() ? -1 : qint64(ControllerList().at(0)->ID());
             return new TfrmTimeZone(&m, id, 1);
         }},
        {QStringLiteral("TfrmAccessTemplateList"), [](TfrmMain& m) -> QWidget* { return new TfrmAccessTemplateList(&m); }},
        // The first template of the demo installation.
        {QStringLiteral("TfrmAccessTemplate"), [](TfrmMain& m) -> QWidget* { return new TfrmAccessTemplate(&m, 1); }},
        {QStringLiteral("TfrmAccessTemplateAdd"),
         [](TfrmMain& m) -> QWidget* { return new TfrmAccessTemplateAdd(&m, {}); }},
        {QStringLiteral("TfrmZones"), [](TfrmMain& m) -> QWidget* { return new TfrmZones(&m); }},
        controllerEditorPage(1), controllerEditorPage(2), controllerEditorPage(3),
        controllerEditorPage(4), controllerEditorPage(5), controllerEditorPage(6),
        controllerEditorPage(7), controllerEditorPage(8), controllerEditorPage(9),
        {QStringLiteral("TfrmScheduleEnabledOutput"),
         [](TfrmMain& m) -> QWidget* { return new TfrmScheduleEnabledOutput(&m); }},
        {QStringLiteral("TfrmOpenRemote"), [](TfrmMain& m) -> QWidget* { return new TfrmOpenRemote(&m); }},
        {QStringLiteral("TfrmWorkstations"), [](TfrmMain& m) -> QWidget* { return new TfrmWorkstations(&m); }},
        // Operators: a new one, the demo installation's "operator" (2) edited, the chooser.
        {QStringLiteral("TfrmSoftwareUserAddEdit"),
         [](TfrmMain& m) -> QWidget* { return new TfrmSoftwareUserAddEdit(&m, -1); }},
        {QStringLiteral("TfrmSoftwareUserAddEdit-edit"),
         [](TfrmMain& m) -> QWidget* { return new TfrmSoftwareUserAddEdit(&m, 2); }},
        {QStringLiteral("TfrmSoftwareUsers"), [](TfrmMain& m) -> QWidget* { return new TfrmSoftwareUsers(&m, true); }},
        // Every controller, the first with two of its outputs permitted.
        {QStringLiteral("TfrmAllowOpenRelay"),
         [](TfrmMain& m) -> QWidget* {
             static QList<TRelayPermission> relays;
             relays.clear();
             for (const auto& c : ControllerList()) {
                 TRelayPermission p;
                 p.id = c->ID();
                 p.description = c->Description();
                 for (int n = 1; n <= 4; ++n)
                     p.outputs[size_t(n - 1)] = c->Output_Description(n);
                 p.allow = {relays.isEmpty(), relays.isEmpty(), false, false};
                 relays << p;
             }
             return new TfrmAllowOpenRelay(&m, relays);
         }},
        // The demo installation's "Цех 1" (5): its holders, and the shifts it may be given.
        {QStringLiteral("TfrmDepartments"),
         [](TfrmMain& m) -> QWidget* {
             auto* w = new TfrmDepartments(&m);
             w->startWith(5, false);
             return w;
         }},
        {QStringLiteral("TfrmDepartments-shifts"),
         [](TfrmMain& m) -> QWidget* {
             auto* w = new TfrmDepartments(&m);
             w->startWith(5, true);
             return w;
         }},
        // E-mail schedules: the list, the demo installation's first schedule on
        // both pages, the weekdays; the copies of the database.
        {QStringLiteral("TfrmEMailList"), [](TfrmMain& m) -> QWidget* { return new TfrmEMailList(&m); }},
        {QStringLiteral("TfrmEMailConfigure"), [](TfrmMain& m) -> QWidget* { return new TfrmEMailConfigure(&m, 1); }},
        {QStringLiteral("TfrmEMailConfigure-server"),
         [](TfrmMain& m) -> QWidget* {
             auto* w = new TfrmEMailConfigure(&m, 1);
             waitFor([w] { return !w->waiting(); }, 10000);
             w->showReportPage(false);
             return w;
         }},
        {QStringLiteral("TfrmSelectDays"),
         [](TfrmMain& m) -> QWidget* {
             auto* w = new TfrmSelectDays(&m);
             w->setDays({1, 0, 0, 0, 1, 0, 0});
             return w;
         }},
        {QStringLiteral("TfrmDBBackUp"), [](TfrmMain& m) -> QWidget* { return new TfrmDBBackUp(&m); }},
        // The update window checks the version; its program folder is one
        // that does not exist, so the gallery never installs anything.
        {QStringLiteral("TfrmUpdateOnline"),
         [](TfrmMain& m) -> QWidget* {
             return new TfrmUpdateOnline(&m, false,
                                         TUpdatePlace::ofProgram(QDir::temp().filePath(
                                             QStringLiteral("quorvel-gallery-no-folder/quorvel"))));
         }},
        {QStringLiteral("TfrmDBRestore_SelectFile"),
         [](TfrmMain& m) -> QWidget* { return new TfrmDBRestore_SelectFile(&m); }},
        {QStringLiteral("TfrmJobPositions"), [](TfrmMain& m) -> QWidget* { return new TfrmJobPositions(&m); }},
        {QStringLiteral("TfrmGroupRights"), [](TfrmMain& m) -> QWidget* { return new TfrmGroupRights(&m); }},
        // The demo shifts (the first one shown), its rests, and this year's holidays.
        {QStringLiteral("TfrmSchedule"), [](TfrmMain& m) -> QWidget* { return new TfrmSchedule(&m); }},
        {QStringLiteral("TfrmWorkTimeShift_Rest"),
         [](TfrmMain& m) -> QWidget* {
             auto* w = new TfrmWorkTimeShift_Rest(&m, QStringLiteral("Дневна"), QStringLiteral("08:00"),
                                                  QStringLiteral("17:00"));
             w->setRows({{QStringLiteral("10:00"), QStringLiteral("10:15")},
                         {QStringLiteral("12:00"), QStringLiteral("13:00")}});
             return w;
         }},
        {QStringLiteral("TfrmHoliday"), [](TfrmMain& m) -> QWidget* { return new TfrmHoliday(&m); }},
        // The forms with the departments and job positions read; and on the
        // department page with the first department under the company chosen.
        {QStringLiteral("TfrmFORM_19_76"),
         [](TfrmMain& m) -> QWidget* {
             auto* w = new TfrmFORM_19_76(&m);
             waitFor([w] { return !w->waiting(); }, 10000);
             return w;
         }},
        {QStringLiteral("TfrmFORM_19_76-department"),
         [](TfrmMain& m) -> QWidget* {
             auto* w = new TfrmFORM_19_76(&m);
             waitFor([w] { return !w->waiting(); }, 10000);
             if (auto* pages = w->findChild<QTabWidget*>(QStringLiteral("pcEmployees")))
                 pages->setCurrentIndex(1);
             if (auto* tree = w->findChild<QAbstractItemView*>(QStringLiteral("tvDepartments"))) {
                 const QModelIndex company = tree->model()->index(0, 0);
                 tree->setCurrentIndex(tree->model()->rowCount(company) > 0 ? tree->model()->index(0, 0, company)
                                                                            : company);
             }
             return w;
         }},
        // The first employee's work-time points.
        {QStringLiteral("TfrmWorkTimeAccessPoint"),
         [](TfrmMain& m) -> QWidget* {
             auto* w = new TfrmWorkTimeAccessPoint(&m);
             waitFor([w] { return !w->waiting(); }, 10000);
             return w;
         }},
        // Virtual starts and stops: the employee page, and the department page
        // with the period run's pickers; the percentages dialog.
        {QStringLiteral("TfrmVirtualDayOver"), [](TfrmMain& m) -> QWidget* { return new TfrmVirtualDayOver(&m); }},
        {QStringLiteral("TfrmVirtualDayOver-department"),
         [](TfrmMain& m) -> QWidget* {
             auto* w = new TfrmVirtualDayOver(&m);
             if (w->departmentPageShown())
                 w->showDepartmentPage();
             if (auto* period = w->findChild<QCheckBox*>(QStringLiteral("cbPeriod")))
                 period->setChecked(true);
             return w;
         }},
        {QStringLiteral("TfrmWorktimePercents"), [](TfrmMain& m) -> QWidget* { return new TfrmWorktimePercents(&m); }},
        // Attendance and lateness of the demo history, asked at once (the
        // query waits for the department list).
        {QStringLiteral("TfrmUserHereOrNot"),
         [](TfrmMain& m) -> QWidget* {
             auto* w = new TfrmUserHereOrNot(&m);
             auto asked = std::make_shared<bool>(false);
             QObject::connect(w->queryAction(), &QAction::changed, w, [w, asked] {
                 if (!*asked && w->queryAction()->isEnabled()) {
                     *asked = true;
                     w->acQueryExecute();
                 }
             });
             return w;
         }},
        {QStringLiteral("TfrmQueryhourEntrance"),
         [](TfrmMain& m) -> QWidget* {
             auto* w = new TfrmQueryhourEntrance(&m);
             auto asked = std::make_shared<bool>(false);
             QObject::connect(w->queryAction(), &QAction::changed, w, [w, asked] {
                 if (!*asked && w->queryAction()->isEnabled()) {
                     *asked = true;
                     w->acQueryExecute();
                 }
             });
             return w;
         }},
        // A holiday being added: the edit panel under the list.
        {QStringLiteral("TfrmHoliday-add"),
         [](TfrmMain& m) -> QWidget* {
             auto* w = new TfrmHoliday(&m);
             w->acAddExecute();
             return w;
         }},
        // The first holder's schedule of this month; the demo shift templates; a new template's name.
        {QStringLiteral("TfrmScheduleUser"),
         [](TfrmMain& m) -> QWidget* {
             TfrmScheduleUser::loadDelayMs = 0;
             const qint64 id = UserList().isEmpty() ? -1 : qint64(UserList().at(0)->ID());
             auto* w = new TfrmScheduleUser(&m, id);
             waitFor([w] { return !w->loading() && !w->waiting(); }, 10000);
             return w;
         }},
        // The first employee's year (on leave this week in the demo), and the period page.
        {QStringLiteral("TfrmUserWorktimeStats"),
         [](TfrmMain& m) -> QWidget* {
             TfrmUserWorktimeStats::loadDelayMs = 0;
             auto* w = new TfrmUserWorktimeStats(&m);
             waitFor([w] { return w->loaded() && !w->waiting(); }, 10000);
             return w;
         }},
        {QStringLiteral("TfrmUserWorktimeStats-period"),
         [](TfrmMain& m) -> QWidget* {
             TfrmUserWorktimeStats::loadDelayMs = 0;
             auto* w = new TfrmUserWorktimeStats(&m);
             waitFor([w] { return w->loaded() && !w->waiting(); }, 10000);
             if (auto* pages = w->findChild<QTabWidget*>(QStringLiteral("pcPages")))
                 pages->setCurrentIndex(1);
             return w;
         }},
        {QStringLiteral("TfrmTemplates"), [](TfrmMain& m) -> QWidget* { return new TfrmTemplates(&m); }},
        // The monthly grid with the import buttons of the customer flag shown,
        // once the employees of the default period are in.
        {QStringLiteral("TfmrMain"),
         [](TfrmMain& m) -> QWidget* {
             const quint16 flags = ClientVariantFlags;
             ClientVariantFlags |= 0x0020;
             auto* w = new TfmrMain(&m);
             ClientVariantFlags = flags;
             waitFor([w] { return w->manager()->LoadedDaysCount() > 0 && w->manager()->TemplatesCount() > 0; }, 10000);
             return w;
         }},
        {QStringLiteral("TfrmNewTemplate"), [](TfrmMain& m) -> QWidget* { return new TfrmNewTemplate(&m); }},
        workTimeView(QStringLiteral("TfrmWorkTime"), TfrmWorkTime::Common),
        workTimeView(QStringLiteral("TfrmWorkTime-daily"), TfrmWorkTime::Daily),
        workTimeView(QStringLiteral("TfrmWorkTime-detail"), TfrmWorkTime::Detail),
        workTimeView(QStringLiteral("TfrmWorkTime-ver2"), TfrmWorkTime::Ver2),
        workTimeView(QStringLiteral("TfrmWorkTime-filo"), TfrmWorkTime::Filo),
        workTimeView(QStringLiteral("TfrmWorkTime-preview"), TfrmWorkTime::Detail, true),
        // The chronological report and the leave reasons of this month, asked at once.
        {QStringLiteral("TfrmQueryChronological"),
         [](TfrmMain& m) -> QWidget* {
             auto* w = new TfrmQueryChronological(&m, 0);
             w->acQueryExecute();
             return w;
         }},
        {QStringLiteral("TfrmQueryChronological-2"),
         [](TfrmMain& m) -> QWidget* {
             auto* w = new TfrmQueryChronological(&m, 2);
             w->acQueryExecute();
             return w;
         }},
        // Employee access, event log, card trail, invalid access and card use, asked at once.
        {QStringLiteral("TfrmQueryUserAccess"),
         [](TfrmMain& m) -> QWidget* {
             auto* w = new TfrmQueryUserAccess(&m);
             w->acQueryExecute();
             return w;
         }},
        {QStringLiteral("TfrmQueryLogs"),
         [](TfrmMain& m) -> QWidget* {
             auto* w = new TfrmQueryLogs(&m);
             w->acQueryExecute();
             return w;
         }},
        {QStringLiteral("TfrmCardTracking"),
         [](TfrmMain& m) -> QWidget* {
             auto* w = new TfrmCardTracking(&m);
             w->acQueryExecute();
             return w;
         }},
        {QStringLiteral("TfrmInvalidAccess"),
         [](TfrmMain& m) -> QWidget* {
             auto* w = new TfrmInvalidAccess(&m);
             w->acQueryExecute();
             return w;
         }},
        {QStringLiteral("TfrmCardUseTimes"),
         [](TfrmMain& m) -> QWidget* {
             auto* w = new TfrmCardUseTimes(&m);
             w->acQueryExecute();
             return w;
         }},
        // Passage counts of the current month, asked at once.
        {QStringLiteral("TfrmInputCount"),
         [](TfrmMain& m) -> QWidget* {
             auto* w = new TfrmInputCount(&m);
             w->acQueryExecute();
             return w;
         }},
        // The readings of the current month of every thermometer, with their chart.
        {QStringLiteral("TfrmReportTemperature"),
         [](TfrmMain& m) -> QWidget* {
             auto* w = new TfrmReportTemperature(&m);
             w->acQueryExecute();
             return w;
         }},
        // Presence in the demo zones, asked when shown.
        {QStringLiteral("TfrmReportZones"), [](TfrmMain& m) -> QWidget* { return new TfrmReportZones(&m); }},
        // The report preview's first page: demo rows with totals, separators and coloured cells.
        {QStringLiteral("TfrmReportPreview"), [](TfrmMain& m) -> QWidget* { return Report::openDemoPreview(&m); }},
        {QStringLiteral("TfrmReportRemoteRelayOpen"),
         [](TfrmMain& m) -> QWidget* {
             auto* w = new TfrmReportRemoteRelayOpen(&m);
             w->acQueryExecute();
             return w;
         }},
        {QStringLiteral("TfrmServerConnectionSettings"),
         [](TfrmMain& m) -> QWidget* {
             auto* w = new TfrmServerConnectionSettings(&m);
             w->setValues(QStringLiteral("127.0.0.1"), 6000, 5000);
             return w;
         }},
        {QStringLiteral("TfrmUserPicture"),
         [](TfrmMain& m) -> QWidget* {
             // The pop-up as a card read of the first two users shows it.
             for (int i = 0; i < qMin<int>(2, int(UserList().size())); ++i)
                 m.ShowUserNotice(*UserList().at(i));
             return m.userPicture();
         }},
        {QStringLiteral("TfrmMain-controllers"),
         [](TfrmMain& m) -> QWidget* {
             // The controller tab with its activity chart, and both side panels.
             if (auto* b = m.findChild<QAbstractButton*>(QStringLiteral("btnControllersList")))
                 b->click();
             TControllerPanel* panel = m.controllerPanel();
             panel->showTemperaturePanel();
             panel->showDigitalInputPanel();
             // Readings as the thermometers of the demo controllers push them,
             // and an hour of card reads.
             int n = 0;
             for (const auto& c : ControllerList()) {
                 ++n;
                 for (int k = 0; k < 60; ++k)
                     for (int i = 0; i < (k * 7 + int(c->ID()) * 3) % 5; ++i)
                         panel->activityChart()->activity().add(
                             c->ID(), QDateTime::currentMSecsSinceEpoch() - qint64(k) * 60000);
                 if (c->Temperature_Refresh_Interval() == 0)
                     continue;
                 auto reading = c->Clone();
                 reading->setThermometerState(1, 1);
                 reading->setTemperature_Input_Temperature(1, 19.0 + n * 1.35);
                 reading->setTemperature_Input_RelayOpened(1, n % 2);
                 reading->setThermometerState(2, n % 3 == 0 ? 2 : 0);
                 QueueMessage(std::move(reading), qmTemperatureEvent, qaEdit);
             }
             panel->activityChart()->redraw();
             return &m;
         }},
        {QStringLiteral("TfrmMain-bollards"),
         [](TfrmMain& m) -> QWidget* {
             // The bollards with a camera and the live panel of the first one:
             // its picture, or why there is none once the attempts have ended.
             if (auto* b = m.findChild<QAbstractButton*>(QStringLiteral("btnControllersList")))
                 b->click();
             auto* tabs = m.findChild<QTabWidget*>(QStringLiteral("pcUsers"));
             auto* page = m.findChild<QWidget*>(QStringLiteral("tsBollards"));
             if (tabs && page)
                 tabs->setCurrentWidget(page);
             TBollardView* view = m.bollardView();
             waitFor(
                 [view] {
                     const TDahuaCamera* c = view->shownCamera();
                     if (!c)
                         return false;
                     if (c->state() == TDahuaCamera::TState::Playing)
                         return view->videoPanel()->hasPicture();
                     return c->state() > TDahuaCamera::TState::Retrying;
                 },
                 30000);
             return &m;
         }},
        {QStringLiteral("TUserAccessPage"), [](TfrmMain& m) -> QWidget* { return new TAccessPageHost(&m); }},
        userEditorPage(1, false),
        userEditorPage(2, false),
        userEditorPage(1, true),
        userEditorPage(4, true),
        // Video verification: the demo snapshots and the cameras of the demo controllers.
        {QStringLiteral("TfrmSnapShotViewer"), [](TfrmMain& m) { return snapshotWindow(m, false); }},
        {QStringLiteral("TfrmSnapPreview"), [](TfrmMain& m) { return snapshotWindow(m, true); }},
        {QStringLiteral("TfrmVideoVerificationSettings"),
         [](TfrmMain& m) -> QWidget* { return new TfrmVideoVerificationSettings(&m); }},
        {QStringLiteral("TfrmVideoVerificationAdd"),
         [](TfrmMain& m) -> QWidget* { return new TfrmVideoVerificationAdd(&m); }},
        {QStringLiteral("TfrmMain-userlist"),
         [](TfrmMain& m) -> QWidget* {
             // The users as a detailed list, with the hardware group of the
             // left menu open.
             if (auto* tabs = m.findChild<QTabWidget*>(QStringLiteral("pcUsers")))
                 tabs->setCurrentIndex(1);
             if (auto* menu = m.findChild<QToolBox*>(QStringLiteral("catMenu")))
                 menu->setCurrentIndex(3);
             return &m;
         }},
    };
}

int RunGallery(const QString& folder, const QString& user, const QString& password, int language)
{
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "gallery: cannot create %s\n", qPrintable(folder));
        return 2;
    }
    QStringList failed;
    // Nobody is there to answer a message box: each one is written to the log
    // and answered "no", so a window that meets an error cannot stop the run.
    MessageBox::setPresenter([](const MessageBox::Shown& box) {
        std::fprintf(stderr, "gallery: message box \"%s\": %s\n", qPrintable(box.caption),
                     qPrintable(box.text));
        return false;
    });

    // 1. The sign-in window with the operator list, then signing in through it.
    auto* login = new TfrmLogIn;
    login->setAttribute(Qt::WA_DeleteOnClose, false);
    login->show();
    auto* list = login->findChild<QAbstractItemView*>(QStringLiteral("ngLogin"));
    if (!list || !waitFor([list] { return list->model() && list->model()->rowCount() > 0; }, 15000)) {
        std::fprintf(stderr, "gallery: no operator list from the server\n");
        return 3;
    }
    // The language as an operator chooses it, in the sign-in window.
    if (auto* box = login->findChild<QComboBox*>(QStringLiteral("cbLanguage"))) {
        const int at = box->findData(language);
        if (at >= 0)
            box->setCurrentIndex(at);
        settle();
    }
    if (!save(login, folder, QStringLiteral("TfrmLogIn")))
        failed << QStringLiteral("TfrmLogIn");
    login->findChild<QLineEdit*>(QStringLiteral("eUsername"))->setText(user);
    login->findChild<QLineEdit*>(QStringLiteral("ePassword"))->setText(password);
    login->findChild<QPushButton*>(QStringLiteral("btnOK"))->click();
    if (!waitFor([login] { return login->result() == QDialog::Accepted; }, 15000)) {
        std::fprintf(stderr, "gallery: signing in as %s failed\n", qPrintable(user));
        return 3;
    }
    delete login;

    // 2. The main window with its start-up data.
    TfrmMain main;
    main.resize(kWidth, kHeight);
    main.show();
    if (!waitFor([&main] { return main.queueCheckRunning(); }, 15000))
        failed << QStringLiteral("TfrmMain (no user list)");
    if (!save(&main, folder, QStringLiteral("TfrmMain")))
        failed << QStringLiteral("TfrmMain");

    // 3. Every other window (or those QUORVEL_GALLERY_ONLY names).
    const QStringList only = qEnvironmentVariable("QUORVEL_GALLERY_ONLY").split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const TGalleryWindow& g : GalleryWindows()) {
        if (!only.isEmpty() && !only.contains(g.className))
            continue;
        QWidget* w = g.make(main);
        if (!w) {
            failed << g.className;
            continue;
        }
        w->show();
        if (!w->isVisible() || !save(w, folder, g.className))
            failed << g.className;
        if (w != &main)
            w->close();
    }

    if (!failed.isEmpty()) {
        std::fprintf(stderr, "gallery: could not open: %s\n", qPrintable(failed.join(QStringLiteral(", "))));
        return 1;
    }
    return 0;
}
