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
