#pragma once
// The commands of the main window: which operator right each needs and which
// window it opens, the windows the subsystems offer to the main window, and
// the single non-modal windows listed under "Отворени прозорци".
#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <span>

class QAction;
class QMenu;
class QWidget;

// What a command knows when it opens a window.
struct TOpenRequest {
    QString variant;               // the command's variant of the window ("1", "edit", …)
    bool fromUsersMenu = false;    // run from the users list's pop-up menu
    QList<quint64> selectedUsers;  // the users selected in the main list
    qint64 currentUser = -1;       // the user of the current row, -1 when none
    qint64 controller = -1;        // the selected controller, -1 when none
};

// A window a subsystem offers: create makes it (parented to the main
// window, not shown); preselect, when set, applies the main list's selection
// to a window that is already open.
struct TWindowEntry {
    std::function<QWidget*(QWidget* parent, const TOpenRequest& request)> create;
    std::function<void(QWidget* window, const TOpenRequest& request)> preselect;
};

namespace MainWindows {
// Registers the window class (replacing an earlier entry).
void add(const QString& className, TWindowEntry entry);
const TWindowEntry* find(const QString& className);
void remove(const QString& className);
} // namespace MainWindows

// One command of the main window that opens a window.
struct TCommandInfo {
    const char* action;  // QAction objectName
    int right;           // operator right (0: none)
    const char* window;  // window class; empty: the main window acts itself
    const char* variant; // passed on in TOpenRequest::variant
    int single;          // number of the single window (0: modal)
};
std::span<const TCommandInfo> MainCommands();
const TCommandInfo* FindCommand(const QString& action);
// The open-windows shortcut of single window number n (empty for none).
QKeySequence SingleWindowShortcut(int number);

// The single non-modal windows: one at most of each number, each with an
// action (named "action_window_<n>", with its shortcut, working from every
// window of the program) that is also its entry in the open-windows menu.
// Closing a window takes its action away.
class TOpenWindows : public QObject {
    Q_OBJECT
public:
    // The actions' shortcuts work in owner (the main window).
    TOpenWindows(QMenu* menu, QWidget* owner);
    // The open window of this number (nullptr when none).
    QWidget* window(int number) const;
    // Lists a new window (deleted on close) and shows it.
    void add(int number, QWidget* window);
    // Restores the window from minimised and brings it to the front.
    static void raise(QWidget* window);
    QList<QAction*> actions() const;

private:
    struct Entry {
        int number;
        QPointer<QWidget> window;
        QAction* action;
    };
    void removeEntry(QObject* window);
    QMenu* m_menu;
    QWidget* m_owner;
    QList<Entry> m_entries;
};
