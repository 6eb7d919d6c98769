// The main window's commands: the left menu, the main menu, the pop-up menus,
// the windows they open and the operations the main window performs itself.
#include "ui/main/frmMain.h"
#include "ui_frmMain.h"

#include "app/DM.h"
#include "app/Globals.h"
#include "app/LinkTexts.h"
#include "app/Settings.h"
#include "link/ClientThread.h"
#include "model/Controller.h"
#include "model/Store.h"
#include "model/UserList.h"
#include "platform/Dialogs.h"
#include "platform/IniFile.h"
#include "platform/ResStrings.h"
#include "platform/Shell.h"
#include "ui/common/WindowBase.h"
#include "ui/main/CardUploadRun.h"
#include "ui/main/ControllerPanel.h"
#include "ui/main/MainCommands.h"
#include "ui/main/UsersArea.h"
#include "wire/Protocol.h"
#include "wire/Uids.h"

#include <QAction>
#include <QActionGroup>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QToolButton>

namespace {

QString commandWindow(const TCommandInfo& c)
{
    return QString::fromLatin1(c.window);
}

// The action of a command in the window's form.
QAction* actionOf(const QObject* form, const char* name)
{
    return form->findChild<QAction*>(QLatin1String(name), Qt::FindDirectChildrenOnly);
}

// A label beside a check box toggles it, as the box's own text would.
class TLabelToggles : public QObject {
public:
    TLabelToggles(QCheckBox* box, QObject* parent) : QObject(parent), m_box(box) {}
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() == QEvent::MouseButtonRelease && m_box->isEnabled()
            && static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
            m_box->toggle();
            return true;
        }
        return QObject::eventFilter(watched, e);
    }

private:
    QCheckBox* m_box;
};

} // namespace

