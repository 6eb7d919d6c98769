/*
 * Keeps three tables for the main window. The first is a registry of window factories that
 * subsystems add by class name through MainWindows. The second is the fixed command table, which
 * maps each action's object name to its operator right, window class, variant and single-window
 * number. The third holds the Alt shortcuts of single windows. TOpenWindows tracks the open
 * non-modal windows: add gives each window a QAction that serves both as its menu entry and as its
 * shortcut, and the window's destroyed signal later takes that action away. A registry entry is
 * replaced by class name, not merged.
 */
#include "ui/main/MainCommands.h"

#include <QAction>
#include <QHash>
#include <QMenu>
#include <QWidget>

namespace {

// The registry is a function-local static, so it is built on the first call, whatever order other
// translation units register their windows in during start-up.
QHash<QString, TWindowEntry>& windows()
{
    static QHash<QString, TWindowEntry> all;
    return all;
}

// Right, window and single-window number of each command. Commands that act
// in the main window itself have no window.
constexpr TCommandInfo kCommands[] = {
    // Users
    {"acUserAdd", 6, "TfrmUsers", "", 0},
    {"acUserEdit", 6, "TfrmUsers", "edit", 0},
    {"acUserDelete", 6, "", "", 0},
    {"acSchedule_Manage", 16, "TfrmScheduleUser", "", 0},
    {"acWorkTimeAccessPoint", 16, "TfrmWorkTimeAccessPoint", "", 0},
    {"acUserStatsConfigure_Form_19_76", 16, "TfrmUserWorktimeStats", "", 0},
    {"acOpenButton", 20, "TfrmOpenRemote", "", 0},
    {"acVirtualDayFinish", 24, "TfrmVirtualDayOver", "", 8},
    {"acReportZones", 0, "TfrmReportZones", "", 0},
    // Reports
    {"acQueryChronological", 9, "TfrmQueryChronological", "0", 1},
    {"acHereOrNot", 10, "TfrmUserHereOrNot", "", 5},
    {"acUserLateEarly", 13, "TfrmQueryhourEntrance", "", 11},
    {"acQueryCardTracking", 11, "TfrmCardTracking", "", 2},
    {"acQueryUnknownCard", 12, "TfrmInvalidAccess", "", 3},
    {"acSnapShotViewer", 14, "TfrmSnapShotViewer", "", 4},
    {"acUserWorkTime", 17, "TfrmWorkTime", "", 14},
    {"acForm1976", 19, "TfrmFORM_19_76", "", 0},
    {"acInputCount", 0, "TfrmInputCount", "", 0},
    {"acCardUseTimes", 18, "TfrmCardUseTimes", "", 7},
    {"acReportUserAccess", 28, "TfrmQueryUserAccess", "", 9},
    {"acReportRemoteRelayOpen", 0, "TfrmReportRemoteRelayOpen", "", 0},
    {"acReportTemperature", 0, "TfrmReportTemperature", "", 0},
    {"acQueryLogs", 31, "TfrmQueryLogs", "", 10},
    {"acQueryAbonament", 33, "TfrmQueryChronological", "1", 0},
    {"acLeaveReasons", 34, "TfrmQueryChronological", "2", 0},
    // Operators
    {"acAdminAdd", 5, "TfrmSoftwareUserAddEdit", "", 0},
    {"acAdminEdit", 5, "TfrmSoftwareUsers", "edit", 0},
    {"acAdminDelete", 5, "TfrmSoftwareUsers", "delete", 0},
    {"acChangePass", 0, "TfrmChangePass", "", 0},
    // Hardware
    {"acControllerAdd", 1, "TfrmControllerAddEdit", "", 0},
    {"acControllerEdit", 1, "TfrmControllerAddEdit", "edit", 0},
    {"acControllerDelete", 1, "", "", 0},
    {"acUploadCards", 1, "", "", 0},
    {"acGroupRights", 27, "TfrmGroupRights", "", 0},
    {"acTimeZone", 4, "TfrmTimeZone", "", 0},
    {"acControllerCamera", 22, "TfrmVideoVerificationSettings", "", 0},
    {"acTemperatureMonitor", 0, "", "", 0},
    {"acScheduleEnabledOutput", 26, "TfrmScheduleEnabledOutput", "", 0},
    {"asDigitalInputs", 0, "", "", 0},
    // Settings
    {"acShift", 25, "TfrmSchedule", "", 0},
    {"acHoliday", 25, "TfrmHoliday", "", 0},
    {"acDepartments", 25, "TfrmDepartments", "", 0},
    {"acJobPositions", 25, "TfrmJobPositions", "", 0},
    {"acWorkstations", 32, "TfrmWorkstations", "", 0},
    {"acZones", 25, "TfrmZones", "", 0},
    {"acAccessTemplates", 35, "TfrmAccessTemplateList", "", 0},
    {"acEMailConfigure", 21, "TfrmEMailList", "", 0},
    {"acUpdate", 0, "TfrmUpdateOnline", "", 0},
    {"acDB_BackUp", 25, "TfrmDBBackUp", "", 0},
    {"acDB_Restore", 23, "TfrmDBRestore_SelectFile", "", 0},
    {"acAbout", 0, "TAboutBox", "", 0},
    // Users list pop-up; the imports need the right of what they change.
    {"acRightsForDepartment", 6, "", "", 0},
    {"acRightsForJobPosition", 6, "", "", 0},
    {"acMassOperations", 6, "", "", 0},
    {"acImportTRZ", 16, "", "", 0},
};

// Pairs a single-window number with its key sequence; SingleWindowShortcut scans a fixed array of
// these.
struct TSingleShortcut {
    int number;
    QKeySequence keys;
};

} // namespace

