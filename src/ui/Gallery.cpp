#include "ui/Gallery.h"

#include "app/DM.h"
#include "link/ClientThread.h"
#include "model/Controller.h"
#include "model/MessageQueue.h"
#include "model/UserList.h"
#include "ui/controllers/frmControllerAddEdit.h"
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
#include "ui/users/frmUsers.h"
#include "ui/common/ResultWindow.h"
#include "ui/users/UserAccessPage.h"

#include <QAbstractItemModel>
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

} // namespace

QList<TGalleryWindow> GalleryWindows()
{
    return {
        {QStringLiteral("TfrmChangePass"), [](TfrmMain& m) -> QWidget* { return new TfrmChangePass(&m); }},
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
        {QStringLiteral("TfrmJobPositions"), [](TfrmMain& m) -> QWidget* { return new TfrmJobPositions(&m); }},
        {QStringLiteral("TfrmGroupRights"), [](TfrmMain& m) -> QWidget* { return new TfrmGroupRights(&m); }},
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
        {QStringLiteral("TUserAccessPage"), [](TfrmMain& m) -> QWidget* { return new TAccessPageHost(&m); }},
        userEditorPage(1, false),
        userEditorPage(2, false),
        userEditorPage(1, true),
        userEditorPage(4, true),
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

    // 3. Every other window.
    for (const TGalleryWindow& g : GalleryWindows()) {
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