// Sets up every command route of the window: actions of MainCommands, left-menu buttons, check-box
// labels, the window's own actions and both pop-up menus, then the enabled states. m_usersArea is
// read here, so if it is still null the users list's pop-up menu and double-click stay
// unconnected.
void TfrmMain::setupCommands()
{
    // The open-windows list fills the miOpenWindows menu item; both helpers are parented to the
    // window and die with it.
    m_openWindows = new TOpenWindows(ui->miOpenWindows, this);
    // The card upload reports through the window's own Log, passing its level as the log ID, so
    // level 0 lines reach page 0 only.
    m_cardUpload = new TCardUploadRun([this](const QString& t, int level) { Log(t, level); }, this);

    // A command whose action is not a direct child of the window is skipped here and never gets a
    // trigger connection.
    for (const TCommandInfo& c : MainCommands()) {
        QAction* a = actionOf(this, c.action);
        if (!a)
            continue; // a command without an action of its own (a button)
        addAction(a); // its shortcut works wherever the focus is in the window
        // Every trigger goes through runCommand, so menu items, shortcuts and left-menu buttons
        // all pass the same right check.
        connect(a, &QAction::triggered, this, [this, &c] { runCommand(c); });
    }
    // The left menu: one button per command, in the form's order.
    for (QToolButton* b : ui->catMenu->findChildren<QToolButton*>()) {
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        // The menu keeps its width: a caption longer than a button is cut
        // there and shown whole by the hint.
        b->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        // The button's name minus its first three characters picks the action: a button named
        // btnUsers would look for acUsers, then asUsers.
        const QString suffix = b->objectName().mid(3);
        QAction* a = findChild<QAction*>(QStringLiteral("ac") + suffix, Qt::FindDirectChildrenOnly);
        if (!a)
            a = findChild<QAction*>(QStringLiteral("as") + suffix, Qt::FindDirectChildrenOnly);
        // A button with neither action keeps whatever the form gave it.
        if (a)
            b->setDefaultAction(a);
    }
    connect(ui->btnChangePass, &QToolButton::clicked, this, [this] {
        // This button has no action of its own; it looks up acChangePass by name and runs it
        // through runCommand, so the right check still applies. If FindCommand finds nothing, the
        // click does nothing.
        if (const TCommandInfo* c = FindCommand(QStringLiteral("acChangePass")))
            runCommand(*c);
    });
    // Check boxes with texts that wrap within the menu's width.
    ui->lblShowPic->installEventFilter(new TLabelToggles(ui->cbShowPic, this));
    // The filter is parented to the window, so it lives as long as the labels it watches.
    ui->lblShowInputNotification->installEventFilter(new TLabelToggles(ui->cbShowInputNotification, this));
    // The buddy link gives the label's mnemonic to the box, while the event filter handles mouse
    // clicks.
    ui->lblShowPic->setBuddy(ui->cbShowPic);
    ui->lblShowInputNotification->setBuddy(ui->cbShowInputNotification);

    // Commands the main window performs itself.
    connect(ui->acTemperatureMonitor, &QAction::triggered, this, [this] {
        // Nothing happens while the controller panel does not exist.
        if (m_controllers)
            m_controllers->showTemperaturePanel();
    });
    connect(ui->asDigitalInputs, &QAction::triggered, this, [this] {
        if (m_controllers)
            m_controllers->showDigitalInputPanel();
    });
    connect(ui->acControllerListHideShow, &QAction::triggered, this, &TfrmMain::acControllerListHideShowExecute);
    // The checked state of acOnlineStatusVisible shows or hides the online status group directly.
    connect(ui->acOnlineStatusVisible, &QAction::toggled, ui->gbOnlineStatus, &QWidget::setVisible);
    // A QActionGroup is exclusive by default, so at most one of the icon view and the list view
    // can be checked.
    auto* views = new QActionGroup(this);
    views->addAction(ui->acUserIcons);
    views->addAction(ui->acUserList);
    connect(ui->acUserIcons, &QAction::triggered, this, [this] {
        if (m_usersArea)
            m_usersArea->setIconView(true);
    });
    connect(ui->acUserList, &QAction::triggered, this, [this] {
        if (m_usersArea)
            m_usersArea->setIconView(false);
    });
    connect(ui->acExportExcel, &QAction::triggered, this, [this] {
        if (m_usersArea)
            m_usersArea->exportToWorkbook();
    });
    connect(ui->acPrintUserList, &QAction::triggered, this, &TfrmMain::acPrintUserListExecute);
    connect(ui->acHelp, &QAction::triggered, this, &TfrmMain::acHelpExecute);
    connect(ui->acManual, &QAction::triggered, this, &TfrmMain::acManualExecute);
    connect(ui->lbManual, &QAbstractButton::clicked, ui->acManual, &QAction::trigger);
    // These actions are not wired through MainCommands; adding them to the window makes their
    // shortcuts work wherever the focus is.
    for (QAction* a : {ui->acControllerListHideShow, ui->acOnlineStatusVisible, ui->acUserIcons, ui->acUserList,
                       ui->acPrintUserList, ui->acHelp, ui->acExportExcel})
        addAction(a);
    // Shortcuts that desktops keep for themselves get a second one.
    ui->acTemperatureMonitor->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_T), QKeySequence(Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key_T)});
    // Each action answers to both key sequences; the first listed one is the one menus show.
    ui->acAdminDelete->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_D), QKeySequence(Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key_D)});

    // "<<" hides the left menu, ">>" shows it again.
    connect(ui->btnHideMenu, &QToolButton::clicked, this, [this] { showLeftMenu(!ui->pLeftMenu->isVisible()); });

    // Pop-up menus.
    m_usersMenu = new QMenu(this);
    m_usersMenu->setObjectName(QStringLiteral("pmUsers"));
    // The pop-up menus share the same QAction objects, so the enabled state and tooltip set in
    // updateCommandStates apply there too.
    for (QAction* a : {ui->acUserAdd, ui->acUserEdit, ui->acUserDelete, ui->acQueryChronological, ui->acUserWorkTime,
                       ui->acForm1976, ui->acDepartments, ui->acSchedule_Manage})
        m_usersMenu->addAction(a);
    m_usersMenu->addSeparator();
    m_usersMenu->addAction(ui->acUserIcons);
    m_usersMenu->addAction(ui->acUserList);
    m_usersMenu->addSeparator();
    m_usersMenu->addAction(ui->acExportExcel);
    m_usersMenu->addSeparator();
    m_usersMenu->addAction(ui->acRightsForDepartment);
    m_usersMenu->addAction(ui->acRightsForJobPosition);
    m_controllersMenu = new QMenu(this);
    m_controllersMenu->setObjectName(QStringLiteral("pmControllers"));
    for (QAction* a : {ui->acControllerAdd, ui->acControllerEdit, ui->acControllerDelete, ui->acUploadCards})
        m_controllersMenu->addAction(a);
    if (m_usersArea) {
        connect(m_usersArea, &TUsersArea::contextMenuRequested, this, &TfrmMain::showUsersMenu);
        connect(m_usersArea, &TUsersArea::rowActivated, ui->acUserEdit, &QAction::trigger);
    }
    // For an item view the requested position is in viewport coordinates, so it is mapped from the
    // viewport to get the screen point for exec.
    ui->KC->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ui->KC, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { showControllersMenu(ui->KC->viewport()->mapToGlobal(p)); });
    // A double-click runs acControllerEdit, which still goes through its own checks: the
    // controllers tab must be active and a controller selected.
    connect(ui->KC, &QAbstractItemView::doubleClicked, ui->acControllerEdit, &QAction::trigger);

    // Gives the initial enabled state and tooltips before the window is shown.
    updateCommandStates();
}