void MainWindows::add(const QString& className, TWindowEntry entry)
{
    // QHash::insert overwrites the value of an existing key, so registering a class name twice
    // keeps only the last entry.
    windows().insert(className, std::move(entry));
}

// Returns a pointer into the hash, which stays usable only until the registry is changed by add or
// remove. An entry whose create is empty counts as not registered, so the caller gets nullptr
// rather than a factory it cannot call.
const TWindowEntry* MainWindows::find(const QString& className)
{
    const auto it = windows().constFind(className);
    return it == windows().cend() || !it->create ? nullptr : &*it;
}

void MainWindows::remove(const QString& className)
{
    // Removing a name that was never added does nothing.
    windows().remove(className);
}

std::span<const TCommandInfo> MainCommands()
{
    // The span covers the whole constant array, so callers see the commands in table order.
    return kCommands;
}

// Linear scan in table order, and the first entry with this exact object name wins. The comparison
// is case-sensitive, so "acuseradd" finds nothing and yields nullptr.
const TCommandInfo* FindCommand(const QString& action)
{
    for (const TCommandInfo& c : kCommands)
        if (action == QLatin1String(c.action))
            return &c;
    return nullptr;
}

// Only the listed numbers have a key. Numbers 1 to 9 except 6 map to Alt plus that digit, 11 maps
// to Shift+Alt+0 and 14 to Shift+Alt+1. Any other number, including 0 for modal commands, gets an
// empty sequence. For example, acHereOrNot has single number 5, so its window's action gets Alt+5.
QKeySequence SingleWindowShortcut(int number)
{
    static const TSingleShortcut kKeys[] = {
        {1, QKeySequence(Qt::ALT | Qt::Key_1)},
        {2, QKeySequence(Qt::ALT | Qt::Key_2)},
        {3, QKeySequence(Qt::ALT | Qt::Key_3)},
        {4, QKeySequence(Qt::ALT | Qt::Key_4)},
        {5, QKeySequence(Qt::ALT | Qt::Key_5)},
        {7, QKeySequence(Qt::ALT | Qt::Key_7)},
        {8, QKeySequence(Qt::ALT | Qt::Key_8)},
        {9, QKeySequence(Qt::ALT | Qt::Key_9)},
        {11, QKeySequence(Qt::SHIFT | Qt::ALT | Qt::Key_0)},
        {14, QKeySequence(Qt::SHIFT | Qt::ALT | Qt::Key_1)},
    };
    for (const TSingleShortcut& k : kKeys)
        if (k.number == number)
            return k.keys;
    return {};
}