// Only commands with both an action and a window class are touched; an action is enabled only
// while MainWindows::find knows its class. acSchedule_Manage also counts as offered when TfmrMain
// is registered, because acScheduleManageExecute may open that class instead.
void TfrmMain::updateCommandStates()
{
    for (const TCommandInfo& c : MainCommands()) {
        QAction* a = actionOf(this, c.action);
        if (!a || !*c.window)
            continue;
        bool offered = MainWindows::find(commandWindow(c)) != nullptr;
        if (QLatin1String(c.action) == QLatin1String("acSchedule_Manage"))
            offered = offered || MainWindows::find(QStringLiteral("TfmrMain"));
        a->setEnabled(offered);
        // The hint tells why a command cannot run yet.
        const QString hint = offered ? QString() : ResStr(Rs::WindowComesLater);
        // When offered, the tooltip is the plain text and the status tip is emptied, which clears
        // a hint left by an earlier call.
        a->setToolTip(hint.isEmpty() ? a->text() : a->text() + QLatin1Char('\n') + hint);
        a->setStatusTip(hint);
    }
}

// Checks the operator's right first; a refusal stops everything. Actions with special handling are
// then matched by name, and any other command opens its window if it names one. A command with
// neither does nothing here.
void TfrmMain::runCommand(const TCommandInfo& c)
{
    if (!OperatorHasRight(c.right, true))
        return;
    const QLatin1String name(c.action);
    if (name == QLatin1String("acUserAdd"))
        return acUserAddExecute(c);
    if (name == QLatin1String("acUserEdit"))
        return acUserEditExecute(c);
    if (name == QLatin1String("acUserDelete"))
        return acUserDeleteExecute();
    if (name == QLatin1String("acControllerEdit"))
        return acControllerEditExecute(c);
    if (name == QLatin1String("acControllerDelete"))
        return acControllerDeleteExecute();
    if (name == QLatin1String("acUploadCards"))
        return acUploadCardsExecute();
    if (name == QLatin1String("acTimeZone"))
        return acTimeZoneExecute(c);
    if (name == QLatin1String("acSchedule_Manage"))
        return acScheduleManageExecute(c);
    if (name == QLatin1String("acRightsForDepartment"))
        return acRightsCopyExecute(true);
    if (name == QLatin1String("acRightsForJobPosition"))
        return acRightsCopyExecute(false);
    // Both import commands share importFile; only the type passed on to the server differs.
    if (name == QLatin1String("acMassOperations"))
        return importFile(2);
    if (name == QLatin1String("acImportTRZ"))
        return importFile(3);
    if (*c.window)
        openCommandWindow(c);
}

// Gathers the current selection into a TOpenRequest, then either raises the existing instance of a
// single window or creates a new one. Returns null when the class is unknown (after telling the
// operator) or when creation fails.
QWidget* TfrmMain::createCommandWindow(const TCommandInfo& c, const QString& windowClass)
{
    const TWindowEntry* entry = MainWindows::find(windowClass);
    if (!entry) {
        MessageBox::show(ResStr(Rs::CaptionInformation), ResStr(Rs::WindowComesLater), MessageBox::Kind::Information);
        return nullptr;
    }
    TOpenRequest request;
    request.variant = QString::fromLatin1(c.variant);
    request.fromUsersMenu = m_fromUsersMenu;
    if (m_usersArea) {
        request.selectedUsers = m_usersArea->selectedUserIds();
        if (const TUser* u = m_usersArea->currentUser())
            request.currentUser = qint64(u->ID());
    }
    // request.controller is set only when a controller is selected; otherwise it keeps
    // TOpenRequest's default.
    quint32 controller = 0;
    if (m_controllers && m_controllers->selectedController(controller))
        request.controller = controller;
    // A positive single value is the key in m_openWindows, so at most one window exists per key.
    // An open one is only raised, and it gets the new selection through preselect only when the
    // command came from the users pop-up menu.
    if (c.single > 0) {
        if (QWidget* open = m_openWindows->window(c.single)) {
            if (entry->preselect && request.fromUsersMenu)
                entry->preselect(open, request);
            TOpenWindows::raise(open);
            return open;
        }
    }
    QWidget* w = entry->create(this, request);
    if (!w)
        return nullptr;
    // A single window is registered and returned without the modal handling below.
    if (c.single > 0) {
        m_openWindows->add(c.single, w);
        return w;
    }
    // A modal window lives for one showing.
    if (auto* d = qobject_cast<QDialog*>(w)) {
        d->exec();
    } else {
        w->setWindowModality(Qt::ApplicationModal);
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->show();
    }
    return w;
}

// Deletes a dialog once its exec has returned, unless it is a single window kept by m_openWindows.
void TfrmMain::openCommandWindow(const TCommandInfo& c)
{
    QWidget* w = createCommandWindow(c, commandWindow(c));
    if (w && c.single == 0)
        if (auto* d = qobject_cast<QDialog*>(w))
            d->deleteLater();
}

// --- Users -------------------------------------------------------------------------------

void TfrmMain::acUserAddExecute(const TCommandInfo& c)
{
    // After each new user saved, the operator may go on with the next card.
    for (;;) {
        // Each pass opens a fresh window. The loop ends when the result is not an accepted dialog
        // (cancelled, not created, or not a dialog at all) or when the operator answers no to
        // AskMoreCards.
        QWidget* w = createCommandWindow(c, commandWindow(c));
        auto* d = qobject_cast<QDialog*>(w);
        // The result is read before deleteLater, which only deletes the dialog once control
        // returns to the event loop.
        const bool saved = d && d->result() == QDialog::Accepted;
        if (d)
            d->deleteLater();
        if (!saved || !MessageBox::show(ResStr(Rs::CaptionWarning), ResStr(Rs::AskMoreCards),
                                        MessageBox::Kind::Question))
            return;
    }
}

void TfrmMain::acUserEditExecute(const TCommandInfo& c)
{
    // Editing needs the focus in the users list and a current user. Otherwise the users tabs are
    // only brought forward, and the operator has to run the command again.
    if (!m_usersArea || !m_usersArea->listHasFocus() || !m_usersArea->currentUser()) {
        if (m_usersArea)
            m_usersArea->showUsersTabs();
        return;
    }
    openCommandWindow(c);
}

void TfrmMain::acUserDeleteExecute()
{
    if (!m_usersArea || !m_usersArea->listHasFocus()) {
        if (m_usersArea)
            m_usersArea->showUsersTabs();
        return;
    }
    const TUser* u = m_usersArea->currentUser();
    // Only one user delete can be pending: while m_pendingUserDelete is set, further deletes are
    // ignored until onCommandAnswer clears it.
    if (!u || !ClientThread || m_pendingUserDelete)
        return;
    if (!MessageBox::show(ResStr(Rs::CaptionConfirm), ResStr(Rs::AskDeleteUser), MessageBox::Kind::Question))
        return;
    // The ID and card number are copied now; the answer handler works only from these copies and
    // looks the user up again by ID.
    const TPendingUserDelete pending{qint64(u->ID()), quint32(u->CARD())};
    ClientThread->setLogFunction(4);
    // If the request could not be sent, nothing becomes pending and no progress notice is shown.
    if (!ClientThread->userDelete(handle(), pending.id))
        return;
    // The cards and the other clients follow once the server confirmed the delete.
    m_pendingUserDelete = pending;
    ShowProgressNotice(this, ResStr(Rs::DeletingUser));
}