// --- Single windows -----------------------------------------------------------------------

TOpenWindows::TOpenWindows(QMenu* menu, QWidget* owner) : QObject(owner), m_menu(menu), m_owner(owner) {}

// Returns the first entry with this number whose guarded pointer is still set. An entry whose
// window pointer has already become null is passed over.
QWidget* TOpenWindows::window(int number) const
{
    for (const Entry& e : m_entries)
        if (e.number == number && e.window)
            return e.window;
    return nullptr;
}

// The actions come back in the order their windows were added.
QList<QAction*> TOpenWindows::actions() const
{
    QList<QAction*> list;
    for (const Entry& e : m_entries)
        list.append(e.action);
    return list;
}

// The caller must first make sure no window of this number is open, since add appends a new entry
// without looking for one.
void TOpenWindows::add(int number, QWidget* w)
{
    // With WA_DeleteOnClose, closing the window deletes it; the deletion emits destroyed, and that
    // signal removes its action through removeEntry.
    w->setAttribute(Qt::WA_DeleteOnClose);
    // A window of its own, in front of the main window but not modal.
    w->setWindowFlag(Qt::Window, true);
    // The action is parented to the owner rather than the window, and removeEntry deletes it
    // explicitly when the window goes.
    auto* action = new QAction(w->windowTitle(), m_owner);
    // For example, window 5 gets an action named action_window_5.
    action->setObjectName(QStringLiteral("action_window_%1").arg(number));
    action->setShortcut(SingleWindowShortcut(number));
    action->setShortcutContext(Qt::ApplicationShortcut);
    // The window's address is kept as the action's data. removeEntry finds the entry by comparing
    // this value with the pointer of the destroyed object, so it never has to read the dying
    // widget.
    action->setData(quintptr(w));
    m_owner->addAction(action);
    // The lambda captures a QPointer, so a shortcut pressed after the window is gone does nothing
    // instead of touching a deleted widget.
    QPointer<QWidget> guard(w);
    connect(action, &QAction::triggered, this, [guard] {
        if (guard)
            raise(guard);
    });
    // Keeps the menu text equal to the window title when the window renames itself.
    connect(w, &QWidget::windowTitleChanged, action, &QAction::setText);
    // The same action is the menu entry: its shortcut shows there.
    m_menu->addAction(action);
    m_entries.append(Entry{number, w, action});
    // The connection's context is this object, so if TOpenWindows is destroyed first the
    // connection is dropped, and a later window deletion calls nothing here.
    connect(w, &QObject::destroyed, this, &TOpenWindows::removeEntry);
    w->show();
    // Raising right after show puts the new window in front of the main window with focus.
    raise(w);
}

void TOpenWindows::raise(QWidget* w)
{
    // showNormal first restores a minimised window, which show alone does not do. raise then
    // stacks the window on top, and activateWindow asks for keyboard focus, which the window
    // system may still refuse.
    if (w->isMinimized())
        w->showNormal();
    w->show();
    w->raise();
    w->activateWindow();
}

// Only the address of the destroyed object is used. The loop stops at the first entry whose stored
// address matches, so each destruction removes at most one entry. A pointer that matches nothing
// leaves the list unchanged.
void TOpenWindows::removeEntry(QObject* window)
{
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        const Entry& e = m_entries.at(i);
        if (e.action->data().value<quintptr>() != quintptr(window))
            continue;
        // The action is detached from the owner and the menu before it is deleted, and the entry
        // is dropped from m_entries last.
        m_owner->removeAction(e.action);
        m_menu->removeAction(e.action);
        delete e.action;
        m_entries.removeAt(i);
        return;
    }
}