// Counts the other users who share the current user's department or job position. For example,
// five users in one department, including the selected one, give 4. With none, the operator is
// told and nothing is sent.
void TfrmMain::acRightsCopyExecute(bool department)
{
    const TUser* u = m_usersArea ? m_usersArea->currentUser() : nullptr;
    if (!u || !ClientThread)
        return;
    // How many holders the copy changes: the others of the same group.
    qsizetype others = 0;
    for (qsizetype i = 0; i < UserList().size(); ++i) {
        const TUser* o = UserList().at(i);
        if (o->ID() == u->ID())
            continue;
        if (department ? o->ID_DEPARTMENT() == u->ID_DEPARTMENT() : o->ID_JOB_POSITION() == u->ID_JOB_POSITION())
            ++others;
    }
    if (others == 0) {
        MessageBox::show(ResStr(Rs::CaptionInformation), ResStr(Rs::RightsNobodyElse), MessageBox::Kind::Information);
        return;
    }
    // The trimmed group name fills %1 of the question, the count fills %2, and the user's
    // MANDATORY_INFO fills %3.
    const QString group = (department ? u->DEPT_NAME() : u->JOB_POSITION_NAME()).trimmed();
    const QString ask = ResStr(department ? Rs::AskRightsForDepartment : Rs::AskRightsForJobPosition)
                            .arg(group)
                            .arg(others)
                            .arg(u->MANDATORY_INFO());
    if (!MessageBox::show(ResStr(Rs::CaptionConfirm), ask, MessageBox::Kind::Question))
        return;
    if (department)
        ClientThread->AbonamentiForDepartment(qint64(u->ID()), handle());
    else
        ClientThread->AbonamentiForJobPosition(qint64(u->ID()), handle());
}

void TfrmMain::acScheduleManageExecute(const TCommandInfo& c)
{
    // The TfmrMain window is used when bit 0x10 of ClientVariantFlags is set. Without that bit,
    // when m_variant is 16, the operator is asked and a yes chooses it; otherwise the command's
    // own window opens.
    bool grid = (ClientVariantFlags & 0x10) != 0;
    if (!grid && m_variant == 16)
        grid = MessageBox::show(ResStr(Rs::CaptionWarning), ResStr(Rs::AskImportSchedule), MessageBox::Kind::Warning);
    QWidget* w = createCommandWindow(c, grid ? QStringLiteral("TfmrMain") : commandWindow(c));
    // Any dialog is deleted afterwards; unlike openCommandWindow, c.single is not checked here.
    if (auto* d = qobject_cast<QDialog*>(w))
        d->deleteLater();
}

void TfrmMain::importFile(int type)
{
    // An empty name means the dialog was cancelled, and nothing else happens.
    const QString file = FileDialog::getOpenFileName(QString(), QString(), QStringLiteral("Excel|*.xls;*.xlsx"));
    if (file.isEmpty())
        return;
    // The progress notice is closed here only when the file cannot be opened, when there is no
    // ClientThread, or when ImportFile returns false. Otherwise it stays open.
    ShowProgressNotice(this, ResStr(Rs::ProcessingInformation));
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        MessageBox::show(ResStr(Rs::CaptionError), ResStr(Rs::FileOpenError), MessageBox::Kind::Error);
        CloseProgressNotice();
        return;
    }
    // The whole file is read into memory and sent under its bare file name.
    const QByteArray data = f.readAll();
    if (!ClientThread || !ClientThread->ImportFile(QFileInfo(file).fileName(), data, type, handle()))
        CloseProgressNotice();
}

// --- Controllers ---------------------------------------------------------------------------

bool TfrmMain::controllersTabActive() const
{
    return ui->pcUsers->currentWidget() == ui->tsControllers;
}

void TfrmMain::acControllerEditExecute(const TCommandInfo& c)
{
    // When another tab is current, the command only switches to the controller list, and the
    // operator must run it again.
    if (!controllersTabActive()) {
        ui->btnControllersList->click();
        return;
    }
    quint32 id = 0;
    if (!m_controllers || !m_controllers->selectedController(id))
        return;
    openCommandWindow(c);
}

void TfrmMain::acControllerDeleteExecute()
{
    if (!controllersTabActive()) {
        ui->btnControllersList->click();
        return;
    }
    quint32 id = 0;
    // Only one controller delete can be pending; -1 means none. The ID is stored only when
    // DeleteController accepted the request, and its operationdelete tag is what onCommandAnswer
    // matches.
    if (!m_controllers || !m_controllers->selectedController(id) || !ClientThread || m_pendingControllerDelete >= 0)
        return;
    if (!MessageBox::show(ResStr(Rs::CaptionWarning), ResStr(Rs::AskDeleteController), MessageBox::Kind::Warning))
        return;
    ClientThread->setLogFunction(13);
    if (ClientThread->DeleteController(id, handle(), QStringLiteral("operationdelete")))
        m_pendingControllerDelete = id; // the other clients hear of it after the server's answer
}

void TfrmMain::acUploadCardsExecute()
{
    if (!controllersTabActive() || !m_controllers)
        return;
    quint32 id = 0;
    if (!m_controllers->selectedController(id))
        return;
    // Shift, Ctrl and Alt held together: every controller, one after another.
    const Qt::KeyboardModifiers all = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;
    // The modifiers are read at the moment of the call, not from the triggering event. All three
    // are needed: Ctrl and Shift alone upload to the selected controller only. A selected
    // controller is required even for an upload to every controller.
    const bool every = (QGuiApplication::queryKeyboardModifiers() & all) == all;
    if (!MessageBox::show(ResStr(Rs::CaptionWarning), ResStr(Rs::AskUploadCards), MessageBox::Kind::Warning))
        return;
    if (every)
        m_cardUpload->start(m_controllers->controllerIdsInGridOrder(), true);
    else
        m_cardUpload->start({id}, false);
}

void TfrmMain::acTimeZoneExecute(const TCommandInfo& c)
{
    quint32 id = 0;
    if (!m_controllers || !m_controllers->selectedController(id)) {
        MessageBox::show(ResStr(Rs::CaptionInformation), ResStr(Rs::SelectController), MessageBox::Kind::Information);
        return;
    }
    bool known = false;
    // The selected controller must still be in ControllerList; the search stops at the first
    // match.
    for (qsizetype i = 0; i < ControllerList().size() && !known; ++i)
        known = ControllerList().at(i)->ID() == id;
    if (!known) {
        MessageBox::show(ResStr(Rs::CaptionError), ResStr(Rs::ControllerNotFound), MessageBox::Kind::Error);
        return;
    }
    openCommandWindow(c);
}

void TfrmMain::acControllerListHideShowExecute()
{
    // Toggles from the menu's current visibility, and the action's text then names the next step.
    const bool show = !ui->pLeftMenu->isVisible();
    showLeftMenu(show);
    ui->acControllerListHideShow->setText(ResStr(show ? Rs::HideControllerList : Rs::ShowControllerList));
}

void TfrmMain::showLeftMenu(bool shown)
{
    ui->pLeftMenu->setVisible(shown);
    ui->btnHideMenu->setText(shown ? QStringLiteral("<<") : QStringLiteral(">>"));
    // The focus moves to the users pages, so it does not stay on a hidden left menu.
    ui->pcUsers->setFocus();
}

void TfrmMain::acPrintUserListExecute()
{
    // Level 0 writes to page 0 only: a count line, then one line per controller with its ID, IP
    // and description.
    Log(QStringLiteral("Controller count: %1").arg(ControllerList().size()), 0);
    for (qsizetype i = 0; i < ControllerList().size(); ++i) {
        const TController* c = ControllerList().at(i);
        Log(QStringLiteral("%1) %2, %3").arg(c->ID()).arg(c->IP(), c->Description()), 0);
    }
}

// --- Help ----------------------------------------------------------------------------------

void TfrmMain::acHelpExecute()
{
    // The manual next to the program; nothing happens without one.
    const QString file = (DM ? DM->LPath : QString()) + QStringLiteral("Quorvel.pdf");
    // With no DM, the bare file name is used. A missing file is passed over silently, unlike in
    // acManualExecute.
    if (QFileInfo::exists(file))
        Shell::instance().open(file);
}

void TfrmMain::acManualExecute()
{
    // A configured address (from Setting::ManualAddress, trimmed) opens through Shell. Only an
    // empty one falls back to the local PDF, and a missing PDF is reported with its full path.
    QString address;
    if (DM)
        address = TIniFile(DM->ConfigFileName())
                      .ReadString(QLatin1String(Setting::ManualAddress.section),
                                  QLatin1String(Setting::ManualAddress.name),
                                  QLatin1String(Setting::ManualAddress.def))
                      .trimmed();
    if (!address.isEmpty()) {
        Shell::instance().open(address);
        return;
    }
    const QString file = (DM ? DM->LPath : QString()) + QStringLiteral("Quorvel.pdf");
    if (QFileInfo::exists(file))
        Shell::instance().open(file);
    else
        MessageBox::show(ResStr(Rs::CaptionInformation), ResStr(Rs::ManualNotFound).arg(file),
                         MessageBox::Kind::Information);
}

// --- Pop-up menus --------------------------------------------------------------------------

void TfrmMain::showUsersMenu(const QPoint& globalPos)
{
    // The report items run as from the users list: the new window starts
    // from the users selected there.
    m_fromUsersMenu = true;
    // The chosen action's triggered signal is handled before exec returns, so createCommandWindow
    // sees the flag set. Resetting it afterwards keeps the same commands from the main menu or
    // shortcuts from carrying it.
    m_usersMenu->exec(globalPos);
    m_fromUsersMenu = false;
}

void TfrmMain::showControllersMenu(const QPoint& globalPos)
{
    m_controllersMenu->exec(globalPos);
}

// --- Answers to the commands ---------------------------------------------------------------

bool TfrmMain::onCommandAnswer(const QString& name, int code)
{
    // Answer names are matched by prefix. A timeout notice ends whichever pending operation is
    // checked first: with both pending, only the user delete is ended.
    auto is = [&](const char* kind) { return name.startsWith(QLatin1String(kind)); };
    const bool timeout = name == QLatin1String("timeout");
    if (m_pendingUserDelete && (is(Uid::deleteuser) || timeout)) {
        const TPendingUserDelete pending = *m_pendingUserDelete;
        // The pending state is cleared and the notice closed before the outcome is judged, so a
        // failed answer also ends the pending delete.
        m_pendingUserDelete.reset();
        CloseProgressNotice();
        if (code != ResultCode::Ready) {
            MessageBox::show(ResStr(Rs::CaptionError), ResStr(Rs::UserDeleteFailed).arg(ResultFailureText(code)),
                             MessageBox::Kind::Error);
            return true;
        }
        // Every controller drops the card; the other clients drop the user.
        QList<TReqCardEntry> cards;
        // One entry per known controller, with the old and the new card both set to the deleted
        // user's card.
        for (qsizetype i = 0; i < ControllerList().size(); ++i) {
            TReqCardEntry e;
            e.ID_Controller = ControllerList().at(i)->ID();
            e.rfid_Card_Old = pending.card;
            e.rfid_Card_New = pending.card;
            cards.append(e);
        }
        if (ClientThread) {
            ClientThread->DeleteCard(handle(), QStringLiteral("delete"), cards);
            ClientThread->BroadcastUser(pending.id, 3);
        }
        // A clone is passed to applyUserChange, so the user it removes is not read from the list
        // being changed. A user already gone from the list is skipped silently; a non-empty change
        // line goes to level 1.
        const qsizetype at = FindUserIndex(quint64(pending.id));
        if (at >= 0) {
            const std::unique_ptr<TUser> gone = UserList().at(at)->Clone();
            const QString line = Store().applyUserChange(qaDelete, *gone);
            if (!line.isEmpty())
                Log(line, 1);
        }
        return true;
    }
    // A controller answer counts only when it starts with Uid::controlleroperation and carries the
    // operationdelete tag it was sent with.
    if (m_pendingControllerDelete >= 0 && ((is(Uid::controlleroperation) && name.contains(QLatin1String("operationdelete"))) || timeout)) {
        const qint64 id = m_pendingControllerDelete;
        m_pendingControllerDelete = -1;
        if (code != ResultCode::Ready) {
            MessageBox::show(ResStr(Rs::CaptionError), ResStr(Rs::ControllerDeleteFailed).arg(ResultFailureText(code)),
                             MessageBox::Kind::Error);
            return true;
        }
        if (ClientThread)
            ClientThread->BroadcastController(id, 3, QStringLiteral("operationdelete"));
        for (qsizetype i = 0; i < ControllerList().size(); ++i) {
            if (ControllerList().at(i)->ID() != quint32(id))
                continue;
            const std::unique_ptr<TController> copy = ControllerList().at(i)->Clone();
            // Each change line is logged at its own level; the loop stops at the first controller
            // with the ID.
            for (const TStore::TChangeLine& l : Store().applyControllerChange(qaDelete, *copy))
                Log(l.text, l.level);
            break;
        }
        return true;
    }
    // False tells the caller the notice was not an answer to a pending delete.
    return false;
}
